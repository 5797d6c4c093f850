#include "kx/update/version.hpp"

#include <gtest/gtest.h>

namespace kx::update {
namespace {

TEST(VersionParse, ReadsTheTagGrammarAndNothingElse) {
    const std::pair<std::string_view, std::optional<Version>> cases[] = {
        {"v1.2.3", Version{1, 2, 3}},
        {"1.2.3", Version{1, 2, 3}},
        {"0.10.0", Version{0, 10, 0}},
        {"4294967295.0.0", Version{4294967295u, 0, 0}},
        {"0.0.0", Version{0, 0, 0}},
        {"V1.2.3", std::nullopt},
        {"vv1.2.3", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2", std::nullopt},
        {"1..2", std::nullopt},
        {"01.2.3", std::nullopt},
        {"1.02.3", std::nullopt},
        {"1.2.00", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"1.2.4294967296", std::nullopt},
        {"1.2.99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Version::parse(text), expected) << text;
}

TEST(VersionParse, ComparesMajorFirstAndPrintsPlainNumbers) {
    EXPECT_LT((Version{0, 2, 3}), (Version{0, 3, 0}));
    EXPECT_LT((Version{0, 9, 9}), (Version{1, 0, 0}));
    EXPECT_LT((Version{1, 2, 3}), (Version{1, 2, 4}));
    EXPECT_EQ((Version{0, 10, 0}).to_string(), "0.10.0");
    EXPECT_EQ(Version::parse(kRunningVersion)->to_string(), kRunningVersion);
}

}  // namespace
}  // namespace kx::update
