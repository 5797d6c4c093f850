// Diagnostic renderings of texts and characters: the quoted, escaped forms
// that error messages embed so that control characters, quotes and invisible
// characters in user-supplied names are visible and unambiguous.
#pragma once

#include <string>
#include <string_view>

namespace kx::base {

// Double-quoted: backslash before '"' and '\', \n \r \t \0 for those controls,
// every other non-printable character as \u{hex} (lower-case hex). Malformed
// UTF-8 bytes show as U+FFFD.
std::string debug_quoted(std::string_view utf8);

// Single-quoted character with the same escapes, except that the single quote
// is escaped instead of the double quote.
std::string debug_char(char32_t character);

// Whether a character is shown as itself in the quoted forms: letters, marks,
// numbers, punctuation, symbols and the ASCII space; not controls, format
// characters, surrogates, private-use, unassigned code points or separators
// other than the space.
bool is_printable(char32_t character);

}  // namespace kx::base
