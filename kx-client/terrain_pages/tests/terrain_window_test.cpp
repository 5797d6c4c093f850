// The original-look terrain window through the frame router: its gate, the
// mode tabs by click and keys, the page's growth with its template, centring
// and scrolling, what enables and shows its buttons, the Files and tools
// window's close rules and the focus it hands back; the Preview tab's
// object code, Enter, amount and settings; the dialogs over the window.
#include "kx/client/terrain_pages/window/terrain_window.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"
#include "kx/client/terrain_pages/landscape/landscape_page.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;

// Two conditions are taken away one at a time, the open editor and then the bitmap, and "Use
// landscape" must be gone each time. The last rig has both and shows the window, with the empty
// preview's hint standing for the mode it starts in.
TEST(TerrainWindow, DrawsOnlyWithTheEditorOpenAndBitmap227) {
    {
        WindowRig closed(false);
        closed.frame();
        EXPECT_FALSE(closed.node("Use landscape")) << "the editor is not open";
    }
    WindowRig r;
    r.shell->frontend.panel.menu_images.clear();
    r.frame();
    EXPECT_FALSE(r.node("Use landscape")) << "no bitmap 227";
    WindowRig drawn;
    drawn.frame();
    EXPECT_TRUE(drawn.node("Use landscape"));
    EXPECT_TRUE(drawn.node("Landscape pages"));
    EXPECT_TRUE(drawn.node("Terrain files and tools"));
    EXPECT_TRUE(drawn.node(kNoAppearanceHint)) << "Preview is the first mode";
}

// The same button positions take their captions from different ids: Back reads 732 outside the
// drawing tab and 744 on it. Id 447 is in the table from the start, yet the files button keeps its
// fixed caption until the drawing tab is selected.
TEST(TerrainWindow, TheDrawingTabTakesBackAndFilesCaptionsFromTheFrontendStrings) {
    WindowRig r;
    r.assets->base_table = frontend_menu::BaseTable{{732, "Leave"}, {744, "Done"}, {447, "Tools"}};
    r.frame();
    EXPECT_TRUE(r.node("Leave"));
    EXPECT_TRUE(r.node("Terrain files and tools")) << "447 only names the button while drawing";
    r.panel().drawing_tab = true;
    r.frame();
    EXPECT_TRUE(r.node("Done"));
    EXPECT_TRUE(r.node("Tools"));
    EXPECT_FALSE(r.node("Terrain files and tools"));
}

TEST(TerrainWindow, AFrameWithoutEditsUploadsNoTexture) {
    WindowRig r;
    r.with_document();
    desktop::TerrainPanel& t = r.panel();
    // The preview is set up as already installed for the document's own landscape, so the page has
    // a picture to show and no reason to make a new one.
    t.preview.texture = r.ctx.add_named_texture("appearance", ui::ColorImage({192, 70}, {}), {});
    t.preview.installed = true;
    t.preview.landscape = t.editor.current->landscape;
    // Adding textures leaves uploads to be sent with the first frames. These frames take them, so
    // that the one checked below can contain only uploads caused by drawing itself.
    for (int i = 0; i < 3; ++i) r.frame();
    ASSERT_TRUE(r.node("Current complete landscape appearance"));
    r.frame();
    EXPECT_TRUE(r.last.textures_delta.set.empty());
}

// The first half calls the selection rule directly, with tabs 0, 1 and 2 for Select landscape,
// Preview and Edit drawing and a flag for a click. The family restore mark is cleared on arriving
// at tab 0 or on clicking it, but a key that selects tab 0 while it is already selected keeps the
// mark. The second half sends real clicks and keys through the window.
TEST(TerrainWindow, TabsSelectTheModeByClickAndByKeys) {
    desktop::TerrainPanel p;
    p.family_restore_tried = true;
    select_terrain_mode(p, 2, true);
    EXPECT_EQ(terrain_mode(p), TerrainMode::EditDrawing);
    select_terrain_mode(p, 0, false);  // arriving on Select landscape clears the mark
    EXPECT_EQ(terrain_mode(p), TerrainMode::SelectLandscape);
    EXPECT_FALSE(p.family_restore_tried);
    p.family_restore_tried = true;
    select_terrain_mode(p, 0, false);  // Home there leaves it
    EXPECT_TRUE(p.family_restore_tried);
    select_terrain_mode(p, 0, true);  // a click clears it again
    EXPECT_FALSE(p.family_restore_tried);
    select_terrain_mode(p, 1, true);
    EXPECT_EQ(terrain_mode(p), TerrainMode::Preview);

    WindowRig r;
    r.panel().landscape_choice_tab = true;
    r.frame();
    r.focus("Select landscape");
    // The tab is drawn once with the focus before the arrow key arrives; the key then moves from
    // the focused tab to its neighbour.
    r.frame();
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(terrain_mode(r.panel()), TerrainMode::Preview);
    r.click("Edit drawing");
    EXPECT_EQ(terrain_mode(r.panel()), TerrainMode::EditDrawing);
    r.frame();
    r.focus("Edit drawing");
    r.frame();
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(terrain_mode(r.panel()), TerrainMode::EditDrawing) << "no wrapping past the last tab";
}

// Each mode has a least size, and a template only adds what goes beyond it. A template 405 by 247
// leaves the drawing page 636 wide and adds 16 to 550, giving 566. One of 409 by 200 widens
// Preview from 636 to 642, while its smaller height leaves 431. One of 100 by 100 changes nothing.
TEST(TerrainWindow, ThePageGrowsWithItsTemplateAndNeverShrinks) {
    struct Case {
        TerrainMode mode;
        std::optional<DialogTemplate> dialog;
        ui::Vec2 size;
    };
    const std::vector<Case> cases = {
        {TerrainMode::EditDrawing, std::nullopt, {636, 550}},
        {TerrainMode::EditDrawing, dialog(405, 247), {636, 566}},  // 10 units: 16 points
        {TerrainMode::Preview, dialog(409, 200), {642, 431}},      // 4 units across: 6 points
        {TerrainMode::SelectLandscape, dialog(100, 100), {636, 431}},
    };
    for (const Case& c : cases) {
        frontend::MenuPanel menu;
        auto assets = std::make_shared<frontend_menu::MenuAssets>();
        assets->dialogs = frontend_menu::DialogMap{};
        // The template is stored under the id that the mode's geometry names, since the size is
        // looked up by that id.
        if (c.dialog) (*assets->dialogs)[terrain_mode_geometry(c.mode).dialog] = *c.dialog;
        menu.bundle = assets;
        EXPECT_EQ(terrain_page_size(c.mode, menu), c.size) << static_cast<int>(c.mode);
    }
}

TEST(TerrainWindow, IsCentredInALargeViewAndScrollsInASmallOne) {
    WindowRig r;
    r.panel().landscape_choice_tab = true;  // its Back sits at (8, 5) of the window
    r.frame();
    auto back = r.node("Back");
    ASSERT_TRUE(back && back->second.bounds);
    // (900 − 636) ÷ 2 and (700 − 431) ÷ 2 rounded down.
    EXPECT_EQ(back->second.bounds->left, 132 + 8);
    EXPECT_EQ(back->second.bounds->top, 134 + 5);
    // This view is smaller than the 636 by 431 page in both directions. Centring by the same sum
    // would put the left edge at −68 and Back out of reach, so the page starts at the view's
    // corner and Back keeps its plain offset of (8, 5).
    r.screen = {{0, 0}, {500, 300}};
    r.frame();
    back = r.node("Back");
    ASSERT_TRUE(back && back->second.bounds);
    EXPECT_EQ(back->second.bounds->left, 8);
    EXPECT_EQ(back->second.bounds->top, 5);
}

// Use landscape needs both a document and an idle worker, so it is checked with neither, then with
// the document, then with the worker taken. Cancel depends on the kind of the pending operation
// and not just on a busy worker: a save doesn't offer it, a generation does.
TEST(TerrainWindow, ApplyNeedsADocumentAndAnIdleWorkerAndCancelACancellableJob) {
    WindowRig r;
    r.frame();
    EXPECT_FALSE(r.enabled("Use landscape"));
    r.with_document();
    r.frame();
    EXPECT_TRUE(r.enabled("Use landscape"));
    EXPECT_FALSE(r.node("Cancel terrain operation"));
    r.busy();
    // The rig's job has no kind of its own, so the kind is set by hand. Changing it further down
    // while the same job is held shows that the kind alone decides whether Cancel appears.
    r.panel().pending.kind = TerrainOperationKind::Saving;
    r.frame();
    EXPECT_FALSE(r.enabled("Use landscape"));
    EXPECT_FALSE(r.node("Cancel terrain operation")) << "a save runs to its end";
    r.panel().pending.kind = TerrainOperationKind::Generation;
    r.frame();
    ASSERT_TRUE(r.node("Cancel terrain operation"));
    r.click("Cancel terrain operation");
    // Cancelling takes effect in the frame of the click: the pending operation is forgotten and
    // the notice set, though the held job has not been run to its end.
    EXPECT_TRUE(r.panel().pending.empty());
    EXPECT_EQ(r.panel().notice, desktop::kTerrainCancelledText);
}

// The button closes the window even during a job, but Escape does so only when the worker is idle.
// Escape is also kept from the shell in both cases; otherwise it would act as Back and leave the
// editor page.
TEST(TerrainWindow, FilesAndToolsClosesByItsButtonAlwaysAndByEscapeOnlyWhenIdle) {
    WindowRig r;
    r.frame();
    r.click("Terrain files and tools");
    EXPECT_TRUE(r.panel().files_open);
    r.frame();
    EXPECT_FALSE(r.enabled("Use landscape")) << "the window is inert behind its modal";
    ASSERT_TRUE(r.node("Return to landscape"));
    r.busy();
    r.key(ui::Key::Escape);
    EXPECT_TRUE(r.panel().files_open) << "Escape waits for the job";
    EXPECT_TRUE(r.shell->shell.page == shell::ShellPage::SetupEditor) << "Escape never reached Back";
    r.click("Return to landscape");
    EXPECT_FALSE(r.panel().files_open);
    // Closing only leaves a request for the focus. A later frame, which draws the files button,
    // grants the request and clears it.
    EXPECT_TRUE(r.panel().focus_files_button);

    WindowRig idle;
    idle.panel().files_open = true;
    // A focus remembered for the end of a job would compete with the one handed to the files
    // button, so closing the window must drop it.
    idle.panel().focus_after_job = ui::Id::from_text("somewhere");
    idle.frame();
    idle.key(ui::Key::Escape);
    EXPECT_FALSE(idle.panel().files_open);
    EXPECT_FALSE(idle.panel().focus_after_job);
    EXPECT_TRUE(idle.shell->shell.page == shell::ShellPage::SetupEditor);
    // This frame draws the window without its modal, and here the files button takes the focus and
    // the request is cleared.
    idle.frame();
    EXPECT_FALSE(idle.panel().focus_files_button) << "the button took the focus";
    const auto files = idle.node("Terrain files and tools");
    ASSERT_TRUE(files);
    EXPECT_TRUE(idle.ctx.has_focus(files->first));
}

// Starting a job from the window stores the id of the widget that has the focus, so the focus can
// return there when the job ends. The mark for a job from the files window must be gone by then,
// or the end of this job would send the focus to the files button.
TEST(TerrainWindow, AJobStartedFromTheWindowRemembersTheFocusedWidget) {
    WindowRig r;
    r.with_data_folder();
    r.panel().files_job_pending = true;
    r.frame();
    r.focus("Generate landscape");
    r.frame();
    const ui::Id generate = r.node("Generate landscape")->first;
    r.click("Generate landscape");
    // The spawner holds the job, so a busy worker proves that it was started. Had the start been
    // refused, the notice printed here would give the reason.
    ASSERT_FALSE(r.shell->source_worker.idle()) << r.panel().notice;
    EXPECT_EQ(r.panel().focus_after_job, generate);
    EXPECT_FALSE(r.panel().files_job_pending);
}

// An idle worker with the mark still set is the state after a job has ended. The remembered widget
// belongs to a page that is no longer shown, so its id is dropped and the files button gets the
// focus instead.
TEST(TerrainWindow, AJobEndedFromFilesAndToolsGivesTheFocusToItsButton) {
    WindowRig r;
    r.panel().files_job_pending = true;  // the job started inside the closed window
    r.panel().focus_after_job = ui::Id::from_text("a row of the files page");
    r.frame();
    EXPECT_FALSE(r.panel().focus_after_job);
    EXPECT_FALSE(r.panel().files_job_pending);
    r.frame();
    const auto files = r.node("Terrain files and tools");
    ASSERT_TRUE(files);
    EXPECT_TRUE(r.ctx.has_focus(files->first));
}

// The Preview tab.

TEST(LandscapePage, ObjectCodeIsOneToEightHexadecimalDigits) {
    // Upper and lower case digits are both taken, and leading zeros count towards the length:
    // "0000001f" has eight digits and gives 31. Eight digits fill 32 bits exactly, so the length
    // limit also rules out overflow. A sign or a blank is refused even next to valid digits.
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> value;
    };
    for (const Case& c : std::vector<Case>{{"1F", 0x1F},
                                           {"ffffffff", 4294967295u},
                                           {"0000001f", 31},
                                           {"", std::nullopt},
                                           {"123456789", std::nullopt},
                                           {"+1", std::nullopt},
                                           {"1 ", std::nullopt},
                                           {"g", std::nullopt}})
        EXPECT_EQ(parse_object_code_hex(c.text), c.value) << c.text;
}

TEST(LandscapePage, TheFieldIsRewrittenOnlyWhenTheObjectCodeChangesElsewhere) {
    WindowRig r;
    r.frame();
    EXPECT_EQ(r.panel().object_code_text, "00000000");
    // The field's text sets the draft, and the text is then left alone. If it were formatted again
    // on every frame, typing a single "1" would turn into "00000001" before the second digit.
    r.panel().object_code_text = "ffffffff";  // as typed
    r.frame();
    EXPECT_EQ(r.panel().draft.object_code, 4294967295u);
    EXPECT_EQ(r.panel().object_code_decimal, "4294967295");
    EXPECT_EQ(r.panel().object_code_text, "ffffffff") << "typed text stays as typed";
    // The draft now differs from what the field stands for, so the field is rewritten, in eight
    // upper-case digits: 31 becomes "0000001F".
    r.panel().draft.object_code = 31;  // the drafts refreshed from a document
    r.frame();
    EXPECT_EQ(r.panel().object_code_text, "0000001F");
}

// Enter in the object code field generates when there is no template, or when the template gives
// the Generate control the default style. Another default button, or none at all, makes Enter do
// nothing here; it isn't passed on to Generate.
TEST(LandscapePage, EnterGeneratesOnlyWhenTheTemplatesDefaultButtonIsGenerate) {
    struct Case {
        const char* name;
        std::optional<DialogTemplate> dialog;
        bool generates;
    };
    const std::vector<Case> cases = {
        {"no template", std::nullopt, true},
        {"default 1047", dialog(405, 215, {button(kGenerateControl, kDefaultStyle)}), true},
        {"default 1", dialog(405, 215, {button(1, kDefaultStyle), button(kGenerateControl, kPushStyle)}), false},
        {"no default", dialog(405, 215, {button(kGenerateControl, kPushStyle)}), false},
    };
    for (const Case& c : cases) {
        WindowRig r;
        // Preview looks for its template under id 143; the entry has to be there before the frame
        // is drawn.
        if (c.dialog) (*r.assets->dialogs)[143] = *c.dialog;
        r.frame();
        r.panel().object_code_text = "";  // cleared: Generate only posts the refusal
        // The notice serves as the probe: it turns into the refusal if Generate ran and keeps
        // "before" if it did not. In neither case is a job started.
        r.panel().notice = "before";
        r.focus("Object code");
        r.frame();
        r.key(ui::Key::Enter);
        EXPECT_EQ(r.panel().notice, c.generates ? kObjectCodeRefusal : "before") << c.name;
        EXPECT_TRUE(r.shell->source_worker.idle()) << c.name;
    }
}

TEST(LandscapePage, GenerateWithAnInvalidCodeStartsNothing) {
    WindowRig r;
    r.with_document();
    r.panel().object_code_text = "12 4";
    // The text is set before the first frame, so the shown code is matched to the draft by hand.
    // Otherwise the frame would take the draft for changed elsewhere and replace "12 4" with valid
    // digits.
    r.panel().object_code_shown = r.panel().draft.object_code;
    r.frame();
    const std::uint32_t kept = r.panel().draft.object_code;
    r.click("Generate landscape");
    EXPECT_EQ(r.panel().notice, kObjectCodeRefusal);
    EXPECT_EQ(r.panel().draft.object_code, kept);
    EXPECT_TRUE(r.shell->source_worker.idle());
}

// The slider works in steps of 25, and the first key snaps to them: 60 shows as step 2, ArrowRight
// makes it step 3, and the draft becomes 75 and not 85.
TEST(LandscapePage, AmountStepsByQuartersAndPushesIntoTheDocument) {
    WindowRig r;
    r.panel().draft.object_amount = 60;  // shows as 2
    r.frame();
    const auto amount = r.node("Object amount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->second.numeric_value, 2.0);
    r.focus("Object amount");
    r.frame();
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(r.panel().draft.object_amount, 75);
    EXPECT_FALSE(r.panel().editor.current) << "without a document only the draft changes";

    // The document is made from the draft, which is at 75. ArrowLeft then gives 50, and both draft
    // and document must hold it after that one frame.
    r.with_document();
    r.key(ui::Key::ArrowLeft);
    EXPECT_EQ(r.panel().draft.object_amount, 50);
    ASSERT_TRUE(r.panel().editor.current);
    EXPECT_EQ(r.panel().editor.current->settings.object_amount, 50) << "the document follows in the same frame";

    // The setup's own code under a text profile is not pushed again.
    r.panel().code_profile = terrain_editor::TerrainCodeProfile::OriginalText;
    // With the typed code equal to the supplied one, the draft still steps from 50 to 25, but the
    // document keeps 50.
    r.panel().landscape_code_text = "hills";
    r.panel().supplied_code = "hills";
    r.key(ui::Key::ArrowLeft);
    EXPECT_EQ(r.panel().draft.object_amount, 25);
    EXPECT_EQ(r.panel().editor.current->settings.object_amount, 50);
}

// Picking a theme sets the draft in both runs. It must not create a document where there is none,
// and where there is one its settings change along with the draft.
TEST(LandscapePage, AThemePickedGoesIntoTheDocumentWhenThereIsOne) {
    for (const bool document : {false, true}) {
        WindowRig r;
        // The theme's folder is written before the data folder is opened and drawn, so that ROCK
        // can be listed. The file's single letter holds no colour, which is why the row's label
        // says so.
        r.dir.write("Data/LEVEL/ROCK/Level.dir", "x");
        r.with_data_folder();
        if (document) r.with_document();
        r.frame();
        r.click("Terrain theme");
        // The first click opens the list; its rows are in the tree to be clicked only after a
        // frame has drawn them.
        r.frame();
        r.click("ROCK colour unavailable");
        EXPECT_EQ(r.panel().draft.theme, "Data/LEVEL/ROCK") << document;
        EXPECT_EQ(r.panel().editor.current.has_value(), document);
        if (document) {
            EXPECT_EQ(r.panel().editor.current->settings.theme, "Data/LEVEL/ROCK");
        }
    }
}

// The dialogs.

TEST(TerrainDialogs, TheConfirmationReadsItsMessageInOnePass) {
    struct Case {
        std::string_view message;
        std::optional<std::string> shown;
    };
    // One pass turns "%%" into a percent sign and "%s" into the name, so "%s%%" gives "Alps%". A
    // second "%s", any other letter after the sign or a lone sign at the end gives no text at all,
    // not a half-filled message.
    for (const Case& c : std::vector<Case>{{"Replace it?", "Replace it?"},
                                           {"100%% sure %s", "100% sure Alps"},
                                           {"%s and %s", std::nullopt},
                                           {"at the end %", std::nullopt},
                                           {"%d terrains", std::nullopt},
                                           {"%s%%", "Alps%"}})
        EXPECT_EQ(substitute_terrain_name(c.message, "Alps"), c.shown) << c.message;
}

// Without a template OK is the default. With one, Enter follows the button that has the default
// style: 1 accepts, 2 refuses, and with no default the dialog stays open.
TEST(TerrainDialogs, EnterInTheCodeDialogActsOnTheDefaultButton) {
    enum class Outcome { Accepted, Refused, Open };
    struct Case {
        const char* name;
        std::optional<DialogTemplate> dialog;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"no template: OK", std::nullopt, Outcome::Accepted},
        {"default 1", dialog(186, 55, {button(1, kDefaultStyle), button(2, kPushStyle)}), Outcome::Accepted},
        {"default 2", dialog(186, 55, {button(1, kPushStyle), button(2, kDefaultStyle)}), Outcome::Refused},
        {"no default", dialog(186, 55, {button(1, kPushStyle), button(2, kPushStyle)}), Outcome::Open},
    };
    for (const Case& c : cases) {
        WindowRig r;
        if (c.dialog) (*r.assets->dialogs)[140] = *c.dialog;
        // The draft being present is what keeps the dialog open, even when it is empty; closing
        // the dialog resets it.
        r.panel().code_dialog_draft = "";  // an empty code is taken unchecked
        // The field asks for the focus on its first frame, so the Enter that follows is typed into
        // it.
        r.panel().focus_code_field = true;
        r.frame();
        r.key(ui::Key::Enter);
        EXPECT_EQ(r.panel().code_dialog_draft.has_value(), c.outcome == Outcome::Open) << c.name;
        // Accepting moves the text into the typed code; a refusal leaves that alone.
        EXPECT_EQ(r.panel().landscape_code_text, c.outcome == Outcome::Accepted ? "" : "0") << c.name;
        // However the dialog closes, by accepting or refusing, the focus is asked back for the
        // button that opened it.
        EXPECT_EQ(r.panel().focus_code_button, c.outcome != Outcome::Open) << c.name;
    }
}

// The same text is tried under two profiles. Profile 3 takes the é, closes the dialog and hands
// over both the text and the profile. Profile 2 refuses it, and then the draft stays as typed, an
// error is shown and the field asks for the focus so that the user can correct it.
TEST(TerrainDialogs, TheProfileChoosesTheCheckAndARefusedCodeKeepsTheDialog) {
    for (const std::uint8_t profile : {std::uint8_t{2}, std::uint8_t{3}}) {
        WindowRig r;
        r.panel().code_dialog_draft = "café";  // Windows-1252, not original text
        r.panel().code_dialog_profile = profile;
        r.frame();
        r.click("OK");
        if (profile == 3) {
            EXPECT_FALSE(r.panel().code_dialog_draft);
            EXPECT_EQ(r.panel().landscape_code_text, "café");
            EXPECT_EQ(r.panel().code_profile, terrain_editor::TerrainCodeProfile::Windows1252Text);
        } else {
            EXPECT_EQ(r.panel().code_dialog_draft, "café");
            EXPECT_FALSE(r.panel().code_dialog_error.empty());
            EXPECT_TRUE(r.panel().focus_code_field);
        }
    }
}

// A template without button 2 takes away both ways of cancelling: Cancel can't be used and Escape
// does nothing. Escape must still be swallowed, or it would leave the editor page behind the
// dialog. Without a template both ways are there, and cancelling sends the focus back to the code
// button.
TEST(TerrainDialogs, CancelAndEscapeNeedTheTemplatesCancelButton) {
    WindowRig r;
    (*r.assets->dialogs)[140] = dialog(186, 55, {button(1, kDefaultStyle)});
    r.panel().code_dialog_draft = "x";
    r.frame();
    EXPECT_FALSE(r.enabled("Cancel"));
    r.key(ui::Key::Escape);
    EXPECT_TRUE(r.panel().code_dialog_draft) << "Escape leaves it open";
    EXPECT_TRUE(r.shell->shell.page == shell::ShellPage::SetupEditor);

    WindowRig offered;
    offered.panel().code_dialog_draft = "x";
    offered.frame();
    offered.key(ui::Key::Escape);
    EXPECT_FALSE(offered.panel().code_dialog_draft);
    EXPECT_TRUE(offered.panel().focus_code_button);
}

TEST(TerrainDialogs, TheAttentionDialogClosesAloneOverTheSaveDialog) {
    WindowRig r;
    r.with_document();
    r.panel().name_field_open = true;
    // The leading blank is what makes this name unacceptable, so OK raises the attention dialog
    // and doesn't save.
    r.panel().name_entry = " bad";
    r.frame();
    r.click("OK");
    ASSERT_EQ(r.panel().name_error, std::string(kNameRefusal));
    r.frame();
    EXPECT_TRUE(r.node("Terrain name unavailable"));

    // Escape reaches the topmost dialog only. It clears the name error and leaves the save dialog
    // open; the later Escape, with no error left, closes the save dialog itself.
    r.key(ui::Key::Escape);
    EXPECT_TRUE(r.panel().name_field_open) << "the save dialog stays";
    EXPECT_FALSE(r.panel().name_error);
    r.frame();
    EXPECT_TRUE(r.ctx.has_focus(ui::Id::from_text("terrain-save-draft"))) << "the name field has the focus back";
    r.panel().name_error = std::string(kNameRefusal);
    r.frame();
    // Two OK buttons could answer here. If the save dialog's took the click, it would check the
    // same bad name again and the error would come back.
    r.click("OK");  // the attention dialog's own OK, drawn over the save dialog's
    EXPECT_TRUE(r.panel().name_field_open);
    EXPECT_FALSE(r.panel().name_error);
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.panel().name_field_open);
    EXPECT_TRUE(r.panel().focus_save_button);
}

TEST(TerrainDialogs, AnAcceptedNameClosesTheSaveDialogAndAWriteRefusalIsTheNotice) {
    WindowRig r;
    r.with_document();
    r.panel().committed_name = "Alps 2";
    // The follow-up opens the save dialog and fills it from the committed name, which is why that
    // name is set first.
    r.shell->run_terrain_follow_up(3);  // the save dialog opened with the library page's name
    ASSERT_TRUE(r.panel().name_field_open);
    r.frame();
    r.click("OK");
    EXPECT_FALSE(r.panel().name_field_open);
    EXPECT_TRUE(r.panel().focus_save_button);
    EXPECT_EQ(r.panel().committed_name, "Alps 2") << "the library page's name field takes the name";
    // The name was good, so the dialog is closed by the time the write is refused; the refusal
    // goes to the notice and doesn't open the dialog again.
    EXPECT_EQ(r.panel().notice, "Read the named terrain library before saving to it.");
}

// Yes would start work and so needs an idle worker, whereas No only drops the request and stays
// usable during a job. Both requests are kept as optionals, and a dialog is shown while one is
// present.
TEST(TerrainDialogs, YesWaitsForTheWorkerAndNoDropsTheRequest) {
    WindowRig r;
    r.with_document();
    r.panel().pending_overwrite.emplace("Alps", *r.panel().editor.current);
    r.frame();
    EXPECT_TRUE(r.node("Replace saved terrain"));
    EXPECT_TRUE(r.node("Replace saved terrain “Alps”?"));
    EXPECT_TRUE(r.enabled("Yes"));
    r.busy();
    r.frame();
    EXPECT_FALSE(r.enabled("Yes"));
    EXPECT_TRUE(r.enabled("No"));
    r.click("No");
    EXPECT_FALSE(r.panel().pending_overwrite);

    WindowRig deleting;
    deleting.panel().pending_delete = "Alps";
    deleting.frame();
    EXPECT_TRUE(deleting.node("Delete saved terrain “Alps”?"));
    // Yes clears the request before the outcome is known, so a deletion that can't be carried out
    // ends in a notice and the question isn't asked again.
    deleting.click("Yes");
    EXPECT_FALSE(deleting.panel().pending_delete);
    EXPECT_EQ(deleting.panel().notice, "Select a saved terrain first.") << "nothing to delete in a library never read";
}

// Each text a page of the window draws is read by the screen reader.
TEST(TerrainWindow, EveryTextAPageDrawsHasANode) {
    WindowRig r;
    r.with_document();
    r.frame();
    // Two frames are drawn before the check, since a page or a modal just opened may still be
    // settling in its first one. Only the last frame's texts are compared with its nodes.
    const auto check = [&](std::string_view page) {
        r.frame();
        r.frame();
        for (const std::string& missing : ui::testing::texts_without_nodes(r.last))
            ADD_FAILURE() << page << ": " << missing << " has no node";
    };
    // The first page is selected through the panel's state and the others by clicks. The files
    // window comes last because its modal makes the tabs behind it inert.
    r.panel().landscape_choice_tab = true;
    check("Select landscape");
    r.click("Preview");
    check("Preview");
    r.click("Edit drawing");
    check("Edit drawing");
    r.click("Terrain files and tools");
    check("Terrain files and tools");
}

}  // namespace
}  // namespace kx::client::terrain_pages
