// One local match of two computer teams from the sample data folder, run the
// way the desktop runs one but without a window: the folder found by
// discovery and its starter files checked, a landscape generated from one of
// its themes, the setup imported into the Shell and checked, the match
// prepared on the preparation worker, and then ticked with `tick_match` until
// it ends. Shared by the end-to-end test and its benchmarks.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/data_detection.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/formats/team.hpp"
#include "kx/replay/snapshot.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"
#include "kx/testkit/sample_data.hpp"

#include "match_digest.hpp"

namespace kx::client::end_to_end {

namespace engine = hotseat_match::engine;
namespace preparation = hotseat_match::preparation;
namespace configuration = hotseat_match::configuration;

// A match that has not ended after this many ticks (20 minutes of match
// time) fails.
inline constexpr std::uint64_t kTickBound = 60'000;
// The digest is taken every second of match time, and at every tick of a
// window asked for when two runs are compared tick by tick.
inline constexpr std::uint64_t kCheckpointTicks = 50;

inline constexpr std::string_view kTheme = "Data/LEVEL/ART";
inline constexpr std::string_view kWater = "Data/Water/Blue";
inline constexpr std::string_view kSpriteArchive = "Data/Gfx/Gfx.dir";
inline constexpr std::string_view kOptionScheme = "Options/Revivo.opt";
inline constexpr std::string_view kWeaponScheme = "Weapons/Revivo.wep";
inline constexpr std::string_view kTeamPool = "Teams/KXTEAM.st1";
inline constexpr std::uint8_t kRevivoPerTeam = 4;
inline constexpr std::string_view kMatchSeed = "20261217";

// The default option scheme with a short match: a one-minute round, 15-second
// turns and the largest water rise of sudden death. Word w lies at byte 7 + 4w.
inline constexpr std::size_t kRoundMinutesWord = 0;
inline constexpr std::size_t kTurnSecondsWord = 1;
inline constexpr std::size_t kWaterRiseWord = 15;
inline constexpr std::int32_t kRoundMinutes = 1;
inline constexpr std::int32_t kTurnSeconds = 15;
inline constexpr std::int32_t kWaterRisePixels = 32;
// The computer-player word of a team record and the skill it is set to.
inline constexpr std::size_t kCpuWordOffset = 384;
inline constexpr std::uint32_t kComputerSkill = 100;

// The round and turn lengths the option scheme is set to: a benchmark's
// longer match or a test's shorter one.
struct MatchTiming {
    std::int32_t round_minutes = kRoundMinutes;
    std::int32_t turn_seconds = kTurnSeconds;
};

struct MatchCase {
    const char* name;
    std::uint32_t shape_seed;  // its lowest bit asks for a cavern
    bool cavern;
};
inline constexpr MatchCase kLandscape{"Landscape", 6, false};
inline constexpr MatchCase kCavern{"Cavern", 7, true};

// What the steps before the first tick found and made.
struct PreparedMatch {
    source::data_detection::Found found;
    terrain_generation::GeneratedTerrain terrain;
    configuration::CheckedHotseatSetup setup;
    preparation::PreparedLaunch launch;
    // The engine's match inside the program's runtime; the run ticks it bare.
    preparation::EngineMatchRuntime& runtime() const {
        return dynamic_cast<hotseat_match::runtime::NormalHotseatRuntime&>(*launch.runtime).match();
    }
    // The immutable start the runtime keeps for its replays, when it kept one.
    const std::shared_ptr<const preparation::PreparedHotseatStart>* kept_start() const {
        return std::get_if<std::shared_ptr<const preparation::PreparedHotseatStart>>(&runtime().replay_preparation);
    }
};

inline std::expected<std::vector<std::uint8_t>, std::string> read_file(const assets::NativeDirectory& directory,
                                                                       std::string_view path) {
    auto bytes = directory.read(path);
    if (!bytes) return std::unexpected(fmt::format("{}: {}", path, assets::to_string(bytes.error())));
    return std::move(bytes->bytes);
}

// 1. The sample folder (written under `root` first unless already there),
// found by discovery with the program's own scene preparation, its starter
// files sound.
inline std::expected<source::data_detection::Found, std::string> discover(const std::filesystem::path& root,
                                                                          bool write = true) {
    if (write)
        if (auto written = testkit::write_sample_data(root); !written) return std::unexpected(written.error());
    source::SceneServices scenes;
    const std::vector<std::string> candidates{root.string()};
    source::data_detection::Outcome outcome =
        source::data_detection::scan_candidates(candidates, source::SceneProbeRequest{}, source::JobContext{}, scenes);
    if (auto* not_found = std::get_if<source::data_detection::NotFound>(&outcome))
        return std::unexpected("discovery refused the sample folder: " + (not_found->failures.empty()
                                                                              ? std::string("no candidate")
                                                                              : not_found->failures.front().reason));
    if (auto* invalid = std::get_if<source::data_detection::Invalid>(&outcome))
        return std::unexpected("discovery refused the candidates: " + to_string(invalid->error));
    auto found = std::get<source::data_detection::Found>(std::move(outcome));
    const std::string report = source::data_health::report(found.health);
    if (report != "All required game files are present and readable.")
        return std::unexpected("starter-file check: " + report);
    return found;
}

// 2. A landscape (or, with an odd seed, a cavern) from the sample's first theme.
inline terrain::GenerationRequest generation_request(const MatchCase& c) {
    terrain::GenerationRequest r;
    r.theme = std::string(kTheme);
    r.water = std::string(kWater);
    r.kind = terrain::kKindLandscape;
    r.shape_seed = c.shape_seed;
    r.object_seed = 4242;
    r.short_roughness = 35;
    r.long_roughness = 65;
    r.object_amount = 60;
    return r;
}

// 3. The Shell's hotseat setup as the setup pages leave it: the default
// schemes (the option scheme shortened as above) and the sample's two
// starter teams, both made computer teams (or those `computer` leaves to
// players), imported in that order.
inline std::expected<desktop::ShellSetup, std::string> shell_setup_of(const assets::NativeDirectory& directory,
                                                                      shell::Shell& shell,
                                                                      std::array<bool, 2> computer = {true, true},
                                                                      MatchTiming timing = {}) {
    auto options = read_file(directory, kOptionScheme);
    auto weapons = read_file(directory, kWeaponScheme);
    auto pool = read_file(directory, kTeamPool);
    if (!options) return std::unexpected(options.error());
    if (!weapons) return std::unexpected(weapons.error());
    if (!pool) return std::unexpected(pool.error());
    const auto word = [&](std::size_t w, std::int32_t value) {
        base::store_u32le(options->data() + 7 + 4 * w, static_cast<std::uint32_t>(value));
    };
    word(kRoundMinutesWord, timing.round_minutes);
    word(kTurnSecondsWord, timing.turn_seconds);
    word(kWaterRiseWord, kWaterRisePixels);
    if (pool->size() != 2 * formats::kTeamRecordSize) return std::unexpected(std::string("the sample has two teams"));
    for (std::size_t t = 0; t < 2; ++t)
        base::store_u32le(pool->data() + t * formats::kTeamRecordSize + kCpuWordOffset,
                          computer[t] ? kComputerSkill : 0u);

    const auto app = [](const auto& r) -> std::expected<void, std::string> {
        if (!r) return std::unexpected(shell::shell_error_string(r.error()));
        return {};
    };
    if (auto r = app(shell.enter(0)); !r) return std::unexpected(r.error());
    if (auto r = app(shell.hotseat()); !r) return std::unexpected(r.error());
    if (auto r = shell.import_options(std::move(*options)); !r) return std::unexpected(r.error());
    if (auto r = shell.import_weapons(*weapons); !r) return std::unexpected(r.error());
    if (auto r = shell.import_teams(std::move(*pool), {0, 1, -1, -1, -1, -1}); !r) return std::unexpected(r.error());
    if (auto r = shell.edit_seed(kMatchSeed); !r) return std::unexpected(r.error());
    return desktop::shell_setup(shell);
}

// The worker's inputs, as the desktop hands them over for a generated landscape.
inline preparation::WorkerInputs worker_inputs(const desktop::ShellSetup& setup,
                                               const source::data_detection::Found& found,
                                               const terrain_generation::GeneratedTerrain& terrain, const MatchCase& c,
                                               std::uint8_t revivo_per_team = kRevivoPerTeam) {
    preparation::WorkerInputs in;
    in.shell = setup.state;
    in.selection = setup.selection;
    in.options.revivo_per_team = {revivo_per_team, revivo_per_team, 0, 0, 0, 0};
    in.terrain_path = fmt::format("GeneratedTerrain/{}.lnd", c.shape_seed);
    in.sprite_archive_path = std::string(kSpriteArchive);
    in.directory = found.directory;
    in.source = found.directory;
    in.preloaded = terrain.lnd;
    in.default_friction = shell::kDefaultGameRuleByte;
    in.builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>();
    return in;
}

// Steps 1 to 3: from an empty folder `root` (or one holding the sample) to
// the built runtime; `services`, when given, are what the program's builder
// hands the runtime in place of its defaults (a benchmark's clock);
// `computer` says which of the two teams a computer plays, each team has
// `revivo_per_team` revivo, and `timing` sets the round and turn lengths.
inline std::expected<PreparedMatch, std::string> prepare_match(
    const MatchCase& c, const std::filesystem::path& root, bool write = true,
    std::function<hotseat_match::runtime::RuntimeServices()> services = {}, std::array<bool, 2> computer = {true, true},
    std::uint8_t revivo_per_team = kRevivoPerTeam, MatchTiming timing = {}) {
    auto found = discover(root, write);
    if (!found) return std::unexpected(found.error());
    auto terrain = terrain_generation::generate_landscape(*found->directory, generation_request(c));
    if (!terrain) return std::unexpected("terrain generation: " + terrain.error());
    if (!terrain->lnd || terrain->output->cavern != (c.cavern ? 1 : 0))
        return std::unexpected(
            fmt::format("terrain generation made cavern {} without or with LND bytes", terrain->output->cavern));

    shell::Shell shell;
    auto setup = shell_setup_of(*found->directory, shell, computer, timing);
    if (!setup) return std::unexpected("setup: " + setup.error());
    preparation::WorkerInputs in = worker_inputs(*setup, *found, *terrain, c, revivo_per_team);
    if (services) in.builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>(std::move(services));
    auto checked =
        configuration::CheckedHotseatSetup::from_setup(in.shell, in.selection, in.options, in.default_friction);
    if (!checked) return std::unexpected("setup check: " + checked.error());
    for (std::size_t t = 0; t < 2; ++t)
        if ((checked->cpu && checked->cpu->team[t].computer) != computer[t])
            return std::unexpected(fmt::format("setup check: team {} is not played as asked", t + 1));

    const preparation::MatchPreparationCache cache;
    auto job = cache.spawn(std::move(in));
    if (!job) return std::unexpected("preparation worker: " + job.error());
    for (;;) {  // the desktop polls once a frame; the worker ends or reports it stopped
        auto polled = job->poll();
        if (auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled)) {
            if (!*outcome) return std::unexpected("preparation: " + outcome->error());
            PreparedMatch prepared{std::move(*found), std::move(*terrain), std::move(*checked), std::move(**outcome)};
            if (dynamic_cast<hotseat_match::runtime::NormalHotseatRuntime*>(prepared.launch.runtime.get()) == nullptr)
                return std::unexpected(std::string("preparation built no local runtime"));
            return prepared;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Which ticks' digests a run keeps besides every checkpoint.
struct DigestWindow {
    std::uint64_t first = 1;
    std::uint64_t last = 0;  // empty when below first
    bool contains(std::uint64_t tick) const { return tick >= first && tick <= last; }
};

struct TickDigest {
    std::uint64_t tick = 0;
    base::Sha256Digest digest{};
};

// Step 4's record.
struct MatchRun {
    std::uint64_t ticks = 0;
    bool ended = false;
    std::optional<std::string> failed_tick;  // "tick N: text"
    std::int32_t shots = 0;                  // of the round statistics, every kelbo
    std::int64_t damage_received = 0;        // of the round statistics, every kelbo
    std::int64_t damage_dealt = 0;           // to other teams and to the own team
    std::int32_t attacks = 0;                // turns in which the acting kelbo attacked
    bool damaged = false;
    bool lost_kelbo = false;  // a kelbo left the match
    bool round_ran_out = false;
    bool sudden_death = false;
    std::uint32_t start_waterline = 0;
    std::uint32_t final_waterline = 0;
    std::vector<TickDigest> digests;  // tick 0 (the start) first
    base::Sha256Digest final_digest{};
    // The state digest of the match's canonical stream at the last tick, or
    // the projection's failure.
    std::expected<base::Sha256Digest, std::string> canonical_digest = base::Sha256Digest{};
};

// The state digest of the canonical stream of `runtime`'s match as it stands.
inline std::expected<base::Sha256Digest, std::string> canonical_digest(const preparation::EngineMatchRuntime& runtime) {
    const hotseat_match::replay::ReplayMatch match = hotseat_match::replay::replay_match(runtime);
    auto header = hotseat_match::replay::replay_header(match);
    if (!header) return std::unexpected(header.error());
    auto projected = hotseat_match::replay::project_match_state(match);
    if (!projected) return std::unexpected(projected.error());
    const kx::replay::Snapshot snapshot{runtime.core().actors->tick_counter(), projected->take_bytes()};
    auto digest = kx::replay::snapshot_digest(*header, snapshot, kx::replay::ReplayLimits::caps());
    if (!digest) return std::unexpected(digest.error().to_string());
    return *digest;
}

inline std::size_t kelbo_slot(std::size_t team, std::size_t kelbo) { return team * 8 + kelbo; }

// The state of every team: living revivo, their health and whose turn it is.
inline std::string team_states(const engine::MatchCore& core) {
    std::string out =
        fmt::format("turn phase {}, round {} ms left, sudden death {}, waterline {}", int{core.state.turn.phase},
                    core.state.round.time_left_ms, int{core.state.round.sudden_death},
                    core.actors->shared[sim::shared_word::kWaterline]);
    for (std::size_t t = 0; t < core.team_count; ++t) {
        std::size_t alive = 0;
        std::int64_t health = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const sim::PreparedControl& slot = core.actors->slots[kelbo_slot(t, k)];
            if (slot.empty()) continue;
            ++alive;
            health += static_cast<std::int32_t>(slot.binding.health);
        }
        out += fmt::format("; team {} \"{}\": {} revivo, {} health", t + 1, core.teams[t].name, alive, health);
    }
    return out;
}

// Step 4: ticks with no input until the match ends, a tick fails or the bound is reached.
inline MatchRun play(preparation::EngineMatchRuntime& runtime, DigestWindow window = {}) {
    const engine::MatchCore& core = runtime.core();
    MatchRun run;
    std::array<std::optional<std::uint32_t>, sim::kActorSlots> start_health{};
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (!core.actors->slots[s].empty()) start_health[s] = core.actors->slots[s].binding.health;
    run.start_waterline = core.actors->shared[sim::shared_word::kWaterline];
    run.digests.push_back({0, testing::match_digest(core)});
    bool attacked = core.state.turn.attacked != 0;

    while (!runtime.over() && run.ticks < kTickBound) {
        auto outcome = runtime.tick();
        if (!outcome) {
            run.failed_tick = fmt::format("tick {}: {}", run.ticks + 1, outcome.error());
            break;
        }
        ++run.ticks;
        if (core.state.turn.attacked != 0 && !attacked) ++run.attacks;
        attacked = core.state.turn.attacked != 0;
        // A kelbo is damaged when its health falls or it leaves the match:
        // one that drowns or is killed loses its whole health at once.
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            if (!start_health[s]) continue;
            const sim::PreparedControl& slot = core.actors->slots[s];
            if (slot.empty())
                run.lost_kelbo = true;
            else if (slot.binding.health < *start_health[s] || slot.binding.damage_total > 0)
                run.damaged = true;
        }
        if (core.state.round.time_left_ms == 0) run.round_ran_out = true;
        if (core.state.round.sudden_death != 0) run.sudden_death = true;
        if (run.ticks % kCheckpointTicks == 0 || window.contains(run.ticks))
            run.digests.push_back({run.ticks, testing::match_digest(core)});
    }
    run.ended = runtime.over();
    if (run.lost_kelbo) run.damaged = true;
    for (const auto& record : core.state.statistics.shots) run.shots += record.shots;
    for (const auto& counters : core.state.statistics.damage) {
        if (counters.received > 0) run.damaged = true;
        run.damage_received += counters.received;
        run.damage_dealt += std::int64_t{counters.dealt} + counters.own_team;
    }
    run.final_waterline = core.actors->shared[sim::shared_word::kWaterline];
    run.final_digest = testing::match_digest(core);
    run.canonical_digest = canonical_digest(runtime);
    return run;
}

// The first tick at which two runs' digests differ, found by bisecting the
// ticks both runs kept (none when they agree on the last of them). Two runs
// whose states have parted are taken never to meet again.
inline std::optional<std::uint64_t> first_differing_tick(const std::vector<TickDigest>& a,
                                                         const std::vector<TickDigest>& b) {
    std::vector<std::pair<std::uint64_t, std::pair<const TickDigest*, const TickDigest*>>> shared;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].tick < b[j].tick)
            ++i;
        else if (b[j].tick < a[i].tick)
            ++j;
        else {
            shared.push_back({a[i].tick, {&a[i], &b[j]}});
            ++i;
            ++j;
        }
    }
    std::size_t low = 0, high = shared.size();  // the first difference lies in [low, high)
    if (high == 0 || shared.back().second.first->digest == shared.back().second.second->digest) return std::nullopt;
    high = shared.size() - 1;  // a known difference
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (shared[mid].second.first->digest == shared[mid].second.second->digest)
            low = mid + 1;
        else
            high = mid;
    }
    return shared[low].first;
}

}  // namespace kx::client::end_to_end
