// The original-look home page and its host: the page from in-memory
// bundles without templates, its centring, focus, cues and click
// precedence, the host's focus rules and each item's effect, and Play
// clicked in the program's frame leading to the setup.
#include "kx/client/frontend/home_page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/setup_host.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/pe_resources.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::ShellPage;
using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;

// Four zero bytes stand for each pixel, since the tests tell pictures apart by number, size and
// texture and not by content. The width is widened to std::size_t first, so the product is not
// worked out in int.
MenuImage image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

// Most expected positions below follow from this size. A 636 × 431 dialog gets its corner at (500
// − 318, 350 − 215.5) = (182, 134.5), floored to (182, 134), so a change here moves them.
constexpr ui::Rect kHomeScreen{{0, 0}, {1000, 700}};

// A desktop shell with its UI context, drawn one pass at a time. frame() stores the pass's output
// in `last`, and bounds() and painted() read only that, so a frame must run before either is
// asked, and again after any change to the shell.
struct HomeRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    ui::Rect screen = kHomeScreen;
    // `setup_image` decides whether picture 248 is among the assets, and with it whether Play
    // leads to Setup or to LocalPlay. `dialogs` left empty means no templates at all, so the page
    // uses its fallback places.
    explicit HomeRig(bool setup_image = true, std::optional<frontend_menu::DialogMap> dialogs = std::nullopt) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = std::make_shared<FramePages>();
        // bounds() finds buttons through the accessibility update. Without this the lookups could
        // find no nodes and return nothing.
        ctx.set_accessibility_active(true);
        MenuAssets assets;
        // The pictures at their own sizes (Play's lit picture smaller than
        // its normal one); no dialog templates unless the test gives them.
        assets.dialogs = std::move(dialogs);
        assets.images = {image(227, 40, 30), image(211, 80, 50), image(218, 40, 20), image(334, 20, 20),
                         image(217, 60, 70), image(212, 50, 80), image(272, 70, 30), image(270, 70, 30),
                         image(323, 20, 15), image(324, 20, 15)};
        if (setup_image) assets.images.push_back(image(248, 4, 4));
        install_menu_panel(*shell, ctx, std::make_shared<const MenuAssets>(std::move(assets)), "ready");
        // 255 means that no focus item is pending. Set after the panel is installed, it keeps a
        // leftover request from moving the focus in the tests that start with none.
        shell->frontend.home.focus_request = 255;
    }
    // Runs one pass over the whole frontend frame with the current `screen`, so a test can change
    // the window size between passes. Events are moved into this pass and do not carry over to the
    // next one.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_frontend_frame(*shell, u); });
    }
    // The rectangle, in the window's points, of the first button node with this label. Nodes of
    // other roles are passed over, so a heading with the same text is not taken for the button.
    // The result is empty when there is no update, no such button or no bounds on it.
    std::optional<ui::Rect> bounds(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label && node.role == ui::Role::Button && node.bounds)
                return ui::Rect{{static_cast<float>(node.bounds->left), static_cast<float>(node.bounds->top)},
                                {static_cast<float>(node.bounds->right), static_cast<float>(node.bounds->bottom)}};
        return std::nullopt;
    }
    // Where the picture `number` was painted this frame.
    std::optional<ui::Pos2> painted(std::uint16_t number) const {
        // The shape is recognised by its texture, and its first vertex is taken as the picture's
        // top left corner. at() throws for a number that has no texture in the panel, so an empty
        // result means installed but not painted.
        const ui::TextureId texture = shell->frontend.panel.menu_images.at(number).id();
        for (const ui::ClippedShape& c : last.shapes)
            if (const auto* m = c.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == texture)
                return m->mesh->vertices.at(0).pos;
        return std::nullopt;
    }
    // Press and release go in separate frames because an item acts on the release. `at` must still
    // lie on the button in the second frame, so take it from a layout that has settled.
    void click(ui::Pos2 at) {
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
};

TEST(OriginalHomePage, WithoutTemplatesTheDialogIsCentredAtItsFallbackSize) {
    HomeRig r;
    // The fallback equals the frame template's 424 × 265 dialog units in points: 424 × 1.5 = 636
    // and 265 × 1.625 = 430.6, rounded to 431.
    EXPECT_EQ(home_dialog_size(r.shell->frontend.panel), (ui::Vec2{636, 431}));
    r.frame();
    // Origin floor(centre − size / 2) = (182, 134); Play's picture at (368, 241).
    const std::optional<ui::Rect> play = r.bounds("Play");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->min, (ui::Pos2{550, 375}));
    EXPECT_EQ(play->size(), (ui::Vec2{80, 50}));
    const std::optional<ui::Rect> exit = r.bounds("Exit");
    ASSERT_TRUE(exit);
    // Without a template Exit stands at its picture's own x of 609. With the frame template it
    // comes from 405 units, 607.5 rounded to 608, which is why the next test expects one point
    // less.
    EXPECT_EQ(exit->min, (ui::Pos2{182 + 609, 134}));
    // Every item is there, pictures and push buttons.
    for (std::uint8_t a = 0; a <= 9; ++a) {
        if (a == 4 || a == 7) continue;
        EXPECT_TRUE(r.bounds(home_action_label(a))) << home_action_label(a);
    }
}

// Dialog templates in the original form, read back as the bundle reads them.
frontend_menu::DialogTemplate dialog(std::uint16_t width, std::uint16_t height,
                                     std::vector<testkit::DialogControlSpec> controls) {
    // Sizes and control positions are in dialog units, not points: one unit is 1.5 points across
    // and 1.625 down, and the results are rounded. A control 40 × 40 units large thus becomes 60 ×
    // 65 points.
    testkit::DialogSpec spec;
    spec.width = width;
    spec.height = height;
    spec.controls = std::move(controls);
    // value() throws when the parser refuses the written bytes, so a malformed spec ends the test
    // here instead of passing as a missing template.
    return frontend_menu::parse_dialog_template(testkit::write_dialog(spec)).value();
}
// Builds one control in dialog units. The default style is the plain button's; the focus test
// passes a value that differs only in its lowest bit to make a default button.
testkit::DialogControlSpec control(std::uint16_t id, std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                                   std::uint32_t style = 0x50010000) {
    testkit::DialogControlSpec c;
    c.id = id;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.style = style;
    c.control_class = std::uint16_t{0x0080};
    return c;
}
// The frame dialog at its original size: page area, Exit and the footer.
frontend_menu::DialogTemplate frame_dialog() {
    // The page area at (2, 15) units starts at (3, 24) points, as 15 × 1.625 = 24.4 rounds down.
    // That offset moves the home dialog's origin from (182, 134) to (185, 158), or to 159 when the
    // unfloored 134.5 is carried along.
    return dialog(424, 265,
                  {control(1302, 2, 15, 419, 218), control(1248, 405, 0, 18, 15), control(1003, 79, 228, 325, 30)});
}

TEST(OriginalHomePage, TemplatesPlaceTheButtonsAndMissingPartsFallBack) {
    // A button's label with the corner and size it must have, in points of the whole window and
    // not relative to the dialog.
    struct Expect {
        std::string_view label;
        ui::Pos2 min;
        ui::Vec2 size;
    };
    struct Case {
        const char* name;
        frontend_menu::DialogMap dialogs;
        std::vector<Expect> expected;
    };
    // The frame's origin is (182, 134) in the 1000 × 700 window; its page
    // area starts 3 × 24 points in, so the home dialog's origin is (185, 159).
    const Case cases[] = {
        {"no home dialog",
         {{kFrameDialog, frame_dialog()}},
         {// Exit from the frame: (405, 0, 18, 15) units.
          {"Exit", {182 + 608, 134}, {27, 24}},
          // The others at their pictures, at the normal images' sizes.
          {"Play", {182 + 368, 134 + 241}, {80, 50}},
          {"Settings", {182 + 433, 134 + 54}, {60, 70}},
          {"Multiplayer", {182 + 502, 134 + 228}, {20, 20}}}},
        {"home dialog without Play and Multiplayer",
         {{kFrameDialog, frame_dialog()}, {kHomeDialog, dialog(300, 200, {control(1216, 100, 20, 40, 40)})}},
         {// Settings where the template puts it.
          {"Settings", {185 + 150, 159 + 33}, {60, 65}},
          // Play at its fallback (243, 133, 83, 54) units.
          {"Play", {185 + 365, 159 + 216}, {125, 88}},
          // Multiplayer's fallback is 2 × 2 points: its picture instead.
          {"Multiplayer", {182 + 502, 134 + 228}, {20, 20}}}},
    };
    for (const Case& c : cases) {
        // The templates go in when the rig is built, so each case needs a rig of its own.
        HomeRig r(true, c.dialogs);
        r.frame();
        for (const Expect& e : c.expected) {
            const std::optional<ui::Rect> at = r.bounds(e.label);
            ASSERT_TRUE(at) << c.name << ": " << e.label;
            EXPECT_EQ(at->min, e.min) << c.name << ": " << e.label;
            EXPECT_EQ(at->size(), e.size) << c.name << ": " << e.label;
        }
    }
}

// A frame dialog smaller than the pictures reach (200 × 100 units, 300 ×
// 163 points) still shows every picture where its button is, and the Tab
// focus outline around the focused one.
TEST(OriginalHomePage, PicturesBeyondASmallFrameDialogAreDrawnWithTheirFocus) {
    HomeRig r(true, frontend_menu::DialogMap{{kFrameDialog, dialog(200, 100, {})}});
    // Set as a focus item, not by a key press, so the outline drawn for the focused button can be
    // checked without tabbing to it.
    r.shell->frontend.home.focus = 3;  // Credits
    r.frame();
    r.frame();
    // True only when the clip rectangle holds all of `wanted`. If the clip ended 60 points into an
    // 80 point wide button, the intersection's right edge would differ and the result would be
    // false.
    const auto shown = [&](const ui::ClippedShape& c, ui::Rect wanted) {
        const ui::Rect seen = c.clip_rect.intersect(wanted);
        return seen.min == wanted.min && seen.max == wanted.max;
    };
    for (const auto& [label, normal] : {std::pair{"Play", 211}, {"Multiplayer", 334}, {"Settings", 217},
                                        {"Quick 2 Player", 272}, {"Quick 1 Player", 270}, {"Exit", 323}}) {
        const std::optional<ui::Rect> at = r.bounds(label);
        ASSERT_TRUE(at) << label;
        const ui::TextureId texture = r.shell->frontend.panel.menu_images.at(static_cast<std::uint16_t>(normal)).id();
        // A later mesh with the same texture overwrites the result, so the last one painted
        // decides. With no such mesh it stays false, and the failure then covers a missing picture
        // as well as a clipped one.
        bool drawn = false;
        for (const ui::ClippedShape& c : r.last.shapes)
            if (const auto* m = c.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == texture)
                drawn = shown(c, *at);
        EXPECT_TRUE(drawn) << label << " is clipped away from its button";
    }
    const std::optional<ui::Rect> credits = r.bounds("Credits");
    ASSERT_TRUE(credits);
    // The outline is recognised by its stroke colour together with its corner, one point inside
    // the button on both axes. A rectangle of that colour elsewhere is therefore not mistaken for
    // it.
    bool outlined = false;
    for (const ui::ClippedShape& c : r.last.shapes)
        if (const auto* o = c.shape.get_if<ui::Shape::Rect>();
            o && o->stroke.color == ui::Color32{120, 0, 20, 255} && o->rect.min == credits->shrink(1.0f).min)
            outlined = shown(c, o->rect);
    EXPECT_TRUE(outlined) << "the focused Credits picture shows no outline";
}

// Play's lit picture is 40 × 20 and its normal one 80 × 50. Centred by its own size in the 125 ×
// 88 button it would start at (42, 34); the page must instead reuse the normal picture's (22, 19),
// worked out as 45 / 2 and 38 / 2, floored.
TEST(OriginalHomePage, TheLitPictureTakesTheNormalPicturesCentredPlace) {
    HomeRig r(true, frontend_menu::DialogMap{{kFrameDialog, frame_dialog()},
                                             {kHomeDialog, dialog(300, 200, {control(1216, 100, 20, 40, 40)})}});
    r.frame();
    // Play's 125 × 88 fallback rectangle at (550, 375) centres the 80 × 50 normal picture.
    EXPECT_EQ(r.painted(211), (ui::Pos2{550 + 22, 375 + 19}));
    EXPECT_FALSE(r.painted(218));
    // The point is inside the button, which starts at (550, 375), but outside the picture, which
    // starts at (572, 394). It thereby shows that the whole button lights the picture. The second
    // move gives the page another frame in which to show the hover.
    r.frame({ui::Event::pointer_moved({560, 380})});
    r.frame({ui::Event::pointer_moved({561, 380})});
    EXPECT_EQ(r.painted(218), (ui::Pos2{550 + 22, 375 + 19}));
    EXPECT_FALSE(r.painted(211));
}

TEST(OriginalHomePage, WithoutAFocusItemTheDefaultButtonTakesAFreeFocus) {
    constexpr std::uint32_t kDefaultPush = 0x50010001;
    // The two variants differ only in the style of Play's control, 1214, so a difference in focus
    // can come from nothing else.
    const auto home = [&](bool play_default) {
        return frontend_menu::DialogMap{
            {kFrameDialog, frame_dialog()},
            {kHomeDialog, dialog(300, 200,
                                 {control(1214, 243, 133, 83, 54, play_default ? kDefaultPush : 0x50010000),
                                  control(1216, 286, 17, 67, 71)})}};
    };
    // Looks up the node that the update names as focused. It gives an empty string when that node
    // is absent or has no label, but it needs an accessibility update in the last frame.
    const auto focused_label = [](const HomeRig& r) -> std::string {
        const ui::AccessNode* n = r.last.accessibility_update->find(r.last.accessibility_update->focus);
        return n && n->label ? *n->label : std::string();
    };
    {
        HomeRig r(true, home(true));
        r.frame();
        r.frame();
        EXPECT_EQ(focused_label(r), "Play");
    }
    {
        // No default button: nothing takes the focus.
        HomeRig r(true, home(false));
        r.frame();
        r.frame();
        EXPECT_FALSE(r.ctx.focused());
    }
    {
        // An enabled button of the page that holds the focus keeps it.
        HomeRig r(true, home(true));
        // Settings gets the focus first through its item number. The extra frame below gives the
        // default Play button a chance to take the focus over, which it must not do while Settings
        // holds it.
        r.shell->frontend.home.focus = 2;
        r.frame();
        r.frame();
        r.frame();
        EXPECT_EQ(focused_label(r), "Settings");
    }
}

TEST(OriginalHomePage, APageSmallerThanTheDialogScrolls) {
    HomeRig r;
    // Smaller than the 636 × 431 dialog on both axes, which leaves 36 points to scroll across and
    // 31 down.
    r.screen = {{0, 0}, {600, 400}};
    r.frame();
    // No centring term: the dialog starts at the page's corner.
    ASSERT_TRUE(r.bounds("Play"));
    // Centring would put the corner at −18 across, out of reach of scrolling. The offset stops at
    // zero, so Play stands at its plain place in the dialog.
    EXPECT_EQ(r.bounds("Play")->min, (ui::Pos2{368, 241}));
    ui::Event::MouseWheel wheel;
    wheel.delta = {-30, -50};
    // The pointer is moved over the page first so that the wheel applies to it. The 30 points
    // across fit within the 36 available, while the 50 down are cut to 31, giving 241 − 31 = 210.
    r.frame({ui::Event::pointer_moved({300, 200}), ui::Event{wheel}});
    // The positions are read from a second frame, drawn after the scroll offset has changed.
    r.frame();
    // 30 points across; down only to the dialog's foot, 431 − 400 points.
    EXPECT_EQ(r.bounds("Play")->min, (ui::Pos2{338, 210}));
}

TEST(OriginalHomePage, PlayClickedInTheFrameLeavesTheShellOnSetup) {
    HomeRig r;
    r.frame();
    const std::optional<ui::Rect> play = r.bounds("Play");
    ASSERT_TRUE(play);
    r.click(play->center());
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup) << r.shell->status_message;
    EXPECT_EQ(r.shell->frontend.home.last_action, HomeAction::Play);
    EXPECT_TRUE(r.shell->frontend.home.entered_through_play);
}

TEST(OriginalHomePage, PlayWithoutTheSetupPictureStaysOnPlay) {
    // Leaves out picture 248, the only difference from the rig of the test before, so the other
    // page reached by the same click comes from that picture alone.
    HomeRig r(false);
    r.frame();
    const std::optional<ui::Rect> play = r.bounds("Play");
    ASSERT_TRUE(play);
    r.click(play->center());
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
}

TEST(OriginalHomePage, ItemsReachTheirScreens) {
    struct Case {
        std::string_view label;
        ShellPage page;
    };
    for (const Case c : {Case{"Settings", ShellPage::HomeChoice}, Case{"Library", ShellPage::Resources},
                         Case{"Quick 2 Player", ShellPage::Setup}, Case{"Computer vs computer", ShellPage::Setup}}) {
        // A click can leave the home page, so each case starts again from a new shell.
        HomeRig r;
        r.frame();
        std::optional<ui::Rect> at = r.bounds(c.label);
        if (!at) {
            // The push buttons' nodes carry the button's own text.
            at = r.bounds(std::string(c.label));
        }
        ASSERT_TRUE(at) << c.label;
        r.click(at->center());
        EXPECT_EQ(r.shell->shell.page, c.page) << c.label;
    }
    // Quick 1 Player is checked by what it leaves for the setup: the request for one player and
    // the panel to open. The Play flag must stay false, which tells this way in from a click on
    // Play.
    HomeRig q;
    q.frame();
    q.click(q.bounds("Quick 1 Player")->center());
    EXPECT_EQ(q.shell->quick_game_request, 1);
    EXPECT_TRUE(q.shell->frontend.home.open_setup_panel);
    EXPECT_FALSE(q.shell->frontend.home.entered_through_play);
}

TEST(OriginalHomePage, ExitOpensOneConfirmationAndCreditsTheAboutPage) {
    HomeRig r;
    r.frame();
    const ui::Rect exit = *r.bounds("Exit");
    r.click(exit.center());
    EXPECT_EQ(r.shell->open_dialog, desktop::kExitDialog);
    // A second Exit keeps the focus the first one remembered.
    r.shell->dialog_return_focus = ui::Id::from_text("remembered");
    // Item 9 is Exit, performed directly while its confirmation is already open. Storing the focus
    // again would replace the marker set above, and closing the dialog could then no longer return
    // to the place it was opened from.
    perform_home_action(*r.shell, r.ctx, 9);
    EXPECT_EQ(r.shell->dialog_return_focus, ui::Id::from_text("remembered"));
    // A second rig, because the first still has the exit confirmation open. Credits opens over the
    // home page, so the page itself must not change.
    HomeRig c;
    c.frame();
    c.click(c.bounds("Credits")->center());
    EXPECT_TRUE(c.shell->frontend.home.about_open);
    EXPECT_EQ(c.shell->shell.page, ShellPage::Home);
}

TEST(OriginalHomePage, PressingAPictureAsksForItsCue) {
    HomeRig r;
    r.frame();
    const ui::Rect exit = *r.bounds("Exit");
    const ui::Rect play = *r.bounds("Play");
    // Draws the same page for a press and then a release. `draw` assigns `out` in both passes, so
    // the caller gets the release frame's outcome and the press frame's is lost. That is why the
    // held button is drawn separately below.
    const auto press = [&](ui::Pos2 at) {
        HomePageOutcome out;
        ui::RawInput raw;
        raw.screen_rect = kHomeScreen;
        raw.events = {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)};
        const auto draw = [&](ui::Ui& u) {
            ui::UiOptions o;
            // The fixed id and rectangle are repeated in each pass, so that the button pressed in
            // one frame is the same widget when it is released in the next.
            o.id = ui::Id::from_text("central-panel");
            o.max_rect = kHomeScreen;
            ui::Ui page = u.new_child(o);
            out = original_home_page(page, r.shell->frontend.panel, 255, kHomeScreen.size());
        };
        (void)r.ctx.run_ui(std::move(raw), draw);
        ui::RawInput release;
        release.screen_rect = kHomeScreen;
        release.events = {ui::Event::button(at, ui::PointerButton::Primary, false)};
        (void)r.ctx.run_ui(std::move(release), draw);
        return out;
    };
    // The cue is asked for while the button is held, in the press frame.
    HomePageOutcome held;
    {
        ui::RawInput raw;
        raw.screen_rect = kHomeScreen;
        raw.events = {ui::Event::pointer_moved(exit.center()),
                      ui::Event::button(exit.center(), ui::PointerButton::Primary, true)};
        (void)r.ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            ui::UiOptions o;
            o.id = ui::Id::from_text("central-panel");
            o.max_rect = kHomeScreen;
            ui::Ui page = u.new_child(o);
            held = original_home_page(page, r.shell->frontend.panel, 255, kHomeScreen.size());
        });
    }
    // Read from a pass with the button still down: the cue goes with the press, while the action
    // waits for the release.
    EXPECT_EQ(held.cue_requested, 1u);
    EXPECT_EQ(held.cue, 23u);
    const HomePageOutcome released = press(play.center());
    // 0 is Play's item number, a valid action. The value for no action is kNoHomeItem, so a result
    // must not be tested for zero to find out whether something was clicked.
    EXPECT_EQ(released.action, 0);
}

TEST(OriginalHomePage, HeldPicturesAskForTheirCuesAndPushButtonsForNone) {
    // `requested` and `cue` are both 0 for the push buttons, which ask for no sound; the pictures
    // ask for one cue, 23 for Exit and 25 for the others here.
    struct Case {
        std::string_view label;
        std::uint32_t requested, cue;
    };
    for (const Case c : {Case{"Exit", 1, 23}, Case{"Play", 1, 25}, Case{"Quick 2 Player", 1, 25}, Case{"Library", 0, 0},
                         Case{"Help", 0, 0}}) {
        // The case ends with the button still held, so the next one needs a fresh context in which
        // nothing is pressed.
        HomeRig r;
        r.frame();
        const ui::Pos2 at = r.bounds(c.label)->center();
        HomePageOutcome held;
        ui::RawInput raw;
        raw.screen_rect = kHomeScreen;
        raw.events = {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)};
        (void)r.ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            ui::UiOptions o;
            o.id = ui::Id::from_text("central-panel");
            o.max_rect = kHomeScreen;
            ui::Ui page = u.new_child(o);
            held = original_home_page(page, r.shell->frontend.panel, 255, kHomeScreen.size());
        });
        EXPECT_EQ(held.cue_requested, c.requested) << c.label;
        EXPECT_EQ(held.cue, c.cue) << c.label;
        EXPECT_EQ(held.action, kNoHomeItem) << c.label;  // a press is no click yet
    }
}

// The last action counts only if it leads to the requested destination. Request 3 after Settings
// gives Settings' own item 2, but request 2 after Settings gives 8, that destination's item, the
// same as after Library.
TEST(HomeHost, TheFocusItemComesFromTheIndexThenTheRequest) {
    struct Case {
        std::uint8_t index, request;
        HomeAction last;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {3, 0, HomeAction::Play, 3},            // the index wins
        {255, 255, HomeAction::Play, 255},      // nothing pending
        {255, 0, HomeAction::Quick1Player, 6},  // the last action leads there
        {255, 0, HomeAction::Credits, 0},       // Credits leads nowhere: the destination's item
        {255, 1, HomeAction::None, 1},         {255, 2, HomeAction::Settings, 8},
        {255, 3, HomeAction::Settings, 2},     {255, 2, HomeAction::Library, 8},
    };
    for (const Case& c : cases) {
        HomeFlags home;
        home.focus = c.index;
        home.focus_request = c.request;
        home.last_action = c.last;
        // The casts to int make the message print numbers; a std::uint8_t would be written as a
        // character.
        EXPECT_EQ(take_home_focus_item(home), c.expected) << int(c.index) << " " << int(c.request);
        // Taking the item clears both fields, whichever of them decided. Otherwise the same item
        // would be taken again in the next frame and pull the focus back.
        EXPECT_EQ(home.focus, 255);
        EXPECT_EQ(home.focus_request, 255);
    }
}

TEST(HomeHost, AFocusItemFocusesItsButton) {
    HomeRig r;
    r.shell->frontend.home.focus = 2;
    r.frame();
    r.frame();
    ASSERT_TRUE(r.ctx.focused());
    EXPECT_EQ(r.bounds("Settings")->min, (ui::Pos2{182 + 433, 134 + 54}));
    // Asks for another item while Settings still holds the focus, so a pending item is also
    // handled when the focus is not free.
    r.shell->frontend.home.focus = 8;
    r.frame();
    r.frame();
    EXPECT_TRUE(r.ctx.focused());
}

// The width is the content's less 40 points, kept between 240 and 680. For 279 that is 239, raised
// to 240; 500 gives 460; 2000 gives 1960, cut to 680.
TEST(FrontendModal, TheWindowWidthIsClampedCentredAndSnapped) {
    struct Case {
        float content_width;
        float width;
    };
    for (const Case c : {Case{200, 240}, Case{279, 240}, Case{500, 460}, Case{2000, 680}}) {
        const ui::Rect w = frontend_modal_window({{0, 0}, {c.content_width, 400}}, std::nullopt, 101, 1.0f);
        EXPECT_EQ(w.width(), c.width) << c.content_width;
        // Half a point of tolerance leaves room for moving the corner to a whole pixel, which can
        // shift the window slightly off centre.
        EXPECT_NEAR(w.center().x, c.content_width / 2.0f, 0.5f);
    }
    // At 1.5 pixels a point the corner lies on a whole pixel.
    const ui::Rect w = frontend_modal_window({{0, 0}, {501, 401}}, 100.3f, 50, 1.5f);
    EXPECT_FLOAT_EQ(w.min.x * 1.5f, std::round(w.min.x * 1.5f));
    // Here the rounding matters: (401 − 100.3) / 2 = 150.35 points is about 225.5 pixels. The
    // corner has to move to a whole pixel, while the height stays at the 100.3 points given.
    EXPECT_FLOAT_EQ(w.min.y * 1.5f, std::round(w.min.y * 1.5f));
    EXPECT_FLOAT_EQ(w.height(), 100.3f);
}

TEST(HomeHost, TheInformationModalClosesAndGivesTheItemTheFocus) {
    // Each case sets exactly one of the flags, so each of the three ways to close the modal is
    // tried on its own.
    struct Case {
        const char* name;
        bool escape, outside, back;
    };
    for (const Case c :
         {Case{"escape", true, false, false}, Case{"outside", false, true, false}, Case{"back", false, false, true}}) {
        HomeRig r;
        r.frame();
        open_home_information(*r.shell, 6);
        // The frame that opens it: a press outside does not close it yet.
        r.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, true)});
        r.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, false)});
        // Stops the case if the opening press has already closed the modal, since the closing step
        // below would then prove nothing.
        ASSERT_EQ(r.shell->open_dialog, 6) << c.name;
        EXPECT_TRUE(r.bounds("Back")) << c.name;
        if (c.escape) r.frame({ui::Event::key(ui::Key::Escape, true)});
        // The same point as in the opening frame. Now that the modal has been shown for a frame, a
        // press there closes it.
        if (c.outside) r.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, true)});
        if (c.back) r.click(r.bounds("Back")->center());
        EXPECT_EQ(r.shell->open_dialog, desktop::kNoDialog) << c.name;
        // The item's number is left as the pending focus item, so the home page can put the focus
        // back on the button whose information was shown.
        EXPECT_EQ(r.shell->frontend.home.focus, 6) << c.name;
    }
}

// Asking for an item's explanation (a secondary click, F2 on the focused
// item, or the screen reader's context menu) opens its information modal
// with the item's title and body; Exit has none to open.
TEST(HomeHost, AContextRequestOnAHomeItemOpensItsInformationModal) {
    {
        HomeRig r;
        r.frame();
        const ui::Pos2 at = r.bounds("Settings")->center();
        r.frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Secondary, true)});
        r.frame({ui::Event::button(at, ui::PointerButton::Secondary, false)});
        // One more frame, so that the nodes read below include the opened modal and its Back
        // button.
        r.frame();
        EXPECT_EQ(r.shell->open_dialog, 2);
        EXPECT_EQ(r.shell->shell.page, ShellPage::Home) << "the request is not the item's action";
        // Matches a node's value and not its label, which is where the body text is found;
        // bounds() would miss it, as it looks for button labels.
        const auto labelled = [&](std::string_view text) {
            return std::ranges::any_of(r.last.accessibility_update->nodes,
                                       [&](const auto& n) { return n.second.value == text; });
        };
        EXPECT_TRUE(labelled("Game settings, original data, audio, controls and accessibility."));
        EXPECT_TRUE(r.bounds("Back"));
    }
    {
        HomeRig r;
        // F2 acts on the focused button, so Library is given the focus and drawn before the key is
        // sent.
        r.shell->frontend.home.focus = 8;
        r.frame();
        r.frame();
        r.frame({ui::Event::key(ui::Key::F2, true)});
        r.frame();
        EXPECT_EQ(r.shell->open_dialog, 8) << "F2 on the focused Library button";
    }
    {
        HomeRig r;
        r.frame();
        // The screen reader's request is addressed to a node's id, which bounds() does not return,
        // so the id is looked up here.
        std::optional<ui::Id> exit;
        for (const auto& [id, node] : r.last.accessibility_update->nodes)
            if (node.label == "Exit" && node.role == ui::Role::Button) exit = id;
        ASSERT_TRUE(exit);
        r.frame({ui::Event::accessibility(*exit, ui::action::kShowContextMenu)});
        r.frame();
        EXPECT_EQ(r.shell->open_dialog, desktop::kNoDialog) << "Exit has no explanation";
    }
}

// A setup host that draws, so that the modal is drawn above it.
class SetupPages final : public FramePages {
public:
    std::optional<std::uint8_t> restore_last_setup(desktop::DesktopShell&) override { return 1; }
    // Returns true although it adds no widgets, which tells the frame that the setup was drawn;
    // the tests need only the modal above it.
    bool local_setup_host(desktop::DesktopShell&, ui::Ui&, std::uint8_t) override { return true; }
};

TEST(SetupHost, TheModalOutlivesItsOpeningClickAndClosesWhenSetupIsLeft) {
    HomeRig r;
    // Replaced before the first frame, so that the setup reached through Play is drawn by these
    // pages.
    r.shell->frontend.pages = std::make_shared<SetupPages>();
    r.frame();
    r.click(r.bounds("Play")->center());
    ASSERT_EQ(r.shell->shell.page, ShellPage::Setup);
    // Opened by a press outside the window that is still in its frame.
    r.shell->frontend.setup.more_options_open = true;
    r.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, true)});
    EXPECT_TRUE(r.shell->frontend.setup.more_options_open);
    EXPECT_TRUE(r.bounds("Return to game controls"));
    r.frame({ui::Event::button({2, 2}, ui::PointerButton::Primary, false)});
    // The window takes its content's height over the next frames.
    for (int i = 0; i < 10; ++i) {
        // click() aims at the place from the last frame and needs two more frames. While the
        // window still grows the button moves, so the loop waits until two frames agree, and gives
        // up after ten.
        const std::optional<ui::Rect> before = r.bounds("Return to game controls");
        r.frame();
        if (before == r.bounds("Return to game controls")) break;
    }
    r.click(r.bounds("Return to game controls")->center());
    EXPECT_FALSE(r.shell->frontend.setup.more_options_open);
    // Closing with the button asks for the focus to go back to the control that opened the modal,
    // which is still on the page.
    EXPECT_TRUE(r.shell->frontend.setup.focus_opener);

    // Leaving Setup with the modal open closes it without asking for the focus.
    r.shell->frontend.setup = {};
    r.shell->frontend.setup.more_options_open = true;
    // The page is changed directly, with no click on the modal, so only the next frame can notice
    // that Setup was left. The opener is gone by then, so no focus may be asked for it.
    r.shell->shell.page = ShellPage::Home;
    r.frame();
    EXPECT_FALSE(r.shell->frontend.setup.more_options_open);
    EXPECT_FALSE(r.shell->frontend.setup.focus_opener);
}

TEST(SetupHost, TheModalsSeedFieldEditsTheSetupsSeed) {
    HomeRig r;
    r.shell->frontend.pages = std::make_shared<SetupPages>();
    r.frame();
    r.click(r.bounds("Play")->center());
    ASSERT_EQ(r.shell->shell.page, ShellPage::Setup);
    r.shell->frontend.setup.more_options_open = true;
    // Draws the modal once so that the seed field exists before it is given the focus.
    r.frame();
    const ui::Id field = ui::Id::from_text("setup-seed");
    r.ctx.set_focus(field);
    // The x makes the text no number. It is kept as typed so that the player can correct it, and
    // the draft's seed is checked only once the text is valid again.
    r.frame({ui::Event{ui::Event::Text{"12x"}}});
    // A refused text stays with its notice, and the field keeps the focus.
    EXPECT_EQ(r.shell->shell.seed_text, "12x");
    EXPECT_TRUE(r.shell->shell.seed_error);
    EXPECT_EQ(r.ctx.focused(), field);
    r.frame({ui::Event::key(ui::Key::Backspace, true)});
    EXPECT_EQ(r.shell->shell.seed_text, "12");
    EXPECT_FALSE(r.shell->shell.seed_error);
    // Deleting the x leaves 12, which clears the error and reaches the draft in the same frame.
    EXPECT_EQ(r.shell->shell.state.draft.requested_seed, 12u);
    // At most 32 characters reach the seed.
    r.frame({ui::Event{ui::Event::Text{std::string(40, '1')}}});
    // The field already holds two characters, so only 30 of the 40 sent are taken.
    EXPECT_EQ(r.shell->shell.seed_text.size(), 32u);
}

// Each text the home page draws is read by the screen reader.
TEST(OriginalHomePage, EveryTextThePageDrawsHasANode) {
    HomeRig r;
    r.frame();
    r.frame();
    for (const std::string& missing : ui::testing::texts_without_nodes(r.last))
        ADD_FAILURE() << missing << " has no node";
}

}  // namespace
}  // namespace kx::client::frontend
