// The terrain family's changes: an outer card chosen (it becomes the centre
// and its place gets a newly drawn replacement), the terrain type of all
// five cards changed, and the four outer cards redrawn with a new theme and
// water. Each runs as generation jobs on the source worker; the family, the
// drafts and the frontend random state change only once every job of the
// request is in, and every refusal leaves them as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "kx/client/terrain_work/terrain_jobs.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::desktop {

inline constexpr std::size_t kFamilySlots = 5;  // the centre and its four variations
inline constexpr std::uint32_t kThumbnailWidth = 160;
inline constexpr std::uint32_t kThumbnailHeight = 58;

inline constexpr std::string_view kVariationNotProduced = "A refreshed variation did not produce its thumbnail.";
inline constexpr std::string_view kVariationNoPreview = "A refreshed variation has no preview image.";
inline constexpr std::string_view kThumbnailUnshowable = "This display cannot show a refreshed terrain thumbnail.";
inline constexpr std::string_view kVariationPreparingText =
    "Preparing the selected landscape and its replacement variation… Previous terrain retained until both are "
    "ready.";
inline constexpr std::string_view kFamilyRefreshingText =
    "Refreshing four terrain variations… Previous terrain and choices retained until all previews are ready.";
inline constexpr std::string_view kFamilyRefreshedText =
    "Four terrain variations refreshed. The center geometry is retained; update its appearance before Apply.";
inline constexpr std::string_view kTooFewResourcesText =
    "Refreshing all variations requires at least two supplied themes and two waters.";

// Card `index`: 0 hands the centre to the setup's terrain preparation, 1 to
// 4 start the chosen card's complete terrain and its replacement. The
// outcome is in the notice.
void choose_terrain_variation(const TerrainJobs& jobs, std::size_t index);
// 0 Random, 1 Open, 2 Cavern for all five cards; the refusal is returned.
[[nodiscard]] std::expected<void, std::string> change_terrain_type(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                   std::uint8_t type);
// The four outer cards redrawn with a new theme and water; the outcome is in the notice.
void refresh_terrain_variations(const TerrainJobs& jobs, const ui::Context& ctx);
// The refresh's next job, or its commit once the order is done.
[[nodiscard]] std::expected<void, std::string> terrain_family_refresh(const TerrainJobs& jobs, const ui::Context& ctx,
                                                                      std::shared_ptr<FamilyRefresh> request);

}  // namespace kx::client::desktop
