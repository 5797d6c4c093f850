// The drop-point search, the rope line probe, object effects and the commit
// of staged rows.
#include "kx/client/hotseat_match/engine/core/world_services.hpp"

#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/launch_support.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::int32_t kDropStep = 8;
constexpr std::int32_t kLargestRow = 0x7FFF;  // the largest row a signed 16.16 word holds

// Shifts in unsigned arithmetic because the upward search in try_drop probes negative rows: -8
// becomes 0xFFF80000, which is -8.0 as a signed 16.16 word. Only the low 16 bits of a pixel value
// survive the shift.
std::int32_t fixed(std::int32_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16); }

enum class Attempt { Rejected, Accepted };

struct AttemptResult {
    Attempt attempt = Attempt::Rejected;
    DropPoint point;
};

[[nodiscard]] std::expected<bool, std::string> blocked(DropPointWorld& world, std::int32_t x, std::int32_t y) {
    auto r = world.body_blocked(fixed(x), fixed(y));
    if (!r) return std::unexpected("World-object construction query failed: " + r.error());
    return *r;
}

// Separates two kinds of failure: an error means a world query failed or the rows ran out and ends
// the whole search, while Rejected only means that this spot is unsuitable and the caller may draw
// another.
[[nodiscard]] std::expected<AttemptResult, std::string> try_drop(DropContext& context, bool on_ground, std::int32_t x,
                                                                 std::int32_t y) {
    DropPointWorld& world = context.world;
    auto start = blocked(world, x, y);
    if (!start) return std::unexpected(std::move(start.error()));
    if (*start) return AttemptResult{};

    // Down to the ground, 8 pixels at a time; reaching the water's margin first rejects.
    const auto water = static_cast<std::int32_t>(context.actors.shared[sim::shared_word::kWaterline]);
    std::int32_t ground = y;
    for (;;) {
        // Tested before each step, so a spot that starts within 64 rows of the water is rejected
        // too. With the waterline at 700 the limit is 636: a body free at 632 and blocked at 640
        // lands at 632, but one that is also free at 640 is rejected on the next pass.
        if (ground >= water - 64) return AttemptResult{};
        const std::int32_t next = ground + kDropStep;
        if (next > kLargestRow) return std::unexpected("World-object ground search exceeds signed coordinates.");
        auto below = blocked(world, x, next);
        if (!below) return std::unexpected(std::move(below.error()));
        // `ground` stays on the last free row, so the obstacle begins somewhere within the next 8
        // rows.
        if (*below) break;
        ground = next;
    }

    std::int32_t row = ground;
    if (!on_ground) {
        row = y;
        // Climbs while the body fits and stops at the ceiling. From row 100 under an open sky it
        // ends at -252, since one more step would pass -256.
        while (row - kDropStep >= -256) {
            auto above = blocked(world, x, row - kDropStep);
            if (!above) return std::unexpected(std::move(above.error()));
            if (*above) break;
            row -= kDropStep;
        }
        // Without the border the drop must come from the open sky.
        if (!context.border && row >= -128) return AttemptResult{};
    }
    // The clearance is that of the landing, where the body comes to rest,
    // even when it starts from the sky.
    if (const auto nearest = world.nearest_body_distance(fixed(x), fixed(ground)); nearest && *nearest < 64)
        return AttemptResult{};
    return AttemptResult{Attempt::Accepted, {x, row}};
}

}  // namespace

// Works on a local copy of the match random state and stores it on success and when all attempts
// are used up. A failed query returns without storing it. An empty result means that every attempt
// was rejected.
[[nodiscard]] std::expected<std::optional<DropPoint>, std::string> find_drop_point(DropContext& context,
                                                                                   bool on_ground) {
    std::uint32_t state = context.actors.shared[sim::shared_word::kMatchRandom];
    // The row modulus looks swapped against the border flag, but peers and
    // replays must draw the same rows, so it stays as the rules have it.
    const std::uint32_t rows = context.border ? 1920u : 480u;
    for (int attempt = 0; attempt < kDropAttempts; ++attempt) {
        // Column and row are both drawn before the world is probed, so the stored state depends
        // only on the number of attempts made.
        const std::uint16_t first = sim::lcg_first_low16(state);
        state = sim::lcg_double_advance(state);
        // Gives columns 32 to 1887; a draw of 2000 leaves 144 and so becomes column 176.
        const auto x = static_cast<std::int32_t>(32u + first % 1856u);
        const auto y = static_cast<std::int32_t>((state & 0xFFFFu) % rows);
        auto result = try_drop(context, on_ground, x, y);
        if (!result) return std::unexpected(std::move(result.error()));
        if (result->attempt == Attempt::Accepted) {
            context.actors.shared[sim::shared_word::kMatchRandom] = state;
            return result->point;
        }
    }
    context.actors.shared[sim::shared_word::kMatchRandom] = state;
    return std::nullopt;
}

// Returns the index of the first solid sample, with the start point as index 0. An empty result
// stands for a disabled probe, a count of zero or less, and a line that meets nothing solid.
[[nodiscard]] std::expected<std::optional<std::int32_t>, std::string> rope_line_probe(const RopeLineProbe& probe,
                                                                                      RopeProbeWorld& world) {
    if (!probe.enabled) return std::nullopt;
    std::uint32_t x = static_cast<std::uint32_t>(probe.x) << 16;
    std::uint32_t y = static_cast<std::uint32_t>(probe.y) << 16;
    for (std::int32_t i = 0; i < probe.count; ++i) {
        auto solid = world.solid(static_cast<std::int32_t>(x) >> 16, static_cast<std::int32_t>(y) >> 16);
        if (!solid) return std::unexpected(std::move(solid.error()));
        if (*solid) return i;
        // Positions build up as unsigned 16.16 words, so they wrap instead of overflowing, and the
        // fraction carries over between samples. From x 10 with a step of 0x8000 the sampled
        // columns are 10, 10, 11, 11.
        x += static_cast<std::uint32_t>(probe.step_x);
        y += static_cast<std::uint32_t>(probe.step_y);
    }
    return std::nullopt;
}

std::uint64_t world_object_entity_id(std::uint64_t object) { return entity_effect_identity(object); }

[[nodiscard]] std::expected<void, std::string> queue_object_effect(RequestJournal& journal, std::uint64_t object,
                                                                   std::uint64_t word_a, std::uint64_t word_b,
                                                                   const std::array<std::uint32_t, 5>& payload) {
    return push_unowned_entity_effect(journal, world_object_entity_id(object), word_a, word_b, payload, 17);
}

// All three size checks come before the assignment, so a mismatch leaves the target as it was.
[[nodiscard]] std::expected<void, std::string> commit_staged_rows(TerrainPlanes& target, TerrainPlanes&& staged) {
    // Moved out before the checks, so the caller must not go on using its staged planes even when
    // the commit fails.
    TerrainPlanes taken = std::move(staged);
    if (taken.width != target.width || taken.height != target.height ||
        taken.mask_bits.size() != target.mask_bits.size()) {
        sim::MaskError error{sim::MaskError::Kind::WrongStorageLength, target.mask_bits.size(), taken.mask_bits.size()};
        return std::unexpected(to_string(error));
    }
    target = std::move(taken);
    return {};
}

}  // namespace kx::client::hotseat_match::engine
