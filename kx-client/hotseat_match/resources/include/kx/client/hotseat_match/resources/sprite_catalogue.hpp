// The original game's sprite numbering: which file of the sprite archive each
// pose id names, which poses bring "u" and "d" companions, the idle fidgets,
// and which ids are theme sprites read from the terrain's water archive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint32_t kThemeSpriteClass = 2;
inline constexpr std::uint32_t kBubbleFirstPose = 666;  // "bubble1.spr" to "bubble4.spr": 666 to 669
inline constexpr std::uint32_t kBlobPose = 603;         // "blob.spr"

// The catalogue name of a pose ("wwalk.spr" for 37), or none outside it.
std::optional<std::string_view> sprite_catalogue_name(std::uint32_t pose);
// Every catalogued id, ascending; for walking the catalogue.
std::size_t sprite_catalogue_size();

// The companion ids a prepared pose brings: id + 1 and id + 2 for a variant
// base, 116 and 117 for pose 115, none otherwise.
struct VariantIds {
    std::array<std::uint32_t, 2> ids{};
    std::size_t count = 0;
};
VariantIds pose_variants(std::uint32_t pose);

// The idle poses the engine fidgets through, in the order they are checked.
inline constexpr std::array<std::uint32_t, 15> kFidgetPoses{48, 51, 54, 57, 60, 66, 69, 72, 75, 81, 84, 87, 90, 63, 78};

// 2 for a theme sprite (17 and 38 ids from 513 to 574), 0 otherwise.
std::uint32_t pose_sprite_class(std::uint32_t pose);

}  // namespace kx::client::hotseat_match::resources
