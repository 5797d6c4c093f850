// Timing the project's code and its anchor in turns within one benchmark
// loop, so that both see the same machine: on a shared machine only the
// ratio of the two is meaningful. Each iteration runs both, the order
// alternating, and adds up the wall time and the thread's CPU time (user
// and system) of each; the counters are the means in microseconds, the
// two ratios, ours over the anchor, and the share of system time in each.
// For benchmarks only.
#pragma once

#include <chrono>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

namespace kx::testkit {

namespace paired_detail {

struct CpuSeconds {
    double user = 0.0;
    double system = 0.0;
};

inline double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

inline CpuSeconds thread_cpu() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return {seconds(u.ru_utime), seconds(u.ru_stime)};
}

struct Spent {
    double wall = 0.0;
    double user = 0.0;
    double system = 0.0;

    template <class Work>
    void add(Work& work) {
        const auto w0 = std::chrono::steady_clock::now();
        const CpuSeconds c0 = thread_cpu();
        work();
        const CpuSeconds c1 = thread_cpu();
        const auto w1 = std::chrono::steady_clock::now();
        wall += std::chrono::duration<double>(w1 - w0).count();
        user += c1.user - c0.user;
        system += c1.system - c0.system;
    }
    double cpu() const { return user + system; }
};

}  // namespace paired_detail

// The wall time and the calling thread's processor time, to the
// nanosecond, of pieces of work, added up: for a pair whose work is too
// short for the per-tick accounting of `getrusage`.
struct ThreadTime {
    double wall = 0.0;
    double cpu = 0.0;

    static double thread_cpu_seconds() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    template <class Work>
    void add(Work& work) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_seconds();
        work();
        const double c1 = thread_cpu_seconds();
        const auto w1 = std::chrono::steady_clock::now();
        wall += std::chrono::duration<double>(w1 - w0).count();
        cpu += c1 - c0;
    }
};

template <class Ours, class Anchor>
void time_in_turns(benchmark::State& state, Ours&& ours, Anchor&& anchor) {
    paired_detail::Spent mine, theirs;
    bool ours_first = true;
    for (auto _ : state) {
        if (ours_first) {
            mine.add(ours);
            theirs.add(anchor);
        } else {
            theirs.add(anchor);
            mine.add(ours);
        }
        ours_first = !ours_first;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = mine.wall / n * 1e6;
    state.counters["anchor_us"] = theirs.wall / n * 1e6;
    state.counters["ratio"] = theirs.wall > 0.0 ? mine.wall / theirs.wall : 0.0;
    state.counters["cpu_ratio"] = theirs.cpu() > 0.0 ? mine.cpu() / theirs.cpu() : 0.0;
    state.counters["ours_sys"] = mine.cpu() > 0.0 ? mine.system / mine.cpu() : 0.0;
    state.counters["anchor_sys"] = theirs.cpu() > 0.0 ? theirs.system / theirs.cpu() : 0.0;
}

}  // namespace kx::testkit
