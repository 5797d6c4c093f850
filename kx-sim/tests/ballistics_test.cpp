/*
 * Checks projectile flight, firing, blasts, spin, momentum exchange and the contact registry with
 * small hand-set states. Bodies and weapons are advanced one call at a time, and the tests assert
 * the state between calls, so the order of the calls is part of what is tested. The random word is
 * passed along and compared with lcg_advance, which pins the number of draws as well as their
 * effect. Several cases sit on either side of a limit to fix where it lies.
 */
#include "kx/sim/ballistics.hpp"

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

TEST(Ballistics, RestingBodiesNeitherJitterNorCountDown) {
    BallisticDescriptor d;
    d.spread = 50;
    d.first_fuse_ms = 1000;
    d.second_fuse_ms = 40;
    d.warning_voice = true;
    BallisticBody body = BallisticBody::new_with_mode(LaunchData{px(100), px(100), px(1), 0, 0}, d, 50, 0);
    EXPECT_EQ(body.speed, 50 * 65536 / 100);
    body.resting = 1;
    std::uint32_t random = 7;
    BallisticWorld world{600};
    advance_event_with_fuse_policy(body, world, random, false, false);
    // A resting body must leave the random word alone; one extra draw would shift every later
    // result that shares it.
    EXPECT_EQ(random, 7u);
    EXPECT_EQ(body.vx, px(1));
    EXPECT_EQ(body.first_countdown, 1000u);
    EXPECT_EQ(body.settle, 0x400000u);

    body.resting = 0;
    // The moving body takes exactly two draws, and the expected vx below is worked out from the
    // first alone.
    const std::uint32_t r1 = lcg_advance(7);
    const std::uint32_t r2 = lcg_advance(r1);
    advance_event_with_fuse_policy(body, world, random, false, false);
    EXPECT_EQ(random, r2);
    EXPECT_EQ(body.vx,
              px(1) + static_cast<std::int32_t>(
                          50u * static_cast<std::uint32_t>(static_cast<std::int32_t>((r1 >> 8) & 0xFFFF) - 32768)) /
                          100);
    EXPECT_EQ(body.first_countdown, 980u);
    // The warning voice comes once, when 799 ms or less are left.
    body.vx = body.vy = 0;
    // One call takes 20 ms off, as 1000 to 980 showed, so 819 lands exactly on 799, the highest
    // count that warns.
    body.first_countdown = 819;
    auto warning = advance_event_with_fuse_policy(body, world, random, false, false);
    EXPECT_TRUE(warning.warning.has_value());
    EXPECT_FALSE(body.warning_armed);
    // At zero the first countdown starts the second. Its 40 ms last two calls of 20 ms, so the
    // body expires on the second call after the start.
    body.first_countdown = 0;
    auto started = advance_event_with_fuse_policy(body, world, random, false, false);
    EXPECT_TRUE(started.second_countdown_started);
    advance_event_with_fuse_policy(body, world, random, false, false);
    auto expired = advance_event_with_fuse_policy(body, world, random, false, false);
    EXPECT_TRUE(expired.expired);
    EXPECT_TRUE(body.finished);
}

TEST(Ballistics, WaterAndBounds) {
    BallisticBody body;
    body.y = px(600);
    std::uint32_t random = 0;
    // A running fuse keeps an expiry by time from being mistaken for the result under test.
    body.first_countdown = 100;
    EXPECT_TRUE(advance_event_with_fuse_policy(body, BallisticWorld{600}, random, false, false).drowned);
    BallisticBody far;
    far.first_countdown = 100;
    // 12500 beyond 960 is the first distance that expires; 12499 below still flies.
    far.x = px(960 + 12500);
    EXPECT_TRUE(advance_event_with_fuse_policy(far, BallisticWorld{600}, random, false, false).expired);
    // A fresh body is needed, as the one before has already expired.
    far = BallisticBody{};
    far.first_countdown = 100;
    far.x = px(960 + 12499);
    EXPECT_FALSE(advance_event_with_fuse_policy(far, BallisticWorld{600}, random, false, false).expired);
}

TEST(Ballistics, ChargeAndFire) {
    ShootingState s;
    s.phase = 1;
    // Starts 736 short of full, so a single call brings the charge to exactly 65536. The shot
    // follows on the third call, not as soon as the charge is full.
    s.charge = 64800;
    s.aim = 0x8000;  // horizontal
    s.fuse = 2;
    s.bounce = 1;
    std::uint32_t random = 0;
    EXPECT_EQ(s.advance_weapon(1, 4, 5, px(10), px(20), 1, random).kind, ShotOutcome::Kind::Idle);
    EXPECT_EQ(s.charge, 65536);
    EXPECT_EQ(s.advance_weapon(1, 4, 5, px(10), px(20), 1, random).kind, ShotOutcome::Kind::Idle);
    const auto shot = s.advance_weapon(1, 4, 5, px(10), px(20), 1, random);
    ASSERT_EQ(shot.kind, ShotOutcome::Kind::Fire);
    // The three calls together use one draw.
    EXPECT_EQ(random, lcg_advance(0));
    EXPECT_EQ(shot.packet.fuse_ms, 3000u);
    EXPECT_EQ(shot.packet.bounce, 60u);
    EXPECT_EQ(shot.packet.id_a, 4u);
    EXPECT_EQ(s.phase, 3);
    // After the shot the weapon idles for one more call before it reports Done and returns to
    // phase 0.
    EXPECT_EQ(s.advance_weapon(1, 4, 5, px(10), px(20), 1, random).kind, ShotOutcome::Kind::Idle);
    EXPECT_EQ(s.advance_weapon(1, 4, 5, px(10), px(20), 1, random).kind, ShotOutcome::Kind::Done);
    EXPECT_EQ(s.phase, 0);
}

TEST(Ballistics, BlastReachAndDamage) {
    EXPECT_EQ(blast_hit(px(10), 0, 0, 0, 100, 100)->damage, 100);
    // At 214 the damage has fallen to 0, but the call still succeeds and returns a hit.
    EXPECT_EQ(blast_hit(px(214), 0, 0, 0, 100, 100)->damage, 0);
    EXPECT_EQ(*blast_hit(px(14), 0, 0, 0, 0, 100), BlastHit{});
    EXPECT_TRUE(blast_hit(0, 0, 0, 0, 255, 100).has_value());
    // 255 is the highest power accepted, 256 the first refused.
    auto refused = blast_hit(0, 0, 0, 0, 256, 100);
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), "common terrain burst power outside0..255: 256");
    const auto hit = *blast_hit(px(20), 0, 0, 0, 100, 100);
    EXPECT_GT(hit.push_x, 0);
    // The offset lies along x alone, so no push may leak into y.
    EXPECT_EQ(hit.push_y, 0);
}

TEST(Ballistics, AngularMotion) {
    const auto spun = *angular_motion_words(0, 3 * 65536, 16 * 65536, 0, 100);
    EXPECT_GT(spun.first, 0);
    // The second result adds the new first value to the old 100, not the value from before the
    // call.
    EXPECT_EQ(spun.second, 100 + spun.first);
    // A zero third argument returns the last two arguments unchanged instead of failing as a
    // division by zero.
    EXPECT_EQ(*angular_motion_words(5, 5, 0, 7, 8), (std::pair<std::int32_t, std::int32_t>{7, 8}));
    EXPECT_EQ(angular_motion_words(INT32_MAX, 0, 1, 0, 0).error().kind, FixedDivisionError::Kind::QuotientOverflow);
}

TEST(Ballistics, MovingBodiesExchangeMomentum) {
    MovingBody a{0, px(4), 65536, 65536};
    MovingBody b{px(1), 0, 65536, 65536};
    const auto [na, nb] = *moving_body_contact(a, b, 3);
    // With equal weights the 4 along y is shared as 2 and 2, so the total is kept, and B's own
    // motion along x is untouched.
    EXPECT_EQ(na.vy, px(2));
    EXPECT_EQ(nb.vy, px(2));
    EXPECT_EQ(nb.vx, px(1));
    // Same direction with B slower: A keeps going.
    const auto [sa, sb] = *moving_body_contact(MovingBody{0, px(4)}, MovingBody{0, px(1)}, 1);
    EXPECT_EQ(sa.vy, px(4));
    EXPECT_EQ(sb.vy, px(1));
    EXPECT_EQ(moving_body_contact(a, b, 5).error().kind, MovingContactError::Kind::UnsupportedKind);
}

TEST(Ballistics, ContactRegistry) {
    std::vector<std::uint8_t> solid(2, 0xFF);
    const auto layout = MaskLayout::packed(8, 2);
    const Stamp stamp{MonoMask{solid, layout}, 8, 2, 0, 0};
    // Categories hold positions in the body list, not identities: entry 0 is the body with
    // identity 9.
    std::array<std::vector<std::size_t>, 32> categories{};
    categories[3] = {0};
    auto registry = ContactRegistry::build({{9, 100, 50, true, stamp}}, categories, {false});
    ASSERT_TRUE(registry);
    // An empty category mask answers false even before the baseline is prepared; a nonzero one is
    // an error until then.
    EXPECT_EQ(registry->query(stamp, 104, 51, 0, 0), false);
    EXPECT_EQ(to_string(registry->query(stamp, 104, 51, 1u << 3, 0).error()),
              "A nonzero contact query requires a prepared current baseline");
    registry->prepare_baseline();
    EXPECT_EQ(registry->query(stamp, 104, 51, 1u << 3, 0), true);
    // The body is 8 wide and starts at x = 100, so it covers 100 to 107. A stamp at 104 overlaps
    // it, one at 108 just misses.
    EXPECT_EQ(registry->query(stamp, 108, 51, 1u << 3, 0), false);
    // The last argument excludes a body by identity, so 9 hides the only candidate.
    EXPECT_EQ(registry->query(stamp, 104, 51, 1u << 3, 9), false);
    EXPECT_EQ(registry->query(stamp, 104, 51, 1u << 4, 0), false);
    auto duplicate = ContactRegistry::build({{9, 0, 0, true, stamp}, {9, 0, 0, true, stamp}}, {}, {false, false});
    EXPECT_EQ(to_string(duplicate.error()), "Contact body identity 9 is duplicated");
    categories[3] = {1};
    EXPECT_EQ(to_string(ContactRegistry::build({{9, 0, 0, true, stamp}}, categories, {false}).error()),
              "Contact category 3, slot 0 references missing body 1");
    EXPECT_EQ(to_string(ContactRegistry::build({}, {}, {true}).error()),
              "Contact registry has 0 bodies but 1 initial exclusion flags");
    const std::uint32_t ids[] = {1, 1, 2, 5, 5, 5};
    // Returns the index of the next different id: from 0 the run of 1s ends at 2, and from 3 the
    // run of 5s reaches the end, which gives the length 6.
    EXPECT_EQ(next_distinct_contact(ids, 0), 2u);
    EXPECT_EQ(next_distinct_contact(ids, 3), 6u);
}

}  // namespace
}  // namespace kx::sim
