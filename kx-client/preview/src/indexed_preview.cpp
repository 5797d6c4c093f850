// Palette images expanded to RGBA through their own stored palette.
#include "kx/client/preview/indexed_preview.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include <kx/formats/palette.hpp>
#include <kx/formats/palette_display.hpp>
#include <kx/formats/palette_registry.hpp>
#include <kx/render/indexed.hpp>

namespace kx::client::indexed_preview {
namespace {

using Kind = IndexedPreviewError::Kind;

// Packs a kind and its numbers into the error. The numbers only gain meaning in to_string, so a
// call must pass them in the order the text prints them: AxisLimit takes width then height,
// IndexOutOfPalette takes pixel, index and palette size.
std::unexpected<IndexedPreviewError> fail(Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
                                          std::string inner = {}) {
    return std::unexpected(IndexedPreviewError{kind, a, b, c, std::move(inner)});
}

// The first pixel whose value `refused` holds for, or none. The values are
// judged once each through a table and the pixels scanned without a test of
// their own, which counts in a picture of a million pixels; the scan for the
// position runs only when one is refused.
template <class Refused>
std::optional<std::size_t> first_pixel_where(std::span<const std::uint8_t> pixels, Refused refused) {
    // One entry for each value a byte can hold, so no pixel can index past the end.
    bool table[256];
    for (std::size_t value = 0; value < 256; ++value) table[value] = refused(static_cast<std::uint8_t>(value));
    bool any = false;
    for (const std::uint8_t value : pixels) any |= table[value];
    if (!any) return std::nullopt;
    // The loop needs no end test: a pixel was just found to be refused, so it must stop at one.
    // Called on an empty span, the function has already returned.
    for (std::size_t i = 0;; ++i)
        if (table[pixels[i]]) return i;
}

constexpr const char* kDescription = "Indexed image with supplied palette colors; clear pixels show the background.";

}  // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a text. The return after
// it serves only a value outside the enumerators.
std::string IndexedPreviewError::to_string() const {
    switch (kind) {
        case Kind::UnsupportedProfile:
            return fmt::format("This image profile ({:#06x}) has no supported indexed palette preview.", a);
        case Kind::Inconsistent: return "The image metadata or stored rows are inconsistent.";
        case Kind::ZeroDimension: return "Both image dimensions must be positive.";
        case Kind::AxisLimit:
            return fmt::format("Image is {} × {}; previews are limited to {} pixels per axis.", a, b, kPreviewMaxSide);
        case Kind::PixelLimit:
            return fmt::format("Image has {} pixels; previews are limited to {}.", a, kPreviewMaxPixels);
        case Kind::IndexOutOfPalette:
            return fmt::format("Image pixel {} uses index {}, outside its {} palette entries.", a, b, c);
        case Kind::Registry: return "Could not create the image palette: " + inner;
        case Kind::Remap: return "Could not map image colors: " + inner;
        case Kind::Registration: return fmt::format("Image palette entry {} could not be registered.", a);
        case Kind::UnmappedSlot:
            return fmt::format("Image pixel {} uses palette slot {}, which has no registered color.", a, b);
        case Kind::Draw: return "Could not draw the image preview: " + inner;
        case Kind::NoDrawableArea: return "The image has no drawable area.";
        case Kind::Reserve: return fmt::format("Could not reserve {} bytes for the image preview.", a);
        case Kind::Storage: return "Image dimensions exceed supported storage.";
    }
    return {};
}

// Runs in stages: check the record, register its colors, turn pixel indices into registry slots,
// draw them onto a clear plane, then expand that plane to RGBA. Each stage relies on the bounds
// set by the ones before it, and the first failure ends the call with its own kind. The record is
// only read; the result owns its pixels.
[[nodiscard]] std::expected<IndexedPreview, IndexedPreviewError> decode_indexed_preview(
    const formats::ImageRecord& record) {
    if (record.depth_field != 0x8008) return fail(Kind::UnsupportedProfile, record.depth_field);
    if (!record.eight_bit) return fail(Kind::Inconsistent);
    const std::uint32_t w = record.width, h = record.height;
    if (w == 0 || h == 0) return fail(Kind::ZeroDimension);
    if (w > kPreviewMaxSide || h > kPreviewMaxSide) return fail(Kind::AxisLimit, w, h);
    // The pixel limit is tighter than the axis limits together: 4096 × 512 is exactly 2,097,152
    // and passes, 4096 × 513 is refused though both sides are allowed.
    const std::uint64_t count = std::uint64_t{w} * h;
    if (count > kPreviewMaxPixels) return fail(Kind::PixelLimit, count);
    const std::size_t colours = record.palette_count;
    // The null test must stay ahead of the palette size test, which dereferences it. Rows must be
    // unpadded, because every later step takes pixel i to be column i % w of row i / w. At most
    // 255 colors fit, since index 0 is kept for clear pixels.
    if (!record.palette || record.name.size() >= 128 ||
        std::find(record.name.begin(), record.name.end(), 0) != record.name.end() || record.row_bytes != w ||
        colours > 255 || record.pixels.size() != count || record.palette->size() != 3 * colours)
        return fail(Kind::Inconsistent);
    // Equality is allowed because index 0 is clear and index n uses entry n - 1: with 3 colors, 0
    // to 3 pass and 4 is refused.
    if (const auto out_of_palette = first_pixel_where(record.pixels, [&](std::uint8_t index) { return index > colours; }))
        return fail(Kind::IndexOutOfPalette, *out_of_palette, record.pixels[*out_of_palette], colours);

    auto registry = formats::PaletteRegistry::create(1, 255);
    if (!registry) return fail(Kind::Registry, 0, 0, 0, registry.error().to_string());
    std::vector<std::uint8_t> slots(colours);
    const formats::Bytes palette = *record.palette;
    for (std::size_t k = 0; k < colours; ++k) {
        // Entries are three bytes each, so k = 2 reads bytes 6, 7 and 8. The size check above
        // keeps the last read in range.
        auto slot = registry->register_color({palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]});
        if (!slot) return fail(Kind::Registration, k + 1);
        slots[k] = *slot;
    }
    // Taken after the loop, so it includes every color registered there.
    const formats::Rgb8Palette rgb = formats::Rgb8Palette::from_registry(*registry);
    std::vector<std::uint8_t> indices, plane, rgba;
    try {
        // The remap below writes in place and the record is const, so it works on a copy.
        indices.assign(record.pixels.begin(), record.pixels.end());
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, count);
    }
    auto remap = formats::CompactIndexRemap::from_table(slots);
    if (!remap) return fail(Kind::Remap, 0, 0, 0, remap.error().to_string());
    if (auto r = remap->remap_in_place(indices); !r) return fail(Kind::Remap, 0, 0, 0, r.error().to_string());

    try {
        // Starts at slot 0 everywhere: pixels the zero-skipping draw leaves alone stay clear.
        plane.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, count);
    }
    auto source = render::IndexedSource::create(indices, w, h, w);
    if (!source) return fail(Kind::Draw, 0, 0, 0, render::to_string(source.error()));
    auto target = render::IndexedTarget::create(plane, w, h, w,
                                                {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
    if (!target) return fail(Kind::Draw, 0, 0, 0, render::to_string(target.error()));
    auto drawn = render::indexed::draw_indexed_zero_skip(
        *target, *source, {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 0, 0, false});
    if (!drawn) return fail(Kind::Draw, 0, 0, 0, render::to_string(drawn.error()));
    // A draw can succeed and still report that nothing was drawn, which is an error of its own
    // here.
    if (!*drawn) return fail(Kind::NoDrawableArea);

    // Each slot's colour is looked up once, not once a pixel: a whole
    // terrain is over a million pixels. Slot 0 is the clear pixel.
    std::uint8_t slot_rgba[256][4] = {};
    for (std::size_t slot = 1; slot < rgb.entries.size(); ++slot) {
        // A slot without a color keeps four zero bytes, the same as the clear pixel, so the check
        // below has to run before the copy or a missing color would pass for background.
        if (const auto& c = rgb.entries[slot]) {
            slot_rgba[slot][0] = c->red;
            slot_rgba[slot][1] = c->green;
            slot_rgba[slot][2] = c->blue;
            slot_rgba[slot][3] = 255;
        }
    }
    if (const auto unmapped =
            first_pixel_where(plane, [&](std::uint8_t slot) { return slot != 0 && !rgb.entries[slot].has_value(); }))
        return fail(Kind::UnmappedSlot, *unmapped, plane[*unmapped]);
    try {
        // The pixel limit holds this to 8,388,608 bytes.
        rgba.resize(count * 4);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, count * 4);
    }
    std::uint8_t* out = rgba.data();
    for (const std::uint8_t slot : plane) {
        std::memcpy(out, slot_rgba[slot], 4);
        out += 4;
    }
    // Both sides are at most 4096, so the casts to 16 bits lose nothing.
    return IndexedPreview{std::move(rgba), kDescription, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

}  // namespace kx::client::indexed_preview
