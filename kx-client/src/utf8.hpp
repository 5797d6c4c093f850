// Strict UTF-8 checks shared by the command line and the record readers:
// overlong forms, surrogates and values above U+10FFFF are all refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::client::detail {

// The number of Unicode scalar values, or nothing when the bytes are not UTF-8.
inline std::optional<std::size_t> utf8_length(std::string_view s) {
    std::size_t count = 0;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    while (i < s.size()) {
        std::uint8_t b = byte(i);
        std::size_t len;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            ++count;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07u;
        } else {
            return std::nullopt;
        }
        if (s.size() - i < len) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            std::uint8_t c = byte(i + k);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        i += len;
        ++count;
    }
    return count;
}

inline bool is_utf8(std::string_view s) { return utf8_length(s).has_value(); }

// The longest prefix of at most max_bytes bytes that ends on a character boundary.
inline std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t end = max_bytes;
    // A character is at most four bytes; text that is not UTF-8 is cut where it stands.
    while (end > 0 && max_bytes - end < 3 && (static_cast<std::uint8_t>(s[end]) & 0xC0) == 0x80) --end;
    if ((static_cast<std::uint8_t>(s[end]) & 0xC0) == 0x80) end = max_bytes;
    return s.substr(0, end);
}

}  // namespace kx::client::detail
