// The pair of records every committed tick hands the desktop when the match
// has a cue binding: the sound commit (emissions, gameplay notices,
// interface cues, levels) and the description commit the captions read.
// The notices and caption events are kept in rings of eight, the newest
// last, so a busy tick never grows the commit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kx::client::hotseat_match::preparation {
struct ProjectedCues;
}

namespace kx::client::hotseat_match::runtime {

class CueBinding;

inline constexpr std::size_t kCommitRing = 8;

// One thing that happened in a tick, for the sound side and the captions.
// The payload words are the code's (a point, a value, a flag word...).
struct GameplayNotice {
    std::uint8_t code = 0;  // 0..15
    std::array<std::int64_t, 6> payload{};
    bool operator==(const GameplayNotice&) const = default;
};

// What the engine's report of a tick lists, as the notices read it. The
// engine fills what it reports; every list the engine does not yet report
// stays empty.
struct NoticeSources {
    struct Hit {
        std::int32_t x = 0, y = 0, value = 0;
        bool excluded = false;
    };
    struct Point {
        std::int32_t x = 0, y = 0;
    };
    struct MarkedPoint {
        std::int32_t x = 0, y = 0;
        std::uint32_t word = 0;
        std::int32_t x2 = 0, y2 = 0;
    };
    struct Flag {
        std::uint64_t word = 0;
        std::uint8_t byte = 0;
    };
    struct Change {
        std::int32_t amount = 0;
        std::uint32_t first = 0, second = 0;
        std::uint32_t slot = 0;  // actor slot
        std::uint32_t other = 0;
        std::uint8_t byte = 0;
    };
    std::vector<Hit> hits;
    std::size_t markers = 0;
    std::vector<Point> moved_without_travel;
    bool notice_flag = false;
    std::size_t second_events = 0;
    std::vector<std::uint32_t> words;
    std::vector<MarkedPoint> points;
    std::vector<Flag> flags;
    std::vector<Change> changes;
    std::size_t count = 0;
    std::vector<Point> removed;  // slots occupied before the tick and empty after it
    std::uint8_t turn_event = 0;
    std::array<std::uint8_t, 2> turn_bytes{};  // team and kelbo
};

// The tick's notices in the order the sound side expects, the last eight kept.
std::vector<GameplayNotice> gather_gameplay_notices(const NoticeSources& sources);

// One sound of a committed tick, as the captions read it.
struct Emission {
    enum class Shape : std::uint8_t { ActorVoice, OwnedSpeech, Owned, Unowned };
    enum class Owner : std::uint8_t { Kelbo = 0, Team = 1, Point = 2, Environment = 3, Absent = 4 };
    Shape shape = Shape::Unowned;
    Owner owner = Owner::Absent;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t bank_team = 0;
    std::uint8_t speech_mode = 0;
    std::array<std::uint32_t, 2> extra{};
    std::array<std::int32_t, 2> position{};
    std::uint32_t cue = 0;
    bool speech = false;  // an owned cue's speech flag
};

// The sample a caption names: entry `index` of the speech or effect table.
struct SampleName {
    bool speech = false;
    std::uint32_t index = 0;
    bool operator==(const SampleName&) const = default;
};
inline constexpr std::uint32_t kSpeechSamples = 56;
inline constexpr std::uint32_t kEffectSamples = 86;

// The table entry a cue number names, if any.
std::optional<SampleName> cue_sample_name(std::uint32_t cue, bool speech);

struct CaptionEvent {
    std::uint8_t kind = 0;  // 0 kelbo, 1 team, 2 world point, 3 environment
    std::uint32_t team = 0;
    std::array<std::int32_t, 2> position{};  // the kelbo number first for kind 0
    std::optional<SampleName> sample;
    std::uint32_t cue = 0;
    bool speech = false;
    bool operator==(const CaptionEvent&) const = default;
};

// One caption event per emission that has an owner, then one per interface
// cue; the last eight kept. `binding` says which actors it names.
std::vector<CaptionEvent> caption_events(const std::vector<Emission>& emissions,
                                         const std::vector<std::uint32_t>& interface_cues, const CueBinding& binding);

// One tick's sound for the desktop.
struct MovementAudioCommit {
    std::uint64_t tick = 0;
    std::vector<Emission> emissions;
    std::vector<std::uint32_t> markers;  // the committed cue markers
    std::vector<GameplayNotice> notices;
    std::vector<std::uint32_t> interface_cues;  // cue numbers
    std::uint32_t audio_level = 0;
    std::uint32_t crowd_level = 0;
    // The tick's cues checked against the audio roster, each naming its
    // sound or its failure; none without a roster.
    std::shared_ptr<const preparation::ProjectedCues> cues;
};

// The captions' view of the projected cues: who sounded and what.
std::vector<Emission> caption_emissions(const preparation::ProjectedCues& cues);

// One tick's description for the captions.
struct MatchDescriptionCommit {
    std::uint64_t tick = 0;
    std::vector<CaptionEvent> events;
    std::vector<GameplayNotice> notices;
    std::vector<std::uint32_t> markers;
    std::shared_ptr<const CueBinding> binding;
};

}  // namespace kx::client::hotseat_match::runtime
