/*
 * Writes landscapes in memory from an edited copy of the generated layout, parses them and
 * compares the results with exact numbers and texts. The cases follow a landscape's path: the
 * imported mask, the refusals in their order, the archive directories, the placement keys and
 * finally the borders drawn on an owned terrain. A parsed source borrows its file bytes, so the
 * tests hold these in a local vector for as long as the source is used. Error messages are
 * compared word for word in many places, so rewording one means changing it here too.
 */
#include "kx/client/terrain_source/terrain_source.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"

namespace kx::client::terrain_source {
namespace {

using Kind = TerrainSourceError::Kind;

// The default fill of 0 gives a plane without a single set bit, which the border test relies on.
std::vector<std::uint8_t> mono_plane(std::uint16_t width, std::uint16_t height, std::uint8_t fill = 0) {
    testkit::ImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.eight_bit = false;
    spec.pixels.assign(testkit::image_row_bytes(width, false) * height, fill);
    return testkit::write_image(spec);
}

// `keep` receives the file bytes that the returned source borrows, so it must outlive the source.
// Passing the same vector again replaces the bytes under an earlier source; a terrain from
// into_owned is not affected.
[[nodiscard]] std::expected<TerrainSource, TerrainSourceError> parse_spec(const testkit::LandscapeSpec& spec,
                                                                          std::vector<std::uint8_t>& keep) {
    keep = testkit::write_landscape(spec);
    return TerrainSource::parse(keep);
}

// Gives success a text as well, so that a landscape accepted by mistake shows up as a readable
// mismatch.
std::string outcome(const std::expected<TerrainSource, TerrainSourceError>& r) {
    return r ? std::string("passed") : r.error().to_string();
}

TEST(TerrainSource, ParsesTheCollisionPlaneIntoAnOwnedMask) {
    std::vector<std::uint8_t> bytes;
    const auto source = parse_spec(testkit::generated_landscape(), bytes);
    ASSERT_TRUE(source.has_value()) << source.error().to_string();
    EXPECT_EQ(source->width(), 1920);
    EXPECT_EQ(source->height(), 696);
    // 1920 / 8 = 240 is already a multiple of four, so the rows carry no padding, and 240 × 696 =
    // 167040.
    EXPECT_EQ(source->row_stride(), 240u);
    EXPECT_EQ(source->byte_length(), 167040u);
    EXPECT_EQ(source->clip(), (sim::ClipRect{0, 0, 1920, 696}));
    // The first bytes of rows 299 and 300, eight pixels each: the ground of the generated layout
    // starts at row 300 here, which pins both the row order and the stride.
    EXPECT_EQ(source->mask_bits()[299 * 240], 0);
    EXPECT_EQ(source->mask_bits()[300 * 240], 0xFF);
    EXPECT_EQ(check_landscape_file(bytes), std::nullopt);

    // Parsed afresh, because into_owned consumes its source and the one above is const.
    OwnedTerrain owned = std::move(*TerrainSource::parse(bytes)).into_owned();
    EXPECT_EQ(owned.mask().layout.stride, 240u);
    EXPECT_EQ(owned.mask_bits.size(), 167040u);
    EXPECT_EQ(owned.roof, 1u);
}

TEST(TerrainSource, ErrorsInCheckOrder) {
    struct Case {
        const char* name;
        std::function<void(testkit::LandscapeSpec&)> edit;
        std::string expected;
    };
    // Planes with several faults show the order of the checks: 5000 × 10 and 4096 × 1025 also
    // differ from the header, yet the axis and the pixel count are reported. The 8-bit plane has
    // the right size, so its depth is the one thing wrong.
    const Case cases[] = {
        {"8-bit collision plane",
         [](auto& s) {
             testkit::ImageSpec eight;
             eight.width = 1920;
             eight.height = 696;
             eight.pixels.assign(1920 * 696, 0);
             s.images[1] = testkit::write_image(eight);
         },
         "Terrain overlap plane requires monochrome rows; found Indexed8."},
        {"axis before pixels", [](auto& s) { s.images[1] = mono_plane(5000, 10); },
         "Terrain plane is 5000 × 10; each axis is limited to 4096."},
        {"pixels", [](auto& s) { s.images[1] = mono_plane(4096, 1025); },
         "Terrain plane has 4198400 pixels; the limit is 4194304."},
        {"plane and header", [](auto& s) { s.images[1] = mono_plane(1920, 700); },
         "Terrain plane dimensions (1920, 700) differ from header (1920, 696); this profile requires matching "
         "dimensions."},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case, so that no edit carries over to the next.
        auto spec = testkit::generated_landscape();
        c.edit(spec);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(outcome(parse_spec(spec, bytes)), c.expected) << c.name;
    }

    // A valid file with one byte too many: the record itself parses, and the refusal comes from
    // the leftover byte.
    std::vector<std::uint8_t> bytes = testkit::write_landscape(testkit::generated_landscape());
    bytes.push_back(0);
    const auto trailing = TerrainSource::parse(bytes);
    ASSERT_FALSE(trailing.has_value());
    EXPECT_EQ(trailing.error().kind, Kind::Landscape);
    EXPECT_EQ(trailing.error().landscape.kind, formats::LandscapeError::Kind::TrailingBytes);
    EXPECT_TRUE(
        trailing.error().to_string().starts_with("Could not read terrain: invalid or unsupported LND container: "));
    EXPECT_EQ(check_landscape_file(bytes), trailing.error().to_string());

    const std::vector<std::uint8_t> junk{'L', 'N', 'D'};
    EXPECT_EQ(TerrainSource::parse(junk).error().kind, Kind::Landscape);
}

// Sets the kinds by hand instead of producing them from a file. The one error object is reused, so
// the count of 1048580, four bytes over the limit, also appears in the allocation text.
TEST(TerrainSource, ErrorTextsOfTheOtherVariants) {
    TerrainSourceError e;
    e.kind = Kind::RowsTooLarge;
    e.count = 1048580;
    EXPECT_EQ(e.to_string(), "Terrain rows need 1048580 bytes; the limit is 1048576.");
    e.kind = Kind::AllocationFailed;
    EXPECT_EQ(e.to_string(), "Could not reserve 1048580 bytes for terrain. Close other resources and retry.");
    e.kind = Kind::StorageExceeded;
    EXPECT_EQ(e.to_string(), "Terrain dimensions exceed supported storage.");
    e.kind = Kind::RowsNotImportable;
    e.mask = sim::MaskError{sim::MaskError::Kind::EmptyDimensions};
    EXPECT_EQ(e.to_string(), "Could not import terrain rows: " + sim::to_string(e.mask));
    // Checks that the enable_display switch in the header makes fmt print the same text.
    EXPECT_EQ(fmt::format("{}", e), e.to_string());
}

struct DirectoryCase {
    std::string level;
    std::string water;
    std::string expected;  // "level | water" or the error text
};

// Reduces both stages to one text. The "parse: " prefix keeps a failure to read the landscape from
// passing for a directory error.
std::string resolve(const std::string& level, const std::string& water) {
    auto spec = testkit::generated_landscape();
    spec.name0 = level;
    spec.name1 = water;
    const auto bytes = testkit::write_landscape(spec);
    const auto source = TerrainSource::parse(bytes);
    if (!source) return "parse: " + source.error().to_string();
    const auto paths = source->archive_paths();
    if (!paths) return paths.error().to_string();
    return paths->first.text() + " | " + paths->second.text();
}

TEST(TerrainSource, ArchiveDirectoriesResolveOnlyAsAssetPaths) {
    const std::string invalid = "Could not resolve terrain archive directory ";
    // Drive paths are cut to their data/level or data/water tail and keep their case, while a
    // relative path such as "water" needs no such namespace. "C:\level\art" has too few
    // components, and byte 0x81 has no Windows-1252 character. The number in an error is 0 for the
    // level directory and 1 for the water one.
    const DirectoryCase cases[] = {
        {"Data\\Level\\Art", "Data\\Water\\Sea", "Data/Level/Art/Level.dir | Data/Water/Sea/Water.dir"},
        {"D:\\GAMES\\Data\\Level\\Art", "C:\\x\\y\\DATA\\WATER\\sea",
         "Data/Level/Art/Level.dir | DATA/WATER/sea/Water.dir"},
        {"c:/data/level/art", "water", "data/level/art/Level.dir | water/Water.dir"},
        {"D:\\GAMES\\Data\\Water\\Art", "water",
         "Legacy terrain directory 0 does not end in its supported data/level or data/water namespace."},
        {"level", "C:\\data\\level\\sea",
         "Legacy terrain directory 1 does not end in its supported data/level or data/water namespace."},
        {"C:\\level\\art", "water",
         "Legacy terrain directory 0 does not end in its supported data/level or data/water namespace."},
        {std::string("Art\x81", 4), "water",
         "Terrain archive directory 0 is outside the supported Windows-1252 profile."},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.level, c.water), c.expected) << c.level << " / " << c.water;

    // Hostile or empty names fail as unresolvable, carrying the asset path's refusal.
    for (const std::string& hostile :
         {std::string(), std::string("..\\Level"), std::string("\\Level"), std::string("Level\x01"),
          std::string("C:\\data\\level\\.."), std::string("C:\\games\\data\\level\\")}) {
        // The two drive paths here do contain data\level, but the asset path refuses them before
        // the namespace is compared, so the error is not the legacy one.
        const std::string got = resolve(hostile, "water");
        EXPECT_TRUE(got.starts_with(invalid + "0: ")) << hostile << " -> " << got;
    }
    EXPECT_TRUE(resolve("level", "").starts_with(invalid + "1: "));
}

TEST(TerrainSource, PlacementKeysInFirstSeenOrderWithoutDuplicates) {
    auto spec = testkit::generated_landscape();
    // Six entries with four distinct keys: (1, 2) repeats within the first list and (3, 4) across
    // the two.
    spec.placements0 = {{1, 2}, {3, 4}, {1, 2}};
    spec.placements1 = {{3, 4}, {0x10000, 5}, {0, 0}};
    std::vector<std::uint8_t> bytes;
    const auto source = parse_spec(spec, bytes);
    ASSERT_TRUE(source.has_value());
    const PlacementKeys keys = source->placement_keys();
    ASSERT_EQ(keys.count, 4u);
    // (1 << 16) + 2.
    EXPECT_EQ(keys.keys[0], 65538u);
    EXPECT_EQ(keys.keys[1], (3u << 16) + 4u);
    EXPECT_EQ(keys.keys[2], 5u);  // (0x10000 << 16) wraps to 0
    EXPECT_EQ(keys.keys[3], 0u);
    // An unused slot, which looks just like the real zero key before it; the count of 4 tells them
    // apart.
    EXPECT_EQ(keys.keys[4], 0u);

    spec.placements0.clear();
    spec.placements1.clear();
    // The differing y keeps the two lists apart, so 32 + 32 distinct keys fill the table exactly
    // to its capacity.
    for (std::uint32_t i = 0; i < 32; ++i) spec.placements0.push_back({i, 1});
    for (std::uint32_t i = 0; i < 32; ++i) spec.placements1.push_back({i, 2});
    EXPECT_EQ(parse_spec(spec, bytes)->placement_keys().count, 64u);
}

TEST(OwnedTerrain, BordersByFlagAndRoof) {
    auto spec = testkit::generated_landscape();
    // An empty plane, so that every bit counted later was set by the borders.
    spec.images[1] = mono_plane(1920, 696);
    const auto count_set = [](const OwnedTerrain& t) {
        std::size_t n = 0;
        for (std::uint8_t b : t.mask_bits) n += static_cast<std::size_t>(__builtin_popcount(b));
        return n;
    };
    std::vector<std::uint8_t> bytes;

    spec.border_word = 0;
    OwnedTerrain open = std::move(*parse_spec(spec, bytes)).into_owned();
    // Neither flag nor roof: nothing is drawn and the interior is the whole plane.
    EXPECT_EQ(open.prepare_borders(false), (sim::ClipRect{0, 0, 1920, 696}));
    EXPECT_EQ(count_set(open), 0u);

    spec.border_word = 1;
    OwnedTerrain roofed = std::move(*parse_spec(spec, bytes)).into_owned();
    EXPECT_EQ(roofed.prepare_borders(false), (sim::ClipRect{0, 8, 1920, 696}));
    // Eight full rows of 1920 pixels, 15360 bits. Row 7 is the last solid one and row 8 the first
    // of the interior.
    EXPECT_EQ(count_set(roofed), 1920u * 8);
    EXPECT_TRUE(roofed.mask().get(5, 7));
    EXPECT_FALSE(roofed.mask().get(5, 8));

    // No roof this time, which shows that the top band of `all_sides` does not depend on it.
    spec.border_word = 0;
    OwnedTerrain boxed = std::move(*parse_spec(spec, bytes)).into_owned();
    // The right and bottom edges are exclusive: 1920 - 8 = 1912 and 696 - 8 = 688. The pixels
    // below probe the left, right and bottom bands and then the untouched middle.
    EXPECT_EQ(boxed.prepare_borders(true), (sim::ClipRect{8, 8, 1912, 688}));
    EXPECT_TRUE(boxed.mask().get(0, 300));
    EXPECT_TRUE(boxed.mask().get(1919, 300));
    EXPECT_TRUE(boxed.mask().get(900, 695));
    EXPECT_FALSE(boxed.mask().get(900, 300));
}

}  // namespace
}  // namespace kx::client::terrain_source
