// Start placement draws exactly one random value per kelbo so that every
// machine places the same teams in the same spots from the same seed.
#include "kx/sim/roster.hpp"

#include "kx/base/check.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Checks a team configuration, gives each kelbo a start position drawn from a pool of distinct
// keys, and keeps the result as a roster. place_roster validates first and then advances the
// random state once per draw, in team and kelbo order, so that order is part of the outcome. A
// roster can also be rebuilt from the actor table, and searched for a team's next living kelbo.
// Entries sit at (team - 1) * kKelboPerTeam + kelbo - 1, with both numbers counted from 1.
constexpr std::uint8_t max_revivo_per_team(std::size_t teams) {
    switch (teams) {
        // No full line-up exceeds the total of 18 checked in place_roster: 2 * 8, 3 * 6, 4 * 4, 5
        // * 3 and 6 * 3 give 16, 18, 16, 15 and 18.
        case 2: return 8;
        case 3: return 6;
        case 4: return 4;
        default: return 3;  // 5 or 6 teams
    }
}

constexpr std::int32_t kRightmostFacingRight = 0x3BFFFFF;  // 959 whole pixels and its fraction

}  // namespace

// Counting stops at the first empty team, so a team behind a gap is not counted.
std::size_t Roster::teams_in_play() const {
    std::size_t n = 0;
    while (n < kTeams && kelbo_counts[n] != 0) ++n;
    return n;
}

std::optional<std::uint8_t> Roster::next_living_kelbo(std::uint8_t team, std::uint8_t previous) const {
    if (team < 1 || team > kTeams) return std::nullopt;
    const std::uint8_t count = kelbo_counts[team - 1];
    // A previous number beyond the team's count yields nothing rather than wrapping.
    if (count == 0 || count < previous) return std::nullopt;
    // Starts after previous and wraps around, with previous itself as the last candidate. For
    // count 3 and previous 2 the order is 3, 1, 2.
    for (std::uint8_t i = 1; i <= count; ++i) {
        // Computed on the byte sum, as the rules define it, so previous 0 starts at kelbo 1.
        const auto m = static_cast<std::uint8_t>(static_cast<std::uint8_t>(previous - 1u + i) % count);
        const RosterEntry& entry = entries[(team - 1u) * kKelboPerTeam + m];
        if (entry.occupancy == occupancy::kOccupied && entry.health >= 1) return static_cast<std::uint8_t>(m + 1);
    }
    return std::nullopt;
}

// Refuses the whole list on a repeated key, since two kelbos could otherwise draw the same spot.
// The keys keep their given order, which matters because take picks by position.
std::expected<PlacementPool, PlacementError> PlacementPool::create(std::span<const std::int32_t> keys) {
    if (keys.size() > kCapacity) return std::unexpected(PlacementError{PlacementError::TooManyKeys{keys.size()}});
    for (std::size_t i = 1; i < keys.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (keys[j] == keys[i]) return std::unexpected(PlacementError{PlacementError::DuplicateKey{keys[i]}});
        }
    }
    PlacementPool pool;
    for (std::size_t i = 0; i < keys.size(); ++i) pool.keys_[i] = keys[i];
    pool.count_ = keys.size();
    return pool;
}

std::expected<std::int32_t, PlacementError> PlacementPool::take(std::uint16_t draw) {
    if (count_ == 0) return std::unexpected(PlacementError{PlacementError::Empty{}});
    std::size_t index = count_ - 1;
    for (std::size_t i = 0; i < count_; ++i) {
        // Splits the 16-bit range evenly over the remaining keys. With four left the thresholds
        // are 16384, 32768, 49152 and 65536, so a draw of 20000 picks index 1. The last threshold
        // lies above any draw.
        const std::uint64_t threshold = (static_cast<std::uint64_t>(i) + 1) * 65536u / count_;
        if (draw < threshold) {
            index = i;
            break;
        }
    }
    const std::int32_t key = keys_[index];
    // The last key fills the hole, which changes the order that later draws see: taking the second
    // of A, B, C, D leaves A, D, C.
    keys_[index] = keys_[count_ - 1];
    keys_[count_ - 1] = 0;
    --count_;
    return key;
}

// Up to the first draw neither the pool nor random_state is touched, so a rejected configuration
// costs no random values.
[[nodiscard]] std::expected<Roster, RosterError> place_roster(const RosterConfiguration& configuration,
                                                              PlacementPool& pool, std::uint32_t& random_state) {
    const auto& counts = configuration.counts;
    if (counts[0] == 0) return std::unexpected(RosterError{RosterError::InvalidTeamCount{0}});
    if (counts[1] == 0) return std::unexpected(RosterError{RosterError::InvalidTeamCount{1}});
    std::size_t teams = 0;
    while (teams < kTeams && counts[teams] != 0) ++teams;

    std::size_t total = 0;
    for (auto c : counts) total += c;
    if (total > 18) return std::unexpected(RosterError{RosterError::TooManyRevivo{total}});

    const std::uint8_t maximum = max_revivo_per_team(teams);
    for (std::size_t j = 0; j < kTeams; ++j) {
        const std::uint8_t count = counts[j];
        const auto team = static_cast<std::uint8_t>(j + 1);
        // Teams must be filled without a gap: counts 2, 2, 0, 1 give two teams in play, and team 4
        // is then rejected for its count of 1.
        const bool valid = j < teams ? (count >= 1 && count <= maximum) : count == 0;
        if (!valid) return std::unexpected(RosterError{RosterError::InvalidCount{team, count}});
        for (std::uint8_t k = 0; k < count; ++k) {
            const std::uint16_t health = configuration.health[j][k];
            if (health < 1 || health > 200) {
                return std::unexpected(
                    RosterError{RosterError::InvalidHealth{team, static_cast<std::uint8_t>(k + 1), health}});
            }
        }
    }
    if (pool.count() < total) return std::unexpected(RosterError{RosterError::MissingPlacements{}});

    Roster roster;
    roster.kelbo_counts = counts;
    for (std::size_t j = 0; j < kTeams; ++j) {
        for (std::uint8_t k = 0; k < counts[j]; ++k) {
            random_state = lcg_advance(random_state);
            // The draw uses bits 8 to 23 of the state, not its lowest byte.
            const auto key = pool.take(static_cast<std::uint16_t>((random_state >> 8) & 0xFFFFu));
            if (!key) return std::unexpected(RosterError{RosterError::Placement{key.error()}});
            const auto packed = static_cast<std::uint32_t>(*key);
            RosterEntry& entry = roster.entries[j * kKelboPerTeam + k];
            // A key packs whole pixels, x in the high half and y in the low half. 0x01F40064 is x
            // 500 and y 100, stored as 0x01F40000 and 0x00640000.
            entry.x = static_cast<std::int32_t>((packed >> 16) << 16);
            entry.y = static_cast<std::int32_t>((packed & 0xFFFFu) << 16);
            entry.health = configuration.health[j][k];
            entry.damage_total = 0;
            // Kelbos in the left half face right and the others left; x = 960 is the first that
            // faces left.
            entry.facing = entry.x <= kRightmostFacingRight ? 1 : -1;
            entry.team = static_cast<std::uint8_t>(j + 1);
            entry.kelbo = static_cast<std::uint8_t>(k + 1);
            entry.occupancy = occupancy::kOccupied;
        }
    }
    return roster;
}

// The table slot doubles as the roster index, so team and kelbo follow from it alone: slot
// kKelboPerTeam + 1 is team 2, kelbo 2. Slots without an actor keep a default entry.
Roster roster_snapshot(const ActorTable& table, const std::array<std::uint8_t, kTeams>& kelbo_counts) {
    Roster roster;
    roster.kelbo_counts = kelbo_counts;
    for (std::size_t s = 0; s < kActorSlots; ++s) {
        const PreparedControl& control = table.slots[s];
        if (control.empty()) continue;
        // The health and damage read below live in the binding, which counts only when bit 0 is
        // set.
        KX_CHECK((control.binding_present & 1u) != 0, "match actors have bound health");
        const auto& words = control.movement.words;
        RosterEntry& entry = roster.entries[s];
        entry.x = static_cast<std::int32_t>(words[KelboMovementWords::kX]);
        entry.y = static_cast<std::int32_t>(words[KelboMovementWords::kY]);
        entry.health = static_cast<std::int32_t>(control.binding.health);
        entry.damage_total = static_cast<std::int32_t>(control.binding.damage_total);
        entry.facing = static_cast<std::int32_t>(words[KelboMovementWords::kFacing]);
        entry.team = static_cast<std::uint8_t>(s / kKelboPerTeam + 1);
        entry.kelbo = static_cast<std::uint8_t>(s % kKelboPerTeam + 1);
        entry.occupancy = occupancy::kOccupied;
    }
    return roster;
}

}  // namespace kx::sim
