// The Select landscape tab, drawn in the order of its dialog: the saved
// terrain row, the five cards (top left, top right, centre, bottom left,
// bottom right), "Terrain code...", "Invert terrain", the theme, water and
// type rows and the actions. The combos act in the frame they change; a
// card click and the action buttons act once the layout is finished, the
// card first.
#include "kx/client/terrain_pages/family/family_page.hpp"

#include <array>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_pages/library/library_page.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/theme_choice_row.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::terrain_pages {

// A named namespace: the pages build as one unit, whose other files have
// controls of these names.
namespace family_page_parts {

using desktop::TerrainPanel;
using frontend::dialog_control_rect;
using frontend::DialogUnits;

constexpr ui::Vec2 kFamilyLayoutOffset{3.0f, 25.0f};
// Every combo on this page is cut to this height in pixels; only its position and width come from
// the dialog.
constexpr float kComboHeight = 23.0f;
constexpr float kCardInset = 6.0f;
constexpr ui::Color32 kCardFill{245, 245, 245, 255};
constexpr std::uint8_t kNamedSaveFollowUp = 3;
constexpr std::uint8_t kClickCue = 25;
constexpr std::uint8_t kSelectCue = 24;

// The id and the place in dialog units travel together, so the rectangle and the registration with
// the layout use the same constant.
struct FamilyControl {
    std::uint32_t id;
    DialogUnits fallback;
};
constexpr FamilyControl kCurrentLabel{1025, {14, 182, 63, 8}};
constexpr FamilyControl kSavedCombo{1022, {82, 179, 133, 66}};
constexpr FamilyControl kSaveAs{1023, {222, 178, 90, 14}};
constexpr FamilyControl kDelete{1024, {317, 178, 92, 14}};
constexpr FamilyControl kEnterCode{1030, {328, 97, 82, 14}};
constexpr FamilyControl kInvert{1057, {13, 80, 62, 14}};
constexpr FamilyControl kChooseLabel{1000, {13, 117, 294, 8}};
constexpr FamilyControl kThemeLabel{1028, {328, 9, 63, 8}};
constexpr FamilyControl kThemeCombo{1019, {328, 19, 82, 82}};
constexpr FamilyControl kWaterLabel{1027, {328, 37, 63, 8}};
constexpr FamilyControl kWaterCombo{1020, {328, 46, 82, 68}};
constexpr FamilyControl kTypeLabel{1029, {328, 64, 63, 8}};
constexpr FamilyControl kTypeCombo{1021, {328, 73, 82, 49}};
constexpr FamilyControl kGenerate{1031, {328, 116, 82, 14}};
constexpr FamilyControl kPreview{1034, {328, 154, 82, 14}};
constexpr FamilyControl kEditDrawing{1032, {328, 135, 82, 14}};

// Ties a card's index in the family to the control that shows it. The two orders differ: the
// centre control shows card 0 although it is drawn third.
struct FamilyCardPlace {
    std::size_t card;
    FamilyControl control;
};
// Drawing order: top left, top right, the larger centre, bottom left, bottom right.
constexpr std::array<FamilyCardPlace, 5> kCardPlaces{{{1, {1018, {13, 7, 120, 44}}},
                                                      {4, {1012, {187, 7, 120, 44}}},
                                                      {0, {1033, {85, 61, 150, 55}}},
                                                      {3, {1016, {13, 126, 120, 44}}},
                                                      {2, {1014, {187, 127, 120, 44}}}}};

// Declared ahead of its body because family_card uses it first.
std::string card_description(const desktop::ChooserCards& family, std::size_t card, bool same_folder, bool idle);

// The values also serve as the index in the buttons' ids, which share one base name, so each must
// stay distinct, Reload included.
enum class FamilyAction : std::uint8_t { Generate = 1, Preview = 2, EditDrawing = 3, Reload = 4 };

ui::Rect family_rect(const frontend::Layout& layout, const FamilyControl& c) {
    return dialog_control_rect(layout, c.id, c.fallback);
}

// A combo keeps its template position and width and is one row high.
ui::Rect family_combo_rect(const frontend::Layout& layout, const FamilyControl& c) {
    ui::Rect r = family_rect(layout, c);
    r.max.y = r.min.y + kComboHeight;
    return r;
}

// An empty string is treated like a missing one, so no control gets a blank help text.
std::optional<std::string> family_help(const frontend::MenuPanel& menu, std::uint16_t id) {
    std::optional<std::string> text = menu.frontend_string(id);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Accepts only bytes from 0x20 to 0x7E. A single byte such as 0xE9 makes the whole label
// unprintable; an empty label passes, so callers must test for it first.
bool printable_label(std::string_view label) {
    for (const char c : label)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

// Disables and styles only the child, so the rest of the page keeps its own state.
ui::Ui family_control_region(ui::Ui& ui, ui::Id id, ui::Rect rect, bool enabled) {
    ui::Ui child = ui::child_region(ui, id, rect, {.disabled = !enabled});
    frontend::frontend_ui::apply_classic_style(child);
    return child;
}

// The saved-terrain combo: a new selection reads the library with that
// terrain (none: the library alone again) and plays the selection cue.
void saved_terrain_combo(const desktop::TerrainJobs& jobs, const frontend::Layout& layout, ui::Ui& ui, bool usable) {
    TerrainPanel& t = jobs.terrain;
    // The names are collected anew in each frame. With no library read the list stays empty, which
    // disables the combo below.
    std::vector<std::string> names;
    if (t.named_library)
        for (const terrain_editor::LibraryEntry& e : t.named_library->entries) names.push_back(e.name);
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    const ui::Rect rect = family_combo_rect(layout, kSavedCombo);
    ui::Ui field =
        family_control_region(ui, ui::Id::from_text("original-saved-terrain1022"), rect, usable && !names.empty());
    // The rows change this copy and not the panel, so the old selection is still there to compare
    // with once the combo has been drawn.
    std::optional<std::string> selection = t.selected_named_terrain;
    const ui::DropdownResponse dropdown = ui::choice_dropdown(
        field, ui::Id::from_text("original-saved-terrain-choice"), ui::WidgetText(selection.value_or(std::string())),
        [&](ui::Ui& rows) {
            for (const std::string& name : names)
                if (ui::choice_dropdown_row(rows, selection == name, ui::WidgetText(name)).clicked) selection = name;
        },
        rect.width());
    field.ctx().edit_accessible_node(dropdown.field.id, [&](ui::AccessNode& node) {
        node.label = "Current saved terrain";
        // Reads the panel, so in the frame of a change the node still gives the old name; the new
        // one follows in the next frame.
        node.value = t.selected_named_terrain.value_or(std::string());
    });
    frontend::paint_original_focus_frame(field, dropdown.field, ui::Color32::kBlack, true);
    // The ids declared since the snapshot above belong to this combo, so nothing else that takes
    // the focus may be drawn between the two.
    layout.register_declared(kSavedCombo.id, before, ui);
    // Picking the terrain that is already selected ends here, without another read and without a
    // cue.
    if (selection == t.selected_named_terrain) return;
    t.selected_named_terrain = selection;
    // The committed name follows the selection, so the two name the same terrain before the
    // library is read again.
    t.committed_name = selection.value_or(std::string());
    desktop::read_named_terrains(jobs, selection);
    jobs.request_frontend_cue(kSelectCue);
}

// The combo runs before the buttons, so a terrain picked in this frame already counts when Delete
// decides whether it is enabled.
void saved_terrain_row(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu,
                       const frontend::Layout& layout, ui::Ui& ui) {
    TerrainPanel& t = jobs.terrain;
    // All three must hold for the whole row: a free worker, nothing pending, and a library that
    // has been loaded. Until then the row is drawn disabled.
    const bool usable = jobs.source_worker.idle() && t.pending.empty() && t.library_loaded;
    (void)frontend::frontend_ui::default_font_label(ui, family_rect(layout, kCurrentLabel),
                                                    frontend_string_or(menu, 726, "Current terrain:"));
    saved_terrain_combo(jobs, layout, ui, usable);

    const bool save_enabled = usable && t.editor.current.has_value();
    const bool focus_save = save_enabled && t.focus_save_button;
    const ui::Response save =
        frontend::original_push_button(ui, family_rect(layout, kSaveAs), "original-terrain-save-as1023",
                                       frontend_string_or(menu, 724, "Save As..."), save_enabled, focus_save);
    // The request for the focus is dropped only once the button was drawn enabled and interactive,
    // so it survives the frames in which the worker is still busy.
    if (save_enabled && save.interactive) t.focus_save_button = false;
    layout.register_control(kSaveAs.id, save);
    if (save.clicked) {
        // Saving needs a current document, but not a selected saved terrain.
        desktop::commit_terrain_drafts(jobs, kNamedSaveFollowUp);
        jobs.request_frontend_cue(kClickCue);
    }
    const ui::Response del = frontend::original_push_button(
        ui, family_rect(layout, kDelete), "original-terrain-delete1024", frontend_string_or(menu, 725, "Delete"),
        usable && t.selected_named_terrain.has_value(), false);
    layout.register_control(kDelete.id, del);
    // The button only files a request; nothing is deleted in this row.
    if (del.clicked) request_named_terrain_delete(jobs);
}

// One card; true when it was clicked.
bool family_card(const desktop::TerrainJobs& jobs, const frontend::Layout& layout, ui::Ui& ui,
                 const FamilyCardPlace& place, bool same_folder, bool idle) {
    // The family must be present here. The page returns early without one, before it reaches the
    // cards.
    const desktop::ChooserCards& family = *jobs.terrain.family;
    const desktop::ChooserCard& card = family.cards[place.card];
    const ui::Rect rect = family_rect(layout, place.control);
    frontend::paint_classic_bevel(ui.painter(), rect, true, kCardFill);
    // A card from another data folder is shown but cannot be chosen, even when the worker is idle.
    const bool enabled = idle && same_folder;
    // The id uses the card's index and not its place in the drawing order, so rearranging the
    // places leaves the identities alone.
    ui::Ui region =
        ui::child_region(ui, ui::Id::with_number("original-terrain-choice", place.card), rect, {.disabled = !enabled});
    const ui::Response r =
        region.interact(rect, ui::Id::with(region.id(), std::string_view("choice")), ui::Sense::clickable());
    if (card.texture) {
        region.painter().image(card.texture->id(), rect.shrink(kCardInset), ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}},
                               ui::Color32::kWhite);
    } else {
        // Cards are numbered from 1 for the reader: card 0 without a texture shows "Landscape 1".
        // The button's accessible name below counts the same way.
        region.painter().text(rect.center(), 0, fmt::format("Landscape {}", place.card + 1),
                              frontend::frontend_ui::frontend_font(region), ui::Color32::kWhite);
    }
    if (r.has_focus()) {
        region.painter().rect_stroke(rect.shrink(2.0f), {}, ui::Stroke{3.0f, ui::Color32::kBlack},
                                     ui::StrokeKind::Inside);
        frontend::paint_original_focus_frame(region, r, ui::Color32::kBlack, true);
    }
    region.ctx().register_widget(r.id, rect,
                                 ui::WidgetInfo::labelled(ui::WidgetType::Button, enabled,
                                                          fmt::format("Choose original terrain {}", place.card + 1)));
    // The description is built in each frame because it depends on the folder and on the worker as
    // well as on the card.
    const std::string about = card_description(family, place.card, same_folder, idle);
    region.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.description = about; });
    layout.register_control(place.control.id, r);
    // The click is only reported. Choosing a variation here could change the family while the
    // other cards are still to be drawn.
    return r.clicked;
}

// The theme (row 0) or water (row 1) of the drafts; true when a row was picked.
bool family_resource_row(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu,
                         const frontend::Layout& layout, ui::Ui& ui, std::size_t row, bool enabled) {
    TerrainPanel& t = jobs.terrain;
    // One function serves both rows, so they cannot drift apart: the flag picks label, control,
    // choices, the draft's field and the help.
    const bool theme = row == 0;
    const FamilyControl& label = theme ? kThemeLabel : kWaterLabel;
    const FamilyControl& combo = theme ? kThemeCombo : kWaterCombo;
    (void)frontend::frontend_ui::default_font_label_owned(
        ui, family_rect(layout, label),
        theme ? frontend_string_or(menu, 727, "Terrain theme") : frontend_string_or(menu, 728, "Water"));
    // The choices are asked for in every frame, so the theme list follows the switch for hidden
    // themes at once.
    const std::vector<std::string> choices =
        theme ? desktop::terrain_theme_choices(jobs.data_directory, false, t.show_hidden_themes)
              : desktop::terrain_resource_choices(jobs.data_directory, "Water.dir");
    // A reference into the draft, so the assignment at the end changes the panel directly.
    std::string& current = theme ? t.draft.theme : t.draft.water;
    // Without a bundle there are no colours to refer to; a static empty map gives the reference
    // something that outlives this call.
    static const desktop::WaterColourMap kNoFamilyColours;
    const desktop::WaterColourMap& colours = menu.bundle ? menu.bundle->terrain_colours : kNoFamilyColours;
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    const ui::Rect rect = family_combo_rect(layout, combo);
    ui::Ui field = family_control_region(ui, ui::Id::with_number("terrain-family-resource", row), rect, enabled);
    // The choice is held back until the combo is finished, so every row is compared with the same
    // current value while the list is drawn.
    std::optional<std::string> picked;
    const ui::DropdownResponse dropdown = ui::choice_dropdown(
        field, ui::Id::from_text("terrain-family-choice"), ui::WidgetText(desktop::theme_row_label(current)),
        [&](ui::Ui& rows) {
            for (const std::string& choice : choices)
                if (desktop::theme_choice_row(rows, choice == current, choice, colours).clicked) picked = choice;
        },
        rect.width());
    field.ctx().edit_accessible_node(dropdown.field.id, [&](ui::AccessNode& node) {
        node.label = theme ? "Terrain theme" : "Water";
        node.value = current;
    });
    frontend::register_original_control(field, dropdown.field, family_help(menu, theme ? 604 : 605));
    frontend::paint_original_focus_frame(field, dropdown.field, ui::Color32::kBlack, true);
    layout.register_declared(combo.id, before, ui);
    // Picking the row that is already current also counts as a pick, so the caller selects the
    // resources again in that case. The saved-terrain combo behaves differently and ignores it.
    if (!picked) return false;
    current = std::move(*picked);
    return true;
}

void family_type_row(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const frontend::Layout& layout,
                     ui::Ui& ui, bool enabled) {
    TerrainPanel& t = jobs.terrain;
    (void)frontend::frontend_ui::default_font_label(ui, family_rect(layout, kTypeLabel),
                                                    frontend_string_or(menu, 729, "Landscape type"));
    // The position of a row is the stored preference: 0 random, 1 open, 2 cavern. The order
    // therefore cannot be changed for looks.
    static const std::vector<std::string> kTypeRows{"Random type", "Open terrain", "Cavern terrain"};
    // The first card's preference stands for the whole family. The caller has checked that there
    // is one.
    const std::uint8_t shown = t.family->cards[0].draft.preference;
    std::uint8_t value = shown;
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    const ui::Rect rect = family_combo_rect(layout, kTypeCombo);
    ui::Ui field = family_control_region(ui, ui::Id::from_text("terrain-family-type"), rect, enabled);
    field.set_clip_rect(rect);
    const ui::DropdownResponse dropdown =
        indexed_choice_dropdown(field, "terrain-family-type-choice", kTypeRows, value, rect.width());
    field.ctx().edit_accessible_node(dropdown.field.id, [&](ui::AccessNode& node) {
        node.label = "Landscape type";
        // A stored preference outside the three rows gives an empty value and not an access past
        // the end.
        node.value = shown < kTypeRows.size() ? kTypeRows[shown] : std::string();
    });
    frontend::paint_original_focus_frame(field, dropdown.field, ui::Color32::kBlack, true);
    layout.register_declared(kTypeCombo.id, before, ui);
    // Only a real change goes on to the family; a refused one leaves its reason in the notice.
    if (value == shown) return;
    if (auto changed = desktop::change_terrain_type(jobs, ui.ctx(), value); !changed)
        t.notice = std::move(changed.error());
}

// Takes the place of the cards and of everything below the saved-terrain row while there is no
// family.
void family_load_view(const desktop::TerrainJobs& jobs, ui::Ui& ui, ui::Pos2 o) {
    (void)frontend::sized_label(ui, ui::Rect::from_min_size(o + ui::Vec2{30.0f, 77.0f}, {570.0f, 35.0f}),
                                "Load the five original starting landscapes to choose a preview.");
    // Loading needs a data directory as well as a free worker, so the button stays disabled until
    // both are there.
    const bool enabled = jobs.source_worker.idle() && jobs.data_directory != nullptr;
    const ui::Response load =
        frontend::original_push_button(ui, ui::Rect::from_min_size(o + ui::Vec2{191.0f, 160.0f}, {254.0f, 29.0f}),
                                       "load-original-choices", "Load original landscapes", enabled, false);
    if (load.clicked) desktop::import_start_terrain_library(jobs);
}

// Builds one text from the origin, the name, the settings and the state of the card. It reads only
// its arguments, so the same call can serve outside the page.
std::string card_description(const desktop::ChooserCards& family, std::size_t card, bool same_folder, bool idle) {
    const desktop::ChooserCard& c = family.cards[card];
    const terrain_editor::TerrainSettings& s = c.draft.settings;
    const std::string_view origin = family.start_choices ? "Original starting landscape." : "Saved landscape choice.";
    std::string label;
    // Three cases in a fixed order: no name, a printable name, and a name that cannot be shown.
    // The empty case comes first because printable_label accepts an empty string.
    if (c.label.empty())
        label = "No original landscape name was supplied.";
    else if (printable_label(c.label))
        label = c.label;
    else
        label = "Original landscape name is unavailable in this display encoding.";
    // The lowest bit is replaced by the type, so the number shown always agrees with it: shape 12
    // reads 13 for a cavern, and 13 reads 12 for open terrain.
    const std::uint32_t shape = (s.shape & ~1u) | (s.cavern ? 1u : 0u);
    std::string out = fmt::format(
        "{} {} Shape code {}. Roughness {}/{}. Theme: {}. Water: {}. Prepare a complete landscape for the preview; "
        "Setup changes only after Use landscape.",
        origin, label, shape, s.roughness_first, s.roughness_second, s.theme, s.water);
    if (!c.texture) out += " Thumbnail unavailable; the checked landscape choice is retained.";
    // At most one of the two closing sentences appears. For a foreign folder the busy worker is
    // not mentioned, as waiting would not make the card usable.
    if (same_folder && !idle) out += " Another terrain or data operation is finishing.";
    if (!same_folder) out += " These choices belong to another data folder. Reload landscapes first.";
    return out;
}

// Starts any first loads, draws the saved-terrain row, and then either the load view or the full
// page. Both ways out must call finish on the layout after the last control. The order after that
// is fixed: the clicked card first, then at most one action.
void family_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui, ui::Pos2 o) {
    TerrainPanel& t = jobs.terrain;
    const bool idle = jobs.source_worker.idle();
    // The flag keeps the page from starting the restore again in every frame when there is still
    // no family.
    if (!t.family && idle && !t.family_restore_tried) desktop::load_initial_terrain_choices(jobs);

    // The dialog may be missing. The layout takes the optional as it is, and the fonts are then
    // set up with none.
    const std::optional<frontend_menu::DialogTemplate> dialog = frontend_dialog(menu, kFamilyPageDialog);
    const frontend::Layout layout(dialog, o + kFamilyLayoutOffset);
    ui::Ui page = ui::child_region(ui, ui::Id::from_text("terrain-family-page"), ui.max_rect());
    frontend::original_template_fonts(page, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(page);

    // The library is asked for once, with no terrain selected, and only when nothing is pending.
    if (!t.named_library_requested && idle && t.pending.empty()) desktop::read_named_terrains(jobs, std::nullopt);
    saved_terrain_row(jobs, menu, layout, page);
    if (!t.family) {
        family_load_view(jobs, page, o);
        layout.finish(page);
        return;
    }

    const auto& own = t.family->folder_path;
    // The folders match when both are absent or when both are present and equal. The first
    // comparison also guards the second: if the family has a folder, the jobs have one too by the
    // time it is read.
    const bool same_folder = own.has_value() == jobs.data_folder.has_value() && (!own || *own == *jobs.data_folder);
    // The card is remembered and chosen after the layout is finished, because the controls below
    // still read the family.
    std::optional<std::size_t> clicked;
    for (const FamilyCardPlace& place : kCardPlaces)
        if (family_card(jobs, layout, page, place, same_folder, idle)) clicked = place.card;

    const bool code_enabled = idle && same_folder;
    const bool focus_code = code_enabled && t.focus_code_button;
    const ui::Response code =
        frontend::original_push_button(page, family_rect(layout, kEnterCode), "original-terrain-enter-code",
                                       frontend_string_or(menu, 720, "Terrain code..."), code_enabled, focus_code);
    // Unlike the request for the save button, this one is dropped in the first frame that draws
    // the button, enabled or not.
    t.focus_code_button = false;
    page.ctx().edit_accessible_node(code.id, [](ui::AccessNode& node) { node.label = "Enter landscape code"; });
    layout.register_control(kEnterCode.id, code);
    if (code.clicked) {
        using Profile = terrain_editor::TerrainCodeProfile;
        // For the decimal profile the dialog opens with the draft's canonical code; the other
        // profiles keep the text as it was entered.
        t.code_dialog_draft = t.code_profile != Profile::Decimal ? t.landscape_code_text : t.draft.canonical_code();
        // An error left from an earlier use of the dialog is removed, so it does not open with a
        // message about another code.
        t.code_dialog_error.clear();
        t.focus_code_field = true;
        // The decimal and all other profiles open as 2; only the Windows-1252 text profile opens
        // as 3.
        t.code_dialog_profile = t.code_profile == Profile::Windows1252Text ? 3 : 2;
        jobs.request_frontend_cue(kClickCue);
    }

    // Inverting works on the current document and not on the cards, so it needs no matching data
    // folder.
    const ui::Response invert = frontend::original_push_button(
        page, family_rect(layout, kInvert), "original-terrain-invert", frontend_string_or(menu, 739, "Invert terrain"),
        idle && t.editor.current.has_value(), false);
    frontend::register_original_control(page, invert, family_help(menu, 615));
    layout.register_control(kInvert.id, invert);
    if (invert.clicked) {
        desktop::invert_terrain_drawing(jobs);
        jobs.request_frontend_cue(kClickCue);
    }
    (void)frontend::sized_label(page, family_rect(layout, kChooseLabel),
                                "Choose a landscape to prepare it for the preview.");

    const bool rows_enabled = page.enabled() && same_folder && idle;
    bool resources_changed = false;
    // The compound assignment evaluates its right side each time, so the water row is drawn even
    // after the theme has changed.
    for (std::size_t row = 0; row < 2; ++row)
        resources_changed |= family_resource_row(jobs, menu, layout, page, row, rows_enabled);
    if (resources_changed) {
        // Both rows are drawn before the resources are selected, so a change in either or both
        // leads to one selection.
        if (auto selected = desktop::select_terrain_resources(jobs); !selected) t.notice = std::move(selected.error());
    }
    // The family is tested again because the selection above may have changed the panel, and the
    // type row reads its first card without a check.
    if (t.family) family_type_row(jobs, menu, layout, page, rows_enabled);

    if (!same_folder)
        (void)frontend::sized_label(page, ui::Rect::from_min_size(o + ui::Vec2{27.0f, 318.0f}, {442.0f, 27.0f}),
                                    "These choices belong to another data folder. Reload them first.");

    std::optional<FamilyAction> action;
    // Each entry holds the action, a pointer to its control, the string's number, the text beside
    // it and an optional help number. Generate has no help, so the loop does not register any for
    // it.
    const std::array<
        std::tuple<FamilyAction, const FamilyControl*, std::uint16_t, std::string_view, std::optional<std::uint16_t>>,
        3>
        buttons{{{FamilyAction::Generate, &kGenerate, 721, "Generate", std::nullopt},
                 {FamilyAction::Preview, &kPreview, 723, "Preview", 610},
                 {FamilyAction::EditDrawing, &kEditDrawing, 722, "Edit drawing", 609}}};
    for (const auto& [kind, control, string, fallback, help] : buttons) {
        const ui::Response r = frontend::indexed_caption_button(
            page, family_rect(layout, *control), "original-terrain-browser-action", static_cast<std::uint32_t>(kind),
            frontend_string_or(menu, string, fallback), idle, false);
        if (kind == FamilyAction::Generate)
            page.ctx().edit_accessible_node(r.id, [](ui::AccessNode& node) { node.label = "Refresh variations"; });
        if (help) frontend::register_original_control(page, r, family_help(menu, *help));
        layout.register_control(control->id, r);
        // Only noted here. If two buttons reported a click in one frame, the later one would win.
        if (r.clicked) action = kind;
    }
    // Needs only a free worker. It stays enabled for a foreign folder, as reloading is what the
    // message for that case asks for.
    const ui::Response reload = frontend::indexed_caption_button(
        page, ui::Rect::from_min_size(layout.origin() + ui::Vec2{492.0f, 333.0f}, {123.0f, 23.0f}),
        "original-terrain-browser-action", static_cast<std::uint32_t>(FamilyAction::Reload), "Reload landscapes", idle,
        false);
    if (reload.clicked) action = FamilyAction::Reload;

    layout.finish(page);

    // The buttons above were drawn before this call, so they show the family as it was before the
    // choice.
    if (clicked) desktop::choose_terrain_variation(jobs, *clicked);
    if (!action) return;
    switch (*action) {
        case FamilyAction::Generate: desktop::refresh_terrain_variations(jobs, page.ctx()); break;
        // Preview and Edit drawing start no job. They only switch the tab flags, and the next
        // drawing follows them; both leave the choice tab.
        case FamilyAction::Preview:
            t.drawing_tab = false;
            t.landscape_choice_tab = false;
            break;
        case FamilyAction::EditDrawing:
            t.drawing_tab = true;
            t.landscape_choice_tab = false;
            break;
        case FamilyAction::Reload: desktop::import_start_terrain_library(jobs); break;
    }
}

}  // namespace family_page_parts

// Gives callers outside the named namespace the text that the cards use, so the two cannot differ.
std::string family_card_description(const desktop::ChooserCards& family, std::size_t card, bool same_folder,
                                    bool idle) {
    return family_page_parts::card_description(family, card, same_folder, idle);
}

void terrain_family_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                         ui::Pos2 origin) {
    family_page_parts::family_page(jobs, menu, ui, origin);
}

}  // namespace kx::client::terrain_pages
