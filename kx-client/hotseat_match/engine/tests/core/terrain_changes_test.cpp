/*
 * Checks how blasts and stamps change a landscape. Requests are queued on PendingTerrainChanges,
 * applied in their queued order to a copy that is kept as a memo, and staged into the planes that
 * a tick installs. Small builders make a landscape, cutting footprints and a girder bank, which
 * Changes bundles for each test. Other tests call prepare_terrain_stamp and stage_blast_terrain
 * directly, often with one part spoilt, to fix the exact refusal texts. The last test sends a
 * blast through tick_match, where queueing, staging and installing have to work together.
 */
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::uint16_t kW = 64;
constexpr std::uint16_t kH = 40;
constexpr std::uint8_t kEdge = 77;

// Runs from 1 to 250, so a theme pixel can never be mistaken for the blank colour 0. At the pixels
// the tests look at it also differs from 5 and kEdge: (33, 20) gives 54 and (40, 20) gives 61.
std::uint8_t theme_at(std::size_t u, std::size_t v) { return static_cast<std::uint8_t>((u + v) % 250 + 1); }

// Solid from row 16 down; the right half is material; the image shows 5.
TerrainPlanes landscape() {
    TerrainPlanes p = TerrainPlanes::blank(kW, kH);
    // The image takes one byte a pixel, 64 × 40 = 2560, while a mask takes one bit, 8 bytes a row
    // and 320 in all. The refusal tests depend on these sizes.
    p.indexed.assign(std::size_t{kW} * kH, 0);
    p.material.assign(static_cast<std::size_t>(p.byte_length), 0);
    for (std::int32_t y = 16; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) {
            p.set_solid(x, y, true);
            p.indexed[y * kW + x] = 5;
            p.material_mask_mut().put(x, y, x >= 32);
        }
    auto theme = std::make_shared<std::vector<std::uint8_t>>(256 * 256);
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t u = 0; u < 256; ++u) (*theme)[v * 256 + u] = theme_at(u, v);
    p.theme = theme;
    p.edge_colour = kEdge;
    return p;
}

// A full square of `side` pixels centred on its hotspot.
StampFootprint square(std::uint16_t side) {
    StampFootprint f;
    f.layout = sim::MaskLayout::packed(side, side);
    f.bits.assign(f.layout.storage_length, 0);
    sim::MonoMaskMut mask{f.bits, f.layout};
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) mask.put(x, y, true);
    f.dx = -(side / 2);
    f.dy = -(side / 2);
    return f;
}

// A ring of 5 around a cut of 3 leaves a border one pixel wide to colour. No fire mask is set, and
// the fire refusals rely on that.
StampResources resources() {
    StampResources r;
    r.melee_masks = {square(3), square(3), square(3)};
    r.melee_ring = {square(5), square(5), square(5)};
    StampResources::Tool tool;
    tool.mask.fill(square(3));
    tool.ring.fill(square(5));
    r.tool = tool;
    return r;
}

GirderBank girders() {
    std::array<GirderImage, 18> bank{};
    // A 2 by 1 image needs exactly two indices, and the last field must be true for the palette to
    // count as bound.
    for (auto& image : bank) image = GirderImage{2, 1, {9, 9}, true};
    return bank;
}

struct Changes {
    TerrainPlanes land = landscape();
    StampResources res = resources();
    GirderBank bank = girders();
    PendingTerrainChanges pending;
    // The 1 identifies the landscape for the memo; a ref with another number makes it start again.
    LandscapeRef ref() const { return LandscapeRef{land, 1, res, bank}; }
    std::size_t at(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x);
    }
};

TEST(TerrainChanges, NothingQueuedStagesAFreshCopyAndCommitsNothing) {
    Changes c;
    auto staged = c.pending.stage_terrain_edits(c.ref());
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(staged->mask_bits, c.land.mask_bits);
    // These are shared pointers, so equality means the very same texture, not merely equal bytes.
    EXPECT_EQ(staged->theme, c.land.theme);  // shared, not copied
    // Starts filled so that the check below sees the commit empty it; an empty slot means there is
    // no new landscape to install.
    std::optional<TerrainPlanes> slot = c.land;
    ASSERT_TRUE(c.pending.commit_terrain_edits(slot, c.ref()).has_value());
    EXPECT_FALSE(slot.has_value());
}

TEST(TerrainChanges, StampBudget) {
    PendingTerrainChanges pending;
    for (std::size_t i = 0; i < kMaxTerrainStamps; ++i) ASSERT_TRUE(pending.queue_stamp(Stamp::melee_cut(0), 1, 1));
    // The stamp over the limit is refused without being added, so the list keeps its full size.
    EXPECT_EQ(pending.queue_stamp(Stamp::melee_cut(0), 1, 1).error(), kStampBudgetText);
    EXPECT_EQ(pending.stamps().size(), kMaxTerrainStamps);
}

// A girder pixel stamped inside a crater survives only when it was queued
// after the blast.
TEST(TerrainChanges, StampsApplyAtTheirPositionAmongBlasts) {
    for (const bool after : {false, true}) {
        Changes c;
        // Pixel 15 is 5 away from the centre and is cut, while 13 is 7 away and stays.
        const MatchBlast blast{20 << 16, 20 << 16, 0, 100, 0};  // radius 6
        if (after) c.pending.queue_blast(blast);
        ASSERT_TRUE(c.pending.queue_stamp(Stamp::girder(0, false), 20, 20));
        if (!after) c.pending.queue_blast(blast);
        // The position is the number of blasts queued before the stamp. It is what gives stamps
        // and blasts, held apart, one common order.
        EXPECT_EQ(c.pending.stamps()[0].position, after ? 1u : 0u);
        auto view = c.pending.apply_terrain_change(c.ref());
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->planes().solid(20, 20), after);
        EXPECT_FALSE(view->planes().solid(15, 20));  // inside the crater
        EXPECT_TRUE(view->planes().solid(13, 20));   // beyond it
    }
}

// A second call with nothing new must not copy the planes again, and later requests are carved
// onto the copy that already exists. A fresh copy each time would still pass the pixel checks, so
// fresh_copies() is what tells the two apart.
TEST(TerrainChanges, TheMemoIsReusedAndExtended) {
    Changes c;
    c.pending.queue_blast(MatchBlast{10 << 16, 20 << 16, 0, 100, 0});
    ASSERT_TRUE(c.pending.apply_terrain_change(c.ref()).has_value());
    ASSERT_TRUE(c.pending.apply_terrain_change(c.ref()).has_value());
    EXPECT_EQ(c.pending.fresh_copies(), 1u);
    c.pending.queue_blast(MatchBlast{40 << 16, 20 << 16, 0, 100, 0});
    ASSERT_TRUE(c.pending.queue_stamp(Stamp::tool_bite(0), 50, 30));
    {
        auto view = c.pending.apply_terrain_change(c.ref());
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(c.pending.fresh_copies(), 1u);
        EXPECT_FALSE(view->planes().solid(10, 20));
        EXPECT_FALSE(view->planes().solid(40, 20));
        EXPECT_FALSE(view->planes().solid(50, 30));
    }
    // Another landscape starts afresh.
    LandscapeRef other{c.land, 2, c.res, c.bank};
    ASSERT_TRUE(c.pending.apply_terrain_change(other).has_value());
    EXPECT_EQ(c.pending.fresh_copies(), 2u);
}

TEST(TerrainChanges, CutPixelRules) {
    Changes c;
    // A bite across the material edge at (31..33, 20): material shows the
    // theme texture, other solid pixels go blank; the ring colours what is
    // still solid and leaves the cut pixels alone.
    ASSERT_TRUE(c.pending.queue_stamp(Stamp::tool_bite(3), 32, 20));
    auto view = c.pending.apply_terrain_change(c.ref());
    ASSERT_TRUE(view.has_value());
    const TerrainPlanes& p = view->planes();
    EXPECT_FALSE(p.solid(33, 20));
    EXPECT_EQ(p.indexed[c.at(33, 20)], theme_at(33, 20));
    EXPECT_EQ(p.indexed[c.at(31, 20)], 0);
    EXPECT_EQ(p.indexed[c.at(34, 20)], kEdge);  // ring, still solid
    EXPECT_EQ(p.indexed[c.at(30, 22)], kEdge);
    EXPECT_EQ(p.indexed[c.at(35, 20)], 5);  // beyond the ring
    EXPECT_TRUE(p.solid(34, 20));
}

TEST(TerrainChanges, StampRefusals) {
    struct Case {
        std::uint64_t kind_word;
        const char* text;
    };
    // Each word selects something the resources lack: no fire mask exists, the girder bank ends at
    // 17, and the tool has no eighth footprint.
    const Case cases[] = {
        {Stamp::fire_burn(0), "The selected fire terrain mask is unavailable."},
        {Stamp::girder(18, false), "The selected Girder image is unavailable."},
        {Stamp::tool_bite(7), "The selected digging footprint is unavailable."},
    };
    Changes c;
    for (const Case& k : cases) {
        TerrainPlanes planes = c.land;
        EXPECT_EQ(prepare_terrain_stamp(planes, c.land, c.res, c.bank, k.kind_word, Stamp::point(5, 5)).error(),
                  k.text);
    }
    TerrainPlanes planes = c.land;
    StampResources res = c.res;
    GirderBank bank = c.bank;
    (*bank)[2].bound = false;
    EXPECT_EQ(prepare_terrain_stamp(planes, c.land, res, bank, Stamp::girder(2, true), 0).error(),
              "The Girder image palette is not bound to this match.");
    (*bank)[3].indices.pop_back();
    EXPECT_EQ(prepare_terrain_stamp(planes, c.land, res, bank, Stamp::girder(3, true), 0).error(),
              "Girder source indices have incompatible dimensions.");
    bank.reset();
    EXPECT_EQ(prepare_terrain_stamp(planes, c.land, res, bank, Stamp::girder(0, false), 0).error(),
              "The Girder resource bank is unavailable.");
    // The bank is gone by now as well, but a melee cut does not need it and reports the ring
    // instead.
    res.melee_ring.reset();
    EXPECT_EQ(prepare_terrain_stamp(planes, c.land, res, bank, Stamp::melee_cut(0), 0).error(),
              "The selected melee terrain ring is unavailable.");
    // Planes missing a part of their picture are refused; planes of the mask
    // alone are cut in the mask, and take a girder's collision layer only.
    TerrainPlanes partial = c.land;
    partial.material.clear();
    EXPECT_EQ(prepare_terrain_stamp(partial, c.land, c.res, c.bank, Stamp::melee_cut(0), 0).error(),
              "The selected terrain stamp requires retained indexed/material/theme planes.");
    partial = c.land;
    // The material is still there, so these planes count as incomplete, not as a mask alone, and
    // the girder is refused.
    partial.indexed.clear();
    EXPECT_EQ(prepare_terrain_stamp(partial, c.land, c.res, c.bank, Stamp::girder(0, true), 0).error(),
              "Girder requires the indexed terrain destination.");
    TerrainPlanes mask_only = c.land;
    mask_only.indexed.clear();
    mask_only.material.clear();
    mask_only.theme.reset();
    // With every bit set, the cut at (20, 20) is sure to find pixels to clear.
    std::fill(mask_only.mask_bits.begin(), mask_only.mask_bits.end(), std::uint8_t{0xFF});
    const TerrainPlanes solid = mask_only;
    ASSERT_TRUE(prepare_terrain_stamp(mask_only, c.land, c.res, c.bank, Stamp::girder(0, true), 0));
    EXPECT_EQ(mask_only.mask_bits, solid.mask_bits);
    ASSERT_TRUE(prepare_terrain_stamp(mask_only, c.land, c.res, c.bank, Stamp::melee_cut(0), Stamp::point(20, 20)));
    EXPECT_NE(mask_only.mask_bits, solid.mask_bits);
    EXPECT_TRUE(mask_only.retained() == false && mask_only.indexed.empty());
    TerrainPlanes narrow = c.land;
    narrow.mask_bits.pop_back();
    EXPECT_EQ(prepare_terrain_stamp(narrow, c.land, c.res, c.bank, Stamp::girder(0, false), 0).error(),
              "mask storage has 319 bytes; expected 320");
    // A failed application leaves the memo empty and the lists as they were.
    PendingTerrainChanges pending;
    ASSERT_TRUE(pending.queue_stamp(Stamp::fire_burn(0), 1, 1));
    EXPECT_FALSE(pending.apply_terrain_change(c.ref()).has_value());
    EXPECT_EQ(pending.stamps().size(), 1u);
}

TEST(TerrainChanges, PlainBlastCarvesTheDiscOfItsStrength) {
    // A solid plain landscape without a material part.
    TerrainPlanes land = TerrainPlanes::blank(200, 200);
    std::fill(land.mask_bits.begin(), land.mask_bits.end(), std::uint8_t{0xFF});
    // The tested strengths of 1 and below, negative ones included, share the radius 6. Above that
    // the radius does not grow evenly: 73 gives 68 and 74 gives 74.
    const std::pair<std::int32_t, std::int32_t> radii[] = {
        {std::numeric_limits<std::int32_t>::min(), 6}, {-5, 6}, {0, 6}, {1, 6}, {50, 49}, {73, 68}, {74, 74}};
    for (auto [power, radius] : radii) {
        EXPECT_EQ(blast_crater_radius(power), radius) << power;
        TerrainPlanes planes = land;
        // The half pixel in y is dropped, so the crater is centred on row 100.
        ASSERT_TRUE(stage_blast_terrain(planes, land, 100 << 16, (100 << 16) + 0x8000, power)) << power;
        // The radius itself is the first distance left solid. For strength 50, radius 49, column
        // 148 is cut and 149 stays, and above the centre row 52 is cut and 51 stays.
        EXPECT_FALSE(planes.solid(100 + radius - 1, 100)) << power;
        EXPECT_TRUE(planes.solid(100 + radius, 100)) << power;
        EXPECT_FALSE(planes.solid(100, 100 - radius + 1)) << power;
        EXPECT_TRUE(planes.solid(100, 100 - radius)) << power;
    }
    TerrainPlanes planes = land;
    // From 75 on, a crater needs the picture planes that this landscape lacks, so the blast is
    // refused and the mask stays whole.
    EXPECT_EQ(stage_blast_terrain(planes, land, 100 << 16, 100 << 16, 75).error(),
              "Blast terrain staging failed: AdditionalComposition");
    EXPECT_EQ(planes.mask_bits, land.mask_bits);
    // Mask rows are padded to four bytes: 200 pixels need 25 and take 28, hence 28 × 199 = 5572
    // against 28 × 200 = 5600.
    TerrainPlanes shorter = TerrainPlanes::blank(200, 199);
    EXPECT_EQ(stage_blast_terrain(shorter, land, 0, 0, 1).error(),
              "Blast collision staging failed: mask storage has 5572 bytes; expected 5600");
}

TEST(TerrainChanges, MaterialBlastCarvesTheClusterCrater) {
    Changes c;
    // Strength 0 at (40, 20), inside the material half: the crater carves the
    // mask and shows the theme texture where material was, and the rim
    // colours what stays solid around it.
    TerrainPlanes carved = c.land;
    ASSERT_TRUE(stage_blast_terrain(carved, c.land, 40 << 16, 20 << 16, 0));
    EXPECT_FALSE(carved.solid(40, 20));
    EXPECT_EQ(carved.indexed[c.at(40, 20)], theme_at(40, 20));
    EXPECT_TRUE(carved.solid(40, 30));
    // Fifteen rows below the centre lies beyond both crater and rim, so the image keeps its 5.
    EXPECT_EQ(carved.indexed[c.at(40, 35)], 5);
    // Strengths of 75 and more belong to the crater surface too.
    TerrainPlanes strong = c.land;
    ASSERT_TRUE(stage_blast_terrain(strong, c.land, 40 << 16, 20 << 16, 90));
    // The same pixel, ten rows below the centre, survived strength 0 above.
    EXPECT_FALSE(strong.solid(40, 30));

    struct Case {
        // A lambda without captures converts to this plain function pointer, which lets the table
        // hold the spoiling step itself.
        void (*spoil)(TerrainPlanes&);
        const char* text;
    };
    // samples is the row length of the image. 63 is shorter than the 64 pixels of a row, and 65
    // would need 65 × 40 = 2600 bytes where 2560 are stored, so the two fail with different texts.
    const Case cases[] = {
        {[](TerrainPlanes& p) { p.material.pop_back(); },
         "Blast material staging failed: mask storage has 319 bytes; expected 320"},
        {[](TerrainPlanes& p) { p.indexed.clear(); }, "Blast terrain planes are unavailable: DifferentPlanes"},
        {[](TerrainPlanes& p) { p.theme.reset(); }, "Blast terrain planes are unavailable: DifferentPlanes"},
        {[](TerrainPlanes& p) { p.samples = kW - 1; }, "Blast terrain planes are unavailable: IndexedStride"},
        {[](TerrainPlanes& p) { p.samples = kW + 1; }, "Blast terrain planes are unavailable: IndexedLength"},
    };
    for (const Case& k : cases) {
        TerrainPlanes spoilt = c.land;
        k.spoil(spoilt);
        EXPECT_EQ(stage_blast_terrain(spoilt, c.land, 40 << 16, 20 << 16, 10).error(), k.text);
        // The planes are checked before anything is cut, so a refusal leaves no half-made crater
        // in the mask.
        EXPECT_EQ(spoilt.mask_bits, c.land.mask_bits);
    }
}

// Through the tick: a blast queued by a phase is carved into the landscape
// the tick installs.
class BlastingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    // Queues into the tick's own context before handing over to the engine's phase, so the blast
    // joins whatever changes the same tick collects.
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork& work) override {
        work.context.terrain_changes.queue_blast(MatchBlast{128 << 16, 620 << 16, 10, 100, 0});
        return EngineTickPhases::visit_projectiles(work);
    }
};

TEST(TerrainChanges, TheTickInstallsTheStagedLandscape) {
    testing::TurnMatch m;
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
    BlastingPhases phases(m.footprints, m.captions);
    // Makes sure that there is ground at the centre to begin with; otherwise the check after the
    // tick would prove nothing.
    ASSERT_TRUE(core->terrain.solid(128, 620));
    auto outcome = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(outcome->landscape_replaced);
    EXPECT_EQ(core->landscape_revision, 1u);
    EXPECT_FALSE(core->terrain.solid(128, 620));
    // Thirty pixels from the centre the ground must still stand, which shows that the new
    // landscape is the old one with a crater and not a blank one.
    EXPECT_TRUE(core->terrain.solid(158, 620));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
