// Reads a frame's drawn texts beside its accessibility nodes: a text that
// shows on screen and that no node over it names is drawn for the eye
// only, and a screen reader never hears it.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui::testing {

struct DrawnText {
    std::string text;
    Rect shown;  // the part inside its clip
};

namespace detail {

// The text without its surrounding white space, a trailing ellipsis (a
// text cut to fit keeps its start) and a trailing arrow (the mark of a row
// that leads to another page).
inline std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    while (s.ends_with("\u200a")) s.remove_suffix(std::string_view("\u200a").size());
    if (s.ends_with("…")) s.remove_suffix(std::string_view("…").size());
    if (s.ends_with("›")) s.remove_suffix(std::string_view("›").size());
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Whether a drawn text says something: symbols and single marks (a check
// mark, an arrow, a bullet) are drawn parts of controls, not texts.
inline bool says_something(std::string_view s) {
    std::size_t letters = 0;
    for (const char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) & 0x80) != 0) ++letters;
    return letters >= 2 && std::any_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

inline void collect(const Shape& shape, Rect clip, std::vector<DrawnText>& out) {
    if (const auto* group = shape.get_if<Shape::Group>()) {
        for (const Shape& s : group->shapes) collect(s, clip, out);
        return;
    }
    const auto* t = shape.get_if<Shape::Text>();
    if (t == nullptr || !t->galley || t->color.a == 0) return;
    const std::string_view text = trimmed(t->galley->text());
    if (!says_something(text)) return;
    const Rect shown = t->galley->rect.translate(Vec2{t->pos.x, t->pos.y}).intersect(clip);
    // Less than a third of a row's height on screen reads as nothing.
    if (shown.width() < 2.0f || shown.height() < std::min(4.0f, t->galley->row_height / 3.0f)) return;
    out.push_back({std::string(text), shown});
}

// The text without white space (the thin spaces U+2000 to U+200A and the
// no-break spaces too) and in lower case (ASCII): a heading drawn in spaced
// capitals is named in its plain words.
inline std::string folded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            const auto third = static_cast<unsigned char>(s[i + 2]);
            if (third <= 0x8A || third == 0xAF) {
                i += 2;
                continue;
            }
        }
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        if (std::isspace(c) == 0) out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

inline bool names(const AccessNode& n, std::string_view text) {
    const std::string wanted = folded(text);
    for (const auto* field : {&n.label, &n.value, &n.description})
        if (*field && folded(**field).find(wanted) != std::string::npos) return true;
    return false;
}

inline bool overlaps(const AccessBounds& b, Rect r) {
    return std::min<double>(b.right, r.max.x) > std::max<double>(b.left, r.min.x) &&
           std::min<double>(b.bottom, r.max.y) > std::max<double>(b.top, r.min.y);
}

}  // namespace detail

// Every text of the frame that shows and says something.
inline std::vector<DrawnText> drawn_texts(const FrameOutput& out) {
    std::vector<DrawnText> texts;
    for (const ClippedShape& s : out.shapes) detail::collect(s.shape, s.clip_rect, texts);
    return texts;
}

// The drawn texts no node of the frame's tree names where the text lies
// (a node over the text whose name, value or description holds it), each
// as "text" at (x, y). Empty when the frame built no tree.
inline std::vector<std::string> texts_without_nodes(const FrameOutput& out) {
    std::vector<std::string> missing;
    if (!out.accessibility_update) return missing;
    const auto& nodes = out.accessibility_update->nodes;
    for (const DrawnText& t : drawn_texts(out)) {
        const bool named = std::any_of(nodes.begin(), nodes.end(), [&](const auto& entry) {
            const AccessNode& n = entry.second;
            return n.bounds && detail::overlaps(*n.bounds, t.shown) && detail::names(n, t.text);
        });
        if (!named)
            missing.push_back(fmt::format("\"{}\" at ({:.0f}, {:.0f})", t.text, t.shown.min.x, t.shown.min.y));
    }
    return missing;
}

}  // namespace kx::ui::testing
