// The footprint sets a match keeps: the four flame footprints and the three
// melee footprints, each with its rings, cut from the sprite archive's
// Masks.IMG. A set is replaced whole; a failure leaves the previous one.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/client/hotseat_match/resources/match_footprint.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::string_view kMasksImgMember = "data\\img\\masks.img";

struct FootprintSets {
    std::optional<std::array<AnchoredFootprint, 4>> flame;
    std::optional<std::array<AnchoredFootprint, 4>> flame_rings;
    std::optional<std::array<AnchoredFootprint, 3>> melee;
    std::optional<std::array<AnchoredFootprint, 3>> melee_rings;
};

// The bytes of Masks.IMG in the sprite archive, read through the cache.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_masks_member(PreparationArchiveCache& cache,
                                                                                      const assets::AssetSource& reads,
                                                                                      std::string_view sprite_archive);

// Makes sure the flame footprints and their rings are present; reads only
// when one of them is missing.
[[nodiscard]] std::expected<void, std::string> load_sprite_archive_masks(FootprintSets& sets,
                                                                         PreparationArchiveCache& cache,
                                                                         const assets::AssetSource& reads,
                                                                         std::string_view sprite_archive);
// Reads the melee footprints and their rings again, replacing both.
[[nodiscard]] std::expected<void, std::string> read_match_masks(FootprintSets& sets, PreparationArchiveCache& cache,
                                                                const assets::AssetSource& reads,
                                                                std::string_view sprite_archive);

}  // namespace kx::client::hotseat_match::resources
