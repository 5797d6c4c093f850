// One background preparation of an action replay: the "kx-replay-prepare"
// thread rebuilds the match from its prepared start and re-simulates it up
// to the action's first tick, then sends one result. The main thread only
// polls; the three shared values are the only state the thread shares. The
// preparation owns its thread: dropping it cancels the preparer and joins it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"

namespace kx::client::hotseat_match::runtime {
struct ActionReplayPreparation;
struct ReplayExecution;
}  // namespace kx::client::hotseat_match::runtime

namespace kx::client::action_replay {

inline constexpr std::string_view kReplayThreadName = "kx-replay-prepare";
// The replay's failure when memory runs out while it is prepared.
inline constexpr std::string_view kReplayOutOfMemory = "Not enough memory to prepare the action replay.";
inline constexpr std::size_t kReplayStackBytes = 8'388'608;
inline constexpr std::string_view kPreparationStopped = "Replay preparation stopped unexpectedly.";
inline constexpr std::string_view kPreparationCancelled = "Replay preparation cancelled.";

// Starts a named thread with the given stack and hands back its handle (an
// empty one when the body runs elsewhere, as in tests); the error is the
// system's text.
using ThreadSpawner = std::function<std::expected<base::NamedThread, std::string>(
    std::string name, std::size_t stack_bytes, std::function<void()> body)>;
ThreadSpawner default_spawner();

// The prepared replay, or why there is none.
using PreparedReplay = std::expected<std::unique_ptr<hotseat_match::runtime::ReplayExecution>, std::string>;

// The main thread's handle of one preparation. Dropping it (or moving
// another into it) asks the thread to stop and joins it: the wait is for the
// preparer's current step once the thread is still running, none once it
// has set `finished`.
class ReplayPreparation {
public:
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<bool> finished{false};
        std::atomic<std::uint64_t> progress{0};
    };

    // Starts the preparer over `job` (its cancel and progress are replaced
    // by this preparation's own); the error is the spawner's text.
    [[nodiscard]] static std::expected<ReplayPreparation, std::string> start(
        hotseat_match::runtime::ActionReplayPreparation job, const ThreadSpawner& spawn);

    ReplayPreparation(ReplayPreparation&&) noexcept = default;
    ReplayPreparation& operator=(ReplayPreparation&& other) noexcept;
    ~ReplayPreparation();

    struct Pending {};
    // Never waits: pending, the result, or the stopped text once the thread
    // is gone without sending.
    std::variant<Pending, PreparedReplay> poll();
    void cancel() const;
    bool finished() const { return shared_->finished.load(std::memory_order_acquire); }
    std::uint64_t progress() const { return shared_->progress.load(std::memory_order_acquire); }
    const std::shared_ptr<Shared>& shared() const { return shared_; }

private:
    ReplayPreparation(base::OneShotReceiver<PreparedReplay> receiver, std::shared_ptr<Shared> shared,
                      base::NamedThread thread)
        : receiver_(std::move(receiver)), shared_(std::move(shared)), thread_(std::move(thread)) {}
    void cancel_and_join();
    base::OneShotReceiver<PreparedReplay> receiver_;
    std::shared_ptr<Shared> shared_;
    base::NamedThread thread_;
};

}  // namespace kx::client::action_replay
