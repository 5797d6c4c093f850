// Unicode white space, as typed texts are trimmed before they are checked.
#pragma once

#include <cstddef>
#include <string_view>

#include "kx/base/utf8.hpp"

namespace kx::base {

// The characters Unicode lists as White_Space.
inline constexpr bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` without the Unicode white space at either end.
inline std::string_view trim_unicode_white_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (!is_unicode_white_space(utf8_next(text, pos))) {
            if (!seen) begin = start;
            seen = true;
            end = pos;
        }
    }
    return seen ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace kx::base
