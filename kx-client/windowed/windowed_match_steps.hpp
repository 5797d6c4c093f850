// The match road's steps that the network roads take too: the two human
// teams put on the play page, the kelbos' and HUD's labels, the turn
// banner, the weapon palette, and a human team's turns played with the
// keyboard and the mouse (walk, pick a weapon, aim and fire).
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "windowed_session.hpp"
#include "windowed_steps.hpp"

namespace kx::testkit::window {

using namespace std::chrono_literals;

// A node of any role whose name holds `part`.
inline auto naming(std::string part) {
    return [part](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.find(part) != std::string::npos) return &n;
        return nullptr;
    };
}
// A node of any role whose name starts with `prefix`.
inline auto named_from(std::string prefix) {
    return [prefix](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.name.starts_with(prefix)) return &n;
        return nullptr;
    };
}

// The value a "Label: value" control reads once it shows.
inline std::string value_of(Session& s, const std::string& step, const std::string& label) {
    auto node = s.wait_for(step, "nothing reading \"" + label + ": …\"", named_from(label + ": "), kStartLimit);
    return node ? node->name.substr(label.size() + 2) : std::string();
}

// Teams put on the modern play page, each through its picker where the
// page does not show it yet.
inline void add_teams(Session& s, const std::vector<std::string>& teams, const std::string& step = "play") {
    for (const std::string& team : teams) {
        if (s.tree().find("push button", team + ", ", true)) continue;
        auto add = s.wait(step + ": add team", "push button", "+ Add team");
        ASSERT_TRUE(add);
        s.click(*add);
        auto row = s.wait(step + ": picker lists " + team, "push button", team);
        ASSERT_TRUE(row);
        s.click(*row);
        ASSERT_TRUE(s.wait(step + ": " + team + " on its card", "push button", team + ", ", true));
    }
}

// The same two teams on the modern play page.
inline void add_two_teams(Session& s) {
    // A team the setup brought already is not added again.
    await_the_setups_teams(s);
    ASSERT_NO_FATAL_FAILURE(add_teams(s, {"Player 1", "Player 2"}));
    ASSERT_TRUE(s.wait("play: start", "push button", "Start battle"));
    expect_drawn(s.shoot("play"), "play");
}

// The labels of every kelbo in the world, with their places.
inline std::vector<AccessibleNode> kelbo_labels(const AccessibleTree& tree) {
    std::vector<AccessibleNode> labels;
    for (const AccessibleNode& n : tree.nodes)
        if (n.name.rfind("Team ", 0) == 0 && n.name.find("; kelbo ") != std::string::npos) labels.push_back(n);
    return labels;
}

// Whether a kelbo's label stands elsewhere in `now` than in `standing`.
inline bool moved_from(const std::vector<AccessibleNode>& standing, const std::vector<AccessibleNode>& now) {
    for (const AccessibleNode& a : standing)
        for (const AccessibleNode& b : now)
            if (a.name == b.name && (a.x != b.x || a.y != b.y)) return true;
    return false;
}
// After the arrow keys were held: whether a kelbo walked, once the program
// has drawn the frames that follow the release.
inline bool walked(Session& s, const std::vector<AccessibleNode>& standing) {
    return s.answered([&] { return moved_from(standing, kelbo_labels(s.tree())); }, kFramesASecond / 2);
}

// The milliseconds a HUD label "<prefix>N milliseconds" shows.
inline std::optional<long> clock_label(const AccessibleTree& tree, const std::string& prefix) {
    for (const AccessibleNode& n : tree.nodes)
        if (n.name.rfind(prefix, 0) == 0) {
            try {
                return std::stol(n.name.substr(prefix.size()));
            } catch (...) {
                return std::nullopt;
            }
        }
    return std::nullopt;
}

// The status line's round clock ("Retreat · 5.5 s · Round 564.3 s · Water
// level 696"), shown in every phase of a turn, in tenths of a second.
inline std::optional<long> status_round_clock(const AccessibleNode& n) {
    if (n.role != "label") return std::nullopt;
    for (std::size_t at = n.name.find("Round "); at != std::string::npos; at = n.name.find("Round ", at + 1)) {
        const char* begin = n.name.c_str() + at + 6;
        char* end = nullptr;
        const double seconds = std::strtod(begin, &end);
        if (end != begin && std::isdigit(static_cast<unsigned char>(*begin)) && std::string_view(end).starts_with(" s"))
            return std::lround(seconds * 10);
    }
    return std::nullopt;
}
inline const AccessibleNode* round_clock_node(const AccessibleTree& t) {
    for (const AccessibleNode& n : t.nodes)
        if (status_round_clock(n)) return &n;
    return nullptr;
}

// The banner of a turn under way past its pre-action pause ("Player 1's
// turn"), of the team named `team` when one is named, or of any other team
// than `other`.
inline auto turn_of(std::optional<std::string> team, std::optional<std::string> other = std::nullopt) {
    return [team, other](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes) {
            const auto at = n.name.find("'s turn");
            if (n.role != "label" || at == std::string::npos || n.name.find("Pre-action") != std::string::npos)
                continue;
            const std::string name = n.name.substr(0, at);
            if ((!team || name == *team) && (!other || name != *other)) return &n;
        }
        return nullptr;
    };
}

// The round's end: the between-rounds banner of a series that goes on, or
// the report's winner line of one the round decided; in the modern look,
// the results page with its "Full report".
inline const AccessibleNode* round_end(const AccessibleTree& t) {
    if (const AccessibleNode* n = t.find("label", "Between rounds")) return n;
    if (const AccessibleNode* n = t.find("label", "Winner: ", true)) return n;
    return t.find("push button", "Full report");
}
inline bool is_round_end(const AccessibleNode& n) {
    return n.name == "Between rounds" || n.name.starts_with("Winner: ") || n.name == "Full report";
}

// The round's end when the round has ended, else what `find` gives.
template <class Find>
inline auto or_round_end(Find find) {
    return [find](const AccessibleTree& t) -> const AccessibleNode* {
        if (const AccessibleNode* n = round_end(t)) return n;
        return find(t);
    };
}

// The camera steps. The road plays with the classic controls, whose mouse
// camera pans the view with the pointer's movement; the camera follows the
// action on its own once the player's move is two seconds old, from where
// the player left it only when the action moves on.

// The pointer comes to rest at a point of the world's left or right edge.
inline void point_at_world_edge(Session& s, const AccessibleNode& world, bool right) {
    AccessibleNode edge = world;
    edge.x = right ? world.x + world.width - 2 : world.x + 1;
    edge.width = 1;
    s.point_at(edge);
}

// How far the labels of `team`'s kelbos lie from the world's middle, the
// nearest one; none when none is in the world's rectangle.
inline std::optional<int> team_offset(const AccessibleTree& tree, const AccessibleNode& world,
                                      const std::string& team) {
    std::optional<int> nearest;
    for (const AccessibleNode& n : kelbo_labels(tree)) {
        if (n.name.find(": " + team + "; kelbo ") == std::string::npos) continue;
        if (n.centre_x() < world.x || n.centre_x() > world.x + world.width) continue;
        const int d = std::abs(n.centre_x() - world.centre_x());
        if (!nearest || d < *nearest) nearest = d;
    }
    return nearest;
}

// At `team`'s turn the pointer, moved to the world's left edge and then held
// at its right edge, drags the view right: the window's picture changes and
// the kelbos' labels move left with the world.
inline void pan_with_the_pointer(Session& s, const std::string& team) {
    auto turn =
        s.wait_for("pointer pan: " + team + "'s turn", "no turn of " + team, or_round_end(turn_of(team)), kStartLimit);
    ASSERT_TRUE(turn);
    if (is_round_end(*turn)) return;
    auto world = s.wait("pointer pan", "image", "Match landscape", true);
    ASSERT_TRUE(world);
    // The pan runs for as long as the pointer stays at the edge, so the
    // step holds it there for a span of real time, not until something shows.
    point_at_world_edge(s, *world, false);
    std::this_thread::sleep_for(1s);
    const std::vector<AccessibleNode> left = kelbo_labels(s.tree());
    const Screenshot before = s.shoot("pointer-left");
    point_at_world_edge(s, *world, true);
    std::this_thread::sleep_for(1s);
    const std::vector<AccessibleNode> right = kelbo_labels(s.tree());
    const Screenshot after = s.shoot("pointer-right");
    EXPECT_GT(after.differing(before, world->x, world->y, world->width, world->height), 0u)
        << "the pointer at the right edge left the picture as it was";
    // The farthest a label moved left, by its right edge (a label's node is
    // cut at the view's edge); one that left the view moved at least as far
    // as its right edge stood from the view's left edge.
    int shifted = 0;
    for (const AccessibleNode& a : left) {
        int moved = a.x + a.width - world->x;
        for (const AccessibleNode& b : right)
            if (a.name == b.name) moved = (a.x + a.width) - (b.x + b.width);
        shifted = std::max(shifted, moved);
    }
    EXPECT_GT(shifted, 100) << "no kelbo's label moved with the view";
}

// Before the shot: the view dragged away from `team`'s kelbos, and left
// there past the hold: it rests. The nearest label's offset from the
// world's middle afterwards (none: out of the world's rectangle, or the
// view held at the world's edge, where the drag left the labels in place).
// A view away from them already (the pointer's way to the palette pans
// it) is left where it is.
inline std::optional<int> look_away_before_the_shot(Session& s, const std::string& team) {
    auto world = s.wait("look away", "image", "Match landscape", true);
    if (!world) return std::nullopt;
    const std::optional<int> first = team_offset(s.tree(), *world, team);
    if (!first) return std::nullopt;
    int side = 0;  // where the team's labels lie, left (-) or right (+) of the middle
    for (const AccessibleNode& n : kelbo_labels(s.tree()))
        if (n.name.find(": " + team + "; kelbo ") != std::string::npos) side += n.centre_x() - world->centre_x();
    // The view going left moves the world, and the labels, right; from the
    // other edge, so the pointer's movement spans the world.
    point_at_world_edge(s, *world, side >= 0);
    std::this_thread::sleep_for(300ms);
    point_at_world_edge(s, *world, side < 0);
    std::this_thread::sleep_for(2500ms);
    const AccessibleTree rested = s.tree();
    const std::optional<int> away = team_offset(rested, *world, team);
    if (away && std::abs(*away - *first) < 40) return std::nullopt;
    return away;
}

// After the shot: the camera comes back to the shot, and so to `team`'s
// kelbos, which close in on the world's middle within a few seconds.
inline void see_the_shot_followed(Session& s, const std::string& team, std::optional<int> away) {
    auto world = s.wait("the shot followed", "image", "Match landscape", true);
    ASSERT_TRUE(world);
    // A view that could not be taken far (held at the world's edge) has
    // nothing to come back from: the kelbos in view, or staying near the
    // middle, is the camera on the shot.
    // The camera is looked at until it is back, or has rested elsewhere.
    constexpr int kNearMiddle = 80;
    const bool back = s.rested(2s, [&](const AccessibleTree& t) {
        const std::optional<int> now = team_offset(t, *world, team);
        return now && (!away || *now + 40 < *away || (*away < kNearMiddle && *now < kNearMiddle));
    });
    s.shoot("shot-followed");
    EXPECT_TRUE(back) << "the camera stayed away from the shot (" << team << "'s kelbos "
                      << (away ? std::to_string(*away) + " points from the middle" : "out of view") << ")";
}

// At the next turn the camera has gone to the team whose turn it is: one of
// its kelbos' labels lies in the window's world.
inline void see_the_next_kelbo(Session& s, const std::string& next, bool round_over) {
    if (round_over || next.empty()) return;
    auto world = s.wait("the next turn's kelbo", "image", "Match landscape", true);
    ASSERT_TRUE(world);
    // The camera travels to the team; looked at until it arrives, the turn
    // ends, or the view rests.
    (void)s.rested(1s, [&](const AccessibleTree& t) { return !turn_of(next)(t) || team_offset(t, *world, next); });
    const AccessibleTree tree = s.tree();
    if (!turn_of(next)(tree)) return;  // the turn is over already
    s.shoot("next-kelbo");
    EXPECT_TRUE(team_offset(tree, *world, next)) << "no kelbo of " << next << " is in view";
}

// An action replay under way shows its transport bar; the match takes no
// weapon choice until it has returned to the live match.
inline bool replay_under_way(const AccessibleTree& t) {
    return t.find("push button", "Return to live match (Escape)") != nullptr;
}
inline void until_live(Session& s) {
    s.rested(kStepLimit, [](const AccessibleTree& t) { return !replay_under_way(t); });
}

// A cell of the open palette once the palette has come to rest (it slides
// in). None for a weapon the palette does not list (its stock used up):
// the palette lists all its cells at once.
inline std::optional<AccessibleNode> resting_cell(Session& s, const std::string& weapon) {
    if (s.tree().find("push button", weapon) == nullptr) return std::nullopt;
    return s.wait("weapon palette: " + weapon + " at rest", "push button", weapon);
}

// Opens the weapon palette with the secondary button over the world and
// clicks the given weapons it lists in turn until one is taken (the palette
// closes);
// false, with the palette closed again, when none is. A weapon the click
// does not take is held back: the palette stays open and says, in words
// over it, how many turns it still waits. A person waits for an action
// replay that starts by itself to end before choosing, and chooses again
// when one started under the click.
inline bool choose_from_palette(Session& s, const std::vector<std::string>& weapons) {
    until_live(s);
    auto world = s.wait("weapon palette", "image", "Match landscape", true);
    if (!world) return false;
    s.click(*world, 3);
    if (!s.wait("weapon palette", "push button", "Skip Go")) return false;
    s.shoot("palette");
    for (const std::string& weapon : weapons) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto cell = resting_cell(s, weapon);
            if (!cell) break;
            s.click(*cell);
            // Taken, the palette closes; held back, it says why; a replay
            // that started under the click takes the choice away.
            if (s.rested(1500ms, [](const AccessibleTree& t) {
                    return !t.find("push button", "Skip Go") || t.find("label", "Held back: available in ", true) ||
                           replay_under_way(t);
                }) &&
                !s.tree().find("push button", "Skip Go"))
                return true;
            const AccessibleTree after = s.tree();
            if (after.find("label", "Held back: available in ", true)) break;
            if (attempt == 0 && replay_under_way(after)) {
                until_live(s);
                continue;
            }
            s.shoot("palette-not-taken");
            ADD_FAILURE() << weapon << " was not taken and the palette does not say why; the window holds:\n"
                          << after.describe();
            break;
        }
    }
    s.click(*world, 3);
    EXPECT_TRUE(s.gone("weapon palette closed", "push button", "Skip Go"));
    return false;
}

// Thrown and fired weapons, the least held back in the sample scheme first.
inline bool choose_weapon(Session& s) {
    return choose_from_palette(s, {"Zadoda Vero", "Grenade", "Mortar", "Zivirod"});
}

// A human team's turns, played with the keyboard and the mouse: its kelbo
// walks; it skips turns (as does the other team when it is human too, while
// a computer team takes its own turns) until a weapon is out of the sample
// scheme's delays; then it opens the weapon palette on the secondary button,
// picks the weapon, aims and fires. The shot is heard, and the turn passes
// on before its clock has run out, or the round ends (`round_over`) when
// the shot leaves one team standing, or when the other team's shots do
// before a weapon is out of its delay. `human` names the team to play, or
// takes the first team whose turn comes.
struct Played {
    std::string team;         // the team that fired
    std::string next;         // the team whose turn followed the shot
    bool round_over = false;  // the round ended: with the shot, or before it
};

inline void play_turns(Session& s, const std::optional<std::string>& human, bool opponent_human, Played& played) {
    // The other team's shots can end the round before the first turn comes.
    auto turn = s.wait_for("turn starts", "no turn under way past its pre-action pause", or_round_end(turn_of(human)),
                           kStartLimit);
    ASSERT_TRUE(turn);
    played.round_over = is_round_end(*turn);
    if (played.round_over) return;
    const std::string team = turn->name.substr(0, turn->name.find("'s turn"));
    played.team = team;
    // A turn can end before its kelbo walks (seen with the last shot's flames
    // still burning beside it); the kelbo then walks in its team's next turn.
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        if (attempt > 0) {
            auto again = s.wait_for(team + "'s turn to walk", "no next turn", or_round_end(turn_of(team)), kStartLimit);
            ASSERT_TRUE(again);
            played.round_over = is_round_end(*again);
            if (played.round_over) return;
        }
        // Only a kelbo on the screen has a label: the camera may still be on
        // its way to the turn's kelbo.
        ASSERT_TRUE(s.wait_for("kelbo labels", "no kelbo labels", [](const AccessibleTree& t) -> const AccessibleNode* {
            const std::vector<AccessibleNode> labels = kelbo_labels(t);
            return labels.empty() ? nullptr : t.find(labels.front().role, labels.front().name);
        }));
        const std::vector<AccessibleNode> standing = kelbo_labels(s.tree());
        ASSERT_FALSE(standing.empty()) << "no kelbo labels";
        s.hold("Right", 1500ms);
        s.hold("Left", 300ms);
        moved = walked(s, standing);
        if (!moved && turn_of(team)(s.tree())) break;  // the turn went on: the walk itself failed
    }
    EXPECT_TRUE(moved) << "no kelbo moved while the arrow keys were held";
    s.shoot("walked");

    // X skips the turn, until the team's weapons are out of their delay: a
    // held-back weapon's cell does nothing when clicked.
    bool chosen = false;
    // The other team's shots may end the round meanwhile.
    for (int round = 0; round < 4 && !chosen; ++round) {
        s.key("x");
        auto other = s.wait_for("the other team's turn", "no other team's turn",
                                or_round_end(turn_of(std::nullopt, team)), kStartLimit);
        ASSERT_TRUE(other);
        played.round_over = is_round_end(*other);
        if (played.round_over) return;
        if (opponent_human) s.key("x");
        auto next = s.wait_for(team + "'s next turn", "no next turn", or_round_end(turn_of(team)), kStartLimit);
        ASSERT_TRUE(next);
        played.round_over = is_round_end(*next);
        if (played.round_over) return;
        ASSERT_NO_FATAL_FAILURE(chosen = choose_weapon(s));
    }
    ASSERT_TRUE(chosen) << "no weapon could be chosen from the palette";
    ASSERT_TRUE(s.gone("weapon chosen", "label", "Select a weapon"));

    // Aim up a little and fire: the charge grows while space is held.
    const AccessibleTree aiming = s.tree();
    const std::optional<long> turn_left = clock_label(aiming, "Turn time remaining: ");
    const std::optional<long> round_left = clock_label(aiming, "Round time remaining: ");
    ASSERT_TRUE(turn_left && round_left);
    const std::uintmax_t heard_from = s.audio_bytes();
    s.hold("Up", 400ms);
    const std::optional<int> away = look_away_before_the_shot(s, team);
    s.hold("space", 700ms);
    s.shoot("fired");
    ASSERT_NO_FATAL_FAILURE(see_the_shot_followed(s, team, away));
    // The shot hands the turn on, or ends the round when it leaves one
    // team standing. A shot that ends the turn leaves its team the retreat
    // first; a turn that runs out has none.
    const std::string retreat = team + "'s retreat";
    bool retreated = false;
    auto after = s.wait_for(
        "after the shot", "neither another team's turn nor the round's end",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            if (t.find("label", retreat, true)) retreated = true;
            if (const AccessibleNode* n = turn_of(std::nullopt, team)(t)) return n;
            return round_end(t);
        },
        kStartLimit);
    ASSERT_TRUE(after);
    EXPECT_TRUE(s.sound_played(heard_from)) << "nothing was heard after the shot";
    played.round_over = is_round_end(*after);
    if (played.round_over) return;
    played.next = after->name.substr(0, after->name.find("'s turn"));
    const std::optional<long> round_then = clock_label(s.tree(), "Round time remaining: ");
    ASSERT_TRUE(round_then);
    // Without a retreat seen, the round's clock tells: a turn that ran out
    // took all its time left.
    if (!retreated) {
        EXPECT_LT(*round_left - *round_then, *turn_left - 2000) << "the turn ran out instead of ending with the shot";
    }
}

// The frame times the program wrote while the match ran (its "match" rows;
// the first one's interval reaches back to the menu): the median and the
// 99th percentile of the match driver's ticks, of the interface pass and of
// the frame interval, in microseconds; `who` names the program of a road
// that runs several.
inline void report_frame_times(Session& s, const std::string& who = {}) {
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
    const std::string prefix = who.empty() ? std::string() : who + "_";
    if (!who.empty()) report << who << ": ";
    report << columns[0].size() << " match frames:";
    for (int c = 0; c < 3; ++c) {
        std::vector<long long>& v = columns[c];
        if (c == 2) v.erase(v.begin());  // the first frame has no interval
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        const long long median = v[v.size() / 2];
        const long long p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
        report << " " << names[c] << " median " << median << " us, p99 " << p99 << " us;";
        ::testing::Test::RecordProperty(prefix + names[c] + "_median_us", std::to_string(median));
        ::testing::Test::RecordProperty(prefix + names[c] + "_p99_us", std::to_string(p99));
    }
    std::cout << report.str() << "\n";
}

}  // namespace kx::testkit::window
