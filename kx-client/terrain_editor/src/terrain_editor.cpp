// The terrain editor's operations: commits with their bounded history, the
// stroke checkpoint that makes a burst of strokes one undo step, the brush,
// and the request identities that tell a wanted result from a late one.
#include "kx/client/terrain_editor/terrain_editor.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kx/base/expected.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_editor {

namespace {

// Holds the editor's mutable state and moves it between whole documents. Most edits build a
// changed copy of the current document, close any open stroke burst, then commit the copy, which
// pushes the old document onto the undo queue. Strokes instead change the current document
// directly and leave a checkpoint that becomes one undo entry later. Each real change bumps the
// revision and drops the request in flight. Generation hands out a key, and a finished landscape
// is accepted only while that key is still awaited.
constexpr std::string_view kNoDocument = "Choose or generate terrain first.";
constexpr std::string_view kEditorDrawingSize = "Imported terrain drawings must be exactly 1920×696.";

std::unexpected<std::string> refuse_edit(std::string_view text) { return std::unexpected(std::string(text)); }

std::size_t queue_bytes(const std::deque<TerrainDocument>& queue) {
    std::size_t total = 0;
    for (const TerrainDocument& d : queue) total += d.byte_size();
    return total;
}

// Drops the oldest documents, at the front, until the rest fit the byte limit. A single document
// larger than the limit is dropped too, which leaves the queue empty.
void trim_queue(std::deque<TerrainDocument>& queue) {
    std::size_t total = queue_bytes(queue);
    while (!queue.empty() && total > kHistoryMaxBytes) {
        total -= queue.front().byte_size();
        queue.pop_front();
    }
}

// Must run before the new settings are stored in the document, because it compares them with the
// old ones. When the cavern flag stays the same, the stored preference is kept, Random included.
void apply_cavern_preference(TerrainDocument& document, const TerrainSettings& settings) {
    if (settings.cavern != document.settings.cavern)
        document.preference = settings.cavern ? GenerationPreference::Cavern : GenerationPreference::Open;
}

// The pixels a stroke covers, row by row. Every disc centre differs from the
// next by at most one in x and in y, so on each row the discs that reach it
// follow one another and their spans overlap or touch: the row's union is
// one span. Discs on one row of centres are gathered into a run first, so a
// stroke costs a few operations per run and row, not per disc and row.
class StrokeSpans {
public:
    explicit StrokeSpans(std::int32_t radius) : radius_(radius) {
        // An untouched row has lo above hi, which is how paint recognises it; the first min and
        // max in flush replace both extremes.
        lo_.fill(std::numeric_limits<std::int32_t>::max());
        hi_.fill(std::numeric_limits<std::int32_t>::min());
        // half_[d]: the widest dx with dx² + d² ≤ r², in integers.
        for (std::int32_t d = 0; d <= radius; ++d) {
            std::int32_t h = radius;
            while (h > 0 && h * h + d * d > radius * radius) --h;
            // For radius 5 the half widths for d = 0 to 5 are 5, 4, 4, 4, 3, 0; d = 3 gives 4
            // because 16 + 9 is just 25.
            half_[static_cast<std::size_t>(d)] = h;
        }
    }

    // Extends the open run while the centre's row stays the same, otherwise writes that run out
    // and opens a new one. The last run stays open until paint flushes it.
    void add_centre(std::int32_t cx, std::int32_t cy) {
        if (run_ && cy == run_y_) {
            run_lo_ = std::min(run_lo_, cx);
            run_hi_ = std::max(run_hi_, cx);
            return;
        }
        flush();
        run_ = true;
        run_y_ = cy;
        run_lo_ = run_hi_ = cx;
    }

    // Sets or clears the covered pixels; true when a bit changed.
    bool paint(std::vector<std::uint8_t>& bits, bool erase) {
        flush();
        bool changed = false;
        for (std::size_t y = 0; y < kDrawingHeight; ++y) {
            if (lo_[y] > hi_[y]) continue;
            // Spans may reach past either side of the picture, so they are clipped here, while
            // still signed: a negative lo cast first would become a huge column.
            const auto x0 = static_cast<std::size_t>(std::max(lo_[y], 0));
            const auto x1 = static_cast<std::size_t>(std::min(hi_[y], std::int32_t{kDrawingWidth} - 1));
            if (x0 > x1) continue;
            // The call stands left of the || so that it runs for each covered row; the other way
            // round, painting would stop after the first changed row.
            changed = paint_span(bits.data() + y * kDrawingStride, x0, x1, erase) || changed;
        }
        return changed;
    }

private:
    // Widens the span of each row the run's discs reach. Rows are clipped at once because they
    // index the arrays, columns only in paint.
    void flush() {
        if (!run_) return;
        run_ = false;
        const std::int32_t y0 = std::max(run_y_ - radius_, 0);
        const std::int32_t y1 = std::min(run_y_ + radius_, std::int32_t{kDrawingHeight} - 1);
        for (std::int32_t y = y0; y <= y1; ++y) {
            const std::int32_t h = half_[static_cast<std::size_t>(std::abs(y - run_y_))];
            auto& lo = lo_[static_cast<std::size_t>(y)];
            auto& hi = hi_[static_cast<std::size_t>(y)];
            lo = std::min(lo, run_lo_ - h);
            hi = std::max(hi, run_hi_ + h);
        }
    }

    // Paints columns x0 to x1, both included, with the leftmost pixel in a byte's lowest bit. For
    // 5 to 18 it sets the top three bits of byte 0, all of byte 1 and the low three bits of byte
    // 2.
    static bool paint_span(std::uint8_t* row, std::size_t x0, std::size_t x1, bool erase) {
        const std::size_t first = x0 / 8;
        const std::size_t last = x1 / 8;
        bool changed = false;
        auto edge = [&](std::size_t b, unsigned lo, unsigned hi) {
            // Bits lo to hi, both included: lo 3 and hi 5 give 0xF8 & 0x3F = 0x38.
            const auto mask = static_cast<std::uint8_t>((0xFFu << lo) & (0xFFu >> (7 - hi)));
            const std::uint8_t before = row[b];
            row[b] = erase ? static_cast<std::uint8_t>(before & ~mask) : static_cast<std::uint8_t>(before | mask);
            changed = changed || row[b] != before;
        };
        if (first == last) {
            edge(first, static_cast<unsigned>(x0 % 8), static_cast<unsigned>(x1 % 8));
            return changed;
        }
        edge(first, static_cast<unsigned>(x0 % 8), 7);
        edge(last, 0, static_cast<unsigned>(x1 % 8));
        // Whole bytes between the edges: one test and one fill.
        const std::uint8_t fill = erase ? 0x00 : 0xFF;
        std::uint8_t* begin = row + first + 1;
        std::uint8_t* end = row + last;
        if (std::any_of(begin, end, [fill](std::uint8_t v) { return v != fill; })) {
            std::memset(begin, fill, static_cast<std::size_t>(end - begin));
            changed = true;
        }
        return changed;
    }

    std::int32_t radius_;
    std::array<std::int32_t, kBrushRadiusMax + 1> half_{};
    // The inclusive, unclipped span of columns covered on each row so far.
    std::array<std::int32_t, kDrawingHeight> lo_{};
    std::array<std::int32_t, kDrawingHeight> hi_{};
    bool run_ = false;
    std::int32_t run_y_ = 0, run_lo_ = 0, run_hi_ = 0;
};

}  // namespace

// Bounds the number of documents only. The byte limit is applied by trim_history, which callers
// run once both queues and the current document are in place.
void TerrainEditor::push_history(std::deque<TerrainDocument>& queue, TerrainDocument document) {
    queue.push_back(std::move(document));
    while (queue.size() > kHistoryMaxDocuments) queue.pop_front();
}

// Undo and redo are each held to the full byte limit on their own, not to a shared one.
void TerrainEditor::trim_history() {
    trim_queue(undo);
    trim_queue(redo);
}

// Stops at the largest value instead of wrapping, so a revision never returns to an earlier
// number.
void TerrainEditor::bump_revision() {
    if (revision != std::numeric_limits<std::uint64_t>::max()) ++revision;
}

// Ends each change to the current document. The request in flight and its code were started from
// the state just replaced, so both are dropped with it.
void TerrainEditor::settle_change() {
    bump_revision();
    operation.reset();
    pending_code.reset();
}

// Replaces the current document as one undo step. An equal document changes nothing: no history
// entry, no new revision, and redo and the request in flight survive. The first document has no
// predecessor, so it adds no undo entry.
void TerrainEditor::commit(TerrainDocument document) {
    if (current && *current == document) return;
    if (current) {
        push_history(undo, std::move(*current));
        redo.clear();
    }
    current = std::move(document);
    trim_history();
    settle_change();
}

// Closes a burst of strokes: the document from before its first stroke becomes one undo entry,
// however many strokes followed. If the strokes left the document equal to the checkpoint, nothing
// is recorded. The revision is not bumped here, since each changing stroke did that already.
void TerrainEditor::commit_pending_stroke() {
    std::optional<TerrainDocument> taken = std::exchange(checkpoint, std::nullopt);
    if (!taken) return;
    if (current && *current == *taken) return;
    push_history(undo, std::move(*taken));
    redo.clear();
    trim_history();
}

// Starts a new session on the given document, or on none, and remembers it as the one cancel
// returns to. The request counter is not reset, so new keys stay distinct from those issued
// before.
void TerrainEditor::reopen(std::optional<TerrainDocument> document) {
    operation.reset();
    undo.clear();
    redo.clear();
    current = document;
    original = std::move(document);
    checkpoint.reset();
    pending_code.reset();
    bump_revision();
}

// The burst is closed first so that it keeps its own step: with strokes from A to B, selecting C
// leaves A and then B on the undo queue.
void TerrainEditor::select(TerrainDocument document) {
    commit_pending_stroke();
    commit(std::move(document));
}

void TerrainEditor::restore_saved(TerrainDocument document) {
    commit_pending_stroke();
    // Commits a copy because the same document is also stored as saved, which happens even when
    // the commit finds nothing to change.
    commit(document);
    saved = std::move(document);
}

// Returns to the document given at reopen. History and checkpoint go too, so this can't be undone
// and a later edit can't record the abandoned strokes.
void TerrainEditor::cancel() {
    current = original;
    undo.clear();
    redo.clear();
    checkpoint.reset();
    settle_change();
}

std::expected<void, std::string> TerrainEditor::edit_settings(const TerrainSettings& settings) {
    KX_TRY(settings.validate());
    if (!current) return refuse_edit(kNoDocument);
    // Unchanged settings return before the burst is closed, so further strokes still join the same
    // undo step.
    if (settings == current->settings) return {};
    TerrainDocument copy = *current;
    apply_cavern_preference(copy, settings);
    copy.settings = settings;
    // A code survives edits it does not describe, such as a new theme or object amount, and is
    // dropped once shape, cavern or roughness no longer match it.
    if (copy.provenance && !copy.provenance->agrees_with(settings)) copy.provenance.reset();
    copy.needs_update = true;
    commit_pending_stroke();
    commit(std::move(copy));
    return {};
}

// Stores settings together with the code they came from. All refusals come before the burst is
// closed, so a failed call leaves document and history as they were.
std::expected<void, std::string> TerrainEditor::edit_settings_with_code(const TerrainSettings& settings,
                                                                        TerrainCodeProfile profile,
                                                                        std::string_view code_text) {
    KX_TRY(settings.validate());
    TerrainCodeProvenance code;
    if (!code_text.empty()) {
        auto parsed = TerrainCodeProvenance::parse_as(profile, code_text);
        if (!parsed) return std::unexpected(std::move(parsed).error());
        // An empty text can't be parsed into values here. It is accepted only when the current
        // document already carries a resolved blank code of the same profile, whose drawn values
        // are then reused.
        code = std::move(*parsed);
    } else if (current && current->provenance && current->provenance->is_resolved_blank() &&
               current->provenance->profile == profile) {
        code = *current->provenance;
    } else {
        return refuse_edit("Accept an empty landscape code through generation first.");
    }
    if (!code.agrees_with(settings))
        return refuse_edit("Terrain source code and generation controls disagree. Previous terrain retained.");
    if (!current) return refuse_edit(kNoDocument);
    TerrainDocument copy = *current;
    // Compared before the settings are overwritten. If only the code differs, the document does
    // not newly need an update.
    if (settings != copy.settings) copy.needs_update = true;
    apply_cavern_preference(copy, settings);
    copy.settings = settings;
    copy.provenance = std::move(code);
    commit_pending_stroke();
    commit(std::move(copy));
    return {};
}

std::expected<void, std::string> TerrainEditor::import_drawing(const terrain::MonoImage& image) {
    if (!is_full_drawing(image)) return refuse_edit(kEditorDrawingSize);
    if (!current) return refuse_edit("Choose terrain and a theme before importing a drawing.");
    TerrainDocument copy = *current;
    // A fresh buffer, so the documents in history keep the old drawing.
    copy.drawing = share_copy(image.bits());
    copy.needs_update = true;
    copy.settings.drawing_mode = true;
    commit_pending_stroke();
    commit(std::move(copy));
    return {};
}

// Flips a copy and imports it, which makes the inversion an ordinary undo step. At one bit per
// pixel, a row of 1920 fills 240 whole bytes, so flipping whole bytes touches no padding.
std::expected<void, std::string> TerrainEditor::invert_drawing() {
    if (!current) return refuse_edit("Choose terrain before inverting.");
    std::vector<std::uint8_t> bits = *current->drawing;
    for (std::uint8_t& b : bits) b = static_cast<std::uint8_t>(~b);
    return import_drawing(*terrain::MonoImage::create(kDrawingWidth, kDrawingHeight, std::move(bits)));
}

// Paints discs along the line between two points, straight into the current document without a
// commit. The undo entry is made later, from the checkpoint, by commit_pending_stroke.
std::expected<void, std::string> TerrainEditor::stroke(TerrainPoint from, TerrainPoint to, std::uint16_t radius,
                                                       bool erase) {
    if (radius < 1 || radius > kBrushRadiusMax) return refuse_edit("Brush radius must be 1–80 terrain pixels.");
    if (!checkpoint) {
        if (!current) return refuse_edit("Choose terrain before painting.");
        // Only the first stroke of a burst sets this; later ones keep it, so undo goes back to
        // before the whole burst.
        checkpoint = *current;
    }
    if (!current) return refuse_edit("Choose terrain before painting.");
    // The drawing is changed in place only when it is the brush's own buffer
    // and nothing but the current document shares it; otherwise the brush
    // paints on a copy, so history, jobs and callers keep their bytes.
    if (current->drawing != brush_buffer_ || brush_buffer_.use_count() != 2) {
        brush_buffer_ = std::make_shared<std::vector<std::uint8_t>>(*current->drawing);
        current->drawing = brush_buffer_;
    }
    std::vector<std::uint8_t>& bits = *brush_buffer_;

    auto clamp = [](TerrainPoint p) {
        return TerrainPoint{std::clamp(p.x, 0, std::int32_t{kDrawingWidth} - 1),
                            std::clamp(p.y, 0, std::int32_t{kDrawingHeight} - 1)};
    };
    const TerrainPoint a = clamp(from);
    const TerrainPoint b = clamp(to);
    const std::int32_t dx = b.x - a.x;
    const std::int32_t dy = b.y - a.y;
    // Stepping by the longer axis moves each coordinate by at most one per step, as StrokeSpans
    // requires. The floor of 1 avoids dividing by zero when both points coincide.
    const std::int32_t n = std::max({std::abs(dx), std::abs(dy), 1});
    StrokeSpans spans(radius);
    // From (10,20) to (14,22), n is 4 and the centres are (10,20), (11,20), (12,21), (13,21),
    // (14,22), gathered into three runs.
    for (std::int32_t k = 0; k <= n; ++k) spans.add_centre(a.x + k * dx / n, a.y + k * dy / n);
    const bool changed = spans.paint(bits, erase);
    // A stroke over pixels already in the wanted state keeps the revision and the request in
    // flight.
    if (!changed) return {};
    current->needs_update = true;
    current->settings.drawing_mode = true;
    settle_change();
    return {};
}

// Closes the burst and issues a key made of a new request number and the present revision. It
// replaces an earlier request along with that request's code.
std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_generation() {
    commit_pending_stroke();
    if (last_request == std::numeric_limits<std::uint64_t>::max())
        return refuse_edit("Terrain request identities exhausted.");
    ++last_request;
    operation = TerrainRequestKey{last_request, revision};
    pending_code.reset();
    return *operation;
}

std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_with_code(
    std::expected<TerrainCodeProvenance, std::string> code) {
    // A code that failed to parse returns before begin_generation, so a request already in flight
    // goes on.
    if (!code) return std::unexpected(std::move(code).error());
    auto key = begin_generation();
    if (!key) return key;
    // Stored after begin_generation, which clears the pending code.
    pending_code = PendingCode{*key, std::move(*code)};
    return key;
}

std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_code_generation(std::string_view text) {
    return begin_with_code(TerrainCodeProvenance::parse(text));
}
std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_canonical_code_generation(std::string_view text) {
    return begin_with_code(TerrainCodeProvenance::parse_canonical(text));
}
std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_text_code_generation(std::string_view text) {
    return begin_with_code(TerrainCodeProvenance::parse_text(text));
}
std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_windows1252_code_generation(std::string_view text) {
    return begin_with_code(TerrainCodeProvenance::parse_windows1252(text));
}
std::expected<TerrainRequestKey, std::string> TerrainEditor::begin_profile_code_generation(TerrainCodeProfile profile,
                                                                                           std::string_view text) {
    return begin_with_code(TerrainCodeProvenance::parse_as(profile, text));
}

// Turns a finished landscape into the current document. A result no longer awaited gives false and
// changes nothing; a refused one gives an error and leaves the request open, since the operation
// is cleared only just before the commit.
std::expected<bool, std::string> TerrainEditor::complete_render_with_preference(
    TerrainRequestKey key, SharedBytes landscape, const TerrainSettings& settings,
    const terrain::MonoImage* source_drawing, std::optional<GenerationPreference> preference) {
    if (!awaits(key)) return false;
    auto built = TerrainDocument::from_landscape(std::move(landscape), settings);
    if (!built) return std::unexpected(std::move(built).error());
    TerrainDocument document = std::move(*built);
    document.preference = preference ? preference : (current ? current->preference : std::nullopt);
    if (pending_code) {
        if (pending_code->key != key || !pending_code->code.agrees_with(settings))
            return refuse_edit("Generated terrain and its source code disagree. Previous terrain retained.");
        document.provenance = pending_code->code;
    } else if (current && current->provenance && current->provenance->agrees_with(settings)) {
        // Without a pending code, the current document's code carries over if it still describes
        // the settings.
        document.provenance = current->provenance;
    }
    if (source_drawing) {
        if (!is_full_drawing(*source_drawing))
            return refuse_edit("Generated terrain retained an invalid source drawing.");
        // Replaces the drawing that from_landscape took from the landscape's own mask.
        document.drawing = share_copy(source_drawing->bits());
    }
    // Cleared here because commit returns early, without clearing it, when the result equals the
    // current document.
    operation.reset();
    commit(std::move(document));
    return true;
}

void TerrainEditor::undo_redo(bool undo_step) {
    // Makes an open burst the newest undo entry, so undo reverts it whole. Recording it also
    // clears redo, so a redo right after painting finds nothing.
    commit_pending_stroke();
    if (!current) return;
    std::deque<TerrainDocument>& from = undo_step ? undo : redo;
    std::deque<TerrainDocument>& to = undo_step ? redo : undo;
    if (from.empty()) return;
    TerrainDocument next = std::move(from.back());
    from.pop_back();
    push_history(to, std::move(*current));
    current = std::move(next);
    trim_history();
    settle_change();
}

}  // namespace kx::client::terrain_editor
