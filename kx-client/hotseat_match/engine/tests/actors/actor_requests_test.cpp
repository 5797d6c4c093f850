/*
 * Checks how drain_actor_requests moves the messages and receipts waiting on the actors into a
 * RequestJournal. The tests post messages to slots 0 and 5 of a small table, drain it once or more
 * and compare the journal, the drained marks and what is left in the table. They cover a full
 * drain, a drain with receipts only, and refusals that stop part of the way.
 */
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "kx/sim/actor_messages.hpp"
#include "kx/sim/prepared_encoding.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

struct DrainFixture : ::testing::Test {
    // The table is built by its own initializer before this body runs, so it can be cleared and
    // filled here. registry stands before journal because the journal is made from it.
    DrainFixture() : registry(), journal(registry) {
        sim::ActorTable::clear(*table);
        testing::occupy(*table, 0);
        testing::occupy(*table, 5);
    }
    CommonRegistry registry;
    RequestJournal journal;
    std::unique_ptr<sim::ActorTable> table = std::make_unique<sim::ActorTable>();
    std::array<std::uint8_t, sim::kActorSlots> drained{};
};

TEST_F(DrainFixture, MovesMessagesAndReceiptsIntoTheJournal) {
    ASSERT_TRUE(sim::post_actor_message_9(*table, 5, 31));
    ASSERT_TRUE(sim::post_message(table->slots[5], 1059, 1, 6, 40));
    // The second word, 1, points at the slot's second message, the 1059 posted just above.
    table->slots[5].receipt_a = {1, 1, 1, 6, 40, 1, 60};
    ASSERT_TRUE(sim::post_actor_message_12(*table, 0));
    ASSERT_TRUE(drain_actor_requests(journal, *table, drained));
    ASSERT_EQ(journal.requests.size(), 3u);
    // Slot order wins over posting order: slot 0 was posted to last but comes first.
    EXPECT_EQ(journal.requests[0].owner, 0u);
    EXPECT_EQ(journal.requests[1].owner, 5u);
    EXPECT_EQ(journal.requests[2].payload, (std::array<std::uint32_t, 4>{1059, 1, 6, 40}));
    ASSERT_EQ(journal.health_receipts.size(), 1u);
    // The slot's message index 1 has become journal index 2, because slot 0's request lies ahead.
    // The words after it are carried over as they were.
    EXPECT_EQ(journal.health_receipts[0].words, (std::array<std::uint32_t, 8>{5, 0, 2, 1, 6, 40, 1, 60}));
    EXPECT_EQ(drained[0], 1);
    EXPECT_EQ(drained[5], 1);
    EXPECT_EQ(drained[1], 0);
    EXPECT_TRUE(journal.actor_receipts[5].empty());

    // The canonical words show 64 cleared entries and a count of 0.
    std::vector<std::uint8_t> out(sim::kControlBytesBound);
    ASSERT_TRUE(sim::encode_canonical(table->slots[5], out));
    // The offsets add up to 972. The loop covers a 4-byte count and 64 entries of 20 bytes, 1284
    // bytes in all.
    const std::size_t count_at = 8 + 8 + 552 + 24 + 380;
    for (std::size_t i = count_at; i < count_at + 4 + 64 * 20; ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(DrainFixture, EmptyQueueStillClearsReceipts) {
    table->slots[0].receipt_b[0] = 2;
    table->slots[0].receipt_a[0] = 0;
    ASSERT_TRUE(drain_actor_requests(journal, *table, drained));
    EXPECT_EQ(table->slots[0].receipt_b[0], 0u);
    EXPECT_EQ(drained[0], 1);
    // Slot 47 is not occupied, so it is not marked.
    EXPECT_EQ(drained[47], 0);
}

TEST_F(DrainFixture, FailuresNameTheirLabels) {
    table->slots[5].receipt_a = {1, 0, 1, 6, 40, 1, 60};  // index 0 with no message journaled
    ASSERT_TRUE(sim::post_actor_message_9(*table, 0, 1));
    auto index = drain_actor_requests(journal, *table, drained);
    ASSERT_FALSE(index);
    EXPECT_EQ(to_string(index.error()), "movement session: invalid match health receipt index");
    EXPECT_EQ(drained[0], 1);                     // slot 0 was drained before
    EXPECT_EQ(table->slots[5].receipt_a[0], 1u);  // slot 5 keeps its receipt
    // Slot 0's request is in the journal, and the table is as it was.
    ASSERT_EQ(journal.requests.size(), 1u);
    EXPECT_EQ(journal.requests[0].owner, 0u);
    EXPECT_EQ(table->slots[0].message_count(), 1u);
    EXPECT_EQ(table->slots[0].messages[0].present & 1u, 1u);

    // A new journal against the same table. Slot 0 comes before slot 5, so its cursor is reported
    // and not the bad receipt that slot 5 still holds.
    RequestJournal cursor_journal(registry);
    cursor_journal.actor_receipts[0] = {0, 1};
    auto cursor = drain_actor_requests(cursor_journal, *table, drained);
    ASSERT_FALSE(cursor);
    EXPECT_EQ(to_string(cursor.error()), "movement session: invalid match request receipt cursor");

    RequestJournal spent(registry);
    // An exhausted journal is refused first, although slot 5 would still fail as well.
    spent.exhausted = true;
    EXPECT_EQ(to_string(drain_actor_requests(spent, *table, drained).error()),
              "movement session: invalid match committed request budget");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
