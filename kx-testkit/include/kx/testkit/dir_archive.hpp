// Writes DIR archives from plain member lists, with the layout exposed so a
// test can corrupt one field and show the reader's error. Names are written
// as given (even ones the reader must refuse); the bucket is chosen by the
// format's name hash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kx::testkit {

struct DirMember {
    std::string name;
    std::vector<std::uint8_t> payload;
};

struct DirLayout {
    std::vector<std::uint8_t> bytes;
    std::uint32_t index_offset = 0;
    // Per member, in the order given: node offset relative to the index start,
    // absolute payload offset, and bucket.
    std::vector<std::uint32_t> node_offsets;
    std::vector<std::uint32_t> payload_offsets;
    std::vector<std::uint32_t> buckets;

    // Absolute offset of a node's field: 0 next, 4 payload offset, 8 payload length, 12 name.
    std::size_t node_field(std::size_t member, std::size_t field) const {
        return index_offset + node_offsets[member] + field;
    }
    // Absolute offset of bucket k's head in the bucket table.
    std::size_t bucket_head(std::uint32_t bucket) const { return index_offset + 4 + 4 * std::size_t{bucket}; }
};

// Payloads are laid out back to back after the 12-byte header (plus
// `payload_gap` unused bytes before the first), then the index: marker 10,
// the bucket table, and one node per member in the given order, each chain
// linked in member order.
DirLayout write_dir_layout(std::span<const DirMember> members, std::uint32_t payload_gap = 0);
std::vector<std::uint8_t> write_dir(std::span<const DirMember> members);

// The 10-bit name hash of the format, written independently of the reader.
std::uint32_t dir_name_hash(std::string_view name);

// Overwrites a little-endian u32 at an absolute offset.
void patch_u32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace kx::testkit
