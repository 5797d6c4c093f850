/*
 * Checks the user-storage functions against real files: choosing a folder, turning it into a
 * record location, then reading or writing through that location. Tests that touch the disk build
 * their own TempDir, so they share no state and do not depend on order. Refusals are mostly
 * compared as full sentences, so rewording a message breaks tests here. The later tests cover the
 * lower-level file replacement, the game-data check, path resolution and the path-kind check.
 */
#include "kx/client/preferences/storage.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

// Binary mode avoids newline translation. A file that cannot be opened gives an empty string, so a
// missing target still fails a comparison with non-empty text.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// value() throws if the folder is refused, so callers must pass an absolute, bounded path.
UserFileLocation menu_at(const fs::path& folder) { return user_storage_file(folder, kMenuFile).value(); }

TEST(UserStorageDir, HomeMustBeAbsolute) {
    // An absent, an empty and a relative home must all give the same error when no data home is
    // set either.
    for (auto home : {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
                      std::optional<std::string_view>{"relative/home"}}) {
        auto dir = user_storage_dir_from(home, std::nullopt);
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().to_string(), "No absolute user home directory is available");
    }
    // A relative data-home variable is ignored, as the desktop convention says.
    EXPECT_EQ(user_storage_dir_from("/h", "rel").value(), fs::path("/h/.local/share/tarvold"));
    // An absolute data home is enough without any home, and the folder goes directly under it,
    // with no .local/share between.
    EXPECT_EQ(user_storage_dir_from(std::nullopt, "/d").value(), fs::path("/d/tarvold"));
}

TEST(UserStorageDir, LegacyFolderOnlyWhileCurrentIsAbsent) {
    TempDir home;
    const std::string h = home.path().string();
    const fs::path base = home / ".local/share";
    // Neither folder exists yet, and the current name is still returned: the choice does not
    // require the folder to be there.
    EXPECT_EQ(user_storage_dir_from(h, std::nullopt).value(), base / "tarvold");

    // A regular file under the legacy name does not count. It has to go before mkdir can take the
    // name for a folder, which does count.
    home.write(".local/share/davove2", "not a folder");
    EXPECT_EQ(user_storage_dir_from(h, std::nullopt).value(), base / "tarvold");
    fs::remove(base / "davove2");
    home.mkdir(".local/share/davove2");
    EXPECT_EQ(user_storage_dir_from(h, std::nullopt).value(), base / "davove2");

    // Anything at the current path wins: a symbolic link to a folder, even a file.
    home.mkdir("elsewhere");
    // The legacy folder stays in place from here on, so the results below show precedence and not
    // just the fallback.
    home.symlink(".local/share/tarvold", home / "elsewhere");
    EXPECT_EQ(user_storage_dir_from(h, std::nullopt).value(), base / "tarvold");
    fs::remove(base / "tarvold");
    home.write(".local/share/tarvold", "a file");
    EXPECT_EQ(user_storage_dir_from(h, std::nullopt).value(), base / "tarvold");
    // Reading there then fails in its own way.
    auto read = read_user_file(user_storage_file(base / "tarvold", kWindowFile).value());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(), "Window storage refuses directory symlinks and non-directories.");
}

TEST(UserStorageFile, RefusesUnboundedFolders) {
    // The last case is 4097 bytes long, one past the limit; the others are relative, empty, the
    // bare root, or contain dot components.
    for (std::string folder : {std::string("relative/dir"), std::string("/"), std::string("/a/../b"),
                               std::string("/a/./b"), std::string(""), "/" + std::string(4096, 'x')}) {
        auto at = user_storage_file(folder, kMenuFile);
        ASSERT_FALSE(at) << folder;
        EXPECT_EQ(at.error().to_string(), "Menu storage requires a bounded absolute user directory.");
    }
    // The slash and 4095 characters make 4096 bytes, the longest length accepted.
    EXPECT_TRUE(user_storage_file("/" + std::string(4095, 'x'), kMenuFile));
}

TEST(ReadUserFile, AbsentAndRefusals) {
    TempDir dir;
    // Absence is a success holding nullopt, both when the folder is missing and when only the
    // record is.
    EXPECT_EQ(read_user_file(menu_at(dir / "missing")).value(), std::nullopt);
    EXPECT_EQ(read_user_file(menu_at(dir.path())).value(), std::nullopt);

    dir.mkdir("real");
    dir.symlink("linked", dir / "real");
    // The link leads to a real folder and is refused all the same.
    EXPECT_EQ(read_user_file(menu_at(dir / "linked")).error().to_string(),
              "Menu storage refuses directory symlinks and non-directories.");

    dir.write("other.txt", "x");
    dir.symlink("a/menu-v1.conf", dir / "other.txt");
    dir.mkdir("b/menu-v1.conf");
    // A plain open of a FIFO for reading blocks until a writer appears, so a careless reader would
    // hang here rather than fail.
    dir.fifo("c/menu-v1.conf");
    for (const char* folder : {"a", "b", "c"}) {
        auto r = read_user_file(menu_at(dir / folder));
        ASSERT_FALSE(r) << folder;
        EXPECT_EQ(r.error().to_string(), "Menu storage refuses destination symlinks and non-regular files.");
    }
}

TEST(ReadUserFile, BoundIsInclusive) {
    TempDir dir;
    dir.write("menu-v1.conf", std::string(128, 'm'));
    EXPECT_EQ(read_user_file(menu_at(dir.path())).value()->size(), 128u);
    dir.write("menu-v1.conf", std::string(129, 'm'));
    EXPECT_EQ(read_user_file(menu_at(dir.path())).error().to_string(), "Menu preferences exceed 128 bytes.");
}

TEST(WriteUserFile, CreatesFoldersAndWritesPrivately) {
    TempDir dir;
    auto at = menu_at(dir / "a/b/tarvold");
    // The first write has to create the missing folders; the second has to replace an existing
    // record.
    ASSERT_TRUE(write_user_file(at, "first\n"));
    ASSERT_TRUE(write_user_file(at, "second\n"));
    EXPECT_EQ(slurp(at.path()), "second\n");
    struct stat st {};
    ASSERT_EQ(::stat(at.path().c_str(), &st), 0);
    // The mask keeps the permission bits only: the owner may read and write, group and others
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One entry means that neither write left a temporary file beside the record.
    EXPECT_EQ(std::distance(fs::directory_iterator(at.folder()), fs::directory_iterator()), 1);
}

TEST(WriteUserFile, RefusesLinkedFolderAndOddTargetsWithoutLeavingSlots) {
    TempDir dir;
    dir.mkdir("real");
    dir.symlink("linked", dir / "real");
    EXPECT_EQ(write_user_file(menu_at(dir / "linked"), "x").error().to_string(),
              "Menu storage refuses directory symlinks and non-directories.");
    // The refusal must come before anything is created through the link.
    EXPECT_TRUE(fs::is_empty(dir / "real"));

    dir.write("victim", "keep");
    dir.symlink("a/menu-v1.conf", dir / "victim");
    dir.mkdir("b/menu-v1.conf");
    dir.fifo("c/menu-v1.conf");
    for (const char* folder : {"a", "b", "c"}) {
        auto w = write_user_file(menu_at(dir / folder), "x");
        ASSERT_FALSE(w) << folder;
        EXPECT_EQ(w.error().to_string(), "Menu storage refuses destination symlinks and non-regular files.");
        // The one entry is the odd target itself, so the refused write left no temporary slot.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator()), 1);
    }
    // Writing through the link in folder a would have changed this file.
    EXPECT_EQ(slurp(dir / "victim"), "keep");
}

TEST(WriteUserFile, KeepsRecordsOfNewerVersions) {
    struct Case {
        std::string existing;
        // True when the write must be refused and the old text left as it was.
        bool kept;
    };
    // Only a menu header followed by a readable version above 1 protects a record. 4294967295 is
    // the largest 32-bit value and still counts as newer; 4294967296 does not fit, so it is
    // treated like "two" and overwritten.
    const Case cases[] = {
        {"tarvold-menu\nversion=2\nsize=100\n", true},
        {"tarvold-menu\nversion=4294967295\n", true},
        {"tarvold-menu\nversion=1\nsize=100\n", false},
        {"tarvold-menu\nversion=two\n", false},
        {"tarvold-menu\nversion=4294967296\n", false},
        {"tarvold-window\nversion=2\n", false},
        {"tarvold-menu\n", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("menu-v1.conf", c.existing);
        auto w = write_user_file(menu_at(dir.path()), "new\n");
        // !w is true for a refused write, which must match kept exactly.
        EXPECT_EQ(!w, c.kept) << c.existing;
        if (c.kept) {
            EXPECT_EQ(w.error().to_string(),
                      "Menu preferences were saved by a newer version and have been kept unchanged.");
            EXPECT_EQ(slurp(dir / "menu-v1.conf"), c.existing);
        } else {
            EXPECT_EQ(slurp(dir / "menu-v1.conf"), "new\n");
        }
    }
}

TEST(WriteUserFile, SlotsTakenByOthersAreSkipped) {
    TempDir dir;
    // This leftover has a fresh modification time, so it is passed over and not reclaimed.
    dir.write(".menu-v1.conf.tmp.0", "left over");
    auto at = menu_at(dir.path());
    ASSERT_TRUE(write_user_file(at, "v1\n"));
    EXPECT_EQ(slurp(dir / ".menu-v1.conf.tmp.0"), "left over");
    // The write leaves nothing in the next slot either once the record is in place.
    EXPECT_FALSE(fs::exists(dir / ".menu-v1.conf.tmp.1"));

    // Slot 0 is still occupied, so filling the rest leaves no slot free.
    for (int slot = 1; slot < base::kTemporarySlots; ++slot)
        dir.write(".menu-v1.conf.tmp." + std::to_string(slot), "x");
    auto w = write_user_file(at, "v2\n");
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().to_string(), "Menu storage has no free temporary slot; saved value was retained.");
    EXPECT_EQ(slurp(at.path()), "v1\n");
}

TEST(WriteUserFile, StaleSlotsAreReclaimedButLockedOnesAreNot) {
    TempDir dir;
    auto at = menu_at(dir.path());
    for (int slot = 0; slot < base::kTemporarySlots; ++slot) {
        std::string name = ".menu-v1.conf.tmp." + std::to_string(slot);
        dir.write(name, "interrupted");
        // The old modification time is what makes these slots stale; the freshly written ones in
        // the previous test were left alone.
        dir.set_mtime(name, 1'000'000'000);
    }
    // A writer still holding slot 0 must keep it, however old it looks.
    int held = ::open((dir / ".menu-v1.conf.tmp.0").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so another open of the same file
    // conflicts even within this process. That lets one test play both writers.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(write_user_file(at, "saved\n"));
    EXPECT_EQ(slurp(at.path()), "saved\n");
    EXPECT_EQ(slurp(dir / ".menu-v1.conf.tmp.0"), "interrupted");
    // Slot 1 was stale and unlocked, so it was taken over and is gone after the save, while the
    // locked slot 0 keeps its text.
    EXPECT_FALSE(fs::exists(dir / ".menu-v1.conf.tmp.1"));
    ::close(held);
}

TEST(ReplaceFile, AnAbandonedWriteLeavesTheTargetAndNoSlot) {
    TempDir dir;
    dir.write("record", "old");
    const std::string bytes = "new";
    auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The callback returning false abandons the replacement, which is reported as the Aborted
    // step.
    auto r = base::replace_file(dir / "record", span, [] { return false; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, base::WriteStep::Aborted);
    EXPECT_EQ(slurp(dir / "record"), "old");
    // Only the old record remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Without a callback the same bytes go through.
    ASSERT_TRUE(base::replace_file(dir / "record", span));
    EXPECT_EQ(slurp(dir / "record"), "new");
}

TEST(GameDataCheck, RefusesStorageInsideGameData) {
    TempDir dir;
    dir.mkdir("game/Data");
    dir.mkdir("user");
    dir.symlink("user/into-game", dir / "game/Data");
    // The unset and the unresolvable entries must be skipped. The loop yields the third entry,
    // then runs past the last one and ends with the cursor at 4.
    const std::vector<std::optional<fs::path>> known{std::nullopt, dir / "not-there", dir / "game", std::nullopt};
    std::vector<fs::path> roots;
    std::size_t cursor = 0;
    while (auto root = first_resolvable_root(known, cursor)) roots.push_back(*root);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(cursor, 4u);

    // The root itself counts as inside. The last path does not fully exist, yet its link into
    // game/Data must be followed to find out where it would end up.
    for (const char* inside : {"game", "game/Data/tarvold", "user/into-game/new/tarvold"}) {
        auto r = check_outside_game_data(dir / inside, roots);
        ASSERT_FALSE(r) << inside;
        EXPECT_EQ(r.error().to_string(), "User settings must be outside the original game-data folder");
    }
    EXPECT_TRUE(check_outside_game_data(dir / "user/tarvold", roots));
    // Compared by component, not by text prefix.
    EXPECT_TRUE(check_outside_game_data(dir / "game-saves", roots));
}

TEST(UserConfigPath, MissingEndIsAppendedToTheCanonicalAncestor) {
    TempDir dir;
    dir.mkdir("real");
    dir.symlink("link", dir / "real");
    // The temporary folder may itself be reached through links, so the expected path is made
    // canonical too.
    const fs::path canonical_real = fs::canonical(dir / "real");
    auto r = resolve_user_config_path(dir / "link/one/two");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, canonical_real / "one/two");
    // Resolving a path must not create its missing end.
    EXPECT_FALSE(fs::exists(dir / "real/one"));

    // Dot-dot after a missing component is refused, not cancelled out as text to give the real
    // folder.
    auto up = resolve_user_config_path(dir / "real/missing/..");
    ASSERT_FALSE(up);
    EXPECT_EQ(up.error().text, "User configuration path has no existing ancestor");
}

TEST(UserConfigPath, AFailureOtherThanMissingIsReportedWithTheSystemText) {
    // A regular file in the middle of the path: the walk must not climb past it.
    TempDir dir;
    dir.write("plain", "x");
    auto r = resolve_user_config_path(dir / "plain/inner/file");
    ASSERT_FALSE(r);
    // Only the prefix is compared because the system's wording after it can vary.
    EXPECT_TRUE(r.error().text.starts_with("Could not resolve user configuration path: ")) << r.error().text;
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// What stands at a path, never through a link: a file, a folder, a link to
// a file, a missing parent, and paths the file system refuses to look up.
TEST(UserPathKindCheck, KindsWithoutFollowingLinks) {
    testkit::TempDir dir;
    dir.write("file.conf", "x");
    dir.mkdir("folder");
    dir.symlink("link.conf", dir.path() / "file.conf");
    struct Case {
        std::filesystem::path path;
        bool directory;
        UserPathKind kind;
    };
    // The same path is tried with both values of directory. A link to a regular file is still the
    // wrong kind, and a missing parent counts as absent, not as an error.
    const Case cases[] = {
        {dir.path() / "file.conf", false, UserPathKind::Present},
        {dir.path() / "file.conf", true, UserPathKind::WrongKind},
        {dir.path() / "folder", true, UserPathKind::Present},
        {dir.path() / "folder", false, UserPathKind::WrongKind},
        {dir.path() / "link.conf", false, UserPathKind::WrongKind},
        {dir.path() / "missing.conf", false, UserPathKind::Absent},
        {dir.path() / "no-parent" / "file.conf", false, UserPathKind::Absent},
    };
    for (const Case& c : cases) {
        const auto kind = check_user_path_kind(c.path, c.directory);
        ASSERT_TRUE(kind) << c.path;
        EXPECT_EQ(*kind, c.kind) << c.path;
    }
    // A file where a folder must be, and a name past the system's limit.
    EXPECT_EQ(check_user_path_kind(dir.path() / "file.conf" / "x", false), std::unexpected(ENOTDIR));
    // 300 bytes is over the usual 255-byte limit for one name; the error number comes back as the
    // error value.
    EXPECT_EQ(check_user_path_kind(dir.path() / std::string(300, 'n'), false), std::unexpected(ENAMETOOLONG));
}

}  // namespace
}  // namespace kx::client::desktop
