// The online dialogs: which one shows, the new-name dialog, the room
// password dialog and the create dialogs with their waiting and outcomes.
#include "kx/client/online/dialogs.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using menu::OnlineOverlay;
using testing::OnlineRig;
using testing::painted;

std::vector<ui::Event> enter() { return {ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)}; }

TEST(OnlineDialogs, TheNewNameThenTheRoomPasswordThenTheOverlays) {
    OnlineRig r;
    r.searched = true;
    r.menu.online.overlay = OnlineOverlay::CreateGame;
    r.new_name = std::pair{std::string("Ada"), std::optional<std::string>()};
    r.room = OnlineRoom{};
    r.room->view.name = "Den";
    r.room->view.password_wait = true;
    auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "Choose another name"));
    EXPECT_FALSE(painted(out, "Room password"));
    EXPECT_FALSE(painted(out, "Game name"));
    ASSERT_EQ(r.last_prompts.size(), 2u);
    EXPECT_EQ(r.last_prompts[0].label, "Select");
    EXPECT_EQ(r.last_prompts[1].label, "Close");
    r.click("online-name-cancel", 1.1);
    EXPECT_FALSE(r.new_name);
    EXPECT_TRUE(r.cue(kCueDismiss));
    out = r.frame(1.2);
    EXPECT_TRUE(painted(out, "Room password"));
    EXPECT_FALSE(painted(out, "Game name"));
    // Enter room sends the password; Leave room leaves.
    r.click("online-room-password-enter", 1.3);
    EXPECT_EQ(r.password_retries, 1);
    r.click("online-room-password-leave", 1.4);
    EXPECT_EQ(r.room_leaves, 1);
    EXPECT_EQ(r.status, "You left the room.");
    // The overlay's dialog is back.
    EXPECT_TRUE(painted(r.frame(1.5), "Game name"));

    // Escape while a menu modal is open closes nothing and is not taken.
    r.new_name = std::pair{std::string("Ada"), std::optional<std::string>()};
    r.menu.overlay = static_cast<std::uint8_t>(menu::MenuOverlay::PlayerCard);
    r.back_press = true;
    r.frame(1.6);
    EXPECT_TRUE(r.new_name);
    r.menu.overlay = menu::kNoOverlay;
    r.frame(1.7);
    EXPECT_FALSE(r.new_name);
    // No dialog on screen: the browser's own hints.
    r.back_press = false;
    r.menu.online.overlay.reset();
    r.frame(1.8);
    EXPECT_EQ(r.last_prompts.size(), 3u);
}

TEST(OnlineNameDialog, TryAgainTrimsCleansSavesAndRetries) {
    OnlineRig r;
    r.searched = true;
    r.new_name = std::pair{std::string("Ada"), std::optional<std::string>("enet://127.0.0.2:27215")};
    auto out = r.frame(1.0);
    EXPECT_EQ(r.menu.online.name_draft, "Ada");
    EXPECT_TRUE(painted(out, "The host refused the name “Ada”. Choose another to try again."));
    // Blanks only: refused, the blanks stay, the request too.
    r.menu.online.name_draft = "   ";
    r.click("online-name-retry", 1.1);
    EXPECT_EQ(r.notice_title(), "Type a name");
    EXPECT_TRUE(r.cue(kCueRefusal));
    EXPECT_EQ(r.menu.online.name_draft, "   ");
    EXPECT_TRUE(r.new_name);
    // A name that cleans to nothing ends the request and keeps the old name.
    r.menu.online.name_draft = "\x01\x02";
    r.click("online-name-retry", 1.2);
    EXPECT_FALSE(r.new_name);
    EXPECT_EQ(r.player_name, "Ada");
    EXPECT_TRUE(r.connects.empty());
    // A good name is saved and tried again at the address.
    r.new_name = std::pair{std::string("Ada"), std::optional<std::string>("enet://127.0.0.2:27215")};
    r.frame(1.3);
    r.menu.online.name_draft = "  Bea  ";
    r.click("online-name-retry", 1.4);
    EXPECT_EQ(r.player_name, "Bea");
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.connects, std::vector<std::string>{"enet://127.0.0.2:27215"});
    // Without an address it is saved and connects nowhere.
    r.new_name = std::pair{std::string("Bea"), std::optional<std::string>()};
    r.frame(1.5);
    r.menu.online.name_draft = "Cy";
    r.click("online-name-retry", 1.6);
    EXPECT_EQ(r.player_name, "Cy");
    EXPECT_EQ(r.connects.size(), 1u);
}

TEST(OnlineCreateDialog, EnterSubmitsOnlyFromThePasswordFieldAndPassesTrimmedPasswords) {
    OnlineRig r;
    r.searched = true;
    r.player_name = "  Ada ";
    r.menu.online.overlay = OnlineOverlay::CreateGame;
    r.menu.online.unlisted = true;
    r.game_password = "kept";
    r.menu.online.game_password_draft = "hush";
    auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "Ada's game"));  // the name hint
    EXPECT_FALSE(painted(out, "hush"));       // the password is masked
    r.menu.online.game_password_draft.clear();
    EXPECT_TRUE(r.centre("online-game-unlisted"));
    r.menu.online.game_name_draft = "Night";
    r.click("online-game-name", 1.1);
    r.frame(1.2, enter());
    EXPECT_TRUE(r.hosts.empty());
    // A failed host keeps the dialog and its texts, with the problem in it.
    r.on_host = [&] { return std::optional<std::string>("Enter a port number between 1 and 65535."); };
    r.menu.online.game_password_draft = "  pw  ";
    r.click("online-game-new-password", 1.3);
    out = r.frame(1.4, enter());
    ASSERT_EQ(r.hosts.size(), 1u);
    EXPECT_TRUE(r.hosts[0].unlisted);
    EXPECT_EQ(r.hosts[0].name, "Night");
    EXPECT_EQ(r.hosts[0].password, "pw");
    EXPECT_EQ(r.game_password, "kept");  // for the call only
    EXPECT_EQ(r.status, "Enter a port number between 1 and 65535.");
    EXPECT_EQ(r.notice_title(), "Game not created");
    EXPECT_EQ(r.notice_detail(), "Enter a port number between 1 and 65535.");
    EXPECT_TRUE(r.cue(kCueRefusal));
    EXPECT_EQ(r.menu.online.dialog_problem, "Enter a port number between 1 and 65535.");
    EXPECT_EQ(r.menu.online.overlay, OnlineOverlay::CreateGame);
    EXPECT_EQ(r.menu.online.game_name_draft, "Night");
    EXPECT_EQ(r.menu.online.game_password_draft, "  pw  ");
    EXPECT_TRUE(painted(r.frame(1.5), "Enter a port number between 1 and 65535."));

    // Blanks only are no password; an immediate success closes the dialog.
    r.on_host = [&] {
        r.phase = game_lobby::SessionPhase::Lobby;
        return std::optional<std::string>();
    };
    r.menu.online.game_password_draft = "   ";
    r.click("online-game-host", 1.6);
    ASSERT_EQ(r.hosts.size(), 2u);
    EXPECT_FALSE(r.hosts[1].password);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_TRUE(r.menu.online.game_name_draft.empty());
    EXPECT_TRUE(r.menu.online.game_password_draft.empty());
}

TEST(OnlineCreateDialog, LocalNetworkHasNoUnlistedBoxAndPassesFalse) {
    OnlineRig r;
    r.online_tab = 2;
    r.menu.online.overlay = OnlineOverlay::CreateGame;
    r.menu.online.unlisted = true;
    EXPECT_TRUE(painted(r.frame(1.0), "Host on your network"));
    EXPECT_FALSE(r.centre("online-game-unlisted"));
    r.click("online-game-host", 1.1);
    ASSERT_EQ(r.hosts.size(), 1u);
    EXPECT_FALSE(r.hosts[0].unlisted);
}

TEST(OnlineCreateDialog, WaitingForTheLobbyServiceAndCancellingIt) {
    OnlineRig r;
    r.searched = true;
    r.menu.online.overlay = OnlineOverlay::CreateRoom;
    r.menu.online.room_name_draft = "  Den ";
    r.menu.online.room_password_draft = " secret ";
    r.room_password_entry = "before";
    r.on_create_room = [&] {
        r.start_join();
        r.status = "Contacting the relay server…";
        return std::optional<std::string>();
    };
    r.click("online-room-create", 1.0);
    EXPECT_EQ(r.room_name, "Den");
    EXPECT_EQ(r.room_passwords, std::vector<std::string>{"secret"});
    EXPECT_EQ(r.room_password_entry, "before");
    EXPECT_TRUE(r.menu.online.waiting);
    auto out = r.frame(1.1);
    EXPECT_TRUE(painted(out, "Waiting…"));
    EXPECT_TRUE(painted(out, "Contacting the relay server…"));
    // The request ends without a room: the dialog explains and stays.
    r.pending.reset();
    r.status = "The relay is full.";
    r.frame(1.2);
    EXPECT_FALSE(r.menu.online.waiting);
    EXPECT_EQ(r.notice_title(), "Room not created");
    EXPECT_EQ(r.menu.online.overlay, OnlineOverlay::CreateRoom);
    EXPECT_EQ(r.menu.online.room_name_draft, "  Den ");

    // Cancel while waiting drops the operation and empties the status.
    r.click("online-room-create", 1.3);
    ASSERT_TRUE(r.pending);
    r.click("online-room-cancel", 1.4);
    EXPECT_FALSE(r.pending);
    EXPECT_TRUE(r.status.empty());
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_FALSE(r.menu.online.waiting);
    EXPECT_TRUE(r.cue(kCueDismiss));

    // A request that ends in a room closes the dialog and empties its drafts.
    r.menu.online.overlay = OnlineOverlay::CreateRoom;
    r.click("online-room-create", 1.5);
    r.pending.reset();
    r.room = OnlineRoom{};
    r.frame(1.6);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_TRUE(r.menu.online.room_name_draft.empty());
}

TEST(OnlineCreateDialog, TheHostButtonWaitsForTheLobbyService) {
    OnlineRig r;
    r.searched = true;
    r.start_search();
    r.menu.online.overlay = OnlineOverlay::CreateGame;
    r.click("online-game-host", 1.0);
    EXPECT_TRUE(r.hosts.empty());
    EXPECT_EQ(r.notice_title(), "Just a moment");
    EXPECT_TRUE(r.cue(kCueRefusal));
}

}  // namespace
}  // namespace kx::client::online
