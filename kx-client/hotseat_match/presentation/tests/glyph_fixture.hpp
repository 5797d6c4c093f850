// A tiny original font for the glyph tests: 'A' a 3 × 2 glyph in source
// colours 1 and 2, 'B' a 2 × 3 glyph in colour 1, a space without a glyph,
// 'Z' mapped past the table and 'E' an empty box.
#pragma once

#include <memory>

#include "kx/formats/font_style.hpp"

namespace kx::client::hotseat_match::presentation::testing {

inline std::shared_ptr<formats::BitmapFont> glyph_font(std::int16_t height = 10) {
    auto f = std::make_shared<formats::BitmapFont>();
    f->height = height;
    f->glyphs.push_back({0, 1, 3, 3, {1, 2, 1, 0, 1, 2}});
    f->glyphs.push_back({3, 0, 5, 3, {1, 1, 0, 1, 1, 1}});
    f->glyphs.push_back({5, 0, 5, 0, {}});
    f->char_map['A'] = 1;
    f->char_map['B'] = 2;
    f->char_map['E'] = 3;
    f->char_map['Z'] = 9;
    f->palette = {255, 0, 0, 0, 0, 255};
    f->ink = {{1, 255, 0, 0, 7}, {2, 0, 0, 255, 2}};
    return f;
}

}  // namespace kx::client::hotseat_match::presentation::testing
