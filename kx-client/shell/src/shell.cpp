// The Shell's navigation, match start and continuation, the seed reading and
// the operations that change the setup inputs.
#include "kx/client/shell/shell.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/game_config.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/weapon_scheme.hpp"

namespace kx::client::shell {

namespace {

using app::AppScreen;
using team_import::TeamImport;

// Byte positions in a GAME record, read by import_game_choices. The stock row of team slot k
// starts at 1147 + 264 * k, so slot 0 is at 1147, slot 1 at 1411 and slot 2 at 1675. The stride is
// the distance between rows, not their length: kGameWeaponSlotCount bytes are copied from each
// start.
constexpr std::size_t kGameInventoryOffset = 1147;
constexpr std::size_t kGameInventoryStride = 264;
constexpr std::size_t kGameRuleByteOffset = 2716;
// Four bytes, low byte first, at 3160 to 3163; read_u32le puts them together.
constexpr std::size_t kGameSeedOffset = 3160;

// A fixed ASCII set, so the result depends neither on the locale nor on the sign of char. The
// bytes of a multi-byte UTF-8 character match none of these.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

// The names are part of the debug text that the tests compare. The switch has no default, which
// lets a compiler warn when a page is added without a name; the return after it serves a number
// outside the enumerators.
std::string_view page_name(ShellPage page) {
    switch (page) {
        case ShellPage::Home: return "Home";
        case ShellPage::LocalPlay: return "LocalPlay";
        case ShellPage::Setup: return "Setup";
        case ShellPage::SetupRecord: return "SetupRecord";
        case ShellPage::Match: return "Match";
        case ShellPage::Results: return "Results";
        case ShellPage::Multiplayer: return "Multiplayer";
        case ShellPage::Resources: return "Resources";
        case ShellPage::ResourceViewer: return "ResourceViewer";
        case ShellPage::HomeChoice: return "HomeChoice";
        case ShellPage::SetupEditor: return "SetupEditor";
        case ShellPage::ResourceEditor: return "ResourceEditor";
    }
    return "Home";
}

// Renders 5 as Some(5) and an absent value as None.
std::string optional_form(const std::optional<std::uint64_t>& v) {
    return v ? base::debug_tuple("Some", base::debug_value(*v)) : std::string("None");
}

// Fresh team slots for the selected teams, ids from `first`.
std::vector<app::TeamSlot> fresh_slots(std::size_t count, std::uint64_t first) {
    // With count 3 and first 3 the slots get the ids 3, 4 and 5 and no tag. The ids must have been
    // checked with reserve, because first + i is not checked here.
    std::vector<app::TeamSlot> slots;
    for (std::size_t i = 0; i < count; ++i) slots.push_back({std::nullopt, app::TeamId{first + i}});
    return slots;
}

// The caller guarantees that at + 3 lies inside b. Each byte is widened to 32 unsigned bits before
// its shift, since a byte promoted to int could be shifted into the sign bit. The bytes 04 03 02
// 01 give 0x01020304.
std::uint32_t read_u32le(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The weapon scheme checked, projected to the GAME weapon table and turned
// into its settings.
struct WeaponImport {
    // The same cells that settings is built from, kept as 16-bit values.
    std::array<std::uint16_t, kWeaponProjectionValues> projection{};
    formats::GameWeaponSettings settings;
};
// Checks the bytes without touching the Shell, so import_weapons and apply_weapon_edits can both
// run it before they change anything.
[[nodiscard]] std::expected<WeaponImport, std::string> check_weapons(std::span<const std::uint8_t> bytes) {
    // The check comes first because its text says what is wrong with the bytes; a failed parse
    // after it yields just a fixed text.
    if (auto text = formats::weapon_scheme_check_text(bytes)) return std::unexpected(*text);
    const auto words = formats::WeaponSchemeWords::parse(bytes);
    if (!words) return std::unexpected(std::string("invalid weapon scheme"));
    const auto cells = formats::project_weapon_scheme(*words);
    auto settings = formats::GameWeaponSettings::from_projection(cells);
    if (!settings) return std::unexpected(to_string(settings.error()));
    WeaponImport result{{}, *settings};
    // The cells are bytes in pairs, low byte first: value i comes from cells 2i and 2i + 1, so the
    // pair 0x2C, 0x01 becomes 300.
    for (std::size_t i = 0; i < kWeaponProjectionValues; ++i)
        result.projection[i] = static_cast<std::uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8);
    return result;
}

// The projection depends on the option bytes and on the GAME rule byte, so it has to be made again
// when either changes; import_game_choices does this for options that are already held.
[[nodiscard]] std::expected<formats::OptionProjection, std::string> project_options(std::span<const std::uint8_t> bytes,
                                                                                    std::uint8_t game_rule_byte) {
    auto rules = formats::RuleConfiguration::validate(bytes);
    if (!rules) return std::unexpected(to_string(rules.error()));
    return formats::OptionProjection::from_rules(*rules, game_rule_byte);
}

// The hand-back of an editor: its draft changed, put back and applied to the
// draft below it, all on `state`.
template <class Change>
[[nodiscard]] std::expected<void, std::string> hand_back(app::AppState& state, std::string_view gone,
                                                         const Change& change) {
    // The page and screen can say an editor is open while the stack is empty, and back() on an
    // empty vector is undefined.
    if (state.editors.empty()) return failure(gone);
    app::SetupDraft draft = state.editors.back().draft;
    change(draft);
    // A failure from here on can leave state with the draft replaced but the editor still open.
    // Callers therefore pass a copy of their state and take it over only on success.
    if (auto r = state.replace_editor_draft(std::move(draft)); !r)
        return std::unexpected(shell_error_string(r.error()));
    // true applies the editor's draft to the one below it, where Shell::back discards it.
    if (auto r = state.close_editor(true); !r) return std::unexpected(shell_error_string(r.error()));
    return {};
}

// Two refusals with different causes: not_open comes from editor_check when page, kind or screen
// is wrong, gone from hand_back when the editor's entry is missing. The views point at constant
// text and stay valid.
struct EditorTexts {
    std::string_view not_open;
    std::string_view gone;
};
EditorTexts editor_texts(EditorKind kind) {
    switch (kind) {
        case EditorKind::Teams:
            return {"Open the Setup team editor before applying team selections.",
                    "The Setup team editor is no longer open."};
        case EditorKind::Options:
            return {"Open the Setup option editor before applying its configuration.", kOptionEditorGone};
        case EditorKind::Weapons:
            return {"Open the Setup weapon editor before applying its configuration.",
                    "The Setup weapon editor is no longer open."};
        case EditorKind::Terrain:
        // Sound banks have no texts of their own and share the terrain's.
        case EditorKind::SoundBanks: break;
    }
    return {"Open the Setup terrain editor before applying a landscape.",
            "The Setup terrain editor is no longer open."};
}

}  // namespace

// Gives {valid, blank, value} for a seed typed as decimal text. " 42 " and "+42" both read as 42
// and "007" as 7; a default SeedText stands for a text that is not a seed.
SeedText parse_seed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    // Blank is valid and differs from 0: edit_seed turns it into a draft with no requested seed,
    // whereas "0" requests the seed 0.
    if (text.empty()) return {true, true, 0};
    // One plus sign is dropped. A second one, as in "++5", then fails the digit test.
    if (text.front() == '+') text.remove_prefix(1);
    // A lone "+" is an error, not a blank text, so this test has to come after the sign is
    // removed.
    if (text.empty()) return {};
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps value at or below 4294967295 before the next
        // multiplication, so at most 42949672959 is ever formed and the 64-bit sum cannot wrap,
        // however many digits follow.
        if (value > std::numeric_limits<std::uint32_t>::max()) return {};
    }
    return {true, false, static_cast<std::uint32_t>(value)};
}

// Validation and round series errors get a readable message; the remaining kinds fall back to
// their debug form with a prefix.
std::string shell_error_string(const AppStateError& error) {
    if (const auto* v = std::get_if<AppStateError::Validation>(&error.value))
        return "Session validation failed: " + v->issue.message;
    if (const auto* r = std::get_if<AppStateError::RoundSeries>(&error.value)) return to_string(r->error);
    return "Application state error: " + app::debug_form(error);
}

std::string debug_form(const app::SetupDraft& draft) {
    std::string teams = "[";
    for (std::size_t i = 0; i < draft.teams.size(); ++i) {
        if (i) teams += ", ";
        teams += base::debug_record(
            "TeamSlot", {{"tag", optional_form(draft.teams[i].tag)}, {"team", app::debug_form(draft.teams[i].team)}});
    }
    teams += "]";
    // The draft's seed has 32 bits and is widened to the type optional_form takes.
    const auto seed = draft.requested_seed ? std::optional<std::uint64_t>(*draft.requested_seed) : std::nullopt;
    return base::debug_record("SetupDraft", {{"options", optional_form(draft.options)},
                                             {"weapons", optional_form(draft.weapons)},
                                             {"terrain", optional_form(draft.terrain)},
                                             {"teams", teams},
                                             {"requested_seed", optional_form(seed)}});
}

// The kind is shown for the two editor pages alone, because editor_kind keeps its last value after
// an editor is left and would mislead elsewhere.
std::string debug_form(ShellPage page, EditorKind kind) {
    if (page == ShellPage::SetupEditor || page == ShellPage::ResourceEditor)
        return base::debug_tuple(page_name(page), app::editor_name(kind));
    return std::string(page_name(page));
}

// ---- navigation ----

void Shell::recheck_seed() {
    // Judges the stored text and sets or clears the message, nothing more. The draft keeps its old
    // seed even when the text is valid; edit_seed is what writes it there.
    if (parse_seed(seed_text).valid)
        seed_error.reset();
    else
        seed_error = std::string(kSeedError);
}

// The application state must already be on its setup screen, since just the page moves here. The
// seed is judged again because opening an editor cleared the message while the text may still be
// invalid.
void Shell::return_to_setup() {
    page = ShellPage::Setup;
    recheck_seed();
}

std::expected<void, AppStateError> Shell::enter(Destination destination) {
    if (page != ShellPage::Home)
        return std::unexpected(AppStateError::invalid_transition(state.screen, "shell home destination"));
    // Of the destinations, 1 alone involves the application state; the others change the shell's
    // page and leave the state's screen as it was.
    switch (destination) {
        case 0: page = ShellPage::LocalPlay; break;
        case 1:
            // Asked before page is assigned, so a refusal leaves the Shell unchanged.
            if (auto r = state.home_action(app::HomeChoice::Multiplayer); !r) return r;
            page = ShellPage::Multiplayer;
            break;
        case 2: page = ShellPage::Resources; break;
        // Any other number, 5 for example, opens HomeChoice, and home_destination below keeps that
        // number.
        default: page = ShellPage::HomeChoice; break;
    }
    home_destination = destination;
    seed_error.reset();
    return {};
}

std::expected<void, AppStateError> Shell::hotseat() {
    if (page != ShellPage::LocalPlay)
        return std::unexpected(AppStateError::invalid_transition(state.screen, "shell local hotseat"));
    if (auto r = state.home_action(app::HomeChoice::LocalHotseat); !r) return r;
    // The page has to change before edit_seed runs, because edit_seed refuses on any page but
    // Setup. Its result is dropped on purpose: a bad seed text must not keep the player out of the
    // setup.
    page = ShellPage::Setup;
    // An invalid seed text leaves the draft's seed and shows its error.
    const std::string text = seed_text;
    (void)edit_seed(text);
    return {};
}

std::expected<void, AppStateError> Shell::open_editor(EditorKind kind) {
    // From Setup the application state gets an editor entry with its own draft. From Resources
    // just the page changes, so there is no draft to hand back, and editor_check refuses the apply
    // methods there.
    if (page == ShellPage::Setup) {
        if (auto r = state.open_editor(kind); !r) return r;
        page = ShellPage::SetupEditor;
    } else if (page == ShellPage::Resources) {
        page = ShellPage::ResourceEditor;
    } else {
        return std::unexpected(AppStateError::invalid_transition(state.screen, "shell resource editor"));
    }
    // Reached on success alone, so a refused call keeps the previous kind and seed message.
    editor_kind = kind;
    seed_error.reset();
    return {};
}

std::expected<void, AppStateError> Shell::open_resource_viewer() {
    if (page != ShellPage::Resources)
        return std::unexpected(AppStateError::invalid_transition(state.screen, "shell resource viewer"));
    page = ShellPage::ResourceViewer;
    seed_error.reset();
    return {};
}

std::expected<void, AppStateError> Shell::back() {
    // Drops the value that state.back() returns on success, so the cases below can return its
    // error directly.
    const auto step_back = [&]() -> std::expected<void, AppStateError> {
        if (auto r = state.back(); !r) return std::unexpected(r.error());
        return {};
    };
    // Setup, Match, Results, SetupEditor and Multiplayer have a counterpart in the application
    // state, which must step back first; if it refuses, page is not changed. The other pages
    // belong to the shell and change page alone.
    switch (page) {
        case ShellPage::Home: return std::unexpected(AppStateError::invalid_transition(state.screen, "shell back"));
        case ShellPage::LocalPlay:
        case ShellPage::HomeChoice:
        case ShellPage::Resources: page = ShellPage::Home; break;
        case ShellPage::Setup:
            if (auto r = step_back(); !r) return r;
            page = ShellPage::LocalPlay;
            break;
        // Returns at once, as do the other ways back to Setup, so that the reset after the switch
        // does not wipe the message recheck_seed may just have set.
        case ShellPage::SetupRecord: return_to_setup(); return {};
        case ShellPage::Match:
        case ShellPage::Results:
        case ShellPage::SetupEditor:
            if (auto r = step_back(); !r) return r;
            return_to_setup();
            return {};
        case ShellPage::Multiplayer:
            if (auto r = step_back(); !r) return r;
            page = ShellPage::Home;
            break;
        case ShellPage::ResourceViewer:
        case ShellPage::ResourceEditor: page = ShellPage::Resources; break;
    }
    seed_error.reset();
    return {};
}

std::expected<MatchStart, std::string> Shell::start_match(const ResolvedStart& start) {
    if (page != ShellPage::Setup) return failure("Open local hotseat setup to start a match.");
    // A copy, because edit_seed takes a view and assigns seed_text while it runs.
    const std::string text = seed_text;
    // Writes the text into the draft once more, since seed_text may have changed without
    // edit_seed. An invalid text stops the start here. If the state refuses the start afterwards,
    // the draft keeps the seed written by this step.
    if (auto r = edit_seed(text); !r) return std::unexpected(r.error());
    auto session = state.start_match(start);
    if (!session) return std::unexpected(shell_error_string(session.error()));
    page = ShellPage::Match;
    return MatchStart{session->draft, session->resolved_seed, session->flag, session->start_identity, session->session};
}

std::expected<MatchStart, AppStateError> Shell::continue_round(bool use_seed, std::uint32_t seed,
                                                               const ResolvedStart& start) {
    if (page != ShellPage::Results)
        return std::unexpected(AppStateError::invalid_transition(state.screen, "shell continue round"));
    // Without use_seed the state gets no seed and goes on with that of the finished round; the
    // seed argument is then ignored.
    auto session = state.continue_round(use_seed ? std::optional<std::uint32_t>(seed) : std::nullopt, start);
    if (!session) return std::unexpected(session.error());
    // Rewrites the text from the number actually used, so "+0005" becomes "5" when the round runs
    // with seed 5.
    seed_text = std::to_string(session->resolved_seed);
    page = ShellPage::Match;
    return MatchStart{session->draft, session->resolved_seed, session->flag, session->start_identity, session->session};
}

// Returns the whole Shell to a snapshot taken on Home, except for the id counter, which never goes
// down. The two page conditions also rule out a Shell being passed its own self.
std::expected<void, std::string> Shell::restore_frontend_snapshot(const Shell& snapshot) {
    if (page != ShellPage::Setup || snapshot.page != ShellPage::Home)
        return failure("Return to Setup before restoring the Home frontend.");
    // Restored on a copy, so a refusal changes nothing and the copy outlives the assignment of the
    // snapshot, which overwrites state.
    app::AppState restored = state;
    if (auto r = restored.restore_frontend_snapshot(snapshot.state); !r)
        return std::unexpected(shell_error_string(r.error()));
    // Ids handed out after the snapshot must not be given to other content. With 50 here and 10 in
    // the snapshot, counting goes on from 50.
    const std::uint64_t counter = std::max(next_content_id, snapshot.next_content_id);
    *this = snapshot;
    state = std::move(restored);
    next_content_id = counter;
    return {};
}

// ---- setup inputs ----

std::expected<std::uint64_t, std::string> Shell::reserve(std::size_t count) const {
    // Returns the first free id without taking it: the caller moves next_content_id after its last
    // step that can fail. Subtracting avoids the wrap that next_content_id + count could have.
    // With the counter at the maximum minus 2, two ids fit and three are refused.
    if (count > std::numeric_limits<std::uint64_t>::max() - next_content_id) return failure(kIdentityExhausted);
    return next_content_id;
}

std::expected<void, std::string> Shell::setup_check() const {
    if (page != ShellPage::Setup)
        return failure("Open local hotseat setup to import selections. Previous setup retained.");
    return {};
}

std::expected<void, std::string> Shell::editor_check(EditorKind kind) const {
    // All three must agree: the page separates a setup editor from a resource editor, the kind
    // names the editor, and the screen shows that the application state is in it too. Whether the
    // editor's entry exists is tested later, in hand_back.
    if (page != ShellPage::SetupEditor || editor_kind != kind || state.screen != AppScreen::editor_of(kind))
        return failure(editor_texts(kind).not_open);
    return {};
}

std::expected<void, std::string> Shell::edit_seed(std::string_view text) {
    if (page != ShellPage::Setup) return failure("Open local hotseat setup to edit its seed.");
    // Stored before it is judged, so the field keeps what was typed, cut to kSeedTextCharacters
    // characters, even when it is refused. The draft then still has its previous seed.
    seed_text = base::utf8_first_characters(text, kSeedTextCharacters);
    const SeedText seed = parse_seed(seed_text);
    if (!seed.valid) {
        seed_error = std::string(kSeedError);
        return failure(kSeedError);
    }
    app::SetupDraft draft = state.draft;
    // Empty for a blank text, which removes an earlier request.
    draft.requested_seed = seed.requested();
    if (auto r = state.replace_draft(std::move(draft)); !r) return std::unexpected(shell_error_string(r.error()));
    seed_error.reset();
    return {};
}

void Shell::edit_notes(std::string_view text) {
    // Characters are counted, not bytes, and on any other page the call does nothing.
    if (page == ShellPage::Setup) notes = base::utf8_first_characters(text, kNotesCharacters);
}

// The imports share one order: check the bytes, reserve ids, replace the draft, and then store the
// members. replace_draft is the last step that can fail, so a failed import leaves the old setup
// whole.
std::expected<void, std::string> Shell::import_teams(std::vector<std::uint8_t> pool, const TeamSelectors& selectors) {
    KX_TRY(setup_check());
    // The pool's shape first: selecting from a broken pool would commit it.
    auto checked = TeamImport::from_bytes(pool);
    if (!checked) return std::unexpected(checked.error());
    auto teams = checked->selected(selectors);
    if (!teams) return std::unexpected(teams.error());
    auto first = reserve(teams->size());
    if (!first) return std::unexpected(first.error());
    app::SetupDraft draft = state.draft;
    draft.teams = fresh_slots(teams->size(), *first);
    if (auto r = state.replace_draft(std::move(draft)); !r) return std::unexpected(shell_error_string(r.error()));
    team_pool = std::move(pool);
    team_selectors = selectors;
    // The ids count as used from here on, one for each selected team.
    next_content_id = *first + teams->size();
    seed_error.reset();
    return {};
}

std::expected<void, std::string> Shell::select_imported_teams(const TeamSelectors& selectors) {
    if (!team_pool) return failure("Import a team pool first");
    // The pool is passed by value, so import_teams moves a copy back into team_pool and not the
    // member into itself. The selected teams get new ids even if the selection is the same.
    return import_teams(*team_pool, selectors);
}

std::expected<void, std::string> Shell::import_options(std::vector<std::uint8_t> bytes) {
    KX_TRY(setup_check());
    // Uses the rule byte currently held, which an earlier GAME import may have set.
    auto projection = project_options(bytes, game_rule_byte);
    if (!projection) return std::unexpected(projection.error());
    auto id = reserve(1);
    if (!id) return std::unexpected(id.error());
    app::SetupDraft draft = state.draft;
    draft.options = *id;
    if (auto r = state.replace_draft(std::move(draft)); !r) return std::unexpected(shell_error_string(r.error()));
    option_bytes = std::move(bytes);
    // Keeps the inputs of the projection beside it, so a reader can tell which rule byte it was
    // made with and whether a GAME record had been imported.
    option_state = OptionState{*id, game_rule_byte, *projection, game_imported};
    next_content_id = *id + 1;
    seed_error.reset();
    return {};
}

std::expected<void, std::string> Shell::import_weapons(std::span<const std::uint8_t> bytes) {
    KX_TRY(setup_check());
    auto weapons = check_weapons(bytes);
    if (!weapons) return std::unexpected(weapons.error());
    auto id = reserve(1);
    if (!id) return std::unexpected(id.error());
    app::SetupDraft draft = state.draft;
    draft.weapons = *id;
    if (auto r = state.replace_draft(std::move(draft)); !r) return std::unexpected(shell_error_string(r.error()));
    weapon_scheme.emplace(bytes.begin(), bytes.end());
    // Scheme, settings, projection and id all describe the same bytes and have to change together;
    // setup_effects reads the scheme and the draft's weapons id.
    weapon_settings = weapons->settings;
    weapon_projection = weapons->projection;
    weapons_id = *id;
    next_content_id = *id + 1;
    seed_error.reset();
    return {};
}

std::expected<void, std::string> Shell::import_game_choices(std::span<const std::uint8_t> bytes) {
    KX_TRY(setup_check());
    auto split = formats::GameConfigRecord::parse_prefix(bytes);
    if (!split) return std::unexpected(to_string(split.error()));
    // parse_prefix accepts bytes after the record and returns them as the tail, so the demand for
    // an exact length is made here.
    if (!split->tail.empty())
        return std::unexpected(
            to_string(formats::GameConfigError{formats::GameConfigError::TrailingBytes{split->tail.size()}}));
    const auto record = split->record.record;
    const std::uint32_t seed = read_u32le(record, kGameSeedOffset);
    const std::uint8_t rule_byte = record[kGameRuleByteOffset];
    formats::TeamStock inventories{};
    for (std::size_t k = 0; k < formats::kSetupTeams; ++k)
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(kGameInventoryOffset + kGameInventoryStride * k),
                    formats::kGameWeaponSlotCount, inventories[k].begin());

    // Options already held are projected with the new rule byte before anything is stored, so that
    // a failure here leaves the Shell as it was.
    std::optional<formats::OptionProjection> projection;
    if (option_bytes) {
        auto p = project_options(*option_bytes, rule_byte);
        if (!p) return std::unexpected(p.error());
        projection = *p;
    }
    std::optional<TeamSelectors> selectors;
    std::size_t team_count = 0;
    std::uint64_t first = next_content_id;
    // With a pool in hand, the teams the GAME record names are looked up in it and replace the
    // selection. Without one, selectors stays empty and the draft keeps its team slots.
    if (team_pool) {
        auto pool = TeamImport::from_bytes(*team_pool);
        if (!pool) return std::unexpected(pool.error());
        auto chosen = pool->selectors_for_game(bytes);
        if (!chosen) return std::unexpected(chosen.error());
        auto teams = pool->selected(*chosen);
        if (!teams) return std::unexpected(teams.error());
        auto reserved = reserve(teams->size());
        if (!reserved) return std::unexpected(reserved.error());
        selectors = *chosen;
        team_count = teams->size();
        first = *reserved;
    }
    app::SetupDraft draft = state.draft;
    // A seed of 0 in the record becomes a request for 0, not a blank seed.
    draft.requested_seed = seed;
    if (selectors) draft.teams = fresh_slots(team_count, first);
    if (auto r = state.replace_draft(std::move(draft)); !r) return std::unexpected(shell_error_string(r.error()));
    if (selectors) {
        team_selectors = *selectors;
        // The counter moves for new team slots alone; neither the seed nor the options use an id.
        next_content_id = first + team_count;
    }
    game_rule_byte = rule_byte;
    game_inventories = inventories;
    game_imported = true;
    // The option id stays the same, because the option bytes did not change, just what was
    // projected from them.
    if (option_state && projection) {
        option_state->projection = *projection;
        option_state->game_rule_byte = rule_byte;
        option_state->with_game = true;
    }
    seed_text = std::to_string(seed);
    seed_error.reset();
    return {};
}

std::expected<void, std::string> Shell::apply_team_edits(std::span<const std::uint8_t> pool,
                                                         const TeamSelectors& selectors) {
    KX_TRY(editor_check(EditorKind::Teams));
    auto checked = TeamImport::from_bytes(pool);
    if (!checked) return std::unexpected(checked.error());
    auto teams = checked->selected(selectors);
    if (!teams) return std::unexpected(teams.error());
    auto first = reserve(teams->size());
    if (!first) return std::unexpected(first.error());
    // hand_back may fail halfway, so it works on a copy that is taken over once it has succeeded.
    app::AppState next = state;
    KX_TRY(hand_back(next, editor_texts(EditorKind::Teams).gone,
                     [&](app::SetupDraft& d) { d.teams = fresh_slots(teams->size(), *first); }));
    state = std::move(next);
    team_pool.emplace(pool.begin(), pool.end());
    team_selectors = selectors;
    next_content_id = *first + teams->size();
    return_to_setup();
    return {};
}

std::expected<void, std::string> Shell::apply_option_edits(std::span<const std::uint8_t> bytes) {
    KX_TRY(editor_check(EditorKind::Options));
    // The size is tested before the content, so an oversized input gets this message and is
    // neither parsed nor copied.
    if (bytes.size() > kOptionEditLimit)
        return std::unexpected(fmt::format("Option import has {} bytes; limit is {}", bytes.size(), kOptionEditLimit));
    if (auto rules = formats::RuleConfiguration::validate(bytes); !rules)
        return std::unexpected(to_string(rules.error()));
    std::vector<std::uint8_t> kept;
    // Running out of memory while copying the bytes is reported like any other refusal, with the
    // editor still open.
    try {
        kept.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return failure("Could not retain option bytes");
    }
    // The whole Shell is copied and changed, and then moved back in one step at the end. An early
    // return drops the copy and leaves this object alone.
    Shell next = *this;
    auto projection = project_options(kept, next.game_rule_byte);
    if (!projection) return std::unexpected(projection.error());
    auto id = next.reserve(1);
    if (!id) return std::unexpected(id.error());
    KX_TRY(hand_back(next.state, kOptionEditorGone, [&](app::SetupDraft& d) { d.options = *id; }));
    next.option_bytes = std::move(kept);
    next.option_state = OptionState{*id, next.game_rule_byte, *projection, next.game_imported};
    next.next_content_id = *id + 1;
    next.return_to_setup();
    *this = std::move(next);
    return {};
}

std::expected<void, std::string> Shell::apply_weapon_edits(std::span<const std::uint8_t> bytes) {
    KX_TRY(editor_check(EditorKind::Weapons));
    auto weapons = check_weapons(bytes);
    if (!weapons) return std::unexpected(weapons.error());
    auto id = reserve(1);
    if (!id) return std::unexpected(id.error());
    app::AppState next = state;
    KX_TRY(hand_back(next, editor_texts(EditorKind::Weapons).gone, [&](app::SetupDraft& d) { d.weapons = *id; }));
    state = std::move(next);
    weapon_scheme.emplace(bytes.begin(), bytes.end());
    weapon_settings = weapons->settings;
    weapon_projection = weapons->projection;
    weapons_id = *id;
    next_content_id = *id + 1;
    return_to_setup();
    return {};
}

std::expected<void, std::string> Shell::apply_terrain_edits() {
    KX_TRY(editor_check(EditorKind::Terrain));
    // Terrain has no bytes in the Shell: a fresh id in the draft is the whole result, and it marks
    // the landscape as changed.
    auto id = reserve(1);
    if (!id) return std::unexpected(id.error());
    app::AppState next = state;
    KX_TRY(hand_back(next, editor_texts(EditorKind::Terrain).gone, [&](app::SetupDraft& d) { d.terrain = *id; }));
    state = std::move(next);
    next_content_id = *id + 1;
    return_to_setup();
    return {};
}

std::expected<void, std::string> Shell::restore_setup_inputs(const Shell& saved) {
    // The screen is tested as well as the page, since the two can be out of step.
    if (page != ShellPage::Setup || state.screen != AppScreen::setup())
        return failure("Return to Setup before restoring previous selections.");
    // The saved draft alone goes into the current application state; the rest of that state stays
    // current and is not rolled back.
    app::AppState restored = state;
    if (auto r = restored.replace_draft(saved.state.draft); !r) return std::unexpected(shell_error_string(r.error()));
    // Taken before the assignment overwrites it. The larger counter wins, as an id used since the
    // save must not come back for other content.
    const std::uint64_t counter = std::max(next_content_id, saved.next_content_id);
    *this = saved;
    state = std::move(restored);
    // The assignment also brought the saved page, which need not be Setup.
    page = ShellPage::Setup;
    next_content_id = counter;
    return {};
}

}  // namespace kx::client::shell
