// The Help window through the frontend frame: what the data folder supplies,
// the notes button's rules, Escape giving the focus back, the text area's
// height clamps, and Read supplied notes loading the sample About document;
// and the classic sunken field.
#include "kx/client/frontend/client_help_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/sunken_field.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "about_folder_rig.hpp"

namespace kx::client::frontend {
namespace {

// Tests draw frames and then read the accessibility tree left in `last`, where a node's exact text
// finds it and its bounds say where to click. The pointer from node() points into that tree, so
// fetch it again after another frame.
struct HelpRig : testing::AboutFolderRig {
    // Without arguments there is a data folder that lacks the About document; with `folder` false
    // there is no folder at all. The page words these two cases differently.
    explicit HelpRig(std::optional<std::string> about = std::nullopt, bool folder = true)
        : AboutFolderRig(std::move(about), folder) {}
    const ui::AccessNode* node(std::string_view text) const {
        if (!last.accessibility_update) return nullptr;
        // The whole text must match, as label or as value, and the first match wins. A frame
        // without an accessibility update gives null, just as an absent text does.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return &n;
        return nullptr;
    }
    bool shown(std::string_view text) const { return node(text) != nullptr; }
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        // A failed ASSERT returns from click() only, so the calling test goes on with its next
        // line.
        ASSERT_TRUE(n && n->bounds) << label;
        // The middle of the node is the target: bounds from 100 to 180 give 140. The bounds are
        // doubles, hence the casts to the float position.
        const ui::Pos2 at{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                          static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        // The move comes first so that the pointer is over the node when the press arrives. The
        // release has a frame of its own, and the click's effects can be checked after it.
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
};

using testing::sample_about;

TEST(ClientHelp, ReportsWhatTheFolderSuppliesAndWhenNotesCanBeRead) {
    HelpRig none(std::nullopt, false);
    open_help_page(none.shell(), none.sound->ctx);
    none.frame();
    EXPECT_TRUE(none.shown("Choose an original data folder in Settings to read its supplied notes."));
    EXPECT_TRUE(none.node("Read supplied notes")->disabled);

    // 64 KiB is 65536 bytes, so this document is 4464 bytes too long. The message gives the actual
    // size, and the button stays disabled although the file exists.
    HelpRig big(std::string(70'000, 'x'));
    open_help_page(big.shell(), big.sound->ctx);
    big.frame();
    EXPECT_TRUE(big.shown("No supplied manual.pdf is indexed in the selected data folder."));
    EXPECT_TRUE(big.shown("Data/About.rtf exceeds the 64 KiB reader bound (70000 bytes)."));
    EXPECT_TRUE(big.node("Read supplied notes")->disabled);

    HelpRig missing;
    open_help_page(missing.shell(), missing.sound->ctx);
    missing.frame();
    EXPECT_TRUE(
        missing.shown("Data/About.rtf is missing. Previously accepted notes remain available through Credits."));
}

TEST(ClientHelp, ARunningJobDisablesTheNotesAndEscapeGivesTheFocusBack) {
    HelpRig r(sample_about());
    // No drawn widget has this id, so this test can check only that the stored return focus is
    // used up. The test with the real Home button checks where the focus lands.
    const ui::Id opener = ui::Id::from_text("opener");
    // The focus has to be set before the page opens, or there would be no opener to return to.
    r.sound->ctx.set_focus(opener);
    open_help_page(r.shell(), r.sound->ctx);
    r.shell().data_job_running = true;
    r.frame();
    EXPECT_TRUE(r.node("Read supplied notes")->disabled);
    EXPECT_TRUE(r.shell().frontend.home.help_first_frame);  // kept for when the button is enabled
    r.shell().data_job_running = false;
    r.frame();
    EXPECT_FALSE(r.node("Read supplied notes")->disabled);
    EXPECT_FALSE(r.shell().frontend.home.help_first_frame);
    r.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_FALSE(r.shell().frontend.home.help_open);
    EXPECT_FALSE(r.shell().dialog_return_focus);  // handed back to the opener
}

TEST(ClientHelp, TheTextAreaHeightIsClamped) {
    // 100 falls under the lower limit and gives 220, 2000 passes the upper one and gives 560. 400
    // lies between them, so a result stuck at either limit fails.
    for (const auto& [window, want] :
         {std::pair{100.0f, 220.0f}, std::pair{400.0f, 352.0f}, std::pair{2000.0f, 560.0f}})
        EXPECT_EQ(help_text_height(window), want) << window;
}

TEST(ClientHelp, EscapeGivesTheFocusBackToTheHomeButtonThatOpenedIt) {
    HelpRig r(sample_about());
    // Home must be drawn once before its Help button has a node, and so an id to focus.
    r.frame();
    std::optional<ui::Id> opener;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.label == "Help" && n.role == ui::Role::Button) opener = id;
    ASSERT_TRUE(opener);
    r.sound->ctx.set_focus(*opener);
    // Enter goes to the focused button, which opens Help. The frame after it lets the window draw
    // and its notes button take the focus.
    r.frame({ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    r.frame();
    ASSERT_TRUE(r.shell().frontend.home.help_open);
    EXPECT_NE(r.sound->ctx.focused(), opener);  // the notes button took it
    r.frame({ui::Event::key(ui::Key::Escape, true)});
    r.frame();
    EXPECT_FALSE(r.shell().frontend.home.help_open);
    EXPECT_EQ(r.sound->ctx.focused(), opener);
}

// The gap between the heading and the buttons is the text area plus fixed
// spacing: 220 points in a short window, 560 in a tall narrow one whose
// wrapped guide is taller than that.
TEST(ClientHelp, TheDrawnTextAreaKeepsItsClampedHeight) {
    // Each screen size gets its own rig, so no window size carries over. Two frames are drawn
    // before measuring because the window reaches its laid-out height on the second.
    const auto gap = [](ui::Rect screen) {
        HelpRig r(sample_about());
        r.screen = screen;
        open_help_page(r.shell(), r.sound->ctx);
        r.frame();
        r.frame();
        const ui::AccessNode* heading = r.node("Client guide");
        const ui::AccessNode* notes = r.node("Read supplied notes");
        EXPECT_TRUE(heading && notes && heading->bounds && notes->bounds);
        // ASSERT needs a function returning void, so the lambda checks again by hand before it
        // reads the bounds. The 0.0 keeps the return type double.
        if (!heading || !notes || !heading->bounds || !notes->bounds) return 0.0;
        return notes->bounds->top - heading->bounds->top;
    };
    const double shortest = gap(ui::Rect{{0, 0}, {1000, 200}});
    const double tallest = gap(ui::Rect{{0, 0}, {300, 1400}});
    // Both gaps contain the same fixed spacing, so subtracting cancels it and leaves 560 - 220 =
    // 340. The test need not know the spacing itself.
    EXPECT_NEAR(tallest - shortest, 560.0 - 220.0, 0.01);
}

TEST(ClientHelp, ReadSuppliedNotesShowsTheSampleDocumentOnTheCreditsPage) {
    HelpRig r(sample_about());
    open_help_page(r.shell(), r.sound->ctx);
    r.frame();
    r.frame();  // the window takes its laid-out height
    r.click("Read supplied notes");
    EXPECT_FALSE(r.shell().frontend.home.help_open);
    EXPECT_TRUE(r.shell().frontend.home.about_open);
    // The click has only queued the read, so the Credits page is open before any text is there.
    // The job runs here, wait_for_job() lets the shell take its result, and one more frame draws
    // it.
    r.sound->jobs.run_next();
    desktop::testing::wait_for_job(r.shell(), r.sound->ctx);
    r.frame();
    EXPECT_EQ(r.shell().about_notice, "Supplied About document loaded.");
    EXPECT_TRUE(r.shown("Supplied About text"));
    EXPECT_TRUE(r.shown("Back to Help"));
}

TEST(ClassicSunkenField, ASmallBoxHasOneRingAndTheFieldStaysInsideTheParentsClip) {
    ui::Context ctx;
    // Without this the frame yields no accessibility update, and the description could not be
    // checked.
    ctx.set_accessibility_active(true);
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {200, 200}};
    std::optional<ui::Rect> clip;
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
        ui::UiOptions o;
        // The parent ends at x = 50 while the field runs from 10 to 60, so 10 points stick out and
        // must be clipped.
        o.max_rect = ui::Rect{{0, 0}, {50, 50}};
        ui::Ui parent = root.new_child(o);
        parent.set_clip_rect(ui::Rect{{0, 0}, {50, 50}});
        classic_sunken_field(parent, ui::Rect{{10, 10}, {60, 15}}, "field", "A field.");
    });
    // Filled face and the outer ring only (5 points high): no inner ring.
    std::size_t lines = 0;
    for (const ui::ClippedShape& c : out.shapes) {
        if (c.shape.get_if<ui::Shape::LineSegment>()) ++lines;
        // A clip is stored only when it reaches past the parent's right edge, so an empty `clip`
        // means that no shape did.
        if (c.clip_rect.max.x > 50.0f) clip = c.clip_rect;
    }
    // One ring has four sides, one line each; an inner ring would add to the count.
    EXPECT_EQ(lines, 4u);
    EXPECT_FALSE(clip);
    ASSERT_TRUE(out.accessibility_update);
    bool described = false;
    for (const auto& [id, n] : out.accessibility_update->nodes) described |= n.description == "A field.";
    EXPECT_TRUE(described);
}

}  // namespace
}  // namespace kx::client::frontend
