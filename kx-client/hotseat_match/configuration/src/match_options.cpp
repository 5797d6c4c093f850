// The kelbo-count rule and the preview rules.
#include "kx/client/hotseat_match/configuration/match_options.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

// Indexed by team count minus 2. Full teams come to 16, 18, 16, 15 and 18, so no entry goes past a
// total of 18.
constexpr std::array<std::uint8_t, 5> kMaxPerTeam{8, 6, 4, 3, 3};  // for 2 to 6 teams
// Word 29, the highest one written below, starts at 7 + 4 * 29 = 123 and ends at 127.
constexpr std::size_t kMinimumRecordBytes = 127;

// Words are four bytes each and follow seven leading bytes, so word 19 starts at 83.
std::size_t word_offset(std::size_t word) { return 7 + 4 * word; }

}  // namespace

std::uint8_t SupportedMatchOptions::max_revivo_per_team(std::size_t team_count) {
    // The clamp keeps the index inside the table: a count of 1 gets the limit for two teams, and 9
    // the limit for six.
    return kMaxPerTeam[std::clamp<std::size_t>(team_count, 2, 6) - 2];
}

std::expected<void, std::string> SupportedMatchOptions::check_kelbo_counts(std::size_t team_count) const {
    const std::uint8_t maximum = max_revivo_per_team(team_count);
    bool ok = team_count >= 2 && team_count <= 6;
    // Stops at the first bad entry. Places past the team count must be exactly 0, so leftovers
    // from a larger selection are refused.
    for (std::size_t i = 0; ok && i < revivo_per_team.size(); ++i) {
        const std::uint8_t n = revivo_per_team[i];
        ok = i < team_count ? (n >= 1 && n <= maximum) : n == 0;
    }
    // The size_t start value makes the sum run in that type rather than in bytes.
    const std::size_t total = std::accumulate(revivo_per_team.begin(), revivo_per_team.end(), std::size_t{0});
    if (ok && total <= kMaxRevivoInAll) return {};
    return std::unexpected(
        fmt::format("For {} teams choose one through {} revivo each, at most 18 total.", team_count, maximum));
}

// Patches a copy of the front-end defaults and puts it through the same parse and validation as an
// imported scheme.
std::expected<PreviewRules, std::string> SupportedMatchOptions::preview_rules(std::uint16_t starting_health) {
    if (starting_health < 1 || starting_health > 200)
        return std::unexpected(std::string("Choose starting health between one and 200."));
    const auto defaults = formats::ImportedOptions::frontend_defaults();
    if (!defaults) return std::unexpected(to_string(defaults.error()));
    std::vector<std::uint8_t> bytes(defaults->bytes().begin(), defaults->bytes().end());
    const auto write = [&](std::size_t word, std::uint32_t value) -> std::expected<void, std::string> {
        const std::size_t at = word_offset(word);
        if (bytes.size() < kMinimumRecordBytes || at + 4 > bytes.size())
            return std::unexpected(fmt::format("The default option record has no word {}.", word));
        base::store_u32le(&bytes[at], value);
        return {};
    };
    for (std::size_t word : {4, 7, 13, 15, 16, 19, 23, 29}) KX_TRY(write(word, 0));
    KX_TRY(write(0, 30));
    KX_TRY(write(28, starting_health));

    auto parsed = formats::ImportedOptions::parse(bytes);
    if (!parsed) return std::unexpected(to_string(parsed.error()));
    if (auto rules = parsed->validated(); !rules) return std::unexpected(to_string(rules.error()));
    return PreviewRules(std::move(*parsed));
}

// Only the health varies; the rest is fixed text and must be kept in step with preview_rules.
std::string preview_rules_summary(std::uint16_t starting_health) {
    return fmt::format(
        "Preview rules selected: {} health, 60-second turns, calm wind, 30-minute round, no water rise or energy "
        "reduction.",
        starting_health);
}

}  // namespace kx::client::hotseat_match::configuration
