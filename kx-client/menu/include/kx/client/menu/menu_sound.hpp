// How the modern menu sounds: the frame's queued cues, each distinct one
// played once on the cue channel, and the spoken lines of the original game,
// kept 600 ms apart, both from the sound set the menu audio loader delivers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/menu_kit/menu_sound_state.hpp"

namespace kx::platform {
class AudioHost;
}
namespace kx::client::desktop {
class MenuAudio;
}

namespace kx::client::menu {

inline constexpr std::uint8_t kCueChannel = 1;
inline constexpr std::uint8_t kLineChannel = 2;
inline constexpr std::uint64_t kMenuSampleLimit = 256ull << 20;  // bytes
inline constexpr std::chrono::milliseconds kLineSpacing{600};

// Takes the loader's one result when it has arrived, without waiting.
void poll_menu_audio(desktop::MenuAudio& audio);
// Plays each distinct cue of the queue once, in queueing order, and empties
// the queue; nothing sounds while silenced or before the samples arrive.
void play_queued_menu_cues(desktop::MenuAudio& audio, const MenuSoundState& state, platform::AudioHost& voices,
                           std::vector<std::uint8_t>& cues);
// Plays a spoken line (0 to 10) unless one played less than 600 ms before
// `now` on the monotonic clock, or the clock went back since.
void play_menu_cue(desktop::MenuAudio& audio, MenuSoundState& state, platform::AudioHost& voices, std::uint8_t line,
                   std::chrono::steady_clock::time_point now);

}  // namespace kx::client::menu
