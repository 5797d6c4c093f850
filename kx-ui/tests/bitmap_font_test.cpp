/*
 * Builds bitmap font files in memory and checks what the parser, the character mapping, the family
 * texts and the face registry make of them. A test starts from a fixture font that matches its
 * profile, changes one thing, writes it through write_fnt and write_fon, and hands the bytes to
 * parse_fon. A parsed BitmapFace then goes into a BitmapRegistry, whose returned index is the
 * number a family text carries, and bitmap_font_for follows that number back to the face. Most
 * refusals are checked just as an empty result; where the error text is compared, the test also
 * pins which check fired.
 */
#include "kx/ui/font/bitmap_font.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/testkit/fon.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
namespace {

using testkit::FntFont;

// Wraps one font in a container under type 0x8008, the type the parser takes as a font; the same
// bytes under 0x8007 are passed over.
std::vector<std::uint8_t> fon_of(const FntFont& f) { return testkit::write_fon({{0x8008, testkit::write_fnt(f)}}); }

TEST(BitmapFont, SystemFontMatchesAndDecodesColumnMasks) {
    FntFont f = testkit::system_fnt();
    // Glyph 0x21 ('A'): 10 pixels wide, so its bits span two 8-pixel columns.
    f.widths[0x21] = 10;
    // Masks are row-major with one byte per pixel, width × 16 of them, so a changed width needs a
    // mask of the new size.
    f.masks[0x21].assign(10 * 16, 0);
    f.masks[0x21][3 * 10 + 9] = 1;  // row 3, column 9: in the second column
    f.masks[0x21][15 * 10 + 0] = 1;
    auto face = parse_fon(fon_of(f), kSystemBitmapProfile);
    ASSERT_TRUE(face) << face.error();
    EXPECT_EQ(face->name, "System");
    // Codes 0x20 to 0xFF give 224 glyphs, and a glyph index is the code minus 0x20: 'A' is 0x41,
    // hence 0x21.
    EXPECT_EQ(face->glyphs.size(), 224u);
    EXPECT_EQ(face->pixel_height, 16);
    EXPECT_EQ(face->ascent, 13);
    EXPECT_EQ(face->default_glyph, 0x60u);
    const BitmapGlyph& a = face->glyph_for(U'A');
    ASSERT_EQ(a.width, 10);
    EXPECT_TRUE(a.ink(9, 3));
    EXPECT_TRUE(a.ink(0, 15));
    // The left neighbour of the set pixel must stay blank; a decoder one bit off within the second
    // column would show here.
    EXPECT_FALSE(a.ink(8, 3));
    // Widening 'A' moves the bits that follow it, but the next glyph must keep its own width.
    EXPECT_EQ(face->glyph_for(U'B').width, f.widths[0x22]);

    auto sans = parse_fon(fon_of(testkit::ms_sans_serif_fnt()), kMsSansSerifBitmapProfile);
    ASSERT_TRUE(sans) << sans.error();
    EXPECT_EQ(sans->pixel_height, 13);
    // The System font is not the MS Sans Serif one.
    EXPECT_FALSE(parse_fon(fon_of(testkit::system_fnt()), kMsSansSerifBitmapProfile));
}

TEST(BitmapFont, CharactersMapThroughWindows1252) {
    auto face = parse_fon(fon_of(testkit::system_fnt()), kSystemBitmapProfile);
    ASSERT_TRUE(face);
    // 0x80 - 0x20 = 0x60.
    EXPECT_EQ(face->glyph_index(U'\u20AC'), 0x60u);  // euro sign is 0x80
    EXPECT_EQ(face->glyph_index(U'A'), 0x21u);
    // Windows-1252 has no code for this character, so the lookup falls back to the default glyph
    // instead of failing.
    EXPECT_EQ(face->glyph_index(U'\u4E00'), face->default_glyph);
    // The last code, 0xFF, lands on the last glyph: 0xDF is 223 of 224.
    EXPECT_EQ(face->glyph_index(U'\u00FF'), 0xDFu);
    // The trade mark sign is 0x99 in Windows-1252, so it can be drawn although its code point is
    // far above 0xFF. Code 0x81 is unassigned there, and 0x1F lies below the first glyph.
    EXPECT_TRUE(bitmap_drawable(U'\u2122'));
    EXPECT_FALSE(bitmap_drawable(U'\u0081'));
    EXPECT_FALSE(bitmap_drawable(U'\x1F'));
}

TEST(BitmapFont, ProfileMismatchesRefuseTheFont) {
    // Each entry departs from the matching system font in one respect, so a refusal can be laid to
    // that respect alone.
    const std::vector<std::pair<const char*, std::function<void(FntFont&)>>> cases = {
        {"pixel height 15", [](FntFont& f) { f.pix_height = 15; }},
        {"italic", [](FntFont& f) { f.italic = 1; }},
        {"weight", [](FntFont& f) { f.weight = 400; }},
        {"version 2", [](FntFont& f) { f.version = 0x0200; }},
        {"charset", [](FntFont& f) { f.charset = 2; }},
        {"flags", [](FntFont& f) { f.flags = 0x11; }},
        {"first char", [](FntFont& f) { f.first_char = 0x21; }},
        {"face name", [](FntFont& f) { f.face = "Systemx"; }},
        {"glyph width 0", [](FntFont& f) { f.widths[7] = 0; }},
        {"glyph wider than max",
         [](FntFont& f) {
             f.widths[7] = 16;
             // The mask grows with the width, 16 × 16, so the written bitmap stays consistent and
             // the width itself is what gets refused.
             f.masks[7].assign(16 * 16, 0);
         }},
        {"default char 224", [](FntFont& f) { f.default_char = 224; }},
        {"bits offset too small", [](FntFont& f) { f.bits_offset_override = 1497; }},
    };
    for (const auto& [name, mutate] : cases) {
        // A fresh fixture per case keeps one mutation from leaking into the next.
        FntFont f = testkit::system_fnt();
        mutate(f);
        EXPECT_FALSE(parse_fon(fon_of(f), kSystemBitmapProfile)) << name;
    }
}

TEST(BitmapFont, ContainerBoundsAndAmbiguity) {
    const auto fnt = testkit::write_fnt(testkit::system_fnt());
    // Two identical matching fonts: ambiguous.
    auto two = parse_fon(testkit::write_fon({{0x8008, fnt}, {0x8008, fnt}}), kSystemBitmapProfile);
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error(), "more than one font matches the profile");
    // A non-font resource beside the font is ignored.
    EXPECT_TRUE(parse_fon(testkit::write_fon({{0x8007, {1, 2, 3}}, {0x8008, fnt}}), kSystemBitmapProfile));
    // No font resource at all.
    EXPECT_FALSE(parse_fon(testkit::write_fon({{0x8007, fnt}}), kSystemBitmapProfile));

    // The damaged copies below all come from this one good file, which differs from the accepted
    // one above just by lacking the extra resource.
    auto good = testkit::write_fon({{0x8008, fnt}});
    auto bad_mz = good;
    bad_mz[0] = 'X';
    EXPECT_FALSE(parse_fon(bad_mz, kSystemBitmapProfile));
    auto bad_shift = good;
    // A 64-byte MZ header and a 64-byte NE header come first, so this byte starts the resource
    // table, which opens with the alignment shift.
    bad_shift[64 + 64] = 17;
    EXPECT_FALSE(parse_fon(bad_shift, kSystemBitmapProfile));
    // A truncated file puts the resource outside it.
    auto cut = good;
    // Cutting from the end leaves the headers and the table readable, so the parser gets as far as
    // the bounds check on the data.
    cut.resize(cut.size() - 200);
    EXPECT_EQ(parse_fon(cut, kSystemBitmapProfile).error(), "resource outside the file");
    // An NE offset past the end.
    auto far = good;
    // Bytes 60 and 61 are the low half of the offset to the NE header; 0xFFFF points far beyond
    // this small file.
    far[60] = 0xFF;
    far[61] = 0xFF;
    EXPECT_EQ(parse_fon(far, kSystemBitmapProfile).error(), "no NE header");
    // Every prefix of a good file is refused without reading out of bounds.
    for (std::size_t n = 0; n < good.size(); n += 97)
        EXPECT_FALSE(parse_fon(std::span(good).first(n), kSystemBitmapProfile));
}

TEST(BitmapFont, TypeTableMustEndWithin64Records) {
    std::vector<testkit::FonResource> many(64, {0x8007, {0}});
    EXPECT_FALSE(parse_fon(testkit::write_fon(many), kSystemBitmapProfile));
    // With 63 records the end marker is the 64th, which is still within the limit. The font sits
    // in the last record, so the parser has to walk the whole table to find it.
    many.resize(63);
    many.back() = {0x8008, testkit::write_fnt(testkit::system_fnt())};
    EXPECT_TRUE(parse_fon(testkit::write_fon(many), kSystemBitmapProfile));
}

TEST(BitmapFont, FamilyTextsAndLookup) {
    EXPECT_EQ(bitmap_family_text(3, true), "kx-frontend-bitmap/3/1");
    // A leading plus sign is accepted in the index and does not change its value.
    const auto p = parse_bitmap_family("kx-frontend-bitmap/+2/0");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->index, 2u);
    EXPECT_FALSE(p->bold);
    // In order: no bold flag, a flag other than 0 or 1, a part too many, an empty index, a
    // negative one, a non-numeric one, and a foreign prefix.
    for (const char* bad :
         {"kx-frontend-bitmap/2", "kx-frontend-bitmap/2/2", "kx-frontend-bitmap/2/0/0", "kx-frontend-bitmap//0",
          "kx-frontend-bitmap/-1/0", "kx-frontend-bitmap/a/1", "kx-frontend/2/0/0"}) {
        EXPECT_FALSE(parse_bitmap_family(bad)) << bad;
    }

    BitmapRegistry registry;
    auto face = std::make_shared<const BitmapFace>(*parse_fon(fon_of(testkit::system_fnt()), kSystemBitmapProfile));
    ASSERT_EQ(registry.add(face), 0u);
    const FontFamily family = FontFamily::named(bitmap_family_text(0, true));
    const auto font = bitmap_font_for({26.0f, family}, false, registry);
    ASSERT_TRUE(font);
    // The scale is the asked size over the pixel height: 26 / 16 = 1.625. Bold comes from the
    // family text, not from the face.
    EXPECT_FLOAT_EQ(font->scale, 1.625f);
    EXPECT_TRUE(font->bold);
    EXPECT_FALSE(bitmap_font_for({26.0f, family}, true, registry));    // italic
    EXPECT_FALSE(bitmap_font_for({513.0f, family}, false, registry));  // size
    EXPECT_FALSE(bitmap_font_for({0.5f, family}, false, registry));
    // The size is fine here; index 1 is refused because the registry holds one face, at index 0.
    EXPECT_FALSE(bitmap_font_for({16.0f, FontFamily::named(bitmap_family_text(1, false))}, false, registry));
}

TEST(BitmapFont, RegistryKeepsIndexesAndDeduplicatesByName) {
    BitmapRegistry registry;
    auto system = std::make_shared<const BitmapFace>(*parse_fon(fon_of(testkit::system_fnt()), kSystemBitmapProfile));
    auto sans =
        std::make_shared<const BitmapFace>(*parse_fon(fon_of(testkit::ms_sans_serif_fnt()), kMsSansSerifBitmapProfile));
    EXPECT_EQ(registry.add(system), 0u);
    EXPECT_EQ(registry.add(sans), 1u);
    // A separate copy under a known name gets the old index back. The loop below shows the
    // reverse: the same glyphs under a new name take a new index.
    EXPECT_EQ(registry.add(std::make_shared<const BitmapFace>(*system)), 0u);
    // Starts at 2 because two faces are already in, and fills the registry to its limit.
    for (std::size_t i = 2; i < kMaxBitmapFaces; ++i) {
        auto f = std::make_shared<BitmapFace>(*system);
        f->name = "face " + std::to_string(i);
        EXPECT_EQ(registry.add(f), i);
    }
    auto extra = std::make_shared<BitmapFace>(*system);
    extra->name = "one too many";
    // A new name at the limit gets no index, rather than pushing out a face that existing family
    // texts refer to.
    EXPECT_FALSE(registry.add(extra));
}

TEST(BitmapFont, LoadsTheFirstCandidateThatMatchesWithinTheSizeBound) {
    testkit::TempDir dir;
    FntFont wrong = testkit::system_fnt();
    wrong.pix_height = 15;
    const auto bad = dir.write("a/vgasys.fon", fon_of(wrong));
    // One byte over the bound.
    std::vector<std::uint8_t> huge(kMaxBitmapFontFileBytes + 1, 0);
    const auto big = dir.write("b/vgasys.fon", huge);
    const auto good = dir.write("c/VGASYS.FON", fon_of(testkit::system_fnt()));
    BitmapRegistry registry;
    const std::filesystem::path missing = dir / "none.fon";
    const std::filesystem::path only_bad[] = {missing, bad, big};
    EXPECT_FALSE(load_bitmap_face(only_bad, kSystemBitmapProfile, registry));
    const std::filesystem::path all[] = {missing, bad, big, good};
    // Index 0 shows two things: the search went on past the three bad candidates, and none of them
    // had left a face in the registry.
    EXPECT_EQ(load_bitmap_face(all, kSystemBitmapProfile, registry), 0u);
}

}  // namespace
}  // namespace kx::ui
