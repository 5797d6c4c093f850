// The menu's screen stack and requests: the first screen from the
// environment, each request kind with its focus memory and cues, the hub's
// destinations, and the shell that builds the menu from the variable.
#include "kx/client/menu_kit/menu_state.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/menu/menu_destination.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::menu {
namespace {

using S = Screen;

// The menu queues its cues as bytes, so the expected list is turned into bytes too. Order counts
// in the comparison.
std::vector<std::uint8_t> cue_bytes(std::initializer_list<Cue> cues) {
    std::vector<std::uint8_t> v;
    for (Cue c : cues) v.push_back(static_cast<std::uint8_t>(c));
    return v;
}

// Builds a started menu with nothing pending straight from a stack, so these tests don't depend on
// the environment variable.
MenuUi menu_at(std::vector<Screen> stack) { return MenuUi(FirstScreen{std::move(stack), std::nullopt, true}); }

// The ids belong to no widget. The tests only need two that differ, to tell whose focus was kept.
const ui::Id kFocusA = ui::Id::from_text("a");
const ui::Id kFocusB = ui::Id::from_text("b");

// Sets the variable for one scope; unset when the value is none.
struct ScreenVariable {
    // The last argument of setenv lets it replace a value that is already there. Null removes the
    // variable, so a value set outside the test run can't leak in.
    explicit ScreenVariable(const char* value) {
        if (value != nullptr) {
            setenv("TARVOLD_MENU_SCREEN", value, 1);
        } else {
            unsetenv("TARVOLD_MENU_SCREEN");
        }
    }
    // Unsets the variable and does not put back an earlier value, so whatever runs after the scope
    // finds none.
    ~ScreenVariable() { unsetenv("TARVOLD_MENU_SCREEN"); }
    // A copy's destructor would unset the variable while the first object still relies on it.
    ScreenVariable(const ScreenVariable&) = delete;
    ScreenVariable& operator=(const ScreenVariable&) = delete;
};

// Names match exactly: another case, a trailing blank, an empty value, bytes that aren't UTF-8 or
// a name outside the table all give the opening screen, not started. A known name starts the menu
// with the hub at the bottom of the stack, so Back has somewhere to lead.
TEST(MenuFirstScreen, TheEnvironmentTable) {
    struct Case {
        const char* value;
        std::vector<Screen> stack;
        // Set for play and online only. These two leave the stack at the hub and wait here until
        // the shell opens them as pages of its own.
        std::optional<Screen> pending;
        bool started;
    };
    const std::vector<Case> cases{
        {nullptr, {S::Opening}, std::nullopt, false},
        {"\xff\xfe", {S::Opening}, std::nullopt, false},
        {"Play", {S::Opening}, std::nullopt, false},
        {"HUB", {S::Opening}, std::nullopt, false},
        {"hub ", {S::Opening}, std::nullopt, false},
        {"", {S::Opening}, std::nullopt, false},
        {"results", {S::Opening}, std::nullopt, false},
        {"hub", {S::Hub}, std::nullopt, true},
        {"play", {S::Hub}, S::Play, true},
        {"online", {S::Hub}, S::Online, true},
        {"missions", {S::Hub, S::Missions}, std::nullopt, true},
        {"teams", {S::Hub, S::Teams}, std::nullopt, true},
        {"workshop", {S::Hub, S::Workshop}, std::nullopt, true},
        {"settings", {S::Hub, S::Settings}, std::nullopt, true},
        {"onboarding", {S::Hub, S::Onboarding}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // The first row's value is null and can't be read as a string, so the trace gets a word in
        // its place.
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScreenVariable variable(c.value);
        // Must come after the variable is set, as the constructor is what reads it.
        const MenuUi menu;  // reads the variable itself
        EXPECT_EQ(menu.stack, c.stack);
        EXPECT_EQ(menu.pending_destination, c.pending);
        EXPECT_EQ(menu.started, c.started);
        EXPECT_EQ(menu.overlay, kNoOverlay);
        EXPECT_FALSE(menu.closing_time);
        EXPECT_TRUE(menu.requests.empty() && menu.cue_queue.empty() && menu.remembered_focus.empty());
    }
}

TEST(MenuRequests, BackOnTheHubAsksToQuitAndBackAgainRestoresTheFocus) {
    MenuUi menu = menu_at({S::Hub});
    menu.focus.focus = kFocusA;
    menu.queue(Request::back());
    process_menu_requests(menu, 1.0);
    EXPECT_EQ(menu.overlay, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
    // The focus from under the card is put aside here when it opens; closing the card hands it
    // back.
    EXPECT_EQ(menu.overlay_focus, kFocusA);
    EXPECT_EQ(menu.cue_queue, cue_bytes({Cue::Quit}));
    // The card moves the focus to its own button; Back closes it.
    menu.focus.focus = kFocusB;
    // Set away from 0 so that the check after reopening can tell a reset from a value that was
    // never touched.
    menu.overlay_scroll = 40.0f;
    menu.cue_queue.clear();
    menu.queue(Request::back());
    process_menu_requests(menu, 2.0);
    EXPECT_EQ(menu.overlay, kNoOverlay);
    EXPECT_EQ(menu.focus.focus, kFocusA);
    // The restored id is also reported as a change of focus, not just written into the focus
    // field.
    EXPECT_EQ(menu.focus.focus_changed, kFocusA);
    EXPECT_EQ(menu.cue_queue, cue_bytes({Cue::Back}));
    EXPECT_EQ(menu.stack, std::vector<Screen>{S::Hub});
    // Reopened, its scroll offset and highlighted row start again.
    menu.overlay_row = 3;
    menu.queue(Request::open_overlay(MenuOverlay::Credits));
    process_menu_requests(menu, 3.0);
    EXPECT_EQ(menu.overlay, static_cast<std::uint8_t>(MenuOverlay::Credits));
    EXPECT_EQ(menu.overlay_scroll, 0.0f);
    EXPECT_EQ(menu.overlay_row, 0u);
}

// The opening screen has nothing below it, and Back there does nothing: no quit card, no cue, and
// the focus stays.
TEST(MenuRequests, BackOnALoneOpeningScreenAndAnEmptyStack) {
    MenuUi opening = menu_at({S::Opening});
    opening.focus.focus = kFocusA;
    opening.queue(Request::back());
    process_menu_requests(opening, 1.0);
    EXPECT_EQ(opening.stack, std::vector<Screen>{S::Opening});
    EXPECT_EQ(opening.overlay, kNoOverlay);
    EXPECT_EQ(opening.focus.focus, kFocusA);
    EXPECT_TRUE(opening.cue_queue.empty());
    // Still the starting value and not the 1.0 passed in, so the ignored request did not count as
    // a change of screen.
    EXPECT_EQ(opening.screen_changed_at, 0.0);

    // An empty stack reads as the hub.
    MenuUi empty = menu_at({});
    EXPECT_EQ(empty.current_screen(), S::Hub);
    empty.queue(Request::back());
    process_menu_requests(empty, 1.0);
    // The fallback to the hub holds for requests as well, so Back on an empty stack asks to quit
    // instead of popping from nothing.
    EXPECT_EQ(empty.overlay, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
}

TEST(MenuRequests, OpenThenBackRestoresTheRememberedFocus) {
    MenuUi menu = menu_at({S::Hub, S::Play});
    menu.focus.focus = kFocusA;
    // Focus memory, requested focus and animation values each get an entry, so the checks below
    // can see that a change of screen empties them.
    menu.focus.focus_memory.insert_or_assign(0, kFocusA);
    menu.focus.previous_requested_focus.insert_or_assign(0, kFocusA);
    menu.animations.values.insert_or_assign(kFocusA, 0.5f);
    menu.queue(Request::open(S::Teams));
    process_menu_requests(menu, 5.0);
    EXPECT_EQ(menu.stack, (std::vector<Screen>{S::Hub, S::Play, S::Teams}));
    // The focus is remembered under the screen being left, which is Play, and not under the one
    // being opened.
    EXPECT_EQ(menu.remembered_focus.at(S::Play), kFocusA);
    EXPECT_FALSE(menu.focus.focus);
    // Ids from the old screen must not outlive it here, or they could bring back a focus that the
    // new screen doesn't have.
    EXPECT_TRUE(menu.focus.focus_memory.empty() && menu.focus.previous_requested_focus.empty());
    EXPECT_TRUE(menu.animations.values.empty());
    EXPECT_EQ(menu.screen_changed_at, 5.0);
    EXPECT_FALSE(menu.screen_back);
    EXPECT_TRUE(menu.cue_queue.empty());  // opening a screen is silent

    // Teams gets a focus of its own, so that finding kFocusA after Back proves it came from what
    // was remembered for Play.
    menu.focus.focus = kFocusB;
    menu.focus.focus_memory.insert_or_assign(0, kFocusB);
    menu.queue(Request::back());
    process_menu_requests(menu, 6.0);
    EXPECT_EQ(menu.stack, (std::vector<Screen>{S::Hub, S::Play}));
    EXPECT_EQ(menu.focus.focus, kFocusA);
    EXPECT_EQ(menu.focus.focus_changed, kFocusA);
    // Going back empties this memory just as opening does; only the remembered focus is carried
    // over.
    EXPECT_TRUE(menu.focus.focus_memory.empty());
    EXPECT_TRUE(menu.screen_back);
    EXPECT_EQ(menu.screen_changed_at, 6.0);
    EXPECT_EQ(menu.cue_queue, cue_bytes({Cue::Back}));

    // Nothing focused on the way out: the older entry stays.
    menu.focus.focus.reset();
    menu.queue(Request::open(S::Settings));
    process_menu_requests(menu, 7.0);
    EXPECT_EQ(menu.remembered_focus.at(S::Play), kFocusA);
}

TEST(MenuRequests, ResetToTheHubAndToAScreenAndQuit) {
    MenuUi menu = menu_at({S::Hub, S::Play, S::Teams});
    menu.focus.focus = kFocusA;
    menu.queue(Request::reset(S::Hub));
    process_menu_requests(menu, 2.0);
    EXPECT_EQ(menu.stack, std::vector<Screen>{S::Hub});
    // A reset to the hub counts as going back, but it makes no sound, unlike a Back request. No
    // focus was remembered for the hub, so none is set.
    EXPECT_TRUE(menu.screen_back);
    EXPECT_FALSE(menu.focus.focus);
    EXPECT_TRUE(menu.cue_queue.empty());

    menu.queue(Request::reset(S::Missions));
    process_menu_requests(menu, 3.0);
    // Only the screen is named in the request; the hub is put under it, so Back from Missions
    // still reaches the hub.
    EXPECT_EQ(menu.stack, (std::vector<Screen>{S::Hub, S::Missions}));
    EXPECT_EQ(menu.screen_changed_at, 3.0);

    menu.queue(Request::open_overlay(MenuOverlay::QuitConfirm));
    menu.queue(Request::quit());
    process_menu_requests(menu, 4.5);
    EXPECT_EQ(menu.overlay, kNoOverlay);
    // Quitting closes the overlay and records the time passed in as the start of closing. The card
    // and the quit are handled in the same call, in the order they were queued.
    EXPECT_EQ(menu.closing_time, 4.5);
    EXPECT_EQ(menu.cue_queue, cue_bytes({Cue::Quit}));  // only the overlay's
}

// Each request acts on the state the one before it left. Handling them all against the stack as it
// was at the start of the frame would break the second Back.
TEST(MenuRequests, SeveralRequestsInOneFrameApplyInOrder) {
    // Two Backs from [hub, teams]: to the hub, then the quit confirmation.
    MenuUi menu = menu_at({S::Hub, S::Teams});
    menu.queue(Request::back());
    menu.queue(Request::back());
    process_menu_requests(menu, 1.0);
    EXPECT_EQ(menu.stack, std::vector<Screen>{S::Hub});
    EXPECT_EQ(menu.overlay, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
    EXPECT_EQ(menu.cue_queue, cue_bytes({Cue::Back, Cue::Quit}));
    EXPECT_TRUE(menu.requests.empty());

    // Open then Back leaves the stack as it was, but the screen changed.
    MenuUi again = menu_at({S::Hub, S::Play});
    again.queue(Request::open(S::Teams));
    again.queue(Request::back());
    process_menu_requests(again, 9.0);
    EXPECT_EQ(again.stack, (std::vector<Screen>{S::Hub, S::Play}));
    // Both changes happen in the same call and take its time, 9.0, though the stack ends as it
    // began.
    EXPECT_EQ(again.screen_changed_at, 9.0);

    // Close with no overlay open still sounds Back, and hands no focus.
    MenuUi closed = menu_at({S::Hub});
    closed.focus.focus = kFocusB;
    closed.queue(Request::close_overlay());
    process_menu_requests(closed, 1.0);
    EXPECT_EQ(closed.focus.focus, kFocusB);
    // No overlay was open, so there is no stored focus to hand back and no change of focus is
    // reported.
    EXPECT_FALSE(closed.focus.focus_changed);
    EXPECT_EQ(closed.cue_queue, cue_bytes({Cue::Back}));
}

TEST(MenuRandom, Mulberry32FromItsStateAndSeedsThatDiffer) {
    // A fixed state makes the sequence repeatable. The three values pin both the mixing and how
    // the state moves on between calls.
    MenuRandom r{0};
    EXPECT_EQ(r.next(), 0x4434b462u);
    EXPECT_EQ(r.next(), 0x00159c37u);
    EXPECT_EQ(r.next(), 0x39285b08u);
    for (int i = 0; i < 100; ++i) {
        // The range is half open: 0 may come up, 1 may not. A float keeps 24 significant bits, so
        // 0xffffffff turned straight into a float and divided by 2^32 would give exactly 1.
        const float u = r.unit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
    // The keyed clock hash: two builds a moment apart start elsewhere.
    EXPECT_NE(MenuRandom::from_clock().state, MenuRandom::from_clock().state);
}

// Storage holds an error instead of a store, so the shells in these tests are built without one.
desktop::ShellEnvironment quiet_environment() {
    desktop::ShellEnvironment env;
    env.storage = std::unexpected(std::string("none"));
    return env;
}

TEST(MenuDestination, PlayAndOnlineLeaveTheStackOthersQueueAnOpen) {
    ScreenVariable variable(nullptr);
    auto shell = desktop::DesktopShell::new_with_normal_match(std::nullopt, quiet_environment());
    // Left over on purpose, so that the check after Play can see the message being cleared.
    shell->status_message = "old";
    open_menu_destination(*shell, S::Teams);
    // The open is only queued. The stack doesn't change until the menu's requests are processed,
    // whereas Play below switches the shell's page at once.
    EXPECT_EQ(shell->menu.requests, std::vector<Request>{Request::open(S::Teams)});
    open_menu_destination(*shell, S::Play);
    EXPECT_EQ(shell->page(), desktop::ShellPage::Setup);
    EXPECT_TRUE(shell->status_message.empty());
    // Away from the home page Play and Online do nothing.
    open_menu_destination(*shell, S::Online);
    EXPECT_EQ(shell->page(), desktop::ShellPage::Setup);
    EXPECT_FALSE(shell->multiplayer.online_page_opened);

    // The page's mark has a field of its own: the tab byte stays as it was.
    auto online = desktop::DesktopShell::new_with_normal_match(std::nullopt, quiet_environment());
    // A value other than 0, so that a write to this byte while the page opens would show.
    online->multiplayer.online_view = 2;
    open_menu_destination(*online, S::Online);
    EXPECT_EQ(online->page(), desktop::ShellPage::Multiplayer);
    EXPECT_TRUE(online->multiplayer.online_page_opened);
    EXPECT_EQ(online->multiplayer.online_view, 2);
}

TEST(MenuDestination, TheShellBuildsTheTablesStackAndOpensThePendingPlay) {
    {
        ScreenVariable variable("workshop");
        // Declared before the app, and so destroyed after it: the context outlives the shell that
        // was created with it.
        ui::Context ctx;
        auto app =
            desktop::create_desktop_shell(ui::native::CreationContext{ctx, nullptr}, std::nullopt, quiet_environment());
        // The app keeps ownership. This pointer is only a view of it as the shell and is valid as
        // long as app lives.
        auto* shell = dynamic_cast<desktop::DesktopShell*>(app.get());
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->menu.stack, (std::vector<Screen>{S::Hub, S::Workshop}));
        EXPECT_TRUE(shell->menu.started);
        EXPECT_FALSE(shell->menu.pending_destination);
    }
    ScreenVariable variable("play");
    ui::Context ctx;
    auto app =
        desktop::create_desktop_shell(ui::native::CreationContext{ctx, nullptr}, std::nullopt, quiet_environment());
    auto* shell = dynamic_cast<desktop::DesktopShell*>(app.get());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->menu.stack, std::vector<Screen>{S::Hub});
    // Creating the shell does not open the page yet; the destination waits until it is asked for.
    EXPECT_EQ(shell->menu.pending_destination, S::Play);
    // The first call opens the page, clears the pending destination and returns true. With nothing
    // left to open, the next call returns false, so calling it again can't open Play a second
    // time.
    EXPECT_TRUE(open_pending_menu_destination(*shell));
    EXPECT_FALSE(shell->menu.pending_destination);
    EXPECT_EQ(shell->page(), desktop::ShellPage::Setup);
    EXPECT_FALSE(open_pending_menu_destination(*shell));
}

}  // namespace
}  // namespace kx::client::menu
