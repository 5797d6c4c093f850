// The turn actions the match page shows for the selected weapon and the
// rope, with their labels and the actions they still send.
#include "kx/client/match_ui/action_controls.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/runtime/match_hud.hpp"

namespace kx::client::match_ui {
namespace {

namespace rt = hotseat_match::runtime;

// Copies the labels into owned strings, since the list from turn_actions is gone once the loop
// ends.
std::vector<std::string> labels(const rt::MatchHud& hud) {
    std::vector<std::string> out;
    for (const TurnAction& a : turn_actions(hud)) out.emplace_back(a.label);
    return out;
}

// No weapon is told by has_weapon alone; weapon then holds 0, which must not be read as a
// selection. An active kelbo is filled in because "Surrender team" depends on it.
rt::MatchHud hud(std::optional<std::uint8_t> weapon, std::string status = "", std::string fuse = "") {
    rt::MatchHud h;
    h.has_weapon = weapon.has_value();
    h.weapon = weapon.value_or(0);
    h.status_line = std::move(status);
    h.fuse_line = std::move(fuse);
    h.active_kelbo = rt::HudKelboLabel{"Boggy", 1, 100};
    return h;
}

using L = std::vector<std::string>;

TEST(ActionControls, LabelsFollowTheWeaponClassAndTheRope) {
    // Weapon 29 appears with three status lines and gets three different lists, and weapon 5 on an
    // attached rope gets the reel labels too, so the rope's state comes from the status text and
    // not from the weapon number.
    const struct {
        // Printed when the row fails, as the loop below gives no other hint of which case it was.
        const char* what;
        rt::MatchHud hud;
        // The whole list in display order; a missing, extra or reordered label fails the row.
        L shown;
    } cases[] = {
        {"no weapon", hud(std::nullopt),
         {"Aim up", "Aim down", "Change fuse", "Start charge", "Fire", "Skip turn", "Surrender team"}},
        {"a bounce fuse line", hud(5, "", "Fuse 3 s · High bounce"),
         {"Aim up", "Aim down", "Change fuse", "Low bounce", "High bounce", "Start charge", "Fire", "Skip turn",
          "Surrender team"}},
        {"rope selected and attached", hud(29, "Rope attached · left/right swing"),
         {"Reel in", "Reel out", "Skip turn", "Surrender team"}},
        {"rope released", hud(29, "Rope released · Fire to re-attach"),
         {"Aim up", "Aim down", "Re-fire rope", "Skip turn", "Surrender team"}},
        {"rope selected", hud(29), {"Aim up", "Aim down", "Fire rope", "Skip turn", "Surrender team"}},
        {"another weapon on the attached rope", hud(5, "Rope attached · Jump releases"),
         {"Reel in", "Reel out", "Use selected weapon", "Skip turn", "Surrender team"}},
        {"parachute", hud(31), {"Aim up", "Aim down", "Open parachute", "Skip turn", "Surrender team"}},
        {"girder", hud(27), {"Place girder", "Skip turn", "Surrender team"}},
        {"digging", hud(25), {"Aim up", "Aim down", "Dig / stop digging", "Skip turn", "Surrender team"}},
        {"strike", hud(21), {"Call strike", "Skip turn", "Surrender team"}},
        {"placed explosive", hud(17), {"Place explosive", "Skip turn", "Surrender team"}},
        {"dropped explosive", hud(17, "Attached · Fire to drop"), {"Drop explosive", "Skip turn", "Surrender team"}},
        {"dropped grenade", hud(34, "Attached · Fire to drop"),
         {"Aim up", "Aim down", "Change fuse", "Throw grenade", "Skip turn", "Surrender team"}},
        {"animal on the ground", hud(19), {"Deploy / control animal", "Skip turn", "Surrender team"}},
        {"animal flying", hud(35, "Flying · left/right to steer · Fire to release"),
         {"Steer left", "Steer right", "Deploy / control animal", "Skip turn", "Surrender team"}},
        {"direct fire", hud(11), {"Aim up", "Aim down", "Fire", "Skip turn", "Surrender team"}},
        {"the special weapons", hud(48), {"Aim up", "Aim down", "Fire Duzaz Ozudaz", "Skip turn", "Surrender team"}},
        {"33", hud(33),
         {"Aim up", "Aim down", "Change fuse", "Charge / detonate Zorud Evirod", "Fire", "Skip turn",
          "Surrender team"}},
    };
    for (const auto& c : cases) EXPECT_EQ(labels(c.hud), c.shown) << c.what;

    // Without an active kelbo the list must end one entry earlier, at "Skip turn".
    rt::MatchHud none = hud(std::nullopt);
    none.active_kelbo.reset();
    EXPECT_EQ(labels(none).back(), "Skip turn");
}

TEST(ActionControls, ARelabelledEntrySendsItsOwnAction) {
    // The bare words "Rope attached" are enough here, without the hint that follows them in the
    // table above. Reeling is only a new label: the entries still send the aim actions.
    const auto reel = turn_actions(hud(29, "Rope attached"));
    EXPECT_EQ(reel[0].action, rt::HotseatAction(rt::action::AimUp{}));
    EXPECT_EQ(reel[1].action, rt::HotseatAction(rt::action::AimDown{}));
    const auto use = turn_actions(hud(5, "Rope attached"));
    EXPECT_EQ(use[2].label, "Use selected weapon");
    // The entry at index 2 is compared by its tag, which differs from the tag 9 expected of "Fire"
    // below.
    EXPECT_EQ(rt::action_tag(use[2].action), 8);
    const auto bounce = turn_actions(hud(5, "", "Low bounce"));
    // A fuse line that mentions a bounce inserts two entries after "Change fuse", so low is at
    // index 3, high at 4, "Start charge" at 5 and "Fire" at 6. The current setting, low here, does
    // not hide its own button.
    EXPECT_EQ(bounce[3].action, rt::HotseatAction(rt::action::Bounce{0}));
    EXPECT_EQ(bounce[4].action, rt::HotseatAction(rt::action::Bounce{1}));
    EXPECT_EQ(rt::action_tag(bounce[6].action), 9);  // "Fire"
}

}  // namespace
}  // namespace kx::client::match_ui
