// Seeds of the legacy files target: a setup naming a landscape and a session,
// a session with one framed block, a statistics record, a server directory
// and a speech bank catalogue.
#include <string_view>

#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/internet_directory.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

namespace {

// A GAME record naming a landscape and a session, with a seed and one team.
testkit::GameRecord setup_record() {
    testkit::GameRecord g;
    const auto put = [&](std::size_t at, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) g.bytes.push_back({at + i, static_cast<std::uint8_t>(text[i])});
    };
    put(3182, "Data/land.dat");
    put(3231, "Data/Session.dat");
    g.bytes.insert(g.bytes.end(), {{3160, 9}, {3161, 0}, {3162, 0}, {3163, 0}, {1127, 1}});
    put(1130, "Red");
    return g;
}

}  // namespace

void write_legacy_file_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "legacy-files";
    testkit::write_seed(dir, "setup.gam", testkit::game_record(setup_record()));
    auto session = testkit::game_record(setup_record());
    session.insert(session.end(), {4, 0, 0, 0, 1, 2, 3, 4});
    testkit::write_seed(dir, "session.dat", session);
    testkit::write_seed(dir, "stat.dat", std::vector<std::uint8_t>(preview::kStatisticsRecordBytes, 0));
    testkit::write_seed(dir, "servers.dat", testkit::write_internet_directory({{}, {"Lobby", "lobby.example.org", 0}}));
    testkit::write_seed(dir, "banks.dat",
                        testkit::write_bank_names({{"Hello", "hello.wav", "A greeting"}, {"Ouch", "OUCH.WAV", ""}}));
}

}  // namespace kx::client::fuzz_seeds
