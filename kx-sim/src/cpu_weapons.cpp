// The computer player's weighted weapon pool and its weapon descriptors.
#include "kx/sim/cpu_weapons.hpp"

#include "kx/base/check.hpp"
#include "kx/sim/crate_candidates.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

WeaponWeightError invalid_weapon(std::uint8_t weapon) {
    return WeaponWeightError{WeaponWeightError::InvalidWeapon{weapon}};
}

// A stock of 1 to 19 gives 2 to 20; any other value, negatives included, gives 21. create() drops
// a stock of zero before calling this.
std::int32_t stock_factor(std::int32_t stock) { return (stock >= 1 && stock <= 19) ? stock + 1 : 21; }

std::int32_t required_cell(const CpuWeaponDescriptor& descriptor, std::uint32_t key, const char* name) {
    const auto cell = descriptor.word(key);
    KX_CHECK(cell.has_value(), name);
    return *cell;
}

}  // namespace

// Builds the pool in the order of the weapon list, keeping the first of any duplicates. One
// invalid number fails the whole call.
std::expected<CpuWeaponPool, WeaponWeightError> CpuWeaponPool::create(std::span<const std::uint8_t> weapons,
                                                                      const std::array<std::int32_t, 49>& stock,
                                                                      const std::array<std::int32_t, 49>& weights) {
    CpuWeaponPool pool;
    for (const std::uint8_t w : weapons) {
        // Must come before the lookups below, which use w as their index. A full pool skips
        // entries rather than ending the loop, so later numbers are still checked.
        if (w == 0 || w > kCpuMaxWeapon) return std::unexpected(invalid_weapon(w));
        if (stock[w] == 0 || pool.count >= kCpuPoolCapacity) continue;
        bool held = false;
        for (std::size_t i = 0; i < pool.count; ++i) held = held || pool.entries[i].weapon == w;
        if (held) continue;
        // Wrapping product, as the weights are plain 32-bit words.
        const auto weight = static_cast<std::int32_t>(static_cast<std::uint32_t>(weights[w]) *
                                                      static_cast<std::uint32_t>(stock_factor(stock[w])));
        // Drops weights that are zero, negative or wrapped to negative. A weight of 10 with a
        // stock of 3 is stored as 40, and with a stock of -1 as 210.
        if (weight <= 0) continue;
        pool.entries[pool.count++] = CpuPoolEntry{w, weight};
    }
    return pool;
}

// Draws one weapon by weight and removes it from the pool. The random state advances first, so an
// empty pool or an error uses up a draw too, but neither changes the pool.
std::expected<std::optional<std::uint8_t>, WeaponWeightError> CpuWeaponPool::take(std::uint32_t& random_state) {
    random_state = lcg_advance(random_state);
    const auto draw = static_cast<std::uint16_t>(draw::shifted(random_state) & 0xFFFFu);

    CrateCandidates candidates;
    for (std::size_t i = 0; i < count; ++i) {
        const CpuPoolEntry& entry = entries[i];
        if (entry.weight < 1) continue;
        if (entry.weapon == 0 || entry.weapon > kCpuMaxWeapon) return std::unexpected(invalid_weapon(entry.weapon));
        bool collected = false;
        for (std::size_t j = 0; j < candidates.count; ++j)
            collected = collected || candidates.entries[j].weapon == entry.weapon;
        if (!collected) candidates.push(CrateCandidate{1, entry.weapon, entry.weight});
    }
    auto picked = candidates.select(draw);
    if (!picked) return std::unexpected(picked.error());
    if (!*picked) return std::nullopt;

    const std::uint8_t weapon = (*picked)->weapon;
    std::size_t at = 0;
    while (at < count && entries[at].weapon != weapon) ++at;
    KX_CHECK(at < count, "picked CPU weapon is in its pool");
    // The last entry fills the gap, which changes the order. select() adds up weights in order, so
    // the order decides which weapon a later draw meets.
    entries[at] = entries[count - 1];
    entries[count - 1] = CpuPoolEntry{};
    --count;
    return weapon;
}

// Only the low 16 bits of the key count, so 0x10088 finds the cell of key 136. Keys and cells are
// parallel arrays, and the position in one is the index into the other.
std::optional<std::int32_t> CpuWeaponDescriptor::word(std::uint32_t key) const {
    const auto low = static_cast<std::uint16_t>(key & 0xFFFFu);
    for (std::size_t i = 0; i < kCpuDescriptorKeys.size(); ++i)
        if (kCpuDescriptorKeys[i] == low) return cells[i];
    return std::nullopt;
}

// An unknown key returns false and writes nothing.
bool CpuWeaponDescriptor::set(std::uint32_t key, std::int32_t value) {
    const auto low = static_cast<std::uint16_t>(key & 0xFFFFu);
    for (std::size_t i = 0; i < kCpuDescriptorKeys.size(); ++i) {
        if (kCpuDescriptorKeys[i] == low) {
            cells[i] = value;
            return true;
        }
    }
    return false;
}

// Returns extent and damage; each secondary key is its primary key plus 16. In mode 1 the child
// count and damage come in: damage 30 with 5 children of 20 gives extent 152 and damage 130, while
// another mode gives 76 and 30. The arithmetic is unsigned so that it wraps instead of
// overflowing.
std::pair<std::int32_t, std::int32_t> CpuWeaponDescriptor::blast(bool secondary) const {
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const auto s = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    const std::int32_t d = required_cell(*this, secondary ? 152 : 136, "CPU damage cell");
    const std::int32_t mode = required_cell(*this, secondary ? 292 : 276, "CPU damage cell");
    if (mode == 1) {
        const std::int32_t n = required_cell(*this, secondary ? 300 : 284, "CPU count cell");
        const std::int32_t c = required_cell(*this, secondary ? 332 : 316, "CPU child damage cell");
        return {s(4u * u(d) + 32u), s(u(d) + u(n) * u(c))};
    }
    return {s(2u * u(d) + 16u), d};
}

CpuBallisticSearch CpuWeaponDescriptor::ballistic_search(const CpuBallisticRequest& request) const {
    const auto cell = [&](std::uint32_t key) { return required_cell(*this, key, "CPU damage cell"); };
    const auto scale = [](std::int32_t value, std::int32_t percent) {
        // The percentage becomes a 16.16 factor, and both steps round down: 1000 at 33 percent
        // uses 21626 and gives 329, not 330.
        const std::int64_t factor = static_cast<std::int64_t>(percent) * 65536 / 100;
        return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * factor) >> 16);
    };
    CpuBallisticSearch search;
    search.first_scaled = scale(request.first, cell(176));
    search.second_scaled = scale(request.second, cell(184));
    std::tie(search.blast_extent, search.blast_damage) = blast(false);
    // A selectable timer wins over the flag in cell 124, and the fixed time is used when neither
    // applies. Only the middle case clears timer.
    if ((request.selectable_timer & 1u) != 0) {
        search.timer_start = 1 * kFixedOne;
        search.timer_end = 5 * kFixedOne;
        search.timer_step = kFixedOne;
        search.timer = true;
    } else if ((static_cast<std::uint32_t>(cell(124)) & (1u << 18)) != 0) {
        search.timer_start = 0x1999;
        search.timer_end = 3 * kFixedOne;
        search.timer_step = 0x6666;
        search.timer = false;
    } else {
        // Cell 192 holds thousandths, so 2500 becomes 163840, or 2.5 in fixed point. Start and end
        // are equal, which leaves a single value to try.
        const auto fixed = static_cast<std::int32_t>(static_cast<std::int64_t>(cell(192)) * 65536 / 1000);
        search.timer_start = fixed;
        search.timer_end = fixed;
        search.timer_step = kFixedOne;
        search.timer = true;
    }
    search.timer_copy = search.timer;
    search.child_offset = cell(276) == 1 ? -40 * kFixedOne : 8 * kFixedOne;
    // The last two bytes change places on purpose of the target layout: index 3 goes before index
    // 2.
    search.bytes = {request.bytes[0], request.bytes[1], request.bytes[3], request.bytes[2]};
    search.kind = cell(104) == 3 || cell(104) == 7;
    search.pass_through = request.pass_through;
    search.child_mode_2 = cell(276) == 2;
    search.cell_476 = cell(476) != 0;
    return search;
}

}  // namespace kx::sim
