// What the local runtime works through besides the engine: the monotonic
// clock, the drawn presentation, the replay recorder, the cue binding and
// the environment base step. Each is a narrow interface so the parts that
// are not built yet stay out of the runtime: the program's defaults draw only
// labels, record nothing and bind no cues, and the tests record what the
// runtime asks of them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/runtime/environment_base_step.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::engine {
struct MatchCore;
struct TurnStatus;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::resources {
struct PreparedMatchResources;
}
namespace kx::client::hotseat_match::presentation {
class SpriteDecoder;
struct MatchPresentation;
}  // namespace kx::client::hotseat_match::presentation
namespace kx::client::hotseat_match::replay {
class ReplayCache;
}
namespace kx::replay {
struct ReplayLog;
}
namespace kx::client::hotseat_match::runtime {

using Instant = std::chrono::steady_clock::time_point;
using Nanos = std::chrono::nanoseconds;

// The monotonic clock; `steady_clock` in the program, a fake in tests.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual Instant now() const = 0;
};
class SteadyClock final : public MonotonicClock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
};

// The values of the presentation the runtime itself reads and writes; what
// they look like on screen is the presentation's.
struct PresentationState {
    bool animate = false;
    bool snap = false;  // the picture is held: no interpolation
    // The share of the next tick already banked (0 .. 1), as of this frame.
    double interpolation_fraction = 1.0;
    bool weapon_display_refresh = false;
    std::uint8_t redraw_rate = 0;  // 0..3: 60, 120, 144 or 240 a second
    // The environment counters the presentation steps advance: the steps
    // run, the 32-bit scene counter and the local outer counter.
    std::uint64_t step_count = 0;
    std::uint32_t environment_counter = 0;
    std::uint32_t outer_counter = 0;
    // Whether the match keeps the scene caller the environment placements come from.
    bool scene_caller = false;
    // The cover the scene goes under while an action replay opens, and comes
    // out from under once the replay shows: 0 idle, 1 covering, 2 covered,
    // 3 uncovering onto the replay; its level is 16.16 (65536 fully covered)
    // and is the local display clock's fade: the picture darkens by it.
    std::uint8_t replay_transition_phase = 0;
    std::int32_t replay_transition_level = 0;
    bool replay_present = false;
    // The scene shown is the one the frame should show (the replay's once
    // the cover is full), and the replay's overlay level (16.16).
    bool scene_ready = false;
    std::int32_t replay_overlay_level = 0;
    // This frame is an action replay's frozen picture: the view is immersive
    // and nothing in it can be picked.
    bool action_replay = false;
    // A lockstep network session drives the match: the local camera feeds nothing back.
    bool network_match = false;
    // What the frame's camera shows and the levels' inputs, for the environment base step.
    EnvironmentViewInputs environment_view;
    std::optional<std::string_view> diagnostic;
    // The requests the painted HUD leaves for the runtime, each taken once.
    std::optional<std::string> refusal_note;
    std::optional<std::uint8_t> weapon_choice;
    std::optional<std::int32_t> strike_direction;
    std::optional<std::uint32_t> girder_variant;
    std::string feedback;
    // What the frame's targeting asks of the runtime: whether the player may
    // act now, whether the team could switch kelbo, and the engine's
    // clicked-target check (16.16 point, Teleport, Girder; none: refused).
    bool targeting_switch = false;
    bool manual_selection = false;
    // The pointer's switches the controls pass decided for this frame, from
    // the saved controls: what the camera and the pointer sprite obey.
    viewer::PointerSwitches pointer_switches;
    // Where the environment base step last left the camera's focus (16.16
    // world point), none until a step has committed, and what it follows
    // (`camera_subject`). The ticks move the frames' follow focus towards it.
    std::optional<std::pair<std::int32_t, std::int32_t>> camera_focus;
    std::uint64_t camera_subject = 0;
    std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(std::int32_t, std::int32_t, bool, bool)>
        clicked_target;
};

// A click on the world, in 16.16 landscape pixels.
struct WorldClick {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class MatchPresentation {
public:
    virtual ~MatchPresentation() = default;
    // Paints the world and the HUD; a click on the world, if there was one.
    [[nodiscard]] virtual std::expected<std::optional<WorldClick>, std::string> present_frame(
        PresentationState& state, ui::Ui& ui, const engine::MatchCore& core, const engine::TurnStatus& status) = 0;
    // The moving entities' current values from the committed match after a
    // tick; with `snap` their previous values too.
    virtual void rebuild_interpolation(PresentationState&, const engine::MatchCore&, bool /*snap*/) {}
    // Every interpolation pair's previous value becomes its current one.
    virtual void hold_picture(PresentationState&) {}
    // After a committed tick: the camera's follow focus takes one step
    // towards the state's camera focus, or holds while the player's own
    // camera move is fresh.
    virtual void follow_focus(const PresentationState&) {}
    // The work state a presentation step changes (camera focus, levels),
    // put aside before the step and back when the tick fails.
    virtual void save_work_state() {}
    virtual void restore_work_state() {}
    // The prepared record the shell's panels paint sprites and original
    // fonts from; none for a presentation that has no such record.
    virtual presentation::MatchPresentation* prepared_record() { return nullptr; }
    // Takes over what places and frames `other`'s scene (its camera), so an
    // action replay is seen through the live match's camera.
    virtual void copy_view_from(const MatchPresentation& /*other*/) {}
};

// Prepares the presentation of a new match, or says why it cannot.
using PresentationFactory = std::function<std::expected<std::unique_ptr<MatchPresentation>, std::string>(
    const engine::MatchCore&, const resources::PreparedMatchResources&)>;

class NormalHotseatRuntime;

// The replay log of a running match. A failure text ends the recording.
class ReplayRecorder {
public:
    virtual ~ReplayRecorder() = default;
    [[nodiscard]] virtual std::expected<void, std::string> push_command(const AcceptedMatchCommand& command) = 0;
    // The snapshot of the runtime as it stands, taken before a tick.
    [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(
        const NormalHotseatRuntime& runtime) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> push_snapshot(std::uint64_t tick,
                                                                         std::vector<std::uint8_t> bytes) = 0;
    // Drops the snapshots before `tick`, keeping the latest one at or before it.
    virtual void retain_snapshots_from(std::uint64_t tick) = 0;
    // The periodic snapshot as the runtime takes it: `take_snapshot` before
    // a tick, then `add_taken_snapshot` with the tick's number once the tick
    // has committed (a tick that fails adds nothing; the next take replaces
    // what was taken). By default the bytes are encoded at the take and
    // pushed at the add; a recorder may instead copy the state at the take
    // and write the bytes later, in order with the calls after it.
    [[nodiscard]] virtual std::expected<void, std::string> take_snapshot(const NormalHotseatRuntime& runtime) {
        auto encoded = encode_snapshot(runtime);
        if (!encoded) return std::unexpected(std::move(encoded.error()));
        taken_ = std::move(*encoded);
        return {};
    }
    [[nodiscard]] virtual std::expected<void, std::string> add_taken_snapshot(std::uint64_t tick) {
        if (!taken_) return {};
        std::vector<std::uint8_t> bytes = std::move(*taken_);
        taken_.reset();
        return push_snapshot(tick, std::move(bytes));
    }
    // The failure of work the recorder put off, as the runtime reports it,
    // once it is known; with `wait`, after the work still to do is done.
    // The recording ends with it, as with a failure the calls return.
    virtual std::optional<std::string> later_failure(bool /*wait*/) { return std::nullopt; }
    // The log recorded so far, which a completed action's replay is cut
    // from; none when the recorder keeps no log.
    virtual const kx::replay::ReplayLog* kept_log() const { return nullptr; }
    // The header cache of the recorded match, which any other snapshot of
    // the runtime may project through as well; none when the recorder keeps
    // none.
    virtual replay::ReplayCache* replay_cache() { return nullptr; }

private:
    std::optional<std::vector<std::uint8_t>> taken_;
};

// What the runtime's report of a command the log refused begins with.
inline constexpr std::string_view kInvalidReplay = "The replay is invalid or incompatible: ";

// The cue binding of a match: the speech banks of its teams. It names the
// actors whose voices the captions may name, and projects a tick's committed
// cues into emissions.
class CueBinding {
public:
    virtual ~CueBinding() = default;
    // A binding that keeps this one's banks and holds the activation value.
    virtual std::shared_ptr<const CueBinding> activated(std::uint64_t value) const = 0;
    // Whether the binding lists the kelbo `kelbo` of team `team`.
    virtual bool binds(std::uint32_t /*team*/, std::uint32_t /*kelbo*/) const { return false; }
    // The emissions of the committed tick; none until the cue audio projects them.
    virtual std::vector<Emission> project(const engine::MatchCore&) const { return {}; }
    // The session it was activated for, and the identity of the game-data
    // folder its banks read (0: none), which the description drain checks.
    virtual std::uint64_t session() const { return 0; }
    virtual std::uint64_t data_source() const { return 0; }
    // The committed tick's cues projected over the binding's roster.
    virtual std::shared_ptr<const preparation::ProjectedCues> project_cues(const engine::MatchCore&,
                                                                           std::uint64_t /*tick*/) const {
        return nullptr;
    }
    // The same projection written over `out`, reusing its storage; false,
    // with `out` untouched, for a binding that projects only through
    // `project_cues`.
    virtual bool project_cues_into(preparation::ProjectedCues& /*out*/, const engine::MatchCore&,
                                   std::uint64_t /*tick*/) const {
        return false;
    }
};

// The outcome of an environment base step: whether it produced an accepted
// command of its own (a replayed visit does).
struct EnvironmentStepOutcome {
    bool produced_command = false;
};

// Eases the camera focus and the display levels and hands them, with the
// placement record, to the engine's environment base event.
class EnvironmentBaseStep {
public:
    virtual ~EnvironmentBaseStep() = default;
    [[nodiscard]] virtual std::expected<EnvironmentStepOutcome, std::string> step(
        PresentationState& presentation, engine::MatchCore& core, bool live, std::optional<std::uint64_t> record) = 0;
    // A step that keeps what its last success changed in the actor table
    // spares the runtime the copy of the table it otherwise takes before
    // the step, to put back when the tick that follows fails (a failed tick
    // leaves the table as the step left it).
    virtual bool keeps_previous_actors() const { return false; }
    virtual void restore_previous_actors(engine::MatchCore&) {}
    // Likewise for the match state and the common registry: a step that
    // keeps what its last success changed in the state, and the registry
    // its commit replaced, spares the runtime its own copies of both (a
    // failed step leaves both as they were, a failed tick as the step left
    // them).
    virtual bool keeps_previous_state() const { return false; }
    virtual void restore_previous_state(engine::MatchCore&) {}
};

// The program's step: the camera feedback of `environment_base_step`
// around the engine's event.
class EngineEnvironmentStep final : public EnvironmentBaseStep {
public:
    EngineEnvironmentStep();
    ~EngineEnvironmentStep() override;
    [[nodiscard]] std::expected<EnvironmentStepOutcome, std::string> step(PresentationState&, engine::MatchCore& core,
                                                                          bool, std::optional<std::uint64_t>) override;
    bool keeps_previous_actors() const override { return true; }
    void restore_previous_actors(engine::MatchCore& core) override;
    bool keeps_previous_state() const override { return true; }
    void restore_previous_state(engine::MatchCore& core) override;
    const EnvironmentBaseState& state() const { return state_; }
    EnvironmentBaseState& state() { return state_; }

private:
    EnvironmentBaseState state_;
    EnvironmentBaseState previous_state_;
    // The engine's event writes only the table's shared words: those it
    // found are all an undo puts back.
    std::array<std::uint32_t, sim::kSharedWords> previous_shared_{};
    // What the engine's event changed of the match state and the registry,
    // as it found them, kept by the event itself.
    std::unique_ptr<engine::EnvironmentUndo> previous_match_;
    bool stepped_ = false;
};

// A presentation that paints nothing; `draw` then shows only its labels.
// Tests stand it in for the prepared one.
class LabelPresentation final : public MatchPresentation {
public:
    [[nodiscard]] std::expected<std::optional<WorldClick>, std::string> present_frame(
        PresentationState&, ui::Ui&, const engine::MatchCore&, const engine::TurnStatus&) override {
        return std::nullopt;
    }
};

struct RuntimeServices {
    std::shared_ptr<const MonotonicClock> clock = std::make_shared<SteadyClock>();
    // None: the match's prepared presentation, its sprites decoded by
    // `sprite_decoder` (none: from the resources' sprite files).
    PresentationFactory presentation;
    std::shared_ptr<const presentation::SpriteDecoder> sprite_decoder;
    std::unique_ptr<ReplayRecorder> recorder;          // none: nothing is recorded
    std::unique_ptr<EnvironmentBaseStep> environment;  // none: `EngineEnvironmentStep`
    std::shared_ptr<const CueBinding> cue_binding;     // none: no sound commits
};

}  // namespace kx::client::hotseat_match::runtime
