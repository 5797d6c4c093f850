// The servers dialog: the drafts and defaults, saving and verifying, the
// port field's limit, closing on each tab, the "In use" line and the
// status band's size.
#include "kx/client/online/servers_dialog.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"

#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using menu::OnlineOverlay;
using testing::OnlineRig;
using testing::painted;

// Sets the overlay directly instead of pressing "online-servers", so each test begins with the
// dialog already up and its own clicks are the first input.
OnlineRig servers_rig() {
    OnlineRig r;
    r.searched = true;
    r.menu.online.overlay = OnlineOverlay::Servers;
    return r;
}

TEST(ServersDialog, DraftsStartFromTheServersInUseAndDefaultsOnlyFillThem) {
    OnlineRig r = servers_rig();
    r.frame(1.0);
    // The drafts are optional and are filled by the frame above. ASSERT ends the test here if they
    // are absent, before the next line dereferences them.
    ASSERT_TRUE(r.server_drafts);
    EXPECT_EQ(*r.server_drafts, std::pair(std::string("lobby.example:9980"), std::string("relay.example:8890")));
    r.click("online-servers-defaults", 1.1);
    const desktop::Servers d = desktop::Servers::defaults();
    EXPECT_EQ(*r.server_drafts, std::pair(d.lobby, d.relay));
    r.click("online-servers-close", 1.2);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_TRUE(r.cue(kCueDismiss));
    // Filling in the defaults and closing must not count as a save: the servers in use keep their
    // values, while the drafts still hold the defaults after the dialog has closed.
    EXPECT_EQ(r.server_saves, 0);
    EXPECT_EQ(r.lobby_server, "lobby.example:9980");
    EXPECT_EQ(r.relay_server, "relay.example:8890");
    EXPECT_EQ(*r.server_drafts, std::pair(d.lobby, d.relay));
}

TEST(ServersDialog, SaveAndVerifyShowTheShellsOutcome) {
    OnlineRig r = servers_rig();
    const std::vector<std::string> outcomes = {"Multiplayer servers saved.",
                                               "Multiplayer servers set for this session.",
                                               "Multiplayer servers not saved: disk full"};
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // The callback runs within the click below and stands in for the shell's answer. The
        // output returned by that same click must already paint it, a failed save just like a
        // successful one.
        r.on_save_servers = [&r, &outcomes, i] { r.status = outcomes[i]; };
        const auto out = r.click("online-servers-save", 1.0 + static_cast<double>(i));
        EXPECT_EQ(r.server_saves, static_cast<int>(i) + 1);
        EXPECT_TRUE(painted(out, outcomes[i])) << outcomes[i];
    }
    r.on_check_replay = [&r] { r.status = "Type the path of a shared replay file."; };
    const auto out = r.click("online-replay-verify", 5.0);
    EXPECT_EQ(r.replay_checks, 1);
    EXPECT_TRUE(painted(out, "Type the path of a shared replay file."));
    // Neither saving nor verifying closes the dialog, so the outcome stays readable.
    EXPECT_TRUE(r.menu.online.overlay);
}

TEST(ServersDialog, ThePortFieldTakesFiveCharacters) {
    OnlineRig r = servers_rig();
    // Emptied first so that the limit applies to the typed text alone: six characters arrive in
    // one event, and the first five are kept.
    r.game_port.clear();
    r.click(ui::Id::make("online-server-field", std::uint8_t{1}), 1.0);
    r.frame(1.1, {ui::Event{ui::Event::Text{"123456"}}});
    EXPECT_EQ(r.game_port, "12345");
}

TEST(ServersDialog, ClosingRestartsTheSearchOnlyOnTheLocalNetwork) {
    // Tab byte 0 is Internet and 2 is the local network.
    for (const std::uint8_t tab : {std::uint8_t{0}, std::uint8_t{2}}) {
        OnlineRig r = servers_rig();
        r.online_tab = tab;
        r.lan = std::vector<network_lan::LanListing>{};
        r.frame(1.0);
        // Counted after a frame with the dialog open, so that the difference below covers the
        // close click alone.
        const int before = r.lan_restarts;
        r.click("online-servers-close", 1.1);
        // The cast makes a failure print the tab as a number; a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(r.lan_restarts - before, tab == 2 ? 1 : 0) << int(tab);
    }
}

TEST(ServersDialog, InUseNamesNoRelayAsNone) {
    EXPECT_EQ(servers_in_use_text("a:1", ""),
              "In use: lobby a:1, relay none. Defaults are lobby.tarvold.net, ports 9980 and 8890. With no relay, "
              "Internet games are hosted directly and need a forwarded port.");
    EXPECT_NE(servers_in_use_text("a:1", "b:2").find("relay b:2."), std::string::npos);
}

TEST(ServersDialog, StatusShrinksToItsFloorAndEmptyDrawsNothing) {
    OnlineRig r = servers_rig();
    r.frame(1.0);
    const ui::Context& ctx = r.rig.h.ctx;
    const float u = 10.0f;
    // With u = 10, a text that fits the width of 400 gets 0.85u = 8.5, while 300 wide letters must
    // come down to 0.8u = 8.0 or less.
    EXPECT_FLOAT_EQ(servers_status_size(ctx, "ok", 400.0f, u), 8.5f);
    EXPECT_LE(servers_status_size(ctx, std::string(300, 'w'), 400.0f, u), 8.0f);
    // An empty status paints no line of its own in the band.
    r.status.clear();
    const auto empty = r.frame(1.1);
    r.status = "Multiplayer servers saved.";
    const auto full = r.frame(1.2);
    EXPECT_FALSE(painted(empty, "Multiplayer servers saved."));
    EXPECT_TRUE(painted(full, "Multiplayer servers saved."));
}

}  // namespace
}  // namespace kx::client::online
