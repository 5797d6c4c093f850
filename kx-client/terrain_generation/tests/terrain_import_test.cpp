/*
 * Checks that files chosen by the user turn into terrain, or into the exact refusal text. Folder
 * writes the bytes into a temporary directory, opens it and calls import_terrain_resource, whose
 * ImportKind decides how the bytes are read: an LND, a 1-bit IMG drawing, a mono BMP or a library
 * of starting terrains. The first three yield one terrain image, while the library yields a list
 * of choices whose theme and water names must match directories in the same folder. Two steps, the
 * bitmap conversion and the picture decoding, are also called directly to reach their cancellation
 * checks.
 */
#include "kx/client/terrain_generation/terrain_import.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "kx/formats/mono_bitmap.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/mono_bitmap.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::terrain_generation {
namespace {

constexpr assets::IndexLimits kLimits{16'384, 4'194'304, 32, 67'108'864};

// A temporary directory per test. open makes a fresh view on each call, so files written earlier
// in the test are there to be found.
struct Folder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> open() const {
        auto d = assets::NativeDirectory::open(dir.path(), kLimits);
        EXPECT_TRUE(d) << assets::to_string(d.error());
        return *d;
    }
    [[nodiscard]] std::expected<ImportResult, std::string> import(std::string_view name,
                                                                  std::span<const std::uint8_t> bytes, ImportKind kind,
                                                                  const std::atomic<bool>* cancel = nullptr) {
        // The file has to exist before open runs. The fixed tag 7 lets tests see that the result
        // carries the request's tag back.
        dir.write(name, bytes);
        return import_terrain_resource(*open(), {std::string(name), 7, kind}, cancel);
    }
};

// Call only after the result has been checked: an error has no value to read, and std::get throws
// for a start library. The reference points into what the result holds, so the result must stay
// alive.
const ImportedTerrain& terrain_of(const std::expected<ImportResult, std::string>& r) {
    return *std::get<ImportedTerrainResult>(*r).terrain;
}

std::vector<std::uint8_t> mono_img(std::uint16_t w, std::uint16_t h, std::uint8_t fill) {
    testkit::ImageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.eight_bit = false;
    // Every byte of every row gets the same value, so the expected bits are one repeated byte.
    spec.pixels.assign(testkit::image_row_bytes(w, false) * h, fill);
    return testkit::write_image(spec);
}

TEST(ImportLandscape, MaskBytesAndDirectories) {
    Folder f;
    auto spec = testkit::generated_landscape();
    // Backslashes in the stored name come out as forward slashes in theme_directory.
    spec.name0 = "Data\\Level\\Art";
    spec.name1 = "Blue";  // no separator: the directory is the name itself
    const auto bytes = testkit::write_landscape(spec);
    auto r = f.import("art.lnd", bytes, ImportKind::Landscape);
    ASSERT_TRUE(r) << r.error();
    const auto& result = std::get<ImportedTerrainResult>(*r);
    EXPECT_EQ(result.tag, 7u);
    EXPECT_EQ(result.digest, base::Sha256::digest(bytes));
    const ImportedTerrain& t = *result.terrain;
    EXPECT_TRUE(t.complete);
    // The imported terrain keeps the file's bytes unchanged, so the LND can be passed on without
    // being written again.
    EXPECT_EQ(*t.lnd, bytes);
    EXPECT_EQ(t.theme_directory, "Data/Level/Art");
    EXPECT_EQ(t.water_directory, "Blue");
    auto lnd = formats::LandscapeRecord::parse(bytes);
    // The terrain mask is the record's second image, byte for byte, while the preview shows the
    // first, ordinal 0.
    EXPECT_EQ(t.image->bits(), std::vector<std::uint8_t>(lnd->images[1].pixels.begin(), lnd->images[1].pixels.end()));
    EXPECT_EQ(t.preview.description.rfind("LND stream ordinal 0:", 0), 0u);

    auto indexed_mask = testkit::generated_landscape();
    // Copies the 8-bit first image over the mask. The container is still well formed, so the
    // refusal comes from the check on the mask's depth.
    indexed_mask.images[1] = indexed_mask.images[0];
    EXPECT_EQ(f.import("bad.lnd", testkit::write_landscape(indexed_mask), ImportKind::Landscape).error(),
              "Terrain overlap plane requires monochrome rows; found Indexed8.");
    // rfind with position 0 tests only the start of the text, which leaves the parser's own detail
    // after the prefix free to change.
    EXPECT_EQ(f.import("junk.lnd", std::vector<std::uint8_t>{'L', 'N', 'D'}, ImportKind::Landscape)
                  .error()
                  .rfind("invalid or unsupported LND container: ", 0),
              0u);
}

TEST(ImportDrawing, OneBitImagesOfTheLandscapeSize) {
    Folder f;
    auto r = f.import("ok.img", mono_img(1920, 696, 0x81), ImportKind::Drawing);
    ASSERT_TRUE(r) << r.error();
    // A drawing is only the mask, without the rest of a landscape, so it is not complete and must
    // still go through generation.
    EXPECT_FALSE(terrain_of(r).complete);
    // 1920 pixels are 240 bytes per row, and 240 × 696 is 167,040.
    EXPECT_EQ(terrain_of(r).image->bits(), std::vector<std::uint8_t>(167'040, 0x81));
    EXPECT_TRUE(terrain_of(r).preview.mono_rows);
    EXPECT_EQ(f.import("short.img", mono_img(1920, 695, 0), ImportKind::Drawing).error(),
              "Grafitti import requires a 1920 × 696 image.");
    // This image is wrong in both depth and size, and the text names the depth, so depth is
    // checked first.
    testkit::ImageSpec eight;
    eight.width = 4;
    eight.height = 4;
    eight.palette = std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(f.import("eight.img", testkit::write_image(eight), ImportKind::Drawing).error(),
              "Grafitti import requires a monochrome IMG.");
}

// A bitmap whose stored rows are given (MSB first, rows padded to 4 bytes).
std::vector<std::uint8_t> bitmap(std::int32_t w, std::int32_t h, std::vector<std::uint8_t> rows,
                                 std::array<std::uint32_t, 2> colours = {0x000000, 0xFFFFFF}) {
    testkit::MonoBitmapFields fields;
    fields.width = w;
    // The sign is kept: a negative height marks rows stored from the top down, a positive one rows
    // stored from the bottom up.
    fields.height = h;
    fields.pixels = std::move(rows);
    fields.colours = colours;
    return testkit::write_mono_bitmap(fields);
}

TEST(ImportBitmap, WholeFactorStretchingAndRowOrder) {
    Folder f;
    // 960 × 348, bottom-up; the last stored row (the top) is white, every other
    // row has only its first pixel white.
    const std::size_t stride = 120;
    // 960 pixels are 120 bytes, already a multiple of 4, so rows have no padding and row y starts
    // at y × 120.
    std::vector<std::uint8_t> rows(stride * 348, 0);
    for (std::size_t y = 0; y < 348; ++y) rows[y * stride] = 0x80;
    std::fill(rows.end() - stride, rows.end(), 0xFF);
    auto r = f.import("half.bmp", bitmap(960, 348, rows), ImportKind::Bitmap);
    ASSERT_TRUE(r) << r.error();
    const terrain::MonoImage& image = *terrain_of(r).image;
    // Both axes are doubled. The last stored row is the top of the picture, so it fills image rows
    // 0 and 1 across the whole width.
    for (std::int32_t x = 0; x < 1920; ++x) {
        EXPECT_TRUE(image.pixel(x, 0));
        EXPECT_TRUE(image.pixel(x, 1));
    }
    EXPECT_TRUE(image.pixel(0, 2));
    // Image row 695 is source row 347 from the top, which is the first stored row. Columns 0 and 1
    // both repeat source pixel 0, the white one, and column 2 is the start of source pixel 1.
    EXPECT_TRUE(image.pixel(1, 695));
    EXPECT_FALSE(image.pixel(2, 695));

    // Top-down, stretched vertically only.
    std::vector<std::uint8_t> wide(240 * 348, 0);
    // The highest bit is the leftmost pixel, so 0x40 is pixel 1. The two factors are independent:
    // here the width stays as it is and only the height doubles, so the pixel appears in rows 0
    // and 1 but not in row 2.
    wide[0] = 0x40;  // pixel 1 of the first stored row
    auto tall = f.import("tall.bmp", bitmap(1920, -348, wide), ImportKind::Bitmap);
    ASSERT_TRUE(tall) << tall.error();
    const terrain::MonoImage& t = *terrain_of(tall).image;
    EXPECT_TRUE(t.pixel(1, 0));
    EXPECT_TRUE(t.pixel(1, 1));
    EXPECT_FALSE(t.pixel(0, 0));
    EXPECT_FALSE(t.pixel(2, 0));
    EXPECT_FALSE(t.pixel(1, 2));
}

TEST(ImportBitmap, PaletteAndSizeRefusals) {
    Folder f;
    const std::string size_text =
        "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional scaling and "
        "reduction are unavailable.";
    // 1920 / 1000 is no whole number, so the width fails even though the height is exact.
    EXPECT_EQ(f.import("a.bmp", bitmap(1000, 696, {}), ImportKind::Bitmap).error(), size_text);
    // Exactly twice the target on both axes, which would need a reduction; only enlargement is
    // supported.
    EXPECT_EQ(f.import("b.bmp", bitmap(3840, 1392, {}), ImportKind::Bitmap).error(), size_text);
    // The size is right, so only the swapped colours can cause this refusal. The rows are not
    // inverted to make up for a reversed palette.
    EXPECT_EQ(f.import("c.bmp", bitmap(1920, 696, {}, {0xFFFFFF, 0x000000}), ImportKind::Bitmap).error(),
              "BMP import supports the conventional black-0, white-1 monochrome palette. Reversed and colored "
              "palettes require an additional verified conversion profile.");
    EXPECT_EQ(f.import("d.bmp", std::vector<std::uint8_t>{'B', 'M'}, ImportKind::Bitmap)
                  .error()
                  .rfind("invalid or unsupported mono BMP: ", 0),
              0u);
}

TEST(ImportBitmap, CancelledConversionStopsAtTheFirstRow) {
    const auto bytes = bitmap(1920, 696, {});
    auto parsed = formats::MonoBitmap::parse(bytes);
    ASSERT_TRUE(parsed);
    // Already set when the conversion starts, so no image may come back. A null flag, as in the
    // last line, means the conversion cannot be cancelled.
    std::atomic<bool> flag{true};
    EXPECT_EQ(convert_mono_bitmap(*parsed, &flag).error(), "Loading cancelled. Previous resources retained.");
    EXPECT_TRUE(convert_mono_bitmap(*parsed, nullptr));
}

TEST(Import, BoundsAndCancellation) {
    Folder f;
    // One byte over 16,777,216. The zeros are no LND either, but the size is what gets reported.
    EXPECT_EQ(f.import("big.lnd", std::vector<std::uint8_t>(16'777'217, 0), ImportKind::Landscape).error(),
              "Terrain import exceeds the bounded resource limit.");
    std::atomic<bool> flag{true};
    EXPECT_EQ(f.import("ok.img", mono_img(1920, 696, 0), ImportKind::Drawing, &flag).error(),
              "Loading cancelled. Previous resources retained.");
    // Calls the importer directly because Folder::import would first create the file.
    auto missing = import_terrain_resource(*f.open(), {"absent.img", 1, ImportKind::Drawing}, nullptr);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent.img"), std::string::npos);
}

// Five records naming the theme and water, with settings words 3, 4, 5.
std::vector<std::uint8_t> library(std::string theme, std::array<std::uint32_t, 3> settings = {40, 60, 50},
                                  std::uint8_t thumbnail = 0x80) {
    std::vector<std::vector<std::uint8_t>> records;
    for (int i = 0; i < 5; ++i) {
        testkit::LegacyTerrainFields fields;
        fields.generator_words = {11, 22, settings[0], settings[1], settings[2]};
        // The library's theme is the fourth name and its water the fifth; the first three are
        // fillers the tests do not look at.
        fields.names = {"a", "b", "c", theme, "Blue"};
        // Only the first record has 2 as its second mode, so a test can compare a record with the
        // flag against one without it.
        fields.modes = {1, static_cast<std::uint8_t>(i == 0 ? 2 : 0)};
        fields.thumbnail = testkit::write_uniform_thumbnail(thumbnail);
        records.push_back(testkit::write_legacy_terrain(fields));
    }
    return testkit::write_start_terrain_library(records);
}

// Adds the directories that library names are matched against. The files hold a single byte and
// are no real archives, which shows that resolving a name needs the paths and not the contents.
// The parameter changes the letter case of one theme directory.
struct DataFolder : Folder {
    explicit DataFolder(std::string_view manhattan = "MANHATTAN") {
        dir.write(fmt::format("Data/LEVEL/{}/LEVEL.DIR", manhattan), std::string_view("x"));
        dir.write("Data/LEVEL/HELL/LEVEL.DIR", std::string_view("x"));
        dir.write("Data/Water/Blue/Water.dir", std::string_view("x"));
    }
};

TEST(StartLibrary, ResolvesAliasesClampsSettingsAndReversesBits) {
    DataFolder f;
    // The stored name lacks a letter and still resolves to MANHATTAN. The first setting is a
    // negative number kept in an unsigned word.
    auto r = f.import("start.dat", library("Manhatan", {static_cast<std::uint32_t>(-5), 250, 100}),
                      ImportKind::StartLibrary);
    ASSERT_TRUE(r) << r.error();
    const auto& lib = std::get<StartLibraryResult>(*r);
    EXPECT_EQ(lib.tag, 7u);
    const StartTerrainChoice& first = (*lib.choices)[0];
    EXPECT_EQ(first.theme_directory, "Data/LEVEL/MANHATTAN");
    EXPECT_EQ(first.water_directory, "Data/Water/Blue");
    // Three settings are packed a byte each from the low end, with a flag at bit 24. -5 is clamped
    // to 0, 250 to 100, and 100 stays, giving 0x01646400. The second record lacks the flag.
    EXPECT_EQ(first.settings, 0u | 100u << 8 | 100u << 16 | 1u << 24);
    EXPECT_EQ((*lib.choices)[1].settings, 0u | 100u << 8 | 100u << 16);
    EXPECT_EQ(first.word1, 11u);
    EXPECT_EQ(first.picture->width(), 160);
    // A picture of 160 × 58 takes 20 × 58 = 1160 bytes. The library stores the leftmost pixel in
    // the highest bit and MonoImage in the lowest, so 0x80 turns into 0x01.
    EXPECT_EQ(first.picture->bits(), std::vector<std::uint8_t>(1160, 0x01));
    EXPECT_EQ(first.preview.picture->caption.rfind("Terrain chooser: 160 × 58;", 0), 0u);

    // The third setting, the object amount, is refused when above 100, unlike the first two, which
    // are clamped.
    auto amount = f.import("bad.dat", library("HELL", {1, 2, 101}), ImportKind::StartLibrary);
    EXPECT_EQ(amount.error(), "Starting terrain object amount is outside the supported 0–100 range.");
    EXPECT_EQ(f.import("none.dat", library("ART"), ImportKind::StartLibrary).error(),
              "Starting terrain's exact catalogue name is unavailable.");
    // Checks the last of the five records too, with a byte whose halves trade places: 0x0F becomes
    // 0xF0.
    auto reversed = f.import("rev.dat", library("Hell", {1, 2, 3}, 0x0F), ImportKind::StartLibrary);
    ASSERT_TRUE(reversed) << reversed.error();
    EXPECT_EQ((*std::get<StartLibraryResult>(*reversed).choices)[4].picture->bits()[0], 0xF0);
}

TEST(StartLibrary, DigestFollowsTheFileAndTheDirectories) {
    DataFolder upper;
    // The same theme under another spelling of its directory. Both folders resolve the name, but
    // to different paths.
    DataFolder mixed("Manhattan");
    const auto bytes = library("Manhattan");
    auto a = upper.import("start.dat", bytes, ImportKind::StartLibrary);
    auto b = mixed.import("start.dat", bytes, ImportKind::StartLibrary);
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ((*std::get<StartLibraryResult>(*b).choices)[0].theme_directory, "Data/LEVEL/Manhattan");
    // The file bytes are equal, so the difference comes from the resolved directories, which are
    // part of the digest.
    EXPECT_NE(std::get<StartLibraryResult>(*a).digest, std::get<StartLibraryResult>(*b).digest);
    // Only the file name differs here, and it must not affect the digest.
    auto again = upper.import("again.dat", bytes, ImportKind::StartLibrary);
    EXPECT_EQ(std::get<StartLibraryResult>(*again).digest, std::get<StartLibraryResult>(*a).digest);
}

TEST(StartLibrary, ExactDirectoryLookup) {
    // Hell stands for two different directories and is ambiguous. Manhatan is an alias that
    // matches through entries sharing the directory m, and repeats of one directory do not count
    // as ambiguity.
    const std::vector<CatalogueEntry> list = {{"HELL", "Data/LEVEL/HELL"},
                                              {"Hell", "Data/LEVEL/HELL"},
                                              {"Hell", "Data/LEVEL/Other"},
                                              {"MANHATTAN", "m"},
                                              {"Manhattan", "m"}};
    EXPECT_EQ(start_library::exact_directory(list, "Hell").error(), "Starting terrain's catalogue name is ambiguous.");
    EXPECT_EQ(*start_library::exact_directory(list, "HELL"), "Data/LEVEL/HELL");
    EXPECT_EQ(*start_library::exact_directory(list, "Manhatan"), "m");
    // Letter case counts: the list has HELL and Hell, but neither matches hell.
    EXPECT_EQ(start_library::exact_directory(list, "hell").error(),
              "Starting terrain's exact catalogue name is unavailable.");
    // The last name is built with an explicit length of 3, since otherwise the view would end at
    // the zero byte and hold just the letter a.
    for (std::string_view bad : {std::string_view(""), std::string_view("H\xC3\xA9"), std::string_view("a\0b", 3)})
        EXPECT_EQ(start_library::exact_directory(list, bad).error(),
                  "Starting terrain requires a bounded ASCII catalogue name.");
    EXPECT_FALSE(start_library::exact_directory(list, std::string(255, 'a')));
}

TEST(StartLibrary, PictureDecoding) {
    // The bytes fit 57 rows exactly, so the height alone is wrong. The next case has the right
    // dimensions and is one byte short of 1160.
    EXPECT_EQ(decode_start_terrain_image(160, 57, std::vector<std::uint8_t>(20 * 57), nullptr).error(),
              "Frontend terrain graphic has invalid dimensions or rows.");
    EXPECT_EQ(decode_start_terrain_image(160, 58, std::vector<std::uint8_t>(1159), nullptr).error(),
              "Frontend terrain graphic has invalid dimensions or rows.");
    auto full = decode_start_terrain_image(1920, 696, std::vector<std::uint8_t>(167'040, 0x80), nullptr);
    ASSERT_TRUE(full);
    // 0x80 is reversed to 0x01, so the pixel set in each group of eight is the first, not the
    // last. The full landscape size is accepted beside the thumbnail size.
    EXPECT_TRUE(full->pixel(0, 0));
    EXPECT_FALSE(full->pixel(7, 0));
    std::atomic<bool> flag{true};
    // Dimensions and length are valid here, so the set flag is the only reason to stop.
    EXPECT_EQ(decode_start_terrain_image(160, 58, std::vector<std::uint8_t>(1160), &flag).error(),
              "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace kx::client::terrain_generation
