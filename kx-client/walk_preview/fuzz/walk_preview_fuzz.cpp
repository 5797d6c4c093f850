// Fuzz target: the walking preview's inputs, a flat-walk sprite and a
// footprint image. The first two bytes give the sprite's share of the input.
#include "kx/client/walk_preview/walk_preview.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t split = std::min<std::size_t>(size - 2, std::size_t{data[0]} | std::size_t{data[1]} << 8);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    auto walk = kx::client::walk_preview::WalkPreview::prepare(rest.first(split), rest.subspan(split), 0, 0);
    if (walk) KX_CHECK(walk->frames.size() == kx::client::walk_preview::kWalkFrames, "a walk holds 15 frames");
    return 0;
}
