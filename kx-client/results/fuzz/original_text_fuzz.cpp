// Fuzz target: an original result text, as a frontend string table holds it,
// expanded with the six values of a round. The expansion keeps its caps (at
// most 32 lines and 1024 bytes, never a split character of a well-formed
// text) and its joined form stays within 1024 bytes.
#include "kx/client/results/original_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"

namespace results = kx::client::results;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const results::Placeholders values{
        results::Placeholder{"Round", "12"},        results::Placeholder{"Winner", "R\xC3\xA9\x64 %Round%^"},
        results::Placeholder{"Leader", "No unique series leader"}, results::Placeholder{"Rounds", "12"},
        results::Placeholder{"RoundTime", " 0:01:05"}, results::Placeholder{"GameTime", "Unavailable"}};
    const results::OriginalText expanded = results::expand_original_text(text, values);
    KX_CHECK(expanded.size() >= 1 && expanded.size() <= results::kOriginalTextLines, "line count");
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < expanded.size(); ++i) bytes += expanded.line(i).size();
    KX_CHECK(bytes <= results::kOriginalTextBytes, "byte budget");
    if (kx::base::utf8_valid(text))
        for (std::size_t i = 0; i < expanded.size(); ++i) KX_CHECK(kx::base::utf8_valid(expanded.line(i)), "split character");
    KX_CHECK(results::join_original_text(expanded).size() <= results::kOriginalTextBytes, "joined budget");
    return 0;
}
