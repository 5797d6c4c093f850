/*
 * Drives the check macros into a handler that throws, so that a failed check can be caught and its
 * text and line compared. The fixture installs that handler around each of its tests and puts the
 * former one back. The death tests use the plain TEST macro instead, since they look at how the
 * process ends.
 */
#include "kx/base/check.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kx::base {
namespace {

struct Caught {
    std::string text;
    unsigned line;
};

// A handler that unwinds, as the crash report's does, so the test can see
// what reached it.
void throwing_handler(const CheckFailure& failure) { throw Caught{check_failure_text(failure), failure.where.line()}; }

class CheckHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = set_check_handler(throwing_handler); }
    void TearDown() override { set_check_handler(previous_); }
    CheckHandler previous_ = nullptr;
};

// The check sits two lines below this constant, so the two must move together.
constexpr unsigned kCheckLine = __LINE__ + 2;
int checked_half(int even) {
    KX_CHECK(even % 2 == 0, "callers pass even numbers");
    return even / 2;
}

TEST_F(CheckHandlerTest, FailureReachesTheHandlerWithConditionMessageAndLine) {
    EXPECT_EQ(checked_half(8), 4);
    try {
        (void)checked_half(3);
        // Reached only if the check lets 3 through; without it a silent pass would look like
        // success.
        FAIL() << "the check passed";
    } catch (const Caught& c) {
        EXPECT_EQ(c.text, "check failed: even % 2 == 0: callers pass even numbers");
        EXPECT_EQ(c.line, kCheckLine);
    }
    try {
        KX_UNREACHABLE("every kind is handled above");
    } catch (const Caught& c) {
        EXPECT_EQ(c.text, "unreachable: every kind is handled above");
    }
}

TEST_F(CheckHandlerTest, DebugCheckFollowsTheBuild) {
#ifdef NDEBUG
    // With NDEBUG the false condition must have no effect.
    EXPECT_NO_THROW(KX_DCHECK(1 + 1 == 3, "debug only"));
#else
    EXPECT_THROW(KX_DCHECK(1 + 1 == 3, "debug only"), Caught);
#endif
}

TEST(CheckDeathTest, WithoutAHandlerTheFailureIsWrittenAndAborts) {
    EXPECT_DEATH(KX_CHECK(false, "no handler"), "check_test\\.cpp:[0-9]+:[0-9]+: check failed: false: no handler");
}

void returning_handler(const CheckFailure&) {}

TEST(CheckDeathTest, AHandlerThatReturnsStillEndsTheProcess) {
    // The statement runs in a child process, so the handler set there does not leak into other
    // tests.
    EXPECT_DEATH(
        {
            set_check_handler(returning_handler);
            KX_UNREACHABLE("returned");
        },
        "");
}

}  // namespace
}  // namespace kx::base
