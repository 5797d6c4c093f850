// The classic style and the dotted focus rectangle.
#include "kx/client/frontend_kit/classic_look.hpp"

#include <cmath>
#include <memory>

#include "derived_styles.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

// Builds the classic style, a fixed set of fills, strokes and spacings plus one dialog font laid
// over the style a Ui already carries, and draws the focus mark that goes with it.
// apply_classic_style reads the stored comfort choice and the Ui's font, then asks a per-thread
// cache for the result, so the style is built anew only when base, contrast or font is not among
// those kept. The label helper swaps the Ui's style for the length of one label. The focus frame
// also notes the anchor of an open popup in the context's typed values, under popup_anchor_key.
constexpr std::uint8_t kNoScrollAlign = 0xFF;

ui::WidgetVisuals classic_visuals(ui::Color32 fill) {
    return {{1.0f, kClassicBorder}, {1.0f, ui::Color32::kBlack}, fill, fill, 0.0f};
}

// Half away from zero, as the focus rectangle's corners are rounded.
float round_half_away(float v) { return std::round(v); }

// The classic look over a base style; the dialog font takes the body and
// button text.
std::shared_ptr<const ui::Style> classic_style(const ui::Style& base, bool high_contrast, const ui::FontId& dialog_font) {
    // Works on a copy, so the shared base stays as it is and a field not assigned below keeps the
    // base's value.
    auto style = std::make_shared<ui::Style>(base);
    style->noninteractive = classic_visuals(kClassicFace);
    style->inactive = classic_visuals(kClassicInactiveFace);
    style->hovered = classic_visuals(kClassicFace);
    style->active = classic_visuals(kClassicFace);
    style->open = classic_visuals(kClassicFace);
    // The contrast flag changes only the selection here; the widget faces, panels and text colour
    // are the same in both cases.
    if (high_contrast) {
        style->selection_stroke = {3.0f, kContrastSelectionText};
        style->selection_fill = kContrastSelection;
    } else {
        style->selection_stroke = {1.0f, ui::Color32::from_rgb(255, 255, 255)};
        style->selection_fill = kClassicSelection;
    }
    style->warn_fg_color = ui::Color32::from_rgb(255, 200, 80);
    style->panel_fill = kClassicFace;
    style->popup_fill = kClassicFace;
    style->scroll_track_fill = ui::Color32::from_rgb(40, 40, 40);
    style->extreme_bg_color = ui::Color32::kBlack;
    style->text_colour_override = ui::Color32::kBlack;
    style->animate = false;
    style->item_spacing = {3.0f, 2.0f};
    style->button_padding = {4.0f, 2.0f};
    // insert_or_assign replaces an entry the base already has, where a plain insert would leave
    // the base's font in place. Other text styles keep their fonts.
    style->text_styles.insert_or_assign(ui::TextStyle::Kind::Body, dialog_font);
    style->text_styles.insert_or_assign(ui::TextStyle::Kind::Button, dialog_font);
    return style;
}

}  // namespace

ui::Id popup_anchor_key() { return ui::Id::from_text("original-frontend-popup-anchor"); }

namespace frontend_ui {

// An override font on the Ui's style wins over the system dialog face.
ui::FontId frontend_font(const ui::Ui& ui) {
    const auto& own = ui.style().override_font;
    return own ? *own : system_font().font;
}

void apply_classic_style(ui::Ui& ui) {
    const auto comfort = normal_ui_comfort_choice(ui.ctx());
    const bool high_contrast = comfort && comfort->high_contrast;
    const ui::FontId dialog_font = frontend_font(ui);

    // The key must hold whatever classic_style reads besides the base style. An input left out of
    // it would let derive() hand back a style made for the old input.
    thread_local DerivedStyles<std::pair<bool, ui::FontId>> classic;
    ui.set_style(classic.derive(ui.shared_style(), {high_contrast, dialog_font},
                                [&] { return classic_style(ui.style(), high_contrast, dialog_font); }));
}

// Puts the context's own text styles back on this Ui, which drops the dialog font from Body and
// Button but keeps colours and spacing. Without a context style the table ends up empty.
void apply_style_font(ui::Ui& ui) {
    auto style = std::make_shared<ui::Style>(ui.style());
    const auto shared = ui.ctx().style();
    style->text_styles = shared ? shared->text_styles : ui::TextStyle::Map{};
    ui.set_style(std::move(style));
}

ui::Response styled_label_owned(ui::Ui& ui, ui::Rect rect, std::string text, const ui::FontId& font) {
    // Keeps the style object itself, not a copy, to put back at the end: derive() compares bases
    // by identity, so a restored copy would miss its cache.
    const std::shared_ptr<const ui::Style> before = ui.shared_style();
    auto style = std::make_shared<ui::Style>(*before);
    style->override_font = font;
    ui.set_style(std::move(style));
    // The string is not moved here because the widget info below still needs it.
    ui::WidgetText label(text);
    label.colour = ui::Color32::kBlack;
    const ui::Response r = ui::label_in_rect(ui, rect, std::move(label));
    ui.ctx().register_widget(r.id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::move(text)));
    ui.set_style(before);
    return r;
}

ui::Response styled_label(ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font) {
    return styled_label_owned(ui, rect, std::string(text), font);
}

}  // namespace frontend_ui

void paint_original_focus_frame(ui::Ui& ui, const ui::Response& response, ui::Color32 color, bool dotted) {
    if (!response.interactive) return;
    // Comes before the focus test, so the anchor of an open popup is noted even while it does not
    // hold the focus.
    if (ui::Popup::is_any_open(ui.ctx()) && ui::Popup::anchor(ui.ctx()) == response.id) {
        ui.ctx().with_typed_values(
            [&](ui::TypedValues& v) { v.insert_value<ui::Id>(popup_anchor_key(), response.id); });
    }
    if (!response.has_focus()) return;

    const ui::Painter& painter = ui.painter();
    const ui::Rect r = response.rect;
    if (dotted) {
        // A rect from (10, 10) to (50, 30) gives x0 = 12, y0 = 12, x1 = 47 and y1 = 27. The extra
        // 1 on the far sides leaves room for the dot's own size, so a dot at 47 ends at 48.
        const float x0 = round_half_away(r.min.x + 2.0f), y0 = round_half_away(r.min.y + 2.0f);
        const float x1 = round_half_away(r.max.x - 2.0f) - 1.0f, y1 = round_half_away(r.max.y - 2.0f) - 1.0f;
        const auto dot = [&](float x, float y) {
            painter.rect_filled({{x, y}, {x + 1.0f, y + 1.0f}}, ui::CornerRadius{}, color);
        };
        for (float x = x0; x <= x1; x += 2.0f) {
            dot(x, y0);
            dot(x, y1);
        }
        // Starts one step below the top row and stops short of the bottom one, so the sides do not
        // paint over dots of the rows, which would show with a translucent colour.
        for (float y = y0 + 2.0f; y < y1; y += 2.0f) {
            dot(x0, y);
            dot(x1, y);
        }
    } else {
        painter.rect_stroke(r.shrink(2.0f), ui::CornerRadius{}, {1.0f, color}, ui::StrokeKind::Middle);
    }

    // A control scrolled partly out of its area is brought back into view.
    if (response.gained_focus || response.interact_rect != response.rect) response.scroll_to_me(kNoScrollAlign);
}

}  // namespace kx::client::frontend
