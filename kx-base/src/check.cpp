// The failure path of the checks: one process-wide handler, then abort.
#include "kx/base/check.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kx::base {
namespace {

// Null until set_check_handler installs one; atomic, so a handler can be swapped while another
// thread is failing a check.
std::atomic<CheckHandler> g_handler{nullptr};

}  // namespace

// A null condition selects the "unreachable" wording. A null message becomes empty text, because
// building a std::string from a null pointer is undefined.
std::string check_failure_text(const CheckFailure& failure) {
    const std::string message = failure.message != nullptr ? failure.message : "";
    if (failure.condition != nullptr) return std::string("check failed: ") + failure.condition + ": " + message;
    return "unreachable: " + message;
}

// Hands back the handler it replaces, so a caller can put that one back later.
CheckHandler set_check_handler(CheckHandler handler) noexcept { return g_handler.exchange(handler); }

[[noreturn]] void check_failed(const CheckFailure& failure) {
    if (CheckHandler handler = g_handler.load()) {
        handler(failure);
    } else {
        const std::string text = check_failure_text(failure);
        std::fprintf(stderr, "%s:%u:%u: %s\n", failure.where.file_name(), static_cast<unsigned>(failure.where.line()),
                     static_cast<unsigned>(failure.where.column()), text.c_str());
        std::fflush(stderr);
    }
    // Also reached when a handler returns, which keeps the [[noreturn]] promise.
    std::abort();
}

}  // namespace kx::base
