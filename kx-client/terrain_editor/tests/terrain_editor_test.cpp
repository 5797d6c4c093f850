// The terrain editor model: documents built from drawings and landscapes,
// commits and the bounded history, the brush and its checkpoint, settings
// and code edits, request identities against stale results, cancel, and the
// drawing texture.
#include "kx/client/terrain_editor/terrain_editor.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/testkit/image.hpp"
#include "kx/ui/context.hpp"

#include "terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

using testing::landscape_bytes;
using testing::landscape_document;
using testing::valid_settings;

// Repeats one fill byte over the whole raster, so 0 gives an empty mask, 0xFF a solid one, and
// 0x01 sets one pixel in eight. The result of create is dereferenced unchecked, which means width
// and height must be a size that create accepts together with stride times height bytes. Other
// sizes, such as 1919 × 696, are passed on purpose by the refusal checks.
terrain::MonoImage drawing(std::uint8_t fill = 0, std::uint16_t w = kDrawingWidth, std::uint16_t h = kDrawingHeight) {
    return *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, fill));
}

bool bit(const TerrainDocument& d, int x, int y) {
    // Eight pixels share a byte and the lowest bit is the leftmost pixel: x = 10 is bit 2 of byte
    // 1 in its row. There is no bounds check, so callers keep x within 0–1919 and y within 0–695.
    return ((*d.drawing)[static_cast<std::size_t>(y) * kDrawingStride + static_cast<std::size_t>(x) / 8] >> (x % 8)) &
           1;
}

std::size_t set_bits(const TerrainDocument& d) {
    std::size_t n = 0;
    // Counting whole bytes equals counting pixels only because 1920 is a multiple of 8, so a row
    // has no padding bits that could be set.
    for (std::uint8_t b : *d.drawing) n += static_cast<std::size_t>(__builtin_popcount(b));
    return n;
}

// A valid document with nothing painted and an empty landscape. Each call builds new buffers, so
// when two of these compare equal it is by their bytes and not by a shared pointer.
TerrainDocument blank_document() { return *TerrainDocument::from_drawing(drawing(), valid_settings()); }

// The editor's whole visible state, for "a refusal changes nothing".
struct Snapshot {
    // The document is held whole, while the two queues count by length and the checkpoint by
    // presence. A refused call must leave all five values as they were; a raised revision alone
    // makes the comparison fail.
    std::optional<TerrainDocument> current;
    std::size_t undo = 0, redo = 0;
    std::uint64_t revision = 0;
    bool checkpoint = false;
    explicit Snapshot(const TerrainEditor& e)
        : current(e.current),
          undo(e.undo.size()),
          redo(e.redo.size()),
          revision(e.revision),
          checkpoint(e.checkpoint.has_value()) {}
    bool operator==(const Snapshot&) const = default;
};

// Starts from a landscape that is accepted and then breaks one property per case. A document built
// this way needs no update, because its drawing is read from the same landscape that it stores.
TEST(TerrainDocument, FromLandscapeChecksTheContainerItsPlanesAndTheSettings) {
    const TerrainDocument d = landscape_document();
    EXPECT_FALSE(d.needs_update);
    EXPECT_FALSE(d.provenance);
    EXPECT_EQ(d.drawing->size(), kDrawingBytes);
    EXPECT_TRUE(bit(d, 0, 300));  // the generated mask is solid from row 300
    EXPECT_FALSE(bit(d, 0, 299));
    EXPECT_EQ(d.identity(), base::Sha256::digest(*d.landscape));

    struct Case {
        const char* name;
        // A function and not the bytes, so each landscape is built only when its case runs. Some
        // of these functions refer to spec_with by reference, so that helper has to outlive the
        // table.
        std::function<SharedBytes()> bytes;
        TerrainSettings settings;
        std::string prefix;
    };
    TerrainSettings bordered = valid_settings();
    bordered.border = 1;
    // Writes a landscape that differs from the accepted one only in what the callback changes. The
    // border word is set to 0 first to agree with the default settings; otherwise the border check
    // could answer in place of the check under test.
    auto spec_with = [](auto change) {
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = 0;
        change(spec);
        return std::make_shared<std::vector<std::uint8_t>>(testkit::write_landscape(spec));
    };
    // An empty prefix marks a landscape that must be accepted. Container errors are matched by
    // their beginning because the parser's own reason follows the colon. The oversized buffer
    // holds only zeros, which is no container either, so its message shows that the size is looked
    // at before the parser runs.
    const std::vector<Case> cases = {
        {"empty", [] { return std::make_shared<std::vector<std::uint8_t>>(); }, valid_settings(),
         "invalid or unsupported LND container: "},
        {"trailing byte",
         [] {
             auto b = std::make_shared<std::vector<std::uint8_t>>(*landscape_bytes());
             b->push_back(0);
             return b;
         },
         valid_settings(), "invalid or unsupported LND container: TrailingBytes"},
        {"over six MiB", [] { return std::make_shared<std::vector<std::uint8_t>>(kLandscapeMaxBytes + 1); },
         valid_settings(), "Terrain landscape exceeds the editor's six MiB limit."},
        {"border", [] { return landscape_bytes(); }, bordered,
         "Terrain settings and stored border scalar disagree. Previous terrain retained."},
        {"mask swapped for a picture",
         [&] { return spec_with([](testkit::LandscapeSpec& s) { s.images[1] = s.images[0]; }); }, valid_settings(),
         "The terrain editor requires a complete 1920×696 indexed landscape and mono mask."},
        {"colour past the palette",
         [&] {
             return spec_with([](testkit::LandscapeSpec& s) {
                 testkit::ImageSpec picture;
                 picture.width = 1920;
                 picture.height = 696;
                 picture.palette = std::vector<std::uint8_t>(3 * 10, 7);
                 // Ten colours make 1 to 10 the valid indices, with 0 for the empty pixel. Filling
                 // with 9 keeps the rest of the picture valid, so the verdict hangs on the last
                 // pixel and a scan that ended early would accept it.
                 picture.pixels.assign(std::size_t{1920} * 696, 9);
                 picture.pixels.back() = 11;  // one pixel names an eleventh colour
                 s.images[0] = testkit::write_image(picture);
             });
         },
         valid_settings(), "Terrain colors require a complete embedded palette. Previous terrain retained."},
        {"no palette",
         [&] {
             return spec_with([](testkit::LandscapeSpec& s) {
                 testkit::ImageSpec picture;
                 picture.width = 1920;
                 picture.height = 696;
                 s.images[0] = testkit::write_image(picture);
             });
         },
         valid_settings(), "Terrain colors require a complete embedded palette. Previous terrain retained."},
        {"every colour in the palette",
         [&] {
             return spec_with([](testkit::LandscapeSpec& s) {
                 testkit::ImageSpec picture;
                 picture.width = 1920;
                 picture.height = 696;
                 picture.palette = std::vector<std::uint8_t>(3 * 10, 7);
                 picture.pixels.assign(std::size_t{1920} * 696, 10);  // the tenth entry, index 10
                 picture.pixels.front() = 0;                          // the empty pixel
                 s.images[0] = testkit::write_image(picture);
             });
         },
         valid_settings(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = TerrainDocument::from_landscape(c.bytes(), c.settings);
        if (c.prefix.empty()) {
            EXPECT_TRUE(built);
            continue;
        }
        ASSERT_FALSE(built);
        EXPECT_TRUE(built.error().starts_with(c.prefix)) << built.error();
    }
    // The settings are validated on this path too: the landscape is a good one, and the empty
    // theme alone refuses it with the settings' own sentence.
    TerrainSettings unnamed = valid_settings();
    unnamed.theme.clear();
    EXPECT_EQ(TerrainDocument::from_landscape(landscape_bytes(), unnamed).error(),
              "Choose a theme and water directory of at most 255 bytes.");
}

// The rule is that a pixel is 0 or at most the number of colours. The table moves one odd pixel
// through the first bytes, the second row and the last position, 1,336,319, and sets palette sizes
// around 128 and 255, where a signed byte comparison or an overflowing limit would go wrong. With
// 200 colours 201 is refused; with 255 colours no byte value can be too large.
TEST(TerrainDocument, EveryPixelIsCheckedAgainstThePaletteWhereverItLies) {
    struct Case {
        std::size_t colours;
        std::uint8_t pixel;
        std::size_t at;  // the one pixel that differs from index 1
        bool accepted;
    };
    const std::size_t last = std::size_t{1920} * 696 - 1;
    const Case cases[] = {
        {10, 11, 0, false},    {10, 11, 5, false},    {10, 11, 1920 + 7, false}, {10, 11, last, false},
        {10, 10, 3, true},     {10, 0, 3, true},      {127, 128, 6, false},      {128, 128, 6, true},
        {200, 201, 4, false},  {200, 255, 2, false},  {254, 255, 1, false},      {255, 255, 1, true},
        {1, 2, last - 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colours << " colours, pixel " << int{c.pixel} << " at " << c.at);
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = 0;
        testkit::ImageSpec picture;
        picture.width = 1920;
        picture.height = 696;
        picture.palette = std::vector<std::uint8_t>(3 * c.colours, 7);
        // Index 1 exists even in the one-colour palette, so the filler never decides a case.
        picture.pixels.assign(std::size_t{1920} * 696, 1);
        picture.pixels[c.at] = c.pixel;
        spec.images[0] = testkit::write_image(picture);
        auto built = TerrainDocument::from_landscape(
            std::make_shared<std::vector<std::uint8_t>>(testkit::write_landscape(spec)), valid_settings());
        if (c.accepted) {
            EXPECT_TRUE(built) << built.error();
        } else {
            EXPECT_EQ(built.error(), "Terrain colors require a complete embedded palette. Previous terrain retained.");
        }
    }
}

// Size is exact in both directions: one column or one row too few is refused. An accepted drawing
// switches the settings to drawing mode and leaves the landscape empty with an update due, since
// nothing has been rendered from it yet.
TEST(TerrainDocument, DrawingsIdentityAndCodes) {
    const std::string size_text = "Imported terrain drawings must be exactly 1920×696.";
    EXPECT_EQ(TerrainDocument::from_drawing(drawing(0, 1919, 696), valid_settings()).error(), size_text);
    EXPECT_EQ(TerrainDocument::from_drawing(drawing(0, 1920, 695), valid_settings()).error(), size_text);
    const TerrainDocument d = *TerrainDocument::from_drawing(drawing(0xFF), valid_settings());
    EXPECT_TRUE(d.settings.drawing_mode);
    EXPECT_TRUE(d.needs_update);
    EXPECT_TRUE(d.landscape->empty());
    EXPECT_EQ(d.identity(), base::Sha256::digest(std::span<const std::uint8_t>{}));
    EXPECT_EQ(d.drawing_image(), drawing(0xFF));

    // Identity looks at the landscape alone.
    TerrainDocument a = landscape_document();
    TerrainDocument b = a;
    // Only b receives the new buffer, a keeps its own. The two documents then differ in drawing
    // and preference but hash the same landscape bytes, so equal identities do not mean equal
    // documents.
    b.drawing = share_copy(drawing(0x0F).bits());
    b.preference = GenerationPreference::Cavern;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_NE(a.identity(), landscape_document(1).identity());

    // Eight hexadecimal digits of shape, then two for each roughness: 00000000 32 32 reads as
    // shape 0 with roughness 50 and 50, just what the fixture settings hold. Changing the shape to
    // 00000001 makes the code disagree, and it is refused. Passing no code removes the one that
    // was attached.
    auto coded = a.with_code_provenance(*TerrainCodeProvenance::parse_canonical("000000003232"));
    ASSERT_TRUE(coded);
    EXPECT_EQ(coded->provenance->text, "000000003232");
    EXPECT_EQ(a.with_code_provenance(*TerrainCodeProvenance::parse_canonical("000000013232")).error(),
              "Terrain source code and prepared shape disagree. Previous terrain retained.");
    EXPECT_FALSE(coded->with_code_provenance(std::nullopt)->provenance);
}

TEST(TerrainEditorHistory, CommitsAndTheCountAndByteBounds) {
    TerrainEditor e;
    // The first selection raises the revision but records no undo step, because there was no
    // earlier document to go back to.
    e.select(blank_document());
    EXPECT_EQ(e.revision, 1u);
    EXPECT_TRUE(e.undo.empty());
    // An equal document records nothing.
    e.select(blank_document());
    EXPECT_EQ(e.revision, 1u);
    EXPECT_TRUE(e.undo.empty());

    // The 33rd push drops the oldest: 32 stay.
    for (std::uint8_t i = 1; i <= 33; ++i) e.select(*TerrainDocument::from_drawing(drawing(i), valid_settings()));
    EXPECT_EQ(e.undo.size(), 32u);
    EXPECT_EQ((*e.undo.front().drawing)[0], 1);  // the blank document and nothing else was dropped

    // Three documents of 6 MiB landscapes exceed 16 MiB with their drawings: two stay.
    std::deque<TerrainDocument> queue;
    // The fill byte names each document, so the first byte of the front entry tells which one was
    // dropped. Two documents take a little over 12 MiB with their drawings and fit; a third would
    // bring the queue past 18 MiB.
    for (std::uint8_t i = 0; i < 3; ++i) {
        TerrainDocument big = blank_document();
        big.landscape = std::make_shared<std::vector<std::uint8_t>>(kLandscapeMaxBytes, i);
        TerrainEditor::push_history(queue, std::move(big));
    }
    TerrainEditor bounded;
    // Both queues get the same three documents and each keeps two. The byte bound therefore holds
    // for undo and redo separately, not for their sum, which is above 24 MiB here.
    bounded.undo = queue;
    bounded.redo = queue;
    bounded.trim_history();
    EXPECT_EQ(bounded.undo.size(), 2u);
    EXPECT_EQ(bounded.redo.size(), 2u);
    EXPECT_EQ((*bounded.undo.front().landscape)[0], 1);
    // Shared buffers still count once per document.
    TerrainDocument shared = blank_document();
    shared.landscape = std::make_shared<std::vector<std::uint8_t>>(kLandscapeMaxBytes);
    // One 6 MiB buffer stands behind all three entries, yet they are charged as 18 MiB. The bound
    // is a sum over documents and does not measure the memory really in use.
    bounded.undo.assign(3, shared);
    bounded.trim_history();
    EXPECT_EQ(bounded.undo.size(), 2u);

    // Undo and redo move documents between the queues and bump the revision.
    const TerrainDocument newest = *e.current;
    // Undo followed by redo brings back the same document but raises the revision by two. The
    // number never returns to an old value, so whoever remembers a revision cannot take a later
    // state for the one it saw.
    const std::uint64_t before = e.revision;
    e.undo_redo(true);
    EXPECT_EQ(e.redo.size(), 1u);
    EXPECT_NE(*e.current, newest);
    e.undo_redo(false);
    EXPECT_EQ(*e.current, newest);
    EXPECT_EQ(e.revision, before + 2);
    // Any commit empties redo.
    e.undo_redo(true);
    e.select(blank_document());
    EXPECT_TRUE(e.redo.empty());
}

TEST(TerrainEditorBrush, StrokesClampCheckTheRadiusAndBecomeOneUndoStep) {
    TerrainEditor e;
    // Having a document is the first condition; the radius of 4 would be accepted.
    EXPECT_EQ(e.stroke({0, 0}, {1, 1}, 4, false).error(), "Choose terrain before painting.");
    e.select(blank_document());
    const Snapshot refused(e);
    for (std::uint16_t radius : {std::uint16_t{0}, std::uint16_t{81}})
        EXPECT_EQ(e.stroke({10, 10}, {20, 20}, radius, false).error(), "Brush radius must be 1–80 terrain pixels.");
    EXPECT_TRUE(Snapshot(e) == refused);

    // Both points clamped: rows 9 to 11 across the whole width.
    ASSERT_TRUE(e.stroke({-50, 10}, {5000, 10}, 1, false));
    for (int x : {0, 1, 960, 1919}) {
        EXPECT_TRUE(bit(*e.current, x, 10));
        EXPECT_TRUE(bit(*e.current, x, 9));
        EXPECT_TRUE(bit(*e.current, x, 11));
        EXPECT_FALSE(bit(*e.current, x, 12));
        EXPECT_FALSE(bit(*e.current, x, 8));
    }
    EXPECT_EQ(set_bits(*e.current), 3u * 1920);
    EXPECT_TRUE(e.current->needs_update);
    EXPECT_TRUE(e.checkpoint);

    // Radius 80 at the corner stays inside the circle's quarter.
    TerrainEditor corner;
    corner.select(blank_document());
    ASSERT_TRUE(corner.stroke({0, 0}, {0, 0}, 80, false));
    // Counts the quarter disc independently from x² + y² ≤ 80². The rim itself belongs to the
    // disc, hence (80,0) is painted, and (56,56) with 6272 is inside as well.
    std::size_t inside = 0;
    for (int y = 0; y <= 80; ++y)
        for (int x = 0; x <= 80; ++x) inside += x * x + y * y <= 6400 ? 1 : 0;
    EXPECT_EQ(set_bits(*corner.current), inside);
    EXPECT_TRUE(bit(*corner.current, 80, 0));
    EXPECT_FALSE(bit(*corner.current, 57, 57));  // 57² + 57² = 6498
    EXPECT_TRUE(bit(*corner.current, 56, 56));
    // Equal points paint one disc; painting it again changes nothing at all.
    TerrainEditor disc;
    disc.select(blank_document());
    ASSERT_TRUE(disc.stroke({500, 300}, {500, 300}, 3, false));
    // By rows: 7 pixels in the middle, 5 in each of the four rows next to it, and 1 at the top and
    // bottom, 7 + 20 + 2 = 29.
    EXPECT_EQ(set_bits(*disc.current), 29u);  // the lattice points of a radius-3 disc
    const std::uint64_t painted = disc.revision;
    ASSERT_TRUE(disc.stroke({500, 300}, {500, 300}, 3, false));
    EXPECT_EQ(disc.revision, painted);
    ASSERT_TRUE(disc.stroke({500, 300}, {500, 300}, 3, true));
    EXPECT_EQ(set_bits(*disc.current), 0u);

    // Five strokes then a settings edit: one step for the strokes, one for the settings.
    TerrainEditor burst;
    burst.select(blank_document());
    const TerrainDocument opened = *burst.current;
    // Strokes change the current document directly, while the checkpoint keeps the one from before
    // the first of them. Nothing reaches undo until some other action commits the checkpoint.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(burst.stroke({100 * i, 50}, {100 * i + 40, 90}, 5, false));
    EXPECT_TRUE(burst.undo.empty());
    TerrainSettings s = burst.current->settings;
    s.object_amount = 40;
    // A settings edit commits the pending strokes before it records its own step. That order gives
    // undo the unpainted document first and the painted one with the old settings second, so going
    // back once undoes the settings and keeps the painting.
    ASSERT_TRUE(burst.edit_settings(s));
    ASSERT_EQ(burst.undo.size(), 2u);
    EXPECT_EQ(burst.undo.front(), opened);
    EXPECT_EQ(*burst.undo.back().drawing, *burst.current->drawing);
    // The undo entry shares nothing the brush writes to: history keeps its bytes.
    ASSERT_TRUE(burst.stroke({0, 0}, {0, 0}, 1, false));
    EXPECT_NE(*burst.undo.back().drawing, *burst.current->drawing);
}

// The pending strokes become one undo step only when they changed the
// drawing, and undo or redo commits them before it moves.
TEST(TerrainEditorBrush, PendingStrokesCommitOnceAndFirstInUndoRedo) {
    TerrainEditor e;
    e.select(blank_document());
    const TerrainDocument opened = *e.current;
    e.commit_pending_stroke();  // no snapshot
    EXPECT_TRUE(e.undo.empty());
    ASSERT_TRUE(e.stroke({10, 10}, {10, 10}, 2, true));  // erasing nothing
    e.commit_pending_stroke();
    EXPECT_TRUE(e.undo.empty()) << "an equal snapshot is dropped";
    EXPECT_FALSE(e.checkpoint);

    ASSERT_TRUE(e.stroke({10, 10}, {30, 10}, 2, false));
    // Placed in redo by hand, because only a filled queue can show that committing the stroke
    // empties it.
    e.redo.push_back(opened);
    e.commit_pending_stroke();
    ASSERT_EQ(e.undo.size(), 1u);
    EXPECT_EQ(e.undo.back(), opened);
    EXPECT_TRUE(e.redo.empty());

    // Redo with a stroke pending: the stroke is committed, which empties
    // redo, and nothing is redone.
    const TerrainDocument one = *e.current;
    ASSERT_TRUE(e.stroke({100, 100}, {100, 100}, 4, false));
    const TerrainDocument two = *e.current;
    e.redo.push_back(opened);
    // The revision stays put through this call: committing a stroke only files the earlier
    // document in undo, and the current one is not replaced.
    const std::uint64_t before = e.revision;
    e.undo_redo(false);
    EXPECT_EQ(*e.current, two);
    EXPECT_TRUE(e.redo.empty());
    EXPECT_EQ(e.undo.size(), 2u);
    EXPECT_EQ(e.revision, before);

    // Undo drops the request in flight and raises the revision once.
    ASSERT_TRUE(e.stroke({200, 100}, {200, 100}, 4, false));
    // Undo now holds the opened document, the first stroke's result and the state called two.
    // Undoing therefore lands on two and also drops the generation just begun, whose result would
    // belong to a document no longer shown.
    ASSERT_TRUE(e.begin_generation());  // which commits the stroke
    const std::uint64_t at = e.revision;
    e.undo_redo(true);
    EXPECT_FALSE(e.operation);
    EXPECT_EQ(e.revision, at + 1);
    EXPECT_EQ(*e.current, two);
    // Undo with a stroke pending takes back exactly that stroke.
    ASSERT_TRUE(e.stroke({300, 100}, {300, 100}, 4, false));
    // The pending stroke is committed first, which clears the redo entry left by the earlier undo,
    // and only then does undo step back. That is why redo holds one document and not two.
    e.undo_redo(true);
    EXPECT_EQ(*e.current, two);
    EXPECT_EQ(e.redo.size(), 1u);
    e.undo_redo(true);
    EXPECT_EQ(*e.current, one);
}

// The brush as the rule states it, disc by disc, for comparison.
std::vector<std::uint8_t> reference_stroke(std::vector<std::uint8_t> bits, TerrainPoint from, TerrainPoint to, int r,
                                           bool erase) {
    // Endpoints are clamped before the direction is taken, which bends the line and does not
    // merely cut it: (−300,−40) to (90,2000) is drawn as (0,0) to (90,695).
    auto clamp = [](TerrainPoint p) { return TerrainPoint{std::clamp(p.x, 0, 1919), std::clamp(p.y, 0, 695)}; };
    const TerrainPoint a = clamp(from), b = clamp(to);
    const int dx = b.x - a.x, dy = b.y - a.y;
    // The longer axis sets the number of steps, so neighbouring centres are at most one pixel
    // apart on each axis. The floor of 1 prevents a division by zero when both points are equal;
    // the same disc is then stamped twice.
    const int n = std::max({std::abs(dx), std::abs(dy), 1});
    for (int k = 0; k <= n; ++k) {
        // Multiplying before dividing keeps the slope, and the division drops the fraction toward
        // the start point. From (700,300) to (703,301) there are three steps, and y stays at 300
        // for k = 1 and 2 before reaching 301 at k = 3. The products stay below four million and
        // fit an int.
        const int cx = a.x + k * dx / n, cy = a.y + k * dy / n;
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, 695); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, 1919); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                auto& byte = bits[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8];
                const auto m = static_cast<std::uint8_t>(1u << (x % 8));
                byte = erase ? static_cast<std::uint8_t>(byte & ~m) : static_cast<std::uint8_t>(byte | m);
            }
    }
    return bits;
}

// Covers level, upright, steep and backward lines, points outside the drawing, a single disc and
// an eraser. Whole buffers are compared, so a pixel painted too many counts as much as one left
// out.
TEST(TerrainEditorBrush, EveryStrokeCoversExactlyTheRulesDiscs) {
    struct Case {
        TerrainPoint from, to;
        std::uint16_t radius;
        bool erase;
    };
    const std::vector<Case> cases = {
        {{0, 348}, {1919, 348}, 80, false}, {{10, 0}, {10, 695}, 7, false},        {{0, 0}, {1919, 695}, 33, false},
        {{1900, 5}, {20, 690}, 80, false},  {{500, 100}, {520, 600}, 1, false},    {{-300, -40}, {90, 2000}, 12, false},
        {{700, 300}, {703, 301}, 2, false}, {{1000, 350}, {1000, 350}, 80, false}, {{0, 300}, {1919, 520}, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
        TerrainEditor e;
        e.select(landscape_document());  // solid from row 300: erasing has something to clear
        const std::vector<std::uint8_t> before = *e.current->drawing;
        ASSERT_TRUE(e.stroke(c.from, c.to, c.radius, c.erase));
        EXPECT_EQ(*e.current->drawing, reference_stroke(before, c.from, c.to, c.radius, c.erase));
    }
}

TEST(TerrainEditorEdits, SettingsCodesDrawingsAndCancel) {
    TerrainEditor e;
    EXPECT_EQ(e.edit_settings(valid_settings()).error(), "Choose or generate terrain first.");
    EXPECT_EQ(e.invert_drawing().error(), "Choose terrain before inverting.");
    EXPECT_EQ(e.import_drawing(drawing()).error(), "Choose terrain and a theme before importing a drawing.");
    EXPECT_EQ(e.edit_settings_with_code(valid_settings(), TerrainCodeProfile::Decimal, "0").error(),
              "Choose or generate terrain first.");

    // The cavern flag: preference follows, a disagreeing decimal code is dropped, a canonical one kept.
    for (const auto& [profile, text, kept] : {std::tuple{TerrainCodeProfile::Decimal, "0", false},
                                              std::tuple{TerrainCodeProfile::Canonical, "000000003232", true}}) {
        TerrainEditor c;
        c.select(*landscape_document().with_code_provenance(*TerrainCodeProvenance::parse_as(profile, text)));
        TerrainSettings s = c.current->settings;
        s.cavern = true;
        ASSERT_TRUE(c.edit_settings(s));
        EXPECT_EQ(c.current->preference, GenerationPreference::Cavern);
        EXPECT_EQ(c.current->provenance.has_value(), kept);
        EXPECT_TRUE(c.current->needs_update);
        EXPECT_EQ(c.undo.size(), 1u);
        // The same settings again: no change at all.
        const std::uint64_t revision = c.revision;
        ASSERT_TRUE(c.edit_settings(s));
        EXPECT_EQ(c.revision, revision);
    }

    e.select(landscape_document());
    // Taken once before a whole run of refusals and compared once after them, so none may leave a
    // trace: neither the disagreeing, empty or short code, nor the amount of 101, nor the 8 × 8
    // drawing.
    const Snapshot before(e);
    TerrainSettings s = e.current->settings;
    EXPECT_EQ(e.edit_settings_with_code(s, TerrainCodeProfile::Canonical, "000000013232").error(),
              "Terrain source code and generation controls disagree. Previous terrain retained.");
    EXPECT_EQ(e.edit_settings_with_code(s, TerrainCodeProfile::OriginalText, "").error(),
              "Accept an empty landscape code through generation first.");
    EXPECT_EQ(e.edit_settings_with_code(s, TerrainCodeProfile::Canonical, "0000").error(),
              "A canonical terrain code contains exactly twelve hexadecimal characters.");
    TerrainSettings bad = s;
    bad.object_amount = 101;
    EXPECT_FALSE(e.edit_settings(bad));
    EXPECT_EQ(e.import_drawing(drawing(0, 8, 8)).error(), "Imported terrain drawings must be exactly 1920×696.");
    EXPECT_TRUE(Snapshot(e) == before);

    // A code that agrees with unchanged settings attaches without a new landscape.
    ASSERT_TRUE(e.edit_settings_with_code(s, TerrainCodeProfile::Canonical, "000000003232"));
    EXPECT_FALSE(e.current->needs_update);
    EXPECT_EQ(e.current->provenance->profile, TerrainCodeProfile::Canonical);
    // A resolved blank code is reused by an empty text of its profile.
    std::uint32_t state = 0;
    const auto blank = *TerrainCodeProvenance::with_frontend_random(TerrainCodeProfile::OriginalText, "", state);
    // The settings take over the drawn values, because a blank code is reused only while the
    // settings still agree with it. Its text is empty, so the numbers are the sole link between
    // the two.
    s.shape = blank.shape;
    s.roughness_first = blank.roughness->first;
    s.roughness_second = blank.roughness->second;
    TerrainDocument coded = *e.current;
    coded.settings = s;
    coded.provenance = blank;
    e.select(coded);
    ASSERT_TRUE(e.edit_settings_with_code(s, TerrainCodeProfile::OriginalText, ""));
    EXPECT_EQ(e.current->provenance, blank);

    // Importing and inverting drawings.
    ASSERT_TRUE(e.import_drawing(drawing(0x01)));
    EXPECT_TRUE(e.current->settings.drawing_mode);
    EXPECT_TRUE(e.current->needs_update);
    EXPECT_EQ(e.current->provenance, blank);
    ASSERT_TRUE(e.invert_drawing());
    EXPECT_EQ((*e.current->drawing)[0], 0xFE);
    EXPECT_EQ(set_bits(*e.current), std::size_t{1920} * 696 * 7 / 8);

    // Cancel returns to the document the editor was opened with.
    TerrainEditor opened;
    // Reopening sets the document that cancel goes back to; selecting does not, as the end of this
    // test shows by cancelling to no document at all. Cancelling discards both queues and the
    // checkpoint, and still raises the revision by one, since the visible document changed.
    opened.reopen(landscape_document());
    const TerrainDocument first = *opened.current;
    ASSERT_TRUE(opened.stroke({5, 5}, {50, 50}, 10, false));
    ASSERT_TRUE(opened.invert_drawing());
    const std::uint64_t revision = opened.revision;
    opened.cancel();
    EXPECT_EQ(*opened.current, first);
    EXPECT_TRUE(opened.undo.empty());
    EXPECT_TRUE(opened.redo.empty());
    EXPECT_FALSE(opened.checkpoint);
    EXPECT_EQ(opened.revision, revision + 1);
    opened.reopen(std::nullopt);
    opened.select(blank_document());
    opened.cancel();
    EXPECT_FALSE(opened.current);
}

TEST(TerrainEditorRequests, IdentitiesInOrderAndStaleOrDisagreeingResults) {
    TerrainEditor e;
    // The second request supersedes the first although neither has finished. Identities count up
    // from 1 and a result is matched with the request still in operation, so results may arrive in
    // any order.
    const auto first = e.begin_generation();
    const auto second = e.begin_generation();
    EXPECT_EQ(first->identity, 1u);
    EXPECT_EQ(second->identity, 2u);
    // A late result for the first request is stale: dropped without a word.
    EXPECT_EQ(e.complete_render_with_preference(*first, landscape_bytes(), valid_settings(), nullptr, std::nullopt),
              false);
    EXPECT_FALSE(e.current);
    ASSERT_EQ(e.complete_render_with_preference(*second, landscape_bytes(), valid_settings(), nullptr,
                                                GenerationPreference::Open),
              true);
    EXPECT_EQ(e.current->preference, GenerationPreference::Open);
    EXPECT_FALSE(e.operation);
    // The user painted meanwhile: the result is dropped and the painting stays.
    const auto third = e.begin_generation();
    ASSERT_TRUE(e.stroke({1, 1}, {2, 2}, 2, false));
    const TerrainDocument painted = *e.current;
    EXPECT_EQ(e.complete_render_with_preference(*third, landscape_bytes(1), valid_settings(), nullptr, std::nullopt),
              false);
    EXPECT_EQ(*e.current, painted);

    // A code generation keeps its code; the result must agree with it.
    const auto coded = e.begin_canonical_code_generation("000000003232");
    ASSERT_TRUE(coded);
    EXPECT_EQ(e.pending_code->code.text, "000000003232");
    // Roughness 7 contradicts the code's 0x32, which is 50. This refusal and the next one for a
    // drawing one row short leave the request open, so the same identity can still be completed by
    // a correct result further down.
    TerrainSettings other = valid_settings();
    other.roughness_first = 7;
    EXPECT_EQ(e.complete_render_with_preference(*coded, landscape_bytes(), other, nullptr, std::nullopt).error(),
              "Generated terrain and its source code disagree. Previous terrain retained.");
    EXPECT_EQ(*e.current, painted);
    const auto source = drawing(0x55, 1920, 695);
    EXPECT_EQ(
        e.complete_render_with_preference(*coded, landscape_bytes(), valid_settings(), &source, std::nullopt).error(),
        "Generated terrain retained an invalid source drawing.");
    const auto full = drawing(0x55);
    // A complete source drawing becomes the document's drawing in place of the landscape's own
    // mask, and the waiting code moves onto the document as its provenance.
    ASSERT_EQ(e.complete_render_with_preference(*coded, landscape_bytes(), valid_settings(), &full, std::nullopt),
              true);
    EXPECT_EQ(e.current->provenance->profile, TerrainCodeProfile::Canonical);
    EXPECT_EQ(*e.current->drawing, full.bits());
    EXPECT_EQ(e.current->preference, GenerationPreference::Open);  // kept from the document before

    // A parse failure takes no identity; exhaustion refuses after the flush.
    EXPECT_FALSE(e.begin_text_code_generation(std::string(33, 'a')));
    // Three plain generations and one from a code have used identities 1 to 4; the text of 33
    // characters is refused before it could take a fifth.
    EXPECT_EQ(e.last_request, 4u);
    // At the largest value a further step would wrap to 0 and start repeating old identities, so
    // requests are refused instead. The code "5" parses well, yet it must not stay behind as
    // pending when no request was made for it.
    e.last_request = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(e.begin_generation().error(), "Terrain request identities exhausted.");
    EXPECT_EQ(e.begin_code_generation("5").error(), "Terrain request identities exhausted.");
    EXPECT_FALSE(e.pending_code);
}

TEST(TerrainEditorTexture, BuiltOncePerRevision) {
    ui::Context ctx;
    TerrainEditor e;
    MaskTexture mask;
    EXPECT_FALSE(terrain_editor_mask_texture(e, mask, ctx));
    e.select(blank_document());
    ASSERT_TRUE(terrain_editor_mask_texture(e, mask, ctx));
    ASSERT_TRUE(mask.texture);
    EXPECT_EQ(mask.texture->size(), (ui::ImageSize{1920, 696}));
    // The texture's id is remembered to show that painting replaces the image under the same
    // handle, so anything holding the id keeps working. The mask stores the revision it was built
    // from, and comparing that with the editor's tells whether it is out of date.
    const ui::TextureId id = mask.texture->id();
    EXPECT_EQ(mask.revision, e.revision);
    ASSERT_TRUE(e.stroke({0, 0}, {0, 0}, 3, false));
    ASSERT_TRUE(terrain_editor_mask_texture(e, mask, ctx));
    EXPECT_EQ(mask.texture->id(), id);  // the same texture, its image replaced
    EXPECT_EQ(mask.revision, e.revision);
}

}  // namespace
}  // namespace kx::client::terrain_editor
