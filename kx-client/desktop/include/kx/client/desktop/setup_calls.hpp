// The setup module's state as the shell holds it, and the setup's entry
// points under their shell-wide signatures for the pages and tests that
// call them with the shell: each builds the setup's view and forwards.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/demo_setup.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/match_seed.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/setup/setup_team_list.hpp"
#include "kx/client/setup/setup_view.hpp"
#include "kx/client/setup/starter_setup.hpp"

namespace kx::client::desktop {

class DesktopShell;

setup::SetupView setup_view(DesktopShell& shell);
// The same over a shell only read (the view's fields are the shell's own).
setup::SetupView setup_view(const DesktopShell& shell);
MatchSeedStore match_seed_store(const DesktopShell& shell);
DemoSetupView demo_setup_view(DesktopShell& shell);

std::vector<PoolEntry> checked_team_pool_names(const DesktopShell& shell);
std::optional<std::uint32_t> single_selected_human_team(const DesktopShell& shell);
std::optional<std::uint8_t> restore_setup_for_page(DesktopShell& shell);

[[nodiscard]] std::expected<void, std::string> apply_starter_setup(DesktopShell& shell, bool reset_rules);

[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed(const DesktopShell& shell, bool own_seed,
                                                                       bool rematch);
[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed_at(const DesktopShell& shell, bool own_seed,
                                                                          bool rematch,
                                                                          std::chrono::system_clock::time_point now);
[[nodiscard]] std::expected<void, std::string> store_match_seed(DesktopShell& shell, const MatchSeedPlan& plan);

[[nodiscard]] std::expected<void, std::string> prepare_quick_game_landscape(DesktopShell& shell,
                                                                            std::uint32_t clock_word);
[[nodiscard]] std::expected<std::uint32_t, std::string> demo_launch_seed(const DesktopShell& shell,
                                                                         std::string_view seed_text);
[[nodiscard]] std::expected<void, std::string> build_demo_match_setup(DesktopShell& shell, std::uint32_t clock_word);

}  // namespace kx::client::desktop

namespace kx::client::frontend {

std::size_t selected_team_count(const desktop::DesktopShell& shell);
bool setup_terrain_pending(const desktop::DesktopShell& shell);
void setup_roster(desktop::DesktopShell& shell, std::uint32_t index);
void open_setup_team_editor(desktop::DesktopShell& shell, std::uint32_t kind, std::uint32_t index);
[[nodiscard]] std::expected<void, std::string> edit_setup_team(desktop::DesktopShell& shell, std::uint32_t kind,
                                                               std::uint32_t index);
[[nodiscard]] std::expected<void, std::string> open_setup_editor(desktop::DesktopShell& shell,
                                                                 shell::EditorKind kind);

}  // namespace kx::client::frontend

namespace kx::client::setup {

void setup_team_list(desktop::DesktopShell& shell, const SetupTeamList& list, ui::Ui& ui);

}  // namespace kx::client::setup
