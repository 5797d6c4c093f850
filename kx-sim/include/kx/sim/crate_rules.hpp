// The rule side of crates and of the match's initial world objects: the
// weighted choice of a crate's weapon, the crate state built at match start
// (its special-weapon bag, booby-trap deck, health and direction bags and its
// canonical words) and the placement of the initial mines through the
// engine's initial-hazard host. Weapons are numbered 1..48 (0 no weapon);
// per-weapon tables have 49 entries indexed by weapon number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "kx/sim/crate_candidates.hpp"
#include "kx/sim/roster.hpp"
#include "kx/sim/rule_errors.hpp"
#include "kx/sim/shuffle_bags.hpp"

namespace kx::sim {

inline constexpr std::size_t kCrateWeaponEntries = 49;
using WeaponTable = std::array<std::int32_t, kCrateWeaponEntries>;

// The weapons a special crate may hold, ascending.
inline constexpr std::array<std::uint8_t, 8> kSpecialCrateWeapons{35, 36, 39, 40, 43, 44, 47, 48};

// The per-weapon settings the ordinary crate candidates are built from.
struct CrateSettingsView {
    std::array<std::int8_t, kCrateWeaponEntries> sign{};  // a negative sign byte leaves the weapon out
    WeaponTable weights{};
    std::array<std::uint8_t, kCrateWeaponEntries> overrides{};
    bool use_overrides = false;
};

// The ordinary candidates: weapons 1..48 in order, each once, with a weight
// of at least 1 (400 for an overridden weapon when overrides are used).
inline constexpr std::int32_t kOverrideCrateWeight = 400;
CrateCandidates ordinary_crate_candidates(const CrateSettingsView& settings);

// The special candidates: the plain entry (0, 0, 1), then each special
// weapon with weight 1, only the enabled ones (`enabled[w]` non-zero) when
// `restrict` is set.
CrateCandidates crate_weight_table(const WeaponTable& enabled, bool restrict);

// The three per-weapon crate tables of the weapon settings.
struct CrateTables {
    WeaponTable weight{};
    WeaponTable quantity{};
    WeaponTable descriptor_flag{};  // field 0x4C of the weapon's descriptor
    bool operator==(const CrateTables&) const = default;
};

// The crate values the weapon settings list, each entry absent when the
// settings do not list the weapon.
struct CrateSettingsListing {
    std::array<std::optional<std::int32_t>, kCrateWeaponEntries> weight{};
    std::array<std::optional<std::int32_t>, kCrateWeaponEntries> quantity{};
    std::array<std::optional<std::int32_t>, kCrateWeaponEntries> descriptor_flag{};
};

// Why the weapon settings offer no crate tables.
struct CrateSettingsFault {
    bool unavailable = false;          // the crate settings are unavailable
    std::uint32_t setting_offset = 0;  // otherwise: the GAME offset of a setting that divides by zero
};
std::string to_string(const CrateSettingsFault& fault);

// The listed values with the defaults for the rest: weight 0, quantity 5 for
// weapon 43 and 1 otherwise, descriptor flag 1 for weapons 35 and 43.
CrateTables read_crate_tables(const CrateSettingsListing& listing);

struct ForcedCrateState {
    std::uint64_t word = 0;
    SpecialCrateBag bag;
    bool operator==(const ForcedCrateState&) const = default;

    // Words 0, 1 the 64-bit word (low half first), 2 and 3 the bag's lengths,
    // 4..35 its 32 card slots (16 available, then 16 dealt): a present card's
    // weapon, 0xFFFFFFFF for an absent card and every unused slot.
    std::array<std::uint32_t, 36> canonical_words() const;
};

// The crate state of a match, built once at match start.
// Until the match start fills it, it holds fresh bags and a deck of no traps.
struct CrateRuleState {
    std::int16_t startup_timer = 0;
    CrateHealthBag health_bag = CrateHealthBag::fresh();
    ShuffleBag16 booby_deck = booby_trap_deck(0);
    CrateDirectionBag direction_bag = CrateDirectionBag::fresh();
    ForcedCrateState forced;
    std::uint16_t after_forced = 1;
    CrateTables tables;
    bool operator==(const CrateRuleState&) const = default;
};

// Fills the bags and the start-up timer of `state` (−1 − (low 16 bits of the
// random state mod 9000)); the special bag holds the plain card and the
// special weapons, only those whose `enabled` entry is non-zero when
// `restrict` is set. The random state is read, not advanced.
void forced_crate_state_new(CrateRuleState& state, const WeaponTable& enabled, bool restrict,
                            std::uint32_t random_state, std::uint8_t booby_percentage);

// The initial world objects configuration: bytes 4..7 of its 64-bit word.
struct InitialObjectsConfiguration {
    std::uint64_t word = 0;
    std::uint8_t mines() const { return static_cast<std::uint8_t>(word >> 32); }
    std::uint8_t fuse() const { return static_cast<std::uint8_t>(word >> 40); }  // bits 0..6 seconds, bit 7 random
    // Non-zero: the initial hazards are oil drums instead of mines.
    std::uint8_t marker() const { return static_cast<std::uint8_t>(word >> 48); }
    std::uint8_t booby_percentage() const { return static_cast<std::uint8_t>(word >> 56); }
};

// One object the engine settles on the ground at match start.
struct InitialConstruction {
    std::int32_t x = 0;     // 16.16
    std::int32_t y = 0;     // 16.16
    std::uint8_t kind = 0;  // 0 mine, 1 oil drum
    std::int32_t fuse_ms = 0;
    bool marked = false;  // the configured flag of the initial-hazard host: the object is a drum
};

class InitialHazardHost {
public:
    virtual ~InitialHazardHost() = default;
    [[nodiscard]] virtual std::expected<void, std::string> construct_initial(const InitialConstruction& request) = 0;
};

// Reads the crate tables, builds the crate state and places the initial
// mines (oil drums with the configured flag) from the placement pool, one
// draw per object (and one more per placed object with a random fuse). On success the advanced random state is stored
// back; on failure `crates` and `random_state` are left as they were.
[[nodiscard]] std::expected<void, std::string> initial_world_objects(
    CrateRuleState& crates, const std::expected<CrateSettingsListing, CrateSettingsFault>& settings, bool restrict,
    InitialObjectsConfiguration configuration, PlacementPool& pool, std::uint32_t& random_state,
    InitialHazardHost& host);

}  // namespace kx::sim
