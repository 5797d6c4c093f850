// The starter setup's three steps: teams, rules, weapons.
#include "kx/client/setup/starter_setup.hpp"

#include <algorithm>
#include <array>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::desktop {

namespace {

namespace configuration = hotseat_match::configuration;

// The starter rules' preview preset is played at full health.
constexpr std::uint16_t kPreviewHealth = 100;
// What the roster gives each newly added team.
constexpr std::array<std::uint8_t, 6> kStarterKelbo{1, 1, 0, 0, 0, 0};

// A non-empty pool or one selector of zero or more is enough. Negative selectors count as no team,
// so a missing pool with selectors all below zero answers false and lets the starter teams in.
bool setup_has_teams(const setup::SetupView& shell) {
    const bool pool = shell.shell.team_pool && !shell.shell.team_pool->empty();
    return pool || std::ranges::any_of(shell.shell.team_selectors, [](std::int32_t s) { return s >= 0; });
}

// The checks come first and the shell's own fields last, so a pool that fails either check leaves
// the remembered teams and the kelbo counts as they were.
std::expected<void, std::string> import_starter_teams(setup::SetupView& shell) {
    const team_library::TeamLibrary starters = team_library::TeamLibrary::starter_teams();
    std::vector<std::uint8_t> pool = starters.pool_bytes();
    if (auto checked = team_import::TeamImport::from_bytes(pool); !checked)
        return std::unexpected(std::move(checked.error()));
    // From no teams at all, slots 0 and 1 are pointed at pool records 0 and 1; the other slots
    // keep the no-team value.
    team_import::TeamSelectors selection = team_import::kNoTeams;
    selection[0] = 0;
    selection[1] = 1;
    if (auto imported = shell.shell.import_teams(std::move(pool), selection); !imported) return imported;
    shell.frontend.setup.remembered_teams = selection;
    // The two teams need a kelbo each before Start accepts them.
    if (shell.match_options.revivo_per_team[0] == 0) shell.match_options.revivo_per_team = kStarterKelbo;
    return {};
}

// The option bytes are imported either way, but the match options are replaced only with
// `reset_rules`, so filling in missing rules keeps the counts already chosen.
std::expected<void, std::string> import_default_rules(setup::SetupView& shell, bool reset_rules) {
    const bool preview = shell.frontend.hub.rules_preset == 1;
    auto rules = default_option_rules(preview);
    if (!rules) return std::unexpected(std::move(rules.error()));
    if (auto imported = shell.shell.import_options(std::move(*rules)); !imported) return imported;
    shell.setup_notice = std::string(preview ? kPreviewPresetNotice : kFrontendDefaultsNotice);
    if (reset_rules) {
        // Every team fields one kelbo until the roster says otherwise.
        configuration::SupportedMatchOptions starter;
        starter.revivo_per_team = kStarterKelbo;
        shell.match_options = starter;
    }
    return {};
}

// Success means only that the worker accepted the job. The scheme arrives later, and
// `defaults_loading` marks the time between.
std::expected<void, std::string> start_starter_weapons(setup::SetupView& shell) {
    if (!shell.data_directory) return std::unexpected(std::string(kStarterNeedsData));
    if (auto started = shell.source_worker.weapons(shell.data_directory, std::string(kStarterWeaponScheme)); !started)
        return started;
    shell.note_job_started();
    shell.frontend.hub.defaults_loading = true;
    return {};
}

}  // namespace

// The frontend's default option rules, or the preview preset.
std::expected<std::vector<std::uint8_t>, std::string> default_option_rules(bool preview) {
    if (preview) {
        auto rules = configuration::SupportedMatchOptions::preview_rules(kPreviewHealth);
        if (!rules) return std::unexpected(std::move(rules.error()));
        // The bytes are copied out because `rules` ends with this block.
        return std::vector<std::uint8_t>(rules->bytes().begin(), rules->bytes().end());
    }
    auto defaults = formats::ImportedOptions::frontend_defaults();
    if (!defaults) return std::unexpected(formats::to_string(defaults.error()));
    return std::vector<std::uint8_t>(defaults->bytes().begin(), defaults->bytes().end());
}

// Each step runs only where its part is missing, or for the rules when a reset is asked. Nothing
// is rolled back: if the weapons step fails, the teams and rules imported before it stay.
std::expected<void, std::string> apply_starter_setup(setup::SetupView& shell, bool reset_rules) {
    // A team selection still pending counts as having teams, so the starter pair does not replace
    // it.
    if (!setup_has_teams(shell) && !shell.setup_selection_pending) {
        if (auto teams = import_starter_teams(shell); !teams) return teams;
    }
    if (reset_rules || !shell.shell.option_bytes) {
        if (auto rules = import_default_rules(shell, reset_rules); !rules) return rules;
    }
    if (!shell.frontend.hub.defaults_loaded) {
        if (auto weapons = start_starter_weapons(shell); !weapons) return weapons;
    }
    return {};
}

}  // namespace kx::client::desktop
