// The frontend's setup and session state machine: the application state with
// the finer page the desktop needs, and the setup inputs (the imported
// original content, the seed text and the notes). The setup draft refers to
// that content only by the content ids this shell hands out from one counter,
// so the same bytes imported twice get two ids and a draft, an editor or a
// retained round can tell whether the setup is still the one it saw.
//
// A `Shell` is plain data: copying it copies everything, the application
// state included. Every operation either succeeds whole or leaves the shell
// exactly as it was (the few exceptions are named at the operation).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/app/app_state.hpp"
#include "kx/client/shell/shell_page.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/option_projection.hpp"
#include "kx/formats/setup_rule_effects.hpp"

namespace kx::client::shell {

using app::AppStateError;
using team_import::TeamSelectors;

// The home page's choice: 0 local play, 1 multiplayer, 2 resources, any
// larger value another home destination.
using Destination = std::uint8_t;
using EditorKind = app::Editor;
// What match preparation resolved, passed to the application state as is.
using ResolvedStart = app::StartSummary;

// A copy of the session the application state has just entered.
struct MatchStart {
    app::SetupDraft draft;
    std::uint32_t resolved_seed = 0;
    std::uint8_t flag = 0;
    std::uint64_t start_identity = 0;
    app::SessionId session;
    friend bool operator==(const MatchStart&, const MatchStart&) = default;
};

struct OptionState {
    std::uint64_t id = 0;
    std::uint8_t game_rule_byte = 0;  // the byte the projection was made with
    formats::OptionProjection projection;
    bool with_game = false;  // a GAME configuration had been imported then
    friend bool operator==(const OptionState&, const OptionState&) = default;
};

inline constexpr std::size_t kSeedTextCharacters = 32;
inline constexpr std::size_t kNotesCharacters = 512;
inline constexpr std::size_t kOptionEditLimit = 4096;
inline constexpr std::size_t kWeaponProjectionValues = formats::kGameWeaponStoreCount;  // 363
inline constexpr std::uint8_t kDefaultGameRuleByte = 96;

inline constexpr std::string_view kSeedError = "Enter a decimal seed from 0 through 4294967295, or leave it blank.";
inline constexpr std::string_view kIdentityExhausted = "Setup identity space is exhausted";
inline constexpr std::string_view kOptionEditorGone = "The Setup option editor is no longer open.";

// The one seed reading: white space trimmed, then empty (no seed) or one
// optional "+" and decimal digits up to 4294967295.
struct SeedText {
    bool valid = false;
    bool blank = false;  // valid and no seed requested
    std::uint32_t seed = 0;
    std::optional<std::uint32_t> requested() const { return blank ? std::nullopt : std::optional(seed); }
    friend bool operator==(const SeedText&, const SeedText&) = default;
};
SeedText parse_seed(std::string_view text);

// The sentence a caller shows for an application state error.
std::string shell_error_string(const AppStateError& error);

// What the setup's rules do: the two content ids and the effects.
struct SetupEffects {
    std::uint64_t options_id = 0;
    std::uint64_t weapons_id = 0;
    formats::SupportedSetupEffects effects;
};
struct NotAvailable {
    friend bool operator==(const NotAvailable&, const NotAvailable&) = default;
};
using SetupEffectsResult = std::variant<NotAvailable, std::string, SetupEffects>;

class Shell {
public:
    // Navigation.
    [[nodiscard]] std::expected<void, AppStateError> enter(Destination destination);
    [[nodiscard]] std::expected<void, AppStateError> back();
    [[nodiscard]] std::expected<void, AppStateError> hotseat();
    [[nodiscard]] std::expected<void, AppStateError> open_editor(EditorKind kind);
    // The library's resource viewer; Back leads to the library again.
    [[nodiscard]] std::expected<void, AppStateError> open_resource_viewer();
    // The seed step may already have stored the seed when the application
    // state refuses.
    [[nodiscard]] std::expected<MatchStart, std::string> start_match(const ResolvedStart& start);
    [[nodiscard]] std::expected<MatchStart, AppStateError> continue_round(bool use_seed, std::uint32_t seed,
                                                                          const ResolvedStart& start);
    [[nodiscard]] std::expected<void, std::string> restore_frontend_snapshot(const Shell& snapshot);

    // Setup inputs. `edit_seed` keeps the new text even when it is no seed.
    [[nodiscard]] std::expected<void, std::string> edit_seed(std::string_view text);
    void edit_notes(std::string_view text);
    [[nodiscard]] std::expected<void, std::string> import_teams(std::vector<std::uint8_t> pool,
                                                                const TeamSelectors& selectors);
    [[nodiscard]] std::expected<void, std::string> select_imported_teams(const TeamSelectors& selectors);
    [[nodiscard]] std::expected<void, std::string> import_options(std::vector<std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> import_weapons(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> import_game_choices(std::span<const std::uint8_t> bytes);

    // Hand-back from a setup editor.
    [[nodiscard]] std::expected<void, std::string> apply_team_edits(std::span<const std::uint8_t> pool,
                                                                    const TeamSelectors& selectors);
    [[nodiscard]] std::expected<void, std::string> apply_option_edits(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> apply_weapon_edits(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> apply_terrain_edits();
    [[nodiscard]] std::expected<void, std::string> restore_setup_inputs(const Shell& saved);

    SetupEffectsResult setup_effects() const;

    app::AppState state;
    std::string seed_text;
    std::string notes;
    std::optional<std::string> seed_error;
    std::optional<std::vector<std::uint8_t>> option_bytes;
    std::optional<std::vector<std::uint8_t>> team_pool;
    // Projected from the imported weapon scheme; none before one is imported.
    std::optional<formats::GameWeaponSettings> weapon_settings;
    std::uint64_t weapons_id = 0;
    std::array<std::uint16_t, kWeaponProjectionValues> weapon_projection{};
    std::optional<OptionState> option_state;
    TeamSelectors team_selectors = team_import::kNoTeams;
    std::uint64_t next_content_id = 1;
    ShellPage page = ShellPage::Home;
    EditorKind editor_kind = EditorKind::Teams;
    formats::TeamStock game_inventories{};
    bool game_imported = false;
    std::optional<std::vector<std::uint8_t>> weapon_scheme;
    Destination home_destination = 0;
    std::uint8_t game_rule_byte = kDefaultGameRuleByte;

private:
    void recheck_seed();
    void return_to_setup();
    [[nodiscard]] std::expected<std::uint64_t, std::string> reserve(std::size_t count) const;
    [[nodiscard]] std::expected<void, std::string> setup_check() const;
    [[nodiscard]] std::expected<void, std::string> editor_check(EditorKind kind) const;
};

// The series' last round when it was played with this very setup and kept
// its inventories, while the shell is in that round's match or results: the
// round whose end the next round and the supply preview carry on from.
const app::CompletedRound* matching_last_round(const Shell& shell);

// The text form of a setup draft the fingerprint and errors share.
std::string debug_form(const app::SetupDraft& draft);
// "SetupEditor(Teams)", "Home" ...
std::string debug_form(ShellPage page, EditorKind kind);

}  // namespace kx::client::shell
