// A hotseat setup that passes the setup check: `teams` teams of two revivo,
// the default option words, and a weapon scheme whose every word is 1 (so
// every team starts with every weapon the setup check admits). Tests edit
// the records, words, weapons and options before asking for the shell state
// and the selection. The match-preparation tests share it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::hotseat_match::configuration::testing {

struct Hotseat {
    std::vector<testkit::TeamRecordFields> records;
    std::array<std::int32_t, 32> words{};
    testkit::WepFile weapons;
    SupportedMatchOptions options;
    std::uint64_t option_identity = 11;
    std::uint64_t weapon_identity = 22;
    std::uint8_t friction = 96;
    std::optional<std::uint32_t> seed;
    bool with_option_scheme = true;

    explicit Hotseat(std::size_t teams = 2) {
        for (const auto& range : formats::kOptionWordRanges) words[range.word] = range.default_value;
        for (auto& row : weapons.rows) row.fill(1);
        for (std::size_t t = 0; t < teams; ++t) {
            testkit::TeamRecordFields team;
            team.team_name = "Team " + std::to_string(t + 1);
            team.speech_bank = "Bank " + std::to_string(t + 1);
            records.push_back(team);
            options.revivo_per_team[t] = 2;
        }
    }

    // The shell's state for this setup. Option words the rules refuse leave
    // the projection and the setup effects unset, as the shell would.
    ShellSetupState shell() const {
        ShellSetupState s;
        std::vector<ResolvedTeam> resolved;
        for (std::size_t t = 0; t < records.size(); ++t)
            resolved.push_back({testkit::write_team_record(records[t]), 1000 + t});
        s.team_pool = std::make_shared<ResolvedTeamImport>(std::move(resolved));
        const std::vector<std::uint8_t> options_bytes = testkit::optfile(words);
        const auto rules = formats::RuleConfiguration::validate(options_bytes);
        if (with_option_scheme) s.option_scheme = options_bytes;
        s.option_identity = option_identity;
        if (rules) s.option_projection = formats::OptionProjection::from_rules(*rules, friction);
        s.weapon_scheme = testkit::wepfile(weapons);
        s.weapon_identity = weapon_identity;
        const auto scheme = formats::WeaponSchemeWords::parse(*s.weapon_scheme);
        s.weapon_settings = formats::GameWeaponSettings::from_projection(formats::project_weapon_scheme(*scheme));
        // The shell's ammunition row: the scheme's stock, with Skip Go and
        // Surrender, which no scheme row names, unlimited.
        formats::StockRow stock = formats::weapon_scheme_base_stock(*scheme);
        stock[45] = stock[46] = formats::kUnlimitedStock;
        if (rules) s.setup_effects = SetupEffects{formats::SupportedSetupEffects::from_rules(*rules, {}, stock), false};
        return s;
    }

    SetupSelection selection() const {
        SetupSelection sel;
        sel.option_identity = option_identity;
        sel.weapon_identity = weapon_identity;
        for (std::size_t t = 0; t < records.size(); ++t) sel.teams.push_back({100 + t, t});
        sel.seed = seed;
        return sel;
    }

    [[nodiscard]] std::expected<CheckedHotseatSetup, std::string> check() const {
        return CheckedHotseatSetup::from_setup(shell(), selection(), options, friction);
    }
    std::string outcome() const {
        const auto r = check();
        return r ? "passed" : r.error();
    }
};

}  // namespace kx::client::hotseat_match::configuration::testing
