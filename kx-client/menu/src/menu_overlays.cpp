// The five overlays: each raises the focus layer over the page beneath it,
// paints its titled card and answers its buttons with requests.
#include "kx/client/menu/menu_overlays.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {
namespace {

using Kind = desktop::UpdateStatus::Kind;

// Named in the dialog's texts as the version in place, for an update that is offered, installing
// or failed.
constexpr std::string_view kCurrentVersion = "0.2.3";

// A button 9u wide and 3u high, placed by its centre and bottom edge. Pairs set at cx - 5u and cx
// + 5u therefore stand 1u apart.
ui::Rect button_at(float cx, float bottom, float u) {
    return {{cx - 4.5f * u, bottom - 3.0f * u}, {cx + 4.5f * u, bottom}};
}

// Only the overlay's own controls take focus while it is open.
// A line or a paragraph of a card, read out by the screen reader too; each
// answers its height.
float spoken_line(MenuFrame& frame, std::string_view id, std::string_view text, float x, float y, float size) {
    // Painted first, because the painted size is the rect the screen reader's label needs.
    const ui::Vec2 s = paint_menu_text(frame.ui.painter(), text, MenuTextStyle::display(kInk), x, y, size);
    register_menu_widget(frame.ui, ui::Id::from_text(id), ui::Rect::from_min_size({x, y}, s), ui::WidgetType::Label,
                         text, true);
    return s.y;
}
float spoken_paragraph(MenuFrame& frame, std::string_view id, std::string_view text, float x, float y, float width,
                       float size) {
    // The width is given and the height follows from the wrapping, so callers stack the next item
    // by the height returned.
    const float h = paint_menu_paragraph(frame.ui.painter(), text, kInk, x, y, width, size);
    register_menu_widget(frame.ui, ui::Id::from_text(id), {{x, y}, {x + width, y + h}}, ui::WidgetType::Label, text,
                         true);
    return h;
}

// Lifts the focus order for what is drawn next and makes modal_next at least as high. Each call
// needs a matching lower_layer.
void raise_layer(MenuFrame& frame) {
    frame.focus.order += 1;
    frame.focus.modal_next = std::max(frame.focus.modal_next, frame.focus.order);
}
// Only the order goes back down; modal_next keeps the raised value after the overlay is drawn. The
// test stops the order from going below zero.
void lower_layer(MenuFrame& frame) {
    if (frame.focus.order > 0) frame.focus.order -= 1;
}

void quit_confirmation(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Rect c = paint_menu_title_card(frame, screen, {34.0f * u, 22.0f * u}, "Leaving so soon?", std::nullopt,
                                             menu.screen_changed_at);
    const ui::Id stay = ui::Id::from_text("menu-quit-stay");
    const ui::Id go = ui::Id::from_text("menu-quit-go");
    // Read before the rows are drawn, so the picture follows the focus as it stood when this card
    // began.
    const bool go_focused = frame.focus.current && *frame.focus.current == go;
    const ui::Painter& painter = frame.ui.painter();
    const float cx = c.center().x;
    paint_menu_art(painter, menu.art, go_focused ? "234" : "233",
                   {{cx - 3.0f * u, c.min.y + 0.4f * u}, {cx + 3.0f * u, c.min.y + 6.4f * u}},
                   ui::Color32{255, 255, 255, 255}, 0.0f);
    const std::string_view line = "The revivo will only start a war without you.";
    const float size = 0.95f * u;
    // Measured before painting, because the line is centred by hand: it starts half its width left
    // of cx.
    const float w = measure_menu_text(painter.ctx(), line, MenuTextStyle::body(kInk), size).x;
    const ui::Vec2 at{cx - 0.5f * w, c.min.y + 7.2f * u};
    paint_menu_text(painter, line, MenuTextStyle::body(kInk), at.x, at.y, size);
    register_menu_widget(frame.ui, ui::Id::from_text("menu-quit-line"), ui::Rect{{at.x, at.y}, {at.x + w, at.y + size}},
                         ui::WidgetType::Label, line, true);
    remember_focus_order(frame, stay);
    const float bottom = c.max.y - 0.4f * u;
    // Both rows are run and their answers kept before either is acted on, so both buttons are
    // drawn in each frame.
    const bool stayed = menu_option_row(frame, stay, button_at(cx - 5.0f * u, bottom, u), "Stay", 2, true).activated;
    const bool quit = menu_option_row(frame, go, button_at(cx + 5.0f * u, bottom, u), "Quit", 0, true).activated;
    // Quit is tested first and wins if both rows were activated in one frame.
    if (quit) {
        // Played straight on the audio host, ahead of the quit request, and not put on frame.cues
        // as player_card does with its own cues.
        play_menu_cue(shell.menu_audio, menu.sound, shell.audio_host, 7, std::chrono::steady_clock::now());
        menu.queue(Request::quit());
    } else if (stayed) {
        menu.queue(Request::close_overlay());
    }
}

void credits(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    const float u = frame.u;
    const ui::Rect c = paint_menu_title_card(frame, screen, {36.0f * u, 24.0f * u}, "Credits", std::nullopt,
                                             shell.menu.screen_changed_at);
    spoken_line(frame, "menu-credits-game", "Davove 2", c.min.x, c.min.y, 1.4f * u);
    float y = c.min.y + 2.0f * u;
    // The height of this paragraph depends on how it wraps, so the next one is placed from y after
    // the addition, with a gap of 0.8u.
    y += spoken_paragraph(frame, "menu-credits-original",
                          "Davove 2 is the original game, made and published by its own makers. The art, sounds "
                          "and music of these menus are read from your own copy of the game.",
                          c.min.x, y, c.width(), 0.95f * u);
    spoken_paragraph(frame, "menu-credits-port",
                     "Tarvold is an unofficial, open-source port. It is neither affiliated with nor endorsed by "
                     "the original game's makers.",
                     c.min.x, y + 0.8f * u, c.width(), 0.95f * u);
    const ui::Id close = ui::Id::from_text("menu-credits-close");
    remember_focus_order(frame, close);
    if (menu_option_row(frame, close, button_at(c.center().x, c.max.y, u), "Close", 0, true).activated)
        shell.menu.queue(Request::close_overlay());
}

// Draws the notes as one long column, shifted up by the scroll and clipped to the area. The
// column's height is known only after the layout, so it is stored for the next frame's scroll
// limit.
void changelog(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Rect c = paint_menu_title_card(frame, screen, {40.0f * u, 30.0f * u}, "What's new", std::nullopt,
                                             menu.screen_changed_at);
    // Leaves 3.8u at the bottom: the Close button's 3u and a gap of 0.8u.
    const ui::Rect area{c.min, {c.max.x, c.max.y - 3.8f * u}};
    const std::vector<ChangelogEntry> entries = changelog_entries(changelog_document());

    float scroll = menu.overlay_scroll;
    // The wheel counts only while the pointer is over the notes. A positive delta lowers the
    // offset, moving towards the top.
    if (menu.focus.pointer_known && area.contains(menu.focus.pointer_position))
        frame.ui.ctx().with_input([&](ui::InputState& in) { scroll -= in.scroll_delta.y; });
    const std::uint8_t dir = menu.focus.actions[kDirection];
    if (dir == kUp) scroll -= 3.0f * u;
    if (dir == kDown) scroll += 3.0f * u;
    // Uses the height stored by the frame before. The clamped value is written back, so input past
    // an end doesn't pile up.
    scroll = changelog_scroll_clamp(scroll, menu.overlay_content_height, area.height());
    menu.overlay_scroll = scroll;

    // A clipped copy for the notes alone; the scroll bar below uses the frame's own painter.
    const ui::Painter painter = frame.ui.painter().with_clip_rect(area);
    float y = area.min.y - scroll;
    const float top = y;
    std::string spoken;
    bool first = true;
    // Entries out of sight are laid out as well, since the full height and the spoken text need
    // all of them.
    for (const ChangelogEntry& e : entries) {
        if (!spoken.empty()) spoken += ". ";
        spoken += e.text;
        if (e.heading) {
            // The extra space goes between sections, so the first entry gets none above it.
            if (!first) y += 0.9f * u;
            y += paint_menu_text(painter, e.text, MenuTextStyle::display(kInk), area.min.x, y, 1.25f * u).y;
            y += 0.4f * u;
        } else {
            paint_menu_text(painter, "•", MenuTextStyle::body(kInk), area.min.x + 0.3f * u, y, 0.95f * u);
            // Indented by 1.2u for the bullet and held 1.2u short of the right edge, which keeps
            // the text clear of the 0.35u scroll bar.
            y += paint_menu_paragraph(painter, e.text, kInk, area.min.x + 1.2f * u, y, area.width() - 2.4f * u,
                                      0.95f * u);
            y += 0.3f * u;
        }
        first = false;
    }
    const float height = y - top;
    menu.overlay_content_height = std::max(height, 0.0f);
    // The bar appears only when the notes don't fit, which also means height is above zero in the
    // division below.
    if (height > area.height()) {
        const ui::Rect track{{area.max.x - 0.35f * u, area.min.y}, area.max};
        frame.ui.painter().rect_filled(track, ui::CornerRadius{}, ui::Color32{0, 0, 0, 30});
        // The thumb takes the visible share of the track, but at least 2u. With an area of 300 and
        // notes of 1200 it is 75 high. A scroll of 450 out of 900 gives t = 0.5, so the thumb
        // starts 112.5 below the top.
        const float thumb = std::max(area.height() * area.height() / height, 2.0f * u);
        const float max_scroll = height - area.height();
        const float t = max_scroll > 0.0f ? scroll / max_scroll : 0.0f;
        const float ty = area.min.y + t * (area.height() - thumb);
        frame.ui.painter().rect_filled({{track.min.x, ty}, {track.max.x, ty + thumb}}, ui::CornerRadius{},
                                       ui::Color32{58, 26, 8, 160});
    }
    // The notes are one label holding the whole text, so the screen reader gets the parts scrolled
    // out of view too.
    register_menu_widget(frame.ui, ui::Id::from_text("menu-changelog-notes"), area, ui::WidgetType::Label, spoken,
                         true);
    const ui::Id close = ui::Id::from_text("menu-changelog-close");
    remember_focus_order(frame, close);
    if (menu_option_row(frame, close, button_at(c.center().x, c.max.y, u), "Close", 0, true).activated)
        menu.queue(Request::close_overlay());
}

std::string nation_name(const MenuShell& shell, int nation) {
    // Nation 0 reads string 392 and nation 1 string 391, so the two never
    // share a name; every later nation n reads 391 + n.
    const std::uint16_t id = static_cast<std::uint16_t>(nation == 0 ? 392 : nation == 1 ? 391 : 391 + nation);
    if (auto s = shell.frontend.panel.frontend_string(id)) {
        // This one spelling from the game's strings is shown as two words.
        if (*s == "Puertorico") return "Puerto Rico";
        if (!s->empty()) return *s;
    }
    // Reached when the string is missing or empty, so each cell of the grid still has a label:
    // nation 7 becomes "Nation 7".
    return nation == 0 ? std::string("Unknown") : fmt::format("Nation {}", nation);
}

// Edits the name and the nation on one card. The text field changes a copy and the grid only
// records a choice; both are compared with the settings and saved at the end.
void player_card(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    const float u = frame.u;
    const ui::Rect c = paint_menu_title_card(frame, screen, {56.0f * u, 40.0f * u}, "Player card", std::nullopt,
                                             shell.menu.screen_changed_at);
    const ui::Painter& painter = frame.ui.painter();
    auto& settings = shell.multiplayer_settings;
    const ui::Vec2 caption =
        paint_menu_text(painter, "Name", MenuTextStyle::body(kLabelBrown), c.min.x, c.min.y, 0.9f * u);
    std::string name = settings.name;  // the working copy; every change is stored in its frame
    const ui::Rect field =
        ui::Rect::from_min_size({c.min.x, c.min.y + 1.6f * u}, {std::min(c.width(), 24.0f * u), 2.8f * u});
    const ui::Id name_id = ui::Id::from_text("menu-player-name");
    const ui::Response typed = menu_text_edit(frame, name_id, field, name, "Your name", 16, false);
    // The screen reader hears the field's caption, and the field by what it
    // asks for.
    register_menu_widget(frame.ui, ui::Id::from_text("menu-player-name-caption"),
                         ui::Rect::from_min_size({c.min.x, c.min.y}, caption), ui::WidgetType::Label, "Name", true);
    // Done after the text field has run, using the id it answered with; the field's own label is
    // replaced by its caption.
    frame.ui.ctx().edit_accessible_node(typed.id, [](ui::AccessNode& node) {
        node.label = "Name";
        node.description = "Your name";  // the hint the empty field shows
    });
    // Each change of the name is stored as it is typed, so Escape in the
    // field leaves the card at once, as it does anywhere else on it.
    if (frame.focus.left_text_field && frame.focus.navigation && frame.focus.navigation->typing_id == typed.id) {
        queue_cue(frame.cues, Cue::Back);
        shell.menu.queue(Request::close_overlay());
    }

    const NationGrid grid = nation_grid(c.width(), u);
    const float grid_top = field.max.y + 1.2f * u;
    const float cell_w = c.width() / static_cast<float>(grid.columns);
    // The rows share the height left under the field, so the grid fits the card; cells stop
    // growing at 4.6u.
    const float cell_h = std::min((c.max.y - grid_top) / static_cast<float>(grid.rows), 4.6f * u);
    std::optional<int> chosen;
    // Nations 0 to 49 fill the grid row by row. With 12 columns, nation 13 lands in column 1 of
    // row 1, counting both from zero.
    for (int n = 0; n < 50; ++n) {
        const float x = c.min.x + static_cast<float>(n % grid.columns) * cell_w;
        const float y = grid_top + static_cast<float>(n / grid.columns) * cell_h;
        // The 0.3u taken off the right and bottom is the gap between cells.
        const ui::Rect cell{{x, y}, {x + cell_w - 0.3f * u, y + cell_h - 0.3f * u}};
        // The byte gives each cell its own id under one shared text; 49, the highest, fits easily.
        const ui::Id id = ui::Id::from_text_and_byte("menu-nation", static_cast<std::uint8_t>(n));
        const MenuInteraction in = menu_interact_focus(frame, id, cell, kFocusButton, true);
        const std::string label = nation_name(shell, n);
        register_menu_widget(frame.ui, id, cell, ui::WidgetType::RadioButton, label, true);
        // The stored nation's red comes before the pale highlight, so focus or hover doesn't hide
        // which one is set.
        if (settings.nation == n)
            painter.rect_filled(cell, ui::CornerRadius::same(4), kTitleRed);
        else if (in.focused || in.hovered)
            painter.rect_filled(cell, ui::CornerRadius::same(4), {255, 255, 255, 90});
        // Nation 0 stands for no known nation and is drawn with its name alone.
        if (n > 0) {
            // The flag's box is a fixed 44 by 36 and doesn't scale with u, unlike the cell around
            // it.
            const ui::Rect flag{{cell.center().x - 22.0f, cell.min.y + 0.2f * u},
                                {cell.center().x + 22.0f, cell.min.y + 0.2f * u + 36.0f}};
            paint_nation_badge(frame, flag, n);
        }
        // Starts from the smaller of 0.62u and a quarter of the cell's height, then is fitted to
        // the cell's width so long names stay inside.
        const float size = fit_menu_text_size(painter.ctx(), label, MenuTextStyle::body(kInk),
                                              std::min(0.62f * u, 0.25f * cell.height()), cell.width());
        const float w = measure_menu_text(painter.ctx(), label, MenuTextStyle::body(kInk), size).x;
        paint_menu_text(painter, label, MenuTextStyle::body(kInk), cell.center().x - 0.5f * w,
                        cell.max.y - 0.25f * u - size, size);
        // Only recorded here. The settings change after the loop, so all cells of this frame are
        // drawn against the same stored nation.
        if (in.activated) chosen = n;
    }
    // Picking a nation closes the card, even when it is the one already set.
    if (chosen) {
        queue_cue(frame.cues, Cue::Select);
        shell.menu.queue(Request::close_overlay());
    }
    if (name != settings.name || chosen) {
        // The name is put into its storable form before it is compared again. An edit that comes
        // out the same as the stored name, with no new nation, saves nothing.
        std::string stored = desktop::storable_player_name(name);
        int nation = chosen ? *chosen : settings.nation;
        // Covers a stored value as well as a choice: a nation of 60 in the settings becomes 0 the
        // next time something here changes. It also keeps the cast to a byte below in range.
        if (nation < 1 || nation > 49) nation = 0;
        if (stored != settings.name || nation != settings.nation) {
            settings.name = std::move(stored);
            settings.nation = static_cast<std::uint8_t>(nation);
            // One save for both fields, after both are set.
            shell.save_multiplayer_settings();
        }
    }
}

// Decimal megabytes of 1,000,000 bytes with one decimal: 12,345,678 becomes "12.3 MB".
std::string megabytes(std::uint64_t bytes) {
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1'000'000.0);
}

void update_dialog(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Rect c =
        paint_menu_title_card(frame, screen, {34.0f * u, 21.0f * u}, "Update", std::nullopt, menu.screen_changed_at);
    // One copy serves the whole card, so the title, the bar and the buttons all describe the same
    // moment.
    const desktop::UpdateStatus status = shell.update_status;
    const UpdateDialogText text = update_dialog_text(status);
    const ui::Painter& painter = frame.ui.painter();
    const float th = spoken_line(frame, "menu-update-title", text.title, c.min.x, c.min.y, 1.3f * u);
    const float py = c.min.y + th + 0.8f * u;
    const float ph = spoken_paragraph(frame, "menu-update-text", text.text, c.min.x, py, c.width(), 0.95f * u);
    if (status.kind == Kind::Downloading) {
        const ui::Rect bar{{c.min.x, py + ph + u}, {c.max.x, py + ph + 1.8f * u}};
        painter.rect_filled(bar, ui::CornerRadius::same(3), ui::Color32{0, 0, 0, 40});
        // Without a known total only the empty track is drawn, and the text gives the amount
        // received.
        if (status.total) {
            // 5,000,000 of 20,000,000 bytes fills 0.25 of the bar. A total of zero is divided as
            // 1, and the cap keeps the fill inside the track if more arrives than announced.
            const float t = std::min(
                static_cast<float>(status.received) / static_cast<float>(std::max<std::uint64_t>(*status.total, 1)),
                1.0f);
            painter.rect_filled({bar.min, {bar.min.x + t * bar.width(), bar.max.y}}, ui::CornerRadius::same(3),
                                kTitleRed);
        }
    }
    const ui::Id close = ui::Id::from_text("menu-update-close");
    const ui::Id action = ui::Id::from_text("menu-update-action");
    const float cx = c.center().x;
    bool closed = false;
    bool acted = false;
    // An empty action text means there is nothing to do but close, so a single button stands in
    // the centre.
    if (text.action.empty()) {
        remember_focus_order(frame, close);
        closed = menu_option_row(frame, close, button_at(cx, c.max.y, u), text.close, 2, true).activated;
    } else {
        remember_focus_order(frame, action);
        closed = menu_option_row(frame, close, button_at(cx - 5.0f * u, c.max.y, u), text.close, 2, true).activated;
        acted = menu_option_row(frame, action, button_at(cx + 5.0f * u, c.max.y, u), text.action, 0, true).activated;
    }
    if (closed) menu.queue(Request::close_overlay());
    // The button's own text is the command. update_dialog_action compares it word for word, so a
    // label changed in update_dialog_text must change there too.
    if (acted) update_dialog_action(shell, text.action, frame.ui.ctx());
}

}  // namespace

// Turns a status into the title, paragraph, close label and action label of the dialog. An empty
// action label leaves the dialog with its close button only.
UpdateDialogText update_dialog_text(const desktop::UpdateStatus& status) {
    switch (status.kind) {
        case Kind::Idle:
        case Kind::Checking:
        case Kind::UpToDate:
        case Kind::Message: return {"Updates", desktop::update_status_line(status), "Close", ""};
        case Kind::Available:
            // A reason that blocks the update takes the paragraph's place and removes the Update
            // button.
            if (!status.blocked.empty())
                return {fmt::format("Tarvold {} is out", status.text), status.blocked, "Close", ""};
            return {fmt::format("Tarvold {} is out", status.text),
                    fmt::format("You have {}. Updating downloads it from GitHub, checks it and replaces this copy. "
                                "Your settings, teams and progress stay.",
                                kCurrentVersion),
                    "Later", "Update"};
        // Hide closes the card and nothing more; the download isn't stopped from here.
        case Kind::Downloading:
            return {fmt::format("Downloading Tarvold {}", status.text),
                    status.total ? fmt::format("{} of {}", megabytes(status.received), megabytes(*status.total))
                                 : megabytes(status.received),
                    "Hide", ""};
        case Kind::Installing:
            return {fmt::format("Installing Tarvold {}", status.text),
                    fmt::format("Enter your password if your system asks, so its package manager can install the "
                                "update. Cancelling leaves Tarvold {} as it is.",
                                kCurrentVersion),
                    "Hide", ""};
        case Kind::Installed:
            return {fmt::format("Tarvold {} is installed", status.text), "Restart Tarvold to start using it.", "Later",
                    "Quit now"};
        case Kind::InstallerReady:
            return {fmt::format("The Tarvold {} installer is ready", status.text),
                    "Tarvold closes and the installer updates it. Start Tarvold again when the installer finishes.",
                    "Later", "Install now"};
        // In this state status.text is the failure sentence placed before the rest, not a version
        // as in the states above.
        case Kind::Failed:
            return {"The update didn't finish",
                    fmt::format("{} Tarvold {} is still in place.", status.text, kCurrentVersion), "Close",
                    "Try again"};
    }
    // Reached only by a kind outside the cases above; the card then has a title and a Close
    // button.
    return {"Updates", "", "Close", ""};
}

void update_dialog_action(MenuShell& shell, std::string_view action, const ui::Context& ctx) {
    MenuUi& menu = shell.menu;
    // Read anew when the button is pressed, not handed over from the frame's drawing.
    const desktop::UpdateStatus again = shell.update_status;
    if (action == "Quit now") {
        menu.queue(Request::quit());
    } else if (action == "Update" || action == "Try again") {
        // The shell decides from the phase itself, which the worker may have
        // moved on since this frame's copy was taken.
        const bool offered = (again.kind == Kind::Available && again.blocked.empty()) || again.kind == Kind::Failed;
        // start_update may be unset; then the press does nothing.
        if (offered && shell.start_update) shell.start_update(ctx);
    } else if (action == "Install now") {
        // The installer is run only if the phase still says it is ready. A failure text replaces
        // the status with a Message, which the dialog shows under "Updates" with only Close.
        if (again.kind == Kind::InstallerReady && shell.run_update_installer)
            if (auto failure = shell.run_update_installer()) shell.update_status = {Kind::Message, std::move(*failure)};
    }
}

// Keeps two kinds of line: "## " starts a heading and "- " a note. Blank lines, a "# " title, "###
// " lines and wrapped continuation lines are dropped, so each note must stand on one line. "##
// 1.0\n\n- Faster" gives a heading "1.0" and a note "Faster".
std::vector<ChangelogEntry> changelog_entries(std::string_view document) {
    std::vector<ChangelogEntry> out;
    while (!document.empty()) {
        const std::size_t end = document.find('\n');
        std::string_view line = document.substr(0, end);
        // A last line without a newline is still read; the document then becomes empty and ends
        // the loop.
        document = end == std::string_view::npos ? std::string_view{} : document.substr(end + 1);
        // Takes off the carriage return of Windows line endings, which would otherwise stay at the
        // end of the text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("## "))
            out.push_back({true, line.substr(3)});
        else if (line.starts_with("- "))
            out.push_back({false, line.substr(2)});
    }
    return out;
}

// Keeps the offset between 0 and the part that doesn't fit: 950 with content 1200 and area 300
// becomes 900. Content shorter than the area gives 0, and the inner max keeps the upper bound from
// falling below the lower one, which std::clamp requires.
float changelog_scroll_clamp(float offset, float content, float area) {
    return std::clamp(offset, 0.0f, std::max(content - area, 0.0f));
}

// As many columns of at least 4.4u as fit, and enough rows for 50 nations, rounded up. A width of
// 56u gives 12 columns and (50 + 11) / 12 = 5 rows. The floor of one column keeps the division
// here and those in player_card from zero.
NationGrid nation_grid(float width, float u) {
    const int columns = std::max(1, static_cast<int>(std::floor(width / (4.4f * u))));
    return {columns, (50 + columns - 1) / columns};
}

// Runs one overlay between raise_layer and lower_layer, so its controls work on a higher focus
// layer than the page beneath. The cases break and don't return, because the layer must come down
// again.
void menu_overlay_page(MenuShell& shell, MenuFrame& frame, ui::Rect screen, std::uint8_t overlay) {
    raise_layer(frame);
    switch (static_cast<MenuOverlay>(overlay)) {
        case MenuOverlay::QuitConfirm: quit_confirmation(shell, frame, screen); break;
        case MenuOverlay::Credits: credits(shell, frame, screen); break;
        case MenuOverlay::Changelog: changelog(shell, frame, screen); break;
        case MenuOverlay::PlayerCard: player_card(shell, frame, screen); break;
        case MenuOverlay::Update: update_dialog(shell, frame, screen); break;
        // A value with no overlay of its own asks to be closed, so it can't leave an empty layer
        // up.
        default: shell.menu.queue(Request::close_overlay()); break;
    }
    lower_layer(frame);
}

}  // namespace kx::client::menu
