// The hub: the card table, its two layouts, the small controls under the
// cards, and the choices they make once everything is drawn.
#include "kx/client/menu/hub_page.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/menu_destination.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu/title_screen.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_focus_motion.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {
namespace {

// Lays out, reads, paints and acts on the hub's cards and the small controls below them, all
// within one call per frame. menu_hub_page() takes its rectangles from hub_card_layout(), reads
// input for all six cards before painting the first, and so knows the focused card in time to draw
// it last. Activations are only noted along the way and carried out at the end, when drawing no
// longer depends on the shell's state. A card's index ties everything together: its table entry,
// rectangle, ids, subtitle and animation values share it.
struct HubCard {
    std::string_view art;
    std::string_view art_focused;
    std::string_view kicker;
    std::string_view title;
    std::string_view subtitle;
    Screen screen;
    // Handed to play_menu_cue() when the card is chosen.
    std::uint8_t line;
    float tilt;  // degrees, while unfocused
};

// The order has meaning: entry 0 gets the wide place in the layout, and entries 2 and 3 have their
// subtitles replaced at run time. Titles must differ, because the ids are made from them.
constexpr std::array<HubCard, 6> kCards{{
    {"s211", "s218", "Local battle", "Play", "Hotseat · vs Computer · up to 6 teams", Screen::Play, 1, 0.0f},
    {"s438", "s439", "Multiplayer", "Online", "Internet · Local network", Screen::Online, 0, 1.4f},
    {"s262", "s264", "Campaign", "Missions", "45 missions · Progress saved", Screen::Missions, 2, -1.2f},
    {"s265", "s266", "Barracks", "Teams", "", Screen::Teams, 3, 1.0f},
    {"s216", "s217", "Editors", "Workshop", "Terrain · Schemes · Voices", Screen::Workshop, 4, -1.6f},
    {"s334", "s335", "Options", "Settings", "Audio · Video · Controls", Screen::Settings, 5, 1.2f},
}};

// The Missions card without a count, while the game data does not hold all
// the missions.
constexpr std::string_view kMissionsUnread = "Progress saved";

// The cards' ids and the ids of their wiggles, worked out once.
struct CardIds {
    ui::Id card, wiggle;
};
const std::array<CardIds, 6>& card_ids() {
    // Built on the first call and shared from then on; the wiggle id is a child of the card's id,
    // so the two animation values don't collide.
    static const std::array<CardIds, 6> ids = [] {
        const auto of = [](std::size_t i) {
            const ui::Id card = ui::Id::from_pair("menu-hub-card", kCards[i].title);
            return CardIds{card, ui::Id::child_str(card, "wiggle")};
        };
        return std::array<CardIds, 6>{of(0), of(1), of(2), of(3), of(4), of(5)};
    }();
    return ids;
}

// The translucent dark wash over the cards that have no focus.
constexpr ui::Color32 kCardWash{12, 6, 24, 0x28};

// One card, painted; the interaction was taken before drawing began.
void paint_hub_card(MenuShell& shell, MenuFrame& frame, std::size_t index, ui::Rect rect, std::string_view subtitle,
                    bool focused, float f, float e) {
    const HubCard& card = kCards[index];
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    // The card starts 2.2 u low and rises as e goes to 1; focus enlarges it by 7% and lifts it by
    // 1.6 u. The caller's rectangle for input stays as it was.
    const ui::Rect r = menu_grown_rect(rect, 1.0f + 0.07f * f).translate({0.0f, 2.2f * u * (1.0f - e) - 1.6f * u * f});
    paint_menu_paper_panel(painter, r, 100 + static_cast<std::uint32_t>(index), u, frame.animations.high_contrast);

    float degrees = card.tilt;
    const ui::Id wiggle = card_ids()[index].wiggle;
    if (focused && !frame.animations.reduced_motion) {
        const float w = animate_menu_value(frame.animations, wiggle, 1.0f, 2.0f);
        // A swing that dies out around -3 degrees: w = 0 gives -3, w = 1/6 gives 0.83 * 6 - 3 = 2,
        // and w = 1 is back at -3, so it ends without a jump.
        degrees = (1.0f - w) * 6.0f * std::sin(3.0f * 3.14159265f * w) - 3.0f;
    } else {
        // Back to zero, so that the next focus plays the wiggle from its start. With reduced
        // motion a focused card simply stands straight.
        set_menu_value(frame.animations, wiggle, 0.0f);
        if (focused) degrees = 0.0f;
    }
    // The first card is wider in the one-row layout, so its art takes a smaller share of the
    // width.
    const float art_w = r.width() * (index == 0 ? 0.66f : 0.82f) * (1.0f + 0.12f * f);
    const float art_h = 0.5f * r.height() * (1.0f + 0.12f * f);
    const ui::Rect art{{r.center().x - 0.5f * art_w, r.min.y + 0.6f * u},
                       {r.center().x + 0.5f * art_w, r.min.y + 0.6f * u + art_h}};
    paint_menu_art(painter, shell.menu.art, focused ? card.art_focused : card.art, art, ui::Color32{255, 255, 255, 255},
                   degrees);

    // Stacked from the bottom: subtitle, title, kicker.
    const float left = r.min.x + 1.1f * u;
    const float room = r.width() - 2.2f * u;
    // The subtitle is measured before anything is placed, because it may wrap; each extra line
    // pushes the title and the kicker up.
    const float sub_h = measure_menu_paragraph(painter.ctx(), subtitle, 0.8f * u, room);
    const float sub_top = r.max.y - 1.2f * u - sub_h;
    paint_menu_paragraph(painter, subtitle, kLabelBrown, left, sub_top, room, 0.8f * u);
    const MenuTextStyle title_style = MenuTextStyle::title();
    const float size =
        fit_menu_text_size(painter.ctx(), card.title, title_style, index == 0 ? 3.4f * u : 2.3f * u, room);
    // Measured at the fitted size, not the wanted one, so that a title shrunk to the room still
    // sits right above the subtitle.
    const float title_h = measure_menu_text(painter.ctx(), card.title, title_style, size).y;
    const float title_top = sub_top - 0.2f * u - title_h;
    paint_menu_text(painter, card.title, title_style, left, title_top, size);
    // Deep red: the accent red reads below 4.5 to 1 on some of the paper.
    paint_menu_caps(painter, card.kicker, kDeepRed, {left, title_top - 1.2f * u}, u);
}

}  // namespace

// Gaps follow the window's width, while the cards share the page's width. Windows narrower than
// 4:3 get two rows of three equal cards, others one row with a larger first card.
std::array<ui::Rect, 6> hub_card_layout(ui::Rect page, ui::Rect window, float u) {
    const float wc = window.width();
    const float h = window.height();
    const float w = page.width();
    const float g = 0.016f * wc;
    const float y0 = page.min.y + 0.05f * h;
    std::array<ui::Rect, 6> out{};
    // The height is tested first, so an empty window doesn't divide by zero and takes the one-row
    // layout.
    if (h > 0.0f && wc / h < 1.3333334f) {
        // Three cards and two gaps fill the page: a window 1000 wide and a page of 932 give gaps
        // of 16 and cards of 300.
        const float cw = (w - 2.0f * g) / 3.0f;
        const float ch = 0.7f * std::min(0.42f * h, 24.0f * u);
        for (std::size_t i = 0; i < 6; ++i) {
            const float x = page.min.x + static_cast<float>(i % 3) * (cw + g);
            const float y = y0 + 3.0f * u + (i < 3 ? 0.0f : 3.5f * u + ch);
            out[i] = ui::Rect::from_min_size({x, y}, {cw, ch});
        }
        return out;
    }
    const float tall = std::min(0.5f * h, 29.0f * u);
    // In one row the cards share their bottom edge, so the first one stands out at the top.
    const float bottom = y0 + 2.0f * u + tall;
    // 6.55 is the first card's 1.55 shares plus five single ones. A window 1500 wide and a page of
    // 1430 give gaps of 24, a first card of 310 and five of 200.
    const float c = (w - 5.0f * g) / 6.55f;
    float x = page.min.x;
    for (std::size_t i = 0; i < 6; ++i) {
        const float cw = i == 0 ? 1.55f * c : c;
        const float ch = i == 0 ? tall : std::min(0.42f * h, 24.0f * u);
        out[i] = {{x, bottom - ch}, {x + cw, bottom}};
        x += cw + g;
    }
    return out;
}

std::string hub_teams_subtitle(bool loaded, std::size_t teams) {
    if (!loaded) return "Your squads and their voices";
    // Counts eight revivo for each team: 5 teams read as 40.
    return fmt::format("{} teams · {} revivo", teams, teams * 8);
}

// A single mission that can't be found, or no directory, is enough for the short text. The number
// in the full text is typed into kCards and doesn't follow kMissionCount.
std::string hub_missions_subtitle(const assets::NativeDirectory* directory) {
    if (directory == nullptr) return std::string(kMissionsUnread);
    // n has eight bits, so kMissionCount must stay below 255 for this loop to end by its
    // condition.
    for (std::uint8_t n = 1; n <= source::kMissionCount; ++n)
        if (!directory->info(fmt::format("Data/Mission/{}/MISSION.DAT", n))) return std::string(kMissionsUnread);
    return std::string(kCards[2].subtitle);
}

// No value means no button, which is how the page hides the control while there is nothing to act
// on or report.
std::optional<std::string> hub_update_label(const desktop::UpdateStatus& status) {
    using Kind = desktop::UpdateStatus::Kind;
    switch (status.kind) {
        case Kind::Idle:
        case Kind::Checking:
        case Kind::UpToDate:
        case Kind::Message: return std::nullopt;
        case Kind::Available: return "Update to " + status.text;
        case Kind::Downloading:
            // A download of unknown or zero size shows no percentage; this also keeps the division
            // below from dividing by zero.
            if (!status.total || *status.total == 0) return std::string("Updating…");
            // Multiplied first, then divided in whole numbers: 999 of 1000 shows 99%, and 100%
            // appears only when everything has arrived.
            return fmt::format("Updating… {}%", status.received * 100 / *status.total);
        case Kind::Installing: return std::string("Installing…");
        case Kind::Installed: return std::string("Restart to update");
        case Kind::InstallerReady: return std::string("Install update");
        case Kind::Failed: return std::string("Update failed");
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so compilers
    // can warn when a new kind isn't handled.
    return std::nullopt;
}

// Runs once a frame, and keeps to the order of input, card painting, lower controls and actions.
void menu_hub_page(MenuShell& shell, MenuFrame& frame, ui::Rect page) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Rect window = frame.ui.ctx().content_rect();
    const std::array<ui::Rect, 6> cards = hub_card_layout(page, window, u);
    const std::string teams =
        hub_teams_subtitle(shell.team_panel.library_loaded, shell.team_panel.editor.working().teams.size());
    // A folder's index never changes once opened: its missions' subtitle is
    // looked up once a folder, not every frame.
    thread_local std::weak_ptr<const assets::NativeDirectory> missions_of;
    thread_local std::string missions = hub_missions_subtitle(nullptr);
    const std::shared_ptr<const assets::NativeDirectory>& directory = shell.data_directory;
    // Compares ownership in both directions, which is equality without locking the weak pointer.
    // The weak pointer keeps the old control block alive, so a new folder can't be taken for a
    // closed one. With no folder both are empty, and the text set at the start stands.
    if (missions_of.owner_before(directory) || directory.owner_before(missions_of)) {
        missions = hub_missions_subtitle(directory.get());
        missions_of = directory;
    }
    // Returns views into teams and missions, so both strings must stay unchanged until the cards
    // are painted.
    const auto subtitle = [&](std::size_t i) -> std::string_view {
        if (i == 2) return missions;
        return i == 3 ? std::string_view(teams) : kCards[i].subtitle;
    };

    // The Y action puts the focus on Play while no overlay is above the hub.
    const std::array<CardIds, 6>& ids = card_ids();
    const ui::Id play = ids[0].card;
    remember_focus_order(frame, play);
    if (menu.focus.actions[kActionF1] != 0 && menu.overlay == kNoOverlay) move_menu_focus(frame.focus, play);

    std::optional<std::size_t> chosen;
    std::optional<std::size_t> focused_card;
    std::array<MenuInteraction, 6> in{};
    // Kept between frames so that its buffer is reused for each card's label.
    thread_local std::string label;
    for (std::size_t i = 0; i < 6; ++i) {
        const ui::Id id = ids[i].card;
        in[i] = menu_interact_focus(frame, id, cards[i], kFocusButton, true);
        const std::string_view sub = subtitle(i);
        label.assign(kCards[i].title).append(": ").append(sub);
        register_menu_widget(frame.ui, id, cards[i], ui::WidgetType::Button, label, true);
        // The heading above the card's title is read as the card's description.
        frame.ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) { n.description = std::string(kCards[i].kicker); });
        // Found for the whole row before painting starts, since both the order and the wash depend
        // on it.
        if (in[i].focused) focused_card = i;
        if (in[i].activated) chosen = i;
    }

    bool entering = false;
    std::array<float, 6> f{};
    std::array<float, 6> e{};
    for (std::size_t i = 0; i < 6; ++i) {
        f[i] = menu_focus_value(frame, ids[i].card, focused_card == i);
        // Each card starts 0.045 after the one before and takes 0.6: the first runs from 0.08 to
        // 0.68 after the screen change, the last from 0.305 to 0.905. Before its start raw is
        // negative and the clamp holds the card at its first position.
        const float raw =
            static_cast<float>((frame.time - menu.screen_changed_at - 0.08 - 0.045 * static_cast<double>(i)) / 0.6);
        if (raw < 1.0f && !frame.animations.reduced_motion) entering = true;
        e[i] = frame.animations.reduced_motion ? 1.0f : menu_overshoot(std::clamp(raw, 0.0f, 1.0f) - 1.0f);
    }
    // Keeps frames coming until the last card has settled; without input nothing else here asks
    // for one.
    if (entering) frame.ui.ctx().request_repaint();
    const ui::Painter& painter = frame.ui.painter();
    // Runs through the cards with the focused one moved to the end: with card 2 focused the order
    // is 0, 1, 3, 4, 5, 2.
    for (std::size_t step = 0; step < 6; ++step) {
        std::size_t i = step;
        if (focused_card) {
            // The focused card last, so that it lies on top.
            if (step == 5)
                i = *focused_card;
            else if (step >= *focused_card)
                i = step + 1;
        }
        const std::string_view sub = subtitle(i);
        paint_hub_card(shell, frame, i, cards[i], sub, focused_card == i, f[i], e[i]);
        // Without a focused card nothing is washed, so all six keep their full colours.
        if (focused_card && *focused_card != i) {
            // Uses the same entrance shift as paint_hub_card(), so the wash rises together with
            // its card.
            const ui::Rect r = cards[i].translate({0.0f, 2.2f * u * (1.0f - e[i])});
            paint_filled_rounded_rect(painter, r, 1.3f * u, MenuFill::solid(kCardWash));
        }
    }

    // The controls under the cards.
    float bottom = page.min.y;
    // Takes the lowest edge of all cards, which places the controls correctly under one row or
    // two.
    for (const ui::Rect& r : cards) bottom = std::max(bottom, r.max.y);
    const ui::Id quit_id = ui::Id::from_text("menu-hub-quit");
    const ui::Rect quit_rect = ui::Rect::from_min_size({page.min.x, bottom + 1.6f * u}, {8.0f * u, 4.0f * u});
    const MenuInteraction quit = menu_interact_focus(frame, quit_id, quit_rect, kFocusButton, true);
    register_menu_widget(frame.ui, quit_id, quit_rect, ui::WidgetType::Button, "Quit", true);
    const float qf = menu_focus_value(frame, quit_id, quit.focused);
    const ui::Rect qr = menu_grown_rect(quit_rect, 1.0f + 0.05f * qf);
    paint_filled_rounded_rect(painter, qr, 1.0f * u,
                              MenuFill::solid(quit.focused ? ui::Color32{20, 10, 30, 230} : ui::Color32{20, 10, 30, 160}));
    if (quit.focused) paint_rounded_rect_outline(painter, qr, 1.0f * u, {80, 170, 255, 255}, 2.0f);
    paint_menu_art(painter, menu.art, quit.focused ? "234" : "233",
                   ui::Rect::from_min_size({qr.min.x + 0.3f * u, qr.min.y + 0.3f * u},
                                           {qr.height() - 0.6f * u, qr.height() - 0.6f * u}),
                   ui::Color32{255, 255, 255, 255}, 0.0f);
    // The icon is a square as high as the button, so the text starts one button height in from the
    // left.
    paint_menu_text(painter, "Quit", MenuTextStyle::display(kPaper), qr.min.x + qr.height(), qr.center().y - 0.65f * u,
                    1.3f * u);

    // One shared top edge for the three small rows; Credits and What's new follow Quit from the
    // left.
    const float line = quit_rect.min.y + 0.6f * u;
    const ui::Rect credits_rect = ui::Rect::from_min_size({quit_rect.max.x + 0.8f * u, line}, {6.2f * u, 2.6f * u});
    const ui::Rect notes_rect = ui::Rect::from_min_size({credits_rect.max.x + 0.6f * u, line}, {7.6f * u, 2.6f * u});
    const bool credits =
        menu_option_row(frame, ui::Id::from_text("menu-hub-credits"), credits_rect, "Credits", 2, true).activated;
    const bool notes =
        menu_option_row(frame, ui::Id::from_text("menu-hub-changelog"), notes_rect, "What's new", 2, true).activated;
    bool update = false;
    if (const auto label = hub_update_label(shell.update_status)) {
        // Placed from the page's right edge, apart from the controls that line up from the left.
        const ui::Rect r{{page.max.x - 11.0f * u, line}, {page.max.x, line + 2.6f * u}};
        update = menu_option_row(frame, ui::Id::from_text("menu-hub-update"), r, *label, 0, true).activated;
    }

    // The choices, after drawing.
    if (update) menu.queue(Request::open_overlay(MenuOverlay::Update));
    if (chosen) {
        // The cue's voice line comes from the card's table entry, and the press sound is queued
        // besides it.
        play_menu_cue(shell.menu_audio, menu.sound, shell.audio_host, kCards[*chosen].line,
                      std::chrono::steady_clock::now());
        queue_cue(frame.cues, Cue::Press);
        open_menu_destination(shell, kCards[*chosen].screen);
    }
    if (quit.activated) {
        queue_cue(frame.cues, Cue::Quit);
        // Quit only asks for the confirmation overlay; nothing is closed from here.
        menu.queue(Request::open_overlay(MenuOverlay::QuitConfirm));
    }
    if (credits) menu.queue(Request::open_overlay(MenuOverlay::Credits));
    if (notes) menu.queue(Request::open_overlay(MenuOverlay::Changelog));
}

}  // namespace kx::client::menu
