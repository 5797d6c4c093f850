// The consumer of a match's committed audio: each tick's record is checked
// against the session and the match it belongs to, its cues are started
// through the original cue voices, looping and keyed voices are kept per
// actor and entity until the record that ends them, and the environment's
// crowd and nuke anthem follow their levels. Nothing here can stop the match:
// every problem becomes the page's notice and the shell's problem text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/platform/voice_plan.hpp"

namespace kx::client::match_ui {
struct MatchPageState;
}

namespace kx::client::cue_audio {

inline constexpr std::size_t kAudioNoticeMax = 2048;  // characters

struct VolumeUpdate {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t volume = 0;  // 16.16
};

struct EntityPresence {
    std::vector<hotseat_match::preparation::EntityKey> present;
    std::vector<hotseat_match::preparation::EntityKey> sustained;  // their looping sound goes on
};

struct EnvironmentAudio {
    std::vector<platform::OriginalRequest> requests;
    std::uint32_t nuke_level = 0;   // 16.16
    std::uint32_t crowd_level = 0;  // 16.16
};

// One tick's committed audio as the cue audio reads it.
struct MovementAudioCommit {
    std::vector<hotseat_match::preparation::Emission> emissions;
    std::vector<VolumeUpdate> volume_updates;
    std::optional<std::vector<hotseat_match::preparation::ActorAudioIdentity>> sustained_actors;
    std::optional<EntityPresence> entity_presence;
    std::optional<EnvironmentAudio> environment;
    std::shared_ptr<const hotseat_match::preparation::Binding> binding;
    std::uint64_t cue_tick = 0;     // the match tick, stamped on the outcomes
    std::uint64_t commit_tick = 0;  // orders the records over the runtime's life
};

// One voice that started with a handle.
struct CuePlayback {
    VoiceSource source;
    std::string path;  // the sample's path text and lookup key
    std::string key;
    std::uint64_t cue_tick = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t word = 0;
    std::uint32_t handle = 0;
    std::uint16_t sample = 0;
    bool speech = false;
    bool default_substitute = false;
};

using CueOutcome = std::variant<CuePlayback, std::string>;

// What a voice speaks or sounds, and for whom.
struct VoiceRequest {
    std::string_view bank;  // borrowed for the call it is handed to
    std::uint64_t cue_tick = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t word = 0;
    bool speech = false;
};

struct VoiceLevels {
    std::uint32_t priority = 0;
    std::uint32_t frequency = 0x10000;
    std::uint32_t volume = 0x10000;
};

// Applies one record. `session` and `data_source` are the shell's current
// session and game-data folder identity (0 without a folder); a failure ends
// as the page's notice (cut to 2,048 characters) and the whole `problem`.
void apply_audio_commit(std::uint64_t session, CueAudio& audio, match_ui::MatchPageState& status,
                        platform::AudioHost& host, std::string& problem, std::uint64_t data_source,
                        const MovementAudioCommit& commit);

// The outcomes of the record's emissions: a playback for each voice that
// started with a handle, a text for each failure; started one-shot cues and
// stops give none.
std::vector<CueOutcome> present_emissions(CueAudio& audio, platform::AudioHost& host, const MovementAudioCommit& commit);

// Unless `named`, an effect's playback carries no path and key.
[[nodiscard]] std::expected<CuePlayback, std::string> start_actor_voice(
    CueAudio& audio, platform::AudioHost& host, const std::shared_ptr<const assets::NativeDirectory>& source,
    const VoiceRequest& request, VoiceLevels levels, VoiceSource key, bool keyed, bool named = true);
[[nodiscard]] std::expected<CuePlayback, std::string> start_water_sound(
    CueAudio& audio, platform::AudioHost& host, const std::shared_ptr<const assets::NativeDirectory>& source,
    const VoiceRequest& request, std::uint32_t volume, bool named = true);
// Stops the actor's keyed voice, if it has one.
[[nodiscard]] std::expected<void, std::string> stop_actor_voice(CueAudio& audio, platform::AudioHost& host,
                                                                std::uint32_t team, std::uint32_t kelbo);

// The first `kAudioNoticeMax` characters of a UTF-8 text, cut at a
// character boundary.
std::string audio_notice_text(const std::string& text);

}  // namespace kx::client::cue_audio
