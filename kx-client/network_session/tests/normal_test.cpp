// The bridge over a real runtime of the sample match: the frame window and
// the command check, the owner rule, refusals, the tick agreement, the
// recording and its limits, forfeit frames and the host's check of recovery
// confirmations.
#include "kx/client/network_session/normal.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

#include "session_cluster.hpp"

namespace kx::client::network_session {

// Gives a test the bridge's recorded_ vector by mutable reference, so the recording limit can be
// reached by filling the vector instead of playing that many command frames.
struct NetworkMatchTestAccess {
    static std::vector<net::PeerFrame>& recorded(NetworkMatch& m) { return m.recorded_; }
};

namespace {

using namespace testing;
namespace key = hotseat_match::runtime::key;
using Kind = net::Error::Kind;

// Wraps a lockstep error kind as a bridge error, so a test compares whole error values and not
// just kinds.
NetworkMatchError net_of(Kind kind) { return NetworkMatchError::of(kind); }

// A host alone with the computer team, started.
Cluster solo(std::vector<net::PeerId> peers = {net::kHostPeer}, std::uint8_t delay = 1) {
    // The checks here are EXPECT because gtest's ASSERT macros need a function that returns void.
    // The peer list must start with the host: Cluster::host() is the first machine joined. Start
    // comes last, because the barrier collects a ready statement from the machines that have
    // joined by then.
    auto prepared = prepare_sample();
    EXPECT_TRUE(prepared) << prepared.error().to_string();
    auto config = prepared->offer(sample_choices(peers, delay));
    EXPECT_TRUE(config) << config.error().to_string();
    Cluster cluster(*config);
    for (net::PeerId peer : peers) cluster.join(peer);
    cluster.start();
    return cluster;
}

// Team 1 is the person's team, the same test Cluster::make_frames uses before it asks for
// commands. Between turns active() is empty and this gives false.
bool human_turn(const NetworkMatch& m) {
    const auto owner = m.runtime().core().state.turn.active();
    return owner && owner->team == 1;
}

// Ticks until the person's team has its turn.
void run_to_human_turn(Cluster& cluster) {
    // The bound of 5000 ticks turns a match that never reaches the turn into a failure instead of
    // a hang. A failed ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < 5000 && !human_turn(*cluster.host().match); ++i) ASSERT_TRUE(cluster.step());
    ASSERT_TRUE(human_turn(*cluster.host().match));
}

TEST(NetworkMatchBridge, FramesKeepTheWindowAndTheCommandRules) {
    Cluster cluster = solo({net::kHostPeer}, 2);
    const NetworkMatch& m = *cluster.host().match;
    // With an input delay of 2 the window runs from t + 2 to t + 31, both included. For t = 0,
    // ticks 1 and 32 are refused, 2 and 31 are accepted.
    const std::uint64_t t = m.coordinator().next_tick();
    const std::vector<Action> nine(9, Action::of(ActionKind::SkipTurn));
    // The tick is the first one inside the window, so the number of commands is what gets refused
    // here.
    EXPECT_EQ(m.make_frame_at(t + 2, nine).error(), net_of(Kind::Bounds));
    EXPECT_EQ(m.make_frame_at(t + 1, {}).error(), net_of(Kind::OutOfWindow));
    EXPECT_EQ(m.make_frame_at(t + 32, {}).error(), net_of(Kind::OutOfWindow));
    EXPECT_TRUE(m.make_frame_at(t + 31, {}));
    EXPECT_TRUE(m.make_frame_at(t + 2, {}));

    // Actions a peer may not put in a frame. The pause key is refused both as a press and as a
    // release, although the same two action kinds pass for another key such as kLeft. No turn has
    // begun yet, so the answer also shows that the command check speaks before the missing turn
    // does.
    struct Case {
        const char* name;
        Action action;
    };
    for (const Case& c : {Case{"pause", Action::of(ActionKind::Pause, 1)}, Case{"draw", Action::of(ActionKind::Draw)},
                          Case{"sudden death", Action::of(ActionKind::SuddenDeath)},
                          Case{"base visit", Action{ActionKind::EnvironmentBase, {}, std::nullopt}},
                          Case{"pause key", Action::of(ActionKind::ControlPress, key::kPause)},
                          Case{"pause key up", Action::of(ActionKind::ControlRelease, key::kPause)}}) {
        const std::vector<Action> one{c.action};
        auto frame = m.make_frame_at(t + 2, one);
        ASSERT_FALSE(frame) << c.name;
        EXPECT_EQ(frame.error(), NetworkMatchError::not_peer_command()) << c.name;
        EXPECT_EQ(frame.error().to_string(), std::string(kNotPeerCommandText));
    }

    // Raw bytes that do not decode give an error of kind Replay, distinct from not_peer_command,
    // which is for a well-formed action of the wrong sort. The skip packet is refused with one
    // byte added and accepted without it, so the whole packet must be used up.
    std::vector<std::uint8_t> long_packet(18, 0);
    EXPECT_EQ(check_peer_command(long_packet).error().kind, NetworkMatchError::Kind::Replay);
    auto skip = Action::of(ActionKind::SkipTurn).encode_packet();
    ASSERT_TRUE(skip);
    std::vector<std::uint8_t> trailing = *skip;
    trailing.push_back(0);
    EXPECT_EQ(check_peer_command(trailing).error().kind, NetworkMatchError::Kind::Replay);
    EXPECT_EQ(check_peer_command(std::vector<std::uint8_t>{0xEE}).error().kind, NetworkMatchError::Kind::Replay);
    EXPECT_TRUE(check_peer_command(*skip));
}

TEST(NetworkMatchBridge, FramesClaimTheEnginesTurnOnlyWhileOneIsActive) {
    Cluster cluster = solo();
    const NetworkMatch& m = *cluster.host().match;
    // Right after the start barrier no team has its turn yet; the checks before run_to_human_turn
    // depend on that.
    ASSERT_FALSE(m.runtime().core().state.turn.active());
    const std::vector<Action> skip{Action::of(ActionKind::SkipTurn)};
    auto idle = m.make_frame_at(m.coordinator().next_tick() + 1, {});
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->claim);
    // Commands with no turn to claim: the frame cannot carry them.
    EXPECT_FALSE(m.make_frame_at(m.coordinator().next_tick() + 1, skip));

    run_to_human_turn(cluster);
    const auto& turn = m.runtime().core().state.turn;
    // Even during a turn a frame without commands carries no claim; only commands need an owner.
    EXPECT_FALSE(m.make_frame_at(m.coordinator().next_tick() + 1, {})->claim);
    auto frame = m.make_frame_at(m.coordinator().next_tick() + 1, skip);
    ASSERT_TRUE(frame) << frame.error().to_string();
    ASSERT_TRUE(frame->claim);
    EXPECT_EQ(frame->claim->turn, turn.revision);
    EXPECT_EQ(frame->claim->team, 1);
    // The claim counts kelbo from 0 and the engine from 1, so the engine's 1 is claimed as 0. The
    // team number is carried over unshifted.
    EXPECT_EQ(frame->claim->kelbo, turn.active()->kelbo - 1);
}

TEST(NetworkMatchBridge, CommandsAreAdmittedRefusedOrSkippedAndTheTickRunsOn) {
    Cluster cluster = solo();
    run_to_human_turn(cluster);
    NetworkMatch& m = *cluster.host().match;
    // The runtime has no ordinal before its first input; 0 then serves as the base for the later
    // comparison.
    const std::uint64_t ordinal_before = m.runtime().last_input_ordinal().value_or(0);

    // One frame with a key press, a weapon the runtime refuses and a release.
    cluster.set_commands([](std::uint64_t, bool) {
        return std::vector<Action>{Action::of(ActionKind::ControlPress, key::kLeft),
                                   Action::of(ActionKind::SelectWeapon, 200),
                                   Action::of(ActionKind::ControlRelease, key::kLeft)};
    });
    const std::uint64_t before = m.runtime().committed_tick();
    // With a delay of 1 and next tick T, this step runs T and queues the commands for T + 1.
    // Clearing them straight after keeps them to a single frame. The loop below then steps until a
    // tick reports decisions, since each step replaces the previous list.
    ASSERT_TRUE(cluster.step());
    cluster.set_commands({});
    while (cluster.last_decisions().empty() && cluster.step()) {}
    const auto& decisions = cluster.last_decisions();
    ASSERT_EQ(decisions.size(), 3u);
    EXPECT_EQ(decisions[0].decision.kind, CommandDecision::Kind::Accepted);
    EXPECT_EQ(decisions[1].decision,
              (CommandDecision{CommandDecision::Kind::Refused, "Replay weapon selector is invalid."}));
    // The index is the command's place in its frame, counted from 0. A refused command does not
    // stop the ones after it: the release at index 2 is still accepted.
    EXPECT_EQ(decisions[1].index, 1u);
    EXPECT_EQ(decisions[2].decision.kind, CommandDecision::Kind::Accepted);
    EXPECT_GT(m.runtime().committed_tick(), before);
    // Three commands but two ordinals: the refused weapon choice uses none.
    EXPECT_EQ(m.runtime().last_input_ordinal(), ordinal_before + 2);

    // A frame made in an earlier turn of the same seat: each command
    // NotOwner, no text (the lockstep itself refuses claims of other seats).
    ASSERT_TRUE(human_turn(m));
    net::Coordinator& c = m.coordinator();
    const auto& turn = m.runtime().core().state.turn;
    auto skip = Action::of(ActionKind::SkipTurn).encode_packet();
    auto packet = *net::CommandPacket::of(*skip);
    // The frame is built through the coordinator because make_frame_at would claim the current
    // turn. Team and kelbo are right and only the revision is one behind, so the lockstep lets the
    // frame through and the bridge has to refuse its commands.
    auto wrong = c.frame_at(net::kHostPeer, c.next_tick() + 1,
                            net::FrameClaim{turn.revision - 1, 1, static_cast<std::uint8_t>(turn.active()->kelbo - 1)},
                            {packet, packet});
    ASSERT_TRUE(wrong) << wrong.error().to_string();
    ASSERT_TRUE(m.place_input(net::kHostPeer, *wrong));
    // The first step runs the tick before the frame's, the second runs the frame's own tick and
    // yields its two decisions.
    ASSERT_TRUE(cluster.step());
    ASSERT_TRUE(cluster.step());
    ASSERT_EQ(cluster.last_decisions().size(), 2u);
    for (const FrameDecision& d : cluster.last_decisions())
        EXPECT_EQ(d.decision, (CommandDecision{CommandDecision::Kind::NotOwner, {}}));
    // Had either skip been carried out, the turn would have ended.
    EXPECT_TRUE(human_turn(m));

    // Without the checked network owner every command is refused unchanged.
    m.runtime().set_network_controlled(false);
    cluster.set_commands(
        [](std::uint64_t, bool) { return std::vector<Action>{Action::of(ActionKind::ControlPress, key::kLeft)}; });
    // One step to queue the command, the next to run it. Both must succeed: the missing owner
    // refuses the command, not the tick.
    ASSERT_TRUE(cluster.step());
    cluster.set_commands({});
    ASSERT_TRUE(cluster.step());
    ASSERT_EQ(cluster.last_decisions().size(), 1u);
    EXPECT_EQ(cluster.last_decisions()[0].decision,
              (CommandDecision{CommandDecision::Kind::Refused, std::string(kNoCheckedOwnerText)}));
}

TEST(NetworkMatchBridge, ABatchForAnotherTickStopsTheSessionWithoutRunning) {
    Cluster cluster = solo();
    NetworkMatch& m = *cluster.host().match;
    // The batch is driven by hand here, since Cluster::step counts a refused accept_tick as a test
    // failure. The frame is for tick 1, the earliest that a delay of 1 allows, while the batch
    // agreed is tick 0.
    auto frame = m.make_frame_at(1, {});
    ASSERT_TRUE(m.queue_frame(net::kHostPeer, *frame));
    auto batch = m.coordinator().prepare_tick();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(m.runtime().step_tick(false));  // the engine ran ahead of the lockstep
    const std::uint64_t engine_tick = m.runtime().committed_tick();
    auto accepted = m.accept_tick(net::kHostPeer, *batch);
    ASSERT_FALSE(accepted);
    EXPECT_EQ(accepted.error().to_string(), std::string(kTickDisagreeText));
    EXPECT_EQ(m.coordinator().phase(), net::Coordinator::Phase::Ended);
    EXPECT_EQ(m.coordinator().end_reason(), net::EndReason::Disagreement);
    // Neither side moves on a disagreement: the runtime keeps the tick it had and the lockstep
    // still waits for tick 0.
    EXPECT_EQ(m.runtime().committed_tick(), engine_tick);
    EXPECT_EQ(m.coordinator().next_tick(), 0u);
}

TEST(NetworkMatchBridge, ATickTheRuntimeDoesNotCommitStopsTheSession) {
    Cluster cluster = solo();
    cluster.run_to(5);
    NetworkMatch& m = *cluster.host().match;
    // A local runtime out of focus runs no tick.
    m.runtime().set_network_controlled(false);
    // Both switches are needed: the focus flag holds back a runtime only while it is not network
    // controlled.
    m.runtime().set_focus_flag(false);
    auto frame = m.make_frame_at(m.coordinator().next_tick() + 1, {});
    ASSERT_TRUE(m.queue_frame(net::kHostPeer, *frame));
    auto batch = m.coordinator().prepare_tick();
    ASSERT_TRUE(batch);
    auto accepted = m.accept_tick(net::kHostPeer, *batch);
    ASSERT_FALSE(accepted);
    EXPECT_EQ(accepted.error().to_string(), std::string(kNotCommittedText));
    EXPECT_EQ(m.coordinator().end_reason(), net::EndReason::Disagreement);
    // Ticks 0 to 4 ran, and the failed tick 5 is not counted as done. The ended session then
    // prepares no further batch.
    EXPECT_EQ(m.coordinator().next_tick(), 5u);
    EXPECT_FALSE(m.coordinator().prepare_tick());
}

// A live match files a checkpoint tick at the next frame, as it does a report
// tick; a recovery snapshot taken before then still lists the checkpoint,
// and is the one a match filing every checkpoint at once gives.
TEST(NetworkMatchBridge, ARecoverySnapshotHoldsTheCheckpointsOfDeferredTicks) {
    Cluster at_once = solo();
    Cluster live = solo();
    // Must follow the start, as it only reaches machines already joined. Reports then go out
    // before steps 0, 12, 24 and so on up to 240; the next would be 252, so tick 249 is still
    // unfiled when the snapshot is taken.
    live.defer_reports(12);
    at_once.run_to(250);  // tick 249, the first checkpoint, ran last
    live.run_to(250);
    ASSERT_EQ(at_once.host().match->checkpoints().size(), 1u);
    auto expected = at_once.host().match->recovery_snapshot();
    auto got = live.host().match->recovery_snapshot();
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(got->checkpoints, expected->checkpoints);
    EXPECT_TRUE(*got == *expected);
}

TEST(NetworkMatchBridge, RecordsCheckpointsAndDropsTheRecordingAtItsLimit) {
    Cluster cluster = solo();
    cluster.run_to(251);
    NetworkMatch& m = *cluster.host().match;
    ASSERT_EQ(m.checkpoints().size(), 1u);
    EXPECT_EQ(m.checkpoints()[0].tick, 249u);
    // Between report ticks the last ticks' digests may still be taken.
    ASSERT_TRUE(m.file_digests());
    // Ticks 0 to 250 make 251 entries. The digests are filed first because the ring may lag behind
    // the ticks already run.
    EXPECT_EQ(m.capture_ring().size(), 251u);

    // The recorded frames full: the next command frame drops the recording
    // for good, while the ring goes on.
    auto& recorded = NetworkMatchTestAccess::recorded(m);
    // The conditional yields a copy of the front frame, so assign does not read from an element it
    // is replacing. The frames' content does not matter here, only their number.
    recorded.assign(net::kMaxRecordedFrames, recorded.empty() ? net::PeerFrame{} : recorded.front());
    run_to_human_turn(cluster);
    cluster.set_commands([](std::uint64_t, bool) { return std::vector<Action>{Action::of(ActionKind::AimUp)}; });
    ASSERT_TRUE(cluster.step());
    cluster.set_commands({});
    // The command was queued by the step before; this one runs it and meets the full recording.
    ASSERT_TRUE(cluster.step());
    EXPECT_TRUE(m.capture_dropped());
    EXPECT_TRUE(m.recorded_frames().empty());
    EXPECT_TRUE(m.checkpoints().empty());
    // Without the recorded frames and checkpoints there is nothing to recover from, so the
    // snapshot is refused with an error and not given half empty.
    EXPECT_EQ(m.recovery_snapshot().error(), net_of(Kind::Exhausted));
    ASSERT_TRUE(m.file_digests());
    const std::size_t ring = m.capture_ring().size();
    // Another 250 ticks, as many as the first checkpoint took to appear, and still none is filed.
    // The ring grows by the same 250 until it holds kCaptureRingTicks.
    cluster.run_to(m.coordinator().next_tick() + 250);
    EXPECT_TRUE(m.checkpoints().empty());
    ASSERT_TRUE(m.file_digests());
    EXPECT_EQ(m.capture_ring().size(), std::min<std::size_t>(ring + 250, net::kCaptureRingTicks));
}

TEST(NetworkMatchBridge, ForfeitFramesSurrenderOnlyOnThePeersTurn) {
    auto prepared = prepare_sample();
    ASSERT_TRUE(prepared);
    auto choices = sample_choices({net::kHostPeer, kJoiner});
    // Gives the first seat to the joiner, so the person's turn belongs to the peer that forfeits.
    choices.seats[0] = net::Controller::of_peer(kJoiner);
    auto config = prepared->offer(choices);
    ASSERT_TRUE(config) << config.error().to_string();
    Cluster cluster(*config);
    cluster.join(net::kHostPeer);
    cluster.join(kJoiner);
    cluster.start();
    cluster.control(net::control::PeerForfeited{kJoiner});
    NetworkMatch& m = *cluster.host().match;
    // The host has not forfeited, so no frame may be made in its name.
    EXPECT_EQ(m.forfeit_frame(net::kHostPeer).error(), net_of(Kind::UnauthenticatedPeer));

    bool surrendered = false;
    // Cluster::step makes no frames for a forfeited peer, so the joiner's frame is queued before
    // each step. It stays empty without a claim until the joiner's turn, then carries the
    // surrender, which ends the match and with it this loop.
    for (int i = 0; i < 5000 && m.coordinator().phase() == net::Coordinator::Phase::Running; ++i) {
        auto frame = m.forfeit_frame(kJoiner);
        ASSERT_TRUE(frame) << frame.error().to_string();
        EXPECT_EQ(frame->commands.empty(), !human_turn(m));
        EXPECT_EQ(frame->claim.has_value(), human_turn(m));
        surrendered = surrendered || !frame->commands.empty();
        ASSERT_TRUE(m.queue_frame(kJoiner, *frame));
        ASSERT_TRUE(cluster.step());
    }
    EXPECT_TRUE(surrendered);
    EXPECT_EQ(m.coordinator().end_reason(), net::EndReason::MatchOver);
    EXPECT_TRUE(m.runtime().core().state.turn.outcome);
}

TEST(NetworkMatchBridge, TheHostRefusesEachWrongRecoveryConfirm) {
    Cluster cluster = solo({net::kHostPeer, kJoiner});
    cluster.run_to(20);
    cluster.control(net::control::PeerDiverged{kJoiner, 10});
    NetworkMatch& host = *cluster.host().match;
    NetworkMatch& joiner = *cluster.machine(kJoiner).match;
    auto good = joiner.recovery_confirm();
    ASSERT_TRUE(good);
    // The host checks the digest against its own, so the valid confirm takes the host's. Each case
    // below then spoils one thing in an otherwise acceptable message.
    good->digest = *host.session_digest();

    struct Case {
        const char* name;
        std::function<void(net::Message::RecoveryConfirm&, net::PeerId&)> change;
        Kind error;
    };
    // The "sender" case changes only who delivers the confirm, while "not interrupted" changes the
    // sender and the named peer together, so that they agree and only the interruption is lacking.
    const std::vector<Case> cases{
        {"session", [](auto& c, auto&) { c.session[0] ^= 1; }, Kind::SessionMismatch},
        {"revision", [](auto& c, auto&) { c.revision += 1; }, Kind::RevisionMismatch},
        {"sender", [](auto&, auto& from) { from = 3; }, Kind::UnauthenticatedPeer},
        {"not interrupted", [](auto& c, auto& from) { c.peer = from = net::kHostPeer; }, Kind::UnauthenticatedPeer},
        {"tick", [](auto& c, auto&) { c.tick += 1; }, Kind::Sequence},
        {"digest", [](auto& c, auto&) { c.digest[5] ^= 1; }, Kind::Desynchronized},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the changes do not add up.
        auto confirm = *good;
        net::PeerId from = kJoiner;
        c.change(confirm, from);
        EXPECT_EQ(host.accept_recovery_confirm(from, confirm).error(), net_of(c.error)) << c.name;
    }
    EXPECT_EQ(joiner.accept_recovery_confirm(kJoiner, *good).error(), net_of(Kind::HostOnly));
    // Comes last on purpose: it shows that the refusals left the host still waiting for a confirm
    // it can accept.
    EXPECT_TRUE(host.accept_recovery_confirm(kJoiner, *good));
}

}  // namespace
}  // namespace kx::client::network_session
