// What the terrain tools of a match need from the sprite archive: the seven
// footprints the blowtorch and the drill cut with (the lower three mirrored
// from the upper ones in Masks.IMG), and the eighteen girder images turned
// into the terrain's colour indices, registering their colours in the
// terrain palette and the match colour table.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kGirderImagesMaxBytes = 16'777'216;  // all eighteen files, inclusive

// Rectangles and anchors of the terrain-tool footprints in Masks.IMG.
inline constexpr std::array<FootprintCut, 7> kTerrainToolCuts{{
    {104, 8, 123, 34, 113, 19},
    {320, 0, 352, 32, 337, 19},
    {256, 0, 288, 32, 273, 19},
    {288, 0, 320, 32, 305, 19},
    {256, 32, 288, 64, 273, 51},
    {320, 32, 352, 64, 337, 51},
    {288, 32, 320, 64, 305, 51},
}};

// The girder files in entry order: "grds0.img" to "grds8.img", then
// "grdl0.img" to "grdl8.img".
std::array<std::string, kGirderImages> girder_files();

// Replaces both results (each by its new value when wanted, else by absent);
// a failure changes nothing in `resources`.
[[nodiscard]] std::expected<void, std::string> read_terrain_tool_resources(PreparedMatchResources& resources,
                                                                           const assets::AssetSource& reads,
                                                                           std::string_view sprite_archive,
                                                                           bool footprints, bool girders);

}  // namespace kx::client::hotseat_match::resources
