// The factory's common path in normal and in mission mode.
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"

#include "kx/assets/native.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

// Both a missing pool and a failed selection come back as nullopt, and the error text is dropped
// here. A caller can't tell the two apart, so same_teams treats them as equal.
std::optional<std::vector<configuration::ResolvedTeam>> resolved_teams(const WorkerInputs& in) {
    if (!in.shell.team_pool) return std::nullopt;
    auto teams = in.shell.team_pool->selected();
    if (!teams) return std::nullopt;
    return std::move(*teams);
}

// Two absent lists match, while an absent list never matches a present one. Order counts: the same
// teams in another order differ, since entries are compared index by index on record and app_id
// only.
bool same_teams(const std::optional<std::vector<configuration::ResolvedTeam>>& a,
                const std::optional<std::vector<configuration::ResolvedTeam>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].record != (*b)[i].record || (*a)[i].app_id != (*b)[i].app_id) return false;
    return true;
}

// Shared by both paths. prepare_for_launch uses the result as it is, while
// prepare_runtime_for_mission sets the mission field on it before preparing.
MatchWorldInputs world_inputs(const WorkerInputs& in, const assets::AssetSource& reads,
                              std::optional<std::span<const std::uint8_t>> preloaded) {
    return MatchWorldInputs{in.shell,
                            in.selection,
                            reads,
                            in.terrain_path,
                            in.sprite_archive_path,
                            in.request,
                            in.options,
                            in.fallback_seed,
                            preloaded,
                            in.default_friction,
                            std::nullopt};
}

}  // namespace

// The directory is required even when in.source is set, although the reads then go through
// in.source.
std::expected<PreparedHotseatStart, std::string> prepare_for_launch(const WorkerInputs& in) {
    if (!in.directory) return fail("Choose the original game-data folder before starting.");
    const std::shared_ptr<const assets::AssetSource> source =
        in.source ? in.source : std::shared_ptr<const assets::AssetSource>(in.directory);
    assets::PreparationReads reads(source);
    std::optional<std::span<const std::uint8_t>> preloaded;
    // The span only borrows the preloaded bytes, so the inputs must outlive the
    // prepare_match_world call.
    if (in.preloaded) preloaded = std::span<const std::uint8_t>(*in.preloaded);
    return prepare_match_world(world_inputs(in, reads, preloaded), std::nullopt);
}

// Takes a snapshot to compare with the inputs given later to prepare_runtime_for_mission. The
// teams are resolved now, so a change in the pool's selection shows up as a difference then.
MissionRetainedInputs MissionRetainedInputs::from(const WorkerInputs& in, std::uint8_t mission, MissionRecord record) {
    return MissionRetainedInputs{
        mission, record, in.shell.option_scheme, in.shell.weapon_scheme, resolved_teams(in), in.selection, in.options};
}

// The world is prepared before the builder is looked at, so a world error is reported ahead of a
// missing builder. The built runtime passes through the builder's wrap before it is returned.
std::expected<PreparedLaunch, std::string> NormalHotseatFactory::prepare(
    const WorkerInputs& in, std::shared_ptr<const SceneLayers> reusable) const {
    if (!in.directory) return fail("Choose your original game-data folder before starting.");
    auto start = prepare_for_launch(in);
    if (!start) return std::unexpected(std::move(start.error()));
    if (!in.builder) return fail("The match runtime is not available in this build.");
    auto runtime = in.builder->build(in, *start, std::move(reusable));
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    return PreparedLaunch{in.builder->wrap(std::move(*runtime)), start->identity};
}

// Differs from prepare in three ways: it first demands inputs unchanged since the snapshot, it
// takes terrain from the caller, and it returns the runtime without calling wrap.
std::expected<PreparedLaunch, std::string> NormalHotseatFactory::prepare_runtime_for_mission(
    const WorkerInputs& in, std::shared_ptr<const std::vector<std::uint8_t>> terrain,
    const MissionRetainedInputs& retained) const {
    // Equal selections are not enough: both must carry a seed, and it must be the mission's own.
    // If the mission's seed were 7, two selections both holding 8, or both holding none, would be
    // refused. The presence tests come before the dereferences, and the && order keeps those
    // valid.
    const std::uint32_t seed = mission_match_seed(retained.mission);
    const bool same =
        in.shell.option_scheme == retained.option_scheme && in.shell.weapon_scheme == retained.weapon_scheme &&
        same_teams(resolved_teams(in), retained.teams) && in.selection == retained.selection && in.selection.seed &&
        retained.selection.seed && *in.selection.seed == seed && in.options == retained.options;
    if (!same) return fail(kMissionInputsChanged);
    if (!in.directory) return fail("Choose your original game-data folder before starting.");
    if (!terrain) return fail("Mission terrain is unavailable.");
    const std::shared_ptr<const assets::AssetSource> source =
        in.source ? in.source : std::shared_ptr<const assets::AssetSource>(in.directory);
    assets::PreparationReads reads(source);
    // This terrain stands in for in.preloaded, which the mission path ignores. The span borrows
    // from the terrain parameter, which holds the bytes until the function returns.
    MatchWorldInputs world = world_inputs(in, reads, std::span<const std::uint8_t>(*terrain));
    world.mission = retained.record;
    auto start = prepare_match_world(world, std::nullopt);
    if (!start) return std::unexpected(std::move(start.error()));
    if (!in.builder) return fail("The match runtime is not available in this build.");
    // No scene layers are handed over for reuse here, unlike in prepare.
    auto runtime = in.builder->build(in, *start, nullptr);
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    return PreparedLaunch{std::move(*runtime), start->identity};
}

// Runs prepare_runtime_for_mission on a detached thread and returns at once. An error from this
// function means the thread did not start; preparation errors arrive through the job's receiver
// instead.
std::expected<PreparationJob, std::string> NormalHotseatFactory::spawn_runtime_for_mission(
    WorkerInputs inputs, std::shared_ptr<const std::vector<std::uint8_t>> terrain,
    MissionRetainedInputs retained) const {
    auto [sender, receiver] = base::one_shot<PreparationOutcome>();
    // Holds the cancel flag and the stage, seen by both the worker and the returned job.
    auto shared = std::make_shared<PreparationJob::Shared>();
    auto tx = std::make_shared<base::OneShotSender<PreparationOutcome>>(std::move(sender));
    struct Job {
        WorkerInputs inputs;
        std::shared_ptr<const std::vector<std::uint8_t>> terrain;
        MissionRetainedInputs retained;
    };
    auto job = std::make_shared<Job>(Job{std::move(inputs), std::move(terrain), std::move(retained)});
    // The factory is captured by copy, so the worker does not depend on this object staying alive.
    // The lambda is mutable because it resets its own captured pointers at the end.
    auto body = [factory = *this, job, tx, shared]() mutable {
        const auto cancelled = [&] { return shared->cancel.load(std::memory_order_acquire); };
        // A throw sends nothing: the job then reports the stopped text.
        try {
            if (cancelled()) {
                tx->send(fail(std::string(kPreparationCancelled)));
            } else {
                shared->stage.store(static_cast<std::uint8_t>(PreparationStage::Preparing), std::memory_order_seq_cst);
                auto outcome = factory.prepare_runtime_for_mission(job->inputs, job->terrain, job->retained);
                // Preparation is not interrupted midway, so a cancel that came during it is
                // noticed only here. It replaces a finished runtime, but a preparation error is
                // kept as it is.
                if (outcome && cancelled()) outcome = fail(std::string(kPreparationCancelled));
                tx->send(std::move(outcome));
            }
        } catch (...) {}
        // The runtime and the inputs are let go here, not on the main thread.
        job.reset();
        tx.reset();
    };
    if (auto started = base::spawn_detached(std::string(kPrepareThreadName), kPrepareStackBytes, std::move(body));
        !started)
        return std::unexpected(std::move(started.error()));
    // The body captured its own copy of shared, so moving this one leaves the worker's flag and
    // stage intact.
    return PreparationJob(std::move(receiver), std::move(shared));
}

}  // namespace kx::client::hotseat_match::preparation
