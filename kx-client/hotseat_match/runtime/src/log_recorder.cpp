#include "kx/client/hotseat_match/runtime/log_recorder.hpp"

#include "kx/base/check.hpp"
#include "kx/base/huge_pages.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

namespace kx::client::hotseat_match::runtime {

std::expected<std::unique_ptr<LogRecorder>, std::string> LogRecorder::create(
    const preparation::EngineMatchRuntime& match, kx::replay::ReplayLimits limits) {
    auto cache = replay::ReplayCache::create(replay::replay_match(match));
    if (!cache) return std::unexpected(std::move(cache.error()));
    auto writer = kx::replay::LogWriter::create(cache->header(), limits);
    if (!writer) return std::unexpected(writer.error().to_string());
    return std::unique_ptr<LogRecorder>(new LogRecorder(match, std::move(*cache), std::move(*writer)));
}

std::expected<void, std::string> LogRecorder::push_command(const AcceptedMatchCommand& command) {
    // A release carries no byte in the log's records, so its value and its
    // owner's low byte alike are left out.
    if (auto pushed = writer_.push_command(replay_command_record(command)); !pushed)
        return std::unexpected(pushed.error().to_string());
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> LogRecorder::encode_snapshot(
    const NormalHotseatRuntime& runtime) {
    KX_CHECK(&runtime.core() == &match_.core(), "a recorder encodes the match it records");
    // The log keeps what it is given, so a snapshot needs storage of its
    // own: a buffer the log let go at the last turn's start when one is left
    // that holds the last snapshot's length and some room, else memory new
    // to the process, reserved here at that size and mapped in with one
    // call, not one page fault at a time as the projection fills it. The
    // room (a 32nd, within what a kept buffer may hold spare) takes a
    // snapshot a few projectiles longer than the last: without it such a
    // snapshot outgrew its storage, was copied into twice the memory, and
    // copied again when it was trimmed for the log.
    const auto wanted = static_cast<std::size_t>(cache_.size_hint + cache_.size_hint / 32);
    while (cache_.spare_bytes.capacity() < wanted && !released_.empty()) {
        cache_.spare_bytes = std::move(released_.back());
        released_.pop_back();
    }
    if (cache_.spare_bytes.capacity() < wanted) {
        std::vector<std::uint8_t> storage;
        storage.reserve(wanted);
        base::populate_pages(storage.data(), storage.capacity());
        cache_.spare_bytes = std::move(storage);
    }
    auto snapshot = runtime.encode_snapshot(&cache_);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    std::vector<std::uint8_t> bytes = std::move(snapshot->bytes);
    // The log counts what a snapshot holds, not what it is given: a reused
    // buffer keeps its room while that is within a sixteenth of the bytes
    // (snapshots differ by a few projectiles), any more is given back.
    if (bytes.capacity() - bytes.size() > bytes.size() / 16) bytes.shrink_to_fit();
    ++encoded_;
    return bytes;
}

std::expected<void, std::string> LogRecorder::push_snapshot(std::uint64_t tick, std::vector<std::uint8_t> bytes) {
    if (auto pushed = writer_.push_snapshot({tick, std::move(bytes)}); !pushed)
        return std::unexpected(pushed.error().to_string());
    return {};
}

void LogRecorder::retain_snapshots_from(std::uint64_t tick) {
    // The buffers dropped are the next snapshots' storage, which then needs
    // no fresh pages. They take the place of those still left from the turn
    // before, so that the log and they together hold no more than the log
    // held before this drop.
    std::vector<kx::replay::Snapshot> dropped = writer_.retain_snapshots_from(tick);
    if (dropped.empty()) return;
    released_.clear();
    released_.reserve(dropped.size());
    for (kx::replay::Snapshot& s : dropped) released_.push_back(std::move(s.bytes));
}

}  // namespace kx::client::hotseat_match::runtime
