// Two programs play a network game from the original-look lobby page: the
// host creates the game on the Local network tab and opens the door, the
// joiner joins by address, waits in the connecting dialog, takes the open
// team and ticks Ready; the host changes Teams Per Player on Settings,
// applies, closes the door and presses Go; both windows pass the start's
// waiting dialog into the match, each team plays a turn in its owner's
// window, and both trees then show the same team and kelbo labels. The team
// on turn then surrenders; both windows leave their results for the
// between-round page, where the host sends a private line and starts the
// next round. The test process enters a network namespace of its own with
// only its loopback up, so nothing the programs send leaves it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

constexpr const char* kPort = "27311";
constexpr const char* kServers = "kx-multiplayer-servers\nversion=1\nlobby=127.0.0.1:9\nrelay=\n";

// Classic menus, Home's Multiplayer, a player name, and the Local network tab.
void reach_local_network(Session& s, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto multiplayer = s.wait("original hub", "push button", "Multiplayer");
    ASSERT_TRUE(multiplayer);
    s.click(*multiplayer);
    ASSERT_TRUE(s.wait("multiplayer page", "page tab list", "Multiplayer pages", false, kStartLimit));
    ASSERT_TRUE(s.focus("multiplayer page: name", "entry", "Player name"));
    s.type(name);
    auto local = s.wait("multiplayer page", "page tab", "Local network");
    ASSERT_TRUE(local);
    s.click(*local);
}

// Empties the focused field, as a person does with End and Backspace.
void clear_field(Session& s) {
    s.key("End");
    for (int i = 0; i < 40; ++i) s.key("BackSpace");
}

void click_on(Session& s, const std::string& step, const std::string& role, const std::string& name) {
    auto node = s.wait(step, role, name, false, kStartLimit);
    ASSERT_TRUE(node) << step;
    s.click(*node);
}

// The labels a match's HUD shows for teams and kelbos, by name only.
std::set<std::string> match_labels(Session& s) {
    std::set<std::string> out;
    for (const AccessibleNode& n : s.tree().nodes)
        if (n.name.starts_with("Team ") && (n.name.find("; kelbo ") != std::string::npos || n.role == "label"))
            out.insert(n.name);
    return out;
}

// The team on turn skips it with X in its owner's window once its
// pre-action pause is over. During the pause the turn clock stands at the
// turn's full time and X already skips, so a press then would pass the turn
// before its clock ever ran. A key pressed in the frame that first sees a
// turn's input is not acted on (as in a local match), so X is pressed again
// while the banner still names the team; the turn has passed once the
// host's banner names the other team.
void play_a_turn(Session& host, Session& joiner, const std::string& joiner_team) {
    auto banner = host.wait_for("a turn under way", "no turn past its pre-action pause", turn_of(std::nullopt),
                                kStartLimit);
    ASSERT_TRUE(banner);
    const std::string team = banner->name.substr(0, banner->name.find("'s turn"));
    Session& owner = team == joiner_team ? joiner : host;
    ASSERT_TRUE(owner.wait_for("the owner's banner", "the owner shows no turn of " + team, turn_of(team), kStartLimit));
    const auto other_team = [&](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes) {
            const auto at = n.name.find("'s turn");
            if (n.role == "label" && at != std::string::npos && n.name.substr(0, at) != team) return true;
        }
        return false;
    };
    auto watch = host.watch(kStartLimit);
    bool passed = false;
    while (!passed && watch.moving()) {
        owner.key("x");
        // The owner's frames give it the time to take the key and the host
        // the time to hear of it.
        passed = owner.answered([&] { return other_team(host.tree()); }, 5 * kFramesASecond);
    }
    if (!passed) {
        host.shoot("turn-stands-host");
        joiner.shoot("turn-stands-joiner");
    }
    ASSERT_TRUE(passed) << watch.why() << ": " << team << "'s turn did not pass in " << (&owner == &host ? "the host's" : "the joiner's")
                        << " window; the host's window showed:\n"
                        << host.tree().describe() << "the joiner's window showed:\n"
                        << joiner.tree().describe();
}

// The rows a classic list box titled `title` reads out: each row's whole
// text ("Turn time: 30", "Teams Per Player: 2 (changed)"), which the
// screen reader offers as its description, else its name.
std::vector<std::string> list_rows(const AccessibleTree& t, const std::string& title) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < t.nodes.size(); ++i) {
        if (t.nodes[i].name != title || t.nodes[i].role == "list item") continue;
        for (std::size_t j = i + 1; j < t.nodes.size() && t.nodes[j].depth > t.nodes[i].depth; ++j)
            if (t.nodes[j].role == "list item")
                rows.push_back(t.nodes[j].description.empty() ? t.nodes[j].name : t.nodes[j].description);
        break;
    }
    return rows;
}

// Waits until the list box titled `title` reads a row that `wanted` accepts;
// its rows then.
template <class Wanted>
std::vector<std::string> wait_for_rows(Session& s, const std::string& step, const std::string& title, Wanted wanted) {
    std::vector<std::string> rows;
    auto watch = s.watch();
    do {
        rows = list_rows(s.tree(), title);
        if (std::ranges::any_of(rows, wanted)) return rows;
        std::this_thread::sleep_for(200ms);
    } while (watch.moving());
    ADD_FAILURE() << step << ": " << watch.why() << ": \"" << title << "\" reads no such row; it reads " << rows.size()
                  << " rows:\n"
                  << s.tree().describe();
    return rows;
}

// The last node of this role and name: a page's own tabs are drawn after
// the hub's, which can share a name.
void click_last(Session& s, const std::string& step, const std::string& role, const std::string& name) {
    ASSERT_TRUE(s.wait(step, role, name, false, kStartLimit)) << step;
    const AccessibleTree tree = s.tree();
    const AccessibleNode* last = nullptr;
    for (const AccessibleNode& n : tree.nodes)
        if (n.role == role && n.name == name) last = &n;
    ASSERT_TRUE(last) << step;
    s.click(*last);
}

// The joiner's tabs of the host's Setup, before the host changes anything:
// the option scheme word by word, the weapons with the shown one's
// settings, and the landscape with its picture.
void review_host_setup(Session& joiner) {
    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: options tab", "page tab", "Options"));
    const auto starts = [](std::string prefix) {
        return [prefix](const std::string& r) { return r.starts_with(prefix); };
    };
    const std::vector<std::string> options =
        wait_for_rows(joiner, "joiner: host options", "Host options", starts("Turn time: "));
    EXPECT_TRUE(std::ranges::any_of(options, starts("Round time: "))) << "the host's options read no round time";
    EXPECT_FALSE(std::ranges::any_of(options, [](const std::string& r) { return r.ends_with("(changed)"); }))
        << "a first Setup has nothing changed";
    joiner.shoot("host-options");

    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: weapons tab", "page tab", "Weapons"));
    const std::vector<std::string> weapons =
        wait_for_rows(joiner, "joiner: host weapons", "Host weapons", [](const std::string& r) { return !r.empty(); });
    EXPECT_GE(weapons.size(), 10u) << "the host's weapons are not all listed";
    ASSERT_FALSE(weapons.empty());
    const std::vector<std::string> settings =
        wait_for_rows(joiner, "joiner: weapon settings", weapons.front() + " settings",
                      [](const std::string& r) { return r.find(": ") != std::string::npos; });
    EXPECT_FALSE(settings.empty()) << "the shown weapon has no settings";
    joiner.shoot("host-weapons");

    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: landscape tab", "page tab", "Landscape"));
    auto landscape = joiner.wait_for("joiner: host landscape", "no named landscape row",
                                     [](const AccessibleTree& t) -> const AccessibleNode* {
                                         for (const AccessibleNode& n : t.nodes)
                                             if (n.role == "list item" && n.description.starts_with("Landscape: "))
                                                 return &n;
                                         return nullptr;
                                     });
    ASSERT_TRUE(landscape);
    EXPECT_GT(landscape->description.size(), std::string("Landscape: ").size()) << "the landscape has no name";
    EXPECT_FALSE(landscape->description.ends_with("(changed)"));
    EXPECT_TRUE(joiner.tree().find("image", "Host landscape preview")) << "no landscape preview";
    joiner.shoot("host-landscape");
    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: teams tab", "page tab", "Teams"));
}

// After the host applied its Teams Per Player of 2: the joiner's Network
// tab reads the row as changed.
void see_network_change(Session& joiner) {
    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: network tab", "page tab", "Network"));
    const std::vector<std::string> rows =
        wait_for_rows(joiner, "joiner: host network settings", "Host network settings",
                      [](const std::string& r) { return r.ends_with(": 2 (changed)"); });
    EXPECT_EQ(std::ranges::count_if(rows, [](const std::string& r) { return r.ends_with("(changed)"); }), 1)
        << "only Teams Per Player changed";
    joiner.shoot("host-network");
    ASSERT_NO_FATAL_FAILURE(click_last(joiner, "joiner: teams tab", "page tab", "Teams"));
}

// The team on turn gives up in its owner's window, as a player of the
// original look does: the weapon palette opens on the secondary button over
// the landscape, Surrender is taken from it and used with the fire key. The
// round then ends, and the host shows its results. On a loaded machine the
// first click does not always open the palette (as the first X does not
// always skip), so the palette is asked for again while it stays closed.
void surrender_on_turn(Session& host, Session& joiner, const std::string& joiner_team) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto banner = host.wait_for("a turn to give up", "no turn past its pre-action pause", turn_of(std::nullopt),
                                    kStartLimit);
        ASSERT_TRUE(banner);
        const std::string team = banner->name.substr(0, banner->name.find("'s turn"));
        Session& owner = team == joiner_team ? joiner : host;
        ASSERT_TRUE(owner.wait_for("the owner's banner", "the owner shows no turn of " + team, turn_of(team),
                                   kStartLimit));
        // Each click is given time to show the palette in the tree before
        // the next, which would close it again.
        std::optional<AccessibleNode> flag;
        bool turn_over = false;
        for (int click = 0; click < 4 && !flag && !turn_over; ++click) {
            const AccessibleTree tree = owner.tree();
            if (const AccessibleNode* world = tree.find("image", "Match landscape", true)) owner.click(*world, 3);
            owner.answered(
                [&] {
                    const AccessibleTree now = owner.tree();
                    if (const AccessibleNode* cell = now.find("push button", "Surrender")) flag = *cell;
                    turn_over = !turn_of(team)(now);
                    return flag || turn_over;
                },
                10 * kFramesASecond);
        }
        if (!flag) {
            owner.shoot("no-palette");
            continue;
        }
        // The palette slides in: its cell is clicked once it lies still.
        flag = owner.wait("weapon palette", "push button", "Surrender");
        if (!flag) continue;
        owner.shoot("palette-surrender");
        owner.click(*flag);
        owner.answered([&] { return owner.tree().find("push button", "Skip Go") == nullptr; }, 5 * kFramesASecond);
        owner.hold("space", 300ms);
        if (owner.answered([&] { return round_end(host.tree()) != nullptr; }, 15 * kFramesASecond)) return;
    }
    ADD_FAILURE() << "no turn's Surrender ended the round; the host's window showed:\n"
                  << host.tree().describe() << "the joiner's window showed:\n"
                  << joiner.tree().describe();
}

// Whether a node of the window names `text` in part.
bool shows(Session& s, const std::string& text) {
    const AccessibleTree tree = s.tree();
    return std::ranges::any_of(tree.nodes,
                               [&](const AccessibleNode& n) { return n.name.find(text) != std::string::npos; });
}

// Waits until no node of the window names `text` in part.
bool stops_showing(Session& s, const std::string& text) {
    auto watch = s.watch(kStartLimit);
    while (shows(s, text)) {
        if (!watch.moving()) return false;
        std::this_thread::sleep_for(250ms);
    }
    return true;
}

// The host's next-round Setup asks every player to confirm again: the
// joiner ticks Ready under the between-round page once its check of the
// Setup has passed, and the host ticks its own when the host's page status
// waits for it.
void ready_for_the_next_round(Session& host, Session& joiner) {
    ASSERT_TRUE(stops_showing(joiner, "Checking the host's Setup")) << "the joiner's check of the next Setup";
    ASSERT_NO_FATAL_FAILURE(click_on(joiner, "joiner: ready for the next round", "check box", "Ready"));
    ASSERT_TRUE(stops_showing(host, "Waiting for Bob to be ready.")) << "the joiner's confirmation never arrived:\n"
                                                                      << host.tree().describe();
    if (shows(host, "Waiting for Ann to be ready.")) {
        ASSERT_NO_FATAL_FAILURE(click_on(host, "host: ready for the next round", "check box", "Ready"));
    }
    ASSERT_TRUE(stops_showing(host, "Waiting for ")) << host.tree().describe();
    host.shoot("next-round-ready");
}

// Each window leaves its results for the lobby, which shows the
// between-round page with the entered teams and their victories; a private
// line from the host reaches the marked joiner on its Private tab; the
// host's Go starts the next round in both.
void meet_between_rounds(Session& host, Session& joiner) {
    const std::string teams_list = "Network between-round teams";
    for (Session* s : {&host, &joiner}) {
        ASSERT_TRUE(s->wait_for("round end", "no round end", round_end, kStartLimit));
        s->shoot("results");
        auto back = s->wait("results", "push button", "Back to setup");
        ASSERT_TRUE(back);
        s->click(*back);
    }
    for (Session* s : {&host, &joiner}) {
        ASSERT_TRUE(s->wait_named("between rounds", teams_list, kStartLimit));
        const std::vector<std::string> teams =
            wait_for_rows(*s, "between rounds: teams", teams_list, [](const std::string& r) { return !r.empty(); });
        EXPECT_EQ(teams.size(), 2u) << "the entered teams";
        std::size_t with_victories = 0;
        for (const AccessibleNode& n : s->tree().nodes)
            if (n.role == "list item" && n.description.starts_with("Round victories: ")) ++with_victories;
        EXPECT_EQ(with_victories, 2u) << "each team's victories";
        s->shoot("between-rounds");
    }
    // The host's Private tab, Bob marked in the members list, and a line.
    auto private_tab = host.wait_named("host: private tab", "Private");
    ASSERT_TRUE(private_tab);
    host.click(*private_tab);
    auto bob = host.wait("host: members", "list item", "Bob", true);
    ASSERT_TRUE(bob);
    host.click(*bob);
    ASSERT_TRUE(host.focus("host: chat entry", "entry", "Message"));
    host.type("only for Bob");
    host.key("Return");
    EXPECT_TRUE(joiner.wait_for("joiner: private line", "no private line", [](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.find("only for Bob") != std::string::npos || n.value.find("only for Bob") != std::string::npos)
                return &n;
        return static_cast<const AccessibleNode*>(nullptr);
    }));
    joiner.shoot("private-line");
    ASSERT_NO_FATAL_FAILURE(ready_for_the_next_round(host, joiner));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: go", "push button", "Go"));
    for (Session* s : {&host, &joiner})
        ASSERT_TRUE(s->wait("next round", "image", "Match landscape", true, kStartLimit));
}

// The median and 99th percentile of the match frames' ticks, drawing and
// intervals the program wrote, as the match roads report them.
void report_match_frame_times(Session& s, const std::string& who) {
    std::ifstream in(s.frame_times_path());
    std::vector<long long> columns[3];
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        long long v[3];
        std::string kind;
        if (row >> v[0] >> v[1] >> v[2] >> kind && kind == "match")
            for (int c = 0; c < 3; ++c) columns[c].push_back(v[c]);
    }
    ASSERT_FALSE(columns[0].empty()) << "no frame times were written";
    const char* names[3] = {"ticks", "draw", "interval"};
    std::ostringstream report;
    report << who << ": " << columns[0].size() << " match frames:";
    for (int c = 0; c < 3; ++c) {
        std::vector<long long>& v = columns[c];
        if (c == 2) v.erase(v.begin());
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        report << " " << names[c] << " median " << v[v.size() / 2] << " us, p99 "
               << v[std::min(v.size() - 1, v.size() * 99 / 100)] << " us;";
    }
    std::cout << report.str() << "\n";
}

// The connecting and start-waiting dialogs pass between two reads on the
// loopback; the shell tests (OriginalLobby) hold them on screen.
TEST(WindowedOriginalMultiplayer, PlayTogether) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    // Each program on a display of its own: a session takes the display
    // DISPLAY names, so the host's program starts before the joiner's
    // session starts the second one.
    Session host("original-lobby-host");
    host.store("multiplayer-servers-v1.conf", kServers);
    ASSERT_TRUE(host.start()) << host.failure;
    ::unsetenv("DISPLAY");
    std::optional<Session> second;
    second.emplace("original-lobby-joiner");
    Session& joiner = *second;
    joiner.store("multiplayer-servers-v1.conf", kServers);
    ASSERT_TRUE(joiner.start()) << joiner.failure;
    ASSERT_NO_FATAL_FAILURE(reach_local_network(host, "Ann"));
    ASSERT_NO_FATAL_FAILURE(reach_local_network(joiner, "Bob"));

    // The host: its port, Create a Game, then Open Door on the page.
    ASSERT_TRUE(host.focus("local network: port", "entry", "Port"));
    clear_field(host);
    host.type(kPort);
    ASSERT_NO_FATAL_FAILURE(click_on(host, "local network", "push button", "Create a Game"));
    ASSERT_TRUE(host.wait("host: lobby", "page tab", "Your game", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: door", "push button", "Open Door"));
    ASSERT_TRUE(host.wait("host: door open", "push button", "Close Door"));

    // The joiner: the host's address, the connecting dialog with its clock, then the page.
    ASSERT_TRUE(joiner.focus("local network: address", "entry", "Host address (enet://IP:PORT or noray://SERVER/ID)"));
    clear_field(joiner);
    joiner.type("enet");
    joiner.chord("Shift_L", "colon");
    joiner.type("//127.0.0.1");
    joiner.chord("Shift_L", "colon");
    joiner.type(kPort);
    ASSERT_NO_FATAL_FAILURE(click_on(joiner, "local network", "push button", "Join"));
    // On the loopback the host answers within a frame or two, so the
    // connecting dialog (with its clock) is seen only when a read falls in
    // them; the shell tests hold it on screen. The page follows it.
    auto connecting = joiner.wait_for(
        "joiner: connecting or in the lobby", "neither",
        [](const AccessibleTree& t) {
            for (const AccessibleNode& n : t.nodes)
                if (n.name == "Connecting to the host\u2026" || n.name == "Game lobby") return &n;
            return static_cast<const AccessibleNode*>(nullptr);
        },
        kStartLimit);
    ASSERT_TRUE(connecting);
    if (connecting->name != "Game lobby") {
        EXPECT_TRUE(joiner.tree().find("label", "Connection elapsed time", true) != nullptr ||
                    joiner.tree().find("page tab", "Game lobby") != nullptr);
        joiner.shoot("connecting");
    }
    std::cout << "connecting dialog " << (connecting->name == "Game lobby" ? "passed between reads" : "seen") << "\n";
    ASSERT_TRUE(joiner.wait("joiner: lobby", "page tab", "Game lobby", false, kStartLimit));
    ASSERT_TRUE(joiner.gone("joiner: connected", "label", "Connecting to the host\u2026"));

    // The joiner takes the open team (giving up the one it was seated on) and ticks Ready.
    auto seated = joiner.wait_for("joiner: team rows", "no team row for Bob", [](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.ends_with(": Bob") || n.name.ends_with(": Open \u2014 select to play")) return &n;
        return static_cast<const AccessibleNode*>(nullptr);
    });
    ASSERT_TRUE(seated);
    if (seated->name.ends_with(": Bob")) {
        joiner.click(*seated);
        ASSERT_TRUE(joiner.wait("joiner: open team", "list item",
                                seated->name.substr(0, seated->name.find(':')) + ": Open \u2014 select to play"));
    }
    auto open = joiner.wait_for("joiner: open team", "no open team", [](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.ends_with(": Open \u2014 select to play")) return &n;
        return static_cast<const AccessibleNode*>(nullptr);
    });
    ASSERT_TRUE(open);
    const std::string team = open->name.substr(0, open->name.find(':'));
    joiner.click(*open);
    ASSERT_TRUE(joiner.wait_named("joiner: team taken", team + ": Bob"));
    ASSERT_TRUE(host.wait_named("host: joiner's team", team + ": Bob"));
    ASSERT_NO_FATAL_FAILURE(review_host_setup(joiner));
    ASSERT_NO_FATAL_FAILURE(click_on(joiner, "joiner: ready", "check box", "Ready"));

    // The host: Teams Per Player to 2 on Settings, applied; Ready, door closed, Go.
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: settings", "page tab", "Settings"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: settings row", "list item", "Teams Per Player: 1"));
    ASSERT_TRUE(host.focus("host: teams per player", "slider", "Teams Per Player"));
    host.key("Home");
    host.key("Right");
    ASSERT_TRUE(host.wait_named("host: edited", "Teams Per Player: 2"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: apply", "push button", "Apply"));
    ASSERT_TRUE(host.wait_for("host: applied", "no applied message", [](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.starts_with("Settings applied. Every player confirms them again.")) return &n;
        return static_cast<const AccessibleNode*>(nullptr);
    }));
    // Applying asks every player to confirm again.
    ASSERT_TRUE(host.wait_for("host: confirmations cleared", "Bob still ready", [](const AccessibleTree& t) {
        for (const AccessibleNode& n : t.nodes)
            if (n.name == "Bob" || n.value == "Bob") return &n;
        return static_cast<const AccessibleNode*>(nullptr);
    }));
    ASSERT_NO_FATAL_FAILURE(see_network_change(joiner));
    ASSERT_NO_FATAL_FAILURE(click_on(joiner, "joiner: ready again", "check box", "Ready"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: teams", "page tab", "Teams"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: ready", "check box", "Ready"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: door", "push button", "Close Door"));
    ASSERT_NO_FATAL_FAILURE(click_on(host, "host: go", "push button", "Go"));
    // The start waits for every confirmation, which the loopback gives in a
    // frame or two: the waiting dialog shows when a read falls in them.
    auto started = host.wait_for(
        "host: start waiting or the match", "neither",
        [](const AccessibleTree& t) {
            for (const AccessibleNode& n : t.nodes)
                if (n.name == "Pending player confirmations" || n.name.starts_with("Match landscape")) return &n;
            return static_cast<const AccessibleNode*>(nullptr);
        },
        kStartLimit);
    ASSERT_TRUE(started);
    std::cout << "start-waiting dialog "
              << (started->name == "Pending player confirmations" ? "seen" : "passed between reads") << "\n";

    // Both windows show the match; each team plays a turn in its owner's window.
    for (Session* s : {&host, &joiner}) ASSERT_TRUE(s->wait("match", "image", "Match landscape", true, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(play_a_turn(host, joiner, team));
    ASSERT_NO_FATAL_FAILURE(play_a_turn(host, joiner, team));
    const std::set<std::string> seen_by_host = match_labels(host);
    EXPECT_FALSE(seen_by_host.empty());
    EXPECT_EQ(seen_by_host, match_labels(joiner));
    ASSERT_NO_FATAL_FAILURE(report_match_frame_times(host, "host"));
    ASSERT_NO_FATAL_FAILURE(report_match_frame_times(joiner, "joiner"));

    // The round played to its end: the team on turn surrenders, and the
    // players meet between rounds before the host starts the next one.
    ASSERT_NO_FATAL_FAILURE(surrender_on_turn(host, joiner, team));
    ASSERT_NO_FATAL_FAILURE(meet_between_rounds(host, joiner));
    host.finish();
    joiner.finish();
}

}  // namespace
}  // namespace kx::testkit::window
