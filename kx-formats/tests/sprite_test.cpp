/*
 * Tests the sprite record's outer envelope and the `decode_ostrel_prefix` decompressor, including
 * which error wins when an input is wrong in several ways. In the compressed streams a byte below
 * 0x80 is a literal, and a byte from 0x80 up starts a short copy of two bytes, a long copy of
 * three, or the terminator 0x80 0x00. The decoder is told the output size in advance, must meet
 * the terminator, and hands back the input after it. Streams are written by hand for exact offsets
 * and limits, and by the testkit compressor for round trips.
 */
#include "kx/formats/sprite.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::formats {
namespace {

using testkit::SpriteSpec;
using PKind = PrefixDecodeError::Kind;

// The one-letter name fixes the offsets: the palette starts at 14, and with 80 colours the body
// starts at 14 + 240 = 254.
std::vector<std::uint8_t> minimal_sprite(std::uint16_t marker, std::uint16_t count, std::vector<std::uint8_t> body) {
    SpriteSpec spec;
    spec.name = "s";
    spec.marker = marker;
    spec.palette_count = count;
    auto bytes = testkit::write_sprite_layout(spec);
    // Replace the generated body with the given one.
    bytes.bytes.resize(bytes.body_offset);
    bytes.bytes.insert(bytes.bytes.end(), body.begin(), body.end());
    testkit::patch_u32(bytes.bytes, 4, static_cast<std::uint32_t>(bytes.bytes.size()));
    return bytes.bytes;
}

TEST(SpriteEnvelope, ParsesUnderEachProfile) {
    const struct {
        SpriteProfile profile;
        std::uint16_t marker, count;
    } cases[] = {
        {SpriteProfile::Packed80, 0xC008, 80},        {SpriteProfile::Packed16, 0xC008, 16},
        {SpriteProfile::ThemePacked32, 0xC008, 32},   {SpriteProfile::ThemeUnpacked80, 0x8008, 80},
        {SpriteProfile::ThemeUnpacked32, 0x8008, 32},
    };
    for (const auto& c : cases) {
        const auto bytes = minimal_sprite(c.marker, c.count, {1, 2, 3});
        auto e = SpriteEnvelope::parse_with_profile(bytes, c.profile);
        ASSERT_TRUE(e) << debug_form(c.profile) << ": " << e.error().to_string();
        EXPECT_EQ(e->marker, c.marker);
        EXPECT_EQ(e->palette_count, c.count);
        EXPECT_EQ(e->palette.size(), 3u * c.count);
        // 13 bytes of header and name terminator, 1 byte of name, then 3 bytes a colour.
        EXPECT_EQ(e->body_offset, 13u + 1 + 3u * c.count);
        EXPECT_EQ(e->body.size(), 3u);
        EXPECT_EQ(e->record_length, bytes.size());
        EXPECT_EQ(e->body.data(), bytes.data() + e->body_offset);
    }
}

TEST(SpriteEnvelope, MarkerAndPaletteMustMatchTheProfile) {
    const auto unpacked = minimal_sprite(0x8008, 80, {1});
    auto e = SpriteEnvelope::parse(unpacked);
    ASSERT_FALSE(e);
    // 32776 is 0x8008. `parse` without a profile accepts marker 0xC008 with 80 colours, so the
    // unpacked marker fails here though the palette count fits.
    EXPECT_EQ(e.error().to_string(), "invalid or unsupported SPR envelope: UnsupportedMarker(32776)");
    EXPECT_TRUE(SpriteEnvelope::parse_with_profile(unpacked, SpriteProfile::ThemeUnpacked80));
    auto count = SpriteEnvelope::parse_with_profile(unpacked, SpriteProfile::ThemeUnpacked32);
    ASSERT_FALSE(count);
    EXPECT_EQ(debug_form(count.error()), "UnsupportedPaletteCount(80)");
}

TEST(SpriteEnvelope, HeaderErrors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* debug;
    };
    // Declares 256 bytes (00 01 00 00) and fills the rest with 'a', so no NUL ends the name. The
    // marker bytes are wrong as well, which pins that the name error is reported first.
    std::vector<std::uint8_t> long_name = {'S', 'P', 'R', 0x1A, 0, 1, 0, 0};
    long_name.resize(256, 'a');
    // The order of the checks shows in these cases. A declared length of 13 is refused and 14 is
    // the least accepted. 01 00 40 00 is 4,194,305, refused as too large with just 8 bytes
    // present, so the limit is tested before the record's bytes are asked for. With 14 declared,
    // the 6 bytes after offset 8 are requested and 1 is there.
    const std::vector<Case> cases = {
        {{'S', 'P', 'R'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 3 })"},
        {{'S', 'P', 'R', 0x1B}, "WrongSignature"},
        {{'S', 'P', 'R', 0x1A, 1}, "Truncated(Truncated { offset: 4, requested: 4, remaining: 1 })"},
        {{'S', 'P', 'R', 0x1A, 13, 0, 0, 0, 0, 0, 0, 0, 0}, "InvalidDeclaredLength(13)"},
        {{'S', 'P', 'R', 0x1A, 1, 0, 0x40, 0}, "RecordTooLarge(4194305)"},
        {{'S', 'P', 'R', 0x1A, 14, 0, 0, 0, 0}, "Truncated(Truncated { offset: 8, requested: 6, remaining: 1 })"},
        {long_name, "UnterminatedOrExcessiveName"},
        {minimal_sprite(0xC008, 80, {}), "EmptyOpaqueTail"},
    };
    for (const auto& c : cases) {
        auto e = SpriteEnvelope::parse(c.bytes);
        ASSERT_FALSE(e) << c.debug;
        EXPECT_EQ(debug_form(e.error()), c.debug);
    }
    // A palette cut short by the record length.
    auto short_palette = minimal_sprite(0xC008, 80, {1});
    short_palette.resize(100);
    // The length must shrink with the data. Left at 255, it would fail earlier, at offset 8, for
    // want of the whole record; at 100 the parser gets as far as the palette at 14, which needs
    // 240 bytes and has 86.
    testkit::patch_u32(short_palette, 4, 100);
    auto e = SpriteEnvelope::parse(short_palette);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().kind, SpriteError::Kind::Truncated);
    EXPECT_EQ(e.error().truncated.offset, 14u);
    EXPECT_EQ(e.error().truncated.requested, 240u);
}

TEST(SpriteEnvelope, NameBound) {
    SpriteSpec spec;
    // 127 characters plus the NUL make 128 bytes, the largest name field; one more character
    // leaves no room for the NUL.
    spec.name = std::string(127, 'n');
    auto ok = SpriteEnvelope::parse(testkit::write_sprite(spec));
    ASSERT_TRUE(ok) << ok.error().to_string();
    EXPECT_EQ(ok->name.size(), 127u);
    spec.name.push_back('n');
    auto e = SpriteEnvelope::parse(testkit::write_sprite(spec));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), "invalid or unsupported SPR envelope: UnterminatedOrExcessiveName");
}

TEST(SpriteEnvelope, PrefixAndTrailingBytes) {
    auto bytes = minimal_sprite(0xC008, 16, {9, 9});
    const std::size_t length = bytes.size();
    bytes.push_back(0xAA);
    bytes.push_back(0xBB);
    auto p = SpriteEnvelope::parse_prefix_with_profile(bytes, SpriteProfile::Packed16);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->second.size(), 2u);
    EXPECT_EQ(p->second.data(), bytes.data() + length);
    auto whole = SpriteEnvelope::parse_with_profile(bytes, SpriteProfile::Packed16);
    ASSERT_FALSE(whole);
    EXPECT_EQ(debug_form(whole.error()), "TrailingBytes(2)");

    // All zeros, so the signature is wrong too; the size of the input is checked before it.
    std::vector<std::uint8_t> huge(4'194'305);
    auto big = SpriteEnvelope::parse(huge);
    ASSERT_FALSE(big);
    EXPECT_EQ(debug_form(big.error()), "RecordTooLarge(4194305)");
}

// --- prefix decompression -------------------------------------------------

std::vector<std::uint8_t> decode_ok(const std::vector<std::uint8_t>& in, std::size_t expected, std::size_t rest = 0) {
    auto r = decode_ostrel_prefix(in, expected);
    EXPECT_TRUE(r) << (r ? "" : debug_form(r.error()));
    if (!r) return {};
    EXPECT_EQ(r->rest.size(), rest);
    return r->bytes;
}

// If the decode wrongly succeeds, a default error is returned, since reading `error()` of a result
// that holds a value is undefined.
PrefixDecodeError decode_fail(const std::vector<std::uint8_t>& in, std::size_t expected) {
    auto r = decode_ostrel_prefix(in, expected);
    EXPECT_FALSE(r);
    return r ? PrefixDecodeError{} : r.error();
}

TEST(OstrelPrefix, TerminatorAndRest) {
    const std::vector<std::uint8_t> in = {0x80, 0x00, 0x55, 0x66};
    auto r = decode_ostrel_prefix(in, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->bytes.empty());
    EXPECT_EQ(r->rest.data(), in.data() + 2);
    EXPECT_EQ(r->rest.size(), 2u);
    // The terminator may not come before the promised output is complete.
    EXPECT_EQ(debug_form(decode_fail({0x80, 0x00}, 1)), "OutputLengthMismatch { expected: 1, actual: 0 }");
}

TEST(OstrelPrefix, ShortCopyRepeatsTheLastBytes) {
    // 0x88 0x00 has 1 in bits 3 to 6, so the length is 1 + 2 = 3. The low three bits and the
    // second byte hold distance minus one, here 0, so the copy reads back bytes it has just
    // written.
    EXPECT_EQ(decode_ok({0x41, 0x88, 0x00, 0x80, 0x00}, 4), (std::vector<std::uint8_t>{0x41, 0x41, 0x41, 0x41}));
    // Distance 2, length 5: "ab" then "ababa".
    EXPECT_EQ(decode_ok({'a', 'b', 0x98, 0x01, 0x80, 0x00}, 7),
              (std::vector<std::uint8_t>{'a', 'b', 'a', 'b', 'a', 'b', 'a'}));
    // Largest short copy: m = 15 (length 17), distance 2048.
    std::vector<std::uint8_t> in(2048, 0);
    // Values stay below 128 because a larger byte would be read as a command.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i % 128);
    auto with_copy = in;
    with_copy.insert(with_copy.end(), {0xFF, 0xFF, 0x80, 0x00});
    const auto out = decode_ok(with_copy, 2048 + 17);
    ASSERT_EQ(out.size(), 2065u);
    EXPECT_TRUE(std::equal(out.begin() + 2048, out.end(), in.begin()));
}

TEST(OstrelPrefix, LongCopies) {
    // 0x80 0x01 0x00: distance 1, length 18.
    auto out = decode_ok({0x07, 0x80, 0x01, 0x00, 0x80, 0x00}, 19);
    EXPECT_EQ(out, std::vector<std::uint8_t>(19, 0x07));
    // 0x85 0x00 0x05: distance 1280, length 23.
    std::vector<std::uint8_t> in;
    for (std::size_t i = 0; i < 1280; ++i) in.push_back(static_cast<std::uint8_t>(i % 100));
    auto stream = in;
    // A long copy stores the distance itself, 0x500 = 1280, and the length minus 18, here 5.
    stream.insert(stream.end(), {0x85, 0x00, 0x05, 0x80, 0x00});
    out = decode_ok(stream, 1280 + 23);
    EXPECT_TRUE(std::equal(out.begin() + 1280, out.end(), in.begin()));
    // Longest: third byte 255 → 273 bytes.
    out = decode_ok({0x01, 0x80, 0x01, 0xFF, 0x80, 0x00}, 274);
    EXPECT_EQ(out, std::vector<std::uint8_t>(274, 0x01));
}

TEST(OstrelPrefix, FirstCommandCopyHasNothingToReferTo) {
    EXPECT_EQ(debug_form(decode_fail({0x88, 0x00, 0x80, 0x00}, 3)),
              "InvalidBackReference { offset: 0, distance: 1, produced: 0 }");
    // The same copy has nothing to refer to and is also too long for 2 bytes; the overrun is
    // reported first.
    EXPECT_EQ(debug_form(decode_fail({0x88, 0x00, 0x80, 0x00}, 2)),
              "OutputOverrun { offset: 0, expected: 2, attempted: 3 }");
    // The expected size is 2 + 3 = 5, so the copy fits and the bad distance is what fails.
    EXPECT_EQ(debug_form(decode_fail({1, 2, 0x88, 0x02, 0x80, 0x00}, 5)),
              "InvalidBackReference { offset: 2, distance: 3, produced: 2 }");
}

TEST(OstrelPrefix, StreamErrors) {
    // The number is the offset of the first byte that is missing, which equals the input's length.
    EXPECT_EQ(debug_form(decode_fail({0x41, 0x90}, 10)), "TruncatedCommand(2)");
    EXPECT_EQ(debug_form(decode_fail({0x90}, 10)), "TruncatedCommand(1)");
    EXPECT_EQ(debug_form(decode_fail({0x41, 0x85, 0x00}, 100)), "TruncatedCommand(3)");
    EXPECT_EQ(debug_form(decode_fail({0x41, 0x80}, 100)), "TruncatedCommand(2)");
    // The output is already full here, but the terminator is still required.
    EXPECT_EQ(debug_form(decode_fail({1, 2, 3}, 3)), "MissingTerminator");
    EXPECT_EQ(debug_form(decode_fail({}, 0)), "MissingTerminator");
    EXPECT_EQ(debug_form(decode_fail({1, 2, 3, 0x80, 0x00}, 2)),
              "OutputOverrun { offset: 2, expected: 2, attempted: 3 }");
    // One over 2^24. The stream would decode to nothing, so the limit is tested before the length
    // mismatch.
    EXPECT_EQ(debug_form(decode_fail({0x80, 0x00}, 16'777'217)), "DecodedLimitExceeded(16777217)");
    // The decoded bound itself is allowed.
    std::vector<std::uint8_t> big = {0x00};
    // After one literal, distance-1 copies repeat it. 16,777,215 bytes remain, exactly 61,455
    // copies of 273, so the stream is about 184 KB and stays far below the compressed limit.
    for (std::size_t made = 1; made < 16'777'216;) {
        const std::size_t n = std::min<std::size_t>(273, 16'777'216 - made);
        if (n < 18) {
            big.push_back(static_cast<std::uint8_t>(0x80 | ((n - 2) << 3)));
            big.push_back(0);
        } else {
            big.insert(big.end(), {0x80, 0x01, static_cast<std::uint8_t>(n - 18)});
        }
        made += n;
    }
    big.insert(big.end(), {0x80, 0x00});
    auto r = decode_ostrel_prefix(big, 16'777'216);
    ASSERT_TRUE(r) << debug_form(r.error());
    EXPECT_EQ(r->bytes.size(), 16'777'216u);
}

TEST(OstrelPrefix, StreamsCutShortFarFromTheOutputsEndSayWhereTheyStop) {
    // Long copies, short copies and literals with much output still to come,
    // the input cut at every byte of its last commands: the error names the
    // first byte missing, and nothing past the input is read.
    std::vector<std::uint8_t> whole = {0x01};
    std::vector<std::size_t> starts = {0};
    for (int i = 0; i < 40; ++i) {
        // Records where the three commands of this round will start: the long copy at +0, the
        // short copy at +3 and the literal at +5. It has to run before the insert, while
        // `whole.size()` is still the start of the round.
        for (std::size_t step : {3u, 2u, 1u}) starts.push_back(whole.size() + (step == 3 ? 0 : step == 2 ? 3 : 5));
        whole.insert(whole.end(), {0x80, 0x01, 0xFF, 0x88, 0x00, 0x02});
    }
    // `whole` has 1 + 40 * 6 = 241 bytes, so the cuts run from 228 to 241. A cut at 229, where a
    // long copy would start, lacks a terminator; at 230 that copy has one of its three bytes,
    // which gives `TruncatedCommand(230)`.
    for (std::size_t cut = whole.size() - 13; cut <= whole.size(); ++cut) {
        // A separate vector, so the bytes after the cut do not lie behind the input.
        const std::vector<std::uint8_t> in(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const bool at_start = cut == whole.size() || std::find(starts.begin(), starts.end(), cut) != starts.end();
        // The whole stream makes 11,081 bytes, so 100,000 leaves no chance of an overrun error.
        EXPECT_EQ(debug_form(decode_fail(in, 100'000)),
                  at_start ? std::string("MissingTerminator") : "TruncatedCommand(" + std::to_string(cut) + ")")
            << cut;
    }
}

TEST(OstrelPrefix, CompressedBound) {
    const std::size_t limit = 4'194'304;
    // Literals up to the bound and then a terminator that starts at 4,194,302: accepted.
    std::vector<std::uint8_t> in(limit - 2, 0x01);
    in.insert(in.end(), {0x80, 0x00});
    EXPECT_TRUE(decode_ostrel_prefix(in, limit - 2));
    // Terminator starting at 4,194,303.
    in.assign(limit - 1, 0x01);
    in.insert(in.end(), {0x80, 0x00});
    EXPECT_EQ(decode_fail(in, limit - 1).kind, PKind::CompressedLimitExceeded);
    // A three-byte copy starting at 4,194,302.
    in.assign(limit - 2, 0x01);
    in.insert(in.end(), {0x80, 0x01, 0x00, 0x80, 0x00});
    // The copy would bring the output to limit + 16; expecting limit + 100 keeps an overrun from
    // hiding the compressed limit. The cases below use the same slack.
    EXPECT_EQ(decode_fail(in, limit + 100).kind, PKind::CompressedLimitExceeded);
    // A two-byte copy starting at 4,194,302 fits; the next command position is the bound.
    in.assign(limit - 2, 0x01);
    in.insert(in.end(), {0x88, 0x00, 0x80, 0x00});
    EXPECT_EQ(decode_fail(in, limit + 100).kind, PKind::CompressedLimitExceeded);
    // Literals that run to the bound with more input after them.
    in.assign(limit + 2, 0x01);
    EXPECT_EQ(decode_fail(in, limit + 100).kind, PKind::CompressedLimitExceeded);
}

TEST(OstrelPrefix, RoundTripsPseudoRandomData) {
    // Short alphabets give many overlapping copies at every distance and length.
    std::uint32_t state = 12345;
    // 128 is the largest alphabet whose bytes are all valid literals. `state` carries on between
    // alphabets, so each gets a different sequence, and the fixed seed repeats it on each run.
    for (int alphabet : {1, 2, 3, 5, 17, 128}) {
        std::vector<std::uint8_t> data(30'000);
        for (auto& b : data) {
            state = state * 1'103'515'245u + 12'345u;
            // The high half is used because the low bits of this kind of generator repeat after
            // short periods.
            b = static_cast<std::uint8_t>((state >> 16) % static_cast<std::uint32_t>(alphabet));
        }
        const auto stream = testkit::ostrel_compress(data);
        EXPECT_EQ(decode_ok(stream, data.size()), data) << alphabet;
    }
}

TEST(OstrelPrefix, CopiesOfEveryShapeRepeatTheBytesOneAtATime) {
    // After `distance` literals, one copy: short (3..17 bytes, distance up to
    // 2048) or long (18..273 bytes, distance up to 2047), then a run of
    // literals: shorter than the 15 bytes a copy may store past its end (2,
    // or 14 for the edge), exactly 15, or long enough that the copy is not
    // near the end of the output. The expected bytes are copied one at a time.
    std::vector<std::size_t> distances;
    for (std::size_t d = 1; d <= 40; ++d) distances.push_back(d);
    // 47, 48, 60, 64 and 100 sample larger distances; 2047 and 2048 are the furthest a long and a
    // short copy can reach.
    for (std::size_t d : {47u, 48u, 60u, 64u, 100u, 2047u, 2048u}) distances.push_back(d);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 3; n <= 70; ++n) lengths.push_back(n);
    for (std::size_t n : {128u, 200u, 273u}) lengths.push_back(n);
    for (const std::size_t tail : {2u, 14u, 15u, 300u})
        for (const std::size_t d : distances) {
            for (const std::size_t n : lengths) {
                // A long copy has 11 bits for the distance itself, so 2048 does not fit. The short
                // form stores distance minus one and can hold it.
                if (n >= 18 && d > 2047) continue;
                std::vector<std::uint8_t> stream;
                std::vector<std::uint8_t> expected;
                for (std::size_t i = 0; i < d; ++i) {
                    // 37 is odd, so 128 successive literals are all different and a slightly wrong
                    // distance shows. For distance 3 they are 3, 40, 77.
                    stream.push_back(static_cast<std::uint8_t>((i * 37 + d) % 128));
                    expected.push_back(stream.back());
                }
                if (n <= 17) {
                    // Distance 3 and length 5 give 0x80 | 3 << 3 = 0x98, then 0x02.
                    stream.push_back(static_cast<std::uint8_t>(0x80 | ((n - 2) << 3) | ((d - 1) >> 8)));
                    stream.push_back(static_cast<std::uint8_t>((d - 1) & 0xFF));
                } else {
                    stream.push_back(static_cast<std::uint8_t>(0x80 | (d >> 8)));
                    stream.push_back(static_cast<std::uint8_t>(d & 0xFF));
                    stream.push_back(static_cast<std::uint8_t>(n - 18));
                }
                // The index is worked out again after each push, so an overlapping copy reads its
                // own output: 3, 40, 77 becomes 3, 40, 77, 3, 40, 77, 3, 40.
                for (std::size_t i = 0; i < n; ++i) expected.push_back(expected[expected.size() - d]);
                for (std::size_t i = 0; i < tail; ++i) {
                    stream.push_back(static_cast<std::uint8_t>((i * 13 + 5) % 128));
                    expected.push_back(stream.back());
                }
                stream.insert(stream.end(), {0x80, 0x00});
                // Fatal, so the first shape that differs ends the test, and the message names it.
                ASSERT_EQ(decode_ok(stream, expected.size()), expected)
                    << "distance " << d << " length " << n << " tail " << tail;
            }
        }
}

TEST(OstrelPrefix, RoundTripsTheTestkitCompressor) {
    std::vector<std::uint8_t> data;
    // Runs of seven equal bytes with values 0 to 80, repeating every 567 bytes. That is within
    // reach of a long copy, so the stream has to come out under 5,000 bytes.
    for (std::size_t i = 0; i < 20'000; ++i) data.push_back(static_cast<std::uint8_t>((i / 7) % 81));
    const auto stream = testkit::ostrel_compress(data);
    EXPECT_LT(stream.size(), data.size() / 4);
    EXPECT_EQ(decode_ok(stream, data.size()), data);
}

}  // namespace
}  // namespace kx::formats
