#include "kx/client/hotseat_match/runtime/state_copy.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

namespace kx::client::hotseat_match::runtime {

std::shared_ptr<const engine::TerrainPlanes> TerrainCopies::share(const engine::TerrainPlanes& terrain,
                                                                  std::uint64_t landscape_revision) {
    const engine::PlanesKey key = engine::PlanesKey::of(terrain, landscape_revision);
    if (copy_ && key_ == key) {
        KX_DCHECK(copy_->mask_bits == terrain.mask_bits && copy_->material == terrain.material &&
                      copy_->indexed == terrain.indexed,
                  "a landscape revision keeps its planes' bytes");
        return copy_;
    }
    if (copy_ && copy_.use_count() != 1) {
        // A tick still holds the current copy: it joins the earlier ones, and
        // one of those that no tick holds any more (or a fresh one) is taken.
        auto free = std::ranges::find_if(earlier_, [](const auto& c) { return c && c.use_count() == 1; });
        if (free == earlier_.end()) free = std::ranges::find(earlier_, nullptr);
        if (free == earlier_.end()) free = earlier_.begin();  // the ticks holding it keep it
        std::swap(copy_, *free);
        if (copy_ && copy_.use_count() != 1) copy_.reset();
    }
    if (copy_) {
        // The readers let go of their copies with a release; this pairs with
        // it, so that their reads of the old planes come before the writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        *copy_ = terrain;  // the planes' memory is kept: no fresh pages
    } else {
        copy_ = std::make_shared<engine::TerrainPlanes>(terrain);
    }
    key_ = key;
    return copy_;
}

ControlsCopies::ControlsCopies() = default;
ControlsCopies::ControlsCopies(ControlsCopies&&) noexcept = default;
ControlsCopies& ControlsCopies::operator=(ControlsCopies&&) noexcept = default;
ControlsCopies::~ControlsCopies() = default;

namespace {

// Whether two arrays hold the same bytes, padding included: a difference in
// padding alone takes a fresh copy, which is harmless, and the bytes compare
// far faster than member by member.
template <typename Array>
bool same_bytes(const Array& a, const Array& b) {
    static_assert(std::is_trivially_copyable_v<typename Array::value_type>);
    return std::memcmp(a.data(), b.data(), sizeof(typename Array::value_type) * a.size()) == 0;
}

bool same_controls(const engine::MatchControls& a, const engine::MatchControls& b) {
    return same_bytes(a.slots, b.slots) && same_bytes(a.teams, b.teams) && a.entry_weapons == b.entry_weapons &&
           a.newly_available == b.newly_available && a.turn_marker == b.turn_marker &&
           a.action_flag == b.action_flag && a.selection_stamp == b.selection_stamp;
}

}  // namespace

std::shared_ptr<const engine::MatchControls> ControlsCopies::share(const engine::MatchControls& controls) {
    if (copy_ && same_controls(*copy_, controls)) return copy_;
    if (copy_ && copy_.use_count() == 1) {
        // As for the terrain: the readers' release pairs with this.
        std::atomic_thread_fence(std::memory_order_acquire);
        *copy_ = controls;
    } else {
        copy_ = std::make_shared<engine::MatchControls>(controls);
    }
    return copy_;
}

StateCopy::StateCopy() = default;
StateCopy::StateCopy(StateCopy&&) noexcept = default;
StateCopy& StateCopy::operator=(StateCopy&&) noexcept = default;
StateCopy::~StateCopy() = default;

std::expected<StateCopy, std::string> copy_state(const NormalHotseatRuntime& runtime, replay::ReplayCache& cache,
                                                 TerrainCopies& terrain, std::unique_ptr<engine::MatchCore> reused,
                                                 ControlsCopies* controls) {
    auto admission = runtime.admission_bytes(cache);
    if (!admission) return std::unexpected(std::move(admission.error()));
    const engine::MatchCore& core = runtime.core();
    StateCopy copy;
    copy.start = runtime.match().start_shared();
    copy.core = reused ? std::move(reused) : std::make_unique<engine::MatchCore>();
    if (controls) {
        engine::copy_tick_state_but_controls_into(core, *copy.core);
        copy.controls = controls->share(core.controls);
    } else {
        engine::copy_tick_state_into(core, *copy.core);
    }
    copy.terrain = terrain.share(core.terrain, core.landscape_revision);
    copy.admission = std::move(*admission);
    return copy;
}

}  // namespace kx::client::hotseat_match::runtime
