// The menu diorama on a fake clock: its scale and revivo by the view's size,
// the tick clock's cap, the cover, strikes, failed loads, the debris stream,
// the backdrop and the island's uploads; and the scene behind the hub.
#include "kx/client/menu/diorama.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/menu/diorama_scene.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "diorama_fixture.hpp"
#include "menu_rig.hpp"
#include "modern_menu_rig.hpp"

namespace kx::client::menu {
namespace {

using namespace testing;

constexpr std::uint32_t K = 0x6D2B79F5u;
constexpr ui::Rect kArea{{0, 0}, {1280, 800}};

struct Rig {
    ui::Context ctx;
    MenuDiorama d;
    ui::FrameOutput last;
    double now = 10.0;

    Rig() { d.random_state = 1234; }
    scene::DioramaState& st() { return *d.view; }
    void frame(ui::Rect area = kArea, ui::Vec2 camera = {}) {
        ui::RawInput raw;
        raw.time = now;
        raw.screen_rect = kArea;
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_diorama(d, u, area, now, camera); });
    }
    // The last frame let go of, as the window does once it has drawn it.
    void release() { ctx.reuse_output(std::exchange(last, {})); }
    // Installed and fully faded in.
    void install() {
        d.scene = loaded();
        for (int i = 0; i < 12; ++i) {
            frame();
            now += 0.02;
        }
    }
    std::vector<const ui::Mesh*> meshes() const {
        std::vector<const ui::Mesh*> out;
        for (const auto* m : testing::shapes_of<ui::Shape::Mesh>(last)) out.push_back(m->mesh.get());
        return out;
    }
};

TEST(DioramaView, ScaleFollowsTheAreaHeight) {
    struct Case {
        float height;
        std::uint32_t scale;
    };
    for (const Case c : {Case{479, 1}, Case{480, 1}, Case{719, 1}, Case{720, 2}, Case{1200, 3}, Case{0.5f, 1}})
        EXPECT_EQ(scene::diorama_scale(c.height), c.scale) << c.height;

    Rig rig;
    rig.install();
    rig.frame({{0, 0}, {1281, 720}});
    EXPECT_EQ(rig.st().scale, 2u);
    EXPECT_EQ(rig.st().columns, 641u);  // ceil(1281 / 2)
    EXPECT_EQ(rig.st().rows, 360u);
    EXPECT_EQ(rig.st().island.image.width, 577u);  // floor(641 × 0.9 + 0.5)
    EXPECT_EQ(rig.st().island.left, 32);           // floor(64 × 0.5 + 0.5)
    EXPECT_EQ(rig.st().island.water_line, 288.0);  // floor(0.8 × 360 + 0.5)
}

TEST(DioramaView, RevivoCountFollowsTheWidthAndStandAboveTheWater) {
    struct Case {
        std::uint64_t columns;
        std::size_t count;
    };
    for (const Case c : {Case{100, 4}, Case{440, 4}, Case{660, 6}, Case{880, 8}, Case{990, 8}})
        EXPECT_EQ(scene::revivo_count(c.columns), c.count) << c.columns;

    Rig rig;
    rig.install();
    const scene::DioramaState& st = rig.st();
    ASSERT_EQ(st.columns, 640u);
    EXPECT_LE(st.kelbo.size(), 6u);
    EXPECT_GE(st.kelbo.size(), 1u);
    for (const scene::Kelbo& k : st.kelbo) EXPECT_LT(k.y, st.island.water_line) << k.x;
    EXPECT_EQ(st.debris.size(), kDebrisFlakes);
}

TEST(DioramaView, TheTickClockRunsAtMostFiveTicksAndJumpsAfterALag) {
    std::optional<double> last;
    EXPECT_EQ(scene::advance_tick_clock(last, 1.0), 0u);  // the first frame only starts it
    EXPECT_EQ(scene::advance_tick_clock(last, 1.05), 2u);
    EXPECT_DOUBLE_EQ(*last, 1.04);
    EXPECT_EQ(scene::advance_tick_clock(last, 1.04 + 0.35), 5u);  // 0.25 s still behind: from the present
    EXPECT_DOUBLE_EQ(*last, 1.39);
    EXPECT_EQ(scene::advance_tick_clock(last, 2.39), 5u);  // a one-second stall
    EXPECT_DOUBLE_EQ(*last, 2.39);
    EXPECT_EQ(scene::advance_tick_clock(last, 2.40), 0u);

    Rig rig;
    rig.install();
    const std::int64_t before = rig.st().tick;
    rig.now += 1.0;
    rig.frame();
    EXPECT_EQ(rig.st().tick, before + 5);
    rig.now += 0.02;
    rig.frame();
    EXPECT_EQ(rig.st().tick, before + 6);
}

TEST(DioramaView, EachFrameComesWithTheNextTick) {
    struct Case {
        std::optional<double> last_tick;
        double now, wait;
    };
    const Case cases[] = {{std::nullopt, 1.0, 0.0},  // not started: at once
                          {1.0, 1.01, 0.02},         // half-way between ticks: one tick
                          {1.0, 1.0, 0.025},         // on a tick: a little later
                          {1.0, 1.018, 1.0 / 60.0},  // near the next: sooner, but 60 a second at most
                          {1.0, 1.05, 1.0 / 60.0}};  // behind
    for (const Case& c : cases) EXPECT_NEAR(scene::next_frame_wait(c.last_tick, c.now), c.wait, 1e-12) << c.now;

    // The host counts the delay from when the frame was due and wakes it up
    // to 6 ms late: every frame shows one new tick.
    Rig rig;
    rig.install();
    const double jitter[] = {0.0, 0.006, 0.002, 0.0, 0.005, 0.001};
    double due = rig.now;
    for (int i = 0; i < 60; ++i) {
        const ui::Duration delay = rig.last.viewport_outputs.at(0).repaint_delay;
        ASSERT_GE(delay, (ui::Duration{0, 16'666'666}));
        ASSERT_LE(delay, (ui::Duration{0, 25'000'000}));
        const std::int64_t before = rig.st().tick;
        due += static_cast<double>(delay.nanos) / 1e9;
        rig.now = due + jitter[i % 6];
        rig.frame();
        if (i > 3) {
            EXPECT_EQ(rig.st().tick, before + 1) << "frame " << i;
        }
    }
}

// Between changes the scene's meshes are drawn again; after each kind of
// change they are what a paint from nothing gives for the same frame.
TEST(DioramaView, KeptMeshesMatchAFreshPaintAfterEachChange) {
    Rig rig;
    rig.install();
    scene::DioramaState& st = rig.st();
    ASSERT_FALSE(st.debris.empty());
    ASSERT_FALSE(st.kelbo.empty());
    ui::Rect area = kArea;
    const ui::Vec2 camera{};  // the target: a frame at the same moment keeps the camera where it is
    using Values = std::vector<std::tuple<ui::TextureId, std::vector<std::uint32_t>, std::vector<ui::Vertex>>>;
    const auto values = [](const ui::FrameOutput& out) {
        Values v;
        for (const auto* m : testing::shapes_of<ui::Shape::Mesh>(out))
            v.emplace_back(m->mesh->texture_id, m->mesh->indices, m->mesh->vertices);
        return v;
    };
    rig.frame(area, camera);
    const std::vector<const ui::Mesh*> shared = rig.meshes();
    rig.frame(area, camera);  // the same moment: nothing changed
    EXPECT_EQ(rig.meshes(), shared);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a tick", [&] { rig.now += kDioramaTick; }},
        {"the camera", [&] { st.camera = {0.5f, -0.5f}; }},
        {"a flake", [&] { st.debris[0].x += 3.0; }},
        {"a revivo's animation", [&] { st.kelbo[0].animation = "jump"; }},
        {"a revivo turned", [&] { st.kelbo[0].facing_right = !st.kelbo[0].facing_right; }},
        {"an effect", [&] { st.effects.push_back({"explosion-50", 100.0, 100.0, st.tick}); }},
        {"the area", [&] { area = {{0, 0}, {1000, 800}}; }},
        {"the pixel density", [&] { rig.ctx.set_native_pixels_per_point(2.0f); }},
    };
    Values before = values(rig.last);
    bool release = false;
    for (const auto& [name, change] : changes) {
        // In turns the last frame is let go of first, as the window does once
        // it has drawn it, and its meshes are rebuilt in their own storage; or
        // it is still held, and goes on showing what it showed.
        release = !release;
        const std::vector<const ui::Mesh*> shown = rig.meshes();
        ui::FrameOutput held;
        if (release)
            rig.release();
        else
            held = std::exchange(rig.last, {});
        change();
        rig.frame(area, camera);
        const Values kept = values(rig.last);
        EXPECT_NE(kept, before) << name;
        if (release)
            EXPECT_EQ(rig.meshes().front(), shown.front()) << name;
        else
            EXPECT_EQ(values(held), before) << name;
        st.painted_inputs.clear();
        st.painted_meshes.clear();
        rig.frame(area, camera);  // the same moment painted from nothing
        EXPECT_EQ(kept, values(rig.last)) << name;
        before = kept;
    }
}

TEST(DioramaView, LiveBackgroundOffPaintsOnlyTheCover) {
    Rig rig;
    rig.install();
    rig.d.live = false;
    const std::int64_t tick = rig.st().tick;
    rig.now += 0.5;
    rig.frame();
    const auto meshes = rig.meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->texture_id, ui::TextureId::white());
    EXPECT_EQ(meshes[0]->vertices.size(), 69u);
    EXPECT_EQ(meshes[0]->vertices[0].color.a, 255);
    EXPECT_EQ(rig.st().tick, tick);
    // Back on: the same scene resumes from the present, without a burst.
    rig.d.live = true;
    rig.now += 0.02;
    rig.frame();
    EXPECT_EQ(rig.st().tick, tick + 1);
    EXPECT_GT(rig.meshes().size(), 1u);
}

TEST(DioramaView, TheFadeCoversTheSceneUntilItIsIn) {
    Rig rig;
    rig.d.scene = loaded();
    rig.frame();  // installed, still invisible: the cover at full opacity on top
    ASSERT_TRUE(rig.st().installed);
    EXPECT_EQ(rig.meshes().back()->vertices[0].color.a, 255);
    rig.now += 0.09;
    rig.frame();  // half way
    EXPECT_NEAR(rig.st().visibility, 0.5, 1e-9);
    EXPECT_EQ(rig.meshes().back()->vertices[0].color.a, 128);
    rig.now += 0.1;
    rig.frame();
    EXPECT_EQ(rig.st().visibility, 1.0);
    EXPECT_EQ(rig.meshes().back()->vertices.size(), 4u);  // the water band, no cover
}

TEST(DioramaStrike, ArtStrengthCraterAndThrowsFollowTheRadius) {
    struct Case {
        float radius;
        const char* art;
        float strength;
    };
    for (const Case c : {Case{27, "explosion-75", 0.9f}, Case{26, "explosion-50", 26.0f / 30},
                         Case{60, "explosion-75", 2}, Case{-3, "explosion-50", 0}}) {
        Rig rig;
        rig.install();
        const ui::Rect island = *diorama_island_rect(rig.d);
        const ui::Pos2 at{island.center().x, island.min.y + 0.7f * island.height()};
        strike_diorama(rig.d, at, c.radius);
        const scene::DioramaState& st = rig.st();
        ASSERT_EQ(st.effects.size(), 2u) << c.radius;
        EXPECT_EQ(st.effects[0].sprite, c.art);
        EXPECT_EQ(st.effects[1].sprite, "smoke-dark-50");
        EXPECT_EQ(st.effects[1].start, st.effects[0].start + 4);
        EXPECT_DOUBLE_EQ(st.effects[1].y, st.effects[0].y - 6.0);
        const auto events = take_diorama_events(rig.d);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FLOAT_EQ(events[0].strength, c.strength);
        EXPECT_TRUE(take_diorama_events(rig.d).empty());
    }

    // The crater at one pixel's centre: cleared inside, darkened in the rim.
    Rig rig;
    rig.install();
    scene::DioramaState& st = rig.st();
    const std::size_t n = st.island.image.width;
    const auto at = [&](std::size_t col, std::size_t row) { return &st.island.image.pixels[(row * n + col) * 4]; };
    const std::size_t col = n / 2, row = st.rows - 10;
    ASSERT_EQ(at(col, row)[3], 255);
    // Two points a diorama pixel; the camera is at rest.
    const auto x = static_cast<float>(st.island.left + static_cast<std::int64_t>(col)) + 0.5f;
    strike_diorama(rig.d, {2.0f * x, 2.0f * (static_cast<float>(row) + 0.5f)}, 5.0f);
    EXPECT_EQ(at(col, row)[3], 0);
    EXPECT_EQ(at(col + 5, row)[3], 0);  // 5.0 from the centre: inside
    EXPECT_EQ(at(col + 6, row)[3], 255);
    EXPECT_EQ(at(col + 6, row)[0], 78);   // 120 × 0.65
    EXPECT_EQ(at(col + 6, row)[1], 65);   // 100 × 0.65
    EXPECT_EQ(at(col + 8, row)[0], 120);  // 8.0 > 7.5: untouched
}

TEST(DioramaStrike, ANearbyKelboIsThrownAwayFromThePoint) {
    Rig rig;
    rig.install();
    scene::DioramaState& st = rig.st();
    ASSERT_FALSE(st.kelbo.empty());
    scene::Kelbo& k = st.kelbo.front();
    const double kx = k.x, ky = k.y;
    // 10 pixels left of the kelbo's centre, 12 above its feet.
    strike_diorama(rig.d, {static_cast<float>(2.0 * (kx - 10.0)), static_cast<float>(2.0 * (ky - 12.0))}, 20.0f);
    EXPECT_EQ(k.animation, "fly-down");
    EXPECT_DOUBLE_EQ(k.y, ky - 2.0);
    EXPECT_NEAR(k.vx, 1.4 - 10.0 / 40.0, 1e-4);
    EXPECT_NEAR(k.vy, -(2.2 * (1.0 - 10.0 / 44.0) + 0.6), 1e-4);
}

TEST(DioramaStrike, BeforeTheFirstPaintedFrameNothingHappens) {
    Rig rig;
    strike_diorama(rig.d, {640, 400}, 30);  // no scene
    rig.d.scene = loaded();
    rig.d.live = false;
    rig.frame();  // installed but only the cover painted
    ASSERT_TRUE(rig.st().installed);
    strike_diorama(rig.d, {640, 400}, 30);
    EXPECT_TRUE(take_diorama_events(rig.d).empty());
    EXPECT_TRUE(rig.st().effects.empty());
    EXPECT_FALSE(diorama_island_rect(rig.d));
}

TEST(DioramaLoad, AFailedLoadKeepsTheOldSceneAndItsText) {
    Rig rig;
    rig.install();
    const auto scene = rig.st().installed->load;
    const std::uint32_t seed = rig.st().installed->seed;
    rig.d.scene = failed("hell", "no Level.dir");
    for (int i = 0; i < 25; ++i) {  // out and back in
        rig.frame();
        rig.now += 0.02;
    }
    ASSERT_TRUE(rig.st().installed);
    EXPECT_EQ(rig.st().installed->load, scene);
    EXPECT_EQ(rig.st().installed->seed, seed);
    EXPECT_EQ(rig.st().failure, "hell: no Level.dir");
    EXPECT_DOUBLE_EQ(rig.st().visibility, 1.0);  // faded back in
}

TEST(DioramaLoad, ANewSceneFadesTheOldOutFirst) {
    Rig rig;
    rig.install();
    const auto first = rig.st().installed->load;
    rig.d.scene = loaded("pirate");
    rig.frame();
    EXPECT_EQ(rig.st().installed->load, first);  // still fading out
    for (int i = 0; i < 12; ++i) {
        rig.now += 0.02;
        rig.frame();
    }
    EXPECT_EQ(rig.st().installed->load->key, "pirate");
}

TEST(DioramaDebris, FlakesAdvanceTheStreamByFiveOrSix) {
    for (const std::uint32_t s : {0u, 77u, 0xFFFFFFF0u}) {
        DebrisScene filled{640, 400, s};
        const DebrisFlake a = spawn_debris_flake(filled, true);
        EXPECT_EQ(filled.random_state, s + 6 * K);
        DebrisScene falling{640, 400, s};
        const DebrisFlake b = spawn_debris_flake(falling, false);
        EXPECT_EQ(falling.random_state, s + 5 * K);
        EXPECT_DOUBLE_EQ(a.x, mulberry_unit(s + K) * 640.0);
        EXPECT_DOUBLE_EQ(b.x, a.x);
        EXPECT_DOUBLE_EQ(a.y, mulberry_unit(s + 2 * K) * 400.0);
        EXPECT_EQ(b.y, -20.0);
        EXPECT_DOUBLE_EQ(b.vx, (mulberry_unit(s + 2 * K) - 0.3) * 0.4);
        EXPECT_DOUBLE_EQ(a.scale, mulberry_unit(s + 6 * K) * 0.6 + 0.4);
        for (const DebrisFlake& f : {a, b}) {
            EXPECT_GE(f.vx, -0.12);
            EXPECT_LT(f.vx, 0.28);
            EXPECT_GE(f.vy, 0.25);
            EXPECT_LT(f.vy, 0.65);
            EXPECT_LT(f.frame, 128u);
        }
    }
    // The Mulberry32 output of one state, as the menu's generator gives it.
    MenuRandom r{0};
    EXPECT_EQ(mulberry_unit(K), static_cast<double>(r.next()) / 4294967296.0);
}

TEST(DioramaBackdrop, OpacityIsClampedAndRounded) {
    struct Case {
        float opacity;
        int alpha;  // −1: nothing drawn
    };
    for (const Case c : {Case{0.0f, -1}, Case{-0.5f, -1}, Case{0.5f, 128}, Case{1.0f, 255}, Case{3.0f, 255}}) {
        ui::Context ctx;
        ui::RawInput raw;
        raw.screen_rect = kArea;
        const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            paint_radial_backdrop(u.painter(), {{0, 0}, {200, 100}}, c.opacity);
        });
        const auto meshes = testing::shapes_of<ui::Shape::Mesh>(out);
        if (c.alpha < 0) {
            EXPECT_TRUE(meshes.empty()) << c.opacity;
            continue;
        }
        ASSERT_EQ(meshes.size(), 1u);
        const ui::Mesh& m = *meshes[0]->mesh;
        ASSERT_EQ(m.vertices.size(), 69u);
        EXPECT_EQ(m.indices.size(), 66u * 3);
        EXPECT_EQ(m.vertices[4].color, (ui::Color32{58, 42, 90, static_cast<std::uint8_t>(c.alpha)}));
        EXPECT_EQ(m.vertices[0].color, (ui::Color32{11, 11, 26, static_cast<std::uint8_t>(c.alpha)}));
        EXPECT_EQ(m.vertices[4].pos, (ui::Pos2{100, 50}));
        // The rim passes through the corners: rim vertex 8 is at 45°.
        EXPECT_NEAR(m.vertices[5 + 8].pos.x, 200.0f, 1e-3f);
        EXPECT_NEAR(m.vertices[5 + 8].pos.y, 100.0f, 1e-3f);
    }
    // Painted again over other rectangles, each follows its own.
    for (const ui::Rect rect : {ui::Rect{{0, 0}, {200, 100}}, ui::Rect{{10, 20}, {410, 220}}, ui::Rect{{0, 0}, {200, 100}}}) {
        ui::Context ctx;
        ui::RawInput raw;
        raw.screen_rect = kArea;
        const ui::FrameOutput out =
            ctx.run_ui(std::move(raw), [&](ui::Ui& u) { paint_radial_backdrop(u.painter(), rect, 1.0f); });
        const auto meshes = testing::shapes_of<ui::Shape::Mesh>(out);
        ASSERT_EQ(meshes.size(), 1u);
        const ui::Mesh& m = *meshes[0]->mesh;
        EXPECT_EQ(m.vertices[0].pos, rect.min);
        EXPECT_EQ(m.vertices[4].pos, rect.center());
        EXPECT_NEAR(m.vertices[5 + 8].pos.x, rect.max.x, 1e-3f);
    }
}

TEST(DioramaIsland, UploadedOnlyAfterARebuildOrAStrike) {
    Rig rig;
    rig.install();
    scene::DioramaState& st = rig.st();
    ASSERT_TRUE(st.island.texture);
    const ui::TextureId id = st.island.texture->id();
    EXPECT_EQ(st.island.uploads, 1u);
    const auto uploads_of_island = [&] {
        const ui::TexturesDelta delta = rig.ctx.take_textures_delta();
        const auto it = rig.last.textures_delta.set.find(id);
        return (it == rig.last.textures_delta.set.end() ? 0 : it->second.size()) +
               (delta.set.contains(id) ? delta.set.at(id).size() : 0);
    };
    for (int i = 0; i < 5; ++i) {
        rig.now += 0.02;
        rig.frame();
        EXPECT_EQ(uploads_of_island(), 0u) << i;
    }
    const ui::Rect island = *diorama_island_rect(rig.d);
    strike_diorama(rig.d, {island.center().x, island.min.y + 0.85f * island.height()}, 30);
    rig.now += 0.02;
    rig.frame();
    EXPECT_EQ(uploads_of_island(), 1u);
    EXPECT_EQ(st.island.texture->id(), id);  // replaced, not added
    EXPECT_EQ(st.island.uploads, 2u);

    // A new size rebuilds; the old size again gives the same outline.
    const std::vector<std::uint8_t> before = st.island.image.pixels;
    rig.frame({{0, 0}, {1000, 800}});
    EXPECT_EQ(st.island.uploads, 3u);
    rig.frame();
    EXPECT_EQ(st.island.uploads, 4u);
    EXPECT_EQ(st.island.image.width, 576u);
    std::size_t differ = 0;
    for (std::size_t i = 3; i < before.size(); i += 4) differ += (before[i] == 0) != (st.island.image.pixels[i] == 0);
    EXPECT_GT(differ, 0u);     // the crater is gone with the rebuild ...
    EXPECT_LT(differ, 4000u);  // ... and the outline is the same (objects may move)
}

TEST(DioramaRunningPath, TheHubPaintsTheSceneAndItsStrikesReachTheRouter) {
    testing::Hub hub;
    MenuDiorama& d = hub.shell->menu.loaders->diorama;
    d.loader.reset();
    d.scene = loaded();
    for (int i = 0; i < 4; ++i) hub.frame();
    ASSERT_TRUE(d.view->installed);
    ASSERT_TRUE(d.view->island.texture);
    const ui::TextureId island = d.view->island.texture->id();
    const auto meshes = testing::shapes_of<ui::Shape::Mesh>(hub.last);
    EXPECT_TRUE(
        std::any_of(meshes.begin(), meshes.end(), [&](const auto* m) { return m->mesh->texture_id == island; }));
    const auto rect = diorama_island_rect(d);
    ASSERT_TRUE(rect);
    // The island is drawn from its first opaque row down, texel for texel
    // where the whole image would have put it.
    const scene::Island& is = d.view->island;
    ASSERT_GT(is.top, 0u);
    ASSERT_LT(is.top, is.image.height);
    const std::size_t row_bytes = is.image.width * 4;
    for (std::size_t i = 3; i < is.top * row_bytes; i += 4) ASSERT_EQ(is.image.pixels[i], 0) << i / row_bytes;
    bool opaque = false;
    for (std::size_t i = is.top * row_bytes + 3; i < (is.top + 1) * row_bytes; i += 4) opaque |= is.image.pixels[i] != 0;
    EXPECT_TRUE(opaque);
    const auto drawn = std::find_if(meshes.begin(), meshes.end(), [&](const auto* m) { return m->mesh->texture_id == island; });
    ASSERT_NE(drawn, meshes.end());
    float top = INFINITY, v = INFINITY;
    for (const ui::Vertex& vx : (*drawn)->mesh->vertices) top = std::min(top, vx.pos.y), v = std::min(v, vx.uv.y);
    EXPECT_NEAR(top, rect->min.y + static_cast<float>(is.top * d.view->scale), 1e-3f);
    EXPECT_FLOAT_EQ(v, static_cast<float>(is.top) / static_cast<float>(is.image.height));
    ModernMenuPages pages;
    pages.diorama_impact(d, rect->center(), kMenuStrikeRadius);
    ASSERT_EQ(d.view->events.size(), 1u);
    hub.frame();
    EXPECT_TRUE(d.view->events.empty());  // read by the router once
    EXPECT_EQ(d.view->island.uploads, 2u);
}

}  // namespace
}  // namespace kx::client::menu
