// IMG record reader. Every bound is checked before the bytes it guards are
// touched, and the record's own length is trusted only after it has been
// compared with what its fields add up to.
#include "kx/formats/image.hpp"

#include <array>
#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

using Kind = ImageRecordError::Kind;

// debug_form indexes this table with the numeric value of Kind, so the entries must stay in the
// enum's order. The assertion below catches a changed count but not two swapped names.
constexpr std::array<const char*, 11> kKindNames = {
    "Truncated",
    "WrongSignature",
    "InvalidDeclaredLength",
    "RecordTooLarge",
    "UnterminatedOrExcessiveName",
    "UnsupportedDepthField",
    "ExcessivePaletteCount",
    "ZeroDimension",
    "ArithmeticOverflow",
    "LengthMismatch",
    "TrailingBytes",
};
static_assert(kKindNames.size() == static_cast<std::size_t>(Kind::TrailingBytes) + 1, "one name per kind");

// Covers the kinds that carry one number or none. The LengthMismatch path fills in its pair of
// lengths afterwards.
ImageRecordError error(Kind kind, std::size_t value = 0) {
    ImageRecordError e;
    e.kind = kind;
    e.value = value;
    return e;
}
// The triple holds where the read began, how many bytes it needed and how many were left there.
ImageRecordError truncated(Truncated t) {
    ImageRecordError e;
    e.kind = Kind::Truncated;
    e.truncated = t;
    return e;
}

constexpr std::uint8_t kSignature[4] = {'I', 'M', 'G', 0x1A};
// High bit of the depth field. When set, a 16-bit count and three bytes per palette entry sit
// between the depth and the width.
constexpr std::uint16_t kPaletteFlag = 0x8000;

}  // namespace

// The kind decides which payload of the error is meaningful: the nested truncation, the single
// value or the pair of lengths. Kinds that reach the default carry nothing beyond their name.
std::string debug_form(const ImageRecordError& error) {
    using Kind = ImageRecordError::Kind;
    const char* name = kKindNames[static_cast<std::size_t>(error.kind)];
    switch (error.kind) {
        case Kind::Truncated: return base::DebugForm::tuple(name).value(debug_form(error.truncated)).finish();
        case Kind::InvalidDeclaredLength:
        case Kind::RecordTooLarge:
        case Kind::UnsupportedDepthField:
        case Kind::ExcessivePaletteCount:
        case Kind::TrailingBytes: return base::DebugForm::tuple(name).value(error.value).finish();
        case Kind::LengthMismatch:
            return base::DebugForm::record(name)
                .field("declared", error.mismatch.declared)
                .field("expected", error.mismatch.expected)
                .finish();
        default: return name;
    }
}

std::string ImageRecordError::to_string() const { return "invalid or unsupported IMG record: " + debug_form(*this); }

// Reads one record from the front of a longer buffer and returns it with the bytes that follow,
// which is how the landscape reader walks its embedded images. The pixels are a view into the
// input, so that buffer must outlive the record.
std::expected<std::pair<ImageRecord, Bytes>, ImageRecordError> ImageRecord::parse_prefix(Bytes bytes) {
    const std::size_t n = bytes.size();
    if (n < 4) return std::unexpected(truncated({0, 4, n}));
    if (std::memcmp(bytes.data(), kSignature, 4) != 0) return std::unexpected(error(Kind::WrongSignature));
    if (n < 8) return std::unexpected(truncated({4, 4, n - 4}));
    const std::uint32_t record_length = base::load_u32le(bytes.data() + 4);
    if (record_length > kImageRecordMaxBytes) return std::unexpected(error(Kind::RecordTooLarge, record_length));
    if (record_length < kImageHeaderMinBytes) return std::unexpected(error(Kind::InvalidDeclaredLength, record_length));
    // With 20 bytes present and a declared length of 50, this reports offset 8, 42 bytes needed
    // and 12 available.
    if (n < record_length) return std::unexpected(truncated({8, record_length - 8, n - 8}));

    // From here on reads are confined to the declared length, so a field that runs past it fails
    // as truncated even when the buffer holds more bytes.
    const Bytes record = bytes.first(record_length);
    Reader r(record);
    (void)r.take(8);

    const auto name_length = name_terminator(record, kImageNameMaxBytes);
    if (!name_length) return std::unexpected(error(Kind::UnterminatedOrExcessiveName));
    ImageRecord out;
    // The terminator is not part of the name, so it is stepped over separately. Finding it first
    // is what allows this result to be used without a check.
    out.name = *r.take(*name_length);
    (void)r.take(1);

    auto depth = r.u16_le();
    if (!depth) return std::unexpected(truncated(depth.error()));
    const std::uint16_t d = *depth;
    // The accepted values are 0x0001, 0x0008, 0x8001 and 0x8008; a stray bit elsewhere in the
    // field is refused.
    if (d != 1 && d != 8 && d != (kPaletteFlag | 1) && d != (kPaletteFlag | 8))
        return std::unexpected(error(Kind::UnsupportedDepthField, d));
    out.depth_field = d;
    // The mask drops the palette flag, so 0x8008 and 0x0008 both count as eight-bit.
    out.eight_bit = (d & 0xFF) == 8;

    if (d & kPaletteFlag) {
        auto count = r.u16_le();
        if (!count) return std::unexpected(truncated(count.error()));
        // Checked before the multiplication, which caps the palette at 3 * 255 = 765 bytes.
        if (*count > 255) return std::unexpected(error(Kind::ExcessivePaletteCount, *count));
        auto palette = r.take(3u * *count);
        if (!palette) return std::unexpected(truncated(palette.error()));
        out.palette_count = *count;
        // Set only for flagged records, so a palette with zero entries stays distinct from no
        // palette. row_at relies on that to rebuild the depth field.
        out.palette = *palette;
    }

    auto width = r.u16_le();
    if (!width) return std::unexpected(truncated(width.error()));
    auto height = r.u16_le();
    if (!height) return std::unexpected(truncated(height.error()));
    if (*width == 0 || *height == 0) return std::unexpected(error(Kind::ZeroDimension));
    out.width = *width;
    out.height = *height;

    // 16-bit dimensions keep these products far inside 64 bits; the checks
    // stay so the bound holds on any platform's size type.
    const std::size_t bits = out.eight_bit ? 8 : 1;
    std::size_t row_bits = 0, pixel_bytes = 0, end = 0;
    // Adding 7 before the division rounds a partial byte up: a one-bit row of width 10 gives 17 /
    // 8 = 2 bytes, and an eight-bit row of width 10 gives 87 / 8 = 10.
    if (__builtin_mul_overflow(static_cast<std::size_t>(out.width), bits, &row_bits) ||
        __builtin_add_overflow(row_bits, std::size_t{7}, &row_bits))
        return std::unexpected(error(Kind::ArithmeticOverflow));
    out.row_bytes = row_bits / 8;
    if (__builtin_mul_overflow(out.row_bytes, static_cast<std::size_t>(out.height), &pixel_bytes) ||
        __builtin_add_overflow(r.position(), pixel_bytes, &end))
        return std::unexpected(error(Kind::ArithmeticOverflow));
    if (end > kImageRecordMaxBytes) return std::unexpected(error(Kind::RecordTooLarge, end));
    // Positions count from the start of the record, header included. A one-letter name, no palette
    // and 10 by 3 one-bit pixels put the cursor at 16, and 6 pixel bytes make the end 22, which
    // the declared length must equal. That equality is why the last take cannot fail.
    if (end != record_length) {
        ImageRecordError e = error(Kind::LengthMismatch);
        e.mismatch = {record_length, end};
        return std::unexpected(e);
    }
    out.pixels = *r.take(pixel_bytes);
    return std::pair{out, bytes.subspan(record_length)};
}

// Requires the buffer to be exactly one record. An oversized buffer is refused before its
// signature is looked at.
std::expected<ImageRecord, ImageRecordError> ImageRecord::parse(Bytes bytes) {
    if (bytes.size() > kImageRecordMaxBytes) return std::unexpected(error(Kind::RecordTooLarge, bytes.size()));
    auto parsed = parse_prefix(bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->second.empty()) return std::unexpected(error(Kind::TrailingBytes, parsed->second.size()));
    return parsed->first;
}

std::optional<Bytes> ImageRecord::row_at(std::uint16_t row) const {
    // A record may have been assembled by hand rather than parsed, so the
    // invariants are checked again before any byte is served.
    if (name.size() > kImageNameMaxBytes || std::memchr(name.data(), 0, name.size()) != nullptr) return std::nullopt;
    if (width == 0 || height == 0) return std::nullopt;
    const std::uint16_t bits = eight_bit ? 8 : 1;
    // Rebuilding the field from eight_bit and palette forces all three members to agree; eight-bit
    // with a palette must give 0x8008.
    const std::uint16_t expected_depth = static_cast<std::uint16_t>(bits | (palette ? kPaletteFlag : 0));
    if (depth_field != expected_depth) return std::nullopt;
    std::size_t palette_bytes = 0;
    if (palette) {
        if (palette_count >= 256 || palette->size() != 3u * palette_count) return std::nullopt;
        // The extra 2 is the stored count, which exists only when there is a palette.
        palette_bytes = 2 + palette->size();
    }
    if (row_bytes != (static_cast<std::size_t>(width) * bits + 7) / 8) return std::nullopt;
    if (row >= height) return std::nullopt;
    std::size_t pixel_bytes = 0, total = 0;
    if (__builtin_mul_overflow(row_bytes, static_cast<std::size_t>(height), &pixel_bytes)) return std::nullopt;
    if (pixels.size() != pixel_bytes) return std::nullopt;
    if (__builtin_add_overflow(kImageHeaderMinBytes + name.size() + palette_bytes, pixel_bytes, &total) ||
        total > kImageRecordMaxBytes)
        return std::nullopt;
    // The pixel size equals row_bytes * height and row is below height, so the slice stays inside.
    // With 2-byte rows, row 2 covers bytes 4 and 5.
    return pixels.subspan(static_cast<std::size_t>(row) * row_bytes, row_bytes);
}

// One-bit records give no value here because their pixels are packed. For eight-bit ones row_at
// has confirmed that a row is exactly width bytes long, so x is the byte position.
std::optional<std::uint8_t> ImageRecord::index_at(std::uint16_t x, std::uint16_t y) const {
    if (!eight_bit || x >= width) return std::nullopt;
    const auto row = row_at(y);
    if (!row) return std::nullopt;
    return (*row)[x];
}

}  // namespace kx::formats
