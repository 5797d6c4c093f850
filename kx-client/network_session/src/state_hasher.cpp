// Worker threads hashing the state bytes of agreed ticks.
#include "kx/client/network_session/state_hasher.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "kx/base/check.hpp"
#include "kx/base/named_thread.hpp"

namespace kx::client::network_session {

namespace {

// At most this many spent buffers are kept for reuse: a frame's banked ticks.
constexpr std::size_t kKeptSpares = 16;
constexpr std::size_t kWorkerStackBytes = 256 * 1024;

}  // namespace

std::size_t TickBytes::size() const {
    std::size_t total = bytes.size();
    for (const LongField& field : long_fields) total += field.bytes->size();
    return total;
}

void TickBytes::hash_into(base::Sha256& hasher) const {
    const std::span<const std::uint8_t> own(bytes);
    std::size_t done = 0;
    for (const LongField& field : long_fields) {
        hasher.update(own.subspan(done, field.at - done));
        hasher.update(*field.bytes);
        done = field.at;
    }
    hasher.update(own.subspan(done));
}

std::vector<TickBytes::LongField> LongFieldCopies::share(std::span<const replay::LongField> fields,
                                                         std::uint64_t landscape_revision) {
    std::vector<Kept> kept;
    std::vector<TickBytes::LongField> shared;
    kept.reserve(fields.size());
    shared.reserve(fields.size());
    for (const replay::LongField& field : fields) {
        const auto same = std::ranges::find_if(kept_, [&](const Kept& k) {
            return landscape_revision == revision_ && k.data == field.bytes.data() && k.size == field.bytes.size();
        });
        std::shared_ptr<const std::vector<std::uint8_t>> copy;
        if (same != kept_.end()) {
            copy = same->copy;
            KX_DCHECK(std::ranges::equal(*copy, field.bytes), "a landscape revision keeps its planes' bytes");
        } else {
            copy = std::make_shared<const std::vector<std::uint8_t>>(field.bytes.begin(), field.bytes.end());
        }
        kept.push_back({field.bytes.data(), field.bytes.size(), copy});
        shared.push_back({field.at, std::move(copy)});
    }
    kept_ = std::move(kept);
    revision_ = landscape_revision;
    return shared;
}

struct StateHasher::Shared {
    struct Job {
        std::uint64_t tick = 0;
        TickBytes bytes;
    };

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Job> queue;
    std::map<std::uint64_t, base::Sha256Digest> digests;
    std::set<std::uint64_t> outstanding;  // submitted, not taken yet
    std::vector<std::vector<std::uint8_t>> spares;
    bool stopping = false;
    std::size_t wanted = 0;
    std::vector<base::NamedThread> workers;

    void file(std::uint64_t tick, base::Sha256Digest digest, TickBytes bytes) {
        {
            std::lock_guard lock(mutex);
            digests.emplace(tick, digest);
            if (spares.size() < kKeptSpares) spares.push_back(std::move(bytes.bytes));
        }
        done.notify_all();
    }

    static base::Sha256Digest hash(const TickBytes& bytes) {
        base::Sha256 hasher;
        bytes.hash_into(hasher);
        return hasher.finish();
    }

    void run() {
        base::Sha256 hasher;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stopping || !queue.empty(); });
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            job.bytes.hash_into(hasher);
            file(job.tick, hasher.finish(), std::move(job.bytes));
        }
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

StateHasher::StateHasher(std::size_t workers) : shared_(std::make_unique<Shared>()) { shared_->wanted = workers; }

StateHasher::~StateHasher() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
    }
    shared_->work.notify_all();
    shared_->workers.clear();  // joins
}

std::size_t StateHasher::default_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min<std::size_t>(3, cores - 1);
}

void StateHasher::submit(std::uint64_t tick, TickBytes bytes) {
    shared_->start();
    {
        std::lock_guard lock(shared_->mutex);
        const bool fresh = shared_->outstanding.insert(tick).second;
        KX_CHECK(fresh, "a tick's state is taken before it is submitted again");
    }
    if (shared_->workers.empty()) {
        const base::Sha256Digest digest = Shared::hash(bytes);
        shared_->file(tick, digest, std::move(bytes));
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({tick, std::move(bytes)});
    }
    shared_->work.notify_one();
}

base::Sha256Digest StateHasher::take(std::uint64_t tick) {
    std::unique_lock lock(shared_->mutex);
    const bool submitted = shared_->outstanding.erase(tick) == 1;
    KX_CHECK(submitted, "a state digest is taken only after its tick was submitted");
    // While the digest is not done the caller hashes queued ticks itself:
    // on a busy machine it waits no longer than it would hashing alone.
    // Only the caller submits, so the queue cannot grow meanwhile.
    while (!shared_->digests.contains(tick)) {
        if (shared_->queue.empty()) {
            shared_->done.wait(lock, [&] { return shared_->digests.contains(tick); });
            break;
        }
        Shared::Job job = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        lock.unlock();
        const base::Sha256Digest digest = Shared::hash(job.bytes);
        shared_->file(job.tick, digest, std::move(job.bytes));
        lock.lock();
    }
    const auto found = shared_->digests.find(tick);
    const base::Sha256Digest digest = found->second;
    shared_->digests.erase(found);
    return digest;
}

std::vector<std::uint8_t> StateHasher::spare() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->spares.empty()) return {};
    std::vector<std::uint8_t> bytes = std::move(shared_->spares.back());
    shared_->spares.pop_back();
    return bytes;
}

}  // namespace kx::client::network_session
