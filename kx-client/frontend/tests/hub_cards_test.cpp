// The hub's home cards and library buttons: the screen a click leads to,
// the one-shot focus marks and the card list the home page reads.
#include "kx/client/frontend/hub_cards.hpp"
#include "kx/client/frontend/hub_page.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/frame_pages.hpp"
#include "kx/client/frontend/frontend_frame.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopPage;

struct CardRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    float width = 800.0f;
    std::function<void(ui::Ui&)> page = [this](ui::Ui& u) {
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(*shell, u, i, 300.0f);
    };

    CardRig() {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        ctx.set_accessibility_active(true);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {width, 300}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { page(u); });
    }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        ASSERT_TRUE(n->bounds);
        const ui::Pos2 p{static_cast<float>(n->bounds->left + 4), static_cast<float>(n->bounds->top + 4)};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    ui::Rect bounds(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr || !n->bounds) return {};
        return {{static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)},
                {static_cast<float>(n->bounds->right), static_cast<float>(n->bounds->bottom)}};
    }
    std::optional<ui::Id> focused_node(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr) return std::nullopt;
        for (const auto& [id, m] : last.accessibility_update->nodes)
            if (&m == n) return id;
        return std::nullopt;
    }
};

TEST(HubCard, EachCardLeadsFromHomeToItsScreen) {
    const std::vector<std::pair<std::string, DesktopPage>> cases{
        {"Play", DesktopPage::Play}, {"Multiplayer", DesktopPage::Multiplayer},
        {"Library", DesktopPage::Library}, {"Settings", DesktopPage::Settings}};
    for (std::uint8_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        CardRig r;
        r.shell->frontend.hub.page_notice = "left over";
        r.frame();
        r.click(cases[i].first);
        EXPECT_EQ(r.shell->route().page, cases[i].second);
        EXPECT_EQ(r.shell->frontend.hub.last_home_card, i);
        EXPECT_FALSE(r.shell->frontend.hub.page_notice);
        EXPECT_EQ(r.shell->frontend.hub.local_setup_focus, i == 0);
    }
}

TEST(HubCard, TheMultiplayerCardWaitsForTheApplicationStateOnHome) {
    CardRig r;
    ASSERT_TRUE(r.shell->shell.state.home_action(app::HomeChoice::LocalHotseat));
    r.shell->frontend.hub.local_setup_focus = true;
    r.shell->frontend.hub.page_notice = "kept";
    r.frame();
    r.click("Multiplayer");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Home);
    EXPECT_FALSE(r.shell->frontend.hub.local_setup_focus);
    EXPECT_EQ(r.shell->frontend.hub.page_notice, "kept");
    EXPECT_EQ(r.shell->frontend.hub.last_home_card, 0);
}

TEST(HubCard, AMarkFocusesItsCardOnceEvenBelowTheView) {
    CardRig r;
    r.page = [&](ui::Ui& u) {
        u.set_cursor({u.cursor().x, u.cursor().y + 2000.0f});  // far below the 300-point window
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(*r.shell, u, i, 300.0f);
    };
    r.shell->frontend.hub.card_to_focus = 3;
    r.frame();
    r.frame();
    EXPECT_EQ(r.shell->frontend.hub.card_to_focus, 255);
    ASSERT_TRUE(r.focused_node("Settings"));
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Settings"));
}

TEST(HubCard, DrawingTwiceInAFrameKeepsOnePairPerCard) {
    CardRig r;
    r.page = [&](ui::Ui& u) {
        for (int pass = 0; pass < 2; ++pass)
            for (std::uint8_t i = 0; i < 4; ++i) hub_card(*r.shell, u, i, 300.0f);
    };
    r.frame();
    r.frame();
    ASSERT_EQ(r.shell->frontend.hub.cards.size(), 4u);
    for (std::uint8_t i = 0; i < 4; ++i) EXPECT_EQ(r.shell->frontend.hub.cards[i].second, i);
}

TEST(HubWorkshopCards, TheMarkFocusesItsButtonAndAClickOpensTheEditor) {
    for (const std::uint8_t mark : {std::uint8_t{0}, std::uint8_t{4}, std::uint8_t{255}}) {
        SCOPED_TRACE(int(mark));
        CardRig r;
        ASSERT_TRUE(r.shell->shell.enter(2));  // Library
        r.page = [&](ui::Ui& u) { hub_workshop_cards(*r.shell, u); };
        r.shell->frontend.hub.library_button_focus = mark;
        r.frame();
        r.frame();
        EXPECT_EQ(r.shell->frontend.hub.library_button_focus, 255);
        const std::optional<ui::Id> expected = mark == 0   ? r.focused_node("Teams")
                                               : mark == 4 ? r.focused_node("Sound banks")
                                                           : std::nullopt;
        EXPECT_EQ(expected.has_value(), mark != 255);
        EXPECT_EQ(r.ctx.focused(), expected);
    }
    CardRig r;
    ASSERT_TRUE(r.shell->shell.enter(2));
    r.page = [&](ui::Ui& u) { hub_workshop_cards(*r.shell, u); };
    r.frame();
    r.click("Weapon schemes");
    EXPECT_EQ(r.shell->route().page, DesktopPage::LibraryFeature);
    EXPECT_TRUE(r.shell->route().shows_editor(shell::EditorKind::Weapons));
    // Back to Library focuses the button that opened the editor.
    r.shell->go_back();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Library);
    EXPECT_EQ(r.shell->frontend.hub.library_button_focus, 2);
}

TEST(HubPage, HomeCardsTakeTwoRowsWhenTwoFitAndExitKeepsItsSize) {
    for (const float width : {900.0f, 200.0f}) {
        SCOPED_TRACE(width);
        CardRig r;
        r.width = width;
        r.page = [&](ui::Ui& u) { original_hub_page(*r.shell, u, false); };
        r.frame();
        const ui::Rect play = r.bounds("Play");
        const ui::Rect multiplayer = r.bounds("Multiplayer");
        ASSERT_GT(play.width(), 0.0f);
        if (width > 500.0f) {
            EXPECT_EQ(play.min.y, multiplayer.min.y);
            EXPECT_LT(play.max.x, multiplayer.min.x);
        } else {
            EXPECT_EQ(play.min.x, multiplayer.min.x);
            EXPECT_LT(play.max.y, multiplayer.min.y);
        }
        EXPECT_LT(r.bounds("Settings").max.y, r.bounds("Exit").min.y);
        EXPECT_EQ(r.bounds("Exit").size(), (ui::Vec2{100.0f, 36.0f}));
        ASSERT_NE(r.node("Help"), nullptr);
    }
    CardRig bare;
    bare.page = [&](ui::Ui& u) { original_hub_page(*bare.shell, u, true); };
    bare.frame();
    EXPECT_EQ(bare.node("Play"), nullptr);
    EXPECT_NE(bare.node("Exit"), nullptr);
    EXPECT_NE(bare.node("Help"), nullptr);
}

// Through the router with the program's own pages: Library's buttons lead to
// an editor and back with the focus on its button, and to the resource viewer.
TEST(HubPage, TheRouterDrawsTheLibraryAndItsButtonsLeadOn) {
    CardRig r;
    r.shell->frontend.pages = std::make_shared<FramePages>();
    r.page = [&](ui::Ui& u) { draw_frontend_frame(*r.shell, u); };
    ASSERT_TRUE(r.shell->shell.enter(2));
    r.frame();
    r.click("Sound banks");
    EXPECT_TRUE(r.shell->route().shows_editor(shell::EditorKind::SoundBanks));
    r.shell->go_back();
    ASSERT_EQ(r.shell->route().page, DesktopPage::Library);
    r.frame();
    r.frame();
    ASSERT_TRUE(r.focused_node("Sound banks"));
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Sound banks"));
    r.click("Resource viewer");
    EXPECT_EQ(r.shell->route().page, DesktopPage::ResourceViewer);
    r.shell->go_back();
    EXPECT_TRUE(r.shell->frontend.hub.resource_viewer_focus);
    r.frame();
    EXPECT_FALSE(r.shell->frontend.hub.resource_viewer_focus);
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Resource viewer"));
}

}  // namespace
}  // namespace kx::client::frontend
