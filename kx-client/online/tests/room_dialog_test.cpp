// The room dialog: closing without a room, the recipient stepper, sending
// and its failures, and the member column's end.
#include "kx/client/online/room_dialog.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using menu::OnlineOverlay;
using testing::OnlineRig;
using testing::painted;

RoomView room_of(std::size_t others) {
    RoomView v;
    v.name = "Den";
    v.local_member = 1;
    v.members.push_back({"Ada", 1, 3});
    for (std::size_t i = 0; i < others; ++i)
        v.members.push_back({"M" + std::to_string(i + 2), static_cast<std::uint32_t>(i + 2), 5});
    return v;
}

OnlineRig room_rig(std::size_t others) {
    OnlineRig r;
    r.searched = true;
    r.room = OnlineRoom{room_of(others), {}};
    r.menu.online.overlay = OnlineOverlay::Room;
    return r;
}

TEST(RoomDialog, RecipientCyclesBothWaysAndStaysEveryoneAlone) {
    struct Case {
        std::size_t others;
        std::vector<std::int32_t> steps;
        std::vector<std::string> shown;  // after each step
    };
    const std::vector<Case> cases = {
        {0, {1, -1}, {"Everyone", "Everyone"}},
        {2, {1, 1, 1}, {"Private · M2", "Private · M3", "Everyone"}},
        {2, {-1, -1}, {"Private · M3", "Private · M2"}},
    };
    for (const Case& c : cases) {
        const RoomView room = room_of(c.others);
        bool priv = false;
        std::uint32_t member = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            step_room_recipient(room, c.steps[i], priv, member);
            EXPECT_EQ(room_recipient_text(room, priv, member), c.shown[i]) << c.others << " step " << i;
        }
    }
}

TEST(RoomDialog, ADepartedRecipientShowsEveryoneButStaysChosen) {
    RoomView room = room_of(2);
    bool priv = true;
    std::uint32_t member = 3;
    EXPECT_EQ(room_recipient_text(room, priv, member), "Private · M3");
    room.members.pop_back();
    EXPECT_EQ(room_recipient_text(room, priv, member), "Everyone");
    EXPECT_FALSE(room_recipient(room, priv, member));
    // The member comes back: the choice still stands.
    room.members.push_back({"M3", 3, 5});
    EXPECT_EQ(room_recipient_text(room, priv, member), "Private · M3");
    // Stepping from the fallback starts at Everyone.
    room.members.pop_back();
    step_room_recipient(room, 1, priv, member);
    EXPECT_EQ(room_recipient_text(room, priv, member), "Private · M2");
}

TEST(RoomDialog, NoRoomClosesItAndDrawsNothing) {
    OnlineRig r = room_rig(1);
    r.menu.online.overlay_opened_at = 0.5;
    EXPECT_TRUE(painted(r.frame(1.0), "Den"));
    r.room.reset();
    const auto out = r.frame(1.1);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_EQ(r.menu.online.overlay_opened_at, 0.0);
    EXPECT_FALSE(painted(out, "Messages"));
}

TEST(RoomDialog, EmptyNameAndChatShowTheirPlaceholders) {
    OnlineRig r = room_rig(0);
    r.room->view.name.clear();
    const auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "Room"));
    EXPECT_TRUE(painted(out, std::string(kRoomEmptyChatText)));
    EXPECT_TRUE(painted(out, "Ada (you)"));
}

TEST(RoomDialog, SendsTrimmedToTheShownRecipientAndKeepsAFailedLine) {
    OnlineRig r = room_rig(2);
    // Blanks only: nothing sent, the entry keeps them.
    r.menu.online.room_chat_line = "   ";
    r.click("online-room-chat-send", 1.0);
    EXPECT_TRUE(r.sent_lines.empty());
    EXPECT_TRUE(r.recipients.empty());
    EXPECT_EQ(r.menu.online.room_chat_line, "   ");

    // Privately to M3.
    r.menu.online.room_private = true;
    r.menu.online.room_recipient = 3;
    r.menu.online.room_chat_line = "  hi  ";
    r.click("online-room-chat-send", 1.2);
    ASSERT_EQ(r.sent_lines, std::vector<std::string>{"hi"});
    ASSERT_EQ(r.recipients.size(), 1u);
    EXPECT_TRUE(r.recipients[0].first);
    EXPECT_EQ(r.recipients[0].second, std::vector<std::uint32_t>{3});
    EXPECT_TRUE(r.menu.online.room_chat_line.empty());

    // M3 left: the line goes to everyone.
    r.room->view.members.pop_back();
    r.menu.online.room_chat_line = "all";
    r.click("online-room-chat-send", 1.4);
    ASSERT_EQ(r.recipients.size(), 2u);
    EXPECT_FALSE(r.recipients[1].first);
    EXPECT_TRUE(r.recipients[1].second.empty());

    // A refused line: the status, the cue, the notice, the line kept.
    r.send_refusal = "unknown command";
    r.menu.online.room_chat_line = "/x";
    r.click("online-room-chat-send", 1.6);
    EXPECT_EQ(r.status, "unknown command");
    EXPECT_TRUE(r.cue(kCueRefusal));
    EXPECT_EQ(r.notice_title(), "Not sent");
    EXPECT_EQ(r.notice_detail(), "unknown command");
    EXPECT_EQ(r.menu.online.room_chat_line, "/x");
}

TEST(RoomDialog, EnterSendsAndCloseOrBackCloses) {
    OnlineRig r = room_rig(1);
    r.click("online-room-chat-entry", 1.0);
    r.frame(1.1, {ui::Event{ui::Event::Text{"yo"}}});
    r.frame(1.2, {ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_EQ(r.sent_lines, std::vector<std::string>{"yo"});

    r.click("online-room-chat-close", 1.3);
    EXPECT_FALSE(r.menu.online.overlay);
    EXPECT_TRUE(r.cue(kCueDismiss));
    r.menu.online.overlay = OnlineOverlay::Room;
    r.back_press = true;
    r.frame(1.4);
    EXPECT_FALSE(r.menu.online.overlay);
}

TEST(RoomDialog, MemberRowsStopAtTheColumnsEnd) {
    // At u = 10 the card's content is at most 38u high less its title: the
    // rows between t + 1.8u and b − 3.6u hold far fewer than 40 members.
    OnlineRig r = room_rig(39);
    const auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "M2"));
    EXPECT_FALSE(painted(out, "M40"));
    std::size_t shown = 0;
    for (std::size_t i = 2; i <= 40; ++i) shown += painted(out, "M" + std::to_string(i)) ? 1 : 0;
    EXPECT_GT(shown, 5u);
    // The rows shown are the first ones, in order, without a gap.
    for (std::size_t i = 2; i < shown + 2; ++i) EXPECT_TRUE(painted(out, "M" + std::to_string(i))) << i;
}

}  // namespace
}  // namespace kx::client::online
