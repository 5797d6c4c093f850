/*
 * Drives several coordinators in one process through the life of a session: ready barrier, agreed
 * ticks, controls and end. Frames are queued on the host, which announces those for tick T + D
 * while tick T executes the ones announced D ticks earlier; the other machines restore, validate
 * and acknowledge the same batch. Equal checkpoint digests then show that the machines hold the
 * same agreed state. T stands for a coordinator's next tick and D for the input delay throughout.
 * Refusals are compared by error kind, and a refused call must leave the coordinator unchanged.
 */
#include "kx/net/coordinator.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"

#include "lockstep_fixture.hpp"

namespace kx::net {
namespace {

using namespace lockstep_testing;

// The result is dereferenced unchecked, so the tick must be one frame_at accepts: at least D and
// below the last representable tick. The coordinator passed in need not be the peer's own.
PeerFrame empty_at(const Coordinator& c, PeerId peer, std::uint64_t tick) { return *c.frame_at(peer, tick, {}, {}); }

// Carries a single command under the peer's own claim. Varying `first` makes packets
// distinguishable, so a test can tell which one ended up at which tick.
PeerFrame command_at(const Coordinator& c, PeerId peer, std::uint64_t tick, std::uint8_t first = 1) {
    return *c.frame_at(peer, tick, claim_of(peer), {command_packet(first)});
}

// The host fills every seated peer's missing frame at `tick` with an empty one.
void fill(Coordinator& host, std::uint64_t tick) {
    // Slots already taken are skipped, because queueing a second empty frame over an empty one
    // would be a Duplicate. Commands placed earlier therefore survive the filling.
    for (PeerId peer : host.seated()) {
        if (!host.queued().contains({tick, peer})) {
            ASSERT_TRUE(host.queue_frame(peer, empty_at(host, peer, tick)));
        }
    }
}

// One agreed tick: the host prepares and applies it, then every other
// machine receives it as bytes, restores, validates and applies it.
TickBatch agree(Coordinator& host, std::vector<Coordinator*> others = {}) {
    auto batch = host.prepare_tick();
    EXPECT_TRUE(batch.has_value()) << outcome(batch);
    if (!batch) return {};
    // The host goes through the same acknowledgement as everyone else; preparing a batch does not
    // by itself move it to the next tick.
    EXPECT_TRUE(host.acknowledge_tick(kHost, *batch));
    for (Coordinator* other : others) {
        TickBatch received = travel(*batch);
        // Executed frames do not travel. The receiver rebuilds them from its own queue, or from
        // the announcement when D is 0, and the result must equal the host's batch.
        EXPECT_TRUE(received.frames.empty());
        if (auto restored = other->restore_work(received)) received = *restored;
        EXPECT_EQ(received, *batch);
        // The streamed text is evaluated only if the expectation fails, so the second call is made
        // for the message alone.
        EXPECT_TRUE(other->validate_tick(kHost, received)) << outcome(other->validate_tick(kHost, received));
        EXPECT_TRUE(other->acknowledge_tick(kHost, received));
    }
    return *batch;
}

// Advances the host (and the others) to tick `to` with empty frames.
void run_to(Coordinator& host, std::uint64_t to, std::vector<Coordinator*> others = {}) {
    while (host.next_tick() < to) {
        // Filling T + D is enough for one step, since prepare_tick announces just that tick. With
        // D = 2, going from 0 to 5 fills ticks 2 to 6 and leaves 5 and 6 pending.
        fill(host, host.next_tick() + host.delay());
        agree(host, others);
    }
}

// A host and two players over one configuration, taken through the start together so that a test
// begins with running coordinators at tick 0.
struct Session {
    explicit Session(std::uint8_t delay)
        : config(session_config(delay)), host(player(config, 1)), p2(player(config, 2)), p3(player(config, 3)) {
        start(host, {&p2, &p3});
    }
    // Members are initialised in declaration order, and the three coordinators are built from this
    // one, so it has to stay first.
    SessionConfig config;
    Coordinator host;
    Coordinator p2;
    Coordinator p3;
};

void apply_everywhere(Session& s, ControlKind kind) {
    // The control takes its sequence and tick from the host, so all three machines must stand at
    // the same tick and have applied the same controls before.
    const Message::Control control = travel(next_control(s.host, kind));
    // The call in the message runs only after a failure, so a control that is accepted is not
    // applied twice.
    ASSERT_TRUE(s.host.accept_control(kHost, control)) << outcome(s.host.accept_control(kHost, control));
    ASSERT_TRUE(s.p2.accept_control(kHost, control));
    ASSERT_TRUE(s.p3.accept_control(kHost, control));
}

// The local id decides which constructor fits: a player must be a listed peer, a spectator must be
// a nonzero id outside the list, and recovery takes either but not the host.
TEST(Coordinator, ConstructorsCheckWhoTheLocalMachineIs) {
    const SessionConfig c = session_config(2);
    SessionConfig broken = c;
    broken.revision = 0;
    struct Case {
        const char* name;
        std::expected<Coordinator, Error> made;
        std::string want;
    };
    const Case cases[] = {
        {"player outside the peers", Coordinator::create(c, 9), kind_name(Kind::UnauthenticatedPeer)},
        {"invalid configuration", Coordinator::create(broken, 1), kind_name(Kind::InvalidConfig)},
        {"spectator among the peers", Coordinator::observe(c, 2), kind_name(Kind::UnauthenticatedPeer)},
        {"spectator 0", Coordinator::observe(c, 0), kind_name(Kind::UnauthenticatedPeer)},
        {"the host recovering", Coordinator::for_recovery(c, 1), kind_name(Kind::HostOnly)},
        {"player", Coordinator::create(c, 2), "ok"},
    };
    for (const Case& k : cases) EXPECT_EQ(outcome(k.made), k.want) << k.name;

    EXPECT_EQ(Coordinator::create(c, 2)->phase(), Coordinator::Phase::AwaitingStart);
    // These three join a session already under way, so they skip the barrier: they begin in
    // Running with every peer counted as ready.
    for (auto made : {Coordinator::observe(c, 9), Coordinator::for_recovery(c, 2), Coordinator::for_recovery(c, 9)}) {
        ASSERT_TRUE(made);
        EXPECT_EQ(made->phase(), Coordinator::Phase::Running);
        EXPECT_EQ(made->ready(), (std::set<PeerId>{1, 2, 3}));
    }
    EXPECT_EQ(Coordinator::create(c, 2)->seated(), (std::vector<PeerId>{1, 2, 3}));
}

TEST(Coordinator, StartBarrierWaitsForEveryPeerOnce) {
    const SessionConfig c = session_config(2);
    Coordinator host = player(c, 1);
    Coordinator p2 = player(c, 2);
    Coordinator p3 = player(c, 3);
    // Each machine builds the message from what it holds locally, here the configuration's own
    // values, so the local comparison succeeds.
    const auto ready_of = [&](const Coordinator& m) { return *m.ready_message(c.rules, c.assets, c.initial_state); };

    EXPECT_EQ(outcome(p2.start_barrier()), kind_name(Kind::HostOnly));
    EXPECT_EQ(outcome(host.start_barrier()), kind_name(Kind::NotReady));
    ASSERT_TRUE(host.accept_ready(1, ready_of(host)));
    ASSERT_TRUE(host.accept_ready(2, ready_of(p2)));
    EXPECT_EQ(outcome(host.accept_ready(2, ready_of(p2))), kind_name(Kind::Duplicate));
    // Peer 3 delivers a message that names peer 2. The sender has to match the peer named inside,
    // or one machine could mark another as ready.
    EXPECT_EQ(outcome(host.accept_ready(3, ready_of(p2))), kind_name(Kind::UnauthenticatedPeer));
    Message::Ready forged = ready_of(p3);
    forged.fingerprint[0] ^= 1;
    EXPECT_EQ(outcome(host.accept_ready(3, forged)), kind_name(Kind::InitialStateMismatch));
    forged = ready_of(p3);
    forged.revision = 5;
    EXPECT_EQ(outcome(host.accept_ready(3, forged)), kind_name(Kind::RevisionMismatch));
    // Refused messages do not count: peer 3 has sent three by now, and the barrier is still
    // waiting for it.
    EXPECT_EQ(outcome(host.start_barrier()), kind_name(Kind::NotReady));
    // Being the host is no shortcut: its own Start is refused until the barrier is complete on its
    // side.
    EXPECT_EQ(outcome(host.accept_start(1, Message::Start{c.session, c.revision, host.fingerprint()})),
              kind_name(Kind::NotReady));

    ASSERT_TRUE(host.accept_ready(3, ready_of(p3)));
    const Message::Start begin = *host.start_barrier();
    // A player must have accepted its own Ready before the Start.
    EXPECT_EQ(outcome(p3.accept_start(1, begin)), kind_name(Kind::NotReady));
    // A player needs only its own Ready here; p3 never hears from peers 1 and 2 before it accepts
    // the Start.
    ASSERT_TRUE(p3.accept_ready(3, ready_of(p3)));
    EXPECT_EQ(outcome(p3.accept_start(2, begin)), kind_name(Kind::HostOnly));
    ASSERT_TRUE(p3.accept_start(1, begin));
    ASSERT_TRUE(host.accept_start(1, begin));
    EXPECT_EQ(host.phase(), Coordinator::Phase::Running);
    EXPECT_EQ(outcome(host.accept_start(1, begin)), kind_name(Kind::AlreadyStarted));
    EXPECT_EQ(outcome(host.accept_ready(2, ready_of(p2))), kind_name(Kind::AlreadyStarted));
    // Once running, even a correct Ready can no longer be built. The last case below uses p2
    // because it is still waiting for the start and so gets as far as comparing assets.
    EXPECT_EQ(outcome(host.ready_message(c.rules, c.assets, c.initial_state)), kind_name(Kind::AlreadyStarted));

    std::vector<AssetIdentity> other_assets = c.assets;
    other_assets[0].length += 1;
    EXPECT_EQ(outcome(p2.ready_message(c.rules, other_assets, c.initial_state)), kind_name(Kind::AssetsMismatch));
}

TEST(Coordinator, DelayZeroRestoresATicksFramesFromItsOwnAnnouncement) {
    Session s(0);
    Coordinator spectator = *Coordinator::observe(s.config, kSpectator);
    ASSERT_TRUE(s.host.queue_frame(1, command_at(s.host, 1, 0)));
    // With D = 0 the current tick is itself open for input, so the command lands on tick 0.
    EXPECT_EQ(*s.host.place_input(2, travel(command_at(s.p2, 2, 0, 9))), 0u);
    ASSERT_TRUE(s.host.queue_frame(3, travel(empty_at(s.p3, 3, 0))));

    const TickBatch batch = agree(s.host, {&s.p2, &s.p3, &spectator});
    // Tick T announces T + 0, so the frames announced and those executed are the same. They are
    // ordered by peer, which puts peer 2's command at index 1.
    EXPECT_EQ(batch.frames, batch.announced);
    ASSERT_EQ(batch.frames.size(), 3u);
    EXPECT_EQ(batch.frames[1].commands, std::vector<CommandPacket>{command_packet(9)});
    EXPECT_TRUE(batch.frames[2].commands.empty());
    // With D = 0 the announced frames are executed at once: nothing stays.
    EXPECT_TRUE(s.p2.queued().empty());
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p2.checkpoint_digest());
    EXPECT_EQ(*s.host.checkpoint_digest(), *spectator.checkpoint_digest());

    // A batch whose executed frames differ from its announcement is refused.
    fill(s.host, 1);
    TickBatch next = *s.host.prepare_tick();
    // Only the executed copy changes; the announcement still holds the empty frame, so the two
    // lists disagree.
    next.frames[0] = command_at(s.host, 1, 1);
    EXPECT_EQ(outcome(s.p2.validate_tick(kHost, next)), kind_name(Kind::Sequence));
}

TEST(Coordinator, DelayAboveZeroExecutesNothingWhileTBelowD) {
    Session s(3);
    // With D = 3 the first tick to have frames is 3, so no frame can be made for tick 2.
    EXPECT_EQ(outcome(s.host.frame_at(2, 2, {}, {})), kind_name(Kind::Sequence));
    std::vector<TickBatch> batches;
    for (std::uint64_t t = 0; t < 4; ++t) {
        fill(s.host, t + 3);
        batches.push_back(agree(s.host, {&s.p2, &s.p3}));
    }
    // Ticks 0, 1 and 2 execute nothing but announce 3, 4 and 5, so by tick 3 the agreed future is
    // full.
    for (std::uint64_t t = 0; t < 3; ++t) {
        EXPECT_TRUE(batches[t].frames.empty()) << t;
        EXPECT_EQ(batches[t].announced.front().tick, t + 3);
    }
    // Tick 3 executes what tick 0 announced.
    EXPECT_EQ(batches[3].frames, batches[0].announced);
    // Before D, a batch carrying frames is out of the window.
    Session early(3);
    fill(early.host, 3);
    TickBatch first = *early.host.prepare_tick();
    first.frames = first.announced;
    EXPECT_EQ(outcome(early.p2.validate_tick(kHost, first)), kind_name(Kind::OutOfWindow));
    // Restoring fails for the same batch, so neither way in lets frames run before tick D.
    EXPECT_FALSE(early.p2.restore_work(first).has_value());
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p3.checkpoint_digest());
}

TEST(Coordinator, FramesAreQueuedOnlyInsideTheWindow) {
    Session s(2);
    run_to(s.host, 5);
    // T = 5, D = 2: the window is ticks 7 to 36.
    EXPECT_EQ(outcome(s.host.queue_frame(2, empty_at(s.p2, 2, 6))), kind_name(Kind::OutOfWindow));
    EXPECT_EQ(outcome(s.host.queue_frame(2, empty_at(s.p2, 2, 37))), kind_name(Kind::OutOfWindow));
    EXPECT_TRUE(s.host.queue_frame(2, empty_at(s.p2, 2, 36)));
    // Placing moves a frame forward only. One beyond the window is refused, not pulled back to 36.
    EXPECT_EQ(outcome(s.host.place_input(3, command_at(s.p3, 3, 37))), kind_name(Kind::OutOfWindow));
    EXPECT_EQ(*s.host.place_input(3, command_at(s.p3, 3, 36)), 36u);
    // A late command frame moves forward to the first tick still open.
    EXPECT_EQ(*s.host.place_input(2, command_at(s.p2, 2, 3)), 7u);
    const PeerFrame& moved = s.host.queued().at({7, 2});
    // Moving rewrites the frame's range with its tick: for tick 7 and D = 2, base is 7 - 2 = 5 and
    // end is 7 + 1 = 8.
    EXPECT_EQ(moved.base, 5u);
    EXPECT_EQ(moved.end, 8u);
    // This is the highest queued tick, not the end of an unbroken run: peer 2 has nothing at ticks
    // 8 to 35. A peer without frames yields no value.
    EXPECT_EQ(s.host.queued_through(2), 36u);
    EXPECT_FALSE(s.host.queued_through(9).has_value());
}

TEST(Coordinator, ABurstOfCommandsFillsConsecutiveTicks) {
    Session s(1);
    // T = 0, D = 1: ticks 1 to 31 are open.
    for (std::uint64_t want = 1; want <= 31; ++want) {
        // Each frame asks for tick 1 but takes the first tick where no command waits, so commands
        // keep their order and none is overwritten.
        EXPECT_EQ(*s.host.place_input(2, command_at(s.p2, 2, 1, static_cast<std::uint8_t>(want))), want);
    }
    EXPECT_EQ(outcome(s.host.place_input(2, command_at(s.p2, 2, 1))), kind_name(Kind::OutOfWindow));
    EXPECT_EQ(s.host.queued().at({31, 2}).commands.front(), command_packet(31));

    // An empty frame where a command frame waits is dropped quietly; any
    // other repeat is a duplicate.
    const Coordinator before = s.host;
    // Dropping counts as success because a waiting command already covers the tick. The comparison
    // with the earlier copy shows that the queue is untouched.
    EXPECT_TRUE(s.host.queue_frame(2, empty_at(s.p2, 2, 5)));
    EXPECT_EQ(s.host, before);
    // queue_frame takes the tick as given and does not search for a free one, unlike place_input.
    EXPECT_EQ(outcome(s.host.queue_frame(2, command_at(s.p2, 2, 5))), kind_name(Kind::Duplicate));
    ASSERT_TRUE(s.host.queue_frame(3, empty_at(s.p3, 3, 1)));
    EXPECT_EQ(outcome(s.host.queue_frame(3, empty_at(s.p3, 3, 1))), kind_name(Kind::Duplicate));
    // A command frame takes the place of a queued empty one.
    EXPECT_EQ(*s.host.place_input(3, command_at(s.p3, 3, 1)), 1u);
    EXPECT_FALSE(s.host.queued().at({1, 3}).commands.empty());
    // Only frames with commands may be moved, so place_input refuses an empty one even though tick
    // 2 is free.
    EXPECT_EQ(outcome(s.host.place_input(3, empty_at(s.p3, 3, 2))), kind_name(Kind::Sequence));
}

TEST(Coordinator, PrepareTickWaitsForTheFirstMissingSeatedPeer) {
    Session s(1);
    EXPECT_EQ(outcome(s.host.prepare_tick()), Error::waiting_for(1).debug_form());
    ASSERT_TRUE(s.host.queue_frame(1, empty_at(s.host, 1, 1)));
    EXPECT_EQ(outcome(s.host.prepare_tick()), Error::waiting_for(2).debug_form());
    // Peer 3 arriving early does not change the answer: the lowest missing peer is named, and it
    // is still 2.
    ASSERT_TRUE(s.host.queue_frame(3, empty_at(s.p3, 3, 1)));
    EXPECT_EQ(outcome(s.host.prepare_tick()), Error::waiting_for(2).debug_form());
    ASSERT_TRUE(s.host.queue_frame(2, empty_at(s.p2, 2, 1)));
    EXPECT_EQ(outcome(s.host.prepare_tick()), "ok");
    // The role is judged first; a player is told HostOnly and not which peer is missing.
    EXPECT_EQ(outcome(s.p2.prepare_tick()), kind_name(Kind::HostOnly));
    EXPECT_EQ(Error::waiting_for(2).to_string(), "invalid or unavailable session operation: WaitingFor(PeerId(2))");
}

// The batch is damaged in one way per row and offered to the same player. Validation does not
// advance the player, so the rows cannot affect each other and the intact batch still passes last.
TEST(Coordinator, ReceivedTicksAreCheckedAgainstTheAgreedFuture) {
    Session s(2);
    fill(s.host, 2);
    const TickBatch batch = *s.host.prepare_tick();
    struct Case {
        const char* name;
        std::function<void(TickBatch&)> change;
        PeerId from;
        std::string want;
    };
    const Case cases[] = {
        {"from a player", [](TickBatch&) {}, 2, kind_name(Kind::HostOnly)},
        {"another tick", [](TickBatch& b) { b.tick = 1; }, kHost, kind_name(Kind::Sequence)},
        {"another session", [](TickBatch& b) { b.session[0] ^= 1; }, kHost, kind_name(Kind::SessionMismatch)},
        {"a frame short", [](TickBatch& b) { b.announced.pop_back(); }, kHost, kind_name(Kind::NotReady)},
        {"peers swapped", [](TickBatch& b) { std::swap(b.announced[0], b.announced[1]); }, kHost,
         kind_name(Kind::Sequence)},
        {"a claim on another's seat",
         [](TickBatch& b) {
             // Index 1 is peer 2's frame. It carries a command under peer 3's claim, and a peer
             // may act only for its own seat.
             b.announced[1].claim = claim_of(3);
             b.announced[1].commands = {command_packet(1)};
         },
         kHost, kind_name(Kind::OutOfTurn)},
        {"as sent", [](TickBatch&) {}, kHost, "ok"},
    };
    for (const Case& k : cases) {
        TickBatch changed = batch;
        k.change(changed);
        EXPECT_EQ(outcome(s.p2.validate_tick(k.from, changed)), k.want) << k.name;
    }
    ASSERT_TRUE(s.host.acknowledge_tick(kHost, batch));
    ASSERT_TRUE(s.p2.acknowledge_tick(kHost, batch));
    // Both machines are at tick 1 after the acknowledgements, so this runs one further tick and
    // brings them to 2.
    run_to(s.host, 2, {&s.p2});
    // At T = 2 a frame that differs from what tick 0 announced is refused.
    fill(s.host, 4);
    TickBatch later = *s.host.prepare_tick();
    // Tick 2 was announced with an empty frame for peer 3. The player compares against its own
    // queue, so the host cannot alter a frame once it is announced.
    later.frames[2] = command_at(s.host, 3, 2);
    EXPECT_EQ(outcome(s.p2.validate_tick(kHost, later)), kind_name(Kind::Sequence));
}

TEST(Coordinator, ControlsApplyInSequenceAtTheirTick) {
    Session s(2);
    // Ticks 0 to 2 announced frames for 2 to 4, so ticks 3 and 4 are agreed and T + D = 5 is the
    // first still open.
    run_to(s.host, 3, {&s.p2, &s.p3});
    ASSERT_TRUE(s.host.place_input(2, command_at(s.p2, 2, 9)));  // unannounced, at 9
    ASSERT_TRUE(s.host.queue_frame(2, empty_at(s.p2, 2, 5)));    // unannounced, at T + D

    const Message::Control pause = next_control(s.host, control::Pause{true});
    Message::Control skipped = pause;
    // A control must carry the next sequence number and the current tick. Both conditions make
    // every machine apply it at the same point of the simulation.
    skipped.sequence += 1;
    EXPECT_EQ(outcome(s.host.accept_control(kHost, skipped)), kind_name(Kind::Sequence));
    Message::Control elsewhere = pause;
    elsewhere.tick += 1;
    EXPECT_EQ(outcome(s.host.accept_control(kHost, elsewhere)), kind_name(Kind::Sequence));
    EXPECT_EQ(outcome(s.p2.accept_control(2, pause)), kind_name(Kind::HostOnly));
    EXPECT_EQ(outcome(s.p2.accept_control(kHost, travel(pause))), "ok");
    // The first copy raised the sequence on this player, so a repeat no longer carries the next
    // number.
    EXPECT_EQ(outcome(s.p2.accept_control(kHost, pause)), kind_name(Kind::Sequence));
    ASSERT_TRUE(s.host.accept_control(kHost, pause));
    ASSERT_TRUE(s.p3.accept_control(kHost, pause));
    EXPECT_TRUE(s.host.paused());
    EXPECT_EQ(outcome(s.host.prepare_tick()), kind_name(Kind::Paused));
    apply_everywhere(s, control::Pause{false});
    EXPECT_FALSE(s.host.paused());

    // A lost peer is out of play: its unannounced frames go, the agreed ones stay.
    apply_everywhere(s, control::PeerLost{2, true});
    EXPECT_EQ(s.host.interrupted(), std::set<PeerId>{2});
    EXPECT_TRUE(s.host.paused());
    // The border is T + D = 5. Frames at 5 and 9 are known to the host alone and go; the one at 4
    // was announced, and dropping it would split the machines.
    EXPECT_FALSE(s.host.queued().contains({9, 2}));
    EXPECT_FALSE(s.host.queued().contains({5, 2}));
    EXPECT_TRUE(s.host.queued().contains({4, 2}));
    EXPECT_EQ(outcome(s.host.queue_frame(2, empty_at(s.p2, 2, 5))), kind_name(Kind::Disconnected));
    // Resuming is refused while anyone is interrupted, and restoring is refused for a peer that is
    // not.
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::Pause{false}))),
              kind_name(Kind::Disconnected));
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::PeerRestored{3}))),
              kind_name(Kind::Disconnected));
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::PeerLost{7, false}))),
              kind_name(Kind::UnauthenticatedPeer));
    apply_everywhere(s, control::PeerRestored{2});
    EXPECT_TRUE(s.host.interrupted().empty());
    EXPECT_TRUE(s.host.paused());  // restoring does not resume
    apply_everywhere(s, control::Pause{false});

    // A divergence names a tick before the current one.
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::PeerDiverged{3, 3}))),
              kind_name(Kind::Sequence));
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::PeerDiverged{1, 2}))),
              kind_name(Kind::UnauthenticatedPeer));
    apply_everywhere(s, control::PeerDiverged{3, 2});
    EXPECT_EQ(s.host.interrupted(), std::set<PeerId>{3});
    EXPECT_TRUE(s.host.paused());

    // A forfeited interrupted peer leaves the interrupted set; resume then works.
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::PeerForfeited{1}))),
              kind_name(Kind::UnauthenticatedPeer));
    apply_everywhere(s, control::PeerForfeited{3});
    EXPECT_TRUE(s.host.interrupted().empty());
    EXPECT_EQ(s.host.forfeited(), std::set<PeerId>{3});
    apply_everywhere(s, control::Pause{false});
    // A forfeited peer no longer supplies input, so a frame is made in its place, for the open
    // tick T + D = 5. The call is refused for a peer that has not forfeited.
    const PeerFrame forfeit = *s.host.forfeit_frame(3, claim_of(3), {command_packet(15, 1)});
    EXPECT_EQ(forfeit.tick, s.host.next_tick() + 2);
    EXPECT_EQ(outcome(s.host.forfeit_frame(2, {}, {})), kind_name(Kind::UnauthenticatedPeer));
    ASSERT_TRUE(s.host.queue_frame(3, forfeit));
    // Peer 3's slot is taken by the forfeit frame. Peer 2 needs a new empty one, because losing it
    // removed the earlier frame at tick 5.
    fill(s.host, 5);
    agree(s.host, {&s.p2, &s.p3});

    // Eight controls were accepted: pause, resume, lost, restored, resume, diverged, forfeited,
    // resume. The refused ones in between used up no numbers.
    EXPECT_EQ(s.host.control_sequence(), 8u);
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p2.checkpoint_digest());
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p3.checkpoint_digest());

    apply_everywhere(s, control::End{EndReason::MatchOver});
    EXPECT_EQ(s.host.end_reason(), EndReason::MatchOver);
    EXPECT_TRUE(s.host.paused());
    // Ending also pauses, but the answer must be Ended: a paused session can resume, an ended one
    // accepts no further control.
    EXPECT_EQ(outcome(s.host.prepare_tick()), kind_name(Kind::Ended));
    EXPECT_EQ(outcome(s.host.accept_control(kHost, next_control(s.host, control::Pause{true}))),
              kind_name(Kind::Ended));
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p2.checkpoint_digest());
}

TEST(Coordinator, LosingTheHostEndsTheSession) {
    Session s(2);
    run_to(s.host, 1, {&s.p2});
    // The control is built from p2's own counters and reaches only p2, so the host is still
    // running when it is stopped below.
    ASSERT_TRUE(s.p2.accept_control(kHost, next_control(s.p2, control::PeerLost{1, false})));
    EXPECT_EQ(s.p2.phase(), Coordinator::Phase::Ended);
    EXPECT_EQ(s.p2.end_reason(), EndReason::HostLost);
    EXPECT_TRUE(s.p2.paused());
    EXPECT_EQ(outcome(s.p2.frame_at(2, 5, {}, {})), kind_name(Kind::Ended));

    // Ending locally empties the queue; a second end changes nothing.
    s.host.stop_local(EndReason::Disagreement);
    EXPECT_TRUE(s.host.queued().empty());
    const Coordinator ended = s.host;
    // The first reason stands. Overwriting it would change what the machine reports about how its
    // session ended.
    s.host.stop_local(EndReason::HostLeft);
    EXPECT_EQ(s.host, ended);
    EXPECT_EQ(s.host.end_reason(), EndReason::Disagreement);
}

TEST(Coordinator, CheckpointDigestIgnoresTheHostsUnannouncedFrames) {
    Session s(3);
    Coordinator spectator = *Coordinator::observe(s.config, kSpectator);
    // At tick 6 with D = 3 the agreed future is ticks 6 to 8, so what is queued from tick 9 on is
    // the host's private knowledge.
    run_to(s.host, 6, {&s.p2, &s.p3, &spectator});
    const Digest agreed = *s.host.checkpoint_digest();
    EXPECT_EQ(*s.p2.checkpoint_digest(), agreed);
    EXPECT_EQ(*spectator.checkpoint_digest(), agreed);
    ASSERT_TRUE(s.host.place_input(2, command_at(s.p2, 2, 12)));
    fill(s.host, 9);
    // The others cannot know these frames, so including them would make equal machines look
    // different.
    EXPECT_EQ(*s.host.checkpoint_digest(), agreed);
    // What the machines agreed does enter it.
    agree(s.host, {&s.p2});
    // One tick later the frames for 9 are announced. The command at 12 remains private, and the
    // digest still matches p2.
    EXPECT_NE(*s.host.checkpoint_digest(), agreed);
    EXPECT_EQ(*s.host.checkpoint_digest(), *s.p2.checkpoint_digest());
    // The agreed pending frames are those announced for ticks T to T + 2.
    const std::vector<PeerFrame> pending = s.p2.agreed_pending();
    // Three ticks times three peers: after the tick above, T is 7 and the announced ticks are 7, 8
    // and 9.
    ASSERT_EQ(pending.size(), 9u);
    EXPECT_EQ(pending.front().tick, 7u);
    EXPECT_EQ(pending.back().tick, 9u);
    EXPECT_EQ(pending, s.host.agreed_pending());
}

// The digest's input written field by field from its definition.
TEST(Coordinator, CheckpointDigestCoversTheAgreedState) {
    Session s(2);
    run_to(s.host, 1);
    // At T = 1 and D = 2, tick 3 is the first unannounced one, so this frame must not show up in
    // the expected bytes.
    ASSERT_TRUE(s.host.queue_frame(1, empty_at(s.host, 1, 3)));  // unannounced: left out
    ASSERT_TRUE(s.host.accept_control(kHost, next_control(s.host, control::Pause{true})));
    ASSERT_TRUE(s.host.accept_control(kHost, next_control(s.host, control::PeerLost{2, false})));
    testing_bytes::Bytes want;
    want.raw(std::vector<std::uint8_t>(s.host.fingerprint().begin(), s.host.fingerprint().end()));
    want.u64(1).u64(2).u8(1).u8(1).u8(0).u8(1).u32(2).u16(3);
    // The frames announced at tick 0 for tick 2, each as a 46-byte Frame.
    for (PeerId peer : {1, 2, 3}) {
        // The length prefix counts the bytes after it: 4 + 2 + 1 + 16 + 8 + 4 + 8 + 1 + 1 + 1 =
        // 46.
        want.u16(46).text("KXNS").u16(11).u8(3).fill(16, 0x5a).u64(4).u32(peer).u64(2).u8(2).u8(0).u8(0);
    }
    EXPECT_EQ(*s.host.checkpoint_digest(), base::Sha256::digest(want.bytes()));

    s.host.stop_local(EndReason::SessionLimit);
    testing_bytes::Bytes ended;
    ended.raw(std::vector<std::uint8_t>(s.host.fingerprint().begin(), s.host.fingerprint().end()));
    // Stopping empties the queue, so the frame count is 0 and no frames follow. The interrupted
    // peer stays in the input.
    ended.u64(1).u64(2).u8(1).u8(2).u8(4).u8(1).u32(2).u16(0);
    EXPECT_EQ(*s.host.checkpoint_digest(), base::Sha256::digest(ended.bytes()));
}

// Every refused call leaves the coordinator exactly as it was.
TEST(Coordinator, RefusedCallsChangeNothing) {
    Session s(2);
    run_to(s.host, 4, {&s.p2});
    ASSERT_TRUE(s.host.place_input(2, command_at(s.p2, 2, 6)));
    const Message::Control next = next_control(s.host, control::Pause{true});
    struct Case {
        const char* name;
        std::function<std::expected<void, Error>(Coordinator&)> call;
        Kind want;
    };
    // Calls that return a value on success are reduced to success or error, so all rows fit one
    // function type.
    const auto drop = [](auto result) -> std::expected<void, Error> {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    const Case cases[] = {
        {"place from another peer", [&](Coordinator& c) { return drop(c.place_input(3, command_at(c, 2, 6))); },
         Kind::UnauthenticatedPeer},
        {"queue a repeat", [&](Coordinator& c) { return c.queue_frame(2, command_at(c, 2, 6)); }, Kind::Duplicate},
        {"queue from another session",
         [&](Coordinator& c) {
             PeerFrame f = empty_at(c, 2, 7);
             f.session[3] ^= 1;
             return c.queue_frame(2, f);
         },
         Kind::SessionMismatch},
        {"queue nine commands",
         [&](Coordinator& c) {
             PeerFrame f = command_at(c, 2, 7);
             f.commands.assign(9, command_packet(1));
             return c.queue_frame(2, f);
         },
         Kind::Bounds},
        {"acknowledge a stale tick",
         [&](Coordinator& c) {
             TickBatch b;
             b.session = c.config().session;
             b.revision = c.config().revision;
             // The host stands at tick 4, so a batch for tick 3 is one it has already applied.
             b.tick = 3;
             return c.acknowledge_tick(kHost, b);
         },
         Kind::Sequence},
        {"control out of sequence",
         [&](Coordinator& c) {
             Message::Control k = next;
             k.sequence = 5;
             return c.accept_control(kHost, k);
         },
         Kind::Sequence},
        {"control from a player", [&](Coordinator& c) { return c.accept_control(2, next); }, Kind::HostOnly},
        {"restore a peer in play",
         [&](Coordinator& c) { return c.accept_control(kHost, next_control(c, control::PeerRestored{2})); },
         Kind::Disconnected},
        {"ready after the start",
         [&](Coordinator& c) {
             return c.accept_ready(2, Message::Ready{c.config().session, c.config().revision, c.fingerprint(), 2});
         },
         Kind::AlreadyStarted},
        {"sequence at its maximum",
         [&](Coordinator& c) {
             // At the maximum the next number would wrap to 0. Accepting it would let old sequence
             // numbers become valid again.
             CoordinatorTestAccess::set_control_sequence(c, kLast);
             Message::Control k = next;
             k.sequence = 0;  // the wrapped successor
             return c.accept_control(kHost, k);
         },
         Kind::Sequence},
        {"T + D past the maximum",
         [&](Coordinator& c) {
             // With D = 2, T + D would be one past the maximum. It must be reported as Exhausted
             // and not wrap to a small tick.
             CoordinatorTestAccess::set_next_tick(c, kLast - 1);
             return drop(c.prepare_tick());
         },
         Kind::Exhausted},
        {"placing at T + D past the maximum",
         [&](Coordinator& c) {
             CoordinatorTestAccess::set_next_tick(c, kLast - 1);
             return drop(c.place_input(2, command_at(c, 2, 6)));
         },
         Kind::Exhausted},
        {"a lost peer at T + D past the maximum",
         [&](Coordinator& c) {
             // A lost peer's frames are cut off at T + D, so this control depends on that sum too
             // and cannot be applied when it overflows.
             CoordinatorTestAccess::set_next_tick(c, kLast - 1);
             return c.accept_control(kHost, next_control(c, control::PeerLost{2, false}));
         },
         Kind::Exhausted},
        {"a frame for the last tick", [&](Coordinator& c) { return drop(c.frame_at(2, kLast, {}, {})); },
         Kind::Exhausted},
    };
    for (const Case& k : cases) {
        // Every row works on its own copy of the host, which keeps the original as the reference
        // for the comparison.
        Coordinator c = s.host;
        auto result = k.call(c);
        ASSERT_FALSE(result.has_value()) << k.name;
        EXPECT_EQ(result.error(), Error::of(k.want)) << k.name;
        // The edge cases moved a counter first; put it back before comparing.
        CoordinatorTestAccess::set_next_tick(c, s.host.next_tick());
        CoordinatorTestAccess::set_control_sequence(c, s.host.control_sequence());
        EXPECT_EQ(c, s.host) << k.name;
    }
    // A burst at the end of the tick range stops at the last tick a frame
    // can have, inside the window.
    Coordinator edge = s.host;
    // The window now ends at T + 31 = kLast, so running out of ticks can be told apart from
    // leaving the window.
    CoordinatorTestAccess::set_next_tick(edge, kLast - 31);
    const PeerFrame last = *edge.frame_at(2, kLast - 1, claim_of(2), {command_packet(1)});
    EXPECT_EQ(*edge.place_input(2, last), kLast - 1);
    // Tick kLast - 1 is taken and kLast lies inside the window, yet no frame can exist there: the
    // answer is Exhausted, not OutOfWindow.
    EXPECT_EQ(outcome(edge.place_input(2, last)), kind_name(Kind::Exhausted));
}

}  // namespace
}  // namespace kx::net
