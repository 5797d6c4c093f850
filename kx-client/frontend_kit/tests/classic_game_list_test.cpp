// The classic game and room list, headless: the order the header chooses,
// the caller's index of a clicked or keyed row, the pictures and colours of
// the rows in both comfort choices, and an empty list.
#include "kx/client/frontend_kit/classic_game_list.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/preferences/preferences.hpp"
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

// Runs the game list frame by frame without a window and reads the result from accessibility nodes
// and painted shapes. The rig holds the context, the rows and the order byte, so focus, scrolling
// and order carry over from one frame to the next. Clicks are aimed at the bounds in the latest
// output, so a frame has to be drawn before a row or header can be clicked. The reported choice
// belongs to the latest frame alone.
constexpr ui::Rect kGameListRect{{268, 50}, {618, 200}};  // 350 × 150, as the hub places it
constexpr std::string_view kGameListKey = "multiplayer-lan-games";

struct GameListRig {
    ui::Context ctx;
    MenuPanel panel;
    ui::FrameOutput out;
    std::vector<GameRow> rows;
    std::uint8_t sort = kGameListByGame;
    // The list's return value, overwritten by every frame; it counts positions in `rows`, not in
    // display order.
    std::optional<std::size_t> chosen;
    double time = 10.0;
    GameListRig() {
        // The lookups below dereference the accessibility update unchecked, so it has to be
        // switched on before the first frame.
        ctx.set_accessibility_active(true);
        // 20 row pictures of 16 × 18, cell k at 16k of a 320-wide bitmap.
        for (std::uint16_t k = 0; k < 20; ++k)
            panel.lists.a.push_back({340, static_cast<std::uint16_t>(16 * k), 16, 18, 320});
        // The texture is stored under the number that the cells above carry as their first value,
        // which ties the two together. The tests look at texture coordinates only, not at pixels.
        panel.menu_images.emplace(340, ctx.add_named_texture("rows", ui::ColorImage({320, 18}, {}), {}));
    }
    void frame(std::vector<ui::Event> events = {}) {
        // Time moves on with each frame, so no two frames share a time stamp.
        time += 0.1;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            chosen = classic_game_list(u, panel, kGameListRect, kGameListKey, rows, sort);
        });
    }
    // Gives the first node with exactly this label, or null. The pointer refers into `out` and is
    // good only until the next frame.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // The rows' descriptions in display order.
    std::vector<std::string> shown() const {
        std::vector<const ui::AccessNode*> v;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption) v.push_back(&n);
        // Nodes need not be stored in display order, so the position each row reports decides.
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->position_in_set < b->position_in_set; });
        std::vector<std::string> labels;
        for (const auto* n : v) labels.push_back(n->label.value_or(""));
        return labels;
    }
    // The label must be present with bounds in the latest output, as neither is checked. Bounds
    // from 268 to 618 give an x of 443.
    ui::Pos2 centre(std::string_view label) const {
        const ui::AccessBounds b = *node(label)->bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    // Move, press and release arrive in a single frame, so one call to frame() makes a whole
    // click.
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    template <class T>
    std::vector<const T*> shapes() const {
        std::vector<const T*> v;
        for (const auto& s : out.shapes)
            if (const T* p = s.shape.get_if<T>()) v.push_back(p);
        return v;
    }
    // The colour of the text shape that paints `text`, or none.
    std::optional<ui::Color32> text_colour(std::string_view text) const {
        for (const auto* t : shapes<ui::Shape::Text>())
            if (t->galley->text() == text) return t->color;
        return std::nullopt;
    }
    bool filled_with(ui::Color32 colour) const {
        const auto rects = shapes<ui::Shape::Rect>();
        return std::any_of(rects.begin(), rects.end(), [&](const auto* r) { return r->fill == colour; });
    }
    // The picture numbers the rows drew, in drawing order.
    std::vector<int> pictures() const {
        // Turns a texture coordinate back into a cell number: cell 9 starts at 144 of 320, so u is
        // 0.45 and 0.45 × 320 / 16 = 9. Rounding absorbs float error, and meshes without vertices
        // are passed over because there is no first one to read.
        std::vector<int> v;
        for (const auto* m : shapes<ui::Shape::Mesh>())
            if (!m->mesh->vertices.empty())
                v.push_back(static_cast<int>(std::lround(m->mesh->vertices[0].uv.x * 320.0f / 16.0f)));
        return v;
    }
};

// The accessible label gets " row" added while the painted text is the bare name, so lookups by
// node and by text can't be confused.
GameRow game_entry(std::string name, std::uint8_t state, std::optional<std::uint8_t> players) {
    return {name + " row", name, players, false, true, state};
}

TEST(ClassicGameList, TheHeaderSetsTheSharedOrderByte) {
    GameListRig r;
    r.rows = {game_entry("gamma", 2, {}), game_entry("Beta", 2, 7), game_entry("alpha", 1, 3),
              game_entry("delta", 2, 9)};
    r.frame();
    // Plain byte order would put the capital B of Beta ahead of alpha; here alpha still comes
    // first.
    EXPECT_EQ(r.shown(), (std::vector<std::string>{"alpha row", "Beta row", "delta row", "gamma row"}));
    ASSERT_NE(r.node("Players"), nullptr);
    r.frame(GameListRig::click(r.centre("Players")));
    EXPECT_EQ(r.sort, kGameListByPlayers);
    // Ordered at once: state 1 first, then the most players, then none.
    EXPECT_EQ(r.shown(), (std::vector<std::string>{"alpha row", "delta row", "Beta row", "gamma row"}));
    // A click on the header changes the order but counts as no choice of a row.
    EXPECT_FALSE(r.chosen);
    r.frame(GameListRig::click(r.centre("Game")));
    EXPECT_EQ(r.sort, kGameListByGame);
    EXPECT_EQ(r.shown().at(1), "Beta row");
}

TEST(ClassicGameList, AChosenRowIsReportedByItsPlaceInTheCallersList) {
    GameListRig r;
    // Shown as alpha, mike, zulu, the reverse of the caller's order, so a display index in place
    // of the caller's would be noticed: zulu is shown last but must report 0.
    r.rows = {game_entry("zulu", 1, 2), game_entry("mike", 1, 2), game_entry("alpha", 1, 2)};
    r.rows[1].enabled = false;
    r.frame();
    r.frame(GameListRig::click(r.centre("zulu row")));
    EXPECT_EQ(r.chosen, 0u);
    r.frame(GameListRig::click(r.centre("mike row")));
    EXPECT_FALSE(r.chosen);  // disabled
    EXPECT_TRUE(r.node("mike row")->disabled);
    r.frame(GameListRig::click(r.centre("alpha row")));
    EXPECT_EQ(r.chosen, 2u);
    // Focus is on alpha, the first shown; ArrowDown skips the disabled mike.
    r.frame({ui::Event::key(ui::Key::ArrowDown, true)});
    EXPECT_EQ(r.chosen, 0u);
    // A frame without input clears the choice, so one click or key is reported once.
    r.frame();
    EXPECT_FALSE(r.chosen);
}

TEST(ClassicGameList, PicturesFollowTheStateAndOnlyRowsWithPlayersShowThem) {
    GameListRig r;
    r.rows = {game_entry("a", 1, 4), game_entry("b", 2, 5), game_entry("c", 3, 6), game_entry("d", 1, {})};
    r.frame();
    // States 1, 2 and 3 give pictures 9, 10 and 17. Row d also has state 1, but without a player
    // count it adds no second 9.
    EXPECT_EQ(r.pictures(), (std::vector<int>{9, 10, 17}));
    EXPECT_TRUE(r.text_colour("4"));
    EXPECT_TRUE(r.text_colour("d"));
    // A picture table too short for entry 17 drops that picture alone.
    r.panel.lists.a.resize(12);
    r.frame();
    // Twelve entries leave numbers 0 to 11, so 9 and 10 are still drawn, and row c keeps its count
    // of 6 without a picture.
    EXPECT_EQ(r.pictures(), (std::vector<int>{9, 10}));
    EXPECT_TRUE(r.text_colour("6"));
}

TEST(ClassicGameList, RowColoursInBothComfortChoices) {
    struct Case {
        bool contrast;
        ui::Color32 fill, text;
    };
    for (const Case c :
         {Case{false, {48, 150, 250, 255}, {255, 255, 255, 255}}, Case{true, {0, 64, 160, 255}, {255, 221, 0, 255}}}) {
        GameListRig r;
        desktop::ComfortPreferences comfort;
        comfort.contrast = c.contrast;
        // The choice is stored in the context before the frame, because the list takes its colours
        // from there while drawing.
        apply_comfort_choice(r.ctx, comfort, 1.0f);
        r.rows = {game_entry("picked", 1, 3), game_entry("plain", 1, {}), game_entry("greyed", 2, {})};
        r.rows[0].selected = true;
        r.rows[2].enabled = false;
        r.frame();
        EXPECT_TRUE(r.filled_with(c.fill)) << c.contrast;
        // The selection colour of the other mode must not appear anywhere, which rules out both
        // being painted.
        EXPECT_FALSE(r.filled_with(c.contrast ? kGameListSelection : kGameListContrastSelection)) << c.contrast;
        EXPECT_EQ(r.text_colour("picked"), c.text) << c.contrast;
        EXPECT_EQ(r.text_colour("3"), c.text) << c.contrast;
        EXPECT_EQ(r.text_colour("plain"), ui::Color32::kBlack) << c.contrast;
        EXPECT_EQ(r.text_colour("greyed"), (ui::Color32{166, 166, 166, 255})) << c.contrast;
        EXPECT_EQ(r.node("picked row")->selected, true);
    }
}

TEST(ClassicGameList, AnEmptyListShowsItsHeaderAndNeverChooses) {
    GameListRig r;
    r.frame();
    EXPECT_NE(r.node("Game"), nullptr);
    EXPECT_NE(r.node("Players"), nullptr);
    EXPECT_TRUE(r.shown().empty());
    EXPECT_TRUE(r.pictures().empty());
    // This point is (443, 190), inside the list near its lower edge, where there is no row to hit.
    const ui::Pos2 inside{kGameListRect.center().x, kGameListRect.max.y - 10};
    r.frame(GameListRig::click(inside));
    EXPECT_FALSE(r.chosen);
    r.frame({ui::Event::key(ui::Key::ArrowDown, true), ui::Event::key(ui::Key::Enter, true)});
    EXPECT_FALSE(r.chosen);
    // The list keeps its own node when empty and reports a size of zero; its label is "Games",
    // while the header's is "Game".
    EXPECT_EQ(r.node("Games")->size_of_set, 0u);
}

TEST(ClassicGameList, ManyRowsScrollUnderTheirOwnIdentifier) {
    GameListRig r;
    for (int i = 0; i < 30; ++i) r.rows.push_back(game_entry("game " + std::to_string(100 + i), 2, 2));
    r.frame();
    ui::Event::MouseWheel wheel;
    wheel.delta = {0, -40};
    // The pointer is placed over the list in the same frame, so that the wheel movement goes to
    // it.
    r.frame({ui::Event::pointer_moved(kGameListRect.center()), ui::Event{wheel}});
    r.frame();
    const ui::Id scroll = ui::Id::child_str(ui::Id::from_text(kGameListKey), "scroll");
    // Starts below zero, so the check also fails if no scroll state is stored under the id derived
    // from the list's key.
    float offset = -1.0f;
    r.ctx.with_typed_values([&](ui::TypedValues& v) {
        if (const auto s = v.get_value<ui::ScrollState>(ui::scroll_state_key(scroll))) offset = s->offset.y;
    });
    EXPECT_GT(offset, 0.0f);
}

}  // namespace
}  // namespace kx::client::frontend
