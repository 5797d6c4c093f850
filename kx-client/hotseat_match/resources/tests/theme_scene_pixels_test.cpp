/*
 * Checks when theme_scene_pixels builds, refits, keeps or drops its pixels. Each call gets the
 * earlier state, a target size, the palette groups with their identity, and a presentation that
 * logs the steps it is asked for. The log shows how much work a change costs, and the returned
 * variant tells new pixels from unchanged or cleared ones.
 */
#include "kx/client/hotseat_match/resources/theme_scene_pixels.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::resources {
namespace {

// Empty because the recorder never looks inside; a change of groups is told by the identity passed
// beside them.
struct Groups final : PaletteGroups {};
struct Image final : PaletteImage {
    explicit Image(std::string t) : tag(std::move(t)) {}
    std::string tag;
};

struct Recording final : ScenePixelsPresentation {
    [[nodiscard]] std::expected<void, std::string> check_palette_group_pixels(const PaletteGroups&) const override {
        calls.push_back("check");
        if (check_error) return std::unexpected(*check_error);
        return {};
    }
    [[nodiscard]] std::expected<std::shared_ptr<const PaletteImage>, std::string> palette_image(
        const PaletteGroups&) const override {
        calls.push_back("image");
        return std::make_shared<const Image>("built");
    }
    [[nodiscard]] std::expected<std::shared_ptr<const PaletteImage>, std::string> fit_palette_image(
        const std::shared_ptr<const PaletteImage>&, std::uint32_t w, std::uint32_t h) const override {
        // Logs the target size in place of a step name, so a test sees what the image was fitted
        // to.
        calls.push_back(std::to_string(w) + "x" + std::to_string(h));
        return std::make_shared<const Image>("fitted");
    }
    mutable std::vector<std::string> calls;
    std::optional<std::string> check_error;
};

TEST(ThemeScenePixels, RebuildsOnlyForNewGroupsOrSizes) {
    Recording p;
    Groups groups;
    // The two differ in the last number only, which is enough to count as another group set.
    const PaletteGroupIdentity a{1, 2, 3}, b{1, 2, 4};
    auto first = theme_scene_pixels(std::nullopt, 640, 480, &groups, a, p);
    ASSERT_TRUE(first.has_value()) << first.error();
    // This result is the earlier state for the calls below; each starts from it again, not from
    // the result of the call before.
    const ScenePixels state = std::get<ScenePixels>(*first);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"check", "image", "640x480"}));

    p.calls.clear();
    EXPECT_TRUE(std::holds_alternative<ScenePixelsUnchanged>(*theme_scene_pixels(state, 640, 480, &groups, a, p)));
    EXPECT_TRUE(p.calls.empty());
    // Another size reuses the built pixels; another group set rebuilds at the same size.
    ASSERT_TRUE(std::holds_alternative<ScenePixels>(*theme_scene_pixels(state, 320, 200, &groups, a, p)));
    // Neither check nor image is logged: the identity still matches, so only the fitting is
    // repeated.
    EXPECT_EQ(p.calls, std::vector<std::string>{"320x200"});
    p.calls.clear();
    ASSERT_TRUE(std::holds_alternative<ScenePixels>(*theme_scene_pixels(state, 640, 480, &groups, b, p)));
    EXPECT_EQ(p.calls, (std::vector<std::string>{"check", "image", "640x480"}));

    ScenePixels hollow = state;
    // The identity still matches, so no rebuild starts, and the refit to 10 by 10 has no image to
    // work from: an error.
    hollow.pixels.reset();
    EXPECT_EQ(theme_scene_pixels(hollow, 10, 10, &groups, a, p).error(), "Missing checked palette recipient.");
    p.check_error = "Palette group pixels differ.";
    // Identity b forces the check, and its error is returned as it is.
    EXPECT_EQ(theme_scene_pixels(state, 10, 10, &groups, b, p).error(), "Palette group pixels differ.");
}

TEST(ThemeScenePixels, WithoutGroups) {
    Recording p;
    // One nonzero side is enough to count as a wanted size, and without groups that is an error.
    EXPECT_EQ(theme_scene_pixels(std::nullopt, 1, 0, nullptr, {}, p).error(),
              "Selected scene pixels have no registered device palette groups.");
    EXPECT_TRUE(std::holds_alternative<ScenePixelsUnchanged>(*theme_scene_pixels(std::nullopt, 0, 0, nullptr, {}, p)));
    ScenePixels sized;
    // A width alone makes the earlier state count as sized, so going to 0 by 0 reports a clearing
    // and not an unchanged state.
    sized.width = 4;
    EXPECT_TRUE(std::holds_alternative<ScenePixelsCleared>(*theme_scene_pixels(sized, 0, 0, nullptr, {}, p)));
    EXPECT_TRUE(p.calls.empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
