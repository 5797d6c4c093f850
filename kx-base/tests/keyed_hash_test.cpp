// SipHash-2-4 and 1-3 against reference vectors, and the process key.
#include "kx/base/keyed_hash.hpp"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace kx::base {
namespace {

TEST(KeyedHash, SipHashReferenceVectorsAndOneKeyPerProcess) {
    SipKey key{};
    std::iota(key.begin(), key.end(), std::uint8_t{0});
    std::vector<std::uint8_t> message(15);
    std::iota(message.begin(), message.end(), std::uint8_t{0});
    // The reference implementation's outputs, read as little-endian words.
    EXPECT_EQ(siphash64(key, {}), 0x726fdb47dd0e0e31u);
    EXPECT_EQ(siphash64(key, message), 0xa129ca6149be45e5u);
    // SipHash-1-3, from a reference written apart from OpenSSL.
    EXPECT_EQ(siphash13_64(key, {}), 0xabac0158050fc4dcu);
    EXPECT_EQ(siphash13_64(key, message), 0xd320d86d2a519956u);
    EXPECT_EQ(&process_hash_key(), &process_hash_key());
    EXPECT_EQ(process_keyed_hash(message), siphash64(process_hash_key(), message));
}

}  // namespace
}  // namespace kx::base
