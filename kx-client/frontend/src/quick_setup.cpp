// The quick setup's two readings of the setup: team names and stockpiling.
#include "kx/client/frontend/quick_setup.hpp"

#include <algorithm>

#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::frontend {

namespace {
// Reads raw team records and option bytes for the quick setup, and answers unusable input with an
// empty name or false instead of an error.
constexpr std::size_t kStockpilingWord = 22;
}  // namespace

std::vector<std::string> selected_team_names(std::span<const std::vector<std::uint8_t>> records) {
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const std::vector<std::uint8_t>& record : records) {
        // A record that ends before its name still adds an empty string, so result i always
        // belongs to record i.
        if (record.size() <= team_library::kNameOffset) {
            names.emplace_back();
            continue;
        }
        const auto window = std::span(record).subspan(
            team_library::kNameOffset, std::min(team_library::kNameWindow, record.size() - team_library::kNameOffset));
        // Without a zero byte the name runs to the end of the window, which is already cut to the
        // record.
        const auto end = std::ranges::find(window, std::uint8_t{0});
        names.push_back(team_library::display_narrow(window.first(static_cast<std::size_t>(end - window.begin()))));
    }
    return names;
}

bool stockpiling_on(std::span<const std::uint8_t> option_bytes) {
    const auto rules = formats::RuleConfiguration::validate(option_bytes);
    if (!rules) return false;
    const std::optional<std::int32_t> value = rules->effective_value(kStockpilingWord);
    return value && *value == 1;
}

}  // namespace kx::client::frontend
