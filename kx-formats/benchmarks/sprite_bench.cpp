// Decoding a 256-frame packed sprite from memory: envelope, layout, decoder
// and every frame, as match preparation does for a match sprite, beside a
// plain copy of the bytes it decodes to.
#include "kx/formats/sprite.hpp"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_frame.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/testkit/sprite.hpp"

namespace {

using namespace kx::formats;

// 256 frames of 60 × 60 with a transparent margin and banded colours, eight
// frames to a group.
std::vector<std::uint8_t> sprite_bytes() {
    std::vector<kx::testkit::SpriteFramePixels> frames;
    for (int k = 0; k < 256; ++k) {
        kx::testkit::SpriteFramePixels f{-30, -30, 30, 30, std::vector<std::uint8_t>(3600)};
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const int dx = x - 30, dy = y - 30;
                const bool inside = dx * dx + dy * dy < (20 + k % 8) * (20 + k % 8);
                f.pixels[static_cast<std::size_t>(y * 60 + x)] =
                    inside ? static_cast<std::uint8_t>(1 + (y / 3 + x / 7 + k) % 80) : 0;
            }
        frames.push_back(std::move(f));
    }
    auto spec = kx::testkit::packed_sprite(frames, 8);
    spec.box_width = 60;
    spec.box_height = 60;
    spec.flags = 1;
    return kx::testkit::write_sprite(spec);
}

// Envelope, layout, decoder and every frame, from the bytes.
void decode_every_frame(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
                        const std::vector<std::uint8_t>& remap) {
    auto envelope = SpriteEnvelope::parse(bytes);
    auto layout = SpriteLayout::parse_with_profile(*envelope, SpriteProfile::Packed80);
    auto decoder = SpriteDecoder::create(*layout, remap);
    std::size_t sum = 0;
    for (std::int32_t k = 0; k < 256; ++k) {
        auto frame = sprite_frame::decode_frame(*decoder, k * 256);
        if (!frame) state.SkipWithError("decode failed");
        sum += frame->pixels[1830];
    }
    benchmark::DoNotOptimize(sum);
}

void BM_Decode256FrameSprite(benchmark::State& state) {
    const auto bytes = sprite_bytes();
    std::vector<std::uint8_t> remap(80);
    for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<std::uint8_t>(i + 100);
    for (auto _ : state) decode_every_frame(state, bytes, remap);
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 3600);
}
BENCHMARK(BM_Decode256FrameSprite)->Unit(benchmark::kMicrosecond);

// The anchor for the decode: copying the 256 decoded frames' bytes once.
void BM_MemcpyDecodedBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> decoded(256 * 3600, 7);
    std::vector<std::uint8_t> copy(decoded.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), decoded.data(), decoded.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 3600);
}
BENCHMARK(BM_MemcpyDecodedBytes)->Unit(benchmark::kMicrosecond);

// The decode and the copy above in turns in one loop.
void BM_Decode256FrameSpriteAgainstMemcpy(benchmark::State& state) {
    const auto bytes = sprite_bytes();
    std::vector<std::uint8_t> remap(80);
    for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<std::uint8_t>(i + 100);
    const std::vector<std::uint8_t> decoded(256 * 3600, 7);
    std::vector<std::uint8_t> copy(decoded.size());
    kx::testkit::time_in_turns(
        state,
        [&] { decode_every_frame(state, bytes, remap); },
        [&] {
            std::memcpy(copy.data(), decoded.data(), decoded.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_Decode256FrameSpriteAgainstMemcpy)->Unit(benchmark::kMicrosecond);

// Serving frames once their groups are decoded: selection and slicing only.
void BM_CachedFrameSelection(benchmark::State& state) {
    const auto bytes = sprite_bytes();
    std::vector<std::uint8_t> remap(80, 1);
    auto envelope = SpriteEnvelope::parse(bytes);
    auto layout = SpriteLayout::parse_with_profile(*envelope, SpriteProfile::Packed80);
    auto decoder = SpriteDecoder::create(*layout, remap);
    std::int32_t phase = 0;
    for (auto _ : state) {
        auto frame = sprite_frame::decode_frame(*decoder, phase);
        benchmark::DoNotOptimize(frame);
        phase += 97;
    }
}
BENCHMARK(BM_CachedFrameSelection);

}  // namespace
