// The Game settings panel: seven rows the host edits, or five read-only rows.
#include "kx/client/online/lobby/settings_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/game_lobby/setup_rules.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online::lobby {

using game_lobby::kNoValueText;
using game_lobby::RoomSettings;
using menu::MenuFrame;

namespace {

// Draws the Game settings panel each frame and turns the host's changes into requests.
// settings_panel picks the editable form for the host and the read-only form for everyone else;
// both take their row geometry from settings_row and their rule texts from setup_rule_texts.
// Nothing here writes to the view: the editable form compares a draft with the shown settings and
// appends an act when they differ. The text being typed lives in the shell's online screen state
// between frames, so the fields are refreshed from the room before they are drawn and read back
// afterwards.
inline constexpr ui::Color32 kSettingsFieldFill{58, 26, 8, 0x14};
inline constexpr ui::Color32 kSettingsFocusInk{208, 33, 60, 255};

// One row's rectangles: two halves for paired settings, or the full width for a single one. They
// overlap, so a row uses either the halves or full.
struct Columns {
    ui::Rect left;
    ui::Rect right;
    ui::Rect full;
};

// Splits a row into two equal halves with a 0.55u gap. A content width of 20.55u gives halves of
// 10u: left spans 0 to 10u and right 10.55u to 20.55u, ending level with full.
Columns settings_columns(ui::Rect content, const SettingsRow& row, float u) {
    const float half = (content.width() - 0.55f * u) / 2.0f;
    const float top = row.top, bottom = row.top + row.height;
    return {{{content.min.x, top}, {content.min.x + half, bottom}},
            {{content.min.x + half + 0.55f * u, top}, {content.min.x + 2.0f * half + 0.55f * u, bottom}},
            {{content.min.x, top}, {content.max.x, bottom}}};
}

// The Options or Weapons row: the scheme's name, leading to Play setup.
void scheme_row(MenuFrame& frame, std::string_view key, ui::Rect rect, std::string_view label, std::string_view name,
                bool enabled, std::vector<PanelAct>& acts) {
    // The id comes from the key alone, so the row stays the same widget when the scheme's name
    // changes.
    const ui::Id id = ui::Id::make(key);
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, 0, enabled);
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, fmt::format("{}: {}", label, name), enabled);
    menu::paint_menu_detail_row(frame.ui, rect, label, fmt::format("{} ›", name), frame.u);
    // Painted after the row itself so that the outline lies on top of it.
    if (in.focused)
        menu::paint_menu_outline(frame.ui.painter(), menu::rounded_rect_points(rect, 0.5f * frame.u), kSettingsFocusInk,
                                 2.0f);
    // The Options and Weapons rows ask for the same act, so the receiver is not told which of the
    // two was chosen.
    if (in.activated) {
        frame.cues.push_back(kCueBack);
        acts.emplace_back(OpenPlaySetup{});
    }
}

// Adds in int before clamping, because an 8-bit 0 minus 1 would wrap to 255. A value at its bound
// comes back unchanged (6 plus 1 with high 6 gives 6), which the caller detects in order to
// refuse. A value outside the range is pulled into it: 8 minus 1 with high 6 gives 6.
std::uint8_t stepped(std::uint8_t value, std::int32_t step, int low, int high) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value) + step, low, high));
}

// A value row, painted and read out as "label: value".
void shared_setting_row(MenuFrame& frame, ui::Rect rect, std::string_view label, std::string_view value) {
    menu::paint_menu_detail_row(frame.ui, rect, label, value, frame.u);
    // The id is built from the label, so a label may appear only once among the shown rows of a
    // frame.
    menu::register_menu_widget(frame.ui, ui::Id::make("online-setting-shown", label), rect, ui::WidgetType::Label,
                               fmt::format("{}: {}", label, value), true);
}

// Works in three stages: refresh the text fields from the room, draw the controls while collecting
// their steps and change flags, then build one draft from these and decide whether it is worth
// sending.
void editable_settings(OnlineShell& shell, MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                       std::vector<PanelAct>& acts) {
    menu::OnlineScreenState& st = shell.menu.online;
    const float u = frame.u;
    const RoomSettings& shown = view.settings;
    // Once the match has started the steppers and scheme rows are disabled. The text fields take
    // no such flag, so the check at the end of this function is what holds back their edits.
    const bool live = !view.snapshot.started;
    const bool fixed = view.series_fixed != 0;
    const ui::Id name_id = ui::Id::make("online-setting-name");
    const ui::Id password_id = ui::Id::make("online-setting-password");
    // An unset name falls back to the title here, so the field and the later comparison both work
    // with the text the host sees.
    const std::string shown_name = shown.game_name.value_or(view.title);
    const std::string shown_password = shown.password.value_or(std::string());
    // The fields follow the room until the host edits them.
    if (st.previous_focused_field != name_id && !view.settings_draft) st.setting_name = shown_name;
    // Both conditions matter: a refresh while the field had focus, or while a settings draft is
    // pending, would overwrite what the host typed with the room's older value.
    if (st.previous_focused_field != password_id && !view.settings_draft) st.setting_password = shown_password;

    // Must cover the highest row index used below, 6, since the row height is worked out from this
    // count.
    constexpr std::size_t n = 7;
    const auto row = [&](std::size_t k) { return settings_columns(content, settings_row(content, k, n, u), u); };
    const std::string name_hint = std::string(online::trim_white(shell.player_name)) + "'s game";
    const bool name_changed =
        lobby_labelled_field(shell, frame, row(0).full, name_id, "Game name", name_hint, OnlineSlot::SettingName, 48);

    const Columns r1 = row(1);
    // The steppers only report a signed step, with 0 for no change. The steps are applied to the
    // draft further down, once the whole panel is drawn.
    const std::int32_t allowed_step =
        menu::menu_value_stepper(frame, ui::Id::make("online-setting-allowed"), r1.left, "Teams allowed",
                                 std::to_string(shown.teams_allowed), live);
    const std::int32_t per_player_step =
        menu::menu_value_stepper(frame, ui::Id::make("online-setting-per-player"), r1.right, "Teams per player",
                                 std::to_string(shown.teams_per_player), live);

    // The four rule rows are shown only. They come from the setup in the snapshot and are changed
    // through the scheme rows, not through this draft.
    const SetupRuleTexts rules = setup_rule_texts(view.snapshot.setup.get(), view.snapshot.seats.size());
    const Columns r2 = row(2), r3 = row(3);
    shared_setting_row(frame, r2.left, "Revivo per team", rules.revivo);
    shared_setting_row(frame, r2.right, "Turn time", rules.turn_time);
    shared_setting_row(frame, r3.left, "Round time", rules.round_time);
    shared_setting_row(frame, r3.right, "Starting energy", rules.starting_energy);

    const bool password_changed = lobby_labelled_field(shell, frame, row(4).full, password_id, "Password",
                                                       "None: anyone may join", OnlineSlot::SettingPassword, 64);
    const Columns r5 = row(5);
    scheme_row(frame, "online-setting-options", r5.left, "Options", shell.option_scheme_name, live, acts);
    scheme_row(frame, "online-setting-weapons", r5.right, "Weapons", shell.weapon_scheme_name, live, acts);

    // A fixed series changes the label as well as disabling the stepper, so the row itself says
    // why it can't be changed.
    const std::int32_t victories_step =
        menu::menu_value_stepper(frame, ui::Id::make("online-setting-victories"), row(6).full,
                                 fixed ? kFixedVictoriesLabel : std::string_view("Victories required"),
                                 std::to_string(shown.victories_required), live && !fixed);

    // Starts from a full copy, so settings that were not touched this frame are sent with the
    // values shown.
    RoomSettings draft = shown;
    if (allowed_step != 0) draft.teams_allowed = stepped(shown.teams_allowed, allowed_step, 2, 6);
    if (per_player_step != 0) draft.teams_per_player = stepped(shown.teams_per_player, per_player_step, 1, 5);
    if (victories_step != 0 && !fixed)
        draft.victories_required = stepped(shown.victories_required, victories_step, 1, 9);
    // The texts compare as shown: an unset name shows the title, an unset
    // password the empty field.
    const std::string typed_name = name_changed ? st.setting_name.value_or(std::string()) : shown_name;
    // The state is read only when the field reports a change. Otherwise the shown text stands in,
    // so a stale stored text can't count as an edit.
    const std::string typed_password = password_changed ? st.setting_password.value_or(std::string()) : shown_password;
    if (name_changed) draft.game_name = typed_name;
    if (password_changed) draft.password = typed_password;
    // Compares values, not change flags. With no name set and the title Foo, a field edited to
    // read Foo fills draft.game_name but is no difference, so no act is sent.
    const bool differs =
        typed_name != shown_name || typed_password != shown_password || draft.teams_allowed != shown.teams_allowed ||
        draft.teams_per_player != shown.teams_per_player || draft.victories_required != shown.victories_required;
    // A step that the clamp swallowed is answered with the refusal cue, such as pressing up at 6
    // teams allowed. A text edit in the same frame makes differs true and silences it.
    if ((allowed_step != 0 || per_player_step != 0) && !differs) frame.cues.push_back(kCueRefusal);
    // Victories are tested on their own, so a swallowed step here sounds even when another setting
    // changed in the same frame.
    if (victories_step != 0 && draft.victories_required == shown.victories_required) frame.cues.push_back(kCueRefusal);
    // The draft is moved away here, so anything that reads it must come before this line.
    // series_fixed travels beside it because RoomSettings is not where this panel reads it from.
    if (differs && live) acts.emplace_back(EditSettings{std::move(draft), view.series_fixed});
}

// The name of the listing the player joined through, while the screen keeps it.
std::optional<std::string> joined_game_name(const OnlineShell& shell) {
    // Matches the chosen id against the current listings. With no choice, a listing that has gone
    // or an empty name, the result is nullopt and the caller shows the view's title.
    const auto& chosen = shell.menu.online.chosen_listing;
    if (!chosen) return std::nullopt;
    for (const network_discovery::LobbyListing& l : shell.listings)
        if (l.id == *chosen && !l.name.empty()) return l.name;
    return std::nullopt;
}

// Takes no act list, so this form can't request anything.
void read_only_settings(OnlineShell& shell, MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view) {
    const float u = frame.u;
    // Two rows fewer than the host's form: there are no scheme rows, and the password shares a row
    // with teams per player.
    constexpr std::size_t n = 5;
    const auto row = [&](std::size_t k) { return settings_columns(content, settings_row(content, k, n, u), u); };
    // What the host announced; nothing yet until its lobby state arrives.
    const bool known = view.door != game_lobby::kDoorUnknown;
    const std::string none(kNoValueText);
    shared_setting_row(frame, row(0).full, "Game name", joined_game_name(shell).value_or(view.title));
    const Columns r1 = row(1);
    shared_setting_row(frame, r1.left, "Teams per player",
                       known ? std::to_string(view.announced_teams_per_player) : none);
    // Shows only whether a password is set; the text itself is not part of this form.
    shared_setting_row(frame, r1.right, "Password", known ? (view.announced_password ? "On" : "Off") : none);
    // These texts do not depend on known. They have their own fallback, which applies until the
    // snapshot holds a setup.
    const SetupRuleTexts rules = setup_rule_texts(view.snapshot.setup.get(), view.snapshot.seats.size());
    const Columns r2 = row(2), r3 = row(3);
    shared_setting_row(frame, r2.left, "Revivo per team", rules.revivo);
    shared_setting_row(frame, r2.right, "Turn time", rules.turn_time);
    shared_setting_row(frame, r3.left, "Round time", rules.round_time);
    shared_setting_row(frame, r3.right, "Starting energy", rules.starting_energy);
    shared_setting_row(frame, row(4).full, "Victories required",
                       known ? std::to_string(view.announced_victories_required) : none);
}

}  // namespace

// Paints the backing and caption, then places the text field over the right part of the row. Only
// the changed flag is returned: the text stays in the state that slot names, where
// editable_settings reads it.
bool lobby_labelled_field(OnlineShell& shell, MenuFrame& frame, ui::Rect row, ui::Id id, std::string_view label,
                          std::string_view hint, OnlineSlot slot, std::size_t max_chars) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(row, 0.5f * u),
                               menu::MenuFill::solid(kSettingsFieldFill));
    const auto style = menu::MenuTextStyle::body(look::kSecondaryInk);
    const ui::Vec2 size = menu::measure_menu_text(frame.ui.ctx(), label, style, 0.78f * u);
    menu::paint_heard_menu_text(frame.ui, ui::Id::child_str(id, "caption"), label, style, row.min.x + 0.6f * u,
                                row.center().y - size.y / 2.0f, 0.78f * u);
    // The caption starts at 0.6u and the field at 6.5u, which leaves 5.9u for the caption. A
    // longer one would run under the field.
    const ui::Rect field{{row.min.x + 6.5f * u, row.min.y + 0.2f * u}, {row.max.x - 0.3f * u, row.max.y - 0.2f * u}};
    return online_text_field(shell, frame, id, field, slot, hint, max_chars, false).changed;
}

// Shares the height left after the gaps among n rows, capped at 2.15u each. With n = 7 and 20u of
// height, (20 - 1.8) / 7 is 2.6u, so the cap applies and row 3 starts 7.35u down. With 12u the
// rows shrink to about 1.46u. n must be at least 1, since n - 1 is unsigned and n divides.
SettingsRow settings_row(ui::Rect content, std::size_t k, std::size_t n, float u) {
    const float gaps = 0.3f * u * static_cast<float>(n - 1);
    const float r = std::min((content.height() - gaps) / static_cast<float>(n), 2.15f * u);
    // A content rectangle smaller than its gaps makes r negative; the height is then held at 0 so
    // that no rectangle is inverted.
    return {content.min.y + static_cast<float>(k) * (r + 0.3f * u), std::max(r, 0.0f)};
}

// Fills in as much as is known and leaves the no-value text elsewhere. A null setup gives four
// placeholders; a setup without an option scheme, or with one whose rules can't be read, still
// gives the revivo text.
SetupRuleTexts setup_rule_texts(const network_lobby::NetworkSetup* setup, std::size_t slot_count) {
    const std::string none(kNoValueText);
    SetupRuleTexts out{none, none, none, none};
    if (setup == nullptr) return out;
    out.revivo = game_lobby::revivo_per_team_text(setup->options.revivo_per_team, slot_count);
    if (!setup->option_scheme) return out;
    if (const auto rules = game_lobby::option_scheme_rules(*setup->option_scheme)) {
        out.turn_time = fmt::format("{} s", rules->turn_seconds);
        out.round_time = fmt::format("{} min", rules->round_minutes);
        out.starting_energy = std::to_string(rules->starting_energy);
    }
    return out;
}

void settings_panel(OnlineShell& shell, MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                    std::vector<PanelAct>& acts) {
    if (view.snapshot.is_host)
        editable_settings(shell, frame, content, view, acts);
    else
        read_only_settings(shell, frame, content, view);
}

}  // namespace kx::client::online::lobby
