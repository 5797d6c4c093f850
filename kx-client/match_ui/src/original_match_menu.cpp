// The match menu in the look of the old game's in-match dialog: the
// "Match menu" button on the match page and, while open, a modal dialog
// over the darkened window with the round victories, the three match
// choices and their confirmation. Everything it keeps is in the shared
// record; the page tells the runtime and plays the sounds it requests.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/round_victory.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::match_ui {

namespace {

constexpr ui::Color32 kFocusBlack = ui::Color32::from_rgb(0, 0, 0);
constexpr float kTitleText = 22.0f;
// Used only until a laid-out size is stored under the "modal-size" id; from then on each frame is
// placed from the stored size.
constexpr ui::Vec2 kOriginalFirstSize{480.0f, 240.0f};
// Applied on both sides, so it adds 24 points to the width and the height when the next frame's
// size is computed.
constexpr float kMenuInset = 12.0f;

struct ChoiceText {
    std::string_view entry;
    std::string_view question;
};
// The position in this table is the choice number kept in pending_choice and tested by allowed(),
// so the rows must stay in the order of those constants. Both views index it directly, without a
// range check.
constexpr std::array<ChoiceText, 3> kChoices{{
    {"Force sudden death", "Start sudden death?"},
    {"Draw game", "End this round as a draw?"},
    {"Quit game", "Quit this match and return to setup?"},
}};

// The dialog's uninterrupted showing: the frame it was last drawn and the
// frame it appeared.
struct OriginalDialogPresence {
    // A showing counts as unbroken while this is the current frame or the one just before it.
    std::uint64_t last_frame = 0;
    std::uint64_t appeared_frame = 0;
};

// Built from a constant, not from the match key, so the presence and size records under this id
// carry over from one match to the next.
ui::Id dialog_id() { return ui::Id::from_pair(kMatchMenuKey, "modal"); }

// Quitting is allowed whatever the match state; a number that is none of the three choices is
// refused.
bool allowed(std::uint8_t choice, bool draw_available, bool sudden_death_available) {
    if (choice == kForceSuddenDeath) return sudden_death_available;
    if (choice == kDrawGame) return draw_available;
    return choice == kQuitGame;
}

// Consumes the key as it counts it, so one press acts once: the Escape that opens the dialog in
// step 4 is gone by the time step 5.7 asks in the same frame.
bool take_escape(const ui::Context& ctx) {
    std::uint32_t presses = 0;
    ctx.with_input([&](ui::InputState& in) { presses = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape); });
    return presses > 0;
}

ui::Response classic_button(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool before = ui.enabled();
    // Combined with the state the parent already has, so a button can be disabled here but never
    // enabled inside a disabled parent. The old value is put back below, or later widgets in the
    // same ui would inherit the change.
    ui.set_enabled(before && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(before);
    frontend::paint_original_focus_frame(ui, r, kFocusBlack, false);
    return r;
}

float original_to_pixels(float v, float ppp, bool up) { return (up ? std::ceil(v * ppp) : std::round(v * ppp)) / ppp; }

// Steps 5.4 and 5.5: the two views inside the dialog's body. Returns the
// confirmed choice (none when nothing was confirmed) and whether "Return
// to match" was pressed.
struct OriginalBodyOutcome {
    std::uint8_t confirmed = kNoChoice;
    bool returned = false;
};

// Requires a pending_choice that is a valid index into kChoices; the caller shows this view only
// while a choice is pending. It reports a confirmation but leaves pending_choice set on "Yes",
// since close_dialog clears it.
OriginalBodyOutcome confirmation_view(ui::Ui& body, MatchMenuState& state) {
    OriginalBodyOutcome out;
    const std::uint8_t choice = state.pending_choice;
    ui::Label(ui::WidgetText(kChoices[choice].question).with_size(kTitleText)).ui(body);
    if (choice == kDrawGame)
        ui::Label(ui::WidgetText(
                      "The round ends without a winner. Living revivo and their inventory are retained in the result."))
            .ui(body);
    ui::UiOptions row_options;
    row_options.id = ui::Id::child_str(body.id(), "confirm-row");
    row_options.layout = ui::UiLayout{false, false};
    ui::Ui row = body.new_child(row_options);
    const ui::Response yes = classic_button(row, "Yes", true);
    const ui::Response no = classic_button(row, "No", true);
    // The row is a separate child, so its extent is reserved in the body by hand: its width, and
    // the distance from the body's cursor down to the row's bottom edge.
    body.reserve({row.min_rect().width(), row.min_rect().max.y - body.cursor().y});
    // One-shot request set when an entry was clicked. Focus starts on "No", so a keyboard
    // activation straight after opening the question does not confirm it.
    if (std::exchange(state.focus_request, false)) no.request_focus();
    const std::uint64_t frame = body.ctx().cumulative_frame_nr();
    // The frame number lets a choice be confirmed at most once per frame, even if the view runs
    // again under the same number.
    if (yes.clicked && state.confirmed_frame != frame) {
        state.confirmed_frame = frame;
        out.confirmed = choice;
    }
    if (no.clicked) {
        // Remembers the entry so that the main view, drawn from the next frame on, can give its
        // button the focus back.
        state.refocus_entry = choice;
        state.pending_choice = kNoChoice;
    }
    return out;
}

OriginalBodyOutcome main_view(ui::Ui& body, MatchMenuState& state, bool draw_available, bool sudden_death_available,
                              const std::optional<std::vector<desktop::RoundVictory>>& series,
                              std::span<const MenuTeamRow> rows, bool& full_window) {
    OriginalBodyOutcome out;
    ui::Label(ui::WidgetText("Match menu").with_size(kTitleText)).ui(body);
    ui::Label(ui::WidgetText("Round victories")).ui(body);
    // No series and an empty series differ: the first shows the explanation, the second shows no
    // lines under the heading.
    if (!series) {
        ui::Label(ui::WidgetText("Round victories are unavailable until the series profile is accepted.")).ui(body);
    } else {
        for (const desktop::RoundVictory& line : *series) {
            std::string name = "Team name unavailable";
            // The search does not stop at the first match, so with duplicate identities the last
            // row's name is shown. A team without a row keeps the placeholder but still shows its
            // wins.
            for (const MenuTeamRow& row : rows)
                if (row.identity == line.team) name = row.name;
            ui::Label(ui::WidgetText(fmt::format("{}: {}", name, line.wins))).ui(body);
        }
    }
    for (std::uint8_t choice = 0; choice < kChoices.size(); ++choice) {
        const ui::Response r =
            classic_button(body, kChoices[choice].entry, allowed(choice, draw_available, sudden_death_available));
        // The request can be met only once the button exists and has an id, so it is handled
        // inside the loop and then cleared, or the focus would be pulled back every frame.
        if (state.refocus_entry == choice) {
            r.request_focus();
            state.refocus_entry = kNoChoice;
        }
        if (r.clicked) {
            // Only records the choice. The caller picked the view before the body ran, so the
            // question appears in the next frame, when focus_request moves the focus to "No".
            state.pending_choice = choice;
            state.focus_request = true;
        }
    }
    if (!sudden_death_available) ui::Label(ui::WidgetText("Sudden death is unavailable for this match state.")).ui(body);
    if (!draw_available) ui::Label(ui::WidgetText("Draw game is unavailable for this match state.")).ui(body);
    const ui::Response full = ui::Checkbox(full_window, ui::WidgetText(kFullWindowEntry)).ui(body);
    frontend::paint_original_focus_frame(body, full, kFocusBlack, false);
    out.returned = classic_button(body, "Return to match", true).clicked;
    return out;
}

// Moves the focus at once and also leaves return_focus_request set, so that the next call repeats
// it. The caller must store the record afterwards, as this changes only its local copy.
void close_dialog(const ui::Context& ctx, MatchMenuState& state) {
    state.open = false;
    state.return_focus_request = true;
    state.pending_choice = kNoChoice;
    if (state.return_focus_to) ctx.set_focus(*state.return_focus_to);
}

}  // namespace

// Runs once per frame on a local copy of the record, and both return paths store that copy. The
// body reports what was pressed, step 5.7 turns it into a confirmation, a step back or a close,
// and the outcome carries a choice only in the frame it was confirmed.
OriginalMenuOutcome original_match_menu(ui::Ui& ui, std::uint64_t key, bool enabled, bool draw_available,
                                        bool sudden_death_available,
                                        const std::optional<std::vector<desktop::RoundVictory>>& series,
                                        std::span<const MenuTeamRow> rows, bool& full_window) {
    const ui::Context& ctx = ui.ctx();
    OriginalMenuOutcome outcome{key, kNoChoice};

    // Step 1: the record; a halted match keeps it closed.
    MatchMenuState state = match_menu_state(ctx, key);
    if (!enabled) {
        // Drops everything, including a pending choice and unserved requests; the key is then
        // restored so the record still belongs to this match.
        state = MatchMenuState{};
        state.key = key;
    } else if (state.pending_choice != kNoChoice &&
               !allowed(state.pending_choice, draw_available, sudden_death_available)) {
        // The choice became unavailable while its question was showing, so the dialog falls back
        // to the main view before a "Yes" can be drawn for it.
        state.refocus_entry = state.pending_choice;
        state.pending_choice = kNoChoice;
    }

    // Steps 2 and 3: the button, or the world widget in the immersive view.
    bool immersive = false;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { immersive = v.temp_bool(ui::Id::from_text("immersive-match")).value_or(false); });
    std::optional<ui::Response> button;
    // In the immersive view there is no button, so Escape is the only way to open the menu from
    // here.
    if (!immersive) button = classic_button(ui, "Match menu", !state.open && enabled);
    const ui::Id focus_target = button ? button->id : ui::Id::from_text("gameplay-world");
    // Done after the button is drawn. In the frame that closed the dialog the button was still
    // drawn disabled; in this one it can be enabled again.
    if (std::exchange(state.return_focus_request, false)) ctx.set_focus(focus_target);

    // Step 4: opening.
    if (!state.open && enabled) {
        const bool escape = take_escape(ctx);
        if (escape || (button && button->clicked)) {
            // The code carries on below, so the dialog is drawn in the very frame that opened it.
            state.open = true;
            state.return_focus_to = focus_target;
        }
    }
    if (!state.open) {
        store_match_menu_state(ctx, state);
        return outcome;
    }

    // Step 5.1: the darkened window, whose backdrop takes the clicks.
    const ui::Id modal = dialog_id();
    const ui::LayerId layer{ui::Order::Overlay, modal};
    const ui::Rect content = ctx.content_rect();
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    const ui::Id presence_id = ui::Id::child_str(modal, "modal-presence");
    const ui::Id size_id = ui::Id::child_str(modal, "modal-size");
    std::optional<ui::Vec2> stored_size;
    OriginalDialogPresence presence;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        const auto old = v.get_value<OriginalDialogPresence>(presence_id);
        // Drawn in frames 10 and 11, the dialog keeps its first frame, as 10 + 1 >= 11. Drawn next
        // in 13, it counts as newly appeared, as 11 + 1 < 13.
        presence.appeared_frame = old && old->last_frame + 1 >= frame ? old->appeared_frame : frame;
        presence.last_frame = frame;
        v.insert_value(presence_id, presence);
        stored_size = v.get_value<ui::Vec2>(size_id);
    });
    ctx.set_modal_layer(layer);
    ctx.add_shape(layer, content, ui::Shape::rect_filled(content, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    (void)ctx.interact(content, content, ui::Id::child_str(modal, "backdrop"), ui::Sense::clickable(), true, layer, {});

    // Step 5.2: the dialog's place from the size it had last frame.
    const float ppp = ctx.pixels_per_point();
    ui::Vec2 size = stored_size.value_or(kOriginalFirstSize);
    // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
    // upper bound is below the lower one, as it would be in a window narrower than 25 points.
    size.x = std::clamp(size.x, 1.0f, std::max(content.width() - 24.0f, 1.0f));
    size.y = std::clamp(size.y, 1.0f, std::max(content.height() - 24.0f, 1.0f));
    // In a 1000-point window starting at 0, a width of 480 puts the left edge at 500 - 240 = 260.
    const ui::Pos2 corner{original_to_pixels(content.center().x - size.x / 2.0f, ppp, false),
                          original_to_pixels(content.center().y - size.y / 2.0f, ppp, false)};
    const ui::Rect dialog = ui::Rect::from_min_size(corner, size);
    // Both shapes take their slots before the contents are drawn, which keeps them underneath.
    // They are filled in at step 5.6 from the box's style.
    const std::size_t fill_slot = ctx.add_shape(layer, content, ui::Shape::rect_filled(dialog, {}, {}));
    const std::size_t stroke_slot = ctx.add_shape(layer, content, ui::Shape::rect_filled(dialog, {}, {}));

    ui::UiOptions inner;
    inner.id = modal;
    inner.layer = layer;
    // The height runs to the window's lower margin, not to the dialog's edge, so a body that has
    // grown since last frame can lay out fully and be measured.
    inner.max_rect = ui::Rect{corner + ui::Vec2{kMenuInset, kMenuInset},
                              {std::max(corner.x + kMenuInset, dialog.max.x - kMenuInset), content.max.y - 24.0f}};
    ui::Ui box = ui::Ui::create(ctx, modal, inner);
    frontend::frontend_ui::apply_classic_style(box);

    // Steps 5.3 to 5.5: the scrolling body and its view.
    const float body_width = std::clamp(content.width() - 40.0f, 240.0f, 420.0f);
    ui::UiOptions body_options;
    body_options.id = ui::Id::from_text("original-match-menu-body");
    body_options.max_rect = ui::Rect::from_min_size(box.cursor(), {body_width, box.max_rect().height()});
    ui::Ui body_region = box.new_child(body_options);
    ui::ScrollAreaOptions scroll;
    scroll.max_height = std::max(content.height() - 48.0f, 1.0f);
    // Fixed before the body runs, because a click inside it changes pending_choice; step 5.7 must
    // know which view was actually drawn.
    const bool confirming = state.pending_choice != kNoChoice;
    const OriginalBodyOutcome body = ui::ScrollArea(scroll).show(body_region, [&](ui::Ui& b) {
        return confirming ? confirmation_view(b, state)
                          : main_view(b, state, draw_available, sudden_death_available, series, rows, full_window);
    });
    box.reserve({body_region.min_rect().width(), body_region.min_rect().max.y - box.cursor().y});

    // Step 5.6: the frame, and the size the next frame places.
    const ui::Style& style = box.style();
    ctx.set_shape(fill_slot, ui::Shape::rect_filled(dialog, {}, style.panel_fill));
    ctx.set_shape(stroke_slot,
                  ui::Shape::rect_stroke(dialog, {}, style.noninteractive.bg_stroke, ui::StrokeKind::Inside));
    ctx.register_floating_area(layer, dialog);
    const ui::Rect used = box.min_rect();
    // A used width of 420 gives 444 with both insets. The minimums of 80 by 32 keep an almost
    // empty box visible.
    const ui::Vec2 laid_out{original_to_pixels(std::max(used.width() + 2.0f * kMenuInset, 80.0f), ppp, true),
                            original_to_pixels(std::max(used.height() + 2.0f * kMenuInset, 32.0f), ppp, true)};
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(size_id, laid_out); });
    state.dialog_rect = dialog;

    // Step 5.7: Escape, or a press outside after the dialog's first frame.
    bool pressed = false;
    std::optional<ui::Pos2> pointer;
    ctx.with_input([&](ui::InputState& in) {
        pressed = in.button_pressed(ui::PointerButton::Primary);
        pointer = in.pointer;
    });
    const bool inside = pointer && dialog.contains(*pointer);
    // The first frame is excluded because the click on the menu button that opened the dialog can
    // lie outside it and would close it again at once. A press with no known pointer counts as
    // outside.
    const bool outside_press = pressed && !inside && presence.appeared_frame != frame;
    const bool escape = take_escape(ctx);
    bool closed = false;
    // A confirmation wins over an Escape or outside press in the same frame; the Escape has been
    // consumed by then either way.
    if (body.confirmed != kNoChoice) {
        outcome.confirmed = body.confirmed;
    } else if (escape || outside_press) {
        // From the question, Escape or an outside press goes back one level to the main view; only
        // from the main view does it close the dialog.
        if (confirming) {
            state.refocus_entry = state.pending_choice;
            state.pending_choice = kNoChoice;
            state.focus_request = false;
        } else {
            closed = true;
        }
    }

    // Steps 5.8 and 5.9: the marker and the sounds.
    if (inside)
        state.marker = MatchMenuMarker{content, *pointer, modal, layer};
    else
        state.marker.reset();
    // Tested first, so a press and release in one frame that ends the dialog requests the closing
    // sound, not the press sound. Leaving by Escape or an outside press requests neither.
    if (body.returned || body.confirmed != kNoChoice) {
        state.sound_request = true;
        state.sound_effect = kDialogCloseEffect;
    } else if (pressed && inside) {
        state.sound_request = true;
        state.sound_effect = kDialogPressEffect;
    }

    // Step 5.10: closing.
    if (body.returned || body.confirmed != kNoChoice || closed) close_dialog(ctx, state);
    store_match_menu_state(ctx, state);
    return outcome;
}

}  // namespace kx::client::match_ui
