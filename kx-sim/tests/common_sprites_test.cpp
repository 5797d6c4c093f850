/*
 * Checks the bounded list of sprite records and the emitters that fill it. An emitter adds a share
 * of a sprite to its accumulator each tick, and the whole sprites due become records; advance then
 * moves and ages the records and removes the expired ones. The caller passes in the random state
 * and gets it back changed, so the tests check the number of draws as closely as the records.
 */
#include "kx/sim/common_sprites.hpp"

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// The tag goes into sprite, so a record can still be recognised after a removal has moved it to
// another slot.
CommonSpriteRecord aged(std::int32_t tag, std::int32_t age, std::int32_t lifetime, std::int32_t rate) {
    CommonSpriteRecord r;
    r.sprite = tag;
    r.age = age;
    r.lifetime = lifetime;
    r.age_rate = rate;
    return r;
}

TEST(CommonSprites, AdvanceMovesAndAgesEveryRecord) {
    CommonSpriteRecords list;
    CommonSpriteRecord r = aged(1, 0, 10 * 65536, 65536);
    r.x = 100;
    r.vx = 5;
    r.ax = 1;
    r.y = -7;
    r.vy = -2;
    r.ay = -1;
    list.push(r);
    // The pair holds the records removed and the records examined. Position takes the old velocity
    // before the acceleration is added: x becomes 100 + 5 = 105, and only then does vx become 6.
    EXPECT_EQ(list.advance(), (SpriteAdvance{0, 1}));
    EXPECT_EQ(list.records[0].x, 105);
    EXPECT_EQ(list.records[0].vx, 6);
    EXPECT_EQ(list.records[0].y, -9);
    EXPECT_EQ(list.records[0].vy, -3);
    EXPECT_EQ(list.records[0].age, 65536);
    // Wrapping adds, never signed overflow.
    list.records[0].x = INT32_MAX;
    list.records[0].vx = 1;
    list.advance();
    EXPECT_EQ(list.records[0].x, INT32_MIN);
}

TEST(CommonSprites, LifetimeAndAgeRate) {
    CommonSpriteRecords list;
    list.push(aged(1, 0, 100, 0));    // never expires
    list.push(aged(2, 99, 100, 0));   // below its lifetime forever
    list.push(aged(3, 90, 100, 10));  // reaches it on the next advance
    // Ageing comes before the lifetime test, so 90 + 10 = 100 removes the third record within this
    // same call.
    EXPECT_EQ(list.advance(), (SpriteAdvance{1, 3}));
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.records[0].sprite, 1);
    EXPECT_EQ(list.records[1].sprite, 2);
    for (int i = 0; i < 100; ++i) list.advance();
    EXPECT_EQ(list.count, 2u);
    // A record whose age already equals its lifetime goes at the next advance.
    list.push(aged(4, 100, 100, 0));
    EXPECT_EQ(list.advance(), (SpriteAdvance{1, 3}));
    EXPECT_EQ(list.count, 2u);
}

TEST(CommonSprites, RemovalMovesTheLastRecordIntoTheGap) {
    CommonSpriteRecords list;
    for (int tag = 1; tag <= 5; ++tag) list.push(aged(tag, 0, tag == 3 ? 1 : 1000, 1));
    EXPECT_EQ(list.advance(), (SpriteAdvance{1, 5}));
    ASSERT_EQ(list.count, 4u);
    EXPECT_EQ(list.records[0].sprite, 1);
    EXPECT_EQ(list.records[1].sprite, 2);
    EXPECT_EQ(list.records[2].sprite, 5);
    EXPECT_EQ(list.records[3].sprite, 4);

    // The moved record is examined again: two expired records at the end and
    // in the middle all go in one pass.
    CommonSpriteRecords both;
    both.push(aged(1, 0, 1, 1));
    both.push(aged(2, 0, 1000, 1));
    both.push(aged(3, 0, 1, 1));
    // Slot 0 loses record 1 and receives 3, which expires as well and is replaced by 2, so three
    // records are examined while the list shrinks to one.
    EXPECT_EQ(both.advance(), (SpriteAdvance{2, 3}));
    ASSERT_EQ(both.count, 1u);
    EXPECT_EQ(both.records[0].sprite, 2);
}

TEST(CommonSprites, ListBoundDropsThe65thRecord) {
    CommonSpriteRecords list;
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(list.push(aged(i, 0, 10, 0)));
    EXPECT_FALSE(list.push(aged(64, 0, 10, 0)));
    EXPECT_EQ(list.count, 64u);
    EXPECT_EQ(list.records[63].sprite, 63);
}

TEST(CommonSprites, EmitterAccumulates) {
    SpriteEmitter e;
    e.value = 25;  // exactly one sprite a tick in the journal form
    EXPECT_EQ(accumulate_emitter(e, kJournalEmitterDivisor), 1);
    EXPECT_EQ(e.accumulator, 0);
    e.value = 100;  // half a sprite a tick in the record form
    EXPECT_EQ(accumulate_emitter(e, kRecordEmitterDivisor), 0);
    // The accumulator is 16.16 fixed point: the second call brings it to 0x10000, which yields one
    // sprite and leaves 0.
    EXPECT_EQ(e.accumulator, 0x8000);
    EXPECT_EQ(accumulate_emitter(e, kRecordEmitterDivisor), 1);
    EXPECT_EQ(e.accumulator, 0);
    e.value = 600;
    EXPECT_EQ(accumulate_emitter(e, kRecordEmitterDivisor), 3);
    e.value = -200;  // truncating signed division; nothing is due
    EXPECT_EQ(accumulate_emitter(e, kRecordEmitterDivisor), 0);
    // The debt is kept, not cleared to zero, so later positive values have to work it off first.
    EXPECT_EQ(e.accumulator, -0x10000);
}

TEST(CommonSprites, TrailRecordsDrawTwicePerSprite) {
    SpriteEmitter e;
    e.value = 400;  // two sprites
    e.x = 10 << 16;
    e.y = 20 << 16;
    e.lifetime = 50;
    e.sprite = 7;
    CommonSpriteRecords list;
    std::uint32_t random = 1234;
    ASSERT_TRUE(append_trail_records(e, list, random));
    ASSERT_EQ(list.count, 2u);
    const std::uint32_t s1 = lcg_advance(1234), s2 = lcg_advance(s1);
    const CommonSpriteRecord& r = list.records[0];
    // Word 5 takes the first draw and word 4 the second, each brought into -32768..32767; swapping
    // them would change the result for a given seed. The lifetime becomes 50 * 5242 / 100 = 2621.
    EXPECT_EQ(r.words(), (std::array<std::int32_t, 12>{
                             0x60000, 10 << 16, 20 << 16, 0, static_cast<std::int32_t>(s2 & 0xFFFF) - 32768,
                             static_cast<std::int32_t>(s1 & 0xFFFF) - 32768, 0, 0, 0, 65536, 50 * 5242 / 100, 7}));
    EXPECT_EQ(random, lcg_advance(lcg_advance(s2)));

    // A full list keeps the draws.
    CommonSpriteRecords full;
    for (int i = 0; i < 64; ++i) full.push(aged(i, 0, 10, 0));
    std::uint32_t r2 = 1234;
    // Two whole sprites left the accumulator at zero, so two are due again and four draws follow
    // although no record fits.
    ASSERT_TRUE(append_trail_records(e, full, r2));
    EXPECT_EQ(r2, lcg_advance(lcg_advance(lcg_advance(lcg_advance(1234)))));
    EXPECT_EQ(full.count, 64u);
}

TEST(CommonSprites, TrailLifetimeOutOfRangeChangesNothing) {
    // 409668 is the largest lifetime whose product with 5242 fits a signed 32-bit word; 409669 *
    // 5242 = 2147484898 does not. The refusal comes before the accumulator, the random state or
    // the list changes.
    for (std::int32_t lifetime : {-1, INT32_MAX / 5242 + 1}) {
        SpriteEmitter e;
        e.value = 400;
        e.lifetime = lifetime;
        CommonSpriteRecords list;
        std::uint32_t random = 99;
        auto r = append_trail_records(e, list, random);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "The animal trail lifetime has no admitted nonnegative bounded packet.");
        EXPECT_EQ(e.accumulator, 0);
        EXPECT_EQ(random, 99u);
        EXPECT_EQ(list.count, 0u);
    }
    SpriteEmitter edge;
    edge.lifetime = INT32_MAX / 5242;
    CommonSpriteRecords list;
    std::uint32_t random = 0;
    EXPECT_TRUE(append_trail_records(edge, list, random));
}

}  // namespace
}  // namespace kx::sim
