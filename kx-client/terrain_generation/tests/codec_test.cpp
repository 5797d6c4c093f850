/*
 * Pins the byte layouts of the IMG and LND encoders and of the request identity. Small helpers
 * build a consistent output and request, and the tests then read fields at fixed offsets, parse an
 * encoded landscape back with the reader, or spoil one property and expect a refusal. The identity
 * tests change one input at a time and compare digests, which shows which inputs count.
 */
#include "kx/client/terrain_generation/codec.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/formats/landscape.hpp"

namespace kx::client::terrain_generation {
namespace {

terrain::MonoImage zeroed(std::uint16_t w, std::uint16_t h) {
    return *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
}

// Builds an output the encoder accepts, as long as the counts stay in range. Positions run from
// (100, 200) upwards, so 33 of them still lie inside the terrain and only their number can be at
// fault.
terrain::Output landscape_output(std::size_t colours, std::size_t positions) {
    terrain::Output out{{}, zeroed(1920, 696), zeroed(1920, 696), zeroed(240, 87), {}, {}, {}, 0, 0, 0, {}, {}, 0, 1};
    for (std::size_t i = 0; i < colours; ++i) out.palette.push_back({static_cast<std::uint8_t>(i), 2, 3});
    for (std::size_t i = 0; i < positions; ++i)
        out.starting_positions.push_back({static_cast<std::uint32_t>(100 + i), static_cast<std::uint32_t>(200 + i)});
    out.landscape = terrain::IndexedPlane::zeros(1920, 696);
    // Uses the highest index allowed for this palette, as index 0 is valid besides one index per
    // colour. With 256 colours the cast wraps to 0, so the pixel itself stays valid.
    out.landscape->at(5, 5) = static_cast<std::uint8_t>(colours);
    return out;
}

terrain::GenerationRequest request() {
    terrain::GenerationRequest r;
    r.theme = "Data/Level/Forest";
    r.water = "Data/Water/Blue";
    return r;
}

TEST(EncodeImg, MonoAndIndexedRecordLayouts) {
    auto mono = codec::encode_mono_img(zeroed(1920, 696));
    ASSERT_TRUE(mono) << mono.error();
    // A header of 15 bytes, then 1920 / 8 = 240 bytes for each of the 696 rows, which makes
    // 167,040.
    EXPECT_EQ(mono->size(), 4u + 4 + 1 + 2 + 2 + 2 + 167'040);
    // The size field at offset 4 counts the whole record, header included.
    EXPECT_EQ(base::load_u32le(mono->data() + 4), mono->size());
    EXPECT_EQ((*mono)[8], 0);
    EXPECT_EQ((*mono)[9], 0x01);
    EXPECT_EQ((*mono)[10], 0x00);

    const std::vector<terrain::Rgb> palette(5, {1, 2, 3});
    const std::vector<std::uint8_t> pixels(1'336'320, 0);
    auto indexed = encode_img(1920, 696, kImageFlagsIndexed, std::span<const terrain::Rgb>(palette), pixels);
    ASSERT_TRUE(indexed) << indexed.error();
    // The indexed header is two bytes longer because of the colour count at offset 11; five
    // colours of three bytes and one byte per pixel follow.
    EXPECT_EQ(indexed->size(), 17u + 3 * 5 + 1'336'320);
    EXPECT_EQ((*indexed)[9], 0x08);
    EXPECT_EQ((*indexed)[10], 0x80);
    EXPECT_EQ(base::load_u16le(indexed->data() + 11), 5);

    // The reader check refuses a record whose pixels do not match its size.
    auto bad =
        encode_img(4, 4, kImageFlagsIndexed, std::span<const terrain::Rgb>(palette), std::vector<std::uint8_t>(15));
    // A 4 × 4 image needs 16 pixels and gets 15.
    ASSERT_FALSE(bad);
    // A match at position 0 means that the text starts with this prefix; the reader's own detail
    // may follow.
    EXPECT_EQ(bad.error().rfind("invalid or unsupported IMG record: ", 0), 0u);
}

TEST(EncodeLandscape, ContainerLayoutReadBackByTheReader) {
    const auto out = landscape_output(3, 32);
    auto r = request();
    // 5 + 250 = 255 characters, the longest name whose length fits in one byte.
    r.theme = "Data/" + std::string(250, 't');
    auto lnd = codec::encode_landscape(out, r);
    ASSERT_TRUE(lnd) << lnd.error();
    EXPECT_EQ(base::load_u32le(lnd->data() + 4), lnd->size());
    EXPECT_EQ(base::load_u32le(lnd->data() + 8), 1920u);
    EXPECT_EQ(base::load_u32le(lnd->data() + 16), 1u);  // cavern
    EXPECT_EQ(base::load_u32le(lnd->data() + 20), 32u);
    EXPECT_EQ(base::load_u32le(lnd->data() + 24), 100u);
    // The position list starts at 24 and takes 32 × 8 = 256 bytes, so the next count sits at 280
    // and the first image at 284.
    EXPECT_EQ(base::load_u32le(lnd->data() + 280), 0u);  // the empty second list
    EXPECT_EQ(std::string(lnd->begin() + 284, lnd->begin() + 287), "IMG");
    // Counts back from the end over both names and their length bytes, to land on the length of
    // the theme name.
    const std::size_t names = lnd->size() - (1 + 255 + 1 + r.water.size());
    EXPECT_EQ((*lnd)[names], 255);
    auto parsed = formats::LandscapeRecord::parse(*lnd);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::string(parsed->name0.begin(), parsed->name0.end()), r.theme);
    EXPECT_EQ(std::string(parsed->name1.begin(), parsed->name1.end()), r.water);
    EXPECT_EQ(parsed->images[3].width, 240);
    EXPECT_EQ(parsed->images[0].palette_count, 3);
}

TEST(EncodeLandscape, Refusals) {
    auto long_name = request();
    // 5 + 251 = 256 characters, one more than a length byte can express.
    long_name.theme = "Data/" + std::string(251, 't');
    EXPECT_EQ(codec::encode_landscape(landscape_output(1, 1), long_name).error(),
              "Terrain resource names exceed the LND metadata limit.");
    auto bad_path = request();
    bad_path.water = "../Water";
    EXPECT_FALSE(codec::validate_selection(bad_path));

    auto preview = landscape_output(1, 1);
    // Without the indexed landscape the output is only a mono preview, which has its own error
    // text.
    preview.landscape.reset();
    EXPECT_EQ(codec::encode_landscape(preview, request()).error(),
              "A mono preview cannot be adopted as a complete landscape.");
    const std::string inconsistent = "Generated terrain has inconsistent dimensions, palette or placements.";
    auto off = landscape_output(1, 1);
    // Columns run from 0 to 1919, so 1920 is the first one outside.
    off.starting_positions[0].x = 1920;
    EXPECT_EQ(codec::encode_landscape(off, request()).error(), inconsistent);
    // One more than the 32 positions that the layout test encodes successfully.
    auto too_many = landscape_output(1, 33);
    EXPECT_EQ(codec::encode_landscape(too_many, request()).error(), inconsistent);
    auto stray = landscape_output(1, 1);
    // With one colour the valid indices are 0 and 1, so 2 points past the palette.
    stray.landscape->at(0, 0) = 2;
    EXPECT_EQ(codec::encode_landscape(stray, request()).error(), inconsistent);
    // Here the colour count is at fault: together with index 0, 256 colours would need 257 values,
    // more than a byte holds.
    auto wide = landscape_output(256, 1);
    EXPECT_EQ(codec::encode_landscape(wide, request()).error(), inconsistent);
}

TEST(RequestIdentity, BytesAndWhatChangesTheDigest) {
    terrain::GenerationRequest empty;
    empty.kind = 2;
    empty.object_amount = 7;
    const auto bytes = codec::request_identity_bytes(empty);
    // The fixed part of the identity: both names are empty and there is no drawing.
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(base::load_u32le(bytes.data() + 4), 53u);
    EXPECT_EQ(base::load_u32le(bytes.data() + 16), 7u);
    EXPECT_EQ(bytes.back(), 0);

    auto with = request();
    with.drawing = std::make_shared<const terrain::MonoImage>(zeroed(16, 2));
    const auto drawn = codec::request_identity_bytes(with);
    // The names add one byte per character and the drawing adds 36 bytes at the end, beginning
    // with its width.
    EXPECT_EQ(drawn.size(), 41u + with.theme.size() + with.water.size() + 36);
    EXPECT_EQ(base::load_u16le(drawn.data() + drawn.size() - 36), 16);

    const base::Sha256Digest theme{};
    const std::vector<std::uint8_t> encoded = {1, 2, 3};
    const auto base = terrain_identity(0, theme, request(), encoded);
    auto other_id = request();
    // The request id must not affect the identity, so that equal terrain from two requests is
    // recognised as equal.
    other_id.request_id = 77;
    EXPECT_EQ(terrain_identity(0, theme, other_id, encoded), base);
    // Seven copies with one field changed in each, so a field left out of the digest makes its own
    // comparison fail.
    std::vector<terrain::GenerationRequest> changed(7, request());
    changed[0].shape_seed = 1;
    changed[1].object_seed = 1;
    changed[2].short_roughness = 1;
    changed[3].long_roughness = 1;
    changed[4].drawing_cavern = 1;
    changed[5].water = "Data/Water/Red";
    changed[6].object_amount = 1;
    for (const auto& c : changed) EXPECT_NE(terrain_identity(0, theme, c, encoded), base);
    base::Sha256Digest other_theme{};
    other_theme[0] = 1;
    EXPECT_NE(terrain_identity(0, other_theme, request(), encoded), base);
    // The first argument is part of the digest too: values 4 and 2 must differ for otherwise equal
    // inputs.
    EXPECT_NE(terrain_identity(4, theme, request(), encoded), terrain_identity(2, theme, request(), encoded));
}

}  // namespace
}  // namespace kx::client::terrain_generation
