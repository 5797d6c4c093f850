/*
 * Checks how a rope is reeled in, let out and released by running the constraint functions on one
 * prepared kelbo and reading its words back. A length change goes through a borrowed host, which
 * works on the actor table directly and asks a placement whether the new rope tip can be taken.
 * The fixture holds table, placement and host together, so a test can alter the kelbo's words
 * between calls and the host sees the change. Release works on the table and a slot, without a
 * host.
 */
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "projectile_match.hpp"
#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::px;

// Admits every position (placing the kelbo there) unless told to refuse.
struct OpenPlacement : ConstraintPlacement {
    bool refuse = false;
    // Records each question before the answer is chosen, so a refused position is listed too, and
    // an empty list proves the change was turned down before placement.
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::expected<bool, std::string> admit(sim::ActorTable& actors, std::size_t slot, std::int32_t x,
                                           std::int32_t y) override {
        asked.emplace_back(x, y);
        // A refusal is a plain false, not an error, and leaves the actor where it was.
        if (refuse) return false;
        actors.slots[slot].movement.words[W::kX] = static_cast<std::uint32_t>(x);
        actors.slots[slot].movement.words[W::kY] = static_cast<std::uint32_t>(y);
        return true;
    }
};

// Slot 3 hangs straight down from (100, 100) on `segments` segments of a
// rope `length` long, swinging at (vx, vy) = (0x8000, 0x4000).
struct Hanging {
    // The table and the placement are declared before the host because the host is built from
    // both.
    std::unique_ptr<sim::ActorTable> table = std::make_unique<sim::ActorTable>();
    OpenPlacement placement;
    BorrowedConstraintHost host{*table, 3, ConstraintAccess::Borrowed, &placement};

    Hanging(std::uint32_t segments, std::int32_t length) {
        sim::ActorTable::clear(*table);
        // This puts the kelbo at (103, 200), which is not the rope's tip; it stays there until a
        // length change places it.
        testing::occupy(*table, 3);
        sim::PreparedControl& k = table->slots[3];
        k.movement.words[W::kRopeAttached] = 1;
        k.movement.words[W::kPendingValue] = 1;  // the segment storage
        // The words are the anchor x, the anchor y, the length and the segment count.
        k.rope_words = {static_cast<std::uint32_t>(px(100)), static_cast<std::uint32_t>(px(100)),
                        static_cast<std::uint32_t>(length), segments};
        // Segment i keeps word0 at 2 * i and its angle at 2 * i + 1, so this is the angle of
        // segment 0. The other angles are left alone, which keeps the rope straight.
        k.rope_segments[1] = 0x8000;
        for (std::uint32_t i = 1; i < 256; ++i) k.rope_segments[2 * i] = 7;  // stale word0 halves
        k.movement.words[W::kVx] = 0x8000;
        k.movement.words[W::kVy] = 0x4000;
    }
    sim::PreparedControl& kelbo() { return table->slots[3]; }
};

// 0xA0000 is exactly 10 pixels in 16.16 and is accepted; one unit less is refused and the old 30
// pixels stay.
TEST(ConstraintLength, ReelsToTenPixelsAndNoShorter) {
    for (const auto& [length, changed] : {std::pair{0xA0000, true}, std::pair{0x9FFFF, false}}) {
        Hanging h(4, px(30));
        EXPECT_EQ(change_constraint_length(h.host, length), changed) << length;
        EXPECT_EQ(h.kelbo().rope_words[2], static_cast<std::uint32_t>(changed ? length : px(30)));
    }
}

TEST(ConstraintLength, LengtheningStopsShortOf2048Pixels) {
    Hanging lengthen(13, px(100));
    EXPECT_EQ(change_constraint_length(lengthen.host, 0x8000000), false);
    EXPECT_TRUE(lengthen.placement.asked.empty());
    // One unit under the limit still fits: 0x7FFFFFF / 0x80000 + 1 = 256 segments.
    EXPECT_EQ(change_constraint_length(lengthen.host, 0x7FFFFFF), true);

    // A rope that starts over the limit can still be shortened. 0x7F00000 is 2032 pixels, so the
    // count becomes 254 + 1 = 255.
    Hanging shorten(256, 0x8100000);  // longer than the limit already
    EXPECT_EQ(change_constraint_length(shorten.host, 0x7F00000), true);
    EXPECT_EQ(shorten.kelbo().rope_words[3], 0x7F00000u / 0x80000 + 1);
}

TEST(ConstraintLength, ShorteningToWholeSegmentsEndsAtTheLastSegment) {
    Hanging h(6, px(44));
    ASSERT_EQ(change_constraint_length(h.host, px(24)), true);
    // n = 3 whole segments, the remainder 0: the tip is the end of segment 2.
    EXPECT_EQ(h.placement.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{px(100), px(124)}}));
    // The count is the whole 8-pixel segments plus one, even with no remainder: 24 / 8 + 1 = 4.
    EXPECT_EQ(h.kelbo().rope_words[3], 4u);
    EXPECT_EQ(h.kelbo().rope_words[2], static_cast<std::uint32_t>(px(24)));
    // The swing speeds up by 44 / 24.
    EXPECT_EQ(h.kelbo().movement.words[W::kVx],
              static_cast<std::uint32_t>((((px(44) * 1LL) << 16) / px(24) * 0x8000) >> 16));
    // The ratio is cut to 16.16 before it is multiplied: 44 / 24 becomes 120149, which turns
    // 0x4000 into 30037. The 64-bit factor is needed because the shifted length does not fit in 32
    // bits.
    EXPECT_EQ(h.kelbo().movement.words[W::kVy],
              static_cast<std::uint32_t>((((px(44) * 1LL) << 16) / px(24) * 0x4000) >> 16));
    EXPECT_EQ(h.kelbo().movement.words[W::kY], static_cast<std::uint32_t>(px(124)));
}

TEST(ConstraintLength, LengtheningClearsTheNewSegments) {
    Hanging h(3, px(20));
    h.kelbo().rope_segments[2 * 2 + 1] = 0x100;  // the last old segment bends a little
    ASSERT_EQ(change_constraint_length(h.host, px(44)), true);
    EXPECT_EQ(h.kelbo().rope_words[3], 6u);
    // Going from 20 to 44 pixels raises the count from 3 to 6, so segments 3 to 5 are new. The
    // fixture's stale 7s would show here if they were not cleared.
    for (std::uint32_t i = 3; i <= 5; ++i) {
        EXPECT_EQ(h.kelbo().rope_segments[2 * i], 0u) << i;
        EXPECT_EQ(h.kelbo().rope_segments[2 * i + 1], 0u) << i;
    }
    EXPECT_EQ(h.kelbo().rope_segments[2 * 6], 7u);  // beyond n is left alone
    EXPECT_EQ(h.kelbo().rope_segments[2 * 2 + 1], 0x100u);
}

TEST(ConstraintLength, RefusedTipChangesNothing) {
    Hanging h(6, px(44));
    h.placement.refuse = true;
    // Comparing the whole control, not chosen words, also catches a half-done change to the count,
    // segments or speed.
    const sim::PreparedControl before = h.kelbo();
    EXPECT_EQ(change_constraint_length(h.host, px(24)), false);
    EXPECT_EQ(std::memcmp(&before, &h.kelbo(), sizeof before), 0);
}

TEST(ConstraintLength, CountOutsideTheDomainFailsEveryWalk) {
    // From 44 pixels, 24 shortens and 60 lengthens, so both directions must reject the count.
    for (const std::int32_t length : {px(24), px(60)}) {
        Hanging h(257, px(44));
        EXPECT_EQ(change_constraint_length(h.host, length).error(),
                  "constraint count 257 exceeds the bounded256-segment domain");
    }
}

TEST(ConstraintHost, ChecksItsSlotAndItsMode) {
    Hanging h(6, px(44));
    // Slot 4 is inside the table but empty, while 48 below is past its end; both give the same
    // error.
    BorrowedConstraintHost empty(*h.table, 4, ConstraintAccess::Borrowed, &h.placement);
    EXPECT_EQ(empty.read(0).error(), "movement session: invalid match actor slot");
    BorrowedConstraintHost beyond(*h.table, 48, ConstraintAccess::Borrowed, &h.placement);
    EXPECT_EQ(beyond.position().error(), "movement session: invalid match actor slot");

    BorrowedConstraintHost reader(*h.table, 3, ConstraintAccess::ReadOnly);
    // Field numbers are not indexes into rope_words: field 3 is the length, which is stored at
    // index 2.
    EXPECT_EQ(reader.read(3), px(44));
    EXPECT_EQ(reader.read(9), 0);  // 7 and above: the swing angle
    EXPECT_EQ(reader.position(), std::pair(px(103), px(200)));
    EXPECT_EQ(reader.write(3, 1).error(), "The readonly constraint getter cannot mutate prepared state.");
    EXPECT_EQ(reader.try_position_fc(0, 0).error(), "The readonly constraint getter cannot place an actor.");
    BorrowedConstraintHost release(*h.table, 3, ConstraintAccess::RetainedRelease);
    EXPECT_EQ(release.try_position_fc(0, 0).error(), "The retained constraint release cannot place an actor.");

    // Valid segments are 0 to 255. The storage is still present here, so the index alone causes
    // this error; the next check removes the storage and asks for a valid index.
    EXPECT_EQ(h.host.read_segment(256, sim::SegmentHalf::Word0).error(),
              "movement session: invalid constraint130 segment");
    h.kelbo().movement.words[W::kPendingValue] = 0;
    EXPECT_EQ(h.host.read_segment(0, sim::SegmentHalf::Angle4).error(),
              "movement session: invalid constraint130 allocation");
}

TEST(ConstraintRelease, HitRopeTakesTheFallContextFirst) {
    Hanging h(6, px(44));
    h.table->shared[sim::shared_word::kMatchFlags] = 0x1234;
    ASSERT_TRUE(release_hit_constraint(*h.table, 3));
    EXPECT_EQ(h.kelbo().movement.words[W::kRopeAttached], 0u);
    EXPECT_EQ(h.kelbo().movement.words[W::kPendingValue], 0u);
    // Just the low byte of the match flags is taken: 0x1234 gives 0x34.
    EXPECT_EQ(h.kelbo().movement.words[W::kAirFallDamage], 0x34u);

    // A kelbo not attached keeps its words.
    Hanging free(6, px(44));
    // The storage word stays 1 and 9 is a marker, so either one changing would show that the
    // release ran on a detached rope.
    free.kelbo().movement.words[W::kRopeAttached] = 0;
    free.kelbo().movement.words[W::kAirFallDamage] = 9;
    ASSERT_TRUE(release_hit_constraint(*free.table, 3));
    EXPECT_EQ(free.kelbo().movement.words[W::kPendingValue], 1u);
    EXPECT_EQ(free.kelbo().movement.words[W::kAirFallDamage], 9u);
    EXPECT_EQ(release_hit_constraint(*free.table, 4).error(), "movement session: invalid match actor slot");

    // This rope was released above, so a repeated release must still succeed.
    ASSERT_TRUE(release_constraint(*h.table, 3));
    Hanging plain(6, px(44));
    ASSERT_TRUE(release_constraint(*plain.table, 3));
    EXPECT_EQ(plain.kelbo().movement.words[W::kPendingValue], 0u);
    EXPECT_EQ(plain.kelbo().movement.words[W::kAirFallDamage], 0u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
