// Fuzz target: the saved game controls "gameplay-controls.conf". A set the
// reader accepts passes the rules, writes out as version 5 and reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/game_bindings.hpp"

using namespace kx::client::desktop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto set = parse_game_controls(std::span<const std::uint8_t>(data, size));
    if (!set) {
        KX_CHECK(!set.error().empty(), "a refused file says why");
        return 0;
    }
    KX_CHECK(!validate_bindings(*set), "a read set passes the rules");
    const std::string text = game_controls_text(*set);
    auto again = parse_game_controls(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    KX_CHECK(again && *again == *set, "a written set reads back the same");
    return 0;
}
