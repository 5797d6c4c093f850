/*
 * Checks that a type opted in through enable_display formats as its to_string says, whether that
 * is a member or a free function, and that KX_TRY leaves a function at the first failure.
 */
#include "kx/base/display.hpp"

#include <expected>
#include <string>

#include <gtest/gtest.h>

#include "kx/base/expected.hpp"

namespace display_sample {

struct MemberError {
    int code;
    std::string to_string() const { return "member " + std::to_string(code); }
};
enum class FreeError { Lost };
std::string to_string(FreeError) { return "free"; }

}  // namespace display_sample

// The specialisation must come before the type is first formatted.
template <>
inline constexpr bool kx::base::enable_display<display_sample::MemberError> = true;
template <>
inline constexpr bool kx::base::enable_display<display_sample::FreeError> = true;

namespace kx::base {
namespace {

TEST(Display, FormatsAsToStringWithStringOptions) {
    EXPECT_EQ(fmt::format("{}", display_sample::MemberError{7}), "member 7");
    EXPECT_EQ(fmt::format("[{:>6}]", display_sample::FreeError::Lost), "[  free]");
}

struct Wide {
    int code;
};
std::expected<int, int> step(int v) {
    if (v < 0) return std::unexpected(v);
    return v;
}
// Value and error types both differ from step's, so KX_TRY has to carry over the error alone.
std::expected<Wide, long> chain(int a, int b) {
    KX_TRY(step(a));
    KX_TRY(step(b));
    return Wide{a + b};
}

TEST(Expected, TryReturnsTheFirstFailure) {
    EXPECT_EQ(chain(1, 2)->code, 3);
    // Both steps would fail; -1 shows that the second is not reached.
    EXPECT_EQ(chain(-1, -2).error(), -1);
    EXPECT_EQ(chain(1, -2).error(), -2);
}

}  // namespace
}  // namespace kx::base
