// The editors' roads: the built program used in its window as a person
// would, through the session of the match roads. Few cases, each starting
// the program at most twice; later editors extend them.
#include <string>

#include <gtest/gtest.h>

#include "windowed_session.hpp"

namespace kx::testkit::window {
namespace {

// A row of an original-look list, by the text a screen reader reads.
std::optional<AccessibleNode> wait_row(Session& s, const std::string& step, const std::string& text) {
    return s.wait_for(step, "no list row \"" + text + "\"", [&](const AccessibleTree& t) -> const AccessibleNode* {
        for (const AccessibleNode& n : t.nodes)
            if (n.name == text || n.value == text) return &n;
        return nullptr;
    });
}

// From the original home (drawn once the menu artwork is in: the hub stands
// in for it before) through Library to the original-look team page, whose
// first frame reads the saved library.
void open_original_teams(Session& s, const std::string& step) {
    ASSERT_TRUE(s.wait(step + ": original home", "push button", "Quick 1 Player", false, kStartLimit));
    auto library = s.wait(step + ": original home", "push button", "Library");
    ASSERT_TRUE(library);
    s.click(*library);
    auto teams = s.wait(step + ": library", "push button", "Teams");
    ASSERT_TRUE(teams);
    s.click(*teams);
    ASSERT_TRUE(s.wait(step + ": team page", "push button", "New team"));
    ASSERT_TRUE(wait_row(s, step + ": team page", "Player 1 · Library ID 1"));
    ASSERT_TRUE(wait_row(s, step + ": team page", "Player 2 · Library ID 2"));
    expect_drawn(s.shoot("original-teams"), step + ": team page");
}

// Original hub → Library → Teams → New team → Save library → Escape; the
// next start on the same home folder lists the new team beside the starter
// teams.
TEST(WindowedEditors, OriginalTeams) {
    Session s("editors-teams");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_NO_FATAL_FAILURE(open_original_teams(s, "start 1"));

    auto create = s.wait("start 1: team page", "push button", "New team");
    ASSERT_TRUE(create);
    s.click(*create);
    auto save = s.wait("start 1: team details", "push button", "Save library");
    ASSERT_TRUE(save);
    expect_drawn(s.shoot("team-details"), "start 1: team details");
    s.click(*save);
    ASSERT_TRUE(s.wait_named("start 1: saved", "Team library saved. These teams will be available after restarting.",
                             kStartLimit));
    s.key("Escape");
    ASSERT_TRUE(s.wait("start 1: library again", "push button", "Teams"));

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_original_teams(s, "start 2"));
    ASSERT_TRUE(wait_row(s, "start 2: team page", "New team · Library ID 3"));
    s.finish();
}

}  // namespace
}  // namespace kx::testkit::window
