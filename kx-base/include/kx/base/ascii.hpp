// ASCII-only case folding, for names whose rules are set on bytes rather than
// on Unicode: archive member names, file-name suffixes, Windows device names
// and the fast path of the Unicode lower-casing. Bytes outside A-Z and a-z,
// UTF-8 sequences included, are left as they are.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kx::base {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

inline bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && equal_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kx::base
