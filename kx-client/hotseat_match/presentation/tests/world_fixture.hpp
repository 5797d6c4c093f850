// A small match for the world painters' tests: an actor table, a registry
// and a task tree kept in step, sprites made of one-frame atlases, and a
// headless UI pass whose shapes the tests read.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation::testing {

using W = sim::KelboMovementWords;

inline std::int32_t px(std::int32_t v) { return v * 65536; }

struct WorldFixture {
    engine::MatchCore core;
    MatchPresentation p;
    ui::Context ctx;
    ui::FrameOutput output;

    WorldFixture() {
        core.actors = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*core.actors);
        p.terrain_width = 1920;
        p.terrain_height = 696;
    }
    void team(std::uint8_t t) {
        core.team_count = std::max(core.team_count, t);
        engine::TeamRecord record;
        record.team_number = t;
        record.name = "Team";
        core.teams.push_back(record);
    }
    // An occupied slot at a whole-pixel position, in the task tree and the
    // registry; its team must exist.
    sim::PreparedControl& kelbo(std::size_t slot, std::int32_t x, std::int32_t y, bool registered = true) {
        sim::PreparedControl& a = core.actors->slots[slot];
        a.messages[0].present = 0;
        a.movement.words[W::kX] = static_cast<std::uint32_t>(px(x));
        a.movement.words[W::kY] = static_cast<std::uint32_t>(px(y));
        a.movement.words[W::kMode] = 101;
        a.binding_present = 1;
        const auto e = engine::RegistryEntity::actor(static_cast<std::uint8_t>(slot));
        EXPECT_TRUE(engine::construct_task(core.state.draw_tasks, e,
                                           engine::ParentAddress{2, static_cast<std::uint32_t>(slot / 8 + 1)}));
        if (registered) {
            EXPECT_TRUE(core.common_registry.append(e));
        }
        return a;
    }
    // A sprite of `frames` one-pixel-wide frames of width w and height h
    // with the hot spot (ox, oy), under the layout flags.
    void sprite(std::uint32_t number, std::uint16_t frames = 1, std::uint16_t flags = 0, std::uint16_t w = 10,
                std::uint16_t h = 8, std::int32_t ox = 3, std::int32_t oy = 5) {
        auto atlas = std::make_shared<match_scene::SceneAtlas>();
        atlas->width = static_cast<std::uint16_t>((w + 2) * frames);
        atlas->height = static_cast<std::uint16_t>(h + 2);
        atlas->pixels.assign(std::size_t{atlas->width} * atlas->height * 4, 255);
        sprites::Sprite s;
        s.number = number;
        s.flags = flags;
        s.frame_count = frames;
        for (std::uint16_t i = 0; i < frames; ++i) {
            atlas->frames.push_back({static_cast<std::uint32_t>(1 + i * (w + 2)), 1, 0, ox, oy, i, frames, w, h});
            s.slots.push_back(i);
        }
        sprites::Atlas a;
        a.atlas = atlas;
        s.atlases.push_back(std::move(a));
        p.sprite_index[number] = p.sprites.size();
        p.sprites.push_back(std::move(s));
    }
    template <class F>
    void pass(F&& draw) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {640, 480}};
        output = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { draw(ui); });
    }
    FrameWorldView view(ui::Ui& ui, float scale = 1.0f) const {
        FrameWorldView v(core, ui.painter());
        v.viewport = ui.clip_rect();
        v.view.scale = scale;
        return v;
    }
    std::vector<ui::Rect> rects_of(std::string_view name) const {
        std::vector<ui::Rect> found;
        const auto textures = ctx.textures()->read();
        for (const ui::ClippedShape& s : output.shapes) {
            const auto* m = s.shape.get_if<ui::Shape::Mesh>();
            if (!m || m->mesh->vertices.size() != 4) continue;
            const auto* meta = textures->meta(m->mesh->texture_id);
            if (meta && meta->name == name) found.push_back(ui::Rect{m->mesh->vertices[0].pos, m->mesh->vertices[2].pos});
        }
        return found;
    }
    // The quads of original-font glyphs, whose textures are named by selector
    // and glyph; one mesh holds the quads of one glyph.
    std::vector<ui::Rect> glyph_rects() const {
        std::vector<ui::Rect> found;
        const auto textures = ctx.textures()->read();
        for (const ui::ClippedShape& s : output.shapes) {
            const auto* m = s.shape.get_if<ui::Shape::Mesh>();
            if (!m) continue;
            const auto* meta = textures->meta(m->mesh->texture_id);
            if (!meta || !meta->name.starts_with("original-label-")) continue;
            for (std::size_t q = 0; q + 3 < m->mesh->vertices.size(); q += 4)
                found.push_back(ui::Rect{m->mesh->vertices[q].pos, m->mesh->vertices[q + 2].pos});
        }
        return found;
    }
};

}  // namespace kx::client::hotseat_match::presentation::testing
