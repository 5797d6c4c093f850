// Weighted crate selection, the crate state and the initial mines.
#include "kx/sim/crate_rules.hpp"

#include <fmt/format.h>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// High bit of the configured fuse byte. When it is set the low seven bits are ignored; otherwise
// they are whole seconds.
constexpr std::uint8_t kRandomFuse = 0x80;
constexpr std::uint32_t kRandomFuseRange = 3000;
constexpr std::uint32_t kStartupTimerRange = 9000;

}  // namespace

// Lists weapons from 1 upwards, leaving out those with a negative sign or a weight below 1. A
// nonzero override only switches the weight to kOverrideCrateWeight; its own value is not used.
CrateCandidates ordinary_crate_candidates(const CrateSettingsView& settings) {
    CrateCandidates list;
    for (std::uint8_t w = 1; w < kCrateWeaponEntries; ++w) {
        if (settings.sign[w] < 0) continue;
        const std::int32_t weight =
            settings.use_overrides && settings.overrides[w] != 0 ? kOverrideCrateWeight : settings.weights[w];
        if (weight < 1) continue;
        bool listed = false;
        for (std::size_t i = 0; i < list.count; ++i) listed = listed || list.entries[i].weapon == w;
        if (!listed) list.push({1, w, weight});
    }
    return list;
}

// Weapon 0 comes first with the same weight as each special weapon, so with n specials listed it
// has one chance in n + 1.
CrateCandidates crate_weight_table(const WeaponTable& enabled, bool restrict) {
    CrateCandidates list;
    list.push({0, 0, 1});
    for (std::uint8_t w : kSpecialCrateWeapons)
        if (!restrict || enabled[w] != 0) list.push({1, w, 1});
    return list;
}

std::string to_string(const CrateSettingsFault& fault) {
    if (fault.unavailable) return "The crate settings are unavailable.";
    return fmt::format("Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable",
                       fault.setting_offset);
}

// Fills gaps in the listing with defaults: weight 0, which keeps a weapon out of the ordinary
// candidates, and quantity 1, or 5 for weapon 43. The flag defaults to 1 for weapons 35 and 43 and
// to 0 for the rest.
CrateTables read_crate_tables(const CrateSettingsListing& listing) {
    CrateTables tables;
    for (std::size_t w = 0; w < kCrateWeaponEntries; ++w) {
        tables.weight[w] = listing.weight[w].value_or(0);
        tables.quantity[w] = listing.quantity[w].value_or(w == 43 ? 5 : 1);
        tables.descriptor_flag[w] = listing.descriptor_flag[w].value_or(w == 35 || w == 43 ? 1 : 0);
    }
    return tables;
}

// Fixed layout: two halves of the word, two lengths, then 16 available and 16 dealt cards. Slots
// past a length become 0xFFFFFFFF, so leftover cards cannot make equal states differ. A card that
// is not present gives the same value, and only the lengths tell the two apart.
std::array<std::uint32_t, 36> ForcedCrateState::canonical_words() const {
    std::array<std::uint32_t, 36> words{};
    words[0] = static_cast<std::uint32_t>(word);
    words[1] = static_cast<std::uint32_t>(word >> 32);
    words[2] = bag.available_len;
    words[3] = bag.dealt_len;
    auto card_word = [](const SpecialCrateCard& card) { return card.present != 0 ? card.weapon : 0xFFFFFFFFu; };
    for (std::size_t i = 0; i < 16; ++i) {
        words[4 + i] = i < bag.available_len ? card_word(bag.available[i]) : 0xFFFFFFFFu;
        words[20 + i] = i < bag.dealt_len ? card_word(bag.dealt[i]) : 0xFFFFFFFFu;
    }
    return words;
}

// Rebuilds the bag, deck and timer but leaves state.tables alone. The bag opens with one card that
// is not present, followed by the permitted specials. The random state comes by value and is not
// advanced here.
void forced_crate_state_new(CrateRuleState& state, const WeaponTable& enabled, bool restrict,
                            std::uint32_t random_state, std::uint8_t booby_percentage) {
    SpecialCrateBag bag;
    std::size_t n = 0;
    bag.available[n++] = {0, 0};
    for (std::uint8_t w : kSpecialCrateWeapons)
        if (!restrict || enabled[w] != 0) bag.available[n++] = {1, w};
    bag.available_len = static_cast<std::uint8_t>(n);
    state.forced.bag = bag;
    state.forced.word = 0;
    state.booby_deck = booby_trap_deck(booby_percentage);
    state.health_bag = CrateHealthBag::fresh();
    state.direction_bag = CrateDirectionBag::fresh();
    // Gives -1 to -9000, which fits 16 bits: low bits of 9001 leave a remainder of 1 and a timer
    // of -2.
    state.startup_timer =
        static_cast<std::int16_t>(-1 - static_cast<std::int32_t>((random_state & 0xFFFFu) % kStartupTimerRange));
}

// Works on copies of the crate state, pool and random state and stores them only at the end, so an
// error leaves the caller's values unchanged. Objects the host has already constructed are not
// taken back.
[[nodiscard]] std::expected<void, std::string> initial_world_objects(
    CrateRuleState& crates, const std::expected<CrateSettingsListing, CrateSettingsFault>& settings, bool restrict,
    InitialObjectsConfiguration configuration, PlacementPool& pool, std::uint32_t& random_state,
    InitialHazardHost& host) {
    if (!settings) return std::unexpected(to_string(settings.error()));
    CrateRuleState built = crates;
    built.tables = read_crate_tables(*settings);
    forced_crate_state_new(built, built.tables.descriptor_flag, restrict, random_state,
                           configuration.booby_percentage());

    std::uint32_t random = random_state;
    PlacementPool remaining = pool;
    const std::uint8_t fuse = configuration.fuse();
    for (std::uint32_t m = 0; m < configuration.mines(); ++m) {
        // Advances before the pool is tested, so running out of places still uses one draw. Moving
        // this line would shift the random sequence that is handed back.
        random = lcg_advance(random);
        if (remaining.count() == 0) break;
        auto key = remaining.take(static_cast<std::uint16_t>((random >> 8) & 0xFFFFu));
        if (!key) return std::unexpected(debug_form(key.error()));
        std::int32_t fuse_ms = 0;
        if ((fuse & kRandomFuse) != 0) {
            // A random fuse takes a second draw per mine, giving 0 to 2999 ms, while a fixed one
            // takes none: a fuse byte of 5 is 5000 ms.
            random = lcg_advance(random);
            fuse_ms = static_cast<std::int32_t>(random % kRandomFuseRange);
        } else {
            fuse_ms = static_cast<std::int32_t>(fuse & 0x7Fu) * 1000;
        }
        const auto packed = static_cast<std::uint32_t>(*key);
        InitialConstruction request;
        // The key holds x in its high half and y in its low half, and both become 16.16 values.
        // 0x012C0064 stands for x = 300, y = 100.
        request.x = static_cast<std::int32_t>((packed >> 16) << 16);
        request.y = static_cast<std::int32_t>((packed & 0xFFFFu) << 16);
        // The configured flag turns the initial hazards into oil drums.
        request.marked = configuration.marker() != 0;
        request.kind = request.marked ? 1 : 0;
        request.fuse_ms = fuse_ms;
        if (auto built_mine = host.construct_initial(request); !built_mine) return built_mine;
    }
    crates = built;
    pool = remaining;
    random_state = random;
    return {};
}

}  // namespace kx::sim
