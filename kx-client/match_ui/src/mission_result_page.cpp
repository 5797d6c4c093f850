// The mission result dialog, one frame at a time: the content chosen from
// the notice, then the modal window with its remembered size, the title,
// the scrolling body with the picture and the lines, the OK button, and the
// close rules of Enter, Escape and presses outside the window.
#include "kx/client/match_ui/mission_result_page.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::match_ui {
namespace {

using Kind = desktop::MissionResultNotice::Kind;
using frontend::DialogUnits;

constexpr std::uint16_t kTitleString = 3000;
constexpr std::uint16_t kCompletedString = 3009;
constexpr std::uint16_t kNotCompletedString = 3017;
constexpr std::uint16_t kFinalString = 3019;

constexpr std::uint16_t kWonPicture = 248;
constexpr std::uint16_t kLostPicture = 290;
constexpr std::uint16_t kVictoryPicture = 250;

// Used until a first layout has been measured; from the next frame on the stored size takes over.
constexpr ui::Vec2 kFirstSize{480.0f, 240.0f};
constexpr float kResultInset = 12.0f;
// Twice kResultInset: the content is inset by 12 on each side, and measured_dialog_size adds the
// same 24 back to get from the content to the window.
constexpr float kMargin = 24.0f;
constexpr float kBarWidth = 8.0f;

// The dialog's uninterrupted showing: the frame it was last drawn and the
// frame it appeared.
struct DialogPresence {
    // The two numbers tell a continuous showing from a new one. keep_presence updates them on each
    // drawn frame, and mission_result_dialog_shown reads the last one.
    std::uint64_t last_frame = 0;
    std::uint64_t first_frame = 0;
};

std::string text_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback) {
    std::optional<std::string> text = panel.frontend_string(id);
    return text ? std::move(*text) : std::string(fallback);
}

// Null stands for a missing bundle, dialog table or entry, and the callers then use built-in sizes
// and texts. The pointer refers into the bundle's own table, so it is valid only as long as that
// table is unchanged.
const frontend_menu::DialogTemplate* bundle_dialog(const frontend::MenuPanel& panel, std::uint16_t id) {
    if (!panel.bundle || !panel.bundle->dialogs) return nullptr;
    const auto it = panel.bundle->dialogs->find(id);
    return it == panel.bundle->dialogs->end() ? nullptr : &it->second;
}

// Control 1's caption: the chosen language's dialog, else the template's, else "OK".
std::string ok_caption(const frontend::MenuPanel& panel, std::uint16_t dialog,
                       const frontend_menu::DialogTemplate* layout) {
    const auto caption = [](const frontend_menu::DialogTemplate& d) -> std::optional<std::string> {
        const auto it = d.control_texts.find(kOkControl);
        // An empty caption counts as missing, so a language entry without text falls through to
        // the template and then to "OK".
        if (it == d.control_texts.end() || it->second.empty()) return std::nullopt;
        return it->second;
    };
    if (panel.language && panel.language->in_use)
        if (const auto it = panel.language->dialogs.find(dialog); it != panel.language->dialogs.end())
            if (auto text = caption(it->second.second)) return std::move(*text);
    if (layout != nullptr)
        if (auto text = caption(*layout)) return std::move(*text);
    return "OK";
}

float to_pixels(float v, float ppp, bool up) { return (up ? std::ceil(v * ppp) : std::round(v * ppp)) / ppp; }

// The drawing code and mission_result_dialog_shown both derive their record ids from this one, so
// the two have to keep using the same function.
ui::Id modal_id(std::uint16_t dialog) { return ui::Id::with(ui::Id::from_text("original-mission-dialog"), dialog); }

// Step 3's Enter, taken out of the frame's keys whatever it then does.
bool take_enter(const ui::Context& ctx) {
    bool pressed = false;
    ctx.with_input([&](ui::InputState& in) {
        // Scans the raw events without looking at modifiers, so Enter held with another key is
        // also reported as pressed.
        for (const ui::Event& e : in.raw.events)
            if (const auto* k = e.get_if<ui::Event::KeyEvent>(); k && k->pressed && k->key == ui::Key::Enter)
                pressed = true;
        if (pressed) (void)in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter);
    });
    return pressed;
}

// The showing's first frame, the presence record kept for this frame.
DialogPresence keep_presence(const ui::Context& ctx, ui::Id presence_id, std::uint64_t frame) {
    DialogPresence presence{frame, frame};
    ctx.with_typed_values([&](ui::TypedValues& v) {
        const auto old = v.get_value<DialogPresence>(presence_id);
        // A gap of even one undrawn frame starts a new showing. Last drawn in frame 41 and now in
        // 42, the old first frame is kept; last drawn in 40, frame 42 becomes the first.
        if (old && old->last_frame + 1 >= frame) presence.first_frame = old->first_frame;
        v.insert_value(presence_id, presence);
    });
    return presence;
}

struct BodyOutcome {
    bool ok = false;
};

// Steps 5 to 8: the body at the dialog's size, its picture, its lines and OK.
BodyOutcome draw_body(ui::Ui& content, const frontend::MenuPanel& panel, const MissionDialogContent& c,
                      bool focus_ok) {
    std::optional<frontend_menu::DialogTemplate> dialog;
    // Copied because the Layout below takes the template by move, while the content is only lent
    // here. Width and height therefore have to be read before that move.
    if (c.layout != nullptr) dialog = *c.layout;
    const std::int32_t width = dialog ? dialog->rect.width : c.default_width;
    const std::int32_t height = dialog ? dialog->rect.height : c.default_height;
    const ui::Vec2 size{static_cast<float>(frontend::dialog_units_to_points_x(width)),
                        static_cast<float>(frontend::dialog_units_to_points_y(height))};
    // Reserving the full dialog size, even if it is larger than the window, is what gives the
    // scroll area something to scroll.
    const ui::Rect body = content.reserve(size);
    const ui::Id body_id = ui::Id::with(content.id(), std::string_view("mission-dialog-body"));
    (void)content.interact(body, body_id, ui::Sense::hover());
    content.ctx().register_widget(body_id, body, ui::WidgetInfo::labelled(ui::WidgetType::Image, true, c.accessible_name));
    content.ctx().edit_accessible_node(body_id, [&](ui::AccessNode& n) { n.label = c.accessible_name; });
    const ui::Painter painter = content.painter().with_clip_rect(body.intersect(content.clip_rect()));
    // A picture that was not loaded is simply left out; the lines and the button are drawn all the
    // same. White leaves the image's colours untinted.
    if (const auto it = panel.menu_images.find(c.picture); it != panel.menu_images.end())
        painter.image(it->second.id(), body, {{0.0f, 0.0f}, {1.0f, 1.0f}}, ui::Color32::from_rgb(255, 255, 255));

    const frontend::Layout layout(std::move(dialog), body.min);
    for (const MissionDialogLine& line : c.lines) {
        const ui::Rect rect = frontend::dialog_control_rect(layout, line.control, line.fallback);
        ui::UiOptions options;
        // The id comes from the control number, so two lines of one dialog must not share a
        // number.
        options.id = ui::Id::with(ui::Id::from_text("mission-dialog-label"), line.control);
        options.max_rect = rect;
        ui::Ui region = content.new_child(options);
        region.set_clip_rect(rect.intersect(content.clip_rect()));
        (void)frontend::frontend_ui::styled_label(region, rect, line.text, frontend::frontend_ui::frontend_font(region));
    }
    const ui::Rect ok_rect = frontend::dialog_control_rect(layout, kOkControl, c.ok_fallback);
    const ui::Response ok = frontend::place_button(content, ok_rect, ui::Button(ui::WidgetText(c.ok_caption)));
    layout.register_control(kOkControl, ok);
    // Asked for only in the frame that opens the dialog, so later frames do not pull the focus
    // back from wherever the player moved it.
    if (focus_ok) ok.request_focus();
    frontend::paint_original_focus_frame(content, ok, ui::Color32::kBlack, false);
    layout.finish(content);
    return {ok.clicked};
}

}  // namespace

ui::Rect mission_dialog_window(ui::Rect area, std::optional<ui::Vec2> stored, float pixels_per_point) {
    // A zero, negative or NaN scale is replaced by 1, since to_pixels divides by it.
    const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    ui::Vec2 size = stored.value_or(kFirstSize);
    // The inner maximum keeps the upper bound at 1 or more, as std::clamp requires. In an area 20
    // points wide, 20 - 24 is negative and the width becomes 1. In an area of 800 by 600 the first
    // size fits unchanged, with its corner at 160, 180.
    size.x = std::clamp(size.x, 1.0f, std::max(area.width() - kMargin, 1.0f));
    size.y = std::clamp(size.y, 1.0f, std::max(area.height() - kMargin, 1.0f));
    const ui::Pos2 corner{to_pixels(area.center().x - size.x / 2.0f, ppp, false),
                          to_pixels(area.center().y - size.y / 2.0f, ppp, false)};
    return ui::Rect::from_min_size(corner, size);
}

ui::Vec2 measured_dialog_size(ui::Rect used, float pixels_per_point) {
    const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    // Rounded up so that a fraction of a pixel does not make the window smaller than its content.
    // Content of 300 by 200 gives 324 by 224 at one pixel per point, and the window is never
    // measured below 80 by 32.
    return {to_pixels(std::max(used.width() + kMargin, 80.0f), ppp, true),
            to_pixels(std::max(used.height() + kMargin, 32.0f), ppp, true)};
}

MissionDialogContent mission_dialog_content(const desktop::MissionResultNotice& notice,
                                            const frontend::MenuPanel& panel, bool saved) {
    MissionDialogContent c;
    c.title = text_or(panel, kTitleString, "Mission result");
    if (notice.kind == Kind::Final) {
        c.dialog = kFinalResultDialog;
        // The default sizes are in dialog units and matter only when the bundle has no template;
        // draw_body prefers the template's own size.
        c.default_width = 297;
        c.default_height = 141;
        c.picture = notice.victory_picture ? kVictoryPicture : kWonPicture;
        c.ok_fallback = {114, 120, 70, 14};
        c.accessible_name = "Mission completion page";
        c.lines.push_back({2136, {7, 16, 283, 8}, text_or(panel, kFinalString, "Final mission completed.")});
        c.lines.push_back({2137,
                           {6, 52, 283, 44},
                           saved ? "You have won all 45 missions. Your progress is saved."
                                 : "You have won all 45 missions."});
    } else {
        c.default_width = 186;
        c.default_height = 81;
        c.picture = notice.completed ? kWonPicture : kLostPicture;
        c.ok_fallback = {106, 60, 73, 14};
        c.accessible_name = "Mission result page";
        // A failed mission shows this single line and ignores saved, as there is no progress to
        // mention.
        if (!notice.completed) {
            c.lines.push_back({2133,
                               {7, 24, 172, 8},
                               text_or(panel, kNotCompletedString, "Mission not completed. Retry the same mission.")});
        } else {
            c.lines.push_back({2132, {7, 7, 172, 8}, text_or(panel, kCompletedString, "Mission completed.")});
            // Names the unlocked mission when the notice carries its number and otherwise falls
            // back to the general sentence.
            c.lines.push_back({2133,
                               {7, 24, 172, 8},
                               notice.unlocked ? fmt::format("Mission {} is unlocked.", *notice.unlocked)
                                               : std::string("The next mission is unlocked.")});
            if (saved) c.lines.push_back({2134, {7, 40, 172, 8}, "Your progress is saved."});
        }
    }
    // Looked up only after the branches above have settled which dialog is used; the caption below
    // in turn needs the layout found here.
    c.layout = bundle_dialog(panel, c.dialog);
    c.ok_caption = ok_caption(panel, c.dialog, c.layout);
    return c;
}

void mission_result_dialog(const ui::Context& ctx, const frontend::MenuPanel& panel,
                           desktop::MissionResultNotice& notice, bool saved) {
    // Steps 1 to 3.
    if (notice.kind == Kind::None) return;
    const MissionDialogContent c = mission_dialog_content(notice, panel, saved);
    // Taken and cleared together, so the OK button is given the focus once per notice.
    const bool focus_ok = std::exchange(notice.focus_on_open, false);
    // Taken before the body is drawn, so the button does not see the consumed key as well; whether
    // it closes the dialog is decided at the end.
    const bool enter = take_enter(ctx);

    // Step 4: the darkened content area, its backdrop and the window.
    const ui::Id modal = modal_id(c.dialog);
    const ui::LayerId layer{ui::Order::Overlay, modal};
    const ui::Rect area = ctx.content_rect();
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    const ui::Id presence_id = ui::Id::child_str(modal, "modal-presence");
    const ui::Id size_id = ui::Id::child_str(modal, "modal-size");
    const DialogPresence presence = keep_presence(ctx, presence_id, frame);
    // The window is placed from the size measured on the previous frame, because this frame's
    // content has not been laid out yet.
    std::optional<ui::Vec2> stored;
    ctx.with_typed_values([&](ui::TypedValues& v) { stored = v.get_value<ui::Vec2>(size_id); });
    ctx.set_modal_layer(layer);
    ctx.add_shape(layer, area, ui::Shape::rect_filled(area, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    (void)ctx.interact(area, area, ui::Id::child_str(modal, "backdrop"), ui::Sense::click_and_drag(), true, layer, {});

    const float ppp = ctx.pixels_per_point();
    const ui::Rect window = mission_dialog_window(area, stored, ppp);
    // These two empty shapes hold places underneath the content. The panel colour and border come
    // from the style applied later, and the slots are filled with them once the body is drawn.
    const std::size_t fill_slot = ctx.add_shape(layer, area, ui::Shape::rect_filled(window, {}, {}));
    const std::size_t stroke_slot = ctx.add_shape(layer, area, ui::Shape::rect_filled(window, {}, {}));

    ui::UiOptions inner;
    inner.id = modal;
    inner.layer = layer;
    inner.max_rect = window.shrink(kResultInset);
    ui::Ui box = ui::Ui::create(ctx, modal, inner);
    box.set_clip_rect(window.shrink(kResultInset).intersect(area));
    frontend::frontend_ui::apply_classic_style(box);
    frontend::original_template_fonts(box, c.layout != nullptr ? c.layout->font : std::nullopt);
    (void)frontend::frontend_ui::styled_label(
        box, ui::Rect::from_min_size(box.cursor(), {box.max_rect().width(), 18.0f}), c.title,
        frontend::frontend_ui::frontend_font(box));
    (void)box.reserve({0.0f, 18.0f});

    // Steps 5 to 8 inside the scroll area; bars appear where the window is
    // smaller than the body.
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    // The scroll area gets the height left under the title, and at least one point when the window
    // is too small for any.
    scroll.max_height = std::max(box.max_rect().max.y - box.cursor().y, 1.0f);
    scroll.bar_thickness = kBarWidth;
    const BodyOutcome body =
        ui::ScrollArea(scroll).show(box, [&](ui::Ui& content) { return draw_body(content, panel, c, focus_ok); });

    // The frame, and the size the next frame places.
    const ui::Style& style = box.style();
    ctx.set_shape(fill_slot, ui::Shape::rect_filled(window, {}, style.panel_fill));
    ctx.set_shape(stroke_slot,
                  ui::Shape::rect_stroke(window, {}, style.noninteractive.bg_stroke, ui::StrokeKind::Inside));
    ctx.register_floating_area(layer, window);
    // The stored size is the unclamped one. mission_dialog_window limits it anew on each frame, so
    // a dialog squeezed by a small window grows back when there is room.
    const ui::Vec2 laid_out = measured_dialog_size(box.min_rect(), ppp);
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(size_id, laid_out); });

    // Step 9: closing.
    bool escape = false;
    bool outside = false;
    ctx.with_input([&](ui::InputState& in) {
        // Escape is consumed even if the dialog then stays open, so nothing read later in the
        // frame reacts to it.
        escape = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape) > 0;
        for (const ui::Event& e : in.events)
            if (const auto* p = e.get_if<ui::Event::PointerButton>(); p && p->pressed && !window.contains(p->pos))
                outside = true;
    });
    const frontend_menu::DialogTemplate* dialog = c.layout;
    // Clicking OK always closes. Enter does so only if the template names OK as its default
    // button, or if there is no template.
    bool close = body.ok || (enter && (dialog == nullptr || dialog->default_button() == kOkControl));
    // The press that led to the dialog may still be among the events of its first frame, so
    // presses outside do not count until the next one.
    if (escape || (outside && frame != presence.first_frame)) {
        // Dropping the record makes mission_result_dialog_shown answer false at once. If the
        // dialog stays open for want of a cancel button, the next frame counts as a first frame
        // again and ignores outside presses.
        ctx.with_typed_values([&](ui::TypedValues& v) { v.take_value<DialogPresence>(presence_id); });
        close = close || dialog == nullptr || dialog->cancel_button().has_value();
    }
    if (!close) return;
    // Clearing the kind is what closes the dialog, since the next call returns at once. After OK
    // or Enter the presence record stays, so a dialog last drawn in frame 50 still counts as shown
    // in 51 and no longer in 52.
    notice.kind = Kind::None;
    notice.focus_on_open = false;
}

bool mission_result_dialog_shown(const ui::Context& ctx) {
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    bool shown = false;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        for (const std::uint16_t dialog : {kMissionResultDialog, kFinalResultDialog}) {
            const auto presence = v.get_value<DialogPresence>(ui::Id::child_str(modal_id(dialog), "modal-presence"));
            // One frame of lag is allowed, so the answer is the same whether the question comes
            // before or after the dialog is drawn in the current frame.
            shown = shown || (presence && presence->last_frame + 1 >= frame);
        }
    });
    return shown;
}

}  // namespace kx::client::match_ui
