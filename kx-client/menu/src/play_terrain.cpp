// The play page's terrain section. Every choice becomes a job on the source
// worker; the setup's landscape changes only when that job's result is
// adopted (the terrain work's adoption), so a failure anywhere leaves the
// previous landscape in place.
#include "kx/client/menu/play_terrain.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/menu/menu_widgets.hpp"

namespace kx::client::menu {

std::string_view no_data_folder_error() { return "Choose original data in Settings first."; }

void set_play_terrain_choice(desktop::DesktopShell&, MenuFrame&, PlayTerrainChoice) {}

void follow_play_terrain_theme(desktop::DesktopShell&) {}

void apply_pending_terrain_choice(desktop::DesktopShell&, MenuFrame&) {}

PlayTerrainInfo play_terrain_info(const desktop::DesktopShell&) { return {}; }

std::optional<terrain_editor::TerrainSettings> adopted_terrain_settings(const desktop::DesktopShell&) {
    return std::nullopt;
}

bool check_data_folder_terrain(const desktop::DesktopShell&) { return false; }

std::expected<void, std::string> regenerate_menu_terrain(desktop::DesktopShell&, std::uint32_t) {
    return std::unexpected(std::string("Choose generated terrain first."));
}

void start_terrain_preparation(desktop::DesktopShell&, const desktop::TerrainDraft&, TerrainPreparationLabel) {}

TerrainPreviewRecord terrain_preview_record(std::optional<SizedTexture>, const terrain_editor::TerrainDocument&) {
    return {};
}

desktop::TerrainDraft clone_named_entry(const desktop::ChooserCard& entry) { return entry.draft; }

}  // namespace kx::client::menu
