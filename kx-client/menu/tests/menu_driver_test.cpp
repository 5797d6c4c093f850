// The modern menu's frame through the frontend router on a headless shell
// with recording menu pages: which screen each shell screen and condition
// shows, the welcome and title gating, the direct entry, the Workshop
// origin, Back on a mirrored page, the transition and the quit fade; then
// the loaders, the title and onboarding, the icon source, and the welcome
// page with the player chip.
#include "kx/client/menu/menu_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/animation_frame.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_pages.hpp"
#include "kx/client/menu/title_screen.hpp"
#include "kx/client/menu/welcome_page.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/client/menu_kit/menu_icon_source.hpp"
#include "kx/client/menu_kit/vector_icon.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

#include "drawn_text_check.hpp"
#include "shell_fakes.hpp"

namespace kx::client::menu {
namespace {

using desktop::DesktopShell;
using desktop::ShellPage;
using shell::EditorKind;

// The expected numbers in the layout tests come from this size: 4 % of the width is 51.2, 9 % of
// the height is 72, and the vignette's last vertex lies at (1280, 800). Changing it means working
// those out again.
constexpr ui::Rect kWindow{{0, 0}, {1280, 800}};

// Every page built; records what the driver asked for.
class RecordingPages final : public MenuPages {
public:
    // Driver::frame clears this before it runs, so it holds the screens of the latest frame,
    // whereas the impacts and overlays below add up over a whole test.
    std::vector<Screen> drawn;
    // Stays empty until a page is drawn through draw_page, then keeps the last rectangle, which
    // already includes the entrance's sideways shift.
    std::optional<ui::Rect> page_rect;
    std::vector<ui::Pos2> impacts;
    std::optional<ResultsSourceKind> results;
    std::vector<std::uint8_t> overlays;
    // When false, the question goes to the base class, which builds no hub; that is how a test
    // gets an unbuilt page.
    bool all_built = true;
    // When false, an open overlay is recorded and nothing of it is drawn, so it has no buttons to
    // take keys. Tests that answer an overlay must set this to true.
    bool base_overlay = false;

    bool has_page(Screen s) const override { return all_built || MenuPages::has_page(s); }
    // Draws nothing. The texts that tests still find in a frame, such as the title's name or the
    // onboarding heading, therefore do not pass through here.
    void draw_page(Screen s, MenuShell&, MenuFrame&, ui::Rect page) override {
        drawn.push_back(s);
        page_rect = page;
    }
    // The radius is checked here for every impact, so that tests need to compare the points and
    // nothing else.
    void diorama_impact(MenuDiorama&, ui::Pos2 p, float radius) override {
        EXPECT_EQ(radius, 22.0f);
        impacts.push_back(p);
    }
    void draw_menu_overlay(MenuShell& shell, MenuFrame& frame, ui::Rect rect, std::uint8_t overlay) override {
        overlays.push_back(overlay);
        if (base_overlay) MenuPages::draw_menu_overlay(shell, frame, rect, overlay);
    }
    // Hands the driver whatever the test has put in the field; with none set there is no results
    // view.
    std::optional<ResultsSourceKind> results_view_source(const MenuShell&) const override { return results; }
};

// ASSERT macros cannot be used in a function that returns a value, so a folder that does not open
// records a failure and yields null, and the test runs on with no folder.
std::shared_ptr<const assets::NativeDirectory> open_folder(const testkit::TempDir& dir) {
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(index.has_value());
    return index ? *index : nullptr;
}

// Owns everything one headless run needs. A test changes the shell's fields directly, calls
// frame() and reads the outcome from the returned marker, from the shell or from the output in
// last. The rig is declared before the shell built from its environment, so it is destroyed after
// it.
struct Driver {
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
    ui::Context ctx;
    // The helpers below read this output, so they tell about the latest frame and nothing earlier;
    // a change to the shell shows after another frame().
    ui::FrameOutput last;
    // Between two calls of frame() this is already the time of the next frame. Setting
    // screen_changed_at to time - 5.0 therefore makes the next frame fall exactly five seconds
    // into an entrance.
    double time = 100.0;
    testkit::TempDir folder;

    // Without an argument the shell gets an error in place of a storage folder, so saves fail and
    // choices hold for the run. A test about saving passes a real path.
    explicit Driver(std::expected<std::filesystem::path, std::string> storage = std::unexpected(std::string("none"))) {
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(std::move(storage), {}, {}));
        shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(pages);
        // A running check changes what the welcome page shows: every file reads as being checked
        // and Cancel appears. Tests that want this state turn it on themselves.
        shell->data_job_running = false;
        shell->controls.applied = desktop::modern_game_controls();  // the default profile the shell starts with
        // Without this there may be no accessibility tree: labels() would come back empty,
        // spoken() would answer false, and click_on would have no nodes to find its widgets by.
        ctx.set_accessibility_active(true);
    }
    // The folder opened and one frame on Home, so that the frame's data
    // step has taken it in (it drops the menu images of another folder).
    void open_data() {
        // One terrain folder is enough for the theme list. Snow is a preferred theme, so the
        // choice does not depend on a random pick.
        folder.write("Data/Level/Snow/Level.dir", "x");
        shell->data_directory = open_folder(folder);
        // The frame below may move the menu on to another screen. Putting the stack back lets a
        // test set its stack before or after this call.
        const auto stack = shell->menu.stack;
        frame();
        shell->menu.stack = stack;
    }
    // One frame at the driver's clock; the marker the frame left.
    std::uint8_t frame(std::vector<ui::Event> events = {}, double step = 0.1) {
        // Each frame starts with an empty record; otherwise a page drawn earlier would look as if
        // it had been drawn again.
        pages->drawn.clear();
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = kWindow;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        // The clock moves after the frame has run, so events and animations in that frame see the
        // old time. With the default step, a screen change applied at the end of one frame is 0.1
        // s old in the next.
        time += step;
        // The marker is a Screen as a byte, or kNotDrawn when the router left the frame to the
        // original pages.
        return shell->frontend.drawn_screen;
    }
    // Registers a 4 by 4 texture under the image's number, since some screens are shown only when
    // their image is there. Call it after open_data(), whose data step would drop it again.
    void image(std::uint16_t number) {
        shell->frontend.panel.menu_images.emplace(
            number, ctx.add_named_texture("menu-" + std::to_string(number), ui::ColorImage({4, 4}, {}), {}));
    }
    // Closing is a command in the root viewport's output, so it is seen only in the frame that
    // sends it; a later frame without the command answers false again.
    bool closed() const {
        const auto it = last.viewport_outputs.find(0);
        if (it == last.viewport_outputs.end()) return false;
        return std::any_of(it->second.commands.begin(), it->second.commands.end(), [](const ui::ViewportCommand& c) {
            return std::holds_alternative<ui::ViewportCommand::Close>(c.value);
        });
    }
    // Collects labels and leaves out nodes that have just a value; spoken() looks at both.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        if (!last.accessibility_update) return out;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label) out.push_back(*node.label);
        return out;
    }
    // A node whose label or value reads the text, as a screen reader hears it.
    bool spoken(std::string_view text) const {
        if (!last.accessibility_update) return false;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return true;
        return false;
    }
    // Reads the painted shapes and not the accessibility tree, so a text can be found here and
    // still be unheard by a screen reader, or the other way round.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : last.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.emplace_back(t->galley->text());
        return out;
    }
    // Compares whole texts: a part of a longer line does not count as shown.
    bool shows(std::string_view text) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

// The router's marker for a frame that no modern page drew. It shares the byte with the screens,
// which is why the tests compare bytes and not Screen values.
constexpr std::uint8_t kNotDrawn = frontend::kNoScreenDrawn;
std::uint8_t byte(Screen s) { return static_cast<std::uint8_t>(s); }

// There is no folder here, a state in which the modern menu would put its welcome page on the
// stack. The unchanged stack shows that its step did not run at all.
TEST(MenuDriver, TheClassicMenusLeaveEveryFrameToTheOriginalPages) {
    Driver d;
    d.shell->menu.modern_menus = false;
    const auto stack = d.shell->menu.stack;
    EXPECT_EQ(d.frame(), kNotDrawn);
    EXPECT_EQ(d.shell->menu.stack, stack);
    EXPECT_TRUE(d.shows("Locate game…"));  // the hub's Home without a data folder
}

TEST(MenuDriver, TheWelcomePageHoldsUntilAFolderPassesItsCheck) {
    Driver d;
    // Without a folder: only the welcome page, and nothing off Home.
    EXPECT_EQ(d.frame(), byte(Screen::Welcome));
    EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Welcome});
    // The welcome page takes over Home alone. With the shell on another page the modern menu
    // leaves the frame undrawn, even though no folder has been accepted.
    d.shell->shell.page = ShellPage::Resources;
    EXPECT_EQ(d.frame(), kNotDrawn);
    d.shell->shell.page = ShellPage::Home;

    // A folder whose check named a problem keeps it.
    d.open_data();
    // One listed file problem is enough to hold the welcome page, although the folder itself is
    // open.
    d.shell->data_health = source::DataHealth{{{"Data/land.dat", source::data_health::Missing{}}}, true, {}};
    EXPECT_EQ(d.frame(), byte(Screen::Welcome));
    // An empty report lets the title come up in the same frame, with no extra frame of the welcome
    // page in between. The title replaces the welcome page on the stack, so Back cannot return to
    // it.
    d.shell->data_health = source::DataHealth{};
    EXPECT_EQ(d.frame(), byte(Screen::Opening));
    EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Opening});
}

// A folder found at fault after the title came up (its check ended after the
// first frame, or the start went straight to the hub) sends every screen
// before the hub's inner pages back to the welcome page, which names the
// files to the screen reader too; an inner page such as Settings stays.
TEST(MenuDriver, AFolderAtFaultTurnsTheScreensBeforePlayBackToTheWelcomePage) {
    const source::DataHealth fault{{{"Weapons/Revivo.wep", source::data_health::Damaged{"short"}}}, true, {}};
    // Each stack gets a driver of its own, because the first led back would leave its state to the
    // next.
    const std::vector<std::vector<Screen>> led_back{{Screen::Opening}, {Screen::Onboarding}, {Screen::Hub}};
    for (const std::vector<Screen>& stack : led_back) {
        Driver d;
        d.open_data();
        d.shell->menu.stack = stack;
        d.shell->data_health = fault;
        EXPECT_EQ(d.frame(), byte(Screen::Welcome)) << byte(stack.back());
        EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Welcome});
        EXPECT_TRUE(d.spoken("Weapons/Revivo.wep: Damaged"));
        // A required file the report does not name is read out as OK, so the page lists the good
        // files beside the damaged one.
        EXPECT_TRUE(d.spoken("Data/land.dat: OK"));
    }
    Driver d;
    d.open_data();
    // The screen on top decides: Hub is in this stack too, yet the page is not sent back because
    // Settings lies over it.
    d.shell->menu.stack = {Screen::Hub, Screen::Settings};
    d.shell->data_health = fault;
    EXPECT_EQ(d.frame(), byte(Screen::Settings));
}

TEST(MenuDriver, ADamagedMemberIsCountedNamedAndShownOnce) {
    Driver d;
    d.shell->data_health = source::DataHealth{};
    // The notice has two sentences. Noting damage keeps the first, which names the folder, and
    // replaces the second, which would no longer be true.
    d.shell->data_notice = "Found game data in /g. All required game files are present and readable.";
    // The view works on the shell itself: what note_damaged_data writes through it is read back
    // from d.shell below.
    menu::MenuShell view = desktop::menu_shell(*d.shell);
    // The three parts are the archive, the member inside it and the reason; they come out as
    // "archive is damaged (member: reason)".
    const source::data_health::DamagedMember back{"Data/LEVEL/Farm/LEVEL.DIR", "back.spr", "atlas size"};
    note_damaged_data(view, back);
    // The folder's health no longer says every file is readable ...
    EXPECT_EQ(d.shell->data_notice,
              "Found game data in /g. Data/LEVEL/Farm/LEVEL.DIR is damaged (back.spr: atlas size). Replace these "
              "files from your original installation.");
    EXPECT_TRUE(source::data_health::file_is_damaged(*d.shell->data_health, "Data/LEVEL/Farm/LEVEL.DIR"));
    EXPECT_EQ(source::data_health::files_with_damaged_members(*d.shell->data_health),
              std::vector<std::string>{"Data/LEVEL/Farm/LEVEL.DIR"});
    // ... and the strip over every page names the file and the member.
    EXPECT_EQ(d.shell->damaged_data_notice,
              "Data/LEVEL/Farm/LEVEL.DIR is damaged (back.spr: atlas size). Replace this file from your original "
              "installation.");

    // The same member found again (the theme loaded once more) is not shown again.
    d.shell->damaged_data_notice.clear();
    note_damaged_data(view, back);
    EXPECT_TRUE(d.shell->damaged_data_notice.empty());
    EXPECT_EQ(d.shell->data_health->damaged_members.size(), 1u);
    // A second member joins the sentence of the first.
    note_damaged_data(view, {"Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr", "atlas size"});
    EXPECT_EQ(d.shell->data_notice,
              "Found game data in /g. Data/LEVEL/Farm/LEVEL.DIR is damaged (back.spr: atlas size); Data/Gfx/Gfx.dir "
              "is damaged (data\\spr\\wwalk.spr: atlas size). Replace these files from your original installation.");
}

// A theme whose whole archive is refused leaves the title without its
// diorama: the archive is named over the page and in the folder's health
// all the same, and so is a water archive refused whole.
TEST(MenuDriver, AnArchiveRefusedWholeIsNamedOverThePageAndInTheHealth) {
    Driver d;
    d.shell->data_health = source::DataHealth{};
    d.shell->data_notice = "Found game data in /g. All required game files are present and readable.";
    menu::MenuShell view = desktop::menu_shell(*d.shell);
    // A load with no theme carries an error text in theme and names the archive in theme_damage. A
    // load that succeeded brings its damaged archives along in the theme's own list, which the
    // second half of the test uses.
    menu_art::DioramaLoad load;
    load.theme = std::string("Farm LEVEL.DIR: truncated");
    // With an empty member name the brackets hold the reason alone: "(truncated)" and not "(:
    // truncated)".
    load.theme_damage = menu_art::DamagedArtMember{"Data/LEVEL/Farm/LEVEL.DIR", "", "truncated"};
    note_diorama_damage(view, load);
    EXPECT_EQ(d.shell->damaged_data_notice,
              "Data/LEVEL/Farm/LEVEL.DIR is damaged (truncated). Replace this file from your original installation.");
    EXPECT_EQ(d.shell->data_notice,
              "Found game data in /g. Data/LEVEL/Farm/LEVEL.DIR is damaged (truncated). Replace these files from "
              "your original installation.");

    menu_art::ThemeArt theme;
    theme.damaged.push_back({"Data/Water/blue/Water.dir", "", "truncated"});
    load.theme = std::move(theme);
    // Without the reset the load would still name the terrain's archive beside the water's, and
    // the test could not tell which of them was noted.
    load.theme_damage.reset();
    note_diorama_damage(view, load);
    EXPECT_EQ(d.shell->damaged_data_notice,
              "Data/Water/blue/Water.dir is damaged (truncated). Replace this file from your original installation.");
    EXPECT_TRUE(source::data_health::file_is_damaged(*d.shell->data_health, "Data/Water/blue/Water.dir"));

    // An archive the folder check counted already is named by the page that
    // comes up without it all the same, and counted once.
    const std::string health = d.shell->data_notice;
    d.shell->damaged_data_notice.clear();
    load.theme = std::string("Farm LEVEL.DIR: truncated");
    load.theme_damage = menu_art::DamagedArtMember{"Data/LEVEL/Farm/LEVEL.DIR", "", "truncated"};
    note_diorama_damage(view, load);
    // Unlike a damaged member noted twice, an archive that costs the page its whole scene is named
    // again. The count stays at two, one for the terrain's archive and one for the water's.
    EXPECT_EQ(d.shell->damaged_data_notice,
              "Data/LEVEL/Farm/LEVEL.DIR is damaged (truncated). Replace this file from your original installation.");
    EXPECT_EQ(d.shell->data_notice, health);
    EXPECT_EQ(d.shell->data_health->damaged_members.size(), 2u);
}

// One row of the table below. The rows are filled by position, so a new field belongs at the end,
// and the defaults let a row stop after the last condition it needs.
struct MirrorCase {
    std::string name;
    ShellPage page;
    std::optional<Screen> shown;  // none: not drawn
    EditorKind editor = EditorKind::Teams;
    // Puts image 248 in place. The setup page is shown as Play with it and left to the original
    // look without it.
    bool setup_image = false;
    // Says that the editor was opened from the Workshop. On ResourceEditor this decides who draws:
    // voices opened from there show the Workshop screen, while options opened from the library are
    // left alone.
    bool workshop = false;
    bool missions = false;
    bool results = false;
    bool help = false;
};

TEST(MenuDriver, TheShellsScreenIsMirroredOrLeftToTheOriginalLook) {
    // The shell's page alone does not settle the screen; the editor, the images and the origin
    // count too. On SetupEditor with the images, options stay under Play, terrain has a screen of
    // its own, and teams go to the original look.
    const std::vector<MirrorCase> cases{
        {"home: the menu's own stack", ShellPage::Home, Screen::Hub},
        {"home with help open", ShellPage::Home, std::nullopt, EditorKind::Teams, false, false, false, false, true},
        {"local play", ShellPage::LocalPlay, std::nullopt},
        {"local play with the mission menu", ShellPage::LocalPlay, Screen::Missions, EditorKind::Teams, false, false,
         true},
        {"setup without the images", ShellPage::Setup, std::nullopt},
        {"setup with image 248", ShellPage::Setup, Screen::Play, EditorKind::Teams, true},
        // The Results screen ends in the router's running-match step first.
        {"multiplayer without a session", ShellPage::Multiplayer, Screen::Online},
        {"options from setup", ShellPage::SetupEditor, Screen::Play, EditorKind::Options, true},
        {"weapons from setup without images", ShellPage::SetupEditor, std::nullopt, EditorKind::Weapons},
        {"terrain from setup", ShellPage::SetupEditor, Screen::Terrain, EditorKind::Terrain, true},
        {"teams from setup", ShellPage::SetupEditor, std::nullopt, EditorKind::Teams, true},
        {"voices from the workshop", ShellPage::ResourceEditor, Screen::Workshop, EditorKind::SoundBanks, false, true},
        {"terrain from the workshop", ShellPage::ResourceEditor, Screen::Terrain, EditorKind::Terrain, false, true},
        {"options from the library", ShellPage::ResourceEditor, std::nullopt, EditorKind::Options},
        {"the resource viewer", ShellPage::ResourceViewer, std::nullopt},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // The folder has to be accepted first, or the welcome page would take the Home rows and
        // leave the others undrawn.
        d.open_data();
        d.shell->menu.stack = {Screen::Hub};
        d.shell->shell.page = c.page;
        d.shell->shell.editor_kind = c.editor;
        if (c.setup_image) d.image(248);
        d.shell->menu.workshop_origin = c.workshop;
        if (c.missions) d.shell->missions.menu.emplace();
        if (c.results) d.pages->results = ResultsSourceKind::Round;
        d.shell->frontend.home.help_open = c.help;
        // A single frame must be enough: the stack follows the shell's page before the frame is
        // drawn, not after it.
        const std::uint8_t marker = d.frame();
        if (!c.shown) {
            EXPECT_EQ(marker, kNotDrawn);
            continue;
        }
        EXPECT_EQ(marker, byte(*c.shown));
        // A mirrored screen lies over the hub, so the header's trail starts at Home; the hub
        // itself stands alone and is not doubled.
        const std::vector<Screen> expected =
            *c.shown == Screen::Hub ? std::vector<Screen>{Screen::Hub} : std::vector<Screen>{Screen::Hub, *c.shown};
        EXPECT_EQ(d.shell->menu.stack, expected);
    }
}

TEST(MenuDriver, HomeResetsTheMirroredScreensAndAnUnbuiltPageIsNotDrawn) {
    Driver d;
    d.open_data();
    // Results can be on the stack only while the shell shows something to mirror. On Home it is
    // left over and has to go.
    d.shell->menu.stack = {Screen::Hub, Screen::Results};
    EXPECT_EQ(d.frame(), byte(Screen::Hub));
    EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Hub});
    // Dropping the leftover screen counts as going back, which is the direction the page
    // transition uses.
    EXPECT_TRUE(d.shell->menu.screen_back);

    // The base pages build no hub: the original look draws it.
    d.pages->all_built = false;
    EXPECT_EQ(d.frame(), kNotDrawn);
}

TEST(MenuDriver, TheDirectEntryRunsOnTheFirstHomeFrameAndTheWorkshopOriginEnds) {
    Driver d;
    d.open_data();
    d.image(248);
    d.shell->menu.stack = {Screen::Hub};
    // A destination asked for at the start waits here until a frame runs on Home. It is cleared
    // once used, or every later return to Home would enter the setup again.
    d.shell->menu.pending_destination = Screen::Play;
    d.frame();
    EXPECT_FALSE(d.shell->menu.pending_destination);
    EXPECT_NE(d.shell->page(), ShellPage::Home);  // the local setup was entered

    Driver w;
    w.open_data();
    w.shell->menu.stack = {Screen::Hub, Screen::Workshop};
    // With this flag set, arriving at the Library means that the visit from the Workshop is over.
    // The frame goes on to Home and drops the flag, so that a later visit to the Library is not
    // cut short.
    w.shell->menu.workshop_origin = true;
    ASSERT_TRUE(w.shell->shell.enter(2));  // the Library
    ASSERT_EQ(w.shell->page(), ShellPage::Resources);
    w.frame();
    EXPECT_EQ(w.shell->page(), ShellPage::Home);
    EXPECT_FALSE(w.shell->menu.workshop_origin);
}

TEST(MenuDriver, AStartFromTheEnvironmentSkipsTheTitle) {
    Driver d;
    d.open_data();
    d.shell->menu = desktop::MenuUi{};
    // Assigns the base part alone: the shell's own type derives from the menu's MenuUi, and its
    // additions keep the fresh values from the line before.
    static_cast<menu::MenuUi&>(d.shell->menu) = menu::MenuUi(first_menu_screen("hub"));
    // The stack asks for the title on purpose. The hub comes up all the same, so the wish to skip
    // the title has to live outside the stack.
    d.shell->menu.stack = {Screen::Opening};  // as the welcome page hands over
    EXPECT_EQ(d.frame(), byte(Screen::Hub));
    EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Hub});
}

TEST(MenuDriver, BackOnAMirroredPageIsTheShellsBack) {
    Driver d;
    d.open_data();
    d.image(248);
    d.shell->menu.stack = {Screen::Hub};
    d.shell->menu.pending_destination = Screen::Play;
    d.frame();
    ASSERT_EQ(d.shell->page(), ShellPage::Setup);
    // The first frame consumes the destination and enters the setup; the second one is checked for
    // drawing it as Play.
    EXPECT_EQ(d.frame(), byte(Screen::Play));
    d.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_NE(d.shell->page(), ShellPage::Setup);
    // The shell has left the setup, but the stack still shows the old mirror, since it is brought
    // in line at the start of the next frame.
    EXPECT_EQ(d.shell->menu.stack, (std::vector<Screen>{Screen::Hub, Screen::Play}));
    // The menu's own screen pops through a request instead.
    Driver m;
    m.open_data();
    m.shell->menu.stack = {Screen::Hub, Screen::Settings};
    m.frame();
    m.frame({ui::Event::key(ui::Key::Escape, true)});
    // Settings belongs to the menu, so its Back is a request applied at the end of the same frame,
    // and the stack is already shorter here.
    EXPECT_EQ(m.shell->menu.stack, std::vector<Screen>{Screen::Hub});
}

TEST(MenuDriver, PagesSlideInAndTheQuitFadesToBlackThenCloses) {
    // A page enters from 6 % of the width ahead, or from 4 % behind when going back, and the rest
    // shrinks with the fourth power over 0.55 s. Halfway, at 0.275 s, (1/2)^4 = 1/16 of the 60
    // points is left. The third argument holds the page still.
    EXPECT_FLOAT_EQ(page_transition_shift(0.0, false, false, 1000.0f), 60.0f);
    EXPECT_FLOAT_EQ(page_transition_shift(0.0, true, false, 1000.0f), -40.0f);
    EXPECT_FLOAT_EQ(page_transition_shift(0.275, false, false, 1000.0f), 60.0f / 16.0f);
    EXPECT_FLOAT_EQ(page_transition_shift(0.55, false, false, 1000.0f), 0.0f);
    EXPECT_FLOAT_EQ(page_transition_shift(0.0, false, true, 1000.0f), 0.0f);
    // The fade to black runs for 1.2 s: at 0.6 s it is half of 255, rounded up to 128. The flag
    // that closes the window turns true only with full black.
    EXPECT_EQ(quit_fade(0.0), std::make_pair(std::uint8_t{0}, false));
    EXPECT_EQ(quit_fade(0.6), std::make_pair(std::uint8_t{128}, false));
    EXPECT_EQ(quit_fade(1.2), std::make_pair(std::uint8_t{255}, true));

    Driver d;
    d.open_data();
    d.shell->menu.stack = {Screen::Hub};
    d.frame();
    d.shell->menu.queue(Request::open(Screen::Settings));
    d.frame();  // the request is applied at the frame's end
    d.frame();
    ASSERT_TRUE(d.pages->page_rect);
    // Page positions are measured in this unit, which follows from the window's size, so the tests
    // compute it and do not write out points.
    const float u = menu_unit(1.0f, kWindow);
    EXPECT_FLOAT_EQ(d.pages->page_rect->min.y, 6.2f * u);
    // 0.1 s into the entrance: 4 % of the width in, shifted forwards.
    EXPECT_NEAR(d.pages->page_rect->min.x, 51.2f + 0.06f * std::pow(1.0f - 0.1f / 0.55f, 4.0f) * 1280.0f, 0.01f);

    d.shell->menu.queue(Request::quit());
    d.frame();
    EXPECT_FALSE(d.closed());
    // The frame that took the request already moved the clock on by 0.1 s; another 1.1 s brings
    // the next frame to the end of the 1.2 s fade.
    d.time += 1.1;
    d.frame();
    EXPECT_TRUE(d.closed());
    // Cleared when the close command goes out, so that the fade does not run on.
    EXPECT_FALSE(d.shell->menu.closing_time);
}

TEST(MenuDriver, TheStrongestCueOrFocusTickRumbles) {
    // Cues 1 and 2 by themselves do not rumble. Where several sources do, one wins and nothing is
    // added up: cue 8 gives (0.6, 300) beside cues 0 and 3, and also beside a focus tick of 0.5.
    EXPECT_FALSE(menu_rumble(std::vector<std::uint8_t>{1, 2}, {}));
    EXPECT_EQ(menu_rumble(std::vector<std::uint8_t>{0, 8, 3}, {}), std::make_pair(0.6f, std::uint32_t{300}));
    EXPECT_EQ(menu_rumble(std::vector<std::uint8_t>{0}, std::vector<float>{0.5f, 2.0f}),
              std::make_pair(0.6f, std::uint32_t{180}));
    EXPECT_EQ(menu_rumble(std::vector<std::uint8_t>{8}, std::vector<float>{0.5f}),
              std::make_pair(0.6f, std::uint32_t{300}));
}

// ---- loaders ----

TEST(MenuLoaders, AFolderChangeRestartsTheLoadersAndKeepsTheTheme) {
    // The first two folders share Snow and differ in the other terrain, which shows that a theme
    // is kept across the change; the third has no terrain at all.
    testkit::TempDir a, b, none;
    a.write("Data/Level/Snow/Level.dir", "x");
    a.write("Data/Level/Forest/Level.dir", "x");
    b.write("Data/Level/Snow/Level.dir", "x");
    b.write("Data/Level/Cheese/Level.dir", "x");
    none.write("Data/land.dat", "x");

    MenuDiorama d;
    EXPECT_TRUE(set_diorama_source(d, open_folder(a)));
    EXPECT_EQ(d.theme, "snow");  // the only preferred theme there
    EXPECT_TRUE(d.loader);
    const std::uint64_t generation = d.generation;
    // The folder already in use is not a change: nothing restarts and the generation stays, as the
    // count after the next folder confirms.
    EXPECT_FALSE(set_diorama_source(d, d.source));
    EXPECT_TRUE(set_diorama_source(d, open_folder(b)));
    EXPECT_EQ(d.theme, "snow");
    EXPECT_EQ(d.generation, generation + 1);
    EXPECT_TRUE(set_diorama_source(d, open_folder(none)));
    // A folder without terrains clears the kept theme as well, and the error says why there is no
    // scene.
    EXPECT_EQ(d.theme, std::nullopt);
    EXPECT_EQ(d.error, std::string(kNoThemes));

    // The audio loader follows the shell's folder and the music may start again.
    Driver s;
    s.open_data();
    s.frame();
    ASSERT_TRUE(s.shell->menu.loaders);
    // The sound loader must hold the same folder object as the shell; the scene's loader has
    // picked its theme from that folder too.
    EXPECT_EQ(s.shell->menu.loaders->audio_source, s.shell->data_directory);
    EXPECT_EQ(s.shell->menu.loaders->diorama.theme, "snow");
}

TEST(MenuLoaders, PreferredThemesComeFirstAndTheListsFirstOtherwise) {
    const auto theme = [](std::string key) { return menu_art::ThemeChoice{key, key, "blue", key, "blue"}; };
    const std::vector<menu_art::ThemeChoice> mixed{theme("art"), theme("hell"), theme("pirate")};
    // The last argument picks among the preferred themes present, here pirate and hell: 0 takes
    // the first and the largest value the last. "art" heads the list but is not preferred, so it
    // is passed over.
    EXPECT_EQ(choose_menu_theme(mixed, std::nullopt, 0), "pirate");  // preferred order: pirate before hell
    EXPECT_EQ(choose_menu_theme(mixed, std::nullopt, 0xFFFFFFFFu), "hell");
    // A theme already in use wins over the preferred ones as long as the list still has it.
    EXPECT_EQ(choose_menu_theme(mixed, "art", 0), "art");
    // "gone" is not in the list and neither entry is preferred, so the list's first is taken
    // whatever the number is.
    EXPECT_EQ(choose_menu_theme({theme("zoo"), theme("art")}, "gone", 7), "zoo");
    EXPECT_EQ(choose_menu_theme({}, std::nullopt, 7), std::nullopt);
}

// An output that opens at once and plays nothing. It notes each voice the host starts, or turns
// every one down with the error in refusal.
struct Voices final : platform::AudioBackend {
    // The category and the source's length in bytes. The length tells the files apart: "ogg!" has
    // 4 bytes and "flac flac" has 9.
    std::vector<std::pair<std::uint8_t, std::uint64_t>> started;
    std::optional<platform::AudioError> refusal;  // what every voice's decoder answers
    [[nodiscard]] std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t category,
                                                                                        platform::AudioSource source,
                                                                                        bool) override {
        // Answered before the voice is noted, so a refused one never appears in started.
        if (refusal) return std::unexpected(*refusal);
        started.emplace_back(category, source.length);
        return platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 22050);
    }
    // Opening finishes within this call, so there is nothing left for poll_open to report and the
    // tests need not wait.
    [[nodiscard]] std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

TEST(MenuLoaders, TheTitleMusicPrefersItsFlacSiblingAndStartsOncePerFolder) {
    struct Case {
        std::string name;
        std::string ogg;
        bool flac;
        std::optional<std::uint64_t> played;
    };
    for (const Case& c : std::vector<Case>{{"the pattern's file", "ogg!", false, 4},
                                           {"the flac sibling, found in any letter case", "ogg!", true, 9},
                                           {"an empty file stays silent", "", false, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        Driver d;
        // Written before open_data(), because the folder's index is made there and a file added
        // later would not be in it.
        d.folder.write("music/Track03.ogg", c.ogg);
        if (c.flac) d.folder.write("music/TRACK03.flac", "flac flac");
        d.open_data();
        auto backend = std::make_unique<Voices>();
        // The host takes the backend over in the next line; this pointer stays usable for reading
        // the record while the host keeps it.
        Voices* voices = backend.get();
        d.shell->audio_host = platform::AudioHost(std::move(backend));
        d.shell->audio_host.open();
        d.shell->audio_output = desktop::AudioOutputState::Ready;
        // Run before the music is asked for, so that the loaders stand on the shell's current
        // folder.
        frame_menu_loaders(*d.shell);
        start_menu_music(*d.shell);
        start_menu_music(*d.shell);  // once per folder, played or not
        // Set for the empty file as well. Otherwise a folder without playable music would be tried
        // again in every frame.
        EXPECT_TRUE(d.shell->menu.loaders->music_started);
        if (!c.played) {
            EXPECT_TRUE(voices->started.empty());
            continue;
        }
        ASSERT_EQ(voices->started.size(), 1u);
        EXPECT_EQ(voices->started[0], std::make_pair(std::uint8_t{0}, *c.played));
    }
}

// A title music file that is empty or that its decoder refuses is silent,
// and the folder's health counts it as damaged; an output that cannot
// play is no fault of the file.
TEST(MenuLoaders, ATitleMusicFileTheDecoderRefusesIsNamedAsDamaged) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<platform::AudioError> refusal;
        // The whole notice expected over the page. An empty text doubles as "not counted in the
        // folder's health", which the last check reads from it.
        std::string damage;  // empty: not damaged
    };
    for (const Case& c : std::vector<Case>{
             {"undecodable", "ogg!", platform::AudioError::Undecodable,
              "music/Track03.ogg is damaged (Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or "
              "FLAC file). Replace this file from your original installation."},
             {"empty", "", std::nullopt,
              "music/Track03.ogg is damaged (the file is empty). Replace this file from your original installation."},
             {"the output lost", "ogg!", platform::AudioError::OutputLost, ""}}) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.folder.write("music/Track03.ogg", c.bytes);
        d.open_data();
        // The damage is counted in this report, so one without faults has to be there first.
        d.shell->data_health = source::DataHealth{};
        auto backend = std::make_unique<Voices>();
        // Set before the backend moves into the host, after which the test holds no pointer to it.
        backend->refusal = c.refusal;
        d.shell->audio_host = platform::AudioHost(std::move(backend));
        d.shell->audio_host.open();
        d.shell->audio_output = desktop::AudioOutputState::Ready;
        frame_menu_loaders(*d.shell);
        start_menu_music(*d.shell);
        EXPECT_EQ(d.shell->damaged_data_notice, c.damage);
        EXPECT_EQ(source::data_health::file_is_damaged(*d.shell->data_health, "music/Track03.ogg"), !c.damage.empty());
    }
}

TEST(MenuLoaders, TheVignetteIsClearInTheMiddleAndDarkAtTheCorners) {
    EXPECT_EQ(vignette_alpha(8, 5), 0);
    EXPECT_EQ(vignette_alpha(6, 3), 0);
    // The numbers in these three lines fit dark = 1 - (1 - 0.55 r) b, with the alpha 255 times
    // that, rounded. For this corner 1 - 0.509 * 0.65 = 0.669, and 255 * 0.669 gives 171. The
    // smaller b at the bottom makes the lower corners darker than the upper ones.
    EXPECT_EQ(vignette_alpha(0, 0), 171);    // d 0.951, r 0.892, b 0.65: dark 0.669
    EXPECT_EQ(vignette_alpha(16, 10), 192);  // r past 1, b 0.55: dark 1 − 0.55 · 0.45
    EXPECT_EQ(vignette_alpha(8, 10), 154);   // d 0.778, r 0.506, b 0.55: dark 0.603
    const ui::Mesh mesh = vignette_mesh(kWindow);
    // The grid has 16 by 10 cells, so 17 * 11 = 187 vertices. All are kept, also those in the
    // clear middle that no triangle uses.
    EXPECT_EQ(mesh.vertices.size(), 187u);
    EXPECT_EQ(mesh.vertices.back().pos, (ui::Pos2{1280, 800}));
    // The clear middle draws nothing: no triangle is clear at every corner,
    // and each of the grid's darkened corners is still drawn.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // Two triangles for each of the 160 cells would need 960 indices; fewer means that some were
    // left out.
    EXPECT_LT(mesh.indices.size(), 16u * 10u * 6u);
    std::vector<bool> used(mesh.vertices.size(), false);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        bool dark = false;
        // One darkened corner is enough to keep a triangle, since the colour fades across it.
        // Dropping it as well would leave a hard edge around the clear middle.
        for (std::size_t k = 0; k < 3; ++k) {
            dark |= mesh.vertices[mesh.indices[t + k]].color.a != 0;
            used[mesh.indices[t + k]] = true;
        }
        EXPECT_TRUE(dark) << "triangle " << t / 3;
    }
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
        if (mesh.vertices[v].color.a != 0) {
          EXPECT_TRUE(used[v]) << "vertex " << v;
        }
}

// ---- title and onboarding ----

TEST(MenuTitle, AnyInputLeadsToOnboardingOrTheHubByTheBindings) {
    struct Case {
        std::string name;
        bool onboarded;
        bool custom;
        // The choice of controls is offered only to a player who has neither been through it nor
        // changed the controls.
        Screen next;
    };
    for (const Case& c : std::vector<Case>{{"first run", false, false, Screen::Onboarding},
                                           {"customised controls", false, true, Screen::Hub},
                                           {"onboarded", true, false, Screen::Hub}}) {
        SCOPED_TRACE(c.name);
        Driver d;
        d.open_data();
        d.shell->menu.preferences.onboarded = c.onboarded;
        // Any profile other than the default counts as a choice already made.
        if (c.custom) d.shell->controls.applied = desktop::classic_game_controls();
        ASSERT_EQ(d.frame(), byte(Screen::Opening));
        d.frame({ui::Event::key(ui::Key::A, true)});
        EXPECT_TRUE(d.shell->menu.started);
        EXPECT_EQ(d.shell->menu.current_screen(), c.next);
        // Custom controls also set the flag, so the question does not come back after a later
        // reset. In the first run it stays false until a preset is chosen.
        EXPECT_EQ(d.shell->menu.preferences.onboarded, c.onboarded || c.custom);
    }
}

TEST(MenuTitle, AFailedPreferenceSaveIsShownAndTheChoiceHoldsForTheRun) {
    testkit::TempDir storage;
    // Writing a file below that name makes the name a folder, so saving the preferences as a file
    // there must fail although the storage itself works.
    storage.write("menu-v1.conf/blocked", "x");  // the record's path is a folder
    Driver d(storage.path());
    d.open_data();
    // Custom controls make the title set the onboarded flag, and it is this change that has to be
    // saved.
    d.shell->controls.applied = desktop::classic_game_controls();
    d.frame();
    d.frame({ui::Event::key(ui::Key::A, true)});
    EXPECT_TRUE(d.shell->menu.preferences.onboarded);
    ASSERT_TRUE(d.shell->menu.notice);
    EXPECT_TRUE(d.shell->menu.notice->detail.starts_with("Applies for this run; not saved: "))
        << d.shell->menu.notice->detail;
}

TEST(MenuTitle, ABackdropClickDisturbsTheSceneOnReleaseOnly) {
    Driver d;
    d.open_data();
    d.frame();
    const ui::Pos2 corner{40, 40};
    // The press alone does nothing: neither the title nor the scene reacts until the button comes
    // up. Unlike a key, a click beside the start button does not start the game.
    d.frame({ui::Event::pointer_moved(corner), ui::Event::button(corner, ui::PointerButton::Primary, true)});
    EXPECT_EQ(d.shell->menu.current_screen(), Screen::Opening);
    EXPECT_TRUE(d.pages->impacts.empty());
    d.frame({ui::Event::button(corner, ui::PointerButton::Primary, false)});
    EXPECT_EQ(d.shell->menu.current_screen(), Screen::Opening);
    EXPECT_EQ(d.pages->impacts, std::vector<ui::Pos2>{corner});
    // The button itself starts.
    const auto* node = d.last.accessibility_update->find(ui::Id::from_text("menu-title-start"));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds);
    const ui::Pos2 c{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                     static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
    // Moving, pressing and releasing in one frame is a full click, aimed at the bounds the last
    // frame reported.
    d.frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
             ui::Event::button(c, ui::PointerButton::Primary, false)});
    EXPECT_EQ(d.shell->menu.current_screen(), Screen::Onboarding);
}

TEST(MenuTitle, TheLayoutFollowsTheLogoAndReducedMotionHoldsItStill) {
    EXPECT_EQ(title_product_name(), "T\u2009A\u2009R\u2009V\u2009O\u2009L\u2009D");
    EXPECT_TRUE(title_subtitle().ends_with("D\u200A"));
    EXPECT_EQ(title_version_line(), "v0.2.3 · Tarvold");

    // Gives the top of the drawn name, or -1 if the frame does not show it. Each call has its own
    // driver, so no entrance carries over from one measurement to the next.
    const auto name_top = [](bool logo, bool still, double since) {
        Driver d;
        d.open_data();
        d.shell->comfort.motion = still;
        d.frame();
        // 4 by 2 pixels of four bytes each make the 32 bytes. Once the art holds a "logo", the
        // name is placed by it.
        if (logo) menu_image_texture(d.shell->menu.art, d.ctx, "logo", 4, 2, std::vector<std::uint8_t>(32, 255));
        d.shell->menu.screen_changed_at = d.time - since;
        d.frame();
        for (const auto& s : d.last.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == title_product_name())
                return t->pos.y;
        return -1.0f;
    };
    const float u = menu_unit(1.0f, kWindow);
    // Without a logo the name stands 8u under the 9 % line, whatever the motion.
    EXPECT_NEAR(name_top(false, false, 0.0), 0.09f * 800.0f + 8.0f * u, 0.01f);
    // With reduced motion the logo is in place from the first frame.
    EXPECT_FLOAT_EQ(name_top(true, true, 0.0), name_top(true, false, 5.0));
    // The y axis runs downwards, so a smaller value means that the name starts higher and comes
    // down into its place.
    EXPECT_LT(name_top(true, false, 0.0), name_top(true, false, 5.0));
}

// The title's pulse and sway ask for a frame once a drawn edge has moved a
// pixel, never sooner than a display frame; held still, the settled title
// asks for none.
TEST(MenuTitle, ThePulseAsksForFramesAtItsOwnRateAndAStillTitleForNone) {
    const auto settled_delay = [](bool still, bool logo) {
        Driver d;
        d.open_data();
        d.shell->comfort.motion = still;
        d.frame();
        if (logo) menu_image_texture(d.shell->menu.art, d.ctx, "logo", 4, 2, std::vector<std::uint8_t>(32, 255));
        d.shell->menu.screen_changed_at = d.time - 10.0;  // the entrance long over
        // Short steps, and a few of them, so that one-off requests of the first frames have passed
        // and the delay left is that of the pulse.
        for (int i = 0; i < 3; ++i) d.frame({}, 1.0 / 60.0);
        EXPECT_EQ(d.shell->menu.current_screen(), Screen::Opening);
        return d.last.viewport_outputs.at(0).repaint_delay;
    };
    // The logo is there in this case too: with reduced motion neither the pulse nor the sway asks
    // for frames.
    EXPECT_GE(settled_delay(true, true), ui::Duration::seconds(1)) << "nothing moves";
    for (const bool logo : {false, true}) {
        const ui::Duration pulse = settled_delay(false, logo);
        EXPECT_GE(pulse, ui::kDisplayFrame) << "logo " << logo;
        // Wherever the swing stands, an edge moves a pixel within half of
        // the pulse's 1.6 s.
        EXPECT_LE(pulse, (ui::Duration{0, 800'000'000})) << "logo " << logo;
    }
}

// However fast a motion, the frames it asks for are a display frame apart.
TEST(MenuAnimationFrame, NoMotionAsksSoonerThanADisplayFrame) {
    // The first three waits are below one display frame and are raised to it; 0.05 s and 2.5 s
    // pass unchanged, split into seconds and nanoseconds.
    const std::vector<std::pair<double, ui::Duration>> cases{
        {0.0, ui::kDisplayFrame},
        {0.001, ui::kDisplayFrame},
        {1e-9, ui::kDisplayFrame},
        {0.05, ui::Duration{0, 50'000'000}},
        {2.5, ui::Duration{2, 500'000'000}},
    };
    const auto delay = [](double seconds) {
        // A new context for each value, so that no request from an earlier case can shorten the
        // delay.
        ui::Context ctx;
        const ui::FrameOutput out = ctx.run_ui({}, [&](ui::Ui& u) { request_animation_frame(u.ctx(), seconds); });
        return out.viewport_outputs.at(0).repaint_delay;
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(delay(seconds), expected) << seconds;
    // An edge that never moves a pixel asks for no frame soon.
    EXPECT_GE(delay(std::numeric_limits<double>::infinity()), ui::Duration::seconds(60));
}

// A swinging edge is a pixel on soon where it swings fast and late at its
// turns; one whose whole swing is under a pixel never.
TEST(MenuAnimationFrame, ASineEdgeIsDueOnceItHasMovedAPixel) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        // The edge stands at amplitude * sin(omega * time), and wait is the time until it is one
        // pixel away from there. From the top of a swing of 2 it has to fall to 1, where the sine
        // is 1/2: from pi/2 to 5pi/6, which is pi/3.
        double amplitude, omega, time, wait;
    };
    const std::vector<Case> cases{
        {2.0, 1.0, 0.0, pi / 6.0},             // through the middle: sin reaches 1/2
        {2.0, 1.0, pi / 2.0, pi / 3.0},        // at the top: back down to 1/2
        {2.0, 1.0, -pi / 2.0, pi / 3.0},       // at the bottom, before the clock's zero
        {2.0, 2.0, 0.0, pi / 12.0},            // twice as fast, half the wait
        {200.0, 1.0, 0.0, std::asin(0.005)},   // a wide swing: about 1/200 s
        {1.0, 1.0, 0.0, pi / 2.0},             // a pixel each way: only at the turn
        {2.0, 1.0, 2.0 * pi + pi / 2.0, pi / 3.0},  // a turn later, the same
    };
    for (const Case& c : cases)
        EXPECT_NEAR(seconds_to_next_sine_pixel(c.amplitude, c.omega, c.time), c.wait, 1e-9)
            << c.amplitude << " " << c.omega << " " << c.time;
    // A swing of 0.4 each way covers 0.8 of a pixel in all, so a whole pixel is never reached. No
    // amplitude or no speed gives the same answer.
    EXPECT_TRUE(std::isinf(seconds_to_next_sine_pixel(0.4, 1.0, 0.0)));
    EXPECT_TRUE(std::isinf(seconds_to_next_sine_pixel(0.0, 1.0, 0.0)));
    EXPECT_TRUE(std::isinf(seconds_to_next_sine_pixel(5.0, 0.0, 0.0)));
}

TEST(MenuOnboarding, SkippingChoosesTheClassicPresetAndBothPresetsApply) {
    Driver d;
    d.open_data();
    d.shell->menu.stack = {Screen::Hub, Screen::Onboarding};
    ASSERT_EQ(d.frame(), byte(Screen::Onboarding));
    d.frame({ui::Event::key(ui::Key::Escape, true)});
    // Escape counts as a choice: the classic preset replaces the default profile and the flag is
    // set, so the page does not come up again.
    EXPECT_EQ(d.shell->controls.applied, desktop::classic_game_controls());
    EXPECT_TRUE(d.shell->menu.preferences.onboarded);
    // The page leaves the stack in the frame that took the key, and the hub below it is shown
    // next.
    EXPECT_EQ(d.shell->menu.stack, std::vector<Screen>{Screen::Hub});
    ASSERT_TRUE(d.shell->menu.notice);
    EXPECT_EQ(d.shell->menu.notice->title, "Classic controls");
    // Without storage the save failure is the notice's detail.
    EXPECT_EQ(d.shell->menu.notice->detail, "Control storage unavailable; applied for this run.");

    // The presets work without a folder or a frame. Going from 1 back to 0 shows that each one
    // replaces the whole profile, mouse aiming included.
    Driver m;
    (void)apply_onboarding_preset(*m.shell, 1);
    EXPECT_EQ(m.shell->controls.applied, desktop::modern_game_controls());
    EXPECT_NE(m.shell->controls.applied.mouse_aims, 0);
    (void)apply_onboarding_preset(*m.shell, 0);
    EXPECT_EQ(m.shell->controls.applied.mouse_aims, 0);
}

TEST(MenuOnboarding, TheHeadingShrinksAPointAtATimeAndStopsAtEightPoints) {
    Driver d;
    d.open_data();
    d.shell->menu.stack = {Screen::Hub, Screen::Onboarding};
    d.frame();
    ui::RawInput raw;
    raw.time = d.time;
    // Far too narrow for the heading, so that the shrinking runs down to its limit. Driver::frame
    // has a fixed window, so this frame is run by hand.
    raw.screen_rect = ui::Rect{{0, 0}, {60, 400}};
    d.last = d.ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*d.shell, u); });
    // Stays 0 when the heading is not drawn, which the lower bound of 7 below then reports.
    float size = 0;
    for (const auto& s : d.last.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == "Choose your controls")
            size = t->galley->job->sections[0].format.font_id.size;
    const float start = 2.6f * menu_unit(1.0f, {{0, 0}, {60, 400}});
    EXPECT_LE(size, 8.0f);
    EXPECT_GT(size, 7.0f);
    // The size goes down in whole points until it is no longer above 8. A start of 10.4 would take
    // ceil(2.4) = 3 steps and end at 7.4, which is why the result may lie between 7 and 8.
    EXPECT_FLOAT_EQ(start - size, std::ceil(start - 8.0f));
}

// ---- icon source ----

TEST(MenuIconSource, VectorIconsAlwaysAndStripFramesOnceTheArtIsIn) {
    MenuArt art;
    for (const std::uint8_t icon : {1, 25, 49})
        EXPECT_TRUE(std::holds_alternative<VectorIcon>(*menu_icon_source(art, icon)));
    EXPECT_EQ(std::get<VectorIcon>(*menu_icon_source(art, 4)).primitives.size(), nation_icon(4)->size());
    // These numbers come from picture strips or do not exist; with no art loaded both give
    // nothing, and a caller has to cope with an empty answer.
    for (const std::uint8_t icon : {0, 50, 51, 255}) EXPECT_FALSE(menu_icon_source(art, icon));

    ui::Context ctx;
    // One pixel high, so each frame is one pixel wide: 30 frames in the first strip and 22 in the
    // second, at four bytes a pixel.
    menu_image_texture(art, ctx, "394", 30, 1, std::vector<std::uint8_t>(120, 1));
    menu_image_texture(art, ctx, "395", 22, 1, std::vector<std::uint8_t>(88, 1));
    const auto uv = [&](std::uint8_t icon) { return std::get<SpriteIcon>(*menu_icon_source(art, icon)).uv; };
    EXPECT_EQ(uv(0), (ui::Rect{{0.0f, 0.0f}, {1.0f / 30.0f, 1.0f}}));
    EXPECT_EQ(std::get<SpriteIcon>(*menu_icon_source(art, 0)).texture, art.at("394").texture.id());
    // Icon 50 is frame 20 and icon 51 is frame 21 of the second strip, so the frame is the icon's
    // number less 30. Icon 52 would be frame 22 of 22 and starts at 1.0.
    EXPECT_EQ(uv(50), (ui::Rect{{20.0f / 22.0f, 0.0f}, {21.0f / 22.0f, 1.0f}}));
    EXPECT_EQ(uv(51), (ui::Rect{{21.0f / 22.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_GE(uv(52).min.x, 1.0f);  // past the strip's end
}

// ---- welcome page and chip ----

TEST(MenuWelcome, TheFilesShowWhileACheckRunsOrAProblemIsReported) {
    const float u = 20.0f;
    // With u = 20 the panel is 40 u wide and 27 u high, or 32.5 u with the list of files. In the
    // small window it is held to 90 % of the width and 88 % of the height: 360 by 264.
    EXPECT_EQ(welcome_panel_size(u, kWindow, false), (ui::Vec2{800, 540}));
    EXPECT_EQ(welcome_panel_size(u, kWindow, true), (ui::Vec2{800, 650}));
    EXPECT_EQ(welcome_panel_size(u, {{0, 0}, {400, 300}}, true), (ui::Vec2{360, 264}));

    // The names are spelled in another letter case than the ones asked for below; the lookup has
    // to ignore it, or both files would read as OK.
    source::DataHealth report{{{"DATA/GFX/GFX.DIR", source::data_health::Damaged{"bad"}},
                               {"weapons/revivo.wep", source::data_health::Unreadable{"no"}}},
                              true,
                              {}};
    EXPECT_EQ(required_file_status(report, "Data/Gfx/Gfx.dir"), "Damaged");
    EXPECT_EQ(required_file_status(report, "Data/land.dat"), "OK");
    EXPECT_EQ(required_file_status(report, "Weapons/Revivo.wep"), "Unreadable");

    Driver d;
    d.frame();
    // With no report and no check running there is nothing to say about the files, so the list is
    // left out.
    EXPECT_FALSE(d.shows("Required game files"));
    d.shell->data_health = report;
    d.frame();
    EXPECT_TRUE(d.shows("Damaged"));
    EXPECT_TRUE(d.shows("OK"));

    // A running check: every file checking, the field kept, Cancel shown.
    d.shell->data_job_running = true;
    d.shell->data_folder_input = "/games/davove";
    d.frame();
    const auto texts = d.texts();
    // All three files read as being checked, also the two that the old report calls damaged and
    // unreadable: a running check hides its results.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Checking…"), 3);
    EXPECT_TRUE(d.shows("Cancel"));
    // With both messages empty the page falls back to a line of its own, so a running check is
    // never without a text.
    d.shell->status_message.clear();
    d.shell->data_notice.clear();
    d.frame();
    EXPECT_TRUE(d.shows("Reading the folder…"));
}

// The welcome page reads out all it shows: first seen, with a file at
// fault, and while a check runs.
TEST(MenuWelcome, EveryTextItDrawsHasANode) {
    Driver d;
    // Holds the panel in place, so that each state is looked at as it finally stands and not
    // halfway through its entrance.
    d.shell->comfort.motion = true;
    const auto check = [&](std::string_view when) {
        // The ASSERT leaves the lambda and not the test, so the later states are still checked
        // after one has failed.
        ASSERT_EQ(d.frame(), byte(Screen::Welcome)) << when;
        for (const std::string& missing : ui::testing::texts_without_nodes(d.last)) ADD_FAILURE() << when << ": " << missing;
    };
    check("first seen");
    d.shell->data_health =
        source::DataHealth{{{"Data/land.dat", source::data_health::Missing{}}}, true, {}};
    check("a file missing");
    d.shell->data_job_running = true;
    d.shell->data_folder_input = "/games/davove";
    check("checking");
}

// A click on the centre of a widget the last frame registered.
std::vector<ui::Event> click_on(const Driver& d, std::string_view id) {
    // Needs a frame before it, since the bounds come from that frame's tree. If the widget is
    // missing, the failure is recorded and no events are returned, so the test goes on without a
    // click.
    const auto* node = d.last.accessibility_update->find(ui::Id::from_text(id));
    EXPECT_NE(node, nullptr) << id;
    if (node == nullptr || !node->bounds) return {};
    const ui::Pos2 c{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                     static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
    return {ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
            ui::Event::button(c, ui::PointerButton::Primary, false)};
}

TEST(MenuWelcome, LocateAsksForThePickerAndInspectChecksTheTypedFolder) {
    Driver d;
    d.shell->comfort.motion = true;  // the panel stands still under the pointer
    d.frame();
    d.frame(click_on(d, "menu-welcome-locate"));
    const auto& commands = d.last.viewport_outputs.at(0).commands;
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const ui::ViewportCommand& c) {
        return std::holds_alternative<ui::ViewportCommand::PickFolder>(c.value);
    }));
    // Remembers that an answer from the folder dialog is still to come; the command itself is gone
    // with the frame.
    EXPECT_TRUE(d.shell->folder_pick_pending);

    Driver typed;
    typed.shell->data_folder_input = " \u3000";  // blank: Inspect stays disabled
    typed.frame();
    typed.frame(click_on(typed, "menu-welcome-inspect"));
    // The rig records each folder that it is asked to index; an empty list shows that the click on
    // the disabled button started nothing.
    EXPECT_TRUE(typed.rig.calls->indexed.empty());
    typed.shell->data_folder_input = "/games/davove";
    typed.frame();
    typed.frame(click_on(typed, "menu-welcome-inspect"));
    EXPECT_EQ(typed.rig.calls->indexed, std::vector<std::string>{"/games/davove"});
    // Armed means that the result of this check is still wanted. An edit or a cancel takes it
    // back.
    EXPECT_TRUE(typed.shell->folder_prompt.armed);
}

TEST(MenuWelcome, EditsAndCancelAdvanceTheGenerationAndDisarmTheCheck) {
    Driver d;
    d.shell->folder_prompt.armed = true;
    d.shell->data_job_running = true;
    mark_data_folder_edited(*d.shell);
    EXPECT_TRUE(d.shell->folder_prompt.edited);
    // Each edit moves the generation on, so the answer to a check started earlier can be told from
    // a current one.
    EXPECT_EQ(d.shell->folder_prompt.generation, 1u);
    EXPECT_FALSE(d.shell->folder_prompt.armed);
    EXPECT_TRUE(d.shell->folder_prompt.cancel_requested);
    EXPECT_EQ(d.shell->status_message, "Choose your data folder, then Inspect folder.");
    // At the largest value the counter stays where it is and stale is set. Wrapping round to 0
    // would let an old answer match a new check.
    d.shell->folder_prompt.generation = UINT64_MAX;
    mark_data_folder_edited(*d.shell);
    EXPECT_TRUE(d.shell->folder_prompt.stale);
    EXPECT_EQ(d.shell->folder_prompt.generation, UINT64_MAX);
}

TEST(MenuWelcome, BackOpensTheQuitConfirmationOnce) {
    Driver d;
    d.frame();
    d.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_EQ(d.shell->menu.overlay, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
    EXPECT_EQ(d.pages->overlays.size(), 0u);  // opened at the frame's end
    // With the confirmation open, the second Escape goes to the overlay. No request is left over,
    // so a second confirmation cannot open behind the first.
    d.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_EQ(d.shell->menu.overlay, static_cast<std::uint8_t>(MenuOverlay::QuitConfirm));
    EXPECT_TRUE(d.shell->menu.requests.empty());
    EXPECT_EQ(d.pages->overlays, std::vector<std::uint8_t>{0});
}

TEST(MenuWelcome, TheQuitConfirmationQuitsOrStays) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit);
        Driver d;
        // The card has to be drawn for real here, because its buttons take the keys; the recording
        // alone would ignore Enter and Escape.
        d.pages->base_overlay = true;
        d.frame();
        d.frame({ui::Event::key(ui::Key::Escape, true)});
        d.frame();  // the card, focused on Quit
        if (quit) {
            d.frame({ui::Event::key(ui::Key::Enter, true)});
            // Quitting only starts the fade; the window closes later, when the fade has ended.
            EXPECT_TRUE(d.shell->menu.closing_time);
        } else {
            d.frame({ui::Event::key(ui::Key::Escape, true)});
            EXPECT_FALSE(d.shell->menu.closing_time);
        }
        // Both answers close the card, so it does not stay on top while the screen fades.
        EXPECT_EQ(d.shell->menu.overlay, kNoOverlay);
    }
}

TEST(MenuChip, AnEmptyNameReadsPlayer) {
    Driver d;
    d.open_data();
    d.shell->menu.stack = {Screen::Hub};
    d.frame();
    const auto labels = d.labels();
    // The name in the settings is empty here, and the spoken label falls back to the word that the
    // chip shows in its place.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Player card: Player"), labels.end());
    d.shell->multiplayer.settings.name = "Ann";
    d.frame();
    EXPECT_TRUE(d.shows("Ann"));
}

TEST(MenuHeader, TheBreadcrumbNamesTheStackAndTheLastLabelIsLargest) {
    Driver d;
    d.open_data();
    // The title lies below the hub in this stack, yet the trail begins with Home: the opening
    // screen gets no crumb.
    d.shell->menu.stack = {Screen::Opening, Screen::Hub, Screen::Teams};
    d.frame();
    const float u = menu_unit(1.0f, kWindow);
    std::vector<std::pair<std::string, float>> crumbs;
    for (const auto& s : d.last.shapes) {
        const auto* t = s.shape.get_if<ui::Shape::Text>();
        if (t == nullptr) continue;
        const std::string text(t->galley->text());
        if (text == "Home" || text == "›" || text == "Teams")
            crumbs.emplace_back(text, t->galley->job->sections[0].format.font_id.size);
    }
    // Checked as a minimum, since the same words may be drawn elsewhere in the frame; the order is
    // then read from the first two entries and the last.
    ASSERT_GE(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[0].first, "Home");
    // The crumbs before the last one are drawn at 0.7 of its size.
    EXPECT_NEAR(crumbs[0].second, 0.7f * 2.1f * u, 1e-4f);
    EXPECT_EQ(crumbs[1].first, "›");
    EXPECT_EQ(crumbs.back().first, "Teams");
    EXPECT_FLOAT_EQ(crumbs.back().second, 2.1f * u);
}

TEST(MenuLoaders, AChosenTerrainRestartsTheDioramaOnItsExactFolderName) {
    testkit::TempDir folder;
    folder.write("Data/Level/Snow/Level.dir", "x");
    folder.write("Data/Level/Forest/Level.dir", "x");
    MenuDiorama d;
    ASSERT_TRUE(set_diorama_source(d, open_folder(folder)));
    const std::uint64_t first = d.loader->generation();

    // The same terrain twice: two loads, the second one's message is the one taken.
    start_menu_diorama(d, "Forest");
    // The second call must not be skipped as a repeat: the theme is the same, but each call starts
    // a load of its own and takes the next generation.
    start_menu_diorama(d, "Forest");
    EXPECT_EQ(d.theme, "forest");
    EXPECT_EQ(d.loader->generation(), first + 2);
    std::optional<menu_art::DioramaLoad> arrived;
    // The load runs on a thread of its own, so the answer is polled for up to about five seconds
    // before the test gives up.
    for (int i = 0; i < 5000 && !arrived; ++i) {
        arrived = d.loader->poll();
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(arrived);
    // The first load's answer is dropped and never handed out, even if it finishes first.
    EXPECT_EQ(arrived->generation, first + 2);

    // A name that differs only in case starts nothing and leaves nothing pending.
    start_menu_diorama(d, "forest");
    // The folder is called "Forest", and the name given must match it exactly, although the
    // theme's key is kept in small letters.
    EXPECT_FALSE(d.loader->loading());
    EXPECT_EQ(d.loader->generation(), first + 2);

    // Without game data no load starts and no status is set.
    MenuDiorama empty;
    start_menu_diorama(empty, "Forest");
    // With no source set the call returns without creating a loader, so later code must expect a
    // null one.
    EXPECT_FALSE(empty.loader);
    EXPECT_FALSE(empty.error);
}

}  // namespace
}  // namespace kx::client::menu
