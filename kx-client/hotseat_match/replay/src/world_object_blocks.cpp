// Blocks 24 and 25 of the canonical state: every projectile of the table
// with its sub-states, then the water bubbles, the death sequence, the 48
// graves and the 96 scene tasks.
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/replay/projection_records.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

using kx::replay::field_name;
using kx::replay::ProjectionWriter;
using kx::replay::put_bytes;
using kx::replay::put_flag;
using kx::replay::put_i32;
using kx::replay::put_named_i32;
using kx::replay::put_u32;
using kx::replay::put_u64;
using kx::replay::put_u8;

// Entries below this index are always written, empty or not.
constexpr std::size_t kAlwaysWritten = 512;

// Maps an engine body to the replay's record. Projectiles and graves share it, so a change here
// alters both blocks.
kx::replay::ProjectileState projectile_state(const engine::BallisticBody& b) {
    kx::replay::ProjectileState s;
    // The contact is filled in only while it is marked present. Otherwise s.contact keeps its
    // initial value, and numbers left over in b.contact do not reach the stream.
    if (b.contact.present != 0)
        s.contact = kx::replay::ProjectileContact{static_cast<std::uint32_t>(b.contact.edge_mask),
                                                  b.contact.reverse_percent, b.contact.remaining};
    const engine::BodyProfile& p = b.profile;
    // Positional, as is the motion below: the eleven values must stay in the order of the record's
    // fields, since a swap of two numbers of the same type would still compile.
    s.profile = {p.velocity,       p.wind,        p.random,       p.gravity,        p.bounce,          p.friction,
                 p.collision_mask, p.impact_mask, p.primary_fuse, p.secondary_fuse, p.late_notice != 0};
    s.x = b.x;
    s.y = b.y;
    s.vx = b.vx;
    s.vy = b.vy;
    s.impact_vx = b.impact_vx;
    s.impact_vy = b.impact_vy;
    s.fuse1 = b.fuse1;
    s.fuse2 = b.fuse2;
    s.angular_velocity = b.angular_velocity;
    s.angular_phase = b.angular_phase;
    const engine::BodyMotion& m = b.motion;
    s.motion = {m.vx, m.vy, m.a0, m.a4, m.a8, m.b4, m.b8, m.bc, m.direction};
    // Carries the mask's bits over to a signed field, so a 32-bit mask of 0xFFFFFFFF is written as
    // -1.
    s.mask = static_cast<std::int32_t>(b.mask);
    s.force = b.force;
    s.sleeping = b.sleeping;
    s.held90 = b.held90;
    s.guard_ec = b.guard_ec;
    s.impulse94 = b.impulse94;
    s.wet = b.wet;
    // These four flags are reduced to zero or not zero, so engine values of 1 and 2 give the same
    // state.
    s.enabled = b.enabled != 0;
    s.detonating = b.detonating != 0;
    s.removed = b.removed != 0;
    s.notice = b.notice != 0;
    return s;
}

// The world binding: the kind's code, then the record's world words (the
// first five for the third and further kinds, the last four for the third).
void project_world_binding(ProjectionWriter& w, const std::string& p, const engine::MatchProjectile& e) {
    // The codes do not follow the order of the kinds: 0 gives 1, 1 gives 4, 2 gives 2 and 3 gives
    // 3.
    const std::int32_t kind = e.kind();
    const std::uint32_t code = kind == 0 ? 1 : kind == 1 ? 4 : kind == 2 ? 2 : 3;
    put_u32(w, field_name(w, "{}.world[{}]", p, 0), code);
    // Ten words are written whatever the kind, with zero in the places it does not carry. Word i
    // comes from e.words[54 + i]: kind 2 fills all nine from words 55 to 63, kind 3 fills the
    // first five from 55 to 59 and leaves four zeros, and kinds 0 and 1 leave nine zeros.
    for (std::size_t i = 1; i < 10; ++i) {
        const bool carried = i <= 5 ? kind >= 2 : kind == 2;
        put_u32(w, field_name(w, "{}.world[{}]", p, i), carried ? e.words[54 + i] : 0);
    }
}

// Writes the mine's settings first and its running state second. Radius, arming time and fuse time
// appear in both, once from the profile and once from the live fields, so the two must not be
// merged.
void project_mine(ProjectionWriter& w, const std::string& p, const engine::MineFamilyState& m) {
    const sim::MineSettings settings{m.profile.radius,
                                     m.profile.arming_ms,
                                     static_cast<std::int32_t>(m.profile.proximity_mask),
                                     m.profile.fuse_ms,
                                     0,
                                     0,
                                     m.profile.power,
                                     0};
    kx::replay::project_mine_settings(w, field_name(w, "{}.mine.profile", p), settings);
    // Several stream names differ from the engine's members: "triggered" is armed, "forced" is
    // fuse_running, "protected" is recheck and "beep" is decided. The pairing is made here by
    // hand, so follow the member and not the name when changing one side.
    put_named_i32(w, field_name(w, "{}.mine", p),
                  {{"arming_ms", m.arming_ms},
                   {"fuse_ms", m.fuse_ms},
                   {"radius", m.proximity_radius},
                   {"response88", m.last_beep},
                   {"triggered", m.armed},
                   {"forced", m.fuse_running},
                   {"protected", m.recheck},
                   {"dud", m.dud},
                   {"beep", m.decided},
                   {"water_phase", m.bubbles},
                   {"water_collision", m.wet_mark},
                   {"contact", m.splash_mark},
                   {"removed", m.finished}});
}

// Expects an occupied entry, as its presence flag is written as true without a test. The caller
// deals with empty entries.
void project_projectile(ProjectionWriter& w, std::size_t index, const engine::MatchProjectile& e) {
    const std::string p = field_name(w, "projectile[{}]", index);
    put_flag(w, field_name(w, "{}.present", p), true);
    put_flag(w, field_name(w, "{}.world.present", p), e.world_part());
    if (e.world_part()) project_world_binding(w, p, e);
    put_u32(w, field_name(w, "{}.physical_rank", p), e.owner_team);
    put_flag(w, field_name(w, "{}.mine.present", p), e.mine.has_value());
    // Read from the projectile itself and not from the optional mine, so it is written between the
    // mine's flag and its fields even when there is no mine.
    put_i32(w, field_name(w, "{}.mine.word9c", p), e.mine_slide);
    if (e.mine) project_mine(w, p, *e.mine);
    put_u64(w, field_name(w, "{}.order", p), e.serial);
    put_flag(w, field_name(w, "{}.constructor_pending", p), e.child);
    put_flag(w, field_name(w, "{}.team_task_notification", p), e.explode_now);
    put_i32(w, field_name(w, "{}.blast_damage", p), static_cast<std::int32_t>(e.blast_damage));
    // A 32-bit word of 0 or 1, unlike the neighbouring values that go through put_flag.
    put_u32(w, field_name(w, "{}.remote", p), e.remote_trigger ? 1u : 0u);
    put_i32(w, field_name(w, "{}.trail.accumulator", p), e.trail.trail_counter);
    put_i32(w, field_name(w, "{}.trail.motion.fraction", p), e.trail.smoke_counter);
    put_i32(w, field_name(w, "{}.trail.motion.rate", p), e.trail.trail_rate);
    const engine::LaunchRequest& r = e.request;
    // The launch request as eleven unsigned words. Signed coordinates and speeds keep their bits,
    // so an x of -1 is written as 0xFFFFFFFF. The casts are explicit because a braced list does
    // not accept the narrowing conversion.
    const std::array<std::uint32_t, 11> packet{r.team,
                                               r.kelbo,
                                               static_cast<std::uint32_t>(r.x),
                                               static_cast<std::uint32_t>(r.y),
                                               static_cast<std::uint32_t>(r.vx),
                                               static_cast<std::uint32_t>(r.vy),
                                               static_cast<std::uint32_t>(r.target_x),
                                               static_cast<std::uint32_t>(r.target_y),
                                               r.child,
                                               r.extra[0],
                                               r.extra[1]};
    for (std::size_t i = 0; i < packet.size(); ++i) put_u32(w, field_name(w, "{}.packet[{}]", p, i), packet[i]);

    const engine::HomingState& h = e.homing;
    // Homing counts as present once armed differs from its value in a default-made HomingState.
    // Taking the idle value from the type keeps this test right if that default changes.
    const bool homing = h.armed != engine::HomingState{}.armed;
    put_flag(w, field_name(w, "{}.homing.present", p), homing);
    if (homing) {
        // The names cross over here: "kind" holds the engine's mode, while "mode" holds armed, the
        // value that the presence test looks at.
        put_named_i32(w, field_name(w, "{}.homing", p),
                      {{"target_x", h.target_x},
                       {"target_y", h.target_y},
                       {"kind", h.mode},
                       {"delay", h.delay_ms},
                       {"remaining", h.active_ms},
                       {"vx", h.steered_vx},
                       {"vy", h.steered_vy},
                       {"mode", h.armed}});
        put_u8(w, field_name(w, "{}.homing.initialized", p), h.started);
    }
    // Widened through a signed 64-bit value, so a negative weapon keeps its sign: -1 becomes 64
    // set bits.
    put_u64(w, field_name(w, "{}.weapon", p), static_cast<std::uint64_t>(static_cast<std::int64_t>(e.weapon)));

    // The three strike flags come together, ahead of any strike data. The payload has nothing but
    // its flag in this group, and the sprite's values precede the carrier's although its flag
    // comes after.
    put_flag(w, field_name(w, "{}.strike.carrier.present", p), e.carrier.has_value());
    put_flag(w, field_name(w, "{}.strike.payload.present", p), e.strike_body);
    put_flag(w, field_name(w, "{}.strike.sprite.present", p), e.animation.has_value());
    if (e.animation)
        put_named_i32(w, field_name(w, "{}.strike.sprite", p),
                      {{"phase", e.animation->phase}, {"rate160", e.animation->rate}});
    if (e.carrier) {
        const engine::StrikeCarrier& c = *e.carrier;
        const engine::StrikePacket& k = c.packet;
        // Places 0 to 4 hold the carrier's own progress, 5 to 15 its packet and 16 its state. The
        // state stands last, apart from the carrier's other fields, so a value inserted earlier
        // would shift the index in the names after it.
        const std::array<std::int32_t, 17> words{c.phase,
                                                 c.x,
                                                 c.y,
                                                 c.drop_lead,
                                                 c.payloads_left,
                                                 static_cast<std::int32_t>(k.team),
                                                 static_cast<std::int32_t>(k.kelbo),
                                                 k.x,
                                                 k.y,
                                                 k.vx,
                                                 k.vy,
                                                 k.target_x,
                                                 k.target_y,
                                                 k.zero,
                                                 k.bounce,
                                                 k.fuse,
                                                 c.state};
        for (std::size_t i = 0; i < words.size(); ++i)
            put_i32(w, field_name(w, "{}.strike.carrier[{}]", p, i), words[i]);
    }

    put_flag(w, field_name(w, "{}.animal.present", p), e.animal.has_value());
    if (e.animal) {
        // The flag tells a missing effect from one whose cue is 0, since the next line writes 0
        // for both. A launch effect on a projectile without an animal is not written here.
        put_flag(w, field_name(w, "{}.animal.loop.present", p), e.launch_effect.has_value());
        put_i32(w, field_name(w, "{}.animal.loop.cue", p), e.launch_effect.value_or(0));
        // Drawn from three places: the control block, animal_life, and elements 1 and 2 of the
        // animal's own array. Element 0 of that array is left out.
        put_named_i32(w, field_name(w, "{}.animal", p),
                      {{"phase", e.control.phase},
                       {"steering", e.control.heading},
                       {"facing", e.control.facing},
                       {"secondary_cue_started", e.animal_life.secondary_cue_started},
                       {"control_word_bc", e.control.aux[0]},
                       {"last_sound_tick", static_cast<std::int32_t>(e.animal_life.last_sound_tick)},
                       {"contact_motion_rate", e.animal_life.contact_motion_rate},
                       {"animation_phase", (*e.animal)[1]},
                       {"animation_rate", (*e.animal)[2]}});
    }
    // The engine has no zuvure zuda, debris or fire-spark parts of its own.
    put_flag(w, field_name(w, "{}.dragon_ball.present", p), false);
    // The flame's flag keeps its place among the fixed false flags, and its words follow after the
    // last of them.
    put_flag(w, field_name(w, "{}.flame.present", p), e.flame.has_value());
    put_flag(w, field_name(w, "{}.common_debris.present", p), false);
    put_flag(w, field_name(w, "{}.fire_spark.present", p), false);
    if (e.flame) {
        const auto words = e.flame->canonical_words();
        for (std::size_t i = 0; i < words.size(); ++i) put_u32(w, field_name(w, "{}.flame.word[{}]", p, i), words[i]);
    }
    // The ballistic body closes the record, and e.body() is asked for only when there is neither
    // carrier nor flame. Both flags are already in the stream by then, so they tell whether a body
    // follows.
    if (!e.carrier && !e.flame) kx::replay::project_projectile_state(w, p, projectile_state(e.body()));
}

// Each grave slot writes its flag, and an empty one writes nothing more. The body goes under a
// prefix such as "grave[3].body", which keeps the body's wet value apart from the grave's own
// "grave[3].wet".
void project_graves(ProjectionWriter& w, const engine::MatchState& s) {
    for (std::size_t i = 0; i < s.graves.size(); ++i) {
        const engine::MatchGrave& g = s.graves[i];
        const std::string p = field_name(w, "grave[{}]", i);
        put_flag(w, field_name(w, "{}.present", p), g.present());
        if (!g.present()) continue;
        kx::replay::project_projectile_state(w, field_name(w, "{}.body", p), projectile_state(g.body));
        put_i32(w, field_name(w, "{}.team", p), g.team);
        put_i32(w, field_name(w, "{}.facing", p), g.facing);
        put_i32(w, field_name(w, "{}.damage", p), g.damage);
        put_u8(w, field_name(w, "{}.wet", p), g.wet);
        put_i32(w, field_name(w, "{}.bubble_phase", p), g.bubble_phase);
        put_i32(w, field_name(w, "{}.phase", p), g.phase);
    }
}

// The canonical code of a scene task's kind: 22 an emission, 24 a damage
// text, 11 every other.
constexpr std::uint32_t kEmissionTask = 22, kOtherTask = 11, kTextTask = 24;

// The order counter is written first, even when no task is present, so two states with the same
// tasks but different counters differ.
void project_scene_tasks(ProjectionWriter& w, const engine::SceneTasks& tasks) {
    put_u64(w, "environment.scene_tasks.next_order", tasks.next_order);
    for (std::size_t i = 0; i < tasks.children.size(); ++i) {
        const engine::SceneChild& t = tasks.children[i];
        const std::string p = field_name(w, "environment.scene_tasks[{}]", i);
        // A free entry has the state of a default-made SceneChild. It is sorted out before the
        // code is chosen, because the mapping below would give it a code as well.
        const bool present = t.state != engine::SceneChild{}.state;
        put_flag(w, field_name(w, "{}.present", p), present);
        if (!present) continue;
        const std::uint32_t code = t.state == 0 ? kEmissionTask : t.state == 2 ? kTextTask : kOtherTask;
        put_u64(w, field_name(w, "{}.order", p), t.order);
        put_u32(w, field_name(w, "{}.kind", p), code);
        // These seven values are written for each present task, damage texts included. They sit
        // directly under the task's prefix, with no group name between.
        put_named_i32(w, p,
                      {{"x", t.emission[0]},
                       {"y", t.emission[1]},
                       {"vx", t.emission[2]},
                       {"vy", t.emission[3]},
                       {"force_multiplier", t.scale},
                       {"phase", t.zero},
                       {"resource", t.sprite}});
        // The text, font and value belong to damage texts, so emissions and other tasks end here.
        if (code != kTextTask) continue;
        std::array<std::uint8_t, 16> text{};
        // Copies all 16 bytes without stopping at a zero, so bytes behind the end of a shorter
        // text count as state too.
        for (std::size_t b = 0; b < text.size(); ++b) text[b] = static_cast<std::uint8_t>(t.text[b]);
        put_bytes(w, field_name(w, "{}.text", p), text);
        put_i32(w, field_name(w, "{}.selector", p), t.font);
        put_i32(w, field_name(w, "{}.rank", p), t.value);
    }
}

}  // namespace

// Writes the whole block in a fixed order: the sequence number, the projectile table, the water
// and death places, the graves and the scene tasks. It reads the core without changing it.
void project_world_objects(ProjectionWriter& w, const engine::MatchCore& core) {
    const engine::MatchState& s = core.state;
    put_u64(w, "projectile_sequence", s.world.appearance);
    for (std::size_t i = 0; i < s.projectiles.size(); ++i) {
        const engine::MatchProjectile& e = s.projectiles[i];
        // An occupied entry is written in full at any index. An empty one at index 10 leaves a
        // false flag, while an empty one at index 600 leaves nothing, so free entries past the
        // first 512 do not lengthen the stream.
        if (!e.empty())
            project_projectile(w, i, e);
        else if (i < kAlwaysWritten)
            put_flag(w, field_name(w, "projectile[{}].present", i), false);
    }

    // The engine keeps no bubble phase per slot nor a death sequence of its
    // own: their fixed places are written empty.
    for (std::size_t i = 0; i < sim::kActorSlots; ++i) put_u32(w, field_name(w, "water[{}].bubble_phase", i), 0);
    // The slot is written as 0 although the flag before it is false, unlike the optional parts
    // above, which write nothing behind a false flag.
    put_flag(w, "death.requested.present", false);
    put_u64(w, "death.requested.slot", 0);
    put_flag(w, "death.animation.present", false);
    project_graves(w, s);
    project_scene_tasks(w, s.environment.scene_tasks);
}

}  // namespace kx::client::hotseat_match::replay
