// The setup's own terrain jobs: the folders of the game data a landscape can
// be generated from, whether the setup is idle enough to start one, and the
// start of a complete landscape that the setup adopts once it is ready. The
// Quick Game landscape, the play page's terrain choices and the terrain
// browser's preparations all start here; until the result is adopted the
// setup keeps its previous landscape.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/shell/shell_page.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::source {
class SourceWorker;
}

namespace kx::client::desktop {

struct TerrainJobs;

// The data folder's theme folders (those holding "Level.dir") and water
// folders (those holding "Water.dir"), as data-folder paths in catalogue order.
struct TerrainFolders {
    std::vector<std::string> themes;
    std::vector<std::string> waters;
};
[[nodiscard]] std::expected<TerrainFolders, std::string> terrain_folders(const assets::NativeDirectory& directory);

// The setup is on its page with nothing running that a terrain job would
// collide with: the worker idle, no data job, no terrain operation, no
// preparation of the setup's terrain and no match being prepared.
bool setup_terrain_idle(kx::client::shell::ShellPage page, const source::SourceWorker& source_worker,
                        bool data_job_running, bool match_preparing, const TerrainPanel& terrain);
// A preparation of the setup's terrain is under way: its job or adoption runs.
bool setup_terrain_preparing(const TerrainPanel& terrain);

// Starts generating the draft's complete landscape for the setup. Once it is
// ready it is adopted, and `random_state` becomes the terrain's random stream
// then. The status text becomes the terrain status; a refusal changes nothing.
[[nodiscard]] std::expected<void, std::string> generate_terrain_from_code(const TerrainJobs& jobs, TerrainDraft draft,
                                                                          std::uint32_t random_state,
                                                                          std::string_view status);

}  // namespace kx::client::desktop
