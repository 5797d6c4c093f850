// Layout with fixed metrics: shaping gives each character its advance, then
// rows are broken at whitespace (or anywhere, when the job allows it), placed
// top to bottom and aligned against the widest row.
#include "kx/ui/paint/fixed_fonts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kx/base/white_space.hpp"
#include "kx/ui/text/layout_cache.hpp"

namespace kx::ui {
namespace {

// Turns a text job into placed rows and glyphs, going through the calling thread's layout cache.
// The constructor builds a key prefix from the metrics; layout_job looks the job up under it and
// calls lay_out only on a miss, while kept_layout just looks. In lay_out, characters, units and
// positions share one index, whereas sections are given in bytes, so each decoded character
// carries its byte offset to link the two. Rows are placed from the left first and shifted for
// alignment once the widest is known.
struct Char {
    char32_t ch;
    std::size_t byte;
};

// Decodes UTF-8; a malformed byte stands for itself as U+FFFD.
std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length; 0 marks a byte that cannot start a character, such as a
        // stray continuation byte.
        std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            out.push_back({0xFFFD, i});
            // Only one byte is skipped, so the bytes after a broken start are decoded afresh: E2
            // 82 41 gives U+FFFD, U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back({cp, i});
        i += len;
    }
    return out;
}

// NaN and infinite sizes become 14; zero, negative and other sizes below 1 become 1.
float corrected_size(float size) {
    if (!std::isfinite(size)) return 14.0f;
    return size < 1.0f ? 1.0f : size;
}

struct Unit {
    char32_t ch;
    std::optional<std::size_t> section;
    FontId font;
    bool italics;
    float advance;
    float ascent;
    float leading;
    float line_height;
};

// The length is spelled out because the text ends in a NUL that belongs to the key; a plain C
// string conversion would drop it.
constexpr std::string_view kKeyPrefix{"kx-fixed-metrics-v1\0", 20};

}  // namespace

FixedFonts::FixedFonts(Metrics m) : metrics_(m), key_prefix_(kKeyPrefix) {
    // The cache is shared by all fonts of a thread, so the metrics' exact bits go into the key to
    // keep different metrics from finding each other's galleys. Bytes go lowest first: 1.0f adds
    // 00 00 80 3F.
    for (const float v : {m.advance, m.ascent, m.line_height}) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        char bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
        key_prefix_.append(bytes, 4);
    }
}

// Lays nothing out: the result is null when no key can be written or the cache has no entry.
std::shared_ptr<const Galley> FixedFonts::kept_layout(std::string_view text, const FontId& font, Color32 color,
                                                      float wrap_width) const {
    LayoutCache& cache = thread_layout_cache();
    std::string& key = cache.scratch();
    if (!write_simple_layout_key(text, TextFormat::simple(font, color), wrap_width, key, key_prefix_)) return nullptr;
    return cache.lookup(key);
}

std::shared_ptr<const Galley> FixedFonts::layout_job(LayoutJob job) const {
    LayoutCache& cache = thread_layout_cache();
    // This refers to the cache's own scratch string and is read again by insert, so nothing may
    // overwrite the scratch while lay_out runs. The key must also be written before the job is
    // moved away.
    std::string& key = cache.scratch();
    if (!write_layout_key(key_prefix_, job, key)) return lay_out(std::move(job));
    if (auto hit = cache.lookup(key)) return hit;
    auto galley = lay_out(std::move(job));
    cache.insert(key, galley);
    return galley;
}

std::shared_ptr<const Galley> FixedFonts::lay_out(LayoutJob job) const {
    auto galley = std::make_shared<Galley>();
    const auto chars = decode(job.text);
    const std::size_t n = chars.size();

    // Shaping and units.
    std::vector<Unit> units;
    units.reserve(n);
    for (const Char& c : chars) {
        std::optional<std::size_t> section;
        // The first section covering the character's first byte wins; where none does, the default
        // 14-unit proportional font applies.
        for (std::size_t s = 0; s < job.sections.size(); ++s) {
            if (job.sections[s].byte_start <= c.byte && c.byte < job.sections[s].byte_end) {
                section = s;
                break;
            }
        }
        FontId font = section ? job.sections[*section].format.font_id : FontId::proportional(14.0f);
        font.size = corrected_size(font.size);
        const bool italics = section && job.sections[*section].format.italics;
        float leading = 0.0f;
        // Leading space goes before a section's first character only, not before each row the
        // section wraps onto.
        if (section && job.sections[*section].byte_start == c.byte) {
            const float ls = job.sections[*section].leading_space;
            leading = ls > 0.0f ? ls : 0.0f;  // negative and NaN count as 0
        }
        // A newline has no width and a tab has four advances: with an advance of 0.5 at size 14, a
        // tab is 28 wide.
        const float advance = c.ch == U'\n'   ? 0.0f
                              : c.ch == U'\t' ? 4.0f * metrics_.advance * font.size
                                              : metrics_.advance * font.size;
        units.push_back({c.ch, section, font, italics, advance, metrics_.ascent * font.size, leading,
                         metrics_.line_height * font.size});
    }
    // The height of an empty row at the very end: the last empty section lying
    // at the end of the text, else the last unit, else the default format.
    float end_height = metrics_.line_height * 14.0f;
    if (!units.empty()) end_height = units.back().line_height;
    for (const LayoutSection& s : job.sections) {
        if (s.byte_start == s.byte_end && s.byte_start == job.text.size()) {
            end_height = metrics_.line_height * corrected_size(s.format.font_id.size);
        }
    }

    float width_limit = job.wrap.max_width;
    if (std::isnan(width_limit)) width_limit = std::numeric_limits<float>::infinity();
    if (width_limit < 1.0f) width_limit = 1.0f;

    // One position more than there are characters, for the place after the last one.
    galley->positions.assign(n + 1, Pos2{0, 0});
    std::vector<bool> placed(n + 1, false);
    float y = 0.0f;
    float max_right = 0.0f;
    bool stopped = false;

    // Places the units from start up to but not including end. A closing newline sits at index
    // end: it gets a position and counts towards the row height, but gets no glyph.
    auto place_row = [&](std::size_t start, std::size_t end, bool ends_with_newline) {
        if (galley->rows.size() >= job.wrap.max_rows) {
            stopped = true;
            return;
        }
        float height = 0.0f;
        for (std::size_t k = start; k < end; ++k) height = std::max(height, units[k].line_height);
        if (ends_with_newline) height = std::max(height, units[end].line_height);
        if (start == end && !ends_with_newline) height = start < n ? units[start].line_height : end_height;
        TextRow row;
        row.char_start = start;
        row.char_end = end;
        row.top = y;
        row.height = height;
        row.glyph_start = galley->glyphs.size();
        row.ends_with_newline = ends_with_newline;
        float x = 0.0f;
        for (std::size_t k = start; k < end; ++k) {
            const Unit& u = units[k];
            x += u.leading;  // no kerning: the gap before a unit is its leading space
            galley->positions[k] = {x, y};
            placed[k] = true;
            PlacedGlyph g;
            g.section = u.section;
            g.font_id = u.font;
            g.char_index = k;
            g.x = x;
            g.baseline = y + u.ascent;
            g.ch = u.ch;
            g.row_top = y;
            g.advance = u.advance;
            g.row_height = height;
            g.italics = u.italics;
            galley->glyphs.push_back(std::move(g));
            x += u.advance;
        }
        // The right edge of this row. After a wrap, the next row starts at the same index and
        // overwrites it with its own start.
        galley->positions[end] = {x, y};
        placed[end] = true;
        row.glyph_end = galley->glyphs.size();
        row.width = x;
        max_right = std::max(max_right, x);
        y += height;
        if (ends_with_newline && end + 1 <= n) {
            galley->positions[end + 1] = {0.0f, y};
            placed[end + 1] = true;
        }
        galley->rows.push_back(row);
    };

    std::size_t piece = 0;
    while (!stopped) {
        std::size_t piece_end = piece;
        while (piece_end < n && units[piece_end].ch != U'\n') ++piece_end;
        const bool newline = piece_end < n;
        std::size_t start = piece;
        // The body runs at least once, so an empty piece still makes a row: "a\n\nb" gives three
        // rows, "a\n" two and an empty text one.
        do {
            std::size_t row_end = piece_end;
            float x = 0.0f;
            std::optional<std::size_t> last_break;
            for (std::size_t k = start; k < piece_end; ++k) {
                const float e = x + units[k].leading + units[k].advance;
                const bool ws = base::is_unicode_white_space(units[k].ch);
                // The first unit of a row is accepted whatever its width; otherwise a unit wider
                // than the limit would give an empty row and the loop would not advance.
                if (k != start && e > width_limit) {
                    if (job.wrap.break_anywhere) {
                        row_end = k;
                        break;
                    }
                    // White space may run past the limit, so it stays at the end of its row. With
                    // advances of 10 and a limit of 35, "ab cdef" overflows at 'd' minus one, the
                    // 'c', and breaks after the space; "cdef" then has no break before its
                    // overflow, so it stays whole at width 40.
                    if (!ws) {
                        if (last_break) {
                            row_end = *last_break;
                        } else {
                            std::size_t j = k;
                            while (j < piece_end && !base::is_unicode_white_space(units[j].ch)) ++j;
                            while (j < piece_end && base::is_unicode_white_space(units[j].ch)) ++j;
                            row_end = j;
                        }
                        break;
                    }
                }
                x = e;
                if (ws) last_break = k + 1;
            }
            place_row(start, row_end, newline && row_end == piece_end);
            start = row_end;
        } while (start < piece_end && !stopped);
        if (!newline) break;
        piece = piece_end + 1;
    }

    // Positions after the last placed character take the one that follows it.
    for (std::size_t i = 1; i <= n; ++i) {
        if (!placed[i]) galley->positions[i] = galley->positions[i - 1];
    }
    float largest_row = 0.0f;
    for (const TextRow& r : galley->rows) largest_row = std::max(largest_row, r.height);
    galley->row_height = std::max(largest_row, 1.0f);

    if (job.halign != HorizontalAlign::Min) {
        // Rows align against the widest row, not the wrap width: beside a row of 100, one of 60
        // moves by 20 when centred and by 40 otherwise. Trailing white space counts in these
        // widths.
        float widest = 0.0f;
        for (const TextRow& r : galley->rows) widest = std::max(widest, r.width);
        const float f = job.halign == HorizontalAlign::Center ? 0.5f : 1.0f;
        for (std::size_t ri = 0; ri < galley->rows.size(); ++ri) {
            TextRow& r = galley->rows[ri];
            const float shift = (widest - r.width) * f;
            r.left += shift;
            for (std::size_t g = r.glyph_start; g < r.glyph_end; ++g) galley->glyphs[g].x += shift;
            // At a wrap, char_end is also the next row's first character and moves with that row;
            // shifting it here too would move it twice. After a newline the next row starts one
            // further on, so the end belongs to this row.
            const bool include_end = ri + 1 == galley->rows.size() || r.ends_with_newline;
            for (std::size_t c = r.char_start; c < r.char_end || (include_end && c == r.char_end); ++c) {
                galley->positions[c].x += shift;
            }
        }
        max_right = std::max(max_right, widest);
    }

    // Ink: the box of every visible glyph.
    for (TextRow& r : galley->rows) {
        r.ink_top = r.top;
        r.ink_bottom = r.top;
        for (std::size_t g = r.glyph_start; g < r.glyph_end; ++g) {
            const PlacedGlyph& pg = galley->glyphs[g];
            // White space leaves no ink, so a row of nothing else keeps ink_bottom equal to
            // ink_top.
            if (base::is_unicode_white_space(pg.ch)) continue;
            const Rect box{{pg.x, pg.row_top}, {pg.x + pg.advance, pg.row_top + r.height}};
            galley->ink_rect = galley->ink_rect.union_with(box);
            r.ink_bottom = r.top + r.height;
        }
    }
    float right = max_right;
    for (const TextRow& r : galley->rows) right = std::max(right, r.left + r.width);
    galley->rect = {{0, 0}, {std::max(right, galley->ink_rect.max.x), y}};
    // The job is moved last because its sections, wrap and alignment are read up to this point.
    galley->job = std::make_shared<const LayoutJob>(std::move(job));
    return galley;
}

}  // namespace kx::ui
