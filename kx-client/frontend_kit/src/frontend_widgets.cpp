// Caption buttons and frontend labels.
#include "kx/client/frontend_kit/frontend_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {
namespace {

// Draws the classic caption buttons and labels of the frontend. The button wrappers pack their
// arguments into a CaptionButtonSpec and pass it to caption_button, which senses the press,
// registers the accessible node, paints the face and then the caption. A caption goes through
// paint_wrapped_caption first and is drawn on one line, plain or embossed, when that returns
// false. Labels run through default_font_label_owned, which swaps the style of the Ui around a
// single label.
constexpr ui::Color32 kFace{245, 245, 245, 255};
constexpr ui::Color32 kEmbossLight{255, 255, 255, 255};
constexpr ui::Color32 kEmbossShade{166, 166, 166, 255};
// Room kept free at each side of a caption that is wrapped.
constexpr float kCaptionMargin = 3.0f;

// A caption too wide for its button is wrapped onto centred lines when the
// button is tall enough for two of them (the setup's help line is), so that it
// is read whole instead of losing both of its ends to the clip. Returns false
// when the caption is drawn on one line as usual.
bool paint_wrapped_caption(const ui::Painter& painter, ui::Rect rect, ui::Pos2 centre, const std::string& caption,
                           const ui::FontId& font, bool enabled) {
    const std::shared_ptr<const ui::Fonts> fonts = painter.ctx().fonts();
    // The margin is taken from both sides: a button 100 wide leaves 94 for the text.
    const float room = rect.width() - 2.0f * kCaptionMargin;
    // A button with no room for text, or lower than two rows of this font, falls back to the
    // one-line path, where the child's clip trims whatever is too wide.
    if (room <= 0.0f || rect.height() < 2.0f * fonts->row_height(font)) return false;
    if (fonts->layout_no_wrap(caption, font, ui::Color32::kBlack)->rect.width() <= room) return false;
    // The colour is part of the layout job, so each colour needs its own galley; the disabled look
    // therefore lays the caption out twice.
    const auto wrapped = [&](ui::Color32 colour) {
        ui::LayoutJob job = ui::LayoutJob::simple(caption, font, colour, room);
        job.halign = ui::HorizontalAlign::Center;
        return fonts->layout_job(std::move(job));
    };
    const auto place = [&](const ui::Galley& g, float d) {
        return ui::Pos2{centre.x - g.rect.width() / 2.0f + d, centre.y - g.rect.height() / 2.0f + d};
    };
    if (enabled) {
        const auto g = wrapped(ui::Color32::kBlack);
        painter.galley(place(*g, 0.0f), g, ui::Color32::kBlack);
    } else {
        // The light copy goes down first, one unit right and down, so that the shade copy covers
        // it and leaves only an edge showing.
        const auto light = wrapped(kEmbossLight);
        painter.galley(place(*light, 1.0f), light, kEmbossLight);
        const auto shade = wrapped(kEmbossShade);
        painter.galley(place(*shade, 0.0f), shade, kEmbossShade);
    }
    return true;
}

}  // namespace

namespace frontend_ui {

// Everything is drawn in a child Ui, so the classic style, the clip and the disabled state set
// here stay off the caller's Ui. The key salts the child's id and the button's id derives from the
// child's, so two buttons in the same parent need different keys.
ui::Response caption_button(ui::Ui& ui, ui::Id key, const CaptionButtonSpec& spec) {
    ui::UiOptions options;
    options.id_salt = key.value();
    options.max_rect = spec.rect;
    options.layout = ui::UiLayout{true, false};
    ui::Ui child = ui.new_child(options);
    child.set_clip_rect(ui.clip_rect().intersect(spec.rect));
    apply_classic_style(child);
    // Only switches off: an enabled spec does not turn a button on inside a disabled parent.
    if (!spec.enabled) child.set_enabled(false);

    const ui::Id button = ui::Id::child_str(child.id(), "button");
    const ui::Response r = child.interact(spec.rect, button, ui::Sense::clickable());
    const KeyPressState press = key_press_state(r);
    // Focus is requested on each call for as long as take_focus is set, and a button that is not
    // interactive never asks for it.
    if (press.interactive && spec.take_focus) {
        r.request_focus();
        r.scroll_to_me(1);
    }
    ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, spec.caption);
    // A plain push button leaves selected unset, so it is not announced as a toggle that happens
    // to be off.
    if (spec.state != kPushButton) info.selected = spec.state == kToggleOn;
    child.ctx().register_widget(button, spec.rect, std::move(info));
    if (spec.state != kPushButton) ui::set_accessible_selected(child, r, spec.state == kToggleOn, true);

    const ui::Painter& painter = child.painter();
    // Half a unit in from each edge puts a one-unit line on pixel centres at scale 1: an edge at
    // 20 moves to 19.5.
    const ui::Rect face = spec.rect.shrink(0.5f);
    float d = 0.0f;
    // The checked face is tested before the press, so a checked toggle keeps its face while held
    // down and only its caption moves by one unit.
    if (spec.checked_face) {
        paint_classic_checked_face(child, face);
        d = press.pressed ? 1.0f : 0.0f;
    } else if (press.pressed) {
        painter.rect_filled(face, ui::CornerRadius{}, kFace);
        paint_classic_box_outline(painter, face);
        d = 1.0f;
    } else {
        paint_classic_bevel(painter, face, false, kFace);
    }
    const ui::Pos2 centre{spec.rect.center().x + d, spec.rect.center().y + d};
    // The call both paints and decides: true means the caption is already drawn, and the branches
    // below must not draw it again.
    if (paint_wrapped_caption(painter, spec.rect, centre, spec.caption, spec.font, press.interactive)) {
        // drawn on several lines
    } else if (press.interactive) {
        ui::paint_aligned_text(painter, centre, ui::kTextAlignCenter, spec.caption, spec.font, ui::Color32::kBlack);
    } else {
        paint_embossed_text(painter, spec.caption, centre, spec.font);
    }
    paint_original_focus_frame(child, r, ui::Color32::kBlack, true);
    return r.set_accessible_text(spec.caption).set_accessible_text_inactive(spec.caption);
}

ui::Response default_font_caption_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view caption,
                                         bool checked) {
    // The one checked flag sets both the toggle state that is announced and the face that is
    // painted, so the two cannot disagree.
    return caption_button(
        ui, ui::Id::from_text(key),
        {frontend_font(ui), true, rect, false, checked ? kToggleOn : kToggleOff, std::string(caption), checked});
}

ui::Response default_font_label_owned(ui::Ui& ui, ui::Rect rect, std::string text) {
    const ui::FontId font = frontend_font(ui);
    // The style is changed on a copy, because the current one is reached through the Ui and may be
    // shared with others.
    auto style = std::make_shared<ui::Style>(ui.style());
    style->text_styles.insert_or_assign(ui::TextStyle::Kind::Body, font);
    // Has to be read before the next line overwrites it. An empty value is remembered as well, and
    // means that no override was in force.
    const std::optional<ui::FontId> remembered = style->override_font;
    style->override_font = font;
    ui.set_style(style);
    ui::WidgetText label(text);
    label.colour = ui::Color32::kBlack;
    const ui::Response r = menu::update_accessible_node(ui::label_in_rect(ui, rect, std::move(label)), std::move(text));
    // The first copy is already in use as the Ui's style, so a second one is made to put the
    // override back. Only override_font returns to its old value; the Body entry keeps the
    // frontend font in this Ui.
    auto restored = std::make_shared<ui::Style>(*style);
    restored->override_font = remembered;
    ui.set_style(std::move(restored));
    return r;
}

ui::Response default_font_label(ui::Ui& ui, ui::Rect rect, std::string_view text) {
    return default_font_label_owned(ui, rect, std::string(text));
}

}  // namespace frontend_ui

void paint_classic_checked_face(ui::Ui& ui, ui::Rect rect) {
    // The pushed-in face of a checked toggle: the light dither reads as white at a glance.
    ui.painter().rect_filled(rect, ui::CornerRadius{}, ui::Color32{255, 255, 255, 255});
    // The white is already painted, so the bevel is given no fill colour of its own.
    paint_classic_bevel(ui.painter(), rect, true, std::nullopt);
}

void paint_classic_box_outline(const ui::Painter& painter, ui::Rect rect) {
    painter.rect_stroke(rect, ui::CornerRadius{}, {1.0f, ui::Color32{106, 106, 106, 255}}, ui::StrokeKind::Inside);
}

void paint_embossed_text(const ui::Painter& painter, std::string_view text, ui::Pos2 centre, const ui::FontId& font) {
    // The light copy must come first: the shade copy is painted over it at the true centre, and
    // the light shows only along the lower right of the letters.
    ui::paint_aligned_text(painter, {centre.x + 1, centre.y + 1}, ui::kTextAlignCenter, text, font, kEmbossLight);
    ui::paint_aligned_text(painter, centre, ui::kTextAlignCenter, text, font, kEmbossShade);
}

ui::Response selectable_button(ui::Ui& ui, ui::Rect rect, std::pair<std::string_view, std::string_view> key,
                               std::string_view caption, bool enabled, bool selected) {
    return frontend_ui::caption_button(
        ui, ui::Id::from_pair(key.first, key.second),
        {frontend_ui::frontend_font(ui), enabled, rect, false,
         selected ? frontend_ui::kToggleOn : frontend_ui::kToggleOff, std::string(caption), selected});
}

ui::Response selectable_button_alt(ui::Ui& ui, ui::Rect rect, std::pair<std::string_view, std::string_view> key,
                                   std::string_view caption, bool enabled, bool take_focus) {
    // These buttons carry no toggle state, so they are never reported as selected or drawn with
    // the checked face.
    return frontend_ui::caption_button(ui, ui::Id::from_pair(key.first, key.second),
                                       {frontend_ui::frontend_font(ui), enabled, rect, take_focus,
                                        frontend_ui::kPushButton, std::string(caption), false});
}

ui::Response indexed_caption_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint32_t index,
                                    std::string_view caption, bool enabled, bool take_focus) {
    // The index is part of the id, so a run of buttons can share one key text as long as their
    // indexes differ.
    return frontend_ui::caption_button(ui, ui::Id::from_str_index(key, index),
                                       {frontend_ui::frontend_font(ui), enabled, rect, take_focus,
                                        frontend_ui::kPushButton, std::string(caption), false});
}

ui::Response sized_label(ui::Ui& ui, ui::Rect rect, std::string_view text) {
    return frontend_ui::default_font_label_owned(ui, rect, std::string(text));
}

}  // namespace kx::client::frontend
