// The rope constraint: a chain of 8-pixel segments hanging from an anchor in
// the landscape, kept by the engine behind `ConstraintWorld`. This holds the
// direction coefficients of a segment (sine and cosine in exact integer
// arithmetic), the attachment of a new chain, the girder cursor clamp of the
// terrain tools and the constraint errors.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

inline constexpr std::int32_t kSegmentLength = 8 << 16;
inline constexpr std::uint32_t kMaxRopeSegments = 256;

// Words of the constraint by index: 0 attached, 1 and 2 the anchor, 3 the
// length (16.16), 4 the segment count, 5 and 6 the swing words, 7 the
// reverse phase.
namespace constraint_index {
inline constexpr std::uint32_t kAttached = 0;
inline constexpr std::uint32_t kAnchorX = 1;
inline constexpr std::uint32_t kAnchorY = 2;
inline constexpr std::uint32_t kLength = 3;
inline constexpr std::uint32_t kCount = 4;
inline constexpr std::uint32_t kSwingX = 5;
inline constexpr std::uint32_t kSwingY = 6;
inline constexpr std::uint32_t kReversePhase = 7;
}  // namespace constraint_index

// The halves of a segment: `word0`, and `angle4`, its angle relative to the
// segment before it.
enum class SegmentHalf : std::uint8_t { Word0 = 0, Angle4 = 1 };

struct ConstraintError {
    struct Message {
        std::string text;
    };
    struct Division {
        FixedDivisionError error;
    };
    struct Count {
        std::uint32_t count;
    };
    struct Segment {
        std::uint32_t index;
    };
    std::variant<Message, Division, Count, Segment> value;
};
// "constraint count 257 exceeds the bounded256-segment domain", ...
std::string to_string(const ConstraintError& error);

// What the constraint rules ask of the engine for one kelbo. Every
// operation fails with a text.
class ConstraintWorld {
public:
    virtual ~ConstraintWorld() = default;
    [[nodiscard]] virtual std::expected<std::int32_t, std::string> read(std::uint32_t index) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> write(std::uint32_t index, std::int32_t value) = 0;
    [[nodiscard]] virtual std::expected<std::pair<std::int32_t, std::int32_t>, std::string> position() = 0;
    // Whether the kelbo may stand at (x, y), 16.16; an admitted kelbo is placed there.
    [[nodiscard]] virtual std::expected<bool, std::string> try_position_fc(std::int32_t x, std::int32_t y) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> allocate_segments_130() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> release_segments_130() = 0;
    [[nodiscard]] virtual std::expected<std::int32_t, std::string> read_segment(std::uint32_t segment,
                                                                                SegmentHalf half) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> write_segment(std::uint32_t segment, SegmentHalf half,
                                                                         std::int32_t value) = 0;
};

// (sin θ, cos θ) in 16.16 with θ = 2π × phase / 65536, the phase read as a
// signed word; the same bits on every machine. A segment at running angle θ
// steps by (8 × sin θ, −8 × cos θ): 0x8000 hangs straight down.
std::pair<std::int32_t, std::int32_t> constraint_coefficients(std::uint32_t phase);

// Hangs the kelbo on a new chain from the anchor (16.16): false when it is
// already attached, closer than 10 pixels, cannot stand at the chain's end
// (nor one pixel short of it) or would need a chain of 2048 pixels or more.
[[nodiscard]] std::expected<bool, ConstraintError> attach_constraint(ConstraintWorld& host, std::int32_t anchor_x,
                                                                     std::int32_t anchor_y);

// The girder cursor (16.16) moved so that a girder of width × height whole
// pixels centred on it lies within the 1920 × 696 world; the fraction bits
// stay.
std::pair<std::int32_t, std::int32_t> clamp_girder_cursor(std::int32_t x, std::int32_t y, std::int32_t width,
                                                          std::int32_t height);

}  // namespace kx::sim
