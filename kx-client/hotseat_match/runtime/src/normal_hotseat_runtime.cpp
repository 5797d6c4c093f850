// The runtime's construction and its per-frame operations: activation, the
// frame clock with its tick loop, the frame with the HUD requests it leaves,
// and the focus step.
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include <cstring>
#include <limits>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

// Turns elapsed time into match progress and painted frames. advance_clock books each accepted
// delta as fixed presentation steps and, while the match runs, as banked tick time; logic then
// spends the bank in whole ticks, and draw paints and sends the HUD's requests on as commands. An
// error from a tick, a presentation step or a painted frame lands in failure_, after which clock
// and logic stand still and draw shows the text. Queued audio commits hold back further ticks
// until they are drained. The environment step keeps an undo one step deep.
constexpr std::string_view kNetworkDiagnostic =
    "the network controller's outer-visit admission is outside the ordinary offline profile";
constexpr std::uint32_t kClickCue = 83;
constexpr std::uint32_t kRefusalCue = 84;

}  // namespace

EngineEnvironmentStep::EngineEnvironmentStep() = default;
EngineEnvironmentStep::~EngineEnvironmentStep() = default;

std::expected<EnvironmentStepOutcome, std::string> EngineEnvironmentStep::step(PresentationState& presentation,
                                                                               engine::MatchCore& core, bool live,
                                                                               std::optional<std::uint64_t> record) {
    // Both copies are taken before the step can change anything and reach the previous_ fields
    // only after it succeeded, so a refused step leaves the last good pair in place.
    const std::array<std::uint32_t, sim::kSharedWords> shared = core.actors->shared;
    const EnvironmentBaseState kept = state_;
    // One undo record is made on the first step and passed again to each later one, so just the
    // latest step can be taken back.
    if (!previous_match_) previous_match_ = std::make_unique<engine::EnvironmentUndo>();
    std::uint64_t subject = 0;
    KX_TRY(environment_base_step(state_, presentation, core, live, record, previous_match_.get(), &subject));
    previous_state_ = kept;
    previous_shared_ = shared;
    stepped_ = true;
    // The two counters serve different readers: step_count picks every eighth step in
    // environment_placement, while outer_counter measures the demo limit.
    ++presentation.step_count;
    ++presentation.outer_counter;
    presentation.camera_focus = std::pair{state_.focus_x, state_.focus_y};
    presentation.camera_subject = subject;
    return EnvironmentStepOutcome{};
}

// Puts back the shared actor words and the environment's own state; the rest of the match is left
// to restore_previous_state. Calling it twice gives the same values, since the kept copies are not
// consumed.
void EngineEnvironmentStep::restore_previous_actors(engine::MatchCore& core) {
    KX_CHECK(stepped_, "a step ran before its undo");
    core.actors->shared = previous_shared_;
    state_ = previous_state_;
}

void EngineEnvironmentStep::restore_previous_state(engine::MatchCore& core) {
    KX_CHECK(stepped_, "a step ran before its undo");
    // stepped_ is set only after previous_match_ exists, so the check above also covers this
    // dereference.
    previous_match_->put_back(core);
}

NormalHotseatRuntime::NormalHotseatRuntime(std::unique_ptr<preparation::EngineMatchRuntime> match,
                                           RuntimeServices services)
    : match_(std::move(match)),
      recorder_(std::move(services.recorder)),
      environment_(std::move(services.environment)),
      clock_(std::move(services.clock)),
      cue_binding_(std::move(services.cue_binding)) {
    // The environment and the clock fall back to defaults when the services bring none. The
    // recorder and the cue binding may stay null and are tested where they are used.
    if (!environment_) environment_ = std::make_unique<EngineEnvironmentStep>();
    if (!clock_) clock_ = std::make_shared<SteadyClock>();
    // Read last, because the clock may only just have been created.
    activated_at_ = clock_->now();
}

NormalHotseatRuntime::~NormalHotseatRuntime() = default;

std::expected<std::unique_ptr<NormalHotseatRuntime>, std::string> NormalHotseatRuntime::new_reusing(
    std::unique_ptr<preparation::EngineMatchRuntime> match, const resources::PreparedMatchResources& resources,
    RuntimeServices services, const preparation::SceneLayers* reusable) {
    KX_CHECK(match != nullptr, "a runtime is built over a prepared match");
    // The factory and the decoder are taken out before services is moved into the constructor. The
    // local decoder pointer also keeps the decoder alive while prepare_presentation works with the
    // raw pointer.
    PresentationFactory factory = std::move(services.presentation);
    const std::shared_ptr<const presentation::SpriteDecoder> decoder = std::move(services.sprite_decoder);
    std::unique_ptr<NormalHotseatRuntime> runtime(new NormalHotseatRuntime(std::move(match), std::move(services)));
    // A supplied factory replaces the built-in preparation entirely; the reusable layers and the
    // decoder then go unused.
    if (factory) {
        auto prepared = factory(runtime->core(), resources);
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        runtime->presentation_ = std::move(*prepared);
    } else {
        auto prepared = prepare_presentation(runtime->core(), resources, reusable, decoder.get());
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        runtime->presentation_ = std::move(*prepared);
    }
    // The starting picture is kept only when its buffer holds exactly four bytes per pixel: 100 by
    // 50 needs 20,000 bytes. Otherwise start_terrain_ stays null and start_landscape returns null.
    if (const presentation::MatchPresentation* p = runtime->presentation_->prepared_record();
        p != nullptr && p->terrain_width > 0 && p->terrain_height > 0 &&
        p->terrain_picture.size() == std::size_t{p->terrain_width} * p->terrain_height * 4) {
        // This is a copy, so later changes to the prepared record's picture do not reach the
        // starting landscape.
        runtime->start_terrain_ = std::make_shared<const std::vector<std::uint8_t>>(p->terrain_picture);
        runtime->start_width_ = p->terrain_width;
        runtime->start_height_ = p->terrain_height;
    }
    if (runtime->recorder_) {
        constexpr std::size_t kPreparedAnchors = 2;
        // A capture that yields nothing is passed over without an error, so anchor_storage_ may
        // end up with fewer than two entries.
        for (std::size_t i = 0; i < kPreparedAnchors; ++i)
            if (auto storage = runtime->capture_action_replay_anchor())
                runtime->anchor_storage_.push_back(std::move(*storage));
    }
    return runtime;
}

std::shared_ptr<const ui::ColorImage> NormalHotseatRuntime::start_landscape() const {
    if (!start_terrain_) return nullptr;
    return std::make_shared<const ui::ColorImage>(
        ui::ColorImage::from_rgba_unmultiplied({start_width_, start_height_}, *start_terrain_));
}

const engine::MatchCore& NormalHotseatRuntime::core() const { return match_->core(); }
engine::MatchCore& NormalHotseatRuntime::core() { return match_->core(); }

// Network play is not considered here: callers that must keep running under it test
// network_controlled_ || live().
bool NormalHotseatRuntime::live() const { return !paused_ && focused_ && !presentation_unavailable_; }

void NormalHotseatRuntime::activated(std::uint64_t value) {
    // presentation_clock_ counts from activated_at_, so the two restart together. With the old
    // clock value kept, advance_clock would turn away the new, smaller elapsed times until they
    // caught up.
    activated_at_ = clock_->now();
    presentation_clock_ = Nanos(0);
    tick_bank_ = Nanos(0);
    if (cue_binding_) cue_binding_ = cue_binding_->activated(value);
    // Commits still queued are dropped, not delivered. Emptying the audio queue also lifts the
    // hold that logic puts on ticks.
    audio_commits_.clear();
    description_commits_.clear();
    // Kept projections name the old binding's banks: let them go with it.
    kept_cues_.clear();
}

void NormalHotseatRuntime::bind_cues(std::shared_ptr<const CueBinding> binding) {
    cue_binding_ = std::move(binding);
    audio_commits_.clear();
    description_commits_.clear();
    kept_cues_.clear();
}

void NormalHotseatRuntime::drain_audio(const std::function<void(MovementAudioCommit)>& sink) {
    while (!audio_commits_.empty()) {
        // The commit leaves the queue before the sink runs, so the sink may queue another one,
        // which this same loop then delivers.
        MovementAudioCommit commit = std::move(audio_commits_.front());
        audio_commits_.pop_front();
        sink(std::move(commit));
    }
}

void NormalHotseatRuntime::drain_descriptions(const std::function<void(MatchDescriptionCommit)>& sink) {
    while (!description_commits_.empty()) {
        MatchDescriptionCommit commit = std::move(description_commits_.front());
        description_commits_.pop_front();
        sink(std::move(commit));
    }
}

// ---- Clock ----

Nanos NormalHotseatRuntime::elapsed_since_activation() const {
    const Instant now = clock_->now();
    // A clock reading from before the activation counts as zero, which keeps the elapsed time from
    // going negative.
    if (now < activated_at_) return Nanos(0);
    return std::chrono::duration_cast<Nanos>(now - activated_at_);
}

void NormalHotseatRuntime::set_diagnostics() {
    // A diagnostic already present is kept. While one stands, demo_limit_reached reports false.
    if (!presentation_state_.diagnostic && network_controlled_ && !network_clock_bound_)
        presentation_state_.diagnostic = kNetworkDiagnostic;
}

void NormalHotseatRuntime::bind_network_display_clock() {
    network_clock_bound_ = true;
    // The text is compared first so that a diagnostic with another cause survives the binding.
    if (presentation_state_.diagnostic == kNetworkDiagnostic) presentation_state_.diagnostic.reset();
}

// Moves the clock forward without booking the time: going from 100 ms to 160 ms here, the 60 ms
// become neither ticks nor presentation steps.
void NormalHotseatRuntime::advance_display_clock() {
    if (failure_) return;
    const Nanos elapsed = elapsed_since_activation();
    if (elapsed > presentation_clock_) presentation_clock_ = elapsed;
}

void NormalHotseatRuntime::advance_presentation() { advance_clock(elapsed_since_activation()); }

void NormalHotseatRuntime::advance_clock(Nanos elapsed) {
    if (failure_) return;
    set_diagnostics();
    // Time that runs backwards is ignored, so the delta below is never negative.
    if (elapsed < presentation_clock_) return;
    const Nanos delta = elapsed - presentation_clock_;
    // A gap of more than five seconds (a suspended machine, a debugger) is
    // skipped, not caught up.
    if (delta > kLargestGap) {
        // The clock still moves on, or the next call would measure the same gap again.
        presentation_clock_ = elapsed;
        return;
    }
    // Pause is not tested here, so presentation steps and the crowd go on behind a paused match
    // while the tick bank below stands still, unless the match is network controlled.
    if (!recorded_playback_ && focused_ && !presentation_unavailable_) {
        const std::uint32_t steps = presentation::accumulate_fixed_steps(step_accumulator_, delta);
        // The same steps are owed to two consumers, the environment step and the crowd, and each
        // has its own counter because they spend them at different times.
        pending_presentation_steps_ = saturating_add(pending_presentation_steps_, std::uint64_t{steps});
        pending_crowd_steps_ = saturating_add(pending_crowd_steps_, std::uint64_t{steps});
        advance_crowd();
    }
    if (network_controlled_ || live()) tick_bank_ = saturating_add(tick_bank_, delta);
    presentation_clock_ = elapsed;
    // Before the match is decided the steps stay pending here; afterwards each accepted advance
    // runs a bounded number of them.
    if (!reads::decided(core())) return;
    run_presentation_steps(kMaxPresentationStepsPerPass);
}

void NormalHotseatRuntime::advance_crowd() {
    // The engine keeps no crowd-silence flag of its own yet: the crowd is never silenced.
    runtime::advance_crowd(
        crowd_, CrowdContext{pending_crowd_steps_, crowd_outer_counter_, presentation_state_.diagnostic, false});
}

bool NormalHotseatRuntime::demo_limit_reached() const {
    // A limit of zero means no limit, and a decided match no longer expires.
    if (demo_limit_seconds_ == 0 || reads::decided(core())) return false;
    if (presentation_state_.diagnostic) return false;  // the counter is unavailable
    // The division drops the remainder and the comparison is strict: with a limit of 60, a counter
    // of 3049 gives 60 and goes on, and 3050 gives 61 and stops.
    return presentation_state_.outer_counter / 50u > demo_limit_seconds_;
}

bool NormalHotseatRuntime::frontend_demo_expired() const { return demo_limit_reached(); }

void NormalHotseatRuntime::run_presentation_steps(std::uint32_t limit) {
    for (std::uint32_t i = 0; i < limit && pending_presentation_steps_ != 0 && !failure_; ++i) {
        // Tested before every step, since a step can raise the counter the limit is measured by.
        if (demo_limit_reached()) return;
        if (auto step = run_presentation_step(); !step) failure_ = std::move(step.error());
    }
}

std::optional<std::uint64_t> NormalHotseatRuntime::environment_placement() const {
    if (!presentation_state_.scene_caller || presentation_state_.step_count % 8 != 0) return std::nullopt;
    // Unsigned on purpose: a counter of 0 gives variant 4, never a refused 0.
    const std::uint32_t c = presentation_state_.environment_counter % 65536u;
    // A position in 65536ths, running from -256 to 2175 whole units. Counter 1000 gives 744 *
    // 65536 = 48,758,784; counters below 256 wrap around and hold the two's complement of a
    // negative position.
    const std::uint32_t x = (c % 2432u) * 65536u - 16'777'216u;
    // Runs through 1 to 4 in turn: counters 1, 4 and 5 give 1, 4 and 1.
    const std::uint32_t variant = (c - 1u) % 4u + 1u;
    return std::uint64_t{variant} << 32 | x;
}

std::expected<void, std::string> NormalHotseatRuntime::run_presentation_step() {
    if (pending_presentation_steps_ == 0) return {};
    auto applied = apply_classic_command(action::EnvironmentBase{environment_placement()}, std::nullopt, true);
    if (!applied) return std::unexpected(std::move(applied.error()));
    // Paid off only after the command was applied, so a refused step remains pending.
    --pending_presentation_steps_;
    commit_sound(nullptr);
    return {};
}

// Needs presentation_, which new_reusing fills in before it hands the runtime out. The fraction of
// 1.0 stays until logic computes a new one.
void NormalHotseatRuntime::hold_picture() {
    interpolation_fraction_ = 1.0;
    presentation_->hold_picture(presentation_state_);
    presentation_state_.snap = true;
}

void NormalHotseatRuntime::reset_interpolation() { hold_picture(); }

// ---- logic ----

void NormalHotseatRuntime::logic(const ui::Context& ctx) {
    if (failure_) return;
    advance_presentation();
    const bool running = network_controlled_ || live();
    auto fraction = [&] {
        // The share of the next tick already banked: 5 ms of a 20 ms tick gives 0.25. A bank of a
        // whole tick or more is held at 1.0.
        interpolation_fraction_ = tick_bank_ >= kTick ? 1.0 : static_cast<double>(tick_bank_.count()) / 1e9 / 0.02;
    };
    // Ticks wait until the desktop has drained the previous ticks' sound.
    if (!running || !audio_commits_.empty()) {
        // Presentation steps run even while ticks are held back. The tick bank is left untouched,
        // so a running match makes up the waiting time later.
        run_presentation_steps(kMaxPresentationStepsPerPass);
        if (running)
            fraction();
        else
            hold_picture();
        return;
    }

    const Instant t0 = clock_->now();
    std::uint32_t ran = 0;
    while (tick_bank_ >= kTick) {
        if (ran >= kMaxTicksPerPass) break;
        // The first tick runs without a look at the budget, so a slow machine still gets one
        // attempt per pass.
        if (ran > 0) {
            const Instant now = clock_->now();
            if (now >= t0 && now - t0 >= kPassBudget) break;
        }
        auto ticked = step_tick(false);
        if (!ticked) {
            failure_ = std::move(ticked.error());
            break;
        }
        // A false result ends the pass without charging the bank, so the time stays available for
        // a later pass.
        if (!*ticked) break;
        tick_bank_ -= kTick;
        ++ran;
        // A requested replay starts where its action ended, an automatic
        // one right after the tick whose action qualified for it.
        if (settle_requested_action()) break;
        if (replay_stop_ && last_tick_.qualified) break;
    }

    if (!reads::frozen(core()))
        fraction();
    else
        hold_picture();
    // A failed or finished match asks for no further repaint from here.
    if (failure_ || reads::frozen(core())) return;
    // When the pass ended with a whole tick still banked, the next frame is wanted at once to work
    // off the rest.
    ctx.request_repaint_after(tick_bank_ >= kTick ? ui::Duration::zero()
                                                  : redraw_interval(presentation_state_.redraw_rate));
}

// ---- draw ----

std::expected<void, std::string> NormalHotseatRuntime::draw_frozen(ui::Ui& ui, double interpolation) {
    presentation_state_.animate = false;
    presentation_state_.interpolation_fraction = interpolation;
    presentation_state_.targeting_switch = false;
    presentation_state_.manual_selection = false;
    presentation_state_.action_replay = true;
    const engine::TurnStatus status = engine::observe_turn_status(core());
    auto presented = presentation_->present_frame(presentation_state_, ui, core(), status);
    // Cleared before the result is examined, so a failed frame cannot leave the replay flag set
    // for the next ordinary draw. The error goes to the caller and failure_ is not touched.
    presentation_state_.action_replay = false;
    if (!presented) return std::unexpected(std::move(presented.error()));
    return {};
}

void NormalHotseatRuntime::draw(ui::Ui& ui) {
    if (failure_) ui::Label(ui::WidgetText(*failure_)).ui(ui);
    presentation_state_.animate = (network_controlled_ || live()) && !classic_overlay_;
    const engine::TurnStatus status = engine::observe_turn_status(core());
    presentation_state_.interpolation_fraction = interpolation_fraction_;
    presentation_state_.targeting_switch = (network_controlled_ || live()) && !failure_;
    presentation_state_.manual_selection = manual_kelbo_selection_available();
    // Installed once and kept. The function captures this, so it must not be called after the
    // runtime is gone.
    if (!presentation_state_.clicked_target) {
        presentation_state_.clicked_target = [this](std::int32_t x, std::int32_t y, bool teleport, bool girder) {
            std::optional<std::string> refusal;
            // The refusal text is not passed on; the caller learns only that there is no point.
            const auto point = match_->preview_target(engine::WorldPoint{x, y}, teleport, girder, refusal);
            return point ? std::optional(std::pair{point->x, point->y}) : std::nullopt;
        };
    }
    auto presented = presentation_->present_frame(presentation_state_, ui, core(), status);
    if (!presented) {
        failure_ = std::move(presented.error());
        advance_presentation();
        presentation_unavailable_ = true;
    } else if (*presented) {
        // This refusal stands unless an active owner is found, so a click without one still gets
        // its cue and its feedback text.
        std::expected<void, std::string> targeted = std::unexpected(std::string("There is no active target owner."));
        if (const auto owner = reads::active(core())) {
            // The choice carries the tick and the owner it was made for. The owner is packed with
            // the team in the low 32 bits and the kelbo above: team 2, kelbo 3 gives
            // 12,884,901,890.
            const TargetChoice choice{reads::tick(core()), input_owner_,
                                      std::uint64_t{owner->team} | std::uint64_t{owner->kelbo} << 32, (*presented)->x,
                                      (*presented)->y};
            targeted = frame_command(action::Target{choice});
        }
        if (cue_binding_) interface_cues_.push_back(targeted ? kClickCue : kRefusalCue);
        presentation_state_.feedback = targeted ? std::string() : targeted.error();
    }

    // The requests the painted HUD left, each taken once.
    auto feedback = [&](const std::expected<void, std::string>& r) {
        presentation_state_.feedback = r ? std::string() : r.error();
    };
    // The exchange empties each request before it is acted on, so a refused one is not repeated on
    // the next frame.
    if (auto note = std::exchange(presentation_state_.refusal_note, std::nullopt)) {
        if (cue_binding_) interface_cues_.push_back(kRefusalCue);
        presentation_state_.feedback = std::move(*note);
    }
    // The weapon goes before the direction and the variant, so they meet the new selection. Each
    // command overwrites the feedback, so the last one handled decides the text.
    if (auto weapon = std::exchange(presentation_state_.weapon_choice, std::nullopt))
        feedback(frame_command(action::SelectWeapon{*weapon}));
    if (auto direction = std::exchange(presentation_state_.strike_direction, std::nullopt))
        feedback(frame_command(action::StrikeDirection{*direction}));
    if (auto variant = std::exchange(presentation_state_.girder_variant, std::nullopt))
        feedback(frame_command(action::GirderVariant{*variant}));
}

std::expected<void, std::string> NormalHotseatRuntime::frame_command(const HotseatAction& command) {
    return command_route_ ? command_route_(command) : action(command);
}

// ---- focus ----

void NormalHotseatRuntime::presentation_focus(bool focused) {
    if (!failure_) {
        // The time up to now is booked under the old focus state, because advance_clock tests
        // focused_; that is why the flag changes only afterwards.
        advance_presentation();
        // Held inputs are released only on the change from focused to unfocused, not on repeated
        // reports.
        if (!focused && focused_) {
            if (auto released = submit_classic_command(action::Input{input_kind::kReleaseAll, 0}, std::nullopt);
                !released)
                failure_ = std::move(released.error());
        }
    }
    focused_ = focused;
    hold_picture();
}

std::expected<void, std::string> NormalHotseatRuntime::match_menu_changed(bool open) {
    if (failure_) {
        // After a failure no command is submitted, but the menu state is still kept in step.
        if (!open) menu_state_ = kNoMenuState;
        if (open && menu_state_ == kNoMenuState) menu_state_ = paused_ ? 1 : 0;
        return {};
    }
    if (open) {
        // A repeated open is ignored; otherwise it would remember the menu's own pause as the
        // state to return to.
        if (menu_state_ != kNoMenuState) return {};
        const bool remembered = paused_;
        KX_TRY(submit_classic_command(action::Input{input_kind::kReleaseAll, 0}, std::nullopt));
        if (!network_controlled_) KX_TRY(submit_classic_command(action::Pause{1}, std::nullopt));
        // Set only once both commands were accepted, so a refused open can be tried again.
        menu_state_ = remembered ? 1 : 0;
        return {};
    }
    if (menu_state_ == kNoMenuState) return {};
    // Returns to the pause state from before the menu: 0 lets the match run again, 1 leaves it
    // paused. If this is refused, menu_state_ is kept for another try.
    if (!network_controlled_) KX_TRY(submit_classic_command(action::Pause{menu_state_}, std::nullopt));
    menu_state_ = kNoMenuState;
    return {};
}

}  // namespace kx::client::hotseat_match::runtime
