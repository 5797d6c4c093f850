// The starting order of a match.
#include "kx/client/hotseat_match/preparation/start_order.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

// Decides which team takes which runtime position and moves the setup's per-team rows to match.
// order_runtime_teams either keeps the identity order or picks a seed, shuffles with a small
// linear congruential generator and records seed, final state and starting index in the setup.
// Both branches end in move_team_rows, so the returned order and the setup agree. for_rematch
// builds the request that hands the series seed on, so a rematch with the same number of teams
// gets the same shuffle.
constexpr std::uint32_t kMultiplier = 214013;
constexpr std::uint32_t kIncrement = 2531011;
constexpr int kSwaps = 12;

// Advances x modulo 2^32 and reduces bits 16 to 30, since the low bits of such a generator repeat
// quickly. From x = 0 the state becomes 2531011, the upper part is 38, and n = 4 gives 2. n must
// not be zero.
std::uint32_t draw(std::uint32_t& x, std::size_t n) {
    x = x * kMultiplier + kIncrement;
    return ((x >> 16) & 0x7FFF) % static_cast<std::uint32_t>(n);
}

// Moves every row the checked setup keeps per team from selected index s to
// runtime position l.
void move_team_rows(configuration::CheckedHotseatSetup& setup, const RuntimeTeamOrder& order) {
    // Rows are read from a copy because writing in place would destroy rows still needed: with
    // selected {1, 0}, position 1 wants the old row 0 after position 0 has replaced it.
    const auto old = setup;
    for (std::size_t l = 0; l < order.count; ++l) {
        const std::size_t s = order.selected[l];
        setup.teams[l] = old.teams[s];
        // The team number belongs to the position, counted from 1, and does not travel with the
        // row.
        setup.teams[l].raw_team = static_cast<std::uint8_t>(l + 1);
        setup.roster.count[l] = old.roster.count[s];
        setup.roster.health[l] = old.roster.health[s];
        setup.initial_inventory[l] = old.initial_inventory[s];
        if (setup.cpu) {
            setup.cpu->raw[l] = old.cpu->raw[s];
            setup.cpu->team[l] = old.cpu->team[s];
        }
        for (std::size_t w = 0; w < setup.weapons.size(); ++w) setup.weapons[w].ammo[l] = old.weapons[w].ammo[s];
    }
}

}  // namespace

StartOrderRequest for_rematch(const RoundSeriesView& series, bool keep_starter) {
    const auto ended = static_cast<std::uint64_t>(std::ranges::count(series.round_states, 1u));
    // At least 1, so the modulo below is defined for an empty series. With 3 teams and 2 states
    // equal to 1, the index is 0, or 2 when the starter is kept.
    const std::uint64_t teams = std::max<std::uint64_t>(series.team_count, 1);
    return {series.seed, static_cast<std::uint8_t>((ended + (keep_starter ? 0 : 1)) % teams)};
}

RuntimeTeamOrder shuffle_team_order(std::uint32_t seed, std::size_t count, std::uint32_t* final_state) {
    RuntimeTeamOrder order;
    order.count = count;
    for (std::size_t i = 0; i < count; ++i) order.selected[i] = static_cast<std::uint8_t>(i);
    std::uint32_t x = seed;
    for (int k = 0; k < kSwaps; ++k) {
        // Both draws happen even when the indices turn out equal, so the final state is 24 steps
        // past the seed whatever the count.
        const std::uint32_t i = draw(x, count);
        const std::uint32_t j = draw(x, count);
        if (i != j) std::swap(order.selected[i], order.selected[j]);
    }
    if (final_state) *final_state = x;
    return order;
}

[[nodiscard]] std::expected<RuntimeTeamOrder, std::string> order_runtime_teams(
    configuration::CheckedHotseatSetup& setup, const std::optional<StartOrderRequest>& request,
    std::optional<std::uint32_t> selection_seed, std::uint32_t fallback_seed) {
    const std::size_t n = setup.teams.size();
    RuntimeTeamOrder order;
    order.count = std::min<std::size_t>(n, order.selected.size());
    for (std::size_t i = 0; i < order.count; ++i) order.selected[i] = static_cast<std::uint8_t>(i);
    if (setup.start_order.explicit_first_team == 0) {
        const std::uint8_t starting = request ? request->starting_team : 0;
        // Also catches an empty roster, as 0 >= 0. The refusals here come before the first write
        // to setup, so a failure leaves it unchanged.
        if (starting >= n)
            return std::unexpected(std::string("The retained starting-team index exceeds the registered roster."));
        if (n < 2 || n > 6)
            return std::unexpected(
                fmt::format("The frontend roster order is unavailable: {}",
                            base::DebugForm::record("RosterCountError").field("actual", n).finish()));
        const std::uint32_t seed = request ? request->order_seed : selection_seed.value_or(fallback_seed);
        std::uint32_t state = 0;
        order = shuffle_team_order(seed, n, &state);
        setup.start_order.frontend_seed = seed;
        setup.start_order.frontend_state = state;
        setup.start_order.starting_index = starting;
        // A team number counted from 1, naming the position before the starter: start index 2
        // gives 2, and index 0 wraps round to n.
        setup.previous_team = starting != 0 ? starting : static_cast<std::uint8_t>(n);
    }
    move_team_rows(setup, order);
    return order;
}

}  // namespace kx::client::hotseat_match::preparation
