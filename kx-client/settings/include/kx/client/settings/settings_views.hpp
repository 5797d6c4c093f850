// What the settings pages reach of the shell, section by section: each view
// is a set of references to the fields its pages read and write, with the
// shell's operations they call as callbacks. The shell builds them
// (desktop/settings_calls.hpp); the pages keep nothing of their own.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/preferences/preferences.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/settings/preview_key_store.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/input.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}
namespace kx::ui {
class Context;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::client::language {
struct LanguageDocument;
}
namespace kx::client::frontend {
struct FrontendState;
}
namespace kx::client::frontend_cd {
struct CdOrderState;
}
namespace kx::client::menu {
struct MenuFocusState;
}
namespace kx::client::menu::bitmap_text {
struct Face;
}
namespace kx::client::source {
struct DataHealth;
}

namespace kx::client::desktop {

using StorageFolder = std::expected<std::filesystem::path, std::string>;
using DataRoots = std::function<std::vector<std::filesystem::path>()>;

// The display and comfort choices with the records that keep them.
struct DisplayView {
    const StorageFolder& storage;
    DisplayPreferences& display;
    std::optional<UserFileLocation>& display_location;
    std::string& display_notice;
    ComfortPreferences& comfort;
    float& text_scale;
    DataRoots original_data_roots;
};

// The preview step keys: the active and the edited pair, the capture, the
// store and its notices.
struct PreviewKeysView {
    const StorageFolder& storage;
    std::array<ui::Key, 2>& preview_keys;
    std::array<ui::Key, 2>& pending_preview_keys;
    std::unique_ptr<PreviewKeyStore>& preview_key_store;
    std::optional<PreviewKeyCapture>& preview_key_capture;
    ui::Id& preview_key_capture_widget;
    std::string& preview_keys_status;
    SettingsState& settings;
    DataRoots original_data_roots;
};

// The game controls group: the controls state, the controller notice, the
// storage the applied set is saved to, and the shell's controls steps.
struct ControlsPanelView {
    const StorageFolder& storage;
    ControlsState& controls;
    std::string& controller_notice;
    DataRoots original_data_roots;
    std::function<void()> load_saved_controls_once;
    std::function<void()> release_held_inputs;
};

// The audio the settings pages play and set: the output, the voices, the
// applied and the edited settings, with the shell's apply and cancel.
struct AudioView {
    AudioOutputState& audio_output;
    std::vector<DesktopVoice>& voices;
    platform::AudioHost& audio_host;
    AudioSettings& applied_audio;
    AudioSettings& pending_audio;
    std::string& audio_notice;
    SettingsState& settings;
    std::function<void()> apply_audio_settings;
    std::function<void()> cancel_audio_changes;
};

// The files of the scene preview, as the scene check reads them.
struct SceneFileNames {
    std::string& scene_terrain;
    std::string& scene_archive;
    std::string& scene_entry;
};
struct SceneAnchorPoint {
    std::uint16_t& x;
    std::uint16_t& y;
};

// The menu artwork import's request to the worker, as the shell keeps it.
struct ArtworkRequest {
    // One waits for the worker.
    std::function<bool()> pending;
    std::function<void()> forget;
    // A request made now, on any page, for the folder in use.
    std::function<void()> start;
};

// The language and data page: the data folder and its worker, the artwork
// import, the language resources, the file and scene checks and the audio
// controls, with the sections it draws beside them.
struct DataView {
    const StorageFolder& storage;
    ContentStores* stores;
    source::SourceWorker& source_worker;
    bool& data_job_running;
    std::shared_ptr<const assets::NativeDirectory>& data_directory;
    std::optional<std::filesystem::path>& data_folder;
    std::uint64_t& data_file_count;
    std::string& data_folder_input;
    std::string& data_notice;
    bool& folder_pick_pending;
    bool& discovery_running;
    std::string& artwork_notice;
    ArtworkRequest artwork_request;
    std::shared_ptr<const language::LanguageDocument>& language_resources;
    std::string& language_notice;
    std::string& settings_notice;
    std::string& display_notice;
    std::string& controller_notice;
    ControlsState& controls;
    SceneFileNames file_names;
    SceneAnchorPoint scene_anchor;
    std::string& audio_preview_file;
    bool& audio_origin;
    SettingsState& settings;
    AudioView audio;
    DisplayView display;
    PreviewKeysView preview_keys;
    ControlsPanelView controls_panel;
    DataRoots original_data_roots;
    std::function<void()> note_job_started;
    std::function<void(std::uint16_t kind, std::uint16_t langid)> load_language_data;
    std::function<void(const ui::Context&)> prompt_data_folder;
    std::function<void()> inspect_data_folder;
    std::function<void()> take_over_folder_choice;
};

// The modern menu's fields the settings rows edit beside the live values.
struct MenuRowFields {
    MenuPreferences& preferences;
    std::optional<UserFileLocation>& location;
    std::string& status;
    bool& preview_playing;
    bool& comfort_motion;
    bool& comfort_contrast;
};

// The modern settings rows shared with the match menu: the comfort, chat
// censor, full-screen and framing rows, their saves, and the track preview.
struct MenuRowsView {
    const StorageFolder& storage;
    DisplayPreferences& display;
    std::optional<UserFileLocation>& display_location;
    ComfortPreferences& comfort;
    bool& censor;
    std::string& music_pattern;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    platform::AudioHost& audio_host;
    SettingsState& settings;
    MenuRowFields menu;
    DisplayView display_choices;
    std::function<void()> save_menu_preferences;
};

class MenuAudio;
struct MenuBundleTexts;
struct MissionState;
struct MissionPage;
enum class MissionRequest : std::uint8_t;

// The modern menu's fields the settings screen reads and writes.
struct SettingsMenuFields {
    MenuPreferences& preferences;
    std::string& status;
    float& scale;
    bool& live_background;
    bool& rumble;
    bool& modern_menus;
    std::uint64_t& last_drawn_frame;
    bool& preview_playing;
    bool& preview_hold;
    bool& audio_settings_changed;
    bool& binding_capture_active;
    bool& update_check_started;
    const std::shared_ptr<const menu::bitmap_text::Face>& title_face;
    const bool& comfort_contrast;
    menu::MenuFocusState& focus;
    const double& clock;
    const float& frame_step;
};

// The settings screens as a whole: the modern settings screen with its six
// tabs and resets, the original-look settings window with its frontend
// samples, the extension tabs and the modern audio page. The fields they
// read and write, the sections they draw beside them, and the shell's
// operations as callbacks.
struct SettingsScreenView {
    SettingsState& settings;
    SettingsMenuFields menu;
    const StorageFolder& storage;
    // Music and the CD order.
    frontend_cd::CdOrderState& cd;
    std::uint32_t& frontend_random;
    std::string& music_notice;
    std::string& music_pattern;
    std::string& applied_music_pattern;
    std::unique_ptr<ContentStore>& music_store;
    // Controls.
    ControlsState& controls;
    const std::string& controller_notice;
    // The frontend's panel, controllers and the data its artwork came from.
    const frontend::FrontendState& frontend;
    const MenuBundleTexts& menu_texts;
    // Display, comfort and the chat censor.
    DisplayPreferences& display;
    const ComfortPreferences& comfort;
    const float& text_scale;
    bool& censor;
    // The data folder and its worker.
    const bool& data_job_running;
    source::SourceWorker& source_worker;
    const std::optional<std::filesystem::path>& data_folder;
    const std::uint64_t& data_file_count;
    const bool& folder_pick_pending;
    const std::optional<source::DataHealth>& data_health;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    // Notices.
    const std::string& data_notice;
    const std::string& settings_notice;
    const std::string& display_notice;
    const std::string& artwork_notice;
    // Audio.
    const AudioOutputState& audio_output;
    const bool& audio_output_requested;
    const std::string& audio_output_notice;
    std::vector<DesktopVoice>& voices;
    AudioSettings& applied_audio;
    AudioSettings& pending_audio;
    std::string& audio_notice;
    platform::AudioHost& audio_host;
    MenuAudio& menu_audio;
    // Missions, as the progress reset finds and leaves them.
    const MissionRequest& mission_request;
    MissionState& mission_state;
    MissionPage& missions;
    // The sections drawn beside the screens.
    AudioView audio;
    DataView data;
    MenuRowsView rows;
    // The shell's operations.
    std::function<std::chrono::steady_clock::time_point()> now;
    DataRoots original_data_roots;
    std::function<ControlsShell()> controls_shell;
    // A match runs or is being prepared.
    std::function<bool()> match_running;
    std::function<void(const ui::Context&)> prompt_data_folder;
    std::function<void()> apply_audio_settings;
    std::function<void()> save_menu_preferences;
    std::function<void()> go_back;
    // The update checker: its status line, whether it is at work, a check now.
    std::function<std::string()> update_status_line;
    std::function<bool()> update_busy;
    std::function<void(const ui::Context&)> check_updates;
    // After a settings or erase reset: no user record is written again in this run.
    std::function<void()> release_user_storage;
    std::function<std::expected<std::filesystem::path, std::string>(std::string_view unavailable)> user_storage_dir;
    std::function<std::expected<std::shared_ptr<ContentStore>, std::string>(std::string_view file, std::uint64_t bound)>
        open_mission_store;
    std::function<void(std::uint8_t action)> apply_cd_order_action;
    std::function<void(std::uint8_t cue)> request_frontend_cue;
    // The frontend shows the Settings page.
    std::function<bool()> settings_page_shown;
    // Back from the original settings window: the open editor closed, or its
    // confirmation asked for.
    std::function<void()> close_editor_or_confirm;
};

// Whether the audio output plays or can be resumed.
inline bool output_usable(const SettingsScreenView& view) {
    return view.audio_output == AudioOutputState::Ready || view.audio_output == AudioOutputState::Suspended;
}

}  // namespace kx::client::desktop
