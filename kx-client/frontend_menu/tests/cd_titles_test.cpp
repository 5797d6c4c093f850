// The CD titles: the executable's table, the bundle section and its reader.
#include "kx/client/frontend_menu/cd_titles.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_job.hpp"
#include "kx/client/frontend_menu/pe.hpp"
#include "kx/testkit/frontend_program.hpp"

namespace kx::client::frontend_menu {
namespace {

using Strings = std::vector<std::vector<std::uint8_t>>;

// Builds small programs and hand-made records to test how CD titles are written to a bundle, read
// back and carried into the menu assets. The writer's tests start from NUL-terminated strings
// placed in a generated program, and look at the bytes of the one section it appends. The reader's
// tests start from section bodies: a title count, then for each title a length byte and its
// Windows-1252 characters. The last test joins both halves through a whole import.
std::vector<std::uint8_t> c_string(std::string_view text, bool terminated = true) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return bytes;
}

// What write_cd_titles makes of the program: the section's body, or the error.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> written(
    const std::optional<Strings>& strings, std::uint32_t image_base = 0x400000) {
    const std::vector<std::uint8_t> file =
        testkit::frontend_program(testkit::frontend_program_resources(), strings, image_base);
    auto image = pe::PeImage::parse(file);
    if (!image) return std::unexpected("parse: " + image.error());
    // The writer appends to a bundle that already holds its 8-byte signature, so a size still at 8
    // means that no section was written.
    std::vector<std::uint8_t> bundle(kBundleSignature.begin(), kBundleSignature.end());
    KX_TRY(write_cd_titles(*image, bundle));
    if (bundle.size() == 8) return std::nullopt;
    EXPECT_EQ(*read_u16(bundle, 8), kCdTitlesTag);
    // The body starts at 14: 8 bytes of signature, 2 of tag and 4 of length.
    return std::vector<std::uint8_t>(bundle.begin() + 14, bundle.end());
}

// The bytes in after follow the record without being counted in its length, which lets a test
// place another record's start behind it.
std::vector<std::uint8_t> section(std::span<const std::uint8_t> body, std::span<const std::uint8_t> after = {}) {
    std::vector<std::uint8_t> out;
    append_record(out, kCdTitlesTag, body);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

TEST(CdTitles, TheWriterFollowsTheTableAndRefusesItsBounds) {
    // A program without a title table yields success and no section, unlike the mapped but empty
    // table below, which is an error.
    auto none = written(std::nullopt);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none);

    Strings nine;
    for (int k = 0; k < 9; ++k) nine.push_back(c_string("Track " + std::to_string(k)));
    auto accepted = written(nine);
    ASSERT_TRUE(accepted) << accepted.error();
    ASSERT_TRUE(*accepted);
    // Nine is the count byte, and 7 the length of "Track 0", the first title.
    EXPECT_EQ((**accepted)[0], 9u);
    EXPECT_EQ((**accepted)[1], 7u);

    Strings ten = nine;
    ten.push_back(c_string("Track 9"));
    const std::string longest(63, 'x');
    struct Case {
        Strings strings;
        std::uint32_t base;
        const char* error;
    };
    // Each row breaks one rule, and the whole message is compared. The 64 characters of the second
    // row leave no room for a NUL within 64 bytes. Titles are numbered from 0, so the blank second
    // string is reported as title 1, and in "Bad \x81" the undefined byte stands at offset 4.
    const Case cases[] = {
        {ten, 0x400000, "Original CD titles exceed the nine-word editor domain."},
        {{c_string(std::string(64, 'y'))}, 0x400000, "CD title0 has no terminator within its64-byte C-string bound."},
        {{c_string("Fine"), c_string("   ")}, 0x400000, "CD title1 is empty or contains forbidden control text."},
        {{c_string("Tab\there")}, 0x400000, "CD title0 is empty or contains forbidden control text."},
        {{c_string("Bad \x81")}, 0x400000,
         "CD title0: Original byte 0x81 at 4 is undefined in Windows-1252; original bytes retained."},
        {{}, 0x400000, "The mapped original CD-title table is empty."},
        {{c_string("Fine")}, 0x10000, "Original CD titles require the selected0x400000 image base."},
    };
    for (const Case& c : cases) {
        auto result = written(c.strings, c.base);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    // With 63 characters the NUL is the 64th byte, the last place it may be.
    auto edge = written(Strings{c_string(longest), c_string("Caf\xe9")});
    ASSERT_TRUE(edge) << edge.error();
    EXPECT_EQ((**edge)[1], 63u);
    // The first title takes its length byte at 1 and its characters at 2 to 64, so the next length
    // is at 65. The accented letter at 69 is still one Windows-1252 byte: the writer stores the
    // original, not UTF-8.
    EXPECT_EQ((**edge)[1 + 64], 4u);
    EXPECT_EQ((**edge)[1 + 64 + 4], 0xE9u);
}

TEST(CdTitles, TheReaderChecksEveryTitleAndTheRecordBounds) {
    const std::vector<std::uint8_t> good_body{2, 3, 'O', 'n', 'e', 4, 'C', 'a', 'f', 0xE9};
    // These two bytes are a different tag, little-endian 0x7FF6, where the titles use 0x7FF8.
    const std::vector<std::uint8_t> next{0xF6, 0x7F};
    const auto bundle = section(good_body, next);
    auto read = read_cd_titles(bundle, 0);
    ASSERT_TRUE(read && *read) << (read ? "absent" : read.error());
    // Reading converts to UTF-8, so the single byte 0xE9 becomes C3 A9.
    EXPECT_EQ((*read)->titles, (std::vector<std::string>{"One", "Caf\xc3\xa9"}));
    // The next position is past the 6-byte header and the body: 6 + 10 = 16, where the foreign tag
    // begins.
    EXPECT_EQ((*read)->next, 6 + good_body.size());

    // Another record next, and the end of the data: absent, position unmoved.
    auto other = read_cd_titles(bundle, (*read)->next);
    ASSERT_TRUE(other);
    EXPECT_FALSE(*other);
    EXPECT_FALSE(*read_cd_titles(bundle, bundle.size()));

    struct Case {
        std::vector<std::uint8_t> body;
        const char* error;
    };
    // Both count limits, 0 and 10, share a message, as do a title of length 0 and one with an
    // unprintable byte. In the truncated row a length of 3 has only two bytes left, and in the
    // last row the "z" lies inside the record after the only title.
    const Case cases[] = {
        {{}, "Missing original CD title count."},
        {{0}, "Original CD titles exceed the nine-word supported domain."},
        {{10}, "Original CD titles exceed the nine-word supported domain."},
        {{1}, "Truncated original CD title length."},
        {{1, 0}, "Original CD title exceeds its printable bounded profile."},
        {{1, 3, 'a', 'b'}, "Truncated original menu resource."},
        {{1, 2, ' ', ' '}, "Original CD title is blank."},
        {{1, 1, 0x7F}, "Original CD title exceeds its printable bounded profile."},
        {{1, 1, 'a', 'z'}, "Unexpected trailing original CD title data."},
    };
    for (const Case& c : cases) {
        auto result = read_cd_titles(section(c.body), 0);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    // The right tag is followed by only three of the four length bytes.
    const std::vector<std::uint8_t> cut{0xF8, 0x7F, 5, 0, 0};
    EXPECT_EQ(read_cd_titles(cut, 0).error(), "Truncated original menu resource.");
    // Half a tag is an error, whereas starting exactly at the end of the data above counts as
    // absent.
    const std::vector<std::uint8_t> one{0xF8};
    EXPECT_EQ(read_cd_titles(one, 0).error(), "Truncated original menu resource.");
    // The 66 bytes are the count, the length and all 64 characters, so nothing is truncated and
    // the failure comes from the 63-character limit.
    std::vector<std::uint8_t> long_title(66, 'a');
    long_title[0] = 1;
    long_title[1] = 64;
    EXPECT_EQ(read_cd_titles(section(long_title), 0).error(),
              "Original CD title exceeds its printable bounded profile.");
}

TEST(CdTitles, TheSampleImportCarriesThemIntoTheAssetsAndCompleteness) {
    auto bundle = MenuAssets::bundle_from_pe(testkit::frontend_program());
    ASSERT_TRUE(bundle) << bundle.error();
    auto assets = MenuAssets::from_bundle(*bundle);
    ASSERT_TRUE(assets) << assets.error();
    EXPECT_EQ(assets->cd_titles, testkit::frontend_sample_cd_titles());

    // Completeness needs the titles beside everything else.
    MenuAssets full = *assets;
    auto image = MenuImage{};
    full.credits_background = image;
    full.results_artwork.emplace();
    full.multiplayer_artwork.emplace();
    full.video_previews.emplace();
    full.statistics_background = image;
    // The first imported sample is reused under the click id: the check needs an entry there, and
    // this sample meets it.
    full.samples[kClickId] = full.samples.begin()->second;
    if (!full.readout_units) full.readout_units.emplace();
    if (!full.startup_labels) full.startup_labels.emplace();
    EXPECT_TRUE(local_import_complete(full));
    // Nothing else changes between the two checks, so the second result depends on the titles
    // alone.
    full.cd_titles.reset();
    EXPECT_FALSE(local_import_complete(full));

    // Without the table the import still succeeds and the assets load; only the titles are absent.
    auto without = MenuAssets::bundle_from_pe(
        testkit::frontend_program(testkit::frontend_program_resources(), std::nullopt));
    ASSERT_TRUE(without) << without.error();
    EXPECT_FALSE(MenuAssets::from_bundle(*without)->cd_titles);
}

}  // namespace
}  // namespace kx::client::frontend_menu
