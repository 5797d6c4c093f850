// The environment work the running match calls beside the tick: fire
// children, a pending scene emission, the scene tasks they produce, the idle
// indicators and idle cues of the revivo, the ready mask and the sprite
// records. Every step works on copies, which are written back only after the
// last step succeeded, so a failure leaves the match exactly as it was.
//
// Its inputs are plain arguments, like commands, so the runtime can log them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

namespace kx::client::hotseat_match::engine {

struct EmissionRequest {
    std::uint32_t kind = 0;  // 1: a scene child at the waterline
    std::int32_t x = 0;      // 16.16
    std::int32_t word_a = 0;
    std::int32_t word_b = 0;
    bool operator==(const EmissionRequest&) const = default;
};

// What the base event works on: the match's own parts and its journal. The
// event writes no actor slot, only the table's shared words (the scene
// children draw from its random carry), so it changes the table in place
// and puts back only those words when a step fails; the match state it
// changes in place too, over a copy kept for a failure.
//
// The state is read through `state` and written only through the five
// accessors, one a part the event may change. With an undo, each accessor
// first keeps its part as the event found it, so a part the event never
// asked to write is never copied.
struct EnvironmentUndo;
class EnvironmentWork {
public:
    EnvironmentWork(const MatchCore& core, const sim::ActorTable& actors,
                    std::array<std::uint32_t, sim::kSharedWords>& shared, MatchState& state,
                    RequestJournal& journal, EnvironmentUndo* undo = nullptr)
        : core(core), actors(actors), shared(shared), state(state), journal(journal), writable_(state), undo_(undo) {}

    const MatchCore& core;
    const sim::ActorTable& actors;
    std::array<std::uint32_t, sim::kSharedWords>& shared;  // the table's own words
    const MatchState& state;
    RequestJournal& journal;

    SceneTasks& scene_tasks();
    DrawTaskTree& draw_tasks();
    std::array<IdleIndicator, sim::kActorSlots>& indicators();
    std::uint64_t& ready_mask();
    sim::CommonSpriteRecords& sprites();

private:
    MatchState& writable_;
    EnvironmentUndo* undo_;
};

// The parts of the weapon side the base event calls. The defaults are those
// of a match without fire children or weapon states.
class EnvironmentHost {
public:
    virtual ~EnvironmentHost() = default;
    // Visits the flames, sparks and scene bubbles; their scene-task
    // operations go to the journal. The default steps the scene children.
    [[nodiscard]] virtual std::expected<void, std::string> visit_fire_children(EnvironmentWork& work);
    // Whether the slot's control has a weapon or tool use under way.
    virtual bool control_work_pending(const EnvironmentWork& work, std::size_t slot);
    // Whether the slot's selected weapon (a weapon record index) counts as
    // ready; none when the weapon has no prepared descriptor. The engine's
    // rule: a use under way (shooting phase 3, or 1 and 2 for a weapon whose
    // control stage is 2) is not ready unless the weapon allows a remote
    // second fire; otherwise it is ready unless the weapon is busy.
    virtual std::optional<bool> weapon_ready(const EnvironmentWork& work, std::size_t slot, std::int32_t weapon);
    // The busy check of a selected weapon: one of the team's projectiles of
    // that weapon still moves or has work pending.
    virtual bool weapon_busy(const EnvironmentWork& work, std::size_t slot, std::size_t weapon);
};

inline constexpr std::uint32_t kIdleCueRequest = 20;

// What the event journalled: the idle-cue requests and the cues, for the
// runtime to drain.
struct EnvironmentOutcome {
    std::vector<JournalRequest> requests;
    std::vector<CommonCue> cues;
};

// The event's three inputs, plain values like a tick's commands (never read
// from a clock or a device), so the runtime can log and repeat them.
struct EnvironmentInputs {
    EmissionRequest emission;  // kind 0: no emission
    bool cues_allowed = true;
    bool cue_choice = false;  // the second idle cue
    bool operator==(const EnvironmentInputs&) const = default;
};

// One step of an idle indicator value toward its target.
std::int32_t ease_indicator(std::int32_t value, std::int32_t target);

[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed, bool cue_choice,
                                                                                    EnvironmentHost& host);
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed, bool cue_choice);
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EnvironmentInputs& inputs);
// As above, with the match state the event starts from copied into `kept`
// rather than into the core's working copy, which the tick reuses. A
// failure puts the state back from it and leaves it as it was.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed, bool cue_choice,
                                                                                    EnvironmentHost& host,
                                                                                    MatchState& kept);

// What the event with the engine's own host changes of a match, as it found
// it: five parts of the match state (the scene tasks, the draw tasks, the
// idle indicators, the ready mask and the sprite records) and the common
// registry its commit replaced, none when it changed no registration. A
// caller that puts the match back when later work of its own fails (a tick
// after the event) puts back only these, a fifth of the whole state, and
// copies no registry up front.
//
// Each part is kept when the event first asks to write it (see
// `EnvironmentWork`); one it never wrote is the match's own still.
struct EnvironmentUndo {
    enum Part : std::uint8_t { kSceneTasks = 1, kDrawTasks = 2, kIndicators = 4, kReadyMask = 8, kSprites = 16 };
    struct Parts {
        SceneTasks scene_tasks;
        DrawTaskTree draw_tasks;
        std::array<IdleIndicator, sim::kActorSlots> indicators{};
        std::uint64_t ready_mask = 0;
        sim::CommonSpriteRecords sprites;
    };
    Parts parts;
    std::uint8_t kept = 0;  // the parts `parts` holds, one bit a `Part`
    std::optional<CommonRegistry> registry;

    // Starts an event over `state`: nothing kept yet.
    void begin(const MatchState& state);
    // Keeps `part` of `state` unless it is kept already.
    void keep(Part part, const MatchState& state);
    // The match as the event found it, but for the table's shared words,
    // which the caller keeps (see `EnvironmentWork`). Later work must have
    // left the match as the event left it, as a failed tick does.
    void put_back(MatchCore& core);

    // Debug builds: every part as the event found it, to check that the
    // kept parts put back the same bytes as a whole copy would.
    std::unique_ptr<Parts> whole;
};

// The event with the engine's own host, keeping in `kept` what it changes:
// after a success `kept` holds those parts as they were, for a caller that
// puts the match back when later work fails, so that it needs no copy of
// its own. A failure puts them back itself.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EnvironmentInputs& inputs,
                                                                                    EnvironmentUndo& kept);

}  // namespace kx::client::hotseat_match::engine
