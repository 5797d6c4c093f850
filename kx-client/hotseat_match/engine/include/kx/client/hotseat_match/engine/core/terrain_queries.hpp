// The engine's questions about the landscape, asked in one place: the
// current mask (the staged planes while edits are staged, the owned ones
// otherwise) and its layout check, whether a pixel is solid, whether a target
// or an actor position is admitted, and independent copies of the planes.
// The navigation probe's contact canvas is in probe_canvas.hpp.
// Views borrow the planes for one query and keep nothing afterwards.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/sim/mono_mask.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

// The mask a query reads. While edits are staged it holds the staged view,
// so the pending changes cannot change under it.
class CurrentMask {
public:
    explicit CurrentMask(const TerrainPlanes& owned) : planes_(&owned) {}
    explicit CurrentMask(StagedTerrainView staged) : staged_(std::move(staged)), planes_(&staged_->planes()) {}
    CurrentMask(CurrentMask&& other) noexcept
        : staged_(std::move(other.staged_)), planes_(staged_ ? &staged_->planes() : other.planes_) {}
    CurrentMask& operator=(CurrentMask&&) = delete;

    const TerrainPlanes& planes() const { return *planes_; }
    sim::MonoMask mask() const { return planes_->mask(); }
    bool staged() const { return staged_.has_value(); }

private:
    std::optional<StagedTerrainView> staged_;
    const TerrainPlanes* planes_;
};

// The current mask: the staged edits applied when any are queued, else a
// view of the owned mask; a staging failure gives its text.
[[nodiscard]] std::expected<CurrentMask, std::string> staged_terrain_mask(PendingTerrainChanges& staged,
                                                                          const LandscapeRef& owned);

// The bytes of a mask after its layout check.
struct MaskBytes {
    std::span<const std::uint8_t> bytes;
    std::uint64_t length = 0;
};
// The current mask's bytes: the staged planes' when present, else the owned
// ones'. A broken layout is a program fault.
MaskBytes expect_terrain_layout(const TerrainPlanes* staged, const TerrainPlanes& owned);
MaskBytes expect_owned_terrain_layout(const TerrainPlanes& owned);
// The third form leaves the terrain-tool mode of `slot` against the current
// mask of the tick (its staged planes once staged, else the match's).
class TurnFlowHooks;
struct TickWork;
[[nodiscard]] std::expected<void, std::string> exit_torch_over_current_mask(TurnFlowHooks& hooks, TickWork& work,
                                                                            sim::ActorTable& table, std::size_t slot);

// Whether the pixel at a packed whole-pixel position is solid: clear for a
// negative x, outside the clip rectangle and beyond the byte length (an
// overflowing index included); the mask error's text when `byte_length`
// disagrees with the mask.
[[nodiscard]] std::expected<bool, std::string> terrain_mask_hit(const sim::MonoMask& mask, std::uint64_t byte_length,
                                                                std::uint64_t packed);

// A target position (16.16): unchanged inside the landscape; outside it only
// on whole pixels no further than 8 columns short of the right edge, 7 rows
// below the bottom, and 287 rows above the top (none with a roof).
struct TargetPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TargetPosition&, const TargetPosition&) = default;
};
std::optional<TargetPosition> admit_target_position(std::int32_t x, std::int32_t y,
                                                    const terrain_source::OwnedTerrain& terrain);

// An independent copy of the planes: no buffer is shared with the source
// except the theme texture.
TerrainPlanes copy_terrain_planes(const TerrainPlanes& planes);

enum class ActorAdmission : std::uint8_t { Admitted, Blocked };

// Places the actor of `slot` at the packed 16.16 position unless a registered
// body blocks it there; an admitted actor takes the position and loses its
// settled word (450). A slot above 47 or an empty one gives the movement error.
[[nodiscard]] std::expected<ActorAdmission, std::string> admit_actor_position(std::size_t slot, std::uint64_t position,
                                                                              PendingTerrainChanges& staged,
                                                                              const LandscapeRef& owned,
                                                                              sim::ActorTable& actors,
                                                                              TerrainRegistry& registry);

}  // namespace kx::client::hotseat_match::engine
