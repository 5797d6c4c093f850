// Waits that end when nothing has moved for a while, not at a fixed total.
//
// On a busy machine (a build beside the suite, every core loaded) a network
// test's peers, a preparation or a software GPU can take several times their
// usual time, and a wait bounded by a wall-clock total then fails a test
// that was only slow. A `ProgressWait` is given a figure that moves while
// the work advances (ticks agreed, messages received, a status text, a log
// growing) and fails only once that figure has stayed the same for its
// quiet limit. The limit is scaled by `time_scale()`: the machine's load as
// the test program measures it, or KX_TEST_TIME_SCALE, where a machine is
// known to be slower than the limits assume. Waits that need real time (a
// window system, a software GPU) scale their limits the same way.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

#include <time.h>

namespace kx::testkit {

namespace progress_detail {

inline double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How much longer than its own processor time a short busy loop takes on
// the wall clock: 1 on an idle machine, about 2 with two busy threads a core.
inline double measured_load() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    volatile std::uint64_t sink = 0;
    while (thread_cpu_seconds() - cpu_start < 0.03)
        for (int i = 0; i < 10000; ++i) sink = sink + static_cast<std::uint64_t>(i);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = thread_cpu_seconds() - cpu_start;
    return cpu > 0.0 ? wall / cpu : 1.0;
}

}  // namespace progress_detail

// How many times slower than the limits assume this machine may be:
// KX_TEST_TIME_SCALE (a positive number) when set, otherwise how loaded the
// machine was when the test program first asked (at least 1, at most 8).
inline double time_scale() {
    static const double scale = [] {
        if (const char* text = std::getenv("KX_TEST_TIME_SCALE")) {
            char* end = nullptr;
            const double given = std::strtod(text, &end);
            if (end != text && given > 0.0 && given < 1000.0) return given;
        }
        return std::clamp(progress_detail::measured_load(), 1.0, 8.0);
    }();
    return scale;
}

// `limit` scaled by `time_scale()`.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
        static_cast<double>(limit.count()) * time_scale()));
}

class ProgressWait {
public:
    using Clock = std::chrono::steady_clock;

    // `cap`, when given, bounds the whole wait however much moves (scaled
    // too, up to `kLongestCap`): set far above a normal run, it ends a wait
    // on something that keeps moving without ever arriving, such as a page
    // whose animation runs on while what the wait is for never shows.
    explicit ProgressWait(std::chrono::milliseconds quiet_limit,
                          std::optional<std::chrono::milliseconds> cap = std::nullopt, Clock::time_point now = Clock::now())
        : limit_(scaled(quiet_limit)), moved_(now) {
        if (cap) cap_ = now + std::max(std::min(scaled(*cap), std::max(*cap, kLongestCap)), limit_);
    }

    // However loaded the machine, a capped wait ends by then: under the
    // suite's 30 minutes for a test, so that a test whose wait never arrives
    // fails with what it waited for rather than being stopped silently.
    static constexpr std::chrono::milliseconds kLongestCap = std::chrono::minutes(20);

    // Notes the progress figure as it stands now; false once it has not
    // changed for the quiet limit, or once the cap has passed. The first
    // figure counts as a move.
    bool moving(const std::string& progress, Clock::time_point now = Clock::now()) {
        if (cap_ && now >= *cap_) {
            capped_ = true;
            return false;
        }
        if (!seen_ || progress != last_) {
            seen_ = true;
            last_ = progress;
            moved_ = now;
            return true;
        }
        return now - moved_ < limit_;
    }
    template <class Number>
        requires std::is_arithmetic_v<Number>
    bool moving(Number progress, Clock::time_point now = Clock::now()) {
        return moving(std::to_string(progress), now);
    }

    // Whether the wait ended at its cap rather than on a quiet spell.
    bool capped() const { return capped_; }

    // Why the wait ended, for a failure's message: what it last saw and for
    // how long that stood still, or that it was still moving at its cap.
    std::string why(Clock::time_point now = Clock::now()) const {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - moved_);
        if (capped_) return "still moving at the wait's cap; last seen: " + last_;
        return "nothing moved for " + std::to_string(quiet.count()) + " ms (limit " + std::to_string(limit_.count()) +
               " ms) at: " + last_;
    }

private:
    std::chrono::milliseconds limit_;
    Clock::time_point moved_;
    std::optional<Clock::time_point> cap_;
    std::string last_;
    bool seen_ = false;
    bool capped_ = false;
};

}  // namespace kx::testkit
