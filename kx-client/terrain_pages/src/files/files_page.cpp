// The Files and tools page is one top-to-bottom layout; every action it
// starts reports through the notice itself, and a control whose
// precondition fails is drawn disabled instead of refusing.
#include "kx/client/terrain_pages/files/files_page.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_pages/files/code_controls.hpp"
#include "kx/client/terrain_pages/library/library_page.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_pages/window/terrain_window.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

namespace {

// Draws the page where a terrain is picked from the data directory, imported, snapshotted or
// started blank. The parts hand values to each other through the panel in jobs.terrain: the file
// list and the fields write the import name, folder and format, and the load button then starts a
// job with nothing but jobs. The page reads the worker's idle state once and passes it down, so
// the controls of one frame agree about it. The blank drawing helpers change the editor directly,
// without a job.
constexpr float kFileListMaxHeight = 100.0f;
constexpr float kImportFieldWidth = 460.0f;
// Second argument of commit_terrain_drafts. The hub page passes the same 2 for its own save button
// and other numbers for apply and keep, so the two pages must stay in step.
constexpr std::uint8_t kQuickSaveFollowUp = 2;
constexpr std::uint16_t kBlankDrawingWidth = 1920;
constexpr std::uint16_t kBlankDrawingHeight = 696;
constexpr std::array<std::string_view, 4> kLandscapeLibraries = {"data/land.dat", "levels/start.dat",
                                                                 "levels/preview.dat", "levels/grafitti.dat"};

// The size test comes first because substr with a wrapped start position would throw for a path
// shorter than the suffix. "levels/a.LND" passes by its ending, "Data/Land.dat" by the fixed list,
// and "levels/a.lnd.bak" fails both.
bool landscape_file_path(std::string_view path) {
    constexpr std::string_view kSuffix = ".lnd";
    if (path.size() >= kSuffix.size() &&
        base::equal_ignoring_ascii_case(path.substr(path.size() - kSuffix.size()), kSuffix))
        return true;
    return std::ranges::any_of(kLandscapeLibraries,
                               [&](std::string_view fixed) { return base::equal_ignoring_ascii_case(path, fixed); });
}

void files_label(ui::Ui& ui, std::string_view text) { ui::Label(ui::WidgetText(text)).ui(ui); }

// The size of the child is known only after the row has drawn, so the space is reserved in the
// parent last.
void files_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& row) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui child = ui.new_child(options);
    row(child);
    ui.reserve(child.min_rect().size());
}

// With a data directory the list box is drawn even when it has no entries, and the hint below it
// then says why it is empty. Without one, terrain_file_entries returns nothing and just the other
// hint appears.
void file_list(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool idle) {
    desktop::TerrainPanel& t = jobs.terrain;
    const std::vector<std::string> files = terrain_file_entries(jobs.data_directory.get());
    if (jobs.data_directory) {
        ui::UiOptions options;
        options.id = ui::Id::with(ui.id(), std::string_view("original-terrain-file-list"));
        options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), ui.max_rect().height()});
        ui::Ui area = ui.new_child(options);
        ui::ScrollAreaOptions scroll;
        scroll.max_height = kFileListMaxHeight;
        std::optional<std::size_t> chosen;
        // The current import name is passed as the selection, whether it was picked here or typed
        // in the field below.
        const std::optional<std::string> selected = t.import_name;
        ui::ScrollArea(scroll).show(area, [&](ui::Ui& list) {
            chosen = frontend::original_list_box(list, "Terrain files", files, selected, idle && ui.enabled());
        });
        ui.reserve(area.min_rect().size());
        // The choice is applied after the scroll area has finished, and the index is checked
        // against the list before it is used.
        if (chosen && *chosen < files.size() && idle) {
            t.import_name = files[*chosen];
            // Listed names are relative to the data directory, so a user folder left from an
            // earlier import must not stay attached to them.
            t.import_folder.clear();
            t.import_format = terrain_file_format(t.import_name);
        }
    }
    if (files.empty()) files_label(ui, jobs.data_directory ? kNoLandscapesHint : kNoDataFolderHint);
}

// The text fields edit the panel's strings in place. Their width follows the page between 1 and
// 460: 300 available gives 300, 800 gives 460, and a negative width gives 1.
void import_controls(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool idle) {
    desktop::TerrainPanel& t = jobs.terrain;
    (void)frontend::original_text_edit(ui, "Import filename (relative to the selected folder)",
                                       "original-terrain-import-path", t.import_name, 4096,
                                       std::min(kImportFieldWidth, std::max(1.0f, ui.available_width())), idle);
    (void)frontend::original_text_edit(ui, "Optional user import folder (outside original data)",
                                       "original-terrain-import-root", t.import_folder, 4096,
                                       std::min(kImportFieldWidth, std::max(1.0f, ui.available_width())), idle);
    files_label(ui, "Import format");
    {
        // The dropdown is given no idle flag, so a disabled child region around it does that work.
        ui::UiOptions options;
        options.disabled = !idle;
        ui::Ui format = ui.new_child(options);
        (void)import_format_dropdown(format, t.import_format);
        ui.reserve(format.min_rect().size());
    }
    if (frontend::frontend_ui::classic_button(ui, "Load selected terrain or drawing", idle).clicked)
        desktop::start_terrain_import(jobs);
    if (frontend::frontend_ui::classic_button(ui, "Browse the five original starting terrains",
                                              idle && jobs.data_directory != nullptr)
            .clicked) {
        desktop::import_start_terrain_library(jobs);
        // Switches to the landscape choice; new_empty_terrain_drawing clears this flag again.
        t.landscape_choice_tab = true;
        t.family_restore_tried = true;
    }
    // The retained terrain is tested once to decide whether the button exists and again after the
    // click, right before it is dereferenced.
    if (t.retained_library_terrain &&
        frontend::frontend_ui::classic_button(ui, "Choose retained Library terrain", idle).clicked &&
        t.retained_library_terrain) {
        t.editor.select(*t.retained_library_terrain);
        // A select on the editor is followed by this refresh here and in the hub code, as is an
        // undo or redo, so that the drafts follow the document now selected.
        jobs.refresh_terrain_drafts();
    }
}

// Saving and inverting need a current document. Restoring and starting a blank drawing do not, so
// they depend on the idle state alone.
void snapshot_row(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool idle) {
    const bool document = jobs.terrain.editor.current.has_value();
    files_label(ui, "Quick terrain snapshot");
    files_row(ui, [&](ui::Ui& row) {
        if (frontend::frontend_ui::classic_button(row, "Save terrain", idle && document).clicked)
            desktop::commit_terrain_drafts(jobs, kQuickSaveFollowUp);
        if (frontend::frontend_ui::classic_button(row, "Restore saved terrain", idle).clicked)
            desktop::load_saved_terrain(jobs);
        if (frontend::frontend_ui::classic_button(row, "New empty drawing", idle).clicked)
            new_empty_terrain_drawing(jobs);
        if (frontend::frontend_ui::classic_button(row, "Invert terrain", idle && document).clicked)
            desktop::invert_terrain_drawing(jobs);
    });
    // The path line is left out when the storage folder cannot be had.
    if (auto folder = jobs.storage.folder(""); folder)
        files_label(ui, (*folder / std::string(desktop::kSavedTerrainFile)).string());
}

void additional_controls(const desktop::TerrainJobs& jobs, ui::Ui& ui, bool idle) {
    // The open state lives in the ui context because this function keeps nothing between frames.
    // The id is built from fixed texts rather than from the parent's id, and a missing value
    // counts as closed.
    const ui::Id open_id = ui::Id::from_pair(kAdditionalControlsHeader, "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.get_value<bool>(open_id).value_or(false); });
    ui::UiOptions options;
    options.disabled = !idle;
    ui::Ui section = ui.new_child(options);
    ui::Button header{ui::WidgetText(kAdditionalControlsHeader)};
    header.selected = open;
    header.indicator_state = open;
    if (std::move(header).ui(section).clicked) {
        open = !open;
        // Stored and used in the same frame, so the code controls appear at once after the click.
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value<bool>(open_id, open); });
    }
    if (open) landscape_code_controls(jobs, section);
    ui.reserve(section.min_rect().size());
}

}  // namespace

// A null directory gives an empty list. The limit counts accepted files, not entries looked at, so
// folders and other files do not use it up.
std::vector<std::string> terrain_file_entries(const assets::NativeDirectory* directory) {
    std::vector<std::string> out;
    if (!directory) return out;
    for (const auto& [key, entry] : directory->entries()) {
        if (out.size() >= kTerrainFileEntriesMax) break;
        if (!entry.is_directory() && landscape_file_path(entry.text)) out.emplace_back(entry.text);
    }
    return out;
}

// Gives the format to preset for a path: 3 for levels/start.dat, 1 for the grafitti and preview
// files, and 0 for the rest, including .lnd files and data/land.dat. The user can still change it
// in the dropdown.
std::uint8_t terrain_file_format(std::string_view path) {
    if (base::equal_ignoring_ascii_case(path, "levels/start.dat")) return 3;
    if (base::equal_ignoring_ascii_case(path, "levels/grafitti.dat") ||
        base::equal_ignoring_ascii_case(path, "levels/preview.dat"))
        return 1;
    return 0;
}

// Builds the image, the settings and the document in turn, and a failure in one of them returns
// false before select is reached, so the current document stays selected.
bool select_empty_terrain_drawing(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    auto image = terrain::MonoImage::create(
        kBlankDrawingWidth, kBlankDrawingHeight,
        std::vector<std::uint8_t>(terrain::MonoImage::stride_of(kBlankDrawingWidth) * kBlankDrawingHeight, 0));
    if (!image) return false;
    // The new drawing takes its settings from the code fields of the panel, together with the
    // provenance of the current document if there is one.
    auto settings =
        terrain_editor::parse_terrain_code_input(t.draft, t.landscape_code_text, t.code_profile, t.object_code_decimal,
                                                 t.editor.current ? t.editor.current->provenance : std::nullopt);
    if (!settings) {
        t.notice = std::move(settings.error());
        return false;
    }
    auto document = desktop::TerrainDocument::from_drawing(*image, *settings);
    if (!document) {
        t.notice = std::move(document.error());
        return false;
    }
    // The preference must be carried over before select, which replaces the document it is read
    // from.
    document->preference = t.editor.current ? t.editor.current->preference : std::nullopt;
    t.editor.select(std::move(*document));
    jobs.refresh_terrain_drafts();
    return true;
}

// The tabs change only after success, so a failed attempt leaves the user where the notice was
// raised.
void new_empty_terrain_drawing(const desktop::TerrainJobs& jobs) {
    if (!select_empty_terrain_drawing(jobs)) return;
    desktop::TerrainPanel& t = jobs.terrain;
    t.drawing_tab = true;
    t.landscape_choice_tab = false;
}

bool terrain_files_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    const bool idle = jobs.source_worker.idle();
    files_label(ui, "Open landscape or drawing");
    file_list(jobs, ui, idle);
    import_controls(jobs, ui, idle);
    (void)ui.separator();
    named_terrain_library_page(jobs, menu, ui);
    (void)ui.separator();
    snapshot_row(jobs, ui, idle);
    additional_controls(jobs, ui, idle);
    // Taken after the controls have run, so a message set during this frame is already in it.
    const std::string notice = t.notice;
    ui.ctx().edit_accessible_node(ui.id(), [&](ui::AccessNode& node) { node.description = notice; });
    // Asks the worker again instead of using idle, so the cancel button can appear in the same
    // frame in which a control above started a job.
    if (!jobs.source_worker.idle() && desktop::terrain_operation_cancellable(t.pending) &&
        frontend::frontend_ui::classic_button(ui, "Cancel terrain operation", true).clicked)
        desktop::cancel_terrain_operation(jobs);
    return return_to_landscape_button(ui);
}

}  // namespace kx::client::terrain_pages
