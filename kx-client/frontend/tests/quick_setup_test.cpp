// The quick setup's stockpiling test over schemes of every shape, and the
// selected teams' display names.
#include "kx/client/frontend/quick_setup.hpp"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kx/formats/option_rules.hpp"

namespace kx::client::frontend {
namespace {

// "OPTFILE" and the default words, `words` of them, word 22 set to `stock`.
std::vector<std::uint8_t> scheme(std::size_t words, std::int32_t stock) {
    // The size is 7 + 4 * words bytes: 31 words give 131, 32 give 135. With 10 words the loop ends
    // before word 22, so `stock` is not written. `words` must not exceed the entries in
    // kOptionWordRanges.
    std::vector<std::uint8_t> bytes{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
    for (std::size_t n = 0; n < words; ++n) {
        const std::int32_t v = n == 22 ? stock : formats::kOptionWordRanges[n].default_value;
        const auto u = static_cast<std::uint32_t>(v);
        // Writes the low byte first: 1 becomes 01 00 00 00.
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
    }
    return bytes;
}

TEST(QuickSetup, TheStockpilingLineNeedsAValidSchemeWithTheRuleOn) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool on;
    };
    std::vector<Case> cases{
        {"131 bytes, rule on", scheme(31, 1), true},
        {"135 bytes, rule on", scheme(32, 1), true},
        {"rule off", scheme(32, 0), false},
        {"out of range", scheme(32, 2), false},
        {"short", scheme(10, 1), false},
        {"shorter than the magic", {'O', 'P', 'T'}, false},
        {"empty", {}, false},
        {"one byte too long", scheme(32, 1), false},
        {"wrong magic", scheme(32, 1), false},
    };
    // These two rows are altered by position, so a row inserted above them shifts the indexes. Row
    // 7 grows to 136 bytes; row 8 starts with "WPTFILE".
    cases[7].bytes.push_back(0);
    cases[8].bytes[0] = 'W';
    for (const Case& c : cases) EXPECT_EQ(stockpiling_on(c.bytes), c.on) << c.name;
}

TEST(QuickSetup, TeamNamesStopAtTheFirstZeroAndShowWindows1252) {
    // The name starts at offset 2 of the record.
    std::vector<std::uint8_t> a(412, 0);
    std::memcpy(a.data() + 2, "Red", 3);
    // Filled with 'x', so reading past the zero at offset 4 would show up in the name.
    std::vector<std::uint8_t> b(412, 'x');
    b[2] = 'K';
    b[3] = 0xE9;  // é in Windows-1252
    b[4] = 0;
    std::vector<std::uint8_t> full(412, 'n');  // no zero inside the 66-byte window
    const std::vector<std::vector<std::uint8_t>> records{a, b, full};
    const std::vector<std::string> names = selected_team_names(records);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Red");
    EXPECT_EQ(names[1], "K\xC3\xA9");
    EXPECT_EQ(names[2], std::string(66, 'n'));
}

}  // namespace
}  // namespace kx::client::frontend
