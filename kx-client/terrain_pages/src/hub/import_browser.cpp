// The import browser keeps nothing itself: its fields are the panel's import
// name, folder and format, and every load goes through the terrain import.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/terrain_pages/files/files_page.hpp"
#include "kx/client/terrain_pages/hub/controls_page.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

namespace {

// Lets the user pick an original file or type a name, and loads it through the same import in each
// case. Picking a file sets the name, folder and format together, and the typed fields can then
// change them one by one. The shortcut to the starting terrains fills the same three values before
// it starts the import. The browser tests for no running job itself, as the hub page draws it
// inside the region that is disabled meanwhile. The family chooser closes the section.
constexpr float kBrowserHeadingSize = 22.0f;
constexpr float kBrowserNoteSize = 11.0f;

// The closed field shows the import name as it stands, so a typed name that is not in the list
// appears there too.
void original_file_dropdown(desktop::TerrainPanel& t, ui::Ui& ui, const std::vector<std::string>& files) {
    const ui::Response label = ui::Label(ui::WidgetText("Original terrain file")).ui(ui);
    std::optional<std::size_t> chosen;
    const ui::DropdownResponse field = ui::choice_dropdown(
        ui, ui::Id::from_text("terrain-original-browser"), ui::WidgetText(t.import_name), [&](ui::Ui& rows) {
            for (std::size_t i = 0; i < files.size(); ++i)
                if (ui::choice_dropdown_row(rows, files[i] == t.import_name, ui::WidgetText(files[i])).clicked)
                    chosen = i;
        });
    (void)field.field.labelled_by(label.id);
    ui.ctx().edit_accessible_node(field.field.id, [&](ui::AccessNode& node) {
        node.label = "Original terrain file";
        node.value = t.import_name;
    });
    keep_terrain_control_visible(ui, field.field);
    // The pick is applied after the dropdown is done, because its rows compare themselves with the
    // import name while they are drawn.
    if (!chosen) return;
    t.import_name = files[*chosen];
    // The name belongs to the data directory, so a user folder entered earlier is dropped, and the
    // format is preset to suit the file. The list on the files page does the same.
    t.import_folder.clear();
    t.import_format = terrain_file_format(t.import_name);
}

// Unlike the file dropdown, the rows here write straight into the panel. The row index is the
// format number, so the order of kImportFormatRows matters.
void format_dropdown(desktop::TerrainPanel& t, ui::Ui& ui) {
    const ui::Response label = ui::Label(ui::WidgetText("Import format")).ui(ui);
    // Taken before the rows run, so a new pick shows in the closed field from the next frame. A
    // number past the last row gives an empty text instead of reading beyond the array.
    const std::string_view shown =
        t.import_format < std::size(kImportFormatRows) ? kImportFormatRows[t.import_format] : std::string_view{};
    const ui::DropdownResponse field =
        ui::choice_dropdown(ui, ui::Id::from_text("terrain-import-kind"), ui::WidgetText(shown), [&](ui::Ui& rows) {
            for (std::uint8_t v = 0; v < std::size(kImportFormatRows); ++v)
                (void)terrain_choice_row(rows, t.import_format, v, kImportFormatRows[v]);
        });
    (void)field.field.labelled_by(label.id);
    ui.ctx().edit_accessible_node(field.field.id, [&](ui::AccessNode& node) {
        node.label = "Import format";
        node.value = std::string(shown);
    });
    keep_terrain_control_visible(ui, field.field);
}

}  // namespace

void terrain_import_browser(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    ui::Label(ui::WidgetText("Browse and import").with_size(kBrowserHeadingSize)).ui(ui);
    // Built anew each frame. Without a data directory the list is empty, yet the fields below can
    // still be filled in by hand.
    const std::vector<std::string> files = terrain_file_entries(jobs.data_directory.get());
    ui::Label(ui::WidgetText("Browse up to 128 original entries, or enter another supported relative filename below.")
                  .with_size(kBrowserNoteSize))
        .ui(ui);
    original_file_dropdown(t, ui, files);
    // Drawn after the dropdown, so a file picked there shows up in this field in the same frame.
    terrain_text_field(ui, "Import filename (relative to the selected folder)", "terrain-import-file", t.import_name);
    terrain_text_field(ui, "Optional user import folder (outside original data)", "terrain-import-root",
                       t.import_folder);
    format_dropdown(t, ui);
    if (terrain_button(ui, "Load selected terrain or drawing", true).clicked) desktop::start_terrain_import(jobs);
    if (terrain_button(ui, "Browse the five original starting terrains", jobs.data_directory != nullptr).clicked) {
        // The three values are set before the import starts, since it is given nothing but jobs.
        // They stay in the panel afterwards, so the fields show what was loaded.
        t.import_name = std::string(desktop::kStartTerrainLibraryPath);
        t.import_folder.clear();
        // The same number that terrain_file_format gives for levels/start.dat.
        t.import_format = 3;
        desktop::start_terrain_import(jobs);
    }
    ui::Label(ui::WidgetText("Drawings use 1920×696 mono pixels. Conventional black/white BMPs can also enlarge by "
                             "whole pixels to that size. Fractional scaling, reduction and other palettes are "
                             "unsupported; invalid imports keep your current terrain.")
                  .with_size(kBrowserNoteSize))
        .ui(ui);
    // The button exists only while a terrain is retained, and the second test guards the
    // dereference after the click.
    if (t.retained_library_terrain && terrain_button(ui, "Choose retained Library terrain", true).clicked &&
        t.retained_library_terrain) {
        t.editor.select(*t.retained_library_terrain);
        jobs.refresh_terrain_drafts();
    }
    // Comes last because its height depends on the family; it draws nothing when there is none.
    terrain_family_chooser(jobs, ui);
}

}  // namespace kx::client::terrain_pages
