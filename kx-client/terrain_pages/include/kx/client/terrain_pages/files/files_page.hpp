// The Files and tools page of the terrain window: the data folder's
// landscape files, the import fields and buttons, the named terrain
// library, the quick snapshot row, the storage path, the additional
// generation controls, Cancel and "Return to landscape".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}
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

inline constexpr std::size_t kTerrainFileEntriesMax = 128;
inline constexpr std::string_view kNoLandscapesHint =
    "No landscapes were found in the selected data folder. Enter a filename and optional user folder below.";
inline constexpr std::string_view kNoDataFolderHint =
    "No original data folder is selected. Enter a user filename and folder below, or choose original data in "
    "Settings.";
inline constexpr std::string_view kAdditionalControlsHeader = "Additional generation controls";

// The index's landscape files (not folders: ".lnd" files and the fixed
// landscape libraries, in any ASCII case), the first 128 in key order, each
// as written in the index.
std::vector<std::string> terrain_file_entries(const assets::NativeDirectory* directory);

// The import format a listed file is read in: the start library, a drawing
// library, else a complete landscape.
std::uint8_t terrain_file_format(std::string_view path);

// A blank drawing made current with the draft settings, keeping the current
// document's preference; false, with only the notice set, when the draft
// does not read.
bool select_empty_terrain_drawing(const desktop::TerrainJobs& jobs);
// The same, after which the window shows Edit drawing.
void new_empty_terrain_drawing(const desktop::TerrainJobs& jobs);

// Draws the page; true when "Return to landscape" was clicked.
bool terrain_files_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui);

}  // namespace kx::client::terrain_pages
