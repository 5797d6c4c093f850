// The program's builder on the preparation worker: each runtime carries its
// prepared presentation, and the worker's cache hands its scene layers to
// the next preparation of the same setup, which decodes no sprite again.
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "hotseat_fixture.hpp"
#include "match_digest.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

std::size_t actor_records(const presentation::MatchPresentation& p) {
    return static_cast<std::size_t>(std::ranges::count_if(
        p.motion.records, [](const auto& r) { return r.key.tag == presentation::transforms::BodyTag::Actor; }));
}

// The program's decoder, counting the lists it decodes; the worker thread
// calls it.
class CountingDecoder final : public presentation::SpriteDecoder {
public:
    mutable std::atomic<int> calls{0};
    std::expected<std::vector<presentation::sprites::Sprite>, std::string> decode(
        const resources::PreparedMatchResources& resources) const override {
        ++calls;
        return SpriteDecoder::decode(resources);
    }
};

class Builder : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path() / "Davove2";
        ASSERT_TRUE(testkit::write_sample_data(root).has_value());
        auto d = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        ASSERT_TRUE(d.has_value());
        directory = *d;
    }
    preparation::WorkerInputs inputs() {
        preparation::WorkerInputs in;
        in.shell = hotseat.shell();
        in.selection = hotseat.selection();
        in.options = hotseat.options;
        in.terrain_path = "Data/land.dat";
        in.sprite_archive_path = "Data/Gfx/Gfx.dir";
        in.directory = directory;
        in.fallback_seed = 5;
        in.default_friction = 96;
        in.builder = std::make_shared<EngineRuntimeBuilder>([d = decoder] {
            RuntimeServices services;
            services.sprite_decoder = d;
            return services;
        });
        return in;
    }
    [[nodiscard]] preparation::PreparationOutcome run() {
        auto job = cache.spawn(inputs());
        EXPECT_TRUE(job.has_value());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            auto polled = job->poll();
            if (auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled)) return std::move(*outcome);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::unexpected(std::string("timed out"));
    }
    static PreparedPresentation& presentation_of(preparation::PreparedLaunch& launch) {
        auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launch.runtime);
        return const_cast<PreparedPresentation&>(
            dynamic_cast<const PreparedPresentation&>(runtime.drawn_presentation()));
    }

    testkit::TempDir temp;
    std::filesystem::path root;
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::shared_ptr<CountingDecoder> decoder = std::make_shared<CountingDecoder>();
    preparation::Hotseat hotseat;
    preparation::MatchPreparationCache cache;
};

TEST_F(Builder, ASecondPreparationReusesTheFirstOnesSprites) {
    auto first = run();
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(decoder->calls, 1);
    const presentation::MatchPresentation& a = presentation_of(*first).record();
    ASSERT_FALSE(a.sprites.empty());
    EXPECT_GT(a.largest_atlas_edge, 0u);
    EXPECT_FALSE(a.terrain_picture.empty());
    EXPECT_EQ(actor_records(a), 4u);  // the two teams' four revivo, then the mines
    ASSERT_TRUE(a.scene.details.has_value()) << a.scene.details.error();

    auto second = run();
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(decoder->calls, 1);  // nothing decoded again
    const presentation::MatchPresentation& b = presentation_of(*second).record();
    ASSERT_EQ(b.sprites.size(), a.sprites.size());
    for (std::size_t i = 0; i < a.sprites.size(); ++i) {
        ASSERT_EQ(b.sprites[i].atlases.size(), a.sprites[i].atlases.size());
        for (std::size_t j = 0; j < a.sprites[i].atlases.size(); ++j)
            EXPECT_EQ(b.sprites[i].atlases[j].atlas.get(), a.sprites[i].atlases[j].atlas.get());
    }
    EXPECT_EQ(b.sprite_index, a.sprite_index);

    // A rematch through the factory reuses the layers the same way.
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*first->runtime);
    const auto layers = std::make_shared<EngineRuntimeBuilder>()->scene_layers(runtime);
    ASSERT_NE(layers, nullptr);
    auto rematch = preparation::NormalHotseatFactory{}.prepare(inputs(), layers);
    ASSERT_TRUE(rematch.has_value()) << rematch.error();
    EXPECT_EQ(decoder->calls, 1);
    EXPECT_EQ(presentation_of(*rematch).record().sprites[0].atlases[0].atlas.get(),
              a.sprites[0].atlases[0].atlas.get());

    // Dropping the first runtime leaves the second's atlases whole.
    const std::size_t bytes = b.sprites[0].atlases[0].atlas->pixels.size();
    first->runtime.reset();
    EXPECT_EQ(b.sprites[0].atlases[0].atlas->pixels.size(), bytes);
}

TEST_F(Builder, EveryTickRecapturesTheMotion) {
    auto launched = run();
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launched->runtime);
    const presentation::MatchPresentation& record = presentation_of(*launched).record();
    ASSERT_EQ(record.motion.discontinuity, 1);  // the preparation's snap capture
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(runtime.step_tick(false).value());
    ASSERT_EQ(actor_records(record), 4u);
    EXPECT_GT(record.motion.records.size(), 4u);
    EXPECT_EQ(record.motion.discontinuity, 0);
    const auto& kelbo = runtime.core().actors->slots[record.motion.records[0].key.index];
    EXPECT_EQ(record.motion.records[0].current.y,
              static_cast<std::int32_t>(kelbo.movement.words[sim::KelboMovementWords::kY]));
    // A held picture no longer moves between the ticks.
    presentation_of(*launched).hold_picture(runtime.presentation());
    for (const auto& r : record.motion.records) EXPECT_EQ(r.previous, r.current);
}

// What a frame paints of a number: host texts of it and original-font
// glyph quads.
struct Painted {
    std::size_t texts = 0, glyph_quads = 0;
};
Painted painted(ui::Context& ctx, NormalHotseatRuntime& runtime, std::string_view number) {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { runtime.draw(ui); });
    Painted p;
    const auto textures = ctx.textures()->read();
    for (const ui::ClippedShape& s : out.shapes) {
        if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == number) ++p.texts;
        if (const auto* m = s.shape.get_if<ui::Shape::Mesh>()) {
            const auto* meta = textures->meta(m->mesh->texture_id);
            if (meta && meta->name.starts_with("original-label-")) p.glyph_quads += m->mesh->vertices.size() / 4;
        }
    }
    return p;
}

TEST_F(Builder, AKelboThatLosesHealthShowsItsHealthNotice) {
    auto launched = run();
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launched->runtime);
    // Kelbo overlays are queued with the theme scene, which the match draws
    // from its start at the full detail level.
    const presentation::MatchPresentation& record = presentation_of(*launched).record();
    ASSERT_EQ(record.scene.visual_detail_flag, 1u);
    engine::MatchCore& core = runtime.core();
    std::size_t slot = 0;
    while (slot < sim::kActorSlots && core.actors->slots[slot].empty()) ++slot;
    ASSERT_LT(slot, sim::kActorSlots);
    ASSERT_EQ(sim::apply_match_damage(core.actors->slots[slot], 25, false).value(), 25u);

    // The change is acknowledged once the world rests: the notice runs.
    const auto running = [&] { return runtime.core().actors->slots[slot].binding.reset_b != 0; };
    for (int i = 0; i < 8000 && !running(); ++i) ASSERT_TRUE(runtime.step_tick(false).value());
    ASSERT_TRUE(running());
    EXPECT_EQ(core.controls.slots[slot].health_notice, 25u);

    ui::Context ctx;
    const Painted shown = painted(ctx, runtime, "25");
    ASSERT_FALSE(runtime.failure()) << *runtime.failure();
    core.actors->slots[slot].binding.reset_b = 0;
    const Painted hidden = painted(ctx, runtime, "25");
    core.actors->slots[slot].binding.reset_b = 1;
    ASSERT_FALSE(runtime.failure()) << *runtime.failure();
    // "25" in the team's font, two glyphs, or as host text.
    EXPECT_TRUE(shown.glyph_quads == hidden.glyph_quads + 2 || shown.texts == hidden.texts + 1)
        << shown.glyph_quads << " " << hidden.glyph_quads << " " << shown.texts << " " << hidden.texts;

    // The notice's timer runs out within 72 ticks and takes it away.
    for (int i = 0; i < 72 && running(); ++i) ASSERT_TRUE(runtime.step_tick(false).value());
    EXPECT_FALSE(running());
}

// What a frame drew of the theme scene: its textured quads by texture name.
struct SceneDrawn {
    std::size_t gradient = 0, bands = 0, debris = 0, effects = 0;
};
SceneDrawn scene_drawn(ui::Context& ctx, NormalHotseatRuntime& runtime, float height = 800) {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, height}};
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { runtime.draw(ui); });
    SceneDrawn d;
    const auto textures = ctx.textures()->read();
    for (const ui::ClippedShape& s : out.shapes) {
        const auto* m = s.shape.get_if<ui::Shape::Mesh>();
        const auto* meta = m ? textures->meta(m->mesh->texture_id) : nullptr;
        if (meta == nullptr) continue;
        const std::size_t quads = m->mesh->vertices.size() / 4;
        if (meta->name == presentation::environment::scene::kGradientTextureName) d.gradient += quads;
        if (meta->name == presentation::environment::scene::kPlainTextureName) d.bands += quads;
        if (meta->name == presentation::environment::scene::kDebrisTextureName) d.debris += quads;
        if (meta->name == presentation::kEffectTextureName) d.effects += quads;
    }
    return d;
}

// A match starts at the full visual detail level, offered as its default,
// and its frames draw the whole theme scene through the runtime's own draw:
// the sky gradient, the water and back layer bands, the falling debris and
// the clouds. Minimal visuals draw none of it.
TEST_F(Builder, AMatchDrawsItsWholeThemeSceneFromItsStart) {
    auto launched = run();
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launched->runtime);
    presentation::MatchPresentation& record = presentation_of(*launched).record();
    EXPECT_EQ(runtime.core().visual_detail, (engine::MatchVisualDetail{1, engine::kFullVisualDetailLevel, 0}));
    EXPECT_EQ(record.scene.visual_detail_flag, 1u);
    EXPECT_EQ(record.scene.visual_detail_level, 5u);  // "Detail 6", the last of the choices
    ASSERT_TRUE(record.scene.clouds.has_value()) << record.scene.clouds.error();
    ASSERT_EQ(record.scene.clouds->size(), presentation::kCloudCount);

    ui::Context ctx;
    const SceneDrawn full = scene_drawn(ctx, runtime);
    ASSERT_FALSE(runtime.failure()) << *runtime.failure();
    EXPECT_EQ(record.scene.frame.world_view.kind, 1);
    EXPECT_GT(full.gradient, 0u);
    EXPECT_GT(full.bands, 0u);
    EXPECT_GT(full.debris, 0u);
    // The clouds are the scene's sprites 3 to 5, drawn as effect sprites.
    const auto clouds = std::ranges::count_if(record.scene.frame.layers, [](const auto& l) {
        return l.variant == 4 && l.sprite >= 3 && l.sprite <= 5;
    });
    EXPECT_EQ(clouds, static_cast<std::ptrdiff_t>(presentation::kCloudCount));
    // They float above the world's top, out of a window of the match's
    // proportions; a window tall enough shows them.
    const SceneDrawn tall = scene_drawn(ctx, runtime, 3000);
    ASSERT_FALSE(runtime.failure()) << *runtime.failure();
    EXPECT_GT(tall.effects, full.effects);
    // The back layer's band is drawn only at the full level.
    const auto back_bands = std::ranges::count_if(record.scene.frame.layers,
                                                  [](const auto& l) { return l.variant == 3 && l.selector == 1; });
    EXPECT_EQ(back_bands, 1);

    record.scene.visual_detail_flag = 0;
    const SceneDrawn minimal = scene_drawn(ctx, runtime);
    ASSERT_FALSE(runtime.failure()) << *runtime.failure();
    EXPECT_EQ(minimal.gradient + minimal.bands + minimal.debris, 0u);
    EXPECT_EQ(record.scene.frame.world_view.kind, 0);
}

// What the view draws never reaches the match: ticks drawn at the full
// level and ticks drawn with minimal visuals leave the same engine state.
TEST_F(Builder, TheDetailLevelLeavesTheMatchStateAlone) {
    const auto play = [&](std::optional<std::uint32_t> level) {
        auto launched = run();
        EXPECT_TRUE(launched.has_value()) << launched.error();
        if (!launched) return base::Sha256Digest{};
        auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launched->runtime);
        presentation::MatchPresentation& record = presentation_of(*launched).record();
        record.scene.visual_detail_flag = level ? 1 : 0;
        record.scene.visual_detail_level = level.value_or(0);
        ui::Context ctx;
        for (int t = 0; t < 300; ++t) {
            EXPECT_TRUE(runtime.step_tick(false).value());
            if (t % 10 == 0) (void)scene_drawn(ctx, runtime);
        }
        EXPECT_FALSE(runtime.failure());
        return kx::testing::match_digest(runtime.core());
    };
    EXPECT_EQ(play(5), play(std::nullopt));
}

// The picture of the landscape the match began on, which a next round is
// prepared from again, is the prepared terrain's and keeps it when the
// match's own picture changes.
TEST_F(Builder, TheStartLandscapeIsThePreparedTerrainsPicture) {
    auto launch = run();
    ASSERT_TRUE(launch.has_value()) << launch.error();
    auto& runtime = dynamic_cast<NormalHotseatRuntime&>(*launch->runtime);
    presentation::MatchPresentation& record = presentation_of(*launch).record();
    const std::vector<std::uint8_t> prepared = record.terrain_picture;
    ASSERT_EQ(prepared.size(), std::size_t{record.terrain_width} * record.terrain_height * 4);
    std::fill(record.terrain_picture.begin(), record.terrain_picture.end(), std::uint8_t{7});
    const std::shared_ptr<const ui::ColorImage> start = runtime.start_landscape();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->size, (ui::ImageSize{record.terrain_width, record.terrain_height}));
    EXPECT_EQ(*start, ui::ColorImage::from_rgba_unmultiplied(start->size, prepared));
}

TEST_F(Builder, APreparationFailureBuildsNoRuntime) {
    auto in = inputs();
    in.builder = std::make_shared<EngineRuntimeBuilder>([] {
        RuntimeServices services;
        services.presentation = [](const engine::MatchCore&, const resources::PreparedMatchResources&)
            -> std::expected<std::unique_ptr<MatchPresentation>, std::string> {
            return std::unexpected(std::string(presentation::kWaterProviderText));
        };
        return services;
    });
    auto job = cache.spawn(std::move(in));
    ASSERT_TRUE(job.has_value());
    for (;;) {
        auto polled = job->poll();
        if (auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled)) {
            ASSERT_FALSE(outcome->has_value());
            EXPECT_EQ(outcome->error(), presentation::kWaterProviderText);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(cache.has_entry());
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
