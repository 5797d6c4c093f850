// Cutting UTF-8 text to a byte limit without splitting a character, for the
// bounded crash log and dialog texts. Checks and character counts come from
// kx/base/utf8.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx::client::detail {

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
