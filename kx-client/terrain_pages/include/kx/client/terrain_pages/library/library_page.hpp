// The named terrain library block: the saved names, the name field and the
// Save, Load and Delete buttons, then the named-terrain dialogs, so that
// they also show over the Files and tools window.
#pragma once

#include <cstdint>

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

inline constexpr float kNamedTerrainListMaxHeight = 105.0f;
inline constexpr std::uint64_t kNamedTerrainNameLimit = 32;

// No job runs, no terrain operation or named request is pending, and the
// save dialog is closed.
bool named_terrain_library_usable(const desktop::TerrainJobs& jobs);

// Asks to confirm deleting the selected name (cue 25), when the library is
// usable apart from the save dialog and a name is selected; else nothing.
void request_named_terrain_delete(const desktop::TerrainJobs& jobs);

// The block, drawn every frame the page shows it; the library is read on
// the first idle frame.
void named_terrain_library_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui);

}  // namespace kx::client::terrain_pages
