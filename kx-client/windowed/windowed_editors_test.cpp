// The editors' roads: the built program used in its window as a person
// would, through the session of the match roads. Few cases, each starting
// the program at most twice; later editors extend them.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/ascii.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/wav.hpp"

#include "windowed_session.hpp"
#include "windowed_steps.hpp"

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

// The program started again on the same home: the title's press leads
// straight to the hub, the controls choice being kept.
void restart_to_hub(Session& s, const std::string& step) {
    ASSERT_TRUE(s.restart()) << s.failure;
    auto title = s.wait(step + ": title", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    s.click(*title);
    ASSERT_TRUE(s.wait(step + ": hub", "push button", "Play:", true));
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

// The computer radio (string 15) and the details dialog's apply button
// (string 18) as the sample frontend's string table words them.
constexpr const char* kComputerRadio = "Computer player";
constexpr const char* kApplyTeams = "Use these teams";
constexpr const char* kComputerNote = "This computer team takes its turns automatically.";

// The first node whose name starts with `prefix` and holds `part`.
std::optional<AccessibleNode> wait_text(Session& s, const std::string& step, const std::string& prefix,
                                        const std::string& part) {
    return s.wait_for(
        step, "nothing reads \"" + prefix + "…" + part + "\"",
        [&](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.name.starts_with(prefix) && n.name.find(part) != std::string::npos) return &n;
            return nullptr;
        },
        kStartLimit);
}

// The original setup's Create new team row opens the team details over the
// setup: a computer team named rooks (typed keys give lower-case letters), set to Hard, saved and handed to the
// setup, where it joins the roster beside Player 1 and plays a match.
void create_computer_team_from_setup(Session& s, const std::string& step) {
    auto play = s.wait(step + ": original home", "push button", "Play");
    ASSERT_TRUE(play);
    s.click(*play);
    ASSERT_TRUE(s.wait(step + ": original setup", "push button", "Start match", false, kStartLimit));
    // While the setup still reads its files the row answers "Finish loading
    // before editing a team from Setup.": a person presses it again.
    bool opened = false;
    for (int press = 0; press < 20 && !opened; ++press) {
        auto create = s.wait(step + ": original setup", "push button", "Create new team", false, kStartLimit);
        ASSERT_TRUE(create);
        s.click(*create);
        for (int look = 0; look < 20 && !opened; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            opened = s.tree().find("entry", "Team name (up to 16 bytes)") != nullptr;
        }
    }
    auto name = s.wait(step + ": team details", "entry", "Team name (up to 16 bytes)");
    ASSERT_TRUE(name);
    expect_drawn(s.shoot("team-details-over-setup"), step + ": team details");
    s.click(*name);
    s.key("End");
    for (int i = 0; i < 8; ++i) s.key("BackSpace");  // "New team"
    s.type("rooks");
    auto computer = s.wait(step + ": team details", "radio button", kComputerRadio);
    ASSERT_TRUE(computer);
    s.click(*computer);
    // The strip's presets read as tabs to the screen reader.
    auto hard = s.wait(step + ": computer team", "page tab", "Computer Hard (100)");
    ASSERT_TRUE(hard);
    s.click(*hard);
    auto save = s.wait(step + ": computer team", "push button", "Save library");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(wait_text(s, step + ": saved", "Team library saved.", ""));
    auto apply = s.wait(step + ": saved", "push button", kApplyTeams);
    ASSERT_TRUE(apply);
    s.click(*apply);

    auto rooks = s.wait(step + ": setup with rooks", "list item", "Add team rooks", false, kStartLimit);
    ASSERT_TRUE(rooks);
    // rooks is the last of the library's teams, below the rows the table
    // shows at once: the wheel over the table brings it into view.
    // A notch at a time, each one awaited by the row's move, until the row
    // shows whole in the window.
    auto first = s.wait(step + ": available teams", "list item", "Add team Computer Easy", true);
    ASSERT_TRUE(first);
    const auto shown_whole = [&](const AccessibleNode& n) {
        const auto [width, height] = s.window_size();
        return n.showing && n.y >= 0 && n.y + n.height <= height && n.x >= 0 && n.x + n.width <= width;
    };
    for (int notch = 0; notch < 8 && !shown_whole(*rooks); ++notch) {
        const int was = rooks->y;
        s.click(*first, 5);
        auto moved = s.seen(step + ": rooks moved by the wheel", "rooks did not move",
                            [&](const AccessibleTree& t) -> const AccessibleNode* {
                                const AccessibleNode* n = t.find("list item", "Add team rooks");
                                return n != nullptr && (n->y != was || shown_whole(*n)) ? n : nullptr;
                            });
        ASSERT_TRUE(moved);
        rooks = moved;
    }
    rooks = s.wait(step + ": setup with rooks in view", "list item", "Add team rooks");
    ASSERT_TRUE(rooks);
    ASSERT_TRUE(shown_whole(*rooks)) << "the wheel did not bring rooks into view";
    s.click(*rooks);
    ASSERT_TRUE(s.wait(step + ": rooks in the roster", "list item", "Remove team rooks"));
    auto other = s.wait_for(step + ": Player 1", "no Player 1 row", [](const AccessibleTree& t) {
        if (const AccessibleNode* n = t.find("list item", "Add team Player 1")) return n;
        return t.find("list item", "Remove team Player 1");
    });
    ASSERT_TRUE(other);
    if (other->name.starts_with("Add")) {
        s.click(*other);
        ASSERT_TRUE(s.wait(step + ": Player 1 in the roster", "list item", "Remove team Player 1"));
    }
    auto start = s.wait(step + ": setup", "push button", "Start match", false, kStartLimit);
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_TRUE(s.wait(step + ": the match", "image", "Match landscape", true, kStartLimit));
    ASSERT_TRUE(wait_text(s, step + ": the HUD names rooks", "Team ", ": rooks"));
    s.shoot("rooks-match");
    s.key("Escape");
    auto quit = s.wait(step + ": match menu", "push button", "Quit game");
    ASSERT_TRUE(quit);
    s.click(*quit);
    auto yes = s.wait(step + ": match menu: quit", "push button", "Yes");
    ASSERT_TRUE(yes);
    s.click(*yes);
    ASSERT_TRUE(s.wait(step + ": setup after the match", "push button", "Back", false, kStartLimit));
}

// The team page's rankings opened and sorted by Points: the human teams in
// library order (none has more points than the one before it), then the
// computer teams, Computer Easy and rooks, each row with its counters.
void ranked_by_points(Session& s, const std::string& step) {
    auto header = s.wait(step + ": team page", "push button", "Team rankings");
    ASSERT_TRUE(header);
    s.click(*header);
    auto column = s.wait(step + ": rankings", "combo box", "Team name");
    ASSERT_TRUE(column);
    s.click(*column);
    auto points =
        s.wait_for(step + ": ranking columns", "no Points row", [](const AccessibleTree& t) -> const AccessibleNode* {
            for (const AccessibleNode& n : t.nodes)
                if (n.name == "Points" && n.role != "label") return &n;
            return nullptr;
        });
    ASSERT_TRUE(points);
    s.click(*points);
    ASSERT_TRUE(s.wait(step + ": ranked by points", "combo box", "Points"));
    const std::vector<std::string> expected{"Player 1", "Player 2", "New team", "Computer Easy", "rooks"};
    std::vector<std::pair<int, std::string>> rows;
    for (const AccessibleNode& n : s.tree().nodes)
        for (const std::string& team : expected)
            if (n.name == "Saved team " + team + ": Points") rows.emplace_back(n.y, team);
    std::ranges::stable_sort(rows, {}, &std::pair<int, std::string>::first);
    std::vector<std::string> order;
    for (const auto& [y, team] : rows) order.push_back(team);
    EXPECT_EQ(order, expected) << step;
    for (const std::string& team : expected)
        for (const char* counter : {"Played", "Won", "Lost", "Kills", "Killed", "Difference"})
            EXPECT_NE(s.tree().find("label", "Saved team " + team + ": " + counter), nullptr) << team << counter;
}

// Original hub → Library → Teams → New team → Save library → Escape; the
// next start on the same home folder lists the new team beside the starter
// teams. From the original setup a computer team is created, saved, played
// with, and after a further start listed as a computer team.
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
    ASSERT_TRUE(wait_row(s, "start 2: team page", "New team · Library ID 4"));
    s.key("Escape");
    ASSERT_TRUE(s.wait("start 2: library again", "push button", "Teams"));
    s.key("Escape");
    ASSERT_NO_FATAL_FAILURE(create_computer_team_from_setup(s, "start 2"));

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_original_teams(s, "start 3"));
    auto rooks = wait_row(s, "start 3: team page", "rooks · Library ID 5");
    ASSERT_TRUE(rooks);
    s.click(*rooks);
    ASSERT_TRUE(s.wait("start 3: rooks' details", "radio button", kComputerRadio));
    ASSERT_TRUE(wait_text(s, "start 3: rooks is a computer team", "", kComputerNote));
    // Back in the library view the rankings rank every team.
    s.key("Escape");
    auto teams = s.wait("start 3: library again", "push button", "Teams");
    ASSERT_TRUE(teams);
    s.click(*teams);
    ASSERT_TRUE(s.wait("start 3: team page again", "push button", "New team"));
    ASSERT_NO_FATAL_FAILURE(ranked_by_points(s, "start 3"));
    s.finish();
}

// Without the frontend program the menu artwork never arrives, so the
// classic menus' team editor is the plain team library page in the hub.
void open_plain_teams(Session& s, const std::string& step) {
    auto library = s.wait(step + ": hub", "push button", "Library", true, kStartLimit);
    ASSERT_TRUE(library);
    s.click(*library);
    auto teams = s.wait(step + ": library", "push button", "Teams");
    ASSERT_TRUE(teams);
    s.click(*teams);
    ASSERT_TRUE(s.wait(step + ": plain team page", "push button", "New team", false, kStartLimit));
    expect_drawn(s.shoot("plain-teams"), step + ": plain team page");
}

// The wheel turned over a button of the hub's scrolled page until the
// control lies wholly inside the page's view (above the hub's Back and Exit
// row), as a person scrolls to it; a control above the window is reached by
// scrolling the page back to its top.
std::optional<AccessibleNode> scrolled_into_window(Session& s, const std::string& step, const std::string& role,
                                                   const std::string& name) {
    for (int notch = 0; notch < 80; ++notch) {
        auto target = s.wait(step, role, name);
        if (!target) return std::nullopt;
        const AccessibleTree tree = s.tree();
        if (tree.nodes.empty()) return std::nullopt;
        const AccessibleNode& window = tree.nodes.front();
        int bottom = window.y + window.height;
        if (const AccessibleNode* back = tree.find("push button", "Back");
            back && back->y > window.y + window.height / 2)
            bottom = back->y;
        const bool below = target->y + target->height > bottom;
        const bool above = target->y < window.y;
        if (!below && !above) return target;
        const AccessibleNode* over = nullptr;
        for (const AccessibleNode& n : tree.nodes)
            if (!over && n.depth > 0 && n.role == "push button" && n.width > 0 && n.y >= window.y &&
                n.y + n.height <= bottom)
                over = &n;
        if (!over) break;
        for (int more = 0; more < (above ? 40 : 1); ++more) {
            s.click(*over, below ? 5 : 4);
            std::this_thread::sleep_for(above ? 40ms : 250ms);
        }
        if (above) std::this_thread::sleep_for(500ms);
    }
    ADD_FAILURE() << step << ": [" << role << "] \"" << name << "\" never came into the page's view";
    return std::nullopt;
}

// Classic menus without the frontend program → Library → Teams → New team →
// a typed name → Keep team edits → Save team library; after a restart the
// plain page's chooser lists the team.
TEST(WindowedEditors, PlainPages) {
    Session s("editors-plain-teams");
    s.change_sample([](const std::filesystem::path& sample) { std::filesystem::remove(sample / "frontend.exe"); });
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_NO_FATAL_FAILURE(open_plain_teams(s, "start 1"));

    auto create = s.wait("start 1: plain team page", "push button", "New team");
    ASSERT_TRUE(create);
    s.click(*create);
    auto name = s.wait("start 1: team form", "entry", "Team name (up to 16 bytes)");
    ASSERT_TRUE(name);
    s.click(*name);
    s.key("End");
    for (int i = 0; i < 8; ++i) s.key("BackSpace");  // "New team"
    s.type("falcons");
    auto keep = scrolled_into_window(s, "start 1: team form", "push button", "Keep team edits");
    ASSERT_TRUE(keep);
    s.click(*keep);
    ASSERT_TRUE(s.wait_named("start 1: kept", "Team edits retained. Save the library to keep them after restarting."));
    auto save = scrolled_into_window(s, "start 1: kept", "push button", "Save team library");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("start 1: saved", "Team library saved. These teams will be available after restarting.",
                             kStartLimit));

    // The classic menus kept, the next start opens on the hub's home.
    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_plain_teams(s, "start 2"));
    auto chooser = scrolled_into_window(s, "start 2: team chooser", "combo box", "Choose a team");
    ASSERT_TRUE(chooser);
    s.click(*chooser);
    ASSERT_TRUE(wait_row(s, "start 2: team chooser", "falcons · Library ID 4"));
    s.finish();
}

// Without the frontend program, with classic menus: the hub's Library →
// Options schemes is the plain scheme files page.
void open_plain_option_schemes(Session& s, const std::string& step) {
    auto library = s.wait(step + ": hub", "push button", "Library", true, kStartLimit);
    ASSERT_TRUE(library);
    s.click(*library);
    auto options = s.wait(step + ": library", "push button", "Options schemes");
    ASSERT_TRUE(options);
    s.click(*options);
    ASSERT_TRUE(s.wait(step + ": plain scheme files page", "entry", "Option scheme filename", false, kStartLimit));
    expect_drawn(s.shoot("plain-schemes"), step + ": plain scheme files page");
}

// Classic menus without the frontend program → Library → Options schemes →
// the folder's option scheme typed and loaded → its Turn time word stepped
// up → the draft saved as a user copy under a typed name → Apply option
// changes → back on Library; reopened, the word holds the new value; after
// a restart, Reload saved scheme library lists the copy among the saved
// user presets.
TEST(WindowedEditors, PlainSchemes) {
    Session s("editors-plain-schemes");
    s.change_sample([](const std::filesystem::path& sample) { std::filesystem::remove(sample / "frontend.exe"); });
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_NO_FATAL_FAILURE(open_plain_option_schemes(s, "start 1"));

    auto file = s.focus("start 1: file name", "entry", "Option scheme filename");
    ASSERT_TRUE(file);
    s.click(*file);
    s.key("End");
    for (int i = 0; i < 40; ++i) s.key("BackSpace");
    s.type("Options/Revivo.opt");
    s.shown();
    auto load = s.focus("start 1: load", "push button", "Load option scheme");
    ASSERT_TRUE(load);
    s.click(*load);
    ASSERT_TRUE(s.wait_named("start 1: loaded", "Option scheme loaded losslessly as an undoable preset.", kStartLimit));

    // A raw word's field reads as a slider to the screen reader.
    auto word = s.focus("start 1: Turn time word", "slider", "Turn time");
    ASSERT_TRUE(word);
    ASSERT_FALSE(word->value.empty()) << "the Turn time word shows no value";
    const long loaded = std::stol(word->value);
    const std::string stepped = std::to_string(loaded + 1);
    s.key("Up");
    ASSERT_TRUE(s.wait_for("start 1: the word stepped", "Turn time still shows " + word->value,
                           [&](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("slider", "Turn time");
                               return n != nullptr && n->value == stepped ? n : nullptr;
                           }));
    expect_drawn(s.shoot("plain-schemes-edited"), "start 1: edited");

    auto copy_name = s.focus("start 1: copy name", "entry", "Scheme user-copy name");
    ASSERT_TRUE(copy_name);
    s.click(*copy_name);
    s.key("End");
    for (int i = 0; i < 40; ++i) s.key("BackSpace");
    s.type("Plain_1");
    s.shown();
    auto save = s.focus("start 1: save", "push button", "Save user scheme copy");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("start 1: saved",
                             "Complete user schemes saved for restart. Match selection is unchanged until Apply.",
                             kStartLimit));
    auto apply = s.focus("start 1: apply", "push button", "Apply option changes");
    ASSERT_TRUE(apply);
    s.click(*apply);
    ASSERT_TRUE(s.gone("start 1: the page left", "entry", "Option scheme filename"));
    auto again = s.wait("start 1: back on Library", "push button", "Options schemes");
    ASSERT_TRUE(again);
    s.click(*again);
    ASSERT_TRUE(s.wait("start 1: reopened", "entry", "Option scheme filename", false, kStartLimit));
    word = s.focus("start 1: reopened word", "slider", "Turn time");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->value, stepped) << "the applied Turn time word did not stand";

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_plain_option_schemes(s, "start 2"));
    auto reload = s.focus("start 2: reload", "push button", "Reload saved scheme library");
    ASSERT_TRUE(reload);
    s.click(*reload);
    ASSERT_TRUE(s.wait_named("start 2: reloaded",
                             "Saved schemes restored. Choose a preset explicitly; Setup is unchanged.", kStartLimit));
    auto presets = s.focus("start 2: saved presets", "push button", "Saved user presets");
    ASSERT_TRUE(presets);
    s.click(*presets);
    ASSERT_TRUE(s.wait("start 2: the copy listed", "push button", "Use preset Plain_1", false, kStartLimit));
    expect_drawn(s.shoot("plain-schemes-restarted"), "start 2: saved presets");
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
// Computer → Hard → Save → Escape out of the name field, Escape back to the hub;
// after a restart the roster lists the computer team, the "Home" crumb
// goes back, Play's picker offers the team and the battle's HUD names it.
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
    s.caught_up();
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
    // With the form's name field holding the keyboard, the first Escape
    // leaves the field and the next goes back, as the footer says.
    auto field = s.wait("start 1: saved form", "entry", "Team name");
    ASSERT_TRUE(field);
    s.click(*field);
    s.caught_up();
    s.key("Escape");
    s.caught_up();
    s.key("Escape");
    ASSERT_TRUE(s.wait("start 1: Escape went back", "push button", "Play:", true));

    ASSERT_NO_FATAL_FAILURE(restart_to_hub(s, "start 2"));
    ASSERT_NO_FATAL_FAILURE(open_modern_teams(s, "start 2"));
    ASSERT_TRUE(s.wait("start 2: roster", "push button", "robots: Computer · skill 100", true));
    // The "Home" crumb above the page goes back too.
    auto home = s.wait("start 2: breadcrumb", "push button", "Home");
    ASSERT_TRUE(home);
    s.click(*home);

    auto play = s.wait("start 2: hub again", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    // The computer team joins the setup's own teams from the picker.
    await_the_setups_teams(s);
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
    // modern menu's road does.
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s, "start 2"));
    ASSERT_NO_FATAL_FAILURE(start_battle(s, "start 2"));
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

// The hub's Workshop card, then its Voices card: the modern "Speech banks"
// page, which names its bank in the picker once it has opened.
void open_speech_banks(Session& s, const std::string& step) {
    auto workshop = s.wait(step + ": hub", "push button", "Workshop:", true);
    ASSERT_TRUE(workshop);
    s.click(*workshop);
    auto voices = s.wait(step + ": workshop", "push button", "Voices", true, kStartLimit);
    ASSERT_TRUE(voices);
    s.click(*voices);
    ASSERT_TRUE(s.wait(step + ": speech banks", "combo box", "Bank: ", true, kStartLimit));
    expect_drawn(s.shoot("speech-banks"), step + ": speech banks");
}

// Hub → Workshop → Voices → "English" → Save bank under the name the field
// offers; a cue → Replace with WAV… (a stand-in file chooser on the
// program's PATH answers with a WAV the test wrote) → the cue is marked →
// Play sounds it → Save bank; Teams → a new team whose Voice steps to the
// saved bank → Save; after a restart on the same home the team keeps the
// bank, and the bank and its marked cue are listed.
TEST(WindowedEditors, ModernBanks) {
    TempDir files;
    std::vector<std::int16_t> tone(22'050);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i / 25) % 2 == 0 ? 9000 : -9000);
    files.write("voices/Mine.wav", write_wav(tone, WavFormat{1, 22'050}));
    const std::filesystem::path chooser = files.path() / "bin" / "zenity";
    files.write("bin/zenity", "#!/bin/sh\necho '" + (files.path() / "voices" / "Mine.wav").string() + "'\n");
    std::filesystem::permissions(chooser, std::filesystem::perms::owner_all);
    Session s("editors-modern-banks", {"PATH=" + (files.path() / "bin").string() + ":/usr/bin:/bin"});
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    ASSERT_NO_FATAL_FAILURE(open_speech_banks(s, "start 1"));

    auto picker = s.wait("start 1: picker", "combo box", "Bank: ", true);
    ASSERT_TRUE(picker);
    s.click(*picker);
    auto english = s.wait("start 1: bank list", "radio button", "English");
    ASSERT_TRUE(english);
    s.click(*english);
    ASSERT_TRUE(s.wait("start 1: English chosen", "combo box", "Bank: English"));
    ASSERT_TRUE(s.wait("start 1: name field", "entry", "Bank name"));
    // Save bank waits for the speech cue catalogue: a person presses it again.
    bool saved = false;
    for (int press = 0; press < 30 && !saved; ++press) {
        auto save = s.wait("start 1: save", "push button", "Save bank");
        ASSERT_TRUE(save);
        s.click(*save);
        for (int look = 0; look < 10 && !saved; ++look) {
            std::this_thread::sleep_for(150ms);
            saved = s.tree().find("combo box", "Bank: My voices") != nullptr;
        }
    }
    ASSERT_TRUE(saved) << "Save bank made no user bank named after the field's \"My voices\"";
    ASSERT_TRUE(s.wait_named("start 1: saved", "Speech bank saved", kStartLimit));
    ASSERT_TRUE(s.wait("start 1: the user bank", "combo box", "Bank: My voices"));

    auto cue = s.wait("start 1: a cue", "radio button", "Amazing");
    ASSERT_TRUE(cue);
    s.click(*cue);
    auto replace = s.wait("start 1: replace", "push button", "Replace with WAV…");
    ASSERT_TRUE(replace);
    s.click(*replace);
    ASSERT_TRUE(s.wait("start 1: the cue takes the sound", "radio button", "Amazing ●", false, kStartLimit));
    expect_drawn(s.shoot("speech-banks-replaced"), "start 1: replaced");
    const std::uintmax_t before = s.audio_bytes();
    auto play = s.wait("start 1: play", "push button", "Play");
    ASSERT_TRUE(play);
    s.click(*play);
    EXPECT_TRUE(s.heard(before)) << "the replaced cue played only silence";
    EXPECT_GT(s.audio_bytes(), before);
    auto save = s.wait("start 1: save again", "push button", "Save bank");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("start 1: saved again", "Speech bank saved", kStartLimit));

    // A new team speaks with the saved bank: its Voice row steps through
    // the saved and original banks to the user bank's identity name.
    const auto on_teams = [](const AccessibleTree& t) { return t.find("push button", "Teams:", true) != nullptr; };
    for (int press = 0; press < 4 && !on_teams(s.tree()); ++press) {
        s.key("Escape");
        // The page the key leads to, once it has come and settled.
        s.caught_up();
        (void)s.rested(800ms, on_teams);
    }
    ASSERT_NO_FATAL_FAILURE(open_modern_teams(s, "start 1"));
    auto create = s.wait("start 1: teams", "push button", "+ New team");
    ASSERT_TRUE(create);
    s.click(*create);
    ASSERT_TRUE(s.wait("start 1: new team", "entry", "Team name"));
    s.caught_up();
    for (int i = 0; i < 20; ++i) s.key("BackSpace");
    s.type("voiced");
    ASSERT_TRUE(s.wait("start 1: typed name", "push button", "voiced: Human", true));
    bool voiced = false;
    for (int step = 0; step < 40 && !voiced; ++step) {
        auto voice = s.wait("start 1: voice", "slider", "Voice: ", true);
        ASSERT_TRUE(voice);
        voiced = voice->name.starts_with("Voice: KXB-");
        if (voiced) break;
        s.click(*voice);
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(voiced) << "the Voice row never offered the saved bank";
    auto voice = s.wait("start 1: voice", "slider", "Voice: KXB-", true);
    ASSERT_TRUE(voice);
    const std::string bank = voice->name.substr(std::string_view("Voice: ").size());
    auto keep = s.wait("start 1: team form", "push button", "Save");
    ASSERT_TRUE(keep);
    s.click(*keep);
    ASSERT_TRUE(s.wait_named("start 1: team saved", "Team saved", kStartLimit));

    ASSERT_NO_FATAL_FAILURE(restart_to_hub(s, "start 2"));
    ASSERT_NO_FATAL_FAILURE(open_modern_teams(s, "start 2"));
    ASSERT_TRUE(s.wait("start 2: the team keeps its bank", "push button", "voiced: Human · " + bank, true));
    s.key("Escape");
    ASSERT_TRUE(s.wait("start 2: hub again", "push button", "Workshop:", true));
    ASSERT_NO_FATAL_FAILURE(open_speech_banks(s, "start 2"));
    ASSERT_TRUE(s.wait("start 2: the saved bank", "combo box", "Bank: My voices", false, kStartLimit));
    ASSERT_TRUE(s.wait("start 2: the marked cue", "radio button", "Amazing ●"));
    expect_drawn(s.shoot("speech-banks-restarted"), "start 2: speech banks");
    s.finish();
}

// A control of the plain bank page brought into the window's view with the
// wheel over the page: the page scrolls between its header and the Back row.
std::optional<AccessibleNode> bank_page_control(Session& s, const std::string& step, const std::string& role,
                                                const std::string& name) {
    for (int notch = 0; notch < 60; ++notch) {
        // Any role when none is named.
        auto control = role.empty() ? s.wait_named(step, name) : s.wait(step, role, name);
        if (!control) return std::nullopt;
        if (control->y >= 60 && control->y + control->height <= 720) return control;
        // The wheel over the middle of the page, where its drawn controls are.
        AccessibleNode page = *control;
        page.x = 20;
        page.y = 300;
        page.width = 600;
        page.height = 200;
        s.point_at(page);
        s.click(page, control->y + control->height > 720 ? 5 : 4);  // the wheel, down or up
        std::this_thread::sleep_for(200ms);
    }
    ADD_FAILURE() << step << ": " << name << " never came into the page's view";
    return std::nullopt;
}

// The chosen phrase given the user folder's WAV of this name: the folder
// (typed when one is given, else the one the page remembers) inspected, the
// candidate previewed (the disk audio grows, not silent), put in and the
// bank library saved.
void replace_phrase_with_user_wav(Session& s, const std::string& step, const std::string& wav,
                                  const std::string& folder = {}) {
    if (!folder.empty()) {
        auto root = bank_page_control(s, step + ": folder field", "entry", "User sound folder (outside game data)");
        ASSERT_TRUE(root);
        s.click(*root);
        s.key("End");
        for (std::size_t i = 0; i < root->value.size() + 8; ++i) s.key("BackSpace");
        s.type(folder);
        std::this_thread::sleep_for(300ms);
    }
    auto file = bank_page_control(s, step + ": WAV file field", "entry", "User WAV filename relative to that folder");
    ASSERT_TRUE(file);
    s.click(*file);
    s.type(wav);
    auto inspect = bank_page_control(s, step + ": inspect", "push button", "Inspect user sound folder");
    ASSERT_TRUE(inspect);
    s.click(*inspect);
    ASSERT_TRUE(
        s.wait_named(step + ": inspected", "User sound folder ready. Choose a relative WAV filename.", kStartLimit));
    const std::uintmax_t before = s.audio_bytes();
    auto candidate = bank_page_control(s, step + ": preview", "push button", "Preview candidate user WAV");
    ASSERT_TRUE(candidate);
    s.click(*candidate);
    EXPECT_TRUE(s.heard(before)) << "the candidate WAV played only silence";
    auto replace = bank_page_control(s, step + ": replace", "push button", "Replace phrase with user WAV");
    ASSERT_TRUE(replace);
    s.click(*replace);
    ASSERT_TRUE(s.wait_named(step + ": replaced", "Unsaved bank changes"));
    auto save = bank_page_control(s, step + ": save", "push button", "Save sound bank library");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(
        s.wait_named(step + ": saved", "Sound banks saved. Saved banks are available after restarting.", kStartLimit));
}

// A sample folder without the frontend program, with classic menus: Library
// → Sound banks is the plain bank library page. The catalogue is loaded, a
// bank created from it, a WAV of the remembered user folder (a constant
// offset no sample sound has) previewed and put in as the first phrase's
// sound, and the library saved; after a restart the page shows the bank.
TEST(WindowedEditors, PlainBanks) {
    TempDir files;
    std::vector<std::int16_t> offset(22'050, 6000);
    files.write("voices/mine.wav", write_wav(offset, WavFormat{1, 22'050}));
    Session s("editors-plain-banks");
    s.change_sample([](const std::filesystem::path& folder) { std::filesystem::remove(folder / "frontend.exe"); });
    s.store("bank-editor-wave-directory.txt", (files.path() / "voices").string());
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("start 1: hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("start 1: settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("start 1: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);

    const auto open_page = [&](const std::string& step) {
        auto library = s.wait(step + ": plain home", "push button", "Library", true, kStartLimit);
        ASSERT_TRUE(library);
        s.click(*library);
        auto banks = s.wait(step + ": library", "push button", "Sound banks");
        ASSERT_TRUE(banks);
        s.click(*banks);
        ASSERT_TRUE(s.wait_named(step + ": bank page", "Sound bank library and editor", kStartLimit));
    };
    ASSERT_NO_FATAL_FAILURE(open_page("start 1"));
    expect_drawn(s.shoot("plain-banks"), "start 1: bank page");
    auto load = s.wait("start 1: browser", "push button", "Load speech cue catalogue");
    ASSERT_TRUE(load);
    s.click(*load);
    ASSERT_TRUE(s.wait_named("start 1: catalogue", "Speech cue catalogue loaded.", kStartLimit));
    auto create = bank_page_control(s, "start 1: create", "push button", "Create user bank from catalogue");
    ASSERT_TRUE(create);
    s.click(*create);
    ASSERT_TRUE(bank_page_control(s, "start 1: created", "", "Unsaved bank changes"));

    ASSERT_NO_FATAL_FAILURE(replace_phrase_with_user_wav(s, "start 1", "mine.wav"));
    ASSERT_TRUE(bank_page_control(s, "start 1: nothing unsaved", "", "Saved bank library unchanged"));
    expect_drawn(s.shoot("plain-banks-saved"), "start 1: saved");

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_page("start 2"));
    ASSERT_TRUE(s.wait_named("start 2: bank page loaded",
                             "Saved sound banks restored. Edits and assignments remain in this application.",
                             kStartLimit));
    // The restored library's first bank is chosen on the page again.
    ASSERT_TRUE(bank_page_control(s, "start 2: the saved bank", "combo box", "My voices"));
    expect_drawn(s.shoot("plain-banks-restarted"), "start 2: bank page");
    s.finish();
}

// Sample folder without the frontend program, classic menus: Library →
// Teams → Player 1 → "Open sound banks" → the catalogue loaded → a bank
// created → its "Hurry.wav" phrase (said as a turn clock runs out) → the
// user folder typed → its WAV (a constant offset no sample sound has)
// inspected, previewed and put in → the library saved → "Assign saved bank
// and return to team" → the form's picker names the bank → the team library
// saved → a local match in which the team speaks the user WAV.
TEST(WindowedEditors, PlainBankTeam) {
    TempDir files;
    std::vector<std::int16_t> offset(22'050, 6000);
    files.write("voices/hurry.wav", write_wav(offset, WavFormat{1, 22'050}));
    Session s("editors-plain-bank-team");
    s.change_sample([](const std::filesystem::path& folder) { std::filesystem::remove(folder / "frontend.exe"); });
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_NO_FATAL_FAILURE(open_plain_teams(s, "teams"));

    auto chooser = scrolled_into_window(s, "teams: chooser", "combo box", "Choose a team");
    ASSERT_TRUE(chooser);
    s.click(*chooser);
    auto player = wait_row(s, "teams: chooser", "Player 1 · Library ID 1");
    ASSERT_TRUE(player);
    s.click(*player);
    ASSERT_TRUE(s.wait("teams: Player 1's form", "entry", "Team name (up to 16 bytes)"));
    auto open_banks = s.focus("teams: open banks", "push button", "Open sound banks");
    ASSERT_TRUE(open_banks);
    s.click(*open_banks);
    ASSERT_TRUE(s.wait_named("banks: page", "Sound bank library and editor", kStartLimit));
    expect_drawn(s.shoot("plain-bank-team-banks"), "banks: page");

    auto load = s.wait("banks: browser", "push button", "Load speech cue catalogue");
    ASSERT_TRUE(load);
    s.click(*load);
    ASSERT_TRUE(s.wait_named("banks: catalogue", "Speech cue catalogue loaded.", kStartLimit));
    auto create = bank_page_control(s, "banks: create", "push button", "Create user bank from catalogue");
    ASSERT_TRUE(create);
    s.click(*create);
    ASSERT_TRUE(bank_page_control(s, "banks: created", "", "Unsaved bank changes"));
    // The phrase drop-down reads as the phrase it shows: the first drop-down
    // after its caption.
    auto phrase =
        s.focus_found("banks: phrase", "the phrase drop-down", [](const AccessibleTree& t) -> const AccessibleNode* {
            bool captioned = false;
            for (const AccessibleNode& n : t.nodes) {
                if (n.role == "label" && n.name == "Phrase or effect") captioned = true;
                if (captioned && n.role == "combo box") return &n;
            }
            return nullptr;
        });
    ASSERT_TRUE(phrase);
    s.click(*phrase);
    // The open list is taller than the window: the row comes into view with
    // the focus.
    auto hurry = s.focus("banks: phrase rows", "list item", "Hurry · Hurry.wav");
    ASSERT_TRUE(hurry);
    s.click(*hurry);
    std::this_thread::sleep_for(500ms);

    ASSERT_NO_FATAL_FAILURE(replace_phrase_with_user_wav(s, "banks", "hurry.wav", (files.path() / "voices").string()));
    auto assign = bank_page_control(s, "banks: assign", "push button", "Assign saved bank and return to team");
    ASSERT_TRUE(assign);
    s.click(*assign);

    ASSERT_TRUE(s.wait("teams: back on the form", "entry", "Team name (up to 16 bytes)", false, kStartLimit));
    ASSERT_TRUE(s.wait_named("teams: the picker names the bank", "My voices"));
    expect_drawn(s.shoot("plain-bank-team-assigned"), "teams: assigned");
    auto keep = scrolled_into_window(s, "teams: keep", "push button", "Keep team edits");
    ASSERT_TRUE(keep);
    s.click(*keep);
    auto save_teams = scrolled_into_window(s, "teams: save", "push button", "Save team library");
    ASSERT_TRUE(save_teams);
    s.click(*save_teams);
    ASSERT_TRUE(s.wait_named("teams: saved", "Team library saved. These teams will be available after restarting.",
                             kStartLimit));

    // Home → Play → the local hotseat setup → a match of the library's
    // teams. Nobody moves: as Player 1's turn clock passes 5 s its bank says
    // Hurry, and the disk audio carries the user WAV's offset.
    // A press in a page's opening frames can go unheard on a loaded
    // machine: pressed again, as a person would, until the step's limit.
    // Each press waits for the page in hand to settle, whichever it is: a
    // read between two pages shows neither Play nor Back.
    const auto pressing_since = std::chrono::steady_clock::now();
    while (!s.tree().find("push button", "Local hotseat setup") &&
           std::chrono::steady_clock::now() - pressing_since < kStepLimit) {
        // Home shows Play; the hub's Back row stays below its scrolled page.
        auto next = s.wait_for("match: back to home", "no [push button] \"Play\", \"Back\" or \"Local hotseat setup\"",
                               [](const AccessibleTree& t) {
                                   if (const AccessibleNode* local = t.find("push button", "Local hotseat setup"))
                                       return local;
                                   if (const AccessibleNode* play = t.find("push button", "Play")) return play;
                                   return t.find("push button", "Back");
                               });
        ASSERT_TRUE(next);
        if (next->name == "Local hotseat setup") break;
        s.click(*next);
        std::this_thread::sleep_for(800ms);
    }
    auto local = s.wait("match: play", "push button", "Local hotseat setup");
    ASSERT_TRUE(local);
    s.click(*local);
    ASSERT_TRUE(s.wait("match: setup", "push button", "Start match", false, kStartLimit));
    expect_drawn(s.shoot("plain-bank-team-setup"), "match: setup");
    // Start match waits for the default weapons: a person presses it again.
    bool started = false;
    for (int press = 0; press < 20 && !started; ++press) {
        auto start = scrolled_into_window(s, "match: start", "push button", "Start match");
        ASSERT_TRUE(start);
        s.click(*start);
        for (int look = 0; look < 20 && !started; ++look) {
            std::this_thread::sleep_for(250ms);
            started = s.tree().find("image", "Match landscape", true) != nullptr;
        }
    }
    ASSERT_TRUE(started) << "Start match never led to the match";
    const std::uintmax_t match_audio = s.audio_bytes();
    // The offset is 6000 / 32768 of full scale before the speech and master
    // levels; a tenth of that is far above what the sample cues leave.
    constexpr float kOffsetHeard = 0.018f;
    float heard = 0.0f;
    for (int second = 0; second < 240 && heard < kOffsetHeard; ++second) {
        std::this_thread::sleep_for(1s);
        heard = s.steady_offset(match_audio);
    }
    EXPECT_GE(heard, kOffsetHeard) << "the match never spoke the team's user WAV (largest offset " << heard << ")";
    expect_drawn(s.shoot("plain-bank-team-match"), "match: spoken");
    s.finish();
}

// Whether the picture holds the colour somewhere in the rectangle.
bool shows_colour(const Screenshot& shot, const AccessibleNode& area, std::array<std::uint8_t, 3> colour) {
    for (int y = std::max(area.y, 0); y < area.y + area.height && y < static_cast<int>(shot.height); ++y)
        for (int x = std::max(area.x, 0); x < area.x + area.width && x < static_cast<int>(shot.width); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)) * 3;
            if (shot.rgb[at] == colour[0] && shot.rgb[at + 1] == colour[1] && shot.rgb[at + 2] == colour[2])
                return true;
        }
    return false;
}

// Classic menus on the sample folder (with its bank editor program) →
// Library → Teams → Player 1 → its speech view → "Open sound banks" → the
// original-look editor → the bank library window → the speech cue
// catalogue → Save bank as… "My voices" → a sample → Set… → a user folder
// inspected → its WAV previewed (not silent) and put in → the row's blue
// user mark → the library saved → "Assign saved bank and return to team" →
// the team's form takes the bank.
TEST(WindowedEditors, OriginalBanks) {
    TempDir files;
    std::vector<std::int16_t> tone(22'050);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i / 30) % 2 == 0 ? 8000 : -8000);
    files.write("voices/mine.wav", write_wav(tone, WavFormat{1, 22'050}));
    Session s("editors-original-banks");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_NO_FATAL_FAILURE(open_original_teams(s, "teams"));
    auto player = wait_row(s, "teams: Player 1", "Player 1 · Library ID 1");
    ASSERT_TRUE(player);
    s.click(*player);
    auto speech = s.wait("teams: Player 1's details", "push button", "Choose speech bank", false, kStartLimit);
    ASSERT_TRUE(speech);
    s.click(*speech);
    // The focus brings the button into the dialog's view.
    ASSERT_TRUE(s.wait("teams: speech view", "push button", "Open sound banks"));
    auto open_banks = s.focus("teams: speech view", "push button", "Open sound banks");
    ASSERT_TRUE(open_banks);
    s.click(*open_banks);

    auto files_button = s.wait("editor", "push button", "Bank library, metadata and sound files", false, kStartLimit);
    ASSERT_TRUE(files_button);
    ASSERT_TRUE(s.wait_named("editor: its dialog", "Sound Configuration"));
    expect_drawn(s.shoot("original-banks"), "editor");
    s.click(*files_button);
    auto load = s.wait("library window", "push button", "Load speech cue catalogue");
    ASSERT_TRUE(load);
    s.click(*load);
    // The summary line under the catalogue's fields reads the loaded catalogue.
    ASSERT_TRUE(wait_text(s, "library window: catalogue", "Data/Wav/names.wdb", "speech cues."));
    auto save_as = s.wait("library window", "push button", "Save bank as…");
    ASSERT_TRUE(save_as);
    s.click(*save_as);
    auto name = s.wait("save as", "entry", "New sound-bank scheme name");
    ASSERT_TRUE(name);
    s.click(*name);
    s.type("My voices");
    auto create = s.wait("save as", "push button", "Create scheme");
    ASSERT_TRUE(create);
    s.click(*create);
    // The new bank is chosen: its samples fill the list, the first in view.
    auto amazing = wait_row(s, "editor: a sample of the new bank", "Amazing");
    ASSERT_TRUE(amazing);
    s.click(*amazing);
    auto set = s.wait("editor: Set", "push button", "Set…");
    ASSERT_TRUE(set);
    s.click(*set);
    auto folder = s.wait("WAV dialog", "entry", "User sound folder");
    ASSERT_TRUE(folder);
    s.click(*folder);
    s.type((files.path() / "voices").string());
    auto inspect = s.wait("WAV dialog", "push button", "Inspect user sound folder");
    ASSERT_TRUE(inspect);
    s.click(*inspect);
    auto mine = wait_row(s, "WAV dialog: the folder's WAV", "mine.wav");
    ASSERT_TRUE(mine);
    s.click(*mine);
    const std::uintmax_t before = s.audio_bytes();
    auto play = s.wait("WAV dialog", "push button", "Play candidate");
    ASSERT_TRUE(play);
    s.click(*play);
    EXPECT_TRUE(s.heard(before)) << "the candidate WAV played only silence";
    auto open_wav = s.wait("WAV dialog", "push button", "Open selected WAV");
    ASSERT_TRUE(open_wav);
    s.click(*open_wav);
    ASSERT_TRUE(s.wait("editor again", "push button", "Bank library, metadata and sound files", false, kStartLimit));
    auto marked = wait_row(s, "editor: the user's sound", "Amazing");
    ASSERT_TRUE(marked);
    // The mark is drawn once the editor has taken the opened sound in.
    for (auto drawing = s.watch(); !shows_colour(s.shown(), *marked, {0, 0, 255}) && drawing.moving();)
        pause_briefly();
    EXPECT_TRUE(shows_colour(s.shoot("original-banks-user-sound"), *marked, {0, 0, 255}))
        << "the sample row shows no user mark";

    files_button = s.wait("editor", "push button", "Bank library, metadata and sound files");
    ASSERT_TRUE(files_button);
    s.click(*files_button);
    auto save = s.wait("library window", "push button", "Save sound bank library");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("library window: saved", "Sound banks saved. Saved banks are available after restarting.",
                             kStartLimit));
    auto assign = s.wait("library window", "push button", "Assign saved bank and return to team");
    ASSERT_TRUE(assign);
    s.click(*assign);
    ASSERT_TRUE(s.wait("teams: back on the details", "entry", "Team name (up to 16 bytes)", false, kStartLimit));
    // The form's speech bank field now holds the bank's identity name.
    ASSERT_TRUE(s.wait_named("teams: the team names the bank",
                             "Speech bank assigned. Save the team library to keep this assignment."));
    expect_drawn(s.shoot("original-banks-assigned"), "teams: assigned");
    s.finish();
}

// The whole number a "Label: value" name shows after its colon, when it
// begins with one.
std::optional<long> value_after_colon(const std::string& name) {
    const auto colon = name.find(": ");
    if (colon == std::string::npos) return std::nullopt;
    const std::string rest = name.substr(colon + 2);
    if (rest.empty() || std::isdigit(static_cast<unsigned char>(rest[0])) == 0) return std::nullopt;
    return std::stol(rest);
}

// The modern scheme page's row named `label`: the pointer rests on it, which
// gives it the menu's focus, and Right steps it; the value it then shows.
std::optional<long> step_scheme_row(Session& s, const std::string& step, const std::string& label) {
    // Rows below the page's view come up with the wheel over the rows shown.
    for (int notch = 0; notch < 40 && !s.tree().find("slider", label + ": ", true); ++notch) {
        const AccessibleTree tree = s.tree();
        const AccessibleNode* shown = nullptr;
        for (const AccessibleNode& n : tree.nodes)
            if (n.role == "slider" || n.role == "check box") shown = shown ? shown : &n;
        if (!shown) break;
        const AccessibleNode at = *shown;
        s.point_at(at);
        s.click(at, 5);
        std::this_thread::sleep_for(200ms);
    }
    auto row = s.wait(step, "slider", label + ": ", true);
    if (!row) return std::nullopt;
    const std::string before = row->name;
    s.hover(*row);
    s.shown();
    s.key("Right");
    auto after = s.wait_for(step + ": stepped", "the row still shows " + before,
                            [&](const AccessibleTree& t) -> const AccessibleNode* {
                                const AccessibleNode* n = t.find("slider", label + ": ", true);
                                return n != nullptr && n->name != before ? n : nullptr;
                            });
    if (!after) return std::nullopt;
    return value_after_colon(after->name);
}

// Hub → Play → the Options card → Scheme → Default → the Turn time row →
// Right → Apply → back on Play, its Turn time row showing the new value;
// then the Weapons card → a weapon → its Weapon delay → Right → Save as… →
// a typed name → Save scheme → "Scheme saved" → Apply → back on Play.
TEST(WindowedEditors, ModernSchemes) {
    Session s("editors-modern-schemes");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto play = s.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    // The setup holds the folder's schemes, so the weapon page has a draft.
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s, "play"));

    auto options = s.wait("play: options card", "combo box", "Options: ", true);
    ASSERT_TRUE(options);
    s.click(*options);
    auto field = s.wait("options page", "combo box", "Scheme: ", true, kStartLimit);
    ASSERT_TRUE(field);
    expect_drawn(s.shoot("modern-options"), "options page");
    s.click(*field);
    auto defaults = s.wait("options page: list", "radio button", "Default", true);
    ASSERT_TRUE(defaults);
    s.click(*defaults);
    // The list closes on the pick; the defaults replace the setup's scheme
    // as one undoable change, so the draft is no longer a named scheme.
    ASSERT_TRUE(s.gone("options page: list closed", "radio button", "Default"));
    ASSERT_TRUE(s.wait("options page: defaults", "combo box", "Scheme: Custom"));
    const std::optional<long> turn = step_scheme_row(s, "options page: turn time", "Turn time");
    ASSERT_TRUE(turn) << "the Turn time row shows no number after its step";
    auto apply = s.wait("options page: apply", "push button", "Apply");
    ASSERT_TRUE(apply);
    s.click(*apply);
    ASSERT_TRUE(s.wait_for("play: the applied turn time", "Play's Turn time row shows another value",
                           [&](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("slider", "Turn time: ", true);
                               return n != nullptr && t.find("combo box", "Options: ", true) &&
                                              value_after_colon(n->name) == turn
                                          ? n
                                          : nullptr;
                           }));

    auto weapons = s.wait("play: weapons card", "combo box", "Weapons: ", true);
    ASSERT_TRUE(weapons);
    s.click(*weapons);
    auto weapon = s.wait("weapons page: list", "radio button", formats::weapon_row_name(1), true, kStartLimit);
    ASSERT_TRUE(weapon);
    s.click(*weapon);
    ASSERT_TRUE(s.wait("weapons page: chosen", "radio button", formats::weapon_row_name(1) + " ●"));
    ASSERT_TRUE(step_scheme_row(s, "weapons page: weapon delay", "Weapon delay"));
    expect_drawn(s.shoot("modern-weapons"), "weapons page");
    auto save_as = s.wait("weapons page: save as", "push button", "Save as…");
    ASSERT_TRUE(save_as);
    s.click(*save_as);
    auto name = s.wait("weapons page: name", "entry", "Scheme name");
    ASSERT_TRUE(name);
    s.click(*name);
    s.caught_up();
    for (int i = 0; i < 20; ++i) s.key("BackSpace");
    s.type("breeze");
    auto save = s.wait("weapons page: save", "push button", "Save scheme");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("weapons page: saved", "Scheme saved", kStartLimit));
    ASSERT_TRUE(s.wait("weapons page: the saved copy", "combo box", "Scheme: breeze"));
    apply = s.wait("weapons page: apply", "push button", "Apply");
    ASSERT_TRUE(apply);
    s.click(*apply);
    ASSERT_TRUE(s.wait("play again", "combo box", "Weapons: ", true));
    ASSERT_TRUE(s.gone("play again: the page left", "combo box", "Scheme: breeze"));
    s.finish();
}

// A scheme of the folder chosen in one of the setup's scheme boxes, named
// by the sample frontend's captions: "Game rules" the option scheme's,
// "Weapon set" the weapon scheme's.
void choose_scheme(Session& s, const std::string& box, const std::string& file) {
    auto combo = s.wait_named("setup: scheme box " + box, box);
    ASSERT_TRUE(combo);
    // The box opens no list while a scheme still loads; it is pressed again.
    std::optional<AccessibleNode> item;
    for (int press = 0; press < 10 && !item; ++press) {
        s.click(*combo);
        for (int look = 0; look < 10 && !item; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (const AccessibleNode& n : s.tree().nodes)
                if (n.name == file && n.role == "list item") item = n;
        }
    }
    ASSERT_TRUE(item) << "the scheme box " << box << " lists no " << file;
    s.click(*item);
}

void choose_option_scheme(Session& s, const std::string& file) { choose_scheme(s, "Game rules", file); }

// The readout beside a slider: the label right of it on its line, read as
// the whole number it begins with.
std::optional<long> readout_of(const AccessibleTree& tree, const AccessibleNode& slider) {
    for (const AccessibleNode& n : tree.nodes) {
        if (n.role != "label" || n.name.empty() || !std::isdigit(static_cast<unsigned char>(n.name[0]))) continue;
        if (n.x < slider.x + slider.width - 4 || n.x > slider.x + slider.width + 40) continue;
        if (std::abs(n.centre_y() - slider.centre_y()) > slider.height) continue;
        return std::strtol(n.name.c_str(), nullptr, 10);
    }
    return std::nullopt;
}

// The option editor's Turn time slider, scrolled into the option list's
// view with the wheel; the list lies between the window's tab row and its
// status line, which Back's top edge places.
std::optional<AccessibleNode> turn_time_in_view(Session& s, const std::string& step) {
    auto back = s.wait(step, "push button", "Back");
    if (!back) return std::nullopt;
    const int top = back->y + 40;
    const int bottom = back->y + 285;
    for (int notch = 0; notch < 30; ++notch) {
        auto slider = s.wait(step, "slider", "Turn time");
        if (!slider) return std::nullopt;
        if (slider->y >= top && slider->y + slider->height <= bottom) return slider;
        AccessibleNode list = *back;
        list.x = back->x - 300;
        list.y = (top + bottom) / 2;
        s.point_at(list);
        s.click(list, slider->y + slider->height > bottom ? 5 : 4);  // the wheel, down or up
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    s.shoot("option-list-unscrolled");
    ADD_FAILURE() << step << ": the Turn time slider never came into the option list's view";
    return std::nullopt;
}

// The setup's Option editor tab opens the scheme window on the setup's
// scheme; its Turn time readout shows `expected` once drawn.
std::optional<AccessibleNode> open_option_editor(Session& s, const std::string& step, std::optional<long> expected) {
    auto tab = s.wait(step + ": setup", "push button", "Option editor");
    if (!tab) return std::nullopt;
    s.click(*tab);
    if (!s.wait(step + ": scheme window", "push button", "Apply options")) return std::nullopt;
    auto slider = turn_time_in_view(s, step + ": option page");
    if (!slider || !expected) return slider;
    const bool shown = s.wait_for(step + ": Turn time readout", "no readout " + std::to_string(*expected),
                                  [&](const AccessibleTree& t) -> const AccessibleNode* {
                                      return readout_of(t, *slider) == expected ? &t.nodes.front() : nullptr;
                                  })
                           .has_value();
    if (!shown) return std::nullopt;
    return slider;
}

// The preset row's drop-down opened (pressed again while the list is not
// there yet) and the first row whose name passes `wanted` chosen.
void choose_preset(Session& s, const std::string& step, const std::function<bool(const std::string&)>& wanted) {
    auto combo = s.wait(step + ": preset drop-down", "combo box", "Options scheme");
    ASSERT_TRUE(combo);
    std::optional<AccessibleNode> item;
    for (int press = 0; press < 10 && !item; ++press) {
        s.click(*combo);
        for (int look = 0; look < 10 && !item; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (const AccessibleNode& n : s.tree().nodes)
                if (n.role == "list item" && wanted(n.name)) item = n;
        }
        if (!item && press < 9) s.key("Escape");
    }
    if (!item) (void)s.wait(step + ": the open preset list", "list item", "the wanted row");  // shows the tree
    ASSERT_TRUE(item) << step << ": the preset list lists no wanted row";
    s.click(*item);
}

// Original Setup with the folder's option scheme → Option editor → the Turn
// time slider taken and set to its least value → Right twice → Undo
// → Apply options → the setup again; the editor reopened shows the applied
// value; one more step, Escape, and the back dialog's "Discard and return"
// leave it standing. Then the weapon editor: one slider moved, applied, and
// standing when reopened. Then the folder's option scheme is chosen in the
// preset row and saved as a user copy under the default name; after a
// restart the drop-down lists the copy, it is chosen and applied.
TEST(WindowedEditors, OriginalSchemes) {
    Session s("editors-schemes");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_option_scheme(s, "Revivo.opt"));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Weapon set", "Revivo.wep"));

    auto slider = open_option_editor(s, "first visit", std::nullopt);
    ASSERT_TRUE(slider);
    expect_drawn(s.shoot("option-editor"), "first visit: option page");
    // A press at the slider's left end takes the focus, Home its least value.
    constexpr long kLeast = 15;
    AccessibleNode left_end = *slider;
    left_end.width = 6;
    s.click(left_end);
    s.key("Home");
    const auto reads = [&](long value) {
        return s.wait_for("first visit: readout " + std::to_string(value), "another readout",
                          [&](const AccessibleTree& t) -> const AccessibleNode* {
                              return readout_of(t, *slider) == value ? &t.nodes.front() : nullptr;
                          });
    };
    ASSERT_TRUE(reads(kLeast));
    s.key("Right");
    s.key("Right");
    ASSERT_TRUE(reads(kLeast + 2));
    auto undo = s.wait("first visit: strip", "push button", "Undo");
    ASSERT_TRUE(undo);
    s.click(*undo);
    ASSERT_TRUE(reads(kLeast + 1));
    auto apply = s.wait("first visit: strip", "push button", "Apply options");
    ASSERT_TRUE(apply);
    s.click(*apply);
    ASSERT_TRUE(s.wait("applied: setup", "push button", "Start match"));

    slider = open_option_editor(s, "second visit", kLeast + 1);
    ASSERT_TRUE(slider);
    // One more change, taken again at the slider's left end.
    left_end = *slider;
    left_end.width = 6;
    s.click(left_end);
    s.key("Home");
    ASSERT_TRUE(s.wait_for("second visit: least value", "another readout",
                           [&](const AccessibleTree& t) -> const AccessibleNode* {
                               return readout_of(t, *slider) == kLeast ? &t.nodes.front() : nullptr;
                           }));
    s.key("Escape");
    ASSERT_TRUE(s.wait_named("second visit: back dialog", "Unapplied option changes"));
    expect_drawn(s.shoot("option-back-dialog"), "second visit: back dialog");
    // Escape inside the dialog keeps it open.
    s.key("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(s.wait_named("second visit: dialog stays", "Unapplied option changes"));
    auto discard = s.wait("second visit: back dialog", "push button", "Discard and return");
    ASSERT_TRUE(discard);
    s.click(*discard);
    ASSERT_TRUE(s.wait("discarded: setup", "push button", "Start match"));

    ASSERT_TRUE(open_option_editor(s, "third visit", kLeast + 1));

    // The scheme window's Weapon editor tab; the second weapon's Weapon
    // delay slider to its least value and a step up; Apply weapons; the
    // weapon editor reopened from the setup shows the value.
    auto weapon_tab = s.wait_named("weapons: scheme window", "Weapon editor");
    ASSERT_TRUE(weapon_tab);
    s.click(*weapon_tab);
    ASSERT_TRUE(s.wait("weapons: window", "push button", "Apply weapons"));
    auto row = s.wait("weapons: list", "list item", formats::weapon_row_name(1));
    ASSERT_TRUE(row);
    s.click(*row);
    const auto delay_reads = [&](const std::string& step, long value) {
        auto delay = s.wait(step, "slider", "Weapon delay");
        if (!delay) return false;
        return s
            .wait_for(step + ": readout " + std::to_string(value), "another readout",
                      [&](const AccessibleTree& t) -> const AccessibleNode* {
                          const AccessibleNode* now = t.find("slider", "Weapon delay", false);
                          return now && readout_of(t, *now) == value ? now : nullptr;
                      })
            .has_value();
    };
    auto delay = s.wait("weapons: fields", "slider", "Weapon delay");
    ASSERT_TRUE(delay);
    AccessibleNode delay_end = *delay;
    delay_end.width = 6;
    s.click(delay_end);
    s.key("Home");
    ASSERT_TRUE(delay_reads("weapons: least delay", 0));
    s.key("Right");
    ASSERT_TRUE(delay_reads("weapons: one step", 1));
    expect_drawn(s.shoot("weapon-editor"), "weapons: fields");
    auto apply_weapons = s.wait("weapons: strip", "push button", "Apply weapons");
    ASSERT_TRUE(apply_weapons);
    s.click(*apply_weapons);
    ASSERT_TRUE(s.wait("weapons applied: setup", "push button", "Start match"));
    auto setup_tab = s.wait("weapons applied: setup", "push button", "Weapon editor");
    ASSERT_TRUE(setup_tab);
    s.click(*setup_tab);
    ASSERT_TRUE(s.wait("weapons reopened", "push button", "Apply weapons"));
    row = s.wait("weapons reopened: list", "list item", formats::weapon_row_name(1));
    ASSERT_TRUE(row);
    s.click(*row);
    ASSERT_TRUE(delay_reads("weapons reopened: the value stands", 1));
    // Back to the setup, and the option editor once more.
    s.key("Escape");
    ASSERT_TRUE(s.wait("weapons left: setup", "push button", "Start match"));
    ASSERT_TRUE(open_option_editor(s, "fourth visit", kLeast + 1));

    ASSERT_NO_FATAL_FAILURE(
        choose_preset(s, "supplied", [](const std::string& n) { return n.ends_with("Revivo.opt"); }));
    ASSERT_TRUE(s.wait_named("supplied: loaded", "Option scheme loaded losslessly as an undoable preset."));
    auto save_as = s.wait("supplied: preset row", "push button", "Save as…");
    ASSERT_TRUE(save_as);
    s.click(*save_as);
    // The name field holds the window's default copy name ("My_scheme") and
    // takes the keyboard focus as the dialog opens; the dialog fits its
    // controls from its second frame on, so it is looked at once settled.
    ASSERT_TRUE(s.wait("save as: name", "entry", "Scheme user-copy name"));
    std::this_thread::sleep_for(300ms);
    auto name = s.wait("save as: settled name", "entry", "Scheme user-copy name");
    ASSERT_TRUE(name);
    expect_drawn(s.shoot("scheme-save-as"), "save as");
    s.key("End");
    for (int i = 0; i < 9; ++i) s.key("BackSpace");
    s.type("Calm_2");  // the copy found by this name after the restart
    // The button reads the frontend's string 743 ("OK" in the sample).
    auto save = s.wait_for("save as: save", "no save button", [](const AccessibleTree& t) -> const AccessibleNode* {
        return t.find("push button", "OK");
    });
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(s.wait_named("save as: saved",
                             "Complete user schemes saved for restart. Match selection is unchanged until Apply.",
                             kStartLimit));

    // The next start opens in the original look chosen before.
    ASSERT_TRUE(s.restart()) << s.failure;
    quick = s.wait("after restart: hub", "push button", "Quick 1 Player", false, kStartLimit);
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_TRUE(s.wait("after restart: setup", "push button", "Start match", false, kStartLimit));
    ASSERT_TRUE(open_option_editor(s, "after restart", std::nullopt));
    ASSERT_NO_FATAL_FAILURE(choose_preset(s, "after restart", [](const std::string& n) { return n == "Calm_2"; }));
    ASSERT_TRUE(s.wait_named("after restart: chosen", "Scheme selected as an undoable draft. Apply to use it."));
    auto apply_copy = s.wait("after restart: strip", "push button", "Apply options");
    ASSERT_TRUE(apply_copy);
    s.click(*apply_copy);
    ASSERT_TRUE(s.wait("after restart: applied", "push button", "Start match"));
    s.finish();
}

// The original setup's Terrain editor tab opens the original-look terrain
// window on its Preview tab. The Files and tools window opens over it and
// Escape closes only that window. On Select landscape an outer landscape
// choice becomes the centre. Back on Preview a theme is picked, an object code typed
// and the landscape generated; the preview then reads as the current
// complete landscape, Use landscape hands it to the setup, and a match
// starts on it.
TEST(WindowedTerrain, OriginalWindow) {
    Session s("terrain-window");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Game rules", "Revivo.opt"));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Weapon set", "Revivo.wep"));
    auto tab = s.wait("setup", "push button", "Terrain editor");
    ASSERT_TRUE(tab);
    s.click(*tab);
    ASSERT_TRUE(s.wait("terrain window", "push button", "Use landscape", false, kStartLimit));
    ASSERT_TRUE(s.wait("terrain window", "page tab", "Preview"));
    expect_drawn(s.shoot("terrain-window"), "terrain window");

    // Escape in the Files and tools window closes it, not the terrain window.
    auto files = s.wait("terrain window", "push button", "Terrain files and tools");
    ASSERT_TRUE(files);
    s.click(*files);
    ASSERT_TRUE(s.wait("files and tools", "push button", "Return to landscape"));
    s.shoot("terrain-files");
    s.key("Escape");
    ASSERT_TRUE(s.gone("files and tools closed", "push button", "Return to landscape"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(s.wait("terrain window after Escape", "push button", "Use landscape"));

    // Select landscape loads the five original choices; the second becomes
    // the centre once it and its replacement are drawn.
    auto choices = s.wait("terrain window: choices tab", "page tab", "Select landscape");
    ASSERT_TRUE(choices);
    s.click(*choices);
    auto second = s.wait("landscape choices", "push button", "Choose original terrain 2", false, kStartLimit);
    ASSERT_TRUE(second);
    for (int card = 1; card <= 5; ++card)
        ASSERT_TRUE(s.wait("landscape choices", "push button", "Choose original terrain " + std::to_string(card)));
    s.click(*second);
    ASSERT_TRUE(s.wait_named("landscape choices: chosen",
                             "Variation selected. The chosen outer card has been regenerated; Apply selects the "
                             "complete landscape for Setup.",
                             kStartLimit));
    expect_drawn(s.shoot("terrain-choices"), "landscape choices");
    auto preview_tab = s.wait("landscape choices: preview tab", "page tab", "Preview");
    ASSERT_TRUE(preview_tab);
    s.click(*preview_tab);
    ASSERT_TRUE(s.wait("terrain window: preview again", "entry", "Object code"));

    // A theme other than the last one the list shows first.
    auto theme = s.wait("terrain window: theme", "combo box", "Terrain theme");
    ASSERT_TRUE(theme);
    std::optional<AccessibleNode> row;
    for (int press = 0; press < 5 && !row; ++press) {
        s.click(*theme);
        for (int look = 0; look < 10 && !row; ++look) {
            std::this_thread::sleep_for(200ms);
            for (const AccessibleNode& n : s.tree().nodes)
                if (n.role == "list item" && n.name.find(" colour") != std::string::npos) row = n;
        }
    }
    ASSERT_TRUE(row) << "the theme list shows no theme";
    s.click(*row);
    s.shown();

    auto code = s.wait("terrain window: object code", "entry", "Object code");
    ASSERT_TRUE(code);
    s.click(*code);
    s.key("End");
    for (int i = 0; i < 8; ++i) s.key("BackSpace");
    s.type("1f2e");
    auto generate = s.wait("terrain window: generate", "push button", "Generate landscape");
    ASSERT_TRUE(generate);
    s.click(*generate);
    ASSERT_TRUE(
        s.wait("terrain window: generated", "image", "Current complete landscape appearance", false, kStartLimit));
    expect_drawn(s.shoot("terrain-generated"), "terrain window: generated");

    auto use = s.wait("terrain window: use", "push button", "Use landscape");
    ASSERT_TRUE(use);
    s.click(*use);
    // The setup shows again only once the terrain is adopted: until then the
    // window stays over it.
    ASSERT_TRUE(s.gone("terrain adopted", "push button", "Use landscape", kStartLimit));
    auto start = s.wait("setup with the terrain", "push button", "Start match", false, kStartLimit);
    ASSERT_TRUE(start);
    s.click(*start);
    ASSERT_TRUE(s.wait("the match", "image", "Match landscape", true, kStartLimit));
    expect_drawn(s.shoot("terrain-window-match"), "the match");
    s.finish();
}

// Replaces the text of the entry with this name.
void retype(Session& s, const std::string& step, const std::string& entry, const std::string& text) {
    auto field = s.wait(step, "entry", entry);
    ASSERT_TRUE(field);
    s.click(*field);
    s.key("End");
    for (int i = 0; i < 40; ++i) s.key("BackSpace");
    s.type(text);
    s.shown();
}

void press(Session& s, const std::string& step, const std::string& name) {
    s.shown();  // the page settles where it scrolled to
    auto button = s.wait(step, "push button", name, false, kStartLimit);
    ASSERT_TRUE(button);
    s.click(*button);
}

// The control brought into view by giving it the keyboard focus, then
// pressed: the Files and tools window is taller than the screen.
void press_in_view(Session& s, const std::string& step, const std::string& role, const std::string& name) {
    auto control = s.focus(step, role, name);
    ASSERT_TRUE(control);
    s.click(*control);
}

// The same for an entry whose text is replaced.
void retype_in_view(Session& s, const std::string& step, const std::string& entry, const std::string& text) {
    ASSERT_TRUE(s.focus(step, "entry", entry));
    ASSERT_NO_FATAL_FAILURE(retype(s, step, entry, text));
}

// In Files and tools, the current terrain saved by name in the named
// terrain library (the save dialog's button is the sample frontend's
// string 743).
void save_named_terrain(Session& s, const std::string& step, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(retype_in_view(s, step + ": name", "Terrain name", name));
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, step + ": save", "push button", "Save named terrain"));
    ASSERT_TRUE(s.wait(step + ": save dialog", "entry", "Terrain save name", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": save dialog", "OK"));
    ASSERT_TRUE(wait_text(s, step + ": saved", "Named terrain library saved.", ""));
}

// The terrain window's Use landscape, then the setup's Start match: the
// match, once its landscape shows, pictured as `shot`.
void use_landscape_and_play(Session& s, const std::string& step, const std::string& shot) {
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": use", "Use landscape"));
    ASSERT_TRUE(s.gone(step + ": adopted", "push button", "Use landscape", kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": setup", "Start match"));
    ASSERT_TRUE(s.wait(step + ": the match", "image", "Match landscape", true, kStartLimit));
    expect_drawn(s.shoot(shot), step + ": the match");
}

// From the first start's title, or (`restarted`) from the original home
// the program comes back to, the classic menus being kept.
void open_terrain_window(Session& s, const std::string& step, bool restarted = false) {
    if (!restarted) {
        ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    }
    ASSERT_TRUE(s.wait(step + ": hub", "push button", "Quick 1 Player", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": hub", "Quick 1 Player"));
    ASSERT_TRUE(s.wait(step + ": setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Game rules", "Revivo.opt"));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Weapon set", "Revivo.wep"));
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": setup", "Terrain editor"));
    ASSERT_TRUE(s.wait(step + ": terrain window", "push button", "Use landscape", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, step + ": terrain window", "Terrain files and tools"));
    ASSERT_TRUE(s.wait(step + ": files and tools", "push button", "Return to landscape"));
}

// The terrain window's Select landscape tab: the five original choices,
// the second made the centre, a typed code generated and the landscape used
// for the setup; the changed family is kept, and after a restart on the
// same home the tab restores it and refreshes its four outer choices.
TEST(WindowedTerrain, FamilyAfterRestart) {
    const std::string ok = "OK";  // the sample frontend's string 743
    Session s("terrain-family");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: hub", "Quick 1 Player"));
    ASSERT_TRUE(s.wait("start 1: setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: setup", "Terrain editor"));
    ASSERT_TRUE(s.wait("start 1: terrain window", "push button", "Use landscape", false, kStartLimit));
    auto tab = s.wait("start 1: choices tab", "page tab", "Select landscape");
    ASSERT_TRUE(tab);
    s.click(*tab);
    for (int card = 1; card <= 5; ++card)
        ASSERT_TRUE(s.wait("start 1: five choices", "push button", "Choose original terrain " + std::to_string(card),
                           false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: second choice", "Choose original terrain 2"));
    ASSERT_TRUE(wait_text(s, "start 1: chosen", "Variation selected.", ""));
    expect_drawn(s.shoot("terrain-family-chosen"), "start 1: chosen");
    // The window's own first import and the family's save run after it.
    ASSERT_TRUE(s.gone("start 1: jobs ended", "push button", "Cancel terrain operation", kStartLimit));
    std::this_thread::sleep_for(1s);

    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: code", "Enter landscape code"));
    ASSERT_NO_FATAL_FAILURE(retype(s, "start 1: code dialog", "Landscape code draft", "Tarvold dunes"));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: code dialog", ok));
    ASSERT_TRUE(wait_text(s, "start 1: generated", "Terrain preview ready", ""));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: use", "Use landscape"));
    ASSERT_TRUE(s.gone("start 1: adopted", "push button", "Use landscape", kStartLimit));
    ASSERT_TRUE(s.wait("start 1: setup again", "push button", "Start match", false, kStartLimit));
    ASSERT_TRUE(s.storage_settled(1s)) << "the family's save never ended";

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_TRUE(s.wait("start 2: hub", "push button", "Quick 1 Player", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 2: hub", "Quick 1 Player"));
    ASSERT_TRUE(s.wait("start 2: setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 2: setup", "Terrain editor"));
    ASSERT_TRUE(s.wait("start 2: terrain window", "push button", "Use landscape", false, kStartLimit));
    // The named terrains are read first (Files and tools reads them once),
    // so that the restore's outcome stays in the status line.
    ASSERT_NO_FATAL_FAILURE(press(s, "start 2: files", "Terrain files and tools"));
    ASSERT_TRUE(wait_text(s, "start 2: library read", "Named terrain library loaded.", ""));
    s.key("Escape");
    ASSERT_TRUE(s.gone("start 2: files closed", "push button", "Return to landscape"));
    tab = s.wait("start 2: choices tab", "page tab", "Select landscape");
    ASSERT_TRUE(tab);
    s.click(*tab);
    ASSERT_TRUE(wait_text(s, "start 2: restored", "Five saved landscape choices restored.", ""));
    for (int card = 1; card <= 5; ++card)
        ASSERT_TRUE(s.wait("start 2: saved choices", "push button", "Choose original terrain " + std::to_string(card),
                           false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 2: refresh", "Refresh variations"));
    ASSERT_TRUE(wait_text(s, "start 2: refreshed", "Four terrain variations refreshed.", ""));
    expect_drawn(s.shoot("terrain-family-refreshed"), "start 2: refreshed");
    s.finish();
}

// A terrain generated from a typed code in Files and tools, saved by name,
// found again after the program starts anew on the same home folder,
// loaded, applied and played. Saving under the name in other letters asks
// before it replaces, and No keeps the library.
TEST(WindowedTerrain, NamedTerrainAfterRestart) {
    // The sample frontend's strings 743 and 141.
    const std::string ok = "OK";
    const std::string no = "No";
    Session s("terrain-named");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_terrain_window(s, "start 1"));
    // Files and tools reads the library (an empty one on a first start).
    ASSERT_TRUE(wait_text(s, "start 1: library read", "Named terrain library loaded.", ""));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: files", "Additional generation controls"));
    ASSERT_TRUE(s.wait("start 1: generation controls", "label", "Generate terrain"));
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, "start 1: profile", "combo box", "Code profile"));
    auto text_row = s.wait_named("start 1: profile rows", "Original text");
    ASSERT_TRUE(text_row);
    s.click(*text_row);
    s.shown();
    ASSERT_NO_FATAL_FAILURE(retype_in_view(s, "start 1: code", "Landscape code", "Tarvold hills"));
    ASSERT_NO_FATAL_FAILURE(
        press_in_view(s, "start 1: generate", "push button", "Generate complete terrain from code"));
    ASSERT_TRUE(wait_text(s, "start 1: generated", "Terrain preview ready", ""));
    s.shoot("terrain-named-generated");

    ASSERT_NO_FATAL_FAILURE(save_named_terrain(s, "start 1", "Hills 1"));

    // The same name in other letters asks before it replaces; No keeps it.
    ASSERT_NO_FATAL_FAILURE(retype_in_view(s, "start 1: again", "Terrain name", "hills 1"));
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, "start 1: save again", "push button", "Save named terrain"));
    ASSERT_TRUE(s.wait("start 1: save dialog again", "entry", "Terrain save name", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: save dialog again", ok));
    ASSERT_TRUE(wait_text(s, "start 1: replace asked", "Replace saved terrain", ""));
    ASSERT_NO_FATAL_FAILURE(press(s, "start 1: replace asked", no));
    ASSERT_TRUE(s.gone("start 1: kept", "push button", no));

    ASSERT_TRUE(s.restart()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(open_terrain_window(s, "start 2", true));
    s.caught_up();
    // The library block brought into view by its name field; one row,
    // under the name as first saved.
    ASSERT_TRUE(s.focus("start 2: library", "entry", "Terrain name"));
    auto saved =
        s.wait_for("start 2: listed", "one library row Hills 1", [](const AccessibleTree& t) -> const AccessibleNode* {
            const AccessibleNode* found = nullptr;
            for (const AccessibleNode& n : t.nodes) {
                if (n.role != "list item" || !base::equal_ignoring_ascii_case(n.name, "Hills 1")) continue;
                if (found != nullptr || n.name != "Hills 1") return nullptr;
                found = &n;
            }
            return found;
        });
    ASSERT_TRUE(saved);
    s.click(*saved);
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, "start 2: load", "push button", "Load named terrain"));
    // The library's own read said the same: the terrain is in once its picture is.
    ASSERT_TRUE(s.wait("start 2: loaded", "image", "Current complete landscape", true, kStartLimit));
    ASSERT_TRUE(wait_text(s, "start 2: loaded", "Named terrain library loaded.", ""));
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, "start 2: back", "push button", "Return to landscape"));
    ASSERT_NO_FATAL_FAILURE(use_landscape_and_play(s, "start 2", "terrain-named-match"));
    s.finish();
}

// The Edit drawing tab painted, undone and redone: Generate on Preview,
// the viewport panned by its keys, a drag across the canvas, Ctrl+Z and
// Ctrl+Y, Update preview, and the drawn terrain applied and played.
TEST(WindowedTerrain, PaintAndUndo) {
    Session s("terrain-paint");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_NO_FATAL_FAILURE(press(s, "hub", "Quick 1 Player"));
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Game rules", "Revivo.opt"));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Weapon set", "Revivo.wep"));
    ASSERT_NO_FATAL_FAILURE(press(s, "setup", "Terrain editor"));
    ASSERT_TRUE(s.wait("terrain window", "push button", "Use landscape", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "preview", "Generate landscape"));
    ASSERT_TRUE(s.wait("generated", "image", "Current complete landscape appearance", false, kStartLimit));

    // The viewport pans by its keys, and its bar says how far.
    ASSERT_TRUE(s.focus("viewport", "image", "Landscape viewport"));
    for (int i = 0; i < 3; ++i) s.key("Right");
    ASSERT_TRUE(s.wait_for("viewport panned", "the horizontal position still 0",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("slider", "Landscape horizontal position");
                               return n && !n->value.empty() && std::stod(n->value) > 0.0 ? n : nullptr;
                           }));

    auto tab = s.wait("edit drawing", "page tab", "Edit drawing");
    ASSERT_TRUE(tab);
    s.click(*tab);
    auto canvas = s.wait("canvas", "image", "Terrain drawing.", true);
    ASSERT_TRUE(canvas);
    const Screenshot before = s.shoot("paint-before");
    const auto change = [&](const Screenshot& a, const Screenshot& b) {
        return a.differing(b, canvas->x, canvas->y, canvas->width, canvas->height);
    };
    s.drag(canvas->x + canvas->width / 4, canvas->y + canvas->height / 2, canvas->x + canvas->width * 3 / 4,
           canvas->y + canvas->height / 3);
    ASSERT_TRUE(wait_text(s, "painted",
                          "Drawing edited. Undo/Redo changes the drawing; Apply prepares complete terrain first.", ""));
    const Screenshot painted = s.shoot("paint-painted");
    const std::size_t stroke = change(painted, before);
    EXPECT_GT(stroke, 500u) << "the drag left the canvas as it was";

    // A key reaches the canvas some frames after it is sent: on a busy
    // machine more than the two frames `shoot` waits for. Looks until the
    // canvas has moved away from `from` by half the stroke, or stands still.
    const auto after_key = [&](const std::string& step, const Screenshot& from) {
        Screenshot shot = s.shoot(step);
        ProgressWait drawing(2s, kStepLimit);
        while (change(shot, from) < stroke / 2) {
            Screenshot next = s.shoot(step);
            const bool moved = change(next, shot) > 0;
            shot = std::move(next);
            if (!drawing.moving(moved ? std::to_string(change(shot, from)) : std::string("still"))) break;
            std::this_thread::sleep_for(100ms);
        }
        return shot;
    };
    // Undone, only the cross-hair where the drag ended tells it from before.
    s.chord("Control_L", "z");
    const Screenshot undone = after_key("paint-undone", painted);
    EXPECT_LT(change(undone, before), stroke / 10) << "Ctrl+Z left the stroke";
    s.chord("Control_L", "y");
    EXPECT_LT(change(after_key("paint-redone", undone), painted), stroke / 10) << "Ctrl+Y did not bring the stroke back";

    ASSERT_NO_FATAL_FAILURE(press(s, "update", "Update preview"));
    ASSERT_TRUE(s.wait("updated", "image", "Current complete landscape appearance", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(use_landscape_and_play(s, "the drawing", "terrain-paint-match"));
    s.finish();
}

// Waits until the node's picture holds still: two looks 300 ms apart
// alike (a picture still arriving or fading in changes between them).
void until_still(Session& s, const AccessibleNode& node) {
    Screenshot last = s.look(node);
    for (int look = 0; look < 100; ++look) {
        std::this_thread::sleep_for(300ms);
        Screenshot now = s.look(node);
        if (now.differing(last, 0, 0, node.width, node.height) == 0) return;
        last = std::move(now);
    }
}

// Once the terrain page's job has ended after a click on "New terrain":
// the button takes no input while a terrain is made (the page is looked at
// until it shows that, or stands still a moment, the job being over), then
// takes input again, and the canvas holds still.
bool until_made(Session& s, const std::string& step, const AccessibleNode& canvas) {
    const auto new_terrain = [](const AccessibleTree& t, bool enabled) -> const AccessibleNode* {
        const AccessibleNode* n = t.find("push button", "New terrain");
        return n != nullptr && n->enabled == enabled ? n : nullptr;
    };
    (void)s.rested(2s, [&](const AccessibleTree& t) { return new_terrain(t, false) != nullptr; });
    if (!s.wait_for(step + ": the terrain made", "\"New terrain\" still takes no input",
                    [&](const AccessibleTree& t) { return new_terrain(t, true); }, kStartLimit))
        return false;
    until_still(s, canvas);
    return true;
}

// The modern terrain page from the workshop: a new terrain, painted with a
// left drag and erased with a right one, saved by name; then from the play
// page's terrain card, a new terrain used in the setup and a match on it.
// Hub → Workshop → Terrain → New terrain: the new terrain's canvas once
// its drawing shows.
std::optional<AccessibleNode> new_workshop_terrain(Session& s) {
    auto workshop = s.wait("hub", "push button", "Workshop:", true);
    if (!workshop) return std::nullopt;
    s.click(*workshop);
    auto card = s.wait("workshop", "push button", "Terrain:", true, kStartLimit);
    if (!card) return std::nullopt;
    s.click(*card);
    auto fresh = s.wait("terrain page", "push button", "New terrain", false, kStartLimit);
    if (!fresh) return std::nullopt;
    s.click(*fresh);
    auto canvas = s.wait("canvas", "image", "Terrain canvas.", true);
    // The new terrain's drawing shows once its generation has ended.
    if (!canvas || !until_made(s, "new terrain", *canvas)) return std::nullopt;
    return canvas;
}

// The terrain page's name field given `name`, and Save.
void save_terrain_as(Session& s, const std::string& name) {
    auto field = s.wait("name field", "entry", "Terrain name", true);
    ASSERT_TRUE(field);
    s.click(*field);
    s.type(name);
    auto save = s.wait("save", "push button", "Save");
    ASSERT_TRUE(save);
    s.click(*save);
    ASSERT_TRUE(wait_text(s, "saved", "Terrain saved", ""));
}

// The workshop's terrain page left by `button` (Cancel or Use terrain),
// then the hub's Play.
void leave_for_play(Session& s, const std::string& button) {
    auto leave = s.wait("leave the terrain page", "push button", button);
    ASSERT_TRUE(leave);
    s.click(*leave);
    ASSERT_TRUE(s.wait("back in the workshop", "push button", "Terrain:", true, kStartLimit));
    s.key("Escape");
    auto play = s.wait("hub again", "push button", "Play:", true, kStartLimit);
    ASSERT_TRUE(play);
    s.click(*play);
}

// The chooser's "Draw your own" card, once the random terrains have come:
// until then it is the grid's only card, drawn where the grid centres it,
// and it moves to the first place as they arrive.
std::optional<AccessibleNode> draw_your_own_card(Session& s, const std::string& step) {
    if (!s.wait(step + ": the random terrains", "push button", "Variation 4.", true, kStartLimit)) return std::nullopt;
    return s.wait(step, "push button", "Draw your own.", true, kStartLimit);
}

// The mean colours of a grid of cells over the part of a picture that lies
// between the fractions `left`…`right` of its width and `top`…`bottom` of its
// height: pictures of one landscape at two sizes give near colours.
std::vector<int> cell_colours(const Screenshot& shot, float left, float right, float top, float bottom) {
    constexpr int kColumns = 12, kRows = 4;
    std::vector<int> out;
    const float w = static_cast<float>(shot.width), h = static_cast<float>(shot.height);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const int x0 = static_cast<int>(w * (left + (right - left) * col / kColumns));
            const int x1 = static_cast<int>(w * (left + (right - left) * (col + 1) / kColumns));
            const int y0 = static_cast<int>(h * (top + (bottom - top) * row / kRows));
            const int y1 = static_cast<int>(h * (top + (bottom - top) * (row + 1) / kRows));
            long sum[3] = {0, 0, 0};
            long n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n)
                    for (int c = 0; c < 3; ++c) sum[c] += shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3 + c];
            for (int c = 0; c < 3; ++c) out.push_back(n == 0 ? 0 : static_cast<int>(sum[c] / n));
        }
    return out;
}

// The mean difference of two pictures' cell colours, per channel.
int cell_distance(const std::vector<int>& a, const std::vector<int>& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) total += std::abs(a[i] - b[i]);
    return a.empty() ? 255 : static_cast<int>(total / static_cast<long>(a.size()));
}

// Once a terrain is used, the page the program goes to has come and held
// still for a few seconds; a terrain page still shown is left by its Cancel.
void leave_terrain_page(Session& s) {
    (void)s.rested(3s, [](const AccessibleTree&) { return false; });
    if (const AccessibleTree t = s.tree(); const auto still = t.find("push button", "Cancel")) s.click(*still);
}

TEST(WindowedTerrain, ModernPage) {
    Session s("terrain-modern");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto canvas = new_workshop_terrain(s);
    ASSERT_TRUE(canvas);
    const auto change = [&](const Screenshot& a, const Screenshot& b) {
        return a.differing(b, canvas->x, canvas->y, canvas->width, canvas->height);
    };
    const Screenshot before = s.shoot("modern-canvas-before");
    const int y = canvas->y + canvas->height / 2;
    s.drag(canvas->x + canvas->width / 5, y, canvas->x + canvas->width * 4 / 5, y);
    const Screenshot painted = s.shoot("modern-canvas-painted");
    EXPECT_GT(change(painted, before), 500u) << "the left drag left the canvas as it was";
    s.drag(canvas->x + canvas->width / 5, y, canvas->x + canvas->width * 4 / 5, y, 12, 3);
    const Screenshot erased = s.shoot("modern-canvas-erased");
    EXPECT_GT(change(erased, painted), 500u) << "the right drag left the canvas as it was";
    // A right click on the canvas erases and never leaves the page.
    ASSERT_TRUE(s.wait("still the page", "push button", "Use terrain"));

    ASSERT_NO_FATAL_FAILURE(save_terrain_as(s, "Hill 2"));
    ASSERT_NO_FATAL_FAILURE(leave_for_play(s, "Cancel"));
    auto browse = s.wait("play: terrain card", "push button", "Terrain preview", true, kStartLimit);
    ASSERT_TRUE(browse);
    s.click(*browse);
    // Opened from the play page the terrain page shows "Choose terrain" at
    // once; "Draw your own" closes it over the page.
    auto draw = draw_your_own_card(s, "choose terrain");
    ASSERT_TRUE(draw);
    // The current terrain's card shows the landscape the editor opens on.
    auto current = s.wait("choose terrain: the current terrain", "push button", "Current terrain.", true);
    ASSERT_TRUE(current);
    until_still(s, *current);
    s.shoot("choose-current-terrain");
    // Its picture lies at the card's top, a landscape's aspect (696 / 1920)
    // of the card's width less a margin of 0.4 units, the card 3 units
    // taller than a picture of its whole width; the "Current" badge lies at
    // the picture's top left. The canvas shows the same part of the landscape.
    const float w = static_cast<float>(current->width);
    const float unit = (static_cast<float>(current->height) - w * 696.0f / 1920.0f) / 3.0f;
    const float side = 0.4f * unit / w;
    const float picture_height = (w - 0.8f * unit) * 696.0f / 1920.0f / static_cast<float>(current->height);
    const float top = 0.4f * unit / static_cast<float>(current->height);
    const auto across = [&](float f) { return side + f * (1.0f - 2.0f * side); };
    const auto down = [&](float f) { return top + f * picture_height; };
    const std::vector<int> card = cell_colours(s.look(*current), across(0.3f), across(0.9f), down(0.3f), down(0.9f));
    s.click(*draw);
    auto fresh = s.wait("terrain page over the setup", "push button", "New terrain", false, kStartLimit);
    ASSERT_TRUE(fresh);
    canvas = s.wait("over the setup: canvas", "image", "Terrain canvas.", true);
    ASSERT_TRUE(canvas);
    until_still(s, *canvas);
    const int apart = cell_distance(card, cell_colours(s.look(*canvas), 0.3f, 0.9f, 0.3f, 0.9f));
    EXPECT_LT(apart, 24) << "the current terrain's card shows another landscape than the editor";
    s.click(*fresh);
    ASSERT_TRUE(until_made(s, "over the setup", *canvas));
    auto use = s.wait("use", "push button", "Use terrain");
    ASSERT_TRUE(use);
    s.click(*use);
    leave_terrain_page(s);
    auto start = s.wait("play: start", "push button", "Start battle", false, kStartLimit);
    ASSERT_TRUE(start);
    expect_drawn(s.shoot("modern-terrain-play"), "the play page with the new terrain");
    ASSERT_NO_FATAL_FAILURE(step_scheme_cards(s));
    ASSERT_NO_FATAL_FAILURE(start_battle(s));
    ASSERT_TRUE(s.wait("the match", "image", "Match landscape", true, kStartLimit));
    expect_drawn(s.shoot("terrain-modern-match"), "the match");
    s.finish();
}

// The play page's terrain card, settled: its picture's pixels.
Screenshot terrain_card_picture(Session& s, const std::string& step) {
    // The card reads "Terrain preview. Select…" over a picture and
    // "Terrain preview: No terrain yet. Select…" over none; it is looked at
    // once no terrain is being prepared for it.
    auto card = s.wait_for(step, "no terrain card, or its terrain still being prepared",
                           [](const AccessibleTree& t) -> const AccessibleNode* {
                               const AccessibleNode* n = t.find("push button", "Terrain preview", true);
                               return n != nullptr && !n->name.starts_with("Terrain preview: Preparing") ? n : nullptr;
                           },
                           kStartLimit);
    if (!card) return {};
    until_still(s, *card);
    s.shoot(step);
    return s.look(*card);
}

// The bytes of a file of the storage folder or the artifacts.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The match was prepared from a terrain saved by name: the landscape bytes
// the program wrote to `played` (TARVOLD_MATCH_LANDSCAPE) are those of a
// record of the named terrain library.
void expect_saved_terrain_played(Session& s, const std::filesystem::path& played) {
    // The saved terrain's record holds its landscape as a length and the bytes.
    const std::vector<std::uint8_t> landscape = file_bytes(played);
    ASSERT_GT(landscape.size(), 4u) << "the program wrote no match landscape";
    std::vector<std::uint8_t> record{static_cast<std::uint8_t>(landscape.size()),
                                     static_cast<std::uint8_t>(landscape.size() >> 8),
                                     static_cast<std::uint8_t>(landscape.size() >> 16),
                                     static_cast<std::uint8_t>(landscape.size() >> 24)};
    record.insert(record.end(), landscape.begin(), landscape.end());
    const std::vector<std::filesystem::path> stored = s.stored("");
    const auto library = std::ranges::find(stored, "terrain-library-v1.kxterrains", [](const auto& p) {
        return p.filename().string();
    });
    ASSERT_NE(library, stored.end()) << "no named terrain library was saved";
    const std::vector<std::uint8_t> saved_bytes = file_bytes(*library);
    EXPECT_NE(std::ranges::search(saved_bytes, record).begin(), saved_bytes.end())
        << "the match's landscape is not the saved terrain's";
}

// Workshop → Terrain → a terrain painted, saved as "Bridge", and used: the
// page was not opened over the setup, so the setup keeps its landscape and
// Play's card does not show the painting. Play → Browse terrain → Draw your
// own: the page names no saved terrain over the setup's drawing. Bridge,
// chosen there from the saved terrains and used, is the setup's: the card
// shows it, and the match is prepared from the saved terrain's landscape
// bytes (which the program writes where TARVOLD_MATCH_LANDSCAPE says).
TEST(WindowedTerrain, WorkshopTerrainToTheMatch) {
    const std::filesystem::path played = artifacts() / "workshop-terrain-match.lnd";
    std::filesystem::remove(played);
    Session s("terrain-to-match", {"TARVOLD_MATCH_LANDSCAPE=" + played.string()});
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto canvas = new_workshop_terrain(s);
    ASSERT_TRUE(canvas);
    const int y = canvas->y + canvas->height / 2;
    s.drag(canvas->x + canvas->width / 5, y, canvas->x + canvas->width * 4 / 5, y);
    s.shown();
    ASSERT_NO_FATAL_FAILURE(save_terrain_as(s, "Bridge"));
    ASSERT_NO_FATAL_FAILURE(leave_for_play(s, "Use terrain"));
    const Screenshot kept = terrain_card_picture(s, "play-setup-terrain");

    auto browse = s.wait("play: terrain card", "push button", "Terrain preview", true);
    ASSERT_TRUE(browse);
    s.click(*browse);
    auto draw = draw_your_own_card(s, "choose terrain");
    ASSERT_TRUE(draw);
    s.click(*draw);
    // The setup's landscape comes into the editor: no saved terrain is named over it.
    auto saved = s.wait("over the setup: saved terrain", "combo box", "Saved terrain: Saved terrain\u2026", false,
                        kStartLimit);
    ASSERT_TRUE(saved);
    s.shoot("over-the-setup");
    canvas = s.wait("over the setup: canvas", "image", "Terrain canvas.", true);
    ASSERT_TRUE(canvas);
    const Screenshot drawing = s.look(*canvas);
    s.click(*saved);
    auto bridge = s.wait_for("saved terrains listed", "no row Bridge",
                             [](const AccessibleTree& t) -> const AccessibleNode* {
                                 for (const AccessibleNode& n : t.nodes)
                                     if (n.name == "Bridge" && n.role != "label") return &n;
                                 return nullptr;
                             });
    ASSERT_TRUE(bridge);
    s.click(*bridge);
    ASSERT_TRUE(s.wait("Bridge chosen", "combo box", "Saved terrain: Bridge", false, kStartLimit));
    // The canvas shows Bridge's drawing once it is read and the page's
    // job has ended: a busy page veils the canvas under moving dots.
    const auto settled = [&](const Screenshot& from) -> std::optional<Screenshot> {
        Screenshot last = s.look(*canvas);
        // Looks 0.7 s apart never see the dots, which cycle each second, alike.
        for (int look = 0; look < 170; ++look) {
            std::this_thread::sleep_for(700ms);
            Screenshot now = s.look(*canvas);
            const int w = canvas->width, h = canvas->height;
            if (now.differing(last, 0, 0, w, h) == 0 && now.differing(from, 0, 0, w, h) > 500) return now;
            last = std::move(now);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(settled(drawing)) << "the canvas still shows the setup's drawing, or a job";
    s.shoot("bridge-chosen");
    auto use = s.wait("over the setup: use", "push button", "Use terrain");
    ASSERT_TRUE(use);
    s.click(*use);
    // The adoption's job veils the canvas until it has ended.
    bool adopted_now = false;
    Screenshot last = s.look(*canvas);
    for (int look = 0; look < 170 && !adopted_now; ++look) {
        std::this_thread::sleep_for(700ms);
        Screenshot now = s.look(*canvas);
        adopted_now = now.differing(last, 0, 0, canvas->width, canvas->height) == 0;
        last = std::move(now);
    }
    ASSERT_TRUE(adopted_now) << "the page stayed busy after Use terrain";
    const AccessibleTree after_use = s.tree();
    if (const auto still = after_use.find("push button", "Cancel")) s.click(*still);
    ASSERT_TRUE(s.wait("play: start", "push button", "Start battle", false, kStartLimit));
    const Screenshot adopted = terrain_card_picture(s, "play-bridge-adopted");
    ASSERT_EQ(kept.width, adopted.width);
    ASSERT_EQ(kept.height, adopted.height);
    EXPECT_GT(adopted.differing(kept, 0, 0, static_cast<int>(kept.width), static_cast<int>(kept.height)),
              std::size_t{kept.width} * kept.height / 4)
        << "the card showed the painted terrain before the setup took it";

    ASSERT_NO_FATAL_FAILURE(start_battle(s));
    ASSERT_TRUE(s.wait("the match", "image", "Match landscape", true, kStartLimit));
    expect_drawn(s.shoot("terrain-to-match"), "the match");
    ASSERT_NO_FATAL_FAILURE(expect_saved_terrain_played(s, played));
    s.finish();
}

// The original setup's terrain button, from a storage folder that has never
// shown the terrain window: its context menu (the secondary button) opens
// the terrain window over the setup, where the second original choice is
// made the centre, saved by name in Files and tools and used. The setup
// starts its match on the chosen terrain: the match is prepared from the
// saved terrain's landscape bytes.
TEST(WindowedTerrain, SetupTerrainButtonToTheMatch) {
    const std::filesystem::path played = artifacts() / "setup-terrain-match.lnd";
    std::filesystem::remove(played);
    Session s("terrain-button-to-match", {"TARVOLD_MATCH_LANDSCAPE=" + played.string()});
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    ASSERT_NO_FATAL_FAILURE(press(s, "hub", "Quick 1 Player"));
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Game rules", "Revivo.opt"));
    ASSERT_NO_FATAL_FAILURE(choose_scheme(s, "Weapon set", "Revivo.wep"));
    auto button = s.wait("setup: terrain button", "push button", "Choose terrain", false, kStartLimit);
    ASSERT_TRUE(button);
    s.click(*button, 3);
    ASSERT_TRUE(s.wait("terrain window", "push button", "Use landscape", false, kStartLimit));

    auto tab = s.wait("choices tab", "page tab", "Select landscape");
    ASSERT_TRUE(tab);
    s.click(*tab);
    for (int card = 1; card <= 5; ++card)
        ASSERT_TRUE(s.wait("five choices", "push button", "Choose original terrain " + std::to_string(card), false,
                           kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press(s, "second choice", "Choose original terrain 2"));
    ASSERT_TRUE(wait_text(s, "chosen", "Variation selected.", ""));
    ASSERT_TRUE(s.gone("jobs ended", "push button", "Cancel terrain operation", kStartLimit));
    expect_drawn(s.shoot("terrain-button-chosen"), "the chosen terrain");

    ASSERT_NO_FATAL_FAILURE(press(s, "files", "Terrain files and tools"));
    ASSERT_TRUE(s.wait("files and tools", "push button", "Return to landscape"));
    ASSERT_NO_FATAL_FAILURE(save_named_terrain(s, "files and tools", "Valley 2"));
    ASSERT_NO_FATAL_FAILURE(press_in_view(s, "back", "push button", "Return to landscape"));
    ASSERT_NO_FATAL_FAILURE(use_landscape_and_play(s, "chosen terrain", "terrain-button-match"));
    ASSERT_NO_FATAL_FAILURE(expect_saved_terrain_played(s, played));
    s.finish();
}

// The modern "Choose terrain" overlay from the play page's "Browse
// terrain": the classic terrains loaded and the third one picked, prepared
// and used by the setup; the 45 missions' landscapes listed; and a new
// terrain painted on the canvas in the theme's soil, not in the drawing's
// two greys.
TEST(WindowedTerrain, ChooseTerrain) {
    Session s("terrain-choose");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto play = s.wait("hub", "push button", "Play:", true);
    ASSERT_TRUE(play);
    s.click(*play);
    auto browse = s.wait("play: terrain card", "push button", "Terrain preview", true, kStartLimit);
    ASSERT_TRUE(browse);
    const Screenshot play_before = s.shoot("choose-play-before");
    s.click(*browse);
    auto classic = s.wait("choose terrain: tabs", "radio button", "Classic", false, kStartLimit);
    ASSERT_TRUE(classic);
    s.click(*classic);
    // The start terrains the program loaded at its start are there already;
    // without them the tab offers to load them.
    const auto tab = s.wait_for("classic tab", "neither the classic cards nor their loader",
                                [](const AccessibleTree& t) -> const AccessibleNode* {
                                    if (const auto* loader = t.find("push button", "Load the classic terrains.", true))
                                        return loader;
                                    return t.find("push button", "Classic terrain 3.", true);
                                });
    ASSERT_TRUE(tab);
    if (tab->name.starts_with("Load the classic terrains.")) s.click(*tab);
    auto third = s.wait("classic cards", "push button", "Classic terrain 3.", true, kStartLimit);
    ASSERT_TRUE(third);
    expect_drawn(s.shoot("choose-classic"), "the classic cards");
    s.click(*third);
    // Prepared, then used by the setup; Cancel leaves a terrain page still shown.
    const auto overlay_shown = [&] {
        const AccessibleTree t = s.tree();
        return std::any_of(t.nodes.begin(), t.nodes.end(),
                           [](const AccessibleNode& n) { return n.name.starts_with("Classic terrain 3."); });
    };
    for (int i = 0; i < 600 && overlay_shown(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(overlay_shown()) << "the picked terrain was not used";
    expect_drawn(s.shoot("choose-used"), "the page after the terrain was used");
    leave_terrain_page(s);
    browse = s.wait("play again", "push button", "Terrain preview", true, kStartLimit);
    ASSERT_TRUE(browse);
    until_still(s, *browse);
    const Screenshot play_after = s.shoot("choose-play-after");
    // The terrain card's caption below its picture names the chosen code.
    EXPECT_GT(play_after.differing(play_before, browse->x, browse->y + browse->height, browse->width, 30), 200u)
        << "the play page's terrain card shows the terrain it had";

    // The missions' landscapes, read on their own thread.
    s.click(*browse);
    auto missions = s.wait("choose terrain again", "radio button", "Missions", false, kStartLimit);
    ASSERT_TRUE(missions);
    s.click(*missions);
    ASSERT_TRUE(s.wait("the first mission", "push button", "Mission 1.", true, kStartLimit));
    ASSERT_TRUE(s.wait_for(
        "every mission", "fewer than 45 mission cards",
        [](const AccessibleTree& t) -> const AccessibleNode* {
            std::size_t n = 0;
            for (const AccessibleNode& node : t.nodes)
                n += node.role == "push button" && node.name.starts_with("Mission ");
            return n == 45 ? &t.nodes.front() : nullptr;
        },
        kStartLimit))
        << "the mission cards beyond the grid's view are registered too";
    expect_drawn(s.shoot("choose-missions"), "the mission cards");
    s.key("Escape");
    browse = s.wait("back on the play page", "push button", "Terrain preview", true, kStartLimit);
    ASSERT_TRUE(browse);

    // A new terrain painted in the theme's soil.
    s.click(*browse);
    auto draw = draw_your_own_card(s, "choose terrain once more");
    ASSERT_TRUE(draw);
    s.click(*draw);
    auto fresh = s.wait("terrain page", "push button", "New terrain", false, kStartLimit);
    ASSERT_TRUE(fresh);
    s.click(*fresh);
    auto canvas = s.wait("canvas", "image", "Terrain canvas.", true);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(until_made(s, "terrain once more", *canvas));
    const Screenshot unpainted = s.shoot("choose-canvas-unpainted");
    // A slow drag through the sky, so that the stroke spans many frames:
    // along the row of the canvas's upper half that shows the most sky (the
    // colour of its top corner) where the stroke is sampled, whatever the
    // new terrain's drawing.
    const auto pixel = [&](const Screenshot& shot, int px, int py) {
        const std::size_t at = (static_cast<std::size_t>(py) * shot.width + static_cast<std::size_t>(px)) * 3;
        return std::array<std::uint8_t, 3>{shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
    };
    const auto sky = pixel(unpainted, canvas->x + 4, canvas->y + 4);
    int y = canvas->y + canvas->height / 4;
    std::size_t most = 0;
    for (int row = canvas->y + 20; row < canvas->y + canvas->height / 2; row += 4) {
        std::size_t open = 0;
        for (int x = canvas->x + canvas->width * 3 / 10; x < canvas->x + canvas->width * 7 / 10; ++x)
            open += pixel(unpainted, x, row) == sky;
        if (open > most) {
            most = open;
            y = row;
        }
    }
    s.drag(canvas->x + canvas->width / 5, y, canvas->x + canvas->width * 4 / 5, y, 40);
    const Screenshot painted = s.shoot("choose-canvas-painted");
    std::size_t greys = 0, changed = 0, sampled = 0;
    for (int x = canvas->x + canvas->width * 3 / 10; x < canvas->x + canvas->width * 7 / 10; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * painted.width + static_cast<std::size_t>(x)) * 3;
        const std::uint8_t r = painted.rgb[at], g = painted.rgb[at + 1], b = painted.rgb[at + 2];
        greys += (r == 240 && g == 240 && b == 240) || (r == 20 && g == 20 && b == 20);
        changed += r != unpainted.rgb[at] || g != unpainted.rgb[at + 1] || b != unpainted.rgb[at + 2];
        ++sampled;
    }
    EXPECT_GT(changed * 2, sampled) << "the drag left the sky along its way as it was";
    EXPECT_LT(greys * 10, sampled) << "the painted stroke shows the drawing's greys, not the soil";
    s.finish();
}

// The control given the keyboard focus, which scrolls it into view, then
// pressed once the page has settled there.
void press_after_focus(Session& s, const std::string& step, const std::string& role, const std::string& name) {
    ASSERT_TRUE(s.focus(step, role, name)) << name;
    s.shown();
    auto control = s.wait(step, role, name, false, kStartLimit);
    ASSERT_TRUE(control) << name;
    s.click(*control);
}

// A number typed into the labelled numeric field.
void set_number(Session& s, const std::string& step, const std::string& name, int value) {
    auto field = s.focus(step, "slider", name);
    ASSERT_TRUE(field) << name;
    s.click(*field);
    s.key("End");
    for (int i = 0; i < 6; ++i) s.key("BackSpace");
    s.type(std::to_string(value));
    s.key("Return");
    s.shown();
}

// Without the terrain window's bitmap the terrain editor is the hub's
// column page: the five starting terrains browsed, "Data/land.dat"
// imported, a dab of terrain put into its sky, the preview updated and the
// terrain applied to the setup, whose match then plays it.
TEST(WindowedTerrain, HubControls) {
    Session s("terrain-hub-controls");
    s.change_sample([](const std::filesystem::path& root) {
        const std::vector<std::uint8_t> program = frontend_program({.terrain_window_bitmap = false});
        std::ofstream out(root / "frontend.exe", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    });
    ASSERT_TRUE(s.start()) << s.failure;
    // The menu artwork cannot be imported from a program without that
    // bitmap, so the strip over the pages names the file. It comes once the
    // import has failed, and the title's button moves down below it then: a
    // person presses the button where it stands once the strip is there.
    const std::string strip =
        "frontend.exe is damaged (Missing original frontend resource 227.). Replace this file from your original "
        "installation.";
    ASSERT_TRUE(s.wait_named("title: the strip", strip, kStartLimit));
    // Classic menus without the window's bitmap keep the hub.
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    // The strip lies over the top of the terrain page, and is dismissed as a
    // person would.
    ASSERT_TRUE(s.wait_named("hub: the strip", strip));
    auto dismiss = s.wait("hub: the strip", "push button", "Dismiss");
    ASSERT_TRUE(dismiss);
    s.click(*dismiss);
    ASSERT_TRUE(s.gone("hub: the strip dismissed", "push button", "Dismiss"));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_NO_FATAL_FAILURE(press(s, "hub", "Play"));
    ASSERT_NO_FATAL_FAILURE(press(s, "play", "Quick 1 Player"));
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "setup", "push button", "Customize match"));
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "setup", "push button", "Terrain"));
    ASSERT_TRUE(s.wait_named("hub terrain page", "Terrain browser and editor", kStartLimit));
    ASSERT_TRUE(s.wait("hub terrain page", "push button", "Load selected terrain or drawing", false, kStartLimit));

    ASSERT_NO_FATAL_FAILURE(
        press_after_focus(s, "starting terrains", "push button", "Browse the five original starting terrains"));
    ASSERT_TRUE(s.wait_named("starting terrains", "Current terrain and 4 variations", kStartLimit));

    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "original file", "combo box", "Original terrain file"));
    std::optional<AccessibleNode> row;
    for (int look = 0; look < 20 && !row; ++look) {
        std::this_thread::sleep_for(200ms);
        for (const AccessibleNode& n : s.tree().nodes)
            if (n.role == "list item" && n.name == "Data/land.dat") row = n;
    }
    ASSERT_TRUE(row) << "the original-file list shows no Data/land.dat";
    s.click(*row);
    s.shown();
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "load", "push button", "Load selected terrain or drawing"));
    ASSERT_TRUE(s.wait("loaded", "push button", "Use brush at cursor", false, kStartLimit));
    ASSERT_TRUE(s.wait_named("loaded", "Complete terrain ready for Setup.", kStartLimit));

    ASSERT_NO_FATAL_FAILURE(set_number(s, "cursor", "Drawing cursor X", 960));
    ASSERT_NO_FATAL_FAILURE(set_number(s, "cursor", "Drawing cursor Y", 4));
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "brush", "push button", "Use brush at cursor"));
    ASSERT_TRUE(
        s.wait_named("painted", "Drawing changed. Update preview, Apply or Save to texture these edits.", kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "preview", "push button", "Update terrain preview"));
    ASSERT_TRUE(s.wait_named("previewed", "Complete terrain appearance", kStartLimit));
    expect_drawn(s.shoot("terrain-hub-previewed"), "hub terrain page: previewed");
    // Applied, the terrain goes to the setup and the editor closes (a refused
    // adoption keeps it open with the refusal). Opened again, the editor
    // shows a copy of the terrain the setup adopted, with nothing imported
    // over it, and cancelling there keeps it.
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "apply", "push button", "Apply terrain to setup"));
    ASSERT_TRUE(s.wait("setup after apply", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "setup after apply", "push button", "Terrain"));
    ASSERT_TRUE(s.wait_named("applied terrain in the editor", "Terrain applied. Other setup choices retained.",
                             kStartLimit));
    ASSERT_TRUE(s.wait("applied terrain in the editor", "push button", "Cancel terrain edits", false, kStartLimit));
    for (const AccessibleNode& n : s.tree().nodes)
        EXPECT_NE(n.name, "Terrain imported into the editor. Setup remains unchanged until Apply.")
            << "the editor imported a terrain over the setup's adopted one";
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "leave", "push button", "Cancel terrain edits"));
    // The setup comes back scrolled to its editors: the focus brings Start
    // match into view.
    ASSERT_NO_FATAL_FAILURE(press_after_focus(s, "setup with the terrain", "push button", "Start match"));
    ASSERT_TRUE(s.wait("the match", "image", "Match landscape", true, kStartLimit));
    expect_drawn(s.shoot("terrain-hub-match"), "the match");
    s.finish();
}

}  // namespace
}  // namespace kx::testkit::window
