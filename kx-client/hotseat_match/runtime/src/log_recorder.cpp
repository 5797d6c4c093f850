#include "kx/client/hotseat_match/runtime/log_recorder.hpp"

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"

namespace kx::client::hotseat_match::runtime {

std::expected<std::unique_ptr<LogRecorder>, std::string> LogRecorder::create(
    const preparation::EngineMatchRuntime& match, kx::replay::ReplayLimits limits) {
    auto cache = replay::ReplayCache::create(replay::replay_match(match));
    if (!cache) return std::unexpected(std::move(cache.error()));
    auto writer = kx::replay::LogWriter::create(cache->header(), limits);
    if (!writer) return std::unexpected(writer.error().to_string());
    return std::unique_ptr<LogRecorder>(new LogRecorder(match, std::move(*cache), std::move(*writer)));
}

std::expected<std::vector<std::uint8_t>, std::string> LogRecorder::encode_snapshot(const engine::MatchCore& core) {
    KX_CHECK(&core == &match_.core(), "a recorder encodes the match it records");
    auto projected = replay::project_match_state(replay::replay_match(match_), &cache_);
    if (!projected) return std::unexpected(std::move(projected.error()));
    std::vector<std::uint8_t> bytes = projected->take_bytes();
    // The log counts what a snapshot holds, not what it is given.
    if (bytes.capacity() > bytes.size()) bytes.shrink_to_fit();
    cache_.size_hint = bytes.size();
    ++encoded_;
    return bytes;
}

std::expected<void, std::string> LogRecorder::push_snapshot(std::uint64_t tick, std::vector<std::uint8_t> bytes) {
    if (auto pushed = writer_.push_snapshot({tick, std::move(bytes)}); !pushed)
        return std::unexpected(pushed.error().to_string());
    return {};
}

void LogRecorder::retain_snapshots_from(std::uint64_t tick) { writer_.retain_snapshots_from(tick); }

}  // namespace kx::client::hotseat_match::runtime
