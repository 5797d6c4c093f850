// Settling the initial mines and drums on the ground.
#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace ow = object_word;
// One pixel in the 16.16 coordinates used here, so adding it to x or y moves a body by exactly one
// pixel.
constexpr std::int32_t kOne = 0x10000;
// Rows are computed in 64 bits and compared with this bound before they are narrowed to the 32-bit
// coordinates of the collision query.
constexpr std::int64_t kLargest = INT32_MAX;

std::string query_failed(const std::string& inner) { return "World-object construction query failed: " + inner; }

}  // namespace

// Gives the mean height change per pixel column around a resting body, in 16.16, from up to three
// columns on each side. Rows grow downward, so a positive result means the ground falls to the
// right. The result is empty when nothing solid lies one pixel below, or when both sides are
// walled in at their first column.
[[nodiscard]] std::expected<std::optional<std::int32_t>, std::string> ground_slope(const WorldView& world,
                                                                                   const sim::FootprintMask& body,
                                                                                   std::int32_t x, std::int32_t y,
                                                                                   std::int32_t limit) {
    auto solid = [&](std::int32_t px, std::int32_t py) {
        return place_ballistic_body(world, px, py, kTerrainClassMask, body);
    };
    // Only terrain counts as ground here; a body resting on another object has no slope.
    auto below = solid(x, y + kOne);
    if (!below) return std::unexpected(std::move(below.error()));
    if (!*below) return std::optional<std::int32_t>{};
    // Checked after the ground test, so a body in the air yields an empty result even with an
    // oversized limit.
    if (limit > kMaxGroundSearch)
        return std::unexpected(
            fmt::format("Ground search limit {} exceeds the supported maximum {}", limit, kMaxGroundSearch));

    std::int64_t sum = 0;
    std::int32_t count = 0;
    for (const std::int32_t d : {-1, 1}) {
        // Each side starts again from the body's own row and then follows the surface outward.
        std::int32_t r = y;
        for (std::int32_t c = 1; c <= 3; ++c) {
            const std::int32_t cx = x + c * d * kOne;
            auto here = solid(cx, r);
            if (!here) return std::unexpected(std::move(here.error()));
            std::int32_t surface = r;
            // The body would be inside terrain in this column, so the surface is searched upward.
            // The search starts at one pixel because row r itself was just found solid.
            if (*here) {
                bool freed = false;
                for (std::int32_t m = 1; m <= limit && !freed; ++m) {
                    auto up = solid(cx, r - m * kOne);
                    if (!up) return std::unexpected(std::move(up.error()));
                    if (!*up) {
                        surface = r - m * kOne;
                        freed = true;
                    }
                }
                // Columns already counted on this side stay in the sum; only this column and those
                // beyond it are left out.
                if (!freed) break;  // walled in: this side ends here
            } else {
                // In a free column the body sinks until the next row is solid. The sink is capped
                // at the limit, so with a limit of 4 a cliff counts as a drop of 4 pixels, however
                // deep it is.
                for (std::int32_t m = 0; m < limit; ++m) {
                    auto next = solid(cx, surface + kOne);
                    if (!next) return std::unexpected(std::move(next.error()));
                    if (*next) break;
                    surface += kOne;
                }
            }
            // The sign is flipped on the left so that both sides describe the same left-to-right
            // direction. Ground dropping one pixel per column to the right gives 65536 in each of
            // the six columns, and a mean of 65536.
            sum += d < 0 ? static_cast<std::int64_t>(r) - surface : static_cast<std::int64_t>(surface) - r;
            ++count;
            r = surface;
        }
    }
    if (count == 0) return std::optional<std::int32_t>{};
    // The division truncates toward zero: a single one-pixel step among six columns gives 65536 /
    // 6 = 10922.
    return std::optional<std::int32_t>{static_cast<std::int32_t>(sum / count)};
}

// The fuse is the only setting that varies between mines. Drums fill their own profile in
// initial_drum_body, with a lower bounce and no fuse set.
BodyProfile mine_body_settings(std::int32_t fuse_ms) {
    BodyProfile settings;
    settings.velocity = 100;
    settings.gravity = 100;
    settings.bounce = 60;
    settings.friction = 100;
    settings.collision_mask = kMineMask;
    settings.primary_fuse = fuse_ms;
    return settings;
}

// Only the position is set in the launch request, so its other fields keep their defaults.
BallisticBody initial_mine_body(std::int32_t x, std::int32_t y, std::int32_t fuse_ms, std::uint8_t friction_percent) {
    LaunchRequest at;
    at.x = x;
    at.y = y;
    return new_ballistic_body(at, mine_body_settings(fuse_ms), friction_percent, 2);
}

BallisticBody initial_drum_body(std::int32_t x, std::int32_t y, std::uint8_t friction_percent) {
    BodyProfile settings;
    settings.velocity = 100;
    settings.gravity = 100;
    settings.bounce = 50;
    settings.friction = 100;
    settings.collision_mask = kDrumMask;
    LaunchRequest at;
    at.x = x;
    at.y = y;
    return new_ballistic_body(at, settings, friction_percent, 2);
}

// Builds the mine's rule state to go with its body. The arming time and proximity radius are held
// twice, in the profile and as working values, so the profile must be filled before they are
// copied.
MineFamilyState initial_mine_state(std::int32_t fuse_ms) {
    MineFamilyState mine;
    mine.profile.radius = kInitialMineRadius;
    mine.profile.arming_ms = 0;
    mine.profile.proximity_mask = kInitialMineProximityMask;
    mine.profile.fuse_ms = fuse_ms;
    mine.profile.power = kInitialMinePower;
    mine.arming_ms = mine.profile.arming_ms;
    mine.proximity_radius = mine.profile.radius;
    return mine;
}

// Places one mine (kind 0) or drum (another kind) in three stages: check capacity, find a resting
// row, then build and store the record. Every error return comes before the first change to
// start_, so a refused request leaves the objects, ranks and counters as they were. Keep new
// checks above the rank loop.
std::expected<void, std::string> InitialConstructionHost::construct_initial(const sim::InitialConstruction& request) {
    auto& objects = start_.projectiles;
    // The index may equal objects.size(), meaning a slot to append; the vector is grown only once
    // nothing can fail.
    const auto vacant = vacant_object_index(objects);
    if (!vacant) return std::unexpected(vacant.error());
    const std::size_t index = *vacant;
    WorldObjects& world = start_.world;
    // The counter is raised by one at the end, and from this value it would wrap to zero and
    // repeat earlier order numbers.
    if (world.appearance == UINT64_MAX) return std::unexpected(std::string("World appearance order is exhausted."));
    if (footprints_.object == nullptr)
        return std::unexpected(std::string("The checked world-object footprint is unavailable."));
    const sim::FootprintMask& body = *footprints_.object;

    // The view is taken before the new record is stored, so the body cannot collide with itself.
    const WorldView view{start_.terrain.mask(), *start_.actors, objects, footprints_.kelbo, footprints_.object};
    // The first row below the terrain, in 16.16. It is kept in 64 bits because a height of 32768
    // pixels or more does not fit a signed 32-bit coordinate.
    const std::int64_t limit = static_cast<std::int64_t>(start_.terrain.height) * kOne;
    // Tests the body in the requested column at the given row. Both the ground search and the
    // single checks go through here, so the range check and the error prefix are the same for
    // them.
    auto test = [&](std::int64_t y, std::uint32_t mask) -> std::expected<bool, std::string> {
        if (y > kLargest) return std::unexpected(std::string("World-object ground search exceeds signed coordinates."));
        auto hit = place_ballistic_body(view, request.x, static_cast<std::int32_t>(y), mask, body);
        if (!hit) return std::unexpected(query_failed(hit.error()));
        return *hit;
    };
    // Down one pixel at a time from `from` while above the limit row: the
    // last free row before the first overlapping one, or the last row above
    // the limit.
    auto settle = [&](std::int64_t from, std::uint32_t mask) -> std::expected<std::int64_t, std::string> {
        // The starting row itself is not tested; both callers have already found it free.
        std::int64_t row = from;
        // With a terrain height of 100, a body falling freely from row 98 moves to row 99 and
        // stops there, since row 100 is not above the limit.
        while (row + kOne < limit) {
            auto hit = test(row + kOne, mask);
            if (!hit) return std::unexpected(std::move(hit.error()));
            if (*hit) break;
            row += kOne;
        }
        return row;
    };

    // Drums use this answer to choose a fallback position. A failed query ends the construction of
    // either kind.
    auto in_terrain = test(request.y, kTerrainClassMask);
    if (!in_terrain) return std::unexpected(std::move(in_terrain.error()));
    const bool mine = request.kind == 0;
    std::int32_t x = request.x;
    std::int64_t y = request.y;
    if (mine) {
        // A mine with something directly below it stays exactly at the requested row. Otherwise
        // that lower row is known to be free and the search can begin from it.
        auto below = test(static_cast<std::int64_t>(request.y) + kOne, kMineMask);
        if (!below) return std::unexpected(std::move(below.error()));
        if (!*below) {
            auto row = settle(static_cast<std::int64_t>(request.y) + kOne, kMineMask);
            if (!row) return std::unexpected(std::move(row.error()));
            y = *row;
        }
    } else {
        // A drum that starts inside terrain gets a fallback position in column 0, 1024 pixels
        // above the top row. It holds unless the kDrumMask test below finds the requested spot
        // free.
        if (*in_terrain) {
            x = 0;
            y = -1024 * kOne;
        }
        // A drum at or below the limit row, or one blocked at its start, is not settled and keeps
        // the position chosen so far.
        if (static_cast<std::int64_t>(request.y) < limit) {
            auto blocked = test(request.y, kDrumMask);
            if (!blocked) return std::unexpected(std::move(blocked.error()));
            if (!*blocked) {
                auto row = settle(request.y, kDrumMask);
                if (!row) return std::unexpected(std::move(row.error()));
                // The column is written together with the row because the fallback above may have
                // replaced it.
                x = request.x;
                y = *row;
            }
        }
    }

    MatchProjectile record;
    record.words.fill(0);
    record.state = 0;
    std::int32_t phase = 0;
    if (mine) {
        // Only mines are tilted to the ground. An empty slope leaves the phase at 0, and the mask
        // keeps the low 16 bits of a computed phase, so -1 would become 65535.
        auto slope = ground_slope(view, body, x, static_cast<std::int32_t>(y), 4);
        if (!slope) return std::unexpected(std::move(slope.error()));
        if (*slope) phase = sim::slope_phase(**slope) & 0xFFFF;
        record.set_body(
            initial_mine_body(x, static_cast<std::int32_t>(y), request.fuse_ms, start_.configuration.friction_percent));
        record.set(ow::kKind, world_kind::kMine);
        record.set(ow::kFuse, request.fuse_ms);
        record.mine = initial_mine_state(request.fuse_ms);
    } else {
        record.set_body(initial_drum_body(x, static_cast<std::int32_t>(y), start_.configuration.friction_percent));
        record.set(ow::kKind, world_kind::kOilDrum);
    }
    // The same number goes into the record key and the registry entity, which ties the queued task
    // to this record. The counter advances only after both have been written.
    const std::uint64_t order = world.appearance;
    // Later collision queries read an object's position from these two words, so they must match
    // the position given to the body.
    record.set(ow::kX, x);
    record.set(ow::kY, static_cast<std::int32_t>(y));
    record.set(ow::kPosePhase, phase);
    record.set_key(order);
    record.set_byte(ow::kSecondaryByte, 2);
    record.set_wide(ow::kOwner, UINT64_MAX);
    // The new record enters with the zero rank from its cleared words, and every live object moves
    // up by one: ranks 0 and 1 become 1 and 2. This runs before the record is stored, so the
    // newcomer is not raised too. lower_ranks_above makes the opposite move.
    for (auto& o : objects)
        if (o.live()) ++o.words[ow::kRank];
    if (index == objects.size()) objects.emplace_back();
    objects[index] = record;
    start_.initial_world_objects.push_back(TaskOperation::construct(
        RegistryEntity::projectile(static_cast<std::uint16_t>(index), order), ParentAddress{6, 0}, 1));
    world.appearance = order + 1;
    ++world.live_objects;
    return {};
}

// Unpacks four option bytes from one word, lowest byte first. For 0x01000A32 the crate chance is
// 0x32 = 50, the assist chance is 0x0A = 10, and special crates are on because the top byte is not
// zero.
void apply_crate_options(CrateState& crates, sim::InitialObjectsConfiguration options) {
    const auto byte = [&](unsigned i) { return static_cast<std::uint8_t>(options.word >> (8 * i)); };
    crates.crate_chance = byte(0);
    crates.assist_chance = byte(1);
    crates.health_value = byte(2);
    crates.assist_threshold = byte(2);
    crates.special_crates = byte(3) != 0;
}

// Sets up the crate options first, then places the generated objects, then the listed drums. Later
// bodies are tested against those already placed, so changing this order can change where they
// come to rest. The first error ends the work, and objects placed before it remain in start.
[[nodiscard]] std::expected<void, std::string> prepare_initial_world_objects(PreparedHotseatStart& start,
                                                                             const InitialWorldSettings& settings,
                                                                             sim::PlacementPool& pool,
                                                                             const WorldFootprints& footprints) {
    start.world.mine_deck = initial_mine_deck();
    apply_crate_options(start.crates, settings.configuration);
    start.crates.restrict_special = settings.restrict_special;
    InitialConstructionHost host(start, footprints);
    // Bound by reference, so random draws made during placement can advance the match's shared
    // state.
    auto& random = start.actors->shared[sim::shared_word::kMatchRandom];
    KX_TRY(sim::initial_world_objects(start.crates.rules, settings.listing, settings.restrict_special,
                                      settings.configuration, pool, random, host));
    for (const sim::InitialConstruction& drum : settings.oil_drums) {
        sim::InitialConstruction request = drum;
        // Forces the drum branch of construct_initial, whatever kind the listed entry carries.
        request.kind = 1;
        KX_TRY(host.construct_initial(request));
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
