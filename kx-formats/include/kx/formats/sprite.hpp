// SPR records: the outer envelope (name, fixed-size palette, opaque body), the
// five decoding profiles a caller can expect, and the byte-oriented LZ
// decompression ("ostrel prefix") that packed bodies use for pixel groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kSpriteRecordMaxBytes = 4'194'304;
inline constexpr std::size_t kSpriteRecordMinBytes = 14;
inline constexpr std::size_t kSpriteNameMaxBytes = 127;
inline constexpr std::size_t kOstrelCompressedMaxBytes = 4'194'304;
inline constexpr std::size_t kOstrelDecodedMaxBytes = 16'777'216;

enum class SpriteProfile : std::uint8_t { Packed80, Packed16, ThemePacked32, ThemeUnpacked80, ThemeUnpacked32 };

inline constexpr std::uint16_t kPackedSpriteMarker = 0xC008;
inline constexpr std::uint16_t kUnpackedSpriteMarker = 0x8008;

std::uint16_t profile_marker(SpriteProfile p);
// Palette entries, which is also the largest pixel value the frames may store.
std::uint16_t profile_palette_entries(SpriteProfile p);
bool profile_is_packed(SpriteProfile p);
// The profile's name.
std::string debug_form(SpriteProfile p);

struct SpriteError {
    enum class Kind : std::uint8_t {
        Truncated,
        WrongSignature,
        InvalidDeclaredLength,  // value
        RecordTooLarge,         // value
        UnterminatedOrExcessiveName,
        UnsupportedMarker,        // value
        UnsupportedPaletteCount,  // value
        EmptyOpaqueTail,
        TrailingBytes,  // value
    };

    Kind kind = Kind::Truncated;
    Truncated truncated{};
    std::size_t value = 0;

    friend bool operator==(const SpriteError&, const SpriteError&) = default;

    // "invalid or unsupported SPR envelope: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const SpriteError& error);

struct SpriteEnvelope {
    Bytes name;
    Bytes palette;
    Bytes body;
    std::size_t record_length = 0;
    std::size_t body_offset = 0;
    std::uint16_t marker = 0;
    std::uint16_t palette_count = 0;

    [[nodiscard]] static std::expected<std::pair<SpriteEnvelope, Bytes>, SpriteError> parse_prefix_with_profile(
        Bytes bytes, SpriteProfile profile);
    [[nodiscard]] static std::expected<SpriteEnvelope, SpriteError> parse_with_profile(Bytes bytes,
                                                                                       SpriteProfile profile);
    // The match sprites' profile, Packed80.
    [[nodiscard]] static std::expected<SpriteEnvelope, SpriteError> parse(Bytes bytes);
};

struct PrefixDecodeError {
    enum class Kind : std::uint8_t {
        CompressedLimitExceeded,
        DecodedLimitExceeded,  // value: the expected length
        MissingTerminator,
        TruncatedCommand,      // value: input position of the missing byte
        InvalidBackReference,  // offset, distance, produced
        OutputOverrun,         // offset, expected, attempted
        OutputLengthMismatch,  // expected, actual
        TrailingBytes,         // value
        ArithmeticOverflow,
        AllocationFailed,
    };

    Kind kind = Kind::CompressedLimitExceeded;
    std::size_t value = 0;
    std::size_t offset = 0;
    std::size_t distance = 0;
    std::size_t produced = 0;
    std::size_t expected = 0;
    std::size_t attempted = 0;
    std::size_t actual = 0;

    friend bool operator==(const PrefixDecodeError&, const PrefixDecodeError&) = default;
};
std::string debug_form(const PrefixDecodeError& error);

struct PrefixDecoded {
    std::vector<std::uint8_t> bytes;  // exactly the expected length
    Bytes rest;                       // the input after the terminator
};

// Validates the whole stream before it allocates the output once, at exactly
// `expected_length` bytes.
[[nodiscard]] std::expected<PrefixDecoded, PrefixDecodeError> decode_ostrel_prefix(Bytes compressed,
                                                                                   std::size_t expected_length);

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::SpriteError> = true;
