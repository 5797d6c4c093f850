// Checks of programming errors: conditions the code relies on and that no
// input may break. A failed check is a bug, never a way to report bad input
// (that is what std::expected is for).
//
//   KX_CHECK(cond, "why it holds")     always on; reports file and line
//   KX_DCHECK(cond, "why it holds")    only in debug builds (no NDEBUG)
//   KX_UNREACHABLE("why")              a path that cannot be taken
//
// A failure goes to the one failure handler of the process (the program sets
// it to its crash report), then the process aborts if the handler returns.
// Without a handler it is written to standard error before the abort.
#pragma once

#include <source_location>
#include <string>

namespace kx::base {

struct CheckFailure {
    const char* condition;  // the checked expression; nullptr for KX_UNREACHABLE
    const char* message;    // why the condition holds
    std::source_location where;
};

// The text of a failure: "check failed: <condition>: <message>" or
// "unreachable: <message>".
std::string check_failure_text(const CheckFailure& failure);

// The handler may report and unwind (throw) or return; when it returns the
// process aborts.
using CheckHandler = void (*)(const CheckFailure&);

// Sets the handler and returns the one it replaces (nullptr: none).
CheckHandler set_check_handler(CheckHandler handler) noexcept;

[[noreturn]] void check_failed(const CheckFailure& failure);

}  // namespace kx::base

#define KX_CHECK(cond, message)    \
    ((cond) ? static_cast<void>(0) \
            : ::kx::base::check_failed(::kx::base::CheckFailure{#cond, (message), std::source_location::current()}))

#ifdef NDEBUG
#define KX_DCHECK(cond, message) static_cast<void>(sizeof(static_cast<bool>(cond)))
#else
#define KX_DCHECK(cond, message) KX_CHECK(cond, message)
#endif

#define KX_UNREACHABLE(message) \
    ::kx::base::check_failed(::kx::base::CheckFailure{nullptr, (message), std::source_location::current()})
