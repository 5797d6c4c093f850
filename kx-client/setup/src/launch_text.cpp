// The launch road's text routines. Case mapping goes through ICU with the
// root locale, which applies the full mapping (one letter may become two,
// a final sigma is chosen by its place in the word).
#include "kx/client/setup/launch_text.hpp"

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/base/utf8.hpp"

namespace kx::client::setup {

namespace {

bool is_label_separator(char32_t c) { return c == U'-' || c == U'_' || c == U' '; }

icu::UnicodeString unicode_of(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// One word with its first character upper-cased and the rest lower-cased.
// The whole word is lowered at once, so that a sigma sees the letters before
// it; the lowered first character is then replaced by the upper-cased one.
void append_label_word(std::string& out, std::string_view word) {
    if (word.empty()) return;
    std::size_t first_end = 0;
    (void)base::utf8_next(word, first_end);
    const icu::Locale& root = icu::Locale::getRoot();
    icu::UnicodeString lowered = unicode_of(word);
    lowered.toLower(root);
    icu::UnicodeString first_lowered = unicode_of(word.substr(0, first_end));
    first_lowered.toLower(root);
    icu::UnicodeString upper = unicode_of(word.substr(0, first_end));
    upper.toUpper(root);
    if (lowered.startsWith(first_lowered)) {
        upper.append(lowered, first_lowered.length(), lowered.length() - first_lowered.length());
    } else {
        icu::UnicodeString rest = unicode_of(word.substr(first_end));
        upper.append(rest.toLower(root));
    }
    upper.toUTF8String(out);
}

}  // namespace

std::string path_file_name(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (base::utf8_valid(name)) return std::string(name);
    std::string shown;
    for (std::size_t pos = 0; pos < name.size();) base::utf8_append(shown, base::utf8_next(name, pos));
    return shown;
}

std::string scheme_display_name(std::optional<std::uint64_t> chosen, std::optional<RecordedSchemeFile> file,
                                SchemeNameForm form) {
    if (!chosen) return "Choose a scheme";
    if (!file || file->source != *chosen) return "Custom";
    std::string name = path_file_name(file->path);
    if (name.empty()) return "Custom";
    if (form == SchemeNameForm::WithoutExtension) {
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    }
    return name;
}

std::string menu_label_case(std::string_view name) {
    std::size_t start = 0;
    while (start < name.size() && name[start] == '-') ++start;
    const std::string_view text = name.substr(start);
    std::string out;
    std::size_t word_start = 0;
    bool in_gap = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        const char32_t c = base::utf8_next(text, pos);
        if (!is_label_separator(c)) {
            if (in_gap) {
                out.push_back(' ');
                in_gap = false;
                word_start = at;
            }
            continue;
        }
        if (!in_gap) append_label_word(out, text.substr(word_start, at - word_start));
        in_gap = true;
    }
    if (in_gap) {
        out.push_back(' ');
    } else {
        append_label_word(out, text.substr(word_start));
    }
    return out;
}

StatusTexts clone_status_texts(const StatusTexts& status) { return status; }

}  // namespace kx::client::setup
