// What the shell's per-frame match audio pump keeps between frames: the game
// or results music playlist in use, the results music asked for, whether the
// music track ended, and the replay and pause states it last forwarded; and
// the checked start of one music track of a playlist.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/match_runtime/music.hpp"
#include "kx/platform/audio.hpp"

namespace kx::platform {
class AudioHost;
}

namespace kx::client::cue_audio {

inline constexpr std::uint64_t kMusicAssetMaxBytes = 268'435'456;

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
};

// Opens the track of the playlist's open request in its game-data folder and
// starts it; whether it started (false: the request is no longer the open
// one), or the failure's text.
[[nodiscard]] std::expected<bool, std::string> resolve_checked_music_asset(SourceMusicPlaylist& playlist,
                                                                           platform::AudioHost& host,
                                                                           const MusicRequest& request);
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
