/*
 * Checks how parsed archives are cached and charged, and how sprite archives and footprint sets
 * are read on top of that cache. Archives are built in memory and served from a map of path text
 * to bytes that counts its reads. That count and the cache's parse count are separate, so the
 * cases can tell a repeated read from a repeated parse. Most cases create their own cache, because
 * totals and entries carry over from call to call.
 */
#include "kx/client/hotseat_match/resources/archive_cache.hpp"

#include <map>

#include <gtest/gtest.h>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

std::vector<std::uint8_t> archive(std::initializer_list<testkit::DirMember> members) {
    return testkit::write_dir(std::vector<testkit::DirMember>(members));
}

// The buffer is sized by image_row_bytes and not by width alone, so it agrees with the row layout
// the writer expects. Every pixel is 7, so no cut can come out empty.
std::vector<std::uint8_t> solid_masks(std::uint16_t width, std::uint16_t height) {
    testkit::ImageSpec spec;
    spec.name = "masks";
    spec.width = width;
    spec.height = height;
    spec.pixels.assign(testkit::image_row_bytes(width, true) * height, 7);
    return testkit::write_image(spec);
}

TEST(PreparationArchiveCache, IdenticalBytesAreParsedOnce) {
    PreparationArchiveCache cache;
    const auto bytes = archive({{"data\\spr\\a.spr", {1, 2, 3}}, {"data\\spr\\b.spr", {4}}});
    const auto first = cache.read_asset_bytes("Gfx.dir", bytes);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(cache.parses(), 1u);
    // The charge is the archive's bytes plus 80 for each member, here two members and so 160
    // extra.
    EXPECT_EQ(cache.total(), bytes.size() + 2 * 80);
    const auto again = cache.read_asset_bytes("gfx.dir", bytes);  // another path text: another key
    EXPECT_TRUE(again.has_value());
    const auto same = cache.read_asset_bytes("Gfx.dir", bytes);
    ASSERT_TRUE(same.has_value());
    // Equal pointers show that the stored archive is handed out again, not an equal copy.
    EXPECT_EQ(same->get(), first->get());
    // The two parses are those of "Gfx.dir" and "gfx.dir"; the third call added none.
    EXPECT_EQ(cache.parses(), 2u);
    EXPECT_EQ(cache.size(), 2u);

    // The same path with other bytes is parsed again and charged again.
    const auto changed = archive({{"data\\spr\\a.spr", {9}}});
    const std::uint64_t before = cache.total();
    ASSERT_TRUE(cache.read_asset_bytes("Gfx.dir", changed).has_value());
    EXPECT_EQ(cache.parses(), 3u);
    // The replaced archive's charge is not given back: the total grows by the new charge in full,
    // although the number of entries stays at two.
    EXPECT_EQ(cache.total(), before + changed.size() + 80);
    EXPECT_EQ(cache.size(), 2u);
}

// A failed parse is an entry too, so a broken archive is not parsed again each time it is asked
// for.
TEST(PreparationArchiveCache, CorruptArchivesAreRemembered) {
    PreparationArchiveCache cache;
    const std::vector<std::uint8_t> corrupt{'D', 'I', 'R', 0x1a, 0, 0};
    const auto first = cache.read_asset_bytes("Gfx.dir", corrupt);
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().starts_with("invalid or unsupported DIR archive: ")) << first.error();
    // No members were read, so the charge is the bytes alone, without any 80.
    EXPECT_EQ(cache.total(), corrupt.size());
    EXPECT_EQ(cache.read_asset_bytes("Gfx.dir", corrupt).error(), first.error());
    EXPECT_EQ(cache.parses(), 1u);
    // The path is checked before the contents: the message is the path's, although the same
    // corrupt bytes are passed.
    EXPECT_EQ(cache.read_asset_bytes("a//b", corrupt).error(),
              assets::to_string(assets::AssetPath::parse("a//b").error()));
}

TEST(PreparationArchiveCache, EntryAndByteBudgets) {
    PreparationArchiveCache cache;
    const auto bytes = archive({{"a", {1}}});
    // Identical bytes under different names still take one entry each, since the path is part of
    // the key.
    for (std::size_t i = 0; i < PreparationArchiveCache::kMaxEntries; ++i)
        ASSERT_TRUE(cache.read_asset_bytes(fmt::format("a{}.dir", i), bytes).has_value()) << i;
    EXPECT_EQ(cache.read_asset_bytes("one-more.dir", bytes).error(),
              "Parsed match archives exceed the bounded preparation cache.");
    // A full cache refuses new paths but goes on serving those it holds.
    EXPECT_TRUE(cache.read_asset_bytes("a0.dir", bytes).has_value());  // cached, identical

    // Bytes beyond the remaining budget are refused before parsing; bytes
    // within it whose charge (bytes + 80 per entry) is not are parsed and
    // kept nowhere.
    const auto small = archive({{"small", {1}}});
    // The smallest one-member archive of at least `target` bytes; its size
    // beyond the payload repeats with the payload length modulo 4.
    const auto big_of = [](std::size_t target) {
        std::array<std::size_t, 4> overhead{};
        // Measures the archive's size beyond its payload for payload lengths 0 to 3, which covers
        // the whole repeating pattern.
        for (std::size_t k = 0; k < 4; ++k)
            overhead[k] = archive({{"big", std::vector<std::uint8_t>(k, 0)}}).size() - k;
        // Subtracting the largest overhead starts at or below the target, so the loop below climbs
        // to the first payload that reaches it and cannot overshoot from the start.
        std::size_t payload = target - *std::max_element(overhead.begin(), overhead.end());
        while (payload + overhead[payload % 4] < target) ++payload;
        return archive({{"big", std::vector<std::uint8_t>(payload, 0)}});
    };
    // Fills a cache until at most remaining_after is left. The archive has at least kMaxCharge -
    // 80 - remaining_after bytes and its single member adds 80. Padding may leave a few bytes
    // less, so callers check the range.
    const auto fill = [&](std::size_t remaining_after) {
        PreparationArchiveCache c;
        const auto big = big_of(PreparationArchiveCache::kMaxCharge - 80 - remaining_after);
        EXPECT_TRUE(c.read_asset_bytes("big.dir", big).has_value());
        return std::pair{c, PreparationArchiveCache::kMaxCharge - c.total()};
    };
    // Aims between the two limits: the small archive's bytes fit, but bytes plus 80 do not.
    auto [tight, left] = fill(small.size() + 40);
    ASSERT_GE(left, small.size());
    ASSERT_LT(left, small.size() + 80);
    EXPECT_EQ(tight.read_asset_bytes("small.dir", small).error(),
              "Parsed match archives exceed the bounded preparation cache.");
    // The second parse did happen, yet the entry count stays at one because the result was refused
    // afterwards.
    EXPECT_EQ(tight.parses(), 2u);
    EXPECT_EQ(tight.size(), 1u);
    // One byte too little for the raw archive, so the refusal comes earlier and the parse count
    // stays at one.
    auto [full, none] = fill(small.size() - 1);
    ASSERT_LT(none, small.size());
    EXPECT_EQ(full.read_asset_bytes("small.dir", small).error(),
              "Parsed match archives exceed the bounded preparation cache.");
    EXPECT_EQ(full.parses(), 1u);
}

TEST(SpriteArchive, ReadLimitAndNameLookup) {
    Files files;
    files.files["Gfx.dir"] = archive({{"data\\img\\masks.img", solid_masks(230, 29)}});
    PreparationArchiveCache cache;
    const auto dir = read_sprite_archive(cache, files, "Gfx.dir");
    ASSERT_TRUE(dir.has_value()) << dir.error();
    // Stored in lower case and found in upper case: member lookup ignores case.
    EXPECT_TRUE((*dir)->get("DATA\\IMG\\MASKS.IMG").has_value());
    EXPECT_EQ(testkit::dir_name_hash("data\\img\\masks.img"), 997u);
    EXPECT_EQ(read_sprite_archive(cache, files, "Missing.dir").error(),
              assets::to_string(assets::AssetError::with_path(assets::AssetError::Kind::Missing, "Missing.dir")));

    auto exact = archive({{"x", {}}});
    // Padding to the limit may spoil the archive, so the check below excludes just the limit
    // message and accepts any other outcome.
    exact.resize(kMatchArchiveReadMaxBytes);
    files.files["Exact.dir"] = exact;
    const auto exact_read = read_sprite_archive(cache, files, "Exact.dir");
    EXPECT_NE(exact_read ? std::string() : exact_read.error(), "Match resources exceed the supported byte limit.");
    // One byte more crosses the limit, which shows that the limit itself is still allowed.
    exact.push_back(0);
    files.files["Over.dir"] = exact;
    EXPECT_EQ(read_sprite_archive(cache, files, "Over.dir").error(),
              "Match resources exceed the supported byte limit.");
}

TEST(FootprintSets, FlamesLoadOnceMeleeAlwaysReloads) {
    Files files;
    files.files["Gfx.dir"] = archive({{"data\\img\\masks.img", solid_masks(230, 29)}});
    PreparationArchiveCache cache;
    FootprintSets sets;
    ASSERT_TRUE(load_sprite_archive_masks(sets, cache, files, "Gfx.dir").has_value());
    ASSERT_TRUE(load_sprite_archive_masks(sets, cache, files, "Gfx.dir").has_value());
    // The second call found the flame sets present and did not touch the files.
    EXPECT_EQ(files.reads, 1);
    ASSERT_TRUE(sets.flame && sets.flame_rings);
    EXPECT_EQ((*sets.flame_rings)[3].footprint.width, 13);

    ASSERT_TRUE(read_match_masks(sets, cache, files, "Gfx.dir").has_value());
    ASSERT_TRUE(read_match_masks(sets, cache, files, "Gfx.dir").has_value());
    // Each melee call reads the file again, two more after the flames' one, but the bytes are
    // unchanged and the parse count stays at one.
    EXPECT_EQ(files.reads, 3);
    EXPECT_EQ(cache.parses(), 1u);
    ASSERT_TRUE(sets.melee && sets.melee_rings);
    EXPECT_EQ((*sets.melee)[1].dy, -11);

    // A failure leaves the previous sets in place.
    files.files["Gfx.dir"] = archive({{"data\\img\\other.img", solid_masks(4, 4)}});
    EXPECT_EQ(read_match_masks(sets, cache, files, "Gfx.dir").error(), "The sprite archive is missing Masks.IMG.");
    EXPECT_TRUE(sets.melee.has_value());
    // Same height but 200 wide instead of 230, too small for the supported cuts.
    files.files["Gfx.dir"] = archive({{"data\\img\\masks.img", solid_masks(200, 29)}});
    EXPECT_EQ(read_match_masks(sets, cache, files, "Gfx.dir").error(),
              "Masks.IMG does not contain the supported match footprints.");
    // Still the width from the earlier good read, so the failed one wrote nothing into the set.
    EXPECT_EQ((*sets.melee)[0].footprint.width, 19);
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
