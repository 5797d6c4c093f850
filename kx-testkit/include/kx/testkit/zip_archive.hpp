// Writes zip archives from plain member lists, with the layout exposed so a
// test can corrupt one field and show the reader's refusal. Names, methods,
// flags and sizes are written as given, even ones a reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::testkit {

struct ZipMember {
    std::string name;
    std::vector<std::uint8_t> data;  // the uncompressed contents
    std::uint16_t method = 0;        // 8 deflates the data; any other is stored as given
    std::uint32_t mode = 0100644;    // the Unix mode in the attributes' upper half
    std::uint8_t host = 3;           // the made-by host: 3 Unix, 0 DOS
    std::uint16_t flags = 0;
    // Written in place of the real values.
    std::optional<std::uint32_t> compressed_size = {};
    std::optional<std::uint32_t> uncompressed_size = {};
    // The stored bytes in place of the (compressed) data.
    std::optional<std::vector<std::uint8_t>> raw = {};
};

struct ZipLayout {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> local_offsets;      // each member's local header
    std::vector<std::uint32_t> directory_offsets;  // each member's central header
    std::uint32_t end_offset = 0;                  // the end-of-central-directory record
};

ZipLayout zip_layout(std::span<const ZipMember> members, std::string_view comment = {});
std::vector<std::uint8_t> zip_archive(std::span<const ZipMember> members, std::string_view comment = {});

// A raw DEFLATE stream (no zlib wrapper) of the bytes.
std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes);

}  // namespace kx::testkit
