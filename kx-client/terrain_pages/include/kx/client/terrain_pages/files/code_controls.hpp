// The landscape code controls ("Generate terrain"): the code under its
// profile, the decoration seed, roughness, amount, theme, water, landscape
// type and top border, kept consistent with each other, a changed draft
// applied to the current terrain, and the three starts of a generation.
#pragma once

#include <string_view>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

inline constexpr std::string_view kCodeProfileKey = "terrain-code-profile";
inline constexpr std::string_view kImportedBorderNoteEnd =
    " is retained exactly. Its legacy mode name is unknown; toggling this control explicitly replaces it with 0 or 1.";

// Drawn once a frame; keeps no state of its own.
void landscape_code_controls(const desktop::TerrainJobs& jobs, ui::Ui& ui);

}  // namespace kx::client::terrain_pages
