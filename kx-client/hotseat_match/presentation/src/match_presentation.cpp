// Presentation preparation, step by step: the water check, the sprite list
// (decoded or reused), its index, the terrain picture, the terrain's device
// palette, the first motion capture and the theme scene.
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation {

// The standard way from resources to sprites, used when the caller of prepare_match_presentation
// passes no decoder of its own.
std::expected<std::vector<sprites::Sprite>, std::string> SpriteDecoder::decode(
    const resources::PreparedMatchResources& resources) const {
    return build_match_sprites(resources);
}

namespace {

// Maps sprite numbers to positions in the list, so the list must not be reordered afterwards. Of
// two sprites with one number the first wins: at positions 0 and 4, position 0 is kept.
void index_sprites(MatchPresentation& p) {
    p.sprite_index.reserve(p.sprites.size());
    for (std::size_t i = 0; i < p.sprites.size(); ++i) {
        p.sprite_index.try_emplace(p.sprites[i].number, i);
        // Slots without an atlas are skipped. Atlases of 512 by 2048 and 1024 by 1024 give a
        // largest edge of 2048, which the frame later holds against the device limit.
        for (const sprites::Atlas& a : p.sprites[i].atlases)
            if (a.atlas)
                p.largest_atlas_edge =
                    std::max({p.largest_atlas_edge, std::uint32_t{a.atlas->width}, std::uint32_t{a.atlas->height}});
    }
}

// The live indexed terrain expanded through its colour table, index 0 fully
// transparent; otherwise the prepared picture as it is.
void terrain_picture(MatchPresentation& p, const resources::PreparedMatchResources& r) {
    // With neither a plane nor a scene the picture stays empty.
    if (r.indexed_plane) {
        // One RGBA word per index, looked up, so the plane is walked once.
        std::array<std::uint32_t, 256> words{};
        // The table holds three bytes per index: index 2 reads bytes 6, 7 and 8.
        for (std::size_t v = 0; v < 256; ++v) {
            const std::array<std::uint8_t, 4> rgba{r.color_table[3 * v], r.color_table[3 * v + 1],
                                                   r.color_table[3 * v + 2],
                                                   static_cast<std::uint8_t>(v == 0 ? 0 : 255)};
            // Copying bytes keeps red, green, blue, alpha in that memory order on any processor.
            std::memcpy(&words[v], rgba.data(), 4);
        }
        const std::uint8_t* plane = r.indexed_plane->data();
        const std::size_t count = r.indexed_plane->size();
        p.terrain_picture.resize(count * 4);
        std::uint8_t* out = p.terrain_picture.data();
        // A plane byte cannot exceed 255, so the lookup needs no range test.
        for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &words[plane[i]], 4);
    } else if (r.scene) {
        p.terrain_picture = r.scene->background;
    }
    // The scene's size is used whenever there is a scene, even if the pixels came from the indexed
    // plane. A zero size is accepted here and refused when a frame is presented.
    if (r.scene) {
        p.terrain_width = r.scene->scene_width;
        p.terrain_height = r.scene->scene_height;
    } else {
        p.terrain_width = r.terrain.width;
        p.terrain_height = r.terrain.height;
    }
}

}  // namespace

// Entries and notes keep the slot's index. A slot without a font leaves its entry unset, and its
// error text is copied either way.
TeamFonts presentation_team_fonts(const std::array<resources::TeamFontSlot, 7>& slots) {
    TeamFonts fonts;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (slots[k].font) fonts.entries[k] = TeamFontEntry{slots[k].font};
        fonts.notes[k] = slots[k].error;
    }
    return fonts;
}

ThemeSceneInputs theme_scene_inputs(const engine::MatchCore& core) {
    ThemeSceneInputs in;
    // Without actors the waterline keeps its default.
    if (core.actors) in.waterline = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWaterline]);
    // The engine keeps no scene inset of its own yet: every match has the
    // full-width scene.
    in.cloud_flag = core.visual_detail.no_clouds;
    in.detail_present = core.visual_detail.present;
    in.detail_level = core.visual_detail.level;
    return in;
}

// Builds the presentation in a local value and returns it whole, so a failed step leaves the
// caller with an error and nothing half prepared.
std::expected<MatchPresentation, std::string> prepare_match_presentation(
    const engine::MatchCore& core, const resources::PreparedMatchResources& resources,
    const std::vector<sprites::Sprite>* reuse, const SpriteDecoder* decoder) {
    // Checked first, before the work of decoding sprites.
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
    // Has to wait until the list is settled, reused or decoded, because it stores positions in it.
    index_sprites(p);
    terrain_picture(p, resources);

    auto palette = prepare_terrain_palette(resources);
    if (!palette) return std::unexpected(std::move(palette.error()));
    p.terrain_palette = std::move(*palette);
    // Filled only for a live indexed terrain; otherwise the colours stay empty.
    if (resources.indexed_plane) p.terrain_colors.assign(resources.color_table.begin(), resources.color_table.end());
    p.retained_palette = resources.terrain_palette;
    // The girder table pairs the palette's used slots with the colours of the same indices.
    // Without a terrain palette it is left unset.
    if (resources.terrain_palette) {
        GirderColourTable table;
        for (std::size_t i = 0; i < 256; ++i) table.registered[i] = resources.terrain_palette->slots()[i].used;
        table.rgb = resources.color_table;
        p.girder_colours = table;
    }
    // The text becomes the records' failure value, which the frame shows as the reason why the
    // artwork is unavailable.
    p.theme_records = resources.theme_scene
                          ? *resources.theme_scene
                          : resources::ThemeScene(std::string("The match has no theme scene records."));
    // Marks the prepared terrain as current, so the first frame does not report a landscape
    // change.
    p.frame.landscape_revision = core.landscape_revision;
    p.team_fonts = presentation_team_fonts(resources.team_fonts);
    p.hud_art = resources.hud_art;

    transforms::capture_motion(p.motion, core, true);
    // The scene is prepared in both cases; without records it receives the same failure text as
    // the theme records above.
    if (resources.theme_scene) {
        p.scene = prepare_theme_scene(*resources.theme_scene, theme_scene_inputs(core));
    } else {
        p.scene = prepare_theme_scene(resources::ThemeScene(std::string("The match has no theme scene records.")),
                                      theme_scene_inputs(core));
    }
    return p;
}

}  // namespace kx::client::hotseat_match::presentation
