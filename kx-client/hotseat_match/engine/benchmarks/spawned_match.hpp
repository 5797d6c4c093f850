// A spawned match of 18 revivo on a floor across a full-width landscape, for
// the benchmarks of ticks played by the engine's phases.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/spawn.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine::bench {

constexpr std::int32_t px(std::int32_t pixels) { return pixels * 65536; }

// A square body footprint of `side` pixels anchored at its centre.
struct SquareFootprint {
    explicit SquareFootprint(std::uint16_t side)
        : side(side), layout(sim::MaskLayout::packed(side, side)), bytes(layout.storage_length, 0xFF) {}
    sim::FootprintMask mask() const {
        const std::int32_t half = side / 2;
        return sim::FootprintMask{sim::MonoMask{bytes, layout}, side, side, -half, -half};
    }
    std::uint16_t side;
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
};

// Weapon record 18 (the Sheep) with its animal profile and body, and two
// sheep of team 1 standing on the floor between the revivo.
inline void add_two_walking_sheep(MatchCore& core) {
    PreparedWeaponRecord& sheep = core.weapons[18];
    sheep.commands.animal = true;
    sheep.animal = default_animal_profile();
    ProjectileDescriptor body;
    body.animal_body = true;
    body.primary.body = BodyProfile{100, 0, 0, 100, 0, 100, 0x40000, 0, 1'000'000, 0, 0};
    body.primary.blast = 30;
    sheep.projectile = body;

    // Two sheep of team 1 standing on the floor between the revivo.
    for (const std::int32_t x : {250, 1150}) {
        MatchProjectile p;
        p.state = 0;
        p.weapon = 18;
        p.owner_team = 1;
        p.request.team = 1;
        p.request.kelbo = 1;
        p.part = ProjectilePart::kAnimal;
        p.animal = std::array<std::int32_t, 3>{1, 0, 0x10000};
        p.set(object_word::kKind, world_kind::kPlain);
        BallisticBody b;
        b.x = px(x);
        b.y = px(598);
        b.mask = 0x40000;
        b.enabled = 1;
        b.impulse94 = 0x10000;
        b.fuse1 = 1'000'000;
        b.profile.gravity = 100;
        b.motion.a0 = 0x10000;
        b.motion.a8 = 0x10000;
        p.set_body(b);
        p.set_key(core.state.world.appearance++);
        core.state.projectiles.push_back(p);
    }
}

class NamingCaptions : public RootCaptionSource {
public:
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
        const CaptionQuery&) const override {
        return std::string("caption");
    }
    std::optional<KelboActivationRecord> activation_record(std::span<const TeamRecord>, std::uint32_t) const override {
        return std::nullopt;
    }
};

// A spawned match of 18 revivo on a floor, played by the engine's phases
// (actor step and turn controller), with one long first turn.
struct SpawnedMatch {
    testkit::KelboFootprint foot;
    sim::KelboFootprints footprints;
    NamingCaptions captions;
    std::unique_ptr<MatchCore> core;

    SpawnedMatch() {
        for (auto& f : footprints.by_class) f = foot.mask();
        testkit::TestLandscape land(1920, 696);
        land.solid(0, 600, 1920, 696);
        PreparedHotseatStart start;
        start.terrain = TerrainPlanes::blank(1920, 696, true);
        for (std::size_t i = 600 * start.terrain.row_stride; i < start.terrain.mask_bits.size(); ++i)
            start.terrain.mask_bits[i] = 0xFF;
        sim::MovementTerrain view;
        view.terrain = land.view();
        view.footprint = foot.mask();
        view.class_mask = ~0u;
        sim::PreparedControl poses{};
        testkit::fill_pose_table(poses);
        std::vector<sim::PoseEntry> entries(poses.resources.begin(),
                                            poses.resources.begin() + poses.resource_count_low);
        entries.push_back({1, 40, 0x10000, 1, 1});
        entries.push_back({1, 43, 0x10000, 1, 1});
        sim::spawn::SpawnParameters parameters;
        parameters.poses = *sim::build_pose_table(entries);
        parameters.gravity = 0x1999;
        std::array<sim::spawn::StartPlacement, sim::kActorSlots> placements{};
        std::array<TeamRules, 6> rules{};
        for (std::uint8_t team = 0; team < 6; ++team) {
            for (std::uint8_t k = 0; k < 3; ++k) {
                placements[team * 8 + k] = sim::spawn::StartPlacement{
                    (100 + team * 300 + k * 60) << 16, 100 << 16, 100, 0, 1, static_cast<std::uint8_t>(team + 1),
                    static_cast<std::uint8_t>(k + 1),  0};
            }
            rules[team].revivo = 3;
            start.teams.push_back(TeamRecord{"Team", {}, static_cast<std::uint8_t>(team + 1), {}});
        }
        start.actors = std::move(*sim::spawn::initialize_movement(placements, {0, 0, 0x1234}, view, parameters));
        start.team_count = 6;
        for (std::uint8_t w = 1; w <= 48; ++w) start.weapons.push_back(PreparedWeaponRecord{w, w, 0, 2000});
        start.configuration.teams = rules;
        start.configuration.turn_seconds = 60000;
        start.configuration.wind_percent = 100;
        core = MatchCore::create(std::move(start));
    }
};

// A solid square stamp footprint with its hotspot at the centre.
inline StampFootprint square_stamp(std::uint16_t side) {
    StampFootprint f;
    f.layout = sim::MaskLayout::packed(side, side);
    f.bits.assign(f.layout.storage_length, 0xFF);
    f.dx = -(side / 2);
    f.dy = -(side / 2);
    return f;
}

}  // namespace kx::client::hotseat_match::engine::bench
