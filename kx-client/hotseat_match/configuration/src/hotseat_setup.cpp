// The hotseat setup check, as a list of named steps: the selection, the
// teams, the schemes, the setup effects, the weapons, the CPU profile, the
// per-slot tables and the rule values; then the preparation key.
#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/configuration/scheme_support.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

// A step either yields its value or a sentence of text, and the caller stops at the first failure
// and passes that text on unchanged.
template <class T>
using Result = std::expected<T, std::string>;
// The bare unexpected converts to a Result of any value type, so steps with different results can
// share it.
std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// The order in which owned weapons enter the setup's weapon list, after slots 1 and 5. Those two
// are admitted separately and so are left out here; listing them again would add them twice. Slots
// 0, 35, 36, 39, 40, 43 and 44 are also absent, so stock in them adds no weapon.
constexpr std::array<std::uint8_t, 40> kWeaponOrder{2,  3,  4,  6,  7,  8,  33, 9,  10, 11, 12, 13, 14, 15,
                                                    16, 28, 37, 19, 20, 41, 42, 21, 22, 23, 24, 17, 18, 34,
                                                    38, 48, 29, 30, 31, 32, 25, 26, 27, 45, 46, 47};

// Where the option projection keeps the values the check reads.
namespace projection_byte {
constexpr std::size_t kSelectionMode = 4;  // option word 19
// Handed to the attached tool check as its option word 13; the other offsets here feed
// read_rule_values.
constexpr std::size_t kWord13 = 6;
constexpr std::size_t kHideTime = 7;             // word 14
constexpr std::size_t kDudMines = 8;             // word 6
constexpr std::size_t kSecretWeapons = 26;       // word 27
constexpr std::size_t kWaterRise = 27;           // word 15
constexpr std::size_t kReduceEnergy = 28;        // word 16
constexpr std::size_t kManualSelectionOff = 29;  // word 30
constexpr std::size_t kForceBorders = 30;        // word 17
constexpr std::size_t kGirderRestrict = 33;      // two bytes
}  // namespace projection_byte

// Gravity at 100 percent; from_setup scales it by the chosen percentage.
constexpr std::uint32_t kNormalGravity = 15728;
constexpr std::uint8_t kSceneDetail = 5;

// The schemes once checked.
struct CheckedSchemes {
    // Held by value, while the two pointers below refer into the shell state. That state must
    // outlive this struct.
    formats::ImportedOptions options;  // validated
    // Dereferences without a test. This holds because check_schemes refuses options that do not
    // validate before it builds the struct.
    formats::RuleConfiguration rules() const { return *options.validated(); }
    const formats::OptionProjection* projection;
    const formats::GameWeaponSettings* settings;
};

// Runs before the other steps because its bounds protect their indexing: the CPU array has six
// entries, and the later loops run over the selected teams.
[[nodiscard]] Result<void> check_selection(const SetupSelection& selection, const SupportedMatchOptions& options) {
    const std::size_t count = selection.teams.size();
    if (count < 2 || count > 6) return fail("Select two through six teams for local hotseat.");
    KX_TRY(options.check_kelbo_counts(count));
    // A first team of 0 stands for the original start order, and 1 up to the team count names a
    // team. With three teams, 0 to 3 pass and 4 is refused.
    if (options.first_team > count || options.fuse_seconds < 1 || options.fuse_seconds > 5)
        return fail("Choose original start order or a selected starting team, and a fuse from one through five.");
    return {};
}

[[nodiscard]] Result<std::vector<ResolvedTeam>> resolve_teams(const ShellSetupState& shell,
                                                              const SetupSelection& selection) {
    if (!shell.team_pool) return fail("Import the selected teams before starting.");
    auto teams = shell.team_pool->selected();
    if (!teams) return std::unexpected(teams.error());
    // The game slot later indexes the health and stock tables, so every slot must be below
    // kSetupTeams before take_roster runs.
    const bool slots_in_range = std::all_of(selection.teams.begin(), selection.teams.end(),
                                            [](const SelectedTeam& t) { return t.game_slot < formats::kSetupTeams; });
    // read_teams walks the resolved teams but reads the selection at the same index, so both lists
    // must have equal length.
    if (teams->size() != selection.teams.size() || !slots_in_range)
        return fail("The retained team pool does not match the selected teams.");
    return teams;
}

// Tests each part of the shell state before using it, and compares identities so that a scheme
// replaced after the player chose it is refused rather than silently used.
[[nodiscard]] Result<CheckedSchemes> check_schemes(const ShellSetupState& shell, const SetupSelection& selection) {
    if (!shell.option_scheme) return fail("Import an option scheme before starting.");
    auto imported = formats::ImportedOptions::parse(*shell.option_scheme);
    if (!imported) return fail(to_string(imported.error()));
    // Parsing and validation can fail separately. Both have to succeed here, since the rules are
    // fetched later without another test.
    if (auto rules = imported->validated(); !rules) return fail(to_string(rules.error()));
    if (!shell.option_projection) return fail("The selected option scheme is unavailable.");
    if (selection.option_identity != shell.option_identity)
        return fail("The option scheme changed. Select the current scheme before starting.");
    if (!shell.weapon_scheme) return fail("Import a weapon scheme before starting.");
    if (selection.weapon_identity != shell.weapon_identity)
        return fail("The weapon scheme changed. Select the current scheme before starting.");
    if (!shell.weapon_settings) return fail("Import a weapon scheme before starting.");
    // The weapon settings have two layers: an empty optional means no scheme was imported, while a
    // held error means a setting could not be computed, and its offset goes into the message.
    if (!*shell.weapon_settings)
        return fail(fmt::format("Weapon setting at GAME {:#x} divides by zero; executable setting view unavailable",
                                shell.weapon_settings->error().offset));
    const formats::GameWeaponSettings& settings = **shell.weapon_settings;
    // Runs before any weapon is checked, so a scheme with an unsupported setting is refused as a
    // whole.
    KX_TRY(scheme_support::verify_projection(settings));
    return CheckedSchemes{std::move(*imported), &*shell.option_projection, &settings};
}

// Returns a pointer into the shell state rather than a copy, so it is valid only as long as that
// state is neither changed nor destroyed.
[[nodiscard]] Result<const formats::SupportedSetupEffects*> read_setup_effects(const ShellSetupState& shell) {
    if (!shell.setup_effects) return std::unexpected(shell.setup_effects.error());
    if (shell.setup_effects->schemes_unusable) return fail("The selected schemes could not be prepared.");
    return &shell.setup_effects->values;
}

// Takes the accessor's whole result, so a failed read and a failed Windows-1252 decode both come
// out as text and callers need one test per name.
[[nodiscard]] Result<std::string> decoded(const std::expected<formats::Bytes, formats::TeamError>& name) {
    if (!name) return fail(to_string(name.error()));
    auto text = formats::decode_windows1252(*name);
    if (!text) return fail(to_string(text.error()));
    return *text;
}

// The team records in setup order, with each team's signed CPU byte.
[[nodiscard]] Result<std::vector<MatchTeam>> read_teams(const std::vector<ResolvedTeam>& resolved,
                                                        const SetupSelection& selection,
                                                        const SupportedMatchOptions& options,
                                                        std::array<std::int8_t, 6>& cpu) {
    std::vector<MatchTeam> teams;
    // The index is the team's place in the selection, not its game slot. It is shared by the
    // resolved teams, the CPU bytes, the kelbo counts and the selection.
    for (std::size_t i = 0; i < resolved.size(); ++i) {
        const auto record = formats::TeamRecord::parse(resolved[i].record);
        if (!record) return fail(to_string(record.error()));
        // The negated low byte taken as a signed byte: 128 becomes −128, and
        // anything above 128 wraps to a positive byte the CPU profile refuses.
        cpu[i] = static_cast<std::int8_t>(static_cast<std::uint8_t>(record->negated_cpu_low_byte()));
        MatchTeam team;
        for (std::size_t k = 0; k < team.kelbo.size(); ++k) {
            auto name = decoded(record->kelbo_name(k));
            if (!name) return std::unexpected(name.error());
            // Every name is decoded, but only those within the team's count must be filled. A team
            // that fields three needs names at indexes 0 to 2, and an empty name at index 3
            // passes.
            if (name->empty() && k < options.revivo_per_team[i])
                return fail(fmt::format("Team {} needs a name for kelbo {}.", i + 1, k + 1));
            team.kelbo[k] = std::move(*name);
        }
        auto name = decoded(record->team_name());
        if (!name) return std::unexpected(name.error());
        auto bank = decoded(record->speech_bank());
        if (!bank) return std::unexpected(bank.error());
        team.name = std::move(*name);
        team.speech_bank = std::move(*bank);
        team.app_id = resolved[i].app_id;
        team.selected_slot = selection.teams[i].game_slot;
        // Team numbers are one-based, so the first selected team becomes 1. This matches
        // first_team, where 0 is kept for the original order.
        team.raw_team = static_cast<std::uint8_t>(i + 1);
        teams.push_back(std::move(team));
    }
    return teams;
}

// Moves values from game slot order to selection order. If the second selected team sits in slot
// 4, its health and stock come from slot 4 but land at index 1.
void take_roster(CheckedHotseatSetup& setup, const formats::SupportedSetupEffects& effects,
                 const SetupSelection& selection, const SupportedMatchOptions& options) {
    for (std::size_t i = 0; i < selection.teams.size(); ++i) {
        const std::size_t slot = selection.teams[i].game_slot;
        // Health is one flat table with eight entries per slot, so slot 2 covers entries 16 to 23.
        // All eight are copied even when the team fields fewer; the roster's count tells how many
        // take part.
        for (std::size_t k = 0; k < 8; ++k)
            setup.roster.health[i][k] = static_cast<std::uint16_t>(effects.health[slot * 8 + k]);
        setup.initial_inventory[i] = effects.stock[slot];
    }
    setup.roster.count = options.revivo_per_team;
}

void build_slot_tables(CheckedHotseatSetup& setup, const formats::GameWeaponSettings& settings) {
    const GameSettingsView view(settings);
    // Covers slots 0 to 48, the range the view accepts for descriptor words; a larger bound would
    // trip its check.
    for (std::uint8_t slot = 0; slot < 49; ++slot) {
        setup.descriptor[slot] = view.discriminators(slot);
        setup.word_48[slot] = view.game(slot, 0x48).value_or(0);
        // Slot 0 gets 0 whatever the settings hold. For the rest a missing word becomes 2 for slot
        // 9 and 1 for the others, while a stored value, zero included, is kept.
        setup.word_50[slot] = slot == 0 ? 0 : view.game(slot, 0x50).value_or(slot == 9 ? 2 : 1);
        setup.initial_delay[slot] = view.field(slot, 1).value_or(0);
    }
}

// Draws on two sources: numbers from the validated options, and flags and small values from the
// projection bytes. The default friction is passed on to the rules, which choose the final byte.
void read_rule_values(CheckedHotseatSetup& setup, const CheckedSchemes& schemes, std::uint8_t default_friction) {
    namespace pb = projection_byte;
    const formats::RuleConfiguration rules = schemes.rules();
    const auto& p = schemes.projection->bytes;
    setup.turn_seconds = static_cast<std::uint16_t>(rules.turn_seconds());
    setup.retreat_seconds = static_cast<std::uint8_t>(rules.rope_retreat());
    setup.wind_percent = static_cast<std::uint8_t>(rules.wind_strength());
    setup.friction = rules.game_friction_byte(default_friction);
    setup.fall_damage = static_cast<std::uint8_t>(rules.fall_damage());
    setup.round_seconds = static_cast<std::uint16_t>(rules.round_seconds());
    setup.initial_retreat_seconds = static_cast<std::uint8_t>(rules.kelbo_retreat());
    setup.pre_action_pause_seconds = static_cast<std::uint8_t>(rules.word(21));
    // Low byte first. The shift binds tighter than the OR, so bytes 0x34 and 0x12 give 0x1234.
    setup.girder_restrict_word = static_cast<std::uint16_t>(p[pb::kGirderRestrict] | p[pb::kGirderRestrict + 1] << 8);
    // For the flags any nonzero byte counts as on; the water rise and the selection mode further
    // down keep their numeric value.
    setup.reduce_energy = p[pb::kReduceEnergy] != 0;
    setup.turn_off_user_select = p[pb::kManualSelectionOff] != 0;
    setup.hide_time = p[pb::kHideTime] != 0;
    setup.force_borders = p[pb::kForceBorders] != 0;
    setup.dud_mines = p[pb::kDudMines] != 0;
    setup.secret_weapons = p[pb::kSecretWeapons] != 0;
    setup.water_rise_pixels = p[pb::kWaterRise];
    setup.kelbo_selection_mode = p[pb::kSelectionMode];
}

}  // namespace

const std::array<std::uint8_t, 40>& setup_weapon_order() { return kWeaponOrder; }

// Handles slots 29 to 32, which check_setup_weapons sends here. The slot must be a valid GAME id,
// because the converted id is dereferenced without a test.
[[nodiscard]] std::expected<MatchWeapon, std::string> check_attached_tool(const formats::GameWeaponSettings& settings,
                                                                          std::uint8_t slot,
                                                                          const formats::TeamStock& inventory,
                                                                          std::uint8_t option_word_13) {
    auto tool = formats::validate_weapon_descriptors(settings, *formats::GameWeaponId::from_raw(slot), inventory,
                                                     option_word_13);
    if (!tool) return std::unexpected(tool.error());
    MatchWeapon w;
    w.id = slot;
    // Exactly one part is filled below: rope when the tool's rope flag is set, otherwise mobility.
    w.ammo = tool->stock;
    (tool->rope ? w.rope : w.mobility) = AttachedToolPart{*tool};
    return w;
}

[[nodiscard]] std::expected<SetupWeapons, std::string> check_setup_weapons(
    const WeaponSettingsView& view, const formats::GameWeaponSettings& tool_settings,
    const formats::TeamStock& inventory, std::uint8_t option_word_13) {
    SetupWeapons out;
    // Slots 1 and 5 are checked and added whatever the inventory says, so bad settings there
    // refuse the setup even if no team has stock.
    for (std::uint8_t slot : {1, 5}) {
        auto w = check_weapon_settings(view, slot, inventory);
        if (!w) return std::unexpected(w.error());
        out.weapons.push_back(std::move(*w));
    }
    for (std::uint8_t slot : kWeaponOrder) {
        // One team with nonzero stock is enough. A weapon that no team holds is skipped before its
        // settings are looked at, so they cannot refuse the match.
        const bool owned =
            std::any_of(inventory.begin(), inventory.end(), [&](const auto& row) { return row[slot] != 0; });
        if (!owned) continue;
        auto w = slot >= 29 && slot <= 32 ? check_attached_tool(tool_settings, slot, inventory, option_word_13)
                                          : check_weapon_settings(view, slot, inventory);
        if (!w) return std::unexpected(w.error());
        out.weapons.push_back(std::move(*w));
    }
    // Checked even when no team owns slot 47. If a team does own it, the loop above has also added
    // it as an ordinary weapon.
    auto nuclear = check_nuclear_descriptor(view, 47);
    if (!nuclear) return std::unexpected(nuclear.error());
    out.nuclear = *nuclear;
    return out;
}

// Builds the setup in dependency order: the selection bounds come first, then everything read from
// the shell state, then the tables. The first failure returns its text, and the partly filled
// setup is dropped.
std::expected<CheckedHotseatSetup, std::string> CheckedHotseatSetup::from_setup(const ShellSetupState& shell,
                                                                                const SetupSelection& selection,
                                                                                const SupportedMatchOptions& options,
                                                                                std::uint8_t default_friction) {
    KX_TRY(check_selection(selection, options));
    auto resolved = resolve_teams(shell, selection);
    if (!resolved) return std::unexpected(resolved.error());
    auto schemes = check_schemes(shell, selection);
    if (!schemes) return std::unexpected(schemes.error());
    auto effects = read_setup_effects(shell);
    if (!effects) return std::unexpected(effects.error());

    CheckedHotseatSetup setup;
    // Starts at zero, so places beyond the selected teams reach the CPU profile as 0.
    std::array<std::int8_t, 6> cpu{};
    auto teams = read_teams(*resolved, selection, options, cpu);
    if (!teams) return std::unexpected(teams.error());
    setup.teams = std::move(*teams);
    // Has to come before the weapon check, which reads the initial inventory filled here.
    take_roster(setup, **effects, selection, options);
    auto weapons = check_setup_weapons(GameSettingsView(*schemes->settings), *schemes->settings,
                                       setup.initial_inventory, schemes->projection->bytes[projection_byte::kWord13]);
    if (!weapons) return std::unexpected(weapons.error());
    setup.weapons = std::move(weapons->weapons);
    setup.nuclear = weapons->nuclear;
    auto profile = build_cpu_profile(cpu, GameSettingsView(*schemes->settings));
    if (!profile) return std::unexpected(profile.error());
    setup.cpu = std::move(*profile);
    build_slot_tables(setup, *schemes->settings);
    read_rule_values(setup, *schemes, default_friction);

    const std::size_t count = selection.teams.size();
    // The team just before the starting one, wrapping round. With four teams, a first team of 3
    // gives 2, and 0 or 1 gives 4.
    setup.previous_team = static_cast<std::uint8_t>(options.first_team <= 1 ? count : options.first_team - 1);
    setup.start_order = {std::nullopt, std::nullopt, options.first_team, 0};
    setup.match_menu_scope = 0;
    setup.scene_detail = kSceneDetail;
    // Multiplies before dividing to keep the fraction: 50 percent gives 786400 / 100 = 7864,
    // whereas dividing first would give 157 * 50 = 7850.
    setup.gravity = options.gravity_percent * kNormalGravity / 100;
    setup.initial_fuse = options.fuse_seconds;
    return setup;
}

// Runs the full setup check first, so a key exists only for a setup that passed. The scheme bytes
// are copied in, which keeps the key independent of later changes to the shell state.
[[nodiscard]] std::expected<PreparationKey, std::string> build_preparation_key(
    const PreparationInputs& inputs, std::optional<std::span<const std::uint8_t>> prepared_terrain,
    std::uint8_t default_friction) {
    auto setup = CheckedHotseatSetup::from_setup(inputs.shell, inputs.selection, inputs.options, default_friction);
    if (!setup) return std::unexpected(setup.error());
    if (!inputs.shell.option_scheme) return fail("Select an option scheme.");
    const auto& block = inputs.shell.weapon_scheme;
    // The size must match exactly, because the whole block is copied into the key's own storage
    // below.
    if (!block || block->size() != kWeaponSchemeBlockBytes) return fail("Select a weapon scheme.");

    PreparationKey key;
    key.setup = std::move(*setup);
    key.option_scheme = *inputs.shell.option_scheme;
    std::copy(block->begin(), block->end(), key.weapon_scheme.begin());
    key.terrain_path = inputs.terrain_path;
    key.sprite_archive_path = inputs.sprite_archive_path;
    // The digest follows the terrain's content rather than its path. It is set only when the
    // caller supplies prepared bytes.
    if (prepared_terrain) key.terrain_identity = base::Sha256::digest(*prepared_terrain);
    return key;
}

}  // namespace kx::client::hotseat_match::configuration
