// The sample match's sprite list beside a memcpy of the RGBA bytes it
// decodes, the same pair in turns, and
// the palette image of a full 1920 × 696 terrain.
#include <cstring>

#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/paint/indexed.hpp"

#include "sample_folder.hpp"

namespace {

namespace presentation = kx::client::hotseat_match::presentation;
namespace resources = kx::client::hotseat_match::resources;

const resources::PreparedMatchResources& sample() {
    static const resources::PreparedMatchResources loaded = [] {
        const resources::SampleFolder folder;
        auto r = resources::load_match_resources(
            folder, {std::string(resources::kSampleLand), std::string(resources::kSampleGfx)}, std::nullopt, true,
            presentation::theme_presentation());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return loaded;
}

std::uint64_t decoded_bytes() {
    std::uint64_t total = 0;
    const auto sprites = presentation::build_match_sprites(sample());
    if (!sprites) std::abort();
    for (const auto& s : *sprites)
        for (const auto& a : s.atlases)
            for (const auto& f : a.atlas->frames) total += std::uint64_t{f.frame_width} * f.frame_height * 4;
    return total;
}

void sample_sprite_list(benchmark::State& state) {
    const auto& r = sample();
    for (auto _ : state) {
        auto sprites = presentation::build_match_sprites(r);
        benchmark::DoNotOptimize(sprites);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded_bytes()));
}
BENCHMARK(sample_sprite_list)->Unit(benchmark::kMillisecond);

// The anchor: copying as many RGBA bytes as the list decodes.
void memcpy_sprite_bytes(benchmark::State& state) {
    const std::vector<std::uint8_t> from(decoded_bytes(), 7);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(memcpy_sprite_bytes)->Unit(benchmark::kMillisecond);

// Every byte the list hands on: each atlas's RGBA pixels, its class plane
// and its palette image's indices and palette.
std::uint64_t held_bytes() {
    std::uint64_t total = 0;
    const auto sprites = presentation::build_match_sprites(sample());
    if (!sprites) std::abort();
    for (const auto& s : *sprites)
        for (const auto& a : s.atlases) {
            total += a.atlas->pixels.size();
            if (a.class_atlas) total += a.class_atlas->size();
            if (a.palette_image) {
                total += a.palette_image->pixels->data.size();
                total += a.palette_image->palette->size() * sizeof(presentation::environment::PaletteEntry);
            }
        }
    return total;
}

// The pair: the list and a memcpy of the RGBA pixels it decodes, in turns,
// so both see the same machine; the bytes it holds besides (class planes,
// palette images) are a counter.
void sample_sprite_list_against_its_bytes(benchmark::State& state) {
    const auto& r = sample();
    const std::vector<std::uint8_t> from(decoded_bytes(), 7);
    std::vector<std::uint8_t> to(from.size());
    kx::testkit::time_in_turns(
        state,
        [&] {
            auto sprites = presentation::build_match_sprites(r);
            benchmark::DoNotOptimize(sprites);
        },
        [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        });
    state.counters["held_bytes"] = static_cast<double>(held_bytes());
    state.counters["decoded_bytes"] = static_cast<double>(from.size());
}
BENCHMARK(sample_sprite_list_against_its_bytes)->Unit(benchmark::kMillisecond);

void terrain_palette_image(benchmark::State& state) {
    constexpr std::size_t n = presentation::kTerrainPlaneBytes;
    std::vector<std::uint8_t> rgba(4 * n), classes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint8_t>((i / 1920 + i % 97) % 200);
        rgba[4 * i] = v, rgba[4 * i + 1] = static_cast<std::uint8_t>(v / 2), rgba[4 * i + 2] = 9;
        rgba[4 * i + 3] = v == 0 ? 0 : 255;
        classes[i] = presentation::environment::palette_class(v);
    }
    for (auto _ : state) {
        auto image = presentation::environment::palette_image(1920, 696, rgba, classes);
        if (!image) state.SkipWithError(image.error().c_str());
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgba.size()));
}
BENCHMARK(terrain_palette_image)->Unit(benchmark::kMillisecond);

}  // namespace
