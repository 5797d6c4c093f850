/*
 * Pins the exact text and the numbers of the network layer's errors and refusals, so a reworded
 * sentence or a reordered enum fails here. Tables pair a value with its expected sentence, and a
 * loop sends each row through both the plain conversion and fmt, which must agree. Errors that
 * carry a peer, and the mapping of prepare failures to text, need values a plain table row cannot
 * hold and have tests of their own. The tests share no state, so their order does not matter.
 */
#include "kx/net/error.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kx::net {
namespace {

using Kind = Error::Kind;

// One row of the table below. The display text must be the category sentence, then a colon and a
// space, then the variant name, because the loop cuts the expected debug form out of it.
struct ErrorCase {
    Kind kind;
    const char* display;
};

// WaitingFor has no row here, since its text depends on a peer id; the next test covers it.
TEST(NetError, EveryVariantDisplaysItsCategoryAndName) {
    const ErrorCase cases[] = {
        {Kind::Version, "protocol, rules, AI policy or snapshot version mismatch: Version"},
        {Kind::Truncated, "invalid or unavailable session operation: Truncated"},
        {Kind::TrailingData, "invalid or unavailable session operation: TrailingData"},
        {Kind::Bounds, "invalid or unavailable session operation: Bounds"},
        {Kind::InvalidConfig, "invalid or unavailable session operation: InvalidConfig"},
        {Kind::RulesMismatch, "protocol, rules, AI policy or snapshot version mismatch: RulesMismatch"},
        {Kind::AssetsMismatch,
         "required local asset identity mismatch; original assets are never transferred: AssetsMismatch"},
        {Kind::InitialStateMismatch,
         "prepared match configuration, seed or initial state mismatch: InitialStateMismatch"},
        {Kind::SessionMismatch, "invalid or unavailable session operation: SessionMismatch"},
        {Kind::RevisionMismatch, "invalid or unavailable session operation: RevisionMismatch"},
        {Kind::UnauthenticatedPeer, "invalid or unavailable session operation: UnauthenticatedPeer"},
        {Kind::HostOnly, "only the authenticated hosting player controls this session: HostOnly"},
        {Kind::NotReady, "every peer must reconfirm the current frozen configuration: NotReady"},
        {Kind::AlreadyStarted, "invalid or unavailable session operation: AlreadyStarted"},
        {Kind::NotRunning, "invalid or unavailable session operation: NotRunning"},
        {Kind::Paused, "invalid or unavailable session operation: Paused"},
        {Kind::Ended, "the session has ended; no host replacement or further advancement is allowed: Ended"},
        {Kind::Duplicate, "invalid or unavailable session operation: Duplicate"},
        {Kind::OutOfWindow, "invalid or unavailable session operation: OutOfWindow"},
        {Kind::OutOfTurn, "invalid or unavailable session operation: OutOfTurn"},
        {Kind::Sequence, "invalid or unavailable session operation: Sequence"},
        {Kind::Disconnected,
         "a player is disconnected; explicit reconnection is required before resuming: Disconnected"},
        {Kind::Exhausted, "invalid or unavailable session operation: Exhausted"},
        {Kind::Desynchronized, "this participant's state diverged from the host; recovery is required: Desynchronized"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Error error = Error::of(cases[i].kind);
        EXPECT_EQ(error.to_string(), cases[i].display);
        EXPECT_EQ(fmt::format("{}", error), cases[i].display);
        const std::string display = cases[i].display;
        // Searching from the right finds the last separator, so only the name after it is
        // compared. For Paused, the display ends in "operation: Paused" and the debug form must be
        // "Paused".
        EXPECT_EQ(error.debug_form(), display.substr(display.rfind(": ") + 2));
    }
    // The variant numbers are the wire's and the table's.
    EXPECT_EQ(static_cast<std::uint32_t>(Kind::Desynchronized), 24u);
    // With no row for WaitingFor, a row's index is not its variant number: Desynchronized sits at
    // index 23 but is number 24.
    EXPECT_EQ(static_cast<std::uint32_t>(Kind::WaitingFor), 21u);
    // Version and RulesMismatch share the category; only the name differs.
    EXPECT_EQ(Error::of(Kind::Version).category(), Error::of(Kind::RulesMismatch).category());
}

// The peer id is part of the error's value as well as of its text, so errors waiting for peers 7
// and 8 compare unequal although their kind is the same.
TEST(NetError, WaitingForNamesThePeer) {
    const Error error = Error::waiting_for(7);
    EXPECT_EQ(error.to_string(), "invalid or unavailable session operation: WaitingFor(PeerId(7))");
    EXPECT_EQ(error.debug_form(), "WaitingFor(PeerId(7))");
    EXPECT_NE(error, Error::waiting_for(8));
}

TEST(NetError, RefusalsDisplayTheirSentence) {
    const std::pair<Refusal, const char*> cases[] = {
        {Refusal::VersionMismatch, "the host runs a different game version"},
        {Refusal::Full, "the game is full"},
        {Refusal::Started, "the match has already started"},
        {Refusal::Closed, "the game's door is closed"},
        {Refusal::NameTaken, "choose a different player name"},
        {Refusal::Removed, "the host removed you from the game"},
        {Refusal::PasswordRequired, "this game needs a password"},
        {Refusal::WrongPassword, "the password is not correct"},
    };
    // Both routes to text are checked because a fmt formatter could drift from to_string without a
    // compile error.
    for (const auto& [refusal, text] : cases) {
        EXPECT_EQ(to_string(refusal), text);
        EXPECT_EQ(fmt::format("{}", refusal), text);
    }
    // The table has eight refusals and the last one is 7; inserting a value before it would shift
    // this number.
    EXPECT_EQ(static_cast<int>(Refusal::WrongPassword), 7);
}

// A success passes through untouched, while each kind of failure collapses to one string.
TEST(NetError, PrepareFailuresBecomeTheirText) {
    using Outcome = std::expected<int, PrepareFailure>;
    EXPECT_EQ(map_prepare_error(Outcome(5)).value(), 5);
    // An Error inside the failure becomes its full display text, category and name, not the
    // shorter debug form.
    EXPECT_EQ(
        map_prepare_error(std::expected<int, PrepareFailure>(std::unexpected(Error::of(Kind::AssetsMismatch)))).error(),
        "required local asset identity mismatch; original assets are never transferred: AssetsMismatch");
    // ForbiddenPeerCommand carries no text here, so the mapping has to supply the sentence.
    EXPECT_EQ(map_prepare_error(std::expected<int, PrepareFailure>(std::unexpected(ForbiddenPeerCommand{}))).error(),
              "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay commands.");
    // A failure that is already a string comes out unchanged, with no category put in front.
    EXPECT_EQ(
        map_prepare_error(std::expected<int, PrepareFailure>(std::unexpected(std::string("no such terrain")))).error(),
        "no such terrain");
}

}  // namespace
}  // namespace kx::net
