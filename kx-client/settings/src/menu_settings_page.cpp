// The rows of the settings screen's six tabs. Each row writes straight into
// the shell's live state and saves the record that owns it in the same frame;
// what cannot be saved applies for the run, and the footer says so.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/settings/rebind_row.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::desktop {
namespace {

using menu::MenuFrame;

constexpr ui::Color32 kAccentRed{208, 33, 60, 255};
constexpr ui::Color32 kOkGreen{31, 111, 50, 255};
// The look number that reset_row passes to menu_option_row, to set the resets apart from the
// ordinary buttons, which pass 0.
constexpr std::uint8_t kDangerLook = 5;

// The music and controls tabs write to this one line, so a later message replaces an earlier one
// whichever tab it came from. The view is const, yet the string behind it can be changed.
std::string& status_line(const SettingsScreenView& view) { return view.settings.screen.status; }

// A paragraph at the column's cursor, told to the screen reader as far as
// the card shows it: a long one runs on below the card's edge, where
// nothing of it is drawn.
void said_paragraph(menu::MenuColumn& column, MenuFrame& frame, std::string_view text, ui::Color32 colour,
                    float factor) {
    // The start is kept because drawing the paragraph moves the column's cursor; the difference
    // between the two is the height the text took.
    const float top = column.y;
    menu::menu_column_paragraph(column, frame.ui.painter(), text, colour, frame.u, factor);
    const ui::Rect shown =
        ui::Rect{{column.left, top}, {column.right, column.y}}.intersect(frame.ui.painter().clip_rect());
    // An empty text, or one scrolled or clipped out of sight, gets no node, so the screen reader
    // does not announce what cannot be seen.
    if (text.empty() || shown.width() <= 0.0f || shown.height() <= 0.0f) return;
    frame.ui.ctx().register_widget(ui::Id::from_pair("menu-settings-health", text), shown,
                                   ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(text)));
}

// A section's heading in spaced capitals, read out in its own words.
void heading(menu::MenuColumn& column, MenuFrame& frame, std::string_view text, float above = 0.6f) {
    const float u = frame.u;
    // With the default gap a heading takes 1.9 units of the column: 0.6 above it and 1.3 for the
    // line itself. The cursor is left where the next row begins.
    column.y += above * u;
    menu::paint_menu_caps(frame.ui.painter(), text, menu::kDeepRed, {column.left, column.y + 0.3f * u}, u);
    menu::register_menu_widget(frame.ui, ui::Id::from_pair("menu-settings-heading", text),
                               ui::Rect{{column.left, column.y + 0.2f * u}, {column.right, column.y + 1.2f * u}},
                               ui::WidgetType::Label, text, true);
    column.y += 1.3f * u;
}

// A stepper over a list of values: the step, refused past either end.
std::optional<std::size_t> step_in_list(MenuFrame& frame, std::size_t index, std::size_t count, std::int32_t step) {
    if (step == 0) return std::nullopt;
    // The sum is made in signed 64 bits, so a step of -1 from index 0 gives -1 and is refused; in
    // an unsigned type it would wrap to a huge index. With an empty list every step is refused.
    const std::int64_t next = static_cast<std::int64_t>(index) + step;
    if (next < 0 || next >= static_cast<std::int64_t>(count)) {
        menu::queue_cue(frame.cues, menu::Cue::Refuse);
        return std::nullopt;
    }
    return static_cast<std::size_t>(next);
}

// A button at the right end of the column's next row, with a text left of
// it that the screen reader reads too (as far as the row shows it).
menu::MenuInteraction text_and_button(menu::MenuColumn& column, MenuFrame& frame, std::string_view text,
                                      ui::Color32 colour, ui::Id id, std::string_view button, float width,
                                      std::uint8_t look, bool enabled, std::string_view help) {
    const float u = frame.u;
    const ui::Rect row = column.next_row(u);
    // The text gets what the button and a gap of 0.6 units leave over. In a row 30 units wide with
    // a button of 11, that is 18.4 units. If the button needs the whole row, the room shrinks to
    // zero width and never turns negative.
    const ui::Rect room{row.min, {std::max(row.min.x, row.max.x - width - 0.6f * u), row.max.y}};
    // The clip keeps a text that wraps or runs long from being drawn over the button or the next
    // row.
    menu::paint_menu_paragraph(frame.ui.painter().with_clip_rect(room), text, colour, room.min.x, row.min.y + 0.5f * u,
                               room.width(), 0.85f * u);
    // The text's id is derived from the button's, so each row has two distinct nodes without the
    // caller having to supply a second id.
    if (!text.empty() && room.width() > 0.0f)
        menu::register_menu_widget(frame.ui, ui::Id::with(id, std::string_view("text")), room, ui::WidgetType::Label,
                                   text, true);
    const ui::Rect button_rect{{row.max.x - width, row.min.y}, row.max};
    const menu::MenuInteraction in = menu::menu_option_row(frame, id, button_rect, button, look, enabled);
    menu::menu_row_help(column, frame, id, button_rect, help);
    return in;
}

// ---- tab 1: display ----

std::size_t menu_size_index(std::uint16_t size) {
    // A stored size that is not in the list is shown as the entry at index 1. Nothing is written
    // back by that; the preference changes only once the user steps the row.
    const auto* it = std::find(kMenuSizes.begin(), kMenuSizes.end(), size);
    return it == kMenuSizes.end() ? 1 : static_cast<std::size_t>(it - kMenuSizes.begin());
}

void display_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    const SettingsMenuFields& menu = view.menu;
    // The rows below edit this copy, and a single comparison after them decides whether to save.
    // An untouched frame therefore writes nothing to disk.
    MenuPreferences copy = menu.preferences;
    fullscreen_row(view.rows, frame, column);
    // The fullscreen row changes the preferences themselves and not the copy. Without taking its
    // value over, the assignment further down could put the old setting back.
    copy.fullscreen = menu.preferences.fullscreen;

    {
        const ui::Id id = ui::Id::from_text("menu-settings-menu-size");
        const ui::Rect rect = column.next_row(frame.u);
        const std::size_t index = menu_size_index(copy.size);
        const std::int32_t step =
            menu::menu_labelled_value_row(frame, id, rect, "Menu size", fmt::format("{}%", kMenuSizes[index]), true);
        if (auto next = step_in_list(frame, index, kMenuSizes.size(), step)) {
            copy.size = kMenuSizes[*next];
            // The live scale follows at once, as a factor: 125 percent becomes 1.25. The stored
            // percentage is saved with the record below.
            menu.scale = static_cast<float>(copy.size) / 100.0f;
        }
        menu::menu_row_help(column, frame, id, rect, "Menu size, separate from the battlefield zoom.");
    }
    {
        const ui::Id id = ui::Id::from_text("menu-settings-live");
        const ui::Rect rect = column.next_row(frame.u);
        if (menu::menu_checkbox_row(frame, id, rect, "Live background", copy.live, true)) {
            menu.live_background = copy.live;
        }
        menu::menu_row_help(column, frame, id, rect, "The live battlefield behind the menus.");
    }
    {
        // Without a loaded title face the game lettering cannot be drawn, so the row is disabled
        // and reads "System font" whatever the preference says. The preference itself is left
        // alone.
        const bool lettering = menu.title_face != nullptr;
        const bool game = lettering && copy.titles == TitleFont::Game;
        const ui::Id id = ui::Id::from_text("menu-settings-title-font");
        const ui::Rect rect = column.next_row(frame.u);
        const std::int32_t step = menu::menu_labelled_value_row(frame, id, rect, "Menu titles",
                                                                game ? "Game font" : "System font", lettering);
        if (step != 0 && lettering) {
            // The row behaves like a list of two, with the game font on the left and the system
            // font on the right. A step left from the system font selects the game font; one more
            // step left is refused with a cue, as at the end of any list.
            if (!game && step == -1) {
                copy.titles = TitleFont::Game;
            } else if (game && step == 1) {
                copy.titles = TitleFont::System;
            } else {
                menu::queue_cue(frame.cues, menu::Cue::Refuse);
            }
        }
        menu::menu_row_help(column, frame, id, rect,
                            lettering
                                ? "Titles and buttons in the game's own lettering, or in a font on this computer."
                                : "The game's lettering needs Data/Gfx/Gfx.dir; titles use a font on this computer.");
    }
    // The preferences must be assigned before the save, since the save call is given only the rows
    // view and not the copy.
    if (copy != menu.preferences) {
        menu.preferences = copy;
        save_menu_record_now(view.rows);
    }

    // These rows are drawn after the copy has been written back, so nothing they change in the
    // preferences can be overwritten by it.
    censor_chat_row(view.rows, frame, column);
    battle_framing_row(view.rows, frame, column);

    {
        const ui::Id id = ui::Id::from_text("menu-settings-ui-size");
        const ui::Rect rect = column.next_row(frame.u);
        // The choices depend on the current setting and the scale in effect, so the list is built
        // anew each frame. A setting that is not among them shows as the first entry, which relies
        // on the list holding at least one.
        const std::vector<UiSize> choices = ui_size_choices(view.display.ui, effective_ui_scale(frame.ui.ctx()));
        const auto it = std::find(choices.begin(), choices.end(), view.display.ui);
        const std::size_t index = it == choices.end() ? 0 : static_cast<std::size_t>(it - choices.begin());
        const UiSize shown = choices[index];
        const std::string value = shown.fixed ? fmt::format("{}x", shown.factor) : std::string("Auto");
        const std::int32_t step = menu::menu_labelled_value_row(frame, id, rect, "Original pages size", value, true);
        if (auto next = step_in_list(frame, index, choices.size(), step)) {
            // The battlefield's own size is passed through unchanged, because the call sets both
            // sizes together.
            apply_display_choice(view.rows, frame.ui.ctx(), choices[*next], view.display.world);
        }
        menu::menu_row_help(column, frame, id, rect,
                            "Whole-pixel size of the original game pages and editors. Auto picks the largest that "
                            "fits.");
    }
    {
        const ui::Id id = ui::Id::from_text("menu-settings-classic");
        const ui::Rect rect = column.next_row(frame.u);
        // The box starts unticked in each frame because it works as a one-way switch: ticking it
        // stores the classic choice, turns the modern menus off and saves. The way back is through
        // the classic pages, as the help says.
        bool classic = false;
        if (menu::menu_checkbox_row(frame, id, rect, "Classic menus", classic, true) && classic) {
            menu.preferences.classic = true;
            menu.modern_menus = false;
            save_menu_record_now(view.rows);
        }
        menu::menu_row_help(column, frame, id, rect,
                            "Use the original game's menu pages. Turn \"Modern menus\" on in their Settings, Data and "
                            "controls, to come back.");
    }
}

// ---- tab 2: music ----

enum class IconKind : std::uint8_t { Play, Stop, Up, Down };

// The button is a disc with a radius of 1.2 units around the given centre, while its hit area is
// the square around that disc. The picture has no text, so the name is what the screen reader
// gets.
bool icon_button(MenuFrame& frame, ui::Id id, ui::Pos2 centre, IconKind icon, std::string_view name, bool enabled) {
    const float u = frame.u;
    const float r = 1.2f * u;
    const ui::Rect rect{{centre.x - r, centre.y - r}, {centre.x + r, centre.y + r}};
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusButton, enabled);
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, name, enabled);
    const ui::Painter& painter = frame.ui.painter();
    const bool lit = (in.focused || in.hovered) && enabled;
    // The ring is a larger disc drawn first. The button's disc covers its middle and leaves an
    // edge of 2 points showing.
    if (lit) painter.circle_filled(centre, r + 2.0f, menu::kFocusRingYellow);
    painter.circle_filled(centre, r, enabled ? (lit ? kAccentRed : menu::kDeepRed) : menu::kMutedValue);
    const ui::Stroke ink{0.18f * u, menu::kArrowWhite};
    const float s = 0.45f * u;
    // The arrows are outlines made of three strokes, not filled shapes, so the colour of the disc
    // shows inside them.
    const auto triangle = [&](ui::Pos2 a, ui::Pos2 b, ui::Pos2 c) {
        painter.line_segment(a, b, ink);
        painter.line_segment(b, c, ink);
        painter.line_segment(c, a, ink);
    };
    switch (icon) {
        case IconKind::Play:
            triangle({centre.x - 0.7f * s, centre.y - s}, {centre.x + s, centre.y},
                     {centre.x - 0.7f * s, centre.y + s});
            break;
        case IconKind::Stop:
            painter.rect_filled({{centre.x - s, centre.y - s}, {centre.x + s, centre.y + s}}, {}, menu::kArrowWhite);
            break;
        case IconKind::Up:
            triangle({centre.x - s, centre.y + 0.6f * s}, {centre.x, centre.y - 0.8f * s},
                     {centre.x + s, centre.y + 0.6f * s});
            break;
        case IconKind::Down:
            triangle({centre.x - s, centre.y - 0.6f * s}, {centre.x, centre.y + 0.8f * s},
                     {centre.x + s, centre.y - 0.6f * s});
            break;
    }
    return in.activated;
}

void music_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    const float u = frame.u;
    said_paragraph(column, frame, "Music for battles, in this order.", menu::kInk, 0.95f);
    frontend_cd::CdOrderState& cd = view.cd;
    const std::vector<std::filesystem::path> roots = view.original_data_roots();
    const frontend_cd::CdShell cd_shell{cd, view.frontend_random, roots};
    // Without titles there is nothing to choose from; the notice explains why, and the rest of the
    // tab is left out.
    if (cd.titles.empty()) {
        said_paragraph(column, frame, view.music_notice, menu::kLabelBrown, 0.85f);
        return;
    }
    // Until an order has been chosen there is no editor and only the one button is offered. The
    // function returns here even after the click, so the track list appears with a later frame.
    if (!cd.editor) {
        said_paragraph(column, frame, "No battle music is chosen yet, so battles play none.", menu::kInk, 0.95f);
        const ui::Id id = ui::Id::from_text("menu-settings-music-default");
        const ui::Rect row = column.next_row(u);
        const ui::Rect rect{row.min, {std::min(row.max.x, row.min.x + 16.0f * u), row.max.y}};
        if (menu::menu_option_row(frame, id, rect, "Choose battle music", 0, true).activated) {
            frontend_cd::apply_battle_music_action(cd_shell, status_line(view), frame.cues,
                                                   frontend_cd::BattleMusicAction::Default, 0);
        }
        menu::menu_row_help(column, frame, id, rect, "Every track, in the disc's order.");
        return;
    }
    // A click is only remembered while the rows are drawn and carried out after the loop. The
    // editor is a reference into the state that the action changes, so acting at once could alter
    // the rows under the loop. If several were to fire in one frame, the last one counts.
    std::optional<std::pair<frontend_cd::BattleMusicAction, std::size_t>> action;
    const frontend_cd::Editor& editor = *cd.editor;
    const std::size_t count = std::min(editor.count, frontend_cd::kMaxTitles);
    for (std::size_t i = 0; i < count; ++i) {
        const frontend_cd::CdRow& entry = editor.rows[i];
        // A row whose title index lies past the list is still drawn, with an empty name, so the
        // row numbers keep matching the editor's.
        const std::string name = entry.title_index < cd.titles.size() ? cd.titles[entry.title_index] : std::string();
        // Track numbers start at 3 for the first title, so index 0 is track 3 and index 7 is track
        // 10. The cap at 255 comes before the narrowing to a byte, which would otherwise wrap.
        const auto track = static_cast<std::uint8_t>(std::min<std::size_t>(entry.title_index + 3, 255));
        const ui::Id id = ui::Id::with_number("menu-settings-track", i);
        const ui::Rect row = column.next_row(u);
        // The right end of the row is kept free for three icon buttons of 2.85 units each, 8.55 in
        // all. The checkbox gets the rest.
        const ui::Rect switch_rect{row.min, {row.max.x - 3.0f * 2.85f * u, row.max.y}};
        bool plays = entry.enabled;
        // The changed value of plays is not stored here; the toggle action carries the change out
        // after the loop.
        if (menu::menu_checkbox_row(frame, id, switch_rect, name, plays, true))
            action = {frontend_cd::BattleMusicAction::Toggle, i};
        menu::menu_row_help(column, frame, id, switch_rect, fmt::format("Play this in battles (Track {:02}).", track));

        // Both parts are needed: preview_track says which track, preview_playing whether anything
        // is sounding at all. The result picks the icon, the spoken name, the help and what the
        // click does.
        const bool previewing = view.menu.preview_playing && view.settings.screen.preview_track == track;
        const float cy = row.center().y;
        // The first centre lies 0.45 units of gap and one radius of 1.2 past the checkbox. The
        // third is 5.7 units further, so its edge falls at 1.65 + 5.7 + 1.2 = 8.55, exactly the
        // end of the row.
        const float first = switch_rect.max.x + 0.45f * u + 1.2f * u;
        const ui::Id preview = ui::Id::child_str(id, "preview");
        // A preview leaves the order of the tracks alone, so unlike the other buttons it acts at
        // once.
        if (icon_button(frame, preview, {first, cy}, previewing ? IconKind::Stop : IconKind::Play,
                        previewing ? "Stop preview" : "Preview", true)) {
            if (previewing) {
                stop_track_preview(view.rows);
                view.menu.preview_hold = false;
            } else {
                preview_music_track(view.rows, frame.cues, track);
            }
        }
        menu::menu_row_help(column, frame, preview, switch_rect,
                            previewing ? "Stop the preview." : "Preview this track.");
        const ui::Id up = ui::Id::child_str(id, "up");
        // The first track cannot move up and the last cannot move down; the tests against 0 and
        // count keep the actions inside the list.
        if (icon_button(frame, up, {first + 2.85f * u, cy}, IconKind::Up, "Move up", i > 0))
            action = {frontend_cd::BattleMusicAction::MoveUp, i};
        menu::menu_row_help(column, frame, up, switch_rect, "Play this track earlier.");
        const ui::Id down = ui::Id::child_str(id, "down");
        if (icon_button(frame, down, {first + 5.7f * u, cy}, IconKind::Down, "Move down", i + 1 < count))
            action = {frontend_cd::BattleMusicAction::MoveDown, i};
        menu::menu_row_help(column, frame, down, switch_rect, "Play this track later.");
    }
    {
        const ui::Id id = ui::Id::from_text("menu-settings-shuffle");
        const ui::Rect row = column.next_row(u);
        const ui::Rect rect{row.min, {std::min(row.max.x, row.min.x + 12.0f * u), row.max.y}};
        if (menu::menu_option_row(frame, id, rect, "Shuffle order", 0, true).activated)
            action = {frontend_cd::BattleMusicAction::Shuffle, 0};
        menu::menu_row_help(column, frame, id, rect, "Deal the tracks into a new order.");
    }
    // Past this point the rows are drawn and the editor may change. Its old count is still used
    // below to find the row the track moved to.
    if (!action) return;
    frontend_cd::apply_battle_music_action(cd_shell, status_line(view), frame.cues, action->first, action->second);
    // The focus follows the moved track's button to its new row.
    const auto& [kind, row] = *action;
    // The ids carry the row number, not the track. After row 3 moves up, the focus goes to the
    // "up" button of row 2, so pressing it again moves the same track on.
    if (kind == frontend_cd::BattleMusicAction::MoveUp && row > 0) {
        menu::move_menu_focus(frame.focus,
                              ui::Id::child_str(ui::Id::with_number("menu-settings-track", row - 1), "up"));
    } else if (kind == frontend_cd::BattleMusicAction::MoveDown && row + 1 < count) {
        menu::move_menu_focus(frame.focus,
                              ui::Id::child_str(ui::Id::with_number("menu-settings-track", row + 1), "down"));
    }
}

// ---- tab 3: controls ----

void apply_edited_controls(const SettingsScreenView& view, MenuFrame& frame) {
    // A returned value is the text of a failure and goes to the status line with a refusal cue.
    // Success clears the line, so an old message does not outlive the problem it describes.
    if (auto failure = apply_game_controls(view.controls_shell())) {
        menu::queue_cue(frame.cues, menu::Cue::Refuse);
        status_line(view) = *failure;
    } else {
        status_line(view).clear();
    }
}

// The keyboard focus a capturing cell held goes once the capture has ended;
// an ended capture still names its widget.
void release_capture_hold(const MenuFrame& frame, const ControlsState& controls) {
    const ui::Context& ctx = frame.ui.ctx();
    const std::optional<ui::Id> focus = ctx.focused();
    // The focus is dropped only if one of the two captures holds it; a focus the user has
    // meanwhile moved elsewhere stays.
    if (focus && (*focus == controls.binding.widget || *focus == controls.shortcut.widget)) ctx.set_focus(std::nullopt);
}

// Gameplay keys and classic shortcuts are captured separately, and either one counts as a capture
// in progress.
bool capture_selected(const SettingsScreenView& view) {
    return view.controls.binding.active() || view.controls.shortcut.active();
}

void controls_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    const float u = frame.u;
    ControlsState& controls = view.controls;
    // The flag was set at the end of an earlier frame, so a set flag without a capture now means
    // that the capture ended in between. This has to come before the rows are drawn, so that they
    // show the outcome.
    if (view.menu.binding_capture_active && !capture_selected(view)) {
        view.menu.binding_capture_active = false;
        release_capture_hold(frame, controls);
        // The draft tells how the capture ended. If it still equals the applied set, nothing was
        // bound and the notice says why; if it differs, the new binding is passed on to be
        // applied.
        if (controls.draft == controls.applied) {
            // A cancel, a refusal or "Shortcuts take one key.": what the
            // controls pass or the row said.
            menu::queue_cue(frame.cues, menu::Cue::Back);
            status_line(view) = controls.input.notice;
        } else {
            menu::queue_cue(frame.cues, menu::Cue::Select);
            menu::apply_rebind_edit(view.controls_shell(), frame.cues, status_line(view));
        }
    }
    // Taken after the block above, so the presets are available again in the same frame in which a
    // capture is found to have ended.
    const bool capturing = capture_selected(view);
    {
        const ui::Rect row = column.next_row(u);
        // Each button gives up 0.8 units, which leaves a gap of 1.6 between them. In a row of 40
        // units both are 19.2 wide, and the second starts at 20.8 and ends at the row's edge.
        const float half = (row.width()) / 2.0f - 0.8f * u;
        const std::array<std::string_view, 2> labels{"Modern controls", "Classic controls"};
        const std::array<std::string_view, 2> helps{
            "The classic keys plus WASD; the mouse aims, fires, picks revivo and moves the camera.",
            "Exactly the original game's keys, shortcuts and mouse."};
        for (std::uint8_t i = 0; i < 2; ++i) {
            const float x = row.min.x + static_cast<float>(i) * (half + 1.6f * u);
            const ui::Rect rect{{x, row.min.y}, {x + half, row.max.y}};
            const ui::Id id = ui::Id::from_text_and_byte("menu-settings-preset", i);
            // The set in force is the raised button and reads as selected;
            // the other is flat, so the two never look alike.
            const bool in_force = controls.applied == (i == 0 ? modern_game_controls() : classic_game_controls());
            const std::uint8_t look = in_force ? 0 : 2;
            const bool activated = menu::menu_option_row(frame, id, rect, labels[i], look, !capturing).activated;
            frame.ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) { n.selected = in_force; });
            if (activated) {
                // Open captures are ended before the draft is replaced, so that a key pressed next
                // does not land in the freshly chosen set.
                controls.end_captures();
                controls.draft = i == 0 ? modern_game_controls() : classic_game_controls();
                apply_edited_controls(view, frame);
            }
            menu::menu_row_help(column, frame, id, rect, helps[i]);
        }
    }
    struct Flag {
        std::string_view label;
        std::string_view id;
        // The pointer to member lets one loop read and write three different switches of the
        // draft. A further switch needs only an entry in the table below.
        std::uint8_t GameControls::*field;
        std::string_view help;
    };
    const std::array<Flag, 3> flags{{
        {"Mouse aims", "menu-settings-mouse-aim", &GameControls::mouse_aims,
         "The crosshair follows the pointer. The arrow keys still aim."},
        {"Wheel selects kelbo", "menu-settings-wheel-kelbo", &GameControls::wheel_selects,
         "Each wheel notch over the battlefield selects the next kelbo, when the rules allow it."},
        {"Edge scrolling", "menu-settings-edge-pan", &GameControls::edge_pan,
         "Rest the pointer at a screen edge to move the camera. Dragging no longer pans."},
    }};
    for (const Flag& f : flags) {
        const ui::Id id = ui::Id::from_text(f.id);
        const ui::Rect rect = column.next_row(u);
        bool on = controls.draft.*f.field != 0;
        if (menu::menu_checkbox_row(frame, id, rect, f.label, on, true)) {
            // The switches are kept as bytes, so the bool is turned into 1 or 0. The whole draft
            // is then applied, not just this field.
            controls.draft.*f.field = on ? 1 : 0;
            apply_edited_controls(view, frame);
        }
        menu::menu_row_help(column, frame, id, rect, f.help);
    }
    {
        const std::array<std::string_view, 5> heads{"Action", "Keyboard", "Second key", "Mouse", "Controller"};
        const float w = column.right - column.left;
        // The columns start at these fractions of the width: at 50 units, "Keyboard" begins at 18
        // and "Mouse" at 34. The actions get the widest column.
        const std::array<float, 5> at{0.0f, 0.36f, 0.52f, 0.68f, 0.84f};
        for (std::size_t i = 0; i < heads.size(); ++i) {
            menu::paint_menu_caps(frame.ui.painter(), heads[i], menu::kDeepRed, {column.left + at[i] * w, column.y}, u);
            // A heading's node reaches up to the start of the next column, and the last one up to
            // the edge of the page.
            const float right = i + 1 < heads.size() ? column.left + at[i + 1] * w : column.right;
            menu::register_menu_widget(frame.ui, ui::Id::from_pair("menu-settings-column", heads[i]),
                                       ui::Rect{{column.left + at[i] * w, column.y}, {right, column.y + u}},
                                       ui::WidgetType::Label, heads[i], true);
        }
        column.y += 1.3f * u;
    }
    // The navigation pointer may be null, in which case there is no clear request. It is read once
    // before the rows, so the action and shortcut rows work from the same press.
    bool clear = frame.focus.navigation != nullptr && frame.focus.navigation->actions[menu::kActionX] != 0;
    // A row names the focused cell's hint (or its capture prompt) through
    // the frame's hint; the footer shows it as the row's help.
    auto row_help = [&](ui::Rect rect) {
        // The first hint of the frame becomes the column's help, unless a row above has already
        // set one. The hint is emptied in either case, or the next row would take it for its own.
        if (frame.hint.empty()) return;
        if (!column.help_set) {
            column.help = frame.hint;
            column.help_rect = rect;
            column.help_set = true;
        }
        frame.hint.clear();
    };
    for (std::uint8_t a = 0; a < kGameplayControlCount; ++a) {
        const ui::Rect rect = column.next_row(u);
        // The flag passed along is the one from earlier frames; it is updated only after the last
        // row, so each row of this frame sees the same value.
        menu::draw_rebind_row(view.controls_shell(), frame, rect, menu::BindingSet::Action, a, binding_label(a),
                              status_line(view), clear, view.menu.binding_capture_active);
        row_help(rect);
    }
    heading(column, frame, "Classic shortcuts");
    // The loop stops one short of kShortcutCount, so the shortcut with the highest index gets no
    // row. Widening s first makes the sum in std::size_t.
    for (std::uint8_t s = 0; std::size_t{s} + 1 < kShortcutCount; ++s) {
        const ui::Rect rect = column.next_row(u);
        const std::string label = shortcut_label(s);
        menu::draw_rebind_row(view.controls_shell(), frame, rect, menu::BindingSet::Shortcut, s, label,
                              status_line(view), clear, view.menu.binding_capture_active);
        row_help(rect);
    }
    said_paragraph(column, frame,
                   "The stick also walks and aims. Double-tap vertical jump for a backflip. Escape and Tab stay with "
                   "the menus.",
                   menu::kLabelBrown, 0.8f);
    // Set at the end because one of the rows above may have started a capture in this very frame.
    // The check at the top of the tab relies on it to notice the end of that capture.
    if (capture_selected(view)) view.menu.binding_capture_active = true;
}

// ---- tab 4: accessibility ----

bool rumble_available(const SettingsScreenView& view) {
    // No controller reports its rumble support yet: a connected one counts.
    const auto& slots = view.frontend.controllers;
    // Without a controller list the answer is no. Otherwise one slot with a state other than 0 is
    // enough.
    return slots && std::any_of(slots->begin(), slots->end(), [](const auto& s) { return s.state != 0; });
}

void accessibility_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    ComfortChoices choices = view.comfort;
    // The scale is rounded, not cut off, to a whole percentage and held between 100 and 200: 1.25
    // becomes 125, and 2.5 becomes 200. The clamp comes before the narrowing to 16 bits.
    choices.text = static_cast<std::uint16_t>(std::clamp<long>(std::lround(view.text_scale * 100.0f), 100, 200));
    static constexpr std::array<std::uint8_t, 6> kOrder{0, 1, 2, 3, 4, 5};
    comfort_rows(frame, column, choices, kOrder, kOrder.size());
    {
        const ui::Id id = ui::Id::from_text("menu-settings-text-size");
        const ui::Rect rect = column.next_row(frame.u);
        const auto* it = std::find(kTextSizes.begin(), kTextSizes.end(), choices.text);
        // A percentage that is not in the list is shown as the first entry, but choices.text keeps
        // its value until the user takes a step.
        const std::size_t index = it == kTextSizes.end() ? 0 : static_cast<std::size_t>(it - kTextSizes.begin());
        const std::int32_t step =
            menu::menu_labelled_value_row(frame, id, rect, "Text size", fmt::format("{}%", kTextSizes[index]), true);
        if (auto next = step_in_list(frame, index, kTextSizes.size(), step)) choices.text = kTextSizes[*next];
        menu::menu_row_help(column, frame, id, rect, "Enlarges the plain text of the editors and diagnostics.");
    }
    {
        const ui::Id id = ui::Id::from_text("menu-settings-rumble");
        const ui::Rect rect = column.next_row(frame.u);
        const bool available = rumble_available(view);
        bool value = view.menu.preferences.rumble;
        if (menu::menu_checkbox_row(frame, id, rect, "Rumble", value, available) && available) {
            // The preference is what gets saved, while the second field is the value in effect for
            // this run. Both are set so that the change works at once.
            view.menu.preferences.rumble = value;
            view.menu.rumble = value;
            save_menu_record_now(view.rows);
        }
        // A disabled row reports no change, so a press on it is detected here by hand to explain
        // why nothing happens. With a dialog open this is skipped, so a press meant for the dialog
        // does not raise the notice.
        if (!available && !frame.modal_open) {
            bool pressed = frame.focus.current == id && frame.focus.activate;
            frame.ui.ctx().with_input([&](ui::InputState& in) {
                // Either the activate input on the focused row or a primary click inside its
                // rectangle counts. The pointer may be absent, so it is tested before its position
                // is used.
                pressed = pressed ||
                          (in.button_pressed(ui::PointerButton::Primary) && in.pointer && rect.contains(*in.pointer));
            });
            if (pressed) menu::show_menu_notice(frame, "Rumble", "No connected controller supports rumble.");
        }
        menu::menu_row_help(column, frame, id, rect,
                            "Rumble on navigation, changes and explosions. Needs a controller that can rumble.");
    }
    // This runs in every frame, changed or not. The choices start from the current settings, so an
    // untouched frame hands back the values it was given, apart from the rounding of the text
    // size.
    apply_comfort_choices(view.rows, choices);
}

// ---- tab 5: game data ----

bool data_job_running(const SettingsScreenView& view) { return view.data_job_running; }
bool match_running(const SettingsScreenView& view) { return view.match_running(); }

std::string_view problem_text(const source::data_health::FileProblem& problem) {
    // The text follows the position of the alternative in the variant. Reordering the alternatives
    // would still compile but would give the wrong words.
    switch (problem.index()) {
        case 0: return "Missing";
        case 1: return "Unreadable";
        default: return "Damaged";
    }
}

// A line of the folder's health, also read out by the screen reader.
void health_line(menu::MenuColumn& column, MenuFrame& frame, const std::string& text, ui::Color32 colour) {
    said_paragraph(column, frame, text, colour, 0.85f);
}

// The button erases nothing by itself: it notes the kind of reset in pending_reset and plays a
// cue. It is disabled during a data job and during a match, when the data to be reset may be in
// use.
void reset_row(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column, std::string_view label,
               std::string_view button, std::string_view help, SettingsReset kind) {
    const bool enabled = !data_job_running(view) && !match_running(view);
    const ui::Id id = ui::Id::from_pair("menu-settings-reset", label);
    if (text_and_button(column, frame, label, menu::kInk, id, button, 11.0f * frame.u, kDangerLook, enabled, help)
            .activated) {
        menu::queue_cue(frame.cues, menu::Cue::Quit);
        view.settings.screen.pending_reset = static_cast<std::uint8_t>(kind);
    }
}

void game_data_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    heading(column, frame, "Game data folder");
    {
        const std::string line = view.data_folder
                                     ? fmt::format("{} · {} files", view.data_folder->string(), view.data_file_count)
                                     : std::string("No folder chosen");
        const ui::Id id = ui::Id::from_text("menu-settings-locate");
        // A running job or an open folder pick disables the button, so a second prompt cannot be
        // started on top of the first.
        if (text_and_button(column, frame, line, menu::kInk, id, "Locate game…", 11.0f * u, 0,
                            !data_job_running(view) && !view.folder_pick_pending,
                            "Choose your Davove 2 folder to supply the game data. No original executable is required "
                            "or run.")
                .activated)
            view.prompt_data_folder(frame.ui.ctx());
    }
    if (view.data_notice.empty())
        menu::menu_column_paragraph(column, painter, view.data_notice, menu::kLabelBrown, u, 0.85f);
    else
        health_line(column, frame, view.data_notice, menu::kLabelBrown);
    // Without a check result the file lines are left out entirely, so no file is called OK before
    // it has been looked at.
    if (view.data_health) {
        const source::DataHealth& health = *view.data_health;
        // These three files get a line even when nothing is wrong with them; the loop further down
        // adds other files only when they hold damage.
        for (std::string_view file : {"Data/Gfx/Gfx.dir", "Data/land.dat", "Weapons/Revivo.wep"}) {
            const auto& problems = health.problems;
            const auto it =
                std::find_if(problems.begin(), problems.end(), [&](const auto& p) { return p.first == file; });
            // A file the check passed can still hold a member its reader refused later.
            const std::string_view state = it != problems.end() ? problem_text(it->second)
                                           : source::data_health::file_is_damaged(health, file) ? "Damaged"
                                                                                                : "OK";
            health_line(column, frame, fmt::format("{} — {}", file, state), state == "OK" ? kOkGreen : menu::kDeepRed);
        }
        for (const std::string& file : source::data_health::files_with_damaged_members(health)) {
            // The three files already have their line above, so they are skipped here and no file
            // is listed twice.
            if (file == "Data/Gfx/Gfx.dir" || file == "Data/land.dat" || file == "Weapons/Revivo.wep") continue;
            health_line(column, frame, fmt::format("{} — Damaged", file), menu::kDeepRed);
        }
    }
    heading(column, frame, "Original menu artwork");
    {
        const std::string text = view.artwork_notice.empty()
                                     ? std::string("Choose your original game-data folder to import its menu artwork.")
                                     : view.artwork_notice;
        const ui::Id id = ui::Id::from_text("menu-settings-artwork");
        // The import reads from the chosen folder, so it needs one, and it waits for any other
        // data job to finish.
        const bool enabled = !data_job_running(view) && view.data_directory != nullptr;
        if (text_and_button(column, frame, text, menu::kLabelBrown, id, "Import again", 11.0f * u, 0, enabled,
                            "Imports stay in your user settings folder and work without the original program.")
                .activated) {
            // The mark of an earlier attempt is cleared before the new import starts, so that the
            // new one counts as a fresh attempt.
            view.settings.artwork_attempted = false;
            start_menu_artwork_import(view.data);
        }
    }
    heading(column, frame, "Controller");
    {
        const ui::Id id = ui::Id::from_text("menu-settings-controller");
        if (text_and_button(column, frame, view.controller_notice, menu::kLabelBrown, id, "Look again", 11.0f * u, 0,
                            true, "Reconnects controller input, for a pad plugged in after launch.")
                .activated) {
            // Gameplay input is released before the reopening is requested, so nothing held on the
            // controller at that moment stays pressed in the game.
            release_gameplay_input(view.controls_shell());
            view.controls.reopen_requested = true;
            frame.ui.ctx().request_repaint();
        }
    }
    heading(column, frame, "Updates");
    {
        const ui::Id id = ui::Id::from_text("menu-settings-updates");
        const ui::Rect rect = column.next_row(u);
        bool value = view.menu.preferences.updates;
        if (menu::menu_checkbox_row(frame, id, rect, "Check for updates", value, true)) {
            view.menu.preferences.updates = value;
            save_menu_record_now(view.rows);
        }
        menu::menu_row_help(column, frame, id, rect, "Looks for a newer Tarvold on GitHub each time the game starts.");
        // While a check is under way the button is disabled, so a second check cannot be started
        // beside it. The status text next to it stays visible.
        const bool busy = view.update_busy();
        const ui::Id check = ui::Id::from_text("menu-settings-update-check");
        const std::string status = view.update_status_line();
        // The check's outcome is the row's text, read out by the screen reader too.
        const bool pressed =
            text_and_button(column, frame, status, menu::kLabelBrown, check, "Check now", 11.0f * u, 0, !busy,
                            "Looks for a newer release now. Home shows an Update button when one is out.")
                .activated;
        if (pressed) {
            view.check_updates(frame.ui.ctx());
            view.menu.update_check_started = true;
        }
    }
    heading(column, frame, "Reset");
    reset_row(view, frame, column, "Mission progress", "Reset progress",
              "Forgets every mission win; each tier starts again from its first mission.", SettingsReset::Progress);
    reset_row(view, frame, column, "Settings", "Reset settings",
              "Returns audio, music, display, controls, accessibility and menu choices to their defaults.",
              SettingsReset::Settings);
    reset_row(view, frame, column, "All saved data", "Erase everything",
              "Erases settings, mission progress and your saved teams, schemes, terrain and sound banks.",
              SettingsReset::Erase);
}

void audio_tab(const SettingsScreenView& view, MenuFrame& frame, menu::MenuColumn& column) {
    // The audio page works with a column type of its own, so the edges and the cursor are copied
    // in and the cursor is copied back afterwards. Without that the next row would be drawn over
    // the audio rows.
    desktop::MenuColumn rows{column.left, column.right, column.y};
    const std::string hint_before = frame.hint;
    // The hint is emptied first, so that any hint found after the call is known to come from the
    // audio rows. If they leave none, the earlier one is put back at the end.
    frame.hint.clear();
    audio_settings_page(view, frame, rows, frame.u);
    column.y = rows.top;
    // The audio rows name their help through the frame's hint.
    if (!frame.hint.empty() && !column.help_set) {
        column.help = frame.hint;
        column.help_set = true;
    }
    if (frame.hint.empty()) frame.hint = hint_before;
}

}  // namespace

void menu_settings_page(std::uint8_t tab, const SettingsScreenView& view, menu::MenuFrame& frame,
                        menu::MenuColumn& column) {
    // Any number above 4 shows the game data tab, so an unexpected tab value still draws a page.
    switch (tab) {
        case 0: audio_tab(view, frame, column); break;
        case 1: display_tab(view, frame, column); break;
        case 2: music_tab(view, frame, column); break;
        case 3: controls_tab(view, frame, column); break;
        case 4: accessibility_tab(view, frame, column); break;
        default: game_data_tab(view, frame, column); break;
    }
}

}  // namespace kx::client::desktop
