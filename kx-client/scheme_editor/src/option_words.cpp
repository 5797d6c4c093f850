// The option word table, the group frames and the texts the option page
// shows for a word's value.
#include "kx/client/scheme_editor/option_words.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::scheme_editor {

namespace {

using frontend::DialogUnits;
using K = OptionControl;
// Shortens the table rows: it fills the caption and readout rectangles a toggle doesn't have, and
// the readout a choice doesn't have.
constexpr auto none = std::nullopt;

constexpr DialogUnits du(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) { return {x, y, w, h}; }

// Ranges and control ids come from the one table the option editor checks
// against; this adds what the page draws.
OptionWord word(std::uint8_t w, std::string_view label, K kind, std::uint16_t caption, std::uint8_t group,
                std::optional<DialogUnits> caption_rect, std::optional<DialogUnits> readout_rect, DialogUnits control) {
    // The word number is the index into the range table, so it must have an entry there.
    const formats::OptionWordRange& range = formats::kOptionWordRanges[w];
    // Filled by position, so the order here must follow the members of OptionWord; several
    // neighbours have types that would swap without an error.
    return OptionWord{w,       label, range.minimum, range.maximum, kind,   range.control,
                      caption, group, caption_rect,  readout_rect,  control};
}

// Row n must describe word n, because words_of uses a word number as an index into this table. The
// three rectangles in a row are caption, readout and control. A caption id of 0 means the text is
// looked up by the control's id.
std::array<OptionWord, kOptionWords> build_table() {
    return {{
        word(0, "Round time", K::Slider, 2031, 2, du(14, 178, 171, 8), du(117, 194, 65, 8), du(13, 188, 100, 19)),
        word(1, "Turn time", K::Slider, 2034, 2, du(14, 226, 171, 8), du(117, 242, 65, 8), du(13, 236, 100, 19)),
        word(2, "Kelbo retreat", K::Slider, 2037, 2, du(14, 258, 171, 8), du(117, 273, 65, 8), du(13, 267, 100, 19)),
        word(3, "Rope retreat", K::Slider, 2040, 2, du(14, 288, 171, 8), du(117, 304, 65, 8), du(13, 298, 100, 19)),
        word(4, "Mine count", K::Slider, 2046, 3, du(13, 375, 171, 8), du(117, 391, 65, 8), du(13, 384, 100, 19)),
        word(5, "Mine delay", K::Slider, 2050, 3, du(13, 407, 171, 8), du(117, 422, 65, 8), du(13, 416, 100, 19)),
        word(6, "Dud mines", K::Toggle, 0, 3, none, none, du(13, 440, 171, 10)),
        word(7, "Wind strength", K::Slider, 2052, 7, du(205, 396, 171, 8), du(310, 412, 69, 8), du(205, 406, 100, 19)),
        word(8, "Friction selection", K::Choice, 2055, 7, du(205, 429, 168, 8), none, du(205, 442, 94, 14)),
        word(9, "Replay threshold (word9)", K::Slider, 2063, 6, du(205, 310, 171, 8), du(310, 326, 69, 8),
             du(205, 320, 100, 19)),
        word(10, "Replay threshold (word10)", K::Slider, 2066, 6, du(205, 341, 171, 8), du(310, 356, 69, 8),
             du(205, 351, 100, 19)),
        word(11, "Auto replay", K::Toggle, 0, 6, none, none, du(205, 299, 170, 10)),
        word(12, "Fall damage", K::Slider, 2076, 4, du(205, 130, 171, 8), du(310, 146, 69, 8), du(205, 140, 100, 19)),
        word(13, "Additional shots", K::Slider, 2071, 4, du(205, 98, 171, 8), du(310, 114, 69, 8),
             du(205, 108, 100, 19)),
        word(14, "Hide time", K::Toggle, 0, 2, none, none, du(14, 213, 170, 10)),
        word(15, "Water rise per request", K::Slider, 2077, 5, du(205, 246, 166, 8), du(310, 262, 69, 8),
             du(205, 257, 100, 19)),
        word(16, "Energy reduction", K::Toggle, 0, 5, none, none, du(205, 229, 170, 10)),
        word(17, "Border", K::Toggle, 0, 4, none, none, du(205, 59, 171, 10)),
        word(18, "Girder restrict", K::Toggle, 0, 4, none, none, du(205, 48, 171, 10)),
        word(19, "Kelbo selection index", K::Choice, 2068, 4, du(205, 17, 164, 8), none, du(205, 28, 105, 14)),
        word(20, "Disable extended editing in Chat box", K::Toggle, 0, 4, none, none, du(205, 70, 171, 10)),
        word(21, "Between-turn pause", K::Slider, 2083, 2, du(14, 322, 171, 8), du(117, 338, 65, 8),
             du(13, 332, 100, 19)),
        word(22, "Stockpiling", K::Toggle, 0, 1, none, none, du(14, 18, 172, 10)),
        word(23, "Crate setting (word23)", K::Slider, 2088, 1, du(14, 61, 172, 8), du(117, 76, 65, 8),
             du(13, 70, 100, 19)),
        word(24, "First-aid setting (word24)", K::Slider, 2091, 1, du(14, 91, 172, 8), du(117, 107, 65, 8),
             du(13, 101, 100, 19)),
        word(25, "First-aid setting (word25)", K::Slider, 2094, 1, du(14, 124, 172, 8), du(117, 140, 65, 8),
             du(13, 134, 100, 19)),
        word(26, "Booby traps", K::Toggle, 0, 1, none, none, du(14, 48, 172, 10)),
        word(27, "Secret weapons", K::Toggle, 0, 1, none, none, du(14, 33, 172, 10)),
        word(28, "Initial kelbo health", K::Slider, 2078, 4, du(205, 161, 171, 8), du(310, 178, 69, 8),
             du(205, 172, 100, 19)),
        word(29, "Artillery", K::Toggle, 0, 4, none, none, du(205, 81, 171, 10)),
        word(30, "Turn off user selection", K::Toggle, 0, 5, none, none, du(205, 216, 170, 10)),
        word(31, "Initial hazards (0 Mines,1 OilDrums)", K::Toggle, 0, 3, none, none, du(13, 453, 171, 10)),
    }};
}

// The groups must stay in the order of their numbers, 1 to 7, since option_group_words finds group
// g at index g - 1. The second number is the id for both the frame's place and its title.
constexpr std::array<OptionGroup, 7> kGroups{{
    {1, 2086, {8, 6, 184, 154}, "Weapons menu"},
    {2, 2244, {8, 165, 184, 194}, "Timing"},
    {3, 2043, {8, 363, 184, 103}, "Land mines"},
    {4, 2069, {199, 6, 184, 192}, "General options"},
    {5, 2058, {199, 203, 184, 80}, "Sudden death"},
    {6, 2061, {199, 288, 184, 88}, "Action replays"},
    {7, 2051, {199, 380, 184, 86}, "Environment"},
}};

// A group's words: those whose control's corner lies in its frame (taken
// 184 units wide), by (top, left), the caption's top where there is one;
// ties keep word order.
std::vector<std::uint8_t> words_of(const OptionGroup& group) {
    // For group 1, x 8 to 191 and y 6 to 159, this gives words 22, 27, 26, 23, 24 and 25, with
    // tops 18, 33, 48, 61, 91 and 124.
    std::vector<std::uint8_t> words;
    for (const OptionWord& w : option_word_table()) {
        const DialogUnits& c = w.control_rect;
        // Left and top edges belong to the frame, right and bottom don't, so a corner exactly on
        // the far edge is left out. Only the corner counts, not the control's size.
        if (c.x >= group.frame.x && c.x < group.frame.x + 184 && c.y >= group.frame.y &&
            c.y < group.frame.y + group.frame.height)
            words.push_back(w.word);
    }
    // The caption's top is what the reader meets first: word 23 sorts by its caption at 61, not by
    // its slider at 70.
    const auto key = [](std::uint8_t i) {
        const OptionWord& w = option_word_table()[i];
        return std::pair{w.caption_rect ? w.caption_rect->y : w.control_rect.y, w.control_rect.x};
    };
    std::stable_sort(words.begin(), words.end(), [&](std::uint8_t a, std::uint8_t b) { return key(a) < key(b); });
    return words;
}

// String ids for a unit: "one" goes with the value 1, "other" with the rest, 0 and negative
// numbers included.
struct UnitPair {
    std::uint16_t one = 0;
    std::uint16_t other = 0;
};

// The unit strings of a slider: none without a unit, {0, 0} for " %".
std::optional<UnitPair> slider_units(std::uint16_t control) {
    // Keyed by the slider's control id, not its word number. A new slider with a unit needs a case
    // here, or its readout is a bare number.
    switch (control) {
        case 2200: return UnitPair{193, 189};
        case 2202:
        case 2204:
        case 2206:
        case 2210:
        case 2224: return UnitPair{192, 188};
        case 2216:
        case 2220:
        case 2230:
        case 2232: return UnitPair{194, 190};
        case 2222: return UnitPair{195, 191};
        case 2212:
        case 2226:
        case 2228: return UnitPair{0, 0};
        default: return std::nullopt;
    }
}

}  // namespace

// Built on the first call and kept for the life of the program, so references and spans into it
// stay valid. Later calls return the same table.
const std::array<OptionWord, kOptionWords>& option_word_table() {
    static const std::array<OptionWord, kOptionWords> table = build_table();
    return table;
}

const std::array<OptionGroup, 7>& option_groups() { return kGroups; }

std::span<const std::uint8_t> option_group_words(std::uint8_t group) {
    // Sorted once, on the first call. The returned span points into these static vectors, so
    // callers may keep it.
    static const std::array<std::vector<std::uint8_t>, 7> orders = [] {
        std::array<std::vector<std::uint8_t>, 7> o;
        for (std::size_t g = 0; g < kGroups.size(); ++g) o[g] = words_of(kGroups[g]);
        return o;
    }();
    // Group numbers start at 1; 0, or anything above 7, gives an empty span.
    if (group < 1 || group > orders.size()) return {};
    return orders[group - 1];
}

// Empty means the value has no name, either because the word has no list or because the value lies
// outside it. The choice field skips such rows, and option_choice_text writes the number.
std::optional<std::string_view> option_choice_name(std::uint8_t word, std::int32_t value) {
    static constexpr std::array<std::string_view, 6> kFriction{"Default", "Low",         "Low-medium",
                                                               "Medium",  "Medium-high", "High"};
    static constexpr std::array<std::string_view, 3> kSelection{"No choice", "CPU decides", "Player decides"};
    static constexpr std::array<std::string_view, 2> kHazards{"Mines", "Oil drums"};
    const auto pick = [&](auto& names) -> std::optional<std::string_view> {
        // The sign is tested before the cast, as a negative number would turn into a huge index.
        // For word 8, 5 is "High" and 6 has no name.
        if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return std::nullopt;
        return names[static_cast<std::size_t>(value)];
    };
    switch (word) {
        case 8: return pick(kFriction);
        case 19: return pick(kSelection);
        // The page draws word 31 as a check box, but its two values are named here too, so
        // option_choice_text can put them into words.
        case 31: return pick(kHazards);
        default: return std::nullopt;
    }
}

// A value of 7 for word 8 gives "7 (custom)", so a value set outside the named ones is still
// shown.
std::string option_choice_text(std::uint8_t word, std::int32_t value) {
    if (auto name = option_choice_name(word, value)) return std::string(*name);
    return fmt::format("{} (custom)", value);
}

// Text beside a slider whose value is in range: the number alone, with a percent sign, or with a
// unit from the frontend's strings.
std::string option_readout_text(const frontend::MenuPanel& menu, std::uint16_t control, std::int32_t value) {
    // Mine delay -1: the frontend's own word for a random delay.
    if (control == 2210 && value == -1) return menu.frontend_string(158).value_or("-1");
    const std::optional<UnitPair> units = slider_units(control);
    if (!units) return fmt::format("{}", value);
    // The 0 marks percent and is tested before the lookup, so it is never used as a string id; 50
    // gives "50 %".
    if (units->one == 0) return fmt::format("{} %", value);
    const std::string unit = menu.frontend_string(value == 1 ? units->one : units->other).value_or("");
    return fmt::format("{} {}", value, unit);
}

// Word 0 is looked up by its caption id 2031, while word 6 has caption 0 and uses its control id.
// The table's label is the fallback if the menu has no such string.
std::string option_label(const frontend::MenuPanel& menu, const OptionWord& word) {
    if (auto text = menu.frontend_string(word.caption != 0 ? word.caption : word.control)) return *text;
    return std::string(word.label);
}

// Word 31's built-in label explains both values, which doesn't suit a box that is either ticked or
// clear. Without a menu string the box is named after the value 1, the ticked state.
std::string option_check_caption(const frontend::MenuPanel& menu, const OptionWord& word) {
    if (word.word == 31 && !menu.frontend_string(word.control)) return "Oil drums";
    return option_label(menu, word);
}

// The menu's string under the group's id comes first, and the title in the group table fills in
// when there is none.
std::string option_group_title(const frontend::MenuPanel& menu, const OptionGroup& group) {
    return menu.frontend_string(group.id).value_or(std::string(group.title));
}

}  // namespace kx::client::scheme_editor
