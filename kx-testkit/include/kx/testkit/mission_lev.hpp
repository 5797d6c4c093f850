// Writer of mission terrain files: a gzip member (no optional header fields)
// around a raw deflate stream, built with zlib. Options let a test write a bad
// checksum, a wrong stated size, a flags byte or bytes between the stream and
// the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx::testkit {

struct MissionLevOptions {
    std::optional<std::uint32_t> checksum{};     // default: the payload's CRC-32
    std::optional<std::uint32_t> stated_size{};  // default: the payload's length
    std::uint8_t flags = 0;
    std::size_t bytes_after_stream = 0;  // zero bytes between the stream and the trailer
};

std::vector<std::uint8_t> write_mission_lev(std::span<const std::uint8_t> payload,
                                            const MissionLevOptions& options = {});

// CRC-32 as gzip computes it.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

}  // namespace kx::testkit
