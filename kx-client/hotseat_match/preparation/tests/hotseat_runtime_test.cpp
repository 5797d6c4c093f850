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
#include "kx/client/hotseat_match/engine/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/tick.hpp"
#include "kx/client/hotseat_match/engine/world_objects.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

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

// A hotseat's start prepared from the sample folder in memory, and the worker
// inputs over the same sample written to disk.
struct PreparedHotseat {
    explicit PreparedHotseat(Hotseat& hotseat)
        : shell(hotseat.shell()),
          selection(hotseat.selection()),
          start(prepare_match_world({shell, selection, reads, resources::kSampleLand, resources::kSampleGfx,
                                     std::nullopt, hotseat.options, 0, std::nullopt, 96},
                                    std::nullopt)) {
        written = testkit::write_sample_data(dir.path()).has_value();
        in.shell = shell;
        in.selection = selection;
        in.directory = *assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    }

    resources::SampleFolder folder;
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    decltype(std::declval<Hotseat&>().shell()) shell;
    decltype(std::declval<Hotseat&>().selection()) selection;
    std::expected<PreparedHotseatStart, std::string> start;
    testkit::TempDir dir;
    bool written = false;
    WorkerInputs in;
};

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
    in.builder = std::make_shared<EngineRuntimeBuilder>();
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
    c.animal[5] = 1;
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
