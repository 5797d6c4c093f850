// The frontend's screen and operation state machine: the setup draft, the
// stack of open editor drafts, the running match session, its round series,
// the pending validation issue and the place the last transition points at.
// Every operation checks that it is allowed on the current screen, then makes
// its whole change or none and returns the error.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/app/round_series.hpp"

namespace kx::app {

enum class Editor : std::uint8_t { Teams = 0, Options = 1, Weapons = 2, Terrain = 3, SoundBanks = 4 };
std::string_view editor_name(Editor editor);

struct AppScreen {
    enum class Kind : std::uint8_t { Home, Setup, Editor, Multiplayer, Match, Results };
    Kind kind = Kind::Home;
    app::Editor editor = app::Editor::Teams;  // Editor only
    SessionId session;                        // Match and Results only

    static AppScreen home() { return {Kind::Home, {}, {}}; }
    static AppScreen setup() { return {Kind::Setup, {}, {}}; }
    static AppScreen editor_of(app::Editor e) { return {Kind::Editor, e, {}}; }
    static AppScreen multiplayer() { return {Kind::Multiplayer, {}, {}}; }
    static AppScreen match(SessionId s) { return {Kind::Match, {}, s}; }
    static AppScreen results(SessionId s) { return {Kind::Results, {}, s}; }
    friend bool operator==(const AppScreen&, const AppScreen&) = default;
};
// "Home", "Editor(Teams)", "Match(SessionId(3))".
std::string debug_form(const AppScreen& screen);

enum class HomeChoice : std::uint8_t { LocalHotseat = 0, Multiplayer = 1 };
enum class MultiplayerRole : std::uint8_t { Host = 0, Join = 1 };

// A place on the frontend's screens: a screen, a setup field or an editor.
struct NavigationField {
    enum class Kind : std::uint8_t {
        Home,         // payload: HomeChoice
        Multiplayer,  // payload: MultiplayerRole
        Teams,
        Options,
        Weapons,
        Terrain,
        Seed,
        Editor,  // payload: Editor
        Match,
        Results,
        General,
    };
    Kind kind = Kind::Home;
    std::uint8_t payload = 0;

    static NavigationField of(Kind kind, std::uint8_t payload = 0) { return {kind, payload}; }
    friend bool operator==(const NavigationField&, const NavigationField&) = default;
};
std::string debug_form(const NavigationField& field);

inline constexpr std::size_t kIssueMessageCharacters = 512;

struct ValidationIssue {
    NavigationField field;
    std::string message;

    // Keeps the first 512 characters of the text.
    static ValidationIssue make(NavigationField field, std::string_view text);
    friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};
std::string debug_form(const ValidationIssue& issue);

struct AppStateError {
    struct InvalidTransition {
        AppScreen screen;
        std::string operation;
        friend bool operator==(const InvalidTransition&, const InvalidTransition&) = default;
    };
    struct DraftTooLarge {
        friend bool operator==(const DraftTooLarge&, const DraftTooLarge&) = default;
    };
    struct DuplicateTeam {
        TeamId team;
        friend bool operator==(const DuplicateTeam&, const DuplicateTeam&) = default;
    };
    struct IdExhausted {
        friend bool operator==(const IdExhausted&, const IdExhausted&) = default;
    };
    struct Validation {
        ValidationIssue issue;
        friend bool operator==(const Validation&, const Validation&) = default;
    };
    struct RoundSeries {
        RoundSeriesError error;
        friend bool operator==(const RoundSeries&, const RoundSeries&) = default;
    };
    std::variant<InvalidTransition, DraftTooLarge, DuplicateTeam, IdExhausted, Validation, RoundSeries> value;

    static AppStateError invalid_transition(AppScreen screen, std::string_view operation) {
        return {InvalidTransition{screen, std::string(operation)}};
    }
    friend bool operator==(const AppStateError&, const AppStateError&) = default;
};
// InvalidTransition { screen: Editor(Teams), operation: "open editor" },
// DuplicateTeam(TeamId(7)), IdExhausted ...
std::string debug_form(const AppStateError& error);

struct EditorDraft {
    SetupDraft draft;
    Editor editor = Editor::Teams;
    friend bool operator==(const EditorDraft&, const EditorDraft&) = default;
};

inline constexpr std::string_view kResolvedSeedDiffers = "Resolved seed differs from the requested seed.";

class AppState {
public:
    [[nodiscard]] std::expected<void, AppStateError> home_action(HomeChoice choice);
    [[nodiscard]] std::expected<void, AppStateError> open_editor(Editor editor);
    // Pops the top editor; with `apply` its draft becomes the draft below it.
    [[nodiscard]] std::expected<void, AppStateError> close_editor(bool apply);
    [[nodiscard]] std::expected<void, AppStateError> replace_draft(SetupDraft draft);
    [[nodiscard]] std::expected<void, AppStateError> replace_editor_draft(SetupDraft draft);
    [[nodiscard]] std::expected<MatchSession, AppStateError> start_match(const StartSummary& start);
    [[nodiscard]] std::expected<MatchSession, AppStateError> continue_round(std::optional<std::uint32_t> requested_seed,
                                                                            const StartSummary& start);
    // The series retains the round with its report, frozen into team order.
    [[nodiscard]] std::expected<void, AppStateError> finish_match(SessionId session, std::uint64_t ticks,
                                                                  const RoundOutcome& outcome,
                                                                  const std::optional<MatchEndRecord>& end,
                                                                  const std::optional<RoundReport>& report);
    [[nodiscard]] std::expected<void, AppStateError> restore_frontend_snapshot(const AppState& snapshot);
    // The session left when going back from a match or its results.
    [[nodiscard]] std::expected<std::optional<SessionId>, AppStateError> back();

    SetupDraft draft;
    std::optional<std::uint64_t> finished_round_ticks;
    std::optional<MatchSession> session;
    std::optional<RoundSeries> series;
    std::vector<EditorDraft> editors;
    std::optional<ValidationIssue> issue;
    AppScreen screen = AppScreen::home();
    std::uint64_t next_id = 1;
    NavigationField current_field = NavigationField::of(NavigationField::Kind::Home, 0);

    friend bool operator==(const AppState&, const AppState&) = default;

private:
    std::unexpected<AppStateError> refuse(std::string_view operation) const {
        return std::unexpected(AppStateError::invalid_transition(screen, operation));
    }
    void store_seed_issue();
};

}  // namespace kx::app
