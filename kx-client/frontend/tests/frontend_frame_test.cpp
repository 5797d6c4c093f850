// The frontend frame router on a shell with recording pages: which page each
// screen and set of flags reaches and where the frame ends, the running match
// in the frame, and the data and artwork steps before the pages.
#include "kx/client/desktop/frontend_frame.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/data_artwork.hpp"
#include "kx/client/desktop/device_loss.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/running_match.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopShell;

using desktop::ShellPage;

// Records every page the router tries; the named pages report that they drew.
class RecordingPages final : public FramePages {
public:
    // Names in the order the router called them. Router::frame clears the list first, so it
    // describes a single frame.
    std::vector<std::string> ran;
    // A page named here answers true, which for the pages that return a result ends the route.
    // Naming a page that returns nothing, such as "escape", has no effect on the router.
    std::set<std::string> draws;
    bool restorable = false;

    bool automatic_demonstration(DesktopShell&, ui::Ui&) override { return record("demo"); }
    bool draw_frontend_pages(DesktopShell&, ui::Ui&) override { return record("menu"); }
    // Recorded whenever the router offers the frame to the Escape handling, even though no key was
    // pressed.
    void handle_escape(DesktopShell&, ui::Ui&) override { record("escape"); }
    // A value lets the router go on to local_setup_host; nullopt sends the frame on to the
    // ordinary pages. The call is recorded in both cases, so a failed restore stays visible in the
    // route.
    std::optional<std::uint8_t> restore_last_setup(DesktopShell&) override {
        record("restore");
        return restorable ? std::optional<std::uint8_t>(1) : std::nullopt;
    }
    bool local_setup_host(DesktopShell&, ui::Ui&, std::uint8_t) override { return record("setup"); }
    bool portable_client_help_page(DesktopShell&, ui::Ui&) override { return record("help"); }
    bool original_about_page(DesktopShell&, ui::Ui&) override { return record("about"); }
    bool home_host(DesktopShell&, ui::Ui&) override { return record("home"); }
    bool original_team_page(DesktopShell&, ui::Ui&) override { return record("team"); }
    bool scheme_editor_host(DesktopShell&, ui::Ui&) override { return record("scheme"); }
    bool terrain_browser_page(DesktopShell&, ui::Ui&) override { return record("terrain"); }
    bool original_bank_page(DesktopShell&, ui::Ui&) override { return record("bank"); }
    bool original_settings_page(DesktopShell&, ui::Ui&) override { return record("settings"); }
    bool original_multiplayer_team_page(DesktopShell&, ui::Ui&) override { return record("multiplayer"); }
    // This page gives no answer, so the name it records carries the extra fact instead: whether
    // its area is still the whole root.
    void results_summary_page(DesktopShell&, ui::Ui& area) override {
        // Over the backdrop the area is the image's rectangle less 8 points.
        record(area.max_rect() == root ? "host" : "host+backdrop");
    }
    void scheme_back_dialogs(DesktopShell&, ui::Ui&) override { record("back-dialogs"); }
    void classic_chat_panel(DesktopShell&, ui::Ui&) override { record("chat"); }
    // The widgets are real ones, so the panel takes up room and can be clicked. With panel_lines
    // at 0 it draws nothing but is still recorded.
    bool action_replay_review_panel(DesktopShell&, ui::Ui& area) override {
        // The panel's button and its status lines, as many as asked.
        if (panel_lines > 0) {
            // Overwritten in each frame that shows the button, so it tells about the latest such
            // frame only.
            panel_clicked = ui::Button(ui::WidgetText("Replay this action (R)")).ui(area).clicked;
            for (int i = 1; i < panel_lines; ++i)
                (void)ui::Label(ui::WidgetText(fmt::format("Status line {}", i))).ui(area);
        }
        return record("replay");
    }
    void match_menu_page(DesktopShell&, ui::Ui&) override { record("match-menu"); }
    // The recorded name joins the result flag and the area, as in "status:inset" for a running
    // match whose area is smaller than the root.
    void hotseat_status_page(DesktopShell&, ui::Ui& area, bool result, bool) override {
        record(std::string(result ? "results:" : "status:") + (area.max_rect() == root ? "full" : "inset"));
    }

    // The whole region of the current frame, set by Router::frame before the router runs. The
    // pages compare their own area with it.
    ui::Rect root;
    int panel_lines = 0;
    bool panel_clicked = false;

private:
    bool record(std::string name) {
        // The lookup must come before the push, because the push moves the name away.
        const bool drew = draws.contains(name);
        ran.push_back(std::move(name));
        return drew;
    }
};

class FakeRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void draw(ui::Ui& ui) override {
        // The area and the cursor are kept separately: an area can have the right rectangle while
        // earlier widgets have already moved its cursor down.
        ++draws;
        drawn_in = ui.max_rect();
        drawn_from = ui.cursor();
    }
    desktop::ActionReplayStatus action_replay_status() const override {
        desktop::ActionReplayStatus status;
        // Nothing but the shown flag is set; the page layout test uses it to switch the status
        // page from inset to full.
        status.shown = replay_shown;
        return status;
    }
    int draws = 0;
    bool replay_shown = false;
    ui::Rect drawn_in;
    ui::Pos2 drawn_from;
};

// Holds a shell with recording pages and runs single frames on it. The pages are shared with the
// shell, so the record stays readable here even when a test gives the shell other pages.
struct Router {
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
    ui::Context ctx;
    ui::FrameOutput last;

    Router() {
        shell =
            std::make_unique<DesktopShell>(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = pages;
        // labels() and node() read the accessibility tree of the last frame, and a frame yields
        // that tree only while accessibility is active.
        ctx.set_accessibility_active(true);
    }
    // The labels and values of the last frame's nodes.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // Without a tree the list is empty, which reads the same as a frame with no labelled
        // widgets.
        if (!last.accessibility_update) return out;
        for (const auto& [id, node] : last.accessibility_update->nodes) {
            if (node.label) out.push_back(*node.label);
            if (node.value) out.push_back(*node.value);
        }
        return out;
    }
    // Gives null both when there is no tree and when the name is not in it. The pointer leads into
    // last, so the next call of frame() makes it invalid.
    const ui::AccessNode* node(std::string_view name) const {
        return last.accessibility_update ? last.accessibility_update->find(ui::Id::from_text(name)) : nullptr;
    }
    // Returns a copy of the route, so a result kept by a test survives the clearing at the start
    // of the next frame.
    std::vector<std::string> frame(std::vector<ui::Event> events = {}) {
        pages->ran.clear();
        ui::RawInput raw;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // The region is known only once the frame has begun, so it is noted here, before a
            // page can compare against it.
            pages->root = u.max_rect();
            draw_frontend_frame(*shell, u);
        });
        return pages->ran;
    }
    // Puts a 64 x 48 texture under the given number. The router chooses by the numbers present: in
    // the cases below 227 brings the backdrop and 248 the local setup host.
    void image(std::uint16_t number) {
        shell->frontend.panel.menu_images.emplace(
            number, ctx.add_named_texture("menu-" + std::to_string(number), ui::ColorImage({64, 48}, {}), {}));
    }
    FakeRuntime& start_match() {
        auto runtime = std::make_unique<FakeRuntime>();
        // The reference is taken before the pointer is moved. Moving the pointer leaves the object
        // where it is, so the reference holds for as long as the shell keeps this match.
        FakeRuntime& r = *runtime;
        shell->active_match = desktop::ActiveMatch{std::move(runtime)};
        return r;
    }
};

// The cases fill these fields by position, and the trailing ones keep their defaults when left
// out. A new field therefore belongs at the end; putting one among the bools would silently shift
// the meaning of existing cases.
struct RouteCase {
    std::string name;
    ShellPage page;
    std::vector<std::uint16_t> images;
    std::set<std::string> draws;
    std::vector<std::string> expected;
    // Stands for an open exit confirmation, which the test sets through the fake services and not
    // on the shell.
    bool confirming = false;
    bool help_at_start = false;
    bool about_open = false;
    bool match = false;
    shell::EditorKind editor = shell::EditorKind::Teams;
    // Lets restore_last_setup succeed. Without it a setup case with image 248 records "restore"
    // but does not reach "setup".
    bool restorable = false;
};

TEST(FrontendRouter, EachScreenAndFlagReachesItsPageAndEndsTheFrameThere) {
    using V = std::vector<std::string>;
    // The pages that are asked in this order on most screens once nothing earlier has ended the
    // frame. None of them draws in these cases unless its name is in draws.
    const V tail{"team", "terrain", "bank", "settings"};
    // Takes its first list by value, so tail can be appended in many cases without being changed.
    const auto then = [&](V head, V rest) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    // The expected list stops at the first page that draws. For the weapons editor with image 227,
    // "team" is asked and declines, then "scheme" draws, so terrain, bank and settings are not
    // reached. Without the backdrop the options editor does not ask "scheme" at all and runs
    // through the tail to the host, even though "scheme" would have drawn.
    const std::vector<RouteCase> cases{
        {"home, classic menus, no images: the page host",
         ShellPage::Home,
         {},
         {},
         then(then({"demo", "menu", "escape"}, tail), {"host", "back-dialogs"})},
        {"home, modern menus: the menu ends the frame", ShellPage::Home, {227}, {"menu"}, {"demo", "menu"}},
        {"home with the backdrop: the home host", ShellPage::Home, {227}, {"home"}, {"demo", "menu", "escape", "home"}},
        {"home with images but the host not drawing: over the backdrop",
         ShellPage::Home,
         {227},
         {},
         then(then({"demo", "menu", "escape", "home"}, tail), {"host+backdrop", "back-dialogs"})},
        {"help asked for at start wins over home",
         ShellPage::Home,
         {227},
         {"help", "home"},
         {"demo", "menu", "escape", "help"},
         false,
         true},
        {"an open About page wins over the help asked for at start",
         ShellPage::Home,
         {227},
         {"help", "about"},
         {"demo", "menu", "escape", "about"},
         false,
         true,
         true},
        {"exit confirmation: neither the menu nor Escape",
         ShellPage::Home,
         {227},
         {"menu", "home"},
         {"demo", "home"},
         true},
        {"setup with 248: the local setup host",
         ShellPage::Setup,
         {227, 248},
         {"setup"},
         {"demo", "menu", "escape", "restore", "setup"},
         false,
         false,
         false,
         false,
         shell::EditorKind::Teams,
         true},
        {"setup with 248 whose restore fails: on to the pages",
         ShellPage::Setup,
         {248},
         {"setup"},
         then(then({"demo", "menu", "escape", "restore"}, tail), {"host", "back-dialogs"})},
        {"setup without 248: the page host draws it",
         ShellPage::Setup,
         {227},
         {"setup"},
         then(then({"demo", "menu", "escape"}, tail), {"host+backdrop", "back-dialogs"}),
         false,
         false,
         false,
         false,
         shell::EditorKind::Teams,
         true},
        {"weapons editor with the backdrop: the scheme host",
         ShellPage::SetupEditor,
         {227},
         {"scheme"},
         {"demo", "menu", "escape", "team", "scheme"},
         false,
         false,
         false,
         false,
         shell::EditorKind::Weapons},
        {"options editor without the backdrop: no scheme host",
         ShellPage::ResourceEditor,
         {},
         {"scheme"},
         then(then({"demo", "menu", "escape"}, tail), {"host", "back-dialogs"}),
         false,
         false,
         false,
         false,
         shell::EditorKind::Options},
        {"multiplayer: its team page",
         ShellPage::Multiplayer,
         {},
         {"multiplayer"},
         then(then({"demo", "menu", "escape"}, tail), {"multiplayer"})},
        {"scene preview: a plain page area even with the backdrop",
         ShellPage::SetupRecord,
         {227},
         {},
         then(then({"demo", "menu", "escape"}, tail), {"host", "back-dialogs"})},
        {"match without a running match: the frame ends after the match step", ShellPage::Match, {227}, {}, {"demo"}},
        {"match running, immersive: the world and its menu",
         ShellPage::Match,
         {227},
         {},
         {"demo", "chat", "replay", "match-menu"},
         false,
         false,
         false,
         true},
        {"results with modern menus: the modern results",
         ShellPage::Results,
         {},
         {"menu"},
         {"demo", "menu"},
         false,
         false,
         false,
         true},
        {"results with classic menus: the original results page, full",
         ShellPage::Results,
         {},
         {},
         {"demo", "menu", "results:full"},
         false,
         false,
         false,
         true},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh router for each case, because a frame changes flags on the shell, such as the
        // help asked for at start.
        Router r;
        r.shell->shell.page = c.page;
        r.shell->shell.editor_kind = c.editor;
        for (std::uint16_t image : c.images) r.image(image);
        r.pages->draws = c.draws;
        r.pages->restorable = c.restorable;
        r.rig.services->exit_open = c.confirming;
        r.shell->frontend.home.help_at_start = c.help_at_start;
        r.shell->frontend.home.about_open = c.about_open;
        // The Match screen without a runtime is a case of its own: its route stops right after
        // "demo".
        if (c.match) r.start_match();
        EXPECT_EQ(r.frame(), c.expected);
        // The request is used up once: it becomes an open help page with focus 255, and the flag
        // is cleared so that closing the help does not open it again. With About open the case
        // checks the route alone.
        if (c.help_at_start && !c.about_open) {
            EXPECT_TRUE(r.shell->frontend.home.help_open);
            EXPECT_FALSE(r.shell->frontend.home.help_at_start);
            EXPECT_EQ(r.shell->frontend.home.focus, 255);
        }
    }
}

TEST(FrontendRouter, TheDemonstrationEndsTheFrameBeforeAnyPage) {
    Router r;
    r.pages->draws = {"demo"};
    EXPECT_EQ(r.frame(), std::vector<std::string>{"demo"});
    // The pass is counted even though the demonstration ended the frame before the menu or a page
    // was asked.
    EXPECT_EQ(r.shell->frontend.passes, 1u);
}

// Every frame hands the comfort record's reduced flashing to the match.
TEST(FrontendRouter, EachFrameTakesReducedFlashingFromTheComfortRecord) {
    Router r;
    // Going on, off and on again shows that the setting follows the record both ways and does not
    // stay at its first value.
    for (const bool flashing : {true, false, true}) {
        r.shell->comfort.flashing = flashing;
        r.frame();
        EXPECT_EQ(hotseat_match::presentation::reduce_flashing_setting(), flashing);
    }
    // The setting belongs to the process and not to this shell, so it is put back for the tests
    // that run after this one.
    hotseat_match::presentation::set_reduce_flashing_setting(false);
}

// The base page host hands Home to the hub: its data-folder controls until a
// folder is in use, its cards afterwards.
TEST(FrontendRouter, TheBaseHostDrawsTheHubsHome) {
    Router r;
    // The recording pages are replaced by the base class, so this test reads the drawn labels and
    // not a route.
    r.shell->frontend.pages = std::make_shared<FramePages>();
    r.shell->data_notice = "Choose your Davove 2 folder to begin.";
    r.frame();
    std::vector<std::string> labels = r.labels();
    // Captures labels by reference, so the same helper sees the second frame's labels after the
    // assignment below.
    const auto has = [&](std::string_view text) {
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    };
    EXPECT_TRUE(has("Set up game data"));
    EXPECT_TRUE(has("Choose your Davove 2 folder to begin."));
    EXPECT_TRUE(has("Locate game…"));
    EXPECT_FALSE(has("Multiplayer"));
    // The path alone is enough to switch Home from the folder controls to the cards; no data
    // directory is opened here.
    r.shell->data_folder = "/games/Davove2";
    r.frame();
    labels = r.labels();
    EXPECT_FALSE(has("Locate game…"));
    for (const char* card : {"Play", "Multiplayer", "Library", "Settings", "Exit", "Help"})
        EXPECT_TRUE(has(card)) << card;
}

TEST(RunningMatch, ImmersiveDrawsTheWorldAndThePageLayoutTheStatusPage) {
    Router r;
    r.shell->shell.page = ShellPage::Match;
    FakeRuntime& runtime = r.start_match();
    // A running match in the immersive layout skips the menu, Escape and the ordinary pages. What
    // remains is the demonstration's turn, then the chat, the replay panel and the match's own
    // menu around the world.
    EXPECT_EQ(r.frame(), (std::vector<std::string>{"demo", "chat", "replay", "match-menu"}));
    EXPECT_EQ(runtime.draws, 1);
    EXPECT_EQ(r.shell->frontend.match.world_widget, ui::Id::from_text("gameplay-world"));
    // The world takes the keyboard focus without a click.
    EXPECT_EQ(r.ctx.focused(), ui::Id::from_text("gameplay-world"));
    bool immersive = false;
    // The router leaves its layout flag in the context under this id. A missing value reads as
    // false here, so the test fails if nothing was stored.
    r.ctx.with_typed_values([&](ui::TypedValues& v) {
        immersive = v.get_value<bool>(ui::Id::from_text("immersive-match")).value_or(false);
    });
    EXPECT_TRUE(immersive);

    // In the page layout the status page replaces the world, and neither the replay panel nor the
    // match menu is asked. A replay that is shown widens the page from inset to full; an open
    // review also drops the chat.
    r.shell->frontend.match.immersive = false;
    EXPECT_EQ(r.frame(), (std::vector<std::string>{"demo", "chat", "status:inset"}));
    runtime.replay_shown = true;
    EXPECT_EQ(r.frame(), (std::vector<std::string>{"demo", "chat", "status:full"}));
    r.shell->frontend.match.replay_review_open = true;
    EXPECT_EQ(r.frame(), (std::vector<std::string>{"demo", "status:full"}));
    // The count is still 1 after three frames in the page layout, so none of them drew the world.
    EXPECT_EQ(runtime.draws, 1);

    // A replay review that draws takes the world's place.
    r.shell->frontend.match = {};
    // The match flags were just reset, which brings back the immersive layout with the review
    // closed. The replay page now answers true, so the world is not drawn and the match menu is
    // not asked.
    r.pages->draws = {"replay"};
    EXPECT_EQ(r.frame(), (std::vector<std::string>{"demo", "chat", "replay"}));
    EXPECT_EQ(runtime.draws, 1);
}

// The replay panel's lines stand above the full-window match: the match
// (its own status lines and its world) starts under the panel's last line,
// however many the panel shows, and fills the rest of the region; the
// panel's button takes its click.
TEST(RunningMatch, TheReplayPanelStandsAboveTheMatchInTheRestOfTheRegion) {
    Router r;
    r.shell->shell.page = ShellPage::Match;
    FakeRuntime& runtime = r.start_match();
    // Reads the world's rectangle from its accessibility node, independently of the area the
    // runtime was given. No node or no bounds gives nullopt, which never equals a rectangle.
    const auto world = [&]() -> std::optional<ui::Rect> {
        const ui::AccessNode* n = r.node("gameplay-world");
        if (!n || !n->bounds) return std::nullopt;
        return ui::Rect{{static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)},
                        {static_cast<float>(n->bounds->right), static_cast<float>(n->bounds->bottom)}};
    };
    r.frame();
    // With no panel lines the match gets the whole region; this is the measure for the frames that
    // follow.
    const ui::Rect whole = r.pages->root;
    EXPECT_EQ(runtime.drawn_in, whole);
    EXPECT_EQ(runtime.drawn_from, whole.min);
    EXPECT_EQ(world(), whole);
    // Starts at the region's top, so even a single line has to push the match down.
    float last_top = whole.min.y;
    for (const int lines : {1, 3, 5}) {
        r.pages->panel_lines = lines;
        r.frame();
        // The lowest edge among the button and the status lines, found by their labels, so the
        // test does not depend on a line height.
        float panel_bottom = whole.min.y;
        for (const auto& [id, n] : r.last.accessibility_update->nodes)
            if (n.bounds && (n.label == "Replay this action (R)" || (n.label && n.label->starts_with("Status line "))))
                panel_bottom = std::max(panel_bottom, static_cast<float>(n.bounds->bottom));
        EXPECT_GE(runtime.drawn_in.min.y, panel_bottom) << lines << " lines";
        // A panel area of fixed height could pass the check above for every count. This one
        // demands that the match moves down from 1 to 3 and from 3 to 5 lines.
        EXPECT_GT(runtime.drawn_in.min.y, last_top) << lines << " lines: more lines, less room";
        EXPECT_EQ(runtime.drawn_in.max, whole.max) << lines << " lines";
        EXPECT_EQ(runtime.drawn_from, runtime.drawn_in.min) << lines << " lines";
        EXPECT_EQ(world(), runtime.drawn_in) << lines << " lines";
        last_top = runtime.drawn_in.min.y;
    }
    // The panel still has the five lines of the last round. The pointer leads into that frame's
    // tree, so the click position must be worked out before the next frame replaces it.
    const ui::AccessNode* button = nullptr;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.label == "Replay this action (R)") button = &n;
    ASSERT_TRUE(button && button->bounds);
    const ui::Pos2 p{static_cast<float>((button->bounds->left + button->bounds->right) / 2),
                     static_cast<float>((button->bounds->top + button->bounds->bottom) / 2)};
    // Move, press and release arrive in one frame at the middle of the button. If the world's area
    // covered the panel, it could take the press and the button would report no click.
    r.frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
             ui::Event::button(p, ui::PointerButton::Primary, false)});
    EXPECT_TRUE(r.pages->panel_clicked) << "the world took the panel's click";
}

TEST(RunningMatch, CaptionsShowTheNewestLinesInABoxOfTheirOwnSize) {
    // Without a stored choice the size is 16 points. A choice scales it, 16 x 200 / 100 = 32, and
    // 250 percent is held at 200, which gives 32 again.
    EXPECT_EQ(caption_font_size(std::nullopt), 16.0f);
    ComfortChoice large;
    large.text_percent = 200;
    EXPECT_EQ(caption_font_size(large), 32.0f);
    large.text_percent = 250;  // never published, but clamped all the same
    EXPECT_EQ(caption_font_size(large), 32.0f);

    // The box starts 12 points right of the region's left edge and 40 below its top. Here it is
    // 760 points wide, far less than the region, and the text wraps at 744, 16 points less than
    // the box.
    const CaptionBox wide = caption_box(ui::Rect{{0, 0}, {1280, 800}}, 16.0f, 40.0f);
    EXPECT_EQ(wide.rect, (ui::Rect{{12, 40}, {772, 92}}));
    EXPECT_EQ(wide.wrap_width, 744.0f);
    // This region is 10 points wide and the left margin alone takes 12, which would leave a
    // negative width. The box and the wrap width stop at 1 instead, and the corner keeps its
    // offset: 100 + 12 and 10 + 40.
    const CaptionBox narrow = caption_box(ui::Rect{{100, 10}, {110, 90}}, 16.0f, 40.0f);
    EXPECT_EQ(narrow.rect, (ui::Rect{{112, 50}, {113, 51}}));  // one point at least
    EXPECT_EQ(narrow.wrap_width, 1.0f);

    // Takes the last entry of each list, the first list's before the second's. An empty list adds
    // no line, so the result holds two lines at most; "old" is passed over for "Revivo 1 fires".
    EXPECT_TRUE(caption_lines({}, {}).empty());
    EXPECT_EQ(caption_lines({"old", "Revivo 1 fires"}, {"A rope twangs"}),
              (std::vector<std::string>{"Revivo 1 fires", "A rope twangs"}));
    EXPECT_EQ(caption_lines({}, {"A rope twangs"}), std::vector<std::string>{"A rope twangs"});
}

TEST(RunningMatch, CaptionsAppearOnlyWithTheSwitchAndALine) {
    Router r;
    r.shell->shell.page = ShellPage::Match;
    r.start_match();
    // Tells a missing caption box, "none", from one that is there but carries no value, which
    // gives an empty text.
    const auto captions = [&] {
        const ui::AccessNode* node = r.node("comfort-match-captions");
        return node ? node->value.value_or("") : std::string("none");
    };
    r.shell->comfort.captions = true;
    r.frame();
    EXPECT_EQ(captions(), "none");  // no line yet
    // The newest notice and caption line of the match's description log.
    auto& log = r.shell->active_match->page.descriptions;
    // Two notices go in, but just the later one, the started turn, appears in the caption. The
    // caption line follows it, and the parts are joined by a middle dot.
    log.push_notice(3, match_ui::notice::AttackLaunched{});
    log.push_notice(4, match_ui::notice::TurnStarted{2, 1});
    log.push_caption({match_ui::CaptionLine::Speaker::Environment, 0, "A rope twangs", 4, 1, true});
    r.frame();
    EXPECT_EQ(captions(), "Team 2 kelbo 1 · Turn started · A rope twangs");
    // The log still holds its lines, so the box disappears because of the switch alone.
    r.shell->comfort.captions = false;
    r.frame();
    EXPECT_EQ(captions(), "none");
}

TEST(FrameData, AGraphicsLossIsReportedOncePerReport) {
    Router r;
    desktop::graphics_device_lost(*r.shell->device_loss, "lost", "device lost", {}, nullptr);
    r.frame();
    EXPECT_EQ(r.shell->frontend.graphics_notice, kGraphicsUnavailable);
    // Clearing the notice by hand shows whether the next frame writes it again. It must not, since
    // that loss was already reported; a second loss, even of the same kind, sets the notice anew.
    r.shell->frontend.graphics_notice.clear();
    r.frame();
    EXPECT_EQ(r.shell->frontend.graphics_notice, "");
    desktop::graphics_device_lost(*r.shell->device_loss, "lost", "device lost again", {}, nullptr);
    r.frame();
    EXPECT_EQ(r.shell->frontend.graphics_notice, kGraphicsUnavailable);
}

TEST(FrameData, AStaleCueRequestIsDroppedAndACurrentOneKept) {
    testkit::TempDir dir;
    dir.write("Data/land.dat", "x");
    auto folder = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    // A second opening of the same path: equal in content, different in identity. One case below
    // swaps the two and changes nothing else.
    auto other = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    struct Change {
        std::string name;
        std::function<void(DesktopShell&)> apply;
        // Speaks of the cue request alone; what happens to the speech request is worked out from
        // the case's name further down.
        bool kept;
    };
    const std::vector<Change> changes{
        {"nothing", [](DesktopShell&) {}, true},
        {"the folder path", [](DesktopShell& s) { s.data_folder = "/elsewhere"; }, false},
        {"the data identity", [&](DesktopShell& s) { s.data_directory = other; }, false},
        {"the folder choice", [](DesktopShell& s) { ++s.folder_choice_count; }, false},
        {"the screen", [](DesktopShell& s) { s.shell.page = ShellPage::HomeChoice; }, false},
        {"the editor kind", [](DesktopShell& s) { s.shell.editor_kind = shell::EditorKind::Weapons; }, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Router r;
        r.shell->data_folder = dir.path();
        r.shell->data_directory = folder;
        r.shell->shell.page = ShellPage::SetupEditor;
        r.shell->shell.editor_kind = shell::EditorKind::Teams;
        // The cue request is taken after the folder, directory, page and editor kind are set, so
        // it carries the state that the change then departs from. A change to any one of the
        // recorded parts makes it stale.
        r.shell->requests.frontend_cue = r.shell->page_request(1);
        desktop::SpeechRequest speech;
        // The speech request remembers nothing but the route, which covers both the page and the
        // editor kind.
        speech.page = r.shell->route();
        r.shell->requests.speech = speech;
        c.apply(*r.shell);
        // Called directly and not through a frame, so no other step of the frame can clear a
        // request first.
        drop_stale_cue_requests(*r.shell);
        EXPECT_EQ(r.shell->requests.frontend_cue.has_value(), c.kept);
        // A folder change drops the cue but leaves the speech, because speech depends on the
        // screen and not on the data. The two screen changes drop both.
        const bool screen_changed = c.name == "the screen" || c.name == "the editor kind";
        EXPECT_EQ(r.shell->requests.speech.has_value(), !screen_changed);
    }
}

TEST(FrameData, AChangedDataFolderClearsWhatCameFromTheOldOneAndAsksAgain) {
    testkit::TempDir dir;
    // A small stand-alone file by this name is enough for the folder to count as holding the
    // frontend when the artwork is asked for.
    dir.write("frontend.exe", "MZ");
    auto folder = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    Router r;
    r.image(227);
    // An empty bundle serves here, since the test looks at whether the pointer is dropped and not
    // at what it held.
    r.shell->frontend.panel.bundle = std::make_shared<const frontend_menu::MenuAssets>();
    r.shell->artwork_notice = "Original frontend resources are ready.";
    r.shell->parked_artwork = desktop::ParkedArtwork{};
    r.shell->data_directory = folder;
    r.shell->data_folder = dir.path();
    // The new directory and path are already on the shell; this call compares them with what the
    // artwork was made for and clears what belonged to the old folder.
    rebuild_on_folder_change(*r.shell);
    EXPECT_TRUE(r.shell->frontend.panel.menu_images.empty());
    EXPECT_EQ(r.shell->frontend.panel.bundle, nullptr);
    EXPECT_FALSE(r.shell->parked_artwork);
    EXPECT_EQ(r.shell->artwork_notice, "");
    EXPECT_EQ(r.shell->about_notice, kAboutFolderChanged);
    EXPECT_EQ(r.rig.calls->cd_orders.size(), 1u);  // the CD order read again
    // The same folder again changes nothing.
    r.shell->about_notice.clear();
    // The first call recorded the folder, so this one finds no difference. The notice was emptied
    // just before, which would reveal a second clearing.
    rebuild_on_folder_change(*r.shell);
    EXPECT_EQ(r.shell->about_notice, "");

    // On Home the artwork is asked for once the folder holds the frontend.
    r.frame();
    // The attempt is remembered apart from the request itself, and both must be set by the one
    // frame on Home.
    EXPECT_TRUE(r.shell->settings.artwork_attempted);
    EXPECT_TRUE(r.shell->requests.artwork.has_value());
    EXPECT_EQ(r.shell->artwork_notice, kArtworkLoading);
    // The request leaves a job working on the folder. It has to finish before the test ends and
    // the shell and the temporary folder are removed.
    desktop::testing::wait_for_job(*r.shell, r.ctx);
}

TEST(FrameData, WithoutTheFrontendTheMenuNoticeSaysWhy) {
    testkit::TempDir dir;
    // The folder is a valid data folder but has no frontend.exe, so there is nothing to make the
    // artwork from.
    dir.write("Data/land.dat", "x");
    Router r;
    r.shell->data_directory = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    r.shell->data_folder = dir.path();
    r.shell->shell.page = ShellPage::LocalPlay;
    r.frame();
    EXPECT_FALSE(r.shell->settings.artwork_attempted);  // only Home and Settings ask
    r.shell->shell.page = ShellPage::Home;
    r.frame();
    EXPECT_EQ(r.shell->artwork_notice, kArtworkNotImported);
    // The notice replaces the request: with no frontend in the folder no job is asked for, and
    // Home goes on without menu images.
    EXPECT_FALSE(r.shell->requests.artwork);
    // The home screen stays with the page host.
    EXPECT_EQ(r.pages->ran.back(), "back-dialogs");
}

}  // namespace
}  // namespace kx::client::frontend
