// The between-rounds page: where the dialog sits, when its commands are
// taken (one a frame, none while the next round is on its way), the team
// list's victories, health icons, scrolling and colours, and what stands in
// for missing pictures, strings and tables.
#include "kx/client/results/between_rounds_page.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using menu::testing::shapes_of;
using menu::testing::texts_of;
using results::RoundOperation;

// Runs the between-rounds page without a window and checks it from outside, through the
// accessibility nodes, the painted shapes and the commands it issues. A test builds a RoundRig,
// adjusts its fields, calls frame or click and reads the latest frame. The rig stands in for the
// results screen: after each pass it takes the action the page left and can answer it at once with
// a failure. Lookups go by label in the last frame, so a frame has to run before the first click
// or lookup.
constexpr std::string_view kDecided = "The series winner is decided. Return to setup to start a new series.";

// Holds the page's inputs and the state it changes from frame to frame. The defaults describe a
// series that can go on, with two teams and no pictures, so each test sets only what it is about.
struct RoundRig {
    ui::Context ctx;
    MenuPanel panel;
    results::ResultsViewState view;
    results::ResultsAction action;
    results::BetweenRoundData data;
    results::NextRoundAvailability next{true, std::nullopt};
    ui::Vec2 area{1280.0f, 800.0f};
    bool second_pass = false;  // every frame asks for another pass
    bool command_fails = false;  // the results screen reports a failure at once
    std::vector<results::ResultsAction> commands;  // as the results screen took them
    ui::FrameOutput last;

    RoundRig() {
        // node, bounds and status read the accessibility update of the frame, so it must be
        // switched on before the first one.
        ctx.set_accessibility_active(true);
        view.between_round_view = true;
        view.round_identity = {11, 12};
        // Differs from the round identity on purpose of comparison: a command must carry {11, 12}
        // and a cue request {21, 22}, so a mix-up of the two shows.
        data.cue_identity = {21, 22};
        data.teams = {{"Red", 1}, {"Blue", 2}};
        // Pairs of team id and victories: Red, id 1, has two and Blue, id 2, has none.
        data.victories = std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, 2}, {2, 0}};
    }
    // Registers a picture without pixel data under its menu number. Only its size and texture id
    // matter to the checks, and using a number again replaces the earlier picture.
    ui::TextureHandle add_image(std::uint16_t number, std::size_t width = 10, std::size_t height = 10) {
        ui::TextureHandle handle =
            ctx.add_named_texture("menu-" + std::to_string(number), ui::ColorImage({width, height}, {}), {});
        panel.menu_images.insert_or_assign(number, handle);
        return handle;
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        // The screen stays at 1280 by 800 even when a test gives the page another area.
        raw.screen_rect = {{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        std::uint64_t passes = 0;
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            BetweenRoundPageInput input{area, panel, view, action, data, next};
            original_between_rounds_page(input, u);
            // The action is taken out after every pass, not once a frame. A command accepted again
            // in a second pass therefore shows as a second entry in commands.
            if (action.kind != results::kNoCommand) {
                commands.push_back(std::exchange(action, {}));
                if (command_fails) {
                    view.operation = RoundOperation::Failure;
                    view.operation_message = "The next round could not be prepared.";
                }
            }
            // passes counts only when second_pass is set, because the && stops before the
            // increment otherwise. The first pass sees 0 and asks for another, the second sees 1
            // and does not, which leaves the 2 expected below.
            if (second_pass && passes++ == 0) u.ctx().request_another_pass();
        });
        if (second_pass) {
            EXPECT_EQ(passes, 2u);
        }
    }
    // The pointer leads into last, so it is good only until the next frame call.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // A missing node or one without bounds gives an empty rectangle, which click reports as a
    // failure.
    ui::Rect bounds(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr || !n->bounds) return {};
        return {{static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)},
                {static_cast<float>(n->bounds->right), static_cast<float>(n->bounds->bottom)}};
    }
    // Press and release go into separate frames, so one click runs the page twice, or four times
    // with second_pass. The position comes from the frame before, 5 points in from the control's
    // top left corner. A failed ASSERT leaves only this helper; the test itself goes on.
    void click(std::string_view label) {
        const ui::Rect at = bounds(label);
        ASSERT_GT(at.width(), 0.0f) << label;
        const ui::Pos2 p{at.min.x + 5.0f, at.min.y + 5.0f};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    // The status line's default text: the footer is the page's one polite live region.
    std::string status() const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.live == ui::Live::Polite && n.label) return *n.label;
        return "(none)";
    }
    // The health icons painted this frame: (left edge of the texture range, rectangle).
    std::vector<std::pair<float, ui::Rect>> icons(ui::TextureId texture) const {
        std::vector<std::pair<float, ui::Rect>> found;
        for (const auto* m : shapes_of<ui::Shape::Mesh>(last)) {
            // Other meshes and those with fewer than four vertices are passed over. Vertices 0 and
            // 2 are read as opposite corners of the icon, and the first one's u coordinate tells
            // which part of the strip was used.
            if (m->mesh->texture_id != texture || m->mesh->vertices.size() < 4) continue;
            const auto& v = m->mesh->vertices;
            found.emplace_back(v[0].uv.x, ui::Rect{v[0].pos, v[2].pos});
        }
        return found;
    }
    // Gives -1 for a text that was not painted, so a check for 0 or more asks whether the text is
    // there at all.
    float text_x(std::string_view text) const {
        for (const auto& t : texts_of(last))
            if (t.text == text) return t.pos.x;
        return -1.0f;
    }
};

TEST(BetweenRoundsPage, TheDialogIsCentredOnWholePoints) {
    const struct {
        ui::Vec2 area;
        // Half points are rounded down: (800 - 431) / 2 = 184.5 becomes 184 and (1279 - 636) / 2 =
        // 321.5 becomes 321. The other two halves, 322 and 185, come out whole.
        ui::Pos2 corner;
    } cases[] = {{{1280, 800}, {322, 184}}, {{1279, 801}, {321, 185}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.x);
        RoundRig r;
        r.area = c.area;
        r.frame();
        const ui::Rect frame = r.bounds("Between-round page");
        EXPECT_EQ(frame.min, c.corner);
        EXPECT_EQ(frame.size(), (ui::Vec2{636, 431}));
        // Without dialog 295 the controls take their fallback rectangles.
        EXPECT_EQ(r.bounds("Next round landscape preview unavailable").min, (c.corner + ui::Vec2{3 + 89, 25 + 37}));
    }
}

TEST(BetweenRoundsPage, ADecidedSeriesDisablesStartAndSaysWhy) {
    RoundRig r;
    // The reason given with the refusal is what the footer must show, word for word.
    r.next = {false, std::string(kDecided)};
    r.frame();
    ASSERT_NE(r.node("Start next round"), nullptr);
    EXPECT_TRUE(r.node("Start next round")->disabled);
    EXPECT_FALSE(r.node("Back to setup")->disabled);
    EXPECT_EQ(r.status(), kDecided);
    // The click hits the disabled button's real place, so the empty command list shows that it was
    // ignored and not missed.
    r.click("Start next round");
    EXPECT_TRUE(r.commands.empty());
    r.click("Back to setup");
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.commands[0].kind, results::kBackToSetup);
    EXPECT_EQ(r.commands[0].round_identity, (results::RoundIdentity{11, 12}));
    EXPECT_EQ(r.view.operation, RoundOperation::BackToSetupRequested);
}

TEST(BetweenRoundsPage, OneCommandAFrameAndNoneWhileTheNextRoundIsOnItsWay) {
    RoundRig r;
    // Starting from a failure shows that a failed round can be tried again, and that its message
    // is shown until then.
    r.view.operation = RoundOperation::Failure;
    r.view.operation_message = "The last round failed.";
    // The click is seen again in the accepting frame's second pass, after the
    // results screen has already answered the command with a failure.
    r.second_pass = true;
    r.command_fails = true;
    r.frame();
    EXPECT_EQ(r.status(), "The last round failed.");
    r.click("Start next round");
    // The rig sets the operation back to Failure after the first pass, a state in which a start is
    // accepted. A single entry thus proves that something other than the operation holds back the
    // second pass.
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.commands[0].kind, results::kStartNextRound);
    EXPECT_EQ(r.commands[0].round_identity, (results::RoundIdentity{11, 12}));
    EXPECT_EQ(r.view.operation, RoundOperation::Failure);
    r.command_fails = false;
    r.second_pass = false;
    r.click("Start next round");  // a new frame takes the retry
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.view.operation, RoundOperation::NextRoundRequested);
    EXPECT_TRUE(r.view.operation_message.empty());
    // Leaves one entry, so that the count of 1 further down means that no command was added.
    r.commands.pop_back();
    // While it is prepared, the start button ignores clicks and the others are disabled.
    r.view.operation = RoundOperation::PreparingNextRound;
    r.next = {false, std::string("The next round is being prepared.")};
    r.frame();
    EXPECT_TRUE(r.node("Back to setup")->disabled);
    EXPECT_TRUE(r.node("Statistics and rematch options")->disabled);
    // With the next round marked available again, only the operation is left to hold back the
    // click.
    r.next.available = true;
    r.click("Start next round");
    EXPECT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.view.operation, RoundOperation::PreparingNextRound);
}

TEST(BetweenRoundsPage, StatisticsLeavesTheViewAndAFocusRequestIsTakenOnce) {
    RoundRig r;
    r.view.focus_request = 2;
    r.frame();
    // The page clears the request in the frame that takes it, so the next frame does not move the
    // focus again.
    EXPECT_EQ(r.view.focus_request, results::kNoFocusRequest);
    r.frame();
    EXPECT_TRUE(r.node("Start next round") != nullptr);
    r.view.focus_request = 5;
    r.click("Statistics and rematch options");
    // Leaving for the statistics is a change of the view flag alone, so no command reaches the
    // results screen.
    EXPECT_FALSE(r.view.between_round_view);
    EXPECT_EQ(r.view.focus_request, results::kNoFocusRequest);
    EXPECT_TRUE(r.commands.empty());
}

TEST(BetweenRoundsPage, HealthIconsPickTheirFrameAndMoveTheName) {
    RoundRig r;
    // The strip is 160 wide and an icon 32, so one icon step is 32 / 160 = 0.2 in texture
    // coordinates.
    const ui::TextureHandle icons = r.add_image(244, 160, 16);
    // Pairs of health and the expected left edge in the strip. The values sit on both sides of the
    // steps: 33 still gives 0.2 where 34 gives 0.4, and 66 gives 0.4 where 67 gives 0.6.
    const std::vector<std::pair<std::int32_t, float>> cases{{0, 0.0f},  {33, 0.2f}, {34, 0.4f},
                                                            {66, 0.4f}, {67, 0.6f}, {100, 0.6f}};
    r.data.teams.clear();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        r.data.teams.push_back({"T" + std::to_string(i), i + 1});
        r.data.outcome_health.emplace_back(i + 1, cases[i].first);
    }
    r.data.teams.push_back({"Gone", 99});
    r.data.outcome_health.emplace_back(99, -1);
    r.area = {1280, 2000};  // a tall list area is not needed: three rows show at a time
    r.frame();
    const auto painted = r.icons(icons.id());
    ASSERT_GE(painted.size(), 3u);
    // Compares the first three rows, with health 0, 33 and 34. The name starts 35 points after the
    // icon's left edge, which is the icon's width of 32 and a gap of 3.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(painted[i].first, cases[i].second) << cases[i].first;
        EXPECT_EQ(painted[i].second.size(), (ui::Vec2{32, 16}));
        EXPECT_FLOAT_EQ(r.text_x("T" + std::to_string(i)), painted[i].second.min.x + 35.0f);
    }
    // T0 has id 1 and finds its two victories in the default table; T2 has id 3, which the table
    // does not list.
    EXPECT_EQ(r.node("T0")->value, "Round victories: 2");
    EXPECT_EQ(r.node("T2")->value, "Round victories: Unavailable");  // no entry in the table
}

TEST(BetweenRoundsPage, ANegativeHealthShowsNoIcon) {
    RoundRig r;
    const ui::TextureHandle icons = r.add_image(244, 160, 16);
    r.data.outcome_health = {{1, -5}, {2, 50}};
    r.frame();
    const auto painted = r.icons(icons.id());
    // The one icon belongs to Blue, whose 50 lies between 34 and 66 and so gives 0.4.
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_FLOAT_EQ(painted[0].first, 0.4f);
    // Without an icon the name moves left by the icon's 32 points and keeps only the gap of 3.
    EXPECT_FLOAT_EQ(r.text_x("Red"), painted[0].second.min.x + 3.0f);
    EXPECT_EQ(r.node("Red")->value, "Round victories: 2");
}

TEST(BetweenRoundsPage, FromFourTeamsTheListScrollsUnderAFixedHead) {
    // Three teams still fit and four do not, so the pair pins the point where scrolling begins.
    for (const std::size_t teams : {std::size_t{3}, std::size_t{4}}) {
        SCOPED_TRACE(teams);
        RoundRig r;
        r.data.teams.clear();
        for (std::size_t i = 0; i < teams; ++i) r.data.teams.push_back({"T" + std::to_string(i), i + 1});
        r.frame();
        r.frame();
        EXPECT_GT(r.text_x("Team"), 0.0f);
        // The classic bar, 8 points wide, appears only when the rows overflow.
        bool bar = false;
        for (const auto* rect : shapes_of<ui::Shape::Rect>(r.last))
            if (rect->rect.width() == 8.0f && rect->rect.height() >= 60.0f) bar = true;
        EXPECT_EQ(bar, teams == 4);
    }
}

TEST(BetweenRoundsPage, TheSelectedRowTakesTheContrastColours) {
    for (const bool contrast : {false, true}) {
        SCOPED_TRACE(contrast);
        RoundRig r;
        ComfortChoice choice;
        choice.high_contrast = contrast;
        // The choice is stored in the context under this id, and it has to be there before the
        // first frame that reads it.
        r.ctx.with_typed_values(
            [&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text("normal-ui-comfort-choice"), choice); });
        r.frame();
        r.click("Blue");
        // The click is handled in its release frame; one more frame paints the row with the
        // selection settled.
        r.frame();
        EXPECT_EQ(r.view.selected_team, 2u);
        EXPECT_EQ(r.node("Blue")->selected, true);
        const ui::Rect row = r.bounds("Blue");
        bool filled = false;
        // The row's rectangle is known by its top edge and its height of 17. Each match overwrites
        // filled, so the one painted last decides.
        for (const auto* rect : shapes_of<ui::Shape::Rect>(r.last))
            if (rect->rect.min.y == row.min.y && rect->rect.height() == 17.0f)
                filled = rect->fill == (contrast ? ui::Color32{0, 64, 160, 255} : ui::Color32{48, 150, 250, 255});
        EXPECT_TRUE(filled);
        const ui::Color32 text = contrast ? ui::Color32{255, 221, 0, 255} : ui::Color32::from_rgb(255, 255, 255);
        for (const auto& t : texts_of(r.last)) {
            if (t.text == "Blue") {
                EXPECT_EQ(t.color, text);
            }
        }
    }
}

TEST(BetweenRoundsPage, MissingPicturesStringsAndTablesFallBack) {
    RoundRig r;
    // No table at all reads the same as a table without the team: the victories are unavailable,
    // not zero.
    r.data.victories.reset();
    r.frame();
    // Push buttons for the pictures, the built-in texts for the strings.
    EXPECT_NE(r.node("Start next round"), nullptr);
    EXPECT_NE(r.node("Back to setup"), nullptr);
    EXPECT_GE(r.text_x("Between rounds"), 0.0f);
    EXPECT_GE(r.text_x("Victories"), 0.0f);
    EXPECT_EQ(r.node("Red")->value, "Round victories: Unavailable");
    EXPECT_EQ(r.status(), "Continue the retained series with the original next-round seed policy.");
    // The plain face stands in for the background picture.
    bool plain = false;
    for (const auto* rect : shapes_of<ui::Shape::Rect>(r.last))
        if (rect->rect.size() == ui::Vec2{636, 431} && rect->fill == ui::Color32{245, 245, 245, 255}) plain = true;
    EXPECT_TRUE(plain);
    // With the pictures and a preview the page shows them.
    r.add_image(235);
    r.add_image(236);
    r.add_image(237);
    r.add_image(451);
    r.add_image(452);
    // The preview is handed over through the data and not looked up by number, so its number only
    // has to be unused.
    r.data.landscape_preview = r.add_image(9000);
    r.data.status = "Round 2 of the series.";
    r.frame();
    EXPECT_NE(r.node("Next round landscape"), nullptr);
    // A status in the data takes the place of the default sentence checked above.
    EXPECT_EQ(r.status(), "Round 2 of the series.");
}

TEST(BetweenRoundsPage, HoldingStartLeavesTheCueRequest) {
    RoundRig r;
    r.frame();
    const ui::Rect start = r.bounds("Start next round");
    const ui::Pos2 p = start.center();
    // The button goes down and is not released, so the next frame, without any events, still
    // counts as holding it.
    r.frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
    r.frame();
    std::optional<results::BetweenRoundCueRequest> request;
    r.ctx.with_typed_values(
        [&](ui::TypedValues& v) { request = v.get_value<results::BetweenRoundCueRequest>(between_round_cue_key()); });
    // The request is left in the context under the cue key for others to pick up, and it names the
    // cue identity, not the round's.
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, (results::BetweenRoundCueRequest{{21, 22}, 28}));
}

}  // namespace
}  // namespace kx::client::frontend
