// One background computation whose single result the main thread picks up
// without waiting: the terrain canvas's helper. The task runs on a detached
// thread "terrain-live-canvas" that owns what the task captured; dropping the
// pending value only drops the receiving end, and the thread finishes alone.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/base/one_shot.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::client::live {

inline constexpr std::string_view kThreadName = "terrain-live-canvas";
inline constexpr std::string_view kHelperStopped = "The terrain canvas helper stopped.";

// Pixels shared between the thread that made them and the main thread.
using Pixels = std::shared_ptr<const std::vector<ui::Color32>>;
using TaskResult = std::expected<Pixels, std::string>;
using Task = std::function<TaskResult()>;
// Starts a detached named thread; the error is the system's text.
using ThreadStarter = std::function<std::expected<void, std::string>(std::string, std::function<void()>)>;

// The system's detached named threads.
ThreadStarter detached_threads();

class Pending {
public:
    // Waiting, or Failed with the system's text when no thread could start.
    static Pending spawn(Task task, const ThreadStarter& start = detached_threads());

    // Waiting: a result turns it Ready or Failed, a sender gone without one
    // Failed with kHelperStopped. Then the pixels when Ready, else nothing.
    Pixels poll();

    bool waiting() const { return std::holds_alternative<Receiver>(state_); }
    bool ready() const { return std::holds_alternative<Pixels>(state_); }
    // The failure's text when Failed.
    const std::string* failure() const { return std::get_if<std::string>(&state_); }

private:
    using Receiver = std::shared_ptr<base::OneShotReceiver<TaskResult>>;
    explicit Pending(std::variant<Receiver, Pixels, std::string> state) : state_(std::move(state)) {}
    std::variant<Receiver, Pixels, std::string> state_;
};

}  // namespace kx::client::live
