/*
 * Passes a payload through the mission level writer and unpacks the result with zlib, first as
 * written and then with a wrong checksum, which the decoder must reject.
 */
#include "kx/testkit/mission_lev.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kx::testkit {
namespace {

// zlib's own gzip decoder, which checks the trailer's CRC-32 and length.
int gunzip(std::vector<std::uint8_t> file, std::vector<std::uint8_t>& out) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib accept a gzip wrapper only.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Z_STREAM_ERROR;
    z.next_in = file.data();
    z.avail_in = static_cast<uInt>(file.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    // The size of out on entry is the room available; on return it is the number of bytes decoded.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return status;
}

TEST(MissionLevWriter, WritesARealGzipMember) {
    std::vector<std::uint8_t> payload(5000);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i % 251);
    std::vector<std::uint8_t> out(payload.size() + 16);
    ASSERT_EQ(gunzip(write_mission_lev(payload), out), Z_STREAM_END);
    EXPECT_EQ(out, payload);

    // The first call shrank out to 5000 bytes, so its spare room is restored before it is used
    // again.
    out.assign(payload.size() + 16, 0);
    const auto bad = write_mission_lev(payload, {.checksum = crc32_of(payload) + 1});
    EXPECT_EQ(gunzip(bad, out), Z_DATA_ERROR);
}

}  // namespace
}  // namespace kx::testkit
