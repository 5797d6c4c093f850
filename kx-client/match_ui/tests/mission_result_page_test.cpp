// The mission result dialog: what each notice shows with and without the
// original frontend's resources, the window's size rules, and the ways it
// closes or stays open, drawn frame by frame over a bare context.
#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/client/match_ui/mission_result_page.hpp"
#include "kx/testkit/pe_resources.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::match_ui {
namespace {

using desktop::MissionResultNotice;
using Kind = MissionResultNotice::Kind;

// Tests the dialog at two depths. Direct calls to mission_dialog_content, mission_dialog_window
// and measured_dialog_size are compared with exact values; the Dialog fixture then runs whole
// frames and reads the outcome back from the accessibility update and from the notice, whose kind
// becomes None when the dialog closes. Templates are built in memory by button() and dialog() and
// reach the dialog through panel_with(). State carries over between frames, so a frame has to run
// before a node can be looked up.
constexpr std::uint32_t kPush = 0x50010000;         // visible, tab stop, push button
constexpr std::uint32_t kDefaultPush = 0x50010001;  // the same, the default button
constexpr std::uint32_t kHidden = 0x40010000;       // a push button that is not visible

// Writes the spec to resource bytes and reads it back through the real parser, so the tests use
// templates as the frontend would parse them. value() throws on a template the parser refuses,
// which fails the test there.
frontend_menu::DialogTemplate dialog(std::vector<testkit::DialogControlSpec> controls,
                                     std::uint16_t width = 186, std::uint16_t height = 81) {
    testkit::DialogSpec spec;
    spec.width = width;
    spec.height = height;
    spec.controls = std::move(controls);
    return frontend_menu::parse_dialog_template(testkit::write_dialog(spec)).value();
}

// The default place fits the default 186 × 81 template with 7 units to spare: 106 + 73 = 179 and
// 60 + 14 = 74. A second button at x = 7 ends at 80, clear of this one.
testkit::DialogControlSpec button(std::uint16_t id, std::uint32_t style, std::u16string text,
                                  std::int16_t x = 106, std::int16_t y = 60) {
    testkit::DialogControlSpec c;
    c.id = id;
    c.style = style;
    c.control_class = std::uint16_t{0x0080};
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    c.width = 73;
    c.height = 14;
    return c;
}

// A panel whose bundle holds these templates and base strings.
frontend::MenuPanel panel_with(frontend_menu::DialogMap dialogs, frontend_menu::BaseTable strings = {}) {
    auto assets = std::make_shared<frontend_menu::MenuAssets>();
    assets->dialogs = std::move(dialogs);
    assets->base_table = std::move(strings);
    frontend::MenuPanel panel;
    panel.bundle = std::move(assets);
    return panel;
}

MissionResultNotice notice(Kind kind, bool completed, std::optional<std::uint8_t> unlocked = std::nullopt,
                           bool victory = false) {
    return {kind, completed, unlocked, victory, true};
}

// Joins control id and text, as in "2133 Mission 4 is unlocked.", so that one comparison checks
// the wording, the control and the order of the lines.
std::vector<std::string> texts(const MissionDialogContent& c) {
    std::vector<std::string> out;
    for (const MissionDialogLine& line : c.lines) out.push_back(std::to_string(line.control) + " " + line.text);
    return out;
}

TEST(MissionResultContent, EachNoticeChoosesItsTemplatePictureAndLines) {
    // A panel without a bundle: the texts fall back to English and the layout stays null.
    const frontend::MenuPanel none;
    struct Case {
        const char* name;
        MissionResultNotice notice;
        bool saved;
        std::uint16_t dialog;
        std::uint16_t picture;
        std::vector<std::string> lines;
    };
    // The picture follows the outcome: 290 for a loss, 248 for a win, 250 only for a final notice
    // with victory set. A loss has no "saved" line even with saved true, and a final notice adds
    // that sentence to control 2137 instead of using a line of its own.
    const std::vector<Case> cases{
        {"loss", notice(Kind::Mission, false), true, 2144, 290,
         {"2133 Mission not completed. Retry the same mission."}},
        {"win, saved", notice(Kind::Mission, true, 4), true, 2144, 248,
         {"2132 Mission completed.", "2133 Mission 4 is unlocked.", "2134 Your progress is saved."}},
        // Until the save is applied the dialog does not say the progress is saved.
        {"win, unknown unlock, saving", notice(Kind::Mission, true), false, 2144, 248,
         {"2132 Mission completed.", "2133 The next mission is unlocked."}},
        {"final after the whole run", notice(Kind::Final, true, std::nullopt, true), true, 2145, 250,
         {"2136 Final mission completed.", "2137 You have won all 45 missions. Your progress is saved."}},
        {"final, saving", notice(Kind::Final, true), false, 2145, 248,
         {"2136 Final mission completed.", "2137 You have won all 45 missions."}},
    };
    for (const Case& c : cases) {
        const MissionDialogContent content = mission_dialog_content(c.notice, none, c.saved);
        EXPECT_EQ(content.dialog, c.dialog) << c.name;
        EXPECT_EQ(content.picture, c.picture) << c.name;
        EXPECT_EQ(texts(content), c.lines) << c.name;
        EXPECT_EQ(content.title, "Mission result") << c.name;
        EXPECT_EQ(content.ok_caption, "OK") << c.name;
        EXPECT_EQ(content.layout, nullptr) << c.name;
    }
    // Without a template these default sizes, in dialog units, stand in for the template's own.
    const MissionDialogContent final_dialog = mission_dialog_content(notice(Kind::Final, true), none, true);
    EXPECT_EQ(final_dialog.accessible_name, "Mission completion page");
    EXPECT_EQ(std::make_pair(final_dialog.default_width, final_dialog.default_height), std::make_pair(297, 141));
    const MissionDialogContent mission = mission_dialog_content(notice(Kind::Mission, false), none, true);
    EXPECT_EQ(mission.accessible_name, "Mission result page");
    EXPECT_EQ(std::make_pair(mission.default_width, mission.default_height), std::make_pair(186, 81));
}

TEST(MissionResultContent, ResourceTextsAreShownAsTheyStandAndTheCaptionFollowsTheLanguage) {
    frontend_menu::DialogMap dialogs{{2144, dialog({button(1, kDefaultPush, u"Fine")})}};
    frontend::MenuPanel panel = panel_with(dialogs, {{3000, "Result {}"}, {3017, "Again %s {0}"}});
    const MissionDialogContent lost = mission_dialog_content(notice(Kind::Mission, false), panel, true);
    EXPECT_EQ(lost.title, "Result {}");
    EXPECT_EQ(texts(lost), std::vector<std::string>{"2133 Again %s {0}"});
    EXPECT_EQ(lost.ok_caption, "Fine");
    ASSERT_NE(lost.layout, nullptr);
    // Strings the table lacks keep their English text; a template without
    // control 1's caption gives "OK".
    EXPECT_EQ(texts(mission_dialog_content(notice(Kind::Mission, true, 2), panel, true)).front(),
              "2132 Mission completed.");
    // A final notice looks up template 2145, which this map lacks, so the "Fine" of 2144 must not
    // leak into it.
    EXPECT_EQ(mission_dialog_content(notice(Kind::Final, true), panel, true).ok_caption, "OK");

    // The language's template wins over the bundle's only while in_use is set. The panel shares
    // this document, so flipping the flag below takes effect at the next call without assigning it
    // again.
    auto german = std::make_shared<language::LanguageDocument>();
    german->in_use = true;
    german->dialogs[2144] = {{}, dialog({button(1, kDefaultPush, u"Gut")})};
    panel.language = german;
    EXPECT_EQ(mission_dialog_content(notice(Kind::Mission, false), panel, true).ok_caption, "Gut");
    german->in_use = false;
    EXPECT_EQ(mission_dialog_content(notice(Kind::Mission, false), panel, true).ok_caption, "Fine");
}

TEST(MissionResultWindow, TheStoredSizeIsClampedAndTheMeasuredOneRoundedUp) {
    const ui::Rect area{{0, 0}, {1000, 700}};
    // With no stored size the window is 480 × 240, centred: (1000 − 480) / 2 = 260 and (700 − 240)
    // / 2 = 230.
    EXPECT_EQ(mission_dialog_window(area, std::nullopt, 1.0f), ui::Rect::from_min_size({260, 230}, {480, 240}));
    // The width is cut to the area less 12 points a side, 1000 − 24 = 976, while the height of 50
    // fits and is kept.
    EXPECT_EQ(mission_dialog_window(area, ui::Vec2{2000, 50}, 1.0f), ui::Rect::from_min_size({12, 325}, {976, 50}));
    // A content area of 24 points or less still leaves a window of one point.
    const ui::Rect tiny{{0, 0}, {20, 10}};
    EXPECT_EQ(mission_dialog_window(tiny, ui::Vec2{300, 300}, 1.0f).size(), (ui::Vec2{1, 1}));
    EXPECT_EQ(mission_dialog_window(area, ui::Vec2{0, 0}, 1.0f).size(), (ui::Vec2{1, 1}));
    // Centred on whole pixels at 2 pixels a point.
    EXPECT_EQ(mission_dialog_window(area, ui::Vec2{101, 51}, 2.0f).min, (ui::Pos2{449.5f, 324.5f}));

    // Measuring adds 24 points to each side length, then rounds up to whole pixels: 300.2 + 24 =
    // 324.2 gives 325 at one pixel a point and 324.5 at two. The small rectangle would come to 34
    // × 26, but the result is not let below 80 × 32.
    EXPECT_EQ(measured_dialog_size(ui::Rect::from_min_size({5, 5}, {10, 2}), 1.0f), (ui::Vec2{80, 32}));
    EXPECT_EQ(measured_dialog_size(ui::Rect::from_min_size({5, 5}, {300.2f, 140.6f}), 1.0f), (ui::Vec2{325, 165}));
    EXPECT_EQ(measured_dialog_size(ui::Rect::from_min_size({5, 5}, {300.2f, 140.6f}), 2.0f), (ui::Vec2{324.5f, 165}));
}

// The dialog drawn alone over a bare context, with a probe after it that
// counts the Enter presses it left in the frame.
struct Dialog {
    ui::Context ctx;
    frontend::MenuPanel panel;
    // The dialog changes this notice in place; open() reads the result from it, and a test shows
    // the dialog again by assigning a new one.
    MissionResultNotice state = notice(Kind::Mission, true, 2);
    bool saved = true;
    ui::FrameOutput last;
    std::uint32_t enter_left = 0;
    ui::Rect screen{{0, 0}, {1000, 700}};

    // Without active accessibility a frame may carry no update, and node() would then find
    // nothing.
    Dialog() { ctx.set_accessibility_active(true); }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) {
            // The dialog has to run before the probe: the probe consumes the Enter presses that
            // are left, so in the other order the dialog would never see them.
            mission_result_dialog(u.ctx(), panel, state, saved);
            u.ctx().with_input(
                [&](ui::InputState& in) { enter_left = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter); });
        });
    }
    // Searches the last frame only and returns a copy of the first node whose label or value
    // matches, so the result stays valid after later frames replace the output.
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || n.value == label) return std::make_pair(id, n);
        return std::nullopt;
    }
    bool open() const { return state.kind != Kind::None; }
    // Press and release arrive in the same frame, so one call is one complete key press and
    // exactly one frame.
    void press(ui::Key key) { frame({ui::Event::key(key, true, {}), ui::Event::key(key, false, {})}); }
    void press_at(ui::Pos2 p) {
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
               ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    ui::Pos2 centre(std::string_view label) const {
        const auto n = node(label);
        EXPECT_TRUE(n && n->second.bounds) << label;
        // Records the failure above and returns a point off the screen instead of reading an empty
        // optional.
        if (!n || !n->second.bounds) return {-50, -50};
        return {static_cast<float>((n->second.bounds->left + n->second.bounds->right) / 2),
                static_cast<float>((n->second.bounds->top + n->second.bounds->bottom) / 2)};
    }
};

TEST(MissionResultDialog, WithoutResourcesItShowsTheDefaultsAndEnterOrEscapeCloses) {
    Dialog d;
    d.frame();
    ASSERT_TRUE(d.open());
    const auto body = d.node("Mission result page");
    ASSERT_TRUE(body && body->second.bounds);
    // 186 × 81 dialog units: 279 × 131.625, rounded to 132.
    EXPECT_EQ(body->second.bounds->right - body->second.bounds->left, 279);
    EXPECT_EQ(body->second.bounds->bottom - body->second.bounds->top, 132);
    for (const char* line : {"Mission completed.", "Mission 2 is unlocked.", "Your progress is saved."})
        EXPECT_TRUE(d.node(line)) << line;
    // OK takes the focus in the first frame only.
    const auto ok = d.node("OK");
    ASSERT_TRUE(ok);
    EXPECT_EQ(d.ctx.focused(), ok->first);
    // The flag is cleared in the notice itself, which keeps later frames of the same showing from
    // taking the focus back.
    EXPECT_FALSE(d.state.focus_on_open);

    d.press(ui::Key::Enter);
    EXPECT_FALSE(d.open());
    EXPECT_EQ(d.enter_left, 0u);
    // Another frame is needed because `last` still holds the output of the frame in which Enter
    // arrived.
    d.frame();
    EXPECT_FALSE(d.node("Mission result page"));  // nothing drawn without a notice

    d.state = notice(Kind::Mission, false);
    d.frame();
    d.press(ui::Key::Escape);
    EXPECT_FALSE(d.open());
}

// The point (5, 5) lies outside the centred window. The same press is sent twice, so only the age
// of the showing can explain the different results.
TEST(MissionResultDialog, OutsidePressesCloseAfterTheFirstFrameOfAShowingWithoutATemplate) {
    Dialog d;
    d.press_at({5, 5});  // the showing's first frame
    EXPECT_TRUE(d.open());
    d.press_at({5, 5});
    EXPECT_FALSE(d.open());
}

// With a template, Enter closes only if control 1 is the default button, and Escape or an outside
// press only if control 2 is present and visible. Clicking OK closes in each case.
TEST(MissionResultDialog, TheTemplatesButtonsDecideWhatEnterEscapeAndOutsidePressesDo) {
    struct Case {
        const char* name;
        std::vector<testkit::DialogControlSpec> controls;
        bool enter_closes;
        bool dismiss_closes;
    };
    const std::vector<Case> cases{
        {"OK is the default, no Cancel", {button(1, kDefaultPush, u"OK")}, true, false},
        {"another default button", {button(1, kPush, u"OK"), button(7, kDefaultPush, u"More", 7, 60)}, false, false},
        {"a visible Cancel", {button(1, kDefaultPush, u"OK"), button(2, kPush, u"Cancel", 7, 60)}, true, true},
        {"a hidden Cancel", {button(1, kDefaultPush, u"OK"), button(2, kHidden, u"Cancel", 7, 60)}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        d.panel = panel_with({{2144, dialog(c.controls)}});
        d.frame();
        d.press(ui::Key::Enter);
        EXPECT_EQ(d.open(), !c.enter_closes);
        EXPECT_EQ(d.enter_left, 0u);  // consumed either way
        // The press before may have closed the dialog, so each check starts from a new notice.
        d.state = notice(Kind::Mission, true, 2);
        d.frame();
        d.press(ui::Key::Escape);
        EXPECT_EQ(d.open(), !c.dismiss_closes);
        d.state = notice(Kind::Mission, true, 2);
        // Two frames pass first, because an outside press in a showing's first frame is ignored
        // and would make "stays open" pass for the wrong reason.
        d.frame();
        d.frame();
        d.press_at({5, 5});
        EXPECT_EQ(d.open(), !c.dismiss_closes);
        // OK always closes.
        d.state = notice(Kind::Mission, true, 2);
        d.frame();
        // centre() reads the bounds of the frame just drawn, so the button must have been shown
        // before it can be clicked.
        d.press_at(d.centre("OK"));
        EXPECT_FALSE(d.open());
    }
}

// A horizontal unit is 1.5 points and a vertical one 1.625. The odd x and width land on halves, 7
// × 1.5 = 10.5 and 101 × 1.5 = 151.5, to pin the rounding to 11 and 152.
TEST(MissionResultDialog, ALineSitsAtItsTemplateControlConvertedFromDialogUnits) {
    testkit::DialogControlSpec line;
    line.id = 2132;
    line.x = 7;  // 10.5 points, rounded away from zero
    line.y = 5;  // 8.125 points
    line.width = 101;
    line.height = 9;
    Dialog d;
    d.panel = panel_with({{2144, dialog({button(1, kDefaultPush, u"OK"), line}, 200, 100)}});
    d.frame();
    const auto body = d.node("Mission result page");
    const auto label = d.node("Mission completed.");
    ASSERT_TRUE(body && label && body->second.bounds && label->second.bounds);
    EXPECT_EQ(body->second.bounds->right - body->second.bounds->left, 300);
    EXPECT_EQ(body->second.bounds->bottom - body->second.bounds->top, 163);  // 162.5
    EXPECT_EQ(label->second.bounds->left - body->second.bounds->left, 11);
    EXPECT_EQ(label->second.bounds->top - body->second.bounds->top, 8);
    EXPECT_EQ(label->second.bounds->right - label->second.bounds->left, 152);  // 151.5
    // The other lines keep their fallback places: 7, 24 gives 11, 39.
    const auto unlocked = d.node("Mission 2 is unlocked.");
    ASSERT_TRUE(unlocked && unlocked->second.bounds);
    EXPECT_EQ(unlocked->second.bounds->top - body->second.bounds->top, 39);
}

}  // namespace
}  // namespace kx::client::match_ui
