/*
 * Pins the byte layout of the match snapshot: which field follows which, how wide a field is, and
 * which parts appear only behind a presence flag. The tests build a SampleMatch, change its core
 * in place where needed, project it into a ProjectionWriter and look fields up by name. The first
 * group projects the world objects alone; the rest project the whole match, with or without a
 * ReplayCache, and compare bytes and digests. Name lookups need a writer that records names, and a
 * projection is a snapshot, so it has to be taken again after an edit.
 */
#include "kx/client/hotseat_match/replay/match_state.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/replay/replay_cache.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

using kx::replay::ProjectionWriter;
using testing::field_after;
using testing::field_names;
using testing::find_field;
using testing::SampleMatch;
using testing::value_of;

// Recording is switched on because the callers look fields up by name. The world objects are
// written without the rest of the stream, so the last field here is the last scene task.
ProjectionWriter world_objects(const engine::MatchCore& core) {
    ProjectionWriter w(true);
    project_world_objects(w, core);
    return w;
}

// Without a cache the writer records names, so field lookups work on the result; with a cache it
// holds the same bytes but no fields, and only bytes() is useful.
ProjectionWriter projected(const SampleMatch& m, ReplayCache* cache = nullptr) {
    auto w = project_match_state(m.match(), cache);
    // The streamed w.error() is evaluated only when the expectation fails, so it is not read while
    // a value is held.
    EXPECT_TRUE(w.has_value()) << w.error();
    // A failed projection has already been reported, so an empty writer is returned instead of
    // dereferencing a missing value.
    return w ? std::move(*w) : ProjectionWriter(true);
}

// A live projectile with a plain body.
engine::MatchProjectile live_projectile(std::uint64_t serial) {
    // Liveness has to be set up here: a default-constructed MatchProjectile does not count as
    // live, and the 512-entry test relies on that.
    engine::MatchProjectile p;
    p.state = 0;
    p.serial = serial;
    engine::BallisticBody body;
    // 100 shifted up by 16 bits is 6,553,600, and the projection must give that raw value back for
    // x.
    body.x = 100 << 16;
    body.contact.present = 1;
    body.contact.remaining = 3;
    p.set_body(body);
    // Word 54 at -1 means there is no world object, so world.present is written as 0. The
    // sub-state test puts 2 here and gets world words instead.
    p.set(54, -1);
    return p;
}

// The first 512 entries keep a presence flag even when dead, which fixes their place in the
// stream. Entries from 512 on are written only while live.
TEST(WorldObjectBlocks, WritesTheFirst512EntriesAndOnlyLiveOnesBeyond) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    std::vector<engine::MatchProjectile>& table = m.core->state.projectiles;
    table.assign(600, engine::MatchProjectile{});
    ProjectionWriter w = world_objects(*m.core);
    std::size_t presence = 0;
    // This counts every projectile field, not just the flags. It comes to 512 because a dead entry
    // writes its flag and nothing else, and the bracket keeps projectile_sequence out of the
    // count.
    for (const auto& f : w.fields()) presence += f.name.starts_with("projectile[") ? 1 : 0;
    EXPECT_EQ(presence, 512u);
    // Entries 512 to 599 are all dead, so the water follows entry 511 directly.
    EXPECT_EQ(field_after(w, "projectile[511].present"), "water[0].bubble_phase");
    EXPECT_EQ(find_field(w, "projectile_sequence")->length, 8u);

    // Index 550 lies past the fixed range, so being live is the only reason it is written.
    table[550] = live_projectile(9);
    w = world_objects(*m.core);
    // The dead entries 512 to 549 are skipped, but the live one keeps its table index in its name
    // and is not renumbered to 512.
    EXPECT_EQ(field_after(w, "projectile[511].present"), "projectile[550].present");
    EXPECT_EQ(value_of(w, "projectile[550].present"), 1u);
    // The order field carries the serial, here 9.
    EXPECT_EQ(value_of(w, "projectile[550].order"), 9u);
    EXPECT_EQ(value_of(w, "projectile[550].world.present"), 0u);
    // A plain projectile ends with its body's state.
    EXPECT_EQ(field_after(w, "projectile[550].fire_spark.present"), "projectile[550].profile.velocity");
    EXPECT_EQ(value_of(w, "projectile[550].contact.present"), 1u);
    EXPECT_EQ(value_of(w, "projectile[550].contact.remaining"), 3u);
    EXPECT_EQ(value_of(w, "projectile[550].x"), std::uint64_t{100 << 16});
    EXPECT_EQ(field_after(w, "projectile[550].notice"), "water[0].bubble_phase");
}

// Four live copies get different sub-states: homing, mine and world object on 0, flame on 1,
// strike carrier on 2, animal on 3. A block can then be checked next to a neighbour whose flag is
// clear.
TEST(WorldObjectBlocks, WritesEachSubStateBehindItsFlag) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    std::vector<engine::MatchProjectile>& table = m.core->state.projectiles;
    table.assign(4, live_projectile(1));
    table[0].homing.armed = 1;
    table[0].mine = engine::MineFamilyState{};
    table[0].mine->fuse_ms = 3'000;
    table[0].set(54, 2);  // a world object of the third kind
    // Words 54 and 55 come out as world[0] and world[1], so 2 and 77 are expected there.
    table[0].words[55] = 77;
    table[1].flame = sim::FlameState{};
    table[2].carrier = engine::StrikeCarrier{};
    // payloads_left is projected as the carrier's word 4, which is where the 5 is looked for
    // below.
    table[2].carrier->payloads_left = 5;
    table[2].animation = engine::SpriteAnimation{3, 4};
    table[3].animal = std::array<std::int32_t, 3>{1, 2, 3};
    table[3].launch_effect = 12;
    const ProjectionWriter w = world_objects(*m.core);

    EXPECT_EQ(value_of(w, "projectile[0].world[0]"), 2u);
    EXPECT_EQ(value_of(w, "projectile[0].world[1]"), 77u);
    EXPECT_EQ(field_after(w, "projectile[0].mine.word9c"), "projectile[0].mine.profile.radius");
    EXPECT_EQ(value_of(w, "projectile[0].mine.fuse_ms"), 3'000u);
    EXPECT_EQ(field_after(w, "projectile[0].homing.present"), "projectile[0].homing.target_x");
    EXPECT_EQ(find_field(w, "projectile[0].homing.initialized")->length, 1u);
    // Entry 1 has no homing armed, so its flag is followed at once by the weapon, with no homing
    // target in between.
    EXPECT_EQ(field_after(w, "projectile[1].homing.present"), "projectile[1].weapon");
    // word9c is written with or without a mine. Entry 0 goes on to the mine's profile, while entry
    // 1 goes straight to the order.
    EXPECT_EQ(field_after(w, "projectile[1].mine.word9c"), "projectile[1].order");

    // A flame writes its 24 words and no body state.
    EXPECT_EQ(field_after(w, "projectile[1].fire_spark.present"), "projectile[1].flame.word[0]");
    EXPECT_EQ(field_after(w, "projectile[1].flame.word[23]"), "projectile[2].present");
    // A strike carrier: its sprite, its 17 words, no body state.
    EXPECT_EQ(field_after(w, "projectile[2].strike.sprite.present"), "projectile[2].strike.sprite.phase");
    EXPECT_EQ(value_of(w, "projectile[2].strike.carrier[4]"), 5u);
    EXPECT_EQ(field_after(w, "projectile[2].strike.carrier[16]"), "projectile[2].animal.present");
    // For a carrier the spark flag is the entry's last field, so the next entry begins where a
    // plain projectile would write its body.
    EXPECT_EQ(field_after(w, "projectile[2].fire_spark.present"), "projectile[3].present");
    // An animal.
    EXPECT_EQ(value_of(w, "projectile[3].animal.loop.cue"), 12u);
    // The rate is the third element of the animal array {1, 2, 3}, while the loop cue comes from
    // launch_effect.
    EXPECT_EQ(value_of(w, "projectile[3].animal.animation_rate"), 3u);
    EXPECT_EQ(field_after(w, "projectile[3].animal.animation_rate"), "projectile[3].dragon_ball.present");
}

// Empty graves and tasks still write a flag, so both ranges keep their length: 48 graves, then 96
// scene tasks.
TEST(WorldObjectBlocks, WritesGravesAndSceneTasksOverTheirFixedRanges) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    engine::MatchState& s = m.core->state;
    s.graves.fill(engine::MatchGrave{});
    // These edits turn entry 3 into a written grave. A grave left at its default gives only its
    // one-byte flag, as grave[0] shows.
    s.graves[3].body.contact.present = 0;
    s.graves[3].team = 2;
    s.environment.scene_tasks = engine::SceneTasks{};
    s.environment.scene_tasks.next_order = 40;
    // State 0 is expected to come out as kind 22 and state 2 as kind 24. The other children keep
    // their default and write only a zero flag.
    s.environment.scene_tasks.children[0].state = 0;
    s.environment.scene_tasks.children[1].state = 2;
    s.environment.scene_tasks.children[1].text = {'-', '2', '5'};
    s.environment.scene_tasks.children[1].value = 25;
    const ProjectionWriter w = world_objects(*m.core);

    EXPECT_EQ(find_field(w, "grave[0].present")->length, 1u);
    EXPECT_EQ(field_after(w, "grave[0].present"), "grave[1].present");
    EXPECT_EQ(field_after(w, "grave[3].present"), "grave[3].body.profile.velocity");
    EXPECT_EQ(value_of(w, "grave[3].team"), 2u);
    EXPECT_EQ(field_after(w, "grave[3].phase"), "grave[4].present");
    EXPECT_EQ(field_after(w, "grave[47].present"), "environment.scene_tasks.next_order");
    EXPECT_EQ(value_of(w, "environment.scene_tasks.next_order"), 40u);
    EXPECT_EQ(value_of(w, "environment.scene_tasks[0].kind"), 22u);
    EXPECT_EQ(field_after(w, "environment.scene_tasks[0].resource"), "environment.scene_tasks[1].present");
    EXPECT_EQ(value_of(w, "environment.scene_tasks[1].kind"), 24u);
    // The text takes 16 bytes although only three characters are set, so its length cannot move
    // the fields behind it.
    EXPECT_EQ(find_field(w, "environment.scene_tasks[1].text")->length, 16u);
    EXPECT_EQ(value_of(w, "environment.scene_tasks[1].rank"), 25u);
    EXPECT_EQ(value_of(w, "environment.scene_tasks[95].present"), 0u);
    EXPECT_EQ(w.fields().back().name, "environment.scene_tasks[95].present");
}

// The cache may only save work: its bytes must equal those of an uncached projection, although it
// records no names.
TEST(MatchStateProjection, RecordingAndTheCacheGiveTheSameBytes) {
    const SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    const ProjectionWriter named = projected(m);
    auto cache = ReplayCache::create(m.match()).value();
    const ProjectionWriter fast = projected(m, &cache);
    EXPECT_EQ(fast.bytes(), named.bytes());
    EXPECT_TRUE(fast.fields().empty());
    // The hint is set to the exact final size and the bytes must not change, so it can affect only
    // how the output is built.
    cache.size_hint = fast.bytes().size();
    EXPECT_EQ(projected(m, &cache).bytes(), named.bytes());
    // Two cached projections have run and the count is still 1, so the second one reused the
    // stored result.
    EXPECT_EQ(cache.computed(), 1u);
    // A changed configuration misses the cache, which then writes the new one.
    ReplayMatch changed = m.match();
    // One flipped bit in the constructor has to count as another configuration. The cache must
    // compute again, taking the count from 1 to 2, instead of returning the earlier result.
    changed.configuration.constructor[0] ^= 1;
    changed.provenance ^= 1;
    const ProjectionWriter renamed = project_match_state(changed).value();
    EXPECT_NE(renamed.bytes(), named.bytes());
    EXPECT_EQ(project_match_state(changed, &cache)->bytes(), renamed.bytes());
    EXPECT_EQ(cache.computed(), 2u);
    // Going back to the first match after the changed one must not return the changed
    // configuration.
    EXPECT_EQ(projected(m, &cache).bytes(), named.bytes());

    // The stream as a whole: "KXHS" 37, every byte named once, in order.
    EXPECT_EQ(std::string(named.bytes().begin(), named.bytes().begin() + 4), "KXHS");
    EXPECT_EQ(value_of(named, "schema.version"), 37u);
    // The running end is the sum of the lengths so far. A field that starts elsewhere leaves a gap
    // or an overlap, and the check after the loop catches unnamed bytes at the tail.
    std::uint64_t end = 0;
    for (const auto& f : named.fields()) {
        ASSERT_EQ(f.offset, end) << f.name;
        end += f.length;
    }
    EXPECT_EQ(end, named.bytes().size());
    // The blocks in their order.
    const std::vector<std::string> names = field_names(named);
    // A name that is not found yields names.size(), which is larger than every real position.
    const auto at = [&](const std::string& name) { return std::ranges::find(names, name) - names.begin(); };
    const std::vector<std::string> order{"cpu.word_count",
                                         "statistics.word_count",
                                         "manual_selection.locked",
                                         "draw_tasks.word_count",
                                         "common_registry.word_count",
                                         "controls.actor_draw[0].word[0]",
                                         "environment.water_start",
                                         "root_hud.word_count",
                                         "environment.controller.inactivity",
                                         "profile",
                                         "actor[0].strike.direction2b8",
                                         "configuration.digest",
                                         "config.cpu.present",
                                         "movement.schema",
                                         "terrain.width",
                                         "turn.phase",
                                         "shooting[0].phase",
                                         "ammo[0][0]",
                                         "mine.deck.available_len",
                                         "world.configuration[0]",
                                         "world.registry[0]",
                                         "fire.live_flames",
                                         "projectile_sequence",
                                         "water[0].bubble_phase",
                                         "turn.retreat_bound",
                                         "inventory.retired164[47].present"};
    // A missing name fails when it stands on the left, since names.size() is not less than
    // anything here. The last name never stands on the left, so the check after the loop covers
    // it.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_LT(at(order[i]), at(order[i + 1])) << order[i] << " before " << order[i + 1];
    EXPECT_EQ(names.back(), "inventory.retired164[47].present");
    EXPECT_EQ(value_of(named, "statistics.word_count"), 640u);
    EXPECT_EQ(value_of(named, "seed"), std::uint64_t{m.match().seed});
    // The stream holds the provenance plus one, so a provenance of 0 is written as 1.
    EXPECT_EQ(value_of(named, "seed.provenance"), std::uint64_t{m.match().provenance} + 1);
    // The digest in the replay header and the one inside the stream must agree, so the header's
    // bytes are compared at the field's own offset.
    const kx::replay::ReplayHeader header = replay_header(m.match()).value();
    EXPECT_TRUE(std::equal(
        header.configuration_digest.begin(), header.configuration_digest.end(),
        named.bytes().begin() + static_cast<std::ptrdiff_t>(find_field(named, "configuration.digest")->offset)));
}

TEST(MatchStateProjection, WritesEmptySlotsTurnsAndTerrainInTheirFixedPlaces) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    engine::MatchCore& core = *m.core;
    // The zero checks on slot 47 below mean something only if the sample leaves that slot empty.
    ASSERT_TRUE(core.actors->slots[47].empty());
    // With no active owner the stored team 3 and kelbo 2 are leftovers, and the stream must show 0
    // for both.
    core.state.turn.active_owner = 0;
    core.state.turn.active_team = 3;
    core.state.turn.active_kelbo = 2;
    // Only 3 and 1 deck entries are in use, yet both lists are written out to index 15. The
    // lengths tell a reader how many count.
    core.state.world.mine_deck.available_len = 3;
    core.state.world.mine_deck.dealt_len = 1;
    // An empty plane clears the cluster flag, and the stream then goes to terrain.scalar instead
    // of the material width.
    core.terrain.indexed.clear();
    ProjectionWriter w = projected(m);

    EXPECT_EQ(find_field(w, "controls.actor_draw[47].word[7]")->length, 4u);
    EXPECT_EQ(value_of(w, "controls.target[47].present"), 0u);
    EXPECT_EQ(value_of(w, "controls.target[47].x"), 0u);
    // The empty slot still writes its zero x and y, so the field after its target stays the same.
    EXPECT_EQ(field_after(w, "controls.target[47].y"), "configuration.digest");
    EXPECT_EQ(value_of(w, "turn.active"), 0u);
    EXPECT_EQ(value_of(w, "turn.team"), 0u);
    EXPECT_EQ(value_of(w, "turn.kelbo"), 0u);
    EXPECT_EQ(value_of(w, "terrain.cluster.present"), 0u);
    EXPECT_EQ(field_after(w, "terrain.cluster.present"), "terrain.scalar");
    EXPECT_EQ(value_of(w, "mine.deck.available_len"), 3u);
    EXPECT_NE(find_field(w, "mine.deck.available[15]"), nullptr);
    EXPECT_EQ(field_after(w, "mine.deck.dealt[15]"), "world.configuration[0]");
    // The index ranges are part of the layout: 449 configuration words (0 to 448), then 149
    // registry words (0 to 148).
    EXPECT_EQ(field_after(w, "world.configuration[448]"), "world.registry[0]");
    EXPECT_EQ(field_after(w, "world.registry[148]"), "registry.pending278");
    EXPECT_EQ(field_after(w, "registry.focus[12][4]"), "fire.live_flames");

    // Only the owner changes here. Team 3, stored earlier but hidden, must now appear.
    core.state.turn.active_owner = 1;
    core.terrain.indexed.assign(16, 7);
    // The earlier writer holds the old bytes, so the match is projected again to pick up the
    // edits.
    w = projected(m);
    EXPECT_EQ(value_of(w, "turn.team"), 3u);
    EXPECT_EQ(value_of(w, "terrain.cluster.present"), 1u);
    EXPECT_EQ(field_after(w, "terrain.cluster.present"), "terrain.material.width");
    EXPECT_EQ(value_of(w, "terrain.indexed_length"), 16u);
    // The digest is checked byte by byte at its offset against a SHA-256 of the 16 plane bytes
    // computed here.
    const auto* digest = find_field(w, "terrain.indexed.sha256");
    const base::Sha256Digest expected = base::Sha256::digest(core.terrain.indexed);
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), w.bytes().begin() + static_cast<std::ptrdiff_t>(digest->offset)));
}

// A weapon's delay is kept and projected under its own weapon slot: slot w
// at index w - 1, slot 0 and slot 48 with none.
TEST(MatchStateProjection, WritesEachDelayUnderItsWeaponSlot) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    // The team is the second index in the projected name, so these values appear as
    // inventory.delay[slot][1].
    auto& delays = m.core->controls.teams[1].weapon_delays;
    delays.fill(0);
    delays[5 - 1] = 3;   // the Grenade
    delays[47 - 1] = 2;  // the last delayed slot
    const ProjectionWriter w = projected(m);
    EXPECT_EQ(value_of(w, "inventory.delay[5][1]"), 3u);
    // Slot 5 is stored at index 4. If the index were projected as the slot, the 3 would show up
    // here.
    EXPECT_EQ(value_of(w, "inventory.delay[4][1]"), 0u);
    EXPECT_EQ(value_of(w, "inventory.delay[47][1]"), 2u);
    // Slots 0 and 48 have no stored delay but still have a field, which must read 0.
    EXPECT_EQ(value_of(w, "inventory.delay[0][1]"), 0u);
    EXPECT_EQ(value_of(w, "inventory.delay[48][1]"), 0u);
}

TEST(MatchStateProjection, RefusesAStreamPastTwoMebibytes) {
    // The limit is inclusive: 2 * 1024 * 1024 = 2,097,152 bytes pass and one more is refused.
    EXPECT_TRUE(check_snapshot_limit(2'097'152).has_value());
    EXPECT_EQ(check_snapshot_limit(2'097'153).error(), "The match snapshot exceeds the replay limit.");
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    // The size is taken before the projectiles are added, to show that the unedited match fits and
    // that the refusal comes from them.
    const std::size_t before = projected(m).bytes().size();
    // Each plain live projectile takes some 300 bytes.
    m.core->state.projectiles.assign(8'000, live_projectile(1));
    // 8,000 entries at some 300 bytes come to about 2,400,000 bytes. Being live, those past index
    // 511 are written too.
    EXPECT_EQ(project_match_state(m.match()).error(), "The match snapshot exceeds the replay limit.");
    // Creating a cache for the oversized match succeeds; the limit applies when the stream is
    // projected, on the cached path as well.
    auto cache = ReplayCache::create(m.match()).value();
    EXPECT_EQ(project_match_state(m.match(), &cache).error(), "The match snapshot exceeds the replay limit.");
    EXPECT_LT(before, 2'097'152u);
}

// The cache resumes a rehash from the first changed stretch of the plane;
// every digest it gives is still SHA-256 of the whole plane as it stands.
TEST(MatchStateProjection, CachedPlaneDigestFollowsEveryChange) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    auto cache = ReplayCache::create(m.match()).value();
    std::vector<std::uint8_t>& plane = m.core->terrain.indexed;
    // 99,081 bytes make three full stretches of 32 KiB and a partial one of 777 bytes, so edits
    // can hit both kinds.
    plane.assign(3 * 32 * 1024 + 777, 0);
    // i * 7 alone repeats every 256 bytes. The i >> 9 term makes the stretches differ, starting
    // with 0, 64, 128 and 192, so a digest built from the wrong stretch would not match.
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    const auto digest_now = [&] {
        // The edits go straight into the vector, so the revision is raised by hand to mark the
        // landscape as changed before the header is requested.
        ++m.core->landscape_revision;
        return cache.cached_replay_header(m.match()).value().plane_digest.value();
    };
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
    struct Edit {
        std::size_t at;
        std::uint8_t value;
    };
    // The first byte, a stretch's last and the next one's first, the middle,
    // the very last byte of the partial stretch, and two at once.
    for (const std::vector<Edit>& edits :
         std::vector<std::vector<Edit>>{{{0, 1}},
                                        {{32 * 1024 - 1, 2}},
                                        {{32 * 1024, 3}},
                                        {{50'000, 4}},
                                        {{plane.size() - 1, 5}},
                                        {{70'000, 6}, {10, 7}}}) {
        // Edits pile up from case to case. In the last case 70,000 lies in the third stretch and
        // 10 in the first, so rehashing has to start at the lower one even though it is listed
        // second.
        for (const Edit& e : edits) plane[e.at] = e.value;
        EXPECT_EQ(digest_now(), base::Sha256::digest(plane)) << edits.front().at;
    }
    // The later edit of the last pair undone alone, a new revision with the
    // same bytes, an edit undone, and a plane of another size.
    plane[70'000] = static_cast<std::uint8_t>(70'000 * 7 + (70'000 >> 9));
    // The formula gives byte 70,000 its first value, 152, again, while the edit at 10 stays. Only
    // the third stretch differs from the last digest.
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
    // Nothing is edited between these two calls; only the revision goes up, and the digest must
    // stay right.
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
    // The first byte began as 0 and has been 1 since the first case, so this undoes that edit.
    plane[0] = 0;
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
    // The plane now ends 7,232 bytes into the second stretch, so anything kept for the longer
    // plane past that stretch's start no longer fits.
    plane.resize(40'000);
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
    // XOR with 0xff changes the last byte whatever it holds, so this edit cannot leave the plane
    // as it was.
    plane[39'999] ^= 0xff;
    EXPECT_EQ(digest_now(), base::Sha256::digest(plane));
}

}  // namespace
}  // namespace kx::client::hotseat_match::replay
