// Layout in three passes over the text. Shaping gives each character its
// font, advance, ascent, kerning and leading space on rows split only at line
// feeds; units record the gap before each character; placement breaks the
// paragraphs into rows, resolves tabs, indents and alignment and writes the
// glyphs, cursor positions and rows. Ink measurement finishes the galley.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kx/base/utf8.hpp"
#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

namespace kx::ui {
namespace {

// Stands for "no wrap limit". A width that is still infinite in place_row also switches off
// alignment there.
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN and infinities become 14 and anything below 1 becomes 1, so 0.25 and -3 both give 1. Shaping
// applies this before every font lookup that uses a section's size.
float corrected_size(float size) {
    if (!std::isfinite(size)) return 14.0f;
    return size < 1.0f ? 1.0f : size;
}

// Named families outside the "menu:" prefix are laid out without kerning.
bool kerning_family(const FontFamily& f) { return f.kind() != FontFamily::Kind::Name || f.name().starts_with("menu:"); }

// One unit per character, line feeds included, so an index into the units is also the character
// index used by the galley's positions, rows and glyphs.
struct Shaped {
    char32_t ch = 0;
    std::size_t byte = 0;
    // Empty when no section covers the byte; the unit then uses the proportional font at size 14.
    std::optional<std::size_t> section;
    FontId font;
    bool italics = false;
    bool has_glyph = false;  // false for a line feed
    float x = 0.0f;          // on its shaping row
    float advance = 0.0f;
    float ascent = 0.0f;
    float leading = 0.0f;
    // Kerning plus leading space after the previous glyph, or just the leading space for the first
    // glyph of a shaping row.
    float gap_before = 0.0f;
    float line_height = 0.0f;
};

// Resolves fonts for one layout, remembering the last request and the
// measures of its size that every character needs.
class FontCache {
public:
    explicit FontCache(const OutlineResolver& r) : resolver_(r) {}
    // The reference points at the cache's single entry, so a later call for another font
    // overwrites it. Finish with one font before asking for the next.
    const ResolvedFont& get(const FontId& font, bool italic) {
        if (valid_ && italic == italic_ && font == font_) return resolved_;
        return refresh(font, italic);
    }
    // Of the font last returned by get.
    float row_height() const { return row_height_; }
    float outline_scale_of_size() const { return scale_; }
    float scaled_ascent() const { return scaled_ascent_; }

private:
    [[gnu::noinline]] const ResolvedFont& refresh(const FontId& font, bool italic) {
        resolved_ = resolve_font(font, italic, resolver_);
        font_ = font;
        italic_ = italic;
        valid_ = true;
        row_height_ = font_row_height(resolved_, font.size);
        // Without an outline the two outline measures keep an earlier font's values, so they may
        // be read only when the current font has an outline.
        if (resolved_.outline) {
            scale_ = outline_scale(*resolved_.outline, font.size);
            scaled_ascent_ = resolved_.outline->ascent() * scale_;
        }
        return resolved_;
    }

    // Held by reference: the resolver must outlive the cache.
    const OutlineResolver& resolver_;
    bool valid_ = false;
    FontId font_;
    bool italic_ = false;
    ResolvedFont resolved_;
    float row_height_ = 0.0f;
    float scale_ = 0.0f;
    float scaled_ascent_ = 0.0f;
};

struct Metrics {
    float advance;
    float ascent;
    std::uint16_t glyph;
};

// `fonts` has just returned `rf` for this size.
Metrics char_metrics(const ResolvedFont& rf, const FontCache& fonts, float size, char32_t c) {
    // A bitmap wins over an outline when both are present. Bold widens each glyph by one column,
    // the same column that painting adds for the repeated ink.
    if (rf.bitmap) {
        const BitmapFace& face = *rf.bitmap->face;
        const float bold = rf.bitmap->bold ? 1.0f : 0.0f;
        const float scale = rf.bitmap->scale;
        const std::size_t g = face.glyph_index(c);
        float advance = (static_cast<float>(face.glyphs[g].width) + bold) * scale;
        // A tab is four spaces wide, bold column included: a space of width 3, bold, at scale 2
        // gives 4 * (3 + 1) * 2 = 32.
        if (c == U'\t') advance = 4.0f * (static_cast<float>(face.glyph_for(U' ').width) + bold) * scale;
        return {advance, static_cast<float>(face.ascent) * scale, static_cast<std::uint16_t>(g)};
    }
    if (rf.outline) {
        const OutlineFont& f = *rf.outline;
        const float scale = fonts.outline_scale_of_size();
        const std::uint16_t g = f.glyph(c);
        // Face advances need the outline scale, but whitespace_advance is given the size and its
        // result is used as it stands. When it has no answer, the glyph's own advance serves.
        float advance;
        if (c == U'\t')
            advance = 4.0f * f.advance(f.glyph(U' ')) * scale;
        else if (auto ws = is_unicode_whitespace(c) ? whitespace_advance(f, size, c) : std::nullopt)
            advance = *ws;
        else
            advance = f.advance(g) * scale;
        return {advance, fonts.scaled_ascent(), g};
    }
    // With no font at all the text still takes up room: at size 10 a character is 6 wide, a tab 24
    // (four characters) and the ascent 8.
    return {c == U'\t' ? 2.4f * size : 0.6f * size, 0.8f * size, 0};
}

// The byte list ascends and has one entry more than the units, which lets Placer turn byte offsets
// into character indices by binary search.
struct Shaping {
    std::vector<Shaped> units;
    std::vector<std::size_t> char_to_byte;  // with a final entry at the text length
    float end_height = 0.0f;
};

// Fills `out`, which keeps its lists' capacity from one layout to the next.
void shape(const LayoutJob& job, FontCache& fonts, Shaping& out) {
    out.units.clear();
    out.char_to_byte.clear();
    const std::string_view text = job.text;
    // A forward cursor serves well-formed section lists; others are scanned.
    bool ordered = true;
    for (std::size_t s = 0; s < job.sections.size(); ++s) {
        const LayoutSection& sec = job.sections[s];
        // One reversed or overlapping section, such as [0,5) followed by [3,8), sends the whole
        // layout to the scan.
        if (sec.byte_start > sec.byte_end || (s > 0 && sec.byte_start < job.sections[s - 1].byte_end)) ordered = false;
    }
    std::size_t cursor = 0;
    auto section_at = [&](std::size_t b) -> std::optional<std::size_t> {
        // The cursor never moves back, which works because the bytes asked for only increase. With
        // sections [0,3) and [5,8), byte 3 moves the cursor to the second, which starts later, so
        // the byte has no section.
        if (ordered) {
            while (cursor < job.sections.size() && job.sections[cursor].byte_end <= b) ++cursor;
            if (cursor < job.sections.size() && job.sections[cursor].byte_start <= b) return cursor;
            return std::nullopt;
        }
        // Where sections overlap, the first in the list wins.
        for (std::size_t s = 0; s < job.sections.size(); ++s)
            if (job.sections[s].byte_start <= b && b < job.sections[s].byte_end) return s;
        return std::nullopt;
    };

    // A character takes at least one byte, so the text's length bounds the number of units.
    out.units.reserve(text.size());
    out.char_to_byte.reserve(text.size() + 1);
    bool prev_on_row = false;  // the previous character had a glyph on this shaping row
    float prev_x = 0.0f, prev_adv = 0.0f;
    std::uint16_t prev_glyph = 0;
    const void* prev_face = nullptr;
    float prev_size = 0.0f;
    bool prev_kernable = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t b = pos;
        const char32_t c = kx::base::utf8_next(text, pos);
        Shaped u;
        u.ch = c;
        u.byte = b;
        u.section = section_at(b);
        if (u.section) {
            const TextFormat& f = job.sections[*u.section].format;
            u.font = f.font_id;
            u.italics = f.italics;
        } else {
            u.font = FontId::proportional(14.0f);
        }
        // The corrected size is stored in the unit and later in the placed glyph, so measuring and
        // painting ask for the same font.
        u.font.size = corrected_size(u.font.size);
        const ResolvedFont& rf = fonts.get(u.font, u.italics);
        u.line_height = fonts.row_height();
        out.char_to_byte.push_back(b);
        // A line feed keeps its unit, so indices stay aligned, and its line height, which counts
        // towards the row it ends. Resetting the state makes the next character start at 0 without
        // kerning.
        if (c == U'\n') {
            prev_on_row = false;
            prev_kernable = false;
            out.units.push_back(u);
            continue;
        }
        if (u.section && job.sections[*u.section].byte_start == b) {
            // Negative and NaN spaces both fail the comparison and become 0.
            const float ls = job.sections[*u.section].leading_space;
            u.leading = ls > 0.0f ? ls : 0.0f;
        }
        const Metrics m = char_metrics(rf, fonts, u.font.size, c);
        u.has_glyph = true;
        u.advance = m.advance;
        u.ascent = m.ascent;
        float kern = 0.0f;
        const bool kernable = !rf.bitmap && rf.outline && kerning_family(u.font.family);
        // Kerning needs the same face at the same size on both sides; a mere change of section,
        // for example to another colour, does not interrupt it.
        if (kernable && prev_on_row && prev_kernable && prev_face == rf.outline->face_identity() &&
            prev_size == u.font.size) {
            kern = rf.outline->kerning(prev_glyph, m.glyph) * fonts.outline_scale_of_size();
        }
        const float base = prev_on_row ? prev_x + prev_adv : 0.0f;
        u.x = base + kern + u.leading;
        // With the previous glyph at 10 and 6 wide, kerning -0.5 and leading 2, x is 17.5 and the
        // gap 1.5.
        u.gap_before = prev_on_row ? u.x - (prev_x + prev_adv) : u.x;
        // This state must be taken before the unit is moved into the list below.
        prev_on_row = true;
        prev_x = u.x;
        prev_adv = u.advance;
        prev_glyph = m.glyph;
        prev_kernable = kernable;
        prev_face = rf.outline ? rf.outline->face_identity() : nullptr;
        prev_size = u.font.size;
        out.units.push_back(std::move(u));
    }
    out.char_to_byte.push_back(text.size());

    // The height of an empty row at the very end of the text.
    std::optional<float> end_height;
    // An empty section at the text's end sets this height, and the last such section wins.
    // Otherwise the last character's line height is used, or the default font's when the text is
    // empty.
    for (const LayoutSection& s : job.sections)
        if (s.byte_start == s.byte_end && s.byte_start == text.size()) {
            FontId f = s.format.font_id;
            f.size = corrected_size(f.size);
            end_height = font_row_height(fonts.get(f, s.format.italics), f.size);
        }
    if (!end_height && !out.units.empty()) end_height = out.units.back().line_height;
    if (!end_height) end_height = font_row_height(fonts.get(FontId::proportional(14.0f), false), 14.0f);
    out.end_height = *end_height;
}

// Turns shaped units into rows of the galley. Call paragraph in text order, since the vertical
// position runs on from one to the next, then finish once. Job, shaping and galley are held by
// reference and must outlive the placer.
class Placer {
public:
    Placer(const LayoutJob& job, const Shaping& s, Galley& g, bool document)
        : job_(job), s_(s), g_(g), document_(document) {
        n_ = s.units.size();
        // One cursor position before each character and one after the last.
        g_.positions.assign(n_ + 1, Pos2{0, 0});
        placed_.assign(n_ + 1, false);
        g_.glyphs.reserve(n_);  // at most one glyph per character
        width_limit_ = job.wrap.max_width;
        // A NaN width means no limit, and zero or negative widths become 1.
        if (std::isnan(width_limit_)) width_limit_ = kInf;
        if (width_limit_ < 1.0f) width_limit_ = 1.0f;
    }

    void paragraph(const ParagraphLayout& p) {
        if (stopped_) return;
        y_ += p.space_before;
        const std::size_t c0 = char_index(p.byte_start);
        // A reversed byte range becomes an empty paragraph, which still gets one row.
        const std::size_t c1 = std::max(c0, char_index(p.byte_end));
        // This is the right edge measured from the layout's left, not a row's width: limit 200,
        // left indent 30 and right indent 20 give rows from 30 to 180.
        const float w = width_limit_ - p.right_indent;
        bool first_row = true;
        std::size_t piece = c0;
        while (!stopped_) {
            std::size_t piece_end = piece;
            while (piece_end < c1 && s_.units[piece_end].ch != U'\n') ++piece_end;
            const bool newline = piece_end < c1;
            // The remainder after a paragraph's last line feed is a piece only when not empty.
            if (!newline && piece == piece_end && piece != c0) break;
            std::size_t start = piece;
            // The body runs at least once, so an empty piece still yields a row. row_end returns
            // more than start for a piece with characters, so the loop advances.
            do {
                const float x0 = p.left_indent + (first_row ? p.first_line_indent : 0.0f);
                const std::size_t end = row_end(p, start, piece_end, x0, w);
                // Only the last row of a piece owns its line feed; rows ended by wrapping do not.
                place_row(p, start, end, x0, w, newline && end == piece_end);
                first_row = false;
                start = end;
            } while (start < piece_end && !stopped_);
            if (!newline) break;
            piece = piece_end + 1;
        }
        y_ += p.space_after;
    }

    // Characters that got no row, for instance beyond the row limit, take the position of the
    // character before them. Then the galley's size is taken from the rows.
    void finish() {
        for (std::size_t i = 1; i <= n_; ++i)
            if (!placed_[i]) g_.positions[i] = g_.positions[i - 1];
        float right = 0.0f, largest = 0.0f;
        for (const TextRow& r : g_.rows) {
            right = std::max(right, r.left + r.width);
            largest = std::max(largest, r.height);
        }
        g_.rect = {{0, 0}, {right, y_}};
        g_.row_height = std::max(largest, 1.0f);
    }

private:
    // A byte inside a character gives the next character. The text length is the last byte with an
    // entry, so paragraph ranges must not reach beyond it.
    std::size_t char_index(std::size_t byte) const {
        const auto& t = s_.char_to_byte;
        return static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), byte) - t.begin());
    }

    // End of a unit starting at x.
    float unit_end(const ParagraphLayout& p, const Shaped& u, float x) const {
        if (u.ch == U'\t' && u.has_glyph) {
            // The first listed stop beyond x is taken, so stops belong in ascending order.
            for (float stop : p.tab_stops)
                if (stop > x) return stop;
            // The next multiple strictly beyond x, counted from the layout's left edge and not the
            // indent: with interval 40, x = 39 goes to 40 and x = 40 to 80.
            if (p.tab_interval > 0.0f) return p.tab_interval * (1.0f + std::floor(x / p.tab_interval));
            return x + u.advance;
        }
        return x + (u.has_glyph ? u.advance : 0.0f);
    }

    // Walks the units with the same steps as place_row, so the measured width is the placed one;
    // change the two together.
    std::size_t row_end(const ParagraphLayout& p, std::size_t start, std::size_t piece_end, float x0, float w) const {
        float x = x0;
        std::optional<std::size_t> last_break;
        for (std::size_t k = start; k < piece_end; ++k) {
            const Shaped& u = s_.units[k];
            // The first unit of a row uses its leading space alone, which drops kerning against a
            // glyph left on the row above.
            x += k == start ? u.leading : u.gap_before;
            const float e = unit_end(p, u, x);
            const bool ws = is_unicode_whitespace(u.ch);
            // The first unit is accepted however wide it is, so each row takes at least one
            // character. Whitespace beyond the edge stays on the row unless breaking anywhere is
            // set.
            if (k != start && e > w) {
                if (job_.wrap.break_anywhere) return k;
                if (!ws) {
                    // With unit-wide characters and an edge at 4, "ab cd" overflows at "d" and
                    // breaks after the space, at index 3.
                    if (last_break) return *last_break;
                    // No whitespace so far: the word runs past the edge whole and takes the
                    // whitespace after it along. With an edge at 5, "abcdefgh ij" gives "abcdefgh
                    // " and "ij".
                    std::size_t j = k;
                    while (j < piece_end && !is_unicode_whitespace(s_.units[j].ch)) ++j;
                    while (j < piece_end && is_unicode_whitespace(s_.units[j].ch)) ++j;
                    return j;
                }
            }
            x = e;
            if (ws) last_break = k + 1;
        }
        return piece_end;
    }

    void place_row(const ParagraphLayout& p, std::size_t start, std::size_t end, float x0, float w, bool newline) {
        if (g_.rows.size() >= job_.wrap.max_rows) {
            stopped_ = true;
            return;
        }
        float height = 0.0f;
        for (std::size_t k = start; k < end; ++k) height = std::max(height, s_.units[k].line_height);
        if (newline) height = std::max(height, s_.units[end].line_height);
        // An empty row without a line feed has no unit of its own, so it borrows the height of the
        // character that follows, or the end height at the text's end.
        if (start == end && !newline) height = start < n_ ? s_.units[start].line_height : s_.end_height;
        TextRow row;
        row.char_start = start;
        row.char_end = end;
        row.top = y_;
        row.height = height;
        row.glyph_start = g_.glyphs.size();
        row.ends_with_newline = newline;
        float x = x0;
        for (std::size_t k = start; k < end; ++k) {
            const Shaped& u = s_.units[k];
            x += k == start ? u.leading : u.gap_before;
            const float e = unit_end(p, u, x);
            set_pos(k, {x, y_});
            if (u.has_glyph) {
                PlacedGlyph pg;
                pg.section = u.section;
                pg.font_id = u.font;
                pg.char_index = k;
                pg.x = x;
                // Each glyph hangs by its own ascent from the row's top, so fonts with different
                // ascents get different baselines.
                pg.baseline = y_ + u.ascent;
                pg.ch = u.ch;
                pg.row_top = y_;
                // A tab records the distance it really spans, which its background and underline
                // are painted across.
                pg.advance = u.ch == U'\t' ? e - x : u.advance;
                pg.row_height = height;
                pg.italics = u.italics;
                g_.glyphs.push_back(std::move(pg));
            }
            x = e;
        }
        if (start == end)
            set_pos(start, {x0, y_});
        else
            set_pos(end, {x, y_});
        row.glyph_end = g_.glyphs.size();
        row.width = start == end ? 0.0f : x - x0;
        float offset = 0.0f;
        if (document_ && std::isfinite(w)) {
            // Edge 200, start 20 and width 100 leave 80, so centring shifts by 40. The width
            // includes trailing whitespace, and an overflowing row has negative slack and shifts
            // left.
            const float slack = w - x0 - row.width;
            offset = p.align == HorizontalAlign::Center ? slack * 0.5f : p.align == HorizontalAlign::Max ? slack : 0.0f;
        }
        if (offset != 0.0f) {
            // Inclusive of end, so that the cursor after the last character moves with the text.
            for (std::size_t k = start; k <= end; ++k) g_.positions[k].x += offset;
            for (std::size_t gi = row.glyph_start; gi < row.glyph_end; ++gi) g_.glyphs[gi].x += offset;
        }
        row.left = x0 + offset;
        y_ += height;
        // Puts the cursor after a line feed at the start of the line below, hence after y_ has
        // advanced. A row that starts there sets it again.
        if (newline && end + 1 <= n_) set_pos(end + 1, {p.left_indent, y_});
        g_.rows.push_back(row);
    }

    void set_pos(std::size_t i, Pos2 p) {
        g_.positions[i] = p;
        placed_[i] = true;
    }

    const LayoutJob& job_;
    const Shaping& s_;
    Galley& g_;
    bool document_;
    std::size_t n_ = 0;
    std::vector<bool> placed_;
    float width_limit_ = kInf;
    float y_ = 0.0f;
    bool stopped_ = false;
};

// Aligns rows against the widest one, not the wrap width: beside a row of 100, one of 60 moves by
// 20 when centred and by 40 otherwise. Not meant for Min, which would be treated as Max.
void shift_rows(Galley& g, HorizontalAlign align) {
    float widest = 0.0f;
    for (const TextRow& r : g.rows) widest = std::max(widest, r.width);
    const float f = align == HorizontalAlign::Center ? 0.5f : 1.0f;
    for (std::size_t ri = 0; ri < g.rows.size(); ++ri) {
        TextRow& r = g.rows[ri];
        const float shift = (widest - r.width) * f;
        r.left += shift;
        for (std::size_t gi = r.glyph_start; gi < r.glyph_end; ++gi) g.glyphs[gi].x += shift;
        // After a wrap, the end index is also the next row's first character and would be shifted
        // twice. After a line feed or on the last row, it belongs to this row alone.
        const bool include_end = ri + 1 == g.rows.size() || r.ends_with_newline;
        for (std::size_t c = r.char_start; c < r.char_end || (include_end && c == r.char_end); ++c)
            if (c < g.positions.size()) g.positions[c].x += shift;
    }
    // The ink rectangle still describes the unshifted rows here, so layout_job measures it again
    // and recomputes this width.
    g.rect.max.x = std::max(widest, g.ink_rect.max.x);
}

}  // namespace

std::shared_ptr<Galley> TextEngine::layout_paragraphs(LayoutJob job,
                                                      std::span<const ParagraphLayout> paragraphs) const {
    auto g = std::make_shared<Galley>();
    FontCache fonts(resolver_);
    // The shaping lists of this thread, reused by every layout it runs.
    thread_local Shaping s;
    shape(job, fonts, s);
    {
        Placer placer(job, s, *g, /*document=*/true);
        for (const ParagraphLayout& p : paragraphs) placer.paragraph(p);
        placer.finish();
    }
    // Destroys the units and their font ids but keeps the list's capacity for the next layout.
    s.units.clear();
    // The job can be moved only now: shaping and the placer both read it by reference.
    g->job = std::make_shared<const LayoutJob>(std::move(job));
    measure_ink(*g, resolver_);
    g->rect.max.x = std::max(g->rect.max.x, g->ink_rect.max.x);
    return g;
}

// Only looks in the cache and never lays out; null means either a miss or that no key could be
// written.
std::shared_ptr<const Galley> TextEngine::kept_layout(std::string_view text, const FontId& font, Color32 color,
                                                      float wrap_width) const {
    LayoutCache& cache = this->cache();
    std::string& key = cache.scratch();
    if (!write_simple_layout_key(text, TextFormat::simple(font, color), wrap_width, key)) return nullptr;
    return cache.lookup(key);
}

std::shared_ptr<const Galley> TextEngine::layout_job(LayoutJob job) const {
    LayoutCache& cache = this->cache();
    std::string& key = cache.scratch();
    const bool keyed = write_layout_key({}, job, key);
    if (keyed) {
        if (auto hit = cache.lookup(key)) return hit;
    }
    // The key is copied because the scratch string belongs to the cache and can be rewritten.
    // Without a key the galley is neither looked up nor stored, and its identity stays null.
    std::shared_ptr<const std::string> identity = keyed ? std::make_shared<const std::string>(key) : nullptr;

    std::vector<ParagraphLayout> paragraphs(1);
    paragraphs[0].byte_end = job.text.size();
    // A paragraph makes no row for the empty remainder after its last line feed, so this empty one
    // adds it: "a\n" gives two rows, the second holding the cursor at index 2.
    if (!job.text.empty() && job.text.back() == '\n') {
        ParagraphLayout tail;
        tail.byte_start = tail.byte_end = job.text.size();
        paragraphs.push_back(tail);
    }
    // Read before the job is moved away.
    const HorizontalAlign align = job.halign;
    auto g = layout_paragraphs(std::move(job), paragraphs);
    if (align != HorizontalAlign::Min) {
        shift_rows(*g, align);
        measure_ink(*g, resolver_);
        float widest = 0.0f;
        for (const TextRow& r : g->rows) widest = std::max(widest, r.width);
        g->rect.max.x = std::max(widest, g->ink_rect.max.x);
    }
    // Set before the insert, so the cached galley already carries its identity.
    g->identity = identity;
    if (identity) cache.insert(*identity, g);
    return g;
}

}  // namespace kx::ui
