// Minimal UTF-8 stepping and appending. Texts inside the program are UTF-8 in
// std::string; these helpers walk them character by character without locale
// machinery. A malformed sequence reads as U+FFFD and consumes one byte, so a
// walk always terminates and never reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kx/base/check.hpp"

namespace kx::base {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the character starting at `pos` and advances `pos` past it.
// A malformed sequence yields U+FFFD and consumes its maximal valid prefix
// (at least one byte), as Unicode recommends for lossy conversion.
inline char32_t utf8_next(std::string_view text, std::size_t& pos) {
    KX_DCHECK(pos < text.size(), "a walk steps only while characters remain");
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80;  // allowed range of the second byte
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        ++pos;
        return kReplacementCharacter;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (pos + i >= text.size()) {
            pos += i;
            return kReplacementCharacter;
        }
        const auto b = static_cast<unsigned char>(text[pos + i]);
        const unsigned char min = i == 1 ? lo : 0x80;
        const unsigned char max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            pos += i;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += len;
    return cp;
}

// True when the whole text is well-formed UTF-8.
inline bool utf8_valid(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        // A genuine U+FFFD is the three bytes EF BF BD; anything else that
        // decodes to it was malformed.
        if (utf8_next(text, pos) == kReplacementCharacter && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

inline void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The longest prefix of at most max_bytes bytes that ends on a character
// boundary; text that is not UTF-8 is cut where it stands (a character is at
// most four bytes).
inline std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t end = max_bytes;
    while (end > 0 && max_bytes - end < 3 && (static_cast<std::uint8_t>(s[end]) & 0xC0) == 0x80) --end;
    if ((static_cast<std::uint8_t>(s[end]) & 0xC0) == 0x80) end = max_bytes;
    return s.substr(0, end);
}

// The text's first `count` characters (all of it when shorter).
inline std::string_view utf8_first_characters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) utf8_next(text, pos);
    return text.substr(0, pos);
}

// Number of characters (not bytes) in a UTF-8 text.
inline std::size_t utf8_length(std::string_view text) {
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size()) {
        utf8_next(text, pos);
        ++count;
    }
    return count;
}

}  // namespace kx::base
