// The received landscape preview: nothing but the box without a Setup, no
// check for a Setup that cannot be encoded, a stale texture never painted,
// one upload for two pages and over 100 frames, and a new game-data folder
// dropping the picture and the check.
#include "kx/client/multiplayer_pages/joiner_view/received_landscape_preview.hpp"

#include <gtest/gtest.h>

#include "view_rig.hpp"

namespace kx::client::multiplayer_pages::joiner_view {
namespace {

using testing::sample_setup;
using testing::ViewRig;

constexpr ui::Rect kBox{{20, 20}, {140, 80}};

// Frames of the preview alone, drawn `pages` times a frame.
struct PreviewRig : ViewRig {
    void draw(const network_lobby::NetworkSetup* setup, int pages = 1) {
        ui::RawInput raw;
        time += 0.02;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            for (int i = 0; i < pages; ++i) {
                ReceivedLandscapeSource s = source();
                received_landscape_preview(s, u, kBox, setup);
            }
        });
    }
    bool shows_picture() const { return preview.texture && painted(preview.texture->id()); }
};

TEST(ReceivedLandscapePreview, WithoutASetupOnlyTheBoxShows) {
    PreviewRig r;
    r.draw(nullptr);
    EXPECT_TRUE(r.checks.empty());
    EXPECT_FALSE(r.preview.texture);
    const ui::AccessNode* node = r.node("Host landscape preview");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->description, std::nullopt);
    // The first frame records the folder; nothing was forgotten.
    EXPECT_EQ(r.forgets, 1);
    r.draw(nullptr);
    EXPECT_EQ(r.forgets, 1);
}

TEST(ReceivedLandscapePreview, ASetupThatCannotBeEncodedAsksForNoCheckAndPaintsNothing) {
    PreviewRig r;
    const auto broken = sample_setup("");  // an empty asset path does not encode
    ASSERT_FALSE(broken.encode());
    r.draw(&broken);
    EXPECT_TRUE(r.checks.empty());
    EXPECT_FALSE(r.preview.texture);
}

TEST(ReceivedLandscapePreview, ARebuildBecomesOneTextureAndAStaleOneIsNeverPainted) {
    PreviewRig r;
    const auto first = sample_setup("Landscapes/Hill.lnd");
    const auto second = sample_setup("Landscapes/Dune.lnd");
    r.draw(&first);
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0], *first.digest());
    EXPECT_FALSE(r.preview.texture);
    // The check finished; two pages draw it in one frame: one upload.
    r.rebuild(first);
    r.draw(&first, 2);
    ASSERT_TRUE(r.preview.texture);
    EXPECT_EQ(r.uploads(), 1u);
    EXPECT_TRUE(r.shows_picture());
    EXPECT_EQ(r.node("Host landscape preview")->description, "Shows the host's landscape.");
    // 100 more frames of both pages upload nothing more.
    std::size_t more = 0;
    for (int i = 0; i < 100; ++i) {
        r.draw(&first, 2);
        more += r.uploads();
    }
    EXPECT_EQ(more, 0u);
    // The host changed its landscape: the old picture goes at once.
    r.draw(&second);
    EXPECT_FALSE(r.shows_picture());
    EXPECT_EQ(r.checks.back(), *second.digest());
    r.rebuild(second);
    r.draw(&second);
    EXPECT_TRUE(r.shows_picture());
    EXPECT_EQ(r.preview.texture_digest, *second.digest());
}

TEST(ReceivedLandscapePreview, AnotherDataFolderDropsThePictureAndChecksAgain) {
    PreviewRig r;
    const auto setup = sample_setup();
    r.draw(&setup);
    r.rebuild(setup);
    r.draw(&setup);
    ASSERT_TRUE(r.shows_picture());
    const int forgets = r.forgets;
    r.folder = &r.folder_b;
    r.draw(&setup);
    EXPECT_EQ(r.forgets, forgets + 1);
    EXPECT_FALSE(r.shows_picture());
    EXPECT_FALSE(r.preview.texture);
    EXPECT_EQ(r.checks.back(), *setup.digest());
    // No folder at all counts as a change too.
    r.folder = nullptr;
    r.draw(&setup);
    EXPECT_EQ(r.forgets, forgets + 2);
}

}  // namespace
}  // namespace kx::client::multiplayer_pages::joiner_view
