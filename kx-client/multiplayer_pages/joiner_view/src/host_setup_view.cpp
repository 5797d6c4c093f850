// The Host Setup view's four tabs, laid out on the joiner's dialog template.
#include "kx/client/multiplayer_pages/joiner_view/host_setup_view.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/host_setup_list.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/game_lobby/setup_rules.hpp"
#include "kx/client/multiplayer_pages/joiner_view/host_option_rows.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::multiplayer_pages::joiner_view {

namespace host_setup_parts {

using frontend::DialogUnits;
using frontend::SetupRow;
using network_lobby::NetworkSetup;

// Draws the tabs that show the host's Setup, marking what differs from the previous one.
// host_setup_view picks the tab, shows a waiting message while no Setup is there, and otherwise
// hands the tab functions a Setup they dereference without checking. They build text rows from the
// cache and draw them in list boxes, each list wrapped in recorded so that its widgets are filed
// under a dialog control number. A cue wanted by a list travels back through the cue argument and
// is requested once, after the tab is drawn.
constexpr std::uint32_t kOptionsArea = 1210;
constexpr std::uint32_t kMainArea = 1201;
constexpr std::uint32_t kWeaponList = 1208;
constexpr std::uint32_t kSettingsList = 1209;
constexpr std::uint32_t kLandscapePanel = 1121;
constexpr std::uint32_t kLandscapePreview = 1207;
// The fallbacks are x, y, width and height in dialog units. The landscape panel and its preview
// end at the same right edge: 62 + 345 = 291 + 116 = 407.
constexpr DialogUnits kMainFallback{10, 148, 276, 55};
constexpr DialogUnits kWeaponListFallback{10, 148, 182, 55};
constexpr DialogUnits kSettingsListFallback{195, 148, 212, 55};
constexpr DialogUnits kLandscapePanelFallback{62, 148, 345, 55};
constexpr DialogUnits kPreviewFallback{291, 148, 116, 55};
constexpr std::uint16_t kLandscapeBackdrop = 230;
constexpr std::size_t kWeaponRows = 38;
constexpr std::string_view kEditorLandscapePath = "UserTerrain/Selected.lnd";
constexpr ui::Color32 kChangedInk{192, 0, 0, 255};

// Indexed by SettingControl::role. A role of 32 is one past the end and means that there is no
// label here.
constexpr std::array<std::string_view, 32> kRoleLabels{
    "Initial stock",        "Weapon delay",         "Retreat time",       "Number of shots",   "Bullet count",
    "Appears in crates",    "Weapon damage",        "Blast power",        "Explosion bias",    "Homing delay",
    "Homing time",          "Wind response",        "Number of clusters", "Cluster power",     "Cluster angle",
    "Cluster damage",       "Override fuse",        "Amount of fire",     "Fire spread speed", "Fire period",
    "Punch power",          "Punch angle",          "Punch damage",       "Jump height",       "Ball damage",
    "Power of ball impact", "Angle of ball impact", "Time of ball",       "Dig time",          "Bomblets",
    "Bomb damage",          "Bounce value",
};

// A frontend text by number, else the English fallback.
std::string text_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback) {
    return panel.frontend_string(id).value_or(std::string(fallback));
}

// The widgets a control declared, recorded under its number.
template <typename Draw>
void recorded(const frontend::Layout& layout, ui::Ui& ui, std::uint32_t control, Draw&& draw) {
    // Must be taken before draw runs: register_declared gets this earlier list to tell the
    // control's own widgets from those already declared.
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    draw();
    layout.register_declared(control, before, ui);
}

// One weapon settings control as the view reads it.
struct SettingControl {
    // Number of the frontend text that names the control, tried before the role label.
    std::uint16_t string = 0;
    bool on_off = false;
    std::uint8_t role = 32;
    // Index of the setting within its weapon's row, as passed to WeaponSchemeWords::word.
    std::uint8_t word = 0;
};

// The settings controls of weapon row `row`: the original page's, else the
// full default list.
std::vector<SettingControl> row_controls(const frontend::MenuPanel& panel, std::size_t row) {
    std::vector<frontend_menu::WeaponControlDescriptor> descriptors;
    if (panel.bundle) {
        descriptors = frontend_menu::frontend_dialog_controls(*panel.bundle, static_cast<std::uint8_t>(row));
    } else {
        // Works on a copy because the list is sorted here, by label number, while kWeaponControls
        // stays in its own order.
        descriptors.assign(frontend_menu::kWeaponControls.begin(), frontend_menu::kWeaponControls.end());
        std::ranges::sort(descriptors, {}, &frontend_menu::WeaponControlDescriptor::label);
    }
    std::vector<SettingControl> controls;
    for (const auto& d : descriptors) {
        const auto control = formats::weapon_scheme::weapon_control(static_cast<std::uint16_t>(d.input));
        // A descriptor whose input has no known weapon control is left out, since there would be
        // no word to read for it.
        if (!control) continue;
        // Only a control of kind 0 keeps its ordinal as role; another kind gets 32 and so cannot
        // pick up a wrong entry of kRoleLabels.
        controls.push_back({static_cast<std::uint16_t>(d.label), !d.numeric,
                            control->kind == 0 ? control->ordinal : std::uint8_t{32}, control->word});
    }
    return controls;
}

// Tries the frontend text, then the role label, and last a text with the word index, so that a
// control never goes unnamed.
std::string setting_label(const frontend::MenuPanel& panel, const SettingControl& c) {
    if (auto text = panel.frontend_string(c.string)) return *text;
    if (c.role < kRoleLabels.size()) return std::string(kRoleLabels[c.role]);
    return fmt::format("{} (word {})", "Unidentified control", c.word);
}

// An on/off word with another value is shown as its raw bits: 2 gives "0x00000002" and -1 gives
// "0xffffffff".
std::string setting_value(const SettingControl& c, std::int32_t word) {
    if (!c.on_off) return fmt::format("{}", word);
    if (word == 0) return "Off";
    if (word == 1) return "On";
    return fmt::format("0x{:08x}", static_cast<std::uint32_t>(word));
}

// Gives nothing alike for a missing Setup, a Setup without a weapon scheme and a scheme that does
// not parse. A caller that must tell the first case apart has to test the pointer itself, as
// weapons_tab does.
std::optional<formats::WeaponSchemeWords> parsed_weapons(const NetworkSetup* setup) {
    if (!setup || !setup->weapon_scheme) return std::nullopt;
    auto words = formats::WeaponSchemeWords::parse(*setup->weapon_scheme);
    if (!words) return std::nullopt;
    return *words;
}

// Accepts both slash kinds, so "UserTerrain/Selected.lnd" gives "Selected.lnd". A path ending in a
// slash gives an empty name. The result is a view into the argument and lives no longer than it.
std::string_view last_component(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

void options_tab(HostSetupViewSource& s, ui::Ui& ui, const frontend::Layout& layout, ui::Rect main,
                 std::optional<std::uint32_t>& cue) {
    const NetworkSetup& setup = *s.cache.setup;
    PreviousScheme previous;
    if (s.cache.previous_setup) {
        // Set even when the previous scheme turns out unusable; bytes is then empty and every row
        // is marked as changed.
        previous.has_previous_setup = true;
        previous.bytes = usable_option_scheme(s.cache.previous_setup->option_scheme);
    }
    std::vector<SetupRow> rows;
    HostOptionRows options = host_option_rows(usable_option_scheme(setup.option_scheme), previous);
    while (std::optional<SetupRow> row = options.next()) rows.push_back(std::move(*row));
    // A usable scheme yields at least 31 rows, so an empty list means that the Setup brought no
    // usable one.
    if (rows.empty()) {
        classic_message_panel(ui, main, "multiplayer-host-options", kDefaultOptionsText);
        return;
    }
    recorded(layout, ui, kOptionsArea, [&] {
        const auto out =
            frontend::classic_list_box(ui, s.panel, main, "multiplayer-host-options", "Host options", rows, false, {});
        if (out.cue_wanted) cue = out.cue;
    });
}

void weapons_tab(HostSetupViewSource& s, ui::Ui& ui, const frontend::Layout& layout, ui::Rect main,
                 std::optional<std::uint32_t>& cue) {
    const std::optional<formats::WeaponSchemeWords> current = parsed_weapons(s.cache.setup.get());
    if (!current) {
        classic_message_panel(ui, main, "multiplayer-host-weapons", kDefaultWeaponsText);
        return;
    }
    // Kept apart from previous: a previous Setup without readable weapons marks rows as changed,
    // while no previous Setup marks nothing.
    const bool has_previous = s.cache.previous_setup != nullptr;
    const std::optional<formats::WeaponSchemeWords> previous = parsed_weapons(s.cache.previous_setup.get());

    // The weapon rows, each marked when one of its settings changed.
    std::vector<SetupRow> weapons;
    weapons.reserve(kWeaponRows);
    // Clamps for drawing without touching the stored selection: a stored 50 shows row 37, the last
    // one.
    const std::size_t shown = std::min(s.selected_weapon_row, kWeaponRows - 1);
    std::vector<SettingControl> shown_controls;
    for (std::size_t r = 0; r < kWeaponRows; ++r) {
        std::vector<SettingControl> controls = row_controls(s.panel, r);
        bool changed = false;
        if (has_previous) {
            // Compares the raw words, and just those that this row's controls display, so a
            // difference in a word without a control leaves the row unmarked.
            changed = previous ? std::ranges::any_of(controls,
                                                     [&](const SettingControl& c) {
                                                         return previous->word(r, c.word) != current->word(r, c.word);
                                                     })
                               : !controls.empty();
        }
        // The label numbers run from 4900 to 4937, one for each weapon row, with the built-in name
        // as fallback.
        weapons.push_back(
            {text_or(s.panel, static_cast<std::uint16_t>(4900 + r), formats::weapon_row_name(r)), {}, changed});
        // Moved out last, because the comparison above still needs the controls. They are kept so
        // that the settings list does not build them again.
        if (r == shown) shown_controls = std::move(controls);
    }

    // One cue for each list, so that the settings list, drawn second, cannot overwrite the weapon
    // list's cue.
    std::optional<std::uint32_t> weapon_cue, settings_cue;
    recorded(layout, ui, kWeaponList, [&] {
        const ui::Rect rect = frontend::dialog_control_rect(layout, kWeaponList, kWeaponListFallback);
        const auto out = frontend::classic_list_box(ui, s.panel, rect, "multiplayer-host-weapons", "Host weapons",
                                                    weapons, true, shown);
        // The shown row and its controls are already fixed at this point, so the settings list
        // below still shows the earlier row in this pass.
        if (out.chosen) s.selected_weapon_row = *out.chosen;
        if (out.cue_wanted) weapon_cue = out.cue;
    });

    // The settings of the shown row.
    std::vector<SetupRow> settings;
    for (const SettingControl& c : shown_controls) {
        const std::int32_t word = current->word(shown, c.word);
        // Same rule as for the weapon rows, applied to a single word.
        const bool changed = has_previous && (!previous || previous->word(shown, c.word) != word);
        settings.push_back({setting_label(s.panel, c), setting_value(c, word), changed});
    }
    recorded(layout, ui, kSettingsList, [&] {
        const ui::Rect rect = frontend::dialog_control_rect(layout, kSettingsList, kSettingsListFallback);
        const auto out =
            frontend::classic_list_box(ui, s.panel, rect, "multiplayer-host-weapon-settings",
                                       fmt::format("{} settings", weapons[shown].label), settings, false, {});
        if (out.cue_wanted) settings_cue = out.cue;
    });
    // At most one cue leaves the tab; the weapon list's wins when both lists want one.
    cue = weapon_cue ? weapon_cue : settings_cue;
}

// The description stays empty for a landscape that is not from the terrain editor, and
// landscape_tab then draws the name row alone.
struct LandscapeText {
    std::string name;
    std::optional<std::string> description;
};

LandscapeText landscape_text(const NetworkSetup& setup) {
    const auto& recipe = setup.terrain_recipe;
    // Both the exact editor path and a recipe are needed for the editor wording. Without either,
    // the file name is shown: "Maps/Hills.lnd" would read "Hills.lnd".
    if (setup.landscape.path != kEditorLandscapePath || !recipe)
        return {std::string(last_component(setup.landscape.path)), std::nullopt};
    const std::string theme(last_component(recipe->settings.theme));
    const std::string water(last_component(recipe->settings.water));
    // A recipe that holds a drawing is described as drawn, and its shape and cavern settings are
    // left out of the text.
    if (!recipe->drawing.empty())
        return {"Terrain editor landscape",
                fmt::format("Drawn in the terrain editor with the {} theme and {} water.", theme, water)};
    return {"Terrain editor landscape",
            fmt::format("Generated in the terrain editor: {} landscape, shape {}, with the {} theme and {} water.",
                        recipe->settings.cavern ? "cavern" : "open", recipe->settings.shape, theme, water)};
}

void landscape_tab(HostSetupViewSource& s, ui::Ui& ui, const frontend::Layout& layout) {
    const NetworkSetup& setup = *s.cache.setup;
    const LandscapeText text = landscape_text(setup);
    const NetworkSetup* before = s.cache.previous_setup.get();
    // The recipe is compared as well because editor landscapes share one path, so the path cannot
    // tell two of them apart.
    const bool changed =
        before && (before->landscape != setup.landscape || before->terrain_recipe != setup.terrain_recipe);

    const ui::Rect panel = frontend::dialog_control_rect(layout, kLandscapePanel, kLandscapePanelFallback);
    const ui::Rect preview = frontend::dialog_control_rect(layout, kLandscapePreview, kPreviewFallback);
    // The text area ends where the preview begins. The max keeps its width from going negative if
    // the preview starts left of the panel; the area is then empty.
    const ui::Rect contents{panel.min, {std::max(panel.min.x, preview.min.x), panel.max.y}};
    if (const auto it = s.panel.menu_images.find(kLandscapeBackdrop); it != s.panel.menu_images.end())
        ui.painter().image(it->second.id(), panel, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::from_rgb(255, 255, 255));
    else
        frontend::paint_classic_bevel(ui.painter(), contents, true, std::nullopt);

    // Recorded under the panel's number, so the text widgets belong to that control; the preview
    // is drawn outside this block.
    recorded(layout, ui, kLandscapePanel, [&] {
        ui::UiOptions options;
        options.id = ui::Id::from_text("multiplayer-host-landscape");
        options.max_rect = contents.shrink(2.0f);
        ui::Ui inner = ui.new_child(options);
        // Cuts a long description off at the text area instead of letting it run over the preview;
        // intersecting keeps the parent's own clip in force.
        inner.set_clip_rect(inner.clip_rect().intersect(*options.max_rect));
        frontend::frontend_ui::apply_classic_style(inner);
        (void)frontend::classic_list_row(inner, SetupRow{"Landscape", text.name, changed}, false, std::nullopt);
        if (text.description) {
            ui::WidgetText label(*text.description);
            label.colour = changed ? kChangedInk : ui::Color32::kBlack;
            ui::Label widget(std::move(label));
            widget.wrap_mode = ui::kWrapModeWrap;
            const ui::Response r = std::move(widget).ui(inner);
            // Needs the id from the label's response, so it comes after the label is drawn. The
            // red ink says nothing to a screen reader, hence the "changed" description.
            inner.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
                n.label = "Landscape description";
                n.value = *text.description;
                n.description = changed ? std::optional<std::string>("changed") : std::nullopt;
            });
        }
    });
    // Comes after the backdrop, which covers the whole panel and would otherwise hide the picture.
    received_landscape_preview(s.preview, ui, preview, s.cache.setup.get());
}

void network_tab(HostSetupViewSource& s, ui::Ui& ui, const frontend::Layout& layout, ui::Rect main,
                 std::optional<std::uint32_t>& cue) {
    // Until settings have been announced, the rows show the values of a default
    // AnnouncedRoomSettings.
    const game_lobby::AnnouncedRoomSettings now = s.cache.settings.value_or(game_lobby::AnnouncedRoomSettings{});
    const auto& before = s.cache.previous_settings;
    const std::string revivo = revivo_per_team_text(*s.cache.setup);
    // This row comes from the Setup and not from the announced settings, so its mark depends on
    // previous_setup while the others depend on previous_settings. Texts are compared, so a
    // difference that reads the same is not marked.
    const bool revivo_changed = s.cache.previous_setup && revivo_per_team_text(*s.cache.previous_setup) != revivo;
    const std::array<SetupRow, 5> rows{{
        {text_or(s.panel, 126, "Teams Allowed"), "Not shared by this host", false},
        {text_or(s.panel, 127, "Teams Per Player"), fmt::format("{}", now.teams_per_player),
         before && before->teams_per_player != now.teams_per_player},
        {text_or(s.panel, 43, "Revivo Per Team"), revivo, revivo_changed},
        {text_or(s.panel, 44, "Victories Required"), fmt::format("{}", now.victories_required),
         before && before->victories_required != now.victories_required},
        {text_or(s.panel, 128, "Password"), now.password_required ? "On" : "Off",
         before && before->password_required != now.password_required},
    }};
    recorded(layout, ui, kMainArea, [&] {
        const auto out = frontend::classic_list_box(ui, s.panel, main, "multiplayer-host-network",
                                                    "Host network settings", rows, false, {});
        if (out.cue_wanted) cue = out.cue;
    });
}

}  // namespace host_setup_parts

// Also used on the previous Setup, so both sides of the change test are worded by the same rule.
std::string revivo_per_team_text(const network_lobby::NetworkSetup& setup) {
    // Every slot of the Setup counts: an unused one holds 0, which is skipped.
    return game_lobby::revivo_per_team_text(setup.options.revivo_per_team, network_lobby::kSetupSlots);
}

// Stands in for a list when there is nothing to show in it. The key becomes the id of the child
// Ui, so panels for different purposes should pass different keys.
void classic_message_panel(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view message) {
    frontend::paint_classic_bevel(ui.painter(), rect, true, std::nullopt);
    ui::UiOptions options;
    options.id = ui::Id::from_text(key);
    options.max_rect = rect.shrink(2.0f);
    ui::Ui inner = ui.new_child(options);
    // Keeps a message too long for the box from being painted over its neighbours.
    inner.set_clip_rect(inner.clip_rect().intersect(*options.max_rect));
    frontend::frontend_ui::apply_classic_style(inner);
    ui::WidgetText text{std::string(message)};
    text.colour = ui::Color32::kBlack;
    ui::Label label(std::move(text));
    label.wrap_mode = ui::kWrapModeWrap;
    const ui::Response r = std::move(label).ui(inner);
    inner.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = std::string(message); });
}

// Returns whether the current tab was handled here. On false nothing has been drawn and no cue
// requested, so the caller still has to draw the tab.
bool host_setup_view(HostSetupViewSource& s, ui::Ui& ui, const frontend::Layout& layout) {
    using namespace host_setup_parts;
    // Relies on the order of the tab constants: those of this view must not be lower than
    // kOptionsTab.
    if (s.joiner_tab < kOptionsTab) return false;
    const std::uint32_t main_control = s.joiner_tab == kOptionsTab ? kOptionsArea : kMainArea;
    const ui::Rect main = frontend::dialog_control_rect(layout, main_control, kMainFallback);
    // This check must precede the switch, since the tab functions dereference the Setup.
    if (!s.cache.setup) {
        // The preview is called even without a Setup: it still follows a change of the game-data
        // folder and paints its black box.
        if (s.joiner_tab == kLandscapeTab)
            received_landscape_preview(
                s.preview, ui, frontend::dialog_control_rect(layout, kLandscapePreview, kPreviewFallback), nullptr);
        classic_message_panel(ui, main, "multiplayer-host-setup", kWaitingForSetupText);
        return true;
    }
    std::optional<std::uint32_t> cue;
    switch (s.joiner_tab) {
        case kOptionsTab: options_tab(s, ui, layout, main, cue); break;
        case kWeaponsTab: weapons_tab(s, ui, layout, main, cue); break;
        case kLandscapeTab: landscape_tab(s, ui, layout); break;
        // Takes the network tab and also a value above the named tabs, so the view is never left
        // blank.
        default: network_tab(s, ui, layout, main, cue); break;
    }
    // request_cue may be unset, in which case the cue is dropped.
    if (cue && s.request_cue) s.request_cue(*cue);
    return true;
}

}  // namespace kx::client::multiplayer_pages::joiner_view
