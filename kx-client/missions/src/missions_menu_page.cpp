// The full-window menu's missions screen. The page only reads the shell's
// mission fields and calls the missions' operations; what it keeps of its
// own (the visit, the pending Play, the dwell clock, summaries and preview
// textures) lives in the menu state.
#include "kx/client/missions/missions_menu_page.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/missions/missions_view.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/missions/mission_bundle.hpp"
#include "kx/client/missions/mission_detail_metrics.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::missions {
namespace {

using desktop::MissionsPageView;
using menu::MenuFrame;
using shell::ShellPage;

// Cue numbers are pushed onto frame.cues; this one goes with a press the page turns down, such as
// a locked node, a team step past either end or a Play that can't start.
constexpr std::uint8_t kCueRefused = 6;
constexpr std::uint8_t kCueAccepted = 8;
// Compared word for word in status_to_notice, so it has to match the text that arrives in
// mission_notice exactly; otherwise each successful preparation would raise a notice.
constexpr std::string_view kPreparedStatus = "Mission prepared. Start does not alter your saved ordinary setup.";
// Indexed by mission_tier, so the order must follow the tier numbers 0 to 2. tier_selector bounds
// its steps by the same range.
constexpr std::array<std::string_view, 3> kMenuTierNames{"Beginner", "Medium", "Expert"};
constexpr ui::Color32 kGold{255, 207, 63, 255};
constexpr ui::Color32 kPale{247, 231, 161, 179};
constexpr ui::Color32 kRing{208, 33, 60, 255};

// The per-frame state the steps share.
struct MissionFrameState {
    // Both references are borrowed for one call of missions_menu_page. Whatever has to outlast the
    // frame goes into page, not into this struct.
    MenuFrame& frame;
    MissionsPageState& page;
    // Taken once from frame.time, so the dwell clock and the retry clock are compared with the
    // same moment in every step of a frame.
    double now = 0.0;
};

// The page notice: kept as the page's text and shown in the menu's slot.
void page_notice(MissionFrameState& f, std::string text) {
    // The text is used here before it is moved into the page state on the next line, so the two
    // lines can't change places.
    menu::show_menu_notice(f.frame, "Missions", text);
    f.page.notice = std::move(text);
}
// Missions count from 1 and bits from 0: mission 1 tests bit 0 and mission 16 tests bit 15.
// Mission 0 has no bit and must not be passed.
bool mission_completed(const MissionProgress& p, std::uint8_t mission) { return (p.unlocked >> (mission - 1)) & 1u; }
// Both conditions matter: callers read missions.menu without a further check once this returns
// true.
bool mission_library_ready(const MissionsPageView& s) { return s.missions.loaded && s.missions.menu.has_value(); }
bool preparing(const MissionsPageView& s) { return s.request == desktop::MissionRequest::Prepare; }

// The selection changed: the prepared mission and a queued start go.
void select_mission(MissionsPageView& s, MissionsPageState& page, std::uint8_t mission, double now) {
    // Choosing the mission that is already selected keeps its prepared files and any queued start.
    // The notice is still cleared and the dwell clock still restarts below.
    if (s.mission_state.selected != mission) {
        s.mission_state.prepared.reset();
        s.mission_state.start_after_prepare = false;
    }
    s.mission_state.selected = mission;
    page.notice.reset();
    // dwell_preparation measures from this moment, so moving quickly across the map prepares none
    // of the missions passed on the way.
    page.selection_time = now;
}

// The map, the tier selector and the first selection all derive a node's id here. Focus moved to a
// node lands only if the map registers that node under the same id.
ui::Id node_id(std::uint8_t mission) { return ui::Id::with(ui::Id::from_text("menu-mission-node"), mission); }

// A record that doesn't parse, or whose name can't be read, still gets a usable label instead of
// an empty row.
std::string mission_team_name(const desktop::MissionTeam& team) {
    auto record = formats::TeamRecord::parse(team.record);
    if (!record) return "Team";
    auto name = record->team_name();
    if (!name) return "Team";
    return team_library::display_narrow(*name);
}

// The library's human teams, by menu position.
std::vector<std::size_t> human_teams(const MissionsPageView& s) {
    // The result holds indices into menu->teams, not team numbers of its own. With teams human,
    // computer, human it is {0, 2}, and missions.human_team stores a value of that kind.
    std::vector<std::size_t> out;
    if (!s.missions.menu) return out;
    for (std::size_t i = 0; i < s.missions.menu->teams.size(); ++i)
        if (s.missions.menu->teams[i].record[desktop::kMissionSkillByte] == 0) out.push_back(i);
    return out;
}

// Entering: the first frame of a visit opens the missions menu.
void enter_visit(MissionsPageView& s, MissionFrameState& f) {
    MissionsPageState& page = f.page;
    if (page.entered) return;
    // Set before anything that can fail, so a refused entry gives one notice and isn't tried again
    // on every frame.
    page.entered = true;
    // Each visit may prepare each mission once more by dwelling, including those whose earlier
    // attempt failed.
    page.auto_prepared = 0;
    // The missions are already open, so neither the shell nor the libraries need to be touched
    // again.
    if (s.missions.opened) return;
    // From Home the shell is first moved on by enter(0). The page is then tested again below,
    // because the libraries are loaded only from LocalPlay.
    if (s.shell.page == ShellPage::Home) {
        if (auto entered = s.shell.enter(0); !entered) {
            page_notice(f, shell::shell_error_string(entered.error()));
            return;
        }
    }
    if (s.shell.page == ShellPage::LocalPlay)
        desktop::load_mission_libraries(s);
    else
        page_notice(f, "Return to the menu before opening Missions.");
}

void retry_load(MissionsPageView& s, MissionsPageState& page, double now) {
    // Called on every frame, this acts only when the missions are open, the library isn't ready
    // and nothing is in flight, so it can't pile a second load onto a running one.
    if (!s.missions.opened || mission_library_ready(s) || s.request != desktop::MissionRequest::Idle ||
        !s.source_worker.idle())
        return;
    // At most one attempt a second; without this, a load that fails at once would be repeated on
    // every frame.
    if (now - page.retry_time < 1.0) return;
    page.retry_time = now;
    desktop::load_mission_libraries(s);
}

void follow_data_folder(MissionsPageView& s, MissionsPageState& page) {
    // Pictures and failure texts are keyed by mission number alone, so they must go when the
    // folder changes, or mission 3 of the old folder would appear as mission 3 of the new one.
    if (page.previews_folder != s.data_directory) {
        page.previews.clear();
        page.preview_failures.clear();
        page.previews_folder = s.data_directory;
    }
    // The descriptors are read only when the folder changes or no summaries are held. With no
    // folder set this branch runs each frame, but then it only resets an empty value.
    if (!page.summaries || page.summaries_folder != s.data_directory) {
        page.summaries_folder = s.data_directory;
        if (s.data_directory)
            page.summaries = mission_summaries(*s.data_directory);
        else
            page.summaries.reset();
    }
}

void first_selection(MissionsPageView& s, MissionFrameState& f) {
    // Waits for the library, since the mission to open on comes from the progress. The flag then
    // keeps later frames from pulling the selection away from the person's choice.
    if (f.page.selection_initialised || !mission_library_ready(s)) return;
    f.page.selection_initialised = true;
    select_mission(s, f.page, s.mission_state.progress.next_mission.number(), f.now);
    menu::move_menu_focus(f.frame.focus, node_id(s.mission_state.selected));
}

void status_to_notice(MissionsPageView& s, MissionFrameState& f) {
    // The exchange empties the shell's field, so each status is handled once and doesn't come back
    // on the next frame.
    std::string status = std::exchange(s.mission_notice, std::string());
    if (status.empty() || status == kPreparedStatus) return;
    // A preparation that ended without a mission: its text stays in the
    // mission's preview, where the person looks for the landscape.
    const std::uint8_t requested = s.mission_state.requested_mission;
    const auto& prepared = s.mission_state.prepared;
    // This step runs before upload_preview, so a mission prepared just now has no entry in
    // previews yet. Checking the prepared mission itself keeps its status from being filed as a
    // failure.
    const bool have_mission = prepared && prepared->folder == s.data_directory && prepared->mission.number() == requested;
    // A requested mission of 0 stands for no request, and a preparation still running hasn't
    // failed. Only a finished request that left neither a mission nor an earlier picture is
    // recorded.
    if (requested != 0 && !have_mission && !f.page.previews.contains(requested) && !preparing(s))
        f.page.preview_failures.insert_or_assign(requested, status);
    page_notice(f, std::move(status));
}

void upload_preview(MissionsPageView& s, MissionFrameState& f) {
    const auto& prepared = s.mission_state.prepared;
    // A mission prepared from another data folder is ignored, as its picture would otherwise be
    // stored under the current folder's mission number.
    if (!prepared || prepared->folder != s.data_directory || !prepared->landscape) return;
    const std::uint8_t mission = prepared->mission.number();
    // This runs every frame; the check limits the scaling and the texture upload to once per
    // mission and folder.
    if (f.page.previews.contains(mission)) return;
    const auto& picture = prepared->landscape->preview.picture;
    if (!picture) return;
    // An empty picture or one whose byte count doesn't fit its size gives no result, and the
    // preview box keeps its fallback.
    auto scaled = scaled_mission_preview(picture->width, picture->height, picture->pixels);
    if (!scaled) return;
    ui::ColorImage image = ui::ColorImage::from_rgba_unmultiplied({scaled->width, scaled->height}, scaled->rgba);
    f.page.previews.emplace(mission, f.frame.ui.ctx().add_named_texture(fmt::format("menu-mission-{}", mission),
                                                                        std::move(image), ui::TextureOptions::linear()));
}

void follow_play_action(MissionsPageView& s, MissionFrameState& f) {
    PlayActionState& play = f.page.play;
    // A pending Play belongs to the mission it was pressed for. Moving the selection drops it, so
    // a different mission can't start by surprise.
    if (play.state != kPlayNone && play.mission != s.mission_state.selected) play = {};
    // A Play pressed while the worker was busy is tried again each frame. The call either keeps
    // the busy state, moves on to started, or refuses and clears it.
    if (play.state == kPlayBusy) mission_play_action(s, f.frame, play.mission);
    // Started, the mission reads "Preparing…" while its files or its match are prepared.
    if (play.state == kPlayStarted && !(preparing(s) && s.mission_state.requested_mission == s.mission_state.selected) &&
        !s.match_preparing())
        play = {};
}

void dwell_preparation(MissionsPageView& s, MissionFrameState& f) {
    const std::uint8_t mission = s.mission_state.selected;
    // A 64-bit mask is needed because there are 45 missions: mission 45 uses bit 44, beyond a
    // 32-bit word.
    const std::uint64_t bit = std::uint64_t{1} << (mission - 1);
    // A pending Play takes precedence, since it makes its own request through mission_play_action.
    if (f.page.play.state != kPlayNone || f.now - f.page.selection_time < kDwellSeconds) return;
    if ((f.page.auto_prepared & bit) != 0 || f.page.previews.contains(mission)) return;
    // Preparation ahead of time uses only an idle worker, so it never displaces a request already
    // running. The bit isn't set on this path, and the next frame tries again.
    if (!s.source_worker.idle() || s.request != desktop::MissionRequest::Idle || !mission_library_ready(s) ||
        s.shell.page != ShellPage::LocalPlay)
        return;
    const auto& prepared = s.mission_state.prepared;
    if (prepared && prepared->folder == s.data_directory && prepared->mission.number() == mission) return;
    // Marked before the request is made, so a request that fails gives one notice in this visit
    // rather than one per frame.
    f.page.auto_prepared |= bit;
    if (auto started = desktop::request_mission_preparation(s); !started) page_notice(f, std::move(started.error()));
}

// Tier selector.
void tier_selector(MissionsPageView& s, MissionFrameState& f, ui::Rect rect) {
    const std::uint8_t tier = mission_tier(s.mission_state.selected);
    const std::int32_t step = menu::menu_value_stepper(f.frame, ui::Id::from_text("menu-missions-tier"), rect,
                                                       "Difficulty", kMenuTierNames[tier], true);
    // Widened to int so that a step below the first tier gives -1 rather than wrapping. From
    // Medium (1) a step of +1 gives Expert (2); another gives 3 and is ignored.
    const int chosen = int{tier} + step;
    if (step == 0 || chosen < 0 || chosen > 2) return;
    const std::uint8_t first = tier_first_mission(static_cast<std::uint8_t>(chosen));
    select_mission(s, f.page, first, f.now);
    // Focus follows to the new tier's first node, because the node that stood for the old
    // selection is no longer on the map.
    menu::move_menu_focus(f.frame.focus, node_id(first));
}

ui::Pos2 on_map(ui::Rect map, ui::Pos2 grid) {
    // Grid coordinates are percentages of the map: the point (50, 10) on a map 600 wide and 300
    // high lies 300 right and 30 down from its corner.
    return {map.min.x + grid.x / 100.0f * map.width(), map.min.y + grid.y / 100.0f * map.height()};
}

void dotted_segment(const ui::Painter& painter, ui::Pos2 a, ui::Pos2 b, float u, ui::Color32 colour) {
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    // Roughly one dot per unit, with at least one interval so that the division below is never by
    // zero. A length of 10.4 units gives 10 intervals and 11 dots, both ends included.
    const int dots = std::max(1, static_cast<int>(length / u));
    for (int i = 0; i <= dots; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(dots);
        painter.circle_filled({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, 0.19f * u, colour);
    }
}

// The map's fifteen nodes.
void mission_map(MissionsPageView& s, MissionFrameState& f, ui::Rect map) {
    const MissionProgress& progress = s.mission_state.progress;
    // Fixed before the nodes are handled, so a selection made inside the loop doesn't renumber the
    // nodes after it.
    const std::uint8_t first = tier_first_mission(mission_tier(s.mission_state.selected));
    const ui::Painter& painter = f.frame.ui.painter();
    const float u = f.frame.u;
    std::array<ui::Pos2, 15> centres{};
    for (std::size_t j = 0; j < 15; ++j) centres[j] = on_map(map, mission_node_point(j));
    // Fourteen segments join the fifteen nodes, each coloured by the mission at its start. They
    // are painted before the nodes, which cover the dots at the ends.
    for (std::size_t j = 0; j + 1 < 15; ++j) {
        const auto mission = static_cast<std::uint8_t>(first + j);
        dotted_segment(painter, centres[j], centres[j + 1], u, mission_completed(progress, mission) ? kGold : kPale);
    }
    const bool keyboard = f.frame.device != menu::kDeviceMouse;
    const float radius = 1.6f * u;
    for (std::size_t j = 0; j < 15; ++j) {
        const auto mission = static_cast<std::uint8_t>(first + j);
        const bool playable = mission_playable(progress, mission);
        const bool done = mission_completed(progress, mission);
        const ui::Id id = node_id(mission);
        const ui::Rect hit{{centres[j].x - radius, centres[j].y - radius}, {centres[j].x + radius, centres[j].y + radius}};
        // Called in mission order for locked nodes too, so the keyboard can reach them and their
        // facts can be read.
        menu::remember_focus_order(f.frame, id);
        const menu::MenuInteraction in = menu::menu_interact_focus(f.frame, id, hit, menu::kFocusButton, true);
        const char* suffix = done ? ", completed" : playable ? "" : ", locked";
        menu::register_menu_widget(f.frame.ui, id, hit, ui::WidgetType::Button, fmt::format("Mission {}{}", mission, suffix),
                                   true);
        // Focus arriving is enough to select, so the detail card follows the keyboard without a
        // press.
        if (in.focus_arrived || in.pointer != 0 || in.activated) {
            if (s.mission_state.selected != mission) select_mission(s, f.page, mission, f.now);
        }
        if (in.pointer != 0 || in.activated) {
            // Pressing a playable node doesn't start it; focus moves to the Play control, which
            // needs its own press. A locked node is selected as well, but answers with the refusal
            // cue and the reason.
            if (playable) {
                menu::move_menu_focus(f.frame.focus, ui::Id::from_text("menu-mission-play"));
            } else {
                f.frame.cues.push_back(kCueRefused);
                menu::show_menu_notice(f.frame, "Locked", locked_mission_text(mission));
            }
        }
        const float grow = menu::animate_menu_value(f.frame.animations, ui::Id::child_str(id, "grow"),
                                                    in.hovered || in.focused ? 1.18f : 1.0f, 4.0f);
        const float r = radius * grow;
        const float alpha = playable ? 1.0f : 0.65f;
        // With the keyboard the ring marks the selected mission; with the mouse it marks the node
        // under the pointer.
        const bool ringed = keyboard ? mission == s.mission_state.selected : in.hovered;
        // Painted first and 0.3 units larger than the disc, so only its rim stays visible.
        if (ringed) painter.circle_filled(centres[j], r + 0.3f * u, kRing);
        painter.circle_filled(centres[j], r, menu::with_opacity(menu::kPaper, alpha));
        const ui::Rect art{{centres[j].x - r, centres[j].y - r}, {centres[j].x + r, centres[j].y + r}};
        menu::paint_menu_art(painter, s.menu.art, playable ? "s262" : "s262grey", art,
                             menu::with_opacity({255, 255, 255, 255}, alpha), 0.0f);
        // The small gold dot marks missions that can be played and aren't completed yet.
        if (playable && !done) painter.circle_filled({centres[j].x + 0.7f * r, centres[j].y - 0.7f * r}, 0.3f * u, kGold);
        const std::string number = std::to_string(mission);
        const ui::Vec2 size = menu::measure_menu_text(painter.ctx(), number, menu::MenuTextStyle::heading(), 1.2f * u);
        menu::paint_menu_text(painter, number, menu::MenuTextStyle::heading(), centres[j].x - size.x / 2,
                              centres[j].y - size.y / 2, 1.2f * u);
    }
}

std::string team_fact(std::uint8_t revivo, std::uint32_t energy) {
    const std::string count = revivo == 1 ? std::string("1 kelbo") : fmt::format("{} revivo", revivo);
    return fmt::format("{} · {} energy", count, energy);
}

void preview_box(MissionsPageView& s, MissionFrameState& f, ui::Rect rect) {
    const ui::Painter& painter = f.frame.ui.painter();
    const std::uint8_t mission = s.mission_state.selected;
    const ui::Rect uv{{0, 0}, {1, 1}};
    // The picture surveyed from the mission's landscape comes first, then a stock picture chosen
    // by odd or even number (mission 7 takes 275, mission 8 takes 278), then a plain dark fill.
    if (auto it = f.page.previews.find(mission); it != f.page.previews.end()) {
        painter.image(it->second.id(), rect, uv, {255, 255, 255, 255});
    } else if (auto pic = s.panel.menu_images.find(mission % 2 == 1 ? 275 : 278);
               pic != s.panel.menu_images.end()) {
        painter.image(pic->second.id(), rect, uv, {255, 255, 255, 255});
    } else {
        painter.rect_filled(rect, ui::CornerRadius{}, {20, 8, 2, 255});
    }
    // Failure texts aren't erased when a new attempt begins, so they are hidden here while the
    // mission is being prepared again and once a picture exists.
    if (auto failed = f.page.preview_failures.find(mission);
        failed != f.page.preview_failures.end() && !f.page.previews.contains(mission) &&
        !(preparing(s) && s.mission_state.requested_mission == mission)) {
        const float u = f.frame.u;
        painter.rect_filled(rect, ui::CornerRadius{}, {20, 8, 2, 255});
        menu::paint_menu_paragraph(painter, failed->second, menu::kPaper, rect.min.x + u, rect.min.y + u,
                                   std::max(1.0f, rect.width() - 2.0f * u), 0.9f * u);
        f.frame.ui.ctx().register_widget(ui::Id::with_number("menu-missions-preview-failure", mission), rect,
                                         ui::WidgetInfo::labelled(ui::WidgetType::Label, true, failed->second));
    }
    if (preparing(s) && s.mission_state.requested_mission == mission) {
        const ui::Rect band{{rect.min.x, rect.center().y - f.frame.u}, {rect.max.x, rect.center().y + f.frame.u}};
        painter.rect_filled(band, ui::CornerRadius{}, {0, 0, 0, 160});
        menu::paint_heard_menu_text(f.frame.ui, ui::Id::with_number("menu-missions-preview-surveying", mission),
                                    "Surveying the landscape…", menu::MenuTextStyle::body(menu::kPaper),
                                    band.min.x + f.frame.u, band.min.y + 0.4f * f.frame.u, 0.9f * f.frame.u);
    }
}

// The selected mission's facts; dashes until its summary has been read.
std::vector<MissionFact> mission_facts(const MissionsPageView& s, const MissionFrameState& f) {
    const MissionSummary* summary = nullptr;
    if (f.page.summaries && (*f.page.summaries)[s.mission_state.selected - 1].present)
        summary = &(*f.page.summaries)[s.mission_state.selected - 1];
    // The placeholder has the same four rows as an ordinary mission, so the card is laid out the
    // same way with or without a summary.
    if (!summary) return {{"Turn time", "—"}, {"Round time", "—"}, {"Your team", "—"}, {"Computer team", "—"}};
    std::vector<MissionFact> rows{{"Turn time", fmt::format("{} s", summary->turn_seconds)},
                                  {"Round time", fmt::format("{} min", summary->round_minutes)},
                                  {"Your team", team_fact(summary->human_revivo, summary->human_energy)},
                                  {"Computer team", team_fact(summary->computer_revivo, summary->computer_energy)}};
    // This fifth row makes the card's facts taller; detail_card measures and paints the same list,
    // so the extra height is allowed for.
    if (summary->artillery) rows.push_back({"Movement", "Artillery · revivo can't walk"});
    return rows;
}

// The fact rows, 1.55 units each; while the library loads their place says so.
void facts(MissionsPageView& s, MissionFrameState& f, std::span<const MissionFact> rows, ui::Rect& column) {
    const float u = f.frame.u;
    const float step = 1.55f * u;
    if (!mission_library_ready(s)) {
        menu::paint_heard_menu_paragraph(f.frame.ui, ui::Id::make("missions-facts-loading"),
                                         "Loading your teams and saved progress…", menu::kLabelBrown, column.min.x,
                                         column.min.y, column.width(), 0.9f * u);
        // The full height of the rows is still used up, so the team row and Play control don't
        // jump when loading ends. Five rows take 7.75 units.
        column.min.y += step * static_cast<float>(rows.size());
        return;
    }
    for (const MissionFact& row : rows) {
        const ui::Rect rect{{column.min.x, column.min.y}, {column.max.x, column.min.y + 1.45f * u}};
        menu::paint_menu_detail_row(f.frame.ui, rect, row.label, row.value, u);
        menu::register_menu_widget(f.frame.ui, ui::Id::make("missions-fact", row.label), rect, ui::WidgetType::Label,
                                   fmt::format("{}: {}", row.label, row.value), true);
        column.min.y += step;
    }
}

void team_row(MissionsPageView& s, MissionFrameState& f, ui::Rect rect) {
    const std::vector<std::size_t> humans = human_teams(s);
    // SIZE_MAX stands in when no team is chosen; it matches no index, so the search ends at
    // humans.end().
    const auto current = std::find(humans.begin(), humans.end(), s.missions.human_team.value_or(SIZE_MAX));
    std::string value;
    if (!mission_library_ready(s))
        value = "…";
    else if (humans.empty())
        value = "No human team";
    else if (current == humans.end())
        value = "Choose a team";
    else
        value = mission_team_name(s.missions.menu->teams[*current]);
    const std::int32_t step =
        menu::menu_labelled_value_row(f.frame, ui::Id::from_text("menu-mission-team"), rect, "Play as", value, true);
    if (step == 0) return;
    // With no current team the start lies just outside the list, so a step forward lands on the
    // first team and a step back on the last. With humans {0, 3, 5} and team 3 current, a step of
    // +1 goes from position 1 to 2, which is team 5.
    const std::ptrdiff_t at = current == humans.end() ? (step > 0 ? -1 : static_cast<std::ptrdiff_t>(humans.size()))
                                                      : current - humans.begin();
    const std::ptrdiff_t next = at + step;
    // The list doesn't wrap. An empty list is caught here too, since no position is below its size
    // of zero.
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(humans.size())) {
        f.frame.cues.push_back(kCueRefused);
        return;
    }
    s.missions.human_team = humans[static_cast<std::size_t>(next)];
}

void explain_disabled_play(MissionsPageView& s, MissionFrameState& f) {
    const std::uint8_t mission = s.mission_state.selected;
    // The tests run in the order of the messages' importance. By the third one the library is
    // ready and the mission playable, so if a team is set, a pending progress update is what keeps
    // Play disabled.
    if (!mission_library_ready(s))
        menu::show_menu_notice(f.frame, "One moment", "Your teams and progress are still loading");
    else if (!mission_playable(s.mission_state.progress, mission))
        menu::show_menu_notice(f.frame, "Locked", locked_mission_text(mission));
    else if (s.missions.human_team)
        menu::show_menu_notice(f.frame, "One moment", "Your last mission's progress is being saved");
    else
        menu::show_menu_notice(f.frame, "No human team", "Create a human team in Teams first");
}

void play_control(MissionsPageView& s, MissionFrameState& f, ui::Rect rect) {
    const std::uint8_t mission = s.mission_state.selected;
    // Covers both the busy and the started state, so a second press can't make a second request.
    const bool pending = f.page.play.state != kPlayNone && f.page.play.mission == mission;
    const bool enabled = !s.mission_state.pending_update && s.missions.human_team && mission_library_ready(s) &&
                         mission_playable(s.mission_state.progress, mission) && !pending;
    // Only an accepted Play changes the label; one still waiting for the worker keeps "Play
    // mission".
    const bool queued = f.page.play.state == kPlayStarted && f.page.play.mission == mission;
    const ui::Id id = ui::Id::from_text("menu-mission-play");
    menu::remember_focus_order(f.frame, id);
    const menu::MenuInteraction in = menu::menu_option_row(f.frame, id, rect, queued ? "Preparing…" : "Play mission", 0, enabled);
    if (in.activated && enabled) {
        mission_play_action(s, f.frame, mission);
    } else if (!enabled && !pending && (in.pointer != 0 || (in.focused && f.frame.focus.activate))) {
        if (in.pointer != 0) f.frame.cues.push_back(kCueRefused);
        explain_disabled_play(s, f);
    }
}

void back_action(MissionsPageView& s, MissionFrameState& f) {
    // An open overlay keeps the back press for itself. Otherwise the flag is cleared on the next
    // line, so the same press isn't acted on twice.
    if (!f.frame.focus.back || s.menu.overlay != menu::kNoOverlay) return;
    f.frame.focus.back = false;
    if (s.shell.page == ShellPage::LocalPlay) {
        (void)desktop::return_to_setup(s);
        // The shell steps back only if the missions did close and it is still on LocalPlay after
        // the return to setup.
        if (s.shell.page == ShellPage::LocalPlay && !s.missions.opened) (void)s.shell.back();
    } else if (s.missions.opened) {
        // Only loading the menu or preparing a mission is cancelled; any other kind of request is
        // left to run to its end.
        if (s.request == desktop::MissionRequest::Menu ||
            s.request == desktop::MissionRequest::Prepare)
            s.source_worker.cancel();
        // Without this, a preparation that still finishes could start a match after the person has
        // left the page.
        s.mission_state.start_after_prepare = false;
        s.missions.opened = false;
    }
    f.page.reset_visit();
    s.menu.queue(menu::Request::back());
}

// The detail card, measured first so that it fits the panel: the kicker,
// the title, the description, the landscape preview in the height left over,
// the facts, the team row and the Play control, at the card's own unit.
void detail_card(MissionsPageView& s, MissionFrameState& f, ui::Rect panel) {
    const float page_u = f.frame.u;
    const std::vector<MissionFact> rows = mission_facts(s, f);
    float u = page_u;
    const MissionDetailMetrics card =
        fitted_mission_detail(f.frame.ui.ctx(), u, panel, panel.height(), std::nullopt, rows);
    // The preview, facts and controls take their sizes from f.frame.u, so the card's unit replaces
    // the page's while they paint. It is put back on the last line; a return in between would
    // leave the wrong unit for whatever paints next.
    f.frame.u = u;
    const ui::Painter& painter = f.frame.ui.painter();
    ui::Rect column{{panel.min.x + card.horizontal_padding, panel.min.y + card.vertical_padding},
                    {panel.max.x - card.horizontal_padding, panel.max.y - card.vertical_padding}};
    const std::uint8_t mission = s.mission_state.selected;
    f.page.shown = mission;
    const MissionProgress& progress = s.mission_state.progress;
    std::string kicker(kMenuTierNames[mission_tier(mission)]);
    if (mission_completed(progress, mission)) kicker += " · Completed";
    else if (!mission_playable(progress, mission)) kicker += " · Locked";
    menu::paint_heard_menu_caps(f.frame.ui, ui::Id::make("missions-detail-kicker"), kicker, menu::kTitleRed, column.min,
                                u);
    column.min.y += 1.1f * u + card.gap;
    menu::paint_heard_menu_text(f.frame.ui, ui::Id::make("missions-detail-title"), fmt::format("Mission {}", mission),
                                menu::MenuTextStyle::title(), column.min.x, column.min.y, 2.2f * u);
    column.min.y += 2.6f * u + card.gap;
    if (card.description) {
        painter.add(ui::Shape::Text{column.min, card.description, kMissionDescriptionColor, std::nullopt});
        menu::register_menu_widget(f.frame.ui, ui::Id::make("missions-detail-description"),
                                   ui::Rect::from_min_size(column.min, card.description->rect.size()),
                                   ui::WidgetType::Label, card.description->text(), true);
        column.min.y += card.description->rect.height() + card.gap;
    }
    // The measured height excludes the preview, which gets what the panel has to spare after one
    // more gap. The fixed advances in this function therefore have to agree with that measurement.
    const float left_over = std::max(panel.height() - card.height - card.gap, 0.0f);
    // The wanted shape is 640 by 232: a column 320 wide asks for a height of 116. If less is left
    // over, only the height shrinks, and at zero the preview and its gap are left out.
    const float preview_h = std::min(column.width() * 232.0f / 640.0f, left_over);
    if (preview_h > 0.0f) {
        preview_box(s, f, {column.min, {column.max.x, column.min.y + preview_h}});
        column.min.y += preview_h + card.gap;
    }
    facts(s, f, rows, column);
    column.min.y += card.gap;
    team_row(s, f, {{column.min.x, column.min.y}, {column.max.x, column.min.y + 2.7f * u}});
    column.min.y += 3.0f * u + card.gap;
    play_control(s, f, {{column.min.x, column.min.y}, {column.max.x, column.min.y + 2.7f * u}});
    f.frame.u = page_u;
}

}  // namespace

ui::Pos2 mission_node_point(std::size_t node) {
    const std::size_t r = node / 5;
    std::size_t c = node - 5 * r;
    // The middle row runs right to left, so the path winds without long jumps: node 4 is at (90,
    // 10) and node 5 directly below it at (90, 43).
    if (r == 1) c = 4 - c;
    const float x = 20.0f * static_cast<float>(c) + 10.0f;
    // Even columns sit 6 above the row's line and odd ones 6 below, which gives the path its
    // zigzag. Node 6 falls in column 3, at (70, 55).
    const float y = 33.0f * static_cast<float>(r) + 16.0f + (c % 2 == 1 ? 6.0f : -6.0f);
    return {x, y};
}

std::optional<PreviewPicture> scaled_mission_preview(std::uint32_t width, std::uint32_t height,
                                                     const std::vector<std::uint8_t>& rgba) {
    // The byte count must be exactly four per pixel, since the copying below indexes the buffer
    // without further checks. The size_t conversion comes first so that the product isn't formed
    // in 32 bits.
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
    // Pictures are only ever made smaller; one that is narrow enough is returned at its own size.
    if (width <= kPreviewWidth) return PreviewPicture{width, height, rgba};
    PreviewPicture out;
    out.width = kPreviewWidth;
    // Rounded up, so a very wide and low picture still keeps at least one row. The 64-bit product
    // avoids overflow for tall pictures.
    out.height = static_cast<std::uint32_t>((std::uint64_t{height} * kPreviewWidth + width - 1) / width);
    out.rgba.resize(std::size_t{out.width} * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        // Each target row takes the nearest source row at or before its place, with no blending:
        // from 3 rows down to 2, rows 0 and 1 read source rows 0 and 1. The minimum keeps the
        // index inside the picture.
        const std::uint32_t sy = std::min<std::uint32_t>(height - 1, static_cast<std::uint32_t>(std::uint64_t{y} * height / out.height));
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint32_t sx = std::min<std::uint32_t>(width - 1, static_cast<std::uint32_t>(std::uint64_t{x} * width / kPreviewWidth));
            std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{sy} * width + sx) * 4), 4,
                        out.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * out.width + x) * 4));
        }
    }
    return out;
}

std::array<MissionSummary, 45> mission_summaries(const assets::NativeDirectory& directory) {
    std::array<MissionSummary, 45> out{};
    for (std::uint8_t m = 1; m <= 45; ++m) {
        const auto words = read_mission_descriptor(directory, m);
        // A descriptor that can't be read leaves its entry with present unset, which the card
        // shows as dashes. The other missions are still read.
        if (!words) continue;
        MissionSummary& s = out[m - 1];
        s.present = true;
        s.round_minutes = (*words)[0];
        s.turn_seconds = (*words)[1];
        s.artillery = (*words)[4] != 0;
        // Clamped before narrowing: 300 becomes 255, where a plain cast would give 44.
        s.human_revivo = static_cast<std::uint8_t>(std::min<std::uint32_t>((*words)[6], 255));
        s.computer_revivo = static_cast<std::uint8_t>(std::min<std::uint32_t>((*words)[7], 255));
        s.human_energy = (*words)[8];
        s.computer_energy = (*words)[9];
    }
    return out;
}

void mission_play_action(MissionsPageView& s, MenuFrame& frame, std::uint8_t mission) {
    // Shared by the Play control and by follow_play_action's retries. The work below acts on the
    // selected mission and only records the given one, so callers must pass the selected mission.
    PlayActionState& play = s.missions_page.play;
    const auto refuse = [&](std::string text) {
        // Clearing the state ends the retries, so a refusal sounds and is shown once.
        play = {mission, kPlayNone};
        frame.cues.push_back(kCueRefused);
        s.missions_page.notice = text;
        menu::show_menu_notice(frame, "Can't start yet", std::move(text));
    };
    const auto accepted = [&](std::uint8_t state) {
        play = {mission, state};
        frame.cues.push_back(kCueAccepted);
    };
    if (s.mission_state.pending_update) return refuse("Mission progress is still being saved.");
    if (!s.missions.human_team) return refuse("Create a human team in Teams first.");
    // Dwelling may already have begun preparing this mission. The press then joins that request
    // and only asks for a start when it ends.
    if (preparing(s) && s.mission_state.requested_mission == s.mission_state.selected) {
        s.mission_state.start_after_prepare = true;
        return accepted(kPlayStarted);
    }
    if (s.request != desktop::MissionRequest::Idle || !s.source_worker.idle()) {
        // Neither a cue nor a notice is given here; the press is remembered, and
        // follow_play_action calls again on later frames until the worker is free.
        play = {mission, kPlayBusy};
        return;
    }
    std::expected<void, std::string> started;
    const auto& prepared = s.mission_state.prepared;
    // A mission already prepared starts at once. Otherwise it is requested first, and the start is
    // queued only if the request was accepted, so a refused one leaves no start behind.
    if (prepared && prepared->mission.number() == s.mission_state.selected) {
        started = desktop::start_prepared_mission(s);
    } else {
        started = desktop::request_mission_preparation(s);
        if (started) s.mission_state.start_after_prepare = true;
    }
    if (!started) return refuse(std::move(started.error()));
    // If starting has already taken the shell away from LocalPlay, nothing is left to wait for and
    // no pending state is kept.
    accepted(s.shell.page == ShellPage::LocalPlay ? kPlayStarted : kPlayNone);
}

void missions_menu_page(MissionsPageView& s, MenuFrame& frame, ui::Rect page) {
    MissionsPageState& state = s.missions_page;
    MissionFrameState f{frame, state, frame.time};
    // The steps build on each other: the folder check clears old pictures before new ones are
    // stored, statuses are read before the upload, and a pending Play is followed up before
    // dwelling may claim the worker.
    enter_visit(s, f);
    retry_load(s, state, f.now);
    follow_data_folder(s, state);
    first_selection(s, f);
    status_to_notice(s, f);
    upload_preview(s, f);
    follow_play_action(s, f);
    dwell_preparation(s, f);
    // Waiting depends on work outside the page, so frames are asked for every 50 milliseconds even
    // without input, to notice its end.
    if (preparing(s) || state.play.state != kPlayNone)
        frame.ui.ctx().request_repaint_after(ui::Duration{0, 50'000'000});

    const float u = frame.u;
    // The map side takes 58 percent of the width less a margin of one unit: on a page 1000 wide
    // starting at 0, the card begins at 580.
    const float split = page.min.x + 0.58f * page.width();
    const ui::Rect tier{{page.min.x, page.min.y}, {split - u, page.min.y + 2.7f * u}};
    // On paper, as the rows of the other pages: over the bare background
    // the selector's brown and red read at barely 2 to 1.
    menu::paint_menu_paper_panel(frame.ui.painter(), tier, 5, u, frame.animations.high_contrast);
    // The selector runs before the map and the map before the card, so a new tier or mission is
    // shown by all of them in the same frame.
    tier_selector(s, f, tier);
    mission_map(s, f, {{page.min.x, tier.max.y + u}, {split - u, page.max.y}});

    const ui::Rect panel{{split, page.min.y}, page.max};
    menu::paint_menu_paper_panel(frame.ui.painter(), panel, 7, u, frame.animations.high_contrast);
    detail_card(s, f, panel);
    // Last, because it resets the visit; the steps above still paint this frame from the state
    // they began with.
    back_action(s, f);
}

}  // namespace kx::client::missions
