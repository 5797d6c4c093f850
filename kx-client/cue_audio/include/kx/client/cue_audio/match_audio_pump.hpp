// What the shell's per-frame match audio pump keeps between frames: the game
// or results music playlist in use, the results music asked for, whether the
// music track ended, and the replay and pause states it last forwarded; and
// the checked start of one music track of a playlist.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/match_runtime/music.hpp"
#include "kx/platform/audio.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}
namespace kx::client::bank_library {
class BankAudioResolver;
}
namespace kx::client::match_ui {
struct MatchPageState;
}
namespace kx::client::desktop {
class HotseatRuntime;
}

namespace kx::client::cue_audio {

inline constexpr std::uint64_t kMusicAssetMaxBytes = 268'435'456;

// A music file the decoder refused, or an empty one: its path in the game
// data and the refusal, for the folder's health to count as damaged.
struct DamagedTrack {
    std::string path;
    std::string text;
    bool operator==(const DamagedTrack&) const = default;
};

struct ResultsMusicRequest {
    std::uint64_t owner = 0;  // the session that asked
    std::uint8_t track = 0;
    bool repeat = false;
};

struct MatchAudioPump {
    std::optional<SourceMusicPlaylist> playlist;
    std::optional<ResultsMusicRequest> results_request;
    bool music_playing = false;  // a track of the playlist was started and has not ended
    bool track_ended = false;
    bool replay_shown = false;
    bool paused = false;
    // The last audio problem, replaced by each failure.
    std::string problem;
    // Tracks found damaged since the shell last took them, in start order.
    std::vector<DamagedTrack> damaged;
};

struct CueAudio;

// What the shell's match audio pump reads and writes: its own state, the cue
// audio and the host, the shell's audio notice, the game data with its
// music pattern and the sound banks as last loaded or saved; the running
// match (none without one or without its runtime) with its shell session
// and page state; and the session of the audio scope (0 without one).
struct MatchAudioFrame {
    MatchAudioPump& pump;
    CueAudio& cue_audio;
    platform::AudioHost& host;
    std::string& notice;
    const std::shared_ptr<const assets::NativeDirectory>& data;
    const std::string& music_pattern;
    const std::shared_ptr<const bank_library::BankAudioResolver>& resolver;
    desktop::HotseatRuntime* runtime = nullptr;
    std::uint64_t match_session = 0;
    match_ui::MatchPageState* page = nullptr;
    std::uint64_t scope_session = 0;
};

// Once a frame while a match is installed (`DesktopShell::play_music_track`):
// the results music asked for, a fresh cue session when the action replay
// shows or hides, the match's pause, the queued cue and description records,
// the crowd's level, a playlist the match offers and the next track.
void pump_match_audio(const MatchAudioFrame& frame);

// Whether a refusal to start a music file is the decoder's refusal of the
// file's bytes, which makes the file damaged (the output's and the reads'
// failures do not).
bool music_file_refused(platform::AudioError error);
// The refusal's sentence without its full stop, for the damaged file's
// parenthesis.
std::string refusal_phrase(std::string_view sentence);

// Opens the track of the playlist's open request in its game-data folder and
// starts it; whether it started (false: the request is no longer the open
// one), or the failure's text. An empty file, or one whose decoder refuses
// its bytes, is also added to `damaged`.
[[nodiscard]] std::expected<bool, std::string> resolve_checked_music_asset(SourceMusicPlaylist& playlist,
                                                                           platform::AudioHost& host,
                                                                           const MusicRequest& request,
                                                                           std::vector<DamagedTrack>& damaged);
// While `request` is the playlist's open one: consumes it and plays the
// prepared source on Music, exclusive and not looped, answering the player's
// status byte (`platform::kNoAudioError` when it started). Otherwise the
// source is dropped and nothing is answered.
[[nodiscard]] std::optional<std::uint8_t> start_checked_music(platform::AudioSource prepared,
                                                              SourceMusicPlaylist& playlist, platform::AudioHost& host,
                                                              const MusicRequest& request);
// Plays the opened track on Music, exclusive and not looped, while `request`
// is still the open one (consuming it); whether it started.
[[nodiscard]] std::expected<bool, platform::AudioError> start_open_music_track(platform::AudioSource sample,
                                                                               SourceMusicPlaylist& playlist,
                                                                               platform::AudioHost& host,
                                                                               const MusicRequest& request);

}  // namespace kx::client::cue_audio

namespace kx::client::desktop {

// Stops the session's eight cue voices in the host and starts a fresh,
// empty session in place of the old one.
void new_original_audio_session(cue_audio::CueAudio& state, platform::AudioHost& host);

}  // namespace kx::client::desktop
