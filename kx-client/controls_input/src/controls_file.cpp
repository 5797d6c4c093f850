// The saved game controls file, its reader and writer, and the service
// defaults that load and save it for the controls hook.
#include "kx/client/controls_input/controls_file.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::desktop {

namespace {

// Marks an unbound field in the file: optional_field reads it as kUnbound, and name_or_none writes
// it for a code outside its table.
constexpr std::string_view kNone = "None";
// Stands before a controller button's name when that binding is switched off, so the button itself
// survives a save and a load.
constexpr std::string_view kOffPrefix = "None:";

template <std::size_t N>
std::optional<std::uint8_t> index_of(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// The reverse of index_of. A code at or past the table's size comes out as kNone instead of
// indexing outside the array.
template <std::size_t N>
std::string_view name_or_none(const std::array<std::string_view, N>& names, std::uint8_t code) {
    return code < N ? names[code] : kNone;
}

// Empty pieces are kept, so there is one piece more than there are separators: "a,,b" gives three
// and an empty text gives one empty piece. The views point into text, which must outlive the
// result.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// An optional field: "None" is unbound (255), a name of the table its code.
template <std::size_t N>
std::optional<std::uint8_t> optional_field(const std::array<std::string_view, N>& names, std::string_view field) {
    if (field == kNone) return kUnbound;
    return index_of(names, field);
}

using Failure = std::unexpected<std::string>;

// Walks over the split text for parse_game_controls. next counts the lines handed out, and the
// parser uses it at the end to prove that nothing was left over.
struct Reader {
    std::vector<std::string_view> lines;
    std::size_t next = 0;

    // The next line, none past the last one (the empty piece after the final
    // line feed is not a line).
    std::optional<std::string_view> line() {
        // For "a\nb\n" the pieces are a, b and an empty one: after two calls next is 2, the last
        // piece is empty, and the call returns nothing without moving next. A last line that lacks
        // its line feed is still handed out, and the parser's closing test then refuses the file.
        if (next + 1 >= lines.size() && (next >= lines.size() || lines[next].empty())) return std::nullopt;
        return lines[next++];
    }
};

// A failure can leave set half written. That does no harm, because parse_game_controls returns the
// error and drops the whole set.
std::expected<void, std::string> read_action(GameControls& set, std::size_t action, std::string_view line,
                                             int version) {
    const std::vector<std::string_view> fields = split(line, ',');
    if (fields.size() != (version == 5 ? 4u : 3u)) return Failure("Saved control record is invalid.");
    if (version == 5) {
        auto second = optional_field(kKeyNames, fields[3]);
        if (!second) return Failure("Saved second key is not canonical.");
        set.control_key2[action] = *second;
    }
    // Two steps give two messages: one for a name that is no key at all, one for a key that
    // canonical_key does not accept under this name.
    const auto parsed = ui::Key::from_name(fields[0]);
    if (!parsed) return Failure("Saved key is unknown.");
    const auto key = canonical_key(parsed, fields[0]);
    if (!key) return Failure("Saved key is not canonical.");
    set.control_key[action] = static_cast<std::uint8_t>(key->value());
    auto mouse = optional_field(kPointerButtonNames, fields[1]);
    if (!mouse) return Failure("Saved mouse button is unknown.");
    set.control_mouse[action] = *mouse;
    std::string_view pad_name = fields[2];
    bool enabled = true;
    // Version 1 has no switched-off form. From version 2 on, the five characters of kOffPrefix are
    // cut away and the rest is looked up like any other button.
    if (version >= 2 && pad_name.size() > 4 && pad_name.starts_with(kOffPrefix)) {
        enabled = false;
        pad_name.remove_prefix(kOffPrefix.size());
    }
    auto pad = index_of(kPadButtonNames, pad_name);
    if (!pad) return Failure("Saved controller button is unknown.");
    set.control_controller[action] = *pad;
    set.controller_enabled[action] = enabled ? 1 : 0;
    return {};
}

// Version 1 had no bounce actions: they keep their initial keys unless a lower
// action took one, which then moves to the first free key.
std::expected<void, std::string> migrate_bounce_keys(GameControls& set) {
    // Ascending order matters: action 13 is compared with actions 0 to 12, so it also sees the key
    // that action 12 has just been given. If 12 moved to the initial key of 13, then 13 moves on
    // in turn.
    for (std::size_t action = 12; action < 14; ++action) {
        auto used_below = [&](std::uint8_t key) {
            return std::find(set.control_key.begin(), set.control_key.begin() + action, key) !=
                   set.control_key.begin() + action;
        };
        if (!used_below(set.control_key[action])) continue;
        std::optional<std::uint8_t> free;
        // Takes the lowest key code that is not reserved and that no lower action holds in
        // control_key. Shortcuts are not looked at here; validate_bindings judges the finished set
        // later.
        for (std::uint8_t key = 0; key < ui::Key::kCount && !free; ++key) {
            const bool reserved = key == ui::Key::Escape || key == ui::Key::Tab || key == ui::Key::Enter;
            if (!reserved && !used_below(key)) free = key;
        }
        if (!free) return Failure("No unused key is available for the new bounce control.");
        set.control_key[action] = *free;
    }
    return {};
}

std::expected<void, std::string> read_shortcut(GameControls& set, std::size_t index, std::string_view line) {
    const std::vector<std::string_view> fields = split(line, ',');
    if (fields.size() != 3) return Failure("Saved shortcut record is invalid.");
    auto key = optional_field(kKeyNames, fields[0]);
    if (!key) return Failure("Saved shortcut key is not canonical.");
    auto mouse = optional_field(kPointerButtonNames, fields[1]);
    if (!mouse) return Failure("Saved shortcut mouse button is unknown.");
    auto pad = optional_field(kPadButtonNames, fields[2]);
    if (!pad) return Failure("Saved shortcut controller button is unknown.");
    // Stored after all three fields have parsed, so a bad record leaves the shortcut as it was.
    set.shortcut_key[index] = *key;
    set.shortcut_mouse[index] = *mouse;
    set.shortcut_controller[index] = *pad;
    return {};
}

std::expected<void, std::string> read_mouse_play(GameControls& set, std::optional<std::string_view> line) {
    constexpr std::string_view kPrefix = "mouse_play=";
    if (!line || !line->starts_with(kPrefix) || line->size() == kPrefix.size())
        return Failure("Saved mouse play settings are missing.");
    const std::vector<std::string_view> parts = split(line->substr(kPrefix.size()), ',');
    // Each piece must be exactly 0 or 1, so the empty piece in "1,,0" is refused here, before the
    // count is looked at.
    for (std::string_view part : parts) {
        if (part != "0" && part != "1") return Failure("Saved mouse play setting is invalid.");
    }
    if (parts.size() != 3) return Failure("Saved mouse play settings are invalid.");
    set.mouse_aims = parts[0] == "1";
    set.wheel_selects = parts[1] == "1";
    set.edge_pan = parts[2] == "1";
    return {};
}

}  // namespace

// Writes the layout that parse_game_controls reads as version 5. A change of line order, field
// count or separators here has to be matched there.
std::string game_controls_text(const GameControls& set) {
    std::string text;
    text.reserve(1024);
    fmt::format_to(std::back_inserter(text), "{}\nversion={}\nclassic={}\nmouse_play={},{},{}\n",
                   kGameControlsFile.signature, kGameControlsVersion, set.classic ? 1 : 0, set.mouse_aims ? 1 : 0,
                   set.wheel_selects ? 1 : 0, set.edge_pan ? 1 : 0);
    for (std::size_t a = 0; a < kGameplayControlCount; ++a) {
        // The third placeholder is the prefix: nothing for an enabled binding, kOffPrefix for one
        // that is off. It joins the button name without a comma, so the record keeps four fields.
        fmt::format_to(std::back_inserter(text), "{},{},{}{},{}\n", name_or_none(kKeyNames, set.control_key[a]),
                       name_or_none(kPointerButtonNames, set.control_mouse[a]),
                       set.controller_enabled[a] == 1 ? "" : kOffPrefix,
                       name_or_none(kPadButtonNames, set.control_controller[a]),
                       name_or_none(kKeyNames, set.control_key2[a]));
    }
    for (std::size_t s = 0; s < kShortcutCount; ++s) {
        // This shortcut is written as unbound whatever set holds, in step with the parser, which
        // clears the same entry.
        const bool fixed = s == shortcut::kVisualDetail;
        fmt::format_to(std::back_inserter(text), "{},{},{}\n",
                       fixed ? kNone : name_or_none(kKeyNames, set.shortcut_key[s]),
                       fixed ? kNone : name_or_none(kPointerButtonNames, set.shortcut_mouse[s]),
                       fixed ? kNone : name_or_none(kPadButtonNames, set.shortcut_controller[s]));
    }
    return text;
}

// Starts from the initial controls and overlays what the file's version carries, so whatever an
// older version lacks keeps its initial value. The caller gets a complete, validated set or an
// error, never a partial one.
std::expected<GameControls, std::string> parse_game_controls(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kGameControlsFile.bound) return Failure("Saved controls exceed the size limit.");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!base::utf8_valid(text)) return Failure("Saved controls are not valid text.");

    Reader in{split(text, '\n')};
    constexpr const char* kUnsupported = "Saved controls have an unsupported format/version.";
    const auto signature = in.line();
    if (!signature || *signature != kGameControlsFile.signature) return Failure(kUnsupported);
    const auto version_line = in.line();
    // "version=" is 8 characters, so a length of 9 leaves exactly one digit at index 8.
    // "version=10" has length 10 and is refused.
    if (!version_line || version_line->size() != 9 || !version_line->starts_with("version=") ||
        (*version_line)[8] < '1' || (*version_line)[8] > '5') {
        return Failure(kUnsupported);
    }
    const int version = (*version_line)[8] - '0';

    GameControls set = initial_game_controls();
    if (version >= 3) {
        const auto classic = in.line();
        if (!classic || (*classic != "classic=0" && *classic != "classic=1")) {
            return Failure("Saved classic preset marker is invalid.");
        }
        set.classic = *classic == "classic=1";
    }
    if (version == 5) {
        if (auto read = read_mouse_play(set, in.line()); !read) return Failure(read.error());
    }
    // Version 1 stores actions 0 to 11. Actions 12 and 13 keep their initial bindings until
    // migrate_bounce_keys has looked at them.
    const std::size_t actions = version == 1 ? 12 : kGameplayControlCount;
    for (std::size_t a = 0; a < actions; ++a) {
        const auto line = in.line();
        if (!line) return Failure("Saved controls are incomplete.");
        if (auto read = read_action(set, a, *line, version); !read) return Failure(read.error());
    }
    if (version == 1) {
        if (auto migrated = migrate_bounce_keys(set); !migrated) return Failure(migrated.error());
    }
    if (version >= 3) {
        const std::size_t shortcuts = version == 3 ? 25 : kShortcutCount;
        for (std::size_t s = 0; s < shortcuts; ++s) {
            const auto line = in.line();
            if (!line) return Failure("Saved shortcuts are incomplete.");
            if (auto read = read_shortcut(set, s, *line); !read) return Failure(read.error());
        }
    }
    // Cleared for every version, even when the file names an input for it, because
    // shortcut_refusal treats this entry as fixed.
    set.shortcut_key[shortcut::kVisualDetail] = kUnbound;
    set.shortcut_mouse[shortcut::kVisualDetail] = kUnbound;
    set.shortcut_controller[shortcut::kVisualDetail] = kUnbound;
    // Exactly one piece may remain, the empty one after the final line feed. With 40 lines read
    // out of 41 pieces, next is 40 and 40 + 1 equals 41. An extra line or a missing final line
    // feed fails the test.
    if (in.next + 1 != in.lines.size() || !in.lines.back().empty()) {
        return Failure("Saved controls have trailing or missing data.");
    }
    // Runs last, since it judges the set as a whole, after the key migration and the fixed
    // shortcut are in place.
    if (auto failure = validate_bindings(set)) return Failure(*failure);
    return set;
}

std::expected<void, std::string> save_game_controls(const std::filesystem::path& folder, const GameControls& set) {
    auto at = user_storage_file(folder, kGameControlsFile);
    if (!at) return Failure(at.error().text);
    // Checked before anything is written, so a set that the parser would turn down at its last
    // step does not replace a usable file.
    if (auto failure = validate_bindings(set)) return Failure(*failure);
    if (auto written = write_user_file(at->with_version(kGameControlsVersion), game_controls_text(set)); !written) {
        return Failure(written.error().text);
    }
    return {};
}

// There are three outcomes: an empty optional when the read succeeds but there is no saved
// content, an error, or the set. Callers must test the optional first and then the expected inside
// it.
std::optional<std::expected<GameControls, std::string>> read_saved_controls(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> game_data_roots) {
    if (auto outside = check_outside_game_data(folder, game_data_roots); !outside) {
        return Failure(outside.error().text);
    }
    auto at = user_storage_file(folder, kGameControlsFile);
    if (!at) return Failure(at.error().text);
    auto bytes = read_user_file(*at);
    if (!bytes) return Failure(bytes.error().text);
    if (!*bytes) return std::nullopt;
    return parse_game_controls(**bytes);
}

// A returned text means the draft was refused and nothing changed in force. A failed save returns
// nothing, because the bindings already apply by then; its message goes to the notice instead.
std::optional<std::string> apply_game_controls(const ControlsShell& shell) {
    ControlsState& c = shell.controls;
    if (auto failure = validate_bindings(c.draft)) {
        c.draft = c.applied;
        return failure;
    }
    c.applied = c.draft;
    // send_frame_commands turns this flag into a pending cancel, so inputs held under the old
    // bindings do not stay held under the new ones.
    c.resynchronise = true;
    if (!shell.storage) {
        c.input.notice = "Control storage unavailable; applied for this run.";
        return std::nullopt;
    }
    std::expected<void, std::string> saved;
    if (auto outside = check_outside_game_data(*shell.storage, shell.data_roots()); !outside) {
        saved = std::unexpected(outside.error().text);
    } else {
        saved = c.services->save_controls(*shell.storage, c.applied);
    }
    c.input.notice = saved ? "Game controls saved." : "Game controls applied for this run. Save failed: " + saved.error();
    return std::nullopt;
}

// ---- the services' defaults: the file in the storage folder ----

// The controls in force (the default profile at start) stay unless the whole
// saved set reads and passes the rules.
std::optional<std::string> ControlsServices::load_saved_controls(const ControlsShell& shell, GameControls& applied) {
    if (!shell.storage) return std::nullopt;
    auto saved = read_saved_controls(*shell.storage, shell.data_roots());
    if (!saved) return std::nullopt;
    if (!*saved) return "Default game controls retained: " + saved->error();
    // Reached only with a fully parsed and validated set; on every earlier return applied is
    // untouched.
    applied = **saved;
    return "Saved game controls restored.";
}

std::expected<void, std::string> ControlsServices::save_controls(const std::filesystem::path& folder,
                                                                 const GameControls& applied) {
    return save_game_controls(folder, applied);
}

}  // namespace kx::client::desktop
