// The preparation worker and its cache, step by step.
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

#include <exception>
#include <mutex>

#include "kx/assets/native.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"

namespace kx::client::hotseat_match::preparation {

// Runs a match preparation under the cache's lock, either on the calling thread through
// prepare_here or on a detached one through spawn, whose job hands over the result by polling.
// prepare drops cached data that no longer fits the folder or the inputs, builds the world, then
// the runtime, and stores a new entry after a miss. The cache and its workers share this state, so
// preparations on one cache run one after another. The record of files read and the entry describe
// the same run and are reset together. Cancelling takes effect only between steps.
struct MatchPreparationCache::State {
    struct Entry {
        configuration::PreparationKey key;
        resources::PreparedMatchResources resources;
        std::shared_ptr<const SceneLayers> layers;
    };
    mutable std::mutex mutex;
    bool abandoned = false;  // a holder unwound; never cleared
    std::shared_ptr<const assets::NativeDirectory> folder;
    assets::PreparationRecord record;
    std::optional<Entry> entry;
};

namespace {

using State = MatchPreparationCache::State;
using Shared = PreparationJob::Shared;

// The cache held for a worker's whole run; a holder that unwinds leaves the
// cache marked abandoned.
class Holder {
public:
    // Remembers how many exceptions were in flight at the start, so only a newer one counts as
    // unwinding. Returning an error as a value does not raise the count and leaves the cache
    // usable.
    explicit Holder(State& state) : state_(state), lock_(state.mutex), exceptions_(std::uncaught_exceptions()) {}
    ~Holder() {
        // The flag is written while the mutex is still held, because lock_ is released only after
        // this body ends. After unlock() nothing is marked, so a later throw leaves the cache as
        // it is.
        if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) state_.abandoned = true;
    }
    void unlock() { lock_.unlock(); }

private:
    State& state_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
};

// Leaves the abandoned flag alone, so a cache once marked is emptied again at the start of each
// later run.
void reset(State& s, const std::shared_ptr<const assets::NativeDirectory>& folder) {
    s.folder = folder;
    s.entry.reset();
    s.record = {};
}

// Step 2: the cache is kept only for the same folder instance with nothing
// recorded changed, and never after an abandoned run.
void validate_cache(State& s, const WorkerInputs& in) {
    if (s.abandoned || s.folder != in.directory) return reset(s, in.directory);
    if (check_resources_unchanged(*in.directory, s.record)) reset(s, in.directory);
}

bool cancelled(const Shared& shared) { return shared.cancel.load(std::memory_order_acquire); }

// The span borrows the bytes held by the inputs, so the inputs have to outlive it.
std::optional<std::span<const std::uint8_t>> preloaded_of(const WorkerInputs& in) {
    if (!in.preloaded) return std::nullopt;
    return std::span<const std::uint8_t>(*in.preloaded);
}

[[nodiscard]] PreparationOutcome prepare(State& s, WorkerInputs& in, Shared& shared) {
    Holder hold(s);
    if (!in.directory) return fail("Choose the original game-data folder before starting.");
    // Reading goes through the source and checking for changes through the folder; without a
    // separate source the folder serves for both.
    if (!in.source) in.source = in.directory;
    validate_cache(s, in);

    const configuration::PreparationInputs key_inputs{in.shell, in.selection, in.options, in.terrain_path,
                                                      in.sprite_archive_path};
    const auto preloaded = preloaded_of(in);
    bool hit = false;
    if (s.entry) {
        // The friction of this run is not known until the world is built, so the lookup key
        // borrows the entry's friction. The key stored after a miss is built with the friction
        // really settled.
        const auto key = configuration::build_preparation_key(key_inputs, preloaded, s.entry->key.setup.friction);
        if (!key) return fail(key.error());
        hit = configuration::same_preparation_inputs(*key, s.entry->key);
    }
    // A record kept from the old entry would make the later checks cover files this run may not
    // have read.
    if (!hit) {
        s.entry.reset();
        s.record = {};
    }
    if (cancelled(shared)) return fail(std::string(kPreparationCancelled));
    shared.stage.store(static_cast<std::uint8_t>(PreparationStage::Preparing), std::memory_order_seq_cst);

    std::expected<PreparedHotseatStart, std::string> start = std::unexpected(std::string());
    std::optional<resources::ClusterTerrain> cluster;  // the start's released working copy
    {
        assets::PreparationReads reads(in.source, std::move(s.record));
        const MatchWorldInputs world{
            in.shell,   in.selection,     reads,     in.terrain_path,    in.sprite_archive_path, in.request,
            in.options, in.fallback_seed, preloaded, in.default_friction};
        // On a hit the entry's resources are passed as a copy, since prepare_match_world moves out
        // of what it gets and the entry must still serve the next run.
        start = prepare_match_world(world, hit ? std::optional(s.entry->resources) : std::nullopt, &cluster);
        // The record is taken back before the result is looked at, so it is not lost when the
        // preparation fails.
        s.record = reads.take_record();
    }
    if (!start) return fail(std::move(start.error()));
    if (auto changed = check_resources_unchanged(*in.directory, s.record)) return fail(std::move(*changed));
    if (cancelled(shared)) return fail(std::string(kPreparationCancelled));
    auto key = configuration::build_preparation_key(key_inputs, preloaded, start->setup.friction);
    if (!key) return fail(std::move(key.error()));
    std::optional<resources::PreparedMatchResources> copy;
    // The copy is made before the builder gets the start, and it receives the cluster terrain that
    // prepare_match_world took out. The cached resources therefore keep what the start goes
    // without.
    if (!hit) {
        copy = start->resources;
        copy->cluster_terrain = std::move(cluster);
    }
    shared.stage.store(static_cast<std::uint8_t>(PreparationStage::Building), std::memory_order_seq_cst);

    if (!in.builder) return fail("The match runtime is not available in this build.");
    // A hit reuses the scene layers of the earlier run; a miss passes null and takes the layers
    // from the new runtime for its entry.
    auto runtime = in.builder->build(in, *start, hit ? s.entry->layers : nullptr);
    if (!runtime) return fail(std::move(runtime.error()));
    // The entry is stored before the last two checks. If one of them fails, this call fails but
    // the entry stays, and validate_cache decides in the next run whether it still holds.
    if (!hit) s.entry = State::Entry{std::move(*key), std::move(*copy), in.builder->scene_layers(**runtime)};
    if (auto changed = check_resources_unchanged(*in.directory, s.record)) return fail(std::move(*changed));
    if (cancelled(shared)) return fail(std::string(kPreparationCancelled));
    // The cache is not touched after this, so a waiting worker can go on while the runtime is
    // being wrapped.
    hold.unlock();
    return PreparedLaunch{in.builder->wrap(std::move(*runtime)), start->identity};
}

}  // namespace

// Returns a text when something changed and nothing otherwise; an empty record has nothing to
// compare. The record is lent to a temporary reader with no source and then put back, so the
// caller can check it again.
std::optional<std::string> check_resources_unchanged(const assets::NativeDirectory& directory,
                                                     assets::PreparationRecord& record) {
    if (record.entries.empty()) return std::nullopt;
    assets::PreparationReads reads(nullptr, std::move(record));
    auto changed = reads.verify(directory);
    record = reads.take_record();
    return changed;
}

// Hands out the outcome once; after that each call answers Pending, so the caller has to keep the
// first outcome it gets. A sender that is gone without a result counts as a stopped worker.
PreparationJob::Poll PreparationJob::poll() {
    if (done_) return Pending{};
    std::optional<PreparationOutcome> outcome;
    switch (receiver_.try_receive(outcome)) {
        case base::ReceiveState::Empty: return Pending{};
        case base::ReceiveState::Received: done_ = true; return std::move(*outcome);
        case base::ReceiveState::Disconnected:
            done_ = true;
            return PreparationOutcome(fail(std::string(kPreparationStopped)));
    }
    return Pending{};
}

MatchPreparationCache::MatchPreparationCache() : state_(std::make_shared<State>()) {}

// Takes the same mutex as a running preparation, so it blocks until that one lets go.
bool MatchPreparationCache::has_entry() const {
    std::lock_guard lock(state_->mutex);
    return state_->entry.has_value();
}

bool MatchPreparationCache::abandoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

// Waits for a worker that holds the same cache. A throw is not caught here and reaches the caller.
PreparationOutcome MatchPreparationCache::prepare_here(WorkerInputs inputs) const {
    // Nobody can cancel a preparation that blocks its caller.
    Shared shared;
    return prepare(*state_, inputs, shared);
}

// The worker shares ownership of the state, the inputs and the channel, so it can outlive both the
// cache object and the caller.
std::expected<PreparationJob, std::string> MatchPreparationCache::spawn(WorkerInputs inputs) const {
    auto [sender, receiver] = base::one_shot<PreparationOutcome>();
    auto shared = std::make_shared<Shared>();
    auto tx = std::make_shared<base::OneShotSender<PreparationOutcome>>(std::move(sender));
    auto body = [state = state_, in = std::make_shared<WorkerInputs>(std::move(inputs)), tx, shared]() mutable {
        // A throw sends nothing: the job reports the stopped text and the
        // cache stays marked abandoned.
        try {
            auto outcome = prepare(*state, *in, *shared);
            tx->send(std::move(outcome));
        } catch (...) {}
        // If nothing was sent, dropping the sender is what lets poll see the channel as
        // disconnected.
        tx.reset();
    };
    if (auto started = base::spawn_detached(std::string(kPrepareThreadName), kPrepareStackBytes, std::move(body));
        !started)
        return std::unexpected(std::move(started.error()));
    return PreparationJob(std::move(receiver), std::move(shared));
}

}  // namespace kx::client::hotseat_match::preparation
