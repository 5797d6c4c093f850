/*
 * Drives the functions that record entity changes, cues and effects in a request journal, and
 * checks both what they write and what they refuse. Task operations change the registry and log
 * the change in the registry and task event lists. Cues and entity effects go into lists of their
 * own, and each one stored also adds a request holding its index. A refused call must leave the
 * journal unchanged, whereas a call that meets a full cue or effect list succeeds and records
 * nothing.
 */
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::engine {
namespace {

// What a refused call must leave as it was.
struct JournalShape {
    std::size_t registry_events, task_events, requests, cues, effects;
    std::uint32_t live;
    bool operator==(const JournalShape&) const = default;
};
// Takes sizes, not contents, so it detects added or lost entries but not a change of order; where
// rank matters the tests ask the registry as well.
JournalShape shape(const RequestJournal& j) {
    return {j.registry_events.size(), j.task_events.size(),    j.requests.size(),
            j.common_cues.size(),     j.entity_effects.size(), j.registry.live()};
}

// The target number depends on the kind: a position within the team for kind 0, an entity id for
// kind 2. Both flags default to off, so a test that sets one is testing that flag's rule.
CommonCue cue(std::int32_t kind, std::uint32_t team, std::uint64_t target, bool speech = false, bool handle = false) {
    CommonCue c;
    c.target_kind = kind;
    c.team = team;
    c.kelbo_or_entity = target;
    c.sound = {2, 8, 65536, 65536};
    c.via_speech_bank = speech;
    c.via_actor_handle = handle;
    return c;
}

constexpr std::array<std::uint8_t, 6> kTwoTeams{3, 2, 0, 0, 0, 0};

// Follows one actor and one projectile through construct, raise and removal. After each step the
// ranks are checked, and at the end the event lists.
TEST(EntityEvents, ConstructRaiseAndRemoveRecordBothLists) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    const auto a = RegistryEntity::actor(3);
    const auto p = RegistryEntity::projectile(5, 77);
    ASSERT_TRUE(construct_child_task(journal, a, 0, 1, 3, ParentAddress{2, 1}).has_value());
    ASSERT_TRUE(construct_child_task(journal, p, 1, 0, 99, ParentAddress{5, 0}).has_value());
    // The projectile was constructed second but goes in ahead of the actor, unlike a plain append,
    // which adds at the bottom.
    EXPECT_EQ(journal.registry.rank(p), 0u);
    EXPECT_EQ(journal.registry.rank(a), 1u);
    ASSERT_TRUE(push_entity_event(journal, a).has_value());
    EXPECT_EQ(journal.registry.rank(a), 0u);
    // Names the projectile by index and serial, so it reaches the same entry that was constructed
    // as (5, 77).
    ASSERT_TRUE(remove_task_slot(journal, 5, 77).has_value());
    EXPECT_FALSE(journal.registry.rank(p).has_value());
    ASSERT_EQ(journal.task_events.size(), 4u);
    EXPECT_EQ(journal.registry_events.size(), 4u);
    // Kinds 1 and 0 are the two constructions, 3 the raise and 2 the removal. Both lists must tell
    // the same story in the same order.
    const std::uint64_t kinds[] = {1, 0, 3, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(journal.task_events[i].kind, kinds[i]);
        EXPECT_EQ(journal.registry_events[i].kind, kinds[i]);
    }
    EXPECT_EQ(journal.task_events[0].parent, (ParentAddress{2, 1}));
    // Registration 2 leaves the registry alone but still records the construction.
    ASSERT_TRUE(construct_child_task(journal, RegistryEntity::grave(1, 1), 2, 0, 0, ParentAddress{6, 0}).has_value());
    EXPECT_FALSE(journal.registry.rank(RegistryEntity::grave(1, 1)).has_value());
    EXPECT_EQ(journal.task_events.size(), 5u);
    // An unregistered identity is still recorded as removed, so its draw task goes.
    ASSERT_TRUE(remove_physical_task(journal, RegistryEntity::grave(2, 9)).has_value());
    EXPECT_EQ(journal.task_events.back().kind, 2u);
}

TEST(EntityEvents, RefusalsLeaveTheJournalAsItWas) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    ASSERT_TRUE(construct_child_task(journal, RegistryEntity::actor(1), 0, 1, 1, ParentAddress{2, 1}).has_value());
    const JournalShape before = shape(journal);
    struct Case {
        const char* expected;
        EventResult result;
    };
    // The calls run while this array is being initialised, in the order listed, and before was
    // taken ahead of them. The one shape comparison after the loop therefore covers all the
    // refusals together. Each case sits just past a limit: 63,764 is the first projectile index
    // out of range, 48 the first source past the actors, and member 3 is one more than team 2 has.
    const Case cases[] = {
        {"The physical identity is not registered.", push_entity_event(journal, RegistryEntity::actor(2))},
        {"The removed task slot is outside its registry.", remove_task_slot(journal, 63'764, 0)},
        {"The constructed task source is outside its normal registry.",
         construct_child_task(journal, RegistryEntity::actor(2), 0, 1, 48, ParentAddress{2, 1})},
        {"The physical identity is already registered.",
         construct_child_task(journal, RegistryEntity::actor(1), 0, 1, 1, ParentAddress{2, 1})},
        {"The common cue actor identity is outside the roster.", queue_common_cue(journal, cue(0, 2, 3), kTwoTeams, 2)},
        {"The common entity cue has no speech bank or direct actor handle.",
         queue_common_cue(journal, cue(2, 0, 560), kTwoTeams, 2)},
        {"match unowned entity effect budget", push_unowned_entity_effect(journal, 608, 0, 0, {}, 0)},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result.has_value()) << c.expected;
        EXPECT_EQ(c.result.error(), c.expected);
    }
    EXPECT_EQ(shape(journal), before);

    // A closed journal refuses every operation with its budget text.
    journal.exhausted = true;
    EXPECT_EQ(push_entity_event(journal, RegistryEntity::actor(1)).error(),
              "The match task event budget is exhausted.");
    EXPECT_EQ(remove_physical_task(journal, RegistryEntity::actor(1)).error(),
              "The match task event budget is exhausted.");
    EXPECT_EQ(push_detached_request(journal, 0, {1, 2, 3, 4}).error(), "match detached request budget");
    EXPECT_EQ(queue_common_cue(journal, cue(1, 1, 0), kTwoTeams, 2).error(), "match common cue receipt budget");
    EXPECT_EQ(push_unowned_entity_effect(journal, 48, 0, 0, {}, 0).error(), "match unowned entity effect budget");
    EXPECT_EQ(shape(journal), before);
    // Actor 1 is still registered and still at the top, so the refused removal did not touch the
    // registry before failing.
    EXPECT_EQ(journal.registry.rank(RegistryEntity::actor(1)), 0u);
}

TEST(CommonCues, RosterAdmissionAndTargets) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    // Six members in each of three teams pass. Raising the last count to 7 fails, and so do a
    // single team and a second team with no members.
    EXPECT_TRUE(queue_common_cue(journal, cue(1, 1, 0), {6, 6, 6, 0, 0, 0}, 3).has_value());
    EXPECT_EQ(queue_common_cue(journal, cue(1, 1, 0), {6, 6, 7, 0, 0, 0}, 3).error(),
              "The common cue has no admitted roster.");
    EXPECT_EQ(queue_common_cue(journal, cue(1, 1, 0), {3, 0, 0, 0, 0, 0}, 1).error(),
              "The common cue has no admitted roster.");
    EXPECT_EQ(queue_common_cue(journal, cue(1, 1, 0), {3, 0, 0, 0, 0, 0}, 2).error(),
              "The common cue has no admitted roster.");
    struct Case {
        CommonCue cue;
        const char* error;  // null: accepted
    };
    // Kind 0 accepts both flags but needs a member that exists: team 1 has three, so 3 passes and
    // 4 fails. Kind 1 may use the speech bank but not an actor handle, and needs a real team. Kind
    // 2 accepts ids 48 to 559 and 609 to 63,860 with neither flag set. Kinds 3 and 7 are both
    // treated as environment cues, which may not use a handle.
    const Case cases[] = {
        {cue(0, 1, 3, true, true), nullptr},
        {cue(0, 1, 4), "The common cue actor identity is outside the roster."},
        {cue(0, 3, 1), "The common cue actor identity is outside the roster."},
        {cue(1, 2, 0, true, false), nullptr},
        {cue(1, 2, 0, false, true), "The common cue team has no direct actor handle."},
        {cue(1, 0, 0), "The common cue team has no direct actor handle."},
        {cue(2, 0, 48), nullptr},
        {cue(2, 0, 559), nullptr},
        {cue(2, 0, 560), "The common entity cue has no speech bank or direct actor handle."},
        {cue(2, 0, 608), "The common entity cue has no speech bank or direct actor handle."},
        {cue(2, 0, 609), nullptr},
        {cue(2, 0, 63'860), nullptr},
        {cue(2, 0, 63'861), "The common entity cue has no speech bank or direct actor handle."},
        {cue(2, 0, 47), "The common entity cue has no speech bank or direct actor handle."},
        {cue(2, 0, 100, true), "The common entity cue has no speech bank or direct actor handle."},
        {cue(3, 0, 0), nullptr},
        {cue(7, 0, 0, false, true), "The common environment cue has no speech bank or actor handle."},
    };
    for (const Case& c : cases) {
        auto r = queue_common_cue(journal, c.cue, kTwoTeams, 2);
        if (c.error == nullptr) {
            EXPECT_TRUE(r.has_value()) << c.cue.target_kind << " " << c.cue.kelbo_or_entity;
        } else {
            ASSERT_FALSE(r.has_value()) << c.cue.target_kind << " " << c.cue.kelbo_or_entity;
            EXPECT_EQ(r.error(), c.error);
        }
    }
    // Each accepted cue has its receipt request with its index.
    ASSERT_EQ(journal.requests.size(), journal.common_cues.size());
    for (std::size_t i = 0; i < journal.requests.size(); ++i) {
        EXPECT_EQ(journal.requests[i].owner, JournalRequest::kJournalOwner);
        EXPECT_EQ(journal.requests[i].payload[0], kCommonCueRequestKind);
        EXPECT_EQ(journal.requests[i].payload[1], i);
    }
}

// Effects accept ids that cues do not: 560 passes here and is refused as a cue target. 608 is
// refused by both, as are ids below 48 and above 63,860.
TEST(EntityEffects, IdRangesDifferFromCues) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    for (std::uint64_t id : {48ull, 560ull, 607ull, 609ull, 63'860ull})
        EXPECT_TRUE(push_unowned_entity_effect(journal, id, 5, 6, {1, 2, 3, 4, 5}, 9).has_value()) << id;
    for (std::uint64_t id : {0ull, 47ull, 608ull, 63'861ull})
        EXPECT_FALSE(push_unowned_entity_effect(journal, id, 5, 6, {}, 9).has_value()) << id;
    ASSERT_EQ(journal.entity_effects.size(), 5u);
    EXPECT_EQ(journal.entity_effects[1].entity, 560u);
    EXPECT_EQ(journal.entity_effects[1].payload[4], 5u);
    // The second accepted id is 560, so its request has index 1. The payload is the kind 9, that
    // index, and the 64-bit word 5 split into low half 5 and high half 0; the owner word 6 is not
    // in it.
    EXPECT_EQ(journal.requests[1].owner, 560u);
    EXPECT_EQ(journal.requests[1].payload, (std::array<std::uint32_t, 4>{9, 1, 5, 0}));
}

TEST(CommonCues, DropsSilentlyAtTheListBound) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    for (std::size_t i = 0; i < kMaxCommonCues; ++i) ASSERT_TRUE(queue_common_cue(journal, cue(3, 0, 0), kTwoTeams, 2));
    // One cue past the bound reports success, yet no receipt is added either, since its index
    // would point past the end of the list. A caller cannot tell a dropped cue from a stored one
    // by the result.
    ASSERT_TRUE(queue_common_cue(journal, cue(3, 0, 0), kTwoTeams, 2).has_value());
    EXPECT_EQ(journal.common_cues.size(), kMaxCommonCues);
    EXPECT_EQ(journal.requests.size(), kMaxCommonCues);
    // Fills the effect list directly, without requests, so the request count must still be the one
    // the cues left behind.
    journal.entity_effects.resize(kMaxEntityEffects);
    ASSERT_TRUE(push_unowned_entity_effect(journal, 48, 0, 0, {}, 0).has_value());
    EXPECT_EQ(journal.entity_effects.size(), kMaxEntityEffects);
    EXPECT_EQ(journal.requests.size(), kMaxCommonCues);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
