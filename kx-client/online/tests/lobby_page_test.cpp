// The online lobby page's frame: the header and badge, the action bar's
// buttons per role with their enabled states and refusals, the Ready box,
// the status line, and what stays live once the start is under way.
#include "kx/client/online/lobby/lobby_page.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "drawn_text_check.hpp"
#include "lobby_rig.hpp"

namespace kx::client::online::lobby {
namespace {

using game_lobby::LobbyView;
using testing::bar;
using testing::LobbyRig;
using testing::painted;

// The two texts are checked first as plain functions over a bare view, then once on the drawn page
// to show that they reach it.
TEST(OnlineLobbyPage, TheHeaderNamesTheRoleAndTheConnection) {
    struct Case {
        bool host, unlisted, local, relay;
        std::string_view title, badge;
    };
    for (const Case c : {
             // A joiner's badge tells only Internet or local network: the second row is both
             // unlisted and relayed and still reads "Internet". For a host, unlisted changes the
             // title and adds the last part of the badge. On a local network the Direct or Noray
             // part is dropped.
             Case{false, false, false, false, "Game lobby", "Internet"},
             Case{false, true, false, true, "Game lobby", "Internet"},
             Case{false, false, true, false, "Game lobby", "Local network"},
             Case{true, false, false, false, "Host game", "Internet · Direct"},
             Case{true, false, false, true, "Host game", "Internet · Noray"},
             Case{true, true, false, true, "Host private game", "Internet · Noray · Unlisted"},
             Case{true, true, true, false, "Host private game", "Local network · Unlisted"},
         }) {
        LobbyView v;
        v.snapshot.is_host = c.host;
        v.unlisted = c.unlisted;
        v.local_network = c.local;
        v.relay = c.relay;
        EXPECT_EQ(page_title(v), c.title);
        // The flags are streamed so that a failure names its row.
        EXPECT_EQ(connection_badge(v), c.badge) << c.title << c.unlisted << c.local << c.relay;
    }
    LobbyRig r(true);
    r.lobby().relay = true;
    const auto& out = r.draw();
    EXPECT_TRUE(painted(out, "Host game"));
    EXPECT_TRUE(painted(out, "Internet · Noray"));
}

// shown() means drawn and registered for focus, live() means enabled as well. The host's bar keeps
// Apply and Cancel in place but disabled while nothing is pending, whereas Save replay is not
// drawn at all until there is one.
TEST(OnlineLobbyPage, TheActionBarHoldsEachRolesButtons) {
    LobbyRig host(true);
    host.draw();
    for (std::string_view key : {"leave", "go", "door"}) EXPECT_TRUE(host.live(bar(key))) << key;
    for (std::string_view key : {"apply", "cancel"}) {
        EXPECT_TRUE(host.shown(bar(key))) << key;
        EXPECT_FALSE(host.live(bar(key))) << key;
    }
    EXPECT_FALSE(host.shown(bar("replay")));
    // Ready is live here because the rig sets may_ready for a host and not for a joiner.
    EXPECT_TRUE(host.live("online-lobby-ready"));
    // The label names what a press will do, not the present state: door 0 offers "Open door" and
    // door 1 offers "Close door".
    EXPECT_TRUE(host.labelled("Open door"));
    host.lobby().door = 1;
    // Changes to the view take effect at the next draw. Pending changes turn Apply and Cancel on
    // and turn Go off at the same time, so the host cannot start with settings that were not
    // shared.
    host.lobby().changes_pending = true;
    host.lobby().settings_draft = true;
    host.lobby().shared_replay = true;
    host.draw();
    EXPECT_TRUE(host.labelled("Close door"));
    EXPECT_FALSE(host.live(bar("go")));
    for (std::string_view key : {"apply", "cancel", "replay"}) EXPECT_TRUE(host.live(bar(key))) << key;

    // A joiner: Leave and Ready, Ready directly left of Leave, or of Save
    // replay when there is a replay.
    LobbyRig joiner(false);
    joiner.draw();
    for (std::string_view key : {"go", "door", "apply", "cancel", "replay"}) EXPECT_FALSE(joiner.shown(bar(key)));
    EXPECT_TRUE(joiner.shown("online-lobby-ready"));
    // The joiner's box is drawn but disabled, since the rig leaves may_ready off.
    EXPECT_FALSE(joiner.live("online-lobby-ready"));
    // Measures from centre to centre, because the rig gives centres. If either widget is missing
    // the answer is 0, which fails the checks below without a dereference.
    const auto right_of_ready = [&](ui::Id next) {
        const auto ready = joiner.centre("online-lobby-ready");
        const auto other = joiner.centre(next);
        // 6.2u wide, 0.45u from the next button's left edge at u = 10.
        return ready && other ? other->x - ready->x : 0.0f;
    };
    // Half of Ready is 31 (62 / 2) and the gap is 4.5. Leave adds half of its own width, 25, so
    // the centres lie 60.5 apart.
    EXPECT_NEAR(right_of_ready(bar("leave")), 31.0f + 4.5f + 25.0f, 0.5f);
    joiner.lobby().shared_replay = true;
    joiner.draw();
    // The same sum with the wider Save replay button: half of it is 35, so 70.5.
    EXPECT_NEAR(right_of_ready(bar("replay")), 31.0f + 4.5f + 35.0f, 0.5f);

    // Each press appends its action: Go!, the door to the other state.
    host.lobby().changes_pending = false;
    // Pending changes were cleared because they would keep Go disabled. The door still stands at
    // 1, so this press asks for false.
    host.press(bar("door"));
    EXPECT_EQ(host.doors, std::vector<bool>{false});
    host.press(bar("go"));
    // back() on an empty list is undefined, so the test stops here if Go made no request.
    ASSERT_FALSE(host.requests.empty());
    EXPECT_TRUE(host.requests.back().start);
    host.press(bar("leave"));
    // Leave makes no request of its own; it opens the confirmation, which does the leaving.
    EXPECT_EQ(host.menu.online.overlay, menu::OnlineOverlay::LeaveConfirm);
}

TEST(OnlineLobbyPage, GoSaysWhyItCannotStartInItsOrder) {
    LobbyRig r(true);
    // Both reasons against starting hold at once, so the first press shows which one wins: the
    // unapplied changes.
    r.lobby().changes_pending = true;
    r.lobby().snapshot.start_blocker = "Close the door before starting.";
    // A disabled button still answers a press, with a notice that gives the reason.
    r.press(bar("go"));
    EXPECT_EQ(r.notice_title(), "Apply your changes first");
    EXPECT_EQ(r.notice_detail(), "Everyone confirms them again");
    EXPECT_TRUE(r.cue(6));
    r.lobby().changes_pending = false;
    // With the changes out of the way, the start blocker's text is passed on as the notice's
    // detail.
    r.press(bar("go"));
    EXPECT_EQ(r.notice_title(), "Not ready to start");
    EXPECT_EQ(r.notice_detail(), "Close the door before starting.");
    // Disabled only because the start is under way: no notice.
    r.rig.notice.reset();
    r.lobby().snapshot.start_blocker.reset();
    // Both earlier reasons are gone and the start is under way. The old notice was removed too, or
    // the check below would find that one.
    r.lobby().snapshot.started = true;
    r.phase = game_lobby::SessionPhase::Starting;
    r.face->starting = true;
    r.press(bar("go"));
    EXPECT_FALSE(r.rig.notice);
    // Looks at the whole list, so it covers all three presses of this test.
    EXPECT_TRUE(std::ranges::none_of(r.requests, [](const auto& q) { return q.start; }));
}

TEST(OnlineLobbyPage, ReadySaysWhyItIsNotAllowedAndTicksOnceItIs) {
    LobbyRig r(false);
    // The view gives no blocker text yet, so the notice falls back to a fixed sentence; with
    // ready_blocker set, the next press shows that text instead.
    r.press("online-lobby-ready");
    EXPECT_EQ(r.notice_title(), "Not ready yet");
    EXPECT_EQ(r.notice_detail(), "Wait for the host's Setup");
    r.lobby().ready_blocker = "Checking the host's Setup against your game data…";
    r.press("online-lobby-ready");
    EXPECT_EQ(r.notice_detail(), "Checking the host's Setup against your game data…");
    EXPECT_TRUE(r.requests.empty());

    r.lobby().may_ready = true;
    // ready_blocker is still set here: may_ready alone decides, and the text is used only when
    // Ready is refused.
    r.press("online-lobby-ready");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].ready, true);
    EXPECT_TRUE(r.cue(5));
    // The rig records requests but does not answer them, so the confirmed state is set by hand.
    // The next press then asks for the opposite, false.
    r.lobby().snapshot.ready = true;
    r.draw();
    ASSERT_NE(r.node(ui::Id::make("online-lobby-ready")), nullptr);
    // Ready is announced as a check box, so a screen reader can tell it from the push buttons of
    // the bar.
    EXPECT_EQ(r.node(ui::Id::make("online-lobby-ready"))->role, ui::Role::CheckBox);
    r.press("online-lobby-ready");
    EXPECT_EQ(r.requests.back().ready, false);
}

// The order is the status first, then the joiner's ready_blocker, then a standing hint for the
// role.
TEST(OnlineLobbyPage, TheStatusLineTakesTheFirstTextThatSpeaks) {
    LobbyView host;
    host.snapshot.is_host = true;
    LobbyView joiner;
    EXPECT_EQ(status_line_text(host, ""),
              "Configure the game, open the door to invite players, then close it before Go.");
    EXPECT_EQ(status_line_text(joiner, ""), "Only the host can change the setup or start the match.");
    joiner.ready_blocker = "You are watching. Choose an open team to play it.";
    EXPECT_EQ(status_line_text(joiner, ""), "You are watching. Choose an open team to play it.");
    // The blocker is still set, which shows that the status outranks it.
    EXPECT_EQ(status_line_text(joiner, "That team is not available."), "That team is not available.");

    LobbyRig r(true);
    EXPECT_FALSE(painted(r.draw(), "Changes pending · Apply to share"));
    r.lobby().changes_pending = true;
    r.status = "Still joining the game.";
    const auto& out = r.draw();
    // The pending note has a place of its own: it and the status are both drawn and neither
    // displaces the other.
    EXPECT_TRUE(painted(out, "Changes pending · Apply to share"));
    EXPECT_TRUE(painted(out, "Still joining the game."));
}

TEST(OnlineLobbyPage, OnceTheStartIsUnderWayOnlyTheHarmlessControlsStayLive) {
    LobbyRig host(true);
    auto& v = host.lobby();
    // One slot of each kind that matters here: {0, 0} is open, {2, 1} is held by the host and {2,
    // 2} by Bo. The second number is the member's id.
    v.team_rows = {{"Reds", {0, 0}}, {"Blues", {2, 1}}, {"Greens", {2, 2}}};
    // Everything that would otherwise enable a button is switched on, so that only the start can
    // be what disables it.
    v.changes_pending = true;
    v.settings_draft = true;
    v.shared_replay = true;
    v.invite_code = "K7Q2";
    v.snapshot.started = true;
    host.phase = game_lobby::SessionPhase::Starting;
    host.face->starting = true;
    host.draw();
    // live() is false for a widget that is not drawn as well as for a disabled one, so these
    // checks hold either way.
    for (std::string_view key : {"go", "door", "apply", "cancel"}) EXPECT_FALSE(host.live(bar(key))) << key;
    EXPECT_FALSE(host.live("online-lobby-ready"));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(host.live(ui::Id::with_number("online-slot", i))) << i;
    // Dismiss is keyed by member id, here Bo's 2, while the slots above are keyed by their
    // position in team_rows.
    EXPECT_FALSE(host.live(ui::Id::with_number("online-dismiss", 2)));
    EXPECT_TRUE(host.live(bar("leave")));
    EXPECT_TRUE(host.live(bar("replay")));
    EXPECT_TRUE(host.live("online-lobby-send"));
    EXPECT_TRUE(host.live("online-lobby-copy"));

    LobbyRig joiner(false);
    joiner.lobby().team_rows = host.lobby().team_rows;
    // Only the snapshot's flag is set for the joiner, with the phase left at Lobby; the flag alone
    // must be enough.
    joiner.lobby().snapshot.started = true;
    // An offered team gives the joiner something to give up, without which Spectate would be
    // disabled anyway.
    joiner.lobby().offered_teams = {0};
    joiner.lobby().pool_team_names =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Ours", "Theirs"});
    joiner.draw();
    for (std::string_view key : {"online-team-add", "online-team-remove", "online-lobby-spectate"})
        EXPECT_FALSE(joiner.live(key)) << key;
    // The picker still steps.
    const auto pick = joiner.centre("online-team-pick");
    ASSERT_TRUE(pick);
    // The click lands 20 to the right of the picker's centre, on the side that steps forward: from
    // the first of the two names to the second.
    joiner.draw(testing::click_at({pick->x + 20.0f, pick->y}));
    EXPECT_EQ(joiner.menu.online.team_pick, 1u);
}

// Every text the lobby draws is read by a screen reader in the states a
// person meets: a host with teams on the roster, a joiner who has joined
// with a team, a chat message shown, and the Starting card.
TEST(OnlineLobbyPage, EveryTextItDrawsIsHeardInEachState) {
    const auto chat = [](LobbyRig& r) {
        r.lobby().snapshot.chat_lines = std::make_shared<const std::vector<network_chat::ChatLine>>(
            std::vector<network_chat::ChatLine>{{"Bo: hello there", "", false, net::ChatKind::Say},
                                                {"Cy joined the game.", "", false, net::ChatKind::Say}});
    };
    const auto roster = [](LobbyRig& r) {
        // Cy joins without a team, so the roster has a watcher beside the four kinds of slot:
        // Bo's, a computer's, the host's own and an open one.
        r.lobby().snapshot.players.push_back({"Cy", 3, 0, 0});
        r.lobby().team_rows = {{"Reds", {2, 2}}, {"Blues", {1, 0}}, {"Greens", {2, 1}}, {"Golds", {0, 0}}};
    };
    struct Case {
        const char* name;
        bool host;
        std::function<void(LobbyRig&)> setup;
        const char* shows;  // a text of that state
    };
    // Each row prepares a fresh rig and names one text that only its state draws.
    for (const Case& c : std::vector<Case>{
             {"host with teams", true,
              [&](LobbyRig& r) {
                  roster(r);
                  r.lobby().invite_code = "K7Q2ZX";
              },
              "K7Q2ZX"},
             {"joiner with a team", false,
              [&](LobbyRig& r) {
                  roster(r);
                  r.lobby().pool_team_names =
                      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Ours", "Theirs"});
                  // Team 0 is both offered and entered, which is what adds "in game" to its name.
                  r.lobby().offered_teams = {0};
                  r.lobby().entered_teams = {0};
              },
              "Ours · in game"},
             {"chat shown", false,
              [&](LobbyRig& r) {
                  roster(r);
                  chat(r);
              },
              "Bo: hello there"},
             {"starting", true, [&](LobbyRig& r) {
                  roster(r);
                  chat(r);
                  // As in a real start, the phase and the face are both moved on; the roster and
                  // chat stay underneath the card.
                  r.phase = game_lobby::SessionPhase::Starting;
                  r.face->starting = true;
                  r.lobby().waiting_for = {"Bo", "Cy"};
              },
              "Waiting for: Bo, Cy"}}) {
        SCOPED_TRACE(c.name);
        LobbyRig r(c.host);
        c.setup(r);
        r.draw();
        // Drawn twice, and the second frame is the one examined.
        r.draw();
        // Proves that the setup reached its state; otherwise the check of the nodes could pass on
        // a different page.
        EXPECT_TRUE(painted(r.last, c.shows));
        ASSERT_TRUE(r.last.accessibility_update);
        for (const std::string& missing : ui::testing::texts_without_nodes(r.last)) ADD_FAILURE() << missing;
    }
}

}  // namespace
}  // namespace kx::client::online::lobby
