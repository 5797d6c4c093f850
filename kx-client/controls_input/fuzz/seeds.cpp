// Seeds of the saved controls target: the three standard sets as the writer
// writes them, and a version 1 file of twelve actions.
#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

void write_controls_file_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "controls-file";
    testkit::write_seed(dir, "initial.conf", desktop::game_controls_text(desktop::initial_game_controls()));
    testkit::write_seed(dir, "modern.conf", desktop::game_controls_text(desktop::modern_game_controls()));
    testkit::write_seed(dir, "classic.conf", desktop::game_controls_text(desktop::classic_game_controls()));
    testkit::write_seed(dir, "version1.conf",
                        "kx-gameplay-controls\nversion=1\nA,None,Left\nD,None,Right\nW,None,South\nMinus,None,East\n"
                        "ArrowUp,None,Up\nArrowDown,None,Down\nQ,None,LeftShoulder\nE,Secondary,RightShoulder\n"
                        "F,Middle,LeftTrigger\nSpace,Primary,RightTrigger\nX,None,North\nP,None,Start\n");
}

}  // namespace kx::client::fuzz_seeds
