// The Files and tools page in the terrain window's modal: the landscape
// files of the data folder, the hints, enabling while a job runs, Cancel,
// the default focus, New empty drawing, the named terrain library block
// and the landscape code controls under their header.
#include "kx/client/terrain_pages/files/files_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_pages/files/code_controls.hpp"
#include "kx/client/terrain_pages/library/library_page.hpp"
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/terrain/output.hpp"
#include "kx/testkit/sample_data.hpp"

#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;
using terrain_editor::TerrainCodeProfile;

// The window with its Files and tools window open.
struct FilesRig : WindowRig {
    // The flag opens the modal on the first frame. The other one counts the library as already
    // requested, which keeps the worker idle for the enabling checks.
    FilesRig() {
        panel().files_open = true;
        panel().named_library_requested = true;  // no read unless a test asks for one
    }
    // A press and a release over the control, as a mouse gives them.
    void pointer_click(std::string_view label) {
        const auto n = node(label);
        ASSERT_TRUE(n && n->second.bounds) << label;
        // The middle of the control as last laid out. If the layout moves before the press, the
        // click lands elsewhere, so draw a frame after changing the panel and before calling this.
        const ui::Pos2 at{static_cast<float>((n->second.bounds->left + n->second.bounds->right) / 2),
                          static_cast<float>((n->second.bounds->top + n->second.bounds->bottom) / 2)};
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
        // One more frame, so that what the release changed is laid out before the test looks for
        // it.
        frame();
    }
    // The header is a toggle, so this opens the controls only when they are closed; a second call
    // would close them again.
    void open_generation_controls() {
        frame();
        click(kAdditionalControlsHeader);
        frame();
    }
};

TEST(TerrainFiles, OnlyLandscapeFilesAreListedTheFirst128InIndexOrder) {
    testkit::TempDir dir;
    dir.mkdir("Levels");
    dir.mkdir("Maps.lnd");  // a folder named like a landscape
    // A .lnd file is listed under any name, but a .dat file only under a known one, and case
    // doesn't matter in either. So other.dat, notes.txt and x.lndx must be missing from the list,
    // as must the folder that merely ends in .lnd.
    for (std::string_view name : {"Data/LAND.DAT", "Levels/Start.dat", "Levels/preview.DAT", "Levels/grafitti.dat",
                                  "Levels/other.dat", "Levels/a.LND", "notes.txt", "Levels/x.lndx"})
        dir.write(name, "x");
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(index);
    // The order ignores case too: by plain bytes the capital S of Start.dat would come before the
    // small letters.
    EXPECT_EQ(terrain_file_entries(index->get()),
              (std::vector<std::string>{"Data/LAND.DAT", "Levels/a.LND", "Levels/grafitti.dat", "Levels/preview.DAT",
                                        "Levels/Start.dat"}));
    // Without an open folder the list is empty, so the page can ask for it before any data was
    // chosen.
    EXPECT_TRUE(terrain_file_entries(nullptr).empty());

    testkit::TempDir many;
    // Starting at 1000 keeps all names equally long, so order by name is order by number. The
    // files run from m1000 to m1129, and the limit of 128 cuts off the last two.
    for (int i = 0; i < 130; ++i) many.write("m" + std::to_string(1000 + i) + ".lnd", "x");
    auto big = assets::NativeDirectory::open(many.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(big);
    const std::vector<std::string> listed = terrain_file_entries(big->get());
    ASSERT_EQ(listed.size(), 128u);
    EXPECT_EQ(listed.front(), "m1000.lnd");
    EXPECT_EQ(listed.back(), "m1127.lnd");
}

TEST(TerrainFiles, AClickedRowChoosesItsFormatAndEmptiesTheUserFolder) {
    struct Case {
        std::string_view path;
        std::uint8_t format;
    };
    // The file name decides, in any case of letters, and the ending is part of it: start.dat gives
    // 3, but start.lnd gives 0.
    for (const Case c : {Case{"Levels/Start.dat", 3}, Case{"levels/GRAFITTI.dat", 1}, Case{"Levels/preview.dat", 1},
                         Case{"Data/land.dat", 0}, Case{"Levels/start.lnd", 0}})
        EXPECT_EQ(terrain_file_format(c.path), c.format) << c.path;

    FilesRig r;
    r.dir.mkdir("Levels");
    r.dir.write("Levels/Start.dat", "x");
    r.with_data_folder();
    // Left over from an import out of another folder. The listed row names a file of the data
    // folder, so choosing it has to empty this, or the two would describe different places.
    r.panel().import_folder = "/somewhere/else";
    r.frame();
    r.click("Levels/Start.dat");
    EXPECT_EQ(r.panel().import_name, "Levels/Start.dat");
    EXPECT_EQ(r.panel().import_format, 3);
    EXPECT_TRUE(r.panel().import_folder.empty());
}

TEST(TerrainFiles, EachEmptyListHasItsHint) {
    FilesRig none;
    none.frame();
    EXPECT_TRUE(none.node(kNoDataFolderHint));
    EXPECT_FALSE(none.enabled("Browse the five original starting terrains"));
    // A chosen folder with no landscape files is a different state from no folder at all. It has
    // its own hint, and the starting terrains can already be browsed.
    FilesRig empty;
    empty.with_data_folder();
    empty.frame();
    EXPECT_TRUE(empty.node(kNoLandscapesHint));
    EXPECT_TRUE(empty.enabled("Browse the five original starting terrains"));
}

// While a job runs only the way back (and a Cancel for an operation that
// offers one) stays enabled; Return to landscape is the default focus.
TEST(TerrainFiles, AJobDisablesTheActionsAndCancelIsOfferedOnlyWhenCancellable) {
    FilesRig r;
    // A document is needed for the actions that save or change one; without it they could be
    // disabled for a reason other than the job.
    r.with_document();
    r.frame();
    r.frame();
    const auto back = r.node("Return to landscape");
    ASSERT_TRUE(back);
    EXPECT_TRUE(r.ctx.has_focus(back->first)) << "the window's default focus";
    for (std::string_view label : {"Load selected terrain or drawing", "Save terrain", "Restore saved terrain",
                                   "New empty drawing", "Invert terrain", "Save named terrain"})
        EXPECT_TRUE(r.enabled(label)) << label;
    EXPECT_FALSE(r.node("Cancel terrain operation"));

    r.busy();
    // The kind is set by hand beside the busy worker, because Cancel depends on it: a write to the
    // library offers none, while a read does. Stopping is offered only where it leaves nothing
    // half written.
    r.panel().pending.kind = desktop::TerrainOperationKind::NamedWrite;
    r.frame();
    for (std::string_view label :
         {"Load selected terrain or drawing", "Save terrain", "Restore saved terrain", "New empty drawing",
          "Invert terrain", "Save named terrain", "Refresh terrain library", "Additional generation controls"})
        EXPECT_FALSE(r.enabled(label)) << label;
    EXPECT_TRUE(r.enabled("Return to landscape"));
    EXPECT_FALSE(r.node("Cancel terrain operation")) << "a library write runs to its end";
    r.panel().pending.kind = desktop::TerrainOperationKind::NamedRead;
    r.frame();
    EXPECT_TRUE(r.enabled("Cancel terrain operation"));
}

TEST(TerrainFiles, NewEmptyDrawingNeedsADraftThatReads) {
    FilesRig r;
    r.with_document();
    // A full copy, so that the comparison below covers the whole document and not just its
    // drawing.
    const desktop::TerrainDocument before = *r.panel().editor.current;
    r.panel().code_profile = TerrainCodeProfile::Decimal;
    r.panel().landscape_code_text = "not a number";
    r.frame();
    r.click("New empty drawing");
    // The draft is read before anything is replaced, so a code that isn't a number leaves the
    // document and the tab alone and only sets the notice.
    EXPECT_EQ(*r.panel().editor.current, before);
    EXPECT_FALSE(r.panel().drawing_tab);
    EXPECT_FALSE(r.panel().notice.empty());
    const std::string refusal = r.panel().notice;

    r.panel().landscape_code_text = "6";
    // Turned on so that the test can see the new drawing turn it off again and bring the drawing
    // tab to the front.
    r.panel().landscape_choice_tab = true;
    r.panel().family_restore_tried = true;  // the Select landscape tab behind loads no choices
    r.click("New empty drawing");
    ASSERT_TRUE(r.panel().editor.current);
    const desktop::TerrainDocument& blank = *r.panel().editor.current;
    // One bit a pixel: 1920 / 8 is 240 bytes a row, and 240 times 696 rows is 167,040 bytes.
    EXPECT_EQ(blank.drawing->size(), 167'040u);
    EXPECT_TRUE(std::ranges::all_of(*blank.drawing, [](std::uint8_t b) { return b == 0; }));
    // The new drawing replaces the terrain but takes over the preference of the document that was
    // there before.
    EXPECT_EQ(blank.preference, before.preference);
    EXPECT_TRUE(r.panel().drawing_tab);
    EXPECT_FALSE(r.panel().landscape_choice_tab);
    EXPECT_EQ(r.panel().notice, refusal) << "the page adds no text of its own";
}

TEST(TerrainFiles, TheGenerationControlsStartClosedAndKeepTheirState) {
    FilesRig r;
    r.screen = ui::Rect{{0, 0}, {900, 1600}};  // the whole page in view
    r.frame();
    r.frame();
    EXPECT_FALSE(r.node("Generate terrain"));
    // The pointer is used here because the header must react to a real press and release, and it
    // must close again on the second one.
    r.pointer_click(kAdditionalControlsHeader);
    EXPECT_TRUE(r.node("Generate terrain")) << "opened by the pointer";
    r.pointer_click(kAdditionalControlsHeader);
    EXPECT_FALSE(r.node("Generate terrain"));
    r.open_generation_controls();
    EXPECT_TRUE(r.node("Generate terrain"));
    r.click("Return to landscape");
    EXPECT_FALSE(r.panel().files_open);
    // The window was closed and is opened again, but the state of the header lies outside it, so
    // the controls are still open.
    r.panel().files_open = true;
    r.frame();
    EXPECT_TRUE(r.node("Generate terrain")) << "open for the rest of the run";
}

// The import format and the water drop-downs: their rows and what a pick binds.
TEST(TerrainChoiceDropdowns, ThePagesInstancesListTheirRowsAndBindThePick) {
    FilesRig r;
    r.screen = ui::Rect{{0, 0}, {900, 1800}};
    // Two water folders and one theme folder, each made valid by the file written into it below.
    // WATER.DIR in capitals shows that the file is found in any case.
    for (std::string_view folder : {"Data/Water/Blue", "Data/Water/red", "Data/Level/Art"}) r.dir.mkdir(folder);
    r.dir.write("Data/Water/Blue/Water.dir", "x");
    r.dir.write("Data/Water/red/WATER.DIR", "x");
    r.dir.write("Data/Level/Art/Level.dir", "x");
    r.with_data_folder();
    r.frame();
    const auto format = r.node("Import format");
    ASSERT_TRUE(format);
    // The format shown before any pick.
    EXPECT_EQ(format->second.value, "Complete landscape (LND)");
    r.click("Import format");
    r.frame();
    for (std::string_view row : kImportFormatRows) EXPECT_TRUE(r.node(row)) << row;
    r.click("Monochrome bitmap (BMP)");
    EXPECT_EQ(r.panel().import_format, 2);
    r.frame();
    EXPECT_FALSE(r.node("Monochrome drawing (IMG)")) << "the pick closed the list";

    // The water list belongs to the generation controls, which start closed, so they are opened
    // before it can be clicked.
    r.open_generation_controls();
    r.click("Water");
    r.frame();
    EXPECT_TRUE(r.node("Data/Water/Blue"));
    EXPECT_FALSE(r.node("Data/Level/Art")) << "themes are not water";
    r.click("Data/Water/red");
    EXPECT_EQ(r.panel().draft.water, "Data/Water/red");
}

// The library block.

std::shared_ptr<const terrain_editor::Library> library_of(std::vector<std::string> names) {
    // Builds a library that has names but empty contents, which is enough for the rows and
    // buttons. The entries are filled in before the pointer becomes one to const, since the panel
    // shares the library and must not change it.
    auto library = std::make_shared<terrain_editor::Library>();
    for (std::string& n : names)
        library->entries.push_back({std::move(n), std::make_shared<const std::vector<std::uint8_t>>()});
    return library;
}

TEST(TerrainLibraryBlock, IsReadOnTheFirstIdleFrame) {
    FilesRig r;
    // Takes back what the rig set, so that the page still has its first read to do.
    r.panel().named_library_requested = false;
    r.busy();
    r.frame();
    EXPECT_FALSE(r.panel().named_library_requested) << "not while a job runs";
    // Runs the job that kept the worker busy, and the poll then collects its result. Both are
    // needed before the worker counts as idle.
    r.spawner.run_next();
    r.shell->poll_data_jobs(r.ctx);
    ASSERT_TRUE(r.shell->source_worker.idle());
    r.frame();
    // The flag is set although the read was refused for want of user storage, so the page doesn't
    // ask again on every frame.
    EXPECT_TRUE(r.panel().named_library_requested);
    EXPECT_EQ(r.panel().notice, "User storage is unavailable. Terrain can still be used for this run.");
}

TEST(TerrainLibraryBlock, AChosenRowFillsTheNameFieldAndEnablesLoadAndDelete) {
    FilesRig r;
    r.with_document();
    r.frame();
    EXPECT_FALSE(r.enabled("Alps")) << "nothing read yet";
    // Put in place as a finished read would leave it: the entries and the loaded flag go together.
    r.panel().named_library = library_of({"Alps", "Dunes"});
    r.panel().library_loaded = true;
    r.frame();
    // Saving takes its name from the dialog, so a document and a loaded library are enough.
    // Loading and deleting need a selected row.
    EXPECT_TRUE(r.enabled("Save named terrain")) << "saving needs no selection";
    EXPECT_FALSE(r.enabled("Load named terrain"));
    EXPECT_FALSE(r.enabled("Delete named terrain"));
    r.click("Dunes");
    EXPECT_EQ(r.panel().selected_named_terrain, "Dunes");
    EXPECT_EQ(r.panel().committed_name, "Dunes");
    r.frame();
    EXPECT_TRUE(r.enabled("Load named terrain"));
    r.click("Delete named terrain");
    // The button deletes nothing yet; it records the name, and the block is disabled until the
    // question is answered.
    EXPECT_EQ(r.panel().pending_delete, "Dunes");
    r.frame();
    EXPECT_FALSE(r.enabled("Delete named terrain")) << "the block waits for the confirmation";
    EXPECT_FALSE(r.enabled("Save named terrain"));
}

// Save opens its dialog and starts its cue in the same frame, with no input
// to follow: the frame asks for the next one, in which the dialog settles,
// and a click aimed at OK where the first frame showed it is no dismissal.
TEST(TerrainLibraryBlock, TheSaveDialogSettlesWithoutWaitingForInput) {
    FilesRig r;
    r.with_data_folder();
    r.with_document();
    r.panel().named_library = library_of({"Alps"});
    r.panel().library_loaded = true;
    r.panel().committed_name = "Hills 1";
    r.frame();
    r.click("Save named terrain");
    ASSERT_TRUE(r.panel().name_field_open);
    EXPECT_FALSE(r.shell->source_worker.idle()) << "the save cue took the worker";
    // The limit is zero seconds and 100 million nanoseconds, a tenth of a second. A longer delay
    // would leave the dialog in its unsettled place until the user moved the mouse.
    EXPECT_LE(r.last.viewport_outputs.at(0).repaint_delay, (ui::Duration{0, 100'000'000}));
    // Kept from the frame in which the dialog first appeared, before its size was known.
    const auto first = r.node("OK");
    ASSERT_TRUE(first && first->second.bounds);
    // Lets the cue finish, so that the worker is idle and can't be the reason for a refused click
    // later on.
    r.spawner.run_next();
    r.shell->poll_data_jobs(r.ctx);
    ASSERT_TRUE(r.shell->source_worker.idle());
    r.frame();
    const auto settled = r.node("OK");
    ASSERT_TRUE(settled && settled->second.bounds);
    // A guard for the test itself: if OK hadn't moved, aiming at its old place would prove
    // nothing.
    ASSERT_NE(settled->second.bounds->left, first->second.bounds->left) << "the dialog did not move as it settled";
    const ui::Pos2 aimed{static_cast<float>((first->second.bounds->left + first->second.bounds->right) / 2),
                         static_cast<float>((first->second.bounds->top + first->second.bounds->bottom) / 2)};
    // Pressed at the old place, which need not hit OK any more but still lies inside the dialog. A
    // press counted as outside would have closed it.
    r.frame({ui::Event::pointer_moved(aimed), ui::Event::button(aimed, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::button(aimed, ui::PointerButton::Primary, false)});
    EXPECT_TRUE(r.panel().name_field_open) << "a press inside the dialog as shown refused it";
    // Now aimed at the button's present bounds, so this click does confirm the dialog and close
    // it.
    r.pointer_click("OK");
    EXPECT_FALSE(r.panel().name_field_open);
    EXPECT_NE(r.panel().notice, "") << "OK said nothing";
}

TEST(TerrainLibraryBlock, TheDeleteRequestNeedsASelectionAndAnIdleLibrary) {
    // The plain window is enough, because the request is called directly and no page has to be
    // open. Each step below removes one obstacle and sets up the next, so the order of the calls
    // matters.
    WindowRig r;
    const desktop::TerrainJobs& jobs = desktop::terrain_jobs(*r.shell);
    request_named_terrain_delete(jobs);
    EXPECT_FALSE(r.panel().pending_delete) << "nothing selected";
    r.panel().selected_named_terrain = "Alps";
    // A waiting overwrite blocks the delete request, so that two questions can't be open at once.
    r.panel().pending_overwrite.emplace("Dunes", desktop::TerrainDocument{});
    request_named_terrain_delete(jobs);
    EXPECT_FALSE(r.panel().pending_delete) << "another request waits";
    r.panel().pending_overwrite.reset();
    r.busy();
    request_named_terrain_delete(jobs);
    EXPECT_FALSE(r.panel().pending_delete) << "a job runs";
    r.spawner.run_next();
    r.shell->poll_data_jobs(r.ctx);
    request_named_terrain_delete(jobs);
    // With a selection, no other request and an idle worker, the same call succeeds at last.
    EXPECT_EQ(r.panel().pending_delete, "Alps");
}

// The code controls.

TEST(TerrainCodeControls, DecimalSeedAndCavernFollowEachOther) {
    FilesRig r;
    r.panel().code_profile = TerrainCodeProfile::Decimal;
    r.panel().landscape_code_text = "7";
    // Set against the text on purpose: 7 is odd and so means a cavern, while the flag says open
    // terrain.
    r.panel().draft.cavern = false;
    // Planted to be cleared: with drawing mode on, the next generation would start from the
    // drawing and not from the chosen code.
    r.panel().draft.drawing_mode = true;
    r.open_generation_controls();
    r.click("Cavern terrain");  // the text was "7" already: only the flag changes here
    EXPECT_TRUE(r.panel().draft.cavern);
    r.click("Open terrain");
    EXPECT_FALSE(r.panel().draft.cavern);
    // Open terrain clears the lowest bit of the number, so 7 becomes 6 and the rest of the code is
    // kept.
    EXPECT_EQ(r.panel().landscape_code_text, "6");
    EXPECT_FALSE(r.panel().draft.drawing_mode) << "the next generation starts from the code";
}

TEST(TerrainCodeControls, MovingRoughnessWritesTheCanonicalCode) {
    FilesRig r;
    desktop::TerrainPanel& t = r.panel();
    t.code_profile = TerrainCodeProfile::OriginalText;
    t.landscape_code_text = "Hello";
    t.draft.shape = 0xABCD;
    t.draft.roughness_first = 10;
    t.draft.roughness_second = 20;
    r.open_generation_controls();
    const auto field = r.node("Roughness at short segments");
    ASSERT_TRUE(field);
    // One step up through the accessibility action, from 10 to 11, without depending on where the
    // slider lies on the screen.
    r.frame({ui::Event{ui::Event::AccessibilityAction{{field->first, ui::action::kIncrement, {}}}}});
    EXPECT_EQ(t.draft.roughness_first, 11);
    // Eight hexadecimal digits of shape, then two for each roughness: ABCD filled up with zeros,
    // 11 as 0B and 20 as 14. The word typed before no longer describes the settings, so it is
    // replaced and the profile changes with it.
    EXPECT_EQ(t.landscape_code_text, "0000ABCD0B14");
    EXPECT_EQ(t.code_profile, TerrainCodeProfile::Canonical);
    r.frame();
    const auto profile = r.node("Code profile");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->second.value, "Original text") << "the canonical profile shows as original text";
}

TEST(TerrainCodeControls, AnImportedBorderIsKeptUntilTheBoxIsToggled) {
    FilesRig r;
    // The box itself can only express 0 and 1. Any other border came from an import and is kept as
    // it is, with a note showing the number.
    r.panel().draft.border = 5;
    r.open_generation_controls();
    const std::string note = "Imported border scalar 5" + std::string(kImportedBorderNoteEnd);
    EXPECT_TRUE(r.node(note));
    r.click("Top border for an edited drawing");
    EXPECT_EQ(r.panel().draft.border, 0u) << "a ticked box unticks";
    r.frame();
    EXPECT_FALSE(r.node(note));
    r.click("Top border for an edited drawing");
    // Ticking again gives the plain 1; the imported 5 is lost after the first toggle.
    EXPECT_EQ(r.panel().draft.border, 1u);
}

// Under a text profile a typed code waits for a change elsewhere, and the
// setup's own supplied code is never applied from here.
TEST(TerrainCodeControls, ATextCodeIsAppliedOnlyByALaterChangeAndNotAsTheSuppliedCode) {
    for (const bool supplied : {false, true}) {
        FilesRig r;
        r.with_document();
        desktop::TerrainPanel& t = r.panel();
        t.code_profile = TerrainCodeProfile::Windows1252Text;
        t.landscape_code_text = "Hill";
        // The draft starts equal to the document's settings, so nothing but the typed letter can
        // cause a change.
        t.draft = t.editor.current->settings;
        // The same text that the typing will produce, so the two passes differ only in whether the
        // setup supplied that code itself.
        if (supplied) t.supplied_code = "Hills";
        const terrain_editor::TerrainSettings before = t.editor.current->settings;
        r.open_generation_controls();
        r.focus("Landscape code");
        r.frame();
        // End moves the caret behind the word before the letter arrives, since both events are
        // handled in order within the frame. The text becomes Hills, not sHill.
        r.frame({ui::Event::key(ui::Key::End, true, {}), ui::Event{ui::Event::Text{"s"}}});
        ASSERT_EQ(t.landscape_code_text, "Hills");
        EXPECT_EQ(t.editor.current->settings, before) << "not on the frame it was typed";
        EXPECT_FALSE(t.editor.current->provenance && t.editor.current->provenance->text == "Hills");
        // A change elsewhere on the page, after which the waiting text is applied together with
        // it, unless it equals the supplied code.
        r.click("Cavern terrain");
        const bool applied = t.editor.current->provenance && t.editor.current->provenance->text == "Hills";
        EXPECT_EQ(applied, !supplied) << "supplied " << supplied;
    }
}

// Each start renders its own kind from the code: a shape, a thumbnail of
// the shape, or the complete terrain.
TEST(TerrainCodeControls, TheThreeStartsGenerateFromTheCode) {
    // The number beside each button is the render kind expected in the finished output, which is
    // how the three starts are told apart.
    const struct {
        std::string_view button;
        std::int32_t render_kind;
    } starts[] = {{"Preview shape", 2}, {"Preview thumbnail", 4}, {"Generate complete terrain from code", 0}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.button);
        // A new rig for each start, because a pending generation occupies the worker and would
        // turn the next button away.
        FilesRig r;
        ASSERT_TRUE(testkit::write_sample_data(r.dir.path()));
        r.with_data_folder();
        r.panel().code_profile = TerrainCodeProfile::Decimal;
        r.panel().landscape_code_text = "1234";
        r.open_generation_controls();
        r.click(start.button);
        EXPECT_FALSE(r.shell->source_worker.idle()) << r.panel().notice;
        EXPECT_EQ(r.panel().pending.kind, desktop::TerrainOperationKind::Generation);
        // A start from these controls asks for nothing to be done after the generation.
        EXPECT_EQ(r.panel().pending.follow_up, 0u);
        // Runs the queued job here in the test and returns its result directly. The shell doesn't
        // poll it, so the panel still has its pending request and the output is taken from the
        // result itself.
        const source::SourcePoll done = source::worker_testing::run_one(r.shell->source_worker, r.spawner);
        const auto generated =
            source::worker_testing::inspection_of<source::inspection::TerrainGenerated>(done).terrain;
        ASSERT_TRUE(generated && generated->output);
        EXPECT_EQ(generated->output->kind, start.render_kind);
    }
}

}  // namespace
}  // namespace kx::client::terrain_pages
