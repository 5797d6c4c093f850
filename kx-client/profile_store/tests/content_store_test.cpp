// The user content store on a real folder: its argument checks, the guard
// against the original data, links in place of the folder or the file, the
// size bound, the newer-version rule, the temporary slots; then the store in
// the worker's mission progress save and behind the shell's profile actions.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/missions/mission_jobs.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::profile_store {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes file_bytes(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty vector rather than an error, so a comparison with expected content still fails.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An 8-byte magic, a version and a body byte.
Bytes record(std::string_view magic, std::uint32_t version) {
    // The result is 13 bytes: 8 of magic, 4 of version with the lowest byte first, and the body
    // byte. Version 3 is stored as 03 00 00 00.
    Bytes b(magic.begin(), magic.end());
    base::put_u32le(b, version);
    b.push_back(0x5A);
    return b;
}

// The length is given explicitly because a view made from the bare literal would stop at the first
// zero byte and hold six characters instead of eight.
constexpr std::string_view kMagic{"KXTEST\0\0", 8};

TEST(ContentStore, ArgumentsAreCheckedBeforeAnyFileIsTouched) {
    testkit::TempDir dir;
    dir.mkdir("games");
    const std::string storage = (dir / "storage").string();
    const std::string dir_text = "Preview storage requires a bounded absolute user directory";
    const std::string name_text = "Invalid named content filename, bound or original-root count.";
    // Each row breaks one argument and keeps the others acceptable, so the error text shows which
    // check answered. The size rows lie one step past the limit: a 4097-byte folder, a 129-byte
    // name, a bound of 33,554,433 and 65 roots. A bound of 0 is refused as well.
    struct Case {
        std::string directory;
        std::string name;
        std::uint64_t bound;
        std::size_t roots;
        std::string error;
    } cases[] = {
        {"relative/storage", "a.kx", 10, 0, dir_text},
        {"", "a.kx", 10, 0, dir_text},
        {"/", "a.kx", 10, 0, dir_text},
        {storage + "/", "a.kx", 10, 0, dir_text},
        {storage + "/../storage", "a.kx", 10, 0, dir_text},
        {storage + "/./x", "a.kx", 10, 0, dir_text},
        {"/" + std::string(4096, 'a'), "a.kx", 10, 0, dir_text},
        {storage, ".hidden", 10, 0, name_text},
        {storage, std::string(129, 'n'), 10, 0, name_text},
        {storage, "a.kx", 0, 0, name_text},
        {storage, "a.kx", 33'554'433, 0, name_text},
        {storage, "a.kx", 10, 65, name_text},
    };
    for (const Case& c : cases) {
        // Only the number of roots matters here, so the same folder is repeated c.roots times.
        std::vector<fs::path> roots(c.roots, dir / "games");
        auto store = ContentStore::make(c.directory, roots, c.name, c.bound);
        // The folder is cut to 80 characters in the failure message because one row is over four
        // thousand bytes long.
        ASSERT_FALSE(store) << c.directory.substr(0, 80) << " " << c.name;
        EXPECT_EQ(store.error(), c.error) << c.directory.substr(0, 80) << " " << c.name;
    }
    // A name the asset path parser refuses gets that parser's text, before the
    // store's own rules.
    auto slash = ContentStore::make(storage, {}, "a/b", 10);
    ASSERT_FALSE(slash);
    EXPECT_EQ(slash.error(), name_text);
    auto empty = ContentStore::make(storage, {}, "", 10);
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error(), name_text);

    // The counterpart of the table: 64 roots, a 128-byte name and a bound of 33,554,432 are the
    // largest accepted values.
    EXPECT_TRUE(
        ContentStore::make(storage, std::vector<fs::path>(64, dir / "games"), std::string(128, 'n'), 33'554'432));
    // Even the accepted call above has not created the storage folder; making a store only checks
    // its arguments.
    EXPECT_FALSE(fs::exists(dir / "storage"));
}

TEST(ContentStore, StaysOutsideTheOriginalDataEvenThroughALink) {
    testkit::TempDir dir;
    dir.mkdir("games/d2/Data");
    dir.symlink("linked", dir / "games/d2");
    const std::string outside = "User content storage must be outside original game data.";
    // The three folders are the data folder itself, one below it whose last components do not
    // exist yet, and one that reaches it through a link. The second shows that missing components
    // do not hide the parent they would be created in.
    for (const char* folder : {"games/d2", "games/d2/Data/not-yet/deeper", "linked/user"}) {
        auto store = ContentStore::make(dir / folder, {dir / "games/d2"}, "a.kx", 10);
        ASSERT_FALSE(store) << folder;
        EXPECT_EQ(store.error(), outside) << folder;
    }
    // A folder that became a link into the data after the store was made is
    // refused by load and save.
    auto store = ContentStore::make(dir / "user", {dir / "games/d2"}, "a.kx", 10);
    ASSERT_TRUE(store);
    dir.symlink("user", dir / "games/d2/Data");
    EXPECT_EQ(store->load().error(), outside);
    EXPECT_EQ(store->save(bytes_of("x")).error(), outside);
    // A refusal has to come before the write: nothing may have reached the data folder through the
    // link.
    EXPECT_FALSE(fs::exists(dir / "games/d2/Data/a.kx"));
    // Whole components: a sibling whose name merely begins the same is outside.
    dir.mkdir("games/d2x");
    // "games/d2x" begins with the text "games/d2", so a plain prefix comparison would refuse it
    // wrongly.
    EXPECT_TRUE(ContentStore::make(dir / "games/d2x", {dir / "games/d2"}, "a.kx", 10));
}

TEST(ContentStore, LoadsAndSavesWithinItsBound) {
    testkit::TempDir dir;
    // The bound of 4 lets "abcd" test the exact limit and "abcde" the first size beyond it.
    auto store = ContentStore::make(dir / "a/b/storage", {}, "file.kx", 4);
    ASSERT_TRUE(store);
    // A missing file is not an error: the outer result succeeds and the optional inside it is
    // empty. Callers have to look at both levels.
    auto absent = store->load();
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);

    // The folder and its missing parents are created.
    ASSERT_TRUE(store->save(bytes_of("abcd")));
    EXPECT_EQ(file_bytes(dir / "a/b/storage/file.kx"), bytes_of("abcd"));
    EXPECT_EQ(store->load().value(), bytes_of("abcd"));

    // The bound holds in both directions. Saving five bytes is refused, and so is loading a
    // five-byte file that was put there by other means.
    EXPECT_EQ(store->save(bytes_of("abcde")).error(), "User content exceeds its storage limit.");
    dir.write("a/b/storage/file.kx", "abcde");
    EXPECT_EQ(store->load().error(), "User content exceeds its storage limit.");
    // The refused save leaves no temporary file behind in the first slot.
    EXPECT_FALSE(fs::exists(base::temporary_slot_path(store->destination(), 0)));
}

TEST(ContentStore, LinksAndOtherEntriesAreRefusedAndLeftAlone) {
    testkit::TempDir dir;
    // Three layouts are prepared: a link in place of the file, a link in place of the storage
    // folder, and a folder that occupies the file's name.
    dir.write("real/file.kx", "old");
    dir.mkdir("storage");
    dir.symlink("storage/file.kx", dir / "real/file.kx");
    dir.symlink("linked-storage", dir / "real");
    dir.mkdir("folder/file.kx");

    auto linked_file = ContentStore::make(dir / "storage", {}, "file.kx", 16);
    ASSERT_TRUE(linked_file);
    const std::string destination = "Saved setup destination must be a regular file.";
    EXPECT_EQ(linked_file->load().error(), destination);
    EXPECT_EQ(linked_file->save(bytes_of("new")).error(), destination);
    // Both the link and its target are examined. Replacing the link by a rename would keep the
    // target intact but lose the link; writing through it would do the reverse.
    EXPECT_TRUE(fs::is_symlink(dir / "storage/file.kx"));
    EXPECT_EQ(file_bytes(dir / "real/file.kx"), bytes_of("old"));

    auto folder = ContentStore::make(dir / "folder", {}, "file.kx", 16);
    EXPECT_EQ(folder->save(bytes_of("new")).error(), destination);

    auto linked_folder = ContentStore::make(dir / "linked-storage", {}, "file.kx", 16);
    // Creation accepts the linked folder, and the refusal comes from the later calls. No original
    // roots are given, so it is the real-directory rule that answers and not the rule about game
    // data.
    ASSERT_TRUE(linked_folder);
    EXPECT_EQ(linked_folder->directory_exists().error(), "Profile storage must be a real directory.");
    EXPECT_EQ(linked_folder->load().error(), "Profile storage must be a real directory.");
    EXPECT_EQ(linked_folder->save(bytes_of("new")).error(), "Profile storage must be a real directory.");
    EXPECT_EQ(file_bytes(dir / "real/file.kx"), bytes_of("old"));
}

TEST(ContentStore, AFileOfANewerVersionIsKept) {
    testkit::TempDir dir;
    auto store = ContentStore::make(dir.path(), {}, "lib.kx", 64);
    ASSERT_TRUE(store);
    // This gives the store the magic and version 3 to compare with what is already on disk before
    // it replaces a file.
    store->with_header(desktop::ContentHeader::of(kMagic, 3));
    struct Case {
        Bytes stored;
        bool kept;
    };
    // Eleven bytes hold the magic and only three of the four version bytes, so no version can be
    // read and the file counts as replaceable.
    Bytes short_newer = record(kMagic, 4);
    short_newer.resize(11);
    // A file is kept only when its magic matches and its version is above 3. The value 0xFFFFFFFF
    // shows that the comparison is unsigned, and the other magic shows that a higher number alone
    // does not protect a file.
    const Case cases[] = {
        {record(kMagic, 4), true},
        {record(kMagic, 0xFFFF'FFFFu), true},
        {record(kMagic, 3), false},
        {record(kMagic, 1), false},
        {record({"KXOTHER\0", 8}, 9), false},
        {short_newer, false},  // too short to name a version
    };
    const Bytes mine = record(kMagic, 3);
    for (const Case& c : cases) {
        // The stored file is written anew for each row, since a successful save in the previous
        // row has replaced it.
        dir.write("lib.kx", c.stored);
        auto saved = store->save(mine);
        if (c.kept) {
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error(),
                      "lib.kx was saved by a newer version and has been kept unchanged. Move it aside to save from "
                      "this version.");
            // The kept file must be identical byte for byte, not merely still present.
            EXPECT_EQ(file_bytes(dir / "lib.kx"), c.stored);
        } else {
            EXPECT_TRUE(saved) << saved.error();
            EXPECT_EQ(file_bytes(dir / "lib.kx"), mine);
        }
    }
    // Without a header any content is replaced.
    auto plain = ContentStore::make(dir.path(), {}, "lib.kx", 64);
    // Version 9 would be kept by the store above; this one has no header to compare with and
    // overwrites it.
    dir.write("lib.kx", record(kMagic, 9));
    EXPECT_TRUE(plain->save(mine));
}

TEST(ContentStore, TakesTheFirstFreeTemporarySlot) {
    testkit::TempDir dir;
    auto store = ContentStore::make(dir.path(), {}, "lib.kx", 64);
    ASSERT_TRUE(store);
    dir.write("lib.kx", "old");
    // Slots 0 to 6 are filled, which leaves slot 7 as the only free one. The slot path is built
    // from the bare file name because dir.write takes names relative to the test folder.
    for (int slot = 0; slot < 7; ++slot) dir.write(base::temporary_slot_path("lib.kx", slot).string(), "left");
    ASSERT_TRUE(store->save(bytes_of("new")));
    EXPECT_EQ(file_bytes(dir / "lib.kx"), bytes_of("new"));
    // The slot that was used is free again after the save.
    EXPECT_FALSE(fs::exists(base::temporary_slot_path(store->destination(), 7)));

    // With slot 7 filled as well the save has nowhere to write. That it fails also shows that the
    // earlier save did not clear away the seven files it found.
    dir.write(base::temporary_slot_path("lib.kx", 7).string(), "left");
    EXPECT_EQ(store->save(bytes_of("newer")).error(), "Profile temporary slots are occupied; previous save retained.");
    EXPECT_EQ(file_bytes(dir / "lib.kx"), bytes_of("new"));
}

TEST(ContentStore, TheWritersRefusedCheckLeavesTheDestination) {
    testkit::TempDir dir;
    dir.write("f.kx", "old");
    // The callback is the writer's last chance to refuse, just before the rename. Its error comes
    // back as kind Rejected with its own text, and the "slots" text given to into_message is not
    // used for that kind.
    auto written = content::write_atomic(dir / "f.kx", bytes_of("new"), [] {
        return std::expected<void, std::string>(std::unexpected(std::string("Refused before the rename.")));
    });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ReplaceError::Kind::Rejected);
    EXPECT_EQ(written.error().into_message("slots"), "Refused before the rename.");
    EXPECT_EQ(file_bytes(dir / "f.kx"), bytes_of("old"));
    // The temporary file has to be removed on refusal, or each refused save would use up a slot.
    EXPECT_FALSE(fs::exists(base::temporary_slot_path(dir / "f.kx", 0)));
}

TEST(ContentStore, AJobCancelledBeforeItsWriteLeavesTheFile) {
    testkit::TempDir dir;
    auto store = ContentStore::make(dir.path(), {}, "teams.kx", 64);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save(bytes_of("old")));
    // The flag is set before the call, so this covers a job cancelled before it writes, not one
    // interrupted halfway.
    std::atomic<bool> cancelled = true;
    EXPECT_EQ(store->save_for_job(bytes_of("new"), cancelled).error(),
              "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(file_bytes(dir / "teams.kx"), bytes_of("old"));
    EXPECT_FALSE(fs::exists(dir / ".teams.kx.tmp.0"));
    // The same store works again once the flag is cleared; a cancelled save leaves no lasting
    // state in it.
    cancelled = false;
    ASSERT_TRUE(store->save_for_job(bytes_of("new"), cancelled));
    EXPECT_EQ(file_bytes(dir / "teams.kx"), bytes_of("new"));
}

}  // namespace
}  // namespace kx::client::profile_store

namespace kx::client::source {
namespace {

TEST(ContentStore, TheMissionProgressSaveMeetsTheStoresBound) {
    testkit::TempDir dir;
    worker_testing::ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The bound of 111 is too small for the encoded progress, so the save must fail in the store
    // and not in the checks on the progress itself.
    auto store = profile_store::ContentStore::make(dir.path(), {}, kProgressFileName, 111);
    ASSERT_TRUE(store);
    MissionProgress target;
    target.unlocked = 0b11;
    target.generation = 1;
    target.next_mission = MissionId::make(2).value();
    target.receipt = MissionReceipt{MissionId::make(1).value(), {}};
    // This call only queues the job, so it succeeds. The store's refusal appears when run_one runs
    // the job below.
    ASSERT_TRUE(source::save_mission_progress(worker, std::make_shared<profile_store::ContentStore>(std::move(*store)),
                                              MissionProgress{}, target));
    EXPECT_EQ(worker_testing::error_of(worker_testing::run_one(worker, s)), "User content exceeds its storage limit.");
    EXPECT_FALSE(std::filesystem::exists(dir / kProgressFileName));
}

}  // namespace
}  // namespace kx::client::source

namespace kx::client::desktop {
namespace {

using testing::wait_for_job;

// The program's own stores: the profile is written to the storage folder and
// read back from it.
TEST(ContentStore, TheShellSavesAndRestoresItsProfileInTheStorageFolder) {
    testkit::TempDir dir;
    dir.mkdir("games/d2");
    testing::Rig rig;
    ui::Context ctx;
    ShellEnvironment env = rig.environment(dir / "storage/tarvold", std::nullopt, std::nullopt);
    env.stores = nullptr;
    auto shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    ASSERT_TRUE(shell->shell.enter(0));
    ASSERT_TRUE(shell->shell.hotseat());
    // The data folder lies beside the storage folder, not around it; the last part of this test
    // reverses that.
    shell->data_folder = dir / "games/d2";
    ASSERT_TRUE(shell->shell.edit_seed("77"));
    shell->shell.edit_notes("first notes");

    shell->save_setup_profile();
    // Saving and restoring run as jobs, so the notice and the file may be read only after the
    // wait.
    wait_for_job(*shell, ctx);
    EXPECT_EQ(shell->data_notice, "Applied setup profile saved atomically.");
    const std::filesystem::path file = dir / "storage/tarvold/setup-profile.kx";
    auto stored = profile_store::UserProfile::decode(profile_store::file_bytes(file));
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->seed, "77");

    // The notes are changed after the save, otherwise a restore that did nothing would pass the
    // check below.
    shell->shell.edit_notes("changed");
    shell->restore_saved_setup();
    wait_for_job(*shell, ctx);
    EXPECT_EQ(shell->data_notice, "Saved setup profile restored. Original files remain unchanged.");
    EXPECT_EQ(shell->shell.notes, "first notes");

    // A profile from a newer version stays as it is.
    const auto newer = profile_store::record(profile_store::kProfileMagic, 4);
    dir.write("storage/tarvold/setup-profile.kx", newer);
    shell->save_setup_profile();
    wait_for_job(*shell, ctx);
    EXPECT_EQ(shell->data_notice,
              "setup-profile.kx was saved by a newer version and has been kept unchanged. Move it aside to save "
              "from this version.");
    EXPECT_EQ(profile_store::file_bytes(file), newer);

    // Storage inside the game data is refused before any job.
    ShellEnvironment inside = rig.environment(dir / "games/d2/user", std::nullopt, std::nullopt);
    inside.stores = nullptr;
    auto refused = std::make_unique<DesktopShell>(std::nullopt, std::move(inside));
    refused->data_folder = dir / "games/d2";
    refused->save_setup_profile();
    EXPECT_EQ(refused->data_notice, "User settings must be outside the original game-data folder");
    // An idle worker shows that no job was queued, and so no wait is needed before the notice is
    // read.
    EXPECT_TRUE(refused->source_worker.idle());
}

}  // namespace
}  // namespace kx::client::desktop
