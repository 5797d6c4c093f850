// Writes small TrueType (sfnt) fonts that FreeType can read: chosen name
// records, weight and style bits, metrics, square glyphs with chosen advances,
// a Unicode cmap (and optionally a Symbol one), and kerning pairs. Fields are
// written as given, so a test can also build a face a check must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::testkit {

struct SfntName {
    std::uint16_t platform = 3;
    std::uint16_t encoding = 1;
    std::uint16_t language = 0x409;
    std::uint16_t name_id = 1;
    std::string text;       // written as UTF-16BE for platforms 0 and 3, as bytes otherwise
    std::string raw_bytes;  // used as the string's bytes when not empty
};

struct SfntGlyph {
    std::uint16_t advance = 500;
    // A filled rectangle in font units (x0, y0, x1, y1); none for a blank glyph.
    std::optional<std::array<std::int16_t, 4>> box;
};

struct SfntSpec {
    std::uint32_t version = 0x00010000;
    std::vector<SfntName> names{{3, 1, 0x409, 1, "Test Sans", {}}};
    std::uint16_t weight = 400;
    std::uint16_t fs_selection = 0x40;  // regular
    std::uint16_t mac_style = 0;
    std::uint16_t units_per_em = 1000;
    std::int16_t ascent = 800;
    std::int16_t descent = -200;
    std::int16_t line_gap = 0;
    // Glyph 0 is .notdef; the others follow in order.
    std::vector<SfntGlyph> glyphs{{500, std::nullopt}};
    std::map<char32_t, std::uint16_t> cmap;         // Unicode (platform 3, encoding 1)
    std::map<std::uint16_t, std::uint16_t> symbol;  // platform 3, encoding 0 (codes 0xF000 + byte)
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::int16_t> kerning;
    bool with_os2 = true;
    std::size_t os2_length = 96;
    bool with_name = true;
    bool with_head = true;
};

std::vector<std::uint8_t> write_sfnt(const SfntSpec& spec);

// A face with glyphs for ' ' (advance 250, blank), 'A' (600), 'V' (600), 'a'
// (500), 'b' (500) and U+2022 (400), every inked glyph a box from (50, 0) to
// (advance − 50, 700); the pair A V kerns by −80. Units per em 1000, ascent
// 800, descent −200, line gap 100.
SfntSpec simple_sfnt(std::string family = "Test Sans");

}  // namespace kx::testkit
