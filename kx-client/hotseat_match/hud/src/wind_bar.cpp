// The wind bar: a black box with a white frame and centre line, and a strip
// of the wind artwork growing from the centre towards the wind's side,
// scrolled by the wind's phase. The darkened artwork is kept as a texture
// per direction in the UI memory and rebuilt only when the artwork or the
// palette levels change.
#include <algorithm>
#include <array>
#include <variant>

#include <fmt/format.h>

#include "hud_painter.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

// A cached texture is valid for one pair of inputs: the artwork's digest and the two shade levels
// it was darkened with. A mismatch in either makes wind_texture rebuild the pixels.
struct WindTexture {
    ui::TextureHandle texture;
    base::Sha256Digest source{};
    std::array<std::int32_t, 2> levels{};
};

// start, width and outer are pixel columns of the box, while step is a column offset into the
// artwork. direction picks the artwork slot and the cache entry: 0 is left, 1 is right.
struct Strip {
    std::uint8_t direction = 0;
    int start = 0, width = 0, step = 0, outer = 0;
};

// The box picture: 0 unpainted, 1 black, 2 white.
std::uint8_t wind_box_cell(int r, int c) {
    if (r == 0 || r == 16) return c == 0 || c == 150 ? 0 : 2;
    // Two white cells at either end of these rows, with the unpainted corners of the outer rows,
    // round off the frame.
    if (r == 1 || r == 15) return c <= 1 || c == 75 || c >= 149 ? 2 : 1;
    return c == 0 || c == 75 || c == 150 ? 2 : 1;
}

std::optional<Strip> wind_strip(const SceneWind& wind) {
    // The product is taken in 64 bits so a large wind cannot overflow before the clamp. A wind of
    // 21846 gives 65538 and saturates at 65536, so stronger winds draw the same full strip.
    const std::int64_t c = std::clamp<std::int64_t>(std::int64_t{wind.wind} * 3, -65536, 65536);
    // The shift rounds down, so a wind of -1 already gives k = -1, whereas the division below
    // truncates towards zero: k = -147 gives w = -73 and k = 147 gives w = 73.
    const std::int64_t k = (c * 147) >> 16;
    const int w = static_cast<int>(k / 2);
    // Bits 13 to 15 of the phase give a step of 0 to 7, which advances once per 8192 phase units
    // and then repeats.
    const int p = (wind.phase >> 13) & 7;
    // At full left wind w = -73, so the strip covers columns 2 to 73 and leaves column 74 black
    // beside the centre line. A k from -3 to 5 gives no strip.
    if (k < -3) return Strip{0, 75 + w, -w - 1, p, 75 + w};
    // At full right wind the strip covers columns 77 to 148. p ^ 7 equals 7 - p, which reverses
    // the scroll, so the stripes run outwards from the centre on both sides as the phase grows.
    if (k >= 6) return Strip{1, 77, w - 1, p ^ 7, 75 + w};
    return std::nullopt;
}

// The artwork's texture, darkened with the frame's levels.
ui::TextureHandle wind_texture(const HudPainter& h, std::uint8_t direction, const resources::ArtImage& art) {
    const ui::Context& ctx = h.ui.ctx();
    const ui::Id key = ui::Id::from_text_and_byte(kWindCacheKey, direction);
    std::optional<WindTexture> cached;
    // The entry is copied out so that the access to the UI memory has ended before the texture
    // work below starts.
    ctx.with_typed_values([&](ui::TypedValues& values) { cached = values.get_value<WindTexture>(key); });
    const std::array<std::int32_t, 2> levels{h.shade.fade, h.shade.whiteout};
    if (cached && cached->source == art.digest && cached->levels == levels) return cached->texture;

    // Darkening starts from a fresh copy of the artwork at each rebuild. Working on already
    // darkened pixels would add one fade on top of another.
    std::vector<std::uint8_t> rgba = art.rgba;
    // The bound i + 3 < size leaves an incomplete last pixel alone and copes with an empty buffer.
    // The alpha byte is not changed.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const ui::Color32 d = h.shade.darken(ui::Color32::from_rgb(rgba[i], rgba[i + 1], rgba[i + 2]));
        rgba[i] = d.r;
        rgba[i + 1] = d.g;
        rgba[i + 2] = d.b;
    }
    ui::ColorImage image = ui::ColorImage::from_rgba_unmultiplied({art.width, art.height}, rgba);
    std::optional<ui::TextureHandle> texture;
    // When just the levels changed, the pixels are replaced behind the same handle, so a running
    // fade does not create a new texture for each level. Other artwork gets a new texture.
    if (cached && cached->source == art.digest) {
        presentation::replace_texture(cached->texture, std::move(image), presentation::kSharpSampling);
        texture = cached->texture;
    } else {
        cached.reset();
        texture = presentation::upload_presentation_texture(ctx, fmt::format("original-wind-{}", direction == 1),
                                                            ui::ImageData(std::move(image)),
                                                            presentation::kSharpSampling);
    }
    const WindTexture entry{*texture, art.digest, levels};
    // The entry is stored after a replacement too. With the old levels left in place, the next
    // frame would miss the cache and rebuild again.
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(key, entry); });
    return entry.texture;
}

// Returns nothing on success, otherwise the reason the strip was not drawn, which paint_wind_bar
// appends to the node's description.
std::optional<std::string> paint_strip(const HudPainter& h, ui::Pos2 box, const Strip& s) {
    const resources::ArtImage* art = nullptr;
    const std::string* note = nullptr;
    if (h.resources.art) {
        const auto& slot = h.resources.art->wind[s.direction];
        // The slot holds one alternative at a time, so at most one of art and note is set. With
        // neither, the general text is returned.
        art = std::get_if<resources::ArtImage>(&slot);
        note = std::get_if<std::string>(&slot);
    }
    if (!art) return note ? *note : std::string(kWindArtworkText);
    // The window read from the artwork starts at step and is width columns wide. The widest strip
    // is 72 and the largest step 7, so artwork 79 columns wide serves any wind and phase.
    if (s.width + s.step > art->width || art->height < 13) return std::string(kWindCropText);
    const ui::TextureHandle texture = wind_texture(h, s.direction, *art);
    const float aw = art->width, ah = art->height;
    h.painter.image(texture.id(),
                    ui::Rect{{box.x + static_cast<float>(s.start), box.y + 2.0f},
                             {box.x + static_cast<float>(s.start + s.width), box.y + 15.0f}},
                    ui::Rect{{static_cast<float>(s.step) / aw, 0.0f},
                             {static_cast<float>(s.step + s.width) / aw, 13.0f / ah}},
                    ui::Color32::kWhite);
    const ui::Color32 black = h.shade.darken(ui::Color32::kBlack);
    // The outermost pixel of the strip's top and bottom rows is blackened after the image is
    // drawn, which rounds its outer end.
    for (const int row : {2, 14})
        h.painter.rect_filled(ui::Rect::from_min_size({box.x + static_cast<float>(s.outer), box.y + static_cast<float>(row)},
                                                      {1, 1}),
                              {}, black);
    return std::nullopt;
}

}  // namespace

void paint_wind_bar(const HudPainter& h, const HudBaselineModel& m, const SceneWind& wind) {
    const auto word = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        std::int64_t{17072128} - std::int64_t{32} * std::int64_t{wind.visibility}));  // 260.5 × 65536 − 32 × v
    // For a HUD bottom of 480, visibility 0 gives 260 and puts the box at y = 492, below the HUD.
    // Visibility 65536 gives 228 and y = 460.
    const ui::Pos2 box{h.hud.max.x - 160.0f, h.hud.max.y - 480.0f + 232.0f + static_cast<float>(word >> 16)};
    // The order follows the cell values of wind_box_cell, so index 0 is a filler for unpainted
    // cells.
    const std::array<ui::Color32, 3> colours{ui::Color32::kBlack, h.shade.darken(ui::Color32::kBlack), h.white};
    static const std::vector<CellRun> runs = cell_runs(151, 17, wind_box_cell);
    paint_cell_runs(h.painter, box, runs, colours);
    std::optional<std::string> failure;
    if (const auto strip = wind_strip(wind)) failure = paint_strip(h, box, *strip);

    static constexpr std::array<std::string_view, 3> kSides{"Left", "Calm", "Right"};
    const ui::Id id = ui::Id::with_text(h.ui.id(), "match-baseline", "wind");
    // The label comes from the model's sign class and the strip from the scene's wind. A wind of
    // -5 has k = -1 and draws no strip, yet its class can still read "Left".
    hud_widget(h.ui, id, ui::Rect::from_min_size(box, {151, 17}),
               fmt::format("Wind: {}", kSides[m.wind_sign_class == 0 ? 0 : m.wind_sign_class == 2 ? 2 : 1]));
    edit_node(h.ui, id, std::nullopt,
              fmt::format("Observed scene wind: {}; phase {}; visibility {}. Original source stripes, recovered RGB "
                          "roles and saved receiver-prefix placement; later native bitmap flags and clipping remain "
                          "unproved.{}",
                          wind.wind, wind.phase, wind.visibility, failure ? " " + *failure : std::string()));
}

}  // namespace kx::client::hotseat_match::hud
