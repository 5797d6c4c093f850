// The session message handler, the host's tick driver and the command
// admission over the sample folder's prepared match (a person's team and a
// computer's), on real ENet transports on 127.0.0.1: each message by phase
// and sender, the host's give-up, the pacing bytes and the lead, the slack
// survey, and the admission's order and texts.
#include "kx/client/network_match/session_handler.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_match/network_step.hpp"

#include "match_rig.hpp"

namespace kx::client::network_match {
namespace handler_rig {

// An admitted command gives the empty string, so a comparison with a refusal text fails both when
// the command got in and when it was refused for another reason.
std::string refusal(const std::expected<void, std::string>& admitted) {
    return admitted ? std::string() : admitted.error();
}

TEST(NetworkSessionHandler, ConfigReadyAndStartTakeBothMachinesLive) {
    Machines m;
    const net::SessionConfig config = config_for({1, kJoiner});
    // A fatal failure inside a helper only returns from the helper. The wrapper ends the test too,
    // since the lines below dereference match(), which needs the live phase the helper sets up.
    ASSERT_NO_FATAL_FAILURE(start_live(m, config));
    // Comparing whole vectors fixes the order as well: the host counts itself ready first, then
    // the joiner, and neither is entered twice.
    EXPECT_EQ(m.host->ready_peers, (std::vector<net::PeerId>{1, kJoiner}));
    EXPECT_TRUE(has<Event::Started>(*m.host) && has<Event::Started>(*m.joiner));
    EXPECT_FALSE(m.joiner->observer);
    EXPECT_EQ(m.joiner->match()->coordinator().phase(), net::Coordinator::Phase::Running);
    EXPECT_EQ(m.host->match()->coordinator().phase(), net::Coordinator::Phase::Running);

    // A second Config while live begins a rebuild, once.
    ASSERT_TRUE(handle_event(*m.joiner, message_from(net::kHostPeer, net::Message{config})));
    // The same config comes a second time while the first one's assembler is in place.
    // handle_event must succeed again without adding another Rebuilding event, which the count
    // below checks.
    ASSERT_TRUE(handle_event(*m.joiner, message_from(net::kHostPeer, net::Message{config})));
    EXPECT_TRUE(m.joiner->assembler.has_value());
    EXPECT_EQ(std::ranges::count_if(m.joiner->events,
                                    [](const Event& e) { return std::holds_alternative<Event::Rebuilding>(e.value); }),
              1);
}

// Two outcomes are kept apart here: a config the joiner cannot play with returns an error, while a
// message that is out of place returns success and leaves the state alone.
TEST(NetworkSessionHandler, DroppedMessagesChangeNothing) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    net::SessionConfig config = config_for({1, kJoiner});
    // The config asks for three victories and the joiner has two, so the refusal carries the
    // mismatch text. The prepared match must stay unused.
    config.victories_required = 3;
    joiner.victories_required = 2;
    auto refused = handle_event(joiner, message_from(net::kHostPeer, net::Message{config}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), kVictoriesMismatchText);
    EXPECT_TRUE(std::holds_alternative<PreparedPhase>(joiner.phase));
    EXPECT_FALSE(joiner.prepared_used);

    // From a peer that is not the host, undecodable, or a Start before Ready.
    config.victories_required = 2;
    const std::vector<PeerEvent> dropped = {
        message_from(3, net::Message{config}),
        PeerEvent{PeerEvent::Message{net::kHostPeer, false, {0xFF, 0x01, 0x02}}},
        message_from(net::kHostPeer, net::Message{net::Message::Start{config.session, config.revision, {}}}),
        message_from(net::kHostPeer, net::Message{net::Message::Pace{config.session, config.revision, 0}}),
    };
    // Success is required for each of these, as a stray message must not end the session. The Pace
    // with byte 0 would raise a lead of 0 to 1 if it were applied, so the lead of 0 at the end
    // shows that it was not.
    for (const PeerEvent& e : dropped) ASSERT_TRUE(handle_event(joiner, e));
    EXPECT_TRUE(std::holds_alternative<PreparedPhase>(joiner.phase));
    EXPECT_TRUE(joiner.events.empty() && joiner.buffered_ticks.empty() && !joiner.offer && !joiner.assembler);
    EXPECT_EQ(joiner.lead_adjustment, 0);
}

// The rebuild is set up by hand: a live phase, a stored offer and an assembler that waits for
// history. The same batch is then sent three times, and just the one sent by the host to an
// observer may be kept.
TEST(NetworkSessionHandler, OnlyAnObserverKeepsTicksDuringARebuild) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    const net::SessionConfig config = config_for({1, kJoiner});
    joiner.phase = LivePhase{live_match(config, kJoiner)};
    joiner.offer = config;
    joiner.assembler.emplace();
    // Session, revision and delay are copied from the config, so that the role of the receiver or
    // the sender is the only ground left for dropping the batch.
    net::TickBatch batch;
    batch.tick = 5;
    batch.session = config.session;
    batch.revision = config.revision;
    batch.delay = config.input_delay;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{batch})));
    EXPECT_TRUE(joiner.buffered_ticks.empty());  // a player drops it
    joiner.observer = true;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{batch})));
    ASSERT_TRUE(handle_event(joiner, message_from(3, net::Message{batch})));  // not from the host
    // Of the three sends one remains: the first met a player and the third came from peer 3.
    ASSERT_EQ(joiner.buffered_ticks.size(), 1u);
    EXPECT_EQ(joiner.buffered_ticks.front().tick, 5u);
}

// The wait is measured with the runtime's own clock, which the test replaces, so two minutes pass
// without sleeping. Losing the peer pauses the match, and the give-up later forfeits the peer and
// lifts the pause.
TEST(NetworkSessionHandler, ADisconnectedPlayerIsWaitedForUntil120Seconds) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    const net::SessionConfig config = config_for({1, kJoiner});
    host.phase = LivePhase{live_match(config, net::kHostPeer)};
    host.offer = config;
    Clock::time_point now = Clock::now();
    // The lambda captures now by reference, so each later assignment to now moves the host's time.
    // Captured by value, the clock would stand still and the limit would never be reached.
    host.clock = [&] { return now; };
    const Clock::time_point lost = now;

    ASSERT_TRUE(handle_event(
        host, PeerEvent{PeerEvent::Disconnected{kJoiner, network_transport::DisconnectReason::timed_out()}}));
    EXPECT_TRUE(has<Event::PeerLost>(host));
    EXPECT_EQ(host.absent, (std::vector<net::PeerId>{kJoiner}));
    // The entry in disconnected is what the give-up works from: it appears with the loss and must
    // be gone once the peer is forfeited.
    ASSERT_EQ(host.disconnected.size(), 1u);
    EXPECT_TRUE(host.match()->coordinator().interrupted().contains(kJoiner));
    EXPECT_TRUE(host.match()->coordinator().paused());

    // At 119 seconds the peer is still waited for, so handle_session may neither report it as gone
    // nor forfeit it.
    now = lost + std::chrono::seconds(119);
    ASSERT_TRUE(handle_session(host));
    EXPECT_FALSE(has<Event::Left>(host));
    EXPECT_FALSE(host.match()->coordinator().forfeited().contains(kJoiner));

    // The limit is inclusive: exactly 120 seconds after the loss is enough, with no further second
    // needed.
    now = lost + std::chrono::seconds(120);
    ASSERT_TRUE(handle_session(host));
    EXPECT_TRUE(has<Event::Left>(host));
    EXPECT_TRUE(host.match()->coordinator().forfeited().contains(kJoiner));
    EXPECT_TRUE(host.disconnected.empty());
    // With nobody else away the match goes on without the forfeited player.
    EXPECT_FALSE(host.match()->coordinator().paused());

    // A forfeited peer's loss is no news, and giving up again does nothing.
    host.events.clear();
    ASSERT_TRUE(give_up_peer(host, kJoiner));
    EXPECT_TRUE(host.events.empty());
}

// The host's capture list keeps the last eight divergences; a later report
// of a peer already being rebuilt is compared but starts nothing new.
TEST(NetworkSessionHandler, ADivergingReportIsCapturedOnceAndTheNinthCaptureDropsTheFirst) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    const net::SessionConfig config = config_for({1, kJoiner});
    host.phase = LivePhase{live_match(config, net::kHostPeer)};
    host.offer = config;
    std::optional<net::HashReport> own;
    // The observer sees every accepted tick, but the test on own keeps just the first report. A
    // later one would cover other ticks than the report that is altered below.
    host.match()->set_tick_observer([&](const NetworkMatch&, const network_session::AcceptedTick& tick) {
        if (tick.report && !own) own = tick.report;
    });
    // The bound of 64 steps turns a match that never reports into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 64 && !own; ++i) ASSERT_TRUE(network_step(host));
    ASSERT_TRUE(own);
    // Eight placeholder captures from peers 100 to 107 fill the list. The real capture is the
    // ninth, so peer 100 falls out, peer 101 becomes the front and the joiner stands at the back.
    for (net::PeerId p = 100; p < 108; ++p) host.captures.emplace_back(p, std::vector<std::uint8_t>{1});

    // The joiner's report is a copy of the host's own with one bit flipped in digest 3, so both
    // cover the same ticks and differ at one known place.
    net::HashReport theirs = *own;
    theirs.peer = kJoiner;
    theirs.digests[3][0] ^= 1;
    ASSERT_TRUE(handle_event(host, message_from(kJoiner, net::Message{theirs})));
    ASSERT_EQ(host.captures.size(), kMaxKeptCaptures);
    EXPECT_EQ(host.captures.front().first, 101u);
    EXPECT_EQ(host.captures.back().first, kJoiner);
    // Capture bytes open with this four-letter tag, which also tells the real capture from the
    // one-byte placeholders.
    EXPECT_EQ(std::string(host.captures.back().second.begin(), host.captures.back().second.begin() + 4), "KXDC");
    EXPECT_EQ(host.recovering, (std::vector<net::PeerId>{kJoiner}));
    EXPECT_TRUE(host.match()->coordinator().paused());
    ASSERT_TRUE(has<Event::Diverged>(host));
    // Noted after the pause that the first divergence caused, so that any further control the host
    // issued would show as a higher number.
    const std::uint64_t sequence = host.match()->coordinator().control_sequence();

    host.events.clear();
    // Digest 5 now differs as well while digest 3 stays altered, so this is a new report and not a
    // repeat of the first.
    theirs.digests[5][0] ^= 1;
    ASSERT_TRUE(handle_event(host, message_from(kJoiner, net::Message{theirs})));
    EXPECT_EQ(host.captures.size(), kMaxKeptCaptures);
    EXPECT_EQ(host.captures.front().first, 101u);
    EXPECT_EQ(host.recovering, (std::vector<net::PeerId>{kJoiner}));
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.match()->coordinator().control_sequence(), sequence);  // no second control
    // Digest i belongs to tick first + i, so a difference in digest 3 is placed at first + 3. The
    // second report, with digest 5 changed too, does not move it.
    EXPECT_EQ(host.match()->ledger().divergence_of(kJoiner)->tick, own->first + 3);
}

// A player whose match diverged stopped at its own tick while the host
// went on: the host's controls are dropped, not refused, so the history
// that follows them in the same poll still arrives.
TEST(NetworkSessionHandler, ADivergedPlayerDropsTheHostsControls) {
    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    const net::SessionConfig config = config_for({1, kJoiner});
    // This second match plays the host locally, without a transport. It produces genuine batches
    // and a genuine report, which the test hands to the joiner as messages.
    NetworkMatch host = live_match(config, net::kHostPeer);
    joiner.phase = LivePhase{live_match(config, kJoiner)};
    joiner.offer = config;
    std::optional<net::HashReport> report;
    // Each round runs one tick on the host and passes the batch on, so both matches advance
    // together until the host's tick yields a hash report.
    while (!report) {
        const net::Coordinator& c = host.coordinator();
        // The batch for tick n takes the frame for tick n + delay, so that frame has to be queued
        // before prepare_tick can succeed.
        auto frame = host.make_frame_at(c.next_tick() + c.delay(), {});
        ASSERT_TRUE(frame && host.queue_frame(net::kHostPeer, *frame));
        auto batch = c.prepare_tick();
        ASSERT_TRUE(batch) << batch.error().to_string();
        auto accepted = host.accept_tick(net::kHostPeer, *batch);
        ASSERT_TRUE(accepted) << accepted.error().to_string();
        report = accepted->report;
        ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{*batch})));
    }
    // Sequence 1 follows the joiner's count of 0, so only the tick, five past the host's next one,
    // is out of place.
    net::Message::Control control{config.session, config.revision, 1, host.coordinator().next_tick() + 5,
                                  net::control::Pause{true}};
    // Before the divergence the control is refused for its tick.
    EXPECT_FALSE(handle_event(joiner, message_from(net::kHostPeer, net::Message{control})));
    // One flipped bit makes the host's report disagree with what the joiner computed from the same
    // batches. Handling it still succeeds: the divergence is stored in the match and not returned
    // as an error.
    report->digests[2][0] ^= 1;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{*report})));
    ASSERT_TRUE(joiner.match()->divergence());
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, net::Message{control})));
    EXPECT_FALSE(joiner.match()->coordinator().paused());
    // A count still at 0 shows that the Pause was not merely left without effect but never taken
    // in as a control.
    EXPECT_EQ(joiner.match()->coordinator().control_sequence(), 0u);
}

TEST(NetworkSessionHandler, PaceMovesTheJoinersLeadWithinItsClamp) {
    struct Case {
        std::int32_t before;
        std::uint8_t byte;
        std::int32_t after;
    };
    // The byte is a signed slack: 255 reads as -1 and 128 as -128. Below 0 the lead grows by 2, at
    // 0 by 1, at 1 it stays, and above 1 it shrinks by 1. The last two rows meet the clamp: 32 + 2
    // stays 32, and -32 - 1 stays -32.
    const std::vector<Case> cases = {
        {0, 255, 2}, {0, 128, 2}, {0, 0, 1}, {0, 1, 0}, {0, 2, -1}, {0, 127, -1}, {32, 255, 32}, {-32, 5, -32},
    };
    for (const Case& c : cases) EXPECT_EQ(adjust_lead(c.before, c.byte), c.after) << int(c.byte);

    Machines m;
    NetworkHotseatRuntime& joiner = *m.joiner;
    const net::SessionConfig config = config_for({1, kJoiner});
    joiner.phase = LivePhase{live_match(config, kJoiner)};
    const net::Message pace{net::Message::Pace{config.session, config.revision, 255}};
    // Being live is not enough. Without a stored offer the joiner has no session and revision to
    // hold the message against, so it is dropped.
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, pace)));
    EXPECT_EQ(joiner.lead_adjustment, 0);  // no offer stored yet
    joiner.offer = config;
    ASSERT_TRUE(handle_event(joiner, message_from(net::kHostPeer, pace)));
    EXPECT_EQ(joiner.lead_adjustment, 2);
    ASSERT_TRUE(
        handle_event(joiner, message_from(net::kHostPeer, net::Message{net::Message::Pace{config.session, 9, 255}})));
    EXPECT_EQ(joiner.lead_adjustment, 2);  // another revision
}

TEST(NetworkTickDriver, AFlushedEntrySendsItsSlackClampedAndNothingWhenMarkedOrOnTarget) {
    struct Case {
        Slack entry;
        std::optional<std::uint8_t> byte;
    };
    // A slack of 1 is the target and sends nothing, as the joiner would not move its lead for it.
    // Larger values stop at 127: sent as it is, 200 would be read as -56 and would raise the lead
    // instead of lowering it. An entry marked waited_for sends nothing, whatever its ticks.
    const std::vector<Case> cases = {
        {{2, 0, false}, 0},     {{2, 1, false}, std::nullopt}, {{2, 2, false}, 2},           {{2, 127, false}, 127},
        {{2, 128, false}, 127}, {{2, 200, false}, 127},        {{2, 0, true}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pace_byte(c.entry), c.byte) << c.entry.ticks << " " << c.entry.waited_for;
}

TEST(NetworkTickDriver, AdmissionRefusesInItsOrderAndHoldsEightCommands) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    host.phase = LivePhase{live_match(config_for({1, kJoiner}), net::kHostPeer)};
    // The turn is set directly in the match state, through a reference, so that both sides of the
    // turn check can be reached without playing.
    auto& turn = host.inner()->core().state.turn;
    struct Case {
        replay::Action action;
        std::string_view text;
    };
    // These actions are refused for what they are. Control 11 gets the pause text on press and on
    // release, while controls 0 to 7 are admitted further down.
    const std::vector<Case> refused = {
        {replay::Action::of(A::Pause, 1), kNoPauseText},
        {replay::Action::of(A::ControlPress, 11), kNoPauseText},
        {replay::Action::of(A::ControlRelease, 11), kNoPauseText},
        {replay::Action::of(A::Draw), kNoForcedDrawText},
        {replay::Action::of(A::SuddenDeath), kNoSuddenDeathText},
        {replay::Action::of(A::EnvironmentBase), kNotPlayerCommandText},
    };
    // Running the list off turn and on turn shows the order: off turn the specific text still
    // wins, so the check of the action comes before the check of the turn.
    for (const bool on_turn : {false, true}) {
        turn.set_active(on_turn ? std::optional(sim::TurnOwner{1, 1}) : std::optional(sim::TurnOwner{2, 1}));
        ASSERT_EQ(host.on_turn(), on_turn);
        for (const Case& c : refused) {
            auto admitted = admit_command(host, c.action);
            ASSERT_FALSE(admitted);
            EXPECT_EQ(admitted.error(), c.text);
        }
    }
    turn.set_active(sim::TurnOwner{2, 1});
    // Fire is an action that may be admitted, so off turn it passes the first checks and gets the
    // turn text, and nothing may be queued.
    EXPECT_EQ(refusal(admit_command(host, replay::Action::of(A::Fire))), kWaitForTurnText);
    EXPECT_TRUE(host.pending_commands.empty());

    turn.set_active(sim::TurnOwner{1, 1});
    for (std::uint32_t i = 0; i < kMaxPendingCommands; ++i) {
        ASSERT_TRUE(admit_command(host, replay::Action::of(A::ControlPress, i)));
    }
    // Controls 0 to 7 have filled the eight places. The ninth command is refused and does not push
    // out an older one, so the last entry is still the press of control 7.
    EXPECT_EQ(refusal(admit_command(host, replay::Action::of(A::CancelControls))), kTooManyCommandsText);
    ASSERT_EQ(host.pending_commands.size(), kMaxPendingCommands);
    EXPECT_EQ(host.pending_commands.back(), replay::Action::of(A::ControlPress, 7));
}

TEST(NetworkTickDriver, AppliesEveryReadyTickAndWaitsForTheMissingFrame) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    const net::SessionConfig config = duel_config({1, kJoiner});
    host.phase = LivePhase{live_match(config, net::kHostPeer)};
    NetworkMatch joiner_match = live_match(config, kJoiner);
    NetworkMatch& match = *host.match();
    const std::uint64_t d = config.input_delay;
    // Both matches make their own frames, without actions, and all of them go into the host's
    // match. No transport is needed, as drive_ticks works from the queued frames.
    auto queue = [](NetworkMatch& into, const NetworkMatch& from, net::PeerId peer, std::uint64_t tick) {
        auto frame = from.make_frame_at(tick, {});
        ASSERT_TRUE(frame) << frame.error().to_string();
        ASSERT_TRUE(into.queue_frame(peer, *frame)) << tick;
    };
    // With no frame queued yet the drive still succeeds and names a peer it waits for: a missing
    // frame is a normal result, not an error.
    auto first = drive_ticks(host);
    ASSERT_TRUE(first) << first.error().to_string();
    ASSERT_TRUE(first->waiting_for);

    // The host's own frames through tick 20, the joiner's through tick 24.
    for (std::uint64_t t = d; t <= 20; ++t) queue(match, match, net::kHostPeer, t);
    for (std::uint64_t t = d; t <= 24; ++t) queue(match, joiner_match, kJoiner, t);
    auto driven = drive_ticks(host);
    ASSERT_TRUE(driven) << driven.error().to_string();
    // The next batch needs both frames for tick 21. The joiner's go up to 24, so the host's own is
    // the missing one.
    EXPECT_EQ(driven->waiting_for, net::kHostPeer);
    // Frames d to 20 feed the batches 0 to 20 - d, which makes 21 - d ticks and as many Decisions
    // events.
    EXPECT_EQ(match.coordinator().next_tick(), 21 - d);
    EXPECT_EQ(std::ranges::count_if(host.events,
                                    [](const Event& e) { return std::holds_alternative<Event::Decisions>(e.value); }),
              static_cast<std::ptrdiff_t>(21 - d));
    // The flush at tick 16 emptied the list; since then the joiner ran 4
    // ticks ahead at the least.
    EXPECT_EQ(host.slack, (std::vector<Slack>{{kJoiner, 4, false}}));
    // The peer waited for is reported in the drive's result; drive_ticks leaves the runtime's own
    // field unset.
    EXPECT_FALSE(host.waiting_for);
}

}  // namespace handler_rig
}  // namespace kx::client::network_match

namespace kx::client::network_match {
namespace handler_rig {
namespace {

TEST(NetworkSessionHandler, APresentationDoneCountsOnlyForTheEndedMatchFromItsOwnPeer) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    host.phase = LivePhase{live_match(duel_config({1, kJoiner}), net::kHostPeer)};
    host.end_session(net::EndReason::MatchOver);
    // A reference into the phase: the notice must carry the session, revision and final tick that
    // the ended match recorded, so it is built from there.
    const auto& ended = std::get<EndedPhase>(host.phase);
    ASSERT_TRUE(host.finish);
    const net::Message::PresentationDone done{ended.session, ended.revision, kJoiner, ended.final_tick};
    // Starts from the valid notice and changes one thing, so each case below has a single reason
    // for being dropped.
    auto other = [&](auto change) {
        net::Message::PresentationDone d = done;
        change(d);
        return d;
    };
    struct Case {
        const char* what;
        net::PeerId from;
        net::Message::PresentationDone done;
    };
    // The last two cases differ in kind: peer 3 first speaks for itself but takes no part in the
    // match, then sends the joiner's otherwise valid notice under its own connection.
    const std::vector<Case> dropped = {
        {"another session", kJoiner, other([](auto& d) { d.session[0] ^= 1; })},
        {"another revision", kJoiner, other([](auto& d) { d.revision += 1; })},
        {"other ticks", kJoiner, other([](auto& d) { d.ticks += 1; })},
        {"no participant", 3, other([](auto& d) { d.peer = 3; })},
        {"for another peer", 3, done},
    };
    // A copy, not a reference, as it has to keep the old state for the comparison after each
    // message.
    const network_lobby::session::FinishPresentation before = *host.finish;
    for (const Case& c : dropped) {
        ASSERT_TRUE(handle_event(host, message_from(c.from, net::Message{c.done}))) << c.what;
        EXPECT_EQ(*host.finish, before) << c.what;
    }
    ASSERT_TRUE(handle_event(host, message_from(kJoiner, net::Message{done})));
    EXPECT_NE(std::ranges::find(host.finish->finished_peers, kJoiner), host.finish->finished_peers.end());
    const network_lobby::session::FinishPresentation after = *host.finish;
    ASSERT_TRUE(handle_event(host, message_from(kJoiner, net::Message{done})));  // once only
    // A repeated notice leaves the whole record equal, so the peer is not entered a second time.
    EXPECT_EQ(*host.finish, after);
}

TEST(NetworkSessionHandler, APresentationDoneAfterAnotherEndIsDropped) {
    Machines m;
    NetworkHotseatRuntime& host = *m.host;
    host.phase = LivePhase{live_match(duel_config({1, kJoiner}), net::kHostPeer)};
    // The finish record exists after this end too, and the notice matches in session, revision,
    // peer and ticks. The end reason is thus the one thing that separates it from the accepted
    // notice above.
    host.end_session(net::EndReason::Disagreement);
    const auto& ended = std::get<EndedPhase>(host.phase);
    ASSERT_TRUE(host.finish);
    const network_lobby::session::FinishPresentation before = *host.finish;
    const net::Message::PresentationDone done{ended.session, ended.revision, kJoiner, ended.final_tick};
    ASSERT_TRUE(handle_event(host, message_from(kJoiner, net::Message{done})));
    EXPECT_EQ(*host.finish, before);
}

}  // namespace
}  // namespace handler_rig
}  // namespace kx::client::network_match
