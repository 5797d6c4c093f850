/*
 * Checks how the engine reads terrain: single mask bits, admission of target points and actor
 * positions, plane copies, the lazily built probe canvas and the mask handed on when a torch is
 * left. Most tests work on a small landscape, with a recording registry or recording hooks
 * standing in for the rest of the match. The thread through them is which mask a query reads: the
 * match's own planes while nothing is queued, a staged copy once edits exist. Tests tell the two
 * apart by the address of the bytes or by one pixel that a blast clears.
 */
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"

#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

#include "test_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// One whole pixel in 16.16 fixed point, so 10 * kPixel + kPixel / 2 is x = 10.5.
constexpr std::int32_t kPixel = 65536;
using Words = sim::KelboMovementWords;

// Positions here are packed from whole pixels, unlike the admission tests below, which scale
// theirs by kPixel.
TEST(TerrainQueries, MaskHitReadsOnlyInsideClipAndStorage) {
    // 16 × 4 pixels, every byte set, stride 2; the clip leaves out columns
    // 0..1 and 12..15.
    std::vector<std::uint8_t> bytes(8, 0xFF);
    sim::MaskLayout layout = sim::MaskLayout::packed(16, 4);
    // Left, top, right, bottom, with the last two exclusive: column 11 and row 3 are inside,
    // column 12 and row 4 are not.
    layout.clip = sim::ClipRect{2, 0, 12, 4};
    const sim::MonoMask mask{bytes, layout};
    struct Case {
        std::int32_t x, y;
        bool solid;
    };
    // With every stored bit set, a false answer can come only from a bounds check. The negative
    // columns use row 1 on purpose: byte 2 + floor(-1 / 8) = 1 and byte 2 + floor(-9 / 8) = 0 both
    // lie in storage, so a missing check would read a set bit of row 0.
    const Case cases[] = {
        {2, 0, true},   {11, 3, true},                   // inside
        {-1, 1, false}, {-9, 1, false},                  // negative x
        {1, 1, false},  {12, 1, false}, {15, 1, false},  // left and right of the clip, bits set
        {5, -1, false}, {5, 4, false},                   // above and below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(terrain_mask_hit(mask, 8, pack_position(c.x, c.y)).value(), c.solid) << c.x << "," << c.y;

    // A clip that claims a fourth row the storage does not hold reads clear there.
    std::vector<std::uint8_t> short_bytes(6, 0xFF);
    sim::MaskLayout short_layout = sim::MaskLayout::packed(16, 4);
    // Six bytes at stride 2 hold rows 0 to 2. Pixel (3, 2) reads byte 4, while (3, 3) would need
    // byte 6, one past the end, although the clip still admits row 3.
    short_layout.storage_length = 6;
    const sim::MonoMask short_mask{short_bytes, short_layout};
    EXPECT_TRUE(terrain_mask_hit(short_mask, 6, pack_position(3, 2)).value());
    EXPECT_FALSE(terrain_mask_hit(short_mask, 6, pack_position(3, 3)).value());

    // An index that overflows 64 bits reads clear rather than wrapping onto row 0.
    sim::MaskLayout huge = short_layout;
    // Row 2 times a stride of 2^63 is 2^64, which wraps to 0 in 64 bits. Byte 0 is 0xFF, so an
    // unchecked product would answer true.
    huge.stride = std::size_t{1} << 63;
    const sim::MonoMask wrapping{short_bytes, huge};
    EXPECT_FALSE(terrain_mask_hit(wrapping, 6, pack_position(0, 2)).value());

    // A storage length that disagrees with the layout is an error even for a pixel that is inside
    // the clip and set, so callers must tell a failure from a clear pixel.
    EXPECT_EQ(terrain_mask_hit(mask, 9, pack_position(2, 0)).error(), "mask storage has 9 bytes; expected 8");
}

TEST(TerrainQueries, TargetAdmissionAtTheBoundaries) {
    TerrainPlanes open = TerrainPlanes::blank(100, 50);
    // The third argument gives the landscape a roof, which in the cases below changes the answer
    // only for points above row 0.
    TerrainPlanes roofed = TerrainPlanes::blank(100, 50, true);
    struct Case {
        std::int32_t x, y;
        bool without_roof, with_roof;
    };
    // Inside the 100 × 50 landscape any fraction is admitted. Outside it a point must lie on a
    // whole pixel and within a margin: below, x up to 92 and y up to 57; above, y down to -287 and
    // only without a roof. The cases come in pairs on either side of each limit.
    const Case cases[] = {
        {10 * kPixel + kPixel / 2, 3 * kPixel + kPixel / 4, true, true},  // inside, not on a whole pixel
        {100 * kPixel - 1, 50 * kPixel - 1, true, true},                  // the last fraction inside
        {-1 * kPixel, 10 * kPixel, false, false},                         // left of the landscape
        {100 * kPixel, 10 * kPixel, false, false},                        // right of it
        {93 * kPixel, 53 * kPixel, false, false},                         // below it at width − 7
        {92 * kPixel, 53 * kPixel, true, true},                           // at width − 8
        {10 * kPixel, 57 * kPixel, true, true},                           // height + 7
        {10 * kPixel, 58 * kPixel, false, false},                         // height + 8
        {10 * kPixel, -287 * kPixel, true, false},                        // 287 rows above the top
        {10 * kPixel, -288 * kPixel, false, false},
        {10 * kPixel, -1 * kPixel, true, false},
        {10 * kPixel + 1, 53 * kPixel, false, false},  // outside and not whole
        {10 * kPixel, -kPixel / 2, false, false},
    };
    for (const Case& c : cases) {
        const auto expect = [&](const TerrainPlanes& t, bool admitted) {
            const auto got = admit_target_position(c.x, c.y, t);
            if (admitted) {
                // An admitted point comes back unchanged, fraction included; it is neither rounded
                // nor clamped.
                EXPECT_EQ(got, (TargetPosition{c.x, c.y})) << c.x << "," << c.y;
            } else {
                EXPECT_FALSE(got.has_value()) << c.x << "," << c.y;
            }
        };
        expect(open, c.without_roof);
        expect(roofed, c.with_roof);
    }
}

TEST(TerrainQueries, PlaneCopySharesOnlyTheTheme) {
    TerrainPlanes planes = TerrainPlanes::blank(64, 8);
    // One byte for each pixel, 64 * 8 in all, whereas the material plane is sized like the mask,
    // at one bit for each pixel.
    planes.indexed.assign(64 * 8, 3);
    planes.material.assign(static_cast<std::size_t>(planes.byte_length), 0xFF);
    planes.theme = std::make_shared<std::vector<std::uint8_t>>(256 * 256, 9);
    planes.set_solid(5, 5, true);
    const TerrainPlanes copy = copy_terrain_planes(planes);
    // Different addresses prove separate buffers, so an edit to the copy, such as a staged crater,
    // can't reach the match's own planes.
    EXPECT_NE(copy.mask_bits.data(), planes.mask_bits.data());
    EXPECT_NE(copy.indexed.data(), planes.indexed.data());
    EXPECT_NE(copy.material.data(), planes.material.data());
    EXPECT_EQ(copy.theme, planes.theme);
    // One reference is held by the source and one by the copy; the 64 KiB table itself is not
    // duplicated.
    EXPECT_EQ(planes.theme.use_count(), 2);
    EXPECT_TRUE(copy.solid(5, 5));
    EXPECT_EQ(copy.byte_length, planes.byte_length);
    EXPECT_EQ(copy.row_stride, 8u);
}

// A registry that records the mask it was asked over and answers as told.
class RecordingRegistry : public TerrainRegistry {
public:
    [[nodiscard]] std::expected<bool, std::string> registry_collision_at(const sim::ActorTable&, const TerrainPlanes&,
                                                                         const sim::MonoMask& current, std::size_t slot,
                                                                         std::uint64_t position) override {
        // Recorded before the error check, so a call that is told to fail still leaves its entry.
        asked.push_back({slot, position});
        // Samples one pixel of the mask that was handed in. The blasts in these tests are centred
        // there, so true means the owned mask and false means the staged one.
        centre_solid = current.get(20, 20);
        if (error) return std::unexpected(*error);
        return collides;
    }
    [[nodiscard]] std::expected<std::vector<ForceContact>, std::string> registry_force_contacts(
        const sim::MonoMask&, std::int32_t, std::int32_t, const sim::MonoMask&) override {
        ++contact_calls;
        // Calls back into the context whose canvas is being built, which is how the death test
        // gets a nested build.
        if (reenter != nullptr) (void)reenter->terrain_live_canvas();
        return std::vector<ForceContact>{{3, 7}};
    }
    std::vector<std::pair<std::size_t, std::uint64_t>> asked;
    bool collides = false;
    bool centre_solid = false;
    std::optional<std::string> error;
    int contact_calls = 0;
    // Not owned; it must outlive the calls made while it is set.
    ProbeContext* reenter = nullptr;
};

// A 64 × 40 landscape that is solid from row 16 down, with one occupied slot, number 3. That
// slot's two contact words start at 1 so that a test can see which of them an admission clears.
struct Admission {
    TerrainPlanes land = TerrainPlanes::blank(64, 40);
    StampResources resources;
    GirderBank girders;
    PendingTerrainChanges pending;
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    RecordingRegistry registry;
    Admission() {
        for (std::int32_t y = 16; y < 40; ++y)
            for (std::int32_t x = 0; x < 64; ++x) land.set_solid(x, y, true);
        land.set_solid(20, 20, true);
        sim::ActorTable::clear(*actors);
        testing::occupy(*actors, 3, 100);
        actors->slots[3].movement.words[Words::kNotAirborne] = 1;
        actors->slots[3].movement.words[Words::kSettled] = 1;
    }
    // Refers to this object's own planes, so it must not outlive the Admission it came from.
    LandscapeRef ref() const { return LandscapeRef{land, 1, resources, girders}; }
    [[nodiscard]] std::expected<ActorAdmission, std::string> admit(std::size_t slot, std::int32_t x, std::int32_t y) {
        return admit_actor_position(slot, pack_position(x, y), pending, ref(), *actors, registry);
    }
};

TEST(TerrainQueries, ActorAdmission) {
    Admission a;
    // A reference into the table, so the checks below see what each later call writes or leaves
    // alone.
    const auto& words = a.actors->slots[3].movement.words;
    // Admitted: the position words take the position and the contact goes.
    ASSERT_EQ(a.admit(3, 30 * kPixel, 10 * kPixel).value(), ActorAdmission::Admitted);
    EXPECT_EQ(words[Words::kX], static_cast<std::uint32_t>(30 * kPixel));
    EXPECT_EQ(words[Words::kY], static_cast<std::uint32_t>(10 * kPixel));
    EXPECT_EQ(words[Words::kSettled], 0u);
    EXPECT_EQ(words[Words::kNotAirborne], 1u);  // the dry motion's word stays
    EXPECT_TRUE(a.registry.centre_solid);       // the owned mask without staged edits

    // A collision blocks and writes nothing.
    a.registry.collides = true;
    EXPECT_EQ(a.admit(3, -5 * kPixel, 12 * kPixel).value(), ActorAdmission::Blocked);
    EXPECT_EQ(words[Words::kX], static_cast<std::uint32_t>(30 * kPixel));

    // Empty and out-of-range slots give the movement error.
    a.registry.collides = false;
    // Slot 4 was never occupied, and 48 is one past the last slot, 47. Both get the same text.
    EXPECT_EQ(a.admit(4, 1, 1).error(), "movement session: invalid match actor slot");
    EXPECT_EQ(a.admit(48, 1, 1).error(), "movement session: invalid match actor slot");

    // Staged edits are applied first: the registry sees the crater.
    a.pending.queue_blast(MatchBlast{20 * kPixel, 20 * kPixel, 0, 100, 0});
    ASSERT_EQ(a.admit(3, 31 * kPixel, 10 * kPixel).value(), ActorAdmission::Admitted);
    // The pixel is gone from the mask the registry saw but still solid in the landscape: an
    // admission stages the queued blast on a copy and commits nothing.
    EXPECT_FALSE(a.registry.centre_solid);
    EXPECT_TRUE(a.land.solid(20, 20));

    // The registry's failure and a staging failure are returned unchanged.
    a.registry.error = "registry failed";
    EXPECT_EQ(a.admit(3, 1, 1).error(), "registry failed");
    a.registry.error.reset();
    // The registry's error has been reset, so the failure expected next can come only from staging
    // this second blast.
    a.pending.queue_blast(MatchBlast{20 * kPixel, 20 * kPixel, 75, 100, 0});
    EXPECT_EQ(a.admit(3, 1, 1).error(), "Blast terrain staging failed: AdditionalComposition");
    // Still the x of the last admitted position, 31: neither failure wrote to the movement words.
    EXPECT_EQ(words[Words::kX], static_cast<std::uint32_t>(31 * kPixel));
}

TEST(TerrainQueries, CurrentMaskIsStagedOnlyWithEdits) {
    Admission a;
    auto owned = staged_terrain_mask(a.pending, a.ref());
    ASSERT_TRUE(owned.has_value());
    EXPECT_FALSE(owned->staged());
    // The same address means that no planes are copied while nothing is queued.
    EXPECT_EQ(&owned->planes(), &a.land);
    // A null first argument stands for no staged planes, and the layout is then taken from the
    // landscape.
    EXPECT_EQ(expect_terrain_layout(nullptr, a.land).length, a.land.byte_length);
    {
        a.pending.queue_blast(MatchBlast{20 * kPixel, 20 * kPixel, 0, 100, 0});
        auto staged = staged_terrain_mask(a.pending, a.ref());
        ASSERT_TRUE(staged.has_value());
        EXPECT_TRUE(staged->staged());
        EXPECT_FALSE(staged->mask().get(20, 20));
        const MaskBytes bytes = expect_terrain_layout(&staged->planes(), a.land);
        EXPECT_EQ(bytes.bytes.data(), staged->planes().mask_bits.data());
    }
}

// The canvas is built on the first request and then kept, so the registry is asked for its
// contacts once and probe results stored in between survive.
TEST(TerrainQueries, ProbeCanvasIsBuiltOnce) {
    Admission a;
    ProbeContext context(a.registry, a.land.mask(), 0, 0, a.land.mask());
    EXPECT_FALSE(context.built());
    auto canvas = context.terrain_live_canvas();
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ((*canvas)->contacts, (std::vector<ForceContact>{{3, 7}}));
    auto& results = (*canvas)->results;
    const std::size_t buckets = results.bucket_count();
    EXPECT_GE(buckets, TerrainCanvas::kBuckets);
    // Fills the table with kEntries distinct rectangles. The bucket count must not move, since
    // growing would mean a rehash in the middle of probing.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(TerrainCanvas::kEntries); ++i)
        results[ProbeRectangle{i, -i, 9, 16}] = false;
    EXPECT_EQ(results.bucket_count(), buckets);  // room for the entries without growing
    // Not one of the loop's keys, which have the form (i, -i). Finding it after the second request
    // shows that the results were not rebuilt.
    results[ProbeRectangle{1, 2, 9, 16}] = true;
    auto again = context.terrain_live_canvas();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *canvas);
    EXPECT_EQ(a.registry.contact_calls, 1);
    EXPECT_TRUE((*again)->results.at(ProbeRectangle{1, 2, 9, 16}));
}

TEST(TerrainQueriesDeathTest, ProbeCanvasBuiltWhileBuildingIsAFault) {
    Admission a;
    ProbeContext context(a.registry, a.land.mask(), 0, 0, a.land.mask());
    // The contact callback now asks the same context for its canvas before the first request has
    // returned.
    a.registry.reenter = &context;
    EXPECT_DEATH((void)context.terrain_live_canvas(), "built once at a time");
}

// Records the mask the terrain tool is left against.
class TorchHooks : public TurnFlowHooks {
public:
    [[nodiscard]] StepResult exit_torch_mode(TickWork&, sim::ActorTable&, std::size_t slot,
                                             const sim::MonoMask& current) override {
        // Keeps the address of the bytes, not their contents: a fresh staged copy holds the same
        // bits as the match's mask, so only the address tells them apart.
        exits.emplace_back(slot, current.bytes.data());
        return {};
    }
    std::vector<std::pair<std::size_t, const std::uint8_t*>> exits;
};

struct TorchMatch : testing::WorkingMatch<TorchHooks> {
    TorchMatch() { begin(2, {{0, 256, 600}}, {{0, 30}, {8, 230}}); }
};

TEST(TerrainQueries, TorchExitReadsTheCurrentMask) {
    TorchMatch t;
    // A kelbo leaving a tool for the match pose leaves the terrain tool
    // against the match's mask while nothing is staged ...
    ASSERT_TRUE(drown_actor(*t.flow, *t.actors, 0, kMatchPose).has_value());
    // ... and against the staged planes once a step has staged them.
    t.context.staged_terrain = copy_terrain_planes(t.core->terrain);
    ASSERT_TRUE(exit_torch_over_current_mask(t.hooks, *t.work, *t.actors, 8).has_value());
    using Exit = std::pair<std::size_t, const std::uint8_t*>;
    // Slot 0 left through the drowning path before anything was staged, slot 8 through the direct
    // call afterwards, so the two exits must name different buffers.
    EXPECT_EQ(t.hooks.exits, (std::vector<Exit>{{0, t.core->terrain.mask_bits.data()},
                                                {8, t.context.staged_terrain->mask_bits.data()}}));
}

TEST(TerrainQueriesDeathTest, TorchExitOverABrokenLayoutIsAFault) {
    TorchMatch t;
    t.context.staged_terrain = copy_terrain_planes(t.core->terrain);
    // One byte more than the rows take up, so the recorded length no longer agrees with the
    // layout.
    t.context.staged_terrain->byte_length += 1;
    EXPECT_DEATH((void)exit_torch_over_current_mask(t.hooks, *t.work, *t.actors, 0),
                 "private terrain layout and row extent remain valid");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
