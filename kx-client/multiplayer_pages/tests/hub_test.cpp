// The page and the hub frame: the page's place and scroll bars, its cream
// backdrop without the bundle, the tabs (the search on arrival, the saved
// connection, the keys and their cue), the status line's texts, the hints
// over a fresh message, Back and Leave.
#include <gtest/gtest.h>

#include "kx/ui/paint/shape.hpp"

#include "drawn_text_check.hpp"
#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::HubRig;

// Drives the page through HubRig and checks what comes out: rig fields the page wrote, the exact
// list of shell calls, nodes of the accessibility tree, or raw painted shapes. Each test, and each
// case where a case needs clean state, starts from a new rig, since calls, focus and pointer
// position carry over between frames. Page placement and the status text are also checked by
// calling page_origin and hub_status_text directly, without a frame.
TEST(MultiplayerPage, PageSitsCentredOnWholePoints) {
    EXPECT_EQ(page_origin(ui::Rect{{0, 0}, {800, 600}}), (ui::Pos2{82, 84}));
    // This window is one point larger each way than the next one, yet both put the page in the
    // window's corner: a spare point does not shift it by half a point.
    EXPECT_EQ(page_origin(ui::Rect{{0, 0}, {637, 432}}), (ui::Pos2{0, 0}));
    // The window need not start at zero; its own corner is part of the result.
    EXPECT_EQ(page_origin(ui::Rect{{10, 20}, {646, 451}}), (ui::Pos2{10, 20}));
}

TEST(MultiplayerPage, ScrollBarsShowOnlyOnTheAxisThatOverflows) {
    struct Case {
        ui::Vec2 screen;
        bool horizontal, vertical;
    };
    for (const Case& c : std::vector<Case>{{{800, 600}, false, false},
                                           {{600, 600}, true, false},
                                           {{800, 400}, false, true},
                                           {{600, 400}, true, true}}) {
        HubRig r;
        r.screen = c.screen;
        r.frames(2);
        // A bar is a long rectangle 8 points thick along the window's edge.
        bool h = false, v = false;
        for (const ui::ClippedShape& s : r.out.shapes) {
            const auto* rect = s.shape.get_if<ui::Shape::Rect>();
            if (rect == nullptr) continue;
            const ui::Rect b = rect->rect;
            // For a 600 point high window the top edge must be at 591.5 or lower and the bottom at
            // 600.5 or higher up, which allows half a point for rounding. The length test leaves
            // out small shapes at the edge, and a backdrop fails because it starts too far up.
            if (b.min.y >= c.screen.y - 8.5f && b.max.y <= c.screen.y + 0.5f && b.width() > 100) h = true;
            if (b.min.x >= c.screen.x - 8.5f && b.max.x <= c.screen.x + 0.5f && b.height() > 100) v = true;
        }
        EXPECT_EQ(h, c.horizontal) << c.screen.x << "x" << c.screen.y;
        EXPECT_EQ(v, c.vertical) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(MultiplayerPage, WithoutTheBundleThePageIsCreamAndBackIsACaptionButton) {
    HubRig r;
    r.frame();
    bool cream = false;
    for (const ui::ClippedShape& s : r.out.shapes) {
        const auto* rect = s.shape.get_if<ui::Shape::Rect>();
        // The same place that page_origin gives for the rig's default 800 by 600 screen. Fill and
        // rectangle must both match exactly.
        if (rect && rect->fill == kPageBackdrop && rect->rect == ui::Rect::from_min_size({82, 84}, kPageSize))
            cream = true;
    }
    EXPECT_TRUE(cream);
    // Stops the test here if the button is missing, as the next line dereferences the node.
    ASSERT_NE(r.node("Back"), nullptr);
    EXPECT_EQ(r.node("Back")->role, ui::Role::Button);
    r.click_on("Back");
    EXPECT_EQ(r.calls, std::vector<std::string>{"back"});
}

// Opens on a tab other than the first, so a selection that merely defaulted to Internet would
// fail.
TEST(MultiplayerHub, TabsReadAsOneGroupWithTheCurrentTabSelected) {
    HubRig r;
    r.tab = kLocalNetworkTab;
    r.frame();
    const ui::AccessNode* group = r.node("Multiplayer pages");
    ASSERT_NE(group, nullptr);
    for (const char* t : {"Internet", "Rooms", "Local network", "Options"}) ASSERT_NE(r.node(t), nullptr) << t;
    EXPECT_EQ(r.node("Local network")->selected, true);
    // Compared with true rather than expected false, because a tab that leaves the state unset is
    // fine too.
    EXPECT_NE(r.node("Internet")->selected, true);
}

// Each tab reads out all it shows.
TEST(MultiplayerHub, EveryTabHasANodeForEachText) {
    for (const std::uint8_t tab : {kInternetTab, kRoomsTab, kLocalNetworkTab, kOptionsTab}) {
        HubRig r;
        r.tab = tab;
        r.status = "Found 0 games.";
        r.frames(2);
        // Guards the loop below, which would pass on a page that drew nothing at all.
        EXPECT_GT(ui::testing::drawn_texts(r.out).size(), 5u) << int{tab};
        for (const std::string& missing : ui::testing::texts_without_nodes(r.out))
            ADD_FAILURE() << "tab " << int{tab} << ": " << missing;
    }
}

// The rig starts with `searched` true, so the search seen here comes from the change of tab.
// Arriving also clears the old status and selection, which belonged to what was shown before.
TEST(MultiplayerHub, ArrivingOnInternetOrRoomsSearchesOnce) {
    HubRig r;
    r.tab = kOptionsTab;
    r.status = "Multiplayer servers saved.";
    r.selected = 1;
    // Differs from the Internet connection, so that arriving has something to save. The save is
    // expected before the search.
    r.settings.connection = 2;
    r.frame();
    r.click_on("Internet");
    EXPECT_EQ(r.tab, kInternetTab);
    EXPECT_EQ(r.status, "");
    EXPECT_FALSE(r.selected.has_value());
    EXPECT_EQ(r.settings.connection, kInternetConnection);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"save_settings:", "find_games"}));
    r.frames(3);
    EXPECT_EQ(r.calls.size(), 2u);  // staying searches no more
    r.click_on("Rooms");
    EXPECT_EQ(r.calls.back(), "find_games");  // connection already 1: not saved again
    EXPECT_EQ(r.calls.size(), 3u);
    r.click_on("Options");
    EXPECT_EQ(r.calls.size(), 3u);  // Options leaves the connection alone
    r.click_on("Local network");
    EXPECT_EQ(r.settings.connection, kLocalConnection);
    // The last call is the save, so arriving here starts no Internet search after it.
    EXPECT_EQ(r.calls.back(), "save_settings:");
}

// The search is put off, not dropped: `searched` stays false through the pending operation and the
// room, and the first free frame makes the one call.
TEST(MultiplayerHub, NoSearchWhileAnOperationRunsOrInARoom) {
    HubRig r;
    r.searched = false;
    r.pending = true;
    r.frames(2);
    EXPECT_EQ(r.calls, std::vector<std::string>{});
    r.pending = false;
    r.in_room = true;
    r.frames(2);
    EXPECT_EQ(r.calls, std::vector<std::string>{});
    r.in_room = false;
    r.frame();
    EXPECT_EQ(r.calls, std::vector<std::string>{"find_games"});
}

TEST(MultiplayerHub, ArrowKeysMoveAlongTheTabsWithTheirCue) {
    HubRig r;
    r.tab = kOptionsTab;
    r.frame();
    // Gives the tabs the keyboard focus. Cues from the click are then cleared, so that only those
    // of the keys are counted.
    r.click_on("Options");
    r.cues.clear();
    r.frame(HubRig::key(ui::Key::ArrowRight));
    // Options is the last tab and the keys do not wrap round, but the cue still sounds.
    EXPECT_EQ(r.tab, kOptionsTab);
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{kTabCue});
    r.frame(HubRig::key(ui::Key::Home));
    EXPECT_EQ(r.tab, kInternetTab);
    r.frame(HubRig::key(ui::Key::ArrowLeft));
    EXPECT_EQ(r.tab, kInternetTab);
    r.frame(HubRig::key(ui::Key::End));
    EXPECT_EQ(r.tab, kOptionsTab);
    // Four keys, four cues, although ArrowRight at the last tab and ArrowLeft at the first moved
    // nothing.
    EXPECT_EQ(r.cues.size(), 4u);
}

// The order of precedence: a status message replaces the tab's text, a waiting text goes on a line
// below the message or stands alone, and the tab's text shows only when there is neither and no
// game session.
TEST(MultiplayerHub, StatusLineTexts) {
    HubRig r;
    struct Case {
        std::uint8_t tab;
        std::string relay;
        std::string text;
    };
    const std::vector<Case> cases = {
        {kInternetTab, "relay.example:8890",
         "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service "
         "lobby.example:9980, relay relay.example:8890."},
        {kInternetTab, "",
         "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service "
         "lobby.example:9980, relay none, games are hosted directly."},
        {kRoomsTab, "", "Enter a room to chat with its members and join their games, or create your own room."},
        {kLocalNetworkTab, "", "Create a game on this computer, or join one found on your local network."},
        {kOptionsTab, "", "Choose the Internet servers and local-network search, or check a shared replay."},
    };
    for (const Case& c : cases) {
        r.tab = c.tab;
        r.servers.relay = c.relay;
        EXPECT_EQ(hub_status_text(r.view(), std::nullopt), c.text);
    }
    r.status = "Saved.";
    EXPECT_EQ(hub_status_text(r.view(), std::nullopt), "Saved.");
    EXPECT_EQ(hub_status_text(r.view(), std::string("Waiting.")), "Saved.\nWaiting.");
    r.status.clear();
    // With the message empty there is no leading line break, and the tab's own text does not come
    // back either.
    EXPECT_EQ(hub_status_text(r.view(), std::string("Waiting.")), "Waiting.");
    // In a session the tabs' advice no longer applies, so with nothing else to say the line is
    // empty.
    r.session = HubSession{};
    EXPECT_EQ(hub_status_text(r.view(), std::nullopt), "");
}

TEST(MultiplayerHub, AFreshMessageIsNotCoveredByTheHintUnderThePointer) {
    const std::string hint = "Ask the lobby service for its games again.";
    HubRig r;
    r.frame();
    const ui::Pos2 refresh = r.centre("Refresh");
    r.frames(2, {ui::Event::pointer_moved(refresh)});
    EXPECT_EQ(r.status_line(), hint);  // no message: hints at once
    r.status = "Multiplayer servers saved.";
    // The pointer has not moved since the message arrived, so the message is anchored at `refresh`
    // and covers the hint.
    r.frames(2);
    EXPECT_EQ(r.status_line(), "Multiplayer servers saved.");
    r.frame({ui::Event::pointer_moved(refresh + ui::Vec2{4, 0})});
    EXPECT_EQ(r.status_line(), "Multiplayer servers saved.");
    // The distance is taken from the anchor, not from the previous position: (3, 4) is 5 points
    // away and frees the hint, while (4, 0) above was 4 and did not.
    r.frame({ui::Event::pointer_moved(refresh + ui::Vec2{3, 4})});
    EXPECT_EQ(r.status_line(), hint);
    // A click re-anchors the message where the pointer now is (pressed in
    // one frame, released in the next, as a hand does).
    const ui::Pos2 at = refresh + ui::Vec2{3, 4};
    r.frame({ui::Event::button(at, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    r.frame();
    EXPECT_EQ(r.status_line(), "Multiplayer servers saved.");
}

TEST(MultiplayerHub, AFocusMoveBringsTheHintBack) {
    HubRig r;
    r.settings.name = "Ada";
    r.frame();
    r.click_on("Quick Join");
    r.status = "Looking for an open game…";
    // The pointer moves in the same frame that first shows the message, so the anchor is taken at
    // (1, 1). That is outside the page, which starts at (82, 84), so no control lies under it.
    r.frames(2, {ui::Event::pointer_moved({1, 1})});
    r.frames(2);
    EXPECT_EQ(r.status_line(), "Looking for an open game…");
    r.frame(HubRig::key(ui::Key::Tab));
    r.frame();
    // Only checks that the message gave way, not which hint took its place, so a change in tab
    // order need not break it.
    EXPECT_NE(r.status_line(), "Looking for an open game…");
}

// A session replaces the tabs with the game's header, and `between_rounds` decides the header even
// for a host. Leaving goes out as a lobby request, recorded as "leave", and not through the room's
// own "leave_room" action.
TEST(MultiplayerHub, InAGameTheHeaderNamesItAndLeaveSendsTheLeaveRequest) {
    struct Case {
        HubSession session;
        const char* header;
    };
    for (const Case& c : std::vector<Case>{{{.hosts = true}, "Your game"},
                                           {{.hosts = false}, "Game lobby"},
                                           {{.hosts = true, .between_rounds = true}, "Between rounds"}}) {
        HubRig r;
        r.session = c.session;
        r.frame();
        EXPECT_NE(r.node(c.header), nullptr) << c.header;
        EXPECT_EQ(r.node("Internet"), nullptr);
        r.click_on("Leave game");
        EXPECT_EQ(r.calls, std::vector<std::string>{"leave"});
    }
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
