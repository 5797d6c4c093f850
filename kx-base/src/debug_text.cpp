// Escaping rules for the quoted diagnostic forms. Printability follows the
// Unicode general category from ICU so that invisible characters from outside
// input cannot hide inside an error message.
#include "kx/base/debug_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "kx/base/utf8.hpp"

namespace kx::base {

bool is_printable(char32_t c) {
    // The plain space must be let through first, as its category is the space separator refused
    // below. Other spaces, such as U+00A0, stay unprintable.
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return false;
        default: return true;
    }
}

namespace {

// Only the quote that encloses the text is escaped: an apostrophe stays bare inside debug_quoted
// but gains a backslash in debug_char.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        case U'\t': out += "\\t"; return;
        case U'\0': out += "\\0"; return;
        case U'\\': out += "\\\\"; return;
        default: break;
    }
    if (c == quote) {
        out.push_back('\\');
        out.push_back(static_cast<char>(quote));
        return;
    }
    if (!is_printable(c)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        return;
    }
    utf8_append(out, c);
}

}  // namespace

std::string debug_quoted(std::string_view utf8) {
    // Room for the text and its two quotes; escapes can make the result grow past it.
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    // utf8_next moves this forward by at least one byte, so the loop ends even on malformed input,
    // which shows up as U+FFFD.
    std::size_t pos = 0;
    while (pos < utf8.size()) append_escaped(out, utf8_next(utf8, pos), U'"');
    out.push_back('"');
    return out;
}

std::string debug_char(char32_t character) {
    std::string out;
    out.push_back('\'');
    append_escaped(out, character, U'\'');
    out.push_back('\'');
    return out;
}

}  // namespace kx::base
