// Ordinary theme sprite reader and palette mapping.
#include "kx/formats/ordinary_theme_sprite.hpp"

#include <new>

#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

using Kind = OrdinaryThemeSpriteError::Kind;

// Reads a theme sprite with unpacked pixels and maps its stored palette indices through a caller's
// table. parse_with_profile checks the envelope, the layout and each frame, mapped() produces a
// recoloured copy of the pixel blob, and OrdinaryThemePixels::frame picks one frame of that copy
// by phase. All three steps use check_frame, so a frame's bounds are tested before its pixels are
// touched or handed out.
OrdinaryThemeSpriteError theme_error(Kind kind) {
    OrdinaryThemeSpriteError e;
    e.kind = kind;
    return e;
}

// A frame's size and place in the blob. When check_frame returns one, neither extent is negative
// and offset + bytes does not pass the end of the blob.
struct FrameExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t offset = 0;
    std::size_t bytes = 0;
};

// The per-frame checks shared by parsing, mapping and serving a frame.
[[nodiscard]] std::expected<FrameExtent, OrdinaryThemeSpriteError> check_frame(const SpriteFrameDescriptor& d,
                                                                               std::size_t frame,
                                                                               std::size_t blob_bytes) {
    FrameExtent x;
    // The right and bottom edges are exclusive: left 5 and right 15 give width 10. Reversed edges
    // give a negative extent, which the next check turns away.
    x.width = static_cast<std::int32_t>(d.right) - d.left;
    x.height = static_cast<std::int32_t>(d.bottom) - d.top;
    // Zero is let through, since an empty frame is valid and has no pixels.
    if (x.width < 0 || x.height < 0) {
        OrdinaryThemeSpriteError e = theme_error(Kind::NegativeExtent);
        e.frame = frame;
        e.width = x.width;
        e.height = x.height;
        return std::unexpected(e);
    }
    // Widths 1 to 3 are refused when the frame has rows, because the mapped width would round down
    // to 0. A narrow frame of height 0 passes.
    if (x.width != 0 && x.height != 0 && x.width < 4) {
        OrdinaryThemeSpriteError e = theme_error(Kind::UnsafeNarrowFrame);
        e.frame = frame;
        e.width = x.width;
        return std::unexpected(e);
    }
    x.offset = d.location;
    // The sign check above must come first, as a negative extent would turn into a huge size_t.
    // The full width counts here, not the mapped one: 10 by 5 takes 50 bytes.
    x.bytes = static_cast<std::size_t>(x.width) * static_cast<std::size_t>(x.height);
    // A frame may end exactly at the end of the blob.
    if (x.offset + x.bytes > blob_bytes) {
        OrdinaryThemeSpriteError e = theme_error(Kind::FrameOutsideBlob);
        e.frame = frame;
        e.offset = x.offset;
        e.bytes = x.bytes;
        e.blob_bytes = blob_bytes;
        return std::unexpected(e);
    }
    return x;
}

// Mapping touches each row's first width-rounded-down-to-4 bytes.
std::size_t mapping_work(const FrameExtent& x) {
    // Clearing the two low bits rounds down to a multiple of 4, so a frame 10 wide and 5 high
    // counts 8 * 5 = 40 bytes.
    return static_cast<std::size_t>(x.height) * static_cast<std::size_t>(x.width & ~3);
}

}  // namespace

std::string debug_form(const OrdinaryThemeSpriteError& error) {
    using Kind = OrdinaryThemeSpriteError::Kind;
    // The kind decides which fields of the error carry meaning, so each case prints just those its
    // producer filled in. The first four kinds wrap the error of an earlier stage.
    switch (error.kind) {
        case Kind::Envelope: return base::DebugForm::tuple("Envelope").value(debug_form(error.envelope)).finish();
        case Kind::UnsupportedProfile:
            return base::DebugForm::tuple("UnsupportedProfile").value(debug_form(error.profile)).finish();
        case Kind::Layout: return base::DebugForm::tuple("Layout").value(debug_form(error.layout)).finish();
        case Kind::Selection: return base::DebugForm::tuple("Selection").value(debug_form(error.selection)).finish();
        case Kind::NegativeExtent:
            return base::DebugForm::record("NegativeExtent")
                .field("frame", error.frame)
                .field("width", error.width)
                .field("height", error.height)
                .finish();
        case Kind::UnsafeNarrowFrame:
            return base::DebugForm::record("UnsafeNarrowFrame")
                .field("frame", error.frame)
                .field("width", error.width)
                .finish();
        case Kind::FrameOutsideBlob:
            return base::DebugForm::record("FrameOutsideBlob")
                .field("frame", error.frame)
                .field("offset", error.offset)
                .field("bytes", error.bytes)
                .field("blob_bytes", error.blob_bytes)
                .finish();
        case Kind::WorkLimitExceeded:
            return base::DebugForm::record("WorkLimitExceeded")
                .field("bytes", error.bytes)
                .field("maximum", error.maximum)
                .finish();
        case Kind::MissingProfileMapping:
            return base::DebugForm::record("MissingProfileMapping").field("index", error.index).finish();
        case Kind::UnmappedIndex:
            return base::DebugForm::record("UnmappedIndex")
                .field("frame", error.frame)
                .field("offset", error.offset)
                .field("index", error.index)
                .field("maximum", error.maximum)
                .finish();
        case Kind::SizeOverflow: return "SizeOverflow";
        case Kind::AllocationFailed: return "AllocationFailed";
    }
    return {};
}

std::string OrdinaryThemeSpriteError::to_string() const {
    return "invalid or unsupported ordinary theme SPR: " + debug_form(*this);
}

// The checks run from the outside in, and the first failure is returned. The envelope in the
// result refers to the caller's bytes without copying them, so those must outlive the sprite.
std::expected<OrdinaryThemeSprite, OrdinaryThemeSpriteError> OrdinaryThemeSprite::parse_with_profile(
    Bytes bytes, SpriteProfile profile) {
    // A packed profile is turned away before any byte is read, because frame locations are used
    // here as direct offsets into the stored pixels.
    if (profile_is_packed(profile)) {
        OrdinaryThemeSpriteError e = theme_error(Kind::UnsupportedProfile);
        e.profile = profile;
        return std::unexpected(e);
    }
    auto envelope_failure = [](SpriteError inner) {
        OrdinaryThemeSpriteError e = theme_error(Kind::Envelope);
        e.envelope = inner;
        return std::unexpected(e);
    };
    // Tested on the whole buffer before parsing, so an oversized input reports its own size and
    // not the length its header declares.
    if (bytes.size() > kSpriteRecordMaxBytes) {
        SpriteError inner;
        inner.kind = SpriteError::Kind::RecordTooLarge;
        inner.value = bytes.size();
        return envelope_failure(inner);
    }
    auto envelope = SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    if (!envelope) return envelope_failure(envelope.error());
    // The prefix parser accepts a record followed by more data, but here the record must fill the
    // input. A 100-byte record in a 110-byte buffer fails with the value 10.
    if (!envelope->second.empty()) {
        SpriteError inner;
        inner.kind = SpriteError::Kind::TrailingBytes;
        inner.value = envelope->second.size();
        return envelope_failure(inner);
    }
    auto layout = SpriteLayout::parse_with_profile(envelope->first, profile);
    if (!layout) {
        OrdinaryThemeSpriteError e = theme_error(Kind::Layout);
        e.layout = layout.error();
        return std::unexpected(e);
    }

    // Adds up the bytes mapped() will visit. Frames that share pixels count each time, so a small
    // blob with many overlapping frames can still reach the limit.
    std::size_t work = 0;
    for (std::size_t k = 0; k < layout->frame_count; ++k) {
        auto extent = check_frame(read_frame_descriptor(layout->frame_table, k), k, layout->blob.size());
        if (!extent) return std::unexpected(extent.error());
        work += mapping_work(*extent);
        // Testing after each frame keeps the sum from wrapping, since one frame adds no more than
        // the blob's size. The reported bytes are the sum up to this frame, not the total of the
        // sprite.
        if (work > kOrdinaryThemeWorkMaxBytes) {
            OrdinaryThemeSpriteError e = theme_error(Kind::WorkLimitExceeded);
            e.bytes = work;
            e.maximum = kOrdinaryThemeWorkMaxBytes;
            return std::unexpected(e);
        }
    }
    return OrdinaryThemeSprite{envelope->first, *layout, profile};
}

// Returns a new set of pixels and leaves the sprite as it was. On an error the partly mapped copy
// is dropped, so the caller gets either all frames mapped or none.
std::expected<OrdinaryThemePixels, OrdinaryThemeSpriteError> OrdinaryThemeSprite::mapped(
    std::span<const std::uint8_t> remap) const {
    const std::size_t entries = profile_palette_entries(profile);
    // A table longer than the palette is accepted, and its extra entries are not used. The error's
    // index field holds the number of entries needed, not a pixel value.
    if (remap.size() < entries) {
        OrdinaryThemeSpriteError e = theme_error(Kind::MissingProfileMapping);
        e.index = entries;
        return std::unexpected(e);
    }
    OrdinaryThemePixels out;
    try {
        out.blob_.assign(layout.blob.begin(), layout.blob.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(theme_error(Kind::AllocationFailed));
    }
    // Values are read from the stored blob and written to the copy, so frames
    // that share pixels are mapped once rather than mapped again through the
    // table.
    const Bytes source = layout.blob;
    for (std::size_t k = 0; k < layout.frame_count; ++k) {
        // Extents are not kept from parsing, so they are worked out and checked again.
        auto extent = check_frame(read_frame_descriptor(layout.frame_table, k), k, source.size());
        if (!extent) return std::unexpected(extent.error());
        if (extent->width == 0 || extent->height == 0) continue;
        const std::size_t w = static_cast<std::size_t>(extent->width);
        // With width 10 this is 8: the last two columns of each row keep their stored values in
        // the copy.
        const std::size_t mapped_width = w & ~std::size_t{3};
        for (std::size_t row = 0; row < static_cast<std::size_t>(extent->height); ++row) {
            // Rows are spaced by the full width, not the mapped one. At offset 100 and width 10,
            // row 2 starts at 120.
            const std::size_t start = extent->offset + row * w;
            for (std::size_t i = start; i < start + mapped_width; ++i) {
                const std::uint8_t v = source[i];
                // Index 0 has no table entry and stays 0; skipping it also keeps v - 1 below from
                // wrapping.
                if (v == 0) continue;
                // Stored indices start at 1, so v equal to entries is the last valid one. With 80
                // entries, 80 reads remap[79] and 81 is an error.
                if (v > entries || static_cast<std::size_t>(v) > remap.size()) {
                    OrdinaryThemeSpriteError e = theme_error(Kind::UnmappedIndex);
                    e.frame = k;
                    e.offset = i;
                    e.index = v;
                    e.maximum = entries;
                    return std::unexpected(e);
                }
                out.blob_[i] = remap[v - 1];
            }
        }
    }
    // The copy has the size and order of the stored blob, so the frame locations in the layout fit
    // it unchanged.
    out.layout_ = layout;
    return out;
}

// The pixels in the result are a view into blob_, so a ThemeFrame must not be used after the
// OrdinaryThemePixels it came from is gone.
std::expected<ThemeFrame, OrdinaryThemeSpriteError> OrdinaryThemePixels::frame(std::int32_t phase) const {
    auto selected = sprite_select::select_frame(layout_, phase);
    if (!selected) {
        OrdinaryThemeSpriteError e = theme_error(Kind::Selection);
        e.selection = selected.error();
        return std::unexpected(e);
    }
    const FrameSelection& s = *selected;
    SpriteFrameDescriptor d{s.location, s.left, s.top, s.right, s.bottom};
    // The selected frame is checked against the mapped copy, because that is what the view below
    // is cut from.
    auto extent = check_frame(d, s.index, blob_.size());
    if (!extent) return std::unexpected(extent.error());
    ThemeFrame f;
    // Rows follow each other at the full frame width, including the columns that mapping left
    // alone.
    f.pixels = Bytes(blob_).subspan(extent->offset, extent->bytes);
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
    f.offset = extent->offset;
    return f;
}

}  // namespace kx::formats
