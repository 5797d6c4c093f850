// The sample folder's match drawn the way the running program draws it: its
// presentation prepared from the engine's start, frames presented in a
// headless UI pass, and the shapes they leave inspected.
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "prepared_hotseat.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

using W = sim::KelboMovementWords;

struct SampleMatch {
    Hotseat hotseat;
    PreparedHotseat prepared{hotseat};
    std::unique_ptr<engine::MatchCore> core;
    std::optional<EngineFootprints> footprints;
    std::optional<PreparedCaptions> captions;
    std::optional<PreparedPoses> poses;
    std::optional<engine::EngineTickPhases> phases;
    std::optional<presentation::MatchPresentation> p;
    ui::Context ctx;
    ui::FrameOutput output;

    SampleMatch() {
        EXPECT_TRUE(prepared.start.has_value()) << prepared.start.error();
        const PreparedHotseatStart& start = *prepared.start;
        footprints = engine_footprints(start.resources);
        captions.emplace(start.resources.captions);
        poses.emplace(start.resources);
        core = engine::MatchCore::create(engine_start(start));
        phases.emplace(footprints->kelbo, *captions);
        phases->set_projectile_footprint(footprints->projectile);
        if (footprints->object) phases->set_object_footprint(*footprints->object);
        phases->set_actor_poses(engine::ActorPoses{&*poses, start.resources.fidgets_prepared()});
        auto made = presentation::prepare_match_presentation(*core, start.resources);
        EXPECT_TRUE(made.has_value()) << made.error();
        if (made) p.emplace(std::move(*made));
        ctx.with_typed_values([](ui::TypedValues& v) {
            v.insert_value(ui::Id::from_text(presentation::kImmersiveMatchKey), true);
        });
    }
    // One tick, captured as the runtime captures it.
    void tick(std::span<const engine::MatchCommand> commands = {}) {
        auto outcome = engine::tick_match(*core, commands, 0, *phases);
        ASSERT_TRUE(outcome) << outcome.error();
        presentation::transforms::capture_motion(p->motion, *core, false);
    }
    presentation::MatchFrameOutcome frame() {
        presentation::MatchFrameOutcome out = presentation::FramePick{};
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        const engine::TurnStatus status = engine::observe_turn_status(*core);
        output = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) {
            out = presentation::present_match_frame(*p, ui, *core, status, presentation::MatchFrameInputs{});
        });
        return out;
    }
    // The textured rectangles of the frame drawn from textures of `name`.
    std::vector<ui::Rect> rects_of(std::string_view name) const {
        std::vector<ui::Rect> found;
        const auto textures = ctx.textures()->read();
        for (const ui::ClippedShape& s : output.shapes) {
            const auto* m = s.shape.get_if<ui::Shape::Mesh>();
            if (!m || m->mesh->vertices.size() != 4) continue;
            const auto* meta = textures->meta(m->mesh->texture_id);
            if (!meta || meta->name != name) continue;
            found.push_back(ui::Rect{m->mesh->vertices[0].pos, m->mesh->vertices[2].pos});
        }
        return found;
    }
    // The terrain on screen: its corner and points per world pixel.
    std::pair<ui::Pos2, float> world_origin() const {
        const auto terrain = rects_of(presentation::kTerrainTextureName);
        EXPECT_EQ(terrain.size(), 1u);
        if (terrain.empty()) return {};
        return {terrain[0].min, terrain[0].width() / static_cast<float>(p->terrain_width)};
    }
};

// Drawn with minimal visuals: the frame's own queue, without a world view.
TEST(SampleMatchWorld, EveryKelboIsPaintedInItsPoseAtItsScreenPosition) {
    SampleMatch m;
    ASSERT_TRUE(m.p);
    m.p->scene.visual_detail_flag = 0;
    for (int t = 0; t < 5; ++t) m.tick();
    const auto outcome = m.frame();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    const auto bodies = m.rects_of(presentation::kKelboTextureName);
    std::size_t occupied = 0;
    for (const auto& slot : m.core->actors->slots) occupied += slot.empty() ? 0 : 1;
    ASSERT_GT(occupied, 0u);
    EXPECT_EQ(bodies.size(), occupied);
    const auto [origin, scale] = m.world_origin();
    // Each kelbo's whole-pixel position lies inside one of the bodies; the
    // kelbo standing on the screen are counted for their labels.
    const ui::Rect screen{{0, 0}, {1280, 800}};
    std::size_t on_screen = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const auto& actor = m.core->actors->slots[s];
        if (actor.empty()) continue;
        const float x = origin.x + scale * static_cast<float>(static_cast<std::int32_t>(actor.movement.words[W::kX]) >> 16);
        const float y = origin.y + scale * static_cast<float>(static_cast<std::int32_t>(actor.movement.words[W::kY]) >> 16);
        on_screen += screen.contains({x, y}) ? 1 : 0;
        const bool covered = std::any_of(bodies.begin(), bodies.end(), [&](const ui::Rect& r) {
            return std::min(r.min.x, r.max.x) <= x + 0.01f && x <= std::max(r.min.x, r.max.x) + 0.01f &&
                   r.min.y <= y + 0.01f && y <= r.max.y + 0.01f;
        });
        EXPECT_TRUE(covered) << "slot " << s;
    }
    // Each kelbo on the screen carries its label in its team's original
    // font, named for the screen reader; one beyond the screen's edge has
    // no label to read.
    m.ctx.set_accessibility_active(true);
    ASSERT_TRUE(m.frame().has_value());
    ASSERT_TRUE(m.output.accessibility_update);
    std::size_t labels = 0;
    for (const auto& [id, node] : m.output.accessibility_update->nodes) {
        if (!node.value || !node.value->starts_with("Team ")) continue;
        ++labels;
        ASSERT_TRUE(node.description);
        EXPECT_TRUE(node.description->starts_with("Original font data\\fnt\\std")) << *node.description;
        EXPECT_TRUE(node.description->ends_with("; Prepared original byte glyphs; host label anchor/badge remains a "
                                                "presentation fallback."))
            << *node.description;
    }
    ASSERT_GT(on_screen, 0u);
    EXPECT_EQ(labels, on_screen);
    // The water of a frame without a world view lies over the terrain.
    bool water = false;
    for (const ui::ClippedShape& s : m.output.shapes)
        if (const auto* r = s.shape.get_if<ui::Shape::Rect>(); r && r->fill == ui::Color32::from_rgba(25, 65, 99, 200))
            water = true;
    EXPECT_TRUE(water);
}

// The first turn's kelbo at rest, with weapon `number` selected and one in
// stock, as the player controls leave a selection.
std::optional<std::size_t> arm_first_kelbo(SampleMatch& m, std::uint8_t number) {
    engine::MatchCore& core = *m.core;
    const auto found = std::find_if(core.weapons.begin(), core.weapons.end(),
                                    [&](const engine::PreparedWeaponRecord& r) { return r.weapon_number == number; });
    if (found == core.weapons.end()) return std::nullopt;
    const auto descriptor = static_cast<std::int32_t>(found - core.weapons.begin());
    std::optional<std::size_t> slot;
    for (int tick = 0; tick < 2000 && !slot; ++tick) {
        m.tick();
        const auto active = core.state.turn.active();
        if (core.state.turn.phase != sim::turn_phase::kActive || !active) continue;
        const std::size_t s =
            sim::actor_slot(static_cast<std::uint8_t>(active->team), static_cast<std::uint8_t>(active->kelbo));
        if (core.actors->slots[s].movement.words[W::kMode] == 101) slot = s;
    }
    if (!slot) return std::nullopt;
    engine::SlotControls& c = core.controls.slots[*slot];
    c.current_selection = true;
    c.descriptor = descriptor;
    c.animal[0] = number;
    c.animal[4] = 0;
    c.animal[5] = 1;
    c.remembered = true;
    c.remembered_weapon = number;
    engine::TeamControls& team = core.controls.teams[*slot / 8];
    team.stock[static_cast<std::size_t>(descriptor)] = 1;
    team.remembered_entry = 0;
    core.controls.entry_weapons[0] = static_cast<std::int16_t>(descriptor);
    return slot;
}

TEST(SampleMatchWorld, AFiredProjectileMovesByTheInterpolationFractionBetweenTicks) {
    SampleMatch m;
    ASSERT_TRUE(m.p);
    // A Grenade, charged for ten ticks.
    const auto slot = arm_first_kelbo(m, 5);
    ASSERT_TRUE(slot);
    engine::MatchCommand fire;
    fire.kind = engine::command_kind::kFirePressed;
    fire.slot = *slot;
    m.tick(std::span(&fire, 1));
    for (int t = 0; t < 10; ++t) m.tick();
    fire.kind = engine::command_kind::kFireReleased;
    m.tick(std::span(&fire, 1));
    // Ticks until the projectile's last tick moved it on both captures.
    const presentation::transforms::MotionRecord* moving = nullptr;
    for (int t = 0; t < 100 && !moving; ++t) {
        m.tick();
        for (const auto& r : m.p->motion.records)
            if (r.key.tag == presentation::transforms::BodyTag::Projectile &&
                (r.previous.x >> 16 != r.current.x >> 16 || r.previous.y >> 16 != r.current.y >> 16))
                moving = &r;
    }
    ASSERT_NE(moving, nullptr);
    const auto record = *moving;
    const auto at = [&](double fraction) {
        m.p->frame.interpolation_fraction = fraction;
        const auto outcome = m.frame();
        EXPECT_TRUE(outcome.has_value()) << outcome.error();
        const auto bodies = m.rects_of(presentation::kAttackTextureName);
        EXPECT_EQ(bodies.size(), 1u);
        return bodies.empty() ? ui::Rect{} : bodies[0];
    };
    const ui::Rect whole = at(1.0), half = at(0.5), start = at(0.0);
    const float scale = m.world_origin().second;
    const float dx = static_cast<float>((record.previous.x >> 16) - (record.current.x >> 16)) * scale;
    const float dy = static_cast<float>((record.previous.y >> 16) - (record.current.y >> 16)) * scale;
    EXPECT_NEAR(start.min.x - whole.min.x, dx, 0.01f);
    EXPECT_NEAR(start.min.y - whole.min.y, dy, 0.01f);
    EXPECT_NEAR(half.min.x - whole.min.x, dx / 2, 0.01f);
    EXPECT_NEAR(half.min.y - whole.min.y, dy / 2, 0.01f);
    EXPECT_EQ(half.size(), whole.size());
}

// At the full detail level a match starts at, the frame composes the sample
// theme's scene: it draws through a world view, the sky gradient and the
// water bands lie behind the terrain, and a second frame at the same levels
// uploads no scene image again.
TEST(SampleMatchWorld, TheThemeSceneIsDrawnBehindTheTerrainThroughAWorldView) {
    SampleMatch m;
    ASSERT_TRUE(m.p);
    EXPECT_EQ(m.p->scene.visual_detail_flag, 1u);
    EXPECT_EQ(m.p->scene.visual_detail_level, 5u);
    m.tick();
    const auto outcome = m.frame();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(m.p->scene.frame.world_view.kind, 1);
    const auto gradient = m.rects_of(presentation::environment::scene::kGradientTextureName);
    const auto bands = m.rects_of(presentation::environment::scene::kPlainTextureName);
    EXPECT_FALSE(gradient.empty());
    EXPECT_FALSE(bands.empty());
    EXPECT_EQ(m.rects_of(presentation::kTerrainTextureName).size(), 1u);
    // The gradient is painted before (under) the terrain.
    std::vector<std::string> order;
    {
        const auto textures = m.ctx.textures()->read();
        for (const ui::ClippedShape& s : m.output.shapes)
            if (const auto* mesh = s.shape.get_if<ui::Shape::Mesh>())
                if (const auto* meta = textures->meta(mesh->mesh->texture_id)) order.push_back(meta->name);
    }
    const auto first_of = [&](std::string_view name) { return std::ranges::find(order, name) - order.begin(); };
    EXPECT_LT(first_of(presentation::environment::scene::kGradientTextureName),
              first_of(presentation::kTerrainTextureName));

    ASSERT_TRUE(m.frame().has_value());
    const auto textures = m.ctx.textures()->read();
    for (const auto& [id, deltas] : m.output.textures_delta.set) {
        const auto* meta = textures->meta(id);
        ASSERT_NE(meta, nullptr);
        EXPECT_FALSE(meta->name.starts_with("normal-selected-")) << meta->name;
    }
}

// Minimal visuals compose nothing: no world view, the plain water path.
TEST(SampleMatchWorld, MinimalVisualsDrawNoScene) {
    SampleMatch m;
    ASSERT_TRUE(m.p);
    m.p->scene.visual_detail_flag = 0;
    ASSERT_TRUE(m.frame().has_value());
    EXPECT_EQ(m.p->scene.frame.world_view.kind, 0);
    EXPECT_TRUE(m.rects_of(presentation::environment::scene::kGradientTextureName).empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
