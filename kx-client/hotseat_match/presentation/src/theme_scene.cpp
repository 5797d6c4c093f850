// The theme scene, part by part: each builder returns its value or its
// failure text, and the scene keeps whichever it got.
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"

#include <limits>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/palette_group.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using formats::SpriteProfile;

// Assembles a theme scene from loaded records and a few scene inputs. The gradient, the two plain
// layers and the debris are decoded from record bytes and share one optional palette sidecar,
// which adds palette images beside the RGBA pixels. Details and clouds need no records: they are
// laid out from fixed seeds, the horizontal inset and the waterline or cloud flag, so equal inputs
// give equal scenes. prepare_theme_scene runs the parts independently, and one failed part does
// not stop the others.
std::span<const std::uint8_t> bytes_of(const resources::SharedBytes& bytes) {
    // Null bytes become an empty span, so a missing resource reaches the builders as empty input.
    return bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>();
}

// These two profiles have their frames decoded together up front in debris_source, with or without
// a sidecar.
bool ordinary_profile(SpriteProfile p) {
    return p == SpriteProfile::ThemeUnpacked80 || p == SpriteProfile::ThemeUnpacked32;
}

// --- Gradient ---------------------------------------------------------------

// Index i of the expanded gradient as an opaque colour.
[[nodiscard]] std::expected<Rgb, std::string> gradient_color(const formats::ImageRecord& image,
                                                             const PaletteSidecar* sidecar, std::uint8_t index) {
    const auto global = [&](std::uint8_t i) -> std::optional<Rgb> {
        if (!sidecar) return std::nullopt;
        return sidecar->globals[i];
    };
    // With its own compact palette, an image counts entries from 1: index 3 reads bytes 6 to 8.
    // Index 0 has no entry there, so it is answered first, from the globals or as a default Rgb.
    if (image.palette) {
        if (index == 0) return global(0).value_or(Rgb{});
        if (index > image.palette_count)
            return fail(fmt::format("Scene IMG stored index{} exceeds its compact palette.", index));
        const std::size_t at = 3 * (std::size_t{index} - 1);
        return Rgb{(*image.palette)[at], (*image.palette)[at + 1], (*image.palette)[at + 2]};
    }
    // Without a compact palette the index is a global one. When there is no sidecar either, only
    // index 0 can be resolved.
    if (const auto c = global(index)) return *c;
    if (index == 0) return Rgb{};
    return fail(
        fmt::format("Selected theme uses unresolved global color index {}; no RGB substitute was installed.", index));
}

[[nodiscard]] std::expected<std::shared_ptr<const environment::PaletteImage>, std::string> gradient_palette_image(
    const formats::ImageRecord& image, const PaletteSidecar& sidecar, std::span<const std::uint8_t> indices,
    const Gradient& g) {
    // Only a starting value; both branches below assign the real result.
    std::expected<std::vector<std::uint8_t>, std::string> classes = std::unexpected(std::string());
    if (image.palette) {
        // Compact indices mean nothing outside this image, so they are first mapped through the
        // sidecar, using the same group as the back layer. Indices without a compact palette are
        // classified directly.
        auto mapping = environment::apply_palette_transform(sidecar, kBackLayerGroup, *image.palette);
        if (!mapping) return std::unexpected(std::move(mapping.error()));
        classes = environment::build_palette_group(indices, 64, *mapping, g.rgba, kGradientMaxPixels);
    } else {
        classes = environment::classify_palette_pixels(indices, g.rgba, kGradientMaxPixels);
    }
    if (!classes) return std::unexpected(std::move(classes.error()));
    return environment::palette_image(64, g.rows, g.rgba, *classes);
}

// --- Debris -----------------------------------------------------------------

struct DebrisSource {
    std::optional<std::vector<PaletteFrame>> palette;
    std::optional<std::vector<DecodedFrame>> ordinary;
};

[[nodiscard]] std::expected<DebrisSource, std::string> debris_source(std::span<const std::uint8_t> bytes,
                                                                     SpriteProfile profile,
                                                                     const PaletteSidecar* sidecar) {
    DebrisSource out;
    if (sidecar) {
        // Profile 4 takes the ordinary sidecar frames, as match sprites of
        // that profile do; the packed frames refuse it.
        auto frames = ordinary_profile(profile)
                          ? ordinary_palette_frames(bytes, profile, kDebrisResource, kDebrisFramesMaxBytes,
                                                    kDebrisMaxPixels, *sidecar)
                          : packed_palette_frames(bytes, profile, kDebrisResource, kDebrisFramesMaxBytes,
                                                  kDebrisMaxPixels, *sidecar);
        if (!frames) return std::unexpected(std::move(frames.error()));
        out.palette = std::move(*frames);
    } else if (ordinary_profile(profile)) {
        auto frames = ordinary_theme_frames(bytes, profile, kDebrisResource, nullptr, kDebrisFramesMaxBytes);
        if (!frames) return std::unexpected(std::move(frames.error()));
        out.ordinary = std::move(*frames);
    }
    return out;
}

[[nodiscard]] std::expected<debris::DebrisFrame, std::string> take_debris_frame(DebrisSource& from,
                                                                                std::span<const std::uint8_t> bytes,
                                                                                SpriteProfile profile, std::size_t k,
                                                                                std::int32_t phase) {
    if (from.palette) {
        if (k >= from.palette->size() || (*from.palette)[k].frame.pixels.empty() || !(*from.palette)[k].classes)
            return fail("Missing checked debris palette frame.");
        // The frame is moved out and its slot reset, so each frame can be taken once; asking for
        // the same k again fails the check above.
        PaletteFrame taken = std::move((*from.palette)[k]);
        (*from.palette)[k] = PaletteFrame{};
        // Must run before the return below moves the frame, because it reads the frame's pixels.
        auto image =
            environment::palette_image(taken.frame.width, taken.frame.height, taken.frame.pixels, *taken.classes);
        if (!image) return std::unexpected(std::move(image.error()));
        return debris::DebrisFrame{std::move(taken.frame), std::move(*image), {}};
    }
    if (from.ordinary) {
        if (k >= from.ordinary->size() || (*from.ordinary)[k].pixels.empty())
            return fail("Missing checked ordinary debris frame.");
        debris::DebrisFrame out{std::move((*from.ordinary)[k]), nullptr, {}};
        (*from.ordinary)[k] = DecodedFrame{};
        return out;
    }
    auto decoded = sprite_preview::decode_sprite_preview(bytes, profile, static_cast<std::uint32_t>(phase));
    if (!decoded) return fail(decoded.error().to_string());
    // Frames are stored by position, so the phase has to decode to frame k itself.
    if (decoded->frame_index != k) return fail("The selected debris phase cannot address its checked frame.");
    return debris::DebrisFrame{std::move(*decoded), nullptr, {}};
}

// --- Details and clouds -----------------------------------------------------

struct HorizontalExtent {
    std::int64_t left = 0;   // 16.16
    std::int64_t width = 0;  // 16.16
    std::int64_t span() const { return width >> 16; }
};
// The inset is 16.16 and comes off both sides: 0x10000, one pixel, narrows the extent by two
// pixels. A negative inset widens it. The 64-bit sums cannot overflow for a 32-bit inset.
HorizontalExtent horizontal_extent(std::int32_t inset) {
    const std::int64_t left = inset;
    const std::int64_t right = (std::int64_t{kWorldWidth} << 16) - left;
    return {left, right - left};
}

// Turns a whole pixel count into 16.16, so 3 becomes 0x30000. The cast through unsigned keeps the
// low 32 bits, so values outside the 16-bit whole range wrap.
std::int32_t whole_pixels(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v << 16)); }

}  // namespace

ScenePart<Gradient> theme_gradient(std::span<const std::uint8_t> bytes, const PaletteSidecar* sidecar) {
    if (bytes.size() > formats::kImageRecordMaxBytes) {
        formats::ImageRecordError e;
        e.kind = formats::ImageRecordError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(e.to_string());
    }
    auto parsed = formats::ImageRecord::parse(bytes);
    if (!parsed) return fail(parsed.error().to_string());
    const formats::ImageRecord& image = *parsed;
    if (image.row_bytes != 8) return fail(std::string(kGradientRowsText));
    // The expansion below reads eight bytes for every row without further checks, so a short pixel
    // block must be refused here.
    if (image.pixels.size() < std::size_t{8} * image.height)
        return fail("The gradient expansion requires eight source and64 destination bytes per row.");

    Gradient g;
    g.rows = image.height;
    // Each of a row's eight indices becomes eight columns.
    std::vector<std::uint8_t> indices(std::size_t{64} * image.height);
    for (std::size_t row = 0; row < image.height; ++row)
        for (std::size_t column = 0; column < 64; ++column)
            indices[row * 64 + column] = image.pixels[row * 8 + column / 8];
    // Caches colours so an index value is resolved once. Only indices that occur in pixels are
    // looked up, so an unresolvable index that no pixel uses does no harm, while one used index
    // that fails rejects the whole gradient.
    std::array<std::optional<Rgb>, 256> resolved{};
    g.rgba.reserve(indices.size() * 4);
    for (const std::uint8_t index : indices) {
        if (!resolved[index]) {
            auto c = gradient_color(image, sidecar, index);
            if (!c) return std::unexpected(std::move(c.error()));
            resolved[index] = *c;
        }
        const Rgb& c = *resolved[index];
        g.rgba.insert(g.rgba.end(), {c.red, c.green, c.blue, 255});
    }
    // A gradient without rows succeeds with no palette image.
    if (sidecar && g.rows > 0) {
        auto image_of = gradient_palette_image(image, *sidecar, indices, g);
        if (!image_of) return std::unexpected(std::move(image_of.error()));
        g.palette_image = std::move(*image_of);
    }
    return g;
}

ScenePart<debris::Debris> theme_debris(std::span<const std::uint8_t> bytes, SpriteProfile profile,
                                       const PaletteSidecar* sidecar) {
    if (bytes.size() > kDebrisFileMaxBytes) {
        formats::SpriteError e;
        e.kind = formats::SpriteError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(e.to_string());
    }
    const auto checked = checked_sprite(bytes, profile);
    if (!checked) return std::unexpected(checked.error());
    const formats::SpriteLayout& layout = checked->layout;
    if (layout.frame_count == 0) return fail("The selected debris has no frames.");
    auto from = debris_source(bytes, profile, sidecar);
    if (!from) return std::unexpected(std::move(from.error()));

    debris::Debris out;
    out.flags = layout.flags;
    out.frame_count = layout.frame_count;
    out.box_width = layout.box_width;
    out.box_height = layout.box_height;
    std::uint64_t total = 0;
    const auto phases = layout_frame_phases(layout.flags, layout.frame_count);
    for (std::size_t k = 0; k < phases.size(); ++k) {
        const auto selection = formats::sprite_select::select_frame(layout, phases[k]);
        if (!selection) return fail("Missing checked debris frame.");
        // An empty frame still takes a place in the list, keeping positions in step with the
        // phases. It adds nothing to the total and is never decoded singly.
        if (selection->width <= 0 || selection->height <= 0) {
            out.frames.emplace_back();
            continue;
        }
        // The running total covers all frames so far and is tested before the next one is taken. A
        // 100 by 50 frame adds 20000 bytes.
        total += std::uint64_t(selection->width) * std::uint64_t(selection->height) * 4;
        if (total > kDebrisFramesMaxBytes) return fail("The selected debris frames exceed the bounded scene cache.");
        auto frame = take_debris_frame(*from, bytes, profile, k, phases[k]);
        if (!frame) return std::unexpected(std::move(frame.error()));
        out.frames.push_back(std::move(*frame));
    }
    return out;
}

ScenePart<SceneDetails> scene_details(std::int32_t scene_inset, std::int32_t waterline) {
    // Keeps waterline + 256 between 1 and the largest int32, so the sum cannot overflow and the
    // modulo below never divides by zero.
    if (waterline < -255 || waterline > std::numeric_limits<std::int32_t>::max() - 256)
        return fail(std::string(kDetailWaterExtentText));
    const HorizontalExtent extent = horizontal_extent(scene_inset);
    if (extent.width <= 0) return fail(std::string(kDetailHorizontalExtentText));
    const std::uint32_t count = scene_inset >= 0 ? 66 : 200;
    const std::int64_t span = extent.span();
    const std::int64_t left = extent.left >> 16;  // rounded down to a whole pixel
    const auto vertical = static_cast<std::uint32_t>(waterline + 256);

    SceneDetails out;
    out.details.reserve(count);
    std::uint32_t s = kSceneDetailSeed;
    for (std::uint32_t k = 0; k < count; ++k) {
        detail::DetailInstance d;
        // Multiplying before dividing spreads the rounding: with a span of 660 and 66 details, x
        // advances 10 pixels each time.
        d.x = whole_pixels(left + std::int64_t{k} * span / count);
        // Lands from 256 above zero down to one pixel short of the waterline. With waterline 100,
        // vertical is 356; a draw of 1000 leaves 288, giving y 32.
        d.y = whole_pixels(std::int64_t{(s % 4096) % vertical} - 256);
        // Cycles through 21845, 43690 and 65536, one third, two thirds and a whole in 16.16.
        d.depth = static_cast<std::uint32_t>(65536u * ((k % 3) + 1) / 3);
        const std::uint32_t t = next_scene_random(s);
        // The quotient runs from 0 to 327, so the rate lies between 262 and 589.
        d.rate = ((t / 8) % 8192) / 25 + 262;
        // Two generator steps go to each detail, one value for y and one for the rate. Adding or
        // reordering draws changes every later detail and the final state.
        s = next_scene_random(t);
        out.details.push_back(d);
    }
    out.random_state = s;
    return out;
}

ScenePart<std::vector<clouds::Cloud>> scene_clouds(std::int32_t scene_inset, std::uint8_t cloud_flag) {
    std::vector<clouds::Cloud> out;
    // Tested before the extent, so this flag yields an empty list as a success even where clouds
    // would not fit.
    if (cloud_flag == 1) return out;
    const HorizontalExtent extent = horizontal_extent(scene_inset);
    const std::int64_t span = extent.span();
    // The span is the divisor below, so at least one whole pixel is required.
    if (span < 1) return fail(std::string(kCloudExtentText));
    out.reserve(kCloudCount);
    std::uint32_t s = kCloudSeed;
    for (std::uint32_t k = 0; k < kCloudCount; ++k) {
        clouds::Cloud c;
        // A draw of 5000 in a span of 640 lands 520 pixels right of the left edge. The next line
        // drops any fraction the inset left.
        const std::int64_t x = extent.left + ((std::int64_t{s % 65536} % span) << 16);
        c.x = whole_pixels(x >> 16);
        const std::uint32_t a = next_scene_random(s);
        const std::uint32_t b = next_scene_random(a);
        // Speed runs from 32768 to 98303; bit 16 of the following draw picks the direction.
        const auto speed = static_cast<std::int32_t>(32768u + a % 65536);
        c.velocity = (b & 0x10000u) == 0 ? speed : -speed;
        // The mask keeps whole pixels from 0 to 127, so y lies between -213 and -86. For k = 1,
        // 141312 is masked to 2 pixels, giving -211.
        c.y = static_cast<std::int32_t>((k * 141312u) & 0x7F0000u) - (213 << 16);
        // Falls by one per cloud, so no two clouds share an order.
        c.order = 0x150000u - k;
        static constexpr std::array<std::array<std::uint32_t, 2>, 3> kClasses{{{204, 5}, {358, 4}, {512, 3}}};
        // Clouds 0 to 10 take the first pair, 11 to 21 the second, 22 to 31 the third. Index 32
        // would read past the table, so kCloudCount must not exceed 32.
        c.class_pair = kClasses[3 * k / 32];
        s = next_scene_random(b);
        out.push_back(c);
    }
    return out;
}

ThemeScene prepare_theme_scene(const resources::ThemeScene& records, const ThemeSceneInputs& inputs) {
    ThemeScene scene;
    const auto* loaded = std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&records);
    if (loaded && *loaded) {
        const resources::ThemeSceneRecords& r = **loaded;
        // May be null, in which case the builders work without palette images. It points into the
        // records, which the caller keeps alive during this call.
        const PaletteSidecar* sidecar = palette_sidecar(r);
        scene.gradient = theme_gradient(bytes_of(r.gradient_bytes), sidecar);
        scene.back = plain_theme_layer(bytes_of(r.back_bytes), sidecar, kBackLayerGroup);
        scene.water = plain_theme_layer(bytes_of(r.layer_bytes), sidecar, kWaterLayerGroup);
        scene.debris = theme_debris(bytes_of(r.debris_bytes), r.debris.profile, sidecar);
        scene.back_flags = r.back.flags;
        scene.water_flags = r.layer.flags;
    } else {
        // A null record pointer carries no text of its own, so it gets a fixed one; otherwise the
        // variant holds the read's failure text, repeated for all four parts.
        const std::string text =
            loaded ? std::string("The theme scene records are unavailable.") : std::get<std::string>(records);
        scene.gradient = fail(text);
        scene.back = fail(text);
        scene.water = fail(text);
        scene.debris = fail(text);
    }
    if (auto details = scene_details(inputs.scene_inset, inputs.waterline)) {
        scene.random_state = details->random_state;
        scene.details = std::move(details->details);
    } else {
        // Failed details leave no final state, so the seed stands in and random_state is set
        // either way.
        scene.random_state = kSceneDetailSeed;
        scene.details = std::unexpected(std::move(details.error()));
    }
    scene.clouds = scene_clouds(inputs.scene_inset, inputs.cloud_flag);
    scene.visual_detail_flag = inputs.detail_present;
    scene.visual_detail_level = inputs.detail_level;
    return scene;
}

}  // namespace kx::client::hotseat_match::presentation
