// The mixer on the output's callback thread: 22 looping sources (the most
// the mixer holds at once) of 16-bit stereo at the output's rate, mixed
// 10 ms at a time, beside the same 22 buffers of floats summed in a bare
// loop. One second of output from 32 voices, mixed in the callback's 10 ms
// steps, beside a memcpy and a vectorised add of the same sample count. And the main
// thread's cost of starting an opening of the output.
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <benchmark/benchmark.h>

#include "kx/platform/mixer_backend.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = kRate / 100;  // 10 ms
constexpr std::size_t kSources = kMixerSources;

std::vector<std::uint8_t> one_second(std::uint32_t seed) {
    std::vector<std::int16_t> samples(2 * kRate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(((i * 7919 + seed * 104729) % 2001) - 1000);
    return testkit::write_wav(samples, {2, kRate});
}

void BM_Mixer22Sources(benchmark::State& state) {
    Mixer mixer(kRate);
    std::vector<std::shared_ptr<VoiceControls>> voices;
    for (std::uint32_t s = 0; s < kSources; ++s) {
        auto bytes = one_second(s);
        const std::uint64_t length = bytes.size();
        auto source = RepeatedSource::open(
            AudioCategory::Music, {std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav});
        if (!source) state.SkipWithError("source did not open");
        auto controls = std::make_shared<VoiceControls>();
        controls->paused = false;
        controls->gain = 0.04f;
        voices.push_back(controls);
        mixer.add(MixerInput{controls, std::make_shared<std::atomic<bool>>(false), std::move(*source)});
    }
    std::vector<float> out(kFrames * kMixerChannels);
    for (auto _ : state) {
        mixer.mix(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mixer22Sources);

void BM_BareSum22Buffers(benchmark::State& state) {
    std::vector<std::vector<float>> buffers(kSources, std::vector<float>(kFrames * kMixerChannels));
    for (std::size_t s = 0; s < kSources; ++s)
        for (std::size_t i = 0; i < buffers[s].size(); ++i) buffers[s][i] = static_cast<float>((i + s) % 100) / 1e4f;
    std::vector<float> out(kFrames * kMixerChannels);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (const auto& b : buffers) {
            benchmark::DoNotOptimize(b.data());
            for (std::size_t i = 0; i < out.size(); ++i) out[i] += b[i] * 0.04f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareSum22Buffers);

// 32 voices, more than the backend lets in at once (it refuses past
// kMixerSources), to see the mixer's cost per voice at a full callback.
constexpr std::size_t kVoices = 32;
constexpr std::size_t kSecondSamples = std::size_t{kRate} * kMixerChannels;

void BM_Mixer32VoicesOneSecond(benchmark::State& state) {
    Mixer mixer(kRate);
    for (std::uint32_t s = 0; s < kVoices; ++s) {
        auto bytes = one_second(s);
        const std::uint64_t length = bytes.size();
        auto source = RepeatedSource::open(
            AudioCategory::Effects, {std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav});
        if (!source) state.SkipWithError("source did not open");
        auto controls = std::make_shared<VoiceControls>();
        controls->paused = false;
        controls->gain = 0.03f;
        mixer.add(MixerInput{std::move(controls), std::make_shared<std::atomic<bool>>(false), std::move(*source)});
    }
    std::vector<float> out(kFrames * kMixerChannels);
    for (auto _ : state) {
        for (std::size_t step = 0; step < kRate / kFrames; ++step) {
            mixer.mix(out);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVoices * kSecondSamples));
}
BENCHMARK(BM_Mixer32VoicesOneSecond)->Unit(benchmark::kMillisecond);

// Adds a block of floats into the output four at a time, as the vector
// unit does: the anchor must not be slower than plain code can be.
void add_block(float* out, const float* block, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_loadu_ps(block + i)));
#endif
    for (; i < count; ++i) out[i] += block[i];
}

// The anchor: each voice's second of samples copied into a block and added
// into the output with the vector unit, in the same 10 ms steps.
void BM_MemcpyAndAdd32VoicesOneSecond(benchmark::State& state) {
    std::vector<std::vector<float>> voices(kVoices, std::vector<float>(kSecondSamples));
    for (std::size_t s = 0; s < kVoices; ++s)
        for (std::size_t i = 0; i < kSecondSamples; ++i) voices[s][i] = static_cast<float>((i + s) % 100) / 1e4f;
    std::vector<float> block(kFrames * kMixerChannels);
    std::vector<float> out(kFrames * kMixerChannels);
    for (auto _ : state) {
        for (std::size_t at = 0; at < kSecondSamples; at += out.size()) {
            std::fill(out.begin(), out.end(), 0.0f);
            for (const auto& v : voices) {
                std::memcpy(block.data(), v.data() + at, block.size() * sizeof(float));
                benchmark::ClobberMemory();
                add_block(out.data(), block.data(), out.size());
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVoices * kSecondSamples));
}
BENCHMARK(BM_MemcpyAndAdd32VoicesOneSecond)->Unit(benchmark::kMillisecond);

struct InstantDriver final : OutputDriver {
    std::expected<OutputOpening::Step, AudioError> opening(SharedFlag) override {
        return []() -> std::expected<OpenedOutput<std::shared_ptr<Mixer>>, AudioError> {
            return OpenedOutput<std::shared_ptr<Mixer>>{std::make_unique<OutputStream>(),
                                                        std::make_shared<Mixer>(kRate)};
        };
    }
};

// begin_open alone, timed by hand; the answer, the close and the end of the
// thread are waited for outside the timing.
void BM_BeginOpen(benchmark::State& state) {
    MixerBackend backend(std::make_unique<InstantDriver>());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto opening = backend.begin_open();
        const auto took = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(opening);
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        while (!backend.poll_open()) std::this_thread::yield();
        backend.close();
        while (backend.closing()) {  // a closing job goes once its thread has ended
            std::this_thread::yield();
            backend.close();
        }
    }
}
BENCHMARK(BM_BeginOpen)->UseManualTime();

}  // namespace
}  // namespace kx::platform
