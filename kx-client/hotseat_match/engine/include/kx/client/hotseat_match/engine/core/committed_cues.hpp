// The sound cues a committed tick leaves for the audio side: one small
// marker per cue in commit order, and the larger cue data in four lists
// filled in marker order (raw actor, entity, presence, common), each marker
// naming its entry by position. The engine never addresses a voice; the
// runtime projects these after the tick, and the next tick starts empty.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx::client::hotseat_match::engine {

class RequestJournal;
struct CommonCue;

inline constexpr std::uint64_t kNoCueSource = ~0ULL;
inline constexpr std::size_t kCueSidecarMax = 8192;

struct CueMarker {
    std::uint64_t source = kNoCueSource;  // an actor slot, an entity identifier, or all ones
    std::uint32_t kind = 0;
    std::uint32_t a = 0, b = 0, c = 0;
    bool operator==(const CueMarker&) const = default;
};

// Cue word, priority, frequency, volume, fifth word.
using CueRequestWords = std::array<std::uint32_t, 5>;

struct RawActorCueEntry {
    CueRequestWords words{};
    bool operator==(const RawActorCueEntry&) const = default;
};

struct EntityCueEntry {
    std::uint64_t entity = 0;
    std::uint64_t word = 0;
    std::uint64_t appearance = 0;  // team in the low half, kelbo in the high half, or 0
    CueRequestWords words{};
    bool operator==(const EntityCueEntry&) const = default;
};

struct PresenceEntry {
    std::uint64_t entity = 0;
    std::uint64_t word = 0;
    std::uint8_t sustained = 0;
    bool operator==(const PresenceEntry&) const = default;
};

struct CueSource {
    enum Tag : std::uint32_t { kActor = 0, kTeam = 1, kEntity = 2, kEnvironment = 3 };
    std::uint32_t tag = kEnvironment;
    std::uint32_t team = 0;
    std::array<std::uint64_t, 2> words{};  // the kelbo of an actor; an entity's key
    bool operator==(const CueSource&) const = default;
};

struct CommonCueEntry {
    CueSource source;
    CueRequestWords words{};
    std::uint8_t speech = 0;
    std::uint8_t direct = 0;
    std::uint16_t extra = 0;
    bool operator==(const CommonCueEntry&) const = default;
};

struct CommittedCues {
    std::vector<CueMarker> markers;
    std::vector<RawActorCueEntry> raw_actor;
    std::vector<EntityCueEntry> entity;
    std::vector<PresenceEntry> presence;
    std::vector<CommonCueEntry> common;

    void clear();
    bool operator==(const CommittedCues&) const = default;
};

// The marker kinds the audio side reads.
namespace cue_kind {
inline constexpr std::uint32_t kActorCue = 9;
inline constexpr std::uint32_t kWaterEffect = 11;
inline constexpr std::uint32_t kActorEffect = 12;
inline constexpr std::uint32_t kRawActorEffect = 13;
inline constexpr std::uint32_t kEntityVoice = 17;
inline constexpr std::uint32_t kCommonCue = 19;
inline constexpr std::uint32_t kActorBankCue = 20;
inline constexpr std::uint32_t kEntityEffect = 21;
inline constexpr std::uint32_t kRawActorVoice = 22;
inline constexpr std::uint32_t kDescriptionA = 23;
inline constexpr std::uint32_t kDescriptionB = 24;
inline constexpr std::uint32_t kToolSoundStart = 25;
inline constexpr std::uint32_t kToolSoundStop = 26;
}  // namespace cue_kind

// The common cue as the sidecar carries it.
CommonCueEntry common_cue_entry(const CommonCue& cue);

// Appends the tick's journalled cues, in journal order, to `out`: the
// actor requests of the cue kinds, the common cues and the entity effects
// their requests name, then the timed sounds of the fire effects. `team_of`
// gives an actor slot's team number (0 for an empty slot).
void commit_journal_cues(const RequestJournal& journal, std::span<const std::uint32_t, 48> team_of,
                         CommittedCues& out);
// Appends `from` to `to`, the markers renumbered to the entries' new places.
void append_committed_cues(CommittedCues& to, const CommittedCues& from);

}  // namespace kx::client::hotseat_match::engine
