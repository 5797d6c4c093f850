// Saved action replay files: the name and folder rules in their order, the
// save's bounds and refusals (a link over the target, every temporary slot
// taken), the listing's order, cap and skipped entries, and the load's
// bounds, including a file that grows after it was checked; and what a save
// killed before its rename leaves for the next listing.
#include "kx/client/action_replay/storage.hpp"

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/base/atomic_file.hpp"
#include "kx/replay/replay_log.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::action_replay::storage {
namespace {

namespace fs = std::filesystem;

std::string error_of(const std::expected<void, std::string>& r) { return r ? std::string("ok") : r.error(); }

TEST(ReplayStorage, StemAndFileNameRulesInOrder) {
    const std::string chars(kNameCharacters);
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> stems = {
        {"", "Replay file name cannot be empty."},
        {std::string(64, 'a'), "ok"},
        {std::string(65, 'a'), "Replay file name exceeds 64 characters."},
        {std::string(65, '.'), "Replay file name exceeds 64 characters."},  // length before characters
        {"a.b", chars},
        {"a b", chars},
        {"caf\xc3\xa9", chars},
        {"con", "Replay file name uses a reserved system name."},
        {"Lpt9", "Replay file name uses a reserved system name."},
        {"aux", "Replay file name uses a reserved system name."},
        {"COM0", "ok"},
        {"LPT10", "ok"},
        {"replay-0001_x", "ok"},
    };
    for (const Case& c : stems) EXPECT_EQ(error_of(validate_replay_stem(c.name)), c.expected) << c.name;

    const std::string too_long = "Replay file name is empty or exceeds the maximum length.";
    const std::string separators = "Replay file name must not contain path separators or traversal.";
    const std::string extension = "Replay file name must end with .kxreplay.";
    const std::vector<Case> names = {
        {"", too_long},
        {std::string(64, 'a') + ".kxreplay", "ok"},
        {std::string(65, 'a') + ".kxreplay", too_long},
        {"../a.kxreplay", separators},
        {"sub/a.kxreplay", separators},
        {"..", separators},
        {".", separators},
        {"a.KXREPLAY", extension},
        {"a.KxReplay", extension},
        {"a.kxreplay.tmp.0", extension},
        {".kxreplay", "Replay file name cannot be empty."},
        {"nul.kxreplay", "Replay file name uses a reserved system name."},
        {"a b.kxreplay", chars},
    };
    for (const Case& c : names) EXPECT_EQ(error_of(check_replay_file_name(c.name)), c.expected) << c.name;
}

TEST(ReplayStorage, DirectoryCases) {
    testkit::TempDir dir;
    dir.write("file", "x");
    dir.mkdir("real");
    dir.symlink("link", dir / "real");
    const auto result = [](const fs::path& p, bool create) {
        auto r = prepare_replay_directory(p, create);
        return r ? std::string(*r ? "exists" : "absent") : r.error();
    };
    EXPECT_EQ(result("", true), "Replay directory path cannot be empty.");
    EXPECT_EQ(result(dir / "real/../real", false), "Replay directory path must not contain parent traversal.");
    EXPECT_EQ(result(dir / "real", false), "exists");
    EXPECT_EQ(result(dir / "file", false), std::string(kRefusesNonDirectories));
    EXPECT_EQ(result(dir / "link", true), std::string(kRefusesNonDirectories));
    EXPECT_EQ(result(dir / "absent", false), "absent");
    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_EQ(result(dir / "made/deep/replays", true), "exists");
    EXPECT_TRUE(fs::is_directory(dir / "made/deep/replays"));
    EXPECT_TRUE(result(dir / "file/below", true).starts_with("Could not inspect replay directory: "));
}

TEST(ReplayStorage, SaveWritesTheWholeFileWithinTheBound) {
    testkit::TempDir dir;
    const fs::path replays = dir / "replays";
    const std::vector<std::uint8_t> full(kMaxReplayBytes, 7);
    auto saved = save_replay(replays, "full", full);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, replays / "full.kxreplay");
    EXPECT_EQ(fs::file_size(*saved), kMaxReplayBytes);
    EXPECT_EQ(fs::status(*saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto loaded = load_replay_bytes(replays, "full.kxreplay");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, full);
    // A second save replaces the first.
    ASSERT_TRUE(save_replay(replays, "full", std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(load_replay_bytes(replays, "full.kxreplay").value(), (std::vector<std::uint8_t>{1, 2, 3}));

    // Refused before anything is written: not even the folder is made.
    const fs::path fresh = dir / "fresh";
    std::vector<std::uint8_t> over(kMaxReplayBytes + 1, 7);
    EXPECT_EQ(save_replay(fresh, "over", over).error(), "Replay file exceeds the 4194304 byte size limit.");
    EXPECT_EQ(save_replay(fresh, "empty", {}).error(), "Cannot save an empty replay file.");
    EXPECT_EQ(save_replay(fresh, "bad name", full).error(), std::string(kNameCharacters));
    EXPECT_FALSE(fs::exists(fresh));
    // Only the saved file is left: no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(replays), fs::directory_iterator()), 1);
}

TEST(ReplayStorage, SaveRefusesALinkOrAFolderAtTheTargetAndAFullSetOfSlots) {
    testkit::TempDir dir;
    const fs::path replays = dir.mkdir("replays");
    dir.write("elsewhere", "keep");
    dir.symlink("replays/linked.kxreplay", dir / "elsewhere");
    dir.mkdir("replays/folder.kxreplay");
    const std::vector<std::uint8_t> bytes{1};
    EXPECT_EQ(save_replay(replays, "linked", bytes).error(), std::string(kRefusesNonRegular));
    EXPECT_TRUE(fs::is_symlink(replays / "linked.kxreplay"));
    EXPECT_EQ(fs::file_size(dir / "elsewhere"), 4u);
    EXPECT_EQ(save_replay(replays, "folder", bytes).error(), std::string(kRefusesNonRegular));

    // Slots 0 to 30 taken (one a link) leave 31; then none is free.
    for (int slot = 0; slot < 31; ++slot) {
        if (slot == 5)
            dir.symlink(fmt::format("replays/.busy.kxreplay.tmp.{}", slot), dir / "nowhere");
        else
            dir.write(fmt::format("replays/.busy.kxreplay.tmp.{}", slot), "");
    }
    auto saved = save_replay(replays, "busy", bytes);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_FALSE(fs::exists(replays / ".busy.kxreplay.tmp.31"));
    dir.write("replays/.busy.kxreplay.tmp.31", "");
    EXPECT_EQ(save_replay(replays, "busy", std::vector<std::uint8_t>{2}).error(), std::string(kNoFreeSlot));
    EXPECT_EQ(load_replay_bytes(replays, "busy.kxreplay").value(), bytes);  // the old file stands
    EXPECT_EQ(create_temporary_replay_file(fs::path("/")).error(), "Replay destination has no file name.");
}

TEST(ReplayStorage, ListingOrderCapAndSkippedEntries) {
    testkit::TempDir dir;
    EXPECT_TRUE(list_replays(dir / "absent").value().empty());
    EXPECT_FALSE(fs::exists(dir / "absent"));
    dir.write("plain", "x");
    EXPECT_EQ(list_replays(dir / "plain").error(), std::string(kRefusesNonDirectories));

    dir.mkdir("replays");
    for (int i = 0; i < 300; ++i) {
        const std::string name = fmt::format("replays/r{:03}.kxreplay", i);
        dir.write(name, "x");
        dir.set_mtime(name, 1'000'000 + i);
    }
    // Skipped: wrong names, a temporary, a folder, a link and a FIFO.
    dir.write("replays/notes.txt", "x");
    dir.write("replays/.r000.kxreplay.tmp.0", "x");
    dir.write("replays/con.kxreplay", "x");
    dir.mkdir("replays/dir.kxreplay");
    dir.symlink("replays/link.kxreplay", dir / "replays/r000.kxreplay");
    dir.fifo("replays/pipe.kxreplay");
    const auto names = list_replays(dir / "replays");
    ASSERT_TRUE(names) << names.error();
    ASSERT_EQ(names->size(), kListedNameLimit);
    EXPECT_EQ(names->front(), "r299.kxreplay");
    EXPECT_EQ((*names)[1], "r298.kxreplay");
    EXPECT_EQ(names->back(), "r044.kxreplay");
}

TEST(ReplayStorage, OrderPutsUnknownTimesLastAndEqualTimesByNameDescending) {
    std::vector<ListedReplay> entries = {
        {"a.kxreplay", std::nullopt},
        {"b.kxreplay", std::pair<std::int64_t, std::int64_t>{5, 0}},
        {"c.kxreplay", std::pair<std::int64_t, std::int64_t>{5, 0}},
        {"d.kxreplay", std::pair<std::int64_t, std::int64_t>{5, 1}},
        {"e.kxreplay", std::nullopt},
        {"f.kxreplay", std::pair<std::int64_t, std::int64_t>{-3, 0}},
    };
    order_listed_replays(entries);
    std::vector<std::string> order;
    for (const auto& e : entries) order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"d.kxreplay", "c.kxreplay", "b.kxreplay", "f.kxreplay", "e.kxreplay",
                                               "a.kxreplay"}));
}

TEST(ReplayStorage, LoadRefusals) {
    testkit::TempDir dir;
    const fs::path replays = dir.mkdir("replays");
    EXPECT_EQ(load_replay_bytes(dir / "absent", "a.kxreplay").error(), "Replay directory does not exist.");
    EXPECT_EQ(load_replay_bytes(replays, "a.KXREPLAY").error(), "Replay file name must end with .kxreplay.");
    EXPECT_EQ(load_replay_bytes(replays, "x/a.kxreplay").error(),
              "Replay file name must not contain path separators or traversal.");
    EXPECT_EQ(load_replay_bytes(replays, "gone.kxreplay").error(), "Replay file gone.kxreplay was not found.");
    dir.write("replays/empty.kxreplay", "");
    EXPECT_EQ(load_replay_bytes(replays, "empty.kxreplay").error(), "Replay file is empty.");
    dir.write("outside", "secret");
    dir.symlink("replays/link.kxreplay", dir / "outside");
    EXPECT_EQ(load_replay_bytes(replays, "link.kxreplay").error(), std::string(kRefusesNonRegular));
    dir.fifo("replays/pipe.kxreplay");
    EXPECT_EQ(load_replay_bytes(replays, "pipe.kxreplay").error(), std::string(kRefusesNonRegular));
    dir.write("replays/big.kxreplay", "");
    dir.truncate("replays/big.kxreplay", kMaxReplayBytes + 1);
    EXPECT_EQ(load_replay_bytes(replays, "big.kxreplay").error(), size_limit_text());
    dir.truncate("replays/big.kxreplay", kMaxReplayBytes);
    EXPECT_EQ(load_replay_bytes(replays, "big.kxreplay").value().size(), kMaxReplayBytes);
}

TEST(ReplayStorage, AFileThatGrowsAfterItsCheckFailsWithTheSizeLimit) {
    testkit::TempDir dir;
    const fs::path replays = dir.mkdir("replays");
    const fs::path file = dir.write("replays/grows.kxreplay", "abc");
    const auto grow_to = [&](std::uintmax_t size) {
        return [file, size](int) { ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0); };
    };
    EXPECT_EQ(detail::load_replay_bytes(replays, "grows.kxreplay", grow_to(kMaxReplayBytes + 10)).error(),
              size_limit_text());
    // Growing within the bound reads everything that is there.
    dir.truncate("replays/grows.kxreplay", 3);
    EXPECT_EQ(detail::load_replay_bytes(replays, "grows.kxreplay", grow_to(100'000)).value().size(), 100'000u);
}

// A whole replay log of a few snapshots, as a match exports it.
std::vector<std::uint8_t> whole_log() {
    std::vector<kx::replay::Snapshot> snapshots{{5, std::vector<std::uint8_t>(64, 7)}, {9, {1, 2, 3}}};
    auto log = kx::replay::ReplayLog::create({}, {}, std::move(snapshots), kx::replay::ReplayLimits::caps());
    EXPECT_TRUE(log);
    auto bytes = log->encode(kx::replay::ReplayLimits::caps());
    EXPECT_TRUE(bytes);
    return *bytes;
}

// A save in a child process, killed with SIGKILL once it has written `written`
// bytes of `bytes` into its temporary; all of them, and the child stops just
// before the rename.
void killed_save(const fs::path& target, const std::vector<std::uint8_t>& bytes, std::size_t written) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto temporary = create_temporary_replay_file(target);
        if (!temporary) ::_exit(2);
        std::size_t done = 0;
        while (done < written) {
            const ssize_t n = ::write(temporary->fd(), bytes.data() + done, written - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::fsync(temporary->fd());
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1) ::_exit(4);
        for (;;) ::pause();  // killed here, the temporary still locked and open
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(ReplayStorage, AKilledSaveIsListedWhenWholeAndReclaimedWhenTorn) {
    testkit::TempDir dir;
    const fs::path replays = dir.mkdir("replays");
    const std::vector<std::uint8_t> bytes = whole_log();

    // Killed after its last byte: the next listing shows the replay under its
    // own name, with the bytes the save wrote, and no temporary remains.
    killed_save(replays / "whole.kxreplay", bytes, bytes.size());
    ASSERT_TRUE(fs::exists(replays / ".whole.kxreplay.tmp.0"));
    auto names = list_replays(replays);
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(*names, std::vector<std::string>{"whole.kxreplay"});
    EXPECT_EQ(load_replay_bytes(replays, "whole.kxreplay").value(), bytes);
    EXPECT_FALSE(fs::exists(replays / ".whole.kxreplay.tmp.0"));

    // Killed halfway: never listed. A fresh torn temporary may still belong to
    // a save that has just created it, so it stays until it is stale; then
    // the listing removes it.
    killed_save(replays / "torn.kxreplay", bytes, bytes.size() / 2);
    EXPECT_EQ(list_replays(replays).value(), std::vector<std::string>{"whole.kxreplay"});
    ASSERT_TRUE(fs::exists(replays / ".torn.kxreplay.tmp.0"));
    dir.set_mtime("replays/.torn.kxreplay.tmp.0", std::time(nullptr) - base::kStaleSlotSeconds - 1);
    EXPECT_EQ(list_replays(replays).value(), std::vector<std::string>{"whole.kxreplay"});
    EXPECT_FALSE(fs::exists(replays / ".torn.kxreplay.tmp.0"));
    EXPECT_FALSE(fs::exists(replays / "torn.kxreplay"));
}

TEST(ReplayStorage, RecoveryLeavesLiveSavesAndExistingFilesAlone) {
    testkit::TempDir dir;
    const fs::path replays = dir.mkdir("replays");
    const std::vector<std::uint8_t> bytes = whole_log();
    // A save still under way holds its temporary locked: whole or not, old
    // or not, the listing neither takes nor removes it.
    auto live = create_temporary_replay_file(replays / "live.kxreplay");
    ASSERT_TRUE(live) << live.error();
    ASSERT_EQ(::write(live->fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    dir.set_mtime("replays/.live.kxreplay.tmp.0", 1'000'000);
    EXPECT_TRUE(list_replays(replays).value().empty());
    EXPECT_TRUE(fs::exists(replays / ".live.kxreplay.tmp.0"));
    EXPECT_FALSE(fs::exists(replays / "live.kxreplay"));

    // A whole temporary beside a file of its name never replaces that file:
    // it is listed under the next free number instead, and one holding that
    // file's very bytes is dropped.
    ASSERT_TRUE(save_replay(replays, "kept", std::vector<std::uint8_t>{1, 2}));
    ASSERT_TRUE(save_replay(replays, "kept-2", std::vector<std::uint8_t>{3}));
    dir.write("replays/.kept.kxreplay.tmp.3", bytes);
    const std::string long_stem(kMaxStemCharacters, 'k');  // a second save of one replay
    ASSERT_TRUE(save_replay(replays, long_stem, bytes));
    dir.write("replays/." + long_stem + ".kxreplay.tmp.1", bytes);
    auto listed = list_replays(replays).value();
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"kept-2.kxreplay", "kept-3.kxreplay", "kept.kxreplay",
                                                long_stem + ".kxreplay"}));
    EXPECT_EQ(load_replay_bytes(replays, "kept.kxreplay").value(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(load_replay_bytes(replays, "kept-3.kxreplay").value(), bytes);
    EXPECT_FALSE(fs::exists(replays / ".kept.kxreplay.tmp.3"));
    EXPECT_FALSE(fs::exists(replays / ("." + long_stem + ".kxreplay.tmp.1")));

    // Names that only look like temporaries are not touched.
    for (const std::string name :
         {".x.kxreplay.tmp.32", ".x.kxreplay.tmp.07", ".con.kxreplay.tmp.0", "x.kxreplay.tmp.0"}) {
        dir.write("replays/" + name, bytes);
        dir.set_mtime("replays/" + name, 1'000'000);
    }
    list_replays(replays).value();
    for (const std::string name :
         {".x.kxreplay.tmp.32", ".x.kxreplay.tmp.07", ".con.kxreplay.tmp.0", "x.kxreplay.tmp.0"})
        EXPECT_TRUE(fs::exists(replays / name)) << name;
    EXPECT_FALSE(fs::exists(replays / "x.kxreplay"));
    EXPECT_FALSE(fs::exists(replays / "con.kxreplay"));
}

}  // namespace
}  // namespace kx::client::action_replay::storage
