// The diorama's scene as it stands between frames: the installed artwork
// and its textures, the island image, the revivo, effects and debris, the
// tick clock, the camera and the fade. The frame (`draw_diorama`) and the
// strike work on it; the steps below are its pieces, each usable alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu_art/rgba.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::menu_art {
struct DioramaLoad;
struct GfxArt;
struct ThemeArt;
}  // namespace kx::client::menu_art

namespace kx::client::menu::scene {

struct Kelbo {
    std::string animation = "idle-breathe";
    double x = 0.0;
    double y = 0.0;  // the feet row
    double vx = 0.0;
    double vy = 0.0;
    std::int64_t start = 0;     // the animation's first tick
    std::int64_t decision = 0;  // the tick of the next choice
    int slope = 0;              // −1, 0 or 1
    bool facing_right = false;
    bool drowned = false;
};

struct Effect {
    std::string sprite;
    double x = 0.0;
    double y = 0.0;
    std::int64_t start = 0;
};

// The island: as wide as its land, as tall as the view.
struct Island {
    menu_art::Rgba image;
    std::optional<ui::TextureHandle> texture;  // "diorama island"
    std::int64_t left = 0;                     // offset in diorama pixels
    double water_line = 0.0;
    bool dirty = false;
    std::uint64_t uploads = 0;  // new textures and replacements made
    // The first row holding an opaque pixel as last uploaded (the height
    // when none): the clear rows above it are not drawn.
    std::size_t top = 0;
};

// An installed load: its artwork, the seed of its island and the objects
// drawn for it.
struct InstalledScene {
    std::shared_ptr<const menu_art::DioramaLoad> load;
    std::shared_ptr<const menu_art::GfxArt> gfx;
    std::uint32_t seed = 0;
    std::vector<std::size_t> objects;  // indices into the theme's objects
};

struct DioramaState {
    // The loader's side: the last message seen (held, so that a new message
    // is never taken for it) and the one waiting to swap in.
    std::shared_ptr<const menu_art::DioramaLoad> seen;
    std::shared_ptr<const menu_art::DioramaLoad> pending;
    std::optional<InstalledScene> installed;
    std::optional<std::string> failure;  // the last failed load's text

    // The scene's textures: the named layers and the two sprite sets.
    std::optional<Tex> sky, background, debris_sheet, waves, water;
    GfxTextures kelbo_textures, effect_textures;
    bool sprites_uploaded = false;

    Island island;
    std::vector<Kelbo> kelbo;
    std::vector<Effect> effects;
    std::vector<DebrisFlake> debris;
    std::vector<DioramaEvent> events;

    std::int64_t tick = 0;
    std::optional<double> last_tick;   // seconds
    std::optional<double> last_frame;  // seconds
    std::uint32_t scale = 1;           // points per diorama pixel
    std::uint64_t columns = 0, rows = 0;
    ui::Vec2 camera;  // −1 … 1 per axis
    ui::Rect area;    // the last painted area
    bool painted = false;
    double visibility = 0.0;  // 0 … 1
    bool swap_pending = false;
    std::uint32_t running = 0;  // the installed scene's random state

    // The layers' meshes as last painted and every input they were built
    // from: a frame whose inputs are the same draws them again.
    std::string painted_inputs;
    // Only the view writes them, and only while no frame shows them.
    std::vector<std::shared_ptr<ui::Mesh>> painted_meshes;
    std::vector<ui::Mesh> spare_batch;  // the list a rebuild fills, kept for its room
};

// round(height / 480), at least 1.
std::uint32_t diorama_scale(float area_height);
// Ticks to run for a frame at `now`, the clock's last tick moved on.
std::uint32_t advance_tick_clock(std::optional<double>& last_tick, double now);
// The delay the next frame asks for, counted as the host counts it (from when
// this frame was due): about one tick, nudged so that frames come half-way
// between ticks. Each frame then finds one new tick to show however its
// wake-up wavers, and none comes sooner than 60 a second.
double next_frame_wait(const std::optional<double>& last_tick, double now);
// How many revivo a view this many columns wide places (before the low ones
// are dropped).
std::size_t revivo_count(std::uint64_t columns);

// The island, its revivo and debris for the view's size, from the seed and
// the running state.
void rebuild_island(DioramaState& state, const menu_art::ThemeArt& theme, const InstalledScene& scene);
// One tick of the revivo, the effects and the debris.
void tick_scene(DioramaState& state, const menu_art::GfxArt* gfx);
// The crater, effects and throws of a strike at diorama pixel p (relative to
// the island's left), and its event.
void strike_scene(DioramaState& state, double px, double py, double radius);

}  // namespace kx::client::menu::scene
