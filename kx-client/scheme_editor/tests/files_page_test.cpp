// The plain scheme files page through the hub's editor screen: the page
// without an editor of each kind, Load and what it needs, a refused read,
// the stale operation's text, Undo and Redo, the diagnostic line, and the
// user-copy section's actions, presets and Cancel.
#include "kx/client/scheme_editor/files_page.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/hub_page.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::scheme_editor {
namespace {

using shell::EditorKind;

// Copies the bytes into a vector of its own, because the options object they belong to is a local
// that ends with the call. The tests use the result both as a starting scheme and as the value to
// compare drafts with.
std::vector<std::uint8_t> files_option_defaults() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

// Drives the real shell and hub page with no window and no running threads: jobs wait in the
// manual spawner, and the tests find widgets through the accessibility tree of the last frame. The
// order of the fields matters, because the shell is built from the folder, the fakes and the
// spawner, and must be destroyed before them.
struct SchemeFilesRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    source::worker_testing::ManualSpawner jobs;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;

    // With game_data false the constructor stops before data_directory is set, which is the state
    // of a client that has found no game.
    explicit SchemeFilesRig(bool game_data = true) {
        dir.mkdir("storage");
        auto env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.spawner = jobs.spawner();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        // The lookups below read last.accessibility_update without testing it, so the tree has to
        // be switched on before the first frame.
        ctx.set_accessibility_active(true);
        if (!game_data) return;
        const auto options = files_option_defaults();
        dir.write("game/User/Schemes/Calm.opt", std::string(options.begin(), options.end()));
        const auto weapons = testkit::wepfile(testkit::WepFile{});
        dir.write("game/User/Schemes/Heavy.WEP", std::string(weapons.begin(), weapons.end()));
        dir.write("game/User/Schemes/Nested.wep/readme.txt", "x");  // a folder, whatever its name
        // Opened after the writes, so all three entries are already in the folder it reads.
        auto index = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
        // An EXPECT, since the ASSERT macros return from the function and cannot stand in a
        // constructor.
        EXPECT_TRUE(index.has_value());
        shell->data_directory = *index;
    }
    // Takes the steps a player takes to reach the editor, in the order the shell needs them. A
    // failed ASSERT leaves only this helper, so the calling test still runs on.
    void open(EditorKind kind) {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(kind));
    }
    // Draws the page once with the given events and replaces last. Any node pointer taken from the
    // previous frame is invalid afterwards.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        // Clicks go to the positions the tree reports, so a widget must lie inside this rectangle
        // to be hit. The height of 4000 leaves room for a long page.
        raw.screen_rect = {{0, 0}, {1000, 4000}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::original_hub_page(*shell, u, false); });
    }
    // A match on label wins over a match on value, wherever the two stand in the tree. The second
    // pass finds nodes that carry their text as a value. The pointer is good only until the next
    // frame().
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.value == label) return &n;
        return nullptr;
    }
    // The field the label names.
    std::optional<ui::Pos2> field_of(std::string_view label) const {
        std::optional<ui::Id> caption;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || n.value == label) caption = id;
        if (!caption) return std::nullopt;
        // The caption itself takes no input, so the search goes on to the node that lists the
        // caption's id in labelled_by. The point returned is 3 in from the corner: bounds starting
        // at 100, 200 give 103, 203.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (std::ranges::find(n.labelled_by, *caption) != n.labelled_by.end() && n.bounds)
                return ui::Pos2{static_cast<float>(n.bounds->left + 3), static_cast<float>(n.bounds->top + 3)};
        return std::nullopt;
    }
    bool shows(std::string_view label) const { return node(label) != nullptr; }
    // A missing widget also counts as not enabled, so a false result alone does not prove that the
    // widget is on the page.
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n != nullptr && !n->disabled;
    }
    // Draws a fresh frame for current bounds, then sends press and release in separate frames.
    // What the click changes may reach the tree only in a later frame, so tests call frame() again
    // before they look for it.
    void click(std::string_view label) {
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        ASSERT_TRUE(n->bounds);
        // Computed before the next frame(), which replaces the tree n points into.
        const ui::Pos2 p{static_cast<float>(n->bounds->left + 3), static_cast<float>(n->bounds->top + 3)};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    // The running job done and its result handed to the pages.
    void finish_job() {
        // The spawner holds the job until here, so a test can look at the busy page between the
        // click and this call.
        jobs.run_next();
        desktop::testing::wait_for_job(*shell, ctx);
        frame();
    }
    std::string& notice() { return shell->schemes.notice; }
};

TEST(SchemeFilesPage, WithoutAnEditorOfEachKind) {
    for (const EditorKind kind : {EditorKind::Options, EditorKind::Weapons}) {
        const bool options = kind == EditorKind::Options;
        SchemeFilesRig r;
        r.open(kind);
        r.frame();
        EXPECT_TRUE(r.shows(options ? "Options schemes" : "Weapon schemes"));
        EXPECT_TRUE(r.shows("Choose a checked supplied scheme or a saved user copy."));
        // Expected on the options page and expected to be absent on the weapon page.
        EXPECT_EQ(r.shows("New frontend default options"), options);
        EXPECT_FALSE(r.shows("Undo"));
        EXPECT_FALSE(r.shows(options ? "Apply option changes" : "Apply weapon changes"));
        // Save and Export need an editor; Reload and Import do not.
        EXPECT_FALSE(r.enabled("Save user scheme copy"));
        EXPECT_FALSE(r.enabled("Export legacy user copy"));
        EXPECT_TRUE(r.enabled("Reload saved scheme library"));
        EXPECT_TRUE(r.enabled("Import legacy user copy"));
    }
    SchemeFilesRig r;
    r.open(EditorKind::Options);
    // A marker text: creating the default scheme must leave the notice alone.
    r.notice() = "Kept.";
    r.click("New frontend default options");
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.shell->schemes.options->draft(), files_option_defaults());
    // The new scheme is a fresh editor, not an edit of an earlier one, so there is nothing to
    // undo. Apply is enabled all the same.
    EXPECT_TRUE(r.shell->schemes.options->undo_drafts().empty());
    EXPECT_EQ(r.notice(), "Kept.");
    r.frame();
    EXPECT_FALSE(r.enabled("Undo"));
    EXPECT_TRUE(r.enabled("Apply option changes"));
    EXPECT_FALSE(r.shows("Choose a checked supplied scheme or a saved user copy."));
}

// Load needs game data, an idle worker and no unapplied changes; a started
// read says so and its result becomes the draft; a refused one shows why.
TEST(SchemeFilesPage, LoadAndWhatItNeeds) {
    {
        SchemeFilesRig r(false);
        r.open(EditorKind::Options);
        // The file name is filled in so that an empty name cannot be what keeps the button
        // disabled.
        r.shell->editors.scheme.page.option_file_name = "User/Schemes/Calm.opt";
        r.frame();
        EXPECT_FALSE(r.enabled("Load option scheme")) << "no game data";
    }
    SchemeFilesRig r;
    r.open(EditorKind::Options);
    auto changed = files_option_defaults();
    changed[7 + 4] = 40;  // word 1, the turn time
    // The editor opens on a turn time of 40 rather than on the plain defaults, which are what
    // Calm.opt holds.
    r.shell->schemes.options = content::OptionEditor::from_bytes(changed).value();
    r.shell->editors.scheme.page.option_file_name = "User/Schemes/Calm.opt";
    r.frame();
    EXPECT_TRUE(r.enabled("Load option scheme"));
    // Word 1 becomes 41 while the applied scheme still has 40, and that difference is what
    // switches Load off.
    const content::OptionWordEdit edit{1, 41};
    ASSERT_TRUE(r.shell->schemes.options->edit({&edit, 1}));
    r.frame();
    EXPECT_FALSE(r.enabled("Load option scheme")) << "unapplied changes";
    // Puts the draft back to the applied 40, so the click below meets an enabled button.
    r.shell->schemes.options->undo();
    r.click("Load option scheme");
    // The notice appears when the read starts; the job itself has not run yet.
    EXPECT_EQ(r.notice(), "Loading complete legacy scheme…");
    r.frame();
    EXPECT_FALSE(r.enabled("Load option scheme")) << "a job runs";
    EXPECT_TRUE(r.shows("Cancel scheme operation"));
    r.finish_job();
    EXPECT_EQ(r.shell->schemes.options->draft(), files_option_defaults());

    // Settles the loaded draft, so that no unapplied change holds Load off for the second attempt.
    r.shell->schemes.options->apply();
    *r.jobs.refuse = "No thread for the job.";
    const auto before = r.shell->schemes.options->draft();
    r.click("Load option scheme");
    // Searched for rather than compared, since the spawner's text need only be part of the notice.
    EXPECT_NE(r.notice().find("No thread for the job."), std::string::npos) << r.notice();
    EXPECT_EQ(r.shell->schemes.options->draft(), before);
}

// A job that ended unseen leaves its operation; the next frame drops it and
// says what was kept. Undo and Redo step the draft; a draft outside the
// frontend profile shows the diagnostic line.
TEST(SchemeFilesPage, StaleOperationHistoryAndDiagnostic) {
    SchemeFilesRig r;
    r.open(EditorKind::Options);
    r.shell->schemes.options = content::OptionEditor::from_bytes(files_option_defaults()).value();
    // Set by hand with no job started, so the page finds a pending operation while the worker is
    // idle.
    r.shell->schemes.pending.kind = content::SchemeOperation::Kind::LibrarySave;
    r.notice() = "Save failed.";
    r.frame();
    // The sentence is added after the existing notice, so the reason for the failure stays
    // readable.
    EXPECT_EQ(r.notice(), "Save failed. Previous complete draft and selection retained.");
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);

    const content::OptionWordEdit edit{1, 41};
    ASSERT_TRUE(r.shell->schemes.options->edit({&edit, 1}));
    r.frame();
    // Nothing has been undone yet, so there is no step to redo.
    EXPECT_FALSE(r.enabled("Redo"));
    r.click("Undo");
    EXPECT_EQ(*option_word_value(r.shell->schemes.options->draft(), 1), *option_word_value(files_option_defaults(), 1));
    r.click("Redo");
    EXPECT_EQ(*option_word_value(r.shell->schemes.options->draft(), 1), 41);

    EXPECT_FALSE(r.shell->schemes.options->diagnostic());
    auto odd = files_option_defaults();
    odd[7 + 4] = 200;  // a turn time past the profile
    // A value outside the profile does not stop the bytes from being opened; the editor keeps them
    // and reports the problem through diagnostic().
    r.shell->schemes.options = content::OptionEditor::from_bytes(odd).value();
    const auto problem = r.shell->schemes.options->diagnostic();
    ASSERT_TRUE(problem);
    r.frame();
    EXPECT_TRUE(r.shows("Gameplay projection unavailable: " + *problem + ". Complete editable bytes are retained."));
}

// The option draft's words stand between Undo/Redo and Apply as raw
// fields; an edit there is one undoable step of the draft.
TEST(SchemeFilesPage, OptionWordsAreEditableRawFields) {
    SchemeFilesRig r;
    r.open(EditorKind::Options);
    r.shell->schemes.options = content::OptionEditor::from_bytes(files_option_defaults()).value();
    r.frame();
    // Holds copies of the id and node, because the next frame replaces the tree they come from.
    std::optional<std::pair<ui::Id, ui::AccessNode>> word;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.description && n.description->starts_with("OPT word 1 / control 0x")) word = std::pair{id, n};
    ASSERT_TRUE(word) << "the first option word is listed";
    // Sets the value as an assistive tool would, with a floating-point number that must arrive in
    // the draft as the whole number 45.
    r.frame({ui::Event{ui::Event::AccessibilityAction{{word->first, ui::action::kSetValue, 45.0}}}});
    EXPECT_EQ(*option_word_value(r.shell->schemes.options->draft(), 1), 45);
    EXPECT_EQ(r.shell->schemes.options->undo_drafts().size(), 1u);
}

// The user-copy row: a name saved twice is one copy; the saved presets
// list the page's kind only and load as an undoable draft; the supplied
// presets are the files of the kind's extension in any case, not folders.
TEST(SchemeFilesPage, UserCopiesAndPresets) {
    SchemeFilesRig r;
    r.open(EditorKind::Weapons);
    const auto weapons = testkit::wepfile(testkit::WepFile{});
    r.shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(weapons).value();
    r.shell->schemes.library = content::SchemeLibrary{};
    // Put into the library directly, so that the weapon page has a copy of the other kind to leave
    // out.
    r.shell->schemes.library->copies.push_back(
        content::SchemeCopy::make("Breeze", content::SchemeKind::Options, files_option_defaults()).value());
    r.shell->schemes.scheme_copy_name = "Mine";
    // Each round finishes its job before the next click, so the second save meets a library that
    // already holds "Mine".
    for (int i = 0; i < 2; ++i) {
        r.click("Save user scheme copy");
        r.finish_job();
    }
    ASSERT_TRUE(r.shell->schemes.library);
    EXPECT_EQ(std::ranges::count_if(r.shell->schemes.library->copies,
                                    [](const content::SchemeCopy& c) { return c.name == "Mine"; }),
              1);

    r.frame();
    EXPECT_FALSE(r.shows("Use preset Mine")) << "closed at first";
    r.click("Saved user presets");
    r.frame();
    EXPECT_TRUE(r.shows("Use preset Mine"));
    EXPECT_FALSE(r.shows("Use preset Breeze")) << "an option copy on the weapon page";
    // Changes the draft first, so that loading the preset has something to replace. A saved preset
    // loads even over unapplied changes.
    const weapon_editor::WordEdit edit{0, 0, 7};
    ASSERT_TRUE(r.shell->schemes.weapons->edit_words({&edit, 1}));
    r.click("Use preset Mine");
    EXPECT_EQ(r.notice(), "Preset loaded as an undoable complete draft.");
    EXPECT_TRUE(std::ranges::equal(r.shell->schemes.weapons->draft(), weapons));
    // One step for the word edit and one for the preset load, so the edited draft can still be
    // reached by Undo.
    EXPECT_EQ(r.shell->schemes.weapons->undo_drafts().size(), 2u);

    r.click("Supplied scheme presets");
    r.frame();
    // The upper-case extension is accepted, while the option file and the folder named like a
    // weapon scheme are left out.
    EXPECT_TRUE(r.shows("User/Schemes/Heavy.WEP"));
    EXPECT_FALSE(r.shows("User/Schemes/Calm.opt"));
    EXPECT_FALSE(r.shows("User/Schemes/Nested.wep"));
    EXPECT_TRUE(r.enabled("User/Schemes/Heavy.WEP")) << "the draft is its applied scheme again";
    // Unlike a saved preset, a supplied file is blocked as soon as the draft differs from the
    // applied scheme.
    ASSERT_TRUE(r.shell->schemes.weapons->edit_words({&edit, 1}));
    r.frame();
    EXPECT_FALSE(r.enabled("User/Schemes/Heavy.WEP")) << "unapplied changes";
}

// The name field keeps 48 characters; Cancel during a library save leaves
// the library as it was and the next frame says what was kept.
TEST(SchemeFilesPage, NameLimitAndCancel) {
    SchemeFilesRig r;
    r.open(EditorKind::Options);
    r.shell->schemes.options = content::OptionEditor::from_bytes(files_option_defaults()).value();
    r.frame();
    const auto field = r.field_of("Scheme user-copy name");
    ASSERT_TRUE(field);
    // Press and release inside the field give it the focus, without which the text event would not
    // reach it.
    r.frame({ui::Event::pointer_moved(*field), ui::Event::button(*field, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::button(*field, ui::PointerButton::Primary, false)});
    // One character over the limit, sent as a single event: the text is cut to 48, not refused as
    // a whole.
    r.frame({ui::Event{ui::Event::Text{std::string(49, 'a')}}});
    EXPECT_EQ(r.shell->schemes.scheme_copy_name, std::string(48, 'a'));

    r.shell->schemes.library = content::SchemeLibrary{};
    r.shell->schemes.scheme_copy_name = "Kept";
    r.click("Save user scheme copy");
    // Makes sure the save is still in progress, or Cancel would have nothing to stop.
    ASSERT_FALSE(r.shell->source_worker.idle());
    r.click("Cancel scheme operation");
    // The cancelled job still has to run to its end before the worker is free; its result must not
    // reach the library.
    r.finish_job();
    r.frame();
    EXPECT_TRUE(r.shell->schemes.library->copies.empty());
    EXPECT_TRUE(r.notice().ends_with(" Previous complete draft and selection retained.")) << r.notice();
}

}  // namespace
}  // namespace kx::client::scheme_editor
