// The last network round's shared replay saved into the replay folder and a
// replay file checked on the game data in use: a played sample match is kept
// in the multiplayer state as the between-round status keeps it, saved,
// checked back, and refused in every way a save or a check can fail.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_lobby/shared_replay_setup.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using network_replay::SharedReplay;

std::vector<std::uint8_t> replay_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_replay_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A desktop with a storage folder and the sample game data in use.
struct ReplayHome {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    fs::path storage = dir.path() / "home/.local/share/tarvold";
    fs::path root = dir.path() / "Davove2";

    ReplayHome() {
        dir.mkdir("home/.local/share/tarvold");
        shell = DesktopShell::new_with_normal_match(std::nullopt,
                                                    rig.environment(storage, dir.path() / "home", dir.path() / "work"));
        EXPECT_TRUE(testkit::write_sample_data(root).has_value());
        auto opened = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened);
        if (opened) shell->data_directory = *opened;
        shell->data_folder = root;
    }
    std::string check(std::string path_text) {
        shell->multiplayer.replay_path_text = std::move(path_text);
        shell->check_shared_replay();
        return shell->multiplayer.status;
    }
};

// 120 ticks of the sample's two teams, played on a copy of the sample data
// and captured as a finished network match leaves its replay.
const SharedReplay& played_replay() {
    static const SharedReplay replay = [] {
        const testkit::TempDir dir;
        const fs::path root = dir.path() / "Davove2";
        EXPECT_TRUE(testkit::write_sample_data(root).has_value());
        const auto data = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits).value();
        shell::Shell s;
        EXPECT_TRUE(s.enter(0));
        EXPECT_TRUE(s.hotseat());
        EXPECT_TRUE(s.import_options(replay_file_bytes(root / "Options/Revivo.opt")));
        EXPECT_TRUE(s.import_weapons(replay_file_bytes(root / "Weapons/Revivo.wep")));
        EXPECT_TRUE(s.import_teams(replay_file_bytes(root / "Teams/KXTEAM.st1"), {0, 1, -1, -1, -1, -1}));
        hotseat_match::configuration::SupportedMatchOptions options;
        options.revivo_per_team = {2, 2, 0, 0, 0, 0};
        const auto setup = network_lobby::NetworkSetup::from_host_with_terrain(
                               {s, *data, "Data/land.dat", "Data/Gfx/Gfx.dir", options, 7, nullptr, std::nullopt})
                               .value();
        const auto world = setup.prepare_start(*data).value();
        auto match = std::make_unique<hotseat_match::preparation::EngineMatchRuntime>(world.start);
        hotseat_match::runtime::RuntimeServices services;
        services.recorder = hotseat_match::runtime::LogRecorder::create(*match).value();
        auto played = hotseat_match::runtime::NormalHotseatRuntime::new_reusing(
                          std::move(match), world.start->resources, std::move(services))
                          .value();
        for (int tick = 0; tick < 120; ++tick) EXPECT_TRUE(played->step_tick(false).value()) << tick;
        return SharedReplay::capture(network_lobby::SharedReplaySetup(setup), *played).value();
    }();
    return replay;
}

TEST(SharedReplays, FileNamesKeepTheGameNamesAsciiLettersAndDigits) {
    const std::string sixty(60, 'q');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Bob' 2?", "Bob2.kxsr"},
        {"?! *\xC3\x84\xC3\xB6", "match.kxsr"},
        {"", "match.kxsr"},
        {sixty, std::string(48, 'q') + ".kxsr"},
        {"a-1 " + sixty, "a1" + std::string(46, 'q') + ".kxsr"},
        {"../etc/passwd", "etcpasswd.kxsr"},
    };
    for (const auto& [game, file] : cases) EXPECT_EQ(shared_replay_file_name(game), file) << game;
}

TEST(SharedReplays, TheRoundsReplaySavesIntoTheStorageFolderAndChecksBack) {
    ReplayHome h;
    h.shell->multiplayer.status = "kept";
    h.shell->save_shared_replay();
    EXPECT_EQ(h.shell->multiplayer.status, "kept");  // no replay yet

    h.shell->multiplayer.last_shared_replay = {{"Bob's game", played_replay()}};
    const fs::path target = h.storage / "replays/Bobsgame.kxsr";
    // A temporary an interrupted save left behind does not stand in the way.
    fs::create_directories(target.parent_path());
    write_replay_file(h.storage / "replays/Bobsgame.kxsr.part", std::vector<std::uint8_t>(3, 1));
    h.shell->save_shared_replay();
    EXPECT_EQ(h.shell->multiplayer.status, "Saved the shared replay to " + target.string() + ".");
    EXPECT_EQ(replay_file_bytes(target), played_replay().encode().value());
    EXPECT_FALSE(fs::exists(h.storage / "replays/Bobsgame.kxsr.part"));
    // A chosen folder left blank is none, and a second save replaces the file.
    h.shell->multiplayer.replay_folder = " ";
    h.shell->multiplayer.last_shared_replay->first = "Bob's game!";
    fs::resize_file(target, 1);
    h.shell->save_shared_replay();
    EXPECT_EQ(h.shell->multiplayer.status, "Saved the shared replay to " + target.string() + ".");
    EXPECT_EQ(replay_file_bytes(target), played_replay().encode().value());

    EXPECT_EQ(h.check("  " + target.string() + "\t"), "The shared replay reproduces its recorded result: 120 ticks, " +
                                                          std::to_string(played_replay().log.commands.size()) +
                                                          " commands.");

    // A chosen folder is used in place of the storage folder, made when missing.
    h.shell->multiplayer.replay_folder = (h.dir.path() / "mine/replays").string();
    h.shell->save_shared_replay();
    EXPECT_TRUE(fs::is_regular_file(h.dir.path() / "mine/replays/Bobsgame.kxsr")) << h.shell->multiplayer.status;
}

TEST(SharedReplays, AFailedSaveSaysWhyAndLeavesNoPartialFile) {
    ReplayHome h;
    h.shell->multiplayer.last_shared_replay = {{"Reds", played_replay()}};
    const fs::path folder = h.storage / "replays";
    fs::create_directories(folder);
    const auto no_part = [&] { return !fs::exists(fs::symlink_status(folder / "Reds.kxsr.part")); };

    // A link in the target's place is refused and stays as it was.
    write_replay_file(h.dir.path() / "elsewhere", std::vector<std::uint8_t>{1, 2, 3});
    fs::create_symlink(h.dir.path() / "elsewhere", folder / "Reds.kxsr");
    h.shell->save_shared_replay();
    EXPECT_EQ(h.shell->multiplayer.status, "Could not save the shared replay: " + system_error_text(ELOOP));
    EXPECT_TRUE(fs::is_symlink(folder / "Reds.kxsr"));
    EXPECT_EQ(replay_file_bytes(h.dir.path() / "elsewhere"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(no_part());

    // A folder that cannot be renamed over.
    fs::remove(folder / "Reds.kxsr");
    fs::create_directories(folder / "Reds.kxsr/inside");
    h.shell->save_shared_replay();
    EXPECT_TRUE(h.shell->multiplayer.status.starts_with("Could not save the shared replay: "))
        << h.shell->multiplayer.status;
    EXPECT_TRUE(no_part());

    // A chosen folder that is a file cannot be made.
    write_replay_file(h.dir.path() / "plain", std::vector<std::uint8_t>{0});
    h.shell->multiplayer.replay_folder = (h.dir.path() / "plain").string();
    h.shell->save_shared_replay();
    EXPECT_TRUE(h.shell->multiplayer.status.starts_with("Could not create " + (h.dir.path() / "plain").string() + ": "))
        << h.shell->multiplayer.status;
    EXPECT_EQ(replay_file_bytes(h.dir.path() / "plain"), std::vector<std::uint8_t>{0});

    // A chosen folder inside the game data.
    h.shell->multiplayer.replay_folder = (h.root / "Replays").string();
    h.shell->save_shared_replay();
    EXPECT_EQ(h.shell->multiplayer.status, "User settings must be outside the original game-data folder");
    EXPECT_FALSE(fs::exists(h.root / "Replays"));
}

TEST(SharedReplays, ACheckSaysWhatStoodInItsWay) {
    ReplayHome h;
    const fs::path file = h.dir.path() / "check.kxsr";
    const std::string missing = (h.dir.path() / "missing.kxsr").string();
    EXPECT_EQ(h.check("   "), "Type the path of a shared replay file.");
    EXPECT_EQ(h.check(missing), "Could not open " + missing + ": " + system_error_text(ENOENT));

    // The size limit at its boundary: 8 MiB is read (and is no replay), a byte more is not.
    write_replay_file(file, std::vector<std::uint8_t>(8'388'608, 0));
    const std::string read = h.check(file.string());
    EXPECT_TRUE(read.starts_with("This is not a valid shared replay (") && read.ends_with(").")) << read;
    write_replay_file(file, std::vector<std::uint8_t>(8'388'609, 0));
    EXPECT_EQ(h.check(file.string()), "This replay is too large to load.");

    // A replay whose recorded digest differs at its last tick, 120.
    SharedReplay wrong = played_replay();
    wrong.final_digest[0] ^= 1;
    write_replay_file(file, wrong.encode().value());
    EXPECT_EQ(h.check(file.string()), "This replay does not reproduce its recorded result (it differs at tick 120).");

    EXPECT_EQ(h.check(h.dir.path().string()).rfind("Could not read " + h.dir.path().string() + ": ", 0), 0u);

    h.shell->data_directory.reset();
    EXPECT_EQ(h.check(""), "Choose the game data folder first.");
    EXPECT_EQ(h.check(file.string()), "Choose the game data folder first.");
}

}  // namespace
}  // namespace kx::client::desktop
