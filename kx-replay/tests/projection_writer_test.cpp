/*
 * Checks that a ProjectionWriter yields one and the same byte stream however it is set up:
 * recording names, not recording, feeding a digest, or leaving long fields where they lie. The
 * tests run one set of writes through two writers and compare the results with a plain writer's
 * bytes. Others check that the recorded entries cover the stream without gaps and that field_at
 * maps a position back to its entry. The tests index into sample_projection's fields, so a change
 * to its order or widths moves their expected numbers.
 */
#include "kx/replay/projection_writer.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace kx::replay {
namespace {

// A small projection with every width, a zero-element group, two-index and
// tagged names, written the way the projection routines write.
void sample_projection(ProjectionWriter& w, std::size_t elements) {
    // Without elements the sample takes 77 bytes in ten fields; each element adds one field of
    // four bytes.
    put_bytes(w, "schema.magic", std::array<std::uint8_t, 4>{'K', 'X', 'H', 'S'});
    put_u32(w, "schema.version", 37);
    put_u32(w, "cpu.word_count", static_cast<std::uint32_t>(elements));
    // The four bytes of the first word all differ, so a wrong byte order cannot go unnoticed.
    for (std::size_t i = 0; i < elements; ++i) put_u32(w, field_name(w, "cpu.words[{}]", i), 0x01020304u + i);
    put_flag(w, "manual_selection.locked", true);
    put_u64(w, "profile", 0x0000'0002'4B58'4853ull);
    put_bytes(w, "configuration.digest", std::array<std::uint8_t, 32>{7});
    put_bytes(w, "girder_bank[0].source", std::span<const std::uint8_t>());
    put_bytes(w, "terrain.indexed_digest", std::array<std::uint8_t, 16>{9});
    put_i32(w, field_name(w, "ammo[{}][{}]", 48, 5), -1);
    put_u32(w, "registry.pending278", 278);
}

TEST(ProjectionWriter, RecordingOnAndOffWriteTheSameBytesAndOnlyRecordingNamesThem) {
    for (const std::size_t elements : {0u, 3u}) {
        ProjectionWriter named(true);
        ProjectionWriter fast(false);
        sample_projection(named, elements);
        sample_projection(fast, elements);
        EXPECT_EQ(named.bytes(), fast.bytes());
        EXPECT_TRUE(fast.fields().empty());

        // Every byte belongs to exactly one entry, in stream order.
        std::uint64_t end = 0;
        for (const ProjectionField& f : named.fields()) {
            // Each entry has to start where the one before it ended, which rules out both gaps and
            // overlaps; the final total rules out unnamed bytes at the end.
            EXPECT_EQ(f.offset, end) << f.name;
            end += f.length;
        }
        EXPECT_EQ(end, named.bytes().size());
        // The zero-element group leaves its count and no element.
        EXPECT_EQ(named.fields().size(), 10 + elements);
    }
}

TEST(ProjectionWriter, NamesAreKeptExactlyAndValuesAreLittleEndian) {
    ProjectionWriter w(true);
    sample_projection(w, 1);
    const auto& f = w.fields();
    // With one element the fields after the count are shifted by one: the word is field 3, the
    // empty source field 7 and the ammo entry field 9.
    EXPECT_EQ(f[3].name, "cpu.words[0]");
    EXPECT_EQ(f[9].name, "ammo[48][5]");
    EXPECT_EQ(f[10].name, "registry.pending278");
    EXPECT_EQ(f[7].name, "girder_bank[0].source");
    EXPECT_EQ(f[7].length, 0u);
    EXPECT_EQ(f[7].offset, f[8].offset);
    const std::vector<std::uint8_t>& b = w.bytes();
    // Magic, version and count take the first 12 bytes, so the element 0x01020304 starts at byte
    // 12, low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 12, b.begin() + 16), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + f[9].offset, b.begin() + f[9].offset + 4),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ProjectionWriter, LookupFindsTheFieldOfEveryByteOfOneEightSixteenAndThirtyTwoByteFields) {
    ProjectionWriter w(true);
    sample_projection(w, 2);
    const auto& f = w.fields();
    const auto name_at = [&](std::uint64_t position) -> std::string {
        // field_at returns an optional index, and index 0 is a valid result, so presence is what
        // gets tested.
        const auto i = field_at(f, position);
        return i ? f[*i].name : "none";
    };
    for (const auto* name : {"manual_selection.locked", "profile", "configuration.digest", "terrain.indexed_digest"}) {
        const auto it = std::ranges::find(f, std::string(name), &ProjectionField::name);
        ASSERT_NE(it, f.end());
        for (std::uint64_t p = it->offset; p < it->offset + it->length; ++p) EXPECT_EQ(name_at(p), name) << p;
    }
    // A zero-length field holds no byte: its position is the next field's.
    EXPECT_EQ(name_at(f[8].offset), "terrain.indexed_digest");
    // The stream's size is one past its last byte, so no field is found there.
    EXPECT_EQ(name_at(w.bytes().size()), "none");
    EXPECT_EQ(field_at({}, 0), std::nullopt);
}

// Small fields past the stage's size, two long planes among them.
// Two planes long enough to be hashed or left in place, between and after
// short fields.
struct PlaneStream {
    std::vector<std::uint8_t> plane = std::vector<std::uint8_t>(40'000);
    PlaneStream() {
        // The pattern runs through all 256 byte values before it repeats, so bytes that are
        // shifted by a few places no longer match.
        for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    void operator()(ProjectionWriter& w) const {
        sample_projection(w, 3);
        put_bytes(w, "terrain.rows", plane);
        // These add 1'200 bytes in short writes. From i = 256 the product wraps modulo 2^32, which
        // is well defined for unsigned values.
        for (std::uint32_t i = 0; i < 300; ++i) put_u32(w, field_name(w, "turn[{}]", i), i * 0x01010101u);
        put_bytes(w, "terrain.material.rows", std::span(plane).first(20'000));
        // This key and the 77 bytes of the empty sample are all that follows the last plane: 80
        // bytes, well under the 200 the digest test allows to be waiting.
        put_bytes(w, "terrain.key", std::array<std::uint8_t, 3>{1, 2, 3});
        sample_projection(w, 0);
    }
};

TEST(ProjectionWriter, ADigestingWriterHashesExactlyTheStreamItWouldKeep) {
    const PlaneStream stream;
    ProjectionWriter kept(false);
    stream(kept);
    base::Sha256 digest;
    // The buffer handed over is already filled, so old contents that leaked into the stream would
    // change the digest.
    ProjectionWriter digesting(digest, std::vector<std::uint8_t>(64, 0xEE));
    stream(digesting);
    EXPECT_EQ(digesting.size(), kept.size());
    EXPECT_EQ(kept.size(), kept.bytes().size());
    // Only the fields after the last plane wait for the digest.
    EXPECT_LT(digesting.bytes().size(), 200u);
    // Must run before digest.finish(), because the last short fields are still waiting in the
    // writer and would be missing from the hash.
    digesting.finish_digest();
    EXPECT_TRUE(digesting.bytes().empty());
    EXPECT_EQ(digest.finish(), base::Sha256::digest(kept.bytes()));
}

TEST(ProjectionWriter, LongFieldsLeftInPlaceKeepTheirPlaceInTheStream) {
    std::vector<std::uint8_t> plane(20'000), other(16'384);
    // The two planes repeat at different periods, 253 and 241, so swapping them would change the
    // stream.
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i % 253);
    for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<std::uint8_t>(i % 241);
    const auto write = [&](ProjectionWriter& w) {
        sample_projection(w, 3);
        put_bytes(w, "terrain.rows", plane);
        put_bytes(w, "terrain.material.rows", other);  // straight after the one before
        // This array is a temporary that is gone after the call, while the pieces are read later,
        // so a short field has to be copied by the writer.
        put_bytes(w, "short", std::array<std::uint8_t, 3>{1, 2, 3});
        put_bytes(w, "terrain.late", plane);  // the stream ends with it
    };
    ProjectionWriter kept(false);
    write(kept);
    ProjectionWriter left(ProjectionWriter::LeaveLongFields{}, std::vector<std::uint8_t>(7, 1), 64);
    write(left);
    EXPECT_EQ(left.size(), kept.size());
    std::vector<std::uint8_t> stream;
    for (const auto piece : left.stream_pieces()) stream.insert(stream.end(), piece.begin(), piece.end());
    EXPECT_EQ(stream, kept.bytes());
    // Only the short fields are held: 89 bytes of sample and the 3 bytes written between the
    // planes, 92 in all.
    EXPECT_EQ(left.bytes().size(), kept.size() - 2 * plane.size() - other.size());
    // Piece 0 is the sample's short fields and piece 1 the first plane. Equal addresses show that
    // it was not copied, so the plane has to outlive any use of the pieces.
    EXPECT_EQ(left.stream_pieces()[1].data(), plane.data());  // read where it lies
}

}  // namespace
}  // namespace kx::replay
