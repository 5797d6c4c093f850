// The About document's layouter. The retained document is projected onto its
// own text first (every paragraph and run must sit exactly where the text
// says), so that the layout job's sections cover the text once, in order;
// only then are faces resolved and the document laid out.
#include "kx/client/frontend/about_layout.hpp"

#include <algorithm>
#include <cmath>
#include <expected>
#include <vector>

#include "kx/client/frontend_menu/document.hpp"
#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

namespace doc = frontend_menu::document;

// A twip is 1/1440 inch, so 15 of them make a pixel at 96 pixels per inch: an indent of 720 twips
// becomes 48.
constexpr float kTwipsPerPixel = 15.0f;
constexpr float kPlainSize = 16.0f;

namespace projection {
// A half-open byte range of the document's text with its format. The record points into the
// document's own font list, so the document must outlive the projection; it is null when the
// document has no font records.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    const doc::FontRecord* record = nullptr;
    doc::CharacterFormat format;
};
// The range takes in the newline that ends the paragraph, except for the last paragraph, which has
// none.
struct Paragraph {
    const doc::Paragraph* format = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
};
struct Document {
    std::vector<Run> runs;
    std::vector<Paragraph> paragraphs;
};
}  // namespace projection

using Reason = std::string;

// True where a UTF-8 character may start or the text ends: a byte of the form 10xxxxxx continues a
// character, so a cut before it would split one. Offsets past the end give false.
bool boundary(std::string_view text, std::size_t at) {
    return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

// The length test must come first: it keeps the offsets inside the text before substr uses them.
// Callers pass from no greater than to.
bool matches(std::string_view text, std::size_t from, std::size_t to, std::string_view expected) {
    return to <= text.size() && boundary(text, from) && boundary(text, to) && text.substr(from, to - from) == expected;
}

// The first record of the number; none is allowed only for font 0 of a
// document without any records.
std::expected<const doc::FontRecord*, Reason> font_record(const doc::Document& d, std::uint16_t font,
                                                          std::string_view reason) {
    // When two records share a number, the earlier one wins.
    for (const doc::FontRecord& r : d.fonts) {
        if (r.index == font) return &r;
    }
    if (d.fonts.empty() && font == 0) return nullptr;
    return std::unexpected(Reason(reason));
}

// Walks the text with one cursor and fails at the first mismatch. For the text "ab\ncd" with one
// run per paragraph, the runs are [0,2), [2,3), [3,5) and [5,5), and the paragraphs [0,3) and
// [3,5).
std::expected<projection::Document, Reason> project(const doc::Document& d) {
    const std::string_view text = d.text;
    projection::Document out;
    out.paragraphs.reserve(d.paragraphs.size());
    std::size_t p = 0;
    for (std::size_t i = 0; i < d.paragraphs.size(); ++i) {
        const doc::Paragraph& para = d.paragraphs[i];
        const std::size_t e = p + para.text.size();
        if (!matches(text, p, e, para.text)) return std::unexpected(Reason("About paragraph does not match its retained text."));
        std::size_t r = p;
        for (const doc::Run& run : para.runs) {
            // The run must also end inside its paragraph: "ab\ncd" contains "ab\nc", but such a
            // run would cross the end of the paragraph "ab".
            const std::size_t f = r + run.text.size();
            if (f > e || !matches(text, r, f, run.text))
                return std::unexpected(Reason("About text run does not match its retained paragraph."));
            auto record = font_record(d, run.format.font, "About text run has no retained font record.");
            if (!record) return std::unexpected(record.error());
            out.runs.push_back({r, f, *record, run.format});
            r = f;
        }
        // Catches runs that stop short of the paragraph's end. A paragraph without runs passes
        // only when its text is empty.
        if (r != e) return std::unexpected(Reason("About paragraph has incomplete text runs."));
        std::size_t next = e;
        if (i + 1 < d.paragraphs.size()) {
            if (e >= text.size() || text[e] != '\n')
                return std::unexpected(Reason("About paragraph separator does not match its retained text."));
            auto record = font_record(d, para.mark.font, "About paragraph separator has no retained font record.");
            if (!record) return std::unexpected(record.error());
            // The newline gets a run of its own in the paragraph mark's format. Without it the
            // joined sections would lack that byte, and every later offset would be off by one.
            out.runs.push_back({e, e + 1, *record, para.mark});
            next = e + 1;
        } else {
            auto record = font_record(d, para.mark.font, "About final paragraph has no retained font record.");
            if (!record) return std::unexpected(record.error());
            // The last mark has no newline to cover, so its run is empty. An empty final paragraph
            // thereby still has a run with a format.
            out.runs.push_back({e, e, *record, para.mark});
        }
        out.paragraphs.push_back({&para, p, next});
        p = next;
    }
    // Text left after the last paragraph is refused: "ab\n" with the single paragraph "ab" stops
    // at 2 of 3 bytes.
    if (p != text.size()) return std::unexpected(Reason("About paragraph ranges do not cover its retained text."));
    return out;
}

// Keeps each note once, in order of first appearance, since many runs can share a face and its
// note.
void add_note(std::vector<std::string>& notes, const std::optional<std::string>& note) {
    if (note && std::find(notes.begin(), notes.end(), *note) == notes.end()) notes.push_back(*note);
}

// Appends the runs in text order, so offsets in the job equal offsets in the document's text. The
// paragraph ranges depend on this.
std::expected<ui::LayoutJob, Reason> sections(const doc::Document& d, const projection::Document& proj, float width,
                                              const AboutFontServices& fonts, std::vector<std::string>& notes) {
    ui::LayoutJob job;
    job.wrap.max_width = width;
    const std::string_view text = d.text;
    for (const projection::Run& run : proj.runs) {
        ui::FrontendFontRequest request;
        request.face_name = run.record ? run.record->name : std::string();
        request.size_half_points = run.format.size;
        request.charset = run.record ? run.record->charset : 0;
        request.bold = run.format.bold;
        request.italic = run.format.italic;
        FaceResolution face = fonts.resolve(request);
        // One unresolved face fails the whole document, and the caller then falls back to plain
        // text.
        if (!face) return std::unexpected(face.error().to_string());
        add_note(notes, face->note);
        const std::string_view part = text.substr(run.start, run.end - run.start);
        // The diagnosis is optional, while the resolver is called untested and must be set.
        if (fonts.diagnose) add_note(notes, fonts.diagnose(face->font_id, part));
        ui::TextFormat format;
        format.font_id = face->font_id;
        format.color = ui::Color32::from_rgb(run.format.colour.red, run.format.colour.green, run.format.colour.blue);
        if (run.format.underline) format.underline = ui::Stroke{1.0f, format.color};
        // Slant follows the face the resolver returned, not the run's request.
        format.italics = face->italic;
        job.append(part, 0.0f, format);
    }
    return job;
}

std::vector<ui::ParagraphLayout> paragraph_layouts(const doc::Document& d, const projection::Document& proj) {
    std::vector<ui::ParagraphLayout> out;
    out.reserve(proj.paragraphs.size());
    for (const projection::Paragraph& p : proj.paragraphs) {
        const doc::Paragraph& f = *p.format;
        ui::ParagraphLayout l;
        for (std::int32_t stop : f.tab_stops) l.tab_stops.push_back(static_cast<float>(stop) / kTwipsPerPixel);
        l.byte_start = p.start;
        l.byte_end = p.end;
        l.left_indent = static_cast<float>(f.left_indent) / kTwipsPerPixel;
        l.right_indent = static_cast<float>(f.right_indent) / kTwipsPerPixel;
        l.first_line_indent = static_cast<float>(f.first_indent) / kTwipsPerPixel;
        l.space_before = static_cast<float>(f.space_before) / kTwipsPerPixel;
        l.space_after = static_cast<float>(f.space_after) / kTwipsPerPixel;
        l.tab_interval = static_cast<float>(d.default_tab) / kTwipsPerPixel;
        // Alignments above 2 are treated as 2, which keeps the cast within the first three values.
        l.align = static_cast<ui::HorizontalAlign>(std::min<std::uint8_t>(f.alignment, 2));
        out.push_back(std::move(l));
    }
    return out;
}

std::expected<std::shared_ptr<const ui::Galley>, Reason> formatted(const ui::Ui& ui, const doc::Document& d,
                                                                   float width, const AboutFontServices& fonts,
                                                                   std::vector<std::string>& notes) {
    // The finite test also rejects NaN, and the second test rejects zero and negative widths.
    if (!std::isfinite(width) || !(width > 0.0f))
        return std::unexpected(Reason("The supplied document has no finite viewport width."));
    // Both bounds before anything is allocated for the projection.
    if (d.text.size() > doc::kAboutTextMaxBytes || d.paragraphs.empty() ||
        d.paragraphs.size() > doc::kAboutMaxParagraphs)
        return std::unexpected(Reason("About document exceeds its layout bound."));
    auto proj = project(d);
    if (!proj) return std::unexpected(proj.error());
    auto job = sections(d, *proj, width, fonts, notes);
    if (!job) return std::unexpected(job.error());
    const std::vector<ui::ParagraphLayout> paragraphs = paragraph_layouts(d, *proj);
    const auto* engine = dynamic_cast<const ui::TextEngine*>(&ui.fonts());
    // Declared outside the branch so that an engine made here lives until the layout below is
    // done. It is needed only when the UI's fonts are not a TextEngine.
    std::optional<ui::TextEngine> own;
    if (!engine) engine = &own.emplace();
    auto galley = engine->layout_document(std::move(*job), paragraphs);
    if (!galley) return std::unexpected("Invalid document layout: " + galley.error().to_string());
    return *galley;
}

}  // namespace

AboutFontServices AboutFontServices::system() {
    return {[](const ui::FrontendFontRequest& r) { return ui::resolve_frontend_font(r); },
            [](const ui::FontId& font, std::string_view text) { return ui::frontend_text_diagnostic(font, text); }};
}

std::shared_ptr<const ui::Galley> about_document_layouter(const ui::Ui& ui, const doc::Document& document,
                                                          float width, std::string& status) {
    return about_document_layouter(ui, document, width, status, AboutFontServices::system());
}

// Gives a layout whether or not formatting succeeds; the status tells which. On success it holds
// the font notes joined by spaces, or nothing.
std::shared_ptr<const ui::Galley> about_document_layouter(const ui::Ui& ui, const doc::Document& document,
                                                          float width, std::string& status,
                                                          const AboutFontServices& fonts) {
    std::vector<std::string> notes;
    auto galley = formatted(ui, document, width, fonts, notes);
    if (galley) {
        // Removes what an earlier call may have left, so a layout without notes ends with an empty
        // status.
        status.clear();
        for (const std::string& note : notes) {
            if (!status.empty()) status += ' ';
            status += note;
        }
        return *galley;
    }
    // The font notes gathered before the failure are dropped; only the reason is reported.
    status = "Document formatting unavailable: " + galley.error() + " Plain text retained.";
    // Wrapping at a width without meaning lays the text out unwrapped.
    const float wrap = std::isfinite(width) && width > 0.0f ? width : std::numeric_limits<float>::infinity();
    // The fallback uses the text alone, in one size and black, so it needs neither the font
    // records nor the projection.
    return ui.fonts().layout(document.text, ui::FontId::proportional(kPlainSize), ui::Color32::kBlack, wrap);
}

}  // namespace kx::client::frontend
