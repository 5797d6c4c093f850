// The scene preview's textures sent only when something changed, counted
// as texture sets: the first call, an unchanged scene, a forced call, a new
// atlas, the sampling rule and a scene without pixels; and through the
// shell's frame, a finished scene job and the next frame of the same scene.
#include "kx/client/desktop/scene_preview_upload.hpp"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

constexpr ui::TextureOptions kSharpSampling{ui::TextureFilter::Sharp, ui::TextureFilter::Sharp,
                                    ui::TextureWrapMode::ClampToEdge};
constexpr ui::TextureOptions kLinearSampling{ui::TextureFilter::Linear, ui::TextureFilter::Linear,
                                     ui::TextureWrapMode::ClampToEdge};

std::shared_ptr<match_scene::WorldScene> scene_of(std::uint16_t w, std::uint16_t h, std::uint8_t shade,
                                                  std::uint16_t atlas_w = 2) {
    auto scene = std::make_shared<match_scene::WorldScene>();
    scene->scene_width = w;
    scene->scene_height = h;
    scene->composite.assign(std::size_t{w} * h * 4, shade);
    scene->atlas.width = atlas_w;
    scene->atlas.height = 2;
    scene->atlas.pixels.assign(std::size_t{atlas_w} * 2 * 4, 200);
    return scene;
}

SceneAtlasDescription description(std::uint32_t value) {
    SceneAtlasDescription d;
    d.bytes = {1, 2, 3};
    d.layout[0] = 2;
    d.value = value;
    return d;
}

struct UploadRig {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;

    UploadRig() {
        shell = std::make_unique<DesktopShell>(
            std::nullopt, rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt));
    }
    void hold(std::shared_ptr<match_scene::WorldScene> scene, std::optional<SceneAtlasDescription> d) {
        shell->scene_preview.scene = std::move(scene);
        shell->scene_preview.atlas_description = std::move(d);
    }
    // The texture sets one call sends: {picture, atlas}.
    std::pair<std::size_t, std::size_t> upload(bool force) {
        (void)ctx.take_textures_delta();
        upload_scene_preview(*shell, ctx, force);
        return {sets(0), sets(1)};
    }
    std::size_t sets(std::size_t slot) const {
        const auto& texture = shell->scene_textures[slot];
        if (!texture) return 0;
        const auto& pending = ctx.textures()->read()->pending().set;
        const auto it = pending.find(texture->id());
        return it == pending.end() ? 0 : it->second.size();
    }
    ui::TextureOptions options(std::size_t slot) const {
        return ctx.textures()->read()->meta(shell->scene_textures[slot]->id())->options;
    }
    std::string name(std::size_t slot) const {
        return ctx.textures()->read()->meta(shell->scene_textures[slot]->id())->name;
    }
};

TEST(SceneUpload, OnlyWhatChangedIsSent) {
    UploadRig r;
    upload_scene_preview(*r.shell, r.ctx, false);  // no scene: nothing
    EXPECT_FALSE(r.shell->scene_textures[0]);

    // The first call creates both and fits the camera, whatever `force` says.
    r.hold(scene_of(4, 3, 10), description(1));
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{1}, std::size_t{1}));
    EXPECT_EQ(r.name(0), "scene-preview");
    EXPECT_EQ(r.name(1), "scene-atlas");
    ASSERT_TRUE(r.shell->scene_preview.camera);
    const viewer::ViewerCamera& camera = *r.shell->scene_preview.camera;
    EXPECT_FALSE(camera.pixel_scale);  // fitted
    EXPECT_EQ(camera.fit_zoom, 1.0);
    EXPECT_EQ(camera.image_width, 4u);
    EXPECT_EQ(camera.viewport.width(), 640.0);
    EXPECT_EQ(camera.viewport.height(), 320.0);
    EXPECT_EQ(camera.mode, viewer::ViewerMode::Classic);
    EXPECT_FALSE(camera.large_scales);

    // The same scene: nothing. New pixels of the same size: nothing unless forced.
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{0}, std::size_t{0}));
    r.hold(scene_of(4, 3, 99), description(1));
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{0}, std::size_t{0}));
    // Forced: the picture again and a camera reset; the described atlas stays.
    r.shell->scene_preview.camera->set_pixel_scale(3.0);
    EXPECT_EQ(r.upload(true), std::pair(std::size_t{1}, std::size_t{0}));
    EXPECT_FALSE(r.shell->scene_preview.camera->pixel_scale);
    const auto texture = r.shell->scene_textures[0]->id();

    // Another atlas description at the same picture size: only the atlas, in place.
    r.hold(scene_of(4, 3, 99, 3), description(2));
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{0}, std::size_t{1}));
    EXPECT_EQ(r.shell->scene_textures[0]->id(), texture);
    EXPECT_EQ(r.shell->scene_preview.uploaded_description, description(2));
    // Another picture size: the picture, replaced in place.
    r.hold(scene_of(5, 3, 99, 3), description(2));
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{1}, std::size_t{0}));
    EXPECT_EQ(r.shell->scene_textures[0]->id(), texture);
    EXPECT_EQ(r.shell->scene_textures[0]->size(), (ui::ImageSize{5, 3}));

    // Neither side describes the atlas: only a forced call sends it.
    r.hold(scene_of(5, 3, 99, 3), std::nullopt);
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{0}, std::size_t{1}));  // described before, not now
    EXPECT_EQ(r.upload(false), std::pair(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(r.upload(true), std::pair(std::size_t{1}, std::size_t{1}));
}

// Sharp without the fractional flag; with it, sharp only at whole scales
// from 1 up (within 1e-6); the first upload as the camera it makes asks.
TEST(SceneUpload, SamplingFollowsTheCameraScale) {
    UploadRig r;
    r.shell->adaptive_scene_preview = true;
    r.hold(scene_of(4, 3, 10), description(1));
    (void)r.upload(false);
    // The first upload makes the camera first and samples as it asks: the
    // 4 × 3 scene fitted into the start viewport reaches the whole scale cap.
    EXPECT_EQ(r.options(0), kSharpSampling);
    ASSERT_EQ(r.shell->scene_preview.camera->mode, viewer::ViewerMode::Adaptive);

    struct Case {
        double scale;
        ui::TextureOptions expected;
    };
    for (const Case c : {Case{2.0000001, kSharpSampling}, Case{2.01, kLinearSampling}, Case{0.5, kLinearSampling}, Case{1.0, kSharpSampling}}) {
        r.shell->scene_preview.camera->set_pixel_scale(c.scale);
        (void)r.upload(true);  // forced: the picture sent with the options of the camera as it was
        EXPECT_EQ(r.options(0), c.expected) << c.scale;
    }
    r.shell->scene_preview.camera->set_mode(viewer::ViewerMode::Classic);
    r.shell->scene_preview.camera->set_pixel_scale(2.5);
    (void)r.upload(true);
    EXPECT_EQ(r.options(0), kSharpSampling);
}

// A scene without pixels, or whose bytes do not cover it, sends nothing and
// leaves the camera and the textures.
TEST(SceneUpload, AnEmptySceneLeavesTexturesAndCamera) {
    UploadRig r;
    r.hold(scene_of(4, 3, 10), description(1));
    (void)r.upload(false);
    r.shell->scene_preview.camera->set_pixel_scale(4.0);
    const viewer::ViewerCamera before = *r.shell->scene_preview.camera;
    r.hold(scene_of(0, 3, 10), description(5));
    EXPECT_EQ(r.upload(true), std::pair(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(r.shell->scene_preview.camera->pixel_scale, before.pixel_scale);
    auto short_bytes = scene_of(4, 3, 10);
    short_bytes->composite.pop_back();
    r.hold(short_bytes, description(5));
    EXPECT_EQ(r.upload(true), std::pair(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(r.shell->scene_textures[0]->size(), (ui::ImageSize{4, 3}));
}

// Through the shell: a finished scene job creates both textures in its
// frame, and the scene page's next frames with the same scene send none.
TEST(SceneUpload, AFinishedSceneJobThenSteadyFrames) {
    UploadRig r;
    r.shell->shell.page = shell::ShellPage::SetupRecord;  // the scene preview's route
    ui::native::WindowState window{nullptr, 800, 600, false, false, false};
    const auto frame = [&](std::function<void(const ui::Context&)> logic) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        return r.ctx.run_ui(
            std::move(raw),
            [&](const ui::Context& c) {
                r.shell->logic(c, window);
                if (logic) logic(c);
            },
            [&](ui::Ui& u) { r.shell->ui(u, window); });
    };
    const auto sets_in = [&](const ui::FrameOutput& out, std::size_t slot) -> std::size_t {
        if (!r.shell->scene_textures[slot]) return 0;
        const auto it = out.textures_delta.set.find(r.shell->scene_textures[slot]->id());
        return it == out.textures_delta.set.end() ? 0 : it->second.size();
    };
    source::inspection::Scene result;
    result.terrain = "Data/land.dat";
    result.source = "Data/Gfx/Gfx.dir";
    result.scene = scene_of(6, 4, 30);
    auto out = frame([&](const ui::Context& c) {
        r.shell->apply_inspection(
            c, {source::SourcePoll::Kind::Finished, source::JobResult{source::Inspection{std::move(result)}}});
    });
    EXPECT_EQ(r.shell->data_notice, "Terrain and kelbo loaded.");
    EXPECT_EQ(sets_in(out, 0), 1u);
    EXPECT_EQ(sets_in(out, 1), 1u);
    ASSERT_TRUE(r.shell->scene_preview.atlas_description);
    EXPECT_EQ(r.shell->scene_preview.atlas_description->layout[0], 2u);  // the atlas's width
    for (int i = 0; i < 2; ++i) {
        out = frame(nullptr);
        EXPECT_EQ(sets_in(out, 0), 0u);
        EXPECT_EQ(sets_in(out, 1), 0u);
    }
}

}  // namespace
}  // namespace kx::client::desktop
