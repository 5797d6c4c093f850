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

constexpr std::size_t kMappedColours = 80;  // the largest palette a profile allows
constexpr const char* kDescription =
    "Selected sprite frame with supplied palette colors; clear pixels show the background.";

std::unexpected<SpritePreviewError> fail(Kind kind, std::int64_t a = 0, std::int64_t b = 0, std::string inner = {}) {
    return std::unexpected(SpritePreviewError{kind, a, b, std::move(inner)});
}

}  // namespace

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

[[nodiscard]] std::expected<CheckedSprite, SpritePreviewError> check_sprite(std::span<const std::uint8_t> bytes,
                                                                            formats::SpriteProfile profile) {
    using formats::SpriteError;
    if (bytes.size() > formats::kSpriteRecordMaxBytes) {
        SpriteError e;
        e.kind = SpriteError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(Kind::Envelope, 0, 0, e.to_string());
    }
    const auto envelope = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    if (!envelope) return fail(Kind::Envelope, 0, 0, envelope.error().to_string());
    if (!envelope->second.empty()) {
        SpriteError e;
        e.kind = SpriteError::Kind::TrailingBytes;
        e.value = envelope->second.size();
        return fail(Kind::Envelope, 0, 0, e.to_string());
    }
    const auto layout = formats::SpriteLayout::parse_with_profile(envelope->first, profile);
    if (!layout) return fail(Kind::Layout, 0, 0, layout.error().to_string());
    return CheckedSprite{envelope->first, *layout};
}

[[nodiscard]] std::expected<formats::FrameSelection, SpritePreviewError> check_frame(
    const formats::SpriteLayout& layout, std::uint32_t phase) {
    const auto selection = formats::sprite_select::select_frame(layout, static_cast<std::int32_t>(phase));
    if (!selection)
        return fail(Kind::Selection, 0, 0,
                    "unsupported SPR phase selection: " + formats::debug_form(selection.error()));
    const std::int32_t w = selection->width, h = selection->height;
    if (w < 1 || h < 1) return fail(Kind::NotPositive, w, h);
    if (static_cast<std::uint32_t>(w) > kPreviewMaxSide || static_cast<std::uint32_t>(h) > kPreviewMaxSide)
        return fail(Kind::AxisLimit, w, h);
    const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
    if (count > kPreviewMaxPixels) return fail(Kind::PixelLimit, static_cast<std::int64_t>(count));
    return *selection;
}

[[nodiscard]] std::expected<SpritePreview, SpritePreviewError> decode_sprite_preview(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t phase) {
    const auto checked = check_sprite(bytes, profile);
    if (!checked) return std::unexpected(checked.error());
    const formats::SpriteLayout& layout = checked->layout;
    const auto selection = check_frame(layout, phase);
    if (!selection) return std::unexpected(selection.error());
    const auto signed_phase = static_cast<std::int32_t>(phase);
    const std::int32_t w = selection->width, h = selection->height;
    const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);

    auto registry = formats::PaletteRegistry::create(1, 255);
    if (!registry) return fail(Kind::Registry, 0, 0, registry.error().to_string());
    std::array<std::uint8_t, kMappedColours> slots{};
    const formats::Bytes palette = checked->envelope.palette;
    for (std::size_t k = 0; k < palette.size() / 3 && k < kMappedColours; ++k) {
        auto slot = registry->register_color({palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]});
        if (!slot) return fail(Kind::Registration, static_cast<std::int64_t>(k + 1));
        slots[k] = *slot;
    }
    const formats::Rgb8Palette rgb = formats::Rgb8Palette::from_registry(*registry);

    auto decoder = formats::SpriteDecoder::create(layout, slots);
    if (!decoder) return fail(Kind::Decoder, 0, 0, decoder.error().to_string());
    const auto frame = formats::sprite_frame::decode_frame(*decoder, signed_phase);
    if (!frame) return fail(Kind::Frame, 0, 0, frame.error().to_string());

    const auto uw = static_cast<std::uint32_t>(w), uh = static_cast<std::uint32_t>(h);
    std::vector<std::uint8_t> plane, rgba;
    try {
        plane.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, static_cast<std::int64_t>(count));
    }
    auto source = render::IndexedSource::create(frame->pixels, uw, uh, frame->stride);
    if (!source) return fail(Kind::Draw, 0, 0, render::to_string(source.error()));
    auto target = render::IndexedTarget::create(plane, uw, uh, uw, {0, 0, w, h});
    if (!target) return fail(Kind::Draw, 0, 0, render::to_string(target.error()));
    auto drawn = render::indexed::draw_indexed_zero_skip(*target, *source, {0, 0, w, h, 0, 0, false});
    if (!drawn) return fail(Kind::Draw, 0, 0, render::to_string(drawn.error()));
    if (!*drawn) return fail(Kind::NoDrawableArea);

    try {
        rgba.reserve(count * 4);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, static_cast<std::int64_t>(count * 4));
    }
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const std::uint8_t slot = plane[i];
        if (slot == 0) {
            rgba.insert(rgba.end(), {0, 0, 0, 0});
            continue;
        }
        const auto& c = rgb.entries[slot];
        if (!c) return fail(Kind::UnmappedSlot, static_cast<std::int64_t>(i), slot);
        rgba.insert(rgba.end(), {c->red, c->green, c->blue, 255});
    }
    SpritePreview out;
    out.pixels = std::move(rgba);
    out.description = kDescription;
    out.width = out.frame_width = static_cast<std::uint16_t>(w);
    out.height = out.frame_height = static_cast<std::uint16_t>(h);
    out.phase = phase;
    out.center_x = selection->anchor_x;
    out.center_y = selection->anchor_y;
    out.frame_index = selection->index;
    out.frame_count = layout.frame_count;
    return out;
}

}  // namespace kx::client::sprite_preview
