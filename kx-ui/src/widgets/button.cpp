// One routine sizes, paints and registers push buttons, check boxes and radio
// buttons; the icons are the classic grey ones.
#include "kx/ui/widgets/button.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "context/state.hpp"

namespace kx::ui {
namespace {

constexpr Color32 kRingLight = Color32::from_rgb(166, 166, 166);
constexpr Color32 kRingDark = Color32::from_rgb(106, 106, 106);

Color32 icon_face(bool interactive) {
    return interactive ? Color32::from_rgb(255, 255, 255) : Color32::from_rgb(245, 245, 245);
}
Color32 icon_mark(bool interactive) { return interactive ? Color32::from_rgb(0, 0, 0) : kRingLight; }

std::uint8_t corner(float rounding) {
    if (!(rounding > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(std::round(rounding), 255.0f));
}

Shape circle(Pos2 c, float r, Color32 fill, Stroke stroke) { return Shape{Shape::Circle{c, stroke, r, fill}}; }

// Not constexpr: a TextStyle holds a std::string, which clang does not accept in a
// constant with static storage.
const TextStyle kButtonStyle{TextStyle::Kind::Button};
constexpr Sense kClickable = Sense::clickable();

}  // namespace

BevelRing widget_bevel_ring(bool sunken, int ring) {
    const Color32 white = Color32::from_rgb(255, 255, 255);
    const Color32 light = Color32::from_rgb(227, 227, 227);
    if (ring == 0) return sunken ? BevelRing{kRingLight, white} : BevelRing{white, kRingDark};
    return sunken ? BevelRing{kRingDark, light} : BevelRing{light, kRingLight};
}

void paint_widget_bevel(const Painter& painter, Rect rect, bool sunken) {
    const auto [a, b] = widget_bevel_ring(sunken, 0);
    const auto [c, d] = widget_bevel_ring(sunken, 1);
    auto ring = [&](float inset, Color32 top_left, Color32 bottom_right) {
        const float x0 = rect.min.x + inset;
        const float y0 = rect.min.y + inset;
        const float x1 = rect.max.x - inset;
        const float y1 = rect.max.y - inset;
        painter.line_segment({x0, y1}, {x0, y0}, {1.0f, top_left});
        painter.line_segment({x0, y0}, {x1, y0}, {1.0f, top_left});
        painter.line_segment({x1, y0}, {x1, y1}, {1.0f, bottom_right});
        painter.line_segment({x1, y1}, {x0, y1}, {1.0f, bottom_right});
    };
    ring(0.5f, a, b);
    ring(1.5f, c, d);
}

namespace {

// The label laid out within what is left beside the padding and the icon; a
// word longer than the line is broken inside it.
std::shared_ptr<const Galley> layout_button_label(const WidgetText& text, Ui& ui, std::uint8_t mode, float budget) {
    std::shared_ptr<const Galley> galley = text.galley_for(ui, mode, budget, kButtonStyle);
    if (mode == kWrapModeWrap && galley->size().x > budget && galley->job) {
        LayoutJob job = *galley->job;
        job.wrap.max_width = budget;
        job.wrap.break_anywhere = true;
        galley = ui.fonts().layout_job(std::move(job));
    }
    return galley;
}

// The label of widget `id`: the one it showed last when text, font, colour
// and width are unchanged, else laid out and kept for next time. Runs under
// the widget's hold of the frame.
// The font of a button label in `ui`'s style, resolved once for each style,
// label style and size that follow one another.
const FontId& button_font(FrameState& fs, const Ui& ui, const WidgetText& text) {
    const std::shared_ptr<const Style>& style = ui.shared_style();
    auto& kept = fs.button_font;
    if (!kept || kept->style != style || kept->text_style != text.text_style || kept->size != text.size)
        kept = FrameState::ButtonFont{style, text.text_style, text.size,
                                      style->widget_font(text.text_style, text.size, kButtonStyle)};
    return kept->font;
}

std::shared_ptr<const Galley> button_label(const WidgetText& text, Ui& ui, Id id, std::uint8_t mode, float budget,
                                           Vec2& size) {
    if (text.galley) {
        size = text.galley->size();
        return text.galley;
    }
    const Style& style = ui.style();
    const Color32 colour = text.colour.value_or(style.text_color());
    const float width = mode == kWrapModeWrap ? budget : std::numeric_limits<float>::infinity();
    auto fs = lock_frame(ui.ctx().state());
    const FontId& font = button_font(*fs, ui, text);
    if (auto kept = kept_label(*fs, id, ui.fonts(), text.text, font, colour, width, size)) return kept;
    std::shared_ptr<const Galley> galley = layout_button_label(text, ui, mode, budget);
    size = galley->size();
    keep_label(*fs, id, ui.shared_fonts(), text.text, font, colour, width, galley);
    return galley;
}

void paint_button_frame(const Painter& painter, const Style& style, Rect rect, const WidgetVisuals& state_visuals,
                        bool selected, const std::optional<Color32>& fill, const std::optional<Stroke>& stroke) {
    // The active look with the selection's fill when selected, each part
    // overridden by the button's own; read where they are, not copied whole.
    const WidgetVisuals& v = selected ? style.active : state_visuals;
    Color32 bg_fill = fill ? *fill : selected ? style.selection_fill : v.bg_fill;
    Stroke bg_stroke = stroke ? *stroke : v.bg_stroke;
    // Built in its place in the pass's list, under the widget's hold.
    add_shape_in<Shape::Rect>(*lock_frame(painter.ctx().state()), painter.layer_id(), painter.clip_rect(), rect,
                              CornerRadius::same(corner(v.rounding)), bg_fill, bg_stroke, StrokeKind::Middle);
}

void paint_button_indicator(const Painter& painter, Indicator indicator, bool indicator_state, Rect box,
                            const Response& response, const WidgetVisuals& state_visuals) {
    const float icon_w = box.width();
    const Pos2 c = box.center();
    const bool live = response.interactive;
    switch (indicator) {
        case Indicator::Radio: {
            const float r = std::min(icon_w / 2.0f, 6.0f);
            painter.add(circle(c, r, icon_face(live), Stroke{}));
            painter.add(circle(c, r - 0.5f, Color32::kTransparent, Stroke{1.0f, kRingLight}));
            painter.add(circle(c, r - 1.5f, Color32::kTransparent, Stroke{1.0f, kRingDark}));
            if (indicator_state) painter.add(circle(c, 2.0f, icon_mark(live), Stroke{}));
            break;
        }
        case Indicator::CheckBox: {
            const float side = std::min(icon_w, 13.0f);
            const Rect square{{c.x - side / 2.0f, c.y - side / 2.0f}, {c.x + side / 2.0f, c.y + side / 2.0f}};
            painter.rect_filled(square, CornerRadius{}, icon_face(live));
            paint_widget_bevel(painter, square, true);
            // The value after this frame's click.
            if (indicator_state != response.clicked) {
                const Stroke mark{2.0f, icon_mark(live)};
                painter.line_segment({c.x - 3, c.y}, {c.x - 1, c.y + 2}, mark);
                painter.line_segment({c.x - 1, c.y + 2}, {c.x + 3, c.y - 2}, mark);
            }
            break;
        }
        case Indicator::Arrow: {
            const float l = box.min.x, t = box.min.y, r = box.max.x, b = box.max.y;
            std::vector<Pos2> points = indicator_state
                                           ? std::vector<Pos2>{{l + 2, t + 4}, {r - 2, t + 4}, {(l + r) / 2, b - 3}}
                                           : std::vector<Pos2>{{l + 4, t + 2}, {r - 3, (t + b) / 2}, {l + 4, b - 2}};
            painter.add(Shape{Shape::Path{std::move(points), true, state_visuals.fg_stroke.color, Stroke{}}});
            break;
        }
    }
}

// Check boxes and radio buttons register their own information in place of
// the button's, so a click reaches the host as one event of their own type.
Response button_ui(Button&& self, Ui& ui, bool register_info) {
    auto& [id, text, min_size, stroke, indicator, indicator_state, selected, toggle, frame, small, fill, wrap_mode] =
        self;
    const Style& style = ui.style();
    if (selected && !text.colour) text.colour = style.selection_stroke.color;

    const bool icon_only_padding = indicator == Indicator::CheckBox || indicator == Indicator::Radio;
    const Vec2 padding = icon_only_padding ? Vec2{0, 0} : small ? Vec2{3, 1} : style.button_padding;
    const float icon_w = indicator ? style.icon_width : 0.0f;
    const float icon_gap = indicator ? style.icon_spacing : 0.0f;
    const std::uint8_t mode = wrap_mode.value_or(style.wrap_mode.value_or(kWrapModeWrap));

    const float available = std::max(ui.next_size() ? ui.next_size()->x : ui.available_width(), 0.0f);
    const float budget = std::max(available - 2.0f * padding.x - icon_w - icon_gap, 1.0f);
    const std::optional<Color32> own_colour = text.colour;
    const Id auto_id = ui.take_auto_id();
    const Id widget_id = id.value_or(auto_id);
    // The label, the interaction, painting and registration under one hold of the frame.
    WidgetLock hold(ui.ctx());
    prefetch_widget_records(*lock_frame(ui.ctx().state()), widget_id);
    Vec2 label_size;
    std::shared_ptr<const Galley> galley = button_label(text, ui, widget_id, mode, budget, label_size);

    Vec2 size{icon_w + icon_gap + label_size.x + 2.0f * padding.x, std::max(label_size.y, icon_w) + 2.0f * padding.y};
    size.x = std::max(size.x, min_size.x);
    size.y = std::max(size.y, min_size.y);
    if (!small) size.y = std::max(size.y, style.interact_size.y);

    const Rect rect = ui.reserve(size);
    Response response = ui.interact_only(rect, widget_id, kClickable);
    const bool focused = response.has_focus();
    const WidgetVisuals& state_visuals =
        style.interact_visuals(response.interactive, response.pointer_down, response.hovered || focused);
    const Painter& painter = ui.painter();

    if (frame || selected) paint_button_frame(painter, style, rect, state_visuals, selected, fill, stroke);
    if (focused) {
        painter.add(Shape{Shape::Rect{Rect{rect.min + Vec2{1, 1}, rect.max - Vec2{1, 1}}, CornerRadius{},
                                      Color32::kTransparent, style.selection_stroke, StrokeKind::Middle}});
    }
    if (indicator) {
        const float left = rect.min.x + padding.x;
        const float top = rect.center().y - icon_w / 2.0f;
        paint_button_indicator(painter, *indicator, indicator_state, Rect{{left, top}, {left + icon_w, top + icon_w}},
                               response, state_visuals);
    }

    const Color32 text_colour = own_colour.value_or(style.text_color());
    const Pos2 text_pos{rect.min.x + padding.x + icon_w + icon_gap, rect.center().y - label_size.y / 2.0f};
    painter.galley(text_pos, std::move(galley), text_colour);

    if (register_info) {
        // Filled in its place in the pass's table; the response is this
        // pass's own, as registration would look it up.
        auto fs = lock_frame(ui.ctx().state());
        WidgetInfo& info = registered_info(*fs, response.id);
        info.widget_type = WidgetType::Button;
        info.enabled = response.interactive;
        info.label.emplace(std::move(text.text));
        if (toggle) info.selected = selected;
        register_widget_in(*fs, &response, response.id, rect, info);
    }
    hold.release();
    ui.reveal_if_asked(response);
    return response;
}

}  // namespace

Response Button::ui(Ui& ui) && { return button_ui(std::move(*this), ui, true); }

Response Checkbox::ui(Ui& ui) && {
    const std::string label = text.text;
    Button button(std::move(text));
    button.indicator = Indicator::CheckBox;
    button.indicator_state = checked;
    button.frame = false;
    Response response = button_ui(std::move(button), ui, false);
    if (response.clicked) {
        checked = !checked;
        response.changed = true;
    }
    ui.ctx().register_widget(response.id, response.rect,
                             WidgetInfo::selected_labelled(WidgetType::Checkbox, response.interactive, checked, label));
    return response;
}

Response RadioButton::ui(Ui& ui) && {
    const std::string label = text.text;
    Button button(std::move(text));
    button.indicator = Indicator::Radio;
    button.indicator_state = selected;
    button.frame = false;
    Response response = button_ui(std::move(button), ui, false);
    ui.ctx().register_widget(
        response.id, response.rect,
        WidgetInfo::selected_labelled(WidgetType::RadioButton, response.interactive, selected, label));
    return response;
}

}  // namespace kx::ui
