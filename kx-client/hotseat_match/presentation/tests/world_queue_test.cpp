// The world queue's budget and order, effect sprites, world paint and the
// environment queue over small hand-made matches.
#include "kx/client/hotseat_match/presentation/world_queue.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"

#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using testing::px;
using testing::W;
using testing::WorldFixture;

// The sprite number doubles as a tag: entries of equal rank look alike to the sort, so the tests
// read the number back to learn which one landed where.
WorldDrawEntry sprite_entry(std::int32_t rank, std::uint32_t sprite = 1, std::int32_t x = 0) {
    return {DrawIdentity{}, packet::EffectSprite{sprite, 0, x, 0}, rank};
}
std::vector<std::int32_t> ranks(const WorldQueue& q) {
    std::vector<std::int32_t> out;
    for (const auto& e : q) out.push_back(e.rank);
    return out;
}

// These checks go through order_queue, which leaves the greatest rank in front;
// sort_queue_by_rank, tested further down, leaves it at the end. Rank is a depth, so the entry in
// front is painted first and lies underneath the rest.
TEST(WorldQueue, OrdersHighestRankFirstWithTheProceduresTieOrder) {
    WorldQueue q{sprite_entry(5), sprite_entry(9), sprite_entry(7)};
    order_queue(q);
    EXPECT_EQ(ranks(q), (std::vector<std::int32_t>{9, 7, 5}));
    // Ties: selection moves the first greatest to the end, so after the
    // reversal the first of two equal ranks comes first.
    WorldQueue ties{sprite_entry(1, 10), sprite_entry(1, 11), sprite_entry(0, 12)};
    // With ranks 1, 1, 0 tagged 10, 11, 12, the scan swaps the first 1 with the last entry, giving
    // 12, 11, 10. The second scan finds 11 already in place, and the reversal then gives 10, 11,
    // 12.
    order_queue(ties);
    EXPECT_EQ(std::get<packet::EffectSprite>(ties[0].packet).sprite, 10u);
    EXPECT_EQ(std::get<packet::EffectSprite>(ties[1].packet).sprite, 11u);
    // Long queues go through the partition steps; ranks compare by their
    // wrapping difference.
    WorldQueue many;
    std::uint32_t seed = 12345;
    // The generator is fixed, so each run sorts the same list. Ranks stay within -2,500 to 2,499,
    // where no difference can wrap, and the plain comparison below is therefore a valid check of
    // the order.
    for (int i = 0; i < 700; ++i) {
        seed = seed * 1103515245u + 12345u;
        many.push_back(sprite_entry(static_cast<std::int32_t>((seed >> 8) % 5000) - 2500));
    }
    order_queue(many);
    ASSERT_EQ(many.size(), 700u);
    for (std::size_t i = 0; i + 1 < many.size(); ++i) EXPECT_GE(many[i].rank, many[i + 1].rank);
    // The difference wraps: a rank 2^31 − 4 above −2,500 counts as below it.
    WorldQueue wrapping{sprite_entry(INT32_MAX - 3), sprite_entry(-2500)};
    // 2,147,483,644 - (-2,500) is 2,147,486,144, which wraps to -2,147,481,152. The difference is
    // negative, so the large positive rank counts as the smaller one and goes behind -2,500.
    order_queue(wrapping);
    EXPECT_EQ(ranks(wrapping), (std::vector<std::int32_t>{-2500, INT32_MAX - 3}));
}

// The in-place procedure one comparison at a time, over (rank, place)
// pairs: where ties fall is the procedure's, so the sort must leave every
// entry exactly where this leaves it.
std::vector<std::uint32_t> reference_rank_order(std::vector<std::int32_t> rank) {
    // The subtraction is done unsigned because signed overflow is undefined in C++; the cast back
    // yields the wrapped signed difference. A plain a < b would disagree with it once two ranks
    // lie 2^31 or more apart.
    const auto diff = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    };
    // at[k] holds the starting place of the entry that now stands at place k. It begins as 0, 1, 2
    // and so on, and is the value returned, so a caller can compare whole arrangements and not
    // just ranks.
    std::vector<std::uint32_t> at(rank.size());
    for (std::size_t k = 0; k < at.size(); ++k) at[k] = static_cast<std::uint32_t>(k);
    // Rank and starting place must move together, or the returned places would no longer describe
    // the sorted ranks.
    const auto swap = [&](std::ptrdiff_t a, std::ptrdiff_t b) {
        std::swap(rank[static_cast<std::size_t>(a)], rank[static_cast<std::size_t>(b)]);
        std::swap(at[static_cast<std::size_t>(a)], at[static_cast<std::size_t>(b)]);
    };
    const auto r = [&](std::ptrdiff_t k) { return rank[static_cast<std::size_t>(k)]; };
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> stack;
    // The bounds are signed because they can fall below the start: an empty list gives hi = -1,
    // and a pivot that settles at place 0 gives a left part ending at -1. Both then read as empty
    // ranges.
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(rank.size()) - 1;
    for (;;) {
        // Ranges of nine or more entries are partitioned, and shorter ones fall through to the
        // selection scan. Moving this limit changes where ties land, even though the ranks would
        // still come out in order.
        while (hi - lo >= 8) {
            // The middle entry becomes the pivot and is parked at the front. For lo = 0 and hi = 8
            // that is place 4; with an even count it is the upper of the two middle places.
            swap(lo, lo + (hi - lo + 1) / 2);
            const std::int32_t pivot = r(lo);
            std::ptrdiff_t i = lo + 1, j = hi;
            // Both scans step over ranks equal to the pivot, so ties are not exchanged here. With
            // nine equal ranks i runs to 9 and j back to 0, the pivot stays at place 0, and the
            // remaining eight go to the scan. The i <= hi and j > lo tests keep the reads inside
            // the range.
            for (;;) {
                while (i <= hi && diff(r(i), pivot) < 1) ++i;
                while (j > lo && diff(r(j), pivot) >= 0) --j;
                if (i >= j) break;
                swap(i, j);
            }
            // j has stopped on an entry below the pivot or on lo itself, so this swap puts the
            // pivot in its final place, with nothing greater to its left and nothing smaller to
            // its right.
            swap(lo, j);
            // The smaller part is put aside and the loop goes on with the larger. The two parts
            // share no entries, so the order in which they are handled does not affect the result.
            const bool left_smaller = (j - 1) - lo < hi - (j + 1);
            const auto smaller = left_smaller ? std::pair{lo, j - 1} : std::pair{j + 1, hi};
            // Parts of no entries or one entry are already in order and are not stacked.
            if (smaller.second > smaller.first) stack.push_back(smaller);
            if (left_smaller)
                lo = j + 1;
            else
                hi = j - 1;
        }
        // Each round moves the greatest remaining rank to the end, which leaves the range
        // ascending. The comparison is strict, so among equals the first one found is taken;
        // accepting equality would take the last and change every tie.
        while (hi > lo) {
            std::ptrdiff_t best = lo;
            for (std::ptrdiff_t k = lo + 1; k <= hi; ++k)
                if (diff(r(k), r(best)) > 0) best = k;
            swap(best, hi);
            --hi;
        }
        // An empty stack means that no part is waiting. Otherwise the last part put aside is taken
        // up with the same steps, partitioned again if it is still long enough.
        if (stack.empty()) break;
        std::tie(lo, hi) = stack.back();
        stack.pop_back();
    }
    return at;
}

// Comparing ranks alone would accept any stable or unstable sort. This test compares the place of
// each entry with the reference, so a change to the sort that only moves ties fails here.
TEST(WorldQueue, SortLeavesTiesWhereTheProcedureDoes) {
    // Few distinct ranks (long runs of ties), many, and ranks near the
    // wrapping edge, at lengths around the partition and scan widths.
    std::uint32_t seed = 777;
    // The seed is not reset between cases, so each spread and length gets its own ranks, and
    // adding or removing a case changes the data of those after it.
    for (const std::uint32_t spread : {1u, 2u, 3u, 7u, 40u, 100'000u})
        for (const std::size_t n : {2u, 8u, 9u, 10u, 13u, 31u, 154u, 700u}) {
            std::vector<std::int32_t> ranks_in;
            WorldQueue q;
            for (std::size_t k = 0; k < n; ++k) {
                seed = seed * 1103515245u + 12345u;
                // The widest spread starts 50,000 below INT32_MAX, so an offset of 50,001 wraps to
                // INT32_MIN. The ranks then straddle the edge but stay within 100,000 of each
                // other, and the wrapping difference still orders them consistently. The others
                // start at -3 to mix signs.
                const auto base = spread == 100'000u ? std::int32_t{INT32_MAX - 50'000} : std::int32_t{-3};
                const auto rank = static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + (seed >> 8) % spread);
                ranks_in.push_back(rank);
                // The sprite number records the starting place, which is the same thing the
                // reference returns, so the two can be compared directly.
                q.push_back(sprite_entry(rank, static_cast<std::uint32_t>(k)));
            }
            const auto expected = reference_rank_order(ranks_in);
            // The result is compared without a reversal, because both the reference and this
            // function leave the ranks ascending.
            sort_queue_by_rank(q);
            ASSERT_EQ(q.size(), n);
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ(std::get<packet::EffectSprite>(q[k].packet).sprite, expected[k])
                    << "spread " << spread << " length " << n << " place " << k;
        }
}

// Admission keeps a prefix of the queue: it stops at 1,024 entries or at the first entry that
// would pass 65,536 bytes. It also rewrites the coordinates of some packets, as the last part
// checks.
TEST(WorldQueue, AdmissionKeepsTheEntryAndByteBudgets) {
    // At 36 bytes a sprite, 1,025 entries cost only 36,900 bytes, so it is the entry limit that
    // drops the last one.
    WorldQueue cheap(1025, sprite_entry(0));
    admit_queue_budget(cheap);
    EXPECT_EQ(cheap.size(), 1024u);
    WorldQueue exact(65536 / 36, sprite_entry(0));  // 1820 × 36 = 65,520 bytes
    // Cut to 1,024 entries the queue costs 36,864 bytes and must come through whole, which shows
    // that the entry limit is inclusive.
    exact.resize(1024);
    admit_queue_budget(exact);
    EXPECT_EQ(exact.size(), 1024u);
    // A long pixel line costs 12 × points + 32: 6,000 points end the queue.
    WorldQueue line(4, sprite_entry(0));
    line.push_back({DrawIdentity{}, packet::PixelLine{transforms::PointList(6000)}, 0});
    // This cheap sprite would fit by itself. It must still be dropped, since admission ends at the
    // long line and does not skip over it to later entries.
    line.push_back(sprite_entry(0));
    EXPECT_EQ(packet_cost(line[4].packet), 72'032u);
    admit_queue_budget(line);
    EXPECT_EQ(line.size(), 4u);
    // 5,458 points fit beside four sprites exactly (65,536 − 144 − 32).
    WorldQueue fits(4, sprite_entry(0));
    // This line costs 12 × 5,446 + 32 = 65,384 bytes, and the four sprites add 144, for 65,528 in
    // all. One more point would bring the sum to 65,540 and lose the line.
    fits.push_back({DrawIdentity{}, packet::PixelLine{transforms::PointList(5446)}, 0});
    admit_queue_budget(fits);
    EXPECT_EQ(fits.size(), 5u);
    // A prepared scene layer costs its size word.
    EXPECT_EQ(packet_cost(packet::PreparedDraw{1, 0, {32, 99}}), 32u);
    // The variant chooses the size word: 1 reads the first and 2 the second. Variant 0 costs a
    // flat 36 whatever the words say.
    EXPECT_EQ(packet_cost(packet::PreparedDraw{2, 0, {32, 99}}), 99u);
    EXPECT_EQ(packet_cost(packet::PreparedDraw{0, 0, {32, 99}}), 36u);
    // Labels and texts land on whole pixels; effect sprites keep theirs.
    WorldQueue mixed{{DrawIdentity{}, packet::NameLabel{9, 0, 0, px(3) + 5, px(4) + 7}, 0},
                     {DrawIdentity{}, packet::EffectSprite{1, 0, px(3) + 5, 0}, 0}};
    // Here admission changes packets and does not drop any: the odd 5 and 7 units are cut off the
    // label's position, while the sprite's 5 units survive.
    admit_queue_budget(mixed);
    EXPECT_EQ(std::get<packet::NameLabel>(mixed[0].packet).x, px(3));
    EXPECT_EQ(std::get<packet::NameLabel>(mixed[0].packet).y, px(4));
    EXPECT_EQ(std::get<packet::EffectSprite>(mixed[1].packet).x, px(3) + 5);
}

// A phase covers one cycle in 65,536 steps. Flags 0 clamp a phase outside that range, flag 1 wraps
// it round, and flag 2 runs the frames forth and back.
TEST(EffectSprites, ThePhaseRuleForEachLayout) {
    sprites::Sprite s;
    s.frame_count = 4;
    struct Case {
        std::uint16_t flags;
        std::int32_t phase;
        std::uint16_t frame;
    };
    // With four frames, 16,383 × 4 / 65,536 is still frame 0 and 16,384 is the first phase of
    // frame 1. Forth and back there are seven steps: 45,000 × 7 / 65,536 gives step 4, which folds
    // to frame 7 - 4 = 3. A phase of -1 clamps to frame 0 but wraps to 65,535 and frame 3.
    for (const Case c :
         {Case{0, 0, 0}, Case{0, 16383, 0}, Case{0, 16384, 1}, Case{0, 65535, 3}, Case{2, 32768, 3}, Case{2, 45000, 3},
          Case{1, -1, 3}, Case{0, -1, 0}, Case{0, 70000, 3}, Case{1, 65536 + 16384, 1}}) {
        s.flags = c.flags;
        const auto k = environment_sprites::phase_frame(s, c.phase);
        ASSERT_TRUE(k.has_value()) << c.phase;
        EXPECT_EQ(*k, c.frame) << c.flags << " " << c.phase;
    }
    s.frame_count = 0;
    EXPECT_EQ(environment_sprites::phase_frame(s, 0).error(), "unsupported SPR phase selection: NoFrames");
    // The largest back-and-forth layout: p × (2n − 1) passes 32 bits and
    // wraps, as the original clock does, into a negative index.
    s.frame_count = 65535;
    s.flags = 2;
    // 65,535 × 131,069 is 8,589,606,915, which wraps to -327,677 in 32 bits; divided by 65,536 and
    // rounded down that is -5. The caller gets an error naming the index instead of a frame.
    const auto wrapped = environment_sprites::phase_frame(s, 65535);
    ASSERT_FALSE(wrapped.has_value());
    EXPECT_EQ(wrapped.error(), "unsupported SPR phase selection: NegativeFrameIndex(-5)");
    // 16,384 × 131,069 is 2,147,434,496, just below 2^31, so nothing wraps and the step is 32,767.
    EXPECT_EQ(*environment_sprites::phase_frame(s, 16384), 32767);
}

TEST(EffectSprites, ResolutionPaintsVisibleFramesAndThePointerAtItsHotSpot) {
    WorldFixture f;
    // One frame, 10 wide and 8 high, with its hot spot at (3, 5).
    f.sprite(616, 1, 0, 10, 8, 3, 5);
    f.pass([&](ui::Ui& ui) {
        const ui::Painter clipped = ui.painter().with_clip_rect({{100, 100}, {300, 300}});
        // Wholly left of the clip: nothing, and no failure.
        const auto left = environment_sprites::resolve_effect_draw(clipped, f.p.sprites, f.p.sprite_index,
                                                                   {{0, 0}, 1.0f, px(50), px(150), 616, 0});
        EXPECT_TRUE(std::holds_alternative<environment_sprites::NothingToDraw>(left));
        const auto unknown = environment_sprites::resolve_effect_draw(clipped, f.p.sprites, f.p.sprite_index,
                                                                      {{0, 0}, 1.0f, px(150), px(150), 999, 0});
        EXPECT_TRUE(std::holds_alternative<environment_sprites::NothingToDraw>(unknown));
        auto painted =
            environment_sprites::paint_pointer_sprite(ui.painter(), f.p.sprites, f.p.sprite_index, 616, {100, 200});
        ASSERT_TRUE(painted.has_value()) << painted.error();
        // The outer result reports failure and the inner bool whether something was painted. A
        // pointer position that is not a number gives false without an error, and the single
        // rectangle counted below confirms that it added no shape.
        EXPECT_TRUE(*painted);
        EXPECT_FALSE(
            *environment_sprites::paint_pointer_sprite(ui.painter(), f.p.sprites, f.p.sprite_index, 616, {NAN, 200}));
    });
    const auto rects = f.rects_of(kEffectTextureName);
    ASSERT_EQ(rects.size(), 1u);
    // The hot spot (3, 5) lands on (110, 210); the frame keeps its size.
    EXPECT_EQ(rects[0], (ui::Rect{{107, 205}, {117, 213}}));
}

// Packets keep their tick positions; movement between ticks comes from shifting the view by the
// gap between the interpolated position and the tick's position. These checks follow one body from
// x = 10 to x = 12.
TEST(WorldPaint, PlacementShiftsOnlyTheViewBetweenTicks) {
    using transforms::BodyTag;
    std::vector<transforms::MotionRecord> records{
        {{BodyTag::Actor, 3, 0}, {px(12), px(20)}, {px(10), px(20)}, {px(12), px(20)}}};
    const transforms::MotionKey key{BodyTag::Actor, 3, 0};
    ViewTransform view;
    view.scale = 2.0f;
    const auto half = world_paint::interpolated_position(records, key, 0.5);
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->x, 11.0);
    const auto shifted = world_paint::shift_view_by_interpolation(view, half);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_FLOAT_EQ(shifted->translation.x, -2.0f);  // −1 pixel × scale 2: the kelbo shows at x = 11
    // A fraction above 1 or one that is not a number gives the current position, and a negative
    // one gives the previous position, so a bad clock value cannot throw a body past its two ends.
    EXPECT_DOUBLE_EQ(world_paint::interpolated_position(records, key, 1.5)->x, 12.0);
    EXPECT_DOUBLE_EQ(world_paint::interpolated_position(records, key, NAN)->x, 12.0);
    EXPECT_DOUBLE_EQ(world_paint::interpolated_position(records, key, -1.0)->x, 10.0);
    // A step this large does not fit a signed 32-bit difference, so the body is shown at its
    // current position and is not slid across the field.
    records[0].previous.x = INT32_MIN;
    records[0].current.x = px(12000);  // a step of 2^31 or more
    EXPECT_DOUBLE_EQ(world_paint::interpolated_position(records, key, 0.5)->x, 12000.0);
    // A key without a record gives no position, and shifting by no position leaves the view as it
    // was. Bodies that have no motion data are thus drawn at their tick position.
    EXPECT_FALSE(world_paint::interpolated_position(records, {BodyTag::Actor, 4, 0}, 0.5));
    EXPECT_EQ(world_paint::shift_view_by_interpolation(view, std::nullopt)->translation.x, 0.0f);
    // A mirrored frame with hot spot (3, 5) and width 10 at (100, 50).
    const match_scene::AtlasFrame frame{0, 0, 0, 3, 5, 0, 1, 10, 4};
    // Mirroring moves the hot spot to the other side: the left edge is 100 - (10 - 3) = 93 where
    // the plain frame would start at 97. Height and top edge are unaffected.
    EXPECT_EQ(world_paint::sprite_dest_rect({0, 0}, 1.0f, frame, {px(100), px(50)}, true),
              (ui::Rect{{93, 45}, {103, 49}}));
    // The part of a position below one pixel is dropped, not rounded: 65,535 of the 65,536 steps
    // past 100 still draw as 100.
    EXPECT_EQ(world_paint::sprite_dest_rect({0, 0}, 1.0f, frame, {px(100) + 65535, px(50)}, false),
              (ui::Rect{{97, 45}, {107, 49}}));
}

TEST(WorldPaint, QueueOrderIsTheLayeringAndAFailureKeepsWhatWasPainted) {
    WorldFixture f;
    f.sprite(1);
    f.sprite(2);
    f.pass([&](ui::Ui& ui) { ASSERT_TRUE(paint_world_queue(f.p, ui, {}, f.view(ui), QueueMode::Immediate)); });
    EXPECT_TRUE(f.output.shapes.empty());
    f.pass([&](ui::Ui& ui) {
        // The two sprites alternate as 2, 1, 1, 2, so a painter that grouped entries by sprite
        // would be caught by the positions below.
        WorldQueue q{sprite_entry(0, 2, px(40)),
                     sprite_entry(0, 1, px(20)),
                     sprite_entry(0, 1, px(60)),
                     sprite_entry(0, 2, px(80)),
                     {DrawIdentity::actor(5), packet::RankedBody{0, 5}, 0},  // an empty slot
                     sprite_entry(0, 1, px(100))};
        const auto out = paint_world_queue(f.p, ui, std::move(q), f.view(ui), QueueMode::Immediate);
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error(), "The admitted actor identity is no longer live.");
    });
    const auto rects = f.rects_of(kEffectTextureName);
    // Four sprites precede the failing body. The sprite at x = 100 stands after it and must not
    // appear, since painting stops at the first error.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].min.x, 37.0f);  // in queue order
    EXPECT_EQ(rects[1].min.x, 17.0f);
    EXPECT_EQ(rects[3].min.x, 77.0f);
}

TEST(EnvironmentQueue, TheTaskChecksFindOmittedAndStaleOwners) {
    WorldFixture f;
    f.team(1);
    f.kelbo(0, 100, 100);
    f.kelbo(1, 200, 100);
    auto tasks = engine::observe_draw_tasks(f.core);
    ASSERT_TRUE(tasks.has_value()) << tasks.error();
    EXPECT_TRUE(environment::queue::check_draw_tasks(f.core, *tasks));
    // A list that skips an occupied slot.
    auto skipped = *tasks;
    // The list is changed while the match is left alone: slot 1 still holds its kelbo, so the
    // check must notice an owner that no visit names.
    std::erase_if(skipped, [](const engine::DrawTaskVisit& v) { return v.kind == 3 && v.a == 1; });
    EXPECT_EQ(environment::queue::check_draw_tasks(f.core, skipped).error(),
              "The normal task traversal omits a committed draw owner.");
    // A task for an empty slot.
    auto stale = *tasks;
    // Slot 7 was never filled, so this visit names an actor that does not exist. It is added to a
    // fresh copy, which keeps each fault separate from the others.
    stale.push_back({engine::DrawTaskVisit::kEntity, engine::RegistryEntity::kActor, 7, 0});
    EXPECT_EQ(environment::queue::check_draw_tasks(f.core, stale).error(),
              "The actor draw identity is no longer live.");
    auto twice = *tasks;
    twice.push_back(twice.back());
    EXPECT_EQ(environment::queue::check_draw_tasks(f.core, twice).error(),
              "The normal draw task identity was visited twice.");
    // An owner the registry does not know.
    f.kelbo(2, 300, 100, false);
    tasks = engine::observe_draw_tasks(f.core);
    EXPECT_EQ(environment::queue::check_draw_tasks(f.core, *tasks).error(),
              "The draw owner and common physical registration disagree.");
}

TEST(EnvironmentQueue, ImmediateWaterAboveWithinAndBelowTheView) {
    WorldFixture f;
    // Paints one frame and returns its filled rectangles and whether a line was drawn. Each call
    // reads only its own pass, so the three water heights can be tried in turn.
    const auto water = [&](std::int32_t line) {
        f.pass([&](ui::Ui& ui) {
            environment::queue::paint_plain_water(ui.painter().with_clip_rect({{0, 100}, {640, 300}}), {10, 0}, 2.0f,
                                                  100, line);
        });
        std::vector<ui::Rect> fills;
        bool stroke = false;
        for (const auto& s : f.output.shapes) {
            if (const auto* r = s.shape.get_if<ui::Shape::Rect>()) fills.push_back(r->rect);
            if (s.shape.get_if<ui::Shape::LineSegment>()) stroke = true;
        }
        return std::pair{fills, stroke};
    };
    // The water spans x 10 to 10 + 100 × 2 = 210. Its surface at y = 40 is hidden above the clip,
    // so the fill starts at the clip's top edge and no surface line is drawn.
    const auto [above, above_line] = water(20);  // y 40, above the clip
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0], (ui::Rect{{10, 100}, {210, 300}}));
    EXPECT_FALSE(above_line);
    // Now the surface is at 100 × 2 = 200, inside the clip, so the fill begins there and the line
    // shows.
    const auto [within, within_line] = water(100);
    ASSERT_EQ(within.size(), 1u);
    EXPECT_EQ(within[0], (ui::Rect{{10, 200}, {210, 300}}));
    EXPECT_TRUE(within_line);
    // At y = 400 the surface lies below the clip's bottom of 300, so neither fill nor line is
    // made.
    const auto [below, below_line] = water(200);
    EXPECT_TRUE(below.empty());
    EXPECT_FALSE(below_line);
}

TEST(EnvironmentQueue, TheRetainedQueueCarriesTheScenesDrawsByRank) {
    WorldFixture f;
    f.team(1);
    f.kelbo(0, 100, 100);
    // The last value of each draw is its rank: 0x100000 puts the first behind the kelbo and 0x10
    // puts the second in front of it.
    f.p.scene_draws = {{0, 0, {36, 36}, 0x100000}, {1, 4, {32, 36}, 0x10}};
    auto q = environment::queue::build_retained_queue(f.core, f.p, {});
    ASSERT_TRUE(q.has_value()) << q.error();
    // The terrain first (highest rank, underneath), the kelbo with its two
    // label lines, then the scene layer on top.
    ASSERT_GE(q->size(), 3u);
    // The index counts the alternatives of the packet variant, as do the 4 and 9 below, so
    // inserting or reordering alternatives there means changing these numbers.
    EXPECT_EQ(q->front().packet.index(), 3u);
    EXPECT_EQ(std::get<packet::PreparedDraw>(q->front().packet).variant, 0);
    EXPECT_EQ(q->back().rank, 0x10);
    std::size_t labels = 0, bodies = 0;
    for (const auto& e : *q) {
        labels += e.packet.index() == 9 ? 1 : 0;
        bodies += e.packet.index() == 4 ? 1 : 0;
        if (e.packet.index() == 9) {
            EXPECT_EQ(e.identity, DrawIdentity::actor(0));
        }
    }
    EXPECT_EQ(bodies, 1u);
    EXPECT_EQ(labels, 2u);
    // A scene child the scene did not admit.
    engine::SceneChild& child = f.core.state.environment.scene_tasks.children[3];
    // The child's order, 77, has to agree with the number given to the attached task. The pair of
    // slot 3 and order 77 is also what the admission below must carry.
    child.state = 0;
    child.order = 77;
    ASSERT_TRUE(
        engine::attach_scene_task(f.core.state.draw_tasks, std::vector{engine::TaskOperation::scene(4, 3, 77)}));
    EXPECT_EQ(environment::queue::build_retained_queue(f.core, f.p, {}).error(),
              "The retained scene child has no matching prepared draw admission.");
    // The same queue builds once an admission names this child by slot and order. A scene task is
    // never drawn from the child's state alone; it needs its prepared draw as well.
    f.p.scene_admissions.push_back({3, 77, ScenePreparedDraw{1, 9, {32, 32}, 0x120000}});
    EXPECT_TRUE(environment::queue::build_retained_queue(f.core, f.p, {}).has_value());
}

TEST(EnvironmentQueue, ImmediateModePaintsTerrainWaterAndOneBodyPerKelbo) {
    WorldFixture f;
    f.team(1);
    f.sprite(14);
    // This pose word chooses the sprite the body is drawn with, so it must name the sprite
    // registered above.
    f.kelbo(0, 100, 100).movement.words[W::kCurrentPose + 1] = 14;
    f.kelbo(3, 200, 120).movement.words[W::kCurrentPose + 1] = 14;
    f.core.actors->shared[sim::shared_word::kWaterline] = 600;
    f.pass([&](ui::Ui& ui) {
        // Passing no queue selects the immediate path, in which the painter gathers the match's
        // contents itself.
        auto out = environment::queue::paint_environment_queue(f.p, ui, std::nullopt, f.view(ui, 0.25f));
        ASSERT_TRUE(out.has_value()) << out.error();
    });
    auto bodies = f.rects_of(kKelboTextureName);
    ASSERT_EQ(bodies.size(), 2u);
    // The order between the two kelbos is not part of this test, so the rectangles are sorted by x
    // before they are compared.
    std::sort(bodies.begin(), bodies.end(), [](const ui::Rect& a, const ui::Rect& b) { return a.min.x < b.min.x; });
    // The hot spot takes three pixels off before scaling: (100 - 3) × 0.25 = 24.25.
    EXPECT_FLOAT_EQ(bodies[0].min.x, 0.25f * 97);
    EXPECT_FLOAT_EQ(bodies[1].min.x, 0.25f * 197);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

// A filled layer is painted on the spot and returns nothing, while a sprite layer paints nothing
// and returns a request for the effect painter. The caller has to pass that request on for the
// sprite to appear.
TEST(SceneLayers, FilledLayersByColourModeAndSpriteLayersForTheEffectPainter) {
    using environment::scene::SceneLayer;
    testing::WorldFixture f;
    ThemeScene scene;
    // Both levels are fractions of 65,536: the light is one half and the fade one quarter. The
    // three colour modes differ in which of them they apply.
    scene.light_level = 32768;
    scene.fade_level = 65536 / 4;
    std::vector<SceneLayer> layers(4);
    for (std::size_t i = 0; i < 3; ++i) {
        layers[i].rect = {0, 0, testing::px(10), testing::px(5)};
        layers[i].rgb = {100, 200, 0};
    }
    layers[0].colour_mode = 0;
    layers[1].colour_mode = 2;
    layers[2].colour_mode = 7;
    layers[3].variant = 9;
    layers[3].sprite = 616;
    layers[3].x = testing::px(3);
    std::optional<environment_sprites::EffectRequest> sprite;
    f.pass([&](ui::Ui& ui) {
        const environment::scene::SceneView view{true, {20, 10}, 2.0f};
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(environment::scene::paint_scene_layer(scene, layers, view, ui.painter(), {0, i}));
        // None of these three calls may paint: the first index is one past the four layers, the
        // second draw does not start with 0, and the third view is switched off. The count of
        // three fills below covers them too.
        EXPECT_FALSE(environment::scene::paint_scene_layer(scene, layers, view, ui.painter(), {0, 4}));
        EXPECT_FALSE(environment::scene::paint_scene_layer(scene, layers, view, ui.painter(), {1, 0}));
        EXPECT_FALSE(environment::scene::paint_scene_layer(scene, layers, {false, {}, 1.0f}, ui.painter(), {0, 0}));
        sprite = environment::scene::paint_scene_layer(scene, layers, view, ui.painter(), {0, 3});
    });
    std::vector<ui::Shape::Rect> fills;
    for (const auto& s : f.output.shapes)
        if (const auto* r = s.shape.get_if<ui::Shape::Rect>()) fills.push_back(*r);
    ASSERT_EQ(fills.size(), 3u);
    // The view places the 10 by 5 layer at (20, 10) and doubles it to 20 by 10. Mode 0 leaves its
    // colour alone.
    EXPECT_EQ(fills[0].rect, (ui::Rect{{20, 10}, {40, 20}}));
    EXPECT_EQ(fills[0].fill, ui::Color32::from_rgb(100, 200, 0));
    // Mode 2: lightened by half toward white (177, 227, 127), then a
    // quarter darker, rounded up: (132, 170, 95).
    EXPECT_EQ(fills[1].fill, ui::Color32::from_rgb(132, 170, 95));
    // Mode 7 takes the fade without the light: 100 loses 25 and 200 loses 50.
    EXPECT_EQ(fills[2].fill, ui::Color32::from_rgb(75, 150, 0));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->sprite, 616u);
    EXPECT_EQ(sprite->x, testing::px(3));
    EXPECT_EQ(sprite->scale, 2.0f);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(WorldTexts, AFuseTextFollowsItsProjectileAndAWorldTextStaysPut) {
    testing::WorldFixture f;
    // The record's key, slot 2 and identity 77, equals the fuse text's draw identity, and that is
    // how the text finds the projectile's movement. The world text has an empty identity and so
    // finds none.
    f.p.motion.records.push_back(
        {{transforms::BodyTag::Projectile, 2, 77}, {testing::px(50), 0}, {testing::px(40), 0}, {testing::px(50), 0}});
    std::vector<std::pair<std::string, ui::Rect>> texts;
    const auto run = [&](double fraction) {
        f.pass([&](ui::Ui& ui) {
            FrameWorldView view = f.view(ui, 2.0f);
            view.interpolation = fraction;
            WorldQueue q{
                {DrawIdentity::projectile(2, 77), packet::FuseText{9, testing::px(42), testing::px(30), "3"}, 0},
                {DrawIdentity{}, packet::WorldText{15, testing::px(42), testing::px(30), "12"}, 0}};
            ASSERT_TRUE(paint_world_queue(f.p, ui, std::move(q), view, QueueMode::Immediate));
        });
        texts.clear();
        for (const auto& s : f.output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>())
                texts.emplace_back(std::string(t->galley->text()), ui::Rect::from_min_size(t->pos, t->galley->size()));
    };
    run(1.0);
    ASSERT_EQ(texts.size(), 2u);
    const float fuse_at_one = texts[0].second.center().x, world_at_one = texts[1].second.center().x;
    // At fraction 1 the projectile is at its tick position, so the view is not shifted and the
    // text is centred on its own point, 42 × 2 = 84 and 30 × 2 = 60.
    EXPECT_NEAR(fuse_at_one, 84.0f, 0.01f);
    EXPECT_NEAR(texts[0].second.center().y, 60.0f, 0.01f);
    run(0.5);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, "3");
    // Half way between 40 and 50 the projectile is at 45, five pixels short of its tick position.
    EXPECT_NEAR(texts[0].second.center().x, fuse_at_one - 10.0f, 0.01f);  // 5 pixels back, at scale 2
    EXPECT_NEAR(texts[1].second.center().x, world_at_one, 0.01f);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(EnvironmentQueue, ARetainedQueuePaintsItsTerrainDrawThroughTheScenePainter) {
    testing::WorldFixture f;
    f.team(1);
    f.p.terrain_width = 64;
    f.p.terrain_height = 32;
    f.p.scene_draws = {{0, 0, {36, 36}, 0x100000}};
    f.pass([&](ui::Ui& ui) {
        // The texture is made inside the pass because the upload needs the interface's context.
        // The painted rectangle is later found by this texture name.
        f.p.frame.terrain_texture.handle =
            upload_presentation_texture(ui.ctx(), "match-terrain", ui::ColorImage({64, 32}, ui::Color32::kWhite), {});
        auto q = environment::queue::build_retained_queue(f.core, f.p, {});
        ASSERT_TRUE(q.has_value()) << q.error();
        FrameWorldView view = f.view(ui, 2.0f);
        view.view.translation = {10, 20};
        auto out = environment::queue::paint_environment_queue(f.p, ui, std::move(*q), view);
        ASSERT_TRUE(out.has_value()) << out.error();
    });
    const auto terrain = f.rects_of("match-terrain");
    ASSERT_EQ(terrain.size(), 1u);
    // The terrain's 64 by 32 size is doubled and moved by the view: 10 + 128 = 138 and 20 + 64 =
    // 84.
    EXPECT_EQ(terrain[0], (ui::Rect{{10, 20}, {138, 84}}));
    // No water of its own: the retained queue is painted as it is.
    for (const auto& s : f.output.shapes) EXPECT_EQ(s.shape.get_if<ui::Shape::Rect>(), nullptr);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
