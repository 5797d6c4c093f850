// Sprite frames expanded to RGBA through their own stored palette.
#include "kx/client/preview/sprite_preview.hpp"

#include <array>
#include <new>

#include <fmt/format.h>

#include "kx/formats/palette_display.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_frame.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/sprite_select.hpp"
#include "kx/render/indexed.hpp"

namespace kx::client::sprite_preview {
namespace {

using Kind = SpritePreviewError::Kind;

// Sizes the slot table in create and caps the loop that fills it; the two must agree.
constexpr std::size_t kMappedColours = 80;  // the largest palette a profile allows
constexpr const char* kDescription =
    "Selected sprite frame with supplied palette colors; clear pixels show the background.";

// Kinds that wrap another error pass zeros and its text in `inner`; the others pass numbers in the
// order to_string prints them.
std::unexpected<SpritePreviewError> fail(Kind kind, std::int64_t a = 0, std::int64_t b = 0, std::string inner = {}) {
    return std::unexpected(SpritePreviewError{kind, a, b, std::move(inner)});
}

}  // namespace

// Reads `inner` or the numbers according to the kind, so a new kind needs both a case here and a
// matching call to fail.
std::string SpritePreviewError::to_string() const {
    switch (kind) {
        case Kind::Envelope: return "Could not read sprite: " + inner;
        case Kind::Layout: return "Could not read sprite metadata: " + inner;
        case Kind::Selection: return "Could not select the sprite frame: " + inner;
        case Kind::Decoder: return "Could not decode sprite: " + inner;
        case Kind::Frame: return "Could not decode the sprite frame: " + inner;
        case Kind::Registry: return "Could not create the sprite palette: " + inner;
        case Kind::Remap: return "Could not map sprite colors: " + inner;
        case Kind::Draw: return "Could not draw the sprite frame: " + inner;
        case Kind::NotPositive: return fmt::format("Sprite frame is {} × {}; both dimensions must be positive.", a, b);
        case Kind::AxisLimit:
            return fmt::format(
                "Sprite frame is {} × {}; previews are limited to {} pixels per axis. Choose a smaller sprite.", a, b,
                kPreviewMaxSide);
        case Kind::PixelLimit:
            return fmt::format("Sprite frame has {} pixels; previews are limited to {}. Choose a smaller sprite.", a,
                               kPreviewMaxPixels);
        case Kind::Registration: return fmt::format("Sprite palette entry {} could not be registered.", a);
        case Kind::UnmappedSlot:
            return fmt::format("Sprite pixel {} uses palette slot {}, which has no registered color.", a, b);
        case Kind::Reserve:
            return fmt::format(
                "Could not reserve {} bytes for the sprite preview. Close other resources and retry with a smaller "
                "sprite.",
                a);
        case Kind::Storage: return "Sprite preview dimensions exceed supported storage.";
        case Kind::NoDrawableArea: return "The selected sprite frame has no drawable area.";
    }
    return {};
}

// Size, envelope, trailing bytes and layout are checked in that order, and the first failure is
// returned. The result still refers to `bytes`, which must outlive it.
[[nodiscard]] std::expected<CheckedSprite, SpritePreviewError> check_sprite(std::span<const std::uint8_t> bytes,
                                                                            formats::SpriteProfile profile) {
    using formats::SpriteError;
    // Tested before parsing, so an oversized input is turned down without being read. The format's
    // own error is built by hand here to reuse its wording.
    if (bytes.size() > formats::kSpriteRecordMaxBytes) {
        SpriteError e;
        e.kind = SpriteError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(Kind::Envelope, 0, 0, e.to_string());
    }
    const auto envelope = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    if (!envelope) return fail(Kind::Envelope, 0, 0, envelope.error().to_string());
    // The parse gives the envelope and whatever follows it; a preview accepts only a file the
    // envelope fills completely.
    if (!envelope->second.empty()) {
        SpriteError e;
        e.kind = SpriteError::Kind::TrailingBytes;
        e.value = envelope->second.size();
        return fail(Kind::Envelope, 0, 0, e.to_string());
    }
    // Read under the same profile as the envelope.
    const auto layout = formats::SpriteLayout::parse_with_profile(envelope->first, profile);
    if (!layout) return fail(Kind::Layout, 0, 0, layout.error().to_string());
    return CheckedSprite{envelope->first, *layout};
}

// Used both by decode_sprite_preview, ahead of any palette work, and by frame on each call, so the
// two apply the same limits.
[[nodiscard]] std::expected<formats::FrameSelection, SpritePreviewError> check_frame(
    const formats::SpriteLayout& layout, std::uint32_t phase) {
    // The cast keeps the bits: phases from 2^31 up become negative, 0xFFFFFFFF becoming -1.
    const auto selection = formats::sprite_select::select_frame(layout, static_cast<std::int32_t>(phase));
    if (!selection)
        return fail(Kind::Selection, 0, 0,
                    "unsupported SPR phase selection: " + formats::debug_form(selection.error()));
    const std::int32_t w = selection->width, h = selection->height;
    // Has to precede the unsigned casts below, where a width of -1 would turn into 4294967295 and
    // be reported as too large instead of not positive.
    if (w < 1 || h < 1) return fail(Kind::NotPositive, w, h);
    if (static_cast<std::uint32_t>(w) > kPreviewMaxSide || static_cast<std::uint32_t>(h) > kPreviewMaxSide)
        return fail(Kind::AxisLimit, w, h);
    // Multiplied in 64 bits. A frame of 2048 × 1024 has exactly the 2,097,152 pixels allowed.
    const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
    if (count > kPreviewMaxPixels) return fail(Kind::PixelLimit, static_cast<std::int64_t>(count));
    return *selection;
}

// Checks the file, registers its colors and gives the decoder the resulting slots, so decoded
// pixels are registry slots and frame can look them up in the stored palette. No frame is selected
// or decoded here.
std::expected<SpritePreviewDecoder, SpritePreviewError> SpritePreviewDecoder::create(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile) {
    auto checked = check_sprite(bytes, profile);
    if (!checked) return std::unexpected(checked.error());
    auto registry = formats::PaletteRegistry::create(1, 255);
    if (!registry) return fail(Kind::Registry, 0, 0, registry.error().to_string());
    // Entries beyond the stored palette stay 0: a palette of 48 bytes fills slots 0 to 15 and
    // leaves the other 64 at zero.
    std::array<std::uint8_t, kMappedColours> slots{};
    const formats::Bytes palette = checked->envelope.palette;
    for (std::size_t k = 0; k < palette.size() / 3 && k < kMappedColours; ++k) {
        auto slot = registry->register_color({palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]});
        // Entries are counted from 1 in the message, so the first color is entry 1.
        if (!slot) return fail(Kind::Registration, static_cast<std::int64_t>(k + 1));
        slots[k] = *slot;
    }
    auto decoder = formats::SpriteDecoder::create(checked->layout, slots);
    if (!decoder) return fail(Kind::Decoder, 0, 0, decoder.error().to_string());
    // The palette is taken from the registry only now, after the last color is registered.
    return SpritePreviewDecoder(std::move(*checked), formats::Rgb8Palette::from_registry(*registry),
                                std::move(*decoder));
}

// Selects, decodes and expands one frame. It can be called again with other phases; the decoder is
// kept between calls, while each result owns its pixels. A phase that check_frame refuses returns
// before anything is decoded.
std::expected<SpritePreview, SpritePreviewError> SpritePreviewDecoder::frame(std::uint32_t phase) {
    const formats::SpriteLayout& layout = checked_.layout;
    const auto selection = check_frame(layout, phase);
    if (!selection) return std::unexpected(selection.error());
    // Must be the same conversion as in check_frame, or the size checked and the frame decoded
    // could belong to different phases.
    const auto signed_phase = static_cast<std::int32_t>(phase);
    const std::int32_t w = selection->width, h = selection->height;
    const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);

    const auto frame = formats::sprite_frame::decode_frame(decoder_, signed_phase);
    if (!frame) return fail(Kind::Frame, 0, 0, frame.error().to_string());

    const auto uw = static_cast<std::uint32_t>(w), uh = static_cast<std::uint32_t>(h);
    // The frame's rows expand straight to RGBA: drawn onto a clear plane
    // with index 0 skipped they would stay exactly as decoded.
    auto source = render::IndexedSource::create(frame->pixels, uw, uh, frame->stride);
    if (!source) return fail(Kind::Draw, 0, 0, render::to_string(source.error()));
    std::vector<std::uint8_t> rgba;
    try {
        // Zero bytes are transparent black, which is why slot 0 can simply be skipped in the loop.
        rgba.assign(count * 4, 0);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, static_cast<std::int64_t>(count * 4));
    }
    for (std::size_t y = 0; y < uh; ++y) {
        // Source rows are `stride` bytes apart, output rows `uw` pixels. With a width of 5 and a
        // stride of 8, column 1 of row 2 is read from byte 17 and written as pixel 11, at byte 44.
        const std::uint8_t* row = frame->pixels.data() + y * frame->stride;
        for (std::size_t x = 0; x < uw; ++x) {
            const std::uint8_t slot = row[x];
            if (slot == 0) continue;
            const auto& c = rgb_.entries[slot];
            const std::size_t i = y * uw + x;
            // The position reported counts output pixels, without any stride padding.
            if (!c) return fail(Kind::UnmappedSlot, static_cast<std::int64_t>(i), slot);
            std::uint8_t* out = rgba.data() + 4 * i;
            out[0] = c->red, out[1] = c->green, out[2] = c->blue, out[3] = 255;
        }
    }
    SpritePreview out;
    out.pixels = std::move(rgba);
    out.description = kDescription;
    // The picture is exactly the frame, with nothing around it, so both pairs of sizes are equal.
    // The limit of 4096 makes the casts lossless.
    out.width = out.frame_width = static_cast<std::uint16_t>(w);
    out.height = out.frame_height = static_cast<std::uint16_t>(h);
    out.phase = phase;
    // The selection's anchor becomes the preview's center, which the world scene in turn uses as
    // the anchor of its sprite.
    out.center_x = selection->anchor_x;
    out.center_y = selection->anchor_y;
    out.frame_index = selection->index;
    out.frame_count = layout.frame_count;
    return out;
}

[[nodiscard]] std::expected<SpritePreview, SpritePreviewError> decode_sprite_preview(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t phase) {
    // The frame's selection is checked before the palette and the decoder
    // are built, so its errors come first.
    const auto checked = check_sprite(bytes, profile);
    if (!checked) return std::unexpected(checked.error());
    if (const auto selection = check_frame(checked->layout, phase); !selection)
        return std::unexpected(selection.error());
    // Repeats check_sprite on the same bytes, so the checks above serve only to fix the order of
    // errors.
    auto decoder = SpritePreviewDecoder::create(bytes, profile);
    if (!decoder) return std::unexpected(decoder.error());
    return decoder->frame(phase);
}

}  // namespace kx::client::sprite_preview
