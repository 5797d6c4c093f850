// Whole network matches of the sample folder between machines in one
// process: a host, a player with the person's team and a player without a
// seat, each with its own runtime, play to the match's outcome with equal
// digests at every tick. A state change made on one player between two
// ticks is latched, captured, and mended by recovery from the host's
// snapshot; a spectator joins by recovery in the middle of the match.
#include <map>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/net/recovery.hpp"
#include "kx/sim/prepared_control.hpp"

#include "session_cluster.hpp"

namespace kx::client::network_session {
namespace {

using namespace testing;

inline constexpr net::PeerId kSeatless = 3;
inline constexpr std::uint64_t kMatchBound = 40'000;

// The person walks now and then and ends some turns early.
std::vector<Action> person(std::uint64_t t, bool) {
    if (t % 60 == 0) return {Action::of(ActionKind::ControlPress, 1)};
    if (t % 60 == 15) return {Action::of(ActionKind::ControlRelease, 1)};
    if (t % 300 == 200) return {Action::of(ActionKind::SkipTurn)};
    return {};
}

Cluster three_machines() {
    auto prepared = prepare_sample();
    EXPECT_TRUE(prepared) << prepared.error().to_string();
    auto choices = sample_choices({net::kHostPeer, kJoiner, kSeatless});
    choices.seats[0] = net::Controller::of_peer(kJoiner);
    auto config = prepared->offer(choices);
    EXPECT_TRUE(config) << config.error().to_string();
    Cluster cluster(*config);
    for (net::PeerId peer : config->peers) cluster.join(peer);
    cluster.start();
    cluster.set_commands(person);
    return cluster;
}

// `mended`: a peer that diverged and was rebuilt, whose old divergence the
// other players' ledgers keep.
void play_out(Cluster& cluster, std::optional<net::PeerId> mended = std::nullopt) {
    cluster.run_to(kMatchBound);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const NetworkMatch& host = *cluster.host().match;
    ASSERT_EQ(host.coordinator().end_reason(), net::EndReason::MatchOver)
        << "no outcome by tick " << host.coordinator().next_tick();
    const auto final_digest = host.canonical_digest();
    ASSERT_TRUE(final_digest);
    for (Machine& m : cluster.machines()) {
        EXPECT_EQ(m.match->coordinator().next_tick(), host.coordinator().next_tick()) << m.id;
        EXPECT_EQ(m.match->coordinator().end_reason(), net::EndReason::MatchOver) << m.id;
        EXPECT_EQ(m.match->canonical_digest(), final_digest) << m.id;
        EXPECT_EQ(m.match->session_digest(), host.session_digest()) << m.id;
        EXPECT_FALSE(m.match->divergence()) << m.id;
        for (const net::Divergence& d : m.found) EXPECT_EQ(d.peer, mended) << m.id;
    }
}

// The tick digest reuses the runtime's cache and the last snapshot's
// storage: after every blast that changes the landscape it is still the
// SHA-256 of a projection made from scratch.
TEST(NetworkLoopbackMatch, ThreeMachinesPlayTheSampleMatchToItsOutcome) {
    Cluster cluster = three_machines();
    std::size_t accepted = 0;
    std::size_t blasts = 0;
    std::vector<std::uint8_t> terrain = cluster.host().match->runtime().core().terrain.mask_bits;
    cluster.host().match->set_tick_observer([&](const NetworkMatch& m, const AcceptedTick& tick) {
        for (const FrameDecision& d : tick.decisions) accepted += d.decision.kind == CommandDecision::Kind::Accepted;
        const auto& now = m.runtime().core().terrain.mask_bits;
        if (now == terrain) return;
        terrain = now;
        ++blasts;
        auto fresh = m.runtime().encode_snapshot(nullptr);
        ASSERT_TRUE(fresh) << fresh.error();
        EXPECT_EQ(m.last_canonical(), base::Sha256::digest(fresh->bytes)) << "tick " << tick.tick;
    });
    play_out(cluster);
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(blasts, 0u) << "the landscape took no blasts";
}

// The bridge writes each tick's state and files its digest later: every
// digest it reports, and every one its capture ring keeps, is still the one
// taken at once from the state the tick left, as `canonical_digest` and
// `session_digest` take it.
TEST(NetworkLoopbackMatch, ReportsTheDigestOfEachTicksOwnState) {
    Cluster cluster = three_machines();
    std::map<std::uint64_t, net::Digest> canonical;
    std::map<std::uint64_t, net::Digest> session;
    std::vector<net::HashReport> reports;
    cluster.on_host_tick([&](const NetworkMatch& host, const AcceptedTick& tick) {
        auto now = host.canonical_digest();
        auto whole = host.session_digest();
        ASSERT_TRUE(now && whole);
        canonical[tick.tick] = *now;
        session[tick.tick] = *whole;
        if (tick.report) reports.push_back(*tick.report);
    });
    play_out(cluster);
    const std::uint64_t ticks = cluster.host().match->coordinator().next_tick();
    ASSERT_EQ(reports.size(), ticks / net::kReportInterval);
    for (const net::HashReport& report : reports)
        for (std::size_t i = 0; i < report.digests.size(); ++i)
            ASSERT_EQ(report.digests[i], session[report.first + i]) << "tick " << report.first + i;
    NetworkMatch& host = *cluster.host().match;
    ASSERT_TRUE(host.file_digests());
    EXPECT_EQ(host.last_canonical(), canonical[ticks - 1]);
    const auto kept = host.capture_ring().between(ticks - net::kCaptureRingTicks, ticks - 1);
    ASSERT_EQ(kept.size(), net::kCaptureRingTicks);
    for (const net::CapturedTick& t : kept) {
        ASSERT_EQ(t.canonical_digest, canonical[t.tick]) << "tick " << t.tick;
        ASSERT_EQ(t.session_digest, session[t.tick]) << "tick " << t.tick;
    }
}

// Report ticks filed at the start of the next frame of twelve ticks, their
// digests hashed meanwhile: every report still goes out once, in tick order,
// holding the digests of its own ticks' states, and the other players
// compare every one of them.
TEST(NetworkLoopbackMatch, ReportsFiledAtTheNextFrameCarryTheSameDigests) {
    Cluster cluster = three_machines();
    cluster.defer_reports(12);
    std::map<std::uint64_t, net::Digest> session;
    std::vector<net::HashReport> reports;
    cluster.on_host_tick([&](const NetworkMatch& host, const AcceptedTick& tick) {
        auto whole = host.session_digest();
        ASSERT_TRUE(whole);
        session[tick.tick] = *whole;
        EXPECT_EQ(tick.report_deferred, (tick.tick + 1) % net::kReportInterval == 0 && !tick.report) << tick.tick;
    });
    cluster.on_host_report([&](const net::HashReport& report) { reports.push_back(report); });
    play_out(cluster);
    cluster.send_due_reports();
    const std::uint64_t ticks = cluster.host().match->coordinator().next_tick();
    ASSERT_EQ(reports.size(), ticks / net::kReportInterval);
    for (std::size_t r = 0; r < reports.size(); ++r) {
        ASSERT_EQ(reports[r].first, r * net::kReportInterval);
        ASSERT_EQ(reports[r].digests.size(), net::kReportInterval);
        for (std::size_t i = 0; i < reports[r].digests.size(); ++i)
            ASSERT_EQ(reports[r].digests[i], session[reports[r].first + i]) << "tick " << reports[r].first + i;
    }
    const std::uint64_t last_reported = reports.size() * net::kReportInterval - 1;
    for (const net::PeerId peer : {kJoiner, kSeatless}) {
        const NetworkMatch& m = *cluster.machine(peer).match;
        EXPECT_EQ(m.ledger().agreed_through_of(net::kHostPeer), last_reported) << peer;
        EXPECT_EQ(cluster.host().match->ledger().agreed_through_of(peer), last_reported) << peer;
    }
}

// The host's snapshot through its chunks and the receiver's assembler.
net::RecoverySnapshot transferred(NetworkMatch& host, const net::SessionConfig& config) {
    auto snapshot = host.recovery_snapshot();
    EXPECT_TRUE(snapshot) << snapshot.error().to_string();
    auto chunks = snapshot->chunks();
    EXPECT_TRUE(chunks);
    net::RecoveryAssembler assembler;
    std::optional<net::RecoverySnapshot> out;
    for (const net::RecoveryChunk& chunk : *chunks) {
        auto got = assembler.accept(config, config.host, chunk);
        EXPECT_TRUE(got) << got.error().to_string();
        if (got && *got) out = std::move(**got);
    }
    EXPECT_TRUE(out);
    return out ? *out : net::RecoverySnapshot{};
}

TEST(NetworkLoopbackMatch, ADivergedPlayerIsCapturedRecoveredAndASpectatorJoinsLate) {
    Cluster cluster = three_machines();
    cluster.run_to(600);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // Between two ticks the seatless player's wind changes.
    Machine& lost = cluster.machine(kSeatless);
    const std::uint64_t changed_at = lost.match->coordinator().next_tick();
    lost.match->runtime().core().actors->shared[sim::shared_word::kWind] ^= 0x100;
    cluster.expect_divergence();
    for (int i = 0; i < 64 && (cluster.host().found.empty() || !lost.match->divergence()); ++i)
        ASSERT_TRUE(cluster.step());
    ASSERT_EQ(cluster.host().found.size(), 1u);
    const net::Divergence divergence = cluster.host().found.front();
    EXPECT_EQ(divergence.peer, kSeatless);
    EXPECT_EQ(divergence.tick, changed_at);
    // The player latched the host's divergence at the same tick.
    ASSERT_TRUE(lost.match->divergence());
    EXPECT_EQ(lost.match->divergence()->tick, changed_at);
    EXPECT_EQ(lost.match->divergence()->peer, net::kHostPeer);

    NetworkMatch& host = *cluster.host().match;
    auto capture = host.desync_capture(divergence);
    ASSERT_TRUE(capture) << capture.error().to_string();
    ASSERT_FALSE(capture->ticks.empty());
    EXPECT_EQ(capture->ticks.back().tick, changed_at);
    EXPECT_EQ(capture->agreed_through, changed_at - 1);
    EXPECT_TRUE(capture->encode());

    // The host stops the session, the player rebuilds from the snapshot and
    // confirms, and the host lets it back in.
    cluster.control(net::control::PeerDiverged{kSeatless, divergence.tick});
    const net::RecoverySnapshot snapshot = transferred(host, cluster.config());
    auto rebuilt = PreparedNetworkMatch::recover(std::move(*prepare_sample()), cluster.config(), kSeatless, snapshot);
    ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
    auto confirm = rebuilt->recovery_confirm();
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(host.accept_recovery_confirm(kSeatless, *confirm));
    lost.match = std::move(*rebuilt);
    lost.found.clear();
    cluster.control(net::control::PeerRestored{kSeatless});
    cluster.control(net::control::Pause{false});
    cluster.host().found.clear();
    cluster.resume_comparison();

    cluster.run_to(1500);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // A spectator joins by recovery from the host's snapshot.
    auto watcher = PreparedNetworkMatch::recover(std::move(*prepare_sample()), cluster.config(), kSpectator,
                                                 transferred(host, cluster.config()));
    ASSERT_TRUE(watcher) << watcher.error().to_string();
    cluster.machines().push_back(Machine{kSpectator, true, std::move(*watcher), {}, 0, {}});
    play_out(cluster, kSeatless);
}

}  // namespace
}  // namespace kx::client::network_session
