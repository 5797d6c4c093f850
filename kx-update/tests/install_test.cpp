/*
 * Checks how an update is planned, cleaned up after and installed, using real files in temporary
 * folders. Planning looks at where the executable lies and yields an InstallPlan, and install acts
 * on the bundle and executable kinds and refuses the others. Failure tests take a snapshot of the
 * folder with tree(), force an error through bad entries, a rename hook or a blocking folder, and
 * require an identical snapshot afterwards. Snapshots include hidden names, so forgotten
 * temporaries count as a difference.
 */
#include "kx/update/install.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/zip_archive.hpp"

namespace kx::update::install {
namespace {

namespace fs = std::filesystem;
using archive::Entry;
using testkit::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A missing file and an empty one both give an empty string. The snapshots still tell them apart,
// because a missing file has no key in the map.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Uses lstat, so a link would show its own mode and not that of its target. The mask also keeps
// the set-user-ID, set-group-ID and sticky bits, so an unexpected one would fail a comparison.
std::uint32_t mode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Every path under the folder with its contents, to show what changed.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    // Whatever is not a regular file is recorded as a folder, and a folder gets its own key even
    // when it is empty.
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? contents(e.path()) : "<folder>";
    return out;
}

// The write test and the staging names carry the process id, so tests build the exact name that
// the code under test will use in this process.
std::string pid() { return std::to_string(::getpid()); }

TEST(InstallPlan, FindsTheBundleAncestorOrTheExecutable) {
    TempDir t;
    // The ".app" ending of an ancestor's name is enough to make a bundle: this tree holds no
    // Info.plist or other bundle content.
    const fs::path in_bundle = t.write("Applications/Tarvold.app/Contents/MacOS/kx-client", "x");
    EXPECT_EQ(folder_plan(in_bundle), (InstallPlan{InstallPlan::Bundle{t / "Applications/Tarvold.app"}}));
    const fs::path plain = t.write("opt/tarvold/kx-client", "x");
    EXPECT_EQ(folder_plan(plain), (InstallPlan{InstallPlan::Executable{plain}}));
    // A folder named only ".app" is no bundle; "x.apps" neither.
    const fs::path dot_app = t.write("odd/.app/kx-client", "x");
    EXPECT_EQ(folder_plan(dot_app), (InstallPlan{InstallPlan::Executable{dot_app}}));
    const fs::path apps = t.write("odd/x.apps/kx-client", "x");
    EXPECT_EQ(folder_plan(apps), (InstallPlan{InstallPlan::Executable{apps}}));
    // The write test leaves nothing behind.
    EXPECT_FALSE(fs::exists(t / "Applications" / (".tarvold-write-test-" + pid())));
}

TEST(InstallPlan, IsBlockedWhenTheWriteTestCannotCreateItsFile) {
    // A file of the test's name already there fails the exclusive creation,
    // also for a user (such as root) whom permissions would not stop.
    TempDir t;
    const fs::path exe = t.write("Applications/Tarvold.app/Contents/MacOS/kx-client", "x");
    // For a bundle the write test happens beside it, in Applications, because an update renames
    // whole bundles within that folder. For a plain executable it happens in the executable's own
    // folder, as the next case shows.
    t.write("Applications/.tarvold-write-test-" + pid(), "");
    EXPECT_EQ(folder_plan(exe), (InstallPlan{InstallPlan::Blocked{"Tarvold's folder is read-only"}}));
    const fs::path plain = t.write("opt/kx-client", "x");
    // A folder of that name blocks the creation just as a file does.
    t.mkdir("opt/.tarvold-write-test-" + pid());
    EXPECT_EQ(folder_plan(plain), (InstallPlan{InstallPlan::Blocked{"Tarvold's folder is read-only"}}));
    // A bare file name carries no folder that could be tested, so it is reported as blocked too.
    EXPECT_EQ(folder_plan("kx-client"), (InstallPlan{InstallPlan::Blocked{"Tarvold's folder is read-only"}}));
}

TEST(InstallPlan, NamesTheSystemPackageThatInstalledTheExecutable) {
    TempDir t;
    const fs::path exe = t.write("usr/bin/kx-client", "x");
    t.write("dpkg/other.list", "/usr/bin/other\n");
    // A probe is the folder of dpkg's lists plus the rpm program to ask. /bin/false fails for
    // every query, so with this probe only a dpkg list can claim the executable.
    const PackageProbe none{t / "dpkg", "/bin/false"};
    EXPECT_EQ(package_plan(exe, none), (InstallPlan{InstallPlan::Blocked{std::string(kNotPackaged)}}));
    // A missing list folder and an rpm program that does not exist count as "not packaged", as on
    // a system without these tools, and not as an error of their own.
    EXPECT_EQ(package_plan(exe, {t / "missing", t / "no-such-rpm"}),
              (InstallPlan{InstallPlan::Blocked{std::string(kNotPackaged)}}));
    // rpm -qf answers 0 for a file its database owns.
    EXPECT_EQ(package_plan(exe, {t / "dpkg", "/bin/true"}), (InstallPlan{InstallPlan::Package{PackageKind::Rpm}}));
    // The executable's full path stands on a line of its own, among the folders that such a list
    // also names. The rpm side still answers no, so the Deb result comes from this file alone.
    t.write("dpkg/tarvold.list", "/.\n/usr\n/usr/bin\n" + exe.string() + "\n");
    EXPECT_EQ(package_plan(exe, none), (InstallPlan{InstallPlan::Package{PackageKind::Deb}}));
}

TEST(DeveloperBuild, LooksForTheMarkerFileInEveryFolderAbove) {
    TempDir t;
    const fs::path exe = t.write("build/test/kx-client/kx-client", "x");
    EXPECT_FALSE(developer_build(exe));
    t.mkdir("build/test/CACHEDIR.TAG");  // a folder of that name is no marker
    EXPECT_FALSE(developer_build(exe));
    // The marker lies two levels above the executable's own folder, so the search has to climb and
    // not stop at the first parent.
    t.write("build/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
    EXPECT_TRUE(developer_build(exe));
    EXPECT_FALSE(developer_build("kx-client"));
}

TEST(CleanPrevious, RemovesOnlyLeftoversOfUpdatesThatThisUserOwns) {
    TempDir t;
    t.write("tmp/Tarvold-update-0.3.0.deb", "p");
    t.write("tmp/Tarvold-update-0.3.0.msi", "p");
    t.write("tmp/Tarvold-update-0.3.0.txt", "kept");
    t.write("tmp/Other-update-0.3.0.rpm", "kept");
    // The name fits the pattern of a saved package, but this is a folder, so it stays together
    // with its content.
    t.mkdir("tmp/Tarvold-update-folder.rpm/inside");
    const fs::path exe = t.write("Apps/Tarvold.app/Contents/MacOS/kx-client", "x");
    // Leftovers without a process number are removed only under the executable's own name, as
    // kx-client.old and .kx-client.new. Other files need the numbered form, such as
    // .data.pak.17.old. That is why notes.old and .notes.new below survive: they could be the
    // user's own files.
    t.write("Apps/Tarvold.app/Contents/MacOS/kx-client.old", "old");
    t.write("Apps/Tarvold.app/Contents/MacOS/.kx-client.new", "new");
    t.write("Apps/Tarvold.app/Contents/MacOS/.kx-client.4242.new", "new");
    t.write("Apps/Tarvold.app/Contents/MacOS/.data.pak.17.old", "old");
    t.write("Apps/Tarvold.app/Contents/MacOS/notes.old", "kept");
    t.write("Apps/Tarvold.app/Contents/MacOS/.notes.new", "kept");
    // Staged and set-aside bundles lie beside the installed one and are removed as whole trees.
    // The similar .tarvold-keep does not fit either pattern and stays.
    t.write("Apps/.tarvold-update-11.app/Contents/MacOS/kx-client", "staged");
    t.write("Apps/.tarvold-old-12.app/Contents/MacOS/kx-client", "old");
    t.write("Apps/.tarvold-keep", "kept");
    // Giving a file to another user needs root, so the ownership cases run, and are expected
    // below, only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Another user's leftover of the same shape is theirs to remove.
        const fs::path foreign = t.write("tmp/Tarvold-update-foreign.deb", "kept");
        ASSERT_EQ(::lchown(foreign.c_str(), 4321, 4321), 0);
        const fs::path foreign_tree = t.mkdir("Apps/.tarvold-update-99.app");
        ASSERT_EQ(::lchown(foreign_tree.c_str(), 4321, 4321), 0);
    }
    clean_previous(exe, t / "tmp");
    std::set<std::string> expected = {"tmp",
                                      "tmp/Tarvold-update-0.3.0.txt",
                                      "tmp/Other-update-0.3.0.rpm",
                                      "tmp/Tarvold-update-folder.rpm",
                                      "tmp/Tarvold-update-folder.rpm/inside",
                                      "Apps",
                                      "Apps/Tarvold.app",
                                      "Apps/Tarvold.app/Contents",
                                      "Apps/Tarvold.app/Contents/MacOS",
                                      "Apps/Tarvold.app/Contents/MacOS/kx-client",
                                      "Apps/Tarvold.app/Contents/MacOS/notes.old",
                                      "Apps/Tarvold.app/Contents/MacOS/.notes.new",
                                      "Apps/.tarvold-keep"};
    if (root) expected.insert({"tmp/Tarvold-update-foreign.deb", "Apps/.tarvold-update-99.app"});
    std::set<std::string> left;
    for (const auto& [name, _] : tree(t.path())) left.insert(name);
    EXPECT_EQ(left, expected);
}

// The three modes differ so that tests can see each one carried over. No entry stands for a
// folder, so the installer has to create folders from the paths.
std::vector<Entry> bundle_entries() {
    return {{"Tarvold.app/Contents/MacOS/kx-client", bytes_of("new program"), 0755},
            {"Tarvold.app/Contents/Resources/data/a.txt", bytes_of("new data"), 0600},
            {"Tarvold.app/Contents/Info.plist", bytes_of("new plist"), 0644}};
}

// Each instance builds its own tree, so one case cannot disturb the next. Other.app is a neighbour
// that no install or rollback may touch. The member t comes before bundle because the path is
// derived from it.
struct BundleTree {
    TempDir t;
    fs::path bundle;
    BundleTree() {
        t.write("Apps/Tarvold.app/Contents/MacOS/kx-client", "old program");
        t.write("Apps/Tarvold.app/Contents/Info.plist", "old plist");
        t.write("Apps/Other.app/kept", "other");
        bundle = t / "Apps/Tarvold.app";
    }
    InstallPlan plan() const { return {InstallPlan::Bundle{bundle}}; }
};

TEST(InstallBundle, ReplacesTheWholeBundleAndLeavesNothingElse) {
    BundleTree b;
    ASSERT_TRUE(install(b.plan(), bundle_entries()));
    const std::map<std::string, std::string> expected = {
        {"Tarvold.app", "<folder>"},
        {"Tarvold.app/Contents", "<folder>"},
        {"Tarvold.app/Contents/MacOS", "<folder>"},
        {"Tarvold.app/Contents/MacOS/kx-client", "new program"},
        {"Tarvold.app/Contents/Resources", "<folder>"},
        {"Tarvold.app/Contents/Resources/data", "<folder>"},
        {"Tarvold.app/Contents/Resources/data/a.txt", "new data"},
        {"Tarvold.app/Contents/Info.plist", "new plist"},
        {"Other.app", "<folder>"},
        {"Other.app/kept", "other"},
    };
    // Compares the parent folder and not only the bundle, so a staged or set-aside bundle that
    // stayed behind would show up as an extra key.
    EXPECT_EQ(tree(b.t / "Apps"), expected);
    EXPECT_EQ(mode_of(b.bundle / "Contents/MacOS/kx-client"), 0755u);
    EXPECT_EQ(mode_of(b.bundle / "Contents/Resources/data/a.txt"), 0600u);
}

TEST(InstallBundle, RefusesEveryOtherShapeAndLeavesTheCopyAsItWas) {
    auto with = [](std::vector<std::string> names) {
        std::vector<Entry> out;
        for (auto& n : names) out.push_back({std::move(n), bytes_of("x"), 0644});
        return out;
    };
    // All entries must lie under a single top folder ending in ".app", and something must lie
    // under its Contents/MacOS. "Tarvold.appx/file" shares its first 11 characters with
    // "Tarvold.app", so a prefix comparison without the slash would let it in. In the last case
    // MacOS is itself a file with nothing beneath it.
    const std::vector<Entry> cases[] = {
        {},
        with({"Tarvold/Contents/MacOS/kx-client"}),
        with({"app/Contents/MacOS/kx-client"}),
        with({"Tarvold.app"}),
        with({"Tarvold.app/Contents/MacOS/kx-client", "Other.app/Contents/MacOS/kx-client"}),
        with({"Tarvold.app/Contents/MacOS/kx-client", "Tarvold.app/"}),
        with({"Tarvold.app/Contents/MacOS/kx-client", "Tarvold.appx/file"}),
        with({"Tarvold.app/Contents/MacOS/kx-client", "Tarvold.app/../escape"}),
        // Assembled, but nothing under Contents/MacOS.
        with({"Tarvold.app/Contents/Info.plist", "Tarvold.app/Contents/Resources/a"}),
        with({"Tarvold.app/Contents/MacOS"}),
    };
    for (const auto& entries : cases) {
        BundleTree b;
        // Covers the folder around the bundle, because an entry such as "Tarvold.app/../escape"
        // would land there and not inside the bundle.
        const auto before = tree(b.t / "Apps");
        const auto outcome = install(b.plan(), entries);
        // The empty case has no last entry, and calling back() on an empty vector is undefined,
        // hence the test in the message.
        ASSERT_FALSE(outcome) << (entries.empty() ? "" : entries.back().name);
        EXPECT_EQ(outcome.error(), kMismatch);
        EXPECT_EQ(tree(b.t / "Apps"), before) << (entries.empty() ? "" : entries.back().name);
    }
}

TEST(InstallBundle, AFailedSwapPutsTheOldBundleBack) {
    for (const bool second : {false, true}) {
        BundleTree b;
        const auto before = tree(b.t / "Apps");
        const fs::path old = b.t / "Apps" / (".tarvold-old-" + pid() + ".app");
        InstallHooks hooks;
        // A hook returns 0 or an errno value. The check on the source matters when the second
        // rename is made to fail: moving the old bundle back has the same destination, and it must
        // still succeed for the rollback to work.
        hooks.rename = [&](const fs::path& from, const fs::path& to) {
            // The first rename moves the old bundle aside, the second the new one in.
            if (second ? to == b.bundle && from != old : to == old) return EACCES;
            return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        };
        const auto outcome = install(b.plan(), bundle_entries(), hooks);
        ASSERT_FALSE(outcome);
        // The message names the destination of the rename that failed: the set-aside name for the
        // first, the bundle's own path for the second.
        const fs::path named = second ? b.bundle : old;
        EXPECT_EQ(outcome.error(), "Could not replace " + named.string() + ": Permission denied");
        EXPECT_EQ(tree(b.t / "Apps"), before);
    }
}

// The program is installed as "tarvold" while the archive calls it "kx-client", so tests can tell
// that the new program takes the name of the running file. data.pak has a successor in the update
// and readme.txt has none.
struct ExecutableTree {
    TempDir t;
    fs::path exe;
    ExecutableTree() {
        exe = t.write("opt/tarvold/tarvold", "old program");
        t.write("opt/tarvold/data.pak", "old data");
        t.write("opt/tarvold/readme.txt", "old readme");
    }
    InstallPlan plan() const { return {InstallPlan::Executable{exe}}; }
    fs::path folder() const { return exe.parent_path(); }
};

// The program stands in the middle and without execute permission, so neither its position nor its
// mode in the archive can be what makes an install work. licence.txt has no old version, so
// undoing an install must delete it instead of restoring it.
std::vector<Entry> executable_entries() {
    return {{"data.pak", bytes_of("new data"), 0640},
            {"kx-client", bytes_of("new program"), 0644},
            {"licence.txt", bytes_of("new licence"), 0644}};
}

TEST(InstallExecutable, ReplacesTheExecutableAndItsCompanions) {
    ExecutableTree x;
    ASSERT_TRUE(install(x.plan(), executable_entries()));
    const std::map<std::string, std::string> expected = {{"tarvold", "new program"},
                                                         {"data.pak", "new data"},
                                                         {"licence.txt", "new licence"},
                                                         {"readme.txt", "old readme"}};
    // Unlike a bundle, a plain folder is not replaced as a whole: readme.txt is not in the update
    // and stays as it was.
    EXPECT_EQ(tree(x.folder()), expected);
    EXPECT_EQ(mode_of(x.exe), 0755u);  // always, whatever the archive says
    EXPECT_EQ(mode_of(x.folder() / "data.pak"), 0640u);
}

// From the archive's bytes to the files on disk: a link entry and entries
// open to everyone leave nothing that group or world can write.
TEST(InstallExecutable, InstallsNothingOthersCanWrite) {
    std::vector<testkit::ZipMember> members(4);
    // The leading octal digits give the file type: 0100000 is a regular file, and 0120000 in the
    // last member is a symbolic link, whose data is the path it points to.
    members[0] = {.name = "kx-client", .data = bytes_of("new program"), .mode = 0100777};
    members[1] = {.name = "data.pak", .data = bytes_of("new data"), .mode = 0100777};
    members[2] = {.name = "notes.txt", .data = bytes_of("new notes"), .mode = 0100666};
    members[3] = {.name = "licence.txt", .data = bytes_of("/etc/passwd"), .mode = 0120777};
    const auto entries = archive::read(testkit::zip_archive(members));
    ASSERT_TRUE(entries) << entries.error();
    ExecutableTree x;
    ASSERT_TRUE(install(x.plan(), *entries));
    EXPECT_EQ(mode_of(x.exe), 0755u);
    // Clearing the write bits of group and world turns 0777 into 0755 and 0666 into 0644. The link
    // entry ends as 0644 although it asked for 0777.
    EXPECT_EQ(mode_of(x.folder() / "data.pak"), 0755u);
    EXPECT_EQ(mode_of(x.folder() / "notes.txt"), 0644u);
    EXPECT_EQ(mode_of(x.folder() / "licence.txt"), 0644u);
    // symlink_status does not follow links, so a link that points to a regular file would fail
    // this check.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(x.folder() / "licence.txt")));
}

TEST(InstallExecutable, RefusesEveryOtherShapeBeforeWritingAnything) {
    auto with = [](std::vector<std::string> names) {
        std::vector<Entry> out;
        for (auto& n : names) out.push_back({std::move(n), bytes_of("x"), 0644});
        return out;
    };
    // There must be exactly one program entry, names must be plain file names without a folder,
    // and none may occur twice. "tarvold" is refused because the program entry is written under
    // that name, so both would claim one path.
    const std::vector<Entry> cases[] = {
        {},
        with({"data.pak"}),
        with({"kx-client", "kx-client.exe"}),
        with({"kx-client", "kx-client"}),
        with({"kx-client", "lib/extra.so"}),
        with({"kx-client", "data.pak", "data.pak"}),
        with({"kx-client", "tarvold"}),  // the running file's own name
        with({"kx-client", ".."}),
        with({"bin/kx-client"}),
    };
    for (const auto& entries : cases) {
        ExecutableTree x;
        const auto before = tree(x.folder());
        const auto outcome = install(x.plan(), entries);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), kMismatch);
        EXPECT_EQ(tree(x.folder()), before);
    }
}

TEST(InstallExecutable, AFailedRenameMovesBackWhatMoved) {
    // The executable moves last: by then both companions have moved.
    for (const std::string failing : {"data.pak", "licence.txt", "tarvold"}) {
        ExecutableTree x;
        const auto before = tree(x.folder());
        InstallHooks hooks;
        hooks.rename = [&](const fs::path& from, const fs::path& to) {
            // Only moving a new file in is made to fail. Restoring an old file has the same
            // destination but another source name, and has to go through for the rollback to be
            // tested.
            if (to == x.folder() / failing && from.filename().string().ends_with(".new")) return EIO;
            return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        };
        const auto outcome = install(x.plan(), executable_entries(), hooks);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "Could not replace " + (x.folder() / failing).string() + ": Input/output error");
        // When "tarvold" fails, both companions are already in place: data.pak must get its old
        // bytes back and licence.txt must disappear.
        EXPECT_EQ(tree(x.folder()), before) << failing;
    }
}

TEST(InstallExecutable, AFailedWriteRemovesWhatWasWritten) {
    ExecutableTree x;
    // A folder where the executable's temporary goes makes its write fail
    // after the companions' temporaries were written.
    x.t.mkdir("opt/tarvold/.tarvold." + pid() + ".new");
    // Taken after the blocking folder was made, so that folder belongs to the expected state and
    // the clean-up must leave it alone.
    const auto before = tree(x.folder());
    const auto outcome = install(x.plan(), executable_entries());
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("Could not write ")) << outcome.error();
    EXPECT_EQ(tree(x.folder()), before);
}

TEST(Install, PlansWithoutAPathGetTheMismatchMessage) {
    const InstallPlan plans[] = {
        {InstallPlan::Installer{}}, {InstallPlan::Package{PackageKind::Deb}}, {InstallPlan::Blocked{"no"}}};
    // The entries would suit an executable install, so the refusal comes from the plan alone. The
    // reason held in a Blocked plan is not repeated; the caller gets the same message for all
    // three.
    for (const InstallPlan& p : plans) EXPECT_EQ(install(p, executable_entries()).error(), kMismatch);
}

TEST(WriteFile, CreatesAFreshFileAndNeverWritesThroughALinkOrOverAFile) {
    TempDir t;
    const fs::path fresh = t / "fresh";
    ASSERT_TRUE(write_file(fresh, bytes_of("bytes"), 0700));
    EXPECT_EQ(contents(fresh), "bytes");
    EXPECT_EQ(mode_of(fresh), 0700u);
    const fs::path target = t.write("target", "precious");
    const fs::path link = t.symlink("link", target);
    // For the link only the start of the message is fixed and the system's reason is left open,
    // while an existing file must give the exact text.
    EXPECT_TRUE(write_file(link, bytes_of("evil"), 0644).error().starts_with("Could not write " + link.string()));
    EXPECT_EQ(write_file(target, bytes_of("evil"), 0644).error(),
              "Could not write " + target.string() + ": File exists");
    // Checked after both attempts, so it covers writing through the link as well as writing over
    // the file directly.
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(write_file(t / "missing/file", bytes_of("x"), 0644).error(),
              "Could not write " + (t / "missing/file").string() + ": No such file or directory");
}

TEST(PathText, ShowsBytesThatAreNotUtf8AsTheReplacementCharacter) {
    // The literals are split because a hex escape takes in every hex digit that follows: "\xffc"
    // would be read as one escape, since "c" is a hex digit too. The single bad byte becomes the
    // three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(path_text(fs::path(std::string("/a/b\xff"
                                             "c"))),
              "/a/b\xEF\xBF\xBD"
              "c");
    // Valid characters of more than one byte pass through unchanged.
    EXPECT_EQ(path_text("/Ä/b"), "/Ä/b");
}

}  // namespace
}  // namespace kx::update::install
