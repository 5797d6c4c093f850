// The join dialogs: which one a frame shows, the new-name dialog's cleaned
// draft, Enter and its default button, OK with and without an address and
// Cancel; the connecting clock and Cancel connection; the waiting grid,
// its overflow line and live region, Cancel start; and clicks outside.
#include "kx/client/multiplayer_pages/screen/join_dialogs.hpp"

#include <gtest/gtest.h>

#include "game_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using game_lobby::SessionPhase;
using testing::GameRig;
using testing::held;
using testing::player;

// A guest, id 2, with no players or seats listed yet and a connection under way: the state in
// which the connecting dialog shows.
void joining(GameRig& r) {
    r.lobby({}, {}, 2);
    r.connecting = true;
}

TEST(JoinDialogs, TheNewNameRequestComesFirstThenTheStartThenTheConnection) {
    struct Case {
        bool name;
        SessionPhase phase;
        bool hosts, connecting;
        JoinDialog shown;
    };
    // The first case meets the conditions for a start as well, so it shows that the name request
    // goes first. The fourth is connecting but hosts, which must show nothing.
    for (const Case c : {Case{true, SessionPhase::Starting, false, true, JoinDialog::NewName},
                         Case{false, SessionPhase::Starting, true, false, JoinDialog::StartWaiting},
                         Case{false, SessionPhase::Lobby, false, true, JoinDialog::Connecting},
                         Case{false, SessionPhase::Lobby, true, true, JoinDialog::None},
                         Case{false, SessionPhase::Lobby, false, false, JoinDialog::None},
                         Case{false, SessionPhase::None, false, false, JoinDialog::None}}) {
        GameRig r;
        if (c.name) r.new_name = NewNameRequest{"Ada", std::nullopt};
        r.phase = c.phase;
        r.hosts = c.hosts;
        r.connecting = c.connecting;
        EXPECT_EQ(join_dialog_choice(*r.game_view()), c.shown) << c.name << int(c.phase) << c.hosts << c.connecting;
    }
}

TEST(JoinDialogs, ANameOfControlCharactersLeavesOkDisabled) {
    GameRig r;
    // With no session left, only the name request can bring up a dialog.
    r.session.reset();
    // Two control characters clean to an empty name, which disables OK. The address is what makes
    // the text speak of a refusal.
    r.new_name = NewNameRequest{"\x01\x02", std::string("enet://127.0.0.1:27215")};
    r.frame();
    EXPECT_FALSE(r.enabled("OK"));
    EXPECT_NE(r.node("The host refused this player name.\nPlease enter a new player name."), nullptr);
    r.type_into("New player name", "Al Bo");
    ASSERT_TRUE(r.new_name);
    EXPECT_EQ(r.new_name->first, "Al.Bo");  // kept in its stored form
    EXPECT_TRUE(r.enabled("OK"));
    // Twenty characters are cut to the field's limit of sixteen.
    r.type_into("New player name", std::string(20, 'x'));
    EXPECT_EQ(r.new_name->first.size(), 16u);
}

TEST(JoinDialogs, OkTakesTheNameAndConnectsWhenTheRequestHasAnAddress) {
    for (const bool with_address : {true, false}) {
        GameRig r;
        r.session.reset();
        r.settings.name = "Old";
        // The rig's connect_to_game returns this as its error. With an address it must end up in
        // the status; without one the call is not made and the status stays empty.
        r.action_text = "Choose a player name first.";
        r.new_name =
            NewNameRequest{"New", with_address ? std::optional<std::string>("enet://127.0.0.1:9") : std::nullopt};
        r.frame();
        if (!with_address) {
            EXPECT_NE(r.node("Please enter a new player name."), nullptr);
        }
        // The button is pressed and not merely clicked, because the cue is asked for while it is
        // held. The list of cues below also shows that it sounds once and not in each held frame.
        r.press_on("OK");
        EXPECT_FALSE(r.new_name.has_value());
        EXPECT_EQ(r.settings.name, "New");
        EXPECT_TRUE(r.name_focus);
        EXPECT_TRUE(r.called("save_settings:New"));
        EXPECT_EQ(r.called("connect_to_game:enet://127.0.0.1:9"), with_address);
        EXPECT_EQ(r.status, with_address ? "Choose a player name first." : "");
        EXPECT_EQ(r.cues, std::vector<std::uint8_t>{0});
    }
    GameRig r;
    r.session.reset();
    r.settings.name = "Old";
    r.new_name = NewNameRequest{"New", std::nullopt};
    r.frame();
    // Cancel drops the request and saves nothing, but still sends the focus back to the name, as
    // OK does.
    r.click_on("Cancel");
    EXPECT_FALSE(r.new_name.has_value());
    EXPECT_EQ(r.settings.name, "Old");
    EXPECT_TRUE(r.name_focus);
    EXPECT_FALSE(r.called("save_settings:Old"));
}

TEST(JoinDialogs, EnterSubmitsUnlessTheTemplatesDefaultButtonIsAnother) {
    for (const bool cancel_default : {false, true}) {
        GameRig r;
        r.session.reset();
        r.new_name = NewNameRequest{"Ada", std::nullopt};
        // The template holds a single control, Cancel with id 2, as its default button. It is
        // stored under 221, the id the new-name dialog looks up. The other round has no template,
        // so Enter stands for OK.
        if (cancel_default) {
            frontend_menu::DialogTemplate t;
            t.rect = {0, 0, 253, 71};
            frontend_menu::DialogControl cancel;
            cancel.id = 2;
            cancel.control_class = frontend_menu::OrdinalClass{0x80};
            cancel.style = 0x10000001;
            t.controls.push_back(cancel);
            r.bundle().dialogs = frontend_menu::DialogMap{{221, t}};
        }
        r.frame();
        // Puts the focus in the name field, without which Enter is ignored in both rounds.
        r.click_on("New player name");
        r.frame(testing::HubRig::key(ui::Key::Enter));
        // With Cancel as the default the request stays open: Enter neither submits nor cancels.
        EXPECT_EQ(r.new_name.has_value(), cancel_default);
        EXPECT_EQ(r.settings.name == "Ada", !cancel_default);
    }
}

TEST(JoinDialogs, TheClockCountsHoursMinutesAndSeconds) {
    for (const auto& [seconds, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "0:00:00"}, {65, "0:01:05"}, {3599, "0:59:59"}, {360000, "100:00:00"}})
        EXPECT_EQ(elapsed_clock_text(seconds), text);
    GameRig r;
    joining(r);
    r.seconds = 65;
    r.frames(2);
    ASSERT_NE(r.node("Connection elapsed time"), nullptr);
    EXPECT_EQ(r.node("Connection elapsed time")->value, std::optional<std::string>("0:01:05"));
    EXPECT_NE(r.node("Connecting to the host\u2026"), nullptr);
    EXPECT_NE(r.node("enet://127.0.0.1:27215"), nullptr);
    r.click_on("Cancel connection");
    EXPECT_TRUE(r.called("leave_network_session"));
    EXPECT_EQ(r.status, "Connection cancelled. Your local Setup is retained.");
}

TEST(JoinDialogs, ClicksOutsideLeaveTheDialogAndReachNothingBelow) {
    GameRig r;
    joining(r);
    r.frames(2);
    // Emptied so that a call to leave found below could only come from the click outside.
    r.calls.clear();
    r.frame(testing::HubRig::click({GameRig::kOrigin.x + 594, GameRig::kOrigin.y + 12}));  // Leave game, below
    r.frame();
    EXPECT_FALSE(r.called("leave"));
    EXPECT_NE(r.node("Cancel connection"), nullptr);
    r.frame(testing::HubRig::key(ui::Key::Escape));
    EXPECT_NE(r.node("Cancel connection"), nullptr);  // Escape is the frontend frame's
}

TEST(JoinDialogs, TheWaitingGridShowsThirteenNamesAndTheRestBelow) {
    // Thirteen names just fill the grid and need no extra line; the fourteenth goes to that line
    // and never gets a cell of its own.
    for (const std::size_t count : {13u, 14u}) {
        GameRig r;
        r.lobby({player("Ada", 1)}, {held(1)});
        r.start();
        for (std::size_t i = 0; i < count; ++i) r.waiting.push_back("P" + std::to_string(i + 1));
        r.frame();
        for (std::size_t i = 1; i <= 13; ++i) EXPECT_NE(r.node("Waiting player " + std::to_string(i)), nullptr) << i;
        EXPECT_EQ(r.node("Waiting player 14"), nullptr);
        EXPECT_EQ(r.node("Additional waiting players: P14") != nullptr, count == 14);
        const ui::AccessNode* title = r.node("Pending player confirmations");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->live, ui::Live::Polite);
        EXPECT_TRUE(title->live_atomic);
        // The names are joined in list order in the title's value, so a screen reader gets them
        // without visiting the cells.
        EXPECT_TRUE(title->value->starts_with("P1, P2, P3"));
        EXPECT_NE(r.node("Waiting player 1")->bounds->left, r.node("Waiting player 2")->bounds->left);  // two columns
    }
    GameRig r;
    r.lobby({player("Ada", 1)}, {held(1)});
    r.start();
    r.waiting = {"Bo"};
    r.frames(2);  // the window settles to its contents' height
    r.click_on("Cancel start");
    EXPECT_TRUE(r.called("leave_network_session"));
    EXPECT_EQ(r.status, "Start cancelled. Your local Setup is retained.");
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
