// One tick of a local match as the runtime sees it: the accepted inputs of
// the tick become engine commands beside the held keys, a pending
// presentation step is applied, the replay is recorded and the engine
// ticks. A tick either commits whole or fails with a text and leaves the
// match, the queue and the owner generation as they were.
#include <atomic>
#include <bit>
#include <limits>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/common_registry.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace kind = engine::command_kind;

namespace {

constexpr std::uint32_t kGirderVariants = 18;
// The crowd model that would choose the tick's option byte is not built:
// the tick runs with the quiet crowd.

// What the translation of one tick carries from command to command.
struct Visit {
    const NormalHotseatRuntime& runtime;
    const engine::MatchCore& core;
    std::optional<std::size_t> slot;  // the active kelbo's
    bool allowed = false;             // commands are made for it
    HeldKeys held;
    std::optional<std::size_t> projection;
    std::uint32_t girder = 0;
    bool skip_tick = false;
    std::vector<engine::MatchCommand>& commands;

    void emit(std::uint8_t k, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t value = 0) {
        if (!allowed) return;
        engine::MatchCommand c;
        c.kind = k;
        c.payload = {a, b, value, 0, 0};
        c.slot = *slot;
        // A fire between the turns of a local match ends the waiting
        // projectiles' flight instead of firing.
        const std::uint8_t phase = reads::phase(core);
        if (k == kind::kFirePressed && !runtime.network_controlled() &&
            (phase == sim::turn_phase::kBeforeFirst || phase == sim::turn_phase::kTurnOver)) {
            held.fire_held = false;
            skip_tick = true;
            return;
        }
        if (k == kind::kSkip || k == kind::kSurrender) {
            commands.push_back(engine::MatchCommand{kind::kUtilityMarker, {}, 0, *slot});
            held = HeldKeys{};
        }
        commands.push_back(c);
    }
    void select(std::size_t position) {
        if (!allowed) return;
        engine::MatchCommand c;
        c.kind = kind::kSelectCapability;
        c.index = position;
        c.slot = *slot;
        commands.push_back(c);
    }
    bool pose_in(std::uint32_t low, std::uint32_t high) const { return slot && reads::pose_in(core, *slot, low, high); }
    std::optional<std::uint8_t> projected_number() const {
        if (!projection) return std::nullopt;
        return core.weapons[*projection].weapon_number;
    }

    std::expected<void, std::string> key_down(std::uint8_t k) {
        const bool edge =
            k == key::kLeft || k == key::kRight || k == key::kAimUp || k == key::kAimDown || k == key::kFire;
        if (edge) {
            if (held.held[k] != 0) return {};
            held.held[k] = 1;
        }
        switch (k) {
            case key::kLeft: emit(kind::kInput, 1027); break;
            case key::kRight: emit(kind::kInput, 1028); break;
            case key::kJump: emit(kind::kInput, 1029); break;
            case key::kBackJump:
                if (!pose_in(117, 117)) emit(kind::kInput, 1030);
                break;
            case key::kWeaponBack:
            case key::kWeaponForward: {
                auto menu = build_inventory_menu(core.controls, core.weapons, *slot / 8);
                if (menu)
                    if (const auto next = menu_step(*menu, projected_number()))
                        projection = weapon_position(core.weapons, *next);
                emit(kind::kInventoryChange);
                break;
            }
            case key::kFuse: emit(kind::kFuseStep); break;
            case key::kFire: emit(kind::kFirePressed); break;
            case key::kLaunch: emit(kind::kSkip); break;
            case key::kLowBounce: emit(kind::kSettingFlag, 0); break;
            case key::kHighBounce: emit(kind::kSettingFlag, 1); break;
            default: break;
        }
        return {};
    }

    void key_up(std::uint8_t k) {
        if (k >= held.held.size()) return;
        const bool was_held = held.held[k] != 0;
        if (k == key::kLeft || k == key::kRight || k == key::kAimUp || k == key::kAimDown || k == key::kFire)
            held.held[k] = 0;
        if (k == key::kFire && was_held) emit(kind::kFireReleased);
    }

    std::expected<void, std::string> shortcut(std::uint8_t value) {
        if (value >= 5 && value <= 16) {
            auto cycled = runtime.category_cycle(value - 4u, projection);
            if (!cycled) return std::unexpected(std::move(cycled.error()));
            if (*cycled) {
                projection = *cycled;
                select(**cycled);
            }
        } else if (value <= 4) {
            if (!projection) return {};
            const engine::PreparedWeaponRecord& w = core.weapons[*projection];
            if (controls::offers_fuse(w))
                emit(kind::kFuseSet, value);
            else if (controls::offers_quantity(w))
                emit(kind::kSecondSetting, value + 1u);
        } else if (value == 17) {
            emit(kind::kManualSelection);
        } else if (value == 18) {
            // "Jump / use attached secondary weapon": the attached weapon
            // while the kelbo hangs on its tool, else the jump. The classic
            // controls send their Jump key as this shortcut, so without the
            // jump here they could not jump at all.
            if (pose_in(120, 122)) {
                emit(kind::kFirePressed);
                emit(kind::kFireReleased);
            } else {
                emit(kind::kInput, 1029);
            }
        } else if (value == 19 || value == 20) {
            girder = (girder + (value == 19 ? kGirderVariants - 1 : 1)) % kGirderVariants;
            emit(kind::kGirderVariant, girder);
        }
        return {};
    }

    void fire_button(std::uint8_t value) {
        if ((value & 1u) != 0) {
            if (held.fire_held) return;
            if (pose_in(120, 122)) {
                emit(kind::kInput, 1029);
                held.fire_held = false;
            } else {
                held.fire_held = true;
                emit(kind::kFirePressed);
            }
        } else if (held.fire_held) {
            held.fire_held = false;
            emit(kind::kFireReleased);
        }
    }

    std::expected<void, std::string> input(const action::Input& in) {
        switch (in.kind) {
            case input_kind::kKeyDown: return key_down(in.value);
            case input_kind::kKeyUp: key_up(in.value); break;
            case input_kind::kShortcut: return shortcut(in.value);
            case input_kind::kFireButton: fire_button(in.value); break;
            case input_kind::kReleaseAll:
                held = HeldKeys{};
                emit(kind::kUtilityMarker);
                break;
            case input_kind::kPointerAim: held.direction = static_cast<std::int8_t>(in.value); break;
            default: break;
        }
        return {};
    }

    std::expected<void, std::string> translate(const HotseatAction& command) {
        return std::visit(
            [&](const auto& a) -> std::expected<void, std::string> {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, action::SelectWeapon>) {
                    if (const auto position = weapon_position(core.weapons, a.weapon)) {
                        projection = *position;
                        select(*position);
                    }
                } else if constexpr (std::is_same_v<A, action::Target>) {
                    emit(kind::kTarget, static_cast<std::uint32_t>(a.choice.x), static_cast<std::uint32_t>(a.choice.y));
                } else if constexpr (std::is_same_v<A, action::StrikeDirection>) {
                    emit(kind::kStrikeDirection, static_cast<std::uint32_t>(a.direction));
                } else if constexpr (std::is_same_v<A, action::GirderVariant>) {
                    girder = a.variant;
                    emit(kind::kGirderVariant, a.variant);
                } else if constexpr (std::is_same_v<A, action::AimUp>) {
                    emit(kind::kAim, 1, 0);
                } else if constexpr (std::is_same_v<A, action::AimDown>) {
                    emit(kind::kAim, 0, 1, 1);
                } else if constexpr (std::is_same_v<A, action::ChangeFuse>) {
                    emit(kind::kFuseStep);
                } else if constexpr (std::is_same_v<A, action::Bounce>) {
                    emit(kind::kSettingFlag, a.choice & 1u);
                } else if constexpr (std::is_same_v<A, action::Fire>) {
                    emit(kind::kFirePressed);
                } else if constexpr (std::is_same_v<A, action::Prefire>) {
                    emit(kind::kFireReleased);
                } else if constexpr (std::is_same_v<A, action::SkipTurn>) {
                    emit(kind::kSkip);
                } else if constexpr (std::is_same_v<A, action::SurrenderTeam>) {
                    emit(kind::kSurrender);
                } else if constexpr (std::is_same_v<A, action::ManualSelection>) {
                    emit(kind::kManualSelection);
                } else if constexpr (std::is_same_v<A, action::Input>) {
                    return input(a);
                }
                return {};
            },
            command);
    }

    // The keys still held make their commands in every tick.
    void held_keys() {
        if (held.held[key::kLeft] != 0) emit(kind::kInput, 1023);
        if (held.held[key::kRight] != 0) emit(kind::kInput, 1024);
        const bool up = held.held[key::kAimUp] != 0;
        const bool down = held.held[key::kAimDown] != 0;
        if (up || down)
            emit(kind::kAim, up ? 1u : 0u, down ? 1u : 0u);
        else if (held.direction != 0)
            emit(kind::kAnalogueAim, held.direction > 0 ? 1u : 0u, held.direction < 0 ? 1u : 0u);
    }
};

}  // namespace

std::expected<bool, std::string> NormalHotseatRuntime::step_tick(bool count_step) {
    if (failure_) return std::unexpected(*failure_);
    if (demo_limit_reached()) return false;
    if (!network_controlled_ && !live()) return false;
    if (reads::frozen(core())) return false;
    if (count_step) {
        pending_presentation_steps_ = saturating_add(pending_presentation_steps_, std::uint64_t{1});
        pending_crowd_steps_ = saturating_add(pending_crowd_steps_, std::uint64_t{1});
    }
    KX_TRY(classic_visit());
    return true;
}

void NormalHotseatRuntime::save_engine_parts() {
    const engine::MatchCore& c = core();
    if (!environment_->keeps_previous_actors()) {
        if (!saved_actors_) saved_actors_ = std::make_unique<sim::ActorTable>();
        engine::copy_actor_table(*c.actors, *saved_actors_);
    }
    if (!environment_->keeps_previous_state()) {
        if (!saved_state_) saved_state_ = std::make_unique<engine::MatchState>();
        *saved_state_ = c.state;
        if (!saved_registry_)
            saved_registry_ = std::make_unique<engine::CommonRegistry>(c.common_registry);
        else
            *saved_registry_ = c.common_registry;
    }
    presentation_->save_work_state();
}

void NormalHotseatRuntime::restore_engine_parts(bool stepped) {
    engine::MatchCore& c = core();
    if (!environment_->keeps_previous_actors())
        engine::copy_actor_table(*saved_actors_, *c.actors);
    else if (stepped)
        environment_->restore_previous_actors(c);
    // A step that failed put the state and the registry back itself.
    if (!environment_->keeps_previous_state()) {
        std::swap(c.state, *saved_state_);
        std::swap(c.common_registry, *saved_registry_);
    } else if (stepped) {
        environment_->restore_previous_state(c);
    }
    presentation_->restore_work_state();
}

std::shared_ptr<const preparation::ProjectedCues> NormalHotseatRuntime::project_cues(std::uint64_t tick) {
    // Enough for a frame's banked ticks and presentation steps; past it, or
    // while the desktop holds every kept one, each projection is new.
    constexpr std::size_t kKeptCues = 24;
    // The search starts past the one handed out last: the commits of the
    // frame hold those before it, so each tick looks at about one.
    std::shared_ptr<preparation::ProjectedCues>* free = nullptr;
    for (std::size_t i = 0; i < kept_cues_.size(); ++i) {
        const std::size_t at = (next_kept_cue_ + i) % kept_cues_.size();
        if (kept_cues_[at].use_count() == 1) {
            free = &kept_cues_[at];
            next_kept_cue_ = at + 1;
            break;
        }
    }
    if (free != nullptr) {
        // The last holder let go on any thread; its reads come before the
        // projection is written over.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (cue_binding_->project_cues_into(**free, core(), tick)) return *free;
    } else if (kept_cues_.size() < kKeptCues) {
        auto fresh = std::make_shared<preparation::ProjectedCues>();
        if (cue_binding_->project_cues_into(*fresh, core(), tick)) {
            next_kept_cue_ = kept_cues_.size() + 1;
            return kept_cues_.emplace_back(std::move(fresh));
        }
    }
    return cue_binding_->project_cues(core(), tick);
}

void NormalHotseatRuntime::commit_sound(const NoticeSources* sources) {
    engine::flush_environment_cues(core());
    if (!cue_binding_) {
        core().committed_cues.clear();
        return;
    }
    MovementAudioCommit audio;
    audio.tick = reads::tick(core());
    audio.emissions = cue_binding_->project(core());
    audio.cues = project_cues(audio.tick);
    core().committed_cues.clear();
    if (audio.cues && audio.emissions.empty()) audio.emissions = caption_emissions(*audio.cues);
    if (sources != nullptr) audio.notices = gather_gameplay_notices(*sources);
    audio.interface_cues = std::exchange(interface_cues_, {});
    audio.crowd_level = crowd_.crowd_level;
    MatchDescriptionCommit description{audio.tick, caption_events(audio.emissions, audio.interface_cues, *cue_binding_),
                                       audio.notices, audio.markers, cue_binding_};
    if (description_commits_.size() >= kDescriptionRing) description_commits_.pop_front();
    description_commits_.push_back(std::move(description));
    audio_commits_.push_back(std::move(audio));
}

void NormalHotseatRuntime::log_accepted_command(const AcceptedMatchCommand& command) {
    if (!recorder_ || recording_failed(false)) return;
    if (auto pushed = recorder_->push_command(command); !pushed)
        replay_error_ = std::string(kInvalidReplay) + pushed.error();
}

bool NormalHotseatRuntime::recording_failed(bool wait) const {
    if (!replay_error_ && recorder_)
        if (auto failure = recorder_->later_failure(wait)) replay_error_ = std::move(*failure);
    return replay_error_.has_value();
}

// The command a replayed visit starts from moves the window as the live
// player's would have.
void NormalHotseatRuntime::move_window_by_base_visit(const AcceptedMatchCommand& base) {
    if (std::holds_alternative<action::Fire>(base.command)) return window_.base_visit_fire(base.tick);
    const auto* in = std::get_if<action::Input>(&base.command);
    if (in == nullptr) return;
    if (in->kind == input_kind::kReleaseAll) window_.base_visit_release();
    if (in->kind == input_kind::kKeyDown && in->value == key::kFire) window_.base_visit_fire(base.tick);
}

std::expected<void, std::string> NormalHotseatRuntime::classic_visit() {
    set_diagnostics();
    // Cues of an environment step whose tick failed are not heard.
    core().environment_cues.clear();
    if (input_owner_ == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(std::string("Match input owner exhausted."));
    engine::MatchCore& c = core();
    const std::optional<sim::TurnOwner> starting_owner = reads::active(c);

    // The commands of the tick, for the owner generation they were accepted for.
    tick_commands_.clear();
    const auto slot = reads::active_slot(c);
    const bool allowed = slot && reads::occupied(c, *slot) && !reads::computer_team(c, starting_owner->team);
    Visit visit{*this,
                c,
                slot,
                allowed,
                held_,
                slot ? reads::held_position(c, *slot) : std::nullopt,
                slot ? c.controls.slots[*slot].girder_choice : 0u,
                false,
                tick_commands_};
    for (const AcceptedMatchCommand& accepted : queue_) {
        if (accepted.owner != input_owner_) continue;
        KX_TRY(visit.translate(accepted.command));
    }
    visit.held_keys();

    // The presentation step, undone with the engine's parts when the tick fails.
    const bool stepping = pending_presentation_steps_ != 0;
    std::uint64_t serial_span = 0;
    if (__builtin_add_overflow(next_receipt_, std::uint64_t{stepping ? 1u : 0u}, &serial_span))
        return std::unexpected(std::string("The work presentation receipt is exhausted."));
    std::uint64_t serial_end = 0;
    const std::uint64_t serial = reads::tick(c);
    if (serial == std::numeric_limits<std::uint64_t>::max() ||
        __builtin_add_overflow(serial, serial_span, &serial_end) ||
        __builtin_add_overflow(serial_end, std::uint64_t{1}, &serial_end))
        return std::unexpected(std::string("The work presentation serial is exhausted."));
    const auto receipts = std::make_tuple(next_receipt_, accepted_count_, history_.size(), last_accepted_);
    bool stepped = false;  // the step succeeded
    auto undo = [&] {
        if (!stepping) return;
        restore_engine_parts(stepped);
        next_receipt_ = std::get<0>(receipts);
        accepted_count_ = std::get<1>(receipts);
        history_.resize(std::get<2>(receipts));
        last_accepted_ = std::get<3>(receipts);
    };
    if (stepping) {
        save_engine_parts();
        auto applied = apply_classic_command(action::EnvironmentBase{environment_placement()}, std::nullopt, false);
        if (!applied) {
            undo();
            return std::unexpected(std::move(applied.error()));
        }
        stepped = true;
        // Only a runtime that replays a visit holds the command a step may
        // produce; checked before the engine ticks, so a failing step
        // commits nothing.
        if (applied->environment && applied->environment->produced_command) {
            undo();
            return std::unexpected(std::string("The base visit has no accepted command."));
        }
    }

    // The snapshot carries the match as it was before this tick.
    bool snapshot = false;
    if (recorder_ && serial % kSnapshotInterval == 0 && !recording_failed(false)) {
        if (auto taken = recorder_->take_snapshot(*this); taken)
            snapshot = true;
        else
            replay_error_ = std::move(taken.error());
    }

    // Which actors stand before the tick, and where, for the notices of
    // those it removes: only the slots noted here are looked at after it.
    static_assert(sim::kActorSlots <= 64, "one bit a slot");
    std::uint64_t standing = 0;
    struct Place {
        std::int32_t x, y;
    };
    std::array<Place, sim::kActorSlots> standing_at;  // read only where `standing` has the bit
    if (cue_binding_) {
        using W = sim::KelboMovementWords;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const sim::PreparedControl& a = c.actors->slots[s];
            if (a.empty()) continue;
            standing |= std::uint64_t{1} << s;
            standing_at[s] = Place{static_cast<std::int32_t>(a.movement.words[W::kX]),
                                   static_cast<std::int32_t>(a.movement.words[W::kY])};
        }
    }

    auto ticked = match_->tick_engine(tick_commands_, crowd_.crowd_mode);
    if (!ticked) {
        undo();
        return std::unexpected(std::move(ticked.error()));
    }

    // The tick has committed.
    if (stepping && pending_presentation_steps_ != 0) --pending_presentation_steps_;
    const std::optional<sim::TurnOwner> owner = reads::active(c);
    const bool owner_changed = owner != starting_owner;
    presentation_->rebuild_interpolation(presentation_state_, c, owner_changed);
    presentation_->follow_focus(presentation_state_);
    if (snapshot) {
        if (auto pushed = recorder_->add_taken_snapshot(serial); !pushed)
            replay_error_ = std::move(pushed.error());
    }
    if (stepping && last_accepted_) {
        log_accepted_command(*last_accepted_);
        move_window_by_base_visit(*last_accepted_);
    }
    queue_.clear();
    held_ = visit.held;
    // Inputs accepted for the old turn owner are void.
    if (owner_changed) {
        ++input_owner_;
        held_ = HeldKeys{};
    }
    const bool captured = step_action_window(*ticked);
    if (owner_changed) {
        if (recorder_) {
            // The turn's anchor; a failed copy leaves the slot empty.
            // The anchor the new one displaces may still be held by the
            // action captured in its turn; the one before it, by now not.
            std::shared_ptr<const ActionReplayAnchor> reusable = std::move(turn_anchor_);
            if (reusable.use_count() != 1) std::swap(reusable, spare_turn_anchor_);
            if (reusable.use_count() != 1 && !anchor_storage_.empty()) {
                reusable = std::move(anchor_storage_.back());
                anchor_storage_.pop_back();
            }
            auto anchor = capture_action_replay_anchor(std::move(reusable));
            turn_anchor_ = anchor ? std::move(*anchor) : nullptr;
            if (!recording_failed(false)) recorder_->retain_snapshots_from(ticked->tick);
        }
    }
    if (cue_binding_) {
        NoticeSources sources;
        for (std::uint64_t left = standing; left != 0; left &= left - 1) {
            const auto s = static_cast<std::size_t>(std::countr_zero(left));
            if (c.actors->slots[s].empty()) sources.removed.push_back({standing_at[s].x, standing_at[s].y});
        }
        if (owner_changed && owner) {
            sources.turn_event = 1;
            sources.turn_bytes = {owner->team, owner->kelbo};
        }
        commit_sound(&sources);
    }
    last_tick_ = TickRecord{ticked->tick, owner_changed, ticked->action_complete, captured,
                            captured && window_.qualified()};
    if (owner_changed && owner) turn_started_ = true;
    return {};
}

}  // namespace kx::client::hotseat_match::runtime
