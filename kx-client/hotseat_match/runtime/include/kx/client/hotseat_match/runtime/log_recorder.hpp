// The replay recorder of a running local match: the match's replay header
// in a replay log, and a snapshot of the match's canonical state every 50th
// tick, kept within the log's caps. The header and the digest of the
// terrain's indexed plane come from header caches, which one recorder owns
// for its match.
//
// A snapshot is taken on the frame as a copy of the state it reads; a
// worker thread writes its bytes and adds them to the log, and the commands
// and drops that follow a snapshot still being written wait behind it, so
// the log grows exactly as if each snapshot had been written where it was
// taken. Whatever reads the log waits for that work first. Without the
// worker (no thread could start) the recorder writes each snapshot itself.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::client::hotseat_match::preparation {
class EngineMatchRuntime;
}

namespace kx::client::hotseat_match::runtime {

struct StateCopy;

class LogRecorder final : public ReplayRecorder {
public:
    // The recorder of `match`, which outlives it; fails with the replay
    // header's own text, and the match then records nothing.
    [[nodiscard]] static std::expected<std::unique_ptr<LogRecorder>, std::string> create(
        const preparation::EngineMatchRuntime& match,
        kx::replay::ReplayLimits limits = kx::replay::ReplayLimits::caps());

    ~LogRecorder() override;
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    [[nodiscard]] std::expected<void, std::string> push_command(const AcceptedMatchCommand& command) override;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(
        const NormalHotseatRuntime& runtime) override;
    [[nodiscard]] std::expected<void, std::string> push_snapshot(std::uint64_t tick,
                                                                 std::vector<std::uint8_t> bytes) override;
    void retain_snapshots_from(std::uint64_t tick) override;
    [[nodiscard]] std::expected<void, std::string> take_snapshot(const NormalHotseatRuntime& runtime) override;
    [[nodiscard]] std::expected<void, std::string> add_taken_snapshot(std::uint64_t tick) override;
    std::optional<std::string> later_failure(bool wait) override;
    const kx::replay::ReplayLog* kept_log() const override { return &log(); }
    // Waits for the work put off; the cache it gives serves until the next
    // snapshot is taken.
    replay::ReplayCache* replay_cache() override;

    // These wait for the work put off.
    const kx::replay::ReplayLog& log() const { return writer().log(); }
    const kx::replay::LogWriter& writer() const;
    // The cache the log's snapshots were projected through.
    const replay::ReplayCache& cache() const;
    // The snapshots encoded so far, kept or since dropped.
    std::uint64_t snapshots_encoded() const;

private:
    struct Later;

    LogRecorder(const preparation::EngineMatchRuntime& match, replay::ReplayCache cache, kx::replay::LogWriter writer);
    // Waits until the worker has done every job handed to it.
    void settle() const;
    // The worker's loop, and what it does for a snapshot and a drop.
    void work();
    // On the worker through its own cache, else through the frame's.
    [[nodiscard]] std::expected<void, std::string> write_snapshot(std::uint64_t tick, const StateCopy& state,
                                                                  bool on_worker);
    void release_snapshots_before(std::uint64_t tick);

    const preparation::EngineMatchRuntime& match_;
    // The frame thread's: the header of the admission words and of the
    // runtime's own snapshots.
    replay::ReplayCache cache_;
    // What follows is the worker's while it has jobs, else the frame's.
    kx::replay::LogWriter writer_;
    // The storage of the snapshots the log dropped last, for those to come.
    std::vector<std::vector<std::uint8_t>> released_;
    std::uint64_t encoded_ = 0;
    std::unique_ptr<Later> later_;
};

}  // namespace kx::client::hotseat_match::runtime
