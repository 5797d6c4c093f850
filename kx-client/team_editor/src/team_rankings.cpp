// The team rankings section and its table, top to bottom as drawn.
#include "kx/client/team_editor/team_rankings.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend/setup_page.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::team_editor {

namespace {

using team_library::TeamRankingColumn;

// Draws a collapsible table of teams, ranked by a column the user picks, and gives the rest of the
// page a few shared helpers for text and focus. The open flag and the sort column are kept in the
// ui context between frames, while the teams are only read. On each frame the header settles
// whether the body is shown, the column choice is made next, and the table then asks the library
// for the teams in that order. Rows are built from cells of fixed width, so the columns line up
// without measuring text.
constexpr float kRowHeight = 16.0f;
constexpr float kNameHeaderWidth = 139.0f;
constexpr float kCounterWidth = 64.0f;
constexpr float kIconWidth = 32.0f;
constexpr float kIconAndNameWidth = 107.0f;  // with the icon, the header's 139 points
constexpr std::string_view kCounterDescription =
    "Read-only imported or saved ordinary team history. Match counters are credited only by an accepted persistent "
    "result transaction.";

// The counters in the header's order, each with its column.
constexpr std::array<std::pair<TeamRankingColumn::Value, std::size_t>, 7> kCounters{{
    {TeamRankingColumn::Played, team_library::kPlayedOffset},
    {TeamRankingColumn::Won, team_library::kGamesWonOffset},
    {TeamRankingColumn::Lost, team_library::kGamesLostOffset},
    {TeamRankingColumn::Kills, team_library::kKillsOffset},
    {TeamRankingColumn::Killed, team_library::kKilledOffset},
    {TeamRankingColumn::Difference, team_library::kDifferenceOffset},
    {TeamRankingColumn::Points, team_library::kPointsOffset},
}};

// Opens a child ui for one row. It must be paired with end_row, which reports the row's size to
// the parent so that the next row is placed below it.
ui::Ui horizontal_row(ui::Ui& ui, ui::Id id) {
    ui::UiOptions options;
    options.id = id;
    options.layout = ui::UiLayout{false, false};
    return ui.new_child(options);
}

void end_row(ui::Ui& ui, const ui::Ui& row) { (void)ui.reserve(row.min_rect().size()); }

// Space is reserved by width and not by text length, so a long name or number cannot push the
// cells after it out of line.
ui::Response cell(ui::Ui& row, float width, std::string text) {
    const ui::Rect rect = row.reserve({width, kRowHeight});
    return ui::label_in_rect(row, rect, ui::WidgetText(std::move(text)));
}

void header_row(ui::Ui& ui, const RankingTableContext& context) {
    ui::Ui row = horizontal_row(ui, ui::Id::child_str(ui.id(), "ranking-header"));
    // A default-made column supplies the heading for the names. This single cell spans both the
    // icon and the name of the rows below.
    const ui::Response name = cell(row, kNameHeaderWidth, std::string(TeamRankingColumn().label()));
    // The description is added only if the menu has a string for it; otherwise the heading keeps
    // just its label.
    if (const std::optional<std::string> help = context.menu.frontend_string(kTeamNameHelpString))
        row.ctx().edit_accessible_node(name.id, [&](ui::AccessNode& n) { n.description = *help; });
    for (const auto& [column, offset] : kCounters)
        (void)cell(row, kCounterWidth, std::string(TeamRankingColumn(column).label()));
    end_row(ui, row);
}

void icon_cell(ui::Ui& row, const RankingTableContext& context, std::int32_t cpu_word) {
    // The space is taken before any early return. A team without an icon leaves a blank of the
    // same width, and its name stays under the heading.
    const ui::Rect rect = row.reserve({kIconWidth, kRowHeight});
    const std::optional<std::uint32_t> frame = frontend::roster_icon_frame(cpu_word);
    const auto icon = context.menu.icons.find(kTeamIconStrip);
    if (!frame || icon == context.menu.icons.end()) return;
    // The strip is treated as five frames side by side, each 0.2 of its width. Frame 2 starts at u
    // = 0.4 and ends at 0.6.
    const float u = static_cast<float>(*frame) / 5.0f;
    row.painter().image(icon->second.id(), rect, ui::Rect{{u, 0.0f}, {u + 0.2f, 1.0f}}, ui::Color32::kWhite);
}

void team_row(ui::Ui& ui, ui::Id scroll, const RankingTableContext& context, const team_library::LibraryTeam& team) {
    // The row's id comes from the team's identity and not from its position, so it stays with the
    // team when another sort column reorders the table.
    ui::Ui row = horizontal_row(ui, ui::Id::with(scroll, team.identity));
    const std::int32_t cpu_word = team_library::record_word(team.record, team_library::kCpuWordOffset);
    icon_cell(row, context, cpu_word);
    const std::string name = team_library::display_narrow(
        team_library::record_text(team.record, team_library::kNameOffset, team_library::kNameWindow));
    // The layout puts a gap between icon and name that the heading does not have, so it is taken
    // off the name. With a gap of 8 the name gets 99, and 32 + 8 + 99 is again 139. The lower
    // bound keeps the width positive under a very wide spacing.
    const float name_width = std::max(1.0f, kIconAndNameWidth - row.style().item_spacing.x);
    const ui::Response shown = cell(row, name_width, name);
    row.ctx().edit_accessible_node(shown.id,
                                   [&](ui::AccessNode& n) { n.description = controller_description(cpu_word); });
    for (const auto& [column, offset] : kCounters) {
        // The cell gets a copy of the text, because the string is moved into the accessibility
        // value just after.
        std::string text = ranking_counter_text(team.record, offset);
        const ui::Response counter = cell(row, kCounterWidth, text);
        row.ctx().edit_accessible_node(counter.id, [&](ui::AccessNode& n) {
            // A bare number says nothing when read aloud, so the label names the team and the
            // column, and the number goes into the value.
            n.label = fmt::format("Saved team {}: {}", name, TeamRankingColumn(column).label());
            n.value = std::move(text);
            n.description = std::string(kCounterDescription);
        });
    }
    end_row(ui, row);
}

// The header button with its disclosure triangle; the open state it leaves.
bool section_header(ui::Ui& ui, ui::Id section) {
    const ui::Id open_key = ui::Id::child_str(section, "open");
    bool open = false;
    // No stored value means the section starts closed.
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    ui::Button header{ui::WidgetText("Team rankings")};
    header.id = section;
    header.indicator = ui::Indicator::Arrow;
    header.indicator_state = open;
    const ui::Response r = std::move(header).ui(ui);
    if (r.clicked) {
        // Flipped and stored before returning, so the caller shows or hides the body in the frame
        // of the click.
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    ui.ctx().edit_accessible_node(r.id, [open](ui::AccessNode& n) { n.expanded = open; });
    keep_focused_in_view(ui, r);
    return open;
}

TeamRankingColumn column_choice(ui::Ui& body) {
    const ui::Id key = ui::Id::child_str(body.id(), "ranking-column");
    std::uint8_t stored = 0;
    body.ctx().with_typed_values([&](ui::TypedValues& v) { stored = v.get_value<std::uint8_t>(key).value_or(0); });
    // The remainder keeps the stored byte inside the enum: a value equal to the number of columns
    // becomes 0, and one more becomes 1. With nothing stored, column 0 is used.
    TeamRankingColumn column(static_cast<TeamRankingColumn::Value>(stored % TeamRankingColumn::kCount));
    const ui::Response caption = ui::Label(ui::WidgetText("Sort team rankings by")).ui(body);
    const ui::DropdownResponse choice = ui::choice_dropdown(
        body, ui::Id::from_text("ranking-column-choice"), ui::WidgetText(std::string(column.label())),
        [&](ui::Ui& rows) {
            for (std::uint8_t v = 0; v < TeamRankingColumn::kCount; ++v) {
                const TeamRankingColumn each(static_cast<TeamRankingColumn::Value>(v));
                if (ui::choice_dropdown_row(rows, each == column, ui::WidgetText(std::string(each.label()))).clicked)
                    column = each;
            }
        });
    (void)choice.field.labelled_by(caption.id);
    keep_focused_in_view(body, choice.field);
    // Read after the dropdown has run, so a new pick is both stored and returned, and the table
    // below is sorted by it in this same frame.
    const std::uint8_t chosen = column.value;
    body.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value<std::uint8_t>(key, chosen); });
    return column;
}

}  // namespace

// A zero is shown as a dot only for a team that has played no games, which sets "no record yet"
// apart from a real zero. Played 0 and won 0 gives ".", played 3 and won 0 gives "0", and played 0
// with a counter of 2 still gives "2".
std::string ranking_counter_text(const team_library::TeamRecord& record, std::size_t offset) {
    const std::int32_t value = team_library::record_word(record, offset);
    if (value == 0 && team_library::record_word(record, team_library::kPlayedOffset) == 0) return ".";
    return fmt::format("{}", value);
}

// The sign of the stored word selects the text: 0 is human, a positive word is quoted as the
// difficulty, and a negative one is reported as unsupported.
std::string controller_description(std::int32_t cpu_word) {
    if (cpu_word == 0) return "Human-controlled team.";
    if (cpu_word > 0) return fmt::format("Computer-controlled team, difficulty {}.", cpu_word);
    return "Unsupported negative computer difficulty; the stored word is retained and no icon is inferred.";
}

void keep_focused_in_view(const ui::Ui& ui, const ui::Response& response) {
    const ui::Rect clip = ui.clip_rect();
    // Two opposite corners are enough, since a rectangle whose minimum and maximum both lie in the
    // clip area lies in it entirely.
    const bool wholly_visible = clip.contains(response.rect.min) && clip.contains(response.rect.max);
    // Scrolls when focus arrives, and later only if the focused widget is partly outside the clip
    // area. A widget without focus does not move the view.
    if (response.gained_focus || (response.has_focus() && !wholly_visible)) response.scroll_to_me(0xFF);
}

void team_rankings_section(ui::Ui& ui, const team_library::TeamLibrary& library, const frontend::MenuPanel& menu) {
    // The id is built on the calling ui's id, and the open flag and sort column are stored under
    // ids derived from it, so changing it would lose both.
    const ui::Id section = ui::Id::with(ui.id(), ui::Id::from_text("team133-rankings").value());
    if (!section_header(ui, section)) return;
    ui::UiOptions options;
    options.id = ui::Id::child_str(section, "body");
    ui::Ui body = ui.new_child(options);
    const TeamRankingColumn column = column_choice(body);
    ui::ScrollAreaOptions scroll;
    // The heading and seven counters take 139 + 7 * 64 = 587 points before spacing, which may be
    // wider than the window. Vertical movement is left to whatever surrounds the table.
    scroll.scroll_x = true;
    scroll.scroll_y = false;
    scroll.bar_thickness = 8.0f;
    team_ranking_table(scroll, body, RankingTableContext{menu, library, column});
    ui::Label(ui::WidgetText(kRankingsNote).with_size(11.0f)).ui(body);
    (void)ui.reserve(body.min_rect().size());
}

// The scroll options come from the caller, so the table can be placed with other scrolling
// behaviour without changing how its rows are built.
void team_ranking_table(const ui::ScrollAreaOptions& scroll, ui::Ui& ui, const RankingTableContext& context) {
    ui::UiOptions options;
    options.id = ui::Id::from_text("team133-ranking-scroll");
    ui::Ui area = ui.new_child(options);
    // Taken from the outer area and not from the ui inside the scroll area, so the row ids do not
    // depend on how that inner ui is made.
    const ui::Id scroll_id = area.id();
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& table) {
        header_row(table, context);
        // The ranking is asked for again on each draw, so changes to the library or the column
        // show without any cached order to refresh.
        for (const team_library::LibraryTeam* team : context.library.ranked_teams(context.column))
            team_row(table, scroll_id, context, *team);
    });
    (void)ui.reserve(area.min_rect().size());
}

}  // namespace kx::client::team_editor
