// The modern terrain page's rules and canvas: shown folder names, the size
// steps, the save name rule, the bitmap paths, the prompts, the type bit of
// a decimal code, the layout's edges, the brush radius, the square brush's
// rows and the strokes on the panel's editor with their undo step.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/terrain_menu/terrain_canvas.hpp"
#include "kx/client/terrain_menu/terrain_menu_page.hpp"
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_menu {
namespace {

using terrain_editor::TerrainDocument;
using terrain_editor::TerrainPoint;

// The shown name comes from the last path component, split at either slash. Leading dashes go,
// underscores turn into spaces, the first character is raised and the rest lowered, so --art_class
// reads "Art class". A trailing slash or a run of dashes leaves nothing and gives an empty name.
TEST(TerrainMenuRules, DisplayNamesOfFolders) {
    // Some literals are split after \x9F because a hex escape takes in every hex digit that
    // follows it; a joined e would become part of the escape.
    const struct {
        std::string_view folder, shown;
    } cases[] = {
        {"Data/LEVEL/CHEESE", "Cheese"},
        {"Data\\Level\\--art_class", "Art class"},
        {"Data/Level/", ""},
        {"---", ""},
        {"\xC3\xA9T\xC3\x89", "\xC3\x89t\xC3\xA9"},  // éTÉ → Été
        {"stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"},  // ß stays lower case in the rest
        {"\xC3\x9F"
         "ea",
         "SSea"},  // full case mapping of the first character
    };
    for (const auto& c : cases) EXPECT_EQ(terrain_display_name(c.folder), c.shown) << c.folder;
}

TEST(TerrainMenuRules, SizeStepsAndBrushRadius) {
    // A step goes to the next multiple of 5 strictly beyond the current size, so 37 gives 40 or 35
    // and 40 gives 45 or 35. Results stay within 1 to 100, which is why 3 steps down to 1 and not
    // to 0.
    const struct {
        std::int32_t from;
        bool up;
        std::int32_t to;
    } steps[] = {{37, true, 40}, {37, false, 35}, {1, false, 1},   {100, true, 100},
                 {3, false, 1},  {40, true, 45},  {40, false, 35}, {96, true, 100}};
    for (const auto& s : steps) EXPECT_EQ(step_brush_size(s.from, s.up), s.to) << s.from << (s.up ? " up" : " down");
    // The radii fit four fifths of the size, rounded to nearest and held to 1 to 80: 30 gives 24,
    // 99 gives 79.2 and so 79. Sizes outside 1 to 100 still yield a radius the stroke code
    // accepts.
    const std::pair<std::int32_t, std::uint16_t> radii[] = {{1, 1},   {3, 2},    {30, 24}, {50, 40},
                                                            {99, 79}, {100, 80}, {0, 1},   {250, 80}};
    for (const auto& [size, radius] : radii) EXPECT_EQ(brush_radius_of(size), radius) << size;
}

// The draft is trimmed before it is judged, and the trimmed text is what comes back. 32 characters
// pass and 33 do not; a blank draft counts as no name, and a non-ASCII letter is refused like the
// underscore.
TEST(TerrainMenuRules, SaveNameRule) {
    const struct {
        std::string draft;
        std::optional<std::string> name;
    } cases[] = {
        {std::string(33, 'a'), std::nullopt},
        {"-hill", std::nullopt},
        {"my_hill", std::nullopt},
        {"Hill 2", "Hill 2"},
        {"  Hill 2  ", "Hill 2"},
        {std::string(32, 'z'), std::string(32, 'z')},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"H\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(checked_save_name(c.draft), c.name) << c.draft;
}

TEST(TerrainMenuRules, ImportPathsNeedAFolderAndAnOrdinaryUtf8Name) {
    const auto ok = accepted_import_path("/home/me/pictures/hill.bmp");
    // Fatal on failure, since the lines below dereference the result.
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->folder, "/home/me/pictures");
    EXPECT_EQ(ok->name, "hill.bmp");
    // Each path fails for its own reason: a dot name, no folder, a byte that never occurs in
    // UTF-8, a lead byte in the folder without its continuation byte, and a root with no file
    // name.
    for (std::string_view bad : {"/home/me/..", "/home/me/.", "hill.bmp", "/home/me/\xFF.bmp", "/home/\xC3/x.bmp", "/"})
        EXPECT_FALSE(accepted_import_path(std::filesystem::path(std::string(bad)))) << bad;
}

// Each pair is a button number and its label, and comparing whole vectors fixes their order too.
// Button 1 leaves or closes in every situation, while 3 is absent during keyboard painting, where
// the page ignores the third button.
TEST(TerrainMenuRules, PromptsPerSituation) {
    using P = std::vector<std::pair<std::uint8_t, std::string_view>>;
    EXPECT_EQ(terrain_menu_prompts(PromptSituation::Page), (P{{0, "Select"}, {3, "Use terrain"}, {1, "Cancel"}}));
    EXPECT_EQ(terrain_menu_prompts(PromptSituation::KeyboardPaint), (P{{0, "Paint"}, {2, "Erase"}, {1, "Done"}}));
    EXPECT_EQ(terrain_menu_prompts(PromptSituation::Dialog), (P{{0, "Select"}, {1, "Close"}}));
    EXPECT_EQ(terrain_menu_prompts(PromptSituation::Overlay), (P{{5, "Group"}, {0, "Choose"}, {1, "Close"}}));
}

TEST(TerrainMenuRules, TypeBitOfADecimalCode) {
    EXPECT_EQ(code_with_type("12", true), "13");
    EXPECT_EQ(code_with_type("13", false), "12");
    EXPECT_EQ(code_with_type("13", true), "13");
    // A negative code is taken as its 32-bit pattern: -2 is 0xFFFFFFFE, setting the lowest bit
    // gives 0xFFFFFFFF, and that is written back unsigned.
    EXPECT_EQ(code_with_type("-2", true), "4294967295");
    EXPECT_FALSE(code_with_type("hill", true));
}

TEST(TerrainMenuRules, VisibleOnlyForTheTerrainEditorFromTheWorkshopOrOverTheSetup) {
    using shell::EditorKind;
    using shell::ShellPage;
    // The first flag counts only on the resource editor and the second only on the setup editor.
    // The crossed cases below must stay hidden, and on Home not even both flags together show the
    // page.
    EXPECT_TRUE(terrain_menu_page_visible(ShellPage::ResourceEditor, EditorKind::Terrain, true, false));
    EXPECT_FALSE(terrain_menu_page_visible(ShellPage::ResourceEditor, EditorKind::Terrain, false, true));
    EXPECT_TRUE(terrain_menu_page_visible(ShellPage::SetupEditor, EditorKind::Terrain, false, true));
    EXPECT_FALSE(terrain_menu_page_visible(ShellPage::SetupEditor, EditorKind::Terrain, true, false));
    EXPECT_FALSE(terrain_menu_page_visible(ShellPage::SetupEditor, EditorKind::Teams, false, true));
    EXPECT_FALSE(terrain_menu_page_visible(ShellPage::Home, EditorKind::Terrain, true, true));
}

// The layout's edges in u from the page's corner, at two unit sizes.
TEST(TerrainMenuRules, LayoutEdges) {
    // Two unit sizes catch an edge fixed in pixels, and the page's offset of (100, 50) catches one
    // that ignores the corner.
    for (const float u : {10.0f, 16.0f}) {
        const ui::Rect page{{100.0f, 50.0f}, {100.0f + 80.0f * u, 50.0f + 45.0f * u}};
        const TerrainMenuLayout l = terrain_menu_layout(page, u);
        // The order is left, right, top, bottom, matching the edge table and not the min and max
        // points of a Rect. At u = 10 a left edge at pixel 114 becomes 1.4.
        auto in_u = [&](ui::Rect r) {
            return std::array<float, 4>{(r.min.x - 100.0f) / u, (r.max.x - 100.0f) / u, (r.min.y - 50.0f) / u,
                                        (r.max.y - 50.0f) / u};
        };
        const struct {
            const char* what;
            ui::Rect rect;
            std::array<float, 4> edges;
        } rows[] = {
            {"theme", l.theme, {1.4f, 11.9f, 2.4f, 4.8f}},      {"water", l.water, {12.5f, 21.5f, 2.4f, 4.8f}},
            {"kind", l.kind, {22.1f, 32.1f, 2.5f, 4.7f}},       {"code", l.code, {32.7f, 69.5f, 2.4f, 4.8f}},
            {"load", l.load, {70.1f, 78.6f, 2.4f, 4.8f}},       {"canvas", l.canvas_band, {1.4f, 78.6f, 5.6f, 35.7f}},
            {"tool", l.tool, {1.4f, 10.9f, 36.5f, 38.9f}},      {"shape", l.shape, {11.5f, 21.5f, 36.5f, 38.9f}},
            {"size", l.size, {22.1f, 35.1f, 36.5f, 38.9f}},     {"new", l.fresh, {35.7f, 44.2f, 36.5f, 38.9f}},
            {"browse", l.browse, {44.8f, 52.3f, 36.5f, 38.9f}}, {"import", l.import, {52.9f, 62.9f, 36.5f, 38.9f}},
            {"status", l.status, {1.4f, 78.6f, 39.2f, 40.7f}},  {"saved", l.saved, {1.4f, 12.4f, 41.1f, 43.7f}},
            {"name", l.name, {16.4f, 27.4f, 41.1f, 43.7f}},     {"save", l.save, {28.0f, 34.0f, 41.1f, 43.7f}},
            {"cancel", l.cancel, {61.5f, 68.5f, 41.1f, 43.7f}}, {"use", l.use, {69.1f, 78.6f, 41.1f, 43.7f}},
        };
        for (const auto& r : rows) {
            const auto got = in_u(r.rect);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.edges[i], 1e-3f) << r.what << " edge " << i << " u=" << u;
        }
    }
    // A narrow page: the code field never gets a negative width.
    const TerrainMenuLayout narrow = terrain_menu_layout(ui::Rect{{0, 0}, {300, 400}}, 10.0f);
    // This page is only 30 u wide, so it ends before 32.7 u, where the code field starts in the
    // wide layout. The field shrinks to nothing, and load still follows it after the usual gap of
    // 0.6 u, here 6 pixels.
    EXPECT_EQ(narrow.code.width(), 0.0f);
    EXPECT_FLOAT_EQ(narrow.load.min.x, narrow.code.max.x + 6.0f);
}

TEST(TerrainMenuCanvas, SquareStrokeRows) {
    using R = std::vector<SquareRow>;
    R one;
    // A row holds y and its first and last column, both inclusive, so half side 3 around 10 covers
    // 7 to 13.
    for (int y = 7; y <= 13; ++y) one.push_back({y, 7, 13});
    EXPECT_EQ(square_stroke_rows({10, 10}, {10, 10}, 3), one);
    // The square reaches down only to row -20, so no row of the drawing is touched.
    EXPECT_TRUE(square_stroke_rows({50, -100}, {90, -100}, 80).empty());
    // Unclipped, this sweep would span rows -80 to 775; rows are cut to the drawing's 0 to 695.
    // Columns are not cut here, as the negative left ends further down show.
    const R column = square_stroke_rows({100, 0}, {100, 695}, 80);
    ASSERT_EQ(column.size(), 696u);
    EXPECT_EQ(column.front(), (SquareRow{0, 20, 180}));
    EXPECT_EQ(column.back(), (SquareRow{695, 20, 180}));
    // A diagonal: the swept square's ends follow the segment, rounded half away from zero.
    const R diagonal = square_stroke_rows({0, 0}, {10, 4}, 1);
    ASSERT_EQ(diagonal.size(), 6u);                 // rows 0 to 5
    // For each row the segment is limited to centres within the half side of that row, its x ends
    // are rounded, and only then is the half side added: 0 - 1 and 3 + 1 here.
    EXPECT_EQ(diagonal[0], (SquareRow{0, -1, 4}));  // t 0 … 0.25: x 0 … 2.5 → 3
    EXPECT_EQ(diagonal[2], (SquareRow{2, 2, 9}));   // t 0.25 … 0.75: x 2.5 → 3 … 7.5 → 8
    EXPECT_EQ(diagonal[5], (SquareRow{5, 9, 11}));  // t 1 … 1: x 10
    // Leftwards: the row's ends are ordered.
    const R back = square_stroke_rows({10, 4}, {0, 4}, 2);
    EXPECT_EQ(back.front(), (SquareRow{2, -2, 12}));
}

TEST(TerrainMenuCanvas, PixelsCursorAndBusyText) {
    const ui::Rect band{{0, 0}, {1920, 1392}};
    const ui::Rect canvas = canvas_rect_in(band);
    EXPECT_FLOAT_EQ(canvas.width(), 1920.0f);
    // The drawing keeps its 1920 to 696 shape and is centred in the taller band, leaving (1392 -
    // 696) / 2 = 348 above it.
    EXPECT_FLOAT_EQ(canvas.min.y, 348.0f);
    EXPECT_EQ(canvas_pixel(canvas, {0.0f, 348.0f}).x, 0);
    // A position inside a pixel belongs to that pixel: 695.5 must give 695, as rounding up would
    // leave the drawing. Positions outside the canvas are clamped to its edge.
    EXPECT_EQ(canvas_pixel(canvas, {1919.5f, 348.0f + 695.5f}).y, 695);
    EXPECT_EQ(canvas_pixel(canvas, {-40.0f, 2000.0f}).x, 0);
    EXPECT_EQ(canvas_pixel(canvas, {-40.0f, 2000.0f}).y, 695);
    const TerrainPoint corner = move_canvas_cursor(move_canvas_cursor({0, 0}, 0, -1), -1, 0);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    const TerrainPoint moved = move_canvas_cursor(kCursorHome, 1, 1);
    EXPECT_EQ(moved.x, 972);
    EXPECT_EQ(moved.y, 360);
    // The dots run from one to three and start over after a second.
    EXPECT_EQ(busy_canvas_text(0.0), "Preparing terrain.");
    EXPECT_EQ(busy_canvas_text(0.4), "Preparing terrain..");
    EXPECT_EQ(busy_canvas_text(0.7), "Preparing terrain...");
    EXPECT_EQ(busy_canvas_text(1.0), "Preparing terrain.");
}

// Counts the drawn pixels, one bit each, so the tests can compare exact areas. The document must
// have a drawing.
std::size_t set_bits(const TerrainDocument& d) {
    std::size_t n = 0;
    for (std::uint8_t b : *d.drawing) n += static_cast<std::size_t>(__builtin_popcount(b));
    return n;
}

// A panel with a blank 1920 by 696 drawing selected, enough to run strokes without the shell or
// any frames.
struct CanvasPanel {
    desktop::TerrainPanel panel;
    CanvasPanel() {
        const std::uint16_t w = 1920, h = 696;
        auto image =
            terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
        auto document = TerrainDocument::from_drawing(*image, desktop::TerrainPanel::default_terrain_draft());
        EXPECT_TRUE(document) << document.error();
        panel.editor.select(std::move(*document));
    }
};

TEST(TerrainMenuCanvas, StrokesOnTheEditorAndOneUndoStepPerDrag) {
    CanvasPanel f;
    desktop::TerrainPanel& t = f.panel;
    // Ignored while a job runs.
    stroke_terrain_canvas(t, true, {100, 100}, {200, 100}, 5, false, false);
    // In these calls the first flag says a job is running, and the two last ones choose erasing
    // and the square brush.
    EXPECT_EQ(set_bits(*t.editor.current), 0u);

    // A square stamp of half side 3: rows 7 to 13, each a radius-1 stroke
    // from column 7 to 13, whose discs reach one pixel further each way:
    // 7 rows of columns 6 to 14 and rows 6 and 14 of columns 7 to 13.
    constexpr std::size_t kStamp = 7 * 9 + 2 * 7;
    stroke_terrain_canvas(t, false, {10, 10}, {10, 10}, 3, false, true);
    EXPECT_EQ(set_bits(*t.editor.current), kStamp);
    EXPECT_EQ(t.draft.drawing_mode, t.editor.current->settings.drawing_mode);
    // A drag of three strokes, then its end: one undo step.
    stroke_terrain_canvas(t, false, {300, 300}, {320, 300}, 2, false, false);
    // The uncommitted stamp above is the first of the three strokes. These two lie far from it, so
    // the later erase cannot touch them and must remove exactly 77 pixels.
    stroke_terrain_canvas(t, false, {320, 300}, {340, 310}, 2, false, true);
    commit_canvas_strokes(t);
    EXPECT_EQ(t.editor.undo.size(), 1u);
    const std::size_t painted = set_bits(*t.editor.current);
    // Erasing over the first block takes exactly it away.
    stroke_terrain_canvas(t, false, {10, 10}, {10, 10}, 3, true, true);
    commit_canvas_strokes(t);
    EXPECT_EQ(set_bits(*t.editor.current), painted - kStamp);
    EXPECT_EQ(t.editor.undo.size(), 2u);
    // True undoes: the erase is taken back and the full count returns.
    t.editor.undo_redo(true);
    EXPECT_EQ(set_bits(*t.editor.current), painted);

    // A refused stroke leaves the drawing and names the reason.
    stroke_terrain_canvas(t, false, {10, 10}, {10, 10}, 81, false, false);
    EXPECT_EQ(t.notice, "Brush radius must be 1–80 terrain pixels.");
    EXPECT_EQ(set_bits(*t.editor.current), painted);
    desktop::TerrainPanel empty;
    // The radius is valid, so the notice can only come from the panel having no terrain.
    stroke_terrain_canvas(empty, false, {1, 1}, {1, 1}, 4, false, true);
    EXPECT_EQ(empty.notice, "Choose terrain before painting.");
}

}  // namespace
}  // namespace kx::client::terrain_menu
