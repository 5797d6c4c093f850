// What the weapon palette adds to a frame: 48 weapons in twelve rows with
// their icons and captions painted from warm glyph textures, beside the
// same frame without the palette.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/hud/weapon_palette.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace hud = kx::client::hotseat_match::hud;
namespace presentation = kx::client::hotseat_match::presentation;
namespace ui = kx::ui;

// Codes 33 to 126 all map to the same solid glyph, so captions differ in length but not in shape.
// The space in "Weapon 12" has no entry.
kx::formats::BitmapFont printable() {
    kx::formats::BitmapFont f;
    f.height = 8;
    // One byte per pixel: 5 × 8 = 40, so the vector's length must change with the glyph's size.
    f.glyphs.push_back({0, 0, 5, 8, std::vector<std::uint8_t>(40, 1)});
    for (int c = 33; c < 127; ++c) f.char_map[static_cast<std::size_t>(c)] = 1;
    f.palette = {255, 255, 255};
    return f;
}

class Match final : public hud::PaletteMatch {
public:
    kx::formats::BitmapFont font = printable();
    std::vector<std::uint8_t> icon = std::vector<std::uint8_t>(24 * 24 * 4, 128);
    std::optional<std::int32_t> weapon_delay(std::uint8_t) const override { return 0; }
    // Every slot gets the same 24 × 24 pixels, four bytes each; only the slot number passed along
    // tells the icons apart.
    std::optional<hud::PaletteIcon> weapon_icon_variant(std::uint8_t slot, bool) const override {
        return hud::PaletteIcon{24, 24, icon, slot};
    }
    // Maps the caption's bytes to glyphs, then paints them about the centre of the rectangle and
    // returns the painted width. A failure in either step goes back to the palette as the error
    // text.
    std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter, std::uint8_t role,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                ui::Rect rect) override {
        auto run = presentation::map_font_glyphs(font, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                        bytes.size()));
        if (!run) return std::unexpected(run.error());
        auto painted = presentation::paint_prepared_glyphs(painter, font, role, *run, font.palette, rect.center(), 1.0f);
        if (!painted) return std::unexpected(painted.error());
        return painted->width();
    }
};

ui::RawInput screen() {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 720}};
    return raw;
}

void palette_frame(benchmark::State& state) {
    const bool with_palette = state.range(0) != 0;
    Match match;
    std::vector<hud::PaletteEntry> entries;
    for (std::uint8_t s = 1; s <= 48; ++s) entries.push_back({"Weapon " + std::to_string(s), 5, true, s});
    hud::PaletteState palette;
    palette.selection = 1;
    // The context outlives the frames, so what the untimed call before the loop prepares is there
    // for the measured ones.
    ui::Context ctx;
    const auto frame = [&] {
        return ctx.run_ui(screen(), [&](ui::Ui& u) {
            if (with_palette) benchmark::DoNotOptimize(hud::match_weapon_palette(&match, u, u.max_rect(), entries, palette));
        });
    };
    (void)frame();
    // Reading the shape count uses each frame's result, so the compiler cannot drop the work.
    for (auto _ : state) benchmark::DoNotOptimize(frame().shapes.size());
}
// Argument 0 runs the bare frame and 1 adds the palette; the palette's cost is the second time
// less the first.
BENCHMARK(palette_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
