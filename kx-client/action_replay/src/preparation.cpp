// The action replay's background preparation: the preparer runs on its own
// thread, sends exactly one result and sets `finished` as its last act,
// whether it succeeded, failed or was cancelled. A cancelled preparation
// is never polled again, so it sends nothing. The thread is the
// preparation's own and ends no later than the preparation does.
#include "kx/client/action_replay/preparation.hpp"

#include <new>

#include "kx/base/named_thread.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

namespace kx::client::action_replay {

namespace runtime = hotseat_match::runtime;

ThreadSpawner default_spawner() {
    return [](std::string name, std::size_t stack, std::function<void()> body) {
        return base::spawn_named(std::move(name), stack, std::move(body));
    };
}

std::expected<ReplayPreparation, std::string> ReplayPreparation::start(runtime::ActionReplayPreparation job,
                                                                       const ThreadSpawner& spawn) {
    auto shared = std::make_shared<Shared>();
    job.cancel = std::shared_ptr<const std::atomic<bool>>(shared, &shared->cancel);
    job.progress = std::shared_ptr<std::atomic<std::uint64_t>>(shared, &shared->progress);
    auto [sender, receiver] = base::one_shot<PreparedReplay>();
    auto sending = std::make_shared<base::OneShotSender<PreparedReplay>>(std::move(sender));
    auto body = [job = std::move(job), sending, shared]() mutable {
        {
            // The job's boundary: memory that runs out while the replay is
            // built fails the replay with a text, never the program.
            try {
                auto outcome = runtime::action_replay_preparer(job);
                if (outcome && !shared->cancel.load(std::memory_order_acquire)) {
                    if (*outcome)
                        sending->send(std::make_unique<runtime::ReplayExecution>(std::move(**outcome)));
                    else
                        sending->send(std::unexpected(std::move(outcome->error())));
                }
            } catch (const std::bad_alloc&) {
                if (!shared->cancel.load(std::memory_order_acquire))
                    sending->send(std::unexpected(std::string(kReplayOutOfMemory)));
            }
            // The sender and the job go before `finished`, so nothing of the
            // match outlives the flag on this thread.
            *sending = base::OneShotSender<PreparedReplay>(nullptr);
            job = runtime::ActionReplayPreparation{};
        }
        shared->finished.store(true, std::memory_order_seq_cst);
    };
    // A thread that does not start leaves the flag as a finished one would.
    auto started = spawn(std::string(kReplayThreadName), kReplayStackBytes, std::move(body));
    if (!started) {
        shared->finished.store(true, std::memory_order_seq_cst);
        return std::unexpected(std::move(started.error()));
    }
    return ReplayPreparation(std::move(receiver), std::move(shared), std::move(*started));
}

ReplayPreparation& ReplayPreparation::operator=(ReplayPreparation&& other) noexcept {
    if (this != &other) {
        cancel_and_join();
        receiver_ = std::move(other.receiver_);
        shared_ = std::move(other.shared_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

ReplayPreparation::~ReplayPreparation() { cancel_and_join(); }

// A cancelled preparer stops at its next step and sends nothing.
void ReplayPreparation::cancel_and_join() {
    cancel();
    thread_.join();
}

void ReplayPreparation::cancel() const {
    if (shared_) shared_->cancel.store(true, std::memory_order_seq_cst);
}

std::variant<ReplayPreparation::Pending, PreparedReplay> ReplayPreparation::poll() {
    std::optional<PreparedReplay> out;
    switch (receiver_.try_receive(out)) {
        case base::ReceiveState::Empty: return Pending{};
        case base::ReceiveState::Received: return std::move(*out);
        case base::ReceiveState::Disconnected: break;
    }
    return PreparedReplay(std::unexpected(std::string(kPreparationStopped)));
}

}  // namespace kx::client::action_replay
