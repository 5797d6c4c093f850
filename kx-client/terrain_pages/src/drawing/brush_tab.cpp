// The tab draws its controls in the brush dialog's order. While a terrain
// job runs the controls are drawn disabled and the previews as usual; the
// radius follows the diameter on every frame the tab is drawn, so a radius
// chosen elsewhere gives way to the tab's.
#include "kx/client/terrain_pages/drawing/brush_tab.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_pages/drawing/drawing_canvas.hpp"
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::terrain_pages {

namespace {

using frontend::DialogUnits;

// Each control keeps its dialog id and its place in dialog units side by side, so
// dialog_control_rect gets both from one constant and a control's id is written only once for
// placing and registering it. The preview, the labels and the overview box use the id for their
// place alone; the bar, the type field and the canvas are also registered with the layout under
// it.
struct TabControl {
    std::uint32_t id;
    DialogUnits fallback;
};
constexpr TabControl kDiameterLabel{1065, {7, 8, 132, 8}};
constexpr TabControl kDiameterBar{1052, {7, 19, 135, 19}};
constexpr TabControl kBrushPreview{1051, {151, 7, 68, 68}};
constexpr TabControl kOverviewBox{1064, {225, 3, 171, 72}};
constexpr TabControl kTypeLabel{1066, {33, 43, 93, 8}};
constexpr TabControl kTypeField{1019, {31, 54, 87, 52}};
constexpr TabControl kAppearance{1055, {230, 12, 160, 58}};
constexpr TabControl kCanvas{1050, {7, 105, 391, 125}};
// The type field takes its position and width from the dialog but this height in pixels, whatever
// height the control has there.
constexpr float kTypeFieldHeight = 23.0f;
constexpr std::uint8_t kDiameterCue = 16;
constexpr std::uint8_t kActionCue = 25;
constexpr std::uint8_t kSaveFollowUp = 2;

// The seven actions in their order; a template control or, for the three
// the template lacks, a place on the row under the canvas.
struct Action {
    // Zero also switches off the help text and the registration with the layout, so an action
    // without a control needs no description.
    std::uint32_t control;  // 0: none
    DialogUnits fallback;
    // Zero means that no string is looked up and text is the caption as it stands; otherwise text
    // is what frontend_string_or gets beside the string's number.
    std::uint16_t string;
    std::string_view text;
    std::uint16_t description;
};
// The position in this array is the action's number: action_enabled and run_action test it
// directly, and it forms the button's id. Moving or inserting an entry means changing both
// functions with it.
constexpr std::array<Action, 7> kActions{{{0, {}, 0, "Undo", 0},
                                          {0, {}, 0, "Redo", 0},
                                          {1034, {163, 87, 72, 14}, 723, "Update preview", 610},
                                          {0, {}, 0, "Save terrain", 0},
                                          {1054, {9, 87, 72, 14}, 740, "Clear drawing", 616},
                                          {1056, {9, 71, 72, 14}, 738, "Fill drawing", 614},
                                          {1057, {86, 87, 72, 14}, 739, "Invert terrain", 615}}};

ui::Rect brush_rect(const frontend::Layout& layout, const TabControl& c) {
    return frontend::dialog_control_rect(layout, c.id, c.fallback);
}

// An empty string counts as no help, so callers have one case to test and never put a blank
// description on a control.
std::optional<std::string> brush_help(const frontend::MenuPanel& menu, std::uint16_t id) {
    std::optional<std::string> text = menu.frontend_string(id);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The child region carries the disabled state and the classic style, so neither leaks into the
// controls drawn after it on the parent.
ui::Ui brush_region(ui::Ui& ui, ui::Id id, ui::Rect rect, bool enabled) {
    ui::Ui child = ui::child_region(ui, id, rect, {.disabled = !enabled});
    frontend::frontend_ui::apply_classic_style(child);
    return child;
}

// Draws the bar on a copy of the diameter, then writes diameter and radius back together. This
// runs even when nothing was moved, which is why the two always agree once the bar has been drawn.
void diameter_bar(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                  const frontend::Layout& layout, bool enabled) {
    desktop::TerrainPanel& t = jobs.terrain;
    (void)frontend::frontend_ui::default_font_label_owned(ui, brush_rect(layout, kDiameterLabel),
                                                          frontend_string_or(menu, 741, "Brush diameter"));
    // An unset diameter starts from the default and is stored at the end of the function, so it is
    // unset only until the first drawing.
    const std::int32_t before = t.brush_diameter.value_or(kBrushDiameterDefault);
    std::int32_t value = before;
    const ui::Rect bar_rect = brush_rect(layout, kDiameterBar);
    ui::Ui bar =
        brush_region(ui, ui::Id::from_str_index("dialog-template-control", kDiameterBar.id), bar_rect, enabled);
    // The bar spans the control, as high as it.
    auto style = std::make_shared<ui::Style>(bar.style());
    style->slider_width = bar_rect.width();
    style->interact_size.y = bar_rect.height();
    bar.set_style(std::move(style));
    ui::Trackbar spec(value, kBrushDiameterMin, kBrushDiameterMax);
    spec.clamp = true;  // no caption beside the bar: the label above names it
    const ui::Response r = ui::trackbar(bar, spec);
    // The label above is a separate widget, so the bar needs a name of its own for accessibility.
    // It is fixed text and does not follow the menu's string.
    bar.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.label = "Brush diameter"; });
    frontend::register_original_control(bar, r, brush_help(menu, 612));
    frontend::paint_original_focus_frame(bar, r, ui::Color32::kBlack, false);
    layout.register_control(kDiameterBar.id, r);
    // The clamp comes before the narrowing to 16 bits and also covers a stored diameter that was
    // already out of range.
    value = std::clamp<std::int32_t>(value, kBrushDiameterMin, kBrushDiameterMax);
    t.brush_diameter = static_cast<std::uint16_t>(value);
    // Whole-number division drops the half: a diameter of 15 gives a radius of 7, the same as 14.
    t.brush_radius = static_cast<std::uint16_t>(value / 2);
    // The comparison is with the value from before the clamp, so a stored diameter that had to be
    // brought into range plays the cue once as well, in the frame that corrects it.
    if (value != before) jobs.request_frontend_cue(kDiameterCue);
}

// The two radio buttons share one flag. Their group is placed by pixel offsets from the tab's
// origin and not through the dialog layout.
void brush_tool(desktop::TerrainPanel& t, ui::Ui& ui, ui::Pos2 origin, bool enabled) {
    ui::Ui group = brush_region(ui, ui::Id::from_text("original-brush-tool"),
                                ui::Rect::from_min_size(origin + ui::Vec2{19.0f, 465.0f}, {205.0f, 42.0f}), enabled);
    const ui::Response paint = ui::RadioButton(!t.brush_erase, ui::WidgetText("Paint solid terrain")).ui(group);
    frontend::paint_original_focus_frame(group, paint, ui::Color32::kBlack, false);
    const ui::Response erase = ui::RadioButton(t.brush_erase, ui::WidgetText("Erase terrain")).ui(group);
    frontend::paint_original_focus_frame(group, erase, ui::Color32::kBlack, false);
    // Each button sets a fixed value instead of toggling, so clicking the selected one again
    // changes nothing. Both were drawn from the old flag, so the mark moves in the next frame.
    if (paint.clicked) t.brush_erase = false;
    if (erase.clicked) t.brush_erase = true;
}

// The brush at a point a terrain pixel, cut by the preview's frame.
void brush_preview(const desktop::TerrainPanel& t, const frontend::MenuPanel& menu, ui::Ui& ui,
                   const frontend::Layout& layout) {
    const ui::Rect rect = brush_rect(layout, kBrushPreview);
    frontend::paint_classic_bevel(ui.painter(), rect, true, ui::Color32::kWhite);
    const std::uint16_t diameter = t.brush_diameter.value_or(kBrushDiameterDefault);
    // The clip leaves two pixels for the bevel, so a brush larger than the box is cut off at its
    // inner edge and not scaled down. The radius is halved in whole numbers as in diameter_bar, so
    // the circle shows the radius that strokes get: a diameter of 15 is drawn with radius 7.
    ui.painter()
        .with_clip_rect(rect.shrink(2.0f).intersect(ui.clip_rect()))
        .circle_filled(rect.center(), static_cast<float>(diameter / 2), ui::Color32::kBlack);
    const ui::Id id = ui::Id::with(ui.id(), std::string_view("brush-diameter-preview"));
    // The preview reacts to nothing but hovering; the interaction is there to give it a response
    // whose accessible node can carry the diameter and the help.
    const ui::Response r = ui.interact(rect, id, ui::Sense::hover());
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, ""));
    const std::optional<std::string> help = brush_help(menu, 619);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = "Brush diameter preview";
        // The text gives the full diameter, so 15 reads as 15 pixels although the circle beside it
        // has a radius of 7.
        node.value = std::to_string(diameter) + " pixels";
        if (help) node.description = *help;
    });
}

// A changed type goes into the document with the drawing kept; a decimal
// shape code takes the type as its lowest bit.
void landscape_type(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                    const frontend::Layout& layout, bool enabled) {
    desktop::TerrainPanel& t = jobs.terrain;
    (void)frontend::frontend_ui::default_font_label_owned(ui, brush_rect(layout, kTypeLabel),
                                                          frontend_string_or(menu, 729, "Landscape type"));
    ui::Rect rect = brush_rect(layout, kTypeField);
    rect.max.y = rect.min.y + kTypeFieldHeight;
    ui::Ui field = brush_region(ui, ui::Id::from_text("drawing-landscape-type"), rect, enabled);
    const std::vector<std::string> rows{frontend_string_or(menu, 501, "Open terrain"),
                                        frontend_string_or(menu, 502, "Cavern terrain")};
    // The old type is kept because the draft is overwritten below, and the difference between the
    // two decides whether the document is edited at all.
    const bool before = t.draft.cavern;
    std::uint8_t kind = before ? 1 : 0;
    const ui::DropdownResponse r = indexed_choice_dropdown(field, "drawing-landscape-kind", rows, kind, rect.width());
    // The text is copied out after the dropdown has run, so the accessible value is the type just
    // picked. A number past the rows would fall back to the first.
    const std::string shown = rows[kind < rows.size() ? kind : 0];
    const std::optional<std::string> help = brush_help(menu, 613);
    field.ctx().edit_accessible_node(r.field.id, [&](ui::AccessNode& node) {
        node.label = "Drawing landscape type";
        node.value = shown;
        if (help) node.description = *help;
    });
    frontend::paint_original_focus_frame(field, r.field, ui::Color32::kBlack, false);
    layout.register_control(kTypeField.id, r.field);
    t.draft.cavern = kind == 1;
    // Without this return the document would be edited and the drafts refreshed in every frame the
    // tab is drawn.
    if (t.draft.cavern == before) return;

    // Only the decimal profile has the type in its number; the text of any other profile is passed
    // on unchanged.
    if (t.code_profile == terrain_editor::TerrainCodeProfile::Decimal) {
        // Clearing the lowest bit and setting it from the type leaves the rest of the shape alone:
        // 6 becomes 7 for a cavern, and 7 becomes 6 for open terrain. Text that does not parse is
        // left as it is.
        if (auto code = terrain_editor::parse_code(t.landscape_code_text))
            t.landscape_code_text = std::to_string((*code & ~1u) | (t.draft.cavern ? 1u : 0u));
    }
    // The flag that keeps the drawing is set on a copy, so the panel's own draft does not switch
    // to drawing mode through this edit.
    terrain_editor::TerrainSettings settings = t.draft;
    settings.drawing_mode = true;
    // A refused edit leaves its reason in the notice and skips the refresh of the drafts below.
    if (auto edited = t.editor.edit_settings_with_code(settings, t.code_profile, t.landscape_code_text); !edited) {
        t.notice = std::move(edited.error());
        return;
    }
    jobs.refresh_terrain_drafts();
}

// Undo and redo ask only their own history; every other action needs a document to work on.
// Whether the worker is free is tested by the caller.
bool action_enabled(const desktop::TerrainPanel& t, std::size_t k) {
    if (k == 0) return !t.editor.undo.empty();
    if (k == 1) return !t.editor.redo.empty();
    return t.editor.current.has_value();
}

// Takes the position in kActions. The caller has checked that the action is enabled, so nothing is
// tested again here.
void run_action(const desktop::TerrainJobs& jobs, std::size_t k) {
    desktop::TerrainPanel& t = jobs.terrain;
    switch (k) {
        case 0:
        case 1:
            // The argument is true for undo, so number 0 undoes and number 1 redoes. The drafts
            // are refreshed afterwards because the current document may now have other settings.
            t.editor.undo_redo(k == 0);
            jobs.refresh_terrain_drafts();
            return;
        case 2:  // the cue waits for the worker the generation takes
            desktop::start_terrain_generation(jobs, -1, 0);
            jobs.request_frontend_cue(kActionCue);
            return;
        // Saving requests no cue of its own here, unlike generating, filling and inverting.
        case 3: desktop::commit_terrain_drafts(jobs, kSaveFollowUp); return;
        case 4:
        case 5:
            jobs.request_frontend_cue(kActionCue);
            // Number 4 clears and number 5 fills; both are the same operation with a different
            // byte.
            fill_terrain_drawing(jobs, k == 5);
            return;
        // Number 6 is the only one that gets here, since the caller passes positions from
        // kActions.
        default: jobs.request_frontend_cue(kActionCue); desktop::invert_terrain_drawing(jobs);
    }
}

void action_buttons(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                    const frontend::Layout& layout, ui::Pos2 origin, bool idle) {
    desktop::TerrainPanel& t = jobs.terrain;
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    // The click is only noted in the loop and run after it, so all seven buttons are drawn from
    // the same state. Running an undo at once could enable Redo halfway through the row.
    std::optional<std::size_t> pressed;
    for (std::size_t k = 0; k < kActions.size(); ++k) {
        const Action& a = kActions[k];
        frontend::frontend_ui::CaptionButtonSpec spec;
        spec.font = font;
        // The button gets the whole condition here because it is drawn on the tab itself and not
        // in a disabled child region.
        spec.enabled = idle && ui.enabled() && action_enabled(t, k);
        // Actions without a control are spaced by their number, 84 pixels apart: Undo at 19, Redo
        // at 103 and Save terrain at 271. The place at 187 stays empty, as number 2 has a control
        // in the dialog.
        spec.rect = a.control != 0
                        ? frontend::dialog_control_rect(layout, a.control, a.fallback)
                        : ui::Rect::from_min_size(origin + ui::Vec2{19.0f + 84.0f * static_cast<float>(k), 435.0f},
                                                  {80.0f, 24.0f});
        spec.caption = a.string != 0 ? frontend_string_or(menu, a.string, a.text) : std::string(a.text);
        // The id comes from the number and not from the caption, so a different caption text
        // leaves the button's identity alone.
        const ui::Response r = frontend::frontend_ui::caption_button(
            ui, ui::Id::from_str_index("original-terrain-action", static_cast<std::uint32_t>(k)), spec);
        if (a.control != 0) {
            frontend::register_original_control(ui, r, brush_help(menu, a.description));
            layout.register_control(a.control, r);
        }
        // The enabled flag is tested again so that a click reported for a disabled button runs
        // nothing.
        if (r.clicked && spec.enabled) pressed = k;
    }
    if (pressed) run_action(jobs, *pressed);
}

void canvas_region(const desktop::TerrainJobs& jobs, ui::Ui& ui, const frontend::Layout& layout, bool enabled) {
    ui::Ui region = brush_region(ui, ui::Id::from_str_index("dialog-template-control", kCanvas.id),
                                 brush_rect(layout, kCanvas), enabled);
    // The focus ids are noted before the canvas is drawn, so that register_declared can tell which
    // ones the canvas added and file them under this control.
    const std::vector<ui::Id> before = region.ctx().declared_focus_ids();
    terrain_drawing_canvas(jobs, region);
    layout.register_declared(kCanvas.id, before, region);
}

}  // namespace

// Replaces the whole drawing by importing an image of one repeated byte. It makes its own checks
// because it can be called from outside this tab: while the worker is busy, an operation is open
// or there is no document, it returns without touching the notice.
void fill_terrain_drawing(const desktop::TerrainJobs& jobs, bool solid) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle() || t.editor.operation || !t.editor.current) return;
    // Each byte is the same, all ones for solid and all zeros for empty, so the buffer needs no
    // layout by rows.
    auto image = terrain::MonoImage::create(
        terrain_editor::kDrawingWidth, terrain_editor::kDrawingHeight,
        std::vector<std::uint8_t>(terrain_editor::kDrawingBytes, solid ? std::uint8_t{0xFF} : std::uint8_t{0x00}));
    if (!image) return;
    // A refused import shows its reason and leaves the stroke state and the drafts alone.
    if (auto imported = t.editor.import_drawing(*image); !imported) {
        t.notice = std::move(imported.error());
        return;
    }
    // The old stroke ends with the old drawing. If it stayed active, the next drag would be joined
    // to a last point that belongs to the replaced image.
    t.stroke_active = false;
    jobs.refresh_terrain_drafts();
    desktop::sync_family_centre(t);
    // The text is set last, so it stands over whatever the steps before it may have put in the
    // notice.
    t.notice = std::string(solid ? kDrawingFilledText : kDrawingClearedText);
}

// Order matters beyond the look. The bar comes before the preview, so the circle shows this
// frame's diameter; the type and the actions come before the canvas, so the canvas finds the
// document they have just changed.
void terrain_brush_tab(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                       const frontend::Layout& layout, ui::Pos2 origin) {
    desktop::TerrainPanel& t = jobs.terrain;
    const bool idle = jobs.source_worker.idle();
    // The state is read once for the controls; the previews are not given it. The action row takes
    // idle instead, because it joins it with the tab's own state button by button.
    const bool enabled = idle && ui.enabled();
    diameter_bar(jobs, menu, ui, layout, enabled);
    brush_tool(t, ui, origin, enabled);
    brush_preview(t, menu, ui, layout);
    paint_classic_text_box(ui, brush_rect(layout, kOverviewBox), frontend_string_or(menu, 734, "Overview"),
                           frontend::frontend_ui::frontend_font(ui), false);
    landscape_type(jobs, menu, ui, layout, enabled);
    terrain_appearance_preview(t, ui, brush_rect(layout, kAppearance));
    action_buttons(jobs, menu, ui, layout, origin, idle);
    canvas_region(jobs, ui, layout, enabled);
}

}  // namespace kx::client::terrain_pages
