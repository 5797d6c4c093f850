// The page's frame-free rules; the case mapping is ICU's root locale.
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/base/utf8.hpp"
#include "kx/client/terrain_editor/text_code.hpp"

namespace kx::client::terrain_menu {

namespace {

// Ill-formed UTF-8 doesn't fail here: ICU puts U+FFFD in place of the bad bytes, so callers get
// text back for any input.
icu::UnicodeString unicode_text(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Plain range tests keep the answer independent of the C locale, and bytes from 128 up never
// match, whether char is signed or not.
bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Each part is mapped as a whole string, so the result may differ in length from the input: a
// first "ß" becomes "SS". The root locale keeps "i" to "I" the same whatever language the system
// runs in.
std::string capitalize_word(std::string_view first, std::string_view rest) {
    const icu::Locale& root = icu::Locale::getRoot();
    icu::UnicodeString head = unicode_text(first);
    icu::UnicodeString tail = unicode_text(rest);
    head.toUpper(root);
    tail.toLower(root);
    std::string out;
    head.append(tail).toUTF8String(out);
    return out;
}

std::string terrain_display_name(std::string_view folder) {
    // Both separators count on every platform. A folder that ends in one leaves an empty last
    // part, and so an empty name: "maps/-red_ROCK" gives "Red rock", "maps/" gives "".
    const std::size_t slash = folder.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    while (!last.empty() && last.front() == '-') last.remove_prefix(1);
    std::string text(last);
    std::replace(text.begin(), text.end(), '_', ' ');
    if (text.empty()) return {};
    // The first character is the first code point (its lead byte and continuations).
    std::size_t end = 0;
    (void)base::utf8_next(text, end);
    return capitalize_word(std::string_view(text).substr(0, end), std::string_view(text).substr(end));
}

std::int32_t step_brush_size(std::int32_t size, bool up) {
    // Sizes move to the next multiple of 5 in the given direction, so 7 goes up to 10 or down to
    // 5. Subtracting 1 first makes 10 step down to 5 instead of staying. The clamp turns the 0
    // below 5 into 1 and holds 100 at the top.
    const std::int32_t next = up ? (size / 5) * 5 + 5 : ((size - 1) / 5) * 5;
    return std::clamp(next, 1, 100);
}

std::optional<std::string> checked_save_name(std::string_view draft) {
    const std::size_t begin = draft.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string_view::npos) return std::nullopt;
    const std::size_t end = draft.find_last_not_of(" \t\r\n\v\f");
    const std::string_view name = draft.substr(begin, end - begin + 1);
    // The limit counts bytes after trimming, and front() is valid because a non-blank character
    // was found above. Spaces inside the name are kept as typed.
    if (name.size() > 32 || !ascii_alnum(name.front())) return std::nullopt;
    if (!std::ranges::all_of(name, [](char c) { return ascii_alnum(c) || c == ' '; })) return std::nullopt;
    return std::string(name);
}

std::optional<ImportPath> accepted_import_path(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    const std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent and is refused, as is a path ending in a separator, whose
    // filename is empty.
    if (name.empty() || name == "." || name == ".." || folder.empty()) return std::nullopt;
    const std::string name_bytes = name.native();
    const std::string folder_bytes = folder.native();
    if (!base::utf8_valid(name_bytes) || !base::utf8_valid(folder_bytes)) return std::nullopt;
    return ImportPath{folder_bytes, name_bytes};
}

std::vector<std::pair<std::uint8_t, std::string_view>> terrain_menu_prompts(PromptSituation situation) {
    switch (situation) {
        case PromptSituation::KeyboardPaint: return {{0, "Paint"}, {2, "Erase"}, {1, "Done"}};
        case PromptSituation::Dialog: return {{0, "Select"}, {1, "Close"}};
        case PromptSituation::Overlay: return {{5, "Group"}, {0, "Choose"}, {1, "Close"}};
        // Page leaves the switch for the return below, which also answers any value outside the
        // listed ones.
        case PromptSituation::Page: break;
    }
    return {{0, "Select"}, {3, "Use terrain"}, {1, "Cancel"}};
}

std::optional<std::string> code_with_type(std::string_view decimal_code, bool cavern) {
    const auto parsed = terrain_editor::parse_code(decimal_code);
    if (!parsed) return std::nullopt;
    // The lowest bit alone holds the type, odd for cavern, so 12 becomes 13 with cavern set and 13
    // becomes 12 without it; the other bits stay.
    return std::to_string((*parsed & ~1u) | (cavern ? 1u : 0u));
}

// All offsets scale with u. The upper row hangs from the page's top and the two lower rows from
// its bottom, so only the canvas band takes up a change in height.
TerrainMenuLayout terrain_menu_layout(ui::Rect page, float u) {
    const float x0 = page.min.x, y0 = page.min.y, y1 = page.max.y;
    const float l = x0 + 1.4f * u;
    const float rt = page.max.x - 1.4f * u;
    auto box = [](float left, float right, float top, float bottom) { return ui::Rect{{left, top}, {right, bottom}}; };
    TerrainMenuLayout o;
    const float top = y0 + 2.4f * u, bottom = y0 + 4.8f * u;
    o.theme = box(l, l + 10.5f * u, top, bottom);
    o.water = box(l + 11.1f * u, l + 20.1f * u, top, bottom);
    o.kind = box(l + 20.7f * u, l + 30.7f * u, y0 + 2.5f * u, y0 + 4.7f * u);
    const float code_left = l + 31.3f * u;
    // The code field takes the width left over once 9.1u is set aside for the gap and the load
    // box, which then ends exactly at rt. The max stops its right edge from crossing its left on a
    // narrow page.
    const float code_right = std::max(code_left, rt - 9.1f * u);
    o.code = box(code_left, code_right, top, bottom);
    o.load = box(code_right + 0.6f * u, code_right + 9.1f * u, top, bottom);
    // The band keeps 0.8u clear of the rows above and below; a page 40u high leaves it 25.1u.
    o.canvas_band = box(l, rt, y0 + 5.6f * u, y1 - 9.3f * u);
    const float rt2 = y1 - 8.5f * u, rb2 = y1 - 6.1f * u;
    o.tool = box(l, l + 9.5f * u, rt2, rb2);
    o.shape = box(l + 10.1f * u, l + 20.1f * u, rt2, rb2);
    o.size = box(l + 20.7f * u, l + 33.7f * u, rt2, rb2);
    o.fresh = box(l + 34.3f * u, l + 42.8f * u, rt2, rb2);
    o.browse = box(l + 43.4f * u, l + 50.9f * u, rt2, rb2);
    o.import = box(l + 51.5f * u, l + 61.5f * u, rt2, rb2);
    o.status = box(l, rt, y1 - 5.8f * u, y1 - 4.3f * u);
    const float rt3 = y1 - 3.9f * u, rb3 = y1 - 1.3f * u;
    o.saved = box(l, l + 11.0f * u, rt3, rb3);
    o.name = box(l + 15.0f * u, l + 26.0f * u, rt3, rb3);
    o.save = box(l + 26.6f * u, l + 32.6f * u, rt3, rb3);
    // These two are measured from the right margin, unlike the rest of the row, so they follow the
    // page's right edge as it widens.
    o.cancel = box(rt - 17.1f * u, rt - 10.1f * u, rt3, rb3);
    o.use = box(rt - 9.5f * u, rt, rt3, rb3);
    return o;
}

}  // namespace kx::client::terrain_menu
