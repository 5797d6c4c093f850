// The action-replay runtime: the live column of every operation, the
// replay's commands, pacing, focus and drawing, and the open, load, export
// and stop that move it between its three slot states.
#include "kx/client/action_replay/owner.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/debug_text.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/replay/replay_log.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"

namespace kx::client::action_replay {

namespace runtime = hotseat_match::runtime;
using std::chrono::nanoseconds;

namespace {

// The most time the bank holds: 64 ticks of 20 ms at normal speed or 16 ticks of 80 ms at quarter
// speed. After a stall of five seconds the replay therefore catches up by at most 1.28 seconds and
// lets the rest go.
constexpr nanoseconds kBankCap = std::chrono::milliseconds(1280);
constexpr nanoseconds kTick = std::chrono::milliseconds(20);
constexpr nanoseconds kQuarterTick = std::chrono::milliseconds(80);
// Compared with a strict greater-than between calls in pace_and_run, so a frame that has already
// spent 3,000,000 ns makes no further call. One call that runs longer is not cut short.
constexpr nanoseconds kRunBudget = std::chrono::nanoseconds(2'999'999);
// Limits the calls of one frame in pace_and_run, both while fast-forwarding and when a full bank
// is worked off.
constexpr std::uint32_t kFastTicks = 64;
// An exclusive bound: for an action that began at tick 5000 a request is taken up to tick 6000 and
// refused from 6001 on.
constexpr std::uint32_t kRequestWindowTicks = 1001;
constexpr std::int32_t kFullLevel = 65536;
const ui::Duration kPreparingRepaint = ui::kDisplayFrame;
constexpr std::string_view kRequested = "Replay requested for this action's settled boundary.";
constexpr std::string_view kBoundaryGone = "The original action boundary is no longer available.";

std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

// The field goes into the text in debug form: a divergence at tick 812 ends in "tick 812 (None)."
// without a field and in "(Some(...))." with the quoted field name otherwise.
std::string differs_text(const runtime::ReplayDivergence& d) {
    return fmt::format("Action replay differs at tick {} ({}).", d.tick,
                       d.field ? fmt::format("Some({})", base::debug_quoted(*d.field)) : std::string("None"));
}

// The ticks are unsigned, so a plain subtraction would wrap. A preparation at tick 400 of an
// action that starts at 1000 has to read as 0 played, not as a huge number.
std::uint64_t clamped_difference(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

std::string replay_caption(std::optional<ActionSummary> summary) {
    if (!summary) return "Action replay · live match frozen";
    return fmt::format("Action replay · {} damage · {} kills · live match frozen", summary->damage, summary->kills);
}

// A file whose first and last snapshots differ plays between them. With a single snapshot both
// ticks are equal and would leave nothing to play, so the last 3000 ticks (a minute at 20 ms) are
// taken: an end of 4500 starts at 1500, an end of 2000 starts at 0.
std::uint64_t loaded_start_tick(std::uint64_t first, std::uint64_t end) {
    if (first < end) return first;
    return end >= 3000 ? end - 3000 : 0;
}

ActionReplayRuntime::ActionReplayRuntime(std::unique_ptr<desktop::HotseatRuntime> live, ThreadSpawner spawn)
    : live_(std::move(live)), spawn_(spawn ? std::move(spawn) : default_spawner()) {
    // Only a local match has a runtime that can be replayed. For others live_runtime() gives null,
    // which the methods here test before they use it.
    if (desktop::LocalHotseatRuntime* local = live_->local_match()) live_runtime_ = local->runtime();
    runtime::NormalHotseatRuntime* rt = live_runtime();
    // The match's own clock is shared where there is one, so that pacing and the live match
    // measure the same time.
    clock_ = rt != nullptr ? rt->clock() : nullptr;
    if (!clock_) clock_ = std::make_shared<runtime::SteadyClock>();
    frame_clock_ = clock_->now();
    // Every replay is rebuilt from the start the preparation kept, or the
    // reason it kept none; a match that records nothing has nothing to replay.
    initial_ = std::string(kNoInitialPreparation);
    if (rt != nullptr && rt->recorder() != nullptr) initial_ = rt->match().replay_preparation;
}

// No preparer outlives its runtime: both are asked to stop before either is
// joined, and a cancelled one ends after its current step.
ActionReplayRuntime::~ActionReplayRuntime() {
    for (auto* p : {&preparation_, &previous_})
        if (*p) (*p)->cancel();
    preparation_.reset();
    previous_.reset();
}

runtime::NormalHotseatRuntime* ActionReplayRuntime::live_runtime() const { return live_runtime_; }

// Null in every state but Playing, so callers use it both to reach the replay and to ask whether
// one can be shown yet.
runtime::NormalHotseatRuntime* ActionReplayRuntime::replay_runtime() const {
    return slot_ == Slot::Playing && replay_ ? replay_->runtime.get() : nullptr;
}

// A text means no replay can be rebuilt; null means initial_ holds the prepared start.
// start_preparation relies on this test before it takes the start out of the variant.
const std::string* ActionReplayRuntime::initial_preparation_text() const { return std::get_if<std::string>(&initial_); }

// A cancelled preparer ends only after its current step. Until then no new replay is opened, so at
// most one preparer is at work at a time.
bool ActionReplayRuntime::previous_still_finishing() const { return previous_ && !previous_->finished(); }

// Each call consumes the time since the one before, so a second call in the same frame gets next
// to nothing. Whoever measures has to use the result or mean to drop it. A clock that went
// backwards counts as no time.
nanoseconds ActionReplayRuntime::measure() {
    const auto now = clock_->now();
    const nanoseconds elapsed = now >= frame_clock_ ? nanoseconds(now - frame_clock_) : nanoseconds(0);
    frame_clock_ = now;
    return elapsed;
}

// The live match's crowd and cover keep moving while its match stands
// frozen, and the replay is seen through the live camera.
void ActionReplayRuntime::catch_up(nanoseconds elapsed) {
    // Without focus the elapsed time is dropped, because measure() has already moved the frame
    // clock on.
    if (!focused_) return;
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr) return;
    rt->advance_crowd(elapsed);
    if (runtime::NormalHotseatRuntime* shown = replay_runtime()) rt->copy_view_to(*shown);
}

// The price of one tick in banked time: 160 ms pay for eight ticks at normal speed and for two at
// quarter speed.
nanoseconds ActionReplayRuntime::tick_length() const { return quarter_speed_ ? kQuarterTick : kTick; }

// The live match's last completed action, as its action-replay window
// captured it: a new capture replaces it, a failed one drops it.
void ActionReplayRuntime::note_completed_action() {
    runtime::NormalHotseatRuntime* rt = live_runtime();
    // The capture is compared with the last one seen, so completed_ is rebuilt only when it
    // changes and not on every frame.
    if (rt == nullptr || rt->completed_action() == seen_completed_) return;
    seen_completed_ = rt->completed_action();
    completed_.reset();
    if (const auto& c = seen_completed_)
        completed_ = CompletedAction{c->anchor, c->log, c->first_tick, c->last_tick, nullptr};
}

// An action that qualified for an automatic replay opens it at once, unless
// a requested replay of it already has.
void ActionReplayRuntime::start_automatic_replay() {
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr || !rt->action_qualified()) return;
    // The flag is cleared before anything can refuse, so a qualified action gets one attempt. A
    // failed open leaves its reason in the caption and is not tried again on the next frame.
    rt->clear_action_qualified();
    if (open()) return;
    // Remembered for stop_replay, which lets the match run on only if it was running here.
    // automatic_ is set only after a successful open, so a replay that never started leaves no
    // trace of it.
    const bool was_paused = rt->paused();
    if (auto opened = open_replay(false); !opened)
        caption_ = fmt::format("Action replay could not start: {}", opened.error());
    else
        automatic_ = was_paused;
}

// The live rules let the player ask for the action under way, within its
// first thousand ticks.
bool ActionReplayRuntime::request_available() const {
    const runtime::NormalHotseatRuntime* rt = live_runtime();
    if (open() || initial_preparation_text() || rt == nullptr) return false;
    // A match that gives no replay rule is treated like one whose rule is false.
    if (rt->replay_rule() != std::optional<bool>(true) || rt->current_action_state() != 1) return false;
    const auto since = static_cast<std::uint32_t>(rt->committed_tick()) - rt->action_start_tick();
    return since < kRequestWindowTicks;
}

// Tells the page whether to offer a replay. open_replay tests again for itself and also looks at
// the match's failure, so it can still refuse after a true answer here.
bool ActionReplayRuntime::replay_available() const {
    const runtime::NormalHotseatRuntime* rt = live_runtime();
    return !previous_still_finishing() && !initial_preparation_text() && completed_ && rt != nullptr &&
           rt->action_replay_available();
}

// --- Opening, loading, exporting and stopping.

std::expected<void, std::string> ActionReplayRuntime::open_replay(bool from_request) {
    // The first check that fails supplies the text the player reads, so their order matters as
    // well as their presence. Nothing is changed until all of them have passed.
    if (open()) return refuse(kAlreadyOpen);
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr) return refuse(kNoInitialPreparation);
    if (rt->failure()) return std::unexpected(fmt::format("The match stopped with an error: {}", *rt->failure()));
    // A requested replay opens on the boundary the live match holds for it; a replay opened by
    // command or automatically needs action_replay_available() instead.
    if (from_request) {
        if (!rt->settled_boundary_held()) return refuse(kBoundaryGone);
    } else if (!rt->action_replay_available()) {
        return refuse(kNotReplayable);
    }
    if (previous_still_finishing()) return refuse(kStillFinishing);
    if (const std::string* text = initial_preparation_text()) return std::unexpected(*text);
    if (!completed_) return refuse(kNoCompletedAction);
    // A requested action that ended without a capture has nothing to show.
    if (from_request && !rt->settled_action())
        return std::unexpected(rt->completed_action_error().value_or(std::string(kNoCompletedAction)));
    // A copy is handed over, so completed_ stays and the same action can be replayed again or
    // saved after the return.
    return start_preparation(*completed_, replay_caption(std::nullopt));
}

// Called by logic() both before and after the live frame. The settled start is cleared before the
// attempt, so a refusal is reported once and not repeated every frame.
void ActionReplayRuntime::start_requested_replay() {
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr || !rt->settled_start()) return;
    rt->clear_settled_start();
    if (auto opened = open_replay(true); !opened)
        caption_ = fmt::format("Action replay could not start: {}", opened.error());
}

std::expected<void, std::string> ActionReplayRuntime::start_preparation(CompletedAction action, std::string caption) {
    // Both callers have refused while previous_ was unfinished, so dropping it here does not wait
    // for a preparer that is still at work.
    previous_.reset();
    if (const std::string* text = initial_preparation_text()) return std::unexpected(*text);
    runtime::NormalHotseatRuntime* rt = live_runtime();
    // The host is checked before any thread starts.
    if (rt == nullptr || rt->network_controlled())
        return refuse("Replay presentation requires the admitted ordinary offline host.");
    rt->settle_interpolation();
    if (auto counter = rt->outer_presentation_counter(); !counter)
        return std::unexpected(fmt::format("Original outer presentation counter unavailable: {}", counter.error()));
    runtime::ActionReplayPreparation job;
    // The replay is drawn from the live match's sprites, never decoded again.
    job.layers = rt->scene_layers();
    job.log = action.log;
    // Null for an action captured in the live match; for a loaded replay these are the bytes of
    // its file.
    job.bytes = action.bytes;
    job.anchor = action.anchor;
    job.anchor_log = action.log;
    // std::get throws if initial_ holds the reason text instead; the test at the top of this
    // method rules that out.
    job.start = std::get<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>>(initial_);
    // The preparer is given the action's start as its target. The end stays in end_tick_, up to
    // which pace_and_run plays.
    job.target_tick = action.start_tick;
    // The slot, the live transition and the pacing fields change only once the preparer has
    // started, so a failed start returns with the runtime still on the live match.
    auto started = ReplayPreparation::start(std::move(job), spawn_);
    if (!started)
        return std::unexpected(fmt::format("Could not prepare replay in the background: {}", started.error()));
    // The live scene goes under the cover until the replay shows.
    runtime::PresentationState& view = rt->presentation();
    view.replay_transition_phase = 1;
    view.replay_present = false;
    view.scene_ready = false;
    // A settled start can still be pending here, for instance when a file is loaded. Left set, it
    // would open a second replay as soon as this one closed.
    rt->clear_settled_start();
    slot_ = Slot::Preparing;
    preparation_.emplace(std::move(*started));
    // Both ticks are read before the action is moved into anchor_ below.
    start_tick_ = action.start_tick;
    end_tick_ = action.end_tick;
    anchor_ = std::move(action);
    // Pacing begins afresh, so the time spent on the checks and on starting the preparer is not
    // counted as replay time.
    frame_clock_ = clock_->now();
    banked_ = nanoseconds(0);
    preparing_ = true;
    paused_ = quarter_speed_ = skip_to_end_ = fast_forward_held_ = false;
    // While a replay is open drain_audio passes the live match by, so sounds left here would be
    // heard only after the return.
    rt->audio_commits().clear();
    rt->rebase_frame_clock();
    rt->settle_interpolation();
    caption_ = std::move(caption);
    return {};
}

// Polls the preparer once per focused frame. No result means it is still at work; a result is
// either the finished replay, which takes the slot to Playing, or an error, which closes the
// replay with that text.
void ActionReplayRuntime::receive() {
    auto polled = preparation_->poll();
    auto* result = std::get_if<PreparedReplay>(&polled);
    if (result == nullptr) return;
    // The preparer is parked before its result is looked at, whatever the outcome. Its thread may
    // not have ended yet, and previous_still_finishing() keeps the next open waiting for it.
    previous_ = std::move(preparation_);
    // A moved-from optional still counts as holding a value. Without this reset leave_replay would
    // take the emptied preparer for a running one and overwrite previous_ with it.
    preparation_.reset();
    if (!*result) {
        (void)stop_replay(std::move(result->error()));
        return;
    }
    replay_ = std::move(**result);
    runtime::NormalHotseatRuntime& shown = *replay_->runtime;
    if (runtime::NormalHotseatRuntime* rt = live_runtime()) {
        // The replay's sounds are the live match's own, its display the live one's.
        if (rt->cue_binding()) shown.bind_cues(rt->cue_binding());
        rt->copy_display_settings_to(shown);
        runtime::PresentationState& view = rt->presentation();
        view.replay_present = true;
        // In phase 2 the handover to phase 3 is made here, at the full level and with the scene
        // marked ready. In phase 1 the transition is left to go on, and pace_and_run holds the
        // replay until it is past phase 2.
        if (view.replay_transition_phase == 2) {
            view.replay_transition_level = kFullLevel;
            view.replay_transition_phase = 3;
            view.scene_ready = true;
        }
        rt->copy_view_to(shown);
    }
    // The replay was rebuilt from the match's start, so sounds gathered on the way to the action
    // would otherwise all come out at the next drain.
    shown.audio_commits().clear();
    slot_ = Slot::Playing;
    preparing_ = false;
    banked_ = nanoseconds(0);
}

// Closes the replay and shows the message. Without an open replay it only sets the caption, so a
// return command is harmless then. The order is fixed: catch the live match up, set its pause,
// settle its view, and only then drop the replay.
std::expected<void, std::string> ActionReplayRuntime::stop_replay(std::string message) {
    if (!open()) {
        caption_ = std::move(message);
        return {};
    }
    catch_up(measure());
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt != nullptr) {
        // An automatic replay hands play back as it found it; one the
        // player opened leaves the match paused for the player.
        const std::uint8_t pause = automatic_ && !*automatic_ ? 0 : 1;
        // Pause 0 is sent only when automatic_ holds false, that is for an automatic replay over a
        // match that was running. An automatic replay over a paused match and one the player
        // opened both send 1.
        auto paused = rt->submit_classic_command(runtime::action::Pause{pause}, std::nullopt);
        if (!paused) {
            // If the live match refuses the command but has not failed, the replay stays open and
            // paused, so the player can ask to return again. If the match itself has failed there
            // is nothing to wait for: its error is added to the message and the stop goes on.
            if (!rt->failure()) {
                preparing_ = false;
                paused_ = true;
                caption_ = fmt::format("Replay is stopped safely: {}", paused.error());
                return std::unexpected(std::move(paused.error()));
            }
            message = fmt::format("{} The match stopped with an error: {}", message, paused.error());
        } else {
            rt->set_focus_flag(focused_);
        }
        settle_live_after_replay(*rt);
    }
    // This destroys replay_ and clears automatic_, so the pause is chosen before it, and callers
    // must not touch the replay after a successful stop.
    leave_replay();
    // Stays set until action_replay_command receives a code without a case of its own.
    returned_to_live_ = true;
    caption_ = std::move(message);
    return {};
}

void ActionReplayRuntime::settle_live_after_replay(runtime::NormalHotseatRuntime& rt) {
    rt.rebase_frame_clock();
    rt.settle_interpolation();
    rt.advance_replay_transition(nanoseconds(0));
    runtime::PresentationState& view = rt.presentation();
    // Phase 3 is kept so that lift_live_cover can finish it over the live match; every other phase
    // is dropped to 0.
    if (view.replay_transition_phase != 3) view.replay_transition_phase = 0;
    view.replay_present = false;
    view.scene_ready = false;
}

// The open replay dropped: a running preparation is cancelled and kept
// until its thread has finished.
void ActionReplayRuntime::leave_replay() {
    // previous_ is empty when a preparer is running: start_preparation dropped the old one, and
    // receive() fills it only while emptying preparation_. The move therefore overwrites nothing.
    if (preparation_) {
        preparation_->cancel();
        previous_ = std::move(preparation_);
        preparation_.reset();
    }
    replay_.reset();
    anchor_.reset();
    automatic_.reset();
    slot_ = Slot::Live;
    preparing_ = false;
}

std::expected<void, std::string> ActionReplayRuntime::load_action_replay_bytes(std::vector<std::uint8_t> bytes) {
    if (open()) return refuse(kLoadWhileOpen);
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr) return refuse(kNoInitialPreparation);
    if (rt->failure()) return std::unexpected(fmt::format("The match stopped with an error: {}", *rt->failure()));
    if (!rt->action_replay_available()) return refuse(kNotLoadable);
    if (previous_still_finishing()) return refuse(kStillFinishing);
    if (const std::string* text = initial_preparation_text()) return std::unexpected(*text);
    // The match's header as its recording holds it.
    const auto* recorder = dynamic_cast<const runtime::LogRecorder*>(rt->recorder());
    if (recorder == nullptr) return refuse(kNoInitialPreparation);
    auto decoded = runtime::decode_replay_execution(bytes, recorder->log().header);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    if (decoded->snapshots.empty()) return refuse(kNoFinalSnapshot);
    // The last snapshot marks the end of the action. A file with snapshots from tick 1200 to tick
    // 1950 plays 750 ticks, or 15 seconds at normal speed.
    const std::uint64_t end = decoded->snapshots.back().tick;
    if (end == 0) return refuse(kNoRecordedTicks);
    const std::uint64_t start = loaded_start_tick(decoded->snapshots.front().tick, end);
    // A loaded replay has no captured anchor, hence the null. The log and the bytes are moved only
    // now, after the ticks were read from the one and the decoding was done with the other.
    CompletedAction loaded{nullptr, std::make_shared<const kx::replay::ReplayLog>(std::move(*decoded)), start, end,
                           std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))};
    return start_preparation(std::move(loaded), std::string(kSavedCaption));
}

std::expected<std::vector<std::uint8_t>, std::string> encode_replay_file(const kx::replay::ReplayLog& log) {
    const auto encode = [](const kx::replay::ReplayLog& l) -> std::expected<std::vector<std::uint8_t>, std::string> {
        auto bytes = l.encode(kx::replay::ReplayLimits::caps());
        if (!bytes)
            return std::unexpected(fmt::format("Could not encode action replay: {}", bytes.error().to_string()));
        return std::move(*bytes);
    };
    auto encoded = encode(log);
    // An encoding error, a log within the size limit and a log of at most two snapshots are
    // returned as they are, since thinning could not help them.
    if (!encoded || encoded->size() <= storage::kMaxReplayBytes || log.snapshots.size() <= 2) return encoded;
    // A long action holds a snapshot every second, more than a replay file
    // may hold; the file then keeps the action's first and last snapshots.
    // Every command stays, so the replay still plays from the match's start
    // and is checked at the action's end.
    kx::replay::ReplayLog thinned = log;
    thinned.snapshots = {log.snapshots.front(), log.snapshots.back()};
    // The thinned log is not measured again, so a replay with very many commands can still come
    // back larger than kMaxReplayBytes.
    return encode(thinned);
}

std::expected<std::vector<std::uint8_t>, std::string> ActionReplayRuntime::export_action_replay_bytes() {
    // While a replay is open the action on show is saved, which may be one loaded from a file;
    // otherwise it is the last completed one. The bytes are encoded from the log in both cases.
    const CompletedAction* action = open() ? (anchor_ ? &*anchor_ : nullptr) : (completed_ ? &*completed_ : nullptr);
    if (action == nullptr || !action->log) return refuse(kNothingToSave);
    return encode_replay_file(*action->log);
}

// --- Status and commands.

desktop::ActionReplayStatus ActionReplayRuntime::action_replay_status() const {
    desktop::ActionReplayStatus s;
    s.shown = open();
    const runtime::NormalHotseatRuntime* rt = live_runtime();
    std::optional<std::string> notice = rt != nullptr ? rt->action_replay_notice() : std::nullopt;
    // The first text that is not empty wins: why no replay can be rebuilt, then the match's
    // notice, then the capture's error, then the caption. A caption set by stop_replay can
    // therefore stay hidden behind one of the others.
    if (const std::string* text = initial_preparation_text(); text != nullptr && !text->empty())
        s.text = *text;
    else if (notice && !notice->empty())
        s.text = std::move(*notice);
    else if (rt != nullptr && rt->completed_action_error())
        s.text = *rt->completed_action_error();
    else
        s.text = caption_;
    // Progress counts from the action's start: with a start of 1200 and an end of 1950, committed
    // tick 1350 reads as 150 of 750. While preparing it stays at 0 until the preparer passes the
    // start.
    if (slot_ == Slot::Playing && replay_)
        s.played_ticks = clamped_difference(replay_->runtime->committed_tick(), start_tick_);
    else if (slot_ == Slot::Preparing && preparation_)
        s.played_ticks = clamped_difference(preparation_->progress(), start_tick_);
    s.total_ticks = open() ? clamped_difference(end_tick_, start_tick_) : 0;
    s.replay_available = replay_available();
    s.request_available = request_available();
    s.requested = rt != nullptr && rt->replay_requested();
    // The fields behind these flags keep their last values after a replay closes and are reset
    // only by the next start_preparation, so each is reported only while a replay is open.
    s.preparing = open() && preparing_;
    s.paused = open() && paused_;
    s.quarter_speed = open() && quarter_speed_;
    s.fast_forwarding = open() && (skip_to_end_ || fast_forward_held_);
    s.returned_to_live = returned_to_live_;
    return s;
}

std::expected<void, std::string> ActionReplayRuntime::action_replay_command(std::uint32_t code, bool flag) {
    switch (code) {
        case command::kOpen: return open_replay(false);
        case command::kRequest:
            if (open()) return refuse(kAlreadyOpen);
            if (!request_available()) return refuse(kNoEligibleAction);
            // request_available() was true, so live_runtime() is not null here. This only marks
            // the request; start_requested_replay opens the replay once the live match reports a
            // settled start.
            live_runtime()->set_replay_requested(true);
            caption_ = std::string(kRequested);
            return {};
        case command::kReturn: return stop_replay(std::string(kReturned));
        case command::kPause:
        case command::kQuarterSpeed:
            if (!open()) return refuse(kNotOpen);
            catch_up(measure());
            (code == command::kPause ? paused_ : quarter_speed_) = flag;
            // Time banked at one speed must not be spent at the other: 60 ms saved up at quarter
            // speed is less than one tick there but would be three ticks at normal speed.
            banked_ = nanoseconds(0);
            return {};
        case command::kToEnd:
            if (!open()) return refuse(kNotOpen);
            // The flag argument is ignored. Once asked for, the run to the end lasts until the
            // replay closes; only the next start_preparation clears it.
            skip_to_end_ = true;
            return {};
        case command::kHoldFastForward:
            if (!open()) return refuse(kNotOpen);
            // A hold counts only with focus, and presentation_focus drops it when focus is lost.
            fast_forward_held_ = flag && focused_;
            return {};
        // Any other code succeeds and just clears the returned-to-live mark.
        default: returned_to_live_ = false; return {};
    }
}

// --- The frame.

void ActionReplayRuntime::logic(const ui::Context& ctx) {
    if (!open()) {
        lift_live_cover(measure());
        // A start left pending from before opens ahead of the live frame, so the live match does
        // not run past the boundary held for it.
        start_requested_replay();
        if (open()) return;
        live_->logic(ctx);
        // The capture has to be noted before either start below, because open_replay reads
        // completed_. The requested replay goes first; the automatic one then finds it open and
        // stands back.
        note_completed_action();
        start_requested_replay();
        start_automatic_replay();
        return;
    }
    // Measured even without focus, so the time away is dropped instead of arriving in one piece
    // when focus returns.
    const nanoseconds elapsed = measure();
    if (focused_) {
        catch_up(elapsed);
        if (slot_ == Slot::Preparing) {
            receive();
        } else if (paused_) {
            banked_ = nanoseconds(0);
        } else {
            pace_and_run(elapsed);
        }
    }
    // A replay that ended this frame asks for nothing.
    if (slot_ == Slot::Preparing) ctx.request_repaint_after(kPreparingRepaint);
    if (runtime::NormalHotseatRuntime* shown = replay_runtime())
        ctx.request_repaint_after(runtime::redraw_interval(shown->presentation().redraw_rate));
}

// A replay that ended while the cover was still coming off leaves the rest
// of it to lift over the live match.
void ActionReplayRuntime::lift_live_cover(nanoseconds elapsed) {
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr || !focused_) return;
    const runtime::PresentationState& view = rt->presentation();
    // Both values are tested because stop_replay can set the phase to 0 while some of the level
    // remains.
    if (view.replay_transition_phase != 0 || view.replay_transition_level != 0) rt->advance_replay_transition(elapsed);
}

// Turns elapsed time into ticks of the replay: the time is banked, the bank gives a budget of
// calls, the calls run the replay, and the ticks committed are paid from the bank. Called only
// with focus, in Playing and not paused, so replay_ is set.
void ActionReplayRuntime::pace_and_run(nanoseconds elapsed) {
    // The replay waits while the live scene goes under its cover.
    if (runtime::NormalHotseatRuntime* rt = live_runtime()) {
        const std::uint8_t phase = rt->presentation().replay_transition_phase;
        // Where the live match has no presentation counter, or a draw is forced, the replay does
        // not wait for the transition.
        if ((phase == 1 || phase == 2) && rt->outer_presentation_counter() && !rt->forced_draw()) {
            banked_ = nanoseconds(0);
            return;
        }
    }
    const bool fast = skip_to_end_ || fast_forward_held_;
    const nanoseconds tick = tick_length();
    std::uint32_t budget = kFastTicks;
    if (!fast) {
        banked_ = std::min(banked_ + elapsed, kBankCap);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(banked_).count();
        const auto tick_ms = std::chrono::duration_cast<std::chrono::milliseconds>(tick).count();
        // The budget is at least 1 on every path that goes on; a 0 would wrap at the decrement
        // below. With less than a tick banked the frame ends here, except at the end tick, where
        // one call is still made so that the outcome need not wait for another tick.
        if (ms >= tick_ms)
            budget = static_cast<std::uint32_t>(std::min<std::int64_t>(ms / tick_ms, kFastTicks));
        else if (replay_->runtime->committed_tick() < end_tick_)
            return;
        else
            budget = 1;
    }
    const auto run_start = clock_->now();
    const std::uint64_t before = replay_->runtime->committed_tick();
    const auto call = [&] { return runtime::run_replay_range(*replay_, end_tick_); };
    // This first call is made whatever the time budget says, so every frame that gets here makes
    // an attempt to advance.
    if (auto ran = call(); !ran) {
        (void)stop_replay(std::move(ran.error()));
        return;
    }
    while (replay_->running()) {
        // At the end tick one more call is made outside the budget and the loop ends. A replay
        // that is still running after it goes on in the next frame.
        if (replay_->runtime->committed_tick() >= end_tick_) {
            if (auto ran = call(); !ran) {
                (void)stop_replay(std::move(ran.error()));
                return;
            }
            break;
        }
        // The call before the loop counts as the first: a budget of 2 allows that call and one in
        // the loop.
        if (--budget == 0) break;
        const auto now = clock_->now();
        if (now >= run_start && now - run_start > kRunBudget) break;
        if (auto ran = call(); !ran) {
            (void)stop_replay(std::move(ran.error()));
            return;
        }
    }
    // Sounds of skipped ticks are dropped, or they would all be heard at once.
    if (fast) replay_->runtime->audio_commits().clear();
    if (runtime::NormalHotseatRuntime* rt = live_runtime(); rt != nullptr && rt->presentation().scene_ready)
        replay_->runtime->presentation().replay_overlay_level =
            std::clamp(rt->presentation().replay_overlay_level, 0, kFullLevel);
    if (!fast) {
        // The bank pays for ticks committed, not for calls made. With 50 ms banked and two ticks
        // run, 40 ms are spent and 10 ms carry over; when the time budget ended the loop early,
        // the unpaid time stays for the next frame.
        const nanoseconds spent = tick * static_cast<std::int64_t>(replay_->runtime->committed_tick() - before);
        banked_ = banked_ > spent ? banked_ - spent : nanoseconds(0);
    }
    // Done last, because stopping destroys replay_. With neither outcome set the replay goes on in
    // the next frame.
    if (replay_->matched) {
        (void)stop_replay(std::string(kFinished));
    } else if (replay_->diverged) {
        (void)stop_replay(differs_text(*replay_->diverged));
    }
}

void ActionReplayRuntime::presentation_focus(bool focused) {
    if (!open()) {
        focused_ = focused;
        live_->presentation_focus(focused);
        return;
    }
    if (focused == focused_) return;
    // Has to come before focused_ changes, as catch_up acts on the old value. On a loss the live
    // crowd still gets the time up to now; on a gain the time away is measured and dropped. The
    // live runtime is not told here: stop_replay hands it the focus on the return.
    catch_up(measure());
    focused_ = focused;
    banked_ = nanoseconds(0);
    if (!focused) fast_forward_held_ = false;
}

void ActionReplayRuntime::draw(ui::Ui& region) {
    if (!open()) {
        live_->draw(region);
        return;
    }
    runtime::NormalHotseatRuntime* rt = live_runtime();
    if (rt == nullptr) return;
    runtime::NormalHotseatRuntime* shown = replay_runtime();
    // During the preparation there is no replay to draw yet, so the live scene stands still in its
    // place.
    if (shown == nullptr) return present_frozen(region, *rt, 1.0);
    rt->copy_view_to(*shown);
    double fraction = 1.0;
    // No part of a tick is being waited for in these cases, so the scene is drawn at its last tick
    // instead of between two.
    if (paused_ || !focused_ || preparing_ || skip_to_end_ || fast_forward_held_) {
        shown->settle_interpolation();
    } else {
        const nanoseconds tick = tick_length();
        // The banked time shows how far the next tick has come: 5 ms of 20 draw a quarter of the
        // way, as do 20 ms of 80 at quarter speed.
        fraction = banked_ >= tick || banked_ >= std::chrono::seconds(1)
                       ? 1.0
                       : static_cast<double>(banked_.count()) / static_cast<double>(tick.count());
    }
    // Until the transition marks the live scene ready the live match is still the one drawn, even
    // though the replay already exists.
    if (preparing_ || !rt->presentation().scene_ready) return present_frozen(region, *rt, 1.0);
    present_frozen(region, *shown, fraction);
}

void ActionReplayRuntime::present_frozen(ui::Ui& region, runtime::NormalHotseatRuntime& shown, double fraction) {
    // A failed draw closes the replay, which may destroy the very runtime that was passed as
    // shown, so nothing may use it afterwards.
    if (auto drawn = shown.draw_frozen(region, fraction); !drawn) (void)stop_replay(std::move(drawn.error()));
}

void ActionReplayRuntime::graphics_unavailable() {
    if (open()) (void)stop_replay(std::string(kGraphicsLost));
    live_->graphics_unavailable();
}

std::optional<std::uint64_t> ActionReplayRuntime::removing(std::uint64_t session) {
    // The replay is dropped without the pause command, the view settling and the caption that
    // stop_replay would bring.
    if (open()) leave_replay();
    return live_->removing(session);
}

// --- The operations that pass to the live match, or answer for the replay.

void ActionReplayRuntime::activated(std::uint64_t session) { live_->activated(session); }

void ActionReplayRuntime::drain_audio() {
    if (!open()) return live_->drain_audio();
    // The replay's sounds are thrown away here, and the live match's are left alone until the
    // return.
    if (runtime::NormalHotseatRuntime* r = replay_runtime()) r->audio_commits().clear();
}

void ActionReplayRuntime::drain_audio(const std::function<void(const runtime::MovementAudioCommit&)>& sink) {
    if (!open()) return live_->drain_audio(sink);
    if (runtime::NormalHotseatRuntime* r = replay_runtime())
        r->drain_audio([&](runtime::MovementAudioCommit commit) { sink(commit); });
}

void ActionReplayRuntime::drain_descriptions() { live_->drain_descriptions(); }

void ActionReplayRuntime::drain_descriptions(const std::function<void(const runtime::MatchDescriptionCommit&)>& sink) {
    live_->drain_descriptions(sink);
}

std::uint8_t ActionReplayRuntime::audio_paused() const {
    if (!open()) return live_->audio_paused();
    return paused_ || !focused_ ? 1 : 0;
}

void ActionReplayRuntime::configure_music(cue_audio::SourceMusicPlaylist playlist) {
    live_->configure_music(std::move(playlist));
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> ActionReplayRuntime::crowd_observation() const {
    return live_->crowd_observation();
}

std::optional<cue_audio::SourceMusicPlaylist> ActionReplayRuntime::take_music() { return live_->take_music(); }

bool ActionReplayRuntime::music_status_requested() { return live_->music_status_requested(); }

std::optional<std::uint8_t> ActionReplayRuntime::input_context() const {
    if (open()) return std::nullopt;
    // A settled start is pending: the requested replay opens before any input.
    if (const runtime::NormalHotseatRuntime* rt = live_runtime(); rt != nullptr && rt->settled_start())
        return std::nullopt;
    return live_->input_context();
}

std::expected<void, std::string> ActionReplayRuntime::submit_input(const desktop::InputCommand& command) {
    if (open()) return refuse(kInputSuppressed);
    return live_->submit_input(command);
}

void ActionReplayRuntime::note_input(std::uint64_t value) { live_->note_input(value); }

void ActionReplayRuntime::draw_status(ui::Ui& region) {
    if (!open()) live_->draw_status(region);
}

std::expected<bool, std::string> ActionReplayRuntime::draw_match_menu_marker(const ui::Painter& painter,
                                                                             ui::Pos2 point) {
    return live_->draw_match_menu_marker(painter, point);
}

// The local match's model is a `MatchHud`; while a replay is open its
// replay flag is set.
std::shared_ptr<const void> ActionReplayRuntime::hud() const {
    std::shared_ptr<const void> model = live_->hud();
    // The cast below holds only for a local match, which is what live_runtime() tells; any other
    // model is passed on untouched. The flag goes on a copy because the live model is shared and
    // const.
    if (!open() || model == nullptr || live_runtime() == nullptr) return model;
    auto flagged = std::make_shared<runtime::MatchHud>(*static_cast<const runtime::MatchHud*>(model.get()));
    flagged->replay = true;
    return flagged;
}

std::optional<std::uint32_t> ActionReplayRuntime::weapon_icon(std::uint8_t weapon) const {
    return live_->weapon_icon(weapon);
}

std::optional<hotseat_match::hud::PaletteIcon> ActionReplayRuntime::weapon_icon_variant(std::uint8_t weapon,
                                                                                        bool variant) const {
    return live_->weapon_icon_variant(weapon, variant);
}

std::expected<float, std::string> ActionReplayRuntime::paint_weapon_palette_text(const ui::Painter& painter,
                                                                                 std::uint8_t role,
                                                                                 const std::vector<std::uint8_t>& bytes,
                                                                                 ui::Rect rect) {
    return live_->paint_weapon_palette_text(painter, role, bytes, rect);
}

std::optional<std::string> ActionReplayRuntime::weapon_icon_diagnostic(std::uint8_t weapon) const {
    return live_->weapon_icon_diagnostic(weapon);
}

std::optional<std::int32_t> ActionReplayRuntime::weapon_delay(std::uint8_t weapon) const {
    return live_->weapon_delay(weapon);
}

// A returned text is the reason for a refusal. Actions during a replay are refused outright and
// not kept for the return.
std::optional<std::string> ActionReplayRuntime::action(const desktop::MatchAction& action) {
    if (open()) return std::string(kActionsSuppressed);
    return live_->action(action);
}

std::expected<void, std::string> ActionReplayRuntime::hud_action(const runtime::HotseatAction& action) {
    if (open()) return refuse(kActionsSuppressed);
    return live_->hud_action(action);
}

bool ActionReplayRuntime::match_in_play() const { return !open() && live_->match_in_play(); }

std::optional<std::string> ActionReplayRuntime::classic_view(std::uint8_t shortcut) {
    // This shortcut reaches neither the live match nor the replay and gives no refusal text.
    if (shortcut == 25) return std::nullopt;
    if (!open()) return live_->classic_view(shortcut);
    runtime::NormalHotseatRuntime* r = replay_runtime();
    const runtime::NormalHotseatRuntime* rt = live_runtime();
    // The view is changed on the replay, and only once it is the scene being drawn.
    if (r == nullptr || rt == nullptr || !rt->presentation().scene_ready) return std::string(kSceneNotReady);
    auto viewed = r->classic_view(shortcut);
    if (!viewed) return std::move(viewed.error());
    return std::nullopt;
}

void ActionReplayRuntime::classic_overlay_changed(bool open) { live_->classic_overlay_changed(open); }

void ActionReplayRuntime::weapon_palette_changed(bool open) { live_->weapon_palette_changed(open); }

desktop::PaletteSlide ActionReplayRuntime::weapon_palette_fraction() const { return live_->weapon_palette_fraction(); }

std::expected<bool, std::string> ActionReplayRuntime::draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                                  ui::Pos2 pointer) {
    return live_->draw_weapon_palette_pointer(painter, pointer);
}

bool ActionReplayRuntime::network_match() const { return live_->network_match(); }

void ActionReplayRuntime::presentation_effect(const desktop::PresentationEffect& effect) {
    // An effect that arrives during a replay is dropped and does not appear after the return.
    if (!open()) live_->presentation_effect(effect);
}

// Effects are only ever queued on the live match.
std::vector<desktop::PresentationEffect> ActionReplayRuntime::take_presentation_effects() {
    return live_->take_presentation_effects();
}

// The live match's tick, even during a replay; the replay's own progress is in
// action_replay_status().
std::optional<std::uint64_t> ActionReplayRuntime::committed_tick() const { return live_->committed_tick(); }

void ActionReplayRuntime::set_frontend_demo_limit(std::uint32_t seconds) { live_->set_frontend_demo_limit(seconds); }

bool ActionReplayRuntime::frontend_demo_expired() const { return live_->frontend_demo_expired(); }

bool ActionReplayRuntime::classic_direction_available(const desktop::InputCommand& command) const {
    return !open() && live_->classic_direction_available(command);
}

// This and the terminal answers below come from the live match, so a replay on show does not alter
// them.
std::optional<desktop::MatchResult> ActionReplayRuntime::result() const { return live_->result(); }
std::shared_ptr<const ui::ColorImage> ActionReplayRuntime::start_landscape() const { return live_->start_landscape(); }

desktop::ResultsMusic ActionReplayRuntime::results_music_track(std::optional<app::TeamId> series_winner) const {
    return live_->results_music_track(series_winner);
}

std::optional<app::RoundReport> ActionReplayRuntime::terminal_report() const { return live_->terminal_report(); }

std::optional<std::vector<app::KelboRoundDamage>> ActionReplayRuntime::terminal_statistics() const {
    return live_->terminal_statistics();
}

std::optional<std::vector<desktop::KelboHealthRow>> ActionReplayRuntime::terminal_kelbo_health() const {
    return live_->terminal_kelbo_health();
}

std::optional<std::vector<app::TeamInventory>> ActionReplayRuntime::terminal_inventory() const {
    return live_->terminal_inventory();
}

std::optional<std::vector<app::TeamValue>> ActionReplayRuntime::terminal_outcome_health() const {
    return live_->terminal_outcome_health();
}

std::uint8_t ActionReplayRuntime::terminal_forced_draw() const { return live_->terminal_forced_draw(); }

// This and the other availability questions answer no during a replay, in step with action() and
// hud_action(), which would refuse.
bool ActionReplayRuntime::sudden_death_request_available() const {
    return !open() && live_->sudden_death_request_available();
}

bool ActionReplayRuntime::draw_request_available() const { return !open() && live_->draw_request_available(); }

bool ActionReplayRuntime::match_menu_actions_available() const {
    return !open() && live_->match_menu_actions_available();
}

bool ActionReplayRuntime::manual_kelbo_selection_available() const {
    return !open() && live_->manual_kelbo_selection_available();
}

std::optional<std::uint32_t> ActionReplayRuntime::spent_rope() {
    // The live match is not asked during a replay, so whatever it would have handed out is not
    // taken from it.
    if (open()) return std::nullopt;
    return live_->spent_rope();
}

std::expected<void, std::string> ActionReplayRuntime::match_menu_changed(bool open) {
    // The parameter hides the method of the same name, so this-> is needed to ask whether a replay
    // is open.
    if (this->open()) return refuse(kMenuSuppressed);
    return live_->match_menu_changed(open);
}

std::uint8_t ActionReplayRuntime::terminal_series_rules() const { return live_->terminal_series_rules(); }

bool ActionReplayRuntime::action_replay_present() const { return open(); }

void ActionReplayRuntime::raw_input(ui::RawInput& raw) {
    if (!open()) live_->raw_input(raw);
}

bool ActionReplayRuntime::chat_available() const { return live_->chat_available(); }

bool ActionReplayRuntime::cheat_words_accepted() const { return live_->cheat_words_accepted(); }

void ActionReplayRuntime::world_pointer(std::optional<ui::Pos2> latest, const desktop::WorldPointerOptions& options) {
    live_->world_pointer(latest, options);
}

std::vector<desktop::PaletteEntry> ActionReplayRuntime::weapon_palette_entries() const {
    return live_->weapon_palette_entries();
}

}  // namespace kx::client::action_replay

namespace kx::client::desktop {

// Every local match is wrapped, also one that records nothing: it plays as usual and its replays
// are refused with a text.
std::unique_ptr<HotseatRuntime> install_local_match(
    std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime) {
    return std::make_unique<action_replay::ActionReplayRuntime>(
        std::make_unique<LocalHotseatRuntime>(std::move(runtime)));
}

}  // namespace kx::client::desktop
