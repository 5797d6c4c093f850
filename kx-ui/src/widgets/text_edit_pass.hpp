// The working values of one text-editor pass, shared by its steps: input
// (text_edit_input.cpp), painting (text_edit_paint.cpp) and accessibility
// (text_edit_access.cpp). Private to the library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/input.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::ui::text_edit_detail {

// Character boundaries of UTF-8 text: the ends, and every byte that does not
// continue a sequence.
inline bool is_boundary(std::string_view s, std::size_t i) {
    if (i == 0 || i == s.size()) return true;
    if (i > s.size()) return false;
    return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}
// Clamped to the text, then moved back to a boundary.
inline std::size_t floor_boundary(std::string_view s, std::uint64_t i) {
    std::size_t b = i > s.size() ? s.size() : static_cast<std::size_t>(i);
    while (!is_boundary(s, b)) --b;
    return b;
}
inline std::size_t next_boundary(std::string_view s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (!is_boundary(s, i)) ++i;
    return i;
}
inline std::size_t prev_boundary(std::string_view s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (!is_boundary(s, i)) --i;
    return i;
}
// Characters before a byte offset (clamped to the text).
inline std::size_t chars_before(std::string_view s, std::uint64_t byte) {
    const std::size_t end = byte > s.size() ? s.size() : static_cast<std::size_t>(byte);
    std::size_t n = 0;
    for (std::size_t i = 0; i < end; ++i) n += is_boundary(s, i) ? 1 : 0;
    return n;
}
inline std::size_t char_count(std::string_view s) { return chars_before(s, s.size()); }

// The text with one bullet per character, as a password editor shows it.
std::string mask(std::string_view text);
// Carriage returns and line feeds removed.
std::string strip_line_breaks(std::string_view text);
// The height of the row a position lies in: the last row whose top is at or
// above y; the galley's default row height when it has none.
float row_height_at(const Galley& galley, float y);
// Content width: the larger right edge of rectangle and ink minus the smaller left edge.
float content_width(const Galley& galley);
// How far the ink reaches left of 0, never below 0.
float left_overhang(const Galley& galley);

struct EditPass {
    Ui* ui = nullptr;
    const TextEdit* options = nullptr;
    FontId font;
    Color32 colour;
    Vec2 padding;
    float wrap_width = 1.0f;
    bool is_mutable = true;

    std::string entry;  // the text as the pass found it
    std::string text;   // the working copy all edits apply to
    std::shared_ptr<const Galley> sizing;

    Id id = Id::from_value(1);
    Rect rect;
    Rect inner;
    Response response;
    bool focused = false;  // holds keyboard focus

    std::uint64_t cursor = 0;
    std::optional<std::uint64_t> anchor;
    std::optional<Preedit> preedit;
    float scroll_x = 0.0f;
    bool cursor_or_selection_changed = false;

    // Set by painting, read by accessibility.
    std::string displayed_text;
    std::shared_ptr<const Galley> displayed;
    Pos2 origin;

    // The anchor when it lies inside the text on a boundary.
    std::optional<std::uint64_t> valid_anchor() const {
        if (anchor && *anchor <= text.size() && is_boundary(text, static_cast<std::size_t>(*anchor))) return anchor;
        return std::nullopt;
    }
    bool has_selection() const {
        const auto a = valid_anchor();
        return a && *a != cursor;
    }
    // The selected byte range, or the empty range at the cursor.
    std::pair<std::size_t, std::size_t> selection() const {
        const auto a = valid_anchor().value_or(cursor);
        return {static_cast<std::size_t>(std::min(a, cursor)), static_cast<std::size_t>(std::max(a, cursor))};
    }

    // A text laid out like the sizing text (the sizing galley itself while the
    // text equals the entry text), wrapping at `wrap` in a multi-line editor.
    std::shared_ptr<const Galley> layout(const std::string& shown, float wrap);
    // The galley of the working text, laid out as for sizing.
    std::shared_ptr<const Galley> working_galley() { return layout(text, wrap_width); }

private:
    std::string last_text_;
    float last_wrap_ = 0.0f;
    std::shared_ptr<const Galley> last_;
};

// Step 13: screen-reader requests, then (with focus) every event, then the used keys.
void apply_accessibility_requests(EditPass& pass, const std::vector<Event>& events);
void apply_events(EditPass& pass, const std::vector<Event>& events);
void take_used_keys(EditPass& pass);
// Step 15.
void paint(EditPass& pass);
// Step 17.
void register_accessibility(EditPass& pass);

}  // namespace kx::ui::text_edit_detail
