// The host-setup lines and list box, headless: a line's colours and
// accessible texts, a line with no width left, the outcome of an empty
// list, the selected row, the picture table sizes that drop pictures,
// presses and repeated presses, a keyboard move winning over a click, and
// the scroll bar only for content taller than the view. (The toolkit reports at most one
// click a frame, so two rows never report one in the same frame.)
#include "kx/client/frontend_kit/host_setup_list.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

// The box is 100 points high and the scrolling test counts 96 of them as the view. A row without a
// picture is 13 points high, so seven such rows (91 points) fit and eight (104) do not.
constexpr ui::Rect kList{{10, 10}, {210, 110}};
constexpr std::string_view kKey = "multiplayer-host-weapons";

// One context and one panel live through all frames of a test, because the focus, the time of the
// last press and the scroll offset must carry over from frame to frame. `out` and `outcome` hold
// the latest frame only, so a test reads them before it runs the next one.
struct ListRig {
    ui::Context ctx;
    MenuPanel panel;
    ui::FrameOutput out;
    ClassicListOutcome outcome;
    std::vector<SetupRow> items;
    bool selectable = false;
    std::optional<std::size_t> selected;
    double time = 10.0;
    ListRig() { ctx.set_accessibility_active(true); }
    explicit ListRig(std::size_t count) : ListRig() {
        // Odd rows are flagged as changed: of three rows only row 1 is, which leaves row 0 plain
        // and row 2 free for the highlight.
        for (std::size_t i = 0; i < count; ++i) items.push_back({"Weapon " + std::to_string(i), "", i % 2 == 1});
    }
    // Loads a row-picture table of `records` cells of 22 × 18, cell k at 22k.
    void pictures(std::size_t records) {
        panel.lists.a.clear();
        for (std::size_t k = 0; k < records; ++k)
            panel.lists.a.push_back({340, static_cast<std::uint16_t>(22 * k), 22, 18, 572});
        // The texture is always 572 wide, room for 26 cells, however few records the table has. A
        // short table thus changes which records exist but not where a record lies in the texture.
        panel.menu_images.emplace(340, ctx.add_named_texture("rows", ui::ColorImage({572, 18}, {}), {}));
    }
    void frame(std::vector<ui::Event> events = {}, double advance = 0.1) {
        // The clock moves before the frame is drawn, so `advance` is the time between this frame's
        // events and those of the frame before. The repeated-press test relies on that.
        time += advance;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            outcome = classic_list_box(u, panel, kList, kKey, "Host weapons", items, selectable, selected);
        });
    }
    // The pointers lead into `out`, which the next frame replaces, so they must not be kept across
    // a call of `frame`. Without an accessibility update the result is empty.
    std::vector<const ui::AccessNode*> rows() const {
        std::vector<const ui::AccessNode*> v;
        if (!out.accessibility_update) return v;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption) v.push_back(&n);
        // Rows are put in order by their announced position, so index i here is row i of the list
        // whatever order the nodes are stored in.
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->position_in_set < b->position_in_set; });
        return v;
    }
    // Finds the list's own node by the label that `frame` passes in, so the two strings must stay
    // the same. It needs a frame to have been drawn.
    const ui::AccessNode* list() const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == "Host weapons") return &n;
        return nullptr;
    }
    // Uses the bounds announced in the last frame, so a frame must have run first; a row that was
    // not drawn makes `at` throw.
    ui::Pos2 row_centre(std::size_t i) const {
        const ui::AccessBounds b = *rows().at(i)->bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    // The move, press and release all go into one frame, so a click is complete and its outcome
    // can be read straight after that frame.
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    float stored_offset() const {
        // Rebuilds the id of the list's scroll area from the key: the key's id combined with its
        // own value, then the child "scroll". If the list box derives its ids in another way,
        // nothing is found here.
        const ui::Id scroll =
            ui::Id::child_str(ui::Id::with(ui::Id::from_text(kKey), ui::Id::from_text(kKey).value()), "scroll");
        // A result of -1 means that no scroll state was stored, which keeps that case apart from a
        // list resting at offset 0.
        float y = -1.0f;
        ctx.with_typed_values([&](ui::TypedValues& v) {
            if (const auto s = v.get_value<ui::ScrollState>(ui::scroll_state_key(scroll))) y = s->offset.y;
        });
        return y;
    }
};

TEST(HostSetupList, AnEmptyListReportsNothingAndStillHasItsNode) {
    ListRig r;
    r.frame();
    EXPECT_EQ(r.outcome, ClassicListOutcome{});
    ASSERT_NE(r.list(), nullptr);
    EXPECT_EQ(r.list()->size_of_set, 0u);
    EXPECT_FALSE(r.list()->disabled);
    ListRig three(3);
    three.frame();
    EXPECT_EQ(three.outcome, ClassicListOutcome{});
}

TEST(HostSetupList, OnlyASelectionWithinASelectableListIsDrawnSelected) {
    struct Case {
        bool selectable;
        std::optional<std::size_t> index;
        int selected;  // -1: none
    };
    // Index 3 is one past the last of three rows, and the final case has a valid index in a list
    // that is not selectable. Both must leave every row unselected, as -1 equals no row number.
    for (const Case c : {Case{true, 1, 1}, Case{true, 3, -1}, Case{true, std::nullopt, -1}, Case{false, 1, -1}}) {
        ListRig r(3);
        r.selectable = c.selectable;
        r.selected = c.index;
        r.frame();
        const auto rows = r.rows();
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->selected, c.selected == static_cast<int>(i)) << c.selectable << " " << i;
    }
}

// Selection outranks the changed flag: the first two cases give the same colours. High contrast
// alters the selected pair but leaves the changed pair as it is.
TEST(SetupRowLine, ColoursOfEachStateAndHighContrast) {
    using C = SetupRowColours;
    const ui::Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
    struct Case {
        bool selected, changed, contrast;
        C want;
    };
    for (const Case c : {
             Case{true, false, false, C{ui::Color32{48, 150, 250, 255}, white}},
             Case{true, true, false, C{ui::Color32{48, 150, 250, 255}, white}},
             Case{true, true, true, C{ui::Color32{0, 64, 160, 255}, ui::Color32{255, 221, 0, 255}}},
             Case{false, true, false, C{ui::Color32{255, 255, 192, 255}, ui::Color32{192, 0, 0, 255}}},
             Case{false, true, true, C{ui::Color32{255, 255, 192, 255}, ui::Color32{192, 0, 0, 255}}},
             Case{false, false, true, C{std::nullopt, black}},
         })
        EXPECT_EQ(setup_row_colours(c.selected, c.changed, c.contrast), c.want)
            << c.selected << c.changed << c.contrast;
}

TEST(SetupRowLine, AccessibleAndHelpTextInItsFourFormsAndAZeroWidthLine) {
    struct Case {
        SetupRow row;
        std::string text;
    };
    for (const Case& c :
         {Case{{"Landscape", "", false}, "Landscape"}, Case{{"Landscape", "", true}, "Landscape (changed)"},
          Case{{"Turn time", "45", false}, "Turn time: 45"},
          Case{{"Turn time", "-1", true}, "Turn time: -1 (changed)"}}) {
        EXPECT_EQ(setup_row_text(c.row), c.text);
        // The drawn line carries the same text as its accessible text.
        ui::Context ctx;
        ctx.set_accessibility_active(true);
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        ui::Response r;
        const ui::FrameOutput out =
            ctx.run_ui(std::move(raw), [&](ui::Ui& u) { r = classic_list_row(u, c.row, true, std::nullopt); });
        // Looks the node up by the id in the response, so the test also fails if the line
        // registers its node under another id.
        const auto found =
            std::ranges::find(out.accessibility_update->nodes, r.id, [](const auto& p) { return p.first; });
        ASSERT_NE(found, out.accessibility_update->nodes.end());
        const ui::AccessNode& node = found->second;
        EXPECT_EQ(node.role, ui::Role::ListOption);
        EXPECT_EQ(node.selected, true);
        EXPECT_EQ(node.description, c.text);
    }
    // No width left: zero wide, still 13 high and registered.
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
    ui::Response r;
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        ui::UiOptions o;
        // Left and right edges are both 10, so the width is zero while 190 points of height
        // remain.
        o.max_rect = ui::Rect{{10, 10}, {10, 200}};
        ui::Ui narrow = u.new_child(o);
        r = classic_list_row(narrow, SetupRow{"Border", "On", false}, false, std::nullopt);
    });
    EXPECT_EQ(r.rect.width(), 0.0f);
    EXPECT_EQ(r.rect.height(), 13.0f);
    EXPECT_NE(std::ranges::find(out.accessibility_update->nodes, r.id, [](const auto& p) { return p.first; }),
              out.accessibility_update->nodes.end());
}

TEST(HostSetupList, ShortPictureTablesDropTheRowsPictures) {
    ListRig r;
    r.pictures(18);
    // The expected edges put the plain picture at record 17: 17 × 22 = 374 and 374 + 22 = 396,
    // each divided by the texture's width of 572.
    const std::optional<HostListPicture> p = host_list_picture(r.panel, kPlainPicture);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->size, (ui::Vec2{22, 18}));
    EXPECT_FLOAT_EQ(p->uv.min.x, 374.0f / 572.0f);
    EXPECT_FLOAT_EQ(p->uv.max.x, 396.0f / 572.0f);
    EXPECT_EQ(p->uv.min.y, 0.0f);
    EXPECT_EQ(p->uv.max.y, 1.0f);
    // Record n needs n + 1 records, and its bitmap loaded.
    struct Case {
        std::size_t records;
        float highlighted, flagged, plain;  // row heights
    };
    // The heights show which record each state needs. Ten records reach the highlighted picture
    // (record 9), 17 the flagged one (record 16) and 18 the plain one (record 17). A row with its
    // picture is 18 high, one without falls back to 13, independently of the other rows.
    for (const Case c : {Case{9, 13, 13, 13}, Case{10, 18, 13, 13}, Case{17, 18, 18, 13}, Case{18, 18, 18, 18}}) {
        ListRig t(3);  // row 0 plain, row 1 flagged
        t.pictures(c.records);
        t.selectable = true;
        t.selected = 2;
        t.frame();
        const auto rows = t.rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_FLOAT_EQ(rows[0]->bounds->bottom - rows[0]->bounds->top, c.plain) << c.records;
        EXPECT_FLOAT_EQ(rows[1]->bounds->bottom - rows[1]->bounds->top, c.flagged) << c.records;
        EXPECT_FLOAT_EQ(rows[2]->bounds->bottom - rows[2]->bounds->top, c.highlighted) << c.records;
    }
    ListRig unloaded;
    unloaded.pictures(18);
    // The table stays complete and only the texture goes, so the missing bitmap alone must be
    // enough to give no picture.
    unloaded.panel.menu_images.clear();
    EXPECT_FALSE(host_list_picture(unloaded.panel, kPlainPicture));
}

TEST(HostSetupList, APressOfTheSameRowSoonAfterIsARepeatedPress) {
    ListRig r(4);
    r.frame();
    r.frame(ListRig::click(r.row_centre(2)));
    EXPECT_EQ(r.outcome, (ClassicListOutcome{2, true, kHostListPress}));
    // At 0.3 seconds the second press still pairs with the first; at 0.6 seconds, further down, it
    // no longer does.
    r.frame(ListRig::click(r.row_centre(2)), 0.3);
    EXPECT_EQ(r.outcome.cue, kHostListRepeatedPress);
    // The pair is over: the next press is a plain one, and so is one that comes late.
    r.frame(ListRig::click(r.row_centre(2)), 0.1);
    EXPECT_EQ(r.outcome.cue, kHostListPress);
    // The press before this one was plain and could begin a new pair, so only the long gap keeps
    // this one plain.
    r.frame(ListRig::click(r.row_centre(2)), 0.6);
    EXPECT_EQ(r.outcome.cue, kHostListPress);
    // Another row soon after is a plain press too.
    r.frame(ListRig::click(r.row_centre(1)), 0.1);
    EXPECT_EQ(r.outcome.cue, kHostListPress);
    EXPECT_EQ(r.outcome.chosen, 1u);
    // A frame without presses asks for nothing.
    r.frame();
    EXPECT_EQ(r.outcome, ClassicListOutcome{});
}

TEST(HostSetupList, AKeyboardMoveWinsOverAClickInASelectableList) {
    ListRig r(6);
    r.selectable = true;
    r.frame();
    r.frame(ListRig::click(r.row_centre(1)));
    ASSERT_EQ(r.outcome.chosen, 1u);
    // Focus is on row 1; row 4 is clicked while ArrowDown is pressed.
    std::vector<ui::Event> events = ListRig::click(r.row_centre(4));
    // Three results can be told apart here: 4 would be the click winning, 2 the key moving from
    // the old focus on row 1, and 5 the key moving from the clicked row. Six rows are needed for
    // row 5 to exist.
    events.push_back(ui::Event::key(ui::Key::ArrowDown, true));
    r.frame(events, 0.1);
    // The click took the focus; the key moves on from there.
    EXPECT_EQ(r.outcome, (ClassicListOutcome{5, true, kHostListPress}));
}

TEST(HostSetupList, OnlyContentTallerThanTheViewScrolls) {
    const auto wheel = [](ui::Pos2 at) {
        ui::Event::MouseWheel w;
        w.delta = {0, -40};
        // The pointer is moved over the list in the same frame, ahead of the wheel event, so that
        // the list is what the wheel acts on.
        return std::vector<ui::Event>{ui::Event::pointer_moved(at), ui::Event{w}};
    };
    ListRig small(3);  // 39 points in a 96-point view
    small.frame();
    small.frame(wheel(kList.center()));
    EXPECT_EQ(small.stored_offset(), 0.0f);
    ListRig tall(20);
    tall.frame();
    tall.frame(wheel(kList.center()));
    tall.frame();
    EXPECT_GT(tall.stored_offset(), 0.0f);
    // An upper limit, not the exact end: 260 points of rows less the 96-point view is 164, plus an
    // allowance of 4 points for each row, 244 in all.
    EXPECT_LE(tall.stored_offset(), 20 * 13.0f - 96.0f + 20 * 4.0f);
}

}  // namespace
}  // namespace kx::client::frontend
