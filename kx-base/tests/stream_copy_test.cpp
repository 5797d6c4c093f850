#include "kx/base/stream_copy.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every length around a line, from every place in a line on either side:
// the bytes copied are the source's, and no byte before or after the copy
// changes.
TEST(CopyStreaming, WritesExactlyTheSourceBytesFromAnyPlace) {
    constexpr std::size_t kRoom = 8192;
    std::vector<std::uint8_t> source(kRoom);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 31 + 7);
    alignas(64) static std::uint8_t target[kRoom + 256];
    for (const std::size_t length : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 127u, 128u, 129u, 191u, 1288u, 4113u}) {
        for (std::size_t to = 0; to < 64; to += 7) {
            for (const std::size_t from : {0u, 1u, 8u, 33u}) {
                std::fill(std::begin(target), std::end(target), std::uint8_t{0xA5});
                kx::base::copy_streaming(target + 64 + to, source.data() + from, length);
                for (std::size_t i = 0; i < sizeof target; ++i) {
                    const bool inside = i >= 64 + to && i < 64 + to + length;
                    const std::uint8_t expected = inside ? source[from + i - 64 - to] : std::uint8_t{0xA5};
                    ASSERT_EQ(target[i], expected)
                        << "length " << length << ", to +" << to << ", from +" << from << ", byte " << i;
                }
            }
        }
    }
}

}  // namespace
