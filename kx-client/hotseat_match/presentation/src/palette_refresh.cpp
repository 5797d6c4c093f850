// The palette refresh in its two modes. Each mode first computes every new
// image and reads every texture's options back, then stores; nothing is
// stored before the last check passed.
#include "kx/client/hotseat_match/presentation/palette_refresh.hpp"

#include <algorithm>
#include <optional>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes off a share of c, rounded up, for a level from 0 to 65536. With c = 200 and level 32768
// the share is 100 and the result 100. Level 0 changes nothing, level 65536 gives 0, and even
// level 1 lowers a channel of 255 to 254. The level must be clamped first, or the subtraction
// could wrap.
std::uint8_t darkened(std::uint32_t c, std::uint32_t level) {
    return static_cast<std::uint8_t>(c - (c * level + 65535) / 65536);
}
// Moves c towards 255, rounding the step down: c = 100 at level 32768 gains 77 and becomes 177.
// Level 65536 gives exactly 255.
std::uint8_t whitened(std::uint32_t c, std::uint32_t level) {
    return static_cast<std::uint8_t>(c + level * (255 - c) / 65536);
}
// Negative levels become 0 and larger ones 65536. This keeps the products in darkened and whitened
// within 32 bits, the largest sum being 255 * 65536 + 65535.
std::uint32_t clamp_level(std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 65536)); }

bool theme_prepared(const MatchPresentation& p) {
    // True only if the variant holds scene records and that pointer is not null.
    const auto* records = std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&p.theme_records);
    return records && *records;
}

template <class F>
void for_each_atlas(MatchPresentation& p, F f) {
    // Visits sprites and their atlases in stored order. refresh_device relies on this: it collects
    // images in one pass and hands them out by counter in a later one.
    for (sprites::Sprite& s : p.sprites)
        for (sprites::Atlas& a : s.atlases) f(a);
}

// The options of a texture the refresh is about to replace; none fails.
std::expected<std::optional<ui::TextureOptions>, std::string> options_of(const ui::Context& ctx,
                                                                         const TextureSlot& slot) {
    // No handle means there is nothing to replace, so an empty option is a success here. Callers
    // may therefore dereference the option only where the same slot has a handle.
    if (!slot.handle) return std::optional<ui::TextureOptions>{};
    auto options = viewer::presentation::submitted_texture_options(ctx, slot.handle->id());
    if (!options) return fail(kNoDeviceMetadataText);
    return options;
}

// ---- device-palette mode ----

struct AtlasImage {
    // The finished image with the levels already applied, held until all checks have passed.
    std::shared_ptr<const ui::IndexedImage> image;
    // Empty exactly when the atlas had no texture handle at the time it was collected.
    std::optional<ui::TextureOptions> options;
};

// The indexed plane of a landscape the engine keeps as its mask alone: the
// prepared plane with every pixel the landscape lost (its mask bit clear)
// made index 0, as the RGBA path clears their alpha.
Bytes masked_plane(const ui::IndexedPixels& prepared, const engine::MatchCore& core) {
    // The caller must have checked that the plane is 8 bits per pixel and holds at least width *
    // height bytes, as the copy below takes that many without a test.
    const std::size_t w = prepared.width, h = prepared.height;
    Bytes plane(prepared.data.begin(), prepared.data.begin() + static_cast<std::ptrdiff_t>(w * h));
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (!core.terrain.solid(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) plane[y * w + x] = 0;
    return plane;
}

// Works in two halves. First the terrain and atlas images are built into locals and texture
// options are read back; then everything is stored and uploaded. An error can only return from the
// first half, which leaves the presentation as it was.
std::expected<void, std::string> refresh_device(MatchPresentation& p, const engine::MatchCore& core,
                                                const ui::Context& ctx, PaletteLevels levels, bool changed) {
    FrameState& frame = p.frame;
    // A copy, so a rebuilt palette stays out of the presentation until the storing half.
    // device_palette_mode has made sure that it holds an image and a palette.
    std::optional<TerrainPalette> identity = p.terrain_palette;
    // A change of levels alone keeps the terrain's pixels and palette, and only the colours are
    // computed again below.
    if (frame.landscape_changed) {
        const formats::PaletteRegistry* retained = p.retained_palette ? &*p.retained_palette : nullptr;
        // Without an indexed plane of the match's own, the landscape's
        // changes live in its mask: the prepared plane is masked by it.
        const bool mask_only = core.terrain.indexed.empty() && identity && identity->image &&
                               identity->image->bits == 8 && identity->image->width == kTerrainRowWidth &&
                               identity->image->height == kTerrainRows &&
                               identity->image->data.size() >= kTerrainPlaneBytes;
        // Kept in a named local because live holds just a span over it, which must stay valid
        // through the rebuild.
        const Bytes masked = mask_only ? masked_plane(*identity->image, core) : Bytes{};
        const IndexedTerrain live{mask_only ? std::span<const std::uint8_t>(masked) : core.terrain.indexed,
                                  mask_only ? kTerrainRowWidth : static_cast<std::uint32_t>(core.terrain.row_samples()),
                                  p.terrain_colors, retained};
        // Live terrain is passed on only with a full colour table, 768 bytes being 256 colours of
        // 3 bytes; otherwise the rebuild gets a null pointer.
        auto rebuilt = prepare_terrain_palette(p.terrain_colors.size() == 768 ? &live : nullptr, theme_prepared(p),
                                               palette_sidecar(p.theme_records));
        if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
        // The match was drawing through a device palette, so a rebuild that yields none is an
        // error and not a change of mode.
        if (!*rebuilt || !(*rebuilt)->image) return fail(kLostRecipientText);
        identity = std::move(*rebuilt);
    }
    auto terrain = device_palette_image(identity->image, *identity->palette, levels);
    if (!terrain) return std::unexpected(std::move(terrain.error()));
    auto terrain_options = options_of(ctx, frame.terrain_texture);
    if (!terrain_options) return std::unexpected(std::move(terrain_options.error()));

    // Starts as true, so a match without atlases counts as complete.
    bool all_made = true;
    for_each_atlas(p, [&](const sprites::Atlas& a) { all_made = all_made && a.device_image != nullptr; });
    std::vector<AtlasImage> atlases;
    // Atlas colours do not depend on the landscape, so a landscape change alone skips this block.
    // It also runs at unchanged levels while any atlas still lacks its device image, and then
    // rebuilds all of them.
    if (changed || !all_made) {
        const bool prepared = theme_prepared(p);
        std::optional<std::string> failure;
        for_each_atlas(p, [&](const sprites::Atlas& a) {
            // A lambda cannot break out of the traversal, so after the first failure the remaining
            // calls return at once and that first message is the one reported.
            if (failure) return;
            // One class byte stands for one RGBA pixel of 4 bytes: 4096 classes need 16384 bytes
            // of pixels.
            if (a.class_atlas && a.atlas && a.class_atlas->size() * 4 != a.atlas->pixels.size()) {
                failure = std::string(kAtlasExtentText);
                return;
            }
            // Missing classes are an error only with a prepared theme, while a missing palette
            // image is one in either case.
            if ((!a.class_atlas && prepared) || !a.palette_image) {
                failure = std::string(kAtlasIdentityText);
                return;
            }
            auto image = device_palette_image(a.palette_image->pixels, *a.palette_image->palette, levels);
            if (!image) {
                failure = std::move(image.error());
                return;
            }
            auto options = options_of(ctx, a.texture);
            if (!options) {
                failure = std::move(options.error());
                return;
            }
            atlases.push_back({std::move(*image), *options});
        });
        if (failure) return std::unexpected(std::move(*failure));
    }

    // From here on no error is returned. Everything computed above is stored, and each image is
    // uploaded where a texture handle exists.
    p.terrain_palette = std::move(identity);
    frame.terrain_device_image = *terrain;
    if (frame.terrain_texture.handle)
        update_presentation_texture(*frame.terrain_texture.handle, *terrain, **terrain_options);
    if (!atlases.empty()) {
        std::size_t i = 0;
        for_each_atlas(p, [&](sprites::Atlas& a) {
            // The counter pairs image and atlas by position, which holds because both passes use
            // for_each_atlas and nothing alters the sprites in between.
            AtlasImage& made = atlases[i++];
            a.device_image = made.image;
            if (a.texture.handle) update_presentation_texture(*a.texture.handle, made.image, *made.options);
        });
    }
    return {};
}

// ---- RGBA mode ----

// The base picture of a terrain without an indexed plane: the prepared
// picture with every pixel the landscape lost made clear.
std::expected<Bytes, std::string> masked_base(const MatchPresentation& p, const engine::MatchCore& core) {
    const std::size_t w = p.terrain_width, h = p.terrain_height;
    // Tested before the masking loop, which writes at 4 * (y * w + x) + 3 and depends on this
    // exact size.
    if (p.terrain_picture.size() != w * h * 4) return fail(kFallbackExtentText);
    Bytes base = p.terrain_picture;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (!core.terrain.solid(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))
                base[4 * (y * w + x) + 3] = 0;
    return base;
}

// Turns each index into 4 bytes, reading its colour at 3 * index, so the colour table must hold
// 768 bytes to cover every index; refresh_rgba checks that before calling.
Bytes expanded_plane(std::span<const std::uint8_t> plane, std::span<const std::uint8_t> colors) {
    Bytes out(plane.size() * 4);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const std::uint8_t v = plane[i];
        for (std::size_t c = 0; c < 3; ++c) out[4 * i + c] = colors[3 * std::size_t{v} + c];
        // Index 0 becomes fully clear whatever its colour is, and all others opaque.
        out[4 * i + 3] = v == 0 ? 0 : 255;
    }
    return out;
}

std::expected<std::optional<Bytes>, std::string> shaded_indexed_terrain(const MatchPresentation& p,
                                                                        const engine::MatchCore& core,
                                                                        const Bytes& picture, PaletteLevels levels) {
    // An empty optional means that the terrain is to be shown unshaded, which is different from an
    // error. Without a prepared theme this is the normal result.
    if (!theme_prepared(p)) return std::optional<Bytes>{};
    if (!p.retained_palette) return fail(kNoRetainedPaletteText);
    const std::span<const std::uint8_t> plane = core.terrain.indexed;
    if (core.terrain.row_samples() != kTerrainRowWidth || plane.size() * 4 != picture.size())
        return fail(kPlaneWidthText);
    const PaletteSidecar* sidecar = palette_sidecar(p.theme_records);
    if (!sidecar) return fail(kNoRetainedPaletteText);
    const IndexedTerrain live{plane, kTerrainRowWidth, p.terrain_colors, &*p.retained_palette};
    auto slots = terrain_group_slots(live, *sidecar, "Terrain indexed recipient");
    if (!slots) return std::unexpected(std::move(slots.error()));
    // Classes are computed from the remapped indices and not from the live plane, whose own
    // indices first have to go through the slot table.
    const Bytes remapped = remap_indices(plane, *slots);
    auto classes = environment::classify_palette_pixels(remapped, picture, kTerrainClassBound);
    if (!classes) return std::unexpected(std::move(classes.error()));
    // Comes after the classification, so a plane that cannot be classified is reported even at
    // zero levels, when no shading is wanted.
    if (levels == PaletteLevels{}) return std::optional<Bytes>{};
    if (auto checked = environment::check_palette_group_pixels(plane.size(), picture, plane.size()); !checked)
        return std::unexpected(std::move(checked.error()));
    auto shaded = environment::shade_palette_pixels(levels.fade, levels.whiteout, picture, *classes);
    if (!shaded) return std::unexpected(std::move(shaded.error()));
    return std::optional<Bytes>(std::move(*shaded));
}

// Follows the same two halves as refresh_device, but shades whole RGBA pictures and replaces
// textures with them. Base, shading and options are gathered first, and the presentation changes
// only when all of them have succeeded.
std::expected<void, std::string> refresh_rgba(MatchPresentation& p, const engine::MatchCore& core,
                                              const ui::Context& ctx, PaletteLevels levels, bool changed) {
    FrameState& frame = p.frame;
    const bool indexed = !core.terrain.indexed.empty() && p.terrain_colors.size() == 768;
    // A terrain without an indexed plane is never shaded, and masking it
    // again by an unchanged landscape gives the same picture: only a
    // landscape change (or the first refresh) rebuilds it.
    const bool terrain_kept = !indexed && frame.terrain_masked && !frame.landscape_changed;
    Bytes base;
    std::optional<Bytes> shaded;
    if (!indexed && !terrain_kept) {
        auto masked = masked_base(p, core);
        if (!masked) return std::unexpected(std::move(masked.error()));
        base = std::move(*masked);
        // Without an indexed plane there is nothing to shade by: the frame
        // shows the terrain unshaded (and says so) rather than losing it.
    } else if (indexed) {
        base = expanded_plane(core.terrain.indexed, p.terrain_colors);
        auto made = shaded_indexed_terrain(p, core, base, levels);
        if (!made) return std::unexpected(std::move(made.error()));
        shaded = std::move(*made);
    }
    // A kept terrain needs no options, as its texture is not touched. The empty value is never
    // dereferenced because the upload tests terrain_kept too.
    auto terrain_options = terrain_kept ? std::optional<ui::TextureOptions>{} : options_of(ctx, frame.terrain_texture);
    if (!terrain_options) return std::unexpected(std::move(terrain_options.error()));

    std::vector<AtlasPixels> atlas_pixels;
    std::vector<std::optional<ui::TextureOptions>> atlas_options;
    if (changed) {
        // At default levels the list gets null entries, and null stands for the prepared pixels.
        // This is how an atlas gets its original look back after a fade.
        const bool plain = levels == PaletteLevels{};
        std::optional<std::string> failure;
        for (const sprites::Sprite& s : p.sprites) {
            AtlasPixels list;
            for (const sprites::Atlas& a : s.atlases) {
                if (failure) break;
                std::shared_ptr<const Bytes> pixels;
                // An atlas without classes has nothing to shade by: it keeps
                // its prepared pixels (the frame says so) rather than failing
                // every faded frame.
                if (!plain && a.class_atlas && a.atlas) {
                    auto made = environment::shade_palette_pixels(levels.fade, levels.whiteout, a.atlas->pixels,
                                                                  *a.class_atlas);
                    if (!made) {
                        failure = std::move(made.error());
                        break;
                    }
                    pixels = std::make_shared<const Bytes>(std::move(*made));
                }
                auto options = options_of(ctx, a.texture);
                if (!options) {
                    failure = std::move(options.error());
                    break;
                }
                list.push_back(std::move(pixels));
                // Pushed for every atlas, even those without a texture, so that the running index
                // k below stays in step with the atlases.
                atlas_options.push_back(*options);
            }
            if (failure) return std::unexpected(std::move(*failure));
            push_palette_pixels(atlas_pixels, std::move(list));
        }
    }

    if (!terrain_kept) {
        p.terrain_picture = std::move(base);
        frame.shaded_terrain = shaded ? std::make_shared<const Bytes>(std::move(*shaded)) : nullptr;
        // Set only for a terrain without an indexed plane, which lets later refreshes keep the
        // picture until the landscape changes.
        frame.terrain_masked = !indexed;
    }
    if (!terrain_kept && frame.terrain_texture.handle) {
        const Bytes& shown = frame.shaded_terrain ? *frame.shaded_terrain : p.terrain_picture;
        replace_texture(*frame.terrain_texture.handle,
                        ui::ColorImage::from_rgba_unmultiplied({p.terrain_width, p.terrain_height}, shown),
                        **terrain_options);
    }
    if (changed) {
        std::size_t k = 0;
        for (std::size_t si = 0; si < p.sprites.size(); ++si) {
            for (std::size_t ai = 0; ai < p.sprites[si].atlases.size(); ++ai, ++k) {
                sprites::Atlas& a = p.sprites[si].atlases[ai];
                // Skips the upload only if no shaded copy existed before and none is needed now.
                // Going from shaded back to prepared pixels still needs one.
                const bool unchanged = !a.shaded_rgba && !atlas_pixels[si][ai];  // prepared pixels before and after
                a.shaded_rgba = atlas_pixels[si][ai];
                if (unchanged || !a.texture.handle || !a.atlas) continue;
                // Falls back to the atlas's own pixels when there is no shaded copy.
                const std::span<const std::uint8_t> shown =
                    a.shaded_rgba ? std::span<const std::uint8_t>(*a.shaded_rgba) : a.atlas->pixels;
                replace_texture(*a.texture.handle,
                                ui::ColorImage::from_rgba_unmultiplied({a.atlas->width, a.atlas->height}, shown),
                                *atlas_options[k]);
            }
        }
    }
    return {};
}

}  // namespace

// Leaves the pixel indices alone and recolours only the palette, so a fade costs one pass over the
// entries and not over the picture. Alpha is carried through unchanged.
std::expected<std::shared_ptr<const ui::IndexedImage>, std::string> device_palette_image(
    const std::shared_ptr<const ui::IndexedPixels>& pixels, const std::vector<environment::PaletteEntry>& palette,
    PaletteLevels levels) {
    const std::uint32_t f = clamp_level(levels.fade);
    const std::uint32_t w = clamp_level(levels.whiteout);
    std::vector<ui::Color32> colours;
    colours.reserve(palette.size());
    for (const environment::PaletteEntry& e : palette) {
        std::uint8_t r = e.red, g = e.green, b = e.blue;
        // Class 0 ignores both levels, class 2 takes whiteout and then fade, and the other classes
        // take the fade alone. The order counts: a class 2 channel of 100 with both levels at
        // 32768 goes to 177 and then 88, while fading first would give 152.
        if (e.palette_class != 0) {
            if (e.palette_class == 2) {
                r = whitened(r, w);
                g = whitened(g, w);
                b = whitened(b, w);
            }
            r = darkened(r, f);
            g = darkened(g, f);
            b = darkened(b, f);
        }
        colours.push_back(ui::Color32::from_rgba(r, g, b, e.alpha));
    }
    auto image = ui::IndexedImage::create(pixels, std::move(colours));
    if (!image) return fail(ui::to_string(image.error()));
    return std::make_shared<const ui::IndexedImage>(std::move(*image));
}

// Fades the three low bytes of the word separately and leaves the top byte 0. At level 32768 the
// word 0x00C86432 becomes 0x00643219. Byte order does not matter, since each channel is treated
// alike.
std::uint32_t FadeColour::operator()(std::uint32_t word) const {
    const std::uint32_t f = clamp_level(level);
    std::uint32_t out = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) out |= std::uint32_t{darkened((word >> shift) & 0xFF, f)} << shift;
    return out;
}

// The table has a fixed extent of 256, so every byte value has an entry and no range test is
// needed.
std::vector<std::uint8_t> remap_indices(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t, 256> table) {
    std::vector<std::uint8_t> out(bytes.size());
    std::ranges::transform(bytes, out.begin(), [&](std::uint8_t v) { return table[v]; });
    return out;
}

void push_palette_pixels(std::vector<AtlasPixels>& outer, AtlasPixels sprite) { outer.push_back(std::move(sprite)); }

// One atlas without a palette image puts the whole match into RGBA mode, so the two modes are
// never mixed. With no atlases the terrain alone decides.
bool device_palette_mode(const MatchPresentation& p) {
    if (!p.terrain_palette || !p.terrain_palette->image || !p.terrain_palette->palette) return false;
    for (const sprites::Sprite& s : p.sprites)
        for (const sprites::Atlas& a : s.atlases)
            if (!a.palette_image) return false;
    return true;
}

// False when there are no atlases at all.
bool has_unclassed_atlas(const MatchPresentation& p) {
    for (const sprites::Sprite& s : p.sprites)
        for (const sprites::Atlas& a : s.atlases)
            if (!a.class_atlas) return true;
    return false;
}

// Returns false if nothing was due, true after a refresh, and an error otherwise. The mode is
// worked out anew on each call.
std::expected<bool, std::string> refresh_palettes(MatchPresentation& p, const engine::MatchCore& core,
                                                  const ui::Context& ctx, PaletteLevels levels) {
    FrameState& frame = p.frame;
    const PaletteLevels last{frame.last_palette_levels[0], frame.last_palette_levels[1]};
    const bool changed = levels != last;
    const bool device = device_palette_mode(p);
    // In device mode a missing terrain image forces the first refresh even when neither the levels
    // nor the landscape have changed.
    const bool due = (device && !frame.terrain_device_image) || changed || frame.landscape_changed;
    if (!due) return false;
    auto done = device ? refresh_device(p, core, ctx, levels, changed) : refresh_rgba(p, core, ctx, levels, changed);
    if (!done) return std::unexpected(std::move(done.error()));
    // Levels and flag are updated only after success. After an error both keep their old state, so
    // the next call finds the same work due and tries it again.
    frame.last_palette_levels = {levels.fade, levels.whiteout};
    frame.landscape_changed = false;
    return true;
}

}  // namespace kx::client::hotseat_match::presentation
