// The host's Settings tab: the room settings as a list, the chosen row's
// editor working on a draft, and Apply.
#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/game_lobby/setup_rules.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/lobby/game_pages.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "players_page_parts.hpp"

namespace kx::client::multiplayer_pages {

namespace settings_tab_detail {

// Shows the five room settings as a list and lets the host edit the chosen one on a draft held by
// the game view, not on the settings in force. Each frame host_settings_tab starts from the draft,
// or from the current settings without one, hands a copy to row_editor and stores the copy when it
// differs. Apply then calls the game view's apply_room_settings. The row index ties the parts
// together: kRows, row_byte, row_value and row_editor must agree on it, so a moved row has to move
// in all four.
constexpr std::uint8_t kPasswordRow = 4;
constexpr std::uint8_t kRevivoRow = 2;

struct RowSpec {
    std::string_view label;
    std::string_view key;
    std::uint8_t minimum, maximum;
};
// The index here is the value kept in choices.settings_row. Revivo and Password carry 0 to 0
// because row_editor returns for both before it reads the limits.
constexpr std::array<RowSpec, 5> kRows = {{{"Teams Allowed", "multiplayer-teams-allowed", 2, 6},
                                           {"Teams Per Player", "multiplayer-teams-per-player", 1, 5},
                                           {"Revivo Per Team", "", 0, 0},
                                           {"Victories Required", "multiplayer-victories", 1, 9},
                                           {"Password", "multiplayer-room-password", 0, 0}}};

// Points into `s`, so a write through the result edits those settings directly. Rows 2 and 4 have
// no byte and give null; row_editor deals with both before it dereferences.
std::uint8_t* row_byte(game_lobby::RoomSettings& s, std::uint8_t row) {
    switch (row) {
        case 0: return &s.teams_allowed;
        case 1: return &s.teams_per_player;
        case 3: return &s.victories_required;
        default: return nullptr;
    }
}

// The revivo of the hosted Setup's teams that have seats; "—" without a
// Setup or a seat.
std::string revivo_text(const PlayersFrame& f) {
    if (!f.snapshot.setup || f.snapshot.seats.empty()) return std::string(game_lobby::kNoValueText);
    // Zero-filled, with the copy bounded by the shorter side: three counts in the game view leave
    // the last three entries at 0, and a longer list is cut at six.
    std::array<std::uint8_t, 6> counts{};
    std::copy_n(f.game.revivo_counts.begin(), std::min(counts.size(), f.game.revivo_counts.size()), counts.begin());
    return game_lobby::revivo_per_team_text(counts, f.snapshot.seats.size());
}

// `s` is passed beside `f` so that the list shows the draft's numbers before they are applied;
// only the revivo row ignores it. The default case tells whether a password is set, never the
// password.
std::string row_value(const PlayersFrame& f, const game_lobby::RoomSettings& s, std::uint8_t row) {
    switch (row) {
        case 0: return fmt::format("{}", s.teams_allowed);
        case 1: return fmt::format("{}", s.teams_per_player);
        case kRevivoRow: return revivo_text(f);
        case 3: return fmt::format("{}", s.victories_required);
        default: return s.password ? "On" : "Off";
    }
}

// An empty text counts as blank too, since find_first_not_of finds nothing in it.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// The chosen row's editor over `edited`.
void row_editor(PlayersFrame& f, ui::Ui& page, ui::Rect rect, std::uint8_t row, game_lobby::RoomSettings& edited) {
    ui::Ui ui = frontend::classic_region(page, "multiplayer-settings-editor", rect);
    const bool started = f.snapshot.started;
    if (row == kRevivoRow) {
        (void)frontend::frontend_ui::default_font_label(ui, rect, "Change this in Setup");
        return;
    }
    if (row == kPasswordRow) {
        std::string text = edited.password.value_or("");
        const ui::Response r = labelled_text_field(ui, rect, kRows[row].key, "Game password (empty for none)", text,
                                                   !started, kGamePasswordLimit, true);
        (void)r;
        // Blank means no password; the rest is kept trimmed, as a joiner's proof is.
        if (blank(text)) {
            // The optional is emptied rather than set to an empty string, because row_value shows
            // "On" for any value it holds.
            edited.password.reset();
        } else if (text != edited.password.value_or("")) {
            // The text is not blank here, so both searches succeed. With "  ab c ", first is 2 and
            // last is 5, and substr(2, 4) keeps "ab c".
            const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
            const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
            edited.password = text.substr(first, last - first + 1);
        }
        return;
    }
    // Every number locks once the game has started; Victories Required, row 3, also locks while a
    // series is in progress.
    const bool enabled = !started && (row != 3 || !f.game.series_in_progress);
    if (!enabled) ui.set_enabled(false);
    // Not null here: rows 2 and 4 have returned and the caller caps the row at 4. The clamp writes
    // to `edited`, so a Teams Allowed of 1 becomes 2 and reaches the draft even if nobody moves
    // the control.
    std::uint8_t* value = row_byte(edited, row);
    *value = std::clamp(*value, kRows[row].minimum, kRows[row].maximum);
    frontend::TrackbarSpec spec{.caption = kRows[row].label,
                                .value = *value,
                                .minimum = kRows[row].minimum,
                                .maximum = kRows[row].maximum,
                                .clamp = true};
    (void)frontend::original_number_control(ui, spec);
}

}  // namespace settings_tab_detail

void host_settings_tab(PlayersFrame& f, ui::Ui& ui) {
    using namespace settings_tab_detail;
    // A copy, not a reference: it stays the yardstick for this frame's edit while settings_draft
    // is rewritten below.
    const game_lobby::RoomSettings working = f.game.settings_draft.value_or(f.game.current_settings);
    std::uint8_t& chosen = f.game.choices.settings_row;
    // Keeps a stored choice inside kRows: a 9 would be drawn as row 4. `chosen` itself is left as
    // it was.
    const std::uint8_t row = std::min(chosen, kPasswordRow);

    std::vector<ListRow> rows;
    for (std::uint8_t i = 0; i < kRows.size(); ++i)
        rows.push_back({fmt::format("{}: {}", kRows[i].label, row_value(f, working, i)), i == row, true});
    const ui::Rect list = frontend::dialog_control_rect(f.layout, 1201, {11, 149, 232, 55});
    // Taken just before the control is drawn, so that register_declared can tell the focus ids the
    // control added from those already there. The editor and Apply below need a fresh list each
    // for the same reason.
    std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    const ListOutcome out = multiplayer_list(ui, list, "multiplayer-settings", rows, ListIcons{f.hub.panel, {}}, 1);
    f.layout.register_declared(1201, before, ui);
    if (out.pressed && f.hub.request_cue(static_cast<std::uint8_t>(out.cue))) f.hub.mark_cue_press();
    // Only the stored choice changes. `row` was read above, so the value and the editor follow the
    // click on the next frame.
    if (out.chosen) chosen = static_cast<std::uint8_t>(*out.chosen);

    const ui::Rect frame = frontend::dialog_control_rect(f.layout, 1211, {245, 150, 115, 55});
    ui.painter().rect_stroke(frame, {}, {1.0f, ui::Color32::kBlack}, ui::StrokeKind::Inside);
    (void)frontend::frontend_ui::default_font_label_owned(
        ui, frontend::dialog_control_rect(f.layout, 1209, {258, 153, 26, 18}), row_value(f, working, row));

    game_lobby::RoomSettings edited = working;
    before = ui.ctx().declared_focus_ids();
    row_editor(f, ui, frontend::dialog_control_rect(f.layout, 1127, {258, 179, 100, 22}), row, edited);
    f.layout.register_declared(1127, before, ui);
    // Merely looking at a row with a valid value creates no draft. Setting a value back to the
    // current one leaves a draft equal to current_settings, not an empty one.
    if (edited != working) f.game.settings_draft = edited;

    // Asked after the draft is stored, so an edit made in this frame already counts for Apply.
    const bool changes = f.game.has_unapplied_changes();
    const bool enabled = changes && !f.snapshot.started;
    before = ui.ctx().declared_focus_ids();
    const ui::Response apply = lobby_push_button(ui, frontend::dialog_control_rect(f.layout, 1221, {290, 153, 68, 18}),
                                                 "multiplayer-apply", "Apply", enabled);
    f.layout.register_declared(1221, before, ui);
    if (apply.clicked && enabled) {
        // Without a text from the game view the earlier status stays.
        if (auto text = f.game.apply_room_settings()) f.hub.status = std::move(*text);
    }
}

}  // namespace kx::client::multiplayer_pages
