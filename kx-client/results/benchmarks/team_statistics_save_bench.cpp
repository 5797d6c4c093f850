// The team statistics save of a decided series for a library at its size
// limit (100 teams, 42,096 bytes), beside the anchor: the content store's
// own atomic write of the same bytes. The save reads the file three more
// times (the baseline and two guards) and applies the credit twice.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace {

namespace tl = kx::client::team_library;
namespace desktop = kx::client::desktop;

tl::TeamLibrary full_team_library() {
    tl::TeamLibrary library;
    for (std::size_t i = 0; i < tl::kLibraryTeams; ++i) {
        tl::TeamRecord record = tl::new_team_record();
        record[tl::kNameOffset] = static_cast<std::uint8_t>('A' + i % 26);
        record[tl::kNameOffset + 1] = static_cast<std::uint8_t>('a' + i / 26);
        (void)library.insert(record);
    }
    return library;
}

struct SaveRig {
    kx::testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    tl::TeamLibrary library = full_team_library();
    std::vector<std::uint8_t> bytes = library.encode();

    SaveRig() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        const std::vector<tl::RosterPair> roster{{1, library.teams[0].identity}, {2, library.teams[1].identity}};
        shell->competition.pending = tl::competition_credit_identity(library, roster, 1).value();
        shell->competition.decided = tl::DecidedCompetition{1, {{1, 3, 1}, {2, 1, 2}}};
    }
    // The file and the library in memory as the series found them.
    void rewind() {
        dir.write("storage/teams-v1.kxlib", bytes);
        shell->team_panel.editor = tl::TeamEditor(library);
        shell->competition.awaiting_save = true;
    }
};

void BM_SaveTeamStatistics(benchmark::State& state) {
    SaveRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.rewind();
        state.ResumeTiming();
        rig.shell->save_team_statistics();
        if (rig.shell->competition.awaiting_save) state.SkipWithError(rig.shell->competition.status.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rig.bytes.size()));
}
BENCHMARK(BM_SaveTeamStatistics)->Unit(benchmark::kMillisecond);

// The anchor: the same bytes written with the store's atomic replacement.
void BM_ContentStoreWrite(benchmark::State& state) {
    SaveRig rig;
    auto store = kx::client::profile_store::ContentStore::make(rig.dir.path() / "storage", {}, tl::kLibraryFileName,
                                                               tl::kLibraryMaxBytes);
    if (!store) {
        state.SkipWithError(store.error().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        rig.rewind();
        state.ResumeTiming();
        if (auto saved = store->save(rig.bytes); !saved) state.SkipWithError(saved.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rig.bytes.size()));
}
BENCHMARK(BM_ContentStoreWrite)->Unit(benchmark::kMillisecond);

}  // namespace
