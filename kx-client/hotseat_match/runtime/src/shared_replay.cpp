// The ".kxsr" shared replay: capture from a finished match, the file codec
// and the check by re-simulation.
#include "kx/client/hotseat_match/runtime/shared_replay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/replay/snapshot.hpp"

namespace kx::client::network_replay {

namespace {

using Kind = SharedReplayError::Kind;
using hotseat_match::runtime::NormalHotseatRuntime;
constexpr kx::replay::ReplayLimits kCaps = kx::replay::ReplayLimits::caps();
constexpr char kMagic[4] = {'K', 'X', 'S', 'R'};

// Each helper fills just the field its kind's message prints: text for the first two, value for
// the tick of a divergence, neither for a size refusal.
SharedReplayError malformed(std::string text) { return {Kind::Malformed, std::move(text), 0}; }
SharedReplayError missing(std::string text) { return {Kind::MissingGameData, std::move(text), 0}; }
SharedReplayError diverged(std::uint64_t tick) { return {Kind::Diverged, {}, tick}; }
SharedReplayError too_large() { return {Kind::TooLarge, {}, 0}; }

// The state digest of the runtime as it stands, under `header`.
std::expected<base::Sha256Digest, std::string> state_digest(const NormalHotseatRuntime& runtime,
                                                            const kx::replay::ReplayHeader& header,
                                                            std::uint64_t tick) {
    // capture and verify both take their digest through here. Their comparison holds only while
    // encode_snapshot gives the same bytes for the same state, so whatever it writes has to be
    // reproducible from the setup and the log.
    auto snapshot = runtime.encode_snapshot(nullptr);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    auto digest = kx::replay::snapshot_digest(header, {tick, std::move(snapshot->bytes)}, kCaps);
    if (!digest) return std::unexpected(digest.error().to_string());
    return *digest;
}

// Writes the low n bytes of value, lowest first: 0x0102 with n = 2 gives 02 01. Higher bytes are
// dropped without a sign, so the caller must know that the value fits. n may be at most 8, as a
// 64-bit value can't be shifted by 64.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A reader that fails with the file's "truncated" and "length overflow".
struct Reader {
    std::span<const std::uint8_t> in;
    // Offset of the next unread byte. It moves only when a take succeeds, so decode can find
    // trailing data by comparing it with the size.
    std::size_t at = 0;
    std::expected<std::span<const std::uint8_t>, SharedReplayError> take(std::uint64_t n) {
        std::size_t end = 0;
        // n is compared in its full 64 bits before it is narrowed to size_t, so a huge length
        // can't shrink into a plausible one. The test on end then catches a length that fits the
        // file but not the rest of it: with 10 bytes, at = 8 and n = 4, end is 12 and the take
        // fails with at still 8.
        if (n > in.size() || __builtin_add_overflow(at, static_cast<std::size_t>(n), &end))
            return std::unexpected(n > in.size() ? malformed("truncated") : malformed("length overflow"));
        if (end > in.size()) return std::unexpected(malformed("truncated"));
        const auto out = in.subspan(at, static_cast<std::size_t>(n));
        at = end;
        return out;
    }
    std::expected<std::uint64_t, SharedReplayError> number(std::size_t n) {
        auto bytes = take(n);
        if (!bytes) return std::unexpected(bytes.error());
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{(*bytes)[i]} << (8 * i);
        return v;
    }
};

}  // namespace

std::string SharedReplayError::to_string() const {
    switch (kind) {
        case Kind::Malformed: return fmt::format("this is not a valid shared replay ({})", text);
        case Kind::IncompatibleVersion:
            return fmt::format("this replay was saved by an incompatible version ({})", value);
        case Kind::MissingGameData:
            return fmt::format("this replay needs game data that differs or is missing here: {}", text);
        case Kind::DifferentRules: return "this replay was recorded with different rules or match settings";
        case Kind::Diverged:
            return fmt::format("this replay does not reproduce its recorded result (it differs at tick {})", value);
        case Kind::TooLarge: return "this replay is too large to load";
    }
    return "this replay is too large to load";
}

// Builds the file's contents from the runtime as it stands at its committed tick. The header is
// computed afresh from the match by the same calls verify uses, so that the two can be compared.
std::expected<SharedReplay, std::string> SharedReplay::capture(const NetworkSetup& setup,
                                                               const NormalHotseatRuntime& runtime) {
    if (runtime.recorder() == nullptr) return std::unexpected(std::string("Replay recording is disabled."));
    if (runtime.replay_error()) return std::unexpected(*runtime.replay_error());
    auto header = hotseat_match::replay::replay_header(hotseat_match::replay::replay_match(runtime.match()));
    if (!header) return std::unexpected(std::move(header.error()));
    std::vector<kx::replay::AcceptedCommand> commands;
    commands.reserve(runtime.accepted_history().size());
    for (const auto& accepted : runtime.accepted_history())
        commands.push_back(hotseat_match::runtime::replay_command_record(accepted));
    SharedReplay out;
    // The snapshot list stays empty because decode refuses a log that carries any.
    out.log = kx::replay::ReplayLog{*header, std::move(commands), {}};
    if (auto valid = out.log.validate(kCaps); !valid) return std::unexpected(valid.error().to_string());
    out.final_tick = runtime.committed_tick();
    auto encoded = setup.encode();
    if (!encoded) return std::unexpected(std::move(encoded.error()));
    out.setup = std::move(*encoded);
    auto digest = state_digest(runtime, out.log.header, out.final_tick);
    if (!digest) return std::unexpected(std::move(digest.error()));
    out.final_digest = *digest;
    return out;
}

std::expected<std::vector<std::uint8_t>, SharedReplayError> SharedReplay::encode() const {
    auto log_bytes = log.encode(kCaps);
    if (!log_bytes) return std::unexpected(malformed(log_bytes.error().to_string()));
    // Both lengths are written in four bytes, and put would cut a longer one silently. The bound
    // also keeps the 64-bit sum below from overflowing.
    if (setup.size() > UINT32_MAX || log_bytes->size() > UINT32_MAX) return std::unexpected(too_large());
    // 136 is the fixed part: magic 4, versions 2 + 2, profile 8, seed 4, header digests 32 + 32,
    // schema 4, lengths 4 + 4, final tick 8 and its digest 32. A setup of 100 bytes and a log of
    // 1000 make 1236. A change to the layout has to be made here, in the writes below and in
    // decode.
    const std::uint64_t total = 136 + std::uint64_t{setup.size()} + log_bytes->size();
    if (total > kSharedReplayLimit) return std::unexpected(too_large());
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(total));
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    put(out, kSharedReplayVersion, 2);
    put(out, kSessionProtocolVersion, 2);
    // The header is written outside the log bytes because ReplayLog::decode needs it as an
    // argument.
    put(out, log.header.profile, 8);
    put(out, log.header.seed, 4);
    out.insert(out.end(), log.header.configuration_digest.begin(), log.header.configuration_digest.end());
    out.insert(out.end(), log.header.resources_digest.begin(), log.header.resources_digest.end());
    put(out, log.header.schema_version, 4);
    put(out, setup.size(), 4);
    out.insert(out.end(), setup.begin(), setup.end());
    put(out, log_bytes->size(), 4);
    out.insert(out.end(), log_bytes->begin(), log_bytes->end());
    put(out, final_tick, 8);
    out.insert(out.end(), final_digest.begin(), final_digest.end());
    return out;
}

std::expected<SharedReplay, SharedReplayError> SharedReplay::decode(std::span<const std::uint8_t> bytes,
                                                                    const NetworkSetupFormat& format) {
    if (bytes.size() > kSharedReplayLimit) return std::unexpected(too_large());
    Reader r{bytes};
    auto magic = r.take(4);
    if (!magic) return std::unexpected(magic.error());
    if (!std::equal(magic->begin(), magic->end(), std::begin(kMagic)))
        return std::unexpected(malformed("missing KXSR header"));
    auto version = r.number(2);
    if (!version) return std::unexpected(version.error());
    // Both versions are checked before the fields after them are read, so a file with another
    // layout is reported as incompatible, with the number it carries, and not as malformed.
    if (*version != kSharedReplayVersion) return std::unexpected(SharedReplayError{Kind::IncompatibleVersion, {}, *version});
    auto protocol = r.number(2);
    if (!protocol) return std::unexpected(protocol.error());
    if (*protocol != kSessionProtocolVersion)
        return std::unexpected(SharedReplayError{Kind::IncompatibleVersion, {}, *protocol});

    kx::replay::ReplayHeader header;
    auto profile = r.number(8);
    if (!profile) return std::unexpected(profile.error());
    header.profile = *profile;
    auto seed = r.number(4);
    if (!seed) return std::unexpected(seed.error());
    header.seed = static_cast<std::uint32_t>(*seed);
    auto configuration = r.take(32);
    if (!configuration) return std::unexpected(configuration.error());
    std::copy(configuration->begin(), configuration->end(), header.configuration_digest.begin());
    auto resources = r.take(32);
    if (!resources) return std::unexpected(resources.error());
    std::copy(resources->begin(), resources->end(), header.resources_digest.begin());
    auto schema = r.number(4);
    if (!schema) return std::unexpected(schema.error());
    header.schema_version = static_cast<std::uint32_t>(*schema);
    auto setup_length = r.number(4);
    if (!setup_length) return std::unexpected(setup_length.error());
    // The length comes from the file, but take only makes a view, so one larger than the rest
    // fails as truncated before anything is allocated for it.
    auto setup_bytes = r.take(*setup_length);
    if (!setup_bytes) return std::unexpected(setup_bytes.error());
    auto log_length = r.number(4);
    if (!log_length) return std::unexpected(log_length.error());
    auto log_bytes = r.take(*log_length);
    if (!log_bytes) return std::unexpected(log_bytes.error());
    auto final_tick = r.number(8);
    if (!final_tick) return std::unexpected(final_tick.error());
    auto digest = r.take(32);
    if (!digest) return std::unexpected(digest.error());
    if (r.at != bytes.size()) return std::unexpected(malformed("trailing data"));

    // The decoded setup is dropped, as this only shows that the bytes parse. The raw bytes are
    // kept, and verify decodes them again with its own format.
    if (auto setup = format.decode(*setup_bytes); !setup) return std::unexpected(malformed(setup.error()));
    auto log = kx::replay::ReplayLog::decode(*log_bytes, header, kCaps);
    if (!log) return std::unexpected(malformed(log.error().to_string()));
    if (!log->snapshots.empty()) return std::unexpected(malformed("a shared replay carries no state snapshots"));
    // final_tick sets how long verify's loop runs, one tick at a time, hence the upper limit. A
    // last command at tick 500 is fine with a final tick of 500, as verify admits a tick's
    // commands before it looks for the end.
    if (*final_tick > hotseat_match::runtime::kReplayTickLimit ||
        (!log->commands.empty() && *final_tick < log->commands.back().tick))
        return std::unexpected(too_large());

    SharedReplay out;
    out.setup.assign(setup_bytes->begin(), setup_bytes->end());
    out.log = std::move(*log);
    out.final_tick = *final_tick;
    std::copy(digest->begin(), digest->end(), out.final_digest.begin());
    return out;
}

// Plays the log on a match built from local data and compares the end state. nullopt means that a
// stop was requested, not that the replay failed; a refused command, a failed step or another
// digest comes back as Diverged with its tick.
std::expected<std::optional<ReplayVerification>, SharedReplayError> SharedReplay::verify(
    const NetworkSetupFormat& local, std::stop_token stop) const {
    if (auto setup_ok = local.decode(setup); !setup_ok) return std::unexpected(malformed(setup_ok.error()));
    auto start = local.prepare_start(setup);
    if (!start) return std::unexpected(missing(start.error()));
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<hotseat_match::preparation::EngineMatchRuntime>(*start),
                                                   (*start)->resources);
    if (!built) return std::unexpected(missing(built.error()));
    NormalHotseatRuntime& runtime = **built;
    auto header = hotseat_match::replay::replay_header(hotseat_match::replay::replay_match(runtime.match()));
    if (!header) return std::unexpected(missing(header.error()));
    // Without this test, a match with other rules would be played and reported as a divergence at
    // some tick, which hides the cause.
    if (*header != log.header) return std::unexpected(SharedReplayError{Kind::DifferentRules, {}, 0});
    runtime.begin_recorded_playback();

    std::size_t next = 0;
    for (;;) {
        if (stop.stop_requested()) return std::nullopt;
        const std::uint64_t t = runtime.committed_tick();
        // Commands stamped t go in before the step that leaves t. With commands at 0, 2 and 2 and
        // a final tick of 3, tick 0 admits one, tick 1 none, tick 2 both, and tick 3 takes the
        // digest. A command whose tick has already gone by matches no later t, so next stays on it
        // and the test at the end reports it.
        while (next < log.commands.size() && log.commands[next].tick == t) {
            if (!hotseat_match::runtime::admit_replay_input(runtime, log.commands[next])) return std::unexpected(diverged(t));
            ++next;
        }
        if (final_tick <= t) {
            if (next < log.commands.size()) return std::unexpected(diverged(final_tick));
            auto digest = state_digest(runtime, log.header, final_tick);
            if (!digest || *digest != final_digest) return std::unexpected(diverged(final_tick));
            return ReplayVerification{*digest, final_tick, log.commands.size()};
        }
        // A step that returns false is treated like an error, since going round again on a tick
        // that hasn't moved could loop for ever.
        auto ticked = runtime.step_tick(false);
        if (!ticked || !*ticked) return std::unexpected(diverged(t));
    }
}

}  // namespace kx::client::network_replay
