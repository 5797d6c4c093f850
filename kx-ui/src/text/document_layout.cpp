// Documents: a job cut into consecutive paragraphs, each with its own
// indents, spacing, tab stops and alignment. Unlike plain layout, every limit
// and every paragraph and section is checked first, and a bad document is an
// error value; a document is never laid out without an identity.
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

namespace kx::ui {
namespace {

using DocumentKind = DocumentLayoutError::Kind;
// The explicit length of 22 counts the 21 visible characters and the zero byte, which a plain C
// string conversion would drop. The prefix separates these keys from those written with another
// prefix into the same cache.
constexpr std::string_view kDocumentPrefix{"kx-document-layout-v1\0", 22};

// A UTF-8 continuation byte has the top bits 10, so offset 1 of the bytes C3 A9 is refused.
// Offsets past the end also give true; callers must check the range themselves.
bool on_boundary(std::string_view text, std::size_t b) {
    return b == 0 || b >= text.size() || (static_cast<unsigned char>(text[b]) & 0xC0) != 0x80;
}

// Rejects zero, subnormals, infinities and NaN as well as negative values.
bool positive_normal(float v) { return std::isnormal(v) && v > 0.0f; }

void put_u64(std::string& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
// The bit pattern is stored, so 0.0 and -0.0 give different keys although they compare equal.
void put_f32(std::string& b, float v) {
    const auto u = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(u >> (8 * i)));
}

}  // namespace

std::string DocumentLayoutError::to_string() const {
    switch (kind) {
        case Kind::TextLimit: return "TextLimit";
        case Kind::ParagraphLimit: return "ParagraphLimit";
        case Kind::InvalidWidth: return "InvalidWidth";
        case Kind::InvalidParagraphRange: return fmt::format("InvalidParagraphRange {{ paragraph: {} }}", index);
        case Kind::InvalidParagraphMetrics: return fmt::format("InvalidParagraphMetrics {{ paragraph: {} }}", index);
        case Kind::InvalidTabStops: return fmt::format("InvalidTabStops {{ paragraph: {} }}", index);
        case Kind::InvalidSection: return fmt::format("InvalidSection {{ section: {} }}", index);
        case Kind::IdentityLimit: return "IdentityLimit";
        case Kind::NonfiniteGeometry: return "NonfiniteGeometry";
    }
    return "";
}

// Validation comes first, then the key, the cache lookup and only on a miss the layout itself. The
// first failure found is the one returned, with the index of the paragraph or section where that
// applies.
std::expected<std::shared_ptr<const Galley>, DocumentLayoutError> TextEngine::layout_document(
    LayoutJob job, std::span<const ParagraphLayout> paragraphs) const {
    auto fail = [](DocumentKind k, std::size_t i = 0) { return std::unexpected(DocumentLayoutError{k, i}); };
    const std::string_view text = job.text;
    if (text.size() > kMaxDocumentTextBytes) return fail(DocumentKind::TextLimit);
    if (paragraphs.size() > kMaxDocumentParagraphs) return fail(DocumentKind::ParagraphLimit);
    const float max_width = job.wrap.max_width;
    if (!positive_normal(max_width) || !std::isfinite(max_width)) return fail(DocumentKind::InvalidWidth);

    // Paragraphs must tile the text without gaps or overlaps. For 10 bytes, 0-4 and 4-10 pass,
    // while 0-4 and 5-10 fail at index 1. An empty paragraph is allowed.
    std::size_t expected_start = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const ParagraphLayout& p = paragraphs[i];
        if (p.byte_start != expected_start || p.byte_end < p.byte_start || p.byte_end > text.size() ||
            !on_boundary(text, p.byte_start) || !on_boundary(text, p.byte_end)) {
            return fail(DocumentKind::InvalidParagraphRange, i);
        }
        expected_start = p.byte_end;
        const float metrics[] = {p.left_indent,  p.right_indent, p.first_line_indent,
                                 p.space_before, p.space_after,  p.tab_interval};
        bool finite = true;
        for (float m : metrics) finite = finite && std::isfinite(m);
        // Both the left edge and the first line's start must lie left of this limit. With width
        // 300 and right indent 20 it is 280, so left indent 40 with first-line indent 250 fails at
        // 290. A negative first-line indent is accepted.
        const float available = max_width - p.right_indent;
        if (!finite || p.left_indent < 0.0f || p.right_indent < 0.0f || p.space_before < 0.0f || p.space_after < 0.0f ||
            !(p.tab_interval > 0.0f) || !(p.left_indent < available) ||
            !(p.left_indent + p.first_line_indent < available)) {
            return fail(DocumentKind::InvalidParagraphMetrics, i);
        }
        if (p.tab_stops.size() > kMaxTabStops) return fail(DocumentKind::InvalidTabStops, i);
        // Stops must rise strictly: 40, 80, 80 is refused at the third.
        for (std::size_t t = 0; t < p.tab_stops.size(); ++t) {
            const float s = p.tab_stops[t];
            if (!positive_normal(s) || !std::isfinite(s) || (t > 0 && !(s > p.tab_stops[t - 1])))
                return fail(DocumentKind::InvalidTabStops, i);
        }
    }
    // Uncovered text at the end is reported with an index one past the last paragraph. Empty text
    // with no paragraphs passes.
    if (expected_start != text.size()) return fail(DocumentKind::InvalidParagraphRange, paragraphs.size());
    if (job.sections.size() > kMaxKeyedSections) return fail(DocumentKind::IdentityLimit);
    for (std::size_t i = 0; i < job.sections.size(); ++i) {
        const LayoutSection& s = job.sections[i];
        if (s.byte_end < s.byte_start || s.byte_end > text.size() || !on_boundary(text, s.byte_start) ||
            !on_boundary(text, s.byte_end) || !std::isfinite(s.leading_space)) {
            return fail(DocumentKind::InvalidSection, i);
        }
        // Only this copy is adjusted, for the height test; the job keeps its own size. A finite
        // size can still fail: 3e38 times the 1.25 used without a font overflows to infinity.
        FontId f = s.format.font_id;
        if (!std::isfinite(f.size)) f.size = 14.0f;
        if (f.size < 1.0f) f.size = 1.0f;
        if (!std::isfinite(font_row_height(resolve_font(f, s.format.italics, resolver_), f.size)))
            return fail(DocumentKind::InvalidSection, i);
    }

    std::string key;
    // This call clears the key and writes the job's part, so the paragraph fields must be appended
    // after it.
    if (!write_layout_key(kDocumentPrefix, job, key)) return fail(DocumentKind::IdentityLimit);
    // The counts of paragraphs and of tab stops precede their lists, so differently divided lists
    // cannot produce the same bytes.
    put_u64(key, paragraphs.size());
    for (const ParagraphLayout& p : paragraphs) {
        put_u64(key, p.byte_start);
        put_u64(key, p.byte_end);
        key.push_back(static_cast<char>(p.align));
        for (float v :
             {p.left_indent, p.right_indent, p.first_line_indent, p.space_before, p.space_after, p.tab_interval})
            put_f32(key, v);
        put_u64(key, p.tab_stops.size());
        for (float s : p.tab_stops) put_f32(key, s);
        // Testing inside the loop stops the key from growing more than one paragraph's record past
        // the limit.
        if (key.size() > kMaxLayoutIdentityBytes) return fail(DocumentKind::IdentityLimit);
    }

    LayoutCache& cache = this->cache();
    if (auto hit = cache.lookup(key)) return hit;
    // The job is moved away here, so the view in text must not be read from this point on.
    auto g = layout_paragraphs(std::move(job), paragraphs);
    bool finite = std::isfinite(g->rect.min.x) && std::isfinite(g->rect.min.y) && std::isfinite(g->rect.max.x) &&
                  std::isfinite(g->rect.max.y);
    // Finite input can still overflow during layout, so the result is checked before it can enter
    // the cache.
    for (const Pos2& p : g->positions) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    for (const PlacedGlyph& pg : g->glyphs)
        finite = finite && std::isfinite(pg.x) && std::isfinite(pg.baseline) && std::isfinite(pg.advance) &&
                 std::isfinite(pg.row_height);
    if (!finite) return fail(DocumentKind::NonfiniteGeometry);
    // The identity must be set before insert: the key string has been moved into it, and
    // galley_cost counts its size.
    g->identity = std::make_shared<const std::string>(std::move(key));
    cache.insert(*g->identity, g);
    return std::shared_ptr<const Galley>(std::move(g));
}

TextEngine::TextEngine() : resolver_(system_outline_resolver()) {}
TextEngine::TextEngine(OutlineResolver resolver, LayoutCache* cache) : resolver_(std::move(resolver)), cache_(cache) {}

// Without a cache of its own the engine uses the calling thread's, so a layout made on one thread
// is no hit on another.
LayoutCache& TextEngine::cache() const { return cache_ != nullptr ? *cache_ : thread_layout_cache(); }

}  // namespace kx::ui
