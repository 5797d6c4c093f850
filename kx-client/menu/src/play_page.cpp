// The modern play page: one frame reads the setup, draws the teams, terrain
// and rules cards with the Start button and the status line, then the open
// panel, then takes the page's own keys and sets the prompt strip.
#include "kx/client/menu/play_page.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu/play_terrain.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_chips.hpp"
#include "kx/client/menu_kit/menu_focus_motion.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

// The three field numbers index the words of the option scheme. `play_rule_values` reads by them,
// `scheme_field_row` writes by them and also builds the rows' widget ids from them, so a changed
// number moves all three together.
constexpr std::size_t kRoundTimeField = 0;
constexpr std::size_t kTurnTimeField = 1;
constexpr std::size_t kEnergyField = 28;
// The upper end of the wins row. It must stay within a byte, since `wins_row` casts the stepped
// value back to `std::uint8_t`.
constexpr std::uint8_t kMaxWins = 9;
constexpr float kLaunchStrikeRadius = 30.0f;
// Taken by a team's position in the list, not by the team: after the first team is removed, the
// second one moves up and takes the first colour.
constexpr std::array<ui::Color32, 6> kTeamColours{{
    {232, 49, 63, 255},
    {47, 127, 230, 255},
    {63, 178, 75, 255},
    {232, 181, 31, 255},
    {162, 79, 224, 255},
    {34, 184, 184, 255},
}};
constexpr ui::Color32 kPlayWhite{255, 255, 255, 255};
constexpr ui::Color32 kPaperInk{58, 26, 8, 255};
constexpr ui::Color32 kCardFace{255, 250, 240, 235};
constexpr ui::Color32 kPreparingVeil{20, 8, 2, 115};
// Without a picture there is nothing to darken: the empty box takes the
// veil's colour deep enough for its caption to read on any ground.
constexpr ui::Color32 kEmptyPreview{20, 8, 2, 170};
constexpr ui::Color32 kStatusInk{255, 250, 240, 255};
constexpr std::string_view kDash = "—";

// These ids are named here because focus is also sent to them from other places than where the
// widgets are drawn, and both sides must build the same id.
constexpr std::string_view kStartId = "menu-play-start";
constexpr std::string_view kAddTeamId = "menu-play-add-team";
constexpr std::string_view kReadyGoId = "menu-play-ready-go";
constexpr std::string_view kReadyBackId = "menu-play-ready-back";
constexpr std::string_view kCantAddTeam = "Can't add this team";

// Built from the pool index rather than the row's position, so that focus stays with a team when a
// row above it goes, and so that a team just added can be focused before its card has been drawn.
ui::Id team_card_id(std::uint32_t team) { return ui::Id::with_number("menu-play-team", team); }

// Takes back a cue a widget queued this frame, where the action it stands
// for sounds a cue of its own.
void drop_cue(MenuFrame& frame, Cue c) {
    // Takes out the first match only and does nothing when the cue is not queued, so callers
    // reached by a key instead of a widget may call it too.
    if (const auto it = std::ranges::find(frame.cues, static_cast<std::uint8_t>(c)); it != frame.cues.end())
        frame.cues.erase(it);
}
// A step the row's widget already sounded, refused after all.
void refuse_step(MenuFrame& frame) {
    drop_cue(frame, Cue::Step);
    queue_cue(frame.cues, Cue::Refuse);
}
// A press on a disabled widget: by the activate key (the widget queued the
// refusal cue) or by the pointer (the cue is queued here).
bool refused_press(MenuFrame& frame, const MenuInteraction& in) {
    // An enabled widget never counts as refused, so callers can test this after `activated`. The
    // two ways of pressing are kept apart to sound the refusal once, not twice.
    if (in.enabled) return false;
    if (in.focused && frame.focus.activate) return true;
    if (in.pointer != 0) {
        queue_cue(frame.cues, Cue::Refuse);
        return true;
    }
    return false;
}

// Takes this frame's X or Y action out of the menu's navigation inputs.
bool take_action(MenuFrame& frame, std::size_t action) {
    // The action is zeroed once taken, so a second reader in the same frame finds nothing. Without
    // navigation inputs no action is ever reported.
    if (frame.focus.navigation == nullptr || frame.focus.navigation->actions[action] == 0) return false;
    frame.focus.navigation->actions[action] = 0;
    return true;
}

void paint_centred(const ui::Painter& painter, std::string_view text, MenuTextStyle style, ui::Pos2 centre,
                   float size) {
    // Half the measured size is taken off the centre: a text 40 wide around x = 100 starts at 80.
    const ui::Vec2 s = measure_menu_text(painter.ctx(), text, style, size);
    paint_menu_text(painter, text, style, centre.x - s.x / 2.0f, centre.y - s.y / 2.0f, size);
}

// Only the low byte of the word is the level: 0x0103 reads as "CPU · 3", while 0x0100 has a low
// byte of 0 and reads as "Human".
std::string kind_text(const setup::PlayTeamRow& row) {
    const std::uint32_t level = row.cpu_word & 0xFFu;
    return level == 0 ? std::string("Human") : fmt::format("CPU · {}", level);
}

// The themes the theme row steps through, in the menu's order.
std::vector<menu_art::ThemeChoice> theme_choices(const MenuShell& shell) {
    // The list the loaders already hold is preferred. Until it has entries the data directory is
    // asked, and without a directory the list is empty, which `theme_row` answers with a notice.
    if (shell.menu.loaders && !shell.menu.loaders->diorama.themes.empty()) return shell.menu.loaders->diorama.themes;
    if (!shell.data_directory) return {};
    return menu_art::list_themes(*shell.data_directory);
}

// The last part of the theme's path is compared with both the directory name and the key, ignoring
// ASCII case. A theme outside the list is shown by its own name in label case, so the row is not
// left blank.
std::string shown_theme_name(const std::vector<menu_art::ThemeChoice>& themes, std::string_view theme) {
    const std::string name = setup::path_file_name(theme);
    for (const menu_art::ThemeChoice& t : themes)
        if (base::equal_ignoring_ascii_case(t.level_dir, name) || base::equal_ignoring_ascii_case(t.key, name))
            return t.title;
    return setup::menu_label_case(name);
}

// One frame of the page.
class PlayPage {
public:
    // The team rows, the job flag, the themes and the terrain are read once here and held for the
    // whole frame. A change the page makes while drawing therefore shows when the next frame
    // builds a new `PlayPage`, and the loops over the rows never see the list change under them.
    PlayPage(MenuShell& shell, MenuFrame& frame, ui::Rect content, bool restored)
        : shell_(shell),
          frame_(frame),
          state_(shell.menu.play),
          content_(content),
          u_(frame.u),
          painter_(frame.ui.painter()),
          rows_(shell.play_team_rows()),
          job_(shell.setup_loading()),
          themes_(theme_choices(shell)),
          terrain_(play_terrain_info(shell)) {
        // No option scheme and one that fails validation both leave `rules_` empty, which turns
        // the three scheme rows into disabled rows with a dash.
        rules_ = shell.shell.option_bytes ? play_rule_values(*shell.shell.option_bytes) : std::nullopt;
        PlayStartInputs in;
        in.team_count = rows_.size();
        in.single_human = shell.single_human_team().has_value();
        in.data_ready = shell.data_directory != nullptr;
        in.job_running = job_;
        in.match_held = shell.match_held();
        // The counts are checked for the present number of teams, so adding or removing a team can
        // change the outcome. The error text itself becomes the reason given on the Start button.
        if (auto checked = shell.match_options.check_kelbo_counts(rows_.size()); !checked)
            in.kelbo_error = checked.error();
        in.match_play = shell.match_play();
        in.setup_restored = restored;
        in.option_scheme = shell.shell.option_bytes.has_value();
        in.weapon_scheme = shell.shell.weapon_scheme.has_value();
        start_ = play_start_state(in);
    }

    // The order carries the input rules. The cards run first under a guard that ends with the
    // inner block, so the panels are drawn without it. The keys come after the panels: a Back
    // press that a panel has taken is cleared by then and cannot leave the page as well. The
    // prompts come last, when the panel and the focused team are settled.
    void draw() {
        {
            // Under a panel every control of the page is blocked, the
            // rows drawn by other modules' cards among them.
            const PageUnderModal under_panel(frame_);
            layout_cards();
            teams_card();
            terrain_card();
            rules_card();
            start_button();
            status_line();
        }
        // A panel opened by a card above is drawn in this same frame. One opened by `page_keys` is
        // first drawn in the next.
        if (state_.panel == kPlayPanelPicker) team_picker();
        if (state_.panel == kPlayPanelReady) ready_panel();
        page_keys();
        // A panel still open (or just opened) keeps the page below inert next frame.
        if (state_.panel != kPlayPanelNone) frame_.focus.modal_next = std::max(frame_.focus.modal_next, 1u);
        prompt_strip();
    }

private:
    // The cards take input only while no panel (the team picker, the ready
    // panel) lies over them; the screen reader hears them blocked too.
    bool page_live() const { return state_.panel == kPlayPanelNone; }

    // Teams and rules take fixed shares with a minimum, and terrain takes what is left. With a
    // width of 1000 and u = 10 the gap is 16, leaving 968: teams 256, rules 285, terrain 427. With
    // u = 20 the minimums win: teams 300, rules 380, terrain 288. The terrain width is held at 0
    // or more, so it never turns negative in a narrow window.
    void layout_cards() {
        const float g = content_.width() * 0.016f;
        const float w = content_.width() - 2.0f * g;
        const float teams_w = std::max(w * 0.9f / 3.4f, 15.0f * u_);
        const float rules_w = std::max(w / 3.4f, 19.0f * u_);
        const float terrain_w = std::max(w - teams_w - rules_w, 0.0f);
        // The 5.5 u kept free below the cards hold the Start button, which begins 0.8 u under them
        // and is 3.4 u high, and the status line beside it.
        const float h = std::max(content_.height() - 5.5f * u_, 12.0f * u_);
        const float top = content_.min.y;
        float x = content_.min.x;
        teams_rect_ = {{x, top}, {x + teams_w, top + h}};
        x += teams_w + g;
        terrain_rect_ = {{x, top}, {x + terrain_w, top + h}};
        x += terrain_w + g;
        rules_rect_ = {{x, top}, {x + rules_w, top + h}};
    }

    // The teams, their remove buttons and Add team.
    void teams_card() {
        const ui::Rect inner =
            paint_menu_card(frame_.ui, teams_rect_, 201, u_, frame_.animations.high_contrast, "Teams");
        const std::string count = fmt::format("{} / 6", rows_.size());
        const MenuTextStyle count_style = MenuTextStyle::display(kTitleRed);
        const ui::Vec2 cs = measure_menu_text(painter_.ctx(), count, count_style, 1.1f * u_);
        paint_menu_text(painter_, count, count_style, inner.max.x - cs.x, inner.min.y - 2.0f * u_, 1.1f * u_);

        const std::size_t n = rows_.size();
        // The cards share the height left after the fixed parts and the gaps between them, each
        // between 2.6 u and 4.3 u high. In a card column of 30 u, six teams get (30 - 3.9 - 2.75)
        // / 6 = 3.9 u each, while two would get 12.8 u and are held at 4.3 u. With no team the gap
        // count is 0 instead of wrapping below zero, and the division is by 1.
        const float free =
            teams_rect_.height() - 3.2f * u_ - 0.7f * u_ - 0.55f * u_ * static_cast<float>(n > 0 ? n - 1 : 0);
        const float h = std::clamp(free / static_cast<float>(std::max<std::size_t>(n, 1)), 2.6f * u_, 4.3f * u_);
        float y = inner.min.y;
        for (std::size_t i = 0; i < n; ++i) {
            team_card(i, {{inner.min.x, y}, {inner.max.x, y + h}});
            y += h + 0.55f * u_;
        }
        // The button follows the last team card, but its top goes no lower than 2.6 u above the
        // card's inner bottom, so it keeps its full height inside the card.
        const float add_top = std::min(y, inner.max.y - 2.6f * u_);
        const ui::Rect add{{inner.min.x, add_top}, {inner.max.x, add_top + 2.6f * u_}};
        const bool enabled = n < kPlayMaxTeams && !job_;
        const MenuInteraction in =
            menu_option_row(frame_, ui::Id::from_text(kAddTeamId), add, "+ Add team", 2, enabled);
        if (in.activated) {
            // The button is disabled for two reasons, a full setup and a running job. Only the
            // full setup gets the notice; a press during a job just sounds the refusal.
            open_panel(kPlayPanelPicker);
        } else if (refused_press(frame_, in) && n >= kPlayMaxTeams) {
            show_menu_notice(frame_, "Six teams max", "Remove a team first");
        }
    }

    // Draws one team as two widgets, the card and the remove button lying on it. The card is
    // registered first and the button after it, and the outcome is decided at the end, when the
    // state of both is known.
    void team_card(std::size_t index, ui::Rect rect) {
        const setup::PlayTeamRow& row = rows_[index];
        const ui::Id id = team_card_id(row.pool_index);
        const ui::Id remove = ui::Id::child_str(id, "remove");
        const MenuInteraction in = menu_interact_focus(frame_, id, rect, kFocusButton, !job_);
        const std::string kind = kind_text(row);
        register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button,
                             fmt::format("{}, {}, {} revivo. Select to edit, X to remove.", row.name, kind,
                                         static_cast<int>(row.kelbo_count)),
                             !job_ && page_live());
        // The highlight grows only what is painted, by up to 3 per cent. The press area stays the
        // plain rectangle, so a card does not take presses meant for its neighbour.
        const ui::Rect r = menu_grown_rect(rect, 1.0f + 0.03f * menu_focus_value(frame_, id, in.focused || in.hovered));
        const auto outline = rounded_rect_points(r, 0.6f * u_);
        paint_filled_polygon(painter_, outline, MenuFill::solid(kCardFace));
        if (in.focused) paint_menu_outline(painter_, outline, kFocusRingYellow, 2.0f);
        const ui::Color32 colour = kTeamColours[index % kTeamColours.size()];
        painter_.rect_filled({{r.min.x, r.min.y + 0.3f * u_}, {r.min.x + 0.45f * u_, r.max.y - 0.3f * u_}},
                             ui::CornerRadius{}, colour);
        const float art_side = r.height() - 0.6f * u_;
        const ui::Rect art = ui::Rect::from_min_size({r.min.x + 0.8f * u_, r.min.y + 0.3f * u_}, {art_side, art_side});
        (void)paint_menu_art(painter_, shell_.menu.art, (row.cpu_word & 0xFFu) != 0 ? "s270" : "s272", art, kPlayWhite,
                             0.0f);
        const float left = art.max.x + 0.5f * u_;
        // The name is shrunk to the space right of the picture, less 2 u kept for the remove
        // button. The floor of one u keeps the width given to the fitting above zero on a very
        // narrow card.
        const float room = std::max(r.max.x - 2.0f * u_ - left, u_);
        const MenuTextStyle name_style = MenuTextStyle::display(kPaperInk);
        const float size = fit_menu_text_size(painter_.ctx(), row.name, name_style, 1.1f * u_, room);
        paint_menu_text(painter_, row.name, name_style, left, r.min.y + 0.35f * u_, size);
        paint_menu_text(painter_, kind, MenuTextStyle::body(kLabelBrown), left, r.max.y - 1.2f * u_, 0.75f * u_);
        // The X key and its prompt act on this team. The remove button sets it too, so X means the
        // same on either part of the card.
        if (in.focused) focused_team_ = row.pool_index;

        // The round remove button at the card's corner, above the card: set
        // by the card's own rectangle, not the one its highlight grows, so
        // that it stays where it is pressed and inside the card.
        const ui::Pos2 c{rect.max.x - 0.9f * u_, rect.min.y + 0.9f * u_};
        const ui::Rect button{{c.x - 0.7f * u_, c.y - 0.7f * u_}, {c.x + 0.7f * u_, c.y + 0.7f * u_}};
        const MenuInteraction x = menu_interact_focus(frame_, remove, button, kFocusButton, !job_);
        register_menu_widget(frame_.ui, remove, button, ui::WidgetType::Button, "Remove " + row.name,
                             !job_ && page_live());
        painter_.circle_filled(c, 0.7f * u_ * (x.focused || x.hovered ? 1.15f : 1.0f), kTitleRed);
        paint_centred(painter_, "×", MenuTextStyle::display(kPlayWhite), c, 1.1f * u_);
        if (x.focused) focused_team_ = row.pool_index;
        // The button lies within the card, so its press is tested first: a press that removes the
        // team must not open its editor as well. The removal is only noted here and done in
        // `page_keys`, after all the cards have been drawn.
        if (x.activated) {
            removed_team_ = row.pool_index;
        } else if (in.activated) {
            queue_cue(frame_.cues, Cue::Quit);
            shell_.open_team_screen(1, row.pool_index);
        }
    }

    void terrain_card() {
        const ui::Rect inner =
            paint_menu_card(frame_.ui, terrain_rect_, 202, u_, frame_.animations.high_contrast, "Terrain");
        float y = inner.min.y;
        // The preview keeps the proportions 1920 to 696: an inner width of 960 gives a height of
        // 348. The same height is then added to y, so both lines must change together.
        terrain_preview({{inner.min.x, y}, {inner.max.x, y + inner.width() * 696.0f / 1920.0f}});
        y += inner.width() * 696.0f / 1920.0f + 0.5f * u_;
        paint_heard_menu_text(frame_.ui, ui::Id::from_text("menu-play-terrain-caption"), terrain_caption(),
                              MenuTextStyle::body(kLabelBrown), inner.min.x, y, 0.85f * u_);
        y += 1.4f * u_;
        theme_row({{inner.min.x, y}, {inner.max.x, y + 2.7f * u_}});
        y += 3.0f * u_;
        type_row({{inner.min.x, y}, {inner.max.x, y + 2.4f * u_}});
        y += 2.8f * u_;
        const ui::Rect button{{inner.min.x, y}, {inner.max.x, y + 2.6f * u_}};
        if (menu_option_row(frame_, ui::Id::from_text("menu-play-new-terrain"), button, "New terrain", 2, true)
                .activated)
            new_terrain();
        paint_input_glyph(frame_.ui, kActionX, frame_.device, u_, button.min.x + 1.4f * u_, button.center().y);
    }

    // The first match wins, so a drawn terrain is called drawn even if it also has a code, and a
    // code is shown even while that terrain is still being prepared.
    std::string terrain_caption() const {
        if (terrain_.drawn) return "Drawn terrain";
        if (terrain_.code) return "Code " + *terrain_.code;
        if (terrain_.preparing) return "Preparing…";
        return "Original landscape";
    }

    void terrain_preview(ui::Rect rect) {
        const ui::Id id = ui::Id::from_text("menu-play-terrain-preview");
        // Left enabled during a job, so that a press arrives as an activation and can be answered
        // with the notice below instead of a bare refusal.
        const MenuInteraction in = menu_interact_focus(frame_, id, rect, kFocusButton, true);
        // The picture is the one of the terrain the battle plays, or none.
        const ui::TextureHandle* texture =
            preview_shows_setup_terrain(shell_) ? &*shell_.terrain.preview.texture : nullptr;
        // The caption painted over a preparing or missing terrain is read out with the card.
        register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button,
                             terrain_.preparing ? "Terrain preview: Preparing terrain… Select to browse and edit terrain."
                             : texture          ? "Terrain preview. Select to browse and edit terrain."
                                                : "Terrain preview: No terrain yet. Select to browse and edit terrain.",
                             page_live());
        const bool high = in.focused || in.hovered;
        const ui::Rect r = menu_grown_rect(rect, 1.0f + 0.015f * menu_focus_value(frame_, id, high));
        const MenuTextStyle label = MenuTextStyle::display(kStatusInk);
        // The picture stays up while a new terrain is prepared, darkened by the veil so that the
        // caption can be read. Only without a picture does the plain box take its place, with a
        // caption for either state.
        if (texture) {
            painter_.image(texture->id(), r, ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}}, kPlayWhite);
            if (terrain_.preparing) {
                painter_.rect_filled(r, ui::CornerRadius{}, kPreparingVeil);
                const std::string dots(preparing_dots(frame_.time), '.');
                paint_centred(painter_, "Preparing terrain" + dots, label, r.center(), 1.1f * u_);
            }
        } else {
            painter_.rect_filled(r, ui::CornerRadius{}, kEmptyPreview);
            paint_centred(painter_, terrain_.preparing ? "Preparing terrain…" : "No terrain yet", label, r.center(),
                          1.0f * u_);
        }
        if (high) {
            const ui::Rect badge{{r.max.x - 9.0f * u_, r.max.y - 2.0f * u_},
                                 {r.max.x - 0.4f * u_, r.max.y - 0.4f * u_}};
            paint_filled_polygon(painter_, rounded_rect_points(badge, 0.5f * u_), MenuFill::solid(kChipBacking));
            paint_centred(painter_, "Browse terrain", MenuTextStyle::body(kChipGold), badge.center(), 0.8f * u_);
        }
        if (!in.activated) return;
        if (job_) return refuse_with_notice(frame_, "Terrain is preparing", "Try again in a moment.");
        // Opening counts as done only if the call succeeds and the terrain editor is really the
        // one shown. Otherwise the page stays where it is and sounds a refusal.
        if (auto opened = shell_.open_setup_editor(shell::EditorKind::Terrain);
            !opened || !shell_.shows_editor(shell::EditorKind::Terrain)) {
            queue_cue(frame_.cues, Cue::Refuse);
            return;
        }
        queue_cue(frame_.cues, Cue::Quit);
        setup::open_terrain_menu_page(shell_.menu, true, frame_.time);
    }

    void theme_row(ui::Rect rect) {
        const ui::Id id = ui::Id::from_text("menu-play-theme");
        remember_focus_order(frame_, id);
        const std::string value = terrain_.theme ? shown_theme_name(themes_, *terrain_.theme) : std::string("Theme");
        const std::int32_t step = menu_labelled_option_row(frame_, id, rect, "Theme", value);
        if (step == 0) return;
        // An empty list must end here, since the step below divides by the number of themes. The
        // row's step cue has already been queued, hence the swap for the refusal.
        if (themes_.empty()) {
            refuse_step(frame_);
            show_menu_notice(frame_, "No themes", "This data folder has no terrain themes.");
            return;
        }
        const auto n = static_cast<std::int64_t>(themes_.size());
        // The start for a terrain without a theme, or with one that is not in the list: a step
        // back begins at the last entry, a step forward at the first.
        std::int64_t next = step < 0 ? n - 1 : 0;
        if (terrain_.theme) {
            const std::string name = setup::path_file_name(*terrain_.theme);
            const auto at = std::ranges::find_if(themes_, [&](const menu_art::ThemeChoice& t) {
                return base::equal_ignoring_ascii_case(t.level_dir, name);
            });
            // The second remainder is needed because `%` keeps the sign of a negative number. With
            // 5 themes, one step back from entry 0 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4; one
            // step on from entry 4 gives 0.
            if (at != themes_.end()) next = (((at - themes_.begin()) + step) % n + n) % n;
        }
        drop_cue(frame_, Cue::Step);
        set_play_terrain_choice(shell_, frame_,
                                PlayTerrainChoice::of_theme(themes_[static_cast<std::size_t>(next)].level_dir));
    }

    void type_row(ui::Rect rect) {
        // The index 2 lies outside the two labels and stands for a terrain that is neither open
        // nor cavern, so neither is passed as the current choice.
        std::size_t selected = terrain_.type == TerrainType::Cavern ? 1 : terrain_.type == TerrainType::Open ? 0 : 2;
        if (menu_two_way_toggle(frame_, ui::Id::from_text("menu-play-kind"), rect, {"Open", "Cavern"}, selected)) {
            drop_cue(frame_, Cue::Select);
            set_play_terrain_choice(shell_, frame_, PlayTerrainChoice::of_type(selected == 1));
        }
    }

    // Reached from the button and from the X key. Only the button has queued a press cue; for the
    // key there is nothing to drop.
    void new_terrain() {
        drop_cue(frame_, Cue::Press);
        set_play_terrain_choice(shell_, frame_, PlayTerrainChoice::new_terrain());
    }

    void rules_card() {
        const ui::Rect inner =
            paint_menu_card(frame_.ui, rules_rect_, 203, u_, frame_.animations.high_contrast, "Rules");
        const float gap = 0.3f * u_;
        // Seven rows share the height with six gaps of 0.3 u between them: an inner height of 22.8
        // u gives (22.8 - 1.8) / 7 = 3 u a row. A new row needs both numbers changed.
        const float h = std::max((inner.height() - 6.0f * gap) / 7.0f, u_);
        const auto row = [&](int i) {
            const float top = inner.min.y + static_cast<float>(i) * (h + gap);
            return ui::Rect{{inner.min.x, top}, {inner.max.x, top + h}};
        };
        shell_.play_scheme_card(frame_, row(0), setup::kOptionSchemeKind);
        kelbo_row(row(1));
        scheme_field_row(row(2), kTurnTimeField, "Turn time", rules_ ? fmt::format("{} s", rules_->turn_time) : "", 15,
                         90);
        scheme_field_row(row(3), kRoundTimeField, "Round time", rules_ ? fmt::format("{} min", rules_->round_time) : "",
                         0, 30);
        wins_row(row(4));
        scheme_field_row(row(5), kEnergyField, "Starting energy", rules_ ? std::to_string(rules_->starting_energy) : "",
                         1, 200);
        shell_.play_scheme_card(frame_, row(6), setup::kWeaponSchemeKind);
    }

    // All six places come back whatever the number of teams. Only the first `rows_.size()` of them
    // belong to a team, so readers pass that number along.
    std::span<const std::uint8_t, 6> counts() const { return shell_.match_options.revivo_per_team; }

    void kelbo_row(ui::Rect rect) {
        // One number is shown only if all the teams share it. Differing counts read "Mixed", and
        // without teams there is a dash. The first step from "Mixed" brings the teams to one
        // value.
        const std::optional<std::uint8_t> common = common_kelbo_count(counts(), rows_.size());
        const std::string value = common ? std::to_string(*common) : rows_.empty() ? std::string(kDash) : "Mixed";
        const std::int32_t step = menu_labelled_value_row(frame_, ui::Id::from_text("menu-play-revivo"), rect,
                                                          "Revivo per team", value, !job_);
        if (step == 0) return;
        const auto next = stepped_kelbo_counts(counts(), rows_.size(), step);
        if (!next) return refuse_step(frame_);
        shell_.match_options.revivo_per_team = *next;
    }

    // Serves the three rows whose values live in the option scheme. The value shown and the one
    // stepped both come from `rules_`, read at the start of the frame, while the result is written
    // through the shell.
    void scheme_field_row(ui::Rect rect, std::size_t field, std::string_view label, std::string value, std::int32_t low,
                          std::int32_t high) {
        const ui::Id id = ui::Id::with_number("menu-play-option", field);
        const bool enabled = rules_.has_value() && !job_;
        const std::int32_t step =
            menu_labelled_value_row(frame_, id, rect, label, rules_ ? std::string_view(value) : kDash, enabled);
        if (!enabled) {
            // Of the two reasons for a disabled row, only the missing scheme is explained, and
            // only to a press of the activate key on this very row.
            if (!rules_ && frame_.focus.current == id && frame_.focus.activate)
                show_menu_notice(frame_, "No option scheme", std::string(setup::kChooseOptionScheme));
            return;
        }
        if (step == 0) return;
        // A field that is neither of the two times falls through to the starting energy, so a
        // fourth field using this row needs a case of its own here.
        const std::int32_t now = field == kRoundTimeField  ? rules_->round_time
                                 : field == kTurnTimeField ? rules_->turn_time
                                                           : rules_->starting_energy;
        const auto next = stepped_rule_value(now, step, low, high);
        if (!next) return refuse_step(frame_);
        // The write can still fail for a value within the limits. The step cue is then replaced by
        // the refusal, and the shell's own reason is shown.
        if (auto written = shell_.set_option_scheme_value(field, *next); !written) {
            refuse_step(frame_);
            show_menu_notice(frame_, "Can't change that", written.error());
        }
    }

    void wins_row(ui::Rect rect) {
        // A reference into the setup, so the assignment at the end is the whole change. Unlike the
        // scheme rows this one needs no option scheme and stays enabled while a job runs.
        std::uint8_t& wins = shell_.frontend.setup.victories_required;
        const std::int32_t step = menu_labelled_value_row(frame_, ui::Id::from_text("menu-play-wins"), rect,
                                                          "Wins needed", std::to_string(wins), true);
        if (step == 0) return;
        const auto next = stepped_rule_value(wins, step, 1, kMaxWins);
        if (!next) return refuse_step(frame_);
        wins = static_cast<std::uint8_t>(*next);
    }

    void start_button() {
        const float top = teams_rect_.max.y + 0.8f * u_;
        const ui::Rect rect{{rules_rect_.max.x - 16.0f * u_, top}, {rules_rect_.max.x, top + 3.4f * u_}};
        // `status_line` takes its width and height from this rectangle, so the button has to be
        // drawn before it.
        start_rect_ = rect;
        const ui::Id id = ui::Id::from_text(kStartId);
        const MenuInteraction in =
            menu_option_row(frame_, id, rect, start_.missions ? "Missions" : "Start battle", 6, start_.ready);
        paint_input_glyph(frame_.ui, kActionF1, frame_.device, u_, rect.min.x + 1.6f * u_, rect.center().y);
        // The key drawn on the button is read as the button's description.
        frame_.ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
            n.description = fmt::format("Key: {}", gamepad_button_label(kActionF1, frame_.device));
        });
        if (in.activated) {
            start();
        } else if (refused_press(frame_, in)) {
            show_menu_notice(frame_, "Not ready yet", start_.reason);
        }
    }

    // Reached from the button, which is enabled only when ready, and from the Start key, which is
    // not checked beforehand. That is why readiness is tested again here. A battle first opens the
    // ready panel; Missions opens directly.
    void start() {
        if (start_.ready && !start_.missions) {
            // The press that got here is used up, the activate flag as well as the Start action,
            // so that it cannot also press the panel's "Start battle". `open_panel` has to run
            // before the focus moves, since it stores the present focus for the way back.
            frame_.focus.activate = false;
            (void)take_action(frame_, kActionF1);
            open_panel(kPlayPanelReady);
            move_menu_focus(frame_.focus, ui::Id::from_text(kReadyGoId));
        } else if (start_.ready) {
            queue_cue(frame_.cues, Cue::Launch);
            play_line(2);
            if (auto started = shell_.start_from_play_page(); !started)
                refuse_with_notice(frame_, "Can't open Missions", started.error());
        } else {
            refuse_with_notice(frame_, "Not ready yet", start_.reason);
        }
    }

    void status_line() {
        // A terrain job started here reports on the terrain work's status;
        // the other data jobs and the setup on the setup's notice.
        const bool worker = job_ || state_.terrain_job_started;
        // The terrain work's notice comes first, but only if a terrain job was started from this
        // page and has something to say. Next is the setup's notice, then the shell's general
        // status.
        const std::string& message = state_.terrain_job_started && !shell_.terrain.notice.empty()
                                         ? shell_.terrain.notice
                                     : !shell_.setup_notice.empty() ? shell_.setup_notice
                                                                    : shell_.status_message;
        // A changed text restarts the clock, so each new message gets its full time, while the
        // same text repeated from frame to frame goes on fading.
        if (message != state_.status_message) {
            state_.status_message = message;
            state_.status_since = frame_.time;
        }
        if (message.empty()) return;
        // While a job runs the message stays opaque. Otherwise it is opaque for 7 seconds and
        // fades over the eighth: after 7.5 seconds the opacity is 8.0 - 7.5 = 0.5.
        const float opacity =
            worker ? 1.0f : std::min(1.0f, static_cast<float>(8.0 - (frame_.time - state_.status_since)));
        if (opacity <= 0.0f) return;
        const float left = content_.min.x;
        const float room = std::max(start_rect_.min.x - 1.0f * u_ - left, 4.0f * u_);
        paint_menu_paragraph(painter_, message, with_opacity(kStatusInk, opacity), left, start_rect_.min.y + 0.4f * u_,
                             room, 0.85f * u_);
        // The fade moves on only when frames are drawn, so the next one is asked for here. Once
        // the message is gone, the return above ends the requests.
        frame_.ui.ctx().request_repaint();
    }

    // Stores the focus for `close_panel` and sets the counter of `raise_layer` back to 0, which is
    // what keeps the opening press away from the new panel. Setting `panel` alone would skip both.
    void open_panel(std::uint8_t panel) {
        state_.panel_focus = frame_.focus.current;
        state_.panel = panel;
        state_.panel_opened_at = frame_.animations.clock;
        state_.panel_animation = 0;
        queue_cue(frame_.cues, Cue::Quit);
    }
    // Gives focus back to the widget that opened the panel. The paths that send focus elsewhere
    // clear `panel` themselves instead of calling this.
    void close_panel() {
        state_.panel = kPlayPanelNone;
        if (state_.panel_focus) move_menu_focus(frame_.focus, *state_.panel_focus);
    }
    // The panel's widgets join a layer above the page, which is inert meanwhile.
    // The frame that opened the panel gives it no input: the press that
    // opened it must not land on a button of the panel.
    bool raise_layer() {
        // Each panel must set the order back to 0 after its last widget. The counter goes up at
        // each drawing: the first gives 1 and false, the second gives 2 and true.
        frame_.focus.order = 1;
        return ++state_.panel_animation > 1;
    }
    bool panel_back() {
        // Back is left alone while another modal is open. When taken it is cleared, so that
        // `page_keys`, which runs later in the frame, does not leave the page on the same press.
        if (!frame_.focus.back || frame_.modal_open) return false;
        frame_.focus.back = false;
        return true;
    }

    void team_picker() {
        const bool live = raise_layer();
        const ui::Rect inner = paint_menu_title_card(frame_, content_, {30.0f * u_, 30.0f * u_}, "Add a team",
                                                     std::nullopt, state_.panel_opened_at);
        (void)paint_menu_art(
            painter_, shell_.menu.art, "s265",
            {{inner.max.x - 5.0f * u_, inner.min.y - 5.0f * u_}, {inner.max.x, inner.min.y - 0.5f * u_}}, kPlayWhite,
            0.0f);
        // The choices are the pool's teams whose index is not among the setup's selectors, built
        // anew each frame. The list position serves only for the widget ids; the pool index
        // travels in the entry.
        std::vector<setup::PoolTeamEntry> free;
        for (setup::PoolTeamEntry& e : shell_.pool_team_entries())
            if (std::ranges::find(shell_.shell.team_selectors, static_cast<std::int32_t>(e.pool_index)) ==
                shell_.shell.team_selectors.end())
                free.push_back(std::move(e));
        const float row_h = 2.4f * u_;
        const float list_bottom = inner.max.y - 3.4f * u_;
        float y = inner.min.y;
        std::optional<std::uint32_t> chosen;
        bool new_team = false;
        // Runs one place past the free teams: that last place is the "New team" row, and its
        // `continue` keeps `free[i]` from being read there. With no free team it is the only row.
        for (std::size_t i = 0; i <= free.size(); ++i, y += row_h + 0.3f * u_) {
            if (y + row_h > list_bottom) break;
            const ui::Rect rect{{inner.min.x, y}, {inner.max.x, y + row_h}};
            const ui::Id id = ui::Id::with_number("menu-play-pick", i);
            // The first row is the one remembered, whatever it holds, so the panel has a place for
            // focus even when only "New team" is listed.
            if (i == 0) remember_focus_order(frame_, id);
            const MenuInteraction in = menu_interact_focus(frame_, id, rect, kFocusButton, true);
            const auto outline = rounded_rect_points(rect, 0.5f * u_);
            paint_filled_polygon(
                painter_, outline,
                MenuFill::solid(in.focused ? ui::Color32{138, 13, 34, 217} : ui::Color32{58, 26, 8, 30}));
            const MenuTextStyle name_style = MenuTextStyle::display(in.focused ? kStatusInk : kPaperInk);
            if (i == free.size()) {
                register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button, "New team", true);
                paint_menu_text(painter_, "+ New team", name_style, rect.min.x + 0.6f * u_, rect.min.y + 0.5f * u_, u_);
                if (in.activated) new_team = true;
                continue;
            }
            const setup::PoolTeamEntry& e = free[i];
            register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button, e.name, true);
            const std::uint32_t level = e.cpu_word & 0xFFu;
            const std::string right = level != 0 ? fmt::format("CPU {} · {}", level, e.speech_bank) : e.speech_bank;
            const MenuTextStyle right_style = MenuTextStyle::body(in.focused ? kStatusInk : kLabelBrown);
            // The text on the right is measured first, and the name is then shrunk to what is left
            // of the row, so a long name does not run into it.
            const ui::Vec2 rs = measure_menu_text(painter_.ctx(), right, right_style, 0.75f * u_);
            paint_menu_text(painter_, right, right_style, rect.max.x - 0.6f * u_ - rs.x, rect.center().y - rs.y / 2.0f,
                            0.75f * u_);
            const float room = std::max(rect.width() - rs.x - 2.0f * u_, u_);
            paint_menu_text(painter_, e.name, name_style, rect.min.x + 0.6f * u_, rect.min.y + 0.5f * u_,
                            fit_menu_text_size(painter_.ctx(), e.name, name_style, u_, room));
            // The pick is only noted here. Adding it waits until the whole panel is drawn and the
            // layer is put back.
            if (in.activated) chosen = e.pool_index;
        }
        const ui::Rect close{{inner.center().x - 5.0f * u_, inner.max.y - 2.8f * u_},
                             {inner.center().x + 5.0f * u_, inner.max.y}};
        const bool closed =
            menu_option_row(frame_, ui::Id::from_text("menu-play-pick-close"), close, "Close", 2, true).activated;
        // Comes before the early return, so that the order goes back to the page's own even in the
        // frame that ignores the panel's input.
        frame_.focus.order = 0;
        if (!live) return;
        if (chosen) {
            // The outcomes are ranked: a picked team, then a new team, then closing. If the shell
            // refuses a pick, the panel stays open for another choice. A pick that works closes it
            // without `close_panel`, as focus goes to the new team's card, which is first drawn in
            // the next frame.
            if (job_) return hold_pick(*chosen);
            if (auto added = shell_.toggle_roster_team(*chosen); !added) {
                refuse_with_notice(frame_, kCantAddTeam, added.error());
                return;
            }
            queue_cue(frame_.cues, Cue::Join);
            state_.panel = kPlayPanelNone;
            move_menu_focus(frame_.focus, team_card_id(*chosen));
        } else if (new_team) {
            state_.panel = kPlayPanelNone;
            // Focus is left on Add team before the team screen opens, since the picker row that
            // had it is no longer drawn.
            move_menu_focus(frame_.focus, ui::Id::from_text(kAddTeamId));
            queue_cue(frame_.cues, Cue::Quit);
            shell_.open_team_screen(0, 0);
        } else if (closed || panel_back()) {
            queue_cue(frame_.cues, Cue::Back);
            close_panel();
        }
    }

    // A pick made while a load runs waits for it: the page keeps the team's
    // record and adds it once the load has ended (`add_held_pick`), so a
    // load that replaces the pool meanwhile cannot turn the pick into another team.
    void hold_pick(std::uint32_t pool_index) {
        const std::vector<std::uint8_t>* pool = shell_.shell.team_pool ? &*shell_.shell.team_pool : nullptr;
        // The whole record must lie inside the pool: index 2 needs room for three records. Without
        // a pool or that room nothing is kept and the panel stays open.
        if (!pool || (std::size_t(pool_index) + 1) * formats::kTeamRecordSize > pool->size()) return;
        const auto at = pool->begin() + static_cast<std::ptrdiff_t>(pool_index * formats::kTeamRecordSize);
        // Copies the bytes, so the pick does not depend on the pool it came from. Only one pick is
        // held; a later one takes its place.
        state_.held_pick.emplace(at, at + static_cast<std::ptrdiff_t>(formats::kTeamRecordSize));
        queue_cue(frame_.cues, Cue::Join);
        state_.panel = kPlayPanelNone;
        move_menu_focus(frame_.focus, ui::Id::from_text(kAddTeamId));
    }

    void ready_panel() {
        const bool live = raise_layer();
        const ui::Rect inner = paint_menu_title_card(frame_, content_, {34.0f * u_, 30.0f * u_}, "Ready for battle",
                                                     std::nullopt, state_.panel_opened_at);
        std::string names;
        // The separator goes in front of every name but the first, so three teams read "A vs B vs
        // C".
        for (const setup::PlayTeamRow& row : rows_) names += (names.empty() ? "" : " vs ") + row.name;
        float y = inner.min.y;
        paint_menu_paragraph(painter_, names, kDeepRed, inner.min.x, y, inner.width(), 1.1f * u_);
        // The names may wrap, so the rows below start at the measured height of the paragraph,
        // taken with the same size and width as the painting above.
        y += measure_menu_paragraph(painter_.ctx(), names, 1.1f * u_, inner.width()) + 0.6f * u_;
        for (const auto& [label, value] : summary()) {
            paint_menu_detail_row(frame_.ui, {{inner.min.x, y}, {inner.max.x, y + 1.9f * u_}}, label, value, u_);
            y += 2.1f * u_;
        }
        // Two buttons with one u between them: an inner width of 31 u gives 15 u each.
        const float half = (inner.width() - u_) / 2.0f;
        const float top = inner.max.y - 3.0f * u_;
        const bool back =
            menu_option_row(frame_, ui::Id::from_text(kReadyBackId),
                            {{inner.min.x, top}, {inner.min.x + half, inner.max.y}}, "Back to setup", 2, true)
                .activated;
        const bool go =
            menu_option_row(frame_, ui::Id::from_text(kReadyGoId),
                            {{inner.max.x - half, top}, {inner.max.x, inner.max.y}}, "Start battle", 6, true)
                .activated;
        frame_.focus.order = 0;
        if (!live) return;
        if (go) {
            // The panel closes before the start is tried, so after a refusal the player is back on
            // the page with the former focus and the notice. The sound and the strike do not wait
            // for the outcome either.
            close_panel();
            queue_cue(frame_.cues, Cue::Launch);
            launch_strike();
            play_line(battle_start_line(frame_.animations.clock));
            if (auto started = shell_.start_from_play_page(); !started)
                refuse_with_notice(frame_, "Can't start the battle", started.error());
        } else if (back || panel_back()) {
            queue_cue(frame_.cues, Cue::Back);
            close_panel();
        }
    }

    // Builds the panel's rows from the same frame data as the cards, so both show the same values.
    // Three teams with 2 each give "6 total · 2 per team"; differing counts give "mixed per team".
    std::vector<std::pair<std::string, std::string>> summary() const {
        std::size_t total = 0;
        // The bound of 6 is the size of the count array and keeps the index inside it, whatever
        // the number of rows.
        for (std::size_t i = 0; i < rows_.size() && i < 6; ++i) total += counts()[i];
        const std::optional<std::uint8_t> common = common_kelbo_count(counts(), rows_.size());
        std::string terrain = "Original landscape";
        const std::string theme = terrain_.theme ? shown_theme_name(themes_, *terrain_.theme) : std::string(kDash);
        // A drawn terrain goes before a code, as in `terrain_caption`. The theme is added for
        // these two only; any other terrain reads "Original landscape".
        if (terrain_.drawn) {
            terrain = "Drawn · " + theme;
        } else if (terrain_.code) {
            terrain = fmt::format("Code {} · {}", *terrain_.code, theme);
        }
        return {
            {"Revivo", fmt::format("{} total · {}", total,
                                   common ? fmt::format("{} per team", static_cast<int>(*common))
                                          : std::string("mixed per team"))},
            {"Starting energy", rules_ ? std::to_string(rules_->starting_energy) : std::string(kDash)},
            {"Options", setup::path_file_name(shell_.option_scheme)},
            {"Weapons", setup::path_file_name(shell_.weapon_scheme)},
            {"Terrain", terrain},
            {"Water", terrain_.water ? shown_theme_name(themes_, *terrain_.water) : std::string(kDash)},
            {"Wins needed", std::to_string(shell_.frontend.setup.victories_required)},
        };
    }

    // The battle's launch throws a strike into the scene behind the menu.
    // Its place: 0.45 down and 0.3 + 0.4 r across the island, r from the
    // menu's own random stream.
    void launch_strike() {
        // Nothing is thrown without the loaders, which own the scene, without a live background,
        // or without a known island. The random number is drawn after these tests, so a skipped
        // strike leaves the menu's stream where it was. For an island from x = 100 with a width of
        // 400, r = 0.5 strikes at 100 + 0.5 * 400 = 300.
        if (!shell_.menu.loaders || !shell_.live_background) return;
        MenuDiorama& diorama = shell_.menu.loaders->diorama;
        const std::optional<ui::Rect> island = diorama_island_rect(diorama);
        if (!island) return;
        const float r = shell_.menu.random.unit();
        strike_diorama(diorama,
                       {island->min.x + (0.3f + 0.4f * r) * island->width(), island->min.y + 0.45f * island->height()},
                       kLaunchStrikeRadius);
    }

    void play_line(std::uint8_t line) {
        // Goes through the spacing kept in the menu's sound state, so a line asked for too soon
        // after another stays silent.
        play_menu_cue(shell_.menu_audio, shell_.menu.sound, shell_.audio_host, line, std::chrono::steady_clock::now());
    }

    void page_keys() {
        // Removals noted by the cards are done here, once the drawing is over.
        if (removed_team_) shell_.remove_play_team(frame_, *removed_team_);
        // Read after the panels have run, so a panel that closed in this frame already counts as
        // closed. `take_action` stands last in the tests below, so that X or Start pressed under a
        // panel or modal is not used up.
        const bool page_layer = state_.panel == kPlayPanelNone && !frame_.modal_open;
        const bool back = frame_.focus.back && !frame_.modal_open;
        if (page_layer && take_action(frame_, kActionX)) {
            // X removes the focused team, or makes a new terrain when no team has focus. If the
            // remove button was pressed in the same frame, X does nothing more, so one frame
            // cannot remove two teams.
            if (focused_team_ && !removed_team_) {
                shell_.remove_play_team(frame_, *focused_team_);
            } else if (!focused_team_) {
                new_terrain();
            }
        }
        // Back wins over Start when both come in one frame. Focus goes to the Start button first,
        // so that this is the place `open_panel` stores and `close_panel` returns to.
        if (page_layer && !back && take_action(frame_, kActionF1)) {
            move_menu_focus(frame_.focus, ui::Id::from_text(kStartId));
            start();
        }
        // The panel is tested again because the start just above may have opened one. Back leaves
        // the page only when no panel is open.
        if (state_.panel == kPlayPanelNone && back) {
            frame_.focus.back = false;
            queue_cue(frame_.cues, Cue::Back);
            shell_.leave_setup_editor();
        }
    }

    void prompt_strip() {
        if (state_.panel != kPlayPanelNone) {
            frame_.prompts = {{0, "Select"}, {1, "Close"}};
            state_.prompts = frame_.prompts;
            return;
        }
        // The label for X follows `focused_team_`, the same value `page_keys` decides by, so the
        // strip names what the key would do. A copy is kept in the page's state beside the one in
        // the frame.
        frame_.prompts = {
            {0, "Select"}, {2, focused_team_ ? "Remove team" : "New terrain"}, {3, "Start battle"}, {1, "Back"}};
        state_.prompts = frame_.prompts;
    }

    MenuShell& shell_;
    MenuFrame& frame_;
    // This outlives the page object: the open panel, its stored focus, the held pick and the
    // status clock are kept here, while everything else in the class is rebuilt each frame.
    PlayMenuState& state_;
    ui::Rect content_;
    float u_;
    const ui::Painter& painter_;
    std::vector<setup::PlayTeamRow> rows_;
    bool job_;
    std::vector<menu_art::ThemeChoice> themes_;
    PlayTerrainInfo terrain_;
    std::optional<PlayRuleValues> rules_;
    PlayStart start_;
    // Empty until `layout_cards` and `start_button` have filled them, so those must run before the
    // parts that read them.
    ui::Rect teams_rect_, terrain_rect_, rules_rect_, start_rect_;
    // Both are empty at the start of each frame and set while the cards are drawn, so a value from
    // an earlier frame cannot act on a team that has since gone.
    std::optional<std::uint32_t> focused_team_;
    std::optional<std::uint32_t> removed_team_;
};

}  // namespace

// Tells which start the button offers, whether it is ready, and if not, why. The tests run in
// order and the first failure gives the reason, so the player is told one thing at a time. One
// human team alone means Missions, which needs the data and neither a running job nor a held
// match, but no match play, counts or schemes. A single CPU team fails that first test and is
// asked for more teams.
PlayStart play_start_state(const PlayStartInputs& in) {
    if (in.single_human && in.team_count == 1) {
        if (in.data_ready && !in.job_running && !in.match_held) return {true, true, {}};
        return {true, false, std::string(kFinishLoadingMissions)};
    }
    if (in.team_count < 2 || in.team_count > kPlayMaxTeams) return {false, false, std::string(kAddOneOrTwoTeams)};
    if (in.kelbo_error) return {false, false, *in.kelbo_error};
    if (!in.match_play) return {false, false, std::string(kNoMatchPlay)};
    // Three conditions share one reason, since each of them means the setup is not yet complete.
    if (!in.data_ready || in.job_running || !in.setup_restored) return {false, false, std::string(kFinishPreparing)};
    // The preparation refuses a setup without both schemes: Start is not
    // offered for one.
    if (!in.option_scheme) return {false, false, std::string(kSelectOptionScheme)};
    if (!in.weapon_scheme) return {false, false, std::string(kSelectWeaponScheme)};
    return {false, true, {}};
}

// Only the places of teams in the setup are compared, six at most. The counts 2, 2, 5 share 2 for
// two teams and have no common value for three. No team gives no value either.
std::optional<std::uint8_t> common_kelbo_count(std::span<const std::uint8_t, 6> counts, std::size_t team_count) {
    const std::size_t n = std::min<std::size_t>(team_count, counts.size());
    if (n == 0) return std::nullopt;
    for (std::size_t i = 1; i < n; ++i)
        if (counts[i] != counts[0]) return std::nullopt;
    return counts[0];
}

// Steps all teams to one value between 1 and the limit for their number. Counts of 3 and 5 have no
// common value, so a step up starts from the first and gives both 4. Nothing comes back when a
// shared value is already at the end. Unequal counts still change there: 1 and 4 with a step down
// both become 1. The clamp needs a limit of at least 1.
std::optional<std::array<std::uint8_t, 6>> stepped_kelbo_counts(std::span<const std::uint8_t, 6> counts,
                                                                std::size_t team_count, std::int32_t step) {
    const std::int32_t limit = frontend::kelbo_team_limit(team_count);
    const std::optional<std::uint8_t> common = common_kelbo_count(counts, team_count);
    const std::int32_t from = common ? *common : counts[0];
    const std::int32_t value = std::clamp(from + step, 1, limit);
    if (common && value == *common) return std::nullopt;
    return frontend::uniform_kelbo_counts(team_count, static_cast<std::uint8_t>(value));
}

// The step is cut to the limits and refused only if nothing changes: with 15 to 90, 88 + 5 gives
// 90, and 90 + 1 gives nothing. A value that starts outside is pulled in: 120 + 1 gives 90.
std::optional<std::int32_t> stepped_rule_value(std::int32_t value, std::int32_t step, std::int32_t low,
                                               std::int32_t high) {
    const std::int32_t next = std::clamp(value + step, low, high);
    if (next == value) return std::nullopt;
    return next;
}

std::optional<PlayRuleValues> play_rule_values(std::span<const std::uint8_t> option_scheme) {
    // The words are read only after the whole scheme has passed validation. The order of the
    // values below has to match the fields of `PlayRuleValues`: round time, turn time, energy.
    auto checked = formats::RuleConfiguration::validate(option_scheme);
    if (!checked) return std::nullopt;
    return PlayRuleValues{checked->word(kRoundTimeField), checked->word(kTurnTimeField), checked->word(kEnergyField)};
}

std::size_t preparing_dots(double t) {
    // Three steps a second, going round from 1 to 3: t = 0 gives 1, t = 0.4 gives floor(1.2) % 3 +
    // 1 = 2, t = 0.7 gives 3, and t = 1.0 is back at 1.
    return static_cast<std::size_t>(static_cast<std::int64_t>(std::floor(t * 3.0)) % 3 + 1);
}

std::uint8_t battle_start_line(double t) {
    constexpr std::array<std::uint8_t, 3> kLines{8, 1, 4};
    const auto i = static_cast<std::int64_t>(std::floor(t * 7.0)) % 3;
    return kLines[static_cast<std::size_t>(i < 0 ? i + 3 : i)];
}

namespace {

// The team picked while a load ran, added now that the loads have ended:
// found by its record in the pool as it stands, among the teams not yet in
// the setup. Focus follows it when it still rests on Add team.
void add_held_pick(MenuShell& shell, MenuFrame& frame) {
    std::optional<std::vector<std::uint8_t>>& held = shell.menu.play.held_pick;
    // The pick stays held for as long as any setup load runs; the test is made anew each frame.
    if (!held || shell.setup_loading()) return;
    // The held pick is emptied before anything can fail, so it is tried once and a refusal is not
    // repeated every frame.
    const std::vector<std::uint8_t> record = *std::exchange(held, std::nullopt);
    const std::span<const std::uint8_t> pool =
        shell.shell.team_pool ? std::span<const std::uint8_t>(*shell.shell.team_pool) : std::span<const std::uint8_t>{};
    std::optional<std::uint32_t> found;
    // Ends at the first match or when less than a full record is left. An absent pool is an empty
    // span, so nothing is found.
    for (std::size_t i = 0; !found && (i + 1) * formats::kTeamRecordSize <= pool.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // The record's bytes are compared, so the team is found even if its index has changed. Of
        // two equal records, one already in the setup is passed over and the other taken.
        if (std::ranges::equal(pool.subspan(i * formats::kTeamRecordSize, formats::kTeamRecordSize), record) &&
            std::ranges::find(shell.shell.team_selectors, index) == shell.shell.team_selectors.end())
            found = static_cast<std::uint32_t>(i);
    }
    if (!found) return refuse_with_notice(frame, kCantAddTeam, "This team is no longer in the setup pool.");
    if (auto added = shell.toggle_roster_team(*found); !added)
        return refuse_with_notice(frame, kCantAddTeam, added.error());
    // `hold_pick` left the focus on Add team. If the player has moved on since, it is not pulled
    // away.
    if (frame.focus.current == ui::Id::from_text(kAddTeamId)) move_menu_focus(frame.focus, team_card_id(*found));
}

}  // namespace

void menu_play_page(MenuShell& shell, MenuFrame& frame, ui::Rect content) {
    // The scheme editors opened from the page draw their own page.
    for (const shell::EditorKind kind : {shell::EditorKind::Options, shell::EditorKind::Weapons}) {
        // An open scheme editor ends the frame here, before the restore and the held pick below,
        // so those wait until the editor is closed.
        if (!shell.shows_editor(kind)) continue;
        if (shell.schemes_page) shell.schemes_page(frame, content, kind);
        return;
    }
    const std::optional<std::uint8_t> restored = shell.restore_last_setup();
    // Tested after the restore, so the page is drawn only if the shell still stands on the setup.
    if (shell.page() != shell::ShellPage::Setup) return;
    // The theme, the waiting terrain choice and the held team are settled before `PlayPage` is
    // built. It reads the setup once in its constructor, and a change made after that would show a
    // frame late.
    follow_play_terrain_theme(shell);
    apply_pending_terrain_choice(shell, frame);
    add_held_pick(shell, frame);
    // Loads start before the page is drawn: a control drawn enabled is
    // still enabled when the press on it arrives.
    shell.load_unheld_play_schemes();
    // No answer and an answer of 0 both count as not restored, which keeps a battle's Start button
    // waiting for the preparation.
    PlayPage(shell, frame, content, restored.value_or(0) != 0).draw();
}

}  // namespace kx::client::menu
