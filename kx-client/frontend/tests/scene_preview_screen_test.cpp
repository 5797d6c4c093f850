// The scene preview screen through the shell's own frame: the preview keys
// (both at once, held, modified, without focus), walking off a ledge into
// the falling preview and back, Ctrl-click while a job runs, "Focus kelbo",
// the tag at the canvas's edge, and the whole road on the sample folder from
// the setup page to a step of the kelbo.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/scene_sprites.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using match_scene::WorldScene;
using ui::Event;

// Ground from row 40 in the first 64 columns only: a kelbo walking right
// from (67, 33) leaves it on its third step.
std::vector<std::uint8_t> ledge_landscape() {
    constexpr std::size_t kWidth = 1920, kHeight = 696, kRow = kWidth / 8;
    testkit::LandscapeSpec spec;
    testkit::ImageSpec picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.palette = std::vector<std::uint8_t>(3 * 4, 200);
    picture.pixels.assign(kWidth * kHeight, 2);
    spec.images[0] = testkit::write_image(picture);
    testkit::ImageSpec mask;
    mask.width = kWidth;
    mask.height = kHeight;
    mask.eight_bit = false;
    mask.pixels.assign(kRow * kHeight, 0);
    for (std::size_t y = 40; y < kHeight; ++y)
        for (std::size_t b = 0; b < 8; ++b) mask.pixels[y * kRow + b] = 0xFF;
    spec.images[1] = testkit::write_image(mask);
    spec.images[2] = testkit::write_image(mask);
    testkit::ImageSpec thumb;
    thumb.width = 240;
    thumb.height = 87;
    thumb.eight_bit = false;
    spec.images[3] = testkit::write_image(thumb);
    spec.name0 = "Forest";
    spec.name1 = "Water";
    return testkit::write_landscape(spec);
}

WorldScene ledge_scene(std::uint16_t x, std::uint16_t y) {
    auto scene = WorldScene::prepare_with_airborne(ledge_landscape(), testkit::walk_sprite(),
                                                   testkit::footprint_image(), testkit::still_sprite(30),
                                                   testkit::still_sprite(31), testkit::still_sprite(32), x, y);
    EXPECT_TRUE(scene.has_value()) << scene.error().to_string();
    return std::move(*scene);
}

struct SceneWindow {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1100, 800, false, false, false};
    ui::FrameOutput last;

    // With the program's own services, so that the frame polls the jobs and
    // uploads the textures itself.
    explicit SceneWindow(bool with_data) {
        dir.mkdir("storage");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.services = std::make_shared<desktop::ShellServices>();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = std::make_shared<FramePages>();
        ctx.set_accessibility_active(true);
        finish_job();  // the shell's own search for a data folder
        if (with_data) {
            EXPECT_TRUE(testkit::write_sample_data(dir.path() / "data"));
            shell->data_directory =
                assets::NativeDirectory::open(dir.path() / "data", assets::kSourceWorkerLimits).value();
            shell->data_folder = dir.path() / "data";
            finish_job();
        }
        shell->shell.page = shell::ShellPage::SetupRecord;
    }
    void install(WorldScene scene) {
        shell->scene_preview.scene = std::make_shared<WorldScene>(std::move(scene));
        shell->scene_anchor = {shell->scene_preview.scene->anchor_x, shell->scene_preview.scene->anchor_y};
        frame();
    }

    void frame(std::vector<Event> events = {}, bool focused = true) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1100, 800}};
        raw.events = std::move(events);
        raw.focused = focused;
        last = desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    }
    bool shows(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return true;
        return false;
    }
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->second.disabled;
    }
    std::string labels() const {
        std::string all;
        for (const auto& [id, n] : last.accessibility_update->nodes) all += n.label.value_or("-") + " | ";
        return all;
    }
    void act(std::string_view label, std::uint32_t action) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label << " among " << labels();
        frame({Event{Event::AccessibilityAction{{n->first, action, {}}}}});
    }
    void click(std::string_view label) { act(label, ui::action::kClick); }
    // Focus on a control, held into the next frame.
    void focus(std::string_view label) {
        act(label, ui::action::kFocus);
        frame();
    }
    void keys(std::vector<Event> events, bool focused = true) { frame(std::move(events), focused); }
    void finish_job() {
        for (int i = 0; i < 5000; ++i) {
            frame();
            if (shell->source_worker.idle()) {
                frame();
                if (shell->source_worker.idle()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::pair<std::uint16_t, std::uint16_t> anchor() const {
        return {shell->scene_preview.scene->anchor_x, shell->scene_preview.scene->anchor_y};
    }
    // The walking kelbo's position (16.16) and cycle phase: every step changes them.
    std::tuple<std::int32_t, std::uint32_t> pose() const {
        const auto& walk = *shell->scene_preview.scene->walk;
        return {walk.x, walk.phase};
    }
};

Event key(ui::Key k, ui::Modifiers m = {}, bool repeat = false) { return Event::key(k, true, m, repeat); }

TEST(ScenePreviewScreen, OnePressOfExactlyOneKeyIsOneStep) {
    SceneWindow w(false);
    w.install(ledge_scene(20, 33));
    w.focus("Step right");
    const auto start = w.pose();

    // Both keys in one frame, a repeat, a modifier, no window focus: nothing.
    w.keys({key(ui::Key::A), key(ui::Key::D)});
    w.keys({key(ui::Key::D, {}, true)});
    w.keys({key(ui::Key::D, ui::Modifiers::shift_only())});
    w.keys({key(ui::Key::D)}, false);
    EXPECT_EQ(w.pose(), start);

    // One press, one step, the status says so; a held key (its repeats) adds none.
    w.keys({key(ui::Key::D)});
    const auto one = w.pose();
    EXPECT_NE(one, start);
    EXPECT_EQ(w.shell->data_notice, "Walking preview advanced.");
    EXPECT_EQ(w.shell->scene_anchor, (desktop::SceneAnchor{w.anchor().first, w.anchor().second}));
    for (int i = 0; i < 3; ++i) w.keys({key(ui::Key::D, {}, true)});
    EXPECT_EQ(w.pose(), one);
    w.keys({key(ui::Key::A)});
    EXPECT_NE(w.pose(), one);

    // Keys go to a text field of the sources window, not to the kelbo.
    w.click("Scene sources");
    w.focus("Kelbo archive entry");
    const auto typed = w.pose();
    w.keys({key(ui::Key::D)});
    EXPECT_EQ(w.pose(), typed);
}

TEST(ScenePreviewScreen, OffTheLedgeIntoTheFallingPreviewAndBack) {
    SceneWindow w(false);
    w.install(ledge_scene(67, 33));
    EXPECT_FALSE(w.enabled("Step falling"));
    EXPECT_FALSE(w.enabled("Reset movement"));
    for (int i = 0; i < 3; ++i) w.click("Step right");
    EXPECT_EQ(w.shell->data_notice, "Manual airborne preview entered. Press Step falling to update once.");
    w.frame();
    EXPECT_FALSE(w.enabled("Step right"));
    EXPECT_FALSE(w.enabled("Step left"));
    EXPECT_TRUE(w.enabled("Step falling"));
    EXPECT_TRUE(w.shows("Manual falling preview: each click advances one update."));

    const auto edge = w.anchor();
    w.click("Step falling");
    EXPECT_EQ(w.shell->data_notice, "Manual airborne preview advanced once.");
    EXPECT_EQ(w.shell->scene_anchor, (desktop::SceneAnchor{w.anchor().first, w.anchor().second}));
    // Nothing below the ledge: the fall ends in the water row and stops.
    for (int i = 0; i < 400 && w.enabled("Step falling"); ++i) w.click("Step falling");
    EXPECT_NE(w.anchor(), edge);
    w.frame();
    EXPECT_TRUE(w.shows("Falling preview stopped. Reset movement to continue."));
    EXPECT_FALSE(w.enabled("Step falling"));

    // Reset puts the kelbo standing where the anchor is, walking again.
    w.shell->scene_anchor = {20, 33};
    w.click("Reset movement");
    EXPECT_EQ(w.anchor(), (std::pair<std::uint16_t, std::uint16_t>{20, 33}));
    EXPECT_EQ(w.shell->data_notice, "Preview anchor moved. Press A or D to step.");
    EXPECT_EQ(w.shell->scene_preview.scene->airborne.presence, match_scene::kAirborneAbsent);
    w.frame();
    EXPECT_TRUE(w.enabled("Step right"));
}

TEST(ScenePreviewScreen, FocusKelboAndCtrlClickWhileAJobRuns) {
    SceneWindow w(true);
    w.install(ledge_scene(20, 33));
    auto& camera = *w.shell->scene_preview.camera;

    // Outside the image without an extent: the camera stays fitted.
    w.shell->scene_anchor = {static_cast<std::uint16_t>(-1), 20};
    w.click("Focus kelbo");
    EXPECT_FALSE(camera.pixel_scale.has_value());
    w.shell->scene_anchor = {960, 300};
    w.click("Focus kelbo");
    ASSERT_TRUE(camera.pixel_scale.has_value());
    EXPECT_DOUBLE_EQ(*camera.pixel_scale, 4.0);
    EXPECT_NEAR(camera.source_center().x, 960.0, 1.0);
    EXPECT_NEAR(camera.source_center().y, 300.0, 1.0);

    // A Ctrl-click on the canvas while a scene job is held running.
    source::worker_testing::ManualSpawner spawner;
    w.shell->source_worker = source::SourceWorker(spawner.spawner());
    w.shell->request_scene_preview();
    ASSERT_FALSE(w.shell->source_worker.idle());
    w.frame();
    EXPECT_TRUE(w.shows("Cancel loading"));
    const auto canvas =
        w.node("Terrain and kelbo scene preview; Ctrl-click places the kelbo, A and D step, arrow keys pan");
    ASSERT_TRUE(canvas && canvas->second.bounds);
    const ui::Pos2 at{static_cast<float>(canvas->second.bounds->left + 10),
                      static_cast<float>(canvas->second.bounds->top + 10)};
    const ui::Modifiers ctrl{false, true, false, false, true};
    const auto ctrl_click = [&] {
        w.frame({Event::pointer_moved(at)});
        w.frame({Event::button(at, ui::PointerButton::Primary, true, ctrl)});
        w.frame({Event::button(at, ui::PointerButton::Primary, false, ctrl)});
    };
    ctrl_click();
    EXPECT_EQ(w.anchor(), (std::pair<std::uint16_t, std::uint16_t>{20, 33}));
    w.click("Cancel loading");
    spawner.run_next();
    w.finish_job();
    ctrl_click();
    EXPECT_NE(w.anchor(), (std::pair<std::uint16_t, std::uint16_t>{20, 33}));
    EXPECT_EQ(w.shell->data_notice, "Preview anchor moved. Press A or D to step.");
}

TEST(ScenePreviewScreen, TheTagStaysInsideTheCanvas) {
    const ui::Rect visible{{100, 50}, {500, 400}};
    const ui::Vec2 text{40, 14};
    struct Case {
        ui::Rect kelbo;
        ui::Pos2 tag;
    };
    for (const Case& c : {
             Case{{{300, 200}, {310, 210}}, {305 - 26, 200 - 20 - 9}},  // centred above
             Case{{{90, 200}, {100, 210}}, {104, 171}},                 // left edge: 4 points in
             Case{{{495, 200}, {505, 210}}, {500 - 52 - 4, 171}},       // right edge
             Case{{{300, 40}, {310, 52}}, {279, 54}},                   // top: below the canvas edge
         }) {
        const ui::Rect tag = kelbo_tag_rect(c.kelbo, visible, text);
        EXPECT_EQ(tag.min, c.tag);
        EXPECT_EQ(tag.size(), (ui::Vec2{52, 20}));
    }
}

// The road a user takes: from the setup page to the preview, the sources
// window, the sample's terrain and kelbo loaded, and one press of the right
// key on the canvas moves the kelbo and repaints only its boxes.
TEST(ScenePreviewScreen, LoadAndStepOnTheSampleFolder) {
    SceneWindow w(true);
    w.shell->shell.page = shell::ShellPage::Setup;
    w.frame();
    w.click("More setup options");
    w.frame();
    w.click("Preview terrain and kelbo");
    w.frame();
    ASSERT_EQ(w.shell->page(), shell::ShellPage::SetupRecord);
    w.finish_job();  // the setup page's own jobs (its default weapons)
    EXPECT_TRUE(w.shows("Load your terrain and kelbo sprites through Scene sources."));
    w.click("Scene sources");
    w.frame();
    EXPECT_TRUE(w.shows("Data folder: " + (w.dir.path() / "data").string()));
    w.click("Load terrain and kelbo");
    w.finish_job();
    ASSERT_TRUE(w.shell->scene_preview.scene) << w.shell->data_notice;
    EXPECT_EQ(w.shell->data_notice, "Terrain and kelbo loaded.");
    EXPECT_FALSE(w.shell->scene_preview.source_open);
    w.frame();
    EXPECT_FALSE(w.shows("Kelbo archive entry"));

    const WorldScene& scene = *w.shell->scene_preview.scene;
    ASSERT_TRUE(scene.walk.has_value());
    // The default anchor is in the air: one step falls, the fall ends on
    // the ground, and the reset stands the kelbo there.
    w.click("Step right");
    ASSERT_EQ(w.shell->data_notice, "Manual airborne preview entered. Press Step falling to update once.");
    w.frame();
    for (int i = 0; i < 400 && w.enabled("Step falling"); ++i) w.click("Step falling");
    ASSERT_EQ(w.shell->data_notice, "Manual airborne preview landed; reset movement to continue.");
    w.click("Reset movement");
    w.frame();
    w.focus("Terrain and kelbo scene preview; Ctrl-click places the kelbo, A and D step, arrow keys pan");

    // Each press is one step of the walk cycle; the drawn kelbo moves when
    // the cycle's base does. On that press the repaint is the union of the
    // old and the new box, and only that area goes to the picture texture.
    const auto start = w.anchor();
    bool moved = false;
    for (int press = 0; press < 16 && !moved; ++press) {
        const auto box = scene.dirty;
        const auto pose = w.pose();
        const std::uint64_t revision = scene.batch.revision;
        const auto camera = *w.shell->scene_preview.camera;
        w.keys({key(ui::Key::D)});
        ASSERT_EQ(w.shell->data_notice, "Walking preview advanced.");
        ASSERT_NE(w.pose(), pose);
        moved = w.anchor() != start && scene.dirty != box;
        if (!moved) continue;
        EXPECT_EQ(scene.batch.revision, revision + 1);
        ASSERT_TRUE(box && scene.dirty && scene.batch.repainted);
        const match_scene::SceneRect& r = *scene.batch.repainted;
        EXPECT_EQ(r.x, std::min(box->x, scene.dirty->x));
        EXPECT_EQ(r.x + r.width, std::max(box->x + box->width, scene.dirty->x + scene.dirty->width));
        EXPECT_EQ(r.y, std::min(box->y, scene.dirty->y));
        const auto& sets = w.last.textures_delta.set;
        const auto it = sets.find(w.shell->scene_textures[0]->id());
        ASSERT_NE(it, sets.end());
        ASSERT_EQ(it->second.size(), 1u);
        EXPECT_EQ(
            it->second[0].pos,
            (std::optional<ui::PixelPos>{ui::PixelPos{static_cast<std::size_t>(r.x), static_cast<std::size_t>(r.y)}}));
        EXPECT_EQ(w.shell->scene_preview.camera->offset, camera.offset);
    }
    EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace kx::client::frontend
