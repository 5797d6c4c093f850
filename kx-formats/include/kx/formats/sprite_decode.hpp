// Lazy decoding of a packed sprite's pixel groups: each group is
// decompressed on first request, checked against the profile, mapped into the
// caller's palette and kept for every later frame that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/formats/palette.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_layout.hpp"

namespace kx::formats {

inline constexpr std::size_t kSpriteTotalDecodedMaxBytes = 16'777'216;

struct SpriteDecodeError {
    enum class Kind : std::uint8_t {
        Compression,        // compression
        RecordTooLarge,     // value
        UnsupportedMarker,  // value
        SizeOverflow,
        TotalDecodedLimitExceeded,  // value
        UnsupportedCacheWord,       // group, word
        InvalidSourceOffset,        // group, offset, blob_bytes
        MissingProfileMapping,      // index
        GroupOutOfRange,            // index, groups
        StoredIndexOutsideProfile,  // offset, index, maximum
        Palette,                    // palette
        AllocationFailed,
    };

    Kind kind = Kind::AllocationFailed;
    PrefixDecodeError compression{};
    PaletteRemapError palette{};
    std::size_t value = 0;
    std::size_t group = 0;
    std::uint32_t word = 0;
    std::size_t offset = 0;
    std::size_t blob_bytes = 0;
    std::size_t index = 0;
    std::size_t groups = 0;
    std::uint8_t maximum = 0;

    friend bool operator==(const SpriteDecodeError&, const SpriteDecodeError&) = default;

    std::string to_string() const;
};
std::string debug_form(const SpriteDecodeError& error);

struct GroupState {
    // The decoded and remapped group, decoded_size bytes; null until decoded.
    // Never written once set, so copies of a decoder share it; only a reset
    // of a decoder that alone holds it writes its bytes again.
    std::shared_ptr<std::uint8_t[]> decoded;
    std::size_t compressed_length = 0;
    std::uint32_t source_offset = 0;
    std::uint32_t decoded_size = 0;
    std::size_t room = 0;  // the bytes `decoded` has room for, at least decoded_size
};

struct DecodedGroup {
    Bytes bytes;  // decoded and remapped; lives as long as the decoder
    std::uint32_t source_offset = 0;
    std::size_t compressed_length = 0;
};

class SpriteDecoder {
public:
    // `remap` entry k - 1 is the palette slot for stored value k; it must cover
    // the profile's palette entries.
    [[nodiscard]] static std::expected<SpriteDecoder, SpriteDecodeError> create(const SpriteLayout& layout,
                                                                                std::span<const std::uint8_t> remap);

    // What create makes, made in this decoder: its group list's room and the
    // decoded groups that no copy of it shares are kept for the new layout's
    // groups. On failure the decoder holds no groups.
    [[nodiscard]] std::expected<void, SpriteDecodeError> reset(const SpriteLayout& layout,
                                                               std::span<const std::uint8_t> remap);

    [[nodiscard]] std::expected<DecodedGroup, SpriteDecodeError> group(std::size_t index);

    const SpriteLayout& layout() const { return layout_; }
    const std::vector<GroupState>& groups() const { return groups_; }
    // How many times a group stream has been decompressed, for callers that
    // budget decoding work.
    std::size_t decompressions() const { return decompressions_; }

private:
    struct Spare {
        std::shared_ptr<std::uint8_t[]> bytes;
        std::size_t room = 0;
    };
    [[nodiscard]] std::expected<void, SpriteDecodeError> fill(const SpriteLayout& layout,
                                                              std::span<const std::uint8_t> remap);

    SpriteLayout layout_;
    // Stored value k's slot at k, built once; a table too long for a compact
    // palette is reported by the first group that needs it.
    std::uint8_t lut_[256] = {};
    std::optional<PaletteRemapError> remap_error_ = PaletteRemapError{};
    std::vector<GroupState> groups_;
    std::vector<Spare> spare_;  // decoded groups of an earlier layout, to be written again
    std::size_t decompressions_ = 0;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::SpriteDecodeError> = true;
