// The prepared network match: its identity, the offers and joins it checks,
// and recovery from the host's snapshot of a real sample match.
#include "kx/client/network_session/identity.hpp"

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"

#include "session_cluster.hpp"

namespace kx::client::network_session {
namespace {

using namespace testing;
using Kind = net::Error::Kind;

// The identity is checked against literals, so a deliberate change of a rule value or version has
// to be repeated here.
TEST(PreparedNetworkMatch, ItsIdentityIsTheMatchsRulesResourcesAndInitialState) {
    auto prepared = prepare_sample();
    ASSERT_TRUE(prepared) << prepared.error().to_string();
    const MatchIdentity& id = prepared->identity();
    // The nine rule values 1, 128, 8192, 4096, 256, 4, 50, 1, 0 as 32-bit
    // little-endian words.
    const std::uint8_t words[36] = {1, 0, 0, 0, 128, 0, 0,  0, 0, 0x20, 0, 0, 0, 0x10, 0, 0, 0, 1,
                                    0, 0, 4, 0, 0,   0, 50, 0, 0, 0,    1, 0, 0, 0,    0, 0, 0, 0};
    // The digest covers the raw 36 bytes, so order and width count as much as the values: 8192 is
    // 0x2000 and goes in as 0, 0x20, 0, 0. Swapping two unequal words gives another digest.
    EXPECT_EQ(id.rules.rules_digest, base::Sha256::digest(words));
    EXPECT_EQ(id.rules.protocol_version, 11);
    EXPECT_EQ(id.rules.rules_version, 27u);
    EXPECT_EQ(id.rules.snapshot_version, 37u);
    EXPECT_EQ(id.rules.ai_policy_version, 1);
    ASSERT_EQ(id.assets.size(), 1u);
    EXPECT_EQ(id.assets[0].kind, 1);
    EXPECT_EQ(id.assets[0].length, 32u);
    // Seat 0 is a person's and seat 1 a computer's with skill 100. The offer test below departs
    // from this plan one seat at a time.
    EXPECT_EQ(id.seats, (std::vector<SeatIdentity>{{false, 0}, {true, 100}}));
    EXPECT_EQ(id.seed, sample_start().start->identity.seed);
    EXPECT_TRUE(prepared->runtime().network_controlled());
    // This holds while the runtime has executed no tick, as its snapshot is encoded here and not
    // when the identity was made.
    EXPECT_EQ(id.initial_state, base::Sha256::digest(prepared->runtime().encode_snapshot(nullptr)->bytes));

    // A second preparation of the same start has the same identity.
    EXPECT_EQ(prepare_sample()->identity(), id);
}

TEST(PreparedNetworkMatch, AMissionIsNoNetworkMatch) {
    // The start is copied before its flag is set, so the mission mark stays off the object that
    // sample_start returned.
    auto start = std::make_shared<hotseat_match::preparation::PreparedHotseatStart>(*sample_start().start);
    start->mission = true;
    auto prepared = PreparedNetworkMatch::prepare(PreparedWorld{start, PreparedWorld::kLocal});
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().to_string(), std::string(kMissionNotMultiplayerText));
    // The start is unmarked this time and the world's kind alone says mission. Either sign is
    // enough for a refusal, and both give the same text.
    auto kind = PreparedNetworkMatch::prepare(PreparedWorld{sample_start().start, PreparedWorld::kMission});
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error().to_string(), std::string(kMissionNotMultiplayerText));
}

TEST(PreparedNetworkMatch, OffersAndJoinsCheckSeatsSeedAndRules) {
    auto prepared = prepare_sample();
    ASSERT_TRUE(prepared);
    auto choices = sample_choices({1, 2});
    auto config = prepared->offer(choices);
    ASSERT_TRUE(config) << config.error().to_string();
    EXPECT_EQ(config->tick_rate, 50);
    EXPECT_EQ(config->seed, prepared->identity().seed);

    struct Case {
        const char* name;
        std::function<void(OfferChoices&)> change;
    };
    for (const Case& c :
         {Case{"a person on the computer's seat", [](OfferChoices& o) { o.seats[1] = net::Controller::of_peer(2); }},
          Case{"a computer on the person's seat", [](OfferChoices& o) { o.seats[0] = net::Controller::computer(100); }},
          Case{"another skill", [](OfferChoices& o) { o.seats[1] = net::Controller::computer(40); }},
          Case{"another seat count", [](OfferChoices& o) { o.seats.push_back(net::Controller::computer(100)); }}}) {
        // Starting from the valid choices again keeps the cases apart: one seat change is the
        // whole difference from an offer that was accepted above.
        OfferChoices o = choices;
        c.change(o);
        auto offered = prepared->offer(o);
        ASSERT_FALSE(offered) << c.name;
        EXPECT_EQ(offered.error().to_string(), std::string(kSeatsDifferText)) << c.name;
    }
    // Which peer plays a person's seat is not compared.
    OfferChoices other = choices;
    other.seats[0] = net::Controller::of_peer(2);
    EXPECT_TRUE(prepared->offer(other));

    net::SessionConfig seed = *config;
    // The seats still match here, so the seed alone causes the refusal, though the text is the one
    // used for seats.
    seed.seed += 1;
    EXPECT_EQ(prepared->check_prepared(seed).error().to_string(), std::string(kSeatsDifferText));
    net::SessionConfig rules = *config;
    rules.rules.rules_version += 1;
    // The prepared match is moved into the join, so this has to stay the last use of it. The
    // spectator below prepares a new one.
    auto joined = PreparedNetworkMatch::join(std::move(*prepared), rules, 2);
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error(), NetworkMatchError::of(Kind::RulesMismatch));

    auto spectator = PreparedNetworkMatch::observe(std::move(*prepare_sample()), *config, kSpectator);
    ASSERT_TRUE(spectator) << spectator.error().to_string();
    // A spectator's coordinator is running as soon as observe returns, which is why asking it to
    // be ready is answered with AlreadyStarted.
    EXPECT_EQ(spectator->coordinator().phase(), net::Coordinator::Phase::Running);
    EXPECT_EQ(spectator->ready().error(), NetworkMatchError::of(Kind::AlreadyStarted));
}

// A host with a person's seat played by commands now and then.
Cluster hosted(std::vector<net::PeerId> peers) {
    auto prepared = prepare_sample();
    // The function returns a Cluster, and the ASSERT macros of GoogleTest compile only in
    // functions returning void, so a failure is recorded here without leaving the function.
    EXPECT_TRUE(prepared);
    Cluster cluster(*prepared->offer(sample_choices(peers)));
    for (net::PeerId peer : peers) cluster.join(peer);
    cluster.start();
    cluster.set_commands([](std::uint64_t t, bool) {
        // Presses fall on 0, 40, 80 and so on, with the release 12 later. Below 300 the last press
        // is at 280 and its release at 292, so no press is left open when the recovery test stops.
        if (t % 40 == 0) return std::vector<Action>{Action::of(ActionKind::ControlPress, 1)};
        if (t % 40 == 12) return std::vector<Action>{Action::of(ActionKind::ControlRelease, 1)};
        return std::vector<Action>{};
    });
    return cluster;
}

// Recovery is tried from a host that has not stepped, from one at tick 300, and from two damaged
// copies of the second snapshot. Recovering consumes a prepared match, so each attempt prepares
// its own.
TEST(PreparedNetworkMatch, RecoversFromTickZeroAndChecksEveryCheckpoint) {
    Cluster fresh = hosted({1, 2});
    auto zero = fresh.host().match->recovery_snapshot();
    ASSERT_TRUE(zero) << zero.error().to_string();
    EXPECT_EQ(zero->tick, 0u);
    auto at_zero = PreparedNetworkMatch::recover(std::move(*prepare_sample()), fresh.config(), 2, *zero);
    ASSERT_TRUE(at_zero) << at_zero.error().to_string();
    EXPECT_EQ(at_zero->coordinator().next_tick(), 0u);
    EXPECT_EQ(at_zero->runtime().committed_tick(), 0u);

    Cluster cluster = hosted({1, 2});
    cluster.run_to(300);
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto snapshot = cluster.host().match->recovery_snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().to_string();
    ASSERT_FALSE(snapshot->recorded.empty());
    ASSERT_EQ(snapshot->checkpoints.size(), 1u);
    // Ticks 0 to 299 have run. The checkpoint at 249 closes the first 250 of them, and ticks 250
    // to 299 have none, so an error there would show in the final digest.
    ASSERT_EQ(snapshot->checkpoints[0].tick, 249u);

    // A player rebuilds with a player's ledger, a spectator with an observing one.
    for (net::PeerId local : {net::PeerId{2}, kSpectator}) {
        auto rebuilt = PreparedNetworkMatch::recover(std::move(*prepare_sample()), cluster.config(), local, *snapshot);
        ASSERT_TRUE(rebuilt) << local << ": " << rebuilt.error().to_string();
        EXPECT_EQ(rebuilt->coordinator().next_tick(), 300u);
        EXPECT_EQ(rebuilt->canonical_digest(), cluster.host().match->canonical_digest());
        EXPECT_EQ(rebuilt->session_digest(), cluster.host().match->session_digest());
        auto confirm = rebuilt->recovery_confirm();
        ASSERT_TRUE(confirm);
        // The confirmation carries the session digest, not the canonical one, so it has to equal
        // what the host computes for the same tick.
        EXPECT_EQ(confirm->digest, *cluster.host().match->session_digest());
        const bool player = local != kSpectator;
        // The expected ledger begins at 300, the next tick to execute, and not at 0: the ticks
        // replayed during recovery are not left open for comparison.
        auto expected = player ? net::HashLedger::starting_at(cluster.config(), local, 300)
                               : net::HashLedger::observing(cluster.config(), local, 300);
        EXPECT_EQ(rebuilt->ledger(), *expected) << local;
        EXPECT_EQ(rebuilt->coordinator().local(), local);
    }

    net::RecoverySnapshot broken = *snapshot;
    // Flipping one bit makes the digest differ whatever its value was. The snapshot's final digest
    // stays right, so the failure must come from comparing the checkpoint, and the message names
    // its tick.
    broken.checkpoints[0].digest[0] ^= 1;
    auto diverged = PreparedNetworkMatch::recover(std::move(*prepare_sample()), cluster.config(), 2, broken);
    ASSERT_FALSE(diverged);
    EXPECT_EQ(diverged.error().to_string(), "Recovery diverged from the host checkpoint at tick 249.");
    net::RecoverySnapshot digest = *snapshot;
    // The checkpoint is intact in this copy, so the rebuild gets past tick 249 and fails at the
    // closing comparison, which has its own text.
    digest.canonical_digest[0] ^= 1;
    auto unequal = PreparedNetworkMatch::recover(std::move(*prepare_sample()), cluster.config(), 2, digest);
    ASSERT_FALSE(unequal);
    EXPECT_EQ(unequal.error().to_string(), std::string(kRecoveredDigestText));
}

}  // namespace
}  // namespace kx::client::network_session
