// What the settings pages keep on the shell beside the values they edit: the
// settings window's open page, the audio page's playback marks, the checks'
// inputs and last results, the artwork section's marks and the modern
// settings screen's menu state.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/ui/id.hpp"

namespace kx::client::desktop {

// The settings window's pages beyond the original game's own tabs.
inline constexpr std::uint8_t kAudioLevelsTab = 3;
inline constexpr std::uint8_t kDisplayTab = 4;
inline constexpr std::uint8_t kMusicOrderTab = 5;
inline constexpr std::uint8_t kDataTab = 6;

// The frontend samples the settings window plays on the effects channel.
enum class SamplePlayback : std::uint8_t { Idle = 0, Once = 1, Repeating = 2 };

// The last scene check that succeeded.
struct SceneCheck {
    std::string terrain;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string archive;
    std::string entry;
    std::uint16_t frames = 0;
    bool manual_walking = false;
};

// The modern settings screen's own fields: the selected tab and each tab's
// scroll, the first-row focus, the last frame drawn, the focus of the frame
// before, the status line, the reset waiting for its confirmation and the
// track being previewed.
struct SettingsScreenState {
    std::uint8_t tab = 0;
    std::array<menu::MenuScroll, 6> scrolls{};
    bool focus_first = true;
    std::optional<std::uint64_t> last_frame;
    std::optional<ui::Id> last_focus;
    std::string status;
    std::uint8_t pending_reset = 0;  // a `SettingsReset`
    std::uint8_t preview_track = 0;
    // A settings or erase reset removed the user files: nothing writes a
    // user record again in this run.
    bool storage_released = false;
};

struct SettingsState {
    std::uint8_t window_page = kAudioLevelsTab;

    // Audio playback from the settings pages.
    bool user_pause = false;
    bool match_pause = false;   // a running match holds effects and speech paused
    bool device_retry = false;  // the frontend reopens the output in a later frame
    std::optional<std::filesystem::path> device_retry_folder;
    std::uint8_t preview_channel = 1;  // 0 music, 1 effects, 2 speech

    std::string check_file_name;
    std::optional<SceneCheck> last_scene_check;

    // The preview keys' save result, beside the key notice.
    std::string preview_keys_save_notice;

    // The artwork import: started (or refused) for the current folder, and
    // the Retry button's one-shot focus return after a Cancel.
    bool artwork_attempted = false;
    std::optional<ui::Id> artwork_return_focus;

    // The CD order tab: a default order is offered.
    bool cd_default_available = false;

    // The modern settings screen's own menu state.
    menu::MenuFocus menu_focus;
    menu::MenuAnimations menu_animations;
    std::vector<std::uint8_t> menu_cues;
    std::optional<menu::MenuNotice> menu_notice;

    // The original-look settings window: the refresh it asks of its lists,
    // the frame it was last drawn in, the one-shot focus of the detail
    // choice, the detail choice clicked (control, frame), and the frontend
    // samples with the folder the playing ones came from.
    bool refresh_requested = false;
    std::optional<std::uint64_t> last_drawn_frame;
    bool initial_focus_pending = true;
    std::optional<std::pair<std::uint16_t, std::uint64_t>> detail_click;
    SamplePlayback sample_playback = SamplePlayback::Idle;
    std::optional<std::filesystem::path> sample_root;
    bool repeat_samples = false;
    std::uint8_t next_sample = 0;
    std::string sample_status;
    // The control that pressed "Retry audio device", beside its folder.
    std::optional<ui::Id> device_retry_widget;
    // The values last applied with success, kept while a slider is heard
    // ahead of its save.
    std::optional<AudioSettings> audio_last_applied;
    // The last speech line the audio page asked for, and when one last played.
    std::optional<std::uint8_t> last_line_request;
    std::optional<std::chrono::steady_clock::time_point> last_line_at;
    SettingsScreenState screen;
};

}  // namespace kx::client::desktop
