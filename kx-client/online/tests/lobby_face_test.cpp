// The Online screen in a game lobby: the overlay card its state calls for,
// the connecting clock, Back on each card, the cancel texts per phase, the
// hints, and the hand-over from a create dialog and back to the browser.
#include "kx/client/online/lobby_face.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "drawn_text_check.hpp"
#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using menu::OnlineOverlay;
using testing::OnlineRig;
using testing::painted;

// A face with its flags left at their defaults, so each test switches on just the state it is
// about.
LobbyFace joiner_face() {
    LobbyFace face;
    face.view.title = "Night";
    return face;
}

// No condition is switched off again, so each new card must outrank those before it. From the top
// the order is Connecting, Password, Starting, LeaveConfirm, None. The second argument tells
// whether the leave confirmation is open.
TEST(OnlineLobbyFace, TheCardsComeInTheirOrder) {
    LobbyFace f = joiner_face();
    EXPECT_EQ(lobby_overlay_card(f, false), LobbyCard::None);
    EXPECT_EQ(lobby_overlay_card(f, true), LobbyCard::LeaveConfirm);
    f.starting = true;
    EXPECT_EQ(lobby_overlay_card(f, true), LobbyCard::Starting);
    f.view.password_needed = true;
    EXPECT_EQ(lobby_overlay_card(f, true), LobbyCard::Password);
    f.connecting = true;
    EXPECT_EQ(lobby_overlay_card(f, true), LobbyCard::Connecting);
    // 3723 seconds are 1 hour (3600), 2 minutes (120) and 3 seconds. Minutes and seconds are
    // padded to two digits and the hour is not, so 59 still shows a leading 0.
    EXPECT_EQ(elapsed_clock(3723), "1:02:03");
    EXPECT_EQ(elapsed_clock(59), "0:00:59");
}

TEST(OnlineLobbyFace, ConnectingShowsTheClockAndBackCancelsTheConnection) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Lobby;
    r.face = joiner_face();
    r.face->connecting = true;
    // The clock's text comes from these view fields, while the number given to frame() is the
    // rig's own time.
    r.face->view.connecting_seconds = 3723;
    r.face->view.connecting_nanoseconds = 0;
    EXPECT_TRUE(painted(r.frame(1.0), "Waiting for the host to let you in. 1:02:03"));
    // Back's prompt is the last in the list, and its label tells what a press would do in this
    // state.
    EXPECT_EQ(r.last_prompts.back().label, "Cancel");
    r.back_press = true;
    r.frame(1.1);
    // Exactly one request: Back on this card leaves at once and does not open the leave
    // confirmation first.
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_TRUE(r.requests[0].leave);
    EXPECT_EQ(r.status, "Connection cancelled. Your local Setup is retained.");
}

// One rig goes through the whole life of the confirmation: opened and closed with Back, then
// accepted by a click, then left over after the lobby has gone. Frame times only move forward.
TEST(OnlineLobbyFace, BackOpensAndClosesTheLeaveConfirmation) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Lobby;
    r.face = joiner_face();
    r.frame(1.0);
    EXPECT_EQ(r.last_prompts.back().label, "Leave");
    // The first lobby frame sets this mark; the end of the test checks that the browser clears it.
    EXPECT_TRUE(r.menu.online.lobby_entered_at);
    r.back_press = true;
    r.frame(1.1);
    EXPECT_EQ(r.menu.online.overlay, OnlineOverlay::LeaveConfirm);
    EXPECT_TRUE(r.cue(kCueOpen));
    // back_press holds until the test clears it. Left on, the next frame would take it as a second
    // Back and close the card before its text is read.
    r.back_press = false;
    auto out = r.frame(1.2);
    EXPECT_TRUE(painted(out, "You return to the game list. Your own Setup and teams are kept."));
    EXPECT_EQ(r.last_prompts.back().label, "Stay");
    r.back_press = true;
    r.frame(1.3);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_TRUE(r.cue(kCueDismiss));
    // Opening and closing the confirmation is local to the menu and asks nothing of the session.
    EXPECT_TRUE(r.requests.empty());

    // Leave on the confirmation leaves; the status stays for a plain lobby.
    r.back_press = false;
    // The host flag changes the card's text, since a host who leaves closes the game for the
    // others.
    r.face->host = true;
    r.menu.online.overlay = OnlineOverlay::LeaveConfirm;
    EXPECT_TRUE(painted(r.frame(1.4), "The game closes for everyone in it. Your own Setup and teams are kept."));
    // A marker text, so that any status written by leaving would show.
    r.status = "kept";
    r.click("online-leave-go", 1.5);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.status, "kept");
    EXPECT_FALSE(r.menu.online.overlay);

    // Back on the browser: the lobby's marks are gone, a leftover
    // confirmation closes.
    r.phase = game_lobby::SessionPhase::None;
    // Both fields are filled again because the phase alone must make the next frame clear them; no
    // key or click is given.
    r.menu.online.overlay = OnlineOverlay::LeaveConfirm;
    r.menu.online.chosen_listing = "Night";
    r.frame(1.6);
    EXPECT_FALSE(r.menu.online.lobby_entered_at);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_FALSE(r.menu.online.chosen_listing);
}

// Under the leave card the lobby is heard blocked, its message field too,
// and a click on what the card covers does nothing; the card's own
// buttons take input.
TEST(OnlineLobbyFace, UnderTheLeaveCardTheLobbyIsBlocked) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Lobby;
    r.face = joiner_face();
    r.menu.online.overlay = OnlineOverlay::LeaveConfirm;
    // The accessibility tree is off unless asked for, and the disabled states below can only be
    // read from it.
    r.rig.h.ctx.set_accessibility_active(true);
    r.frame(1.0);
    const ui::FrameOutput out = r.frame(1.1);
    ASSERT_TRUE(out.accessibility_update);
    // Looks a widget up by its key in the frame's tree. The answer is a pointer and null for a
    // widget that is absent, hence the ASSERT_NE before each use.
    const auto node = [&](std::string_view key) { return out.accessibility_update->find(ui::Id::make(key)); };
    ASSERT_NE(node("online-lobby-send"), nullptr);
    EXPECT_TRUE(node("online-lobby-send")->disabled);
    ASSERT_NE(node("online-leave-stay"), nullptr);
    EXPECT_FALSE(node("online-leave-stay")->disabled);
    // Records that a text field was met at all; without it the loop would pass on a tree that has
    // none.
    bool field = false;
    for (const auto& [id, n] : out.accessibility_update->nodes) {
        if (n.role != ui::Role::TextField) continue;
        field = true;
        EXPECT_TRUE(n.disabled) << "a text field under the card takes input";
    }
    EXPECT_TRUE(field);
    // Each drawn text that has no node in the tree is reported as a failure of its own, so one run
    // lists them all.
    for (const std::string& missing : ui::testing::texts_without_nodes(out)) ADD_FAILURE() << missing;
    r.click("online-leave-stay", 1.2);
    EXPECT_FALSE(r.menu.online.overlay);
}

// The rig keeps the session phase and the face apart, so a start under way has to be set in both.
TEST(OnlineLobbyFace, StartingNamesWhoItWaitsForAndCancelsTheStart) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Starting;
    r.face = joiner_face();
    r.face->starting = true;
    r.face->view.waiting_for = {"Bo", "Cy"};
    EXPECT_TRUE(painted(r.frame(1.0), "Waiting for: Bo, Cy"));
    // An empty list is a state with its own sentence, not a "Waiting for:" with nothing behind it.
    r.face->view.waiting_for.clear();
    EXPECT_TRUE(painted(r.frame(1.1), "Everyone has confirmed. The match is about to begin."));
    r.click("online-overlay-cancel", 1.2);
    ASSERT_EQ(r.requests.size(), 1u);
    // The cancel text follows the phase: the same leave while connecting says "Connection
    // cancelled."
    EXPECT_EQ(r.status, "Start cancelled. Your local Setup is retained.");
}

TEST(OnlineLobbyFace, ThePasswordCardSubmitsTheEntry) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Lobby;
    r.face = joiner_face();
    r.face->view.password_needed = true;
    // The card repeats the status line, so a message about the password can be seen while the card
    // is up.
    r.status = "Type the game's password.";
    auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "This game needs a password to join."));
    EXPECT_TRUE(painted(out, "Type the game's password."));
    r.menu.online.game_password_entry = " pw ";
    r.click("online-password-join", 1.1);
    // The card hands the entry over as typed, with its spaces.
    EXPECT_EQ(r.submitted_passwords, std::vector<std::string>{" pw "});
    r.click("online-password-leave", 1.2);
    // Still only one request after two clicks: joining goes through the password call, and only
    // leaving is a request.
    EXPECT_EQ(r.requests.size(), 1u);
}

TEST(OnlineLobbyFace, ASucceededCreateDialogGivesWayToTheLobby) {
    OnlineRig r;
    r.phase = game_lobby::SessionPhase::Lobby;
    r.face = joiner_face();
    // The fields below are what a create dialog and the browser leave behind when a game has been
    // made. One lobby frame must clear them all, or they would be met again on the way back.
    r.menu.online.overlay = OnlineOverlay::CreateRoom;
    r.menu.online.dialog_busy = true;
    r.menu.online.room_name_draft = "Den";
    r.menu.online.browser_scroll = 5;
    r.server_drafts = std::pair{std::string("a"), std::string("b")};
    r.frame(1.0);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_FALSE(r.menu.online.dialog_busy);
    EXPECT_TRUE(r.menu.online.room_name_draft.empty());
    EXPECT_EQ(r.menu.online.browser_scroll, 0u);
    EXPECT_FALSE(r.server_drafts);
    // The match running shows nothing here.
    r.phase = game_lobby::SessionPhase::Match;
    // The face is still set at this point, so it is the phase alone that keeps the screen empty.
    EXPECT_TRUE(menu::testing::texts_of(r.frame(1.1)).empty());
}

}  // namespace
}  // namespace kx::client::online
