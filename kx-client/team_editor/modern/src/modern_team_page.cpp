// One frame of the modern Teams screen, in its order: the entry, a lost job,
// the library's loading, the first frame's selection and play link, the
// notice a save waits for, a deferred Back, the voice row's choices, the
// roster with its buttons, the form, an overlay, the page's own inputs, and
// at the end the frame's one action.
#include "kx/client/team_editor/modern/modern_team_page.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_menu/random_names.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_editor/modern/team_form.hpp"
#include "kx/client/team_editor/modern/team_statistics_overlay.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "team_page_parts.hpp"

namespace kx::client::team_editor::modern {

// Draws and runs one frame of the Teams screen, working on state that outlives the frame: the team
// panel holds the library, the selection and the open form, while the menu's page state holds the
// overlay, the scroll and whatever waits for a save. The page function settles finished jobs
// first, then paints the roster, the form and an overlay, which hand back at most one action,
// applied at the end of the frame. A change of selection normally goes through reselect_team,
// which drops unsaved edits and does nothing while a save is pending. Saving and deleting start a
// job when there is user storage, and a later frame reports how it ended; without storage they
// change the working library at once.
void delete_team(const ModernTeamView& view, menu::MenuFrame& frame, std::uint64_t team);

namespace {

using menu::Cue;
using menu::MenuFrame;
using menu::TeamsOverlay;
using menu::TeamsPageState;
using team_library::TeamFields;
using team_library::TeamPanel;

// These texts become widget ids. The roster's ids are hashed once where an item is painted and
// again in roster_item_place, so both places must use the same constant or the focused item is no
// longer scrolled into view.
constexpr std::string_view kNewTeamId = "menu-teams-new";
constexpr std::string_view kStatsId = "menu-teams-stats";
// Must be the id under which the form paints its name field, because focus_name_field moves the
// focus by this text alone.
constexpr std::string_view kNameId = "menu-teams-name";
constexpr std::string_view kRetryId = "menu-teams-retry";
constexpr std::string_view kDeleteKeepId = "menu-teams-delete-keep";
constexpr std::string_view kDeleteGoId = "menu-teams-delete-go";
constexpr double kNoticeSeconds = 1.8;  // as long as the menu shows a notice

// The id follows the team's identity and not its row, so the focus stays on the same team when
// rows above it come or go.
ui::Id roster_id(std::uint64_t team) { return ui::Id::with_number("menu-teams-roster", team); }

TeamsPageState& state_of(const ModernTeamView& view) { return view.menu.teams_page; }

void refuse(MenuFrame& frame, std::string_view title, std::string_view detail) {
    menu::queue_cue(frame.cues, Cue::Refuse);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// The menu's focus and the keyboard both: the field was focused by the
// page, not reached, so it would not start editing by itself.
void focus_name_field(MenuFrame& frame) {
    const ui::Id id = ui::Id::from_text(kNameId);
    menu::move_menu_focus(frame.focus, id);
    frame.ui.ctx().with_memory([&](ui::Memory& memory) { memory.focus = id; });
}

// Selects `team` through the shared operation, which loads its form.
void select_team(const ModernTeamView& view, std::optional<std::uint64_t> team) {
    // Without a team the operation gets false and a 0 that is only a filler. The remembered
    // difficulty is handed along on each selection, which is why delete_team resets it before
    // choosing the next team.
    team_library::team_fields_by_id(view.panel, team.has_value(), team.value_or(0), view.remembered_difficulty);
}

// A default team, made and selected when the library has none left.
void create_default_team(const ModernTeamView& view) {
    // A team is created here even if the reselection found one, so callers first check that
    // nothing is selected.
    reselect_team(view, std::nullopt);
    if (auto made = view.panel.editor.create()) select_team(view, *made);
}

struct PageLayout {
    ui::Rect roster;  // the roster column
    ui::Rect form;    // the form panel
    float yt = 0.0f;
};

PageLayout page_layout(const MenuFrame& frame, ui::Rect page) {
    const float u = frame.u;
    const float w = frame.ui.ctx().content_rect().width();
    const float xr = page.min.x + std::min(22.0f * u, std::max(15.0f * u, 0.3f * (page.width() - 0.02f * w)));
    const float yt = page.min.y + 3.5f * u;
    return {{{page.min.x, yt}, {xr, page.max.y}}, {{xr + 0.02f * w, yt}, {page.max.x, page.max.y}}, yt};
}

// What one row shows, copied out of the library once per frame, so scrolling and painting work
// from the same list.
struct RosterRow {
    std::string name;
    std::uint64_t team = 0;
    std::string subtitle;
};

// The selected team's row is built from the open form and not from its stored record, so a name or
// voice being edited shows in the roster before it is saved. The other rows come from the working
// library, in its order.
std::vector<RosterRow> roster_rows(const TeamPanel& panel) {
    std::vector<RosterRow> rows;
    for (const team_library::LibraryTeam& team : panel.editor.working().teams) {
        const bool open = panel.form && panel.selected == team.identity;
        const TeamFields fields = open ? *panel.form : TeamFields::from_record(team.record);
        rows.push_back({fields.name, team.identity, team_roster_subtitle(fields.cpu_word, fields.speech_bank)});
    }
    return rows;
}

// Must agree with the steps in roster() and roster_item_place. For 3 teams it gives 0.6u + 1.0u +
// 13.5u + 5.6u = 20.7u; the last button ends at 20.2u, which leaves 0.5u free below it.
float roster_content_height(float u, std::size_t rows) {
    return 0.6f * u + 1.0f * u + static_cast<float>(rows) * 4.5f * u + 2.0f * 2.8f * u;
}

// Where a roster item sits in the content: its top and height.
std::optional<std::pair<float, float>> roster_item_place(ui::Id focus, const std::vector<RosterRow>& rows, float u) {
    // The places are measured from the top of the unscrolled content. With 3 teams the rows start
    // at 0.5u, 5u and 9.5u, "+ New team" at 14u and "Statistics" 3.4u further down at 17.4u. A
    // focus outside the roster, such as a form field, gives none and leaves the scroll alone.
    const float n = static_cast<float>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (roster_id(rows[i].team) == focus) return std::pair{0.5f * u + 4.5f * u * static_cast<float>(i), 3.9f * u};
    for (int k = 0; k < 2; ++k) {
        if (ui::Id::from_text(k == 0 ? kNewTeamId : kStatsId) == focus)
            return std::pair{0.5f * u + 4.5f * u * n + static_cast<float>(k) * (0.6f * u + 2.8f * u), 2.8f * u};
    }
    return std::nullopt;
}

// Step 8's scroll upkeep: the wheel over the column, the focused item shown,
// the clamp.
void scroll_roster(const ModernTeamView& view, MenuFrame& frame, const PageLayout& layout,
                   const std::vector<RosterRow>& rows) {
    TeamsPageState& st = state_of(view);
    const float u = frame.u;
    // The wheel is ignored while an overlay is open or a modal layer lies above the page.
    if (st.overlay == TeamsOverlay::None && frame.focus.order >= frame.focus.modal_threshold) {
        frame.ui.ctx().with_input([&](ui::InputState& in) {
            if (in.pointer && layout.roster.contains(*in.pointer) && in.scroll_delta.y != 0.0f) {
                st.roster_scroll -= in.scroll_delta.y;
                // The delta is cleared once used, so that nothing asking for it later in the frame
                // scrolls by the same turn of the wheel.
                in.scroll_delta = {};
                in.raw_scroll_delta = {};
            }
        });
    }
    const std::optional<ui::Id> focus = frame.focus.current;
    // Only a focus that moved since the last frame pulls the list along. Checked on each frame, it
    // would undo the wheel as soon as the focused row left the view.
    if (focus && focus != st.last_focus) {
        if (const auto place = roster_item_place(*focus, rows, u)) {
            const float view_h = layout.roster.height();
            // The list moves just far enough to show the whole item. In a view 20u high at scroll
            // 0, the fifth row has its top at 18.5u and ends at 22.4u, so the scroll becomes 2.4u.
            const auto [top, h] = *place;
            if (top < st.roster_scroll) st.roster_scroll = top;
            if (top + h > st.roster_scroll + view_h) st.roster_scroll = top + h - view_h;
        }
    }
    // Clamped on every pass, since the list may have become shorter or the window taller. A list
    // that fits has a limit of 0 and can't scroll.
    const float limit = std::max(0.0f, roster_content_height(u, rows.size()) - layout.roster.height());
    st.roster_scroll = std::clamp(st.roster_scroll, 0.0f, limit);
}

// One roster row; whether it was activated.
bool roster_row(MenuFrame& frame, const RosterRow& row, ui::Rect rect, std::size_t index, bool selected) {
    const float u = frame.u;
    const ui::Id id = roster_id(row.team);
    // Input is taken on the unscaled rectangle; only the painted panel grows and slides with the
    // focus, so the target doesn't move under the pointer.
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusButton, true);
    const std::string label = fmt::format("{}: {}", row.name, row.subtitle);
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, label, true);
    const float e = parts::focus_ease(frame, id, in.focused);
    // With the focus fully eased in, the panel is 3% larger and 0.6u further right. The texts and
    // the red bar are placed from this panel and so travel with it.
    const ui::Rect panel = parts::scaled(rect, 1.0f + 0.03f * e).translate({0.6f * u * e, 0.0f});
    const ui::Painter& painter = frame.ui.painter();
    menu::paint_menu_paper_panel(painter, panel, 300 + static_cast<std::uint32_t>(index), u,
                                 frame.animations.high_contrast);
    if (in.focused) {
        const ui::Rect outer{{panel.min.x - 3.0f, panel.min.y - 3.0f}, {panel.max.x + 3.0f, panel.max.y + 3.0f}};
        menu::paint_menu_outline(painter, menu::rounded_rect_points(outer, 0.5f * u), parts::kRed, 3.0f);
    }
    // The text starts 0.8u inside the panel, or 1.1u for the selected team, where the red bar
    // takes up the space to 0.55u. The room for both texts is worked out after this shift, so a
    // long name shrinks instead of running past the right margin.
    float text_x = panel.min.x + 0.8f * u;
    if (selected) {
        const ui::Rect bar{{panel.min.x + 0.1f * u, panel.min.y + 0.35f * u},
                           {panel.min.x + 0.55f * u, panel.max.y - 0.35f * u}};
        menu::paint_filled_polygon(painter, menu::rounded_rect_points(bar, 0.2f * u),
                                   menu::MenuFill::solid(parts::kRed));
        text_x += 0.3f * u;
    }
    const float room = panel.max.x - 0.6f * u - text_x;
    const menu::MenuTextStyle name_style = menu::MenuTextStyle::display(parts::kInk);
    const menu::MenuTextStyle sub_style = menu::MenuTextStyle::body(parts::kBrown);
    const float name_size = menu::fit_menu_text_size(painter.ctx(), row.name, name_style, 1.15f * u, room);
    const float sub_size = menu::fit_menu_text_size(painter.ctx(), row.subtitle, sub_style, 0.72f * u, room);
    // The two lines are centred as one block. The subtitle stands a fixed 1.1u below the top of
    // the name, even when the name was shrunk to fit.
    const float block = 1.1f * u + sub_size;
    const float top = panel.center().y - block / 2.0f;
    menu::paint_menu_text(painter, row.name, name_style, text_x, top, name_size);
    menu::paint_menu_text(painter, row.subtitle, sub_style, text_x, top + 1.1f * u, sub_size);
    if (in.activated) menu::queue_cue(frame.cues, Cue::Press);
    return in.activated;
}

// What the frame's controls asked for, kept until everything is painted. The team is 0 for actions
// that concern no existing team.
struct FrameAction {
    TeamPageAction action = TeamPageAction::Select;
    std::uint64_t team = 0;
};

// The roster, "+ New team" and "Statistics"; the roster's action.
std::optional<FrameAction> roster(const ModernTeamView& view, MenuFrame& frame, const PageLayout& layout,
                                  const std::vector<RosterRow>& rows, bool enabled) {
    const float u = frame.u;
    TeamsPageState& st = state_of(view);
    std::optional<FrameAction> picked;
    bool new_team = false;
    bool stats = false;
    // The clip reaches past the column on three sides, because a focused row grows, slides to the
    // right and has an outline outside its panel. At the bottom it ends with the column.
    const ui::Rect clip{{layout.roster.min.x - 1.5f * u, layout.yt - 0.4f * u},
                        {layout.roster.max.x + 2.0f * u, layout.roster.max.y}};
    parts::with_clipped_frame(frame, clip, [&](MenuFrame& inner) {
        const float x0 = layout.roster.min.x + 0.5f * u;
        const float x1 = layout.roster.max.x - 0.5f * u;
        // Rows are placed from the scroll set earlier in the same frame by scroll_roster, so a
        // newly focused row is painted in view at once.
        float y = layout.yt + 0.5f * u - st.roster_scroll;
        for (std::size_t i = 0; i < rows.size(); ++i, y += 4.5f * u) {
            const ui::Rect rect{{x0, y}, {x1, y + 3.9f * u}};
            if (roster_row(inner, rows[i], rect, i, view.panel.selected == rows[i].team))
                picked = FrameAction{TeamPageAction::Select, rows[i].team};
        }
        // The three terms add up to 0. The loop already left y 4.5u below the last row's top,
        // which is the row's 3.9u and a gap of 0.6u; with no rows the button takes the first row's
        // place. A change to any of these sizes must also be made in roster_item_place and
        // roster_content_height.
        y += 0.6f * u - 4.5f * u + 3.9f * u;
        const ui::Rect add{{x0, y}, {x1, y + 2.8f * u}};
        new_team = paint_team_list_button(inner, ui::Id::from_text(kNewTeamId), add, "+ New team",
                                          TeamListButtonStyle::Light, enabled);
        y += 2.8f * u + 0.6f * u;
        const ui::Rect stat{{x0, y}, {x1, y + 2.8f * u}};
        // Stays enabled while the other controls are not, since looking at the statistics edits no
        // team.
        stats = paint_team_list_button(inner, ui::Id::from_text(kStatsId), stat, "Statistics",
                                       TeamListButtonStyle::Dark, true);
    });
    // Should several controls be activated in one frame, only one counts: "Statistics" before "+
    // New team" before a row.
    if (stats) return FrameAction{TeamPageAction::Statistics, 0};
    if (new_team) return FrameAction{TeamPageAction::NewTeam, 0};
    return picked;
}

// Painted at the page's right edge, with a shadow from the same art 0.4u lower, which has to come
// first to lie underneath. The width is at most 30u or 38% of the content, and the height keeps
// the art's proportions: art of 400 by 100 shown 600 wide is 150 high. Art that is missing or has
// no size is skipped, which also keeps the division away from 0.
void paint_unit_strip(const ModernTeamView& view, MenuFrame& frame, ui::Rect page) {
    const auto art = view.menu.art.find("revivOtrip");
    if (art == view.menu.art.end() || art->second.size.x <= 0.0f || art->second.size.y <= 0.0f) return;
    const ui::Rect content = frame.ui.ctx().content_rect();
    const float a = std::min(0.38f * content.width(), 30.0f * frame.u);
    const float top = content.min.y + 5.2f * frame.u;
    const ui::Rect rect{{page.max.x - a, top}, {page.max.x, top + a * art->second.size.y / art->second.size.x}};
    const ui::Painter& painter = frame.ui.painter();
    (void)menu::paint_menu_art(painter, view.menu.art, "revivOtrip", rect.translate({0.0f, 0.4f * frame.u}),
                               ui::Color32{0, 0, 0, 110}, 0.0f);
    (void)menu::paint_menu_art(painter, view.menu.art, "revivOtrip", rect, ui::Color32{255, 255, 255, 255}, 0.0f);
}

// A text the card draws, read out as far as the card shows it.
void said_text(MenuFrame& frame, std::string_view id, ui::Rect rect, std::string_view text) {
    menu::register_menu_widget(frame.ui, ui::Id::from_text(id), rect.intersect(frame.ui.painter().clip_rect()),
                               ui::WidgetType::Label, text, true);
}

void loading_card(MenuFrame& frame, ui::Rect form) {
    const ui::Rect inner =
        menu::paint_menu_card(frame.ui, form, 7, frame.u, frame.animations.high_contrast, "Teams");
    const float h = menu::paint_menu_paragraph(frame.ui.painter(), kOpeningLibrary, parts::kInk, inner.min.x,
                                               inner.min.y, inner.width(), 1.0f * frame.u);
    said_text(frame, "menu-teams-opening", {inner.min, {inner.max.x, inner.min.y + h}}, kOpeningLibrary);
    // Asks for a further frame as long as the card shows, so the page looks at the job again
    // without waiting for input.
    frame.ui.ctx().request_repaint();
}

// The button is placed below the height the paragraph really took, so a long notice pushes it down
// instead of running into it. A new load starts only with the worker idle and no library job set;
// otherwise the press has no effect.
void error_card(const ModernTeamView& view, MenuFrame& frame, ui::Rect form) {
    const float u = frame.u;
    const ui::Rect inner =
        menu::paint_menu_card(frame.ui, form, 7, u, frame.animations.high_contrast, "Teams");
    const std::string text = fmt::format(fmt::runtime(kLibraryNotOpened), view.notice);
    const float h =
        menu::paint_menu_paragraph(frame.ui.painter(), text, parts::kInk, inner.min.x, inner.min.y, inner.width(), u);
    said_text(frame, "menu-teams-not-opened", {inner.min, {inner.max.x, inner.min.y + h}}, text);
    const ui::Id retry = ui::Id::from_text(kRetryId);
    menu::remember_focus_order(frame, retry);
    const float top = inner.min.y + h + u;
    const ui::Rect button{{inner.min.x, top}, {inner.min.x + std::min(12.0f * u, inner.width()), top + 2.8f * u}};
    if (menu::menu_option_row(frame, retry, button, "Try again", 0, true).activated && view.worker_idle() &&
        view.panel.library_job == team_library::TeamLibraryJob::None) {
        view.panel.library_load_requested = true;
        view.load_team_library();
    }
}

// Loading: whether the page goes on to the roster this frame.
bool open_library(const ModernTeamView& view, MenuFrame& frame, ui::Rect form) {
    // Called only while the library isn't loaded and no load is marked as running. With storage,
    // the first call starts the load and later calls find that it failed, so they keep the error
    // card up until "Try again" starts another. Without storage there is nothing to read: the
    // starter teams are offered and the page goes on in the same frame.
    TeamPanel& panel = view.panel;
    if (!view.worker_idle()) {
        loading_card(frame, form);
        return false;
    }
    if (!panel.library_load_requested) {
        // Set before the attempt, so a load that fails isn't started again on every frame.
        panel.library_load_requested = true;
        if (!view.user_storage()) {
            (void)view.offer_starter_teams();
            return true;
        }
        view.load_team_library();
        if (panel.library_job == team_library::TeamLibraryJob::Loading) {
            loading_card(frame, form);
            return false;
        }
        error_card(view, frame, form);
        return false;
    }
    if (!view.user_storage()) {
        (void)view.offer_starter_teams();
        return true;
    }
    error_card(view, frame, form);
    return false;
}

// The notice the menu paints over the prompt bar, read out while it shows.
void announce_notice(MenuFrame& frame, ui::Rect page) {
    // Uses the notice's own time, so the label vanishes after the 1.8 seconds. A notice without a
    // detail is read as its title alone, without the colon.
    if (!frame.notice || frame.time - frame.notice->shown_at > kNoticeSeconds) return;
    const std::string text = frame.notice->detail.empty()
                                 ? frame.notice->title
                                 : fmt::format("{}: {}", frame.notice->title, frame.notice->detail);
    const ui::Rect rect{{page.min.x, page.max.y - 2.0f * frame.u}, {page.max.x, page.max.y}};
    menu::register_menu_widget(frame.ui, ui::Id::from_text("menu-teams-notice"), rect, ui::WidgetType::Label, text,
                               true);
}

void delete_overlay(const ModernTeamView& view, MenuFrame& frame, ui::Rect page) {
    TeamsPageState& st = state_of(view);
    const float u = frame.u;
    parts::raise_overlay_layer(frame);
    // The name is taken from the open form, so a name that was typed but not yet saved is the one
    // shown in the question.
    const bool named = view.panel.form && view.panel.selected == st.team_to_delete;
    const std::string title = fmt::format("Delete {}?", named ? view.panel.form->name : std::string());
    const ui::Rect inner =
        menu::paint_menu_title_card(frame, page, {30.0f * u, 14.0f * u}, title, std::nullopt, st.overlay_opened_at);
    // Two buttons of 9u each stand either side of the card's middle with a gap of 1u, along its
    // bottom edge.
    const float cx = inner.center().x;
    const ui::Rect keep{{cx - 0.5f * u - 9.0f * u, inner.max.y - 3.0f * u}, {cx - 0.5f * u, inner.max.y}};
    const ui::Rect go{{cx + 0.5f * u, inner.max.y - 3.0f * u}, {cx + 0.5f * u + 9.0f * u, inner.max.y}};
    const ui::Id keep_id = ui::Id::from_text(kDeleteKeepId);
    menu::remember_focus_order(frame, keep_id);
    const bool kept = menu::menu_option_row(frame, keep_id, keep, "Cancel", 0, true).activated;
    const bool confirmed =
        menu::menu_option_row(frame, ui::Id::from_text(kDeleteGoId), go, "Delete team", 0, true).activated;
    // Until the modal threshold has risen to the overlay's layer, the card is painted but its
    // results are dropped, so a press meant for the page beneath can't confirm the deletion. The
    // order goes back to 0 before the early return, so the rest of the frame isn't left on the
    // overlay's layer.
    const bool live = frame.focus.modal_threshold >= 1;
    frame.focus.order = 0;
    if (!live) return;
    const bool back = frame.focus.back;
    // The overlay is closed before the team is deleted. A confirmation wins over a Cancel or Back
    // arriving in the same frame.
    if (confirmed) {
        st.overlay = TeamsOverlay::None;
        delete_team(view, frame, st.team_to_delete);
    } else if (kept || back) {
        // Uses up the Back, so it closes the card and isn't also taken as leaving the screen.
        frame.focus.back = false;
        menu::queue_cue(frame.cues, Cue::Back);
        st.overlay = TeamsOverlay::None;
    }
}

}  // namespace

// A difficulty of 0 means a human team, and any other value is shown as the skill. For example, 50
// with the bank "Pirate" gives "Computer · skill 50 · Pirate", and 0 with no bank gives just
// "Human".
std::string team_roster_subtitle(std::int32_t difficulty, std::string_view bank) {
    std::string controller = difficulty == 0 ? std::string("Human") : fmt::format("Computer · skill {}", difficulty);
    if (bank.empty()) return controller;
    return fmt::format("{} · {}", controller, bank);
}

bool paint_team_list_button(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                            TeamListButtonStyle style, bool enabled) {
    const float u = frame.u;
    // The focus, the input and the screen reader use the rectangle as given; only the painting
    // uses the enlarged one.
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusButton, enabled);
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, label, enabled);
    const float e = parts::focus_ease(frame, id, in.focused);
    const ui::Rect r = parts::scaled(rect, 1.0f + 0.03f * e);
    const ui::Painter& painter = frame.ui.painter();
    const auto outline = menu::rounded_rect_points(r, 0.6f * u);
    const float alpha = enabled ? 1.0f : 0.5f;
    ui::Color32 ink;
    if (style == TeamListButtonStyle::Light) {
        menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(ui::Color32{255, 250, 240, 191}));
        // The dashed outline, 1.5 points inside.
        const ui::Rect d{{r.min.x + 1.5f, r.min.y + 1.5f}, {r.max.x - 1.5f, r.max.y - 1.5f}};
        const ui::Stroke dash{3.0f, ui::Color32{58, 26, 8, 102}};
        const float on = 0.55f * u;
        const float off = 0.4f * u;
        // Each dash is cut at the end of its side and the pattern starts anew at the next corner.
        // With u = 20 a dash is 11 long and the gap 8, so a side of 100 has dashes at 0, 19, 38,
        // 57, 76 and 95, the last only 5 long. A side of length 0 never enters the loop, so
        // nothing is divided by 0.
        const auto dashes = [&](ui::Pos2 a, ui::Pos2 b) {
            const float length = std::hypot(b.x - a.x, b.y - a.y);
            for (float s = 0.0f; s < length; s += on + off) {
                const float t0 = s / length;
                const float t1 = std::min(s + on, length) / length;
                painter.line_segment({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                                     {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}, dash);
            }
        };
        dashes(d.min, {d.max.x, d.min.y});
        dashes({d.max.x, d.min.y}, d.max);
        dashes(d.max, {d.min.x, d.max.y});
        dashes({d.min.x, d.max.y}, d.min);
        ink = parts::kRed;
        if (in.focused) {
            const ui::Rect o{{r.min.x - 3.0f, r.min.y - 3.0f}, {r.max.x + 3.0f, r.max.y + 3.0f}};
            menu::paint_menu_outline(painter, menu::rounded_rect_points(o, 0.6f * u), parts::kRed, 3.0f);
        }
    } else {
        menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(ui::Color32{20, 8, 2, 153}));
        ink = parts::kGoldText;
        if (in.focused) {
            const ui::Rect o{{r.min.x - 3.0f, r.min.y - 3.0f}, {r.max.x + 3.0f, r.max.y + 3.0f}};
            menu::paint_menu_outline(painter, menu::rounded_rect_points(o, 0.6f * u), parts::kGold, 3.0f);
        }
    }
    // A disabled button differs only in its text, which is painted at half opacity; the fill and
    // the outline stay the same.
    const menu::MenuTextStyle text_style = menu::MenuTextStyle::display(menu::with_opacity(ink, alpha));
    const ui::Vec2 s = menu::measure_menu_text(painter.ctx(), label, text_style, 1.05f * u);
    menu::paint_menu_text(painter, label, text_style, r.center().x - s.x / 2.0f, r.center().y - s.y / 2.0f, 1.05f * u);
    if (in.activated) menu::queue_cue(frame.cues, Cue::Press);
    return in.activated;
}

// Drops unsaved edits, then selects the wanted team, else the first one, else none. The wanted id
// is taken by value, because callers pass the panel's own selection, which changes in here.
void reselect_team(const ModernTeamView& view, std::optional<std::uint64_t> wanted) {
    TeamPanel& panel = view.panel;
    // While a save is pending the edits belong to the running job, so neither they nor the
    // selection may change. Callers that must select during a save use select_team directly.
    if (parts::save_pending(panel)) return;
    // With storage, cancelling goes back to the saved library. Without it there is no saved state
    // to go back to, so only a selected team that is still new is taken out.
    if (view.user_storage()) {
        if (team_library::library_has_unsaved_changes(panel)) panel.editor.cancel();
    } else if (panel.selected && parts::is_new_team(panel, *panel.selected)) {
        (void)panel.editor.delete_team(*panel.selected);
    }
    // Looked up only after the edits are dropped, since the wanted team may itself have been a new
    // one that is now gone.
    const auto& teams = panel.editor.working().teams;
    const auto present = [&](std::uint64_t id) {
        return std::ranges::any_of(teams, [&](const auto& t) { return t.identity == id; });
    };
    if (wanted && present(*wanted))
        select_team(view, *wanted);
    else if (!teams.empty())
        select_team(view, teams.front().identity);
    else
        select_team(view, std::nullopt);
}

void store_team_form(const ModernTeamView& view, const TeamFields& fields) {
    // Changes the form only; the library's record stays as it was until a save. Without a
    // selection there is no team the fields could belong to, so they are dropped.
    if (!view.panel.selected) return;
    view.panel.form = fields;
}

namespace {

// Action 3: the form checked, then kept for the run or saved.
void save_selected_team(const ModernTeamView& view, MenuFrame& frame) {
    TeamPanel& panel = view.panel;
    TeamsPageState& st = state_of(view);
    const auto refuse_save = [&](std::string_view why) { refuse(frame, "Can't save yet", why); };
    if (!panel.selected || !panel.form) return refuse_save("Choose a team first.");
    const TeamFields& form = *panel.form;
    // A name made up only of spaces, tabs or line breaks counts as empty.
    if (form.name.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return refuse_save("Give the team a name.");
    // Names are compared without regard to case, so "Red Team" is refused if another team is
    // called "red team". The team being saved is skipped, or it would clash with its own stored
    // name.
    const std::string lowered = assets::unicode_lower(form.name);
    for (const team_library::LibraryTeam& team : panel.editor.working().teams) {
        if (team.identity == *panel.selected) continue;
        if (assets::unicode_lower(TeamFields::from_record(team.record).name) == lowered)
            return refuse_save("Another team already has this name.");
    }
    // Copied first, because the steps below load the selection and the form anew.
    const std::uint64_t id = *panel.selected;
    if (!view.user_storage()) {
        if (auto edited = panel.editor.edit(id, form); !edited) return refuse_save(edited.error());
        reselect_team(view, id);
        menu::show_menu_notice(frame, "Kept for now", std::string(kKeptForNow));
        view.teams_play_link(frame);
        return;
    }
    view.save_team_library();
    // The job's state tells whether the save started. If it did, the team is selected again and
    // the success title waits in the page state until a later frame knows the result. If not,
    // view.notice supplies the reason shown.
    if (panel.library_job == team_library::TeamLibraryJob::Saving) {
        select_team(view, id);
        st.pending_notice = "Team saved";
        return;
    }
    refuse_save(view.notice);
}

void new_team(const ModernTeamView& view, MenuFrame& frame) {
    TeamPanel& panel = view.panel;
    // Edits to the current team are dropped before the new one is made, so two unsaved teams don't
    // pile up when the button is pressed repeatedly.
    reselect_team(view, panel.selected);
    auto made = panel.editor.create();
    if (!made) return refuse(frame, "No room", made.error());
    select_team(view, *made);
    menu::queue_cue(frame.cues, Cue::Join);
    if (panel.form) {
        TeamFields fields = *panel.form;
        const std::vector<std::string>* names = view.random_names();
        // The names are drawn into a copy that is stored only if the draw succeeded; otherwise the
        // team keeps the names it was created with.
        if (frontend_menu::draw_random_names(names, view.random_name_stream, fields, false, 0))
            store_team_form(view, fields);
    }
    focus_name_field(frame);
}

}  // namespace

// A team that was never saved just disappears with the reselection. A saved one is removed from
// the working library and, with storage, the library is then saved, which a later frame reports.
// In either case the page ends with a team selected if one exists or can be made.
void delete_team(const ModernTeamView& view, MenuFrame& frame, std::uint64_t team) {
    TeamPanel& panel = view.panel;
    TeamsPageState& st = state_of(view);
    const auto removed = [&] {
        menu::show_menu_notice(frame, "Team removed", "");
        view.teams_play_link(frame);
    };
    if (parts::is_new_team(panel, team)) {
        // Selected, the reselection removes it (without storage) or returns
        // to the saved library, which never held it.
        select_team(view, team);
        reselect_team(view, std::nullopt);
        removed();
    } else {
        // Drops other unsaved edits first, so the save that follows stores the deletion and
        // nothing else.
        reselect_team(view, team);
        if (auto deleted = panel.editor.delete_team(team); !deleted) {
            refuse(frame, "Not deleted", deleted.error());
        } else {
            // The selection and form still describe the deleted team, so they are cleared before
            // anything can use them again.
            panel.selected.reset();
            panel.form.reset();
            view.remembered_difficulty = team_library::kDefaultComputerSkill;
            if (!view.user_storage()) {
                reselect_team(view, std::nullopt);
                removed();
            } else {
                view.save_team_library();
                const auto& teams = panel.editor.working().teams;
                // Uses select_team because reselect_team would return without doing anything while
                // the save just started is pending.
                select_team(view, teams.empty() ? std::nullopt : std::optional(teams.front().identity));
                if (panel.library_job == team_library::TeamLibraryJob::Saving)
                    st.pending_notice = "Team deleted";
                else
                    refuse(frame, "Not deleted", view.notice);
            }
        }
    }
    // Deleting the last team leaves nothing to select, so a default one takes its place.
    if (!panel.selected) {
        if (auto made = panel.editor.create()) select_team(view, *made);
    }
    // The deleted team's row no longer exists, so the focus goes to the row of the team now
    // selected.
    if (panel.selected) menu::move_menu_focus(frame.focus, roster_id(*panel.selected));
}

// Runs after the whole page is painted, so changes made here show from the next frame on.
void apply_team_page_action(const ModernTeamView& view, MenuFrame& frame, TeamPageAction action, std::uint64_t team) {
    TeamPanel& panel = view.panel;
    TeamsPageState& st = state_of(view);
    switch (action) {
        case TeamPageAction::Select:
            // Activating the row of the team already open keeps its unsaved edits; it only plays
            // the greeting and moves to the name field again.
            if (panel.selected != team) reselect_team(view, team);
            if (panel.form) {
                view.preview_team_speech(panel.form->speech_bank, kPreviewFiles[0]);
                focus_name_field(frame);
            }
            break;
        case TeamPageAction::NewTeam: new_team(view, frame); break;
        case TeamPageAction::Statistics:
            menu::queue_cue(frame.cues, Cue::Quit);
            st.overlay = TeamsOverlay::Statistics;
            st.overlay_opened_at = frame.time;
            st.statistics_scroll = 0.0f;
            // Asks for the modal layer that takes input away from the page. The maximum keeps a
            // higher layer that was already asked for in this frame.
            frame.focus.modal_next = std::max(frame.focus.modal_next, 1u);
            break;
        case TeamPageAction::Save: save_selected_team(view, frame); break;
        case TeamPageAction::Cancel:
            menu::queue_cue(frame.cues, Cue::Back);
            // For a new team this removes the team itself, and the first remaining one is selected
            // instead. If none remains, a default team is made.
            reselect_team(view, panel.selected);
            if (!panel.selected) create_default_team(view);
            break;
        case TeamPageAction::Delete:
            menu::queue_cue(frame.cues, Cue::Quit);
            st.overlay = TeamsOverlay::DeleteConfirmation;
            // Nothing is deleted yet. The id is kept for the confirmation card, which passes it to
            // delete_team on a later frame.
            st.team_to_delete = team;
            st.overlay_opened_at = frame.time;
            st.statistics_scroll = 0.0f;
            frame.focus.modal_next = std::max(frame.focus.modal_next, 1u);
            break;
    }
}

void modern_team_page(const ModernTeamView& view, MenuFrame& frame, ui::Rect page) {
    TeamPanel& panel = view.panel;
    TeamsPageState& st = state_of(view);
    const PageLayout layout = page_layout(frame, page);

    // 1: the entry.
    if (!st.entry_stamp || *st.entry_stamp != view.menu.screen_changed_at) {
        st.entry_stamp = view.menu.screen_changed_at;
        st.reselect_on_entry = true;
        st.overlay = TeamsOverlay::None;
        st.last_focus.reset();
        st.roster_scroll = 0.0f;
        if (!view.setup_mode()) view.menu.team_screen_entry.reset();
    }
    // 2: a job the worker no longer runs.
    if (panel.library_job != team_library::TeamLibraryJob::None && view.worker_idle()) {
        panel.library_job = team_library::TeamLibraryJob::None;
        view.close_after_job = false;
        view.notice = fmt::format("{} Existing teams retained.", view.worker_status);
    }
    paint_unit_strip(view, frame, page);
    // 3: the library's loading.
    if (panel.library_job == team_library::TeamLibraryJob::Loading) {
        loading_card(frame, layout.form);
        return;
    }
    if (!panel.library_loaded && !open_library(view, frame, layout.form)) return;

    // 4: the first frame after entry with no save pending.
    if (st.reselect_on_entry && !parts::save_pending(panel)) {
        st.reselect_on_entry = false;
        reselect_team(view, panel.selected);
        serve_teams_play_link(view, frame);
        if (!panel.selected) create_default_team(view);
        if (panel.selected) menu::move_menu_focus(frame.focus, roster_id(*panel.selected));
    }
    // 5: the notice a save waited for.
    if (st.pending_notice && !parts::save_pending(panel)) {
        const std::string title = *std::exchange(st.pending_notice, std::nullopt);
        if (!team_library::library_has_unsaved_changes(panel)) {
            menu::show_menu_notice(frame, title, "");
            view.teams_play_link(frame);
        } else {
            refuse(frame, "Not saved", view.notice);
        }
    }
    // 6: a Back that waited for the save.
    if (st.back_after_job && !parts::save_pending(panel)) {
        st.back_after_job = false;
        reselect_team(view, panel.selected);
        view.menu.queue(menu::Request::back());
    }
    // 7: the voice row's choices.
    if (view.worker_idle()) {
        view.settle_bank_job();
        if (!view.bank_library_loaded() && !view.bank_library_requested()) view.load_bank_library();
    }
    // The choices are rebuilt only when this state changes, not on each frame. It falls to 0 while
    // the worker is busy and returns to 1 afterwards, so banks changed by a job appear once it
    // ends.
    const std::uint8_t bank_state = view.worker_idle() && view.bank_library_loaded() ? 1 : 0;
    if (st.choices_built_for != bank_state) {
        st.speech_bank_choices = view.speech_bank_choices();
        st.choices_built_for = bank_state;
    }

    // 8: roster, form, overlay.
    const bool enabled = parts::controls_enabled(view);
    const std::vector<RosterRow> rows = roster_rows(panel);
    scroll_roster(view, frame, layout, rows);
    // Updated only after scroll_roster has compared it with the current focus; set earlier, it
    // would hide every move of the focus.
    st.last_focus = frame.focus.current;
    std::optional<FrameAction> action;
    {
        // Under an overlay the roster and the form take no input, and the
        // screen reader hears them blocked.
        const menu::PageUnderModal under_overlay(frame);
        action = roster(view, frame, layout, rows, enabled);
        menu::paint_menu_paper_panel(frame.ui.painter(), layout.form, 7, frame.u, frame.animations.high_contrast);
        if (panel.selected && panel.form) {
            // An action from the form replaces one from the roster, so the frame still ends with a
            // single action.
            if (const auto form_action = team_form(view, frame, layout.form, enabled))
                action = FrameAction{*form_action, panel.selected.value_or(0)};
        }
    }
    // Taken before the overlay runs, so the frame in which it closes still counts as covered. The
    // input that closed it then can't act on the page as well.
    const bool overlay_open = st.overlay != TeamsOverlay::None;
    if (st.overlay == TeamsOverlay::Statistics) {
        parts::raise_overlay_layer(frame);
        if (team_statistics_overlay(view, frame, page)) st.overlay = TeamsOverlay::None;
        frame.focus.order = 0;
    } else if (st.overlay == TeamsOverlay::DeleteConfirmation) {
        delete_overlay(view, frame, page);
    }
    if (overlay_open) {
        frame.prompts = {{0, "Select"}, {1, "Close"}};
        action.reset();
    }

    // 9: the page's own inputs.
    if (!overlay_open && frame.focus.modal_threshold == 0) {
        if (frame.focus.navigation && frame.focus.navigation->actions[menu::kActionX] != 0) {
            // Cleared even when the controls are disabled, so the press isn't passed on to
            // anything else.
            frame.focus.navigation->actions[menu::kActionX] = 0;
            if (enabled && panel.form) {
                TeamFields fields = *panel.form;
                if (randomise_team_names(view, frame, fields, 0, 0)) store_team_form(view, fields);
            }
        }
        // With no save pending, the edits are dropped and the Back stays set for the menu to act
        // on. During a save it is taken away and remembered, and the page asks to leave once the
        // job is over.
        if (frame.focus.back) {
            if (!parts::save_pending(panel)) {
                reselect_team(view, panel.selected);
            } else {
                frame.focus.back = false;
                st.back_after_job = true;
            }
        }
    }
    // 10: the frame's action.
    if (action) apply_team_page_action(view, frame, action->action, action->team);
    // Comes after the action, so a notice raised in this frame is read out in the same frame.
    announce_notice(frame, page);
}

}  // namespace kx::client::team_editor::modern
