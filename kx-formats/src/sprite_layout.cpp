// SPR body layout. The envelope is checked again here because a layout may be
// asked for with a profile other than the one the envelope was read with, or
// for an envelope assembled by hand.
#include "kx/formats/sprite_layout.hpp"

#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

using LayoutKind = SpriteLayoutError::Kind;

// The value is printed only for RecordTooLarge, so the other kinds leave it at zero.
SpriteLayoutError layout_error(LayoutKind kind, std::size_t value = 0) {
    SpriteLayoutError e;
    e.kind = kind;
    e.value = value;
    return e;
}
SpriteLayoutError layout_truncated(Truncated t) {
    SpriteLayoutError e;
    e.kind = LayoutKind::Truncated;
    e.truncated = t;
    return e;
}

}  // namespace

std::string debug_form(const SpriteLayoutError& error) {
    using Kind = SpriteLayoutError::Kind;
    switch (error.kind) {
        case Kind::Truncated: return base::DebugForm::tuple("Truncated").value(debug_form(error.truncated)).finish();
        case Kind::UnsupportedProfile:
            return base::DebugForm::record("UnsupportedProfile")
                .field("marker", error.marker)
                .field("palette_entry_count", error.palette_entry_count)
                .finish();
        case Kind::InconsistentEnvelope: return "InconsistentEnvelope";
        case Kind::RecordTooLarge: return base::DebugForm::tuple("RecordTooLarge").value(error.value).finish();
        case Kind::SizeOverflow: return "SizeOverflow";
    }
    // Reached only if the kind holds none of the listed enumerators; the text is then empty.
    return {};
}

std::string SpriteLayoutError::to_string() const { return "invalid or unsupported SPR metadata: " + debug_form(*this); }

// Works in two stages: it first proves that the envelope's fields agree with the profile and with
// each other, then walks the body in order and stores slices of it. Nothing is returned unless
// every field could be read.
std::expected<SpriteLayout, SpriteLayoutError> SpriteLayout::parse_with_profile(const SpriteEnvelope& envelope,
                                                                                SpriteProfile profile) {
    // Both the marker and the palette count must be the ones the profile prescribes. The error
    // carries the envelope's values, not the expected ones.
    if (envelope.marker != profile_marker(profile) || envelope.palette_count != profile_palette_entries(profile)) {
        SpriteLayoutError e = layout_error(LayoutKind::UnsupportedProfile);
        e.marker = envelope.marker;
        e.palette_entry_count = envelope.palette_count;
        return std::unexpected(e);
    }
    if (envelope.record_length > kSpriteRecordMaxBytes)
        return std::unexpected(layout_error(LayoutKind::RecordTooLarge, envelope.record_length));
    const Bytes name = envelope.name;
    // Checks the name for length and embedded zeros, refuses an empty body, and ties the offsets
    // together. With a 5-byte name and 16 palette entries, the palette must hold 48 bytes and the
    // body must start at 13 + 5 + 48 = 66.
    if (name.size() > kSpriteNameMaxBytes || std::memchr(name.data(), 0, name.size()) != nullptr ||
        envelope.body.empty() || envelope.palette.size() != 3u * envelope.palette_count ||
        envelope.body_offset != 13 + name.size() + 3u * envelope.palette_count)
        return std::unexpected(layout_error(LayoutKind::InconsistentEnvelope));
    std::size_t record_end = 0;
    // Guards the sum before it is compared; a wrapped result could otherwise pass as a small
    // record end.
    if (__builtin_add_overflow(envelope.body_offset, envelope.body.size(), &record_end))
        return std::unexpected(layout_error(LayoutKind::SizeOverflow));
    // Tested before the equality check, so a body that runs past the limit is reported as too
    // large, with its computed end, instead of as inconsistent.
    if (record_end > kSpriteRecordMaxBytes)
        return std::unexpected(layout_error(LayoutKind::RecordTooLarge, record_end));
    if (record_end != envelope.record_length) return std::unexpected(layout_error(LayoutKind::InconsistentEnvelope));

    SpriteLayout out;
    out.profile = profile;
    Reader r(envelope.body);
    // Only packed profiles carry a group table ahead of the common header. For other profiles the
    // group count and table keep their initial values.
    if (profile_is_packed(profile)) {
        auto count = r.u16_le();
        if (!count) return std::unexpected(layout_truncated(count.error()));
        auto table = r.take(kSpriteGroupDescriptorBytes * *count);
        if (!table) return std::unexpected(layout_truncated(table.error()));
        out.group_count = *count;
        out.group_table = *table;
    }
    // The fixed header is 12 bytes, one 32-bit word and four 16-bit ones, followed by the frame
    // table. The reads must stay in this order because each one advances the reader.
    auto word = r.u32_le();
    if (!word) return std::unexpected(layout_truncated(word.error()));
    auto flags = r.u16_le();
    if (!flags) return std::unexpected(layout_truncated(flags.error()));
    auto box_width = r.u16_le();
    if (!box_width) return std::unexpected(layout_truncated(box_width.error()));
    auto box_height = r.u16_le();
    if (!box_height) return std::unexpected(layout_truncated(box_height.error()));
    auto frame_count = r.u16_le();
    if (!frame_count) return std::unexpected(layout_truncated(frame_count.error()));
    // The table is sized by the count just read, so a count larger than the body can hold ends
    // here as a truncation. The descriptors themselves are not examined; select_frame reads the
    // chosen one.
    auto frames = r.take(kSpriteFrameDescriptorBytes * *frame_count);
    if (!frames) return std::unexpected(layout_truncated(frames.error()));

    out.header_word = *word;
    out.flags = *flags;
    out.box_width = *box_width;
    out.box_height = *box_height;
    out.frame_count = *frame_count;
    out.frame_table = *frames;
    // Whatever follows the frame table is the blob. Its offset adds the reader's position within
    // the body to the body's own offset, so it counts from the same origin as body_offset.
    out.blob = r.rest();
    if (__builtin_add_overflow(envelope.body_offset, r.position(), &out.blob_offset))
        return std::unexpected(layout_error(LayoutKind::SizeOverflow));
    return out;
}

}  // namespace kx::formats
