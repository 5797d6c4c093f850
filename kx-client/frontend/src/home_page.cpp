// The original-look home page: backdrop, caption box, seven picture buttons,
// three push buttons and the hint footer, placed from the two templates with
// fallbacks for every part the bundle lacks.
#include "kx/client/frontend/home_page.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::frontend {

namespace {

using frontend_menu::DialogTemplate;

struct HomeItem {
    std::string_view label;
    std::string_view description;
};
// The index is the action number that perform_home_action switches on, so a row cannot move
// without changing that switch, destination_of and the two button tables. Index 8, for instance,
// is Library.
constexpr std::array<HomeItem, 10> kHomeItems{{
    {"Play", "Set up a local game. Your teams, landscape and rules are retained."},
    {"Multiplayer", "Connect to a multiplayer lobby or host a game."},
    {"Settings", "Game settings, original data, audio, controls and accessibility."},
    {"Credits", "Credits and the supplied About document."},
    {"Help", "Client controls, supplied notes and Help availability."},
    {"Quick 2 Player", "Prepare a two-human local match. Review the setup before starting."},
    {"Quick 1 Player", "Prepare a game against the computer. Choose its difficulty in team details."},
    {"Computer vs computer", "Watch two computer teams play. Review their skills and rules in Setup."},
    {"Library", "Teams, schemes, terrain and sound banks."},
    {"Exit", "Exit Davove 2."},
}};

// One picture and the two ways to place it: position is an offset in points from the page origin,
// used without a template, and fallback is the dialog-unit rectangle handed to
// dialog_control_rect. The dialog field picks the layout that is asked.
struct PictureButton {
    std::uint32_t control;
    ui::Vec2 position;
    std::uint16_t normal, lit;
    // Indexes kHomeItems without a range check, so it must stay below 10.
    std::uint8_t action;
    std::uint16_t dialog;
    DialogUnits fallback;
};
constexpr std::uint32_t kExitControl = 1248;
constexpr std::uint32_t kMultiplayerControl = 1215;
// Every picture but Exit joins the frame's order here.
constexpr std::uint32_t kHomeGroupControl = 1216;
// Together with kPushButtons this covers each of the ten actions once. Multiplayer's fallback of
// one unit by one is only a marker: picture_button swaps such a tiny rectangle for the picture's
// own.
constexpr std::array<PictureButton, 7> kPictures{{
    {1214, {368, 241}, 211, 218, 0, kHomeDialog, {243, 133, 83, 54}},
    {kMultiplayerControl, {502, 228}, 334, 335, 1, kHomeDialog, {1, 1, 1, 1}},
    {1216, {433, 54}, 217, 216, 2, kHomeDialog, {286, 17, 67, 71}},
    {1217, {540, 37}, 212, 219, 3, kHomeDialog, {358, 8, 53, 80}},
    {1252, {23, 287}, 272, 273, 5, kHomeDialog, {14, 161, 77, 38}},
    {1253, {22, 227}, 270, 271, 6, kHomeDialog, {14, 124, 77, 35}},
    {kExitControl, {609, 0}, 323, 324, 9, kFrameDialog, {405, 0, 18, 15}},
}};

struct PushItem {
    std::uint8_t action;
    ui::Rect rect;  // relative to the frame dialog's origin
};
// The pairs are opposite corners, not a position and a size: Library runs from x 66 to 136 and is
// 70 points wide.
constexpr std::array<PushItem, 3> kPushButtons{{
    {8, {{66, 2}, {136, 24}}},
    {4, {{139, 2}, {196, 24}}},
    {7, {{200, 2}, {365, 24}}},
}};

constexpr std::uint16_t kBackdrop = 227;
constexpr std::uint16_t kLogo = 333;
constexpr std::uint16_t kCaptionString = 119;
constexpr std::uint32_t kPageAreaControl = 1302;
constexpr std::uint32_t kFooterControl = 1003;
constexpr std::uint32_t kExitCue = 23;
constexpr std::uint32_t kPictureCue = 25;
constexpr ui::Color32 kFocusOutline{120, 0, 20, 255};
const ui::Color32 kHomeWhite = ui::Color32::from_rgb(255, 255, 255);

// The bundle's template, looked at in place: a template holds maps of its
// controls, too many to copy every frame for a look at its size.
const DialogTemplate* find_dialog(const MenuPanel& panel, std::uint16_t number) {
    // Both the bundle and its dialog map may be absent, which counts the same as a missing
    // template. The returned pointer refers into the map, so it lasts only as long as the bundle's
    // entry.
    if (!panel.bundle || !panel.bundle->dialogs) return nullptr;
    const auto it = panel.bundle->dialogs->find(number);
    if (it == panel.bundle->dialogs->end()) return nullptr;
    return &it->second;
}

// A missing template becomes an empty optional. The layout then reports no dialog, and
// picture_button places by fixed offsets instead.
std::optional<DialogTemplate> dialog_copy(const DialogTemplate* dialog) {
    return dialog ? std::optional<DialogTemplate>(*dialog) : std::nullopt;
}

// An empty result means the image is not loaded, which lets the caller choose its own substitute
// size.
std::optional<ui::Vec2> image_size(const MenuPanel& panel, std::uint16_t image) {
    const auto it = panel.menu_images.find(image);
    if (it == panel.menu_images.end()) return std::nullopt;
    const ui::ImageSize s = it->second.size();
    return ui::Vec2{static_cast<float>(s.width), static_cast<float>(s.height)};
}

// A missing image paints nothing, so the page still works with an incomplete bundle.
void paint_image(const ui::Painter& painter, const MenuPanel& panel, std::uint16_t image, ui::Pos2 at) {
    const auto it = panel.menu_images.find(image);
    if (it == panel.menu_images.end()) return;
    // The same key was just found in the same map, so the size has a value here.
    const std::optional<ui::Vec2> size = image_size(panel, image);
    painter.image(it->second.id(), ui::Rect::from_min_size(at, *size), {{0, 0}, {1, 1}}, kHomeWhite);
}

// Fonts stay in force until the next call, so draw_home switches them before each group: frame,
// home, then frame again for the footer. The classic style is applied anew after each font change.
void install_fonts(ui::Ui& ui, const std::optional<DialogTemplate>& dialog) {
    original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend_ui::apply_classic_style(ui);
}

// The region's override font, or the default font of that size without the frame dialog.
ui::FontId frame_font(const ui::Ui& ui, bool frame_present, float fallback) {
    return frame_present ? frontend_ui::frontend_font(ui) : ui::FontId::proportional(fallback);
}

void caption_box(ui::Ui& ui, const ui::Painter& painter, const MenuPanel& panel, ui::Pos2 origin, bool frame_present) {
    const ui::Rect box = ui::Rect::from_min_size(origin + ui::Vec2{4, 3}, {57, 21});
    paint_classic_bevel(painter, box, true, kHomeWhite);
    const std::string text = panel.frontend_string(kCaptionString).value_or("Davove2");
    // The text is cut two points inside the box, so a long caption cannot paint over the bevel.
    const ui::Painter clipped = painter.with_clip_rect(box.shrink(2.0f));
    paint_text_no_wrap(clipped, {origin.x + 10.0f, box.center().y}, TextAnchor{0, true}, text,
                       frame_font(ui, frame_present, 11.0f), ui::Color32::kBlack);
    // Painted text is no widget by itself; the hover-only area and the registration below make the
    // caption known to accessibility.
    const ui::Id id = ui::Id::child_str(ui.id(), "original-home-caption");
    const ui::Response r = ui.interact(box, id, ui::Sense::hover());
    ui.ctx().register_widget(id, box, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, text));
    (void)r.set_accessible_text(text);
}

// Holds references to the two layouts local to draw_home, so it must not be kept beyond the call
// it is passed to.
struct Layouts {
    const Layout& frame;
    const Layout& home;
};

// A context request on an item asks for its explanation; Exit has none.
void note_information_request(const ui::Ui& ui, const ui::Response& r, std::uint8_t action, HomePageOutcome& out) {
    // The field holds one item, so a later request in the same frame replaces an earlier one.
    if (action < kInformationItemCount && context_menu_requested(ui.ctx(), r)) out.information = action;
}

// One picture button; true when it was clicked.
bool picture_button(ui::Ui& ui, const ui::Painter& painter, const MenuPanel& panel, const PictureButton& b,
                    ui::Pos2 origin, std::uint8_t focus_item, Layouts layouts, HomePageOutcome& out) {
    const std::string_view label = kHomeItems[b.action].label;
    // A bundle without the normal image leaves an empty picture; the
    // button keeps its control rectangle.
    const ui::Vec2 normal_size = image_size(panel, b.normal).value_or(ui::Vec2{0, 0});
    const ui::Rect picture = ui::Rect::from_min_size(origin + b.position, normal_size);
    const Layout& layout = b.dialog == kFrameDialog ? layouts.frame : layouts.home;
    // Tells whether the layout has a template at all, not whether the template has this control; a
    // control it lacks is covered by the fallback rectangle.
    bool from_dialog = layout.dialog().has_value();
    ui::Rect rect = from_dialog ? dialog_control_rect(layout, b.control, b.fallback) : picture;
    // A rectangle of at most two points in either direction could hardly be hit, so Multiplayer
    // returns to its picture's place. Clearing from_dialog also makes the painting below use the
    // picture's corner instead of centring.
    if (b.control == kMultiplayerControl && from_dialog && (rect.width() <= 2.0f || rect.height() <= 2.0f)) {
        rect = picture;
        from_dialog = false;
    }

    // The id is built from the label, so two pictures with the same label would clash.
    const ui::Id id = ui::Id::with_text(ui.id(), "original-menu", label);
    const ui::Response r = ui.interact(rect, id, ui::Sense::clickable());
    const frontend_ui::KeyPressState press = frontend_ui::key_press_state(r);
    // The request was cleared when it was taken, so this runs for one frame and does not hold the
    // focus against later key presses.
    if (focus_item == b.action && r.interactive) {
        r.request_focus();
        r.scroll_to_me(ui::kAlignCenter);
    }
    ui.ctx().register_widget(id, rect,
                             ui::WidgetInfo::labelled(ui::WidgetType::Button, press.interactive, std::string(label)));
    register_original_control(ui, r, kHomeItems[b.action].description);
    note_information_request(ui, r, b.action, out);
    if (r.interactive && r.sense.focusable) {
        // Exit belongs to the frame dialog alone. The other pictures register twice: with the home
        // layout under their own control number, and with the frame layout under one shared
        // number, so the frame's order sees them as one group.
        if (b.control == kExitControl) {
            layouts.frame.register_control(kExitControl, r);
        } else {
            layouts.home.register_control(b.control, r);
            layouts.frame.register_control(kHomeGroupControl, r);
        }
    }
    // The template's default button restores the remembered focus only if no item was asked for;
    // otherwise the two would compete. The dialog is tested first because the layout may have
    // none.
    if (focus_item == kNoHomeItem && layout.dialog() && layout.dialog()->default_button() == b.control)
        restore_remembered_focus(ui, r);
    // The first held picture in table order sets the cue, and later ones leave it alone.
    if (out.cue_requested == 0 && response_is_held(ui, r)) {
        out.cue_requested = 1;
        out.cue = b.control == kExitControl ? kExitCue : kPictureCue;
    }
    const bool lit = press.hovered || press.pressed || press.focused;
    // The picture is centred in the control's rectangle and rounded down to whole points: in a
    // width of 125 a picture of 100 starts 12 points in, not 12.5. A picture larger than the
    // rectangle gets a negative offset and overhangs on both sides.
    const ui::Pos2 at = from_dialog ? ui::Pos2{rect.min.x + std::floor((rect.width() - normal_size.x) / 2.0f),
                                               rect.min.y + std::floor((rect.height() - normal_size.y) / 2.0f)}
                                    : picture.min;
    paint_image(painter, panel, lit ? b.lit : b.normal, at);
    if (b.control == kMultiplayerControl) {
        // The caption hangs under the picture, outside the button's place.
        const ui::Rect caption = paint_text_no_wrap(painter, {rect.center().x, rect.max.y + 7.0f}, TextAnchor{1, true},
                                                    label, ui::FontId::proportional(12.0f), ui::Color32::kBlack);
        // Only the visible part of the caption is registered, since the page may be scrolled.
        register_painted_text(ui, caption.intersect(painter.clip_rect()), label);
    }
    if (r.has_focus()) {
        painter.rect_stroke(rect.shrink(1.0f), ui::CornerRadius::same(2), ui::Stroke{1.0f, kFocusOutline},
                            ui::StrokeKind::Inside);
        // Scrolling happens only in the frame the focus arrives; doing it each frame would pull
        // the page back whenever the user scrolls away.
        if (r.gained_focus) r.scroll_to_me(ui::kAlignCenter);
    }
    // Exit asks for the focus before perform_home_action opens the confirmation, which happens
    // after the whole page is drawn.
    if (r.clicked && b.control == kExitControl) r.request_focus();
    return r.clicked;
}

// The three push buttons; the last clicked wins.
std::uint8_t push_buttons(ui::Ui& ui, ui::Pos2 origin, std::uint8_t focus_item, HomePageOutcome& out) {
    // Stays kNoHomeItem when nothing is clicked, and draw_home then keeps the action a picture may
    // have set.
    std::uint8_t action = kNoHomeItem;
    for (const PushItem& item : kPushButtons) {
        const std::string_view label = kHomeItems[item.action].label;
        ui::Button button{ui::WidgetText(std::string(label))};
        const ui::Rect rect = item.rect.translate(ui::Vec2{origin.x, origin.y});
        const ui::Response r = place_button(ui, rect, std::move(button));
        // The same one-frame focus request as for the pictures; an item number belongs to one
        // table only, so at most one button on the page answers it.
        if (focus_item == item.action && r.interactive) {
            r.request_focus();
            if (item.action == 8) r.scroll_to_me(ui::kAlignCenter);
        }
        if (item.action == 8)
            ui.ctx().register_widget(r.id, r.rect,
                                     ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, std::string(label)));
        paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
        if (item.action == 4) (void)r.set_accessible_text(kHomeItems[item.action].description);
        register_original_control(ui, r, kHomeItems[item.action].description);
        note_information_request(ui, r, item.action, out);
        if (r.clicked) action = item.action;
    }
    return action;
}

// The order matters: the frame layout comes first because the home layout is placed inside its
// page area, and painting runs from the backdrop up to the buttons and the footer.
HomePageOutcome draw_home(ui::Ui& ui, const MenuPanel& panel, std::uint8_t focus_item, ui::Vec2 available) {
    HomePageOutcome out;
    // 1-2. The frame dialog's size and its origin in the reserved rectangle.
    const DialogTemplate* const frame_dialog = find_dialog(panel, kFrameDialog);
    const DialogTemplate* const home_dialog = find_dialog(panel, kHomeDialog);
    const ui::Vec2 size = home_dialog_size(panel);
    // At least the page's own size is reserved, so a smaller window makes the scroll area scroll
    // instead of squeezing the page.
    const ui::Rect reserved = ui.reserve({std::max(available.x, size.x), std::max(available.y, size.y)});
    (void)ui.interact(reserved, ui.take_auto_id(), ui::Sense::hover());
    const ui::Pos2 centre = reserved.center();
    // Centred and rounded down to whole points. A page of 640 by 431 in a reserved area of 1000 by
    // 800 at zero starts at x 180 and, from 184.5, at y 184.
    const ui::Pos2 origin{std::floor(centre.x - size.x / 2.0f), std::floor(centre.y - size.y / 2.0f)};

    // 3-4. The layouts.
    const Layout frame(dialog_copy(frame_dialog), origin);
    install_fonts(ui, frame.dialog());
    const ui::Rect page_area = dialog_control_rect(frame, kPageAreaControl, {2, 15, 419, 218});
    // Depends on page_area, so moving that control in the frame template moves the home controls
    // with it. The rectangle given above stands in when the control is missing.
    const Layout home(dialog_copy(home_dialog), page_area.min + ui::Vec2{0, 1});

    // 5-7. Painter, backdrop and caption. The pictures keep their fixed
    // offsets from the origin, and a frame dialog smaller than they reach
    // must not hide them: the painter clips to the page region alone.
    const ui::Painter painter = ui.painter().with_clip_rect(ui.clip_rect());
    // The backdrop begins 23 points above the origin and goes first, as the logo and the caption
    // box are painted over it.
    paint_image(painter, panel, kBackdrop, origin + ui::Vec2{0, -23});
    paint_image(painter, panel, kLogo, origin + ui::Vec2{3, 5});
    caption_box(ui, painter, panel, origin, frame_dialog != nullptr);

    // 8-10. The picture buttons; a later row overrides an earlier one.
    install_fonts(ui, home.dialog());
    for (const PictureButton& b : kPictures)
        if (picture_button(ui, painter, panel, b, origin, focus_item, Layouts{frame, home}, out)) out.action = b.action;
    // Both layouts are finished only after the picture loop has registered its controls. The push
    // buttons below are drawn later and take no part in either layout.
    frame.finish(ui);
    home.finish(ui);

    // 11. The push buttons win over the pictures.
    if (const std::uint8_t pushed = push_buttons(ui, origin, focus_item, out); pushed != kNoHomeItem) out.action = pushed;

    // 12-13. The hint footer.
    install_fonts(ui, frame.dialog());
    // Without the frame dialog the footer gets a fixed rectangle in points from the origin instead
    // of one in dialog units.
    const ui::Rect footer = frame_dialog ? dialog_control_rect(frame, kFooterControl, {79, 228, 325, 30})
                                         : ui::Rect::from_min_size(origin + ui::Vec2{119, 377}, {487, 44});
    (void)frontend_ui::hint_footer(ui, footer, "original-home-help", "",
                                   frame_font(ui, frame_dialog != nullptr, 14.0f));
    return out;
}

}  // namespace

// A number past the table gives an empty text, so callers need no range check of their own.
std::string_view home_action_label(std::uint8_t action) {
    return action < kHomeItems.size() ? kHomeItems[action].label : std::string_view{};
}
std::string_view home_action_description(std::uint8_t action) {
    return action < kHomeItems.size() ? kHomeItems[action].description : std::string_view{};
}

// Starts from 424 by 265 dialog units and takes the frame template's size when there is one. Sizes
// are read as signed 16-bit numbers before conversion to points. draw_home uses the result for
// both the reserved area and the centring.
ui::Vec2 home_dialog_size(const MenuPanel& panel) {
    std::int32_t width = 424, height = 265;
    if (const DialogTemplate* const d = find_dialog(panel, kFrameDialog)) {
        width = static_cast<std::int16_t>(d->rect.width);
        height = static_cast<std::int16_t>(d->rect.height);
    }
    return {static_cast<float>(dialog_units_to_points_x(width)), static_cast<float>(dialog_units_to_points_y(height))};
}

// The available size comes from the caller, since inside an area that scrolls both ways the
// content's room is not the window's. The outcome of draw_home passes through the scroll area
// unchanged.
HomePageOutcome original_home_page(ui::Ui& page, const MenuPanel& panel, std::uint8_t focus_item, ui::Vec2 available) {
    ui::ScrollAreaOptions options;
    options.scroll_x = true;
    options.scroll_y = true;
    return ui::ScrollArea(options).show(page, [&](ui::Ui& content) {
        return draw_home(content, panel, focus_item, available);
    });
}

}  // namespace kx::client::frontend
