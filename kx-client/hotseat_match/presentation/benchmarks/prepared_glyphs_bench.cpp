// A 512-byte label painted from the selector's warm glyph textures, beside
// copying the same number of glyph rectangles with memcpy: the cache's
// lookup and the quads it adds, against the least a painter must touch.
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace presentation = kx::client::hotseat_match::presentation;
namespace ui = kx::ui;

constexpr std::size_t kLabelBytes = 512;
constexpr int kLabelsPerFrame = 8;

// 26 glyphs of 6 × 8 pixels for 'a' to 'z', in two colours.
kx::formats::BitmapFont letters() {
    kx::formats::BitmapFont f;
    f.height = 8;
    for (std::uint16_t g = 0; g < 26; ++g) {
        std::vector<std::uint8_t> pixels(48);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i + g) % 3);
        f.glyphs.push_back({static_cast<std::uint16_t>(g * 6), 0, static_cast<std::uint16_t>(g * 6 + 6), 8, pixels});
        f.char_map[static_cast<std::size_t>('a' + g)] = static_cast<std::uint8_t>(g + 1);
    }
    f.palette = {255, 255, 255, 200, 40, 40};
    return f;
}

std::string label() {
    std::string text;
    for (std::size_t i = 0; i < kLabelBytes; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

ui::RawInput glyph_screen() {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 720}};
    return raw;
}

void prepared_glyph_label(benchmark::State& state) {
    const kx::formats::BitmapFont font = letters();
    const auto run = presentation::map_font_glyphs(font, label());
    if (!run || run->placements.size() != kLabelBytes) std::abort();
    ui::Context ctx;
    const auto frame = [&] {
        return ctx.run_ui(glyph_screen(), [&](ui::Ui& u) {
            for (int k = 0; k < kLabelsPerFrame; ++k)
                if (!presentation::paint_prepared_glyphs(u.painter(), font, 9, *run, font.palette, {640, 360}, 1.0f))
                    std::abort();
        });
    };
    (void)frame();  // the textures made once
    for (auto _ : state) benchmark::DoNotOptimize(frame().shapes.size());
    state.SetItemsProcessed(state.iterations() * kLabelsPerFrame * static_cast<std::int64_t>(kLabelBytes));
}
BENCHMARK(prepared_glyph_label);

// The same labels with only the painting timed: the frame around them,
// which tessellates and hands on every shape, is left out.
void prepared_glyph_label_paint_only(benchmark::State& state) {
    const kx::formats::BitmapFont font = letters();
    const auto run = presentation::map_font_glyphs(font, label());
    if (!run) std::abort();
    ui::Context ctx;
    const auto frame = [&](bool timed) {
        (void)ctx.run_ui(glyph_screen(), [&](ui::Ui& u) {
            if (timed) state.ResumeTiming();
            for (int k = 0; k < kLabelsPerFrame; ++k)
                if (!presentation::paint_prepared_glyphs(u.painter(), font, 9, *run, font.palette, {640, 360}, 1.0f))
                    std::abort();
            if (timed) state.PauseTiming();
        });
    };
    frame(false);
    for (auto _ : state) {
        state.PauseTiming();
        frame(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLabelsPerFrame * static_cast<std::int64_t>(kLabelBytes));
}
BENCHMARK(prepared_glyph_label_paint_only);

// The anchor: the label's glyph rectangles copied once per label.
void memcpy_glyph_rectangles(benchmark::State& state) {
    std::vector<ui::Rect> from(kLabelBytes * kLabelsPerFrame), to(from.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = ui::Rect{{static_cast<float>(i), 0}, {static_cast<float>(i) + 6, 8}};
    for (auto _ : state) {
        for (int k = 0; k < kLabelsPerFrame; ++k)
            std::memcpy(to.data() + k * kLabelBytes, from.data() + k * kLabelBytes, kLabelBytes * sizeof(ui::Rect));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLabelsPerFrame * static_cast<std::int64_t>(kLabelBytes));
}
BENCHMARK(memcpy_glyph_rectangles);

}  // namespace
