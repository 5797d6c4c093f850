// The network runtime's per-frame logic: the pacing of network steps, the
// joiner's lead, the local frames a step makes (with the pending commands,
// or without them once the turn passed), a latched divergence that stops a
// joiner's frames, and a host and a joiner playing their first ticks in
// lockstep over ENet on 127.0.0.1 with equal digests at every tick, also
// when one of them stops for seconds.
#include "kx/client/network_match/network_step.hpp"

#include <map>

#include "match_rig.hpp"

namespace kx::client::network_session {
struct NetworkMatchTestAccess {
    static void diverge(NetworkMatch& m) { m.divergence_ = net::Divergence{{}, {}, 0, net::kHostPeer}; }
};
}  // namespace kx::client::network_session

namespace kx::client::network_match {
namespace handler_rig {
namespace {

using std::chrono::milliseconds;

TEST(NetworkStep, PacingRunsAtMostTwelveStepsAndDropsABacklogOver240ms) {
    Machines m;
    NetworkHotseatRuntime& rt = *m.host;
    Clock::time_point now = Clock::now();
    rt.clock = [&] { return now; };
    rt.started = now;

    now = rt.started + milliseconds(600);
    EXPECT_EQ(pace_steps(rt), 12u);
    EXPECT_EQ(rt.consumed, milliseconds(600));  // 360 ms dropped

    rt.consumed = {};
    now = rt.started + milliseconds(300);
    EXPECT_EQ(pace_steps(rt), 12u);
    EXPECT_EQ(rt.consumed, milliseconds(240));  // 60 ms kept for the next frame
    EXPECT_EQ(pace_steps(rt), 3u);
    EXPECT_EQ(pace_steps(rt), 0u);
    now += milliseconds(19);
    EXPECT_EQ(pace_steps(rt), 0u);
}

TEST(NetworkStep, TheJoinersLeadComesFromTheRoundTripAndIsClamped) {
    struct Case {
        std::optional<milliseconds> round_trip;
        std::int32_t adjustment;
        std::uint8_t delay;
        std::uint64_t lead;
        std::int32_t stored;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, 1, 8, 0},         {milliseconds(41), 0, 2, 6, 0}, {milliseconds(41), 30, 2, 29, 23},
        {milliseconds(41), -30, 2, 1, -5},  {milliseconds(40), 0, 1, 5, 0}, {milliseconds(0), 0, 1, 3, 0},
        {milliseconds(5000), 0, 2, 29, -3},
    };
    for (const Case& c : cases) {
        std::int32_t adjustment = c.adjustment;
        EXPECT_EQ(joiner_lead(c.round_trip, adjustment, c.delay), c.lead)
            << (c.round_trip ? c.round_trip->count() : -1) << " " << c.adjustment;
        EXPECT_EQ(adjustment, c.stored);
    }
}

const net::PeerFrame* queued_frame(const NetworkMatch& m, net::PeerId peer, std::uint64_t tick) {
    for (const auto& [key, frame] : m.coordinator().queued()) {
        if (frame.peer == peer && frame.tick == tick) return &frame;
    }
    return nullptr;
}

TEST(NetworkStep, TheHostsFirstFrameCarriesThePendingCommandsUnlessTheTurnPassed) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    host.phase = LivePhase{live_match(duel_config({1, kJoiner}), net::kHostPeer)};
    auto& turn = host.inner()->core().state.turn;
    const std::uint64_t ahead = host.match()->coordinator().next_tick() + host.match()->coordinator().delay();

    turn.set_active(sim::TurnOwner{2, 1});  // the joiner's turn
    host.pending_commands = {replay::Action::of(replay::ActionKind::Fire)};
    ASSERT_TRUE(network_step(host));
    EXPECT_TRUE(host.pending_commands.empty());
    const net::PeerFrame* frame = queued_frame(*host.match(), net::kHostPeer, ahead);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_EQ(host.last_frame_tick, ahead);  // the host runs no lead
    EXPECT_EQ(host.waiting_for, kJoiner);    // and waits for the joiner's frame
    ASSERT_EQ(host.slack.size(), 1u);
    EXPECT_TRUE(host.slack[0].waited_for);
}

TEST(NetworkStep, AJoinerSendsThroughItsLeadAndStopsOnceItsMatchDiverged) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    joiner.phase = LivePhase{live_match(duel_config({1, kJoiner}), kJoiner)};
    const net::Coordinator& c = joiner.match()->coordinator();
    ASSERT_TRUE(network_step(joiner));
    std::int32_t adjustment = joiner.lead_adjustment;
    const std::uint64_t lead = joiner_lead(joiner.transport.round_trip_time(net::kHostPeer), adjustment, c.delay());
    ASSERT_TRUE(joiner.last_frame_tick);
    EXPECT_EQ(*joiner.last_frame_tick, c.next_tick() + c.delay() + lead);

    joiner.last_frame_tick.reset();
    network_session::NetworkMatchTestAccess::diverge(*joiner.match());
    ASSERT_TRUE(network_step(joiner));
    EXPECT_FALSE(joiner.last_frame_tick);
}

// Which machine stops running its frames for a while, as a long frame, a
// preparation or a swapping machine stops it.
enum class Stall { None, Host, Joiner };

// A host and a joiner play their first 200 ticks; `stall` stops one of them
// at tick 50 for 12 s of real time while the other goes on. With nothing
// but ENet's pings unanswered, a peer is dropped at the peer time-out's
// 10 s maximum, so the stall has to outlast that.
void play_in_lockstep(Stall stall) {
    Machines m(true);
    const net::SessionConfig config = duel_config({1, kJoiner});
    ASSERT_NO_FATAL_FAILURE(start_live(m, config));
    std::map<std::uint64_t, net::Digest> host_digests;
    std::map<std::uint64_t, net::Digest> joiner_digests;
    auto keep = [](std::map<std::uint64_t, net::Digest>& into) {
        return [&into](const NetworkMatch& match, const network_session::AcceptedTick& tick) {
            if (match.last_canonical()) into[tick.tick] = *match.last_canonical();
        };
    };
    m.host->match()->set_tick_observer(keep(host_digests));
    m.joiner->match()->set_tick_observer(keep(joiner_digests));

    Clock::time_point now = Clock::now();
    for (NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
        rt->clock = [&now] { return now; };
        rt->started = now;
    }
    // One frame of every machine that runs; neither says anything, a lost connection least of all.
    const auto frame = [&](bool host_runs, bool joiner_runs) {
        now += milliseconds(20);
        if (host_runs) frame_logic(*m.host);
        if (joiner_runs) frame_logic(*m.joiner);
        EXPECT_TRUE(m.host->status.empty()) << m.host->status;
        EXPECT_TRUE(m.joiner->status.empty()) << m.joiner->status;
        std::this_thread::sleep_for(milliseconds(1));
    };
    constexpr std::uint64_t kTicks = 200;
    constexpr std::uint64_t kStallAt = 50;
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    bool stalled = stall == Stall::None;
    while ((host_digests.size() < kTicks || joiner_digests.size() < kTicks) && m.moving(wait) &&
           !::testing::Test::HasFailure()) {
        if (!stalled && host_digests.size() >= kStallAt && joiner_digests.size() >= kStallAt) {
            // The deliberate stall, in real time: only the other machine runs its frames.
            stalled = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
            while (std::chrono::steady_clock::now() < until && !::testing::Test::HasFailure())
                frame(stall != Stall::Host, stall != Stall::Joiner);
        }
        frame(true, true);
    }
    ASSERT_GE(host_digests.size(), kTicks) << wait.why();
    ASSERT_GE(joiner_digests.size(), kTicks) << wait.why();
    for (std::uint64_t t = 0; t < kTicks; ++t) {
        ASSERT_TRUE(host_digests.contains(t) && joiner_digests.contains(t)) << t;
        EXPECT_EQ(host_digests[t], joiner_digests[t]) << "tick " << t;
    }
    EXPECT_FALSE(m.host->match()->ledger().divergence_of(kJoiner));
    for (const NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
        EXPECT_TRUE(rt->disconnected.empty());
        EXPECT_TRUE(std::holds_alternative<LivePhase>(rt->phase));
    }
}

TEST(NetworkStep, AHostAndAJoinerPlayTheirFirstTicksInLockstep) { play_in_lockstep(Stall::None); }

// A machine that stops for longer than the peer time-out keeps its peer:
// the other side waits for its frames, and both play on in agreement.
TEST(NetworkStep, AJoinerThatStallsForSecondsKeepsTheHostAndPlaysOn) { play_in_lockstep(Stall::Joiner); }
TEST(NetworkStep, AHostThatStallsForSecondsKeepsItsJoinerAndPlaysOn) { play_in_lockstep(Stall::Host); }

// Frames that catch up twelve ticks each: a report tick's digests are
// filed at the start of the next frame, and both ledgers still compare
// every report the other sent.
TEST(NetworkStep, ReportsOfCaughtUpFramesGoOutAtTheNextFrameAndAgree) {
    Machines m(true);
    const net::SessionConfig config = duel_config({1, kJoiner});
    ASSERT_NO_FATAL_FAILURE(start_live(m, config));
    Clock::time_point now = Clock::now();
    for (NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
        rt->clock = [&now] { return now; };
        rt->started = now;
    }
    constexpr std::uint64_t kReported = 12 * net::kReportInterval - 1;
    const auto agreed = [&](NetworkHotseatRuntime& rt, net::PeerId other) {
        const NetworkMatch* match = rt.match();
        const auto through = match != nullptr ? match->ledger().agreed_through_of(other) : std::nullopt;
        return through && *through >= kReported;
    };
    bool deferred = false;
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    while (!(agreed(*m.host, kJoiner) && agreed(*m.joiner, net::kHostPeer)) && m.moving(wait)) {
        now += milliseconds(240);
        frame_logic(*m.host);
        frame_logic(*m.joiner);
        ASSERT_TRUE(m.host->status.empty()) << m.host->status;
        ASSERT_TRUE(m.joiner->status.empty()) << m.joiner->status;
        deferred = deferred || m.host->match()->report_due();
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_TRUE(agreed(*m.host, kJoiner)) << wait.why();
    EXPECT_TRUE(agreed(*m.joiner, net::kHostPeer)) << wait.why();
    EXPECT_TRUE(deferred) << "no frame ended with a report still to file";
    EXPECT_FALSE(m.host->match()->ledger().divergence_of(kJoiner));
    EXPECT_FALSE(m.joiner->match()->divergence());
}

TEST(NetworkStep, ADivergedJoinerIsCapturedRebuiltFromTheHostsHistoryAndRejoins) {
    Machines m(true);
    const net::SessionConfig config = duel_config({1, kJoiner});
    host_started(*m.host, config);
    m.joiner->recovery_base = [] { return fresh_duel(); };
    ASSERT_TRUE(network_transport::send_message(*m.host_lobby, network_transport::Recipient::to(kJoiner),
                                                net::Message{config}));
    ASSERT_TRUE(m.pump([&] {
        return std::holds_alternative<LivePhase>(m.host->phase) && std::holds_alternative<LivePhase>(m.joiner->phase);
    }));
    std::map<std::uint64_t, net::Digest> host_digests;
    std::map<std::uint64_t, net::Digest> joiner_digests;
    m.host->match()->set_tick_observer([&](const NetworkMatch& match, const network_session::AcceptedTick& tick) {
        if (match.last_canonical()) host_digests[tick.tick] = *match.last_canonical();
    });
    m.joiner->tick_observer = [&](const NetworkMatch& match, const network_session::AcceptedTick& tick) {
        if (match.last_canonical()) joiner_digests[tick.tick] = *match.last_canonical();
    };
    m.joiner->match()->set_tick_observer(m.joiner->tick_observer);

    Clock::time_point now = Clock::now();
    for (NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
        rt->clock = [&now] { return now; };
        rt->started = now;
    }
    std::vector<std::string> statuses;
    auto frame = [&] {
        now += milliseconds(20);
        for (NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
            frame_logic(*rt);
            if (!rt->status.empty() && (statuses.empty() || statuses.back() != rt->status))
                statuses.push_back(rt->status);
        }
        std::this_thread::sleep_for(milliseconds(1));
    };
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    while (joiner_digests.size() < 64 && m.moving(wait)) frame();
    ASSERT_GE(joiner_digests.size(), 64u) << wait.why();

    // Between two ticks the joiner's wind changes.
    const std::uint64_t changed_at = m.joiner->match()->coordinator().next_tick();
    m.joiner->match()->runtime().core().actors->shared[sim::shared_word::kWind] ^= 0x100;
    while (m.host->captures.empty() && m.moving(wait)) frame();
    ASSERT_EQ(m.host->captures.size(), 1u) << wait.why() << ::testing::PrintToString(statuses);
    EXPECT_EQ(m.host->captures.front().first, kJoiner);
    EXPECT_EQ(std::string(m.host->captures.front().second.begin(), m.host->captures.front().second.begin() + 4),
              "KXDC");
    const auto divergence = m.host->match()->ledger().divergence_of(kJoiner);
    ASSERT_TRUE(divergence);
    EXPECT_GE(divergence->tick, changed_at);

    // The joiner is rebuilt, confirms and plays on in agreement.
    while ((!m.host->recovering.empty() || m.joiner->assembler || m.host->match()->coordinator().paused()) &&
           m.moving(wait))
        frame();
    ASSERT_TRUE(m.host->recovering.empty()) << wait.why() << ::testing::PrintToString(statuses);
    ASSERT_FALSE(m.joiner->match()->divergence());
    EXPECT_NE(std::ranges::find(statuses, "Player 2 rejoined the match."), statuses.end())
        << ::testing::PrintToString(statuses);
    const std::uint64_t rejoined_at = m.joiner->match()->coordinator().next_tick();
    while (m.joiner->match()->coordinator().next_tick() < rejoined_at + 64 && m.moving(wait)) frame();
    ASSERT_GE(m.joiner->match()->coordinator().next_tick(), rejoined_at + 64) << wait.why();
    for (std::uint64_t t = rejoined_at; t < rejoined_at + 64; ++t) {
        ASSERT_TRUE(host_digests.contains(t) && joiner_digests.contains(t)) << t;
        EXPECT_EQ(host_digests[t], joiner_digests[t]) << "tick " << t;
    }
    EXPECT_EQ(m.host->captures.size(), 1u);  // the later reports of the rebuilt joiner agree
}

}  // namespace
}  // namespace handler_rig
}  // namespace kx::client::network_match
