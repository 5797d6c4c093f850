// Two shells on 127.0.0.1 with the sample data folder, driven only through
// their network pumps once the lobby is ready: the host's Go, the guest's
// start on the offer, the start barrier and the install of the network
// match as each shell's running match.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/desktop/multiplayer_pages_calls.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
using network_rig::Player;
using network_rig::ready_lobby;

bool pump_shells_until(std::initializer_list<Player*> players, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        for (Player* p : players) p->shell->pump_network_events();
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool running(Player& p) { return p.mp().session && std::holds_alternative<RunningMatch>(*p.mp().session); }

TEST(NetworkShells, ThePumpsStartAndInstallTheMatchOnBothSides) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    ann.shell->handle_lobby_request({.start = true});
    ASSERT_TRUE(ann.starting()) << ann.mp().status;

    ASSERT_TRUE(pump_shells_until({&ann, &bob}, [&] { return running(ann) && running(bob); }))
        << "host: " << ann.mp().status << " / guest: " << bob.mp().status;
    for (Player* p : {&ann, &bob}) {
        ASSERT_TRUE(p->shell->active_match);
        EXPECT_TRUE(p->shell->active_match->runtime->network_match());
        EXPECT_EQ(p->mp().status, "");
        EXPECT_TRUE(p->mp().waiting_players.empty());
        EXPECT_EQ(p->shell->shell.page, shell::ShellPage::Match);
    }
    // The host told the guest whom the start waited for, and remembers it.
    EXPECT_TRUE(ann.mp().last_sent_peers);

    // Whole frames play the match, the shell's logic running the runtime and
    // the pump, until the player on turn gives up.
    bool surrendered = false;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!(ann.shell->active_match->runtime->result() && bob.shell->active_match->runtime->result())) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "surrendered " << surrendered;
        for (Player* p : {&ann, &bob}) {
            p->frame();
            ASSERT_TRUE(p->shell->active_match) << p->mp().status;
            HotseatRuntime& rt = *p->shell->active_match->runtime;
            if (!surrendered && rt.input_context()) {
                EXPECT_TRUE(rt.hud_action(hotseat_match::runtime::action::SurrenderTeam{}));
                surrendered = true;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ann.shell->active_match->runtime->result(), bob.shell->active_match->runtime->result());

    // Ending the session puts each shell's setup screens back.
    for (Player* p : {&ann, &bob}) {
        p->shell->handle_lobby_request({.leave = true});
        EXPECT_EQ(p->mp().status, "You left the game.");
        EXPECT_FALSE(p->mp().session);
        EXPECT_NE(p->shell->shell.page, shell::ShellPage::Match);
        EXPECT_FALSE(p->shell->active_match);
    }
}

// Two shells whose network match is installed and running.
struct RunningPair {
    Player ann{"Ann"}, bob{"Bob"};

    RunningPair() {
        EXPECT_TRUE(ready_lobby(ann, bob));
        ann.shell->handle_lobby_request({.start = true});
        EXPECT_TRUE(pump_shells_until({&ann, &bob}, [&] { return running(ann) && running(bob); }))
            << "host: " << ann.mp().status << " / guest: " << bob.mp().status;
    }
    HotseatRuntime& runtime(Player& p) { return *p.shell->active_match->runtime; }
    // Whole frames of both shells, `events` given to each, until `done` holds
    // or `limit` of real time has passed.
    bool frames_until(std::chrono::milliseconds limit, const std::function<bool()>& done,
                      const std::vector<ui::Event>& events = {}) {
        const auto until = std::chrono::steady_clock::now() + limit;
        bool first = true;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            for (Player* p : {&ann, &bob}) {
                p->frame(first ? events : std::vector<ui::Event>{});
                if (!p->shell->active_match) return false;
            }
            first = false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    Player* on_turn() {
        for (Player* p : {&ann, &bob})
            if (runtime(*p).input_context()) return p;
        return nullptr;
    }
};

// A round given up by the player on turn ends in the modern look's results
// on both machines: each team's row shows its series victories with this
// round counted, as the lobby's series counts it once the player goes back.
TEST(NetworkShells, TheResultsOfANetworkRoundShowTheSeriesStandings) {
    RunningPair r;
    ASSERT_TRUE(r.frames_until(20s, [&] { return r.on_turn() != nullptr; }));
    EXPECT_TRUE(r.runtime(*r.on_turn()).hud_action(hotseat_match::runtime::action::SurrenderTeam{}));
    const auto on_results = [&] {
        return r.ann.shell->shell.page == shell::ShellPage::Results &&
               r.bob.shell->shell.page == shell::ShellPage::Results;
    };
    ASSERT_TRUE(r.frames_until(60s, on_results)) << "host: " << r.ann.mp().status << " / guest: " << r.bob.mp().status;

    for (Player* p : {&r.ann, &r.bob}) {
        p->shell->frontend.pages =
            std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
        p->ctx.set_accessibility_active(true);
        p->frame();
        const ui::FrameOutput out = p->frame();
        ASSERT_TRUE(out.accessibility_update);
        std::vector<std::string> rows;
        for (std::size_t i = 0;; ++i) {
            const auto& nodes = out.accessibility_update->nodes;
            const ui::Id id = ui::Id::with_number("menu-results-team", i);
            const auto it = std::ranges::find_if(nodes, [&](const auto& n) { return n.first == id; });
            if (it == nodes.end()) break;
            rows.push_back(it->second.label.value_or(it->second.value.value_or("")));
        }
        ASSERT_EQ(rows.size(), 2u) << p->mp().settings.name;
        const auto won =
            std::ranges::count_if(rows, [](const std::string& row) { return row.ends_with(", 1 round wins, winner"); });
        const auto lost =
            std::ranges::count_if(rows, [](const std::string& row) { return row.ends_with(", 0 round wins"); });
        EXPECT_EQ(won, 1) << rows[0] << " / " << rows[1];
        EXPECT_EQ(lost, 1) << rows[0] << " / " << rows[1];
        // The page credited a copy: the lobby's series is as the round began.
        EXPECT_EQ(p->mp().network_series.rounds, 0);
    }

    // Back in the lobby the round is credited to the series as the page showed it.
    for (Player* p : {&r.ann, &r.bob}) {
        p->shell->go_back();
        ASSERT_TRUE(p->mp().session);
        EXPECT_TRUE(std::holds_alternative<GameLobby>(*p->mp().session)) << p->mp().status;
        const network_lobby::NetworkSeries& series = p->mp().network_series;
        EXPECT_EQ(series.rounds, 1);
        EXPECT_FALSE(series.missed);
        ASSERT_EQ(series.rows.size(), 1u);
        EXPECT_EQ(series.rows[0].wins, 1);
    }
}

// The weapon palette of the player on turn slides in over the frames that
// follow its opening, as in a local match, and back out once it is closed.
TEST(NetworkShells, TheWeaponPaletteSlidesInOnTheOwnersScreen) {
    RunningPair r;
    ASSERT_TRUE(r.frames_until(20s, [&] { return r.on_turn() != nullptr; }));
    Player& owner = *r.on_turn();
    HotseatRuntime& rt = r.runtime(owner);
    // As the weapon-panel shortcut opens it; the frames tell the runtime.
    owner.shell->controls.input.weapon_panel_open = true;
    owner.frame();
    EXPECT_TRUE(rt.weapon_palette_fraction().sliding);
    const PaletteSlide full{false, 65536};
    EXPECT_TRUE(r.frames_until(2s, [&] { return rt.weapon_palette_fraction() == full; }))
        << rt.weapon_palette_fraction().fraction;
    owner.shell->controls.input.weapon_panel_open = false;
    EXPECT_TRUE(r.frames_until(2s, [&] { return rt.weapon_palette_fraction() == PaletteSlide{}; }))
        << rt.weapon_palette_fraction().fraction;
}

// X pressed in both windows skips the owner's turn (the other window, not
// on turn, sends nothing); the next turn comes on both machines, its owner
// skips it too, and the match goes on. Each press comes a frame after the
// turn reached the owner's input: the gathering that first sees a turn's
// input context only lets go of what was held, so a key pressed in that
// very frame is not acted on, as in a local match.
TEST(NetworkShells, SkippingATurnInBothWindowsKeepsTheMatchRunning) {
    RunningPair r;
    const auto ticks = [&] {
        return "host at " + std::to_string(r.runtime(r.ann).committed_tick().value_or(0)) + ": " + r.ann.mp().status +
               " / guest at " + std::to_string(r.runtime(r.bob).committed_tick().value_or(0)) + ": " +
               r.bob.mp().status;
    };
    const std::vector<ui::Event> x = {ui::Event::key(ui::Key::X, true), ui::Event::key(ui::Key::X, false)};
    const auto skip = [&] {
        for (Player* p : {&r.ann, &r.bob}) p->frame();
        for (Player* p : {&r.ann, &r.bob}) p->frame(x);
    };
    ASSERT_TRUE(r.frames_until(20s, [&] { return r.on_turn() != nullptr; }));
    Player* first = r.on_turn();
    skip();
    ASSERT_TRUE(r.frames_until(10s, [&] { return r.on_turn() != nullptr && r.on_turn() != first; })) << ticks();
    skip();
    ASSERT_TRUE(r.frames_until(10s, [&] { return r.on_turn() == first; })) << ticks();
    // Both machines keep ticking well past the third turn's start.
    const auto host_tick = [&] { return r.runtime(r.ann).committed_tick().value_or(0); };
    const std::uint64_t from = host_tick();
    EXPECT_TRUE(r.frames_until(40s, [&] { return host_tick() > from + 750; })) << ticks();
    EXPECT_TRUE(r.frames_until(5s, [&] { return r.runtime(r.bob).committed_tick().value_or(0) > from + 750; }))
        << ticks();
}

// A joiner's offered pool team that the Setup now gives it is accepted,
// with the team-accepted cue once.
TEST(NetworkShells, AnOfferedTeamHeldInTheSetupIsAcceptedWithItsCueOnce) {
    struct CueServices : testing::RecordingServices {
        using RecordingServices::RecordingServices;
        void request_frontend_cue(DesktopShell&, std::uint8_t cue) override { cues.push_back(cue); }
        std::vector<std::uint8_t> cues;
    };
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    auto cues = std::make_shared<CueServices>(bob.rig.calls);
    bob.shell->services = cues;
    const auto held = own_setup_teams(bob.guest());
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    // Bob's pool: another team, then the one he holds.
    std::vector<std::uint8_t> pool(held->front().size(), 0);
    pool.insert(pool.end(), held->front().begin(), held->front().end());
    bob.shell->shell.team_pool = pool;
    bob.mp().team_offer.offered = {0, 1};
    bob.shell->pump_network_events();
    EXPECT_EQ(bob.mp().team_offer.accepted, std::vector<std::size_t>{1});
    EXPECT_EQ(cues->cues, std::vector<std::uint8_t>{14});
    bob.shell->pump_network_events();
    EXPECT_EQ(cues->cues, std::vector<std::uint8_t>{14});
}

// A starting host alone in its lobby remembers whom the start waits for but
// sends nobody the list; with a second member an unchanged list stays unsent.
TEST(NetworkShells, ALoneStartingHostRemembersItsPeerListWithoutSendingIt) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    ann.shell->handle_lobby_request({.start = true});
    ASSERT_TRUE(ann.starting()) << ann.mp().status;
    network_lobby::LobbyHost& host = *std::get<StartingSession>(*ann.mp().session).lobby.host();
    const net::Member joiner = host.members[1];
    host.members.pop_back();
    ann.shell->pump_network_events();
    ASSERT_TRUE(ann.mp().last_sent_peers);
    EXPECT_EQ(*ann.mp().last_sent_peers, std::vector<net::PeerId>{joiner.peer});
    EXPECT_EQ(ann.mp().waiting_players, std::vector<std::string>{});  // no member record to name
    host.members.push_back(joiner);
    for (int i = 0; i < 200; ++i) {
        ann.shell->pump_network_events();
        bob.pump_lobby();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(bob.guest()->peers.empty()) << "the host sent its unchanged peer list";
    EXPECT_EQ(ann.mp().waiting_players, std::vector<std::string>{"Bob"});
}

// A joiner's own team, offered and entered by the host, plays on both
// machines: each installs the Setup the host stored, the host's pages show
// that Setup, and both score the round with the entered team in it.
TEST(NetworkShells, AJoinersEnteredTeamPlaysAndCountsOnBothSides) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    network_lobby::LobbyHost& host = *ann.host();
    host.settings.teams_per_player = 2;
    const std::vector<std::string> base_names = host.stored_setup->setup.team_names();
    // Bob's pool: the team he holds, under a name of his own.
    const auto held = own_setup_teams(bob.guest());
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    std::vector<std::uint8_t> own = held->front();
    std::fill(own.begin() + 2, own.begin() + 68, std::uint8_t{0});
    const std::string_view own_name = "Bob Own";
    std::ranges::copy(own_name, own.begin() + 2);
    bob.shell->shell.team_pool = own;
    const std::size_t first[] = {0};
    ASSERT_EQ(offer_lobby_teams(*bob.shell, bob.guest(), first), std::nullopt);

    const auto entered = [&] {
        const network_lobby::LobbyGuest& g = *bob.guest();
        return host.stored_setup->setup.team_names().size() == base_names.size() + 1 && g.received_setup &&
               *g.received_setup == host.stored_setup->setup && g.last_state && g.last_state->revision == host.revision;
    };
    ASSERT_TRUE(pump_shells_until({&ann, &bob}, entered)) << ann.mp().status;
    const network_lobby::NetworkSetup stored = host.stored_setup->setup;
    EXPECT_EQ(stored.team_names().back(), own_name);
    ASSERT_TRUE(ann.mp().host_setup);
    EXPECT_NE(*ann.mp().host_setup, stored);  // the base the offers merge into

    // The host's lobby pages show the stored Setup.
    const multiplayer_pages::HubView view = hub_view(*ann.shell);
    ASSERT_TRUE(view.game);
    const std::optional<game_lobby::LobbySnapshot> snapshot = view.game->snapshot();
    ASSERT_TRUE(snapshot && snapshot->setup);
    EXPECT_EQ(snapshot->setup->team_names(), stored.team_names());
    EXPECT_EQ(view.game->revivo_counts,
              std::vector<std::uint8_t>(stored.options.revivo_per_team.begin(), stored.options.revivo_per_team.end()));

    // Bob confirms the new Setup, Ann starts, and both install its match.
    const auto& state = *bob.guest()->last_state;
    ASSERT_TRUE(
        network_lobby::send(*bob.mp().transport_lease, network_transport::Recipient::to(net::kHostPeer),
                            net::LobbyMessage{net::LobbyMessage::Confirm{state.revision, state.setup_digest, true}}));
    ASSERT_TRUE(pump_shells_until({&ann, &bob}, [&] { return host.members[1].confirmed; }));
    host.members[0].confirmed = true;
    ann.shell->handle_lobby_request({.start = true});
    ASSERT_TRUE(ann.starting()) << ann.mp().status;
    const auto back_in_lobby = [&] { return std::holds_alternative<GameLobby>(*ann.mp().session); };
    ASSERT_TRUE(pump_shells_until({&ann, &bob}, [&] { return (running(ann) && running(bob)) || back_in_lobby(); }));
    ASSERT_TRUE(running(ann) && running(bob)) << "host: " << ann.mp().status << " / guest: " << bob.mp().status;
    for (Player* p : {&ann, &bob}) EXPECT_TRUE(p->shell->shell.team_pool == stored.team_pool);

    // Whole frames play the match, each team giving up on its turn, until it ends.
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (!(ann.shell->active_match->runtime->result() && bob.shell->active_match->runtime->result())) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        for (Player* p : {&ann, &bob}) {
            p->frame();
            ASSERT_TRUE(p->shell->active_match) << p->mp().status;
            HotseatRuntime& rt = *p->shell->active_match->runtime;
            if (rt.input_context()) (void)rt.hud_action(hotseat_match::runtime::action::SurrenderTeam{});
        }
        std::this_thread::sleep_for(1ms);
    }
    for (Player* p : {&ann, &bob}) {
        p->shell->network_round_status();
        EXPECT_FALSE(p->mp().network_series.missed) << p->mp().status;
        ASSERT_TRUE(p->mp().between_rounds);
        const auto& rows = p->mp().between_rounds->team_rows;
        ASSERT_EQ(rows.size(), base_names.size() + 1);
        EXPECT_EQ(rows.back().name, own_name);
    }
}

TEST(NetworkShells, AnInstallThatFailsReturnsToTheLobby) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    ann.shell->handle_lobby_request({.start = true});
    ASSERT_TRUE(pump_shells_until({&ann, &bob}, [&] { return bob.starting() != nullptr; })) << bob.mp().status;
    // The joiner's data folder goes away before its barrier passes.
    bob.shell->data_directory.reset();
    ASSERT_TRUE(pump_shells_until({&ann, &bob}, [&] { return !bob.mp().status.empty() && !bob.starting(); }));
    EXPECT_EQ(bob.mp().status, "Choose the original game-data folder before starting.");
    ASSERT_TRUE(bob.mp().session);
    EXPECT_TRUE(std::holds_alternative<GameLobby>(*bob.mp().session));
    EXPECT_FALSE(bob.shell->active_match);
}

}  // namespace
}  // namespace kx::client::desktop
