// The hub and its overlays through the frontend router with the running
// program's modern pages: the card layouts, the Teams card, the update
// button, dimming, the small controls and the overlays they open, the
// changelog, the player card and the update dialog.
#include "kx/client/menu/hub_page.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu/animation_frame.hpp"
#include "kx/client/menu/menu_driver.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::menu {
namespace {

using desktop::DesktopShell;
using desktop::ShellPage;
using desktop::UpdateStatus;
using Kind = UpdateStatus::Kind;

using testing::Hub;

ui::Id card(std::string_view title) { return ui::Id::from_pair("menu-hub-card", title); }
std::uint8_t byte(MenuOverlay o) { return static_cast<std::uint8_t>(o); }

// A hub standing still asks for no frame; a screen change asks for the
// next ones at the display's rate until it has settled.
TEST(MenuHub, AHubStandingStillAsksForNoFrame) {
    Hub h;
    h.shell->menu.live_background = false;
    const auto delay = [&] { return h.last.viewport_outputs.at(0).repaint_delay; };
    // The theme's loader runs on its own thread, and the backdrop asks for
    // frames until its answer has come in.
    const auto& loader = h.shell->menu.loaders->diorama.loader;
    for (int i = 0; i < 5000 && loader && loader->loading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h.frame();
    }
    for (int i = 0; i < 30; ++i) h.frame();  // past the cards' entrance
    EXPECT_GE(delay(), ui::Duration::seconds(1));

    h.shell->menu.queue(Request::open(Screen::Settings));
    h.frame();
    h.frame();
    EXPECT_EQ(delay(), ui::kDisplayFrame) << "a screen change settles at the display's rate";
    for (int i = 0; i < 30; ++i) h.frame();
    EXPECT_GE(delay(), ui::Duration::seconds(1)) << "the settings page, settled";
}

TEST(MenuHub, NarrowerThanFourToThreeTheCardsFormAGridOfEqualCards) {
    const float u = 16.0f;
    const ui::Rect page{{50, 100}, {1150, 800}};
    const auto grid = hub_card_layout(page, {{0, 0}, {1199, 900}}, u);
    for (const auto& r : grid) {
        EXPECT_FLOAT_EQ(r.width(), grid[0].width());
        EXPECT_FLOAT_EQ(r.height(), grid[0].height());
    }
    EXPECT_FLOAT_EQ(grid[3].min.x, grid[0].min.x);  // Teams starts the second row
    EXPECT_GT(grid[3].min.y, grid[0].max.y);
    EXPECT_FLOAT_EQ(grid[0].min.y, 100 + 0.05f * 900 + 3 * u);

    // At exactly 4:3 one row on a common bottom, Play 1.55 times as wide.
    const auto row = hub_card_layout(page, {{0, 0}, {1200, 900}}, u);
    const float c = (1100 - 5 * 0.016f * 1200) / 6.55f;
    EXPECT_NEAR(row[0].width(), 1.55f * c, 1e-3);
    EXPECT_NEAR(row[1].width(), c, 1e-3);
    EXPECT_NEAR(row[0].height(), std::min(0.5f * 900, 29 * u), 1e-3);
    EXPECT_NEAR(row[5].height(), std::min(0.42f * 900, 24 * u), 1e-3);
    for (const auto& r : row) EXPECT_FLOAT_EQ(r.max.y, row[0].max.y);
    EXPECT_NEAR(row[5].max.x, 1150, 1e-2);
}

TEST(MenuHub, TheTeamsCardNamesTheLibraryOnceItHasLoaded) {
    Hub h;
    EXPECT_EQ(h.frame(), static_cast<std::uint8_t>(Screen::Hub));
    EXPECT_TRUE(h.labelled("Teams: Your squads and their voices"));
    EXPECT_TRUE(h.labelled("Play: Hotseat · vs Computer · up to 6 teams"));
    team_library::TeamLibrary library;
    library.teams.resize(3);
    h.shell->team_panel.editor = team_library::TeamEditor(library);
    h.shell->team_panel.library_loaded = true;
    h.frame();
    EXPECT_TRUE(h.labelled("Teams: 3 teams · 24 revivo"));
}

// The card counts the missions only once the game data holds every one of
// their descriptors; one missing descriptor drops the count.
TEST(MenuHub, TheMissionsCardCountsTheMissionsOnlyWhenTheDataHoldsThem) {
    Hub h;
    EXPECT_TRUE(h.labelled("Missions: Progress saved"));
    EXPECT_EQ(hub_missions_subtitle(nullptr), "Progress saved");
    for (int n = 1; n <= 45; ++n) h.folder.write("Data/Mission/" + std::to_string(n) + "/MISSION.DAT", "x");
    auto all = assets::NativeDirectory::open(h.folder.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(all.has_value());
    h.shell->data_directory = *all;
    h.frame();
    EXPECT_TRUE(h.labelled("Missions: 45 missions · Progress saved"));

    std::filesystem::remove(h.folder.path() / "Data/Mission/45/MISSION.DAT");
    auto short_one = assets::NativeDirectory::open(h.folder.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(short_one.has_value());
    EXPECT_EQ(hub_missions_subtitle(short_one->get()), "Progress saved");
    // The card follows each folder the shell takes in, and back again.
    h.shell->data_directory = *short_one;
    h.frame();
    EXPECT_TRUE(h.labelled("Missions: Progress saved"));
    h.shell->data_directory = *all;
    h.frame();
    EXPECT_TRUE(h.labelled("Missions: 45 missions · Progress saved"));
}

TEST(MenuHub, TheUpdateButtonFollowsThePhase) {
    struct Case {
        UpdateStatus status;
        std::optional<std::string> label;
    };
    const std::vector<Case> cases{
        {{Kind::Idle, ""}, std::nullopt},
        {{Kind::Checking, ""}, std::nullopt},
        {{Kind::UpToDate, ""}, std::nullopt},
        {{Kind::Message, "offline"}, std::nullopt},
        {{Kind::Available, "0.3.0"}, "Update to 0.3.0"},
        {{Kind::Downloading, "0.3.0", 5'000'000, std::nullopt}, "Updating…"},
        {{Kind::Downloading, "0.3.0", 5'000'000, 0}, "Updating…"},
        {{Kind::Downloading, "0.3.0", 5'000'000, 20'000'000}, "Updating… 25%"},
        {{Kind::Installing, "0.3.0"}, "Installing…"},
        {{Kind::Installed, "0.3.0"}, "Restart to update"},
        {{Kind::InstallerReady, "0.3.0"}, "Install update"},
        {{Kind::Failed, "broken"}, "Update failed"},
    };
    Hub h;
    for (const Case& c : cases) {
        EXPECT_EQ(hub_update_label(c.status), c.label);
        h.shell->menu.update_status = c.status;
        h.frame();
        EXPECT_EQ(h.centre(ui::Id::from_text("menu-hub-update")).has_value(), c.label.has_value());
        if (c.label) {
            EXPECT_TRUE(h.labelled(*c.label)) << *c.label;
        }
    }
    h.shell->menu.update_status = {Kind::Available, "0.3.0"};
    h.frame();
    h.click("menu-hub-update");
    EXPECT_EQ(h.overlay(), byte(MenuOverlay::Update));
}

TEST(MenuHub, AFocusedCardDimsTheOtherFive) {
    Hub h;
    const auto hover = [&h](ui::Id id) {
        h.frame();
        const auto c = h.centre(id);
        ASSERT_TRUE(c);
        h.frame({ui::Event::pointer_moved({c->x - 4, c->y})});
        h.frame({ui::Event::pointer_moved(*c)});
        h.frame();
    };
    hover(card("Missions"));
    EXPECT_EQ(h.shell->menu.focus.focus, card("Missions"));
    EXPECT_EQ(h.washes(), 5u);
    hover(ui::Id::from_text("menu-hub-quit"));  // no card focused: none dimmed
    EXPECT_EQ(h.shell->menu.focus.focus, ui::Id::from_text("menu-hub-quit"));
    EXPECT_EQ(h.washes(), 0u);
}

TEST(MenuHub, QuitOpensTheConfirmationWhichQuitsOrStays) {
    Hub h;
    h.click("menu-hub-quit");
    EXPECT_EQ(h.overlay(), byte(MenuOverlay::QuitConfirm));
    EXPECT_FALSE(h.shell->menu.closing_time.has_value());
    h.click("menu-quit-stay");
    EXPECT_EQ(h.overlay(), kNoOverlay);
    h.frame({ui::Event::key(ui::Key::Escape, true)});  // Back on the hub asks too
    EXPECT_EQ(h.overlay(), byte(MenuOverlay::QuitConfirm));
    h.frame();
    h.click("menu-quit-go");
    EXPECT_TRUE(h.shell->menu.closing_time.has_value());
}

TEST(MenuHub, CreditsAndWhatsNewOpenTheirPanels) {
    Hub h;
    h.click("menu-hub-credits");
    EXPECT_EQ(h.overlay(), byte(MenuOverlay::Credits));
    h.frame();
    h.click("menu-credits-close");
    EXPECT_EQ(h.overlay(), kNoOverlay);
    h.click("menu-hub-changelog");
    EXPECT_EQ(h.overlay(), byte(MenuOverlay::Changelog));
    h.frame();
    const auto* notes = h.last.accessibility_update->find(ui::Id::from_text("menu-changelog-notes"));
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(notes->value);
    EXPECT_TRUE(notes->value->starts_with(changelog_entries(changelog_document())[0].text));
}

TEST(MenuHub, ThePlayCardEntersTheLocalSetup) {
    Hub h;
    h.click(card("Play"));
    EXPECT_NE(h.shell->page(), ShellPage::Home);
    EXPECT_TRUE(h.shell->page() == ShellPage::LocalPlay || h.shell->page() == ShellPage::Setup);
}

TEST(MenuHub, TheWorkshopCardOpensItsScreen) {
    Hub h;
    h.click(card("Workshop"));
    EXPECT_EQ(h.shell->menu.current_screen(), Screen::Workshop);
}

TEST(MenuChangelog, OnlyHeadingsAndNotesAreEntries) {
    const auto entries = changelog_entries("# Changelog\r\nIntro line\n\n## 0.2.3 — 2026-11-27\r\n- One\n-two\n- Two");
    const std::vector<ChangelogEntry> want{{true, "0.2.3 — 2026-11-27"}, {false, "One"}, {false, "Two"}};
    EXPECT_EQ(entries, want);
    const auto built = changelog_entries(changelog_document());
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(built.front().heading);
    EXPECT_TRUE(changelog_document().starts_with("# Changelog\n"));

    EXPECT_EQ(changelog_scroll_clamp(10.0f, 50.0f, 100.0f), 0.0f);  // shorter than the area
    EXPECT_EQ(changelog_scroll_clamp(500.0f, 300.0f, 100.0f), 200.0f);
    EXPECT_EQ(changelog_scroll_clamp(-5.0f, 300.0f, 100.0f), 0.0f);
}

TEST(MenuPlayerCard, TheGridFitsItsColumnsToTheWidth) {
    EXPECT_EQ(nation_grid(40.0f * 16, 16), (NationGrid{9, 6}));
    EXPECT_EQ(nation_grid(8.7f * 16, 16), (NationGrid{1, 50}));
    EXPECT_EQ(nation_grid(0.0f, 16), (NationGrid{1, 50}));
}

TEST(MenuPlayerCard, ASpaceIsStoredAsADotAndTheStoredNationSavesNothing) {
    Hub h;
    h.shell->multiplayer.settings.name = "Ann";
    h.shell->multiplayer.settings.nation = 5;
    h.shell->menu.queue(Request::open_overlay(MenuOverlay::PlayerCard));
    h.frame();
    h.frame();
    ASSERT_EQ(h.overlay(), byte(MenuOverlay::PlayerCard));
    const auto status_before = h.shell->multiplayer.status;
    h.click(ui::Id::from_text_and_byte("menu-nation", 5));
    EXPECT_EQ(h.overlay(), kNoOverlay);
    EXPECT_EQ(h.shell->multiplayer.settings.nation, 5);
    EXPECT_EQ(h.shell->multiplayer.status, status_before);

    h.shell->menu.queue(Request::open_overlay(MenuOverlay::PlayerCard));
    h.frame();
    h.frame();
    h.click("menu-player-name");
    h.frame({ui::Event::key(ui::Key::End, true), ui::Event{ui::Event::Text{" B"}}});
    EXPECT_EQ(h.shell->multiplayer.settings.name, "Ann.B");
    h.click(ui::Id::from_text_and_byte("menu-nation", 7));
    EXPECT_EQ(h.shell->multiplayer.settings.nation, 7);
}

// A page that opens gives its own first control the focus, not the header's
// player-card chip; the "Home" crumb above it goes back as Escape does.
TEST(MenuHeader, ANewPageFocusesItsOwnControlAndTheHomeCrumbGoesBack) {
    Hub h;
    const ui::Id chip = ui::Id::from_text("menu-profile-chip");
    h.frame();
    ASSERT_TRUE(h.shell->menu.focus.focus);
    EXPECT_NE(*h.shell->menu.focus.focus, chip);
    for (const Screen page : {Screen::Settings, Screen::Teams, Screen::Workshop}) {
        h.shell->menu.queue(Request::open(page));
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.shell->menu.current_screen(), page);
        ASSERT_TRUE(h.shell->menu.focus.focus) << static_cast<int>(page);
        EXPECT_NE(*h.shell->menu.focus.focus, chip) << static_cast<int>(page);
        EXPECT_TRUE(h.labelled("Home"));
        h.click(ui::Id::from_text_and_byte("menu-breadcrumb", 0));
        h.frame();
        EXPECT_EQ(h.shell->menu.current_screen(), Screen::Hub) << static_cast<int>(page);
    }
}

// The nations are named from the frontend's strings: 392 for nation 0, 391
// for nation 1, 391 + n for the others; a missing string reads "Nation n".
TEST(MenuPlayerCard, NationsTakeTheirOwnStrings) {
    Hub h;
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    assets->base_table = frontend_menu::BaseTable{{391, "Firstland"}, {392, "Nowhere"}, {393, "Secondland"}};
    h.shell->frontend.panel.bundle = assets;
    h.shell->menu.queue(Request::open_overlay(MenuOverlay::PlayerCard));
    h.frame();
    h.frame();
    ASSERT_EQ(h.overlay(), byte(MenuOverlay::PlayerCard));
    for (const char* name : {"Nowhere", "Firstland", "Secondland", "Nation 3"}) EXPECT_TRUE(h.labelled(name)) << name;
}

// The card is in the screen reader's tree with its named field, and Escape
// while the name is being typed leaves the card with the name kept.
TEST(MenuPlayerCard, IsReadAloudAndEscapeInTheNameClosesIt) {
    Hub h;
    h.shell->multiplayer.settings.name = "Ann";
    h.shell->menu.queue(Request::open_overlay(MenuOverlay::PlayerCard));
    h.frame();
    h.frame();
    ASSERT_EQ(h.overlay(), byte(MenuOverlay::PlayerCard));
    const auto spoken = [&](std::string_view text) {
        for (const auto& [id, node] : h.last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return true;
        return false;
    };
    EXPECT_TRUE(spoken("Player card"));
    EXPECT_TRUE(h.labelled("Name"));
    h.click("menu-player-name");
    h.frame({ui::Event::key(ui::Key::End, true), ui::Event{ui::Event::Text{"e"}}});
    h.frame({ui::Event::key(ui::Key::Escape, true)});
    h.frame();
    EXPECT_EQ(h.overlay(), kNoOverlay);
    EXPECT_EQ(h.shell->multiplayer.settings.name, "Anne");
}

TEST(MenuUpdateDialog, TextsAndButtonsFollowThePhase) {
    struct Case {
        UpdateStatus status;
        std::string title, text, close, action;
    };
    const std::vector<Case> cases{
        {{Kind::Available, "0.3.0"},
         "Tarvold 0.3.0 is out",
         "You have 0.2.3. Updating downloads it from GitHub, checks it and replaces this copy. Your settings, teams "
         "and progress stay.",
         "Later",
         "Update"},
        {{Kind::Downloading, "0.3.0", 1'000'000, 12'345'678},
         "Downloading Tarvold 0.3.0",
         "1.0 MB of 12.3 MB",
         "Hide",
         ""},
        {{Kind::Downloading, "0.3.0", 1'000'000, std::nullopt}, "Downloading Tarvold 0.3.0", "1.0 MB", "Hide", ""},
        {{Kind::Installed, "0.3.0"},
         "Tarvold 0.3.0 is installed",
         "Restart Tarvold to start using it.",
         "Later",
         "Quit now"},
        {{Kind::InstallerReady, "0.3.0"},
         "The Tarvold 0.3.0 installer is ready",
         "Tarvold closes and the installer updates it. Start Tarvold again when the installer finishes.",
         "Later",
         "Install now"},
        {{Kind::Failed, "The download broke."},
         "The update didn't finish",
         "The download broke. Tarvold 0.2.3 is still in place.",
         "Close",
         "Try again"},
    };
    for (const Case& c : cases) {
        const UpdateDialogText t = update_dialog_text(c.status);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.close, c.close);
        EXPECT_EQ(t.action, c.action);
    }
    EXPECT_EQ(update_dialog_text({Kind::Idle, ""}).title, "Updates");
    EXPECT_EQ(update_dialog_text({Kind::Idle, ""}).text, desktop::update_status_line({Kind::Idle, ""}));
}

TEST(MenuUpdateDialog, ButtonsActOnThePhaseAsItStandsNow) {
    Hub h;
    using update::InstallPlan;
    const update::Version v{0, 3, 0};
    // The phase as the worker publishes it and the shell's frame shows it.
    auto publish = [&](updates::Phase p) {
        h.shell->menu.update_status = updates::status_of(p);
        updates::publish(*h.shell->updates.phase, std::move(p));
    };
    publish(updates::phase::Installed{v});
    update_dialog_action(*h.shell, "Install now", h.ctx);  // the phase changed since it was drawn
    update_dialog_action(*h.shell, "Update", h.ctx);
    EXPECT_EQ(updates::read_update_status(*h.shell->updates.phase), (updates::Phase{updates::phase::Installed{v}}));

    publish(updates::phase::InstallerReady{"/tmp/Tarvold-update-0.3.0-1.msi", v});
    update_dialog_action(*h.shell, "Install now", h.ctx);
    EXPECT_EQ(h.shell->menu.update_status.kind, Kind::Message);
    EXPECT_EQ(h.shell->menu.update_status.text, "Only the Windows release updates through an installer.");

    // A Blocked plan offers no Update and says why.
    publish(updates::phase::Available{InstallPlan{InstallPlan::Blocked{"Tarvold's folder is read-only"}}, v});
    const UpdateDialogText blocked = update_dialog_text(h.shell->menu.update_status);
    EXPECT_EQ(blocked.text, "Tarvold's folder is read-only");
    EXPECT_EQ(blocked.action, "");
    update_dialog_action(*h.shell, "Update", h.ctx);
    EXPECT_TRUE(
        std::holds_alternative<updates::phase::Available>(updates::read_update_status(*h.shell->updates.phase)));

    // Through the dialog: Try again after a failed check checks again.
    publish(updates::phase::Failed{"Could not reach github.com: HTTP 500"});
    const int checks = h.rig.calls->update_checks;
    h.shell->menu.queue(Request::open_overlay(MenuOverlay::Update));
    h.frame();
    h.click("menu-update-action");
    EXPECT_EQ(h.rig.calls->update_checks, checks + 1);
    h.click("menu-update-close");
    EXPECT_EQ(h.overlay(), kNoOverlay);
}

// What the menu draws around every page (the trail of pages above, the keys'
// hints below) and on it is read out by the screen reader too.
TEST(MenuScreenReader, EveryPageTheMenuDrawsHasANodeForEachText) {
    Hub h;
    for (const Screen screen : {Screen::Hub, Screen::Teams, Screen::Workshop, Screen::Settings}) {
        h.shell->menu.stack = screen == Screen::Hub ? std::vector<Screen>{Screen::Hub}
                                                    : std::vector<Screen>{Screen::Hub, screen};
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.shell->frontend.drawn_screen, static_cast<std::uint8_t>(screen));
        for (const std::string& missing : h.unheard()) ADD_FAILURE() << screen_label(screen) << ": " << missing;
    }
    // The key hints are read as lines of text, keys first: nothing a screen
    // reader offers to press beside the page's buttons of the same words.
    for (const std::string_view hint : {"Esc: Back", "Q, E: Switch tab"}) {
        const auto& nodes = h.last.accessibility_update->nodes;
        const auto it = std::ranges::find_if(nodes, [&](const auto& e) { return e.second.value == hint; });
        ASSERT_NE(it, nodes.end()) << hint;
        EXPECT_EQ(it->second.role, ui::Role::StaticText) << hint;
        EXPECT_FALSE(it->second.label.has_value()) << hint;
        EXPECT_EQ(it->second.actions, 0) << hint;
    }
}

// The missions page as it loads and the first start's controls choice read
// out all they show.
TEST(MenuScreenReader, TheMissionsAndControlsChoicePagesHaveANodeForEachText) {
    for (const Screen screen : {Screen::Missions, Screen::Onboarding}) {
        Hub h;
        h.shell->menu.stack = {Screen::Hub, screen};
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.shell->frontend.drawn_screen, static_cast<std::uint8_t>(screen));
        for (const std::string& missing : h.unheard()) ADD_FAILURE() << screen_label(screen) << ": " << missing;
    }
}

// Play and Online, which the menu shows over the shell's setup and
// multiplayer pages, read out all they show.
TEST(MenuScreenReader, ThePlayAndOnlinePagesHaveANodeForEachText) {
    {
        Hub h;
        ASSERT_TRUE(h.shell->shell.enter(0));
        ASSERT_TRUE(h.shell->shell.hotseat());
        h.shell->frontend.panel.menu_images.emplace(
            std::uint16_t{248}, h.ctx.add_named_texture("menu-248", ui::ColorImage({4, 4}, {}), {}));
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.shell->frontend.drawn_screen, static_cast<std::uint8_t>(Screen::Play));
        for (const std::string& missing : h.unheard()) ADD_FAILURE() << "Play: " << missing;
    }
    {
        Hub h;
        h.shell->shell.page = ShellPage::Multiplayer;
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.shell->frontend.drawn_screen, static_cast<std::uint8_t>(Screen::Online));
        for (const std::string& missing : h.unheard()) ADD_FAILURE() << "Online: " << missing;
    }
}

// The hub's cards that lie over the page read out all they show.
TEST(MenuScreenReader, EveryOverlayHasANodeForEachText) {
    for (const MenuOverlay overlay :
         {MenuOverlay::QuitConfirm, MenuOverlay::Credits, MenuOverlay::Changelog, MenuOverlay::PlayerCard,
          MenuOverlay::Update}) {
        Hub h;
        h.shell->menu.queue(Request::open_overlay(overlay));
        for (int i = 0; i < 3; ++i) h.frame();
        ASSERT_EQ(h.overlay(), byte(overlay));
        for (const std::string& missing : h.unheard())
            ADD_FAILURE() << "overlay " << static_cast<int>(overlay) << ": " << missing;
    }
}

// Under an overlay the page's texts are blocked, as its controls are: what
// the card covers is not read as lying over the card's own texts.
TEST(MenuScreenReader, UnderAnOverlayThePageIsHeardBlocked) {
    Hub h;
    h.click("menu-hub-quit");
    ASSERT_EQ(h.overlay(), byte(MenuOverlay::QuitConfirm));
    h.frame();
    h.frame();
    EXPECT_EQ(h.unheard(), std::vector<std::string>{});
    const auto blocked = [&](ui::Id id) {
        const ui::AccessNode* n = h.last.accessibility_update->find(id);
        EXPECT_NE(n, nullptr);
        return n != nullptr && n->disabled;
    };
    EXPECT_TRUE(blocked(ui::Id::from_text("menu-breadcrumb-here")));
    EXPECT_TRUE(blocked(ui::Id::from_pair("menu-hub-card", "Play")));
    EXPECT_FALSE(blocked(ui::Id::from_pair("menu-card-title", "Leaving so soon?")));
    EXPECT_FALSE(blocked(ui::Id::from_text("menu-quit-stay")));
}

}  // namespace
}  // namespace kx::client::menu
