// Strict one-bit bitmap reader. Only the structure is checked; the bits of
// the rows and the colour table are read by the caller.
#include "kx/formats/mono_bitmap.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"

namespace kx::formats {

namespace {

using kx::base::load_u16le;
using kx::base::load_u32le;

}  // namespace

std::string_view debug_form(MonoBitmapError error) {
    switch (error) {
        case MonoBitmapError::Size: return "Size";
        case MonoBitmapError::Header: return "Header";
        case MonoBitmapError::UnsupportedProfile: return "UnsupportedProfile";
        case MonoBitmapError::Dimensions: return "Dimensions";
        case MonoBitmapError::PixelBoundary: return "PixelBoundary";
    }
    return {};
}

std::string to_string(MonoBitmapError error) {
    return "invalid or unsupported mono BMP: " + std::string(debug_form(error));
}

std::expected<MonoBitmap, MonoBitmapError> MonoBitmap::parse(std::span<const std::uint8_t> file) {
    if (file.size() > kMonoBitmapMaxBytes) return std::unexpected(MonoBitmapError::Size);
    const std::uint8_t* p = file.data();
    // The size test stands first, so no header byte is read from a shorter or empty file. The
    // stored file size must equal the real one, and both reserved fields must be zero.
    if (file.size() < kMonoBitmapHeaderBytes || p[0] != 'B' || p[1] != 'M' || load_u32le(p + 2) != file.size() ||
        load_u16le(p + 6) != 0 || load_u16le(p + 8) != 0) {
        return std::unexpected(MonoBitmapError::Header);
    }

    const std::uint32_t colours_used = load_u32le(p + 46);
    // Accepts the 40-byte info header with one plane, one bit per pixel and no compression. A
    // colour count of 0 is allowed because the format uses it for the full table, which is two
    // entries at this depth.
    if (load_u32le(p + 14) != 40 || load_u16le(p + 26) != 1 || load_u16le(p + 28) != 1 || load_u32le(p + 30) != 0 ||
        (colours_used != 0 && colours_used != 2) || load_u32le(p + 50) > 2) {
        return std::unexpected(MonoBitmapError::UnsupportedProfile);
    }

    // Signed fields; widened so that the most negative height has a magnitude.
    const std::int64_t width = static_cast<std::int32_t>(load_u32le(p + 18));
    const std::int64_t stored_height = static_cast<std::int32_t>(load_u32le(p + 22));
    const std::int64_t height = stored_height < 0 ? -stored_height : stored_height;
    // Only the height may be negative, where the sign gives the row order; a negative width is
    // refused along with zero.
    if (width < 1 || width > kMonoBitmapMaxSide || height == 0 || height > kMonoBitmapMaxSide) {
        return std::unexpected(MonoBitmapError::Dimensions);
    }

    // Rows are padded to four bytes: a width of 32 gives 63 / 32 * 4 = 4 bytes, a width of 33
    // gives 64 / 32 * 4 = 8.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t pixel_size = stride * static_cast<std::uint64_t>(height);
    const std::uint64_t offset = load_u32le(p + 10);
    const std::uint32_t image_size = load_u32le(p + 34);
    // The pixels must end exactly at the end of the file, though a gap between header and pixels
    // is allowed. The sum is done in 64 bits, so a large stored offset cannot wrap around. A
    // stored image size of 0 means it was left unstated.
    if (offset < kMonoBitmapHeaderBytes || offset + pixel_size != file.size() ||
        (image_size != 0 && image_size != pixel_size)) {
        return std::unexpected(MonoBitmapError::PixelBoundary);
    }

    MonoBitmap bitmap;
    // The colour table follows the 14-byte and 40-byte headers, hence offset 54. It is copied,
    // whereas pixels stays a view into the file, so the file data must outlive the bitmap.
    std::copy_n(p + 54, bitmap.palette.size(), bitmap.palette.begin());
    bitmap.pixels = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(pixel_size));
    bitmap.stride = static_cast<std::size_t>(stride);
    bitmap.width = static_cast<std::uint32_t>(width);
    bitmap.height = static_cast<std::uint32_t>(height);
    // Rows stay in stored order. A negative height means the first stored row is the top one, and
    // the caller has to use this flag when addressing rows.
    bitmap.top_down = stored_height < 0;
    return bitmap;
}

}  // namespace kx::formats
