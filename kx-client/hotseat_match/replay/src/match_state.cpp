// The canonical match-state projection: 26 blocks in a fixed order, each
// value copied bit for bit, every repeated group over its full range (48
// actor slots, 6 team slots) whether occupied or not. The word lists whose
// layout belongs to the engine (computer players, statistics, draw tasks,
// root HUD, world registry, common audio) are collected here in one fixed
// order, the same on every machine.
#include "kx/client/hotseat_match/replay/match_state.hpp"

#include <algorithm>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/replay/movement_block.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

using kx::replay::field_name;
using kx::replay::FieldName;
using kx::replay::ProjectionWriter;
using kx::replay::put_bytes;
using kx::replay::put_flag;
using kx::replay::put_i32;
using kx::replay::put_u32;
using kx::replay::put_u64;
using kx::replay::put_u8;

using Words = std::vector<std::uint32_t>;

// Keeps the low 32 bits of a signed value, so a narrower signed number arrives sign-extended: an
// int16 of -1 is written as 0xFFFFFFFF, and 5 stays 5.
std::uint32_t word(std::int64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t flag(bool v) { return v ? 1u : 0u; }
// The lists below split a 64-bit value into two words, low before high: 0x1'0000'0002 becomes 2,
// then 1. Swapping the two would change the bytes of the snapshot.
std::uint32_t low(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t high(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

// "{count}" then "{words}[i]" for each word.
void put_word_list(ProjectionWriter& w, std::string_view count, std::string_view element, const Words& words) {
    // The count goes first because most of these lists vary in length. A reader can then find
    // where the list ends, and two states whose lists differ in length already differ here.
    put_u32(w, FieldName::fixed(count), static_cast<std::uint32_t>(words.size()));
    // Without names the words go straight in as four little-endian bytes, and no name is formatted
    // for them. Both branches have to give the same bytes, since a named and an unnamed projection
    // of one state are compared by digest.
    if (!w.recording()) {
        for (const std::uint32_t v : words) w.append_le<4>(v);
        return;
    }
    for (std::size_t i = 0; i < words.size(); ++i) put_u32(w, fmt::format("{}[{}]", element, i), words[i]);
}

// Block 2: the controller's six per-team pairs and its state, the task of
// the computer team on turn (its scalar words, the best plan and the two
// navigation candidate lists), then the target record and weapon list,
// which the engine keeps inside its task.
Words cpu_words(const engine::CpuPlayersState& cpu) {
    // The length depends on the task: without one the list is 17 words, made of twelve for the six
    // pairs, the active team, the state word, a 0 for the missing task and two closing zeros. With
    // a task, its words go in between that flag and the two zeros.
    Words out;
    const engine::ai::CpuTaskController& c = cpu.controller;
    for (std::size_t t = 0; t < 6; ++t) {
        out.push_back(word(c.impatience[t]));
        out.push_back(c.turn_flags[t]);
    }
    // An inactive controller writes 0 here, so a team number left over from an earlier turn cannot
    // make two otherwise equal states differ.
    out.push_back(c.active ? c.active_team : 0u);
    out.push_back(c.state_word);
    out.push_back(flag(cpu.task.has_value()));
    if (cpu.task) {
        const engine::ai::CpuTask& t = *cpu.task;
        for (const std::uint32_t v : {std::uint32_t{t.team}, t.random_state, t.weapon_random, std::uint32_t{t.skill},
                                      std::uint32_t{t.impatience}})
            out.push_back(v);
        for (const std::uint8_t v : t.tuning) out.push_back(v);
        out.push_back(t.living);
        for (const std::int16_t v : t.targets) out.push_back(word(v));
        out.push_back(t.issuer);
        out.push_back(word(t.resets));
        out.push_back(t.pending_kind);
        out.push_back(flag(t.finished));
        out.push_back(flag(t.paused));
        // Two flags share one word: late is bit 0 and unsupported is bit 1, so 3 means both. The
        // shift binds tighter than the bitwise or.
        out.push_back(flag(t.late) | flag(t.unsupported) << 1);
        out.push_back(t.weapon_tries);
        // The presence word keeps the list readable: a missing plan adds just this 0, while a
        // present one adds 1 and then its plan words, its kind and the four values after them.
        out.push_back(flag(t.best.has_value()));
        if (t.best) {
            for (const std::int32_t v : t.best->plan.words) out.push_back(word(v));
            out.push_back(t.best->plan.kind);
            out.push_back(word(t.best->enemy));
            out.push_back(word(t.best->own));
            out.push_back(word(t.best->aim.weapon));
            out.push_back(word(t.best->aim.power));
        }
        out.push_back(0);  // no second optional part
        // Both lists have the same form: the count, then x, y and the low half of path_offset for
        // each entry. The loop stops at the count or at the end of the entry storage, whichever
        // comes first, so the count alone cannot lead it out of bounds.
        for (const sim::CpuCandidateList* list : {&t.player.navigation.candidates, &t.player.navigation.second}) {
            out.push_back(word(static_cast<std::int64_t>(list->count)));
            for (std::size_t i = 0; i < list->count && i < list->entries.size(); ++i) {
                out.push_back(word(list->entries[i].x));
                out.push_back(word(list->entries[i].y));
                out.push_back(low(list->entries[i].path_offset));
            }
        }
        // The constant zeros here and after the task hold places in the layout. Dropping one would
        // move every word behind it to another index and so to another name.
        out.push_back(0);  // the byte list
    }
    out.push_back(0);  // no target record
    out.push_back(0);  // no weapon list
    return out;
}

// Block 5: the scene list, the sixth address's list and the six team lists.
Words draw_task_words(const engine::DrawTaskTree& tree) {
    // Each entry takes four words, and each of the eight lists starts with its own count, so an
    // empty list still leaves a 0 that marks its place.
    Words out;
    out.push_back(word(static_cast<std::int64_t>(tree.address5.size())));
    for (const engine::Task5Child& c : tree.address5) {
        // A child with a scene is written as kind 3 with its scene slot and its order. Another
        // child gives its category, then the id for category 0 or the index for the rest, then its
        // serial. An entity of category 0 with id 7 and serial 5 becomes 0, 7, 5, 0.
        out.push_back(c.scene != 0 ? 3u : c.entity.category);
        out.push_back(c.scene != 0 ? c.scene_slot : c.entity.category == 0 ? c.entity.id : c.entity.index);
        const std::uint64_t value = c.scene != 0 ? c.order : c.entity.serial;
        out.push_back(low(value));
        out.push_back(high(value));
    }
    // Unlike the scene list above, these lists write zeros in place of the serial for category 0:
    // the entity with id 7 and serial 5 becomes 0, 7, 0, 0. Two states that differ in nothing but
    // such a serial therefore agree here.
    const auto list = [&](const std::vector<engine::RegistryEntity>& entities) {
        out.push_back(word(static_cast<std::int64_t>(entities.size())));
        for (const engine::RegistryEntity& e : entities) {
            out.push_back(e.category);
            out.push_back(e.category == 0 ? e.id : e.index);
            out.push_back(e.category == 0 ? 0u : low(e.serial));
            out.push_back(e.category == 0 ? 0u : high(e.serial));
        }
    };
    list(tree.address6);
    for (const auto& team : tree.teams) list(team);
    return out;
}

// Block 9: the team word list, 14 words of the HUD's state, then its eight
// caption slots of 34 words.
Words root_hud_words(const engine::MatchState& s) {
    // The number of activations is written among the first HUD words, but the entries themselves
    // come at the very end, behind the captions, so the captions begin at a place that depends on
    // the team list and not on the activations.
    const engine::RootHud& hud = s.root_hud;
    Words out;
    out.push_back(word(static_cast<std::int64_t>(hud.teams.size())));
    out.insert(out.end(), hud.teams.begin(), hud.teams.end());
    for (const std::uint32_t v :
         {hud.write_index, hud.read_index, hud.display_state, word(static_cast<std::int64_t>(hud.activations.size()))})
        out.push_back(v);
    out.insert(out.end(), s.environment.team_words_b.begin(), s.environment.team_words_b.end());
    out.push_back(s.statistics_lines.attributed.team);
    out.push_back(s.statistics_lines.attributed.kelbo);
    out.push_back(flag(s.commentary.reason_flag) | flag(s.commentary.commented) << 1);
    // Shifting the second by one leaves 0 free for "not set": a countdown at second 0 is written
    // as 1, one at second 5 as 6.
    out.push_back(flag(s.countdown.set) ? word(s.countdown.second) + 1 : 0u);
    for (const engine::RootCaption& c : hud.captions) {
        // An empty slot fills the same 34 words as a used one, which keeps the later slots at
        // fixed distances. Its first word is 0 where a used slot has 1, and old text or style left
        // in the slot is not read.
        if (c.tag == engine::RootCaption::kEmpty) {
            out.insert(out.end(), 34, 0u);
            continue;
        }
        out.push_back(1);
        out.push_back(c.team);
        // The text is packed four bytes to a word, first byte lowest, so "ABC" gives 0x00434241.
        // Bytes past the end of the text count as 0, and the 21 words take in at most 84 bytes.
        for (std::size_t i = 0; i < 21; ++i) {
            std::uint32_t packed = 0;
            for (std::size_t b = 0; b < 4 && 4 * i + b < c.text.size(); ++b)
                packed |= std::uint32_t{c.text[4 * i + b]} << (8 * b);
            out.push_back(packed);
        }
        out.push_back(1);
        out.push_back(c.style);
        // The caption's own words have to number seven: the other pushes add up to 27 (a 1 and the
        // team, 21 of text, a 1 and the style, a 0 and the tag), and an empty slot is written as
        // 34.
        for (const std::uint32_t v : c.words) out.push_back(v);
        out.push_back(0);
        out.push_back(c.tag);
    }
    for (const engine::ActivationEntry& a : hud.activations) {
        out.push_back(a.team_index);
        out.insert(out.end(), a.record.begin(), a.record.end());
    }
    return out;
}

// Block 8.
void project_environment(ProjectionWriter& w, const engine::MatchState& s) {
    // The block gathers its fields from three parts of the state: the environment, the round and
    // the controller. The recorded names follow the stream's own vocabulary, so a difference
    // reported under "sudden_death.round_ms", for example, is to be looked for in
    // round.time_left_ms.
    const engine::Environment& e = s.environment;
    put_i32(w, "environment.water_start", e.water_start);
    put_i32(w, "environment.water_target", e.water_target);
    put_i32(w, "environment.water_progress", e.water_progress);
    put_i32(w, "environment.water_coefficient", e.water_coefficient);
    put_i32(w, "environment.environmental_progress", e.environmental_progress);
    put_i32(w, "environment.environmental_value", e.environmental_value);
    put_i32(w, "sudden_death.round_ms", s.round.time_left_ms);
    put_i32(w, "sudden_death.transition_delay", s.round.turns_until_sudden_death);
    put_u32(w, "sudden_death.active", s.round.sudden_death);
    put_u32(w, "sudden_death.water_pending", s.round.water_rise);
    put_i32(w, "environment.envelope.gain", e.environmental_level);
    put_i32(w, "environment.envelope.triangle", e.environmental_phase);
    put_i32(w, "environment.health_bars.maximum", e.health_bars.maximum);
    // The two values of a team stand side by side, displayed before target, and come from
    // different owners: the displayed one from the controller's bars, the target from the
    // environment's team_words_a.
    for (std::size_t t = 0; t < 6; ++t) {
        put_i32(w, field_name(w, "environment.health_bars.displayed[{}]", t), s.controller.bars.displayed[t]);
        put_u32(w, field_name(w, "environment.health_bars.target[{}]", t), e.team_words_a[t]);
    }
}

// Block 10.
void project_environment_controller(ProjectionWriter& w, const engine::MatchCore& c) {
    // The recorded names again differ from the members: "inactivity" is turn_elapsed_ms,
    // "left_fixed" and "top_fixed" are the caption's slide and shown_ms, and "lower_fixed" comes
    // from the environment.
    const engine::MatchState& s = c.state;
    put_i32(w, "environment.controller.inactivity", s.controller.hud.turn_elapsed_ms);
    put_i32(w, "environment.controller.left_fixed", s.controller.caption.slide);
    put_i32(w, "environment.controller.top_fixed", s.controller.caption.shown_ms);
    put_i32(w, "environment.controller.lower_fixed", s.environment.water_mark_row);
    // This row is read from the match's configuration and not from its running state, which is why
    // the method takes the whole core.
    put_i32(w, "environment.controller.removal_y", c.configuration.grave_sink_row);
    put_u32(w, "environment.controller.selection_mode", s.kelbo_selection_mode);
}

// Block 12.
void project_actor_tools(ProjectionWriter& w, const engine::MatchControls& controls) {
    // Each kind of tool has its own pass over all the slots, so the stream holds the strike
    // directions of all slots, then all ropes, and so on. Merging the loops would write the same
    // values in another order and change the snapshot's bytes.
    const auto& slots = controls.slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        put_i32(w, field_name(w, "actor[{}].strike.direction2b8", i), slots[i].strike_direction);
    // The names pair with the rope values by position: rope[1] is recorded as "actor[i].rope.234".
    constexpr std::array<std::string_view, 5> kRope{"230", "234", "238", "23c", "240"};
    for (std::size_t i = 0; i < slots.size(); ++i)
        for (std::size_t k = 0; k < kRope.size(); ++k)
            put_i32(w, field_name(w, "actor[{}].rope.{}", i, kRope[k]), slots[i].rope[k]);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const engine::MobilityRecord& m = slots[i].mobility;
        const std::string p = field_name(w, "actor[{}].mobility", i);
        kx::replay::put_named_i32(w, p,
                                  {{"phase", static_cast<std::int32_t>(m.phase)},
                                   {"before278", m.before278},
                                   {"clock180", m.clock180},
                                   {"rest1d4", m.rest1d4},
                                   {"spring1d8", m.spring1d8},
                                   {"uses258", m.uses258}});
    }
    // The order follows the index in the animal array, not the number in the name: animal[3] is
    // "168", between "260" and "298". Sorting this table would leave the bytes as they are but put
    // the names on the wrong values.
    constexpr std::array<std::string_view, 10> kAnimal{"258", "25c", "260", "168", "298",
                                                       "29c", "2a4", "2a8", "264", "268"};
    for (std::size_t i = 0; i < slots.size(); ++i)
        for (std::size_t k = 0; k < kAnimal.size(); ++k)
            put_i32(w, field_name(w, "actor[{}].animal.{}", i, kAnimal[k]), slots[i].animal[k]);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A slot without a target writes 0 for both coordinates, so values left from an earlier
        // target do not count as a difference, and the three fields keep the same size in either
        // case.
        const engine::TargetChoice& t = slots[i].target;
        put_flag(w, field_name(w, "controls.target[{}].present", i), t.present);
        put_i32(w, field_name(w, "controls.target[{}].x", i), t.present ? t.x : 0);
        put_i32(w, field_name(w, "controls.target[{}].y", i), t.present ? t.y : 0);
    }
}

// Block 16: the terrain plane, the cluster terrain's planes and the keys.
std::expected<void, std::string> project_terrain(ProjectionWriter& w, const ReplayMatch& m,
                                                 const std::optional<base::Sha256Digest>& cached) {
    // The view is taken through planes(), so a match copied for another thread is read from the
    // planes it borrows and not from core.terrain. Reading the core directly here would miss them.
    const engine::TerrainPlanesView t = m.planes();
    const kx::replay::ImageView plane{t.width,   t.height,  t.row_stride, t.clip.x0,
                                      t.clip.y0, t.clip.x1, t.clip.y1,    t.mask_bits};
    kx::replay::project_image_view(w, "terrain", plane);
    // A non-empty indexed plane is what marks a cluster terrain. Without one the block goes
    // straight from this flag to the roof value, so the flag has to come before the fields that
    // depend on it.
    const bool cluster = !t.indexed.empty();
    put_flag(w, "terrain.cluster.present", cluster);
    if (cluster) {
        // The material plane has the same size, stride and clip as the mask; the two views differ
        // in the samples they point at.
        const kx::replay::ImageView material{t.width,   t.height,  t.row_stride, t.clip.x0,
                                             t.clip.y0, t.clip.x1, t.clip.y1,    t.material};
        kx::replay::project_image_view(w, "terrain.material", material);
        put_u64(w, "terrain.indexed_stride", t.row_samples());
        put_u64(w, "terrain.indexed_length", t.indexed.size());
        // The indexed plane is represented by its length and digest, not by its samples. A
        // difference in it is therefore reported for the plane as a whole. With a cache the digest
        // was found together with the header; otherwise the plane is hashed here.
        put_bytes(w, "terrain.indexed.sha256", cached ? *cached : kx::replay::sha256_digest(t.indexed));
    }
    put_u32(w, "terrain.scalar", t.roof);
    const terrain_source::PlacementKeys& keys = t.placement_keys;
    KX_DCHECK(keys.count <= keys.keys.size(), "a terrain has at most 64 placement keys");
    put_u32(w, "terrain.key_count", static_cast<std::uint32_t>(keys.count));
    // The loop has its own bound at the size of the key array, so it stays inside the array
    // whatever the count says.
    for (std::size_t i = 0; i < keys.count && i < keys.keys.size(); ++i)
        put_u32(w, field_name(w, "terrain.key[{}]", i), keys.keys[i]);
    return {};
}

// Block 17.
void project_turn(ProjectionWriter& w, const engine::MatchState& s) {
    const sim::TurnState& t = s.turn;
    put_u32(w, "turn.phase", t.phase);
    // These two flags are written as false whatever the state holds. They still take up their
    // places, and the fields after them rely on that.
    put_flag(w, "match_menu.forced_draw", false);
    put_flag(w, "match_menu.pending_sudden_death", false);
    put_u32(w, "cheats.pending", s.lead.pending_cheats);
    put_u32(w, "cheats.shared", s.lead.applied_cheats);
    // A non-zero owner is what makes a turn active. Between turns the team and the kelbo are
    // written as 0, so the last player's numbers do not linger in the snapshot.
    const bool active = t.active_owner != 0;
    put_flag(w, "turn.active", active);
    put_u32(w, "turn.team", active ? t.active_team : 0u);
    put_u32(w, "turn.kelbo", active ? t.active_kelbo : 0u);
    put_i32(w, "turn.remaining", t.remaining);
    // Each team writes its two pause values together, a8 before ac, and not all a8 values first.
    for (std::size_t team = 0; team < t.selection_pause.size(); ++team) {
        put_i32(w, field_name(w, "team[{}].selection_pause.a8", team), t.selection_pause[team].a8);
        put_i32(w, field_name(w, "team[{}].selection_pause.ac", team), t.selection_pause[team].ac);
    }
    put_i32(w, "turn.retreat", t.retreat);
    put_u64(w, "turn.revision", t.revision);
    put_u32(w, "turn.outcome", t.outcome_word());
    put_u32(w, "turn.previous_team", t.previous_team);
    for (std::size_t team = 0; team < t.previous_kelbo.size(); ++team)
        put_u32(w, field_name(w, "turn.previous_kelbo[{}]", team), t.previous_kelbo[team]);
    put_u32(w, "turn.config.seconds", t.config.seconds);
    put_u32(w, "turn.config.retreat", t.config.retreat);
    put_u32(w, "turn.config.previous", t.config.previous);
}

// Block 18.
void project_weapons_in_hand(ProjectionWriter& w, const engine::MatchControls& controls) {
    // Four passes over the slots follow: shooting, firearm, terrain tool and melee. Each finishes
    // all slots before the next begins, and the field widths are mixed (bounce and ammo_pending
    // take one byte, weapon takes eight), so a field moved or widened shifts everything behind it.
    const auto& slots = controls.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const engine::SlotControls& c = slots[i];
        const std::string p = field_name(w, "shooting[{}]", i);
        put_u32(w, field_name(w, "{}.phase", p), c.shot_phase);
        kx::replay::put_named_i32(
            w, p, {{"aim", static_cast<std::int32_t>(c.aim)}, {"charge", c.charge}, {"remaining", c.remaining}});
        put_u32(w, field_name(w, "{}.fuse", p), c.fuse);
        put_u8(w, field_name(w, "{}.bounce", p), c.bounce);
        // The weapon is sign-extended to 64 bits, so a value of -1 is written as eight bytes of
        // 0xFF.
        put_u64(w, field_name(w, "{}.weapon", p), static_cast<std::uint64_t>(static_cast<std::int64_t>(c.held_weapon)));
        put_flag(w, field_name(w, "{}.selection_present", p), c.current_selection);
        put_i32(w, field_name(w, "{}.selected_stock16c", p), c.stock_snapshot);
        put_u8(w, field_name(w, "{}.ammo_pending", p), c.pending_ammunition);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const engine::FirearmState& f = slots[i].firearm;
        const std::string p = field_name(w, "firearm[{}]", i);
        put_u32(w, field_name(w, "{}.phase", p), f.phase);
        for (const auto& [name, v] : {std::pair<std::string_view, std::uint32_t>{"actions_used", f.actions_used},
                                      {"shot", f.shot},
                                      {"shots", f.shots},
                                      {"remaining", f.remaining},
                                      {"repeat_remaining_ms", f.repeat_remaining_ms}})
            put_u32(w, field_name(w, "{}.{}", p, name), v);
        put_flag(w, field_name(w, "{}.loop", p), slots[i].firearm_loop);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const engine::TerrainToolRecord& t = slots[i].terrain_tool;
        const engine::GirderPlacement& g = t.girder;
        const std::string p = field_name(w, "terrain_tool[{}]", i);
        // The girder's five measures are written as 0 unless a girder is present, so an abandoned
        // placement leaves no trace. The tool's own fields before them are copied as they stand.
        kx::replay::put_named_i32(w, p,
                                  {{"phase", t.phase},
                                   {"actions_used", t.actions_used},
                                   {"remaining", t.remaining},
                                   {"remaining_ms250", t.remaining_ms250},
                                   {"torch_phase1e0", t.torch_phase1e0},
                                   {"torch_whole1dc", t.torch_whole1dc},
                                   {"torch_anchor1e4", t.torch_anchor1e4},
                                   {"girder.present", g.present},
                                   {"girder.variant", g.present ? g.variant : 0},
                                   {"girder.left", g.present ? g.left : 0},
                                   {"girder.top", g.present ? g.top : 0},
                                   {"girder.width", g.present ? g.width : 0},
                                   {"girder.height", g.present ? g.height : 0}});
        // This variant is the slot's own girder_choice, not the variant of the placement above,
        // and it is written whether or not a girder is present.
        put_u32(w, field_name(w, "{}.girder_variant2bc", p), slots[i].girder_choice);
        for (std::size_t k = 0; k < t.loop_parameter.size(); ++k)
            put_u32(w, field_name(w, "{}.loop_parameter[{}]", p, k), t.loop_parameter[k]);
        put_u32(w, field_name(w, "{}.loop_volume", p), t.loop_volume);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const engine::MeleeState& m = slots[i].melee;
        const std::string p = field_name(w, "melee[{}]", i);
        put_u32(w, field_name(w, "{}.phase", p), m.phase);
        put_u32(w, field_name(w, "{}.actions_used", p), m.actions_used);
        put_u32(w, field_name(w, "{}.remaining", p), m.remaining);
        put_u32(w, field_name(w, "{}.remaining_dig_ms", p), m.remaining_dig_ms);
    }
}

// Block 19.
void project_inventory(ProjectionWriter& w, const engine::MatchControls& controls) {
    // The weapon is the outer index: all teams' stock of entry 0 comes first, then all teams'
    // stock of entry 1. The delays below follow the same order.
    const auto& teams = controls.teams;
    for (std::size_t weapon = 0; weapon < engine::kWeaponEntries; ++weapon)
        for (std::size_t t = 0; t < teams.size(); ++t)
            put_i32(w, field_name(w, "ammo[{}][{}]", weapon, t), teams[t].stock[weapon]);
    // The delays are kept by weapon slot (slot w at w - 1; slot 0 has none).
    for (std::size_t weapon = 0; weapon < engine::kWeaponEntries; ++weapon)
        for (std::size_t t = 0; t < teams.size(); ++t)
            put_i32(w, field_name(w, "inventory.delay[{}][{}]", weapon, t),
                    weapon >= 1 && weapon <= engine::kDelayedWeapons ? teams[t].weapon_delays[weapon - 1] : 0);
    // Writes one property for all teams before the next property begins. The accessors return
    // different types, flags among them, and word() brings each to 32 bits.
    const auto per_team = [&](std::string_view name, auto value) {
        for (std::size_t t = 0; t < teams.size(); ++t)
            put_u32(w, field_name(w, "inventory.{}[{}]", name, t), word(value(teams[t])));
    };
    per_team("team_turns", [](const engine::TeamControls& t) { return t.turn_count; });
    per_team("active_kelbo", [](const engine::TeamControls& t) { return t.selected_kelbo; });
    per_team("team_weapon", [](const engine::TeamControls& t) { return t.remembered_entry; });
    per_team("team_planning", [](const engine::TeamControls& t) { return t.turn_countdown; });
    per_team("homing_announced", [](const engine::TeamControls& t) { return t.homing_announced; });
    per_team("surrendered", [](const engine::TeamControls& t) { return t.surrendered; });
    for (std::size_t i = 0; i < controls.slots.size(); ++i) {
        const engine::SlotControls& s = controls.slots[i];
        // The remembered weapon counts only while its flag is set; otherwise a 0 hides what the
        // member still holds.
        put_u32(w, field_name(w, "inventory.remembered[{}]", i), s.remembered ? s.remembered_weapon : 0u);
    }
    for (std::size_t i = 0; i < controls.slots.size(); ++i)
        put_i32(w, field_name(w, "inventory.accounting[{}]", i), controls.slots[i].accounting);
    put_flag(w, "context.kamikaze_started", controls.action_flag);
    // Of the newly available weapons just their number enters the stream, not which ones they are.
    // The last two words are constant zeros, as are the five focus markers after the group.
    const std::array<std::uint32_t, 5> group{controls.selection_stamp, controls.turn_marker,
                                             word(static_cast<std::int64_t>(controls.newly_available.size())), 0, 0};
    for (std::size_t i = 0; i < group.size(); ++i) put_u32(w, field_name(w, "shared.group7_focus[{}]", i), group[i]);
    for (std::size_t i = 0; i < 5; ++i) put_u32(w, field_name(w, "shared.focus_marker[{}]", i), 0);
}

// Block 20.
void project_mine_deck(ProjectionWriter& w, const sim::ShuffleBag16& deck) {
    // Both card arrays are written over their full size and not up to the two lengths. Cards left
    // behind past a length are thus part of the state: two decks that would deal alike can still
    // differ here.
    put_u32(w, "mine.deck.available_len", deck.available_len);
    put_u32(w, "mine.deck.dealt_len", deck.dealt_len);
    for (std::size_t i = 0; i < deck.available.size(); ++i)
        put_u32(w, field_name(w, "mine.deck.available[{}]", i), word(deck.available[i]));
    for (std::size_t i = 0; i < deck.dealt.size(); ++i)
        put_u32(w, field_name(w, "mine.deck.dealt[{}]", i), word(deck.dealt[i]));
}

// Block 22: 149 words of the world objects' and crates' bookkeeping (words
// 18 to 53 the forced-crate state), the pending word and the camera's
// focus table.
void project_world_registry(ProjectionWriter& w, const engine::MatchState& s) {
    const engine::WorldObjects& world = s.world;
    const engine::CrateState& crates = s.crates;
    Words r;
    r.reserve(149);
    // Eighteen words come before the forced-crate state, so adding or removing one here would
    // rename all that follow. The order of the pushes is the layout; nothing else records it.
    r.push_back(low(world.appearance));
    r.push_back(high(world.appearance));
    r.insert(r.end(), world.team_crate_flags.begin(), world.team_crate_flags.end());
    r.push_back(world.environment_notice_count);
    r.push_back(world.live_objects);
    r.push_back(flag(crates.due));
    r.push_back(word(crates.assist_threshold));
    r.push_back(flag(crates.special_crates));
    r.push_back(crates.special_count);
    r.push_back(crates.dropped_count);
    r.push_back(low(crates.last_special_tick));
    r.push_back(high(crates.last_special_tick));
    r.push_back(flag(crates.health_crates));
    const auto forced = crates.rules.forced.canonical_words();
    r.insert(r.end(), forced.begin(), forced.end());
    // The record goes on at word 54, directly after the 36 forced words.
    r.push_back(word(crates.default_value));
    r.push_back(word(crates.rules.startup_timer));
    r.push_back(crates.rules.after_forced);
    r.push_back(flag(crates.booby_deck_present));
    r.push_back(crates.special_owed);
    r.push_back(crates.percentage);
    for (const std::uint16_t h : crates.initial_health) r.push_back(h);
    // As with the mine deck, the two lengths come first and then both arrays in full, including
    // cards past those lengths.
    const sim::ShuffleBag16& booby = crates.rules.booby_deck;
    r.push_back(booby.available_len);
    r.push_back(booby.dealt_len);
    for (const auto card : booby.available) r.push_back(word(card));
    for (const auto card : booby.dealt) r.push_back(word(card));
    // The check has to stand before the resize, which would silently cut a longer record to 149
    // words. A shorter one is filled up with zeros.
    KX_DCHECK(r.size() <= 149, "the world registry record has 149 words");
    r.resize(149);
    for (std::size_t i = 0; i < r.size(); ++i) put_u32(w, field_name(w, "world.registry[{}]", i), r[i]);

    put_i32(w, "registry.pending278", s.environment.mode);
    const engine::CameraRegions& camera = s.camera;
    Words focus;
    focus.reserve(65);
    // Adds five words per box. An absent box still writes the coordinates it holds, unlike an
    // absent target or girder, so leftovers in it do show up as a difference.
    const auto box = [&](const engine::CameraBox& b) {
        for (const std::uint32_t v : {flag(b.present), word(b.min_x), word(b.min_y), word(b.max_x), word(b.max_y)})
            focus.push_back(v);
    };
    // The table is 13 rows of five words: the boxes, then the view, then a last row of mode,
    // selection, the forced flag and the two halves of the requests. That works out to 65 words
    // with eleven boxes, and the loop below indexes on that basis: row 11, column 2 is focus[57],
    // the view's min_y.
    for (const engine::CameraBox& b : camera.boxes) box(b);
    box(camera.view);
    for (const std::uint32_t v :
         {camera.mode, camera.selection, flag(camera.forced_selection), low(camera.requests), high(camera.requests)})
        focus.push_back(v);
    for (std::size_t row = 0; row < 13; ++row)
        for (std::size_t column = 0; column < 5; ++column)
            put_u32(w, field_name(w, "registry.focus[{}][{}]", row, column), focus[row * 5 + column]);
}

// Block 23.
void project_fire_audio_sprites(ProjectionWriter& w, const engine::MatchState& s) {
    // The number of flames is not kept in the state but counted from the projectile table:
    // occupied entries whose flame mark is set.
    std::uint32_t flames = 0;
    for (const engine::MatchProjectile& p : s.projectiles)
        if (!p.empty() && p.flame) ++flames;
    put_u32(w, "fire.live_flames", flames);
    put_u32(w, "fire.appearance_serial", low(s.blasts_applied));
    // These eleven words take their names from their position, so a new word belongs at the end if
    // the existing names are to keep their meaning.
    const Words audio{
        s.idle_cue_mode,    low(s.ready_mask),  high(s.ready_mask), s.banner_values[0], s.banner_values[1],
        s.banner_values[2], s.banner_values[3], s.banner_values[4], s.banner_values[5], flag(s.blast_notice.present),
        s.blast_notice.bits};
    for (std::size_t i = 0; i < audio.size(); ++i) put_u32(w, field_name(w, "common_audio.word[{}]", i), audio[i]);
    put_u32(w, "fire.live_sparks", 0);
    KX_DCHECK(s.sprites.count <= sim::CommonSpriteRecords::kCapacity, "at most 64 common sprites");
    // The clamped count is both written and used for the loop, so the number in the stream agrees
    // with the records that follow it.
    const std::size_t count = std::min(s.sprites.count, sim::CommonSpriteRecords::kCapacity);
    put_u32(w, field_name(w, "common_sprites.word[{}]", 0), static_cast<std::uint32_t>(count));
    // The sprites share one running index. Word 0 is the count, the first record begins at word 1,
    // and each later record continues where the one before it ended.
    std::size_t n = 1;
    for (std::size_t i = 0; i < count; ++i)
        for (const std::int32_t v : s.sprites.records[i].words())
            put_i32(w, field_name(w, "common_sprites.word[{}]", n++), v);
}

// Block 26.
void project_late_fields(ProjectionWriter& w, const engine::MatchCore& c, const engine::MatchControls& controls) {
    // These fields belong to the turn, the HUD and the slots but stand at the end of the stream.
    // Moving them to the blocks of their owners would shift all the bytes in between.
    const sim::TurnState& t = c.state.turn;
    put_i32(w, "turn.retreat_bound", t.retreat_bound);
    put_u8(w, "turn.shooting_acknowledgement", t.shooting_acknowledgement);
    put_u8(w, "turn.controls_ended", t.controls_ended);
    put_u8(w, "turn.controller_blocked", t.controller_blocked);
    put_u8(w, "turn.retirement_ready", t.retirement_ready);
    put_u8(w, "turn.attacked", t.attacked);
    put_u8(w, "turn.attack_commentary", t.attack_commentary);
    put_i32(w, "shared.active_elapsed274", c.state.controller.hud.timer);
    for (std::size_t i = 0; i < controls.slots.size(); ++i) {
        const engine::SlotControls& s = controls.slots[i];
        for (const auto& [name, stamp] :
             {std::pair<std::string_view, const engine::ControlStamp*>{"activated160", &s.activation},
              {"retired164", &s.retirement}}) {
            // Here an unset stamp writes its flag and nothing more, so the length of this block
            // depends on how many stamps are set. For each slot the activation comes before the
            // retirement.
            put_flag(w, field_name(w, "inventory.{}[{}].present", name, i), stamp->set);
            if (stamp->set) put_u32(w, field_name(w, "inventory.{}[{}].value", name, i), word(stamp->ms));
        }
    }
}

}  // namespace

std::array<std::uint32_t, kStatisticsWords> statistics_canonical_words(const engine::RoundStatistics& s) {
    std::array<std::uint32_t, kStatisticsWords> out{};
    std::size_t i = 0;
    // The index is not tested on each write, so the sizes of all the groups below have to add up
    // to exactly kStatisticsWords. A counter added to the statistics needs that constant changed
    // with it.
    const auto put = [&](std::uint32_t v) { out[i++] = v; };
    for (const std::uint8_t count : s.kelbo_counts) put(count);
    put(s.owner.team);
    put(s.owner.kelbo);
    put(flag(s.owner.set()));
    for (const std::uint32_t kills : s.kill_tally) put(kills);
    for (const engine::DamageCounters& d : s.damage)
        for (const std::int32_t v : {d.received, d.dealt, d.own_team, d.kills, d.own_kills}) put(word(v));
    // The array starts out zeroed, so skipping 48 places leaves 48 zero words. Removing the skip
    // would move the attackers and everything after them forward.
    i += 48;  // no per-slot word of its own
    for (const engine::KelboIdentity& k : s.last_attacker) {
        put(k.team);
        put(k.kelbo);
    }
    for (const std::uint32_t v : {word(s.turn_kills), word(s.turn_damage), s.revenge_team, s.friendly_fire_team,
                                  s.self_damage_team, word(s.biggest_hit), s.biggest_hit_team})
        put(v);
    for (const engine::ShotRecord& r : s.shots)
        for (const std::int32_t v : {r.shots, r.missed, r.best_kills, r.best_damage}) put(word(v));
    KX_DCHECK(i == kStatisticsWords, "the statistics fill their 640 words");
    return out;
}

std::expected<void, std::string> check_snapshot_limit(std::size_t bytes) {
    // The limit itself is still allowed: 2'097'152 bytes pass, and one more gives the error.
    if (bytes > kMatchSnapshotLimit) return std::unexpected(std::string(kSnapshotTooLarge));
    return {};
}

namespace {

ProjectionWriter match_state_writer(ReplayCache* cache, base::Sha256* digest) {
    // The spare storage is moved out of the cache, which is left with an empty vector. It is taken
    // before the kind of writer is chosen, so a hashing writer receives it as well.
    std::vector<std::uint8_t> spare = cache != nullptr ? std::move(cache->spare_bytes) : std::vector<std::uint8_t>{};
    // A digest takes precedence over the other two cases: with one given no names are recorded,
    // even if there is no cache. Without a digest, a missing cache selects the recording writer.
    if (digest != nullptr) return ProjectionWriter(*digest, std::move(spare));
    if (cache == nullptr) return ProjectionWriter(true);
    // The size hint is only read in this file. A caller that wants a fitting reservation for the
    // next projection stores the finished size in the cache itself.
    return ProjectionWriter(false, std::move(spare), static_cast<std::size_t>(cache->size_hint));
}

// A match's state through the writer `w`, with names and copies as the
// writer and `cache` have them.
std::expected<ProjectionWriter, std::string> project_into(ProjectionWriter w, const ReplayMatch& m,
                                                          ReplayCache* cache) {
    // The sequence of calls below is the format: a block moved, added or dropped changes the bytes
    // of every snapshot. The writer is taken by value and handed back on success; on an error it
    // is discarded with what was written so far.
    const engine::MatchCore& c = m.core;
    const engine::MatchState& s = c.state;

    put_bytes(w, "schema.magic", std::array<std::uint8_t, 4>{'K', 'X', 'H', 'S'});
    put_u32(w, "schema.version", kx::replay::kSchemaVersion);
    put_word_list(w, "cpu.word_count", "cpu.words", cpu_words(s.cpu));
    const auto statistics = statistics_canonical_words(s.statistics);
    // The fixed array is copied into a vector because the list writer takes that type. Its count
    // is therefore 640 in every snapshot.
    put_word_list(w, "statistics.word_count", "statistics.words", Words(statistics.begin(), statistics.end()));
    put_flag(w, "manual_selection.locked", s.camera.forced_selection);
    put_word_list(w, "draw_tasks.word_count", "draw_tasks.words", draw_task_words(s.draw_tasks));
    put_word_list(w, "common_registry.word_count", "common_registry.words", c.common_registry.canonical_words());
    // All 48 slots write eight words, occupied or not, which makes 384 words. The selection bias
    // and counters come from tables beside the indicator but are recorded as part of the same
    // group.
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const engine::IdleIndicator& d = s.indicators[slot];
        const std::array<std::uint32_t, 8> draw{word(d.values[0]),
                                                word(d.values[1]),
                                                word(d.targets[0]),
                                                word(d.targets[1]),
                                                word(d.idle_ticks),
                                                word(s.selection_bias[slot]),
                                                word(s.selection_counters[slot][0]),
                                                word(s.selection_counters[slot][1])};
        for (std::size_t k = 0; k < draw.size(); ++k)
            put_u32(w, field_name(w, "controls.actor_draw[{}].word[{}]", slot, k), draw[k]);
    }
    project_environment(w, s);
    put_word_list(w, "root_hud.word_count", "root_hud.words", root_hud_words(s));
    project_environment_controller(w, c);
    put_u64(w, "profile", m.profile);
    put_u32(w, "seed", m.seed);
    // One is added, so the word is not 0 for either source: a setup that named its seed gives 1,
    // one that named none gives 3.
    put_u32(w, "seed.provenance", std::uint32_t{m.provenance} + 1);
    project_actor_tools(w, m.player_controls());

    std::optional<base::Sha256Digest> plane;
    kx::replay::ReplayHeader header;
    if (cache != nullptr) {
        // This call has to come before configuration_block() and world_words() below: both return
        // what the last header request found, so used earlier they could describe the inputs of an
        // older state.
        auto cached = cache->cached_replay_header(m);
        if (!cached) return std::unexpected(std::move(cached.error()));
        header = cached->header;
        plane = cached->plane_digest;
    } else {
        // Without a cache the header is computed anew, which hashes the configuration and the
        // resources. The plane digest stays empty, and the terrain block then hashes the indexed
        // plane itself.
        auto computed = replay_header(m);
        if (!computed) return std::unexpected(std::move(computed.error()));
        header = *computed;
    }
    put_bytes(w, "configuration.digest", header.configuration_digest);
    put_bytes(w, "resources.digest", header.resources_digest);
    // The configuration and the world words change only with the inputs the
    // cache checks: a snapshot appends the cache's copies.
    if (cache != nullptr)
        w.append(cache->configuration_block());
    else
        project_replay_configuration(w, m.configuration);
    KX_TRY(encode_movement_block(w, *c.actors));
    KX_TRY(project_terrain(w, m, plane));
    project_turn(w, s);
    project_weapons_in_hand(w, m.player_controls());
    project_inventory(w, m.player_controls());
    project_mine_deck(w, s.world.mine_deck);
    if (cache != nullptr) {
        // The cached words are appended as bare little-endian bytes, the same bytes the named
        // fields of the other branch produce. No names are lost, because a writer used with a
        // cache records none.
        for (const std::uint32_t v : cache->world_words()) w.append_le<4>(v);
    } else {
        const kx::replay::WorldWords world = kx::replay::project_world_configuration(world_configuration(m));
        for (std::size_t i = 0; i < world.size(); ++i)
            put_u32(w, field_name(w, "world.configuration[{}]", i), world[i]);
    }
    project_world_registry(w, s);
    project_fire_audio_sprites(w, s);
    project_world_objects(w, c);
    project_late_fields(w, c, m.player_controls());
    // The size is known only once the last block is in, so the limit is checked here and an
    // oversized state is refused as a whole, not cut off.
    KX_TRY(check_snapshot_limit(w.size()));
    return w;
}

}  // namespace

std::expected<ProjectionWriter, std::string> project_match_state(const ReplayMatch& m, ReplayCache* cache,
                                                                 base::Sha256* digest) {
    // The two optional arguments are settled in the choice of the writer; after that, only the
    // cache still makes a difference to how the blocks are filled.
    return project_into(match_state_writer(cache, digest), m, cache);
}

std::expected<ProjectionWriter, std::string> project_match_state_leaving_planes(const ReplayMatch& m,
                                                                                ReplayCache& cache) {
    // Takes the spare storage as the other entry does. The cache is a reference here, so the
    // header, the configuration block and the world words come from it in every call, and the kind
    // of writer is what sets this form apart.
    std::vector<std::uint8_t> spare = std::move(cache.spare_bytes);
    return project_into(ProjectionWriter(ProjectionWriter::LeaveLongFields{}, std::move(spare),
                                         static_cast<std::size_t>(cache.size_hint)),
                        m, &cache);
}

}  // namespace kx::client::hotseat_match::replay
