#include "kx/base/huge_pages.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Mapping pages in ahead of writing them changes no byte: not what a buffer
// holds already, nor its neighbours' bytes on the pages it shares, and a
// span that covers no whole page is left alone.
TEST(PopulatePages, MapsInAheadWithoutChangingAByte) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(1 << 20);
    for (std::size_t i = 0; i < 300'000; ++i) buffer.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    std::vector<std::uint8_t> small{1, 2, 3};

    kx::base::populate_pages(buffer.data(), buffer.capacity());
    kx::base::populate_pages(buffer.data() + 1, 100);
    kx::base::populate_pages(small.data(), small.size());

    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 7 + 1)) << "byte " << i;
    EXPECT_EQ(small, (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
