// The terrain family file: the minimal family's exact size, round trips of
// drawings, pictures and labels, the card and image checks while encoding,
// and each byte the decoder refuses, written in the file's own layout.
#include "kx/client/terrain_editor/family.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"

namespace kx::client::terrain_editor {
namespace {

// One-byte theme and water names keep a card at its smallest and fix the offsets that the decoding
// test pokes at: 'A' lands at 30 and 'B' at 32 in the file.
TerrainSettings card_settings() {
    TerrainSettings s;
    s.theme = "A";
    s.water = "B";
    s.roughness_first = 50;
    s.roughness_second = 50;
    s.object_amount = 100;
    return s;
}

// Only the settings are filled in; drawings, labels and pictures keep their defaults, which gives
// five cards of 24 bytes.
TerrainFamily minimal_family() {
    TerrainFamily f;
    for (FamilyCard& c : f.cards) c.settings = card_settings();
    return f;
}

// Builds a one-bit-per-pixel picture whose rows are rounded up to whole bytes. 1920 x 696 takes
// 240 * 696 = 167,040 bytes, and 160 x 58 takes 20 * 58 = 1,160.
FamilyImage image(std::uint16_t w, std::uint16_t h, std::uint8_t fill = 0x5A) {
    return {w, h, std::vector<std::uint8_t>(std::size_t{h} * ((w + 7u) / 8u), fill)};
}

// Re-checksums a body whose bytes a test changed.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
    // The input must already end in a 32-byte checksum, old or wrong, because those bytes are
    // dropped unread. A shorter vector would make the subtraction wrap round.
    bytes.resize(bytes.size() - 32);
    base::put_bytes(bytes, base::Sha256::digest(bytes));
    return bytes;
}

TEST(TerrainFamily, MinimalFamilyIs164BytesAndRoundTrips) {
    auto bytes = terrain_family_encode(minimal_family());
    ASSERT_TRUE(bytes) << bytes.error();
    // A 12-byte header (8 bytes of magic and the version), five cards of 24 bytes and the
    // checksum: 12 + 120 + 32 = 164.
    EXPECT_EQ(bytes->size(), 12u + 5u * 24u + 32u);
    EXPECT_EQ(base::load_u32le(bytes->data() + 8), 1u);
    auto back = decode_terrain_family(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, minimal_family());
}

TEST(TerrainFamily, DrawingsPicturesAndLabelsRoundTrip) {
    TerrainFamily f = minimal_family();
    // Drawing mode and the drawing itself go together: a card with one and not the other is
    // refused on encoding.
    f.cards[0].settings.drawing_mode = true;
    f.cards[0].drawing = image(1920, 696);
    // 254 is the longest label allowed; the next test shows 255 refused.
    f.cards[1].label = std::string(254, 'x');
    f.cards[2].preference = GenerationPreference::Cavern;
    f.cards[2].settings.cavern = true;
    // Pictures may be 160 x 58 or 1920 x 696, and both sizes are covered here. A drawing may only
    // be the larger one.
    f.pictures[3] = image(160, 58, 0xC3);
    EXPECT_EQ(f.pictures[3]->bits.size(), 1160u);
    f.pictures[4] = image(1920, 696, 0x0F);
    auto bytes = terrain_family_encode(f);
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = decode_terrain_family(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, f);
    EXPECT_TRUE(back->cards[0].settings.drawing_mode);
}

TEST(TerrainFamily, EncodingRefusesInconsistentCardsAndImages) {
    struct Case {
        const char* text;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(TerrainFamily&);
    };
    const Case cases[] = {
        {"The retained terrain card is inconsistent.", [](TerrainFamily& f) { f.cards[1].settings.drawing_mode = true; }},
        {"The retained terrain card is inconsistent.", [](TerrainFamily& f) { f.cards[1].drawing = image(1920, 696); }},
        {"The retained terrain card is inconsistent.", [](TerrainFamily& f) { f.cards[4].label = std::string(255, 'y'); }},
        {"The retained terrain card is inconsistent.",
         [](TerrainFamily& f) { f.cards[0].preference = static_cast<GenerationPreference>(3); }},
        {"The retained terrain picture has unsupported dimensions.",
         [](TerrainFamily& f) {
             // Drawing mode is switched on so that the card is consistent and the refusal comes
             // from the image size, which would be accepted for a picture.
             f.cards[2].settings.drawing_mode = true;
             f.cards[2].drawing = image(160, 58);
         }},
        {"The retained terrain picture has unsupported dimensions.", [](TerrainFamily& f) { f.pictures[2] = image(100, 58); }},
        {"The retained terrain picture is truncated.",
         [](TerrainFamily& f) {
             // The dimensions stay valid while the bits drop to 1,159 of the 1,160 they call for.
             f.pictures[0] = image(160, 58);
             f.pictures[0]->bits.pop_back();
         }},
        {"Terrain amount and roughness must be between 0 and 100.",
         [](TerrainFamily& f) { f.cards[3].settings.object_amount = 101; }},
    };
    for (const Case& c : cases) {
        TerrainFamily f = minimal_family();
        c.change(f);
        auto r = terrain_family_encode(f);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.text);
    }
}

TEST(TerrainFamily, TheLargestFamilyFitsAndOversizedFilesAreRefused) {
    // Every field at its largest: five drawings, five full pictures, 254-byte
    // labels, 255-byte theme and water paths. The body stays under the
    // 2,097,120-byte bound, so the bound checked after the fifth card never
    // refuses a family whose cards are valid.
    TerrainFamily f = minimal_family();
    for (std::size_t i = 0; i < 5; ++i) {
        f.cards[i].settings.theme = std::string(255, 't');
        f.cards[i].settings.water = std::string(255, 'w');
        f.cards[i].settings.drawing_mode = true;
        f.cards[i].drawing = image(1920, 696);
        f.cards[i].label = std::string(254, 'l');
        f.pictures[i] = image(1920, 696);
    }
    auto bytes = terrain_family_encode(f);
    ASSERT_TRUE(bytes) << bytes.error();
    // The 24 bytes already count one byte each of theme and water, hence 254 * 2 more. An image
    // adds two 16-bit dimensions and its bits; its tag is in the 24 too. That gives 334,874 per
    // card and 1,674,414 in all.
    EXPECT_EQ(bytes->size(), 12u + 5u * (24u + 254u * 2u + 254u + 2u * (4u + 167'040u)) + 32u);
    EXPECT_LE(bytes->size(), kTerrainFamilyMaxBytes);
    auto back = decode_terrain_family(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, f);

    // Zeros have no valid checksum either, so the message shows that the size is checked first.
    std::vector<std::uint8_t> oversized(kTerrainFamilyMaxBytes + 1, 0);
    EXPECT_EQ(decode_terrain_family(oversized).error(), "The terrain family is truncated or oversized.");
}

TEST(TerrainFamily, DecodingRefusesEachBadByte) {
    const std::vector<std::uint8_t> good = *terrain_family_encode(minimal_family());
    // Card 0 starts at 12: shape, object, border (12 bytes), cavern at 24, preference at 28,
    // theme length at 29, water length at 31, label length at 33, drawing tag 34, picture tag 35.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return resealed(b);
    };
    std::vector<std::uint8_t> trailing = good;
    // The extra byte goes in ahead of the 32-byte checksum, at the end of the body.
    trailing.insert(trailing.end() - 32, 0);
    std::vector<std::uint8_t> short_card = good;
    // This removes the last byte of the body, the picture tag of card 4, so the reader runs out on
    // the final field.
    short_card.erase(short_card.end() - 33);
    std::vector<std::uint8_t> bad_sum = good;
    // Left without a new checksum on purpose, so the digest is what fails.
    bad_sum[40] ^= 1;
    // Card 4 starts at 12 + 4 * 24 = 108 and its label length is 21 bytes in, at 129. The length
    // 200 is within the limit of 254, but only the two tag bytes follow it in the body.
    std::vector<std::uint8_t> label_past_end = with(12 + 4 * 24 + 21, 200);
    // 43 bytes is one less than the header and checksum need (12 + 32). In the label case 255
    // breaks the length limit itself, so it gets a different message from a permitted length that
    // runs past the end.
    const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
        {std::vector<std::uint8_t>(43, 0), "The terrain family is truncated or oversized."},
        {bad_sum, "The terrain family checksum is invalid."},
        {with(8, 2), "The terrain family version is unsupported; saved data was retained."},
        {with(24, 2), "Invalid terrain family kind."},
        {with(28, 3), "Invalid terrain family preference."},
        {with(30, 0xFF), "Invalid terrain theme text."},
        {with(32, 0xC0), "Invalid terrain water text."},
        {with(33, 255), "Invalid terrain family label length."},
        {label_past_end, "The terrain family contains a truncated field."},
        {with(34, 2), "Invalid terrain picture tag."},
        {with(35, 7), "Invalid terrain picture tag."},
        {resealed(short_card), "The terrain family contains a truncated field."},
        {resealed(trailing), "The terrain family contains trailing bytes."},
    };
    for (const auto& [bytes, text] : cases) {
        auto r = decode_terrain_family(bytes);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), text);
    }
    // A stored picture of 160 x 58 decodes; a stored drawing of that size does not.
    const auto thumbnail_at = [&](std::size_t tag) {
        // Splices an image in place of the empty tag at the given offset: the bytes before it, tag
        // 1, the dimensions, 1,160 bytes of bits, then the rest of the file. The old checksum
        // comes along at the end and is replaced by resealed.
        std::vector<std::uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(tag));
        b.push_back(1);
        base::put_u16le(b, 160);
        base::put_u16le(b, 58);
        b.insert(b.end(), 1160, 0xAA);
        b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(tag) + 1, good.end());
        return resealed(b);
    };
    auto ok = decode_terrain_family(thumbnail_at(35));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->pictures[0], image(160, 58, 0xAA));
    // Offset 34 is the drawing tag, so the same bytes are now held to the drawing's size.
    auto refused = decode_terrain_family(thumbnail_at(34));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The retained terrain picture has unsupported dimensions.");
}

}  // namespace
}  // namespace kx::client::terrain_editor
