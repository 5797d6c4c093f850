// Building the match state from a prepared start, in the fixed order the
// registry's ranks depend on.
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/planes_key.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/stream_copy.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"

namespace kx::client::hotseat_match::engine {

TerrainPlanes TerrainPlanes::blank(std::uint16_t width, std::uint16_t height, bool roof) {
    TerrainPlanes planes;
    planes.width = width;
    planes.height = height;
    planes.clip = sim::ClipRect{0, 0, width, height};
    planes.row_stride = (static_cast<std::uint64_t>(width) + 7) / 8;
    planes.row_stride = (planes.row_stride + 3) / 4 * 4;
    planes.byte_length = planes.row_stride * height;
    planes.mask_bits.assign(static_cast<std::size_t>(planes.byte_length), 0);
    planes.roof = roof ? 1u : 0u;
    return planes;
}
namespace {

// Plane buffers that readers of shared planes let go of, for the next
// copies: a few sets, taken whole.
struct PlaneBuffers {
    std::vector<std::uint8_t> mask_bits;
    std::vector<std::uint8_t> material;
    std::vector<std::uint8_t> indexed;
};

class RecycledPlanes {
public:
    static constexpr std::size_t kSets = 8;

    // The newest sets are kept.
    void give(PlaneBuffers buffers) {
        std::lock_guard lock(mutex_);
        if (sets_.size() == kSets) sets_.erase(sets_.begin());
        sets_.push_back(std::move(buffers));
    }

    // The newest set whose buffers hold planes of `like`'s sizes, if any.
    std::optional<PlaneBuffers> take(const TerrainPlaneFields& like) {
        std::lock_guard lock(mutex_);
        for (auto it = sets_.rbegin(); it != sets_.rend(); ++it)
            if (it->mask_bits.capacity() >= like.mask_bits.size() &&
                it->material.capacity() >= like.material.size() && it->indexed.capacity() >= like.indexed.size()) {
                PlaneBuffers taken = std::move(*it);
                sets_.erase(std::next(it).base());
                return taken;
            }
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::vector<PlaneBuffers> sets_;
};

// Never destroyed: planes let go while the process exits still give theirs.
RecycledPlanes& recycled_planes() {
    static RecycledPlanes* const recycled = new RecycledPlanes;
    return *recycled;
}

// `from`'s bytes in `buffer`, written by streaming stores.
void stream_into(std::vector<std::uint8_t>& to, std::vector<std::uint8_t> buffer,
                 const std::vector<std::uint8_t>& from) {
    to = std::move(buffer);
    to.resize(from.size());
    if (!from.empty()) base::copy_streaming(to.data(), from.data(), from.size());
}

}  // namespace

TerrainPlanes::TerrainPlanes(const TerrainPlanes& other) {
    auto buffers = recycled_planes().take(other);
    if (!buffers) {
        TerrainPlaneFields::operator=(other);
        return;
    }
    // The buffers' capacity is kept: the bytes are copied into them. Readers
    // on other processors read them last, so ordinary stores would wait for
    // each line to come back from their caches: the indexed and material
    // planes, which the tick itself reads little, are streamed past the
    // caches; the mask, which it reads, is copied as usual.
    static_assert(sizeof(TerrainPlaneFields) == sizeof(terrain_source::OwnedTerrain) +
                                                    2 * sizeof(std::vector<std::uint8_t>) + sizeof(theme) +
                                                    2 * sizeof(std::uint64_t),
                  "each field of the planes is copied here");
    mask_bits = std::move(buffers->mask_bits);
    static_cast<terrain_source::OwnedTerrain&>(*this) = other;
    stream_into(material, std::move(buffers->material), other.material);
    stream_into(indexed, std::move(buffers->indexed), other.indexed);
    theme = other.theme;
    edge_colour = other.edge_colour;
    samples = other.samples;
}

SharedPlanes::~SharedPlanes() {
    if (kept_mask_bits.capacity() != 0 || kept_material.capacity() != 0 || kept_indexed.capacity() != 0)
        recycled_planes().give({std::move(kept_mask_bits), std::move(kept_material), std::move(kept_indexed)});
}

TerrainPlanes& TerrainPlanes::operator=(const TerrainPlanes& other) {
    if (this != &other) {
        let_go(false);
        TerrainPlaneFields::operator=(other);
    }
    return *this;
}

TerrainPlanes& TerrainPlanes::operator=(TerrainPlanes&& other) noexcept {
    if (this != &other) {
        let_go(true);
        TerrainPlaneFields::operator=(std::move(other));
        readers_ = std::move(other.readers_);
    }
    return *this;
}

std::shared_ptr<const SharedPlanes> TerrainPlanes::share() const {
    if (!readers_) readers_ = std::make_shared<SharedPlanes>(TerrainPlanesView::of(*this));
    KX_DCHECK(readers_->view.mask_bits.data() == mask_bits.data() &&
                  readers_->view.mask_bits.size() == mask_bits.size() &&
                  readers_->view.material.data() == material.data() &&
                  readers_->view.material.size() == material.size() &&
                  readers_->view.indexed.data() == indexed.data() && readers_->view.indexed.size() == indexed.size(),
              "shared planes are read where they lie");
    return readers_;
}

void TerrainPlanes::let_go(bool recycle) noexcept {
    if (!readers_) return;
    if (readers_.use_count() > 1) {
        // Moving the vectors leaves their buffers where the readers read them.
        readers_->kept_mask_bits = std::move(mask_bits);
        readers_->kept_material = std::move(material);
        readers_->kept_indexed = std::move(indexed);
    } else {
        // The readers let go of the planes with a release; this pairs with
        // it, so that their reads come before the planes' next writes. The
        // buffers the planes give up serve the next copy, as those the
        // readers let go of do: memory in use costs no fresh pages.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (recycle) recycled_planes().give({std::move(mask_bits), std::move(material), std::move(indexed)});
    }
    readers_.reset();
}

TerrainPlanesView TerrainPlanesView::of(const TerrainPlanes& planes) {
    return {planes.width,     planes.height,         planes.row_stride, planes.samples,  planes.clip,
            planes.roof,      planes.placement_keys, planes.mask_bits,  planes.material, planes.indexed};
}

namespace {

// The controls a match starts with: the stock and delays of the setup, every
// kelbo's starting fuse, and each team's first weapon in the hands of the
// kelbo places it fields.
void start_controls(MatchCore& core, const ControlsStart& start) {
    MatchControls& mc = core.controls;
    const std::size_t listed = std::min(core.weapons.size(), kWeaponEntries);
    for (std::size_t t = 0; t < mc.teams.size(); ++t) {
        TeamControls& team = mc.teams[t];
        for (std::size_t p = 0; p < listed && p < start.stock.size(); ++p)
            team.stock[p] = start.stock[p][t] < 0 ? -1 : start.stock[p][t];
        for (std::size_t p = 0; p < listed && p < start.stock.size(); ++p) {
            const std::uint8_t w = core.weapons[p].weapon_number;
            if (w >= 1 && w <= team.weapon_delays.size() && start.stock[p][t] != 0)
                team.weapon_delays[w - 1u] = start.delays[w];
        }
    }
    const auto fuse =
        static_cast<std::uint8_t>(start.initial_fuse >= 1 && start.initial_fuse <= 5 ? start.initial_fuse - 1 : 0);
    for (SlotControls& slot : mc.slots) {
        slot.fuse = fuse;
        slot.animal[4] = 1;  // the actions left
        slot.animal[5] = 1;  // the flag word of the first action
    }
    for (std::size_t t = 0; t < mc.teams.size(); ++t) {
        auto choice = hotseat_match::controls::select_activation(std::nullopt, mc, core.weapons, t);
        if (!choice || !*choice) continue;  // an error counts as no choice
        for (std::size_t k = 0; k < 8 && k < core.team_kelbo_counts[t]; ++k) {
            SlotControls& slot = mc.slots[t * 8 + k];
            slot.current_selection = true;
            slot.descriptor = static_cast<std::int32_t>(**choice);
            slot.remembered = true;
            slot.remembered_weapon = core.weapons[**choice].weapon_number;
            // A terrain tool acts under the weapon slot of its family: 25 the
            // Ruze Vovir, 26 the Pneumatic Drill, 27 the Girder.
            const std::int32_t tool = core.weapons[**choice].commands.terrain_tool;
            slot.animal[0] = tool < 0 ? 0 : tool <= 1 ? 25 + tool : 27;
        }
    }
}

}  // namespace

std::unique_ptr<MatchCore> MatchCore::create(PreparedHotseatStart start) {
    KX_CHECK(start.actors, "prepared actor capacity");
    auto core = std::make_unique<MatchCore>();
    core->controls = MatchControls::create();
    sim::ActorTable& table = *start.actors;
    Environment& environment = core->state.environment;

    std::array<std::int64_t, 6> team_health{};
    std::array<std::uint8_t, 6> occupied_per_team{};
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& control = table.slots[s];
        ActorSummary& summary = environment.actors[s];
        if (control.empty()) continue;
        KX_CHECK((control.binding_present & 1u) != 0, "match actors have bound health");
        const auto& words = control.movement.words;
        summary.occupied = true;
        summary.x = static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]);
        summary.y = static_cast<std::int32_t>(words[sim::KelboMovementWords::kY]);
        summary.health = static_cast<std::int32_t>(control.binding.health);
        summary.damage_total = control.binding.damage_total;
        summary.facing = static_cast<std::int32_t>(words[sim::KelboMovementWords::kFacing]);
        summary.team = words[sim::KelboMovementWords::kIdentity1];
        summary.kelbo = words[sim::KelboMovementWords::kIdentity2];
        if (summary.health >= 0) team_health[s / 8] += summary.health;
        ++occupied_per_team[s / 8];
    }
    std::int64_t maximum = 0;
    for (auto total : team_health) maximum = std::max(maximum, total);
    environment.health_bars.maximum = static_cast<std::int32_t>(std::min<std::int64_t>(maximum, INT32_MAX));

    for (std::size_t t = start.team_count; t < 6; ++t) {
        environment.team_words_a[t] = 0;
        environment.team_words_b[t] = 0;
    }

    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if (table.slots[s].empty()) continue;
        const auto key = RegistryEntity::actor(static_cast<std::uint8_t>(s));
        const auto slot = core->common_registry.append(key);
        KX_CHECK(slot, "checked initial shared registry capacity");
        core->common_registry.raise(*slot);
        KX_CHECK(construct_task(core->state.draw_tasks, key, ParentAddress{2, static_cast<std::uint32_t>(s / 8 + 1)}),
                 "prepared actor task parent");
    }

    for (const auto& op : start.initial_world_objects) {
        if (op.kind > 1 || op.registration > 1) continue;
        const auto slot = core->common_registry.append(op.entity);
        KX_CHECK(slot, "checked initial shared registry capacity");
        if (op.registration == 1) core->common_registry.raise(*slot);
    }
    KX_CHECK(apply_task_operations(core->state.draw_tasks, start.initial_world_objects),
             "checked initial world task parents");

    KX_CHECK(start.team_count <= 6, "Root HUD registration exceeds the actual physical team domain.");
    for (std::uint32_t t = 1; t <= start.team_count; ++t) core->state.root_hud.teams.push_back(t);

    core->team_count = start.team_count;
    if (start.configuration.teams) {
        for (std::size_t t = 0; t < 6; ++t) core->team_kelbo_counts[t] = (*start.configuration.teams)[t].revivo;
    } else {
        core->team_kelbo_counts = occupied_per_team;
    }
    core->state.statistics.kelbo_counts = core->team_kelbo_counts;
    core->teams = std::move(start.teams);
    core->weapons = std::move(start.weapons);
    // The position map of the controls: each weapon number's first record.
    for (std::size_t i = core->weapons.size(); i-- > 0;) {
        const std::uint8_t number = core->weapons[i].weapon_number;
        if (number < kWeaponEntries) core->controls.entry_weapons[number] = static_cast<std::int16_t>(i);
    }
    if (start.controls) start_controls(*core, *start.controls);
    core->configuration = start.configuration;
    core->terrain = std::move(start.terrain);
    core->state.projectiles = std::move(start.projectiles);
    core->state.crates = std::move(start.crates);
    core->state.crates.percentage = start.configuration.friction_percent;  // new crates take the match's friction
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (!table.slots[s].empty())
            core->state.crates.initial_health[s] = static_cast<std::uint16_t>(table.slots[s].binding.health);
    core->state.world = std::move(start.world);
    core->actors = std::move(start.actors);

    const auto water =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(core->actors->shared[sim::shared_word::kWaterline]) << 16);
    environment.water_start = water;
    environment.water_target = water;
    environment.water_mark_row = static_cast<std::int32_t>(core->actors->shared[sim::shared_word::kWaterline]);

    const RuleConfiguration& rules = core->configuration;
    core->state.turn.config.seconds = rules.turn_seconds;
    core->state.turn.config.retreat = rules.retreat_seconds;
    core->state.round.time_left_ms = rules.round_time_ms;
    core->state.kelbo_selection_mode = rules.kelbo_selection_mode;
    core->drowning = start.drowning;
    core->cheats_allowed = start.local && !start.mission;
    core->notice_text = std::move(start.notice_text);
    core->girders = start.girders;
    core->girder_range = start.girder_range;
    core->stamp_resources = std::move(start.stamp_resources);
    core->state.cpu.weapons = std::move(start.cpu_weapons);

    core->working_actors = std::make_unique<sim::ActorTable>();
    start.initial_world_objects.clear();
    return core;
}

}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {

void ActivityBox::extend(std::int32_t x, std::int32_t y) {
    if (!present) {
        *this = ActivityBox{true, x, y, x, y};
        return;
    }
    least_x = std::min(least_x, x);
    least_y = std::min(least_y, y);
    greatest_x = std::max(greatest_x, x);
    greatest_y = std::max(greatest_y, y);
}

}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {

PlanesKey PlanesKey::of(const TerrainPlanes& terrain, std::uint64_t landscape_revision) {
    return {landscape_revision, terrain.mask_bits.data(), terrain.material.data(), terrain.indexed.data()};
}

PlanesKey PlanesKey::of(const MatchCore& core) { return of(core.terrain, core.landscape_revision); }

std::unique_ptr<MatchCore> copy_match_core(const MatchCore& core) {
    auto out = std::make_unique<MatchCore>();
    copy_match_core_into(core, *out);
    return out;
}

void copy_match_core_into(const MatchCore& core, MatchCore& out) {
    out.terrain = core.terrain;
    copy_match_core_but_terrain_into(core, out);
}

void copy_match_core_but_terrain_into(const MatchCore& core, MatchCore& out) {
    out.controls = core.controls;
    if (!out.actors) out.actors = std::make_unique<sim::ActorTable>();
    copy_actor_table(*core.actors, *out.actors);
    out.common_registry = core.common_registry;
    out.state = core.state;
    out.team_count = core.team_count;
    out.team_kelbo_counts = core.team_kelbo_counts;
    out.teams = core.teams;
    out.weapons = core.weapons;
    out.configuration = core.configuration;
    out.landscape_revision = core.landscape_revision;
    out.drowning = core.drowning;
    out.cheats_allowed = core.cheats_allowed;
    out.girders = core.girders;
    out.girder_range = core.girder_range;
    out.stamp_resources = core.stamp_resources;
    out.notice_text = core.notice_text;
    out.presentation = core.presentation;
    out.projectile_art = core.projectile_art;
    out.visual_detail = core.visual_detail;
    // The scratch actor table is made by the copy's first tick, zeroed as a
    // new match's: an anchor, which never ticks, needs none, and a table
    // left from ticks of another match would not hold the empty slots the
    // tick expects.
    out.working_actors.reset();
    // Cues belong to the ticks of the match they came from.
    out.committed_cues.clear();
    out.environment_cues.clear();
}

namespace {

// The structured bindings below name every member: a member added to one
// of these records stops the build here until it has its place.

void copy_used_candidates(const sim::CpuCandidateList& from, sim::CpuCandidateList& to) {
    to.count = from.count;
    std::copy_n(from.entries.begin(), std::min(from.count, from.entries.size()), to.entries.begin());
}

// The computer player's navigation as the canonical stream reads it: its
// counters and the used part of its two candidate lists. The path pool,
// the path stack and the visited points are the search's scratch (26 KB),
// which the stream does not hold; the copy keeps whatever it had there.
void copy_navigation_for_digest(const sim::CpuNavigation& from, sim::CpuNavigation& to) {
    const auto& [candidates, second, pool, pool_used, stack, stack_count, visited, visited_count, save_counter,
                 hazard_counter, backoff_limit, backoff_counter, near_hazard] = from;
    (void)pool;
    (void)stack;
    (void)visited;
    copy_used_candidates(candidates, to.candidates);
    copy_used_candidates(second, to.second);
    to.pool_used = pool_used;
    to.stack_count = stack_count;
    to.visited_count = visited_count;
    to.save_counter = save_counter;
    to.hazard_counter = hazard_counter;
    to.backoff_limit = backoff_limit;
    to.backoff_counter = backoff_counter;
    to.near_hazard = near_hazard;
}

void copy_cpu_for_digest(const CpuPlayersState& from, CpuPlayersState& to) {
    to.controller = from.controller;
    to.weapons = from.weapons;
    if (!from.task) {
        to.task.reset();
        return;
    }
    if (!to.task) to.task.emplace();
    const auto& [team, random_state, weapon_random, skill, impatience, tuning, living, best, player, targets, issuer,
                 resets, pending_kind, finished, paused, late, unsupported, weapon_tries] = *from.task;
    ai::CpuTask& t = *to.task;
    t.team = team;
    t.random_state = random_state;
    t.weapon_random = weapon_random;
    t.skill = skill;
    t.impatience = impatience;
    t.tuning = tuning;
    t.living = living;
    t.best = best;
    t.player.execution = player.execution;
    t.player.follower = player.follower;
    t.player.failure_base = player.failure_base;
    copy_navigation_for_digest(player.navigation, t.player.navigation);
    t.targets = targets;
    t.issuer = issuer;
    t.resets = resets;
    t.pending_kind = pending_kind;
    t.finished = finished;
    t.paused = paused;
    t.late = late;
    t.unsupported = unsupported;
    t.weapon_tries = weapon_tries;
}

// Copies the entries the stream reads: the present ones. An entry that is
// vacant in both is left as it stands, since the stream writes only that it
// is vacant.
template <typename Entries, typename Present>
void copy_present_entries(const Entries& from, Entries& to, Present present) {
    for (std::size_t i = 0; i < from.size(); ++i)
        if (present(from[i]) || present(to[i])) to[i] = from[i];
}

// The same for the first `count` entries, `to`'s present ones told by
// `known` (one bit an entry) instead of read, and those in `held`, which
// `to` holds as `from` does, left; gives the present entries of the copy.
template <typename Entries, typename Present, std::size_t Words>
std::array<std::uint64_t, Words> copy_present_entries(const Entries& from, Entries& to, Present present,
                                                      const std::array<std::uint64_t, Words>& known, std::size_t count,
                                                      const std::array<std::uint64_t, Words>& held = {}) {
    KX_DCHECK(count <= Words * 64 && count <= from.size() && count <= to.size(), "one bit an entry");
    std::array<std::uint64_t, Words> copied{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        KX_DCHECK(((known[i / 64] & bit) != 0) == present(to[i]), "a copy's present entries are those it was told");
        const bool in_from = present(from[i]);
        if (in_from) copied[i / 64] |= bit;
        if ((in_from || (known[i / 64] & bit) != 0) && (held[i / 64] & bit) == 0) to[i] = from[i];
    }
    return copied;
}

template <typename Entries, typename Present, std::size_t Words>
std::array<std::uint64_t, Words> copy_present_entries(const Entries& from, Entries& to, Present present,
                                                      const std::array<std::uint64_t, Words>& known) {
    static_assert(std::tuple_size_v<Entries> <= Words * 64, "one bit an entry");
    return copy_present_entries(from, to, present, known, from.size());
}

// The present ones of the first `count` entries.
template <typename Entries, typename Present, std::size_t Words>
void note_present_entries(const Entries& entries, Present present, std::array<std::uint64_t, Words>& bits,
                          std::size_t count) {
    KX_DCHECK(count <= Words * 64 && count <= entries.size(), "one bit an entry");
    bits = {};
    for (std::size_t i = 0; i < count; ++i)
        if (present(entries[i])) bits[i / 64] |= std::uint64_t{1} << (i % 64);
}

bool scene_child_present(const SceneChild& child) { return child.state != SceneChild{}.state; }
bool grave_present(const MatchGrave& grave) { return grave.present(); }
bool projectile_present(const MatchProjectile& projectile) { return !projectile.empty(); }

// The projectiles as the stream reads them: their count, the occupied
// records, and of the others only that they are empty. A record of `to`
// that is empty in both is left as it stands; `known` tells which of the
// first records of `to` are occupied.
std::array<std::uint64_t, PresentEntries::kKnownProjectiles / 64> copy_occupied_projectiles(
    const std::vector<MatchProjectile>& from, std::vector<MatchProjectile>& to,
    const std::array<std::uint64_t, PresentEntries::kKnownProjectiles / 64>& known,
    const std::array<std::uint64_t, PresentEntries::kKnownProjectiles / 64>& unchanged) {
    // Records `to` holds as `from` does are left; with the number of
    // records changed, none is known to be.
    const bool same_count = to.size() == from.size();
    // Records past the old end come empty, and their bits are clear.
    to.resize(from.size());
    const std::size_t told = std::min(from.size(), PresentEntries::kKnownProjectiles);
    constexpr std::array<std::uint64_t, PresentEntries::kKnownProjectiles / 64> kNone{};
    const auto copied = copy_present_entries(from, to, projectile_present, known, told, same_count ? unchanged : kNone);
    std::copy(from.begin() + static_cast<std::ptrdiff_t>(told), from.end(),
              to.begin() + static_cast<std::ptrdiff_t>(told));
    return copied;
}

// The common sprites as the stream reads them: the records in use.
void copy_sprites_in_use(const sim::CommonSpriteRecords& from, sim::CommonSpriteRecords& to) {
    const std::size_t count = std::min(from.count, sim::CommonSpriteRecords::kCapacity);
    std::copy_n(from.records.begin(), count, to.records.begin());
    to.count = from.count;
}

// Visits the members of two environments the stream reads whole, side by
// side: all but the per-slot summaries and the scene tasks' children.
template <typename A, typename B, typename Visit>
void visit_environment_read(A& a, B& b, Visit&& visit) {
    auto& [health_bars, team_words_a, team_words_b, water_start, water_target, water_progress, water_coefficient,
           water_mark_row, environmental_progress, environmental_value, environmental_level, environmental_phase, mode,
           nuclear, actors, scene_tasks] = a;
    (void)actors;
    visit(health_bars, b.health_bars);
    visit(team_words_a, b.team_words_a);
    visit(team_words_b, b.team_words_b);
    visit(water_start, b.water_start);
    visit(water_target, b.water_target);
    visit(water_progress, b.water_progress);
    visit(water_coefficient, b.water_coefficient);
    visit(water_mark_row, b.water_mark_row);
    visit(environmental_progress, b.environmental_progress);
    visit(environmental_value, b.environmental_value);
    visit(environmental_level, b.environmental_level);
    visit(environmental_phase, b.environmental_phase);
    visit(mode, b.mode);
    visit(nuclear, b.nuclear);
    visit(scene_tasks.next_order, b.scene_tasks.next_order);
}

// The environment but its per-slot summaries, which only the presentation
// reads.
void copy_environment_for_digest(const Environment& from, Environment& to, PresentEntries* present) {
    visit_environment_read(from, to, [](const auto& member, auto& copy) { copy = member; });
    const auto& children = from.scene_tasks.children;
    if (present)
        present->scene_tasks = copy_present_entries(children, to.scene_tasks.children, scene_child_present,
                                                    present->scene_tasks);
    else
        copy_present_entries(children, to.scene_tasks.children, scene_child_present);
}

template <typename T>
bool same_member(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>, "compared byte for byte");
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
}

template <typename T>
bool same_member(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::is_trivially_copyable_v<T>, "compared byte for byte");
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(static_cast<const void*>(a.data()), static_cast<const void*>(b.data()),
                                     sizeof(T) * a.size()) == 0);
}

// The round's statistics hold integers and a text, which compare as the
// stream reads them; the statistics lines and the world objects hold
// integers alone, in records and lists of them.
bool same_member(const RoundStatistics& a, const RoundStatistics& b) { return a == b; }
bool same_member(const StatisticsLines& a, const StatisticsLines& b) { return a == b; }
bool same_member(const WorldObjects& a, const WorldObjects& b) { return a == b; }

// Whether the common sprites in use are the same, as the stream reads them.
bool same_sprites_in_use(const sim::CommonSpriteRecords& a, const sim::CommonSpriteRecords& b) {
    static_assert(std::is_trivially_copyable_v<sim::CommonSpriteRecord>, "compared byte for byte");
    const std::size_t count = std::min(a.count, sim::CommonSpriteRecords::kCapacity);
    return a.count == b.count &&
           std::memcmp(static_cast<const void*>(a.records.data()), static_cast<const void*>(b.records.data()),
                       sizeof(sim::CommonSpriteRecord) * count) == 0;
}

// Whether two environments are the same as the stream reads them: all but
// their per-slot summaries, and of their scene tasks those present in
// either.
bool same_environment_read(const Environment& a, const Environment& b) {
    bool same = true;
    visit_environment_read(a, b,
                           [&](const auto& member, const auto& other) { same = same && same_member(member, other); });
    if (!same) return false;
    const auto& children = a.scene_tasks.children;
    for (std::size_t i = 0; i < children.size(); ++i)
        if ((scene_child_present(children[i]) || scene_child_present(b.scene_tasks.children[i])) &&
            !same_member(children[i], b.scene_tasks.children[i]))
            return false;
    return true;
}

// Visits the seldom changed members of `a` and `b` side by side, in the
// order of their bits.
template <typename A, typename B, typename Visit>
void visit_seldom_changed(A& a, B& b, Visit&& visit) {
    visit(a.lead, b.lead);
    visit(a.cheats, b.cheats);
    visit(a.statistics, b.statistics);
    visit(a.commentary, b.commentary);
    visit(a.blast_notice, b.blast_notice);
    visit(a.countdown, b.countdown);
    visit(a.crates, b.crates);
    visit(a.actor_steps, b.actor_steps);
    visit(a.kelbo_selection_mode, b.kelbo_selection_mode);
    visit(a.selection_bias, b.selection_bias);
    visit(a.selection_counters, b.selection_counters);
    visit(a.ready_mask, b.ready_mask);
    visit(a.idle_cue_mode, b.idle_cue_mode);
    visit(a.banner_values, b.banner_values);
    visit(a.camera, b.camera);
    visit(a.deferred_constructors, b.deferred_constructors);
    visit(a.blasts_applied, b.blasts_applied);
    visit(a.statistics_lines, b.statistics_lines);
    visit(a.world, b.world);
}

// The match state but the computer player's search scratch, and but the
// parts in `unchanged`.
void copy_state_for_digest(const MatchState& from, MatchState& to, PresentEntries* present,
                           const StateParts& unchanged = {}) {
    const auto& [lead, cheats, turn, controller, environment, statistics, statistics_lines, commentary, root_hud,
                 draw_tasks, projectiles, graves, blast_notice, cpu, activity, round, countdown, crates, world,
                 actor_steps, presented_actors, kelbo_selection_mode, selection_bias, selection_counters, sprites,
                 indicators, ready_mask, idle_cue_mode, banner_values, camera, projectile_extents,
                 deferred_constructors, blasts_applied] = from;
    SeldomChanged bit = 1;
    visit_seldom_changed(from, to, [&](const auto& member, auto& copy) {
        if ((unchanged.members & bit) == 0) copy = member;
        bit <<= 1;
    });
    to.turn = turn;
    to.controller = controller;
    if ((unchanged.members & kEnvironmentRead) == 0) copy_environment_for_digest(environment, to.environment, present);
    to.root_hud = root_hud;
    to.draw_tasks = draw_tasks;
    if (present)
        present->projectiles =
            copy_occupied_projectiles(projectiles, to.projectiles, present->projectiles, unchanged.projectiles);
    else
        to.projectiles = projectiles;
    if (present)
        present->graves = copy_present_entries(graves, to.graves, grave_present, present->graves);
    else
        copy_present_entries(graves, to.graves, grave_present);
    copy_cpu_for_digest(cpu, to.cpu);
    to.activity = activity;
    to.round = round;
    to.presented_actors = presented_actors;
    if (!present)
        to.sprites = sprites;
    else if ((unchanged.members & kSpritesInUse) == 0)
        copy_sprites_in_use(sprites, to.sprites);
    to.indicators = indicators;
    to.projectile_extents = projectile_extents;
}

}  // namespace

void copy_tick_state_into(const MatchCore& core, MatchCore& to) {
    to.controls = core.controls;
    copy_tick_state_but_controls_into(core, to);
}

void copy_tick_state_but_controls_into(const MatchCore& core, MatchCore& to) {
    // A fresh table is copied whole; after that only the slots either table
    // uses differ, as between a tick's two tables.
    if (!to.actors) {
        to.actors = std::make_unique<sim::ActorTable>();
        copy_actor_table(*core.actors, *to.actors);
    } else {
        copy_actor_slots_into_far_table(*core.actors, *to.actors);
    }
    copy_tick_state_but_actors_and_controls_into(core, to);
}

void copy_tick_state_but_actors_and_controls_into(const MatchCore& core, MatchCore& to) {
    core.common_registry.copy_canonical_into(to.common_registry);
    copy_state_for_digest(core.state, to.state, nullptr);
    to.configuration = core.configuration;
    to.landscape_revision = core.landscape_revision;
}

namespace {

// The parts in which `a` and `b` differ; where `b` may be written, each
// is copied from `a` into it as it is found.
template <typename To>
StateParts compare_state_parts(const MatchState& a, To& b) {
    StateParts differing;
    SeldomChanged bit = 1;
    visit_seldom_changed(a, b, [&](const auto& member, auto& other) {
        if (!same_member(member, other)) {
            differing.members |= bit;
            if constexpr (!std::is_const_v<To>) other = member;
        }
        bit <<= 1;
    });
    KX_DCHECK(bit == kEnvironmentRead, "each seldom changed member has its bit");
    if (!same_environment_read(a.environment, b.environment)) {
        differing.members |= kEnvironmentRead;
        if constexpr (!std::is_const_v<To>) b.environment = a.environment;
    }
    if (!same_sprites_in_use(a.sprites, b.sprites)) {
        differing.members |= kSpritesInUse;
        if constexpr (!std::is_const_v<To>) b.sprites = a.sprites;
    }
    const std::size_t told = std::min(a.projectiles.size(), PresentEntries::kKnownProjectiles);
    if (a.projectiles.size() != b.projectiles.size()) {
        differing.projectiles = StateParts::every().projectiles;
        if constexpr (!std::is_const_v<To>) b.projectiles = a.projectiles;
        return differing;
    }
    for (std::size_t i = 0; i < told; ++i) {
        const MatchProjectile& x = a.projectiles[i];
        auto& y = b.projectiles[i];
        if (!projectile_present(x) && !projectile_present(y)) continue;
        if (same_member(x, y)) continue;
        differing.projectiles[i / 64] |= std::uint64_t{1} << (i % 64);
        if constexpr (!std::is_const_v<To>) y = x;
    }
    return differing;
}

}  // namespace

StateParts state_part_differences(const MatchState& a, const MatchState& b) { return compare_state_parts(a, b); }

StateParts follow_state_parts(const MatchState& from, MatchState& last) { return compare_state_parts(from, last); }

PresentEntries copy_tick_state_but_actors_and_controls_into(const MatchCore& core, MatchCore& to,
                                                            const PresentEntries& present,
                                                            const StateParts& unchanged) {
    PresentEntries copied = present;
    core.common_registry.copy_canonical_into(to.common_registry);
    copy_state_for_digest(core.state, to.state, &copied, unchanged);
    to.configuration = core.configuration;
    to.landscape_revision = core.landscape_revision;
    return copied;
}

PresentEntries PresentEntries::of(const MatchState& state) {
    PresentEntries present;
    note_present_entries(state.graves, grave_present, present.graves, state.graves.size());
    const auto& children = state.environment.scene_tasks.children;
    note_present_entries(children, scene_child_present, present.scene_tasks, children.size());
    note_present_entries(state.projectiles, projectile_present, present.projectiles,
                         std::min(state.projectiles.size(), kKnownProjectiles));
    return present;
}

}  // namespace kx::client::hotseat_match::engine
