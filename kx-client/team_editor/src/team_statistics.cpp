// One team's saved statistics: the artwork with the statistics dialog's
// texts over it, or the plain list.
#include "kx/client/team_editor/team_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::team_editor {

namespace {

using frontend::DialogUnits;

// Shows one team's statistics from its saved record. team_statistics_view reads the name and the
// eight values, then falls to a plain list if the artwork is not loaded, or draws the artwork in a
// scroll area and calls team_statistics_sheet on top. The sheet's helpers share a
// StatisticsSheetContext and place their texts by the dialog template, or by built-in dialog units
// when there is none. Values, list words and sheet rows are matched by index alone, so their order
// must stay the same.
constexpr std::string_view kValueDescription = "Read-only saved team statistic; the complete signed value is retained.";
// Entry i names values[i], as kSheetRows does for the sheet. Only the fourth word differs between
// the two: "Drawn" here and "Drew" there.
constexpr std::array<std::string_view, 8> kListWords{"Played", "Won",    "Lost",       "Drawn",
                                                     "Kills",  "Killed", "Difference", "Points"};

// One statistic on the sheet: the built-in word and the frontend string that replaces it, the
// template controls of word and value, and the dialog units used when no control gives a place.
// Both texts share y.
struct SheetRow {
    std::string_view word;
    std::uint16_t string_id;
    std::uint32_t word_control;
    std::uint32_t value_control;
    std::int32_t word_x;
    std::int32_t value_x;
    std::int32_t y;
};
// The index does three jobs: it picks the value, the row, and the colon at template item i + 2.
// Moving a row without moving its offset in kStatisticsOffsets would put a number beside the wrong
// word.
constexpr std::array<SheetRow, 8> kSheetRows{{
    {"Played", 21, 1045, 1044, 5, 71, 29},
    {"Won", 23, 1046, 1053, 5, 71, 37},
    {"Lost", 22, 1047, 1054, 5, 71, 45},
    {"Drew", 24, 1048, 1055, 5, 71, 53},
    {"Kills", 27, 1049, 1056, 109, 183, 29},
    {"Killed", 28, 1050, 1057, 109, 183, 37},
    {"Difference", 29, 1051, 1058, 109, 183, 45},
    {"Points", 30, 1052, 1059, 109, 183, 53},
}};

// The pointer borrows from the menu's bundle, so it holds only while that dialog map is unchanged.
// A missing bundle, a missing dialog map and a missing entry all give null.
const frontend_menu::DialogTemplate* statistics_template(const frontend::MenuPanel& menu) {
    if (!menu.bundle || !menu.bundle->dialogs) return nullptr;
    const auto it = menu.bundle->dialogs->find(kStatisticsDialog);
    return it == menu.bundle->dialogs->end() ? nullptr : &it->second;
}

// Without the template the sheet keeps its own factor: 1.5 points across and
// 1.6 down per unit.
ui::Rect units_without_template(ui::Pos2 origin, DialogUnits u) {
    // For example, x 71 and y 29 land 106.5 points right of the origin and 46.4 below it.
    return ui::Rect::from_min_size(origin + ui::Vec2{1.5f * static_cast<float>(u.x), 1.6f * static_cast<float>(u.y)},
                                   {1.5f * static_cast<float>(u.width), 1.6f * static_cast<float>(u.height)});
}

// The fallback units serve both cases: scaled by the sheet's own factor when there is no template,
// and handed to the layout's lookup when there is one.
ui::Rect control_rect(const StatisticsSheetContext& c, std::uint32_t control, DialogUnits fallback) {
    if (!c.template_present) return units_without_template(c.origin, fallback);
    return frontend::dialog_control_rect(c.layout, control, fallback);
}

// An unnamed item, by its place among the template's items.
ui::Rect item_rect(const StatisticsSheetContext& c, std::size_t position, DialogUnits fallback) {
    if (!c.template_present) return units_without_template(c.origin, fallback);
    DialogUnits units = fallback;
    // The dereference relies on template_present being true only when the layout holds a dialog.
    // team_statistics_view derives both from the same pointer; another caller must keep them in
    // step.
    const auto& controls = c.layout.dialog()->controls;
    // A template with fewer items than expected keeps the fallback units, but they still go
    // through the template's unit conversion below, not the 1.5 and 1.6 factors.
    if (position < controls.size()) {
        const frontend_menu::DialogRect& r = controls[position].rect;
        units = {r.x, r.y, static_cast<std::int16_t>(r.width), static_cast<std::int16_t>(r.height)};
    }
    const ui::Pos2 min = c.origin + ui::Vec2{static_cast<float>(frontend::dialog_units_to_points_x(units.x)),
                                             static_cast<float>(frontend::dialog_units_to_points_y(units.y))};
    return ui::Rect::from_min_size(min, {static_cast<float>(frontend::dialog_units_to_points_x(units.width)),
                                         static_cast<float>(frontend::dialog_units_to_points_y(units.height))});
}

// Edits the accessibility node of a widget already drawn, found by its response's id. The label
// and value are moved into the node; without a description the node's own one is left alone.
void describe(const ui::Ui& ui, const ui::Response& r, std::string label, std::string value,
              std::optional<std::string_view> description = std::nullopt) {
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.label = std::move(label);
        n.value = std::move(value);
        if (description) n.description = std::string(*description);
    });
}

// A row's word: the frontend string, else the built-in one. With no language
// the base table's text is shown even when empty; a language's empty or
// missing text keeps the built-in word.
std::string row_word(const frontend::MenuPanel& menu, const SheetRow& row) {
    return menu.frontend_string(row.string_id).value_or(std::string(row.word));
}

// A record field its accessor accepts, else the raw field bytes.
std::string record_field(const team_library::TeamRecord& record, bool bank, std::size_t kelbo = 0) {
    // A record that does not parse and a field its accessor refuses both fall through to the raw
    // window below, so damaged text is still shown instead of an empty line.
    const auto parsed = formats::TeamRecord::parse(record);
    if (parsed) {
        const auto bytes = bank ? parsed->speech_bank() : parsed->kelbo_name(kelbo);
        if (bytes) return team_library::display_narrow(*bytes);
    }
    // The kelbo index is used only for names and is not checked here, so callers must stay below
    // formats::kTeamKelboCount. Index 2 starts two whole name windows after the first name.
    const std::size_t offset = bank ? team_library::kSpeechBankOffset
                                    : team_library::kKelboNameOffset + team_library::kKelboNameWindow * kelbo;
    const std::size_t length = bank ? team_library::kSpeechBankWindow : team_library::kKelboNameWindow;
    return team_library::display_narrow(std::span<const std::uint8_t>(record).subspan(offset, length));
}

void sheet_name(const StatisticsSheetContext& c, ui::Ui& sheet) {
    const ui::Rect rect = control_rect(c, 1043, {3, 5, 303, 19});
    ui::FontId font = frontend::frontend_ui::frontend_font(sheet);
    // Without the template the name takes the system face at 18 points; with it, the frontend font
    // obtained for this sheet.
    if (!c.template_present) {
        font = frontend::frontend_ui::system_font().font;
        font.size = 18.0f;
    }
    const auto galley = sheet.fonts().layout_no_wrap(c.team_name, font, ui::Color32::kBlack);
    // Limiting the width to the rectangle makes a name that is too long start at the left edge and
    // lose its end to the clip, instead of losing both ends.
    const float width = std::min(galley->size().x, rect.width());
    // Rounded down to a whole point: a 35-point name in a rectangle from 10 to 110 gives (120 −
    // 35) / 2 = 42.5, so it starts at 42.
    const float left = std::floor((rect.min.x + rect.max.x - width) / 2.0f);
    sheet.painter().with_clip_rect(rect).galley({left, rect.min.y}, galley, ui::Color32::kBlack);
}

void sheet_rows(const StatisticsSheetContext& c, ui::Ui& sheet) {
    for (std::size_t i = 0; i < kSheetRows.size(); ++i) {
        const SheetRow& row = kSheetRows[i];
        const std::string word = row_word(c.menu, row);
        // The right column's words, at x 109, get 61 units of width with a template; the left
        // column, and both columns without one, get 53. This is only the fallback width passed to
        // control_rect.
        const std::int32_t word_width = c.template_present && row.word_x == 109 ? 61 : 53;
        (void)frontend::sized_label(sheet, control_rect(c, row.word_control, {row.word_x, row.y, word_width, 8}), word);
        (void)frontend::frontend_ui::default_font_label(sheet, item_rect(c, i + 2, {row.value_x - 7, row.y, 8, 8}),
                                                        ":");
        const std::string value = fmt::format("{}", c.values[i]);
        const ui::Response shown = frontend::frontend_ui::default_font_label_owned(
            sheet, control_rect(c, row.value_control, {row.value_x, row.y, 29, 8}), value);
        // The label uses the word as shown, so a translated frontend string reaches the
        // accessibility node too.
        describe(sheet, shown, fmt::format("Saved team {}: {}", c.team_name, word), value, kValueDescription);
    }
}

void sheet_speech_and_kelbos(const StatisticsSheetContext& c, ui::Ui& sheet) {
    (void)frontend::sized_label(sheet, control_rect(c, 1060, {5, 62, 53, 8}), "Speech");
    (void)frontend::frontend_ui::default_font_label(sheet, item_rect(c, 43, {64, 62, 8, 8}), ":");
    // The bank is read through record_field, so an unreadable one still shows its raw bytes.
    const std::string bank = record_field(c.record, true);
    const ui::Response shown =
        frontend::frontend_ui::default_font_label_owned(sheet, control_rect(c, 1061, {71, 62, 71, 8}), bank);
    describe(sheet, shown, fmt::format("Saved team {}: Speech", c.team_name), bank);

    std::string caption = c.menu.frontend_string(37).value_or(std::string());
    // An empty caption is replaced here even when the frontend string exists, unlike in row_word,
    // which keeps an empty string it is given.
    if (caption.empty()) caption = "Kelbo details";
    frontend::paint_classic_group_box(sheet, control_rect(c, 1041, {3, 76, 303, 113}), caption,
                                      frontend::frontend_ui::frontend_font(sheet));
    // Numbers are placed by item position from 26 and names by control id from 1007, both counting
    // up with i. An inserted template item would therefore shift the numbers but not the names.
    for (std::size_t i = 0; i < formats::kTeamKelboCount; ++i) {
        // Fallback lines are 12 units apart: 89, 101, 113 and so on. The first name alone sits one
        // unit lower than its number, at 90.
        const std::int32_t y = 89 + 12 * static_cast<std::int32_t>(i);
        (void)frontend::frontend_ui::default_font_label_owned(sheet, item_rect(c, 26 + i, {9, y, 8, 8}),
                                                              fmt::format("{}.", i + 1));
        const std::string name = record_field(c.record, false, i);
        const ui::Response r = frontend::frontend_ui::default_font_label_owned(
            sheet, control_rect(c, 1007 + static_cast<std::uint32_t>(i), {23, i == 0 ? 90 : y, 82, 8}), name);
        describe(sheet, r, fmt::format("Saved team {}: Kelbo {}", c.team_name, i + 1), name);
    }
}

// Needs neither artwork nor template, so it is the view's last resort. The notice about the
// missing artwork comes first, then the name and one line per statistic.
void fallback_list(ui::Ui& ui, const std::string& name, const std::array<std::int32_t, 8>& values) {
    ui::Label(ui::WidgetText(kStatisticsArtworkUnavailable)).ui(ui);
    ui::Label(ui::WidgetText(name).with_size(22.0f)).ui(ui);
    for (std::size_t i = 0; i < kListWords.size(); ++i) {
        const std::string value = fmt::format("{}", values[i]);
        const std::string shown = fmt::format("{}: {}", kListWords[i], value);
        const ui::Response r = ui::Label(ui::WidgetText(shown)).ui(ui);
        // The row's line as drawn, beside its name and value.
        describe(ui, r, fmt::format("Saved team {}: {}", name, kListWords[i]), value, shown);
    }
}

}  // namespace

// Mixing the team's identity into the parent's id gives two teams under one parent different area
// ids.
ui::Id statistics_area_id(ui::Id parent, std::uint64_t library_id) {
    return ui::Id::with(ui::Id::with(parent, ui::Id::from_text("statistics152").value()), library_id);
}

ui::Vec2 statistics_sheet_size(const frontend::MenuPanel& menu) {
    const frontend_menu::DialogTemplate* dialog = statistics_template(menu);
    if (!dialog) return kStatisticsSheetSize;
    // Integer arithmetic that rounds 1.5 points per unit to the nearest whole point: a width of
    // 309 gives (1854 + 2) / 4 = 464. The height does the same with 13/8, so 195 gives 2539 / 8 =
    // 317.
    return {static_cast<float>((6 * static_cast<std::int32_t>(dialog->rect.width) + 2) / 4),
            static_cast<float>((13 * static_cast<std::int32_t>(dialog->rect.height) + 4) / 8)};
}

void team_statistics_view(ui::Ui& ui, const team_library::LibraryTeam& team, const frontend::MenuPanel& menu) {
    const std::string name = team_library::display_narrow(
        team_library::record_text(team.record, team_library::kNameOffset, team_library::kNameWindow));
    // Filled in the order of kStatisticsOffsets, which fixes the meaning of each index for both
    // the sheet and the plain list.
    std::array<std::int32_t, 8> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = team_library::record_word(team.record, kStatisticsOffsets[i]);
    const auto artwork = menu.menu_images.find(kStatisticsArtwork);
    // Checked before anything is laid out, so the list is drawn straight into the caller's UI
    // without the scroll area. A missing template alone does not lead here.
    if (artwork == menu.menu_images.end()) {
        fallback_list(ui, name, values);
        return;
    }
    const frontend_menu::DialogTemplate* dialog = statistics_template(menu);
    const ui::Vec2 sheet = statistics_sheet_size(menu);
    // The view shrinks to the room available while the sheet keeps its full size and scrolls
    // inside. The lower limit of 1 keeps the rectangle from becoming empty or negative in a very
    // small window.
    const ui::Vec2 space{std::max(1.0f, std::min(sheet.x, ui.available_width())),
                         std::max(1.0f, std::min(sheet.y, ui.available_height()))};
    ui::UiOptions options;
    options.id = statistics_area_id(ui.id(), team.identity);
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), space);
    // The child starts at the parent's cursor, and the parent's space is claimed only at the end,
    // from the size the child really used.
    ui::Ui holder = ui.new_child(options);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    scroll.max_height = space.y;
    scroll.bar_thickness = 8.0f;
    ui::ScrollArea(scroll).show(holder, [&](ui::Ui& content) {
        const ui::Rect rect = content.reserve(sheet);
        // The texture rectangle starts one eighteenth down, so the image's top strip is left out
        // and the rest is stretched over the sheet; an image 180 pixels high would lose its top 10
        // rows.
        content.painter().image(artwork->second.id(), rect, ui::Rect{{0.0f, 1.0f / 18.0f}, {1.0f, 1.0f}},
                                ui::Color32::kWhite);
        ui::UiOptions body_options;
        body_options.id = ui::Id::from_text("statistics152-body");
        body_options.max_rect = rect;
        ui::Ui body = content.new_child(body_options);
        body.set_clip_rect(rect);
        frontend::frontend_ui::apply_classic_style(body);
        // The layout takes its template by value, so it is given a copy and the menu's bundle
        // stays as it was. An empty optional goes with template_present being false.
        std::optional<frontend_menu::DialogTemplate> copy;
        if (dialog) copy = *dialog;
        const frontend::Layout layout(std::move(copy), rect.min);
        team_statistics_sheet(
            StatisticsSheetContext{layout, dialog != nullptr, rect.min, name, values, menu, team.record}, body);
    });
    (void)ui.reserve(holder.min_rect().size());
}

// The fonts and the classic style are set before any text, and the layout is finished only after
// the helpers have looked up their controls.
void team_statistics_sheet(const StatisticsSheetContext& context, ui::Ui& sheet) {
    const auto& dialog = context.layout.dialog();
    frontend::original_template_fonts(sheet, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(sheet);
    sheet_name(context, sheet);
    sheet_rows(context, sheet);
    sheet_speech_and_kelbos(context, sheet);
    context.layout.finish(sheet);
}

}  // namespace kx::client::team_editor
