// What every page a windowed road visits must show, read from the screen
// reader's tree of it: no two texts laid over each other, nothing that the
// page shows reaching past the window, and no placeholder caption.
//
// The check reads only the AT-SPI tree, so a text the program draws without
// an accessible object escapes it; the roads catch those where they look for
// a text by what a person reads (a wait fails when the text is drawn but not
// in the tree).
#pragma once

#include <string>
#include <vector>

#include "kx/testkit/window/accessible_tree.hpp"

namespace kx::testkit::window {

// One fault of a page, in words that name the texts and their rectangles.
struct PageFault {
    std::string what;
};

// The faults of the page `tree` shows in a window of `width` × `height`:
// - two shown texts (captions of controls and labels) whose rectangles
//   overlap, unless one lies wholly inside the other (a region's name over
//   the region, a row over its cells, a card over its caption and its own
//   small buttons), or one lies
//   under a dialog (a named region drawn later, or a page the dialog
//   blocks: one of the two takes input and the other does not), or both
//   are world labels of two different kelbos (each kelbo's name and health
//   stand over the kelbo, so kelbos side by side overlap with their labels;
//   a kelbo's label is still checked against the HUD and the controls);
// - a shown object reaching past the window's edges (an object clipped out
//   of view by the region that scrolls it is not shown, and passes);
// - a caption of the form "Label N", the placeholder for a caption the
//   game-data folder lacks.
std::vector<PageFault> page_faults(const AccessibleTree& tree, int width, int height);

}  // namespace kx::testkit::window
