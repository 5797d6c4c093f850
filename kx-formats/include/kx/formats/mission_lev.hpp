// Mission terrain files (.lev): one gzip member whose payload is a legacy
// terrain record. The member is checked for size, header, deflate stream,
// length and checksum before the payload is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/base/sha256.hpp"
#include "kx/formats/legacy_terrain.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

// Bound of the whole file and of the stated uncompressed size.
inline constexpr std::size_t kMissionLevMaxBytes = 262144;

struct MissionLevError {
    enum class Kind : std::uint8_t {
        Size,
        Header,
        UnsupportedHeader,
        Deflate,
        IncompleteOrTrailingDeflate,
        UncompressedSize,
        CrcMismatch,  // expected, computed
        Payload,      // payload
    };

    Kind kind = Kind::Size;
    std::uint32_t expected = 0;
    std::uint32_t computed = 0;
    LegacyTerrainError payload{};

    static MissionLevError make(Kind kind) {
        MissionLevError e;
        e.kind = kind;
        return e;
    }

    friend bool operator==(const MissionLevError&, const MissionLevError&) = default;
};

// "invalid or unsupported mission LEV: " and the structural form.
std::string to_string(const MissionLevError& error);
// Structural form, e.g. CrcMismatch { expected: 1, computed: 2 }.
std::string debug_form(const MissionLevError& error);

// Digests of the original mission files whose stored checksum was written by
// a tool that kept lengths in 16 bits. The built-in set is empty: its values
// can only come from the original data, which is not available to us.
std::span<const kx::base::Sha256Digest> known_original_mission_digests();

// CRC-32 as gzip computes it.
std::uint32_t gzip_crc32(Bytes bytes);
// The checksum such a 16-bit tool wrote: the CRC-32 of the first
// (L mod 65536) rounded down to 4096 bytes, followed by the last L mod 4096
// bytes. Equals gzip_crc32 below 64 KiB.
std::uint32_t truncated_length_crc32(Bytes payload);

class MissionLev {
public:
    // `allow_known_originals`: accept the known original files whose checksum
    // follows the 16-bit rule. Every caller passes true.
    [[nodiscard]] static std::expected<MissionLev, MissionLevError> parse_with_policy(Bytes file,
                                                                                      bool allow_known_originals);
    // The same with a caller-supplied set of known originals.
    [[nodiscard]] static std::expected<MissionLev, MissionLevError> parse_with_policy(
        Bytes file, bool allow_known_originals, std::span<const kx::base::Sha256Digest> known_originals);

    const std::vector<std::uint8_t>& payload() const { return payload_; }
    std::uint32_t stored_checksum() const { return stored_checksum_; }
    std::uint32_t computed_crc32() const { return computed_crc32_; }
    bool known_original() const { return known_original_; }

    // The terrain record of the payload, which was proven to parse. It
    // borrows this object's payload.
    LegacyTerrainRecord record() const;

private:
    std::vector<std::uint8_t> payload_;
    std::uint32_t stored_checksum_ = 0;
    std::uint32_t computed_crc32_ = 0;
    bool known_original_ = false;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::MissionLevError> = true;
