/*
 * Checks how a theme catalogue is built from a list of file and folder entries, mostly without
 * touching a disk. A test fills a `Feed` with paths and lengths, turns it into a span of entries
 * and hands that to `ThemeCatalog::from_entries`. It then either inspects the variants and extra
 * files, or compares the failure text that `outcome` returns. The last test takes the other route,
 * through a real temporary folder and `from_directory`.
 */
#include "kx/assets/theme_catalog.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/theme_sidecar.hpp"

namespace kx::assets {
namespace {

// Owns the texts the entries point into.
struct Feed {
    std::vector<std::string> texts;
    std::vector<ThemeIndexEntry> entries;

    Feed& file(std::string text, std::uint64_t length = 1) { return add(std::move(text), length, false); }
    Feed& dir(std::string text) { return add(std::move(text), 0, true); }
    Feed& add(std::string text, std::uint64_t length, bool directory) {
        texts.push_back(std::move(text));
        lengths.push_back({length, directory});
        return *this;
    }
    // Entries are rebuilt on every call rather than kept up to date in `add`: growing `texts` may
    // move its strings, and a short string's characters can move with it, so earlier entries would
    // dangle. The returned span holds until the next `add` or `span` call.
    std::span<const ThemeIndexEntry> span() {
        entries.clear();
        for (std::size_t i = 0; i < texts.size(); ++i)
            entries.push_back({texts[i], lengths[i].first, lengths[i].second});
        return entries;
    }
    // Runs parallel to `texts`: index i holds the byte length and the is-a-directory flag of text
    // i, so `add` must push to both.
    std::vector<std::pair<std::uint64_t, bool>> lengths;
};

// Builds a new catalogue from the whole feed each time, so a test can check a feed at a limit, add
// one entry and check it again.
std::string outcome(Feed& feed) {
    auto catalog = ThemeCatalog::from_entries(feed.span());
    return catalog ? "ok" : catalogue_failure_text(catalog.error());
}

// The first dereference unwraps the lookup result, the second the pointer it holds. Neither is
// checked, so pass only a name the catalogue has, in its exact spelling.
const ThemeVariant& variant(const ThemeCatalog& catalog, ThemeKind kind, std::string_view name) {
    return **catalog.variant(kind, name);
}

TEST(ThemeCatalog, EmptyIndexExpectsEveryTheme) {
    Feed feed;
    // None of these lies in a level or water theme folder, so they neither fill a variant nor
    // count as extra files.
    feed.file("Gfx.dir").dir("Data").file("Data/Other/x.dir");
    auto catalog = ThemeCatalog::from_entries(feed.span());
    ASSERT_TRUE(catalog);
    const auto& v = catalog->variants();
    ASSERT_EQ(v.size(), 21u);
    EXPECT_EQ(v.front().name, "-BEACH");
    EXPECT_EQ(v.front().kind, ThemeKind::Level);
    EXPECT_EQ(v.front().archive.expected_path, "Data/LEVEL/-BEACH/LEVEL.DIR");
    EXPECT_EQ(v.front().sidecar.expected_path, "Data/LEVEL/-BEACH/FRICTION.TXT");
    EXPECT_EQ(v.front().archive.maximum, 4194304u);
    EXPECT_EQ(v.front().sidecar.maximum, 4096u);
    // Pins the seam in the order: levels end at index 15 and water themes take 16 to 20, making
    // 21.
    EXPECT_EQ(v[15].name, "TIME");
    EXPECT_EQ(v[16].name, "Blue");
    EXPECT_EQ(v.back().kind, ThemeKind::Water);
    EXPECT_EQ(v.back().archive.expected_path, "Data/Water/Yellow/Water.dir");
    EXPECT_EQ(v.back().sidecar.expected_path, "Data/Water/Yellow/colour.txt");
    for (const auto& variant : v) {
        EXPECT_FALSE(variant.archive.found) << variant.name;
        EXPECT_FALSE(variant.sidecar.found) << variant.name;
    }
    EXPECT_TRUE(catalog->extra_files().empty());
}

TEST(ThemeCatalog, FilesAreFoundInTheDisksCase) {
    Feed feed;
    // No folder entry is given for `data/level/hell` or `data/water/blue`, yet their files must
    // still be found.
    feed.dir("data")
        .dir("data/level")
        .dir("data/level/-HELL")
        .file("data/level/-HELL/Level.Dir", 1234)
        .dir("data/level/art")
        .file("data/level/art/level.dir", 777)
        .file("data/level/art/readme.txt", 5)
        .file("data/level/hell/FRICTION.TXT", 3)
        .file("data/water/blue/COLOUR.TXT", 9);
    auto catalog = ThemeCatalog::from_entries(feed.span());
    ASSERT_TRUE(catalog);
    const auto& art = variant(*catalog, ThemeKind::Level, "ART");
    EXPECT_EQ(art.archive.found, (ThemeFoundFile{"data/level/art/level.dir", 777}));
    EXPECT_FALSE(art.sidecar.found);
    // Names are whole components: -HELL and HELL are different themes.
    EXPECT_EQ(variant(*catalog, ThemeKind::Level, "-HELL").archive.found,
              (ThemeFoundFile{"data/level/-HELL/Level.Dir", 1234}));
    EXPECT_FALSE(variant(*catalog, ThemeKind::Level, "-HELL").sidecar.found);
    EXPECT_FALSE(variant(*catalog, ThemeKind::Level, "HELL").archive.found);
    EXPECT_EQ(variant(*catalog, ThemeKind::Level, "HELL").sidecar.found,
              (ThemeFoundFile{"data/level/hell/FRICTION.TXT", 3}));
    EXPECT_EQ(variant(*catalog, ThemeKind::Water, "Blue").sidecar.found,
              (ThemeFoundFile{"data/water/blue/COLOUR.TXT", 9}));
    // Matched archives and sidecars are not extras, and neither are folders; only the readme
    // remains.
    EXPECT_EQ(catalog->extra_files(), (std::vector<ThemeFoundFile>{{"data/level/art/readme.txt", 5}}));
}

TEST(ThemeCatalog, UnknownVariantNamesKindAndName) {
    Feed feed;
    auto catalog = ThemeCatalog::from_entries(feed.span());
    ASSERT_TRUE(catalog);
    auto missing = catalog->variant(ThemeKind::Water, "Art");
    ASSERT_FALSE(missing);
    EXPECT_EQ(to_string(missing.error()), "UnknownVariant { kind: Water, name: \"Art\" }");
    // Paths match in any case, but a lookup by name does not: "ART" is a level, "art" is unknown.
    EXPECT_FALSE(catalog->variant(ThemeKind::Level, "art"));
}

TEST(ThemeCatalog, ExtraFilesAreBounded) {
    Feed feed;
    // The padded number keeps the names distinct, so no case collision can fail first. 256 extras
    // are accepted, the 257th is refused.
    for (int i = 0; i < 256; ++i) feed.file(fmt::format("Data/Water/Red/extra{:03}.bin", i));
    EXPECT_EQ(outcome(feed), "ok");
    feed.file("Data/Water/Red/extra256.bin");
    EXPECT_EQ(outcome(feed), "cannot catalogue terrain resources: LimitExceeded(\"extra theme files\")");
}

TEST(ThemeCatalog, EveryFileCountsTowardsTheFileLimit) {
    Feed feed;
    // These files lie outside the theme folders and still count. With the folder the feed has
    // 65537 entries but 65536 files, which passes.
    for (int i = 0; i < 65536; ++i) feed.file(fmt::format("f{}", i));
    feed.dir("a-directory-does-not-count");
    EXPECT_EQ(outcome(feed), "ok");
    feed.file("one-more");
    EXPECT_EQ(outcome(feed), "cannot catalogue terrain resources: LimitExceeded(\"catalogue files\")");
}

TEST(ThemeCatalog, PathTextIsBounded) {
    // 16 components of 250 bytes: about 4 KB of text per file.
    const auto long_text = [](int i) {
        // The padded number makes the first component unique. One text is 16 * 250 + 15 separators
        // = 4015 bytes.
        std::string text = fmt::format("{:0250}", i);
        for (int c = 1; c < 16; ++c) text += "/" + std::string(250, 'x');
        return text;
    };
    Feed feed;
    std::size_t total = 0;
    int i = 0;
    // Stops at the first text that would pass the limit, leaving `i` at its number, so that text
    // can be added below to exceed it.
    for (std::string text = long_text(i); total + text.size() <= ThemeCatalog::kMaxPathBytes; text = long_text(++i)) {
        // The size is read before the move, which leaves `text` unspecified.
        total += text.size();
        feed.file(std::move(text));
    }
    EXPECT_EQ(outcome(feed), "ok");
    feed.file(long_text(i));
    EXPECT_EQ(outcome(feed), "cannot catalogue terrain resources: LimitExceeded(\"catalogue path bytes\")");
}

TEST(ThemeCatalog, InvalidTextsAndCollisionsAreAssetErrors) {
    Feed invalid;
    invalid.file("a//b");
    EXPECT_EQ(outcome(invalid),
              "cannot catalogue terrain resources: Asset(InvalidPath { path: \"a//b\", problem: EmptyComponent })");

    Feed expected_twice;
    expected_twice.file("DATA/LEVEL/ART/LEVEL.DIR").file("data/level/art/level.dir");
    EXPECT_EQ(outcome(expected_twice),
              "cannot catalogue terrain resources: Asset(CaseCollision { first: \"DATA/LEVEL/ART/LEVEL.DIR\", "
              "second: \"data/level/art/level.dir\" })");

    Feed extra_twice;
    // Collisions are also refused between files no theme expects, here differing in both folder
    // and file name case.
    extra_twice.file("Data/LEVEL/ART/Readme.txt").file("data/level/art/readme.TXT");
    EXPECT_EQ(outcome(extra_twice),
              "cannot catalogue terrain resources: Asset(CaseCollision { first: \"Data/LEVEL/ART/Readme.txt\", "
              "second: \"data/level/art/readme.TXT\" })");
}

TEST(ThemeCatalog, FromAnIndexedFolder) {
    testkit::TempDir dir;
    dir.write("Data/LEVEL/SNOW/level.dir", std::string(10, 'd'));
    dir.write("Data/LEVEL/SNOW/Friction.txt", testkit::friction_txt(80));
    dir.write("Data/Water/Green/colour.txt", testkit::colour_txt(1, 2, 3));
    dir.write("Data/Water/Green/notes.txt", "x");
    // Outside the level and water folders, so it must not appear among the extra files.
    dir.write("Data/Gfx/Gfx.dir", "y");
    auto index = NativeDirectory::open(dir.path(), kSourceWorkerLimits);
    ASSERT_TRUE(index) << to_string(index.error());
    auto catalog = ThemeCatalog::from_directory(**index);
    ASSERT_TRUE(catalog);
    const auto& snow = variant(*catalog, ThemeKind::Level, "SNOW");
    EXPECT_EQ(snow.archive.found, (ThemeFoundFile{"Data/LEVEL/SNOW/level.dir", 10}));
    // The length is the byte count of the text `friction_txt` wrote, so a change to that helper's
    // output changes this number; the same goes for `colour_txt` and the 9 below.
    EXPECT_EQ(snow.sidecar.found, (ThemeFoundFile{"Data/LEVEL/SNOW/Friction.txt", 4}));
    const auto& green = variant(*catalog, ThemeKind::Water, "Green");
    EXPECT_FALSE(green.archive.found);
    EXPECT_EQ(green.sidecar.found, (ThemeFoundFile{"Data/Water/Green/colour.txt", 9}));
    EXPECT_EQ(catalog->extra_files(), (std::vector<ThemeFoundFile>{{"Data/Water/Green/notes.txt", 1}}));
}

}  // namespace
}  // namespace kx::assets
