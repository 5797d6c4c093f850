#include "kx/client/hotseat_match/runtime/log_recorder.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <variant>

#include "kx/base/check.hpp"
#include "kx/base/huge_pages.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/state_copy.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

// At most this many snapshots wait for the worker; a take beyond them waits
// for the oldest. A frame takes one every 50 ticks, so this is never
// reached while the worker keeps up.
constexpr std::size_t kWaitingSnapshots = 4;
constexpr std::size_t kWorkerStackBytes = 1024 * 1024;

}  // namespace

struct LogRecorder::Later {
    struct Command {
        kx::replay::AcceptedCommand record;
    };
    struct Snapshot {
        std::uint64_t tick = 0;
        StateCopy state;
    };
    struct Retain {
        std::uint64_t tick = 0;
    };
    using Job = std::variant<Command, Snapshot, Retain>;
    // The jobs in the order given, in storage kept from one job to the next:
    // a queue that allocated as it grew cost the frame an allocation every
    // few jobs it handed over.
    class Jobs {
    public:
        bool empty() const { return next_ == jobs_.size(); }
        void push_back(Job job) { jobs_.push_back(std::move(job)); }
        Job take_front() {
            Job job = std::move(jobs_[next_++]);
            if (empty()) {
                clear();
            } else if (next_ >= kCompactAt && next_ * 2 >= jobs_.size()) {
                jobs_.erase(jobs_.begin(), jobs_.begin() + static_cast<std::ptrdiff_t>(next_));
                next_ = 0;
            }
            return job;
        }
        void clear() {
            jobs_.clear();
            next_ = 0;
        }

    private:
        static constexpr std::size_t kCompactAt = 64;
        std::vector<Job> jobs_;
        std::size_t next_ = 0;  // the first job not yet taken
    };

    std::mutex mutex;
    std::condition_variable idle;  // the worker has nothing left to do
    // Wakes the worker, which waits on it without spinning: on a processor
    // it shares with the frame, a spinning worker yields to the frame over
    // and over, and each switch costs the frame its caches. A wake never
    // waits, so handing over a job costs the frame no wait on the worker.
    std::condition_variable wake;
    Jobs queue;
    std::size_t snapshots = 0;  // queued or being written
    bool busy = false;
    bool stopping = false;
    // The first failure of a job put off, as the runtime reports it; the
    // jobs after it are dropped, as the runtime would not have made them.
    std::optional<std::string> failure;
    std::vector<std::unique_ptr<engine::MatchCore>> spares;
    // Set under the mutex, read without it: the worker is idle with nothing
    // queued (`settled`), and its writes to the log come before this is set;
    // `failure` holds a failure. The frame's calls of every tick read these,
    // not the mutex, which the worker may hold while the frame waits on it.
    std::atomic<bool> quiet{true};
    std::atomic<bool> failed{false};

    // The frame thread's.
    TerrainCopies terrain;
    std::optional<StateCopy> taken;
    base::NamedThread thread;
    bool tried = false;

    // The worker's own cache, which the log's snapshots are projected
    // through; without the worker, the frame's serves.
    std::optional<replay::ReplayCache> cache;
    // A piece of a snapshot's stream read from one of the terrain's planes.
    struct PlaneRun {
        std::size_t at = 0;  // in the stream
        std::span<const std::uint8_t> engine::TerrainPlanesView::*plane = nullptr;
        std::size_t from = 0;  // in the plane
        std::size_t length = 0;
        bool operator==(const PlaneRun&) const = default;
    };
    // The writer's: the last snapshot written, with the landscape it saw
    // and where its stream holds the planes.
    struct Written {
        std::uint64_t tick = 0;
        std::size_t size = 0;
        std::uint64_t landscape_revision = 0;
        std::vector<PlaneRun> runs;
    };
    std::optional<Written> written;

    bool running() const { return thread.joinable(); }
    bool settled() const { return queue.empty() && !busy; }
    // Under the mutex: a job for the worker, which wakes for it only when
    // `wake` is notified.
    void queue_job(Job job) {
        queue.push_back(std::move(job));
        quiet.store(false, std::memory_order_relaxed);
    }
    // Whether a job from the frame may be done on the frame at once: the
    // worker has nothing left to do and has failed at nothing. `quiet` is
    // read first: the worker sets `failed` before it sets `quiet` again.
    bool free_for_frame() const {
        return quiet.load(std::memory_order_acquire) && !failed.load(std::memory_order_acquire);
    }
};

LogRecorder::LogRecorder(const preparation::EngineMatchRuntime& match, replay::ReplayCache cache,
                         kx::replay::LogWriter writer)
    : match_(match), cache_(std::move(cache)), writer_(std::move(writer)), later_(std::make_unique<Later>()) {
    // The copies the snapshots take are made with the match, not on its
    // frames: a state copy for each snapshot that may wait for the worker,
    // which later snapshots rewrite in place. A worker that shares the
    // frame's processor runs behind it for a while, and a copy made then was
    // fresh memory zeroed and faulted in mid-frame.
    const engine::MatchCore& core = match.core();
    for (std::size_t i = 0; i < kWaitingSnapshots; ++i) {
        auto spare = std::make_unique<engine::MatchCore>();
        engine::copy_tick_state_into(core, *spare);
        later_->spares.push_back(std::move(spare));
    }
}

LogRecorder::~LogRecorder() {
    if (!later_->running()) return;
    {
        std::lock_guard lock(later_->mutex);
        later_->stopping = true;
        later_->queue.clear();
    }
    later_->wake.notify_one();
    later_->thread.join();
}

std::expected<std::unique_ptr<LogRecorder>, std::string> LogRecorder::create(
    const preparation::EngineMatchRuntime& match, kx::replay::ReplayLimits limits) {
    auto cache = replay::ReplayCache::create(replay::replay_match(match));
    if (!cache) return std::unexpected(std::move(cache.error()));
    auto writer = kx::replay::LogWriter::create(cache->header(), limits);
    if (!writer) return std::unexpected(writer.error().to_string());
    // The worker's cache is made with the match too, so that its first
    // snapshot waits neither for the header nor for the whole plane's digest;
    // the header it starts from is the one just computed.
    replay::ReplayCache own = cache->fresh_copy();
    own.digest_plane_ahead(replay::replay_match(match));
    std::unique_ptr<LogRecorder> recorder(new LogRecorder(match, std::move(*cache), std::move(*writer)));
    recorder->later_->cache.emplace(std::move(own));
    return recorder;
}

namespace {

// The log keeps what it is given, so a snapshot needs storage of its own: a
// buffer the log let go at the last turn's start when one is left that
// holds the last snapshot's length and some room, else memory new to the
// process, reserved here at that size and mapped in with one call, not one
// page fault at a time as the projection fills it. The room (a 32nd, within
// what a kept buffer may hold spare) takes a snapshot a few projectiles
// longer than the last: without it such a snapshot outgrew its storage, was
// copied into twice the memory, and copied again when it was trimmed for
// the log. A buffer already held serves while half that room is left: one
// reserved for the last snapshot fell short of the next by the few bytes
// that snapshot grew, and fresh memory was mapped in for it.
void provide_storage(replay::ReplayCache& cache, std::vector<std::vector<std::uint8_t>>& released) {
    const auto enough = static_cast<std::size_t>(cache.size_hint + cache.size_hint / 64);
    const auto wanted = static_cast<std::size_t>(cache.size_hint + cache.size_hint / 32);
    while (cache.spare_bytes.capacity() < enough && !released.empty()) {
        cache.spare_bytes = std::move(released.back());
        released.pop_back();
    }
    if (cache.spare_bytes.capacity() < enough) {
        std::vector<std::uint8_t> storage;
        storage.reserve(wanted);
        base::populate_pages(storage.data(), storage.capacity());
        cache.spare_bytes = std::move(storage);
    }
}

// The log counts what a snapshot holds, not what it is given: a reused
// buffer keeps its room while that is within a sixteenth of the bytes
// (snapshots differ by a few projectiles), any more is given back.
void trim(std::vector<std::uint8_t>& bytes) {
    if (bytes.capacity() - bytes.size() > bytes.size() / 16) bytes.shrink_to_fit();
}

}  // namespace

std::expected<void, std::string> LogRecorder::push_command(const AcceptedMatchCommand& command) {
    // A release carries no byte in the log's records, so its value and its
    // owner's low byte alike are left out.
    kx::replay::AcceptedCommand record = replay_command_record(command);
    if (later_->running() && !later_->free_for_frame()) {
        std::lock_guard lock(later_->mutex);
        if (later_->failure) return {};
        if (!later_->settled()) {
            later_->queue_job(Later::Command{record});
            return {};
        }
    }
    if (auto pushed = writer_.push_command(record); !pushed) return std::unexpected(pushed.error().to_string());
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> LogRecorder::encode_snapshot(
    const NormalHotseatRuntime& runtime) {
    KX_CHECK(&runtime.core() == &match_.core(), "a recorder encodes the match it records");
    settle();
    provide_storage(cache_, released_);
    auto snapshot = runtime.encode_snapshot(&cache_);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    std::vector<std::uint8_t> bytes = std::move(snapshot->bytes);
    trim(bytes);
    ++encoded_;
    return bytes;
}

std::expected<void, std::string> LogRecorder::push_snapshot(std::uint64_t tick, std::vector<std::uint8_t> bytes) {
    settle();
    if (auto pushed = writer_.push_snapshot({tick, std::move(bytes)}); !pushed)
        return std::unexpected(pushed.error().to_string());
    return {};
}

std::expected<void, std::string> LogRecorder::take_snapshot(const NormalHotseatRuntime& runtime) {
    KX_CHECK(&runtime.core() == &match_.core(), "a recorder encodes the match it records");
    Later& l = *later_;
    if (!l.tried) {
        l.tried = true;
        auto thread = base::spawn_named("kx-replay-log", kWorkerStackBytes, [this] { work(); });
        if (thread) l.thread = std::move(*thread);
    }
    std::unique_ptr<engine::MatchCore> reused;
    if (l.taken) {
        reused = std::move(l.taken->core);
    } else {
        std::unique_lock lock(l.mutex);
        l.idle.wait(lock, [&] { return l.snapshots < kWaitingSnapshots; });
        if (!l.spares.empty()) {
            reused = std::move(l.spares.back());
            l.spares.pop_back();
        }
    }
    l.taken.reset();
    auto copy = copy_state(runtime, cache_, l.terrain, std::move(reused));
    if (!copy) return std::unexpected(std::move(copy.error()));
    l.taken = std::move(*copy);
    return {};
}

std::expected<void, std::string> LogRecorder::add_taken_snapshot(std::uint64_t tick) {
    Later& l = *later_;
    if (!l.taken) return {};
    Later::Snapshot job{tick, std::move(*l.taken)};
    l.taken.reset();
    if (l.running()) {
        {
            std::lock_guard lock(l.mutex);
            if (l.failure) return {};
            l.queue_job(std::move(job));
            ++l.snapshots;
        }
        l.wake.notify_one();
        return {};
    }
    auto written = write_snapshot(job.tick, job.state, false);
    std::lock_guard lock(l.mutex);
    if (l.spares.empty()) l.spares.push_back(std::move(job.state.core));
    return written;
}

std::expected<void, std::string> LogRecorder::write_snapshot(std::uint64_t tick, const StateCopy& state,
                                                             bool on_worker) {
    replay::ReplayMatch match = replay::replay_match(*state.start, *state.core);
    match.terrain = &state.terrain->view;
    replay::ReplayCache& cache = on_worker ? *later_->cache : cache_;
    provide_storage(cache, released_);
    auto projected = encode_match_copy(match, state.admission, cache);
    if (!projected) return std::unexpected(std::move(projected.error()));
    ++encoded_;
    // Consecutive snapshots differ in a few blocks: the log keeps those, and
    // shares the rest with the snapshot before. The terrain's planes are
    // read where they lie in the copy, and the projection's storage serves
    // the next snapshot, so a snapshot needs no memory new to the process
    // beyond its changed blocks. While the landscape is the one the last
    // snapshot written (still the log's last) saw, a plane at the place in
    // the stream where that snapshot held it holds the same bytes: its
    // blocks are shared without comparing them.
    static const kx::replay::SnapshotBytes kNone;
    const auto& kept = writer_.log().snapshots;
    const auto stream = projected->stream_pieces();
    Later& l = *later_;
    std::vector<Later::PlaneRun> runs;
    {
        static constexpr std::span<const std::uint8_t> engine::TerrainPlanesView::*kPlanes[] = {
            &engine::TerrainPlanesView::mask_bits, &engine::TerrainPlanesView::material,
            &engine::TerrainPlanesView::indexed};
        std::size_t at = 0;
        for (const auto& piece : stream) {
            const auto p = reinterpret_cast<std::uintptr_t>(piece.data());
            for (const auto plane : kPlanes) {
                const std::span<const std::uint8_t> bytes = state.terrain->view.*plane;
                const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
                if (!piece.empty() && p >= begin && p + piece.size() <= begin + bytes.size()) {
                    runs.push_back({at, plane, static_cast<std::size_t>(p - begin), piece.size()});
                    break;
                }
            }
            at += piece.size();
        }
    }
    std::vector<kx::replay::SnapshotBytes::Unchanged> unchanged;
    if (l.written && !kept.empty() && kept.back().tick == l.written->tick &&
        kept.back().bytes.size() == l.written->size && l.written->landscape_revision == state.core->landscape_revision)
        for (const Later::PlaneRun& run : runs)
            if (std::ranges::find(l.written->runs, run) != l.written->runs.end())
                unchanged.push_back({run.at, run.at + run.length});
    auto blocks = kx::replay::SnapshotBytes::shared_with(stream, kept.empty() ? kNone : kept.back().bytes, unchanged);
    cache.spare_bytes = projected->take_bytes();
    const std::size_t size = blocks.size();
    l.written.reset();
    if (auto pushed = writer_.push_snapshot({tick, std::move(blocks)}); !pushed)
        return std::unexpected(pushed.error().to_string());
    l.written = Later::Written{tick, size, state.core->landscape_revision, std::move(runs)};
    return {};
}

void LogRecorder::retain_snapshots_from(std::uint64_t tick) {
    if (later_->running() && !later_->free_for_frame()) {
        std::lock_guard lock(later_->mutex);
        if (later_->failure) return;
        if (!later_->settled()) {
            later_->queue_job(Later::Retain{tick});
            return;
        }
    }
    release_snapshots_before(tick);
}

void LogRecorder::release_snapshots_before(std::uint64_t tick) {
    // The buffers dropped are the next snapshots' storage, which then needs
    // no fresh pages. They take the place of those still left from the turn
    // before, so that the log and they together hold no more than the log
    // held before this drop.
    std::vector<kx::replay::Snapshot> dropped = writer_.retain_snapshots_from(tick);
    if (dropped.empty()) return;
    released_.clear();
    released_.reserve(dropped.size());
    for (kx::replay::Snapshot& s : dropped)
        if (auto storage = s.bytes.take_vector()) released_.push_back(std::move(*storage));
}

void LogRecorder::work() {
    // A snapshot handed over mid-frame must not take the frame's processor.
    (void)base::run_as_background_work();
    Later& l = *later_;
    for (;;) {
        Later::Job job;
        {
            std::unique_lock lock(l.mutex);
            while (!l.stopping && l.queue.empty()) {
                l.busy = false;
                l.quiet.store(true, std::memory_order_release);
                l.idle.notify_all();
                l.wake.wait(lock);
            }
            if (l.stopping) return;
            job = l.queue.take_front();
            l.busy = true;
        }
        std::optional<std::string> failed;
        std::unique_ptr<engine::MatchCore> spent;
        if (auto* command = std::get_if<Later::Command>(&job)) {
            if (auto pushed = writer_.push_command(command->record); !pushed)
                failed = std::string(kInvalidReplay) + pushed.error().to_string();
        } else if (auto* snapshot = std::get_if<Later::Snapshot>(&job)) {
            if (auto written = write_snapshot(snapshot->tick, snapshot->state, true); !written)
                failed = std::move(written.error());
            spent = std::move(snapshot->state.core);
            // The copy's planes are let go before the frame may rewrite them.
            snapshot->state.terrain.reset();
        } else {
            release_snapshots_before(std::get<Later::Retain>(job).tick);
        }
        {
            std::lock_guard lock(l.mutex);
            if (spent) {
                --l.snapshots;
                if (l.spares.size() < kWaitingSnapshots) l.spares.push_back(std::move(spent));
            }
            if (failed) {
                l.failure = std::move(failed);
                l.failed.store(true, std::memory_order_release);
                l.queue.clear();
                l.snapshots = 0;
            }
        }
        l.idle.notify_all();
    }
}

void LogRecorder::settle() const {
    Later& l = *later_;
    if (!l.running() || l.quiet.load(std::memory_order_acquire)) return;
    std::unique_lock lock(l.mutex);
    l.idle.wait(lock, [&] { return l.settled(); });
}

std::optional<std::string> LogRecorder::later_failure(bool wait) {
    if (!later_->running()) return std::nullopt;
    if (wait) settle();
    if (!later_->failed.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(later_->mutex);
    return later_->failure;
}

replay::ReplayCache* LogRecorder::replay_cache() {
    // The worker, once settled, takes no job until the next snapshot is
    // handed to it: until then the runtime may project through its cache,
    // which holds the digest of the terrain as the log's last snapshot saw it.
    settle();
    return later_->running() ? &*later_->cache : &cache_;
}

const kx::replay::LogWriter& LogRecorder::writer() const {
    settle();
    return writer_;
}

const replay::ReplayCache& LogRecorder::cache() const {
    settle();
    return later_->running() ? *later_->cache : cache_;
}

std::uint64_t LogRecorder::snapshots_encoded() const {
    settle();
    return encoded_;
}

}  // namespace kx::client::hotseat_match::runtime
