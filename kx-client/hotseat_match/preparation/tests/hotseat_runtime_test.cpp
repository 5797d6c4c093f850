// The factory's steps around the engine's runtime: the action-replay copy and
// its 64 MiB limit, the replay-options word, and the refusals of the build.
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"

#include <algorithm>
#include <expected>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/core/tool_commands.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "engine_match_builder.hpp"
#include "prepared_hotseat.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

TEST(HotseatRuntime, TheReplayCopyIsKeptUpTo64MiBAndOtherwiseItsTextIsStored) {
    const auto start = std::make_shared<const PreparedHotseatStart>();
    struct Case {
        std::expected<std::uint64_t, std::string> size;
        std::optional<std::string> text;  // none: the copy is kept
    };
    const Case cases[] = {
        {std::uint64_t{0}, std::nullopt},
        {kReplayCopyMaxBytes, std::nullopt},
        {kReplayCopyMaxBytes + 1, std::string(kReplayCopyTooLarge)},
        {std::unexpected(std::string("Replay resource size overflow.")), "Replay resource size overflow."},
    };
    for (const Case& c : cases) {
        const InitialReplayPreparation kept = initial_replay_preparation(c.size, start);
        if (c.text) {
            ASSERT_TRUE(std::holds_alternative<std::string>(kept));
            EXPECT_EQ(std::get<std::string>(kept), *c.text);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PreparedHotseatStart>>(kept));
            EXPECT_EQ(std::get<0>(kept), start);
        }
    }
}

TEST(HotseatRuntime, ReplayCopySizeCountsThePlanesAndRefusesUnboundGirders) {
    PreparedHotseatStart start;
    start.resources.indexed_plane = std::vector<std::uint8_t>(1000);
    start.resources.terrain.mask_bits.resize(100);
    start.resources.sprites.push_back({3, std::vector<std::uint8_t>(7)});
    EXPECT_EQ(replay_terrain_resources(start).value(), 1000u + kReplayFixedBytes + 100u + 7u);
    start.resources.girders.emplace();
    EXPECT_EQ(replay_terrain_resources(start).error(), "The Girder image palette is not bound to this match.");
}

TEST(HotseatRuntime, ReplayOptionsWordPacksWords10And9AndTheFlagOfWord11) {
    Hotseat h;
    h.words[10] = 999;
    h.words[9] = 7;
    h.words[11] = 1;
    EXPECT_EQ(replay_options_word(*h.shell().option_projection), 999u | 7u << 16 | 1u << 24);
    h.words[11] = 0;
    EXPECT_EQ(replay_options_word(*h.shell().option_projection), 999u | 7u << 16);
}

// The engine's drowning pose is the water theme's "wdrown.spr" as the match
// resources read it; without that sprite the start leaves it unprepared.
TEST(HotseatRuntime, TheEngineStartCarriesTheDrowningPoseOfTheWater) {
    Hotseat hotseat;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    const auto pose = p.start->resources.pose(17, 0);
    ASSERT_TRUE(pose.has_value()) << pose.error();
    const engine::PreparedHotseatStart prepared = engine_start(*p.start);
    EXPECT_TRUE(prepared.drowning.prepared);
    EXPECT_EQ(prepared.drowning.values, (std::array<std::uint32_t, 3>{17, pose->layout_word, pose->steps}));
    EXPECT_GT(prepared.drowning.values[2], 0u);

    PreparedHotseatStart without = *p.start;
    std::erase_if(without.resources.sprites, [](const resources::PreparedSprite& s) { return s.id == 17; });
    EXPECT_FALSE(engine_start(without).drowning.prepared);
}

TEST(HotseatRuntime, BuildRefusalsAndTheBuiltMatch) {
    Hotseat hotseat;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    ASSERT_TRUE(p.written);
    const auto& shell = p.shell;
    const auto& start = p.start;
    WorkerInputs& in = p.in;

    auto built = build_hotseat_runtime(in, *start);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const PreparedHotseatStart>>((*built)->replay_preparation));
    EXPECT_EQ((*built)->replay_options, replay_options_word(*shell.option_projection));
    EXPECT_EQ((*built)->core().team_count, 2);

    // The cursor's preview reads the committed match of the runtime: a girder
    // over the first turn's kelbo is blocked by its body.
    EngineMatchRuntime& runtime = **built;
    for (int tick = 0; tick < 2000 && runtime.core().state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(runtime.tick()) << tick;
    const auto active = runtime.core().state.turn.active();
    ASSERT_TRUE(active);
    ASSERT_TRUE(runtime.core().girders);
    const auto& kelbo =
        runtime.core()
            .actors
            ->slots[sim::actor_slot(static_cast<std::uint8_t>(active->team), static_cast<std::uint8_t>(active->kelbo))]
            .movement.words;
    const engine::WorldPoint at{static_cast<std::int32_t>(kelbo[sim::KelboMovementWords::kX]),
                                static_cast<std::int32_t>(kelbo[sim::KelboMovementWords::kY])};
    std::optional<std::string> error;
    EXPECT_FALSE(runtime.preview_target(at, false, true, error));
    EXPECT_EQ(error, "Girder cannot be placed here (blocked or out of range).");
    EXPECT_EQ(runtime.preview_target(at, false, false, error), at);

    struct Refusal {
        std::function<void(WorkerInputs&)> change;
        std::string text;
    };
    const Refusal refusals[] = {
        {[](WorkerInputs& w) { w.directory.reset(); }, "Choose the original game-data folder before starting."},
        {[](WorkerInputs& w) { w.shell.option_projection.reset(); },
         "The selected replay option scheme is unavailable."},
        {[](WorkerInputs& w) { w.shell.team_pool.reset(); }, "The selected team pool is unavailable."},
        {[](WorkerInputs& w) { w.selection.teams[1].game_slot = 4; },
         "The shuffled runtime team has no retained selected-slot identity."},
    };
    for (const Refusal& r : refusals) {
        WorkerInputs changed = in;
        r.change(changed);
        auto refused = build_hotseat_runtime(changed, *start);
        ASSERT_FALSE(refused.has_value()) << r.text;
        EXPECT_EQ(refused.error(), r.text);
    }

    // The factory on the calling thread prepares the same match from the folder.
    in.terrain_path = resources::kSampleLand;
    in.sprite_archive_path = resources::kSampleGfx;
    in.options = hotseat.options;
    in.default_friction = 96;
    in.builder = std::make_shared<EngineMatchBuilder>();
    const NormalHotseatFactory factory;
    auto launched = factory.prepare(in);
    ASSERT_TRUE(launched.has_value()) << launched.error();
    EXPECT_EQ(launched->identity, start->identity);
    EXPECT_EQ(dynamic_cast<EngineMatchRuntime&>(*launched->runtime).core().team_count, 2);
    in.directory.reset();
    EXPECT_EQ(factory.prepare(in).error(), "Choose your original game-data folder before starting.");
    EXPECT_EQ(prepare_for_launch(in).error(), "Choose the original game-data folder before starting.");
}

// A Mine put down in a match prepared from the sample folder: the kelbo
// places it through the tick, the record lies in the world as a mine with
// the weapon's settings, and it arms after its arming time.
TEST(HotseatRuntime, AMinePlacedInAPreparedMatchLiesAsAMineAndArms) {
    using W = sim::KelboMovementWords;
    Hotseat hotseat;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    const PreparedHotseatStart& start = *p.start;
    const EngineFootprints footprints = engine_footprints(start.resources);
    PreparedCaptions captions(start.resources.captions);
    PreparedPoses poses(start.resources);
    auto core = engine::MatchCore::create(engine_start(start));
    engine::EngineTickPhases phases(footprints.kelbo, captions);
    phases.set_projectile_footprint(footprints.projectile);
    if (footprints.object) phases.set_object_footprint(*footprints.object);
    phases.set_actor_poses(engine::ActorPoses{&poses, start.resources.fidgets_prepared()});

    const auto& weapons = core->weapons;
    const auto found = std::find_if(weapons.begin(), weapons.end(),
                                    [](const engine::PreparedWeaponRecord& r) { return r.weapon_number == 18; });
    ASSERT_NE(found, weapons.end());
    ASSERT_TRUE(found->projectile && found->projectile->mine);
    const sim::MineSettings settings = *found->projectile->mine;
    const auto descriptor = static_cast<std::int32_t>(found - weapons.begin());

    // The first turn's kelbo at rest.
    std::optional<std::size_t> slot;
    for (int tick = 0; tick < 2000 && !slot; ++tick) {
        auto outcome = engine::tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        const auto active = core->state.turn.active();
        if (core->state.turn.phase != sim::turn_phase::kActive || !active) continue;
        const std::size_t s =
            sim::actor_slot(static_cast<std::uint8_t>(active->team), static_cast<std::uint8_t>(active->kelbo));
        if (core->actors->slots[s].movement.words[W::kMode] == 101) slot = s;
    }
    ASSERT_TRUE(slot);
    // The player controls' selection of the Mine, with one in stock as the
    // remembered entry.
    engine::SlotControls& c = core->controls.slots[*slot];
    c.current_selection = true;
    c.descriptor = descriptor;
    c.animal[0] = 18;
    c.animal[4] = 0;  // no further action of the turn owed
    c.animal[5] = 1;
    c.remembered = true;
    c.remembered_weapon = core->weapons[static_cast<std::size_t>(descriptor)].weapon_number;
    engine::TeamControls& team = core->controls.teams[*slot / 8];
    team.stock[static_cast<std::size_t>(descriptor)] = 1;
    team.remembered_entry = 0;
    core->controls.entry_weapons[0] = static_cast<std::int16_t>(descriptor);

    engine::MatchCommand fire;
    fire.kind = engine::command_kind::kFirePressed;
    fire.slot = *slot;
    auto outcome = engine::tick_match(*core, std::span(&fire, 1), 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    std::optional<std::size_t> placed;
    int ticks = 0;
    for (; ticks < 50 && !placed; ++ticks) {
        outcome = engine::tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome) << ticks << ": " << outcome.error();
        for (std::size_t i = 0; i < core->state.projectiles.size(); ++i)
            if (!core->state.projectiles[i].empty() && core->state.projectiles[i].weapon == descriptor) placed = i;
    }
    ASSERT_TRUE(placed);
    const engine::MatchProjectile& mine = core->state.projectiles[*placed];
    EXPECT_EQ(mine.kind(), engine::world_kind::kMine);
    ASSERT_TRUE(mine.mine.has_value());
    EXPECT_EQ(mine.mine->profile, (engine::MineProfile{settings.radius, settings.arming_ms,
                                                       static_cast<std::uint32_t>(settings.proximity_mask),
                                                       settings.fuse_ms, settings.power}));
    EXPECT_EQ(mine.body().mask, engine::kMineMask);
    // It arms once its arming time has run, 20 ms a tick, and the kelbo
    // stands up with the Mine taken from its stock.
    for (int tick = 0; tick <= settings.arming_ms / 20 + 10; ++tick) {
        const engine::MatchProjectile& now = core->state.projectiles[*placed];
        ASSERT_TRUE(!now.empty() && now.mine) << tick;
        EXPECT_EQ(now.mine->armed, now.mine->arming_ms == 0) << tick;
        if (now.mine->armed && core->controls.slots[*slot].shot_phase == 0) break;
        outcome = engine::tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
    }
    EXPECT_TRUE(core->state.projectiles[*placed].mine->armed) << settings.arming_ms;
    EXPECT_EQ(core->controls.slots[*slot].shot_phase, 0);
    EXPECT_EQ(core->controls.teams[*slot / 8].stock[static_cast<std::size_t>(descriptor)], 0);
}

// The engine starts with the landscape stamps preparation read (the flame
// and melee footprints with their rings, the terrain tools' seven pairs) and
// the resources' short label as the text the controls' notices read.
TEST(HotseatRuntime, TheEngineStartCarriesTheStampFootprintsAndTheNoticeText) {
    Hotseat hotseat;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    PreparedHotseatStart start = *p.start;
    resources::PreparedMatchResources& r = start.resources;
    // Every set present, whatever the sample's weapon list asked for.
    const auto cut = [](std::uint16_t w, std::uint16_t h, std::int32_t dx, std::int32_t dy) {
        resources::AnchoredFootprint f{*resources::blank_footprint(w, h), dx, dy};
        f.footprint.set(0, 0);
        f.footprint.set(w - 1, h - 1);
        return f;
    };
    r.footprints.flame = {cut(6, 6, -3, -3), cut(5, 5, -2, -2), cut(4, 4, -2, -2), cut(3, 3, -1, -1)};
    r.footprints.flame_rings = {cut(16, 16, -8, -8), cut(15, 15, -7, -7), cut(14, 14, -7, -7), cut(13, 13, -6, -6)};
    r.footprints.melee = {cut(19, 23, -9, -14), cut(19, 19, -9, -11), cut(23, 23, -11, -11)};
    r.footprints.melee_rings = {cut(29, 33, -14, -19), cut(29, 29, -14, -16), cut(33, 33, -16, -16)};
    resources::TerrainToolFootprints tools;
    for (std::size_t i = 0; i < tools.footprints.size(); ++i) {
        tools.footprints[i] = cut(static_cast<std::uint16_t>(20 + i), 26, -9, static_cast<std::int32_t>(-11 - i));
        tools.rings[i] = cut(static_cast<std::uint16_t>(30 + i), 36, -14, static_cast<std::int32_t>(-16 - i));
    }
    r.terrain_tools = tools;
    r.short_label = "!Min";

    const engine::PreparedHotseatStart engine = engine_start(start);
    EXPECT_EQ(engine.notice_text, "!Min");
    ASSERT_TRUE(engine.stamp_resources);
    const engine::StampResources& stamps = *engine.stamp_resources;
    const auto same = [](const engine::StampFootprint& stamp, const resources::AnchoredFootprint& f) {
        const sim::MonoMask mask = stamp.mask();
        EXPECT_EQ(stamp.dx, f.dx);
        EXPECT_EQ(stamp.dy, f.dy);
        EXPECT_EQ(mask.layout.width, f.footprint.width);
        EXPECT_EQ(mask.layout.height, f.footprint.height);
        // The footprint's first and last pixels, and nothing between.
        EXPECT_TRUE(mask.get(0, 0));
        EXPECT_TRUE(mask.get(f.footprint.width - 1, f.footprint.height - 1));
        EXPECT_FALSE(mask.get(1, 0));
        EXPECT_EQ(stamp.bits, f.footprint.bits);
    };
    ASSERT_TRUE(stamps.fire_masks && stamps.fire_ring && stamps.melee_masks && stamps.melee_ring && stamps.tool);
    for (std::size_t i = 0; i < 4; ++i) {
        same((*stamps.fire_masks)[i], (*r.footprints.flame)[i]);
        same((*stamps.fire_ring)[i], (*r.footprints.flame_rings)[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        same((*stamps.melee_masks)[i], (*r.footprints.melee)[i]);
        same((*stamps.melee_ring)[i], (*r.footprints.melee_rings)[i]);
    }
    for (std::size_t i = 0; i < 7; ++i) {
        same(stamps.tool->mask[i], tools.footprints[i]);
        same(stamps.tool->ring[i], tools.rings[i]);
    }

    // A set that was not read stays absent; with none read there are none,
    // and without a short label there is no text.
    r.footprints.melee.reset();
    r.footprints.melee_rings.reset();
    const engine::PreparedHotseatStart no_melee = engine_start(start);
    ASSERT_TRUE(no_melee.stamp_resources);
    EXPECT_FALSE(no_melee.stamp_resources->melee_masks || no_melee.stamp_resources->melee_ring);
    EXPECT_TRUE(no_melee.stamp_resources->fire_masks && no_melee.stamp_resources->tool);
    r.footprints = {};
    r.terrain_tools.reset();
    r.short_label.reset();
    const engine::PreparedHotseatStart bare = engine_start(start);
    EXPECT_FALSE(bare.stamp_resources);
    EXPECT_FALSE(bare.notice_text);

    // The match the sample folder prepares runs on what its preparation read.
    const engine::PreparedHotseatStart sample = engine_start(*p.start);
    EXPECT_EQ(sample.notice_text, "Sec");
    EXPECT_EQ(sample.stamp_resources != nullptr, p.start->resources.footprints.flame.has_value() ||
                                                     p.start->resources.footprints.melee.has_value() ||
                                                     p.start->resources.terrain_tools.has_value());
    ASSERT_TRUE(p.written);
    auto built = build_hotseat_runtime(p.in, *p.start);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ((*built)->core().notice_text, "Sec");
    EXPECT_EQ((*built)->core().stamp_resources != nullptr, sample.stamp_resources != nullptr);
}

// The running match of two computer teams prepared from the sample folder.
class ComputerTeamsRuntime : public ::testing::Test {
protected:
    static Hotseat two_computer_teams() {
        Hotseat hotseat;
        hotseat.records[0].cpu_word = 0x105;
        hotseat.records[1].cpu_word = 0x105;
        return hotseat;
    }

    std::expected<std::unique_ptr<EngineMatchRuntime>, std::string> build() {
        if (!p.start) return std::unexpected(p.start.error());
        return build_hotseat_runtime(p.in, *p.start);
    }

    Hotseat hotseat = two_computer_teams();
    PreparedHotseat p{hotseat};
    std::expected<std::unique_ptr<EngineMatchRuntime>, std::string> built = build();
};

// Two computer teams in a match prepared from the sample folder: the
// controls start from the setup's stock and fuse with each team's first
// weapon in hand, the computer players know the CPU profile's weapons, and
// the running match plays its first turns without a failing tick.
TEST_F(ComputerTeamsRuntime, TwoComputerTeamsStartFromTheSetupsControlsAndWeapons) {
    ASSERT_TRUE(built) << built.error();
    EngineMatchRuntime& runtime = **built;
    engine::MatchCore& core = runtime.core();
    const configuration::CheckedHotseatSetup& setup = p.start->setup;
    ASSERT_TRUE(setup.cpu.has_value());

    // The stock by weapon position and team, a negative count unlimited.
    ASSERT_EQ(core.weapons.size(), setup.weapons.size());
    for (std::size_t w = 0; w < setup.weapons.size(); ++w)
        for (std::size_t t = 0; t < 2; ++t) {
            const auto count = static_cast<std::int8_t>(setup.weapons[w].ammo[t]);
            EXPECT_EQ(core.controls.teams[t].stock[w], count < 0 ? -1 : count) << w << " " << t;
        }
    for (std::size_t s = 0; s < 16; ++s) EXPECT_EQ(core.controls.slots[s].fuse, setup.initial_fuse - 1) << s;
    // Each fielded kelbo holds its team's first weapon; the places past the
    // team's kelbo count hold none.
    for (std::size_t t = 0; t < 2; ++t) {
        const engine::SlotControls& first = core.controls.slots[t * 8];
        ASSERT_TRUE(first.current_selection) << t;
        const engine::PreparedWeaponRecord& held = core.weapons[static_cast<std::size_t>(first.descriptor)];
        EXPECT_NE(held.control_profile.selection_word, 0);
        EXPECT_EQ(held.control_profile.selection_word, setup.word_48[held.weapon_number]);
        EXPECT_EQ(first.remembered_weapon, held.weapon_number);
        EXPECT_FALSE(core.controls.slots[t * 8 + setup.roster.count[t]].current_selection) << t;
    }

    // The computer players' weapon knowledge: one entry per descriptor of the
    // CPU profile, the slot in word 0 and cell c in word c, the cells by key.
    ASSERT_NE(core.state.cpu.weapons, nullptr);
    const auto& cpu_weapons = core.state.cpu.weapons->weapons;
    ASSERT_EQ(cpu_weapons.size(), setup.cpu->descriptor.size());
    for (std::size_t i = 0; i < cpu_weapons.size(); ++i) {
        EXPECT_EQ(cpu_weapons[i].slot, setup.cpu->descriptor[i].physical);
        EXPECT_EQ(cpu_weapons[i].cells.cells, setup.cpu->descriptor[i].cell);
    }
    // Cells no weapon scheme overrides keep the profile's defaults: the pool
    // weights (word 19) of the Grenade, the Handgun and the Duvi Zarir, the
    // Handgun's range (word 9) and the Zivirod's fixed timer (key 192).
    const auto weapon = [&](std::uint8_t slot) {
        const engine::ai::CpuWeaponParameters* w = core.state.cpu.weapons->find(slot);
        EXPECT_NE(w, nullptr) << int{slot};
        return w != nullptr ? *w : engine::ai::CpuWeaponParameters{};
    };
    EXPECT_EQ(weapon(5).words[19], 100);
    EXPECT_EQ(weapon(10).words[19], 10);
    EXPECT_EQ(weapon(13).words[19], 100);
    EXPECT_EQ(weapon(10).words[9], 1920);
    EXPECT_EQ(weapon(10).words[0], 10);
    EXPECT_EQ(weapon(1).cells.word(192), 9000);

    // The computer teams attack in their first turns.
    bool attacked = false;
    for (int tick = 0; tick < 2000; ++tick) {
        auto outcome = runtime.tick();
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        attacked = attacked || core.state.turn.attacked != 0;
    }
    EXPECT_TRUE(attacked);
}

// A kelbo killed on dry land plays its death once the world is at rest: the
// settlement marks it, it dies in its death pose, its slot becomes its
// grave, the marks clear and the next turn starts. The kill is the damage a
// weapon's hit deals, all of the kelbo's health, during the first turn.
TEST_F(ComputerTeamsRuntime, AKelboKilledInAMatchDiesAndTheMatchGoesOn) {
    using W = sim::KelboMovementWords;
    ASSERT_TRUE(built) << built.error();
    EngineMatchRuntime& runtime = **built;
    engine::MatchCore& core = runtime.core();

    int tick = 0;
    for (; tick < 2000 && core.state.turn.phase != sim::turn_phase::kActive; ++tick) {
        auto outcome = runtime.tick();
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
    }
    ASSERT_EQ(core.state.turn.phase, sim::turn_phase::kActive);
    const auto active = core.state.turn.active();
    ASSERT_TRUE(active);
    // A kelbo of the other team.
    const std::size_t killed = active->team == 1 ? 8 : 0;
    ASSERT_FALSE(core.actors->slots[killed].empty());
    auto dealt = sim::apply_match_damage(core.actors->slots[killed], 1000, true);
    ASSERT_TRUE(dealt);
    EXPECT_EQ(*dealt, 100u);
    const std::uint64_t revision = core.state.turn.revision;

    bool marked = false, animated = false;
    std::optional<int> grave_at;
    for (; tick < 20000 && !runtime.over(); ++tick) {
        auto outcome = runtime.tick();
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        // The next turn waits for the death to be shown.
        if (core.state.turn.revision > revision) break;
        const auto& cs = core.state.controller;
        marked = marked || (cs.dying_slot && *cs.dying_slot == killed);
        if (!core.actors->slots[killed].empty()) {
            animated = animated || core.actors->slots[killed].movement.words[W::kMode] == 129;
            continue;
        }
        if (!grave_at) {
            grave_at = tick;
            EXPECT_TRUE(core.state.graves[killed].present());
            EXPECT_FALSE(core.state.actor_steps.pending_death.present);
            EXPECT_FALSE(core.state.actor_steps.animation_owner.present);
            EXPECT_FALSE(core.state.actor_steps.effects_owner.present);
        }
    }
    EXPECT_TRUE(marked);
    EXPECT_TRUE(animated);
    ASSERT_TRUE(grave_at) << "slot " << killed << " is still occupied after " << tick << " ticks";
    EXPECT_FALSE(core.state.controller.dying_slot.has_value());
    EXPECT_FALSE(core.state.controller.other_death);
    EXPECT_GT(core.state.turn.revision, revision)
        << "no turn started in the " << tick - *grave_at << " ticks after the grave";
}

// The runtime's admission pre-check: a Teleport target that the tick would
// refuse (here outside the world) is dropped before the tick, which then
// runs; so is a command whose value lies outside its kind. A target inside
// the world reaches the tick.
TEST(HotseatRuntime, RefusedCommandsAreDroppedBeforeTheTick) {
    using W = sim::KelboMovementWords;
    Hotseat hotseat;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    auto built = build_hotseat_runtime(p.in, *p.start);
    ASSERT_TRUE(built.has_value()) << built.error();
    EngineMatchRuntime& runtime = **built;
    engine::MatchCore& core = runtime.core();
    std::optional<std::size_t> slot;
    for (int tick = 0; tick < 2000 && !slot; ++tick) {
        auto outcome = runtime.tick();
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        const auto active = core.state.turn.active();
        if (core.state.turn.phase != sim::turn_phase::kActive || !active) continue;
        const std::size_t s =
            sim::actor_slot(static_cast<std::uint8_t>(active->team), static_cast<std::uint8_t>(active->kelbo));
        if (core.actors->slots[s].movement.words[W::kMode] == 101) slot = s;
    }
    ASSERT_TRUE(slot);
    const auto found = std::find_if(core.weapons.begin(), core.weapons.end(),
                                    [](const engine::PreparedWeaponRecord& r) { return r.weapon_number == 32; });
    ASSERT_NE(found, core.weapons.end());
    const auto descriptor = static_cast<std::int32_t>(found - core.weapons.begin());
    engine::SlotControls& c = core.controls.slots[*slot];
    c.current_selection = true;
    c.descriptor = descriptor;
    core.controls.teams[*slot / 8].stock[static_cast<std::size_t>(descriptor)] = 1;

    auto target = [&](std::int32_t x, std::int32_t y) {
        engine::MatchCommand command;
        command.kind = engine::command_kind::kTarget;
        command.slot = *slot;
        command.payload = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0, 0};
        return command;
    };
    const engine::MatchCommand beyond = target((core.terrain.width << 16) + 0x8000, 300 << 16);
    // Straight into the tick the target fails it.
    auto failed = engine::tick_match(core, std::span(&beyond, 1), 0, runtime.phases());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), engine::kTeleportTargetRefused);

    engine::MatchCommand out_of_range;
    out_of_range.kind = engine::command_kind::kAim;
    out_of_range.slot = *slot;
    out_of_range.payload[0] = 2;
    const std::vector<engine::MatchCommand> refused{beyond, out_of_range};
    auto ran = runtime.tick(refused);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(runtime.refused(),
              (std::vector<std::string>{std::string(engine::kTeleportTargetRefused),
                                        "The match command carries a value outside its kind's range."}));
    EXPECT_FALSE(core.controls.slots[*slot].target.present);

    const engine::MatchCommand inside = target(100 << 16, 300 << 16);
    ran = runtime.tick(std::span(&inside, 1));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(runtime.refused().empty());
    EXPECT_EQ(core.controls.slots[*slot].target, (engine::TargetChoice{true, 100 << 16, 300 << 16}));
}

// Three teams and seed 1 run in the order 2, 0, 1: each runtime team's revivo
// are bound, in runtime order, to the speech bank of the team it came from.
TEST(HotseatRuntime, SpeechBanksAreBoundInRuntimeOrder) {
    Hotseat hotseat(3);
    hotseat.seed = 1;
    PreparedHotseat p(hotseat);
    ASSERT_TRUE(p.start.has_value()) << p.start.error();
    ASSERT_TRUE(p.written);
    auto built = build_hotseat_runtime(p.in, *p.start);
    ASSERT_TRUE(built.has_value()) << built.error();
    ASSERT_TRUE((*built)->audio_roster && (*built)->audio_roster->binding);
    const std::vector<ActorBankBinding> expected{{"Bank 3", 1, 1}, {"Bank 3", 1, 2}, {"Bank 1", 2, 1},
                                                 {"Bank 1", 2, 2}, {"Bank 2", 3, 1}, {"Bank 2", 3, 2}};
    EXPECT_EQ((*built)->audio_roster->binding->roster, expected);
}

struct StubRuntime final : PreparedRuntime {};
struct StubBuilder final : RuntimeBuilder {
    int built = 0;
    [[nodiscard]] std::expected<std::unique_ptr<PreparedRuntime>, std::string> build(
        const WorkerInputs&, const PreparedHotseatStart&, std::shared_ptr<const SceneLayers>) override {
        ++built;
        return std::make_unique<StubRuntime>();
    }
    std::shared_ptr<const SceneLayers> scene_layers(PreparedRuntime&) override { return nullptr; }
    std::unique_ptr<PreparedRuntime> wrap(std::unique_ptr<PreparedRuntime> runtime) override { return runtime; }
};

// A mission starts only with the inputs it was prepared with, and with the
// seed of its number: (mission − 1) × 14,627,238 − 123,456,789, wrapping.
TEST(HotseatFactory, MissionInputsAndTheSeedFormula) {
    EXPECT_EQ(mission_match_seed(1), 4'171'510'507u);
    EXPECT_EQ(mission_match_seed(3), 4'200'764'983u);
    EXPECT_EQ(mission_match_seed(200), 2'787'363'573u);

    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir.path()).has_value());
    Hotseat hotseat;
    hotseat.seed = mission_match_seed(3);
    WorkerInputs in;
    in.shell = hotseat.shell();
    in.selection = hotseat.selection();
    in.options = hotseat.options;
    in.terrain_path = resources::kSampleLand;
    in.sprite_archive_path = resources::kSampleGfx;
    in.directory = *assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    in.default_friction = 96;
    auto builder = std::make_shared<StubBuilder>();
    in.builder = builder;
    const auto land = in.directory->read(resources::kSampleLand);
    ASSERT_TRUE(land.has_value());
    const auto terrain = std::make_shared<const std::vector<std::uint8_t>>(land->bytes.begin(), land->bytes.end());
    const MissionRecord record{{2, 2}, {100, 200}, false, 0};
    const MissionRetainedInputs retained = MissionRetainedInputs::from(in, 3, record);
    const NormalHotseatFactory factory;

    const auto launched = factory.prepare_runtime_for_mission(in, terrain, retained);
    ASSERT_TRUE(launched.has_value()) << launched.error();
    EXPECT_EQ(launched->identity, (StartIdentity{2, 0x4B584853, mission_match_seed(3), 0}));
    EXPECT_EQ(builder->built, 1);

    struct Case {
        std::function<void(WorkerInputs&)> change;
        std::string text;
    };
    const Case cases[] = {
        {[](WorkerInputs& w) { w.selection.seed = mission_match_seed(2); }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.selection.seed.reset(); }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { (*w.shell.option_scheme)[40] ^= 1; }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.shell.weapon_scheme.reset(); }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.selection.teams[1].identity = 555; }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.options.revivo_per_team[1] = 3; }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.shell.team_pool.reset(); }, std::string(kMissionInputsChanged)},
        {[](WorkerInputs& w) { w.directory.reset(); }, "Choose your original game-data folder before starting."},
    };
    for (const Case& c : cases) {
        WorkerInputs changed = in;
        c.change(changed);
        const auto refused = factory.prepare_runtime_for_mission(changed, terrain, retained);
        ASSERT_FALSE(refused.has_value()) << c.text;
        EXPECT_EQ(refused.error(), c.text);
    }
    EXPECT_EQ(factory.prepare_runtime_for_mission(in, nullptr, retained).error(), "Mission terrain is unavailable.");
    // Equal seeds that do not follow the formula are refused too.
    WorkerInputs off = in;
    off.selection.seed = 12345;
    EXPECT_EQ(factory.prepare_runtime_for_mission(off, terrain, MissionRetainedInputs::from(off, 3, record)).error(),
              kMissionInputsChanged);
    EXPECT_EQ(builder->built, 1);
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
