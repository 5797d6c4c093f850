// The Teams screen in the running program's menu: the hub's Teams screen is
// drawn by the modern page, not handed to the original look.
#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/menu/modern_pages.hpp"

#include "menu_rig.hpp"
#include "modern_menu_frames.hpp"

namespace kx::client::team_editor::modern {
namespace {

TEST(ModernTeamShell, TheHubsTeamsScreenIsTheModernPage) {
    EXPECT_TRUE(menu::ModernMenuPages().has_page(menu::Screen::Teams));
    desktop::testing::ModernMenuFrames f;
    f.shell.storage = std::unexpected(std::string("No storage here."));
    f.shell.menu.started = true;
    f.shell.menu.stack = {menu::Screen::Hub, menu::Screen::Teams};
    ui::FrameOutput out;
    for (int i = 0; i < 3; ++i) out = f.frame();
    EXPECT_EQ(f.shell.frontend.drawn_screen, static_cast<std::uint8_t>(menu::Screen::Teams));
    const auto texts = menu::testing::texts_of(out);
    const auto shows = [&](std::string_view s) {
        return std::ranges::any_of(texts, [&](const auto& t) { return t.text == s; });
    };
    EXPECT_TRUE(shows("+ New team"));
    EXPECT_TRUE(shows("Player 1"));
    EXPECT_TRUE(shows("Save"));
    EXPECT_TRUE(shows("Computer Easy"));
    EXPECT_EQ(f.shell.team_panel.editor.working().teams.size(), 3u);  // a new user's library
}

}  // namespace
}  // namespace kx::client::team_editor::modern
