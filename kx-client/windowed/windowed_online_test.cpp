// The modern Online screen in two built programs on one machine, each on
// a display and an accessibility bus of its own, inside a network
// namespace the case makes for itself (loopback only, so no lookup,
// broadcast or connection leaves the machine): one hosts on the local
// network, the other joins it by its enet:// address; and in the longer
// road the two start a network match from the lobby and each plays a turn.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "windowed_match_steps.hpp"
#include "windowed_session.hpp"

namespace kx::testkit::window {
namespace {

constexpr int kDefaultGamePort = 27215;

// The player's name and connection choice, and servers on a closed port of
// 127.0.0.1.
void store_player(Session& s, const std::string& name) {
    s.store("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=127.0.0.1:9\nrelay=\n");
    s.store("multiplayer-v1.conf", "kx-multiplayer\nversion=1\nname=" + name + "\nconnection=2\nnation=0\n");
}

// A node of this role whose name ends with `suffix`.
auto ending_with(std::string role, std::string suffix) {
    return [role, suffix](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.role == role && n.name.ends_with(suffix)) return &n;
        return nullptr;
    };
}
// Hub → Online → Local network.
void open_online_on_local_network(Session& s) {
    auto online = s.wait("hub", "push button", "Online:", true);
    ASSERT_TRUE(online);
    s.click(*online);
    auto local = s.wait("online screen", "radio button", "Local network", false, kStartLimit);
    ASSERT_TRUE(local);
    s.click(*local);
    ASSERT_TRUE(s.wait("online: local network", "push button", "Host game"));
    s.shoot("online-local");
}

// Host game → the "Host on your network" dialog's Host: the lobby card,
// with the port the status line names.
int host_on_local_network(Session& s) {
    auto host = s.wait("online", "push button", "Host game");
    if (!host) return 0;
    s.click(*host);
    auto confirm = s.wait("create dialog", "push button", "Host");
    if (!confirm) return 0;
    s.click(*confirm);
    auto status = s.wait_for("lobby", "no hosting status", named_from("Hosting on port "), kStartLimit);
    if (!status) return 0;
    EXPECT_TRUE(s.wait("lobby", "push button", "Open door"));
    s.shoot("hosted");
    return std::atoi(status->name.c_str() + std::strlen("Hosting on port "));
}

// Types the address into the Join a friend field and presses Join.
void join_by_address(Session& s, const std::string& address) {
    auto field =
        s.focus_found("join field", "[entry] join field", [](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.role == "entry" || n.role == "text") return &n;
            return nullptr;
        });
    ASSERT_TRUE(field);
    s.click(*field);
    // What an earlier try left in the field is selected and typed over.
    s.chord("Control_L", "a");
    s.type(address);
    auto join = s.wait("join", "push button", "Join");
    ASSERT_TRUE(join);
    s.click(*join);
}

// The two programs in the case's own network.
struct Pair {
    std::optional<Session> host;
    std::optional<Session> joiner;
};
void start_pair(Pair& p, const std::string& name) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    p.host.emplace(name + "-host", std::vector<std::string>{}, true);
    p.joiner.emplace(name + "-joiner", std::vector<std::string>{}, true);
    store_player(*p.host, "Ann");
    store_player(*p.joiner, "Bob");
    ASSERT_TRUE(p.host->start()) << p.host->failure;
    ASSERT_TRUE(p.joiner->start()) << p.joiner->failure;
}

// The first program hosts on the local network with its door closed; the
// second joins by the enet:// address and is refused, back on the browser
// with the shell's refusal on its status pill. A malformed join text is
// refused on the spot, its notice read from the tree. The host's chat line
// and its leave confirmation are read out.
TEST(WindowedOnline, HostAndJoin) {
    Pair p;
    ASSERT_NO_FATAL_FAILURE(start_pair(p, "online-host-and-join"));
    Session& host = *p.host;
    Session& joiner = *p.joiner;
    ASSERT_NO_FATAL_FAILURE(reach_hub(host));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(host));
    const int port = host_on_local_network(host);
    ASSERT_GT(port, 0);

    ASSERT_NO_FATAL_FAILURE(reach_hub(joiner));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(joiner));
    ASSERT_NO_FATAL_FAILURE(join_by_address(joiner, "ftp://127.0.0.1"));
    EXPECT_TRUE(joiner.wait_named("malformed join", "Enter an enet:// or noray:// address"));
    ASSERT_NO_FATAL_FAILURE(join_by_address(joiner, "enet://127.0.0.1:" + std::to_string(port)));
    EXPECT_TRUE(joiner.wait_for("refused join", "no refusal on the status pill", naming("the game's door is closed"),
                                kStartLimit));
    EXPECT_TRUE(joiner.wait("refused join: the browser again", "push button", "Host game"));
    joiner.shoot("refused");
    joiner.finish();

    // The host's lobby chat: a line sent is read out in the log.
    auto chat = host.focus("lobby chat", "entry", "Message the game…");
    ASSERT_TRUE(chat);
    host.type("hello lobby");
    auto send = host.wait("lobby chat", "push button", "Send");
    ASSERT_TRUE(send);
    host.click(*send);
    EXPECT_TRUE(host.wait_for("lobby chat: line read out", "no chat line with the text", naming("hello lobby")));
    // Escape leaves the chat field, the next asks before leaving; both
    // answers are read out, and Stay keeps the lobby.
    host.key("Escape");
    host.caught_up();
    host.key("Escape");
    ASSERT_TRUE(host.wait_named("leave confirmation", "Leave the game?"));
    // The card's Leave beside the lobby bar's own.
    EXPECT_TRUE(host.wait_for("leave confirmation", "no second Leave button",
                              [](const AccessibleTree& t) -> const AccessibleNode* {
                                  const AccessibleNode* last = nullptr;
                                  int found = 0;
                                  for (const AccessibleNode& n : t.nodes)
                                      if (n.role == "push button" && n.name == "Leave") last = &n, ++found;
                                  return found >= 2 ? last : nullptr;
                              }));
    auto stay = host.wait("leave confirmation", "push button", "Stay");
    ASSERT_TRUE(stay);
    host.shoot("leave-confirmation");
    host.click(*stay);
    EXPECT_TRUE(host.gone("stayed", "push button", "Stay"));
    EXPECT_TRUE(host.wait("stayed in the lobby", "push button", "Open door"));
    host.finish();
}

// The team row of this window that reads `status`, its team name.
std::optional<std::string> team_reading(Session& s, const std::string& step, const std::string& status) {
    auto row = s.wait_for(step, "no team row reading \"" + status + "\"", ending_with("push button", ": " + status));
    if (!row) return std::nullopt;
    return row->name.substr(0, row->name.size() - status.size() - 2);
}

// Ticks Ready once the window's Setup check lets it, until the member row
// reads " · Ready".
void tick_ready(Session& s, const std::string& member_row) {
    auto watch = s.watch(kStartLimit);
    while (!s.tree().find("label", member_row + " · Ready")) {
        ASSERT_TRUE(watch.moving()) << member_row << " never became ready: " << watch.why();
        auto ready = s.wait("lobby", "check box", "Ready");
        ASSERT_TRUE(ready);
        s.click(*ready);
        for (int i = 0; i < 30 && !s.tree().find("label", member_row + " · Ready"); ++i)
            std::this_thread::sleep_for(100ms);
    }
}

// The main-thread work (the logic pass and the interface pass) of each
// frame the program recorded as drawn while a worker built a landscape
// preview (its "building" frames), in microseconds.
// The other frames from the first of them on (the lobby's own frames) go
// to `lobby`, for comparison.
std::vector<long long> building_frames(Session& s, std::vector<long long>& lobby) {
    std::ifstream in(s.frame_times_path());
    std::vector<long long> work;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        long long ticks = 0, draw = 0, interval = 0;
        std::string kind;
        if (!(row >> ticks >> draw >> interval >> kind)) continue;
        if (kind == "building")
            work.push_back(ticks + draw);
        else if (!work.empty())
            lobby.push_back(ticks + draw);
    }
    return work;
}

// The window's Landscape box once its picture came: no longer "Building
// the landscape…", and not one flat colour; its caption as read out. The
// main-thread work of the frames drawn while the picture was built is
// reported beside the lobby's other frames (the terrain is built
// elsewhere); a bound on it is a benchmark's, since a loaded machine
// stretches any one frame.
std::string landscape_picture(Session& s, const std::string& who) {
    auto box = s.wait(who + ": landscape picture", "image", "Landscape picture", false, kStartLimit);
    if (!box) return {};
    std::vector<long long> lobby;
    const std::vector<long long> work = building_frames(s, lobby);
    std::cout << who << ": " << work.size() << " frames drawn while the landscape was built, main-thread work (us):";
    for (const long long w : work) std::cout << " " << w;
    if (!lobby.empty()) {
        std::sort(lobby.begin(), lobby.end());
        std::cout << "; the lobby's " << lobby.size() << " other frames since: median " << lobby[lobby.size() / 2]
                  << ", longest " << lobby.back();
    }
    std::cout << "\n";
    EXPECT_FALSE(work.empty()) << who;
    EXPECT_TRUE(s.gone(who + ": built", "image", "Building the landscape…"));
    const Screenshot shot = s.shoot("landscape-" + who);
    EXPECT_GT(shot.colours(box->x + 2, box->y + 2, box->width - 4, box->height - 4), 8u)
        << who << ": the landscape box is one flat colour";
    auto caption = s.wait(who + ": landscape caption", "label", "Landscape: ", true);
    return caption ? caption->name : std::string();
}

// The HUD's team labels and the kelbos' labels, by name.
std::set<std::string> state_labels(const AccessibleTree& t) {
    std::set<std::string> out;
    for (const AccessibleNode& n : t.nodes)
        if (n.role == "label" && n.name.starts_with("Team ")) out.insert(n.name);
    return out;
}
const AccessibleNode* trouble(const AccessibleTree& t) {
    for (const AccessibleNode& n : t.nodes)
        if (n.name.find("diverged") != std::string::npos || n.name.find("left the match") != std::string::npos)
            return &n;
    return nullptr;
}

// Both windows show the same team and kelbo labels, and neither reports a
// desync or a player gone.
void see_the_same_state(Session& a, Session& b, const std::string& step) {
    std::set<std::string> first, second;
    auto watch = a.watch(30s);
    do {
        first = state_labels(a.tree());
        second = state_labels(b.tree());
        if (!first.empty() && first == second) break;
        std::this_thread::sleep_for(250ms);
    } while (watch.moving());
    EXPECT_FALSE(first.empty()) << step;
    EXPECT_EQ(first, second) << step;
    EXPECT_FALSE(trouble(a.tree())) << step;
    EXPECT_FALSE(trouble(b.tree())) << step;
}

// One network turn in its owner's window: the kelbo walks, then a weapon is
// picked on the palette, aimed and fired, or the turn is skipped while no
// weapon can be picked yet. True when a shot was fired.
bool network_turn(Session& owner, const std::string& team) {
    const std::vector<AccessibleNode> standing = kelbo_labels(owner.tree());
    owner.hold("Right", 1200ms);
    owner.hold("Left", 300ms);
    bool moved = walked(owner, standing);
    if (!moved) {
        // Standing against a wall or the world's edge on its right, the
        // kelbo does not move, and the short press back only turns it round.
        owner.hold("Left", 1200ms);
        moved = walked(owner, standing);
    }
    EXPECT_TRUE(moved) << team << ": no kelbo moved in its owner's window";
    owner.shoot("walked-" + team);
    auto world = owner.wait("weapon palette", "image", "Match landscape", true);
    if (!world) return false;
    owner.click(*world, 3);
    bool palette = false;
    for (int i = 0; i < 40 && !palette; ++i) {
        palette = owner.tree().find("push button", "Skip Go") != nullptr;
        if (!palette) std::this_thread::sleep_for(100ms);
    }
    owner.shoot("palette-" + team);
    if (!palette) {
        ADD_FAILURE() << team << ": the weapon palette did not open in its owner's window";
        owner.key("x");
        return false;
    }
    owner.click(*world, 3);
    EXPECT_TRUE(owner.gone("palette closed", "push button", "Skip Go", 10s));
    bool chosen = false;
    EXPECT_NO_FATAL_FAILURE(chosen = choose_weapon(owner));
    if (!chosen) {
        owner.key("x");
        return false;
    }
    // The kelbo turns its back on the other team before the shot, so that
    // one shot does not end the round before each team has played.
    const std::vector<AccessibleNode> labels = kelbo_labels(owner.tree());
    long long own_x = 0, other_x = 0, own = 0, other = 0;
    for (const AccessibleNode& n : labels) {
        const bool mine = n.name.find(": " + team + "; kelbo ") != std::string::npos;
        (mine ? own_x : other_x) += n.centre_x();
        ++(mine ? own : other);
    }
    if (own > 0 && other > 0) owner.hold(other_x * own < own_x * other ? "Right" : "Left", 150ms);
    owner.hold("Up", 400ms);
    owner.hold("space", 700ms);
    owner.shoot("fired-" + team);
    return true;
}

// Two human teams on the host's Play setup; the host hosts on the local
// network and opens the door; the joiner joins by address; both lobbies
// show the same landscape picture, built off the main thread; the joiner
// takes the open team; the host steps Teams per player and applies it,
// which the joiner reads; the joiner ticks Ready once its check of the
// host's Setup passed; the host closes the door and presses Go!. Both
// leave the lobby for the match, and each team's turns are played in its
// owner's window until both have fired (or a shot ends the round), the two
// windows showing the same state after every turn.
TEST(WindowedOnline, PlayTogether) {
    Pair p;
    ASSERT_NO_FATAL_FAILURE(start_pair(p, "online-play-together"));
    Session& host = *p.host;
    Session& joiner = *p.joiner;
    ASSERT_NO_FATAL_FAILURE(reach_hub(host));
    auto play = host.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    host.click(*play);
    ASSERT_NO_FATAL_FAILURE(add_two_teams(host));
    for (int press = 0; press < 4 && !host.tree().find("push button", "Online:", true); ++press) {
        host.key("Escape");
        (void)host.answered([&] { return host.tree().find("push button", "Online:", true) != nullptr; });
    }
    ASSERT_TRUE(host.wait("hub again", "push button", "Online:", true));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(host));
    const int port = host_on_local_network(host);
    ASSERT_GT(port, 0);
    EXPECT_EQ(port, kDefaultGamePort);
    auto open = host.wait("lobby", "push button", "Open door");
    ASSERT_TRUE(open);
    host.click(*open);
    ASSERT_TRUE(host.wait("door open", "push button", "Close door"));

    ASSERT_NO_FATAL_FAILURE(reach_hub(joiner));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(joiner));
    ASSERT_NO_FATAL_FAILURE(join_by_address(joiner, "enet://127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(joiner.wait("joined", "check box", "Ready", false, kStartLimit));
    // The host's picture built by its worker, the joiner's by its check of
    // the received Setup: the same landscape, captioned alike.
    const std::string host_caption = landscape_picture(host, "host");
    const std::string joiner_caption = landscape_picture(joiner, "joiner");
    EXPECT_FALSE(host_caption.empty());
    EXPECT_EQ(host_caption, joiner_caption);
    // The series goal reads the same in the setup and both lobbies: the
    // hosted game's.
    const std::string lobby_wins = value_of(host, "host: lobby victories", "Victories required");
    EXPECT_EQ(value_of(joiner, "joiner: lobby victories", "Victories required"), lobby_wins);
    // The joiner takes the open team (the host may have seated it already).
    if (auto open_row = ending_with("push button", ": Open · choose to play")(joiner.tree())) joiner.click(*open_row);
    const auto joiner_team = team_reading(joiner, "joiner's team", "You · choose to give up");
    ASSERT_TRUE(joiner_team);
    // The host plays the other one.
    if (auto open_row = ending_with("push button", ": Open · choose to play")(host.tree())) host.click(*open_row);
    const auto host_team = team_reading(host, "host's team", "You · choose to give up");
    ASSERT_TRUE(host_team);
    ASSERT_NE(*host_team, *joiner_team);
    joiner.shoot("lobby-joiner");

    // The host steps Teams per player up; the change waits for Apply, after
    // which the joiner's read-only row shows it.
    ASSERT_TRUE(joiner.wait("joiner: the room's settings", "label", "Teams per player: 1"));
    auto per_player = host.wait("host: settings", "slider", "Teams per player: 1");
    ASSERT_TRUE(per_player);
    host.click(*per_player);
    ASSERT_TRUE(host.wait("host: stepped", "slider", "Teams per player: 2"));
    ASSERT_TRUE(host.wait("host: pending", "label", "Changes pending · Apply to share"));
    host.shoot("settings-pending");
    auto apply = host.wait("host: apply", "push button", "Apply");
    ASSERT_TRUE(apply);
    host.click(*apply);
    ASSERT_TRUE(host.gone("host: applied", "label", "Changes pending · Apply to share"));
    ASSERT_TRUE(joiner.wait("joiner: applied settings", "label", "Teams per player: 2", false, kStartLimit));
    joiner.shoot("settings-applied");

    ASSERT_NO_FATAL_FAILURE(tick_ready(joiner, "Bob · you"));
    auto close = host.wait("lobby", "push button", "Close door");
    ASSERT_TRUE(close);
    host.click(*close);
    ASSERT_TRUE(host.wait("door closed", "push button", "Open door"));
    ASSERT_NO_FATAL_FAILURE(tick_ready(host, "Ann (host) · you"));
    host.shoot("lobby-host");
    auto go = host.wait("lobby", "push button", "Go!");
    ASSERT_TRUE(go);
    host.click(*go);
    // The "Starting the match…" card stands only while the programs meet at
    // the start, which can pass between two reads of a tree; each window
    // says whether it was seen before its match came.
    for (Session* s : {&host, &joiner}) {
        bool starting = false;
        auto watch = s->watch(kStartLimit);
        while (!s->tree().find("image", "Match landscape", true) && watch.moving()) {
            starting |= s->tree().find("label", "Starting the match…") != nullptr;
            std::this_thread::sleep_for(50ms);
        }
        std::cout << (s == &host ? "host" : "joiner") << ": the starting card was "
                  << (starting ? "seen" : "not seen between two reads") << "\n";
        ASSERT_TRUE(s->wait("match", "image", "Match landscape", true, kStartLimit));
    }
    host.shoot("match-start-host");
    joiner.shoot("match-start-joiner");
    see_the_same_state(host, joiner, "match start");

    std::set<std::string> fired;
    bool round_over = false;
    for (int turn = 0; turn < 16 && fired.size() < 2; ++turn) {
        auto banner = host.wait_for("turn " + std::to_string(turn), "no turn under way",
                                    or_round_end(turn_of(std::nullopt)), kStartLimit);
        if (!banner) {
            host.shoot("no-turn-host");
            joiner.shoot("no-turn-joiner");
            FAIL() << "the joiner's window showed:\n" << joiner.tree().describe();
        }
        if (is_round_end(*banner)) {
            round_over = true;
            break;
        }
        const std::string team = banner->name.substr(0, banner->name.find("'s turn"));
        ASSERT_TRUE(team == *host_team || team == *joiner_team) << team;
        Session& owner = team == *host_team ? host : joiner;
        ASSERT_TRUE(owner.wait_for("owner's banner", "the owner shows no turn", turn_of(team), kStartLimit));
        if (network_turn(owner, team)) fired.insert(team);
        bool over = false;
        for (Session* s : {&host, &joiner}) {
            auto next = s->wait_for("after " + team + "'s turn", "no next turn",
                                    or_round_end(turn_of(std::nullopt, team)), kStartLimit);
            ASSERT_TRUE(next);
            over |= is_round_end(*next);
        }
        if (over) {
            // A shot ended the round: both windows leave the match for its results.
            for (Session* s : {&host, &joiner}) {
                ASSERT_TRUE(s->wait_for("round end", "no round end", round_end, kStartLimit));
                EXPECT_TRUE(s->wait_for("results: series goal", "no series line to " + lobby_wins,
                                        naming("First to " + lobby_wins + " ")));
            }
            EXPECT_FALSE(trouble(host.tree()));
            EXPECT_FALSE(trouble(joiner.tree()));
            round_over = true;
            break;
        }
        see_the_same_state(host, joiner, "after " + team + "'s turn");
    }
    // Each team fires in its owner's window, unless the first team's shot
    // ended the round before the second team's turn came.
    if (round_over && fired.size() == 1) {
        std::cout << "the round ended on " << *fired.begin() << "'s shot before the other team's turn\n";
    } else {
        EXPECT_EQ(fired.size(), 2u) << "each team fires in its owner's window";
    }
    host.shoot("match-host");
    joiner.shoot("match-joiner");
    ASSERT_NO_FATAL_FAILURE(report_frame_times(host, "host"));
    ASSERT_NO_FATAL_FAILURE(report_frame_times(joiner, "joiner"));
    joiner.finish();
    host.finish();
}

// The joiner's Teams screen: a new team under the typed name, saved to its
// library. Play is never opened.
void make_library_team(Session& s, const std::string& name) {
    auto teams = s.wait("hub", "push button", "Teams:", true);
    ASSERT_TRUE(teams);
    s.click(*teams);
    auto create = s.wait("teams", "push button", "+ New team", false, kStartLimit);
    ASSERT_TRUE(create);
    s.click(*create);
    ASSERT_TRUE(s.wait("new team", "entry", "Team name"));
    s.caught_up();
    for (int i = 0; i < 20; ++i) s.key("BackSpace");
    s.type(name);
    ASSERT_TRUE(s.wait("typed name", "push button", name + ": Human", true));
    auto save = s.wait("team form", "push button", "Save");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("team saved", "Team saved", kStartLimit));
    for (int press = 0; press < 4 && !s.tree().find("push button", "Online:", true); ++press) {
        s.key("Escape");
        (void)s.answered([&] { return s.tree().find("push button", "Online:", true) != nullptr; });
    }
    ASSERT_TRUE(s.wait("hub again", "push button", "Online:", true));
}

// The host hosts without having opened Play; the joiner, whose storage has
// never opened Play either, makes a team "robots" in Teams and joins. The
// host goes to the Play setup through "Change in Play setup ›", reads its
// wins there, and comes back through the hub's Online card to the lobby
// that still holds the joiner, whose victories read the same. The joiner's
// picker lists its library; "Add my team" on the host's own "Player 1" is
// refused in words, "robots" goes in and plays in the network match. The
// host's title-bar close then ends the joiner's match with "The host left
// the game.".
TEST(WindowedOnline, JoinerBringsATeam) {
    Pair p;
    ASSERT_NO_FATAL_FAILURE(start_pair(p, "online-joiner-team"));
    Session& host = *p.host;
    Session& joiner = *p.joiner;
    ASSERT_NO_FATAL_FAILURE(reach_hub(host));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(host));
    const int port = host_on_local_network(host);
    ASSERT_GT(port, 0);
    auto open = host.wait("lobby", "push button", "Open door");
    ASSERT_TRUE(open);
    host.click(*open);
    ASSERT_TRUE(host.wait("door open", "push button", "Close door"));

    ASSERT_NO_FATAL_FAILURE(reach_hub(joiner));
    ASSERT_NO_FATAL_FAILURE(make_library_team(joiner, "robots"));
    ASSERT_NO_FATAL_FAILURE(open_online_on_local_network(joiner));
    ASSERT_NO_FATAL_FAILURE(join_by_address(joiner, "enet://127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(joiner.wait("joined", "check box", "Ready", false, kStartLimit));
    ASSERT_TRUE(host.wait_for("host: Bob in the lobby", "no member row of Bob", named_from("Bob"), kStartLimit));

    // The host's way to the Play setup and back to the same lobby.
    const std::string lobby_wins = value_of(host, "host: lobby victories", "Victories required");
    auto change = host.wait_named("host: change in play setup", "Change in Play setup ›");
    ASSERT_TRUE(change);
    host.click(*change);
    ASSERT_TRUE(host.wait("host: play setup", "push button", "Start battle", false, kStartLimit));
    EXPECT_EQ(value_of(host, "host: play wins", "Wins needed"), lobby_wins);
    host.shoot("host-play-setup");
    for (int press = 0; press < 4 && !host.tree().find("push button", "Online:", true); ++press) {
        host.key("Escape");
        (void)host.answered([&] { return host.tree().find("push button", "Online:", true) != nullptr; });
    }
    auto online = host.wait("host: hub again", "push button", "Online:", true);
    ASSERT_TRUE(online);
    host.click(*online);
    ASSERT_TRUE(host.wait("host: the lobby again", "push button", "Close door", false, kStartLimit));
    ASSERT_TRUE(host.wait_for("host: Bob still there", "no member row of Bob", named_from("Bob")));
    EXPECT_EQ(value_of(host, "host: lobby victories again", "Victories required"), lobby_wins);
    EXPECT_EQ(value_of(joiner, "joiner: victories", "Victories required"), lobby_wins);
    host.shoot("host-lobby-again");

    // Two teams each, so the joiner keeps its seat beside its own team.
    auto per_player = host.wait("host: settings", "slider", "Teams per player: 1");
    ASSERT_TRUE(per_player);
    host.click(*per_player);
    ASSERT_TRUE(host.wait("host: stepped", "slider", "Teams per player: 2"));
    auto apply = host.wait("host: apply", "push button", "Apply");
    ASSERT_TRUE(apply);
    host.click(*apply);
    ASSERT_TRUE(joiner.wait("joiner: applied settings", "label", "Teams per player: 2", false, kStartLimit));

    // The joiner's picker holds its library: the host's own name is refused.
    EXPECT_EQ(value_of(joiner, "joiner: picker", "Your team"), "Player 1");
    auto add = joiner.wait("joiner: add my team", "push button", "Add my team");
    ASSERT_TRUE(add);
    joiner.click(*add);
    ASSERT_TRUE(joiner.wait_for("joiner: refused in words", "no refusal",
                                naming("The game already has a team named Player 1.")));
    joiner.shoot("offer-refused");
    ASSERT_TRUE(joiner.focus_found("joiner: picker", "[any] Your team", named_from("Your team: ")));
    for (int step = 0; step < 4 && value_of(joiner, "joiner: picker", "Your team") != "robots"; ++step) {
        joiner.key("Right");
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_EQ(value_of(joiner, "joiner: picker", "Your team"), "robots");
    add = joiner.wait("joiner: add my team", "push button", "Add my team");
    ASSERT_TRUE(add);
    joiner.click(*add);
    ASSERT_TRUE(joiner.wait("joiner: robots entered", "push button", "robots: You · choose to give up", false,
                            kStartLimit));
    ASSERT_TRUE(host.wait("host: robots entered", "push button", "robots: Bob", false, kStartLimit));
    EXPECT_TRUE(joiner.gone("joiner: the refusal went", "label",
                            "The game already has a team named Player 1. Offer another team, or rename yours in Teams."));
    // The host plays what is still open.
    if (auto open_row = ending_with("push button", ": Open · choose to play")(host.tree())) host.click(*open_row);
    joiner.shoot("offer-entered");

    ASSERT_NO_FATAL_FAILURE(tick_ready(joiner, "Bob · you"));
    auto close = host.wait("lobby", "push button", "Close door");
    ASSERT_TRUE(close);
    host.click(*close);
    ASSERT_TRUE(host.wait("door closed", "push button", "Open door"));
    ASSERT_NO_FATAL_FAILURE(tick_ready(host, "Ann (host) · you"));
    auto go = host.wait("lobby", "push button", "Go!");
    ASSERT_TRUE(go);
    host.click(*go);
    for (Session* s : {&host, &joiner}) ASSERT_TRUE(s->wait("match", "image", "Match landscape", true, kStartLimit));
    for (Session* s : {&host, &joiner})
        EXPECT_TRUE(s->wait_for("the HUD names robots", "no HUD row of robots",
                                [](const AccessibleTree& t) -> const AccessibleNode* {
                                    for (const AccessibleNode& n : t.nodes)
                                        if (n.role == "label" && n.name.starts_with("Team ") &&
                                            n.name.find(": robots; ") != std::string::npos)
                                            return &n;
                                    return nullptr;
                                }));
    joiner.shoot("match-with-robots");

    host.close_and_see_it_end("host: title-bar close");
    EXPECT_TRUE(joiner.wait_for("joiner: the host left", "no word of the host leaving",
                                naming("The host left the game."), kStartLimit));
    joiner.shoot("host-left");
    joiner.finish();
}

}  // namespace
}  // namespace kx::testkit::window
