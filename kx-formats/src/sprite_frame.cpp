// Frame decoding for packed sprites. The frame's extent is checked against
// the group's declared size before the group is decompressed, so a bad
// descriptor costs no decoding work.
#include "kx/formats/sprite_frame.hpp"

#include "kx/base/debug_form.hpp"

namespace kx::formats {

// A nested selection or decode error is rendered by its own debug_form and wrapped in the kind's
// name, so the output shows which stage refused the frame. The kinds with numbers print only the
// members that decode_selected fills in for them.
std::string debug_form(const SpriteFrameError& error) {
    using Kind = SpriteFrameError::Kind;
    switch (error.kind) {
        case Kind::Selection: return base::DebugForm::tuple("Selection").value(debug_form(error.selection)).finish();
        case Kind::Decode: return base::DebugForm::tuple("Decode").value(debug_form(error.decode)).finish();
        case Kind::NegativeGroupSelector:
            return base::DebugForm::tuple("NegativeGroupSelector").value(error.selector).finish();
        case Kind::GroupOutOfRange:
            return base::DebugForm::record("GroupOutOfRange")
                .field("group", error.group)
                .field("groups", error.groups)
                .finish();
        case Kind::NonPositiveDimensions:
            return base::DebugForm::record("NonPositiveDimensions")
                .field("width", error.width)
                .field("height", error.height)
                .finish();
        case Kind::SizeOverflow: return "SizeOverflow";
        // Breaks out to the return after the switch, so every path ends in a value without a
        // default label. An unlisted kind would also be printed as FrameOutsideGroup.
        case Kind::FrameOutsideGroup: break;
    }
    return base::DebugForm::record("FrameOutsideGroup")
        .field("offset", error.offset)
        .field("bytes", error.bytes)
        .field("group_bytes", error.group_bytes)
        .finish();
}

std::string SpriteFrameError::to_string() const {
    switch (kind) {
        case Kind::Selection: return "unsupported SPR phase selection: " + debug_form(selection);
        case Kind::Decode: return decode.to_string();
        // The remaining kinds share one prefix, and the debug form supplies the kind and its
        // numbers.
        default: return "invalid or unsupported packed SPR frame: " + debug_form(*this);
    }
}

namespace sprite_frame {

// Picks the frame for the phase from the decoder's layout, then hands the selection to
// decode_selected. A selection failure is wrapped here, before any group is looked at.
[[nodiscard]] std::expected<DecodedFrame, SpriteFrameError> decode_frame(SpriteDecoder& decoder, std::int32_t phase) {
    const SpriteLayout& layout = decoder.layout();
    auto selected = sprite_select::select_frame(layout, phase);
    if (!selected) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::Selection;
        e.selection = selected.error();
        return std::unexpected(e);
    }
    return decode_selected(decoder, *selected);
}

// Splits the location word into group and offset, then runs the cheap checks before asking the
// decoder for the group. The order of the checks decides which error a frame with several defects
// reports.
std::expected<DecodedFrame, SpriteFrameError> decode_selected(SpriteDecoder& decoder, const FrameSelection& s) {
    const SpriteLayout& layout = decoder.layout();
    // The top byte is the group number read as signed, the low 24 bits are the offset. Location
    // 0x02000100 gives group 2 and offset 256, while 0x80000000 gives -128 and is refused. A
    // selector that passes is therefore at most 127.
    const std::int32_t selector = static_cast<std::int8_t>(s.location >> 24);
    if (selector < 0) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::NegativeGroupSelector;
        e.selector = selector;
        return std::unexpected(e);
    }
    const std::size_t group = static_cast<std::size_t>(selector);
    if (group >= decoder.groups().size()) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::GroupOutOfRange;
        e.group = group;
        e.groups = layout.group_count;
        return std::unexpected(e);
    }
    // Zero extents are refused along with negative ones, so a returned frame has at least one
    // pixel. This must come before the casts to size_t, which would turn a negative extent into a
    // huge size.
    if (s.width < 1 || s.height < 1) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::NonPositiveDimensions;
        e.width = s.width;
        e.height = s.height;
        return std::unexpected(e);
    }
    // Both extents are below 65,536 and the offset below 2^24, so these
    // sums fit comfortably.
    const std::size_t offset = s.location & 0x00FF'FFFF;
    const std::size_t bytes = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    const std::size_t end = offset + bytes;
    const std::size_t declared = decoder.groups()[group].decoded_size;
    // The end is exclusive, so a frame may finish exactly at the group's last byte: offset 256
    // with 10 by 8 pixels ends at 336 and needs a group of at least 336 bytes.
    if (end > declared) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::FrameOutsideGroup;
        e.offset = offset;
        e.bytes = bytes;
        e.group_bytes = declared;
        return std::unexpected(e);
    }
    auto decoded = decoder.group(group);
    if (!decoded) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::Decode;
        e.decode = decoded.error();
        return std::unexpected(e);
    }
    // The first check used the size the group declares; this one uses the bytes really produced.
    // Without it, a shorter result would let the subspan below run past the end.
    if (end > decoded->bytes.size()) {
        SpriteFrameError e;
        e.kind = SpriteFrameError::Kind::FrameOutsideGroup;
        e.offset = offset;
        e.bytes = bytes;
        e.group_bytes = decoded->bytes.size();
        return std::unexpected(e);
    }
    DecodedFrame f;
    // The pixels are a slice of the decoded group, not a copy, so they are usable only while that
    // group's bytes stay in place.
    f.pixels = decoded->bytes.subspan(offset, bytes);
    f.location = s.location;
    f.left = s.left;
    f.top = s.top;
    f.right = s.right;
    f.bottom = s.bottom;
    f.width = s.width;
    f.height = s.height;
    f.anchor_x = s.anchor_x;
    f.anchor_y = s.anchor_y;
    f.index = s.index;
    f.group = group;
    f.offset = offset;
    // Rows are stored without padding, so the step from one row to the next equals the width.
    f.stride = static_cast<std::size_t>(s.width);
    return f;
}

}  // namespace sprite_frame
}  // namespace kx::formats
