// The small text records that keep the user's choices between runs. Each
// record has one writer, the only place that knows its layout; the reader
// parses strictly and accepts a stored record only when writing the parsed
// value again gives the very same bytes. A rejected record changes nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

struct PreferenceError {
    enum class Kind {
        TooLarge,
        NotUtf8,
        Layout,        // signature, version or record layout
        Lacks,         // a key line is missing or misnamed
        InvalidValue,  // a value that does not parse, or an unknown line
        Refused,       // the writer refused the parsed value
        Noncanonical,
        Storage,  // reading the file failed
    };
    Kind kind;
    std::string text;

    const std::string& to_string() const { return text; }
};

template <typename T>
using PreferenceResult = std::expected<T, PreferenceError>;

struct WindowPreferences {
    std::uint32_t width = 1280;
    std::uint32_t height = 800;
    bool maximized = false;
    bool operator==(const WindowPreferences&) const = default;
};

inline constexpr std::uint32_t kWindowMinWidth = 480;
inline constexpr std::uint32_t kWindowMaxWidth = 16384;
inline constexpr std::uint32_t kWindowMinHeight = 360;
inline constexpr std::uint32_t kWindowMaxHeight = 16384;

enum class TitleFont : std::uint8_t { Automatic = 0, Game = 1, System = 2 };

struct MenuPreferences {
    std::uint16_t size = 100;  // percent
    TitleFont titles = TitleFont::Automatic;
    bool live = true;
    bool fullscreen = false;
    bool censor = true;
    bool rumble = true;
    bool classic = false;
    bool updates = true;
    bool onboarded = false;
    bool operator==(const MenuPreferences&) const = default;
};

struct ComfortPreferences {
    std::uint64_t revision = 1;  // counts changes within a run; never stored
    std::uint16_t text = 100;    // percent
    bool motion = false;
    bool flashing = false;
    bool captions = false;
    bool smooth = true;
    bool follow = true;
    bool contrast = false;
    // Equal choices, whatever the revisions.
    bool same_choices(const ComfortPreferences& o) const {
        return text == o.text && motion == o.motion && flashing == o.flashing && captions == o.captions &&
               smooth == o.smooth && follow == o.follow && contrast == o.contrast;
    }
};

enum class WorldZoom : std::uint8_t { Original = 0, More = 1, Wide = 2 };

// Auto, or a fixed whole factor; the factor matters only when fixed.
struct UiSize {
    bool fixed = false;
    std::uint8_t factor = 0;
    bool operator==(const UiSize& o) const { return fixed == o.fixed && (!fixed || factor == o.factor); }
};

struct DisplayPreferences {
    std::uint64_t revision = 1;  // counts changes within a run; never stored
    UiSize ui;
    WorldZoom world = WorldZoom::Original;
};

// Writers: the canonical text, or the sentence refusing the value.
[[nodiscard]] PreferenceResult<std::string> check_window_size(const WindowPreferences& value);
[[nodiscard]] PreferenceResult<std::string> save_menu_record(const MenuPreferences& value);
[[nodiscard]] PreferenceResult<std::string> save_comfort_record(const ComfortPreferences& value);
[[nodiscard]] PreferenceResult<std::string> save_display_preferences(UiSize ui, WorldZoom world);

// The comfort value to keep: the current one when nothing changed, else the
// candidate with the next revision.
[[nodiscard]] PreferenceResult<ComfortPreferences> check_comfort_record(const ComfortPreferences& current,
                                                                        const ComfortPreferences& candidate);

// Readers over the stored bytes.
[[nodiscard]] PreferenceResult<WindowPreferences> decode_window_preferences(std::span<const std::uint8_t> bytes);
[[nodiscard]] PreferenceResult<MenuPreferences> decode_menu_preferences(std::span<const std::uint8_t> bytes);
[[nodiscard]] PreferenceResult<ComfortPreferences> decode_comfort_preferences(std::span<const std::uint8_t> bytes);
[[nodiscard]] PreferenceResult<DisplayPreferences> decode_display_preferences(std::span<const std::uint8_t> bytes);

// Reads and decodes one record file: nothing when it is absent.
[[nodiscard]] PreferenceResult<std::optional<WindowPreferences>> read_window_preferences(const UserFileLocation& at);
[[nodiscard]] PreferenceResult<std::optional<MenuPreferences>> read_menu_preferences(const UserFileLocation& at);
[[nodiscard]] PreferenceResult<std::optional<ComfortPreferences>> read_comfort_preferences(const UserFileLocation& at);
[[nodiscard]] PreferenceResult<std::optional<DisplayPreferences>> read_display_preferences(const UserFileLocation& at);

// The notices posted when a stored record is rejected at start; the values in
// use stay as they were. The window record is rejected silently.
enum class NoticeRecord { Menu, Comfort, Display, BattleSetup };
std::string rejected_record_notice(NoticeRecord record, std::string_view reason);
inline constexpr std::string_view kDisplayLoadedNotice = "Saved display choices loaded.";

// What the shell keeps to save the window size once it has settled.
struct WindowSaveState {
    bool save_due = false;
    std::optional<WindowPreferences> last_saved;
    std::optional<UserFileLocation> location;  // absent without a storage folder
};

// Saves the current size unless it equals the last saved one; without a
// location there is nothing to save to. A failure is the sentence why, for
// the caller to report; the size then stays unsaved until it changes again.
[[nodiscard]] std::expected<void, std::string> save_window_preferences(
    WindowSaveState& state, const WindowPreferences& current, std::span<const std::filesystem::path> game_data_roots);

}  // namespace kx::client::desktop

template <>
inline constexpr bool kx::base::enable_display<kx::client::desktop::PreferenceError> = true;
