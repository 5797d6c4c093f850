// Synthesising the interface cues in 32-bit floats, the WAV images, reading
// the original samples and the worker that sends both tables.
#include "kx/client/cue_audio/menu_audio_source.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/named_thread.hpp"

namespace kx::client::desktop {
namespace {

// The synthesis counts its samples with this rate while wav_image writes kMenuSampleRate into the
// header. The two have to agree, or the cues play at another pitch and length.
constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

constexpr Partial kCue0[] = {{0.15f, 0.0f, 0.0f, 0.05f, 1320.0f, 1180.0f, 0.1f, 0.004f, 70.0f}};
constexpr Partial kCue1[] = {{0.25f, 0.08f, 0.0f, 0.12f, 660.0f, 660.0f, 0.16f, 0.004f, 28.0f},
                             {0.2f, 0.05f, 0.06f, 0.18f, 990.0f, 990.0f, 0.14f, 0.004f, 22.0f}};
constexpr Partial kCue2[] = {{0.2f, 0.05f, 0.0f, 0.12f, 740.0f, 740.0f, 0.13f, 0.004f, 30.0f},
                             {0.2f, 0.05f, 0.055f, 0.16f, 494.0f, 494.0f, 0.12f, 0.004f, 26.0f}};
constexpr Partial kCue3[] = {{0.3f, 0.1f, 0.0f, 0.1f, 880.0f, 870.0f, 0.12f, 0.004f, 40.0f}};
constexpr Partial kCue4[] = {{0.0f, 0.0f, 0.0f, 0.035f, 1600.0f, 1500.0f, 0.07f, 0.004f, 90.0f}};
constexpr Partial kCue5[] = {{0.15f, 0.0f, 0.0f, 0.11f, 520.0f, 820.0f, 0.14f, 0.004f, 26.0f}};
constexpr Partial kCue6[] = {{0.3f, 0.1f, 0.0f, 0.09f, 230.0f, 210.0f, 0.16f, 0.004f, 35.0f},
                             {0.3f, 0.1f, 0.11f, 0.1f, 210.0f, 190.0f, 0.14f, 0.004f, 35.0f}};
constexpr Partial kCue7[] = {{0.1f, 0.0f, 0.0f, 0.22f, 420.0f, 900.0f, 0.1f, 0.03f, 12.0f},
                             {0.0f, 0.0f, 0.03f, 0.22f, 630.0f, 1350.0f, 0.05f, 0.03f, 14.0f}};
constexpr Partial kCue9[] = {{0.0f, 0.0f, 0.0f, 0.08f, 300.0f, 1100.0f, 0.13f, 0.004f, 30.0f}};

// The read cues: 8, 10 and 11.
std::optional<std::string_view> effect_sample(std::uint8_t cue) {
    // None of these three cues has a case in cue_partials, so each cue handled here has one
    // origin: a file or the synthesis.
    switch (cue) {
        case 8: return "Teleport";
        case 10: return "Explosion1";
        case 11: return "Splash";
        default: return std::nullopt;
    }
}

// The position is the line number under which build_menu_sounds stores the sound, and the name
// becomes part of the file path, so neither the order nor the spelling is free.
constexpr std::string_view kLineNames[kSpeechLines] = {
    "Hello", "Comeonthen", "Yessir", "Excellent", "Watchthis", "hmm", "Laugh", "Byebye", "incoming", "oops", "Perfect"};

// Adds one partial onto what the mix already holds, so partials that overlap in time sound
// together.
void mix_partial(const Partial& p, std::vector<float>& mix) {
    const auto length = static_cast<std::int64_t>(mix.size());
    const auto start = static_cast<std::int64_t>(std::trunc(p.start * kRate));
    const auto duration = static_cast<std::int64_t>(std::trunc(p.duration * kRate));
    float phase = 0.0f;
    // The second condition keeps the write inside the mix even if the rounding of start and
    // duration would carry it past the end.
    for (std::int64_t i = 0; i < duration && start + i < length; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float progress = t / p.duration;
        // The pitch glides by equal ratios, not equal steps: from 420 to 900 it stands near 615 at
        // the halfway point, not at 660. Both frequencies must be above zero for the ratio and its
        // power to work.
        const float f = p.f0 * std::pow(p.f1 / p.f0, progress);
        // The phase is summed step by step, in cycles, because the frequency changes with each
        // sample; working it out from t and the current f alone would bend the glide.
        phase += f / kRate;
        // Keeping the fraction holds the phase between 0 and 1, where a float stays precise. Whole
        // cycles can be dropped, since the harmonics are whole multiples too.
        phase -= std::floor(phase);
        const float theta = kTwoPi * phase;
        const float wave = std::sin(theta) + p.h2 * std::sin(2.0f * theta) + p.h3 * std::sin(3.0f * theta);
        // The rise from silence avoids a click at the start. An attack of 0.004 reaches full level
        // after about 176 samples; an attack of 0 would divide zero by zero at the first one.
        const float attack = std::min(t / p.attack, 1.0f);
        // The last 15 percent of the partial fades out along a cosine curve. At progress 0.925
        // release is 0.5 and so is fade; before progress 0.85 the clamp holds release at 1.
        const float release = std::clamp((1.0f - progress) / 0.15f, 0.0f, 1.0f);
        const float fade = 0.5f - 0.5f * std::cos(release * kPi);
        const float decay = std::exp(-p.decay * t);
        mix[static_cast<std::size_t>(start + i)] += wave * fade * attack * decay * p.gain;
    }
}

SoundBytes shared(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

SoundBytes read(const std::shared_ptr<const assets::NativeDirectory>& directory, const std::string& path) {
    // Without a directory the read sounds are simply absent, while the synthesised cues are still
    // built.
    if (!directory) return nullptr;
    return assets::read_shared_asset(directory, path);
}

// A read sound kept only when its decoder opens on it, as it will when
// played; otherwise it is listed as damaged and left out.
SoundBytes checked_sound(SoundBytes bytes, const std::string& path, platform::AudioCategory category,
                         MenuSounds& sounds) {
    // A sound that was not found is passed on as null and is not listed as damaged.
    if (!bytes) return nullptr;
    const platform::AudioSource source{std::make_shared<platform::MemoryReader>(*bytes), bytes->size(),
                                       platform::AudioFormat::Wav};
    // The decoder opened here serves as a test and is dropped again; the bytes are what is kept.
    if (auto opened = platform::open_checked_decoder(category, source); !opened) {
        sounds.damaged.push_back({path, std::string(platform::audio_error_text(opened.error()))});
        return nullptr;
    }
    return bytes;
}

}  // namespace

std::span<const Partial> cue_partials(std::uint8_t cue) {
    switch (cue) {
        case 0: return kCue0;
        case 1: return kCue1;
        case 2: return kCue2;
        case 3: return kCue3;
        case 4: return kCue4;
        case 5: return kCue5;
        case 6: return kCue6;
        case 7: return kCue7;
        case 9: return kCue9;
        // An unknown cue has no partials, which synthesise turns into about 441 samples of
        // silence.
        default: return {};
    }
}

std::vector<std::int16_t> synthesise(std::span<const Partial> partials) {
    float end = 0.0f;
    for (const Partial& p : partials) end = std::max(end, p.start + p.duration);
    // The mix lasts until the latest partial ends plus a hundredth of a second. A partial that
    // starts at 0.06 and lasts 0.18 needs 0.25 seconds, about 11025 samples.
    std::vector<float> mix(static_cast<std::size_t>(std::ceil((end + 0.01f) * kRate)), 0.0f);
    for (const Partial& p : partials) mix_partial(p, mix);
    std::vector<std::int16_t> samples(mix.size());
    // Overlapping partials can add up to more than 1, so the clamp comes before the scaling. It
    // keeps the result within -32767 to 32767, which fits 16 bits.
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
    return samples;
}

std::vector<std::uint8_t> wav_image(std::span<const std::int16_t> samples) {
    // The size in bytes, two per sample. For 441 samples data is 882, the RIFF size below is 918
    // and the whole image is 926 bytes.
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    auto text = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
    auto u16 = [&](std::uint16_t v) { base::put_u16le(out, v); };
    auto u32 = [&](std::uint32_t v) { base::put_u32le(out, v); };
    text("RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, hence 36.
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    // Format 1 is plain PCM, and the 1 after it is the channel count. The byte rate and the block
    // size of 2 below both follow from one channel of 16 bits.
    u16(1);
    u16(1);
    u32(kMenuSampleRate);
    u32(kMenuSampleRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

MenuSounds build_menu_sounds(const std::shared_ptr<const assets::NativeDirectory>& directory,
                             const std::atomic<bool>& stop) {
    MenuSounds sounds;
    // The stop flag is read between sounds, so a cancelled build finishes the one in hand and
    // returns tables that are partly filled.
    for (std::uint8_t cue = 0; cue < kInterfaceCues && !stop.load(std::memory_order_acquire); ++cue) {
        if (auto name = effect_sample(cue)) {
            const std::string path = fmt::format("Data/Wav/Effects/{}.wav", *name);
            if (auto bytes = checked_sound(read(directory, path), path, platform::AudioCategory::Effects, sounds))
                sounds.cues[cue] = bytes;
            // A file cue that is missing or damaged keeps its empty slot; nothing is synthesised
            // in its place.
            continue;
        }
        sounds.cues[cue] = shared(wav_image(synthesise(cue_partials(cue))));
    }
    for (std::uint8_t line = 0; line < kSpeechLines && !stop.load(std::memory_order_acquire); ++line) {
        const std::string_view name = kLineNames[line];
        std::string path = fmt::format("Data/Wav/Speech/{}/{}.wav", kMenuSpeechBank, name);
        auto bytes = read(directory, path);
        // The fallback to the file outside the bank is for a bank file that could not be read. One
        // that is read but fails its decoder check is listed as damaged, without a second try.
        if (!bytes) {
            path = fmt::format("Data/Wav/Speech/{}.wav", name);
            bytes = read(directory, path);
        }
        // Here `path` names the file that was tried last, so a damage entry points at the right
        // one.
        if (auto kept = checked_sound(std::move(bytes), path, platform::AudioCategory::Speech, sounds))
            sounds.lines[line] = kept;
    }
    return sounds;
}

void MenuAudio::set_source(std::shared_ptr<const assets::NativeDirectory> directory) {
    // The earlier load is ended first, so its result cannot arrive after the new source is set.
    // The sounds already in sounds_ stay in use until poll takes the new ones.
    cancel_load();
    auto [sender, receiver] = base::one_shot<MenuSounds>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto body = [directory = std::move(directory), stop,
                 sender = std::make_shared<base::OneShotSender<MenuSounds>>(std::move(sender))]() mutable {
        // Memory that runs out leaves the menu silent: nothing is sent and
        // the closed channel ends the load.
        try {
            sender->send(build_menu_sounds(directory, *stop));
        } catch (const std::bad_alloc&) {}
    };
    // The receiver and the flag are stored once the thread has started. If it does not start, both
    // stay empty and poll has nothing to wait for.
    if (!base::spawn_detached(std::string(kMenuAudioThreadName), base::kDefaultStackBytes, std::move(body))) return;
    receiver_.emplace(std::move(receiver));
    stop_ = std::move(stop);
}

void MenuAudio::poll() {
    if (!receiver_) return;
    std::optional<MenuSounds> arrived;
    switch (receiver_->try_receive(arrived)) {
        case base::ReceiveState::Empty: return;
        case base::ReceiveState::Received:
            sounds_ = std::move(*arrived);
            // Copied from sounds_ because `arrived` has been moved from; sounds_ keeps its own
            // list.
            unreported_damage_ = sounds_.damaged;
            break;
        case base::ReceiveState::Disconnected: break;
    }
    // Reached when the sounds have arrived and when the worker ended without sending; either way
    // the load is over. While it is still running, the Empty case has already returned.
    receiver_.reset();
    stop_.reset();
}

void MenuAudio::cancel_load() {
    // The worker is detached and cannot be joined, so it is asked to stop. It shares ownership of
    // the flag, which therefore outlives the reset below.
    if (stop_) stop_->store(true, std::memory_order_release);
    receiver_.reset();
    stop_.reset();
}

}  // namespace kx::client::desktop

namespace kx::client::menu {

void stop_cue_voices(platform::AudioHost& voices, std::uint8_t channel) {
    voices.stop_voices([&](const platform::Active& a) { return a.category == channel; });
}

}  // namespace kx::client::menu
