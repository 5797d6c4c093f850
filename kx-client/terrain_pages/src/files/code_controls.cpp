// Every rule here compares with a copy of the drafts taken before the first
// control is drawn, so the order of the controls does not change what a
// frame's edits do. Typing errors are silent: a code that does not read
// leaves the drafts and the document as they were.
#include "kx/client/terrain_pages/files/code_controls.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::terrain_pages {

namespace {

using terrain_editor::TerrainCodeProfile;
using terrain_editor::TerrainSettings;

constexpr float kHeadingSize = 22.0f;
constexpr float kNoteSize = 11.0f;

// Canonical and OriginalText share one caption, so the field reads the same when typing or a
// roughness edit moves between them. Windows1252Text leaves the switch by break and takes the
// final return, which also catches a value outside the enumerators.
std::string_view profile_name(TerrainCodeProfile profile) {
    switch (profile) {
        case TerrainCodeProfile::Decimal: return "Decimal seed";
        case TerrainCodeProfile::Canonical:
        case TerrainCodeProfile::OriginalText: return "Original text";
        case TerrainCodeProfile::Windows1252Text: break;
    }
    return "Original text (Windows-1252)";
}

void small_text(ui::Ui& ui, std::string_view text) { ui::Label(ui::WidgetText(text).with_size(kNoteSize)).ui(ui); }

// Draws the widgets on a child ui first, because its size is known only after the callback has
// run. Reserving that size in the parent then keeps the next control from landing on top of the
// row.
void code_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& row) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui child = ui.new_child(options);
    row(child);
    ui.reserve(child.min_rect().size());
}

void profile_field(desktop::TerrainPanel& t, ui::Ui& ui) {
    // The rows write plain numbers into this byte, which is cast back unchecked below, so 0, 2 and
    // 3 must stay in step with the enumerators. It starts from the current profile, so a frame
    // without a pick writes the same value back.
    auto profile = static_cast<std::uint8_t>(t.code_profile);
    // Copied before the dropdown runs, so the accessible value matches the caption drawn this
    // frame; a pick shows up in both on the next one.
    const std::string shown(profile_name(t.code_profile));
    const ui::DropdownResponse field = ui::choice_dropdown(
        ui, ui::Id::from_text(kCodeProfileKey), ui::WidgetText(profile_name(t.code_profile)), [&](ui::Ui& rows) {
            (void)terrain_choice_row(rows, profile, 0, "Decimal seed");
            (void)terrain_choice_row(rows, profile, 2, "Original text");
            (void)terrain_choice_row(rows, profile, 3, "Original text (Windows-1252)");
        });
    ui.ctx().edit_accessible_node(field.field.id, [&](ui::AccessNode& node) {
        node.label = "Code profile";
        node.value = shown;
    });
    t.code_profile = static_cast<TerrainCodeProfile>(profile);
}

ui::Response numeric_row(ui::Ui& ui, std::string_view caption, std::uint8_t& value) {
    const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(ui);
    ui::NumericField<std::uint8_t> field(value);
    field.label = std::string(caption);
    const ui::Response r = ui::numeric_field(ui, field).labelled_by(label.id);
    keep_terrain_control_visible(ui, r);
    return r;
}

// Decimal seed: the code's bit 0 and the cavern flag follow each other.
void decimal_coupling(desktop::TerrainPanel& t, const std::string& code_before, bool cavern_before) {
    if (t.code_profile != TerrainCodeProfile::Decimal) return;
    // Edited text wins over the cavern choice when both differ from the start of the frame. Typing
    // 7 sets bit 0 and selects cavern, while 6 selects open terrain.
    if (t.landscape_code_text != code_before) {
        if (auto value = terrain_editor::parse_code(t.landscape_code_text)) t.draft.cavern = (*value & 1u) != 0;
    } else if (t.draft.cavern != cavern_before) {
        // Clears bit 0 and puts the cavern flag in its place, leaving the other bits of the number
        // alone. With 40 in the field, choosing cavern gives 41, and going back to open gives 40.
        if (auto value = terrain_editor::parse_code(t.landscape_code_text))
            t.landscape_code_text = std::to_string((*value & ~1u) | (t.draft.cavern ? 1u : 0u));
    }
}

void apply_drafts(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    // With no current document there is nothing to edit and no provenance to parse against, so the
    // drafts simply wait.
    if (!t.editor.current) return;
    auto settings = terrain_editor::parse_terrain_code_input(t.draft, t.landscape_code_text, t.code_profile,
                                                             t.object_code_decimal, t.editor.current->provenance);
    if (!settings) return;
    // The draft takes the parsed settings before the edit is tried. If the editor refuses them,
    // the draft keeps them and only the notice tells the user.
    t.draft = *settings;
    if (auto edited = t.editor.edit_settings_with_code(*settings, t.code_profile, t.landscape_code_text); !edited)
        t.notice = std::move(edited.error());
}

}  // namespace

void landscape_code_controls(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    // These must be copies, not references, since the controls below write straight into the
    // panel.
    const TerrainSettings before = t.draft;
    const std::string code_before = t.landscape_code_text;
    const std::string object_before = t.object_code_decimal;
    const TerrainCodeProfile profile_before = t.code_profile;

    ui::Label(ui::WidgetText("Generate terrain").with_size(kHeadingSize)).ui(ui);
    small_text(ui,
               "Imported landscapes do not contain their original source text. Code controls choose future "
               "generation; editing uses the retained drawing.");
    // Runs before the code field so that a newly picked profile already decides that field's
    // caption in this frame.
    profile_field(t, ui);
    {
        const std::string caption =
            t.code_profile == TerrainCodeProfile::Decimal ? "Numeric shape code" : "Landscape code";
        const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(ui);
        ui::StringBuffer buffer(t.landscape_code_text);
        ui::TextEdit edit(buffer);
        edit.id = ui::Id::from_text("terrain-shape-code");
        edit.char_limit = terrain_editor::kCodeTextMaxBytes;
        const ui::Response field = std::move(edit).ui(ui).labelled_by(label.id);
        ui.ctx().edit_accessible_node(field.id, [&](ui::AccessNode& node) { node.label = caption; });
        keep_terrain_control_visible(ui, field);
    }
    // Hand-edited text is no longer the output of canonical_code(), so the profile must stop
    // claiming that it is. This has to come before the roughness rule below, which may set
    // Canonical again.
    if (t.landscape_code_text != code_before && t.code_profile == TerrainCodeProfile::Canonical)
        t.code_profile = TerrainCodeProfile::OriginalText;
    small_text(ui,
               "Original text keeps spaces and case, up to 32 encoded bytes; twelve hexadecimal characters restore "
               "shape and roughness. Select Windows-1252 for supported non-ASCII text. Decimal seed preserves the "
               "earlier numeric mode.");
    std::uint8_t cavern = t.draft.cavern ? 1 : 0;
    code_row(ui, [&](ui::Ui& row) {
        (void)terrain_choice_row(row, cavern, 0, "Open terrain");
        (void)terrain_choice_row(row, cavern, 1, "Cavern terrain");
    });
    // Stored before the coupling call, which finds a cavern choice by comparing the draft with the
    // earlier flag.
    t.draft.cavern = cavern != 0;
    decimal_coupling(t, code_before, before.cavern);

    terrain_text_field(ui, "Decoration seed", "terrain-decoration-seed", t.object_code_decimal);
    (void)numeric_row(ui, "Roughness at short segments", t.draft.roughness_first);
    (void)numeric_row(ui, "Roughness at long segments", t.draft.roughness_second);
    (void)numeric_row(ui, "Object amount (percent)", t.draft.object_amount);

    const std::vector<std::string> themes =
        desktop::terrain_theme_choices(jobs.data_directory, false, t.show_hidden_themes);
    (void)labelled_choice_dropdown(ui, "Terrain theme", "terrain-theme", themes, t.draft.theme);
    const std::vector<std::string> waters = desktop::terrain_resource_choices(jobs.data_directory, "Water.dir");
    (void)labelled_choice_dropdown(ui, "Water", "terrain-water", waters, t.draft.water);

    // The draft's border is a number, but the checkbox knows only on and off, so the draft is
    // written only on a toggle. An imported 5 shows as ticked and survives untouched; unticking
    // makes it 0, and ticking again gives 1, not 5.
    bool border = t.draft.border != 0;
    const bool toggled = ui::Checkbox(border, ui::WidgetText("Top border for an edited drawing")).ui(ui).changed;
    if (toggled) {
        t.draft.border = border ? 1 : 0;
    } else if (t.draft.border > 1) {
        small_text(ui,
                   "Imported border scalar " + std::to_string(t.draft.border) + std::string(kImportedBorderNoteEnd));
    }

    // Taken before the roughness rule rewrites the text, so it covers typing and the decimal
    // cavern coupling only. The later text_changed also counts the rewrite.
    const bool code_changed = t.landscape_code_text != code_before;
    const bool roughness_changed =
        t.draft.roughness_first != before.roughness_first || t.draft.roughness_second != before.roughness_second;
    // Outside Decimal, new roughness values are written back into the code through
    // canonical_code(). Text typed in the same frame takes precedence and is not overwritten.
    if (!code_changed && roughness_changed && t.code_profile != TerrainCodeProfile::Decimal) {
        t.landscape_code_text = t.draft.canonical_code();
        t.code_profile = TerrainCodeProfile::Canonical;
    }
    const bool decimal_code_read = t.code_profile == TerrainCodeProfile::Decimal && code_changed &&
                                   terrain_editor::parse_code(t.landscape_code_text).has_value();
    // A decimal code going from 6 to 8 leaves the cavern flag alone, so the readable code has to
    // count as a reason of its own. This must precede apply_drafts, which passes the draft on with
    // its drawing mode.
    if (t.draft.cavern != before.cavern || roughness_changed || decimal_code_read) t.draft.drawing_mode = false;

    const bool profile_changed = t.code_profile != profile_before;
    const bool text_changed = t.landscape_code_text != code_before;
    const bool changed = t.draft != before || text_changed || t.object_code_decimal != object_before || profile_changed;
    if (changed) {
        const bool supplied_again = t.supplied_code && *t.supplied_code == t.landscape_code_text;
        // Decimal edits reach the document at once. In the other profiles a new text or profile
        // stays in the drafts, and so does a lone water or theme change while the text equals
        // supplied_code.
        if (t.code_profile == TerrainCodeProfile::Decimal || (!text_changed && !profile_changed && !supplied_again))
            apply_drafts(jobs);
    }

    // Drawn last, so a click starts its job after this frame's edits have been through the rules
    // above.
    code_row(ui, [&](ui::Ui& row) {
        if (terrain_button(row, "Preview shape", true).clicked) desktop::start_terrain_generation(jobs, 2, 0);
        if (terrain_button(row, "Preview thumbnail", true).clicked) desktop::start_terrain_generation(jobs, 4, 0);
        if (terrain_button(row, "Generate complete terrain from code", true).clicked)
            desktop::start_terrain_generation(jobs, 0, 0);
    });
}

}  // namespace kx::client::terrain_pages
