// The hub's terrain column through the frame router, on a menu bundle
// without the terrain window's bitmap: the chooser's cards, the import
// browser's fields and buttons, the column's sections and their enabling,
// the busy state, New empty drawing, the status lines and the preview.
#include <gtest/gtest.h>

#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_pages/drawing/drawing_canvas.hpp"
#include "kx/client/terrain_pages/hub/controls_page.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_strokes.hpp"

#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;

// Screen set-up shared by this file's tests. The base rig gets false and the terrain window's
// bitmap is erased before a frame is drawn. The hub is then entered by one of two routes, from
// setup or straight through open_editor, and the route decides which way out the column offers:
// Apply terrain to setup, or Keep terrain and return to Library. The screen is 6000 points tall so
// that a control far down the column can be reached without scrolling. A test about scrolling has
// to set a smaller screen.
struct HubRig : WindowRig {
    explicit HubRig(bool from_setup = true) : WindowRig(false) {
        shell->frontend.panel.menu_images.erase(kTerrainWindowBitmap);
        panel().named_library_requested = true;
        panel().saved_terrain_requested = true;
        if (from_setup) {
            to_editor();
        } else {
            EXPECT_TRUE(shell->shell.enter(2));
            EXPECT_TRUE(shell->shell.open_editor(shell::EditorKind::Terrain));
        }
        screen = ui::Rect{{0, 0}, {900, 6000}};
    }
    // Gives -1 when the label has no node or no bounds, which lies above any visible control. In
    // the section order check, a later heading that is absent therefore fails its comparison.
    float top(std::string_view label) const {
        const auto n = node(label);
        return n && n->second.bounds ? static_cast<float>(n->second.bounds->top) : -1.0f;
    }
    // Unlike top, a label that cannot be found is recorded as a test failure here. Empty bounds
    // are still returned so that the caller can go on without reading an empty optional.
    ui::AccessBounds bounds(std::string_view label) const {
        const auto n = node(label);
        EXPECT_TRUE(n && n->second.bounds) << label;
        return n && n->second.bounds ? *n->second.bounds : ui::AccessBounds{};
    }
};

// Builds five cards that differ in shape alone, 20 to 24, over the default draft, all with object
// code 7. Card 0 thus reads "Code 20 · decoration seed 7", and each test changes the fields it
// cares about afterwards.
desktop::ChooserCards hub_family() {
    desktop::ChooserCards cards;
    for (std::size_t i = 0; i < 5; ++i) {
        desktop::ChooserCard& c = cards.cards[i];
        c.draft.settings = desktop::TerrainPanel::default_terrain_draft();
        c.draft.settings.shape = static_cast<std::uint32_t>(20 + i);
        c.draft.settings.object_code = 7;
    }
    return cards;
}

TEST(HubTerrainControls, LabelThumbnailAndPreviewRules) {
    EXPECT_EQ(family_card_label_text("Hills 2"), "Hills 2");
    EXPECT_EQ(family_card_label_text(""), "No original display label.");
    // Three kinds of byte that must not reach the display: the DEL control, a lone high byte that
    // is not valid UTF-8, and a tab. Each one replaces the whole label, whereas an empty label has
    // its own text.
    for (std::string_view odd : {std::string_view("Hill\x7f"), std::string_view("Caf\xe9"), std::string_view("a\tb")})
        EXPECT_EQ(family_card_label_text(odd),
                  "Original label uses an unsupported display encoding; raw bytes retained.");
    EXPECT_EQ(family_thumbnail_size(100.0f).x, 100.0f);
    // The height keeps the drawing's 1920 × 696 proportion: 100 × 696 / 1920 = 36.25. Widths are
    // held between 0 and 160, so 500 gives 160 and -3 gives 0.
    EXPECT_FLOAT_EQ(family_thumbnail_size(100.0f).y, 36.25f);
    EXPECT_EQ(family_thumbnail_size(500.0f).x, 160.0f);
    EXPECT_EQ(family_thumbnail_size(-3.0f).x, 0.0f);
    EXPECT_EQ(hub_preview_size(-10.0f).x, 0.0f);
    // The preview stops at the drawing's full size, 1920 × 696, so it is never enlarged past one
    // point per pixel. At 960, half the width, the height halves to 348.
    EXPECT_EQ(hub_preview_size(5000.0f).x, 1920.0f);
    EXPECT_EQ(hub_preview_size(5000.0f).y, 696.0f);
    EXPECT_FLOAT_EQ(hub_preview_size(960.0f).y, 348.0f);

    desktop::TerrainPanel panel;
    panel.preview.kind = desktop::kPreviewComplete;
    EXPECT_EQ(hub_preview_caption(panel), "Previous complete appearance (the current terrain differs)");
    // The value is packed: the kind in the low byte, the two roughness numbers from bits 8 and 16,
    // and the code from bit 32. The casts to 64 bits matter, since shifting a 32-bit value by 32
    // is undefined.
    panel.preview.kind = 2 | (std::uint64_t{12} << 8) | (std::uint64_t{34} << 16) | (std::uint64_t{4242} << 32);
    EXPECT_EQ(hub_preview_caption(panel),
              "Shape preview from code 4242, roughness 12/34 (this preview does not select a complete landscape)");
    // Swaps the low byte from 2 to 3 and leaves the rest, so the caption must still read code 4242
    // and roughness 12/34 while its first word changes.
    panel.preview.kind = (panel.preview.kind & ~std::uint64_t{0xff}) | 3;
    EXPECT_EQ(hub_preview_caption(panel),
              "Thumbnail preview from code 4242, roughness 12/34 (this preview does not select a complete landscape)");
    panel.preview.kind = 1;
    // For an imported drawing the caption depends on the revision. Equal to the editor's revision
    // means the preview is current; one apart, as set below, turns it into the "Previous" wording.
    panel.preview.revision = panel.editor.revision;
    EXPECT_EQ(hub_preview_caption(panel), "Imported drawing preview (prepare complete terrain before Apply)");
    panel.preview.revision = panel.editor.revision + 1;
    EXPECT_EQ(hub_preview_caption(panel), "Previous imported drawing preview (the drawing or controls changed)");
}

TEST(HubTerrainControls, TheChooserShowsFiveCardsOnlyWithAFamily) {
    HubRig r;
    r.frame();
    ASSERT_TRUE(r.node("Browse and import")) << "the column is drawn without the window's bitmap";
    EXPECT_FALSE(r.node("Current terrain and 4 variations"));
    EXPECT_FALSE(r.node("Choose original terrain 1"));

    r.panel().family = hub_family();
    // Each change shows up in a different text: the cavern flag in card 2's code, the label in
    // card 3's name, the drawing in card 4's status line. Cards 1 and 5 stay plain.
    r.panel().family->cards[1].draft.settings.cavern = true;
    r.panel().family->cards[2].label = "Hills";
    // Eight pixels in one row at one bit each fill exactly one byte, which is why the data vector
    // has a single element.
    r.panel().family->cards[3].draft.drawing = std::make_shared<const terrain::MonoImage>(
        terrain::MonoImage::create(8, 1, std::vector<std::uint8_t>(1, 0)).value());
    r.frame();
    EXPECT_TRUE(r.node("Current terrain and 4 variations"));
    // The spoken names count from 1 while the array counts from 0, so cards[4] is "Choose original
    // terrain 5".
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(r.enabled(fmt::format("Choose original terrain {}", i + 1)));
    EXPECT_TRUE(r.node("Code 20 · decoration seed 7"));
    // Worked through: 21 with bit 0 cleared is 20, and the cavern flag set above puts the bit
    // back, giving 21. Card 3 has the flag off and an even shape, so 22 stays 22.
    EXPECT_TRUE(r.node("Code 21 · decoration seed 7")) << "shape 21 with bit 0 cleared, then the cavern flag";
    EXPECT_TRUE(r.node("Code 22 · decoration seed 7"));
    EXPECT_TRUE(r.node("Hills"));
    EXPECT_TRUE(r.node("Saved edited drawing; complete grafitti terrain will be prepared."));
    EXPECT_TRUE(r.node("Seeded thumbnail; complete terrain will be generated."));
    EXPECT_TRUE(r.node("Thumbnail unavailable on this display; the checked choice is retained."));
    const auto type = r.node("Landscape type");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->second.value, "Random type");
}

// The type field and a card in one frame: the type change alone runs; the
// type already shown starts nothing.
TEST(HubTerrainControls, ATypeChangeGoesBeforeACardClick) {
    HubRig r;
    r.panel().family = hub_family();
    r.frame();
    // The options of the type field are looked up as nodes, so the list has to be opened and drawn
    // for a frame before one of them can be clicked.
    const auto open_type = [&] {
        r.click("Landscape type");
        r.frame();
    };
    open_type();
    const std::string before = r.panel().notice;
    r.click("Random type");
    EXPECT_EQ(r.panel().notice, before) << "the shown type";
    EXPECT_TRUE(r.shell->source_worker.idle());

    // A second rig with the same family makes the same change by a direct call, which yields the
    // exact refusal text to expect without touching the panel under test.
    HubRig expected;
    expected.panel().family = hub_family();
    const auto refusal = desktop::change_terrain_type(desktop::terrain_jobs(*expected.shell), expected.ctx, 2);
    ASSERT_FALSE(refusal) << "no data folder: the change is refused";

    r.frame();
    open_type();
    const auto cavern = r.node("Cavern terrain");
    const auto card = r.node("Choose original terrain 2");
    ASSERT_TRUE(cavern && card);
    // Both node ids were taken beforehand because the two actions must arrive in one frame. The
    // notice is then compared with the type change's own refusal, so a card click that replaced
    // that text would fail the test.
    r.frame({ui::Event{ui::Event::AccessibilityAction{{cavern->first, ui::action::kClick, {}}}},
             ui::Event{ui::Event::AccessibilityAction{{card->first, ui::action::kClick, {}}}}});
    EXPECT_EQ(r.panel().notice, refusal.error());
}

TEST(HubTerrainControls, ImportBrowserFieldsAndButtons) {
    HubRig r;
    r.frame();
    const auto file = r.node("Original terrain file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->second.value, "Data/land.dat");
    EXPECT_FALSE(r.enabled("Browse the five original starting terrains")) << "no game-data folder";
    EXPECT_TRUE(r.enabled("Load selected terrain or drawing"));
    EXPECT_FALSE(r.node("Choose retained Library terrain"));
    EXPECT_EQ(r.node("Import format")->second.value, "Complete landscape (LND)");

    r.with_document();
    // Moves the document to the retained slot and empties the editor. A current terrain after the
    // click can then have come from nowhere but the retained copy.
    r.panel().retained_library_terrain = r.panel().editor.current;
    r.panel().editor.current.reset();
    r.frame();
    r.click("Choose retained Library terrain");
    ASSERT_TRUE(r.panel().editor.current);
    EXPECT_TRUE(r.panel().retained_library_terrain) << "the kept copy stays";

    r.dir.mkdir("Levels");
    r.dir.write("Levels/start.dat", "x");
    r.with_data_folder();
    // A folder left over from earlier browsing. The button must clear it along with setting the
    // name and format, since the starting terrains are named relative to the game-data folder.
    r.panel().import_folder = "/elsewhere";
    r.frame();
    r.click("Browse the five original starting terrains");
    EXPECT_EQ(r.panel().import_name, "Levels/start.dat");
    EXPECT_EQ(r.panel().import_folder, "");
    EXPECT_EQ(r.panel().import_format, 3);
    EXPECT_FALSE(r.shell->source_worker.idle()) << "the import started";
}

TEST(HubTerrainControls, SectionsInOrderAndWhatADrawingEnables) {
    HubRig r;
    r.frame();
    // One control or heading from each section, from the top of the column to the bottom.
    // Neighbours are compared by their top edges, so two sections that swap places break at least
    // one pair.
    const std::vector<std::string_view> order = {
        "Browse and import",   "Generate terrain",       "Paint solid terrain", "Edit terrain drawing",
        "Use brush at cursor", "Update terrain preview", "Save terrain"};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(r.top(order[i - 1]), r.top(order[i])) << order[i - 1] << " before " << order[i];
    // All of these need a drawing or a history, and the editor has neither yet. The next list
    // holds what must work even without a current terrain.
    for (std::string_view off : {"Update terrain preview", "Use brush at cursor", "Apply terrain to setup",
                                 "Invert terrain", "Undo terrain change", "Redo terrain change"})
        EXPECT_FALSE(r.enabled(off)) << off;
    for (std::string_view on : {"New empty drawing", "Save terrain", "Restore saved terrain", "Cancel terrain edits"})
        EXPECT_TRUE(r.enabled(on)) << on;
    EXPECT_FALSE(r.node("Complete terrain ready for Setup."));
    EXPECT_FALSE(r.node("Keep terrain and return to Library"));

    r.click("New empty drawing");
    ASSERT_TRUE(r.panel().editor.current);
    r.frame();
    for (std::string_view on :
         {"Update terrain preview", "Use brush at cursor", "Apply terrain to setup", "Invert terrain"})
        EXPECT_TRUE(r.enabled(on)) << on;
    EXPECT_TRUE(r.node("Drawing changed. Update preview, Apply or Save to texture these edits."));
    EXPECT_TRUE(r.node("Terrain has not been saved to your user folder."));

    // A place inside the 1920 × 696 drawing, so that the brush has pixels to change and the stroke
    // is committed to the undo history.
    r.panel().drawing_cursor = {40, 600};
    r.click("Use brush at cursor");
    r.frame();
    EXPECT_TRUE(r.enabled("Undo terrain change")) << "one committed stroke";
    EXPECT_FALSE(r.enabled("Redo terrain change"));
    // Undoing the single stroke is what fills the redo side. Redo was checked as disabled just
    // before, so the change is due to this click.
    r.click("Undo terrain change");
    r.frame();
    EXPECT_TRUE(r.enabled("Redo terrain change"));

    // Makes the saved terrain the same as the current one directly, without running a save, to
    // reach the status line for unchanged terrain.
    r.panel().editor.saved = r.panel().editor.current;
    r.frame();
    EXPECT_TRUE(r.node("Saved terrain unchanged."));

    // The other route into the editor. Here the Apply button must be absent altogether, not merely
    // disabled, and the Keep button takes over.
    HubRig library(false);
    library.with_document();
    library.frame();
    EXPECT_FALSE(library.node("Apply terrain to setup"));
    EXPECT_TRUE(library.enabled("Keep terrain and return to Library"));
    EXPECT_TRUE(library.node("Complete terrain ready for Setup."));
}

TEST(HubTerrainControls, NumericFieldsKeepTheirBounds) {
    HubRig r;
    r.frame();
    // One request to a numeric field: the value asked for and the value the panel should hold
    // afterwards.
    struct Case {
        std::string_view label;
        double asked;
        std::int64_t kept;
    };
    // The radius is held within 1 to 80 and the cursor within the drawing, so its last places are
    // 1919 and 695. Asking for exactly 1919 or 695 shows that the limit itself is accepted; 5000
    // falls back to 1919 and -4 to 0.
    for (const Case c :
         {Case{"Brush radius (terrain pixels)", 0, 1}, Case{"Brush radius (terrain pixels)", 200, 80},
          Case{"Drawing cursor X", 1919, 1919}, Case{"Drawing cursor X", 5000, 1919},
          Case{"Drawing cursor Y", 695, 695}, Case{"Drawing cursor Y", 900, 695}, Case{"Drawing cursor Y", -4, 0}}) {
        const auto n = r.node(c.label);
        ASSERT_TRUE(n) << c.label;
        r.frame({ui::Event{ui::Event::AccessibilityAction{{n->first, ui::action::kSetValue, c.asked}}}});
        r.frame();
        // Picks the panel field that belongs to the label. Any label other than the two cursor
        // ones reads the brush radius, so a new kind of case needs its own branch here.
        std::int64_t value = c.label == "Drawing cursor X"   ? r.panel().drawing_cursor.x
                             : c.label == "Drawing cursor Y" ? r.panel().drawing_cursor.y
                                                             : r.panel().brush_radius;
        EXPECT_EQ(value, c.kept) << c.label << " " << c.asked;
    }
}

TEST(HubTerrainControls, NewEmptyDrawingWithABadCodeKeepsTheTerrain) {
    HubRig r;
    r.with_document();
    // A copy by value, not a pointer to the current document, so the comparison after the click
    // would also notice a change made in place.
    const desktop::TerrainDocument before = *r.panel().editor.current;
    r.panel().code_profile = terrain_editor::TerrainCodeProfile::Decimal;
    r.panel().landscape_code_text = "not a number";
    r.frame();
    r.click("New empty drawing");
    EXPECT_EQ(*r.panel().editor.current, before);
    // Compares with the notice of a fresh panel, which shows that the refusal left a message
    // without tying the test to its wording.
    EXPECT_NE(r.panel().notice, desktop::TerrainPanel{}.notice);
    r.frame();
    EXPECT_TRUE(r.node(r.panel().notice)) << "the notice is the column's first line";
}

TEST(HubTerrainControls, WhileBusyEverythingInsideIsDisabledAndCancelFollowsTheKind) {
    // Importing and generating can be cancelled; the two kinds that save cannot. Each kind gets a
    // fresh rig, so no pending state carries over.
    for (const auto& [kind, cancel] :
         {std::pair{TerrainOperationKind::EditorImport, true}, std::pair{TerrainOperationKind::Generation, true},
          std::pair{TerrainOperationKind::Saving, false}, std::pair{TerrainOperationKind::FamilySave, false}}) {
        HubRig r;
        r.with_document();
        r.panel().family = hub_family();
        r.panel().pending.kind = kind;
        r.busy();
        r.frame();
        EXPECT_TRUE(r.node(kHubBusyText));
        EXPECT_EQ(r.enabled("Cancel terrain operation"), cancel) << static_cast<int>(kind);
        for (std::string_view off :
             {"Load selected terrain or drawing", "Choose original terrain 1", "Save terrain", "New empty drawing",
              "Cancel terrain edits", "Drawing cursor X", "Brush radius (terrain pixels)"})
            EXPECT_FALSE(r.enabled(off)) << off;
        EXPECT_TRUE(r.node("Complete terrain ready for Setup.")) << "status lines stay outside";
        // At most 100 milliseconds until the next repaint, written as seconds and nanoseconds.
        // Without a bounded delay a finished job could go unnoticed until the next input.
        EXPECT_LE(r.last.viewport_outputs.at(0).repaint_delay, (ui::Duration{0, 100'000'000}));
    }
}

TEST(HubTerrainControls, AControlThatStartsAJobKeepsItsFocusForLater) {
    HubRig r;
    r.dir.mkdir("Data");
    // One byte is enough, because the test stops as soon as the job has started and does not look
    // at what the import makes of the file.
    r.dir.write("Data/land.dat", "x");
    r.with_data_folder();
    r.frame();
    r.focus("Load selected terrain or drawing");
    r.frame();
    // The id is read before the click, because the job disables the button and the keyboard focus
    // cannot rest there meanwhile. The panel must remember this same id.
    const auto button = r.node("Load selected terrain or drawing");
    ASSERT_TRUE(button);
    r.click("Load selected terrain or drawing");
    ASSERT_FALSE(r.shell->source_worker.idle()) << r.panel().notice;
    ASSERT_TRUE(r.panel().focus_after_job);
    EXPECT_EQ(*r.panel().focus_after_job, button->first);
}

// On a window shorter than the column, a control the screen reader
// focuses is scrolled wholly above the bottom row, and the drawing takes
// its height from the column's width.
TEST(HubTerrainControls, TheDrawingFitsTheWidthAndFocusScrollsWhollyIntoView) {
    HubRig r;
    // Replaces the rig's 6000-point screen so that the column no longer fits and focus has to
    // scroll it.
    r.screen = ui::Rect{{0, 0}, {1280, 800}};
    r.with_document();
    r.panel().family = hub_family();
    r.frame();
    r.frame();
    const ui::AccessBounds canvas = r.bounds(kCanvasLabel);
    const double width = canvas.right - canvas.left;
    EXPECT_GT(width, 600.0) << "the canvas fills most of the column";
    // The expected height follows from the measured width: a canvas 960 wide would be 348 tall.
    // One point of tolerance covers rounding.
    EXPECT_NEAR(canvas.bottom - canvas.top, width * 696.0 / 1920.0, 1.0);

    r.panel().drawing_cursor = {960, 4};
    for (std::string_view label : {"Use brush at cursor", "Update terrain preview"}) {
        // As a screen reader moves the focus.
        const auto control = r.node(label);
        ASSERT_TRUE(control) << label;
        r.frame({ui::Event::accessibility(control->first, ui::action::kFocus)});
        // Extra frames let the scrolling come to rest before the bounds are measured and used as
        // the place to click.
        for (int i = 0; i < 4; ++i) r.frame();
        const ui::AccessBounds b = r.bounds(label);
        EXPECT_LE(b.bottom, r.bounds("Back").top) << label << " ends under the bottom row";
        EXPECT_GE(b.top, 0.0) << label;
        // A click at its centre reaches it.
        const ui::Pos2 centre{static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
        // The pointer arrives in a frame of its own so that the control under it is known before
        // the press and release come together in the next one.
        r.frame({ui::Event::pointer_moved(centre)});
        r.frame({ui::Event::button(centre, ui::PointerButton::Primary, true),
                 ui::Event::button(centre, ui::PointerButton::Primary, false)});
    }
    EXPECT_TRUE(r.panel().editor.current->needs_update) << "the brush painted";
    // No data folder was set in this rig, so the preview request ends in this refusal. The text
    // proves that the second click reached its button.
    EXPECT_EQ(r.panel().notice, "Choose your original game-data folder first.") << "the preview was asked for";
}

}  // namespace
}  // namespace kx::client::terrain_pages
