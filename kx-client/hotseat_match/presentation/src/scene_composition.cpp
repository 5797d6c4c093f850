// The scene composer: colour regions by detail level, the sky gradient,
// debris, clouds, scene children, the water and back bands, the world band
// and the world view, as the list of named steps `compose_scene` runs.
#include "kx/client/hotseat_match/presentation/scene_composition.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"

namespace kx::client::hotseat_match::presentation::environment::scene {
namespace {

constexpr std::int64_t kOne = 65536;

bool fits_word(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}
// The shift rounds towards minus infinity, so -0.5 gives -1 where a division would give 0.
// Positions left of or above the centre therefore step evenly with the others.
std::int32_t floor_pixels(std::int64_t fixed) { return static_cast<std::int32_t>(fixed >> 16); }

// Steps 1 and 2 of a projection for one depth: the factor, not visible, or a failure byte.
std::variant<std::int64_t, NotVisible, std::uint8_t> depth_factor(const ProjectionView& view, std::int32_t depth) {
    // With near = 0 the factor is far / (depth + far): depth 0 gives 65536, or 1.0, a depth equal
    // to far gives 32768, and a negative depth enlarges.
    const std::int64_t d = std::int64_t{depth} + view.far - view.near;
    // Must come before the division, since it also excludes a zero divisor.
    if (d <= 0) return NotVisible{};
    const std::int64_t f = std::int64_t{view.far} * kOne / d;
    if (!fits_word(f)) return std::uint8_t{1};
    // The quotient here is tested for range and then dropped; it can fail the projection but never
    // alters the factor.
    if (view.near != view.far) {
        if (view.far == 0) return std::uint8_t{0};
        if (!fits_word((std::int64_t{depth} + view.far) * kOne / view.far)) return std::uint8_t{1};
    }
    return f;
}

// Rounds a 16.16 value to the nearest whole pixel, halves upwards: 0x18000 becomes 0x20000 and
// 0x17FFF becomes 0x10000. The sum is 64-bit so that values near the upper limit do not overflow.
std::int64_t rounded_pixel(std::int32_t v) { return (std::int64_t{v} + 0x8000) & ~std::int64_t{0xFFFF}; }

// The colour mode of a device palette index.
std::uint8_t colour_mode(std::uint8_t index) {
    // Zero has to be tested first, because it would otherwise fall in the range up to 105.
    return index == 0 || index >= 250 ? 0 : index <= 105 ? 1 : index <= 137 ? 2 : 3;
}

struct RegionColour {
    std::array<std::uint8_t, 3> rgb{};
    // 255 marks a colour with no known palette slot; colour_mode returns 0 to 3 and so cannot
    // produce it.
    std::uint8_t mode = 255;
};

// Step 6 for one colour word of `group`.
std::expected<RegionColour, std::string> word_colour(std::uint32_t word, std::uint32_t group,
                                                     const PaletteSidecar* sidecar) {
    // The low bit chooses the form of the word. When set, bits 8 to 15 are a global palette index,
    // so 0x0501 names index 5. When clear, the upper three bytes are the colour itself.
    if ((word & 1) != 0) {
        const auto index = static_cast<std::uint8_t>(word >> 8);
        if (sidecar && sidecar->globals[index]) {
            const Rgb& c = *sidecar->globals[index];
            return RegionColour{{c.red, c.green, c.blue}, colour_mode(index)};
        }
        // Index 0 has a fallback of black; other unresolved indices are errors.
        if (index == 0) return RegionColour{{0, 0, 0}, 0};
        return fail(fmt::format(
            "Selected theme uses unresolved global color index {}; no RGB substitute was installed.", index));
    }
    // Red is the lowest of the three bytes: 0x30201000 gives red 0x10, green 0x20 and blue 0x30.
    const std::array<std::uint8_t, 3> rgb{static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16),
                                          static_cast<std::uint8_t>(word >> 24)};
    // Without a sidecar a literal colour is still usable; just its mode stays unknown. Below, the
    // group is one-based, so 0 must not be passed.
    if (!sidecar) return RegionColour{rgb, 255};
    // The first slot of the group, in registration order, with this colour.
    const formats::PaletteRegistry& registry = sidecar->groups[group - 1];
    // One colour may sit in several slots with different modes, so the search order decides which
    // mode the region gets.
    for (const std::uint8_t slot : registry.order())
        if (registry.slots()[slot].color == formats::PaletteColor{rgb[0], rgb[1], rgb[2]})
            return RegionColour{rgb, colour_mode(slot)};
    return RegionColour{rgb, 255};
}

struct Region {
    std::int32_t source;  // a gradient identity, or -8 black, -10 the water colour
    std::int32_t rank;
    // Left, top, right and bottom in whole world pixels, not 16.16.
    std::array<std::int32_t, 4> rect;
};
constexpr std::int32_t kBlack = -8, kWater = -10;

// Step 5: the colour regions of a detail level.
std::vector<Region> colour_regions(std::uint32_t level, std::int32_t l, std::int32_t t, std::int32_t w, std::size_t n) {
    // The right edge mirrors the left margin about the world. With l = -100 the area runs from
    // -100 to kWorldWidth + 100. A positive l turns the black side rectangles inside out, and
    // add_regions then records them as hidden.
    const std::int32_t r = kWorldWidth - l;
    std::vector<Region> out;
    // Low detail has no sky, so black fills the areas left of, right of and above the world.
    if (level <= 1) {
        out.push_back({kBlack, 0x170000, {l, t, 0, 700}});
        out.push_back({kBlack, 0x170000, {kWorldWidth, t, r, 700}});
        out.push_back({kBlack, 0x170000, {0, t, kWorldWidth, 0}});
    }
    if (level == 0) out.push_back({kWater, 0x130000, {l, w - 4, r, w + 860}});
    // The water is split at w + 40 into two ranks; the halves share that edge and leave no gap.
    if (level == 1) {
        out.push_back({kWater, 0x20001, {l, w - 4, r, w + 40}});
        out.push_back({kWater, 0x130000, {l, w + 40, r, w + 860}});
    }
    if (level == 2) {
        // Needs n above zero, which compose_scene checks. The division drops the remainder: n = 20
        // gives stripes of 45 pixels, running from -256 to 644.
        const auto h = static_cast<std::int32_t>(916 / n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::int32_t>(i);
            out.push_back({k, 0x170000, {l, -256 + k * h, r, -256 + (k + 1) * h}});
        }
        // Continues the first stripe's colour upwards from -256 to the top of the area.
        out.push_back({0, 0x170001, {l, t, r, -256}});
    }
    // From level 3 the sky gradient replaces the stripes. This fill reaches to -240, below the
    // -256 at which add_gradient projects the sky, because that projection uses depth 4 and shifts
    // slightly against depth 0.
    if (level >= 3) out.push_back({0, 0x16FC18, {l, t, r, -240}});
    // The first two strips overlap by four pixels, from w - 4 to w, at different ranks.
    if (level >= 2) {
        out.push_back({kWater, 0x160004, {l, w - 44, r, w}});
        out.push_back({kWater, 0x20001, {l, w - 4, r, w + 40}});
        out.push_back({kWater, 0x130000, {l, w + 40, r, w + 860}});
    }
    return out;
}

struct BandSlot {
    std::int32_t rank;
    std::int32_t y_from_water;  // added to the waterline, unless `fixed`
    bool fixed;
    // Whole pixels, scaled to 16.16 in add_bands; negative depths are magnified.
    std::int32_t depth;
    std::uint8_t selector;  // 0 water, 1 back
    std::uint32_t phase_offset;
    bool frame_phase;
    std::uint32_t min_level;
};
// The five water rows step 20 pixels in both height and depth: -44 at depth 30 down to 36 at depth
// -50, so nearer rows sit lower. Their phase offsets are multiples of a fifth of 65536, which
// keeps the rows out of step with each other. Two of them need level 2, and the back band needs
// level 5.
constexpr BandSlot kBandSlots[] = {
    {0x1FFFE, 36, false, -50, 0, 0x999A, true, 0},  {0x1FFFF, 16, false, -30, 0, 0xCCCD, true, 0},
    {0x20000, -4, false, -10, 0, 0, true, 0},       {0x160001, -24, false, 10, 0, 0x3333, true, 2},
    {0x160002, -44, false, 30, 0, 0x6666, true, 2}, {0x160013, 572, true, 50, 1, 0, false, 5},
};

// The composition in progress; its lists replace the frame's only on success.
struct Composer {
    const ThemeScene& scene;
    const ProjectionView view;
    const std::int32_t width, height;
    const PaletteSidecar* sidecar;
    SceneFrame frame;
    SceneComposition out;
    // Kept as separate lists because the steps run in a different order from the one in which the
    // draws are finally joined.
    std::vector<ScenePreparedDraw> bands, gradient, regions, debris, clouds;

    // Returns an index rather than a pointer, since later pushes may move the layers.
    std::uint32_t push(SceneLayer layer) {
        frame.layers.push_back(layer);
        return static_cast<std::uint32_t>(frame.layers.size() - 1);
    }
    static ScenePreparedDraw layer_draw(std::uint32_t index, std::uint32_t size, std::int32_t rank) {
        return {1, index, {size, size}, rank};
    }
    // An element that cannot be seen still gets a draw entry with its size and rank, but no layer;
    // the index 0 does not refer to one.
    static ScenePreparedDraw hidden_draw(std::uint32_t size, std::int32_t rank) { return {2, 0, {size, size}, rank}; }

    // A visible point element: its whole-pixel screen position, 16.16.
    std::array<std::int32_t, 2> at(const Projected& p) const {
        // The fraction is dropped before the centre is added. With width 641 and p.x at -0.5, the
        // result is 320 - 1 = 319, stored as 319 * 65536.
        return {(width / 2 + floor_pixels(p.x)) * 65536, (height / 2 + floor_pixels(p.y)) * 65536};
    }

    // Adds one draw per region, visible or not, and stops at the first colour or projection
    // failure. The group number passed to word_colour is 3 for gradient colours, 1 for black and 2
    // for water.
    std::expected<void, std::string> add_regions(std::uint32_t level, const SceneCompositionInputs& in,
                                                 std::span<const std::uint32_t> gradient_words,
                                                 std::uint32_t water_word) {
        const std::int32_t l = floor_pixels(in.margin), t = floor_pixels(in.top);
        for (const Region& region : colour_regions(level, l, t, in.waterline, gradient_words.size())) {
            RegionColour colour;
            if (region.source >= 0) {
                if (static_cast<std::size_t>(region.source) >= gradient_words.size())
                    return fail("The scene gradient identity is unavailable.");
                auto c = word_colour(gradient_words[static_cast<std::size_t>(region.source)], 3, sidecar);
                if (!c) return std::unexpected(std::move(c.error()));
                colour = *c;
            } else if (region.source == kBlack) {
                // Word 0 has its low bit clear, so it is literal black; the palette group affects
                // just the mode.
                auto c = word_colour(0, 1, sidecar);
                if (!c) return std::unexpected(std::move(c.error()));
                colour = *c;
            } else if (region.source == kWater) {
                auto c = word_colour(water_word, 2, sidecar);
                if (!c) return std::unexpected(std::move(c.error()));
                colour = *c;
            } else {
                return fail("Unbound shared scene color.");
            }
            std::array<std::int32_t, 4> r{};
            // Passes 0 and 1 project the top left corner, passes 2 and 3 the bottom right. Even
            // passes keep x and odd passes keep y.
            for (std::size_t k = 0; k < 4; ++k) {
                const Projection p =
                    project_pixel_point(view, region.rect[k & 2 ? 2 : 0], region.rect[k & 2 ? 3 : 1], 0);
                if (const auto* failure = std::get_if<std::uint8_t>(&p)) return fail(fixed_division_text(*failure));
                // Relies on depth 0 being visible, which holds while the view's far exceeds its
                // near; otherwise this get throws.
                const auto& q = std::get<Projected>(p);
                // The projected values are already whole pixels, so the centre is added without
                // another shift.
                r[k] = (k % 2 == 0 ? width / 2 + q.x : height / 2 + q.y);
            }
            const std::array<std::int32_t, 4> rect{r[0], r[1], r[2], r[3]};
            const bool visible = rect[0] < width && rect[1] < height && rect[2] > 0 && rect[3] > 0;
            const std::array<std::int32_t, 4> clipped{std::max(rect[0], 0), std::max(rect[1], 0),
                                                      std::min(rect[2], width), std::min(rect[3], height)};
            // The second half of the test also rejects rectangles that are empty or inverted
            // before clipping.
            if (visible && clipped[0] < clipped[2] && clipped[1] < clipped[3]) {
                SceneLayer layer;
                layer.variant = 0;
                for (std::size_t k = 0; k < 4; ++k) layer.rect[k] = clipped[k] * 65536;
                layer.rgb = colour.rgb;
                layer.colour_mode = colour.mode;
                regions.push_back(layer_draw(push(layer), 32, region.rank));
            } else {
                regions.push_back(hidden_draw(32, region.rank));
            }
        }
        return {};
    }

    // Projects just the top row of the sky, at world y -256 and depth 4. The gradient's own error
    // is looked at after the visibility test, so an unavailable gradient does not matter while it
    // is hidden.
    std::expected<void, std::string> add_gradient() {
        const Projection p = project_y(view, -256 * 65536, 4 * 65536, 0);
        if (const auto* failure = std::get_if<std::uint8_t>(&p)) return fail(fixed_division_text(*failure));
        if (std::holds_alternative<NotVisible>(p)) {
            gradient.push_back(hidden_draw(36, kGradientSceneRank));
            return {};
        }
        if (!scene.gradient) return std::unexpected(scene.gradient.error());
        SceneLayer layer;
        layer.variant = 1;
        // The row is negative when the sky starts above the screen, and the cast then wraps: -10
        // is stored as 0xFFFFFFF6.
        layer.gradient = static_cast<std::uint32_t>(height / 2 + std::get<Projected>(p).y);
        gradient.push_back(layer_draw(push(layer), 36, kGradientSceneRank));
        return {};
    }

    // Steps 9 to 11: a point element at its 16.16 world position.
    std::expected<std::optional<std::uint32_t>, std::string> add_point(std::uint8_t variant, std::int32_t x,
                                                                       std::int32_t y, std::uint32_t sprite,
                                                                       std::int32_t phase) {
        // World positions lose their fraction here and project_point rounds the camera, so at
        // depth 0 the difference is whole pixels and elements do not jitter against each other.
        // Sprite and phase pass through the projection unchanged as its two words.
        const Projection p =
            project_point(view, 0, x & ~0xFFFF, y & ~0xFFFF, 0, 0, sprite, static_cast<std::uint32_t>(phase));
        if (const auto* failure = std::get_if<std::uint8_t>(&p)) return fail(fixed_division_text(*failure));
        // An empty optional tells the caller to add a hidden draw; it is not an error.
        if (std::holds_alternative<NotVisible>(p)) return std::nullopt;
        const auto& q = std::get<Projected>(p);
        SceneLayer layer;
        layer.variant = variant;
        const auto xy = at(q);
        layer.x = xy[0];
        layer.y = xy[1];
        layer.sprite = q.word_a;
        layer.phase = static_cast<std::int32_t>(q.word_b);
        return push(layer);
    }

    std::expected<void, std::string> add_bands(std::uint32_t level, const SceneCompositionInputs& in) {
        for (const BandSlot& slot : kBandSlots) {
            if (level < slot.min_level) continue;
            const std::int32_t y = slot.fixed ? slot.y_from_water : in.waterline + slot.y_from_water;
            // Flag 1 applies the slot's depth to x alone, while y is projected at depth 0. Bands
            // thus slide sideways at their own rate as the camera moves but stay level with the
            // waterline.
            const Projection p = project_point(view, 1, 960 * 65536, y * 65536, 0, slot.depth * 65536, 0, 0);
            if (const auto* failure = std::get_if<std::uint8_t>(&p)) return fail(fixed_division_text(*failure));
            if (std::holds_alternative<NotVisible>(p)) {
                bands.push_back(hidden_draw(36, slot.rank));
                continue;
            }
            const auto& layer_frames = slot.selector == 1 ? scene.back : scene.water;
            // Checked after the level and visibility tests, so missing back frames fail the
            // composition just when the back band is wanted.
            if (!layer_frames) return std::unexpected(layer_frames.error());
            const std::uint16_t flags = slot.selector == 1 ? scene.back_flags : scene.water_flags;
            // The phase wraps at 65536: frame 0x8000 with offset 0x999A gives 0x199A.
            const auto phase =
                static_cast<std::int32_t>(slot.frame_phase ? (in.frame + slot.phase_offset) & 0xFFFF : 0);
            const auto xy = at(std::get<Projected>(p));
            auto band = build_plain_band(*layer_frames, flags, {xy[0] >> 16, xy[1] >> 16}, phase,
                                         kBandRepeat | slot.selector, {0, 0, width, height});
            if (!band) return std::unexpected(std::move(band.error()));
            frame.bands.push_back(std::move(*band));
            SceneLayer layer;
            layer.variant = 3;
            layer.selector = slot.selector;
            layer.x = xy[0];
            layer.y = xy[1];
            layer.phase = phase;
            // An index into the frame's bands, so the band has to be stored before this line.
            layer.band = static_cast<std::uint32_t>(frame.bands.size() - 1);
            bands.push_back(layer_draw(push(layer), 36, slot.rank));
        }
        return {};
    }
};

}  // namespace

std::string_view fixed_division_text(std::uint8_t failure) {
    return failure == 0 ? "fixed division denominator is zero" : "fixed division quotient exceeds a signed word";
}

Projection project_point(const ProjectionView& view, std::uint32_t flags, std::int32_t x, std::int32_t y,
                         std::int32_t depth_a, std::int32_t depth_b, std::uint32_t word_a, std::uint32_t word_b) {
    const auto a = depth_factor(view, depth_a);
    if (const auto* failure = std::get_if<std::uint8_t>(&a)) return *failure;
    if (std::holds_alternative<NotVisible>(a)) return NotVisible{};
    // Both axes start with the factor of depth_a. Bit 0 of the flags gives x the factor of depth_b
    // and bit 1 does the same for y. With flags 0, depth_b is not evaluated and cannot fail the
    // call.
    std::int64_t fx = std::get<std::int64_t>(a), fy = fx;
    if (flags != 0) {
        const auto b = depth_factor(view, depth_b);
        if (const auto* failure = std::get_if<std::uint8_t>(&b)) return *failure;
        if (std::holds_alternative<NotVisible>(b)) return NotVisible{};
        if (flags & 2) fy = std::get<std::int64_t>(b);
        if (flags & 1) fx = std::get<std::int64_t>(b);
    }
    // Widened to 64 bits because the difference of two 32-bit positions may not fit in 32.
    const std::int64_t dx = std::int64_t{x} - rounded_pixel(view.camera_x);
    const std::int64_t dy = std::int64_t{y} - rounded_pixel(view.camera_y);
    // The product of two 16.16 values has 32 fraction bits, and the shift restores 16. A factor of
    // 32768 with dx = 100 pixels gives 50 pixels.
    return Projected{static_cast<std::int32_t>((fx * dx) >> 16), static_cast<std::int32_t>((fy * dy) >> 16), word_a,
                     word_b};
}

// Takes and returns whole pixels, so callers must not shift the result again.
Projection project_pixel_point(const ProjectionView& view, std::int32_t x, std::int32_t y, std::int32_t depth) {
    const std::int64_t fixed_depth = std::int64_t{depth} * kOne;
    // Inputs must lie within -32768 to 32767. A value of 32768 would leave the signed 16.16 range
    // and gives failure 1 before any narrowing.
    if (!fits_word(fixed_depth)) return std::uint8_t{1};
    const std::int64_t fx = std::int64_t{x} * kOne, fy = std::int64_t{y} * kOne;
    if (!fits_word(fx) || !fits_word(fy)) return std::uint8_t{1};
    Projection p = project_point(view, 0, static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy),
                                 static_cast<std::int32_t>(fixed_depth), 0, 0, 0);
    if (auto* q = std::get_if<Projected>(&p)) {
        q->x = floor_pixels(q->x);
        q->y = floor_pixels(q->y);
    }
    return p;
}

Projection project_y(const ProjectionView& view, std::int32_t y, std::int32_t depth, std::uint32_t word) {
    // The camera's own x stands in for the unused coordinate, and the x result is cleared below.
    Projection p = project_point(view, 0, view.camera_x, y, depth, 0, word, 0);
    if (auto* q = std::get_if<Projected>(&p)) {
        q->x = 0;
        q->y = floor_pixels(q->y);
    }
    return p;
}

// Intersects a world-wide strip with the viewport; an empty strip or intersection gives no band.
std::optional<SceneBand> scene_band(std::array<std::int32_t, 2> origin, std::int32_t width, std::int32_t height,
                                    std::int32_t band_height, std::uint8_t mode) {
    const std::int32_t h = std::min(band_height, 696);
    if (h <= 0) return std::nullopt;
    // 64-bit sums keep a far-off origin from overflowing when the width or height is added.
    const std::int64_t x0 = origin[0], y0 = origin[1], x1 = x0 + kWorldWidth, y1 = y0 + h;
    const std::int64_t vx0 = std::max<std::int64_t>(x0, 0), vy0 = std::max<std::int64_t>(y0, 0);
    const std::int64_t vx1 = std::min<std::int64_t>(x1, width), vy1 = std::min<std::int64_t>(y1, height);
    if (vx0 >= vx1 || vy0 >= vy1) return std::nullopt;
    const auto i32 = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    // The first rectangle is in screen pixels, the second is the same area measured from the
    // band's origin. With origin (-100, 50), viewport 800 by 600, band height 700 and a world
    // reaching past the right edge, they are {0, 50, 800, 600} and {100, 0, 900, 550}.
    return SceneBand{
        {i32(vx0), i32(vy0), i32(vx1), i32(vy1)}, {i32(vx0 - x0), i32(vy0 - y0), i32(vx1 - x0), i32(vy1 - y0)}, mode};
}

// Returns true with both outputs replaced, or false with both reset when visuals are minimal. On
// an error neither output is touched, so the previous frame stays usable.
std::expected<bool, std::string> compose_scene(const ThemeScene& scene, const resources::ThemeScene& records,
                                               const engine::MatchCore& core, const SceneCompositionInputs& in,
                                               SceneFrame& frame_state, SceneComposition& result) {
    // Step 1: minimal visuals compose nothing.
    if (scene.visual_detail_flag != 1) {
        frame_state = SceneFrame{};
        result = SceneComposition{};
        return false;
    }
    // Steps 2 and 3: the scale and the logical viewport.
    if (!std::isfinite(in.ratio) || !std::isnormal(in.ratio) || in.ratio <= 0.0) return fail(kInvalidScaleText);
    // Rounding up covers a partial last pixel: a canvas of 1000 at ratio 1.5 becomes 667 logical
    // pixels.
    const double vw = std::ceil(in.canvas_width / in.ratio), vh = std::ceil(in.canvas_height / in.ratio);
    // The negated range test also rejects NaN, and it must precede the casts to 32-bit integers.
    if (!(vw >= 1.0 && vw <= kViewportMaxPixels && vh >= 1.0 && vh <= kViewportMaxPixels)) return fail(kViewportText);
    const auto width = static_cast<std::int32_t>(vw), height = static_cast<std::int32_t>(vh);

    // Step 4: the scene records and their gradient colours.
    const auto* loaded = std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&records);
    if (!loaded) return fail(std::get<std::string>(records));
    if (!*loaded) return fail("The theme scene records are unavailable.");
    // The result is null when the palette is absent or of another type, which leaves the colour
    // list empty.
    const auto* palette = dynamic_cast<const ScenePalette*>((*loaded)->scene_palette.get());
    const std::vector<std::uint32_t> gradient_words =
        palette ? palette->gradient_words() : std::vector<std::uint32_t>{};
    // This also guards against a null palette, which is dereferenced for the water colour below,
    // and keeps the stripe division in colour_regions away from zero.
    if (gradient_words.empty() || gradient_words.size() > 20)
        return fail("The prepared scene gradient requires one to twenty retained colors.");
    const std::uint32_t level = std::min<std::uint32_t>(scene.visual_detail_level, 5);

    // The initialisers follow the member order of Composer, so the two must change together. The
    // scene is held by reference and the sidecar by pointer; both have to outlive the composer.
    Composer c{scene,
               {in.camera_x, in.camera_y, 0, kSceneFar},
               width,
               height,
               palette_sidecar(**loaded),
               {},
               {},
               {},
               {},
               {},
               {},
               {}};
    // Steps 5 to 7: colour regions.
    if (auto r = c.add_regions(level, in, gradient_words, palette->water_word()); !r) return std::unexpected(r.error());
    // Step 8: the sky gradient.
    if (level >= 3)
        if (auto g = c.add_gradient(); !g) return std::unexpected(g.error());
    // Step 9: debris.
    if (level >= 4) {
        if (!scene.details) return std::unexpected(scene.details.error());
        for (std::size_t k = 0; k < scene.details->size(); ++k) {
            const detail::DetailInstance& d = (*scene.details)[k];
            auto added = c.add_point(2, d.x, d.y, kDebrisResource, static_cast<std::int32_t>(d.zero_c));
            if (!added) return std::unexpected(added.error());
            // Ranks count down from 0x16FFFF, so each piece of debris gets its own and later ones
            // rank lower.
            const std::int32_t rank = 0x16FFFF - static_cast<std::int32_t>(k);
            c.debris.push_back(*added ? Composer::layer_draw(**added, 36, rank) : Composer::hidden_draw(36, rank));
        }
    }
    // Step 10: clouds.
    if (level >= 5) {
        if (!scene.clouds) return std::unexpected(scene.clouds.error());
        for (const clouds::Cloud& cloud : *scene.clouds) {
            auto added = c.add_point(4, cloud.x, cloud.y, cloud.class_pair[1], static_cast<std::int32_t>(cloud.zero));
            if (!added) return std::unexpected(added.error());
            const auto rank = static_cast<std::int32_t>(cloud.order);
            c.clouds.push_back(*added ? Composer::layer_draw(**added, 36, rank) : Composer::hidden_draw(36, rank));
        }
    }
    // Step 11: scene children.
    const auto& children = core.state.environment.scene_tasks.children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const engine::SceneChild& child = children[i];
        // Children in these two states leave no trace at all, unlike invisible ones, which are
        // still admitted with a hidden draw.
        if (child.state == 255 || child.state == 2) continue;
        auto added =
            c.add_point(4, child.emission[0], child.emission[1], static_cast<std::uint32_t>(child.sprite), child.zero);
        if (!added) return std::unexpected(added.error());
        // Children go to the admissions, apart from the draws, under their index in the full list,
        // so skipped children leave gaps in the numbering.
        c.out.admissions.push_back(
            {static_cast<std::uint32_t>(i), child.order,
             *added ? Composer::layer_draw(**added, 36, kSceneChildRank) : Composer::hidden_draw(36, kSceneChildRank)});
    }
    // Step 12: the band slots.
    if (auto b = c.add_bands(level, in); !b) return std::unexpected(b.error());
    // Step 13: the world band.
    const Projection origin = project_pixel_point(c.view, 0, 0, 0);
    if (const auto* failure = std::get_if<std::uint8_t>(&origin)) return fail(fixed_division_text(*failure));
    // When the origin is not visible the band keeps its default and the composition still
    // succeeds. The strip starts at world y 0 and has the waterline as its height, which
    // scene_band caps.
    if (const auto* o = std::get_if<Projected>(&origin))
        c.frame.band =
            scene_band({width / 2 + o->x, height / 2 + o->y}, width, height, in.waterline, level >= 2 ? 1 : 0);
    // Step 14: the prepared draws in their order.
    c.out.draws.push_back({0, 0, {36, 36}, kTerrainSceneRank});
    // The terrain entry comes first, then these lists in this order. No sorting by rank takes
    // place here.
    for (const auto* list : {&c.bands, &c.gradient, &c.regions, &c.debris, &c.clouds})
        c.out.draws.insert(c.out.draws.end(), list->begin(), list->end());
    // Step 15: the world view.
    SceneWorldView& v = c.frame.world_view;
    v.kind = 1;
    v.width = width;
    v.height = height;
    v.scale = in.ratio;
    // Centres the scaled viewport on the canvas, since rounding up can make it slightly larger.
    // For 667 pixels at ratio 1.5 the width is 1000.5, so on a canvas of 1000 the base lies 0.25
    // to the left of the canvas edge.
    v.base = {in.canvas_x + in.canvas_width / 2.0 - width / 2.0 * in.ratio,
              in.canvas_y + in.canvas_height / 2.0 - height / 2.0 * in.ratio};
    v.origin_x = in.camera_x;
    v.origin_y = in.camera_y;
    v.near = 0;
    v.far = kSceneFar;
    // Handed over after the last step that can fail, which is what keeps the old frame intact on
    // an error.
    frame_state = std::move(c.frame);
    result = std::move(c.out);
    return true;
}

}  // namespace kx::client::hotseat_match::presentation::environment::scene
