// The multiplayer list box, the chat transcript and the hover hint,
// headless: the icon frame each mode chooses, rows without a bundle, the
// list keys with and without their cue, the hovered-row record, disabled
// rows, the transcript's colours and scroll bar, and the hint's rest.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/row_press_feedback.hpp"
#include "kx/client/multiplayer_pages/chat_transcript.hpp"
#include "kx/client/multiplayer_pages/hover_hint.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {
namespace {

// Draws the list box, the chat transcript and the hover hint in a ui context without a window and
// reads the results from the frame output; the choice of icon frame is checked as a plain
// function. WidgetRig holds the context and a clock moved by hand, and each of its frames replaces
// the output that the look-ups read. Clicks are aimed at positions found in an earlier frame, so a
// list is drawn once before it gets input. ListCase keeps the rows and the last outcome between
// frames. The list and the transcript share this box.
constexpr ui::Rect kBox{{10, 10}, {210, 110}};

// The context lives as long as the rig, so focus, press times and hover records carry over from
// frame to frame. Tests that loop over modes make a new rig each time to start without them.
struct WidgetRig {
    ui::Context ctx;
    ui::FrameOutput out;
    double time = 10.0;
    // options() reads the accessibility update without checking that there is one, so it has to be
    // switched on before the first frame.
    WidgetRig() { ctx.set_accessibility_active(true); }
    // The clock moves before the frame runs, so the events carry the new time: with the defaults
    // the first frame is at 10.1. The advance is the time since the previous frame, which the
    // double press and hint tests rely on.
    void frame(const std::function<void(ui::Ui&)>& draw, std::vector<ui::Event> events = {}, double advance = 0.1) {
        time += advance;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), draw);
    }
    // The pointers lead into the current output and are void after the next frame.
    std::vector<const ui::AccessNode*> options() const {
        std::vector<const ui::AccessNode*> v;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption) v.push_back(&n);
        // Sorting by the top edge makes index i the i-th row from above, whatever order the nodes
        // come in. Each option must have bounds, as they are read unchecked.
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->bounds->top < b->bounds->top; });
        return v;
    }
    ui::Pos2 option_centre(std::size_t i) const {
        // at() throws when fewer rows were drawn than the test expects, instead of reading past
        // the end.
        const ui::AccessBounds b = *options().at(i)->bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    // Every shape of the frame, groups opened.
    std::vector<const ui::Shape*> shapes() const {
        std::vector<const ui::Shape*> all;
        // A std::function, because the lambda has to call itself for nested groups. A group is
        // listed first and then its contents; the pointers last until the next frame.
        std::function<void(const ui::Shape&)> walk = [&](const ui::Shape& s) {
            all.push_back(&s);
            if (const auto* g = s.get_if<ui::Shape::Group>())
                for (const ui::Shape& inner : g->shapes) walk(inner);
        };
        for (const ui::ClippedShape& c : out.shapes) walk(c.shape);
        return all;
    }
    // The list tests take this as the number of icons painted.
    std::size_t meshes() const {
        return static_cast<std::size_t>(std::ranges::count_if(
            shapes(), [](const ui::Shape* s) { return s->get_if<ui::Shape::Mesh>() != nullptr; }));
    }
    // The colour a text was painted in, if it was.
    std::optional<ui::Color32> text_colour(std::string_view text) const {
        for (const ui::Shape* s : shapes()) {
            const auto* t = s->get_if<ui::Shape::Text>();
            // The whole text must match, not a part of it, and the first match decides.
            if (!t || !t->galley || t->galley->text() != text) continue;
            // A laid-out text can carry its colour in its sections, so the first section's colour
            // goes before the colour of the shape, which is only the fallback.
            if (t->galley->job && !t->galley->job->sections.empty())
                return t->galley->job->sections.front().format.color;
            return t->color;
        }
        return std::nullopt;
    }
    // The pointer moves to the place first, then press and release follow in the same frame, so
    // one call to frame() makes a full click.
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    static std::vector<ui::Event> key(ui::Key k) { return {ui::Event::key(k, true), ui::Event::key(k, false)}; }
};

TEST(ListIconFrame, EachModeChoosesItsFrame) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool checked;
        std::optional<PlayerIcon> icon;
        // The first value is true for the frames of mode 0 and false for those of modes 1 and 2.
        // No value means that no icon is drawn.
        std::optional<IconFrame> frame;
    };
    // Going by the case names, the values are kind, teams, tick and nation. A tick without a value
    // leaves the decision to checked.
    const PlayerIcon kind0{0, 0, std::nullopt, 0};
    const PlayerIcon kind1_teams{1, 2, std::nullopt, 0};
    const PlayerIcon kind1_none{1, 0, std::nullopt, 0};
    // In mode 0 the frames of nation n from 1 on start at 22 + 13 * n, so nation 3 starts at 61.
    // Kind 1 adds 4 with teams or 2 without, and an unticked row adds 1: 61 + 2 + 1 = 64. The
    // icon's own tick overrules checked, as both nation 3 cases show. Nation 0 has its own pair,
    // 20 and 21, and nation 51 is the last with a frame.
    const std::vector<Case> cases = {
        {"mode 2, kind 0", 2, false, kind0, IconFrame{false, 11}},
        {"mode 2, kind 1 with teams", 2, false, kind1_teams, IconFrame{false, 11}},
        {"mode 2, kind 1 without teams", 2, false, kind1_none, IconFrame{false, 3}},
        {"mode 2, no player icon", 2, false, std::nullopt, IconFrame{false, 5}},
        {"mode 1, not checked", 1, false, kind0, IconFrame{false, 17}},
        {"mode 1, checked, any row", 1, true, std::nullopt, IconFrame{false, 9}},
        {"mode 0, nation 0, ticked by checked", 0, true, kind0, IconFrame{true, 20}},
        {"mode 0, nation 0, not checked", 0, false, kind0, IconFrame{true, 21}},
        {"mode 0, nation 3, kind 1 with teams, ticked", 0, false, PlayerIcon{1, 1, true, 3}, IconFrame{true, 61 + 4}},
        {"mode 0, nation 3, kind 1 without teams, unticked", 0, true, PlayerIcon{1, 0, false, 3},
         IconFrame{true, 61 + 2 + 1}},
        {"mode 0, nation 51", 0, true, PlayerIcon{0, 0, true, 51}, IconFrame{true, 22 + 13 * 51}},
        {"mode 0, nation 52", 0, true, PlayerIcon{0, 0, true, 52}, std::nullopt},
        {"mode 0, no player icon", 0, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(list_icon_frame(c.mode, c.checked, c.icon), c.frame) << c.what;
}

// Stands in for the caller of the list: rows, icons and mode stay as the test set them, and
// outcome is replaced by each draw, so it tells only about the last frame.
struct ListCase {
    frontend::MenuPanel panel;
    std::vector<ListRow> rows;
    std::vector<std::optional<PlayerIcon>> icons;
    bool with_bundle = true;
    std::uint8_t mode = 0;
    ListOutcome outcome;
    void draw(ui::Ui& u) {
        // Stays empty without a bundle, which is how the list learns that it has no icons to draw.
        std::optional<ListIcons> source;
        if (with_bundle) source.emplace(ListIcons{panel, icons});
        // The hover test builds its key from this same id, so the two must stay equal.
        outcome = multiplayer_list(u, kBox, "multiplayer-test-list", rows, source, mode);
    }
};

// Player icon frames for nations 0 to 2 (cells of 44 × 18) and list frames.
void load_frames(WidgetRig& rig, frontend::MenuPanel& panel) {
    // This makes 61 frames, 0 to 60. Nation 2 starts at 22 + 13 * 2 = 48 and takes the last 13, so
    // the table ends exactly with it.
    for (std::uint16_t k = 0; k < 22 + 13 * 3; ++k)
        panel.lists.b.push_back({350, static_cast<std::uint16_t>(k), 1, 18, 968});
    // 26 cells of 22 fill the width of 572.
    for (std::uint16_t k = 0; k < 26; ++k)
        panel.lists.a.push_back({340, static_cast<std::uint16_t>(22 * k), 22, 18, 572});
    // The keys 350 and 340 are the first values of the cells above, which ties each table to its
    // picture. The pictures have a size but no pixels, as only the shapes are looked at.
    panel.menu_images.emplace(350, rig.ctx.add_named_texture("players", ui::ColorImage({968, 18}, {}), {}));
    panel.menu_images.emplace(340, rig.ctx.add_named_texture("rows", ui::ColorImage({572, 18}, {}), {}));
}

TEST(MultiplayerList, IconsNeedABundleAndATableLongEnough) {
    WidgetRig rig;
    ListCase c;
    load_frames(rig, c.panel);
    c.rows = {{"Ada", false, true}, {"Bo", false, true}, {"Cy", false, true}};
    c.icons = {PlayerIcon{0, 0, true, 1}, PlayerIcon{0, 0, true, 40}, std::nullopt};  // nation 40 is past the table
    rig.frame([&](ui::Ui& u) { c.draw(u); });
    // Only Ada gets an icon: nation 1 ticked is frame 35 of 61. Nation 40 would need frame 22 + 13
    // * 40 = 542, and Cy has no player icon.
    EXPECT_EQ(rig.meshes(), 1u);
    const auto rows = rig.options();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->description, "Nation 1");
    // The spoken nation comes from the icon's data and not from the frame, so it is there even
    // when the picture is not.
    EXPECT_EQ(rows[1]->description, "Nation 40");
    EXPECT_FALSE(rows[2]->description.has_value());

    WidgetRig bare;
    // The icons and textures are still in place. Only the bundle is withheld, and with it go both
    // the pictures and the nation texts.
    c.with_bundle = false;
    for (std::uint8_t mode : {0, 1, 2}) {
        c.mode = mode;
        bare.frame([&](ui::Ui& u) { c.draw(u); });
        EXPECT_EQ(bare.meshes(), 0u) << int(mode);
        EXPECT_EQ(bare.options().size(), 3u);
        EXPECT_FALSE(bare.options()[0]->description.has_value());
    }
}

TEST(MultiplayerList, TheListKeysChooseWithTheirCueOutsideModeZero) {
    for (std::uint8_t mode : {0, 1, 2}) {
        WidgetRig rig;
        ListCase c;
        c.with_bundle = false;
        c.mode = mode;
        c.rows = {{"Ada", false, true}, {"Bo", false, true}, {"Cy", false, true}};
        rig.frame([&](ui::Ui& u) { c.draw(u); });
        rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::click(rig.option_centre(0)));
        EXPECT_EQ(c.outcome.chosen, 0u);
        // In mode 0 a click still chooses the row but does not report a press, so no cue is
        // expected.
        EXPECT_EQ(c.outcome.pressed, mode != 0) << int(mode);
        // The click before gave the list the keyboard. The arrow moves from row 0 to row 1
        // although the test never marks row 0 in its rows.
        rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::key(ui::Key::ArrowDown));
        EXPECT_EQ(c.outcome.chosen, 1u) << int(mode);
        EXPECT_EQ(c.outcome.pressed, mode != 0) << int(mode);
        if (mode != 0) {
            EXPECT_EQ(c.outcome.cue, frontend::kRowPressCue);
        }
    }
}

TEST(MultiplayerList, DoublePressInModeTwoOnly) {
    for (std::uint8_t mode : {1, 2}) {
        WidgetRig rig;
        ListCase c;
        c.with_bundle = false;
        c.mode = mode;
        c.rows = {{"Ada", false, true}, {"Bo", false, true}};
        rig.frame([&](ui::Ui& u) { c.draw(u); });
        const ui::Pos2 at = rig.option_centre(1);
        rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::click(at));
        EXPECT_EQ(c.outcome.cue, frontend::kRowPressCue);
        // The second click on the same row comes 0.3 seconds after the first. Mode 2 takes the
        // pair as a double press, while mode 1 gives the ordinary cue again.
        rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::click(at), 0.3);
        EXPECT_EQ(c.outcome.cue, mode == 2 ? frontend::kRowDoublePressCue : frontend::kRowPressCue);
    }
}

TEST(MultiplayerList, HoveredRowDisabledRowsAndTheEmptyList) {
    WidgetRig rig;
    ListCase c;
    c.with_bundle = false;
    c.mode = 1;
    c.rows = {{"Ada", false, true}, {"Bo", false, false}};
    rig.frame([&](ui::Ui& u) { c.draw(u); });
    const ui::Pos2 bo = rig.option_centre(1);
    std::optional<std::size_t> hovered;
    // The list leaves the hovered row in the context under a key made from its id. Reading it
    // there shows what other widgets could see after the list was drawn.
    const auto read_hovered = [&] {
        rig.ctx.with_typed_values(
            [&](ui::TypedValues& v) { hovered = v.get_value<std::size_t>(hovered_row_key("multiplayer-test-list")); });
    };
    rig.frame([&](ui::Ui& u) { c.draw(u); }, {ui::Event::pointer_moved(rig.option_centre(0))});
    read_hovered();
    EXPECT_EQ(hovered, 0u);
    // A disabled row is hovered too, but neither chosen nor pressed.
    rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::click(bo));
    read_hovered();
    EXPECT_EQ(hovered, 1u);
    EXPECT_FALSE(c.outcome.chosen);
    EXPECT_FALSE(c.outcome.pressed);
    // The colour is read without a check, so the text must have been painted. Grey marks the
    // disabled row and black the enabled one.
    EXPECT_EQ(*rig.text_colour("Bo"), ui::Color32::from_rgb(166, 166, 166));
    EXPECT_EQ(*rig.text_colour("Ada"), ui::Color32::kBlack);
    // This point is outside the box, which ends at 210, 110. The record has to go away and not
    // keep the last row.
    rig.frame([&](ui::Ui& u) { c.draw(u); }, {ui::Event::pointer_moved({300, 250})});
    read_hovered();
    EXPECT_FALSE(hovered);

    c.rows.clear();
    // With no rows, a click in the middle of the box must leave neither a record nor a choice.
    rig.frame([&](ui::Ui& u) { c.draw(u); }, WidgetRig::click(kBox.center()));
    read_hovered();
    EXPECT_FALSE(hovered);
    EXPECT_FALSE(c.outcome.chosen);
    EXPECT_TRUE(rig.options().empty());
}

TEST(ChatTranscript, ColoursByKindAndTheBarAtTheFirstLineThatOverflows) {
    struct Colour {
        std::uint8_t kind;
        ui::Color32 colour;
    };
    for (const Colour c : {Colour{0, ui::Color32::from_rgb(0, 0, 0)}, Colour{1, ui::Color32::from_rgb(0, 128, 0)},
                           Colour{2, ui::Color32::from_rgb(144, 112, 0)}, Colour{3, ui::Color32::from_rgb(0, 0, 192)},
                           Colour{4, ui::Color32::from_rgb(96, 96, 96)}})
        EXPECT_EQ(chat_line_colour(c.kind), c.colour) << int(c.kind);

    // The two versions of a line differ by "modern ", so a search for the painted text tells which
    // one the transcript uses. It must be the classic one.
    const auto line = [](std::string text, net::ChatKind kind) {
        network_chat::ChatLine l;
        l.text = "modern " + text;
        l.classic = std::move(text);
        l.kind = kind;
        return l;
    };
    WidgetRig rig;
    std::vector<network_chat::ChatLine> lines = {line("<Ada> hello", net::ChatKind::Say),
                                                 line("*Bo* to you: psst", net::ChatKind::Whisper)};
    // The bar's strip is 8 wide and lies 2 inside the box: x from 200 to 208, y from 12 to 108.
    const ui::Rect bar{{kBox.max.x - 2 - 8, kBox.min.y + 2}, {kBox.max.x - 2, kBox.max.y - 2}};
    const auto bar_shapes = [&] {
        return std::ranges::count_if(rig.shapes(), [&](const ui::Shape* s) {
            const auto* r = s->get_if<ui::Shape::Rect>();
            // Both corners must lie in the strip, so a background as large as the box is not
            // counted as part of the bar.
            return r && bar.contains(r->rect.min) && bar.contains(r->rect.max);
        });
    };
    const auto draw = [&](ui::Ui& u) { chat_transcript(u, kBox, lines); };
    // Drawn twice after each change of the lines, so that a bar which depends on the size measured
    // one frame earlier has appeared before the shapes are read.
    rig.frame(draw);
    rig.frame(draw);
    EXPECT_EQ(rig.text_colour("<Ada> hello"), ui::Color32::from_rgb(0, 0, 0));
    // A whisper has the colour of kind 3 and the spoken line above that of kind 0.
    EXPECT_EQ(rig.text_colour("*Bo* to you: psst"), ui::Color32::from_rgb(0, 0, 192));
    EXPECT_FALSE(rig.text_colour("modern <Ada> hello"));
    EXPECT_EQ(bar_shapes(), 0);
    // Add lines until they no longer fit: the bar comes with the first that overflows.
    int added = 0;
    // The limit of 40 lines ends the loop if no bar ever comes, and the assertion after it then
    // fails.
    while (bar_shapes() == 0 && added < 40) {
        lines.push_back(line("line " + std::to_string(added++), net::ChatKind::Say));
        rig.frame(draw);
        rig.frame(draw);
    }
    ASSERT_GT(bar_shapes(), 0);
    // Taking away just the last line must remove the bar again, which pins its start to the first
    // line that overflows.
    lines.pop_back();
    rig.frame(draw);
    rig.frame(draw);
    EXPECT_EQ(bar_shapes(), 0) << "one line fewer fits";
}

TEST(HoverHint, RestLeaveAndComeBackAndTwoKeysApart) {
    WidgetRig rig;
    const ui::Rect left{{10, 10}, {100, 60}};
    // Between the two areas, x from 100 to 150 belongs to neither. The pointer is parked there at
    // 120 to leave the left one.
    const ui::Rect right{{150, 10}, {250, 60}};
    const auto draw = [&](ui::Ui& u) {
        hover_hint(u, left, "left", "Left help\n\n");
        hover_hint(u, right, "right", "  Right help ");
    };
    const auto tooltip = [&](std::string_view text) {
        return std::ranges::any_of(rig.shapes(), [&](const ui::Shape* s) {
            const auto* t = s->get_if<ui::Shape::Text>();
            return t && t->galley && t->galley->text() == text;
        });
    };
    // The pointer arrives at 10.1 and the next frame is at 10.5, a rest of only 0.4 seconds, which
    // is too short for the hint.
    rig.frame(draw, {ui::Event::pointer_moved({50, 30})});
    rig.frame(draw, {}, 0.4);
    EXPECT_FALSE(tooltip("Left help"));
    // Leaving and coming back waits the whole half second again.
    rig.frame(draw, {ui::Event::pointer_moved({120, 30})});
    rig.frame(draw, {ui::Event::pointer_moved({50, 30})});
    rig.frame(draw, {}, 0.4);
    EXPECT_FALSE(tooltip("Left help"));
    // The pointer came back at 10.7, so 11.1 was again a rest of 0.4 and 11.2 makes the full half
    // second. Counted from the first arrival, the hint would have shown at 11.1 already.
    rig.frame(draw, {}, 0.1);
    EXPECT_TRUE(tooltip("Left help"));  // trimmed, one line
    EXPECT_FALSE(tooltip("Left help\n\n"));

    // The right hint times its own rest.
    rig.frame(draw, {ui::Event::pointer_moved({200, 30})}, 0.1);
    EXPECT_FALSE(tooltip("Right help"));
    EXPECT_FALSE(tooltip("Left help"));
    // The right area was entered at 11.3, so its hint is due by 11.8, whatever the left one had
    // waited.
    rig.frame(draw, {}, 0.5);
    EXPECT_TRUE(tooltip("Right help"));
    // The left one forgot its start when the pointer left it.
    rig.ctx.with_typed_values([&](ui::TypedValues& v) { EXPECT_FALSE(v.get_value<double>(hover_hint_id("left"))); });
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
