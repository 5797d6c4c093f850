// The workshop's tool cards, the scheme value row with its slider steps,
// and the resets of the editor pages' states.
#include "kx/client/menu/workshop_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_focus_motion.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu/title_screen.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {
namespace {

// Draws the row of four tool cards and reports which one was activated, and draws one scheme
// setting as a slider, choice, toggle or plain text. No setting is stored here: the row shows a
// new value in the same frame and returns it, and the caller has to write it back. The cards are
// laid out first, then take input, then are painted, so the focused one can be painted last. The
// step functions hold the rules for moving a value and do no drawing; the resets put an editor
// page's state back to its defaults.
struct WorkshopTool {
    std::string_view title;
    std::string_view subtitle;
    std::string_view art;
    std::string_view art_focused;
};
// The order matters: workshop_tool_cards returns an index into this table, and
// workshop_screen_host looks up the editor kind with that same index. The layout and the loops
// also count on four entries.
constexpr std::array<WorkshopTool, 4> kTools{{
    {"Terrain", "Draw · Import · Generate", "238", "239"},
    {"Weapons", "Ammo · Delay · Power", "235", "237"},
    {"Options", "Timing · Wind · Crates", "275", "278"},
    {"Voices", "Preview · Import WAV", "257", "258"},
}};

constexpr float kDisabledOpacity = 0.45f;

float art_aspect(const MenuArt& art, std::string_view key) {
    const auto it = art.find(key);
    if (it == art.end() || it->second.size.x <= 0.0f || it->second.size.y <= 0.0f) return 1.0f;
    return it->second.size.y / it->second.size.x;
}
void centred_text(const ui::Painter& painter, std::string_view text, MenuTextStyle style, float cx, float y,
                  float size) {
    const float w = measure_menu_text(painter.ctx(), text, style, size).x;
    paint_menu_text(painter, text, style, cx - 0.5f * w, y, size);
}

void paint_tool_card(MenuFrame& frame, const MenuUi& menu, std::size_t i, ui::Rect rect, bool focused, float f,
                     float e) {
    const WorkshopTool& tool = kTools[i];
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const ui::Rect r = menu_grown_rect(rect, 1.0f + 0.05f * f).translate({0.0f, 2.2f * u * (1.0f - e) - u * f});
    paint_menu_paper_panel(painter, r, 200 + static_cast<std::uint32_t>(i), u, frame.animations.high_contrast);
    if (focused) paint_menu_outline(painter, rounded_rect_points(r.expand(4.0f), 1.3f * u), kTitleRed, 3.0f);
    const float art_w = 0.72f * r.width() * (1.0f + 0.06f * f);
    // The height comes from the unfocused picture even when the focused one is drawn, so the text
    // below does not jump when the pictures are swapped.
    const float art_h = art_w * art_aspect(menu.art, tool.art);
    const float top = r.min.y + 1.1f * u + 0.6f * u;
    paint_menu_art(painter, menu.art, focused ? tool.art_focused : tool.art,
                   {{r.center().x - 0.5f * art_w, top}, {r.center().x + 0.5f * art_w, top + art_h}},
                   ui::Color32{255, 255, 255, 255}, focused ? 4.0f * std::min(f, 1.0f) : 0.0f);
    const MenuTextStyle title = MenuTextStyle::title();
    const float size = fit_menu_text_size(painter.ctx(), tool.title, title, 2.0f * u, r.width() - 2.0f * u);
    const float title_y = top + art_h + 1.3f * u;
    const float th = measure_menu_text(painter.ctx(), tool.title, title, size).y;
    centred_text(painter, tool.title, title, r.center().x, title_y, size);
    centred_text(painter, tool.subtitle, MenuTextStyle::body(kLabelBrown), r.center().x, title_y + th + 0.4f * u,
                 0.8f * u);
}

}  // namespace

// With covered set the cards are still painted but take no input, register no widgets and cannot
// be chosen, as when an editor page lies over them.
std::optional<std::uint8_t> workshop_tool_cards(MenuFrame& frame, ui::Rect page, MenuUi& menu, bool covered) {
    const float u = frame.u;
    const float wc = frame.ui.ctx().content_rect().width();
    const float left = page.min.x + 0.04f * wc;
    const float gap = 0.02f * wc;
    // Margins and gaps are shares of the window's width, not the page's. If both are 1000 wide and
    // start at x = 0, the margins are 40, the gaps 20, and each card is (1000 - 80 - 60) / 4 =
    // 215.
    const float width = (page.max.x - 0.04f * wc - left - 3.0f * gap) / 4.0f;
    std::array<ui::Rect, 4> cards{};
    for (std::size_t i = 0; i < 4; ++i) {
        const float art_h = 0.72f * width * art_aspect(menu.art, kTools[i].art);
        const float h = 1.1f * u + 0.6f * u + 1.4f * u + art_h + 0.7f * u + 2.4f * u + 0.4f * u + 1.6f * u;
        const float x = left + static_cast<float>(i) * (width + gap);
        const float y = page.center().y - 0.5f * h;
        cards[i] = {{x, y}, {x + width, y + h}};
    }
    remember_focus_order(frame, ui::Id::from_text_and_byte("menu-workshop-tool", 0));
    std::optional<std::uint8_t> chosen;
    std::optional<std::size_t> focused;
    for (std::size_t i = 0; i < 4 && !covered; ++i) {
        const ui::Id id = ui::Id::from_text_and_byte("menu-workshop-tool", static_cast<std::uint8_t>(i));
        const MenuInteraction in = menu_interact_focus(frame, id, cards[i], kFocusButton, true);
        register_menu_widget(frame.ui, id, cards[i], ui::WidgetType::Button,
                             fmt::format("{}: {}", kTools[i].title, kTools[i].subtitle), true);
        if (in.focused) focused = i;
        if (in.activated) chosen = static_cast<std::uint8_t>(i);
    }
    bool entering = false;
    for (std::size_t step = 0; step < 4; ++step) {
        std::size_t i = step;
        // Puts the focused card last, so that its grown edges lie over its neighbours: with card 1
        // focused the order is 0, 2, 3, 1.
        if (focused) {
            if (step == 3) i = *focused;
            else if (step >= *focused) i = step + 1;
        }
        const ui::Id id = ui::Id::from_text_and_byte("menu-workshop-tool", static_cast<std::uint8_t>(i));
        const float f = menu_focus_value(frame, id, focused == i);
        // Each card starts 0.05 after the one before it and takes 0.55, so the last settles at
        // 0.70. A card still waiting has a negative raw, which is clamped for drawing but still
        // counts as entering and keeps the repaints coming.
        const float raw = static_cast<float>((frame.time - menu.screen_changed_at - 0.05 * static_cast<double>(i)) / 0.55);
        if (raw < 1.0f && !frame.animations.reduced_motion) entering = true;
        const float e = frame.animations.reduced_motion ? 1.0f : menu_overshoot(std::clamp(raw, 0.0f, 1.0f) - 1.0f);
        paint_tool_card(frame, menu, i, cards[i], focused == i, f, e);
    }
    if (entering) frame.ui.ctx().request_repaint();
    return chosen;
}

// Above a range of 200, picks the first listed size that crosses it in at most 100 moves: 0 to
// 3000 needs 30, so the step is 50. The list must stay ascending for this to work, and ranges
// above 50000 get 1000 whatever their size. The range is taken in 64 bits because the difference
// of two 32-bit limits can overflow.
std::int32_t scheme_slider_step(std::int32_t minimum, std::int32_t maximum) {
    const std::int64_t range = static_cast<std::int64_t>(maximum) - minimum;
    if (range <= 200) return 1;
    const double r = static_cast<double>(range) / 100.0;
    for (const std::int32_t s : {2, 5, 10, 20, 25, 50, 100, 200, 250, 500})
        if (static_cast<double>(s) >= r) return s;
    return 1000;
}

// Moves to the next multiple of the step, counted from zero and not from the minimum: with step
// 50, 120 goes to 150 or 100. A value outside the range is first brought to the limit it passed,
// whichever direction was pressed. Only the sign of direction counts.
std::int32_t step_scheme_slider(std::int32_t minimum, std::int32_t maximum, std::int32_t value, std::int32_t direction) {
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    const std::int64_t step = scheme_slider_step(minimum, maximum);
    const std::int64_t v = value;
    const auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    std::int64_t next = v;
    if (direction < 0) next = step * (-floor_div(-v, step) - 1);  // ceil(v / step) − 1
    else if (direction > 0) next = step * (floor_div(v, step) + 1);
    // A limit that is no multiple of the step can still be reached: from 0 to 1030 the step is 20,
    // so 1020 goes up to 1030 and then back to 1020. At a limit the value comes back unchanged,
    // which scheme_value_row answers with the refusal cue.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, minimum, maximum));
}

// There is no wrap-around: a step past either end gives nothing, as do an empty list and direction
// 0. If the current value is not in the list, stepping forward gives the first option and stepping
// back the last.
std::optional<std::int32_t> step_scheme_choice(const SchemeChoice& choice, std::int32_t direction) {
    if (choice.options.empty() || direction == 0) return std::nullopt;
    const auto it = std::find_if(choice.options.begin(), choice.options.end(),
                                 [&](const SchemeChoice::Option& o) { return o.id == choice.value; });
    if (it == choice.options.end()) return direction < 0 ? choice.options.back().id : choice.options.front().id;
    const auto index = static_cast<std::ptrdiff_t>(it - choice.options.begin()) + (direction < 0 ? -1 : 1);
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(choice.options.size())) return std::nullopt;
    return choice.options[static_cast<std::size_t>(index)].id;
}

// Each kind of control has its own branch and returns from it. For toggles and choices, value is
// filled in only along with changed; a slider fills it in every time.
SchemeValueRow scheme_value_row(MenuFrame& frame, ui::Id id, ui::Rect rect, const SchemeValueControl& control,
                                bool enabled) {
    SchemeValueRow out;
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const float opacity = enabled ? 1.0f : kDisabledOpacity;

    if (const auto* note = std::get_if<SchemeNote>(&control)) {
        menu_imported_value_row(frame, id, rect, note->label, note->text);
        return out;
    }
    if (const auto* absent = std::get_if<SchemeAbsent>(&control)) {
        menu_imported_value_row(frame, id, rect, absent->label, "Not in this scheme");
        return out;
    }
    const bool stepper = std::holds_alternative<SchemeSlider>(control) || std::holds_alternative<SchemeChoice>(control);
    out.response = menu_interact_focus(frame, id, rect, stepper ? kFocusStepper : kFocusButton, enabled);
    const MenuInteraction& in = out.response;
    const float f = menu_focus_value(frame, id, in.focused);

    if (const auto* toggle = std::get_if<SchemeToggle>(&control)) {
        register_menu_toggle(frame.ui, id, rect, ui::WidgetType::Checkbox, toggle->label, enabled, toggle->on);
        const ui::Rect value = menu_compact_row_highlight(painter, rect, toggle->label, enabled, u, f);
        bool on = toggle->on;
        if (in.activated && enabled) {
            on = !on;
            out.changed = true;
            out.value = on ? 1 : 0;
            queue_cue(frame.cues, Cue::Select);
        }
        menu_toggle_switch(frame, ui::Id::child_str(id, "switch"), value, on, enabled, true);
        return out;
    }

    if (const auto* slider = std::get_if<SchemeSlider>(&control)) {
        register_menu_slider(frame.ui, id, rect, fmt::format("{}: {}", slider->label, slider->value_text),
                             slider->value, {slider->minimum, slider->maximum,
                                             static_cast<double>(scheme_slider_step(slider->minimum, slider->maximum))});
        const ui::Rect value = menu_compact_row_highlight(painter, rect, slider->label, enabled, u, f);
        const ui::Rect track{{value.min.x, value.center().y - 0.28f * u},
                             {value.max.x - 6.2f * u, value.center().y + 0.28f * u}};
        std::int32_t v = slider->value;
        if (enabled && in.step != 0) {
            const std::int32_t next = step_scheme_slider(slider->minimum, slider->maximum, v, in.step);
            if (next == v) {
                queue_cue(frame.cues, Cue::Refuse);
            } else {
                v = next;
                out.changed = true;
                queue_cue(frame.cues, Cue::Step);
            }
        }
        bool dragging = false;
        std::optional<ui::Pos2> pointer;
        frame.ui.ctx().with_input([&](ui::InputState& input) {
            dragging = input.button_down(ui::PointerButton::Primary);
            pointer = input.pointer;
        });
        // The 0.6u of slack on each side makes the ends easier to hit. A row too narrow for its
        // value text can leave a track without width, which must be ruled out before the division.
        if (enabled && dragging && pointer && rect.contains(*pointer) && pointer->x >= track.min.x - 0.6f * u &&
            pointer->x <= track.max.x + 0.6f * u && track.width() > 0.0f) {
            const float t = std::clamp((pointer->x - track.min.x) / track.width(), 0.0f, 1.0f);
            // Dragging picks any whole value, not just multiples of the step: from -50 to 150, a
            // quarter along the track is 0. If a key step came in the same frame, the drag wins.
            const auto dragged = static_cast<std::int32_t>(
                slider->minimum + std::llround(t * static_cast<double>(static_cast<std::int64_t>(slider->maximum) -
                                                                        slider->minimum)));
            if (dragged != v) {
                v = dragged;
                out.changed = true;
                queue_cue(frame.cues, Cue::Step);
            }
        }
        out.value = v;
        const double span = std::max<double>(static_cast<double>(static_cast<std::int64_t>(slider->maximum) - slider->minimum), 1.0);
        const float t = static_cast<float>(std::clamp((static_cast<double>(v) - slider->minimum) / span, 0.0, 1.0));
        painter.rect_filled(track, ui::CornerRadius::same(3), with_opacity({58, 26, 8, 60}, opacity));
        painter.rect_filled({track.min, {track.min.x + t * track.width(), track.max.y}}, ui::CornerRadius::same(3),
                            with_opacity(kTitleRed, opacity));
        painter.circle_filled({track.min.x + t * track.width(), track.center().y},
                              0.55f * u * (1.0f + 0.25f * std::min(f, 1.2f)), with_opacity(kDeepRed, opacity));
        // The caller's text was made for the old value, so a changed one is shown as a bare number
        // until the caller supplies new text.
        const std::string text = out.changed ? std::to_string(v) : slider->value_text;
        const MenuTextStyle style = MenuTextStyle::display(with_opacity(kInk, opacity));
        const float size = fit_menu_text_size(painter.ctx(), text, style, 0.95f * u, 5.6f * u);
        const ui::Vec2 m = measure_menu_text(painter.ctx(), text, style, size);
        paint_menu_text(painter, text, style, value.max.x - m.x, value.center().y - 0.5f * m.y, size);
        return out;
    }

    const auto& choice = std::get<SchemeChoice>(control);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::ChoiceDropdown,
                         fmt::format("{}: {}", choice.label, choice.value_text), enabled);
    const ui::Rect value = menu_compact_row_highlight(painter, rect, choice.label, enabled, u, f);
    std::int32_t direction = in.step;
    if (in.pointer != 0 && in.pointer_known) {
        const StepperLayout layout = menu_stepper_layout(painter.ctx(), choice.value_text, u, value);
        const float x = rect.min.x + in.pointer_x * rect.width();
        // A click within 1.2u of the left arrow steps back, and one elsewhere in the row steps
        // forward: with u = 16 and the arrow at x = 300, back is 280.8 to 319.2.
        direction = std::abs(x - layout.left.x) <= 1.2f * u ? -1 : 1;
    } else if (in.activated) {
        direction = 1;
    }
    std::string shown = choice.value_text;
    if (enabled && direction != 0) {
        if (const auto next = step_scheme_choice(choice, direction)) {
            out.changed = true;
            out.value = *next;
            for (const auto& o : choice.options)
                if (o.id == *next) shown = o.text;
            queue_cue(frame.cues, Cue::Step);
        } else {
            queue_cue(frame.cues, Cue::Refuse);
        }
    }
    // The stepper is told a direction only when the value really moved; a refused or disabled step
    // passes 0.
    menu_stepper(frame, ui::Id::child_str(id, "stepper"), value, shown, in.focused, enabled, out.changed ? direction : 0);
    return out;
}

void reset_bank_page_state(BankPageState& state) { state = BankPageState{}; }

void reset_scheme_page(SchemePageState& state, bool named) {
    state = SchemePageState{};
    if (named) state.preset_name = "Default";
}

}  // namespace kx::client::menu
