// The classic controls' shared painting and their accessibility and context help.
#include "kx/client/frontend_kit/classic_controls.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::frontend {

// The fill goes down first so that the bevel lines stay visible on top of it; without a fill
// whatever was painted inside the rectangle shows through. A second ring needs a shorter side of
// at least 6 points: a box 5 points high gets one ring, a box 20 by 6 gets two.
void paint_classic_bevel(const ui::Painter& painter, ui::Rect rect, bool sunken, std::optional<ui::Color32> fill) {
    if (fill) painter.rect_filled(rect, ui::CornerRadius{}, *fill);
    const int rings = std::min(rect.width(), rect.height()) >= 6.0f ? 2 : 1;
    for (int i = 0; i < rings; ++i) {
        const auto [top_left, bottom_right] = ui::widget_bevel_ring(sunken, i);
        const auto inset = static_cast<float>(i);
        const float left = rect.min.x + inset, top = rect.min.y + inset;
        const float right = rect.max.x - inset, bottom = rect.max.y - inset;
        // Left and top share one colour, right and bottom the other. The right and bottom lines
        // come last, so they win at the corners where both meet.
        painter.line_segment({left, bottom}, {left, top}, {1.0f, top_left});
        painter.line_segment({left, top}, {right, top}, {1.0f, top_left});
        painter.line_segment({right, top}, {right, bottom}, {1.0f, bottom_right});
        painter.line_segment({right, bottom}, {left, bottom}, {1.0f, bottom_right});
    }
}

void paint_classic_group_box(ui::Ui& ui, ui::Rect rect, std::string_view caption, const ui::FontId& font) {
    const ui::Painter& painter = ui.painter();
    paint_classic_bevel(painter, {{rect.min.x + 1, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}}, true,
                        std::nullopt);
    // The caption is measured before it is placed, because its size decides both the centring and
    // the patch. In a box from x 10 to 110 a caption 33 points wide starts at floor(43.5) = 43, a
    // whole point, and half of its height stands above the box's top edge.
    auto galley = ui.ctx().fonts()->layout_no_wrap(std::string(caption), font, ui::Color32::kBlack);
    const float w = galley->rect.width();
    const float h = galley->rect.height();
    const float x = std::floor((rect.min.x + rect.max.x - w) / 2.0f);
    const float y = rect.min.y - h / 2.0f;
    // The patch must come after the bevel and before the text: it interrupts the top line from 3
    // points before the caption to 3 points after it.
    painter.rect_filled({{x - 3, y}, {x + w + 3, y + h}}, ui::CornerRadius{}, kCaptionPatch);
    painter.with_clip_rect({{x, y}, {x + w, y + h}}).galley({x, y}, std::move(galley), ui::Color32::kBlack);
    register_painted_text(ui, {{x, y}, {x + w, y + h}}, caption);
}

void register_painted_text(const ui::Ui& ui, ui::Rect rect, std::string_view text) {
    // Text that is empty or clipped away entirely gets no node. The id below uses the corner of
    // the unclipped rectangle, so a change of clipping alone does not give the text a new
    // identity.
    const ui::Rect shown = rect.intersect(ui.clip_rect());
    if (!shown.is_positive() || text.empty()) return;
    // Two frames may paint one caption in one region; their places tell
    // them apart.
    const ui::Id id = ui::Id::with(ui.id(), std::string_view("classic-painted-text"), text,
                                   std::bit_cast<std::uint32_t>(rect.min.x), std::bit_cast<std::uint32_t>(rect.min.y));
    (void)ui.interact_only(shown, id, ui::Sense::hover());
    ui.ctx().register_widget(id, shown, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(text)));
}

bool response_is_held(const ui::Ui& ui, const ui::Response& response) {
    // A disabled control's response is never interactive.
    if (!response.interactive) return false;
    // A control counts as held while the primary button is down over it; dragging the pointer off
    // it ends the held look.
    if (response.hovered) {
        bool down = false;
        ui.ctx().with_input([&](ui::InputState& in) { down = in.button_down(ui::PointerButton::Primary); });
        if (down) return true;
    }
    // A click without a primary button release in the same frame did not come from the pointer, so
    // the control looks pressed for that frame. A pointer click arrives together with its release
    // and is already over.
    if (!response.clicked) return false;
    bool click_completed = false;
    ui.ctx().with_input([&](ui::InputState& in) { click_completed = in.button_released(ui::PointerButton::Primary); });
    return !click_completed;
}

void register_original_control(const ui::Ui& ui, const ui::Response& response, std::optional<std::string_view> help) {
    if (help && !help->empty()) {
        (void)response.set_accessible_text(*help);
        // A description the node already has is kept; the help text fills it in when there is
        // none.
        ui.ctx().edit_accessible_node(response.id, [&](ui::AccessNode& node) {
            if (!node.description) node.description = std::string(*help);
        });
    }
    // This runs without help too, and an empty text is passed on as no help at all.
    set_context_help(ui, response, help && !help->empty() ? help : std::nullopt);
}

void register_original_control_text(const ui::Ui& ui, const ui::Response& response, const FrontendStrings& strings,
                                    bool enabled) {
    if (!enabled) {
        register_original_control(ui, response, std::nullopt);
        return;
    }
    // With no language set the menu bundle supplies the help. Once one is set its own table is
    // used, and until that table is ready there is no help rather than the bundle's text.
    const StringTable* table = !strings.language_set    ? strings.menu_bundle
                               : strings.language_ready ? strings.language
                                                        : nullptr;
    std::optional<std::string_view> help;
    if (table != nullptr) {
        if (auto it = table->find(kControlHelpString); it != table->end() && !it->second.empty()) help = it->second;
    }
    register_original_control(ui, response, help);
}

}  // namespace kx::client::frontend

namespace kx::client::menu {

namespace {

void register_menu_info(ui::Ui& ui, ui::Id id, ui::Rect rect, ui::WidgetInfo info) {
    const ui::Response response = ui.interact(rect, id, ui::Sense::hover());
    ui.ctx().register_widget(response.id, rect, std::move(info));
}

}  // namespace

void register_menu_widget(ui::Ui& ui, ui::Id id, ui::Rect rect, ui::WidgetType kind, std::string_view label,
                          bool enabled) {
    register_menu_info(ui, id, rect, ui::WidgetInfo::labelled(kind, enabled, std::string(label)));
}

void register_menu_toggle(ui::Ui& ui, ui::Id id, ui::Rect rect, ui::WidgetType kind, std::string_view label,
                          bool enabled, bool on) {
    ui::WidgetInfo info = ui::WidgetInfo::labelled(kind, enabled, std::string(label));
    info.selected = on;
    register_menu_info(ui, id, rect, std::move(info));
}

void register_menu_slider(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string_view label, double value,
                          ui::NumericRange range) {
    ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Trackbar, true, std::string(label));
    info.value = value;
    register_menu_info(ui, id, rect, std::move(info));
    // The widget info carries the value; the range and the action that lets a screen reader set it
    // are added to the node itself.
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.numeric_range = range;
        n.add_action(ui::AccessAction::SetValue);
    });
}

// This replaces any description the node has, unlike register_original_control, and does so while
// the widget is hovered. The response comes back unchanged for chaining.
ui::Response update_accessible_node(ui::Response response, std::string text) {
    if (!response.hovered) return response;
    response.ctx.edit_accessible_node(response.id, [&](ui::AccessNode& node) { node.description = std::move(text); });
    return response;
}

}  // namespace kx::client::menu
