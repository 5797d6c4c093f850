// The writers and strict readers of the window, menu, comfort and display
// records, and the save of the window size.
#include "kx/client/preferences/preferences.hpp"

#include <array>

#include "kx/client/preferences/record_text.hpp"

namespace kx::client::desktop {

using namespace detail;
using RecordKind = PreferenceError::Kind;

namespace {

// Converts four sets of preferences to line-based text and back, and saves the window size when it
// has changed. Writers check their values before producing text. Decoders read the fields in fixed
// order, then pass the result to the matching writer and compare its text with the input, so range
// rules live in the writers and a loose parse is still caught. A change to a writer's lines or
// their order thus needs the same change in its decoder. The table below supplies the signature,
// size limit and messages for one record.
constexpr RecordTexts kWindowTexts{
    "tarvold-window",
    96,
    "Window preferences exceed 96 bytes.",
    "Window preferences are not UTF-8.",
    "Window preferences have an invalid version or record layout.",
    "Window preferences lack {}.",
    "Window preferences have a noncanonical record layout.",
};

// The limit must hold the longest record. With one character per flag, size 150 and the three
// optional lines, that is 116 bytes. The message repeats the limit and must change with it.
constexpr RecordTexts kMenuTexts{
    "tarvold-menu",
    128,
    "Menu preferences exceed 128 bytes.",
    "Menu preferences are not UTF-8.",
    "Menu preferences have an invalid version or record layout.",
    "Menu preferences lack {}.",
    "Menu preferences have a noncanonical record layout.",
};

// With one character per flag and a three-digit text size, the record takes 90 bytes.
constexpr RecordTexts kComfortTexts{
    "kx-comfort",
    128,
    "Comfort preferences exceed 128 bytes.",
    "Comfort preferences are not UTF-8.",
    "Comfort preferences have an invalid version or record layout.",
    "Comfort preferences lack {}.",
    "Comfort preferences have a noncanonical record layout.",
};

// Unlike in the other tables, the sixth text has no placeholder, because the display decoder
// returns it as it stands.
constexpr RecordTexts kDisplayTexts{
    "kx-display",
    96,
    "Display preferences exceed 96 bytes.",
    "Display preferences are not UTF-8.",
    "Display preferences have an invalid version or record layout.",
    "Display preferences have an invalid record layout.",
    "Display preferences have a noncanonical record layout.",
};

// The permitted percentages. The refusal messages in the writers list the same values and must be
// kept in step.
constexpr std::array<std::uint16_t, 5> kMenuSizes{90, 100, 110, 125, 150};
constexpr std::array<std::uint16_t, 5> kTextSizes{100, 125, 150, 175, 200};

bool one_of(std::uint16_t v, const std::array<std::uint16_t, 5>& set) {
    for (auto s : set) {
        if (s == v) return true;
    }
    return false;
}

// Original leaves the switch for the final return, so a value outside the enumeration also gets a
// word.
std::string_view world_word(WorldZoom w) {
    switch (w) {
        case WorldZoom::More: return "more";
        case WorldZoom::Wide: return "wide";
        case WorldZoom::Original: break;
    }
    return "original";
}

}  // namespace

// Checks the size and also builds the record text. Saving and decoding both go through here, so
// the same bounds hold for new and stored sizes.
[[nodiscard]] PreferenceResult<std::string> check_window_size(const WindowPreferences& v) {
    if (v.width < kWindowMinWidth || v.width > kWindowMaxWidth || v.height < kWindowMinHeight ||
        v.height > kWindowMaxHeight) {
        return refuse(RecordKind::Refused, fmt::format("Window size must be {}..={} by {}..={}.", kWindowMinWidth,
                                                 kWindowMaxWidth, kWindowMinHeight, kWindowMaxHeight));
    }
    return fmt::format("tarvold-window\nversion=1\nwidth={}\nheight={}\nmaximized={}\n", v.width, v.height,
                       flag(v.maximized));
}

[[nodiscard]] PreferenceResult<std::string> save_menu_record(const MenuPreferences& v) {
    if (!one_of(v.size, kMenuSizes)) return refuse(RecordKind::Refused, "Menu size must be 90, 100, 110, 125 or 150%.");
    std::string out =
        fmt::format("tarvold-menu\nversion=1\nsize={}\nlive={}\nfullscreen={}\ncensor={}\nrumble={}\nclassic={}\n",
                    v.size, flag(v.live), flag(v.fullscreen), flag(v.censor), flag(v.rumble), flag(v.classic));
    // The optional lines appear only where a choice differs from its unwritten state, so a record
    // without them stays canonical. The decoder expects them in this order.
    if (v.titles == TitleFont::Game) out += "titles=game\n";
    if (v.titles == TitleFont::System) out += "titles=system\n";
    // Only the switched-off state is written; "updates=1" is not a valid line and the decoder
    // refuses it.
    if (!v.updates) out += "updates=0\n";
    if (v.onboarded) out += "onboarded=1\n";
    return out;
}

// The revision is not part of the record, so it does not survive saving and reading back.
[[nodiscard]] PreferenceResult<std::string> save_comfort_record(const ComfortPreferences& v) {
    if (!one_of(v.text, kTextSizes)) {
        return refuse(RecordKind::Refused, "Text size must be 100, 125, 150, 175 or 200 percent.");
    }
    return fmt::format(
        "kx-comfort\nversion=1\nmotion={}\nflashing={}\ncaptions={}\nsmooth={}\nfollow={}\ncontrast={}\ntext={}\n",
        flag(v.motion), flag(v.flashing), flag(v.captions), flag(v.smooth), flag(v.follow), flag(v.contrast), v.text);
}

// Decides which settings follow from a proposed change, without storing anything. The candidate's
// own revision is never used.
[[nodiscard]] PreferenceResult<ComfortPreferences> check_comfort_record(const ComfortPreferences& current,
                                                                        const ComfortPreferences& candidate) {
    if (!one_of(candidate.text, kTextSizes)) {
        return refuse(RecordKind::Refused, "Text size must be 100, 125, 150, 175 or 200 percent.");
    }
    // Unchanged choices keep the current revision, so the number does not move for a change
    // without effect.
    if (candidate.same_choices(current)) return current;
    // Adding one to the largest value would wrap to 0 and make the newest settings look the
    // oldest.
    if (current.revision == UINT64_MAX) return refuse(RecordKind::Refused, "Comfort settings revision overflow");
    ComfortPreferences next = candidate;
    next.revision = current.revision + 1;
    return next;
}

[[nodiscard]] PreferenceResult<std::string> save_display_preferences(UiSize ui, WorldZoom world) {
    // A factor of 0 is refused only for a fixed size; for Auto the factor is ignored.
    if (ui.fixed && ui.factor == 0) {
        return refuse(RecordKind::Refused, "UI size must be Auto or an integer from 1x to 255x.");
    }
    std::string size = ui.fixed ? std::to_string(ui.factor) : std::string("auto");
    return fmt::format("kx-display\nversion=1\nui={}\nworld={}\n", size, world_word(world));
}

[[nodiscard]] PreferenceResult<WindowPreferences> decode_window_preferences(std::span<const std::uint8_t> bytes) {
    std::string_view text = as_text(bytes);
    LineReader lines(text);
    if (auto bad = check_head(text, kWindowTexts, lines)) return std::unexpected(*bad);
    WindowPreferences v;
    auto width = key_line(lines, "width", kWindowTexts);
    if (!width) return std::unexpected(width.error());
    auto w = parse_unsigned<std::uint32_t>(*width);
    if (!w) return refuse(RecordKind::InvalidValue, "Window preferences hold an invalid width.");
    auto height = key_line(lines, "height", kWindowTexts);
    if (!height) return std::unexpected(height.error());
    auto h = parse_unsigned<std::uint32_t>(*height);
    if (!h) return refuse(RecordKind::InvalidValue, "Window preferences hold an invalid height.");
    auto maximized = key_line(lines, "maximized", kWindowTexts);
    if (!maximized) return std::unexpected(maximized.error());
    auto m = parse_flag(*maximized);
    if (!m) return refuse(RecordKind::InvalidValue, "Window preferences hold an invalid maximized flag.");
    // The comparison below would refuse extra lines too, but this gives a more exact message.
    if (!lines.at_end()) return refuse(RecordKind::InvalidValue, "Window preferences hold an unknown field.");
    v = WindowPreferences{*w, *h, *m};
    // The width and height bounds are applied here, through check_window_size; until now the
    // values were only parsed as numbers.
    if (auto bad = check_canonical(check_window_size(v), text, kWindowTexts)) return std::unexpected(*bad);
    return v;
}

[[nodiscard]] PreferenceResult<MenuPreferences> decode_menu_preferences(std::span<const std::uint8_t> bytes) {
    std::string_view text = as_text(bytes);
    LineReader lines(text);
    if (auto bad = check_head(text, kMenuTexts, lines)) return std::unexpected(*bad);
    MenuPreferences v;
    auto size = key_line(lines, "size", kMenuTexts);
    if (!size) return std::unexpected(size.error());
    auto s = parse_unsigned<std::uint16_t>(*size);
    if (!s) return refuse(RecordKind::InvalidValue, "Menu preferences hold an invalid menu size.");
    v.size = *s;
    // The pointers let read_flags fill in the fields of v directly. The entries must follow the
    // order in which the writer puts the flags.
    const std::pair<std::string_view, bool*> flags[] = {
        {"live", &v.live},     {"fullscreen", &v.fullscreen}, {"censor", &v.censor},
        {"rumble", &v.rumble}, {"classic", &v.classic},
    };
    if (auto bad = read_flags(lines, flags, kMenuTexts, "Menu preferences hold an invalid choice.")) {
        return std::unexpected(*bad);
    }
    // The optional lines, each at most once and in this order.
    int stage = 0;
    // The stage only moves forward. "titles=game" then "onboarded=1" goes from 0 to 1 to 3, and an
    // "updates=0" after that matches no branch and is refused. Repeated lines fail in the same
    // way.
    while (auto line = lines.next()) {
        if (stage == 0 && line->starts_with("titles=")) {
            // Seven is the length of "titles=".
            std::string_view word = line->substr(7);
            if (word == "game") {
                v.titles = TitleFont::Game;
            } else if (word == "system") {
                v.titles = TitleFont::System;
            } else {
                return refuse(RecordKind::InvalidValue, "Menu preferences hold an invalid title font.");
            }
            stage = 1;
        } else if (stage <= 1 && *line == "updates=0") {
            v.updates = false;
            stage = 2;
        } else if (stage <= 2 && *line == "onboarded=1") {
            v.onboarded = true;
            stage = 3;
        } else {
            return refuse(RecordKind::InvalidValue, "Menu preferences hold an unknown choice.");
        }
    }
    // The size was only parsed as a number so far; save_menu_record checks that it is one of the
    // permitted ones.
    if (auto bad = check_canonical(save_menu_record(v), text, kMenuTexts)) return std::unexpected(*bad);
    return v;
}

[[nodiscard]] PreferenceResult<ComfortPreferences> decode_comfort_preferences(std::span<const std::uint8_t> bytes) {
    std::string_view text = as_text(bytes);
    LineReader lines(text);
    if (auto bad = check_head(text, kComfortTexts, lines)) return std::unexpected(*bad);
    ComfortPreferences v;
    // The order here is that of the writer, with the text size following as the last line.
    const std::pair<std::string_view, bool*> flags[] = {
        {"motion", &v.motion}, {"flashing", &v.flashing}, {"captions", &v.captions},
        {"smooth", &v.smooth}, {"follow", &v.follow},     {"contrast", &v.contrast},
    };
    if (auto bad = read_flags(lines, flags, kComfortTexts, "Comfort preferences hold an invalid choice.")) {
        return std::unexpected(*bad);
    }
    auto size = key_line(lines, "text", kComfortTexts);
    if (!size) return std::unexpected(size.error());
    auto t = parse_unsigned<std::uint16_t>(*size);
    if (!t) return refuse(RecordKind::InvalidValue, "Comfort preferences hold an invalid text size.");
    v.text = *t;
    // Anything after the last field makes the comparison fail.
    if (auto bad = check_canonical(save_comfort_record(v), text, kComfortTexts)) return std::unexpected(*bad);
    return v;
}

[[nodiscard]] PreferenceResult<DisplayPreferences> decode_display_preferences(std::span<const std::uint8_t> bytes) {
    std::string_view text = as_text(bytes);
    LineReader lines(text);
    if (auto bad = check_head(text, kDisplayTexts, lines)) return std::unexpected(*bad);
    // The two head lines have been read; find where "ui=" starts.
    std::size_t head_end = text.find('\n', text.find('\n') + 1) + 1;
    // From here on the fields are cut out by hand; the line reader served only for the head.
    std::string_view rest = text.substr(head_end);
    if (!rest.starts_with("ui=")) return refuse(RecordKind::Layout, kDisplayTexts.layout);
    rest.remove_prefix(3);
    // The leading newline makes this match only at the start of a line, so the UI value is
    // whatever lies before it.
    std::size_t world_at = rest.find("\nworld=");
    if (world_at == std::string_view::npos) return refuse(RecordKind::Lacks, kDisplayTexts.lacks);
    std::string_view ui_text = rest.substr(0, world_at);
    // A carriage return is removed so that the value itself can be judged. The record is still
    // refused at the end, but as noncanonical and not as an invalid UI size.
    if (ui_text.ends_with('\r')) ui_text.remove_suffix(1);
    // Seven is the length of the newline plus "world=". The view runs to the end of the record, so
    // any extra lines stay in it and match none of the words below.
    std::string_view world_text = rest.substr(world_at + 7);

    DisplayPreferences v;
    // For "auto" the default UI size of v is left as it is.
    if (ui_text != "auto") {
        // The eight-bit type limits the factor to 255. A factor of 0 can pass here and is refused
        // by save_display_preferences below.
        auto factor = parse_unsigned<std::uint8_t>(ui_text);
        if (!factor) return refuse(RecordKind::InvalidValue, "Invalid display UI size.");
        v.ui = UiSize{true, *factor};
    }
    // The line must end in a newline. Without one the text is emptied, so even a correct word is
    // refused as invalid.
    if (world_text.ends_with("\r\n"))
        world_text.remove_suffix(2);
    else if (world_text.ends_with('\n'))
        world_text.remove_suffix(1);
    else
        world_text = {};
    if (world_text == "original")
        v.world = WorldZoom::Original;
    else if (world_text == "more")
        v.world = WorldZoom::More;
    else if (world_text == "wide")
        v.world = WorldZoom::Wide;
    else
        return refuse(RecordKind::InvalidValue, "Invalid display world zoom or record layout.");
    if (auto bad = check_canonical(save_display_preferences(v.ui, v.world), text, kDisplayTexts)) {
        return std::unexpected(*bad);
    }
    return v;
}

// This and the next three readers pair a message table with a decoder. The compiler does not
// notice a table from another record, so the two must be kept matched by hand.
[[nodiscard]] PreferenceResult<std::optional<WindowPreferences>> read_window_preferences(const UserFileLocation& at) {
    return read_record(at, kWindowTexts, decode_window_preferences);
}
[[nodiscard]] PreferenceResult<std::optional<MenuPreferences>> read_menu_preferences(const UserFileLocation& at) {
    return read_record(at, kMenuTexts, decode_menu_preferences);
}
[[nodiscard]] PreferenceResult<std::optional<ComfortPreferences>> read_comfort_preferences(const UserFileLocation& at) {
    return read_record(at, kComfortTexts, decode_comfort_preferences);
}
[[nodiscard]] PreferenceResult<std::optional<DisplayPreferences>> read_display_preferences(const UserFileLocation& at) {
    return read_record(at, kDisplayTexts, decode_display_preferences);
}

std::string rejected_record_notice(NoticeRecord record, std::string_view reason) {
    switch (record) {
        case NoticeRecord::Menu: return fmt::format("Menu choices not loaded: {}. Defaults retained.", reason);
        case NoticeRecord::Comfort: return fmt::format("Comfort choices not loaded: {}. Defaults retained.", reason);
        case NoticeRecord::Display:
            return fmt::format("Display choices not loaded: {}. Current choices retained.", reason);
        case NoticeRecord::BattleSetup: break;
    }
    // The battle setup message leaves the switch and is built here; unlike the others, it promises
    // nothing about which values stay in use.
    return fmt::format("Your last battle setup was not loaded: {}", reason);
}

// Writes the window size if it differs from the last one saved. Having nothing to write or no
// place to write it counts as success.
std::expected<void, std::string> save_window_preferences(WindowSaveState& state, const WindowPreferences& current,
                                                         std::span<const std::filesystem::path> game_data_roots) {
    // Cleared before anything can fail, so a failed save is not due again until the flag is set
    // anew.
    state.save_due = false;
    if (state.last_saved && *state.last_saved == current) return {};
    if (!state.location) return {};
    // The folder is checked before any write, so nothing is written when it fails the test against
    // the game data roots.
    if (auto outside = check_outside_game_data(state.location->folder(), game_data_roots); !outside)
        return std::unexpected(outside.error().text);
    auto text = check_window_size(current);
    if (!text) return std::unexpected(text.error().text);
    if (auto written = write_user_file(*state.location, *text); !written) return std::unexpected(written.error().text);
    // Recorded only after a successful write. After a failure the old value stays, so the next
    // call with the same size tries again instead of taking it as saved.
    state.last_saved = current;
    return {};
}

}  // namespace kx::client::desktop
