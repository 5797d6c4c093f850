// The library's resource viewer: the user names a file of the game data and,
// for a DIR archive, one of its entries, and the page starts the preview job
// on the source worker. A DIR archive named without an entry is listed and
// its entries can be picked from a drop-down. Once a job has left its
// description, the picture shows under the viewer's camera with the camera's
// control strip and the Pan buttons. The page edits only the request fields
// and starts or cancels the job; the worker's poll stores what the job found.
#pragma once

#include <cstddef>

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Bounds of the two request fields, in characters.
inline constexpr std::size_t kResourceFileNameMaxChars = 4096;
inline constexpr std::size_t kResourceEntryMaxChars = 255;
// How far one Pan button moves the picture, in points.
inline constexpr double kResourcePanStep = 32.0;

void resource_viewer_page(desktop::DesktopShell& shell, ui::Ui& ui);

}  // namespace kx::client::frontend
