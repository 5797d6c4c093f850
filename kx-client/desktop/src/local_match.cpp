// The shell's side of a local match: starting the preparation worker over the
// shell's cache, polling it once a tick, and the running match it installs,
// whose frame clock runs the engine's ticks at 50 a second.
#include "kx/client/desktop/local_match.hpp"

#include <algorithm>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_status.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::desktop {

namespace preparation = hotseat_match::preparation;
namespace runtime = hotseat_match::runtime;

// Turns a finished preparation into the match the shell drives, and passes the shell's calls on to
// it. start_match_preparation leaves a job in match_preparation, and poll_match_preparation later
// takes its outcome and either wraps the runtime in a LocalHotseatRuntime or reports the error.
// The wrapper owns the prepared object through runtime_, while local_ is a non-owning pointer to
// the same object, null when it is not a NormalHotseatRuntime. The cast reads runtime_, so
// runtime_ has to be initialised before local_. Every forwarding method tests local_ first and
// gives a neutral answer or the base class's answer when it is null.
LocalHotseatRuntime::LocalHotseatRuntime(std::unique_ptr<preparation::PreparedRuntime> prepared)
    : runtime_(std::move(prepared)), local_(dynamic_cast<runtime::NormalHotseatRuntime*>(runtime_.get())) {}

LocalHotseatRuntime::~LocalHotseatRuntime() = default;

void LocalHotseatRuntime::activated(std::uint64_t value) {
    if (local_ != nullptr) local_->activated(value);
}

void LocalHotseatRuntime::presentation_focus(bool focused) {
    // Repeated reports of the same focus stop here, so the match hears about changes and not about
    // every call.
    if (local_ == nullptr || focused_ == focused) return;
    focused_ = focused;
    local_->presentation_focus(focused);
}

void LocalHotseatRuntime::logic(const ui::Context& ctx) {
    if (local_ == nullptr) return;
    local_->logic(ctx);
}

void LocalHotseatRuntime::set_frontend_demo_limit(std::uint32_t seconds) {
    // The limit is clamped before it is narrowed to 16 bits. Without the clamp 65536 would wrap to
    // 0; with it the value becomes 65535, and the 600 seconds from prepare_match_music pass
    // unchanged.
    if (local_ != nullptr) local_->set_demo_limit(static_cast<std::uint16_t>(std::min<std::uint32_t>(seconds, 65535)));
}

// Until the match page paints the HUD, the match view shows its banner,
// clock line and status line as labels above the world.
void LocalHotseatRuntime::draw(ui::Ui& ui) {
    if (local_ == nullptr) return;
    // The loop below takes pointers to strings inside this local, so it has to stay alive until
    // the three labels are made.
    const runtime::MatchHud hud = local_->hud();
    for (const std::string* text : {&hud.banner, &hud.clock_line, &hud.status_line})
        ui::Label(ui::WidgetText(*text)).ui(ui);
    local_->draw(ui);
}

std::shared_ptr<const void> LocalHotseatRuntime::hud() const {
    if (local_ == nullptr) return nullptr;
    // Each call makes a new snapshot, so a caller that keeps the pointer, as match_view.hud does,
    // does not see later changes. The pointer type is erased to void, yet the shared pointer still
    // destroys a MatchHud correctly.
    return std::make_shared<const runtime::MatchHud>(local_->hud());
}

std::optional<std::uint8_t> LocalHotseatRuntime::input_context() const {
    // A match that has failed gives no input context, just as a missing one does. Zero is a real
    // context here, so callers must test the optional and not the number.
    if (local_ == nullptr || local_->failure()) return std::nullopt;
    return std::uint8_t{0};
}

std::expected<void, std::string> LocalHotseatRuntime::submit_input(const InputCommand& command) {
    if (local_ == nullptr) return {};
    std::uint8_t kind = 0;
    switch (command.kind) {
        case InputCommand::Kind::Control: kind = runtime::input_kind::kKeyDown; break;
        case InputCommand::Kind::Release: kind = runtime::input_kind::kKeyUp; break;
        case InputCommand::Kind::Shortcut: kind = runtime::input_kind::kShortcut; break;
        // Returning here, before the ordinal is raised, means an ignored command leaves no gap in
        // the numbering.
        case InputCommand::Kind::Other: return {};  // nothing the match reads
    }
    // The input is stamped with the engine's present tick, its owner and a number one above the
    // last. Two inputs sent in the same tick therefore still differ by ordinal, and a number is
    // used up even when the match refuses the input.
    const runtime::MatchInput input{local_->core().actors->tick_counter(), local_->input_owner(), ++ordinal_, kind,
                                    command.code};
    return local_->submit_input(input);
}

bool LocalHotseatRuntime::cheat_words_accepted() const {
    return local_ != nullptr && !local_->network_controlled() && local_->core().cheats_allowed;
}

// A cheat word marked for the next tick gives no text; a refusal is the text shown.
std::optional<std::string> LocalHotseatRuntime::action(const MatchAction& action) {
    // An action of another kind returns the same empty value as an accepted cheat word, so an
    // empty result does not prove that anything was applied.
    if (local_ == nullptr || action.kind != MatchAction::Kind::CheatWord) return std::nullopt;
    // Clamping before the cast keeps a large value from wrapping onto another word: 256 becomes
    // 255 and not 0.
    const auto cheat = static_cast<std::uint8_t>(std::min<std::uint32_t>(action.value, 255));
    auto applied = local_->submit_classic_command(runtime::action::CheatWord{cheat}, std::nullopt);
    if (!applied) return std::move(applied.error());
    return std::nullopt;
}

bool LocalHotseatRuntime::frontend_demo_expired() const {
    return local_ != nullptr && local_->frontend_demo_expired();
}

std::optional<std::string> LocalHotseatRuntime::classic_view(std::uint8_t shortcut) {
    if (local_ == nullptr) return std::nullopt;
    auto viewed = local_->classic_view(shortcut);
    if (!viewed) return std::move(viewed.error());
    return std::nullopt;
}

std::optional<std::uint64_t> LocalHotseatRuntime::committed_tick() const {
    if (local_ == nullptr) return std::nullopt;
    return local_->committed_tick();
}

void LocalHotseatRuntime::classic_overlay_changed(bool open) {
    if (local_ != nullptr) local_->set_classic_overlay(open);
}

void LocalHotseatRuntime::drain_commits() {
    if (local_ == nullptr) return;
    // The queue holds at most kPendingAudioMax commits. When it is full the oldest is dropped to
    // make room, while drained_audio_ counts every commit taken from the match, dropped ones
    // included.
    local_->drain_audio([&](runtime::MovementAudioCommit commit) {
        ++drained_audio_;
        if (pending_audio_.size() == kPendingAudioMax) pending_audio_.pop_front();
        pending_audio_.push_back(std::move(commit));
    });
}

std::expected<void, std::string> LocalHotseatRuntime::hud_action(const runtime::HotseatAction& action) {
    if (local_ == nullptr) return HotseatRuntime::hud_action(action);
    return local_->action(action);
}

bool LocalHotseatRuntime::manual_kelbo_selection_available() const {
    return local_ != nullptr && local_->manual_kelbo_selection_available();
}

void LocalHotseatRuntime::drain_descriptions(const std::function<void(const runtime::MatchDescriptionCommit&)>& sink) {
    if (local_ == nullptr) return;
    local_->drain_descriptions([&](runtime::MatchDescriptionCommit commit) {
        ++drained_descriptions_;
        // Captions are stored one event at a time, so kCommitRing limits events here and not
        // commits. A commit with three events can push out up to three older captions.
        for (const auto& event : commit.events) {
            if (captions_.size() == runtime::kCommitRing) captions_.pop_front();
            captions_.push_back(event);
        }
        // The sink gets a reference to a commit that ends with this callback, so it must copy
        // whatever it wants to keep.
        sink(commit);
    });
}

void LocalHotseatRuntime::draw_status(ui::Ui& region) {
    if (local_ != nullptr) (void)hotseat_match::presentation::draw_match_status(region, local_->core());
}

std::optional<std::string> LocalHotseatRuntime::result_text() const {
    if (local_ == nullptr) return std::nullopt;
    auto result = local_->result();
    if (!result) return std::nullopt;
    return std::move(result->text);
}

void LocalHotseatRuntime::graphics_unavailable() {
    if (local_ != nullptr) local_->set_presentation_unavailable();
}

std::expected<void, std::string> LocalHotseatRuntime::match_menu_changed(bool open) {
    if (local_ == nullptr) return {};
    return local_->match_menu_changed(open);
}

// The command is not looked at: the answer is the same for every direction.
bool LocalHotseatRuntime::classic_direction_available(const InputCommand&) const {
    return local_ != nullptr && local_->classic_direction_available();
}

void LocalHotseatRuntime::weapon_palette_changed(bool open) {
    if (local_ != nullptr) local_->weapon_palette_changed(open);
}

PaletteSlide LocalHotseatRuntime::weapon_palette_fraction() const {
    if (local_ == nullptr) return {};
    const runtime::PaletteSlideState slide = local_->weapon_palette_fraction();
    return {slide.sliding, slide.fraction};
}

std::expected<bool, std::string> LocalHotseatRuntime::draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                                  ui::Pos2 pointer) {
    if (local_ == nullptr) return false;
    return local_->draw_weapon_palette_pointer(painter, pointer);
}

std::expected<float, std::string> LocalHotseatRuntime::paint_weapon_palette_text(const ui::Painter& painter,
                                                                                 std::uint8_t role,
                                                                                 const std::vector<std::uint8_t>& bytes,
                                                                                 ui::Rect rect) {
    if (local_ == nullptr) return HotseatRuntime::paint_weapon_palette_text(painter, role, bytes, rect);
    return local_->paint_weapon_palette_text(painter, role, bytes, rect, 1.0f);
}

std::expected<bool, std::string> LocalHotseatRuntime::draw_match_menu_marker(const ui::Painter& painter,
                                                                             ui::Pos2 point) {
    if (local_ == nullptr) return false;
    return local_->draw_match_menu_marker(painter, point);
}

bool MatchPreparation::cancel_requested() const { return job ? job->cancel_requested() : local_cancel; }

// Both marks are set on purpose. The job's flag asks the worker to stop, and local_cancel tells
// poll_match_preparation to leave the job's error text out of the setup notice.
void MatchPreparation::request_cancel() {
    if (job) job->cancel();
    local_cancel = true;
}

std::uint8_t MatchPreparation::stage() const { return job ? static_cast<std::uint8_t>(job->stage()) : local_stage; }

std::expected<void, std::string> DesktopShell::start_match_preparation(preparation::WorkerInputs inputs,
                                                                       std::optional<ControlOwner> owner) {
    if (active_match || match_preparation)
        return std::unexpected(std::string("Return to setup before starting another match."));
    // Only missing inputs are filled in, so a directory or builder chosen by the caller is kept.
    if (!inputs.directory) inputs.directory = data_directory;
    if (!inputs.builder) inputs.builder = std::make_shared<runtime::EngineRuntimeBuilder>();
    // The cache is made on first use and stays with the shell, so later preparations spawn from
    // the same one.
    if (!preparation_cache) preparation_cache = std::make_shared<preparation::MatchPreparationCache>();
    auto job = preparation_cache->spawn(std::move(inputs));
    // A failed spawn returns before match_preparation is set, so the next attempt is not turned
    // away by the check at the top.
    if (!job) return std::unexpected(std::move(job.error()));
    MatchPreparation running;
    running.job = std::make_shared<preparation::PreparationJob>(std::move(*job));
    running.owner = owner;
    match_preparation = std::move(running);
    return {};
}

void DesktopShell::poll_match_preparation() {
    if (!match_preparation || !match_preparation->job) return;
    auto polled = match_preparation->job->poll();
    // The outcome is one of the values poll can return; with any other the job stays in place for
    // the next poll. The pointer looks into polled, which must therefore outlive every use of
    // outcome below.
    auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled);
    if (outcome == nullptr) return;
    MatchPreparation finished = std::move(*match_preparation);
    // Moving from the optional leaves it engaged, so it needs this reset. It must also come before
    // prepare_match_music, which cancels any preparation it still finds.
    match_preparation.reset();
    if (*outcome) {
        active_match =
            ActiveMatch{std::make_unique<LocalHotseatRuntime>(std::move((*outcome)->runtime)), ++match_sessions, false};
        // The start names no activation value of its own yet: the session stands for it.
        prepare_match_music({active_match->session, active_match->session, false}, *active_match->runtime);
        return;
    }
    // A cancelled preparation already said so; any other text goes back to
    // the control that started it, and the selections stay as they were.
    if (!finished.local_cancel) {
        finished.status = std::move(outcome->error());
        setup_notice = finished.status;
    }
    // The owner is answered after a failure or a cancel, but not after a success, which returned
    // above. After a cancel the status is whatever the preparation already held.
    if (finished.owner) services->claim_results_control(*this, *finished.owner, finished.status);
}

}  // namespace kx::client::desktop
