// The shell's match audio pump, once a frame while a match is installed: the
// results music asked for, a fresh cue session when the action replay shows
// or hides, the match's pause forwarded to effects and speech (music goes
// on), the queued cue and description records drained into the cue audio and
// the description log, the crowd's level, a playlist the match offers, and
// the next track when one ended. The match never waits on any of it.
#include "kx/client/cue_audio/match_audio_pump.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/cue_audio/cue_presentation.hpp"
#include "kx/client/cue_audio/environment.hpp"
#include "kx/client/cue_audio/match_descriptions.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::cue_audio {

namespace {

constexpr std::uint8_t kMusic = 0;

}  // namespace

std::expected<bool, std::string> resolve_checked_music_asset(SourceMusicPlaylist& playlist, platform::AudioHost& host,
                                                             const MusicRequest& request) {
    if (playlist.open_request() != request) return false;
    const auto entry = std::ranges::find_if(playlist.tracks(),
                                            [&](const TrackEntry& t) { return t.identity == request.track; });
    if (entry == playlist.tracks().end()) return std::unexpected(std::string("Music track has no checked asset mapping."));
    const auto format = platform::audio_format_from_path(entry->path);
    if (!format) return std::unexpected(std::string("Music must reference a checked WAV, OGG or FLAC file."));
    if (!playlist.folder()) return std::unexpected(std::string("Choose an original data folder."));
    auto stream = playlist.folder()->open_stream(entry->path, kMusicAssetMaxBytes);
    if (!stream) return std::unexpected(assets::to_string(stream.error()));
    const std::uint64_t length = stream->length();
    if (length == 0 || length > kMusicAssetMaxBytes)
        return std::unexpected(std::string(platform::audio_error_text(platform::AudioError::SourceSize)));
    auto reader = std::make_shared<platform::StreamReader>(std::move(*stream));
    auto started = start_open_music_track(platform::AudioSource{std::move(reader), length, *format}, playlist, host,
                                          request);
    if (!started) return std::unexpected(std::string(platform::audio_error_text(started.error())));
    return *started;
}

std::optional<std::uint8_t> start_checked_music(platform::AudioSource prepared, SourceMusicPlaylist& playlist,
                                                platform::AudioHost& host, const MusicRequest& request) {
    if (!playlist.take_open(request)) return std::nullopt;
    return platform::play_menu_sound(host, kMusic, std::move(prepared), true, false);
}

std::expected<bool, platform::AudioError> start_open_music_track(platform::AudioSource sample,
                                                                 SourceMusicPlaylist& playlist,
                                                                 platform::AudioHost& host,
                                                                 const MusicRequest& request) {
    const std::optional<std::uint8_t> played = start_checked_music(std::move(sample), playlist, host, request);
    if (!played) return false;
    if (*played != platform::kNoAudioError) return std::unexpected(static_cast<platform::AudioError>(*played));
    return true;
}

namespace {

namespace runtime = hotseat_match::runtime;

// The cue audio's view of one queued record; none without projected cues,
// which a match without an audio roster commits.
std::optional<MovementAudioCommit> cue_commit(const runtime::MovementAudioCommit& queued) {
    if (!queued.cues) return std::nullopt;
    const auto& cues = *queued.cues;
    MovementAudioCommit commit;
    commit.emissions = cues.emissions;
    commit.entity_presence = EntityPresence{cues.present, cues.sustained};
    commit.environment = EnvironmentAudio{{}, queued.audio_level, queued.crowd_level};
    commit.binding = cues.binding;
    commit.cue_tick = cues.cue_tick;
    commit.commit_tick = queued.tick;
    return commit;
}

void set_paused(platform::AudioHost& host, bool paused) {
    host.paused = paused;
    if (!paused && host.state != platform::OutputState::Open) return;
    for (const platform::Active& a : host.voices)
        if (a.category == kEffectsCategory || a.category == kSpeechCategory) a.voice.set_paused(paused);
}

bool music_sounding(const platform::AudioHost& host) {
    return std::ranges::any_of(host.voices, [](const platform::Active& a) { return a.category == kMusic; });
}

}  // namespace

}  // namespace kx::client::cue_audio

namespace kx::client::desktop {

namespace {

using cue_audio::MatchAudioPump;
using cue_audio::SourceMusicPlaylist;

// The results music asked for by this session, while a match runs.
void request_results_music(DesktopShell& shell, std::uint64_t session) {
    MatchAudioPump& pump = shell.match_audio;
    const auto request = std::exchange(pump.results_request, std::nullopt);
    if (!request || !shell.active_match || !shell.active_match->runtime || request->owner != session ||
        !shell.data_directory)
        return;
    auto path = resolve_music_track(shell.applied_music_pattern, request->track, *shell.data_directory);
    if (!path) {
        shell.audio_notice = fmt::format("Results music is silent: {}", path.error());
        return;
    }
    auto playlist = SourceMusicPlaylist::results(session, shell.data_directory, request->track, request->repeat,
                                                 cue_audio::TrackEntry{request->track, path->text(), {}});
    if (!playlist) {
        shell.audio_notice = fmt::format("Results music is silent: {}", playlist.error());
        return;
    }
    shell.active_match->runtime->configure_music(std::move(*playlist));
}

// The records of the frame's ticks, and the crowd's level.
void drain_cues(DesktopShell& shell, HotseatRuntime& runtime, std::uint64_t session) {
    ActiveMatch& match = *shell.active_match;
    const std::uint64_t data = hotseat_match::runtime::folder_identity(shell.data_directory.get());
    match_ui::CommittedDescriptionLog& log = match.page.descriptions;
    if (log.session != match.session) {
        log = match_ui::CommittedDescriptionLog{};
        log.session = match.session;
    }
    runtime.drain_descriptions([&](const hotseat_match::runtime::MatchDescriptionCommit& commit) {
        cue_audio::describe_commit(match.session, log, data, commit);
    });
    runtime.drain_audio([&](const hotseat_match::runtime::MovementAudioCommit& queued) {
        if (auto commit = cue_audio::cue_commit(queued))
            cue_audio::apply_audio_commit(session, shell.cue_audio, match.page, shell.audio_host,
                                          shell.match_audio.problem, data, *commit);
    });
    if (!shell.data_directory) return;
    const auto crowd = runtime.crowd_observation();
    if (!crowd) return;
    if (crowd->first != data) {
        shell.audio_notice = "The crowd observation belongs to another match resource source.";
        return;
    }
    if (shell.audio_host.state != platform::OutputState::Open) return;
    std::vector<cue_audio::EnvironmentOutcome> outcomes;
    cue_audio::EnvironmentContext context{shell.cue_audio, shell.audio_host, shell.data_directory, outcomes, 0};
    cue_audio::set_environment_pair(context, cue_audio::kCrowdPair, 9, static_cast<std::uint32_t>(crowd->second));
    for (auto& o : outcomes)
        if (auto* failure = std::get_if<std::string>(&o)) shell.match_audio.problem = std::move(*failure);
}

// Starts the playlist's open request; whether the playlist is kept.
bool start_request(DesktopShell& shell, SourceMusicPlaylist& playlist, const cue_audio::MusicRequest& request) {
    auto started = cue_audio::resolve_checked_music_asset(playlist, shell.audio_host, request);
    if (!started) {
        shell.audio_notice = fmt::format("Game music track is silent: {}", started.error());
        return true;
    }
    if (!*started) {
        shell.audio_notice = "The supplied playlist has no open current track.";
        return false;
    }
    shell.match_audio.music_playing = true;
    return true;
}

// A playlist the match offers.
void adopt_offered_playlist(DesktopShell& shell, HotseatRuntime& runtime, std::uint64_t session) {
    std::optional<SourceMusicPlaylist> offered = runtime.take_music();
    if (!offered) return;
    if (offered->owner() != session || !shell.data_directory || offered->folder() != shell.data_directory) {
        shell.audio_notice = "The playlist belongs to a different session or game data.";
        return;
    }
    auto begun = offered->begin_current();
    if (!begun) {
        shell.audio_notice = fmt::format("Game music track is silent: {}", begun.error());
        shell.match_audio.playlist = std::move(offered);
        return;
    }
    if (!*begun) {
        shell.audio_notice = "The supplied playlist has no open current track.";
        return;
    }
    if (start_request(shell, *offered, **begun)) shell.match_audio.playlist = std::move(offered);
}

// The next track, when the match asks or the track ended; a
// repeating results playlist starts its track again once it ended.
void advance_music(DesktopShell& shell, HotseatRuntime& runtime) {
    MatchAudioPump& pump = shell.match_audio;
    if (pump.music_playing && !cue_audio::music_sounding(shell.audio_host)) {
        pump.music_playing = false;
        pump.track_ended = true;
        if (pump.playlist) pump.playlist->track_ended();
    }
    const bool ended = std::exchange(pump.track_ended, false);
    if (!pump.playlist) return;
    SourceMusicPlaylist& playlist = *pump.playlist;
    const bool due = playlist.is_results() ? playlist.take_restart() : runtime.music_status_requested() || ended;
    if (!due || !playlist.may_advance()) return;
    if (platform::poll_audio_output(shell.audio_host).state != platform::OutputState::Open) return;
    auto request = playlist.advance();
    if (!request) {
        shell.audio_notice = request.error();
        return;
    }
    auto started = cue_audio::resolve_checked_music_asset(playlist, shell.audio_host, *request);
    if (!started)
        shell.audio_notice = started.error();
    else if (*started)
        pump.music_playing = true;
}

}  // namespace

void DesktopShell::play_music_track() {
    const std::uint64_t session = audio_scope ? audio_scope->activation : 0;
    request_results_music(*this, session);
    // Another match's music ends with its session.
    if (match_audio.playlist && match_audio.playlist->owner() != session) {
        match_audio.playlist.reset();
        if (std::exchange(match_audio.music_playing, false))
            audio_host.stop_voices([](const platform::Active& a) { return a.category == cue_audio::kMusic; });
    }
    if (!active_match || !active_match->runtime) return;
    HotseatRuntime& runtime = *active_match->runtime;

    // The action replay plays in an audio session of its own.
    const bool shown = runtime.action_replay_status().shown;
    if (shown != match_audio.replay_shown) {
        match_audio.replay_shown = shown;
        new_original_audio_session(cue_audio, audio_host);
    }
    // Pause holds effects and speech; the music goes on.
    const std::uint8_t paused = runtime.audio_paused();
    if (paused == 1 && !match_audio.paused) {
        match_audio.paused = true;
        cue_audio::set_paused(audio_host, true);
    } else if (paused == 0 && match_audio.paused) {
        match_audio.paused = false;
        cue_audio::set_paused(audio_host, false);
    }
    // The match hears the sound banks as last loaded or saved, never unsaved edits.
    cue_audio.resolver = bank_panel.resolver;
    drain_cues(*this, runtime, session);
    adopt_offered_playlist(*this, runtime, session);
    advance_music(*this, runtime);
}

}  // namespace kx::client::desktop
