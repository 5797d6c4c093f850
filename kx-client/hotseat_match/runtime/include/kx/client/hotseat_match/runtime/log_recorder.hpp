// The replay recorder of a running local match: the match's replay header
// in a replay log, and a snapshot of the match's canonical state every 50th
// tick, kept within the log's caps. The header and the digest of the
// terrain's indexed plane come from the runtime's header cache, which one
// recorder owns for its match.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::client::hotseat_match::preparation {
class EngineMatchRuntime;
}

namespace kx::client::hotseat_match::runtime {

class LogRecorder final : public ReplayRecorder {
public:
    // The recorder of `match`, which outlives it; fails with the replay
    // header's own text, and the match then records nothing.
    [[nodiscard]] static std::expected<std::unique_ptr<LogRecorder>, std::string> create(
        const preparation::EngineMatchRuntime& match,
        kx::replay::ReplayLimits limits = kx::replay::ReplayLimits::caps());

    [[nodiscard]] std::expected<void, std::string> push_command(const AcceptedMatchCommand& command) override;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(
        const NormalHotseatRuntime& runtime) override;
    [[nodiscard]] std::expected<void, std::string> push_snapshot(std::uint64_t tick,
                                                                 std::vector<std::uint8_t> bytes) override;
    void retain_snapshots_from(std::uint64_t tick) override;
    const kx::replay::ReplayLog* kept_log() const override { return &writer_.log(); }
    replay::ReplayCache* replay_cache() override { return &cache_; }

    const kx::replay::ReplayLog& log() const { return writer_.log(); }
    const kx::replay::LogWriter& writer() const { return writer_; }
    const replay::ReplayCache& cache() const { return cache_; }
    // The snapshots encoded so far, kept or since dropped.
    std::uint64_t snapshots_encoded() const { return encoded_; }

private:
    LogRecorder(const preparation::EngineMatchRuntime& match, replay::ReplayCache cache, kx::replay::LogWriter writer)
        : match_(match), cache_(std::move(cache)), writer_(std::move(writer)) {}

    const preparation::EngineMatchRuntime& match_;
    replay::ReplayCache cache_;
    kx::replay::LogWriter writer_;
    // The storage of the snapshots the log dropped last, for those to come.
    std::vector<std::vector<std::uint8_t>> released_;
    std::uint64_t encoded_ = 0;
};

}  // namespace kx::client::hotseat_match::runtime
