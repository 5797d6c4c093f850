// The recurring pieces of modern pages: the prompt bar, the timed notice, the
// value stepper, the detail row, the titled panel, the chat log, the nation
// badge, the Enter test and the slot through which a worker publishes its phase.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kx/base/poison_mutex.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class InputState;
class Ui;
}  // namespace kx::ui

namespace kx::client::menu {

inline constexpr std::uint8_t kNoPrompt = 255;
// The cue a stepper's step queues.
inline constexpr std::uint8_t kCueStep = 4;

// Paints the prompts right-aligned in the bar; the kind of the prompt clicked
// this frame (the leftmost wins), or kNoPrompt.
std::uint8_t paint_menu_prompt(MenuFrame& frame, ui::Rect bar, std::span<const Prompt> prompts);

void show_menu_notice(double now, std::optional<MenuNotice>& slot, std::string title, std::string detail);
inline void show_menu_notice(MenuFrame& frame, std::string title, std::string detail) {
    show_menu_notice(frame.time, frame.notice, std::move(title), std::move(detail));
}
// Shows why an action was refused and sounds the refusal.
void refuse_with_notice(MenuFrame& frame, std::string_view title, std::string_view detail);
// Paints the frame's notice while it is current (1.8 s), then clears it.
void paint_menu_timed_text(MenuFrame& frame, ui::Rect rect);
// Where a page's notice goes: across the bar's width, ending at the prompt
// bar's top and tall enough that the title at its largest and the detail
// line below it stay clear of the prompts' key hints.
ui::Rect menu_notice_rect(ui::Rect bar, float u);

// −1, 0 or +1; the caller changes the value.
std::int32_t menu_value_stepper(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                                std::string_view value, bool enabled);
void paint_menu_detail_row(ui::Ui& ui, ui::Rect rect, std::string_view label, std::string_view value, float u);
// Paints a text of the page that is no control (a caption, a note) and gives
// it a label node over what shows of it, so a screen reader reads what the
// eye sees. Gives the painted size.
ui::Vec2 paint_heard_menu_text(ui::Ui& ui, ui::Id id, std::string_view text, MenuTextStyle style, float x, float y,
                               float size);
// The same for a caption in spaced capitals (`paint_menu_caps`), read in its
// plain words.
void paint_heard_menu_caps(ui::Ui& ui, ui::Id id, std::string_view caption, ui::Color32 color, ui::Pos2 pos, float u);
// The same for a wrapped paragraph (`paint_menu_paragraph`); gives its height.
float paint_heard_menu_paragraph(ui::Ui& ui, ui::Id id, std::string_view text, ui::Color32 color, float x, float y,
                                 float wrap_width, float size);
// Returns the content rectangle under the title.
ui::Rect paint_menu_titled_panel(ui::Ui& ui, ui::Rect rect, std::string_view title, float u);

struct ChatLine {
    std::uint8_t kind = 0;  // 0 chat, 1 join, 2 warning, 3 system, 4 faded
    std::string text;
};
ui::Color32 chat_line_color(std::uint8_t kind);
// The log's newest lines that fit, or the placeholder while there are none.
// Each line is read as a line of text where it shows; the older lines that
// no longer fit stay in the tree, off screen, so the whole log is heard.
void paint_chat_log(ui::Ui& ui, ui::Id id, ui::Rect rect, std::span<const ChatLine> lines, std::string_view placeholder,
                    float u);

// Nations 1 through 49; any other number paints nothing.
void paint_nation_badge(MenuFrame& frame, ui::Rect rect, int nation);

bool enter_pressed_this_frame(const ui::Ui& ui, bool enabled);

// Replaces the shared phase unless an earlier holder poisoned the lock, in
// which case the phase that stood then is kept.
template <class Phase>
void store_locked(base::PoisonMutex<Phase>& shared, Phase phase) {
    if (auto guard = shared.lock()) **guard = std::move(phase);
}

}  // namespace kx::client::menu
