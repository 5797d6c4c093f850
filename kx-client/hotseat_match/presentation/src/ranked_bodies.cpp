// Ranked bodies: which sprite, phase, mirror state and position a kelbo, a
// projectile or a grave shows, and their painting through the atlases.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/weapons/animals.hpp"
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"
#include "kx/client/hotseat_match/presentation/ranked_bodies.hpp"
#include "kx/sim/vectors.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "match_words.hpp"
#include "world_paint_frame.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using transforms::BodyTag;
using transforms::MotionKey;
using transforms::Point;

// Poses that have slope variants: for a listed n, n + 1 and n + 2 are its two sloped sprites. The
// numbers must stay in ascending order, because kelbo_pose_sprite finds them by binary search.
constexpr std::array<std::uint16_t, 131> kDirectional{
    14,  24,  31,  34,  37,  40,  43,  48,  51,  54,  57,  60,  63,  66,  69,  72,  75,  78,  81,  84,  87,  90,
    94,  97,  100, 103, 106, 109, 112, 120, 123, 132, 135, 138, 141, 144, 148, 151, 154, 157, 160, 163, 166, 169,
    172, 175, 178, 181, 184, 187, 190, 193, 196, 199, 202, 205, 208, 211, 214, 217, 220, 223, 226, 229, 232, 235,
    238, 241, 244, 247, 250, 253, 256, 259, 265, 268, 271, 274, 277, 282, 285, 288, 291, 294, 297, 300, 303, 306,
    309, 312, 315, 318, 321, 324, 327, 331, 334, 339, 342, 345, 348, 351, 354, 357, 360, 363, 366, 369, 372, 375,
    378, 381, 384, 387, 390, 393, 396, 399, 402, 405, 408, 411, 414, 417, 420, 423, 426, 429, 432, 435, 438};

// Maps a sprite number to the one that replaces it under alternate art. Each path has its own
// table, so a number known to one path can be refused by another.
struct Conversion {
    std::uint16_t from, to;
};
// The entry 490 to 490 is not idle: a number missing from the table is an error, so a sprite that
// keeps its number must still be listed.
constexpr std::array<Conversion, 14> kCommonStatic{{{462, 539},
                                                     {463, 540},
                                                     {464, 541},
                                                     {465, 542},
                                                     {471, 545},
                                                     {477, 549},
                                                     {482, 554},
                                                     {486, 558},
                                                     {487, 559},
                                                     {488, 560},
                                                     {489, 561},
                                                     {490, 490},
                                                     {491, 563},
                                                     {493, 565}}};
constexpr std::array<Conversion, 7> kStrikeStatic{
    {{473, 547}, {478, 550}, {479, 551}, {480, 552}, {507, 571}, {509, 574}, {512, 573}}};
constexpr std::array<Conversion, 5> kSpecialStatic{{{472, 546}, {495, 567}, {496, 568}, {497, 569}, {498, 570}}};
constexpr std::array<Conversion, 5> kAnimalStatic{{{456, 534}, {458, 535}, {459, 536}, {460, 537}, {461, 538}}};

// Returns nothing for an unlisted number, and the callers turn that into an error naming the
// resource.
template <std::size_t N>
std::optional<std::uint16_t> convert(const std::array<Conversion, N>& table, std::uint32_t number) {
    for (const Conversion& c : table)
        if (c.from == number) return c.to;
    return std::nullopt;
}

// Replaces the low 16 bits and keeps the upper ones, so a flag such as the mirror bit survives a
// conversion. The word 0x000101CE (number 462) with 539 becomes 0x0001021B.
std::uint32_t with_number(std::uint32_t word, std::uint32_t number) { return (word & 0xFFFF0000u) | (number & 0xFFFFu); }

// Where a body's phase comes from: its velocity, its own phase word, or a rotation added up over
// time by spin_phase.
enum class PhaseMode : std::uint8_t { Direction, Own, Spin };
// One row per weapon kind. A child projectile uses `child` instead of `base`, and is an error if
// the row has none.
struct BodyArt {
    std::uint8_t kind;
    std::uint16_t base;
    PhaseMode mode;
    std::uint16_t child;  // 0 none
};
// The Spin row adds 0 to 3 to its base, so 462 to 465 must all stay in kCommonStatic. A kind
// without a row is drawn as a plain circle.
constexpr std::array<BodyArt, 10> kBodyArt{{{1, 471, PhaseMode::Direction, 0},
                                            {2, 477, PhaseMode::Own, 0},
                                            {3, 486, PhaseMode::Direction, 488},
                                            {4, 462, PhaseMode::Spin, 0},
                                            {5, 482, PhaseMode::Own, 0},
                                            {6, 487, PhaseMode::Own, 488},
                                            {7, 491, PhaseMode::Own, 491},
                                            {8, 489, PhaseMode::Own, 490},
                                            {33, 491, PhaseMode::Own, 491},
                                            {37, 493, PhaseMode::Own, 0}}};

// Finds an entry by generation. The pointer refers into the vector, so it must not be used after
// something is appended.
ObjectAnimation* remembered(std::vector<ObjectAnimation>& memory, std::uint64_t generation) {
    for (ObjectAnimation& a : memory)
        if (a.generation == generation) return &a;
    return nullptr;
}
// Keeps one entry per generation by overwriting the old phase. Entries are not removed here.
void remember(std::vector<ObjectAnimation>& memory, std::uint64_t generation, std::int32_t phase) {
    if (auto* a = remembered(memory, generation)) {
        a->value = phase;
    } else {
        memory.push_back({generation, phase, 0});
    }
}

// The sprite, phase, position and mirror state a body shows, or nothing.
struct Look {
    // The low 16 bits are the sprite number; the mirror bit may be set above them.
    std::uint32_t sprite = 0;
    std::int32_t phase = 0;
    Point at;
};
// Stands in for a sprite when the weapon kind has no art row. The radius grows with the view
// scale.
struct Circle {
    Point at;
    float radius_scale = 3.0f;
    ui::Color32 colour;
};
using Chosen = std::variant<std::monostate, Look, Circle>;

// The tether of an immediate queue: an open polyline in the rope's colour.
[[nodiscard]] std::expected<void, std::string> paint_tether(world_paint::PaintFrame& f, std::size_t slot) {
    const auto& actor = f.view.core->actors->slots[slot];
    const auto& rope = f.view.core->controls.slots[slot].rope;
    auto points = engine::rope_tether_points(actor, rope[0], static_cast<std::uint32_t>(rope[2]));
    if (!points) return std::unexpected(std::move(points.error()));
    // A tether with fewer than two points has no line to show, which is not an error.
    if (points->size() < 2) return {};
    transforms::PointList list;
    list.reserve(points->size());
    for (const auto& [x, y] : *points) list.push_back({x, y});
    // Blends with the motion kept for this slot, so the rope moves smoothly between committed
    // positions.
    const auto moved = transforms::interpolate_tether(f.p.motion.tethers, slot, list, f.fraction);
    ui::Shape::Path path;
    path.points.reserve(moved.size());
    for (const Point& q : moved) {
        // View kind 1 needs the projection, which can fail. Other views only scale and shift: x =
        // 3 * 65536 at scale 2 and translation 10 lands on 16.
        if (f.view.view.kind == 1) {
            auto at = world_paint::plane_point(f.view.view, q);
            if (!at) return std::unexpected(std::move(at.error()));
            path.points.push_back(*at);
        } else {
            path.points.push_back({f.view.view.translation.x + f.view.view.scale * static_cast<float>(q.x / 65536.0),
                                   f.view.view.translation.y + f.view.view.scale * static_cast<float>(q.y / 65536.0)});
        }
    }
    // The stroke follows the zoom but doesn't get thinner than 1.
    path.stroke = {std::max(f.view.view.scale, 1.0f), ui::Color32::from_rgb(208, 184, 112)};
    f.view.painter.add(ui::Shape(std::move(path)));
    return {};
}

// Paints frame `phase` of sprite `number` at `at` under `view`.
[[nodiscard]] std::expected<void, std::string> paint_sprite(world_paint::PaintFrame& f, const ViewTransform& view,
                                                            std::uint32_t sprite_word, std::int32_t phase, Point at,
                                                            bool mirrored, std::string_view texture,
                                                            std::string_view missing, ui::Rect* drawn = nullptr) {
    // Only the low 16 bits are looked up, so callers may pass a word that carries the mirror bit.
    // An unprepared sprite fails with the caller's own text.
    const auto it = f.p.sprite_index.find(sprite_word & 0xFFFFu);
    if (it == f.p.sprite_index.end()) return fail(missing);
    sprites::Sprite& sprite = f.p.sprites[it->second];
    auto k = environment_sprites::phase_frame(sprite, phase);
    if (!k) return std::unexpected(std::move(k.error()));
    // A frame without a slot entry paints nothing and still succeeds; `drawn` is then left
    // untouched.
    if (*k >= sprite.slots.size() || !sprite.slots[*k]) return {};
    const std::uint16_t ordinal = *sprite.slots[*k];
    // Frames are spread over atlases of kSpriteAtlasFrames each. With N frames per atlas, ordinal
    // N + 3 is frame 3 of atlas 1.
    const std::size_t atlas = ordinal / kSpriteAtlasFrames, within = ordinal % kSpriteAtlasFrames;
    if (atlas >= sprite.atlases.size() || !sprite.atlases[atlas].atlas ||
        within >= sprite.atlases[atlas].atlas->frames.size())
        return fail(environment_sprites::kMissingEffectFrameText);
    auto origin = world_paint::plane_point(view, at);
    if (!origin) return std::unexpected(std::move(origin.error()));
    const ui::Rect rect = world_paint::sprite_dest_rect(*origin, view.scale, sprite.atlases[atlas].atlas->frames[within],
                                                        {0, 0}, mirrored);
    world_paint::paint_atlas_frame(f.view.painter, sprite.atlases[atlas], within, rect, mirrored, texture,
                                   f.view.camera);
    // Reports the painted rectangle, which paint_kelbo needs for placing the label.
    if (drawn) *drawn = rect;
    return {};
}

// Interpolation shifts the view and not the body, so callers go on painting at the committed
// coordinates.
[[nodiscard]] std::expected<ViewTransform, std::string> placed(world_paint::PaintFrame& f, const MotionKey& key) {
    return world_paint::shift_view_by_interpolation(
        f.view.view, world_paint::interpolated_position(f.p.motion.records, key, f.fraction));
}

[[nodiscard]] std::expected<void, std::string> paint_kelbo(world_paint::PaintFrame& f, std::uint64_t slot) {
    const engine::MatchCore& core = *f.view.core;
    // An index of 48 or more borrows key 0, which keeps the narrowing cast from picking some other
    // slot. The real index is checked right after.
    auto view = placed(f, {BodyTag::Actor, static_cast<std::uint16_t>(slot < 48 ? slot : 0), 0});
    if (!view) return std::unexpected(std::move(view.error()));
    if (slot >= sim::kActorSlots || core.actors->slots[slot].empty())
        return fail("The admitted actor identity is no longer live.");
    // The tether is painted before the body, so the kelbo covers the end of its rope.
    if (f.mode == QueueMode::Immediate)
        if (auto tether = paint_tether(f, slot); !tether) return tether;
    const words::KelboWords k = words::kelbo(core, slot);
    auto pose = kelbo_pose_sprite(k.state(), k.pose_sprite(), k.slope(), k.level(), f.p.sprite_index);
    if (!pose) return std::unexpected(std::move(pose.error()));
    // State 111 takes its phase from the swing and not from the stored pose phase.
    const std::int32_t phase = k.state() == 111 ? swing_phase(k.swing()) : k.pose_phase();
    Point at{k.x(), k.y()};
    ViewTransform shown = *view;
    // This walking pose supplies its own x, so it is drawn in the plain view; the interpolated
    // shift would move it a second time.
    if (k.state() == 102 && k.pose_sprite() == 37) {
        at.x = k.walk_x();
        shown = f.view.view;
    }
    ui::Rect drawn;
    if (auto painted = paint_sprite(f, shown, *pose, phase, at, k.facing() > 0, kKelboTextureName,
                                    "The committed kelbo pose has no prepared sprite.", &drawn);
        !painted)
        return painted;
    // The label is placed against the rectangle just painted, so it has to follow the sprite, and
    // it is left out when that rectangle has no area.
    if (f.mode == QueueMode::Immediate && drawn.is_positive())
        paint_prepared_kelbo_label(f.region, f.view.painter, core, slot, drawn, &f.p.team_fonts, &f.placed_labels);
    return {};
}

// Flips y before asking for the direction. The negation is done unsigned, so INT32_MIN wraps and
// doesn't overflow. The result may be empty, and each caller supplies its own fallback.
std::optional<std::int32_t> velocity_phase(std::int32_t vx, std::int32_t vy) {
    return sim::vector_phase(vx, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(vy)));
}

}  // namespace

// Picks the sloped or levelled variant of pose n, then checks it against the prepared sprites. If
// the variant wasn't prepared, the plain pose n is used, and only if that is missing too does the
// call fail.
std::expected<std::uint32_t, std::string> kelbo_pose_sprite(std::uint32_t state, std::uint32_t n, std::int32_t slope,
                                                           std::int32_t level,
                                                           const std::unordered_map<std::uint32_t, std::size_t>& map) {
    std::uint32_t chosen = n;
    // State 131 is accepted with pose 17 alone; any other pose is refused before a variant is
    // chosen.
    if (state == 131 && n != 17) return fail("The committed drowning actor has no checked Water0x11 provider.");
    if (n == 115) {
        // Scales the 16.16 level to 0 to 6 with rounding. Level 32768 gives (196608 + 32768) >> 16
        // = 3 and keeps 115, level 0 gives 117 and level 65536 gives 116.
        const std::int64_t l = (6 * std::int64_t{level} + 32'768) >> 16;
        chosen = l < 3 ? 117 : l > 3 ? 116 : 115;
    } else if (n < 65'536 && std::binary_search(kDirectional.begin(), kDirectional.end(), n)) {
        // For pose 31 a positive slope selects 33, a negative one 32, and level ground 31.
        chosen = slope > 0 ? n + 2 : slope < 0 ? n + 1 : n;
    }
    if (map.contains(chosen)) return chosen;
    if (map.contains(n)) return n;
    return fail("The committed kelbo pose has no prepared sprite.");
}

// Folds the swing into a rise and a fall: 16384 gives 32768, 32768 gives the peak of 65536, and
// 49152 is back at 32768.
std::int32_t swing_phase(std::int32_t v) { return v < 32'768 ? 2 * v : 131'072 - 2 * v; }

// Without alternate art the input passes through unchanged. With it the number is converted, while
// the phase and the upper bits are kept; an unlisted number is an error.
std::expected<std::pair<std::uint32_t, std::int32_t>, std::string> common_static_resource(std::uint32_t sprite,
                                                                                         bool alternate_art,
                                                                                         std::int32_t phase) {
    if (!alternate_art) return std::pair{sprite, phase};
    const auto to = convert(kCommonStatic, sprite & 0xFFFFu);
    if (!to) return std::unexpected(fmt::format("Unsupported common static resource {}", sprite & 0xFFFFu));
    return std::pair{with_number(sprite, *to), phase};
}

// Turns the remaining countdown into a phase that rises as the fuse burns down. The first fuse is
// used unless it is zero, then the second.
std::expected<std::pair<std::uint32_t, std::int32_t>, std::string> special_progress_sprite(std::int32_t fuse_a,
                                                                                          std::int32_t fuse_b,
                                                                                          std::int32_t countdown,
                                                                                          bool alternate_art) {
    const std::int64_t fuse = fuse_a != 0 ? fuse_a : fuse_b;
    // A zero fuse can't be divided by. The pair of -1 and INT32_MIN is refused as well.
    if (fuse == 0 || (fuse == -1 && countdown == INT32_MIN))
        return fail("Vovu Didu progress has an unavailable signed fuse division.");
    // With a fuse of 3000 and 750 left, the phase is 65536 - 16384 = 49152. A countdown of zero
    // would give 65536, one past the range, so it is clamped to 65535.
    const std::int64_t progress = std::clamp<std::int64_t>(65'536 - std::int64_t{countdown} * 65'536 / fuse, 0, 65'535);
    if (alternate_art) return std::pair{567u, 0};
    return std::pair{495u, static_cast<std::int32_t>(progress)};
}

// Adds up a rotation per projectile across calls, because the speed can change between them and
// the angle can't be worked out from the counter alone.
std::int32_t spin_phase(ProjectileMemories memories, std::uint64_t generation, std::int32_t counter,
                        std::int32_t speed) {
    // Even a body at rest turns by 3276 per count. A speed of 65536 adds 655, making 3931.
    const std::int32_t step = speed / 100 + 3'276;
    ObjectAnimation* entry = remembered(*memories.spin, generation);
    if (entry == nullptr) {
        // The first sighting starts from the counter plus one step, and stores the counter so that
        // later calls can measure what has passed.
        const std::int32_t phase = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(step)) & 0xFFFFu);
        memories.spin->push_back({generation, phase, counter});
        return phase;
    }
    // Painting again at the same counter adds no steps. A counter that went backwards also adds
    // none, and a large jump adds at most 64.
    const std::int64_t steps = std::clamp<std::int64_t>(std::int64_t{counter} - entry->counter, 0, 64);
    // The sum wraps at 16 bits, so 65000 plus a step of 3931 becomes 3395.
    entry->value = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(entry->value) + static_cast<std::uint32_t>(steps * step)) & 0xFFFFu);
    // Stored even after a step backwards, so that counting resumes from the new value.
    entry->counter = counter;
    return entry->value;
}

namespace {

// The own look of a projectile by the art table of its weapon kind.
[[nodiscard]] std::expected<Chosen, std::string> body_art(const engine::MatchCore& core, ProjectileMemories memories,
                                                         const words::ProjectileWords& w, std::uint32_t kind) {
    // A projectile without a valid weapon arrives with kind 0, which has no row and therefore ends
    // in the circle.
    const auto row = std::find_if(kBodyArt.begin(), kBodyArt.end(), [&](const BodyArt& a) { return a.kind == kind; });
    const Point at{w.body.x, w.body.y};
    if (row == kBodyArt.end()) return Chosen{Circle{at, 3.0f, ui::Color32::from_rgb(255, 255, 224)}};
    std::uint32_t base = row->base;
    if (w.p.child) {
        if (row->child == 0) return std::unexpected(fmt::format("Weapon {} has no child body art.", kind));
        base = row->child;
    }
    const std::int32_t c = w.counter(core);
    const std::uint64_t g = w.p.serial;
    std::int32_t phase = 0;
    std::uint32_t sprite = base;
    switch (row->mode) {
        case PhaseMode::Spin: {
            // The absolute value of INT32_MIN doesn't fit in 32 bits, so the largest positive
            // value takes its place.
            const std::int32_t v = w.body.vx == INT32_MIN ? INT32_MAX : std::abs(w.body.vx);
            phase = spin_phase(memories, g, c, v);
            // Each 131072 of horizontal speed selects the next of four sprites: 300000 gives 2,
            // hence 464. The clamp holds faster bodies at 465.
            sprite = base + static_cast<std::uint32_t>(std::clamp(v / 131'072, 0, 3));
            // The bit is set before the conversion, which keeps the upper half of the word.
            if (w.body.vx < 0) sprite |= environment_sprites::kMirrorBit;
            auto converted = common_static_resource(sprite, words::alternate_art(core, w.p), phase);
            if (!converted) return std::unexpected(std::move(converted.error()));
            // Returns early because the rotation already lives in the spin memory; the phase
            // memory is not written for these bodies.
            return Chosen{Look{converted->first, converted->second, at}};
        }
        case PhaseMode::Direction: {
            const ObjectAnimation* last = remembered(*memories.phase, g);
            const auto direction = velocity_phase(w.body.vx, w.body.vy);
            // A body at rest has no heading, so it keeps the last one shown and doesn't snap to a
            // default. The counter serves only when no direction is found.
            if (w.body.vx == 0 && w.body.vy == 0 && last) {
                phase = last->value;
            } else {
                phase = direction.value_or(c);
            }
            break;
        }
        case PhaseMode::Own: phase = w.phase(); break;
    }
    auto converted = common_static_resource(sprite, words::alternate_art(core, w.p), phase);
    if (!converted) return std::unexpected(std::move(converted.error()));
    // Written after the conversion has succeeded, so a refused sprite leaves the memory as it was.
    // Direction bodies read this value once they stop.
    remember(*memories.phase, g, converted->second);
    return Chosen{Look{converted->first, converted->second, at}};
}

// The match's sheep, whose look a crate's sheep borrows; none without one.
const engine::PreparedWeaponRecord* crate_sheep(const engine::MatchCore& core) {
    constexpr std::uint8_t kSheepWeapon = 19;
    // A record with the right number but no animal data is passed over, since the caller needs
    // that data.
    for (const engine::PreparedWeaponRecord& w : core.weapons)
        if (w.weapon_number == kSheepWeapon && w.animal) return &w;
    return nullptr;
}

// The tests run from the most specific look to the most general, and the first match wins. The art
// table comes last, for bodies that are none of the special cases. The result may also be empty,
// which paints nothing.
[[nodiscard]] std::expected<Chosen, std::string> projectile_look(world_paint::PaintFrame& f,
                                                                const packet::RankedBody& body,
                                                                const engine::MatchProjectile& p) {
    const engine::MatchCore& core = *f.view.core;
    const words::ProjectileWords w = words::projectile(p);
    // A look that came with the draw entry is used as given, before the projectile's own state or
    // its weapon is consulted.
    if (body.carries_look) return Chosen{Look{body.sprite, body.phase, {body.x, body.y}}};
    // A negative or out-of-range weapon index becomes null, so the branches below that need a
    // weapon must test for it.
    const engine::PreparedWeaponRecord* weapon =
        p.weapon >= 0 && static_cast<std::size_t>(p.weapon) < core.weapons.size()
            ? &core.weapons[static_cast<std::size_t>(p.weapon)]
            : nullptr;
    if (w.burning()) {
        // A burning fire: the flame's own position, a sprite for its heat.
        Look fire{600, w.phase(), {p.flame->words[sim::FlameState::kX], p.flame->words[sim::FlameState::kY]}};
        // With reduced animation the flame still moves, but stays on phase 0.
        if (f.view.fire && f.view.fire->reduce_animation) fire.phase = 0;
        return Chosen{fire};
    }
    if (w.carrier()) {
        if (!weapon || !weapon->commands.strike)
            return fail("The committed carrier has no checked strike presentation profile.");
        const std::int32_t number = weapon->commands.strike->carrier.sprite;
        // A carrier sprite of 0 means there is nothing to draw, and is not an error.
        if (number == 0) return Chosen{};
        std::uint32_t sprite = static_cast<std::uint32_t>(number) & 0xFFFFu;
        // Carriers are mirrored when flying right, the reverse of the spinning bodies in body_art,
        // which are mirrored when flying left.
        if (p.carrier->packet.vx > 0) sprite |= environment_sprites::kMirrorBit;
        return Chosen{Look{sprite, p.carrier->phase, {p.carrier->x, p.carrier->y}}};
    }
    const Point at{w.body.x, w.body.y};
    const std::uint32_t kind = weapon ? weapon->weapon_number : 0;
    // Points at the vectors kept in the frame state, so phases written here are found again by
    // later paints.
    const ProjectileMemories memories{&f.p.frame.phase_memory, &f.p.frame.spin_memory};
    if (p.strike_body) {
        if (!weapon || !weapon->commands.strike)
            return fail("The committed strike payload has no checked presentation profile.");
        // Variant 1 shows sprite 507 with selection 5, which holds the default phase 0. Other
        // payloads show 473 with selection 2, which turns with the velocity.
        const bool variant_one = weapon->strike_contact && weapon->strike_contact->variant == 1;
        auto strike = strike_sprite(memories, p.serial, variant_one ? 507 : 473, variant_one ? 5 : 2, 0, w.phase(),
                                    w.body.vx, w.body.vy, words::alternate_art(core, p));
        if (!strike) return std::unexpected(std::move(strike.error()));
        return Chosen{Look{strike->first, strike->second, at}};
    }
    if (kind == 38 || kind == 48) {
        // The weapon can't be null here, since kind is 0 without one. With piece 0, kind 38 shows
        // the fuse progress; with flags 0, kind 48 shows its own phase word.
        auto special = special_visual_sprite(memories, p.serial, kind, 0, 0, weapon->time,
                                             w.p.word(engine::projectile_word::kFuse),
                                             w.p.word(engine::projectile_word::kProgress), w.phase(), w.body.vx,
                                             w.body.vy, words::alternate_art(core, p));
        if (!special) return std::unexpected(std::move(special.error()));
        return Chosen{Look{special->first, special->second, at}};
    }
    if (p.animal) {
        // The sheep a broken crate lets out has no weapon of its own: it
        // walks as the match's own sheep does.
        if ((!weapon || !weapon->animal) && p.part != engine::ProjectilePart::kAnimal) weapon = crate_sheep(core);
        if (!weapon || !weapon->animal) return fail("The committed animal has no checked presentation profile.");
        auto frame = engine::animal_animation_frame(*weapon->animal, p, core.actors->tick_counter());
        if (!frame) return std::unexpected(std::move(frame.error()));
        auto resource = animal_static_resource(*frame);
        if (!resource) return std::unexpected(std::move(resource.error()));
        return Chosen{Look{resource->first, resource->second, {frame->x, frame->y}}};
    }
    return body_art(core, memories, w, kind);
}

[[nodiscard]] std::expected<void, std::string> paint_projectile(world_paint::PaintFrame& f,
                                                               const packet::RankedBody& body) {
    const engine::MatchCore& core = *f.view.core;
    const auto& table = core.state.projectiles;
    // The table may have changed since the entry was queued, so the index and the occupancy are
    // checked again before the projectile is read.
    if (body.index >= table.size() || table[body.index].empty())
        return fail(f.mode == QueueMode::Immediate ? "Missing preview projectile owner."
                                                   : "The sorted projectile admission no longer has its committed body.");
    const engine::MatchProjectile& p = table[body.index];
    // The serial is part of the motion key, so the key names this projectile and not just the
    // table slot it occupies.
    auto view = placed(f, {BodyTag::Projectile, static_cast<std::uint16_t>(body.index), p.serial});
    if (!view) return std::unexpected(std::move(view.error()));
    auto look = projectile_look(f, body, p);
    if (!look) return std::unexpected(std::move(look.error()));
    if (const auto* circle = std::get_if<Circle>(&*look)) {
        auto at = world_paint::plane_point(*view, circle->at);
        if (!at) return std::unexpected(std::move(at.error()));
        // Keeps the circle visible when zoomed out: at scale 0.25 the radius would be 0.75 and is
        // raised to 1.
        f.view.painter.circle_filled(*at, std::max(circle->radius_scale * view->scale, 1.0f), circle->colour);
        return {};
    }
    const auto* chosen = std::get_if<Look>(&*look);
    // An empty choice, such as a carrier without a sprite, succeeds without painting.
    if (chosen == nullptr) return {};
    return paint_sprite(f, *view, chosen->sprite, chosen->phase, chosen->at,
                        (chosen->sprite & environment_sprites::kMirrorBit) != 0, kAttackTextureName,
                        "The committed attack/fire task has no prepared sprite.");
}

[[nodiscard]] std::expected<void, std::string> paint_grave(world_paint::PaintFrame& f, const packet::RankedBody& body) {
    const engine::MatchCore& core = *f.view.core;
    auto view = placed(f, {BodyTag::Grave, static_cast<std::uint16_t>(body.index < 48 ? body.index : 0), 0});
    // The key uses 0 for an index of 48 or more, as for kelbos; the check below uses the real
    // index.
    if (!view) return std::unexpected(std::move(view.error()));
    if (body.index >= core.state.graves.size() || !core.state.graves[body.index].present())
        return fail("The admitted grave identity is no longer live.");
    // In an ordinary view the effect painter gets the view's translation together with the world
    // position.
    environment_sprites::EffectRequest request{view->translation, view->scale, body.x, body.y, body.sprite, body.phase};
    if (view->kind == 1) {
        auto at = world_paint::plane_point(*view, {body.x, body.y});
        if (!at) return std::unexpected(std::move(at.error()));
        // For view kind 1 the projected point already contains the position, so x and y become 0;
        // passing them again would count the position twice.
        request = {*at, view->scale, 0, 0, body.sprite, body.phase};
    }
    return environment_sprites::environment_effect_frame(f.view.painter, f.p.sprites, f.p.sprite_index, request);
}

}  // namespace

// The kind decides the phase: 1 takes the phase word, 2 follows the velocity, and 4 to 6 hold the
// default. Anything else, 3 included, is refused.
std::expected<std::pair<std::uint32_t, std::int32_t>, std::string> strike_sprite(
    ProjectileMemories memories, std::uint64_t generation, std::uint32_t sprite, std::uint32_t kind,
    std::int32_t default_phase, std::int32_t phase_word, std::int32_t vx, std::int32_t vy, bool alternate_art) {
    std::int32_t phase = 0;
    // The resting case has to come before the general test for kind 2. It repeats the remembered
    // heading, or the default if none was stored.
    if (kind == 2 && vx == 0 && vy == 0) {
        const ObjectAnimation* last = remembered(*memories.phase, generation);
        phase = last ? last->value : default_phase;
    } else if (kind == 1) {
        phase = phase_word;
    } else if (kind == 2) {
        const auto direction = velocity_phase(vx, vy);
        phase = direction.value_or(default_phase);
    } else if (kind >= 4 && kind <= 6) {
        phase = default_phase;
    } else {
        return fail("The selected strike sprite kind is unsupported.");
    }
    if (alternate_art) {
        const auto to = convert(kStrikeStatic, sprite & 0xFFFFu);
        if (!to) return std::unexpected(fmt::format("Unsupported strike static resource {}.", sprite & 0xFFFFu));
        // Alternate art is a still image, so the phase is 0 and the memory is not updated.
        return std::pair{with_number(sprite, *to), 0};
    }
    remember(*memories.phase, generation, phase);
    return std::pair{sprite, phase};
}

// Chooses a sprite and a phase source for kinds 48 and 38 and refuses other kinds. The selection
// works as in strike_sprite: 1 is the phase word, 2 the heading, and 5 leaves the phase at 0.
std::expected<std::pair<std::uint32_t, std::int32_t>, std::string> special_visual_sprite(
    ProjectileMemories memories, std::uint64_t generation, std::uint32_t kind, std::uint8_t special_flags,
    std::int32_t piece, std::int32_t fuse_a, std::int32_t fuse_b, std::int32_t countdown, std::int32_t phase_word,
    std::int32_t vx, std::int32_t vy, bool alternate_art) {
    std::uint32_t sprite = 0, selection = 0;
    if (kind == 48) {
        sprite = 472;
        // Bit 0 of the flags makes the visual turn with its velocity; otherwise it plays its own
        // phase.
        selection = (special_flags & 1u) != 0 ? 2 : 1;
    } else if (kind == 38) {
        // Piece 0 is the whole body, whose phase shows the fuse. It returns here, so it leaves the
        // phase memory alone.
        if (piece == 0) return special_progress_sprite(fuse_a, fuse_b, countdown, alternate_art);
        // The pieces cycle through three sprites: 1, 2 and 3 give 496, 497 and 498, and 4 gives
        // 496 again. The remainder of a negative number is negative in C++, so 3 is added: piece
        // -1 gives -2, then 1, hence 497.
        const std::int64_t m = (std::int64_t{piece} - 1) % 3;
        sprite = static_cast<std::uint32_t>(496 + (m < 0 ? m + 3 : m));
        selection = 5;
    } else {
        return fail("The committed special visual has no physical profile.");
    }
    std::int32_t phase = 0;
    if (selection == 2 && vx == 0 && vy == 0) {
        const ObjectAnimation* last = remembered(*memories.phase, generation);
        phase = last ? last->value : 0;
    } else if (selection == 1) {
        phase = phase_word;
    } else if (selection == 2) {
        const auto direction = velocity_phase(vx, vy);
        phase = direction.value_or(0);
    }
    if (alternate_art) {
        const auto to = convert(kSpecialStatic, sprite);
        if (!to) return std::unexpected(fmt::format("The special static resource {} is unsupported.", sprite));
        return std::pair{std::uint32_t{*to}, 0};
    }
    remember(*memories.phase, generation, phase);
    return std::pair{sprite, phase};
}

// Mode 0 keeps the animated sprite and its frame. Other modes convert the number and hold frame 0.
// The mirror bit is added after the lookup, which works on the bare number.
std::expected<std::pair<std::uint32_t, std::int32_t>, std::string> animal_static_resource(
    const engine::AnimalFrame& frame) {
    const std::uint32_t number = static_cast<std::uint32_t>(frame.sprite) & 0xFFFFu;
    if (frame.mode == 0)
        return std::pair{number | (frame.mirrored ? environment_sprites::kMirrorBit : 0u), frame.frame};
    const auto to = convert(kAnimalStatic, number);
    if (!to) return std::unexpected(fmt::format("The animal static resource conversion {} is unsupported.", number));
    return std::pair{std::uint32_t{*to} | (frame.mirrored ? environment_sprites::kMirrorBit : 0u), 0};
}

namespace world_paint {

// Body 0 is a kelbo and 1 a projectile; every other value is painted as a grave. The draw entry
// itself is not needed, as the ranked body carries the index.
std::expected<void, std::string> paint_ranked_body(PaintFrame& frame, const WorldDrawEntry&,
                                                   const packet::RankedBody& body) {
    switch (body.body) {
        case 0: return paint_kelbo(frame, body.index);
        case 1: return paint_projectile(frame, body);
        default: return paint_grave(frame, body);
    }
}

}  // namespace world_paint
}  // namespace kx::client::hotseat_match::presentation
