// The prepared network match.
#include "kx/client/network_session/identity.hpp"

#include <utility>

#include "kx/assets/asset_source.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/net/error.hpp"

namespace kx::client::network_session {

namespace {

using net::Error;

// Both helpers build the unexpected side directly, so a function can return them whatever its
// success type is.
std::unexpected<NetworkMatchError> net_failure(Error error) { return std::unexpected(NetworkMatchError::of(error)); }
std::unexpected<NetworkMatchError> text_failure(std::string text) {
    return std::unexpected(NetworkMatchError::text(std::move(text)));
}

// Tags the single asset identity that prepare records. The tag is part of the identity handed to
// check_local, so machines have to build it with the same value.
inline constexpr std::uint16_t kResourcesAssetKind = 1;

// A failed preparation as the core names it, for the one text a page shows.
net::PrepareFailure prepare_failure(const NetworkMatchError& error) {
    // Net errors and forbidden commands keep their typed form. Replay and Text errors leave the
    // switch and travel as plain text.
    switch (error.kind) {
        case NetworkMatchError::Kind::Net: return error.net;
        case NetworkMatchError::Kind::NotPeerCommand: return net::ForbiddenPeerCommand{};
        case NetworkMatchError::Kind::Replay:
        case NetworkMatchError::Kind::Text: break;
    }
    return error.to_string();
}

}  // namespace

// Hashes the values as consecutive little-endian 32-bit words, 36 bytes in all, so the result does
// not depend on the machine's byte order. Changing a value, its position or the count gives
// another digest, and machines holding different digests do not share the same rules identity.
net::Digest rules_digest() {
    static constexpr std::uint32_t kValues[] = {1, 128, 8192, 4096, 256, 4, 50, 1, 0};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t value : kValues) base::put_u32le(bytes, value);
    return base::Sha256::digest(bytes);
}

PreparedNetworkMatch::PreparedNetworkMatch(std::unique_ptr<NormalHotseatRuntime> runtime, MatchIdentity identity)
    : runtime_(std::move(runtime)), identity_(std::move(identity)) {}
// The special members are defined here because the header only forward-declares the runtime, and
// unique_ptr needs the complete type to destroy it. A moved-from object holds a null runtime, so
// runtime() must not be called on it.
PreparedNetworkMatch::PreparedNetworkMatch(PreparedNetworkMatch&&) noexcept = default;
PreparedNetworkMatch& PreparedNetworkMatch::operator=(PreparedNetworkMatch&&) noexcept = default;
PreparedNetworkMatch::~PreparedNetworkMatch() = default;

// Builds the runtime first and then reads the identity from it, before any tick has run. Every
// failure comes back as text, and the prepared world is consumed either way.
std::expected<PreparedNetworkMatch, NetworkMatchError> PreparedNetworkMatch::prepare(PreparedWorld world) {
    if (!world.start) return text_failure("The prepared match has no start.");
    if (world.kind == PreparedWorld::kMission || world.start->mission)
        return text_failure(std::string(kMissionNotMultiplayerText));
    world.kind = PreparedWorld::kNetwork;
    auto match = std::make_unique<hotseat_match::preparation::EngineMatchRuntime>(world.start);
    // Moving the unique_ptr below does not move the match it owns, so that move leaves this
    // reference intact.
    const auto& resources = match->start().resources;
    // Every machine keeps the match's replay log, so that a finished match
    // can be kept as the session's shared replay.
    auto recorder = hotseat_match::runtime::LogRecorder::create(*match);
    if (!recorder) return text_failure(std::move(recorder.error()));
    hotseat_match::runtime::RuntimeServices services;
    services.recorder = std::move(*recorder);
    // The local match pointer is null after this call, which is why the recorder had to be created
    // from it earlier. From here on the match is reached through the runtime.
    auto runtime = NormalHotseatRuntime::new_reusing(std::move(match), resources, std::move(services));
    if (!runtime) return text_failure(std::move(runtime.error()));
    // The checked network owner: peer commands reach only this runtime.
    (*runtime)->set_network_controlled(true);

    auto header = hotseat_match::replay::replay_header(hotseat_match::replay::replay_match((*runtime)->match()));
    if (!header) return text_failure(std::move(header.error()));
    MatchIdentity identity;
    identity.rules.rules_digest = rules_digest();
    identity.assets.push_back(net::AssetIdentity::from_bytes(kResourcesAssetKind, header->resources_digest));
    identity.seed = header->seed;
    auto snapshot = (*runtime)->encode_snapshot(nullptr);
    if (!snapshot) return text_failure(std::move(snapshot.error()));
    // The digest covers the encoded snapshot bytes of the untouched starting state. Anything that
    // changes that state before this point has to happen identically on every machine.
    identity.initial_state = base::Sha256::digest(snapshot->bytes);
    const auto& core = (*runtime)->core();
    for (std::size_t slot = 0; slot < core.team_count; ++slot) {
        SeatIdentity seat;
        if (core.configuration.teams) {
            const auto& team = (*core.configuration.teams)[slot];
            seat.computer = team.computer_controlled;
            // A human seat always records skill 0, whatever the configuration holds: a human team
            // with cpu_skill 3 becomes {false, 0}. Without a team configuration the seat keeps the
            // same human default.
            seat.skill = team.computer_controlled ? team.cpu_skill : 0;
        }
        identity.seats.push_back(seat);
    }
    return PreparedNetworkMatch(std::move(*runtime), std::move(identity));
}

// The net layer compares rules, assets and initial state first; the seed and the seats are
// compared here. The offer, join, observe and recover paths all pass through this check.
std::expected<void, NetworkMatchError> PreparedNetworkMatch::check_prepared(const net::SessionConfig& config) const {
    if (auto local = config.check_local(identity_.rules, identity_.assets, identity_.initial_state); !local)
        return net_failure(local.error());
    // The size comparison also guards the loop: with two configured seats against three prepared
    // ones, same starts false and no seat is indexed.
    bool same = config.seed == identity_.seed && config.seats.size() == identity_.seats.size();
    for (std::size_t i = 0; same && i < config.seats.size(); ++i) {
        const net::Controller& seat = config.seats[i];
        const bool computer = seat.form == net::Controller::Form::Computer;
        // Skill counts only when both sides have a computer in the seat, so a skill value left on
        // a human seat does not cause a refusal.
        same = computer == identity_.seats[i].computer && (!computer || seat.skill == identity_.seats[i].skill);
    }
    if (!same) return text_failure(std::string(kSeatsDifferText));
    return {};
}

// Peers, seats, session, revision, host, delay and victories come from the choices; everything
// that describes the game comes from the prepared identity.
std::expected<net::SessionConfig, NetworkMatchError> PreparedNetworkMatch::offer(const OfferChoices& choices) const {
    net::SessionConfig config;
    config.peers = choices.peers;
    config.seats = choices.seats;
    config.assets = identity_.assets;
    config.session = choices.session;
    config.revision = choices.revision;
    config.initial_state = identity_.initial_state;
    config.host = choices.host;
    config.seed = identity_.seed;
    config.rules = identity_.rules;
    config.tick_rate = net::kTickRate;
    config.input_delay = choices.input_delay;
    config.victories_required = choices.victories_required;
    // The seed was just copied from the identity, so in the seat and seed comparison only the
    // chosen seats can differ. A mismatch is refused before the configuration is returned.
    if (auto checked = check_prepared(config); !checked) return std::unexpected(checked.error());
    return config;
}

// The prepared match is taken by value and is spent even when joining fails; another attempt needs
// a fresh one.
std::expected<NetworkMatch, NetworkMatchError> PreparedNetworkMatch::join(PreparedNetworkMatch prepared,
                                                                          net::SessionConfig config,
                                                                          net::PeerId local) {
    if (auto checked = prepared.check_prepared(config); !checked) return std::unexpected(checked.error());
    auto coordinator = net::Coordinator::create(std::move(config), local);
    if (!coordinator) return net_failure(coordinator.error());
    return NetworkMatch::create(std::move(prepared.runtime_), std::move(prepared.identity_), std::move(*coordinator));
}

std::expected<NetworkMatch, NetworkMatchError> PreparedNetworkMatch::observe(PreparedNetworkMatch prepared,
                                                                             net::SessionConfig config,
                                                                             net::PeerId local) {
    // An observer must pass the same identity check as a player, since it runs the same ticks on
    // its own runtime.
    if (auto checked = prepared.check_prepared(config); !checked) return std::unexpected(checked.error());
    auto coordinator = net::Coordinator::observe(std::move(config), local);
    if (!coordinator) return net_failure(coordinator.error());
    return NetworkMatch::create(std::move(prepared.runtime_), std::move(prepared.identity_), std::move(*coordinator));
}

std::expected<NetworkMatch, NetworkMatchError> PreparedNetworkMatch::recover(PreparedNetworkMatch prepared,
                                                                             net::SessionConfig config,
                                                                             net::PeerId local,
                                                                             const net::RecoverySnapshot& snapshot) {
    if (auto checked = prepared.check_prepared(config); !checked) return std::unexpected(checked.error());
    // The snapshot is validated against the configuration before any of its batches is run.
    if (auto valid = snapshot.validate(config); !valid) return net_failure(valid.error());
    // Binary search relies on the peer list being in ascending order. The result only selects the
    // kind of ledger at the end.
    const bool player = std::binary_search(config.peers.begin(), config.peers.end(), local);
    const net::PeerId host = config.host;
    // The configuration is copied here, not moved as in join, because the batches and the ledger
    // below still need it.
    auto coordinator = net::Coordinator::for_recovery(config, local);
    if (!coordinator) return net_failure(coordinator.error());
    auto match =
        NetworkMatch::create(std::move(prepared.runtime_), std::move(prepared.identity_), std::move(*coordinator));
    if (!match) return std::unexpected(match.error());

    // Must precede the loop, so that replayed ticks stay out of the ledger and only checkpoint
    // ticks and the last one are digested.
    match->begin_replay(snapshot.tick);
    std::size_t next_checkpoint = 0;
    // The snapshot tick itself is not replayed: a snapshot at 500 runs ticks 0 to 499, and one at
    // 0 runs none and leaves the initial state.
    for (std::uint64_t t = 0; t < snapshot.tick; ++t) {
        auto batch = snapshot.batch(config, t);
        if (!batch) return net_failure(batch.error());
        auto accepted = match->accept_tick(host, std::move(*batch));
        if (!accepted) return std::unexpected(accepted.error());
        // The cursor only moves forward, so checkpoints must be in ascending tick order. With
        // checkpoints at 10 and 20, tick 10 is compared, tick 11 advances the cursor, and nothing
        // is compared again until 20. A missing local digest counts as divergence.
        while (next_checkpoint < snapshot.checkpoints.size() && snapshot.checkpoints[next_checkpoint].tick < t)
            ++next_checkpoint;
        if (next_checkpoint < snapshot.checkpoints.size() && snapshot.checkpoints[next_checkpoint].tick == t &&
            (!match->last_canonical() || snapshot.checkpoints[next_checkpoint].digest != *match->last_canonical()))
            return text_failure("Recovery diverged from the host checkpoint at tick " + std::to_string(t) + ".");
    }
    match->end_replay();
    if (auto finished = match->coordinator().finish_recovery(snapshot); !finished) return net_failure(finished.error());
    // Matching checkpoints say nothing about ticks replayed after the last of them, so the final
    // state is digested again and both digests must equal the host's.
    auto canonical = match->canonical_digest();
    if (!canonical) return std::unexpected(canonical.error());
    auto session = match->session_digest();
    if (!session) return std::unexpected(session.error());
    if (*canonical != snapshot.canonical_digest || *session != snapshot.session_digest)
        return text_failure(std::string(kRecoveredDigestText));
    auto ledger = player ? net::HashLedger::starting_at(config, local, snapshot.tick)
                         : net::HashLedger::observing(config, local, snapshot.tick);
    if (!ledger) return net_failure(ledger.error());
    // Installed only once the rebuilt state has been confirmed; hash reports are then tracked from
    // the snapshot tick onward.
    match->replace_ledger(std::move(*ledger));
    return match;
}

RecoveryBase::RecoveryBase(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data)
    : setup_(std::move(setup)), data_(std::move(data)) {
    // Tests the member, because the parameter is already empty after the move.
    KX_CHECK(data_ != nullptr, "a recovery base reads a game-data folder");
}

// Nothing stored is changed, so the base can be called again, and each success gives an
// independent match.
std::expected<PreparedNetworkMatch, std::string> RecoveryBase::operator()() const {
    auto world = setup_.prepare_start(*data_);
    if (!world) return std::unexpected(std::move(world.error()));
    auto prepared = PreparedNetworkMatch::prepare(std::move(*world));
    // Setup failures are already text and returned above. Preparation failures are first converted
    // to the core's failure type, so that map_prepare_error words them.
    std::expected<PreparedNetworkMatch, net::PrepareFailure> outcome =
        prepared ? std::expected<PreparedNetworkMatch, net::PrepareFailure>(std::move(*prepared))
                 : std::unexpected(prepare_failure(prepared.error()));
    return net::map_prepare_error(std::move(outcome));
}

}  // namespace kx::client::network_session
