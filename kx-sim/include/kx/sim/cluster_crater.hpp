// The procedural crater of a cluster bomblet: a disc carved out of the
// landscape with the soil texture showing where the ground was textured, a
// bare core for strong bomblets and a ring of rim colour round the edge.
#pragma once

#include <cstdint>
#include <span>

#include "kx/sim/mono_mask.hpp"

namespace kx::sim {

// The planes a cluster crater changes: the indexed image, the collision mask
// and the material mask (the pixels where the soil texture shows), with the
// theme's 256 × 256 soil texture and its rim colour.
struct CraterPlanes {
    std::span<std::uint8_t> image;
    std::size_t image_stride = 0;
    MonoMaskMut collision;
    MonoMaskMut material;
    std::span<const std::uint8_t> texture;  // 65,536 palette indices, row by row
    std::uint8_t rim = 0;
};

struct ClusterCraterSurface {
    struct Disc {
        std::int32_t radius = 0;
        std::int32_t size = 0;    // the scratch square's side
        std::int32_t offset = 0;  // the disc centre inside the square
        std::uint8_t level = 0;
        friend bool operator==(const Disc&, const Disc&) = default;
    };
    static constexpr std::size_t kScratchBank = 5908;  // bytes; enough for a side of 211
    static constexpr std::int32_t kCoreStrength = 75;

    Disc crater;
    Disc core;
    bool has_core = false;

    // The geometry of a bomblet of strength `strength` (clamped to 100).
    static ClusterCraterSurface for_strength(std::int32_t strength);
    // Carves the crater centred at pixel (x, y): core, crater, then rim.
    void apply(CraterPlanes& planes, std::int32_t x, std::int32_t y) const;

    friend bool operator==(const ClusterCraterSurface&, const ClusterCraterSurface&) = default;
};

}  // namespace kx::sim
