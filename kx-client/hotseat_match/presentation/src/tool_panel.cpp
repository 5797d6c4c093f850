// The tool panel as a column of rows: girder size and orientation, strike
// direction, the target fields, the map pick and the nudges. Every action
// but the strike direction goes through the targeting state's frame claim.
#include "kx/client/hotseat_match/presentation/tool_panel.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// A widget with keyboard focus that is not wholly visible is scrolled to.
ui::Response reveal(const ui::Ui& ui, ui::Response r) {
    // Both corners are tested, so a widget cut off at one edge counts as not visible too. Without
    // focus no scroll is asked for, so drawing a row never moves the panel by itself.
    const ui::Rect clip = ui.clip_rect();
    if (r.has_focus() && !(clip.contains(r.rect.min) && clip.contains(r.rect.max))) r.scroll_to_me(0xFF);
    return r;
}

// The child's size is known once `draw` has run, so its space is reserved in the parent last;
// without that step the next row would be laid over this one.
template <class F>
void row(ui::Ui& ui, F&& draw, bool disabled = false) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    options.disabled = disabled;
    ui::Ui r = ui.new_child(options);
    draw(r);
    ui.reserve(r.min_rect().size());
}

ui::Response label(ui::Ui& ui, std::string text) { return reveal(ui, ui::Label(ui::WidgetText(std::move(text))).ui(ui)); }
ui::Response button(ui::Ui& ui, std::string_view text) {
    return reveal(ui, ui::Button(ui::WidgetText(std::string(text))).ui(ui));
}
ui::Response selectable(ui::Ui& ui, bool selected, std::string text) {
    return reveal(ui, ui::choice_dropdown_row(ui, selected, ui::WidgetText(std::move(text))));
}

// The choice packs both settings as size * 9 + orientation: 12 is size 1, orientation 3, shown as
// "Orientation 4". Both rows change local copies and the request is built once after them, so a
// click on one setting keeps the other. `in.slot` must be below 48, which `tool_panel` tests.
void girder_rows(ui::Ui& ui, const ToolPanelInputs& in) {
    const std::uint8_t cell = in.core.controls.slots[in.slot].girder_choice;
    int size = cell / 9, orientation = cell % 9;
    bool clicked = false;
    row(ui, [&](ui::Ui& r) {
        label(r, "Girder size");
        if (selectable(r, cell <= 8, "Small girder").clicked) size = 0, clicked = true;
        if (selectable(r, size == 1, "Large girder").clicked) size = 1, clicked = true;
    });
    row(ui, [&](ui::Ui& r) {
        label(r, "Girder orientation");
        for (int n = 1; n <= 9; ++n)
            if (selectable(r, orientation == n - 1, fmt::format("Orientation {}", n)).clicked)
                orientation = n - 1, clicked = true;
    });
    // The click is tested first, so a frame without one never asks for the claim. The controls
    // themselves are not written here, just the request.
    if (clicked && targeting::claim_frame(in.state, ui.ctx()))
        in.state.girder_request = static_cast<std::uint8_t>(size * 9 + orientation);
}

// A direction of -1 is from the right and every other value counts as from the left. The row is
// drawn even when disabled, so the current direction stays readable.
void strike_row(ui::Ui& ui, const ToolPanelInputs& in) {
    const std::int32_t d = in.core.controls.slots[in.slot].strike_direction;
    std::optional<std::int32_t> asked;
    row(
        ui,
        [&](ui::Ui& r) {
            // The child's id comes from a fixed string and not from the label's text, which
            // changes with the direction.
            ui::UiOptions options;
            options.id = ui::Id::child_str(r.id(), "normal-strike-direction");
            ui::Ui labelled = r.new_child(options);
            const ui::Response text = label(labelled, d != -1 ? "Strike direction: from left" : "Strike direction: from right");
            r.reserve(labelled.min_rect().size());
            // `!asked` lets the first click of the frame win, left before right.
            if (selectable(r, d != -1, "Strike from left").labelled_by(text.id).clicked && !asked) asked = 1;
            if (selectable(r, d == -1, "Strike from right").labelled_by(text.id).clicked && !asked) asked = -1;
        },
        !in.strike_row_enabled);
    if (!asked) return;
    const std::uint64_t frame = ui.ctx().cumulative_frame_nr();
    // The claim holds the number of the frame that made it, so a second request in the same frame
    // is dropped. A claim from an earlier frame no longer matches and needs no clearing.
    if (const auto claimed = memory_value<StrikeClaimFrame>(ui.ctx(), kStrikeClaimKey); claimed && claimed->frame == frame)
        return;
    ui.ctx().with_typed_values(
        [&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kStrikeClaimKey), StrikeClaimFrame{frame}); });
    in.state.strike_direction_request = *asked;
}

void use_world_target(const ui::Context& ctx, const ToolPanelInputs& in) {
    // The claim comes before the target check, so a frame that is already taken changes nothing
    // and a refused target leaves the fields as they were.
    if (!targeting::claim_frame(in.state, ctx)) return;
    // Whole pixels become 16.16 positions: an x of 100 is passed on as 6,553,600.
    const WorldPoint point{std::int32_t{in.state.target_x} * 65536, static_cast<std::int32_t>(in.state.target_y) * 65536};
    const auto accepted = check_clicked_target(in.check ? *in.check : ClickedTargetCheck{}, point,
                                               in.weapon_kind == kTeleportKind, in.girder);
    if (!accepted) return;
    // The check may return another point than the one asked for, so the fields are set from its
    // answer. The shift drops the fraction and rounds down; a negative y becomes 0 because the
    // field is unsigned.
    in.state.target_x = static_cast<std::int16_t>(accepted->x >> 16);
    in.state.target_y = static_cast<std::uint16_t>(std::max(accepted->y >> 16, 0));
    in.state.target_set = true;
    in.state.map_pick_armed = false;
    in.state.cursor_open = false;
    // The pick receives the accepted point with its fraction, which the pixel fields have lost.
    in.pick = *accepted;
}

void target_row(ui::Ui& ui, const ToolPanelInputs& in) {
    row(ui, [&](ui::Ui& r) {
        const ui::Response x_label = label(r, "Target X (world pixels)");
        ui::NumericField<std::int16_t> x(in.state.target_x);
        x.label = "Target X (world pixels)";
        // The upper end is capped before the cast, since a width of 40,000 would otherwise turn
        // 39,999 into a negative 16-bit limit.
        x.range = std::pair<std::int16_t, std::int16_t>{0, static_cast<std::int16_t>(std::min<int>(in.width - 1, 32767))};
        reveal(r, ui::numeric_field(r, x).labelled_by(x_label.id));
        const ui::Response y_label = label(r, "Target Y (world pixels)");
        ui::NumericField<std::uint16_t> y(in.state.target_y);
        y.label = "Target Y (world pixels)";
        y.range = std::pair<std::uint16_t, std::uint16_t>{0, static_cast<std::uint16_t>(in.height - 1)};
        reveal(r, ui::numeric_field(r, y).labelled_by(y_label.id));
        if (button(r, kUseWorldTargetText).clicked) use_world_target(r.ctx(), in);
        if (in.state.classic_controls) {
            label(r, std::string(kClassicTargetHint));
        } else {
            // The checkbox works on a copy. If the claim is refused the state keeps its old value,
            // and the next frame draws the box from that again.
            bool armed = in.state.map_pick_armed;
            if (reveal(r, ui::Checkbox(armed, ui::WidgetText(std::string(kChooseOnMapText))).ui(r)).changed &&
                targeting::claim_frame(in.state, r.ctx()))
                in.state.map_pick_armed = armed;
        }
    });
}

void nudge_row(ui::Ui& ui, const ToolPanelInputs& in) {
    constexpr std::array<std::pair<std::string_view, std::array<int, 2>>, 4> kNudges{{
        {"Target left", {-16, 0}},
        {"Target right", {16, 0}},
        {"Target up", {0, -16}},
        {"Target down", {0, 16}},
    }};
    row(ui, [&](ui::Ui& r) {
        for (const auto& [text, step] : kNudges) {
            // The order matters: the claim is asked for after a click, not once for each button
            // drawn.
            if (!button(r, text).clicked || !targeting::claim_frame(in.state, r.ctx())) continue;
            // The sum is made and clamped as an int before it is narrowed, so 8 nudged left gives
            // -8 and then 0 instead of wrapping. The clamp needs a width and height of at least 1.
            in.state.target_x = static_cast<std::int16_t>(std::clamp(in.state.target_x + step[0], 0, in.width - 1));
            in.state.target_y = static_cast<std::uint16_t>(std::clamp(in.state.target_y + step[1], 0, in.height - 1));
        }
    });
}

}  // namespace

// The girder and strike rows index the 48 control slots, so a slot outside them leaves those rows
// out. The target and nudge rows read no slot and are drawn in either case.
void tool_panel(ui::Ui& ui, const ToolPanelInputs& in) {
    const bool slot = in.slot < 48;
    if (in.girder && slot) girder_rows(ui, in);
    if (in.strike && in.strike_horizontal && slot) strike_row(ui, in);
    target_row(ui, in);
    nudge_row(ui, in);
}

}  // namespace kx::client::hotseat_match::presentation
