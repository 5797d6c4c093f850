// The action controls: which turn actions show for the selected weapon and
// the rope, under which label, and the sending of each.
#include "kx/client/match_ui/action_controls.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::match_ui {

namespace {

namespace action = hotseat_match::runtime::action;
using hotseat_match::runtime::HotseatAction;
using hotseat_match::runtime::MatchHud;

// Names a row independently of its text, because relabel() can give the same row a different label
// for each weapon; shown() and relabel() compare this value and not the label.
enum class Entry : std::uint8_t { AimUp, AimDown, ChangeFuse, LowBounce, HighBounce, StartCharge, Fire, Skip, Surrender };

struct Row {
    Entry entry;
    // The default text, used when relabel() finds nothing more specific for the situation.
    std::string_view label;
    HotseatAction action;
};

// Built once, on the first call. The order of the rows is the order in which turn_actions() lists
// the actions, so moving a row moves its button.
const std::array<Row, 9>& table() {
    static const std::array<Row, 9> rows{{
        {Entry::AimUp, "Aim up", action::AimUp{}},
        {Entry::AimDown, "Aim down", action::AimDown{}},
        {Entry::ChangeFuse, "Change fuse", action::ChangeFuse{}},
        {Entry::LowBounce, "Low bounce", action::Bounce{0}},
        {Entry::HighBounce, "High bounce", action::Bounce{1}},
        {Entry::StartCharge, "Start charge", action::Fire{}},  // code 8: the charge starts on the press
        {Entry::Fire, "Fire", action::Prefire{}},              // code 9: the release fires
        {Entry::Skip, "Skip turn", action::SkipTurn{}},
        {Entry::Surrender, "Surrender team", action::SurrenderTeam{}},
    }};
    return rows;
}

bool among(std::uint8_t n, std::initializer_list<std::uint8_t> set) {
    return std::find(set.begin(), set.end(), n) != set.end();
}
// Both ends count: within(n, 21, 24) accepts 21, 22, 23 and 24.
bool within(std::uint8_t n, std::uint8_t low, std::uint8_t high) { return n >= low && n <= high; }

// The weapon classes of the selected weapon and the rope's state.
struct Situation {
    // Stays 0 when no weapon is selected. No class list holds 0, so the class flags then stay
    // false too.
    std::uint8_t n = 0;
    bool strike = false, animal = false, placed = false, droppable = false, mobility = false, digging = false,
         direct = false, special = false, rope = false;
    bool attached = false, released = false, flying = false;

    // The rope and flight flags are read from the wording of the HUD's status line, so a change to
    // that wording must be matched here. They are set before the weapon check, since they hold
    // without a selected weapon as well.
    explicit Situation(const MatchHud& hud) {
        const std::string& s = hud.status_line;
        attached = s.starts_with("Rope attached");
        released = s.starts_with("Rope released");
        flying = s.starts_with("Flying");
        if (!hud.has_weapon) return;
        n = hud.weapon;
        strike = within(n, 21, 24) || among(n, {36, 39, 40, 44});
        animal = among(n, {19, 20, 35}) || within(n, 41, 43);
        placed = among(n, {17, 18, 38});
        droppable = among(n, {17, 18, 34, 38}) && s.starts_with("Attached \u00b7");
        mobility = within(n, 30, 32);
        digging = within(n, 25, 27);
        direct = within(n, 9, 16) || n == 28;
        special = n == 47 || n == 48;
        rope = n == 29;
    }
};

// Each test can only hide an entry; one that passes them all is shown. Skip turn meets no test and
// therefore shows in every situation.
bool shown(Entry e, const Situation& w, const MatchHud& hud) {
    // The bounce pair appears only while the fuse line ends in one of the two bounce texts,
    // another place where HUD wording decides what is offered.
    const bool bounce_line = hud.fuse_line.ends_with("Low bounce") || hud.fuse_line.ends_with("High bounce");
    if ((e == Entry::LowBounce || e == Entry::HighBounce) && !bounce_line) return false;
    if (e == Entry::Surrender && !hud.active_kelbo) return false;
    // Change fuse and Fire go together: a weapon of one of these classes hides both, and so do the
    // selected rope and a rope that is attached or released.
    if (e == Entry::ChangeFuse || e == Entry::Fire) {
        if (w.strike || w.animal || w.placed || w.mobility || w.digging || w.direct || w.special) return false;
        if (w.rope || w.attached || w.released) return false;
    }
    // This matters for weapon 34, the one droppable weapon that is not also placed and so gets
    // past the class test above.
    if (e == Entry::Fire && w.droppable) return false;
    // Hidden only when the rope itself is selected. With another weapon selected on an attached
    // rope the entry stays, and relabel() calls it "Use selected weapon".
    if (e == Entry::StartCharge && w.rope && w.attached) return false;
    const bool aim = e == Entry::AimUp || e == Entry::AimDown;
    // On an attached rope the aim entries stay for any weapon, because there they reel in and out.
    // Of the digging weapons, 25 keeps its aim entries and 26 and 27 lose them.
    if (aim && !w.attached && (w.strike || w.placed || w.n == 26 || w.n == 27)) return false;
    if (aim && w.animal && !(w.attached || w.flying)) return false;
    return true;
}

// The first match wins, so the order of the tests sets the priority. The views returned point at
// string literals and stay valid after the call.
std::string_view relabel(const Row& row, const Situation& w) {
    const Entry e = row.entry;
    const bool aim = e == Entry::AimUp || e == Entry::AimDown;
    const bool charge = e == Entry::StartCharge;
    if (w.attached && aim) return e == Entry::AimUp ? "Reel in" : "Reel out";
    if (!charge) {
        if (w.flying && aim) return e == Entry::AimUp ? "Steer left" : "Steer right";
        return row.label;
    }
    // Tested before the selected rope, so a released rope reads "Re-fire rope" whether or not the
    // rope is still the selected weapon.
    if (w.released) return "Re-fire rope";
    if (w.rope) return "Fire rope";
    if (w.attached) return "Use selected weapon";
    if (w.strike) return "Call strike";
    if (w.droppable) return w.placed ? "Drop explosive" : "Throw grenade";
    if (w.placed) return "Place explosive";
    if (w.mobility) return w.n == 30 ? "Use bungee" : w.n == 31 ? "Open parachute" : "Teleport to target";
    if (w.n == 47) return "Activate Nuclear Bomb";
    if (w.n == 48) return "Fire Duzaz Ozudaz";
    if (w.animal) return "Deploy / control animal";
    if (w.direct) return "Fire";
    if (w.digging) return w.n == 27 ? "Place girder" : "Dig / stop digging";
    if (w.n == 33) return "Charge / detonate Zorud Evirod";
    return row.label;
}

}  // namespace

// Depends on the HUD alone, so it can be called anew each frame. The classes are worked out once
// and shared by all rows.
std::vector<TurnAction> turn_actions(const MatchHud& hud) {
    const Situation w(hud);
    std::vector<TurnAction> out;
    out.reserve(table().size());
    for (const Row& row : table())
        if (shown(row.entry, w, hud)) out.push_back({relabel(row, w), row.action});
    return out;
}

// Does nothing when the page is not live or there is no runtime, so callers may pass on a click
// without checking first.
void send_hud_action(MatchPageView& view, const HotseatAction& action, bool live) {
    const std::optional<MatchSlot> match = live ? view.match() : std::nullopt;
    if (!match || !match->runtime) return;
    auto applied = match->runtime->hud_action(action);
    // A success clears the message of an earlier failure; a failure leaves its text for the page
    // to show as the action status.
    match->page.action_status = applied ? std::string() : std::move(applied.error());
    view.controls.services->play_music_track(view.controls_shell());
}

void draw_action_controls(MatchPageView& view, ui::Ui& ui, const MatchHud& hud, bool live) {
    const std::optional<MatchSlot> match = view.match();
    desktop::HotseatRuntime* runtime = match ? match->runtime : nullptr;
    // The compact palette is left out under the classic setting. A pick from it goes through
    // send_hud_action() like a button press, so the live check covers it too.
    if (!view.controls.applied.classic && runtime != nullptr) {
        if (auto picked = view.controls.services->compact_weapon_palette(view.controls_shell(), ui, hud, 65536))
            send_hud_action(view, *picked, live);
    }
    ui::UiOptions group;
    // Only the row is disabled by a pause. The Pause / Resume button is drawn on the parent below,
    // which keeps it usable for resuming.
    group.disabled = hud.paused;
    group.layout = ui::UiLayout{false, true};
    ui::Ui row = ui.new_child(group);
    {
        const bool manual = runtime != nullptr && runtime->manual_kelbo_selection_available();
        const bool was = row.enabled();
        // The row's enabled state is changed for this one button and put back right after, so the
        // turn actions keep the row's own state. The "and" with the old state keeps a paused row
        // disabled even when manual selection is available.
        row.set_enabled(was && manual);
        const bool clicked = focus_visible_button(row, "Select next kelbo").clicked;
        row.set_enabled(was);
        if (clicked && manual) send_hud_action(view, action::ManualSelection{}, live);
    }
    for (const TurnAction& entry : turn_actions(hud))
        if (focus_visible_button(row, entry.label).clicked) send_hud_action(view, entry.action, live);
    // Moves the parent's cursor below the row, so that the pause button does not land on top of
    // it.
    ui.reserve({row.min_rect().width(), row.min_rect().max.y - ui.cursor().y});
    const bool paused = hud.paused;
    // The button carries the state wanted next: 1 pauses a running match, 0 resumes a paused one.
    if (focus_visible_button(ui, paused ? "Resume" : "Pause").clicked)
        send_hud_action(view, action::Pause{static_cast<std::uint8_t>(paused ? 0 : 1)}, live);
}

}  // namespace kx::client::match_ui
