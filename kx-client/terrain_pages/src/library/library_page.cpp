// The named terrain library block. Saving goes through the drafts' commit
// (the save dialog opens once the terrain is up to date); deleting and
// replacing wait in the panel for the confirmation the dialogs draw.
#include "kx/client/terrain_pages/library/library_page.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

namespace {

// Draws the library block anew each frame from state kept in the terrain panel. A click starts a
// worker job or sets a panel field, and later frames show the outcome. Listing and loading share
// one read call, saving goes through the drafts' commit, and a deletion stops at a pending name.
// One usability test, taken near the top of the page, locks the controls together while work or a
// confirmation is outstanding.
constexpr std::uint8_t kLibrarySaveCue = 25;
constexpr std::uint8_t kLibraryLoadCue = 24;
constexpr std::uint8_t kLibraryDeleteCue = 25;
constexpr std::uint8_t kNamedSaveFollowUp = 3;

// A free worker is not enough: a name waiting in pending_delete or an overwrite waiting for its
// answer also counts as busy. A second request therefore cannot replace the one being confirmed.
bool library_idle(const desktop::TerrainJobs& jobs) {
    const desktop::TerrainPanel& t = jobs.terrain;
    return jobs.source_worker.idle() && t.pending.empty() && !t.pending_overwrite && !t.pending_delete;
}

void library_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& row) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    ui::Ui child = ui.new_child(options);
    row(child);
    // The child's size is known only after the row has run, so the space is reserved last;
    // whatever the caller draws next then starts past the row.
    ui.reserve(child.min_rect().size());
}

void library_list(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    std::vector<std::string> names;
    if (t.named_library)
        for (const terrain_editor::LibraryEntry& e : t.named_library->entries) names.push_back(e.name);
    ui::UiOptions options;
    options.id = ui::Id::from_text("named-terrain-list");
    // The child is offered the full height of the ui; the scroll area's own maximum keeps the list
    // short, and only the size really used is reserved afterwards.
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), ui.max_rect().height()});
    ui::Ui area = ui.new_child(options);
    ui::ScrollAreaOptions scroll;
    scroll.max_height = kNamedTerrainListMaxHeight;
    std::optional<std::size_t> chosen;
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& list) {
        chosen = frontend::original_list_box(list, "Saved named terrains", names, t.selected_named_terrain,
                                             ui.enabled() && t.library_loaded);
    });
    ui.reserve(area.min_rect().size());
    // The index is checked against this frame's names. Picking a row also fills committed_name, so
    // the text field drawn after the list shows the picked name in the same frame.
    if (chosen && *chosen < names.size() && t.library_loaded) {
        t.selected_named_terrain = names[*chosen];
        t.committed_name = names[*chosen];
    }
}

}  // namespace

bool named_terrain_library_usable(const desktop::TerrainJobs& jobs) {
    return library_idle(jobs) && !jobs.terrain.name_field_open;
}

void request_named_terrain_delete(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    // The idle test comes before the cue, and a refused request makes no sound. Once
    // pending_delete is set, this same test turns away repeated requests.
    if (!library_idle(jobs) || !t.selected_named_terrain) return;
    jobs.request_frontend_cue(kLibraryDeleteCue);
    t.pending_delete = *t.selected_named_terrain;
}

void named_terrain_library_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    // If the worker is busy when the page first appears, the read is skipped, and later frames try
    // again for as long as named_library_requested stays false.
    if (!t.named_library_requested && jobs.source_worker.idle() && t.pending.empty())
        desktop::read_named_terrains(jobs, std::nullopt);
    ui::Label(ui::WidgetText("Named terrain library")).ui(ui);

    // A caller's disabled ui stays disabled. The test is taken once, so a job started by Refresh
    // locks the other controls only from the next frame.
    const bool was_enabled = ui.enabled();
    ui.set_enabled(was_enabled && named_terrain_library_usable(jobs));
    if (frontend::frontend_ui::classic_button(ui, "Refresh terrain library", true).clicked)
        desktop::read_named_terrains(jobs, std::nullopt);
    library_list(jobs, ui);

    const ui::Response name = frontend::original_text_edit(
        ui, frontend_string_or(menu, 742, "Terrain name (up to 32 letters, digits and spaces)"), "named-terrain-name",
        t.committed_name, kNamedTerrainNameLimit, std::max(1.0f, ui.available_width()), ui.enabled());
    const std::string description = frontend_string_or(menu, 626, "");
    ui.ctx().edit_accessible_node(name.id, [&](ui::AccessNode& node) {
        node.label = "Terrain name";
        if (!description.empty()) node.description = description;
    });

    library_row(ui, [&](ui::Ui& row) {
        const bool can_save = t.editor.current.has_value();
        const ui::Response save = frontend::frontend_ui::classic_button(row, "Save named terrain", can_save);
        // The focus request is held until the button can take it, so one made while the row is
        // locked or no document exists survives to a later frame.
        if (can_save && row.enabled() && t.focus_save_button) {
            save.request_focus();
            t.focus_save_button = false;
        }
        // The cue waits for the worker: asked for first, it would take the
        // worker from the job the button starts.
        if (save.clicked) {
            desktop::commit_terrain_drafts(jobs, kNamedSaveFollowUp);
            jobs.request_frontend_cue(kLibrarySaveCue);
        }
        const bool chosen = t.selected_named_terrain.has_value();
        if (frontend::frontend_ui::classic_button(row, "Load named terrain", chosen).clicked &&
            t.selected_named_terrain) {
            desktop::read_named_terrains(jobs, *t.selected_named_terrain);
            jobs.request_frontend_cue(kLibraryLoadCue);
        }
        if (frontend::frontend_ui::classic_button(row, "Delete named terrain", chosen).clicked)
            request_named_terrain_delete(jobs);
    });
    // The dialogs draw on the context and not in this ui, so the caller's flag can be put back
    // before them.
    ui.set_enabled(was_enabled);
    named_terrain_dialogs(jobs, menu, ui.ctx());
}

}  // namespace kx::client::terrain_pages
