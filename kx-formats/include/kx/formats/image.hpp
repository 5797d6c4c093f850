// IMG records: one palette-indexed (8-bit) or monochrome (1-bit) picture with
// an optional palette of its own. Records stand alone, sit in DIR archives,
// follow one another in sequence files and are embedded in LND landscapes.
// Parsing validates the whole record and keeps views into the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kImageRecordMaxBytes = 67'108'864;
inline constexpr std::size_t kImageNameMaxBytes = 127;
inline constexpr std::size_t kImageHeaderMinBytes = 15;

struct ImageRecordError {
    enum class Kind : std::uint8_t {
        Truncated,
        WrongSignature,
        InvalidDeclaredLength,  // value: the record length
        RecordTooLarge,         // value: record length, computed end or input length
        UnterminatedOrExcessiveName,
        UnsupportedDepthField,  // value: the depth field
        ExcessivePaletteCount,  // value: the palette count
        ZeroDimension,
        ArithmeticOverflow,
        LengthMismatch,  // mismatch
        TrailingBytes,   // value: bytes after the record
    };

    Kind kind = Kind::Truncated;
    Truncated truncated{};
    std::size_t value = 0;
    LengthMismatch mismatch{};

    friend bool operator==(const ImageRecordError&, const ImageRecordError&) = default;

    // "invalid or unsupported IMG record: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const ImageRecordError& error);

struct ImageRecord {
    Bytes name;
    std::uint16_t depth_field = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool eight_bit = false;
    std::optional<Bytes> palette;
    std::uint16_t palette_count = 0;
    std::size_t row_bytes = 0;
    Bytes pixels;

    // One record at the start of `bytes`; the bytes after its declared length
    // come back untouched.
    [[nodiscard]] static std::expected<std::pair<ImageRecord, Bytes>, ImageRecordError> parse_prefix(Bytes bytes);
    // Exactly one record and nothing after it.
    [[nodiscard]] static std::expected<ImageRecord, ImageRecordError> parse(Bytes bytes);

    // Row `row` as stored (packed bits for 1-bit images); none when the row is
    // out of range or the record's invariants do not hold.
    std::optional<Bytes> row_at(std::uint16_t row) const;
    // Palette index at (x, y) of an 8-bit image.
    std::optional<std::uint8_t> index_at(std::uint16_t x, std::uint16_t y) const;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::ImageRecordError> = true;
