// A network match's shared replay captured with the host's Setup and checked
// again on another machine's data, which re-simulates it from the Setup.
#include "kx/client/network_lobby/shared_replay_setup.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "lobby_fixture.hpp"

namespace kx::client::network_lobby {
namespace {

using testing::SampleFolder;
namespace runtime = hotseat_match::runtime;

// Plays a short match from the host's Setup, captures it, then decodes and verifies the replay
// with the format of another folder, and at last with a folder whose landscape differs.
TEST(SharedReplaySetup, AReplayCapturedWithTheSetupChecksOnAnotherCopyOfTheData) {
    hotseat_match::configuration::SupportedMatchOptions options;
    options.revivo_per_team = {2, 2, 0, 0, 0, 0};
    const SampleFolder host;
    const shell::Shell shell = testing::sample_shell("4711");
    // The drawn seed of 0 goes unused because the shell carries the typed seed 4711.
    auto setup = NetworkSetup::from_host_with_terrain(
        {shell, host, testing::kLand, testing::kGfx, options, 0, nullptr, std::nullopt});
    ASSERT_TRUE(setup) << setup.error();
    auto world = setup->prepare_start(host);
    ASSERT_TRUE(world) << world.error();

    auto match = std::make_unique<hotseat_match::preparation::EngineMatchRuntime>(world->start);
    runtime::RuntimeServices services;
    // The recorder is created from the match before the match is moved into the runtime below;
    // afterwards this pointer is empty.
    auto recorder = runtime::LogRecorder::create(*match);
    ASSERT_TRUE(recorder) << recorder.error();
    services.recorder = std::move(*recorder);
    auto played =
        runtime::NormalHotseatRuntime::new_reusing(std::move(match), world->start->resources, std::move(services));
    ASSERT_TRUE(played) << played.error();
    // The tick count is what the verified replay must report as its final tick.
    for (int tick = 0; tick < 60; ++tick) ASSERT_TRUE((*played)->step_tick(false).value()) << tick;

    auto replay = network_replay::SharedReplay::capture(SharedReplaySetup(*setup), **played);
    ASSERT_TRUE(replay) << replay.error();
    // The replay carries the Setup's exact encoding, so a checker needs no other source for the
    // match's choices.
    EXPECT_EQ(replay->setup, setup->encode().value());
    const LocalSetupFormat joiner(std::make_shared<SampleFolder>());
    auto read = network_replay::SharedReplay::decode(replay->encode().value(), joiner);
    ASSERT_TRUE(read) << read.error().to_string();
    auto checked = read->verify(joiner);
    ASSERT_TRUE(checked) << checked.error().to_string();
    // The outer check covers a failed verification and this one a result without a value; both
    // must pass before the tick is read.
    ASSERT_TRUE(checked->has_value());
    EXPECT_EQ((*checked)->final_tick, 60u);

    auto changed = std::make_shared<SampleFolder>();
    std::vector<std::uint8_t> land = changed->bytes(testing::kLand);
    land[200] ^= 1;
    changed->put(testing::kLand, land);
    // The replay already decoded is reused, so the refusal comes from the changed data alone. The
    // Setup's own message is put behind the replay's introduction.
    EXPECT_EQ(read->verify(LocalSetupFormat(changed)).error().to_string(),
              "this replay needs game data that differs or is missing here: Your landscape (Data/land.dat) differs "
              "from the host's. Both players need the same game data; original files are never transferred.");
    std::vector<std::uint8_t> bad_setup = replay->setup;
    bad_setup.push_back(0);
    EXPECT_EQ(joiner.decode(bad_setup).error(), kMalformedSetup);
}

}  // namespace
}  // namespace kx::client::network_lobby
