// Layout jobs, the galley's cursor and selection geometry, and the Fonts
// convenience forms that build one-section jobs.
#include "kx/ui/paint/text.hpp"

#include <algorithm>

namespace kx::ui {

// Builds layout jobs and answers geometry questions about a finished galley. A job is one text
// plus sections that name ranges of it. The Galley methods map a character index to a position, a
// point to a cursor index, and a character range to one rectangle per touched row. The Fonts forms
// ask kept_layout for a galley first and lay out a one-section job only when it returns none.
void LayoutJob::append(std::string_view more, float leading_space, TextFormat format) {
    // Read before the text grows, so the section covers exactly the added range.
    const std::size_t start = text.size();
    text.append(more);
    sections.push_back({leading_space, start, text.size(), std::move(format)});
}

LayoutJob LayoutJob::simple(std::string text, FontId font, Color32 color, float wrap_width) {
    LayoutJob job;
    // The length must be taken before the string is moved into the job.
    const std::size_t n = text.size();
    job.text = std::move(text);
    job.sections.push_back({0.0f, 0, n, TextFormat::simple(std::move(font), color)});
    job.wrap.max_width = wrap_width;
    return job;
}

Pos2 Galley::pos_from_char(std::size_t index) const {
    if (positions.empty()) return {0, 0};
    // An index past the end yields the last position.
    return positions[std::min(index, positions.size() - 1)];
}

std::size_t Galley::cursor_from_pos(Pos2 p) const {
    if (rows.empty()) return 0;
    // Last row whose top is at or above y; the first when y is above them all.
    auto it = std::upper_bound(rows.begin(), rows.end(), p.y, [](float y, const TextRow& r) { return y < r.top; });
    std::size_t ri = it == rows.begin() ? 0 : static_cast<std::size_t>(it - rows.begin()) - 1;
    const float bottom = rows[ri].top + rows[ri].height;
    // Between two rows the nearer one wins: with a bottom at 20 and the next top at 30, y 26 picks
    // the lower row, while the midpoint 25 stays with the upper.
    if (p.y > bottom && ri + 1 < rows.size() && rows[ri + 1].top - p.y < p.y - bottom) ++ri;
    const TextRow& row = rows[ri];
    // A final newline leaves a cursor place behind it, reached by pointing at or below the last
    // row's bottom.
    if (ri + 1 == rows.size() && row.ends_with_newline && p.y >= row.top + row.height) return row.char_end + 1;
    for (std::size_t g = row.glyph_start; g < row.glyph_end && g < glyphs.size(); ++g) {
        // The cursor flips at the middle of a glyph: at x 10 with advance 8, a point left of 14
        // lands before it.
        if (p.x < glyphs[g].x + 0.5f * glyphs[g].advance) return glyphs[g].char_index;
    }
    return row.char_end;
}

std::vector<Rect> Galley::selection_rects(std::size_t start, std::size_t end) const {
    std::vector<Rect> out;
    if (start >= end) return out;
    auto x_at = [&](std::size_t i) { return pos_from_char(i).x; };
    for (const TextRow& row : rows) {
        const bool newline_selected = row.ends_with_newline && row.char_end >= start && row.char_end < end;
        if (!(std::max(start, row.char_start) < std::min(end, row.char_end)) && !newline_selected) continue;
        const float right_edge = row.left + row.width;
        // When just the newline is selected, the rectangle starts at the row's right edge.
        const float left = start >= row.char_end ? right_edge : x_at(std::max(start, row.char_start));
        float right = end >= row.char_end ? right_edge : x_at(end);
        // Gives a selected newline visible width, 5 for a row 20 high, so that empty rows show up
        // too.
        if (newline_selected) right += std::max(0.25f * row.height, 1.0f);
        out.push_back({{left, row.top}, {std::max(right, left), row.top + row.height}});
    }
    return out;
}

std::shared_ptr<const Galley> Fonts::layout(std::string text, FontId font, Color32 color, float wrap_width) const {
    // The arguments are still needed if nothing was kept, so they are moved only afterwards.
    if (auto kept = kept_layout(text, font, color, wrap_width)) return kept;
    return layout_job(LayoutJob::simple(std::move(text), std::move(font), color, wrap_width));
}

std::shared_ptr<const Galley> Fonts::layout_no_wrap(std::string text, FontId font, Color32 color) const {
    return layout(std::move(text), std::move(font), color, std::numeric_limits<float>::infinity());
}

float Fonts::row_height(const FontId& font) const { return layout_no_wrap("M", font, Color32::kWhite)->row_height; }

}  // namespace kx::ui
