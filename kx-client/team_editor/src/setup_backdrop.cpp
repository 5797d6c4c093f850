// The setup dialog's still copy: first where each part goes (the plan), then
// the painting of the plan, the tabs and the fixed pictures.
#include "kx/client/team_editor/setup_backdrop.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <tuple>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::team_editor {

namespace {

namespace fe = frontend;

// Numbers of pictures looked up in the menu's image map, except for the team icons, which come
// from its icon map. A number with no entry there is simply not painted.
constexpr std::uint16_t kBackdropImage = 227;
constexpr std::uint16_t kLeftOrnament = 248;
constexpr std::uint16_t kRightOrnament = 451;
constexpr std::uint16_t kStartPicture = 235;
constexpr std::uint16_t kMissionsPicture = 238;
constexpr std::uint16_t kTeamIcons = 244;
// The last of the five frames in the team icon strip. still_icon_frame yields only 0 to 3, so no
// team's difficulty can select it.
constexpr std::uint32_t kNewTeamFrame = 4;
// Distance from one team row to the next; the icons are 16 high, which leaves one point between
// them.
constexpr float kStillRowHeight = 17.0f;

constexpr ui::Color32 kStillWhite{255, 255, 255, 255};
constexpr ui::Color32 kStillSky{0, 160, 240, 255};
constexpr ui::Color32 kStillFace{245, 245, 245, 255};

// A control of the still copy: its fallback in dialog units when the
// template lacks it, and its fixed rectangle (points from the panel origin)
// without a template.
struct StillControl {
    std::int32_t id;
    fe::DialogUnits fallback;
    ui::Vec2 at;
    ui::Vec2 size;
};
// Without a template and with the frame at (0, 0), this list runs from (23, 45) to (299, 158).
constexpr StillControl kSelectedList{1033, {13, 11, 185, 71}, {23, 45}, {276, 113}};
constexpr StillControl kPreview{1262, {211, 11, 196, 71}, {324, 46}, {286, 110}};
constexpr StillControl kRevivoLabel{1296, {14, 89, 77, 8}, {25, 170}, {111, 17}};
constexpr StillControl kVictoriesLabel{1297, {114, 89, 77, 8}, {175, 170}, {111, 17}};
constexpr StillControl kPoolPanel{1032, {9, 125, 349, 72}, {17, 228}, {524, 117}};
// The size is empty because only the corner of this rectangle is used: the picture placed there is
// painted at its own size.
constexpr StillControl kStartControl{1066, {364, 134, 47, 55}, {550, 244}, {0, 0}};

struct StillTab {
    float x;
    float width;
    bool pressed;
};
// Positions count from the dialog's left edge. The first tab covers 4 to 97 and the second starts
// at 100. Only the first is drawn pressed, as the still copy has no tabs to switch.
constexpr std::array<StillTab, 4> kTabs{{{4, 93, true}, {100, 85, false}, {188, 95, false}, {286, 88, false}}};

// Chooses between two coordinate sources. With a template, the control is looked up by id, with
// the dialog units as fallback; without one, the fixed points are moved by the frame origin.
// Callers test template_found again where the two kinds of rectangle need different margins.
ui::Rect still_rect(const fe::SetupLayout& layout, const StillControl& control) {
    if (layout.template_found)
        return fe::dialog_control_rect(layout.layout, static_cast<std::uint32_t>(control.id), control.fallback);
    return ui::Rect::from_min_size(layout.frame_origin + control.at, control.size);
}

// Adds one team's icon and name to the plan; both lists share this. The icon is floored to whole
// points while the text keeps its fraction. A team without an icon frame still gets its name at
// the usual offset, so names stay in one column.
void add_team_row(SetupBackdropPlan& plan, const SetupStillTeam& team, float left, float top, ui::Vec2 text_offset,
                  bool centred) {
    if (const auto frame = still_icon_frame(team.difficulty))
        plan.icons.push_back({*frame, ui::Rect::from_min_size({std::floor(left + 2.0f), std::floor(top)}, {32, 16})});
    plan.texts.push_back({team.name, {left + text_offset.x, top + text_offset.y}, centred});
}

void plan_selected_teams(SetupBackdropPlan& plan, const SetupStill& still, const fe::SetupLayout& layout) {
    const ui::Rect list = still_rect(layout, kSelectedList);
    // The fixed rectangle gets a border one point outside it, while the template's rectangle
    // already is the border. Rows below are still placed from the unexpanded list, so the border
    // does not move them.
    plan.selected_list = layout.template_found ? list : list.expand(1.0f);
    // Counts selected teams, not pool places, so the list has no gaps. If teams 0 and 3 are
    // selected, their rows start 2 and 19 points below the top of the list.
    float row = 0.0f;
    for (const SetupStillTeam& team : still.pool) {
        if (!team.selected) continue;
        add_team_row(plan, team, list.min.x, list.min.y + 2.0f + kStillRowHeight * row, {36.0f, 8.0f}, true);
        ++row;
    }
}

// The rows hold pointers to the two optional file names in still, so nothing is copied until a row
// is really added to the plan. Each row pairs a group box with the field inside it, by control id.
void plan_schemes(SetupBackdropPlan& plan, const SetupStill& still, const fe::SetupLayout& layout,
                  const fe::MenuPanel& menu) {
    const std::array<std::tuple<const std::optional<std::string>*, std::string, std::int32_t, std::int32_t>, 2> rows{{
        {&still.weapon_scheme, frontend_string_or(menu, 139, "Weapon scheme"), 1167, 1039},
        {&still.option_scheme, frontend_string_or(menu, 101, "Option scheme"), 1166, 1037},
    }};
    for (const auto& [file, caption, group_id, field_id] : rows) {
        if (!*file) break;  // the first scheme without a source ends the rows
        ui::Rect group = fe::setup_list_rect(layout, group_id).shrink(0.5f);
        // Lowers only the top edge, and only for template rectangles; the bottom of the group
        // stays where the template puts it.
        if (layout.template_found) group.min.y += 6.0f;
        ui::Rect field = fe::setup_list_rect(layout, field_id);
        // The height in the template is ignored: the field always ends 23 points below its top,
        // before the half point is taken off each side.
        if (layout.template_found) field.max.y = field.min.y + 23.0f;
        plan.schemes.push_back({caption, group, field.shrink(0.5f), **file});
    }
}

void plan_pool_panel(SetupBackdropPlan& plan, const SetupStill& still, const fe::SetupLayout& layout) {
    plan.pool_panel = still_rect(layout, kPoolPanel);
    // The part inside the border. It places all the panel's rows and later clips their texts, so a
    // long name cannot run over the frame.
    const ui::Rect inner{{plan.pool_panel.min.x + 5.0f, plan.pool_panel.min.y + 4.0f},
                         {plan.pool_panel.max.x - 5.0f, plan.pool_panel.max.y - 4.0f}};
    plan.pool_inner = inner;
    plan.texts.push_back({"Team name", {inner.min.x + 4.0f, inner.min.y + 1.0f}, false});
    // This row sits 18 points below the inner top, one row height above the first team at 35, so
    // the entry and the teams read as one evenly spaced list.
    plan.icons.push_back(
        {kNewTeamFrame,
         ui::Rect::from_min_size({std::floor(inner.min.x + 2.0f), std::floor(inner.min.y + 18.0f)}, {32, 16})});
    plan.texts.push_back({"Create new team", {inner.min.x + 36.0f, inner.min.y + 20.0f}, false});
    // Lists every team up to the row limit, selected or not, so a selected team can show in both
    // lists. Row 0 starts at 35, row 1 at 52, and each name 2 points lower than its icon.
    for (std::size_t r = 0; r < still.pool.size() && r < kStillPoolRows; ++r)
        add_team_row(plan, still.pool[r], inner.min.x, inner.min.y + 35.0f + kStillRowHeight * static_cast<float>(r),
                     {36.0f, 2.0f}, false);
}

// Draws nothing when the menu lacks the picture, so callers need no check of their own and the
// rest of the still copy is painted regardless.
void paint_at_own_size(const ui::Ui& ui, const fe::MenuPanel& menu, std::uint16_t image, ui::Pos2 at) {
    if (const auto it = menu.menu_images.find(image); it != menu.menu_images.end())
        fe::paint_image_pixel_snapped(ui, it->second, at);
}

// A text of the still setup, with a node over what shows of it: the reader
// hears the setup the team's dialog lies over, as the eye sees it.
void still_text(const ui::Ui& ui, const ui::Painter& painter, ui::Pos2 at, fe::TextAnchor anchor, std::string_view text,
                const ui::FontId& font) {
    const ui::Rect drawn = fe::paint_text_no_wrap(painter, at, anchor, text, font, ui::Color32::kBlack);
    fe::register_painted_text(ui, drawn.intersect(painter.clip_rect()), text);
}

void paint_tabs(ui::Ui& ui, const fe::MenuPanel& menu, ui::Pos2 origin) {
    const std::array<std::string, 4> labels{frontend_string_or(menu, 161, "Game controls"), "Option editor",
                                            "Weapon editor", "Terrain editor"};
    const ui::FontId& font = fe::frontend_ui::system_font().font;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        // The second tab, for example, covers 100 to 185 across and 3 to 24 down from the origin,
        // before half a point is taken off each side.
        const ui::Rect tab = ui::Rect::from_min_max({origin.x + kTabs[i].x, origin.y + 3.0f},
                                                    {origin.x + kTabs[i].x + kTabs[i].width, origin.y + 24.0f})
                                 .shrink(0.5f);
        if (kTabs[i].pressed)
            fe::paint_classic_checked_face(ui, tab);
        else
            fe::paint_classic_bevel(ui.painter(), tab, false, kStillFace);
        // The text is painted after the face in either case, or the face would cover it.
        still_text(ui, ui.painter(), tab.center(), fe::TextAnchor{1, true}, labels[i], font);
    }
}

// Paints back to front: each sunken face goes down before the picture, icons or texts that lie on
// it. All positions come from the plan; this function only adds clipping and colours.
void paint_plan(ui::Ui& ui, const TeamPageView& view, const SetupBackdropPlan& plan,
                const std::optional<ui::TextureHandle>& preview) {
    const fe::MenuPanel& menu = view.menu;
    const ui::FontId& font = fe::frontend_ui::system_font().font;
    const ui::Painter& painter = ui.painter();
    fe::paint_classic_bevel(painter, plan.selected_list, true, kStillWhite);
    fe::paint_classic_bevel(painter, plan.preview_frame, true, kStillSky);
    // Without a preview, the sky-coloured face painted just before stays visible as an empty
    // picture.
    if (preview) painter.image(preview->id(), plan.preview_area, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
    // The pairs hold pointers to captions owned by the plan, which outlives the loop. Each caption
    // is clipped to its own label, so a long translation is cut rather than drawn over its
    // neighbour.
    for (const auto& [rect, caption] :
         {std::pair{plan.revivo_label, &plan.revivo_caption}, std::pair{plan.victories_label, &plan.victories_caption}})
        still_text(ui, painter.with_clip_rect(rect), {rect.min.x, rect.center().y}, fe::TextAnchor{0, true}, *caption,
                   font);
    for (const StillSchemeRow& row : plan.schemes) {
        fe::paint_classic_group_box(ui, row.group, row.caption, font);
        fe::paint_classic_bevel(painter, row.field, true, kStillWhite);
        still_text(ui, painter.with_clip_rect(row.field.shrink(3.0f)), {row.field.min.x + 4.0f, row.field.center().y},
                   fe::TextAnchor{0, true}, row.file, font);
    }
    fe::paint_classic_bevel(painter, plan.pool_panel, true, kStillWhite);
    const auto icons = menu.icons.find(kTeamIcons);
    for (const StillIcon& icon : plan.icons) {
        // A missing icon strip ends only this loop; the team names below are still painted.
        if (icons == menu.icons.end()) break;
        // The strip holds five frames side by side, each a fifth of its width. Frame 3 therefore
        // takes the part from 0.6 to 0.8, and the new team frame the part from 0.8 to 1.
        const float u = static_cast<float>(icon.frame) / 5.0f;
        const ui::Rect clip = icon.rect.min.y >= plan.pool_inner.min.y ? plan.pool_inner : plan.selected_list;
        painter.with_clip_rect(clip).image(icons->second.id(), icon.rect, {{u, 0.0f}, {u + 0.2f, 1.0f}}, kStillWhite);
    }
    for (const StillText& text : plan.texts) {
        // The flag also tells the two lists apart: only rows of the selected list are centred
        // down, so it picks the clip as well as the anchor. A new kind of text in the plan must
        // keep to this or carry its own clip.
        const ui::Rect clip = text.centred_down ? plan.selected_list : plan.pool_inner;
        still_text(ui, painter.with_clip_rect(clip), text.at, fe::TextAnchor{0, text.centred_down}, text.text, font);
    }
}

// Finds the setup dialog's template, or nothing if the bundle, its dialogs or that dialog is
// absent. It returns a copy because the caller moves the result into the layout, while the bundle
// is shared and constant.
std::optional<frontend_menu::DialogTemplate> setup_template(const fe::MenuPanel& menu) {
    if (!menu.bundle || !menu.bundle->dialogs) return std::nullopt;
    const auto it = menu.bundle->dialogs->find(fe::kSetupDialog);
    if (it == menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Maps a difficulty to a frame: 0 gives frame 0, 1 to 33 frame 1, 34 to 66 frame 2, and anything
// from 67 up frame 3. A negative value means no icon, which differs from frame 0.
std::optional<std::uint32_t> still_icon_frame(std::int32_t difficulty) {
    if (difficulty < 0) return std::nullopt;
    if (difficulty == 0) return 0;
    if (difficulty <= 33) return 1;
    if (difficulty <= 66) return 2;
    return 3;
}

// Works out every position from its three inputs and needs no ui, so the arrangement can be
// examined without painting anything.
SetupBackdropPlan plan_setup_backdrop(const SetupStill& still, const fe::SetupLayout& layout,
                                      const fe::MenuPanel& menu) {
    SetupBackdropPlan plan;
    plan_selected_teams(plan, still, layout);
    const ui::Rect preview = still_rect(layout, kPreview);
    // The two sources describe different edges. A template rectangle is the frame, with the
    // picture 2 points inside it; the fixed one is the picture, with the frame 2 points outside.
    // Either way the border is 2 wide: the fixed picture spans 324 to 610 across, its frame 322 to
    // 612.
    plan.preview_frame = layout.template_found ? preview : preview.expand(2.0f);
    plan.preview_area = layout.template_found ? preview.shrink(2.0f) : preview;
    plan.revivo_label = still_rect(layout, kRevivoLabel);
    plan.victories_label = still_rect(layout, kVictoriesLabel);
    plan.revivo_caption = frontend_string_or(menu, 360, "Revivo in team");
    plan.victories_caption = frontend_string_or(menu, 361, "Victories required");
    plan_schemes(plan, still, layout, menu);
    plan_pool_panel(plan, still, layout);
    plan.start_picture = still_rect(layout, kStartControl).min;
    plan.start_image = still.distinct_team_names ? kMissionsPicture : kStartPicture;
    return plan;
}

// Paints the whole copy in a clipped child region that starts 23 points above the dialog's origin,
// so the fonts and style set here are applied to the child and not to the panel. The backdrop goes
// first, since everything later lies on it.
void setup_backdrop(const TeamPageView& view, ui::Ui& panel, ui::Pos2 origin) {
    const fe::MenuPanel& menu = view.menu;
    ui::Ui ui = ui::child_region(panel, std::nullopt, ui::Rect::from_min_size(origin + ui::Vec2{0, -23}, {638, 454}),
                                 {.clip = true});
    paint_at_own_size(ui, menu, kBackdropImage, origin + ui::Vec2{0, -23});
    paint_at_own_size(ui, menu, kLeftOrnament, origin + ui::Vec2{3, 5});
    std::optional<frontend_menu::DialogTemplate> dialog = setup_template(menu);
    std::optional<frontend_menu::DialogFont> font;
    // The font has to be copied out now, because the next statement moves the template into the
    // layout.
    if (dialog) font = dialog->font;
    const fe::SetupLayout layout = fe::setup_dialog_layout(std::move(dialog), origin);
    fe::original_template_fonts(ui, font);
    fe::frontend_ui::apply_classic_style(ui);
    paint_tabs(ui, menu, origin);
    paint_at_own_size(ui, menu, kRightOrnament, origin + ui::Vec2{554, 0});
    // The roster gets the same layout as the plan, so both agree on whether a template was found
    // and where its controls are.
    view.paint_setup_roster(ui, layout);
    const SetupStill still = view.setup_still();
    const SetupBackdropPlan plan = plan_setup_backdrop(still, layout, menu);
    paint_plan(ui, view, plan, still.terrain_preview);
    paint_at_own_size(ui, menu, plan.start_image, plan.start_picture);
}

}  // namespace kx::client::team_editor
