// A kelbo's movement record as the spawn leaves it, for movement tests: a
// standing kelbo with a bound health, the walking, jumping and falling poses
// in its pose table, and a small solid footprint. Header-only; tests that use
// it link the simulation library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kx/sim/mono_mask.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::testkit {

inline constexpr std::uint16_t kKelboFootprintWidth = 8;
inline constexpr std::uint16_t kKelboFootprintHeight = 12;

// Providers of the test pose table: rate 1.0 a second (so a pose takes 50
// ticks) except the short ones listed with rate 4.0.
inline void fill_pose_table(sim::PreparedControl& c) {
    const std::initializer_list<std::uint32_t> providers{37,  24, 27, 28,  29,  30,  31, 34, 46,
                                                         429, 23, 18, 432, 435, 438, 48, 120};
    std::size_t i = 0;
    for (auto p : providers) {
        const bool quick = p == 24 || p == 31 || p == 34 || p == 432 || p == 435 || p == 438;
        c.resources[i++] = sim::PoseEntry{1, p, quick ? 0x40000u : 0x10000u, p == 37 || p == 48 ? 1u : 0u, 1};
    }
    c.resource_count_low = static_cast<std::uint32_t>(i);
}

inline sim::PreparedControl spawned_kelbo(std::int32_t x_pixels, std::int32_t y_pixels, std::uint32_t team = 1,
                                          std::uint32_t kelbo = 1, std::uint32_t health = 100) {
    using W = sim::KelboMovementWords;
    sim::PreparedControl c{};
    fill_pose_table(c);
    auto& w = c.movement.words;
    w[W::kMotionScale] = 0x10000;
    w[W::kX] = static_cast<std::uint32_t>(x_pixels) << 16;
    w[W::kY] = static_cast<std::uint32_t>(y_pixels) << 16;
    w[W::kFootprintClass] = 9;
    w[W::kMode] = 101;
    w[W::kVelocityRetention] = 0x10000;
    w[W::kIdentity1] = team;
    w[W::kIdentity2] = kelbo;
    w[W::kGroundAnglePending] = 1;
    w[W::kSideRestitution] = 39321;
    w[W::kFloorRestitution] = 0;
    w[W::kContactRetention] = 0x10000 * 70 / 100;
    w[W::kNotAirborne] = 1;
    w[W::kFacing] = 1;
    w[W::kPhysicsOn] = 1;
    w[W::kSpinRadius] = 16u << 16;
    w[W::kGravityShare] = 0x10000;
    w[W::kMotionFlags] = 0xE46200;
    w[47] = 1;
    w[W::kCurrentPose + 1] = 48;
    w[W::kCurrentPose + 2] = 0x10000;
    w[W::kCurrentPose + 3] = 1;
    w[W::kCurrentPose + 4] = 1;
    c.fall_damage_factor = 1;
    c.binding_present = 1;
    c.binding.health = health;
    return c;
}

// A packed, fully solid footprint of the test kelbo, centred on its position.
struct KelboFootprint {
    KelboFootprint()
        : layout(sim::MaskLayout::packed(kKelboFootprintWidth, kKelboFootprintHeight)),
          bytes(layout.storage_length, 0xFF) {}
    sim::FootprintMask mask() const {
        return sim::FootprintMask{sim::MonoMask{bytes, layout}, kKelboFootprintWidth, kKelboFootprintHeight,
                                  -kKelboFootprintWidth / 2, -kKelboFootprintHeight / 2};
    }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

// An empty landscape mask of the given size; fill it with `solid`.
struct TestLandscape {
    TestLandscape(std::uint16_t width, std::uint16_t height)
        : layout(sim::MaskLayout::packed(width, height)), bytes(layout.storage_length, 0) {}
    void solid(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        sim::MonoMaskMut m{bytes, layout};
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) m.put(x, y, true);
    }
    sim::MonoMask view() const { return sim::MonoMask{bytes, layout}; }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

}  // namespace kx::testkit
