// The original-look local setup page through the frame router: where the
// dialog sits and that it scrolls, the tabs' captions and their state during
// a data operation, the help line's order and the roster hint's lines, the
// tabs, "More setup options" and Back, and the centred single-line text.
#include "kx/client/setup/local_setup_page.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::setup {
namespace {

using desktop::ShellPage;
using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;

// Draws the setup page through the frame router and reads positions, captions and disabled states
// back from the accessibility tree. PageRig makes a shell without storage, with two teams in its
// pool and none selected, and puts it on the setup page. A test changes shell state, draws a frame
// and then looks, since node(), corner() and origin() answer from the latest frame. Positions are
// in points; in the default 800 by 600 window the dialog starts at (82, 84), and the expected
// numbers build on that.
constexpr std::string_view kClickHint = "Click a team to add it. Right click, F2 or Shift+F10 edits the focused team.";

MenuImage setup_image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

// Answers the restore at once without touching the shell, so no stored setup and no background job
// can change the teams or notices a test has set.
class SetupReadyPages final : public frontend::FramePages {
public:
    std::optional<std::uint8_t> restore_last_setup(desktop::DesktopShell&) override { return 1; }
};

struct PageRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    // May be changed between construction and a frame; it is read anew for each frame.
    ui::Rect screen{{0, 0}, {800, 600}};
    double time = 0.0;

    // The strings are the game's own texts by number, and the dialog is an optional template for
    // the setup page. Without a template the page falls back on its fixed table of positions.
    explicit PageRig(std::map<std::uint16_t, std::string> strings = {},
                     std::optional<frontend_menu::DialogTemplate> setup_dialog = std::nullopt) {
        // An error in place of the storage path: this shell has nowhere to load from or save to.
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = std::make_shared<SetupReadyPages>();
        ctx.set_accessibility_active(true);
        MenuAssets assets;
        assets.images = {setup_image(227, 40, 30), setup_image(248, 4, 4), setup_image(451, 80, 25),
                         setup_image(452, 80, 25)};
        assets.base_table = std::move(strings);
        if (setup_dialog) assets.dialogs = frontend_menu::DialogMap{{frontend::kSetupDialog, *setup_dialog}};
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const MenuAssets>(std::move(assets)), "ready");
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        testkit::TeamRecordFields a, b;
        a.team_name = "T0";
        b.team_name = "T1";
        // Brings T0 and T1 into the pool and selects neither, so the page starts with an empty
        // roster.
        EXPECT_TRUE(shell->shell.import_teams(testkit::write_team_pool({a, b}), team_import::kNoTeams));
        // Whatever the import had to say is dropped, so that the tests start without a notice.
        shell->setup_notice.clear();
    }
    // Polls no data jobs itself, which lets a test set data_job_running by hand with no job behind
    // it.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.time = time += 0.02;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    // Names are searched through the whole tree before values, so a button wins over a text that
    // reads the same. A frame must have been drawn first, as the tree is read without a check.
    const ui::AccessNode* node(std::string_view label) const {
        // A button's name is its label; a label's text is its value.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return &n;
        return nullptr;
    }
    // The top left corner of a widget. A missing one is reported and gives (0, 0), so the test
    // goes on and may fail a second time on the position.
    ui::Pos2 corner(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        EXPECT_NE(n, nullptr) << label;
        if (n == nullptr) return {};
        return {static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)};
    }
    // The dialog origin: the setup dialog's template area sits 3 × 25 points in.
    ui::Pos2 origin() const { return corner("Game controls dialog") - ui::Vec2{3, 25}; }
    // Presses four points inside the top left corner, releases in a second frame and draws a
    // third, so the effect can be read straight after the call.
    void click(std::string_view label) {
        const ui::Pos2 p = corner(label) + ui::Vec2{4, 4};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame();
    }
};

TEST(LocalSetupPage, TheDialogIsCentredAndScrollsInASmallArea) {
    // Margins of 82 and 84 on both sides leave 636 by 432 points for the dialog. A 600 by 400 area
    // is smaller than that, and the origin stops at 0 instead of going negative, which would put
    // the top left part out of reach.
    EXPECT_EQ(local_setup_origin({800, 600}), (ui::Vec2{82, 84}));
    EXPECT_EQ(local_setup_origin({600, 400}), (ui::Vec2{0, 0}));
    PageRig large;
    large.frame();
    // The page drawn in full has to agree with the plain calculation above.
    EXPECT_EQ(large.origin(), (ui::Pos2{82, 84}));
    EXPECT_EQ(large.corner("Back"), (ui::Pos2{82 + 554, 84}));
    PageRig small;
    small.screen = {{0, 0}, {600, 400}};
    small.frame();
    EXPECT_EQ(small.origin(), (ui::Pos2{0, 0}));
    // The pointer has to be over the dialog for the wheel to scroll it.
    const ui::Pos2 p{300, 200};
    small.frame(
        {ui::Event::pointer_moved(p), ui::Event{ui::Event::MouseWheel{{-40, -40}, ui::WheelUnit::Point, 0, {}}}});
    // The wheel moves the scroll offset; one more frame shows the content at its new place.
    small.frame();
    const ui::Pos2 scrolled = small.origin();
    // Just the direction is checked, on both axes, as the distance depends on how the scroll area
    // limits and spreads the movement.
    EXPECT_LT(scrolled.x, 0.0f);
    EXPECT_LT(scrolled.y, 0.0f);
}

// The template's rectangles count from the dialog's client area, below the
// tabs, as the fixed table does: the roster's group frame and its caption
// never reach into the tab row.
TEST(LocalSetupPage, TheTemplatesControlsLieBelowTheTabs) {
    frontend_menu::DialogTemplate dialog;
    dialog.rect = {0, 0, 419, 199};
    // The roster's group frame, given in dialog units like the template's own rectangle.
    dialog.control_rects[1033] = {13, 11, 185, 71};
    PageRig r({}, dialog);
    r.frame();
    const ui::Pos2 o = r.origin();
    const ui::AccessNode* tab = r.node("Game controls");
    ASSERT_NE(tab, nullptr);
    const ui::Pos2 roster = r.corner("Selected team roster");
    EXPECT_GE(roster.y, static_cast<float>(tab->bounds->bottom));
    // (13, 11) dialog units are (20, 18) points from the client area at (3, 25).
    EXPECT_EQ(roster, (o + ui::Vec2{23, 43}));
    PageRig fixed;
    fixed.frame();
    // The fixed table places the same frame two points lower than this template does, also below
    // the tabs.
    EXPECT_EQ(fixed.corner("Selected team roster"), (fixed.origin() + ui::Vec2{23, 45}));
}

TEST(LocalSetupPage, TheFirstTabTakesItsOriginalCaptionOnlyWhenTheGameTextsAreOn) {
    PageRig plain;
    plain.frame();
    EXPECT_NE(plain.node("Game controls"), nullptr);
    // String 161 is the first tab's caption in the game's own texts.
    PageRig original({{161, "Steuerung"}});
    original.frame();
    EXPECT_NE(original.node("Steuerung"), nullptr);
    EXPECT_EQ(original.node("Game controls"), nullptr);
    // A loaded language catalogue with the game's texts off has no string 161.
    auto document = std::make_shared<language::LanguageDocument>();
    document->catalog.strings[161] = "Steuerung";
    // The base table given to this rig still holds string 161, so this flag is what has to bring
    // the built-in caption back.
    document->in_use = false;
    original.shell->frontend.panel.language = document;
    original.frame();
    EXPECT_NE(original.node("Game controls"), nullptr);
}

TEST(LocalSetupPage, DuringADataOperationTheTabsWaitAndTheHelpLineShowsIt) {
    PageRig r;
    // Set by hand; the page goes by the flag and the notice alone.
    r.shell->data_job_running = true;
    r.shell->data_notice = "Reading the weapon scheme…";
    r.frame();
    for (std::string_view tab : {"Game controls", "Option editor", "Weapon editor", "Terrain editor"}) {
        const ui::AccessNode* n = r.node(tab);
        ASSERT_NE(n, nullptr) << tab;
        EXPECT_TRUE(n->disabled) << tab;
    }
    EXPECT_NE(r.node("Reading the weapon scheme…"), nullptr);
    // A message outranks the running operation.
    r.shell->frontend.setup.start_notice = "Return to setup before starting another match.";
    r.frame();
    EXPECT_NE(r.node("Return to setup before starting another match."), nullptr);
    // The line shows one text at a time, so the operation's notice has to go while the message is
    // there.
    EXPECT_EQ(r.node("Reading the weapon scheme…"), nullptr);
}

TEST(LocalSetupPage, TheRosterHintUsesThreeLinesOfItsString) {
    // A fourth line is cut off. An empty line in the middle is kept, since it holds its row open,
    // and a carriage return before the line break is dropped.
    EXPECT_EQ(roster_hint_lines("a\nb\nc\nd"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(roster_hint_lines("a\r\n\nc"), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(roster_hint_lines("one"), (std::vector<std::string>{"one"}));
    {
        PageRig r;
        r.frame();
        // Without string 31 the page shows its own one-sentence hint.
        EXPECT_NE(r.node(kClickHint), nullptr);
    }
    // String 31 replaces the hint. Its empty second line and its fourth line go through the same
    // splitting as above.
    PageRig r({{31, "First\r\n\nThird\nFourth"}});
    r.frame();
    // The three lines are joined with single spaces for the accessible name, so the empty one
    // leaves two spaces in a row.
    const ui::AccessNode* hint = r.node("First  Third");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->description, kRowEditHint);
    EXPECT_EQ(r.node(kClickHint), nullptr);
    // The lines are labels in rows 0 and 2; the fourth is not drawn.
    bool first = false, third = false, fourth = false;
    for (const auto& [id, n] : r.last.accessibility_update->nodes) {
        // Row 0 is 371 points below the dialog's top at 84, which is 455. Rows are 16 points
        // apart, so row 2 is at 487.
        if (n.value == "First") first = n.bounds->top == 84 + 371;
        if (n.value == "Third") third = n.bounds->top == 84 + 371 + 32;
        // Gathers over all nodes, so a single match anywhere in the tree is enough to fail the
        // check below.
        fourth = fourth || n.value == "Fourth";
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(third);
    EXPECT_FALSE(fourth);
}

TEST(LocalSetupPage, TabsMoreSetupOptionsAndBackDoWhatTheySay) {
    PageRig r;
    r.frame();
    // Opens the same panel as "More setup options" does; overlay_controls tells the two apart.
    r.click("Game controls");
    EXPECT_TRUE(r.shell->frontend.setup.more_options_open);
    EXPECT_TRUE(r.shell->frontend.setup.overlay_controls);
    close_active_editor(*r.shell);
    EXPECT_FALSE(r.shell->frontend.setup.more_options_open);
    // Closing returns the keyboard focus to the widget that opened the panel. It leaves a flag,
    // because focus can be given just while that widget is being drawn, and the next frame uses
    // the flag up.
    EXPECT_TRUE(r.shell->frontend.setup.refocus_controls_tab);
    r.frame();
    EXPECT_FALSE(r.shell->frontend.setup.refocus_controls_tab);

    r.click("More setup options");
    EXPECT_TRUE(r.shell->frontend.setup.more_options_open);
    EXPECT_FALSE(r.shell->frontend.setup.overlay_controls);
    close_active_editor(*r.shell);
    EXPECT_TRUE(r.shell->frontend.setup.focus_opener);
    r.frame();

    r.click("Option editor");
    EXPECT_EQ(r.shell->shell.page, ShellPage::SetupEditor);
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::Options);
    // Noted when the editor opens and kept while it is open. The first frame after the return uses
    // it and sets it back to 0.
    EXPECT_EQ(r.shell->frontend.setup.refocus_tab, 2);
    r.shell->go_back();
    r.frame();
    EXPECT_EQ(r.shell->frontend.setup.refocus_tab, 0);

    r.click("Back");
    EXPECT_EQ(r.shell->shell.page, ShellPage::Home);
    ASSERT_TRUE(r.shell->shell.team_pool);  // the setup is kept
}

// The terrain button pictures the terrain the match will play: a preview of
// the landscape file the setup names, not the editor's own terrain kept
// without being adopted.
TEST(LocalSetupPage, TheTerrainButtonPicturesOnlyTheSetupsTerrain) {
    PageRig r;
    desktop::InstalledTerrainPreview& preview = r.shell->terrain.preview;
    // The picture has no pixels to speak of; its texture id is what the test looks for.
    preview.texture = r.ctx.add_named_texture("landscape", ui::ColorImage({8, 4}, {}), {});
    preview.installed = true;
    const ui::TextureId texture = preview.texture->id();
    // Looks through the shapes of the latest frame for a mesh with the preview's texture, so it
    // has to be asked again after each frame.
    const auto pictured = [&] {
        for (const ui::ClippedShape& c : r.last.shapes)
            if (const auto* m = c.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == texture) return true;
        return false;
    };
    r.shell->file_names.scene_terrain = "Data/land.dat";
    struct Case {
        std::string imported_from;
        bool shown;
    };
    // The preview stays installed in all three cases and just its source differs: no file, another
    // file, and the setup's file in other letter case. The last is shown, so file names are
    // compared without regard to case.
    for (const Case& c : {Case{"", false}, Case{"Levels/start.dat", false}, Case{"DATA/LAND.DAT", true}}) {
        preview.imported_from = c.imported_from;
        r.frame();
        EXPECT_EQ(pictured(), c.shown) << c.imported_from;
    }
}

TEST(FitOriginalText, CentresANarrowTextAndStartsAWideOneAtTheLeft) {
    ui::Context ctx;
    float narrow = 0.0f, wide = 0.0f, measured = 0.0f;
    ui::RawInput raw;
    raw.screen_rect = {{0, 0}, {800, 600}};
    (void)ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        const ui::FontId font = frontend::frontend_ui::frontend_font(u);
        measured = u.fonts().layout_no_wrap(std::string("Centred"), font, ui::Color32::kBlack)->rect.width();
        narrow = fit_original_text(u, {{10, 0}, {210, 16}}, "Centred", font).rect.min.x;
        wide = fit_original_text(u, {{10, 20}, {30, 36}}, "A text far wider than its rectangle", font).rect.min.x;
    });
    // Halfway between the edges 10 and 210, rounded down to a whole point: a text 51 points wide
    // would start at 84.
    EXPECT_EQ(narrow, std::floor((10.0f + 210.0f - measured) / 2.0f));
    // The rectangle is 20 points wide. Centring would start the text left of it, so the left edge
    // is the limit and the text runs over on the right.
    EXPECT_EQ(wide, 10.0f);
}

}  // namespace
}  // namespace kx::client::setup
