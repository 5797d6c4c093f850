// The supply preview of the between-rounds pages: for each selected team the
// weapon counts it starts the next round with and, when the series' last
// round was played with this very setup, the counts it carried out of that
// round; beside them the supply rules of the current options. Reads the
// shell and changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/app/round_series.hpp"

namespace kx::client::shell {
class Shell;
}

namespace kx::client::results {

inline constexpr std::string_view kSupplySlotMismatch = "The supply preview does not match the selected team slots.";
inline constexpr std::string_view kSupplyTeamMissing = "The completed supplies are missing a selected team.";

struct TeamSupply {
    std::string name;
    app::TeamId team;
    std::size_t slot = 0;  // physical slot, 0 to 5
    app::InventoryRow starting{};
    std::optional<app::InventoryRow> carried;  // with a matching last round
    friend bool operator==(const TeamSupply&, const TeamSupply&) = default;
};

struct SupplyPreview {
    std::optional<app::SessionId> last_round;
    std::vector<TeamSupply> teams;  // in the setup's team order
    // The setup effects' option and weapon scheme identities, passed through.
    std::array<std::uint64_t, 2> setup_values{};
    bool stockpiling = false;  // options rule 22
    bool next_round_possible = false;
    bool secret_weapons = false;               // options rule 27
    std::uint8_t crate_chance = 0;             // options rule 23
    std::uint8_t intelligent_crates = 0;       // options rule 24
    std::uint8_t crate_health_difference = 0;  // options rule 25
    friend bool operator==(const SupplyPreview&, const SupplyPreview&) = default;
};

namespace stockpiling {

// None while the setup lacks options, effects or teams; otherwise the
// preview, or the text the page shows in its place.
[[nodiscard]] std::expected<std::optional<SupplyPreview>, std::string> supplies(const shell::Shell& shell);

}  // namespace stockpiling
}  // namespace kx::client::results
