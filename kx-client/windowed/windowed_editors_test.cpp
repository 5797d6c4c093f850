// The editors' roads: the built program used in its window as a person
// would, through the session of the match roads. Few cases, each starting
// the program at most twice; later editors extend them.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "windowed_session.hpp"

namespace kx::testkit::window {
namespace {

using namespace std::chrono_literals;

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

// The hub's Teams card to the modern Teams screen, whose roster shows the
// library's teams once it has opened.
void open_modern_teams(Session& s, const std::string& step) {
    auto teams = s.wait(step + ": hub", "push button", "Teams:", true);
    ASSERT_TRUE(teams);
    s.click(*teams);
    ASSERT_TRUE(s.wait(step + ": teams", "push button", "+ New team", false, kStartLimit));
    expect_drawn(s.shoot("modern-teams"), step + ": teams");
}

// Hub → Teams → "+ New team" → a typed name (the session types lower case) → the controller pill to
// Computer → Hard → Save; after a restart the roster lists the computer
// team, Play's picker offers it and the battle's HUD names it.
TEST(WindowedEditors, ModernTeams) {
    Session s("editors-modern-teams");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    ASSERT_NO_FATAL_FAILURE(open_modern_teams(s, "start 1"));

    auto create = s.wait("start 1: teams", "push button", "+ New team");
    ASSERT_TRUE(create);
    s.click(*create);
    // The new team's name field takes the keyboard: its drawn name goes
    // and the typed one takes its place.
    auto name = s.wait("start 1: new team", "entry", "Team name");
    ASSERT_TRUE(name);
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < 20; ++i) s.key("BackSpace");
    s.type("robots");
    // The roster's row shows the form's name as it is typed.
    ASSERT_TRUE(s.wait("start 1: typed name", "push button", "robots: Human", true));
    auto pill = s.wait("start 1: controller", "push button", "Controller: Human");
    ASSERT_TRUE(pill);
    s.click(*pill);
    auto hard = s.wait("start 1: computer skill", "push button", "Hard");
    ASSERT_TRUE(hard);
    s.click(*hard);
    ASSERT_TRUE(s.wait("start 1: skill 100", "push button", "robots: Computer · skill 100", true));
    expect_drawn(s.shoot("modern-team-form"), "start 1: form");
    auto save = s.wait("start 1: form", "push button", "Save");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("start 1: saved", "Team saved", kStartLimit));

    ASSERT_TRUE(s.restart()) << s.failure;
    auto title = s.wait("start 2: title", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    s.click(*title);
    ASSERT_TRUE(s.wait("start 2: hub", "push button", "Play:", true));
    ASSERT_NO_FATAL_FAILURE(open_modern_teams(s, "start 2"));
    ASSERT_TRUE(s.wait("start 2: roster", "push button", "robots: Computer · skill 100", true));
    s.key("Escape");

    auto play = s.wait("start 2: hub again", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    // The setup may already hold the library's two human teams; the
    // computer team joins them from the picker.
    std::this_thread::sleep_for(2s);
    auto add = s.wait("start 2: play", "push button", "+ Add team");
    ASSERT_TRUE(add);
    s.click(*add);
    auto row = s.wait("start 2: picker lists the team", "push button", "robots");
    ASSERT_TRUE(row);
    s.click(*row);
    ASSERT_TRUE(s.wait("start 2: the team on its card", "push button", "robots, ", true));
    if (!s.tree().find("push button", "Player 1, ", true)) {
        auto more = s.wait("start 2: play", "push button", "+ Add team");
        ASSERT_TRUE(more);
        s.click(*more);
        auto first = s.wait("start 2: picker", "push button", "Player 1");
        ASSERT_TRUE(first);
        s.click(*first);
    }
    // The folder's own schemes, stepped to on the scheme cards as the
    // modern menu's road does: the pointer rests on a card and Right steps.
    for (const std::string card : {"Options: ", "Weapons: "}) {
        auto node = s.wait("start 2: scheme card", "combo box", card, true);
        ASSERT_TRUE(node);
        s.hover(*node);
        std::this_thread::sleep_for(300ms);
        s.key("Right");
        std::this_thread::sleep_for(2s);
    }
    ASSERT_TRUE(s.wait_for("start 2: option scheme read", "the rule rows still show no scheme's values",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("slider", "Turn time: ", true);
                               return n != nullptr && n->name != "Turn time: —" ? n : nullptr;
                           }));
    auto start = s.wait("start 2: start", "push button", "Start battle");
    ASSERT_TRUE(start);
    s.click(*start);
    auto go = s.wait_for("start 2: ready panel", "no ready panel with its Start battle",
                         [](const AccessibleTree& t) -> const AccessibleNode* {
                             if (!t.find("push button", "Back to setup")) return nullptr;
                             const AccessibleNode* last = nullptr;
                             for (const AccessibleNode& n : t.nodes)
                                 if (n.role == "push button" && n.name == "Start battle") last = &n;
                             return last;
                         });
    ASSERT_TRUE(go);
    s.click(*go);
    ASSERT_TRUE(s.wait("start 2: match", "image", "Match landscape", true, kStartLimit));
    ASSERT_TRUE(s.wait_for("start 2: the HUD names the team", "no HUD row of robots",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               for (const AccessibleNode& n : t.nodes)
                                   if (n.role == "label" && n.name.starts_with("Team ") &&
                                       n.name.find(": robots; health") != std::string::npos)
                                       return &n;
                               return nullptr;
                           }));
    expect_drawn(s.shoot("modern-teams-match"), "start 2: match");
    s.finish();
}

}  // namespace
}  // namespace kx::testkit::window
