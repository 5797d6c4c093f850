// Fuzz target: the all-or-nothing match resource load over the sample folder
// in memory, with one of the files the load reads replaced by the input. The
// first byte picks the file (in the order of the load's first reads); the
// rest is its new content. A load ends whole or with a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const resources::SampleFolder folder;
    const auto& files = resources::fuzz::read_files(folder);
    if (size < 1) return 0;
    const resources::fuzz::OneFileChanged source(folder, files[data[0] % files.size()], std::span(data + 1, size - 1));
    auto load = resources::load_match_resources(source, resources::fuzz::kRequest, std::nullopt, true);
    if (!load) KX_CHECK(!load.error().empty(), "a refused load says why");
    folder.asked.clear();
    return 0;
}
