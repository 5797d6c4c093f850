// The check of a received Setup on the player's own game data: one worker per
// digest, its answer only over its channel, and the status line meanwhile.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using network_lobby::NetworkSetup;
using State = SetupCheckState::Result::State;

// Tests how a joining player's shell checks the host's Setup against its own game data. CheckHome
// writes a sample data folder, builds the host's Setup from it and keeps asking the shell for its
// status line, which both starts the check and polls it. The worker's answer comes back through a
// one-shot channel held in `running`, and the outcome is kept in `result` under the Setup's
// digest. Some tests put their own channel there, to hold a check open or to end it without an
// answer.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `dir` is declared first because `root` is built from its path, and members are destroyed in
// reverse, so the shell is gone before the temporary folder is removed.
struct CheckHome {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    fs::path root = dir.path() / "Davove2";
    std::shared_ptr<const assets::NativeDirectory> data;

    CheckHome() {
        dir.mkdir("home/.local/share/tarvold");
        shell = DesktopShell::new_with_normal_match(
            std::nullopt,
            rig.environment(dir.path() / "home/.local/share/tarvold", dir.path() / "home", dir.path() / "work"));
        EXPECT_TRUE(testkit::write_sample_data(root).has_value());
        auto opened = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        // EXPECT rather than ASSERT, because a constructor cannot use the return that ASSERT
        // makes. If opening fails, `data` stays null.
        EXPECT_TRUE(opened);
        if (opened) data = *opened;
    }

    // The host's Setup of the sample's two teams, drawn from the sample data.
    NetworkSetup hosted(std::uint32_t seed = 5) const {
        shell::Shell s;
        EXPECT_TRUE(s.enter(0));
        EXPECT_TRUE(s.hotseat());
        EXPECT_TRUE(s.import_options(file_bytes(root / "Options/Revivo.opt")));
        EXPECT_TRUE(s.import_weapons(file_bytes(root / "Weapons/Revivo.wep")));
        // The first two slots take teams 0 and 1 of the file; -1 leaves a slot empty. The four
        // kelbos a team set below follow the same two slots.
        EXPECT_TRUE(s.import_teams(file_bytes(root / "Teams/KXTEAM.st1"), {0, 1, -1, -1, -1, -1}));
        hotseat_match::configuration::SupportedMatchOptions options;
        options.revivo_per_team = {4, 4, 0, 0, 0, 0};
        auto setup = NetworkSetup::from_host_with_terrain(
            {s, *data, "Data/land.dat", "Data/Gfx/Gfx.dir", options, seed, nullptr, std::nullopt});
        EXPECT_TRUE(setup) << (setup ? "" : setup.error());
        // A failure has been recorded by now; the empty Setup only lets the function return.
        return setup ? *setup : NetworkSetup{};
    }

    // Polls the status the pages show until the check answers (at most 60 s).
    std::optional<std::string> settle(const NetworkSetup& setup) {
        // The first call starts the check and each later one polls it: 6000 rounds of 10 ms make
        // the 60 s. The result is empty once the check has passed and the error text when it
        // failed. If time runs out, the progress text comes back and the caller's comparison
        // fails.
        std::optional<std::string> status = shell->host_setup_status(&setup);
        for (int i = 0; i < 6000 && shell->multiplayer.setup_check.running; ++i) {
            std::this_thread::sleep_for(10ms);
            status = shell->host_setup_status(&setup);
        }
        return status;
    }
};

TEST(HostSetupCheck, PassesOnTheJoinersOwnDataWithOneWorkerAndAPreview) {
    CheckHome h;
    // The Setup is drawn from this same folder, so the check has to pass.
    h.shell->data_directory = h.data;
    const NetworkSetup setup = h.hosted();
    const SetupDigest digest = setup_digest(setup);
    EXPECT_EQ(h.shell->host_setup_status(&setup), "Checking the host's Setup against your game data…");
    ASSERT_TRUE(h.shell->multiplayer.setup_check.running);
    // Every later frame polls the same worker's channel.
    const auto* channel = &h.shell->multiplayer.setup_check.running->channel;
    for (int i = 0; i < 3 && h.shell->multiplayer.setup_check.running; ++i) {
        h.shell->check_host_setup(setup, digest);
        // The worker may finish during any of these passes, which empties `running`; it is tested
        // again before it is dereferenced.
        if (h.shell->multiplayer.setup_check.running) {
            EXPECT_EQ(&h.shell->multiplayer.setup_check.running->channel, channel);
        }
    }
    // No text at all means passed: the pages have nothing left to report.
    EXPECT_EQ(h.settle(setup), std::nullopt);
    const SetupCheckState& check = h.shell->multiplayer.setup_check;
    ASSERT_TRUE(check.result);
    EXPECT_EQ(check.result->state, State::Passed) << check.result->error;
    EXPECT_EQ(check.result->digest, digest);
    ASSERT_TRUE(check.preview);
    EXPECT_GT(check.preview->width, 0u);
    // Four bytes a pixel, so a 2 by 3 preview would hold 24. The width is widened first, so that
    // the product is computed in std::size_t.
    EXPECT_EQ(check.preview->rgba.size(), std::size_t{check.preview->width} * check.preview->height * 4);
    // Passed stays passed: no new worker on later frames.
    h.shell->check_host_setup(setup, digest);
    EXPECT_FALSE(check.running);
}

TEST(HostSetupCheck, ADifferingFileFailsWithThePreparationText) {
    CheckHome h;
    h.shell->data_directory = h.data;
    NetworkSetup setup = h.hosted();
    // Flipping all bits of a byte changes it whatever its value, so the Setup now names a
    // landscape that the joiner's file cannot match.
    setup.landscape.digest[0] ^= 0xFF;
    const std::optional<std::string> status = h.settle(setup);
    ASSERT_TRUE(status);
    // The expected text comes from running the same preparation directly on the same data, so the
    // test does not depend on its wording.
    EXPECT_EQ(status, setup.prepare_start(*h.data).error());
    EXPECT_FALSE(h.shell->multiplayer.setup_check.preview);
}

TEST(HostSetupCheck, WithoutADataFolderFailsAtOnceWithoutAWorker) {
    CheckHome h;
    // Only the shell loses its folder; hosted() still reads the fixture's own `data`.
    h.shell->data_directory = nullptr;
    const NetworkSetup setup = h.hosted();
    EXPECT_EQ(h.shell->host_setup_status(&setup), "Choose the game data folder to check the host's Setup.");
    // The very first call already gives the final answer, with nothing left to poll.
    EXPECT_FALSE(h.shell->multiplayer.setup_check.running);
}

TEST(HostSetupCheck, ANewDigestDropsTheOldCheckAndAWorkerGoneSilentFails) {
    CheckHome h;
    h.shell->data_directory = h.data;
    const NetworkSetup first = h.hosted(5);
    const NetworkSetup second = h.hosted(6);
    // The two Setups differ only in their seed. If their digests were equal, the shell could not
    // notice the change tested below.
    ASSERT_NE(setup_digest(first), setup_digest(second));
    EXPECT_TRUE(h.shell->host_setup_status(&first));
    // The Setup changes while its check runs: the new digest checks afresh.
    EXPECT_EQ(h.shell->host_setup_status(&second), "Checking the host's Setup against your game data…");
    ASSERT_TRUE(h.shell->multiplayer.setup_check.running);
    EXPECT_EQ(h.shell->multiplayer.setup_check.running->digest, setup_digest(second));
    // The answer kept at the end is the second Setup's; nothing from the check of the first one
    // gets through.
    EXPECT_EQ(h.settle(second), std::nullopt);
    EXPECT_EQ(h.shell->multiplayer.setup_check.result->digest, setup_digest(second));

    // A worker that ends without a message.
    const NetworkSetup third = h.hosted(7);
    auto [sender, receiver] = base::one_shot<SetupCheckMessage>();
    // The result and the running entry both carry the third digest, so the shell takes this
    // channel for its own check instead of starting a worker.
    h.shell->multiplayer.setup_check.result = {setup_digest(third), State::Pending, {}};
    h.shell->multiplayer.setup_check.running.emplace(
        SetupCheckState::Running{setup_digest(third), std::move(receiver)});
    // The sender is still alive and has sent nothing, which means the check is still working.
    EXPECT_EQ(h.shell->host_setup_status(&third), "Checking the host's Setup against your game data…");
    { auto gone = std::move(sender); }
    // The block above destroyed the sender, closing the channel without a message. That must end
    // the check with an error; otherwise the page would wait for ever.
    EXPECT_EQ(h.shell->host_setup_status(&third), "The Setup check stopped unexpectedly.");
    EXPECT_FALSE(h.shell->multiplayer.setup_check.running);
}

TEST(HostSetupCheck, AnEditorTerrainShowsTheRebuildingText) {
    CheckHome h;
    h.shell->data_directory = h.data;
    NetworkSetup setup = h.hosted();
    // Having a recipe is what selects the rebuilding text. It is set before the digest is taken,
    // so the running entry belongs to the Setup that is shown.
    setup.terrain_recipe.emplace();
    // The answer does not matter here; the line while it runs does.
    auto [sender, receiver] = base::one_shot<SetupCheckMessage>();
    // `sender` lives to the end of the test, so the channel stays open and the check counts as
    // running.
    h.shell->multiplayer.setup_check.running.emplace(
        SetupCheckState::Running{setup_digest(setup), std::move(receiver)});
    EXPECT_EQ(h.shell->host_setup_status(&setup), "Rebuilding the host's terrain from your game data…");
}

TEST(HostSetupCheck, AGuestReceivingPartsShowsHowMany) {
    CheckHome h;
    // Port 0 on the loopback address lets the system pick a free port, so parallel runs do not
    // collide. The transport is there only because the guest needs one; nobody joins.
    auto transport = network_transport::enet::EnetTransport::host(network_transport::SocketAddress::v4(127, 0, 0, 1, 0),
                                                                  session_limits());
    ASSERT_TRUE(transport);
    network_lobby::LobbyGuest guest(*transport, "Guest", 0);
    // No parts are expected yet, so there is no line to show.
    EXPECT_EQ(h.shell->host_setup_status(nullptr, &guest), std::nullopt);
    guest.setup_parts.assign(7, std::nullopt);
    // Filling slots 0, 3 and 5 of 7 gives "3 of 7": filled slots are counted, whatever order the
    // parts arrive in.
    for (std::size_t i : {0u, 3u, 5u}) guest.setup_parts[i] = std::vector<std::uint8_t>(4, 1);
    EXPECT_EQ(h.shell->host_setup_status(nullptr, &guest), "Receiving the host's Setup: 3 of 7 parts.");
    EXPECT_EQ(h.shell->host_setup_status(nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace kx::client::desktop
