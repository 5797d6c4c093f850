// The scheme-editor host through the frame router: the editor area at the
// backdrop's corner and the tool strip under it, Undo and Redo each enabled
// by its own history, the bounded histories of both editors, Apply while a
// job runs, the finished save's text, the library asked for once, and the
// tab change that waits for the leave question.
#include "kx/client/desktop/scheme_editor_host.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/source/source_worker.hpp"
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

namespace kx::client::frontend {
namespace {

using desktop::DesktopPage;
using shell::EditorKind;

// The scheme editors' side, scripted: what the window answers each frame,
// the leave question's answer and Apply counted.
class SchemePages final : public FramePages {
public:
    std::function<void(SchemeWindowArgs&)> window;
    std::function<void(DesktopShell&)> dialogs;
    std::vector<SchemeWindowArgs> seen;
    int applied_options = 0;
    int applied_weapons = 0;

    void original_scheme_page(DesktopShell&, ui::Ui&, SchemeWindowArgs& args) override {
        if (window) window(args);
        seen.push_back(args);
    }
    void apply_options(DesktopShell&) override { ++applied_options; }
    void apply_weapons(DesktopShell&) override { ++applied_weapons; }
    void scheme_back_dialogs(DesktopShell& shell, ui::Ui&) override {
        if (dialogs) dialogs(shell);
    }
    // Off the editors nothing draws.
    bool local_setup_host(DesktopShell&, ui::Ui&, std::uint8_t) override { return true; }
    std::optional<std::uint8_t> restore_last_setup(DesktopShell&) override { return 1; }
    void results_summary_page(DesktopShell&, ui::Ui&) override {}
};

class CueServices final : public desktop::testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    void request_frontend_cue(DesktopShell&, std::uint8_t cue) override { cues.push_back(cue); }
    std::vector<std::uint8_t> cues;
};

std::vector<std::uint8_t> option_defaults() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

struct HostRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::shared_ptr<CueServices> services = std::make_shared<CueServices>(rig.calls);
    std::shared_ptr<SchemePages> pages = std::make_shared<SchemePages>();
    std::unique_ptr<DesktopShell> shell;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    ui::FrameOutput last;

    // Without a storage folder nothing starts a job of its own.
    explicit HostRig(bool storage = false) {
        std::expected<std::filesystem::path, std::string> folder = std::unexpected(std::string("none"));
        if (storage) folder = dir.path();
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(folder, {}, {}));
        shell->services = services;
        shell->frontend.pages = pages;
        shell->source_worker = source::SourceWorker(spawner.spawner());
        shell->frontend.panel.menu_images.emplace(
            kBackdropImage, ctx.add_named_texture("menu-227", ui::ColorImage({640, 480}, {}), {}));
        ctx.set_accessibility_active(true);
    }
    void to_editor(EditorKind kind) {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(kind));
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {900, 700}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_frontend_frame(*shell, u); });
    }
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    }
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->second.disabled;
    }
    void click(std::string_view label) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        frame({ui::Event{ui::Event::AccessibilityAction{{n->first, ui::action::kClick, {}}}}});
    }
    // A change of the shown editor's draft, with option word 10 (or word 3
    // of the first weapon row) set to `value`.
    void change(EditorKind kind, std::int32_t value) {
        if (kind == EditorKind::Weapons) {
            const weapon_editor::WordEdit e{0, 3, value};
            ASSERT_TRUE(shell->schemes.weapons->edit_words({&e, 1}));
            return;
        }
        const content::OptionWordEdit e{10, value};
        ASSERT_TRUE(shell->schemes.options->edit({&e, 1}));
    }
    std::int32_t current(EditorKind kind) const {
        if (kind == EditorKind::Weapons)
            return static_cast<std::int32_t>(base::load_u32le(shell->schemes.weapons->draft().data() + 24 + 12));
        return static_cast<std::int32_t>(base::load_u32le(shell->schemes.options->draft().data() + 7 + 40));
    }
    void open_drafts() {
        shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
        testkit::WepFile scheme;
        for (auto& row : scheme.rows) row.fill(5);
        shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
    }
    std::size_t undo_steps(EditorKind kind) const {
        return kind == EditorKind::Weapons ? shell->schemes.weapons->undo_drafts().size()
                                           : shell->schemes.options->undo_drafts().size();
    }
    std::size_t redo_steps(EditorKind kind) const {
        return kind == EditorKind::Weapons ? shell->schemes.weapons->redo_drafts().size()
                                           : shell->schemes.options->redo_drafts().size();
    }
};

TEST(SchemeEditorHost, PlacesTheEditorAreaAndTheStripAtTheBackdropsCorner) {
    HostRig r;
    r.to_editor(EditorKind::Options);
    r.frame();
    ASSERT_EQ(r.pages->seen.size(), 1u);
    // (900 − 640) ÷ 2 and (700 − 480) ÷ 2.
    EXPECT_EQ(r.pages->seen[0].origin, (ui::Pos2{130, 110}));
    EXPECT_EQ(r.pages->seen[0].kind, EditorKind::Options);
    EXPECT_FALSE(r.pages->seen[0].blocked);
    const auto undo = r.node("Undo");
    ASSERT_TRUE(undo && undo->second.bounds);
    EXPECT_EQ(undo->second.bounds->left, 130 + 143);
    EXPECT_EQ(undo->second.bounds->top, 110 + 431);
    EXPECT_EQ(undo->second.bounds->right - undo->second.bounds->left, 70);
    EXPECT_TRUE(r.enabled("Scheme files and tools"));
    EXPECT_TRUE(r.node("Apply options"));
}

// Redo follows the redo history, not the undo one.
TEST(SchemeEditorHost, UndoAndRedoAreEachEnabledByTheirOwnHistory) {
    for (const EditorKind kind : {EditorKind::Options, EditorKind::Weapons}) {
        SCOPED_TRACE(static_cast<int>(kind));
        HostRig r;
        r.to_editor(kind);
        r.open_drafts();
        const std::int32_t first = r.current(kind);
        r.frame();
        EXPECT_FALSE(r.enabled("Undo"));
        EXPECT_FALSE(r.enabled("Redo"));

        r.change(kind, 33);
        r.frame();
        EXPECT_TRUE(r.enabled("Undo"));
        EXPECT_FALSE(r.enabled("Redo"));

        r.click("Undo");
        EXPECT_EQ(r.current(kind), first);
        r.frame();
        EXPECT_FALSE(r.enabled("Undo"));
        EXPECT_TRUE(r.enabled("Redo"));

        r.click("Redo");
        EXPECT_EQ(r.current(kind), 33);
        r.frame();
        EXPECT_TRUE(r.enabled("Undo"));
        EXPECT_FALSE(r.enabled("Redo"));
    }
}

TEST(SchemeEditorHost, BothHistoriesKeepTheNewest128Steps) {
    for (const EditorKind kind : {EditorKind::Options, EditorKind::Weapons}) {
        SCOPED_TRACE(static_cast<int>(kind));
        HostRig r;
        r.to_editor(kind);
        r.open_drafts();
        for (std::int32_t n = 1; n <= 129; ++n) r.change(kind, 10 + n);  // 11 … 139
        EXPECT_EQ(r.undo_steps(kind), 128u);
        for (int n = 0; n < 200; ++n) scheme_undo(*r.shell, kind);
        // The starting draft was dropped: the oldest kept step is the first change.
        EXPECT_EQ(r.current(kind), 11);
        EXPECT_EQ(r.undo_steps(kind), 0u);
        EXPECT_EQ(r.redo_steps(kind), 128u);
        for (int n = 0; n < 200; ++n) scheme_redo(*r.shell, kind);
        EXPECT_EQ(r.current(kind), 139);
        EXPECT_EQ(r.redo_steps(kind), 0u);
    }
}

// A running library load disables Apply; the load is asked for once a run,
// and not at all without a storage folder.
TEST(SchemeEditorHost, TheLibraryLoadStartsOnceAndApplyAndUndoWaitForTheWorker) {
    HostRig r(true);
    r.to_editor(EditorKind::Weapons);
    r.open_drafts();
    r.change(EditorKind::Weapons, 12);
    r.frame();
    EXPECT_EQ(r.spawner.bodies->size(), 1u);
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::LibraryLoad);
    EXPECT_FALSE(r.enabled("Apply weapons"));
    EXPECT_FALSE(r.enabled("Undo"));
    r.frame();
    EXPECT_EQ(r.spawner.bodies->size(), 1u);

    r.spawner.run_next();
    r.shell->poll_data_jobs(r.ctx);
    ASSERT_TRUE(r.shell->source_worker.idle());
    r.frame();
    r.frame();
    EXPECT_TRUE(r.spawner.bodies->empty());
    EXPECT_TRUE(r.enabled("Undo"));
    ASSERT_TRUE(r.enabled("Apply weapons"));
    r.click("Apply weapons");
    EXPECT_EQ(r.pages->applied_weapons, 1);
    EXPECT_EQ(r.pages->applied_options, 0);

    HostRig without;
    without.to_editor(EditorKind::Options);
    without.frame();
    EXPECT_TRUE(without.spawner.bodies->empty());
    EXPECT_FALSE(without.pages->scheme_host.library_load_started);
    EXPECT_FALSE(without.enabled("Apply options"));  // no draft to apply
}

// A scheme operation whose job ended without its result is dropped once the
// worker is idle, and the notice says nothing was lost.
TEST(SchemeEditorHost, AStaleSchemeOperationIsDroppedOnceTheWorkerIsIdle) {
    HostRig r;
    r.to_editor(EditorKind::Options);
    r.pages->scheme_host.library_load_started = true;
    r.shell->schemes.pending.kind = content::SchemeOperation::Kind::LibrarySave;
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("done")}; }));
    r.frame();
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::LibrarySave);  // the worker still runs

    r.spawner.run_next();
    r.shell->poll_data_jobs(r.ctx);
    r.shell->schemes.notice = "Disk full.";
    r.frame();
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);
    EXPECT_EQ(r.shell->schemes.notice, "Disk full. Previous complete draft and selection retained.");
    r.frame();
    EXPECT_EQ(r.shell->schemes.notice, "Disk full. Previous complete draft and selection retained.");  // once
}

// A save parked for the library is checked once the worker is idle and the
// library is in memory; a refusal goes to the status line.
TEST(SchemeEditorHost, AParkedSaveIsCheckedOnceTheLibraryIsThere) {
    HostRig r;
    r.to_editor(EditorKind::Options);
    r.pages->scheme_host.library_load_started = true;
    r.shell->schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    r.shell->schemes.scheme_copy_name = "Calm";
    const content::SchemeSaveRequest request{"Calm", option_defaults(), r.shell->scheme_save_source(),
                                             content::SchemeKind::Options, false};
    r.shell->schemes.save_waiting_for_library = request;
    r.frame();
    EXPECT_TRUE(r.shell->schemes.save_waiting_for_library);  // no library yet

    r.shell->schemes.library = content::SchemeLibrary{};
    r.shell->schemes.scheme_copy_name = "Wind";  // changed since the request
    r.frame();
    EXPECT_FALSE(r.shell->schemes.save_waiting_for_library);
    EXPECT_EQ(r.shell->schemes.notice, "Scheme, name or source changed. Save again to confirm the current draft.");
}

// Switching from the options tab to the weapons tab: without changes at
// once; with changes only after the leave question, and only when its
// answer left the options editor.
TEST(SchemeEditorHost, ATabChangeWaitsForTheLeaveQuestion) {
    struct Case {
        std::string name;
        bool changed;
        std::function<void(DesktopShell&)> answer;  // the leave question's
        DesktopPage page;
        EditorKind editor;
    };
    const auto discard = [](DesktopShell& s) {
        s.schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
    };
    const std::vector<Case> cases{
        {"no changes: straight on", false, {}, DesktopPage::Editor, EditorKind::Weapons},
        {"leave: the answer goes back, the tab goes on", true,
         [&](DesktopShell& s) {
             s.editors.scheme.options_question = false;
             discard(s);
             s.go_back();
         },
         DesktopPage::Editor, EditorKind::Weapons},
        {"discard: the host leaves and goes on", true,
         [&](DesktopShell& s) {
             s.editors.scheme.options_question = false;
             discard(s);
         },
         DesktopPage::Editor, EditorKind::Weapons},
        {"keep editing: the tab change is dropped", true,
         [](DesktopShell& s) { s.editors.scheme.options_question = false; }, DesktopPage::Editor, EditorKind::Options},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRig r;
        r.to_editor(EditorKind::Options);
        r.open_drafts();
        if (c.changed) r.change(EditorKind::Options, 40);
        bool pressed = true;
        bool answered = false;
        r.pages->window = [&](SchemeWindowArgs& a) {
            if (std::exchange(pressed, false)) {
                a.tab_request = 2;
                a.click_cue = true;
            }
        };
        r.frame();
        EXPECT_EQ(r.services->cues, std::vector<std::uint8_t>{kSchemeClickCue});
        if (c.changed) {
            // The question is open and the window is blocked until it is answered.
            EXPECT_TRUE(r.shell->editors.scheme.options_question);
            r.frame();
            EXPECT_TRUE(r.pages->seen.back().blocked);
            EXPECT_TRUE(r.shell->route().shows_editor(EditorKind::Options));
            r.pages->dialogs = [&](DesktopShell& s) {
                if (!std::exchange(answered, true)) c.answer(s);
            };
            r.frame();
        }
        EXPECT_EQ(r.shell->route().page, c.page);
        EXPECT_TRUE(r.shell->route().shows_editor(c.editor));
        // Nothing is left over: later frames neither ask again nor move on.
        r.frame();
        r.frame();
        EXPECT_FALSE(r.shell->editors.scheme.options_question);
        EXPECT_TRUE(r.shell->route().shows_editor(c.editor));
    }
}

// Kept editing, a later Back leaves for the setup, not for the tab once asked for.
TEST(SchemeEditorHost, BackAfterKeepingTheEditsLeavesForTheSetup) {
    HostRig r;
    r.to_editor(EditorKind::Options);
    r.open_drafts();
    r.change(EditorKind::Options, 40);
    int frame = 0;
    r.pages->window = [&](SchemeWindowArgs& a) {
        if (frame == 0) a.tab_request = 2;
        if (frame == 3) a.back_request = true;
    };
    r.pages->dialogs = [&](DesktopShell& s) {
        if (frame == 1) s.editors.scheme.options_question = false;  // keep editing
        if (frame == 3 && s.editors.scheme.options_question) {      // leave without saving
            s.editors.scheme.options_question = false;
            s.schemes.options = content::OptionEditor::from_bytes(option_defaults()).value();
            s.go_back();
        }
    };
    for (; frame < 5; ++frame) r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
}

}  // namespace
}  // namespace kx::client::frontend
