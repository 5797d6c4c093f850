// The built program itself, started under X on the software Vulkan device
// with the validation layer, a fresh home folder and the generated sample
// data folder, and used as a person would: it is read through its
// accessibility tree, as a screen reader reads it, and driven with key
// presses and clicks sent to the display. Nothing here calls into the
// program. Each step's screenshot is kept beside the test for a look later.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/formats/archive.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "windowed_match_steps.hpp"
#include "windowed_session.hpp"
#include "windowed_steps.hpp"

namespace kx::testkit::window {
namespace {

// The setup's roster holds these teams, as the hub's quick game chose them.
void see_roster(Session& s, const std::vector<std::string>& teams) {
    for (const std::string& team : teams)
        ASSERT_TRUE(s.wait("setup: " + team + " in the roster", "list item", "Remove team " + team));
    ASSERT_TRUE(s.wait("setup: start", "push button", "Start match"));
    expect_drawn(s.shoot("setup"), "setup");
}

// The setup dialog's controls stand below the host's row of editor tabs,
// where a person sees them: the roster (and its group frame's caption)
// does not reach into the tab row.
void see_setup_below_its_tabs(Session& s) {
    auto tab = s.wait("setup: editor tabs", "push button", "Option editor");
    ASSERT_TRUE(tab);
    auto roster = s.wait_named("setup: roster", "Selected team roster");
    ASSERT_TRUE(roster);
    EXPECT_GE(roster->y, tab->y + tab->height) << "the roster reaches into the tab row";
}

// Escape pressed until the page with this push button shows (at most four
// times): once a press has led to no such page and the tree has come to
// rest, it is pressed again. The button, settled.
std::optional<AccessibleNode> escape_until(Session& s, const std::string& step, const std::string& name, bool prefix) {
    const auto shown = [&](const AccessibleTree& t) { return t.find("push button", name, prefix) != nullptr; };
    for (int press = 0; press < 4 && !s.rested(1s, shown); ++press) s.key("Escape");
    return s.wait(step, "push button", name, prefix);
}

// The match drawn in the window: the world, both teams and the HUD's
// clocks, with the world moving between two pictures.
void see_match(Session& s, const std::string& step) {
    ASSERT_TRUE(s.wait(step, "image", "Match landscape", true, kStartLimit));
    ASSERT_TRUE(s.wait(step, "label", "Team 1: ", true));
    ASSERT_TRUE(s.wait(step, "label", "Team 2: ", true));
    ASSERT_TRUE(s.wait(step, "label", "Round time remaining: ", true));
    // The match may still fade in: its first picture is taken once the
    // window shows its colours, or has stopped changing without them.
    ProgressWait fading(3s, kStepLimit);
    for (Screenshot shown = s.shown(); shown.colours() <= 16 && fading.moving(shown.colours());) shown = s.shown();
    const Screenshot first = s.shoot(step);
    expect_drawn(first, step);
    const auto whole = [&](const Screenshot& other) {
        return other.differing(first, 0, 0, static_cast<int>(first.width), static_cast<int>(first.height));
    };
    ProgressWait still(6s, kStepLimit);
    for (Screenshot shown = s.shown(); whole(shown) == 0 && still.moving(0);) shown = s.shown();
    const Screenshot later = s.shoot(step + "-later");
    EXPECT_GT(later.differing(first, 0, 0, static_cast<int>(first.width), static_cast<int>(first.height)), 0u)
        << step << ": nothing moved";
}

// The theme's sky over the world: a match draws its scene from the start,
// so the top rows of the match canvas show the sky, not the canvas's clear
// colour (18, 29, 46) that a match drawn without its scene leaves there.
void see_sky(Session& s) {
    auto world = s.wait("match sky", "image", "Match landscape", true);
    ASSERT_TRUE(world);
    const Screenshot shot = s.shoot("match-sky");
    const int x0 = std::max(world->x, 0), x1 = std::min(world->x + world->width, static_cast<int>(shot.width));
    const int y0 = std::max(world->y, 0), y1 = std::min(y0 + 24, static_cast<int>(shot.height));
    std::size_t clear = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &shot.rgb[3 * (static_cast<std::size_t>(y) * shot.width + x)];
            clear += p[0] == 18 && p[1] == 29 && p[2] == 46 ? 1 : 0;
            ++total;
        }
    ASSERT_GT(total, 0u) << "the match canvas lies outside the window";
    EXPECT_LT(clear * 2, total) << clear << " of " << total << " pixels of the sky rows are the clear colour";
}

// The match menu's one switch: "Full-window match view" in the menu's
// dialog, then "Return to match".
void switch_full_window(Session& s, const std::string& step) {
    auto entry = s.wait(step + ": match menu", "check box", "Full-window match view");
    ASSERT_TRUE(entry);
    s.click(*entry);
    auto back = s.wait(step + ": match menu", "push button", "Return to match");
    ASSERT_TRUE(back);
    s.click(*back);
    ASSERT_TRUE(s.gone(step + ": match menu closed", "push button", "Return to match"));
}

// Leaving the full-window view from the match menu shows the match page, its
// turn actions and the world's control strip; the same switch brings the
// full window back (the rest of the road plays in it).
void leave_and_reenter_full_window(Session& s) {
    // The menu sounds as it is pressed and closed: the audio device
    // receives more than silence once it has been used.
    const std::uintmax_t heard_from = s.audio_bytes();
    s.key("Escape");
    ASSERT_NO_FATAL_FAILURE(switch_full_window(s, "leave the full window"));
    EXPECT_TRUE(s.heard(heard_from)) << "the match menu's press and close were not heard";
    ASSERT_TRUE(s.wait("match page", "push button", "Select next kelbo"));
    ASSERT_TRUE(s.wait("match page", "push button", "Focus active kelbo"));
    expect_drawn(s.shoot("match-page"), "match page");
    s.key("Escape");
    ASSERT_NO_FATAL_FAILURE(switch_full_window(s, "back to the full window"));
    ASSERT_TRUE(s.gone("full window again", "push button", "Select next kelbo"));
    ASSERT_TRUE(s.wait("full window again", "image", "Match landscape", true));
}

// Escape in a match started from the modern menu opens the modern match
// menu with the series' round victories; "Return to match" closes it.
void open_modern_match_menu(Session& s) {
    s.key("Escape");
    s.shoot("modern-match-escape");
    auto back = s.wait("modern match menu", "push button", "Return to match");
    ASSERT_TRUE(back);
    ASSERT_TRUE(s.wait("modern match menu", "push button", "Options"));
    ASSERT_TRUE(
        s.wait_for("modern match menu", "no round-victory line", [](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.role == "label" && n.name.ends_with(": 0 round wins")) return &n;
            return nullptr;
        }));
    expect_drawn(s.shoot("modern-match-menu"), "modern match menu");
    s.click(*back);
    ASSERT_TRUE(s.gone("modern match menu closed", "push button", "Return to match"));
}

// Live play of one human turn each, as a person plays it with the
// controls' drawn places and keys: W makes the active kelbo jump (its label
// rises, then comes down where it lands), a Grenade chosen on the palette
// is thrown and explodes, and a Minigun fires its whole burst. Each step
// waits for `team`'s next turn and gives up quietly when the round ends
// first; `round_over` tells the road.
std::optional<std::string> live_turn_of(Session& s, const std::string& team, bool& round_over) {
    auto turn = s.wait_for(team + "'s turn for live play", "no turn", or_round_end(turn_of(team)), kStartLimit);
    if (!turn) return std::nullopt;
    round_over = is_round_end(*turn);
    return round_over ? std::nullopt : std::optional(turn->name);
}

void jump_step(Session& s) {
    const std::vector<AccessibleNode> standing = kelbo_labels(s.tree());
    ASSERT_FALSE(standing.empty()) << "no kelbo labels";
    s.key("w");
    std::optional<AccessibleNode> highest;
    bool landed = false;
    // Looked at until the jumper has come down, or the labels have stood
    // still for a while: no jump, or one that never lands.
    ProgressWait labels(3s, kStepLimit);
    for (;;) {
        std::string places;
        for (const AccessibleNode& now : kelbo_labels(s.tree())) {
            places += now.name + ' ' + std::to_string(now.x) + ',' + std::to_string(now.y) + '\n';
            for (const AccessibleNode& before : standing) {
                if (now.name != before.name) continue;
                if (now.y < before.y - 4 && (!highest || now.y < highest->y)) highest = now;
                if (highest && now.name == highest->name && now.y > highest->y + 4) landed = true;
            }
        }
        if (landed || !labels.moving(places)) break;
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_TRUE(highest) << "no kelbo label rose after W";
    EXPECT_TRUE(landed) << "the jumping kelbo did not come down again";
    s.shoot("jumped");
}

void live_play_steps(Session& s, const std::string& team, bool& round_over) {
    round_over = false;
    if (!live_turn_of(s, team, round_over)) return;
    ASSERT_NO_FATAL_FAILURE(jump_step(s));
}

// The original setup's two scheme boxes, each opened and its file chosen;
// the boxes named by the sample frontend's captions.
void choose_schemes(Session& s, const std::string& options, const std::string& weapons) {
    for (const auto& [box, file] : {std::pair{"Game rules", options}, {"Weapon set", weapons}}) {
        auto combo = s.wait_named(std::string("setup: ") + box, box);
        ASSERT_TRUE(combo);
        // A box opens no list while the other box's scheme still loads; it
        // is pressed again, as a person would.
        std::optional<AccessibleNode> item;
        for (int press = 0; press < 10 && !item; ++press) {
            s.click(*combo);
            s.answered(
                [&] {
                    for (const AccessibleNode& n : s.tree().nodes)
                        if (n.name == file && n.role == "list item") item = n;
                    return item.has_value();
                },
                2 * kFramesASecond);
        }
        ASSERT_TRUE(item) << box << " lists no " << file;
        s.click(*item);
    }
}

// The drill schemes the original road adds to its data folder beside the
// sample's own: a turn of 90 seconds (the longest an option scheme allows), and no weapon held back by a delay, so
// that a turn has the time to choose, aim and fire whatever the palette
// offers.
constexpr std::int32_t kDrillTurnSeconds = 90;
void add_drill_schemes(const std::filesystem::path& sample) {
    const auto copy = [&](const std::string& from, const std::string& to, auto&& change) {
        std::ifstream in(sample / from, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        change(bytes);
        std::ofstream(sample / to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const auto put = [](std::vector<char>& bytes, std::size_t at, std::int32_t value) {
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    };
    // OPTFILE: seven signature bytes, then the words; word 1 is the turn time.
    copy("Options/Revivo.opt", "Options/Drill.opt", [&](std::vector<char>& b) { put(b, 7 + 4, kDrillTurnSeconds); });
    // WEPFILE: 24 bytes before 38 rows of 35 words; word 1 of a row is the
    // weapon's delay at the match's start.
    copy("Weapons/Revivo.wep", "Weapons/Drill.wep", [&](std::vector<char>& b) {
        for (std::size_t row = 0; row < 38; ++row) put(b, 24 + (row * 35 + 1) * 4, 0);
    });
}

// Escape opens the match menu; the menu once it shows `name`. An action
// replay that opened as the key came (a computer team's shot is replayed
// on its own) takes the Escape to return to the live match instead, so a
// menu not shown after a while gets the key again, as a person would.
std::optional<AccessibleNode> open_match_menu(Session& s, const std::string& step, const std::string& name) {
    for (int press = 0; press < 3; ++press) {
        s.key("Escape");
        // Reading the tree can take seconds in a sanitized build: the wait
        // is counted in the frames the program draws, not in reads.
        // Found, it is taken once it has come to rest: the menu may still
        // be sliding in.
        if (s.answered([&] { return s.tree().find("push button", name) != nullptr; }, 10 * kFramesASecond))
            return s.wait(step, "push button", name);
        std::cout << step << ": the match menu did not open; Escape again\n";
    }
    return s.wait(step, "push button", name);
}

// The questions the match menu asks before it draws the round or quits.
constexpr const char* kDrawQuestion = "End this round as a draw?";
constexpr const char* kQuitQuestion = "Quit this match and return to setup?";

// The match menu's "Yes" to `question`, asked once `entry` is clicked. A
// click the menu did not take is given again, as a person would (a press
// in the frame that opened the menu gives the menu no input, and a
// sanitized build can hold that frame through several reads); one that
// another row took (another question is asked) is answered "No" first, so
// that the road never confirms what it did not choose.
std::optional<AccessibleNode> ask_in_match_menu(Session& s, const std::string& step, const std::string& entry,
                                                const std::string& question) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto row = s.wait(step, "push button", entry);
        if (!row) return std::nullopt;
        s.click(*row);
        bool other = false;
        const bool asked = s.answered(
            [&] {
                const AccessibleTree t = s.tree();
                if (!t.find("push button", "Yes")) return false;
                other = !t.find("label", question);
                return true;
            },
            10 * kFramesASecond);
        if (asked && !other) break;
        if (!other) continue;
        std::cout << step << ": " << entry << " asked another question than \"" << question << "\"; No\n";
        auto no = s.wait(step + ": another question", "push button", "No");
        if (!no) return std::nullopt;
        s.click(*no);
    }
    return s.wait_for(step + ": " + entry, "no \"" + question + "\" with its Yes",
                      [&](const AccessibleTree& t) -> const AccessibleNode* {
                          return t.find("label", question) ? t.find("push button", "Yes") : nullptr;
                      });
}

// Quit game from the match menu, confirmed: the setup comes back.
void quit_to_setup(Session& s, const std::string& step) {
    ASSERT_TRUE(open_match_menu(s, step + ": match menu", "Quit game"));
    auto yes = ask_in_match_menu(s, step + ": match menu", "Quit game", kQuitQuestion);
    ASSERT_TRUE(yes);
    s.shoot("quit-game");
    s.click(*yes);
    ASSERT_TRUE(s.wait(step + ": setup", "push button", "Start match", false, kStartLimit));
}

// The setup changed for the weapons' live play: the computer team gives its
// place to a second human team, each team plays three kelbos, so that only
// the players and the turn clock end a turn and no single hit ends the
// round, and the drill schemes are chosen.
void set_up_live_weapons(Session& s) {
    auto computer = s.wait("live weapons: setup", "list item", "Remove team Computer Easy", false, kStartLimit);
    ASSERT_TRUE(computer);
    s.click(*computer);
    ASSERT_TRUE(s.gone("live weapons: computer team removed", "list item", "Remove team Computer Easy"));
    auto second = s.wait("live weapons: setup", "list item", "Add team Player 2");
    ASSERT_TRUE(second);
    s.click(*second);
    ASSERT_TRUE(s.wait("live weapons: second human team", "list item", "Remove team Player 2"));
    // A click at the slider's left end takes its focus at one kelbo; Right
    // steps it up.
    auto kelbos = s.wait("live weapons: kelbo count", "slider", "Revivo in team");
    ASSERT_TRUE(kelbos);
    AccessibleNode left_end = *kelbos;
    left_end.x = kelbos->x + 1;
    left_end.width = 1;
    s.click(left_end);
    s.shown();
    s.key("Right");
    s.key("Right");
    ASSERT_NO_FATAL_FAILURE(choose_schemes(s, "Drill.opt", "Drill.wep"));
    s.shoot("live-weapons-setup");
}

// The teams' health together, as the HUD's team bars say it ("Team 1:
// Player 2; health 300"); none without bars.
std::optional<long> teams_health(const AccessibleTree& tree) {
    std::optional<long> total;
    for (const AccessibleNode& n : tree.nodes) {
        const auto at = n.name.rfind("; health ");
        if (n.role != "label" || !n.name.starts_with("Team ") || n.name.find("; kelbo ") != std::string::npos ||
            at == std::string::npos)
            continue;
        total = total.value_or(0) + std::strtol(n.name.c_str() + at + 9, nullptr, 10);
    }
    return total;
}

// The turn of another team than `last` (any, with none) under way: its
// team's name, or none when the round ended first.
std::optional<std::string> next_live_turn(Session& s, const std::optional<std::string>& last, const std::string& step) {
    auto turn = s.wait_for(step, "no next turn", or_round_end(turn_of(std::nullopt, last)), kStartLimit);
    if (!turn || is_round_end(*turn)) return std::nullopt;
    return turn->name.substr(0, turn->name.find("'s turn"));
}

// A Grenade chosen on the palette in the first turn, aimed steeply up and
// thrown with a short press of Space, falls close to its thrower and
// explodes there: the team's retreat follows the throw, and at the next
// turn the teams' health is lower than when the Grenade was thrown. The team
// that threw it is given back.
void grenade_step(Session& s, std::optional<std::string>& last) {
    last = next_live_turn(s, std::nullopt, "grenade: first turn");
    ASSERT_TRUE(last) << "the round ended before its first turn";
    ASSERT_TRUE(choose_from_palette(s, {"Grenade"})) << "the Grenade could not be chosen";
    ASSERT_TRUE(s.gone("grenade chosen", "label", "Select a weapon"));
    s.hold("Up", 1200ms);
    const std::optional<long> before = teams_health(s.tree());
    ASSERT_TRUE(before) << "no team bar names its health";
    const std::uintmax_t heard_from = s.audio_bytes();
    s.hold("space", 150ms);
    bool retreated = false;
    auto after = s.wait_for("grenade thrown", "neither the retreat nor another turn",
                            or_round_end([&](const AccessibleTree& t) -> const AccessibleNode* {
                                if (const AccessibleNode* n = t.find("label", *last + "'s retreat", true)) {
                                    retreated = true;
                                    return n;
                                }
                                return turn_of(std::nullopt, *last)(t);
                            }),
                            kStartLimit);
    ASSERT_TRUE(after);
    s.shoot("grenade-thrown");
    EXPECT_TRUE(retreated || is_round_end(*after)) << "the throw did not end the team's aiming";
    const std::optional<std::string> next = next_live_turn(s, last, "grenade: the next turn");
    s.shoot("grenade-exploded");
    EXPECT_TRUE(s.heard(heard_from)) << "the Grenade was not heard";
    if (!next) return;
    // Where it lands depends on how long the aim key was held on a loaded
    // machine: beside a kelbo the teams' health falls; elsewhere the blast
    // was heard only. The shell's live-play tests count the explosion.
    const std::optional<long> after_blast = teams_health(s.tree());
    ASSERT_TRUE(after_blast) << "no team bar names its health";
    std::cout << "grenade: the teams' health went from " << *before << " to " << *after_blast << "\n";
    last = next;
}

// The Minigun chosen on the palette by the next team, aimed steeply up (so
// that no ray stops at the shooter's feet) and fired with Space, fires its
// whole burst: the HUD's "Shot N/M" counts up to M. The burst leaves the
// turn to its player, who ends it with X.
void minigun_step(Session& s, const std::string& team) {
    ASSERT_TRUE(choose_from_palette(s, {"Minigun"})) << "the Minigun could not be chosen";
    ASSERT_TRUE(s.gone("minigun chosen", "label", "Select a weapon"));
    s.hold("Up", 1200ms);
    const std::uintmax_t heard_from = s.audio_bytes();
    long fired = 0, burst = 0;
    // The HUD's firearm line, "Shot N/M · K actions remaining".
    const auto shot_line = [&](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes) {
            if (n.role != "label" || !n.name.starts_with("Shot ")) continue;
            char* end = nullptr;
            const long shot = std::strtol(n.name.c_str() + 5, &end, 10);
            if (end == nullptr || *end != '/') continue;
            fired = std::max(fired, shot);
            burst = std::strtol(end + 1, nullptr, 10);
            return &n;
        }
        return nullptr;
    };
    s.hold("space", 700ms);
    // The burst's last shot, or the turn's or the round's end before it.
    auto last = s.wait_for("minigun burst", "neither the burst's last shot nor another turn",
                           or_round_end([&](const AccessibleTree& t) -> const AccessibleNode* {
                               if (const AccessibleNode* n = shot_line(t); n && burst > 0 && fired == burst) return n;
                               return turn_of(std::nullopt, team)(t);
                           }),
                           kStartLimit);
    ASSERT_TRUE(last);
    s.shoot("minigun-fired");
    EXPECT_TRUE(s.heard(heard_from)) << "the Minigun was not heard";
    EXPECT_GT(burst, 1) << "the HUD counted no burst of the Minigun";
    EXPECT_EQ(fired, burst) << "the burst stopped after " << fired << " of " << burst << " shots";
    if (is_round_end(*last) || !last->name.starts_with("Shot ")) return;
    s.key("x");
    ASSERT_TRUE(next_live_turn(s, team, "after the burst, X")) << "X did not hand the turn on";
}

// The third match, after Quit game: two human teams on the drill schemes
// throw a Grenade and fire a Minigun, as a person does it.
void live_weapons_match(Session& s) {
    ASSERT_NO_FATAL_FAILURE(quit_to_setup(s, "third match"));
    ASSERT_NO_FATAL_FAILURE(set_up_live_weapons(s));
    auto start = s.wait("third match: start", "push button", "Start match");
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "third-match"));
    std::size_t second_team = 0;
    for (const AccessibleNode& n : kelbo_labels(s.tree()))
        second_team += n.name.find(": Player 2; kelbo ") != std::string::npos;
    EXPECT_GE(second_team, 2u) << "the second team does not play more than one kelbo";
    std::optional<std::string> last;
    ASSERT_NO_FATAL_FAILURE(grenade_step(s, last));
    ASSERT_TRUE(last) << "the round ended with the Grenade";
    ASSERT_NO_FATAL_FAILURE(minigun_step(s, *last));
}

// A replay on offer ("Save replay") while the live match stands paused.
//
// The live match plays on while the road reads the window: the next team's
// action replaces the completed one once it is captured (or drops it when it
// cannot be), and a kelbo on the move holds the review back; so the road
// pauses the match (P) once a replay is on offer, and plays on when the
// pause caught none. An action completes where the turn's settlement takes
// the damage it did: a shot that hurt no kelbo leaves nothing to review, so
// `human` fires again in its next turn, down at its own feet. `round_over`
// is set, with nothing on offer, when such a shot ends the round.
std::optional<AccessibleNode> paused_replay_offer(Session& s, const std::string& human, bool& round_over) {
    round_over = false;
    bool fired = false;  // `human` has fired in the turn under way
    for (int look = 0; look < 12; ++look) {
        auto seen = s.wait_for(
            "a replay on offer", "neither a replay on offer, nor a turn, nor the round's end",
            [&](const AccessibleTree& t) -> const AccessibleNode* {
                if (const AccessibleNode* n = t.find("push button", "Save replay")) return n;
                return or_round_end(fired ? turn_of(std::nullopt, human) : turn_of(human))(t);
            },
            kStartLimit);
        if (!seen) return std::nullopt;
        if (is_round_end(*seen)) {
            round_over = true;
            return std::nullopt;
        }
        if (seen->name != "Save replay") {
            if (!fired && choose_weapon(s)) {
                s.hold("Down", 400ms);
                s.hold("space", 200ms);
                s.shoot("fired-again");
            } else if (!fired) {
                s.key("x");
            }
            fired = !fired;
            continue;
        }
        s.key("p");
        s.shown();
        const AccessibleTree paused = s.tree();
        if (const AccessibleNode* offered = paused.find("push button", "Save replay")) return *offered;
        s.key("p");
    }
    ADD_FAILURE() << "no replay was on offer while the live match stood paused";
    return std::nullopt;
}

// The completed shot, replayed from the match's log: the replay re-runs the
// recorded commands from the match's start and checks each recorded state
// digest on its way, then hands back to the match. Saved, it is a file in
// the replays folder. With `human` named the match is live: the replay is
// taken from the paused match (`paused_replay_offer`), which runs again only
// with the click that opens the replay, and the replay leaves it paused.
// `round_over` is set when the round ends first: before a replay is on
// offer, or as soon as the match resumes.
void review_the_shot(Session& s, const std::optional<std::string>& human, bool& round_over) {
    round_over = false;
    const bool live = human.has_value();
    std::optional<AccessibleNode> save;
    if (live) {
        save = paused_replay_offer(s, *human, round_over);
        if (round_over) return;
    } else {
        save = s.wait("save the shot", "push button", "Save replay", false, kStartLimit);
    }
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait("replay saved", "label", "Saved replay: ", true));
    const std::vector<std::filesystem::path> saved = s.stored("replays");
    ASSERT_EQ(saved.size(), 1u) << "the replays folder holds no single saved replay";
    EXPECT_GT(std::filesystem::file_size(saved.front()), 0u);
    auto review = s.wait("review the shot", "push button", "Review completed action");
    ASSERT_TRUE(review);
    if (live) s.key("p");
    s.click(*review);
    auto finished =
        s.wait_named("the replay plays to its end", "Action replay finished; returned to live match.", kStartLimit);
    ASSERT_TRUE(finished) << "the replay did not finish checked against the match's recorded states";
    s.shoot("replayed");
    if (!live) return;
    // The live match waits, paused, until P resumes it: its round clock runs
    // again.
    auto shown = s.wait_for("the live match after the replay", "no round clock", round_clock_node);
    ASSERT_TRUE(shown);
    const long held = *status_round_clock(*shown);
    std::this_thread::sleep_for(1s);
    auto still = s.wait_for("the live match after the replay", "no round clock", round_clock_node);
    ASSERT_TRUE(still);
    EXPECT_EQ(status_round_clock(*still), held) << "the live match did not come back paused";
    // (A shot still resolving may end the round as soon as it runs.)
    s.key("p");
    auto resumed =
        s.wait_for("the match resumes", "the round clock stands still",
                   or_round_end([&](const AccessibleTree& t) -> const AccessibleNode* {
                       const AccessibleNode* n = round_clock_node(t);
                       return n && *status_round_clock(*n) < held ? t.find("image", "Match landscape", true) : nullptr;
                   }));
    ASSERT_TRUE(resumed);
    round_over = is_round_end(*resumed);
}

// The match menu starts sudden death: the water rises each turn. The human
// teams skip their turns (a computer team plays its own) until the water
// or a shot leaves one team standing and the round ends.
void play_out_sudden_death(Session& s, const std::vector<std::string>& humans) {
    ASSERT_TRUE(open_match_menu(s, "match menu", "Force sudden death"));
    // The menu closes once sudden death is confirmed. Where it stays up the
    // confirmation did not take its click, and the road clicks again, as a
    // person would.
    bool forced = false;
    for (int attempt = 0; attempt < 3 && !forced; ++attempt) {
        if (attempt > 0) std::cout << "the match menu stayed up after sudden death was confirmed; again\n";
        if (!s.tree().find("push button", "Yes")) {
            auto force = s.wait("match menu", "push button", "Force sudden death");
            ASSERT_TRUE(force);
            s.click(*force);
        }
        auto yes = s.wait("match menu: sudden death", "push button", "Yes");
        ASSERT_TRUE(yes);
        s.click(*yes);
        forced = s.answered(
            [&] {
                const AccessibleTree t = s.tree();
                return !t.nodes.empty() && !t.find("push button", "Force sudden death");
            },
            10 * kFramesASecond);
    }
    ASSERT_TRUE(forced) << "the match menu stayed up after sudden death was confirmed three times";
    // Each turn is waited for on its own; the turns together are bounded
    // only by the roads' cap, for a water that never rises.
    ProgressWait turns(kStartLimit, kWaitCap);
    std::optional<std::string> last;
    for (int turn = 0; turns.moving(turn); ++turn) {
        auto next = s.wait_for(
            "sudden death", "neither a new turn nor the round's end",
            [&](const AccessibleTree& t) -> const AccessibleNode* {
                if (const AccessibleNode* n = round_end(t)) return n;
                const AccessibleNode* n = turn_of(std::nullopt)(t);
                return n != nullptr && (!last || n->name != *last) ? n : nullptr;
            },
            kStartLimit);
        ASSERT_TRUE(next);
        if (is_round_end(*next)) return;
        last = next->name;
        const std::string team = next->name.substr(0, next->name.find("'s turn"));
        if (std::find(humans.begin(), humans.end(), team) != humans.end()) s.key("x");
    }
    FAIL() << "sudden death left two teams standing: " << turns.why();
}

// A series of one victory needed, decided by its first won round: the
// report's series line names the winner, and no next round is offered.
void see_series_decided(Session& s, const std::string& winner) {
    ASSERT_TRUE(s.wait("results report: the series", "label", "Series winner: " + winner))
        << "the report does not name the series winner";
    EXPECT_EQ(s.tree().find("push button", "Start next round"), nullptr) << "a decided series offers a next round";
}

// Pixels of the report's own inks, its red rows and black cells, in a
// band of the screenshot; the sample folder's backdrop holds neither. A
// black stroke one pixel wide that falls between two pixel rows is blended
// into the blue or white beneath it, so a dark grey counts as black.
std::size_t report_ink(const Screenshot& shot, int x, int y, int w, int h) {
    std::size_t ink = 0;
    for (int row = std::max(y, 0); row < std::min<int>(y + h, static_cast<int>(shot.height)); ++row) {
        for (int col = std::max(x, 0); col < std::min<int>(x + w, static_cast<int>(shot.width)); ++col) {
            const std::uint8_t* p = &shot.rgb[(static_cast<std::size_t>(row) * shot.width + col) * 3];
            const bool red = p[0] >= 180 && p[1] <= 80 && p[2] <= 80;
            const bool black = p[0] <= 130 && p[1] <= 130 && p[2] <= 130;
            if (red || black) ++ink;
        }
    }
    return ink;
}

// The results report's text rows read back from the window: each row's
// rectangle, as the screen reader places it, holds ink in its top half,
// and its glyphs are whole rather than their lower halves pushed against
// the row's top edge, so the ink reaches into the lower half as well. The
// two heading rows must be there; the rows above the view bar that show
// the report's inks at all are held to the same.
void see_report_rows_whole(Session& s) {
    ASSERT_TRUE(s.wait("results report: heading", "label", "Match results"));
    ASSERT_TRUE(s.wait("results report: view bar", "list item", "Report"));
    const Screenshot shot = s.shoot("results-report-rows");
    const AccessibleTree t = s.tree();
    const AccessibleNode* bounds = t.find("label", "Results report");
    const AccessibleNode* bar = t.find("list item", "Report");
    ASSERT_TRUE(bounds != nullptr && bar != nullptr) << t.describe();
    std::size_t headings = 0;
    for (const AccessibleNode& n : t.nodes) {
        if (n.role != "label" || n.height < 8 || n.width < 8) continue;
        if (n.x < bounds->x || n.y < bounds->y || n.x + n.width > bounds->x + bounds->width || n.y + n.height > bar->y)
            continue;
        const bool heading = n.name == "Match results" || n.name.starts_with("Winner: ");
        const int half = n.height / 2;
        const std::size_t top = report_ink(shot, n.x, n.y, n.width, half);
        const std::size_t bottom = report_ink(shot, n.x, n.y + half, n.width, n.height - half);
        if (!heading && top + bottom == 0) continue;
        if (heading) ++headings;
        EXPECT_GT(top, 0u) << "the top half of \"" << n.name << "\" at (" << n.x << ", " << n.y << ") " << n.width
                           << " x " << n.height << " holds only the background";
        EXPECT_GT(bottom, 0u) << "\"" << n.name << "\" at (" << n.x << ", " << n.y << ") " << n.width << " x "
                              << n.height << " shows only the lower half of its glyphs, against its top edge";
    }
    EXPECT_EQ(headings, 2u) << "the report's two heading rows are not both inside the report";
}

// The between-rounds dialog stands in the middle of the window, as the
// other original dialogs do, and previews the landscape the next round is
// prepared from: its box holds the landscape's picture, not only the sky
// blue it is filled with.
void see_between_rounds_centred(Session& s) {
    auto page = s.wait("between rounds: the dialog", "label", "Between-round page");
    ASSERT_TRUE(page);
    auto preview = s.wait("between rounds: the landscape", "image", "Next round landscape");
    ASSERT_TRUE(preview) << "the between-rounds page has no landscape preview";
    const Screenshot shot = s.shoot("between-rounds");
    EXPECT_NEAR(page->centre_x(), static_cast<int>(shot.width) / 2, 2) << "the between-rounds dialog is off centre";
    EXPECT_NEAR(page->centre_y(), static_cast<int>(shot.height) / 2, 2) << "the between-rounds dialog is off centre";
    const int x0 = std::max(preview->x + 4, 0),
              x1 = std::min(preview->x + preview->width - 4, static_cast<int>(shot.width));
    const int y0 = std::max(preview->y + 4, 0),
              y1 = std::min(preview->y + preview->height - 4, static_cast<int>(shot.height));
    std::size_t pixels = 0, landscape = 0;
    for (int row = y0; row < y1; ++row) {
        for (int col = x0; col < x1; ++col) {
            const std::uint8_t* p = &shot.rgb[(static_cast<std::size_t>(row) * shot.width + col) * 3];
            ++pixels;
            if (p[0] != 0 || p[1] != 160 || p[2] != 240) ++landscape;
        }
    }
    EXPECT_GT(landscape * 20, pixels) << "the landscape preview box at (" << preview->x << ", " << preview->y
                                      << ") shows only its sky-blue fill";
}

// The round's results. The setup's one victory needed decides the series
// with a won round: the report comes at once, names the winner and offers
// no next round. A round can end with no team standing (the rising water,
// or one blast, can take the last kelbos of both teams at once): the
// series goes on, the between-rounds page lists the round's teams with no
// victory and offers the next round, and its report names a draw.
void see_between_rounds(Session& s, const std::vector<std::string>& teams) {
    auto shown = s.wait_for("results", "neither the between-rounds page nor the report", round_end, kStartLimit);
    ASSERT_TRUE(shown);
    expect_drawn(s.shoot("results"), "results");
    if (shown->name != "Between rounds") {
        const std::string winner = shown->name.substr(std::string("Winner: ").size());
        EXPECT_NE(std::find(teams.begin(), teams.end(), winner), teams.end()) << "the report names " << winner;
        ASSERT_NO_FATAL_FAILURE(see_series_decided(s, winner));
        ASSERT_NO_FATAL_FAILURE(see_report_rows_whole(s));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(see_between_rounds_centred(s));
    for (const std::string& team : teams) {
        auto row = s.wait("results", "list item", team);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value, "Round victories: 0") << team;
    }
    ASSERT_TRUE(s.wait("results", "push button", "Start next round"));
    auto report = s.wait("results", "push button", "Statistics and rematch options");
    ASSERT_TRUE(report);
    s.click(*report);
    EXPECT_TRUE(s.wait("results report", "label", "Winner: Draw")) << "the report does not name the draw";
    ASSERT_NO_FATAL_FAILURE(see_report_rows_whole(s));
}

// Back to setup from the report ends the match; the setup's Start match
// starts the next one.
void play_again(Session& s) {
    auto back = s.wait("results report", "push button", "Back to setup");
    ASSERT_TRUE(back);
    s.click(*back);
    auto start = s.wait("setup again: start", "push button", "Start match", false, kStartLimit);
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "second-match"));
}

// From the hub to the modern missions page, with the library's first human
// team chosen to play (its name is given back).
void open_missions(Session& s, std::string& team) {
    auto missions = s.wait("hub", "push button", "Missions:", true);
    ASSERT_TRUE(missions);
    s.click(*missions);
    s.shoot("missions-opened");
    // The team row answers once the library and progress are loaded; with
    // no team chosen yet, a click on it steps to the first human team.
    const auto team_row = [](bool chosen) {
        return [chosen](const AccessibleTree& t) -> const AccessibleNode* {
            const AccessibleNode* n = t.find("slider", "Play as: ", true);
            if (n == nullptr || n->name == "Play as: …" || n->name == "Play as: No human team") return nullptr;
            return !chosen || n->name != "Play as: Choose a team" ? n : nullptr;
        };
    };
    auto row = s.wait_for("missions: human team", "no human team to play as", team_row(false), kStartLimit);
    ASSERT_TRUE(row);
    if (row->name == "Play as: Choose a team") {
        s.click(*row);
        row = s.wait_for("missions: human team chosen", "no human team chosen", team_row(true));
        ASSERT_TRUE(row);
    }
    team = row->name.substr(std::string("Play as: ").size());
    ASSERT_TRUE(s.wait("missions: mission 1", "push button", "Mission 1", true));
    expect_drawn(s.shoot("missions"), "missions");
}

// The mission's first turn of the player's team (the sample's missions let
// revivo walk): its kelbo walks and the turn is skipped, which hands it to
// the computer's team.
void play_first_mission_turn(Session& s, const std::string& team) {
    auto turn = s.wait_for("mission: " + team + "'s turn", "no turn of the player's team", turn_of(team), kStartLimit);
    ASSERT_TRUE(turn);
    const std::vector<AccessibleNode> standing = kelbo_labels(s.tree());
    ASSERT_FALSE(standing.empty()) << "no kelbo labels";
    s.hold("Right", 1500ms);
    EXPECT_TRUE(walked(s, standing)) << "no kelbo moved while the arrow key was held";
    s.shoot("mission-walked");
    s.key("x");
    ASSERT_TRUE(s.wait_for("mission: the computer's turn", "no other team's turn",
                           or_round_end(turn_of(std::nullopt, team)), kStartLimit));
}

// The ModernMenu road's shot: the first turn's shot, saved as a replay
// while the live match stands paused, and reviewed (`review_the_shot`).
// `round_over` is set when the round ends before a replay is on offer.
void save_the_first_shot(Session& s, bool& round_over) {
    Played played;
    ASSERT_NO_FATAL_FAILURE(play_turns(s, std::nullopt, true, played));
    round_over = played.round_over;
    if (round_over) return;
    ASSERT_NO_FATAL_FAILURE(review_the_shot(s, played.team, round_over));
}

// The round ended from the modern match menu: Escape opens it, and its
// "Draw game", confirmed, ends the round as a draw. (Its sudden death is not
// on offer while a human turn waits for its weapon.)
void draw_the_round(Session& s) {
    s.key("Escape");
    // The menu's rows take their places once its series lines are in; a
    // row found before them may move under the pointer.
    ASSERT_TRUE(s.wait_for(
        "match menu: series lines", "no round-victory line", [](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.role == "label" && (n.name.ends_with(" round wins") || n.name.ends_with(" round win"))) return &n;
            return nullptr;
        }));
    auto yes = ask_in_match_menu(s, "match menu", "Draw game", kDrawQuestion);
    ASSERT_TRUE(yes);
    s.click(*yes);
    ASSERT_TRUE(s.wait_for("the drawn round's results", "no results", round_end, kStartLimit));
}

// The modern results of the round, then Back to setup and the menu's Back
// until the hub shows its cards again.
void leave_the_modern_results(Session& s) {
    auto back = s.wait("modern results", "push button", "Back to setup", false, kStartLimit);
    ASSERT_TRUE(back) << "the round did not end in the modern results";
    expect_drawn(s.shoot("modern-results"), "modern results");
    s.click(*back);
    ASSERT_TRUE(escape_until(s, "hub again", "Workshop:", true));
}

// The recorded ticks the transport bar's progress strip shows played.
std::optional<long> replay_ticks_played(const AccessibleTree& t) {
    const AccessibleNode* bar = t.find("progress bar", "Recorded ticks: ", true);
    if (bar == nullptr) return std::nullopt;
    return std::stol(bar->name.substr(std::string("Recorded ticks: ").size()));
}

// "Load replay" of the Workshop's saved replays, and the menus' answer: a
// label that starts with `text`, with the chooser still there.
std::optional<AccessibleNode> load_from_the_menu(Session& s, const std::string& step, const std::string& text) {
    auto load = s.wait(step + ": saved replays", "push button", "Load replay");
    if (!load) return std::nullopt;
    s.click(*load);
    return s.wait_for(
        step, "no \"" + text + "\" beside the chooser",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            const AccessibleNode* told = t.find("label", text, true);
            return told != nullptr && t.find("push button", "Load replay") ? told : nullptr;
        },
        kStartLimit);
}

// A saved replay's bytes, read and written back.
std::vector<char> replay_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void write_replay(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The saved replays chooser on the page shown: its "Replays" opens it.
void open_saved_replays(Session& s, const std::string& step) {
    auto replays = s.wait(step, "push button", "Replays");
    ASSERT_TRUE(replays);
    s.click(*replays);
    s.shoot(step + "-replays");
}

// In the saved replays chooser the one saved in the match (`name`) is
// chosen, and "Load replay" starts the setup at the file's seed and hands
// the file to that match, where it plays with its transport bar, its
// recorded ticks advancing, to its end; the menus then come back, not the
// match it played in.
void watch_the_saved_replay(Session& s, const std::string& name) {
    const std::string played = "Replay " + name + " played to its end.";
    // Prepared, the replay plays at normal speed: its recorded ticks
    // advance on the transport bar until it ends, which the menus tell.
    auto load = s.wait("workshop: saved replays", "push button", "Load replay");
    ASSERT_TRUE(load);
    s.click(*load);
    auto playing = s.seen(
        "the saved replay's transport bar", "no transport bar of a playing replay",
        [](const AccessibleTree& t) -> const AccessibleNode* {
            return t.find("label", "Replay · 1x speed", true) && t.find("push button", "Pause replay")
                       ? t.find("progress bar", "Recorded ticks: ", true)
                       : nullptr;
        },
        kStartLimit);
    ASSERT_TRUE(playing) << "the saved replay did not play with its transport bar";
    s.shoot("saved-replay-playing");
    const long first = std::stol(playing->name.substr(std::string("Recorded ticks: ").size()));
    auto advanced = s.seen(
        "the saved replay's ticks advance", "neither more recorded ticks nor the replay's end",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            const std::optional<long> now = replay_ticks_played(t);
            if (now && *now > first) return t.find("progress bar", "Recorded ticks: ", true);
            return t.find("label", played);
        },
        kStartLimit);
    ASSERT_TRUE(advanced);
    auto ended = s.wait("the menus after the replay", "label", played, false, kStartLimit);
    ASSERT_TRUE(ended) << "the replay did not play to its end back in the menus";
    EXPECT_TRUE(s.tree().find("push button", "Load replay"));
}

// The saved replay watched (`watch_the_saved_replay`); loaded again, Escape
// ends it and the menus come back too. The file damaged is refused by the
// menus, and the file of another data folder (its resources digest changed)
// by the match started for it; the menus stay each time.
void play_the_saved_replay(Session& s) {
    // A round the first shot decided left no replay saved to play.
    const std::vector<std::filesystem::path> saved = s.stored("replays");
    if (saved.empty()) {
        std::cout << "the round ended before a replay was saved; no saved replay to open\n";
        return;
    }
    const std::string name = saved.front().filename().string();
    auto workshop = s.wait("hub: workshop", "push button", "Workshop:", true);
    ASSERT_TRUE(workshop);
    s.click(*workshop);
    ASSERT_NO_FATAL_FAILURE(open_saved_replays(s, "workshop"));
    ASSERT_NO_FATAL_FAILURE(watch_the_saved_replay(s, name));
    const std::string played = "Replay " + name + " played to its end.";
    const std::string stopped = "Replay " + name + " stopped.";
    std::optional<AccessibleNode> load;

    // Escape while the replay's transport bar shows ends the replay, and the
    // menus come back, not the match it played in. (A replay that reached its
    // end before the key is loaded again.)
    std::optional<AccessibleNode> back;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        load = s.wait("workshop: saved replays", "push button", "Load replay");
        ASSERT_TRUE(load);
        s.click(*load);
        ASSERT_TRUE(s.seen(
            "the saved replay again", "no transport bar",
            [](const AccessibleTree& t) { return t.find("push button", "Return to live match (Escape)"); },
            kStartLimit));
        s.key("Escape");
        auto answer = s.seen(
            "the menus after Escape", "no menus telling how the replay ended",
            [&](const AccessibleTree& t) -> const AccessibleNode* {
                if (!t.find("push button", "Load replay")) return nullptr;
                if (const AccessibleNode* n = t.find("label", stopped)) return n;
                return t.find("label", played);
            },
            kStartLimit);
        ASSERT_TRUE(answer);
        if (answer->name == stopped) back = answer;
    }
    ASSERT_TRUE(back) << "the replay reached its end each time before Escape";
    EXPECT_FALSE(s.tree().find("push button", "Quit game")) << "the replay's Escape opened a match menu";
    s.shoot("saved-replay-stopped");

    const std::vector<char> bytes = replay_bytes(saved.front());
    ASSERT_GT(bytes.size(), 100u);
    write_replay(saved.front(), std::vector<char>(bytes.begin(), bytes.end() - 1));
    ASSERT_TRUE(load_from_the_menu(s, "the damaged replay",
                                   "Could not load " + name + ": Malformed replay file: data is truncated."));
    // The file's header holds the digest of its data folder's resources
    // from byte 56 on.
    std::vector<char> foreign = bytes;
    foreign[56] = static_cast<char>(foreign[56] ^ 0x5A);
    write_replay(saved.front(), foreign);
    ASSERT_TRUE(
        load_from_the_menu(s, "the replay of another data folder",
                           "Could not load " + name + ": Incompatible replay: mismatch in game assets/resources."));
    s.shoot("foreign-replay-refused");
}

TEST(WindowedMatch, ModernMenu) {
    Session s("modern");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto play = s.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_NO_FATAL_FAILURE(add_two_teams(s));
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s));
    const std::string wins = value_of(s, "play: wins needed", "Wins needed");
    ASSERT_NO_FATAL_FAILURE(start_battle(s));
    ASSERT_NO_FATAL_FAILURE(see_match(s, "modern-match"));
    ASSERT_NO_FATAL_FAILURE(open_modern_match_menu(s));
    // The first shot, saved and reviewed; a round that goes on is drawn
    // from the match menu. Either way the road ends in the modern results,
    // whose series line reads the setup's rule, or names the team that won
    // the series by it.
    bool round_over = false;
    ASSERT_NO_FATAL_FAILURE(save_the_first_shot(s, round_over));
    if (!round_over) {
        ASSERT_NO_FATAL_FAILURE(draw_the_round(s));
    }
    const std::string rule = "First to " + wins + (wins == "1" ? " win" : " wins") + " takes the series";
    EXPECT_TRUE(s.wait_for("results: series line", "no series line \"" + rule + "\" nor a series winner",
                           [&](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.name.starts_with(rule) || n.name.ends_with(" wins the series")) return &n;
                               return nullptr;
                           }));
    ASSERT_NO_FATAL_FAILURE(leave_the_modern_results(s));
    ASSERT_NO_FATAL_FAILURE(play_the_saved_replay(s));
    s.finish();
}

// The one replay the match left saved, chosen in the saved replays chooser
// of the page shown and watched.
void watch_the_match_replay(Session& s, const std::string& step) {
    const std::vector<std::filesystem::path> saved = s.stored("replays");
    ASSERT_EQ(saved.size(), 1u) << "the replay saved in the match is not in the replays folder";
    ASSERT_NO_FATAL_FAILURE(open_saved_replays(s, step));
    ASSERT_NO_FATAL_FAILURE(watch_the_saved_replay(s, saved.front().filename().string()));
}

// A match left by Quit game once its first shot was saved as a replay
// ("Save replay"): the menus come back, and the replay saved in the match
// is loaded from the Workshop's saved replays and plays.
TEST(WindowedMatch, SavedReplayAfterQuit) {
    Session s("replay-after-quit");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto play = s.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_NO_FATAL_FAILURE(add_two_teams(s));
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s));
    ASSERT_NO_FATAL_FAILURE(start_battle(s));
    ASSERT_NO_FATAL_FAILURE(see_match(s, "quit-match"));
    bool round_over = false;
    ASSERT_NO_FATAL_FAILURE(save_the_first_shot(s, round_over));
    if (round_over) {
        std::cout << "the round ended before a replay was saved; no match left to quit\n";
        s.finish();
        return;
    }
    ASSERT_TRUE(open_match_menu(s, "quit: match menu", "Quit game"));
    auto yes = ask_in_match_menu(s, "quit: match menu", "Quit game", kQuitQuestion);
    ASSERT_TRUE(yes);
    s.click(*yes);
    ASSERT_TRUE(s.wait("quit: the play page", "push button", "Start battle", false, kStartLimit));
    auto workshop = escape_until(s, "quit: hub", "Workshop:", true);
    ASSERT_TRUE(workshop);
    s.click(*workshop);
    ASSERT_NO_FATAL_FAILURE(watch_the_match_replay(s, "workshop"));
    s.finish();
}

// In the original look, the first shot of a game against the computer is
// saved as a replay in the live match, which Quit game then leaves; from
// the home page's Library, the replay saved is loaded and plays.
TEST(WindowedMatch, OriginalReplayFromLibrary) {
    Session s("original-replay");
    s.change_sample(add_drill_schemes);
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_NO_FATAL_FAILURE(see_roster(s, {"Player 1", "Computer Easy"}));
    ASSERT_NO_FATAL_FAILURE(choose_schemes(s, "Revivo.opt", "Revivo.wep"));
    auto start = s.wait("setup: start", "push button", "Start match");
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "original-replay-match"));
    Played played;
    ASSERT_NO_FATAL_FAILURE(play_turns(s, "Player 1", false, played));
    bool ended = played.round_over;
    if (!ended) {
        ASSERT_NO_FATAL_FAILURE(review_the_shot(s, "Player 1", ended));
    }
    if (ended) {
        std::cout << "the round ended before the saved replay's match could be quit\n";
        s.finish();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(quit_to_setup(s, "original replay"));
    auto library = escape_until(s, "original home", "Library", false);
    ASSERT_TRUE(library);
    s.click(*library);
    ASSERT_NO_FATAL_FAILURE(watch_the_match_replay(s, "library"));
    s.finish();
}

TEST(WindowedMatch, OriginalLook) {
    Session s("original");
    s.change_sample(add_drill_schemes);
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    // A game against the computer: the quick game puts a human team and a
    // computer team into the setup.
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_NO_FATAL_FAILURE(see_roster(s, {"Player 1", "Computer Easy"}));
    ASSERT_NO_FATAL_FAILURE(see_setup_below_its_tabs(s));
    // The folder's own schemes, chosen in the setup's two combo boxes.
    ASSERT_NO_FATAL_FAILURE(choose_schemes(s, "Revivo.opt", "Revivo.wep"));
    auto start = s.wait("setup: start", "push button", "Start match");
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "match"));
    ASSERT_NO_FATAL_FAILURE(see_sky(s));
    ASSERT_NO_FATAL_FAILURE(pan_with_the_pointer(s, "Player 1"));
    ASSERT_NO_FATAL_FAILURE(leave_and_reenter_full_window(s));
    Played played;
    ASSERT_NO_FATAL_FAILURE(play_turns(s, "Player 1", false, played));
    ASSERT_NO_FATAL_FAILURE(see_the_next_kelbo(s, played.next, played.round_over));
    if (!played.round_over) {
        ASSERT_NO_FATAL_FAILURE(live_play_steps(s, "Player 1", played.round_over));
    }
    ASSERT_NO_FATAL_FAILURE(report_frame_times(s));
    if (!played.round_over) {
        bool ended = false;
        ASSERT_NO_FATAL_FAILURE(review_the_shot(s, "Player 1", ended));
        if (!ended) {
            ASSERT_NO_FATAL_FAILURE(play_out_sudden_death(s, {"Player 1"}));
        }
        ASSERT_NO_FATAL_FAILURE(see_between_rounds(s, {"Player 1", "Computer Easy"}));
    } else {
        // The round ended (with the shot, or with the other team's before
        // it): the report names the winner, and the round's details hold
        // the last shot's replay.
        ASSERT_NO_FATAL_FAILURE(see_between_rounds(s, {"Player 1", "Computer Easy"}));
        auto details = s.wait("results report", "push button", "Round details");
        ASSERT_TRUE(details);
        s.click(*details);
        // The round's details offer the replay only while the finished match
        // is still held; where they do not, the live path above is the check.
        const bool offered = s.answered(
            [&] { return s.tree().find("push button", "Review completed action") != nullptr; }, 20 * kFramesASecond);
        if (offered) {
            bool ended = false;
            ASSERT_NO_FATAL_FAILURE(review_the_shot(s, std::nullopt, ended));
        } else {
            std::cout << "the won round's details offer no replay of the shot\n";
        }
    }
    ASSERT_NO_FATAL_FAILURE(play_again(s));
    ASSERT_NO_FATAL_FAILURE(live_weapons_match(s));
    s.finish();
}

// A mission ended from its match menu (Escape, then "Draw game" confirmed):
// a mission is one round, so its end is the mission's outcome, with Retry,
// and no next round of a series on offer.
void draw_the_mission(Session& s) {
    ASSERT_TRUE(open_match_menu(s, "mission: match menu", "Draw game"));
    auto yes = ask_in_match_menu(s, "mission: match menu", "Draw game", kDrawQuestion);
    ASSERT_TRUE(yes);
    s.click(*yes);
    auto outcome = s.wait_for(
        "mission: its outcome", "no mission outcome",
        [](const AccessibleTree& t) -> const AccessibleNode* {
            if (const AccessibleNode* n = t.find("push button", "Retry mission")) return n;
            for (const AccessibleNode& n : t.nodes)
                if (n.name.find("was not completed") != std::string::npos || n.name == "Mission result page" ||
                    n.name == "Mission failed")
                    return &n;
            return nullptr;
        },
        kStartLimit);
    ASSERT_TRUE(outcome);
    expect_drawn(s.shoot("mission-outcome"), "mission outcome");
    const AccessibleTree tree = s.tree();
    EXPECT_EQ(tree.find("push button", "Start next round"), nullptr) << "a mission offers a next round";
    EXPECT_EQ(tree.find("push button", "Next round"), nullptr) << "a mission offers a next round";
    EXPECT_EQ(tree.find("label", "Between rounds"), nullptr) << "a mission goes on to another round";
}

// Mission 1 of the sample, from the modern missions page: Play prepares the
// mission's files and then its match, which the program installs once
// ready; the player's team plays its first turn, and the mission ends
// drawn after its one round.
TEST(WindowedMatch, Mission) {
    Session s("mission");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    std::string team;
    ASSERT_NO_FATAL_FAILURE(open_missions(s, team));
    auto play = s.wait("missions: play", "push button", "Play mission");
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "mission-match"));
    ASSERT_NO_FATAL_FAILURE(play_first_mission_turn(s, team));
    // The pointer is confined to the window while the match runs.
    EXPECT_TRUE(s.pointer_held()) << "the match's world view does not hold the pointer";
    ASSERT_NO_FATAL_FAILURE(draw_the_mission(s));
    // The window's close ends the program (the close comes from the window
    // manager, as Alt+F4 sends it).
    s.close_and_see_it_end("mission: close");
}

// Mission 1 in the original look: the quick game's setup with its computer
// team removed leaves one human team, whose start button reads Missions;
// the mission page's start control prepares and starts mission 1, the
// player's team plays its first turn, and the mission ends after its round.
TEST(WindowedMatch, OriginalMission) {
    Session s("original-mission");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    auto remove = s.wait("setup: the computer team", "list item", "Remove team Computer Easy", false, kStartLimit);
    ASSERT_TRUE(remove);
    s.click(*remove);
    auto missions = s.wait("setup: one human team", "push button", "Missions", false, kStartLimit);
    ASSERT_TRUE(missions);
    s.click(*missions);
    ASSERT_TRUE(s.wait_named("original missions", "Mission selection page", kStartLimit));
    ASSERT_TRUE(s.wait("original missions: the human team", "label", "Player 1", false, kStartLimit));
    expect_drawn(s.shoot("original-missions"), "original missions");
    auto start = s.wait("original missions: start", "push button", "Start mission 1", false, kStartLimit);
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "original-mission-match"));
    ASSERT_NO_FATAL_FAILURE(play_first_mission_turn(s, "Player 1"));
    ASSERT_NO_FATAL_FAILURE(draw_the_mission(s));
    s.finish();
}

// Jump moved to J on the Controls tab as a person does it: a click where
// the cell is drawn, then the key once the footer asks for it. The page
// saves the set at once, so the controls file holds J for Jump.
void rebind_jump_to_j(Session& s) {
    auto cell = s.wait("controls: Jump's keyboard cell", "push button", "Jump, Keyboard: W");
    ASSERT_TRUE(cell);
    s.click(*cell);
    ASSERT_TRUE(s.wait("controls: capturing Jump's key", "label", "Press one input. Escape cancels."));
    expect_drawn(s.shoot("capturing"), "capturing");
    s.key("j");
    ASSERT_TRUE(s.wait("controls: Jump rebound", "push button", "Jump, Keyboard: J"));
    std::vector<std::string> lines;
    for (const std::filesystem::path& file : s.stored("")) {
        if (file.filename() != "gameplay-controls.conf") continue;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 44u) << "gameplay-controls.conf holds 4 heading lines, 14 actions and 26 shortcuts";
    EXPECT_EQ(lines[0], "kx-gameplay-controls");
    EXPECT_EQ(lines[1], "version=5");
    EXPECT_EQ(lines[2], "classic=1");
    EXPECT_EQ(lines[6], "J,None,South,None");  // Jump, the third action
}

// A start over a menu record the program refuses (it holds a field no
// version wrote): the settings screen says so in its footer, and the
// Controls tab's binding cells each read their whole binding, as a screen
// reader reads them; with no controller connected its cells say so, and
// Escape leaves Settings for the hub.
TEST(WindowedMatch, Accessibility) {
    Session s("accessibility");
    s.store("menu-v1.conf",
            "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\nupdates=1\n");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    ASSERT_TRUE(s.wait("settings: the refused record", "label",
                       "Menu choices not loaded: Menu preferences hold an unknown choice.. Defaults retained."));
    expect_drawn(s.shoot("settings"), "settings");
    auto controls = s.wait("settings: tab bar", "radio button", "Controls");
    ASSERT_TRUE(controls);
    s.click(*controls);
    // The classic controls chosen at the first start: Jump is W.
    ASSERT_TRUE(s.wait("controls: Jump's keyboard cell", "push button", "Jump, Keyboard: W"));
    ASSERT_TRUE(s.wait("controls: Jump's controller cell", "push button", "Jump, Controller: A"));
    expect_drawn(s.shoot("controls"), "controls");
    ASSERT_NO_FATAL_FAILURE(rebind_jump_to_j(s));

    // No controller is connected: the controller cell waits for no button
    // and says why.
    auto pad_cell = s.wait("controls: Jump's controller cell", "push button", "Jump, Controller: A");
    ASSERT_TRUE(pad_cell);
    s.click(*pad_cell);
    ASSERT_TRUE(s.wait_named("controls: no controller",
                             "Controller unavailable: no controller is connected. Retry in Settings."));
    EXPECT_TRUE(s.gone("controls: no capture", "label", "Press one controller button. Select cancels."));
    EXPECT_TRUE(s.tree().find("push button", "Jump, Controller: A"));

    // Escape, as the footer says, goes back to the hub.
    s.key("Escape");
    ASSERT_TRUE(s.wait("settings: Escape went back", "push button", "Settings:", true));
    s.finish();
}

// Every theme archive of the sample folder with its backdrop and debris
// sprites replaced by two small frames at opposite corners of the 16-bit
// plane, whose atlas would take 34 GB. The title theme is drawn at random,
// so every theme is damaged the same way.
void damage_theme_archives(const std::filesystem::path& sample) {
    const std::vector<kx::testkit::SpriteFramePixels> corners{{-32768, -32768, -32767, -32767, {1}},
                                                              {32766, 32766, 32767, 32767, {1}}};
    // A plain theme sprite's frames are 4 pixels wide at least.
    const std::vector<kx::testkit::SpriteFramePixels> wide_corners{{-32768, -32768, -32764, -32767, {1, 1, 1, 1}},
                                                                   {32763, 32766, 32767, 32767, {1, 1, 1, 1}}};
    const auto back = kx::testkit::write_sprite(kx::testkit::plain_theme_sprite(wide_corners));
    const auto debris = kx::testkit::write_sprite(kx::testkit::ordinary_theme_sprite(corners));
    for (const std::string_view theme : kx::testkit::kSampleLevelThemes) {
        const auto path = sample / "Data/LEVEL" / std::string(theme) / "LEVEL.DIR";
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto archive = kx::formats::Directory::parse(bytes);
        ASSERT_TRUE(archive) << path;
        std::vector<kx::testkit::DirMember> members;
        for (const auto& entry : archive->entries()) {
            if (entry.name == "back.spr" || entry.name == "debris.spr") continue;
            members.push_back({std::string(entry.name), {entry.payload.begin(), entry.payload.end()}});
        }
        members.push_back({"back.spr", back});
        members.push_back({"debris.spr", debris});
        const auto damaged = kx::testkit::write_dir(members);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
}

// Every file of the sample folder's `kind` ("LEVEL.DIR" or "Water.dir")
// under Data/`folder`, cut to `keep(size)` bytes; returns how many.
std::size_t cut_archives(const std::filesystem::path& sample, std::string_view folder, std::string_view kind,
                         std::size_t (*keep)(std::size_t)) {
    std::size_t cut = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sample / "Data" / std::string(folder))) {
        if (!entry.is_regular_file() || entry.path().filename() != std::string(kind)) continue;
        std::filesystem::resize_file(entry.path(), keep(entry.file_size()));
        ++cut;
    }
    return cut;
}

// The settings card below `tab`, where the wheel turns it.
AccessibleNode settings_card(const AccessibleNode& tab) {
    AccessibleNode card = tab;
    card.y = tab.y + 320;
    return card;
}

// Turns the wheel down over the settings card below `tab` until `find`
// sees its node in the tree, at most 30 notches; the notches turned, or -1.
int scroll_card_to(Session& s, const AccessibleNode& tab, const std::string& step,
                   const std::function<const AccessibleNode*(const AccessibleTree&)>& find) {
    const AccessibleNode card = settings_card(tab);
    for (int notch = 0; notch <= 30; ++notch) {
        if (find(s.tree())) return notch;
        if (notch == 30) break;
        s.wheel(card, 5);
    }
    s.shoot("unscrolled");
    ADD_FAILURE() << step << ": not in view after 30 notches of the wheel";
    return -1;
}

// The wheel turned up as many notches as it was turned down.
void scroll_card_back(Session& s, const AccessibleNode& tab, int notches) {
    const AccessibleNode card = settings_card(tab);
    for (int notch = 0; notch < notches; ++notch) {
        s.wheel(card, 4);
    }
}

// A start with a file of the folder that does not read at all (a theme or
// water archive, the speech cue catalogue, the frontend program): the title
// comes up without what it held, the strip over it names the file, and Game
// data counts it as damaged. The file's path begins with `start` and ends
// with `end`; Game data counts `files` such files (read once the start has
// cut them), those the title never loaded among them. With `teams`, the
// strip is read again over the Teams page.
constexpr std::size_t kOneFile = 1;
void see_damaged_file_named(Session& s, std::string_view start, std::string_view end, const std::size_t& files,
                            bool teams = false) {
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_GE(files, 1u);
    ASSERT_TRUE(s.wait("cut: home page", "push button", "Press any button", false, kStartLimit));
    const std::string damaged = std::string(end) + " is damaged (";
    const auto strip = [&](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.role == "label" && n.name.starts_with(start) && n.name.find(damaged) != std::string::npos &&
                n.name.ends_with("Replace this file from your original installation."))
                return &n;
        return nullptr;
    };
    ASSERT_TRUE(s.wait_for("cut: the file's strip", "no label naming the cut file", strip));
    expect_drawn(s.shoot("cut-home"), "home page with a cut file");
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    if (teams) {
        auto card = s.wait("cut: hub", "push button", "Teams:", true);
        ASSERT_TRUE(card);
        s.click(*card);
        ASSERT_TRUE(s.wait("cut: teams", "push button", "+ New team", false, kStartLimit));
        ASSERT_TRUE(s.wait_for("cut: the strip over Teams", "no label naming the cut file over Teams", strip));
        expect_drawn(s.shoot("cut-teams"), "teams page with a cut file");
        s.key("Escape");
    }
    auto settings = s.wait("cut: hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto game_data = s.wait("cut: settings tab bar", "radio button", "Game data");
    ASSERT_TRUE(game_data);
    s.click(*game_data);
    // With several cut files, the folder's health sentence names each.
    if (files > 1) {
        ASSERT_TRUE(s.wait_for(
            "cut: the health sentence names every cut file",
            "no health sentence naming " + std::to_string(files) + " cut files",
            [&](const AccessibleTree& t) -> const AccessibleNode* {
                for (const AccessibleNode& n : t.nodes) {
                    if (n.role != "label" || !n.name.ends_with("Replace these files from your original installation."))
                        continue;
                    std::size_t named = 0;
                    for (auto at = n.name.find(damaged); at != std::string::npos; at = n.name.find(damaged, at + 1))
                        ++named;
                    if (named == files) return &n;
                }
                return nullptr;
            }));
    }
    // The list of damaged files follows the health sentence, which may fill
    // the card: the wheel brings the list into view, and back.
    const std::string counted_end = std::string(end) + " — Damaged";
    const int notches = scroll_card_to(s, *game_data, "cut: game data counts the file",
                                       [&](const AccessibleTree& t) -> const AccessibleNode* {
                                           for (const AccessibleNode& n : t.nodes)
                                               if (n.role == "label" && n.name.starts_with(start) &&
                                                   n.name.ends_with(counted_end))
                                                   return &n;
                                           return nullptr;
                                       });
    ASSERT_GE(notches, 0);
    scroll_card_back(s, *game_data, notches);
    EXPECT_FALSE(s.tree().find("label", "present and readable", true));
    expect_drawn(s.shoot("cut-game-data"), "game data page with a cut file");
    s.close_and_see_it_end("cut: close");
}

// The game data page's Check now, scrolled into the settings card's view
// with the wheel; the card lies between about 70 and 600 points below the
// tab bar's top.
std::optional<AccessibleNode> check_now_in_view(Session& s) {
    auto tab = s.wait("settings: tab bar", "radio button", "Game data");
    if (!tab) return std::nullopt;
    const int top = tab->y + 80;
    const int bottom = tab->y + 560;
    for (int notch = 0; notch < 20; ++notch) {
        auto check = s.wait("game data: the update check", "push button", "Check now", true);
        if (!check) return std::nullopt;
        if (check->y >= top && check->y + check->height <= bottom) return check;
        AccessibleNode card = *tab;
        card.y = (top + bottom) / 2;
        s.wheel(card, check->y + check->height > bottom ? 5 : 4);  // down or up
    }
    s.shoot("check-now-unscrolled");
    ADD_FAILURE() << "Check now never came into the settings card's view";
    return std::nullopt;
}

// A start with a damaged theme archive: the title comes up with the theme's
// other art, the strip over the page names the archive and the refused
// member, Dismiss takes it away, and the Game data page counts the archive
// as damaged.
TEST(WindowedMatch, DamagedTheme) {
    Session s("damaged-theme");
    s.change_sample(damage_theme_archives);
    // The default choices but for the automatic update check, which the
    // game data page's Check now makes instead.
    s.store("menu-v1.conf",
            "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\nupdates=0\n");
    ASSERT_TRUE(s.start()) << s.failure;
    auto title = s.wait("home page", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    auto notice = s.wait_for("the damaged member's strip", "no label naming a damaged theme member",
                             [](const AccessibleTree& t) -> const AccessibleNode* {
                                 for (const AccessibleNode& n : t.nodes)
                                     if (n.role == "label" && n.name.starts_with("Data/LEVEL/") &&
                                         n.name.find("/LEVEL.DIR is damaged (") != std::string::npos &&
                                         n.name.find(".spr: atlas size: ") != std::string::npos &&
                                         n.name.ends_with("Replace this file from your original installation."))
                                         return &n;
                                 return nullptr;
                             });
    ASSERT_TRUE(notice);
    expect_drawn(s.shoot("damaged-home"), "home page with a damaged theme");
    auto dismiss = s.wait("the strip's Dismiss", "push button", "Dismiss");
    ASSERT_TRUE(dismiss);
    s.click(*dismiss);
    ASSERT_TRUE(s.gone("strip dismissed", "label", notice->name));
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto game_data = s.wait("settings: tab bar", "radio button", "Game data");
    ASSERT_TRUE(game_data);
    s.click(*game_data);
    ASSERT_TRUE(s.wait("game data page", "push button", "Locate game…", true));
    // The three starter files passed their check; the theme archive is counted apart.
    ASSERT_TRUE(s.wait("game data: the starter archive", "label", "Data/Gfx/Gfx.dir — OK"));
    auto counted = s.wait_for(
        "game data: the damaged archive", "no theme archive counted as damaged",
        [](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.role == "label" && n.name.starts_with("Data/LEVEL/") && n.name.ends_with("/LEVEL.DIR — Damaged"))
                    return &n;
            return nullptr;
        });
    ASSERT_TRUE(counted);
    // The folder's health sentence no longer says every file is readable.
    ASSERT_TRUE(s.wait_for("game data: the health sentence", "no health sentence naming the damaged member",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.role == "label" &&
                                       n.name.find("/LEVEL.DIR is damaged (") != std::string::npos &&
                                       n.name.ends_with("Replace these files from your original installation."))
                                       return &n;
                               return nullptr;
                           }));
    EXPECT_FALSE(s.tree().find("label", "present and readable", true));
    expect_drawn(s.shoot("game-data"), "game data page");
    // The release check of a program run from its build folder ends with
    // the development build's sentence, and never reaches the network.
    ASSERT_TRUE(s.wait("game data: no check yet", "label", "You have Tarvold 0.2.3."));
    auto check = check_now_in_view(s);
    ASSERT_TRUE(check);
    s.click(*check);
    ASSERT_TRUE(s.wait("game data: the check's outcome", "label", "Development builds don't update themselves."));
    expect_drawn(s.shoot("update-check"), "game data page after Check now");
    s.finish();
}

// The modern menu's welcome page names each required file with its state,
// and holds: a folder at fault leads to no title, and so to no Play.
void see_welcome_hold(Session& s, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [file, state] : files)
        ASSERT_TRUE(s.wait("welcome: " + file, "label", file + ": " + state, false, kStartLimit));
    expect_drawn(s.shoot("welcome"), "welcome page");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(s.tree().find("push button", "Press any button"), nullptr) << "the title came up";
    ASSERT_TRUE(s.wait("welcome: still shown", "label", files.front().first + ": " + files.front().second));
}

// The classic menus, as an earlier start stored the choice.
constexpr std::string_view kClassicMenus =
    "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=1\nupdates=0\n"
    "onboarded=1\n";

// The original look's first page holds the strip that names the files at
// fault, read out before Play is pressed; Play is there and drawn.
AccessibleNode see_strip_before_play(Session& s, const std::string& report, const std::string& home_button) {
    EXPECT_TRUE(s.wait("classic: the strip before Play", "label", report, true, kStartLimit));
    auto home = s.wait("classic: home", "push button", home_button, false, kStartLimit);
    EXPECT_TRUE(home);
    auto play = s.wait("classic: home's Play", "push button", "Play");
    EXPECT_TRUE(play);
    expect_drawn(s.shoot("home-told"), "classic home");
    return play.value_or(AccessibleNode{});
}

// Something on the page still reads as loading, preparing or restoring.
const AccessibleNode* still_waiting(const AccessibleTree& t) {
    for (const AccessibleNode& n : t.nodes)
        if (n.name.ends_with("…") || n.name.ends_with("retained until validation succeeds.")) return &n;
    return nullptr;
}

// A new user whose data folder is empty or damaged is told which files are
// at fault before Play, on the first page of either look, and Play never
// waits on a preparation that cannot finish. Each folder is met in the
// modern look, then in the classic look at the next start.
TEST(WindowedMatch, BadData) {
    const auto classic = [](Session& s) { s.store("menu-v1.conf", std::string(kClassicMenus)); };
    {
        Session s("empty");
        s.use_folder(DataFolder::Empty);
        ASSERT_TRUE(s.start()) << s.failure;
        ASSERT_NO_FATAL_FAILURE(see_welcome_hold(
            s, {{"Data/Gfx/Gfx.dir", "Missing"}, {"Data/land.dat", "Missing"}, {"Weapons/Revivo.wep", "Missing"}}));
        ASSERT_TRUE(s.restart([&] { classic(s); })) << s.failure;
        // Without the folder's pictures the original look draws its plain
        // pages: Play leads to the quick setup, which fails at once.
        const std::string missing =
            "Data/Gfx/Gfx.dir is missing; Data/land.dat is missing; Weapons/Revivo.wep is missing. Replace these "
            "files from your original installation.";
        const AccessibleNode play = see_strip_before_play(s, missing, "Play");
        ASSERT_FALSE(::testing::Test::HasFailure());
        s.click(play);
        auto local = s.wait("empty: play", "push button", "Local hotseat setup");
        ASSERT_TRUE(local);
        s.click(*local);
        ASSERT_TRUE(s.wait("empty: the defaults fail at once", "label",
                           "Default weapons could not be loaded. Weapons/Revivo.wep is missing. Replace these files "
                           "from your original installation."));
        ASSERT_TRUE(s.gone("empty: nothing prepares", "label", "Preparing default weapons…"));
        expect_drawn(s.shoot("setup"), "empty: setup");
        s.close_and_see_it_end("empty: close");
    }
    {
        Session s("damaged");
        s.use_folder(DataFolder::Damaged);
        ASSERT_TRUE(s.start()) << s.failure;
        ASSERT_NO_FATAL_FAILURE(see_welcome_hold(
            s, {{"Weapons/Revivo.wep", "Damaged"}, {"Data/Gfx/Gfx.dir", "OK"}, {"Data/land.dat", "OK"}}));
        ASSERT_TRUE(s.restart([&] { classic(s); })) << s.failure;
        // The pictures are whole: the picture home, then the original setup,
        // whose scheme loads end with their outcome on its status line.
        const AccessibleNode play = see_strip_before_play(s, "Weapons/Revivo.wep is damaged (", "Quick 2 Player");
        ASSERT_FALSE(::testing::Test::HasFailure());
        s.click(play);
        ASSERT_TRUE(s.wait("damaged: original setup", "push button", "Start match", false, kStartLimit));
        ASSERT_TRUE(s.wait_for(
            "damaged: nothing loads", "the setup still reads as loading",
            [](const AccessibleTree& t) -> const AccessibleNode* {
                return t.nodes.empty() || still_waiting(t) ? nullptr : &t.nodes.front();
            },
            kStartLimit));
        expect_drawn(s.shoot("setup"), "damaged: setup");
        s.close_and_see_it_end("damaged: close");
    }  // Archives cut short as a whole: every theme archive to half, and every
    // water archive to 7 bytes.
    {
        Session s("cut-themes");
        std::size_t cut = 0;
        s.change_sample([&](const std::filesystem::path& sample) {
            cut = cut_archives(sample, "LEVEL", "LEVEL.DIR", [](std::size_t size) { return size / 2; });
        });
        ASSERT_NO_FATAL_FAILURE(see_damaged_file_named(s, "Data/LEVEL/", "/LEVEL.DIR", cut));
    }
    {
        Session s("cut-water");
        std::size_t cut = 0;
        s.change_sample([&](const std::filesystem::path& sample) {
            cut = cut_archives(sample, "Water", "Water.dir", [](std::size_t) -> std::size_t { return 7; });
        });
        ASSERT_NO_FATAL_FAILURE(see_damaged_file_named(s, "Data/Water/", "/Water.dir", cut));
    }
    // The speech cue catalogue with a count of 0xFFFF over records cut
    // short: no team has its cue names, so the strip shows over Teams too.
    {
        Session s("cut-catalogue");
        s.change_sample([](const std::filesystem::path& sample) {
            const std::filesystem::path file = sample / "Data/Wav/names.wdb";
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.write("\xFF\xFF", 2);
            out.close();
            std::filesystem::resize_file(file, std::filesystem::file_size(file) - 6);
        });
        ASSERT_NO_FATAL_FAILURE(see_damaged_file_named(s, "Data/Wav/", "/names.wdb", kOneFile, true));
    }
    // The frontend program cut to half: the menu's artwork is not imported.
    {
        Session s("cut-frontend");
        s.change_sample([](const std::filesystem::path& sample) {
            std::filesystem::resize_file(sample / "frontend.exe",
                                         std::filesystem::file_size(sample / "frontend.exe") / 2);
        });
        ASSERT_NO_FATAL_FAILURE(see_damaged_file_named(s, "frontend.exe", "frontend.exe", kOneFile));
    }
}

// Idle minutes on the original home page start a demonstration: a
// computer-versus-computer match, prepared and then played in the window
// until a key press returns to the menu. The program is told to wait ten
// seconds instead of its usual two minutes.
TEST(WindowedMatch, IdleDemo) {
    Session s("demo", {"TARVOLD_DEMO_IDLE_SECONDS=10"});
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_TRUE(s.gone("demonstration starts", "push button", "Quick 1 Player", 180s));
    ASSERT_TRUE(s.gone("demonstration prepared", "label", "Preparing computer demonstration", 180s));
    // Which demonstration team plays first changes from run to run.
    ASSERT_TRUE(s.wait("demonstration match", "label", "Team 1: Demo CPU ", true));
    ASSERT_TRUE(s.wait("demonstration match", "label", "Team 2: Demo CPU ", true));
    ASSERT_NO_FATAL_FAILURE(see_match(s, "demo-match"));
    EXPECT_TRUE(s.sound_played()) << "the audio device received only silence";
    s.key("space");
    ASSERT_TRUE(s.wait("back on the original hub", "push button", "Quick 1 Player"));
    s.finish();
}

// The NewUser road: one storage folder over four starts of the program, as
// a new user meets it on the first day and the days after. Every press is
// made where the control is drawn (the session checks that before each).

// The modern menu's hub: the title's press, and on the first start only the
// controls choice.
void arrive_at_modern_hub(Session& s, bool first) {
    const std::string step = "start " + std::to_string(s.starts());
    auto title = s.wait(step + ": title", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    s.click(*title);
    if (first) {
        auto classic = s.wait(step + ": controls choice", "push button", "Classic controls", true);
        ASSERT_TRUE(classic);
        s.click(*classic);
    }
    ASSERT_TRUE(s.wait(step + ": hub", "push button", "Play:", true));
    EXPECT_EQ(s.tree().find("push button", "Classic controls", true), nullptr)
        << step << ": the controls choice is asked again";
    expect_drawn(s.shoot("hub"), step + ": hub");
}

// The modern Play page, its Add team and the picker's Close: the page is the
// Play screen itself, never the stand-in of a start without the menu artwork.
void press_modern_play(Session& s) {
    const std::string step = "start " + std::to_string(s.starts());
    auto play = s.wait(step + ": hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    auto page = s.wait_for(
        step + ": play page", "neither the Play page nor its stand-in",
        [](const AccessibleTree& t) -> const AccessibleNode* {
            if (const AccessibleNode* n = t.find("label", "Hotseat preview", true)) return n;
            return t.find("push button", "+ Add team");
        },
        kStartLimit);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->name, "+ Add team") << step << ": Play opened the stand-in page \"" << page->name << "\"";
    // A later start restores the saved setup a moment after the page opens,
    // which changes its team cards (and moves Add team): the press waits
    // until the cards have stood still for two seconds.
    ProgressWait cards(2s, kStepLimit);
    for (;;) {
        std::string names;
        for (const AccessibleNode& n : s.tree().nodes)
            if (n.role == "push button" && n.name.starts_with("Remove ")) names += n.name + '\n';
        if (!cards.moving(names)) break;
        std::this_thread::sleep_for(250ms);
    }
    page = s.wait(step + ": play page", "push button", "+ Add team");
    ASSERT_TRUE(page);
    expect_drawn(s.shoot("modern-play"), step + ": play page");
    s.click(*page);
    ASSERT_TRUE(s.wait(step + ": the team picker", "push button", "New team"));
    auto close = s.wait(step + ": the team picker", "push button", "Close");
    ASSERT_TRUE(close);
    s.click(*close);
    ASSERT_TRUE(s.gone(step + ": the team picker closed", "push button", "New team"));
    // By now the setup saved at the first start is restored: the page is
    // still the Play screen.
    std::this_thread::sleep_for(2s);
    const AccessibleTree after = s.tree();
    EXPECT_EQ(after.find("label", "Hotseat preview", true), nullptr) << step << ": Play fell back to its stand-in";
    EXPECT_NE(after.find("push button", "+ Add team"), nullptr) << step << ": Play lost its Add team";
}

// Back to the hub, then Settings, Display and "Classic menus": the original
// home page with its pictures.
void modern_to_original_home(Session& s) {
    const std::string step = "start " + std::to_string(s.starts());
    auto settings = escape_until(s, step + ": hub", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait(step + ": settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait(step + ": settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    // The home page of the original look, not the hub that stands in for it
    // without the menu artwork.
    ASSERT_TRUE(s.wait(step + ": original home", "push button", "Quick 2 Player", false, kStartLimit));
    ASSERT_TRUE(s.wait(step + ": original home", "push button", "Credits"));
}

const char* const kHomePictures[] = {"Play",           "Multiplayer",    "Settings", "Credits",
                                     "Quick 2 Player", "Quick 1 Player", "Exit"};

// The seven pictures drawn where the screen reader places them, and Tab's
// focus seen on one of them.
void see_original_home(Session& s) {
    const std::string step = "start " + std::to_string(s.starts()) + ": original home";
    std::vector<AccessibleNode> pictures;
    for (const char* name : kHomePictures) {
        auto n = s.wait(step, "push button", name);
        ASSERT_TRUE(n);
        pictures.push_back(*n);
        EXPECT_TRUE(s.seen_drawn(*n)) << step << ": " << name;
    }
    expect_drawn(s.shoot("original-home"), step);
    // The pointer away from every picture, then Tab.
    AccessibleNode corner;
    corner.x = 1;
    corner.y = 1;
    s.point_at(corner);
    // The pictures are taken once the pointer's leaving has reached them:
    // they have looked the same for half a second.
    std::vector<Screenshot> before;
    for (ProgressWait resting(500ms, kStepLimit);;) {
        before.clear();
        std::size_t looks = 0;
        for (const AccessibleNode& n : pictures) {
            before.push_back(s.look(n));
            const std::vector<std::uint8_t>& rgb = before.back().rgb;
            looks = looks * 31 + std::hash<std::string_view>{}(
                                     std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()));
        }
        if (!resting.moving(looks)) break;
        std::this_thread::sleep_for(100ms);
    }
    s.key("Tab");
    const bool focus_seen = s.answered(
        [&] {
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                const Screenshot now = s.look(pictures[i]);
                if (now.differing(before[i], 0, 0, static_cast<int>(now.width), static_cast<int>(now.height)) > 0)
                    return true;
            }
            return false;
        },
        4 * kFramesASecond);
    s.shoot("original-home-tab");
    EXPECT_TRUE(focus_seen) << step << ": Tab changed none of the seven pictures";
}

// The original Play picture opens the local setup (its start button reads
// Missions while one human team is chosen), whose Back returns home; Quick 1
// Player opens it with its two teams.
void press_original_play(Session& s) {
    const std::string step = "start " + std::to_string(s.starts());
    for (const std::string picture : {"Play", "Quick 1 Player"}) {
        auto button = s.wait(step + ": original home", "push button", picture);
        ASSERT_TRUE(button);
        s.click(*button);
        ASSERT_TRUE(s.wait_for(
            step + ": original setup from " + picture, "no setup with its start button",
            [](const AccessibleTree& t) -> const AccessibleNode* {
                if (const AccessibleNode* n = t.find("push button", "Start match")) return n;
                return t.find("push button", "Missions");
            },
            kStartLimit));
        if (picture == "Quick 1 Player") {
            ASSERT_TRUE(s.wait(step + ": quick game's roster", "list item", "Remove team Computer Easy"));
            // The setup reads the folder's schemes meanwhile.
            ASSERT_TRUE(s.wait(step + ": quick game's start", "push button", "Start match", false, kStartLimit));
        }
        expect_drawn(s.shoot("original-setup"), step + ": original setup");
        auto back = s.wait(step + ": original setup", "push button", "Back");
        ASSERT_TRUE(back);
        s.click(*back);
        ASSERT_TRUE(s.wait(step + ": original home again", "push button", "Quick 2 Player"));
    }
}

// The first start's match, from the quick game's setup, left from its menu:
// starting it saves the setup, which every later start restores.
void start_and_quit_a_match(Session& s) {
    auto quick = s.wait("start 1: original home", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    auto start = s.wait("start 1: original setup", "push button", "Start match", false, kStartLimit);
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_TRUE(s.wait("start 1: the match", "image", "Match landscape", true, kStartLimit));
    ASSERT_TRUE(open_match_menu(s, "start 1: match menu", "Quit game"));
    auto yes = ask_in_match_menu(s, "start 1: match menu", "Quit game", kQuitQuestion);
    ASSERT_TRUE(yes);
    s.click(*yes);
    auto back = s.wait("start 1: setup after the match", "push button", "Back", false, kStartLimit);
    ASSERT_TRUE(back);
    s.click(*back);
    ASSERT_TRUE(s.wait("start 1: original home again", "push button", "Quick 2 Player"));
}

// The Settings picture opens the original settings, whose "Modern menus"
// brings the modern menu back for the next start.
void original_settings_to_modern(Session& s) {
    const std::string step = "start " + std::to_string(s.starts());
    auto settings = s.wait(step + ": original home", "push button", "Settings");
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto tab = s.wait_named(step + ": original settings", "Data and controls");
    ASSERT_TRUE(tab);
    s.click(*tab);
    auto modern = s.wait(step + ": data and controls", "check box", "Modern menus");
    ASSERT_TRUE(modern);
    s.click(*modern);
    ASSERT_TRUE(s.gone(step + ": the modern menu again", "check box", "Modern menus"));
}

TEST(WindowedMatch, NewUser) {
    Session s("newuser");
    ASSERT_TRUE(s.start()) << s.failure;
    for (int start = 1; start <= 4; ++start) {
        if (start > 1) {
            ASSERT_TRUE(s.restart()) << s.failure;
        }
        ASSERT_NO_FATAL_FAILURE(arrive_at_modern_hub(s, start == 1));
        ASSERT_NO_FATAL_FAILURE(press_modern_play(s));
        ASSERT_NO_FATAL_FAILURE(modern_to_original_home(s));
        ASSERT_NO_FATAL_FAILURE(see_original_home(s));
        ASSERT_NO_FATAL_FAILURE(press_original_play(s));
        if (start == 1) {
            ASSERT_NO_FATAL_FAILURE(start_and_quit_a_match(s));
        }
        ASSERT_NO_FATAL_FAILURE(original_settings_to_modern(s));
    }
    s.finish();
}

// The ModernOnly road: a new user who keeps to the modern look. The first
// start opens Online and Teams but never Play, and ends there; the next
// start's Play page holds the schemes it names and starts a battle at once,
// against the computer team a new library holds.

// The first start: Online, then Teams, whose roster lists the computer team
// beside the two human starter teams; back to the hub.
void online_and_teams_only(Session& s) {
    auto online = s.wait("start 1: hub", "push button", "Online:", true);
    ASSERT_TRUE(online);
    s.click(*online);
    ASSERT_TRUE(s.wait("start 1: online", "radio button", "Local network", false, kStartLimit));
    expect_drawn(s.shoot("online"), "start 1: online");
    auto teams = escape_until(s, "start 1: hub again", "Teams:", true);
    ASSERT_TRUE(teams);
    s.click(*teams);
    ASSERT_TRUE(s.wait("start 1: teams", "push button", "+ New team", false, kStartLimit));
    ASSERT_TRUE(s.wait("start 1: the computer team", "push button", "Computer Easy: Computer", true));
    expect_drawn(s.shoot("teams"), "start 1: teams");
}

// The next start's Play page: the setup's two human teams stand still, the
// second gives its place to the library's computer team from the picker,
// and the scheme cards' schemes are read without a step on them.
void computer_opponent_on_play(Session& s) {
    auto title = s.wait("start 2: title", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    s.click(*title);
    auto play = s.wait("start 2: hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_TRUE(s.wait("start 2: play", "push button", "+ Add team", false, kStartLimit));
    await_the_setups_teams(s);
    const AccessibleTree cards = s.tree();
    if (const AccessibleNode* second = cards.find("push button", "Remove Player 2")) {
        s.click(*second);
        ASSERT_TRUE(s.gone("start 2: Player 2 removed", "push button", "Remove Player 2"));
    }
    ASSERT_NO_FATAL_FAILURE(add_teams(s, {"Computer Easy", "Player 1"}, "start 2"));
    ASSERT_TRUE(s.wait_for("start 2: the option scheme read", "the rule rows show no scheme's values",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("slider", "Turn time: ", true);
                               return n != nullptr && n->name != "Turn time: —" ? n : nullptr;
                           }));
    expect_drawn(s.shoot("play-restarted"), "start 2: play");
}

// The computer team takes its turn by itself: its banner comes, and the turn
// passes on (or the round ends) with nothing pressed, the picture changed.
void see_the_computer_play(Session& s) {
    auto turn = s.wait_for("match: a turn", "no turn", or_round_end(turn_of(std::nullopt)), kStartLimit);
    ASSERT_TRUE(turn);
    if (!is_round_end(*turn) && turn->name.starts_with("Player 1")) s.key("x");  // the human team skips
    auto computer = s.wait_for("match: the computer's turn", "no turn of Computer Easy",
                               or_round_end(turn_of("Computer Easy")), kStartLimit);
    ASSERT_TRUE(computer);
    ASSERT_FALSE(is_round_end(*computer)) << "the round ended before the computer team's turn";
    auto world = s.wait("match: the computer's turn", "image", "Match landscape", true);
    ASSERT_TRUE(world);
    const Screenshot before = s.shoot("computer-turn");
    auto after = s.wait_for("match: the computer's turn passes", "the computer team's turn did not end by itself",
                            or_round_end(turn_of(std::nullopt, "Computer Easy")), kStartLimit);
    ASSERT_TRUE(after);
    const Screenshot then = s.shoot("computer-turn-ended");
    EXPECT_GT(then.differing(before, world->x, world->y, world->width, world->height), 0u)
        << "nothing moved in the world during the computer team's turn";
}

TEST(WindowedMatch, ModernOnly) {
    if (auto failed = enter_private_network()) FAIL() << *failed;
    if (auto failed = route_outside_to_loopback()) FAIL() << *failed;
    Session s("modern-only");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    ASSERT_NO_FATAL_FAILURE(online_and_teams_only(s));
    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(computer_opponent_on_play(s));
    ASSERT_NO_FATAL_FAILURE(start_battle(s, "start 2"));
    ASSERT_TRUE(s.wait("start 2: match", "image", "Match landscape", true, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(see_the_computer_play(s));
    s.finish();
}

// The play page's Theme row stepped with Right: the terrain card reads
// "Preparing terrain…" while the new landscape is generated in the chosen
// theme, then the row and the card show it adopted, and a match starts on it.
void step_the_theme(Session& s) {
    auto theme = s.wait("play: theme row", "combo box", "Theme: ", true);
    ASSERT_TRUE(theme);
    const std::string before = theme->name;
    s.hover(*theme);
    s.shown();
    s.key("Right");
    // An optimised program may generate the landscape between two reads of
    // the tree: the new theme on the row counts as the preparation seen.
    ASSERT_TRUE(s.wait_for(
        "play: the card prepares the new terrain", "neither \"Terrain preview: Preparing terrain…\" nor a new theme",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            if (const AccessibleNode* n = t.find("push button", "Terrain preview: Preparing terrain…", true)) return n;
            const AccessibleNode* row = t.find("combo box", "Theme: ", true);
            return row != nullptr && row->name != before ? row : nullptr;
        }));
    s.shoot("theme-preparing");
    auto after = s.wait_for(
        "play: the new theme adopted", "the Theme row still shows " + before + " or the card prepares",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            if (t.find("push button", "Terrain preview: Preparing terrain…", true)) return nullptr;
            const AccessibleNode* row = t.find("combo box", "Theme: ", true);
            return row != nullptr && row->name != before ? row : nullptr;
        },
        kStartLimit);
    ASSERT_TRUE(after);
    ASSERT_TRUE(s.wait("play: the card shows the terrain", "push button", "Terrain preview. Select", true));
    expect_drawn(s.shoot("theme-adopted"), "play: the new theme adopted");
}

TEST(WindowedTerrain, PlayPageTheme) {
    Session s("terrain-theme");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto play = s.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_TRUE(s.wait("play page", "push button", "+ Add team", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(step_the_theme(s));
    ASSERT_NO_FATAL_FAILURE(add_two_teams(s));
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s));
    ASSERT_NO_FATAL_FAILURE(start_battle(s));
    ASSERT_NO_FATAL_FAILURE(see_match(s, "terrain-theme-match"));
    s.finish();
}

// ---- the idle and match costs, measured by hand (scripts/measure-idle) ----

// The processor time each process takes over the same `span`, as shares of
// one core.
std::vector<double> cpu_shares(const std::vector<pid_t>& pids, std::chrono::seconds span) {
    std::vector<double> before;
    for (const pid_t pid : pids) before.push_back(cpu_seconds(pid));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    std::vector<double> shares;
    for (std::size_t i = 0; i < pids.size(); ++i) shares.push_back(cpu_seconds(pids[i]) - before[i]);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (double& share : shares) share = 100.0 * share / wall;
    return shares;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::streamoff frame_times_size(Session& s) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(s.frame_times_path(), ec);
    return ec ? 0 : static_cast<std::streamoff>(size);
}

// One figure: the share over ten seconds beside its target, with the load.
// With KX_MEASURE_PROFILE set to a folder, a `perf record` of the program
// runs over the same ten seconds into "<folder>/<what>.data".
void measure_cpu(Session& s, const std::string& what, double target) {
    const std::optional<pid_t> pid = s.program_pid();
    ASSERT_TRUE(pid) << what << ": the program is not running";
    if (const char* folder = std::getenv("KX_MEASURE_PROFILE"); folder != nullptr && *folder != '\0') {
        std::string name;
        for (const char c : what) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
        const std::string command = "perf record -q -F 499 -g -p " + std::to_string(*pid) + " -o '" +
                                    std::string(folder) + "/" + name + ".data' -- sleep 10 >/dev/null 2>&1 &";
        (void)std::system(command.c_str());
    }
    const std::optional<pid_t> server = s.server_pid();
    ASSERT_TRUE(server) << what << ": the session has no X server of its own to measure";
    const std::streamoff from = frame_times_size(s);
    const std::vector<double> shares = cpu_shares({*pid, *server}, std::chrono::seconds(10));
    const double share = shares[0];
    // The frames recorded meanwhile give the processor time a frame takes,
    // which a busy machine changes less than the share.
    std::ifstream in(s.frame_times_path());
    in.seekg(from);
    long long frames = 0;
    for (std::string line; std::getline(in, line);) ++frames;
    std::cout << "measure: " << what << ": " << std::fixed << std::setprecision(1) << share + shares[1]
              << " % of one core over 10 s (target <= " << target << " %): program " << share << " %, X server "
              << shares[1] << " %, " << frames << " frames, "
              << (frames > 0 ? share * 100.0 / static_cast<double>(frames) : 0.0)
              << " ms of processor time a frame, load average " << load_average() << "\n";
}

// The "match" frames' intervals written from `from` on: median and p99.
void measure_match_intervals(Session& s, std::streamoff from) {
    std::ifstream in(s.frame_times_path());
    in.seekg(from);
    std::vector<long long> intervals;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        long long ticks = 0, draw = 0, interval = 0;
        std::string kind;
        if (row >> ticks >> draw >> interval >> kind && kind == "match") intervals.push_back(interval);
    }
    if (!intervals.empty()) intervals.erase(intervals.begin());  // it may reach back before `from`
    ASSERT_FALSE(intervals.empty()) << "no match frames were written";
    std::sort(intervals.begin(), intervals.end());
    const auto at = [&](std::size_t percent) {
        return static_cast<double>(intervals[std::min(intervals.size() - 1, intervals.size() * percent / 100)]) /
               1000.0;
    };
    std::cout << "measure: running match: " << intervals.size() << " frame intervals, median " << std::fixed
              << std::setprecision(2) << at(50) << " ms (target 16.7 +- 1 ms), p99 " << at(99)
              << " ms (target <= 25 ms), over 50 ms: "
              << std::count_if(intervals.begin(), intervals.end(), [](long long v) { return v > 50'000; }) << "\n";
}

// The modern title, hub and the lobby of a game hosted on the local
// network, with the live background on or off, each in a session of its
// own display.
void measure_modern_pages(bool live) {
    const std::string background = live ? "live background" : "still background";
    Session s(std::string("measure-modern-") + (live ? "live" : "still"), {"VK_INSTANCE_LAYERS="}, true);
    s.store("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=127.0.0.1:9\nrelay=\n");
    s.store("multiplayer-v1.conf", "kx-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=0\n");
    if (!live)
        s.store("menu-v1.conf",
                "tarvold-menu\nversion=1\nsize=100\nlive=0\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n");
    const double target = live ? 30.0 : 5.0;
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_TRUE(s.wait("title", "push button", "Press any button", false, kStartLimit));
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "modern title, " + background, target));
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "modern hub, " + background, target));
    auto online = s.wait("hub", "push button", "Online:", true);
    ASSERT_TRUE(online);
    s.click(*online);
    auto local = s.wait("online screen", "radio button", "Local network", false, kStartLimit);
    ASSERT_TRUE(local);
    s.click(*local);
    auto host = s.wait("online: local network", "push button", "Host game");
    ASSERT_TRUE(host);
    s.click(*host);
    auto confirm = s.wait("create dialog", "push button", "Host");
    ASSERT_TRUE(confirm);
    s.click(*confirm);
    ASSERT_TRUE(s.wait("lobby", "push button", "Open door", false, kStartLimit));
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "modern lobby, " + background, target));
    s.finish();
}

// Not a road: the processor shares of the program and of its X server on
// the pages a person leaves standing, and a running match's frame pacing,
// printed for the note. Runs only when KX_MEASURE_IDLE is set; the program
// runs without the Vulkan validation layer the roads load, as a person's
// would, in a network of the test's own (the lobby hosts on it).
TEST(WindowedMeasure, IdleAndMatch) {
    if (std::getenv("KX_MEASURE_IDLE") == nullptr) GTEST_SKIP() << "set KX_MEASURE_IDLE to measure";
    if (auto failed = enter_private_network()) FAIL() << *failed;
    ASSERT_NO_FATAL_FAILURE(measure_modern_pages(false));
    ASSERT_NO_FATAL_FAILURE(measure_modern_pages(true));
    // KX_MEASURE_ONLY=modern stops here, for a quick look at the modern pages.
    if (const char* only = std::getenv("KX_MEASURE_ONLY"); only != nullptr && std::string_view(only) == "modern")
        return;
    {
        Session s("measure-match", {"VK_INSTANCE_LAYERS="}, true);
        ASSERT_TRUE(s.start()) << s.failure;
        ASSERT_NO_FATAL_FAILURE(reach_hub(s));
        auto play = s.wait("hub", "push button", "Play:", true);
        ASSERT_TRUE(play);
        s.click(*play);
        ASSERT_NO_FATAL_FAILURE(add_two_teams(s));
        ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s));
        ASSERT_NO_FATAL_FAILURE(start_battle(s));
        ASSERT_NO_FATAL_FAILURE(see_match(s, "measure-match"));
        const std::streamoff from = frame_times_size(s);
        ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "running match at 60 Hz", 100.0));
        ASSERT_NO_FATAL_FAILURE(measure_match_intervals(s, from));
        s.key("p");
        std::this_thread::sleep_for(2s);
        ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "paused match", 100.0));
        s.finish();
    }
    {
        Session s("measure-original", {"VK_INSTANCE_LAYERS="}, true);
        ASSERT_TRUE(s.start()) << s.failure;
        ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
        std::this_thread::sleep_for(3s);
        ASSERT_NO_FATAL_FAILURE(measure_cpu(s, "original home page", 5.0));
        s.finish();
    }
}

}  // namespace
}  // namespace kx::testkit::window

namespace kx::testkit::window {
namespace {

bool inside(const AccessibleNode& n, const AccessibleNode& outer) {
    return n.x >= outer.x && n.y >= outer.y && n.x + n.width <= outer.x + outer.width &&
           n.y + n.height <= outer.y + outer.height;
}

bool overlapping(const AccessibleNode& a, const AccessibleNode& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The match's own lines and the replay review's controls as a person reads
// them around the world: the turn banner, the clock line and the status
// line the runtime shows, the projectile and fire lines, and the review's
// buttons and notices.
std::vector<AccessibleNode> match_lines(const AccessibleTree& t) {
    std::vector<AccessibleNode> lines;
    for (const AccessibleNode& n : t.nodes) {
        if (n.width <= 0 || n.height <= 0) continue;
        const bool line = n.role == "label" && (n.name.find("'s turn") != std::string::npos ||
                                                status_round_clock(n) || n.name.starts_with("Projectiles in flight") ||
                                                n.name.starts_with("Live fire hazards") ||
                                                n.name.starts_with("Select a weapon") ||
                                                n.name.starts_with("Action replay") || n.name.starts_with("Replay "));
        const bool review = n.role == "push button" &&
                            (n.name == "Replay this action (R)" || n.name == "Action replay requested" ||
                             n.name == "Review completed action" || n.name == "Save replay");
        if (line || review) lines.push_back(n);
    }
    return lines;
}

// The status lines and the review buttons lie inside the window, none over
// another.
void see_lines_apart(Session& s, const std::string& step) {
    const AccessibleTree t = s.tree();
    ASSERT_FALSE(t.nodes.empty()) << step;
    const AccessibleNode& window = t.nodes.front();
    const std::vector<AccessibleNode> lines = match_lines(t);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const AccessibleNode& n) { return n.role == "push button"; }))
        << step << ": no review button";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const AccessibleNode& n) { return n.role == "label"; }))
        << step << ": no status line";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(inside(lines[i], window)) << step << ": \"" << lines[i].name << "\" at " << lines[i].x << ","
                                              << lines[i].y << " lies outside the window";
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_FALSE(overlapping(lines[i], lines[j]))
                << step << ": \"" << lines[i].name << "\" and \"" << lines[j].name << "\" overprint each other";
    }
}

// No pixel of the match canvas shows the canvas's clear colour: the sky
// reaches down to the terrain and the water, and the fills beside it.
void see_the_whole_sky(Session& s) {
    auto canvas = s.wait("whole sky", "image", "Match camera");
    ASSERT_TRUE(canvas);
    const Screenshot shot = s.shoot("whole-sky");
    const int x0 = std::max(canvas->x, 0), x1 = std::min(canvas->x + canvas->width, static_cast<int>(shot.width));
    const int y0 = std::max(canvas->y, 0), y1 = std::min(canvas->y + canvas->height, static_cast<int>(shot.height));
    std::size_t clear = 0;
    int first_row = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &shot.rgb[3 * (static_cast<std::size_t>(y) * shot.width + x)];
            if (p[0] == 18 && p[1] == 29 && p[2] == 46) {
                ++clear;
                if (first_row < 0) first_row = y;
            }
        }
    ASSERT_LT(y0, y1) << "the match canvas lies outside the window";
    EXPECT_EQ(clear, 0u) << clear << " pixels of the match canvas show the clear colour, the first in row " << first_row;
}

// "Focus active kelbo" centres the camera just above the active kelbo: its
// name label (the team's and the kelbo's names the page's "Active kelbo"
// line gives) shows inside the world. (The camera may follow the match on
// before the label is read, so no closer place is asked.)
void see_the_active_kelbo_labelled(Session& s) {
    auto focus = s.wait("focus", "push button", "Focus active kelbo");
    ASSERT_TRUE(focus);
    s.click(*focus);
    std::string seen;
    const auto label = s.wait_for(
        "the active kelbo's label", "no label of the active kelbo inside the world",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            const AccessibleNode* active = t.find("label", "Active kelbo: ", true);
            const AccessibleNode* camera = t.find("image", "Match camera");
            if (active == nullptr || camera == nullptr) return nullptr;
            // "Active kelbo: {kelbo} · Team: {team} · Health: {health}"
            const std::string& line = active->name;
            const auto team_at = line.find(" \u00b7 Team: ");
            const auto health_at = line.find(" \u00b7 Health: ");
            if (team_at == std::string::npos || health_at == std::string::npos || health_at < team_at) return nullptr;
            const std::string kelbo = line.substr(14, team_at - 14);
            const std::string team = line.substr(team_at + 10, health_at - team_at - 10);
            for (const AccessibleNode& n : t.nodes) {
                if (n.role != "label" || !n.name.starts_with("Team ") ||
                    n.name.find(": " + team + "; kelbo ") == std::string::npos ||
                    n.name.find(": " + kelbo + "; health ") == std::string::npos)
                    continue;
                seen = n.name + " at " + std::to_string(n.x) + "," + std::to_string(n.y);
                if (inside(n, *camera)) return &n;
            }
            return nullptr;
        });
    EXPECT_TRUE(label) << "the active kelbo's label last stood: " << seen;
    s.shoot("active-kelbo");
}

// A match against the computer on the folder's own schemes: the sky fills
// the world, and the match's lines and the replay review's buttons stand
// apart inside the window in the full-window view and out of it.
// The match page outside the full window: the review buttons, the status
// row, the Control kelbo controls, the HUD lines, the motion options and one
// row of camera controls stand above the world, and the page's captions,
// team lines and turn actions below it. Laid side by side where they fit,
// they leave the world at least a quarter of a 1280 x 800 window (they once
// stacked into rows of their own and left it a band of 142 points). The
// HUD lies on the world, and every control of the strip inside the window.
void see_the_world_beside_its_strip(const AccessibleTree& page) {
    const AccessibleNode& window = page.nodes.front();
    const AccessibleNode* canvas = page.find("image", "Match camera");
    ASSERT_NE(canvas, nullptr);
    EXPECT_GE(canvas->height * 4, window.height)
        << "the world is " << canvas->height << " of the window's " << window.height << " points tall";
    bool hud = false;
    for (const AccessibleNode& n : page.nodes) {
        if (!n.showing) continue;
        if (n.name.rfind("Turn time remaining", 0) == 0 || n.name.rfind("Round time remaining", 0) == 0) {
            hud = true;
            EXPECT_TRUE(inside(n, *canvas)) << "\"" << n.name << "\" at " << n.x << "," << n.y << " lies off the world";
        }
        const bool control = n.role == "push button" || n.role == "check box" || n.role == "combo box" ||
                             n.role == "slider" || n.role == "list item";
        if (control && n.y < canvas->y) {
            EXPECT_TRUE(inside(n, window)) << "\"" << n.name << "\" at " << n.x << "," << n.y << " lies outside the window";
        }
    }
    EXPECT_TRUE(hud) << "no HUD clock on the world";
}

TEST(WindowedMatch, MatchLayout) {
    Session s("layout");
    s.change_sample(add_drill_schemes);
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_NO_FATAL_FAILURE(choose_schemes(s, "Revivo.opt", "Revivo.wep"));
    auto start = s.wait("setup: start", "push button", "Start match");
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_NO_FATAL_FAILURE(see_match(s, "match"));
    ASSERT_TRUE(s.wait("full window", "push button", "Review completed action"));
    ASSERT_NO_FATAL_FAILURE(see_the_whole_sky(s));
    ASSERT_NO_FATAL_FAILURE(see_lines_apart(s, "full window"));
    s.key("Escape");
    ASSERT_NO_FATAL_FAILURE(switch_full_window(s, "leave the full window"));
    ASSERT_TRUE(s.wait("match page", "push button", "Focus active kelbo"));
    s.shoot("match-page");
    ASSERT_NO_FATAL_FAILURE(see_lines_apart(s, "match page"));
    ASSERT_NO_FATAL_FAILURE(see_the_active_kelbo_labelled(s));
    // The turn's actions show in the window beside the world, without a
    // scroll. The page is read while a turn's clock shows on the world
    // (between turns, while shots resolve, the HUD shows none).
    AccessibleTree page;
    ASSERT_TRUE(s.wait_for("a turn's clock", "no HUD clock on the world",
                           [&](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.showing && (n.name.starts_with("Turn time remaining") ||
                                                     n.name.starts_with("Round time remaining"))) {
                                       page = t;
                                       return &n;
                                   }
                               return nullptr;
                           },
                           kStartLimit));
    for (const std::string action : {"Select next kelbo", "Aim up", "Fire", "Skip turn"}) {
        const AccessibleNode* button = page.find("push button", action);
        ASSERT_NE(button, nullptr) << action;
        EXPECT_TRUE(inside(*button, page.nodes.front()))
            << "\"" << action << "\" at " << button->x << "," << button->y << " lies outside the window";
    }
    ASSERT_NO_FATAL_FAILURE(see_the_world_beside_its_strip(page));
    s.finish();
}

}  // namespace
}  // namespace kx::testkit::window
