// Writes Windows FON files: an MZ stub, an NE header and a resource table
// whose font entries hold FNT 3.0 bitmap fonts. Every header field is written
// as given, so a test can build the exact font a check must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

struct FntFont {
    std::uint16_t version = 0x0300;
    std::uint16_t type = 0;
    std::uint16_t points = 10;
    std::uint16_t vert_res = 96;
    std::uint16_t horiz_res = 96;
    std::uint16_t ascent = 13;
    std::uint16_t internal_leading = 3;
    std::uint16_t external_leading = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint16_t weight = 700;
    std::uint8_t charset = 0;
    std::uint16_t pix_width = 0;
    std::uint16_t pix_height = 16;
    std::uint8_t pitch_and_family = 0x21;
    std::uint16_t avg_width = 7;
    std::uint16_t max_width = 15;
    std::uint8_t first_char = 0x20;
    std::uint8_t last_char = 0xFF;
    std::uint8_t default_char = 0x80 - 0x20;
    std::uint8_t break_char = 0;
    std::uint32_t flags = 0x12;
    std::string face = "System";  // written with its terminating NUL
    // One width per glyph (224 for the characters 0x20..0xFF) and one mask of
    // width × pix_height bytes (1 = ink), row by row.
    std::vector<std::uint16_t> widths;
    std::vector<std::vector<std::uint8_t>> masks;
    // Overrides the written bits offset when not 0.
    std::uint32_t bits_offset_override = 0;
};

// A font matching the original System (vgasys.fon) or MS Sans Serif
// (sserife.fon) profile; glyph g is g % 5 + 3 pixels wide (clamped to the
// maximum width) and inks its left column on every row plus its top row.
FntFont system_fnt();
FntFont ms_sans_serif_fnt();

std::vector<std::uint8_t> write_fnt(const FntFont& font);

struct FonResource {
    std::uint16_t type = 0x8008;  // font
    std::vector<std::uint8_t> bytes;
};

// An NE executable holding the resources; offsets and lengths in units of 2^shift.
std::vector<std::uint8_t> write_fon(const std::vector<FonResource>& resources, std::uint16_t shift = 4);

}  // namespace kx::testkit
