// Outside a running match every frame first brings the shell up to date with
// the background world: a lost graphics device, finished data jobs, stale
// frontend cue requests, a changed game-data folder and the original menu
// artwork. Pages then only read what this prepared.
#pragma once

#include <string_view>

namespace kx::ui {
class Context;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

inline constexpr std::string_view kGraphicsUnavailable =
    "Graphics device unavailable. Your scene and setup are retained; restart the application to restore rendering.";
inline constexpr std::string_view kAboutFolderChanged =
    "The selected data folder changed. Load its supplied About document.";
inline constexpr std::string_view kArtworkNotImported =
    "Original menu artwork has not been imported. Play remains available; choose an original installation or a "
    "data-only artwork bundle in Settings.";
inline constexpr std::string_view kArtworkLoading = "Loading original menu artwork…";
inline constexpr std::string_view kFrontendExecutable = "frontend.exe";
inline constexpr std::string_view kDataOnlyBundle = "Data/Frontend/frontend-menu-2057.kxui";

void frame_data_and_artwork(desktop::DesktopShell& shell, const ui::Context& ctx);

// The steps, in the frame's order.
void report_graphics_loss(desktop::DesktopShell& shell);
void retain_terrain_notice(desktop::DesktopShell& shell);
void drop_stale_cue_requests(desktop::DesktopShell& shell);
void rebuild_on_folder_change(desktop::DesktopShell& shell);
void request_menu_artwork(desktop::DesktopShell& shell, const ui::Context& ctx);

}  // namespace kx::client::frontend
