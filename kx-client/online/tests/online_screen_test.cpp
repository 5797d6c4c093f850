// The Online screen's browser frame through whole frames: its searches and
// address probe, the tabs, the left column's enabled states and notices,
// the name gate and the join field.
#include "kx/client/online/online_screen.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using testing::OnlineRig;

ui::Id tab(std::size_t i) { return ui::Id::with(ui::Id::make("online-tabs"), i); }

TEST(OnlineSearches, FirstVisitReturnAndTabSwitchSearchButLocalNetworkNever) {
    OnlineRig r;
    r.frame(1.0);
    EXPECT_EQ(r.searches, 1);
    EXPECT_TRUE(r.searched);
    r.pending.reset();  // the list arrived
    r.frame(1.1);
    EXPECT_EQ(r.searches, 1);  // shown without a break
    r.frame(1.5);              // away for 0.4 s
    EXPECT_EQ(r.searches, 1);
    r.frame(2.1);  // away for 0.6 s
    EXPECT_EQ(r.searches, 2);
    // While a search is in flight the return searches nothing more.
    r.frame(3.0);
    EXPECT_EQ(r.searches, 2);
    r.pending.reset();

    // Local network: the tab byte, the connection setting saved, no search,
    // the scroll back at the top.
    r.menu.online.browser_scroll = 3;
    r.click(tab(1), 3.05);
    EXPECT_EQ(r.online_tab, 2);
    EXPECT_EQ(r.connection, 2);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.menu.online.browser_scroll, 0u);
    for (double t = 4.0; t < 12.0; t += 1.0) r.frame(t);
    EXPECT_EQ(r.searches, 2);

    // Back on Internet the next frame searches.
    r.status = "old";
    r.selection = 2;
    r.click(tab(0), 12.1);
    EXPECT_EQ(r.online_tab, 0);
    EXPECT_EQ(r.connection, 1);
    EXPECT_EQ(r.saves, 2);
    EXPECT_FALSE(r.selection);
    r.frame(12.15);
    EXPECT_EQ(r.searches, 3);

    // A tab byte the screen does not know reads as Internet.
    r.online_tab = 1;
    r.frame(12.2);
    EXPECT_EQ(r.online_tab, 0);
}

TEST(OnlineSearches, TheProbeRunsEveryFiveSecondsAndSetsTheOfflineFlag) {
    OnlineRig r;
    r.probed = "Unavailable";
    r.frame(1.0);
    EXPECT_EQ(r.probes, 1);
    EXPECT_EQ(r.local_address, "Unavailable");
    EXPECT_TRUE(r.menu.online.offline);
    r.frame(5.9);
    EXPECT_EQ(r.probes, 1);
    r.probed = "127.1.2.3";
    r.frame(6.1);
    EXPECT_EQ(r.probes, 2);
    EXPECT_EQ(r.local_address, "127.1.2.3");
    EXPECT_FALSE(r.menu.online.offline);
}

TEST(OnlineLeftColumn, EnabledStatesExplainThemselves) {
    struct Case {
        const char* what;
        bool searching;
        LobbyProblem::Kind problem;
        bool offline_probe;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"a search in flight", true, LobbyProblem::Kind::NotAsked, false, "Just a moment",
         "The lobby service is answering"},
        {"unreachable", false, LobbyProblem::Kind::Unreachable, false, "Can't reach the lobby",
         "Host on the local network instead"},
        {"offline", false, LobbyProblem::Kind::None, true, "You're offline", "Host on the local network instead"},
    };
    for (const Case& c : cases) {
        for (const char* button : {"online-host", "online-quick"}) {
            OnlineRig r;
            r.searched = true;
            r.problem = {c.problem, {}};
            if (c.offline_probe) r.probed = "Unavailable";
            if (c.searching) r.start_search();
            r.click(button, 1.0);
            EXPECT_TRUE(r.cue(kCueRefusal)) << c.what << " " << button;
            EXPECT_EQ(r.notice_title(), c.title) << c.what << " " << button;
            EXPECT_EQ(r.notice_detail(), c.detail) << c.what << " " << button;
            EXPECT_FALSE(r.menu.online.overlay) << c.what;
            EXPECT_EQ(r.quick_joins, 0) << c.what;
        }
    }
    // Keyboard focus resting on the disabled button shows the notice without the cue.
    OnlineRig r;
    r.searched = true;
    r.start_search();
    r.frame(1.0);
    r.rig.focus.current = ui::Id::make("online-host");
    r.rig.focus_arrives = true;
    r.frame(1.1);
    EXPECT_EQ(r.notice_title(), "Just a moment");
    EXPECT_FALSE(r.cue(kCueRefusal));
    // It is shown as the focus arrives, not anew in every frame the focus
    // rests there, so that it runs out and the page comes to rest.
    ASSERT_TRUE(r.rig.notice);
    const double shown = r.rig.notice->shown_at;
    r.frame(1.5);
    ASSERT_TRUE(r.rig.notice);
    EXPECT_EQ(r.rig.notice->shown_at, shown);
    // "Join" waits for the operation too; "Servers…" never does.
    r.menu.online.join_text = "abc";
    r.click("online-join", 1.2);
    EXPECT_EQ(r.code_joins, 0);
    r.click("online-servers", 1.3);
    EXPECT_EQ(r.menu.online.overlay, menu::OnlineOverlay::Servers);
    EXPECT_TRUE(r.cue(kCueOpen));
}

TEST(OnlineLeftColumn, LocalNetworkHostsWithoutTheLobbyAndHasNoQuickJoin) {
    OnlineRig r;
    r.online_tab = 2;
    r.problem = {LobbyProblem::Kind::Unreachable, {}};
    r.frame(1.0);
    EXPECT_FALSE(r.centre("online-quick"));
    r.click("online-host", 1.1);
    EXPECT_EQ(r.menu.online.overlay, menu::OnlineOverlay::CreateGame);
    EXPECT_TRUE(r.cue(kCueOpen));
}

TEST(OnlineLeftColumn, EveryJoinPathNeedsAName) {
    const auto gated = [](OnlineRig& r) {
        EXPECT_TRUE(r.cue(kCueRefusal));
        EXPECT_EQ(r.notice_title(), "Choose a player name");
        EXPECT_EQ(r.notice_detail(), "Others see it in the lobby");
        EXPECT_TRUE(r.player_card_asked());
    };
    {
        OnlineRig r;
        r.player_name.clear();
        r.searched = true;
        r.click("online-host", 1.0);
        gated(r);
        EXPECT_FALSE(r.menu.online.overlay);
    }
    {
        OnlineRig r;
        r.player_name.clear();
        r.searched = true;
        r.click("online-quick", 1.0);
        gated(r);
        EXPECT_EQ(r.quick_joins, 0);
    }
    for (const char* text : {"abc", "enet://127.0.0.1:27215"}) {
        OnlineRig r;
        r.player_name.clear();
        r.searched = true;
        r.menu.online.join_text = text;
        r.click("online-join", 1.0);
        gated(r);
        EXPECT_EQ(r.code_joins, 0) << text;
        EXPECT_TRUE(r.connects.empty()) << text;
        EXPECT_EQ(r.menu.online.join_text, text);
    }
}

TEST(OnlineJoin, CodesAndAddressesReachTheShellAndRefusalsShake) {
    OnlineRig r;
    r.searched = true;
    r.menu.online.chosen_listing = "old";
    r.menu.online.join_text = "  Code-1  ";
    r.click("online-join", 1.0);
    EXPECT_EQ(r.join_code, "Code-1");
    EXPECT_EQ(r.code_joins, 1);
    EXPECT_FALSE(r.menu.online.chosen_listing);

    r.menu.online.join_text = " enet://127.0.0.1:27215 ";
    r.click("online-join", 1.1);
    EXPECT_EQ(r.connects, std::vector<std::string>{"enet://127.0.0.1:27215"});
    EXPECT_EQ(r.direct_address, "enet://127.0.0.1:27215");

    // The shell's refusal of an address is the status text.
    r.connect_refusal = "The host did not answer.";
    r.click("online-join", 1.2);
    EXPECT_EQ(r.status, "The host did not answer.");

    // An address that does not read is refused before anything connects.
    r.menu.online.join_text = "enet://nowhere";
    r.click("online-join", 1.3);
    EXPECT_EQ(r.connects.size(), 2u);
    EXPECT_NE(r.status.find("is not a join address"), std::string::npos) << r.status;

    // Offline, a code is refused with the reachability notice; the text stays.
    r.probed = "Unavailable";
    r.menu.online.address_checked_at.reset();
    r.menu.online.join_text = "abc";
    r.click("online-join", 1.4);
    EXPECT_EQ(r.notice_title(), "Invite codes need an internet connection");
    EXPECT_TRUE(r.cue(kCueRefusal));
    EXPECT_EQ(r.code_joins, 1);
    EXPECT_EQ(r.menu.online.join_text, "abc");
    EXPECT_EQ(r.menu.online.join_refused_at, 1.41);
}

TEST(OnlineJoin, EnterInTheFieldJoinsAndTheShakeStandsStillWithReducedMotion) {
    // The x of the panel's title in a frame `dt` after a refusal.
    const auto title_x = [](bool reduced, double dt) {
        OnlineRig r;
        r.searched = true;
        r.rig.animations.reduced_motion = reduced;
        r.menu.online.join_refused_at = 1.0;
        const auto out = r.frame(1.0 + dt);
        for (const auto& t : menu::testing::texts_of(out))
            if (t.text == "Join a friend") return t.pos.x;
        return -1.0f;
    };
    EXPECT_NE(title_x(false, 0.05), title_x(false, 0.5));
    EXPECT_EQ(title_x(true, 0.05), title_x(true, 0.5));

    OnlineRig r;
    r.searched = true;
    r.menu.online.join_text = "abc";
    r.click("online-join-field", 1.0);  // focus
    r.frame(1.1, {ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_EQ(r.code_joins, 1);
}

// Whether the text is painted in the left column (the browser starts at x 221).
bool in_left_column(const ui::FrameOutput& out, std::string_view text) {
    for (const auto& t : menu::testing::texts_of(out))
        if (t.text == text && t.pos.x < 200.0f) return true;
    return false;
}

TEST(OnlineStatusPill, ShowsTheStatusUnlessItRepeatsTheLobbysProblem) {
    OnlineRig r;
    r.searched = true;
    r.status = "You left the room.";
    EXPECT_TRUE(in_left_column(r.frame(1.0), "You left the room."));
    r.problem = {LobbyProblem::Kind::Text, "The lobby refused."};
    r.status = "The lobby refused.";
    EXPECT_FALSE(in_left_column(r.frame(1.1), "The lobby refused."));
    EXPECT_EQ(r.last_prompts.size(), 3u);
    EXPECT_EQ(r.last_prompts[0].label, "Switch tab");
}

TEST(OnlineProbe, TheLocalAddressIsAnAddressOrUnavailable) {
    const std::string text = network_lan::local_network_address();
    if (text == "Unavailable") return;
    unsigned char bytes[16];
    EXPECT_TRUE(inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1) << text;
}

}  // namespace
}  // namespace kx::client::online
