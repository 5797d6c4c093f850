// The admission of every command a running match accepts: timestamped raw
// inputs, the common checks (computer turns, network play, capacity,
// receipts), and what each admitted command does at once; the queue
// predicates and the weapon projection the checks judge new keys against.
#include <limits>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/cheat_words.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "fmt/format.h"
#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

using reads::busy;
using reads::refuse;

namespace {

constexpr std::string_view kStale = "Match input has a stale tick, owner or order.";
constexpr std::string_view kPaused = "The match is paused.";
constexpr std::string_view kLiveTurnShortcut = "Use this shortcut during the active live turn.";
constexpr std::string_view kNoDirection =
    "Choose an available Girder or strike during its aiming phase before setting its direction.";
constexpr std::string_view kNumberKeys =
    "Use number keys before launch with an available variable-timer or quantity-selectable weapon.";
constexpr std::string_view kEnvironmentOutside = "Environment base record is outside its checked scene caller.";

// An action that is not a raw input of this kind yields an empty optional, which compares unequal
// to every value, so zero cannot match by accident.
bool is_input(const HotseatAction& a, std::uint8_t kind, std::uint8_t value) { return input_value(a, kind) == value; }

// A fire press arrives in three forms: the Fire action, the fire key going down, or the fire
// button. Only the low bit of the button's value counts, so 1 is a press and 0, a release, is not.
bool fire_control(const HotseatAction& a) {
    if (std::holds_alternative<action::Fire>(a)) return true;
    if (is_input(a, input_kind::kKeyDown, key::kFire)) return true;
    const auto fire = input_value(a, input_kind::kFireButton);
    return fire && (*fire & 1u) != 0;
}

// The environment placement retained for scene counter k.
std::uint64_t retained_placement(std::uint32_t k) {
    // The high word cycles through 1 to 4. For k = 1 it is 1; for k = 0 the unsigned subtraction
    // wraps to 0xFFFFFFFF, whose remainder is 3, giving 4.
    const std::uint32_t high = (k - 1u) % 4u + 1u;
    // The upper 16 bits hold a whole number from -256 to 2175, with negatives wrapped as unsigned:
    // k = 1 gives -255, so low is 0xFF010000. The reduction by 65536 comes first and matters,
    // because 65536 is not a multiple of 2432: the sequence jumps from 2303 at k = 65535 back to
    // -256 at k = 65536, after the subtraction of 256 from a remainder of 0.
    const std::uint32_t low = ((k % 65536u) % 2432u - 256u) * 65536u;
    return std::uint64_t{high} << 32 | low;
}

// Accepts the full range that retained_placement can produce without asking which counter it
// belongs to: a zero fraction, a whole part of -256 to 2175 and a high word of 1 to 4. The two
// casts read the upper 16 bits as signed, so 0x1FF010000 gives -255 and passes.
bool valid_placement(std::uint64_t record) {
    const auto low = static_cast<std::uint32_t>(record);
    const auto whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(low >> 16));
    return (low & 0xFFFFu) == 0 && whole >= -256 && whole <= 2175 && record >= 0x1'0000'0000u &&
           record <= 0x4'FFFF'FFFFu;
}

}  // namespace

// ---- Raw inputs ----

std::expected<void, std::string> NormalHotseatRuntime::submit_input(const MatchInput& input) {
    const engine::MatchCore& c = core();
    // The input must carry the current tick and owner, and its ordinal must be strictly above the
    // last one accepted. Gaps are fine, repeats are not; with no earlier ordinal, any value
    // passes.
    if (input.tick != reads::tick(c) || input.owner != input_owner_ ||
        (last_input_ordinal_ && *last_input_ordinal_ >= input.ordinal))
        return refuse(kStale);
    // Admits the whole range of kinds up to kPointerAim, so a kind numbered above it is refused
    // here until this bound moves.
    if (input.kind > input_kind::kPointerAim)
        return std::unexpected(fmt::format("Match input kind {} is unknown.", input.kind));
    // Network play is not gated by live(); its inputs go on to the later checks whatever live()
    // says.
    const bool gated = !network_controlled_ && !live();
    if (input.kind == input_kind::kPointerAim) {
        if (input.value != 0 && input.value != 1 && input.value != 255)
            return refuse("Pointer aim is up, down or released.");
        // Zero passes even while gated, so an aim held when the match stops being live can still
        // be let go.
        if (gated && input.value != 0) return refuse(kPaused);
    } else {
        // While gated, the pause key is the one key press let through, as it is what resumes the
        // match. Key releases and a button value of 0 also pass, so that nothing stays held.
        // Shortcuts meet their own live check in admit_shortcut.
        if (gated && ((input.kind == input_kind::kKeyDown && input.value != key::kPause) ||
                      (input.kind == input_kind::kFireButton && input.value == 1)))
            return refuse(kPaused);
        const auto slot = reads::active_slot(c);
        const bool live_shot = slot && reads::pose_in(c, *slot, 120, 122);
        // A button press while the active slot is in the 120 to 122 pose range belongs to a shot
        // already under way and skips the fire check. Between turns the check is skipped as well,
        // for the button and the key alike.
        if (input.kind == input_kind::kFireButton && input.value == 1 && !live_shot && !between_turns())
            KX_TRY(check_fire_admission());
        // The fire key has no live-shot exemption: outside the between-turn phases it has to pass
        // the fire check in any pose.
        if (input.kind == input_kind::kKeyDown && input.value == key::kFire && !between_turns())
            KX_TRY(check_fire_admission());
        if (input.kind == input_kind::kShortcut) KX_TRY(admit_shortcut(input.value));
    }
    // A refusal returns from here, so the last ordinal stays as it was and the weapon display is
    // not refreshed for a key that had no effect.
    KX_TRY(submit_classic_command(action::Input{input.kind, input.value}, input.ordinal));
    last_input_ordinal_ = input.ordinal;
    const bool weapon_key =
        (input.kind == input_kind::kShortcut && input.value >= 5 && input.value <= 16) ||
        (input.kind == input_kind::kKeyDown && (input.value == key::kWeaponBack || input.value == key::kWeaponForward));
    if (weapon_key) presentation_state_.weapon_display_refresh = true;
    return {};
}

// Judges a shortcut without queuing or changing anything. After the common checks the value picks
// the rule: 0 to 4 set a fuse or quantity, 5 to 16 choose a weapon category, 17 is the manual
// kelbo selection, and 19 and 20 set a direction. Value 18 has no branch of its own and is
// admitted once the common checks pass.
std::expected<void, std::string> NormalHotseatRuntime::admit_shortcut(std::uint8_t value) const {
    const engine::MatchCore& c = core();
    if (value > 20) return refuse("Presentation shortcuts cannot enter the authoritative match command stream.");
    const auto owner = reads::active(c);
    const auto slot = reads::active_slot(c);
    // This runs ahead of the live and phase tests, so in these poses a fire refusal is the one
    // reported.
    if (value == 18 && slot && reads::pose_in(c, *slot, 120, 122)) KX_TRY(check_fire_admission());
    if (!network_controlled_ && !live()) return refuse(kLiveTurnShortcut);
    const std::uint8_t phase = reads::phase(c);
    // Value 18 is the only shortcut that is also admitted during the retreat phase.
    const bool phase_ok = phase == sim::turn_phase::kActive || (value == 18 && phase == sim::turn_phase::kRetreat);
    if (!phase_ok) return refuse(kLiveTurnShortcut);
    if (!owner || !slot) return refuse("There is no active shortcut owner.");
    if (!reads::occupied(c, *slot)) return refuse("The shortcut owner is unavailable.");
    if (!reads::alive(c, *slot)) return refuse("The shortcut owner is no longer alive.");
    const engine::SlotControls& s = c.controls.slots[*slot];
    // Owner teams count from 1, while the stock lookup counts from 0.
    const std::size_t team = owner->team - 1u;

    if (value == 19 || value == 20) {
        // The direction is judged against the weapon that will be held once the queue has run, not
        // the one held now. A Girder selected earlier in the same tick therefore already counts.
        auto projected = projected_weapon(std::nullopt);
        // The result has two layers: an outer error means the menu could not be built, while an
        // empty inner value means that no weapon is projected.
        if (!projected) return std::unexpected(std::move(projected.error()));
        if (!*projected) return refuse("Select a Girder or strike first.");
        const engine::PreparedWeaponRecord& w = c.weapons[**projected];
        const bool girder = w.weapon_number == reads::kGirder;
        const bool placed = s.terrain_tool.phase != 0 || s.terrain_tool.girder.present;
        // A direction is only open before the shot starts and before a girder or tool placement
        // exists, and only while the projected weapon is still in stock.
        if ((!girder && !w.commands.strike) || s.shot_phase != 0 || placed || reads::stock(c, team, **projected) == 0)
            return refuse(kNoDirection);
        return {};
    }
    if (value == 17) {
        if (!manual_kelbo_selection_available())
            return refuse("Manual kelbo selection is unavailable after movement or action.");
        return {};
    }
    if (value >= 5 && value <= 16) {
        // Shortcut 5 becomes category 1 and 16 becomes category 12, which is also the F number
        // shown in the refusal below.
        const std::uint32_t category = value - 4u;
        if (s.shot_phase != 0 || busy(s) || s.launch_pending || s.fired_this_turn)
            return refuse("Select a weapon before committing an action.");
        auto projected = projected_weapon(std::nullopt);
        if (!projected) return std::unexpected(std::move(projected.error()));
        // The cycle starts from the projected weapon, so a second press of the same category in
        // one tick steps on from the first instead of repeating it.
        auto cycled = category_cycle(category, *projected);
        if (!cycled) return std::unexpected(std::move(cycled.error()));
        if (!*cycled)
            return std::unexpected(fmt::format("F{} has no available weapon in the current stock menu.", category));
        return {};
    }
    if (value <= 4) {
        auto projected = projected_weapon(std::nullopt);
        if (!projected) return std::unexpected(std::move(projected.error()));
        if (!*projected) return refuse("Select a weapon before choosing its fuse.");
        const engine::PreparedWeaponRecord& w = c.weapons[**projected];
        const bool choice = controls::offers_fuse(w) || controls::offers_quantity(w);
        // Two launches are tested here: the slot's own launch_pending flag, and launch_pending(),
        // which looks for a launch still waiting in the queue. Either one closes the choice, as
        // the fuse would come too late for that shot. Shot phases 0 to 2 still allow it.
        if (!choice || s.launch_pending || s.shot_phase > 2 || reads::stock(c, team, **projected) == 0 || busy(s) ||
            launch_pending())
            return refuse(kNumberKeys);
    }
    return {};
}

// ---- The common admission ----

std::expected<void, std::string> NormalHotseatRuntime::submit_classic_command(const HotseatAction& command,
                                                                              std::optional<std::uint64_t> ordinal) {
    // Passes live as true, so an accepted command is also logged and moves the action anchor. The
    // Admitted result is dropped; callers of this method learn only of success or refusal.
    auto applied = apply_classic_command(command, ordinal, true);
    if (!applied) return std::unexpected(std::move(applied.error()));
    return {};
}

// Always false in network play. Elsewhere it lifts the fire checks and lets fire controls through
// even when the active team is computer-controlled.
bool NormalHotseatRuntime::between_turns() const {
    const std::uint8_t phase = reads::phase(core());
    return !network_controlled_ && (phase == sim::turn_phase::kBeforeFirst || phase == sim::turn_phase::kTurnOver);
}

// Summed afresh on each call, so code that removes commands from the queue has no running total to
// keep in step.
std::uint32_t NormalHotseatRuntime::queued_units() const {
    std::uint32_t units = 0;
    for (const AcceptedMatchCommand& queued : queue_) units += capacity_units(queued.command);
    return units;
}

std::expected<NormalHotseatRuntime::Admitted, std::string> NormalHotseatRuntime::apply_classic_command(
    const HotseatAction& command, std::optional<std::uint64_t> ordinal, bool live) {
    // A recorded failure blocks everything: each later command is refused with that same message.
    if (failure_) return std::unexpected(*failure_);
    // Fire controls are exempt between turns, so a person can still press fire while a computer
    // team is the active one.
    if (gameplay_control(command) && reads::active_team_computer(core()) && !(between_turns() && fire_control(command)))
        return refuse("This team is computer-controlled. Gameplay controls resume on a human turn.");
    const bool local_menu =
        std::holds_alternative<action::Pause>(command) || std::holds_alternative<action::Draw>(command) ||
        std::holds_alternative<action::SuddenDeath>(command) || is_input(command, input_kind::kKeyDown, key::kPause) ||
        is_input(command, input_kind::kKeyUp, key::kPause);
    if (network_controlled_ && local_menu)
        return refuse("Local draw, sudden death and pause commands are unavailable in network play.");
    const std::uint32_t queued = queued_units();
    const bool environment = std::holds_alternative<action::EnvironmentBase>(command);
    const bool release = input_value(command, input_kind::kReleaseAll).has_value();
    // An environment base is never queued, so it needs no room: it passes with the queue exactly
    // at capacity, where a command of one unit is refused. It fails only when the queue is already
    // above the limit.
    const bool over =
        environment ? queued > kCommandCapacityUnits : queued + capacity_units(command) > kCommandCapacityUnits;
    // A release-all is admitted even when full, since it removes queued movement and fire and must
    // not be blocked by them. It is queued itself, which is how the total can end up above the
    // limit.
    if (over && !release) return refuse("The match command capacity has been reached.");
    // The largest receipt is never handed out, so the increment below cannot wrap to zero and
    // break the order.
    if (next_receipt_ == std::numeric_limits<std::uint64_t>::max()) return refuse("Match receipt order exhausted.");

    // The command is stamped with the next receipt, but the counter moves only after the effect
    // has succeeded. A refused effect returns before the receipt, history, count and last ordinal
    // change, so receipts have no gaps.
    const AcceptedMatchCommand accepted{ordinal, command, reads::tick(core()), next_receipt_, input_owner_};
    auto effect = take_effect(command, ordinal, accepted);
    if (!effect) return effect;
    ++next_receipt_;
    // The history stops growing at its limit while accepted_count_ goes on, so the count can
    // exceed the number of stored commands.
    if (history_.size() < kAcceptedHistoryLimit) history_.push_back(accepted);
    ++accepted_count_;
    last_accepted_ = accepted;
    if (ordinal) last_input_ordinal_ = ordinal;
    if (live) {
        // The tick records its own presentation step once it has committed.
        log_accepted_command(accepted);
        update_action_anchor(command);
        if (std::holds_alternative<action::Pause>(command) || is_input(command, input_kind::kKeyDown, key::kPause))
            reset_interpolation();
        // Set once, by the first live command, and kept from then on.
        if (!first_accepted_at_) first_accepted_at_ = presentation_clock_;
    }
    return effect;
}

// Pause, draw, sudden death, cheat words and environment bases act at once and never enter the
// queue; whatever is left over is queued for later. A new command that acts at once needs its own
// branch, or it falls through to the queue.
std::expected<NormalHotseatRuntime::Admitted, std::string> NormalHotseatRuntime::take_effect(
    const HotseatAction& command, std::optional<std::uint64_t> ordinal, const AcceptedMatchCommand& accepted) {
    constexpr std::string_view kMenuOrdinal = "Match menu actions have no input ordinal.";
    Admitted admitted;
    if (const auto* pause = std::get_if<action::Pause>(&command)) {
        set_paused(pause->paused != 0);
    } else if (is_input(command, input_kind::kKeyDown, key::kPause)) {
        // The key toggles, while the Pause action above sets a given state. The key's release has
        // its own empty branch so that it neither toggles again nor reaches the queue.
        set_paused(!paused_);
    } else if (is_input(command, input_kind::kKeyUp, key::kPause)) {
        // Recorded only.
    } else if (std::holds_alternative<action::Draw>(command)) {
        if (ordinal) return refuse(kMenuOrdinal);
        KX_TRY(apply_draw());
    } else if (std::holds_alternative<action::SuddenDeath>(command)) {
        if (ordinal) return refuse(kMenuOrdinal);
        KX_TRY(apply_sudden_death());
    } else if (const auto* cheat = std::get_if<action::CheatWord>(&command)) {
        if (ordinal) return refuse("Typed cheat words have no input ordinal.");
        KX_TRY(apply_cheat_word(cheat->cheat));
    } else if (const auto* base = std::get_if<action::EnvironmentBase>(&command)) {
        auto stepped = apply_environment_base(*base, ordinal);
        if (!stepped) return std::unexpected(std::move(stepped.error()));
        // The step's outcome travels back to the caller in Admitted; for other commands this field
        // keeps its default.
        admitted.environment = *stepped;
    } else if (input_value(command, input_kind::kReleaseAll)) {
        // The choices made for the coming shot stay; movement and fire go.
        std::erase_if(queue_, [](const AcceptedMatchCommand& q) {
            const HotseatAction& a = q.command;
            const auto shortcut = input_value(a, input_kind::kShortcut);
            // Shortcuts 0 to 16 (fuse and category) stay and 17 to 20 go. With shortcut 7, a fire
            // key press and shortcut 19 queued, only shortcut 7 survives.
            const bool kept =
                (shortcut && *shortcut <= 16) || std::holds_alternative<action::SelectWeapon>(a) ||
                std::holds_alternative<action::Target>(a) || std::holds_alternative<action::StrikeDirection>(a) ||
                std::holds_alternative<action::GirderVariant>(a) || std::holds_alternative<action::Bounce>(a);
            return !kept;
        });
        // Added after the erase, so the release stands behind the choices that were kept and still
        // takes its turn in the queue.
        queue_.push_back(accepted);
    } else {
        queue_.push_back(accepted);
    }
    return admitted;
}

// ---- Menu commands ----

void NormalHotseatRuntime::set_paused(bool paused) {
    // The time before the pause is still banked.
    advance_presentation();
    paused_ = paused;
}

std::expected<void, std::string> NormalHotseatRuntime::apply_draw() {
    engine::MatchCore& c = core();
    if (network_controlled_ || reads::decided(c))
        return refuse("Draw is unavailable in this match context or the match has already ended.");
    // The match ends here and not at a later tick: phase and outcome are written straight into the
    // core. The queue and held keys are then emptied so that earlier input cannot act on a
    // finished match.
    c.state.turn.phase = sim::turn_phase::kMatchOver;
    c.state.turn.outcome = sim::TurnOutcome{true, 0};
    forced_draw_ = true;
    reset_interpolation();
    queue_.clear();
    held_ = HeldKeys{};
    return {};
}

std::expected<void, std::string> NormalHotseatRuntime::apply_sudden_death() {
    engine::RoundEnvironment& round = core().state.round;
    // A nonzero countdown counts as already requested. The first request sets it to 1, so a second
    // one is refused.
    if (network_controlled_ || reads::decided(core()) || round.turns_until_sudden_death != 0 || round.sudden_death != 0)
        return refuse("Sudden death has already been requested or the match has ended.");
    // The round's between-turn step starts sudden death at the next turn
    // boundary; the stopped round clock cannot count the request away.
    round.turns_until_sudden_death = 1;
    round.time_left_ms = 0;
    return {};
}

// The menu asks before it offers a choice: the same checks the request
// meets when it is sent (a failed match, network play, the command capacity
// and the receipt order), then the request's own.
std::expected<void, std::string> NormalHotseatRuntime::admit_menu_request(const HotseatAction& command) const {
    if (failure_) return std::unexpected(*failure_);
    if (network_controlled_)
        return refuse("Local draw, sudden death and pause commands are unavailable in network play.");
    // These tests mirror apply_classic_command, including the capacity test, although menu
    // commands are not queued. The two must change together, or the menu would offer a choice that
    // is refused when sent.
    if (queued_units() + capacity_units(command) > kCommandCapacityUnits)
        return refuse("The match command capacity has been reached.");
    if (next_receipt_ == std::numeric_limits<std::uint64_t>::max()) return refuse("Match receipt order exhausted.");
    const engine::RoundEnvironment& round = core().state.round;
    if (reads::decided(core())) return refuse("The match has already ended.");
    if (std::holds_alternative<action::SuddenDeath>(command) &&
        (round.turns_until_sudden_death != 0 || round.sudden_death != 0))
        return refuse("Sudden death has already been requested or the match has ended.");
    return {};
}

// The menu needs only yes or no, so the reason for a refusal is dropped. A draw is also withheld
// during recorded playback.
bool NormalHotseatRuntime::draw_request_available() const {
    return !recorded_playback_ && admit_menu_request(action::Draw{}).has_value();
}

bool NormalHotseatRuntime::sudden_death_request_available() const {
    return admit_menu_request(action::SuddenDeath{}).has_value();
}

void NormalHotseatRuntime::presentation_effect(const std::array<std::uint32_t, 5>& words) {
    // Once the list is full, new effects are dropped silently and the older ones stay. Recorded
    // playback collects none.
    if (recorded_playback_ || effects_.size() >= kPresentationEffectLimit) return;
    effects_.push_back(words);
}

std::expected<void, std::string> NormalHotseatRuntime::apply_cheat_word(std::uint8_t cheat) {
    if (cheat < 1 || cheat > 7) return refuse("This is not one of the seven original cheat words.");
    if (network_controlled_) return refuse(engine::kCheatsRefused);
    // The engine refuses them in missions as well.
    return engine::apply_cheat_word(core(), cheat);
}

std::expected<EnvironmentStepOutcome, std::string> NormalHotseatRuntime::apply_environment_base(
    const action::EnvironmentBase& base, std::optional<std::uint64_t> ordinal) {
    std::uint64_t serial = 0;
    // Tests whether receipt plus tick plus one still fits in 64 bits; the builtin returns true
    // when a sum wraps. Two sums are needed because the first can land exactly on the maximum, and
    // then adding one overflows.
    if (__builtin_add_overflow(next_receipt_, reads::tick(core()), &serial) ||
        __builtin_add_overflow(serial, std::uint64_t{1}, &serial))
        return refuse("The base presentation serial is exhausted.");
    if (ordinal) return refuse("Environment base events have no input router ordinal.");
    // A record is due only when the scene caller is set and the step count is a multiple of 8,
    // such as 0, 8 or 16. On a due step it must be present, and on other steps it must be absent.
    const bool expected = presentation_state_.scene_caller && presentation_state_.step_count % 8 == 0;
    if (!expected && base.record) return refuse(kEnvironmentOutside);
    if (expected) {
        if (!base.record || !valid_placement(*base.record)) return refuse(kEnvironmentOutside);
        // A live match must reproduce the exact placement for its environment counter. Playback
        // takes the recorded value as long as it is in range.
        if (!recorded_playback_ && *base.record != retained_placement(presentation_state_.environment_counter))
            return refuse("Environment base emission does not match its retained scene caller.");
    }
    return environment_->step(presentation_state_, core(), !recorded_playback_, base.record);
}

// ---- Queue predicates ----

bool NormalHotseatRuntime::direction_pending() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const AcceptedMatchCommand& q) {
        const auto s = input_value(q.command, input_kind::kShortcut);
        const auto* d = std::get_if<action::StrikeDirection>(&q.command);
        // A StrikeDirection of any value other than -1 or 1 does not count as a pending direction.
        return (s && (*s == 19 || *s == 20)) || (d && (d->direction == -1 || d->direction == 1));
    });
}

// Skipping the turn and surrendering count as launches too, since they also commit the turn.
bool NormalHotseatRuntime::launch_pending() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const AcceptedMatchCommand& q) {
        const HotseatAction& a = q.command;
        const auto down = input_value(a, input_kind::kKeyDown);
        const auto fire = input_value(a, input_kind::kFireButton);
        return (down && (*down == key::kFire || *down == key::kLaunch)) || (fire && (*fire & 1u) != 0) ||
               std::holds_alternative<action::Fire>(a) || std::holds_alternative<action::SkipTurn>(a) ||
               std::holds_alternative<action::SurrenderTeam>(a);
    });
}

// Covers everything launch_pending() does, plus queued commands that may change the weapon: the
// back and forward keys, shortcuts 5 to 16 and a direct selection.
bool NormalHotseatRuntime::change_pending() const {
    if (launch_pending()) return true;
    return std::any_of(queue_.begin(), queue_.end(), [](const AcceptedMatchCommand& q) {
        const HotseatAction& a = q.command;
        const auto down = input_value(a, input_kind::kKeyDown);
        const auto shortcut = input_value(a, input_kind::kShortcut);
        return (down && (*down == key::kWeaponBack || *down == key::kWeaponForward)) ||
               (shortcut && *shortcut >= 5 && *shortcut <= 16) || std::holds_alternative<action::SelectWeapon>(a);
    });
}

// ---- Weapon projection ----

std::expected<std::optional<std::size_t>, std::string> NormalHotseatRuntime::category_cycle(
    std::uint32_t category, std::optional<std::size_t> current) const {
    const engine::MatchCore& c = core();
    const auto owner = reads::active(c);
    if (!owner || !reads::valid_owner(*owner)) return refuse("There is no active weapon owner.");
    auto menu = build_inventory_menu(c.controls, c.weapons, owner->team - 1u);
    if (!menu) return std::unexpected(menu.error().to_string());
    std::optional<std::uint8_t> weapon;
    // A missing or out-of-range position leaves weapon empty, so category_step is asked without a
    // current weapon.
    if (current && *current < c.weapons.size()) weapon = c.weapons[*current].weapon_number;
    const auto next = category_step(*menu, category, weapon);
    // No weapon in the category is a successful empty result, not an error; callers decide whether
    // that is a refusal.
    if (!next) return std::nullopt;
    // The menu works in weapon numbers, while callers hold positions in c.weapons, so the number
    // is converted back.
    return weapon_position(c.weapons, *next);
}

std::expected<std::optional<std::size_t>, std::string> NormalHotseatRuntime::projected_weapon(
    std::optional<std::uint64_t> below_receipt) const {
    const engine::MatchCore& c = core();
    const auto slot = reads::active_slot(c);
    if (!slot) return std::nullopt;
    // Slots are grouped eight to a team: slot 17 belongs to team index 2.
    auto menu = build_inventory_menu(c.controls, c.weapons, *slot / 8);
    if (!menu) return std::unexpected(menu.error().to_string());
    // Starts from the weapon held now and replays the queued weapon commands in order over it,
    // changing neither the queue nor the match.
    std::optional<std::size_t> projection = reads::held_position(c, *slot);
    for (const AcceptedMatchCommand& q : queue_) {
        // With a limit, only commands accepted earlier count: for a limit of 42, receipts 40 and
        // 41 are replayed and 42 is not. Without one the whole queue is replayed.
        if (below_receipt && q.receipt >= *below_receipt) continue;
        const HotseatAction& a = q.command;
        if (const auto s = input_value(a, input_kind::kShortcut); s && *s >= 5 && *s <= 16) {
            auto cycled = category_cycle(*s - 4u, projection);
            if (!cycled) return std::unexpected(std::move(cycled.error()));
            // A category with nothing to offer leaves the projection where it was.
            if (*cycled) projection = *cycled;
        } else if (const auto d = input_value(a, input_kind::kKeyDown);
                   d && (*d == key::kWeaponBack || *d == key::kWeaponForward)) {
            std::optional<std::uint8_t> weapon;
            if (projection) weapon = c.weapons[*projection].weapon_number;
            if (const auto next = menu_step(*menu, weapon)) projection = weapon_position(c.weapons, *next);
        } else if (const auto* select = std::get_if<action::SelectWeapon>(&a)) {
            // A selection the menu does not offer is passed over, so the projection stays on the
            // weapon chosen before it.
            if (menu_offers(*menu, select->weapon)) projection = weapon_position(c.weapons, select->weapon);
        }
    }
    return projection;
}

}  // namespace kx::client::hotseat_match::runtime
