// Phase-to-frame selection. The products are formed the way the original
// animation clock forms them: 32-bit signed with wrap-around, shifted
// arithmetically, so very long animations select the same frames.
#include "kx/formats/sprite_select.hpp"

#include <algorithm>

#include "kx/base/debug_form.hpp"

namespace kx::formats {

std::string debug_form(const SelectionError& error) {
    using Kind = SelectionError::Kind;
    switch (error.kind) {
        case Kind::NoFrames: return "NoFrames";
        case Kind::NegativeFrameIndex:
            return base::DebugForm::tuple("NegativeFrameIndex").value(error.negative_index).finish();
        case Kind::FrameIndexOutOfRange: break;
    }
    // FrameIndexOutOfRange comes from two places: index_for, and select_frame when the table is
    // shorter than the frame count claims.
    return base::DebugForm::record("FrameIndexOutOfRange")
        .field("index", error.index)
        .field("frame_count", error.frame_count)
        .finish();
}

namespace sprite_select {
namespace {

// Multiplies as unsigned, where wrap-around is defined, and converts back; a signed product that
// overflowed would be undefined behaviour.
std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Treats the phase as a 16-bit fraction of the animation: p times the number of steps, shifted
// right by 16. With up to 32768 frames a forward product still fits in 31 bits; above that it can
// turn negative and is reported below.
[[nodiscard]] std::expected<std::uint32_t, SelectionError> index_for(std::uint16_t flags, std::uint16_t frame_count,
                                                                     std::int32_t phase) {
    // Without this test, a forward animation with no frames would compute index 0 and be reported
    // as out of range.
    if (frame_count == 0) return std::unexpected(SelectionError{});
    const std::int32_t n = frame_count;
    // Wrapping keeps the low 16 bits, so phase 65536 starts again at 0 and -1 becomes 65535.
    // Without the flag the phase sticks at either end instead.
    const std::int32_t p = (flags & kSpriteFlagWrap) ? (phase & 0xFFFF) : std::clamp(phase, 0, 65'535);
    std::int32_t index;
    if (flags & kSpriteFlagBackAndForth) {
        // Four frames give 7 steps, which map to frames 0, 1, 2, 3, 3, 2, 1. The last frame shows
        // twice in a row and frame 0 once, so a repeat does not double it.
        const std::int32_t steps = 2 * n - 1;
        const std::int32_t h = wrapping_mul(p, steps) >> 16;
        // At phase 65535 with four frames, h is 6 and the index is 7 - 6 = 1.
        index = h < n ? h : steps - h;
    } else {
        index = wrapping_mul(p, n) >> 16;
    }
    // With 40000 forward frames and phase 65535 the product wraps to a negative number, and the
    // shift gives -25537.
    if (index < 0) {
        SelectionError e;
        e.kind = SelectionError::Kind::NegativeFrameIndex;
        e.negative_index = index;
        return std::unexpected(e);
    }
    if (index >= n) {
        SelectionError e;
        e.kind = SelectionError::Kind::FrameIndexOutOfRange;
        e.index = static_cast<std::uint32_t>(index);
        e.frame_count = frame_count;
        return std::unexpected(e);
    }
    return static_cast<std::uint32_t>(index);
}

}  // namespace

// The narrowing loses nothing, because index_for only succeeds below a 16-bit frame count.
[[nodiscard]] std::expected<std::uint16_t, SelectionError> select_index(std::uint16_t flags, std::uint16_t frame_count,
                                                                        std::int32_t phase) {
    auto index = index_for(flags, frame_count, phase);
    if (!index) return std::unexpected(index.error());
    return static_cast<std::uint16_t>(*index);
}

[[nodiscard]] std::expected<FrameSelection, SelectionError> select_frame(const SpriteLayout& layout,
                                                                         std::int32_t phase) {
    auto index = index_for(layout.flags, layout.frame_count, phase);
    if (!index) return std::unexpected(index.error());
    // Dividing counts complete descriptors only, so a partial one at the end of the table does not
    // qualify for reading.
    if (layout.frame_table.size() / kSpriteFrameDescriptorBytes < static_cast<std::size_t>(*index) + 1) {
        SelectionError e;
        e.kind = SelectionError::Kind::FrameIndexOutOfRange;
        e.index = *index;
        e.frame_count = layout.frame_count;
        return std::unexpected(e);
    }
    const SpriteFrameDescriptor d = read_frame_descriptor(layout.frame_table, *index);
    FrameSelection s;
    s.location = d.location;
    s.left = d.left;
    s.top = d.top;
    s.right = d.right;
    s.bottom = d.bottom;
    s.width = static_cast<std::int32_t>(d.right) - d.left;
    s.height = static_cast<std::int32_t>(d.bottom) - d.top;
    // The anchor is the box centre relative to the frame's left and top edges, with odd box sizes
    // rounded down. A box 61 wide and a left edge of 10 give 30 - 10 = 20; a left edge beyond the
    // centre gives a negative anchor.
    s.anchor_x = layout.box_width / 2 - static_cast<std::int32_t>(d.left);
    s.anchor_y = layout.box_height / 2 - static_cast<std::int32_t>(d.top);
    s.index = static_cast<std::uint16_t>(*index);
    return s;
}

}  // namespace sprite_select
}  // namespace kx::formats
