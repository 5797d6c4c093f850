/*
 * Checks a journal that gathers registry changes, events and requests apart from the match, and
 * the limits at which it refuses more. A journal starts from a registry, takes edits on its own
 * side and hands them back through a commit. Before a list grows, the budget check weighs the
 * bytes used, that list's entry bound and the exhausted flag, which the intake of actor messages
 * sets when a request no longer fits. The last test covers the helper that stages terrain edits
 * only when there are some.
 */
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::engine {
namespace {

using List = RequestJournal::List;

TEST(RequestJournal, StartsFromACopyOfTheRegistry) {
    CommonRegistry registry;
    ASSERT_TRUE(registry.append(RegistryEntity::actor(1)));
    RequestJournal journal(registry);
    ASSERT_TRUE(journal.registry.append(RegistryEntity::actor(2)));
    EXPECT_EQ(registry.live(), 1u);
    EXPECT_EQ(journal.registry.live(), 2u);
    // The registry entry just appended adds nothing, since the count covers the lists alone.
    EXPECT_EQ(journal.journal_bytes(), 0u);
}

// The journal reads the match's registry until its first change; the commit
// hands back only a changed registry.
TEST(RequestJournal, CopiesTheRegistryAtItsFirstChange) {
    CommonRegistry registry;
    ASSERT_TRUE(registry.append(RegistryEntity::actor(1)));
    ASSERT_TRUE(registry.append(RegistryEntity::actor(2)));
    // Actor 2 now has rank 0 and actor 1 rank 1, the order both journals below start from.
    registry.raise(*registry.slot_of(RegistryEntity::actor(2)));
    RequestJournal journal(registry);
    journal.registry.raise(*journal.registry.slot_of(RegistryEntity::actor(2)));  // already rank 0
    EXPECT_FALSE(journal.registry.changed());
    // The commits go into a separate copy, so registry stays as the reference for both.
    CommonRegistry committed = registry;
    // Committing consumes the journal's registry, which is why the next case starts a new journal.
    std::move(journal.registry).commit_to(committed);
    EXPECT_EQ(committed.canonical_words(), registry.canonical_words());

    RequestJournal raising(registry);
    raising.registry.raise(*raising.registry.slot_of(RegistryEntity::actor(1)));
    EXPECT_TRUE(raising.registry.changed());
    EXPECT_EQ(raising.registry.rank(RegistryEntity::actor(1)), 0u);
    // The source keeps its old order until a commit; here it is never the target.
    EXPECT_EQ(registry.rank(RegistryEntity::actor(1)), 1u);
    std::move(raising.registry).commit_to(committed);
    EXPECT_EQ(committed.rank(RegistryEntity::actor(1)), 0u);
    EXPECT_EQ(committed.rank(RegistryEntity::actor(2)), 1u);
}

// The commit that hands back what it replaced: nothing for an unchanged
// registry, else the registry as it stood before the commit.
TEST(RequestJournal, ACommitHandsBackTheRegistryItReplaced) {
    CommonRegistry registry;
    ASSERT_TRUE(registry.append(RegistryEntity::actor(1)));
    const std::vector<std::uint32_t> before = registry.canonical_words();
    RequestJournal unchanged(registry);
    EXPECT_FALSE(std::move(unchanged.registry).commit_replacing(registry));
    EXPECT_EQ(registry.canonical_words(), before);

    // Starts from the same contents, since the unchanged commit left the registry as it was.
    RequestJournal appending(registry);
    ASSERT_TRUE(appending.registry.append(RegistryEntity::actor(2)));
    const auto replaced = std::move(appending.registry).commit_replacing(registry);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->canonical_words(), before);
    EXPECT_EQ(registry.live(), 2u);
}

TEST(RequestJournal, ByteCountPerList) {
    RequestJournal journal{CommonRegistry{}};
    journal.registry_events.resize(1);
    journal.task_events.resize(2);
    journal.common_cues.resize(1);
    journal.entity_effects.resize(1);
    journal.requests.resize(3);
    journal.health_receipts.resize(1);
    journal.fire_effects.resize(2);
    // Each list costs its entry count times a fixed size, such as 3 requests of 24 bytes for 72.
    // The sum is 240 + 72 + 32 + 40 = 384.
    EXPECT_EQ(journal.journal_bytes(), 48u * 5 + 24u * 3 + 32u + 20u * 2);
}

TEST(RequestJournal, TaskEventBoundRefusesEvenWithBytesLeft) {
    RequestJournal journal{CommonRegistry{}};
    // One entry below the bound still admits another; at the bound the answer is no, however few
    // bytes are used.
    journal.task_events.resize(RequestJournal::kMaxTaskEvents - 1);
    EXPECT_TRUE(journal.budget_allows(96, List::TaskEvents));
    journal.task_events.resize(RequestJournal::kMaxTaskEvents);
    EXPECT_FALSE(journal.budget_allows(96, List::TaskEvents));
    // The entry bound belongs to the list named in the call, so a full task list doesn't stop
    // requests.
    EXPECT_TRUE(journal.budget_allows(24, List::Requests));
}

TEST(RequestJournal, RequestBoundAtItsValueAndOnePast) {
    RequestJournal journal{CommonRegistry{}};
    // Leaves room for exactly one of the two messages below.
    journal.requests.resize(RequestJournal::kMaxRequests - 1);
    std::array<sim::MessageEntry, 2> messages{};
    messages[0] = {1, 27, {4, 0, 0}};
    messages[1] = {1, 28, {5, 0, 0}};
    take_actor_requests(journal, 7, messages);
    EXPECT_EQ(journal.requests.size(), RequestJournal::kMaxRequests);  // the 262,144th fits
    EXPECT_TRUE(journal.exhausted);                                    // the 262,145th is refused
    // A receipt is the index of the request in the shared list, so the refused message leaves
    // none.
    EXPECT_EQ(journal.actor_receipts[7], std::vector<std::uint32_t>{RequestJournal::kMaxRequests - 1});
    EXPECT_EQ(journal.requests.back().owner, 7u);
    // The payload is the message's second field followed by its three arguments; the first field
    // isn't carried over.
    EXPECT_EQ(journal.requests.back().payload, (std::array<std::uint32_t, 4>{27, 4, 0, 0}));
}

// Each slot keeps its own list however the slots in use lie across the 48:
// the lists named are kept, every other slot reads empty.
TEST(RequestJournal, ActorReceiptListsKeepEachSlotsOwn) {
    RequestJournal journal{CommonRegistry{}};
    const std::array<std::size_t, 5> named{0, 5, 31, 32, 47};
    for (const std::size_t slot : named) {
        std::array<sim::MessageEntry, 1> message{};
        message[0] = {1, 27, {static_cast<std::uint32_t>(slot), 0, 0}};
        take_actor_requests(journal, slot, message);
    }
    // Clearing the receipts leaves the requests in place, so the indices held by later slots don't
    // shift.
    journal.actor_receipts[5].clear();  // made and emptied stays empty
    // Reads through the const lookup, as a reader of a finished journal would.
    const RequestJournal& read = journal;
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const auto at = std::find(named.begin(), named.end(), slot);
        // Each named slot sent one message, so its place in the array is also its request index:
        // slot 32 stands at 3 and must hold {3}.
        const bool kept = at != named.end() && slot != 5;
        const auto expected = kept ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(at - named.begin())}
                                   : std::vector<std::uint32_t>{};
        EXPECT_EQ(read.actor_receipts[slot], expected) << "slot " << slot;
    }
}

TEST(RequestJournal, ByteBudgetAtItsValueAndOnePast) {
    RequestJournal journal{CommonRegistry{}};
    // 699,050 cues of 48 bytes leave 32 bytes of the 32 MiB budget.
    journal.common_cues.resize(699'050);
    ASSERT_EQ(RequestJournal::kByteBudget - journal.journal_bytes(), 32u);
    EXPECT_TRUE(journal.budget_allows(32, List::CommonCues));
    EXPECT_FALSE(journal.budget_allows(33, List::CommonCues));
}

TEST(RequestJournal, ExhaustedRefusesEverything) {
    RequestJournal journal{CommonRegistry{}};
    EXPECT_TRUE(journal.budget_allows(72, List::CommonCues));
    // Set by hand here, with every list empty, so the flag alone causes both refusals.
    journal.exhausted = true;
    EXPECT_FALSE(journal.budget_allows(72, List::CommonCues));
    std::array<sim::MessageEntry, 1> messages{};
    messages[0] = {1, 5, {0, 0, 0}};
    take_actor_requests(journal, 0, messages);
    EXPECT_TRUE(journal.requests.empty());
}

TEST(RequestJournal, IntakeSkipsAbsentMessages) {
    RequestJournal journal{CommonRegistry{}};
    std::array<sim::MessageEntry, 3> messages{};
    messages[0] = {0, 9, {1, 2, 3}};
    // Of the first fields 0, 3 and 2 only the 3 is taken: the low bit tells whether a message is
    // present, so a nonzero 2 is skipped as well.
    messages[1] = {3, 9, {4, 5, 6}};
    messages[2] = {2, 9, {7, 8, 9}};
    take_actor_requests(journal, 47, messages);
    ASSERT_EQ(journal.requests.size(), 1u);
    EXPECT_EQ(journal.requests[0].payload, (std::array<std::uint32_t, 4>{9, 4, 5, 6}));
}

// Has just the two lists the staging helper looks at; an entry in either one counts as a pending
// edit.
struct Edits {
    std::vector<int> stamps;
    std::vector<int> changes;
};

TEST(RequestJournal, StagingOnlyWithPendingEdits) {
    int calls = 0;
    // Counts its calls, so the test can tell a skipped stage from one that ran.
    auto stage = [&](const Edits&) -> std::expected<int, std::string> {
        ++calls;
        return 42;
    };
    // No edits is a success with an empty value, not an error.
    EXPECT_EQ(stage_pending_terrain_edits(Edits{}, stage).value(), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stage_pending_terrain_edits(Edits{{}, {1}}, stage).value(), 42);
    auto failing = [](const Edits&) -> std::expected<int, std::string> { return std::unexpected("mask error"); };
    // The stage's error reaches the caller unchanged.
    EXPECT_EQ(stage_pending_terrain_edits(Edits{{1}, {}}, failing).error(), "mask error");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
