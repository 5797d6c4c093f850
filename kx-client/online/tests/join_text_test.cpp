// The join field's grammar and reachability, case by case, and the shake of
// the panel after a refusal.
#include "kx/client/online/join_text.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/online/online_screen.hpp"

namespace kx::client::online {
namespace {

using K = JoinChoice::Kind;
using R = LobbyReachability::Kind;

// Runs one table through the judge. The rows show the order of the decisions: blanks are trimmed,
// "://" makes the text an address, and only text that could be a code depends on the lobby
// service.
TEST(JoinText, TheGrammarReadsAddressesCodesAndRefusals) {
    struct Case {
        std::string text;
        R reach;
        bool usable;
        K kind;
        // One column serves both outcomes, so a row needs no separate field for the notice.
        std::string result;  // the address or code, else the notice title
    };
    // The longest code that is accepted. The same string with one more letter, 33 in all, is
    // refused, which pins the limit from both sides.
    const std::string letters32(32, 'a');
    const Case cases[] = {
        {"", R::Reachable, true, K::Refused, "Type the invite code or address the host gave you"},
        {" \t ", R::Reachable, true, K::Refused, "Type the invite code or address the host gave you"},
        {"  enet://127.0.0.2:27215  ", R::Reachable, true, K::Address, "enet://127.0.0.2:27215"},
        {"noray://relay.example/abc", R::Reachable, true, K::Address, "noray://relay.example/abc"},
        {"enet://", R::Reachable, true, K::Refused, "Enter an enet:// or noray:// address"},
        {"noray://   ", R::Reachable, true, K::Refused, "Enter an enet:// or noray:// address"},
        {"http://127.0.0.2", R::Reachable, true, K::Refused, "Enter an enet:// or noray:// address"},
        // Anything with "://" is an address, never a code.
        {"ab://cd", R::Reachable, true, K::Refused, "Enter an enet:// or noray:// address"},
        // An address goes through whatever the lobby service says.
        {"enet://127.0.0.2:27215", R::Offline, false, K::Address, "enet://127.0.0.2:27215"},
        {letters32, R::Reachable, true, K::Code, letters32},
        {letters32 + "a", R::Reachable, true, K::Refused, "That is not an invite code"},
        {"Ab-9_z", R::Reachable, true, K::Code, "Ab-9_z"},
        {"ab cd", R::Reachable, true, K::Refused, "That is not an invite code"},
        {"é", R::Reachable, true, K::Refused, "That is not an invite code"},
        {"ab.cd", R::Reachable, true, K::Refused, "That is not an invite code"},
        {"abc", R::Offline, true, K::Refused, "Invite codes need an internet connection"},
        {"abc", R::Unreachable, false, K::Refused, "Invite codes need the lobby service"},
        {"abc", R::Reachable, true, K::Code, "abc"},
    };
    for (const Case& c : cases) {
        const JoinChoice got = judge_join_text(c.text, {c.reach, {}}, c.usable);
        EXPECT_EQ(got.kind, c.kind) << c.text;
        // Reads the title for a refusal and the text otherwise, matching what the result column
        // holds for that kind.
        EXPECT_EQ(got.kind == K::Refused ? got.title : got.text, c.result) << c.text;
        // Grammar refusals have no detail; the two reachability ones do.
        if (got.kind == K::Refused && c.result.starts_with("Invite codes"))
            EXPECT_FALSE(got.detail.empty()) << c.text;
        else
            EXPECT_TRUE(got.detail.empty()) << c.text;
    }
    // The detail names a way that still works. Offline, that is only an address on the local
    // network; with just the service gone, as below, a direct address of either scheme will do.
    EXPECT_EQ(judge_join_text("abc", {R::Offline, {}}, true).detail,
              "Use the host's enet:// address on your local network");
    EXPECT_EQ(judge_join_text("abc", {R::Unreachable, {}}, false).detail,
              "A direct enet:// or noray:// address does not");
}

// The shake is a pure function of the seconds since the refusal and the unit size, so it can be
// checked without drawing a frame.
TEST(JoinText, ThePanelShakesForFourTenthsOfASecondAndSettles) {
    // sin(40 s) × 0.5u × (1 − s) at u = 10.
    EXPECT_FLOAT_EQ(join_panel_shake(0.0, 10.0f), 0.0f);
    // Worked through: 40 × 0.05 is 2 radians, whose sine is about 0.909; times 5 and 0.95 that
    // gives an offset of about 4.32.
    EXPECT_NEAR(join_panel_shake(0.05, 10.0f), std::sin(2.0) * 5.0 * 0.95, 1e-4);
    EXPECT_NEAR(join_panel_shake(1.0, 10.0f), 0.0f, 1e-6);
}

}  // namespace
}  // namespace kx::client::online
