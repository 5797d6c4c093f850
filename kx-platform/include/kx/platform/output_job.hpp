// One audio-output thread as the main thread keeps it. The thread runs an
// opening step (the device stream with what feeds it), answers once over a
// one-message result channel with the handle to share or the error, then
// holds the stream until a stop request arrives or its stop sender is gone.
// It is detached: its finished flag, set as its very last step, is how the
// main thread learns that the device has been released. Nothing here waits
// on the main thread's side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/platform/audio.hpp"

namespace kx::platform {

inline constexpr char kOutputThreadName[] = "kx-audio-output";
inline constexpr std::size_t kOutputThreadStackBytes = 1024 * 1024;
// How often a waiting thread lets its stream look at the device.
inline constexpr std::chrono::milliseconds kOutputWatchInterval{100};

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

// What an opening keeps alive on its thread while the output is open.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Called about every kOutputWatchInterval while the thread waits for its
    // stop request, so that a stream can notice a device that went away.
    virtual void watch() {}
};

template <class Handle>
struct OpenedOutput {
    std::unique_ptr<OutputStream> stream;
    Handle handle;
};

template <class Handle>
class OutputJob {
public:
    using Answer = std::expected<Handle, AudioError>;
    // Runs on the output thread and must own everything it uses. An exception
    // out of it ends the thread without an answer.
    using Step = std::function<std::expected<OpenedOutput<Handle>, AudioError>()>;

    // Starts the thread; OutputUnavailable when it cannot be started.
    [[nodiscard]] static std::expected<OutputJob, AudioError> start(Step step) {
        auto [result_tx, result_rx] = base::one_shot<Answer>();
        auto [stop_tx, stop_rx] = base::one_shot<Stop>();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto thread =
            std::make_shared<Thread>(Thread{std::move(step), std::move(result_tx), std::move(stop_rx), finished});
        auto started = base::spawn_detached(kOutputThreadName, kOutputThreadStackBytes, [thread] { thread->run(); });
        if (!started) return std::unexpected(AudioError::OutputUnavailable);
        return OutputJob(std::move(result_rx), std::move(stop_tx), std::move(finished));
    }

    // The thread's answer once it has come: the handle or its error, or
    // OutputUnavailable when the thread ended without answering. Nothing
    // before it, and nothing after the one answer.
    std::optional<Answer> poll() {
        if (answered_) return std::nullopt;
        std::optional<Answer> got;
        switch (result_.try_receive(got)) {
            case base::ReceiveState::Empty: return std::nullopt;
            case base::ReceiveState::Disconnected: got = std::unexpected(AudioError::OutputUnavailable); break;
            case base::ReceiveState::Received: break;
        }
        answered_ = true;
        return got;
    }
    void request_stop() { stop_.send(Stop{}); }
    bool finished() const { return finished_->load(std::memory_order_acquire); }

private:
    struct Stop {};

    // What the thread itself holds, released in the order the finished flag
    // promises: the result sender first, the flag set last.
    struct Thread {
        Step step;
        std::optional<base::OneShotSender<Answer>> result;
        std::optional<base::OneShotReceiver<Stop>> stop;
        SharedFlag finished;

        void run() {
            hold_output();
            result.reset();
            step = nullptr;
            finished->store(true, std::memory_order_release);
            stop.reset();
        }
        void hold_output() {
            std::optional<std::expected<OpenedOutput<Handle>, AudioError>> opened;
            try {
                opened.emplace(step());
            } catch (...) {
                return;  // no answer: the main thread reads the disconnection
            }
            if (!*opened) {
                result->send(std::unexpected((*opened).error()));
                return;
            }
            std::unique_ptr<OutputStream> stream = std::move((*opened)->stream);
            Handle handle = std::move((*opened)->handle);
            opened.reset();
            std::optional<Stop> request;
            // Asked to stop while still opening: release without answering.
            if (stop->try_receive(request) != base::ReceiveState::Empty) return;
            if (!result->send(std::move(handle))) return;
            while (stop->wait_for(request, kOutputWatchInterval) == base::ReceiveState::Empty) stream->watch();
        }
    };

    OutputJob(base::OneShotReceiver<Answer> result, base::OneShotSender<Stop> stop, SharedFlag finished)
        : result_(std::move(result)), stop_(std::move(stop)), finished_(std::move(finished)) {}

    base::OneShotReceiver<Answer> result_;
    base::OneShotSender<Stop> stop_;
    SharedFlag finished_;
    bool answered_ = false;
};

}  // namespace kx::platform
