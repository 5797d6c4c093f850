// The modern menu's sound set, built once per game-data folder on a worker
// thread: twelve interface cues (nine synthesised, three original effect
// samples) and eleven original speech lines, each a complete WAV file image,
// so that synthesised and original sounds play the same way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/base/one_shot.hpp"

namespace kx::platform {
class AudioHost;
}
namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::desktop {

inline constexpr std::uint32_t kMenuSampleRate = 44100;
inline constexpr std::uint8_t kInterfaceCues = 12;
inline constexpr std::uint8_t kSpeechLines = 11;
inline constexpr std::string_view kMenuSpeechBank = "Cockney Wideboy";
inline constexpr std::string_view kMenuAudioThreadName = "kx-menu-audio";

using SoundBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A sound file of the data folder that was read but does not decode: its
// relative path and the decoder's refusal. It is left out of the tables.
struct DamagedSound {
    std::string path;
    std::string text;
    bool operator==(const DamagedSound&) const = default;
};

struct MenuSounds {
    std::map<std::uint8_t, SoundBytes> cues;   // by interface cue, 0..11
    std::map<std::uint8_t, SoundBytes> lines;  // by speech line, 0..10
    std::vector<DamagedSound> damaged;         // in reading order
};

// One partial of a synthesised cue; times in seconds, frequencies in Hz.
struct Partial {
    float h2, h3, start, duration, f0, f1, gain, attack, decay;
};
// The partials of a synthesised cue; empty for the three read cues.
std::span<const Partial> cue_partials(std::uint8_t cue);
// The cue's signed 16-bit mono samples at 44100 Hz.
std::vector<std::int16_t> synthesise(std::span<const Partial> partials);
// A 44-byte PCM header (mono, 16 bits, 44100 Hz) followed by the samples.
std::vector<std::uint8_t> wav_image(std::span<const std::int16_t> samples);

// Builds both tables, reading through the folder index (none: every read
// fails); stops between sounds once `stop` is raised.
MenuSounds build_menu_sounds(const std::shared_ptr<const assets::NativeDirectory>& directory,
                             const std::atomic<bool>& stop);

// The menu's player side: the worker started per folder, its one message
// drained once a frame, the tables of the last message kept.
class MenuAudio {
public:
    // Starts a worker for the folder; a worker still running is told to stop.
    void set_source(std::shared_ptr<const assets::NativeDirectory> directory);
    // Takes the worker's message when it has arrived.
    void poll();
    bool loading() const { return receiver_.has_value(); }
    // Marks the running load cancelled and raises its stop flag.
    void cancel_load();
    const MenuSounds& sounds() const { return sounds_; }
    // The damaged sounds of the last arrived set, once: emptied by the call.
    std::vector<DamagedSound> take_damaged() { return std::exchange(unreported_damage_, {}); }
    // Installs a sound set built elsewhere, in place of any load under way.
    void adopt(MenuSounds sounds) {
        cancel_load();
        sounds_ = std::move(sounds);
    }

private:
    std::optional<base::OneShotReceiver<MenuSounds>> receiver_;
    std::shared_ptr<std::atomic<bool>> stop_;
    MenuSounds sounds_;
    std::vector<DamagedSound> unreported_damage_;
};

}  // namespace kx::client::desktop

namespace kx::client::menu {

// Stops and removes every voice on the channel, keeping the others' order.
void stop_cue_voices(platform::AudioHost& voices, std::uint8_t channel);

}  // namespace kx::client::menu
