/*
 * Carries one task's result from a detached thread to the polling thread over a one-shot channel.
 * spawn gives the sender to the thread and keeps the receiver as the waiting state. poll replaces
 * that state once, with pixels or a failure text, and later polls answer from it.
 */
#include "kx/client/terrain_menu/live/pending.hpp"

#include <utility>

#include "kx/base/named_thread.hpp"

namespace kx::client::live {

ThreadStarter detached_threads() {
    return [](std::string name, std::function<void()> body) {
        return base::spawn_detached(std::move(name), base::kDefaultStackBytes, std::move(body));
    };
}

Pending Pending::spawn(Task task, const ThreadStarter& start) {
    auto [sender, receiver] = base::one_shot<TaskResult>();
    // The sender goes to the thread inside a shared box: a body that never
    // runs drops it with the box, and the receiver then sees the sender gone.
    auto box = std::make_shared<base::OneShotSender<TaskResult>>(std::move(sender));
    auto started = start(std::string(kThreadName), [box, task = std::move(task)]() mutable {
        base::OneShotSender<TaskResult> out = std::move(*box);
        // The sender now lives in `out` alone and ends with this body, even if the function object
        // is kept longer.
        box.reset();
        (void)out.send(task());
    });
    // A refused start is Failed at once and never waits.
    if (!started) return Pending(std::move(started.error()));
    return Pending(std::make_shared<base::OneShotReceiver<TaskResult>>(std::move(receiver)));
}

Pixels Pending::poll() {
    if (Receiver* receiver = std::get_if<Receiver>(&state_)) {
        std::optional<TaskResult> message;
        switch ((*receiver)->try_receive(message)) {
            case base::ReceiveState::Empty: return nullptr;
            case base::ReceiveState::Disconnected: state_ = std::string(kHelperStopped); break;
            case base::ReceiveState::Received:
                // A success with null pixels counts as a stopped helper, so Ready always means
                // usable pixels.
                if (message->has_value() && **message)
                    state_ = std::move(**message);
                else
                    state_ = message->has_value() ? std::string(kHelperStopped) : std::move(message->error());
                break;
        }
    }
    if (const Pixels* pixels = std::get_if<Pixels>(&state_)) return *pixels;
    return nullptr;
}

}  // namespace kx::client::live
