/*
 * Checks the read-only questions asked of a match: the draw key of a registered entity, whether a
 * remote trigger can fire, the banner and turn status, and whether anything still moves. Each test
 * builds a core, writes the fields a query reads straight into its state and compares the answer,
 * without advancing the match. The draw tests also need a registry, whose rank enters the depth,
 * and a side object that answers what the query asks beyond the core. Failures come back as text
 * and are compared word for word.
 */
#include "kx/client/hotseat_match/engine/core/observe.hpp"

#include <gtest/gtest.h>

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;
namespace pw = projectile_word;

// Registers identities so that each gets the rank it is given (rank 0 last).
void rank_in_order(CommonRegistry& registry, std::initializer_list<RegistryEntity> lowest_first) {
    std::vector<RegistryEntity> keys(lowest_first);
    // A raise moves an entry to rank 0 and pushes those ahead of it back by one, so the list is
    // walked backwards: {a, b, c} raises c, b, a and ends with a at 0, b at 1 and c at 2.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        auto slot = registry.slot_of(*it);
        if (!slot) slot = *registry.append(*it);
        registry.raise(*slot);
    }
}

// Gives the same answer for every projectile; tests change the fields between queries. By default
// a mine has its state, nothing is busy and there is no animal resource.
struct Side : ProjectileSide {
    bool mine = true;
    bool busy = false;
    std::optional<std::uint32_t> resource;
    bool mine_state_present(const MatchProjectile&) const override { return mine; }
    std::optional<std::uint32_t> animal_resource(const MatchProjectile&) const override { return resource; }
    std::optional<std::pair<std::uint32_t, std::int32_t>> animal_sprite(std::uint32_t r) const override {
        // Only 0x40 converts, so a test can reach the failed conversion with another number such
        // as 0x41.
        if (r == 0x40) return std::pair<std::uint32_t, std::int32_t>{600, 7};
        return std::nullopt;
    }
    bool projectile_is_busy(const MatchProjectile&) const override { return busy; }
};

// Unwraps both layers of the result: an error fails the test with its text, while a missing key
// passes that check and shows only as 0xFFFFFFFF in the caller's comparison.
std::uint32_t depth_of(const MatchCore& core, const CommonRegistry& registry, const RegistryEntity& e,
                       const ProjectileSide& side) {
    const auto key = collect_draw_ranks(core, registry, e, side);
    EXPECT_TRUE(key.has_value()) << (key ? "" : key.error());
    return key && *key ? (*key)->depth : 0xFFFFFFFFu;
}

// Each depth is a category base plus a share of the rank. Actors add 4 per rank, most projectiles
// here add 2 per rank plus 1, kind 3 adds the rank plus 1, and graves add the rank alone.
TEST(Observe, DrawDepthsByRankAndCategory) {
    auto core = MatchCore::create(make_teams({3, 0}));
    core->state.projectiles.resize(8);
    for (std::uint16_t i = 0; i < 8; ++i) {
        auto& p = core->state.projectiles[i];
        // State 0 marks the record as occupied; a record fresh from resize counts as empty.
        p.state = 0;
        // The serial must match the one in the identity built by p below, or the projectile is
        // taken as no longer live.
        p.serial = 100 + i;
        p.words[pw::kBallisticByte] = 2;
        // With kind -1 the body kind settles nothing, so projectile 0 is drawn by the profile of
        // its weapon.
        p.words[pw::kBodyKind] = static_cast<std::uint32_t>(-1);
    }
    core->weapons[0].profile = 3;
    core->weapons[0].time = 1000;
    core->state.projectiles[0].weapon = 0;
    // Projectiles 1 and 2 share kind 0 and differ in the armed word, which moves the base from
    // 0xF0001 to 0x80001.
    core->state.projectiles[1].words[pw::kBodyKind] = 0;
    core->state.projectiles[2].words[pw::kBodyKind] = 0;
    core->state.projectiles[2].words[pw::kArmed] = 1;
    core->state.projectiles[3].words[pw::kBodyKind] = 2;
    core->state.projectiles[4].words[pw::kBodyKind] = 3;
    core->state.projectiles[5].words[pw::kRaised] = 1;
    // This depth is added to 0xE0000 in place of a rank, giving 0xE0009.
    core->state.projectiles[5].words[pw::kRaisedDepth] = 9;
    core->state.projectiles[6].words[pw::kHeld] = 1;
    core->state.projectiles[7].words[pw::kBallisticByte] = 3;
    // A present value of 0 is what makes the grave slot live.
    core->state.graves[4].body.contact.present = 0;
    CommonRegistry registry;
    const auto a = [](std::uint8_t s) { return RegistryEntity::actor(s); };
    const auto p = [&](std::uint16_t i) { return RegistryEntity::projectile(i, 100 + i); };
    // The position in this list is the rank: actors 0 to 2, projectiles 3 to 7, the grave 8.
    rank_in_order(registry, {a(0), a(1), a(2), p(0), p(1), p(2), p(3), p(4), RegistryEntity::grave(4, 0)});
    const Side side;
    EXPECT_EQ(depth_of(*core, registry, a(0), side), 0xB0000u);
    // Rank 2 times 4 is 8, hence 0xB0008.
    EXPECT_EQ(depth_of(*core, registry, a(2), side), 0xB0008u);
    EXPECT_EQ(depth_of(*core, registry, p(0), side), 0x50001u + 2 * 3);
    EXPECT_EQ(depth_of(*core, registry, p(1), side), 0xF0001u + 2 * 4);  // word 176 clear
    EXPECT_EQ(depth_of(*core, registry, p(2), side), 0x80001u + 2 * 5);
    EXPECT_EQ(depth_of(*core, registry, p(3), side), 0x90001u + 2 * 6);
    EXPECT_EQ(depth_of(*core, registry, p(4), side), 0xD0001u + 7);
    EXPECT_EQ(depth_of(*core, registry, RegistryEntity::grave(4, 0), side), 0x110008u);
    // Overrides come before the rank: these are not even registered.
    EXPECT_EQ(depth_of(*core, registry, p(5), side), 0xE0009u);
    EXPECT_EQ(depth_of(*core, registry, p(6), side), 0x70000u);
    EXPECT_EQ(depth_of(*core, registry, p(7), side), 0x40000u);
    const auto raised = collect_draw_ranks(*core, registry, p(7), side);
    EXPECT_FALSE((*raised)->flag);
}

// One record is changed step by step, so each expectation rests on the words set before it, and
// reordering the steps changes the answers.
TEST(Observe, DrawKeySpritesAndErrors) {
    auto core = MatchCore::create(make_teams({1, 0}));
    CommonRegistry registry;
    core->state.projectiles.resize(2);
    auto& mine = core->state.projectiles[0];
    mine.state = 0;
    mine.serial = 5;
    mine.words[pw::kBallisticByte] = 2;
    mine.words[pw::kBodyKind] = 0;
    mine.words[pw::kArmed] = 1;
    mine.words[pw::kBlinkClock] = 250;  // an odd count of quarter seconds: blinking
    mine.words[pw::kValue] = 77;
    mine.words[pw::kX] = 0x10000;
    const auto key = RegistryEntity::projectile(0, 5);
    rank_in_order(registry, {key});
    Side side;
    auto drawn = collect_draw_ranks(*core, registry, key, side);
    ASSERT_TRUE(drawn && *drawn);
    EXPECT_EQ((*drawn)->sprite, 469u | kSpriteBlinkFlag);
    EXPECT_EQ((*drawn)->value, 77);
    EXPECT_EQ((*drawn)->x, 0x10000);
    // 500 / 250 = 2 is even, so the blink flag goes and the sprite is 470 instead of 469.
    mine.words[pw::kBlinkClock] = 500;
    EXPECT_EQ((*collect_draw_ranks(*core, registry, key, side))->sprite, 470u);
    // This word outranks the blink clock, and the key then reports 0 although the value word still
    // holds 77.
    mine.words[pw::kStateB] = 1;
    EXPECT_EQ((*collect_draw_ranks(*core, registry, key, side))->sprite, 544u);
    EXPECT_EQ((*collect_draw_ranks(*core, registry, key, side))->value, 0);
    side.mine = false;
    EXPECT_EQ(collect_draw_ranks(*core, registry, key, side).error(), "The initial mine has no retained mine state.");

    // A stale serial is no longer live even though the index is occupied.
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::projectile(0, 6), side).error(),
              "The admitted projectile identity is no longer live.");
    // Index 9 lies past the two records and gives the same error as a stale serial.
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::projectile(9, 5), side).error(),
              "The admitted projectile identity is no longer live.");

    // Kind 1 takes its sprite from the side in two steps, first a resource and then its
    // conversion, and each step has its own error. The message prints the resource in hexadecimal,
    // so 0x41 reads as 41.
    mine.words[pw::kBodyKind] = 1;
    EXPECT_EQ(collect_draw_ranks(*core, registry, key, side).error(),
              "Anonymous world projectile has no animal state.");
    side.resource = 0x41;
    EXPECT_EQ(collect_draw_ranks(*core, registry, key, side).error(),
              "The animal static resource conversion 41 is unsupported.");
    side.resource = 0x40;
    // The sprite is found although the side still denies the mine state, which matters to kind 0
    // and not here.
    EXPECT_EQ((*collect_draw_ranks(*core, registry, key, side))->sprite, 600u);

    // The fuse progress of a placed projectile.
    mine.words[pw::kBodyKind] = static_cast<std::uint32_t>(-1);
    mine.words[pw::kStateB] = 0;
    mine.weapon = 0;
    core->weapons[0].profile = 3;
    mine.words[pw::kProgress] = 250;
    mine.words[pw::kFuse] = 1000;
    auto placed = collect_draw_ranks(*core, registry, key, side);
    EXPECT_EQ((*placed)->sprite, 494u);
    // The value is the part of the fuse still left, in 65536ths: 250 of 1000 is 16384, which
    // leaves 49152.
    EXPECT_EQ((*placed)->value, 65536 - 250 * 65536 / 1000);
    // A zero fuse is reported as an error before it can become a divisor.
    mine.words[pw::kFuse] = 0;
    EXPECT_EQ(collect_draw_ranks(*core, registry, key, side).error(),
              "The placed progress phase has an unavailable signed fuse division.");
    // The fuse is still 0, yet the error names the pairing, so profile 2 is turned down without
    // reaching the division.
    core->weapons[0].profile = 2;
    EXPECT_EQ(collect_draw_ranks(*core, registry, key, side).error(),
              "The committed placed draw profile/state pairing is unsupported.");
    // The profile is still unsupported here, so this shows that a missing rank is reported ahead
    // of it.
    EXPECT_EQ(collect_draw_ranks(*core, CommonRegistry{}, key, side).error(),
              "The admitted physical projectile has no common rank.");
}

// Placed bodies of kind 3: 452 + floor(2 × level ÷ 25), at most 455, or 513
// while word 38 is set; the value follows the completed actor passes.
TEST(Observe, KindThreeSpritesRoundDown) {
    auto core = MatchCore::create(make_teams({1, 0}));
    // Three passes make the value 3 * 65536 / 50 = 3932 after integer division.
    core->actors->shared[sim::shared_word::kActorPasses] = 3;
    CommonRegistry registry;
    core->state.projectiles.resize(1);
    auto& body = core->state.projectiles[0];
    body.state = 0;
    body.words[pw::kBallisticByte] = 2;
    body.words[pw::kBodyKind] = 3;
    const auto key = RegistryEntity::projectile(0, 0);
    rank_in_order(registry, {key});
    Side side;
    struct Case {
        std::int32_t level;
        std::uint32_t sprite;
    };
    // The negative levels tell floor from the truncation of plain C++ division: level -1 gives -2
    // / 25, which floors to -1 and sprite 451, where truncation would give 452. Level 38 gives 76
    // / 25 = 3, the highest step, and 500 stays there.
    for (const Case c : {Case{0, 452}, Case{12, 452}, Case{13, 453}, Case{37, 454}, Case{38, 455}, Case{500, 455},
                         Case{-1, 451}, Case{-13, 450}}) {
        body.words[pw::kLevel] = static_cast<std::uint32_t>(c.level);
        const auto drawn = collect_draw_ranks(*core, registry, key, side);
        ASSERT_TRUE(drawn && *drawn) << c.level;
        EXPECT_EQ((*drawn)->sprite, c.sprite) << c.level;
        EXPECT_EQ((*drawn)->value, 3 * 65536 / 50);
        EXPECT_EQ((*drawn)->depth, 0xD0001u);
    }
    // The level is still -13 from the last case and no longer counts.
    body.words[pw::kStateB] = 1;
    EXPECT_EQ((*collect_draw_ranks(*core, registry, key, side))->sprite, 513u);
}

TEST(Observe, GraveKeys) {
    auto core = MatchCore::create(make_teams({1, 0}));
    CommonRegistry registry;
    auto& grave = core->state.graves[3];
    grave.body.contact.present = 0;
    grave.body.x = 11;
    grave.body.y = 12;
    grave.team = 2;
    grave.facing = 1;
    grave.damage = 40;
    grave.phase = 5;
    const Side side;
    // The grave is live but not yet registered, so the query gets as far as the rank and fails
    // there.
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::grave(3, 0), side).error(),
              "The admitted grave has no common physical rank.");
    rank_in_order(registry, {RegistryEntity::grave(3, 0)});
    const auto key = collect_draw_ranks(*core, registry, RegistryEntity::grave(3, 0), side);
    ASSERT_TRUE(key && *key);
    // The whole key is compared: slot 3, rank 0 on the base 0x110000, the body's position, and the
    // phase 5 as the value.
    EXPECT_EQ(**key, (DrawKey{2, 3, 0x110000, 11, 12, 582u | kGraveSinkingFlag, 5, false}));
    // This identity isn't registered either, so the generation is checked before the rank.
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::grave(3, 1), side).error(),
              "The admitted grave generation is unsupported.");
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::grave(4, 0), side).error(),
              "The admitted grave identity is no longer live.");
    EXPECT_EQ(collect_draw_ranks(*core, registry, RegistryEntity::actor(5), side).error(),
              "The admitted actor identity is no longer live.");
}

TEST(Observe, RemoteFireOnlyForTheLivingActiveKelbo) {
    auto core = MatchCore::create(make_teams({2, 2}));
    // Team 1, kelbo 2 is actor slot 1, which is why the queries below ask about slot 1.
    core->state.turn.set_active(sim::TurnOwner{1, 2});
    core->state.turn.phase = 1;
    core->state.projectiles.resize(1);
    auto& p = core->state.projectiles[0];
    p.state = 0;
    p.owner_team = 1;
    p.remote_trigger = true;
    EXPECT_TRUE(remote_fire_available(*core, 1));
    EXPECT_FALSE(remote_fire_available(*core, 0));
    // Slots run from 0 to 47, so 48 is refused as out of range.
    EXPECT_FALSE(remote_fire_available(*core, 48));
    core->state.turn.phase = 4;
    EXPECT_FALSE(remote_fire_available(*core, 1));
    core->state.turn.phase = 3;
    EXPECT_TRUE(remote_fire_available(*core, 1));
    // A projectile with a nonzero trigger word no longer counts.
    p.trigger_word = 1;
    EXPECT_FALSE(remote_fire_available(*core, 1));
    p.trigger_word = 0;
    p.remote_trigger = false;
    EXPECT_FALSE(remote_fire_available(*core, 1));
    p.weapon = 0;
    // The weapon's flag is enough even when the projectile's own flag is off.
    core->weapons[0].remote_second_fire = true;
    EXPECT_TRUE(remote_fire_available(*core, 1));
    p.owner_team = 2;
    EXPECT_FALSE(remote_fire_available(*core, 1));
    // The owner is restored first, so only the zero health can cause the refusal below.
    p.owner_team = 1;
    core->actors->slots[1].binding.health = 0;
    EXPECT_FALSE(remote_fire_available(*core, 1));
}

TEST(Observe, BannerAndTurnStatus) {
    auto start = make_teams({2, 2});
    start.teams[1].name = "Reds";
    // Moves the first team to number 9, which leaves team 1 without a recipient.
    start.teams[0].team_number = 9;
    auto core = MatchCore::create(std::move(start));
    // Teams count from 1 and this array from 0, so entry 1 belongs to team 2.
    core->state.banner_values[1] = 1500;
    EXPECT_EQ(*observe_pre_action_banner(*core, 2), (PreActionBanner{1500, "Reds"}));
    EXPECT_EQ(observe_pre_action_banner(*core, 1).error(), "Pre-action banner has no registered TEAM recipient.");
    // Team 9 is registered above and is still refused, so the range is checked before the lookup.
    EXPECT_EQ(observe_pre_action_banner(*core, 9).error(), "Pre-action banner team exceeds its physical domain.");

    auto status = observe_turn_status(*core);
    EXPECT_TRUE(status.selection);
    EXPECT_FALSE(status.owner);
    core->controls.teams[0].selected_kelbo = 2;
    EXPECT_FALSE(observe_turn_status(*core).selection);

    core->state.turn.set_active(sim::TurnOwner{1, 2});
    core->state.turn.remaining = 4000;
    // This word of the active kelbo is reported as the kelbo value while the selected kelbo
    // matches the turn's owner.
    core->actors->slots[1].aux[2] = 33;
    status = observe_turn_status(*core);
    EXPECT_EQ(status.owner, (TurnOwnerPair{1, 2}));
    EXPECT_TRUE(status.selection);
    EXPECT_TRUE(status.actor);
    EXPECT_EQ(status.kelbo_value, 33u);
    EXPECT_EQ(status.remaining, 4000);
    // The selection now differs from the active kelbo 2: the owner's team reads 0, the selection
    // is off and the value no longer comes from the aux word.
    core->controls.teams[0].selected_kelbo = 1;
    status = observe_turn_status(*core);
    EXPECT_EQ(status.owner, (TurnOwnerPair{0, 2}));
    EXPECT_FALSE(status.selection);
    EXPECT_EQ(status.kelbo_value, 1u);
}

TEST(Observe, RestTests) {
    auto core = MatchCore::create(make_teams({2, 2}));
    Side side;
    EXPECT_FALSE(any_grave_moving(*core));
    EXPECT_FALSE(any_actor_moving(*core->actors));
    core->state.graves[7].body.contact.present = 0;
    core->state.graves[7].body.force = 1;
    EXPECT_TRUE(any_grave_moving(*core));
    core->actors->slots[9].movement.words[sim::KelboMovementWords::kFurtherMotion] = 1;
    EXPECT_TRUE(any_actor_moving(*core->actors));
    // Clears the first cause of motion so that the reset word alone has to make the actor count as
    // moving.
    core->actors->slots[9].movement.words[sim::KelboMovementWords::kFurtherMotion] = 0;
    core->actors->slots[9].binding.reset_b = 1;
    EXPECT_TRUE(any_actor_moving(*core->actors));
    core->state.projectiles.resize(1);
    EXPECT_FALSE(any_projectile_busy(*core, side));
    side.busy = true;
    EXPECT_FALSE(any_projectile_busy(*core, side));  // the record is empty
    core->state.projectiles[0].state = 0;
    EXPECT_TRUE(any_projectile_busy(*core, side));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
