// A pose answered from the prepared sprites, as the engine asks for it inside
// ticks: the sprite is found and its envelope and frame layout are read again
// on every call. The anchor reads the same layout straight from the bytes.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/testkit/sprite.hpp"

namespace {

using namespace kx::client::hotseat_match::resources;

// A 15-frame walking sprite of 30 × 30 frames among a match's worth of
// sprites: every catalogued id below 440.
PreparedMatchResources prepared() {
    std::vector<kx::testkit::SpriteFramePixels> frames(15, {0, 0, 30, 30, std::vector<std::uint8_t>(900, 3)});
    auto spec = kx::testkit::packed_sprite(frames, 5);
    spec.flags = 2;
    const auto bytes = kx::testkit::write_sprite(spec);
    PreparedMatchResources r;
    for (std::uint32_t id = 3; id < 440; ++id)
        if (sprite_catalogue_name(id)) r.sprites.push_back({id, bytes});
    return r;
}

void BM_PreparedPose(benchmark::State& state) {
    const PreparedMatchResources r = prepared();
    for (auto _ : state) {
        auto pose = r.pose(420, 1);
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_PreparedPose);

void BM_LayoutOnly(benchmark::State& state) {
    const PreparedMatchResources r = prepared();
    const auto& bytes = r.find_sprite(420)->bytes;
    for (auto _ : state) {
        auto envelope = kx::formats::SpriteEnvelope::parse(bytes);
        auto layout = kx::formats::SpriteLayout::parse_with_profile(*envelope, kx::formats::SpriteProfile::Packed80);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_LayoutOnly);

}  // namespace
