// The window is drawn anew every frame from the panel: the black area, a
// scroll area centring the 636-point page (scrolling it when the view is
// smaller), bitmap 227, then the window's own region with its controls in
// the fixed order, the Files and tools window and the dialogs over it. The
// region is inert while one of its modal windows is open, so that nothing
// behind a modal acts.
#include "kx/client/terrain_pages/window/terrain_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/tab_list.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/dialogs/modal_frame.hpp"
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"
#include "kx/client/terrain_pages/landscape/landscape_page.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_pages {

namespace {

using desktop::TerrainPanel;
using frontend::DialogUnits;
using frontend_menu::DialogTemplate;

// Draws the terrain window from the panel's flags and turns clicks into panel changes, worker jobs
// or calls to the view's callbacks. terrain_browser_page settles focus and storage work first,
// fixes the mode, template and page size, and then draws the page inside a scroll area.
// window_controls lays the buttons, tabs and current page over the bitmap, and files_window and
// the dialogs follow on the context. Whether the worker is idle is sampled at several points,
// since comparing the samples shows which part of the frame started a job.
constexpr float kPageWidth = 636.0f;
constexpr ui::Vec2 kTemplateOffset{3.0f, 25.0f};
constexpr ui::Rect kStretchedBitmap{{0.0f, -23.0f}, {638.0f, 431.0f}};

// The stretched bitmap under the page: the Edit drawing page is taller than
// the bitmap's own place (its Undo row, brush tool and status line lie below
// 431), and the window's face reaches down to the page's foot so that none
// of them stands on the black around the window.
ui::Rect stretched_bitmap(ui::Pos2 origin, ui::Vec2 page) {
    ui::Rect r = kStretchedBitmap;
    // A page 550 high stretches the bitmap's foot from 431 to 550; a page of 431 leaves it where
    // it was.
    r.max.y = std::max(r.max.y, page.y);
    return r.translate(origin.to_vec2());
}
constexpr ui::Color32 kPageFill{245, 245, 245, 255};
constexpr float kDrawingFrameHeight = 366.0f;
constexpr float kFilesWidth = 480.0f;
constexpr float kScreenMargin = 48.0f;  // the modal frame's limit and its insets
constexpr std::uint8_t kApplyToSetup = 1;
constexpr std::uint8_t kKeepAndBack = 4;

ui::Rect at(ui::Pos2 origin, float x, float y, float w, float h) {
    return ui::Rect::from_min_size(origin + ui::Vec2{x, y}, {w, h});
}

// A description string: the lookup without a fallback; an empty one is none.
std::optional<std::string> description(const frontend::MenuPanel& menu, std::uint16_t id) {
    std::optional<std::string> text = menu.frontend_string(id);
    if (text && text->empty()) return std::nullopt;
    return text;
}

ui::Response window_button(ui::Ui& ui, ui::Rect rect, std::string_view id, const std::string& caption, bool enabled,
                           bool take_focus = false) {
    return frontend::original_push_button(ui, rect, id, caption, enabled, take_focus);
}

struct Placed {
    ui::Pos2 origin;
    ui::Vec2 size;
};

// Step 3 of the geometry: the page centred in the view, on whole points.
Placed place_page(ui::Ui& content, ui::Vec2 available, ui::Vec2 size) {
    const ui::Pos2 top = content.max_rect().min;
    // An 800 x 400 view with a 636 x 431 page reserves 800 x 431 and places the page at 82, 0.
    // Where the view is smaller the margin is 0 and never negative, so the page's near edge stays
    // reachable by scrolling.
    const ui::Vec2 reserved{std::max(available.x, size.x), std::max(available.y, size.y)};
    (void)content.reserve(reserved);
    const ui::Vec2 room{std::floor((reserved.x - size.x) / 2.0f), std::floor((reserved.y - size.y) / 2.0f)};
    return {top + room, size};
}

void mode_tabs(TerrainPanel& t, const frontend::MenuPanel& menu, ui::Ui& window, ui::Pos2 o) {
    // The mode's number doubles as the tab's index here and in select_terrain_mode, so the
    // enumerators and these arrays must keep the same order.
    const TerrainMode mode = terrain_mode(t);
    ui::Ui strip = ui::child_region(window, ui::Id::from_text("terrain-mode-tabs"), at(o, 82, 5, 284, 22));
    const std::array<ui::Rect, 3> rects{at(o, 82, 5, 99, 22), at(o, 187, 5, 82, 22), at(o, 275, 5, 91, 22)};
    const std::array<std::string_view, 3> keys{"terrain-select-level", "terrain-preview-tab", "terrain-drawing-tab"};
    const std::array<std::string, 3> captions{"Select landscape", frontend_string_or(menu, 701, "Preview"),
                                              frontend_string_or(menu, 700, "Edit drawing")};
    const std::array<std::uint16_t, 3> descriptions{353, 286, 352};
    std::array<ui::Response, 3> tabs;
    // Holds the tab's index and whether a click chose it; select_terrain_mode treats a click and a
    // keyboard move differently.
    std::optional<std::pair<std::size_t, bool>> chosen;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        tabs[i] = frontend::frontend_ui::default_font_caption_button(strip, rects[i], keys[i], captions[i],
                                                                     static_cast<std::size_t>(mode) == i);
        frontend::register_original_control(strip, tabs[i], description(menu, descriptions[i]));
        if (tabs[i].clicked) chosen = {i, true};
    }
    // Keyboard movement is looked at after the clicks and replaces a click made in the same frame.
    if (const auto moved = frontend::original_list_navigation(window.ctx(), tabs, true)) chosen = {*moved, false};
    frontend::frontend_ui::accessible_group(strip, "Landscape pages", tabs,
                                            chosen ? chosen->first : static_cast<std::size_t>(mode));
    // Applied after the tabs are drawn, so they show the old mode while the accessible group
    // already names the new choice.
    if (chosen) select_terrain_mode(t, chosen->first, chosen->second);
}

// Step 5: the controls in their order, and the page.
void window_controls(const TerrainWindowView& view, ui::Ui& window, ui::Pos2 o,
                     const std::optional<DialogTemplate>& dialog) {
    const desktop::TerrainJobs& jobs = view.jobs;
    TerrainPanel& t = jobs.terrain;
    const frontend::MenuPanel& menu = view.menu;
    // Read before mode_tabs can change the panel. The template behind layout was picked for this
    // same mode, so the whole frame has to keep to it.
    const TerrainMode mode = terrain_mode(t);
    const bool editing = mode == TerrainMode::EditDrawing;
    const bool drawing_tab = t.drawing_tab;  // as the frame began: a tab chosen now shows from the next
    const bool idle = jobs.source_worker.idle();
    const frontend::Layout layout(dialog, o + kTemplateOffset);
    // The page's frame goes under the controls: in the Preview and Edit
    // drawing modes Back and the template's buttons stand inside it.
    // The Edit drawing canvas reaches below the frame's own height (its
    // foot at 399): the frame grows to hold it there.
    frontend::paint_classic_bevel(window.painter(), at(o, 8, 37, 620, editing ? kDrawingFrameHeight : 326.0f), false,
                                  kPageFill);

    // This place in the top row serves the landscape choice alone. The other two modes ask the
    // template for control 2 and pass a rectangle of their own for the case where it has none.
    ui::Rect back_rect = at(o, 8, 5, 66, 22);
    if (mode == TerrainMode::Preview) back_rect = frontend::dialog_control_rect(layout, 2, {110, 66, 85, 14});
    if (editing) back_rect = frontend::dialog_control_rect(layout, 2, {321, 87, 76, 14});
    // The caption follows drawing_tab and not the mode: the landscape choice leaves that flag set,
    // so Back keeps the wording of the page it was opened over.
    const ui::Response back = window_button(
        window, back_rect, "terrain-back",
        drawing_tab ? frontend_string_or(menu, 744, "Back") : frontend_string_or(menu, 732, "Back"), true);
    // Only the modes that place Back by the template register it with the layout; they are also
    // the ones that call layout.finish below.
    if (mode != TerrainMode::SelectLandscape) {
        frontend::register_original_control(window, back, description(menu, editing ? 628 : 617));
        layout.register_control(2, back);
    }
    if (back.clicked && view.close_editor_or_confirm) view.close_editor_or_confirm();

    mode_tabs(t, menu, window, o);

    const ui::Rect files_rect =
        editing ? frontend::dialog_control_rect(layout, 1058, {86, 71, 58, 14}) : at(o, 372, 5, 119, 22);
    // String 447 is looked up only for the drawing tab. Without it the button reads "Files and
    // tools", while its accessible label is the longer "Terrain files and tools".
    const std::optional<std::string> files_string = drawing_tab ? menu.frontend_string(447) : std::nullopt;
    const bool focus_files = window.enabled() && t.focus_files_button;
    const ui::Response files =
        window_button(window, files_rect, "terrain-files", files_string.value_or("Files and tools"), true, focus_files);
    // Cleared only once the button can really take the focus; until then the request stays for a
    // later frame. It is not tried at all while the window is inert behind a modal.
    if (focus_files && files.interactive) t.focus_files_button = false;
    window.ctx().edit_accessible_node(
        files.id, [&](ui::AccessNode& node) { node.label = files_string.value_or("Terrain files and tools"); });
    if (editing) layout.register_control(1058, files);
    if (files.clicked) t.files_open = true;

    const ui::Rect apply_rect =
        editing ? frontend::dialog_control_rect(layout, 1053, {240, 87, 76, 14}) : at(o, 497, 5, 130, 22);
    // Needs a document to keep and a worker that was free when the controls began.
    const ui::Response apply =
        window_button(window, apply_rect, "terrain-apply", view.from_setup ? "Use landscape" : "Keep landscape",
                      idle && t.editor.current.has_value());
    if (editing) layout.register_control(1053, apply);
    if (apply.clicked) desktop::commit_terrain_drafts(jobs, view.from_setup ? kApplyToSetup : kKeepAndBack);

    switch (mode) {
        case TerrainMode::SelectLandscape:
            if (view.family_page) view.family_page(window, o);
            break;
        case TerrainMode::Preview: landscape_page(jobs, menu, window, layout); break;
        case TerrainMode::EditDrawing:
            if (view.drawing_page) view.drawing_page(window, layout, o);
            break;
    }
    // Runs after the page, which is handed the same layout and may use it for its own controls.
    if (mode != TerrainMode::SelectLandscape) layout.finish(window);

    // The worker is asked again instead of using idle: Apply or the page may have started a job a
    // moment ago, and the cancel button can then appear in this same frame.
    if (!jobs.source_worker.idle() && desktop::terrain_operation_cancellable(t.pending)) {
        if (window_button(window, at(o, 15, editing ? 410 : 366, 163, 22), "terrain-cancel-job",
                          "Cancel terrain operation", true)
                .clicked)
            desktop::cancel_terrain_operation(jobs);
    }
    ui::Ui status = ui::child_region(window, ui::Id::from_text("terrain-original-status"),
                                     at(o, 119, editing ? 513 : 389, 490, 33), {.clip = true});
    (void)frontend::frontend_ui::status_help_line(status, t.notice);
}

void files_window(const TerrainWindowView& view, const ui::Context& ctx) {
    const desktop::TerrainJobs& jobs = view.jobs;
    TerrainPanel& t = jobs.terrain;
    // Sampled before the page is drawn; compared with the state afterwards, it shows whether the
    // job was started from inside this window.
    const bool job_before = !jobs.source_worker.idle();
    bool returned = false;
    const bool dismissed = original_modal_frame(ctx, ui::Id::from_text("original-terrain-tools"), [&](ui::Ui& ui) {
        (void)ui.reserve({kFilesWidth, 0.0f});
        ui::ScrollAreaOptions options;
        // A content height of 600 leaves 552 for the scrolled page; a very small display still
        // leaves 1, never zero or less.
        options.max_height = std::max(ctx.content_rect().height() - kScreenMargin, 1.0f);
        ui::ScrollArea(options).show(ui, [&](ui::Ui& page) {
            if (view.files_page) returned = view.files_page(page);
        });
    });
    // The page's own return closes the window at once. A dismissal is ignored while a job runs or
    // the name field is open, so the window stays up until those are done.
    if (returned || (dismissed && jobs.source_worker.idle() && !t.name_field_open)) close_terrain_files_window(t);
    if (!job_before && !jobs.source_worker.idle()) t.files_job_pending = true;
}

}  // namespace

TerrainMode terrain_mode(const TerrainPanel& t) {
    // The landscape choice wins over drawing_tab, which keeps its value underneath.
    if (t.landscape_choice_tab) return TerrainMode::SelectLandscape;
    return t.drawing_tab ? TerrainMode::EditDrawing : TerrainMode::Preview;
}

void select_terrain_mode(TerrainPanel& t, std::size_t index, bool clicked) {
    if (index == 0) {
        // The family page's restore gets another try on entering the tab, and on each click even
        // when the tab is already showing. A keyboard move that stays on the tab leaves the flag
        // alone.
        if (clicked || !t.landscape_choice_tab) t.family_restore_tried = false;
        t.landscape_choice_tab = true;
        return;
    }
    t.landscape_choice_tab = false;
    // Any index other than 0 and 2 means the preview.
    t.drawing_tab = index == 2;
}

TerrainModeGeometry terrain_mode_geometry(TerrainMode mode) {
    switch (mode) {
        case TerrainMode::SelectLandscape: return {288, 423, 202, 431.0f};
        case TerrainMode::Preview: return {143, 405, 215, 431.0f};
        // Leaves the switch for the return below it, which therefore also answers for a value
        // outside the enumerators.
        case TerrainMode::EditDrawing: break;
    }
    return {145, 405, 237, 550.0f};
}

ui::Vec2 terrain_page_size(TerrainMode mode, const frontend::MenuPanel& menu) {
    const TerrainModeGeometry g = terrain_mode_geometry(mode);
    ui::Vec2 size{kPageWidth, g.page_height};
    if (const std::optional<DialogTemplate> dialog = frontend_dialog(menu, g.dialog)) {
        // The page only grows: a template of 480 points against a fallback of 460 adds 20, and one
        // of 440 adds nothing. Both sizes are converted to points before they are compared.
        const auto grown = [](std::int32_t points, std::int32_t fallback) {
            return static_cast<float>(std::max(points - fallback, 0));
        };
        size.x += grown(frontend::dialog_units_to_points_x(static_cast<std::int16_t>(dialog->rect.width)),
                        frontend::dialog_units_to_points_x(g.fallback_width));
        size.y += grown(frontend::dialog_units_to_points_y(static_cast<std::int16_t>(dialog->rect.height)),
                        frontend::dialog_units_to_points_y(g.fallback_height));
    }
    return size;
}

bool return_to_landscape_button(ui::Ui& ui) {
    const ui::Response r = frontend::frontend_ui::classic_button(ui, "Return to landscape", true);
    frontend::restore_remembered_focus(ui, r);
    return r.clicked;
}

bool terrain_browser_page(const TerrainWindowView& view, ui::Ui& root) {
    // False means nothing was drawn and no panel state was touched, either because the editor is
    // closed or because the window's bitmap is absent. Past these two tests the result is true.
    if (!view.editor_open) return false;
    const auto bitmap = view.menu.menu_images.find(kTerrainWindowBitmap);
    if (bitmap == view.menu.menu_images.end()) return false;
    const desktop::TerrainJobs& jobs = view.jobs;
    TerrainPanel& t = jobs.terrain;
    const ui::Context& ctx = root.ctx();

    // A job begun in the files window has ended after that window closed, so the remembered focus
    // is dropped and the files button asked to take it. This must come before files_job_pending is
    // cleared below.
    if (!t.files_open && t.files_job_pending && jobs.source_worker.idle() && t.focus_after_job) {
        t.focus_after_job.reset();
        t.focus_files_button = true;
    }
    desktop::terrain_storage_action(jobs, ctx);
    if (jobs.source_worker.idle() && !t.focus_after_job) t.files_job_pending = false;
    // Taken after the storage action, so that the comparison after drawing counts only a job
    // started by the window itself.
    const bool idle_after_storage = jobs.source_worker.idle();

    // The template, the page size and the controls all depend on the mode, so it is settled once
    // before drawing; a tab clicked now takes effect in the next frame.
    const TerrainMode mode = terrain_mode(t);
    const std::optional<DialogTemplate> dialog = frontend_dialog(view.menu, terrain_mode_geometry(mode).dialog);
    const ui::Vec2 size = terrain_page_size(mode, view.menu);
    ui::Ui central = frontend::black_central_panel(root);
    const ui::Vec2 available = central.max_rect().size();
    ui::ScrollAreaOptions options;
    options.scroll_x = true;
    options.scroll_y = true;
    ui::ScrollArea(options).show(central, [&](ui::Ui& content) {
        const Placed page = place_page(content, available, size);
        const ui::Pos2 o = page.origin;
        // One texel a point, its corner on whole device pixels, over black.
        const ui::ImageSize bitmap_size = bitmap->second.size();
        const float ppp = ctx.pixels_per_point();
        const ui::Pos2 corner = o + ui::Vec2{0.0f, -23.0f};
        // At 1.5 pixels a point, 83 is 124.5 pixels, which rounds to 125 and gives 83.33 points. A
        // scale of zero skips the division and keeps the corner.
        const ui::Pos2 snapped =
            ppp > 0.0f ? ui::Pos2{std::round(corner.x * ppp) / ppp, std::round(corner.y * ppp) / ppp} : corner;
        const ui::Rect picture = ui::Rect::from_min_size(
            snapped, {static_cast<float>(bitmap_size.width), static_cast<float>(bitmap_size.height)});
        content.painter().rect_filled(picture, ui::CornerRadius{}, ui::Color32::kBlack);
        content.painter().image(bitmap->second.id(), picture, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);

        ui::Ui window = frontend::classic_region(content, "original-terrain", ui::Rect::from_min_size(o, page.size));
        frontend::original_template_fonts(window, dialog ? dialog->font : std::nullopt);
        const bool blocked =
            t.files_open || t.code_dialog_draft || t.name_field_open || t.pending_overwrite || t.pending_delete;
        // Set before any control is drawn, because each takes its state from the region as it is
        // created.
        if (blocked) window.set_enabled(false);
        window.painter().image(bitmap->second.id(), stretched_bitmap(o, page.size), ui::Rect{{0, 0}, {1, 1}},
                               ui::Color32::kWhite);
        window_controls(view, window, o, dialog);
    });

    // The window started a job this frame. The focused control is remembered, and the files mark
    // is cleared so that the job is not taken for one begun in the files window.
    if (idle_after_storage && !jobs.source_worker.idle()) {
        t.focus_after_job = ctx.focused();
        t.files_job_pending = false;
    }
    if (t.files_open) files_window(view, ctx);
    // Tested again and not joined by an else, since files_window may just have closed the window;
    // the named terrain dialogs then appear without a frame's gap.
    if (!t.files_open) named_terrain_dialogs(jobs, view.menu, ctx);
    landscape_code_dialog(jobs, view.menu, ctx);
    return true;
}

}  // namespace kx::client::terrain_pages
