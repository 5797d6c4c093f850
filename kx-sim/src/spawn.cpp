// The spawn of the revivo and the pose-table rules.
#include "kx/sim/spawn.hpp"

#include "kx/sim/fixed_point.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and signed values survive in the unsigned
// words.
std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

[[nodiscard]] std::expected<PoseTable, MovementResourceError> build_pose_table(std::span<const PoseEntry> entries) {
    using E = MovementResourceError;
    // Must come before the loop, which writes table.entries by the same index.
    if (entries.size() > kMovementResourceCapacity) return std::unexpected(E{E::CapacityExceeded{entries.size()}});
    PoseTable table;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PoseEntry& e = entries[i];
        if (e.provider < 1 || e.provider > 1023) return std::unexpected(E{E::InvalidResource{i, e.provider}});
        if (e.loop > 1) return std::unexpected(E{E::InvalidLoopWord{i, e.loop}});
        // Compares with the earlier entries only, so the error names the later index first:
        // providers 5, 8, 5 fail with 2 and 0.
        for (std::size_t j = 0; j < i; ++j)
            if (entries[j].provider == e.provider) return std::unexpected(E{E::DuplicateResource{e.provider, i, j}});
        // The present word is set to 1 whatever the input holds, so callers must drop absent
        // entries themselves, as read_mobility_resources does.
        table.entries[i] = PoseEntry{1, e.provider, e.rate, e.loop, e.period};
    }
    table.count = entries.size();
    return table;
}

PoseTable pose_table_of(const PreparedControl& control) {
    PoseTable table;
    // Joins the halves that fill_controller splits. The high half is widened before the shift, or
    // its bits would be lost.
    table.count = static_cast<std::uint64_t>(control.resource_count_high) << 32 | control.resource_count_low;
    table.entries = control.resources;
    return table;
}

namespace spawn {
namespace {

[[nodiscard]] std::expected<std::uint32_t, SpawnFailure> spawn_pose(const PoseTable& table, std::int32_t health,
                                                                    std::size_t index, PoseEntry& found) {
    // Health 29 takes the wounded pose, 30 the healthy one.
    const std::uint32_t provider = health < 30 ? kSpawnPoseWounded : kSpawnPoseHealthy;
    // The count is capped because a table need not have come from build_pose_table, and a larger
    // count would read past the entries.
    const std::size_t count = table.count < table.entries.size() ? table.count : table.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if ((table.entries[i].present & 1u) != 0 && table.entries[i].provider == provider) {
            found = table.entries[i];
            return provider;
        }
    }
    return std::unexpected(SpawnFailure{3, index});
}

void fill_controller(PreparedControl& c, const StartPlacement& p, std::int32_t y, const PoseEntry& pose,
                     const SpawnParameters& parameters) {
    // Starts from a default control, so nothing the slot held before survives in words that are
    // not set below.
    c = PreparedControl{};
    c.resource_count_low = static_cast<std::uint32_t>(parameters.poses.count);
    c.resource_count_high = static_cast<std::uint32_t>(parameters.poses.count >> 32);
    c.resources = parameters.poses.entries;
    auto& w = c.movement.words;
    w[W::kMotionScale] = u(kFixedOne);
    w[W::kWalkStartX] = u(p.x);
    w[W::kJumpKind] = 1;
    w[W::kX] = u(p.x);
    w[W::kY] = u(y);
    w[W::kFootprintClass] = 9;
    w[W::kMode] = 101;
    w[W::kVelocityRetention] = u(kFixedOne);
    w[W::kIdentity1] = p.identity_1;
    w[W::kIdentity2] = p.identity_2;
    w[W::kGroundAnglePending] = 1;
    w[W::kSideRestitution] = 39321;
    w[W::kFloorRestitution] = 0;
    // Turns a percentage into a share of 65536. Multiplying first keeps the precision: 33 gives
    // 21626, whereas dividing first would give 0.
    w[W::kContactRetention] = parameters.contact_percent * 65536u / 100u;
    w[W::kNotAirborne] = 1;
    w[W::kFacing] = u(p.facing);
    w[W::kPhysicsOn] = 1;
    w[W::kSpinRadius] = u(16 * kFixedOne);
    w[W::kGravityShare] = u(kFixedOne);
    w[W::kMotionFlags] = 0xE46200;
    w[47] = 1;
    const PoseRecord record{0, pose.provider, pose.rate, pose.loop, pose.period};
    const std::uint32_t ring[5] = {record.phase, record.provider, record.rate, record.loop, record.period};
    // The starting pose fills the first five ring words in the order phase, provider, rate, loop,
    // period. It is also made the current pose, and both ring indices then start at 1.
    for (std::size_t k = 0; k < 5; ++k) w[W::kPoseRing + k] = ring[k];
    set_current_pose(c.movement, record);
    w[W::kWriteIndex] = 1;
    w[W::kReadIndex] = 1;
    c.jump_flag = parameters.jump_flag;
    c.walk_lock = parameters.walk_lock;
    c.fall_damage_factor = parameters.fall_damage_factor;
    c.binding_present = 1;
    c.binding.health = u(p.health);
    c.binding.damage_total = u(p.damage_total);
}

}  // namespace

// Places each present actor, drops it to its resting height and fills its slot, then sets the
// shared words. The first failure ends the whole spawn and the partly filled table is freed with
// its pointer. The first number in SpawnFailure tells the cause: 0 water level, 1 start position
// touching terrain, 2 failed contact query, 3 no matching pose, 4 differing fall damage factor.
[[nodiscard]] std::expected<std::unique_ptr<ActorTable>, SpawnFailure> initialize_movement(
    std::span<const StartPlacement, kActorSlots> placements, const std::array<std::uint32_t, 3>& random_block,
    const MovementTerrain& terrain, const SpawnParameters& parameters) {
    // The drop below takes its bottom from kStartWaterLevel and not from the parameter, so the two
    // must agree.
    if (parameters.water_level != kStartWaterLevel) return std::unexpected(SpawnFailure{0, 0});
    auto table = std::make_unique<ActorTable>();
    ActorTable::clear(*table);

    constexpr std::int32_t kBottom = kStartWaterLevel * kFixedOne;
    for (std::size_t i = 0; i < kActorSlots; ++i) {
        const StartPlacement& p = placements[i];
        // A placement marked 2 is skipped and its slot stays as clear left it.
        if (p.present == 2) continue;
        auto touching = terrain.contact(p.x, p.y);
        if (!touching) return std::unexpected(SpawnFailure{2, i});
        if (*touching) return std::unexpected(SpawnFailure{1, i});
        // The drop: one pixel lower while the footprint stays free, never
        // past the bottom row of the terrain.
        std::int32_t y = p.y;
        while (y < kBottom - kFixedOne) {
            const std::int32_t lower = y + kFixedOne;
            // Needed when y has a fraction of a pixel. At one and a half pixels above kBottom the
            // loop condition still holds, but the next step would end half a pixel above it, past
            // the last allowed row.
            if (lower > kBottom - kFixedOne) break;
            auto below = terrain.contact(p.x, lower);
            if (!below) return std::unexpected(SpawnFailure{2, i});
            if (*below) break;
            y = lower;
        }
        PoseEntry pose{};
        if (auto found = spawn_pose(parameters.poses, p.health, i, pose); !found) return std::unexpected(found.error());
        fill_controller(table->slots[i], p, y, pose, parameters);
    }

    for (const auto& slot : table->slots)
        if (!slot.empty() && slot.fall_damage_factor != parameters.fall_damage_factor)
            return std::unexpected(SpawnFailure{4, 0});

    auto& shared = table->shared;
    shared = {};
    shared[4] = 18;
    shared[5] = 18;
    shared[shared_word::kWaterline] = u(parameters.water_level);
    shared[shared_word::kWind] = u(parameters.wind);
    shared[shared_word::kRegistryForce] = u(parameters.gravity);
    // Packs four values into one word, the factor lowest: factor 1 with flag bytes 2, 3 and 4
    // gives 0x04030201. A factor above 255 would run into the first flag byte.
    shared[shared_word::kMatchFlags] = static_cast<std::uint32_t>(parameters.fall_damage_factor) |
                                       static_cast<std::uint32_t>(parameters.flag_bytes[0]) << 8 |
                                       static_cast<std::uint32_t>(parameters.flag_bytes[1]) << 16 |
                                       static_cast<std::uint32_t>(parameters.flag_bytes[2]) << 24;
    shared[shared_word::kRandomCarryA] = random_block[0];
    shared[shared_word::kEffectsRandom] = random_block[1];
    shared[shared_word::kMatchRandom] = random_block[2];
    return table;
}

}  // namespace spawn

[[nodiscard]] std::expected<void, std::string> read_mobility_resources(MobilityResources& resources,
                                                                       std::uint32_t profile, PoseTable& table) {
    // The base is prepared for each profile, even one that is then refused as unsupported. Profile
    // 30 needs nothing more.
    if (auto prepared = resources.prepare_base(profile); !prepared) return prepared;
    if (profile == 30) return {};
    std::uint32_t needed = 0;
    if (profile == 31) needed = 120;
    if (profile == 32) needed = 315;
    if (needed == 0) return std::unexpected("The selected mobility resource profile is unsupported.");

    const std::size_t count = table.count < table.entries.size() ? table.count : table.entries.size();
    // The extra place lets a full table take the new pose without writing past the end;
    // build_pose_table then refuses a count above the capacity.
    std::array<PoseEntry, kMovementResourceCapacity + 1> rebuilt{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if ((table.entries[i].present & 1u) == 0) continue;
        // The pose is already there, so the table is left as it is, gaps included, and nothing is
        // decoded.
        if (table.entries[i].provider == needed) return {};
        rebuilt[n++] = table.entries[i];
    }
    auto decoded = resources.decode_pose(needed);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    rebuilt[n++] = *decoded;
    // Checks the decoded pose by the same range, loop and duplicate rules as the others. The table
    // is replaced only after this succeeds, so an error leaves the caller's table intact. Absent
    // entries have been squeezed out by then, so later poses may move to lower indices.
    auto built = build_pose_table(std::span<const PoseEntry>(rebuilt.data(), n));
    if (!built) return std::unexpected(to_string(built.error()));
    table = *built;
    return {};
}

}  // namespace kx::sim
