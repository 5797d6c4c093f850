// The setup's own terrain jobs: the folders of the game data a landscape can
// be generated from, whether the setup is idle enough to start one, and the
// start of a complete landscape that the setup adopts once it is ready. The
// Quick Game landscape, the play page's terrain choices and the terrain
// browser's preparations all start here; until the result is adopted the
// setup keeps its previous landscape.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::desktop {

class DesktopShell;

// The data folder's theme folders (those holding "Level.dir") and water
// folders (those holding "Water.dir"), as data-folder paths in catalogue order.
struct TerrainFolders {
    std::vector<std::string> themes;
    std::vector<std::string> waters;
};
[[nodiscard]] std::expected<TerrainFolders, std::string> terrain_folders(const assets::NativeDirectory& directory);

// The folders holding `resource` ("Level.dir" or "Water.dir", letters in any
// case), sorted for display; empty without a data folder or a readable
// catalogue.
std::vector<std::string> terrain_resource_choices(const DesktopShell& shell, std::string_view resource);
// The themes: the folders holding "Level.dir".
std::vector<std::string> terrain_theme_choices(const DesktopShell& shell);

// The setup is on its page with nothing running that a terrain job would
// collide with: the worker idle, no terrain operation, no preparation of the
// setup's terrain and no match being prepared.
bool setup_terrain_idle(const DesktopShell& shell);
// A preparation of the setup's terrain is under way: its job or adoption runs.
bool setup_terrain_preparing(const DesktopShell& shell);

// Starts generating the draft's complete landscape for the setup. Once it is
// ready it is adopted, and `random_state` becomes the terrain's random stream
// then. The status text becomes the terrain status; a refusal changes nothing.
[[nodiscard]] std::expected<void, std::string> generate_terrain_from_code(DesktopShell& shell, TerrainDraft draft,
                                                                          std::uint32_t random_state,
                                                                          std::string_view status);

}  // namespace kx::client::desktop
