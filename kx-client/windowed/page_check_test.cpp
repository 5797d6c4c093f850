// The page check on small trees: each fault it exists to find, and the
// layouts it must let pass.
#include <gtest/gtest.h>

#include "kx/testkit/window/page_check.hpp"

namespace kx::testkit::window {
namespace {

// Builds small accessibility trees by hand, runs the page check on them as a 640×480 window and
// compares the fault texts with those each case expects. The nodes are siblings at depth 1 unless
// a case says otherwise, and showing unless it is scrolled away. Most of the meaning lies in the
// coordinates, names and order of the nodes, so a changed number can turn a case into another one.
AccessibleNode node(std::string role, std::string name, int x, int y, int w, int h, int depth = 1,
                    bool showing = true) {
    AccessibleNode n;
    n.role = std::move(role);
    n.name = std::move(name);
    n.x = x, n.y = y, n.width = w, n.height = h;
    n.depth = depth;
    n.showing = showing;
    return n;
}

// Works on its own copy and returns it disabled, as a control behind an open dialog is. A disabled
// control under an enabled one is no fault, while two disabled ones can still be reported against
// each other.
AccessibleNode blocked(AccessibleNode n) {
    n.enabled = false;
    return n;
}

// The faults are whole texts in the order the check reports them; an empty list means the layout
// must pass.
struct Case {
    const char* what;
    std::vector<AccessibleNode> nodes;
    std::vector<std::string> faults;
};

// Some limits the cases pin down: Next ends at x 210 and Save starts at 209, so one shared pixel
// passes. Undo ends at 470 + 30 = 500, past the height of 480. The remove button ends at x 253,
// inside a card that ends at 260, while the Library button sticks out of the label it covers and
// is reported.
TEST(PageCheck, FindsOverlapsOverflowAndPlaceholders) {
    // The window itself at depth 0. It covers all the other nodes without that being an overlap.
    const AccessibleNode frame = node("frame", "Tarvold", 0, 0, 640, 480, 0);
    // Names decide as well as places. "Label 744" is a placeholder, but "Labels 3" and "Label 12b"
    // are not. Labels of two different kelbos with their health may overlap; the same label twice,
    // or one without its health, may not. Team rows 1 and 2 overlap but stand 31 pixels apart
    // sideways and pass, while rows 3 and 4 share x 286 and are reported. A "Files dialog" label
    // excuses the overlap only when it comes between the two buttons in the list, not after both.
    const Case cases[] = {
        {"a row of buttons edge to edge",
         {frame, node("push button", "Back", 10, 10, 100, 30), node("push button", "Next", 110, 10, 100, 30),
          node("push button", "Save", 209, 10, 100, 30)},
         {}},
        {"a button over a label",
         {frame, node("label", "Terrain files and tools", 10, 10, 200, 20),
          node("push button", "Back to the Library", 100, 15, 80, 30)},
         {"[label] \"Terrain files and tools\" (10,10 200×20) overlaps [push button] \"Back to the Library\" "
          "(100,15 80×30)"}},
        {"a card's own remove button",
         {frame, node("push button", "Player 1, Human. Select to edit", 10, 10, 250, 70),
          node("push button", "Remove Player 1", 230, 14, 23, 22)},
         {}},
        {"a text inside the object that holds it",
         {frame, node("list item", "Team one", 10, 10, 200, 40), node("label", "Team one", 12, 12, 80, 20, 2)},
         {}},
        {"a row over its cells, a region's name over the region",
         {frame, node("label", "Team table", 0, 0, 400, 200), node("list item", "Add team One", 10, 10, 300, 20),
          node("label", "Team One: Won", 100, 10, 50, 20)},
         {}},
        {"a dialog over the page's texts",
         {frame, node("push button", "Back", 10, 10, 80, 30), node("label", "Files dialog", 50, 0, 300, 200),
          node("push button", "Refresh", 60, 15, 80, 30)},
         {}},
        {"a dialog wholly over a page text, named before its own",
         {frame, blocked(node("push button", "Delete", 60, 15, 80, 30)), node("label", "Files dialog", 50, 0, 300, 200),
          blocked(node("push button", "Remove", 60, 20, 80, 30))},
         {}},
        {"two texts of a table named after them",
         {frame, blocked(node("push button", "Delete", 60, 15, 80, 30)),
          blocked(node("push button", "Remove", 60, 20, 80, 30)), node("label", "Files table", 50, 0, 300, 200)},
         {"[push button] \"Delete\" (60,15 80×30) overlaps [push button] \"Remove\" (60,20 80×30)"}},
        {"a dialog over the page it blocks",
         {frame, blocked(node("push button", "Back", 10, 10, 80, 30)), node("push button", "Refresh", 60, 15, 80, 30)},
         {}},
        {"a button below the window's edge",
         {frame, node("push button", "Undo", 10, 470, 80, 30)},
         {"[push button] \"Undo\" (10,470 80×30) reaches past the 640×480 window"}},
        {"a row scrolled out of its list's view",
         {frame, node("list item", "Replay 9", 10, 900, 200, 30, 1, false)},
         {}},
        {"a placeholder caption",
         {frame, node("push button", "Label 744", 10, 10, 80, 30), node("label", "Labels 3", 10, 50, 80, 20),
          node("label", "Label 12b", 10, 80, 80, 20)},
         {"[push button] \"Label 744\" (10,10 80×30) has a placeholder caption where a word belongs"}},
        {"two kelbos a few pixels apart, with their world labels",
         {frame, node("label", "Team 1: Player 2; kelbo 2: P2 Kelbo 2; health 100", 300, 200, 180, 17),
          node("label", "Team 1: Player 2; kelbo 1: P2 Kelbo 1; health 36", 304, 200, 180, 17),
          node("label", "Team 2: Blue; kelbo 1: Ada; health 80", 310, 205, 120, 17)},
         {}},
        {"a kelbo's label under the HUD, or over its own other line",
         {frame, node("label", "Team 1: Red; kelbo 3: Cy; health 40", 300, 400, 100, 17),
          node("push button", "Fire", 350, 405, 80, 30),
          node("label", "Team 1: Red; kelbo 3: Cy; health 40", 300, 412, 40, 17),
          node("label", "Team 1: Red; kelbo 4 and more", 300, 200, 180, 17),
          node("label", "Team 2: Blue", 310, 205, 80, 17)},
         {"[label] \"Team 1: Red; kelbo 3: Cy; health 40\" (300,400 100×17) overlaps [push button] \"Fire\" (350,405 "
          "80×30)",
          "[label] \"Team 1: Red; kelbo 3: Cy; health 40\" (300,400 100×17) overlaps [label] \"Team 1: Red; kelbo 3: "
          "Cy; health 40\" (300,412 40×17)",
          "[label] \"Team 1: Red; kelbo 4 and more\" (300,200 180×17) overlaps [label] \"Team 2: Blue\" (310,205 "
          "80×17)"}},
        {"the HUD's team rows changing places, stepping aside, and two rows at one place",
         {frame, node("label", "Team 1: Red; health 300", 270, 300, 206, 17),
          node("label", "Team 2: Blue; health 280", 301, 311, 206, 17),
          node("label", "Team 3: Green; health 90", 286, 340, 206, 17),
          node("label", "Team 4: Grey; health 90", 286, 350, 206, 17)},
         {"[label] \"Team 3: Green; health 90\" (286,340 206×17) overlaps [label] \"Team 4: Grey; health 90\" "
          "(286,350 206×17)"}},
        {"an unnamed picture under a text",
         {frame, node("image", "", 0, 0, 640, 480), node("label", "Ready", 10, 10, 80, 20)},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults;
        // The size given here must match the frame's and the one written in the expected texts.
        for (const PageFault& f : page_faults(AccessibleTree{c.nodes}, 640, 480)) faults.push_back(f.what);
        // Compares the whole list, so an extra, missing or reordered fault fails the case, and the
        // remaining cases still run.
        EXPECT_EQ(faults, c.faults) << c.what;
    }
}

}  // namespace
}  // namespace kx::testkit::window
