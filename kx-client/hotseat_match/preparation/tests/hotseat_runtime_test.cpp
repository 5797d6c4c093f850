// The factory's steps around the engine's runtime: the action-replay copy and
// its 64 MiB limit, the replay-options word, and the refusals of the build.
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/preparation_reads.hpp"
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

TEST(HotseatRuntime, BuildRefusalsAndTheBuiltMatch) {
    resources::SampleFolder folder;
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    Hotseat hotseat;
    const auto shell = hotseat.shell();
    const auto selection = hotseat.selection();
    const auto start = prepare_match_world({shell, selection, reads, resources::kSampleLand, resources::kSampleGfx,
                                            std::nullopt, hotseat.options, 0, std::nullopt, 96},
                                           std::nullopt);
    ASSERT_TRUE(start.has_value()) << start.error();

    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir.path()).has_value());
    WorkerInputs in;
    in.shell = shell;
    in.selection = selection;
    in.directory = *assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);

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

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
