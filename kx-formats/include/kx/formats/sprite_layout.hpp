// The body of an SPR record split into its parts: the group table of packed
// sprites, the 12-byte sprite header, the frame table and the pixel blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/bytes.hpp"
#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"
#include "kx/formats/sprite.hpp"

namespace kx::formats {

inline constexpr std::size_t kSpriteGroupDescriptorBytes = 12;
inline constexpr std::size_t kSpriteFrameDescriptorBytes = 12;

// Sprite header flags.
inline constexpr std::uint16_t kSpriteFlagWrap = 0x0001;
inline constexpr std::uint16_t kSpriteFlagBackAndForth = 0x0002;

struct SpriteLayoutError {
    enum class Kind : std::uint8_t {
        Truncated,
        UnsupportedProfile,
        InconsistentEnvelope,
        RecordTooLarge,
        SizeOverflow
    };

    Kind kind = Kind::Truncated;
    Truncated truncated{};
    std::uint16_t marker = 0;               // UnsupportedProfile
    std::uint16_t palette_entry_count = 0;  // UnsupportedProfile
    std::size_t value = 0;                  // RecordTooLarge

    friend bool operator==(const SpriteLayoutError&, const SpriteLayoutError&) = default;

    // "invalid or unsupported SPR metadata: " and the debug form.
    std::string to_string() const;
};
std::string debug_form(const SpriteLayoutError& error);

struct SpriteLayout {
    Bytes group_table;
    Bytes frame_table;
    Bytes blob;
    std::size_t blob_offset = 0;
    std::uint32_t header_word = 0;
    std::uint16_t flags = 0;
    std::uint16_t box_width = 0;
    std::uint16_t box_height = 0;
    std::uint16_t frame_count = 0;
    std::uint16_t group_count = 0;
    SpriteProfile profile = SpriteProfile::Packed80;

    [[nodiscard]] static std::expected<SpriteLayout, SpriteLayoutError> parse_with_profile(
        const SpriteEnvelope& envelope, SpriteProfile profile);
};

// One frame descriptor as stored.
struct SpriteFrameDescriptor {
    std::uint32_t location = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// Descriptor `index` of a frame table holding at least 12 × (index + 1) bytes.
// Inline, so that a caller takes the fields from their bytes: the record
// returned from a call is stored and read back across its two halves.
inline SpriteFrameDescriptor read_frame_descriptor(Bytes frame_table, std::size_t index) {
    const std::uint8_t* p = frame_table.data() + index * kSpriteFrameDescriptorBytes;
    return SpriteFrameDescriptor{
        base::load_u32le(p),
        static_cast<std::int16_t>(base::load_u16le(p + 4)),
        static_cast<std::int16_t>(base::load_u16le(p + 6)),
        static_cast<std::int16_t>(base::load_u16le(p + 8)),
        static_cast<std::int16_t>(base::load_u16le(p + 10)),
    };
}

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::SpriteLayoutError> = true;
