// Writes the seed corpus of the replay log's fuzz target: an empty log, and
// one with a command of every kind and three snapshots.
#include <filesystem>

#include "kx/replay/replay_log.hpp"
#include "kx/testkit/seed_corpus.hpp"

using namespace kx::replay;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const std::filesystem::path dir = *corpus / "replay-log";
    ReplayLog log;
    log.header.seed = 7;
    log.header.configuration_digest.fill(1);
    auto empty = log.encode(ReplayLimits::caps());
    if (!empty) return 1;
    kx::testkit::write_seed(dir, "empty.kxreplay", *empty);
    for (std::uint64_t p = 0; p < kActionKinds; ++p) {
        Action a = Action::of(static_cast<ActionKind>(p));
        if (a.kind == ActionKind::CheatWord) a.values[0] = 3;
        if (a.kind == ActionKind::EnvironmentBase && p % 2 == 0) a.record = 0x1'0000'0000ull;
        log.commands.push_back({p / 3, p + 1, 2, p % 2 ? std::optional<std::uint64_t>(p) : std::nullopt, a});
    }
    for (std::uint64_t t = 0; t < 3; ++t) log.snapshots.push_back({t * 50, std::vector<std::uint8_t>(t * 5, 3)});
    auto full = log.encode(ReplayLimits::caps());
    if (!full) return 1;
    kx::testkit::write_seed(dir, "commands-and-snapshots.kxreplay", *full);
    return 0;
}
