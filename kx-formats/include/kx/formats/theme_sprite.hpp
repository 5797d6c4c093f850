// Plain theme sprites: unpacked SPR records whose frames lie back to back
// after the frame table, for scenery whose pixels are used as stored (the
// theme's layer sprite).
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

inline constexpr std::size_t kPlainThemeRecordMinBytes = 8;
inline constexpr std::size_t kPlainThemeRecordMaxBytes = 16'777'216;
inline constexpr std::size_t kPlainThemeNameMaxBytes = 31;
inline constexpr std::uint16_t kPlainThemeMaxFrames = 256;
inline constexpr std::int32_t kPlainThemeAxisMax = 4096;
inline constexpr std::size_t kPlainThemeFramePixelMax = 4'194'304;
inline constexpr std::size_t kPlainThemeTotalPixelMax = 16'777'216;

struct PlainThemeSpriteError {
    enum class Kind : std::uint8_t {
        Truncated,
        WrongSignature,
        InvalidDeclaredLength,  // value
        RecordTooLarge,         // value
        TrailingBytes,          // value
        UnterminatedOrExcessiveName,
        UnsupportedMarker,      // value
        ExcessivePaletteCount,  // value
        NegativeFrameCount,     // value
        ExcessiveFrameCount,    // value
        NegativeExtent,         // frame
        UnsafeNarrowFrame,      // frame, width
        AxisLimit,              // axis_frame
        FramePixelLimit,        // frame
        TotalPixelLimit,
        ArithmeticOverflow,
        PixelLengthMismatch,  // declared, expected
    };

    Kind kind = Kind::Truncated;
    Truncated truncated{};
    std::size_t value = 0;
    std::size_t frame = 0;
    std::int32_t width = 0;
    std::optional<std::size_t> axis_frame;
    std::size_t declared = 0;
    std::size_t expected = 0;

    friend bool operator==(const PlainThemeSpriteError&, const PlainThemeSpriteError&) = default;

    // "invalid or unsupported plain theme SPR: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const PlainThemeSpriteError& error);

struct PlainThemeSprite {
    Bytes name;
    Bytes palette;
    std::uint16_t palette_count = 0;
    Bytes frame_table;
    Bytes pixels;  // every frame's width × height bytes, in table order
    std::uint32_t header_word = 0;
    std::uint16_t flags = 0;
    std::uint16_t box_width = 0;
    std::uint16_t box_height = 0;
    std::uint16_t frame_count = 0;
    std::uint16_t marker = 0x8008;

    [[nodiscard]] static std::expected<std::pair<PlainThemeSprite, Bytes>, PlainThemeSpriteError> parse_prefix(
        Bytes bytes);
    [[nodiscard]] static std::expected<PlainThemeSprite, PlainThemeSpriteError> parse(Bytes bytes);
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::PlainThemeSpriteError> = true;
