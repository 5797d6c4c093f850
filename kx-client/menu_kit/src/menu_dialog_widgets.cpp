// The modern menu's choice field, value note, marked row and modal card.
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {
namespace {

// Paints the editor pages' small controls and the modal question card. The field and the row
// follow one path: read the interaction, register the widget so it can be read out, paint from the
// result and hand the interaction back for the caller to act on. The modal card also works on the
// shared focus state: it raises the focus order for its own buttons, takes the Back action, and
// puts the order back before it returns. The delete question is that card with fixed buttons, its
// decision turned into one of three answers.
float fitted_size(const ui::Context& ctx, std::string_view text, MenuTextStyle style, float start, float room) {
    return fit_menu_text_size(ctx, text, style, start, room);
}

void rounded_fill(const ui::Painter& painter, ui::Rect rect, float radius, ui::Color32 fill) {
    paint_filled_polygon(painter, rounded_rect_points(rect, radius), MenuFill::solid(fill));
}

}  // namespace

// Paints only the closed field; opening a list is up to the caller, who gets the interaction. An
// inactive field is still drawn and registered, but paler.
MenuInteraction menu_choice_field(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                  std::string_view value, bool active) {
    const float s = frame.u;
    const MenuInteraction r = menu_interact_focus(frame, id, rect, kFocusButton, active);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::ChoiceDropdown, fmt::format("{}: {}", label, value),
                         active);
    const ui::Painter& painter = frame.ui.painter();
    const ui::Context& ctx = frame.ui.ctx();
    const auto points = rounded_rect_points(rect, 0.45f * s);
    paint_filled_polygon(painter, points,
                         MenuFill::solid({255, 250, 240, static_cast<std::uint8_t>(active ? 230 : 140)}));
    paint_menu_outline(painter, points, r.focused ? ui::Color32{208, 33, 60, 255} : ui::Color32{156, 116, 61, 255},
                       2.0f);
    const float left = rect.min.x + 0.7f * s;
    const auto style = MenuTextStyle::body({58, 26, 8, static_cast<std::uint8_t>(active ? 255 : 115)});
    // The value may run from the left inset to 2.3s before the right edge, which keeps it off the
    // marker. With s = 20 and a field 300 wide that leaves 300 - 46 - 14 = 240.
    const float size = fitted_size(ctx, value, style, 0.95f * s, rect.max.x - 2.3f * s - left);
    const ui::Vec2 vs = measure_menu_text(ctx, value, style, size);
    paint_menu_text(painter, value, style, left, rect.min.y + (rect.height() - vs.y) / 2, size);
    const auto marker =
        MenuTextStyle::display(r.focused ? ui::Color32{208, 33, 60, 255} : ui::Color32{107, 58, 18, 255});
    const ui::Vec2 ms = measure_menu_text(ctx, "▾", marker, s);
    paint_menu_text(painter, "▾", marker, rect.max.x - 0.7f * s - ms.x, rect.min.y + (rect.height() - ms.y) / 2, s);
    return r;
}

void editor_value_note(ui::Ui& ui, ui::Rect rect, std::string_view text, bool working, float scale) {
    // A given text wins over the working message; with neither, nothing is shown or registered.
    const std::string shown = text.empty() && working ? std::string("Working…") : std::string(text);
    const ui::Color32 colour{107, 58, 18, 255};
    auto galley = ui.ctx().fonts()->layout(shown, menu_body_font(0.75f * scale), colour, rect.width());
    // Text is laid out to the rectangle's width and may become taller than it; the clip keeps it
    // off whatever lies below.
    ui.painter().with_clip_rect(rect).galley(rect.min, std::move(galley), colour);
    // Read out too; keyed by its place, as a page and a card over it may
    // each show one.
    if (!shown.empty()) {
        // x fills the upper 32 bits and y the lower. The cast to 32 bits matters for a negative y,
        // whose sign bits would otherwise overwrite x.
        const auto at = static_cast<std::uint64_t>(std::lround(rect.min.x)) << 32 |
                        static_cast<std::uint32_t>(std::lround(rect.min.y));
        // Only the visible part is registered, so a note scrolled partly out of view does not
        // claim space outside the clip.
        register_menu_widget(ui, ui::Id::with_number("menu-editor-note", at), rect.intersect(ui.painter().clip_rect()),
                             ui::WidgetType::Label, shown, true);
    }
}

// `with_marker` adds the dot to the text and `marked` sets the colours and the registered state;
// the two are independent.
MenuInteraction menu_marked_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view text, bool with_marker,
                                bool marked) {
    const float s = frame.u;
    const MenuInteraction r = menu_interact_focus(frame, id, rect, kFocusButton, true);
    const std::string shown = with_marker ? fmt::format("{} ●", text) : std::string(text);
    // The screen reader hears the marker as it is drawn.
    register_menu_toggle(frame.ui, id, rect, ui::WidgetType::RadioButton, shown, true, marked);
    const ui::Painter& painter = frame.ui.painter();
    // The tint goes under the focus wash, so a row both marked and focused shows both.
    if (marked) rounded_fill(painter, rect, 0.4f * s, {208, 33, 60, 41});
    if (r.focused) {
        const auto points = rounded_rect_points(rect, 0.4f * s);
        paint_filled_polygon(painter, points, MenuFill::solid({255, 255, 255, 120}));
        paint_menu_outline(painter, points, {208, 33, 60, 255}, 2.0f);
    }
    const float left = rect.min.x + 0.6f * s;
    const auto style = MenuTextStyle::body(marked ? ui::Color32{138, 13, 34, 255} : ui::Color32{58, 26, 8, 255});
    const float size = fitted_size(frame.ui.ctx(), shown, style, 0.85f * s, rect.max.x - 0.6f * s - left);
    const ui::Vec2 ts = measure_menu_text(frame.ui.ctx(), shown, style, size);
    paint_menu_text(painter, shown, style, left, rect.min.y + (rect.height() - ts.y) / 2, size);
    // Activating a row already marked plays no cue, but the caller still sees the activation.
    if (!marked && r.activated) frame.cues.push_back(kCueMark);
    return r;
}

// Must be called on each frame the question is open. The result stays undecided until a button is
// activated or Back is pressed, and closing the card is the caller's part.
ModalDecision menu_modal_card(MenuFrame& frame, ui::Id id, std::string_view title, std::string_view body,
                              std::span<const ModalButton> buttons, std::size_t cancel_index) {
    const float u = frame.u;
    // The card's buttons join one order above the page; from the next frame
    // on the page's own widgets get no interaction while the card is drawn.
    MenuFocus& focus = frame.focus;
    // Kept so that widgets drawn after the card carry on from the page's own order.
    const std::uint32_t order = focus.order;
    focus.order = focus.modal_threshold + 1;
    const ui::Rect page = frame.ui.max_rect();
    const ui::Rect content = paint_menu_title_card(frame, page, {34.0f * u, 15.0f * u}, title, std::nullopt, 0.0);
    paint_menu_paragraph(frame.ui.painter(), body, kInk, content.min.x, content.min.y, content.width(), 0.95f * u);
    bool current_is_button = false;
    for (std::size_t i = 0; i < buttons.size(); ++i) current_is_button |= focus.current == ui::Id::with(id, i);
    // When focus is on none of the buttons, as when the card first appears, it goes to the cancel
    // button, so activating without moving cancels. A cancel_index past the end leaves focus
    // alone.
    if (!current_is_button && cancel_index < buttons.size()) focus.current = ui::Id::with(id, cancel_index);
    ModalDecision decision;
    // The title card keeps 1.8u beside and 1.6u below its content: the row
    // of buttons is centred in the whole card, 3u above its bottom.
    const float card_width = content.width() + 3.6f * u;
    const float card_bottom = content.max.y + 1.6f * u;
    const float gap = 0.8f * u;
    const float n = static_cast<float>(buttons.size());
    // Buttons share the width evenly up to 11u each. With u = 10, a card 340 wide and two buttons,
    // (340 - 8) / 2 = 166 is cut to 110, and the row starts 114 left of the centre.
    const float width = std::min((card_width - gap * (n - 1.0f)) / n, 11.0f * u);
    const float left = content.center().x - (width * n + gap * (n - 1.0f)) / 2.0f;
    const float top = card_bottom - 3.0f * u;
    if (!body.empty())
        register_menu_widget(frame.ui, ui::Id::with(id, std::string_view("body")),
                             ui::Rect{content.min, {content.max.x, top}}.intersect(frame.ui.painter().clip_rect()),
                             ui::WidgetType::Label, body, true);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const float x = left + static_cast<float>(i) * (width + gap);
        const MenuInteraction in = menu_option_row(frame, ui::Id::with(id, i), {{x, top}, {x + width, top + 2.8f * u}},
                                                   buttons[i].text, buttons[i].kind, true);
        if (in.activated) decision = {true, i};
    }
    if (focus.back) {
        // Back is used up here, or the page under the card would act on it as well.
        focus.back = false;
        frame.cues.push_back(2);
        // A button activated in the same frame takes precedence over Back.
        if (!decision.decided) decision = {true, cancel_index};
    }
    // Keeps the highest order reached, so a second card in the same frame cannot lower it.
    focus.modal_next = std::max(focus.modal_next, focus.order);
    focus.order = order;
    return decision;
}

std::uint8_t confirm_delete_saved(MenuFrame& frame, ui::Id id, std::string_view kind, std::string_view plural,
                                  std::string_view name) {
    // The order is tied to the indexes below: 0 deletes, and 1 is passed as the cancel index, so
    // Back and the starting focus both keep the item.
    const ModalButton buttons[2] = {{"Delete", 0}, {"Keep it", 2}};
    const ModalDecision d = menu_modal_card(
        frame, id, fmt::format("Delete {}?", kind),
        fmt::format("Delete the saved {} {}? The game's own {} are not affected.", kind, name, plural), buttons, 1);
    if (!d.decided) return kDeleteUndecided;
    return d.index == 0 ? kDeleteConfirmed : kDeleteKept;
}

}  // namespace kx::client::menu
