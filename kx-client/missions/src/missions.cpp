// The desktop side of the missions: entering the missions menu with a human
// team, preparing the chosen mission on the source worker, starting the
// prepared mission as a local match, judging its result and saving the
// progress it earned. Everything runs on the interface thread; the reads and
// the save run as source-worker jobs whose late results are dropped by job
// kind, request identity and mission.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "kx/base/overloaded.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/missions/mission_jobs.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/missions/missions_view.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {
namespace {

namespace preparation = hotseat_match::preparation;

bool at_menu_or_results(const shell::Shell& s) {
    return s.page == shell::ShellPage::LocalPlay || s.page == shell::ShellPage::Results;
}

// The dialog's notice of a judged mission; the final one after a win of the last.
MissionResultNotice result_notice(const missions::MissionOutcome& outcome, bool campaign_completed) {
    MissionResultNotice notice;
    notice.kind = MissionResultNotice::Kind::Mission;
    notice.focus_on_open = true;
    // Any outcome but a win returns early with the completed, unlocked and picture fields at their
    // defaults.
    const auto* won = std::get_if<missions::MissionWon>(&outcome);
    if (won == nullptr) return notice;
    notice.completed = true;
    if (won->update.has_next) notice.unlocked = won->update.next_mission;
    // Winning the last mission gives the final notice, but its victory picture also needs the
    // campaign flag, which accept_mission_result sets only for an unbroken run through all
    // missions.
    if (won->update.won_mission == source::kMissionCount) {
        notice.kind = MissionResultNotice::Kind::Final;
        notice.victory_picture = campaign_completed;
    }
    return notice;
}

}  // namespace

// The length must match exactly. Both size tests come first because the skill byte is then read by
// index and the whole span is copied into a fixed-size array.
std::expected<void, std::string> selected_mission_team(MissionsView& view, std::span<const std::uint8_t> record) {
    if (record.size() < formats::kTeamRecordSize)
        return std::unexpected(
            fmt::format("Team record requires {} bytes; received {}.", formats::kTeamRecordSize, record.size()));
    if (record.size() > formats::kTeamRecordSize)
        return std::unexpected(
            fmt::format("Team record has {} unexplained trailing bytes.", record.size() - formats::kTeamRecordSize));
    if (record[kMissionSkillByte] != 0)
        return std::unexpected(std::string("Missions require the selected human team."));
    MissionTeam team;
    std::copy(record.begin(), record.end(), team.record.begin());
    return open_missions(view, team);
}

// Entering is refused unless Setup is showing, the source worker is idle and no match is being
// prepared. The steps that can fail come before the view's mission fields are changed.
std::expected<void, std::string> open_missions(MissionsView& view, const std::optional<MissionTeam>& record) {
    if (view.shell.page != shell::ShellPage::Setup || !view.source_worker.idle() || view.match_preparing())
        return std::unexpected(std::string("Return to idle Setup before opening Missions."));
    std::optional<MissionMenu> library;
    std::optional<std::size_t> adopted;
    if (record && view.missions.loaded && view.missions.menu) {
        // The adoption works on a copy of the menu. If it fails, or if leaving Setup fails
        // afterwards, the menu in the view has gained no team.
        library = *view.missions.menu;
        auto found = adopt_mission_team(*library, record->record);
        if (!found) return std::unexpected(std::move(found.error()));
        adopted = *found;
    }
    std::optional<shell::Shell> snapshot;
    // The snapshot must be taken before back(), which leaves the Setup page, and it is stored only
    // once that step has succeeded. Opening without a team clears any older snapshot.
    if (record) snapshot = view.shell;
    if (auto left = view.shell.back(); !left) return std::unexpected(shell::shell_error_string(left.error()));
    view.mission_state.setup_snapshot = std::move(snapshot);
    // With no library loaded yet there is nothing to adopt into, so the record is held and
    // apply_mission_menu adopts it when the load arrives. It must be set before
    // load_mission_libraries, which carries only the held team over when it resets the page.
    if (record && !view.missions.loaded)
        view.missions.held_team = record->record;
    else
        view.missions.held_team.reset();
    if (adopted) {
        view.missions.menu = std::move(library);
        view.missions.human_team = adopted;
    } else if (record) {
        view.missions.human_team.reset();
    }
    load_mission_libraries(view);
    return {};
}

std::expected<void, std::string> open_missions_from_setup(MissionsView& view, bool with_selected_team) {
    if (!with_selected_team) return open_missions(view, std::nullopt);
    const std::optional<std::uint32_t> human = view.single_selected_human_team();
    const auto& pool = view.shell.team_pool;
    // The pool is a run of equal records, so team 2 begins at twice the record size. Widening to
    // size_t comes before the multiplication, and the zero used for a missing team is never read
    // because the next test refuses that case.
    const std::size_t at = human ? std::size_t{*human} * formats::kTeamRecordSize : 0;
    if (!human || !pool || at + formats::kTeamRecordSize > pool->size())
        return std::unexpected(std::string("Missions require the selected human team."));
    return selected_mission_team(view, std::span(*pool).subspan(at, formats::kTeamRecordSize));
}

std::expected<void, std::string> request_mission_preparation(MissionsView& view) {
    if (!view.source_worker.idle() || !at_menu_or_results(view.shell))
        return std::unexpected(std::string("Finish the current operation before preparing another mission."));
    if (!view.data_directory) return std::unexpected(std::string("Choose your game-data folder in Settings first."));
    auto mission = source::MissionId::make(view.mission_state.selected);
    if (!mission) return std::unexpected(std::move(mission.error()));
    // The counter stops at its largest value instead of wrapping to zero, which would let an old
    // request number match a new request.
    if (view.mission_state.request_counter == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(std::string("Mission request identity is exhausted."));
    // The new number is only tentative here and is stored once the job has started. With the
    // counter at 4 the job carries 5, and a failed start leaves the counter at 4.
    const std::uint64_t identity = view.mission_state.request_counter + 1;
    if (auto started = source::prepare_mission(view.source_worker, view.data_directory, *mission, identity); !started)
        return std::unexpected(std::move(started.error()));
    view.source_worker.request_fingerprint = view.setup_fingerprint();
    view.data_job_running = true;
    view.mission_state.request_counter = identity;
    view.request = MissionRequest::Prepare;
    // These two values are what apply_mission_prepared compares with the returned bundle to decide
    // whether it is still wanted.
    view.mission_state.requested_mission = mission->number();
    view.mission_state.request_id = identity;
    return {};
}

void apply_mission_prepared(MissionsView& view, std::shared_ptr<const missions::MissionBundle> bundle) {
    // A result arriving while another kind of request, or none, is current is dropped without
    // touching that request's state.
    if (view.request != MissionRequest::Prepare) return;
    view.request = MissionRequest::Idle;
    view.request_waiting = false;
    // The flag is read and cleared in one step, before the staleness tests. Otherwise a dropped
    // result would leave it set and a later preparation would start a match by itself.
    const bool start = std::exchange(view.mission_state.start_after_prepare, false);
    // The bundle is dropped if its mission or request number differs from the latest request, if
    // the missions page has closed, or if the shell has moved to a page other than local play or
    // results.
    if (!bundle || bundle->mission.number() != view.mission_state.requested_mission ||
        bundle->request != view.mission_state.request_id || !view.missions.opened || !at_menu_or_results(view.shell))
        return;
    // The bundle is stored before any automatic start because start_prepared_mission reads it from
    // the state. If that start is refused, its reason replaces the notice and the bundle remains
    // for another try.
    view.mission_state.prepared = std::move(bundle);
    view.mission_notice = "Mission prepared. Start does not alter your saved ordinary setup.";
    if (start)
        if (auto started = start_prepared_mission(view); !started) view.mission_notice = std::move(started.error());
}

namespace {

// Checks 5 and 6 of a start: the chosen human team's library entry.
std::expected<const team_library::LibraryTeam*, std::string> chosen_mission_team(const MissionPage& page) {
    if (!page.menu || !page.human_team) return std::unexpected(std::string("Choose a human team first."));
    // The page keeps the team's place in the library; the library knows it by identity.
    const std::vector<team_library::LibraryTeam>& teams = page.menu->library.teams;
    // A position beyond the library's end becomes identity 0, leaving the library lookup to decide
    // the result instead of reading past the vector.
    const std::uint64_t identity = *page.human_team < teams.size() ? teams[*page.human_team].identity : 0;
    // The returned pointer refers to the page's own library, so it should be used before that
    // library is changed or replaced.
    return page.menu->library.team(identity);
}

}  // namespace

std::expected<void, std::string> start_prepared_mission(MissionsView& view) {
    const auto refuse = [](std::string_view text) { return std::unexpected(std::string(text)); };
    // Checks 1 to 8, the first failing one wins and nothing changes.
    if (view.request == MissionRequest::SaveProgress || view.mission_state.pending_update)
        return refuse("Finish saving progress before starting another mission.");
    // This copy of the shared pointer keeps the bundle alive for the whole start, even if the
    // state lets go of it.
    const std::shared_ptr<const missions::MissionBundle> bundle = view.mission_state.prepared;
    if (!bundle) return refuse("Prepare the mission first.");
    if (bundle->mission.number() != view.mission_state.selected)
        return refuse("The mission choice changed. Prepare the selected mission first.");
    // The folders are compared by pointer, so opening the same folder again as a new object also
    // calls for a new preparation.
    if (!view.data_directory || bundle->folder != view.data_directory)
        return refuse("The selected game-data folder changed. Prepare the mission again.");
    auto team = chosen_mission_team(view.missions);
    if (!team) return std::unexpected(std::move(team.error()));
    auto setup = bundle->prepare_setup_from(view.shell, (*team)->record);
    if (!setup) return std::unexpected(std::move(setup.error()));
    // Both the landscape and its inner data are tested here because the launch below dereferences
    // the first and passes on the second.
    if (!bundle->landscape || !bundle->landscape->lnd) return refuse("The mission terrain has no complete landscape.");
    // A match still in play holds the slot, as a preparation does until it
    // has reported; an ended mission's match, shown in Results, gives way to
    // the retry or the next.
    if (view.match_in_play()) return refuse("Return to setup before starting another match.");
    if (view.match_preparing()) return refuse("Wait for the previous match preparation to finish cancelling.");

    // Step 9: the runtime request, prepared off this thread; the hotseat
    // driver installs the match (steps 10 to 12) once it is ready.
    auto inputs = mission_worker_inputs(*setup, *bundle, view.data_directory);
    if (!inputs) return std::unexpected(std::move(inputs.error()));
    inputs->sprite_archive_path = view.sprite_archive_path;
    // A builder already in the inputs wins, then the view's own, and only without either is an
    // engine builder created.
    if (!inputs->builder)
        inputs->builder =
            view.runtime_builder ? view.runtime_builder : std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>();
    // The retained inputs are built from the finished worker inputs, so this must follow the
    // archive path and builder assignments and come before the inputs are moved into the launch.
    preparation::MissionRetainedInputs retained =
        preparation::MissionRetainedInputs::from(*inputs, setup->mission, mission_record(*setup));
    MissionLaunch launch{std::move(*inputs), bundle->landscape->lnd, std::move(retained), MissionStartRecord{}};
    MissionStartRecord& start = launch.start;
    start.human_team = setup->human_team;
    // The shell is moved out of the setup last, after the worker inputs and the mission record
    // have been made from it.
    start.mission = std::move(setup->shell);
    // Step 10: the ordinary setup as it is now, when none is kept yet.
    if (!view.mission_state.setup_snapshot) start.kept = view.shell;
    // The bundle, selection and team identity are recorded as they are now, and
    // same_mission_choices can later compare them with the live page.
    start.bundle = bundle;
    start.selected = view.mission_state.selected;
    start.team_choice = chosen_team_identity(view.missions);
    return view.start_mission_preparation(std::move(launch));
}

void accept_mission_result(MissionsView& view) {
    // Without a recorded attempt the finished match was not a mission, so there is nothing to
    // judge.
    if (!view.mission_state.attempt) return;
    const auto& series = view.shell.state.series;
    if (!series || series->rounds.empty()) {
        view.mission_notice = "The accepted mission result is unavailable.";
        return;
    }
    MissionState& m = view.mission_state;
    // Only the series' latest round is judged, together with the progress known now. The
    // empty-series test above is what makes back() valid.
    const missions::Observation observed = m.attempt->observe(series->rounds.back(), m.progress);
    std::optional<missions::MissionOutcome> outcome;
    std::visit(base::Overloaded{
                   [](const missions::NoChange&) {},
                   [&](const std::string& error) { view.mission_notice = error; },
                   [&](const missions::MissionWon& won) {
                       const std::uint8_t mission = won.update.won_mission;
                       m.pending_update = won.update;
                       // The run counter tracks missions won in order from the first. Winning 1, 2
                       // and 3 counts up to 3; winning 3 again compares 4 with 3 and falls to 0,
                       // as does winning 5 on a fresh counter. The cap at 255 keeps the sum within
                       // a byte.
                       const auto next = static_cast<std::uint8_t>(std::min(m.run_counter + 1, 255));
                       m.run_counter = next == mission ? next : 0;
                       if (mission == source::kMissionCount) {
                           // The campaign flag is taken before the counter is reset. It is true
                           // only when the last win completes an unbroken run, so winning the last
                           // mission alone leaves it false.
                           m.campaign_completed = m.run_counter == source::kMissionCount;
                           m.run_counter = 0;
                           m.final_mission_won = true;
                       } else {
                           m.final_mission_won = false;
                       }
                       outcome = won;
                   },
                   [&](const missions::MissionNotCompleted& lost) {
                       // A loss creates no pending update and leaves the run counter as it was, so
                       // a retry can continue the run.
                       m.final_mission_won = false;
                       outcome = lost;
                   },
               },
               observed);
    // A judgement of no change, or an error text, sets no outcome, so the previous outcome fields
    // stay untouched and no save is started.
    if (!outcome) return;
    m.outcome_available = true;
    m.last_outcome = std::move(outcome);
    m.notice = result_notice(*m.last_outcome, m.campaign_completed.value_or(false));
    // This is called for losses too, where it returns at once if no update is pending.
    start_mission_progress_save(view);
}

namespace {

// The compare-before-write of the progress is a job of its own on the pattern.
struct ProgressUpdateSave {
    source::MissionProgress before, after;
    content::LibraryFile file() const {
        return {source::kProgressFileName, source::kProgressRecordBytes, std::nullopt,
                "Mission progress storage is unavailable."};
    }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        return source::save_mission_progress(worker, std::move(store), before, after);
    }
    void started(MissionsView& view) {
        view.request = MissionRequest::SaveProgress;
        view.mission_notice = "Saving completed mission progress…";
    }
};

}  // namespace

// The pending update is not cleared here, whether or not the job starts. It goes only when
// matching stored progress is reported back; until then start_prepared_mission refuses another
// mission and this call can be repeated.
void start_mission_progress_save(MissionsView& view) {
    if (!view.mission_state.pending_update) return;
    // The update's two values are copied, so the job does not depend on the pending update staying
    // in place.
    const ProgressUpdateSave steps{view.mission_state.pending_update->before, view.mission_state.pending_update->after};
    // Without user storage the store's own text fills the sentence.
    if (auto started = content::start_library_job(view, steps); !started)
        view.mission_notice = fmt::format("Mission won. Progress was not saved: {}", started.error());
}

}  // namespace kx::client::desktop
