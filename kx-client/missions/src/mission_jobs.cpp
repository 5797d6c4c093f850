// The missions menu's jobs: loading the team library and the saved progress,
// and saving new progress with a compare-before-write, so a result computed
// from older progress never overwrites newer progress and a repeated save
// writes nothing; and the preparation of the mission about to start.
#include "kx/client/missions/mission_jobs.hpp"

#include "kx/client/missions/mission_bundle.hpp"
#include "kx/client/missions/mission_page.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace kx::client::source {
namespace {

// The stored progress, or fresh progress when none is stored.
[[nodiscard]] std::expected<MissionProgress, std::string> load_progress(desktop::ContentStore& store) {
    // Two layers are unpacked here: a failed read is an error, while a read that succeeds and
    // finds nothing gives default progress. Merging them would make an unreadable file look like a
    // new player's progress.
    auto loaded = store.load();
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    if (!*loaded) return MissionProgress{};
    return MissionProgress::decode(**loaded);
}

}  // namespace

// The returned value only tells whether the job could be started. Read and decode failures come
// later, as an error text inside the JobResult. Both stores are moved into the job, so it keeps
// them alive after this call returns.
std::expected<void, std::string> load_mission_menu(SourceWorker& worker, std::shared_ptr<desktop::ContentStore> teams,
                                                   std::shared_ptr<desktop::ContentStore> progress) {
    return worker.start_context([teams = std::move(teams), progress = std::move(progress)](
                                    const JobContext& context) -> std::optional<JobResult> {
        // A checkpoint stands before each of the two reads and before the menu is built. One that
        // fails ends the job with its own error as the result.
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto stored = teams->load();
        if (!stored) return JobResult{std::move(stored.error())};
        // The starter teams stand only when no library is stored. A stored library that fails to
        // decode ends the job with an error, so damaged data is not passed off as a fresh library.
        auto library = team_library::TeamLibrary::starter_teams();
        if (*stored) {
            auto decoded = team_library::TeamLibrary::decode(**stored);
            if (!decoded) return JobResult{std::move(decoded.error())};
            library = std::move(*decoded);
        }
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto saved = load_progress(*progress);
        if (!saved) return JobResult{std::move(saved.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto menu = std::make_shared<desktop::MissionMenu>();
        // The teams are listed in library order because the chosen human team is kept as one index
        // that must suit both lists. This runs before the library is moved into the menu, which
        // would empty the source.
        for (const auto& team : library.teams) menu->teams.push_back(desktop::MissionTeam{team.record});
        menu->library = std::move(library);
        menu->progress = *saved;
        return JobResult{Inspection{inspection::MissionMenu{std::move(menu)}}};
    });
}

std::expected<void, std::string> save_mission_progress(SourceWorker& worker,
                                                       std::shared_ptr<desktop::ContentStore> store,
                                                       MissionProgress base, MissionProgress target) {
    // Both progress values are captured by copy, so the job compares against what was known when
    // the save was requested, whatever the caller changes afterwards.
    return worker.start_context(
        [store = std::move(store), base, target](const JobContext& context) -> std::optional<JobResult> {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            auto current = load_progress(*store);
            if (!current) return JobResult{std::move(current.error())};
            // Three cases follow. With base A and target B, a stored B skips the write and still
            // reports success, a stored A is replaced by B, and a stored C is refused. The first
            // case lets a retry succeed after an earlier write had already landed.
            if (*current != target) {
                if (*current != base)
                    return JobResult{std::string("Mission progress changed since this result; reload before saving.")};
                const auto record = target.encode();
                // Nothing is written that would not read back.
                if (auto again = MissionProgress::decode(record); !again) return JobResult{std::move(again.error())};
                if (auto failed = write_in_job(*store, record, context)) return JobResult{std::move(*failed)};
            }
            // The target is handed back whether or not a write was needed. The receiver compares
            // it with the pending update's own target before clearing that update.
            return JobResult{Inspection{inspection::MissionProgressSaved{target}}};
        });
}

// The mission and request number travel through the job and come back with the bundle, which lets
// the receiver recognise a result that no longer belongs to its latest request.
std::expected<void, std::string> prepare_mission(SourceWorker& worker,
                                                 std::shared_ptr<const assets::NativeDirectory> directory,
                                                 MissionId mission, std::uint64_t request) {
    // A null folder is refused before the job exists, since the job dereferences the pointer
    // without another test.
    if (!directory) return std::unexpected(std::string("Choose your game-data folder in Settings first."));
    return worker.start_context([directory = std::move(directory), mission,
                                 request](const JobContext& context) -> std::optional<JobResult> {
        // The overrides check is passed into the preparation so that a bad descriptor is reported
        // as a preparation error. Its checked value is dropped here and built again for the
        // bundle.
        const auto check = [](const missions::MissionFiles& files) -> std::expected<void, std::string> {
            auto checked = missions::MissionOverrides::checked(files.descriptor);
            if (!checked) return std::unexpected(std::move(checked.error()));
            return {};
        };
        auto prepared = missions::prepare_mission(*directory, mission, *context.cancelled, check);
        if (!prepared) {
            // A failed preparation is looked at once more to see whether a damaged member explains
            // it. If so, the refusal carries the error, that member and the request number;
            // otherwise only the error text is returned.
            if (auto damaged = missions::damaged_mission_member(*directory, mission))
                return JobResult{
                    Inspection{inspection::MissionRefused{std::move(prepared.error()), std::move(*damaged), request}}};
            return JobResult{std::move(prepared.error())};
        }
        auto bundle = std::make_shared<missions::MissionBundle>();
        const missions::MissionFiles& files = prepared->files;
        bundle->options = files.options();
        bundle->team_pool = files.team_pool();
        // Calling value() without a test relies on the check above having accepted this same
        // descriptor during preparation. If that check is removed, a bad descriptor would throw
        // here.
        bundle->overrides = missions::MissionOverrides::checked(files.descriptor).value();
        bundle->weapons = files.weapons();
        bundle->identity = files.digest;
        bundle->mission = mission;
        bundle->request = request;
        bundle->landscape = std::move(prepared->landscape);
        // The bundle shares the very directory object it was read from. Starting the mission later
        // compares this pointer with the current folder, so a fresh object would look like a
        // changed folder.
        bundle->folder = directory;
        return JobResult{Inspection{inspection::MissionPrepared{std::move(bundle), request}}};
    });
}

}  // namespace kx::client::source
