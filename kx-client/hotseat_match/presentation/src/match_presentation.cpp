// Presentation preparation, step by step: the water check, the sprite list
// (decoded or reused), its index, the terrain picture, the terrain's device
// palette, the first motion capture and the theme scene.
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation {

std::expected<std::vector<sprites::Sprite>, std::string> SpriteDecoder::decode(
    const resources::PreparedMatchResources& resources) const {
    return build_match_sprites(resources);
}

namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

void index_sprites(MatchPresentation& p) {
    p.sprite_index.reserve(p.sprites.size());
    for (std::size_t i = 0; i < p.sprites.size(); ++i) {
        p.sprite_index.try_emplace(p.sprites[i].number, i);
        for (const sprites::Atlas& a : p.sprites[i].atlases)
            if (a.atlas) p.largest_atlas_edge = std::max({p.largest_atlas_edge, std::uint32_t{a.atlas->width},
                                                          std::uint32_t{a.atlas->height}});
    }
}

// The live indexed terrain expanded through its colour table, index 0 fully
// transparent; otherwise the prepared picture as it is.
void terrain_picture(MatchPresentation& p, const resources::PreparedMatchResources& r) {
    if (r.indexed_plane) {
        const std::vector<std::uint8_t>& plane = *r.indexed_plane;
        p.terrain_picture.resize(plane.size() * 4);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            const std::size_t c = std::size_t{plane[i]} * 3;
            std::uint8_t* out = p.terrain_picture.data() + 4 * i;
            out[0] = r.color_table[c];
            out[1] = r.color_table[c + 1];
            out[2] = r.color_table[c + 2];
            out[3] = plane[i] == 0 ? 0 : 255;
        }
    } else if (r.scene) {
        p.terrain_picture = r.scene->background;
    }
    if (r.scene) {
        p.terrain_width = r.scene->scene_width;
        p.terrain_height = r.scene->scene_height;
    } else {
        p.terrain_width = r.terrain.width;
        p.terrain_height = r.terrain.height;
    }
}

}  // namespace

ThemeSceneInputs theme_scene_inputs(const engine::MatchCore& core) {
    ThemeSceneInputs in;
    if (core.actors) in.waterline = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWaterline]);
    // The engine keeps no scene inset, cloud flag or visual detail level of
    // its own yet: every match has the full-width scene with clouds and no
    // detail level set.
    return in;
}

std::expected<MatchPresentation, std::string> prepare_match_presentation(
    const engine::MatchCore& core, const resources::PreparedMatchResources& resources,
    const std::vector<sprites::Sprite>* reuse, const SpriteDecoder* decoder) {
    if (!core.drowning.prepared) return fail(kWaterProviderText);

    MatchPresentation p;
    if (reuse) {
        p.sprites = *reuse;  // slots and descriptions copied, pixel stores shared
    } else {
        static const SpriteDecoder kDecoder;
        auto decoded = (decoder ? decoder : &kDecoder)->decode(resources);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        p.sprites = std::move(*decoded);
    }
    index_sprites(p);
    terrain_picture(p, resources);

    auto palette = prepare_terrain_palette(resources);
    if (!palette) return std::unexpected(std::move(palette.error()));
    p.terrain_palette = std::move(*palette);

    transforms::capture_motion(p.motion, core, true);
    if (resources.theme_scene) {
        p.scene = prepare_theme_scene(*resources.theme_scene, theme_scene_inputs(core));
    } else {
        p.scene = prepare_theme_scene(resources::ThemeScene(std::string("The match has no theme scene records.")),
                                      theme_scene_inputs(core));
    }
    return p;
}

}  // namespace kx::client::hotseat_match::presentation
