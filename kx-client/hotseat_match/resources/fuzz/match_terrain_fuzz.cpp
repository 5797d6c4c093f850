// Fuzz target: the all-or-nothing match resource load over the sample folder
// in memory, with the input as its landscape. The load takes nothing but
// original 1920 × 696 terrain, so an input that passes its checks costs the
// decode of a full-size terrain; the other files' readers are the
// match-resources target's. A load ends whole or with a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const resources::SampleFolder folder;
    auto load = resources::load_match_resources(folder, resources::fuzz::kRequest, std::span(data, size), true);
    if (!load) KX_CHECK(!load.error().empty(), "a refused load says why");
    folder.asked.clear();
    return 0;
}
