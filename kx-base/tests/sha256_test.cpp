/*
 * Checks digests of known messages, then that hashing in pieces, reusing a finished hasher and
 * copying one midway agree with the one-call digest; the byte helpers are tested here too.
 */
#include "kx/base/sha256.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::base {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(to_hex(Sha256::digest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(to_hex(Sha256::digest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, StreamingEqualsOneShotAndResets) {
    Sha256 h;
    h.update("a");
    h.update("bc");
    EXPECT_EQ(h.finish(), Sha256::digest("abc"));
    // finish() has already started a new message, so nothing of "abc" may show in the next digest.
    h.update("");
    EXPECT_EQ(h.finish(), Sha256::digest(""));
}

TEST(Sha256, CopyResumesIndependently) {
    Sha256 h;
    h.update("ab");
    Sha256 resumed = h.copy();
    // Both go on from "ab", and neither may see the other's next byte.
    h.update("x");
    resumed.update("c");
    EXPECT_EQ(resumed.finish(), Sha256::digest("abc"));
    EXPECT_EQ(h.finish(), Sha256::digest("abx"));
}

TEST(Bytes, LittleEndianRoundTrip) {
    std::vector<std::uint8_t> out;
    put_u16le(out, 0x1234);
    put_u32le(out, 0xDEADBEEF);
    put_u64le(out, 0x0102030405060708ULL);
    // 2 + 4 + 8 bytes, which puts the three values at offsets 0, 2 and 6.
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[0], 0x34);
    EXPECT_EQ(load_u16le(out.data()), 0x1234);
    EXPECT_EQ(load_u32le(out.data() + 2), 0xDEADBEEFu);
    EXPECT_EQ(load_u64le(out.data() + 6), 0x0102030405060708ULL);
}

}  // namespace
}  // namespace kx::base
