// The terrain pages' operations beside generation: imports, the original
// start library, inversion, a change of theme and water, committing the
// drafts before a follow-up, cancelling, and the per-frame storage step
// that settles an abandoned operation, gives the focus back and starts the
// run's first loads. Every refusal is one sentence in the terrain notice.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/terrain_work/terrain_jobs.hpp"

namespace kx::client::desktop {

inline constexpr std::string_view kStartTerrainLibraryPath = "Levels/start.dat";
inline constexpr std::string_view kTerrainCancelledText = "Terrain operation cancelled. Previous terrain retained.";
inline constexpr std::string_view kResourcesBusyText = "Finish the terrain operation before changing its resources.";

void start_terrain_import(const TerrainJobs& jobs);
// The import of "Levels/start.dat" as a start library; the panel's import
// name, folder and format are as before afterwards, whatever the outcome.
void import_start_terrain_library(const TerrainJobs& jobs);
void invert_terrain_drawing(const TerrainJobs& jobs);
[[nodiscard]] std::expected<void, std::string> select_terrain_resources(const TerrainJobs& jobs);
[[nodiscard]] std::expected<void, std::string> choose_terrain_resources(const TerrainJobs& jobs,
                                                                        std::optional<std::string> theme,
                                                                        std::optional<std::string> water);
// The follow-up at once when the drafts are those of an up-to-date
// document; otherwise the terrain is regenerated first.
void commit_terrain_drafts(const TerrainJobs& jobs, std::uint8_t follow_up);

// Saves and writes (the terrain, the named library, the family) run to
// their end: they are not offered a Cancel.
bool terrain_operation_cancellable(const PendingTerrainOperation& operation);
void cancel_terrain_operation(const TerrainJobs& jobs);

// An operation whose job ended without its result being accepted is dropped
// with the status line's reason; false when there was none to settle.
bool terrain_retained_notice(const TerrainJobs& jobs);
// Once a frame on the pages that show the terrain editor.
void terrain_storage_action(const TerrainJobs& jobs, const ui::Context& ctx);

}  // namespace kx::client::desktop
