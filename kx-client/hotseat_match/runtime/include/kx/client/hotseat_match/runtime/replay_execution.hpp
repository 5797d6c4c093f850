// Replays of a local match. A snapshot is the canonical projection of the
// engine state followed by the runtime's own admission words (owner
// generation, receipts, the last input ordinal, held keys and the commands
// queued for the next tick), so two runs that would admit different inputs
// never compare equal. A replay is re-simulated, never played from pictures:
// a fresh runtime from the same prepared start admits the recorded commands
// again tick by tick and compares its own snapshot with each recorded one.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/core/planes_key.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/replay/projection_writer.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::client::hotseat_match::replay {
class ReplayCache;
}
namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::runtime {

inline constexpr std::size_t kRuntimeSnapshotLimit = 2'097'152;
inline constexpr std::uint64_t kReplayTickLimit = 1'000'000;
inline constexpr std::string_view kRuntimeSnapshotTooLarge = "The runtime snapshot exceeds the replay limit.";

// A snapshot's bytes and, when it was taken without the runtime's cache, the
// map that names every field.
struct RuntimeSnapshot {
    std::vector<std::uint8_t> bytes;
    std::vector<kx::replay::ProjectionField> fields;
};

// The SHA-256 that `digest_snapshot` gives, of a match read through
// `match` (a copy of a runtime's state, on any thread) followed by
// `admission`, the runtime's `admission_bytes` taken at the same tick.
// `cache` belongs to the calling thread.
[[nodiscard]] std::expected<base::Sha256Digest, std::string> digest_match_copy(
    const replay::ReplayMatch& match, std::span<const std::uint8_t> admission, replay::ReplayCache& cache);

// The bytes `encode_snapshot` writes with `cache`, of the same match copy
// and admission words as `digest_match_copy` reads: the writer's
// `stream_pieces`, with the terrain's planes left in the copy's terrain.
[[nodiscard]] std::expected<kx::replay::ProjectionWriter, std::string> encode_match_copy(
    const replay::ReplayMatch& match, std::span<const std::uint8_t> admission, replay::ReplayCache& cache);

// The replay log's record of an accepted command: the command's kind is the
// action code, its byte argument or value the payload.
kx::replay::AcceptedCommand replay_command_record(const AcceptedMatchCommand& command);

// Where a re-simulation parted from its recording.
struct ReplayDivergence {
    std::uint64_t tick = 0;
    std::optional<std::string> field;  // the field holding the first differing byte
    std::optional<std::uint64_t> byte_offset;
    std::optional<std::uint8_t> recorded_byte;
    std::optional<std::uint8_t> local_byte;
    std::uint64_t checked = 0;
    base::Sha256Digest local_digest{};
};

struct ReplayMatched {
    std::uint64_t tick = 0;
    std::uint64_t checked = 0;
    base::Sha256Digest digest{};
};

// One re-simulation: a runtime in recorded playback bound to its log.
struct ReplayExecution {
    std::unique_ptr<NormalHotseatRuntime> runtime;
    kx::replay::ReplayLog log;
    std::size_t command_cursor = 0;
    std::size_t snapshot_cursor = 0;
    std::uint64_t checked = 0;
    std::uint64_t final_tick = 0;
    // The checks project without names; a divergence is projected again
    // with them to name its field.
    std::unique_ptr<replay::ReplayCache> cache;
    // Neither while running; once one is set it never changes.
    std::optional<ReplayMatched> matched;
    std::optional<ReplayDivergence> diverged;

    ReplayExecution();
    ReplayExecution(ReplayExecution&&) noexcept;
    ReplayExecution& operator=(ReplayExecution&&) noexcept;
    ~ReplayExecution();
    bool running() const { return !matched && !diverged; }
};

// The log of replay bytes recorded by the match `expected` names, with the
// texts a player reads for every way a file can be wrong.
[[nodiscard]] std::expected<kx::replay::ReplayLog, std::string> decode_replay_execution(
    std::span<const std::uint8_t> bytes, const kx::replay::ReplayHeader& expected);

// Binds `runtime` to `log` for playback: the runtime stops recording and
// sounding, and must come from the same match as the log.
[[nodiscard]] std::expected<ReplayExecution, std::string> check_replay_identity(
    std::unique_ptr<NormalHotseatRuntime> runtime, kx::replay::ReplayLog log);

// One step toward `until_tick`: the commands of the current tick, its
// snapshot check, then one engine tick. A divergence is an outcome, not a
// failure.
[[nodiscard]] std::expected<void, std::string> run_replay_range(ReplayExecution& execution, std::uint64_t until_tick);

// One recorded command admitted again through the path it first came by.
[[nodiscard]] std::expected<void, std::string> admit_replay_input(NormalHotseatRuntime& runtime,
                                                                  const kx::replay::AcceptedCommand& command);

inline constexpr std::uint64_t kAnchorResourceLimit = 67'108'864;

// The match as it stood when an action began, from which an action replay
// starts without re-simulating the match from its start: a deep copy of the
// engine's match (the prepared resources it reads are shared, never
// changed), the presentation state, and what the runtime would admit next.
struct ActionReplayAnchor {
    std::shared_ptr<const preparation::PreparedHotseatStart> start;
    std::unique_ptr<engine::MatchCore> core;
    // The live planes `core`'s were copied from: a turn anchor taken again
    // copies its planes only when these have changed since.
    engine::PlanesKey planes;
    PresentationState presentation;
    std::uint64_t tick = 0;
    std::uint64_t owner = 0;
    std::uint64_t receipt = 0;
    std::optional<std::uint64_t> last_input_ordinal;
    HeldKeys held;
    bool paused = false;
    std::uint8_t menu_state = kNoMenuState;
    std::vector<AcceptedMatchCommand> pending;
    std::vector<AcceptedMatchCommand> history;
    std::uint64_t accepted_count = 0;
    std::optional<AcceptedMatchCommand> last_accepted;

    ActionReplayAnchor();
    ~ActionReplayAnchor();
};

// What one action-replay preparation works from. The cancel flag and the
// progress word are the only state it shares with the main thread.
struct ActionReplayPreparation {
    std::shared_ptr<const std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<std::uint64_t>> progress;
    std::shared_ptr<const kx::replay::ReplayLog> log;          // the action's log
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;    // a saved action replay instead
    std::shared_ptr<const ActionReplayAnchor> anchor;          // with the log it was taken on
    std::weak_ptr<const kx::replay::ReplayLog> anchor_log;
    std::shared_ptr<const preparation::PreparedHotseatStart> start;
    // The live match's scene layers, textures released: the replay's
    // presentation takes its sprites from them instead of decoding its own.
    std::shared_ptr<const preparation::SceneLayers> layers;
    std::uint64_t target_tick = 0;
};

// The worker's body: an execution positioned at the target tick, or the
// text of why not; none once cancelled.
std::optional<std::expected<ReplayExecution, std::string>> action_replay_preparer(const ActionReplayPreparation& job);

}  // namespace kx::client::hotseat_match::runtime
