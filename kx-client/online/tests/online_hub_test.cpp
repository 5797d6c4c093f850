// The Online screen where a person reaches it: the hub's Online card opens it
// in the running program's modern menu, whichever tab the settings chose,
// and it opens again after going back home.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_transport/join_address.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::online {
namespace {

using menu::testing::Hub;

TEST(OnlineHub, TheOnlineCardOpensTheScreenEachTime) {
    EXPECT_TRUE(menu::ModernMenuPages().has_page(menu::Screen::Online));
    Hub h;
    // Nothing here leaves the machine: the lobby service is a closed port.
    h.shell->multiplayer.servers.lobby = "127.0.0.1:9";
    h.shell->multiplayer.online_view = 2;  // the settings chose the local network
    const ui::Id card = ui::Id::from_pair("menu-hub-card", "Online");
    h.click(card);
    h.frame();
    h.frame();
    EXPECT_EQ(h.shell->page(), desktop::ShellPage::Multiplayer);
    EXPECT_EQ(h.shell->menu.current_screen(), menu::Screen::Online);
    EXPECT_TRUE(h.labelled("Host game"));
    EXPECT_TRUE(h.labelled("Join"));
    EXPECT_FALSE(h.labelled("Quick join"));  // the local network tab
    EXPECT_EQ(h.shell->multiplayer.online_view, 2);
    ASSERT_TRUE(h.shell->multiplayer.local_address);

    h.shell->go_back();
    h.frame();
    h.frame();
    EXPECT_EQ(h.shell->page(), desktop::ShellPage::Home);
    EXPECT_FALSE(h.shell->multiplayer.online_page_opened);
    h.click(card);
    h.frame();
    EXPECT_EQ(h.shell->page(), desktop::ShellPage::Multiplayer);
}

// A joiner whose host has not let it in yet: the screen shows the lobby
// card's "Connecting…" card with its Cancel over the lobby, not the browser.
TEST(OnlineHub, AJoinerStillConnectingSeesTheConnectingCard) {
    Hub h;
    h.shell->multiplayer.servers.lobby = "127.0.0.1:9";
    h.shell->multiplayer.searched = true;
    h.click(ui::Id::from_pair("menu-hub-card", "Online"));
    h.frame();
    ASSERT_TRUE(h.labelled("Host game"));
    // A closed port on this machine: the connection stays under way.
    auto transport = network_transport::enet::connect("enet://127.0.0.1:9", std::chrono::seconds(10));
    ASSERT_TRUE(transport.has_value());
    auto owned = std::make_unique<network_transport::enet::EnetTransport>(std::move(*transport));
    desktop::MultiplayerState& mp = h.shell->multiplayer;
    mp.session = desktop::GameLobby{std::make_unique<network_lobby::LobbyGuest>(*owned, "Ada", 1)};
    mp.connecting_since = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    h.frame();
    h.frame();
    EXPECT_TRUE(h.labelled("Cancel"));
    EXPECT_FALSE(h.labelled("Host game"));

    // The host asks for a password: the card's Join hands the typed entry to
    // the joiner, which keeps it trimmed and sends its hello.
    auto* guest = desktop::session_lobby(*mp.session).guest();
    guest->challenge = network_lobby::LobbyGuest::Challenged{true, {}};
    guest->last_state = net::LobbyMessage::State{};
    h.frame();
    EXPECT_TRUE(h.labelled("Join"));
    EXPECT_TRUE(h.labelled("Leave"));
    h.shell->menu.online.game_password_entry = "  pw  ";
    h.click("online-password-join");
    EXPECT_TRUE(guest->has_password());
    EXPECT_TRUE(guest->hello_sent);

    // Still waiting for the host's lobby: Cancel leaves the session and
    // says so, and the browser is back.
    guest->last_state.reset();
    h.click("online-overlay-cancel");
    EXPECT_FALSE(mp.session);
    EXPECT_EQ(mp.status, "Connection cancelled. Your local Setup is retained.");
    h.frame();
    EXPECT_TRUE(h.labelled("Host game"));
}

}  // namespace
}  // namespace kx::client::online
