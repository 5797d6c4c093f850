// The packets around bodies and the looks of the ranked bodies.
#include "kx/client/hotseat_match/presentation/world_packets.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/ranked_bodies.hpp"

#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using testing::px;
using testing::W;
using testing::WorldFixture;

// `kind` is the position of an alternative in the packet variant, and the tests pass bare numbers:
// 9 where they then read a `NameLabel`, 6 for an `EffectSprite`, 5 for a `PixelLine`. Reordering
// the variant's alternatives changes what these counts mean.
std::size_t count_kind(const WorldQueue& q, std::size_t kind) {
    return static_cast<std::size_t>(
        std::count_if(q.begin(), q.end(), [&](const WorldDrawEntry& e) { return e.packet.index() == kind; }));
}

// A free-flying projectile at a whole-pixel position, registered and in
// the task tree.
engine::MatchProjectile& projectile(WorldFixture& f, std::int32_t x, std::int32_t y, std::uint32_t team = 1,
                                    std::int32_t weapon = -1) {
    // `x` and `y` are stored as given, in 16.16 fixed point, so callers pass `px(300)` for pixel
    // 300 or a raw -1 for 1/65536 of a pixel. The serial starts at 40, which keeps it distinct
    // from the index.
    engine::MatchProjectile p;
    p.state = 0;
    p.serial = 40 + f.core.state.projectiles.size();
    p.owner_team = team;
    p.weapon = weapon;
    engine::BallisticBody body;
    body.x = x;
    body.y = y;
    // One pixel per step to the right, so that the direction arrows and the remembered phases have
    // a heading to work from.
    body.vx = 65536;
    p.set_body(body);
    // The index is the list's size before the push, so the entity names the place that `push_back`
    // fills below. Pushing first would make the registry and the task tree point one past the
    // projectile.
    const auto e = engine::RegistryEntity::projectile(static_cast<std::uint16_t>(f.core.state.projectiles.size()),
                                                      p.serial);
    EXPECT_TRUE(f.core.common_registry.append(e));
    EXPECT_TRUE(engine::construct_task(f.core.state.draw_tasks, e, engine::ParentAddress{6, 0}));
    f.core.state.projectiles.push_back(p);
    // The reference points into the vector, so a later call that makes it grow would leave it
    // dangling. A test that keeps the reference across further calls has to reserve room first.
    return f.core.state.projectiles.back();
}
// Takes the serial from the live projectile, so the identity matches as long as that projectile
// stays at index `i`. The fuse test builds one by hand with serial 1, where the live serial is 40,
// to get the stale error.
DrawIdentity identity_of(const WorldFixture& f, std::size_t i) {
    return DrawIdentity::projectile(static_cast<std::uint16_t>(i), f.core.state.projectiles[i].serial);
}

TEST(WorldPackets, FuseTextsAroundTheFullLengthAndTheFontChange) {
    using world_queue::fuse_digits;
    // The digit is the remaining time rounded up to whole thousands: 2999 still reads 3 and 1
    // reads 1. The font follows the raw time instead, so 3000 and 2999 show the same digit in
    // different fonts.
    EXPECT_EQ(fuse_digits(3000, 5000, 0)->text, "3");
    EXPECT_EQ(fuse_digits(3000, 5000, 0)->font, 15);
    EXPECT_EQ(fuse_digits(2999, 5000, 0)->text, "3");
    EXPECT_EQ(fuse_digits(2999, 5000, 0)->font, 9);
    EXPECT_EQ(fuse_digits(1, 5000, 0)->text, "1");
    EXPECT_FALSE(fuse_digits(0, 5000, 0));
    EXPECT_FALSE(fuse_digits(5000, 5000, 0));  // the countdown starts below the full length
    EXPECT_TRUE(fuse_digits(4999, 5000, 0));
    // The same kind of running fuse, but a third argument of 1 suppresses the text altogether.
    EXPECT_FALSE(fuse_digits(2000, 5000, 1));
    EXPECT_EQ(world_queue::fuse_length(5), 5000);
    EXPECT_EQ(world_queue::fuse_length(34), 3000);
    EXPECT_EQ(world_queue::fuse_length(1), 0);

    WorldFixture f;
    f.team(1);
    engine::MatchProjectile& p = projectile(f, px(300), px(200));
    engine::BallisticBody body = p.body();
    // `primary_fuse` is the full length and `fuse1` the time left. 2500 lies below 5000, so a text
    // appears; it rounds up to 3, and being under 3000 it takes font 9.
    body.profile.primary_fuse = 5000;
    body.fuse1 = 2500;
    p.set_body(body);
    WorldQueue q;
    ASSERT_TRUE(world_queue::fuse_text(f.core, identity_of(f, 0), q));
    ASSERT_EQ(q.size(), 1u);
    const auto& text = std::get<packet::FuseText>(q[0].packet);
    EXPECT_EQ(text.text, "3");
    EXPECT_EQ(text.font, 9);
    // The text is anchored 8 pixels left of and 8 pixels above the body: 300 - 8 = 292 and 200 - 8
    // = 192.
    EXPECT_EQ(text.x, px(292));
    EXPECT_EQ(text.y, px(192));
    EXPECT_EQ(q[0].identity, identity_of(f, 0));
    // A stale generation.
    EXPECT_EQ(world_queue::fuse_text(f.core, DrawIdentity::projectile(0, 1), q).error(),
              "The fuse text has a stale task identity.");
}

TEST(WorldPackets, OffWorldArrowsJustInsideAndOutsideTheWorld) {
    WorldFixture f;
    f.team(1);
    f.core.state.projectiles.reserve(3);
    projectile(f, 0, px(200));       // exactly at the margin: inside
    projectile(f, -1, px(200));      // 1/65536 outside
    projectile(f, -1, px(200), 0);   // team 0: no arrow
    WorldQueue q;
    ASSERT_TRUE(world_queue::projectile_indicator(f.core, identity_of(f, 0), q));
    EXPECT_TRUE(q.empty());
    ASSERT_TRUE(world_queue::projectile_indicator(f.core, identity_of(f, 1), q));
    ASSERT_EQ(q.size(), 2u);
    const auto& arrow = std::get<packet::EffectSprite>(q[0].packet);
    EXPECT_EQ(arrow.sprite, 616u);
    EXPECT_EQ(arrow.x, px(48));  // held 48 pixels inside the margin
    EXPECT_EQ(arrow.phase, 32768 - 16384);  // flying right
    EXPECT_EQ(std::get<packet::WorldText>(q[1].packet).text, "4");  // 48 pixels away, in tenths
    q.clear();
    // Team 0 loses only the arrow. The distance text is still queued, so there is one entry here
    // where team 1 had two.
    ASSERT_TRUE(world_queue::projectile_indicator(f.core, identity_of(f, 2), q));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].packet.index(), 11u);
    // An owned body at rest has no direction for its arrow.
    const auto stationary =
        world_queue::offworld_arrow({-px(5), 0}, {0, 0}, 2, 0, {}, DrawIdentity{}, q);
    EXPECT_EQ(stationary.error(), "Original stationary owned-projectile off-world arrow is undefined.");
    // The same resting body is accepted when the team is 0, since no arrow is drawn and no
    // direction is needed.
    EXPECT_TRUE(world_queue::offworld_arrow({-px(5), 0}, {0, 0}, 0, 0, {}, DrawIdentity{}, q));
}

TEST(WorldPackets, KelboOverlayLabelsAimDotsMarkerAndTether) {
    WorldFixture f;
    f.team(1);
    sim::PreparedControl& a = f.kelbo(0, 400, 300);
    // Each call fills a fresh queue and returns it beside the result, so a test can look at the
    // packets or at the error without leftovers from an earlier call.
    const auto overlay = [&](std::uint8_t detail, std::int32_t counter = 0) {
        WorldQueue q;
        auto out = world_queue::actor_overlay(f.core, nullptr, 0, counter, detail, q);
        return std::pair{std::move(out), std::move(q)};
    };
    // Label detail: both lines, only the health line, none.
    EXPECT_EQ(count_kind(overlay(0).second, 9), 2u);
    EXPECT_EQ(count_kind(overlay(1).second, 9), 1u);
    EXPECT_EQ(std::get<packet::NameLabel>(overlay(1).second[0].packet).line, 1);
    EXPECT_EQ(count_kind(overlay(2).second, 9), 0u);
    EXPECT_EQ(std::get<packet::NameLabel>(overlay(0).second[0].packet).y, px(300 - 42));

    // The pair the turn start writes: (1, 1) on the active slot, 65536 on
    // every other kelbo. Both lines stand 42 and 25 pixels over the kelbo
    // either way; the down arrow, 80 pixels over it, marks the active slot
    // alone. A word other than those is a 16.16 factor towards 384 pixels
    // over the world's top.
    struct Pair {
        std::int32_t factor;
        std::optional<std::int32_t> arrow_y;
        std::int32_t line0_y;
    };
    // Factor 32768 lies halfway between -384 and the kelbo's y of 300: 684 ÷ 2 - 384 = -42. The
    // first label line stands 42 above that, at -84, and the arrow 80 above it, at -122. Factor 0
    // gives the same result as 65536, with no shift and no arrow.
    for (const Pair c : {Pair{1, px(300 - 80), px(300 - 42)}, Pair{65536, std::nullopt, px(300 - 42)},
                         Pair{0, std::nullopt, px(300 - 42)}, Pair{32768, px(342 - 464), px(342 - 384 - 42)}}) {
        f.core.controls.slots[0].scale = {c.factor, c.factor};
        const auto q = overlay(0, 40'000).second;
        ASSERT_EQ(count_kind(q, 9), 2u) << c.factor;
        EXPECT_EQ(std::get<packet::NameLabel>(q[0].packet).y, c.line0_y) << c.factor;
        // The second line stands 25 pixels over the kelbo and the first 42, hence the 17 between
        // them.
        EXPECT_EQ(std::get<packet::NameLabel>(q[1].packet).y, c.line0_y + px(17)) << c.factor;
        ASSERT_EQ(count_kind(q, 6), c.arrow_y ? 1u : 0u) << c.factor;
        if (!c.arrow_y) continue;
        const auto& arrow = std::get<packet::EffectSprite>(q.back().packet);
        EXPECT_EQ(arrow.sprite, 610u);  // team 1's down arrow
        EXPECT_EQ(arrow.x, px(400));
        EXPECT_EQ(arrow.y, *c.arrow_y) << c.factor;
        // The phase is not wrapped to 16 bits: 26,214,400 is 400 × 65536, which would otherwise
        // come out as 0.
        EXPECT_EQ(arrow.phase, 26'214'400);  // at a counter of 40,000 the product passes 32 bits
    }
    // Undoes the 32768 left by the last case, which brought a down arrow. That arrow is an
    // `EffectSprite` like the crosshair and the power dots, so it must not get into the counts
    // below.
    f.core.controls.slots[0].scale = {0, 0};

    // Power dots while charging, from the runtime's pending aim.
    f.core.state.turn.set_active(sim::TurnOwner{1, 1});
    f.core.controls.slots[0].current_selection = true;
    a.movement.words[W::kMode] = 104;
    f.core.controls.slots[0].shot_phase = 1;  // a shot under way
    world_queue::PendingAimTable pending;
    pending.slots[0].present = 1;
    pending.slots[0].reach = 65536;
    const auto charged = [&](std::int32_t n) {
        // One dot stands for 4096 units of charge, so `n` is the number of dots expected.
        f.core.controls.slots[0].charge = n << 12;
        WorldQueue q;
        auto out = world_queue::label_packets(f.core, &pending, 0, 0, 0, 2, q);
        return std::pair{std::move(out), std::move(q)};
    };
    EXPECT_EQ(count_kind(charged(0).second, 6), 1u);  // the crosshair alone
    const auto three = charged(3).second;
    // A charge of 3 × 4096 = 12,288 gives the crosshair and then three dots. The last dot sits at
    // index 3, and its phase counts from 0, so it is 2 × 4096 = 8192.
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[3].rank, 0xA0003);
    EXPECT_EQ(std::get<packet::EffectSprite>(three[3].packet).phase, 2 * 4096);
    // 16 dots, a charge of 65536, is the largest accepted. One more step, 69,632, is refused with
    // an error instead of being cut down to 16.
    EXPECT_TRUE(charged(16).first);
    EXPECT_EQ(charged(17).first.error(), "The committed charge exceeds the checked normal power-dot domain.");
    // Leaves the charging state before the rope checks, which reuse the same kelbo.
    a.movement.words[W::kMode] = 101;

    // A rope of 256 segments is drawn; 257 and 0 are refused.
    a.movement.words[W::kRopeAttached] = 1;
    a.movement.words[W::kPendingValue] = 1;
    // Words 0 and 1 hold the anchor, 200 pixels straight above the kelbo, and word 3 the number of
    // segments. The drawn line has one point more than it has segments, so 256 segments make 257
    // points.
    a.rope_words[0] = static_cast<std::uint32_t>(px(400));
    a.rope_words[1] = static_cast<std::uint32_t>(px(100));
    a.rope_words[3] = 256;
    const auto roped = overlay(2);
    ASSERT_TRUE(roped.first) << roped.first.error();
    ASSERT_EQ(count_kind(roped.second, 5), 1u);
    const auto& line = std::get<packet::PixelLine>(roped.second.back().packet);
    ASSERT_EQ(line.points.size(), 257u);
    EXPECT_EQ(line.points[1], (transforms::Point{px(400), px(92)}));  // 8 pixels along angle 0
    for (std::uint32_t bad : {257u, 0u}) {
        a.rope_words[3] = bad;
        EXPECT_EQ(overlay(2).first.error(), "The attached actor draw has no bounded active constraint storage.");
    }
}

TEST(WorldPackets, TheHealthNoticeRisesOverTheFirstHalfOfItsTimer) {
    WorldFixture f;
    f.team(1);
    // Registered first, so that slot 3 gets registry rank 1. Slot and rank then differ, and the
    // rank check below would catch a formula that used the slot number.
    f.kelbo(0, 100, 100);
    sim::PreparedControl& a = f.kelbo(3, 400, 300);
    const auto notices = [&]() {
        // The result is dropped on purpose: in the last case the labels refuse the actor, and only
        // the notices in the queue matter here.
        WorldQueue q;
        (void)world_queue::actor_overlay(f.core, nullptr, 3, 0, 2, q);
        std::vector<std::pair<packet::HealthNotice, std::int32_t>> out;
        for (const WorldDrawEntry& e : q)
            if (const auto* n = std::get_if<packet::HealthNotice>(&e.packet)) out.emplace_back(*n, e.rank);
        return out;
    };
    EXPECT_TRUE(notices().empty());  // no notice running
    // `reset_b` switches the notice on, while `reset_a` is the timer that moves it.
    a.binding.reset_b = 1;
    struct Case {
        std::uint32_t timer;
        std::int32_t y;
    };
    // The notice rises 55 pixels while the timer runs to 32,768 and then stays there. At 16,384 it
    // is halfway, 27.5 pixels up, which is 55 × 32,768 in 16.16; at 60,000 it is no higher than at
    // 32,768.
    for (const Case c : {Case{0, px(300 - 42)}, Case{16'384, px(300 - 42) - 55 * 32'768},
                         Case{32'768, px(300 - 42 - 55)}, Case{60'000, px(300 - 42 - 55)}}) {
        a.binding.reset_a = c.timer;
        const auto n = notices();
        ASSERT_EQ(n.size(), 1u) << c.timer;
        EXPECT_EQ(n[0].first.slot, 3u);
        EXPECT_EQ(n[0].first.x, px(400));
        EXPECT_EQ(n[0].first.y, c.y) << c.timer;
        EXPECT_EQ(n[0].second, 0xB0103 + 4 * 1);  // the kelbo's registry rank is 1
    }
    // Without a health context no notice (and the labels refuse the actor).
    a.binding_present = 0;
    EXPECT_TRUE(notices().empty());
}

TEST(WorldPackets, AStationaryKelboOutsideTheWorldFailsTheQueue) {
    WorldFixture f;
    f.team(1);
    f.kelbo(0, -100, 100);
    WorldQueue q;
    EXPECT_EQ(world_queue::actor_overlay(f.core, nullptr, 0, 0, 0, q).error(),
              "Original stationary off-world arrow is undefined (actor0, position=(-100, 100), map bounds=(0, 1920, "
              "-287), velocity=0).");
    // Moving left gives the arrow a direction, so the same position now succeeds.
    f.core.actors->slots[0].movement.words[W::kVx] = static_cast<std::uint32_t>(-65536);
    // Drops whatever the failed call queued, so that the counts cover the second call alone.
    q.clear();
    ASSERT_TRUE(world_queue::actor_overlay(f.core, nullptr, 0, 0, 2, q));
    EXPECT_EQ(count_kind(q, 6), 1u);
    EXPECT_EQ(count_kind(q, 11), 1u);
}

TEST(RankedBodies, PoseSlopeLevelAndSwing) {
    std::unordered_map<std::uint32_t, std::size_t> map;
    // Only the presence of a key matters to these checks, so every sprite number maps to index 0.
    for (std::uint32_t n : {33u, 34u, 35u, 36u, 115u, 116u, 117u, 17u, 40u}) map[n] = 0;
    // A slope of 1 picks the pose's number plus 2, and -1 picks plus 1. Pose 33 stays as it is
    // although 35 is in the map, so a sprite existing at that number is not enough to make it a
    // variant.
    EXPECT_EQ(*kelbo_pose_sprite(101, 34, 1, 0, map), 36u);
    EXPECT_EQ(*kelbo_pose_sprite(101, 34, -1, 0, map), 35u);
    EXPECT_EQ(*kelbo_pose_sprite(101, 34, 0, 0, map), 34u);
    EXPECT_EQ(*kelbo_pose_sprite(101, 33, 1, 0, map), 33u);
    EXPECT_EQ(*kelbo_pose_sprite(101, 40, 1, 0, map), 40u);  // its variant 42 is missing: the pose itself
    EXPECT_EQ(*kelbo_pose_sprite(101, 115, 0, 24'000, map), 117u);  // (144,000 + 32,768) ÷ 65,536 = 2
    // The same sum gives step 3 at 32,768 and step 5 at 60,000. The expected sprites are 115 and
    // 116, so the step is not simply added to 115; 118 is not in the map.
    EXPECT_EQ(*kelbo_pose_sprite(101, 115, 0, 32'768, map), 115u);
    EXPECT_EQ(*kelbo_pose_sprite(101, 115, 0, 60'000, map), 116u);
    EXPECT_EQ(*kelbo_pose_sprite(131, 17, 0, 0, map), 17u);
    // Pose 40 has a sprite, yet mode 131 refuses it, whereas it accepts pose 17. The error
    // therefore concerns the mode and not a missing sprite, unlike pose 14 below.
    EXPECT_EQ(kelbo_pose_sprite(131, 40, 0, 0, map).error(),
              "The committed drowning actor has no checked Water0x11 provider.");
    EXPECT_EQ(kelbo_pose_sprite(101, 14, 0, 0, map).error(), "The committed kelbo pose has no prepared sprite.");
    // The phase swings out and back: it doubles on the way up, 2 × 20,000, and mirrors past the
    // middle, 2 × (65,536 - 50,000) = 31,072.
    EXPECT_EQ(swing_phase(20'000), 40'000);
    EXPECT_EQ(swing_phase(50'000), 31'072);
}

TEST(RankedBodies, ProjectileLooksByWeaponKind) {
    WorldFixture f;
    f.team(1);
    // Returns the record's index in `core.weapons`, which is what a projectile stores, and not the
    // weapon number.
    const auto weapon = [&](std::uint8_t number) {
        engine::PreparedWeaponRecord r;
        r.weapon_number = number;
        f.core.weapons.push_back(r);
        return static_cast<std::int32_t>(f.core.weapons.size() - 1);
    };
    // The sprites have different widths, so the width of a drawn quad tells which one was used: at
    // scale 2, 14 becomes 28 and 20 becomes 40.
    f.sprite(464, 1, 0, 14);
    f.sprite(541, 1, 0, 20);  // its alternate art
    f.sprite(471, 4, 1, 6);
    // `spinning` and `rocket` are references kept while more projectiles are added. Without this
    // room a growing vector would move the elements and leave both dangling.
    f.core.state.projectiles.reserve(3);
    engine::MatchProjectile& spinning = projectile(f, px(100), px(100), 1, weapon(4));
    engine::BallisticBody b = spinning.body();
    b.vx = 300'000;  // speed class 2
    spinning.set_body(b);
    engine::MatchProjectile& rocket = projectile(f, px(200), px(100), 1, weapon(1));
    projectile(f, px(300), px(100), 1, weapon(12));  // no art row
    // Each call paints a whole new frame from a new queue, but `f.p` stays the same, so the phases
    // remembered in it carry over from one call to the next.
    const auto paint = [&] {
        f.pass([&](ui::Ui& ui) {
            WorldQueue q;
            for (std::uint64_t i = 0; i < 3; ++i) q.push_back({identity_of(f, i), packet::RankedBody{1, i}, 0});
            auto out = paint_world_queue(f.p, ui, std::move(q), f.view(ui, 2.0f), QueueMode::Retained);
            ASSERT_TRUE(out.has_value()) << out.error();
        });
    };
    paint();
    const auto bodies = f.rects_of(kAttackTextureName);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_FLOAT_EQ(bodies[0].width(), 28.0f);  // sprite 464, 14 pixels at scale 2
    // Each circle overwrites the flag, so the last one in the frame has to match. It stands for
    // the third body, which has no art and so adds no textured quad; its x is 300 × 2 = 600.
    bool circle = false;
    for (const auto& s : f.output.shapes)
        if (const auto* c = s.shape.get_if<ui::Shape::Circle>())
            circle = c->radius == 6.0f && c->fill == ui::Color32::from_rgb(255, 255, 224) && c->center.x == 600.0f;
    EXPECT_TRUE(circle);
    EXPECT_EQ(common_static_resource(464, true, 7)->first, 541u);
    EXPECT_EQ(common_static_resource(464, true, 7)->second, 7);
    EXPECT_EQ(common_static_resource(470, true, 7).error(), "Unsupported common static resource 470");
    // A direction-mode body that stops keeps the phase it last showed.
    const auto remembered = [&] {
        // Entries are found by the projectile's serial. A missing one gives -1, which cannot be
        // taken for the expected phase.
        for (const auto& a : f.p.frame.phase_memory)
            if (a.generation == rocket.serial) return a.value;
        return -1;
    };
    EXPECT_EQ(remembered(), 16384);  // flying right
    b = rocket.body();
    // With no velocity there is no heading to derive a phase from, so the 16,384 checked after the
    // next paint has to come from memory.
    b.vx = 0;
    rocket.set_body(b);
    paint();
    EXPECT_EQ(remembered(), 16384);
    EXPECT_EQ(f.rects_of(kAttackTextureName).size(), 2u);
    // Either alternate-art word turns the spinning body into its other art.
    for (const std::size_t word : {0u, 1u}) {
        // Replaces the whole table on every round, so that exactly one word is set each time and
        // each is shown to be enough by itself.
        f.core.projectile_art = {{spinning.serial, {}}};
        f.core.projectile_art[0].words[word] = 1;
        paint();
        ASSERT_EQ(f.rects_of(kAttackTextureName).size(), 2u);
        EXPECT_FLOAT_EQ(f.rects_of(kAttackTextureName)[0].width(), 40.0f) << word;  // sprite 541
    }
}

TEST(RankedBodies, StrikeSpecialAndVovuDiduSprites) {
    std::vector<ObjectAnimation> phases, spins;
    // Holds pointers to the two vectors, so what one call stores is there for later calls even
    // though `memories` itself is const.
    const ProjectileMemories memories{&phases, &spins};
    EXPECT_EQ(*special_progress_sprite(40, 0, 10, false), (SpritePhase{495, 49'152}));
    EXPECT_EQ(*special_progress_sprite(0, 40, 10, true), (SpritePhase{567, 0}));
    // A first argument of 0 passed above while the second was 40. With both 0 nothing is left to
    // divide by.
    EXPECT_EQ(special_progress_sprite(0, 0, 10, false).error(),
              "Vovu Didu progress has an unavailable signed fuse division.");
    // INT32_MIN ÷ -1 is 2³¹, one more than a 32-bit signed integer holds, and the division is
    // undefined in C++. It is refused with the same error as a zero divisor.
    EXPECT_EQ(special_progress_sprite(-1, 0, INT32_MIN, false).error(),
              "Vovu Didu progress has an unavailable signed fuse division.");
    EXPECT_EQ(strike_sprite(memories, 9, 473, 3, 0, 0, 0, 0, false).error(),
              "The selected strike sprite kind is unsupported.");
    EXPECT_EQ(*strike_sprite(memories, 9, 473, 2, 5, 0, 0, 65536, false), (SpritePhase{473, 32768}));
    EXPECT_EQ(*strike_sprite(memories, 9, 473, 2, 5, 0, 0, 0, false), (SpritePhase{473, 32768}));  // at rest
    EXPECT_EQ(*strike_sprite(memories, 9, 478, 1, 5, 77, 0, 0, true), (SpritePhase{550, 0}));
    EXPECT_EQ(*special_visual_sprite(memories, 10, 38, 0, 4, 0, 0, 0, 0, 0, 0, false), (SpritePhase{496, 0}));
    EXPECT_EQ(special_visual_sprite(memories, 10, 39, 0, 0, 0, 0, 0, 0, 0, 0, false).error(),
              "The committed special visual has no physical profile.");
    // The spin phase advances with the frame counter, at most 64 steps.
    const std::int32_t first = spin_phase(memories, 11, 100, 0);
    EXPECT_EQ(first, 100 + 3276);
    EXPECT_EQ(spin_phase(memories, 11, 102, 0), first + 2 * 3276);
    // The counter jumps by 9,898 but only 64 steps are taken, which with the two before makes 66.
    // 3376 + 66 × 3276 = 219,592, and wrapping to 16 bits leaves 22,984.
    EXPECT_EQ(spin_phase(memories, 11, 10'000, 0), (first + 66 * 3276) & 0xFFFF);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
