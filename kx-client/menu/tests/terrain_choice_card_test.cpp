// The terrain chooser's card through whole headless frames (u = 10): the
// picture letterboxed or pillarboxed in its frame, the veil and the badge
// together, a disabled card that cannot be chosen, and its spoken name.
#include "kx/client/menu/terrain_choice_card.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/accessibility.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using testing::texts_of;

// The card is drawn under this id, and its accessibility node is looked up by the same one.
const ui::Id kCard = ui::Id::from_text("terrain-card");
// 208 wide and 160 tall; the click in the last test has to land inside it.
constexpr ui::Rect kRect{{100, 100}, {308, 260}};

// Compares whole texts, so a longer text that merely contains the wanted one does not count.
bool shows(const ui::FrameOutput& out, std::string_view text) {
    const auto texts = texts_of(out);
    return std::ranges::any_of(texts, [&](const testing::TextShape& t) { return t.text == text; });
}

TEST(TerrainChoiceCard, PicturesKeepTheirAspectInTheFrame) {
    // The frame is 0.4u in from the card's sides and top, 696/1920 as tall as wide.
    const ui::Rect frame = terrain_card_frame({{0, 0}, {1928, 1000}}, 10.0f);
    // At u = 10 the inset is 4, which leaves 1928 - 8 = 1920 across; the height is then 696, so
    // the bottom lies at 4 + 696 = 700.
    EXPECT_EQ(frame, (ui::Rect{{4, 4}, {1924, 700}}));
    struct Case {
        std::string_view name;
        float width, height;
        ui::Rect at;
    };
    const ui::Rect box{{0, 0}, {200, 100}};
    // 400 by 100 shrinks by half to 200 by 50 and leaves 25 above and below; 30 by 30 grows to 100
    // by 100 and leaves 50 at each side. A size of zero or less has no aspect to keep, so the
    // picture takes the whole box.
    const std::vector<Case> cases{
        {"twice as wide: letterboxed", 400, 100, {{0, 25}, {200, 75}}},
        {"square: pillarboxed", 30, 30, {{50, 0}, {150, 100}}},
        {"same aspect", 20, 10, box},
        {"no size: fills", 0, 10, box},
        {"negative: fills", -4, -4, box},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_terrain_picture(box, c.width, c.height), c.at) << c.name;
}

TEST(TerrainChoiceCard, CurrentAndPreparingShowTogether) {
    MenuRig rig;
    const MenuArt art;
    TerrainCardView view{MenuArtPicture{"absent"}, "Cheese", "Code 00001234", true, true};
    const auto both = rig.run([&](MenuFrame& f) { (void)terrain_choice_card(f, art, kCard, kRect, view, true); });
    EXPECT_TRUE(shows(both, "Preparing…"));
    EXPECT_TRUE(shows(both, "Current"));
    EXPECT_TRUE(shows(both, "Cheese"));
    EXPECT_TRUE(shows(both, "Code 00001234"));
    // The first frame had current set and the last argument true; the second drops both, so
    // neither word may appear.
    view.current = false;
    const auto plain = rig.run([&](MenuFrame& f) { (void)terrain_choice_card(f, art, kCard, kRect, view, false); });
    EXPECT_FALSE(shows(plain, "Preparing…"));
    EXPECT_FALSE(shows(plain, "Current"));
}

TEST(TerrainChoiceCard, ADisabledCardIsDrawnButNotChosen) {
    const MenuArt art;
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // A fresh rig in each pass keeps the first click from reaching the second card.
        MenuRig rig;
        rig.h.ctx.set_accessibility_active(true);
        const TerrainCardView view{{}, "Mission 3", "Cavern", false, enabled};
        MenuInteraction in;
        // The click is inside kRect in both passes, so the enabled flag alone decides the outcome.
        const auto out = rig.run([&](MenuFrame& f) { in = terrain_choice_card(f, art, kCard, kRect, view, false); },
                                 click_at({200, 150}));
        EXPECT_EQ(in.activated, enabled);
        EXPECT_TRUE(shows(out, "Mission 3"));
        ASSERT_TRUE(out.accessibility_update);
        const ui::AccessNode* node = out.accessibility_update->find(kCard);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->label, "Mission 3. Cavern");
    }
}

}  // namespace
}  // namespace kx::client::menu
