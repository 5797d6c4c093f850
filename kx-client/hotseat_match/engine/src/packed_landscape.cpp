// Packing the collision plane of the match landscape into a one-bit mask.
#include "kx/client/hotseat_match/engine/packed_landscape.hpp"

#include "kx/client/hotseat_match/engine/match_core.hpp"

namespace kx::client::hotseat_match::engine {

// Any nonzero pixel becomes a set bit, lowest bit first within each byte. Pixel x = 10 goes to
// byte 1, bit 2 of its row. The buffer is cleared first because bits are only ever added.
sim::MonoMask pack_planes(const TerrainPlanes& planes, std::vector<std::uint8_t>& bytes) {
    const auto layout = sim::MaskLayout::packed(planes.width, planes.height);
    bytes.assign(layout.storage_length, 0);
    for (std::size_t y = 0; y < planes.height; ++y)
        for (std::size_t x = 0; x < planes.width; ++x)
            if (planes.pixels[y * planes.width + x] != 0)
                bytes[y * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    return sim::MonoMask{bytes, layout};
}

// Repacks only when the landscape revision or the plane size has changed. Code that edits terrain
// pixels must therefore change the revision, or this keeps returning the old mask.
sim::MonoMask PackedLandscape::refresh(const MatchCore& core) {
    const TerrainPlanes& planes = core.terrain;
    if (revision_ && *revision_ == core.landscape_revision && layout_.width == planes.width &&
        layout_.height == planes.height)
        return mask();
    layout_ = pack_planes(planes, bytes_).layout;
    revision_ = core.landscape_revision;
    return mask();
}

}  // namespace kx::client::hotseat_match::engine
