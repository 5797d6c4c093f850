// The original-look hub's view of the shell: hosting from its Local
// network tab, the local search it keeps running, its room over a hosted
// room, and the header's between-rounds flag.
#include "kx/client/desktop/multiplayer_pages_calls.hpp"

#include <gtest/gtest.h>

#include "kx/client/multiplayer_pages/multiplayer_hub.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using network_rig::Player;

TEST(HubView, TheLocalNetworkTabHostsOnTheLocalNetworkAndKeepsItsSearch) {
    Player ann("Ann");
    ann.mp().online_view = 0;  // the Online screen is on Internet
    ann.mp().hub_tab = multiplayer_pages::kLocalNetworkTab;
    // Only while the hub draws the tab does the pump search.
    ann.shell->pump_network_events();
    EXPECT_FALSE(ann.mp().lan.browser);
    {
        multiplayer_pages::HubView view = hub_view(*ann.shell);
        ann.shell->pump_network_events();
        ASSERT_TRUE(ann.mp().lan.browser) << ann.mp().lan.browser_error.value_or("");
        // Refresh drops it; the next frame's pump starts another.
        view.drop_lan_search();
        EXPECT_FALSE(ann.mp().lan.browser);
    }
    (void)hub_view(*ann.shell);
    ann.shell->pump_network_events();
    EXPECT_TRUE(ann.mp().lan.browser);
    ann.shell->pump_network_events();  // no hub drawn since
    EXPECT_FALSE(ann.mp().lan.browser);

    multiplayer_pages::HubView view = hub_view(*ann.shell);
    EXPECT_EQ(view.host_game(false, std::nullopt), std::nullopt);
    ASSERT_TRUE(ann.host());
    EXPECT_TRUE(ann.mp().lan.beacon);
    EXPECT_FALSE(ann.mp().advert_updates);

    // The header: the host's game, and between rounds once a round has ended.
    multiplayer_pages::HubView hosted = hub_view(*ann.shell);
    ASSERT_TRUE(hosted.session);
    EXPECT_TRUE(hosted.session->hosts);
    EXPECT_FALSE(hosted.session->between_rounds);
    ann.mp().network_series.begin_round(3, false);
    EXPECT_FALSE(hub_view(*ann.shell).session->between_rounds);
    // The round's end keeps its record for the between-round page.
    ann.mp().network_series.credit(true, 3, std::nullopt);
    ann.mp().between_rounds.emplace();
    EXPECT_TRUE(hub_view(*ann.shell).session->between_rounds);
}

TEST(HubView, TheRoomItsMembersAndItsViewFields) {
    Player ann("Ann");
    EXPECT_FALSE(hub_view(*ann.shell).room);
    RoomParameters params;
    params.port = 0;
    params.name = "Den";
    ASSERT_EQ(ann.shell->host_room(std::move(params), std::nullopt), std::nullopt);
    multiplayer_pages::HubView view = hub_view(*ann.shell);
    ASSERT_TRUE(view.room);
    EXPECT_EQ(view.room->name, "Den");
    EXPECT_TRUE(view.room->hosts);
    EXPECT_TRUE(view.room->admitted);
    EXPECT_EQ(view.room->local_member, 1u);
    ASSERT_EQ(view.room->members.size(), 1u);
    EXPECT_EQ(view.room->members[0].name, "Ann");
    // The view's fields are the room's own.
    view.room->private_view = true;
    view.room->private_recipients.push_back(7);
    view.room->last_seen_lines = 5;
    EXPECT_TRUE(ann.mp().room->private_messages);
    EXPECT_EQ(ann.mp().room->highlighted, std::vector<net::PeerId>{7});
    EXPECT_EQ(ann.mp().room->last_seen_lines, 5u);
    // A line sent shows with the counter grown.
    view.room->private_view = false;
    ann.mp().room->private_messages = false;
    EXPECT_EQ(view.send_chat_line("hello"), std::nullopt);
    const multiplayer_pages::HubView after = hub_view(*ann.shell);
    ASSERT_FALSE(after.room->lines.empty());
    EXPECT_GT(after.room->line_counter, 0u);
    EXPECT_NE(after.room->lines.back().classic.find("hello"), std::string::npos);
    view.leave_room();
    EXPECT_FALSE(hub_view(*ann.shell).room);
    EXPECT_EQ(ann.mp().status, "You left the room.");
}

}  // namespace
}  // namespace kx::client::desktop
