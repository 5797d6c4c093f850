// The player group as the hub draws it: the name's label, its cleaning as
// it is typed or pasted and saved at once, and the nation's field and list.
#include "kx/client/multiplayer_pages/player_panel.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/ui/paint/texture.hpp"

#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::HubRig;

std::size_t saves(const HubRig& r) {
    return static_cast<std::size_t>(std::count_if(r.calls.begin(), r.calls.end(),
                                                  [](const std::string& c) { return c.starts_with("save_settings"); }));
}

TEST(PlayerPanel, TheNameLabelAsksForANameUntilOneIsTyped) {
    HubRig r;
    r.frame();
    EXPECT_NE(r.node("Player name (needed to play)"), nullptr);
    r.type_into("Player name", "A");
    EXPECT_EQ(r.settings.name, "A");
    EXPECT_EQ(r.node("Player name (needed to play)"), nullptr);
    // The visible label and the field's name are both "Player name".
    EXPECT_NE(r.node("Player name"), nullptr);
}

TEST(PlayerPanel, TypedAndPastedNamesAreCleanedAndSavedAtOnce) {
    struct Case {
        const char* what;
        std::string input;
        bool paste;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"a space becomes a full stop", "Ada Lovelace", false, "Ada.Lovelace"},
        {"pasted controls are dropped", "Ada\tLove\nlace", true, "AdaLovelace"},
        {"a long paste keeps 16 characters", "abcdefghijklmnopqrst", true, "abcdefghijklmnop"},
        {"the cap counts characters, not bytes", "ÄÖÜäöüßÉÈÊËÀÂÎÏÔ", true, "ÄÖÜäöüßÉÈÊËÀÂÎÏÔ"},
    };
    for (const Case& c : cases) {
        HubRig r;
        r.frame();
        r.type_into("Player name", c.input, c.paste);
        EXPECT_EQ(r.settings.name, c.stored) << c.what;
        ASSERT_FALSE(r.calls.empty()) << c.what;
        EXPECT_EQ(r.calls.back(), "save_settings:" + c.stored) << c.what;
    }
}

TEST(PlayerPanel, TheLocalAddressIsLookedUpOnce) {
    HubRig r;
    r.frame();
    ASSERT_EQ(r.local_address, "127.0.1.20");
    EXPECT_NE(r.node("Your IP address: 127.0.1.20"), nullptr);
    r.local_address = "127.0.0.9";
    r.frame();
    EXPECT_EQ(r.local_address, "127.0.0.9");
}

struct FlagRig : HubRig {
    FlagRig() {
        // Flags of 44 × 36 in one bitmap, nations 0 to 51.
        for (std::uint16_t k = 0; k < 52; ++k)
            panel.lists.c.push_back({394, static_cast<std::uint16_t>(44 * k), 44, 36, 2288});
        panel.menu_images.emplace(394, ctx.add_named_texture("flags", ui::ColorImage({2288, 36}, {}), {}));
    }
};

TEST(PlayerPanel, NationFieldTextAndFlags) {
    FlagRig r;
    EXPECT_FALSE(nation_has_flag(r.panel, 0));
    EXPECT_TRUE(nation_has_flag(r.panel, 1));
    EXPECT_TRUE(nation_has_flag(r.panel, 49));
    EXPECT_FALSE(nation_has_flag(r.panel, 50));  // the panel has the cell, the game has no such nation
    EXPECT_EQ(nation_text(0), "\u2014");
    EXPECT_EQ(nation_text(50), "50");
    r.frame();
    EXPECT_NE(r.node("Nation \u2014"), nullptr);
    r.settings.nation = 50;
    r.frame();
    EXPECT_NE(r.node("Nation 50"), nullptr);
    EXPECT_EQ(saves(r), 0u);
}

TEST(PlayerPanel, ChoosingANationSavesItAndTheCurrentOneSavesNothing) {
    HubRig r;
    r.settings.nation = 3;
    r.frame();
    r.click_on("Nation 3");
    r.frame();
    // The list shows nations 1 to 49, the current one selected.
    ASSERT_NE(r.node("Nation 49"), nullptr);
    EXPECT_EQ(r.node("Nation 50"), nullptr);
    r.click_on("Nation 3");
    r.frames(2);
    EXPECT_EQ(r.settings.nation, 3);
    EXPECT_EQ(saves(r), 0u);
    r.click_on("Nation 3");
    r.frame();
    r.click_on("Nation 7");
    r.frames(2);
    EXPECT_EQ(r.settings.nation, 7);
    EXPECT_EQ(saves(r), 1u);
    EXPECT_NE(r.node("Nation 7"), nullptr);
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
