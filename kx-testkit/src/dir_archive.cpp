// Writer of DIR archives, hashing names the way the reader checks them.
#include "kx/testkit/dir_archive.hpp"

#include <map>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

// Lays out an archive as a 12-byte header, the payloads and an index that finds members by name
// hash. The hash rotates a 10-bit value left and adds the lower-cased character, so "AB" and "ab"
// both give 97 * 2 + 98 = 292. write_dir_layout also reports where things landed, which lets a
// test damage one field with patch_u32.
std::uint32_t dir_name_hash(std::string_view name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        unsigned b = (c >= 'A' && c <= 'Z') ? c + 32u : c;
        h = (((h << 1) | (h >> 9)) + b) & 0x3FFu;
    }
    return h;
}

// The four bytes at offset must already exist; the vector does not grow.
void patch_u32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    base::store_u32le(bytes.data() + offset, value);
}

DirLayout write_dir_layout(std::span<const DirMember> members, std::uint32_t payload_gap) {
    DirLayout out;
    std::vector<std::uint8_t>& b = out.bytes;
    b = {'D', 'I', 'R', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0};
    b.resize(b.size() + payload_gap, 0);
    for (const DirMember& m : members) {
        out.payload_offsets.push_back(static_cast<std::uint32_t>(b.size()));
        base::put_bytes(b, m.payload);
    }
    out.index_offset = static_cast<std::uint32_t>(b.size());

    std::vector<std::uint8_t> index;
    base::put_u32le(index, 10);
    // One 32-bit slot for each of the 1024 hash values; zero marks an empty bucket, since the
    // first node starts at 4100.
    index.resize(4 + 4096, 0);
    std::map<std::uint32_t, std::size_t> chain_tail;  // bucket -> index position of the last node's next field
    for (std::size_t i = 0; i < members.size(); ++i) {
        const DirMember& m = members[i];
        const auto node = static_cast<std::uint32_t>(index.size());
        const std::uint32_t bucket = dir_name_hash(m.name);
        out.node_offsets.push_back(node);
        out.buckets.push_back(bucket);
        auto tail = chain_tail.find(bucket);
        if (tail == chain_tail.end()) {
            base::store_u32le(index.data() + 4 + 4 * bucket, node);
        } else {
            // The next field is a node's first, so the tail's own offset is the place to patch.
            // Members with equal hashes stay in input order.
            base::store_u32le(index.data() + tail->second, node);
        }
        chain_tail[bucket] = node;
        base::put_u32le(index, 0);
        base::put_u32le(index, out.payload_offsets[i]);
        base::put_u32le(index, static_cast<std::uint32_t>(m.payload.size()));
        index.insert(index.end(), m.name.begin(), m.name.end());
        index.push_back(0);
        while (index.size() % 4 != 0) index.push_back(0);
    }
    base::put_bytes(b, index);
    // Both header fields wait until the index is appended and the total size is known.
    base::store_u32le(b.data() + 4, static_cast<std::uint32_t>(b.size()));
    base::store_u32le(b.data() + 8, out.index_offset);
    return out;
}

std::vector<std::uint8_t> write_dir(std::span<const DirMember> members) { return write_dir_layout(members).bytes; }

}  // namespace kx::testkit
