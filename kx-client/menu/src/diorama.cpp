// The diorama's frame: the loader's result faded in and installed, the
// scene's textures uploaded, the tick clock run, the camera eased, the
// island re-uploaded after a change, and the layers painted back to front;
// the strike that blasts its island, and the backdrop that covers it.
#include "kx/client/menu/diorama.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kx/client/menu/diorama_scene.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/menu_art/painters.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "last_mesh.hpp"

namespace kx::client::menu {

namespace {

using scene::DioramaState;
using scene::InstalledScene;

constexpr ui::Color32 kNightSky{11, 11, 26, 255};
// Diorama pixels a cloud drifts per tick. The heights that follow are shares of the view's rows,
// and the first and last clouds share one height but move at different speeds.
constexpr std::array<double, 4> kCloudSpeeds{0.08, 0.11, 0.14, 0.17};
constexpr std::array<double, 4> kCloudHeights{0.12, 0.19, 0.26, 0.12};
// Picks made for each installed scene. The same object may be picked more than once.
constexpr std::uint32_t kObjectsDrawn = 4;
constexpr double kKelboCentre = 12.0;  // the body's centre above the feet

// Null without a load, and also when the load holds its error text instead of artwork.
const menu_art::ThemeArt* theme_of(const InstalledScene& scene) {
    return scene.load ? std::get_if<menu_art::ThemeArt>(&scene.load->theme) : nullptr;
}

// The island's shift with the camera, in whole diorama pixels.
std::pair<double, double> island_shift(ui::Vec2 camera) {
    // Rounds to the nearest whole pixel, halves upwards: a camera x of 0.3 gives floor(-1.8 + 0.5)
    // = -2. Painting, the strike and the island's rectangle all take the shift from here, so that
    // a point on the screen and a point on the island keep matching.
    return {std::floor(-6.0 * camera.x + 0.5), std::floor(-4.0 * camera.y + 0.5)};
}

// Step 4: a finished load swapped in, or its failure kept beside the old scene.
void install_pending(MenuDiorama& d, DioramaState& st) {
    // Taking the load out of `pending` first means that a failed one is reported once and not
    // tried again on every frame.
    std::shared_ptr<const menu_art::DioramaLoad> load = std::exchange(st.pending, nullptr);
    // Cleared before the failure return as well, so that the old scene fades back in when the new
    // one can't be used.
    st.swap_pending = false;
    const auto* theme = std::get_if<menu_art::ThemeArt>(&load->theme);
    if (theme == nullptr) {
        st.failure = load->key + ": " + std::get<std::string>(load->theme);
        return;
    }
    InstalledScene scene;
    // The artwork shared by the themes comes from the load, else from the loader, else from the
    // scene being replaced. With none of them the scene is still installed, but without clouds,
    // figures and effects.
    scene.gfx = load->gfx ? load->gfx : d.loader ? d.loader->gfx() : nullptr;
    if (!scene.gfx && st.installed) scene.gfx = st.installed->gfx;
    // Only the shared pointer moves. `theme` points into the load itself, which stays alive, so it
    // can still be used below.
    scene.load = std::move(load);
    MenuRandom source{d.random_state};
    const std::uint32_t out = source.next();
    // The generator works on a copy of the state, so the advanced state is written back; without
    // this every install would draw the same seed.
    d.random_state = source.state;
    // Scales the 32-bit output to a whole number below 1e9: 2147483648 is half the range and gives
    // 500000000.
    scene.seed = static_cast<std::uint32_t>(std::floor(static_cast<double>(out) / 4294967296.0 * 1e9));
    st.running = scene.seed;
    // An empty list is skipped, because `size() - 1` below would wrap around.
    if (!theme->objects.empty())
        for (std::uint32_t k = 0; k < kObjectsDrawn; ++k) {
            st.running += 0x6D2B79F5u;
            // A unit value of 0.6 with five objects picks index 3. The bound on the next line
            // keeps the index valid should the product ever reach the size.
            const auto at = static_cast<std::size_t>(mulberry_unit(st.running) * theme->objects.size());
            scene.objects.push_back(std::min(at, theme->objects.size() - 1));
        }
    st.installed = std::move(scene);
    // The old scene's textures are dropped here because the upload step only fills empty slots;
    // one left behind would be shown with the new theme.
    st.sky = st.background = st.debris_sheet = st.waves = st.water = std::nullopt;
    st.kelbo_textures.clear();
    st.effect_textures.clear();
    st.sprites_uploaded = false;
    st.columns = st.rows = 0;  // the island is built at the next step
    // Strikes and the island's rectangle are refused until the new scene has been painted once.
    st.painted = false;
    st.effects.clear();
    // The kept inputs identify the artwork by address alone, and a new load could lie at an
    // address used before. Dropping the inputs and the meshes forces a fresh build.
    st.painted_inputs.clear();
    st.painted_meshes.clear();
}

// Steps 1 to 5: the clock of the fade, the loader and the swap.
void follow_loader(MenuDiorama& d, DioramaState& st, const ui::Context& ctx, double dt) {
    // Compares with the scene seen last, so that each delivered load becomes pending once. A scene
    // reset to null is noted but leaves a pending load in place.
    if (d.scene != st.seen) {
        st.seen = d.scene;
        if (d.scene) st.pending = d.scene;
    }
    const bool loading = d.loader && d.loader->loading();
    // Set as soon as loading begins and not only when the result is there, so the old scene is
    // already fading out while the loader works.
    if (st.installed && (st.pending || loading)) st.swap_pending = true;
    const double target = st.installed && !st.swap_pending ? 1.0 : 0.0;
    // The share of a whole fade that passed in this frame; a full fade takes `kDioramaFade`
    // seconds.
    const double step = dt / kDioramaFade;
    st.visibility =
        target > st.visibility ? std::min(target, st.visibility + step) : std::max(target, st.visibility - step);
    // A swap waits until the backdrop hides the old scene completely. The very first scene has
    // nothing to hide and is installed at once.
    if (st.pending && (!st.installed || st.visibility <= 0.0)) install_pending(d, st);
    // Worked out again because the install may just have changed both conditions: after a first
    // install the visibility is 0 and the goal is now 1, so frames must keep coming for the fade
    // in.
    const double after = st.installed && !st.swap_pending ? 1.0 : 0.0;
    if (loading || st.pending || st.visibility != after) ctx.request_repaint();
}

// An image without pixels gives no texture, and the callers' slot stays empty, which the painting
// code checks for.
std::optional<Tex> upload_image(const ui::Context& ctx, std::string_view name, const menu_art::Rgba& image) {
    if (image.width == 0 || image.height == 0) return std::nullopt;
    ui::ColorImage pixels = ui::ColorImage::from_rgba_unmultiplied({image.width, image.height}, image.pixels);
    return Tex{upload_texture(ctx, name, std::move(pixels), kDioramaOptions),
               {static_cast<float>(image.width), static_cast<float>(image.height)}};
}

std::optional<Tex> upload_sheet(const ui::Context& ctx, std::string_view name, const menu_art::Sheet& sheet) {
    return upload_image(ctx, name, menu_art::Rgba{sheet.pixels, sheet.atlas_width, sheet.atlas_height});
}

GfxTextures upload_set(const ui::Context& ctx, const menu_art::SheetMap& set) {
    std::vector<DioramaSprite> sprites;
    sprites.reserve(set.size());
    for (const auto& [name, sheet] : set) {
        // A sheet left out here has no texture under its name, so `find_sprite` answers empty for
        // it and nothing is painted.
        if (sheet.atlas_width == 0 || sheet.atlas_height == 0) continue;
        sprites.push_back(
            {name, ui::ColorImage::from_rgba_unmultiplied({sheet.atlas_width, sheet.atlas_height}, sheet.pixels)});
    }
    return upload_diorama_textures(ctx, sprites);
}

// Step 8: every image of the scene that has no texture yet.
void upload_scene_images(DioramaState& st, const ui::Context& ctx, const menu_art::ThemeArt& theme) {
    if (theme.gradient && !st.sky) st.sky = upload_image(ctx, "diorama sky", *theme.gradient);
    if (theme.back && !st.background) st.background = upload_sheet(ctx, "diorama background", *theme.back);
    if (theme.debris && !st.debris_sheet) st.debris_sheet = upload_sheet(ctx, "diorama debris", *theme.debris);
    if (theme.water_layer && !st.waves) st.waves = upload_sheet(ctx, "diorama waves", *theme.water_layer);
    if (theme.water_fill && !st.water) st.water = upload_image(ctx, "diorama water", *theme.water_fill);
    if (st.sprites_uploaded) return;
    // Set before the artwork check, so that a scene without shared artwork also counts as done.
    // Only an install clears it.
    st.sprites_uploaded = true;
    if (!st.installed->gfx) return;
    st.kelbo_textures = upload_set(ctx, st.installed->gfx->kelbo);
    st.effect_textures = upload_set(ctx, st.installed->gfx->effects);
}

// Step 12: a new texture the first time, then new pixels under the same one.
void upload_island(DioramaState& st, const ui::Context& ctx) {
    scene::Island& island = st.island;
    if (!island.dirty) return;
    island.dirty = false;
    const std::vector<std::uint8_t>& px = island.image.pixels;
    // Byte 3 is the first pixel's alpha, and each step of 4 goes to the next pixel's alpha.
    std::size_t first = 3;
    while (first < px.size() && px[first] == 0) first += 4;
    // Turns the byte position into a row: with a width of 100, byte 1003 is pixel 250, so row 2.
    // In a wholly clear image the search ends past the last pixel and gives the image's height,
    // which makes the painting skip the island.
    island.top = island.image.width == 0 ? 0 : first / 4 / island.image.width;
    ui::ColorImage image =
        ui::ColorImage::from_rgba_unmultiplied({island.image.width, island.image.height}, island.image.pixels);
    if (island.texture)
        replace_texture(*island.texture, std::move(image), kDioramaOptions);
    else
        island.texture = upload_texture(ctx, "diorama island", std::move(image), kDioramaOptions);
    ++island.uploads;
}

// Both pointers are set or neither is, so callers test only the sheet. They point into the scene's
// maps and must not be kept across an install.
struct SpriteRef {
    const menu_art::Sheet* sheet = nullptr;
    const Tex* tex = nullptr;
};

SpriteRef find_sprite(const menu_art::SheetMap& set, const GfxTextures& textures, std::string_view name) {
    const auto sheet = set.find(name);
    const auto tex = textures.find(name);
    // Sheets without frames are refused here, which lets the callers divide by the frame count.
    if (sheet == set.end() || tex == textures.end() || sheet->second.frames.empty()) return {};
    return {&sheet->second, &tex->second};
}

// A frame of a sprite with its frame offset at (x, y); mirrored about it.
void paint_sprite(menu_art::MeshBatch& batch, SpriteRef s, std::uint32_t frame, bool mirror, ui::Color32 tint, double x,
                  double y) {
    // Mirroring moves the anchor to the other side of the cell: an anchor at 15 in a cell 40 wide
    // becomes 25, so the sprite turns on the spot instead of jumping sideways.
    const double ax = mirror ? static_cast<double>(s.sheet->cell_width) - s.sheet->anchor.first : s.sheet->anchor.first;
    menu_art::paint_sheet_frame(batch, *s.sheet, *s.tex, frame, mirror, tint, batch.snapped(x - ax),
                                batch.snapped(y - s.sheet->anchor.second));
}

std::uint32_t kelbo_frame(const scene::Kelbo& k, const menu_art::Sheet& sheet, std::int64_t tick) {
    const auto n = static_cast<std::int64_t>(sheet.frames.size());
    // A start that lies ahead of the current tick counts as age 0 and shows the first frame.
    const std::int64_t age = std::max<std::int64_t>(tick - k.start, 0);
    // Walking advances a frame on every tick, all else on every second one. The test uses the
    // stored animation name, so the uphill and downhill sheets keep the walking rate too.
    const std::int64_t f = k.animation == "walk" ? age : age / 2;
    // These two play once and hold their last frame; the rest repeat.
    if (k.animation == "land" || k.animation == "jump") return static_cast<std::uint32_t>(std::min(f, n - 1));
    if (sheet.ping_pong && n > 1) {
        // Runs forward and back without showing either end twice: four frames have a period of 6
        // and play 0 1 2 3 2 1. A single frame must not get here, since its period would be 0.
        const std::int64_t m = f % (2 * n - 2);
        return static_cast<std::uint32_t>(m < n ? m : 2 * n - 2 - m);
    }
    return static_cast<std::uint32_t>(f % n);
}

std::string_view shown_animation(const scene::Kelbo& k) {
    if (k.animation != "walk") return k.animation;
    // Rows count downwards, so a negative slope climbs. A theme's missing sheet is dealt with by
    // the caller.
    return k.slope < 0 ? "walk-up" : k.slope > 0 ? "walk-down" : "walk";
}

void paint_clouds(menu_art::MeshBatch& batch, const DioramaState& st, const menu_art::GfxArt& gfx) {
    const SpriteRef cloud = find_sprite(gfx.effects, st.effect_textures, "cloud-large");
    if (!cloud.sheet) return;
    // The track is 300 pixels longer than the view and begins 150 to its left, so that a cloud
    // wraps around beyond the edges. In a view 500 wide the track is 800, and the second cloud
    // starts at 200 - 150 = 50.
    const double span = static_cast<double>(st.columns) + 300.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double x = std::fmod(static_cast<double>(k) * 0.25 * span +
                                       static_cast<double>(st.tick) * kCloudSpeeds[k] - 3.0 * st.camera.x,
                                   span) -
                         150.0;
        const double y = kCloudHeights[k] * static_cast<double>(st.rows);
        paint_sprite(batch, cloud, static_cast<std::uint32_t>(st.tick / 4 + 5 * static_cast<std::int64_t>(k)), false,
                     ui::Color32::kWhite, x, y);
    }
}

void paint_background(menu_art::MeshBatch& batch, const DioramaState& st, const menu_art::Sheet& back) {
    // The cell width is the tiling step and the divisor below, so it must not be zero.
    if (!st.background || back.cell_width == 0) return;
    const double w = back.cell_width;
    // Puts the layer's lower edge 18 pixels below the water line. It follows the camera by 3 and 2
    // pixels where the island follows by 6 and 4, which makes it look farther away.
    const double top = st.island.water_line + 18.0 - static_cast<double>(back.cell_height) - 2.0 * st.camera.y;
    // The remainder is always smaller than one tile, so the first tile starts left of the view
    // whichever way the camera leans, and no gap opens at the left edge.
    for (double x = -w - std::fmod(3.0 * st.camera.x, w); x < static_cast<double>(st.columns); x += w)
        menu_art::paint_sheet_frame(batch, back, *st.background, 0, false, ui::Color32::kWhite, batch.snapped(x),
                                    batch.snapped(top));
}

// Step 13, back to front.
void paint_scene(menu_art::MeshBatch& batch, const DioramaState& st, const menu_art::ThemeArt& theme,
                 const menu_art::GfxArt* gfx) {
    const auto columns = static_cast<double>(st.columns), rows = static_cast<double>(st.rows);
    const ui::Rect whole{{0.0f, 0.0f}, {1.0f, 1.0f}};
    if (st.sky)
        menu_art::push_textured_rect(batch, st.sky->texture.id(), whole, ui::Color32::kWhite, 0, 0, columns, rows);
    else
        menu_art::push_textured_rect(batch, ui::TextureId::white(), whole, kNightSky, 0, 0, columns, rows);
    if (gfx) paint_clouds(batch, st, *gfx);
    if (theme.back) paint_background(batch, st, *theme.back);
    menu_art::WaveScene waves{st.columns,
                              st.rows,
                              st.island.water_line,
                              st.tick,
                              theme.water_layer ? &*theme.water_layer : nullptr,
                              st.waves ? &*st.waves : nullptr,
                              nullptr,
                              st.camera.x,
                              st.camera.y};
    // The wave layers are painted in two passes with the island, figures, effects and debris
    // between them, so that the later layers cover the island's foot.
    menu_art::paint_marching_sprites(batch, waves, 0, 2);

    const auto [sx, sy] = island_shift(st.camera);
    // The island is as tall as the view, its upper rows mostly clear: it is
    // drawn from its first opaque row down, the same pixels for less fill.
    const auto island_h = static_cast<double>(st.island.image.height);
    // With a height of 300 and a first visible row of 120, the texture is read from 0.4 downwards
    // and a strip 180 high is drawn 120 rows lower.
    const auto island_top = static_cast<double>(st.island.top);
    if (st.island.texture && island_top < island_h)
        menu_art::push_textured_rect(batch, st.island.texture->id(),
                                     ui::Rect{{0.0f, static_cast<float>(island_top / island_h)}, {1.0f, 1.0f}},
                                     ui::Color32::kWhite, batch.snapped(static_cast<double>(st.island.left) + sx),
                                     batch.snapped(sy) + island_top, static_cast<double>(st.island.image.width),
                                     island_h - island_top);
    if (gfx) {
        for (const scene::Kelbo& k : st.kelbo) {
            SpriteRef s = find_sprite(gfx->kelbo, st.kelbo_textures, shown_animation(k));
            // Stands in when the wanted animation has no sheet or texture; a figure without this
            // one either is left out.
            if (!s.sheet) s = find_sprite(gfx->kelbo, st.kelbo_textures, "idle-breathe");
            if (!s.sheet) continue;
            // The position is at the feet while the sprite is anchored at the body's centre. The
            // sheets are mirrored for a figure facing right.
            paint_sprite(batch, s, kelbo_frame(k, *s.sheet, st.tick), k.facing_right, ui::Color32::kWhite, k.x + sx,
                         k.y - kKelboCentre + sy);
        }
        for (const scene::Effect& e : st.effects) {
            // Effects may be queued for a later tick. Once due, each frame lasts two ticks: one
            // started at 100 shows frame 3 at tick 107, and nothing after its last frame.
            if (e.start > st.tick) continue;
            const SpriteRef s = find_sprite(gfx->effects, st.effect_textures, e.sprite);
            if (!s.sheet) continue;
            const auto frame = static_cast<std::size_t>((st.tick - e.start) / 2);
            if (frame >= s.sheet->frames.size()) continue;
            paint_sprite(batch, s, static_cast<std::uint32_t>(frame), false, ui::Color32::kWhite, e.x + sx, e.y + sy);
        }
    }
    if (theme.debris && st.debris_sheet && !theme.debris->frames.empty()) {
        const SpriteRef s{&*theme.debris, &*st.debris_sheet};
        const auto n = static_cast<std::int64_t>(theme.debris->frames.size());
        for (const DebrisFlake& f : st.debris) {
            // Smaller flakes are fainter: scales from 0 to 1 give alphas from 128 to 255.
            const auto alpha = static_cast<std::uint8_t>(std::lround(255.0 * (0.5 + 0.5 * f.scale)));
            const auto frame = static_cast<std::uint32_t>((st.tick / 2 + f.frame) % n);
            // Flakes are placed in the view itself and don't take the island's shift.
            paint_sprite(batch, s, frame, false, ui::Color32{255, 255, 255, alpha}, f.x, f.y);
        }
    }
    // The water fill is given only to the front pass; in the back pass it was null.
    waves.water_texture = st.water ? &*st.water : nullptr;
    menu_art::paint_marching_sprites(batch, waves, 2, 5);
}

// Every input paint_scene and the batch read, in bytes: the sizes, tick and
// camera, the textures and their sizes, the island, the revivo, effects and
// debris. The artwork is the installed load's, which does not change while
// it is installed (a new one drops what was kept).
class SceneInputs {
public:
    explicit SceneInputs(std::string& out) : out_(out) { out_.clear(); }

    void write(const menu_art::MeshBatch& batch, const DioramaState& st, const menu_art::ThemeArt& theme,
               const menu_art::GfxArt* gfx) {
        put(batch.origin.x, batch.origin.y, batch.scale, batch.snap);
        put(st.columns, st.rows, st.tick, st.camera.x, st.camera.y);
        // The artwork goes in as addresses, not contents, which is enough only because an install
        // clears what was kept.
        put(&theme, gfx);
        for (const std::optional<Tex>* t : {&st.sky, &st.background, &st.debris_sheet, &st.waves, &st.water})
            put_tex(*t);
        // The two sprite sets are uploaded once for each installed load, and
        // an install drops what was kept: whether they are is all that can
        // change of them between two paints.
        put(st.sprites_uploaded, st.kelbo_textures.size(), st.effect_textures.size());
        const scene::Island& island = st.island;
        // New island pixels under the same texture need no new mesh, since a mesh only names its
        // texture. The first visible row does matter, as it sets the texture coordinates.
        put(island.texture ? island.texture->id() : ui::TextureId{}, island.texture.has_value());
        put(island.left, island.water_line, island.top, island.image.width, island.image.height);
        // The counts come before the entries, so that lists of different lengths can't produce the
        // same bytes.
        put(st.kelbo.size(), st.effects.size(), st.debris.size());
        for (const scene::Kelbo& k : st.kelbo) {
            put_text(k.animation);
            put(k.x, k.y, k.start, k.slope, k.facing_right);
        }
        for (const scene::Effect& e : st.effects) {
            put_text(e.sprite);
            put(e.x, e.y, e.start);
        }
        for (const DebrisFlake& f : st.debris) put(f.x, f.y, f.scale, f.frame);
    }

private:
    template <class... T>
    void put(const T&... v) {
        (put_one(v), ...);
    }
    template <class T>
    void put_one(const T& v) {
        // Bytes are compared, not values, so pass single fields: padding inside a struct could
        // differ between equal scenes and cause needless rebuilds. A texture id has its own
        // overload below for that reason.
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put_one(ui::TextureId id) { put(id.kind, id.index); }
    void put_text(std::string_view text) {
        // The length keeps neighbouring texts apart; without it "ab" then "c" would read like "a"
        // then "bc".
        put(text.size());
        out_.append(text);
    }
    void put_tex(const Tex& t) { put(t.texture.id(), t.size.x, t.size.y); }
    void put_tex(const std::optional<Tex>& t) {
        put(t.has_value());
        if (t) put_tex(*t);
    }

    std::string& out_;
};

}  // namespace

void draw_diorama(MenuDiorama& d, ui::Ui& ui, ui::Rect area, double now, ui::Vec2 camera_target) {
    DioramaState& st = *d.view;
    const ui::Context& ctx = ui.ctx();
    const ui::Painter painter = ui.painter().with_clip_rect(area);
    // Zero on the first frame or if the clock goes back, and at most a tenth of a second after a
    // pause, so the fade and the camera don't jump.
    const double dt = std::clamp(now - st.last_frame.value_or(now), 0.0, 0.1);
    st.last_frame = now;
    // Runs before the early return below, so loads are taken in and fades go on while the scene
    // itself isn't drawn. It may replace the installed scene, so the theme is looked up only
    // afterwards.
    follow_loader(d, st, ctx, dt);

    const menu_art::ThemeArt* theme = st.installed ? theme_of(*st.installed) : nullptr;
    if (!d.live || area.width() < 1.0f || area.height() < 1.0f || theme == nullptr) {
        // Keeps the tick clock at the present, so that time spent behind the backdrop isn't caught
        // up in a burst later.
        st.last_tick = now;
        paint_radial_backdrop(painter, area, 1.0f);
        return;
    }
    st.scale = scene::diorama_scale(area.height());
    const auto scale = static_cast<double>(st.scale);
    // Rounded up so that a partly visible last column is still filled: 1001 points at a scale of 2
    // need 501 columns.
    const auto columns = static_cast<std::uint64_t>(std::ceil(static_cast<double>(area.width()) / scale));
    const auto rows = static_cast<std::uint64_t>(std::ceil(static_cast<double>(area.height()) / scale));
    upload_scene_images(st, ctx, *theme);
    // Also true after an install, which sets both sizes to 0, while an area that gets this far has
    // at least one column and row.
    if (columns != st.columns || rows != st.rows) {
        st.columns = columns;
        st.rows = rows;
        scene::rebuild_island(st, *theme, *st.installed);
    }
    const menu_art::GfxArt* gfx = st.installed->gfx.get();
    for (std::uint32_t i = scene::advance_tick_clock(st.last_tick, now); i > 0; --i) scene::tick_scene(st, gfx);
    // Covers 6 % of the remaining way per sixtieth of a second whatever the frame rate: a frame of
    // 1/30 s covers 1 - 0.94² = 11.64 %, the same as two short ones.
    const double ease = 1.0 - std::pow(0.94, dt * 60.0);
    st.camera.x += static_cast<float>((std::clamp(camera_target.x, -1.0f, 1.0f) - st.camera.x) * ease);
    st.camera.y += static_cast<float>((std::clamp(camera_target.y, -1.0f, 1.0f) - st.camera.y) * ease);
    // After the rebuild and the ticks, so that a changed island shows in this frame, and before
    // the inputs are gathered, which read its texture and first visible row.
    upload_island(st, ctx);

    menu_art::MeshBatch batch;
    batch.origin = area.min;
    batch.scale = static_cast<float>(scale);
    // Physical pixels per diorama pixel: a scale of 2 at 1.5 pixels per point gives 3.
    batch.snap = scale * static_cast<double>(ctx.pixels_per_point());
    // Between ticks, and while nothing moves, the scene is the one painted
    // last: its meshes are drawn again.
    thread_local std::string inputs;
    SceneInputs(inputs).write(batch, st, *theme, gfx);
    if (inputs != st.painted_inputs || st.painted_meshes.empty()) {
        // A mesh no frame shows any longer lends its storage to the one built
        // in its place; one still shown is left as it is.
        thread_local std::vector<std::uint8_t> free;
        free.assign(st.painted_meshes.size(), 0);
        batch.meshes = std::move(st.spare_batch);
        batch.meshes.clear();
        for (std::size_t i = 0; i < st.painted_meshes.size(); ++i) {
            ui::Mesh& mesh = *st.painted_meshes[i];
            // The old sizes must be read before the mesh is moved away below.
            batch.room.emplace_back(mesh.vertices.size(), mesh.indices.size());
            // A count of one means that only this list still holds the mesh. A shape handed to the
            // painter shares it and raises the count.
            free[i] = st.painted_meshes[i].use_count() == 1;
            // A mesh still in use leaves an empty one in its place, so that the spare meshes keep
            // the same indices as the painted ones.
            if (free[i]) batch.spare.push_back(std::move(mesh));
            else batch.spare.emplace_back();
        }
        // What other threads did with a mesh before letting it go comes first.
        std::atomic_thread_fence(std::memory_order_acquire);
        paint_scene(batch, st, *theme, gfx);
        st.painted_meshes.resize(std::min(st.painted_meshes.size(), batch.meshes.size()));
        for (std::size_t i = 0; i < batch.meshes.size(); ++i) {
            // A free mesh is refilled in its own object. A shared one is replaced by a new object
            // instead, so whoever still holds the old one sees no change.
            if (i < st.painted_meshes.size() && free[i])
                *st.painted_meshes[i] = std::move(batch.meshes[i]);
            else if (i < st.painted_meshes.size())
                st.painted_meshes[i] = std::make_shared<ui::Mesh>(std::move(batch.meshes[i]));
            else
                st.painted_meshes.push_back(std::make_shared<ui::Mesh>(std::move(batch.meshes[i])));
        }
        st.spare_batch = std::move(batch.meshes);
        // The new inputs are kept for the next comparison, and the old string's storage is reused
        // for gathering them.
        std::swap(inputs, st.painted_inputs);
    }
    for (const auto& mesh : st.painted_meshes) painter.add(ui::Shape::Mesh{mesh});
    // The strike and the island's rectangle work from the area of the last painted frame, so it is
    // stored together with the flag.
    st.area = area;
    st.painted = true;
    // The scene moves once a tick: the next frame comes with the next one
    // (with none started yet, at once).
    const auto wait = std::chrono::nanoseconds(std::llround(scene::next_frame_wait(st.last_tick, now) * 1e9));
    // The wait goes into the nanosecond part alone, so it has to be shorter than a second.
    ctx.request_repaint_after({0, static_cast<std::uint32_t>(wait.count())});
    // The fade is this backdrop laid over the finished scene; at full visibility its opacity is 0
    // and nothing is added.
    paint_radial_backdrop(painter, area, static_cast<float>(1.0 - st.visibility));
}

void strike_diorama(MenuDiorama& d, ui::Pos2 point, float radius) {
    DioramaState& st = *d.view;
    if (!st.installed || !st.painted) return;
    const auto scale = static_cast<double>(st.scale);
    const auto [sx, sy] = island_shift(st.camera);
    // Undoes the painting's mapping. With the area starting at 100, a scale of 2 and a shift of
    // -6, a point at 300 becomes 100 + 6 = 106 in island pixels. The radius is passed on
    // unconverted.
    const double px = static_cast<double>(point.x - st.area.min.x) / scale - sx;
    const double py = static_cast<double>(point.y - st.area.min.y) / scale - sy;
    scene::strike_scene(st, px, py, radius);
}

std::optional<ui::Rect> diorama_island_rect(const MenuDiorama& d) {
    const DioramaState& st = *d.view;
    if (!st.installed || !st.painted) return std::nullopt;
    const auto scale = static_cast<float>(st.scale);
    const auto [sx, sy] = island_shift(st.camera);
    // In screen points, and for the whole image including its clear upper rows.
    const ui::Pos2 min{st.area.min.x + (static_cast<float>(st.island.left) + static_cast<float>(sx)) * scale,
                       st.area.min.y + static_cast<float>(sy) * scale};
    return ui::Rect{min,
                    {min.x + static_cast<float>(st.island.image.width) * scale,
                     min.y + static_cast<float>(st.island.image.height) * scale}};
}

// Empties the list as it hands it over, so each event is delivered once.
std::vector<DioramaEvent> take_diorama_events(MenuDiorama& d) { return std::exchange(d.view->events, {}); }

void paint_radial_backdrop(const ui::Painter& painter, ui::Rect rect, float opacity) {
    const float a = std::clamp(opacity, 0.0f, 1.0f);
    // Written as a negation so that an opacity that is not a number also paints nothing.
    if (!(a > 0.0f)) return;
    const auto alpha = static_cast<std::uint8_t>(std::min(std::lround(a * 255.0f), 255L));
    // The menus paint the same backdrop frame after frame.
    thread_local LastMesh<std::array<float, 5>> kept;
    // The key holds all that the mesh depends on. It uses the rounded alpha, so opacities that
    // round alike share a mesh.
    const auto& mesh = kept.get({rect.min.x, rect.min.y, rect.max.x, rect.max.y, static_cast<float>(alpha)}, [&] {
        const ui::Color32 rim{11, 11, 26, alpha};
        const ui::Color32 centre{58, 42, 90, alpha};
        ui::Mesh mesh;
        mesh.add_rect_with_uv(rect, ui::Rect{{0.0f, 0.0f}, {0.0f, 0.0f}}, rim);
        const ui::Pos2 c = rect.center();
        // The rectangle's vertices come first, so the fan's indices have to start after them.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({c, {0.0f, 0.0f}, centre});
        const double w = rect.width(), h = rect.height();
        for (int i = 0; i < 64; ++i) {
            const double theta = i * 2.0 * std::numbers::pi / 64.0;
            // The factor is the square root of one half, which makes the ellipse pass through the
            // rectangle's corners. At the sides it reaches 0.71 of the width from the centre
            // against the rectangle's 0.5, so the painter's clip has to cut off the rest.
            mesh.vertices.push_back({{static_cast<float>(c.x + std::cos(theta) * 0.70710677 * w),
                                      static_cast<float>(c.y + std::sin(theta) * 0.70710677 * h)},
                                     {0.0f, 0.0f},
                                     rim});
        }
        // The remainder closes the fan: the last triangle, with i = 63, joins back to the first
        // rim vertex.
        for (std::uint32_t i = 0; i < 64; ++i)
            mesh.indices.insert(mesh.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % 64});
        return mesh;
    });
    painter.add(ui::Shape::Mesh{mesh});
}

}  // namespace kx::client::menu
