// The match options a local hotseat setup chooses beside its teams and
// schemes, with the per-team kelbo limits that every setup page and the setup
// check share, and the option rules of the setup and scheme pages' previews.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/formats/option_rules.hpp"

namespace kx::client::hotseat_match::configuration {

inline constexpr std::size_t kMaxRevivoInAll = 18;

// Option rules of a preview match; owns the option bytes they read.
class PreviewRules {
public:
    explicit PreviewRules(formats::ImportedOptions options) : options_(std::move(options)) {}
    formats::RuleConfiguration rules() const { return *options_.validated(); }
    formats::Bytes bytes() const { return options_.bytes(); }

private:
    formats::ImportedOptions options_;  // validated when made
};

struct SupportedMatchOptions {
    std::array<std::uint8_t, 6> revivo_per_team{};  // setup order; 0 past the team count
    std::uint8_t first_team = 0;                    // 0 the original start order, else a 1-based team
    std::uint8_t gravity_percent = 100;
    std::uint8_t fuse_seconds = 3;  // 1 to 5

    // The revivo each team may field, 1 to this, for a team count clamped
    // into 2..6.
    static std::uint8_t max_revivo_per_team(std::size_t team_count);
    [[nodiscard]] std::expected<void, std::string> check_kelbo_counts(std::size_t team_count) const;
    // The frontend's default rules with a calm, 30-minute round, no water
    // rise or energy reduction, and this starting health (1 to 200).
    [[nodiscard]] static std::expected<PreviewRules, std::string> preview_rules(std::uint16_t starting_health);

    friend bool operator==(const SupportedMatchOptions&, const SupportedMatchOptions&) = default;
};

// What a setup page says of the preview rules.
std::string preview_rules_summary(std::uint16_t starting_health);

}  // namespace kx::client::hotseat_match::configuration
