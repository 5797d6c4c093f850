// The match landscape as the one-bit mask the movement and computer-player
// rules read: any non-zero pixel of the collision plane is solid. The tick's
// phases keep one each and pack the planes again only when the landscape
// was replaced since their last look.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {

struct MatchCore;
struct TerrainPlanes;

// Packs the solid pixels of `planes` into `bytes` (resized to fit) and
// returns the mask over them.
sim::MonoMask pack_planes(const TerrainPlanes& planes, std::vector<std::uint8_t>& bytes);

class PackedLandscape {
public:
    // The mask of the match's current landscape. It is packed again when the
    // landscape revision or the planes' size changed since the last call.
    sim::MonoMask refresh(const MatchCore& core);

    // The mask as last packed (empty before the first refresh).
    sim::MonoMask mask() const { return sim::MonoMask{bytes_, layout_}; }

private:
    std::vector<std::uint8_t> bytes_;
    sim::MaskLayout layout_;
    std::optional<std::uint64_t> revision_;
};

}  // namespace kx::client::hotseat_match::engine
