/*
 * The tests check how footprints are chosen for world objects and how they are compared with each
 * other, with the terrain and with actors. A selector, derived from an object's state or kind, is
 * resolved through a PreparedFootprints table, and the resulting mask is placed at a 16.16
 * position less its anchor. On top of that lookup sit overlap queries, ballistic placement,
 * contact lists and the girder mask, which stamps bodies into a copy of the landscape. Errors from
 * the lookup and from the pixel limit are expected to reach the caller as text.
 */
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/testkit/kelbo.hpp"

#include "test_match.hpp"
#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// One pixel in 16.16 fixed point, so 10 * P is pixel 10 with no fraction.
constexpr std::int32_t P = 65536;

// A solid rectangle footprint with its anchor offset.
struct Rect {
    // Filling every storage byte with 0xFF makes each pixel solid, so overlap results depend on
    // position and size alone.
    Rect(std::uint16_t w, std::uint16_t h, std::int32_t dx = 0, std::int32_t dy = 0)
        : layout(sim::MaskLayout::packed(w, h)), bytes(layout.storage_length, 0xFF), dx(dx), dy(dy) {}
    sim::FootprintMask mask() const {
        return sim::FootprintMask{sim::MonoMask{bytes, layout}, layout.width, layout.height, dx, dy};
    }
    sim::MaskLayout layout;
    std::vector<std::uint8_t> bytes;
    std::int32_t dx, dy;
};

// Prepared footprints by selector, recording what was asked.
class TableFootprints : public PreparedFootprints {
public:
    // The selector is recorded before the lookup, so asked also lists selectors that are missing
    // from the table. The error text for those is what callers are expected to pass on unchanged.
    [[nodiscard]] std::expected<sim::FootprintMask, std::string> projectile_footprint(
        FootprintSelector selector) const override {
        asked.push_back(selector);
        const auto found = table.find({selector.group, selector.index});
        if (found == table.end()) return std::unexpected(std::string("unsupported selector"));
        return found->second.mask();
    }
    std::map<std::pair<std::uint8_t, std::uint8_t>, Rect> table;
    // Mutable because the overridden lookup is const but still has to log its calls.
    mutable std::vector<FootprintSelector> asked;
};

TEST(FootprintQueries, WorldObjectFootprintsByState) {
    struct Case {
        std::int32_t state;
        std::uint8_t kind_byte;
        bool girder;
        FootprintSelector selector;
    };
    // States up to 0 share {3, 13}, 1 and 2 have their own selectors, and 3 and 9 share {6, 23}.
    // The girder flag matters for a negative state with kind byte 2: {-1, 2} gives {3, 20} with
    // the flag and {3, 13} without it, while state 0 ignores it.
    const Case cases[] = {
        {-5, 0, false, {3, 13}}, {-1, 2, false, {3, 13}}, {0, 0, false, {3, 13}}, {1, 0, false, {3, 20}},
        {2, 0, false, {4, 14}},  {3, 0, false, {6, 23}},  {9, 0, false, {6, 23}}, {-1, 2, true, {3, 20}},
        {-1, 1, true, {3, 13}},  {0, 2, true, {3, 13}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world_object_footprint(c.state, c.kind_byte, c.girder), c.selector) << c.state << " " << c.girder;
}

TEST(FootprintQueries, OverlapWithAnchorsAndThePixelLimit) {
    TableFootprints f;
    f.table.emplace(std::pair{1, 0}, Rect(1, 1, -3, -2));
    f.table.emplace(std::pair{2, 0}, Rect(1, 1, 2, 2));
    // 1024 by 1024 is 1,048,576 pixels, the largest size the query accepts; the next entry is one
    // pixel over.
    f.table.emplace(std::pair{3, 0}, Rect(1024, 1024));
    f.table.emplace(std::pair{4, 0}, Rect(17, 61681));  // 1,048,577 pixels
    // (10, 10) less (3, 2) and (5, 6) plus (2, 2) are the same world pixel.
    EXPECT_TRUE(footprint_overlaps(f, {{1, 0}, 10 * P, 10 * P}, {{2, 0}, 5 * P, 6 * P}).value());
    // Both pixels are at (7, 8). Adding P - 1 stays within pixel 10, so the fraction must be
    // dropped and the overlap remains; one unit more, as in the next check, moves to pixel 11 and
    // misses.
    EXPECT_TRUE(footprint_overlaps(f, {{1, 0}, 10 * P + P - 1, 10 * P}, {{2, 0}, 5 * P, 6 * P}).value());
    EXPECT_FALSE(footprint_overlaps(f, {{1, 0}, 11 * P, 10 * P}, {{2, 0}, 5 * P, 6 * P}).value());
    EXPECT_FALSE(footprint_overlaps(f, {{1, 0}, 10 * P, 9 * P}, {{2, 0}, 5 * P, 6 * P}).value());
    // The limit applies to the first footprint.
    EXPECT_TRUE(footprint_overlaps(f, {{3, 0}, 0, 0}, {{2, 0}, 0, 0}).value());
    EXPECT_EQ(footprint_overlaps(f, {{4, 0}, 0, 0}, {{2, 0}, 0, 0}).error(), kPixelQueryText);
    EXPECT_TRUE(footprint_overlaps(f, {{2, 0}, 0, 0}, {{4, 0}, 0, 0}).value());
    // A selector the table does not know gives the provider's own text, not a result of no
    // overlap.
    EXPECT_EQ(footprint_overlaps(f, {{9, 9}, 0, 0}, {{2, 0}, 0, 0}).error(), "unsupported selector");
}

// A crate-sized body placed on objects of every state; the mask selects
// what it is tested against.
TEST(FootprintQueries, PlaceBallisticBodySelectsByCategoryMask) {
    testing::World w;
    const std::size_t index = w.crate(100, 400);
    MatchProjectile& object = w.object_at(index);
    const sim::FootprintMask body = w.object_mask;
    // Calls value() directly, so it fits only placements that are expected to be answered. The
    // optional owner leaves out objects that belong to it.
    const auto placed = [&](std::uint32_t mask, std::optional<std::uint64_t> owner = {}) {
        return place_ballistic_body(w.view(), 100 * P, 400 * P, mask, body, std::nullopt, std::nullopt, owner).value();
    };
    struct Case {
        std::int32_t kind;
        std::uint32_t bit;
    };
    // The bit for a kind equals the index part of the selector that kind resolves to: a crate uses
    // {4, 14} and bit 14, a mine {3, 13} and bit 13. Kind 7, which has no case of its own, falls
    // in with the oil drum on bit 23.
    const Case cases[] = {{world_kind::kMine, 13},
                          {world_kind::kAnonymous, 20},
                          {world_kind::kCrate, 14},
                          {world_kind::kOilDrum, 23},
                          {7, 23}};
    for (const Case& c : cases) {
        object.set(object_word::kKind, c.kind);
        EXPECT_TRUE(placed(1u << c.bit)) << c.kind;
        // With every bit but its own set the object must be missed, which proves that no second
        // bit selects it.
        EXPECT_FALSE(placed(~(1u << c.bit))) << c.kind;  // every other bit, the terrain's included
        EXPECT_FALSE(placed(1u << 18)) << c.kind;        // the terrain alone: air here
    }
    // A plain record is met by no bit; the own-owner filter leaves its records out.
    object.set(object_word::kKind, world_kind::kPlain);
    EXPECT_FALSE(placed(0xFFFF'FFFFu));
    object.set(object_word::kKind, world_kind::kCrate);
    // The body's owner 7 matches the crate's and hides it; owner 8 does not, so the crate is hit
    // again.
    object.set_wide(object_word::kOwner, 7);
    EXPECT_FALSE(placed(1u << 14, 7));
    EXPECT_TRUE(placed(1u << 14, 8));
    // The terrain bit alone meets the floor.
    EXPECT_TRUE(place_ballistic_body(w.view(), 100 * P, 600 * P, 1u << 18, body).value());
    // At the floor position the crate bit alone finds nothing, since the crate stands 200 pixels
    // higher and the terrain was not asked for.
    EXPECT_FALSE(place_ballistic_body(w.view(), 100 * P, 600 * P, 1u << 14, body).value());
    // A body at the pixel-query limit is tested; one past it is refused.
    const Rect limit(1024, 1024);
    // Only the absence of an error is checked here, not whether the body overlaps.
    EXPECT_TRUE(place_ballistic_body(w.view(), 100 * P, 400 * P, 1u << 14, limit.mask()).has_value());
    const Rect beyond(17, 61681);
    EXPECT_EQ(place_ballistic_body(w.view(), 100 * P, 400 * P, 1u << 14, beyond.mask()).error(), kPixelQueryText);
    // An object footprint beyond it makes the collision footprints unavailable.
    const sim::FootprintMask huge = beyond.mask();
    WorldView view = w.view();
    // The view holds a pointer, so the mask has to outlive every query made through it.
    view.object_footprint = &huge;
    EXPECT_EQ(place_ballistic_body(view, 100 * P, 400 * P, 1u << 14, body).error(),
              "The checked collision footprints are unavailable: stamp extent exceeds the pixel-query limit");
}

TEST(FootprintQueries, CollisionSnapshotHoldsTheSlotsInOrder) {
    using W = sim::KelboMovementWords;
    auto actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*actors);
    // Without a position argument a slot is placed at x = 100 + slot and y = 200, which is where
    // 103 and 147 come from below.
    testing::occupy(*actors, 3);
    testing::occupy(*actors, 47);
    auto& w = actors->slots[3].movement.words;
    // Each word gets a different value, so a snapshot that mixed up two fields would fail the
    // comparison.
    w[W::kMode] = 113;
    w[W::kFootprintClass] = 9;
    w[0] = 418;
    w[W::kContactRetention] = 455;
    w[41] = 1;  // present
    const Rect kelbo(3, 5), projectile(1024, 1024), beyond(17, 61681);
    const testkit::TestLandscape land{64, 32};
    const sim::FootprintMask k = kelbo.mask(), p = projectile.mask(), b = beyond.mask();

    // The snapshot keeps the addresses of both masks and of the landscape bytes, as the pointer
    // checks below show. All three must stay alive as long as it is used.
    auto snapshot = collision_footprints(*actors, &k, &p, land.view());
    ASSERT_TRUE(snapshot.has_value());
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        EXPECT_EQ(snapshot->actors[s].has_value(), s == 3 || s == 47) << s;
    // The pair {418, 455} is word 0 followed by the contact retention word.
    EXPECT_EQ(*snapshot->actors[3], (CollisionActor{103 * P, 200 * P, 113, 9, {418, 455}, 1}));
    EXPECT_EQ(snapshot->actors[47]->x, 147 * P);
    EXPECT_EQ(snapshot->kelbo, &k);
    EXPECT_EQ(snapshot->projectile, &p);
    EXPECT_EQ(snapshot->terrain.bytes.data(), land.bytes.data());
    // One pixel past the limit makes the snapshot unavailable.
    EXPECT_EQ(collision_footprints(*actors, &k, &b, land.view()).error(),
              "The checked collision footprints are unavailable: stamp extent exceeds the pixel-query limit");
}

TEST(FootprintQueries, ObjectContactsByStateInTableOrder) {
    TableFootprints f;
    for (const auto& key : {std::pair<std::uint8_t, std::uint8_t>{3, 13}, {3, 20}, {4, 14}, {6, 23}})
        f.table.emplace(key, Rect(1, 1));
    // Eight slots, of which five should produce contacts: the flame, the removed drum and the
    // vacant last slot drop out.
    std::vector<MatchProjectile> objects(8);
    // Fills slot i as an object in play, with x at pixel i and first state word 50 + i, so each
    // contact can be traced back to the slot it came from.
    const auto record = [&](std::size_t i, std::int32_t kind) -> MatchProjectile& {
        MatchProjectile& o = objects[i];
        o.state = 0;
        o.set(object_word::kKind, kind);
        o.set(object_word::kX, static_cast<std::int32_t>(i) * P);
        o.set(object_word::kY, 2 * P);
        o.set(object_word::kVx, -3);
        o.set(object_word::kVy, 4);
        o.words[object_word::kState] = 50 + static_cast<std::uint32_t>(i);
        o.words[object_word::kState + 1] = 60;
        return o;
    };
    record(0, world_kind::kCrate);
    record(1, world_kind::kPlain);
    record(2, world_kind::kPlain).part = ProjectilePart::kFlame;  // no footprint
    record(3, world_kind::kMine);
    record(4, world_kind::kOilDrum).set_removed();  // out of play
    record(5, world_kind::kAnonymous);
    record(6, 9);
    // Slot 7 is vacant.
    auto contacts = actor_footprint_contacts(objects, f);
    ASSERT_TRUE(contacts.has_value());
    struct Expect {
        std::size_t index;
        FootprintSelector selector;
        bool plain;
    };
    // The index is the slot in the object table, not the place in the result, so it jumps from 1
    // to 3 and from 3 to 5.
    const Expect expected[] = {
        {0, {4, 14}, false}, {1, {3, 13}, true}, {3, {3, 13}, false}, {5, {3, 20}, false}, {6, {6, 23}, false}};
    ASSERT_EQ(contacts->size(), std::size(expected));
    // One lookup per contact, in table order and without caching: {3, 13} is asked for twice.
    // Skipped objects cause no lookup, so an unresolvable footprint on them would do no harm.
    EXPECT_EQ(f.asked, (std::vector<FootprintSelector>{{4, 14}, {3, 13}, {3, 13}, {3, 20}, {6, 23}}));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const ObjectFootprintContact& c = (*contacts)[k];
        EXPECT_EQ(c.index, expected[k].index);
        EXPECT_EQ(c.footprint_index, expected[k].selector.index);
        EXPECT_EQ(c.plain, expected[k].plain);
        EXPECT_EQ(c.present, 1);
        EXPECT_TRUE(c.solid);
        EXPECT_EQ(c.reserved, 0u);
        EXPECT_EQ(std::tuple(c.x, c.y, c.vx, c.vy), std::tuple(static_cast<std::int32_t>(c.index) * P, 2 * P, -3, 4));
        EXPECT_EQ(c.state, (std::array<std::uint32_t, 2>{50 + static_cast<std::uint32_t>(c.index), 60}));
        EXPECT_EQ(c.footprint.width, 1);
    }
    // A footprint the hosts cannot resolve ends the scan with their text.
    f.table.erase({3, 20});
    EXPECT_EQ(actor_footprint_contacts(objects, f).error(), "unsupported selector");
}

// Owns everything a girder mask query refers to, so the sources built in mask() stay valid for the
// call. All bodies are one pixel, which lets a test check a stamp by reading a single position.
struct Girder {
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    testkit::TestLandscape land{64, 32};
    Rect body{1, 1};
    TableFootprints footprints;
    std::vector<GirderObject> objects;
    std::vector<StrikeHolderProfile> weapons;
    std::vector<GirderHolder> holders;
    // The actor table is cleared first, so only slots a test occupies can be stamped.
    Girder() {
        sim::ActorTable::clear(*actors);
        const std::pair<std::uint8_t, std::uint8_t> keys[] = {{3, 13}, {3, 20}, {4, 14}, {6, 23}, {15, 0},
                                                              {8, 1},  {8, 2},  {8, 3},  {9, 9}};
        for (const auto& key : keys) footprints.table.emplace(key, Rect(1, 1));
    }
    // Takes whole pixels and returns an object that meets the conditions for being stamped; tests
    // then set one flag to exclude it.
    GirderObject object(std::int32_t state, std::int32_t x, std::int32_t y) {
        GirderObject o;
        o.occupied = true;
        o.state = state;
        o.solid = true;
        o.x = x * P;
        o.y = y * P;
        return o;
    }
    // Passes the landscape's true byte count as the expected length, so the length check cannot
    // fail here.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> mask() {
        return girder_overlap_mask(land.view(), land.bytes.size(),
                                   GirderMaskSources{*actors, body.mask(), objects, weapons, holders, footprints});
    }
};

// The 64 by 32 layout must match the fixture's landscape, otherwise the coordinates would read
// other pixels. At one bit a pixel it takes 8 * 32 = 256 bytes.
bool solid(const std::vector<std::uint8_t>& bytes, std::int32_t x, std::int32_t y) {
    return sim::MonoMask{bytes, sim::MaskLayout::packed(64, 32)}.get(x, y);
}

TEST(FootprintQueries, GirderMaskStampsBodiesIntoACopy) {
    Girder g;
    testing::occupy(*g.actors, 5, 100);
    // Replaces the default position from occupy, so the actor's stamp is expected at pixel (3, 4).
    g.actors->slots[5].movement.words[sim::KelboMovementWords::kX] = 3 * P;
    g.actors->slots[5].movement.words[sim::KelboMovementWords::kY] = 4 * P;
    // A kelbo others can hit (its occupancy word set).
    g.actors->slots[5].movement.words[sim::KelboMovementWords::kPhysicsOn] = 1;
    g.objects.push_back(g.object(2, 10, 10));  // stamped with group 4
    g.objects.push_back(g.object(0, 11, 10));  // group 3
    GirderObject busy = g.object(3, 12, 10);
    busy.busy[1] = 1;
    g.objects.push_back(busy);  // busy: left out
    GirderObject carrier = g.object(3, 13, 10);
    carrier.strike_carrier = true;
    g.objects.push_back(carrier);  // a strike carrier: left out
    GirderObject passable = g.object(3, 14, 10);
    passable.passable = true;
    g.objects.push_back(passable);
    // Resized holders are default ones and add no stamp. Of the two filled in, slot 7 is stamped
    // at (20, 21), while the second flag keeps slot 8 out.
    g.holders.resize(48);
    g.holders[7] = GirderHolder{true, false, 20 * P, 21 * P};
    g.holders[8] = GirderHolder{true, true, 22 * P, 21 * P};
    const std::vector<std::uint8_t> before = g.land.bytes;
    auto stamped = g.mask();
    ASSERT_TRUE(stamped.has_value()) << stamped.error();
    EXPECT_EQ(g.land.bytes, before);  // the source is left unchanged
    EXPECT_TRUE(solid(*stamped, 3, 4));
    EXPECT_TRUE(solid(*stamped, 10, 10));
    EXPECT_TRUE(solid(*stamped, 11, 10));
    EXPECT_FALSE(solid(*stamped, 12, 10));
    EXPECT_FALSE(solid(*stamped, 13, 10));
    EXPECT_FALSE(solid(*stamped, 14, 10));
    EXPECT_TRUE(solid(*stamped, 20, 21));
    EXPECT_FALSE(solid(*stamped, 22, 21));
    // Objects are looked up in list order, then the holder with {15, 0}. The actor's body is
    // passed in as a mask and needs no lookup, and excluded objects are dropped before theirs.
    EXPECT_EQ(g.footprints.asked, (std::vector<FootprintSelector>{{4, 14}, {3, 13}, {15, 0}}));
    // A copy of the wrong length is the mask error.
    EXPECT_EQ(
        girder_overlap_mask(g.land.view(), 255,
                            GirderMaskSources{*g.actors, g.body.mask(), g.objects, g.weapons, g.holders, g.footprints})
            .error(),
        "mask storage has 256 bytes; expected 255");
}

TEST(FootprintQueries, GirderMaskTakesNegativeStatesFromTheOwnerWeapon) {
    StrikeHolderProfile payload;
    payload.payload = true;
    payload.payload_footprints = {FootprintSelector{8, 1}, FootprintSelector{8, 2}, FootprintSelector{8, 3}};
    StrikeHolderProfile own;
    own.footprint = FootprintSelector{9, 9};
    const StrikeHolderProfile plain;
    struct Case {
        StrikeHolderProfile weapon;
        std::int32_t owner;
        std::uint8_t kind_byte;
        std::optional<FootprintSelector> selector;  // none: refused
    };
    // Copies the payload profile and sets its strike word, which counts from 1: word 2 picks the
    // second entry of payload_footprints, {8, 2}.
    const auto with_word = [&](std::int32_t w) {
        StrikeHolderProfile p = payload;
        p.strike_word = w;
        return p;
    };
    // A payload strike word comes first, then the weapon's own footprint. A weapon with neither
    // falls back to the selector for the negative state, where kind byte 2 gives {3, 20} and 0
    // gives {3, 13}. A missing strike word or owner is refused instead of falling back.
    const Case cases[] = {
        {with_word(1), 0, 0, FootprintSelector{8, 1}},
        {with_word(2), 0, 0, FootprintSelector{8, 2}},
        {with_word(3), 0, 0, FootprintSelector{8, 3}},
        {own, 0, 0, FootprintSelector{9, 9}},
        {plain, 0, 0, FootprintSelector{3, 13}},
        {plain, 0, 2, FootprintSelector{3, 20}},
        {payload, 0, 0, std::nullopt},  // a payload without its strike part
        {plain, 1, 0, std::nullopt},    // an owner outside the list
        {plain, -1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        Girder g;
        // With one weapon in the list, owner 0 is the only valid index; 1 and -1 lie just outside
        // on either side.
        g.weapons = {c.weapon};
        GirderObject o = g.object(-1, 30, 5);
        o.owner_weapon = c.owner;
        o.kind_byte = c.kind_byte;
        g.objects = {o};
        auto stamped = g.mask();
        if (c.selector) {
            ASSERT_TRUE(stamped.has_value()) << stamped.error();
            // Exactly one lookup, so the choice is made before the table is consulted and no
            // alternatives are tried.
            EXPECT_EQ(g.footprints.asked, std::vector<FootprintSelector>{*c.selector});
            EXPECT_TRUE(solid(*stamped, 30, 5));
        } else {
            EXPECT_EQ(stamped.error(), kGirderHolderText);
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
