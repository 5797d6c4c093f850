// Writes the seed corpus of the runtime's replay readers: shared replays
// with no command and with a command of every kind, and a replay file with
// a final snapshot.
#include <filesystem>

#include "kx/client/hotseat_match/runtime/shared_replay.hpp"
#include "kx/testkit/seed_corpus.hpp"

using namespace kx::replay;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const std::filesystem::path dir = *corpus / "shared-replay";
    kx::client::network_replay::SharedReplay shared;
    shared.setup = {'s', 'e', 't', 'u', 'p'};
    shared.log.header.seed = 7;
    shared.log.header.configuration_digest.fill(1);
    shared.final_digest.fill(9);
    auto empty = shared.encode();
    if (!empty) return 1;
    kx::testkit::write_seed(dir, "no-commands.kxsr", *empty);
    for (std::uint64_t p = 0; p < kActionKinds; ++p) {
        Action a = Action::of(static_cast<ActionKind>(p));
        if (a.kind == ActionKind::CheatWord) a.values[0] = 3;
        if (a.kind == ActionKind::EnvironmentBase) a.record = 0x1234;
        shared.log.commands.push_back({p / 3, p + 1, 2, p % 2 ? std::optional<std::uint64_t>(p) : std::nullopt, a});
    }
    shared.final_tick = 40;
    auto full = shared.encode();
    if (!full) return 1;
    kx::testkit::write_seed(dir, "commands.kxsr", *full);
    ReplayLog log = shared.log;
    log.snapshots.push_back({40, std::vector<std::uint8_t>(16, 3)});
    auto replay = log.encode(ReplayLimits::caps());
    if (!replay) return 1;
    kx::testkit::write_seed(dir, "final-snapshot.kxreplay", *replay);
    return 0;
}
