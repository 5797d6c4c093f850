// Writes the seed corpus of the peer-command check: a packet of every kind a
// peer may send, and one of each kind it may not.
#include <cstdint>
#include <string>

#include "kx/replay/action.hpp"
#include "kx/testkit/seed_corpus.hpp"

using kx::replay::Action;
using kx::replay::ActionKind;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto folder = *corpus / "peer-command";
    for (std::size_t k = 0; k < kx::replay::kActionKinds; ++k) {
        Action action = Action::of(static_cast<ActionKind>(k), 1);
        if (action.kind == ActionKind::EnvironmentBase) action.values[0] = 0;
        auto packet = action.encode_packet();
        if (packet) kx::testkit::write_seed(folder, "kind-" + std::to_string(k) + ".bin", *packet);
    }
    auto pause_key = Action::of(ActionKind::ControlPress, 11).encode_packet();
    if (pause_key) kx::testkit::write_seed(folder, "pause-key.bin", *pause_key);
    return 0;
}
