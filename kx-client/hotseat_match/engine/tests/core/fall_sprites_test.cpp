/*
 * The tests drive the request journal through journal_fall_sprites, which turns pairs of fall
 * sprite requests, merged with directly journalled sprite records, into entries of a common sprite
 * list. The journal keeps one cursor for requests and one for sprite records, so repeated calls
 * carry on where the last one stopped, and a failed call leaves both where they were. The later
 * tests cover two users of the same journal: queue_common_sprite, which drains it before it
 * appends, and emit_trail_scene_children, which ties random draws to accepted scene children.
 */
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_random.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;

// Adds two adjacent requests for one slot, so each call moves the request cursor by two once the
// pair is consumed.
void fall_pair(RequestJournal& journal, std::uint64_t slot, std::uint32_t x, std::uint32_t resource = 663,
               std::uint32_t lifetime = 100) {
    journal.requests.push_back(JournalRequest{slot, {kFallSpriteRequest, x, 7, resource}});
    journal.requests.push_back(JournalRequest{slot, {kFallSpriteParameters, 0xC0000, lifetime, 5}});
}

// The sprite number serves as a marker that shows where a record ended up in the output list.
sim::CommonSpriteRecord tagged(std::int32_t sprite) {
    sim::CommonSpriteRecord r;
    r.sprite = sprite;
    r.lifetime = 1000;
    return r;
}

// Runs the conversion into a fresh list and returns the error text, or "ok". It also expects the
// list to stay empty, so it suits only calls that should append nothing.
std::string failure(RequestJournal& journal, bool final = false) {
    sim::CommonSpriteRecords records;
    const auto r = journal_fall_sprites(journal, records, final);
    EXPECT_EQ(records.count, 0u);
    return r ? std::string("ok") : to_string(r.error());
}

TEST(FallSprites, PairsBecomeRecordsInJournalOrder) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    journal_sprite_record(journal, tagged(1));                    // before any request
    journal.requests.push_back(JournalRequest{3, {9, 0, 0, 0}});  // other kinds are skipped
    fall_pair(journal, 4, 0x10000, 664);
    journal_sprite_record(journal, tagged(2));  // after the first pair
    fall_pair(journal, 5, 0x20000);
    sim::CommonSpriteRecords records;
    const auto appended = journal_fall_sprites(journal, records, false);
    ASSERT_TRUE(appended.has_value());
    // Two tagged records and two pairs make four; the request of kind 9 adds nothing.
    EXPECT_EQ(*appended, 4u);
    ASSERT_EQ(records.count, 4u);
    EXPECT_EQ(records.records[0].sprite, 1);
    // The two halves are interleaved: 0xC0000 from the parameters comes first, then x and 7 from
    // the request, and at the end lifetime 100 and 5 from the parameters, followed by resource 664
    // from the request.
    EXPECT_EQ(records.records[1].words(),
              (std::array<std::int32_t, 12>{0xC0000, 0x10000, 7, 0, 0, 0, 0, 0, 0, 100, 5, 664}));
    EXPECT_EQ(records.records[2].sprite, 2);
    EXPECT_EQ(records.records[3].x, 0x20000);

    // A second call starts from the saved cursors.
    EXPECT_EQ(*journal_fall_sprites(journal, records, false), 0u);
    fall_pair(journal, 6, 0x30000);
    EXPECT_EQ(*journal_fall_sprites(journal, records, true), 1u);
    EXPECT_EQ(records.count, 5u);
}

TEST(FallSprites, AHalfPairWaitsUnlessFinal) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    journal.requests.push_back(JournalRequest{4, {kFallSpriteRequest, 1, 2, 665}});
    sim::CommonSpriteRecords records;
    // Without the final flag a lone first half is no error. The cursor stays on it, so a later
    // call reads it again together with its partner.
    EXPECT_EQ(*journal_fall_sprites(journal, records, false), 0u);
    EXPECT_EQ(journal.fall_sprite_cursor, 0u);
    EXPECT_EQ(failure(journal, true), "movement session: invalid truncated fall sprite pair");
    journal.requests.push_back(JournalRequest{4, {kFallSpriteParameters, 0xC0000, 3, 4}});
    // The refused final call did not consume the first half either, so the pair completes here.
    EXPECT_EQ(*journal_fall_sprites(journal, records, true), 1u);
}

TEST(FallSprites, MalformedPairs) {
    CommonRegistry registry;
    struct Case {
        std::vector<JournalRequest> requests;
        std::string text;
    };
    // Resources 662 and 666 lie just outside the accepted 663 to 665. In the fifth case the second
    // half has slot 48, which also differs from slot 4, yet the slot error is reported: the range
    // check comes before the comparison of the two slots.
    const std::vector<Case> cases = {
        {{{48, {23, 0, 0, 663}}, {48, {24, 0xC0000, 0, 0}}}, "fall sprite actor slot"},
        {{{4, {23, 0, 0, 662}}, {4, {24, 0xC0000, 0, 0}}}, "fall sprite resource"},
        {{{4, {23, 0, 0, 666}}, {4, {24, 0xC0000, 0, 0}}}, "fall sprite resource"},
        {{{4, {23, 0, 0, 663}}, {4, {9, 0xC0000, 0, 0}}}, "fall sprite pair adjacency"},
        {{{4, {23, 0, 0, 663}}, {48, {24, 0xC0000, 0, 0}}}, "fall sprite actor slot"},
        {{{4, {23, 0, 0, 663}}, {5, {24, 0xC0000, 0, 0}}}, "fall sprite pair actor"},
        {{{4, {23, 0, 0, 663}}, {4, {24, 0x60000, 0, 0}}}, "fall sprite order"},
        {{{4, {24, 0xC0000, 0, 0}}}, "orphan fall sprite parameters"},
    };
    for (const auto& c : cases) {
        RequestJournal journal(registry);
        // This valid record stands ahead of the bad requests. If the conversion committed work
        // step by step, the record would show up in the list or move its cursor.
        journal_sprite_record(journal, tagged(1));
        journal.requests = c.requests;
        EXPECT_EQ(failure(journal), "movement session: invalid " + c.text);
        EXPECT_EQ(journal.fall_sprite_cursor, 0u);
        EXPECT_EQ(journal.sprite_record_cursor, 0u);
    }
    RequestJournal exhausted(registry);
    exhausted.exhausted = true;
    EXPECT_EQ(failure(exhausted), "movement session: invalid match committed request budget");
    RequestJournal stored(registry);
    stored.stored_error = "earlier failure";
    EXPECT_EQ(failure(stored), "movement session: invalid earlier failure");
    RequestJournal cursor(registry);
    // The journal has no requests, so a cursor of 1 points past the end and is refused.
    cursor.fall_sprite_cursor = 1;
    EXPECT_EQ(failure(cursor), "movement session: invalid fall sprite journal cursor");
}

TEST(FallSprites, AFullListConsumesWithoutRecords) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    fall_pair(journal, 1, 5);
    journal_sprite_record(journal, tagged(3));
    sim::CommonSpriteRecords records;
    // 64 records fill the list.
    for (int i = 0; i < 64; ++i) records.push(tagged(0));
    // With no room the pair and the record are still consumed: the result counts zero appended,
    // while the cursors pass two requests and one record. They will not appear later when space is
    // free.
    EXPECT_EQ(*journal_fall_sprites(journal, records, true), 0u);
    EXPECT_EQ(journal.fall_sprite_cursor, 2u);
    EXPECT_EQ(journal.sprite_record_cursor, 1u);
}

TEST(FallSprites, QueueDrainsConvertsAndAppends) {
    auto core = MatchCore::create(make_teams({1, 1}));
    CommonRegistry registry;
    RequestJournal journal(registry);
    fall_pair(journal, 0, 5);
    sim::CommonSpriteRecords records;
    // The pending pair is converted first, so the queued sprite lands behind it at index 1.
    const auto stored = queue_common_sprite(journal, *core->actors, records, tagged(9));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(*stored);
    ASSERT_EQ(records.count, 2u);
    EXPECT_EQ(records.records[1].sprite, 9);
    // Two records plus 62 reach the capacity of 64. A full list gives a false value, not an error.
    for (int i = 0; i < 62; ++i) records.push(tagged(0));
    EXPECT_FALSE(*queue_common_sprite(journal, *core->actors, records, tagged(9)));
}

TEST(FallSprites, TrailSceneChildrenDrawOncePerSprite) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->actors->shared[sim::shared_word::kMatchRandom] = 42;
    CommonRegistry registry;
    RequestJournal journal(registry);
    sim::SpriteEmitter emitter;
    emitter.value = 50;  // two a tick
    emitter.x = 0x10000;
    emitter.y = 0x20000;
    SceneTasks scene;
    ASSERT_TRUE(emit_trail_scene_children(emitter, scene, *core->actors, journal));
    // Each child takes one draw, and the shared word must end on the second. The sprite is 666
    // plus the remainder of the draw's high half divided by 3, so it lies between 666 and 668.
    const std::uint32_t first = sim::lcg_advance(42), second = sim::lcg_advance(first);
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], second);
    EXPECT_EQ(scene.children[0].sprite, static_cast<std::int32_t>(665 + (first >> 16) % 3 + 1));
    EXPECT_EQ(scene.children[1].sprite, static_cast<std::int32_t>(665 + (second >> 16) % 3 + 1));
    EXPECT_EQ(journal.task_events.size(), 2u);

    // A refused scene child takes its draws and the emitter's share back.
    journal.exhausted = true;
    const std::uint32_t before = core->actors->shared[sim::shared_word::kMatchRandom];
    EXPECT_FALSE(emit_trail_scene_children(emitter, scene, *core->actors, journal));
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], before);
    EXPECT_EQ(emitter.accumulator, 0);
    EXPECT_EQ(journal.task_events.size(), 2u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
