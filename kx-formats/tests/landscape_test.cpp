/*
 * Checks the LND container parser: a header, two placement lists, four embedded IMG records and
 * two names with a length byte each. The tests write a valid landscape, patch a single field or
 * length, and compare the debug form of the resulting error. Errors inside an embedded image are
 * wrapped with the image's index and its offset in the container. Many expected offsets are
 * computed from the layout, so changing small_landscape can move them.
 */
#include "kx/formats/landscape.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"

namespace kx::formats {
namespace {

using testkit::LandscapeSpec;

// Two placements, (1919, 695) being the last position inside 1920 x 696, and tiny images: the
// parser does not require embedded images to match the landscape's size.
LandscapeSpec small_landscape() {
    LandscapeSpec spec;
    spec.border_word = 0x01020304;
    spec.placements0 = {{5, 6}, {1919, 695}};
    for (auto& image : spec.images) image = testkit::write_image({"", 2, 2, false, std::nullopt, {}});
    // Replaces the plain one-bit image in the first slot with an 8-bit one that has a palette.
    spec.images[0] = testkit::write_image({"pic", 3, 1, true, std::vector<std::uint8_t>{9, 9, 9}, {1, 0, 1}});
    spec.name0 = "Forest";
    spec.name1 = "Lake";
    return spec;
}

// Returns an empty string when the parse succeeds, which matches none of the expected texts.
std::string lnd_error(const std::vector<std::uint8_t>& bytes) {
    auto r = LandscapeRecord::parse(bytes);
    EXPECT_FALSE(r);
    return r ? "" : debug_form(r.error());
}

TEST(LandscapeRecord, ParsesTheGeneratedLayout) {
    const auto bytes = testkit::write_landscape(testkit::generated_landscape());
    auto r = LandscapeRecord::parse(bytes);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->width, 1920u);
    EXPECT_EQ(r->height, 696u);
    EXPECT_EQ(r->length, bytes.size());
    EXPECT_EQ(r->images[0].width, 1920);
    EXPECT_TRUE(r->images[0].eight_bit);
    EXPECT_TRUE(r->images[0].palette);
    EXPECT_FALSE(r->images[1].eight_bit);
    // 1920 one-bit pixels pack into 1920 / 8 = 240 bytes.
    EXPECT_EQ(r->images[1].row_bytes, 240u);
    // Image 3 is one eighth of the landscape in each direction: 1920 / 8 = 240 and 696 / 8 = 87.
    EXPECT_EQ(r->images[3].width, 240);
    EXPECT_EQ(r->images[3].height, 87);
    EXPECT_EQ(r->placements0.count, 2u);
    EXPECT_EQ(r->placements0.at(1), (std::pair<std::uint32_t, std::uint32_t>{1800, 650}));
    EXPECT_EQ(r->placements1.count, 0u);
    EXPECT_EQ(std::string(r->name0.begin(), r->name0.end()), "Forest");
    EXPECT_EQ(std::string(r->name1.begin(), r->name1.end()), "Water");
}

TEST(LandscapeRecord, FieldsAndViews) {
    const auto bytes = testkit::write_landscape(small_landscape());
    auto r = LandscapeRecord::parse(bytes);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->border_word, 0x01020304u);
    EXPECT_EQ(r->bytes.data(), bytes.data());
    EXPECT_EQ(r->images[0].index_at(2, 0), 1);
    EXPECT_EQ(r->placements0.at(0), (std::pair<std::uint32_t, std::uint32_t>{5, 6}));
    EXPECT_EQ(std::string(r->name1.begin(), r->name1.end()), "Lake");
}

TEST(LandscapeRecord, EmptyNamesAreAccepted) {
    auto spec = small_landscape();
    spec.name0.clear();
    spec.name1.clear();
    auto r = LandscapeRecord::parse(testkit::write_landscape(spec));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->name0.empty());
}

TEST(LandscapeRecord, HeaderErrors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* debug;
    };
    // 27 is one less than the smallest header of 28 bytes. As with IMG records, a bad length is
    // reported before the body is requested; a declared 40 then asks for 40 - 8 = 32 bytes.
    const std::vector<Case> cases = {
        {{'L', 'N'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })"},
        {{'L', 'N', 'D', 0x1B}, "WrongSignature"},
        {{'L', 'N', 'D', 0x1A, 0}, "Truncated(Truncated { offset: 4, requested: 4, remaining: 1 })"},
        {{'L', 'N', 'D', 0x1A, 27, 0, 0, 0}, "InvalidDeclaredLength(27)"},
        {{'L', 'N', 'D', 0x1A, 1, 0, 0, 4}, "RecordTooLarge(67108865)"},
        {{'L', 'N', 'D', 0x1A, 40, 0, 0, 0, 1}, "Truncated(Truncated { offset: 8, requested: 32, remaining: 1 })"},
    };
    for (const auto& c : cases) EXPECT_EQ(lnd_error(c.bytes), c.debug);
}

TEST(LandscapeRecord, SmallestHeaderThenMissingImage) {
    std::vector<std::uint8_t> bytes = {'L', 'N', 'D', 0x1A, 28, 0, 0, 0};
    // Width, height, border word and two list counts of zero bring the header to 8 + 5 * 4 = 28
    // bytes, so the first image has nothing to read. The outer offset counts from the container's
    // start, the inner one from the image's.
    for (std::uint32_t v : {1920u, 696u, 0u, 0u, 0u}) {
        bytes.resize(bytes.size() + 4);
        testkit::patch_u32(bytes, bytes.size() - 4, v);
    }
    EXPECT_EQ(lnd_error(bytes),
              "Image { index: 0, offset: 28, error: Truncated(Truncated { offset: 0, requested: 4, "
              "remaining: 0 }) }");
    auto r = LandscapeRecord::parse(bytes);
    EXPECT_EQ(r.error().to_string(), "invalid or unsupported LND container: " + debug_form(r.error()));
}

TEST(LandscapeRecord, DimensionsAndListBounds) {
    auto bytes = testkit::write_landscape(small_landscape());
    testkit::patch_u32(bytes, 8, 1921);
    EXPECT_EQ(lnd_error(bytes), "UnsupportedDimensions { width: 1921, height: 696 }");

    auto spec = small_landscape();
    spec.placements0.assign(32, {1, 1});
    spec.placements1.assign(32, {1, 1});
    // Each list may hold 32 placements, and a full first list does not reduce the room in the
    // second.
    EXPECT_TRUE(LandscapeRecord::parse(testkit::write_landscape(spec)));
    spec.placements1.assign(33, {1, 1});
    EXPECT_EQ(lnd_error(testkit::write_landscape(spec)), "ExcessiveRecordCount { array: 1, count: 33 }");
    // With both lists too long, the first one is reported.
    spec.placements0.assign(33, {1, 1});
    EXPECT_EQ(lnd_error(testkit::write_landscape(spec)), "ExcessiveRecordCount { array: 0, count: 33 }");
}

TEST(LandscapeRecord, EmbeddedImageErrorsNameTheImage) {
    auto spec = small_landscape();
    spec.images[2] = testkit::write_image({"", 2, 2, false, std::nullopt, {}});
    // The image has an empty name, so its depth field starts at offset 9.
    spec.images[2][9] = 4;  // depth field
    // 24 bytes run up to and including the first count, then come two placements of 8 bytes, the
    // second count and the two images before this one.
    const std::size_t offset = 24 + 16 + 4 + spec.images[0].size() + spec.images[1].size();
    EXPECT_EQ(lnd_error(testkit::write_landscape(spec)),
              "Image { index: 2, offset: " + std::to_string(offset) + ", error: UnsupportedDepthField(4) }");

    // An embedded record whose own length runs past the landscape.
    spec = small_landscape();
    testkit::patch_u32(spec.images[3], 4, 1000);
    const auto bytes = testkit::write_landscape(spec);
    // Counted back from the end: "Lake" and "Forest" each have one length byte in front.
    const std::size_t at = bytes.size() - 1 - 6 - 1 - 4 - spec.images[3].size();
    // The image asks for 1000 - 8 = 992 bytes and can see the rest of the container, names
    // included: 17 + 12 - 8 = 21 bytes.
    EXPECT_EQ(lnd_error(bytes), "Image { index: 3, offset: " + std::to_string(at) +
                                    ", error: Truncated(Truncated { offset: 8, requested: 992, remaining: " +
                                    std::to_string(spec.images[3].size() + 1 + 6 + 1 + 4 - 8) + " }) }");
}

TEST(LandscapeRecord, LengthAndTrailingBytes) {
    auto bytes = testkit::write_landscape(small_landscape());
    bytes.push_back(0);
    // Raising the declared length puts the extra byte inside the record, which makes it a mismatch
    // rather than trailing input.
    testkit::patch_u32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(lnd_error(bytes), "LengthMismatch { declared: " + std::to_string(bytes.size()) +
                                    ", parsed: " + std::to_string(bytes.size() - 1) + " }");

    bytes = testkit::write_landscape(small_landscape());
    // A name running past the record.
    auto cut = bytes;
    cut[cut.size() - 5] = 10;  // name 1's length byte ("Lake")
    // Only the start of the text is compared: rfind with position 0 can match nowhere else.
    EXPECT_EQ(lnd_error(cut).rfind("Truncated(", 0), 0u);

    // This time the declared length stays as it was, so the byte lies behind the record: parse
    // refuses it and parse_prefix returns it as the rest.
    bytes.push_back(7);
    EXPECT_EQ(lnd_error(bytes), "TrailingBytes(1)");
    auto prefix = LandscapeRecord::parse_prefix(bytes);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->second.size(), 1u);

    // All zeros, so the size check has to come before the signature check.
    std::vector<std::uint8_t> huge(67'108'865);
    EXPECT_EQ(lnd_error(huge), "RecordTooLarge(67108865)");
}

}  // namespace
}  // namespace kx::formats
