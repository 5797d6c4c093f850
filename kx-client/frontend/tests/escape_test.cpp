// Escape through the frame router: what one press closes for each screen and
// set of open things, that the key is taken once, and the running program
// leaving the local setup for Home.
#include "kx/client/frontend/escape.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopPage;
using shell::EditorKind;

// The scheme storage's weapon editor, with one unapplied change or none.
void open_weapon_editor(desktop::DesktopShell& shell, bool changed) {
    // A uniform scheme goes through its byte form into the editor, which then starts without
    // changes. That is the state the unchanged case needs.
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    shell.schemes.weapons = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
    const weapon_editor::WordEdit change[] = {{0, 3, 9}};
    if (changed) {
        ASSERT_TRUE(shell.schemes.weapons->edit_words(change));
    }
}

// The editors' handlers and the network session, scripted; no page draws.
class EscapePages final : public FramePages {
public:
    bool team_takes = false;
    bool connecting = false;
    int left_sessions = 0;
    // Names of the editor handlers in the order they were called, including those that declined
    // the key.
    std::vector<std::string> offered;

    bool team_editor_escape(DesktopShell&) override { return offer("team", team_takes); }
    // This one runs the base class's handler and passes on its answer, so the busy flag, the tools
    // dialog and the leave questions are decided by the program's own code. The other editors'
    // answers are scripted.
    bool scheme_editor_escape(DesktopShell& shell) override {
        return offer("scheme", FramePages::scheme_editor_escape(shell));
    }
    // Declining leaves the key to the router, which then closes the editor itself.
    bool terrain_editor_escape(DesktopShell&) override { return offer("terrain", false); }
    bool bank_editor_escape(DesktopShell&) override { return offer("bank", false); }
    bool connection_attempt_abandonable(const DesktopShell&) const override { return connecting; }
    // Counts the call but leaves `connecting` as it is, so a test must clear that by hand before
    // its next press.
    void leave_network_session(DesktopShell&) override { ++left_sessions; }
    // Nothing else draws: the frame reaches the page host, which draws nothing.
    bool home_host(DesktopShell&, ui::Ui&) override { return true; }
    bool original_multiplayer_team_page(DesktopShell&, ui::Ui&) override { return true; }
    // The setup shows the control that opens the pop-up.
    bool local_setup_host(DesktopShell&, ui::Ui& root, std::uint8_t) override {
        ui::Button opener(ui::WidgetText("Schemes"));
        // The pop-up test uses this same id as its anchor, so the focus has a drawn widget to
        // return to.
        opener.id = ui::Id::from_text("scheme-chooser");
        (void)std::move(opener).ui(root);
        return true;
    }
    std::optional<std::uint8_t> restore_last_setup(DesktopShell&) override { return 1; }
    void results_summary_page(DesktopShell&, ui::Ui&) override {}

private:
    bool offer(std::string name, bool taken) {
        // The name is recorded before the answer is given, so a test can tell a handler that
        // declined from one that was never asked.
        offered.push_back(std::move(name));
        return taken;
    }
};

class EscapeServices final : public desktop::testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    bool terrain_regeneration_running(const DesktopShell&) const override { return regenerating; }
    // Clearing the flag matters as much as the count: the next press must find no regeneration and
    // move on to the next open thing.
    void cancel_terrain_regeneration(DesktopShell&) override {
        ++cancelled;
        regenerating = false;
    }
    bool regenerating = false;
    int cancelled = 0;
};

// Holds a shell whose services and pages are replaced by the scripted ones. A test brings it to a
// screen, calls frame() for one press, and reads the route, the recorded calls and the presses
// left over.
struct EscapeRig {
    // Must stay ahead of `services`, whose initialiser takes rig.calls: members are built in the
    // order they are declared. The shell, declared later, is also destroyed before the rig it was
    // made from.
    desktop::testing::Rig rig;
    std::shared_ptr<EscapeServices> services = std::make_shared<EscapeServices>(rig.calls);
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<EscapePages> pages = std::make_shared<EscapePages>();
    ui::Context ctx;
    std::uint32_t escapes_left = 0;  // what reached the end of the last frame

    EscapeRig() {
        shell =
            std::make_unique<DesktopShell>(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->services = services;
        shell->frontend.pages = pages;
    }
    // Registers a small texture under a menu picture's number. Some Escape rules depend on whether
    // a picture is there, so tests add just the ones they need.
    void image(std::uint16_t number) {
        shell->frontend.panel.menu_images.emplace(
            number, ctx.add_named_texture("menu-" + std::to_string(number), ui::ColorImage({8, 8}, {}), {}));
    }
    // `before` runs inside the frame but ahead of the router, for state that must be in place when
    // the press is handled.
    void frame(bool escape = true, const std::function<void()>& before = {}) {
        ui::RawInput raw;
        if (escape) raw.events = {ui::Event::key(ui::Key::Escape, true)};
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            if (before) before();
            draw_frontend_frame(*shell, u);
            // Counts the presses that nobody took: 0 means the router consumed the key, 1 that it
            // let it through. If the frame is run again, the last run's count is kept.
            ctx.with_input([&](ui::InputState& in) {
                escapes_left = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape);
            });
        });
    }
    void to_setup() {
        // Takes the same way in as a player: enter(0) leads to Play and hotseat() from there to
        // Setup. Leaving Setup can therefore end on either Play or Home.
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    void to_editor(EditorKind kind) {
        // Editors are opened from Setup, so Setup is where a closed editor leads back to.
        to_setup();
        ASSERT_TRUE(shell->shell.open_editor(kind)) << static_cast<int>(kind);
    }
};

struct EscapeCase {
    std::string name;
    std::function<void(EscapeRig&)> arrange;
    DesktopPage page_after;
    std::vector<std::string> offered;
    // Most cases expect the key to be consumed, so 0 is the default and just the Home case sets 1.
    std::uint32_t escapes_left = 0;
};

TEST(FrontendEscape, ThePressClosesTheInnermostThingInOrder) {
    const std::vector<EscapeCase> cases{
        {"Home: nothing", [](EscapeRig&) {}, DesktopPage::Home, {}, 1},
        {"Play: back to Home", [](EscapeRig& r) { ASSERT_TRUE(r.shell->shell.enter(0)); }, DesktopPage::Home, {}},
        {"local setup: past Play to Home", [](EscapeRig& r) { r.to_setup(); }, DesktopPage::Home, {}},
        {"setup without its picture: back one screen", [](EscapeRig& r) { r.to_setup(); }, DesktopPage::Play, {}},
        {"setup modal closes before the setup",
         [](EscapeRig& r) {
             r.to_setup();
             r.shell->frontend.setup.more_options_open = true;
         },
         DesktopPage::Setup,
         {}},
        {"terrain regeneration cancelled, setup stays",
         [](EscapeRig& r) {
             r.to_setup();
             r.services->regenerating = true;
         },
         DesktopPage::Setup,
         {}},
        {"team editor's dialog takes it",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Teams);
             // The handler's yes ends the press and the editor stays. The next case differs in
             // this flag alone and ends on Setup.
             r.pages->team_takes = true;
         },
         DesktopPage::Editor,
         {"team"}},
        {"team editor without a dialog leaves",
         [](EscapeRig& r) { r.to_editor(EditorKind::Teams); },
         DesktopPage::Setup,
         {"team"}},
        {"busy scheme editor keeps the key",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Options);
             r.shell->editors.scheme.busy = true;
         },
         DesktopPage::Editor,
         {"scheme"}},
        {"the scheme files and tools dialog closes before the editor",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Weapons);
             // No weapon editor is loaded here, so an unapplied change cannot be what keeps the
             // editor open.
             r.shell->editors.scheme.page.scheme_tools_open = true;
         },
         DesktopPage::Editor,
         {"scheme"}},
        {"terrain editor", [](EscapeRig& r) { r.to_editor(EditorKind::Terrain); }, DesktopPage::Setup, {"terrain"}},
        {"bank editor", [](EscapeRig& r) { r.to_editor(EditorKind::SoundBanks); }, DesktopPage::Setup, {"bank"}},
        {"changed weapons ask first",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Weapons);
             // The change makes the handler open its question instead of leaving. The case after
             // this one has the same scheme without the change and leaves at once.
             open_weapon_editor(*r.shell, true);
         },
         DesktopPage::Editor,
         {"scheme"}},
        {"unchanged weapons leave at once",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Weapons);
             open_weapon_editor(*r.shell, false);
         },
         DesktopPage::Setup,
         {"scheme"}},
        {"an options draft longer than its record asks first",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Options);
             const auto defaults = formats::ImportedOptions::frontend_defaults().value();
             std::vector<std::uint8_t> legacy(defaults.bytes().begin(), defaults.bytes().end());
             // resize() keeps the copied defaults and fills any added bytes with zero. The
             // migration that follows must succeed, as the case rests on the migrated draft.
             legacy.resize(131);
             r.shell->schemes.options = content::OptionEditor::from_bytes(legacy).value();
             ASSERT_TRUE(r.shell->schemes.options->migrate_frontend());
         },
         DesktopPage::Editor,
         {"scheme"}},
        {"an open leave question takes every press",
         [](EscapeRig& r) {
             r.to_editor(EditorKind::Weapons);
             // The empty list of offers shows that an open question stops the press before any
             // editor handler is asked. In the changed weapons case the handler is asked, since
             // the question is not open yet.
             r.shell->editors.scheme.weapons_question = true;
         },
         DesktopPage::Editor,
         {}},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so that no open dialog or recorded offer carries over.
        EscapeRig r;
        // The case is picked by its name, so a new name there must be repeated here. Otherwise the
        // picture would be present and the press would lead to Home, not to the expected Play.
        if (c.name != "setup without its picture: back one screen") r.image(kSetupImage);
        c.arrange(r);
        r.frame();
        EXPECT_EQ(r.shell->route().page, c.page_after);
        // The whole list is compared, so an extra handler or a different order fails as well as a
        // missing one.
        EXPECT_EQ(r.pages->offered, c.offered);
        EXPECT_EQ(r.escapes_left, c.escapes_left);
    }
}

TEST(FrontendEscape, QuestionsOpenOnceAndSetupStepsOneAtATime) {
    EscapeRig r;
    r.image(kSetupImage);
    r.to_editor(EditorKind::Weapons);
    desktop::SchemeEditorState& s = r.shell->editors.scheme;
    open_weapon_editor(*r.shell, true);
    // The first press opens the question and the second leaves everything as it is, so pressing
    // Escape repeatedly cannot discard the change.
    r.frame();
    EXPECT_TRUE(s.weapons_question);
    r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Editor);  // the question stays until answered

    EscapeRig setup;
    setup.image(kSetupImage);
    setup.to_setup();
    // Both are active at once, which shows their order. The first press cancels the regeneration
    // and leaves the options open, the second closes the options, and the third leaves Setup.
    setup.services->regenerating = true;
    setup.shell->frontend.setup.more_options_open = true;
    setup.frame();
    EXPECT_EQ(setup.services->cancelled, 1);
    EXPECT_TRUE(setup.shell->frontend.setup.more_options_open);
    setup.frame();
    EXPECT_FALSE(setup.shell->frontend.setup.more_options_open);
    // Closing the options also asks for the focus to go back to the control that opened them.
    EXPECT_TRUE(setup.shell->frontend.setup.focus_opener);
    EXPECT_EQ(setup.shell->route().page, DesktopPage::Setup);
    setup.frame(false);
    EXPECT_EQ(setup.shell->route().page, DesktopPage::Setup);  // no press, nothing closes
    setup.frame();
    EXPECT_EQ(setup.shell->route().page, DesktopPage::Home);
}

TEST(FrontendEscape, APopUpClosesAloneAndGivesTheFocusBackToItsAnchor) {
    // The two runs differ only in the backdrop picture. With it the press stops at the pop-up;
    // without it the same press leaves Setup.
    for (const bool backdrop : {true, false}) {
        SCOPED_TRACE(backdrop);
        EscapeRig r;
        r.image(kSetupImage);
        if (backdrop) r.image(kBackdropImage);
        r.to_setup();
        const ui::Id anchor = ui::Id::from_text("scheme-chooser");
        bool opened = false;  // closing runs the frame again
        r.frame(true, [&] {
            // `before` is called again when the frame is rerun. Without this guard the second run
            // would reopen the pop-up that Escape had just closed.
            if (std::exchange(opened, true)) return;
            ui::Popup::open(r.ctx, anchor);
            // The anchor is stored separately under the key that the Escape code reads, so that it
            // knows which widget gets the focus back.
            r.ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value<ui::Id>(popup_anchor_key(), anchor); });
        });
        if (backdrop) {
            EXPECT_EQ(r.shell->route().page, DesktopPage::Setup);
            EXPECT_FALSE(ui::Popup::is_any_open(r.ctx));
            EXPECT_EQ(r.ctx.focused(), std::optional<ui::Id>(anchor));
        } else {
            EXPECT_EQ(r.shell->route().page, DesktopPage::Home);  // no original-look pop-up without the backdrop
        }
    }
}

TEST(FrontendEscape, AConnectionAttemptIsCancelledAndTheLocalSetupKept) {
    EscapeRig r;
    ASSERT_TRUE(r.shell->shell.enter(1));
    r.pages->connecting = true;
    r.frame();
    EXPECT_EQ(r.pages->left_sessions, 1);
    EXPECT_EQ(r.shell->multiplayer.status, "Connection cancelled. Your local Setup is retained.");
    EXPECT_TRUE(r.shell->frontend.multiplayer_restart);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Multiplayer);
    EXPECT_EQ(r.escapes_left, 0u);
    // With no attempt left to cancel, the next press leaves the page as usual.
    r.pages->connecting = false;
    r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Home);
}

TEST(FrontendEscape, ANewNameRequestIsDroppedBeforeAConnection) {
    EscapeRig r;
    ASSERT_TRUE(r.shell->shell.enter(1));
    // A waiting retry and a running attempt are both set, to show which comes first. The press
    // drops the retry and asks for the focus on the name; the session count of 0 shows that the
    // attempt was not touched.
    r.shell->multiplayer.retry = std::pair<std::string, std::optional<std::string>>{"Ada", "enet://127.0.0.1:9"};
    r.pages->connecting = true;
    r.frame();
    EXPECT_FALSE(r.shell->multiplayer.retry);
    EXPECT_TRUE(r.shell->multiplayer.name_focus_request);
    EXPECT_EQ(r.pages->left_sessions, 0);
    EXPECT_EQ(r.shell->route().page, DesktopPage::Multiplayer);
    EXPECT_EQ(r.escapes_left, 0u);
}

// The program's own pages and services on the sample data folder.
TEST(FrontendEscape, TheRunningProgramLeavesTheLocalSetupForHome) {
    // Declared before the rig, so the folder is removed only after the shell that reads it is
    // gone.
    testkit::TempDir dir;
    const auto root = dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory.has_value());
    EscapeRig r;
    // Replaces the scripted pages and services from the rig's constructor, so nothing here is
    // recorded and the real handlers answer the press.
    r.shell->frontend.pages = std::make_shared<FramePages>();
    r.shell->services = std::make_shared<desktop::ShellServices>();
    r.shell->data_directory = *directory;
    // Set to the folder and choice count the shell holds now, so the frame finds the two records
    // equal.
    r.shell->frontend.built_for = {r.shell->data_directory, r.shell->folder_choice_count};
    r.image(kBackdropImage);
    r.image(kSetupImage);
    r.to_setup();
    // Bounds the wait, so a worker that never finishes cannot hang the test. Loading normally ends
    // the loop much earlier.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // A frame is drawn before the first check, because a worker that has been given nothing yet
    // would also be idle. Frames go on without Escape while the work runs, and the short sleep
    // gives the other threads time.
    do {
        r.frame(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while ((!r.shell->source_worker.idle() || r.shell->data_job_running) &&
             std::chrono::steady_clock::now() < deadline);
    // Setup must still be shown after loading. If those frames had already left it, the check for
    // Home below would pass without the press having done anything.
    ASSERT_EQ(r.shell->route().page, DesktopPage::Setup);
    r.frame();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Home);
}

}  // namespace
}  // namespace kx::client::frontend
