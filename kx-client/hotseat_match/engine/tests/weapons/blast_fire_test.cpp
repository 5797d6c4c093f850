/*
 * Checks two parts of blast fire: the fixed order of the steps a blast runs through, and how a
 * fire finds its place on the terrain. Recording classes note the steps called and the fires
 * built. The terrain tests pick a random state with a known draw, put solid pixels in the probed
 * column, and compare the updated fire record with what the constructor received.
 */
#include "kx/client/hotseat_match/engine/weapons/blast_fire.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// One pixel in 16.16 fixed point: fire records hold whole pixels, while the constructor is given
// pixels times 65536.
constexpr std::int32_t P = 65536;

class RecordingSteps : public BlastFireSteps {
public:
    [[nodiscard]] std::expected<void, std::string> step(const char* name) {
        // Noted before the failure check, so a failing step is still the last name in the list.
        calls.emplace_back(name);
        if (fail_at == name) return std::unexpected(std::string(name) + " failed");
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> fire_children_react(const ExplosionBlast&) override {
        return step("children");
    }
    [[nodiscard]] std::expected<void, std::string> apply_blast(const ExplosionBlast&) override { return step("blast"); }
    [[nodiscard]] std::expected<void, std::string> apply_hits(const ExplosionBlast&) override { return step("hits"); }
    std::vector<std::string> calls;
    std::string fail_at;
};

TEST(BlastFire, ChildrenThenBlastThenHitsAndTheFirstErrorStops) {
    struct Case {
        const char* fail_at;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", {"children", "blast", "hits"}},
        {"children", {"children"}},
        {"blast", {"children", "blast"}},
        {"hits", {"children", "blast", "hits"}},
    };
    for (const Case& c : cases) {
        RecordingSteps steps;
        steps.fail_at = c.fail_at;
        const auto r = apply_blast_with_fire(steps, ExplosionBlast{});
        EXPECT_EQ(steps.calls, c.calls) << c.fail_at;
        // error() may be read only when the result holds an error, so the successful case is
        // checked with has_value() instead.
        if (*c.fail_at != '\0') {
            EXPECT_EQ(r.error(), std::string(c.fail_at) + " failed");
        } else {
            EXPECT_TRUE(r.has_value());
        }
    }
}

class RecordingConstructor : public FireConstructor {
public:
    [[nodiscard]] std::expected<void, std::string> construct(std::int32_t x, std::int32_t y,
                                                             std::int32_t direction) override {
        built.push_back({x, y, direction});
        return {};
    }
    std::vector<std::array<std::int32_t, 3>> built;
};

// A state whose next draw leaves `remainder` modulo 4.
std::uint32_t state_drawing(std::uint32_t remainder) {
    // Returns the state before the draw, because the code under test advances it once itself; the
    // low two bits of the advanced state are the remainder.
    std::uint32_t s = 0;
    while (sim::lcg_advance(s) % 4u != remainder) ++s;
    return s;
}

struct FireFixture {
    // One bit per pixel: 64 x 32 / 8 = 256 bytes, the size the mask check expects.
    testkit::TestLandscape land{64, 32};
    RecordingConstructor constructor;
    std::uint32_t random = 0;
    FireTerrainContext context(std::size_t fires = 0) {
        // The context refers to the fixture's random state, so a draw shows up in f.random
        // afterwards; the fixture must outlive the context.
        return FireTerrainContext{fires, random, land.view(), land.bytes.size(), constructor};
    }
};

TEST(BlastFire, TheFireCapDrawsNothing) {
    FireFixture f;
    f.random = 77;
    FireRecord fire{20, 20, 1};
    // The cap is passed at 201 fires, while 200 still allows one more. Being over it is reported
    // as false, not as an error, and leaves the random state alone.
    auto at_cap = f.context(201);
    EXPECT_FALSE(construct_fire_from_terrain(fire, at_cap).value());
    EXPECT_EQ(f.random, 77u);
    EXPECT_TRUE(f.constructor.built.empty());
    auto below = f.context(200);
    EXPECT_TRUE(construct_fire_from_terrain(fire, below).value());
    EXPECT_EQ(f.random, sim::lcg_advance(77));
    EXPECT_EQ(f.constructor.built.size(), 1u);
}

// The probe column lies 3 to 6 pixels ahead by the draw, in the fire's direction.
TEST(BlastFire, ProbeColumnFromTheDraw) {
    for (std::uint32_t k = 0; k < 4; ++k)
        for (const std::int32_t direction : {-1, 1}) {
            FireFixture f;
            f.random = state_drawing(k);
            FireRecord fire{30, 20, direction};
            auto context = f.context();
            ASSERT_TRUE(construct_fire_from_terrain(fire, context).value());
            // For example, draw 0 going left gives 30 - 3 = 27, and draw 3 going right gives 30 +
            // 6 = 36.
            const std::int32_t column = 30 + direction * static_cast<std::int32_t>(k + 3);
            EXPECT_EQ(fire.x, column);
            EXPECT_EQ(fire.y, 20);
            EXPECT_EQ(f.constructor.built.at(0), (std::array<std::int32_t, 3>{column * P, 20 * P, direction}));
        }
}

TEST(BlastFire, SevenRowClimbAndTurnRound) {
    // Column 33 (3 ahead) solid from row 15 down: the first clear row is 14,
    // six rows up, the last the climb reaches.
    FireFixture climb;
    climb.random = state_drawing(0);
    // The right and bottom edges are exclusive, so this fills column 33 alone, rows 15 to 31. The
    // climb tries rows 20, 19 and so on up to 14.
    climb.land.solid(33, 15, 34, 32);
    FireRecord fire{30, 20, 1};
    auto context = climb.context();
    ASSERT_TRUE(construct_fire_from_terrain(fire, context).value());
    EXPECT_EQ(climb.constructor.built.at(0), (std::array<std::int32_t, 3>{33 * P, 14 * P, 1}));

    // Solid for all seven rows: the fire turns round and is built where it stands.
    FireFixture wall;
    wall.random = state_drawing(0);
    // One row higher than before, which blocks row 14 as well and leaves no clear row among the
    // seven. Turning round still counts as building, so the call returns true.
    wall.land.solid(33, 14, 34, 32);
    FireRecord turned{30, 20, 1};
    auto wall_context = wall.context();
    ASSERT_TRUE(construct_fire_from_terrain(turned, wall_context).value());
    EXPECT_EQ(turned.direction, -1);
    EXPECT_EQ(turned.x, 30);
    EXPECT_EQ(wall.constructor.built.at(0), (std::array<std::int32_t, 3>{30 * P, 20 * P, -1}));

    // A mask error is returned and nothing is built.
    FireFixture broken;
    // States one byte more than the 64 x 32 landscape needs, so the size check fails before a fire
    // can be built.
    FireTerrainContext bad{0, broken.random, broken.land.view(), broken.land.bytes.size() + 1, broken.constructor};
    FireRecord any{30, 20, 1};
    EXPECT_EQ(construct_fire_from_terrain(any, bad).error(), "mask storage has 257 bytes; expected 256");
    EXPECT_TRUE(broken.constructor.built.empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
