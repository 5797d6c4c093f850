// The terrain jobs over the shell: the view of the shell they run over, and
// the setup's terrain entry points as the pages call them on the shell.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/terrain_work/setup_terrain.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"

namespace kx::client::desktop {

class DesktopShell;

// The shell's terrain work, its data folder and the services the jobs call.
TerrainJobs terrain_jobs(DesktopShell& shell);

std::vector<std::string> terrain_resource_choices(const DesktopShell& shell, std::string_view resource);
std::vector<std::string> terrain_theme_choices(const DesktopShell& shell, bool include_hidden = false);
bool setup_terrain_idle(const DesktopShell& shell);
bool setup_terrain_preparing(const DesktopShell& shell);
[[nodiscard]] std::expected<void, std::string> generate_terrain_from_code(DesktopShell& shell, TerrainDraft draft,
                                                                          std::uint32_t random_state,
                                                                          std::string_view status);

}  // namespace kx::client::desktop
