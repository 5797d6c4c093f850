/*
 * Checks the IMG record parser against records built by write_image or spelled out byte by byte.
 * ImageRecord::parse must consume its whole input, while parse_prefix takes one record and hands
 * back the bytes behind it. A parsed record holds views into the input, so each test keeps the
 * byte vector alive while it reads the record. Failing inputs mostly go through image_error, and
 * the tests then compare the error's kind, value or text, which also fixes the order in which the
 * parser makes its checks.
 */
#include "kx/formats/image.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"

namespace kx::formats {
namespace {

using testkit::ImageSpec;
using testkit::write_image;
using ImageKind = ImageRecordError::Kind;

// If the parse succeeds by mistake, the EXPECT records the failure and a default error is
// returned, so the calling test carries on without reading an error that does not exist.
ImageRecordError image_error(const std::vector<std::uint8_t>& bytes) {
    auto r = ImageRecord::parse(bytes);
    EXPECT_FALSE(r.has_value());
    return r ? ImageRecordError{} : r.error();
}

TEST(ImageRecord, EightBitWithPaletteServesRowsAndIndices) {
    // Six palette bytes are two entries of three bytes each, which is why palette_count is 2
    // below.
    ImageSpec spec{"grass.img", 4, 3, true, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, {}};
    // Each pixel holds its own position, so a lookup shows the offset it used: row 2 starts at 2 *
    // 4 = 8, and column 1 of row 1 is 1 * 4 + 1 = 5.
    for (std::uint8_t i = 0; i < 12; ++i) spec.pixels.push_back(i);
    const auto bytes = write_image(spec);
    auto r = ImageRecord::parse(bytes);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(std::string(r->name.begin(), r->name.end()), "grass.img");
    // The low part is the depth, 8, and the top bit marks a palette.
    EXPECT_EQ(r->depth_field, 0x8008);
    EXPECT_TRUE(r->eight_bit);
    EXPECT_EQ(r->palette_count, 2);
    ASSERT_TRUE(r->palette);
    EXPECT_EQ(r->palette->size(), 6u);
    EXPECT_EQ(r->row_bytes, 4u);
    // Views into the input, not copies.
    EXPECT_GE(r->pixels.data(), bytes.data());
    EXPECT_LT(r->pixels.data(), bytes.data() + bytes.size());
    auto row = r->row_at(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(std::vector<std::uint8_t>(row->begin(), row->end()), (std::vector<std::uint8_t>{8, 9, 10, 11}));
    EXPECT_EQ(r->index_at(1, 1), 5);
    EXPECT_EQ(r->index_at(4, 0), std::nullopt);  // column == width
    EXPECT_EQ(r->row_at(3), std::nullopt);       // row == height
}

TEST(ImageRecord, SmallestRecordParses) {
    const auto bytes = write_image({"", 1, 1, true, std::nullopt, {7}});
    // 4 signature, 4 length, 1 name terminator, 2 depth, 2 width and 2 height bytes make 15, plus
    // one pixel.
    ASSERT_EQ(bytes.size(), 16u);
    auto r = ImageRecord::parse(bytes);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->palette);
    EXPECT_EQ(r->index_at(0, 0), 7);
}

TEST(ImageRecord, OneBitRowsArePackedAndHaveNoIndices) {
    // Nine one-bit pixels need two bytes per row, so the four bytes are two rows and row 1 starts
    // at 0x01.
    const auto bytes = write_image({"m", 9, 2, false, std::nullopt, {0xFF, 0x80, 0x01, 0x00}});
    auto r = ImageRecord::parse(bytes);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->row_bytes, 2u);
    EXPECT_EQ(r->depth_field, 1);
    auto row = r->row_at(1);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0], 0x01);
    // The position is inside the image; the lookup is empty because one-bit pixels are not served
    // as indices.
    EXPECT_EQ(r->index_at(0, 0), std::nullopt);
}

// A record of 15 bytes is long enough to pass the length check, so the error comes from the zero
// width or height itself.
TEST(ImageRecord, ZeroDimensionIn15ByteHeader) {
    auto bytes = write_image({"", 0, 3, true, std::nullopt, {}});
    ASSERT_EQ(bytes.size(), 15u);
    EXPECT_EQ(image_error(bytes).kind, ImageKind::ZeroDimension);
    bytes = write_image({"", 3, 0, true, std::nullopt, {}});
    EXPECT_EQ(image_error(bytes).to_string(), "invalid or unsupported IMG record: ZeroDimension");
}

TEST(ImageRecord, PaletteCountBounds) {
    // An empty palette is not the same as std::nullopt: the record still carries a palette, with
    // zero entries. With an empty pixel list write_image supplies the pixels itself.
    auto ok = ImageRecord::parse(write_image({"", 1, 1, true, std::vector<std::uint8_t>{}, {}}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->palette_count, 0);
    ASSERT_TRUE(ok->palette);
    EXPECT_TRUE(ok->palette->empty());
    // 765 bytes are 255 entries, the highest count accepted; 768 bytes are 256 and are refused.
    EXPECT_TRUE(ImageRecord::parse(write_image({"", 1, 1, true, std::vector<std::uint8_t>(765), {}})));
    auto bytes = write_image({"", 1, 1, true, std::vector<std::uint8_t>(768), {}});
    EXPECT_EQ(image_error(bytes).to_string(), "invalid or unsupported IMG record: ExcessivePaletteCount(256)");
}

TEST(ImageRecord, NameBound) {
    // The terminator has to fall within the first 128 name bytes, so 127 characters pass and 128
    // do not.
    EXPECT_TRUE(ImageRecord::parse(write_image({std::string(127, 'a'), 1, 1, true, std::nullopt, {}})));
    EXPECT_EQ(image_error(write_image({std::string(128, 'a'), 1, 1, true, std::nullopt, {}})).kind,
              ImageKind::UnterminatedOrExcessiveName);
}

TEST(ImageRecord, DepthFieldMustBeKnown) {
    // The values pair unknown depths with and without the palette bit, and 0x4008 pairs a known
    // depth with a wrong high bit.
    for (std::uint16_t d : {0, 2, 4, 0x8000, 0x8002, 0x4008}) {
        auto bytes = write_image({"", 1, 1, true, std::nullopt, {}});
        // With an empty name the depth field sits at offset 9, after the 8 leading bytes and the
        // terminator.
        testkit::patch_u16(bytes, 9, d);
        const auto e = image_error(bytes);
        EXPECT_EQ(e.kind, ImageKind::UnsupportedDepthField) << d;
        EXPECT_EQ(e.value, d);
    }
}

TEST(ImageRecord, HeaderErrorsInOrder) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    // The length is judged before the body is requested: 14 and 67108865 (one above 64 MiB) are
    // reported as bad lengths although no body follows. In the last case 20 - 8 = 12 bytes are
    // requested and 2 remain.
    const std::vector<Case> cases = {
        {{'I', 'M'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })"},
        {{'I', 'M', 'X', 0x1A, 0}, "WrongSignature"},
        {{'I', 'M', 'G', 0x1A, 15, 0}, "Truncated(Truncated { offset: 4, requested: 4, remaining: 2 })"},
        {{'I', 'M', 'G', 0x1A, 14, 0, 0, 0}, "InvalidDeclaredLength(14)"},
        {{'I', 'M', 'G', 0x1A, 0x01, 0x00, 0x00, 0x04}, "RecordTooLarge(67108865)"},
        {{'I', 'M', 'G', 0x1A, 20, 0, 0, 0, 0, 0}, "Truncated(Truncated { offset: 8, requested: 12, remaining: 2 })"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image_error(c.bytes).to_string(), std::string("invalid or unsupported IMG record: ") + c.text);
}

TEST(ImageRecord, LengthMustMatchPixels) {
    auto bytes = write_image({"", 2, 2, true, std::nullopt, {}});
    bytes.push_back(0);
    // The declared length must cover the added byte; otherwise that byte would count as trailing
    // input. The fields and pixels end at 15 + 4 = 19.
    testkit::patch_u32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(image_error(bytes).to_string(),
              "invalid or unsupported IMG record: LengthMismatch { declared: 20, expected: 19 }");
    // A declared length that ends inside the pixels.
    bytes = write_image({"", 2, 2, true, std::nullopt, {}});
    testkit::patch_u32(bytes, 4, 18);
    EXPECT_EQ(image_error(bytes).to_string(),
              "invalid or unsupported IMG record: LengthMismatch { declared: 18, expected: 19 }");
    // A declared length that ends inside the fields reads as a short read.
    bytes = write_image({"abc", 2, 2, true, std::nullopt, {}});
    // 15 passes the minimum but leaves 7 bytes after the length: 4 for the name with its
    // terminator, 2 for the depth and 1 of the 2 width bytes.
    testkit::patch_u32(bytes, 4, 15);
    EXPECT_EQ(image_error(bytes).kind, ImageKind::Truncated);
}

TEST(ImageRecord, ComputedEndAboveBound) {
    // 65535 × 1025 pixels would end past 64 MiB.
    std::vector<std::uint8_t> bytes = {'I', 'M', 'G', 0x1A, 0, 0, 0, 4, 0, 8, 0, 0xFF, 0xFF, 0x01, 0x04};
    // Exactly 64 MiB, the same as the declared length, so only the end computed from the
    // dimensions, 67173390, breaks the bound.
    bytes.resize(67'108'864);
    const auto e = ImageRecord::parse_prefix(bytes);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().kind, ImageKind::RecordTooLarge);
    EXPECT_EQ(e.error().value, 15u + 65535u * 1025u);
}

TEST(ImageRecord, InputAboveBoundRefusedBeforeReading) {
    // The zero bytes would also fail the signature check, so this error shows that the input size
    // is judged first.
    std::vector<std::uint8_t> bytes(67'108'865);
    EXPECT_EQ(image_error(bytes).to_string(), "invalid or unsupported IMG record: RecordTooLarge(67108865)");
}

TEST(ImageRecord, SequenceOfRecords) {
    const auto first = write_image({"a", 2, 1, true, std::nullopt, {1, 2}});
    const auto second = write_image({"b", 3, 1, true, std::nullopt, {3, 4, 5}});
    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    auto r = ImageRecord::parse_prefix(both);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first.width, 2);
    // The rest points into the same buffer, right behind the first record, so it can be passed
    // straight back to parse_prefix.
    EXPECT_EQ(r->second.data(), both.data() + first.size());
    EXPECT_EQ(r->second.size(), second.size());
    auto next = ImageRecord::parse_prefix(r->second);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first.width, 3);
    EXPECT_TRUE(next->second.empty());
    const auto e = image_error(both);
    EXPECT_EQ(e.kind, ImageKind::TrailingBytes);
    EXPECT_EQ(e.value, second.size());
}

// The record's fields can be changed after parsing, so row_at checks that they still agree before
// it cuts a row.
TEST(ImageRecord, RowAtRechecksInvariants) {
    const auto bytes = write_image({"n", 3, 2, true, std::vector<std::uint8_t>{1, 2, 3}, {}});
    const ImageRecord good = *ImageRecord::parse(bytes);
    ASSERT_TRUE(good.row_at(1));
    // Works on a fresh copy each time, so every case breaks one field only.
    auto broken = [&](auto change) {
        ImageRecord r = good;
        change(r);
        return r.row_at(0);
    };
    EXPECT_FALSE(broken([](ImageRecord& r) { r.width = 0; }));
    EXPECT_FALSE(broken([](ImageRecord& r) { r.row_bytes = 4; }));
    EXPECT_FALSE(broken([](ImageRecord& r) { r.depth_field = 8; }));  // palette present without the flag
    EXPECT_FALSE(broken([](ImageRecord& r) { r.palette_count = 2; }));
    // Two rows of three need 6 pixels. Row 0 would still fit in 5, but the whole record has to be
    // consistent.
    EXPECT_FALSE(broken([&](ImageRecord& r) { r.pixels = r.pixels.first(5); }));
    EXPECT_FALSE(broken([&](ImageRecord& r) { r.name = Bytes(bytes).subspan(8, 2); }));  // holds the terminator
    EXPECT_FALSE(broken([](ImageRecord& r) { r.eight_bit = false; }));
}

TEST(ImageRecord, FormatsThroughFmt) {
    // A wrong first letter is enough to get an error to format.
    const auto e = image_error({'X', 'M', 'G', 0x1A});
    EXPECT_EQ(fmt::format("{}", e), e.to_string());
}

}  // namespace
}  // namespace kx::formats
