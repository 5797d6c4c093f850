/*
 * Writes a three-member archive and reads its raw words back to check the total size, the payload
 * offsets, the place of the index and the chain between two members of the same name.
 */
#include "kx/testkit/dir_archive.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::testkit {
namespace {

TEST(DirArchiveWriter, LaysOutHeaderPayloadsAndChains) {
    // Members sharing a bucket are chained in the order given.
    const std::vector<DirMember> members = {{"abc", {1, 2, 3}}, {"abc", {}}, {"z", {9}}};
    auto layout = write_dir_layout(members, 2);
    const auto& b = layout.bytes;
    EXPECT_EQ(base::load_u32le(b.data() + 4), b.size());
    EXPECT_EQ(layout.index_offset, 12u + 2 + 3 + 1);
    // The empty second member takes no room, so the third also starts at 17; its one byte ends at
    // 18, where the index begins.
    EXPECT_EQ(layout.payload_offsets, (std::vector<std::uint32_t>{14, 17, 17}));
    EXPECT_EQ(base::load_u32le(b.data() + layout.index_offset), 10u);
    EXPECT_EQ(base::load_u32le(b.data() + layout.bucket_head(683)), 4100u);
    // The first field of a node leads to the next node of its bucket, and 0 ends the chain.
    EXPECT_EQ(base::load_u32le(b.data() + layout.node_field(0, 0)), layout.node_offsets[1]);
    EXPECT_EQ(base::load_u32le(b.data() + layout.node_field(1, 0)), 0u);
    EXPECT_EQ(layout.node_offsets, (std::vector<std::uint32_t>{4100, 4116, 4132}));
    EXPECT_EQ((b.size() - layout.index_offset) % 4, 0u);
}

}  // namespace
}  // namespace kx::testkit
