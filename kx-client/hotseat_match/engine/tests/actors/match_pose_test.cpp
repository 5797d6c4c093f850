/*
 * Checks how a slot of the actor table is put into a match pose mode and how a bad request is
 * refused. Each test starts from a cleared table in which slot 9 alone is occupied, in mode 101,
 * and a copy of that table taken before the call. Accepted entries are checked through slot 9's
 * movement words and current pose, refused ones by comparing the whole table with the copy.
 */
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

class MatchPose : public ::testing::Test {
protected:
    MatchPose() : actors(std::make_unique<sim::ActorTable>()) {
        sim::ActorTable::clear(*actors);
        testing::occupy(*actors, 9);
        actors->slots[9].movement.words[W::kMode] = 101;
        before = std::make_unique<sim::ActorTable>(*actors);
    }
    // Compares raw bytes, so a stray write to another slot or to the shared part also shows. A
    // test that alters the table itself must refresh the copy first.
    bool unchanged() const { return std::memcmp(actors.get(), before.get(), sizeof(sim::ActorTable)) == 0; }

    std::unique_ptr<sim::ActorTable> actors;
    std::unique_ptr<sim::ActorTable> before;
};

TEST_F(MatchPose, EntersTheModeWithItsPoses) {
    const sim::PoseRecord pose{0, 131, 1, 0, 1};
    ASSERT_TRUE(actor_enter_match_pose(*actors, 9, MatchPoseRequest{131, true, std::span(&pose, 1)}));
    const auto& control = actors->slots[9];
    EXPECT_EQ(control.movement.words[W::kMode], 131u);
    EXPECT_EQ(control.movement.words[W::kMotionFlags], 0x400000u);
    EXPECT_EQ(sim::current_pose(control.movement).provider, 131u);
    // Only the slot itself changed.
    EXPECT_EQ(std::memcmp(&actors->slots[10], &before->slots[10], sizeof(sim::PreparedControl)), 0);
    EXPECT_EQ(actors->shared, before->shared);
}

TEST_F(MatchPose, SlotOutsideTheTableOrEmptyIsRefusedAndChangesNothing) {
    // Slot 8 lies inside the table but was never occupied. The low 32 bits of 1 << 40 are zero, so
    // narrowing the index would turn it into slot 0.
    for (std::uint64_t slot : {48ull, 8ull, 1ull << 40}) {
        const auto result = actor_enter_match_pose(*actors, slot, MatchPoseRequest{101, false, {}});
        ASSERT_FALSE(result) << slot;
        EXPECT_EQ(sim::to_string(result.error()), "movement session: invalid match actor slot") << slot;
    }
    EXPECT_TRUE(unchanged());
}

TEST_F(MatchPose, RefusalOfTheMovementRulesNamesTheSlotAndChangesNothing) {
    // 118 is no engine-driven mode.
    auto result = actor_enter_match_pose(*actors, 9, MatchPoseRequest{118, false, {}});
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<sim::MovementSessionError::Actor>(result.error().value));
    EXPECT_EQ(std::get<sim::MovementSessionError::Actor>(result.error().value).slot, 9u);
    EXPECT_NE(sim::to_string(result.error()).find("ordinary match mode/provider"), std::string::npos);

    // A full pose ring refuses only after the entry has posted its first messages.
    const sim::PoseRecord pose{0, 200, 1, 0, 1};
    // All 16 poses fit, so the one in the request below would be the 17th. These calls change slot
    // 9, hence the new copy before the entry.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(sim::provider_phase_enqueue(actors->slots[9].movement, pose));
    *before = *actors;
    result = actor_enter_match_pose(*actors, 9, MatchPoseRequest{103, false, std::span(&pose, 1)});
    ASSERT_FALSE(result);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(sim::to_string(result.error()).rfind("movement actor slot 9: ", 0), 0u) << sim::to_string(result.error());
    EXPECT_NE(sim::to_string(result.error()).find("ordinary match provider queue full"), std::string::npos);
    // The messages already posted must be gone too: a late refusal leaves no half-made entry.
    EXPECT_TRUE(unchanged());
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
