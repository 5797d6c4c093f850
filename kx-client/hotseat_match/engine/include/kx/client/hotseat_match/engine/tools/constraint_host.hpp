// The engine's side of a rope constraint: the whole chain lives in the
// slot's actor record (the attached flag 437, the segment-storage flag 438,
// the anchor, length and count 1102..1105, the swing words 446..448 and the
// segment table 590..1101), so a rolled-back step rolls the rope back too.
// `BorrowedConstraintHost` reads and writes those words for one slot; the
// rules here reel the rope in and out and let it go.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/rope_constraint.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

// Where a borrowed host may place its kelbo: the actor-placement check of
// the slot's movement view (its footprint against the tick's current terrain
// and the registered bodies).
class ConstraintPlacement {
public:
    virtual ~ConstraintPlacement() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> admit(sim::ActorTable& actors, std::size_t slot,
                                                                 std::int32_t x, std::int32_t y) = 0;
};

// The placement over a kelbo's movement view: admitted where its footprint
// meets neither the tick's current (staged) terrain nor a body of the view;
// an admitted kelbo takes the position.
class ViewPlacement : public ConstraintPlacement {
public:
    ViewPlacement(TickWork& work, const sim::MovementTerrain& view) : work_(work), view_(view) {}
    [[nodiscard]] std::expected<bool, std::string> admit(sim::ActorTable& actors, std::size_t slot, std::int32_t x,
                                                         std::int32_t y) override;

private:
    TickWork& work_;
    const sim::MovementTerrain& view_;
};

enum class ConstraintAccess : std::uint8_t {
    ReadOnly,         // reads only; places nothing
    RetainedRelease,  // reads and writes; places nothing
    Borrowed,         // reads, writes and places through the placement check
};

class BorrowedConstraintHost : public sim::ConstraintWorld {
public:
    BorrowedConstraintHost(sim::ActorTable& actors, std::size_t slot, ConstraintAccess access,
                           ConstraintPlacement* placement = nullptr)
        : actors_(actors), slot_(slot), access_(access), placement_(placement) {}

    [[nodiscard]] std::expected<std::int32_t, std::string> read(std::uint32_t index) override;
    [[nodiscard]] std::expected<void, std::string> write(std::uint32_t index, std::int32_t value) override;
    [[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, std::string> position() override;
    [[nodiscard]] std::expected<bool, std::string> try_position_fc(std::int32_t x, std::int32_t y) override;
    [[nodiscard]] std::expected<void, std::string> allocate_segments_130() override;
    [[nodiscard]] std::expected<void, std::string> release_segments_130() override;
    [[nodiscard]] std::expected<std::int32_t, std::string> read_segment(std::uint32_t segment,
                                                                        sim::SegmentHalf half) override;
    [[nodiscard]] std::expected<void, std::string> write_segment(std::uint32_t segment, sim::SegmentHalf half,
                                                                 std::int32_t value) override;

private:
    [[nodiscard]] std::expected<sim::PreparedControl*, std::string> actor();
    [[nodiscard]] std::expected<std::uint32_t*, std::string> segment_word(std::uint32_t segment, sim::SegmentHalf half);
    [[nodiscard]] std::expected<void, std::string> writable() const;

    sim::ActorTable& actors_;
    std::size_t slot_;
    ConstraintAccess access_;
    ConstraintPlacement* placement_;
};

// The segment routines of the length rule, bounded at 256.
[[nodiscard]] std::expected<void, sim::ConstraintError> write_rope_segment(sim::ConstraintWorld& host,
                                                                           std::uint32_t segment);
[[nodiscard]] std::expected<std::int32_t, sim::ConstraintError> read_rope_segment_angle(sim::ConstraintWorld& host,
                                                                                        std::uint32_t segment);
[[nodiscard]] std::expected<std::uint32_t, sim::ConstraintError> read_rope_constraint(sim::ConstraintWorld& host);

// Reels the rope to `length` (16.16) in whole 8-pixel segments; whether the
// length changed. Refused silently below 10 pixels, when lengthening to 2048
// pixels or more, when not attached, and when the new tip is blocked.
[[nodiscard]] std::expected<bool, std::string> change_constraint_length(sim::ConstraintWorld& host,
                                                                        std::int32_t length);

// Lets the rope of `slot` go: segments released while attached, then the
// attached flag cleared.
[[nodiscard]] std::expected<void, std::string> release_constraint(sim::ActorTable& actors, std::size_t slot);

// The rope of a kelbo a blast hits lets go: nothing for a kelbo not attached;
// otherwise the fall context takes the match's fall-context byte (shared
// word 9) before the segments and the attached flag are cleared.
[[nodiscard]] std::expected<void, std::string> release_hit_constraint(sim::ActorTable& actors, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
