// Worker threads writing and hashing the canonical state of agreed ticks.
#include "kx/client/network_session/state_hasher.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <sched.h>
#include <semaphore.h>

#include "kx/base/check.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

namespace kx::client::network_session {

namespace {

// At most this many spent copies are kept for reuse: the ticks that may
// wait for their digests between two reports, and a frame's banked ticks.
constexpr std::size_t kKeptSpares = 32;
// Held ticks the workers take without waiting for a release: a report
// interval, more than a frame runs.
constexpr std::size_t kMostHeld = 16;
// The projection runs on the workers beside the hashing.
constexpr std::size_t kWorkerStackBytes = 1024 * 1024;

}  // namespace

using Digested = std::expected<base::Sha256Digest, std::string>;

// Wakes waiting workers, one a release. The standard library's counting
// semaphore wakes every waiter whenever its count leaves zero, and each
// wake-up of a thread asleep on another processor costs the releasing
// thread several microseconds; a POSIX semaphore wakes one, so the frame
// thread pays for the first worker of a burst and that worker wakes the
// next. A release never waits for earlier wakers either.
class WorkSignal {
public:
    WorkSignal() { KX_CHECK(sem_init(&semaphore_, 0, 0) == 0, "the workers' semaphore starts"); }
    ~WorkSignal() { sem_destroy(&semaphore_); }
    WorkSignal(const WorkSignal&) = delete;
    WorkSignal& operator=(const WorkSignal&) = delete;

    void release(std::size_t count = 1) {
        for (; count > 0; --count) KX_CHECK(sem_post(&semaphore_) == 0, "the workers' semaphore counts");
    }
    void acquire() {
        while (sem_wait(&semaphore_) != 0) KX_CHECK(errno == EINTR, "the workers' semaphore waits");
    }
    // Whether a release came within `period`.
    bool acquire_for(std::chrono::nanoseconds period) {
        timespec until{};
        KX_CHECK(clock_gettime(CLOCK_MONOTONIC, &until) == 0, "the monotonic clock reads");
        const auto at = std::chrono::seconds(until.tv_sec) + std::chrono::nanoseconds(until.tv_nsec) + period;
        until.tv_sec = static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count());
        until.tv_nsec = static_cast<long>((at - std::chrono::seconds(until.tv_sec)).count());
        for (;;) {
            if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &until) == 0) return true;
            if (errno == ETIMEDOUT) return false;
            KX_CHECK(errno == EINTR, "the workers' semaphore waits");
        }
    }

private:
    sem_t semaphore_{};
};

// A tick's digests: its state's, that of the bytes submitted beside it, and
// the digest of those two (the bytes' first).
struct TickDigests {
    Digested state;
    base::Sha256Digest beside{};
    base::Sha256Digest joined{};

    TickDigests(Digested digested, const std::vector<std::uint8_t>& bytes)
        : state(std::move(digested)), beside(base::Sha256::digest(bytes)) {
        if (!state) return;
        std::array<std::uint8_t, 64> both{};
        std::ranges::copy(beside, both.begin());
        std::ranges::copy(*state, both.begin() + 32);
        joined = base::Sha256::digest(both);
    }
};

// The header cache of one thread that digests copies: a cache has one user
// at a time, and each thread keeps its own for the match it last digested.
struct DigestCache {
    std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart> start;
    std::optional<hotseat_match::replay::ReplayCache> cache;

    Digested digest(const StateCopy& copy) {
        hotseat_match::replay::ReplayMatch match = hotseat_match::replay::replay_match(*copy.start, *copy.core);
        match.terrain = &copy.terrain->view;
        match.controls = copy.controls.get();
        if (!cache || start != copy.start) {
            auto created = hotseat_match::replay::ReplayCache::create(match);
            if (!created) return std::unexpected(std::move(created.error()));
            cache.emplace(std::move(*created));
            start = copy.start;
        }
        return hotseat_match::runtime::digest_match_copy(match, copy.admission, *cache);
    }
};

struct StateHasher::Shared {
    struct Job {
        std::uint64_t tick = 0;
        StateCopy state;
        std::vector<std::uint8_t> beside;

        TickDigests digest(DigestCache& cache) const { return {cache.digest(state), beside}; }
    };

    // A tick submitted and not taken yet, with its digests once filed.
    // Few are outstanding at a time (those between two filings), so they
    // are kept flat and looked up by a scan, their storage reused from tick
    // to tick: no allocation a tick.
    struct Outstanding {
        std::uint64_t tick = 0;
        std::optional<TickDigests> digests;
    };

    std::mutex mutex;
    WorkSignal work;
    std::condition_variable done;
    std::deque<Job> queue;                 // released to the workers
    std::vector<Job> held;                 // submitted since the last release
    std::vector<Outstanding> outstanding;  // in no order
    std::vector<SpareCopy> spares;
    bool stopping = false;
    std::size_t waiting = 0;        // workers waiting until they are woken
    bool watching = false;          // a worker waits with a timeout and looks again
    std::size_t quiet_watches = 0;  // the watches in a row that found no work
    StateHasher::Watch watch;
    std::size_t wanted = 0;
    std::vector<base::NamedThread> workers;
    DigestCache caller;  // the submitting thread's, when it digests itself

    // The index of `tick` among the outstanding ticks, or their count.
    // Called with the lock held.
    std::size_t find(std::uint64_t tick) const {
        std::size_t i = 0;
        while (i < outstanding.size() && outstanding[i].tick != tick) ++i;
        return i;
    }

    void file(std::uint64_t tick, TickDigests digest, StateCopy state) {
        {
            std::lock_guard lock(mutex);
            const std::size_t at = find(tick);
            KX_CHECK(at < outstanding.size(), "a digest is filed for a submitted tick");
            outstanding[at].digests.emplace(std::move(digest));
            if (spares.size() < kKeptSpares && state.core)
                spares.push_back(SpareCopy{std::move(state.core), state.actors_stamp, state.present});
        }
        done.notify_all();
    }

    void run() {
        // A submission wakes a worker in the middle of the frame's ticks:
        // the worker must not take the frame thread's processor for it.
        (void)base::run_as_background_work();
        DigestCache cache;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                while (!stopping && queue.empty()) {
                    if (!watching && quiet_watches < watch.quiet_watches) {
                        watching = true;
                        lock.unlock();
                        const bool woken = work.acquire_for(watch.period);
                        lock.lock();
                        watching = false;
                        if (!woken && queue.empty()) ++quiet_watches;
                        continue;
                    }
                    ++waiting;
                    lock.unlock();
                    work.acquire();
                    lock.lock();
                    --waiting;
                }
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
                quiet_watches = 0;
                // A worker that finds more work wakes the next one, so that
                // the submitting thread wakes only the first of a burst.
                if (!queue.empty() && waiting > 0) work.release();
            }
            TickDigests digest = job.digest(cache);
            file(job.tick, std::move(digest), std::move(job.state));
        }
    }

    // Hands the held ticks to the workers; whether a worker is to be woken
    // for them (one still at work, or watching, takes them when it looks
    // for its next). Called with the lock held.
    bool release_held() {
        if (held.empty()) return false;
        const bool all_waiting = waiting == workers.size();
        for (Job& job : held) queue.push_back(std::move(job));
        held.clear();
        return all_waiting;
    }

    // Starts the workers once; the ones that start serve, and with none the
    // caller hashes.
    void start() {
        if (wanted == 0) return;
        for (std::size_t i = 0; i < wanted; ++i) {
            auto thread = base::spawn_named("kx-state-digest", kWorkerStackBytes, [this] { run(); });
            if (!thread) break;
            workers.push_back(std::move(*thread));
        }
        wanted = 0;
    }
};

StateHasher::StateHasher(std::size_t workers) : StateHasher(workers, Watch{}) {}

StateHasher::StateHasher(std::size_t workers, Watch watch) : shared_(std::make_unique<Shared>()) {
    shared_->wanted = workers;
    shared_->watch = watch;
}

StateHasher::~StateHasher() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
        shared_->held.clear();
    }
    shared_->work.release(shared_->workers.size());
    shared_->workers.clear();  // joins
}

std::size_t StateHasher::default_workers() {
    // The processors this thread may run on, not the machine's: a worker
    // beyond them shares a processor with the frame thread, which then waits
    // for it (its lock, its wake-ups) in the middle of its ticks.
    std::size_t processors = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = static_cast<std::size_t>(CPU_COUNT(&allowed));
    return processors <= 1 ? 0 : std::min<std::size_t>(3, processors - 1);
}

void StateHasher::submit(std::uint64_t tick, StateCopy state, std::vector<std::uint8_t> beside) {
    KX_CHECK(state.start && state.core && state.terrain, "a tick's state copy is whole");
    shared_->start();
    const bool queued = !shared_->workers.empty();
    bool wake = false;
    {
        // One lock a tick: the workers take it too, between their digests.
        std::lock_guard lock(shared_->mutex);
        const bool fresh = shared_->find(tick) == shared_->outstanding.size();
        KX_CHECK(fresh, "a tick's state is taken before it is submitted again");
        shared_->outstanding.push_back({tick, std::nullopt});
        if (queued) {
            shared_->held.push_back({tick, std::move(state), std::move(beside)});
            if (shared_->held.size() >= kMostHeld) wake = shared_->release_held();
        }
    }
    if (!queued) {
        TickDigests digest{shared_->caller.digest(state), beside};
        shared_->file(tick, std::move(digest), std::move(state));
        return;
    }
    if (wake) shared_->work.release();
}

void StateHasher::release() {
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        wake = shared_->release_held();
    }
    if (wake) shared_->work.release();
}

std::expected<base::Sha256Digest, std::string> StateHasher::take(std::uint64_t tick, base::Sha256Digest* beside,
                                                                 base::Sha256Digest* joined) {
    std::unique_lock lock(shared_->mutex);
    // Only the caller submits and takes, so the outstanding ticks stay where
    // they are while it waits: the workers only file their digests.
    const std::size_t at = shared_->find(tick);
    KX_CHECK(at < shared_->outstanding.size(), "a state digest is taken only after its tick was submitted");
    const auto filed = [&] { return shared_->outstanding[at].digests.has_value(); };
    // A digest wanted now does not wait for the watcher to look.
    const bool wanted_now = !filed() && (shared_->watching || shared_->waiting > 0);
    if (shared_->release_held() || (wanted_now && !shared_->queue.empty())) shared_->work.release();
    // While the digest is not done the caller digests queued ticks itself:
    // on a busy machine it waits no longer than it would digesting alone.
    // Only the caller submits, so the queue cannot grow meanwhile.
    while (!filed()) {
        if (shared_->queue.empty()) {
            shared_->done.wait(lock, filed);
            break;
        }
        Shared::Job job = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        lock.unlock();
        TickDigests digest = job.digest(shared_->caller);
        shared_->file(job.tick, std::move(digest), std::move(job.state));
        lock.lock();
    }
    TickDigests digest = std::move(*shared_->outstanding[at].digests);
    if (at + 1 != shared_->outstanding.size()) shared_->outstanding[at] = std::move(shared_->outstanding.back());
    shared_->outstanding.pop_back();
    if (beside) *beside = digest.beside;
    if (joined) *joined = digest.joined;
    return std::move(digest.state);
}

SpareCopy StateHasher::spare() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->spares.empty()) return {};
    SpareCopy spare = std::move(shared_->spares.back());
    shared_->spares.pop_back();
    return spare;
}

}  // namespace kx::client::network_session
