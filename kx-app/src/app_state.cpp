// The application state machine's transitions.
#include "kx/app/app_state.hpp"

#include <limits>
#include <set>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/utf8.hpp"

namespace kx::app {

namespace {

using FieldKind = NavigationField::Kind;

NavigationField editor_field(Editor e) { return NavigationField::of(FieldKind::Editor, static_cast<std::uint8_t>(e)); }

// Payloads are not range-checked here or in role_name: 0 gives the first name and any other value
// the second, so a payload of 5 prints as "Multiplayer".
std::string_view home_choice_name(std::uint8_t v) { return v == 0 ? "LocalHotseat" : "Multiplayer"; }
std::string_view role_name(std::uint8_t v) { return v == 0 ? "Host" : "Join"; }

// Shared gate for both replace operations. The size test comes first, so the set never holds more
// than kMaxDraftTeams entries: 128 teams pass, 129 are refused. Teams are compared by id alone,
// ignoring tags; ids 3, 7, 3 report DuplicateTeam for 3, the first id met a second time. An empty
// team list passes.
[[nodiscard]] std::expected<void, AppStateError> check_draft(const SetupDraft& draft) {
    if (draft.teams.size() > kMaxDraftTeams) return std::unexpected(AppStateError{AppStateError::DraftTooLarge{}});
    std::set<TeamId> seen;
    for (const auto& slot : draft.teams)
        if (!seen.insert(slot.team).second)
            return std::unexpected(AppStateError{AppStateError::DuplicateTeam{slot.team}});
    return {};
}

// Wraps a series failure in the state machine's error type, so callers of AppState handle a single
// error variant.
std::unexpected<AppStateError> series_error(RoundSeriesError e) {
    return std::unexpected(AppStateError{AppStateError::RoundSeries{e}});
}

}  // namespace

std::string_view editor_name(Editor editor) {
    switch (editor) {
        case Editor::Teams: return "Teams";
        case Editor::Options: return "Options";
        case Editor::Weapons: return "Weapons";
        case Editor::Terrain: return "Terrain";
        case Editor::SoundBanks: return "SoundBanks";
    }
    // Reached when the value lies outside the enumerators, which the cast from a raw payload in
    // debug_form(NavigationField) can produce.
    return "Teams";
}

std::string debug_form(const AppScreen& screen) {
    switch (screen.kind) {
        case AppScreen::Kind::Home: return "Home";
        case AppScreen::Kind::Setup: return "Setup";
        case AppScreen::Kind::Editor: return base::debug_tuple("Editor", editor_name(screen.editor));
        case AppScreen::Kind::Multiplayer: return "Multiplayer";
        case AppScreen::Kind::Match: return base::debug_tuple("Match", debug_form(screen.session));
        case AppScreen::Kind::Results: return base::debug_tuple("Results", debug_form(screen.session));
    }
    return {};
}

std::string debug_form(const NavigationField& field) {
    switch (field.kind) {
        case FieldKind::Home: return base::debug_tuple("Home", home_choice_name(field.payload));
        case FieldKind::Multiplayer: return base::debug_tuple("Multiplayer", role_name(field.payload));
        case FieldKind::Teams: return "Teams";
        case FieldKind::Options: return "Options";
        case FieldKind::Weapons: return "Weapons";
        case FieldKind::Terrain: return "Terrain";
        case FieldKind::Seed: return "Seed";
        case FieldKind::Editor: return base::debug_tuple("Editor", editor_name(static_cast<Editor>(field.payload)));
        case FieldKind::Match: return "Match";
        case FieldKind::Results: return "Results";
        case FieldKind::General: return "General";
    }
    return {};
}

// The cut counts UTF-8 characters rather than bytes, so the stored message can be longer than 512
// bytes.
ValidationIssue ValidationIssue::make(NavigationField field, std::string_view text) {
    return {field, std::string(base::utf8_first_characters(text, kIssueMessageCharacters))};
}

std::string debug_form(const ValidationIssue& issue) {
    return base::debug_record("ValidationIssue",
                              {{"field", debug_form(issue.field)}, {"message", base::debug_quoted(issue.message)}});
}

// The visit needs one handler per alternative, so a new error type fails to compile until it gets
// a lambda here. All handlers must also return the same type, which is why the bare names are
// built as std::string.
std::string debug_form(const AppStateError& error) {
    return std::visit(
        base::Overloaded{
            [](const AppStateError::InvalidTransition& e) {
                return base::debug_record("InvalidTransition", {{"screen", debug_form(e.screen)},
                                                                {"operation", base::debug_quoted(e.operation)}});
            },
            [](const AppStateError::DraftTooLarge&) { return std::string("DraftTooLarge"); },
            [](const AppStateError::DuplicateTeam& e) {
                return base::debug_tuple("DuplicateTeam", debug_form(e.team));
            },
            [](const AppStateError::IdExhausted&) { return std::string("IdExhausted"); },
            [](const AppStateError::Validation& e) { return base::debug_tuple("Validation", debug_form(e.issue)); },
            [](const AppStateError::RoundSeries& e) { return base::debug_tuple("RoundSeries", debug_form(e.error)); },
        },
        error.value);
}

std::expected<void, AppStateError> AppState::home_action(HomeChoice choice) {
    if (screen.kind != AppScreen::Kind::Home) return refuse("home action");
    issue.reset();
    if (choice == HomeChoice::LocalHotseat) {
        screen = AppScreen::setup();
        current_field = NavigationField::of(FieldKind::Teams);
    } else {
        screen = AppScreen::multiplayer();
        current_field = NavigationField::of(FieldKind::Multiplayer, static_cast<std::uint8_t>(MultiplayerRole::Host));
    }
    return {};
}

// Editors open from Setup, with one permitted nesting: SoundBanks on top of Teams. Every other
// request, including reopening Teams over itself, is refused before anything changes.
std::expected<void, AppStateError> AppState::open_editor(Editor editor) {
    const bool from_setup = screen.kind == AppScreen::Kind::Setup;
    const bool over_teams = screen.kind == AppScreen::Kind::Editor && screen.editor == Editor::Teams &&
                            editor == Editor::SoundBanks && !editors.empty();
    if (!from_setup && !over_teams) return refuse("open editor");
    // The new editor works on its own copy of the draft directly beneath it: the setup draft, or
    // the Teams editor's possibly edited one. Edits therefore stay private until close_editor
    // applies them.
    editors.push_back({from_setup ? draft : editors.back().draft, editor});
    issue.reset();
    screen = AppScreen::editor_of(editor);
    current_field = editor_field(editor);
    return {};
}

// Permission depends on the editor stack, not on the screen, so an empty stack is the one refusal.
// Closing without applying simply drops the top draft.
std::expected<void, AppStateError> AppState::close_editor(bool apply) {
    if (editors.empty()) return refuse("close editor");
    // Moved out before the pop, which destroys the stack entry; the draft and editor kind are both
    // needed afterwards.
    EditorDraft closed = std::move(editors.back());
    editors.pop_back();
    // The target is chosen after the pop, so back() is now the editor below. Applying SoundBanks
    // over Teams changes the Teams draft alone; the setup draft changes when Teams is applied in
    // turn.
    if (apply) (editors.empty() ? draft : editors.back().draft) = std::move(closed.draft);
    issue.reset();
    if (editors.empty()) {
        screen = AppScreen::setup();
        // Back on Setup, the field points at the editor just closed. Only its draft may have been
        // moved from, so the editor value is still good.
        current_field = editor_field(closed.editor);
    } else {
        screen = AppScreen::editor_of(editors.back().editor);
        current_field = editor_field(editors.back().editor);
    }
    return {};
}

std::expected<void, AppStateError> AppState::replace_draft(SetupDraft replacement) {
    if (screen.kind != AppScreen::Kind::Setup) return refuse("edit setup draft");
    if (auto checked = check_draft(replacement); !checked) return checked;
    draft = std::move(replacement);
    issue.reset();
    return {};
}

std::expected<void, AppStateError> AppState::replace_editor_draft(SetupDraft replacement) {
    // The draft is checked before the stack, so a bad draft given with no editor open reports the
    // draft error, the reverse of the order in replace_draft.
    if (auto checked = check_draft(replacement); !checked) return checked;
    if (editors.empty()) return refuse("edit editor draft");
    editors.back().draft = std::move(replacement);
    issue.reset();
    return {};
}

void AppState::store_seed_issue() {
    issue = ValidationIssue::make(NavigationField::of(FieldKind::Seed), kResolvedSeedDiffers);
}

std::expected<MatchSession, AppStateError> AppState::start_match(const StartSummary& start) {
    if (screen.kind != AppScreen::Kind::Setup) return refuse("start match");
    // A draft without a requested seed accepts whatever seed preparation resolved. With one, a
    // mismatch starts nothing, but the issue and current field are still updated so the page can
    // point at the seed.
    if (draft.requested_seed && *draft.requested_seed != start.seed) {
        store_seed_issue();
        current_field = NavigationField::of(FieldKind::Seed);
        return std::unexpected(AppStateError{AppStateError::Validation{*issue}});
    }
    // The largest id is never handed out: reaching it refuses the start, which keeps the increment
    // below from wrapping to 0 and repeating ids.
    if (next_id == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(AppStateError{AppStateError::IdExhausted{}});
    MatchSession started{draft, start.seed, start.flag, SessionId{next_id}, start.identity};
    ++next_id;
    // Replaces any series left over from an earlier match, since back() does not clear it.
    series = RoundSeries::start(started);
    session = started;
    finished_round_ticks.reset();
    issue.reset();
    screen = AppScreen::match(started.session);
    current_field = NavigationField::of(FieldKind::Match);
    return started;
}

std::expected<MatchSession, AppStateError> AppState::continue_round(std::optional<std::uint32_t> requested_seed,
                                                                    const StartSummary& start) {
    if (screen.kind != AppScreen::Kind::Results) return refuse("continue round");
    if (!series) return series_error(RoundSeriesError::of(RoundSeriesError::Kind::MissingSeries));
    if (auto allowed = series->continuation_allowed(); !allowed) return series_error(allowed.error());
    if (!session) return series_error(RoundSeriesError::of(RoundSeriesError::Kind::SessionMismatch));
    // Without a request the next round must reuse the last session's seed: if that was 42, a start
    // summary with seed 43 is refused.
    const std::uint32_t next_seed = requested_seed.value_or(session->resolved_seed);
    if (next_seed != start.seed) {
        // Unlike start_match, this leaves current_field where it was.
        store_seed_issue();
        return std::unexpected(AppStateError{AppStateError::Validation{*issue}});
    }
    if (next_id == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(AppStateError{AppStateError::IdExhausted{}});
    MatchSession next{session->draft, start.seed, start.flag, SessionId{next_id}, start.identity};
    // The draft records the effective seed even when none was requested. The original optional
    // goes to next_round separately, so the series can still tell a given seed from an absent one.
    next.draft.requested_seed = next_seed;
    // The successor is built as a separate value, and the id is consumed only once it exists. A
    // refusal here leaves the state, including next_id, untouched.
    auto successor = series->next_round(next, requested_seed);
    if (!successor) return series_error(successor.error());
    ++next_id;
    // The setup draft follows the session, so leaving the match returns to a setup that now
    // requests this round's seed.
    draft = next.draft;
    session = next;
    series = std::move(*successor);
    finished_round_ticks.reset();
    issue.reset();
    screen = AppScreen::match(next.session);
    current_field = NavigationField::of(FieldKind::Match);
    return next;
}

std::expected<void, AppStateError> AppState::finish_match(SessionId finished, std::uint64_t ticks,
                                                          const RoundOutcome& outcome,
                                                          const std::optional<MatchEndRecord>& end,
                                                          const std::optional<RoundReport>& report) {
    // The caller's session must be the one on screen, so a late result from an earlier match is
    // refused.
    if (screen.kind != AppScreen::Kind::Match || screen.session != finished) return refuse("finish match");
    if (!series) return series_error(RoundSeriesError::of(RoundSeriesError::Kind::MissingSeries));
    if (!session) return series_error(RoundSeriesError::of(RoundSeriesError::Kind::SessionMismatch));
    // Acceptance runs on a copy that replaces the series only on success. The session is kept,
    // because continue_round needs its draft and seed.
    auto accepted = *series;
    if (auto r = accepted.accept_terminal(*session, ticks, outcome, end, report); !r) return series_error(r.error());
    series = std::move(accepted);
    finished_round_ticks = ticks;
    screen = AppScreen::results(finished);
    current_field = NavigationField::of(FieldKind::Results);
    return {};
}

// Allowed from Setup back to a snapshot taken on Home, with no session on either side, so a
// restore cannot discard a running match.
std::expected<void, AppStateError> AppState::restore_frontend_snapshot(const AppState& snapshot) {
    if (screen.kind != AppScreen::Kind::Setup || snapshot.screen.kind != AppScreen::Kind::Home || session ||
        snapshot.session)
        return refuse("restore frontend snapshot");
    // Taken before the assignment overwrites next_id. With 5 here and 2 in the snapshot, 5
    // survives, so ids handed out since the snapshot are not issued again.
    const std::uint64_t counter = std::max(next_id, snapshot.next_id);
    *this = snapshot;
    next_id = counter;
    return {};
}

std::expected<std::optional<SessionId>, AppStateError> AppState::back() {
    switch (screen.kind) {
        case AppScreen::Kind::Home: return refuse("back");
        case AppScreen::Kind::Setup:
            screen = AppScreen::home();
            current_field = NavigationField::of(FieldKind::Home, static_cast<std::uint8_t>(HomeChoice::LocalHotseat));
            break;
        case AppScreen::Kind::Multiplayer:
            screen = AppScreen::home();
            current_field = NavigationField::of(FieldKind::Home, static_cast<std::uint8_t>(HomeChoice::Multiplayer));
            break;
        case AppScreen::Kind::Editor:
            // Discards the top editor's edits. close_editor sets the screen, field and issue
            // itself, hence the direct return; it lands on the editor below if one is open,
            // otherwise on Setup.
            if (auto closed = close_editor(false); !closed) return std::unexpected(closed.error());
            return std::nullopt;
        case AppScreen::Kind::Match:
        case AppScreen::Kind::Results: {
            // Read before the screen is overwritten, as the caller gets this id back. The draft
            // and series stay in place; the session and finished tick count are cleared.
            const SessionId left = screen.session;
            session.reset();
            finished_round_ticks.reset();
            screen = AppScreen::setup();
            current_field = NavigationField::of(FieldKind::Teams);
            issue.reset();
            return left;
        }
    }
    // Reached from Setup and Multiplayer; the other cases have already returned.
    issue.reset();
    return std::nullopt;
}

}  // namespace kx::app
