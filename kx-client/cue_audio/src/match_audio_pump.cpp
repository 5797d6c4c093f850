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
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/cue_audio/cue_presentation.hpp"
#include "kx/client/cue_audio/environment.hpp"
#include "kx/client/cue_audio/match_descriptions.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::cue_audio {

namespace {

// The category that marks music voices; starting, stopping and finding the music all go by it.
constexpr std::uint8_t kMusic = 0;

}  // namespace

// Tells faults of the file from those of the output or the moment. A true answer puts the track on
// the damaged list, so a new error code belongs here only if the file itself causes it. SourceSize
// isn't included; an empty file is listed separately below.
bool music_file_refused(platform::AudioError error) {
    using platform::AudioError;
    switch (error) {
        case AudioError::Undecodable:
        case AudioError::NoSamples:
        case AudioError::ChannelCount:
        case AudioError::SampleRate:
        case AudioError::DurationExceeded:
        case AudioError::FormatChanged:
        case AudioError::InvalidSamples: return true;
        default: return false;
    }
}

std::string refusal_phrase(std::string_view sentence) {
    // Removes one full stop so that the text can stand inside a longer sentence, like the phrase
    // "the file is empty" used below.
    if (sentence.ends_with('.')) sentence.remove_suffix(1);
    return std::string(sentence);
}

std::expected<bool, std::string> resolve_checked_music_asset(SourceMusicPlaylist& playlist, platform::AudioHost& host,
                                                             const MusicRequest& request,
                                                             std::vector<DamagedTrack>& damaged) {
    // False means that the request is no longer the playlist's open one, which isn't an error.
    // True means that the track started, and an error carries the text to show.
    if (playlist.open_request() != request) return false;
    const auto entry =
        std::ranges::find_if(playlist.tracks(), [&](const TrackEntry& t) { return t.identity == request.track; });
    if (entry == playlist.tracks().end())
        return std::unexpected(std::string("Music track has no checked asset mapping."));
    const auto format = platform::audio_format_from_path(entry->path);
    if (!format) return std::unexpected(std::string("Music must reference a checked WAV, OGG or FLAC file."));
    if (!playlist.folder()) return std::unexpected(std::string("Choose an original data folder."));
    // The failures up to here and at the size check leave the request open, because
    // start_checked_music is what takes it.
    auto stream = playlist.folder()->open_stream(entry->path, kMusicAssetMaxBytes);
    if (!stream) return std::unexpected(assets::to_string(stream.error()));
    const std::uint64_t length = stream->length();
    // An empty file is recorded as damaged, one that is too long is not; both get the same
    // SourceSize text.
    if (length == 0) damaged.push_back({entry->path, "the file is empty"});
    if (length == 0 || length > kMusicAssetMaxBytes)
        return std::unexpected(std::string(platform::audio_error_text(platform::AudioError::SourceSize)));
    auto reader = std::make_shared<platform::StreamReader>(std::move(*stream));
    auto started =
        start_open_music_track(platform::AudioSource{std::move(reader), length, *format}, playlist, host, request);
    if (!started) {
        const std::string_view text = platform::audio_error_text(started.error());
        // Listed as damaged only when the file is at fault, so a closed or failing output doesn't
        // blame a good track.
        if (music_file_refused(started.error())) damaged.push_back({entry->path, refusal_phrase(text)});
        return std::unexpected(std::string(text));
    }
    return *started;
}

std::optional<std::uint8_t> start_checked_music(platform::AudioSource prepared, SourceMusicPlaylist& playlist,
                                                platform::AudioHost& host, const MusicRequest& request) {
    // Taking the request before playing means that it can start one voice at most: a second call
    // with the same request gets nullopt, even if the first failed to play.
    if (!playlist.take_open(request)) return std::nullopt;
    return platform::play_menu_sound(host, kMusic, std::move(prepared), true, false);
}

std::expected<bool, platform::AudioError> start_open_music_track(platform::AudioSource sample,
                                                                 SourceMusicPlaylist& playlist,
                                                                 platform::AudioHost& host,
                                                                 const MusicRequest& request) {
    const std::optional<std::uint8_t> played = start_checked_music(std::move(sample), playlist, host, request);
    // Turns the three results into one type: nullopt becomes false, an error code becomes the
    // error, and kNoAudioError becomes true.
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
    // The levels come from the queued record rather than from its cues; the environment's first
    // member stays empty.
    commit.environment = EnvironmentAudio{{}, queued.audio_level, queued.crowd_level};
    commit.binding = cues.binding;
    commit.cue_tick = cues.cue_tick;
    // The record's own tick, kept apart from cue_tick, which comes from the cues.
    commit.commit_tick = queued.tick;
    return commit;
}

void set_paused(platform::AudioHost& host, bool paused) {
    // The host's flag is set even when no voice can be touched.
    host.paused = paused;
    // Resuming without an open output changes just the flag, while pausing reaches the voices in
    // any state.
    if (!paused && host.state != platform::OutputState::Open) return;
    for (const platform::Active& a : host.voices)
        if (a.category == kEffectsCategory || a.category == kSpeechCategory) a.voice.set_paused(paused);
}

bool music_sounding(const platform::AudioHost& host) {
    return std::ranges::any_of(host.voices, [](const platform::Active& a) { return a.category == kMusic; });
}

}  // namespace

}  // namespace kx::client::cue_audio

namespace kx::client::cue_audio {

namespace {

using desktop::HotseatRuntime;

// The results music asked for by this session, while a match runs.
void request_results_music(const MatchAudioFrame& f, std::uint64_t session) {
    MatchAudioPump& pump = f.pump;
    // Taken out before the tests, so a request that can't be served, for want of a match, its
    // session or game data, is dropped and doesn't come up in a later frame.
    const auto request = std::exchange(pump.results_request, std::nullopt);
    if (!request || f.runtime == nullptr || request->owner != session || !f.data) return;
    auto path = desktop::resolve_music_track(f.music_pattern, request->track, *f.data);
    if (!path) {
        f.notice = fmt::format("Results music is silent: {}", path.error());
        return;
    }
    auto playlist = SourceMusicPlaylist::results(session, f.data, request->track, request->repeat,
                                                 TrackEntry{request->track, path->text(), {}});
    if (!playlist) {
        f.notice = fmt::format("Results music is silent: {}", playlist.error());
        return;
    }
    // Handed to the match rather than started here: the pump plays playlists it gets from
    // take_music, in adopt_offered_playlist.
    f.runtime->configure_music(std::move(*playlist));
}

// The menu and chat cues queued since the last frame; without game data
// or an open output they are dropped, so the queue never fills.
void play_presentation_effects(const MatchAudioFrame& f, const std::vector<desktop::PresentationEffect>& effects) {
    if (effects.empty() || !f.data || f.host.state != platform::OutputState::Open) return;
    std::vector<EnvironmentOutcome> outcomes;
    // The outcomes are required by the context but stay empty, as start_environment_request
    // reports through its return value.
    EnvironmentContext context{f.cue_audio, f.host, f.data, outcomes, 0};
    for (const desktop::PresentationEffect& effect : effects) {
        const auto& w = effect.words;
        // The five words are, in order, the word, priority, frequency, volume and fifth value that
        // the environment table compares.
        const platform::OriginalRequest request{w[0], static_cast<std::int32_t>(w[1]), static_cast<std::int32_t>(w[2]),
                                                static_cast<std::int32_t>(w[3]), w[4]};
        // One failing effect doesn't stop the rest; if several fail, the last text remains.
        if (auto started = start_environment_request(context, request); !started)
            f.pump.problem = std::move(started.error());
    }
}

// The records of the frame's ticks, the queued presentation effects, and
// the crowd's level.
void drain_cues(const MatchAudioFrame& f, HotseatRuntime& runtime, std::uint64_t session) {
    // Dereferenced without a test, so a frame with a runtime must also bring its page.
    match_ui::MatchPageState& page = *f.page;
    const std::uint64_t data = hotseat_match::runtime::folder_identity(f.data.get());
    match_ui::CommittedDescriptionLog& log = page.descriptions;
    // The log belongs to one match session. It is emptied before draining, so that the new match's
    // descriptions don't follow those of the last one.
    if (log.session != f.match_session) {
        log = match_ui::CommittedDescriptionLog{};
        log.session = f.match_session;
    }
    runtime.drain_descriptions([&](const hotseat_match::runtime::MatchDescriptionCommit& commit) {
        describe_commit(f.match_session, log, data, commit);
    });
    runtime.drain_audio([&](const hotseat_match::runtime::MovementAudioCommit& queued) {
        if (auto commit = cue_commit(queued))
            apply_audio_commit(session, f.cue_audio, page, f.host, f.pump.problem, data, *commit);
    });
    // Taken from the runtime in every case, also when they are then dropped, so old menu sounds
    // don't burst out once the output opens.
    play_presentation_effects(f, runtime.take_presentation_effects());
    if (!f.data) return;
    const auto crowd = runtime.crowd_observation();
    if (!crowd) return;
    // The observation carries the identity of the folder it was made with. A difference means that
    // it belongs to other game data, and its level isn't applied.
    if (crowd->first != data) {
        f.notice = "The crowd observation belongs to another match resource source.";
        return;
    }
    if (f.host.state != platform::OutputState::Open) return;
    std::vector<EnvironmentOutcome> outcomes;
    EnvironmentContext context{f.cue_audio, f.host, f.data, outcomes, 0};
    // Priority 9 is what the crowd rows in the environment table require. A level of 0 releases
    // both crowd sounds, and any other starts them or adjusts their volume.
    set_environment_pair(context, kCrowdPair, 9, static_cast<std::uint32_t>(crowd->second));
    for (auto& o : outcomes)
        if (auto* failure = std::get_if<std::string>(&o)) f.pump.problem = std::move(*failure);
}

// Starts the playlist's open request; whether the playlist is kept.
bool start_request(const MatchAudioFrame& f, SourceMusicPlaylist& playlist, const MusicRequest& request) {
    auto started = resolve_checked_music_asset(playlist, f.host, request, f.pump.damaged);
    if (!started) {
        f.notice = fmt::format("Game music track is silent: {}", started.error());
        // The playlist is kept after a failed start, so advance_music can still go on to another
        // track when the match asks.
        return true;
    }
    if (!*started) {
        f.notice = "The supplied playlist has no open current track.";
        return false;
    }
    f.pump.music_playing = true;
    return true;
}

// A playlist the match offers.
void adopt_offered_playlist(const MatchAudioFrame& f, HotseatRuntime& runtime, std::uint64_t session) {
    // Takes the offer away from the match, so a refused playlist isn't offered again by this call.
    // The playlist already held stays in that case.
    std::optional<SourceMusicPlaylist> offered = runtime.take_music();
    if (!offered) return;
    // Both the session and the very same folder object must match, since the tracks are opened
    // through the playlist's own folder.
    if (offered->owner() != session || !f.data || offered->folder() != f.data) {
        f.notice = "The playlist belongs to a different session or game data.";
        return;
    }
    auto begun = offered->begin_current();
    if (!begun) {
        f.notice = fmt::format("Game music track is silent: {}", begun.error());
        // Kept although its first track failed, like a failed start in start_request.
        f.pump.playlist = std::move(offered);
        return;
    }
    if (!*begun) {
        f.notice = "The supplied playlist has no open current track.";
        return;
    }
    // The playlist moves into the pump after its track has started, because start_request still
    // works on it.
    if (start_request(f, *offered, **begun)) f.pump.playlist = std::move(offered);
}

// The next track, when the match asks or the track ended; a
// repeating results playlist starts its track again once it ended.
void advance_music(const MatchAudioFrame& f, HotseatRuntime& runtime) {
    MatchAudioPump& pump = f.pump;
    // The flag says that a track was started, the voice list whether it still sounds. Flag set and
    // no music voice left means that it ended since the last frame.
    if (pump.music_playing && !music_sounding(f.host)) {
        pump.music_playing = false;
        pump.track_ended = true;
        if (pump.playlist) pump.playlist->track_ended();
    }
    // Read and cleared together, so one ending leads to one advance at most, and an ending without
    // a playlist doesn't carry over to a later one.
    const bool ended = std::exchange(pump.track_ended, false);
    if (!pump.playlist) return;
    SourceMusicPlaylist& playlist = *pump.playlist;
    // A results playlist goes by its own restart alone; a game playlist moves on when the match
    // asks or the track ended.
    const bool due = playlist.is_results() ? playlist.take_restart() : runtime.music_status_requested() || ended;
    if (!due || !playlist.may_advance()) return;
    // Asked before advance(), so the playlist doesn't step past a track that no output could play.
    if (platform::poll_audio_output(f.host).state != platform::OutputState::Open) return;
    auto request = playlist.advance();
    if (!request) {
        f.notice = request.error();
        return;
    }
    auto started = resolve_checked_music_asset(playlist, f.host, *request, f.pump.damaged);
    // A plain false, meaning that the request was no longer open, leaves the flag down without a
    // notice.
    if (!started)
        f.notice = started.error();
    else if (*started)
        pump.music_playing = true;
}

}  // namespace

void pump_match_audio(const MatchAudioFrame& f) {
    const std::uint64_t session = f.scope_session;
    MatchAudioPump& pump = f.pump;
    // Runs even with no match, where its effect is to discard the waiting request.
    request_results_music(f, session);
    // Another match's music ends with its session.
    if (pump.playlist && pump.playlist->owner() != session) {
        pump.playlist.reset();
        // The voices are stopped when the pump believes a track is playing. This block stands
        // before the test for a runtime, so music also ends when no match is left.
        if (std::exchange(pump.music_playing, false))
            f.host.stop_voices([](const platform::Active& a) { return a.category == kMusic; });
    }
    if (f.runtime == nullptr) return;
    HotseatRuntime& runtime = *f.runtime;

    // The action replay plays in an audio session of its own.
    const bool shown = runtime.action_replay_status().shown;
    // Compared with the last frame, so the session changes once when the replay appears and once
    // when it goes, not on each frame between.
    if (shown != pump.replay_shown) {
        pump.replay_shown = shown;
        desktop::new_original_audio_session(f.cue_audio, f.host);
    }
    // Pause holds effects and speech; the music goes on.
    const std::uint8_t paused = runtime.audio_paused();
    // Acts on changes alone: 1 pauses, 0 resumes, and any other value leaves things as they are.
    // It comes before the cues are drained, so the host knows of the pause before new sounds reach
    // it.
    if (paused == 1 && !pump.paused) {
        pump.paused = true;
        set_paused(f.host, true);
    } else if (paused == 0 && pump.paused) {
        pump.paused = false;
        set_paused(f.host, false);
    }
    // The match hears the sound banks as last loaded or saved, never unsaved edits.
    f.cue_audio.resolver = f.resolver;
    drain_cues(f, runtime, session);
    adopt_offered_playlist(f, runtime, session);
    advance_music(f, runtime);
}

}  // namespace kx::client::cue_audio

namespace kx::client::desktop {

void new_original_audio_session(cue_audio::CueAudio& state, platform::AudioHost& host) {
    // The reset needs the old state, whose slots and voices know what is sounding; replacing it
    // first would lose their handles. Afterwards the speech registry numbers from the start again
    // and the environment slots are inactive.
    state.reset(host);
    state = cue_audio::CueAudio{};
}

}  // namespace kx::client::desktop
