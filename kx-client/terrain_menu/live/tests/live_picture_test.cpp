/*
 * Checks the pending result, the composition of pixels, the changed rectangle, the two
 * computations and the upkeep of the texture. Most tests replace the thread starter to remove
 * timing: one that runs the body inline has the result there for the first poll, and one that only
 * counts shows how many computations begin. Real detached threads run in just two of the
 * LivePending tests. The texture tests judge keep_live_picture by the uploads it leaves in the
 * context; reading them also clears them, so each step collects its own before the next.
 */
#include "kx/client/terrain_menu/live/live_picture.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "kx/base/named_thread.hpp"
#include "kx/client/terrain_menu/live/pending.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::live {
namespace {

// Runs the body at once on the calling thread.
ThreadStarter inline_threads() {
    // The body ends before Pending::spawn returns, so the very next poll receives its result.
    return [](std::string, std::function<void()> body) -> std::expected<void, std::string> {
        body();
        return {};
    };
}

Pixels filled(std::size_t count, ui::Color32 c) { return std::make_shared<std::vector<ui::Color32>>(count, c); }

// Soil whose texel (column, row) is (column, row, 7, 255).
Pixels patterned_soil() {
    // Each texel names its own position, so a wrong column or row shows up in the compared colour;
    // 0 to 255 just fits a byte.
    auto soil = std::make_shared<std::vector<ui::Color32>>(kSoilSide * kSoilSide);
    for (std::size_t y = 0; y < kSoilSide; ++y)
        for (std::size_t x = 0; x < kSoilSide; ++x)
            (*soil)[y * kSoilSide + x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
    return soil;
}

std::vector<std::uint8_t> empty_mask() { return std::vector<std::uint8_t>(kMaskBytes, 0); }

// Pixel (300, 10) is bit 4 of byte 10 × 240 + 37 = 2437, the lowest bit being the leftmost pixel.
void set_bit(std::vector<std::uint8_t>& mask, std::size_t x, std::size_t y, bool on) {
    std::uint8_t& b = mask[y * kStride + x / 8];
    b = on ? b | (1u << (x % 8)) : b & ~(1u << (x % 8));
}

// Waits at least two seconds before giving up; a task that never settles then yields null and
// fails the test instead of hanging it.
Pixels poll_until_settled(Pending& p) {
    for (int i = 0; i < 2000 && p.waiting(); ++i) {
        if (Pixels px = p.poll()) return px;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return p.poll();
}

TEST(LivePending, SettlesOnceAndKeepsItsResult) {
    const Pixels made = filled(4, {1, 2, 3, 4});
    Pending ready = Pending::spawn([made] { return TaskResult(made); });
    // Compares shared pointers, so it also shows that the pixels were handed over without a copy.
    EXPECT_EQ(poll_until_settled(ready), made);
    EXPECT_TRUE(ready.ready());
    EXPECT_EQ(ready.poll(), made);  // the same pixels on every poll

    // A failure ends the waiting too: poll gives null and the task's own text stays readable.
    Pending failed = Pending::spawn([] { return TaskResult(std::unexpected(std::string("No soil here."))); });
    EXPECT_EQ(poll_until_settled(failed), nullptr);
    ASSERT_NE(failed.failure(), nullptr);
    EXPECT_EQ(*failed.failure(), "No soil here.");
    EXPECT_EQ(failed.poll(), nullptr);
}

TEST(LivePending, SenderGoneAndThreadsThatCannotStart) {
    // The starter drops the body unrun: the sender is gone without a result.
    Pending gone =
        Pending::spawn([] { return TaskResult(filled(1, {})); },
                       [](std::string, std::function<void()>) -> std::expected<void, std::string> { return {}; });
    // This poll is what notices the missing sender; until then the value still counts as waiting
    // and has no failure text.
    EXPECT_EQ(gone.poll(), nullptr);
    ASSERT_NE(gone.failure(), nullptr);
    EXPECT_EQ(*gone.failure(), kHelperStopped);

    Pending refused = Pending::spawn([] { return TaskResult(filled(1, {})); },
                                     [](std::string, std::function<void()>) -> std::expected<void, std::string> {
                                         return std::unexpected(std::string("Resource temporarily unavailable"));
                                     });
    // No poll comes first, because spawn itself stores the refusal.
    ASSERT_NE(refused.failure(), nullptr);
    EXPECT_EQ(*refused.failure(), "Resource temporarily unavailable");
}

// A Pending may be destroyed while its task is still blocked: the destructor must neither wait for
// the thread nor stop it.
TEST(LivePending, DroppedWhileItsThreadRuns) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> finished = false;
    {
        // The task captures this test's locals by reference, so the test has to wait for
        // `finished` before it returns.
        Pending p = Pending::spawn([&] {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
            finished = true;
            return TaskResult(filled(8, {}));
        });
        // The task cannot pass `release` yet, so waiting here is certain and not a matter of
        // timing.
        EXPECT_TRUE(p.waiting());
        EXPECT_EQ(p.poll(), nullptr);
    }
    {
        // The flag changes under the mutex, so the notification cannot fall between the task's
        // check and its sleep.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The thread's send finds no receiver and is dropped; it ends on its own.
    while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Linux keeps 15 bytes of a thread name, so the 19 characters of the full name are cut.
    EXPECT_EQ(base::kernel_thread_name(kThreadName), "terrain-live-ca");
}

// One combination of the drawing's bit, the mask's bit and the presence of a complete picture,
// with the colour it must give.
struct ComposeCase {
    const char* name;
    bool with_complete;
    bool drawn, complete_bit;  // the pixel's drawing bit and complete-mask bit
    ui::Color32 expected;
};

// Only the bit at (300, 10) is ever set, so its neighbours in the byte agree with the mask and the
// tested pixel alone decides the result.
TEST(LiveCompose, EachPixelFromItsSource) {
    const Pixels soil = patterned_soil();
    const ui::Color32 complete_colour{200, 100, 50, 255};
    const ui::Color32 soil_at{44, 10, 7, 255};  // column 300, row 10 tiles to soil (44, 10)
    const ComposeCase cases[] = {
        {"agrees, solid", true, true, true, complete_colour},
        {"agrees, sky stays clear", true, false, false, {0, 0, 0, 0}},
        {"painted since", true, true, false, soil_at},
        {"erased since", true, false, true, {0, 0, 0, 0}},
        {"soil alone, solid", false, true, false, soil_at},
        {"soil alone, empty", false, false, false, {0, 0, 0, 0}},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> drawing = empty_mask();
        auto mask = std::make_shared<std::vector<std::uint8_t>>(empty_mask());
        set_bit(drawing, 300, 10, c.drawn);
        set_bit(*mask, 300, 10, c.complete_bit);
        // The complete picture is clear where its mask is, as a landscape's sky is.
        auto pixels = std::make_shared<std::vector<ui::Color32>>(kWidth * kHeight, ui::Color32{0, 0, 0, 0});
        (*pixels)[10 * kWidth + 300] = c.complete_bit ? complete_colour : ui::Color32{0, 0, 0, 0};
        const CompletePicture complete{pixels, mask};
        // One pixel alone and the whole byte around it take the same paths.
        for (const Region r : {Region{300, 10, 301, 11}, Region{296, 10, 304, 11}}) {
            // The region from 300 is unaligned and goes through the single-pixel branch; the one
            // from 296 starts on a byte and goes through the eight-pixel branch. Both must give
            // the same colour.
            SCOPED_TRACE(r.x0);
            const ui::ColorImage out = compose_region(*soil, c.with_complete ? &complete : nullptr, drawing, r);
            ASSERT_EQ(out.size, (ui::ImageSize{r.x1 - r.x0, 1}));
            EXPECT_EQ(out.source_size.x, static_cast<float>(r.x1 - r.x0));
            // The output is indexed from the region's left edge, so the pixel is at 0 in the first
            // region and at 4 in the second.
            EXPECT_EQ(out.pixels[300 - r.x0], c.expected);
        }
    }
}

// The region crosses both the right and the bottom edge of a soil tile, and its 12 columns begin
// and end inside a byte.
TEST(LiveCompose, SoilTilesAndTheRegionIsRowMajor) {
    const Pixels soil = patterned_soil();
    std::vector<std::uint8_t> drawing(kMaskBytes, 0xff);
    const ui::ColorImage out = compose_region(*soil, nullptr, drawing, Region{250, 254, 262, 258});
    ASSERT_EQ(out.size, (ui::ImageSize{12, 4}));
    // The first output pixel is landscape (250, 254), still inside the first tile.
    EXPECT_EQ(out.pixels[0], (ui::Color32{250, 254, 7, 255}));
    EXPECT_EQ(out.pixels[6], (ui::Color32{0, 254, 7, 255}));          // column 256 wraps to 0
    EXPECT_EQ(out.pixels[2 * 12 + 11], (ui::Color32{5, 0, 7, 255}));  // row 256 wraps to 0
}

// The rectangle grows as further bits are set, and the earlier differences stay part of it.
TEST(LiveChangedRegion, FromTheFirstAndLastDifferingBytes) {
    const std::vector<std::uint8_t> shown = empty_mask();
    std::vector<std::uint8_t> drawing = shown;
    EXPECT_TRUE(changed_region(shown, drawing).empty());
    set_bit(drawing, 1919, 695, true);
    // Pixel 1919 is in byte 239, the last of its row, so the rectangle reaches the landscape's
    // right edge exactly.
    EXPECT_EQ(changed_region(shown, drawing), (Region{1912, 695, 1920, 696}));
    set_bit(drawing, 17, 3, true);
    set_bit(drawing, 40, 9, true);
    // Pixel 17 moves the left edge to 16 and the top to row 3; (40, 9) already lies inside, and
    // the corner pixel still sets the right and bottom edges.
    EXPECT_EQ(changed_region(shown, drawing), (Region{16, 3, 1920, 696}));
    // Only the rows both masks have are compared.
    EXPECT_TRUE(changed_region(std::span(shown).first(240), std::span(drawing).first(480)).empty());
}

TEST(LiveComputations, FailuresKeepTheirTexts) {
    // A missing folder is reported before any texture is looked up.
    EXPECT_EQ(soil_pixels(nullptr, "Data/Level/Forest").error(), kNoGameData);
    EXPECT_FALSE(complete_pixels(std::vector<std::uint8_t>{1, 2, 3}).has_value());

    // The untouched landscape must decode first, so that the failure below can only come from the
    // replaced picture.
    testkit::LandscapeSpec spec = testkit::generated_landscape();
    const std::vector<std::uint8_t> full = testkit::write_landscape(spec);
    auto decoded = complete_pixels(full);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ((*decoded)->size(), kWidth * kHeight);

    // A picture that decodes but has 600 rows: the error must be the size text, not a decoding
    // one.
    testkit::ImageSpec short_picture;
    short_picture.width = 1920;
    short_picture.height = 600;
    short_picture.palette = std::vector<std::uint8_t>(3 * 64, 9);
    short_picture.pixels.assign(std::size_t{1920} * 600, 1);
    spec.images[0] = testkit::write_image(short_picture);
    EXPECT_EQ(complete_pixels(testkit::write_landscape(spec)).error(), kWrongSize);
}

// A null folder makes each computation fail at once, which is enough here: only the reuse and the
// number of starts matter.
TEST(LiveSoil, ReusedForItsThemeAndRestartedForAnother) {
    std::optional<SoilPreview> soil;
    // `first` refers into `soil`, so it is read only before the Desert request replaces the
    // preview.
    Pending& first = soil_for(soil, nullptr, "Data/Level/Forest", inline_threads());
    EXPECT_EQ(first.poll(), nullptr);
    ASSERT_NE(first.failure(), nullptr);
    EXPECT_EQ(*first.failure(), kNoGameData);
    int starts = 0;
    const ThreadStarter counting = [&](std::string name, std::function<void()> body) {
        ++starts;
        EXPECT_EQ(name, kThreadName);
        body();
        return std::expected<void, std::string>{};
    };
    (void)soil_for(soil, nullptr, "Data/Level/Forest", counting);
    EXPECT_EQ(starts, 0);  // a failure is kept for its theme
    (void)soil_for(soil, nullptr, "Data/Level/Desert", counting);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(soil->theme, "Data/Level/Desert");
}

// Everything keep_live_picture needs for one document, with a soil that is ready at the first
// poll.
struct LiveRig {
    ui::Context ctx;
    LivePreviews live;
    Pixels soil = patterned_soil();
    std::vector<std::uint8_t> drawing = empty_mask();
    // These bytes are never decoded; only the buffer's address serves, as the document's key.
    std::shared_ptr<std::vector<std::uint8_t>> landscape = std::make_shared<std::vector<std::uint8_t>>(16, 1);

    LiveRig() {
        const Pixels s = soil;
        live.soil.emplace(SoilPreview{"Forest", Pending::spawn([s] { return TaskResult(s); }, inline_threads())});
    }
    const ui::TextureHandle* keep() { return keep_live_picture(live, ctx, drawing, "Forest", landscape.get(), true); }
    // The whole-image and patch uploads of the frame.
    std::pair<int, std::vector<ui::PixelPos>> uploads() {
        // A delta with a position is a patch and one without is a whole image. Taking the deltas
        // empties them, so a second call reports only what came after the first.
        std::pair<int, std::vector<ui::PixelPos>> out;
        for (const auto& [id, deltas] : ctx.take_textures_delta().set)
            for (const ui::ImageDelta& d : deltas) {
                if (d.pos)
                    out.second.push_back(*d.pos);
                else
                    ++out.first;
            }
        return out;
    }
};

// Follows one texture through a first composition, an idle frame, a stroke, an arriving complete
// picture and a change of document.
TEST(LiveTexture, RecomposedWholeOnlyWhenItsInputsChange) {
    LiveRig rig;
    const ui::TextureHandle* texture = rig.keep();
    ASSERT_NE(texture, nullptr);
    const ui::TextureId id = texture->id();
    EXPECT_EQ(texture->size(), (ui::ImageSize{kWidth, kHeight}));
    EXPECT_EQ(rig.uploads().first, 1);
    // Nothing changed: nothing uploaded.
    ASSERT_NE(rig.keep(), nullptr);
    EXPECT_EQ(rig.uploads(), (std::pair<int, std::vector<ui::PixelPos>>{}));
    // A stroke: only its rectangle.
    set_bit(rig.drawing, 1919, 695, true);
    ASSERT_NE(rig.keep(), nullptr);
    auto frame = rig.uploads();
    EXPECT_EQ(frame.first, 0);
    EXPECT_EQ(frame.second, (std::vector<ui::PixelPos>{{1912, 695}}));
    // Reads the image the context retains, to show that the patch landed at the right place in the
    // full picture and not only that it was sent.
    const auto& patch = rig.ctx.textures()->read()->retained(id)->image.color;
    ASSERT_TRUE(patch);
    // Landscape (1919, 695) tiles to soil column 127 and row 183.
    EXPECT_EQ(patch->pixels[695 * kWidth + 1919], ((*rig.soil)[(695 % 256) * 256 + 1919 % 256]));

    // The complete picture arrives for this document: one whole recomposition.
    auto mask = std::make_shared<const std::vector<std::uint8_t>>(rig.drawing);
    // One flat colour unlike any soil texel; its mask equals the drawing, so the whole canvas
    // would show it.
    const Pixels complete = filled(kWidth * kHeight, {9, 9, 9, 255});
    rig.live.complete.emplace(
        CompletePreview{"Forest", rig.landscape.get(),
                        Pending::spawn([complete] { return TaskResult(complete); }, inline_threads()), mask});
    ASSERT_NE(rig.keep(), nullptr);
    // The drawing did not change; the new complete pixels and mask alone force the whole upload.
    EXPECT_EQ(rig.uploads().first, 1);
    EXPECT_EQ(rig.keep()->id(), id);  // the same texture, its image replaced
    // Another document's decode is not this one's.
    auto other = std::make_shared<std::vector<std::uint8_t>>(16, 2);
    // A new buffer changes the key, so the held decode no longer joins and the canvas falls back
    // to soil alone.
    rig.landscape = other;
    ASSERT_NE(rig.keep(), nullptr);
    EXPECT_EQ(rig.uploads().first, 1);
    EXPECT_EQ(rig.live.picture->complete, nullptr);
}

TEST(LiveTexture, NoPictureUntilTheSoilIsReady) {
    LiveRig rig;
    // Replaces the rig's ready soil with a failed one.
    rig.live.soil.emplace(SoilPreview{
        "Forest",
        Pending::spawn([] { return TaskResult(std::unexpected(std::string(kNoGameData))); }, inline_threads())});
    EXPECT_EQ(rig.keep(), nullptr);
    // Here the theme differs from the held soil's, so the call returns before it polls.
    EXPECT_EQ(keep_live_picture(rig.live, rig.ctx, rig.drawing, "Desert", nullptr, true), nullptr);
}

TEST(LiveComplete, StartedOncePerKey) {
    std::optional<CompletePreview> complete;
    int starts = 0;
    // Reports a start but drops the body, so no decode runs and only the number of starts counts.
    const ThreadStarter never = [&](std::string, std::function<void()>) {
        ++starts;
        return std::expected<void, std::string>{};
    };
    auto landscape = std::make_shared<const std::vector<std::uint8_t>>(8, 3);
    auto drawing = std::make_shared<const std::vector<std::uint8_t>>(empty_mask());
    note_complete_terrain(complete, "Forest", landscape, drawing, never);
    // The same theme and the same buffer: the held decode is kept.
    note_complete_terrain(complete, "Forest", landscape, drawing, never);
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(complete);
    EXPECT_NE(complete->mask.get(), drawing.get());  // its own copy of the drawing
    // The theme is part of the key, so the same buffer is decoded again.
    note_complete_terrain(complete, "Desert", landscape, drawing, never);
    EXPECT_EQ(starts, 2);
    // A drawing not yet prepared has nothing to decode.
    note_complete_terrain(complete, "Desert", std::make_shared<const std::vector<std::uint8_t>>(), drawing, never);
    EXPECT_EQ(starts, 2);
}

}  // namespace
}  // namespace kx::client::live
