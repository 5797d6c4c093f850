// Prepared starts of whole matches for the turn-flow tests: a small terrain
// with two floors, revivo placed by the spawn, a caption source that names
// what it was asked, and the tick's working copies of such a match.
#pragma once

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/spawn.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine::testing {

class NamingCaptions : public RootCaptionSource {
public:
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
        const CaptionQuery& query) const override {
        return fmt::format("group {} team {} argument {}", query.request.group, query.request.team,
                           query.request.argument);
    }
    std::optional<KelboActivationRecord> activation_record(std::span<const TeamRecord>, std::uint32_t) const override {
        return std::nullopt;
    }
};

// Every pose number is a prepared pose whose provider is the number itself,
// except 999, which the match does not prepare.
struct NumberedPoses : MatchPoses {
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        if (number == 999) return std::unexpected("The match sprite has no pose 999.");
        return sim::PoseRecord{0, number, 1310, 0, 4};
    }
};

// A command of `k` for `slot` with its first two payload words.
inline MatchCommand command(std::uint8_t k, std::uint64_t slot = 0, std::uint32_t p0 = 0, std::uint32_t p1 = 0) {
    MatchCommand c;
    c.kind = k;
    c.slot = slot;
    c.payload[0] = p0;
    c.payload[1] = p1;
    return c;
}

struct Floor {
    std::int32_t x0, x1, top;  // solid from row `top` to the bottom
};

struct Placed {
    std::size_t slot;
    std::int32_t x;
    std::int32_t health = 100;
};

inline constexpr std::uint16_t kTerrainWidth = 256;
inline constexpr std::uint16_t kTerrainHeight = 696;

struct TurnMatch {
    testkit::KelboFootprint foot;
    sim::KelboFootprints footprints;
    NamingCaptions captions;

    TurnMatch() {
        for (auto& f : footprints.by_class) f = foot.mask();
    }

    static sim::PoseTable poses() {
        sim::PreparedControl c{};
        testkit::fill_pose_table(c);
        std::vector<sim::PoseEntry> entries(c.resources.begin(), c.resources.begin() + c.resource_count_low);
        entries.push_back({1, 40, 0x10000, 1, 1});
        entries.push_back({1, 43, 0x10000, 1, 1});
        return *sim::build_pose_table(entries);
    }

    // Revivo dropped by the spawn onto the floors; the random block seeds the match.
    PreparedHotseatStart start(std::uint8_t team_count, std::initializer_list<Floor> floors,
                               std::initializer_list<Placed> placed, std::uint32_t seed = 0x1234) const {
        PreparedHotseatStart start;
        start.terrain = TerrainPlanes::blank(kTerrainWidth, kTerrainHeight, true);
        testkit::TestLandscape land(kTerrainWidth, kTerrainHeight);
        for (const Floor& f : floors) {
            land.solid(f.x0, f.top, f.x1, kTerrainHeight);
            for (std::int32_t y = f.top; y < kTerrainHeight; ++y)
                for (std::int32_t x = f.x0; x < f.x1; ++x) start.terrain.set_solid(x, y, true);
        }
        sim::MovementTerrain view;
        view.terrain = land.view();
        view.footprint = foot.mask();
        view.class_mask = ~0u;
        std::array<sim::spawn::StartPlacement, sim::kActorSlots> placements{};
        std::array<std::uint8_t, 6> counts{};
        for (const Placed& p : placed) {
            placements[p.slot] = sim::spawn::StartPlacement{p.x << 16,
                                                            100 << 16,
                                                            p.health,
                                                            0,
                                                            1,
                                                            static_cast<std::uint8_t>(p.slot / 8 + 1),
                                                            static_cast<std::uint8_t>(p.slot % 8 + 1),
                                                            0};
            counts[p.slot / 8] = std::max<std::uint8_t>(counts[p.slot / 8], static_cast<std::uint8_t>(p.slot % 8 + 1));
        }
        sim::spawn::SpawnParameters parameters;
        parameters.poses = poses();
        parameters.gravity = 0x1999;
        parameters.contact_percent = 70;
        auto table = sim::spawn::initialize_movement(placements, {0, 0x777, seed}, view, parameters);
        if (!table) std::abort();
        start.actors = std::move(*table);
        start.team_count = team_count;
        for (std::uint8_t t = 1; t <= team_count; ++t) {
            TeamRecord record{fmt::format("Team {}", t), {}, t, {}};
            for (std::size_t k = 0; k < 8; ++k) record.kelbo_names[k] = fmt::format("K{}{}", t, k + 1);
            start.teams.push_back(record);
        }
        start.weapons.push_back(PreparedWeaponRecord{1, 1, 0, 2000});
        std::array<TeamRules, 6> rules{};
        for (std::size_t t = 0; t < 6; ++t) rules[t].revivo = counts[t];
        start.configuration.teams = rules;
        start.drowning = DrowningProvider{true, {120, 0x10000, 1}};
        return start;
    }
};

// The tick's working copies of a started match, made by hand as the tick
// makes them, with a turn flow over them that calls `Hooks`. A test changes
// `core` and calls `reset()` to copy it again.
template <class Hooks = TurnFlowHooks>
struct WorkingMatch {
    TurnMatch m;
    std::unique_ptr<MatchCore> core;
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    std::unique_ptr<sim::ActorTable> buffer = std::make_unique<sim::ActorTable>();
    MatchState state;
    MatchControls controls;
    std::unique_ptr<RequestJournal> journal;
    TickContext context;
    Hooks hooks;
    std::unique_ptr<TickWork> work;
    std::unique_ptr<TurnFlow> flow;

    // Starts the match of `team_count` teams and copies it.
    void begin(std::uint8_t team_count, std::initializer_list<Floor> floors, std::initializer_list<Placed> placed,
               std::uint32_t seed = 0x1234) {
        core = MatchCore::create(m.start(team_count, floors, placed, seed));
        reset();
    }
    void reset() {
        copy_actor_table(*core->actors, *actors);
        state = core->state;
        controls = core->controls;
        journal = std::make_unique<RequestJournal>(core->common_registry);
        context = TickContext{};
        context.borrowed_collision = core->landscape_revision;  // as the actor step borrows it
        work = std::make_unique<TickWork>(TickWork{*core, controls, *actors, state, *journal, context});
        flow = std::make_unique<TurnFlow>(TurnFlow{*work, m.captions, hooks, *buffer});
    }
    std::uint32_t& random() { return actors->shared[sim::shared_word::kMatchRandom]; }
    sim::PreparedControl& slot(std::size_t s) { return actors->slots[s]; }
};

// Team 1's first kelbo (slot 0) is the active kelbo of a running turn, with
// the controller at rest, and holds the weapon record `descriptor`.
inline SlotControls& hold_weapon_in_active_turn(MatchCore& core, std::int32_t descriptor) {
    MatchState& s = core.state;
    s.turn.phase = sim::turn_phase::kActive;
    s.turn.set_active(sim::TurnOwner{1, 1});
    s.turn.remaining = 30000;
    s.controller.controller_position = RetainedPosition{true, 50 << 16, 594 << 16};
    SlotControls& c = core.controls.slots[0];
    c.activation = ControlStamp{true, 0};
    c.current_selection = true;
    c.descriptor = descriptor;
    return c;
}

}  // namespace kx::client::hotseat_match::engine::testing
