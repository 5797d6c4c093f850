// The release archive reader: the small part of the zip format a release
// uses (stored and DEFLATE files, no encryption, no multi-part or 64-bit
// archives), checked and unpacked in memory. Every refusal is one reason
// text and nothing of the archive is kept; the reader opens no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::update::archive {

inline constexpr std::size_t kMaxEntries = 64;                // folders included
inline constexpr std::uint64_t kMaxTotalBytes = 536'870'912;  // uncompressed, summed
inline constexpr std::size_t kInflateInputPiece = 32 * 1024;

// One file of the archive, in central-directory order.
struct Entry {
    std::string name;  // "/"-separated UTF-8, passed check_path
    std::vector<std::uint8_t> data;
    std::uint32_t mode = 0644;  // permission bits only

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The files of the archive, folders left out, or the first reason it is refused.
[[nodiscard]] std::expected<std::vector<Entry>, std::string> read(std::span<const std::uint8_t> bytes);

// Refuses ("an unsafe path") an empty name, a leading "/", any backslash and
// an empty, "." or ".." piece.
[[nodiscard]] std::expected<void, std::string> check_path(std::string_view name);

// A raw DEFLATE stream, decoded to at most `expected` bytes: "bad compression"
// for a corrupt or cut stream, "too large" for more output than expected. A
// shorter output is returned as it is.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> inflate(std::span<const std::uint8_t> compressed,
                                                                            std::size_t expected);

}  // namespace kx::update::archive
