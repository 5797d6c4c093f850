// Composite modern-menu widgets, laid out in multiples of the page unit u.
#include "kx/client/menu_kit/menu_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <string>


#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/vector_icon.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {
namespace {

// Sets the alpha outright, so the notice can fade several colours with one byte.
ui::Color32 alpha_byte(ui::Color32 c, std::uint8_t a) {
    c.a = a;
    return c;
}

void widget_fill_rounded(const ui::Painter& painter, ui::Rect rect, float radius, ui::Color32 fill) {
    paint_filled_polygon(painter, rounded_rect_points(rect, radius), MenuFill::solid(fill));
}

// Gives the top edge for content of height h. Content taller than the rect starts above it by half
// the excess.
float centred_y(ui::Rect rect, float h) { return rect.min.y + (rect.height() - h) / 2.0f; }

}  // namespace

// ---- prompt bar ----

std::uint8_t paint_menu_prompt(MenuFrame& frame, ui::Rect bar, std::span<const Prompt> prompts) {
    const float u = frame.u;
    const ui::Context& ctx = frame.ui.ctx();
    // The middle line of the hints: 2.15u is halfway between the 3.0u and 1.3u that bound the
    // clickable boxes below.
    const float c = bar.max.y - 2.15f * u;
    float cursor = bar.max.x - 0.04f * bar.width();
    const bool pad = frame.device == kDeviceLetteredPad || frame.device == kDeviceSymbolPad;
    auto glyph_width = [&](std::uint8_t kind) {
        const float text =
            measure_menu_text(ctx, gamepad_button_label(kind, frame.device), MenuTextStyle::display(kInk), 0.75f * u).x;
        // Long key names widen the glyph, and short ones get at least 1.7u so that single letters
        // keep an even look.
        return std::max(text + 0.8f * u, 1.7f * u);
    };
    std::uint8_t result = kNoPrompt;
    // Runs from the last hint to the first because the bar is filled from the right, which leaves
    // the list reading left to right. Counting down with i-- > 0 is also correct for an empty
    // list, where size() - 1 would wrap.
    for (std::size_t i = prompts.size(); i-- > 0;) {
        const Prompt& p = prompts[i];
        const ui::Vec2 label = measure_menu_text(ctx, p.label, MenuTextStyle::body(kPaper), 0.9f * u);
        // On a pad the glyph takes a fixed 1.7u, except kinds 4 and 5, which are measured from
        // their label as on other devices.
        const float gw = pad && p.kind != 4 && p.kind != 5 ? 1.7f * u : glyph_width(p.kind);
        const float item_width = label.x + 0.5f * u + gw;
        const ui::Rect item{{cursor - item_width, bar.max.y - 3.0f * u}, {cursor, bar.max.y - 1.3f * u}};
        // With u = 10, a label 40 wide and a glyph of 17, the item is 62 wide and the next one
        // ends 76 further left.
        cursor -= item_width + 1.4f * u;
        // The screen reader hears the hint with its keys first, as a line
        // of text ("Esc: Back", "Q, E: Switch tab"): a click on a hint
        // only records the kind for its caller, so the hint is no button a
        // person could take for the page's own of the same words.
        std::string keys(gamepad_button_label(p.kind, frame.device));
        ui::Rect told = item;
        // Kind 5 stands for a pair, so the glyph of kind 4 is painted to its left. The cursor
        // moves on by that extra width, or the next hint would be drawn over it. The box told to
        // the screen reader grows as well, while the clickable item keeps its size.
        if (p.kind == 5) {
            const float g2 = glyph_width(4);
            paint_input_glyph(frame.ui, 4, frame.device, u, item.min.x - 0.5f * u - g2 / 2.0f, c);
            cursor -= 0.5f * u + g2;
            // Both insertions go to the front, so the separator goes in first and the label of
            // kind 4 lands before it.
            keys.insert(0, ", ").insert(0, gamepad_button_label(4, frame.device));
            told.min.x -= 0.5f * u + g2;
        }
        paint_input_glyph(frame.ui, p.kind, frame.device, u, item.min.x + gw / 2.0f, c);
        paint_menu_text(frame.ui.painter(), p.label, MenuTextStyle::body(kPaper), item.min.x + gw + 0.5f * u,
                        c - label.y / 2.0f + 0.05f * u, 0.9f * u);
        // The id comes from the position in the list, so a hint keeps its identity between frames
        // while the order of prompts stays the same.
        const ui::Id id = ui::Id::with_number("menu-prompt", i);
        const ui::Response r = frame.ui.interact(item, id, ui::Sense::clickable());
        // Only the kind is passed on; acting on it is left to the caller. Without a click the
        // result stays kNoPrompt.
        if (r.clicked) result = p.kind;
        frame.ui.ctx().register_widget(
            id, told.intersect(frame.ui.painter().clip_rect()),
            ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::move(keys.append(": ").append(p.label))));
    }
    return result;
}

// ---- timed notice ----

void show_menu_notice(double now, std::optional<MenuNotice>& slot, std::string title, std::string detail) {
    // Overwrites a notice that is still showing and starts the time again from now. There is no
    // queue, so the newest message wins.
    slot = MenuNotice{std::move(title), std::move(detail), now};
}

void refuse_with_notice(MenuFrame& frame, std::string_view title, std::string_view detail) {
    show_menu_notice(frame, std::string(title), std::string(detail));
    queue_cue(frame.cues, Cue::Refuse);
}

ui::Rect menu_notice_rect(ui::Rect bar, float u) {
    // The title is centred 0.42 of the way down and grows to 4.2u × 1.2 as
    // it fades; the 2u detail band follows 0.2u below it. Nine units keep
    // both above the bar.
    constexpr float kNoticeHeight = 9.0f;
    // The rect sits directly on top of the bar and shares its width. Taking the title's height as
    // its size, 3.78u to its centre, 2.52u for half of it, 0.2u of gap and 2u of detail come to
    // 8.5u, just inside the nine.
    return {{bar.min.x, bar.min.y - kNoticeHeight * u}, {bar.max.x, bar.min.y}};
}

void paint_menu_timed_text(MenuFrame& frame, ui::Rect rect) {
    if (!frame.notice) return;
    // Progress through the notice's life, where 0 is the moment it was shown and 1 is 1.8 later on
    // the frame's clock. The animation phases below are fractions of this value.
    const double t = (frame.time - frame.notice->shown_at) / 1.8;
    // The tiny margin ends the notice even when rounding leaves t a hair under 1. Clearing the
    // slot here is what takes the notice off the screen.
    if (t >= 1.0 - std::ldexp(1.0, -25)) {
        frame.notice.reset();
        return;
    }
    const ui::Context& ctx = frame.ui.ctx();
    // Asked for on every frame that shows the notice. Without it the animation would stall when no
    // input arrives, and the expiry check above might not run again.
    ctx.request_repaint();
    double s = 1.0, a = 1.0;
    const double p = std::clamp(t / 0.2, 0.0, 1.0);
    if (t < 0.2) {
        // Pops in along a fourth-power curve from 0.3 to 1.05. At t = 0.1, p is 0.5, so the scale
        // is already about 1.003 while the opacity is 0.5.
        s = 0.3 + 0.75 * (1.0 - std::pow(1.0 - p, 4));
        a = std::min(t / 0.2, 1.0);
    } else if (t < 0.8) {
        // Settles from 1.05 to 1.0 and so meets its neighbours without a jump: the first phase
        // ends at 1.05 and the last one starts at 1.0.
        s = 1.05 - 0.05 * (t - 0.2) / 0.6;
    } else {
        // The way out: the title grows to 1.2 while its opacity falls from 1 to 0.
        s = 1.0 + (t - 0.8);
        a = 1.0 - (t - 0.8) / 0.2;
    }
    const auto alpha = static_cast<std::uint8_t>(std::min(std::round(std::clamp(a, 0.0, 1.0) * 255.0), 255.0));
    const float u = frame.u;
    const float size = 4.2f * u * static_cast<float>(s);
    const ui::Painter& painter = frame.ui.painter();
    const ui::Vec2 title = measure_menu_text(ctx, frame.notice->title, MenuTextStyle::heading(), size);
    const float cx = rect.min.x + rect.width() / 2.0f;
    const float cy = rect.min.y + 0.42f * rect.height();
    const float x = cx - title.x / 2.0f, y = cy - title.y / 2.0f;
    const std::string& text = frame.notice->title;
    const auto ink = MenuTextStyle::display(alpha_byte(kInk, alpha));
    // Four copies shifted by two units give the letters a dark edge. They go first, then the red
    // copy a little lower, then the pale face, since later paint covers earlier paint.
    for (const ui::Vec2 o : {ui::Vec2{-2, 0}, ui::Vec2{2, 0}, ui::Vec2{0, -2}, ui::Vec2{0, 2}}) {
        paint_menu_text(painter, text, ink, x + o.x, y + o.y, size);
    }
    paint_menu_text(painter, text, MenuTextStyle::display(alpha_byte(kDeepRed, alpha)), x, y + 0.25f * u, size);
    paint_menu_text(painter, text, MenuTextStyle::display(alpha_byte(kPaper, alpha)), x, y, size);
    // The screen reader's nodes stand where the texts rest (the title at its
    // own size), not over the whole band, which shows the page around them;
    // they keep still while the title grows and fades.
    const ui::Vec2 rest = measure_menu_text(ctx, text, MenuTextStyle::heading(), 4.2f * u);
    const ui::Rect title_rect = ui::Rect::from_min_size({cx - rest.x / 2.0f, cy - rest.y / 2.0f}, rest);
    ui::Rect detail_rect;
    if (!frame.notice->detail.empty()) {
        const auto style = MenuTextStyle::body(alpha_byte(kPaper, alpha));
        const ui::Vec2 d = measure_menu_text(ctx, frame.notice->detail, style, 1.2f * u);
        const float left = rect.min.x + (rect.width() - d.x) / 2.0f;
        // Uses the title's current size, so the painted detail moves with the title, while
        // detail_rect below is built from the title's resting size.
        const float band_top = cy + title.y / 2.0f + 0.2f * u;
        paint_menu_text(painter, frame.notice->detail, style, left, band_top + (2.0f * u - d.y) / 2.0f, 1.2f * u);
        const float rest_band_top = title_rect.max.y + 0.2f * u;
        detail_rect = ui::Rect::from_min_size({left, rest_band_top + (2.0f * u - d.y) / 2.0f}, d);
    }
    // The notice is painted, not a widget: its nodes are what the screen
    // reader reads, for as long as it is shown. It takes no input.
    const ui::Id node = ui::Id::from_text("menu-notice");
    ctx.register_widget(node, title_rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, frame.notice->title));
    // The node is edited after it is registered above. Polite lets the reader finish what it is
    // saying, and atomic has it read the node as a whole when it changes.
    ctx.edit_accessible_node(node, [&](ui::AccessNode& n) {
        if (!frame.notice->detail.empty()) n.description = frame.notice->detail;
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
    // The detail (a refusal's reason, a failure's text) is read as a text of
    // its own too, for readers that announce names and not descriptions.
    if (!frame.notice->detail.empty()) {
        const ui::Id detail = ui::Id::from_text("menu-notice-detail");
        ctx.register_widget(detail, detail_rect,
                            ui::WidgetInfo::labelled(ui::WidgetType::Label, true, frame.notice->detail));
        ctx.edit_accessible_node(detail, [](ui::AccessNode& n) { n.live = ui::Live::Polite; });
    }
}

// ---- value stepper ----

std::int32_t menu_value_stepper(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                std::string_view value, bool enabled) {
    // Runs before the drawing so that focus gained in this frame is already visible. The row
    // returns -1, 0 or 1 from an activation, or the step the interaction reported, and the caller
    // changes the value.
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusStepper, enabled);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Trackbar, std::string(label) + ": " + std::string(value),
                         enabled);
    const float u = frame.u;
    const ui::Context& ctx = frame.ui.ctx();
    const ui::Painter& painter = frame.ui.painter();
    const float cy = rect.center().y;
    const float right_arrow = rect.max.x - 1.2f * u;
    // The slot never gets narrower than 1.6u, which keeps the left arrow from creeping up to a
    // one-digit value.
    const float vw = std::max(measure_menu_text(ctx, value, MenuTextStyle::display(kDeepRed), 0.95f * u).x, 1.6f * u);
    const float value_right = rect.max.x - 2.1f * u;
    // Measured back from the right edge. With u = 10, the edge at 300 and a value 30 wide, the
    // right arrow is at 288, the slot ends at 279 and the left arrow is at 240.
    const float left_arrow = value_right - vw - 0.9f * u;

    std::int32_t step = in.step;
    if (in.activated && step == 0) {
        const float px = rect.min.x + in.pointer_x * rect.width();
        // The distance test counts only if the pointer position is known. A key press, or a click
        // elsewhere on the row, steps forward.
        step = in.pointer_known && std::abs(px - left_arrow) <= 0.9f * u ? -1 : 1;
    }

    const auto outline = rounded_rect_points(rect, 0.5f * u);
    paint_filled_polygon(painter, outline,
                         MenuFill::solid(in.focused ? ui::Color32{255, 255, 255, 140} : ui::Color32{58, 26, 8, 20}));
    if (in.focused) paint_menu_outline(painter, outline, kTitleRed, 2.0f);
    const auto label_style = MenuTextStyle::body(kLabelBrown);
    const ui::Vec2 ls = measure_menu_text(ctx, label, label_style, 0.78f * u);
    paint_menu_text(painter, label, label_style, rect.min.x + 0.6f * u, centred_y(rect, ls.y), 0.78f * u);

    // Disabled takes precedence over focus. The glyph's own opacity has a floor of 0.6, so the
    // arrows stay visible on the faint discs.
    const float opacity = !enabled ? 0.25f : in.focused ? 1.0f : 0.45f;
    for (const auto& [x, glyph] : {std::pair{left_arrow, "‹"}, std::pair{right_arrow, "›"}}) {
        painter.circle_filled({x, cy}, 0.6f * u, with_opacity(kTitleRed, opacity));
        const auto style = MenuTextStyle::display(with_opacity(kPaper, std::max(opacity, 0.6f)));
        const ui::Vec2 gs = measure_menu_text(ctx, glyph, style, 0.95f * u);
        const ui::Pos2 square_centre{x, cy - 0.06f * u};
        paint_menu_text(painter, glyph, style, square_centre.x - gs.x / 2.0f, square_centre.y - gs.y / 2.0f, 0.95f * u);
    }
    const auto value_style = MenuTextStyle::display(enabled ? kDeepRed : ui::Color32{58, 26, 8, 102});
    const ui::Vec2 vs = measure_menu_text(ctx, value, value_style, 0.95f * u);
    // Centres the text in its slot of width vw, so a short value stands midway between its limits
    // instead of against the right arrow.
    paint_menu_text(painter, value, value_style, value_right - vw + (vw - vs.x) / 2.0f, centred_y(rect, vs.y),
                    0.95f * u);
    if (step != 0) frame.cues.push_back(kCueStep);
    return step;
}

// ---- rows and panels ----

void paint_menu_detail_row(ui::Ui& ui, ui::Rect rect, std::string_view label, std::string_view value, float u) {
    const ui::Painter& painter = ui.painter();
    const ui::Context& ctx = ui.ctx();
    widget_fill_rounded(painter, rect, 0.5f * u, {58, 26, 8, 20});
    const auto label_style = MenuTextStyle::body(kLabelBrown);
    const ui::Vec2 ls = measure_menu_text(ctx, label, label_style, 0.78f * u);
    const float label_x = rect.min.x + 0.6f * u;
    paint_menu_text(painter, label, label_style, label_x, centred_y(rect, ls.y), 0.78f * u);
    // What is left between the label and the right margin, less a gap of 0.6u. For u = 10, a row
    // from 0 to 200 and a label 80 wide it is 200 - 6 - 86 - 6 = 102. The floor of 2u keeps the
    // room positive when the label fills the row.
    const float room = std::max(rect.max.x - 0.6f * u - (label_x + ls.x) - 0.6f * u, 2.0f * u);
    const auto value_style = MenuTextStyle::display(kDeepRed);
    float size = 0.95f * u;
    ui::Vec2 vs = measure_menu_text(ctx, value, value_style, size);
    // Measures again after every step, so vs holds the width of the final size and the right
    // alignment below is exact. Shrinking ends once the size is 8 or less, even if the value is
    // still too wide.
    while (size > 8.0f && vs.x > room) {
        size -= 1.0f;
        vs = measure_menu_text(ctx, value, value_style, size);
    }
    paint_menu_text(painter, value, value_style, rect.max.x - 0.6f * u - vs.x, centred_y(rect, vs.y), size);
}

ui::Vec2 paint_heard_menu_text(ui::Ui& ui, ui::Id id, std::string_view text, MenuTextStyle style, float x, float y,
                               float size) {
    const ui::Painter& painter = ui.painter();
    const ui::Vec2 painted = paint_menu_text(painter, text, style, x, y, size);
    // The reader's box is cut to the visible part, while the return value is the full painted
    // size, so a caller's layout does not change when the text is scrolled partly out of view.
    const ui::Rect shown = ui::Rect::from_min_size({x, y}, painted).intersect(painter.clip_rect());
    // Empty text gets no node, or the reader would come upon a label with nothing to say.
    if (!text.empty()) register_menu_widget(ui, id, shown, ui::WidgetType::Label, text, true);
    return painted;
}

void paint_heard_menu_caps(ui::Ui& ui, ui::Id id, std::string_view caption, ui::Color32 color, ui::Pos2 pos, float u) {
    const ui::Painter& painter = ui.painter();
    paint_menu_caps(painter, caption, color, pos, u);
    // Measures the text as menu_caps_text gives it but registers the caption as written, so the
    // reader is told the caller's spelling. The 0.72u size matches the one in
    // align_menu_caps_right.
    const ui::Vec2 size = measure_menu_text(ui.ctx(), menu_caps_text(caption), MenuTextStyle::body(color), 0.72f * u);
    if (!caption.empty())
        register_menu_widget(ui, id, ui::Rect::from_min_size(pos, size).intersect(painter.clip_rect()),
                             ui::WidgetType::Label, caption, true);
}

float paint_heard_menu_paragraph(ui::Ui& ui, ui::Id id, std::string_view text, ui::Color32 color, float x, float y,
                                 float wrap_width, float size) {
    const ui::Painter& painter = ui.painter();
    const float height = paint_menu_paragraph(painter, text, color, x, y, wrap_width, size);
    // The node covers the whole wrap width, not just the length of the lines. The height is
    // returned so that the caller can place what follows.
    if (!text.empty())
        register_menu_widget(ui, id, ui::Rect{{x, y}, {x + wrap_width, y + height}}.intersect(painter.clip_rect()),
                             ui::WidgetType::Label, text, true);
    return height;
}

ui::Rect paint_menu_titled_panel(ui::Ui& ui, ui::Rect rect, std::string_view title, float u) {
    const ui::Painter& painter = ui.painter();
    const auto outline = rounded_rect_points(rect, 0.6f * u);
    paint_filled_polygon(painter, outline, MenuFill::solid({255, 250, 240, 68}));
    paint_menu_outline(painter, outline, {152, 115, 60, 153}, 2.0f);
    const ui::Pos2 at{rect.min.x + 0.65f * u, rect.min.y + 0.55f * u};
    // The node's id is built from the title itself, so the panel needs no id from its caller.
    const ui::Vec2 ts = paint_heard_menu_text(ui, ui::Id::from_pair("menu-panel-title", title), title,
                                              MenuTextStyle::display(kDeepRed), at.x, at.y, 1.12f * u);
    // The space left for content, below the title. With u = 10, a panel of 300 by 200 at the
    // origin and a title 14 high, it runs from (6.5, 22.5) to (293.5, 194.5).
    return {{rect.min.x + 0.65f * u, rect.min.y + 0.55f * u + ts.y + 0.3f * u},
            {rect.max.x - 0.65f * u, rect.max.y - 0.55f * u}};
}

ui::Color32 chat_line_color(std::uint8_t kind) {
    switch (kind) {
        case 1: return {31, 122, 42, 255};
        case 2: return {144, 112, 0, 255};
        case 3: return {31, 79, 176, 255};
        case 4: return {96, 96, 96, 255};
        // Kinds without a case of their own share the plain brown with kind 0.
        default: return {58, 26, 8, 255};
    }
}

void paint_chat_log(ui::Ui& ui, ui::Id id, ui::Rect rect, std::span<const ChatLine> lines, std::string_view placeholder,
                    float u) {
    const ui::Painter& painter = ui.painter();
    const auto outline = rounded_rect_points(rect, 0.3f * u);
    paint_filled_polygon(painter, outline, MenuFill::solid({255, 250, 240, 110}));
    paint_menu_outline(painter, outline, {183, 141, 72, 102}, 1.0f);
    const ui::Rect inner{{rect.min.x + 0.5f * u, rect.min.y + 0.35f * u},
                         {rect.max.x - 0.5f * u, rect.max.y - 0.35f * u}};
    // The placeholder is read aloud as well, under its own child id, and nothing else is laid out.
    if (lines.empty()) {
        const auto style = MenuTextStyle::body({107, 58, 18, 179});
        const ui::Vec2 s = measure_menu_text(ui.ctx(), placeholder, style, 0.8f * u);
        paint_heard_menu_text(ui, ui::Id::child_str(id, "empty"), placeholder, style, inner.center().x - s.x / 2.0f,
                              inner.center().y - s.y / 2.0f, 0.8f * u);
        return;
    }
    // The topmost line is often only partly inside, and this clip cuts it at the frame's edge. The
    // outline is painted with the unclipped painter above.
    const ui::Painter clipped = painter.with_clip_rect(inner);
    float cursor = inner.max.y;
    std::size_t hidden = lines.size();  // the lines above the first one drawn
    while (hidden > 0 && cursor >= inner.min.y) {
        const std::size_t i = --hidden;
        const ui::Color32 color = chat_line_color(lines[i].kind);
        auto galley = ui.ctx().fonts()->layout(lines[i].text, menu_body_font(0.8f * u), color, inner.width());
        // Read before the galley is moved into the paint call below; afterwards the pointer can no
        // longer be used.
        const float height = galley->rect.height();
        cursor -= height + 0.15f * u;
        clipped.galley({inner.min.x, cursor}, std::move(galley), color);
        // Built from the line's index just as for the hidden lines below, so a line keeps its id
        // when newer ones push it out of view.
        register_menu_widget(ui, ui::Id::with_number_text_number(id, "line", i),
                             ui::Rect{{inner.min.x, cursor}, {inner.max.x, cursor + height}}.intersect(inner),
                             ui::WidgetType::Label, lines[i].text, true);
    }
    // A box of no height along the top edge. Older lines are registered there, so the screen
    // reader can still reach what sighted users no longer see.
    const ui::Rect above{inner.min, {inner.max.x, inner.min.y}};
    for (std::size_t i = 0; i < hidden; ++i)
        register_menu_widget(ui, ui::Id::with_number_text_number(id, "line", i), above, ui::WidgetType::Label,
                             lines[i].text, true);
}

void paint_nation_badge(MenuFrame& frame, ui::Rect rect, int nation) {
    const IconList* icon = nation_icon(nation);
    // A nation without an icon leaves no trace, not even the dark backing.
    if (icon == nullptr) return;
    // The backing is one unit larger on each side and shows as a thin dark border around the icon.
    widget_fill_rounded(frame.ui.painter(), rect.expand(1.0f), 0.15f * frame.u, kInk);
    paint_vector_icon(frame.ui.painter(), rect, *icon);
}

bool enter_pressed_this_frame(const ui::Ui& ui, bool enabled) {
    // Returns before the input is touched, so a disabled caller never sees the key.
    if (!enabled) return false;
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        // Looks through this frame's events without removing them, so other readers can still find
        // the same press. The release of the key does not count.
        pressed = std::ranges::any_of(in.events, [](const ui::Event& e) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            return k != nullptr && k->key == ui::Key::Enter && k->pressed;
        });
    });
    return pressed;
}

}  // namespace kx::client::menu
