// The scheme dialogs through the shell's bank operations: Save as without a
// catalogue, as a copy by Enter, with a clash that asks first, Enter under a
// template with another default, the busy worker, Escape, and the delete
// dialog's three outcomes; neither dialog shows off the bank screen.
#include "kx/client/bank_editor/original/scheme_dialogs.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/page_requests.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "bank_fixtures.hpp"
#include "sound_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;

// Draws the bank scheme dialogs for one frame at a time over a real shell and checks what they
// leave in the bank panel and in the editor's notice. DialogRig owns the shell state and the flags
// the dialogs read, and rebuilds their view in every frame, so a test sets panel fields or flags
// first and then sends clicks or keys. Controls are found through the accessibility nodes of the
// last frame, so a frame must have run before a lookup. The name field is reached by the id below,
// because Enter needs the focus there.
const ui::Id kField = ui::Id::from_str_index("dialog-template-control", kSchemeNameField);

// A template of dialog 144 whose default button is `default_control`.
frontend_menu::DialogTemplate template_with_default(std::uint32_t default_control) {
    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, 186, 56};
    // Three bare controls are enough: the tests care about which of them is the default, not about
    // captions or positions.
    for (const std::uint32_t id : {1u, 2u, 3u}) {
        frontend_menu::DialogControl c;
        c.control_class = frontend_menu::OrdinalClass{0x80};
        c.id = id;
        // The low style bit marks the default button. With default_control 3, control 3 gets
        // 0x10000001 while 1 and 2 keep 0x10000000.
        c.style = 0x10000000u | (id == default_control ? 1u : 0u);
        t.controls.push_back(c);
    }
    return t;
}

struct DialogRig : desktop::testing::SoundRig {
    ui::FrameOutput last;
    bool idle = true;
    bool on_screen = true;
    // Empty means the dialogs are drawn with a null template; a test fills it before its first
    // frame.
    std::optional<frontend_menu::DialogTemplate> dialog;

    // The shell has to be in the sound bank editor before the library is put into the panel. The
    // banks take identities 1 and 2, so next_identity is 3 and a copy made by a test cannot share
    // an identity with either.
    DialogRig() {
        ctx.set_accessibility_active(true);
        EXPECT_TRUE(shell->shell.enter(2));
        EXPECT_TRUE(shell->shell.open_editor(shell::EditorKind::SoundBanks));
        BankLibrary l;
        l.banks = {bank_of(1, "my voices", {"A.wav", "B.wav"}), bank_of(2, "Other", {"C.wav"})};
        l.next_identity = 3;
        panel().editor = bank_library::VariVedide(std::move(l));
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    std::string& status() { return shell->editors.bank.notice; }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1000, 700}};
        raw.events = std::move(events);
        // The view is rebuilt in each frame and its two callbacks read the rig's members, so a
        // test may change idle, on_screen or dialog between frames. The template pointer points
        // into the rig and is used while the rig is alive.
        const SchemeDialogView view{desktop::bank_storage_view(*shell), [this] { return idle; },
                                    [this] { return on_screen; }, dialog ? &*dialog : nullptr};
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { bank_scheme_dialogs(view, u); });
    }
    // Prefers an enabled match and falls back to the first disabled one, so a disabled node with
    // the same text does not hide the control that can be used. Null means the text is not in the
    // last frame.
    const ui::AccessNode* node(std::string_view label) const {
        const ui::AccessNode* found = nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes) {
            // A node without a label is matched by its value, which finds plain text such as the
            // delete question; a labelled node is never matched by its value.
            if (n.label != label && !(!n.label && n.value == label)) continue;
            if (!n.disabled) return &n;
            if (!found) found = &n;
        }
        return found;
    }
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n && !n->disabled;
    }
    // Two frames run first so that the bounds belong to a settled layout. Press and release then
    // go in separate frames at the centre of the node, because a click is completed by the
    // release.
    void click(std::string_view label) {
        frame();
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        const ui::AccessBounds b = *n->bounds;
        const ui::Pos2 at{static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f};
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
    void key(ui::Key k) {
        frame({ui::Event::key(k, true)});
        frame({ui::Event::key(k, false)});
    }
    // The first frame draws the field, then the focus is set by id, and another frame runs with
    // that focus before Enter arrives. Without an open Save as dialog there is no field to take
    // the key.
    void enter_in_field() {
        frame();
        ctx.set_focus(kField);
        frame();
        key(ui::Key::Enter);
    }
};

TEST(SchemeDialogs, SaveAsWithoutSelectionOrCatalogueStaysOpenWithTheReason) {
    DialogRig r;
    r.panel().save_as_open = true;
    r.panel().new_scheme_name = "Fresh";
    // No bank is selected, so there is nothing to copy and the request needs a catalogue, which
    // the rig does not load. The refusal must leave both banks and the dialog as they were.
    r.click("Create scheme");
    EXPECT_EQ(r.status(), "Load a speech cue catalogue through Bank library, metadata and sound files first.");
    EXPECT_TRUE(r.panel().save_as_open);
    EXPECT_EQ(r.panel().editor.working().banks.size(), 2u);
}

TEST(SchemeDialogs, EnterCopiesTheSelectedBankAndSelectsTheCopy) {
    DialogRig r;
    // Bank 1 with its second sound, index 1. The copy is expected to keep that index, so a
    // selection reset to 0 would be noticed below.
    r.panel().select(true, 1, 1);
    r.panel().save_as_open = true;
    r.panel().new_scheme_name = "Copy";
    r.enter_in_field();
    ASSERT_EQ(r.panel().editor.working().banks.size(), 3u);
    EXPECT_EQ(r.panel().selected()->name, "Copy");
    EXPECT_EQ(r.panel().selected_sound, 1u);
    EXPECT_FALSE(r.panel().save_as_open);
    EXPECT_TRUE(r.panel().refocus_save_as_button);
    EXPECT_EQ(r.status(), "User scheme created. Save the library to retain it after restart.");
}

TEST(SchemeDialogs, NamesClashingInCaseRefuseTheSelectedBankAndAskForAnother) {
    DialogRig r;
    r.panel().select(true, 1, 0);
    r.panel().save_as_open = true;
    // Differs from the selected bank's "my voices" in letter case alone. A bank cannot be copied
    // over itself, so this is refused outright instead of asking to overwrite.
    r.panel().new_scheme_name = "My Voices";
    r.click("Create scheme");
    EXPECT_EQ(r.status(), "Choose a different name for the copied scheme.");
    EXPECT_TRUE(r.panel().save_as_open);
    // Matches bank 2, "Other", when case is ignored. That bank is not the source, so the dialog
    // closes and a question takes its place.
    r.panel().new_scheme_name = "OTHER";
    r.click("Create scheme");
    // The pair holds the source first and the bank to be overwritten second: 1 is copied over 2.
    EXPECT_EQ(r.panel().overwrite_request, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    EXPECT_TRUE(r.panel().copy_request.has_value());
    EXPECT_EQ(r.panel().editor.working().banks.size(), 2u);  // nothing copied before the answer
    EXPECT_FALSE(r.panel().save_as_open);
}

TEST(SchemeDialogs, EnterPressesOkOnlyWhenTheTemplatesDefaultIsOk) {
    // With control 3 as default, Enter must do nothing: two banks remain and the dialog stays
    // open. With control 1 it creates the copy, giving three banks and a closed dialog.
    for (const auto& [default_control, creates] : {std::pair{3u, false}, std::pair{1u, true}}) {
        DialogRig r;
        r.dialog = template_with_default(default_control);
        r.panel().select(true, 1, 0);
        r.panel().save_as_open = true;
        r.panel().new_scheme_name = "Copy";
        r.enter_in_field();
        EXPECT_EQ(r.panel().editor.working().banks.size(), creates ? 3u : 2u) << default_control;
        EXPECT_EQ(r.panel().save_as_open, !creates);
        if (!creates) {
            EXPECT_NE(r.node("Create scheme"), nullptr);  // the template's OK, named for the reader
        }
    }
}

TEST(SchemeDialogs, ABusyWorkerDisablesCreatingAndEscapeCloses) {
    DialogRig r;
    r.idle = false;
    r.panel().select(true, 1, 0);
    r.panel().save_as_open = true;
    r.panel().new_scheme_name = "Copy";
    r.frame();
    r.frame();
    EXPECT_FALSE(r.enabled("Create scheme"));
    EXPECT_TRUE(r.enabled("Cancel new scheme"));
    // Enter must be held back like the button is, otherwise the keyboard would get past the busy
    // state.
    r.enter_in_field();
    EXPECT_EQ(r.panel().editor.working().banks.size(), 2u);
    // Closing does not depend on the worker, and it asks for the focus to return to the button
    // that opened the dialog.
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.panel().save_as_open);
    EXPECT_TRUE(r.panel().refocus_save_as_button);
}

TEST(SchemeDialogs, DeleteRemovesTheSelectionKeepsOrOnlyClosesWithoutOne) {
    DialogRig removes;
    removes.panel().select(true, 2, 0);
    removes.panel().delete_scheme_open = true;
    removes.frame();
    EXPECT_NE(removes.node("Remove user bank Other from the working library?"), nullptr);
    removes.click("Remove user bank");
    EXPECT_EQ(removes.panel().editor.working().banks.size(), 1u);
    // The removed bank was the selected one, so the selection is cleared with it, and the focus is
    // sent to the samples page.
    EXPECT_FALSE(removes.panel().selected_bank);
    EXPECT_TRUE(removes.panel().refocus_samples_page);
    EXPECT_FALSE(removes.panel().delete_scheme_open);

    DialogRig keeps;
    keeps.panel().select(true, 2, 0);
    keeps.panel().delete_scheme_open = true;
    keeps.click("Keep user bank");
    EXPECT_EQ(keeps.panel().editor.working().banks.size(), 2u);
    EXPECT_TRUE(keeps.panel().refocus_delete_button);
    EXPECT_FALSE(keeps.panel().delete_scheme_open);

    // Without a selection the same button removes nothing and closes the dialog. No refocus of the
    // samples page is requested, since no bank went away.
    DialogRig none;
    none.panel().delete_scheme_open = true;
    none.click("Remove user bank");
    EXPECT_EQ(none.panel().editor.working().banks.size(), 2u);
    EXPECT_FALSE(none.panel().delete_scheme_open);
    EXPECT_FALSE(none.panel().refocus_samples_page);
}

TEST(SchemeDialogs, NothingShowsOffTheBankScreen) {
    DialogRig r;
    // Both dialogs are flagged open, so their absence below can come from nothing but the screen
    // check.
    r.on_screen = false;
    r.panel().save_as_open = true;
    r.panel().delete_scheme_open = true;
    r.frame();
    EXPECT_EQ(r.node("Cancel new scheme"), nullptr);
    EXPECT_EQ(r.node("Keep user bank"), nullptr);
}

}  // namespace
}  // namespace kx::client::bank_editor
