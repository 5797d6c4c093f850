/*
 * Checks how a frontend face is named and vetted. The name tests cover the text that packs family,
 * style and charset numbers, and the lookup from family and style to a file name. The others build
 * small fonts in memory from an SfntSpec, write them with write_sfnt and pass the bytes to
 * check_frontend_face_tables with the family and style expected of them. Style is a two-bit
 * number: 1 is bold, 2 is italic, 3 is both.
 */
#include "kx/ui/font/frontend_face.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/testkit/sfnt.hpp"

namespace kx::ui {
namespace {

using testkit::SfntName;
using testkit::SfntSpec;

// Differs from simple_sfnt in family, weight and fsSelection; other fields, macStyle among them,
// keep what simple_sfnt set. Tests that need more change the returned spec before writing it.
SfntSpec face_of(std::string family, std::uint16_t weight, std::uint16_t fs_selection) {
    SfntSpec s = testkit::simple_sfnt(std::move(family));
    s.weight = weight;
    s.fs_selection = fs_selection;
    return s;
}

TEST(FrontendFace, FamilyTextsParseOnlyInTheirWholeForm) {
    EXPECT_EQ(frontend_family_text({3, 1, 0}), "kx-frontend/3/1/0");
    EXPECT_EQ(parse_frontend_family("kx-frontend/+3/0/0"), (FrontendFamily{3, 0, 0}));
    // Charset 2 goes with families 5 and 9 here; the list below refuses it for family 2, and
    // refuses charset 0 for family 5.
    EXPECT_EQ(parse_frontend_family("kx-frontend/9/0/2"), (FrontendFamily{9, 0, 2}));
    EXPECT_EQ(parse_frontend_family("kx-frontend/5/0/2"), (FrontendFamily{5, 0, 2}));
    EXPECT_EQ(parse_frontend_family("kx-frontend/1/3/238"), (FrontendFamily{1, 3, 238}));
    for (const char* bad : {"kx-frontend/5/0/0", "kx-frontend/2/0/2", "kx-frontend/12/0/0", "kx-frontend/3/4/0",
                            "kx-frontend/3/0/1", "kx-frontend/3/0", "kx-frontend/3/0/0/0", "kx-frontend/3/0/+0",
                            "kx-frontend//0/0", "kx-frontend/3/0/256", "kx-frontend-bitmap/0/0"}) {
        EXPECT_FALSE(parse_frontend_family(bad)) << bad;
    }
}

TEST(FrontendFace, NamesOnDisk) {
    EXPECT_EQ(frontend_file_on_disk(3, 3), "Times New Roman Bold Italic.ttf");
    EXPECT_EQ(frontend_file_on_disk(2, 1), "Arial Bold.ttf");
    EXPECT_EQ(frontend_file_on_disk(9, 2), "DejaVuSans-Oblique.ttf");
    // Microsoft Sans Serif bold, Tahoma italic and Symbol bold have no file.
    EXPECT_EQ(frontend_file_on_disk(0, 1), "");
    EXPECT_EQ(frontend_file_on_disk(1, 2), "");
    EXPECT_EQ(frontend_file_on_disk(5, 1), "");
    EXPECT_EQ(frontend_style_word(3), "bold italic");
}

TEST(FrontendFace, ChecksFamilyWeightAndStyleBits) {
    const auto bytes = [](const SfntSpec& s) { return testkit::write_sfnt(s); };
    // In OS/2 fsSelection 0x40 marks a regular face, 0x20 bold and 0x01 italic, so 0x21 below is
    // bold italic.
    EXPECT_TRUE(check_frontend_face_tables(bytes(face_of("Arial", 400, 0x40)), 2, 0));
    EXPECT_TRUE(check_frontend_face_tables(bytes(face_of("Times New Roman", 700, 0x21)), 3, 3));
    // Whitespace and case do not matter; "TimesNewRoman" matches.
    EXPECT_TRUE(check_frontend_face_tables(bytes(face_of("times newroman", 400, 0x40)), 3, 0));

    struct Case {
        const char* what;
        std::size_t family, style;
        // Runs on a font that starts with the right family name and weight but with fsSelection
        // 0x40, even for bold and italic rows; those rows must therefore set their own style bits.
        std::function<void(SfntSpec&)> change;
        bool ok;
    };
    // The OS/2 length rows sit on either side of a boundary: fsSelection occupies bytes 62 and 63
    // of that table, so 64 bytes is the shortest table that holds it and 63 cuts it in half.
    const std::vector<Case> cases = {
        {"weight 600 for bold", 2, 1, [](SfntSpec& s) { s.weight = 600, s.fs_selection = 0x20; }, false},
        {"bold by macStyle only", 2, 1, [](SfntSpec& s) { s.weight = 700, s.fs_selection = 0, s.mac_style = 1; }, true},
        {"italic bit on a regular", 2, 0, [](SfntSpec& s) { s.fs_selection = 1; }, false},
        {"italic by macStyle", 2, 2, [](SfntSpec& s) { s.fs_selection = 0, s.mac_style = 2; }, true},
        {"bold bit on a regular", 2, 0, [](SfntSpec& s) { s.fs_selection = 0x20; }, false},
        {"Tahoma Regular", 1, 0,
         [](SfntSpec& s) {
             // Name ids 1 and 16 both carry a family, and both hold extra text here: a name that
             // merely starts with Tahoma is no match.
             s.names = {{3, 1, 0x409, 1, "Tahoma Regular", {}}, {3, 1, 0x409, 16, "Tahoma Regular", {}}};
         },
         false},
        {"typographic family name", 1, 0,
         [](SfntSpec& s) {
             // One matching record is enough: id 16 passes although id 1 says something else.
             s.names = {{3, 1, 0x409, 1, "Tahoma X", {}}, {3, 1, 0x409, 16, "Tahoma", {}}};
         },
         true},
        {"subfamily id only", 1, 0,
         [](SfntSpec& s) {
             s.names = {{3, 1, 0x409, 2, "Tahoma", {}}};
         },
         false},
        {"Mac roman name", 1, 0,
         [](SfntSpec& s) {
             s.names = {{1, 0, 0, 1, "Tahoma", {}}};
         },
         true},
        {"Mac name with a high byte", 1, 0,
         [](SfntSpec& s) {
             s.names = {{1, 0, 0, 1, "Tahoma\xE9", {}}};
         },
         false},
        {"odd UTF-16 length", 1, 0,
         [](SfntSpec& s) {
             // Six big-endian UTF-16 units take 12 bytes and the 13th is half a unit, so the
             // record is refused, not cut to Tahoma. The explicit length is needed because the
             // literal holds zero bytes, the first of which would end the string at once.
             s.names = {{3, 1, 0x409, 1, "", std::string("\0T\0a\0h\0o\0m\0a\0", 13)}};
         },
         false},
        {"lone surrogate", 1, 0,
         [](SfntSpec& s) {
             s.names = {{3, 1, 0x409, 1, "", std::string("\xD8\x00\0T", 4)}};
         },
         false},
        {"other platform", 1, 0,
         [](SfntSpec& s) {
             s.names = {{2, 0, 0, 1, "Tahoma", {}}};
         },
         false},
        {"name longer than 512", 1, 0,
         [](SfntSpec& s) {
             s.names = {
                 {1, 0, 0, 1, std::string(513, ' '), {}},
             };
         },
         false},
        {"no OS/2", 2, 0, [](SfntSpec& s) { s.with_os2 = false; }, false},
        {"short OS/2", 2, 0, [](SfntSpec& s) { s.os2_length = 63; }, false},
        {"OS/2 of 64 bytes", 2, 0, [](SfntSpec& s) { s.os2_length = 64; }, true},
        {"no head", 2, 0, [](SfntSpec& s) { s.with_head = false; }, false},
        {"no name", 2, 0, [](SfntSpec& s) { s.with_name = false; }, false},
        {"bad version", 2, 0, [](SfntSpec& s) { s.version = 0x00020000; }, false},
        {"OTTO", 2, 0, [](SfntSpec& s) { s.version = 0x4F54544F; }, true},
    };
    for (const Case& c : cases) {
        SfntSpec s = face_of(c.family == 1 ? "Tahoma" : "Arial", (c.style & 1) ? 700 : 400, 0x40);
        c.change(s);
        const auto r = check_frontend_face_tables(bytes(s), c.family, c.style);
        EXPECT_EQ(r.has_value(), c.ok) << c.what << (r ? "" : ": " + r.error());
    }
}

TEST(FrontendFace, TableDirectoryBoundsAreChecked) {
    auto good = testkit::write_sfnt(face_of("Arial", 400, 0x40));
    // The intact font must pass first, or the refusals below would prove nothing about the cuts
    // and counts.
    ASSERT_TRUE(check_frontend_face_tables(good, 2, 0));
    // Every prefix that cuts into a checked table is refused without reading
    // past it (the last 32 bytes are the unchecked 'post' table).
    for (std::size_t n = 0; n < good.size() - 32; n += 13)
        EXPECT_FALSE(check_frontend_face_tables(std::span(good).first(n), 2, 0)) << n;
    auto zero = good;
    // Bytes 4 and 5 hold the table count, high byte first. The rest of the copy stays valid, so
    // the count alone causes the refusal.
    zero[4] = 0, zero[5] = 0;
    EXPECT_FALSE(check_frontend_face_tables(zero, 2, 0));
    auto many = good;
    many[4] = 1, many[5] = 1;  // 257 tables
    EXPECT_FALSE(check_frontend_face_tables(many, 2, 0));
}

TEST(FrontendFace, SymbolMapComesFromTheSymbolCmap) {
    SfntSpec s = face_of("Symbol", 400, 0x40);
    s.symbol = {{0x41, 2}, {0xB7, 6}};
    const auto r = check_frontend_face_tables(testkit::write_sfnt(s), 5, 0);
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->symbol_map);
    EXPECT_EQ((*r->symbol_map)[0x41], 2);
    EXPECT_EQ((*r->symbol_map)[0xB7], 6);
    // A code the cmap leaves out reads as 0, the glyph number for a missing character.
    EXPECT_EQ((*r->symbol_map)[0x42], 0);
    // No Symbol cmap: no map, but the face still passes.
    const auto plain = check_frontend_face_tables(testkit::write_sfnt(face_of("Symbol", 400, 0x40)), 5, 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->symbol_map);
}

}  // namespace
}  // namespace kx::ui
