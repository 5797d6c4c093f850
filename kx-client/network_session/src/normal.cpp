// The network match bridge.
#include "kx/client/network_session/normal.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/network_session/state_hasher.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::network_session {

namespace {

using net::Error;
using Kind = net::Error::Kind;

std::unexpected<NetworkMatchError> net_error(Error error) { return std::unexpected(NetworkMatchError::of(error)); }
std::unexpected<NetworkMatchError> net_error(Kind kind) { return net_error(Error::of(kind)); }
std::unexpected<NetworkMatchError> text_error(std::string_view text) {
    return std::unexpected(NetworkMatchError::text(std::string(text)));
}

// The binary search gives a right answer only when the config's peers are in ascending order.
// `create` calls this after `config.validate` has passed.
bool in_peers(const net::SessionConfig& config, net::PeerId peer) {
    return std::binary_search(config.peers.begin(), config.peers.end(), peer);
}

// The freshly encoded bytes go back through `check_peer_command`, so a command made here meets the
// same filter that a received one meets. A local pause or draw therefore fails before it is put in
// a frame.
std::expected<net::CommandPacket, NetworkMatchError> encode_command(const replay::Action& action) {
    auto bytes = action.encode_packet();
    if (!bytes) return std::unexpected(NetworkMatchError::replay(bytes.error().to_string()));
    if (auto checked = check_peer_command(*bytes); !checked) return std::unexpected(checked.error());
    auto packet = net::CommandPacket::of(*bytes);
    if (!packet) return std::unexpected(NetworkMatchError::replay("the action packet is too long"));
    return *packet;
}

}  // namespace

std::string NetworkMatchError::to_string() const {
    switch (kind) {
        case Kind::Net: return net.to_string();
        case Kind::Replay: return std::string(kReplayInvalidText) + detail;
        case Kind::NotPeerCommand: return std::string(kNotPeerCommandText);
        case Kind::Text: return detail;
    }
    return detail;
}

// The kinds that `admit` numbers with an input ordinal. A command of another kind is admitted with
// an empty ordinal, so adding a kind here changes the numbering of the inputs after it.
bool player_input_kind(replay::ActionKind kind) {
    using enum replay::ActionKind;
    return kind == ControlPress || kind == ControlRelease || kind == CancelControls || kind == ClassicShortcut ||
           kind == PointerAim;
}

// Decodes one packet and gives the action back, so `accept_tick` can apply it without decoding
// again. Frames pass through here both when they are queued or placed and when their tick is
// accepted.
std::expected<replay::Action, NetworkMatchError> check_peer_command(std::span<const std::uint8_t> packet) {
    if (packet.size() > net::kMaxCommandBytes)
        return std::unexpected(NetworkMatchError::replay("an action packet holds at most 17 bytes"));
    std::size_t position = 0;
    auto action = replay::decode_action_packet(packet, position);
    if (!action) return std::unexpected(NetworkMatchError::replay(action.error().to_string()));
    // The decoder moves `position` past what it read. The packet must end exactly there, so one
    // packet carries one action and nothing more.
    if (position != packet.size())
        return std::unexpected(NetworkMatchError::replay("bytes follow the action in its packet"));
    using enum replay::ActionKind;
    const replay::ActionKind k = action->kind;
    // Just the low byte of the first value is compared: 11 and 0x010B (267) both match, 12 does
    // not. The kind is tested first, so the value is read for control presses and releases alone.
    const bool pause_key = (k == ControlPress || k == ControlRelease) && (action->values[0] & 0xFFu) == 11;
    if (k == Pause || k == Draw || k == SuddenDeath || k == EnvironmentBase || pause_key)
        return std::unexpected(NetworkMatchError::not_peer_command());
    return *action;
}

// `cache` may be null, in which case `digest_tick` digests each tick on the calling thread. The
// hasher only notes its worker count here; its threads start with the first state submitted.
NetworkMatch::NetworkMatch(std::unique_ptr<NormalHotseatRuntime> runtime, MatchIdentity identity,
                           net::Coordinator coordinator, net::HashLedger ledger,
                           std::unique_ptr<hotseat_match::replay::ReplayCache> cache)
    : runtime_(std::move(runtime)),
      ledger_(std::move(ledger)),
      identity_(std::move(identity)),
      coordinator_(std::move(coordinator)),
      cache_(std::move(cache)),
      hasher_(std::make_unique<StateHasher>(StateHasher::default_workers())),
      terrain_(std::make_unique<TerrainCopies>()),
      controls_(std::make_unique<ControlsCopies>()),
      actors_(std::make_unique<ActorCopies>()) {}
NetworkMatch::NetworkMatch(NetworkMatch&&) noexcept = default;
NetworkMatch& NetworkMatch::operator=(NetworkMatch&&) noexcept = default;
NetworkMatch::~NetworkMatch() = default;

// The match is taken by value, so all but the runtime is destroyed with the argument. That
// includes the hasher, whose destructor drops its queued states and joins its workers.
std::unique_ptr<NormalHotseatRuntime> NetworkMatch::into_runtime(NetworkMatch match) {
    return std::move(match.runtime_);
}

// Checks the configuration, then the local peer, then the runtime, before anything is built from
// them. The runtime check must stay ahead of the replay cache, which dereferences the pointer.
std::expected<NetworkMatch, NetworkMatchError> NetworkMatch::create(std::unique_ptr<NormalHotseatRuntime> runtime,
                                                                    MatchIdentity identity,
                                                                    net::Coordinator coordinator) {
    // This refers into `coordinator`, so it must not be read once the coordinator has been moved
    // into the match below.
    const net::SessionConfig& config = coordinator.config();
    if (auto valid = config.validate(); !valid) return net_error(valid.error());
    if (coordinator.local() == 0) return net_error(Kind::UnauthenticatedPeer);
    if (!runtime) return text_error("The network match has no runtime.");
    // A local peer that is listed among the session's peers gets a ledger of its own reports, and
    // one that is not listed gets an observing ledger. Both begin at tick 0.
    auto ledger = in_peers(config, coordinator.local()) ? net::HashLedger::starting_at(config, coordinator.local(), 0)
                                                        : net::HashLedger::observing(config, coordinator.local(), 0);
    if (!ledger) return net_error(ledger.error());
    // The snapshots project through a cache of the match's header; without
    // one every snapshot computes the header afresh.
    std::unique_ptr<hotseat_match::replay::ReplayCache> cache;
    // A cache that cannot be made is not an error. The pointer stays null and the digests take the
    // slower path.
    if (auto made = hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(runtime->match())))
        cache = std::make_unique<hotseat_match::replay::ReplayCache>(std::move(*made));
    return NetworkMatch(std::move(runtime), std::move(identity), std::move(coordinator), std::move(*ledger),
                        std::move(cache));
}

// Available only while the coordinator awaits the start. The local rules, assets and initial state
// are held against the agreed config first, so a peer with different content gets an error instead
// of a ready message.
std::expected<net::Message::Ready, NetworkMatchError> NetworkMatch::ready() const {
    if (coordinator_.phase() != net::Coordinator::Phase::AwaitingStart) return net_error(Kind::AlreadyStarted);
    const net::SessionConfig& config = coordinator_.config();
    if (auto local = config.check_local(identity_.rules, identity_.assets, identity_.initial_state); !local)
        return net_error(local.error());
    auto fingerprint = config.fingerprint();
    if (!fingerprint) return net_error(fingerprint.error());
    return net::Message::Ready{config.session, config.revision, *fingerprint, coordinator_.local()};
}

// The turn as frames claim it. The state counts kelbos from 1 and the claim from 0, so kelbo 3
// becomes 2; the team stays counted from 1, which is why `forfeit_frame` subtracts one to find its
// seat.
std::optional<NetworkMatch::Turn> NetworkMatch::current_turn() const {
    const auto& turn = runtime_->core().state.turn;
    const auto owner = turn.active();
    // Requiring a kelbo of at least 1 also keeps the subtraction below from turning 0 into 255
    // when it is narrowed to a byte.
    if (!owner || owner->team < 1 || owner->kelbo < 1) return std::nullopt;
    return Turn{turn.revision, owner->team, static_cast<std::uint8_t>(owner->kelbo - 1)};
}

std::optional<net::FrameClaim> NetworkMatch::current_claim() const {
    const auto turn = current_turn();
    if (!turn) return std::nullopt;
    return net::FrameClaim{turn->turn, turn->team, turn->kelbo};
}

// Builds a frame for the local peer and changes nothing: the method is const, and the caller still
// has to queue the frame.
std::expected<net::PeerFrame, NetworkMatchError> NetworkMatch::make_frame_at(
    std::uint64_t tick, std::span<const replay::Action> commands) const {
    if (commands.size() > net::kMaxFrameCommands) return net_error(Kind::Bounds);
    std::vector<net::CommandPacket> packets;
    packets.reserve(commands.size());
    for (const replay::Action& action : commands) {
        auto packet = encode_command(action);
        if (!packet) return std::unexpected(packet.error());
        packets.push_back(*packet);
    }
    // A frame claims a turn exactly when it carries commands: an empty one
    // says only that the peer has nothing for the tick.
    const std::optional<net::FrameClaim> claim = packets.empty() ? std::nullopt : current_claim();
    const std::uint64_t t = coordinator_.next_tick();
    const std::uint64_t d = coordinator_.delay();
    // This comes before the window test so that `t + d` cannot wrap there.
    if (t > std::numeric_limits<std::uint64_t>::max() - d) return net_error(Kind::Exhausted);
    // With a next tick of 100 and a delay of 3, tick 103 is the first one accepted, and the last
    // is 100 plus the window, less one. The left test runs first, so `tick - t` is never computed
    // for a tick before `t`.
    if (tick < t + d || tick - t >= net::kFrameWindow) return net_error(Kind::OutOfWindow);
    auto frame = coordinator_.frame_at(coordinator_.local(), tick, claim, std::move(packets));
    if (!frame) return net_error(frame.error());
    return *frame;
}

// All the commands are checked before the coordinator sees the input, so a single refused packet
// rejects the whole input and leaves the coordinator as it was.
std::expected<std::uint64_t, NetworkMatchError> NetworkMatch::place_input(net::PeerId from,
                                                                          const net::PeerFrame& input) {
    for (const net::CommandPacket& packet : input.commands)
        if (auto checked = check_peer_command(packet.view()); !checked) return std::unexpected(checked.error());
    auto placed = coordinator_.place_input(from, input);
    if (!placed) return net_error(placed.error());
    return *placed;
}

// As with placed input, the commands are checked before the coordinator is touched. A frame that
// has both a bad command and too many commands reports the bad command.
std::expected<void, NetworkMatchError> NetworkMatch::queue_frame(net::PeerId from, const net::PeerFrame& frame) {
    for (const net::CommandPacket& packet : frame.commands)
        if (auto checked = check_peer_command(packet.view()); !checked) return std::unexpected(checked.error());
    if (frame.commands.size() > net::kMaxFrameCommands) return net_error(Kind::Bounds);
    if (auto queued = coordinator_.queue_frame(from, frame); !queued) return net_error(queued.error());
    return {};
}

// The frame that stands in for a peer who gives up the session. It carries a surrender only when
// that peer holds the seat of the team now on turn; otherwise it has neither claim nor commands.
std::expected<net::PeerFrame, NetworkMatchError> NetworkMatch::forfeit_frame(net::PeerId peer) const {
    std::optional<net::FrameClaim> claim;
    std::vector<net::CommandPacket> commands;
    const auto turn = current_turn();
    const auto& seats = coordinator_.config().seats;
    // Teams count from 1 and seats from 0, so team 2 reads `seats[1]`. A team beyond the seats is
    // ruled out before the index is used.
    if (turn && turn->team <= seats.size() && seats[turn->team - 1] == net::Controller::of_peer(peer)) {
        auto packet = encode_command(replay::Action::of(replay::ActionKind::Surrender));
        if (!packet) return std::unexpected(packet.error());
        commands.push_back(*packet);
        // The surrender needs this claim to take effect, since `accept_tick` applies a command
        // only if `owns` finds its frame matching the turn at that moment.
        claim = net::FrameClaim{turn->turn, turn->team, turn->kelbo};
    }
    auto frame = coordinator_.forfeit_frame(peer, claim, std::move(commands));
    if (!frame) return net_error(frame.error());
    return *frame;
}

// All three parts must match, so a claim for the same team and kelbo under another turn revision
// does not own the turn. While no turn is active, it is the frame without a claim that passes.
bool NetworkMatch::owns(const net::PeerFrame& frame) const {
    const auto turn = current_turn();
    if (!turn) return !frame.claim.has_value();
    return frame.claim && frame.claim->turn == turn->turn && frame.claim->team == turn->team &&
           frame.claim->kelbo == turn->kelbo;
}

std::expected<std::vector<std::uint8_t>, NetworkMatchError> NetworkMatch::canonical_bytes() const {
    auto snapshot = runtime_->encode_snapshot(cache_.get());
    if (!snapshot) return std::unexpected(NetworkMatchError::text(std::move(snapshot.error())));
    return std::move(snapshot->bytes);
}

std::expected<net::Digest, NetworkMatchError> NetworkMatch::canonical_digest() const {
    // The snapshot is hashed as it is written, the same SHA-256 as of its
    // bytes; without the cache they are written first.
    if (cache_) {
        auto digest = runtime_->digest_snapshot(*cache_);
        if (!digest) return std::unexpected(NetworkMatchError::text(std::move(digest.error())));
        return *digest;
    }
    auto bytes = canonical_bytes();
    if (!bytes) return std::unexpected(bytes.error());
    return base::Sha256::digest(*bytes);
}

// The order is fixed: the checkpoint's 32 bytes, then the state's. `TickDigests` in the hasher
// joins the same 64 bytes on the workers, so the two must change together or peers that take
// different paths stop agreeing.
net::Digest NetworkMatch::session_of(const net::Digest& checkpoint, const net::Digest& canonical) {
    std::array<std::uint8_t, 64> both{};
    std::ranges::copy(checkpoint, both.begin());
    std::ranges::copy(canonical, both.begin() + 32);
    return base::Sha256::digest(both);
}

// Digests the state as it stands now, on the calling thread. Both sides of a recovery use it, so
// they must stand at the same next tick for the results to be comparable.
std::expected<net::Digest, NetworkMatchError> NetworkMatch::session_digest() const {
    auto checkpoint = coordinator_.checkpoint_digest();
    if (!checkpoint) return net_error(checkpoint.error());
    auto canonical = canonical_digest();
    if (!canonical) return std::unexpected(canonical.error());
    return session_of(*checkpoint, *canonical);
}

// One command of an agreed tick whose frame owns the turn.
std::expected<CommandDecision, NetworkMatchError> NetworkMatch::admit(const replay::Action& action) {
    // The state is written out before the command is tried, so that a refusal can be shown to have
    // left no trace. Each owned command costs this snapshot, even one that is accepted.
    auto before = canonical_bytes();
    if (!before) return std::unexpected(before.error());
    std::optional<std::string> refusal;
    if (!runtime_->network_controlled()) {
        refusal = std::string(kNoCheckedOwnerText);
    } else {
        std::optional<std::uint64_t> ordinal;
        const auto last = runtime_->last_input_ordinal();
        if (player_input_kind(action.kind)) {
            // Ordinals start at 1 and rise by one: no last input gives 1, a last of 7 gives 8. At
            // the largest value the command is refused, because one more would wrap to 0 and break
            // the order.
            if (last && *last == std::numeric_limits<std::uint64_t>::max())
                refusal = std::string(kOrderExhaustedText);
            else
                ordinal = last ? *last + 1 : 1;
        }
        if (!refusal) {
            const replay::AcceptedCommand record{runtime_->committed_tick(), runtime_->next_receipt(),
                                                 runtime_->input_owner(), ordinal, action};
            if (auto admitted = hotseat_match::runtime::admit_replay_input(*runtime_, record); !admitted)
                refusal = std::move(admitted.error());
        }
    }
    // An accepted command is meant to change the state, so the second snapshot is written for
    // refusals alone.
    if (!refusal) return CommandDecision{CommandDecision::Kind::Accepted, {}};
    auto after = canonical_bytes();
    if (!after) return std::unexpected(after.error());
    // A refused command must leave the state byte for byte the same. If it did not, this state can
    // no longer be relied on to match the other peers', so the session is stopped and the tick
    // fails.
    if (*after != *before) {
        coordinator_.stop_local(net::EndReason::Disagreement);
        return text_error(kRefusalChangedStateText);
    }
    return CommandDecision{CommandDecision::Kind::Refused, std::move(*refusal)};
}

// Runs one agreed tick: check, decode, apply the commands, step the runtime, acknowledge, then
// record and digest. The order matters, as the runtime is first changed when the commands are
// applied, and the batch gives up its frames at the end.
std::expected<AcceptedTick, NetworkMatchError> NetworkMatch::accept_tick(net::PeerId from, net::TickBatch batch) {
    // 1-5: nothing is touched before every check passed.
    if (divergence_) return net_error(Kind::Desynchronized);
    // A batch without frames is replaced by the one the coordinator can restore for it. If it
    // restores none, the empty batch goes on to validation as it came.
    if (batch.frames.empty())
        if (auto restored = coordinator_.restore_work(batch)) batch = std::move(*restored);
    if (auto valid = coordinator_.validate_tick(from, batch); !valid) return net_error(valid.error());
    // The runtime and the coordinator each count ticks, and they must agree: a runtime whose
    // committed tick is 40 takes only batch 40.
    if (runtime_->committed_tick() != batch.tick) {
        if (coordinator_.phase() == net::Coordinator::Phase::Running)
            coordinator_.stop_local(net::EndReason::Disagreement);
        return text_error(kTickDisagreeText);
    }
    // Every packet is decoded before the first command is applied, so a bad packet in the last
    // frame still leaves the runtime untouched.
    std::vector<std::vector<replay::Action>> actions(batch.frames.size());
    for (std::size_t f = 0; f < batch.frames.size(); ++f)
        for (const net::CommandPacket& packet : batch.frames[f].commands) {
            auto action = check_peer_command(packet.view());
            if (!action) return std::unexpected(action.error());
            actions[f].push_back(*action);
        }

    // 6: the commands, frame by frame.
    AcceptedTick accepted;
    accepted.tick = batch.tick;
    for (std::size_t f = 0; f < batch.frames.size(); ++f) {
        const net::PeerFrame& frame = batch.frames[f];
        for (std::size_t c = 0; c < actions[f].size(); ++c) {
            // A command whose frame does not own the turn is not an error. It is skipped and
            // listed as `NotOwner`, and the tick goes on.
            CommandDecision decision{CommandDecision::Kind::NotOwner, {}};
            // Ownership is asked again for each command, because the one before it may have ended
            // the turn. The rest of that frame then no longer matches and is not applied.
            if (owns(frame)) {
                auto admitted = admit(actions[f][c]);
                if (!admitted) return std::unexpected(admitted.error());
                decision = std::move(*admitted);
            }
            accepted.decisions.push_back({frame.peer, c, std::move(decision)});
        }
    }

    // 7: exactly one tick, which must commit.
    auto stepped = runtime_->step_tick(false);
    if (!stepped) {
        coordinator_.stop_local(net::EndReason::Disagreement);
        return std::unexpected(NetworkMatchError::text(std::move(stepped.error())));
    }
    // The step can fail in two ways: with an error, handled above, or by returning false without
    // committing. Both stop the session, since the coordinator must not acknowledge a tick that
    // the runtime did not commit.
    if (!*stepped) {
        coordinator_.stop_local(net::EndReason::Disagreement);
        return text_error(kNotCommittedText);
    }
    // 8-11.
    if (auto acknowledged = coordinator_.acknowledge_tick(from, batch); !acknowledged)
        return net_error(acknowledged.error());
    // The outcome is read after the acknowledgement, so the deciding tick itself counts as done.
    // Setting `ended` makes `digest_tick` file everything outstanding now, as no later tick will.
    if (runtime_->core().state.turn.outcome) {
        coordinator_.stop_local(net::EndReason::MatchOver);
        accepted.ended = true;
    }
    // A recovery's replay needs the state's digest only where the snapshot
    // checks it (every checkpoint tick and the last one); the ledger it
    // keeps starts afresh once the replay is done.
    record_frames(batch);
    // With `replay_until_` at 100, batch 98 may be skipped (99 < 100) but batch 99 is always
    // digested (100 < 100 is false).
    if (replay_until_ && batch.tick + 1 < *replay_until_ && (batch.tick + 1) % net::kCheckpointInterval != 0) {
        // The digest held belongs to an earlier tick, so it is cleared to keep it from being taken
        // for this one. This return also bypasses the observer.
        last_canonical_.reset();
        return accepted;
    }
    // `digest_tick` moves the frames out of the batch, so the acknowledgement and `record_frames`
    // have to come before it. The tick number stays readable afterwards.
    auto report = digest_tick(batch, accepted.ended);
    if (!report) return std::unexpected(report.error());
    accepted.report = std::move(*report);
    // `filing_due_` stays set over the ticks that follow a deferred one, so the interval is tested
    // as well. Only the report tick itself is marked as deferred.
    accepted.report_deferred = filing_due_ && !accepted.report && (batch.tick + 1) % net::kReportInterval == 0;
    if (observer_) observer_(*this, accepted);
    return accepted;
}

// Takes the frames out of the batch and copies the random words at once, because the runtime will
// have moved on by the time the tick is filed.
NetworkMatch::UnfiledTick NetworkMatch::unfiled(net::TickBatch& batch, const net::Digest& checkpoint) const {
    const auto& shared = runtime_->core().actors->shared;
    return UnfiledTick{std::move(batch.frames),
                       batch.tick,
                       checkpoint,
                       {shared[sim::shared_word::kMatchRandom], shared[sim::shared_word::kEffectsRandom],
                        shared[sim::shared_word::kRandomCarryA]}};
}

// The tick's state is copied here, as it stands after the tick, and written
// and hashed on the hasher's workers; the landscape's planes are copied only
// when the landscape changed. The digests are filed in tick order at the ticks
// where someone reads them: a report tick (the ledger's report and its
// comparisons), a checkpoint tick (the recovery snapshot's checkpoints), the
// last tick of the session, and every tick a test observes. Between those
// ticks nothing reads them, so when the worker finishes changes nothing.
// With deferred reports, report and checkpoint ticks wait for `take_reports`
// (or a recovery snapshot, which files them first).
std::expected<std::optional<net::HashReport>, NetworkMatchError> NetworkMatch::digest_tick(net::TickBatch& batch,
                                                                                           bool ended) {
    // During a replay, or without a cache, the digests are made here and recorded directly, and
    // the tick never enters `unfiled_`.
    if (!cache_ || replay_until_) {
        auto checkpoint = coordinator_.checkpoint_digest();
        if (!checkpoint) return net_error(checkpoint.error());
        auto canonical = canonical_digest();
        if (!canonical) return std::unexpected(canonical.error());
        return record_tick(unfiled(batch, *checkpoint), *canonical);
    }
    // The checkpoint's bytes are hashed with the state, on the workers; the
    // tick learns their digest when it is filed.
    auto checkpoint = coordinator_.checkpoint_bytes();
    if (!checkpoint) return net_error(checkpoint.error());
    // The checkpoint digest is left blank here; `file_unfiled` has the hasher write it in when it
    // takes the tick.
    UnfiledTick tick = unfiled(batch, {});
    auto copy = copy_state(*runtime_, *cache_, *terrain_, hasher_->spare(), controls_.get(), actors_.get());
    if (!copy) return std::unexpected(NetworkMatchError::text(std::move(copy.error())));
    // Each submitted tick gets exactly one entry in `unfiled_`, and filing takes each entry once.
    // The hasher checks both sides of this: a tick submitted twice, or taken without being
    // submitted, fails its check.
    hasher_->submit(batch.tick, std::move(*copy), std::move(*checkpoint));
    unfiled_.push_back(std::move(tick));
    last_canonical_.reset();
    const std::uint64_t next = batch.tick + 1;
    // The intervals count finished ticks, so `next` is tested and not the tick: for an interval of
    // 16, tick 15 is the first to be filed, not tick 0.
    const bool filed_tick = next % net::kReportInterval == 0 || next % net::kCheckpointInterval == 0;
    if (observer_ || ended || (filed_tick && !defer_reports_) || coordinator_.phase() != net::Coordinator::Phase::Running)
        return file_unfiled();
    if (filed_tick) filing_due_ = true;
    return std::optional<net::HashReport>{};
}

// Files every unfiled tick in order. The report of the last tick filed is
// given; those of earlier (deferred) report ticks wait for `take_reports`.
std::expected<std::optional<net::HashReport>, NetworkMatchError> NetworkMatch::file_unfiled() {
    // The ticks are filed from `filing_`, and `unfiled_` takes its storage.
    filing_.swap(unfiled_);
    // The swap relies on `filing_` being empty on entry, or old ticks would come back as unfiled
    // ones.
    std::vector<UnfiledTick>& ticks = filing_;
    struct Cleared {
        std::vector<UnfiledTick>& ticks;
        // Runs on every way out, the failures included, which keeps `filing_` empty for the next
        // swap while its storage is kept.
        ~Cleared() { ticks.clear(); }
    } cleared{ticks};
    filing_due_ = false;
    std::optional<net::HashReport> report;
    // A failure still takes the later ticks' digests: none stays submitted.
    const auto drop_after = [&](std::size_t i) {
        // Taking a digest is what removes the tick from the hasher's outstanding list. The results
        // are dropped because the caller already gets the first failure.
        for (std::size_t rest = i + 1; rest < ticks.size(); ++rest) (void)hasher_->take(ticks[rest].tick);
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The workers digest the session's words too: the checkpoint's
        // digest followed by the state's.
        net::Digest session{};
        // Waits until this tick is digested, helping with queued ones meanwhile, and also fills in
        // the checkpoint digest and the session digest.
        auto canonical = hasher_->take(ticks[i].tick, &ticks[i].checkpoint, &session);
        if (!canonical) {
            drop_after(i);
            return text_error(canonical.error());
        }
        KX_DCHECK(session == session_of(ticks[i].checkpoint, *canonical), "the workers' session digest");
        // The move takes the frames but leaves the tick number in place, and the test after the
        // loop still reads it.
        auto filed = record_tick(std::move(ticks[i]), *canonical, &session);
        if (!filed) {
            drop_after(i);
            return std::unexpected(filed.error());
        }
        // The report of the previous round is put aside before this round's is looked at. With
        // ticks 14, 15 and 16 and a report from 15, it is held after 15 and moved to `due_` at 16,
        // so at the end `report` can only be the last tick's.
        if (report) due_.push_back(*std::exchange(report, std::nullopt));
        if (*filed) report = std::move(*filed);
    }
    if (report && ticks.size() > 0 && (ticks.back().tick + 1) % net::kReportInterval != 0)
        due_.push_back(*std::exchange(report, std::nullopt));
    return report;
}

// Hands over the waiting reports and leaves the list empty, so each is given out once. Nothing is
// filed unless a deferred tick is due.
std::expected<std::vector<net::HashReport>, NetworkMatchError> NetworkMatch::take_reports() {
    if (filing_due_) {
        auto filed = file_unfiled();
        if (!filed) return std::unexpected(filed.error());
        // `file_unfiled` has already added the earlier reports, so adding its last one here keeps
        // the list in tick order.
        if (*filed) due_.push_back(std::move(**filed));
    }
    return std::exchange(due_, {});
}

// Submitted states are held back until this call, until enough of them pile up, or until a digest
// is taken. Calling it after a burst of ticks lets the workers start on them; it does not wait for
// them.
void NetworkMatch::release_digests() { hasher_->release(); }

// Files whatever is outstanding, whether or not a report is due. The reports stay in `due_` for
// `take_reports`, so none is lost to a caller that wants just the digests.
std::expected<void, NetworkMatchError> NetworkMatch::file_digests() {
    auto filed = file_unfiled();
    if (!filed) return std::unexpected(filed.error());
    if (*filed) due_.push_back(std::move(**filed));
    return {};
}

// Enters one digested tick in the ring, the checkpoint list and the ledger. It has to be called in
// tick order. A null `digested` means that the session digest is still to be computed from the two
// parts.
std::expected<std::optional<net::HashReport>, NetworkMatchError> NetworkMatch::record_tick(
    UnfiledTick tick, const net::Digest& canonical, const net::Digest* digested) {
    const net::Digest session = digested != nullptr ? *digested : session_of(tick.checkpoint, canonical);
    last_canonical_ = canonical;
    ring_.push(net::CapturedTick{std::move(tick.frames), tick.tick, session, canonical, tick.shared_words});
    if (!capture_dropped_ && (tick.tick + 1) % net::kCheckpointInterval == 0)
        checkpoints_.push_back({tick.tick, canonical});
    // A replayed tick goes into the ring and the checkpoints but not into the ledger, and it gives
    // no report.
    if (replay_until_) return std::optional<net::HashReport>{};
    auto report = ledger_.record(tick.tick, session);
    if (!report) return net_error(report.error());
    latch_host_divergence();
    return std::move(*report);
}

void NetworkMatch::record_frames(const net::TickBatch& batch) {
    if (!capture_dropped_) {
        const auto with_commands = static_cast<std::size_t>(
            std::ranges::count_if(batch.frames, [](const net::PeerFrame& frame) { return !frame.commands.empty(); }));
        // The frames about to be added are counted first: one short of the limit, a batch with one
        // command frame still fits and a batch with two does not.
        if (batch.tick >= net::kMaxSnapshotTick || recorded_.size() + with_commands > net::kMaxRecordedFrames) {
            // Dropping is final. A history with a gap could not rebuild the match, so the lists
            // are freed, later ticks add nothing, and `recovery_snapshot` answers `Exhausted`.
            capture_dropped_ = true;
            recorded_ = {};
            checkpoints_ = {};
        } else {
            for (const net::PeerFrame& frame : batch.frames)
                if (!frame.commands.empty()) recorded_.push_back(frame);
        }
    }
}

// Keeps the first divergence from the host, which `accept_tick` then refuses on. It is called both
// when a local digest is recorded and when a report arrives, because either may come second and
// complete the comparison.
void NetworkMatch::latch_host_divergence() {
    if (coordinator_.is_host() || divergence_) return;
    if (auto found = ledger_.divergence_of(coordinator_.config().host)) divergence_ = *found;
}

// Returns the sender's divergence, whoever the sender is, but only one from the host is latched
// and bars further ticks.
std::expected<std::optional<net::Divergence>, NetworkMatchError> NetworkMatch::accept_hash(
    net::PeerId from, const net::HashReport& report) {
    if (auto accepted = ledger_.accept_report(from, report); !accepted) return net_error(accepted.error());
    latch_host_divergence();
    return ledger_.divergence_of(from);
}

// Draws on the ledger and the ring, which are filled when ticks are filed. A tick still waiting
// for its digest is not part of the capture.
std::expected<net::DesyncCapture, NetworkMatchError> NetworkMatch::desync_capture(
    const net::Divergence& divergence) const {
    auto capture = net::DesyncCapture::capture(coordinator_.config(), coordinator_.local(), divergence, ledger_, ring_);
    if (!capture) return net_error(capture.error());
    return std::move(*capture);
}

std::expected<net::RecoverySnapshot, NetworkMatchError> NetworkMatch::recovery_snapshot() {
    // Deferred checkpoint ticks join the list first.
    if (filing_due_) {
        // `file_digests` is used rather than `take_reports` so that any reports filed on the way
        // stay queued for their usual reader.
        if (auto filed = file_digests(); !filed) return std::unexpected(filed.error());
    }
    if (capture_dropped_) return net_error(Kind::Exhausted);
    const net::SessionConfig& config = coordinator_.config();
    net::RecoverySnapshot s;
    s.session = config.session;
    s.revision = config.revision;
    s.fingerprint = coordinator_.fingerprint();
    s.tick = coordinator_.next_tick();
    s.control_sequence = coordinator_.control_sequence();
    s.paused = coordinator_.paused();
    s.interrupted.assign(coordinator_.interrupted().begin(), coordinator_.interrupted().end());
    // Holds only frames with commands; `record_frames` leaves the empty ones out.
    s.recorded = recorded_;
    s.pending = coordinator_.agreed_pending();
    s.checkpoints = checkpoints_;
    auto canonical = canonical_digest();
    if (!canonical) return std::unexpected(canonical.error());
    s.canonical_digest = *canonical;
    auto session = session_digest();
    if (!session) return std::unexpected(session.error());
    s.session_digest = *session;
    // The finished snapshot is checked against this coordinator before it is given out, so one
    // that does not fit its own session is returned as an error.
    if (auto valid = s.validate(coordinator_); !valid) return net_error(valid.error());
    return s;
}

// The recovering peer's side of the exchange: its session digest together with the tick it stands
// at, which the host compares in `accept_recovery_confirm`.
std::expected<net::Message::RecoveryConfirm, NetworkMatchError> NetworkMatch::recovery_confirm() const {
    auto session = session_digest();
    if (!session) return std::unexpected(session.error());
    const net::SessionConfig& config = coordinator_.config();
    return net::Message::RecoveryConfirm{config.session, config.revision, coordinator_.local(),
                                         coordinator_.next_tick(), *session};
}

std::expected<void, NetworkMatchError> NetworkMatch::accept_recovery_confirm(
    net::PeerId from, const net::Message::RecoveryConfirm& confirm) {
    const net::SessionConfig& config = coordinator_.config();
    if (!coordinator_.is_host()) return net_error(Kind::HostOnly);
    if (confirm.session != config.session) return net_error(Kind::SessionMismatch);
    if (confirm.revision != config.revision) return net_error(Kind::RevisionMismatch);
    // The peer named in the message must be its sender, and must be one the coordinator holds as
    // interrupted.
    if (confirm.peer != from || !coordinator_.interrupted().contains(from)) return net_error(Kind::UnauthenticatedPeer);
    // Digests of different ticks differ even between peers in agreement, so the ticks are compared
    // before the digests. The state is hashed only after all these cheaper checks.
    if (confirm.tick != coordinator_.next_tick()) return net_error(Kind::Sequence);
    auto session = session_digest();
    if (!session) return std::unexpected(session.error());
    if (confirm.digest != *session) return net_error(Kind::Desynchronized);
    // The ledger takes the peer back from the next tick, and only once the digests have matched.
    ledger_.recovered(from, coordinator_.next_tick());
    return {};
}

}  // namespace kx::client::network_session
