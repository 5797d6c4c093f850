// The hotseat setup check: a setup assembled on the setup pages becomes a
// `CheckedHotseatSetup`, one self-contained record of everything the match
// engine reads (teams, checked weapons, descriptor tables, rule values, CPU
// profile), or one sentence. `build_preparation_key` pairs it with the exact
// scheme and terrain inputs so that two preparations can be compared.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/configuration/cpu_profile.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/hotseat_match/configuration/match_weapon.hpp"
#include "kx/client/hotseat_match/configuration/weapon_settings_check.hpp"
#include "kx/formats/option_projection.hpp"

namespace kx::client::hotseat_match::configuration {

inline constexpr std::size_t kWeaponSchemeBlockBytes = 5344;

// One selected team resolved against the imported pool: its 412-byte team
// record and the application's identity of it.
struct ResolvedTeam {
    std::vector<std::uint8_t> record;
    std::uint64_t app_id = 0;
};

// The imported team pool, resolving the shell's current team selection into
// team records in selection order, or an error text.
class TeamImport {
public:
    virtual ~TeamImport() = default;
    [[nodiscard]] virtual std::expected<std::vector<ResolvedTeam>, std::string> selected() const = 0;
};

// A pool whose resolution is already done.
class ResolvedTeamImport final : public TeamImport {
public:
    explicit ResolvedTeamImport(std::vector<ResolvedTeam> teams) : teams_(std::move(teams)) {}
    [[nodiscard]] std::expected<std::vector<ResolvedTeam>, std::string> selected() const override { return teams_; }

private:
    std::vector<ResolvedTeam> teams_;
};

// What the option and weapon schemes do to a setup: starting health and
// stock per GAME team slot.
struct SetupEffects {
    formats::SupportedSetupEffects values;
    bool schemes_unusable = false;
};

// The shell state the check reads.
struct ShellSetupState {
    std::shared_ptr<const TeamImport> team_pool;  // absent until teams are imported
    std::optional<std::vector<std::uint8_t>> option_scheme;
    std::uint64_t option_identity = 0;  // of the current option scheme
    std::optional<formats::OptionProjection> option_projection;
    std::optional<std::vector<std::uint8_t>> weapon_scheme;  // the 5344-byte block
    std::uint64_t weapon_identity = 0;
    // Absent, or projected (a projection that divides by zero names the setting).
    std::optional<std::expected<formats::GameWeaponSettings, formats::GameWeaponSettingsError>> weapon_settings;
    std::expected<SetupEffects, std::string> setup_effects = std::unexpected(std::string());
};

struct SelectedTeam {
    std::optional<std::uint64_t> identity;
    std::uint64_t game_slot = 0;  // 0 to 5
    friend bool operator==(const SelectedTeam&, const SelectedTeam&) = default;
};

// The record the setup pages hand to the check.
struct SetupSelection {
    std::optional<std::uint64_t> option_identity;
    std::optional<std::uint64_t> weapon_identity;
    std::optional<std::uint64_t> third;
    std::vector<SelectedTeam> teams;  // setup order; their number is the team count
    std::optional<std::uint32_t> seed;
    friend bool operator==(const SetupSelection&, const SetupSelection&) = default;
};

struct MatchTeam {
    std::string name;
    std::array<std::string, 8> kelbo;  // every place, also those beyond the team's count
    std::string speech_bank;
    std::uint64_t app_id = 0;
    std::uint64_t selected_slot = 0;
    std::uint8_t raw_team = 0;  // 1-based position in setup order
    friend bool operator==(const MatchTeam&, const MatchTeam&) = default;
};

struct StartOrder {
    std::optional<std::uint32_t> frontend_seed;
    std::optional<std::uint32_t> frontend_state;
    std::uint8_t explicit_first_team = 0;
    std::uint8_t starting_index = 0;
    friend bool operator==(const StartOrder&, const StartOrder&) = default;
};

struct Roster {
    std::array<std::array<std::uint16_t, 8>, 6> health{};
    std::array<std::uint8_t, 6> count{};
    friend bool operator==(const Roster&, const Roster&) = default;
};

struct CheckedHotseatSetup {
    std::vector<MatchTeam> teams;
    std::vector<MatchWeapon> weapons;
    StartOrder start_order;
    std::optional<CpuTeamProfile> cpu;
    std::uint16_t turn_seconds = 0;
    std::uint8_t retreat_seconds = 0;
    std::uint8_t previous_team = 0;
    std::array<Descriptor, 49> descriptor{};
    std::array<std::int32_t, 49> word_48{};
    std::array<std::int32_t, 49> word_50{};
    std::array<std::int32_t, 49> initial_delay{};
    std::uint32_t gravity = 0;
    NuclearRecord nuclear;
    std::optional<std::uint8_t> scene_detail;
    Roster roster;
    std::array<std::array<std::uint8_t, 49>, 6> initial_inventory{};
    std::uint16_t round_seconds = 0;
    std::uint16_t girder_restrict_word = 0;
    bool reduce_energy = false;
    bool turn_off_user_select = false;
    bool hide_time = false;
    bool force_borders = false;
    bool dud_mines = false;
    bool secret_weapons = false;
    std::uint8_t match_menu_scope = 0;
    std::uint8_t wind_percent = 0;
    std::uint8_t friction = 0;
    std::uint8_t fall_damage = 0;
    std::uint8_t water_rise_pixels = 0;
    std::uint8_t kelbo_selection_mode = 0;
    std::uint8_t pre_action_pause_seconds = 0;
    std::uint8_t initial_retreat_seconds = 0;
    std::uint8_t initial_fuse = 0;

    [[nodiscard]] static std::expected<CheckedHotseatSetup, std::string> from_setup(
        const ShellSetupState& shell, const SetupSelection& selection, const SupportedMatchOptions& options,
        std::uint8_t default_friction);

    friend bool operator==(const CheckedHotseatSetup&, const CheckedHotseatSetup&) = default;
};

// The order in which the setup check visits the weapons after the Zivirod
// and the Grenade; slots 35, 36, 39, 40, 43 and 44 join a match only as crate
// weapons, which match-world preparation adds.
const std::array<std::uint8_t, 40>& setup_weapon_order();

// The weapons of a setup: the Zivirod and the Grenade always, then every slot
// of `setup_weapon_order` that a team starts with (the rope and mobility
// tools through their descriptor validation over `tool_settings`), then the
// Nuclear Bomb's record. The first refusal ends the check.
struct SetupWeapons {
    std::vector<MatchWeapon> weapons;
    NuclearRecord nuclear;
};
[[nodiscard]] std::expected<SetupWeapons, std::string> check_setup_weapons(
    const WeaponSettingsView& settings, const formats::GameWeaponSettings& tool_settings,
    const formats::TeamStock& inventory, std::uint8_t option_word_13);

// A rope or mobility tool slot (29 to 32) through its descriptor validation.
[[nodiscard]] std::expected<MatchWeapon, std::string> check_attached_tool(const formats::GameWeaponSettings& settings,
                                                                          std::uint8_t slot,
                                                                          const formats::TeamStock& inventory,
                                                                          std::uint8_t option_word_13);

// What a preparation is cached under and compared by.
struct PreparationKey {
    CheckedHotseatSetup setup;
    std::string terrain_path;         // bytes
    std::string sprite_archive_path;  // bytes
    std::vector<std::uint8_t> option_scheme;
    std::array<std::uint8_t, kWeaponSchemeBlockBytes> weapon_scheme{};
    std::optional<std::array<std::uint8_t, 32>> terrain_identity;
    friend bool operator==(const PreparationKey&, const PreparationKey&) = default;
};
// Whether two keys name the same preparation: every field equal, the
// checked setups with their weapon lists in order included.
inline bool same_preparation_inputs(const PreparationKey& a, const PreparationKey& b) { return a == b; }

// A worker's copy of the setup inputs.
struct PreparationInputs {
    ShellSetupState shell;
    SetupSelection selection;
    SupportedMatchOptions options;
    std::string terrain_path;
    std::string sprite_archive_path;
};

[[nodiscard]] std::expected<PreparationKey, std::string> build_preparation_key(
    const PreparationInputs& inputs, std::optional<std::span<const std::uint8_t>> prepared_terrain,
    std::uint8_t default_friction);

}  // namespace kx::client::hotseat_match::configuration
