// The original game's terrain descriptions: a legacy terrain record (the
// generator settings with a small run-length coded preview, or a full-size
// one-bit mask), the five-record start-terrain library, and the RLE preview.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

// Every byte of a record lies within this many bytes of its start.
inline constexpr std::size_t kLegacyTerrainMaxBytes = 262144;
inline constexpr std::size_t kThumbnailDecodedSize = 1160;
inline constexpr std::size_t kThumbnailWidth = 160;
inline constexpr std::size_t kThumbnailHeight = 58;
inline constexpr std::uint16_t kEmbeddedMaskWidth = 1920;
inline constexpr std::uint16_t kEmbeddedMaskHeight = 696;
inline constexpr std::size_t kEmbeddedMaskBytes = 167040;  // 240 bytes a row
inline constexpr std::size_t kStartTerrainCount = 5;
inline constexpr std::uint16_t kStartTerrainHeaderWord = 340;
inline constexpr std::size_t kStartTerrainMaxBytes = 6 + kStartTerrainCount * kLegacyTerrainMaxBytes;

struct LegacyTerrainError {
    enum class Kind : std::uint8_t {
        Truncated,  // truncated
        Size,
        UnsupportedStringLength,
        UnsupportedMode,        // value
        UnsupportedMaskFlag,    // value
        UnsupportedDimensions,  // width, height
        ThumbnailLength,
        InvalidRun,
        TrailingBytes,  // count
        StartHeader,
    };

    Kind kind = Kind::Truncated;
    kx::formats::Truncated truncated{};
    std::uint8_t value = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::size_t count = 0;

    static LegacyTerrainError short_read(const kx::formats::Truncated& t) {
        LegacyTerrainError e;
        e.truncated = t;
        return e;
    }
    static LegacyTerrainError make(Kind kind) {
        LegacyTerrainError e;
        e.kind = kind;
        return e;
    }

    friend bool operator==(const LegacyTerrainError&, const LegacyTerrainError&) = default;
};

// "invalid or unsupported legacy terrain import: " and the structural form.
std::string to_string(const LegacyTerrainError& error);
// Structural form, e.g. UnsupportedDimensions { width: 1920, height: 695 }.
std::string debug_form(const LegacyTerrainError& error);

// A validated run-length coded preview: an 8-byte header (stream length,
// decoded length) and runs that decode to exactly 1160 bytes, read as a
// one-bit picture of 160 x 58 pixels, 20 bytes a row.
class RleThumbnail {
public:
    // Validates a whole block. Offsets in a Truncated error count from the
    // block's start plus `base_offset`.
    [[nodiscard]] static std::expected<RleThumbnail, LegacyTerrainError> parse(Bytes block,
                                                                               std::size_t base_offset = 0);

    Bytes bytes() const { return bytes_; }
    Bytes runs() const { return runs_; }
    // The 1160 decoded bytes. A thumbnail only comes from parse, so the runs
    // always add up; anything else is a programming error.
    std::array<std::uint8_t, kThumbnailDecodedSize> decode() const;

private:
    RleThumbnail(Bytes bytes, Bytes runs) : bytes_(bytes), runs_(runs) {}
    Bytes bytes_;
    Bytes runs_;
};

struct SeededThumbnail {
    RleThumbnail thumbnail;
};

struct EmbeddedMask {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bytes packed;  // 240 bytes a row, most significant bit first as stored
};

using LegacyTerrainGraphic = std::variant<SeededThumbnail, EmbeddedMask>;

// Borrows the bytes it was parsed from.
struct LegacyTerrainRecord {
    std::array<std::uint8_t, 2> modes{};
    std::array<std::uint32_t, 5> generator_words{};
    std::array<Bytes, 5> names{};
    LegacyTerrainGraphic graphic;

    // One record at the start of the input and the bytes after it.
    [[nodiscard]] static std::expected<std::pair<LegacyTerrainRecord, Bytes>, LegacyTerrainError> parse_prefix(
        Bytes bytes);
    // Exactly one record; anything after it is TrailingBytes.
    [[nodiscard]] static std::expected<LegacyTerrainRecord, LegacyTerrainError> parse(Bytes bytes);
};

// The original five start terrains, in file order.
struct StartTerrainLibrary {
    std::vector<LegacyTerrainRecord> records;

    [[nodiscard]] static std::expected<StartTerrainLibrary, LegacyTerrainError> parse(Bytes bytes);
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::LegacyTerrainError> = true;
