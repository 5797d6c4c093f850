// The original-look multiplayer page in the built program: Classic menus,
// Home's Multiplayer, the hub's tabs, a player name kept cleaned in the
// settings file, the Internet search's failure, the Options servers saved;
// a room created against the lobby-service stand-in with its chat; one
// program's game on the local network found by a second program's search
// and joined; and the modern Online screen's servers and room dialogs.
// Each road runs in a network namespace of its own with only the loopback
// up, so that neither the local network's broadcasts (the search, the
// presence announcements) nor any connection leaves the machine.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kx/testkit/net/test_lobby_service.hpp"

#include "windowed_session.hpp"

namespace kx::testkit::window {
namespace {

std::string stored_text(const Session& s, const std::string& name) {
    for (const std::filesystem::path& p : s.stored("")) {
        if (p.filename() != name) continue;
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return {};
}

// Classic menus → Home → Multiplayer, the player named `name`.
void reach_multiplayer_page(Session& s, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto multiplayer = s.wait("original hub", "push button", "Multiplayer");
    ASSERT_TRUE(multiplayer);
    s.click(*multiplayer);
    ASSERT_TRUE(s.wait("multiplayer page", "page tab list", "Multiplayer pages", false, kStartLimit));
    ASSERT_TRUE(s.focus("multiplayer page: name", "entry", "Player name"));
    s.type(name);
}

void open_tab(Session& s, const std::string& tab) {
    auto found = s.wait("multiplayer page", "page tab", tab);
    ASSERT_TRUE(found) << tab;
    s.click(*found);
}

// Waits for any object whose name begins with `start`.
std::optional<AccessibleNode> wait_starting(Session& s, const std::string& step, const std::string& start) {
    return s.wait_for(step, "nothing named \"" + start + "…\"", [&](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.starts_with(start)) return &n;
        return nullptr;
    });
}

// Classic menus → Home → Multiplayer: the tabs read as the group
// "Multiplayer pages"; a name typed with a space is kept with a full stop in
// the settings file; on Options, Use defaults and Save report in the status
// line. The lobby service is a closed port on 127.0.0.1.
TEST(WindowedOriginalMultiplayer, Hub) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    Session s("original-multiplayer");
    s.store("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=127.0.0.1:9\nrelay=\n");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto multiplayer = s.wait("original hub", "push button", "Multiplayer");
    ASSERT_TRUE(multiplayer);
    s.click(*multiplayer);
    ASSERT_TRUE(s.wait("multiplayer page", "page tab list", "Multiplayer pages", false, kStartLimit));
    for (const char* tab : {"Internet", "Rooms", "Local network", "Options"})
        ASSERT_TRUE(s.wait("multiplayer page", "page tab", tab)) << tab;
    ASSERT_TRUE(s.wait("multiplayer page", "label", "Player name (needed to play)"));
    expect_drawn(s.shoot("original-multiplayer"), "multiplayer page");
    // The search on arrival, and Refresh's, both end in the closed port's failure.
    ASSERT_TRUE(wait_starting(s, "internet: arrival search", "the lobby service is unavailable: "));
    auto refresh = s.wait("internet", "push button", "Refresh");
    ASSERT_TRUE(refresh);
    s.click(*refresh);
    ASSERT_TRUE(wait_starting(s, "internet: refreshed", "the lobby service is unavailable: "));

    auto name = s.focus("multiplayer page: name", "entry", "Player name");
    ASSERT_TRUE(name);
    s.type("Ada Lovelace");
    ASSERT_TRUE(s.wait("multiplayer page: named", "label", "Player name"));
    ASSERT_TRUE(s.wait_for("multiplayer page: saved", "no saved name", [&](const AccessibleTree& t) {
        return stored_text(s, "multiplayer-v1.conf").find("name=Ada.Lovelace\n") != std::string::npos ? &t.nodes.front()
                                                                                                      : nullptr;
    }));

    auto options = s.wait("multiplayer page", "page tab", "Options");
    ASSERT_TRUE(options);
    s.click(*options);
    auto defaults = s.wait("options", "push button", "Use defaults");
    ASSERT_TRUE(defaults);
    s.click(*defaults);
    auto save = s.wait("options", "push button", "Save");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("options: saved", "Multiplayer servers saved."));
    EXPECT_NE(stored_text(s, "multiplayer-servers-v1.conf").find("lobby=lobby.tarvold.net:9980\n"), std::string::npos);
    s.finish();
}

// The program started with Ada's name and `lobby` as its lobby service,
// then Hub → Online → the tab named `tab`.
void open_online_tab(Session& s, const std::string& lobby, const std::string& tab) {
    s.store("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=" + lobby + "\nrelay=\n");
    s.store("multiplayer-v1.conf", "kx-multiplayer\nversion=1\nname=Ada\nconnection=1\nnation=0\n");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto online = s.wait("hub", "push button", "Online:", true);
    ASSERT_TRUE(online);
    s.click(*online);
    auto radio = s.wait("online", "radio button", tab);
    ASSERT_TRUE(radio);
    s.click(*radio);
}

// The modern Online screen over a lobby-service stand-in on 127.0.0.1: on
// Local network, Servers… takes a search address that the search, started
// again on Close, refuses in the browser; Verify without a path says so in
// the dialog; on Internet a room is created, Chat & players opened and a
// line sent and shown in its messages.
TEST(WindowedOnline, ServersAndRoom) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    // With no way out the screen would say it is offline and hide Internet.
    if (auto failed = route_outside_to_loopback()) FAIL() << *failed;
    auto service = kx::testkit::net::TestLobbyService::start();
    ASSERT_TRUE(service) << service.error();
    Session s("online-servers");
    ASSERT_NO_FATAL_FAILURE(open_online_tab(s, (*service)->address(), "Local network"));

    auto servers = s.wait("online: local network", "push button", "Servers…");
    ASSERT_TRUE(servers);
    s.click(*servers);
    auto search = s.focus("servers: search address", "entry", "255.255.255.255");
    ASSERT_TRUE(search);
    s.key("End");
    for (int i = 0; i < 15; ++i) s.key("BackSpace");  // "255.255.255.255"
    s.type("nowhere");
    auto verify = s.wait("servers", "push button", "Verify");
    ASSERT_TRUE(verify);
    s.click(*verify);
    ASSERT_TRUE(s.wait("servers: verify", "label", "Type the path of a shared replay file."));
    expect_drawn(s.shoot("online-servers"), "servers dialog");
    auto close = s.wait("servers", "push button", "Close");
    ASSERT_TRUE(close);
    s.click(*close);
    ASSERT_TRUE(s.wait("online: search again", "label", "\"nowhere\" is not an address to search."));

    auto internet = s.wait("online", "radio button", "Internet");
    ASSERT_TRUE(internet);
    s.click(*internet);
    auto add = s.wait("online: internet", "push button", "+ Room");
    ASSERT_TRUE(add);
    s.click(*add);
    auto create = s.wait("create room", "push button", "Create");
    ASSERT_TRUE(create);
    s.click(*create);
    auto chat = s.wait("room", "push button", "Chat & players", false, kStartLimit);
    ASSERT_TRUE(chat);
    s.click(*chat);
    auto entry = s.focus("room dialog", "entry", "Message the room…");
    ASSERT_TRUE(entry);
    s.type("hello room");
    auto send = s.wait("room dialog", "push button", "Send");
    ASSERT_TRUE(send);
    s.click(*send);
    ASSERT_TRUE(s.wait_for("room dialog: line shown", "no message line with the text",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.role == "label" && n.name.find("hello room") != std::string::npos) return &n;
                               return nullptr;
                           }));
    expect_drawn(s.shoot("online-room"), "room dialog");
    s.finish();
}

// The modern Online screen on a machine that has an address but no way to
// look names up (the reporter's machine, here a network of the case's own
// with its way out over the loopback): the Internet tab's search fails
// without any connection, so the tab says the player is offline, never
// that the connection works and the lobby does not answer; the failure's
// own text stays readable under it.
TEST(WindowedOnline, NoConnection) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    if (auto failed = route_outside_to_loopback()) FAIL() << *failed;
    Session s("online-no-connection");
    ASSERT_NO_FATAL_FAILURE(open_online_tab(s, "lobby.tarvold.net:9980", "Internet"));
    ASSERT_TRUE(s.wait_named("online: internet without a connection", "You're offline", kStartLimit));
    const AccessibleTree tree = s.tree();
    for (const AccessibleNode& n : tree.nodes) {
        EXPECT_EQ(n.name.find("Can't reach the lobby"), std::string::npos) << n.name;
        EXPECT_EQ(n.name.find("isn't answering"), std::string::npos) << n.name;
    }
    EXPECT_TRUE(s.wait("offline panel", "push button", "Try again"));
    expect_drawn(s.shoot("online-no-connection"), "offline panel");
    s.finish();
}

// Rooms against the lobby-service stand-in: Create Room hosts a room listed
// there, a line typed in Room chat shows in the transcript, and Leave Room
// says so. The stand-in saw no line that breaks its grammar.
TEST(WindowedOriginalMultiplayer, Rooms) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    auto service = kx::testkit::net::TestLobbyService::start();
    ASSERT_TRUE(service) << service.error();
    Session s("original-multiplayer-rooms");
    s.store("multiplayer-servers-v1.conf",
            "kx-multiplayer-servers\nversion=1\nlobby=" + (*service)->address() + "\nrelay=\n");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_multiplayer_page(s, "Ada"));
    ASSERT_NO_FATAL_FAILURE(open_tab(s, "Rooms"));
    auto create = s.wait("rooms", "push button", "Create Room");
    ASSERT_TRUE(create);
    s.click(*create);
    ASSERT_TRUE(s.wait_named("rooms: created", "You created the room Ada's room."));
    ASSERT_TRUE(s.wait("room", "push button", "Leave Room"));
    expect_drawn(s.shoot("original-room"), "room");

    ASSERT_TRUE(s.focus("room: chat", "entry", "Room chat"));
    s.type("hello there");
    s.key("Return");
    ASSERT_TRUE(s.wait_for("room: line shown", "no line with \"hello there\"",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.role == "label" && n.name.find("hello there") != std::string::npos) return &n;
                               return nullptr;
                           }));
    auto leave = s.wait("room", "push button", "Leave Room");
    ASSERT_TRUE(leave);
    s.click(*leave);
    ASSERT_TRUE(s.wait_named("room: left", "You left the room."));
    ASSERT_TRUE(s.wait("rooms", "push button", "Create Room"));
    s.finish();
    EXPECT_TRUE((*service)->faults().empty()) << (*service)->faults().front();
}

// Two programs on displays of their own: the first hosts with Create a Game
// on Local network and its header reads "Your game"; the second searches
// 127.0.0.1 and lists the first's game with its player count, closed until
// the host opens the door. Then the row, selected, lets Join A Game go
// ahead: the joiner connects and reaches the game's page. The tree shows no
// enabled state, so the join going ahead is what shows the button enabled.
TEST(WindowedOriginalMultiplayer, LocalNetwork) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    const std::string offline = "kx-multiplayer-servers\nversion=1\nlobby=127.0.0.1:9\nrelay=\n";
    Session host("original-multiplayer-lan-host");
    host.store("multiplayer-servers-v1.conf", offline);
    ASSERT_TRUE(host.start()) << host.failure;
    ASSERT_NO_FATAL_FAILURE(reach_multiplayer_page(host, "Hoster"));
    ASSERT_NO_FATAL_FAILURE(open_tab(host, "Local network"));
    auto create = host.wait("local network", "push button", "Create a Game");
    ASSERT_TRUE(create);
    host.click(*create);
    ASSERT_TRUE(host.wait("hosted", "page tab", "Your game", false, kStartLimit));
    expect_drawn(host.shoot("original-lan-hosted"), "hosted game");

    // The second program gets an X display of its own, so that neither
    // window lies over the other.
    unsetenv("DISPLAY");
    std::optional<Session> joiner;
    joiner.emplace("original-multiplayer-lan-joiner");
    joiner->store("multiplayer-servers-v1.conf", offline);
    ASSERT_TRUE(joiner->start()) << joiner->failure;
    ASSERT_NO_FATAL_FAILURE(reach_multiplayer_page(*joiner, "Joiner"));
    ASSERT_NO_FATAL_FAILURE(open_tab(*joiner, "Options"));
    ASSERT_TRUE(joiner->focus("options: search", "entry", "LAN search address"));
    joiner->key("End");
    for (int i = 0; i < 20; ++i) joiner->key("BackSpace");
    joiner->type("127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(open_tab(*joiner, "Local network"));
    auto listed = wait_starting(*joiner, "local network: listed", "Hoster's game (1/");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->name.ends_with(" \u2014 closed")) << listed->name;
    expect_drawn(joiner->shoot("original-lan-listed"), "listed game");

    auto door = host.wait("host: door", "push button", "Open Door", false, kStartLimit);
    ASSERT_TRUE(door);
    host.click(*door);
    ASSERT_TRUE(host.wait("host: door open", "push button", "Close Door"));
    // The next search answer carries the open door.
    auto open = joiner->wait_for("local network: door open", "the game is still closed",
                                 [](const AccessibleTree& t) -> const AccessibleNode* {
                                     for (const AccessibleNode& n : t.nodes)
                                         if (n.name.starts_with("Hoster's game (1/") && !n.name.ends_with("closed"))
                                             return &n;
                                     return nullptr;
                                 });
    ASSERT_TRUE(open);
    EXPECT_EQ(open->role, "list item") << open->name;
    joiner->click(*open);
    auto join = joiner->wait("local network: selected", "push button", "Join A Game");
    ASSERT_TRUE(join);
    joiner->click(*join);
    // On the loopback the host answers within a frame or two, so the
    // connecting dialog passes between two reads; the game's page follows.
    ASSERT_TRUE(joiner->wait("joiner: in the game", "page tab", "Game lobby", false, kStartLimit));
    ASSERT_TRUE(host.wait_for("host: joined", "the host does not list Joiner",
                              [](const AccessibleTree& t) -> const AccessibleNode* {
                                  for (const AccessibleNode& n : t.nodes)
                                      if (n.name == "Joiner" || n.name.ends_with(": Joiner")) return &n;
                                  return nullptr;
                              }));
    expect_drawn(joiner->shoot("original-lan-joined"), "joined game");
    joiner->finish();
    joiner.reset();
    host.finish();
}

}  // namespace
}  // namespace kx::testkit::window
