// The menu's cue and line playback over the audio host.
#include "kx/client/menu/menu_sound.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::menu {

namespace {


// Starts the sample on the channel; an absent, empty or oversized one is dropped.
void play_sample(platform::AudioHost& voices, std::uint8_t channel, const desktop::SoundBytes& bytes) {
    // The pointer is tested before the size tests, which read through it. A sample of exactly
    // `kMenuSampleLimit` bytes still plays.
    if (!bytes || bytes->empty() || bytes->size() > kMenuSampleLimit) return;
    const auto length = static_cast<std::uint64_t>(bytes->size());
    platform::AudioSource source{std::make_shared<frontend::SharedBytesReader>(bytes, length), length, platform::AudioFormat::Wav};
    (void)platform::play_menu_sound(voices, channel, std::move(source), false, false);
}

// Gives a pointer into the table itself, or null for a key without an entry. It holds only while
// that entry stays in the table, so use it at once and do not keep it across a poll.
const desktop::SoundBytes* sample_of(const std::map<std::uint8_t, desktop::SoundBytes>& table, std::uint8_t key) {
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

void poll_menu_audio(desktop::MenuAudio& audio) { audio.poll(); }

void play_queued_menu_cues(desktop::MenuAudio& audio, const MenuSoundState& state, platform::AudioHost& voices,
                           std::vector<std::uint8_t>& cues) {
    // The queue is emptied before any return below, so cues queued while the menu is silenced or
    // has no cue samples are dropped rather than heard late.
    const std::vector<std::uint8_t> queued = std::exchange(cues, {});
    poll_menu_audio(audio);
    if (state.silenced || audio.sounds().cues.empty()) return;
    std::vector<std::uint8_t> played;
    for (const std::uint8_t cue : queued) {
        // A cue queued twice in one frame sounds once: 3, 3, 5 plays 3 and then 5, both on
        // `kCueChannel`.
        if (std::find(played.begin(), played.end(), cue) != played.end()) continue;
        played.push_back(cue);
        if (const auto* sample = sample_of(audio.sounds().cues, cue)) play_sample(voices, kCueChannel, *sample);
    }
}

void play_menu_cue(desktop::MenuAudio& audio, MenuSoundState& state, platform::AudioHost& voices, std::uint8_t line,
                   std::chrono::steady_clock::time_point now) {
    poll_menu_audio(audio);
    if (state.silenced) return;
    // A time before the last line's counts as too soon, just like one less than `kLineSpacing`
    // after it. Without a last line there is no wait.
    if (state.last_line && (now < *state.last_line || now - *state.last_line < kLineSpacing)) return;
    const auto* sample = sample_of(audio.sounds().lines, line);
    // These are the tests `play_sample` makes, made here first so that a line without a usable
    // sample does not start the spacing wait and hold back the next one.
    if (sample == nullptr || !*sample || (*sample)->empty() || (*sample)->size() > kMenuSampleLimit) return;
    state.last_line = now;
    play_sample(voices, kLineChannel, *sample);
}

}  // namespace kx::client::menu
