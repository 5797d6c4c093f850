// The chat transcript: the box, the wrapped coloured lines and the bar.
#include "kx/client/multiplayer_pages/chat_transcript.hpp"

#include <algorithm>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_scroll_box.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::multiplayer_pages {

namespace transcript_parts {
// Draws chat lines as wrapped, coloured labels inside a white bevelled box that scrolls. Both
// overloads of the public function go through one template, which paints the box, opens the scroll
// box over the same rectangle and adds a label per line in the order given. The lines stay the
// caller's and are read during the call; nothing is stored here between frames.
constexpr std::uint8_t kWrap = 2;
}  // namespace transcript_parts

// Works on the plain number of the kind, so a value without a case still gets a colour: 3 gives
// blue, while 0 or 9 falls through to black.
ui::Color32 chat_line_colour(std::uint8_t kind) {
    switch (kind) {
        case 1: return ui::Color32::from_rgb(0, 128, 0);
        case 2: return ui::Color32::from_rgb(144, 112, 0);
        case 3: return ui::Color32::from_rgb(0, 0, 192);
        case 4: return ui::Color32::from_rgb(96, 96, 96);
        default: return ui::Color32::from_rgb(0, 0, 0);
    }
}

namespace transcript_parts {

// The transcript over any range of lines, `line` giving each one.
template <class Lines, class Line>
void draw_transcript(ui::Ui& ui, ui::Rect rect, const Lines& lines, Line line_of) {
    // The bevel has to come first, since the text is painted over it.
    frontend::paint_classic_bevel(ui.painter(), rect, true, ui::Color32::from_rgb(255, 255, 255));
    frontend::classic_scroll_box(ui, rect, "multiplayer-chat", [&](ui::Ui& content) {
        for (const auto& entry : lines) {
            // The accessor hands back a reference, so one loop serves lines held by value and
            // lines held by pointer without copying either.
            const network_chat::ChatLine& line = line_of(entry);
            ui::Label label(
                ui::WidgetText(line.classic).with_colour(chat_line_colour(static_cast<std::uint8_t>(line.kind))));
            label.wrap_mode = kWrap;
            (void)std::move(label).ui(content);
        }
    });
}

}  // namespace transcript_parts

void chat_transcript(ui::Ui& ui, ui::Rect rect, std::span<const network_chat::ChatLine> lines) {
    transcript_parts::draw_transcript(ui, rect, lines,
                                      [](const network_chat::ChatLine& l) -> const auto& { return l; });
}

// Pointers are followed without a test: none may be null, and the lines must live until the call
// returns.
void chat_transcript(ui::Ui& ui, ui::Rect rect, std::span<const network_chat::ChatLine* const> lines) {
    transcript_parts::draw_transcript(
        ui, rect, lines, [](const network_chat::ChatLine* l) -> const network_chat::ChatLine& { return *l; });
}

}  // namespace kx::client::multiplayer_pages
