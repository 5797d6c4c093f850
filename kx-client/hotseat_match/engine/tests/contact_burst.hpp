// The contact particle burst a hit leaves in the tick's journal, worked out
// from its rules, and tick phases that keep the
// particles of the tick they run.
#pragma once

#include <cstdint>
#include <vector>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine::testing {

inline std::uint32_t lcg(std::uint32_t x) { return x * 1664525u + 1013904223u; }
inline std::uint32_t lcg_back(std::uint32_t x) {
    // 1664525 × 4276115653 = 1 (mod 2^32).
    return (x - 1013904223u) * 4276115653u;
}

// The burst of a hit of `power` on the kelbo at (x, y) whose unit direction
// from the source is (nx, ny) (`normalize_vector`), each of the 2n + 1 particles taking three
// draws of random state C from `random`; `random` ends after the last draw.
inline std::vector<OwnedParticle> contact_burst(std::uint32_t owner, std::int32_t x, std::int32_t y, std::int32_t nx,
                                                std::int32_t ny, std::int32_t power, std::int32_t gravity,
                                                std::uint32_t& random) {
    std::vector<OwnedParticle> out;
    if (power < 3) return out;
    const std::int32_t n = ((power * 205) >> 12) % 16;
    const std::int64_t speed = static_cast<std::int64_t>(power) * 65536 / 20 + 0x20000;
    for (std::int32_t k = -n; k <= n; ++k) {
        const std::uint32_t c1 = random = lcg(random);
        const std::uint32_t c2 = random = lcg(random);
        const std::uint32_t c3 = random = lcg(random);
        sim::CommonSpriteRecord p;
        p.kind = 0x60000;
        p.x = x - 8 * 65536 - 2 * k * ny + static_cast<std::int32_t>(c3 & 0xFFFF);
        p.y = y - 8 * 65536 + 2 * k * nx + static_cast<std::int32_t>(c2 & 0xFFFF);
        p.vx = static_cast<std::int32_t>((nx * speed) >> 16);
        p.vy = static_cast<std::int32_t>((ny * speed) >> 16);
        p.ay = gravity;
        p.sprite = 663;
        p.lifetime = 0x10000;
        p.age_rate = 3276 + static_cast<std::int32_t>((((c1 >> 2) & 0x3FFF) * 5243) >> 17);
        out.push_back(OwnedParticle{owner, p});
    }
    return out;
}

// The engine's phases, keeping the tick's particles once its projectiles
// have been visited.
class ParticleKeepingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    std::vector<OwnedParticle> particles;
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
        particles = work.journal.particles;
        return EngineTickPhases::run_turn_controller(work);
    }
};

}  // namespace kx::client::hotseat_match::engine::testing
