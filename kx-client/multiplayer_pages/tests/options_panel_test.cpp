// The Options tab: the edited servers made on first show and kept across
// tabs, Use defaults that saves nothing, Save and Verify, and the limits.
#include <gtest/gtest.h>

#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::HubRig;

// Checks that the Options tab works on an edited copy of the two server addresses. The copy,
// pending_servers, is made from the applied servers when the tab is first drawn, and typing or
// "Use defaults" changes only that copy. It stays in the rig, so a change of tab does not lose it,
// and saving is a separate call made by the Save button.
TEST(OptionsPanel, EditedServersStartAsTheAppliedOnesAndSurviveTabs) {
    HubRig r;
    r.tab = kOptionsTab;
    r.frame();
    ASSERT_TRUE(r.pending_servers.has_value());
    EXPECT_EQ(*r.pending_servers, (std::pair<std::string, std::string>{"lobby.example:9980", "relay.example:8890"}));
    r.type_into("Lobby service (nohub)", "X");
    EXPECT_EQ(r.pending_servers->first, "lobby.example:9980X");
    r.click_on("Internet");
    r.click_on("Options");
    EXPECT_EQ(r.pending_servers->first, "lobby.example:9980X");
    EXPECT_EQ(r.servers.lobby, "lobby.example:9980");
}

TEST(OptionsPanel, UseDefaultsFillsTheFieldsAndSavesNothing) {
    HubRig r;
    r.tab = kOptionsTab;
    r.frame();
    EXPECT_NE(r.node("Defaults: lobby.tarvold.net, ports 9980 and 8890."), nullptr);
    r.click_on("Use defaults");
    // Both fields take the defaults, but the applied lobby and the recorded calls stay as they
    // were until Save is clicked.
    const desktop::Servers d = desktop::Servers::defaults();
    EXPECT_EQ(*r.pending_servers, (std::pair{d.lobby, d.relay}));
    EXPECT_EQ(r.servers.lobby, "lobby.example:9980");
    EXPECT_EQ(r.calls, std::vector<std::string>{});
    r.frame();
    r.click_on("Save");
    EXPECT_EQ(r.calls, std::vector<std::string>{"save_servers"});
    r.frame();
    r.click_on("Verify replay");
    EXPECT_EQ(r.calls.back(), "check_shared_replay");
}

TEST(OptionsPanel, FieldsStopAtTheirLimits) {
    for (const auto& [field, limit] : std::vector<std::pair<const char*, std::size_t>>{
             {"Relay (Noray), empty to host directly", 96}, {"LAN interface", 64}, {"Shared replay file", 400}}) {
        HubRig r;
        r.tab = kOptionsTab;
        // A pair that is already there is not filled from the applied servers. Starting from empty
        // fields makes the length at the end exactly what the field let in.
        r.pending_servers = std::pair{std::string(), std::string()};
        r.lan_interface.clear();
        r.frame();
        // Five characters more than the limit are typed, so 101 for the relay, and 96 must remain.
        r.type_into(field, std::string(limit + 5, 'a'));
        // Each field stores its text in another place, which is picked here by the start of its
        // label.
        const std::size_t length = std::string_view(field).starts_with("Relay") ? r.pending_servers->second.size()
                                   : std::string_view(field).starts_with("LAN") ? r.lan_interface.size()
                                                                                : r.replay_path.size();
        EXPECT_EQ(length, limit) << field;
    }
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
