// The results pages' views of the shell, and their entry points over the
// whole shell as one-line forwards.
#include "kx/client/desktop/results_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/hub_page.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/escape.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/committed_descriptions.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/results/hotseat_status_page.hpp"
#include "kx/client/results/results_page.hpp"
#include "kx/client/results/round_details.hpp"
#include "kx/client/results/round_supplies_panel.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {

namespace {

// The running network round's scores for its results: the round's Setup is
// the host's stored one or the one the guest received, and the round counts
// here only when `network_series_scores` can score it with that Setup.
std::optional<menu::NetworkScores> finished_round_scores(const DesktopShell& shell) {
    // The checks run in order because each step needs the one before: std::get throws unless the
    // session holds a RunningMatch, and the setup pointer is dereferenced for scoring. A null
    // setup or a round that cannot be scored gives nullopt, which is distinct from a score list
    // that is merely empty.
    const MultiplayerState& m = shell.multiplayer;
    if (!m.session || !std::holds_alternative<RunningMatch>(*m.session)) return std::nullopt;
    const GameLobby& lobby = std::get<RunningMatch>(*m.session).lobby;
    const network_lobby::NetworkSetup* setup = lobby.shared_setup();
    if (!setup) return std::nullopt;
    std::optional<RoundCredit> credit = network_series_scores(shell.shell, *setup);
    if (!credit) return std::nullopt;
    menu::NetworkScores scores;
    // The pair is turned round here: credit->teams yields name then team, while scored takes the
    // team's value first and the name second.
    for (const auto& [name, team] : credit->teams) scores.scored.emplace_back(team.value, name);
    scores.round_winner = std::move(credit->winner);
    return scores;
}

// The next round is prepared again from the landscape the finished round
// began on: its picture goes up once a runtime, when the display can hold it.
void upload_start_landscape(DesktopShell& shell, const ui::Context& ctx) {
    if (!shell.active_match || !shell.active_match->runtime) return;
    ActiveMatch& match = *shell.active_match;
    // landscape_of remembers which runtime the upload was last tried for, so repeated calls with
    // the same runtime stop here and the texture is made at most once for it.
    if (match.landscape_of == match.runtime.get()) return;
    // Recorded before the picture is checked, so a missing or oversized one is not tried again on
    // the next call. The reset then drops the previous runtime's picture, which an early return
    // below would otherwise leave in place as if it belonged to this one.
    match.landscape_of = match.runtime.get();
    match.start_landscape.reset();
    std::shared_ptr<const ui::ColorImage> image = match.runtime->start_landscape();
    const std::uint64_t limit = ctx.max_texture_side();
    // Either side over the limit rejects the whole picture; nothing is scaled down. With a limit
    // of 4096, a 5000 by 600 image leaves start_landscape empty, while one of exactly 4096 by 600
    // is uploaded.
    if (!image || image->size.width == 0 || image->size.height == 0 || image->size.width > limit ||
        image->size.height > limit)
        return;
    match.start_landscape =
        ctx.add_named_texture("next-round-landscape", ui::ImageData(std::move(image)), ui::TextureOptions::linear());
}

// Picks the picture offered for the next round: the one uploaded for the current runtime if there
// is one, otherwise the terrain preview.
std::optional<ui::TextureHandle> next_round_landscape(const DesktopShell& shell) {
    // Comparing landscape_of with the current runtime keeps a picture uploaded for an earlier
    // runtime from being offered once the match has moved on to a new one.
    if (shell.active_match && shell.active_match->landscape_of == shell.active_match->runtime.get() &&
        shell.active_match->start_landscape)
        return shell.active_match->start_landscape;
    // The preview's texture counts only while the preview is marked installed; failing that, the
    // page gets no landscape at all.
    return shell.terrain.preview.installed ? shell.terrain.preview.texture : std::nullopt;
}

}  // namespace

// Builds the view that the results pages work through. The callbacks capture the shell by
// reference, so the view must not outlive it; the entry points below build one per call and let it
// go on return. Questions such as worker_idle and preparing are answered when asked, whereas
// next_round_landscape is settled while the view is being built.
results::ResultsShell results_shell(DesktopShell& shell) {
    std::optional<results::ResultsMatch> match;
    // With no active match the optional stays empty. An active match may still have a null
    // runtime, so the pointer handed over here can be null too.
    if (shell.active_match)
        match.emplace(results::ResultsMatch{.runtime = shell.active_match->runtime.get(),
                                            .accepted = shell.active_match->accepted,
                                            .page = shell.active_match->page,
                                            .results_fresh = shell.active_match->results_fresh,
                                            .next_round_seed = shell.active_match->next_round_seed});
    // Designated initialisers have to follow the order in which ResultsShell declares its members,
    // so a new entry goes at its declared place, not simply at the end.
    return results::ResultsShell{
        .setup = shell.shell,
        .match = std::move(match),
        .missions = shell.mission_state,
        .competition = shell.competition,
        .memory = shell.menu.results_page,
        .art = shell.menu.art,
        .panel = shell.frontend.panel,
        .next_round_landscape = next_round_landscape(shell),
        .setup_notice = shell.setup_notice,
        .mission_notice = shell.mission_notice,
        .match_notice = shell.match_notice,
        .network_series = shell.multiplayer.network_series,
        .network_scores = [&shell] { return finished_round_scores(shell); },
        .worker_idle = [&shell] { return shell.source_worker.idle(); },
        .preparing = [&shell] { return shell.match_preparation.has_value(); },
        .saving_mission_progress = [&shell] { return shell.requests.mission == MissionRequest::SaveProgress; },
        .save_team_statistics = [&shell] { shell.save_team_statistics(); },
        .continue_action = [&shell](const ui::Context& ctx,
                                    const menu::ResultsAction& action) { results_continue_action(shell, ctx, action); },
        .start_mission_progress_save = [&shell] { shell.start_mission_progress_save(); },
        .request_mission_preparation = [&shell] { return shell.request_mission_preparation(); },
        .start_prepared_mission = [&shell] { return shell.start_prepared_mission(); },
        .request_frontend_cue = [&shell](std::uint8_t kind) { shell.request_frontend_cue(kind); },
        .go_back = [&shell] { shell.go_back(); },
        .return_to_setup = [&shell] { (void)shell.services->return_to_setup(shell); },
        .review_panel =
            [&shell](ui::Ui& area) { return shell.frontend.pages->action_replay_review_panel(shell, area); },
        .mission_result_page =
            [&shell](const ui::Context& ctx) { shell.frontend.pages->mission_result_page(shell, ctx); },
        .world_screen =
            [&shell](ui::Ui& content, bool halted, const hotseat_match::runtime::MatchHud& hud) {
                match_ui::hotseat_world_screen(halted, false, shell, hud, content);
            },
        .committed_descriptions =
            [&shell](ui::Ui& region) {
                // Dereferences active_match when called, not when the view is built, so a match
                // must still be held at that moment.
                match_ui::draw_committed_descriptions(shell.active_match->page.descriptions, region);
            },
        .focus_visible_button = [](ui::Ui& ui,
                                   std::string_view text) { return match_ui::focus_visible_button(ui, text); },
    };
}

// The demo and mission flags are worked out once, while the view is built, so a view kept across a
// change of either would report the old state. The callbacks ask the shell afresh on each call.
results::CompetitionShell competition_shell(DesktopShell& shell) {
    return results::CompetitionShell{
        .competition = shell.competition,
        .setup = shell.shell,
        .team_panel = shell.team_panel,
        .team_notice = shell.editors.team.notice,
        .demo = shell.frontend.demo.snapshot != nullptr,
        .mission = shell.mission_state.attempt.has_value(),
        .worker_idle = [&shell] { return shell.source_worker.idle(); },
        .storage_dir = [&shell](std::string_view unavailable) { return shell.user_storage_dir(unavailable); },
        .data_roots = [&shell] { return shell.original_data_roots(); },
    };
}

results::HubHost hub_host(DesktopShell& shell) {
    const SchemeEditorState& scheme = shell.editors.scheme;
    // confirmation_open is a snapshot: true if either scheme question is up or the exit dialog is
    // the open one. A question raised after this point shows only in the next host built.
    return results::HubHost{
        .page_notice = shell.frontend.hub.page_notice,
        .confirmation_open = scheme.weapons_question || scheme.options_question || shell.open_dialog == kExitDialog,
        .data_folder = shell.data_folder.has_value(),
        .scene_preview_screen =
            [&shell](ui::Ui& content) { shell.frontend.pages->scene_preview_screen(shell, content); },
        .hub_page = [&shell](ui::Ui& content,
                             bool no_game_data) { frontend::original_hub_page(shell, content, no_game_data); },
        .go_back = [&shell] { shell.go_back(); },
        .close_editor_or_confirm = [&shell] { frontend::close_editor_or_confirm(shell); },
        .open_exit_confirmation = [&shell](const ui::Context& ctx) { shell.open_exit_confirmation(ctx); },
    };
}

void DesktopShell::save_team_statistics() {
    // This is also what the save_team_statistics callback of results_shell ends up running. The
    // results:: qualifier below is needed, since the bare name would find this member instead of
    // the free function.
    results::CompetitionShell view = competition_shell(*this);
    results::save_team_statistics(view);
}

}  // namespace kx::client::desktop

namespace kx::client::results {

void hotseat_status_page(desktop::DesktopShell& shell, ui::Ui& region, bool results, bool end_handled,
                         const hotseat_match::runtime::MatchHud& hud) {
    // Must come before results_shell, which chooses the next round's landscape while building the
    // view; uploaded afterwards, the picture would be missing from this call's page.
    if (results) desktop::upload_start_landscape(shell, region.ctx());
    ResultsShell view = desktop::results_shell(shell);
    hotseat_status_page(view, region, results, end_handled, hud);
}

void round_details_panel(bool end_handled, desktop::DesktopShell& shell, const hotseat_match::runtime::MatchHud* hud,
                         ui::Ui& region, frontend::FramePages* pages) {
    ResultsShell view = desktop::results_shell(shell);
    // Replaces the callback from results_shell, which goes through shell.frontend.pages, with one
    // that uses the caller's pages. A null `pages` leaves it empty, so whoever calls it has to
    // test it first.
    view.review_panel = nullptr;
    if (pages)
        view.review_panel = [&shell, pages](ui::Ui& area) { return pages->action_replay_review_panel(shell, area); };
    round_details_panel(end_handled, view, hud, region);
}

void round_supplies_panel(ui::Ui& region, desktop::DesktopShell& shell) { round_supplies_panel(region, shell.shell); }

void results_between_rounds(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page) {
    // No landscape is uploaded here, so the view carries whatever next_round_landscape finds
    // already in place.
    ResultsShell view = desktop::results_shell(shell);
    results_between_rounds(view, frame, page);
}

ResultsVariant choose_results_variant(const desktop::DesktopShell& shell) {
    // Null both when there is no match and when the match has no runtime; accepted is likewise
    // read as false without a match.
    const desktop::HotseatRuntime* runtime = shell.active_match ? shell.active_match->runtime.get() : nullptr;
    return choose_results_variant(runtime, shell.active_match && shell.active_match->accepted, shell.shell,
                                  shell.mission_state.attempt.has_value());
}

// Maps the shell's route to a hub section. The first test that fits wins, so the three named pages
// are settled before the terrain editor is considered.
HubSection hub_section_of(const desktop::DesktopShell& shell) {
    using desktop::DesktopPage;
    const desktop::PageRoute route = shell.route();
    if (route.page == DesktopPage::Home) return {hub_section::kFrontPage, 0};
    if (route.page == DesktopPage::ScenePreview) return {hub_section::kScenePreview, 0};
    if (route.page == DesktopPage::ResourceViewer) return {hub_section::kResourceViewer, 0};
    // The terrain editor can be shown from more than one page: under LibraryFeature it counts as
    // the terrain browser, under another page as the editor proper.
    if (route.shows_editor(shell::EditorKind::Terrain))
        return {route.page == DesktopPage::LibraryFeature ? hub_section::kTerrainBrowser : hub_section::kTerrainEditor,
                0};
    return {hub_section::kOther, 0};
}

void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region) {
    // The section comes from the current route here; a caller that already knows its section uses
    // the overload below.
    hub_host_page(shell, region, hub_section_of(shell));
}

void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region, HubSection section) {
    // Built anew for each call, so confirmation_open matches the dialogs as they stand now.
    HubHost host = desktop::hub_host(shell);
    hub_host_page(host, region, section);
}

void begin_competition_statistics(desktop::DesktopShell& shell) {
    CompetitionShell view = desktop::competition_shell(shell);
    begin_competition_statistics(view);
}

void account_competition_round(desktop::DesktopShell& shell,
                               const std::optional<std::vector<desktop::KelboHealthRow>>& health) {
    // An empty `health` is passed on as it is, leaving its meaning to the overload that takes the
    // view.
    CompetitionShell view = desktop::competition_shell(shell);
    account_competition_round(view, health);
}

}  // namespace kx::client::results
