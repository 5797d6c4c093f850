#include "kx/client/hotseat_match/runtime/state_copy.hpp"

#include <atomic>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

namespace kx::client::hotseat_match::runtime {

std::shared_ptr<const engine::TerrainPlanes> TerrainCopies::share(const engine::TerrainPlanes& terrain,
                                                                  std::uint64_t landscape_revision) {
    if (copy_ && revision_ == landscape_revision && mask_ == terrain.mask_bits.data() &&
        material_ == terrain.material.data() && indexed_ == terrain.indexed.data()) {
        KX_DCHECK(copy_->mask_bits == terrain.mask_bits && copy_->material == terrain.material &&
                      copy_->indexed == terrain.indexed,
                  "a landscape revision keeps its planes' bytes");
        return copy_;
    }
    if (copy_ && copy_.use_count() == 1) {
        // The readers let go of their copies with a release; this pairs with
        // it, so that their reads of the old planes come before the writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        *copy_ = terrain;  // the planes' memory is kept: no fresh pages
    } else {
        copy_ = std::make_shared<engine::TerrainPlanes>(terrain);
    }
    revision_ = landscape_revision;
    mask_ = terrain.mask_bits.data();
    material_ = terrain.material.data();
    indexed_ = terrain.indexed.data();
    return copy_;
}

StateCopy::StateCopy() = default;
StateCopy::StateCopy(StateCopy&&) noexcept = default;
StateCopy& StateCopy::operator=(StateCopy&&) noexcept = default;
StateCopy::~StateCopy() = default;

std::expected<StateCopy, std::string> copy_state(const NormalHotseatRuntime& runtime, replay::ReplayCache& cache,
                                                 TerrainCopies& terrain, std::unique_ptr<engine::MatchCore> reused) {
    auto admission = runtime.admission_bytes(cache);
    if (!admission) return std::unexpected(std::move(admission.error()));
    const engine::MatchCore& core = runtime.core();
    StateCopy copy;
    copy.start = runtime.match().start_shared();
    copy.core = reused ? std::move(reused) : std::make_unique<engine::MatchCore>();
    engine::copy_tick_state_into(core, *copy.core);
    copy.terrain = terrain.share(core.terrain, core.landscape_revision);
    copy.admission = std::move(*admission);
    return copy;
}

}  // namespace kx::client::hotseat_match::runtime
