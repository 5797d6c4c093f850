// The descriptions panel that shows a match's committed events to players
// who cannot hear the match.
#pragma once

#include "kx/client/match_runtime/match_events.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::match_ui {

// The committed descriptions panel: the latest notice and the latest sound
// caption, announced to the screen reader, each with its collapsible list
// of the recent ones. Its only lasting effect is the two open flags.
void draw_committed_descriptions(const CommittedDescriptionLog& log, ui::Ui& ui);

}  // namespace kx::client::match_ui
