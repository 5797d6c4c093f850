// LND landscapes: one complete playing field of 1920 × 696 — four embedded
// IMG records (picture, collision mask and further one-bit images), two small
// placement lists, a border word and the names of the matching theme folders.
// The container is validated here; what the images mean is up to the callers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "kx/base/display.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kLandscapeRecordMaxBytes = 67'108'864;
inline constexpr std::size_t kLandscapeRecordMinBytes = 28;
inline constexpr std::uint32_t kLandscapeWidth = 1920;
inline constexpr std::uint32_t kLandscapeHeight = 696;
inline constexpr std::uint32_t kLandscapePlacementMax = 32;

struct LandscapeError {
    enum class Kind : std::uint8_t {
        Truncated,
        WrongSignature,
        InvalidDeclaredLength,  // value
        RecordTooLarge,         // value
        UnsupportedDimensions,  // width, height
        ExcessiveRecordCount,   // array, count
        ArithmeticOverflow,
        Image,           // index, offset, image
        LengthMismatch,  // declared, parsed
        TrailingBytes,   // value
    };

    Kind kind = Kind::Truncated;
    Truncated truncated{};
    std::size_t value = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t array = 0;
    std::uint32_t count = 0;
    std::size_t index = 0;
    std::size_t offset = 0;
    ImageRecordError image{};
    std::size_t declared = 0;
    std::size_t parsed = 0;

    friend bool operator==(const LandscapeError&, const LandscapeError&) = default;

    // "invalid or unsupported LND container: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const LandscapeError& error);

struct PlacementList {
    std::uint32_t count = 0;
    Bytes entries;  // 8 × count bytes: u32 x, u32 y

    std::pair<std::uint32_t, std::uint32_t> at(std::size_t i) const;
};

struct LandscapeRecord {
    std::array<ImageRecord, 4> images{};
    Bytes bytes;  // the whole record
    std::size_t length = 0;
    PlacementList placements0;
    PlacementList placements1;
    Bytes name0;  // theme folder of the "Level.dir" archive, in generated landscapes
    Bytes name1;  // folder of the "Water.dir" archive
    std::uint32_t width = kLandscapeWidth;
    std::uint32_t height = kLandscapeHeight;
    std::uint32_t border_word = 0;

    [[nodiscard]] static std::expected<std::pair<LandscapeRecord, Bytes>, LandscapeError> parse_prefix(Bytes bytes);
    [[nodiscard]] static std::expected<LandscapeRecord, LandscapeError> parse(Bytes bytes);
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::LandscapeError> = true;
