// The setup dialog's list of saved teams, row by row, and the team name field.
#include "kx/client/setup/setup_team_list.hpp"

#include <cmath>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::setup {

namespace {

namespace fe = frontend;
using team_library::TeamRankingColumn;

// Draws the "Create new team" row and one row for each saved team, with icon, name and statistics,
// and also provides the team name field. setup_team_list collects the response of every row, hands
// them to the shared list navigation, and only then acts on a click through the roster code or the
// team editor. The pool index ties a row to its record, its widget ids and the action taken. When
// the source worker or a data job is busy, the rows are drawn disabled and no action follows.
constexpr std::uint16_t kIconBitmap = 244;
constexpr std::uint16_t kCreateTeamName = 41;
constexpr std::uint16_t kTeamRowText = 31;
constexpr float kIconLeft = 2.0f;
constexpr ui::Vec2 kIconSize{32.0f, 16.0f};
// The icon starts at 2 and is 32 wide, so it ends at 34 and the name follows after a gap of 2.
constexpr float kNameWithIcon = 36.0f;
constexpr float kNameWithoutIcon = 4.0f;

constexpr ui::Color32 kWhite{255, 255, 255, 255};
constexpr ui::Color32 kRosterFill{48, 150, 250, 255};
constexpr ui::Color32 kContrastFill{0, 64, 160, 255};
constexpr ui::Color32 kContrastText{255, 221, 0, 255};

// The record words of columns 1 to 7, in column order.
constexpr std::array<std::size_t, kTeamListColumns - 1> kStatisticsOffsets{
    team_library::kPlayedOffset, team_library::kGamesWonOffset, team_library::kGamesLostOffset,
    team_library::kKillsOffset,  team_library::kKilledOffset,   team_library::kDifferenceOffset,
    team_library::kPointsOffset};
// Counted with the name as column 0, so it matches the sixth entry of kStatisticsOffsets.
constexpr std::size_t kDifferenceColumn = 6;

constexpr std::string_view kCreateHelp =
    "Create a team using the retained team editor. Cancel leaves the current setup intact.";
constexpr std::string_view kCellDescription =
    "Read-only saved competition history. Credits remain owned by accepted result transactions.";

bool team_list_idle(const SetupView& shell) { return shell.source_worker.idle() && !shell.data_job_running; }

// Focus counts as well as hover, so the help line also follows keyboard movement.
bool list_hovered_or_focused(const ui::Response& r) { return r.hovered || r.has_focus(); }

std::string_view icon_description(std::int32_t difficulty) {
    if (difficulty < 0)
        return "Unsupported negative computer difficulty. No original controller icon is inferred; stored value is "
               "retained.";
    if (difficulty == 0) return "Human-controlled team. The original human controller icon is shown when available.";
    return "Computer-controlled team. The original difficulty-band icon is shown when available.";
}

// Holds a borrowed pointer to the icon strip, null when the bitmap was not found. Rows still work
// without it, only with the name further left.
struct Icons {
    const ui::TextureHandle* strip = nullptr;
    // Paints icon `index` at the row's left and answers where the name starts.
    float paint(ui::Ui& ui, ui::Rect row, std::optional<std::uint32_t> index) const {
        if (strip == nullptr || !index) return row.min.x + kNameWithoutIcon;
        // Rounded down to whole coordinates so that the bitmap does not start at a fraction.
        const ui::Pos2 at{std::floor(row.min.x + kIconLeft), std::floor(row.center().y - kIconSize.y / 2.0f)};
        // The strip is read as five icons of equal width side by side. Index 2 gives u = 0.4 and
        // covers 0.4 to 0.6 of the width.
        const float u = static_cast<float>(*index) / 5.0f;
        ui.painter().image(strip->id(), ui::Rect::from_min_size(at, kIconSize), {{u, 0.0f}, {u + 0.2f, 1.0f}}, kWhite);
        return row.min.x + kNameWithIcon;
    }
};

void paint_name(ui::Ui& ui, ui::Rect row, float x, std::string_view name, ui::Color32 colour) {
    // Clipping to the row cuts a long name at the row's edge, since the text does not wrap.
    fe::paint_text_no_wrap(ui.painter().with_clip_rect(row), {x, row.center().y}, fe::TextAnchor{0, true}, name,
                           fe::frontend_ui::system_font().font, colour);
}

ui::Response create_team_row(SetupView& shell, const SetupTeamList& list, const Icons& icons, ui::Ui& ui,
                             bool disabled) {
    const ui::Rect row = ui.reserve({ui.max_rect().width(), kTeamListRowHeight});
    ui::Ui cell = ui::child_region(ui, std::nullopt, row, {.clip = true, .disabled = disabled});
    const ui::Id id = ui::Id::from_text("setup169-create");
    const ui::Response r = cell.interact(row, id, ui::Sense::clickable());
    const float x = icons.paint(cell, row, kCreateTeamIcon);
    paint_name(cell, row, x, "Create new team", ui::Color32::kBlack);
    cell.ctx().register_widget(id, row,
                               ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, "Create new team"));
    const std::optional<std::string> name = shell.frontend.panel.frontend_string(kCreateTeamName);
    fe::register_original_control(cell, r, name ? std::optional<std::string_view>(*name) : std::nullopt);
    fe::paint_original_focus_frame(cell, r, ui::Color32::kBlack, true);
    // A focus request that names no team is meant for this row; one that names a team is answered
    // in team_row.
    if (list.focus_requested && !list.focus_team) {
        r.request_focus();
        r.scroll_to_me(ui::kAlignCenter);
    }
    if (list_hovered_or_focused(r) && list.help_line) *list.help_line = std::string(kCreateHelp);
    return r;
}

void statistics_cells(ui::Ui& cell, const SetupTeamList& list, const SetupTeamRow& team, ui::Rect row) {
    // Records lie back to back in the pool, so team 2 starts two record sizes in.
    const std::size_t at = std::size_t{team.pool_index} * formats::kTeamRecordSize;
    // A record that does not fit wholly in the pool gets no cells; without this test the subspan
    // would reach past the end.
    if (at + formats::kTeamRecordSize > list.pool.size()) return;
    const auto record = list.pool.subspan(at, formats::kTeamRecordSize);
    // Rows scrolled out of view keep their cells' nodes but lay no text out.
    const ui::Rect clip = cell.clip_rect();
    // The comparisons are strict, so a row that merely touches the edge of the clip area counts as
    // hidden.
    const bool shown =
        row.max.y > clip.min.y && row.min.y < clip.max.y && row.max.x > clip.min.x && row.min.x < clip.max.x;
    // Column 0 is the name, drawn by the row itself, so the cells begin after its width.
    float x = row.min.x + list.column_widths[0];
    for (std::size_t c = 1; c < kTeamListColumns; ++c) {
        const ui::Rect rect = ui::Rect::from_min_size({x, row.min.y}, {list.column_widths[c], row.height()});
        x += list.column_widths[c];
        std::string value = team_statistics_text(record, c);
        // The column is always below kTeamListColumns, so no two cells share a number. With eight
        // columns, team 2 and column 3 give 2 * 8 + 3 = 19.
        ui::Id id = ui::Id::with_number("setup169-cell", std::uint64_t{team.pool_index} * kTeamListColumns + c);
        if (shown) {
            ui::Ui text = ui::child_region(cell, std::nullopt, rect, {.clip = true, .disabled = !cell.enabled()});
            // The drawn label has an id of its own, which replaces the computed one so that the
            // edit below reaches the right node.
            id = fe::frontend_ui::default_font_label_owned(text, rect, std::move(value)).id;
        } else {
            // Nothing is drawn here, so the widget is registered by hand and its node carries the
            // value that the text would have shown.
            cell.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, ""));
            cell.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.value = std::move(value); });
        }
        const std::string column(TeamRankingColumn(static_cast<TeamRankingColumn::Value>(c)).label());
        // Runs for drawn and hidden cells alike, so both get the same label and description.
        cell.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
            node.label = "Saved team " + team.name + ": " + column;
            node.description = std::string(kCellDescription);
        });
    }
}

// Draws one saved team and returns the response for the whole row. It leaves the roster alone: a
// click here is only reported, and the caller acts on it. Painting goes from back to front, first
// the fill, then the icon and the name.
ui::Response team_row(SetupView& shell, const SetupTeamList& list, const Icons& icons, const SetupTeamRow& team,
                      ui::Ui& ui, bool disabled, bool contrast) {
    const ui::Rect row = ui.reserve({ui.max_rect().width(), kTeamListRowHeight});
    ui::Ui cell = ui::child_region(ui, std::nullopt, row, {.clip = true, .disabled = disabled});
    const ui::Id id = ui::Id::with_number("setup169-team", team.pool_index);
    const ui::Response r = cell.interact(row, id, ui::Sense::clickable());
    ui::Color32 colour = ui::Color32::kBlack;
    // Teams in the roster stand out by fill and text colour together; the high-contrast choice
    // swaps both, so the pair must be changed as one.
    if (team.in_roster) {
        cell.painter().rect_filled(row, {}, contrast ? kContrastFill : kRosterFill);
        colour = contrast ? kContrastText : kWhite;
    }
    const std::optional<std::uint32_t> icon = team_list_icon(team.difficulty);
    const float x = icons.paint(cell, row, icon);
    paint_name(cell, row, x, team.name, colour);

    const std::string action = team.in_roster ? "Remove" : "Add";
    cell.ctx().register_widget(id, row,
                               ui::WidgetInfo::selected_labelled(ui::WidgetType::Button, r.interactive, team.in_roster,
                                                                 action + " team " + team.name));
    const std::optional<std::string> text = shell.frontend.panel.frontend_string(kTeamRowText);
    // The row was registered as a button; its node is turned into a list option here, with the
    // toggled state telling whether the team is in the roster. This has to follow the registration
    // that supplies the node's first contents.
    cell.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
        node.role = ui::Role::ListOption;
        node.toggled = team.in_roster;
        if (text) node.description = *text;
    });
    // Derived from the row's id, so each team's icon has its own node, apart from the row's.
    const ui::Id icon_id = ui::Id::child_str(id, "icon");
    const ui::Rect icon_rect =
        ui::Rect::from_min_size(row.min + ui::Vec2{kIconLeft, 0.0f}, {kIconSize.x, row.height()});
    cell.ctx().register_widget(icon_id, icon_rect,
                               ui::WidgetInfo::labelled(ui::WidgetType::Image, true, action + " icon"));
    cell.ctx().edit_accessible_node(icon_id, [&](ui::AccessNode& node) {
        // The registration needed a label, but the node is to speak through its description alone,
        // so the label is taken off again.
        node.label.reset();
        node.description = std::string(icon_description(team.difficulty));
    });
    // White on the filled rows and black on the plain ones, so the frame can be seen on both.
    fe::paint_original_focus_frame(cell, r, team.in_roster ? kWhite : ui::Color32::kBlack, true);
    // An empty focus_team equals no pool index, so a request for the create row passes over every
    // team.
    if (list.focus_requested && list.focus_team == team.pool_index) {
        r.request_focus();
        r.scroll_to_me(ui::kAlignCenter);
    }
    if (list_hovered_or_focused(r) && list.help_line)
        *list.help_line = "Click " + team.name + " to " + (team.in_roster ? "remove" : "add") +
                          " it. Right click or F2 edits it. Column headers sort the saved team history.";
    statistics_cells(cell, list, team, row);
    return r;
}

}  // namespace

// Zero has an icon to itself and the positive values fall into three bands: 33 gives 1, 34 gives
// 2, and 67 or more gives 3. A negative value has no icon, and the name then moves left.
std::optional<std::uint32_t> team_list_icon(std::int32_t difficulty) {
    if (difficulty < 0) return std::nullopt;
    if (difficulty == 0) return 0;
    if (difficulty <= 33) return 1;
    if (difficulty <= 66) return 2;
    return 3;
}

std::string team_statistics_text(std::span<const std::uint8_t> record, std::size_t column) {
    // The name column, a column past the end and a record that is too short all give an empty
    // text, before any offset is read.
    if (column == 0 || column >= kTeamListColumns || record.size() < formats::kTeamRecordSize) return {};
    const std::uint32_t word = base::load_u32le(record.data() + kStatisticsOffsets[column - 1]);
    const std::uint32_t played = base::load_u32le(record.data() + team_library::kPlayedOffset);
    // A dot marks a zero for a team that has not played. With 3 games played and none won the cell
    // shows 0; with none played it shows the dot. A nonzero word is shown even when no games are
    // recorded.
    if (word == 0 && played == 0) return ".";
    // The difference can fall below zero, so its word is read as signed: 0xFFFFFFFE shows as -2.
    // The other columns are unsigned.
    if (column == kDifferenceColumn) return std::to_string(static_cast<std::int32_t>(word));
    return std::to_string(word);
}

void setup_team_list(SetupView& shell, const SetupTeamList& list, ui::Ui& ui) {
    // Decided once, so the drawing of the rows and the handling of clicks below use the same
    // answer.
    const bool disabled = !team_list_idle(shell);
    Icons icons;
    // The pointer leads into the panel's icon map and is used only while the rows are being drawn.
    if (const auto it = shell.frontend.panel.icons.find(kIconBitmap); it != shell.frontend.panel.icons.end())
        icons.strip = &it->second;
    const bool contrast = fe::normal_ui_comfort_choice(ui.ctx()).value_or(fe::ComfortChoice{}).high_contrast;

    std::vector<ui::Response> rows;
    rows.reserve(list.rows.size() + 1);
    // The create row comes first, so the response for list.rows[i] is always at rows[i + 1]; the
    // loop at the end relies on this.
    rows.push_back(create_team_row(shell, list, icons, ui, disabled));
    for (const SetupTeamRow& team : list.rows)
        rows.push_back(team_row(shell, list, icons, team, ui, disabled, contrast));

    (void)fe::original_list_navigation(ui.ctx(), rows, false);
    // The create row is left out, so the "Available teams" list holds saved teams only.
    fe::original_list_rows(ui, "Available teams", std::span(rows).subspan(1), true);
    // The actions after every row is drawn: a click reorders the roster.
    if (disabled) return;
    if (rows[0].clicked) {
        fe::open_setup_team_editor(shell, 0, 0);
        return;
    }
    // At most one action is taken in a pass, and each one returns at once because it may change
    // the roster or the page that these rows were drawn from.
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const ui::Response& r = rows[i + 1];
        // Tested before the plain click, so a row that reports both opens the editor and leaves
        // the roster alone.
        if (fe::context_menu_requested(ui.ctx(), r)) {
            fe::open_setup_team_editor(shell, fe::kExistingPoolTeam, list.rows[i].pool_index);
            return;
        }
        if (r.clicked) {
            fe::setup_roster(shell, list.rows[i].pool_index);
            return;
        }
    }
}

ui::Response team_name_field(ui::Ui& ui, const ui::Rect& rect, std::string_view id, std::string_view label,
                             std::string& text, std::uint64_t limit, bool enabled) {
    // Leaves the text colour at its default, so the field keeps the classic style's own colour.
    return team_name_field(ui, rect, ui::Id::from_text(id), label, text, limit, enabled);
}

// Edits the caller's string in place inside a clipped child region and returns the editor's
// response. The widget is registered under the id and rectangle of that response, with the text
// from before and after the edit.
ui::Response team_name_field(ui::Ui& ui, const ui::Rect& rect, ui::Id id, std::string_view label, std::string& text,
                             std::uint64_t limit, bool enabled, std::optional<ui::Color32> text_colour) {
    ui::Ui field = ui::child_region(ui, std::nullopt, rect, {.clip = true});
    fe::frontend_ui::apply_classic_style(field);
    if (text_colour) {
        // The style is copied before the colour is set, so the override stays with this field and
        // does not reach others that share the style.
        auto style = std::make_shared<ui::Style>(field.style());
        style->text_colour_override = *text_colour;
        field.set_style(std::move(style));
    }
    // Must be taken before the editor runs, because the buffer writes straight into text and the
    // old value would be lost.
    const std::string before = text;
    const bool was_enabled = field.enabled();
    // Can only take the enabled state away: a region that is already disabled stays so even when
    // enabled is true.
    field.set_enabled(was_enabled && enabled);
    ui::StringBuffer buffer(text);
    ui::TextEdit edit(buffer);
    edit.id = id;
    edit.desired_width = rect.width();
    edit.char_limit = limit;
    const ui::Response r = std::move(edit).ui(field);
    // The former state comes back before the focus frame is painted, so the switch covers the
    // editor alone.
    field.set_enabled(was_enabled);
    field.ctx().register_widget(r.id, r.rect, ui::WidgetInfo::text_edit(std::string(label), enabled, before, text));
    fe::paint_original_focus_frame(field, r, ui::Color32::kBlack, false);
    return r;
}

}  // namespace kx::client::setup
