// The computer player's phase of the tick and its task steps.
#include "kx/client/hotseat_match/engine/cpu/cpu_phase.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/client/hotseat_match/engine/cpu/cpu_weapon_choice.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/constraint_reach.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine::ai {
namespace {

using Words = sim::KelboMovementWords;
constexpr std::int32_t P = sim::kFixedOne;
constexpr const char* kTeamIdentity = "Statistics notice has an unsupported physical team identity.";
constexpr const char* kKelboIdentity = "Statistics notice has an unsupported physical kelbo identity.";
constexpr const char* kNoTask = "An active CPU team has no retained task.";
constexpr const char* kNoSetupProfile = "CPU work has no checked Setup profile.";
constexpr const char* kNoControllerOwner = "CPU work has no controller owner.";
constexpr const char* kUnavailable = "Original CPU work is unavailable: ";
constexpr std::int32_t kTeleportDangerRows = 100;
constexpr int kResetLimit = 6;
// The path-point kind that is walked to only while it is free.
constexpr std::int8_t kFreePathPoint = 4;

// The movement modes in which a task letter may do its work. In other modes the handlers that ask
// this return without changing the task, so the tick passes without an effect.
bool ready(std::uint32_t code) { return code >= 101 && code <= 103; }

// The letter that continue_plan hands over together with the chosen path. follow() goes to the
// execution's return state once a path is walked to its end. Kinds outside 1 to 4 all get 'x'.
std::uint8_t return_for_kind(std::uint8_t kind) {
    switch (kind) {
        case 1: return 'o';
        case 2: return 'l';
        case 3: return 'g';
        case 4: return 'r';
        default: return 'x';
    }
}

// Wraps an inner message in its source: "World" and "no mask" give Original CPU work is
// unavailable: World("no mask").
std::string unavailable(std::string_view variant, std::string_view inner) {
    return std::string(kUnavailable) + std::string(variant) + "(\"" + std::string(inner) + "\")";
}

// One tick of the task: the world, the acting kelbo and its record.
struct TaskStep {
    TickWork& work;
    CpuTask& task;
    world::World& world;
    std::size_t slot;
    sim::CpuObservedStatus status;
    // Filled by act() and handed out by CpuPhase::run. It stays empty on a tick whose step issues
    // no action.
    std::vector<CpuPacket> packets;

    sim::CpuExecution& exec() { return task.player.execution; }
    std::int32_t x() const { return world.holder_x(); }
    std::int32_t y() const { return world.holder_y(); }

    // Builds the packets from the aim held in the execution, so the target, weapon and fuse must
    // be loaded before an action is issued. The kelbo number is recovered from the slot, eight
    // slots to a team: slot 10 gives kelbo 3. A second call would replace the packets of the
    // first.
    void act(std::int32_t code) {
        const sim::CpuExecution& e = task.player.execution;
        const sim::CpuAction action{
            sim::whole_pixels(e.target_x), sim::whole_pixels(e.target_y), code, e.weapon, e.fuse_seconds, e.extra};
        packets = tick_packets(action, task.issuer, static_cast<std::uint32_t>(slot % 8 + 1));
    }

    // Prepares the navigation and searches from the kelbo; false when it does
    // not stand on anything.
    // `walk`: the walk plan of a task letter, which probes the footing for
    // every ready status; the navigation start itself only for 101 and 103.
    [[nodiscard]] std::expected<bool, std::string> start_navigation(bool skip, bool walk = false) {
        sim::CpuNavigation& nav = task.player.navigation;
        // Reset before the status and footing checks, so that a start that ends early does not
        // carry on with the navigation of an earlier one.
        nav.reset();
        task.unsupported = false;
        if (!(walk && ready(status.code)) && status.code != 101 && status.code != 103) {
            task.unsupported = true;
            return false;
        }
        // Rows grow downwards and P is one whole pixel, so this probes the body one pixel lower: a
        // collision there means that it stands on something.
        auto supported = world.probe_navigation_collision(x(), y() + P);
        if (!supported) return std::unexpected(std::move(supported.error()));
        if (!*supported) {
            task.unsupported = true;
            return false;
        }
        // The kelbo's own position is saved before any search, which makes standing still a
        // possible choice even when `skip` leaves the searches out.
        nav.save_candidate(x(), y());
        nav.near_hazard = world.hazard_near(x(), y(), sim::kHazardRadius);
        if (skip) return true;
        const std::int32_t facing =
            static_cast<std::int32_t>(work.actors.slots[slot].movement.words[Words::kFacing]) < 0 ? -1 : 1;
        // The side the kelbo faces is searched first and the other side second, both on the same
        // navigation state. An error in either ends the start.
        if (auto r = sim::cpu_navigation_search(nav, world, x(), y(), facing); !r) return std::unexpected(r.error());
        if (auto r = sim::cpu_navigation_search(nav, world, x(), y(), -facing); !r) return std::unexpected(r.error());
        return true;
    }

    // Copies a plan's aim into the execution, from where act() and the later visits read it.
    void load_aim(const CpuPlanAim& aim) {
        sim::CpuExecution& e = exec();
        e.weapon = aim.weapon;
        e.angle = aim.angle;
        e.power = aim.power;
        e.target_x = aim.target_x;
        e.target_y = aim.target_y;
        e.timer_ticks = aim.timer_ticks;
        e.finish = 0;
        const std::int32_t facing =
            static_cast<std::int32_t>(work.actors.slots[slot].movement.words[Words::kFacing]) < 0 ? -1 : 1;
        // A turn is needed only when the aim asks for a side and the kelbo faces the other one.
        // Facing 1 with an aim of -1 gives -1; an aim of 0 accepts either side and gives 0.
        e.pending_turn = aim.facing != 0 && aim.facing != facing ? aim.facing : 0;
    }

    [[nodiscard]] std::expected<void, std::string> step(std::uint8_t letter);
    [[nodiscard]] std::expected<void, std::string> follow();
    [[nodiscard]] std::expected<void, std::string> plan_walk(std::uint8_t letter);
    [[nodiscard]] std::expected<void, std::string> look_around();
    [[nodiscard]] std::expected<void, std::string> continue_plan();
    [[nodiscard]] std::expected<bool, std::string> choose_task_weapon();
};

// Runs the work of one task letter on which the execution has stopped. A letter without a case of
// its own finishes the task, after which CpuPhase::run issues no more packets for it.
std::expected<void, std::string> TaskStep::step(std::uint8_t letter) {
    switch (letter) {
        case 'd':
            // The counter is raised after the test, so the first six resets go back to '{' for a
            // new look around and the seventh goes to '~'.
            if (task.resets < kResetLimit) {
                exec().go_to('{', 3);
            } else {
                exec().go_to('~', 10);
            }
            ++task.resets;
            // The old plan is dropped with the reset; otherwise a later '}' could carry on with an
            // aim chosen for an earlier position.
            task.pending_kind = 0;
            task.best.reset();
            return {};
        case 'e': task.finished = true; return {};
        case 'f': return follow();
        case 'j':
        case 'n':
        case 't':
        case 'z': return plan_walk(letter);
        case 'q': {
            if (!ready(status.code)) return {};
            const std::int16_t index = task.targets[0];
            // A negative index is refused before the cast, which would turn it into a huge
            // position. The return letter 'd' makes the task start over once the path is walked.
            if (index < 0 || !sim::navigation_candidate(task.player, false, static_cast<std::size_t>(index), 'd'))
                return std::unexpected(unavailable("Path", "CPU target is not a saved candidate."));
            return {};
        }
        case '{': return look_around();
        case '}': return continue_plan();
        default: task.finished = true; return {};
    }
}

// Advances along the stored path by one tick. Mode 0 means that no path point is in progress, so
// the next one is loaded first; after that progress() decides between an action, a failure and
// waiting. Every failure goes to 'd' and sets the mode back to 0.
std::expected<void, std::string> TaskStep::follow() {
    if (!ready(status.code)) return {};
    sim::CpuPlayer& player = task.player;
    sim::CpuPathFollower& f = player.follower;
    if (f.mode == 0) {
        // One leg of the path takes two records: the current one tells how to move and the
        // following one where to. The path therefore ends at a record of mode 0 or at one without
        // a successor.
        const auto record = sim::navigation_path_record(player.navigation, f.cursor);
        const auto next = sim::navigation_path_record(player.navigation, f.cursor + sim::kNavigationRecordBytes);
        if (!record || record->mode == 0 || !next) {
            // The end of the stored path: the kelbo's footing decides.
            auto supported = world.probe_navigation_collision(x(), y() + P);
            if (!supported) return std::unexpected(unavailable("World", supported.error()));
            const std::uint8_t back = exec().return_state;
            // The return letters 123 to 125, '{' to '}', are entered with 3 and the others with
            // 10, so '{' gets 3 and 'o' gets 10.
            exec().go_to(back, back >= 123 && back <= 125 ? 3 : 10);
            // Must come after the return above, since it replaces that letter: a kelbo that ends
            // its path without footing starts over at 'd' instead of acting from there.
            if (!*supported) exec().go_to('d', 10);
            return {};
        }
        // Moves by one record only, so the record that gave this leg its target gives the next leg
        // its mode.
        f.cursor += sim::kNavigationRecordBytes;
        f.mode = record->mode;
        f.target_x = next->x;
        f.target_y = next->y;
        f.steps = 0;
        f.issued = false;
    }
    // A point of kind 4 is walked to only while the kelbo's body fits there;
    // a point taken since counts as a failure of the path.
    if (f.mode == kFreePathPoint) {
        // Path points are held in whole pixels, while the world takes 16.16 positions, hence the
        // factor P.
        auto free = world.navigation_position_free(std::int32_t{f.target_x} * P, std::int32_t{f.target_y} * P);
        if (!free) return std::unexpected(unavailable("World", free.error()));
        if (!*free) {
            ++f.failures;
            exec().go_to('d', 10);
            f.mode = 0;
            return {};
        }
    }
    sim::CpuFollowOutput out;
    f.progress(status.code, x(), y(), out);
    // Checked before the action, so a failed leg issues no packets on this tick.
    if (out.mark == sim::kCpuFailureMark) {
        exec().go_to('d', 10);
        f.mode = 0;
        return {};
    }
    if (out.has_action) act(out.action);
    return {};
}

// Searches the surroundings and picks a path towards a pair of neighbouring entries in `targets`:
// 'z' uses entries 0 and 1, 't' 1 and 2, 'n' 2 and 3, 'j' 3 and 4. A kelbo without footing is no
// error here; when no movement is found the task goes to 'd'.
std::expected<void, std::string> TaskStep::plan_walk(std::uint8_t letter) {
    if (!ready(status.code)) return {};
    auto started = start_navigation(false, true);
    if (!started) return std::unexpected(unavailable("World", started.error()));
    const auto& c = task.player.navigation.candidates;
    std::size_t first = 0;
    switch (letter) {
        case 't': first = 1; break;
        case 'n': first = 2; break;
        case 'j': first = 3; break;
        default: first = 0; break;
    }
    const auto word = [&](std::size_t i) {
        // Widens without the sign, so a target of -1 is passed as 65535 and not as 0xFFFFFFFF.
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(task.targets[i]));
    };
    const auto [found, index] = world.choose_movement(std::span(c.entries.data(), c.count), word(first),
                                                      word(first + 1), letter == 'z' ? 0 : 3);
    // choose_movement has no error in its own result; a world failure is left in error_slot and
    // has to be read before `found` and `index` are used.
    if (world.error_slot) return std::unexpected(unavailable("World", *world.error_slot));
    if (!found || !sim::navigation_candidate(task.player, false, index, 'd')) exec().go_to('d', 10);
    return {};
}

// Decides what the kelbo does next, in a fixed order: walk to an object worth reaching, teleport
// away from the water, choose a weapon, or start over at 'd'. Each choice is tried only when the
// ones before it gave nothing.
std::expected<void, std::string> TaskStep::look_around() {
    // Something to reach: a kelbo at health 0, a marked mine or a spent body.
    bool something = false;
    // Flag 4 rules an object out in all three categories: one of category 13 with flags 1 counts,
    // with flags 5 it does not.
    for (const world::WorldObject& o : world.objects())
        something =
            something || ((o.flags & 4u) == 0 && ((o.category == 9 && o.words[0] == 0) ||
                                                  (o.category == 13 && (o.flags & 1u) != 0) || o.category == 20));
    // Needed even when there is nothing to reach, because the weapon plan names its position by
    // index and continue_plan later looks that index up among the saved candidates.
    auto started = start_navigation(false);
    if (!started) return std::unexpected(unavailable("World", started.error()));
    if (something) {
        const auto& c = task.player.navigation.candidates;
        const auto [found, index] = world.choose_movement(std::span(c.entries.data(), c.count), 0, 0, 0);
        if (world.error_slot) return std::unexpected(unavailable("World", *world.error_slot));
        // The accepted path takes over here, with 'd' as its return letter, so no weapon is chosen
        // on this tick.
        if (found && sim::navigation_candidate(task.player, false, index, 'd')) return {};
    }
    // Teleport away when standing just above the lost zone.
    if (sim::whole_pixels(y()) >= world.inputs().lower_limit - kTeleportDangerRows) {
        auto destination = world.teleport(task.random_state);
        if (!destination) return std::unexpected(unavailable("World", destination.error()));
        if (*destination) {
            exec().weapon = world::kTeleportSlot;
            exec().target_x = (*destination)->first;
            exec().target_y = (*destination)->second;
            exec().go_to('u', 10);
            return {};
        }
    }
    auto chosen = choose_task_weapon();
    if (!chosen) return std::unexpected(unavailable("Pool", chosen.error()));
    if (*chosen && task.best) {
        task.pending_kind = task.best->plan.kind;
        // A kind beyond the end of the array shares the last entry. continue_plan limits the index
        // in the same way, so both must change together to keep meeting at one entry.
        task.targets[std::min<std::size_t>(task.pending_kind, task.targets.size() - 1)] =
            static_cast<std::int16_t>(task.best->aim.position);
        // Leads to continue_plan, which reads the pending kind and the target stored just above.
        exec().go_to('}', 3);
    } else {
        exec().go_to('d', 10);
    }
    return {};
}

// Second half of look_around: takes the path to the firing position and loads the aim. It needs
// both a pending kind and a plan, and goes to 'd' when either is absent.
std::expected<void, std::string> TaskStep::continue_plan() {
    if (task.pending_kind == 0 || !task.best) {
        exec().go_to('d', 10);
        return {};
    }
    const std::uint8_t kind = task.pending_kind;
    const std::int16_t index = task.targets[std::min<std::size_t>(kind, task.targets.size() - 1)];
    if (index < 0 ||
        !sim::navigation_candidate(task.player, false, static_cast<std::size_t>(index), return_for_kind(kind)))
        return std::unexpected(unavailable("Path", "CPU target is not a saved candidate."));
    // Loaded only once the position has been accepted as a candidate, so an error above leaves the
    // execution's aim alone.
    load_aim(task.best->aim);
    // Uses the plan up: another '}' without a new look around finds kind 0 and goes to 'd'.
    task.pending_kind = 0;
    return {};
}

std::expected<bool, std::string> TaskStep::choose_task_weapon() {
    const RoundEnvironment& round = work.state.round;
    // Every try draws from the weapon-choice state as it was before the choice.
    class Tries : public TaskWeaponTries {
    public:
        Tries(TaskStep& step, std::uint32_t before) : step_(step), before_(before) {}
        [[nodiscard]] std::expected<bool, std::string> try_weapons(std::span<const std::uint8_t> weapons) override {
            return choose_cpu_weapon(step_.task, step_.world, weapons, before_);
        }
        std::pair<std::int32_t, std::int32_t> safety() override {
            return step_.world.safety_pair(sim::whole_pixels(step_.x()), sim::whole_pixels(step_.y()));
        }

    private:
        TaskStep& step_;
        std::uint32_t before_;
    };
    // Copies the random state here, because the choice below advances task.weapon_random through
    // its reference before the first try is made.
    Tries tries(*this, task.weapon_random);
    TaskWeaponInputs inputs;
    inputs.environment = round.sudden_death != 0;
    inputs.sudden_death_count = round.turns_until_sudden_death;
    inputs.late = task.late;
    // Counts choices that were started, including those that end without a plan or with an error.
    ++task.weapon_tries;
    return run_task_weapon_choice(task.weapon_random, work.actors.shared[sim::shared_word::kMatchRandom], inputs,
                                  tries);
}

}  // namespace

// Tries the weapon lists in a fixed order until one yields a plan. True means a plan was found,
// false that no list gave one, and an error comes from a failed try. Both random states are
// advanced between the lists, so how far they move depends on where the choice stops; reordering
// the steps changes later draws.
std::expected<bool, std::string> run_task_weapon_choice(std::uint32_t& weapon_random, std::uint32_t& match_random,
                                                        const TaskWeaponInputs& inputs, TaskWeaponTries& tries) {
    static constexpr std::uint8_t kGrenade[] = {5};
    static constexpr std::uint8_t kZivirod[] = {1};
    static constexpr std::uint8_t kPlaced[] = {17, 18};
    static constexpr std::uint8_t kShotgun[] = {9};
    static constexpr std::uint8_t kMelee[] = {13};
    static constexpr std::uint8_t kStrike[] = {21};
    // Repeats the numbers of the short lists above, so those weapons get another try here among
    // the rest.
    static constexpr std::uint8_t kOrdered[] = {11, 9,  10, 12, 13, 1,  5,  37, 6,  7, 34,
                                                38, 17, 18, 44, 36, 21, 40, 39, 24, 23};
    // A try that yields a plan or fails ends the choice.
    std::optional<std::string> failed;
    // True for a plan and for a failure alike, so that the || chains below break off in both
    // cases; `failed` keeps them apart and stopped() turns it into the result.
    const auto stops = [&](std::span<const std::uint8_t> weapons) {
        auto planned = tries.try_weapons(weapons);
        if (!planned) failed = std::move(planned.error());
        return !planned || *planned;
    };
    const auto stopped = [&]() -> std::expected<bool, std::string> {
        if (failed) return std::unexpected(std::move(*failed));
        return true;
    };

    weapon_random = sim::lcg_advance(weapon_random);
    const bool zivirod_first = (weapon_random & 0x10000u) != 0;
    const std::span<const std::uint8_t> grenade(kGrenade);
    const std::span<const std::uint8_t> zivirod(kZivirod);
    // Bit 16 of the advanced state only swaps the first two lists: when set the order is 1, 5,
    // then 17 and 18, then 9; when clear it is 5, 1 and the same rest.
    if (stops(zivirod_first ? zivirod : grenade) || stops(zivirod_first ? grenade : zivirod) || stops(kPlaced) ||
        stops(kShotgun))
        return stopped();

    // The late phase: sudden death has come and the task is marked late.
    const bool late_phase = inputs.environment && inputs.sudden_death_count == 0 && inputs.late;
    if (late_phase) {
        const auto [left, right] = tries.safety();
        const auto sum =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(right));
        // P is 1.0 in 16.16: two values of 0x8000 add up to exactly P, so the melee try is left
        // out and the match random state advances instead. Only a larger sum allows the try.
        if (sum <= P) {
            match_random = sim::lcg_advance(match_random);
        } else if (stops(kMelee)) {
            return stopped();
        }
    } else if (stops(kMelee)) {
        return stopped();
    }
    // Outside the late phase a choice that gets this far has advanced the weapon state twice, in
    // the late phase once.
    if (!late_phase) weapon_random = sim::lcg_advance(weapon_random);
    if (inputs.special_strike && stops(kStrike)) return stopped();
    // Cannot coincide with the advance above, which requires `late`, so one choice moves the match
    // random state at most once.
    if (inputs.environment && !inputs.late) match_random = sim::lcg_advance(match_random);
    // The late phase ends here without trying the long list.
    if (late_phase) return false;
    if (stops(kOrdered)) return stopped();
    return false;
}

// Turns the simulation's packets into the engine's form, keeping their order.
std::vector<CpuPacket> tick_packets(const sim::CpuAction& action, std::uint32_t issuer, std::uint32_t kelbo) {
    const auto sim_packets = action.packets(issuer, kelbo);
    std::vector<CpuPacket> out;
    for (std::size_t i = 0; i < sim_packets.count; ++i) {
        const sim::CpuPacket& p = sim_packets.slots[i];
        CpuPacket q;
        q.code = p.code;
        // This code carries a point packed into one word, x in the low half and y in the high
        // half: 0x00640032 gives x 50 and y 100. Both halves are read without a sign.
        if (p.code == 1041) {
            q.x = static_cast<std::int32_t>(p.value & 0xFFFFu);
            q.y = static_cast<std::int32_t>(p.value >> 16);
            q.words = {p.second_value, p.zero};
            q.trailing_byte = p.payload_kind;
        } else {
            q.value = p.value;
        }
        out.push_back(q);
    }
    return out;
}

// Runs one tick of the computer player and returns the packets it issues. An empty list means
// there is nothing to do: no active turn, a team not run by the computer, a finished task or a
// step without an action. Errors are kept for turn, task and controller states that contradict
// each other and for failed world queries.
std::expected<std::vector<CpuPacket>, std::string> CpuPhase::run(TickWork& work) {
    const TurnState& turn = work.state.turn;
    if (turn.phase != sim::turn_phase::kActive || turn.active_owner == 0) return std::vector<CpuPacket>{};

    // 1. Statistics attribution of the acting kelbo.
    const std::uint8_t team = turn.active_team;
    const std::uint8_t kelbo = turn.active_kelbo;
    // Checked for every active turn, also that of a human team, and before `team - 1` is used as
    // an index below.
    if (team < 1 || team > 6) return std::unexpected(std::string(kTeamIdentity));
    if (kelbo == 0 || kelbo > work.core.team_kelbo_counts[team - 1u])
        return std::unexpected(std::string(kKelboIdentity));

    const auto& teams = work.core.configuration.teams;
    CpuPlayersState& cpu = work.state.cpu;
    if (!teams) {
        // Without team settings no team can be known as computer-controlled, so a task that still
        // exists is a contradiction and not an idle state.
        if (cpu.task) return std::unexpected(std::string(kNoSetupProfile));
        return std::vector<CpuPacket>{};
    }
    if (!(*teams)[team - 1u].computer_controlled) return std::vector<CpuPacket>{};
    // A task left from another team's turn is an error; it is never carried over to the active
    // team.
    if (!cpu.task || cpu.task->team != team) return std::unexpected(std::string(kNoTask));
    if (!cpu.controller.active || cpu.controller.active_team != team)
        return std::unexpected(std::string(kNoControllerOwner));
    CpuTask& task = *cpu.task;
    if (task.finished) return std::vector<CpuPacket>{};

    // 2. The acting kelbo and its rope reach.
    const std::size_t slot = sim::actor_slot(team, kelbo);
    if (auto r = check_actor_slot(work.actors, slot); !r) return std::unexpected(r.error());
    const auto gravity = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kRegistryForce]);
    auto reach = sim::triangular_constraint_reach(gravity);
    if (!reach) return std::unexpected(sim::to_string(reach.error()));

    // 3. The world view.
    const sim::MonoMask landscape = work.core.terrain.mask();
    // Holds pointers into `work` and to the footprints of this phase, so the world built from it
    // is made anew on each tick and must not outlive this call.
    world::WorldInputs inputs;
    inputs.actors = &work.actors;
    inputs.controls = &work.controls;
    inputs.landscape = landscape;
    inputs.footprints = &footprints_;
    inputs.holder = slot;
    inputs.lower_limit = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline]);
    inputs.gravity = gravity;
    inputs.wind = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWind]);
    inputs.fall_rows = *reach;
    inputs.world_width = landscape.layout.width;
    inputs.weapons = cpu.weapons.get();
    inputs.records = work.core.weapons;
    inputs.terrain_probe = probe_;
    inputs.projectiles = &work.state.projectiles;
    inputs.graves = work.state.graves.data();
    inputs.grave_count = work.state.graves.size();
    world::World world(inputs);

    // 4. The observed status and one step of the machine.
    const sim::PreparedControl& acting = work.actors.slots[slot];
    const SlotControls& controls = work.controls.slots[slot];
    sim::CpuObservedStatus status;
    status.code = acting.movement.words[Words::kMode];
    status.angle = static_cast<std::int32_t>(controls.aim);
    // The sign is tested before the cast and the bound after it, so a negative or too large
    // descriptor leaves the status without a weapon from the records.
    if (controls.current_selection && controls.descriptor >= 0 &&
        static_cast<std::size_t>(controls.descriptor) < work.core.weapons.size())
        status.weapon = work.core.weapons[static_cast<std::size_t>(controls.descriptor)].weapon_number;
    // Timer qualification of the weapon records comes with the weapon classes.
    const bool timer = false;

    TaskStep step{work, task, world, slot, status, {}};
    // The visit either yields an action, which becomes packets at once, or stops on a letter,
    // which TaskStep handles. For any other outcome the packet list stays empty.
    const sim::CpuVisit visit = task.player.execution.visit(task.paused, status, timer);
    if (const auto* action = std::get_if<sim::CpuAction>(&visit)) {
        step.act(action->code);
    } else if (const auto* stopped = std::get_if<sim::CpuStopped>(&visit)) {
        // The range runs from 'd' to '}'. A stop on '~', which is 126 and the target after too
        // many resets, falls outside it and finishes the task.
        if (stopped->letter >= 100 && stopped->letter <= 125) {
            if (auto r = step.step(stopped->letter); !r) return std::unexpected(r.error());
        } else {
            task.finished = true;
        }
    }
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself and would be copied.
    return std::move(step.packets);
}

}  // namespace kx::client::hotseat_match::engine::ai
