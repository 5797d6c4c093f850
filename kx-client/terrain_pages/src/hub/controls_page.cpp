// The column is drawn top to bottom every frame from the panel. Everything
// that edits the terrain sits in one region disabled while a terrain job
// runs; the notice, the library, the status lines and the preview stay
// outside it. A control that starts a job hands its focus to the storage
// step, which gives it back when the job is over.
#include "kx/client/terrain_pages/hub/controls_page.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_pages/drawing/drawing_canvas.hpp"
#include "kx/client/terrain_pages/files/code_controls.hpp"
#include "kx/client/terrain_pages/files/files_page.hpp"
#include "kx/client/terrain_pages/library/library_page.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_strokes.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/image.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::terrain_pages {

namespace {

// Draws the hub column, from importing and code settings through brush and drawing to saving,
// applying and the preview. The sections work on the shared panel in jobs.terrain; quick edits
// change its editor at once, while longer work is started as a job. The page compares the worker's
// state before and after the controls to notice that one of them started a job. The size and
// caption helpers for the preview compute their result from their arguments alone.
constexpr float kColumnHeadingSize = 22.0f;
constexpr ui::Duration kBusyRepaint{0, 100'000'000};
// These three numbers go to commit_terrain_drafts and tell apart a plain save, an apply to setup
// and a keep with return to the Library. They share one parameter, so they must stay distinct.
constexpr std::uint8_t kSaveFollowUp = 2;
constexpr std::uint8_t kApplyFollowUp = 1;
constexpr std::uint8_t kKeepFollowUp = 4;
constexpr float kPreviewMaxWidth = 1920.0f;
constexpr float kCanvasMaxWidth = 1920.0f;

void column_label(ui::Ui& ui, std::string_view text) { ui::Label(ui::WidgetText(text)).ui(ui); }

// The id comes from the parent's id and the key, so a section keeps its identity when something
// above it appears or disappears. Keys must differ within one parent. Without a layout the choice
// is left to new_child.
void section(ui::Ui& ui, std::string_view key, const std::function<void(ui::Ui&)>& body,
             std::optional<ui::UiLayout> layout = std::nullopt) {
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), key);
    options.layout = layout;
    ui::Ui child = ui.new_child(options);
    body(child);
    ui.reserve(child.min_rect().size());
}

// Sets no id of its own, which is why action_rows puts its rows inside keyed sections.
void wrapping_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& body) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui row = ui.new_child(options);
    body(row);
    ui.reserve(row.min_rect().size());
}

// Draws the caption and a number field that edits the value in place. The range also holds for
// typed input: with limits 1 and 80, a brush radius of 200 ends as 80. The field is tied to its
// caption for accessibility and kept in view.
template <typename T>
void labelled_number(ui::Ui& ui, std::string_view caption, T& value, T low, T high) {
    const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(ui);
    ui::NumericField<T> field(value);
    field.label = std::string(caption);
    field.range = std::pair{low, high};
    field.clamp_always = true;
    const ui::Response r = ui::numeric_field(ui, field).labelled_by(label.id);
    keep_terrain_control_visible(ui, r);
}

void brush_toolbar(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool busy) {
    desktop::TerrainPanel& t = jobs.terrain;
    const bool document = t.editor.current.has_value();
    // The choice rows work on a number, so the flag is turned into 0 or 1 for them and back
    // afterwards.
    std::uint8_t erase = t.brush_erase ? 1 : 0;
    (void)terrain_choice_row(ui, erase, 0, "Paint solid terrain");
    (void)terrain_choice_row(ui, erase, 1, "Erase terrain");
    t.brush_erase = erase != 0;
    labelled_number<std::uint16_t>(ui, "Brush radius (terrain pixels)", t.brush_radius, 1, 80);
    // One loop serves both buttons, since the flag that picks the caption and the stack is also
    // the argument of undo_redo. The stacks are looked at on each pass, so the redo button already
    // sees what an undo click has just done.
    for (const bool undo : {true, false}) {
        const bool enabled = undo ? !t.editor.undo.empty() : !t.editor.redo.empty();
        if (terrain_button(ui, undo ? "Undo terrain change" : "Redo terrain change", enabled).clicked) {
            t.editor.undo_redo(undo);
            jobs.refresh_terrain_drafts();
        }
    }
    if (terrain_button(ui, "Invert terrain", !busy && document).clicked) desktop::invert_terrain_drawing(jobs);
}

// Offers the brush in two ways: on the canvas, and through number fields with a button for those
// who cannot drag. Both use the one cursor in the panel.
void drawing_section(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    ui::Label(ui::WidgetText("Edit terrain drawing").with_size(kColumnHeadingSize)).ui(ui);
    column_label(ui,
                 "White = solid terrain · black = empty space. Drag to draw. Keyboard: focus the drawing, move with "
                 "arrows, press Enter or Space. Controller: adjust the labelled X/Y controls and activate Use brush "
                 "at cursor.");
    wrapping_row(ui, [&](ui::Ui& row) {
        // The upper limit is the last pixel index, one less than the drawing size.
        labelled_number<std::int32_t>(row, "Drawing cursor X", t.drawing_cursor.x, 0,
                                      terrain_editor::kDrawingWidth - 1);
        labelled_number<std::int32_t>(row, "Drawing cursor Y", t.drawing_cursor.y, 0,
                                      terrain_editor::kDrawingHeight - 1);
        // Start and end of the stroke are the same point, so the click makes a single dab at the
        // cursor.
        if (terrain_button(row, "Use brush at cursor", t.editor.current.has_value()).clicked)
            desktop::apply_terrain_stroke(t, t.drawing_cursor, t.drawing_cursor, true);
    });
    // The column is as tall as its content, so the canvas gets a region as
    // tall as the drawing's shape at the column's width.
    const float spacing = ui.style().item_spacing.y;
    // Kept at 1 or more so that the height worked out from it does not fall to zero or below in a
    // very narrow column.
    const float width = std::clamp(ui.available_width(), 1.0f, kCanvasMaxWidth);
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), std::string_view("terrain-drawing-canvas"));
    // The float width is multiplied first, so the division is not cut to whole numbers. For a 1920
    // by 696 drawing shown 960 wide the height is 348, plus two item spacings.
    options.max_rect = ui::Rect::from_min_size(
        ui.cursor(), {ui.available_width(),
                      width * terrain_editor::kDrawingHeight / terrain_editor::kDrawingWidth + 2.0f * spacing});
    ui::Ui canvas = ui.new_child(options);
    terrain_drawing_canvas(jobs, canvas);
    ui.reserve(canvas.min_rect().size());
}

// No button here tests for a running job, because the caller draws them inside the region that is
// disabled then. Preview, apply and keep need a current document. The setup flag decides whether
// the apply or the keep button is shown, never both.
void action_rows(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool from_setup) {
    const bool document = jobs.terrain.editor.current.has_value();
    section(ui, "terrain-preview-actions", [&](ui::Ui& row) {
        wrapping_row(row, [&](ui::Ui& r) {
            if (terrain_button(r, "Update terrain preview", document).clicked)
                desktop::start_terrain_generation(jobs, -1, 0);
            if (terrain_button(r, "New empty drawing", true).clicked) (void)select_empty_terrain_drawing(jobs);
        });
    });
    (void)ui.separator();
    section(ui, "terrain-primary-actions", [&](ui::Ui& row) {
        wrapping_row(row, [&](ui::Ui& r) {
            if (terrain_button(r, "Save terrain", true).clicked) desktop::commit_terrain_drafts(jobs, kSaveFollowUp);
            if (terrain_button(r, "Restore saved terrain", true).clicked) desktop::load_saved_terrain(jobs);
            if (from_setup) {
                if (terrain_button(r, "Apply terrain to setup", document).clicked)
                    desktop::commit_terrain_drafts(jobs, kApplyFollowUp);
            } else if (terrain_button(r, "Keep terrain and return to Library", document).clicked) {
                desktop::commit_terrain_drafts(jobs, kKeepFollowUp);
            }
            if (terrain_button(r, "Cancel terrain edits", true).clicked) jobs.go_back();
        });
    });
}

// Draws nothing without a document. The second line compares the saved document with the current
// one instead of keeping a changed flag, so it also holds after an undo.
void status_lines(const desktop::TerrainPanel& t, ui::Ui& ui) {
    if (!t.editor.current) return;
    column_label(ui, t.editor.current->needs_update
                         ? "Drawing changed. Update preview, Apply or Save to texture these edits."
                         : "Complete terrain ready for Setup.");
    column_label(ui, t.editor.saved && *t.editor.saved == *t.editor.current
                         ? "Saved terrain unchanged."
                         : "Terrain has not been saved to your user folder.");
}

}  // namespace

// Fits the preview to the column without enlarging it past 1920. With a 1920 by 696 drawing, 960
// gives 960 by 348, 3000 gives 1920 by 696, and a negative width gives an empty size.
ui::Vec2 hub_preview_size(float available) {
    const float width = std::clamp(available, 0.0f, kPreviewMaxWidth);
    return {width, width * static_cast<float>(terrain_editor::kDrawingHeight) /
                       static_cast<float>(terrain_editor::kDrawingWidth)};
}

// Says what the installed picture shows and whether it still fits the editor. The low byte of kind
// selects the sort of picture, and for generated previews the higher bits carry the inputs it was
// made from.
std::string hub_preview_caption(const desktop::TerrainPanel& panel) {
    const desktop::InstalledTerrainPreview& p = panel.preview;
    const auto& current = panel.editor.current;
    const std::uint64_t kind = p.kind & 0xff;
    // The landscape is tested for being set before the comparison, since two unset ones would
    // count as equal.
    if (kind == desktop::kPreviewComplete) {
        // The picture counts only for the very landscape buffer it was made from.
        if (current && !current->needs_update && p.landscape && p.landscape == current->landscape)
            return "Complete terrain appearance";
        return "Previous complete appearance (the current terrain differs)";
    }
    // An imported drawing is matched by the editor's revision instead of by a buffer, so it counts
    // as previous once the revision has moved on.
    if (kind == 1) {
        if (p.revision == panel.editor.revision)
            return "Imported drawing preview (prepare complete terrain before Apply)";
        return "Previous imported drawing preview (the drawing or controls changed)";
    }
    // The code sits in bits 32 to 63 and the two roughness values in bits 8 to 15 and 16 to 23. A
    // kind built from code 5 with 3 and 7 therefore reads "code 5, roughness 3/7". Kinds other
    // than the shape one are captioned as thumbnails.
    const auto code = static_cast<std::uint32_t>(p.kind >> 32);
    const auto first = static_cast<std::uint8_t>(p.kind >> 8 & 0xff);
    const auto second = static_cast<std::uint8_t>(p.kind >> 16 & 0xff);
    return fmt::format("{} preview from code {}, roughness {}/{} (this preview does not select a complete landscape)",
                       kind == desktop::kPreviewShape ? "Shape" : "Thumbnail", code, first, second);
}

void terrain_controls_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                           bool from_setup) {
    desktop::TerrainPanel& t = jobs.terrain;
    column_label(ui, t.notice);
    named_terrain_library_page(jobs, menu, ui);
    if (!jobs.source_worker.idle()) {
        column_label(ui, kHubBusyText);
        if (!t.pending.empty() && desktop::terrain_operation_cancellable(t.pending) &&
            terrain_button(ui, "Cancel terrain operation", true).clicked)
            desktop::cancel_terrain_operation(jobs);
        // Asks for another frame while the job runs, so that its end shows up without the user
        // having to move or type.
        ui.ctx().request_repaint_after(kBusyRepaint);
    }
    // Read after the library and the cancel button, so a job started by the library in this frame
    // already disables the region below.
    const bool busy = !jobs.source_worker.idle();

    ui::UiOptions outer_options;
    outer_options.id = ui::Id::with(ui.id(), std::string_view("terrain-interactive-controls"));
    outer_options.disabled = busy;
    ui::Ui outer = ui.new_child(outer_options);
    {
        // The inner ui holds the sections and the outer one carries the disabled state. Sizes are
        // passed up in order, inner to outer and outer to the page, each after its content has
        // been drawn.
        ui::Ui inner = outer.new_child();
        section(inner, "terrain-browser", [&](ui::Ui& s) { terrain_import_browser(jobs, s); });
        section(inner, "terrain-generation-controls", [&](ui::Ui& s) { landscape_code_controls(jobs, s); });
        (void)inner.separator();
        section(
            inner, "terrain-brush-toolbar", [&](ui::Ui& s) { brush_toolbar(jobs, s, busy); },
            ui::UiLayout{false, true});
        section(inner, "terrain-drawing", [&](ui::Ui& s) { drawing_section(jobs, s); });
        action_rows(jobs, inner, from_setup);
        outer.reserve(inner.min_rect().size());
    }
    ui.reserve(outer.min_rect().size());

    // Not busy before the controls but busy now means that one of them started a job in this
    // frame. The focus has to be noted here, because from the next frame on the region that holds
    // it is disabled.
    if (!busy && !jobs.source_worker.idle()) t.focus_after_job = ui.ctx().focused();
    status_lines(t, ui);
    if (t.preview.installed && t.preview.texture) {
        // One caption serves as the visible line and as the accessible label of the image, so the
        // two cannot differ.
        const std::string caption = hub_preview_caption(t);
        column_label(ui, caption);
        const ui::Response image = ui::Image(t.preview.texture->id(), hub_preview_size(ui.available_width())).ui(ui);
        ui.ctx().edit_accessible_node(image.id, [&](ui::AccessNode& node) { node.label = caption; });
    }
}

}  // namespace kx::client::terrain_pages
