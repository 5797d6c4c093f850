/*
 * Checks the reader for one-bit BMP files, from the exact layout of valid files to the error
 * chosen for each kind of bad one. The testkit writer turns a set of fields into a file, and tests
 * patch bytes directly where the writer's own layout would get in the way. A parsed bitmap's
 * pixels are a view into the file buffer, so the buffer must outlive any read of them. The order
 * of checks matters, because many bad files break more than one rule.
 */
#include "kx/formats/mono_bitmap.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/testkit/mono_bitmap.hpp"

namespace kx::formats {
namespace {

using testkit::MonoBitmapFields;
using testkit::write_mono_bitmap;

std::expected<MonoBitmap, MonoBitmapError> parse_bitmap(const MonoBitmapFields& fields) {
    // The file is a temporary, so the returned pixels must not be read after this call; their
    // size, the error and the other fields may be.
    return MonoBitmap::parse(write_mono_bitmap(fields));
}

TEST(MonoBitmap, StrideAndOrientation) {
    struct Case {
        std::int32_t width, height;
        std::size_t stride, file_size;
        bool top_down;
    };
    // Rows are padded to whole 4-byte words: 33 pixels need 5 bytes and take 8. The file size is
    // 62 bytes of headers and colour table plus stride times rows, so 4 x -3 gives 62 + 4 * 3 =
    // 74. A negative height means the top row comes first.
    const Case cases[] = {
        {1, 1, 4, 66, false},
        {32, 2, 4, 70, false},
        {33, 1, 8, 70, false},
        {4, -3, 4, 74, true},
        {8192, -1, 1024, 62 + 1024, true},
    };
    for (const Case& c : cases) {
        MonoBitmapFields fields;
        fields.width = c.width;
        fields.height = c.height;
        const auto file = write_mono_bitmap(fields);
        EXPECT_EQ(file.size(), c.file_size);
        const auto bitmap = MonoBitmap::parse(file);
        ASSERT_TRUE(bitmap.has_value()) << c.width << "x" << c.height;
        EXPECT_EQ(bitmap->stride, c.stride);
        EXPECT_EQ(bitmap->width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(bitmap->height, static_cast<std::uint32_t>(std::abs(c.height)));
        EXPECT_EQ(bitmap->top_down, c.top_down);
        EXPECT_EQ(bitmap->pixels.size(), c.stride * bitmap->height);
        // Same address as the file's data past byte 62, which shows that the pixels are not
        // copied.
        EXPECT_EQ(bitmap->pixels.data(), file.data() + 62);
        // Two 4-byte colour entries, black and then white, each ending in a zero reserved byte.
        EXPECT_EQ(bitmap->palette, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
    }
}

TEST(MonoBitmap, DimensionBounds) {
    // A tall bitmap: 8192 rows of one 4-byte word.
    MonoBitmapFields fields;
    fields.width = 1;
    // 8192 is the limit for the height in either direction, and the sign does not count towards
    // it.
    fields.height = -8192;
    EXPECT_TRUE(parse_bitmap(fields).has_value());
    fields.height = 8192;
    EXPECT_TRUE(parse_bitmap(fields).has_value());
    // Only the height may be negative. INT32_MIN is listed because its magnitude does not fit in
    // 32 signed bits, so negating it there would overflow.
    for (auto [w, h] : {std::pair{1, -8193}, {1, 8193}, {1, 0}, {0, 1}, {-1, 1}, {8193, 1}, {1, INT32_MIN}}) {
        // Written as 1 x 1, then the dimension fields replaced.
        auto file = write_mono_bitmap({.width = 1, .height = 1});
        // Width is at byte 18 and height at byte 22; the cast keeps the bit pattern of negative
        // values. The pixel data stays that of a 1 x 1 image, so the dimensions must be refused
        // before the pixel size is compared.
        base::store_u32le(file.data() + 18, static_cast<std::uint32_t>(w));
        base::store_u32le(file.data() + 22, static_cast<std::uint32_t>(h));
        EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::Dimensions) << w << "x" << h;
    }
}

TEST(MonoBitmap, ProfileAndBoundaries) {
    MonoBitmapFields fields;
    // A count of 0 is the BMP way to say that the full palette is present, here two colours. A
    // count of 1 is refused.
    fields.colours_used = 0;
    EXPECT_TRUE(parse_bitmap(fields).has_value());
    fields.colours_used = 1;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::UnsupportedProfile);
    // Starts again from valid fields, so each check below has a single cause.
    fields = {};
    fields.important_colours = 3;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::UnsupportedProfile);
    fields = {};
    fields.bits_per_pixel = 4;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::UnsupportedProfile);
    fields = {};
    fields.compression = 1;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::UnsupportedProfile);

    fields = {};
    // An image size of 0 is accepted as unstated. Any other value must match the 12 bytes of
    // pixels, so 13 fails.
    fields.image_size = 0;
    EXPECT_TRUE(parse_bitmap(fields).has_value());
    fields.image_size = 13;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::PixelBoundary);
    fields = {};
    fields.extra_bytes = 1;
    EXPECT_EQ(parse_bitmap(fields).error(), MonoBitmapError::PixelBoundary);
    fields = {};
    fields.pixel_offset = 64;  // a gap after the colour table is allowed
    const auto gap = parse_bitmap(fields);
    ASSERT_TRUE(gap.has_value());
    EXPECT_EQ(gap->pixels.size(), 12u);

    // An offset inside the colour table.
    auto file = write_mono_bitmap({});
    // Moves the pixel start to 61, one byte into the colour table. Dropping the last byte makes 61
    // + 12 equal the new length of 73, so the only thing wrong is where the pixels start.
    base::store_u32le(file.data() + 10, 61);
    file.pop_back();
    // The header's file size must follow the new length, or the file would fail as Header first.
    base::store_u32le(file.data() + 2, static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::PixelBoundary);
}

TEST(MonoBitmap, HeaderAndSize) {
    const auto good = write_mono_bitmap({});
    auto file = good;
    file[1] = 'A';
    EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::Header);
    file = good;
    base::store_u32le(file.data() + 2, 1000);
    EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::Header);
    file = good;
    // Bytes 6 to 9 of a BMP are reserved and must be zero here.
    file[8] = 1;
    EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::Header);
    // One byte short of the headers and colour table.
    EXPECT_EQ(MonoBitmap::parse(std::span(good).first(61)).error(), MonoBitmapError::Header);
    file = good;
    base::store_u32le(file.data() + 14, 108);  // a later header version
    EXPECT_EQ(MonoBitmap::parse(file).error(), MonoBitmapError::UnsupportedProfile);

    // One byte over 16 MiB. It has no BM signature either, so the Size error shows that the length
    // is checked first.
    const std::vector<std::uint8_t> huge(16777217, 0);
    EXPECT_EQ(MonoBitmap::parse(huge).error(), MonoBitmapError::Size);
    EXPECT_EQ(to_string(MonoBitmapError::PixelBoundary), "invalid or unsupported mono BMP: PixelBoundary");
}

}  // namespace
}  // namespace kx::formats
