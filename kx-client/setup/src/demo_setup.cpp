// The demonstration's setup, step by step on a copy, and the Quick Game
// landscape's generation start.
#include "kx/client/setup/demo_setup.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/client/setup/match_seed.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_work/setup_terrain.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::desktop {

namespace {

using terrain_editor::frontend_random_draw;

constexpr std::array<std::uint16_t, 2> kDemoTeamNames{178, 183};
// Ids run on from these, so the first team's kelbos use 179 to 182 and the second team's 184 to
// 187, each block directly after its team's own name id.
constexpr std::array<std::uint16_t, 2> kDemoKelboNames{179, 184};  // the first of four each
constexpr std::int32_t kDemoDifficulty = 100;
// Two generator steps a round, so a shuffle moves the state on by 22 steps.
constexpr int kShuffleRounds = 11;
constexpr std::uint8_t kDemoKelbo = 4;

// Four steps of the frontend generator in one: state × 214013⁴ + … (mod 2^32).
std::uint32_t four_steps(std::uint32_t state) { return 159719620u - state * 570470319u; }

// The unsigned wrap is the generator's modulus, so the arithmetic must stay 32 bits wide. A state
// of 1 gives 214013 + 2531011 = 2745024.
std::uint32_t step(std::uint32_t state) { return state * 214013u + 2531011u; }

// A text of the loaded language data, when it has one.
std::optional<std::string> language_text(const DemoSetupView& shell, std::uint16_t id) {
    const auto& document = shell.frontend.panel.language;
    if (!document) return std::nullopt;
    const auto it = document->catalog.strings.find(id);
    // An empty text counts as missing, so the callers' value_or puts in the fallback name instead
    // of leaving a blank one.
    if (it == document->catalog.strings.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// The two computer teams, made with the team editor.
std::expected<std::vector<std::uint8_t>, std::string> demo_team_pool(const DemoSetupView& shell) {
    // Starting from an empty library keeps the user's saved teams out of the pool: it holds just
    // the two teams made here, which build_demo_match_setup selects as 0 and 1.
    team_library::TeamEditor editor{team_library::TeamLibrary{}};
    for (std::size_t n = 0; n < 2; ++n) {
        const auto identity = editor.create();
        if (!identity) return std::unexpected(identity.error());
        auto team = editor.working().team(*identity);
        if (!team) return std::unexpected(std::string("Choose a team first."));
        // Starting from the created record keeps the editor's values for every field that is not
        // set below.
        team_library::TeamFields fields = team_library::TeamFields::from_record((*team)->record);
        const std::string number = std::to_string(n + 1);
        fields.name = language_text(shell, kDemoTeamNames[n]).value_or("Demo CPU " + number);
        // Only the first four names come from the language data. A fifth for the first team would
        // look up 179 + 4 = 183, which is the second team's name, so later kelbos take the
        // numbered fallback.
        for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k) {
            const std::string fallback = "Kelbo " + std::to_string(k + 1);
            fields.kelbo_names[k] =
                k < 4 ? language_text(shell, static_cast<std::uint16_t>(kDemoKelboNames[n] + k)).value_or(fallback)
                      : fallback;
        }
        fields.speech_bank = "Default";
        fields.cpu_word = kDemoDifficulty;
        if (auto edited = editor.edit(*identity, fields); !edited) return std::unexpected(edited.error());
    }
    return editor.working().pool_bytes();
}

// The start order, shuffled from the launch seed; answers the last state.
std::uint32_t shuffle_start_order(team_import::TeamSelectors& slots, std::uint32_t seed) {
    std::uint32_t state = seed;
    for (int round = 0; round < kShuffleRounds; ++round) {
        // Both draws happen in every round, whether or not a swap follows, so the state returned
        // depends on the seed alone and not on the coins.
        const std::uint32_t a = state = step(state);
        const std::uint32_t b = state = step(state);
        // Bit 16 is the coin. From seed 1 the first round's states are 2745024 and 3357800067;
        // both have the bit set, so that round swaps nothing. After all rounds an odd number of
        // swaps leaves the order 1, 0 and an even number 0, 1.
        const bool coin_a = (a & 0x10000u) != 0;
        const bool coin_b = (b & 0x10000u) != 0;
        // With two entries, coins that differ select both of them.
        if (coin_a != coin_b) std::swap(slots[0], slots[1]);
    }
    return state;
}

}  // namespace

// Starts generating a new landscape in the background from the given clock word. The random states
// are advanced on local copies, and the frontend's is written back only once the job has started,
// so a refusal here leaves that stream where it was.
std::expected<void, std::string> prepare_quick_game_landscape(DemoSetupView& shell, std::uint32_t clock_word) {
    if (!setup_terrain_idle(shell.shell.page, shell.source_worker, shell.data_job_running, shell.match_preparing(),
                            shell.terrain))
        return std::unexpected(std::string(kQuickGameBusy));
    if (!shell.data_directory) return std::unexpected(std::string(kNoOriginalData));
    auto lists = terrain_folders(*shell.data_directory);
    if (!lists) return std::unexpected(std::move(lists.error()));
    // Both sizes are divisors in the theme and water picks below, so an empty list has to be
    // refused first.
    if (lists->themes.empty() || lists->waters.empty()) return std::unexpected(std::string(kNoQuickGameCatalogue));

    // The choices of the terrain in use are kept; the shape is new.
    TerrainDraft draft;
    // The page's draft is only the fallback: a terrain already adopted into the setup replaces
    // these settings, and its preference too when it has one.
    draft.settings = shell.terrain.draft;
    if (shell.terrain.setup_terrain) {
        draft.settings = shell.terrain.setup_terrain->settings;
        if (const auto preference = shell.terrain.setup_terrain->preference)
            draft.preference = static_cast<std::uint8_t>(*preference);
    }
    draft.settings.drawing_mode = false;
    std::uint32_t terrain_random = shell.terrain.random_state;
    // A preference above 2 is lowered to 2 before the cast, so an out-of-range byte never reaches
    // the generator.
    draft.settings = draft.settings.regenerated_with_preference(
        clock_word, static_cast<terrain_editor::GenerationPreference>(std::min<std::uint8_t>(draft.preference, 2)),
        terrain_random);
    // Derived after the regeneration because it must follow the cavern flag of the new settings,
    // not that of the old ones.
    draft.settings.border = draft.settings.cavern ? 1u : 0u;  // the roof the generated landscape stores
    std::uint32_t word = shell.frontend_random;
    // Theme first, then water, from one running state: exchanging the two lines would change both
    // picks for the same state. With 5 themes a draw of 12 picks index 2.
    draft.settings.theme = lists->themes[frontend_random_draw(word) % lists->themes.size()];
    draft.settings.water = lists->waters[frontend_random_draw(word) % lists->waters.size()];
    if (auto started =
            generate_terrain_from_code(shell.terrain_jobs(), std::move(draft), terrain_random, kQuickGamePreparing);
        !started)
        return started;
    shell.frontend_random = word;
    return {};
}

// Answers the seed of an automatic plan. Any decision that holds no plan is refused with
// kDemoNeedsAutomaticSeed.
std::expected<std::uint32_t, std::string> demo_launch_seed(const DemoSetupView& shell, std::string_view seed_text) {
    const bool entered = shell::parse_seed(seed_text).requested().has_value();
    auto decision = load_match_seed(shell.seed_store, entered, false);
    if (!decision) return std::unexpected(std::move(decision.error()));
    const auto* plan = std::get_if<MatchSeedPlan>(&*decision);
    if (plan == nullptr) return std::unexpected(std::string(kDemoNeedsAutomaticSeed));
    return plan->match_seed;
}

// Steps 1 to 9 change only local values and the copy, so an error there leaves the shell's setup
// as it was. Step 13 runs after the installation: if the landscape cannot be started, its error is
// returned with the demonstration setup already in place.
std::expected<void, std::string> build_demo_match_setup(DemoSetupView& shell, std::uint32_t clock_word) {
    // 1. From the start location into the local setup, on a copy.
    if (shell.shell.page != shell::ShellPage::Home)
        return std::unexpected(shell::shell_error_string(
            app::AppStateError::invalid_transition(shell.shell.state.screen, "shell home destination")));
    shell::Shell copy = shell.shell;  // the setup inputs, the application state included
    if (auto entered = copy.enter(0); !entered) return std::unexpected(shell::shell_error_string(entered.error()));
    if (auto entered = copy.hotseat(); !entered) return std::unexpected(shell::shell_error_string(entered.error()));
    // 2 and 3. The two computer teams.
    auto pool = demo_team_pool(shell);
    if (!pool) return std::unexpected(std::move(pool.error()));
    // Only the check matters and the parsed result is dropped; the bytes themselves are imported
    // in step 8, once the order is known.
    if (auto checked = team_import::TeamImport::from_bytes(*pool); !checked)
        return std::unexpected(std::move(checked.error()));
    team_import::TeamSelectors slots = team_import::kNoTeams;
    slots[0] = 0;
    slots[1] = 1;
    // 4 and 5. The frontend's default rules and the demonstration weapons.
    auto rules = formats::ImportedOptions::frontend_defaults();
    if (!rules) return std::unexpected(formats::to_string(rules.error()));
    if (auto imported = copy.import_options({rules->bytes().begin(), rules->bytes().end()}); !imported) return imported;
    const auto& bundle = shell.frontend.panel.bundle;
    if (!bundle || !bundle->default_weapon_scheme) return std::unexpected(std::string(kNoDemoWeapons));
    if (auto imported = copy.import_weapons(*bundle->default_weapon_scheme); !imported) return imported;
    // 6 and 7. An automatic launch seed, written into the setup.
    if (auto cleared = copy.edit_seed(""); !cleared) return cleared;
    // The seed text was cleared just before, since the copy brings along whatever the user had
    // typed and a typed seed would count as entered.
    auto seed = demo_launch_seed(shell, copy.seed_text);
    if (!seed) return std::unexpected(std::move(seed.error()));
    if (auto seeded = copy.edit_seed(std::to_string(*seed)); !seeded) return seeded;
    // 8. The start order.
    const std::uint32_t last = shuffle_start_order(slots, *seed);
    // Imported only after the shuffle, because the selectors carry the start order.
    if (auto imported = copy.import_teams(std::move(*pool), slots); !imported) return imported;
    // 9. The landscape needs the game data.
    if (!shell.data_directory) return std::unexpected(std::string(kNoOriginalData));

    // 10 to 12. Installed whole.
    reset_terrain_pages(shell.terrain);
    shell.shell = std::move(copy);
    shell.match_options = {};
    shell.match_options.revivo_per_team = {kDemoKelbo, kDemoKelbo, 0, 0, 0, 0};
    shell.frontend.setup.remembered_teams = slots;
    shell.scene_terrain = std::string(kAdoptedLandscapePath);
    // Must be set before the landscape starts, which draws its theme and water from this state. It
    // lies four steps past the shuffle's last one, so the same launch seed leads to the same picks
    // from the same lists.
    shell.frontend_random = four_steps(last);
    // 13.
    return prepare_quick_game_landscape(shell, clock_word);
}

}  // namespace kx::client::desktop
