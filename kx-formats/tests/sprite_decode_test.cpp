/*
 * Checks the decoder that unpacks a sprite's compressed groups and maps their bytes to palette
 * slots. A SpriteSpec is written to bytes and parsed into a layout, and SpriteDecoder::create or
 * reset checks that layout and the remap table before any group is asked for. group then decodes
 * on demand and keeps the result, which the decompressions counter and the data pointers make
 * visible. Faults in descriptors therefore show up at create, and faults in the streams at group.
 * Decoded groups can be shared between copies of a decoder, and a reset must respect that.
 */
#include "kx/formats/sprite_decode.hpp"

#include <numeric>

#include <gtest/gtest.h>

#include "kx/formats/sprite_frame.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::formats {
namespace {

using testkit::SpriteSpec;

// Owns the bytes so the views of envelope and layout stay valid.
struct Parsed {
    // Moving a Parsed keeps the layout's views good, because a moved vector hands over its heap
    // buffer. The layout of a copy would still view the bytes of the source.
    std::vector<std::uint8_t> bytes;
    SpriteLayout layout;
};

Parsed parse(const SpriteSpec& spec, SpriteProfile profile = SpriteProfile::Packed80) {
    Parsed p;
    p.bytes = testkit::write_sprite(spec);
    auto envelope = SpriteEnvelope::parse_with_profile(p.bytes, profile);
    // EXPECT is used because ASSERT returns without a value, which a function with a result cannot
    // do. The streamed text is evaluated on failure alone, so error() is not called on a success.
    EXPECT_TRUE(envelope) << envelope.error().to_string();
    auto layout = SpriteLayout::parse_with_profile(*envelope, profile);
    EXPECT_TRUE(layout) << layout.error().to_string();
    p.layout = *layout;
    return p;
}

std::vector<std::uint8_t> identity_plus(std::size_t entries, std::uint8_t offset) {
    std::vector<std::uint8_t> t(entries);
    // Stored value v sits at index v - 1 and so maps to v + offset: with offset 100, 1 gives 101
    // and 80 gives 180.
    for (std::size_t i = 0; i < entries; ++i) t[i] = static_cast<std::uint8_t>(i + 1 + offset);
    return t;
}

TEST(SpriteDecoder, DecodesRemapsAndCachesAGroup) {
    SpriteSpec spec;
    // 1, 2, then a short copy of three at distance 2, then 0 (transparent), 80.
    spec.groups = {{{1, 2, 0x88, 0x01, 0, 80, 0x80, 0x00}, 7, 0}};
    // One more byte follows the terminator. The compressed length of 8 below shows that decoding
    // stops at the terminator and not at the blob's end.
    spec.blob_tail = {0x7F};
    const Parsed p = parse(spec);
    const auto remap = identity_plus(80, 100);
    auto decoder = SpriteDecoder::create(p.layout, remap);
    ASSERT_TRUE(decoder) << decoder.error().to_string();
    auto g = decoder->group(0);
    ASSERT_TRUE(g) << g.error().to_string();
    // The copy repeats 1, 2, 1, so the plain bytes are 1, 2, 1, 2, 1, 0, 80. Each nonzero one
    // gains 100 and the 0 stays 0.
    EXPECT_EQ(std::vector<std::uint8_t>(g->bytes.begin(), g->bytes.end()),
              (std::vector<std::uint8_t>{101, 102, 101, 102, 101, 0, 180}));
    EXPECT_EQ(g->source_offset, 0u);
    EXPECT_EQ(g->compressed_length, 8u);
    EXPECT_EQ(decoder->decompressions(), 1u);
    auto again = decoder->group(0);
    ASSERT_TRUE(again);
    // The same address and an unchanged counter show that the second call returns the kept bytes.
    EXPECT_EQ(again->bytes.data(), g->bytes.data());
    EXPECT_EQ(decoder->decompressions(), 1u);
}

// A long group of runs and repeats at every distance: each byte is the
// stored byte's slot, as mapping the plainly decoded bytes one at a time gives.
TEST(SpriteDecoder, LongGroupMapsEveryByte) {
    std::vector<std::uint8_t> data(40'000);
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same data on each run, so a
        // failure can be repeated.
        state = state * 1'103'515'245u + 12'345u;
        const std::size_t back = 1 + (state >> 20) % 70;
        // About three bytes in four copy one from 1 to 70 places back, which gives the compressor
        // repeats to find. The rest are fresh values from 0 to 80, the range of the profile. The
        // test i >= back keeps the index from running below zero.
        data[i] = i >= back && (state >> 8) % 4 != 0 ? data[i - back] : static_cast<std::uint8_t>((state >> 12) % 81);
    }
    SpriteSpec spec;
    spec.groups = {{testkit::ostrel_compress(data), static_cast<std::uint32_t>(data.size()), 0}};
    const Parsed p = parse(spec);
    const auto remap = identity_plus(80, 100);
    auto decoder = SpriteDecoder::create(p.layout, remap);
    ASSERT_TRUE(decoder) << decoder.error().to_string();
    auto g = decoder->group(0);
    ASSERT_TRUE(g) << g.error().to_string();
    std::vector<std::uint8_t> expected;
    for (std::uint8_t b : data) expected.push_back(b == 0 ? 0 : remap[b - 1]);
    EXPECT_EQ(std::vector<std::uint8_t>(g->bytes.begin(), g->bytes.end()), expected);
}

TEST(SpriteDecoder, GroupReadByManyFramesIsDecodedOnce) {
    std::vector<testkit::SpriteFramePixels> frames;
    for (std::uint8_t k = 0; k < 8; ++k) frames.push_back({0, 0, 4, 2, std::vector<std::uint8_t>(8, k + 1)});
    SpriteSpec spec = testkit::packed_sprite(frames, 4);  // two groups of four frames
    const Parsed p = parse(spec);
    auto decoder = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_TRUE(decoder);
    for (int round = 0; round < 3; ++round) {
        for (std::int32_t k = 0; k < 8; ++k) {
            // With eight frames a step of 65536 / 8 = 8192 in phase moves on by one frame, so
            // phase k * 8192 selects frame k.
            auto f = sprite_frame::decode_frame(*decoder, k * 8192);
            ASSERT_TRUE(f) << f.error().to_string();
            EXPECT_EQ(f->index, k);
            EXPECT_EQ(f->group, static_cast<std::size_t>(k / 4));
            EXPECT_EQ(f->pixels[0], k + 1);
        }
    }
    // Three rounds of eight frames make 24 reads, but just two groups exist and each is unpacked
    // once.
    EXPECT_EQ(decoder->decompressions(), 2u);
}

TEST(SpriteDecoder, ConstructionChecks) {
    SpriteSpec spec;
    // Both streams hold a terminator alone and declare zero bytes. The last field of a group is
    // its cache word, and the 7 in group 1 is refused at creation.
    spec.groups = {{{0x80, 0x00}, 0, 0}, {{0x80, 0x00}, 0, 7}};
    auto p = parse(spec);
    auto e = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(),
              "invalid or unsupported packed SPR group: UnsupportedCacheWord { group: 1, word: 7 }");

    spec.groups = {{{0x80, 0x00}, 0, 0}};
    p = parse(spec);
    // A source offset at the blob's end.
    SpriteLayout moved = p.layout;
    // The patch goes into a separate table because p.layout is used again below. The blob is two
    // bytes long, so offset 2 is the first one outside it.
    std::vector<std::uint8_t> table(moved.group_table.begin(), moved.group_table.end());
    table[0] = 2;
    moved.group_table = table;
    e = SpriteDecoder::create(moved, identity_plus(80, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "InvalidSourceOffset { group: 0, offset: 2, blob_bytes: 2 }");

    // With 79 entries, values 1 to 79 are covered and 80 is the first without a mapping. The table
    // is checked at creation, even though the one group holds no pixels.
    e = SpriteDecoder::create(p.layout, identity_plus(79, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "MissingProfileMapping { index: 80 }");

    SpriteLayout unpacked = p.layout;
    unpacked.profile = SpriteProfile::ThemeUnpacked80;
    e = SpriteDecoder::create(unpacked, identity_plus(80, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "UnsupportedMarker(32776)");
}

TEST(SpriteDecoder, Packed16NeedsSixteenMappings) {
    SpriteSpec spec;
    spec.palette_count = 16;
    const Parsed p = parse(spec, SpriteProfile::Packed16);
    auto e = SpriteDecoder::create(p.layout, identity_plus(15, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "MissingProfileMapping { index: 16 }");
    EXPECT_TRUE(SpriteDecoder::create(p.layout, identity_plus(16, 0)));
}

TEST(SpriteDecoder, TotalDecodedBound) {
    SpriteSpec spec;
    // The declared sizes add up to exactly 16,777,216, which is still allowed. The streams produce
    // nothing, so creation goes by the declared sizes and does not unpack anything.
    spec.groups = {{{0x80, 0x00}, 16'000'000, 0}, {{0x80, 0x00}, 777'216, 0}};
    Parsed p = parse(spec);
    auto ok = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_TRUE(ok);
    spec.groups[1].decoded_size += 1;
    p = parse(spec);
    auto e = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "TotalDecodedLimitExceeded(16777217)");
    // The bound is checked before each descriptor too.
    spec.groups = {{{0x80, 0x00}, 16'777'217, 0}, {{0x80, 0x00}, 0, 5}};
    p = parse(spec);
    e = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_FALSE(e);
    EXPECT_EQ(debug_form(e.error()), "TotalDecodedLimitExceeded(16777217)");
}

TEST(SpriteDecoder, ZeroGroups) {
    const Parsed p = parse(SpriteSpec{});
    auto d = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    ASSERT_TRUE(d);
    auto g = d->group(0);
    ASSERT_FALSE(g);
    EXPECT_EQ(debug_form(g.error()), "GroupOutOfRange { index: 0, groups: 0 }");
}

TEST(SpriteDecoder, GroupErrors) {
    SpriteSpec spec;
    spec.groups = {
        {{1, 81, 0x80, 0x00}, 2, 0},  // a value beyond the profile
        {{1, 2}, 3, 0},               // no terminator of its own
        {{0x80, 0x00}, 0, 0},
    };
    const Parsed p = parse(spec);
    auto d = SpriteDecoder::create(p.layout, identity_plus(80, 0));
    // Creation succeeds although two of the streams are bad, since their contents are not looked
    // at until group is called.
    ASSERT_TRUE(d);
    auto g = d->group(0);
    ASSERT_FALSE(g);
    EXPECT_EQ(
        g.error().to_string(),
        "invalid or unsupported packed SPR group: StoredIndexOutsideProfile { offset: 1, index: 81, maximum: 80 }");
    // A failed group stays undecoded and is tried again.
    EXPECT_FALSE(d->group(0));
    // Failed attempts count as well: two calls for group 0 give two decompressions.
    EXPECT_EQ(d->decompressions(), 2u);
    EXPECT_FALSE(d->groups()[0].decoded);
    // Group 1's stream runs on into group 2's terminator, which ends it short.
    g = d->group(1);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().to_string(),
              "invalid or unsupported packed SPR group: Compression(OutputLengthMismatch { expected: 3, actual: 2 })");
}

TEST(SpriteDecoder, RemapTableLongerThanACompactPaletteIsAPaletteError) {
    SpriteSpec spec;
    spec.groups = {{{1, 0x80, 0x00}, 1, 0}};
    const Parsed p = parse(spec);
    auto d = SpriteDecoder::create(p.layout, std::vector<std::uint8_t>(256, 1));
    // Creation asks for at least 80 entries and sets no upper bound here. The limit of 255 applies
    // when a group is mapped, so the error appears there.
    ASSERT_TRUE(d);
    auto g = d->group(0);
    ASSERT_FALSE(g);
    EXPECT_EQ(debug_form(g.error()), "Palette(TooManyMappings { entries: 256 })");
}

TEST(SpriteDecoder, ResetWritesAgainOnlyTheGroupsNoCopyHolds) {
    SpriteSpec first;
    first.groups = {{{1, 2, 3, 4, 0x80, 0x00}, 4, 0}};
    SpriteSpec second;
    second.groups = {{{5, 6, 0x80, 0x00}, 2, 0}, {{7, 0x80, 0x00}, 1, 0}};
    const Parsed a = parse(first), b = parse(second);
    const auto bytes = [](const DecodedGroup& g) { return std::vector<std::uint8_t>(g.bytes.begin(), g.bytes.end()); };

    auto d = SpriteDecoder::create(a.layout, std::vector<std::uint8_t>(256, 1));
    ASSERT_TRUE(d);
    ASSERT_FALSE(d->group(0));  // a remap too long for a compact palette
    // A decoder whose group failed can be reset and used again with a shorter table.
    ASSERT_TRUE(d->reset(a.layout, identity_plus(80, 0)));
    auto g = d->group(0);
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_EQ(bytes(*g), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // The second layout's first group is written where the first one's was.
    const std::uint8_t* first_bytes = g->bytes.data();
    ASSERT_TRUE(d->reset(b.layout, identity_plus(80, 10)));
    ASSERT_EQ(d->groups().size(), 2u);
    const auto h = d->group(0), k = d->group(1);
    ASSERT_TRUE(h && k);
    // The new table adds 10, so 5, 6 and 7 come out as 15, 16 and 17. The address below matches
    // because nothing else held the old group.
    EXPECT_EQ(bytes(*h), (std::vector<std::uint8_t>{15, 16}));
    EXPECT_EQ(bytes(*k), (std::vector<std::uint8_t>{17}));
    EXPECT_EQ(h->bytes.data(), first_bytes);

    // Groups a copy shares keep their bytes through the other's reset.
    SpriteDecoder copy = *d;
    ASSERT_TRUE(d->reset(a.layout, identity_plus(80, 0)));
    g = d->group(0);
    ASSERT_TRUE(g);
    EXPECT_EQ(bytes(*g), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const auto kept = copy.group(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes.data(), h->bytes.data());
    EXPECT_EQ(bytes(*kept), (std::vector<std::uint8_t>{15, 16}));

    // A refused layout leaves no groups.
    const auto refused = d->reset(b.layout, identity_plus(79, 0));
    ASSERT_FALSE(refused);
    EXPECT_EQ(debug_form(refused.error()), "MissingProfileMapping { index: 80 }");
    // A failed reset does not fall back to the previous layout: the groups decoded before it are
    // gone from d.
    EXPECT_TRUE(d->groups().empty());
}

TEST(SpriteDecodeError, AllocationTexts) {
    SpriteDecodeError e;
    e.kind = SpriteDecodeError::Kind::AllocationFailed;
    EXPECT_EQ(e.to_string(), "SPR decoder allocation failed; release other decoded resources and retry");
    // An allocation failure inside the decompressor is lifted out of its wrapper and reads the
    // same as one in the decoder itself. Other compression errors keep the nested form.
    e.kind = SpriteDecodeError::Kind::Compression;
    e.compression.kind = PrefixDecodeError::Kind::AllocationFailed;
    EXPECT_EQ(e.to_string(), "SPR decoder allocation failed; release other decoded resources and retry");
    e.compression.kind = PrefixDecodeError::Kind::MissingTerminator;
    EXPECT_EQ(e.to_string(), "invalid or unsupported packed SPR group: Compression(MissingTerminator)");
}

}  // namespace
}  // namespace kx::formats
