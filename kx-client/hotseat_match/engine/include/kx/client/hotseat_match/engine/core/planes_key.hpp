// Which terrain planes a copy was taken from, for the holders of copies
// (the log's snapshots, the runtime's turn anchors) that take a copy again
// only when the planes may have changed.
#pragma once

#include <cstdint>

namespace kx::client::hotseat_match::engine {

struct MatchCore;
struct TerrainPlanes;

// The engine replaces the planes only by committing new ones, which counts
// the landscape revision up, so while the revision and the planes' buffers
// stay the same, a copy taken under the same key still holds their bytes.
struct PlanesKey {
    std::uint64_t revision = 0;
    const std::uint8_t* mask = nullptr;
    const std::uint8_t* material = nullptr;
    const std::uint8_t* indexed = nullptr;

    static PlanesKey of(const TerrainPlanes& terrain, std::uint64_t landscape_revision);
    static PlanesKey of(const MatchCore& core);
    bool operator==(const PlanesKey&) const = default;
};

}  // namespace kx::client::hotseat_match::engine
