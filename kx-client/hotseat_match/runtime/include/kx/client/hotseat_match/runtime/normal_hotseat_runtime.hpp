// The state of one running local match behind the desktop: the engine's
// match, the presentation, the replay recorder, the rings that hand sound
// and descriptions to the desktop, and a frame clock that turns wall-clock
// time into whole 20 ms engine ticks. Every change a player makes enters as
// a `HotseatAction`, is admitted against the match as it stands, and waits
// in the accepted-input queue for the tick that turns it into engine
// commands. Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/actors/inventory_menu.hpp"
#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/action_replay_window.hpp"
#include "kx/client/hotseat_match/runtime/crowd.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/match_reports.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
struct ColorImage;
class Context;
class Painter;
class Ui;
}  // namespace kx::ui
namespace kx::sim {
struct ActorTable;
}
namespace kx::client::hotseat_match::engine {
struct MatchState;
class CommonRegistry;
struct TickOutcome;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::preparation {
class EngineMatchRuntime;
}
namespace kx::replay {
class ProjectionWriter;
}  // namespace kx::replay
namespace kx::client::hotseat_match::replay {
class ReplayCache;
struct ReplayMatch;
}  // namespace kx::client::hotseat_match::replay
namespace kx::client::hotseat_match::resources {
struct MatchUiArt;
}

namespace kx::client::hotseat_match::runtime {

struct RuntimeSnapshot;
struct ActionReplayAnchor;

// The team's weapon palette is the controls'; the runtime judges choices by it.
using controls::build_inventory_menu;
using controls::category_step;
using controls::InventoryMenu;
using controls::menu_offers;
using controls::menu_step;
using controls::weapon_category;
using controls::weapon_delay;
using controls::weapon_position;

inline constexpr std::size_t kAcceptedHistoryLimit = 262'144;
inline constexpr std::uint64_t kSnapshotInterval = 50;
inline constexpr std::size_t kDescriptionRing = 64;
inline constexpr std::uint8_t kNoMenuState = 2;

// The held-key state of the classic keyboard, kept between ticks.
struct HeldKeys {
    std::array<std::uint8_t, key::kCount> held{};
    std::int8_t direction = 0;  // the pointer aim: 1 up, -1 down
    bool fire_held = false;
    bool operator==(const HeldKeys&) const = default;
};

// The weapon palette's slide: whether it is moving and how far it is in
// (16.16, 65536 fully in).
struct PaletteSlideState {
    bool sliding = false;
    std::uint32_t fraction = 0;
    bool operator==(const PaletteSlideState&) const = default;
};
inline constexpr Nanos kPaletteSlideTime = std::chrono::milliseconds(160);

// What the last tick handed on besides its commands.
struct TickRecord {
    std::uint64_t tick = 0;
    bool turn_changed = false;
    bool action_complete = false;
    bool captured = false;   // a completed action was captured for replay
    bool qualified = false;  // and qualifies for an automatic replay
};

// The next living kelbo of `team` (0..5) after `current` (1..count),
// wrapping to `current` itself.
[[nodiscard]] std::expected<std::optional<std::uint8_t>, std::string> next_selectable_kelbo(
    const engine::MatchCore& core, std::size_t team, std::uint8_t current, std::uint8_t count);

class NormalHotseatRuntime final : public preparation::PreparedRuntime {
public:
    // The runtime of a prepared match, its presentation prepared over the
    // borrowed resources (left untouched, so a rematch can reuse them) and
    // the sprite list of `reusable` scene layers when they are given.
    // Nothing is kept on error.
    [[nodiscard]] static std::expected<std::unique_ptr<NormalHotseatRuntime>, std::string> new_reusing(
        std::unique_ptr<preparation::EngineMatchRuntime> match, const resources::PreparedMatchResources& resources,
        RuntimeServices services = {}, const preparation::SceneLayers* reusable = nullptr);
    ~NormalHotseatRuntime() override;

    // The match screen became active: the clocks restart, the cue binding
    // takes the value and both commit rings are emptied.
    void activated(std::uint64_t value);
    // The clock and the ticks of one logic pass, then the next repaint.
    void logic(const ui::Context& ctx);
    // The frame, and the HUD requests the frame left.
    void draw(ui::Ui& ui);
    void presentation_focus(bool focused);
    // The clock step every frame operation and the input path share.
    void advance_presentation();
    [[nodiscard]] std::expected<void, std::string> run_presentation_step();
    // One engine tick; whether one ran. With `count_step` the tick also
    // counts a presentation step.
    [[nodiscard]] std::expected<bool, std::string> step_tick(bool count_step);

    // One timestamped raw input.
    [[nodiscard]] std::expected<void, std::string> submit_input(const MatchInput& input);
    // A command from the menu, the focus or the presentation.
    [[nodiscard]] std::expected<void, std::string> submit_classic_command(const HotseatAction& command,
                                                                          std::optional<std::uint64_t> ordinal);
    // A command from the HUD, checked against the turn and the weapon first.
    [[nodiscard]] std::expected<void, std::string> action(const HotseatAction& command);
    [[nodiscard]] std::expected<void, std::string> check_fire_admission() const;
    // The admitted world position of a target for the active kelbo.
    [[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, std::string> admit_target_input(
        const TargetChoice& target, bool from_pointer) const;
    bool manual_kelbo_selection_available() const;
    // The HUD model of the match as it stands; it never changes the match.
    MatchHud hud() const;
    // What `hud` gives the driver's check, built without its texts.
    HudCheck hud_check() const;

    // The weapon position the active kelbo's function key `category` moves to.
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> category_cycle(
        std::uint32_t category, std::optional<std::size_t> current) const;
    // The weapon position the active kelbo holds once the queued commands
    // (with a bound, those received below it) are applied.
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> projected_weapon(
        std::optional<std::uint64_t> below_receipt) const;

    bool direction_pending() const;
    bool change_pending() const;
    bool launch_pending() const;

    void drain_audio(const std::function<void(MovementAudioCommit)>& sink);
    void drain_descriptions(const std::function<void(MatchDescriptionCommit)>& sink);
    // The pause state kept around the match menu.
    [[nodiscard]] std::expected<void, std::string> match_menu_changed(bool open);
    // What the shell's original-look panels paint through the match: the
    // match menu's cursor sprite 10 points right of and below the point
    // (false when it has no frame or the point is not finite), the active
    // team's pointer over the weapon palette, and one line of palette text
    // in an original font centred in its box (the painted width).
    [[nodiscard]] std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& painter, ui::Pos2 point);
    [[nodiscard]] std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                               ui::Pos2 point);
    [[nodiscard]] std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter,
                                                                              std::uint8_t role,
                                                                              std::span<const std::uint8_t> text,
                                                                              ui::Rect box, float scale);
    // Whether a classic left or right key chooses the strike direction now.
    bool classic_direction_available() const;
    // The weapon palette of the current team opened or closed, and its slide
    // (16.16, 65536 fully in) while it moves.
    void weapon_palette_changed(bool open);
    PaletteSlideState weapon_palette_fraction() const;

    // The result of a decided match.
    std::optional<MatchResult> result() const;
    // The end-of-match reports; none unless the match is over and sound.
    std::optional<std::vector<KelboHealth>> terminal_kelbo_health() const;
    std::optional<std::vector<TeamHealth>> terminal_outcome_health() const;
    std::optional<std::uint64_t> terminal_match_length() const;
    // The terrain picture as the match began (RGBA, the terrain's size),
    // before any blast or palette change; none when the presentation had
    // no whole picture.
    std::shared_ptr<const ui::ColorImage> start_landscape() const;
    // A classic camera command: 25 does nothing, 22 refreshes the camera.
    [[nodiscard]] std::expected<void, std::string> classic_view(std::uint8_t command);
    // The engine's tick count.
    std::uint64_t committed_tick() const;

    // Reads for the wrappers and the tests.
    const engine::MatchCore& core() const;
    engine::MatchCore& core();
    preparation::EngineMatchRuntime& match() { return *match_; }
    const preparation::EngineMatchRuntime& match() const { return *match_; }
    bool live() const;
    bool network_controlled() const { return network_controlled_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool paused() const { return paused_; }
    bool focused() const { return focused_; }
    std::uint64_t input_owner() const { return input_owner_; }
    std::uint64_t next_receipt() const { return next_receipt_; }
    std::optional<std::uint64_t> last_input_ordinal() const { return last_input_ordinal_; }
    const std::vector<AcceptedMatchCommand>& queue() const { return queue_; }
    const std::vector<AcceptedMatchCommand>& accepted_history() const { return history_; }
    std::uint64_t accepted_count() const { return accepted_count_; }
    const std::optional<AcceptedMatchCommand>& last_accepted() const { return last_accepted_; }
    const HeldKeys& held_keys() const { return held_; }
    Nanos tick_bank() const { return tick_bank_; }
    Nanos presentation_clock() const { return presentation_clock_; }
    std::uint64_t pending_presentation_steps() const { return pending_presentation_steps_; }
    std::uint64_t pending_crowd_steps() const { return pending_crowd_steps_; }
    double interpolation_fraction() const { return interpolation_fraction_; }
    // Why the recording ended, once it has: this waits for the snapshots
    // the recorder has still to write.
    const std::optional<std::string>& replay_error() const {
        recording_failed(true);
        return replay_error_;
    }
    // The replay recorder; none when the match records nothing.
    const ReplayRecorder* recorder() const { return recorder_.get(); }
    PresentationState& presentation() { return presentation_state_; }
    const PresentationState& presentation() const { return presentation_state_; }
    // What draws the match: its prepared presentation unless a test gave another.
    const MatchPresentation& drawn_presentation() const { return *presentation_; }
    const TickRecord& last_tick() const { return last_tick_; }
    // The engine commands the last tick was given.
    const std::vector<engine::MatchCommand>& tick_commands() const { return tick_commands_; }
    std::deque<MovementAudioCommit>& audio_commits() { return audio_commits_; }
    std::deque<MatchDescriptionCommit>& description_commits() { return description_commits_; }
    std::vector<std::uint32_t>& interface_cues() { return interface_cues_; }
    const std::shared_ptr<const CueBinding>& cue_binding() const { return cue_binding_; }
    // Replaces the cue binding; both commit rings are emptied.
    void bind_cues(std::shared_ptr<const CueBinding> binding);
    std::uint8_t menu_state() const { return menu_state_; }
    const CrowdModel& crowd() const { return crowd_; }
    CrowdModel& crowd() { return crowd_; }
    // The crowd's own count of idle presentation steps.
    std::uint32_t crowd_outer_counter() const { return crowd_outer_counter_; }
    // Steps the crowd by the presentation steps the clock banked.
    void advance_crowd();
    bool turn_started() const { return turn_started_; }
    void clear_turn_started() { turn_started_ = false; }

    // What the wrapping runtimes set.
    void set_presentation_unavailable() { presentation_unavailable_ = true; }
    void set_classic_overlay(bool shown) { classic_overlay_ = shown; }
    void set_demo_limit(std::uint16_t seconds) { demo_limit_seconds_ = seconds; }
    bool frontend_demo_expired() const;
    // A lockstep coordinator drives the match: it ticks whatever the gates say.
    void set_network_controlled(bool on) {
        network_controlled_ = on;
        presentation_state_.network_match = on;
    }
    void set_recorded_playback(bool on) { recorded_playback_ = on; }
    // A lockstep match binds its display clock: the outer presentation
    // counter then runs on the presentation steps as in a local match.
    // Unbound, a network-controlled match has no outer counter to draw with.
    void bind_network_display_clock();
    bool network_display_clock_bound() const { return network_clock_bound_; }
    // The presentation clock moved to now for what the display animates on
    // its own (the weapon palette's slide), with no presentation or crowd
    // step and no tick banked: a lockstep match's ticks and their inputs
    // come only from its frames.
    void advance_display_clock();
    // Where the frame's own commands go instead of `action`: the world
    // clicks and the painted HUD's choices. A lockstep match admits them for
    // its input frames so none takes effect here alone; none keeps them local.
    using CommandRoute = std::function<std::expected<void, std::string>(const HotseatAction&)>;
    void set_command_route(CommandRoute route) { command_route_ = std::move(route); }
    // The clocks show "Time hidden" (the match's time-hidden option).
    void set_time_hidden(bool on) { time_hidden_ = on; }

    // The snapshot of the match with the runtime's admission words. With the
    // recorder's cache no field names are kept and the cache learns the
    // snapshot's length; without one every field is named.
    [[nodiscard]] std::expected<RuntimeSnapshot, std::string> encode_snapshot(replay::ReplayCache* cache) const;
    // The SHA-256 of the snapshot `encode_snapshot` writes with `cache`,
    // hashed as it is written: the landscape's planes are never copied.
    [[nodiscard]] std::expected<base::Sha256Digest, std::string> digest_snapshot(replay::ReplayCache& cache) const;
    // The runtime's admission words alone, the bytes that end a snapshot
    // (`digest_match_copy` hashes them behind a copy of the match's state).
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> admission_bytes(
        replay::ReplayCache& cache) const;
    // Playback of a recorded log: the runtime records and sounds nothing.
    void begin_recorded_playback();
    // The anchors an action replay may start from: the turn's, taken when
    // the active kelbo changes, and the action's, taken when it fires.
    const std::shared_ptr<const ActionReplayAnchor>& turn_anchor() const { return turn_anchor_; }
    const std::shared_ptr<const ActionReplayAnchor>& action_anchor() const { return action_anchor_; }
    [[nodiscard]] std::expected<std::shared_ptr<const ActionReplayAnchor>, std::string> capture_action_replay_anchor()
        const;
    // The same, written over the storage of `reusable` (an anchor of this
    // runtime's) when nothing else holds it any more.
    [[nodiscard]] std::expected<std::shared_ptr<const ActionReplayAnchor>, std::string> capture_action_replay_anchor(
        std::shared_ptr<const ActionReplayAnchor> reusable) const;
    // Nothing is held or queued that an action replay would lose.
    bool action_replay_available() const;
    // The runtime of the match `anchor` holds, focused, without a demo limit
    // and in recorded playback; its sprites from `reusable` when given.
    [[nodiscard]] static std::expected<std::unique_ptr<NormalHotseatRuntime>, std::string> from_anchor(
        const ActionReplayAnchor& anchor, RuntimeServices services = {},
        const preparation::SceneLayers* reusable = nullptr);
    // The monotonic clock the frame clock reads.
    const std::shared_ptr<const MonotonicClock>& clock() const { return clock_; }

    // The action-replay window (action_replay_window.cpp) and the last
    // completed action it captured, with the text of why the last capture
    // failed. The policy is off until match preparation stores the setup's
    // replay-options word; with `replay_stop` on the frame clock stops
    // after a tick whose completed action qualifies for an automatic replay.
    const ActionReplayWindow& action_window() const { return window_; }
    void store_replay_options(std::uint32_t word);
    const ReplayPolicy& replay_policy() const { return policy_; }
    void set_replay_policy(const ReplayPolicy& policy) { policy_ = policy; }
    bool replay_stop() const { return replay_stop_; }
    void set_replay_stop(bool on) { replay_stop_ = on; }
    const std::shared_ptr<const CompletedActionReplay>& completed_action() const { return completed_action_; }
    const std::optional<std::string>& completed_action_error() const { return completed_action_error_; }
    bool action_qualified() const { return window_.qualified(); }
    void clear_action_qualified() { window_.clear_qualified(); }
    // The completed action a requested replay settled on; none when its
    // action ended without one.
    const std::shared_ptr<const CompletedActionReplay>& settled_action() const { return settled_action_; }
    // The window's step over a tick's report, as every tick runs it; true
    // when it captured a completed action.
    bool step_action_window(const engine::TickOutcome& report);

    // What the action-replay runtime reads and sets of the live match
    // (replay_transition.cpp). The replay rule switch: present when the
    // match records its replay, true when its rules let a player ask for
    // a replay of the action under way; the setup's automatic-replay
    // choice until the runtime changes it.
    std::optional<bool> replay_rule() const;
    void set_replay_rule(std::optional<bool> rule) { replay_rule_override_.emplace(rule); }
    // The current action is the turn under way: 1 while it runs, 2 when there
    // is none; it started at the tick of its turn's anchor (32 bits).
    std::uint32_t current_action_state() const;
    std::uint32_t action_start_tick() const;
    // A replay of the current action was asked for; the tick that ends the
    // action then stops the frame's ticks there and sets the settled start.
    bool replay_requested() const { return replay_requested_; }
    void set_replay_requested(bool on) { replay_requested_ = on; }
    bool settled_start() const { return settled_start_; }
    void clear_settled_start() { settled_start_ = false; }
    // The requested action's end is still where the match stands: nothing
    // but the pause command is queued and no tick ran since.
    bool settled_boundary_held() const;
    // The local outer presentation counter (50 a second), or why the
    // presentation has none.
    [[nodiscard]] std::expected<std::uint32_t, std::string> outer_presentation_counter() const;
    // Steps the replay cover by whole 20 ms steps of `elapsed`.
    void advance_replay_transition(Nanos elapsed);
    // The crowd levels and the replay cover by the whole 20 ms steps of
    // `elapsed`: what keeps moving while the match stands frozen under an
    // action replay, its clock stopped.
    void advance_crowd(Nanos elapsed);
    // Why the last completed action cannot be replayed, for the replay
    // page: the recording's failure, once it has one.
    std::optional<std::string> action_replay_notice() const;
    // The frame clock counts from now: time the match stood frozen is
    // neither ticked nor presented.
    void rebase_frame_clock();
    // Interpolation settled on the current positions, fraction 1.0.
    void settle_interpolation() { hold_picture(); }
    // The replay `replay` is seen through this match's camera and view.
    void copy_view_to(NormalHotseatRuntime& replay) const;
    // The display settings an action replay takes from its live match.
    void copy_display_settings_to(NormalHotseatRuntime& replay) const;
    // A copy of the scene layers this match's presentation prepared, with
    // their textures released so another thread may own it; none when the
    // presentation keeps none.
    std::shared_ptr<const preparation::SceneLayers> scene_layers() const;
    void set_focus_flag(bool focused) { focused_ = focused; }
    // The frame as it stands, with no pointer action reaching the world and
    // nothing animated: the frozen live match and the replay are drawn so.
    [[nodiscard]] std::expected<void, std::string> draw_frozen(ui::Ui& ui, double interpolation);

    // What the match menu offers: the menu's draw and sudden-death requests
    // pass the same admission now as when they are sent.
    bool draw_request_available() const;
    // Whether the match ended by a draw asked for in play (the match menu's
    // Draw game) rather than by its rules.
    bool forced_draw() const { return forced_draw_; }
    bool sudden_death_request_available() const;
    // The match menus' presentation effects (five words each), at most
    // kPresentationEffectLimit waiting; more are dropped, and none is taken
    // during a recorded playback.
    static constexpr std::size_t kPresentationEffectLimit = 64;
    void presentation_effect(const std::array<std::uint32_t, 5>& words);
    std::deque<std::array<std::uint32_t, 5>> take_presentation_effects() { return std::exchange(effects_, {}); }
    const std::deque<std::array<std::uint32_t, 5>>& presentation_effects() const { return effects_; }
    // What the weapon palette reads: the match's HUD artwork with its weapon
    // icons (none before the presentation is prepared), and the turns the
    // active team still waits for weapon `weapon` (none without one).
    const resources::MatchUiArt* match_ui_art() const;
    std::optional<std::int32_t> active_weapon_delay(std::uint8_t weapon) const;

private:
    // Whether the recording has ended, taking in the recorder's failure of
    // work it put off (with `wait`, once that work is done).
    bool recording_failed(bool wait) const;
    // The admission words that follow the match's state in a snapshot.
    [[nodiscard]] std::expected<void, std::string> project_admission(kx::replay::ProjectionWriter& w,
                                                                     const replay::ReplayMatch& match,
                                                                     replay::ReplayCache* cache) const;
    struct Admitted {
        std::optional<EnvironmentStepOutcome> environment;
    };

    NormalHotseatRuntime(std::unique_ptr<preparation::EngineMatchRuntime> match, RuntimeServices services);

    // Clock.
    Nanos elapsed_since_activation() const;
    void advance_clock(Nanos elapsed);
    void run_presentation_steps(std::uint32_t limit);
    bool demo_limit_reached() const;
    void set_diagnostics();
    void hold_picture();
    void reset_interpolation();
    void set_paused(bool paused);

    // Admission.
    [[nodiscard]] std::expected<Admitted, std::string> apply_classic_command(const HotseatAction& command,
                                                                             std::optional<std::uint64_t> ordinal,
                                                                             bool live);
    [[nodiscard]] std::expected<void, std::string> admit_shortcut(std::uint8_t value) const;
    [[nodiscard]] std::expected<Admitted, std::string> take_effect(const HotseatAction& command,
                                                                   std::optional<std::uint64_t> ordinal,
                                                                   const AcceptedMatchCommand& accepted);
    [[nodiscard]] std::expected<void, std::string> apply_draw();
    [[nodiscard]] std::expected<void, std::string> apply_sudden_death();
    [[nodiscard]] std::expected<void, std::string> apply_cheat_word(std::uint8_t cheat);
    [[nodiscard]] std::expected<EnvironmentStepOutcome, std::string> apply_environment_base(
        const action::EnvironmentBase& base, std::optional<std::uint64_t> ordinal);
    std::optional<std::uint64_t> environment_placement() const;
    void log_accepted_command(const AcceptedMatchCommand& command);
    std::uint32_t queued_units() const;
    bool between_turns() const;

    // Tick.
    [[nodiscard]] std::expected<void, std::string> classic_visit();
    void save_engine_parts();
    void restore_engine_parts(bool stepped);
    // The commit pair of a tick (with its notices) or of a presentation step.
    void commit_sound(const NoticeSources* sources);
    // The committed tick's projected cues, written into a kept projection
    // that no commit holds any more when there is one.
    std::shared_ptr<const preparation::ProjectedCues> project_cues(std::uint64_t tick);

    std::unique_ptr<preparation::EngineMatchRuntime> match_;
    std::unique_ptr<MatchPresentation> presentation_;
    std::shared_ptr<const std::vector<std::uint8_t>> start_terrain_;
    std::uint16_t start_width_ = 0, start_height_ = 0;
    PresentationState presentation_state_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<EnvironmentBaseStep> environment_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<const CueBinding> cue_binding_;
    // Mutable: a failure the recorder finds later is taken in by readers.
    mutable std::optional<std::string> replay_error_;
    std::optional<std::string> failure_;

    Instant activated_at_{};
    Nanos presentation_clock_{0};
    Nanos tick_bank_{0};
    Nanos step_accumulator_{0};
    std::uint64_t pending_presentation_steps_ = 0;
    std::uint64_t pending_crowd_steps_ = 0;
    double interpolation_fraction_ = 1.0;

    std::uint64_t input_owner_ = 0;
    std::uint64_t next_receipt_ = 1;
    std::optional<std::uint64_t> last_input_ordinal_;
    std::vector<AcceptedMatchCommand> queue_;
    std::vector<AcceptedMatchCommand> history_;
    std::uint64_t accepted_count_ = 0;
    std::optional<AcceptedMatchCommand> last_accepted_;
    std::optional<Nanos> first_accepted_at_;
    HeldKeys held_;
    TickRecord last_tick_;

    std::deque<MovementAudioCommit> audio_commits_;
    std::deque<MatchDescriptionCommit> description_commits_;
    std::vector<std::uint32_t> interface_cues_;
    // Projections handed out with the audio commits, kept for reuse once
    // the desktop has let go of them.
    std::vector<std::shared_ptr<preparation::ProjectedCues>> kept_cues_;
    std::size_t next_kept_cue_ = 0;  // where the search for a free one starts

    bool paused_ = false;
    bool forced_draw_ = false;
    bool focused_ = true;
    bool presentation_unavailable_ = false;
    bool recorded_playback_ = false;
    bool turn_started_ = false;
    bool network_controlled_ = false;
    bool classic_overlay_ = false;
    bool time_hidden_ = false;
    std::uint8_t menu_state_ = kNoMenuState;
    CrowdModel crowd_;
    std::uint32_t crowd_outer_counter_ = 0;
    std::uint16_t demo_limit_seconds_ = 0;
    // Per team slot: the weapon palette's open state and where its slide
    // started.
    struct PaletteMotion {
        bool open = false;
        std::uint32_t from = 0;
        Nanos changed_at{0};
    };
    std::array<PaletteMotion, 6> palettes_{};

    // The engine's parts a presentation step changes, put aside while the
    // tick that follows it may still fail; reused between ticks.
    std::unique_ptr<sim::ActorTable> saved_actors_;
    std::unique_ptr<engine::MatchState> saved_state_;
    std::unique_ptr<engine::CommonRegistry> saved_registry_;
    std::vector<engine::MatchCommand> tick_commands_;

    std::shared_ptr<const ActionReplayAnchor> turn_anchor_;
    // The turn's anchor before the last, kept while the action captured in
    // its turn may still hold it: once let go, its storage takes a copy.
    std::shared_ptr<const ActionReplayAnchor> spare_turn_anchor_;
    // Anchor storage copied with the match, which a turn's anchor takes when
    // neither of the two above is free: the first turn's, and the one after
    // an action first holds its turn's anchor, need no copy made mid-frame.
    std::vector<std::shared_ptr<const ActionReplayAnchor>> anchor_storage_;
    std::shared_ptr<const ActionReplayAnchor> action_anchor_;
    bool action_started_ = false;
    std::optional<std::optional<bool>> replay_rule_override_;
    bool replay_requested_ = false;
    bool settled_start_ = false;
    std::optional<std::uint64_t> settled_boundary_;  // the tick the requested action ended at
    Nanos transition_accumulator_{0};
    void step_replay_transition(std::uint32_t steps);
    // A requested action ended with the tick just run: the ticks stop here.
    bool settle_requested_action();
    void move_window_by_base_visit(const AcceptedMatchCommand& base);
    bool active_kelbo_busy() const;
    bool capture_completed_action();
    bool drop_completed_action(std::string text);
    ActionReplayWindow window_;
    ReplayPolicy policy_;
    bool replay_stop_ = false;
    std::shared_ptr<const CompletedActionReplay> completed_action_;
    std::optional<std::string> completed_action_error_;
    std::shared_ptr<const CompletedActionReplay> settled_action_;
    // Keeps the action anchor up to date with a command accepted live.
    void update_action_anchor(const HotseatAction& command);
    // The admission a menu request would meet, without its effect.
    [[nodiscard]] std::expected<void, std::string> admit_menu_request(const HotseatAction& command) const;
    std::deque<std::array<std::uint32_t, 5>> effects_;
    CommandRoute command_route_;
    bool network_clock_bound_ = false;
    [[nodiscard]] std::expected<void, std::string> frame_command(const HotseatAction& command);
};

}  // namespace kx::client::hotseat_match::runtime
