// Runtime snapshots, the replay log's command records, and the
// re-simulation of a recorded log with its snapshot checks.
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/replay/snapshot.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

using kx::replay::Action;
using kx::replay::ActionKind;
using kx::replay::ReplayError;
using kx::replay::ReplayLimits;

// One set of caps serves every validate, encode, decode, digest and comparison here, so a log is
// held to the same limits whether it is being written or read.
constexpr ReplayLimits kStandardLimits = ReplayLimits::caps();

// Used where a log fails validation or encoding, or a snapshot cannot be digested or compared.
// Errors from decoding a file get their own wording in decode_replay_execution.
std::string invalid_replay(const ReplayError& error) {
    return "The replay is invalid or incompatible: " + error.to_string();
}

// Folds the input kinds into log actions; admit_replay_input turns them back. Any kind not named
// here is written as PointerAim, so a new input kind needs its own case in both places.
Action input_action(const action::Input& input) {
    switch (input.kind) {
        case input_kind::kKeyDown: return Action::of(ActionKind::ControlPress, input.value);
        case input_kind::kKeyUp: return Action::of(ActionKind::ControlRelease, input.value);
        case input_kind::kReleaseAll: return Action::of(ActionKind::CancelControls, input.value);
        case input_kind::kShortcut: return Action::of(ActionKind::ClassicShortcut, input.value);
        // The fire button has no action kind of its own and shares ClassicShortcut. On playback 21
        // and 22 are picked out before the value is treated as an ordinary shortcut, so those two
        // numbers must stay free of other shortcuts.
        case input_kind::kFireButton:
            // Pressed (1) is 21, released (0) is 22, in byte arithmetic.
            return Action::of(ActionKind::ClassicShortcut, static_cast<std::uint8_t>(22 - input.value));
        default: return Action::of(ActionKind::PointerAim, input.value);
    }
}

// The type of the held command picks the branch at compile time. A new alternative in
// HotseatAction reaches the last branch and stops the build at its static_assert until it gets a
// mapping, and admit_replay_input then needs the reverse one.
Action command_action(const HotseatAction& command) {
    return std::visit(
        [](const auto& a) -> Action {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, action::Input>) {
                return input_action(a);
            } else if constexpr (std::is_same_v<A, action::SelectWeapon>) {
                return Action::of(ActionKind::SelectWeapon, a.weapon);
            } else if constexpr (std::is_same_v<A, action::Target>) {
                // The 64-bit kelbo is split into two words, low half first, and the signed
                // coordinates keep their bit patterns: an x of -1 is stored as 4294967295 and cast
                // back to -1 on playback. The choice's own tick and owner are not stored, since
                // playback takes them from the command around it.
                Action out = Action::of(ActionKind::Target);
                out.values = {static_cast<std::uint32_t>(a.choice.kelbo),
                              static_cast<std::uint32_t>(a.choice.kelbo >> 32), static_cast<std::uint32_t>(a.choice.x),
                              static_cast<std::uint32_t>(a.choice.y)};
                return out;
            } else if constexpr (std::is_same_v<A, action::StrikeDirection>) {
                return Action::of(ActionKind::StrikeDirection, static_cast<std::uint32_t>(a.direction));
            } else if constexpr (std::is_same_v<A, action::GirderVariant>) {
                return Action::of(ActionKind::GirderVariant, a.variant);
            } else if constexpr (std::is_same_v<A, action::AimUp>) {
                return Action::of(ActionKind::AimUp);
            } else if constexpr (std::is_same_v<A, action::AimDown>) {
                return Action::of(ActionKind::AimDown);
            } else if constexpr (std::is_same_v<A, action::ChangeFuse>) {
                return Action::of(ActionKind::ChangeFuse);
            } else if constexpr (std::is_same_v<A, action::Bounce>) {
                // Only the lowest bit is recorded, so a choice of 3 is logged as 1. Pause below is
                // reduced in the same way.
                return Action::of(ActionKind::BounceChoice, a.choice & 1u);
            } else if constexpr (std::is_same_v<A, action::Fire>) {
                return Action::of(ActionKind::Fire);
            } else if constexpr (std::is_same_v<A, action::Prefire>) {
                return Action::of(ActionKind::Prefire);
            } else if constexpr (std::is_same_v<A, action::Pause>) {
                return Action::of(ActionKind::Pause, a.paused & 1u);
            } else if constexpr (std::is_same_v<A, action::SkipTurn>) {
                return Action::of(ActionKind::SkipTurn);
            } else if constexpr (std::is_same_v<A, action::SurrenderTeam>) {
                return Action::of(ActionKind::Surrender);
            } else if constexpr (std::is_same_v<A, action::Draw>) {
                return Action::of(ActionKind::Draw);
            } else if constexpr (std::is_same_v<A, action::SuddenDeath>) {
                return Action::of(ActionKind::SuddenDeath);
            } else if constexpr (std::is_same_v<A, action::ManualSelection>) {
                return Action::of(ActionKind::ManualSelection);
            } else if constexpr (std::is_same_v<A, action::EnvironmentBase>) {
                // The environment record travels whole in its own member instead of in the value
                // words, and playback hands it back unchanged.
                Action out = Action::of(ActionKind::EnvironmentBase);
                out.record = a.record;
                return out;
            } else {
                static_assert(std::is_same_v<A, action::CheatWord>);
                return Action::of(ActionKind::CheatWord, a.cheat);
            }
        },
        command);
}

// Reads the lowest byte first, whatever the machine's own order: bytes 2A 01 00 00 give 298.
// Nothing is bounds-checked here, so the caller must know that four bytes exist from this offset.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{bytes[at + i]} << (8 * i);
    return v;
}
std::uint64_t read_u64(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift; shifting a plain int by 32 or more would
    // be undefined.
    for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{bytes[at + i]} << (8 * i);
    return v;
}

// Which identity parts of a file's header differ from the expected ones.
std::string identity_mismatch(std::span<const std::uint8_t> bytes, const kx::replay::ReplayHeader& expected) {
    constexpr std::string_view kGeneral = "Incompatible replay: belongs to a different match, version, or game assets.";
    // The fields compared below lie back to back: profile at 12, seed at 20, configuration digest
    // at 24, resources digest at 56 and snapshot version at 88. The last one ends at 92, so a
    // shorter file cannot be compared in full and gets the general message.
    if (bytes.size() < 92) return std::string(kGeneral);
    std::vector<std::string> parts;
    const std::uint32_t version = read_u32(bytes, 88);
    if (version != expected.schema_version)
        parts.push_back(fmt::format("snapshot version (file v{}, current v{})", version, expected.schema_version));
    if (read_u64(bytes, 12) != expected.profile) parts.emplace_back("engine profile");
    const std::uint32_t seed = read_u32(bytes, 20);
    if (seed != expected.seed) parts.push_back(fmt::format("seed (file {}, current {})", seed, expected.seed));
    if (!std::equal(expected.configuration_digest.begin(), expected.configuration_digest.end(), bytes.begin() + 24))
        parts.emplace_back("match configuration");
    if (!std::equal(expected.resources_digest.begin(), expected.resources_digest.end(), bytes.begin() + 56))
        parts.emplace_back("game assets/resources");
    // The decoder can reject a header for a part that is not compared here. The list is then
    // empty, and the general message avoids a sentence that names nothing.
    if (parts.empty()) return std::string(kGeneral);
    return fmt::format("Incompatible replay: mismatch in {}.", fmt::join(parts, ", "));
}

// A file cut inside its identity (before the snapshot version ends at byte
// 92) whose identity fields already read differ from the expected ones
// belongs to another match: it is told as such rather than as truncated.
bool foreign_partial_identity(std::span<const std::uint8_t> bytes, const kx::replay::ReplayHeader& expected) {
    // From 92 bytes on the whole identity is present, so a truncation lies further back and is
    // reported as such.
    if (bytes.size() >= 92) return false;
    // A field counts only when all of its bytes are there. In a 40-byte file the profile and seed
    // are compared, but the configuration digest would need 56 bytes and is skipped.
    const auto holds = [&](std::size_t at, std::size_t n) { return bytes.size() >= at + n; };
    if (holds(12, 8) && read_u64(bytes, 12) != expected.profile) return true;
    if (holds(20, 4) && read_u32(bytes, 20) != expected.seed) return true;
    if (holds(24, 32) &&
        !std::equal(expected.configuration_digest.begin(), expected.configuration_digest.end(), bytes.begin() + 24))
        return true;
    return holds(56, 32) &&
           !std::equal(expected.resources_digest.begin(), expected.resources_digest.end(), bytes.begin() + 56);
}

// Both decode_replay_execution and check_replay_identity call this, so a log that was built in
// memory meets the same range rule as one read from a file.
std::expected<void, std::string> check_replay_range(const kx::replay::ReplayLog& log) {
    // The last snapshot fixes the tick at which playback ends, so a log without one has no end to
    // run to.
    if (log.snapshots.empty()) return std::unexpected(std::string("Replay has no final snapshot."));
    const std::uint64_t last = log.snapshots.back().tick;
    // Only the last entries are looked at, which relies on both lists being in tick order. A
    // command on the final tick itself is allowed, because commands are admitted before that
    // tick's snapshot is compared; a later one could never be reached.
    if (last > kReplayTickLimit || (!log.commands.empty() && log.commands.back().tick > last))
        return std::unexpected(std::string("Replay execution range is invalid or exceeds one million ticks."));
    return {};
}

}  // namespace

// Tick, receipt, owner and ordinal are carried over unchanged, because admit_replay_input checks
// the first three against the runtime and uses the presence of the ordinal to tell router input
// from HUD actions.
kx::replay::AcceptedCommand replay_command_record(const AcceptedMatchCommand& command) {
    return kx::replay::AcceptedCommand{command.tick, command.receipt, command.owner, command.ordinal,
                                       command_action(command.command)};
}

// Writes the match state first and the runtime's admission state after it, then returns the bytes
// with their field names. The cache may be null, in which case the header for queued commands is
// built afresh. The size limit applies to both parts together, so it is tested only once both are
// written.
std::expected<RuntimeSnapshot, std::string> NormalHotseatRuntime::encode_snapshot(replay::ReplayCache* cache) const {
    const replay::ReplayMatch match = replay::replay_match(*match_);
    auto projected = replay::project_match_state(match, cache);
    if (!projected) return std::unexpected(std::move(projected.error()));
    kx::replay::ProjectionWriter& w = *projected;
    KX_TRY(project_admission(w, match, cache));
    if (w.size() > kRuntimeSnapshotLimit) return std::unexpected(std::string(kRuntimeSnapshotTooLarge));
    if (cache != nullptr) cache->size_hint = w.size();
    return RuntimeSnapshot{w.take_bytes(), w.take_fields()};
}

// Covers the same two parts in the same order as encode_snapshot, but feeds them to a hash while
// they are projected. The hash is declared before the writer that is given its address, so it
// outlives that writer on each return path.
std::expected<base::Sha256Digest, std::string> NormalHotseatRuntime::digest_snapshot(replay::ReplayCache& cache) const {
    const replay::ReplayMatch match = replay::replay_match(*match_);
    base::Sha256 digest;
    auto projected = replay::project_match_state(match, &cache, &digest);
    if (!projected) return std::unexpected(std::move(projected.error()));
    kx::replay::ProjectionWriter& w = *projected;
    KX_TRY(project_admission(w, match, &cache));
    if (w.size() > kRuntimeSnapshotLimit) return std::unexpected(std::string(kRuntimeSnapshotTooLarge));
    // The writer finishes its share of the hash before its storage is taken away and before the
    // digest itself is closed; keep these three steps in this order.
    w.finish_digest();
    // The writer kept only the small fields between the planes; its storage
    // serves the next projection.
    cache.spare_bytes = w.take_bytes();
    return digest.finish();
}

// Produces the admission part alone, without the match state. digest_match_copy and
// encode_match_copy take such bytes separately and append them, so they need a match and a cache
// but no runtime.
std::expected<std::vector<std::uint8_t>, std::string> NormalHotseatRuntime::admission_bytes(
    replay::ReplayCache& cache) const {
    const replay::ReplayMatch match = replay::replay_match(*match_);
    // Queued commands are written under the match's current header, which
    // the cache gives only once it has looked at the match.
    if (!queue_.empty()) KX_TRY(cache.current_header(match));
    kx::replay::ProjectionWriter w(false);
    KX_TRY(project_admission(w, match, &cache));
    return w.take_bytes();
}

// The admission bytes go after the match state, as in digest_snapshot. The hash depends on that
// order, so the two functions have to change together.
std::expected<base::Sha256Digest, std::string> digest_match_copy(const replay::ReplayMatch& match,
                                                                 std::span<const std::uint8_t> admission,
                                                                 replay::ReplayCache& cache) {
    base::Sha256 digest;
    auto projected = replay::project_match_state(match, &cache, &digest);
    if (!projected) return std::unexpected(std::move(projected.error()));
    kx::replay::ProjectionWriter& w = *projected;
    w.append(admission);
    if (w.size() > kRuntimeSnapshotLimit) return std::unexpected(std::string(kRuntimeSnapshotTooLarge));
    w.finish_digest();
    cache.spare_bytes = w.take_bytes();
    return digest.finish();
}

// Hands back the writer itself instead of plain bytes. The admission part is appended and counted
// against the size limit before the writer leaves this function, and the cache's size hint is
// updated only on success.
std::expected<kx::replay::ProjectionWriter, std::string> encode_match_copy(const replay::ReplayMatch& match,
                                                                          std::span<const std::uint8_t> admission,
                                                                          replay::ReplayCache& cache) {
    auto projected = replay::project_match_state_leaving_planes(match, cache);
    if (!projected) return std::unexpected(std::move(projected.error()));
    kx::replay::ProjectionWriter& w = *projected;
    w.append(admission);
    if (w.size() > kRuntimeSnapshotLimit) return std::unexpected(std::string(kRuntimeSnapshotTooLarge));
    cache.size_hint = w.size();
    return projected;
}

// Appends what the runtime knows beyond the match: counters, pause request, held controls and
// commands still waiting. Playback compares these bytes with recorded ones, so adding, dropping or
// reordering a field makes snapshots from existing logs differ.
std::expected<void, std::string> NormalHotseatRuntime::project_admission(kx::replay::ProjectionWriter& w,
                                                                         const replay::ReplayMatch& match,
                                                                         replay::ReplayCache* cache) const {
    using kx::replay::field_name;
    using kx::replay::put_flag;
    using kx::replay::put_u64;
    using kx::replay::put_u8;

    put_u64(w, "runtime.next_tick", reads::tick(core()));
    put_u64(w, "runtime.epoch", input_owner_);
    put_u64(w, "runtime.next_receipt", next_receipt_);
    // The flag keeps "no input yet" apart from an ordinal of 0, which would otherwise write the
    // same number. The value is written in both cases, so the fields after it keep their offsets.
    put_flag(w, "runtime.input_ordinal.present", last_input_ordinal_.has_value());
    put_u64(w, "runtime.input_ordinal", last_input_ordinal_.value_or(0));
    put_flag(w, "runtime.requested_pause", paused_);
    put_u64(w, "runtime.accepted_history_len", accepted_count_);
    for (std::size_t k = 0; k < held_.held.size(); ++k) put_u8(w, field_name(w, "runtime.held[{}]", k), held_.held[k]);
    // Widened as a signed number first, so a direction of -1 fills all 64 bits with ones instead
    // of becoming a large 32-bit value.
    put_u64(w, "runtime.pointer_aim", static_cast<std::uint64_t>(std::int64_t{held_.direction}));
    put_u64(w, "runtime.pending.count", queue_.size());
    if (!queue_.empty()) {
        std::optional<kx::replay::ReplayHeader> header;
        if (cache != nullptr) {
            // The cache must already have looked at this match. encode_snapshot and
            // digest_snapshot see to that by projecting the match state first, and admission_bytes
            // by asking for the current header.
            header = cache->header();
        } else {
            auto built = replay::replay_header(match);
            if (!built) return std::unexpected(std::move(built.error()));
            header = *built;
        }
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            // Each waiting command is wrapped in a log of its own, with one command and no
            // snapshots, so that it passes the same validation and gets the same encoding as in a
            // replay file.
            const kx::replay::ReplayLog one{*header, {replay_command_record(queue_[i])}, {}};
            if (auto valid = one.validate(kStandardLimits); !valid)
                return std::unexpected(invalid_replay(valid.error()));
            auto encoded = one.encode(kStandardLimits);
            if (!encoded) return std::unexpected(invalid_replay(encoded.error()));
            // The file header is cut off again: it is the same for each waiting command and would
            // only repeat the match's identity.
            const std::span<const std::uint8_t> record =
                std::span<const std::uint8_t>(*encoded).subspan(kx::replay::kReplayFileHeader);
            kx::replay::put_bytes(w, field_name(w, "runtime.pending[{}]", i), record);
        }
    }
    return {};
}

// check_replay_identity calls this before it hands the runtime to an execution, so no replayed
// tick runs with a recorder attached or cues bound.
void NormalHotseatRuntime::begin_recorded_playback() {
    recorder_.reset();
    bind_cues(nullptr);
    recorded_playback_ = true;
}

// Turns each kind of decoding failure into a message for the player, then applies the range rule,
// so a returned log has at least one snapshot and no command after the last one.
std::expected<kx::replay::ReplayLog, std::string> decode_replay_execution(std::span<const std::uint8_t> bytes,
                                                                          const kx::replay::ReplayHeader& expected) {
    auto decoded = kx::replay::ReplayLog::decode(bytes, expected, kStandardLimits);
    if (!decoded) {
        const ReplayError& e = decoded.error();
        switch (e.kind) {
            case ReplayError::Kind::Magic:
                return std::unexpected(std::string("Invalid replay file: missing KXREPLAY header."));
            case ReplayError::Kind::Version:
                return std::unexpected(fmt::format("Incompatible replay format version {} (expected {}).", e.first,
                                                   kx::replay::kReplayFormatVersion));
            case ReplayError::Kind::TickRate:
                return std::unexpected(fmt::format("Incompatible replay tick rate {} Hz (expected {} Hz).", e.first,
                                                   kx::replay::kReplayTickRate));
            // The bytes are read a second time to name the parts that differ.
            case ReplayError::Kind::IncompatibleHeader: return std::unexpected(identity_mismatch(bytes, expected));
            case ReplayError::Kind::Truncated:
                // A foreign file cut short is reported as incompatible. It has fewer than 92 bytes
                // here, so identity_mismatch answers with its general message and lists no parts.
                if (foreign_partial_identity(bytes, expected))
                    return std::unexpected(identity_mismatch(bytes, expected));
                return std::unexpected(std::string("Malformed replay file: data is truncated."));
            case ReplayError::Kind::Limit:
                return std::unexpected(fmt::format("Replay exceeds supported limit ({} > {}).", e.first, e.second));
            case ReplayError::Kind::TrailingData:
                return std::unexpected(std::string("Malformed replay file: unexpected trailing bytes."));
            default: return std::unexpected(fmt::format("Malformed replay file: {}.", e.to_string()));
        }
    }
    KX_TRY(check_replay_range(*decoded));
    return std::move(*decoded);
}

// These members are defaulted here, where NormalHotseatRuntime and ReplayCache are complete types;
// the unique_ptr members need that in order to destroy what they own.
ReplayExecution::ReplayExecution() = default;
ReplayExecution::ReplayExecution(ReplayExecution&&) noexcept = default;
ReplayExecution& ReplayExecution::operator=(ReplayExecution&&) noexcept = default;
ReplayExecution::~ReplayExecution() = default;

// Takes over the runtime and the log and joins them into an execution only when they belong
// together. On a failure both are destroyed with the parameters, so the caller cannot go on using
// the runtime.
std::expected<ReplayExecution, std::string> check_replay_identity(std::unique_ptr<NormalHotseatRuntime> runtime,
                                                                  kx::replay::ReplayLog log) {
    KX_CHECK(runtime != nullptr, "a replay runs on a runtime");
    if (auto valid = log.validate(kStandardLimits); !valid) return std::unexpected(invalid_replay(valid.error()));
    KX_TRY(check_replay_range(log));
    runtime->begin_recorded_playback();
    auto header = replay::replay_header(replay::replay_match(runtime->match()));
    if (!header) return std::unexpected(std::move(header.error()));
    // The header is worked out from the prepared match and must equal the log's in full, so a
    // difference is found before a single tick is simulated.
    if (*header != log.header) return std::unexpected(std::string("Replay preparation identity is incompatible."));
    auto cache = replay::ReplayCache::create(replay::replay_match(runtime->match()));
    if (!cache) return std::unexpected(std::move(cache.error()));
    ReplayExecution execution;
    execution.cache = std::make_unique<replay::ReplayCache>(std::move(*cache));
    // Read before the log is moved into the execution below. The list cannot be empty, since
    // check_replay_range has refused a log without snapshots.
    execution.final_tick = log.snapshots.back().tick;
    execution.runtime = std::move(runtime);
    execution.log = std::move(log);
    return execution;
}

// Does the work of one tick and advances by at most one, so the caller repeats it. With a final
// tick of 100 and until_tick 40, the call at tick 40 still admits commands and checks a snapshot
// but does not step. Calling again there repeats nothing, because both cursors have moved on. An
// error means playback could not go on; a match or a divergence is stored in the execution and
// returns success.
std::expected<void, std::string> run_replay_range(ReplayExecution& execution, std::uint64_t until_tick) {
    if (!execution.running()) return {};
    NormalHotseatRuntime& rt = *execution.runtime;
    const kx::replay::ReplayLog& log = execution.log;
    const std::uint64_t t = rt.committed_tick();
    const std::uint64_t target = std::min(execution.final_tick, until_tick);

    // Commands come before the snapshot because the snapshot includes the next receipt and the
    // waiting queue, which admission changes. The cursor moves only after a command was accepted.
    while (execution.command_cursor < log.commands.size() && log.commands[execution.command_cursor].tick == t) {
        KX_TRY(admit_replay_input(rt, log.commands[execution.command_cursor]));
        ++execution.command_cursor;
    }
    if (execution.snapshot_cursor < log.snapshots.size() && log.snapshots[execution.snapshot_cursor].tick == t) {
        auto local = rt.encode_snapshot(execution.cache.get());
        if (!local) return std::unexpected(std::move(local.error()));
        const kx::replay::Snapshot& recorded = log.snapshots[execution.snapshot_cursor];
        // Both counters move before the comparison, so the checked total in a divergence includes
        // the snapshot that differed.
        ++execution.snapshot_cursor;
        ++execution.checked;
        const kx::replay::Snapshot mine{t, std::move(local->bytes)};
        // The local digest is worked out before the outcome is known, since both a match and a
        // divergence report it.
        auto digest = kx::replay::snapshot_digest(log.header, mine, kStandardLimits);
        if (!digest) return std::unexpected(invalid_replay(digest.error()));
        auto difference = kx::replay::first_difference(std::span(&recorded, 1), std::span(&mine, 1), kStandardLimits);
        if (!difference) return std::unexpected(invalid_replay(difference.error()));
        if (!*difference) {
            // Agreement on an earlier tick is only a checkpoint, and control falls through to the
            // step below. Only the snapshot on the final tick settles the replay as matched.
            if (t == execution.final_tick) {
                execution.matched = ReplayMatched{t, execution.checked, *digest};
                return {};
            }
        } else {
            const kx::replay::SnapshotDifference& d = **difference;
            ReplayDivergence out;
            out.tick = t;
            out.byte_offset = d.byte_offset;
            // Left is the recorded byte and right the local one because the recorded snapshot was
            // passed first to first_difference. Swapping those arguments would swap the report.
            out.recorded_byte = d.left_byte;
            out.local_byte = d.right_byte;
            out.checked = execution.checked;
            out.local_digest = *digest;
            // A difference may come without a byte offset, and then there is no field to look up.
            // The second projection describes the same state because nothing has stepped since the
            // first. If no field covers the offset, the name stays unset.
            if (d.byte_offset) {
                // The same state projected again, now naming its fields.
                auto named = rt.encode_snapshot(nullptr);
                if (!named) return std::unexpected(std::move(named.error()));
                if (const auto field = kx::replay::field_at(named->fields, *d.byte_offset))
                    out.field = named->fields[*field].name;
            }
            execution.diverged = std::move(out);
            return {};
        }
    }
    // Reached at the target tick, after its commands and snapshot were dealt with, so the match
    // never runs past the final tick or the caller's limit.
    if (t >= target) return {};
    auto ticked = rt.step_tick(false);
    if (!ticked) return std::unexpected(std::move(ticked.error()));
    // A step that does not advance is an error. This tick's commands are already admitted, so a
    // further call would find the same tick with nothing left that could move it on.
    if (!*ticked) return std::unexpected(std::string("Replay cannot advance a paused or completed match."));
    return {};
}

// Reverses command_action and passes each command to the runtime's own entry points for input,
// actions and classic commands. A new action kind needs a case here as well as there.
std::expected<void, std::string> admit_replay_input(NormalHotseatRuntime& runtime,
                                                    const kx::replay::AcceptedCommand& command) {
    // All three must agree exactly, so commands have to arrive on their own tick and with no gap
    // in the receipts: if the runtime expects receipt 8, a command with receipt 9 is refused.
    if (command.tick != runtime.committed_tick() || command.owner != runtime.input_owner() ||
        command.receipt != runtime.next_receipt())
        return std::unexpected(std::string("Replay admission has a stale tick, owner or receipt."));
    const Action& a = command.action;
    // Keeps only the low eight bits, so 256 would become 0. The range checks for shortcuts and
    // weapons therefore test the full word and not this byte.
    const auto byte = static_cast<std::uint8_t>(a.values[0]);
    // Router input must carry its ordinal and a HUD action must not; these two helpers enforce
    // that before the runtime sees the command.
    const auto input = [&](std::uint8_t kind, std::uint8_t value) -> std::expected<void, std::string> {
        if (!command.input_ordinal) return std::unexpected(std::string("Replay input is missing its router ordinal."));
        return runtime.submit_input(MatchInput{command.tick, command.owner, *command.input_ordinal, kind, value});
    };
    const auto hud = [&](HotseatAction action) -> std::expected<void, std::string> {
        if (command.input_ordinal) return std::unexpected(std::string("Replay HUD action has a router ordinal."));
        return runtime.action(action);
    };
    switch (a.kind) {
        case ActionKind::ControlPress: return input(input_kind::kKeyDown, byte);
        case ActionKind::ControlRelease: return input(input_kind::kKeyUp, byte);
        case ActionKind::CancelControls:
            // Cancelling controls is the one kind accepted both with and without an ordinal: with
            // one it goes in as router input, without one as a classic command. The value passed
            // is 2 in both cases, whatever the log holds.
            if (command.input_ordinal) return input(input_kind::kReleaseAll, 2);
            return runtime.submit_classic_command(action::Input{input_kind::kReleaseAll, 2}, std::nullopt);
        case ActionKind::ClassicShortcut:
            // Values 0 to 20 are ordinary shortcuts, 21 is the fire button pressed and 22
            // released, which undoes the 22 minus value mapping in input_action.
            if (a.values[0] > 22) return std::unexpected(std::string("Replay classic shortcut is invalid."));
            if (a.values[0] == 21) return input(input_kind::kFireButton, 1);
            if (a.values[0] == 22) return input(input_kind::kFireButton, 0);
            return input(input_kind::kShortcut, byte);
        case ActionKind::PointerAim: return input(input_kind::kPointerAim, byte);
        case ActionKind::SelectWeapon:
            // Selectors 0 to 48 pass on to the runtime, and 49 is the first one refused.
            if (a.values[0] > 48) return std::unexpected(std::string("Replay weapon selector is invalid."));
            return hud(action::SelectWeapon{byte});
        case ActionKind::Target: {
            if (command.input_ordinal) return std::unexpected(std::string("Replay HUD action has a router ordinal."));
            // The choice takes its tick and owner from the command, which were matched to the
            // runtime above. The high word is widened before the shift: a low word of 5 and a high
            // word of 1 give 4294967301.
            const TargetChoice choice{command.tick, command.owner,
                                      std::uint64_t{a.values[0]} | (std::uint64_t{a.values[1]} << 32),
                                      static_cast<std::int32_t>(a.values[2]), static_cast<std::int32_t>(a.values[3])};
            return runtime.action(action::Target{choice});
        }
        // The cast back to signed restores a negative direction: 4294967295 becomes -1.
        case ActionKind::StrikeDirection: return hud(action::StrikeDirection{static_cast<std::int32_t>(a.values[0])});
        case ActionKind::GirderVariant: return hud(action::GirderVariant{a.values[0]});
        case ActionKind::AimUp: return hud(action::AimUp{});
        case ActionKind::AimDown: return hud(action::AimDown{});
        case ActionKind::ChangeFuse: return hud(action::ChangeFuse{});
        case ActionKind::BounceChoice: return hud(action::Bounce{byte});
        case ActionKind::Fire: return hud(action::Fire{});
        case ActionKind::Prefire: return hud(action::Prefire{});
        case ActionKind::Pause: return hud(action::Pause{byte});
        case ActionKind::SkipTurn: return hud(action::SkipTurn{});
        case ActionKind::Surrender: return hud(action::SurrenderTeam{});
        case ActionKind::Draw: return hud(action::Draw{});
        case ActionKind::SuddenDeath: return hud(action::SuddenDeath{});
        case ActionKind::ManualSelection: return hud(action::ManualSelection{});
        case ActionKind::EnvironmentBase:
            // This action does not go through the hud helper, because it is submitted as a classic
            // command and not through action(), so the ordinal rule is repeated here.
            if (command.input_ordinal) return std::unexpected(std::string("Replay HUD action has a router ordinal."));
            return runtime.submit_classic_command(action::EnvironmentBase{a.record}, std::nullopt);
        case ActionKind::CheatWord: return hud(action::CheatWord{byte});
    }
    // Each case above returns, so this is reached only by a kind that none of them handles.
    return std::unexpected(std::string("Replay classic shortcut is invalid."));
}

}  // namespace kx::client::hotseat_match::runtime
