// Worker threads with a name and a chosen stack size, detached or owned by
// the one who joins them. The kernel keeps only the first 15 bytes of a
// name; the whole name stays readable in-process for crash reports and logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace kx::base {

inline constexpr std::size_t kDefaultStackBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kKernelThreadNameBytes = 15;

// Starts `body` on a new detached thread; the error is the system's text
// ("{} (os error {})").
[[nodiscard]] std::expected<void, std::string> spawn_detached(std::string name, std::size_t stack_bytes,
                                                              std::function<void()> body);

// A started thread its owner joins: when dropped, when another is moved
// into it, or by `join`. An empty one (default, or moved from) joins nothing.
class NamedThread {
public:
    NamedThread() = default;
    NamedThread(NamedThread&& other) noexcept;
    NamedThread& operator=(NamedThread&& other) noexcept;
    ~NamedThread();

    bool joinable() const { return joinable_; }
    // Waits for the thread to end; a thread never joins itself.
    void join();

private:
    friend std::expected<NamedThread, std::string> spawn_named(std::string, std::size_t, std::function<void()>);
    explicit NamedThread(std::uintptr_t handle) : handle_(handle), joinable_(true) {}
    std::uintptr_t handle_ = 0;
    bool joinable_ = false;
};

// Starts `body` on a new thread that the returned handle owns; the error is
// the system's text ("{} (os error {})").
[[nodiscard]] std::expected<NamedThread, std::string> spawn_named(std::string name, std::size_t stack_bytes,
                                                                  std::function<void()> body);

// Marks the calling thread as background work: the scheduler never lets it
// preempt the thread that woke it, so handing it a job costs the waker no
// time slice. Its share of the processor stays the same. False where the
// system has no such class or refuses it; the thread then runs as before.
bool run_as_background_work();

// The full name given to spawn_detached or spawn_named on this thread, or empty.
const std::string& current_thread_name();

// The prefix of at most 15 bytes the kernel keeps, never splitting a character.
std::string kernel_thread_name(std::string_view name);

}  // namespace kx::base
