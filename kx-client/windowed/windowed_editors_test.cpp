// The editors' roads: the built program used in its window as a person
// would, through the session of the match roads. Few cases, each starting
// the program at most twice; later editors extend them.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

// The original setup's option scheme box opened and the folder's scheme
// chosen in it; the sample folder's texts name the box by its string number.
void choose_option_scheme(Session& s, const std::string& file) {
    auto combo = s.wait_named("setup: option scheme box", "Label 101");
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
    ASSERT_TRUE(item) << "the option scheme box lists no " << file;
    s.click(*item);
}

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

// Original Setup with the folder's option scheme → Option editor → the Turn
// time slider taken and set to its least value → Right twice → Undo
// → Apply options → the setup again; the editor reopened shows the applied
// value; one more step, Escape, and the back dialog's "Discard and return"
// leave it standing.
TEST(WindowedEditors, OriginalSchemes) {
    Session s("editors-schemes");
    ASSERT_TRUE(s.start()) << s.failure;
    ASSERT_NO_FATAL_FAILURE(reach_original_hub(s));
    auto quick = s.wait("original hub", "push button", "Quick 1 Player");
    ASSERT_TRUE(quick);
    s.click(*quick);
    ASSERT_TRUE(s.wait("setup", "push button", "Start match", false, kStartLimit));
    ASSERT_NO_FATAL_FAILURE(choose_option_scheme(s, "Revivo.opt"));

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
    s.finish();
}

}  // namespace
}  // namespace kx::testkit::window
