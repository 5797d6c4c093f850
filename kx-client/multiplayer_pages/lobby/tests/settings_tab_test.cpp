// The host's Settings tab: the chosen row kept in range, each editor's
// range and when it is enabled, a blank or padded password, a draft that
// returns to the current settings, Apply, and the tab after the start.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/network_lobby/setup.hpp"

#include "game_rig.hpp"
#include "players_page_parts.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::GameRig;
using testing::held;
using testing::open_seat;
using testing::player;

// The row is stored unchecked, so a test can pass one past the list. The rows used here are 0
// Teams Allowed, 1 Teams Per Player, 2 Revivo Per Team, 3 Victories Required and 4 the password.
void settings_lobby(GameRig& r, std::uint8_t row) {
    r.lobby({player("Ada", 1)}, {held(1), open_seat()});
    r.choices.host_tab = kHostSettingsTab;
    r.choices.settings_row = row;
}

TEST(SettingsTab, AStoredRowPastTheListChoosesPassword) {
    GameRig r;
    settings_lobby(r, 7);
    r.frame();
    ASSERT_NE(r.row("Password: Off"), nullptr);
    EXPECT_EQ(r.row("Password: Off")->toggled, true);
    EXPECT_NE(r.field("Game password (empty for none)"), nullptr);
    r.click_row("Teams Per Player: 1");
    EXPECT_EQ(r.choices.settings_row, 1);
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{25});
    r.frame();
    EXPECT_NE(r.node("Teams Per Player"), nullptr);  // the number control
}

TEST(SettingsTab, EditorsKeepTheirRangesAndTheirEnabling) {
    GameRig r;
    settings_lobby(r, 0);
    // Drawing the row's editor is enough to pull the draft's 9 down to 6; no input is sent.
    r.draft = game_lobby::RoomSettings{.teams_allowed = 9, .teams_per_player = 1, .victories_required = 1};
    r.frame();
    EXPECT_EQ(r.draft->teams_allowed, 6);  // clamped into 2 to 6

    r.choices.settings_row = 3;
    // A series locks Victories Required, while Teams Per Player stays editable under the same
    // flag.
    r.series = true;
    r.frame();
    EXPECT_FALSE(r.enabled("Victories Required"));
    r.choices.settings_row = 1;
    r.frame();
    EXPECT_TRUE(r.enabled("Teams Per Player"));

    r.choices.settings_row = 2;
    r.frame();
    EXPECT_NE(r.node("Change this in Setup"), nullptr);

    // After the start the editors and Apply are disabled, but the rows are not, so the host can
    // still read every setting.
    r.snapshot->started = true;
    r.choices.settings_row = 0;
    r.frame();
    EXPECT_FALSE(r.enabled("Teams Allowed"));
    EXPECT_FALSE(r.enabled("Apply"));
    EXPECT_FALSE(r.row("Teams Per Player: 1")->disabled);  // still browsable
    r.choices.settings_row = 4;
    r.frame();
    EXPECT_TRUE(r.field("Game password (empty for none)")->disabled);
}

TEST(SettingsTab, ABlankPasswordIsNoneAndOthersAreTrimmed) {
    GameRig r;
    settings_lobby(r, 4);
    r.current.password = "secret";
    r.frame();
    ASSERT_NE(r.row("Password: On"), nullptr);
    r.click_on("Game password (empty for none)");
    // Select-all comes first in the same frame, so the three spaces replace "secret" and are not
    // added to it. Both modifiers are set so that the shortcut holds whichever of the two the
    // field looks at.
    r.frame({ui::Event::key(ui::Key::A, true, ui::Modifiers{.ctrl = true, .command = true}),
             ui::Event{ui::Event::Text{"   "}}});
    r.frame();
    ASSERT_TRUE(r.draft.has_value());
    EXPECT_EQ(r.draft->password, std::nullopt);
    EXPECT_NE(r.row("Password: Off"), nullptr);
    r.frame({ui::Event{ui::Event::Text{" open "}}});
    r.frame();
    EXPECT_EQ(r.draft->password, std::optional<std::string>("open"));
}

TEST(SettingsTab, ADraftBackAtTheCurrentSettingsLeavesApplyToTheSetup) {
    GameRig r;
    settings_lobby(r, 0);
    r.frame();
    EXPECT_FALSE(r.enabled("Apply"));
    r.click_on("Teams Allowed");
    r.frame(testing::HubRig::key(ui::Key::ArrowRight));
    r.frame();
    ASSERT_TRUE(r.draft.has_value());
    EXPECT_EQ(r.draft->teams_allowed, 5);
    EXPECT_TRUE(r.enabled("Apply"));
    r.frame(testing::HubRig::key(ui::Key::ArrowLeft));
    r.frame();
    // The draft still exists here but equals the current settings. Apply goes by that comparison,
    // not by whether a draft is present.
    EXPECT_EQ(r.draft, std::optional<game_lobby::RoomSettings>(r.current));
    EXPECT_FALSE(r.enabled("Apply"));
    // A changed Setup enables Apply on its own, with the draft still equal to the current
    // settings.
    r.setup_changed = true;
    r.frame();
    EXPECT_TRUE(r.enabled("Apply"));
    // The rig's action hands this text back as its error, and the page must show it as the status.
    r.action_text = "Teams per player must be 1 to 5.";
    r.click_on("Apply");
    EXPECT_TRUE(r.called("apply_room_settings"));
    EXPECT_EQ(r.status, "Teams per player must be 1 to 5.");
}

TEST(SettingsTab, RevivoPerTeamCountsTheSeatedTeamsOfTheSetup) {
    struct Case {
        std::vector<std::uint8_t> counts;
        std::size_t seats;
        std::string_view text;
    };
    // Only the first counts, one for each seat up to six, are compared, and zeros are left out.
    // With 4, 4, 3 and three seats the values differ and give "Mixed"; with two seats only 4 and 4
    // remain and give "4". Nothing left to compare gives a dash.
    for (const Case& c : std::vector<Case>{{{4, 4, 3, 0, 0, 0}, 3, "Mixed"},
                                           {{4, 4, 3, 0, 0, 0}, 2, "4"},  // the third team has no seat
                                           {{4, 0, 4, 0, 0, 0}, 3, "4"},  // an empty count is skipped
                                           {{0, 0, 0, 0, 0, 0}, 2, "\u2014"},
                                           {{2, 2, 2, 2, 2, 2}, 8, "2"},
                                           {{2, 2, 2, 2, 2, 3}, 8, "Mixed"},   // eight seats: all six teams count
                                           {{4, 4, 0, 0, 0, 0}, 0, "\u2014"},  // no seat
                                           {{}, 2, "\u2014"}}) {
        GameRig r;
        r.lobby({player("Ada", 1)}, std::vector<game_lobby::LobbySeat>(c.seats, open_seat()));
        r.choices.host_tab = kHostSettingsTab;
        r.revivo = c.counts;
        // The row needs a Setup before it reads the counts, as the check after the loop shows.
        r.snapshot->setup = std::make_shared<const network_lobby::NetworkSetup>();
        r.frame();
        EXPECT_NE(r.row(fmt::format("Revivo Per Team: {}", c.text)), nullptr) << c.seats << " seats, " << c.text;
    }
    // Two seats with 4 and 4 would read "4" if a Setup were there, so the dash comes from its
    // absence.
    GameRig r;
    settings_lobby(r, 2);
    r.revivo = {4, 4, 0, 0, 0, 0};
    r.frame();
    EXPECT_NE(r.row("Revivo Per Team: \u2014"), nullptr);  // no Setup
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
