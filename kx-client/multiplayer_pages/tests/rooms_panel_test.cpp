// The Rooms tab: outside a room the placeholder rows and the target room;
// inside one the view a new line chooses, the cues and their order, the
// Public and Private buttons, the members list and its marks, the chat
// entry and the room's games.
#include <gtest/gtest.h>

#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"

#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using network_discovery::LobbyListing;
using testing::HubRig;

// Drives the Rooms page through a HubRig. The fixtures fill its settings, listings and room_state,
// a call to frame draws the page from them, and the checks read nodes, painted texts, recorded
// calls and cues. Tests edit the rig's state directly, so a frame has to run before nodes and
// centres show an edit. Cues pile up across frames, which is why they are cleared just before the
// step being measured.
LobbyListing room_listing(std::string id, std::string name) {
    LobbyListing l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.rules = 27;
    l.protocol = 11;
    l.players = 1;
    l.capacity = 8;
    l.room = true;
    return l;
}

HubRig rooms_rig() {
    HubRig r;
    r.tab = kRoomsTab;
    r.settings.name = "Ada";
    return r;
}

network_chat::ChatLine chat(std::string text, net::ChatKind kind, bool local = false) {
    network_chat::ChatLine l;
    l.text = text;
    // The copy into text has to come first, since this move leaves the parameter with no
    // dependable value. Both forms hold the same words, so a row can be looked up by either.
    l.classic = std::move(text);
    l.kind = kind;
    l.local = local;
    return l;
}

HubRig in_room() {
    HubRig r = rooms_rig();
    r.room_state = HubRig::RoomState{};
    // The list is out of name order, so sorting has work to do, and two members share the name Ada
    // under ids 2 and 4. The last number is what a row shows as its nation: 3 gives Nation 3 for
    // Zed.
    r.room_state->members = {{"Zed", 1, 0, 3}, {"Ada", 2, 0, 0}, {"Bo", 3, 0, 12}, {"Ada", 4, 0, 0}};
    r.room_state->local_member = 2;
    return r;
}

TEST(RoomsPanel, OutsideThePlaceholdersAndOnlyAnOpenCompatibleRoomIsTheTarget) {
    HubRig r = rooms_rig();
    r.searching = true;
    r.frame();
    EXPECT_NE(r.node(kLookingForGames), nullptr);
    r.searching = false;
    r.frame();
    EXPECT_NE(r.node(kNoRoomsOpen), nullptr);
    // A placeholder click clears the selection.
    r.selected = 3;
    r.click_on(kNoRoomsOpen);
    EXPECT_FALSE(r.selected);

    LobbyListing open = room_listing("r1", "Open");
    LobbyListing closed = room_listing("r2", "Shut");
    closed.locked = true;
    LobbyListing other = room_listing("r3", "Old");
    other.protocol = 10;
    LobbyListing game = room_listing("g1", "A game");
    game.room = false;
    // The order fixes the indexes used below: 0 is the game, 1 the open room, 2 the locked one and
    // 3 the one with protocol 10.
    r.listings = {game, open, closed, other};
    struct Case {
        std::optional<std::size_t> selected;
        bool enabled;
    };
    // Index 1 alone may be entered: 2 is locked, 3 has protocol 10 where the others have 11, 0 is
    // a game, and 9 lies past the four listings, so a stale index must leave the button off.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{0, false}, Case{9, false}}) {
        r.selected = c.selected;
        r.frame();
        EXPECT_EQ(r.enabled("Enter Room"), c.enabled) << *c.selected;
    }
    EXPECT_EQ(r.node("A game"), nullptr);  // games are not rooms
    r.selected = 1;
    r.frame();
    r.click_on("Enter Room");
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.back(), "join_listing:r1:room");
    r.click_on("Refresh");
    EXPECT_EQ(r.calls.back(), "find_games");
}

TEST(RoomsPanel, CreateRoomShowsTheShellsRefusal) {
    HubRig r = rooms_rig();
    r.room_name = "Den";
    r.create_room_message = "Type a password for your room, or clear Password.";
    r.frame();
    r.click_on("Create Room");
    EXPECT_EQ(r.calls.back(), "create_room:Den");
    EXPECT_EQ(r.status, "Type a password for your room, or clear Password.");
    EXPECT_EQ(r.room_name, "Den");
    // Without a name nothing online is allowed.
    HubRig unnamed = rooms_rig();
    unnamed.settings.name.clear();
    unnamed.frame();
    EXPECT_FALSE(unnamed.enabled("Create Room"));
}

TEST(RoomsPanel, ANewLineChoosesTheViewAndItsCue) {
    struct Case {
        const char* what;
        bool private_view;
        network_chat::ChatLine line;
        bool private_after;
        std::vector<std::uint8_t> cues;
    };
    // Someone else's whisper opens the private view with its cue, while one's own opens it
    // silently. A public line leaves the view as it is and sounds only for a player who is looking
    // at the private one.
    const std::vector<Case> cases = {
        {"another's private line", false, chat("*Bo* psst", net::ChatKind::Whisper), true, {kPrivateLineCue}},
        {"a public line in the public view", false, chat("<Bo> hi", net::ChatKind::Say), false, {}},
        {"a public line in the private view", true, chat("<Bo> hi", net::ChatKind::Say), false, {kPublicLineCue}},
        {"one's own private line", false, chat("to Bo: psst", net::ChatKind::Whisper, true), true, {}},
    };
    for (const Case& c : cases) {
        HubRig r = in_room();
        r.room_state->private_view = c.private_view;
        r.frame();
        r.cues.clear();
        r.room_state->receive(c.line);
        r.frame();
        EXPECT_EQ(r.room_state->private_view, c.private_after) << c.what;
        EXPECT_EQ(r.cues, c.cues) << c.what;
        // The frame brings last_seen level with counter, which marks the line as handled; the
        // repeat frame below then has nothing new to react to.
        EXPECT_EQ(r.room_state->last_seen, r.room_state->counter) << c.what;
        // The same line again changes nothing.
        r.cues.clear();
        r.frame();
        EXPECT_TRUE(r.cues.empty()) << c.what;
    }
}

TEST(RoomsPanel, ThePublicAndPrivateButtonsAndWhatEachShows) {
    HubRig r = in_room();
    r.room_state->receive(chat("<Bo> hi all", net::ChatKind::Say));
    r.room_state->receive(chat("*Zed* psst", net::ChatKind::Whisper));
    r.room_state->private_view = false;
    // Marks both lines as seen. Otherwise the whisper would count as new in the next frame and
    // switch the page to the private view, hiding the public line checked below.
    r.room_state->last_seen = r.room_state->counter;
    r.frame();
    EXPECT_NE(r.node("<Bo> hi all"), nullptr);
    EXPECT_EQ(r.node("*Zed* psst"), nullptr);
    r.cues.clear();
    r.click_on("Public");
    EXPECT_FALSE(r.room_state->private_view);
    EXPECT_TRUE(r.cues.empty());
    r.click_on("Private");
    EXPECT_TRUE(r.room_state->private_view);
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{kViewSwitchCue});
    r.frame();
    EXPECT_EQ(r.node("<Bo> hi all"), nullptr);
    EXPECT_NE(r.node("*Zed* psst"), nullptr);
}

TEST(RoomsPanel, MembersSortedByBytesWithTheirHeightsAndMarks) {
    HubRig r = in_room();
    r.frame();
    // Sorted by name in byte order, equal names in their order.
    std::vector<std::pair<float, std::string>> shown;
    // Pairs the top edge of each matching row with its text. Sorting the pairs then gives the
    // order seen on screen, whatever order the nodes are stored in.
    for (const auto& [id, n] : r.out.accessibility_update->nodes)
        if (n.role == ui::Role::ListOption && n.description && n.description->starts_with("Nation"))
            shown.emplace_back(static_cast<float>(n.bounds->top), n.value.value_or("") + "/" + *n.description);
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), 4u);
    // Byte order puts A before B before Z, so the two Adas take indexes 0 and 1, Bo 2 and Zed 3.
    EXPECT_EQ(shown[0].second, "Ada/Nation 0");
    EXPECT_EQ(shown[2].second, "Bo/Nation 12");
    EXPECT_EQ(shown[3].second, "Zed/Nation 3");

    // The members list is 184 points high, 126 with the password prompt.
    const ui::Pos2 low{r.centre("Ada").x, static_cast<float>(r.node("Ada")->bounds->top) + 150};
    // The pointer rests 150 points below the top of the first row: inside a list 184 high, outside
    // one 126 high. The same spot therefore shows the hint now and loses it once the prompt takes
    // its space.
    r.frame({ui::Event::pointer_moved(low)});
    r.frames(12);
    EXPECT_TRUE(r.painted(kMembersHint));
    r.room_state->hosts = false;
    r.room_state->admitted = false;
    r.room_state->asks_password = true;
    r.frames(12);
    EXPECT_FALSE(r.painted(kMembersHint));
    EXPECT_NE(r.field("Room password"), nullptr);
    r.room_password = "sesame";
    r.click_on("Enter room");
    EXPECT_EQ(r.calls.back(), "retry_password:sesame");
    // Admission alone removes the prompt; asks_password is still true at this point.
    r.room_state->admitted = true;
    r.frame();
    EXPECT_EQ(r.field("Room password"), nullptr);

    // In the public view a member's row changes nothing.
    r.cues.clear();
    r.click_on("Bo");
    EXPECT_TRUE(r.room_state->recipients.empty());
    EXPECT_TRUE(r.cues.empty());
    // In the private view it toggles the mark, never for the local player.
    r.room_state->private_view = true;
    r.frame();
    r.click_on("Bo");
    EXPECT_EQ(r.room_state->recipients, std::vector<std::uint32_t>{3});
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{kRecipientCue});
    r.frame();
    r.click_on("Bo");
    EXPECT_TRUE(r.room_state->recipients.empty());
    r.cues.clear();
    // The click marks Zed, id 1, and the arrow then moves up to Bo, id 3, the row above in name
    // order. Moving by key marks a row just as a click does, so two cues are expected.
    r.frame(HubRig::click(r.centre("Zed")));
    r.frame(HubRig::key(ui::Key::ArrowUp));  // onto Bo by the keys
    EXPECT_EQ(r.room_state->recipients, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(r.cues, (std::vector<std::uint8_t>{kRecipientCue, kRecipientCue}));
    // Choosing one's own row changes nothing (the first Ada is member 2).
    r.room_state->members = {{"Ada", 2, 0, 0}};
    r.room_state->recipients.clear();
    r.frame();
    r.cues.clear();
    r.click_on("Ada");
    EXPECT_TRUE(r.room_state->recipients.empty());
    EXPECT_TRUE(r.cues.empty());
}

TEST(RoomsPanel, NoRecipientPastFourteenAndTheMarkWinsOverTheViewCue) {
    HubRig r = in_room();
    r.room_state->members.clear();
    for (std::uint32_t id = 10; id < 24; ++id) r.room_state->members.push_back({"P" + std::to_string(id), id, 0, 0});
    r.room_state->members.push_back({"Aa", 24, 0, 0});  // first, so in view
    r.room_state->private_view = true;
    for (std::uint32_t id = 10; id < 24; ++id) r.room_state->recipients.push_back(id);
    r.frame();
    r.cues.clear();
    r.click_on("Aa");
    // Ids 10 to 23 already fill the set with fourteen marks, so the click on Aa, id 24, adds
    // nothing and makes no sound.
    EXPECT_EQ(r.room_state->recipients.size(), kMaxPrivateRecipients);
    EXPECT_TRUE(r.cues.empty());
    // A private line arriving in the frame of a mark: the mark's cue alone.
    r.room_state->private_view = false;
    // Drops id 23 and leaves thirteen marks, so that Aa can be added this time.
    r.room_state->recipients.pop_back();
    r.frame();
    r.room_state->private_view = true;
    r.frame();
    r.cues.clear();
    r.room_state->private_view = false;
    r.room_state->receive(chat("*P12* psst", net::ChatKind::Whisper));
    // The whisper has to switch to the private view before the click is handled, since a row click
    // in the public view marks nothing. Both happen in one frame and the mark's cue replaces the
    // whisper's.
    r.frame(HubRig::click(r.centre("Aa")));
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{kRecipientCue});
    // A private line switches the view and Public switches it back in one
    // frame: the button's cue alone.
    r.room_state->private_view = false;
    r.frame();
    r.cues.clear();
    r.room_state->receive(chat("*P13* psst", net::ChatKind::Whisper));
    // Public pressed in the public view would make no sound, so the switch cue shows that the
    // whisper had opened the private view first.
    r.frame(HubRig::click(r.centre("Public")));
    EXPECT_FALSE(r.room_state->private_view);
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{kViewSwitchCue});
}

TEST(RoomsPanel, ChatSendAndTheRoomsGames) {
    HubRig r = in_room();
    r.frame();
    r.type_into("Room chat", "hello");
    r.frame(HubRig::key(ui::Key::Enter));
    EXPECT_EQ(r.calls.back(), "send_chat_line:hello");
    EXPECT_EQ(r.room_chat, "");
    r.chat_refusal = "Type a message first.";
    r.type_into("Room chat", "   ");
    r.frame(HubRig::key(ui::Key::Enter));
    EXPECT_EQ(r.status, "Type a message first.");
    EXPECT_EQ(r.room_chat, "   ");

    // No games: the placeholder selects index 0, which names no game.
    r.status.clear();
    r.frame();
    r.click_on(kNoRoomGames);
    EXPECT_EQ(r.selected, 0u);
    EXPECT_FALSE(r.enabled("Join A Game"));
    EXPECT_TRUE(r.enabled("Create a Game"));

    // The first flag of an entry adds the password mark and the second says whether it is open:
    // Shut has false for the second and reads closed, Guarded has true for both and reads XXX
    // password.
    r.room_state->games = {{"Shut", "enet://127.0.0.1:27215", false, false, 2, 6},
                           {"Guarded", "enet://127.0.0.1:27217", true, true, 1, 6},
                           {"Odd", "telnet://somewhere", false, true, 1, 6}};
    r.frame();
    EXPECT_NE(r.node("Shut (2/6) \u2014 closed"), nullptr);
    EXPECT_NE(r.node("Guarded (1/6) \u2014 XXX password"), nullptr);
    struct Case {
        std::size_t selected;
        bool enabled;
    };
    // The address plays no part in enabling the button: Odd can be pressed although its telnet
    // address is refused on the click. Index 3 is past the three games.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        r.selected = c.selected;
        r.frame();
        EXPECT_EQ(r.enabled("Join A Game"), c.enabled) << c.selected;
    }
    r.selected = 1;
    r.frame();
    r.click_on("Join A Game");
    EXPECT_EQ(r.calls.back(), "connect_to_game:enet://127.0.0.1:27217");
    // An address another member gave that does not read is refused with its text.
    r.selected = 2;
    r.frame();
    const std::size_t before = r.calls.size();
    r.click_on("Join A Game");
    EXPECT_EQ(r.calls.size(), before);
    EXPECT_FALSE(r.status.empty());
    r.click_on("Create a Game");
    EXPECT_EQ(r.calls.back(), "host_game:listed");
    r.click_on("Leave Room");
    EXPECT_EQ(r.calls.back(), "leave_room");
}

TEST(RoomsPanel, TitleAndTheMembersHint) {
    HubRig r = in_room();
    r.room_state->name.clear();
    r.frame();
    EXPECT_TRUE(r.painted("Room"));
    r.room_state->name = "Den";
    r.frame();
    EXPECT_TRUE(r.painted("Room: Den"));
    // painted has to match a whole text for this to hold, because Room is also the start of Room:
    // Den.
    EXPECT_FALSE(r.painted("Room"));

    // Resting on a member names it; in the private view with the double press help.
    const ui::Pos2 bo = r.centre("Bo");
    r.frame({ui::Event::pointer_moved(bo)});
    r.frames(12);
    EXPECT_TRUE(r.painted("Bo\n - Nation 12"));
    r.room_state->private_view = true;
    r.frames(2);
    EXPECT_TRUE(r.painted(std::string("Bo\n - Nation 12") + kPrivateHighlightHint));
    // Ada has no nation; the list's own hint below the rows.
    r.frame({ui::Event::pointer_moved(r.centre("Zed") + ui::Vec2{0, 40})});
    // Zed sorts last, so 40 points below the middle of that row there is no further member to
    // name.
    r.frames(12);
    EXPECT_TRUE(r.painted(kMembersHint));
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
