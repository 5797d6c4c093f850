// The original-look bank editor's screen through the frontend frame: where
// it shows, its centring and scroll bars, opening saved banks with and
// without changes, Save then open, a stale metadata draft, and each step of
// Escape.
#include "kx/client/bank_editor/original/bank_window.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/ui/response.hpp"

#include "drawn_text_check.hpp"
#include "original_bank_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using testing::OriginalBankRig;

// Drives the whole shell through the rig and checks the result in the accessibility tree and in
// the panel state behind it. Most cases set panel flags such as library_open directly, draw
// frames, then press buttons by their label; the Escape table calls original_bank_escape on a view
// of the shell without drawing. The tables build a fresh rig for each row, so a dialog left open
// by one row can't affect the next.
TEST(OriginalBankWindow, ShowsOnlyOnTheBankEditorWithTheBackdrop) {
    {
        OriginalBankRig r;
        r.frame();
        EXPECT_TRUE(r.shown("Bank library, metadata and sound files"));
        EXPECT_TRUE(r.shown("Sound Configuration"));
        EXPECT_FALSE(r.shown("Sound bank library and editor"));
    }
    {
        OriginalBankRig r;  // without picture 227: the plain page
        // The rig's constructor put the backdrop there, so clearing the images changes the page
        // while the route stays the same. Checking both titles shows that one page replaces the
        // other.
        r.shell->frontend.panel.menu_images.clear();
        r.frame();
        EXPECT_FALSE(r.shown("Bank library, metadata and sound files"));
        EXPECT_TRUE(r.shown("Sound bank library and editor"));
    }
    {
        OriginalBankRig r;  // another screen
        // Leaves the editor the rig opened but keeps the backdrop, so the missing title is due to
        // the route alone.
        ASSERT_TRUE(r.shell->shell.back());
        r.frame();
        EXPECT_FALSE(r.shown("Bank library, metadata and sound files"));
    }
}

// The window and its dialogs read out all they show.
TEST(OriginalBankWindow, EveryTextItDrawsHasANode) {
    struct Case {
        const char* what;
        std::function<void(OriginalBankRig&)> set;
        const char* shows;  // a text of the dialog, so the case is what it says
    };
    const Case cases[] = {
        {"no bank", [](OriginalBankRig&) {}, "Sound Configuration"},
        {"two banks", [](OriginalBankRig& r) { r.two_banks(); }, "Sound Configuration"},
        {"the library",
         [](OriginalBankRig& r) {
             // The library holds two banks but none is selected; the window has to be fully
             // readable in that state too.
             r.two_banks(false);
             r.catalogue_of_cues({"A.wav"});
             r.panel().library_open = true;
         },
         "Saved bank library unchanged"},
        {"save as",
         [](OriginalBankRig& r) {
             r.two_banks();
             r.panel().save_as_open = true;
         },
         "Create scheme"},
        {"delete",
         [](OriginalBankRig& r) {
             r.two_banks();
             // The 2 is the bank's identity, not its position: the bank with identity 2 is
             // banks[1], "Second".
             r.panel().select(true, 2, 0);
             r.panel().delete_scheme_open = true;
         },
         "Remove user bank"},
        {"open saved banks",
         [](OriginalBankRig& r) {
             r.two_banks();
             r.panel().open_saved_open = true;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        OriginalBankRig r;
        c.set(r);
        r.frame();
        // The checks see this second frame only, as each frame() overwrites last.
        r.frame();
        // Guards the loop below: a frame that drew nothing would have no text without a node and
        // would pass unnoticed.
        EXPECT_GE(ui::testing::drawn_texts(r.last).size(), 3u) << c.what;
        if (c.shows != nullptr) {
            EXPECT_TRUE(r.shown(c.shows)) << c.what;
        }
        // Adds one failure per text, so a single run lists each text that lacks a node, with its
        // case.
        for (const std::string& missing : ui::testing::texts_without_nodes(r.last)) ADD_FAILURE() << c.what << ": " << missing;
    }
}

TEST(OriginalBankWindow, CentresTheEditorAndScrollsASmallWindow) {
    struct Case {
        ui::Vec2 screen;
        // The editor measures 636 by 431 points. At 800 by 600 that leaves (800 - 636) / 2 = 82
        // and (600 - 431) / 2 = 84.5, taken as 84. A 600 by 400 screen is smaller both ways, so
        // the editor starts at the origin and both bars appear.
        ui::Pos2 back;
        bool bars;
    };
    // 800 × 600: the editor at (82, 84); Back 8 and 5 points inside it.
    for (const Case c : {Case{{800, 600}, {82 + 8, 84 + 5}, false}, Case{{600, 400}, {8, 5}, true}}) {
        OriginalBankRig r;
        r.screen = ui::Rect::from_min_size({0, 0}, c.screen);
        r.frame();
        r.frame();
        EXPECT_EQ(r.corner("Back"), c.back) << c.screen.x;
        // Rebuilds the scroll area's id from its chain of parents. If the nesting or a name
        // changes, the bars are no longer found and the small-window case fails, while the large
        // one, which expects no bars, still passes.
        const ui::Id scroll =
            ui::Id::child_str(ui::Id::with(ui::Id::from_text("central-panel"), std::uint64_t{0}), "scroll");
        EXPECT_EQ(r.ctx.read_response(ui::Id::child_str(scroll, "v-bar")).has_value(), c.bars) << c.screen.x;
        EXPECT_EQ(r.ctx.read_response(ui::Id::child_str(scroll, "h-bar")).has_value(), c.bars) << c.screen.x;
    }
}

TEST(OriginalBankWindow, OpeningSavedBanksAsksFirstOnlyWhenTheLibraryChanged) {
    OriginalBankRig r;
    r.two_banks();
    r.panel().open_saved_open = true;
    // The working library still equals the saved one here, so the press goes straight to a load
    // and closes the dialog.
    r.act("Open user bank library");
    EXPECT_FALSE(r.panel().open_saved_open);
    EXPECT_TRUE(std::holds_alternative<bank_library::pending::LoadLibrary>(r.panel().pending));

    OriginalBankRig c;
    c.two_banks();
    // Only the bank's name has to change to make the library differ from the saved one. Without an
    // accepted edit the question would not come up, hence the ASSERT.
    ASSERT_TRUE(c.panel().editor.edit_metadata(1, "Renamed", 0, "Cue A.wav", "Says A.wav"));
    c.panel().open_saved_open = true;
    c.act("Open user bank library");
    EXPECT_TRUE(c.panel().open_saved_unsaved);
    EXPECT_TRUE(c.shown("Save changes before opening saved banks?"));
    // Nothing may start while the question is open, or the changes could be replaced before the
    // user has chosen.
    EXPECT_TRUE(bank_library::no_bank_job(c.panel().pending));
    // Save then open: the save starts, and the reload waits for it.
    c.act("Save banks then open");
    EXPECT_TRUE(std::holds_alternative<bank_library::pending::SaveLibrary>(c.panel().pending));
    // pending holds one job at a time and the save occupies it, so the wish to reload is kept in
    // this flag.
    EXPECT_TRUE(c.panel().reload_after_save);
    EXPECT_FALSE(c.panel().open_saved_open || c.panel().open_saved_unsaved);
}

TEST(OriginalBankWindow, TheUnsavedStepWaitsWhileAJobRuns) {
    OriginalBankRig r;
    r.two_banks();
    ASSERT_TRUE(r.panel().editor.delete_bank(2));
    r.panel().open_saved_open = true;
    r.panel().open_saved_unsaved = true;
    // Started directly instead of by a button. The rig keeps jobs by hand, so the worker is still
    // busy in both frames below.
    bank_library::save_bank_library(desktop::bank_storage_view(*r.shell));
    ASSERT_TRUE(r.busy());
    r.frame();
    r.frame();
    EXPECT_FALSE(r.enabled("Save banks then open"));
    EXPECT_FALSE(r.enabled("Open without saving changes"));
    // Going back to editing starts no job, so it needn't wait for the worker.
    EXPECT_TRUE(r.enabled("Keep editing current banks"));
}

TEST(OriginalBankWindow, AppliesAMetadataDraftOnlyWhileItsSourcesHold) {
    OriginalBankRig r;
    r.two_banks();
    r.panel().library_open = true;
    r.act("Edit bank metadata…");
    ASSERT_TRUE(r.panel().metadata_draft);
    EXPECT_FALSE(r.panel().library_open);
    EXPECT_TRUE(r.shown("Assignment: KXB-0000000000000001"));
    EXPECT_TRUE(r.shown("WAV: A.wav"));
    // The new name lives in the draft alone; the working bank stays "First" until the draft is
    // applied.
    r.panel().metadata_draft->bank_name = "Renamed";
    // Another bank selected since: refused, and the dialog stays.
    r.panel().select(true, 2, 0);
    r.act("Apply metadata");
    // The draft was taken from bank 1, phrase 0, and the selection is now bank 2. The refusal
    // keeps the draft, so the typed name isn't lost and can be applied later.
    EXPECT_EQ(r.status(), kStaleMetadataDraft);
    ASSERT_TRUE(r.panel().metadata_draft);
    EXPECT_EQ(r.panel().editor.working().banks[0].name, "First");
    // Back on the draft's selection it applies.
    r.panel().select(true, 1, 0);
    r.act("Apply metadata");
    EXPECT_EQ(r.status(), kMetadataApplied);
    EXPECT_FALSE(r.panel().metadata_draft);
    EXPECT_EQ(r.panel().editor.working().banks[0].name, "Renamed");
    r.frame();
    EXPECT_TRUE(r.focused("Bank library, metadata and sound files"));  // the button that led there
}

TEST(OriginalBankWindow, EscapeClosesTheInnermostWindowFirst) {
    struct Step {
        std::string_view name;
        // Opens one dialog above the library; closed then checks that its flag is clear and that
        // the focus was asked back to the control belonging to it.
        std::function<void(bank_library::BankPanel&)> open;
        std::function<bool(const bank_library::BankPanel&)> closed;
    };
    using P = bank_library::BankPanel;
    // The unsaved step sits on the open dialog, and one Escape clears both flags together. The
    // last row opens nothing more, so there the library itself is innermost.
    const std::vector<Step> steps{
        {"metadata", [](P& p) { p.metadata_draft = bank_library::MetadataDraft{}; },
         [](const P& p) { return !p.metadata_draft && p.refocus_samples_page && p.library_open; }},
        {"wave", [](P& p) { p.wave_dialog_open = true; },
         [](const P& p) { return !p.wave_dialog_open && p.refocus_wave_button && p.library_open; }},
        {"unsaved step", [](P& p) { p.open_saved_open = p.open_saved_unsaved = true; },
         [](const P& p) { return !p.open_saved_open && !p.open_saved_unsaved && p.refocus_open_button; }},
        {"open", [](P& p) { p.open_saved_open = true; },
         [](const P& p) { return !p.open_saved_open && p.refocus_open_button && p.library_open; }},
        {"save as", [](P& p) { p.save_as_open = true; },
         [](const P& p) { return !p.save_as_open && p.refocus_save_as_button && p.library_open; }},
        {"delete", [](P& p) { p.delete_scheme_open = true; },
         [](const P& p) { return !p.delete_scheme_open && p.refocus_delete_button && p.library_open; }},
        {"library", [](P&) {}, [](const P& p) { return !p.library_open && p.refocus_samples_page; }},
    };
    for (const Step& s : steps) {
        OriginalBankRig r;
        r.two_banks();
        r.panel().library_open = true;
        s.open(r.panel());
        // True means the key was used up, so it must not go on to the back action.
        EXPECT_TRUE(original_bank_escape(desktop::original_bank_view(*r.shell))) << s.name;
        EXPECT_TRUE(s.closed(r.panel())) << s.name;
    }
    OriginalBankRig r;
    r.panel().unsaved_dialog_open = true;  // swallowed: the prompt waits for a button
    EXPECT_TRUE(original_bank_escape(desktop::original_bank_view(*r.shell)));
    EXPECT_TRUE(r.panel().unsaved_dialog_open);
    // Cleared first, since the prompt would swallow the key and hide the result of the next case.
    r.panel().unsaved_dialog_open = false;
    r.panel().overwrite_request = std::pair{std::uint64_t{1}, std::uint64_t{2}};  // on to the back action
    EXPECT_FALSE(original_bank_escape(desktop::original_bank_view(*r.shell)));
    r.panel().overwrite_request.reset();
    EXPECT_FALSE(original_bank_escape(desktop::original_bank_view(*r.shell)));  // nothing open
}

TEST(OriginalBankWindow, EscapeThroughTheFrameClosesOneWindowAtATime) {
    OriginalBankRig r;
    r.two_banks();
    r.panel().library_open = true;
    r.panel().open_saved_open = true;
    r.frame();
    r.frame();
    // Sends a press and a release in separate frames; the pair together may close one window only.
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.panel().open_saved_open);
    EXPECT_TRUE(r.panel().library_open);
    r.frame();
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.panel().library_open);
    // The Escape that closed the library must not also count as going back, which would leave the
    // editor.
    EXPECT_TRUE(r.shell->route().shows_editor(shell::EditorKind::SoundBanks));
}

}  // namespace
}  // namespace kx::client::bank_editor
