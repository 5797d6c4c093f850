// A small match of two teams on one floor for the projectile tests: square
// footprints, test profiles (a plain projectile, a terrain tool and a placed
// mine) and the visit over them.
#pragma once

#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine::testing {

inline constexpr std::int32_t px(std::int32_t pixels) { return pixels * 65536; }
inline constexpr std::int32_t kFloor = 600;

// A solid square footprint anchored at its centre.
struct Square {
    explicit Square(std::uint16_t side)
        : layout(sim::MaskLayout::packed(side, side)), bytes(layout.storage_length, 0xFF), side(side) {}
    sim::FootprintMask mask() const {
        return sim::FootprintMask{sim::MonoMask{bytes, layout}, side, side, -side / 2, -side / 2};
    }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
    std::uint16_t side;
};

// The profiles of the tests: weapon 0 a plain projectile of power 20,
// weapon 1 a terrain tool, weapon 2 a placed mine (its free flag recorded).
class TestProfiles : public ProjectileProfiles {
public:
    ProjectileProfile plain;
    mutable std::vector<bool> mine_free;
    TestProfiles() {
        plain.weapon_id = 5;
        plain.body.collision_mask = 0x2000;  // kelbo of category 13 only, no terrain bit
        plain.body.primary_fuse = 3000;
        plain.blast = 20;
    }
    bool names_terrain_tool(const TickWork&, std::size_t weapon) const override { return weapon == 1; }
    [[nodiscard]] std::expected<ProjectileProfile, std::string> construct_child_projectiles(const TickWork&,
                                                                                            std::size_t weapon,
                                                                                            bool) const override {
        if (weapon > 2) return std::unexpected(std::string("The selected weapon has no child projectile profile."));
        ProjectileProfile p = plain;
        p.placed = weapon == 2;
        return p;
    }
    BallisticBody mine_body(const ProjectileProfile& profile, const LaunchRequest& request, std::uint8_t friction,
                            bool free) const override {
        mine_free.push_back(free);
        return ProjectileProfiles::mine_body(profile, request, friction, free);
    }
};

struct ProjectileMatch : WorkingMatch<> {
    Square projectile_square{4};
    Square object_square{6};
    sim::FootprintMask projectile_foot = projectile_square.mask();
    sim::FootprintMask object_foot = object_square.mask();
    sim::FootprintMask kelbo_foot = m.foot.mask();
    ProjectileFootprints footprints{&kelbo_foot, &projectile_foot, &object_foot, nullptr, &object_foot};
    BlastHooks blast_hooks;
    TestProfiles profiles;
    ProjectileKindVisits kinds;

    ProjectileMatch() {
        begin(2, {{0, 256, kFloor}}, {{0, 50}, {8, 150}});
        for (std::size_t s : {0u, 8u}) {
            slot(s).movement.words[sim::KelboMovementWords::kFootprintClass] = 13;
            slot(s).movement.words[41] = 1;  // the body flag: a body can hit it
        }
    }
    std::int32_t x(std::size_t s) {
        return static_cast<std::int32_t>(slot(s).movement.words[sim::KelboMovementWords::kX]);
    }
    std::int32_t y(std::size_t s) {
        return static_cast<std::int32_t>(slot(s).movement.words[sim::KelboMovementWords::kY]);
    }
    [[nodiscard]] std::expected<std::size_t, std::string> launch(std::size_t weapon, LaunchRequest r) {
        return launch_projectile(*work, profiles, footprints, weapon, r);
    }
    // A plain launch in the open sky, well clear of everything.
    LaunchRequest sky(std::int32_t x_px) { return LaunchRequest{0, 0, px(x_px), px(300), 0, 0}; }
    ProjectileVisit visit(ProjectileKindVisits& k) {
        return ProjectileVisit{*flow, blast_hooks, profiles, footprints, k};
    }
    [[nodiscard]] StepResult run_visit() {
        auto v = visit(kinds);
        return visit_projectiles(v);
    }
    // A world record (kind) at a pixel, registered like a crate.
    std::size_t place_object(std::int32_t kind, std::int32_t x_px, std::int32_t y_px) {
        auto index = take_vacant_object(state.projectiles);
        MatchProjectile& r = state.projectiles[*index];
        r.state = 0;
        BallisticBody b;
        b.x = px(x_px);
        b.y = px(y_px);
        b.enabled = 1;
        b.impulse94 = 0x10000;
        r.set_body(b);
        r.set(object_word::kKind, kind);
        r.set_key(state.world.appearance++);
        return *index;
    }
};

}  // namespace kx::client::hotseat_match::engine::testing
