// The Host Setup view, headless over the fallback layout: the tabs it owns,
// the waiting message and empty preview before a Setup, the default
// messages for refused schemes, the weapon list with an out-of-range stored
// row, setting values and their changed marks, the landscape's names and
// descriptions, the Network rows, and the cue precedence of the two weapon
// lists; and the revivo text.
#include "kx/client/multiplayer_pages/joiner_view/host_setup_view.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/host_setup_list.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/testkit/wepfile.hpp"

#include "view_rig.hpp"

namespace kx::client::multiplayer_pages::joiner_view {
namespace {

using testing::sample_setup;
using testing::shared;
using testing::ViewRig;

std::vector<std::uint8_t> option_bytes(std::size_t words) {
    std::vector<std::uint8_t> bytes{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
    bytes.resize(7 + 4 * words, 0);
    return bytes;
}

std::uint8_t word_of(std::uint16_t input) { return formats::weapon_scheme::weapon_control(input)->word; }

TEST(HostSetupView, TabsBelowTwoAreNotItsOwnAndTheOthersWaitForTheSetup) {
    for (std::uint8_t tab : {0, 1}) {
        ViewRig r;
        r.tab = tab;
        r.frame();
        EXPECT_FALSE(r.drawn);
        EXPECT_EQ(r.described(kWaitingForSetupText), nullptr);
        EXPECT_TRUE(r.checks.empty());
    }
    for (std::uint8_t tab : {2, 3, 4, 5}) {
        ViewRig r;
        r.tab = tab;
        r.frame();
        EXPECT_TRUE(r.drawn);
        EXPECT_NE(r.described(kWaitingForSetupText), nullptr) << int(tab);
        // Only the Landscape tab shows the empty preview box, and asks for no check.
        EXPECT_EQ(r.node("Host landscape preview") != nullptr, tab == kLandscapeTab) << int(tab);
        EXPECT_TRUE(r.checks.empty());
    }
}

TEST(HostSetupView, RefusedSchemesShowTheDefaultMessages) {
    // Options: a length other than 131 or 135, or no "OPTFILE".
    std::vector<std::uint8_t> unsigned_options = option_bytes(32);
    unsigned_options[6] = 'X';
    for (const std::vector<std::uint8_t>& bytes : {option_bytes(30), option_bytes(33), unsigned_options}) {
        ViewRig r;
        auto setup = sample_setup();
        setup.option_scheme = bytes;
        r.cache.setup = shared(setup);
        r.frame();
        EXPECT_NE(r.described(kDefaultOptionsText), nullptr) << bytes.size();
    }
    // Weapons: 5343 or 5345 bytes, or bytes 16 to 23 not "WEPFILE" and a zero.
    const std::vector<std::uint8_t> good = testkit::wepfile({});
    std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1), longer = good, unsigned_weapons = good,
                                                                     no_zero = good;
    longer.push_back(0);
    unsigned_weapons[16] = 'X';
    no_zero[23] = 'X';
    for (const std::vector<std::uint8_t>& bytes : {shorter, longer, unsigned_weapons, no_zero}) {
        ViewRig r;
        r.tab = kWeaponsTab;
        auto setup = sample_setup();
        setup.weapon_scheme = bytes;
        r.cache.setup = shared(setup);
        r.frame();
        EXPECT_NE(r.described(kDefaultWeaponsText), nullptr);
        EXPECT_EQ(r.node("Host weapons"), nullptr);
    }
    ViewRig fine;
    fine.tab = kWeaponsTab;
    auto setup = sample_setup();
    setup.weapon_scheme = good;
    fine.cache.setup = shared(setup);
    fine.frame();
    EXPECT_EQ(fine.described(kDefaultWeaponsText), nullptr);
    EXPECT_EQ(fine.rows("Host weapons").size(), 38u);
}

TEST(HostSetupView, AStoredRowPastTheLastShowsRow37UntilARowIsChosen) {
    ViewRig r;
    r.tab = kWeaponsTab;
    auto setup = sample_setup();
    setup.weapon_scheme = testkit::wepfile({});
    r.cache.setup = shared(setup);
    r.weapon_row = 40;
    r.frame();
    const std::string last = formats::weapon_row_name(37);
    ASSERT_NE(r.node(last + " settings"), nullptr);
    EXPECT_EQ(r.weapon_row, 40u);
    const ui::AccessNode* selected = nullptr;
    for (const auto& [id, n] : r.out.accessibility_update->nodes)
        if (n.role == ui::Role::ListOption && n.selected == true) selected = &n;
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->label, last);
    // Choosing the first row stores it and retitles the settings.
    const std::string first = formats::weapon_row_name(0);
    // Scroll is at the top: the first row is in view.
    const ui::AccessNode* first_row = nullptr;
    for (const auto& [id, n] : r.out.accessibility_update->nodes)
        if (n.role == ui::Role::ListOption && n.label == first) first_row = &n;
    ASSERT_NE(first_row, nullptr);
    r.frame(ViewRig::click(r.centre_of(*first_row)));
    EXPECT_EQ(r.weapon_row, 0u);
    r.frame();
    EXPECT_NE(r.node(first + " settings"), nullptr);
}

TEST(HostSetupView, SettingValuesForOnOffAndOtherControls) {
    testkit::WepFile scheme;
    scheme.rows[0][word_of(5016)] = 2;   // an on/off control
    scheme.rows[0][word_of(5071)] = -1;  // the other on/off control
    scheme.rows[0][word_of(5001)] = -1;  // a numeric one
    ViewRig r;
    r.tab = kWeaponsTab;
    auto setup = sample_setup();
    setup.weapon_scheme = testkit::wepfile(scheme);
    r.cache.setup = shared(setup);
    r.frame();
    const std::vector<std::string> rows = r.rows(formats::weapon_row_name(0) + " settings");
    ASSERT_EQ(rows.size(), 34u);
    const auto has = [&](const std::string& text) { return std::ranges::find(rows, text) != rows.end(); };
    EXPECT_TRUE(has(fmt::format("Unidentified control (word {}): 0x00000002", word_of(5016))));
    EXPECT_TRUE(has(fmt::format("Unidentified control (word {}): 0xffffffff", word_of(5071))));
    EXPECT_EQ(std::ranges::count_if(rows, [](const std::string& t) { return t.ends_with(": -1"); }), 1);
    EXPECT_TRUE(std::ranges::none_of(rows, [](const std::string& t) { return t.ends_with("(changed)"); }));
}

TEST(HostSetupView, DefaultWeaponsBecomingCustomMarkEveryRowAndSetting) {
    ViewRig r;
    r.tab = kWeaponsTab;
    auto before = sample_setup();
    auto now = before;
    now.weapon_scheme = testkit::wepfile({});
    r.cache.previous_setup = shared(before);
    r.cache.setup = shared(now);
    r.weapon_row = 5;
    r.frame();
    for (const std::string& t : r.rows("Host weapons")) EXPECT_TRUE(t.ends_with(" (changed)")) << t;
    const auto settings = r.rows(formats::weapon_row_name(5) + " settings");
    ASSERT_FALSE(settings.empty());
    for (const std::string& t : settings) EXPECT_TRUE(t.ends_with(" (changed)")) << t;
    // Against a previous custom scheme only the word that differs is marked.
    testkit::WepFile changed;
    changed.rows[5][word_of(5001)] = 3;
    auto custom = before;
    custom.weapon_scheme = testkit::wepfile({});
    auto later = before;
    later.weapon_scheme = testkit::wepfile(changed);
    r.cache.previous_setup = shared(custom);
    r.cache.setup = shared(later);
    r.frame();
    const auto weapons = r.rows("Host weapons");
    EXPECT_EQ(std::ranges::count_if(weapons, [](const std::string& t) { return t.ends_with(" (changed)"); }), 1);
    EXPECT_EQ(weapons[5], formats::weapon_row_name(5) + " (changed)");
    const auto marked = r.rows(formats::weapon_row_name(5) + " settings");
    EXPECT_EQ(std::ranges::count_if(marked, [](const std::string& t) { return t.ends_with(" (changed)"); }), 1);
}

TEST(HostSetupView, LandscapeNamesDescriptionsAndTheirChange) {
    network_lobby::TerrainRecipe recipe;
    recipe.settings.theme = "Themes/Forest";
    recipe.settings.water = "Water\\Lagoon";
    recipe.settings.shape = 7;
    recipe.settings.cavern = true;
    struct Case {
        std::string path;
        std::optional<network_lobby::TerrainRecipe> recipe;
        bool drawn;
        std::string row;
        std::optional<std::string> description;
    };
    const std::vector<Case> cases{
        {"Landscapes/Hill.lnd", std::nullopt, false, "Landscape: Hill.lnd", std::nullopt},
        {"Landscapes\\Old\\Ridge.lnd", std::nullopt, false, "Landscape: Ridge.lnd", std::nullopt},
        {"UserTerrain/Selected.lnd", std::nullopt, false, "Landscape: Selected.lnd", std::nullopt},
        {"UserTerrain/Selected.lnd", recipe, false, "Landscape: Terrain editor landscape",
         "Generated in the terrain editor: cavern landscape, shape 7, with the Forest theme and Lagoon water."},
        {"UserTerrain/Selected.lnd", recipe, true, "Landscape: Terrain editor landscape",
         "Drawn in the terrain editor with the Forest theme and Lagoon water."},
    };
    for (const Case& c : cases) {
        ViewRig r;
        r.tab = kLandscapeTab;
        auto setup = sample_setup(c.path);
        setup.terrain_recipe = c.recipe;
        if (setup.terrain_recipe && c.drawn) setup.terrain_recipe->drawing.assign(16, 1);
        r.cache.setup = shared(setup);
        r.frame();
        EXPECT_NE(r.described(c.row), nullptr) << c.row;
        const ui::AccessNode* description = r.node("Landscape description");
        EXPECT_EQ(description ? description->value : std::nullopt, c.description) << c.path;
        EXPECT_NE(r.node("Host landscape preview"), nullptr);
        EXPECT_EQ(r.checks.size(), 1u);
    }
    // A changed recipe field marks the row and the description.
    ViewRig r;
    r.tab = kLandscapeTab;
    auto before = sample_setup("UserTerrain/Selected.lnd");
    before.terrain_recipe = recipe;
    auto now = before;
    now.terrain_recipe->settings.shape = 8;
    r.cache.previous_setup = shared(before);
    r.cache.setup = shared(now);
    r.frame();
    EXPECT_NE(r.described("Landscape: Terrain editor landscape (changed)"), nullptr);
    EXPECT_EQ(r.node("Landscape description")->description, "changed");
    // The same landscape again is not marked.
    r.cache.previous_setup = shared(now);
    r.frame();
    EXPECT_NE(r.described("Landscape: Terrain editor landscape"), nullptr);
    EXPECT_EQ(r.node("Landscape description")->description, std::nullopt);
}

TEST(HostSetupView, NetworkRowsAndTheirChangedRules) {
    ViewRig r;
    r.tab = kNetworkTab;
    auto setup = sample_setup();
    setup.options.revivo_per_team = {4, 4, 0, 0, 0, 0};
    r.cache.setup = shared(setup);
    r.cache.settings = game_lobby::AnnouncedRoomSettings{true, true, 2, 3, 9};
    r.frame();
    EXPECT_EQ(r.rows("Host network settings"),
              (std::vector<std::string>{"Teams Allowed: Not shared by this host", "Teams Per Player: 2",
                                        "Revivo Per Team: 4", "Victories Required: 3", "Password: On"}));
    // The host changed teams per player and its revivo; the door changes nothing shown.
    auto before = setup;
    before.options.revivo_per_team = {3, 4, 0, 0, 0, 0};
    r.cache.previous_setup = shared(before);
    r.cache.previous_settings = game_lobby::PreviousRoomSettings{false, true, 1, 3};
    r.frame();
    EXPECT_EQ(r.rows("Host network settings"),
              (std::vector<std::string>{"Teams Allowed: Not shared by this host", "Teams Per Player: 2 (changed)",
                                        "Revivo Per Team: 4 (changed)", "Victories Required: 3", "Password: On"}));
}

TEST(HostSetupView, TheWeaponListsCueWinsOverTheSettingsListsCue) {
    ViewRig r;
    r.tab = kWeaponsTab;
    auto setup = sample_setup();
    setup.weapon_scheme = testkit::wepfile({});
    r.cache.setup = shared(setup);
    r.frame();
    const auto settings_row = [&]() -> const ui::AccessNode* {
        for (const auto& [id, n] : r.out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption && n.description &&
                n.description->starts_with(std::string(fmt::format("Unidentified control (word {})", word_of(5016)))))
                return &n;
        return nullptr;
    };
    // A press of a setting alone asks for its cue; the same press soon after is a repeated one.
    ASSERT_NE(settings_row(), nullptr);
    const ui::Pos2 at = r.centre_of(*settings_row());
    r.frame(ViewRig::click(at));
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{frontend::kHostListPress}));
    // Now the weapon list holds the focus and moves with the keyboard in the
    // frame that repeats the setting's press: only the weapon list's cue plays.
    r.ctx.set_focus(*r.node_id(formats::weapon_row_name(0)));
    r.cues.clear();
    std::vector<ui::Event> events = ViewRig::click(at);
    events.push_back(ui::Event::key(ui::Key::ArrowDown, true));
    r.frame(events, 0.1);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{frontend::kHostListPress}));
    EXPECT_EQ(r.weapon_row, 1u);
    // Without the weapon list's move, the repeated press is heard.
    r.cues.clear();
    r.frame(ViewRig::click(at), 0.1);
    r.frame(ViewRig::click(at), 0.1);
    EXPECT_EQ(r.cues.back(), frontend::kHostListRepeatedPress);
}

TEST(RevivoPerTeamText, SharedMixedAndNone) {
    struct Case {
        std::array<std::uint8_t, 6> counts;
        std::string_view text;
    };
    for (const Case& c : {Case{{4, 4, 0, 0, 0, 0}, "4"}, Case{{3, 4, 0, 0, 0, 0}, "Mixed"},
                          Case{{0, 0, 0, 0, 0, 0}, "—"}, Case{{0, 0, 0, 0, 0, 2}, "2"}}) {
        auto setup = sample_setup();
        setup.options.revivo_per_team = c.counts;
        EXPECT_EQ(revivo_per_team_text(setup), c.text);
    }
}

}  // namespace
}  // namespace kx::client::multiplayer_pages::joiner_view
