// The scheme editors in the running shell: opening with their drafts from
// the setup and from the Library, Apply for this run, Back and its dialogs,
// and the original-look window and option page drawn through the frame
// router.
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/escape.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/navigation.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::scheme_editor {
namespace {

using desktop::DesktopPage;
using desktop::DesktopShell;
using shell::EditorKind;

// The real scheme pages; the setup and the hub draw nothing.
class QuietPages final : public frontend::FramePages {
public:
    bool local_setup_host(DesktopShell&, ui::Ui&, std::uint8_t) override { return true; }
    std::optional<std::uint8_t> restore_last_setup(DesktopShell&) override { return 1; }
    void results_summary_page(DesktopShell&, ui::Ui&) override {}
};

// Copies the record into a vector, so tests can alter it, shorten it or compare it with a draft.
std::vector<std::uint8_t> option_defaults() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

// Returns a changed copy, since the record is taken by value. Word n takes four bytes, lowest
// first, from offset 7 + 4 * n: word 1 lies at 11 to 14 and word 31 at 131 to 134. A record of 131
// bytes therefore ends with word 30, and the caller must pass a record long enough for the word.
std::vector<std::uint8_t> with_word(std::vector<std::uint8_t> record, std::size_t word, std::int32_t value) {
    // The unsigned form lets the shifts take a negative value apart into its two's complement
    // bytes.
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) record[7 + 4 * word + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return record;
}

// Every word is 1 except word 1 of row 0, so schemes made with different numbers differ in that
// one word and compare unequal as whole files.
std::vector<std::uint8_t> weapon_scheme(std::int32_t first_delay) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(1);
    scheme.rows[0][1] = first_delay;
    return testkit::wepfile(scheme);
}

std::vector<std::uint8_t> bytes_of(const weapon_editor::WeaponDraft& draft) { return {draft.begin(), draft.end()}; }

// Runs a whole shell and works it much as a user would: frame() draws, node() and control() look
// things up in the accessibility tree of that last frame, and act(), set_value() and key() send
// events into a new one. A lookup therefore needs a frame before it. Jobs wait in the spawner
// until a test runs them. The folder is declared first, so it is removed after the shell is gone.
struct EditorRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::shared_ptr<QuietPages> pages = std::make_shared<QuietPages>();
    std::unique_ptr<DesktopShell> shell;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    ui::FrameOutput last;

    // Without a user storage folder unless one is asked for.
    explicit EditorRig(bool with_storage = false) {
        if (with_storage) dir.mkdir("storage");
        // The storage folder is passed as an expected value: either the path, or an error, which
        // gives a shell without user storage.
        shell = std::make_unique<DesktopShell>(
            std::nullopt,
            rig.environment(with_storage ? std::expected<std::filesystem::path, std::string>(dir.path() / "storage")
                                         : std::unexpected(std::string("none")),
                            {}, {}));
        shell->services = rig.services;
        shell->frontend.pages = pages;
        // This worker hands its jobs to the manual spawner, so a started job stays busy until the
        // test runs it. The tests of busy states depend on that.
        shell->source_worker = source::SourceWorker(spawner.spawner());
        shell->frontend.panel.menu_images.emplace(
            frontend::kBackdropImage, ctx.add_named_texture("menu-227", ui::ColorImage({640, 480}, {}), {}));
        // Without this the frames would carry no accessibility update, and the lookups below read
        // that update without checking for it.
        ctx.set_accessibility_active(true);
    }
    // The local setup, holding these schemes.
    void to_setup(std::optional<std::vector<std::uint8_t>> options = option_defaults(),
                  std::optional<std::vector<std::uint8_t>> weapons = std::nullopt) {
        // The records are imported after the hotseat setup is entered, because that setup is what
        // takes them. A failed assertion here ends this helper but not the calling test, which
        // goes on to its next line.
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        if (options) {
            ASSERT_TRUE(shell->shell.import_options(*options));
        }
        if (weapons) {
            ASSERT_TRUE(shell->shell.import_weapons(*weapons));
        }
    }
    void to_library() { ASSERT_TRUE(shell->shell.enter(2)); }
    // Asserts that the editor opens. A test that expects a refusal has to call open_setup_editor()
    // itself.
    void open(EditorKind kind) { ASSERT_TRUE(frontend::open_setup_editor(*shell, kind)); }
    SchemeEditorView view() { return desktop::scheme_editor_view(*shell); }
    // The accessors dereference the stored editor, so one must have been opened or put in place
    // before they are used.
    content::OptionEditor& options() { return *shell->schemes.options; }
    weapon_editor::WeaponEditor& weapons() { return *shell->schemes.weapons; }
    // Replaces the whole editor, so the scheme becomes both draft and saved state with empty
    // histories. import_weapons() instead changes the draft of the present editor as an undoable
    // step.
    void hold_weapons(const std::vector<std::uint8_t>& scheme) {
        shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(scheme).value();
    }
    void import_weapons(const std::vector<std::uint8_t>& scheme) { ASSERT_TRUE(weapons().import_document(scheme)); }
    // Goes straight to the editor, past the page's controls. The change is one undo step, and a
    // refused value fails the assertion.
    void edit(std::size_t word, std::int32_t value) {
        const content::OptionWordEdit e{word, value};
        ASSERT_TRUE(options().edit({&e, 1}));
    }
    // The record must hold the word: word 31 of a 131-byte record has no value to dereference.
    std::int32_t word(std::size_t w) { return *option_word_value(options().draft(), w); }
    bool jobs_idle() const { return spawner.bodies->empty(); }
    // Installs a game-data folder of these files as the folder in use. The
    // folder drops the artwork of the last one and would import its own into
    // the job slot: the window keeps its backdrop.
    void adopt_folder(std::string_view name,
                      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
        for (const auto& [file, bytes] : files) dir.write(fmt::format("{}/{}", name, file), bytes);
        source::inspection::Index index;
        index.folder = (dir / name).string();
        index.directory = assets::NativeDirectory::open(dir / name, assets::kSourceWorkerLimits).value();
        index.file_count = files.size();
        ASSERT_TRUE(shell->adopt_folder(index));
        // Has to be set before the frame below, which could otherwise start the artwork import and
        // occupy the worker.
        shell->settings.artwork_attempted = true;
        frame();
        shell->frontend.panel.menu_images.emplace(
            frontend::kBackdropImage, ctx.add_named_texture("menu-227", ui::ColorImage({640, 480}, {}), {}));
    }

    // The events are handled while this frame is drawn. A page or dialog that they open may show
    // up in the next frame only, which is why many tests draw once more before looking.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {900, 700}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    // A control by its label, or a text by what it reads.
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view text, bool prefix = false) const {
        const auto matches = [&](const std::optional<std::string>& s) {
            return s && (prefix ? s->starts_with(text) : *s == text);
        };
        // Labels are searched through to the end before values are tried, so a control named by
        // the text wins over a field that merely reads it. The node is returned as a copy and
        // stays usable after the next frame.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (matches(n.label)) return std::pair{id, n};
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (matches(n.value)) return std::pair{id, n};
        return std::nullopt;
    }
    // A control of this role by its label.
    std::optional<std::pair<ui::Id, ui::AccessNode>> control(std::string_view label, ui::Role role) const {
        // The role tells a control from its caption or from another control with the same label,
        // for example a slider from the text beside it.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.role == role && n.label == label) return std::pair{id, n};
        return std::nullopt;
    }
    void act_on(std::string_view label, ui::Role role, std::uint32_t action = ui::action::kClick) {
        const auto n = control(label, role);
        ASSERT_TRUE(n) << label;
        // The id comes from the last frame and the action is handled in a new one, so the control
        // must still be drawn there for the action to reach it.
        frame({ui::Event{ui::Event::AccessibilityAction{{n->first, action, {}}}}});
    }
    bool focused(std::string_view label) const {
        const auto n = node(label);
        return n && last.accessibility_update->focus == n->first;
    }
    // A control that is not drawn counts as not enabled. A false result alone does not prove that
    // the control is there and greyed out.
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->second.disabled;
    }
    void act(std::string_view label, std::uint32_t action = ui::action::kClick) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        frame({ui::Event{ui::Event::AccessibilityAction{{n->first, action, {}}}}});
    }
    void set_value(std::string_view label, double value) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        // The value is sent as a number to the field itself, so no focus and no typing are needed
        // first.
        frame({ui::Event{ui::Event::AccessibilityAction{{n->first, ui::action::kSetValue, value}}}});
    }
    // Press and release arrive in the same frame and go to whatever holds the focus, so tests
    // focus a control before they use arrow keys.
    void key(ui::Key k) {
        frame(
            {ui::Event{ui::Event::KeyEvent{k, true, false, {}}}, ui::Event{ui::Event::KeyEvent{k, false, false, {}}}});
    }
};

TEST(SchemeEditorOpening, FromTheSetupTheEditorStartsFromTheSetupsSchemeEveryTime) {
    EditorRig r;
    r.to_setup(with_word(option_defaults(), 1, 45));
    r.open(EditorKind::Options);
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.word(1), 45);
    r.edit(1, 70);
    // The 70 was not applied, so the setup still holds 45. The next opening has to build the
    // editor from that record again, with neither the old draft nor its history.
    r.shell->go_back();  // Back straight away, past the question
    ASSERT_EQ(r.shell->route().page, DesktopPage::Setup);
    r.open(EditorKind::Options);
    EXPECT_EQ(r.word(1), 45);
    EXPECT_TRUE(r.options().undo_drafts().empty());
    EXPECT_TRUE(r.options().redo_drafts().empty());
}

TEST(SchemeEditorOpening, FromTheLibraryTheEditorKeepsWhatItHeld) {
    EditorRig r;
    r.to_library();
    // The editor is filled before it opens. Opening from the Library must not build it anew, so
    // the 33 and its undo step both have to survive.
    r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    r.edit(1, 33);
    r.open(EditorKind::Options);
    ASSERT_EQ(r.shell->route().page, DesktopPage::LibraryFeature);
    EXPECT_EQ(r.word(1), 33);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);
}

TEST(SchemeEditorOpening, TheWeaponEditorTakesOnlyAWholeSetupScheme) {
    {
        EditorRig r;
        r.to_setup();
        // If this scheme stayed, the page would show weapons that the setup does not have, and
        // Apply could put them there.
        r.hold_weapons(weapon_scheme(7));  // an earlier visit's
        r.open(EditorKind::Weapons);
        EXPECT_FALSE(r.shell->schemes.weapons) << "a setup without a weapon record has no editor";
    }
    EditorRig r;
    const std::vector<std::uint8_t> scheme = weapon_scheme(2);
    r.to_setup(option_defaults(), scheme);
    r.hold_weapons(weapon_scheme(3));
    // The held editor now has a saved scheme 3, a draft 4 and one undo step. Opening must replace
    // the three of them with the setup's scheme 2 and an empty history.
    r.import_weapons(weapon_scheme(4));
    r.open(EditorKind::Weapons);
    ASSERT_TRUE(r.shell->schemes.weapons);
    EXPECT_EQ(bytes_of(r.weapons().draft()), scheme);
    EXPECT_EQ(bytes_of(r.weapons().saved()), scheme);
    EXPECT_TRUE(r.weapons().undo_drafts().empty());
}

TEST(SchemeEditorOpening, RefusedOpensChangeNothingAndTheSeedErrorAndSaveAsNameAreSet) {
    EditorRig r;
    r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    r.edit(1, 20);
    // From Home the editor cannot open.
    EXPECT_FALSE(frontend::open_setup_editor(*r.shell, EditorKind::Options));
    EXPECT_EQ(r.word(1), 20);
    // The refused opening must not fill in the save name either, which a successful one does
    // below.
    EXPECT_TRUE(r.shell->schemes.scheme_copy_name.empty());

    r.to_setup();
    // An error left by an earlier attempt has to go once an editor opens, or it would speak about
    // an opening that has since worked.
    r.shell->shell.seed_error = std::string(shell::kSeedError);
    r.open(EditorKind::Options);
    EXPECT_FALSE(r.shell->shell.seed_error);
    EXPECT_EQ(r.shell->schemes.scheme_copy_name, "My_scheme");
    r.shell->go_back();
    // The name is filled in while it is empty. A name that is already there has to pass through
    // the next opening unchanged.
    r.shell->schemes.scheme_copy_name = "Calm";
    r.open(EditorKind::Weapons);
    EXPECT_EQ(r.shell->schemes.scheme_copy_name, "Calm");  // a typed name stays
}

TEST(SchemeEditorApply, OptionsFromTheSetupGoToTheSetupAndItsCardTakesTheFocus) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    r.edit(1, 80);
    apply_options(r.view());
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
    ASSERT_TRUE(r.shell->shell.option_bytes);
    EXPECT_EQ(*r.shell->shell.option_bytes, r.options().draft());
    // Applying makes the draft the new saved record and empties the history, so leaving the editor
    // afterwards has nothing to ask about.
    EXPECT_EQ(r.options().saved(), r.options().draft());
    EXPECT_TRUE(r.options().undo_drafts().empty());
    // The hint names the editor just left, so the setup knows which card should take the focus.
    EXPECT_EQ(r.shell->focus_hints.editor, EditorKind::Options);
    EXPECT_EQ(r.shell->schemes.notice, "Option edits retained. Library edits do not select a match scheme.");
    // The editor opened again shows what was applied.
    r.open(EditorKind::Options);
    EXPECT_EQ(r.word(1), 80);
}

TEST(SchemeEditorApply, FromTheLibraryTheDraftIsKeptForTheRun) {
    for (const EditorKind kind : {EditorKind::Options, EditorKind::Weapons}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EditorRig r;
        r.to_library();
        r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
        r.edit(1, 44);
        // Both editors get an unapplied change, so each pass of the loop can open and apply its
        // own kind from the same start.
        r.hold_weapons(weapon_scheme(0));
        r.import_weapons(weapon_scheme(3));
        r.open(kind);
        kind == EditorKind::Options ? apply_options(r.view()) : apply_weapons(r.view());
        EXPECT_EQ(r.shell->route().page, DesktopPage::Library);
        if (kind == EditorKind::Options) {
            EXPECT_EQ(r.options().saved(), with_word(option_defaults(), 1, 44));
            EXPECT_TRUE(r.options().undo_drafts().empty());
        } else {
            // There is no setup to hand the scheme to here. Applying shows in the editor itself:
            // the imported scheme becomes the saved one.
            EXPECT_EQ(bytes_of(r.weapons().saved()), weapon_scheme(3));
            EXPECT_TRUE(r.weapons().undo_drafts().empty());
            EXPECT_EQ(r.shell->schemes.notice, "Weapon changes applied for this run.");
        }
    }
}

TEST(SchemeEditorApply, WeaponsFromTheSetupGoToTheSetup) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    r.open(EditorKind::Weapons);
    auto& s = r.shell->editors.scheme;
    r.import_weapons(weapon_scheme(4));
    // Acts as if the leave dialog were open, to show that a successful Apply closes it too.
    s.weapons_question = true;
    apply_weapons(r.view());
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
    EXPECT_EQ(r.shell->shell.weapon_scheme, weapon_scheme(4));
    EXPECT_EQ(bytes_of(r.weapons().saved()), weapon_scheme(4));
    EXPECT_TRUE(r.weapons().undo_drafts().empty());
    EXPECT_FALSE(s.weapons_question);
    EXPECT_EQ(r.shell->focus_hints.editor, EditorKind::Weapons);
}

// A refusal keeps the editor, its draft and the open dialog, and says why;
// while a job runs neither Apply does anything (the job may be the user's
// own library save, which Apply must not cancel).
TEST(SchemeEditorApply, RefusalsAndARunningJobLeaveEverythingAsItWas) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    r.open(EditorKind::Options);
    r.edit(1, 80);
    r.shell->editors.scheme.options_question = true;
    // The view works on the shell's own state, so whatever apply_options() changes through it can
    // be checked on the rig. Its apply callback alone is exchanged, for one that refuses.
    SchemeEditorView view = r.view();
    view.apply_option_edits = [](std::span<const std::uint8_t>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Open the Setup option editor before applying its configuration."));
    };
    apply_options(view);
    EXPECT_TRUE(r.shell->editors.scheme.options_question);
    EXPECT_EQ(r.word(1), 80);
    // Saved and draft must still differ. If a refusal marked the draft as saved, Back would drop
    // the change without asking.
    EXPECT_NE(r.options().saved(), r.options().draft());
    EXPECT_EQ(r.shell->schemes.notice, "Open the Setup option editor before applying its configuration.");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);

    view.worker_idle = [] { return false; };
    // Emptied first, so that a notice written by the busy Apply could not be mistaken for the
    // earlier refusal.
    r.shell->schemes.notice.clear();
    apply_options(view);
    EXPECT_TRUE(r.shell->schemes.notice.empty());
    r.shell->go_back();
    r.open(EditorKind::Weapons);
    r.import_weapons(weapon_scheme(5));
    SchemeEditorView busy = r.view();
    busy.worker_idle = [] { return false; };
    apply_weapons(busy);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    // The import reached the draft, but the saved scheme is still the 0 that the setup gave.
    EXPECT_EQ(bytes_of(r.weapons().saved()), weapon_scheme(0));
}

TEST(SchemeEditorBack, WithoutChangesBackLeavesAtOnceWithChangesTheDialogAsks) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    // Draft and saved record are equal here, so there is nothing to ask and the page changes in
    // this call.
    frontend::close_editor_or_confirm(*r.shell);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);

    r.open(EditorKind::Options);
    r.edit(1, 80);
    frontend::close_editor_or_confirm(*r.shell);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    ASSERT_TRUE(r.shell->editors.scheme.options_question);
    r.frame();
    r.frame();  // the modal frame settles to its contents
    ASSERT_TRUE(r.node("Unapplied option changes"));
    EXPECT_TRUE(r.enabled("Apply and return"));
    // A second Back, Escape and a press on the backdrop all leave it open.
    frontend::close_editor_or_confirm(*r.shell);
    r.key(ui::Key::Escape);
    r.frame({ui::Event{ui::Event::PointerButton{{2, 2}, ui::PointerButton::Primary, true, {}}},
             ui::Event{ui::Event::PointerButton{{2, 2}, ui::PointerButton::Primary, false, {}}}});
    r.frame();
    EXPECT_TRUE(r.shell->editors.scheme.options_question);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    ASSERT_TRUE(r.node("Unapplied option changes"));

    // Discard puts the saved record back as the draft and clears the history, so the dropped edit
    // cannot return by undo.
    r.act("Discard and return");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
    EXPECT_FALSE(r.shell->editors.scheme.options_question);
    EXPECT_EQ(r.options().draft(), r.options().saved());
    EXPECT_TRUE(r.options().undo_drafts().empty());
}

TEST(SchemeEditorBack, ContinueEditingAndApplyAndReturn) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    // The focus has to rest on a control, with a frame drawn, before the dialog opens. Otherwise
    // there would be no earlier focus to go back to.
    r.act("Turn time", ui::action::kFocus);
    r.frame();
    r.edit(1, 80);
    frontend::close_editor_or_confirm(*r.shell);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.focused("Continue editing")) << "the dialog opens on Continue editing";
    r.act("Continue editing");
    EXPECT_FALSE(r.shell->editors.scheme.options_question);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.focused("Turn time")) << "the focus goes back to the control last focused";

    // Continue editing kept the 80, so Back asks a second time and Apply now carries that value
    // into the setup.
    frontend::close_editor_or_confirm(*r.shell);
    r.frame();
    r.act("Apply and return");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
    EXPECT_EQ(*option_word_value(*r.shell->shell.option_bytes, 1), 80);
}

// The weapon editor's edits are asked about by Escape as by Back; the
// dialog keeps Escape, and Discard drops the edits and both histories.
TEST(SchemeEditorBack, EscapeAsksAboutWeaponEditsAndDiscardDropsThem) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    r.open(EditorKind::Weapons);
    r.frame();
    r.import_weapons(weapon_scheme(6));
    r.import_weapons(weapon_scheme(7));
    // Two imports and one undo leave the draft at 6 with one step to undo and one to redo. Discard
    // thus has something to clear in both histories, and the draft still differs from the saved 0,
    // so Escape has to ask.
    r.weapons().undo();
    r.key(ui::Key::Escape);
    EXPECT_TRUE(r.shell->editors.scheme.weapons_question);
    r.frame();
    r.frame();
    ASSERT_TRUE(r.node("Unapplied weapon changes"));
    EXPECT_TRUE(r.focused("Continue editing"));
    // The first Escape opened the question and this one reaches the dialog, which has to stay open
    // and must not let the page close behind it.
    r.key(ui::Key::Escape);
    r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    ASSERT_TRUE(r.node("Unapplied weapon changes"));

    r.act("Discard and return");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
    EXPECT_FALSE(r.shell->editors.scheme.weapons_question);
    EXPECT_EQ(bytes_of(r.weapons().draft()), weapon_scheme(0));
    EXPECT_TRUE(r.weapons().undo_drafts().empty());
    EXPECT_TRUE(r.weapons().redo_drafts().empty());
    EXPECT_EQ(r.shell->shell.weapon_scheme, weapon_scheme(0)) << "the setup keeps its scheme";
}

// An atomic save still running holds Back with its notice; once its job has
// ended it is dropped with the notice that nothing was lost.
TEST(SchemeEditorBack, ARunningAtomicSaveHoldsBack) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    r.edit(1, 80);
    // The pending kind marks the operation as a library save, and the job started below is not
    // run. go_back() therefore meets a save that is still under way.
    r.shell->schemes.pending.kind = content::SchemeOperation::Kind::LibrarySave;
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("done")}; }));
    r.shell->go_back();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);
    EXPECT_EQ(r.shell->schemes.notice, "Finishing the requested atomic scheme save…");
    EXPECT_EQ(r.word(1), 80);
}

// Which tabs a visit offers: from the setup every editor's, from the
// Library only the shown page's; while a job runs none, nor Back.
TEST(SchemeWindow, TabsAreEnabledByPageAndOrigin) {
    struct Case {
        bool setup;
        EditorKind kind;
        bool busy;
        std::array<bool, 5> enabled;  // Game controls, Option, Weapon, Terrain editor, Back
    };
    for (const Case& c : std::vector<Case>{{true, EditorKind::Options, false, {true, true, true, true, true}},
                                           {true, EditorKind::Weapons, false, {true, true, true, true, true}},
                                           {false, EditorKind::Options, false, {true, true, false, false, true}},
                                           {false, EditorKind::Weapons, false, {true, false, true, false, true}},
                                           {true, EditorKind::Options, true, {false, false, false, false, false}}}) {
        SCOPED_TRACE(::testing::Message() << c.setup << " " << static_cast<int>(c.kind) << " " << c.busy);
        EditorRig r;
        c.setup ? r.to_setup() : r.to_library();
        r.open(c.kind);
        // A started job makes the worker busy whatever its kind. Its result is not collected here,
        // so the text in it does not matter.
        if (c.busy) {
            ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
        }
        r.frame();
        const std::array<std::string_view, 5> labels{"Game controls", "Option editor", "Weapon editor",
                                                     "Terrain editor", "Back"};
        // The labels stand in the same order as the flags of the case. For the weapon editor
        // opened from the Library, the flags leave Option editor and Terrain editor disabled.
        for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(r.enabled(labels[i]), c.enabled[i]) << labels[i];
    }
}

// A tab press or the tab keys open the other editor (the leave question
// first, none here without changes); Game controls leaves.
TEST(SchemeWindow, TabsOpenTheOtherEditorAndGameControlsLeaves) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    r.open(EditorKind::Options);
    r.frame();
    r.act("Weapon editor");
    r.frame();
    EXPECT_TRUE(r.shell->route().shows_editor(EditorKind::Weapons));
    r.frame();
    // Arrow keys move along the tabs from the focused one, so the focus must be on Weapon editor
    // before the key is sent.
    r.act("Weapon editor", ui::action::kFocus);
    r.key(ui::Key::ArrowLeft);  // onto Option editor
    r.frame();
    EXPECT_TRUE(r.shell->route().shows_editor(EditorKind::Options));
    r.frame();
    r.act("Game controls");
    r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
}

TEST(SchemeWindow, WeaponRowsAreNamedAndSelectedByPointerAndKeys) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    r.open(EditorKind::Weapons);
    r.frame();
    const std::string first = formats::weapon_row_name(0);
    const std::string sixth = formats::weapon_row_name(5);
    ASSERT_TRUE(r.node(first));
    EXPECT_EQ(r.node(first)->second.selected, true);
    // The row is pressed by its name. Rows count from 0, so the sixth name selects row 5.
    r.act(sixth);
    EXPECT_EQ(r.shell->editors.scheme.page.selected_weapon_row, 5);
    r.frame();
    EXPECT_EQ(r.node(sixth)->second.selected, true);
    EXPECT_EQ(r.node(first)->second.selected, false);
    r.act(sixth, ui::action::kFocus);
    // The keys move the selection from the focused row: down from 5 to 6, End to the last row 37,
    // and PageUp back by eight rows to 29.
    r.key(ui::Key::ArrowDown);
    EXPECT_EQ(r.shell->editors.scheme.page.selected_weapon_row, 6);
    r.key(ui::Key::End);
    EXPECT_EQ(r.shell->editors.scheme.page.selected_weapon_row, 37);
    r.key(ui::Key::PageUp);
    EXPECT_EQ(r.shell->editors.scheme.page.selected_weapon_row, 29);
    EditorRig busy;
    busy.to_setup(option_defaults(), weapon_scheme(0));
    busy.open(EditorKind::Weapons);
    ASSERT_TRUE(busy.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
    busy.frame();
    EXPECT_FALSE(busy.enabled(first)) << "rows wait for the running job";
}

TEST(SchemeWindow, TheStatusLineShowsTheNoticeFirst) {
    EditorRig r;
    r.to_library();
    // The Library does not seed an editor, so the page opens without a record and the status line
    // asks for a scheme.
    r.open(EditorKind::Options);
    r.frame();
    EXPECT_TRUE(r.node("Choose a scheme below or use Default to begin."));
    r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    r.frame();
    EXPECT_TRUE(r.node("Edit the game options."));
    // A record the profile does not support (word 1 above its range).
    r.shell->schemes.options = content::OptionEditor::from_bytes(with_word(option_defaults(), 1, 120)).value();
    r.frame();
    EXPECT_TRUE(r.node("Some values are outside the supported profile; edits are retained."));
    // The record is still outside the profile, so both texts would apply at this point. The notice
    // must win and the diagnosis must not appear beside it.
    r.shell->schemes.notice = "Weapon changes applied for this run.";
    r.frame();
    EXPECT_TRUE(r.node("Weapon changes applied for this run."));
    EXPECT_FALSE(r.node("Some values are outside the supported profile; edits are retained."));
}

// The option page over records of both lengths: each kind of control, the
// values outside a control's reach, and word 31 of a legacy record.
TEST(SchemeOptionPage, EachWordGetsItsControl) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> record;
        std::vector<std::pair<std::string, std::string>> shown;  // a node's label (or text), its value
        std::vector<std::string> absent;
    };
    std::vector<std::uint8_t> legacy = option_defaults();
    // 131 bytes are 7 leading bytes and 31 words, numbered 0 to 30, so the record ends just before
    // word 31.
    legacy.resize(131);
    // Each of the three words is beyond its usual control: 7 has no name in the friction list, 2
    // is no check box state, and 120 lies above the turn time range. The page has to offer a way
    // to see or edit these values instead of hiding them.
    std::vector<std::uint8_t> custom = with_word(with_word(with_word(option_defaults(), 8, 7), 22, 2), 1, 120);
    for (const Case& c : std::vector<Case>{
             {"defaults",
              option_defaults(),
              {{"Turn time", ""}, {"Stockpiling", ""}, {"Kelbo selection index", "Player decides"}, {"60 ", ""}},
              {"Turn time value", "Initial hazards (0 Mines,1 OilDrums): unavailable in this profile"}},
             {"legacy",
              legacy,
              {{"Initial hazards (0 Mines,1 OilDrums): unavailable in this profile", ""}},
              {"Oil drums"}},
             {"custom",
              custom,
              {{"Friction selection", "7 (custom)"}, {"Stockpiling value", ""}, {"Turn time value", ""}},
              {}},
         }) {
        SCOPED_TRACE(c.name);
        EditorRig r;
        r.to_library();
        r.shell->schemes.options = content::OptionEditor::from_bytes(c.record).value();
        r.open(EditorKind::Options);
        r.frame();
        r.frame();
        for (const auto& [label, value] : c.shown) {
            const auto n = r.node(label);
            ASSERT_TRUE(n) << label;
            // An empty expected value means that the test checks the presence of the node and
            // nothing more.
            if (!value.empty()) {
                EXPECT_EQ(n->second.value, value) << label;
            }
        }
        for (const std::string& label : c.absent) EXPECT_FALSE(r.node(label)) << label;
    }
}

TEST(SchemeOptionPage, EditsAreOneStepEachAndRefusalsKeepTheDraft) {
    EditorRig r;
    r.to_library();
    r.shell->schemes.options = content::OptionEditor::from_bytes(with_word(option_defaults(), 1, 120)).value();
    r.open(EditorKind::Options);
    r.frame();
    // With 120 in the word the page offers a number field named "Turn time value" in place of the
    // slider. It refuses 200, and the draft keeps its 120 although that is outside the range as
    // well.
    r.set_value("Turn time value", 200);
    EXPECT_EQ(r.word(1), 120);
    EXPECT_EQ(r.shell->schemes.notice, "Option word 1: allowed input 15 through 90; previous draft retained.");
    r.set_value("Turn time value", 75);
    EXPECT_EQ(r.word(1), 75);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);
    r.frame();
    // The accepted 75 is inside the range, so the slider is back under its plain name and one
    // arrow press moves it to 76.
    r.act("Turn time", ui::action::kFocus);
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(r.word(1), 76);
    EXPECT_EQ(r.options().undo_drafts().size(), 2u);
    r.frame();
    r.act("Stockpiling");
    EXPECT_EQ(r.word(22), 1);
    EXPECT_EQ(r.options().undo_drafts().size(), 3u);
    // A legacy record refuses word 31, whatever the page offers.
    std::vector<std::uint8_t> legacy = option_defaults();
    legacy.resize(131);
    r.shell->schemes.options = content::OptionEditor::from_bytes(legacy).value();
    const content::OptionWordEdit hazards{31, 1};
    const auto refused = r.options().edit({&hazards, 1});
    // The refusal is checked on the editor itself, so it holds whichever control or caller sends
    // the edit.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "This legacy profile has no word31. Use the explicit frontend migration first.");
}

// The choice field lists the named values only; the current row changes
// nothing, another one is one step.
TEST(SchemeOptionPage, TheChoiceFieldPicksANamedValue) {
    EditorRig r;
    r.to_library();
    // The field shows 7 as a custom value, but the list it opens must not offer 7 as a row.
    r.shell->schemes.options = content::OptionEditor::from_bytes(with_word(option_defaults(), 8, 7)).value();
    r.open(EditorKind::Options);
    r.frame();
    r.act("Friction selection");
    r.frame();
    EXPECT_TRUE(r.node("Medium"));
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        EXPECT_NE(n.label, "7 (custom)") << "a value without a name has no row";
    r.act("Medium");
    // The row named Medium stands for the value 3, and picking it over 7 is a real change and so
    // one step.
    EXPECT_EQ(r.word(8), 3);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);
    r.frame();
    r.act("Friction selection");
    r.frame();
    // The word is already 3. Picking the same row again must leave the history at one step, or
    // undo would seem to do nothing.
    r.act("Medium");
    EXPECT_EQ(r.word(8), 3);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u) << "the current row is no step";
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
    r.frame();
    EXPECT_FALSE(r.enabled("Friction selection"));
}

// The kind must fit the payload, so weapon bytes need SchemeKind::Weapons while option records can
// rely on the default.
content::SchemeCopy copy_of(std::string name, std::vector<std::uint8_t> bytes,
                            content::SchemeKind kind = content::SchemeKind::Options) {
    return content::SchemeCopy::make(std::move(name), kind, std::move(bytes)).value();
}

// The drop-down's field shows the copy the draft is: the chosen one while it
// still holds the draft, else the first equal copy, else Custom; Delete…
// needs the loaded library and a shown copy.
TEST(SchemePresetRow, TheFieldShowsTheCopyTheDraftIs) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    EXPECT_TRUE(r.node("Custom"));
    EXPECT_FALSE(r.enabled("Delete…"));  // the library is not loaded
    EXPECT_TRUE(r.enabled("Save as…"));

    // Bravo and Calm both hold the default options, so the draft equals two copies at once. The
    // weapon copy also named Bravo shares the name but not the kind, and must not confuse the
    // option field.
    r.shell->schemes.library = content::SchemeLibrary{
        {copy_of("Bravo", option_defaults()), copy_of("Wind", with_word(option_defaults(), 1, 40)),
         copy_of("Bravo", weapon_scheme(1), content::SchemeKind::Weapons), copy_of("Calm", option_defaults())}};
    r.frame();
    EXPECT_TRUE(r.node("Bravo"));
    EXPECT_TRUE(r.enabled("Delete…"));
    // With this selection Calm is shown although Bravo comes first. Without a selection, the first
    // equal copy was taken.
    r.shell->schemes.selection = content::SchemeSelection{"Calm", content::SchemeKind::Options, option_defaults()};
    r.frame();
    EXPECT_TRUE(r.node("Calm"));
    r.act("Delete…");
    EXPECT_EQ(r.shell->editors.scheme.page.pending_scheme_delete, "Calm");
    // Cleared by hand so that the next frame does not open the delete question.
    r.shell->editors.scheme.page.pending_scheme_delete.reset();

    // The selection still names Calm, but its record no longer equals the draft. No copy matches
    // word 1 at 41, so the field falls back to Custom and there is nothing to delete.
    r.edit(1, 41);
    r.frame();
    EXPECT_TRUE(r.node("Custom"));
    EXPECT_FALSE(r.enabled("Delete…"));
}

TEST(SchemePresetRow, ChoosingACopyMakesItTheUndoableDraft) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    // Custom is what the field reads, so this press opens the drop-down. The next frame draws its
    // rows.
    r.act("Custom");
    r.frame();
    EXPECT_TRUE(r.node("No saved schemes. Use Default or open Scheme files and tools."));
    r.key(ui::Key::Escape);

    const std::vector<std::uint8_t> wind = with_word(option_defaults(), 1, 40);
    r.shell->schemes.library = content::SchemeLibrary{{copy_of("Wind", wind)}};
    r.edit(1, 41);  // saved copies stay choosable over unapplied edits
    r.frame();
    r.act("Custom");
    r.frame();
    r.act("Wind");
    EXPECT_EQ(r.options().draft(), wind);
    // The edit to 41 is one step and taking over Wind is another. The chosen copy does not wipe
    // the history, so the edit can still be brought back.
    EXPECT_EQ(r.options().undo_drafts().size(), 2u);
    EXPECT_EQ(r.shell->schemes.notice, "Scheme selected as an undoable draft. Apply to use it.");
    ASSERT_TRUE(r.shell->schemes.selection);
    EXPECT_EQ(r.shell->schemes.selection->name, "Wind");
    r.frame();
    EXPECT_TRUE(r.node("Wind"));
}

// The drop-down lists the folder's supplied files (disabled over unapplied
// edits) and lists them again from another folder once that one is installed.
TEST(SchemePresetRow, SuppliedFilesFollowTheFolderInUse) {
    EditorRig r;
    r.adopt_folder("first", {{"Options/Calm.opt", option_defaults()}});
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    r.act("Custom");
    r.frame();
    EXPECT_TRUE(r.enabled("Options/Calm.opt"));
    r.key(ui::Key::Escape);

    // The second folder becomes the one in use. If the list were kept from the first, it would
    // offer a file that this folder does not have.
    r.adopt_folder("second", {{"Options/Wild.opt", option_defaults()}});
    r.edit(1, 41);
    r.frame();
    r.act("Custom");
    r.frame();
    EXPECT_FALSE(r.node("Options/Calm.opt"));
    ASSERT_TRUE(r.node("Options/Wild.opt"));
    EXPECT_FALSE(r.enabled("Options/Wild.opt")) << "unapplied edits";
    r.key(ui::Key::Escape);
    // Undo makes the draft equal to the saved record again, and this alone makes the supplied file
    // choosable.
    r.options().undo();
    r.frame();
    r.act("Custom");
    r.frame();
    r.act("Options/Wild.opt");
    EXPECT_EQ(r.shell->schemes.notice, "Loading supplied scheme…");
    // Choosing the file starts a job that this test leaves waiting, so the notice tells of loading
    // and the draft has not been replaced yet.
    EXPECT_FALSE(r.jobs_idle());
}

TEST(SchemePresetRow, DefaultAndSaveAsFollowTheEditorAndTheWeaponDefaults) {
    EditorRig r;
    // The setup's word 1 is 40, not the default, so pressing Default makes a visible change to the
    // draft.
    r.to_setup(with_word(option_defaults(), 1, 40), weapon_scheme(2));
    r.open(EditorKind::Options);
    r.frame();
    r.act("Default");
    EXPECT_EQ(r.options().draft(), option_defaults());
    EXPECT_EQ(r.shell->schemes.notice, "Original defaults selected. Apply to use them.");
    r.act("Save as…");
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open);
    // Closed by hand, so the dialog is not in the way when the weapon editor opens.
    r.shell->editors.scheme.page.save_as_open = false;

    r.shell->go_back();
    r.open(EditorKind::Weapons);
    r.frame();
    EXPECT_FALSE(r.enabled("Default"));  // no original weapon defaults imported
    const auto d = r.node("Default");
    ASSERT_TRUE(d);
    // The disabled button carries its reason as its description, so a user can learn why it does
    // not work.
    EXPECT_EQ(d->second.description, "Original weapon defaults have not been imported yet. Choose a supplied scheme.");
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
    r.frame();
    EXPECT_FALSE(r.enabled("Save as…"));  // busy
}

// A press and release at a point of the window.
std::vector<ui::Event> press_at(ui::Pos2 at) {
    // The pointer is moved to the place first, then pressed and released there, all in one frame.
    return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
            ui::Event::button(at, ui::PointerButton::Primary, false)};
}
// A point near the top left corner of the window, outside the dialogs that these tests open.
constexpr ui::Pos2 kOutside{4.0f, 4.0f};

// Runs the started job, applies its result and draws the next frame.
void finish_job(EditorRig& r) {
    r.spawner.run_next();
    // Running the job only produces its result. The shell's state changes when the result is
    // polled, which is why the poll stands between the run and the frame.
    r.shell->poll_data_jobs(r.ctx);
    r.frame();
}

// Save as…: the name's bounds, a save that first loads the library, then
// Replace asked for a saved name, Keep leaving the library, Replace saving.
TEST(SchemeSaveAsDialog, SavesAUserCopyAndAsksBeforeReplacingOne) {
    EditorRig r(true);
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    finish_job(r);  // the library asked for once a run: none yet
    ASSERT_TRUE(r.shell->schemes.library);
    r.act("Save as…");
    r.frame();
    // Lengths 0 and 21 lie just outside the allowed one to twenty characters on either side.
    for (const std::string& name : {std::string(), std::string(21, 'a')}) {
        r.shell->schemes.scheme_copy_name = name;
        r.frame();
        EXPECT_FALSE(r.enabled("Save user scheme")) << name;
        EXPECT_TRUE(
            r.node("Enter a scheme name of one to twenty characters. Longer names can be saved in Scheme "
                   "files and tools."));
    }
    r.shell->schemes.scheme_copy_name = "Calm";
    r.frame();
    r.act("Save user scheme");
    r.frame();
    EXPECT_FALSE(r.shell->editors.scheme.page.save_as_open);  // the save started
    finish_job(r);
    ASSERT_EQ(r.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(r.shell->schemes.notice,
              "Complete user schemes saved for restart. Match selection is unchanged until Apply.");

    // Changes the draft after the first save, so the stored payload shows afterwards whether it
    // was kept or replaced.
    r.edit(1, 44);
    r.frame();
    r.act("Save as…");
    r.frame();
    // The case differs from the saved Calm, yet it counts as the same name and leads to the
    // question instead of a second copy.
    r.shell->schemes.scheme_copy_name = "CALM";
    r.frame();
    r.act("Save user scheme");
    r.frame();
    EXPECT_TRUE(r.node("Replace saved user scheme CALM?"));
    r.act("Keep existing user scheme");
    r.frame();
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open);
    // Keep must leave the first payload untouched. The save-as dialog stays open, so another name
    // could still be given.
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, option_defaults());
    r.act("Save user scheme");
    r.frame();
    r.act("Replace saved user scheme");
    finish_job(r);
    // Still one copy: the new payload took the place of the old one and was not added beside it.
    ASSERT_EQ(r.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, r.options().draft());
    EXPECT_FALSE(r.shell->editors.scheme.page.save_as_open);
}

TEST(SchemeSaveAsDialog, CancelDuringTheSavesLibraryLoadStopsIt) {
    EditorRig r(true);
    r.to_setup();
    r.open(EditorKind::Options);
    // Marks the load of the library as already asked for, so the frames do not start one. The
    // library is then still absent when the save is requested, and the save has to load it first
    // to check the names.
    r.pages->scheme_host.library_load_started = true;
    r.frame();
    r.act("Save as…");
    r.frame();
    r.act("Save user scheme");
    r.frame();
    EXPECT_EQ(r.shell->schemes.notice, "Checking saved scheme names before saving…");
    r.act("Cancel save");
    // Cancel has to undo the whole request: the waiting flag, the pending operation and the
    // dialog. The focus is sent back to the button that opened it.
    EXPECT_FALSE(r.shell->schemes.save_waiting_for_library);
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);
    EXPECT_FALSE(r.shell->editors.scheme.page.save_as_open);
    EXPECT_TRUE(r.shell->editors.scheme.page.focus_save_as);
}

TEST(SchemeSaveAsDialog, EscapeClosesOnlyTheReservedNameMessage) {
    EditorRig r;
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    // The table must exist before its entry is written. Its text "Standard" becomes a reserved
    // name for user copies, and the test types it in capitals to show that case does not matter.
    assets->base_table.emplace();
    (*assets->base_table)[99] = "Standard";
    r.shell->frontend.panel.bundle = assets;
    r.to_setup(option_defaults(), weapon_scheme(2));
    r.open(EditorKind::Weapons);
    r.frame();
    r.act("Save as…");
    r.frame();
    r.shell->schemes.scheme_copy_name = "STANDARD";
    r.frame();
    r.act("Save user scheme");
    r.frame();
    EXPECT_TRUE(r.node("Scheme name unavailable"));
    // The flag is set while the message stands and cleared when it closes, so a sound goes with
    // each new refusal and not with each frame.
    EXPECT_TRUE(r.shell->schemes.scheme_name_cue_played);
    EXPECT_TRUE(r.jobs_idle());  // nothing saved
    r.key(ui::Key::Escape);
    r.frame();
    EXPECT_FALSE(r.node("Scheme name unavailable"));
    EXPECT_FALSE(r.shell->schemes.scheme_name_cue_played);  // armed again
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open);
    // A press outside both closes only the message too.
    r.act("Save user scheme");
    r.frame();
    r.frame();
    ASSERT_TRUE(r.node("Scheme name unavailable"));
    // The press lies outside the message and outside the save-as dialog beneath it. The message
    // alone may take it, otherwise a single press would close both.
    r.frame(press_at(kOutside));
    EXPECT_FALSE(r.shell->schemes.scheme_name_cue_played);
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open);
}

// The save-as controls stand where the original template places them (the
// built-in rectangles without one), and the name field takes the focus.
TEST(SchemeSaveAsDialog, ControlsStandWhereTheTemplatePlacesThem) {
    using frontend_menu::DialogRect;
    // Gives the distance from the left edge of the name field to the left edge of the save button,
    // positive when the button stands to the right. It returns a value, so it cannot use a fatal
    // assertion. It records the failure and returns 0, which matches neither expected distance,
    // before a missing bound is read.
    const auto gap = [](EditorRig& r) {
        const auto field = r.control("Scheme user-copy name", ui::Role::TextField);
        const auto ok = r.node("Save user scheme");
        EXPECT_TRUE(field && ok && field->second.bounds && ok->second.bounds);
        if (!field || !ok || !field->second.bounds || !ok->second.bounds) return 0.0;
        EXPECT_TRUE(r.focused("Scheme user-copy name"));
        return ok->second.bounds->left - field->second.bounds->left;
    };
    {
        EditorRig r;
        r.to_setup();
        r.open(EditorKind::Options);
        r.frame();
        r.act("Save as…");
        r.frame();
        r.frame();
        // Across, 134 units come out at 201 and 7 units at 11, one and a half times the number and
        // rounded. The button thus stands 190 to the right of the field.
        EXPECT_DOUBLE_EQ(gap(r), 201.0 - 11.0);  // 134 and 7 dialog units across
    }
    EditorRig r;
    frontend_menu::DialogTemplate t;
    t.rect = DialogRect{0, 0, 240, 60};
    // This template exchanges the two places: the name field, control 2245, moves to 134 and the
    // save button, control 1, to 7. The distance turns to -190, which could not happen if the
    // built-in rectangles were still in use.
    t.control_rects = {{2245, DialogRect{134, 7, 92, 14}}, {1, DialogRect{7, 24, 75, 14}}};
    frontend_menu::MenuAssets assets;
    assets.dialogs = frontend_menu::DialogMap{{194, t}};
    r.shell->frontend.panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
    r.to_setup();
    r.open(EditorKind::Options);
    r.frame();
    r.act("Save as…");
    r.frame();
    r.frame();
    EXPECT_DOUBLE_EQ(gap(r), 11.0 - 201.0);
}

// The press that opened the dialog does not close it; one outside it later
// cancels it, and one outside the replace question keeps the saved copy.
TEST(SchemeSaveAsDialog, APressOutsideCancelsFromTheSecondFrame) {
    EditorRig r(true);
    r.to_setup();
    r.open(EditorKind::Options);
    // Keeps the frames from starting a library load. The library is put in directly below, and the
    // last check relies on no job having been started.
    r.pages->scheme_host.library_load_started = true;
    r.shell->schemes.library = content::SchemeLibrary{{copy_of("Calm", with_word(option_defaults(), 1, 40))}};
    r.frame();
    // Opened by hand so that the very first frame of the dialog receives the press. A press on the
    // button would have used up that frame.
    r.shell->editors.scheme.page.save_as_open = true;
    r.frame(press_at(kOutside));
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open) << "the opening frame";
    r.frame(press_at(kOutside));
    EXPECT_FALSE(r.shell->editors.scheme.page.save_as_open);
    EXPECT_TRUE(r.shell->editors.scheme.page.focus_save_as);

    r.frame();
    r.act("Save as…");
    r.shell->schemes.scheme_copy_name = "calm";
    r.frame();
    r.act("Save user scheme");
    r.frame();
    ASSERT_TRUE(r.node("Replace saved user scheme calm?"));
    r.frame(press_at(kOutside));
    // The press outside counts as Keep: the pending replacement is forgotten, no job starts, and
    // Calm still holds word 1 at 40.
    EXPECT_FALSE(r.shell->schemes.pending_replace);
    EXPECT_TRUE(r.shell->editors.scheme.page.save_as_open) << "only the question closed";
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, with_word(option_defaults(), 1, 40));
    EXPECT_TRUE(r.jobs_idle());
}

TEST(SchemeDeleteDialog, AsksThenSavesTheLibraryWithoutTheCopy) {
    EditorRig r(true);
    r.to_setup();
    r.open(EditorKind::Options);
    r.pages->scheme_host.library_load_started = true;
    r.shell->schemes.library = content::SchemeLibrary{{copy_of("Calm", option_defaults())}};
    r.frame();
    // The button is enabled because the draft equals Calm, so Calm is the copy shown and the one
    // that the question names.
    r.act("Delete…");
    r.frame();
    EXPECT_TRUE(r.node("Delete saved user scheme Calm?"));
    r.act("Keep scheme");
    // Keep forgets the name and sends the focus back to the button, so the question can be asked
    // again from the start.
    EXPECT_TRUE(r.shell->editors.scheme.page.focus_delete);
    EXPECT_FALSE(r.shell->editors.scheme.page.pending_scheme_delete);
    r.frame();
    r.act("Delete…");
    r.frame();
    r.act("Delete saved scheme");
    EXPECT_EQ(r.shell->schemes.notice, "Saving the updated user scheme library…");
    // The deletion is a save of the shortened library. The copy is gone from the list once that
    // job has run and its result has been polled.
    finish_job(r);
    EXPECT_TRUE(r.shell->schemes.library->copies.empty());
    EXPECT_TRUE(r.node("Custom"));
}

// The scheme files and tools window opened from the host's strip.
void open_tools(EditorRig& r) {
    r.frame();
    r.act("Scheme files and tools");
    r.frame();
    r.frame();  // its second frame, in which it fits its content
}

// A supplied file is read by the name in the field, chosen from the list or
// typed over it; the read is undoable and none starts over unapplied edits.
TEST(SchemeToolsWindow, OpensTheSuppliedFileTheFieldNames) {
    EditorRig r;
    r.adopt_folder("game", {{"Options/Calm.opt", with_word(option_defaults(), 1, 40)},
                            {"Options/Wild.opt", with_word(option_defaults(), 1, 50)}});
    r.to_setup();
    r.open(EditorKind::Options);
    open_tools(r);
    ASSERT_TRUE(r.node("Open options scheme"));
    // A press in the list does no more than put the name into the field. The reading starts with
    // the button below.
    r.act("Options/Calm.opt");
    EXPECT_EQ(r.shell->editors.scheme.page.option_file_name, "Options/Calm.opt");
    r.shell->editors.scheme.page.option_file_name = "Options/Wild.opt";
    r.frame();
    r.act("Open supplied scheme");
    EXPECT_EQ(r.shell->schemes.notice, "Loading complete supplied scheme…");
    r.frame();
    EXPECT_TRUE(r.node("Cancel scheme operation"));
    finish_job(r);
    // 50 is the word of the Wild file. Had the list press decided, the word would be Calm's 40.
    EXPECT_EQ(r.word(1), 50);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);

    // The new edit is not applied, so both ways of bringing in another document close and the
    // window says what to do first.
    r.edit(1, 41);
    r.frame();
    EXPECT_FALSE(r.enabled("Open supplied scheme"));
    EXPECT_FALSE(r.enabled("Import legacy user copy"));
    EXPECT_TRUE(r.node("Keep, undo or discard current edits before importing another document."));
    r.act("Return to options");
    EXPECT_FALSE(r.shell->editors.scheme.page.scheme_tools_open);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.focused("Scheme files and tools"));
}

// Without game data nothing supplied opens; the saved copies wait for the
// library, then each one is a preset of the window's kind.
TEST(SchemeToolsWindow, SavedCopiesBecomeUndoablePresets) {
    EditorRig r;
    r.to_setup();
    r.open(EditorKind::Options);
    open_tools(r);
    EXPECT_TRUE(
        r.node("Choose original data in Settings to open a supplied scheme. Saved user copies are available below."));
    // With a name in the field, the absence of game data is what keeps the button disabled, not an
    // empty field.
    r.shell->editors.scheme.page.option_file_name = "Options/Calm.opt";
    r.frame();
    EXPECT_FALSE(r.enabled("Open supplied scheme"));
    EXPECT_TRUE(r.node("Reload the saved scheme library to list user copies. Your current draft is retained."));

    const std::vector<std::uint8_t> calm = with_word(option_defaults(), 1, 40);
    r.shell->schemes.library = content::SchemeLibrary{
        {copy_of("Calm", calm), copy_of("Arsenal", weapon_scheme(1), content::SchemeKind::Weapons)}};
    r.frame();
    // The window belongs to the options, so the weapon copy in the same library must not be
    // offered as a preset.
    EXPECT_FALSE(r.node("Use preset Arsenal"));
    r.act("Use preset Calm");
    EXPECT_EQ(r.options().draft(), calm);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);
    EXPECT_EQ(r.shell->schemes.notice, "User scheme selected as an undoable draft. Apply to use it.");
    ASSERT_TRUE(r.shell->schemes.selection);
    // The copy is remembered as the selection, so the drop-down can go on showing this one while
    // the draft equals it.
    EXPECT_EQ(r.shell->schemes.selection->name, "Calm");
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.shell->editors.scheme.page.scheme_tools_open);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.focused("Scheme files and tools"));
}

// Cancel stops the library load a save waits for, and forgets the save.
TEST(SchemeToolsWindow, CancelStopsTheLoadASaveWaitsFor) {
    EditorRig r(true);
    r.to_setup();
    r.open(EditorKind::Options);
    r.pages->scheme_host.library_load_started = true;
    open_tools(r);
    EXPECT_FALSE(r.node("Cancel scheme operation"));
    r.shell->schemes.scheme_copy_name = "Calm";
    // The library is not loaded, so the save starts the load and waits behind it to compare names.
    r.act("Save user scheme copy");
    EXPECT_EQ(r.shell->schemes.notice, "Checking saved scheme names before saving…");
    r.frame();
    r.act("Cancel scheme operation");
    EXPECT_FALSE(r.shell->schemes.save_waiting_for_library);
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);
    // The cancelled job still runs to its end here. Its result has to be dropped on arrival, or
    // the load would install a library after the user stopped it.
    finish_job(r);
    EXPECT_FALSE(r.shell->schemes.library) << "the cancelled load installs nothing";
    EXPECT_TRUE(r.shell->editors.scheme.page.scheme_tools_open);
}

// The raw words of a legacy 131-byte record: word 31 is absent until the
// migration, which is one undoable step; the frontend defaults over an
// equal draft are none.
TEST(SchemeRawOptionWords, ShowEditAndMigrateTheRecord) {
    EditorRig r;
    r.to_library();
    std::vector<std::uint8_t> legacy = option_defaults();
    legacy.resize(131);
    r.shell->schemes.options = content::OptionEditor::from_bytes(legacy).value();
    r.open(EditorKind::Options);
    open_tools(r);
    r.act("Additional retained fields");
    r.frame();
    const auto word_field = [&](std::size_t w) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        // The text after the number keeps the search exact: "OPT word 1 / control" does not match
        // the descriptions of words 10 to 19.
        const std::string prefix = fmt::format("OPT word {} / control 0x", w);
        for (const auto& [id, n] : r.last.accessibility_update->nodes)
            if (n.description && n.description->starts_with(prefix)) return std::pair{id, n};
        return std::nullopt;
    };
    const auto first = word_field(1);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->second.description->ends_with(
        ". Unedited raw values stay exact; units/effects are only those recovered in OPTION_PROJECTION."))
        << *first->second.description;
    EXPECT_NE(first->second.description->find("; verified input "), std::string::npos);
    EXPECT_FALSE(word_field(31));
    EXPECT_TRUE(
        r.node("Absent in the checked profile. Legacy word31 requires explicit migration; unknown profiles "
               "stay lossless and diagnostic."));
    r.frame({ui::Event{ui::Event::AccessibilityAction{{first->first, ui::action::kSetValue, 45.0}}}});
    EXPECT_EQ(r.word(1), 45);
    EXPECT_EQ(r.options().undo_drafts().size(), 1u);

    r.act("Migrate legacy options to frontend profile");
    // Migration adds the four bytes of word 31, from 131 to 135, with the value 0. The earlier
    // edit of word 1 has to come through unchanged.
    ASSERT_EQ(r.options().draft().size(), 135u);
    EXPECT_EQ(r.word(31), 0);
    EXPECT_EQ(r.word(1), 45);
    r.frame();
    EXPECT_TRUE(word_field(31));
    // One undo takes back the migration as a whole, and the record is 131 bytes long again.
    r.options().undo();
    EXPECT_EQ(r.options().draft().size(), 131u);

    r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    r.frame();
    // The draft already equals the defaults, so the preset changes nothing and must not leave an
    // empty step in the history.
    r.act("Frontend defaults preset");
    EXPECT_TRUE(r.options().undo_drafts().empty());
}

// The weapon draft's retained fields are its rows' raw words, edited into
// the draft as one undoable step.
TEST(SchemeRawWeaponWords, TheToolsWindowShowsAndEditsTheSelectedRow) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(2));
    r.open(EditorKind::Weapons);
    ASSERT_TRUE(r.shell->schemes.weapons);
    open_tools(r);
    r.act("Additional retained fields");
    r.frame();
    // The numeric value picks out the editable field and passes over a text with the same label.
    const auto field = [&](std::string_view label) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        for (const auto& [id, n] : r.last.accessibility_update->nodes)
            if (n.label == label && n.numeric_value) return std::pair{id, n};
        return std::nullopt;
    };
    const auto stock = field("Initial stock");
    ASSERT_TRUE(stock) << "the selected row's words are listed";
    // Row 0 is selected and its Initial stock is 1, so 3 is a real change and gives one step.
    r.frame({ui::Event{ui::Event::AccessibilityAction{{stock->first, ui::action::kSetValue, 3.0}}}});
    EXPECT_EQ(r.weapons().undo_drafts().size(), 1u);
    EXPECT_TRUE(r.weapons().changed());
}

// The weapon fields page draws into the weapon window's field area: the
// weapon templates come with this bundle.
void install_weapon_templates(EditorRig& r, frontend_menu::DialogMap dialogs) {
    frontend_menu::MenuAssets assets;
    assets.dialogs = std::move(dialogs);
    // The new bundle takes the place of the one before, so other menu assets set earlier are gone.
    // Tests install it before the frame that should show it.
    r.shell->frontend.panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
}

std::int32_t weapon_word_of(EditorRig& r, std::uint8_t row, std::uint8_t word) {
    return weapon_word(r.weapons().draft(), row, word);
}

// Without templates the built-in fields: a slider edit is one step, and a
// value outside the slider's range stays until the user moves it.
TEST(SchemeWeaponPage, BuiltInFieldsEditTheirWords) {
    EditorRig r;
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(1);
    scheme.rows[8][34] = 300;  // above Bounce value's 90
    r.to_setup(option_defaults(), testkit::wepfile(scheme));
    r.open(EditorKind::Weapons);
    r.frame();
    EXPECT_TRUE(
        r.node("Original weapon-page resources are missing from this import. Reimport frontend artwork or "
               "supply an updated data-only bundle in Settings. Your edits are retained."));
    ASSERT_TRUE(r.control("Initial stock", ui::Role::Slider));
    EXPECT_EQ(r.control("Initial stock", ui::Role::Slider)->second.numeric_value, 1.0);
    // The built-in page lists the fields that suit the selected row, so a slider can be absent
    // although the word itself is in the record.
    EXPECT_FALSE(r.control("Homing delay", ui::Role::Slider)) << "row 0 has no homing";
    r.act_on("Weapon delay", ui::Role::Slider, ui::action::kFocus);
    // One press moves word 1 of row 0 from 1 to 2 and is one undo step.
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(weapon_word_of(r, 0, 1), 2);
    EXPECT_EQ(r.weapons().undo_drafts().size(), 1u);

    r.act(formats::weapon_row_name(8));
    r.frame();
    ASSERT_TRUE(r.control("Bounce value", ui::Role::Slider));
    // The slider ends at 90, so writing its shown position back while drawing would lose the 300.
    // The word may change only when the user moves the slider.
    EXPECT_EQ(weapon_word_of(r, 8, 34), 300) << "drawing keeps the imported word";
    r.act_on("Bounce value", ui::Role::Slider, ui::action::kFocus);
    r.key(ui::Key::ArrowLeft);
    EXPECT_LE(weapon_word_of(r, 8, 34), 90) << "moved, the slider writes a value of its range";
    EXPECT_EQ(r.weapons().undo_drafts().size(), 2u);
    r.frame();
    // An empty notice shows that neither edit was refused on its way into the draft.
    EXPECT_TRUE(r.shell->schemes.notice.empty()) << r.shell->schemes.notice;

    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
    r.frame();
    EXPECT_TRUE(r.control("Bounce value", ui::Role::Slider)->second.disabled);
}

// Check boxes show the states their template control has; a word no box
// can show (above the count, or negative) is edited as its raw bits.
TEST(SchemeWeaponPage, CheckBoxesAndTheirRawWords) {
    using frontend_menu::DialogRect;
    // Builds the same small template for each case. What varies is the number of states given to
    // check box 5016.
    const auto dialog = [](std::uint8_t states) {
        frontend_menu::DialogTemplate t;
        t.control_rects = {{5015, DialogRect{0, 0, 60, 8}}, {5016, DialogRect{0, 0, 10, 10}}};
        t.check_states = {{5016, states}};
        return t;
    };
    struct Case {
        std::uint8_t states;
        std::int32_t value;
        std::optional<std::int32_t> after_click;  // none: the raw field
    };
    // A click goes to the next state and starts again after the last: with two states 0 becomes 1
    // and 1 becomes 0, with three states 1 becomes 2 and 2 becomes 0. The word 2 in a box of two
    // states, and -1 in a box of three, are states that the box does not have, so the raw field is
    // expected.
    for (const Case& c : std::vector<Case>{{2, 0, 1}, {2, 1, 0}, {3, 1, 2}, {3, 2, 0}, {2, 2, {}}, {3, -1, {}}}) {
        SCOPED_TRACE(::testing::Message() << int(c.states) << " states, word " << c.value);
        EditorRig r;
        testkit::WepFile scheme;
        for (auto& row : scheme.rows) row.fill(1);
        scheme.rows[0][3] = c.value;
        r.to_setup(option_defaults(), testkit::wepfile(scheme));
        install_weapon_templates(r, {{4900, dialog(c.states)}});
        r.open(EditorKind::Weapons);
        r.frame();
        EXPECT_FALSE(r.node("Original weapon-page resources are missing", true));
        if (c.after_click) {
            const auto box = r.control("Unidentified control word3", ui::Role::CheckBox);
            ASSERT_TRUE(box);
            // A plain on or off can be checked for the words 0 and 1. The third state, word 2, is
            // left to the click below.
            if (c.value < 2) {
                EXPECT_EQ(box->second.toggled, c.value == 1);
            }
            r.act_on("Unidentified control word3", ui::Role::CheckBox);
            EXPECT_EQ(weapon_word_of(r, 0, 3), *c.after_click);
            continue;
        }
        EXPECT_FALSE(r.control("Unidentified control word3", ui::Role::CheckBox));
        EXPECT_TRUE(r.node("?"));
        ASSERT_TRUE(r.node("Checkbox word3 (raw bits)"));
        // The raw field takes 7, which is beyond the states of either box, because it edits the
        // bits and not a state.
        r.set_value("Checkbox word3 (raw bits)", 7);
        EXPECT_EQ(weapon_word_of(r, 0, 3), 7);
    }
}

TEST(SchemeWeaponPage, ABrokenTemplateShowsOnlyWhy) {
    EditorRig r;
    r.to_setup(option_defaults(), weapon_scheme(0));
    frontend_menu::DialogTemplate broken;
    broken.control_rects = {{5000, {0, 0, 60, 8}}, {5001, {0, 0, 60, 8}}, {5002, {0, 0, 60, 8}}};
    install_weapon_templates(r, {{4900, broken}});
    r.open(EditorKind::Weapons);
    r.frame();
    EXPECT_TRUE(r.node("Original weapon template uses an unsupported control arrangement."));
    // A template that cannot be used is not the same as none: the built-in fields must not appear
    // in its place, and the message stands alone.
    EXPECT_FALSE(r.control("Initial stock", ui::Role::Slider));
    // Another row without a template still edits.
    r.act(formats::weapon_row_name(1));
    r.frame();
    // The bundle has no template for this row's page, so the built-in fields are drawn and the
    // broken page does not block the other rows.
    EXPECT_TRUE(r.control("Initial stock", ui::Role::Slider));
}

}  // namespace
}  // namespace kx::client::scheme_editor
