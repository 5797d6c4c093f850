// The tick's pending landscape changes. Nothing in a tick changes the match
// landscape directly: a blast queues a crater (`MatchBlast`), everything else
// (melee cuts, fire burns, digging bites, girders) queues a `Stamp`. Later
// queries of the same tick read a memoised staged copy with every change
// queued so far; appending changes extends the memo instead of rebuilding it,
// and the tick installs the fully staged copy at its end.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {

// A blast: centre (16.16), power (crater size, reach and peak damage), push
// strength in percent and whether it updates the damage notice.
struct MatchBlast {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t power = 0;
    std::int32_t impulse = 100;
    std::uint8_t notice = 0;
    bool operator==(const MatchBlast&) const = default;
};

namespace stamp_kind {
inline constexpr std::uint8_t kMeleeCut = 0;
inline constexpr std::uint8_t kFireBurn = 1;
inline constexpr std::uint8_t kToolBite = 2;
inline constexpr std::uint8_t kGirder = 3;  // any kind above 2
}  // namespace stamp_kind

// A queued stamp: the kind word (kind, variant or layer, girder image), the
// number of blasts queued before it, and its whole-pixel point.
struct Stamp {
    std::uint64_t kind_word = 0;
    std::uint64_t position = 0;
    std::uint64_t parameters = 0;  // x in the low 32 bits, y in the high ones (signed)

    static std::uint64_t melee_cut(std::uint8_t variant) { return std::uint64_t{variant} << 8; }
    static std::uint64_t fire_burn(std::uint8_t variant) { return (std::uint64_t{variant} << 8) + 1; }
    static std::uint64_t tool_bite(std::uint8_t variant) { return (std::uint64_t{variant} << 8) + 2; }
    static std::uint64_t girder(std::uint32_t image, bool image_layer) {
        return (std::uint64_t{image} << 32) + (image_layer ? 256u : 0u) + 3;
    }
    static std::uint64_t point(std::int32_t x, std::int32_t y) {
        return std::uint64_t{static_cast<std::uint32_t>(x)} | std::uint64_t{static_cast<std::uint32_t>(y)} << 32;
    }
    bool operator==(const Stamp&) const = default;
};

inline constexpr std::size_t kMaxTerrainStamps = 127'816;
inline constexpr std::string_view kStampBudgetText = "The accepted tick exceeds its bounded terrain stamp budget.";

// One stamp footprint of the prepared resources: a one-bit mask and the
// hotspot offset that places it.
struct StampFootprint {
    std::vector<std::uint8_t> bits;
    sim::MaskLayout layout;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    sim::MonoMask mask() const { return sim::MonoMask{bits, layout}; }
};

// The prepared stamp resources; each array is present or absent as a whole.
struct StampResources {
    std::optional<std::array<StampFootprint, 3>> melee_masks;
    std::optional<std::array<StampFootprint, 3>> melee_ring;
    std::optional<std::array<StampFootprint, 4>> fire_masks;
    std::optional<std::array<StampFootprint, 4>> fire_ring;
    struct Tool {
        std::array<StampFootprint, 7> mask;
        std::array<StampFootprint, 7> ring;
    };
    std::optional<Tool> tool;
};

using GirderBank = std::optional<std::array<GirderImage, 18>>;

// Applies one stamp to `planes` in place; `landscape` gives the extents.
[[nodiscard]] std::expected<void, std::string> prepare_terrain_stamp(TerrainPlanes& planes,
                                                                     const TerrainPlanes& landscape,
                                                                     const StampResources& resources,
                                                                     const GirderBank& girders, std::uint64_t kind_word,
                                                                     std::uint64_t parameters);

// Carves one blast crater (centre in 16.16, strength `power`) into the staged
// planes: the disc rule into a plain mask, the cluster crater surface into a
// landscape with a material part (mask and material planes together).
[[nodiscard]] std::expected<void, std::string> stage_blast_terrain(TerrainPlanes& planes,
                                                                   const TerrainPlanes& landscape, std::int32_t x,
                                                                   std::int32_t y, std::int32_t power);

// The disc radius of a crater of `power` below 75.
std::int32_t blast_crater_radius(std::int32_t power);

// A broken row layout of the planes is a program fault.
void expect_planes_layout(const TerrainPlanes& planes);
// The terrain layout must be settled before a query reads it: its rows
// describe the whole mask, with no edit half applied. A query that meets an
// unsettled layout is a program fault, never a match error.
void expect_settled_terrain_layout(const TerrainPlanes& planes);

class PendingTerrainChanges;

// A borrowed view of the staged planes. While one is held the pending lists
// cannot change and the memo is never rebuilt.
class StagedTerrainView {
public:
    StagedTerrainView(const StagedTerrainView&) = delete;
    StagedTerrainView& operator=(const StagedTerrainView&) = delete;
    StagedTerrainView(StagedTerrainView&& other) noexcept;
    StagedTerrainView& operator=(StagedTerrainView&&) = delete;
    ~StagedTerrainView();
    const TerrainPlanes& planes() const { return *planes_; }
    const TerrainPlanes* operator->() const { return planes_; }

private:
    friend class PendingTerrainChanges;
    StagedTerrainView(const TerrainPlanes& planes, std::uint32_t& borrows);
    const TerrainPlanes* planes_;
    std::uint32_t* borrows_;
};

// The landscape as the tick's changes see it: the planes and the identity
// (revision) that tells one landscape from its successor.
struct LandscapeRef {
    const TerrainPlanes& planes;
    std::uint64_t identity = 0;
    const StampResources& resources;
    const GirderBank& girders;
};

class PendingTerrainChanges {
public:
    PendingTerrainChanges() = default;
    PendingTerrainChanges(PendingTerrainChanges&&) = default;
    PendingTerrainChanges& operator=(PendingTerrainChanges&&) = default;

    void queue_blast(const MatchBlast& blast);
    // Queues a stamp after the blasts queued so far; refused at the budget.
    [[nodiscard]] std::expected<void, std::string> queue_stamp(std::uint64_t kind_word, std::int32_t x, std::int32_t y);

    bool empty() const { return blasts_.empty() && stamps_.empty(); }
    std::span<const MatchBlast> blasts() const { return blasts_; }
    std::span<const Stamp> stamps() const { return stamps_; }

    // The landscape with every queued change applied in queue order.
    [[nodiscard]] std::expected<StagedTerrainView, std::string> apply_terrain_change(const LandscapeRef& landscape);
    // An owned copy of the staged planes (a fresh copy when nothing is queued).
    [[nodiscard]] std::expected<TerrainPlanes, std::string> stage_terrain_edits(const LandscapeRef& landscape);
    // Stores the staged planes into `slot` when changes are queued, else
    // empties it; an error leaves the slot as it was.
    [[nodiscard]] std::expected<void, std::string> commit_terrain_edits(std::optional<TerrainPlanes>& slot,
                                                                        const LandscapeRef& landscape);

    // How many times the memo started again from a fresh copy of the landscape.
    std::uint64_t fresh_copies() const { return fresh_copies_; }

private:
    struct Memo {
        std::vector<MatchBlast> blasts;
        std::optional<std::size_t> stamps;  // none: incomplete, never reused
        std::uint64_t identity = 0;
        TerrainPlanes planes;
    };
    void check_unborrowed() const;

    std::vector<MatchBlast> blasts_;
    std::vector<Stamp> stamps_;
    std::unique_ptr<Memo> memo_;  // apart, so a tick that changes no terrain clears only its pointer
    std::uint32_t borrows_ = 0;
    std::uint64_t fresh_copies_ = 0;
};

}  // namespace kx::client::hotseat_match::engine
