#include "kx/assets/native.hpp"

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/assets/path.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "native_fs.hpp"

namespace kx::assets {
namespace {

namespace fs = std::filesystem;
using K = AssetError::Kind;
using testkit::TempDir;

std::expected<std::shared_ptr<const NativeDirectory>, AssetError> index(const TempDir& dir,
                                                                        IndexLimits limits = kSourceWorkerLimits) {
    return NativeDirectory::open(dir.path(), limits);
}

AssetError index_error(const TempDir& dir, IndexLimits limits = kSourceWorkerLimits) {
    auto r = index(dir, limits);
    EXPECT_FALSE(r.has_value());
    return r ? AssetError{} : r.error();
}

TEST(NativeDirectory, IndexesFilesAndFolders) {
    TempDir dir;
    dir.write("Data/Gfx/Gfx.dir", "DIR");
    dir.write("Data/.hidden", "");
    dir.write("README.txt", "hello");
    auto idx = index(dir);
    ASSERT_TRUE(idx) << to_string(idx.error());
    const auto& entries = (*idx)->entries();
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "data/.hidden", "data/gfx", "data/gfx/gfx.dir", "readme.txt"}));
    EXPECT_EQ(entries.at("data/gfx/gfx.dir").text, "Data/Gfx/Gfx.dir");
    EXPECT_EQ(entries.at("data/gfx/gfx.dir").length, 3u);
    EXPECT_EQ(entries.at("data/gfx").length, 0u);
    EXPECT_TRUE(entries.at("data/gfx").is_directory());
    EXPECT_EQ((*idx)->limits(), kSourceWorkerLimits);

    auto info = (*idx)->info("DATA\\GFX\\gfx.DIR");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)->text, "Data/Gfx/Gfx.dir");
    EXPECT_EQ((*idx)->info("Data/Gfx").error(), AssetError::with_path(K::NotAFile, "Data/Gfx"));
    EXPECT_EQ((*idx)->info("data\\nope.dir").error(), AssetError::with_path(K::Missing, "data/nope.dir"));
    EXPECT_EQ((*idx)->info("a//b").error().kind, K::InvalidPath);

    auto checked = (*idx)->checked_path("Data/Gfx/Gfx.dir");
    ASSERT_TRUE(checked);
    EXPECT_EQ(*checked, fs::canonical(dir / "Data/Gfx/Gfx.dir"));
}

// In key order a folder's own entries can be separated from it by names that
// sort between "a" and "a/" ("a-b", "a.txt"); every entry is still checked
// inside its own folder, and a case-folded prefix finds its folder.
TEST(NativeDirectory, IndexesNamesSortingBetweenAFolderAndItsEntries) {
    TempDir dir;
    for (const char* file : {"a/b/c.txt", "a/b.txt", "a-b/c", "a.txt", "a b/x/y", "A0/z", "ab/x", "b"})
        dir.write(file, "x");
    auto idx = index(dir);
    ASSERT_TRUE(idx) << to_string(idx.error());
    std::vector<std::string> texts;
    for (const auto& [key, entry] : (*idx)->entries()) texts.emplace_back(entry.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a b", "a b/x", "a b/x/y", "a-b", "a-b/c", "a.txt", "a/b",
                                               "a/b.txt", "a/b/c.txt", "A0", "A0/z", "ab", "ab/x", "b"}));
}

// An index's nodes, keys and texts lie in blocks that a dropped index gives
// back for the next one to take: indexes opened beside live ones and after
// dropped ones each keep their own entries, each text ending in a NUL.
TEST(NativeDirectory, IndexesKeepTheirOwnEntriesWhileOthersComeAndGo) {
    constexpr int kFiles = 600;  // past the store's first block
    const auto fill = [](const TempDir& dir, char tag) {
        for (int i = 0; i < kFiles; ++i) dir.write(fmt::format("{}/{}{:03}.bin", tag, tag, i), "");
    };
    const auto expect_own = [](const NativeDirectory& idx, char tag) {
        ASSERT_EQ(idx.entries().size(), kFiles + 1u);
        for (const auto& [key, entry] : idx.entries()) {
            std::string lower(entry.text);
            std::ranges::transform(lower, lower.begin(),
                                   [tag](char c) { return c == tag ? static_cast<char>(c + ('a' - 'A')) : c; });
            ASSERT_EQ(lower, std::string_view(key));
            ASSERT_EQ(entry.text.front(), tag);
            ASSERT_EQ(entry.text.data()[entry.text.size()], '\0') << entry.text;
        }
    };
    TempDir a;
    TempDir b;
    fill(a, 'A');
    fill(b, 'B');
    index(a).value().reset();
    auto left = index(a).value();
    auto right = index(b).value();
    expect_own(*left, 'A');
    expect_own(*right, 'B');
    left.reset();
    const auto again = index(b).value();
    expect_own(*right, 'B');
    expect_own(*again, 'B');
}

TEST(NativeDirectory, EmptyFolderAndRoots) {
    TempDir dir;
    dir.mkdir("root");
    auto empty = NativeDirectory::open(dir / "root", kSourceWorkerLimits);
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)->entries().empty());

    dir.write("file", "x");
    const fs::path file = dir / "file";
    EXPECT_EQ(NativeDirectory::open(file, kSourceWorkerLimits).error(),
              AssetError::with_path(K::NotADirectory, file.string()));

    dir.symlink("link", dir / "root");
    EXPECT_EQ(NativeDirectory::open(dir / "link", kSourceWorkerLimits).error(),
              AssetError::with_path(K::Symlink, (dir / "link").string()));

    dir.write("real/inner/a.txt", "a");
    dir.symlink("via", dir / "real");
    auto through = NativeDirectory::open(dir / "via" / "inner", kSourceWorkerLimits);
    ASSERT_TRUE(through);
    EXPECT_EQ((*through)->root(), fs::canonical(dir / "real/inner"));
    EXPECT_TRUE((*through)->info("a.txt"));

    EXPECT_EQ(NativeDirectory::open(dir / "absent", kSourceWorkerLimits).error().io_kind, IoKind::NotFound);
}

TEST(NativeDirectory, RefusesLimitsAboveHardBounds) {
    const fs::path nowhere = "/nonexistent/kx-assets-test";  // never touched
    struct Case {
        IndexLimits limits;
        std::string_view name;
    };
    const IndexLimits hard = kIndexHardBounds;
    const std::vector<Case> cases = {
        {{hard.entries + 1, hard.path_bytes + 1, 33, hard.file_bytes + 1}, "entries"},
        {{hard.entries, hard.path_bytes + 1, 33, hard.file_bytes + 1}, "path bytes"},
        {{hard.entries, hard.path_bytes, 33, hard.file_bytes + 1}, "depth"},
        {{hard.entries, hard.path_bytes, hard.depth, hard.file_bytes + 1}, "file bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeDirectory::open(nowhere, c.limits).error(), AssetError::invalid_limits(c.name));
    }
    TempDir dir;
    dir.write("a/b", "x");
    EXPECT_TRUE(NativeDirectory::open(dir.path(), hard));
    EXPECT_EQ(index_error(dir, IndexLimits{}), AssetError::index_limit("directory depth", "a"));
    TempDir empty;
    EXPECT_TRUE(NativeDirectory::open(empty.path(), IndexLimits{}));
}

TEST(NativeDirectory, EnforcesLimitsAtTheirValue) {
    TempDir dir;
    dir.write("ab/cd/ef", "");  // texts: ab (2), ab/cd (5), ab/cd/ef (8) = 15 bytes, depth 3
    IndexLimits limits{3, 15, 3, 100};
    EXPECT_TRUE(index(dir, limits));
    EXPECT_EQ(index_error(dir, {2, 15, 3, 100}), AssetError::index_limit("entry count", "ab/cd/ef"));
    EXPECT_EQ(index_error(dir, {3, 14, 3, 100}), AssetError::index_limit("path bytes", "ab/cd/ef"));
    EXPECT_EQ(index_error(dir, {3, 15, 2, 100}), AssetError::index_limit("directory depth", "ab/cd/ef"));
}

TEST(NativeDirectory, SourceWorkerEntryLimit) {
    // One past the worker's 16,384 entries; being at a limit's value is shown
    // with small limits above, which keeps this test to a single walk.
    TempDir dir;
    for (int i = 0; i < 16'385; ++i) {
        const int fd = ::open((dir / fmt::format("f{:05}", i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    auto e = index_error(dir);
    EXPECT_EQ(e.kind, K::IndexLimit);
    EXPECT_EQ(e.limit, "entry count");
}

TEST(NativeDirectory, DepthBeyondThePathRulesIsAnInvalidPath) {
    // The path rules allow 32 components, so at the hard depth the parse
    // refuses the 33rd level before the depth limit is consulted.
    TempDir dir;
    std::string deep = "d";
    for (int i = 1; i < 33; ++i) deep += "/d";
    dir.mkdir(deep);
    auto e = index_error(dir);
    EXPECT_EQ(e.kind, K::InvalidPath);
    EXPECT_EQ(e.problem, PathProblem::TooDeep);
}

TEST(NativeDirectory, RefusesLinksSpecialFilesAndCollisions) {
    {
        TempDir dir;
        dir.write("Gfx.dir", "a");
        dir.write("GFX.DIR", "b");
        auto e = index_error(dir);
        EXPECT_EQ(e, AssetError::case_collision("GFX.DIR", "Gfx.dir"));
        EXPECT_EQ(to_string(e),
                  "Ambiguous asset names \"GFX.DIR\" and \"Gfx.dir\"; retain only one case-insensitive path");
    }
    {
        // In a folder below the root, among other entries, and as folders.
        TempDir dir;
        for (int i = 0; i < 20; ++i) dir.write("Data/Set/File" + std::to_string(i), "x");
        dir.write("Data/Set/Gfx.dir", "a");
        dir.write("Data/Set/GFX.DIR", "b");
        EXPECT_EQ(index_error(dir), AssetError::case_collision("Data/Set/GFX.DIR", "Data/Set/Gfx.dir"));
        TempDir folders;
        folders.write("Data/Sub/a", "x");
        folders.write("Data/SUB/b", "y");
        EXPECT_EQ(index_error(folders), AssetError::case_collision("Data/SUB", "Data/Sub"));
    }
    {
        TempDir dir;
        dir.write("Data/target.txt", "t");
        dir.symlink("Data/link", "target.txt");
        EXPECT_EQ(index_error(dir), AssetError::with_path(K::Symlink, "Data/link"));
    }
    {
        TempDir dir;
        dir.fifo("Data/pipe");
        EXPECT_EQ(index_error(dir), AssetError::with_path(K::UnsupportedEntry, "Data/pipe"));
    }
    {
        TempDir dir;
        dir.write("Data/a\\b", "x");
        EXPECT_EQ(index_error(dir), AssetError::with_path(K::UnsupportedEntry, "a\\b"));
    }
    {
        TempDir dir;
        dir.write("Data/bad\xFF.txt", "x");
        EXPECT_EQ(index_error(dir), AssetError::with_path(K::UnsupportedEntry, "Data/bad\xEF\xBF\xBD.txt"));
    }
    {
        TempDir dir;
        dir.write("\xFE", "x");
        EXPECT_EQ(index_error(dir), AssetError::with_path(K::UnsupportedEntry, "\xEF\xBF\xBD"));
    }
    struct NameCase {
        std::string name;
        PathProblem problem;
    };
    for (const NameCase& c : std::vector<NameCase>{{"CON", PathProblem::ReservedWindowsName},
                                                   {"x ", PathProblem::TrailingWindowsAlias},
                                                   {"a\rb", PathProblem::InvalidWindowsCharacter}}) {
        TempDir dir;
        dir.mkdir("Data/" + c.name);
        auto e = index_error(dir);
        EXPECT_EQ(e, AssetError::invalid_path("Data/" + c.name, c.problem)) << c.name;
    }
}

TEST(NativeDirectory, DetectsChangesAfterIndexing) {
    TempDir dir;
    dir.write("Data/a.txt", "abc");
    dir.write("Data/b.txt", "abc");
    auto idx = index(dir).value();
    const IndexEntry& a = *idx->info("Data/a.txt").value();
    ASSERT_TRUE(open_indexed_file(*idx, a));

    dir.set_mtime("Data/a.txt", 1'000'000, 0);
    EXPECT_EQ(open_indexed_file(*idx, a).error(), AssetError::with_path(K::SourceChanged, "Data/a.txt"));
    EXPECT_EQ(idx->checked_path("Data/a.txt").error(), AssetError::with_path(K::SourceChanged, "Data/a.txt"));
    EXPECT_TRUE(idx->checked_path("Data/b.txt"));  // only the touched file is affected

    // A change to a folder on the way is reported at that folder.
    dir.set_mtime("Data", 7, 0);
    EXPECT_EQ(idx->checked_path("Data/b.txt").error(), AssetError::with_path(K::SourceChanged, "Data"));
}

// The walk takes a file's metadata either as it lists the file or in the
// final pass over every entry; a change made between the two either fails the
// open or is what the index records, never a stale fingerprint.
TEST(NativeDirectory, ChangesWhileOpeningFailTheOpenOrAreIndexed) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        std::vector<K> kinds;  // of the failure
        bool may_succeed = false;
    };
    const std::vector<Case> cases = {
        {"folder touched", [](const TempDir& d) { d.set_mtime("Data", 7, 0); }, {K::SourceChanged}},
        {"root touched", [](const TempDir& d) { d.set_mtime("", 7, 0); }, {K::SourceChanged}},
        {"file removed", [](const TempDir& d) { fs::remove(d / "Data/Sub/c.txt"); }, {K::SourceChanged, K::Io}},
        {"file turned into a link",
         [](const TempDir& d) {
             fs::remove(d / "Data/Sub/c.txt");
             d.symlink("Data/Sub/c.txt", d / "Data/a.txt");
         },
         {K::SourceChanged, K::Symlink}},
        {"file turned into a folder",
         [](const TempDir& d) {
             fs::remove(d / "Data/Sub/c.txt");
             d.mkdir("Data/Sub/c.txt");
         },
         {K::SourceChanged}},
        {"folder turned into a file",
         [](const TempDir& d) {
             fs::remove_all(d / "Data/Sub");
             d.write("Data/Sub", "abc");
         },
         {K::SourceChanged}},
        {"folder turned into a link",
         [](const TempDir& d) {
             fs::remove_all(d / "Data/Sub");
             d.symlink("Data/Sub", d / "Data");
         },
         {K::SourceChanged, K::Symlink}},
        {"files touched",
         [](const TempDir& d) {
             for (const char* f : {"Data/a.txt", "Data/b.txt", "Data/Sub/c.txt", "Data/Sub/d.txt"})
                 d.set_mtime(f, 1'000'000, 0);
         },
         {K::SourceChanged}},
        {"one file touched",
         [](const TempDir& d) { d.set_mtime("Data/Sub/d.txt", 1'000'000, 0); },
         {K::SourceChanged},
         true}};
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* f : {"Data/a.txt", "Data/b.txt", "Data/Sub/c.txt", "Data/Sub/d.txt"}) dir.write(f, "abc");
        auto idx = detail::OpenSteps::open(dir.path(), kSourceWorkerLimits, [&] { c.change(dir); });
        if (!idx) {
            EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), idx.error().kind), c.kinds.end())
                << c.what << ": " << to_string(idx.error());
            continue;
        }
        EXPECT_TRUE(c.may_succeed) << c.what << " was indexed";
        for (const auto& [key, entry] : (*idx)->entries()) {
            if (entry.is_directory()) continue;
            EXPECT_TRUE(open_indexed_file(**idx, entry)) << c.what << ": " << key;
        }
    }
}

// Of several entries changed while the folder is opened, the one first in
// key order is reported, also where a name sorts between a folder and the
// folder's entries ("a-b" lies between "a" and "a/x"). Each folder holds one
// file, which the walk reads as it lists it, so a change to it shows.
TEST(NativeDirectory, ChangesWhileOpeningAreReportedInKeyOrder) {
    struct Case {
        std::vector<const char*> files;
        std::vector<const char*> touched;
        const char* reported;
    };
    const std::vector<Case> cases = {
        {{"a/x.txt", "a-b.txt"}, {"a/x.txt", "a-b.txt"}, "a-b.txt"},
        {{"Data/a/x.txt", "Data/a.b/y.txt", "Data/a b.txt"}, {"Data/a/x.txt", "Data/a b.txt"}, "Data/a b.txt"},
        {{"Data/a/x.txt", "Data/a.b/y.txt", "Data/b.txt"}, {"Data/a.b/y.txt", "Data/a/x.txt"}, "Data/a.b/y.txt"},
        {{"a/x.txt", "b.txt"}, {"b.txt", "a/x.txt"}, "a/x.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* f : c.files) dir.write(f, "abc");
        auto idx = detail::OpenSteps::open(dir.path(), kSourceWorkerLimits, [&] {
            for (const char* f : c.touched) dir.set_mtime(f, 1'000'000, 0);
        });
        ASSERT_FALSE(idx) << c.reported;
        EXPECT_EQ(idx.error(), AssetError::with_path(K::SourceChanged, c.reported));
    }
}

TEST(NativeDirectory, ReplacedRootFailsEverything) {
    TempDir dir;
    dir.write("root/a.txt", "abc");
    auto idx = NativeDirectory::open(dir / "root", kSourceWorkerLimits).value();
    fs::rename(dir / "root", dir / "old");
    dir.write("root/a.txt", "abc");
    const AssetError changed = AssetError::with_path(K::SourceChanged, "asset root");
    EXPECT_EQ(idx->check_root().error(), changed);
    EXPECT_EQ(idx->read("a.txt").error(), changed);
    EXPECT_EQ(idx->validate("a.txt").error(), changed);
    EXPECT_EQ(idx->validate("missing.txt").error(), changed);
    EXPECT_EQ(to_string(changed), "Asset source changed at \"asset root\"; rebuild the directory index");
}

TEST(NativeDirectory, ValidateTellsStillMissingFromAppeared) {
    TempDir dir;
    dir.write("Data/Wav/a.wav", "x");
    auto idx = index(dir).value();
    EXPECT_TRUE(idx->validate("Data/Wav/a.wav"));
    const AssetError missing = AssetError::with_path(K::Missing, "Data/Wav/New.wav");
    EXPECT_EQ(idx->validate("Data\\Wav\\New.wav").error(), missing);
    EXPECT_EQ(idx->validate("Data/Nope/x/y.wav").error(), AssetError::with_path(K::Missing, "Data/Nope/x/y.wav"));
    EXPECT_EQ(idx->validate("Data/Wav").error().kind, K::NotAFile);

    dir.write("Data/Wav/NEW.WAV", "y");
    // The folder's own times changed as well, so the ancestor check notices
    // first; either way the earlier "missing" no longer holds.
    EXPECT_EQ(idx->validate("Data/Wav/New.wav").error(), AssetError::with_path(K::SourceChanged, "Data/Wav"));

    EXPECT_EQ(idx->validate("Data/Wav/a.wav").error(), AssetError::with_path(K::SourceChanged, "Data/Wav"));
}

// A cached file is trusted again only while it and every folder on its way
// are what the index holds; a link put in place of either changes the folder
// that holds it, which is reported. Checks through held folders, filled
// before the change, refuse the same.
TEST(NativeDirectory, ValidateRefusesAChangedFileOrFolderOnTheWay) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        AssetError error;
    };
    const std::vector<Case> cases = {
        {"file touched", [](const TempDir& d) { d.set_mtime("Data/Wav/a.wav", 7, 0); },
         AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav")},
        {"file turned into a link",
         [](const TempDir& d) {
             fs::rename(d / "Data/Wav/a.wav", d / "Data/a.wav");
             d.symlink("Data/Wav/a.wav", d / "Data/a.wav");
         },
         AssetError::with_path(K::SourceChanged, "Data")},
        {"folder turned into a link to the same files",
         [](const TempDir& d) {
             fs::rename(d / "Data/Wav", d / "Data/Old");
             d.symlink("Data/Wav", d / "Data/Old");
         },
         AssetError::with_path(K::SourceChanged, "Data")},
        {"folder replaced by a copy",
         [](const TempDir& d) {
             fs::rename(d / "Data/Wav", d / "Data/Old");
             d.write("Data/Wav/a.wav", "x");
         },
         AssetError::with_path(K::SourceChanged, "Data")},
        {"first folder on the way touched", [](const TempDir& d) { d.set_mtime("Data", 7, 0); },
         AssetError::with_path(K::SourceChanged, "Data")},
    };
    const AssetPath path = AssetPath::parse("Data/Wav/a.wav").value();
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("Data/Wav/a.wav", "x");
        auto idx = index(dir).value();
        NativeDirectory::HeldFolders held;
        ASSERT_TRUE(idx->validate("Data/Wav/a.wav")) << c.what;
        ASSERT_TRUE(idx->validate(path, nullptr, &held)) << c.what;
        EXPECT_EQ(held.size(), 3u) << c.what;
        c.change(dir);
        const auto checked = idx->validate("Data/Wav/a.wav");
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error(), c.error) << c.what;
        EXPECT_EQ(idx->checked_path("Data/Wav/a.wav").error(), c.error) << c.what;
        NativeDirectory::CheckedFolders run;
        EXPECT_EQ(idx->validate(path, &run, &held).error(), c.error) << c.what;
    }
}

// A file found unchanged through held folders is trusted until something
// changes on its way, then checked in full again: the file itself (written,
// touched, linked from outside the folder), a folder on the way, the root,
// or a folder above the root. Files beside it changed before it was found
// unchanged never hide a later change.
TEST(NativeDirectory, HeldFoldersCheckAgainAfterAChangeOnTheWay) {
    struct Case {
        const char* what;
        std::function<void(const TempDir& top, const TempDir& outside)> change;
        AssetError error;
    };
    const std::vector<Case> cases = {
        {"file written in place",
         [](const TempDir& t, const TempDir&) { t.write("top/root/Data/Wav/a.wav", "y"); },
         AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav")},
        {"file touched", [](const TempDir& t, const TempDir&) { t.set_mtime("top/root/Data/Wav/a.wav", 7, 0); },
         AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav")},
        {"file linked from outside the folder",
         [](const TempDir& t, const TempDir& o) { fs::create_hard_link(t / "top/root/Data/Wav/a.wav", o / "a.wav"); },
         AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav")},
        {"new file beside it", [](const TempDir& t, const TempDir&) { t.write("top/root/Data/Wav/b.wav", "z"); },
         AssetError::with_path(K::SourceChanged, "Data/Wav")},
        {"folder on the way touched", [](const TempDir& t, const TempDir&) { t.set_mtime("top/root/Data", 7, 0); },
         AssetError::with_path(K::SourceChanged, "Data")},
        {"folder above the root replaced by a copy",
         [](const TempDir& t, const TempDir&) {
             fs::rename(t / "top", t / "old");
             t.write("top/root/Data/Wav/a.wav", "x");
         },
         AssetError::with_path(K::SourceChanged, "asset root")},
    };
    const AssetPath path = AssetPath::parse("Data/Wav/a.wav").value();
    for (const Case& c : cases) {
        TempDir top;
        TempDir outside;
        top.write("top/root/Data/Wav/a.wav", "x");
        top.write("top/root/Data/c.wav", "x");
        auto idx = NativeDirectory::open(top / "top/root", kSourceWorkerLimits).value();
        NativeDirectory::HeldFolders held;
        for (int round = 0; round < 3; ++round) {
            NativeDirectory::CheckedFolders run;
            ASSERT_TRUE(idx->validate(path, &run, &held)) << c.what;
            ASSERT_TRUE(idx->validate(AssetPath::parse("Data/c.wav").value(), &run, &held)) << c.what;
        }
        EXPECT_TRUE(held.watching()) << c.what;
        c.change(top, outside);
        for (int round = 0; round < 2; ++round) {
            NativeDirectory::CheckedFolders run;
            const auto checked = idx->validate(path, &run, &held);
            ASSERT_FALSE(checked) << c.what;
            EXPECT_EQ(checked.error(), c.error) << c.what;
        }
        EXPECT_EQ(idx->validate(path, nullptr, &held).error(), c.error) << c.what;
    }
}

// In a mount namespace of its own: a file found unchanged through held
// folders is checked in full again after a mount over a folder on its way,
// which changes no folder's entries and so only the table of mounts tells.
int check_again_after_a_mount(const TempDir& top) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 10;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 10;
    const AssetPath path = AssetPath::parse("Data/Wav/a.wav").value();
    auto idx = NativeDirectory::open(top / "root", kSourceWorkerLimits);
    if (!idx) return 11;
    NativeDirectory::HeldFolders held;
    for (int round = 0; round < 3; ++round) {
        NativeDirectory::CheckedFolders run;
        if (!(*idx)->validate(path, &run, &held)) return 12;
    }
    if (!held.watching()) return 13;
    if (::mount("tmpfs", (top / "root/Data/Wav").c_str(), "tmpfs", 0, nullptr) != 0) return 10;
    top.write("root/Data/Wav/a.wav", "x");
    NativeDirectory::CheckedFolders run;
    const auto checked = (*idx)->validate(path, &run, &held);
    if (checked) return 14;
    return checked.error() == AssetError::with_path(K::SourceChanged, "Data/Wav") ? 0 : 15;
}

TEST(NativeDirectory, HeldFoldersCheckAgainAfterAMountOnTheWay) {
    TempDir top;
    top.write("root/Data/Wav/a.wav", "x");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(check_again_after_a_mount(top));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11 no index, 12 first checks, 13 not watching, 14 the file trusted after "
                                         "the mount, 15 another error";
}

// Held folders are at most one handle a folder, a bounded number of them;
// past the bound the checks still go through folders opened for the one
// check. Given to another index they start afresh.
TEST(NativeDirectory, HeldFoldersAreBoundedAndBelongToOneIndex) {
    TempDir dir;
    constexpr std::size_t kFolders = NativeDirectory::HeldFolders::kMaxFolders + 4;
    for (std::size_t k = 0; k < kFolders; ++k) {
        dir.write(fmt::format("d{}/a.wav", k), "x");
        dir.write(fmt::format("d{}/b.wav", k), "y");
    }
    auto idx = index(dir).value();
    NativeDirectory::HeldFolders held;
    for (int round = 0; round < 2; ++round) {
        NativeDirectory::CheckedFolders run;
        for (std::size_t k = 0; k < kFolders; ++k) {
            for (const char* file : {"a.wav", "b.wav"}) {
                const AssetPath path = AssetPath::parse(fmt::format("d{}/{}", k, file)).value();
                EXPECT_TRUE(idx->validate(path, &run, &held)) << path.text();
            }
        }
        EXPECT_EQ(held.size(), NativeDirectory::HeldFolders::kMaxFolders + 1);
    }
    dir.set_mtime(fmt::format("d{}/b.wav", kFolders - 1), 7, 0);
    const AssetPath last = AssetPath::parse(fmt::format("d{}/b.wav", kFolders - 1)).value();
    EXPECT_EQ(idx->validate(last, nullptr, &held).error(), AssetError::with_path(K::SourceChanged, last.text()));

    auto other = index(dir).value();
    EXPECT_TRUE(other->validate(last, nullptr, &held));
    EXPECT_EQ(held.size(), 2u);
    held.clear();
    EXPECT_EQ(held.size(), 0u);
}

// Held folders that start watching take up the queues of news that earlier
// ones gave back, more of them at once than are kept, and hear of a change
// through them as through a new one: both of a file the earlier owner
// watched and of one it did not.
TEST(NativeDirectory, HeldFoldersTakeUpTheQueuesOthersGaveBack) {
    constexpr std::size_t kAtOnce = 6;
    TempDir dir;
    for (std::size_t k = 0; k < kAtOnce; ++k) {
        dir.write(fmt::format("d{}/a.wav", k), "x");
        dir.write(fmt::format("d{}/b.wav", k), "y");
    }
    auto idx = index(dir).value();
    const auto path = [](std::size_t k, const char* file) {
        return AssetPath::parse(fmt::format("d{}/{}", k, file)).value();
    };
    {
        std::vector<NativeDirectory::HeldFolders> earlier(kAtOnce);
        for (std::size_t k = 0; k < kAtOnce; ++k) {
            ASSERT_TRUE(idx->validate(path(k, "a.wav"), nullptr, &earlier[k]));
            EXPECT_TRUE(earlier[k].watching());
        }
    }
    std::vector<NativeDirectory::HeldFolders> later(kAtOnce);
    for (std::size_t k = 0; k < kAtOnce; ++k) {
        const char* file = k % 2 == 0 ? "a.wav" : "b.wav";
        for (int round = 0; round < 2; ++round) ASSERT_TRUE(idx->validate(path(k, file), nullptr, &later[k])) << k;
        EXPECT_TRUE(later[k].watching());
        dir.set_mtime(fmt::format("d{}/{}", k, file), 7, 0);
        EXPECT_EQ(idx->validate(path(k, file), nullptr, &later[k]).error(),
                  AssetError::with_path(K::SourceChanged, path(k, file).text()))
            << k;
    }
}

TEST(NativeDirectory, ValidateLooksInTheDeepestIndexedAncestor) {
    TempDir dir;
    dir.write("Data/a.txt", "x");
    auto idx = index(dir).value();
    // The ancestor is a file: listing it fails.
    auto e = idx->validate("Data/a.txt/x").error();
    EXPECT_EQ(e.kind, K::Io);
    EXPECT_EQ(e.path, "Data/a.txt/x");
    EXPECT_EQ(e.io_kind, IoKind::NotADirectory);
}

TEST(ConfirmMissing, ListsBoundedAndMatchesAnyCase) {
    // Adding a name changes the folder's own times, which the ancestor check
    // reports first on this system; the listing step is checked on its own.
    TempDir dir;
    dir.write("Wav/NEW.WAV", "y");
    dir.write("Wav/other.wav", "z");
    const AssetError missing = AssetError::with_path(K::Missing, "Wav/New.wav");
    EXPECT_EQ(detail::confirm_missing(dir / "Wav", "New.wav", 10, "Wav/New.wav", missing).error(),
              AssetError::with_path(K::SourceChanged, "Wav/New.wav"));
    EXPECT_EQ(detail::confirm_missing(dir / "Wav", "gone.wav", 2, "Wav/gone.wav", missing).error(), missing);
    EXPECT_EQ(detail::confirm_missing(dir / "Wav", "gone.wav", 1, "Wav/gone.wav", missing).error(),
              AssetError::index_limit("cached missing asset parent", "Wav/gone.wav"));
    EXPECT_EQ(detail::confirm_missing(dir / "nope", "x", 1, "nope/x", missing).error().io_kind, IoKind::NotFound);
}

TEST(NativeDirectory, ValidateOfStillMissingWithinLimits) {
    TempDir dir;
    dir.write("a", "");
    dir.write("b", "");
    auto idx = index(dir, {2, 100, 4, 100}).value();
    EXPECT_EQ(idx->validate("c").error(), AssetError::with_path(K::Missing, "c"));
}

}  // namespace
}  // namespace kx::assets
