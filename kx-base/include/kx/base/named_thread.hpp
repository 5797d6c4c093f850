// Detached worker threads with a name and a chosen stack size. The kernel keeps
// only the first 15 bytes of a name; the whole name stays readable in-process
// for crash reports and logs.
#pragma once

#include <cstddef>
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

// The full name given to spawn_detached on this thread, or empty.
const std::string& current_thread_name();

// The prefix of at most 15 bytes the kernel keeps, never splitting a character.
std::string kernel_thread_name(std::string_view name);

}  // namespace kx::base
