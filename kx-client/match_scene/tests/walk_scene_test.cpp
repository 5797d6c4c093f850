// The walking preview over hand-built contact masks, and the walking and
// falling world scenes over a small landscape with a ledge.
#include <gtest/gtest.h>

#include "kx/client/match_scene/airborne_services.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/walk_preview/walk_preview.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/scene_sprites.hpp"

namespace kx::client {
namespace {

using walk_preview::ContactHolder;
using walk_preview::WalkPreview;
using walk_preview::WalkRequest;
using walk_preview::WalkStep;

// Positions are 16.16 fixed point: px(20) is 0x140000 and half a pixel is 0x8000. Multiplying also
// handles negative values; from 32768 pixels on the product no longer fits in 32 bits.
constexpr std::int32_t px(std::int32_t pixels) { return pixels * 0x10000; }

using testkit::footprint_image;
using testkit::still_sprite;
using testkit::walk_sprite;

// A 128 × 64 one-bit plane, 16 bytes a row, solid where `solid(x, y)` says.
struct Plane {
    static constexpr std::uint16_t kWidth = 128, kHeight = 64;
    std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(16 * kHeight);
    template <class F>
    explicit Plane(F solid) {
        // Columns fill a byte from its lowest bit: column 50 is bit 2 of byte 6 in its row, the
        // value 4.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (solid(x, y)) bits[std::size_t(y) * 16 + std::size_t(x) / 8] |= std::uint8_t(1u << (x % 8));
    }
    ContactHolder holder() const {
        sim::MaskLayout layout;
        layout.width = kWidth;
        layout.height = kHeight;
        layout.stride = 16;
        // 16 bytes for each of 64 rows, 1024 in all; the clip leaves the whole plane in use.
        layout.storage_length = bits.size();
        layout.clip = {0, 0, kWidth, kHeight};
        return ContactHolder{0, 0, sim::MonoMask{bits, layout}, 0, 1};
    }
};

// Ground from row 40; a kelbo at y 33 stands on it (its footprint ends at row 39).
bool ground(int, int y) { return y >= 40; }

WalkPreview prepared(std::int32_t x, std::int32_t y) {
    // Callers give whole pixels; the conversion to fixed point happens here, so the later checks
    // can name half pixels as px(n) + 0x8000.
    auto walk = WalkPreview::prepare(walk_sprite(), footprint_image(), px(x), px(y));
    EXPECT_TRUE(walk.has_value()) << walk.error().to_string();
    return std::move(*walk);
}

[[nodiscard]] std::expected<WalkStep, walk_preview::WalkPreviewError> step(WalkPreview& walk, const Plane& plane,
                                                                           bool left, bool right) {
    // The holder is built anew for each step from the plane passed in, and the walk sees this one
    // contact and nothing else. 37 is a resource number the walk accepts; the refusal test shows
    // 36 being turned down.
    const ContactHolder holder = plane.holder();
    return walk.step_with_contacts(WalkRequest{37, left, right}, 1, std::span(&holder, 1));
}

TEST(WalkPreview, AFlatWalkAdvancesNinePixelsInSeventeenSteps) {
    const Plane plane(ground);
    WalkPreview walk = prepared(20, 33);
    EXPECT_EQ(walk.frames.size(), 15u);
    EXPECT_EQ(walk.frames[7].frame_index, 7);
    // Fifteen frames are spread over seventeen steps, so two of them, 0 and 8, are shown twice.
    const std::size_t expected_frames[17] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14};
    // Distance from the start of the cycle for each frame, in fixed point: 0x8000 is half a pixel
    // and 0x90000 is nine. The last four entries are equal, so the kelbo stands still while the
    // cycle runs out.
    const std::int32_t table[15] = {0x8000,  0x10000, 0x18000, 0x20000, 0x38000, 0x54000, 0x6C000, 0x80000,
                                    0x84000, 0x88000, 0x8C000, 0x90000, 0x90000, 0x90000, 0x90000};
    for (std::size_t i = 0; i < 17; ++i) {
        // Read before the step, because the step moves by the frame of the old phase and then
        // advances it. The low 16 bits are the place in the cycle: 0x8000 × 15 >> 16 = 7.
        const std::size_t f = ((walk.phase & 0xFFFF) * 15) >> 16;
        EXPECT_EQ(f, expected_frames[i]) << "step " << i + 1;
        const auto result = step(walk, plane, false, true);
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(*result, (WalkStep{1, true, false, true, true, 1}));
        // Offsets count from the start of the cycle and do not add up: step 3 uses frame 1 and
        // puts x at 20 + 1 = 21. The seventeenth step closes the cycle, so its x is checked after
        // the loop together with the new base.
        if (i < 16) {
            EXPECT_EQ(walk.x, px(20) + table[f]) << "step " << i + 1;
        }
        EXPECT_EQ(walk.y, px(33));
    }
    EXPECT_EQ(walk.x, px(29));
    EXPECT_EQ(walk.cycle, 1u);
    // The next cycle counts its offsets from here. With the base left at 20, the next step would
    // throw the kelbo back to 20.5.
    EXPECT_EQ(walk.cycle_base_x, px(29));
    EXPECT_EQ(walk.state, walk_preview::kWalking);

    // Turning restarts the cycle at the current x.
    ASSERT_TRUE(step(walk, plane, true, false).has_value());
    EXPECT_EQ(walk.facing, -1);
    // Exactly one advance, so the turn put the phase back to zero before stepping. Facing left,
    // the first offset of half a pixel is subtracted.
    EXPECT_EQ(walk.phase, walk_preview::kPhaseAdvance);
    EXPECT_EQ(walk.x, px(29) - 0x8000);
}

TEST(WalkPreview, NoDirectionOnlyStops) {
    const Plane plane(ground);
    WalkPreview walk = prepared(20, 33);
    ASSERT_TRUE(step(walk, plane, false, true).has_value());
    // Both directions together count as none. The second pass also covers a stop when the kelbo is
    // already standing.
    for (auto [left, right] : {std::pair(false, false), std::pair(true, true)}) {
        const auto result = step(walk, plane, left, right);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, (WalkStep{-2, false, false, false, std::nullopt, 0}));
        EXPECT_EQ(walk.state, walk_preview::kStanding);
        // x keeps the half pixel gained by the first step; stopping does not round it to a whole
        // one.
        EXPECT_EQ(walk.x, px(20) + 0x8000);
    }
}

TEST(WalkPreview, ClimbsEightRowsButNotNine) {
    for (int rise : {8, 9}) {
        // A block from column 48 whose top is `rise` rows above the ground.
        const Plane plane([rise](int x, int y) { return y >= 40 || (x >= 48 && y >= 40 - rise); });
        WalkPreview walk = prepared(43, 33);
        // The first two steps both show frame 0, whose offset is half a pixel, so x is the same
        // after each. The footprint's right column, 43 + 4 = 47, is still beside the block.
        ASSERT_TRUE(step(walk, plane, false, true).has_value());  // 43.5
        ASSERT_TRUE(step(walk, plane, false, true).has_value());  // 43.5
        // The third target, 44, puts the footprint's right column on the block.
        const auto third = step(walk, plane, false, true);
        ASSERT_TRUE(third.has_value()) << third.error().to_string();
        if (rise == 8) {
            EXPECT_EQ(*third, (WalkStep{1, true, false, true, true, 1}));
            // Raised by eight rows, the footprint ends at 25 + 6 = 31, directly above the block's
            // top row 40 - 8 = 32.
            EXPECT_EQ(std::pair(walk.x, walk.y), std::pair(px(44), px(25)));
        } else {
            // A blocked step is a result with status 0, not an error, and x stays at 43.5 instead
            // of taking the target.
            EXPECT_EQ(*third, (WalkStep{0, true, false, false, true, 1}));
            EXPECT_EQ(walk.state, walk_preview::kStanding);
            EXPECT_EQ(std::pair(walk.x, walk.y), std::pair(px(43) + 0x8000, px(33)));
            // Standing again, the next step starts a new cycle from here and meets the block again.
            const auto fourth = step(walk, plane, false, true);
            ASSERT_TRUE(fourth.has_value());
            // The new cycle starts at 43.5, and its first offset of half a pixel already gives 44,
            // so the block is met on the first step and not the third.
            EXPECT_EQ(fourth->status, 0);
            EXPECT_EQ(walk.x, px(43) + 0x8000);
        }
    }
}

TEST(WalkPreview, AnEdgeIsAFallAndThePoseStays) {
    // Ground only left of column 64: a footprint from x - 4 finds none from x = 68 on.
    const Plane plane([](int x, int y) { return y >= 40 && x < 64; });
    WalkPreview walk = prepared(67, 33);
    ASSERT_TRUE(step(walk, plane, false, true).has_value());  // 67.5
    ASSERT_TRUE(step(walk, plane, false, true).has_value());  // still 67.5
    const auto fell = step(walk, plane, false, true);         // 68: no ground, nor one pixel on
    ASSERT_FALSE(fell.has_value());
    EXPECT_EQ(fell.error().to_string(), "Place the preview on supported terrain; the previous pose has been retained.");
    // The refused step leaves x where the second step put it.
    EXPECT_EQ(walk.x, px(67) + 0x8000);
    ASSERT_TRUE(walk.has_pending_fall());
    EXPECT_EQ(walk.pending_fall.state, walk_preview::kStanding);
    // The record starts the fall half a pixel beyond the refused target of 68, one whole pixel on
    // from the pose that was kept. The falling scene later takes over this same x.
    EXPECT_EQ(walk.pending_fall.x, px(68) + 0x8000);
    EXPECT_EQ(walk.pending_fall.step, (WalkStep{-1, true, true, false, true, 2}));
    // The next step clears the record.
    ASSERT_TRUE(step(walk, plane, true, false).has_value());
    EXPECT_FALSE(walk.has_pending_fall());
}

TEST(WalkPreview, AKelboInsideTheGroundIgnoresItAndFalls) {
    const Plane plane(ground);
    // At y 45 the footprint ends at row 51, below the ground's top row 40. Ground that the kelbo
    // is already inside neither blocks nor carries it, so the step ends as a fall.
    WalkPreview walk = prepared(20, 45);
    const auto result = step(walk, plane, false, true);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(walk.has_pending_fall());
}

TEST(WalkPreview, PreparationAndStepRefusals) {
    // Only the width differs from 22 × 26 here and only the height in the next call, so a check of
    // one side cannot stand in for the other.
    EXPECT_EQ(WalkPreview::prepare(walk_sprite(), footprint_image(21, 26), 0, 0).error().to_string(),
              "The 21 × 26 footprint image does not contain the supported crop.");
    EXPECT_EQ(WalkPreview::prepare(walk_sprite(), footprint_image(22, 25), 0, 0).error().to_string(),
              "The 22 × 25 footprint image does not contain the supported crop.");
    // At 32 × 32 the image is larger than both sizes refused above, so it is turned down for its
    // one-bit pixels and not for its size.
    testkit::ImageSpec mono;
    mono.width = 32;
    mono.height = 32;
    mono.eight_bit = false;
    EXPECT_EQ(WalkPreview::prepare(walk_sprite(), testkit::write_image(mono), 0, 0).error().to_string(),
              "Walking requires an indexed footprint image.");
    auto trailing = footprint_image();
    trailing.push_back(0);
    EXPECT_TRUE(WalkPreview::prepare(walk_sprite(), trailing, 0, 0)
                    .error()
                    .to_string()
                    .starts_with("Could not read the walking footprint: "));
    // Two frames are refused, while fifteen and, further down, a single one are accepted.
    EXPECT_EQ(WalkPreview::prepare(walk_sprite(2), footprint_image(), 0, 0).error().to_string(),
              "The sprite does not use the supported flat-walking frame profile.");
    // The frame count is right here; the combination of flags is what is refused.
    EXPECT_EQ(WalkPreview::prepare(walk_sprite(15, formats::kSpriteFlagWrap | formats::kSpriteFlagBackAndForth),
                                   footprint_image(), 0, 0)
                  .error()
                  .to_string(),
              "The sprite does not use the supported flat-walking frame profile.");
    EXPECT_TRUE(WalkPreview::prepare(std::vector<std::uint8_t>(10), footprint_image(), 0, 0)
                    .error()
                    .to_string()
                    .starts_with("Could not prepare walking frames: Could not read sprite: "));

    // One frame serves the whole cycle.
    const auto single = WalkPreview::prepare(walk_sprite(1, 0), footprint_image(), 0, 0);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->frames.size(), 15u);
    EXPECT_EQ(single->frames[14].pixels, single->frames[0].pixels);

    const Plane plane(ground);
    WalkPreview walk = prepared(20, 33);
    const ContactHolder holder = plane.holder();
    EXPECT_EQ(walk.step_with_contacts(WalkRequest{36, false, true}, 1, std::span(&holder, 1)).error().to_string(),
              "Walking preview supports only the flat walking resource.");
    // One more than the limit, and each holder is valid by itself, so the count alone causes the
    // refusal.
    std::vector<ContactHolder> many(257, holder);
    EXPECT_EQ(walk.step_with_contacts(WalkRequest{37, false, true}, 1, many).error().to_string(),
              "Walking has 257 contact holders; the limit is 256.");
    // The valid holder comes first so that the number in the message, counted from 0, shows which
    // contact was at fault.
    ContactHolder odd = holder;
    odd.category = 32;
    const ContactHolder two[] = {holder, odd};
    EXPECT_EQ(walk.step_with_contacts(WalkRequest{37, false, true}, 1, two).error().to_string(),
              "Walking contact 1 has unsupported category 32.");
    // None of the three refused steps has moved the kelbo.
    EXPECT_EQ(walk.x, px(20));
}

// A landscape whose ground lies from row 40 left of column 64 only, with
// further solid bytes where `extra(byte column, row)` says.
constexpr std::size_t kLandWidth = 1920, kLandHeight = 696, kLandRow = kLandWidth / 8;
// extra is a plain function pointer, so the tests can pass lambdas without captures; by default
// nothing is added to the ledge.
std::vector<std::uint8_t> ledge_landscape(bool (*extra)(std::size_t, std::size_t) = nullptr) {
    testkit::LandscapeSpec spec;
    testkit::ImageSpec picture;
    picture.width = kLandWidth;
    picture.height = kLandHeight;
    picture.palette = std::vector<std::uint8_t>(3 * 4, 200);
    // Each pixel uses index 2, and all four palette entries are the same grey, so the terrain has
    // one colour throughout.
    picture.pixels.assign(kLandWidth * kLandHeight, 2);
    spec.images[0] = testkit::write_image(picture);
    testkit::ImageSpec mask;
    mask.width = kLandWidth;
    mask.height = kLandHeight;
    mask.eight_bit = false;
    mask.pixels.assign(kLandRow * kLandHeight, 0);
    // Bytes 0 to 7 of a row are columns 0 to 63, the same edge as in the hand-built plane. Whole
    // bytes are set, so the order of bits within a byte does not matter here.
    for (std::size_t y = 40; y < kLandHeight; ++y)
        for (std::size_t b = 0; b < 8; ++b) mask.pixels[y * kLandRow + b] = 0xFF;
    // The null test in the loop condition skips the whole pass when no extra is given. Columns
    // start at byte 8, so extra cannot change the ledge itself.
    for (std::size_t y = 0; extra && y < kLandHeight; ++y)
        for (std::size_t b = 8; b < kLandRow; ++b)
            if (extra(b, y)) mask.pixels[y * kLandRow + b] = 0xFF;
    spec.images[1] = testkit::write_image(mask);
    spec.images[2] = testkit::write_image(mask);
    testkit::ImageSpec thumb;
    // One eighth of the landscape in both directions: 1920 / 8 = 240 and 696 / 8 = 87.
    thumb.width = 240;
    thumb.height = 87;
    thumb.eight_bit = false;
    spec.images[3] = testkit::write_image(thumb);
    spec.name0 = "Forest";
    spec.name1 = "Water";
    return testkit::write_landscape(spec);
}

using match_scene::WorldScene;

TEST(WorldScene, AWalkingSceneFollowsItsKelbo) {
    const auto land = ledge_landscape();
    auto scene = WorldScene::prepare_with_walk(land, walk_sprite(), footprint_image(), 20, 33);
    ASSERT_TRUE(scene.has_value()) << scene.error().to_string();
    EXPECT_EQ(scene->walk_frame_count, 15u);
    EXPECT_EQ(scene->atlas.frames.size(), 15u);
    ASSERT_EQ(scene->batch.draws.size(), 1u);
    // Facing right shows the walk frame mirrored, its anchor on the reference point.
    EXPECT_TRUE(scene->batch.draws[0].mirrored);
    // The draw begins 3 pixels left of the anchor and 8 above it: 20 - 3 = 17 and 33 - 8 = 25. The
    // same distance gives 29 - 3 = 26 after the full cycle.
    EXPECT_EQ(scene->batch.draws[0].left, 17);
    EXPECT_EQ(scene->batch.draws[0].top, 25);
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    EXPECT_EQ(std::pair(scene->anchor_x, scene->anchor_y), std::pair(std::uint16_t{29}, std::uint16_t{33}));
    EXPECT_EQ(scene->batch.draws[0].left, 26);
    // The pixels the kelbo covered at the start show the terrain again.
    const std::size_t at = (std::size_t{30} * kLandWidth + 18) * 4;
    EXPECT_TRUE(std::equal(scene->composite.begin() + std::ptrdiff_t(at),
                           scene->composite.begin() + std::ptrdiff_t(at) + 4,
                           scene->background.begin() + std::ptrdiff_t(at)));

    // Off the ledge without airborne frames: the walk's sentence, the kelbo stays.
    scene->reset_pose(67, 33);
    ASSERT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    ASSERT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    EXPECT_EQ(scene->step_walk(WalkRequest{37, false, true}).error().to_string(),
              "Place the preview on supported terrain; the previous pose has been retained.");
    // The walk stands at 67.5; the anchor holds whole pixels and drops the half.
    EXPECT_EQ(scene->anchor_x, 67);
    EXPECT_EQ(scene->airborne.presence, match_scene::kAirborneAbsent);
}

TEST(WorldScene, AFallingSceneGoesAirborneAtTheEdge) {
    const auto land = ledge_landscape();
    auto scene = WorldScene::prepare_with_airborne(land, walk_sprite(), footprint_image(), still_sprite(30),
                                                   still_sprite(31), still_sprite(32), 67, 33);
    ASSERT_TRUE(scene.has_value()) << scene.error().to_string();
    // Fifteen walk frames and one for each airborne sprite, which fills the atlas to its limit of
    // eighteen.
    EXPECT_EQ(scene->atlas.frames.size(), 18u);
    EXPECT_EQ(scene->walk_frame_count, 15u);
    ASSERT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    ASSERT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    const auto fell = scene->step_walk(WalkRequest{37, false, true});
    ASSERT_TRUE(fell.has_value()) << fell.error().to_string();
    // With airborne frames at hand, the step that was an error in the walking scene succeeds and
    // reports the fall through status -1.
    EXPECT_EQ(fell->status, -1);
    EXPECT_TRUE(fell->fell);
    EXPECT_EQ(scene->airborne.presence, match_scene::kAirborneActive);
    EXPECT_EQ(scene->airborne.sprite_kind, 0x2Eu);
    // Taken from the walk's record of the fall, 68.5, and not from the last walking pose at 67.5.
    EXPECT_EQ(scene->airborne.x, px(68) + 0x8000);
    EXPECT_EQ(scene->anchor_x, 68);
    ASSERT_EQ(scene->batch.instances.size(), 1u);
    // The walk frames take numbers 0 to 14, so the first airborne sprite is 15.
    EXPECT_EQ(scene->batch.instances[0].frame, 15u);
    EXPECT_FALSE(scene->batch.instances[0].mirrored);
    EXPECT_EQ(scene->step_walk(WalkRequest{37, false, true}).error().to_string(),
              "Reset the preview pose before walking again.");
    // A reset ends the airborne state, and (20, 33) is back on the ledge, so walking works again.
    scene->reset_pose(20, 33);
    EXPECT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
}

// Off the ledge at x 68: the kelbo falls from y 33.
WorldScene fallen(const std::vector<std::uint8_t>& land) {
    // Callers pass a temporary landscape, so the returned scene has to work after land is gone.
    auto scene = WorldScene::prepare_with_airborne(land, walk_sprite(), footprint_image(), still_sprite(30),
                                                   still_sprite(31), still_sprite(32), 67, 33);
    EXPECT_TRUE(scene.has_value()) << scene.error().to_string();
    // Two steps bring the kelbo to 67.5 and the third aims at 68, where the footprint begins at
    // column 64, just past the ledge. From there it can drop without touching the ledge's side.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene->step_walk(WalkRequest{37, false, true}).has_value());
    EXPECT_EQ(scene->airborne.presence, match_scene::kAirborneActive);
    return std::move(*scene);
}

// Steps until the first failure or landing; the number of steps taken.
int fall(WorldScene& scene, std::expected<match_scene::AirborneStep, match_scene::SceneError>& last) {
    // The bound keeps a fall that never ends from hanging the test. Reaching it also returns 400,
    // so callers judge the outcome by last and not by the count.
    for (int i = 1; i <= 400; ++i) {
        last = scene.step_airborne();
        if (!last || last->landed) return i;
    }
    return 400;
}

TEST(AirborneStep, AFallOntoFloorLandsAndStops) {
    // A floor from row 200 right of the ledge: the footprint's last row is y + 6.
    auto scene = fallen(ledge_landscape([](std::size_t, std::size_t y) { return y >= 200; }));
    std::expected<match_scene::AirborneStep, match_scene::SceneError> last = match_scene::AirborneStep{};
    fall(scene, last);
    ASSERT_TRUE(last.has_value()) << last.error().to_string();
    EXPECT_TRUE(last->landed);
    // 160 pixels of fall end faster than 6 pixels a tick: the hard landing.
    EXPECT_EQ(last->sprite_kind, 0x22u);
    EXPECT_EQ(scene.airborne.state_word, 119u);
    // The footprint stops on row 199, directly above the floor at 200: 193 + 6 = 199.
    EXPECT_EQ(std::pair(scene.anchor_x, scene.anchor_y), std::pair(std::uint16_t{68}, std::uint16_t{193}));
    // The hard landing shows the third airborne sprite: 15 + 2 = 17.
    EXPECT_EQ(scene.batch.instances.at(0).frame, 17u);
    // Landing ends the preview; a further step is refused instead of repeating the landing.
    EXPECT_EQ(scene.step_airborne().error().to_string(),
              "The airborne preview is stopped; reset it before another step.");

    // A short drop lands softly.
    auto soft = fallen(ledge_landscape([](std::size_t, std::size_t y) { return y >= 80; }));
    fall(soft, last);
    ASSERT_TRUE(last.has_value()) << last.error().to_string();
    EXPECT_EQ(last->sprite_kind, 0x1Fu);
    // A floor at row 80 leaves the last row at 79, so y is 73 after a drop of only 40 pixels,
    // against 160 above.
    EXPECT_EQ(soft.anchor_y, 73);
}

TEST(AirborneStep, WallsWaterAndMissingBodies) {
    // A wall from column 80 stops a kelbo pushed to the right.
    auto walled = fallen(ledge_landscape([](std::size_t b, std::size_t) { return b >= 10; }));
    // The fall by itself would go past the wall, since the footprint at x 68 ends at column 72.
    // The push of 3 pixels a tick is what brings it there.
    walled.airborne.vx = px(3);
    std::expected<match_scene::AirborneStep, match_scene::SceneError> last = match_scene::AirborneStep{};
    fall(walled, last);
    ASSERT_FALSE(last.has_value());
    EXPECT_EQ(last.error().to_string(), "Airborne preview stopped at an unsupported side contact; reset its pose.");
    // 75 + 4 = 79 is the last free column before the wall at 80.
    EXPECT_EQ(walled.anchor_x, 75);  // the footprint's right column is x + 4
    EXPECT_EQ(walled.airborne.running, 2u);

    // Without a floor the kelbo leaves the landscape's bottom row.
    auto sinking = fallen(ledge_landscape());
    // The landscape has 696 rows, so nothing stops the kelbo before y reaches 696, the line named
    // in the error. The exact Y depends on the speed reached, so the text is compared only around
    // it.
    fall(sinking, last);
    ASSERT_FALSE(last.has_value());
    const std::string text = last.error().to_string();
    EXPECT_TRUE(
        text.starts_with("Could not step the airborne preview: unsupported wet motion profile: mask 0xe46200, Y "))
        << text;
    EXPECT_TRUE(text.ends_with(", line 696")) << text;
    EXPECT_GE(sinking.anchor_y, 696);

    // The airborne sprites are loaded, but the kelbo still stands on the ledge at x 20. Having the
    // frames is not enough; a walk must first end in a fall.
    auto standing = WorldScene::prepare_with_airborne(ledge_landscape(), walk_sprite(), footprint_image(),
                                                      still_sprite(30), still_sprite(31), still_sprite(32), 20, 33);
    ASSERT_TRUE(standing.has_value());
    EXPECT_EQ(standing->step_airborne().error().to_string(),
              "Walk off unsupported ground before stepping the airborne preview.");
}

TEST(AirborneServices, ContactQueries) {
    auto scene = fallen(ledge_landscape([](std::size_t, std::size_t y) { return y >= 200; }));
    // The services work on the scene's own contact_baseline, so what a query leaves there is read
    // from the scene below.
    airborne_services::AirborneServices services(*scene.walk, scene.terrain.mask(), scene.contact_baseline);
    const std::int32_t x = scene.airborne.x, y = scene.airborne.y;
    EXPECT_EQ(services.query_contact(x, y, 0, 7, x, y), false);  // mask 0: nothing is asked
    // This call has a valid identity and a bad mask, and the next a valid mask and a bad identity,
    // so each refusal is reached by itself.
    EXPECT_EQ(services.query_contact(x, y, 0x200, 1, x, y).error().to_string(),
              "Unsupported preview contact mask 0x200.");
    EXPECT_EQ(services.query_contact(x, y, 0xE46200, 2, x, y).error().to_string(),
              "Unsupported preview footprint identity 0x2.");
    // The first position is where the kelbo is and the last pair where it wants to go. At y 193
    // the footprint ends on row 199 and is free; at 194 it reaches row 200, the floor.
    EXPECT_EQ(services.query_contact(x, y, 0xE46200, 1, x, px(193)), false);
    EXPECT_EQ(services.query_contact(x, y, 0xE46200, 1, x, px(194)), true);
    // The start at y 33 is clear of the terrain, so the baseline is filled in without excluding
    // it.
    EXPECT_TRUE(scene.contact_baseline.valid);
    EXPECT_FALSE(scene.contact_baseline.excluded);
    // A kelbo already inside the terrain is never held by it.
    EXPECT_EQ(services.query_contact(x, px(250), 0xE46200, 1, x, px(260)), false);
    // The start at y 250 is already below the floor's top row 200. The terrain is therefore
    // excluded, and the query answers false although the target at 260 is solid too.
    EXPECT_TRUE(scene.contact_baseline.excluded);
    EXPECT_EQ(services.other_actor(5).error().to_string(), "Unsupported preview actor category 0x5.");
    EXPECT_EQ(services.free_request(9).error().to_string(), "Unsupported preview free request 0x9.");
}

TEST(WorldScene, PreparationRefusals) {
    const auto land = ledge_landscape();
    std::vector<std::uint8_t> huge(match_scene::kSceneInputMaxBytes + 1);
    EXPECT_EQ(WorldScene::prepare(huge, still_sprite(3), 0, 0).error().to_string(),
              "Scene resource has 16777217 bytes; the limit is 16777216.");
    EXPECT_EQ(WorldScene::prepare(land, huge, 0, 0).error().to_string(),
              "Scene resource has 16777217 bytes; the limit is 16777216.");
    // Forty bytes are far too few for a landscape. The answer is one general sentence for the
    // user, without the parser's own detail.
    const std::vector<std::uint8_t> truncated(land.begin(), land.begin() + 40);
    EXPECT_EQ(WorldScene::prepare(truncated, still_sprite(3), 0, 0).error().to_string(),
              "Could not load the landscape. Choose a complete supported LND file.");

    auto still = WorldScene::prepare(land, still_sprite(3), 20, 33);
    ASSERT_TRUE(still.has_value()) << still.error().to_string();
    // A still scene has no walk at all, so step_walk must answer with an error before it touches
    // one.
    EXPECT_FALSE(still->walk.has_value());
    EXPECT_EQ(still->step_walk(WalkRequest{37, false, true}).error().to_string(),
              "Walking preview needs the supported flat-walk sprite and footprint metadata.");

    // The footprint's refusal comes through word for word, without a scene prefix.
    EXPECT_EQ(WorldScene::prepare_with_walk(land, walk_sprite(), footprint_image(21, 26), 0, 0).error().to_string(),
              "The 21 × 26 footprint image does not contain the supported crop.");
    // The broken sprite is the second of the three airborne ones, and the message names it by its
    // kind, 0x1f. The comparison stops after these 29 characters, before the reason.
    EXPECT_EQ(WorldScene::prepare_with_airborne(land, walk_sprite(), footprint_image(), still_sprite(3),
                                                std::vector<std::uint8_t>(8), still_sprite(3), 0, 0)
                  .error()
                  .to_string()
                  .substr(0, 29),
              "Could not prepare sprite 0x1f");
    // Here the three airborne sprites are added together, unlike the landscape and still sprite,
    // which are checked one by one. The total in the message leaves out the landscape, the walk
    // sprite and the footprint.
    EXPECT_EQ(WorldScene::prepare_with_airborne(land, walk_sprite(), footprint_image(), huge, still_sprite(3),
                                                still_sprite(3), 0, 0)
                  .error()
                  .to_string(),
              "Airborne resources and frames need " + std::to_string(huge.size() + 2 * still_sprite(3).size()) +
                  " bytes; the limit is 16777216.");
}

}  // namespace
}  // namespace kx::client
