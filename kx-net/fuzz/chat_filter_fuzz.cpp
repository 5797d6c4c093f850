// Fuzz target: "Data/Filter.FTR" files. An accepted filter keeps its limits,
// and masking a line (the file's own bytes, read as text) keeps the line's
// length in characters and gives UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/net/chat.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto filter = LanguageFilter::parse(std::span<const std::uint8_t>(data, size));
    if (!filter) {
        (void)filter.error().to_string();
        return 0;
    }
    KX_CHECK(filter->entries().size() <= kMaxFilterEntries, "a filter holds at most its entries");
    for (const FilterEntry& entry : filter->entries()) {
        KX_CHECK(!entry.word.empty() && entry.word.size() <= kMaxFilterWord, "a word is 1 to 29 bytes");
        KX_CHECK(entry.replacement.size() <= kMaxFilterWord, "a replacement is at most 29 bytes");
    }
    const std::string_view line(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 240));
    const std::string masked = filter->apply(line);
    KX_CHECK(kx::base::utf8_valid(masked), "a masked line is UTF-8");
    KX_CHECK(kx::base::utf8_length(masked) == kx::base::utf8_length(line), "masking keeps the characters");
    return 0;
}
