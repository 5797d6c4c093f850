// The original-look local setup page: the dialog's controls in the order of
// drawing, which is the order the keyboard focus is built from at the end.
#include "kx/client/frontend/setup_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/setup/setup_team_list.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

using team_library::TeamRankingColumn;

// Controls of the dialog.
constexpr std::int32_t kTeamsList = 1032;
constexpr std::int32_t kRosterList = 1033;
constexpr std::int32_t kVictoriesControl = 1034;
constexpr std::int32_t kKelboControl = 1038;
constexpr std::int32_t kRosterFrame = 1065;
constexpr std::int32_t kStartButton = 1066;
constexpr std::int32_t kTerrainButton = 1262;
constexpr std::int32_t kTerrainFrame = 1265;
constexpr std::int32_t kKelboLabel = 1296;
constexpr std::int32_t kVictoriesLabel = 1297;
constexpr std::int32_t kKelboValue = 1298;
constexpr std::int32_t kVictoriesValue = 1299;

// Frontend strings.
constexpr std::uint16_t kRosterName = 39;
constexpr std::uint16_t kRowHelp = 46;
constexpr std::uint16_t kRosterHelp = 120;
constexpr std::uint16_t kTerrainCaption = 162;
constexpr std::uint16_t kStartHelp = 267;
constexpr std::uint16_t kKelboCaption = 360;
constexpr std::uint16_t kVictoriesCaption = 361;
constexpr std::uint16_t kTerrainHelp = 371;
constexpr std::uint16_t kMissionsHelp = 380;

// Frontend cues and pictures.
constexpr std::uint8_t kEditorCue = 9;
constexpr std::uint8_t kTrackbarCue = 16;
constexpr std::uint8_t kSetupStartCue = 28;
constexpr std::uint16_t kRosterIcon = 244;
constexpr ButtonPictures kSetupStartPictures{235, 237, 236};
constexpr ButtonPictures kMissionsPictures{238, 239, 238};

constexpr float kSetupRowHeight = 17.0f;
constexpr float kHeadingHeight = 18.0f;
constexpr std::uint8_t kMaxVictories = 9;

const ui::Color32 kSetupWhite = ui::Color32::from_rgb(255, 255, 255);
constexpr ui::Color32 kRosterFill{48, 150, 250, 255};
constexpr ui::Color32 kContrastFill{0, 64, 160, 255};
constexpr ui::Color32 kContrastText{255, 221, 0, 255};
constexpr ui::Color32 kTerrainFill{0, 160, 240, 255};
constexpr ui::Color32 kTrackbarFill{245, 245, 245, 255};
constexpr ui::Color32 kSeparator{128, 128, 128, 255};

// Byte offsets, within one team record, of seven four-byte statistics fields.
// equal_outside_statistics walks them from front to back, so they must stay ascending and must not
// overlap. pool_with_library_statistics copies these same fields, so what is ignored in the
// comparison is exactly what gets replaced.
constexpr std::array<std::size_t, 7> kStatisticsOffsets{360, 364, 376, 380, 400, 404, 408};

// The result is a string of its own, so a caller that passes it on as a string_view has to keep it
// in a local first, as the trackbars do with their captions.
std::string frontend_text(const SetupPageView& view, std::uint16_t id, std::string_view fallback) {
    return view.frontend.panel.frontend_string(id).value_or(std::string(fallback));
}

void help(const SetupPageView& view, const ui::Ui& ui, const ui::Response& r, std::uint16_t id) {
    // The optional view handed on below points into this local string, so it is valid only while
    // this function runs. A string missing from the panel still registers the control, just
    // without help text.
    const std::optional<std::string> text = view.frontend.panel.frontend_string(id);
    register_original_control(ui, r, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void request_cue(const SetupPageView& view, std::uint8_t cue) { view.request_frontend_cue(cue); }

// Keyboard focus counts the same as the pointer, so a player who tabs through the dialog gets the
// same hint lines. Each control overwrites the shared hint when it qualifies: with focus on the
// terrain picture and the pointer over the start button, the start button's hint wins because it
// is drawn later.
bool hovered_or_focused(const ui::Response& r) { return r.hovered || r.has_focus(); }

ui::Rect rect_of(const SetupLayout& layout, std::int32_t control) { return setup_list_rect(layout, control); }

// Writes the text fitted into the rectangle: centred down, clipped across.
void fit_original_text(ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& face) {
    paint_text_no_wrap(ui.painter().with_clip_rect(rect), {rect.min.x, rect.center().y}, TextAnchor{0, true}, text,
                       face, ui::Color32::kBlack);
}

ui::FontId bold_face() { return init_ui_statics().font; }

}  // namespace

// The two captioned group frames; the roster's top edge sits 6 points lower.
void paint_setup_roster(const SetupPageView& view, ui::Ui& ui, const SetupLayout& layout) {
    ui::Rect roster = rect_of(layout, kRosterFrame);
    roster.min.y += 6.0f;
    paint_classic_group_box(ui, roster, frontend_text(view, kRosterName, "Player roster"),
                            frontend_ui::frontend_font(ui));
    paint_classic_group_box(ui, rect_of(layout, kTerrainFrame),
                            frontend_text(view, kTerrainCaption, "Selected terrain"), frontend_ui::frontend_font(ui));
}

namespace {

// Compares the stretches between the statistics fields and skips the fields themselves. With the
// offsets above it checks bytes 0 to 359, 368 to 375, 384 to 399 and everything from 412 on;
// neighbouring fields such as 360 and 364 leave an empty stretch between them, which compares
// equal. Both spans must have the same length and reach at least byte 412, since b is read without
// a bound of its own; the caller checks its size first.
bool equal_outside_statistics(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::size_t from = 0;
    for (const std::size_t offset : kStatisticsOffsets) {
        if (!std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(offset),
                        b.begin() + static_cast<std::ptrdiff_t>(from)))
            return false;
        // Resumes just past the four-byte field: after offset 364 the next stretch starts at 368
        // and runs up to 376.
        from = offset + 4;
    }
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.end(),
                      b.begin() + static_cast<std::ptrdiff_t>(from));
}

struct Column {
    std::string_view heading;
    float width;
};

// Sizes every column but the first from its heading, then gives the first what is left. The
// heading is measured in the current frontend font, so the widths follow a font change on the next
// drawing.
std::array<Column, TeamRankingColumn::kCount> column_widths(const ui::Ui& ui, float area_width) {
    std::array<Column, TeamRankingColumn::kCount> columns;
    float rest = area_width;
    const ui::FontId face = frontend_ui::frontend_font(ui);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string_view heading = TeamRankingColumn(static_cast<TeamRankingColumn::Value>(c)).label();
        columns[c].heading = heading;
        // The first column is settled after the loop, once the others have taken their share of
        // the area.
        if (c == 0) continue;
        const float base = c == columns.size() - 1 ? 68.0f : 50.0f;
        const float text =
            std::ceil(ui.fonts().layout_no_wrap(std::string(heading), face, ui::Color32::kBlack)->rect.width() + 8.0f);
        // The measured text has 8 points added and is rounded up, and the base is a floor: a
        // heading 47.3 points wide gives ceil(55.3) = 56, which beats 50, while one 30 points wide
        // stays at 50. The last column starts from 68 instead.
        columns[c].width = std::max(base, text);
        rest -= columns[c].width;
    }
    // The floor of 96 can make the columns wider than the area. If the others take 230 of 300
    // points, the 70 left become 96 and the row overruns by 26; the clipped list region cuts off
    // the excess.
    columns[0].width = std::max(96.0f, rest);
    return columns;
}

// Reads the sort choice that a heading click stored in the context under this key. Nothing stored,
// or a number at or above the column count, means no sorting, so callers can cast the result to a
// ranking column without another check.
std::optional<std::uint8_t> sort_column(const ui::Context& ctx, ui::Id key) {
    std::optional<std::uint8_t> column;
    ctx.with_typed_values([&](ui::TypedValues& values) { column = values.get_value<std::uint8_t>(key); });
    if (column && *column >= TeamRankingColumn::kCount) return std::nullopt;
    return column;
}

// Step 4: the selected teams, one row each, in slot order.
void roster_list(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint, ui::Ui& ui,
                 const std::vector<desktop::PoolEntry>& entries) {
    // While the terrain is pending the rows are still drawn, but their regions are disabled and
    // the action loop at the end stops at once.
    const bool frozen = view.setup_terrain_pending();
    const ui::Rect rect = rect_of(layout, kRosterList);
    // Without a dialog template the bevel is drawn one point outside the list rectangle instead of
    // on it.
    paint_classic_bevel(ui.painter(), layout.template_found ? rect : rect.expand(1.0f), true, kSetupWhite);
    const ui::Id frame_id = ui::Id::child_str(ui.id(), "selected-team-roster-help");
    const ui::Response frame = ui.interact(rect, frame_id, ui::Sense::hover());
    ui.ctx().register_widget(frame_id, rect,
                             ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Selected team roster"));
    help(view, ui, frame, kRosterHelp);
    // Taken before any row declares itself. register_declared at the end receives this earlier
    // list together with the ui, so moving this line below the rows would count them as having
    // been there already.
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    ui::Ui list = ui::child_region(ui, ui::Id::from_text("selected-team-roster"), rect.shrink(2.0f), {.clip = true});
    // With no comfort choice stored, a default-constructed one decides the colours. Fill and text
    // switch together, so the text keeps its matching background.
    const bool contrast = normal_ui_comfort_choice(ui.ctx()).value_or(ComfortChoice{}).high_contrast;
    const ui::Color32 fill = contrast ? kContrastFill : kRosterFill;
    const ui::Color32 text = contrast ? kContrastText : kSetupWhite;
    const auto icon = view.frontend.panel.icons.find(kRosterIcon);
    std::vector<ui::Response> rows;
    std::vector<std::uint32_t> indices;
    ui::ScrollAreaOptions scroll;
    scroll.max_height = list.max_rect().height();
    ui::ScrollArea(scroll).show(list, [&](ui::Ui& area) {
        for (const std::int32_t slot : view.setup.team_selectors) {
            // A selector that is negative or past the end of the pool names no entry and draws no
            // row. The test for a negative slot has to come first, because the cast to an unsigned
            // type would turn -1 into a huge number.
            if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size()) continue;
            const desktop::PoolEntry& entry = entries[static_cast<std::size_t>(slot)];
            const ui::Rect row = area.reserve({area.max_rect().width(), kSetupRowHeight});
            // The id follows the team's pool index, not its place in the list, so a row keeps its
            // identity when removing another team shifts it up.
            const ui::Id id = ui::Id::with_number("setup169-selected", entry.index);
            ui::Ui cell = ui::child_region(area, std::nullopt, row, {.clip = true, .disabled = frozen});
            const ui::Response r = cell.interact(row, id, ui::Sense::clickable());
            cell.painter().rect_filled(row, {}, fill);
            float name_x = row.min.x + 4.0f;
            if (const std::optional<std::uint32_t> frame_no = roster_icon_frame(entry.control);
                frame_no && icon != view.frontend.panel.icons.end()) {
                const ui::Pos2 at{std::floor(row.min.x + 2.0f), std::floor(row.center().y - 8.0f)};
                // The icon picture is a strip five frames wide, so each frame covers a fifth of
                // its width. A control value of 40 gives frame 2, which samples from 0.4 to 0.6.
                // If the strip is not loaded, the icon is left out and the name stays at the left
                // edge.
                const float u = static_cast<float>(*frame_no) / 5.0f;
                cell.painter().image(icon->second.id(), ui::Rect::from_min_size(at, {32, 16}),
                                     {{u, 0.0f}, {u + 0.2f, 1.0f}}, kSetupWhite);
                name_x = row.min.x + 36.0f;
            }
            paint_text_no_wrap(cell.painter().with_clip_rect(row), {name_x, row.center().y}, TextAnchor{0, true},
                               entry.name, frontend_ui::frontend_font(cell), text);
            paint_original_focus_frame(cell, r, ui::Color32::kBlack, true);
            cell.ctx().register_widget(
                id, row, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, true, entry.name));
            // Replaces the plain label role registered just before with a list option, and names
            // the action rather than just the team, so that assistive tools announce what
            // activating the row does.
            cell.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
                node.role = ui::Role::ListOption;
                node.label = fmt::format("Remove team {}", entry.name);
                node.value = entry.name;
            });
            help(view, cell, r, kRowHelp);
            if (hovered_or_focused(r))
                hint =
                    fmt::format("Click {} to remove it. Right click, F2 or Shift+F10 edits its details.", entry.name);
            // rows and indices grow together, one entry for each drawn row. Skipped slots add to
            // neither, so position i in both refers to the same team even when it differs from the
            // slot number.
            rows.push_back(r);
            indices.push_back(entry.index);
        }
    });
    (void)original_list_navigation(ui.ctx(), rows, false);
    original_list_rows(list, frontend_text(view, kRosterName, "Player roster"), rows, true);
    // Actions after the rows are drawn: a removal reorders the slots.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (frozen) break;
        // The context menu is tested before the click, so a row that reports both opens the editor
        // and keeps its team. Either action ends the loop, because the remaining responses
        // describe the roster as it was before the change.
        if (context_menu_requested(ui.ctx(), rows[i])) {
            view.open_setup_team_editor(kExistingPoolTeam, indices[i]);
            break;
        }
        if (rows[i].clicked) {
            view.setup_roster(indices[i]);
            break;
        }
    }
    layout.layout.register_declared(kRosterList, before, ui);
}

// Step 5: the landscape picture, which regenerates the terrain.
ui::Response terrain_button(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint,
                            ui::Ui& ui) {
    const bool frozen = view.setup_terrain_pending();
    const ui::Rect control = rect_of(layout, kTerrainButton);
    // With a template the control rectangle includes the border, so the picture is pulled in by 2
    // points. Without one the control is the picture itself, and the bevel below goes 2 points
    // outside it.
    const ui::Rect picture = layout.template_found ? control.shrink(2.0f) : control;
    paint_classic_bevel(ui.painter(), layout.template_found ? control : control.expand(2.0f), true, kTerrainFill);
    // The picture is the terrain the match will play: the editor's own terrain,
    // saved but not adopted, is not shown.
    if (const auto& texture = view.terrain_preview.texture; texture && view.preview_shows_setup_terrain()) {
        ui.painter().image(texture->id(), picture, {{0, 0}, {1, 1}}, kSetupWhite);
    } else {
        ui::Ui label = ui::child_region(ui, std::nullopt, picture, {.clip = true});
        (void)sized_label(label, picture, frozen ? "Preparing selected terrain…" : "Choose terrain");
    }
    // Decides what a plain click does: regenerate, or post a notice that points to the editor. The
    // description and the hint use the same flag, so their wording agrees with the action.
    const bool regenerable = view.check_data_folder_terrain();
    bool focus = false;
    // A one-time request to focus this button. It is left standing while the more-options modal is
    // open, so the focus is not pulled out from under the modal; the first drawing after it closes
    // clears the flag and takes the focus.
    if (view.setup_terrain_focus && !view.frontend.setup.more_options_open) {
        view.setup_terrain_focus = false;
        focus = true;
    }
    ui::Ui button =
        ui::child_region(ui, ui::Id::child_str(ui.id(), "choose-terrain"), control, {.clip = true, .disabled = frozen});
    const ui::Id id = ui::Id::child_str(button.id(), "button");
    const ui::Response r = button.interact(control, id, ui::Sense::clickable());
    if (focus) r.request_focus();
    button.ctx().register_widget(id, control,
                                 ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, "Choose terrain"));
    button.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
        node.description = regenerable
                               ? "Regenerate from the retained type preference. Show context menu opens Terrain editor."
                               : "Regeneration unavailable. Show context menu opens Terrain editor.";
    });
    paint_original_focus_frame(button, r, ui::Color32::kBlack, true);
    layout.layout.register_control(kTerrainButton, r);
    help(view, button, r, kTerrainHelp);
    // The child region is already disabled while the terrain is pending; this test also keeps a
    // context menu request from reaching the editor.
    if (!frozen) {
        if (context_menu_requested(ui.ctx(), r)) {
            // A refused editor leaves its message in the setup notice. The cue is requested only
            // if the terrain editor is really showing after the call, so a call that succeeds
            // without bringing it up stays silent.
            if (auto opened = view.open_setup_editor(shell::EditorKind::Terrain); !opened)
                view.setup_notice = std::move(opened.error());
            else if (view.shows_terrain_editor())
                request_cue(view, kEditorCue);
        } else if (r.clicked && regenerable) {
            // Regeneration needs a word from the frontend clock first. If that fails, its error
            // takes the place of the regeneration result, so both kinds of failure end in the same
            // setup notice, and setup_regeneration is set only on success.
            auto word = view.frontend_clock_word();
            std::expected<void, std::string> regenerated =
                word ? view.regenerate_menu_terrain(*word) : std::unexpected(std::move(word.error()));
            if (regenerated) {
                view.setup_regeneration = true;
                request_cue(view, kEditorCue);
            } else {
                view.setup_notice = std::move(regenerated.error());
            }
        } else if (r.clicked) {
            view.setup_notice =
                "The selected terrain controller is unavailable. Open Terrain editor to inspect or choose terrain.";
        }
    }
    if (hovered_or_focused(r))
        hint =
            regenerable
                ? "Regenerate from the retained terrain type preference. Right click, F2 or Shift+F10 opens its editor."
                : "The selected terrain controller is unavailable. Right click, F2 or Shift+F10 opens Terrain editor.";
    // Handed back so that original_setup_page can return it to its own caller.
    return r;
}

// A trackbar of the dialog: the value edited through a copy, or none when unchanged.
struct Trackbar {
    // Dialog ids of the caption, the slider and the value text, in that order. Each is looked up
    // in the layout separately, and the slider's id is also the one registered with the layout.
    std::int32_t label, control, value;
    // Names the slider's child region and, with "-label" added, its caption. It must differ
    // between the two trackbars, or their ids would collide.
    std::string_view region_id;
    // Offset from the frame origin, used for the slider only when no dialog template was found.
    ui::Vec2 fixed_offset;
};

struct TrackbarOutcome {
    // Empty when the value stayed as it was, so callers can tell a real edit from a mere redraw
    // and request the cue once for each change.
    std::optional<std::uint8_t> changed;
    bool hovered = false;
};

// Draws the caption, slider and value text, and reports an edit without storing it; the caller
// decides where the new value goes. The value text comes from the caller as well, and shows the
// state from before an edit made in this same drawing.
TrackbarOutcome trackbar(const SetupLayout& layout, const SetupPageView& view, ui::Ui& ui, const Trackbar& spec,
                         std::string_view caption, std::uint8_t value, std::uint8_t maximum,
                         std::optional<std::string_view> description, std::string_view shown) {
    const bool frozen = view.setup_terrain_pending();
    const ui::Rect label_rect = rect_of(layout, spec.label);
    fit_original_text(ui, label_rect, caption, bold_face());
    const ui::Id label_id = ui::Id::child_str(ui.id(), fmt::format("{}-label", spec.region_id));
    (void)ui.interact(label_rect, label_id, ui::Sense::hover());
    ui.ctx().register_widget(label_id, label_rect,
                             ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(caption)));
    const ui::Rect control = rect_of(layout, spec.control);
    paint_classic_bevel(ui.painter(), control, true, kTrackbarFill);
    // The template's rectangle is used as it is. Otherwise a 97 by 19 slider is placed at its
    // fixed offset, with the track set to 95 points below.
    const ui::Rect inner =
        layout.template_found ? control : ui::Rect::from_min_size(layout.frame_origin + spec.fixed_offset, {97, 19});
    ui::Ui bar =
        ui::child_region(ui, ui::Id::child_str(ui.id(), spec.region_id), inner, {.clip = true, .disabled = frozen});
    // The style is copied and changed for this region alone; the other controls keep their own
    // slider width and row height.
    auto style = std::make_shared<ui::Style>(bar.style());
    style->slider_width = layout.template_found ? inner.width() : 95.0f;
    style->interact_size.y = inner.height();
    bar.set_style(style);
    // The control works on this copy within 1 to maximum. Comparing it with value afterwards is
    // what detects an edit.
    std::uint8_t edited = value;
    const ui::Response r = original_number_control(bar, TrackbarSpec{"", edited, 1, maximum, false, false, true});
    (void)r.labelled_by(label_id);
    bar.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = std::string(caption);
        node.numeric_value = edited;
        if (description) node.description = std::string(*description);
    });
    paint_original_focus_frame(bar, r, ui::Color32::kBlack, true);
    layout.layout.register_control(static_cast<std::uint32_t>(spec.control), r);
    (void)frontend_ui::default_font_label(ui, rect_of(layout, spec.value), shown);
    TrackbarOutcome out;
    out.hovered = hovered_or_focused(r);
    // A disabled slider reports no change, even if the copy came back different from the value
    // passed in.
    if (r.interactive && edited != value) out.changed = edited;
    return out;
}

void kelbo_trackbar(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint,
                    ui::Ui& ui) {
    const std::size_t n = view.selected_team_count();
    // A reference, so the assignment below changes the setup itself. Until the slider moves, the
    // stored counts stay as they are, including any that differ between teams.
    auto& counts = view.revivo_per_team;
    const std::string caption = frontend_text(view, kKelboCaption, "Revivo in team");
    const std::uint8_t limit = kelbo_team_limit(n);
    // The slider can show only one number, so it stands on the first team's count, held within 1
    // and the limit for this many teams. This needs a limit of at least 1, as clamp requires
    // ordered bounds. A count of 5 under a limit of 3 puts the slider on 3, while the value text
    // is still built from the stored counts.
    const std::uint8_t first = std::clamp<std::uint8_t>(counts[0], 1, limit);
    const Trackbar spec{kKelboLabel, kKelboControl, kKelboValue, "setup-kelbo-count", {31, 198}};
    const TrackbarOutcome out =
        trackbar(layout, view, ui, spec, caption, first, limit, std::nullopt, kelbo_count_text(counts, n));
    if (out.changed) {
        // Any move replaces all the counts with one uniform set. With counts of 2 and 3 the slider
        // stands on 2 under the text "Mixed"; moving it to 4 stores the uniform set for 4.
        counts = uniform_kelbo_counts(n, *out.changed);
        request_cue(view, kTrackbarCue);
    }
    if (out.hovered)
        hint =
            "Choose how many revivo enter for each selected team, within the original per-team and eighteen-kelbo "
            "limits.";
}

void victories_trackbar(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint,
                        ui::Ui& ui) {
    std::uint8_t& victories = view.frontend.setup.victories_required;
    // Written back in place on every drawing, so an out-of-range value mends itself before it is
    // shown or used: 0 becomes 1, and 12 becomes 9.
    victories = std::clamp<std::uint8_t>(victories, 1, kMaxVictories);
    const std::string caption = frontend_text(view, kVictoriesCaption, "Victories required");
    const Trackbar spec{kVictoriesLabel, kVictoriesControl, kVictoriesValue, "setup-victory-target", {182, 198}};
    const TrackbarOutcome out = trackbar(layout, view, ui, spec, caption, victories, kMaxVictories,
                                         "Choose one through nine round victories for the next local series. Missions "
                                         "retain their separate one-win rule.",
                                         std::to_string(victories));
    if (out.changed) {
        victories = *out.changed;
        request_cue(view, kTrackbarCue);
    }
    if (out.hovered)
        hint =
            "Choose how many round victories win the next local series. This value stays fixed until returning to "
            "setup.";
}

// Step 9: the available teams with their headings.
void available_teams(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint, ui::Ui& ui,
                     const std::vector<desktop::PoolEntry>& entries) {
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    const ui::Rect rect = rect_of(layout, kTeamsList);
    const ui::Rect area{{rect.min.x + 5.0f, rect.min.y + 4.0f}, {rect.max.x - 5.0f, rect.max.y - 4.0f}};
    paint_classic_bevel(ui.painter(), rect, true, kSetupWhite);

    std::optional<std::uint32_t> highlight;
    // Only an edit of a team already in the pool marks a row to return to. After any other kind of
    // edit, highlight stays empty.
    if (view.frontend.setup.last_edited_kind == kExistingPoolTeam) highlight = view.frontend.setup.last_edited_index;
    // True for one drawing, the first with the modal closed. It must be worked out before the flag
    // is set on the next line, and it is used much later, when the list is told whether to take
    // the focus.
    const bool first_showing = !view.frontend.setup.teams_shown && !view.frontend.setup.more_options_open;
    if (first_showing) view.frontend.setup.teams_shown = true;

    const ui::Id outer = ui::Id::child_str(ui.id(), "setup169-list-outer");
    const ui::Response frame = ui.interact(rect, outer, ui::Sense::hover());
    ui.ctx().register_widget(outer, rect,
                             ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Available team table"));
    set_context_help(ui, frame, std::nullopt);

    const ui::Id region_id = ui::Id::from_text("setup-team-library");
    ui::Ui list = ui::child_region(ui, region_id, area, {.clip = true});
    const auto columns = column_widths(list, area.width());
    const ui::Id sort_key = ui::Id::child_str(region_id, "original-team-ranking");
    std::optional<std::uint8_t> sorted = sort_column(ui.ctx(), sort_key);

    // The heading row.
    float x = area.min.x;
    // Headings are laid out left to right from the same widths that the rows receive later, which
    // keeps the columns in line. The separator is a one-point strip inside the right edge of each
    // cell.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ui::Rect cell = ui::Rect::from_min_size({x, area.min.y}, {columns[c].width, kHeadingHeight});
        const ui::Id id = ui::Id::with_text(list.id(), "team169-heading", columns[c].heading);
        const ui::Response r = list.interact(cell, id, ui::Sense::clickable());
        paint_text_no_wrap(list.painter().with_clip_rect(cell), {cell.min.x + 4.0f, cell.min.y + 3.0f},
                           TextAnchor{0, false}, columns[c].heading, frontend_ui::frontend_font(list),
                           ui::Color32::kBlack);
        list.painter().rect_filled({{cell.max.x - 1.0f, cell.min.y}, cell.max}, {}, kSeparator);
        paint_original_focus_frame(list, r, ui::Color32::kBlack, true);
        list.ctx().register_widget(
            id, cell, ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, std::string(columns[c].heading)));
        list.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
            node.label = fmt::format("Sort available teams by {}", columns[c].heading);
            node.value = std::string(columns[c].heading);
        });
        ui::set_accessible_selected(list, r, sorted == c, false);
        if (r.clicked) {
            // The click updates the local choice as well as the stored one, so the rows below are
            // already in the new order in this drawing; the stored copy carries it into the next.
            sorted = static_cast<std::uint8_t>(c);
            ui.ctx().with_typed_values(
                [&](ui::TypedValues& values) { values.insert_value<std::uint8_t>(sort_key, *sorted); });
        }
        x += columns[c].width;
    }

    // The rows, with the library's statistics and in the chosen order.
    std::optional<team_import::TeamImport> statistics;
    std::vector<std::size_t> order(entries.size());
    // Starts as pool order: 0, 1, 2 and so on. It stays that way when no column is chosen, when
    // there is no pool, or when the pool does not pass the import check.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (view.setup.team_pool) {
        std::vector<std::span<const std::uint8_t>> library;
        // The records come from the team panel's working library, so edits made there show up in
        // the statistics here. The spans point into that library and are needed only for the merge
        // just below.
        for (const auto& team : view.team_panel.editor.working().teams) library.emplace_back(team.record);
        auto checked =
            team_import::TeamImport::from_bytes(pool_with_library_statistics(*view.setup.team_pool, library));
        if (checked) {
            statistics = std::move(*checked);
            if (sorted)
                order =
                    TeamRankingColumn::rank_pool(static_cast<TeamRankingColumn::Value>(*sorted), statistics->pool());
        }
    }
    const ui::Rect rows_rect{{area.min.x, area.min.y + kHeadingHeight}, area.max};
    ui::Ui rows =
        ui::child_region(list, ui::Id::child_str(region_id, "team-library-scroll"), rows_rect, {.clip = true});
    ui::ScrollAreaOptions scroll;
    scroll.max_height = rows_rect.height();
    ui::ScrollArea(scroll).show(rows, [&](ui::Ui& inner) {
        std::vector<setup::SetupTeamRow> rows;
        rows.reserve(order.size());
        for (const std::size_t at : order) {
            const desktop::PoolEntry& entry = entries[at];
            rows.push_back({entry.name, entry.index, entry.selected, entry.control});
        }
        setup::SetupTeamList list;
        list.rows = rows;
        for (std::size_t c = 0; c < columns.size(); ++c) list.column_widths[c] = columns[c].width;
        // The team last edited from here is brought back into view once.
        list.focus_requested = first_showing && highlight.has_value();
        list.focus_team = highlight;
        list.help_line = &hint;
        if (statistics) list.pool = statistics->pool();
        view.setup_team_list(list, inner);
    });
    layout.layout.register_declared(kTeamsList, before, ui);
}

// Step 10: Start match, or Missions for one human team.
void start_button(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint, bool ready,
                  ui::Ui& ui) {
    // Holds a value when the selection is a single human team, and this alone turns the button
    // from Start match into Missions: its pictures, help, enabling rule and action all follow from
    // it.
    const std::optional<std::uint32_t> human = view.single_selected_human_team();
    const bool missions = human.has_value();
    const bool frozen = view.setup_terrain_pending();
    const std::size_t n = view.selected_team_count();
    const bool match_play = view.match_play();
    bool enabled = false;
    if (!view.preparing()) {
        // Missions needs no pending terrain and no running match. A local match needs match play,
        // ready data and two to six teams. Three teams with the data still not ready leave the
        // button disabled, and so would seven teams with everything ready. Preparation in progress
        // disables both forms.
        enabled = missions ? !frozen && !view.match_running() : !frozen && match_play && ready && n >= 2 && n <= 6;
    }
    // The request to focus the button waits until the button is enabled and is then used up, so it
    // is not lost while data is still being prepared.
    const bool focus = enabled && view.frontend.setup.focus_start;
    if (focus) view.frontend.setup.focus_start = false;
    const ui::Rect rect = rect_of(layout, kStartButton);
    const ui::Rect picture = ui::Rect::from_min_size(rect.min, {70, 88});
    ui::Response r;
    if (!missions) {
        r = frontend_ui::image_button(ui, view.frontend.panel, rect, picture, kSetupStartPictures, "Start match",
                                      enabled, focus);
    } else if (view.frontend.panel.menu_images.contains(kMissionsPictures.normal)) {
        r = frontend_ui::image_button(ui, view.frontend.panel, rect, picture, kMissionsPictures, "Missions", enabled,
                                      focus);
    } else {
        r = original_push_button(ui, rect, "original-setup-missions", "Missions", enabled, focus);
    }
    layout.layout.register_control(kStartButton, r);
    help(view, ui, r, missions ? kMissionsHelp : kStartHelp);
    // Tied to holding the button rather than to the click, so the cue is requested while the
    // button is still down, before any match or mission starts.
    if (response_is_held(ui, r)) request_cue(view, kSetupStartCue);
    if (r.clicked && enabled) {
        std::expected<void, std::string> outcome;
        if (missions) {
            const auto& pool = view.setup.team_pool;
            // Makes sure the whole record lies inside the pool before it is copied: team 2 needs
            // at least three record lengths. If it does not fit, the player is asked to choose the
            // team again.
            if (pool && (std::size_t{*human} + 1) * formats::kTeamRecordSize <= pool->size()) {
                const std::vector<std::uint8_t> record(
                    pool->begin() + std::size_t{*human} * formats::kTeamRecordSize,
                    pool->begin() + (std::size_t{*human} + 1) * formats::kTeamRecordSize);
                outcome = view.selected_mission_team(record);
            } else {
                outcome = std::unexpected(std::string("Selected human team is no longer available. Choose it again."));
            }
        } else {
            outcome = view.request_match_start();
        }
        // Success clears the notice of an earlier failed attempt; a failure replaces it with the
        // new message.
        view.frontend.setup.start_notice = outcome ? std::string() : std::move(outcome.error());
    }
    if (hovered_or_focused(r)) {
        if (missions)
            hint = frontend_text(view, kMissionsHelp, "Play Missions with the selected human team.");
        else
            hint = std::string(start_match_hint(enabled, n, match_play));
    }
}

}  // namespace

// Only the first team_count entries are compared, at most six, so leftover counts of unselected
// teams do not matter: 2, 2, 4 gives "2" for two teams and "Mixed" for three. With no teams it
// shows the first count.
std::string kelbo_count_text(std::span<const std::uint8_t, 6> counts, std::size_t team_count) {
    const std::size_t n = std::min<std::size_t>(team_count, counts.size());
    if (n >= 1 && !std::all_of(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(n),
                               [&](std::uint8_t c) { return c == counts[0]; }))
        return "Mixed";
    return std::to_string(counts[0]);
}

// Chooses a frame of the roster's icon strip from a team's control value: 0 gives frame 0, 1 to 33
// frame 1, 34 to 66 frame 2, and anything higher frame 3. A negative value has no icon, and the
// row then starts its name further left.
std::optional<std::uint32_t> roster_icon_frame(std::int32_t control) {
    if (control < 0) return std::nullopt;
    if (control == 0) return 0;
    if (control <= 33) return 1;
    if (control <= 66) return 2;
    return 3;
}

// Returns a copy of the pool in which each team takes its statistics from the library entry that
// matches it in every other byte. The pool passed in is not changed, and the copy has the same
// length and team order, so row indices still fit. A trailing piece shorter than a record is
// copied as it is.
std::vector<std::uint8_t> pool_with_library_statistics(std::span<const std::uint8_t> pool,
                                                       std::span<const std::span<const std::uint8_t>> library) {
    std::vector<std::uint8_t> copy(pool.begin(), pool.end());
    for (std::size_t at = 0; at + formats::kTeamRecordSize <= copy.size(); at += formats::kTeamRecordSize) {
        const std::span<std::uint8_t> record(copy.data() + at, formats::kTeamRecordSize);
        const std::span<const std::uint8_t>* match = nullptr;
        std::size_t matches = 0;
        for (const auto& entry : library) {
            // The size test must come first: the comparison assumes two records of equal length,
            // and a shorter library entry would be read past its end.
            if (entry.size() != formats::kTeamRecordSize || !equal_outside_statistics(record, entry)) continue;
            match = &entry;
            ++matches;
        }
        // Zero matches leave nothing to copy, and two or more leave no way to tell which one is
        // meant; in both cases the team keeps the statistics it had in the pool.
        if (matches != 1) continue;
        for (const std::size_t offset : kStatisticsOffsets)
            std::copy_n(match->begin() + static_cast<std::ptrdiff_t>(offset), 4,
                        record.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return copy;
}

// Gives the first reason that applies, so the order of the tests matters. One selected team that
// is not human gets the advice on choosing teams even when the data is not ready, because more
// teams are needed before readiness counts.
std::string_view start_match_hint(bool enabled, std::size_t team_count, bool match_play) {
    if (enabled) return "Start the match using the selected teams, landscape and schemes.";
    if (team_count < 2) return "Choose one human team for Missions, or at least two teams for a local match.";
    if (match_play) return "Finish preparing data before starting the match.";
    return "Match play is not implemented yet. Your setup remains editable.";
}

ui::Response original_setup_page(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint,
                                 bool ready, ui::Ui& ui) {
    // Fonts and style come before anything is drawn, since the column widths and captions below
    // are measured and painted with them.
    const auto& dialog = layout.layout.dialog();
    original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend_ui::apply_classic_style(ui);

    // The template's size is read as signed 16-bit dialog units and converted to points; without a
    // template, fixed default units go through the same conversion.
    const std::int32_t width = dialog ? static_cast<std::int16_t>(dialog->rect.width) : kSetupDialogWidth;
    const std::int32_t height = dialog ? static_cast<std::int16_t>(dialog->rect.height) : kSetupDialogHeight;
    const ui::Rect bounds = ui::Rect::from_min_size(
        layout.frame_origin + kSetupDialogInset,
        {static_cast<float>(dialog_units_to_points_x(width)), static_cast<float>(dialog_units_to_points_y(height))});
    const ui::Id bounds_id = ui::Id::child_str(ui.id(), "setup149-bounds");
    (void)ui.interact(bounds, bounds_id, ui::Sense::hover());
    ui.ctx().register_widget(bounds_id, bounds,
                             ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Game controls dialog"));

    paint_setup_roster(view, ui, layout);
    // Read once for the roster and drawn from throughout that list. The slots in team_selectors
    // index into this vector.
    const std::vector<desktop::PoolEntry> entries = view.checked_team_pool_names();
    roster_list(layout, view, hint, ui, entries);
    const ui::Response terrain = terrain_button(layout, view, hint, ui);
    kelbo_trackbar(layout, view, hint, ui);
    victories_trackbar(layout, view, hint, ui);
    view.scheme_chooser(ui, layout, setup::kWeaponSchemeKind, hint);
    view.scheme_chooser(ui, layout, setup::kOptionSchemeKind, hint);
    // A roster click above may have changed the pool's selection marks.
    available_teams(layout, view, hint, ui, view.checked_team_pool_names());
    start_button(layout, view, hint, ready, ui);
    // Has to come last: the controls above register themselves with the layout as they are drawn,
    // and one drawn after this call would miss the focus order built here.
    layout.layout.finish(ui);
    return terrain;
}

}  // namespace kx::client::frontend
