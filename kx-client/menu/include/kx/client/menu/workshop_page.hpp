// The workshop's four tool cards and the row with which the option and
// weapon scheme page shows and edits one scheme value: an integer slider,
// a toggle, a choice among listed values, or a read-only note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

// The editor a tool card opens, in the card order: terrain, weapon scheme,
// option scheme, sound banks (the shell's editor kinds 3, 2, 1, 4).
inline constexpr std::uint8_t kWorkshopEditorKinds[4] = {3, 2, 1, 4};

// Draws the four cards; the card chosen this frame (0 to 3), if any.
// `covered`: an editor page lies over the cards; they are only painted, and
// neither take input nor reach the screen reader.
std::optional<std::uint8_t> workshop_tool_cards(MenuFrame& frame, ui::Rect page, MenuUi& menu, bool covered);

struct SchemeSlider {
    std::string label;
    std::string value_text;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t value = 0;
};
struct SchemeToggle {
    std::string label;
    bool on = false;
};
struct SchemeChoice {
    struct Option {
        std::int32_t id = 0;
        std::string text;
    };
    std::string label;
    std::string value_text;
    std::int32_t value = 0;
    std::vector<Option> options;
};
struct SchemeNote {
    std::string label;
    std::string text;
};
struct SchemeAbsent {
    std::string label;
};
using SchemeValueControl = std::variant<SchemeSlider, SchemeToggle, SchemeChoice, SchemeNote, SchemeAbsent>;

struct SchemeValueRow {
    MenuInteraction response;
    bool changed = false;
    std::int32_t value = 0;
};

// The slider's step for a range, from the range alone.
std::int32_t scheme_slider_step(std::int32_t minimum, std::int32_t maximum);
// One step left (−1) or right (+1) to the next multiple of the step; a value
// outside the range goes to the nearer end first.
std::int32_t step_scheme_slider(std::int32_t minimum, std::int32_t maximum, std::int32_t value, std::int32_t direction);
// The option after or before the current one; none past either end. A
// current value missing from the list gives the last option on a left step
// and the first on a right step.
std::optional<std::int32_t> step_scheme_choice(const SchemeChoice& choice, std::int32_t direction);

SchemeValueRow scheme_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, const SchemeValueControl& control,
                                bool enabled);

}  // namespace kx::client::menu
