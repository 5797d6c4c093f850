// One frame of the scheme window, as a list of its steps: blocked, backdrop,
// tabs with their keys, Back, the page's template, the body of the shown
// page, the focus order and the status line.
#include "kx/client/scheme_editor/scheme_window.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/tab_list.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/preset_row.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::scheme_editor {

namespace {

using frontend::DialogUnits;
using shell::EditorKind;

// Fills both the fallback panel and the list and field frames of the two bodies, so they blend
// into one surface.
constexpr ui::Color32 kPanelFace{245, 245, 245, 255};
constexpr std::uint16_t kBackdropImage = 227;
constexpr std::uint16_t kPanelImage = 248;
constexpr std::uint16_t kBackPicture = 451;
constexpr std::uint16_t kBackPictureActive = 452;
constexpr ui::Color32 kDisabledRowText{166, 166, 166, 255};
constexpr float kWeaponRowHeight = 13.0f;
// Serves as the thickness of both scroll bars on the weapons page and as the strip weapon_row
// leaves free at its right, so the two uses must change together.
constexpr float kWeaponBar = 16.0f;
// Template ids of the controls whose rectangles hold the scrolling bodies. The two list ids are
// also the keys under which the focus ids are registered with the layout.
constexpr std::uint32_t kOptionList = 2071;
constexpr std::uint32_t kWeaponList = 2014;
constexpr std::uint32_t kWeaponFields = 1004;
constexpr std::string_view kOutsideProfile = "Some values are outside the supported profile; edits are retained.";

// Offsets are in points from the window origin and may be negative: the backdrop starts 23 points
// above it.
ui::Rect at(ui::Pos2 origin, float x, float y, float w, float h) {
    return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {w, h});
}

// Gates the tabs, Back and the weapon rows, so that no page change or row choice starts while the
// worker is busy.
bool idle(const SchemeEditorView& view) { return view.worker_idle(); }

// The n-th control of the template (1-based), by position: the page frames
// carry no usable id.
ui::Rect nth_control_rect(const frontend::Layout& layout, std::size_t n, DialogUnits fallback) {
    // The fallback stands both when there is no template and when the template has fewer than n
    // controls.
    DialogUnits units = fallback;
    // The size test makes the index n - 1 valid. It relies on n being at least 1, since the
    // subtraction is unsigned.
    if (layout.dialog() && layout.dialog()->controls.size() >= n) {
        const auto& r = layout.dialog()->controls[n - 1].rect;
        units = {r.x, r.y, r.width, r.height};
    }
    using frontend::dialog_units_to_points_x;
    using frontend::dialog_units_to_points_y;
    // Horizontal and vertical dialog units convert by separate functions, so x and width go
    // through one and y and height through the other.
    const ui::Pos2 o = layout.origin();
    return ui::Rect::from_min_size({o.x + static_cast<float>(dialog_units_to_points_x(units.x)),
                                    o.y + static_cast<float>(dialog_units_to_points_y(units.y))},
                                   {static_cast<float>(dialog_units_to_points_x(units.width)),
                                    static_cast<float>(dialog_units_to_points_y(units.height))});
}

// Returns a copy of the template, or nullopt when the bundle, its dialogs or this page's entry is
// absent. The page is still drawn then, from the fallback rectangles given at each lookup.
std::optional<frontend_menu::DialogTemplate> page_template(const frontend::MenuPanel& menu, EditorKind kind) {
    if (!menu.bundle || !menu.bundle->dialogs) return std::nullopt;
    const auto it = menu.bundle->dialogs->find(kind == EditorKind::Weapons ? kWeaponsTemplate : kOptionsTemplate);
    if (it == menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

void backdrop(const SchemeEditorView& view, ui::Ui& window, ui::Pos2 origin) {
    const auto& images = view.menu.menu_images;
    // Texture coordinates from 0 to 1 on both axes, which map the entire image onto the target
    // rectangle.
    const ui::Rect whole{{0.0f, 0.0f}, {1.0f, 1.0f}};
    if (auto it = images.find(kBackdropImage); it != images.end())
        window.painter().image(it->second.id(), at(origin, 0, -23, 638, 454), whole, ui::Color32::kWhite);
    // Painted after the backdrop so that it lies on top. The bevel used without the image starts
    // at 25, just below the tabs that end at 3 + 21 = 24, and both forms end at 365.
    if (auto it = images.find(kPanelImage); it != images.end())
        window.painter().image(it->second.id(), at(origin, 3, 5, 630, 360), whole, ui::Color32::kWhite);
    else
        frontend::paint_classic_bevel(window.painter(), at(origin, 3, 25, 630, 340), false, kPanelFace);
}

// Position and width are in points from the window origin; help is the id handed to control_help.
struct Tab {
    std::string_view label;
    float x;
    float width;
    std::uint16_t help;
};
// The index is the meaning of a tab: choose_tab and the enabled and selected arrays in tabs all
// rely on this order. Neighbours stand 3 points apart, as in 4 + 93 = 97 and then 100.
constexpr std::array<Tab, 4> kTabs{{{"Game controls", 4, 93, 283},
                                    {"Option editor", 100, 85, 284},
                                    {"Weapon editor", 188, 95, 285},
                                    {"Terrain editor", 286, 88, 286}}};

// Tab i chosen (by pointer or by the keys): 0 leaves, 1 to 3 open an editor
// other than the shown one.
void choose_tab(SchemeWindowFrame& frame, std::size_t i) {
    // Requests are just recorded in the frame; the page being drawn does not change here. Choosing
    // the tab of the editor already on screen leaves the frame as it was.
    const bool weapons = frame.kind == EditorKind::Weapons;
    if (i == 0) frame.back_request = true;
    if (i == 1 && weapons) frame.tab_request = 1;
    if (i == 2 && !weapons) frame.tab_request = 2;
    if (i == 3) frame.tab_request = 3;
}

// Draws the four tabs, then handles the keys over the collected responses, so pointer and keyboard
// both end in choose_tab.
void tabs(const SchemeEditorView& view, ui::Ui& window, SchemeWindowFrame& frame) {
    const bool ready = idle(view);
    const bool setup = view.from_setup();
    const bool weapons = frame.kind == EditorKind::Weapons;
    // Outside setup the other editor and the terrain tab are disabled. With options shown and the
    // worker idle that gives true, true, false, false; from setup all four are true.
    const std::array<bool, 4> enabled{ready, ready && (setup || !weapons), ready && (setup || weapons), ready && setup};
    const std::array<bool, 4> selected{false, !weapons, weapons, false};
    std::array<ui::Response, 4> responses;
    // Each editor page has its own focus memory, so focus kept on one page does not disturb the
    // other.
    FocusMemory& focus = weapons ? view.page.weapon_focus : view.page.option_focus;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const Tab& tab = kTabs[i];
        responses[i] = frontend::selectable_button(window, at(frame.origin, tab.x, 3, tab.width, 21),
                                                   {"scheme-tab", tab.label}, tab.label, enabled[i], selected[i]);
        keep_focus_visible(window, responses[i], focus);
        frontend::frontend_ui::control_help(view.menu, window, responses[i], tab.help);
        // The cue is raised while a tab is held, whereas the choice itself waits for the click.
        if (frontend::response_is_held(window, responses[i])) frame.click_cue = true;
        if (responses[i].clicked) choose_tab(frame, i);
    }
    // Needs the responses of all four tabs, so it runs after the loop. A move chooses the tab at
    // once, without a separate confirming key.
    if (const auto moved = frontend::original_list_navigation(window.ctx(), responses, true)) {
        frame.click_cue = true;
        choose_tab(frame, *moved);
    }
    frontend::frontend_ui::accessible_group(window, "Scheme editor pages", responses, weapons ? 2 : 1);
}

// Sets the same back_request as the first tab, so both ways out are handled alike by whoever reads
// the frame.
void back_button(const SchemeEditorView& view, ui::Ui& window, SchemeWindowFrame& frame) {
    const ui::Rect rect = at(frame.origin, 554, 0, 80, 25);
    const ui::Response back = frontend::frontend_ui::image_button(
        window, view.menu, rect, rect, {kBackPicture, kBackPictureActive, kBackPicture}, "Back", idle(view), false);
    keep_focus_visible(window, back,
                       frame.kind == EditorKind::Weapons ? view.page.weapon_focus : view.page.option_focus);
    if (back.clicked) frame.back_request = true;
}

// Draws two nested frames and then the scrolling option fields, and finally hands the focus ids
// declared inside to the layout.
void options_body(const SchemeEditorView& view, ui::Ui& window, const frontend::Layout& layout) {
    const ui::Rect outer = nth_control_rect(layout, 6, {7, 7, 405, 158});
    const ui::Rect list = frontend::dialog_control_rect(layout, kOptionList, {9, 9, 401, 154});
    frontend::paint_classic_bevel(window.painter(), outer.shrink(1.0f), true, std::nullopt);
    frontend::paint_classic_bevel(window.painter(), list.expand(1.0f), true, kPanelFace);
    // Taken before the body declares its widgets; register_declared compares against it to find
    // the ids that belong to this list, so the snapshot cannot move below the scroll area.
    const std::vector<ui::Id> before = window.ctx().declared_focus_ids();
    ui::Ui scroll = ui::child_region(window, ui::Id::from_text("original-options-scroll"), list, {.clip = true});
    ui::ScrollAreaOptions options;
    options.bar_thickness = 8.0f;
    ui::ScrollArea(options).show(scroll, [&](ui::Ui& content) {
        // The return leaves just the lambda, so the registration after the scroll area still
        // happens with no scheme loaded.
        if (!view.schemes.options) {
            ui::Label(ui::WidgetText("Choose a scheme below or use Default to begin.")).ui(content);
            return;
        }
        option_fields_page(view, content);
    });
    layout.register_declared(kOptionList, before, window);
}

// One row of the weapon list: filled when selected, its label 2 points in.
ui::Response weapon_row(const SchemeEditorView& view, ui::Ui& list, std::uint8_t row, bool enabled) {
    // Leaves room for the scroll bar, and the floor of 1 keeps the width positive in a very narrow
    // list. A content width of 180 gives a row of 164.
    const float width = std::max(1.0f, list.max_rect().width() - kWeaponBar);
    const ui::Rect rect = list.reserve({width, kWeaponRowHeight});
    // Built from the list's id and the row number, so a row keeps its identity from frame to frame
    // whatever its label says.
    const ui::Id id = ui::Id::with_number_text_number(list.id(), "weapon-row", row);
    ui::UiOptions options;
    options.max_rect = rect;
    options.disabled = !enabled;
    ui::Ui cell = list.new_child(options);
    const ui::Response r = cell.interact(rect, id, ui::Sense::clickable());
    const bool selected = view.page.selected_weapon_row == row;
    // Row 3 asks for string 4903; without an imported string the name comes from weapon_row_name.
    const std::string label =
        view.menu.frontend_string(static_cast<std::uint16_t>(4900 + row)).value_or(formats::weapon_row_name(row));
    const frontend::ListRowStyle style = frontend::list_row_style(cell);
    if (selected) cell.painter().rect_filled(rect, {}, style.selection_fill);
    // Selection is tested first, so a selected row keeps its highlighted text colour even while
    // the list is disabled.
    const ui::Color32 colour = selected ? style.selection_text : r.interactive ? ui::Color32::kBlack : kDisabledRowText;
    frontend::paint_text_no_wrap(cell.painter().with_clip_rect(rect), {rect.min.x + 2.0f, rect.center().y}, {0, true},
                                 label, style.font, colour);
    cell.ctx().register_widget(
        r.id, rect, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, selected, label));
    // The widget is registered as a label above, so its role is changed afterwards to that of a
    // list option.
    cell.ctx().edit_accessible_node(r.id, [](ui::AccessNode& node) { node.role = ui::Role::ListOption; });
    // The frame is white on the filled row and black elsewhere, so that it stands out from either
    // background.
    frontend::paint_original_focus_frame(cell, r, selected ? ui::Color32::kWhite : ui::Color32::kBlack, true);
    keep_focus_visible(cell, r, view.page.weapon_focus);
    return r;
}

// Handles the weapon list first and the fields second. Since the fields read the selected row
// after the list has updated it, a click or key shows the new weapon's fields in the same frame.
void weapons_body(const SchemeEditorView& view, ui::Ui& window, const frontend::Layout& layout) {
    const ui::Rect list = frontend::dialog_control_rect(layout, kWeaponList, {13, 10, 126, 150});
    frontend::paint_classic_bevel(window.painter(), list, true, ui::Color32::kWhite);
    const std::vector<ui::Id> before = window.ctx().declared_focus_ids();
    ui::Ui area =
        ui::child_region(window, ui::Id::from_text("original-weapon-list"), list.shrink(2.0f), {.clip = true});
    std::vector<ui::Response> rows;
    rows.reserve(kWeaponRows);
    ui::ScrollAreaOptions options;
    options.bar_thickness = kWeaponBar;
    ui::ScrollArea(options).show(area, [&](ui::Ui& content) {
        for (std::uint8_t r = 0; r < kWeaponRows; ++r) {
            rows.push_back(weapon_row(view, content, r, idle(view)));
            // The row was painted before its click is seen, so the highlight moves in the next
            // frame.
            if (rows.back().clicked) view.page.selected_weapon_row = r;
        }
        if (const auto moved = frontend::original_list_navigation(content.ctx(), rows, false))
            view.page.selected_weapon_row = static_cast<std::uint8_t>(*moved);
        // weapon_row recorded the selection as it stood when each row was drawn. This pass
        // rewrites it after clicks and keys, so the screen reader hears the final row.
        for (std::size_t r = 0; r < rows.size(); ++r)
            content.ctx().edit_accessible_node(
                rows[r].id, [&](ui::AccessNode& node) { node.selected = r == view.page.selected_weapon_row; });
        frontend::original_list_rows(content, "Weapons", rows, false);
    });
    layout.register_declared(kWeaponList, before, window);
    frontend::paint_classic_bevel(window.painter(), nth_control_rect(layout, 4, {150, 6, 253, 170}).shrink(1.0f), true,
                                  std::nullopt);
    frontend::paint_classic_bevel(window.painter(), nth_control_rect(layout, 2, {153, 12, 247, 161}), true, kPanelFace);
    // The fields of the selected weapon, each row keeping its own scroll
    // offset.
    const ui::Rect fields = frontend::dialog_control_rect(layout, kWeaponFields, {155, 14, 242, 157});
    ui::Ui region = ui::child_region(window, ui::Id::from_text("original-weapon-fields"), fields, {.clip = true});
    // The selected row is part of the id, and the scroll area inside inherits it; with a fixed id
    // all weapons would share one offset.
    ui::Ui keyed = ui::child_region(
        region, ui::Id::with_number("original-weapon-field-scroll", view.page.selected_weapon_row), fields);
    ui::ScrollAreaOptions field_options;
    field_options.bar_thickness = kWeaponBar;
    ui::ScrollArea(field_options).show(keyed, [&](ui::Ui& content) {
        // Gets the full width, because weapon_fields_page takes off the 16 points of the scroll
        // bar itself.
        weapon_fields_page(view, content, fields.width());
    });
}

// Sits below the panel, which ends at 365, and spans 376 to 422.
void status_line(const SchemeEditorView& view, ui::Ui& window, const SchemeWindowFrame& frame) {
    ui::Ui status =
        ui::child_region(window, ui::Id::from_text("original-option-status"), at(frame.origin, 119, 376, 487, 46));
    (void)frontend::frontend_ui::status_help_line(status, scheme_status_text(view, frame.kind));
}

}  // namespace

// A pending notice wins over everything, then a diagnostic of the scheme belonging to this page,
// then the standing hint. A scheme that is not loaded counts as having no diagnostic.
std::string scheme_status_text(const SchemeEditorView& view, EditorKind kind) {
    if (!view.schemes.notice.empty()) return view.schemes.notice;
    if (kind == EditorKind::Weapons) {
        if (view.schemes.weapons && view.schemes.weapons->diagnostic()) return std::string(kOutsideProfile);
        return "Edit the weapon options.";
    }
    if (view.schemes.options && view.schemes.options->diagnostic()) return std::string(kOutsideProfile);
    return "Edit the game options.";
}

void original_control_help(const ui::Ui& ui, const ui::Response& response, const frontend::MenuPanel& menu,
                           std::uint32_t control) {
    // 65035 + 500 = 65535 is the largest 16-bit id; anything higher would wrap in the cast and
    // pick an unrelated help text.
    if (control > 65035) return;
    frontend::frontend_ui::control_help(menu, ui, response, static_cast<std::uint16_t>(control + 500));
}

// The order of steps matters: the backdrop goes under everything, and the layout must exist before
// the body and preset row that use it.
void original_scheme_page(const SchemeEditorView& view, ui::Ui& window, SchemeWindowFrame& frame) {
    // Must come before any widget is made, so that the whole page is drawn disabled.
    if (frame.blocked) window.set_enabled(false);
    backdrop(view, window, frame.origin);
    tabs(view, window, frame);
    back_button(view, window, frame);
    // The offset of 3 and 25 is the top left corner of the panel face, so template coordinates
    // count from there.
    const frontend::Layout layout(page_template(view.menu, frame.kind), frame.origin + ui::Vec2{3, 25});
    frontend::original_template_fonts(window, layout.dialog() ? layout.dialog()->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(window);
    if (frame.kind == EditorKind::Weapons)
        weapons_body(view, window, layout);
    else
        options_body(view, window, layout);
    scheme_preset_row(view, window, layout, frame.kind);
    // Comes after the body and the preset row, once both have had the layout to register their
    // controls with.
    layout.finish(window);
    // Drawn last so that a notice set by an edit in this same frame is already shown.
    status_line(view, window, frame);
}

}  // namespace kx::client::scheme_editor
