// One committed tick's cue markers and sidecars, checked against the audio
// roster and turned into the emissions the cue audio presents. A problem
// never stops the projection: it becomes a `Failure` in the place of its
// cue, and the tick's other cues stay.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/engine/core/committed_cues.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"

namespace kx::client::hotseat_match::preparation {

using engine::CueSource;

struct ActorCue {
    std::uint32_t water_selector = 0;
    std::uint32_t water_volume = 0;
    std::uint32_t effect_mode = 0;  // bit 0: a fixed-priority effect
    std::uint32_t effect_priority = 0;
    std::uint32_t raw = 0;  // 1: the raw request words are present
    engine::CueRequestWords raw_words{};
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t checked_team = 0;
    std::uint32_t cue = 0;
    std::uint32_t speech_selector = 0;
    bool operator==(const ActorCue&) const = default;
};

struct EntityKey {
    std::uint64_t entity = 0;
    std::uint64_t word = 0;
    bool operator==(const EntityKey&) const = default;
};

struct EntityCue {
    EntityKey key;
    std::uint32_t raw_words = 1;
    engine::CueRequestWords words{};
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    bool operator==(const EntityCue&) const = default;
};

struct CommonCue {
    CueSource source;
    engine::CueRequestWords words{};
    std::uint8_t speech = 0;
    std::uint8_t direct = 0;
    bool operator==(const CommonCue&) const = default;
};

struct StopActorVoice {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    bool operator==(const StopActorVoice&) const = default;
};

struct Failure {
    std::string message;
    bool operator==(const Failure&) const = default;
};

using Emission = std::variant<ActorCue, EntityCue, CommonCue, StopActorVoice, Failure>;

// What the projection gives of one tick; the runtime adds the rest.
struct ProjectedCues {
    std::vector<Emission> emissions;
    std::vector<engine::CueMarker> description_markers;  // kinds 23 and 24
    std::vector<EntityKey> present;
    std::vector<EntityKey> sustained;
    std::shared_ptr<const Binding> binding;
    std::uint64_t cue_tick = 0;
    std::uint64_t commit_tick = 0;
};

[[nodiscard]] ProjectedCues project_committed_cues(const AudioRoster& roster, const sim::ActorTable& actors,
                                                   std::uint64_t tick, const engine::CommittedCues& cues);
// The same projection written over `out`, whose lists keep their storage:
// what it held before leaves no trace.
void project_committed_cues_into(ProjectedCues& out, const AudioRoster& roster, const sim::ActorTable& actors,
                                 std::uint64_t tick, const engine::CommittedCues& cues);

// The check of a common cue's source against the roster, then its bank.
[[nodiscard]] std::optional<std::string> check_common_bank(const AudioRoster& roster, const CueSource& source,
                                                           bool speech);

}  // namespace kx::client::hotseat_match::preparation
