// Four machines at one network match, each a runtime over its own ENet
// transport on 127.0.0.1 and driven only as the shell drives a runtime
// (`logic`, `draw`, `submit_input`, `action`, `hud_action`): the host, which
// drives and paces the ticks, two players who each play their team's turns,
// and a watcher outside the configuration's peers. The harness does what
// the lobby's start does (offers the configuration, sends it, joins the
// host's own match). Every accepted tick's canonical digest is kept per
// machine, so the tests compare them at every tick.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kx/client/network_match/network_runtime.hpp"
#include "kx/testkit/net/lossy_link.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"

#include "match_rig.hpp"

namespace kx::client::network_match {
namespace table_rig {
namespace {

using handler_rig::Clock;
using handler_rig::fresh_duel;
using network_transport::Recipient;
using network_transport::SharedTransport;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using std::chrono::milliseconds;
namespace a = hotseat_match::runtime::action;

constexpr net::PeerId kPlayerA = 2;
constexpr net::PeerId kPlayerB = 3;
constexpr net::PeerId kWatcher = 4;
constexpr std::size_t kMachines = 4;  // by PeerId - 1

// The sample duel with each team on a player's seat; the host and the
// players are the peers, the watcher is not.
net::SessionConfig table_config() {
    network_session::OfferChoices choices = network_session::testing::sample_choices({1, kPlayerA, kPlayerB});
    choices.seats = {net::Controller::of_peer(kPlayerA), net::Controller::of_peer(kPlayerB)};
    auto config = fresh_duel().offer(choices);
    EXPECT_TRUE(config) << config.error().to_string();
    return *config;
}

struct Table {
    std::unique_ptr<testkit::net::LossyLink> link;
    std::vector<SharedTransport> lobbies;  // by PeerId - 1, the lobby's leases
    std::array<std::unique_ptr<NetworkMatchRuntime>, kMachines> machines;
    std::array<std::map<std::uint64_t, net::Digest>, kMachines> digests;
    Clock::time_point now = Clock::now();
    ui::Context ctx;
    std::uint64_t frames = 0;
    std::array<std::vector<std::string>, kMachines> statuses;  // each change of a status line
    std::array<std::string, kMachines> last_status;
    net::SessionConfig config = table_config();

    // The joiners reach the host through `loss` when it is given.
    explicit Table(std::optional<testkit::net::LossSchedule> loss = std::nullopt) {
        auto host = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(host) << host.error().to_string();
        std::uint16_t port = host->local_address().port;
        if (loss) {
            auto opened = testkit::net::LossyLink::open("127.0.0.1", port, *loss);
            EXPECT_TRUE(opened) << opened.error();
            link = std::move(*opened);
            port = link->front_port();
        }
        lobbies.emplace_back(std::make_unique<EnetTransport>(std::move(*host)));
        // Joiners are numbered in the order the host admits them.
        for (net::PeerId id : {kPlayerA, kPlayerB, kWatcher}) {
            auto socket = UdpSocket::bind(SocketAddress::loopback(0));
            EXPECT_TRUE(socket);
            auto joiner =
                EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
            EXPECT_TRUE(joiner) << joiner.error().to_string();
            lobbies.emplace_back(std::make_unique<EnetTransport>(std::move(*joiner)));
            std::vector<network_transport::SessionTransport*> pumped;
            for (SharedTransport& lobby : lobbies) pumped.push_back(&lobby);
            EXPECT_TRUE(network_session::testing::admitted(pumped, lobbies.back(), id));
        }
        const std::vector<net::Member> players = {
            {1, "Host", 0, false}, {kPlayerA, "Ann", 0, false}, {kPlayerB, "Bo", 0, false}};
        for (std::size_t i = 0; i < kMachines; ++i) {
            auto built = NetworkHotseatRuntime::build(lobbies[i].session(), players, fresh_duel());
            EXPECT_TRUE(built);
            NetworkHotseatRuntime& rt = *built;
            rt.tick_observer = [&into = digests[i]](const NetworkMatch& match,
                                                    const network_session::AcceptedTick& tick) {
                if (match.last_canonical()) into[tick.tick] = *match.last_canonical();
            };
            rt.recovery_base = [] { return fresh_duel(); };
            rt.clock = [this] { return now; };
            rt.started = now;
            if (i == 0) {
                handler_rig::host_started(rt, config);
                rt.match()->set_tick_observer(rt.tick_observer);
            }
            machines[i] = std::make_unique<NetworkMatchRuntime>(std::move(rt));
        }
        EXPECT_TRUE(network_transport::send_message(lobbies[0], Recipient::all(), net::Message{config}));
    }

    desktop::HotseatRuntime& at(net::PeerId peer) { return *machines[peer - 1]; }
    NetworkHotseatRuntime& session(net::PeerId peer) { return machines[peer - 1]->session(); }

    // One frame of every machine, `step` of session time after the last;
    // every 25th frame is also drawn.
    void frame(milliseconds step = milliseconds(20)) {
        now += step;
        ++frames;
        for (std::size_t i = 0; i < kMachines; ++i) {
            auto& rt = machines[i];
            rt->logic(ctx);
            const std::string& status = rt->session().status;
            if (!status.empty() && std::exchange(last_status[i], status) != status)
                statuses[i].push_back(fmt::format("{}@{}", status, rt->committed_tick().value_or(0)));
            if (frames % 25 == 0) (void)ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { rt->draw(ui); });
        }
        std::this_thread::sleep_for(milliseconds(1));
    }

    // Notes every machine's progress in `wait`; false once none has moved for its limit.
    bool moving(testkit::ProgressWait& wait) {
        std::string all;
        for (auto& rt : machines) all += handler_rig::progress(rt->session()) + " / ";
        return wait.moving(all);
    }

    // The player on turn, if any.
    std::optional<net::PeerId> on_turn() {
        for (net::PeerId p : {kPlayerA, kPlayerB}) {
            if (at(p).input_context()) return p;
        }
        return std::nullopt;
    }

    // The last tick every machine has applied.
    std::uint64_t reached() const {
        std::uint64_t through = digests[0].empty() ? 0 : digests[0].rbegin()->first;
        for (const auto& kept : digests) through = std::min(through, kept.empty() ? 0 : kept.rbegin()->first);
        return through;
    }

    // Every tick from `from` that the host applied and every machine has
    // reached has the same digest everywhere; gives the last such tick.
    std::uint64_t expect_agreement(std::uint64_t from = 0) {
        const std::uint64_t through = reached();
        EXPECT_GT(through, from);
        for (std::size_t i = 1; i < kMachines; ++i) {
            for (auto at = digests[0].lower_bound(from); at != digests[0].end() && at->first <= through; ++at) {
                const auto other = digests[i].find(at->first);
                if (other == digests[i].end()) {
                    ADD_FAILURE() << "machine " << i + 1 << " lacks tick " << at->first;
                    continue;
                }
                EXPECT_EQ(other->second, at->second) << "machine " << i + 1 << ", tick " << at->first;
            }
        }
        return through;
    }
};

TEST(NetworkTable, FourMachinesPlayAMatchToItsEndWithOneResult) {
    Table t;
    std::optional<net::PeerId> skipped;   // the player who played the first turn
    std::optional<net::PeerId> conceded;  // the other one, who gives up on the next
    const auto all_results = [&] {
        for (auto& rt : t.machines)
            if (!rt->result()) return false;
        return true;
    };
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    while (!all_results() && t.moving(wait)) {
        const bool ended = std::ranges::all_of(
            t.machines, [](const auto& rt) { return std::holds_alternative<EndedPhase>(rt->session().phase); });
        t.frame(ended ? milliseconds(240) : milliseconds(20));
        const std::optional<net::PeerId> player = t.on_turn();
        if (!player) continue;
        desktop::HotseatRuntime& rt = t.at(*player);
        if (!skipped) {
            // The first turn: a weapon from the palette, a key pressed and
            // let go, then the turn skipped.
            skipped = player;
            EXPECT_EQ(rt.action({desktop::MatchAction::Kind::Weapon, 3}), std::nullopt);
            ASSERT_TRUE(rt.submit_input({desktop::InputCommand::Kind::Press, 1, 0}));
            ASSERT_TRUE(rt.submit_input({desktop::InputCommand::Kind::Release, 1, 0}));
            ASSERT_TRUE(rt.hud_action(a::SkipTurn{}));
        } else if (*player != *skipped && !conceded) {
            conceded = player;
            ASSERT_TRUE(rt.hud_action(a::SurrenderTeam{}));
        }
    }
    ASSERT_TRUE(skipped && conceded) << t.session(1).status << "; " << wait.why();
    for (net::PeerId p = 1; p <= kMachines; ++p) {
        ASSERT_TRUE(t.at(p).result()) << "machine " << p << ": " << t.session(p).status << "; " << wait.why();
        const auto* ended = std::get_if<EndedPhase>(&t.session(p).phase);
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->reason, net::EndReason::MatchOver);
        EXPECT_EQ(t.at(p).result(), t.at(1).result()) << "machine " << p;
        EXPECT_EQ(t.at(p).terminal_report(), t.at(1).terminal_report()) << "machine " << p;
    }
    EXPECT_TRUE(t.session(kWatcher).observer);
    EXPECT_EQ(t.at(1).result()->kind, 0);  // the team that skipped won
    // The winner's seat is the skipping player's: its machine alone plays
    // the outcome track of its own win.
    const app::TeamId winner{t.at(1).result()->team};
    for (net::PeerId p = 1; p <= kMachines; ++p)
        EXPECT_EQ(t.at(p).results_music_track(winner).track, p == *skipped ? 13 : 12) << "machine " << p;
    t.expect_agreement();
    for (std::size_t i = 1; i < kMachines; ++i)
        EXPECT_EQ(t.digests[i].rbegin()->first, t.digests[0].rbegin()->first) << "machine " << i + 1;
}

// Over a link that loses, repeats, delays and reorders datagrams, the
// first turn's commands reach every machine in the same ticks; then a
// player whose match drifts is captured, rebuilt from the host's history
// and plays on in agreement, all behind the runtime interface.
TEST(NetworkTable, TheFirstTurnsSurviveALossyLinkAndADivergedPlayerRejoins) {
    testkit::net::LossSchedule schedule;
    schedule.seed = 157;
    schedule.drop = 0.02;
    schedule.duplicate = 0.05;
    schedule.delay_maximum = milliseconds(2);
    schedule.reorder = 0.1;
    schedule.reorder_hold = milliseconds(3);
    Table t(schedule);
    std::size_t decided = 0;  // the players' commands the host's ticks carried
    t.session(1).match()->set_tick_observer(
        [&, keep = t.session(1).tick_observer](const NetworkMatch& match, const network_session::AcceptedTick& tick) {
            keep(match, tick);
            decided += tick.decisions.size();
        });
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    std::optional<net::PeerId> played;
    std::uint64_t decided_at = 0;  // the host's tick once all three were decided
    while ((decided < 3 || t.reached() < decided_at) && t.moving(wait)) {
        t.frame();
        if (decided >= 3 && decided_at == 0) decided_at = t.digests[0].rbegin()->first;
        const std::optional<net::PeerId> player = t.on_turn();
        if (player && !played) {
            played = player;
            desktop::HotseatRuntime& rt = t.at(*player);
            ASSERT_TRUE(rt.submit_input({desktop::InputCommand::Kind::Press, 1, 0}));
            ASSERT_TRUE(rt.submit_input({desktop::InputCommand::Kind::Release, 1, 0}));
            ASSERT_TRUE(rt.hud_action(a::AimUp{}));
        }
    }
    ASSERT_EQ(decided, 3u) << t.session(1).status << "; " << wait.why();
    ASSERT_GE(t.expect_agreement(), decided_at);

    // Between two ticks the other player's wind changes.
    const net::PeerId drifting = *played == kPlayerA ? kPlayerB : kPlayerA;
    NetworkMatch* drifted = t.session(drifting).match();
    ASSERT_NE(drifted, nullptr);
    drifted->runtime().core().actors->shared[sim::shared_word::kWind] ^= 0x100;
    while (t.session(1).captures.empty() && t.moving(wait)) t.frame();
    ASSERT_EQ(t.session(1).captures.size(), 1u) << t.session(1).status << "; " << wait.why();
    EXPECT_EQ(t.session(1).captures.front().first, drifting);
    while ((!t.session(1).recovering.empty() || t.session(drifting).assembler ||
            t.session(1).match()->coordinator().paused()) &&
           t.moving(wait))
        t.frame();
    ASSERT_TRUE(t.session(1).recovering.empty())
        << wait.why() << "; host: " << t.session(1).status << "; drifting: " << t.session(drifting).status << " assembler "
        << t.session(drifting).assembler.has_value() << " diverged "
        << (t.session(drifting).match() && t.session(drifting).match()->divergence().has_value()) << " paused "
        << t.session(1).match()->coordinator().paused() << ::testing::PrintToString(t.statuses);
    EXPECT_EQ(t.session(drifting).status, kLocalRejoinedText);
    const std::uint64_t rejoined_at = t.session(1).match()->coordinator().next_tick();
    // Every machine, the watcher too, then applies 64 more ticks.
    while (t.reached() < rejoined_at + 64 && t.moving(wait)) t.frame();
    ASSERT_GE(t.reached(), rejoined_at + 64) << wait.why() << ::testing::PrintToString(t.statuses);
    // The rebuilt player replays the history without reporting each tick;
    // from its rejoin every machine agrees again.
    std::erase_if(t.digests[drifting - 1], [&](const auto& entry) { return entry.first < rejoined_at; });
    std::erase_if(t.digests[0], [&](const auto& entry) { return entry.first < rejoined_at; });
    t.expect_agreement(rejoined_at);
    EXPECT_EQ(t.session(1).captures.size(), 1u);
    const testkit::net::LinkCounts counts = t.link->counts();
    EXPECT_GT(counts.dropped, 0u);
    EXPECT_GT(counts.reordered, 0u);
}

}  // namespace
}  // namespace table_rig
}  // namespace kx::client::network_match
