// Writer of mission terrain files: a raw deflate stream in a gzip frame whose
// trailer fields a test can set to wrong values.
#include "kx/testkit/mission_lev.hpp"

#include <stdexcept>

#include <zlib.h>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<std::uint8_t> write_mission_lev(std::span<const std::uint8_t> payload, const MissionLevOptions& options) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<std::uint8_t> stream(deflateBound(&z, static_cast<uLong>(payload.size())));
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = static_cast<uInt>(payload.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    const int status = deflate(&z, Z_FINISH);
    stream.resize(stream.size() - z.avail_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");

    std::vector<std::uint8_t> out;
    out.reserve(10 + stream.size() + options.bytes_after_stream + 8);
    for (std::uint8_t b : {std::uint8_t{0x1F}, std::uint8_t{0x8B}, std::uint8_t{0x08}, options.flags}) out.push_back(b);
    out.resize(out.size() + 5, 0);
    out.push_back(0xFF);
    kx::base::put_bytes(out, stream);
    out.resize(out.size() + options.bytes_after_stream, 0);
    kx::base::put_u32le(out, options.checksum.value_or(crc32_of(payload)));
    kx::base::put_u32le(out, options.stated_size.value_or(static_cast<std::uint32_t>(payload.size())));
    return out;
}

}  // namespace kx::testkit
