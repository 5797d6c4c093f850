// The zip writer: local headers with their data, the central directory and
// the end record, little-endian throughout.
#include "kx/testkit/zip_archive.hpp"

#include <stdexcept>

#include <zlib.h>

namespace kx::testkit {

namespace {

// Low byte first, and anything above 16 bits is dropped: 0x1234 becomes 34 12. Name and comment
// lengths pass through here, so they must stay below 65536.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// The negative window size makes zlib write a bare deflate stream, without its own header and
// checksum, which is the form that zip method 8 holds.
std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // deflateBound gives the largest size the result can have, so a single Z_FINISH call can
    // complete the stream.
    std::vector<std::uint8_t> out(deflateBound(&s, bytes.size()));
    s.next_in = const_cast<Bytef*>(bytes.data());
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    // The buffer was sized for the worst case, so it is cut to the bytes actually written.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

ZipLayout zip_layout(std::span<const ZipMember> members, std::string_view comment) {
    ZipLayout z;
    // Keeps each member's stored bytes so that the directory pass can repeat their sizes without
    // compressing again.
    std::vector<std::vector<std::uint8_t>> stored;
    for (const ZipMember& m : members) {
        z.local_offsets.push_back(static_cast<std::uint32_t>(z.bytes.size()));
        // Raw bytes win over the method; otherwise method 8 is deflated and any other method
        // stores the data unchanged. The checksum and the default uncompressed size still come
        // from m.data, even when raw bytes are given.
        stored.push_back(m.raw ? *m.raw : m.method == 8 ? raw_deflate(m.data) : m.data);
        put_text(z.bytes, "PK\x03\x04");
        put16(z.bytes, 20);
        put16(z.bytes, m.flags);
        put16(z.bytes, m.method);
        put32(z.bytes, 0);  // time and date
        put32(z.bytes, static_cast<std::uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size()))));
        // A size given by the member replaces only this field, here and in the directory; the
        // bytes that follow the header stay as they are.
        put32(z.bytes, m.compressed_size.value_or(static_cast<std::uint32_t>(stored.back().size())));
        put32(z.bytes, m.uncompressed_size.value_or(static_cast<std::uint32_t>(m.data.size())));
        put16(z.bytes, static_cast<std::uint32_t>(m.name.size()));
        put16(z.bytes, 0);
        put_text(z.bytes, m.name);
        z.bytes.insert(z.bytes.end(), stored.back().begin(), stored.back().end());
    }
    const auto directory = static_cast<std::uint32_t>(z.bytes.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        z.directory_offsets.push_back(static_cast<std::uint32_t>(z.bytes.size()));
        put_text(z.bytes, "PK\x01\x02");
        // The host goes in the high byte and version 20 (2.0) in the low one, so host 3 gives
        // 0x0314.
        put16(z.bytes, static_cast<std::uint32_t>(m.host) << 8 | 20);
        put16(z.bytes, 20);
        put16(z.bytes, m.flags);
        put16(z.bytes, m.method);
        put32(z.bytes, 0);
        put32(z.bytes, static_cast<std::uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size()))));
        put32(z.bytes, m.compressed_size.value_or(static_cast<std::uint32_t>(stored[i].size())));
        put32(z.bytes, m.uncompressed_size.value_or(static_cast<std::uint32_t>(m.data.size())));
        put16(z.bytes, static_cast<std::uint32_t>(m.name.size()));
        put16(z.bytes, 0);  // extra
        put16(z.bytes, 0);  // comment
        put16(z.bytes, 0);  // disk
        put16(z.bytes, 0);  // internal attributes
        // The upper half of the external attributes carries the Unix mode: octal 100644 is 0x81A4
        // and is written as 0x81A40000.
        put32(z.bytes, m.mode << 16);
        put32(z.bytes, z.local_offsets[i]);
        put_text(z.bytes, m.name);
    }
    // Must be taken before the end record is appended, or that record would count as part of the
    // directory.
    const auto directory_size = static_cast<std::uint32_t>(z.bytes.size()) - directory;
    z.end_offset = static_cast<std::uint32_t>(z.bytes.size());
    put_text(z.bytes, "PK\x05\x06");
    put16(z.bytes, 0);
    put16(z.bytes, 0);
    // The entry count appears twice, for this disk and for the whole archive; with a single disk
    // the two are equal.
    put16(z.bytes, static_cast<std::uint32_t>(members.size()));
    put16(z.bytes, static_cast<std::uint32_t>(members.size()));
    put32(z.bytes, directory_size);
    put32(z.bytes, directory);
    put16(z.bytes, static_cast<std::uint32_t>(comment.size()));
    put_text(z.bytes, comment);
    return z;
}

std::vector<std::uint8_t> zip_archive(std::span<const ZipMember> members, std::string_view comment) {
    return zip_layout(members, comment).bytes;
}

}  // namespace kx::testkit
