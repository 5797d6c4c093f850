// The diorama's scene between frames: its random stream, the island built
// from the scene seed, the revivo and debris placed on it, one tick of
// simulation and the crater of a strike.
#include "kx/client/menu/diorama_scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "kx/client/menu_art/sprites.hpp"

namespace kx::client::menu {

namespace {

// Randomness here comes from a 32-bit counter that grows by this step and is hashed into [0, 1).
// rebuild_island() shapes the outline from the scene seed alone, then spends the running counter
// on objects, kelbo and debris, in that order. tick_scene() moves the kelbo first, then ages the
// effects and drifts the debris. strike_scene() erases part of the island image and throws nearby
// kelbo up, and later ticks bring them down. The image's alpha is the only terrain: walking,
// falling and placing all read it, so painting or erasing a pixel changes where a kelbo can stand.
constexpr std::uint32_t kStep = 0x6D2B79F5u;

}  // namespace

// The products rely on unsigned 32-bit wraparound. Dividing by 2^32 keeps the result below 1, so a
// caller that scales it by 128 and truncates gets 127 at most.
double mulberry_unit(std::uint32_t z) {
    z = (z ^ (z >> 15)) * (z | 1u);
    z ^= z + (z ^ (z >> 7)) * (z | 61u);
    return static_cast<double>(z ^ (z >> 14)) / 4294967296.0;
}

// Reads the stream by offsets from the state: six numbers with fill, five without. It stores the
// last state it used, and draw() adds the step before hashing, so the next reader gets a fresh
// number. An extra number here shifts all that follow in the stream.
DebrisFlake spawn_debris_flake(DebrisScene& scene, bool fill) {
    const std::uint32_t s = scene.random_state;
    const auto w = static_cast<double>(scene.width), h = static_cast<double>(scene.height);
    DebrisFlake flake;
    flake.x = mulberry_unit(s + kStep) * w;
    std::uint32_t b = s + kStep;
    if (fill) {
        // b is the last state used so far, so the offsets below stay the same whether or not a row
        // was drawn.
        b = s + 2u * kStep;
        flake.y = mulberry_unit(b) * h;
    } else {
        flake.y = -20.0;
    }
    // Sideways speed runs from -0.12 to 0.28, so the debris drifts to the right on average.
    flake.vx = (mulberry_unit(b + kStep) - 0.3) * 0.4;
    flake.vy = mulberry_unit(b + 2u * kStep) * 0.4 + 0.25;
    flake.frame = static_cast<std::uint32_t>(mulberry_unit(b + 3u * kStep) * 128.0);
    const std::uint32_t next = b + 4u * kStep;
    flake.scale = mulberry_unit(next) * 0.6 + 0.4;
    scene.random_state = next;
    return flake;
}

namespace scene {

namespace {

constexpr std::array<std::string_view, 10> kIdles{"idle-breathe", "blink",          "blink-2",     "idle-lazy",
                                                  "idle-scratch", "idle-moustache", "idle-glance", "look-over",
                                                  "look-up",      "idle-peek"};

// The next value of a running stream.
double draw(std::uint32_t& state) {
    state += kStep;
    return mulberry_unit(state);
}

bool walking(const Kelbo& k) { return k.animation == "walk"; }

std::uint8_t alpha_at(const Island& island, std::size_t col, std::size_t row) {
    return island.image.pixels[(row * island.image.width + col) * 4 + 3];
}

// The first opaque row at or below `from` in a column of the view; rows + 50
// off the island or without one.
double ground_from(const DioramaState& st, double x, std::int64_t from) {
    // Stands for "no ground". It lies below the water, so walkable() refuses it, and a falling
    // kelbo passes the drown line before reaching it.
    const double none = static_cast<double>(st.rows) + 50.0;
    const auto col = static_cast<std::int64_t>(std::floor(x)) - st.island.left;
    if (col < 0 || col >= static_cast<std::int64_t>(st.island.image.width)) return none;
    for (auto row = static_cast<std::size_t>(std::max<std::int64_t>(from, 0)); row < st.island.image.height; ++row)
        if (alpha_at(st.island, static_cast<std::size_t>(col), row) != 0) return static_cast<double>(row);
    return none;
}

// The search starts six rows above y, so rising ground is found as well as falling ground. With y
// = 100 it starts at row 94; a higher wall is already opaque there and gives a step of 7 rows,
// which walkable() refuses.
double ground(const DioramaState& st, double x, double y) {
    return ground_from(st, x, static_cast<std::int64_t>(std::floor(y - 6.0 + 0.5)));
}

const menu_art::Sheet* sprite(const menu_art::SheetMap* set, std::string_view name) {
    if (set == nullptr) return nullptr;
    const auto it = set->find(name);
    return it == set->end() ? nullptr : &it->second;
}

// An animation's length in ticks: one frame per two ticks, back and forth
// where the sheet says so.
std::int64_t animation_ticks(const menu_art::Sheet* sheet) {
    if (sheet == nullptr || sheet->frames.empty()) return 40;
    const auto n = static_cast<std::int64_t>(sheet->frames.size());
    // The two end frames are not repeated on the way back: 5 frames show as 8, which makes 16
    // ticks.
    const std::int64_t shown = sheet->ping_pong && n > 1 ? 2 * n - 2 : n;
    return 2 * shown;
}

// Neighbouring steps a kelbo could walk: within 4 rows and above the water.
bool walkable(const DioramaState& st, double from_y, double to_y) {
    return std::abs(to_y - from_y) <= 4.0 && to_y < st.island.water_line - 4.0;
}

// Walks up to three columns each way, each step starting from the height the last one reached, and
// compares the two ends. Rows grow downwards, so -1 means the ground climbs ahead and 1 means it
// drops.
int slope_class(const DioramaState& st, const Kelbo& k) {
    const double dir = k.facing_right ? 1.0 : -1.0;
    const auto reach = [&](double side) {
        double y = k.y;
        int steps = 0;
        for (int j = 1; j <= 3; ++j) {
            const double next = ground(st, k.x + side * j, y) - 1.0;
            if (!walkable(st, y, next)) break;
            y = next;
            steps = j;
        }
        return std::pair{y, steps};
    };
    const auto [ahead, a] = reach(dir);
    const auto [behind, b] = reach(-dir);
    // With both sides blocked there is no slope, and the division below would be by zero.
    if (a + b == 0) return 0;
    // Three level steps behind and a climb of 2 rows over three steps ahead give -2 / 6 = -0.333,
    // just enough for -1.
    const double rise = (ahead - behind) / (a + b);
    if (rise < -0.33) return -1;
    if (rise > 0.33) return 1;
    return 0;
}

// One draw chooses both the action and its length, so the two are linked: a walk lasts 60 to 99
// ticks, longer for a larger u. Only the idle branch takes a second number from the stream.
void decide(DioramaState& st, Kelbo& k, const menu_art::SheetMap* set) {
    const double u = draw(st.running);
    k.start = st.tick;
    if (u < 0.25) {
        k.animation = "walk";
        k.decision = st.tick + static_cast<std::int64_t>(60.0 + 160.0 * u);
    } else if (u < 0.32) {
        k.animation = "jump";
        k.vx = k.facing_right ? 0.6 : -0.6;
        // The upward speed is what sends the next tick_kelbo() into its airborne branch.
        k.vy = -2.4;
        k.y -= 1.0;
        k.decision = st.tick + 13;  // the landing chooses again
    } else {
        const std::string_view idle = kIdles[std::min<std::size_t>(static_cast<std::size_t>(u * 10.0), 9)];
        k.animation = std::string(idle);
        k.decision = st.tick + animation_ticks(sprite(set, idle)) + static_cast<std::int64_t>(40.0 + 120.0 * u);
        if (draw(st.running) < 0.3) k.facing_right = !k.facing_right;
    }
}

void tick_kelbo(DioramaState& st, Kelbo& k, const menu_art::SheetMap* set) {
    const double drown_line = st.island.water_line + 10.0;
    // A standing kelbo has its y one row above the ground, so this leaves one row of slack before
    // it counts as falling. When a strike removes the ground below, the fall starts here.
    if (k.vy < 0.0 || k.y < ground(st, k.x, k.y) - 2.0) {
        // The cap of 4 rows a tick stays under the six rows that ground() looks back, so a fast
        // fall can't skip past a thin surface.
        k.vy = std::min(k.vy + 0.12, 4.0);
        k.x += k.vx;
        k.y += k.vy;
        const double g = ground(st, k.x, k.y);
        // Landing counts only on the way down; otherwise a jump would end on the ground it has
        // just left.
        if (k.vy > 0.0 && k.y >= g - 1.0) {
            k.animation = "land";
            k.start = st.tick;
            k.decision = st.tick + 13;
            k.vx = k.vy = 0.0;
            k.y = g - 1.0;
        } else if (k.vy > 1.5 && k.animation != "fly-down") {
            // The name is checked first so that the animation starts once and isn't restarted on
            // each tick of the fall.
            k.animation = "fly-down";
            k.start = st.tick;
        }
        if (k.y > drown_line) k.drowned = true;
        // In the air there is no walking or deciding, and slope keeps its last value.
        return;
    }
    // One column every third tick, counted from the start of the walk.
    if (walking(k) && (st.tick - k.start) % 3 == 0) {
        const double nx = k.x + (k.facing_right ? 1.0 : -1.0);
        const double ny = ground(st, nx, k.y) - 1.0;
        if (walkable(st, k.y, ny)) {
            k.x = nx;
            k.y = ny;
        } else {
            // A steep step, the water and the end of the island all turn the kelbo round; it stays
            // in place until the next step is due.
            k.facing_right = !k.facing_right;
        }
    }
    if (st.tick >= k.decision) decide(st, k, set);
    // Taken last, so that it matches the position after this tick's step.
    k.slope = slope_class(st, k);
}

// Needs the island's image, left and water_line to be final. Objects are already in the image, so
// a kelbo may start on top of one.
void place_kelbo(DioramaState& st, std::size_t n) {
    const std::size_t count = revivo_count(st.columns);
    const auto left = static_cast<double>(st.island.left);
    st.kelbo.clear();
    for (std::size_t k = 0; k < count; ++k) {
        Kelbo kelbo;
        const double u = draw(st.running);
        // Each kelbo has its own slot and moves at most 60% into it, which keeps them in order and
        // apart. With n = 800 and count = 8 a slot is 76 columns and the shift stays below 46.
        kelbo.x = left + static_cast<double>(n) * (0.12 + 0.76 * (static_cast<double>(k) + 0.6 * u) / count);
        kelbo.y = ground_from(st, kelbo.x, 0) - 1.0;
        // start and decision are absolute ticks, 0 to 99 and 100 to 399, spread so that the kelbo
        // don't all act at once.
        kelbo.start = static_cast<std::int64_t>(std::floor(100.0 * draw(st.running)));
        kelbo.decision = 100 + static_cast<std::int64_t>(std::floor(300.0 * draw(st.running)));
        kelbo.facing_right = draw(st.running) < 0.5;
        // The test comes after all four draws, so a kelbo left out over water doesn't change the
        // numbers of the next ones.
        if (kelbo.y < st.island.water_line - 4.0) st.kelbo.push_back(std::move(kelbo));
    }
}

// The land of the island: column i from the outline's row down.
void paint_land(Island& island, const menu_art::Rgba& land, const std::vector<double>& h) {
    const std::size_t n = island.image.width, rows = island.image.height;
    // An empty texture would make the remainders below divide by zero.
    if (land.width == 0 || land.height == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        const double edge = 0.5 * (h[i] + h[std::min(i + 1, n - 1)]);
        // Picks the first row whose centre is on or under the edge: an edge of 10.3 gives row 10,
        // with its centre at 10.5. A column whose edge is below the image gets top = rows and
        // stays empty.
        const double top = std::clamp(std::ceil(-0.5 + edge), 0.0, static_cast<double>(rows));
        for (auto row = static_cast<std::size_t>(top); row < rows; ++row) {
            const std::size_t src = ((row % land.height) * land.width + i % land.width) * 4;
            std::copy_n(&land.pixels[src], 4, &island.image.pixels[(row * n + i) * 4]);
        }
    }
}

void paint_grass(Island& island, const menu_art::Rgba& grass, const std::vector<double>& h) {
    const std::size_t n = island.image.width, rows = island.image.height;
    const std::size_t used = std::min<std::size_t>(grass.width, 64);
    if (used == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (h[i] > static_cast<double>(rows)) continue;
        // The strip starts three rows above the outline, so its opaque pixels raise the ground a
        // kelbo stands on.
        const auto top = static_cast<std::int64_t>(std::floor(h[i] - 3.0 + 0.5));
        const std::size_t gx = i % used;
        for (std::size_t gy = 0; gy < grass.height; ++gy) {
            const std::int64_t row = top + static_cast<std::int64_t>(gy);
            if (row < 0 || row >= static_cast<std::int64_t>(rows)) continue;
            const std::uint8_t* px = &grass.pixels[(gy * grass.width + gx) * 4];
            // Transparent grass pixels are skipped, not copied, or they would punch holes in the
            // land painted before.
            if (px[3] == 0) continue;
            std::copy_n(px, 4, &island.image.pixels[(static_cast<std::size_t>(row) * n + i) * 4]);
        }
    }
}

// An object behind the land: only into transparent pixels.
void paint_object(Island& island, const menu_art::Rgba& object, std::int64_t centre, double surface) {
    const std::size_t n = island.image.width, rows = island.image.height;
    // The object is centred on its column, and its foot reaches about eight rows under the
    // surface, where the land hides it; uneven ground then leaves no gap below it.
    const std::int64_t left = centre - static_cast<std::int64_t>(object.width / 2);
    const std::int64_t top =
        static_cast<std::int64_t>(std::floor(surface + 8.0 + 0.5)) - static_cast<std::int64_t>(object.height);
    for (std::size_t oy = 0; oy < object.height; ++oy) {
        const std::int64_t row = top + static_cast<std::int64_t>(oy);
        if (row < 0 || row >= static_cast<std::int64_t>(rows)) continue;
        for (std::size_t ox = 0; ox < object.width; ++ox) {
            const std::int64_t col = left + static_cast<std::int64_t>(ox);
            if (col < 0 || col >= static_cast<std::int64_t>(n)) continue;
            const std::uint8_t* src = &object.pixels[(oy * object.width + ox) * 4];
            std::uint8_t* dst =
                &island.image.pixels[(static_cast<std::size_t>(row) * n + static_cast<std::size_t>(col)) * 4];
            if (src[3] == 0 || dst[3] != 0) continue;
            std::copy_n(src, 4, dst);
        }
    }
}

// The outline h(i) of n columns over R rows from the seed.
std::vector<double> island_outline(std::uint32_t seed, std::size_t n, double R) {
    // Indexed from 1, so r[0] stays unused. The draws use a local copy of the seed and leave the
    // scene's running stream alone.
    std::array<double, 10> r{};
    std::uint32_t s = seed;
    for (std::size_t k = 1; k <= 9; ++k) r[k] = draw(s);
    constexpr double tau = 2.0 * std::numbers::pi;
    const auto dn = static_cast<double>(n);
    // Over the full width the four waves make 0.6 to 2 cycles, times 1, 2, 3 and 4.
    const double f1 = (1.4 * r[1] + 0.6) * tau / dn, f2 = (1.4 * r[3] + 0.6) * 2.0 * tau / dn;
    const double f3 = (1.4 * r[5] + 0.6) * 3.0 * tau / dn, f4 = (1.4 * r[7] + 0.6) * 4.0 * tau / dn;
    const double p1 = tau * r[2], p2 = tau * r[4], p3 = tau * r[6], p4 = tau * r[8];
    const bool notch = r[9] < 0.5;
    std::vector<double> h(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto di = static_cast<double>(i);
        const double x = di / dn;
        // Maps x from 0.04 to 0.96 onto 0 to 1, so e is zero at both ends and highest in the
        // middle.
        const double t = std::min(std::max((x - 0.04) / 0.92, 0.0), 1.0);
        double e = std::sin(std::numbers::pi * t);
        if (notch) {
            // In about half of the seeds a dip at 52% of the width cuts e to 15%. The outline
            // there falls to about 0.875 R, under the water line at 0.8 R, and the island splits
            // in two.
            const double q = (x - 0.52) / 0.05;
            e *= 1.0 - 0.85 * std::exp(-(q * q));
        }
        const double wave = 0.11 * R * std::sin(p1 + di * f1) + 0.055 * R * std::sin(p2 + di * f2) +
                            (0.11 * R / 3.0) * std::sin(p3 + di * f3);
        // Smaller values are higher. With R = 400 the ends lie at row 380, under the water at 320,
        // and the middle at 200 before the waves. The waves are scaled by e, so they fade out
        // towards the ends.
        h[i] = 0.95 * R - 0.5 * e * R + e * (wave + 0.0275 * R * std::sin(p4 + di * f4));
    }
    return h;
}

}  // namespace

std::uint32_t diorama_scale(float area_height) {
    // One step for each 480 of height, rounded and at least 1: 1080 gives 2.25 and so 2, 720 gives
    // 1.5 and also 2.
    return static_cast<std::uint32_t>(std::max(std::round(static_cast<double>(area_height) / 480.0), 1.0));
}

// Returns how many ticks to run now and moves last_tick on by just those, so the unused fraction
// carries over to the next call. The first call only sets the clock.
std::uint32_t advance_tick_clock(std::optional<double>& last_tick, double now) {
    if (!last_tick) {
        last_tick = now;
        return 0;
    }
    const double lag = now - *last_tick;
    // A frame a whole number of ticks later runs them all, though the
    // difference of two clock readings may fall a rounding short.
    const auto due = lag <= 0.0 ? 0.0 : std::floor(lag / kDioramaTick + 1e-9);
    // The limit is applied before the cast, as a very long lag might not fit in 32 bits.
    const auto ticks = static_cast<std::uint32_t>(std::min(due, static_cast<double>(kDioramaMaxTicks)));
    *last_tick += kDioramaTick * ticks;
    // After a long pause the remaining backlog is dropped instead of being replayed over the next
    // frames.
    if (now - *last_tick > kDioramaLagReset) last_tick = now;
    return ticks;
}

double next_frame_wait(const std::optional<double>& last_tick, double now) {
    if (!last_tick) return 0.0;
    const double phase = now - *last_tick;
    // Steers frames towards the middle of a tick, where a little jitter either way still gives one
    // tick a frame. A phase of half a tick waits one full tick, a phase of 0 waits 1.25 and a
    // phase of 1 waits 0.75. kDioramaTick must be at least 1/75, or the clamp's bounds would
    // cross.
    return std::clamp(kDioramaTick + 0.5 * (0.5 * kDioramaTick - phase), 1.0 / 60.0, 1.25 * kDioramaTick);
}

std::size_t revivo_count(std::uint64_t columns) {
    // 640 columns give 5.8 and so 6; the result stays within 4 to 8.
    const double count = std::floor(static_cast<double>(columns) / 110.0 + 0.5);
    return static_cast<std::size_t>(std::clamp(count, 4.0, 8.0));
}

// Set st.columns and st.rows first. The order of the steps matters: objects fill only what land
// and grass left transparent, and the kelbo need the finished image, left and water_line.
void rebuild_island(DioramaState& st, const menu_art::ThemeArt& theme, const InstalledScene& scene) {
    const auto n = static_cast<std::size_t>(std::max(std::floor(static_cast<double>(st.columns) * 0.9 + 0.5), 1.0));
    const std::size_t rows = std::max<std::uint64_t>(st.rows, 1);
    const auto R = static_cast<double>(rows);
    const std::vector<double> h = island_outline(scene.seed, n, R);

    Island& island = st.island;
    island.image.width = n;
    island.image.height = rows;
    island.image.pixels.assign(n * rows * 4, 0);
    paint_land(island, theme.soil, h);
    if (theme.grass) paint_grass(island, *theme.grass, h);
    const std::size_t K = scene.objects.size();
    for (std::size_t k = 0; k < K; ++k) {
        // Drawn before the checks, so a skipped object leaves the stream in the same place as a
        // painted one.
        const double u = draw(st.running);
        // Even spacing over the middle 70% with up to 15 columns of shift: n = 800 and K = 4 put
        // the first object around column 190.
        const double at =
            std::floor(static_cast<double>(n) * (0.15 + 0.7 * (static_cast<double>(k) + 0.5) / static_cast<double>(K)) +
                       30.0 * (u - 0.5));
        const auto x = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(n - 1)));
        // Leaves out objects whose ground is under the water line.
        if (h[x] > 0.8 * R) continue;
        const std::size_t object = scene.objects[k];
        if (object < theme.objects.size())
            paint_object(island, theme.objects[object].second, static_cast<std::int64_t>(x), h[x]);
    }
    island.left =
        static_cast<std::int64_t>(std::floor((static_cast<double>(st.columns) - static_cast<double>(n)) * 0.5 + 0.5));
    island.water_line = std::floor(0.8 * R + 0.5);
    island.dirty = true;

    place_kelbo(st, n);
    st.effects.clear();
    st.debris.clear();
    DebrisScene debris{st.columns, st.rows, st.running};
    for (std::size_t i = 0; i < kDebrisFlakes; ++i) st.debris.push_back(spawn_debris_flake(debris, true));
    // Without this write-back the next draws would repeat the numbers already spent on the debris.
    st.running = debris.random_state;
}

void tick_scene(DioramaState& st, const menu_art::GfxArt* gfx) {
    ++st.tick;
    // Without art the scene still runs: animations count as 40 ticks, and effects are removed once
    // they are due.
    const menu_art::SheetMap* kelbo_set = gfx ? &gfx->kelbo : nullptr;
    for (Kelbo& k : st.kelbo) tick_kelbo(st, k, kelbo_set);
    std::erase_if(st.kelbo, [](const Kelbo& k) { return k.drowned; });
    std::erase_if(st.effects, [&](const Effect& e) {
        // An effect may be queued for a later tick, as strike_scene() does with its smoke; it is
        // kept until then.
        if (e.start > st.tick) return false;
        const menu_art::Sheet* sheet = sprite(gfx ? &gfx->effects : nullptr, e.sprite);
        // Frames last two ticks each, so a sheet of 10 frames is gone 20 ticks after its start.
        return sheet == nullptr || (st.tick - e.start) / 2 >= static_cast<std::int64_t>(sheet->frames.size());
    });
    // Copied only after the kelbo have ticked, since decide() draws from st.running as well.
    DebrisScene respawn{st.columns, st.rows, st.running};
    for (DebrisFlake& f : st.debris) {
        // The frame number shifts the phase of the sway, so that flakes don't swing in step.
        f.x += f.vx + 0.15 * std::sin((static_cast<double>(st.tick) + 7.0 * f.frame) / 40.0);
        f.y += f.vy * f.scale;
        if (f.y > st.island.water_line) f = spawn_debris_flake(respawn, false);
    }
    st.running = respawn.random_state;
}

void strike_scene(DioramaState& st, double px, double py, double r) {
    Island& island = st.island;
    const std::size_t n = island.image.width, rows = island.image.height;
    const double ix = px - static_cast<double>(island.left);
    const double reach = r + 2.5;
    const auto lo_x = static_cast<std::int64_t>(std::floor(ix - reach)),
               hi_x = static_cast<std::int64_t>(std::ceil(ix + reach));
    const auto lo_y = static_cast<std::int64_t>(std::floor(py - reach)),
               hi_y = static_cast<std::int64_t>(std::ceil(py + reach));
    for (std::int64_t row = std::max<std::int64_t>(lo_y, 0); row <= hi_y && row < static_cast<std::int64_t>(rows);
         ++row) {
        for (std::int64_t col = std::max<std::int64_t>(lo_x, 0); col <= hi_x && col < static_cast<std::int64_t>(n);
             ++col) {
            std::uint8_t* px_at =
                &island.image.pixels[(static_cast<std::size_t>(row) * n + static_cast<std::size_t>(col)) * 4];
            if (px_at[3] == 0) continue;
            // Measured from pixel centres. Up to r the pixel is erased and stops being ground; the
            // next 2.5 are darkened to 65%, so 200 becomes 130, and overlapping strikes darken a
            // pixel again.
            const double d = std::hypot(static_cast<double>(col) + 0.5 - ix, static_cast<double>(row) + 0.5 - py);
            if (d <= r) {
                std::fill_n(px_at, 4, std::uint8_t{0});
            } else if (d <= reach) {
                for (int c = 0; c < 3; ++c)
                    px_at[c] = static_cast<std::uint8_t>(std::lround(static_cast<double>(px_at[c]) * 0.65));
            }
        }
    }
    island.dirty = true;
    st.effects.push_back({r > 26.0 ? "explosion-75" : "explosion-50", px, py, st.tick});
    st.effects.push_back({"smoke-dark-50", px, py - 6.0, st.tick + 4});
    for (Kelbo& k : st.kelbo) {
        // The throw divides by r, so a strike without a radius moves no one.
        if (r <= 0.0) break;
        // Measured to a point 12 rows above the kelbo's y rather than to the ground under it.
        const double d = std::hypot(k.x - px, k.y - 12.0 - py);
        if (d > 2.2 * r) continue;
        const double away = k.x >= px ? 1.0 : -1.0;
        k.animation = "fly-down";
        k.start = st.tick;
        k.y -= 2.0;
        k.vx = away * (1.4 - d / (2.0 * r));
        // Both speeds fade with distance. With r = 20 the reach is 44; at d = 22 the kelbo gets
        // 0.85 sideways and 1.7 upwards. The upward part is at least 0.6, so tick_kelbo() treats
        // it as airborne.
        k.vy = -(2.2 * (1.0 - d / (2.2 * r)) + 0.6);
    }
    st.events.push_back({static_cast<float>(std::min(std::max(r / 30.0, 0.0), 2.0))});
}

}  // namespace scene

}  // namespace kx::client::menu
