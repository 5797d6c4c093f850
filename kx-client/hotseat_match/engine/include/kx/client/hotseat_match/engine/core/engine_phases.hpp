// The engine's own phases of a tick: the actor step over the match's terrain
// with the engine's actor-step host (drowning), and the turn controller run
// with the engine's `TurnControllerHost` over the tick's working copies.
#pragma once

#include <memory>

#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/actors/body_physics.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_phase.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_lifecycle.hpp"
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/actors/target_cursor.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/client/hotseat_match/engine/turns/world_hooks.hpp"

namespace kx::client::hotseat_match::engine {

// The engine's host of the turn controller: each operation is one of the
// turn steps, the turn start, the retirement or the round environment.
class EngineTurnHost : public TurnControllerHost {
public:
    EngineTurnHost(TurnFlow& flow, const WorldFootprints& footprints) : flow_(flow), footprints_(footprints) {}
    // The tick's weapon-used flag, which a retirement sets.
    void bind_weapon_used(bool& flag) { weapon_used_ = &flag; }

    [[nodiscard]] ControllerResult push_tick_sound(std::uint32_t slot, std::int32_t pitch) override;
    [[nodiscard]] ControllerResult queue_cue(const ControllerCue& cue) override;
    std::optional<std::int32_t> weapon_retreat_time(std::uint32_t weapon) override;
    std::optional<std::uint32_t> selected_weapon(std::uint32_t slot) override;
    // Of the actor work records only a firearm's use is kept yet: a kelbo's
    // work is pending while its firearm fires (aim, recoil, the wait between
    // shots), which holds the turns as a moving kelbo does.
    bool control_work_pending(std::uint32_t slot) override;
    bool any_actor_work_pending() override;
    // No occupied record of the world-object list is held by work that still
    // counts on it (its two hold words add up to 0).
    bool world_objects_idle() override;
    // A projectile record that still moves or has work pending
    // (`projectile_is_busy`); the bodies also count a moving grave.
    bool world_object_projectile_busy() override;
    bool world_bodies_busy() override;
    std::uint32_t selected_kelbo(std::uint8_t team) override;
    void clear_selected_kelbo(std::uint8_t team) override;
    [[nodiscard]] ControllerResult clear_team_selection(std::uint8_t team) override;
    [[nodiscard]] ControllerResult apply_selection_pause(std::uint32_t slot) override;
    void settle_remembered_ammunition(std::uint32_t slot) override;
    [[nodiscard]] ControllerResult drain_actor_requests() override;
    [[nodiscard]] ControllerResult refresh_statistics_lines() override;
    [[nodiscard]] ControllerResult record_statistics_notice(const sim::Roster& roster) override;
    [[nodiscard]] ControllerResult attribute_statistics() override;
    [[nodiscard]] ControllerValue<std::int64_t> received_damage(std::uint8_t team) override;
    [[nodiscard]] ControllerValue<std::pair<std::int32_t, std::int32_t>> actor_event(std::uint32_t slot) override;
    [[nodiscard]] ControllerResult acknowledge_health() override;
    [[nodiscard]] ControllerResult caption_event(std::uint8_t team, std::int32_t count) override;
    [[nodiscard]] ControllerResult caption_team_elimination(std::uint8_t team) override;
    [[nodiscard]] ControllerResult caption_team(std::uint32_t group, std::uint8_t team, std::uint32_t value) override;
    [[nodiscard]] ControllerResult actor_refresh(std::uint32_t slot) override;
    [[nodiscard]] ControllerValue<bool> settle_teams(const sim::Roster& roster) override;
    [[nodiscard]] ControllerValue<bool> settle_crates(std::uint8_t team) override;
    [[nodiscard]] ControllerResult mark_actors(std::uint32_t slot) override;
    // The HUD asks for the turn's kelbo to be marked when a human team's turn
    // starts: the mark lets the idle indicators and idle cues prompt the
    // player who leaves the kelbo standing; a computer team needs no prompt.
    bool actors_need_marks() override;
    [[nodiscard]] ControllerResult actor_control_pair() override;
    std::uint32_t special_crates_owed() override { return flow_.work.state.crates.special_owed; }
    [[nodiscard]] ControllerValue<bool> drop_special_crate(std::uint32_t draw) override;
    [[nodiscard]] ControllerResult water_rise_step() override;
    [[nodiscard]] ControllerValue<bool> round_environment(const RoundEnvironmentFlags& flags) override;
    [[nodiscard]] ControllerValue<std::optional<ControllerCue>> controller_countdown(std::uint8_t team,
                                                                                     std::int32_t time_left) override;
    [[nodiscard]] ControllerValue<ControllerCue> answer_turn_timeout(std::uint8_t team) override;
    [[nodiscard]] ControllerResult start_turn(std::uint8_t team, std::uint8_t kelbo) override;
    bool finish_idle_cpu_turn_task() override;
    void finish_cpu_turn_task() override;

private:
    TurnFlow& flow_;
    const WorldFootprints& footprints_;
    bool unbound_weapon_used_ = false;
    bool* weapon_used_ = &unbound_weapon_used_;
};

// What the engine's per-actor steps ask of the player controls. A kelbo
// busy with a plain weapon outside its turn's own ticks shoots here (the
// controls' shooting step); the turn's kelbo shoots in the plain weapon step
// of its synchronous visit, so one tick never runs the shooting step twice.
// Each record a movement step leaves goes to the presentation's copy of the
// actor table. The tools' actor input step is not built: it does nothing.
class EngineActorStepServices : public ActorStepServices {
public:
    explicit EngineActorStepServices(const ActorPoses& poses) : poses_(poses) {}
    [[nodiscard]] std::expected<std::optional<WeaponUse>, std::string> control(TickWork& work,
                                                                               std::size_t slot) override;
    // No selection counts as plain, as in the synchronous visit.
    bool plain_weapon_selected(TickWork& work, std::size_t slot) override;
    void present(TickWork& work, std::size_t slot, const sim::PreparedControl& record) override;

private:
    const ActorPoses& poses_;
};

// The engine's host of the actor step: the command dispatch over the
// command stages, the water check of every kelbo, crate pickups, the damage
// texts of removed revivo and the presentation copy the camera regions
// follow. The teams' observation flags keep their default (0: every team's
// observations are taken).
class EngineActorStepHost : public ActorStepHost {
public:
    EngineActorStepHost(const RootCaptionSource& captions, TurnFlowHooks& hooks, sim::ActorTable& buffer)
        : captions_(captions),
          hooks_(hooks),
          buffer_(buffer),
          default_stages_(captions, hooks, buffer),
          default_physics_(captions, hooks, buffer) {}
    void set_command_stages(CommandStages* stages) { stages_ = stages != nullptr ? stages : &default_stages_; }
    // The weapon families' starts behind the weapon commands; none: the defaults.
    void set_weapon_start_hosts(WeaponStartHosts* hosts) { default_stages_.set_start_hosts(hosts); }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> dispatch_command(
        TickWork& work, sim::ActorTable& table, std::span<const MatchCommand> commands, std::size_t cpu_commands,
        std::array<bool, sim::kActorSlots>& restarted) override;
    [[nodiscard]] std::expected<DrowningOutcome, std::string> check_actor_drowning(TickWork& work,
                                                                                   sim::ActorTable& table,
                                                                                   std::size_t slot) override;
    [[nodiscard]] std::expected<void, std::string> automatic_crate_pickup(TickWork& work, sim::ActorTable& table,
                                                                          std::size_t slot) override;
    // A drowning kelbo's pending weapon use is paid from its team's stock.
    [[nodiscard]] std::expected<void, sim::MovementSessionError> consume_pending_ammunition(TickWork& work,
                                                                                            std::size_t slot) override;
    [[nodiscard]] std::expected<void, std::string> removed_damage_text(TickWork& work, std::uint32_t rank,
                                                                       std::uint32_t damage,
                                                                       std::array<std::uint32_t, 2> identity) override;
    // The tick's queued blasts and stamps.
    PendingTerrain pending_terrain(TickWork& work) override;
    [[nodiscard]] std::expected<TerrainPlanes, std::string> stage_terrain_edits(TickWork& work) override;
    [[nodiscard]] std::expected<TerrainPlanes, std::string> apply_terrain_change(TickWork& work) override;
    // The per-actor steps: the prefix with fidgets and bubbles, and the
    // ordinary step with the death sequence and the control step.
    [[nodiscard]] std::expected<void, sim::MovementSessionError> actor_prefix(
        TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) override;
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> ordinary_death(
        TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) override;
    std::optional<std::size_t> death_effects_owner(TickWork& work) override;
    // Fires the root projectile of every shot the controls of `slot`
    // released in its ordinary step (the weapon uses from `from` on).
    [[nodiscard]] std::expected<void, sim::MovementSessionError> fire_released_shots(TickWork& work,
                                                                                     sim::ActorTable& table,
                                                                                     std::size_t slot,
                                                                                     std::size_t from);
    // The fire burst of a kelbo whose death animation has run out; the
    // projectile visit then turns it into its grave.
    [[nodiscard]] std::expected<void, std::string> visit_fire_children(TickWork& work, sim::ActorTable& table,
                                                                       std::size_t slot,
                                                                       const TerrainPlanes* staged) override;
    // The synchronous visits of a slot the ordinary step handed over.
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> visit_synchronous_actors(
        TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) override;
    // The weapon and tool families' visits; none: the defaults.
    void set_synchronous_principals(SynchronousPrincipals* principals) {
        principals_ = principals != nullptr ? principals : &default_principals_;
    }
    // What the engine's melee and firearm visits share with the blasts, and
    // the terrain bursts of firearm impacts; none: the blasts' defaults and
    // the fire children's bursts.
    void set_contact_hooks(BlastHooks* blasts, FirearmBurstHost* bursts) {
        default_principals_.set_contact_hooks(blasts, bursts);
    }
    // What a strike launched in the visits flies its carrier with.
    void set_projectile_services(const ProjectileServices& services) {
        projectiles_.emplace(services);
        default_stages_.set_projectile_services(&*projectiles_);
        default_physics_.set_projectile_services(&*projectiles_);
    }
    // The body physics step over the projectile table and the graves.
    [[nodiscard]] std::expected<void, sim::MovementSessionError> world_physics(TickWork& work,
                                                                               sim::ActorTable& table) override;
    void set_projectile_footprints(const ProjectileFootprints* footprints) { projectile_footprints_ = footprints; }
    // The crates and oil drums of the registry, which the revivo meet and
    // push in their dry motion; a body's index is its projectile slot.
    std::span<const sim::ObstacleBody> world_bodies(TickWork& work) override;
    // What the body physics needs of the strikes; none: the strike host of
    // the engine's projectile services.
    void set_body_physics_host(BodyPhysicsHost* host) { physics_ = host != nullptr ? host : &default_physics_; }
    void set_actor_poses(ActorPoses poses) {
        poses_ = std::move(poses);
        default_stages_.set_poses(poses_.poses);
    }
    // The rope's steps of the actor step: its flight, its idle weapon pose,
    // the swing's coefficients and what the slot's rope holds.
    RopeSlot rope_slot(TickWork& work, const sim::ActorTable& table, std::size_t slot) override;
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> rope_flight(
        TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain) override;
    bool weapon_has_rope(TickWork& work, std::size_t record) override;
    [[nodiscard]] std::expected<void, sim::MovementSessionError> rope_idle_weapon_draw(TickWork& work,
                                                                                       sim::ActorTable& table,
                                                                                       std::size_t slot,
                                                                                       std::size_t record) override;
    // The held weapon's selection pose, drawn again for a kelbo that has
    // stood still with it.
    [[nodiscard]] std::expected<void, sim::MovementSessionError> controls_idle_weapon_draw(TickWork& work,
                                                                                           sim::ActorTable& table,
                                                                                           std::size_t slot,
                                                                                           std::size_t record) override;
    std::optional<std::pair<std::int32_t, std::int32_t>> rope_swing_coefficients(TickWork& work,
                                                                                 std::size_t slot) override;
    // The rope host's smoothing of the control value, which runs while the
    // kelbo hangs on its rope with a selection, and the rope's tool draw of
    // a kelbo that stands still.
    RopeSmoothing* rope_smoothing(TickWork& work, std::size_t slot) override;
    // The controls' value of a slot is its aim word: the rope host smooths
    // it, and an aiming pose in mode 103 shows it as its frame.
    std::int32_t control_value(TickWork& work, std::size_t slot) override;
    bool aim_provider_allowed(TickWork& work, std::uint32_t provider, std::int32_t value) override;
    // A drowning kelbo's use records go back to idle as a hit kelbo's do.
    void reset_control_records(TickWork& work, std::size_t slot, std::uint32_t mode) override;
    // The record the slot's last movement step presented, taken out.
    std::optional<sim::PreparedControl> take_presented_actor(TickWork& work, std::size_t slot) override;
    std::optional<std::size_t> idle_weapon_decision(TickWork& work, std::size_t slot, std::uint32_t mode,
                                                    bool standing_still) override;
    // What a weapon used from the rope is launched through; none refuses it.
    // The same services launch the root projectile of a shot the controls
    // released from the ground (`emit_projectile_root`).
    void set_attached_launch(AttachedLaunchServices* launch) {
        launch_ = launch;
        default_stages_.set_attached_launch(launch);
    }
    // What the steps ask of the player controls; none: the defaults.
    void set_actor_step_services(ActorStepServices* services) {
        services_ = services != nullptr ? services : &default_services_;
    }

private:
    const RootCaptionSource& captions_;
    TurnFlowHooks& hooks_;
    sim::ActorTable& buffer_;
    EngineCommandStages default_stages_;
    CommandStages* stages_ = &default_stages_;
    ActorPoses poses_;
    EngineActorStepServices default_services_{poses_};
    ActorStepServices* services_ = &default_services_;
    AttachedLaunchServices* launch_ = nullptr;
    const ProjectileFootprints* projectile_footprints_ = nullptr;
    std::vector<sim::ObstacleBody> world_bodies_;
    StrikeBodyHost default_physics_;
    BodyPhysicsHost* physics_ = &default_physics_;
    SynchronousPrincipals default_principals_;
    SynchronousPrincipals* principals_ = &default_principals_;
    std::optional<ProjectileServices> projectiles_;
    BlastHooks death_blast_hooks_;
};

// The tick phases of a match played by the engine. The hooks stand for the
// parts that are not built yet; the defaults carry out the world's part
// (crates, sudden death, the water rise) and do nothing else. The fire the
// world objects start goes to the fire host (by default the engine's own).
class EngineTickPhases : public TickPhases {
public:
    EngineTickPhases(sim::KelboFootprints footprints, const RootCaptionSource& captions,
                     TurnFlowHooks* hooks = nullptr);

    [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork& work) override;
    // The tick's object footprints, once the match's projectile and
    // world-object bodies are installed (a match without them lists none).
    [[nodiscard]] std::expected<void, std::string> footprint_contacts(TickWork& work) override;
    // The object footprints the last tick listed, in table order.
    const std::vector<ObjectFootprintContact>& object_contacts() const { return object_contacts_; }
    [[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand> merged) override {
        actor_host_.set_projectile_services(
            ProjectileServices{*blast_hooks_, *profiles_, projectile_footprints_, *kinds_});
        return movement_.step_actors(work, merged);
    }
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork& work) override;
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override;
    // The planes of the tick's queued blasts and stamps when there are any.
    [[nodiscard]] std::expected<std::optional<TerrainPlanes>, std::string> stage_terrain_edits(TickWork& work) override;
    const ActorStepReport& report() const { return movement_.report(); }
    // The stages the dispatch offers each command to; none: the defaults.
    void set_command_stages(CommandStages* stages) { actor_host_.set_command_stages(stages); }
    void set_weapon_start_hosts(WeaponStartHosts* hosts) { actor_host_.set_weapon_start_hosts(hosts); }
    // Where the computer player's walks are chosen; none by default.
    void set_cpu_terrain_probe(ai::world::CpuTerrainProbe* probe) { cpu_.set_terrain_probe(probe); }
    // The body of crates, drums and mines; without it the world objects'
    // queries refuse.
    void set_object_footprint(const sim::FootprintMask& footprint);
    // The prepared poses of the per-actor steps (fidgets, death, resting).
    void set_actor_poses(ActorPoses poses) {
        default_hooks_.set_poses(poses.poses);
        actor_host_.set_actor_poses(std::move(poses));
    }
    void set_actor_step_services(ActorStepServices* services) { actor_host_.set_actor_step_services(services); }
    void set_synchronous_principals(SynchronousPrincipals* principals) {
        actor_host_.set_synchronous_principals(principals);
    }
    void set_fire_host(FireWorldHost* fire) { fire_ = fire; }
    // The footprint of a plain projectile (selector 3); the others come with
    // the world objects' footprint.
    void set_projectile_footprint(const sim::FootprintMask& footprint);
    // What the projectile visit calls of the weapon rules; none: the
    // profiles of the match's weapon table.
    void set_projectile_profiles(const ProjectileProfiles* profiles) {
        profiles_ = profiles != nullptr ? profiles : &default_profiles_;
    }
    void set_projectile_kinds(ProjectileKindVisits* kinds) { kinds_ = kinds != nullptr ? kinds : &default_kinds_; }
    // The hooks serve the melee and firearm hits too.
    void set_blast_hooks(BlastHooks* hooks) {
        blast_hooks_ = hooks != nullptr ? hooks : &default_blast_hooks_;
        actor_host_.set_contact_hooks(blast_hooks_, firearm_bursts_);
    }
    // The terrain burst where a firearm's ray ends; none: the fire children's.
    void set_firearm_bursts(FirearmBurstHost* bursts) {
        firearm_bursts_ = bursts;
        actor_host_.set_contact_hooks(blast_hooks_, firearm_bursts_);
    }
    const ProjectileFootprints& projectile_footprints() const { return projectile_footprints_; }
    const WorldFootprints& world_footprints() const { return world_footprints_; }
    // The cursor's clicked-target check between ticks (`target_cursor_preview`)
    // over the committed `match`, with the match's own footprints: the
    // Girder's read-only admission and the Teleport's registry query.
    std::optional<WorldPoint> preview_target(const MatchCore& match, WorldPoint point, bool teleport, bool girder,
                                             std::optional<std::string>& error_slot) const;
    // The landscape cell under a pointer for the active kelbo's target
    // cursor (`target_cursor_position`) over the committed `match`.
    std::optional<WorldPoint> cursor_target(const MatchCore& match, WorldPoint point) const;

private:
    const RootCaptionSource& captions_;
    sim::KelboFootprints kelbo_footprints_;
    std::optional<sim::FootprintMask> object_footprint_;
    WorldFootprints world_footprints_;
    std::optional<sim::FootprintMask> projectile_footprint_;
    ProjectileFootprints projectile_footprints_;
    std::vector<ObjectFootprintContact> object_contacts_;
    // The object footprints lent to the tick's Girder admission.
    std::optional<SelectorFootprints> object_selector_;
    WeaponTableProfiles default_profiles_;
    const ProjectileProfiles* profiles_ = &default_profiles_;
    ProjectileKindVisits default_kinds_;
    ProjectileKindVisits* kinds_ = &default_kinds_;
    BlastHooks default_blast_hooks_;
    BlastHooks* blast_hooks_ = &default_blast_hooks_;
    FirearmBurstHost* firearm_bursts_ = nullptr;
    FireWorldHost* fire_ = nullptr;  // none: the engine's fire host
    WorldTurnFlowHooks default_hooks_;
    TurnFlowHooks* hooks_;
    std::unique_ptr<sim::ActorTable> buffer_;
    EngineActorStepHost actor_host_;
    MovementTickPhases movement_;
    ai::CpuPhase cpu_;
    // The launch of a weapon used from the rope, over the phases' current
    // profiles, footprints, blast hooks and kinds.
    class PhasesAttachedLaunch : public AttachedLaunchServices {
    public:
        explicit PhasesAttachedLaunch(EngineTickPhases& phases) : phases_(phases) {}
        [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork& work, std::size_t weapon,
                                                               const LaunchRequest& request,
                                                               std::string_view refusal) override;
        [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow& flow, std::string_view refusal) override;

    private:
        EngineTickPhases& phases_;
    };
    std::unique_ptr<AttachedLaunchServices> attached_launch_;
};

}  // namespace kx::client::hotseat_match::engine
