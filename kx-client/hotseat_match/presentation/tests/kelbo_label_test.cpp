// The kelbo label's host-text path, its detail levels and its
// accessibility text.
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/client/hotseat_match/presentation/world_packets.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "glyph_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// What one pass of the prepared label left behind. A hidden label shows as an empty text list and
// no node, so the tests can tell "nothing painted" from "painted but not announced".
struct Labelled {
    std::vector<std::string> texts;
    std::optional<ui::AccessNode> node;
};

// Paints slot 9's label once and collects its output. A null `detail` writes nothing to the
// context and so does not undo a level that an earlier call stored on the same fixture; calls that
// need the full label have to come before those that set a level. A null `view` keeps the
// painter's own clip rectangle.
Labelled label_at(testing::WorldFixture& f, std::optional<std::uint8_t> detail,
                  std::optional<ui::Rect> view = std::nullopt) {
    if (detail)
        f.ctx.with_typed_values(
            [&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kLabelDetailKey), *detail); });
    // Has to be switched on before the pass, since the node is read from the update which that
    // pass produces.
    f.ctx.set_accessibility_active(true);
    f.pass([&](ui::Ui& ui) {
        const ui::Painter painter = view ? ui.painter().with_clip_rect(*view) : ui.painter();
        paint_prepared_kelbo_label(ui, painter, f.core, 9, ui::Rect{{100, 200}, {120, 230}});
    });
    Labelled out;
    for (const auto& s : f.output.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.texts.push_back(std::string(t->galley->text()));
    // Nodes are picked by their value text, and the last match wins. That is enough here because a
    // call paints a single label; a fixture painting several would need a closer match.
    if (f.output.accessibility_update)
        for (const auto& [id, node] : f.output.accessibility_update->nodes)
            if (node.value && node.value->starts_with("Team ")) out.node = node;
    return out;
}

// Slots run eight to a team and count from zero, while the text counts from one: slot 9 is 9 / 8 =
// 1 and 9 % 8 = 1, so team 2, kelbo 2, shown as "T2 K2" and named by `kelbo_names[1]`.
TEST(KelboLabel, HostTextByDetailLevelWithItsAccessibleNode) {
    testing::WorldFixture f;
    f.team(1);
    f.team(2);
    f.core.teams[1].name = "Blue";
    f.core.teams[1].kelbo_names[1] = "Zo\xe9";  // Windows-1252 é
    f.kelbo(9, 300, 300).binding.health = 85;

    const Labelled full = label_at(f, std::nullopt);
    ASSERT_EQ(full.texts.size(), 1u);
    EXPECT_EQ(full.texts[0], "Blue · Zoé (T2 K2) · Health: 85");
    ASSERT_TRUE(full.node);
    EXPECT_EQ(full.node->value, "Team 2: Blue; kelbo 2: Zoé; health 85");
    // The description joins two notes with "; ": first the state of the team font, then why the
    // label was not drawn in glyphs. No fonts are passed here, so both parts report something
    // unavailable.
    EXPECT_EQ(full.node->description,
              "Original team font palette is unavailable.; Original raw label/font source is unavailable.");
    // Centred on the rectangle's top edge, 4 points above it.
    ASSERT_TRUE(full.node->bounds);
    EXPECT_DOUBLE_EQ(full.node->bounds->bottom, 196.0);
    EXPECT_NEAR((full.node->bounds->left + full.node->bounds->right) / 2, 110.0, 1e-4);
    // A world view whose edge cuts the label: the node holds the part the
    // view shows; a view the label lies wholly outside, no node.
    const Labelled cut = label_at(f, std::nullopt, ui::Rect{{110, 0}, {1000, 1000}});
    ASSERT_TRUE(cut.node && cut.node->bounds);
    // Only the left edge is cut: the uncut label is centred on x = 110, exactly where this view
    // begins, so the node keeps the right half and its right edge does not change.
    EXPECT_DOUBLE_EQ(cut.node->bounds->left, 110.0);
    EXPECT_DOUBLE_EQ(cut.node->bounds->right, full.node->bounds->right);
    EXPECT_FALSE(label_at(f, std::nullopt, ui::Rect{{0, 300}, {1000, 1000}}).node);

    // Level 1 drops the team and kelbo names from the visible text. The first note stays as it
    // was, while the second now gives a different reason for using host text.
    const Labelled health = label_at(f, 1);
    ASSERT_EQ(health.texts.size(), 1u);
    EXPECT_EQ(health.texts[0], "Health: 85");
    EXPECT_EQ(health.node->description,
              "Original team font palette is unavailable.; No drawable glyph is mapped for this label.");

    // Level 2 hides the label together with its node, so nothing invisible is announced. The
    // unlisted level 7 paints no text either; it does not fall back to the full label.
    const Labelled hidden = label_at(f, 2);
    EXPECT_TRUE(hidden.texts.empty());
    EXPECT_FALSE(hidden.node);
    EXPECT_TRUE(label_at(f, 7).texts.empty());
}

// Kelbos standing together: each later label moves up until it stands clear
// of those painted before it in the pass; a kelbo apart keeps its place.
TEST(KelboLabel, LabelsOfKelbosStandingTogetherStackApart) {
    testing::WorldFixture f;
    f.team(1);
    f.team(2);
    for (const std::size_t slot : {8, 9, 10}) f.kelbo(slot, 300, 300).binding.health = 100;
    f.ctx.set_accessibility_active(true);
    const ui::Rect together{{100, 200}, {120, 230}};
    f.pass([&](ui::Ui& ui) {
        // One list is shared by the three calls. Each call reads the rectangles placed before it
        // and adds its own, so paint order decides who keeps its place: slot 8 stays, slot 9 has
        // to move. A fresh list for each call would leave them overlapping.
        std::vector<ui::Rect> placed;
        paint_prepared_kelbo_label(ui, ui.painter(), f.core, 8, together, nullptr, &placed);
        // Its own place would have its bottom at 202 - 4 = 198, two points below the first label's
        // 196 and only 6 points to the right, so the two would collide without the shift.
        paint_prepared_kelbo_label(ui, ui.painter(), f.core, 9, together.translate({6, 2}), nullptr, &placed);
        paint_prepared_kelbo_label(ui, ui.painter(), f.core, 10, together.translate({400, 0}), nullptr, &placed);
        EXPECT_EQ(placed.size(), 3u);
    });
    std::vector<ui::AccessNode> labels;
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value && node.value->starts_with("Team 2: ")) labels.push_back(node);
    ASSERT_EQ(labels.size(), 3u);
    // The anchors are at x = 110, 116 and 510, so ordering by left edge gives the paint order.
    // This holds while the second label is at most 12 points wider than the first, as half of any
    // extra width moves its left edge back.
    std::ranges::sort(labels, {}, [](const ui::AccessNode& n) { return n.bounds->left; });
    const auto& first = *labels[0].bounds;
    const auto& second = *labels[1].bounds;
    const auto& apart = *labels[2].bounds;
    EXPECT_DOUBLE_EQ(first.bottom, 196.0);
    // Clear of the first label with its plate and colour strip.
    EXPECT_LE(second.bottom + 4.0 + 2.0, first.top - 2.0);
    EXPECT_DOUBLE_EQ(apart.bottom, 196.0);

    // With nothing placed yet the shift is exactly zero, so the first label of a pass is not moved
    // at all.
    EXPECT_EQ(stacked_label_shift({{0, 0}, {10, 10}}, {}), 0.0f);
    // Three labels in one column: the new one climbs above both.
    const std::vector<ui::Rect> column{{{0, 100}, {50, 110}}, {{0, 84}, {50, 94}}};
    // Clearing only the lower label needs 110 + shift + 4 <= 98, a shift of -16, which would put
    // the new label right on top of the upper one at 84 to 94. It has to be checked again after
    // moving: clearing both needs 110 + shift + 4 <= 82, so -32 or less.
    const float shift = stacked_label_shift({{10, 100}, {60, 110}}, column);
    EXPECT_LE(110.0f + shift + 4.0f, 84.0f - 2.0f);
}

// Team and kelbo numbers count from one here, and the font role must be the team's own, 8 + team.
// Hence team 0 with role 8, team 1 with role 10 and kelbo 9 are each refused, while team 1, role
// 9, kelbo 1 passes and names the red font.
TEST(KelboLabel, SummaryAndRawNameBounds) {
    engine::TeamRecord record;
    record.name = "Red";
    record.kelbo_names[0] = "Ada";
    EXPECT_FALSE(world_paint::label_summary(0, 8, record, 1, 10));
    EXPECT_FALSE(world_paint::label_summary(1, 10, record, 1, 10));
    EXPECT_FALSE(world_paint::label_summary(1, 9, record, 9, 10));
    const auto s = world_paint::label_summary(1, 9, record, 1, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->font_file, "data\\fnt\\stdred1.fnt");
    // The kelbo number is one-based, so 1 reads `kelbo_names[0]` and 0 has no name. The suffix is
    // added to the result; the second call shows the stored name is unchanged.
    EXPECT_EQ(*world_paint::kelbo_raw_name(record.kelbo_names, 1, true), "Ada (CPU)");
    EXPECT_EQ(*world_paint::kelbo_raw_name(record.kelbo_names, 1, false), "Ada");
    EXPECT_FALSE(world_paint::kelbo_raw_name(record.kelbo_names, 0, false));
    EXPECT_EQ(team_font_file(15), "data\\fnt\\stdwht1.fnt");
    EXPECT_FALSE(team_font_file(16));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

// A packet holds the font role, the line (0 for the name, 1 for the health), the actor slot and
// the position. Slot 2 is team 1's third kelbo, and 258 and 275 lie 42 and 25 pixels above its y
// of 300.
TEST(KelboLabel, NameLabelPacketsOfARetainedQueueAreHostTextWithTheirNodes) {
    testing::WorldFixture f;
    f.team(1);
    f.core.teams[0].name = "Red";
    f.core.teams[0].kelbo_names[2] = "Cy";
    f.kelbo(2, 300, 300).binding.health = 40;
    f.ctx.set_accessibility_active(true);
    std::expected<void, std::string> out;
    // Takes the queue by value because painting consumes it. Every call overwrites `out`, so each
    // result must be checked before the next paint.
    const auto paint = [&](WorldQueue q) {
        f.pass([&](ui::Ui& ui) { out = paint_world_queue(f.p, ui, std::move(q), f.view(ui), QueueMode::Retained); });
    };
    paint({{DrawIdentity::actor(2), packet::NameLabel{9, 0, 2, testing::px(300), testing::px(258)}, 0},
           {DrawIdentity::actor(2), packet::NameLabel{9, 1, 2, testing::px(300), testing::px(275)}, 0}});
    ASSERT_TRUE(out.has_value()) << out.error();
    std::vector<std::string> texts;
    for (const auto& s : f.output.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) texts.push_back(std::string(t->galley->text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Red · Cy (T1 K3) · Health: 40", "40"}));
    std::size_t nodes = 0;
    // Both lines carry the same full value, although the second shows only "40": a reader landing
    // on either one hears whose health it is. That is why two matching nodes are expected.
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value == "Team 1: Red; kelbo 3: Cy; health 40") {
            ++nodes;
            EXPECT_EQ(node.description, "The admitted original font selector is unavailable.");
        }
    EXPECT_EQ(nodes, 2u);
    // Slot 5 was never filled by the fixture, so the packet is an error and is not skipped
    // quietly.
    paint({{DrawIdentity::actor(5), packet::NameLabel{9, 0, 5, 0, 0}, 0}});
    EXPECT_EQ(out.error(), "The admitted label has no live actor.");
    // The actor itself stays in its slot and only its binding is gone. This gives a different
    // error from the empty slot above, so the two conditions are told apart.
    f.core.actors->slots[2].binding_present = 0;
    paint({{DrawIdentity::actor(2), packet::NameLabel{9, 0, 2, 0, 0}, 0}});
    EXPECT_EQ(out.error(), "The admitted label has no health owner.");
}

// Two kelbos a few pixels apart: each one's name and health stand at their
// fixed places over that kelbo, so the two labels lie over each other as the
// kelbos do, and each keeps its own node.
TEST(KelboLabel, TheLabelsOfKelbosStandingTogetherKeepTheirPlaces) {
    testing::WorldFixture f;
    // Only team 2 is added, so its record is `teams[0]`: the index follows the order of adding,
    // not the team number. The node text still says "Team 2".
    f.team(2);
    f.core.teams[0].name = "Blue";
    f.core.teams[0].kelbo_names[0] = "Ada";
    f.core.teams[0].kelbo_names[1] = "Bo";
    f.kelbo(8, 300, 300).binding.health = 36;
    f.kelbo(9, 304, 300).binding.health = 100;
    f.ctx.set_accessibility_active(true);
    WorldQueue q;
    for (const std::size_t slot : {8, 9}) ASSERT_TRUE(world_queue::actor_overlay(f.core, nullptr, slot, 0, 0, q));
    // The overlay may queue other kinds of entry for an actor. Keeping only the name labels leaves
    // two lines for each of the two kelbos, four in all.
    std::erase_if(q, [](const WorldDrawEntry& e) { return !std::holds_alternative<packet::NameLabel>(e.packet); });
    ASSERT_EQ(q.size(), 4u);
    std::expected<void, std::string> out;
    f.pass([&](ui::Ui& ui) { out = paint_world_queue(f.p, ui, std::move(q), f.view(ui), QueueMode::Retained); });
    ASSERT_TRUE(out.has_value()) << out.error();
    std::vector<ui::AccessBounds> ada, bo;
    for (const auto& [id, node] : f.output.accessibility_update->nodes) {
        if (node.value == "Team 2: Blue; kelbo 1: Ada; health 36") ada.push_back(*node.bounds);
        if (node.value == "Team 2: Blue; kelbo 2: Bo; health 100") bo.push_back(*node.bounds);
    }
    ASSERT_EQ(ada.size(), 2u);
    ASSERT_EQ(bo.size(), 2u);
    const auto by_top = [](const ui::AccessBounds& b) { return b.top; };
    // The name line is the higher one, so after sorting by top edge index 0 is the name and index
    // 1 the health, which is what the 42 and 25 in the loop rely on.
    std::ranges::sort(ada, {}, by_top);
    std::ranges::sort(bo, {}, by_top);
    const auto centre = [](const ui::AccessBounds& b) { return (b.left + b.right) / 2.0; };
    const auto middle = [](const ui::AccessBounds& b) { return (b.top + b.bottom) / 2.0; };
    // The view maps world pixels one to one from the screen's corner.
    const ui::Pos2 origin{0, 0};
    for (std::size_t line = 0; line < 2; ++line) {
        // Centred on the kelbo's x, 42 and 25 pixels over it.
        EXPECT_NEAR(centre(ada[line]), origin.x + 300, 1.0) << line;
        EXPECT_NEAR(centre(bo[line]), origin.x + 304, 1.0) << line;
        EXPECT_NEAR(middle(ada[line]), origin.y + 300 - (line == 0 ? 42 : 25), 1.0) << line;
        // Equal heights and overlapping x ranges together show that no stacking took place. Labels
        // painted directly with a shared list of placed rectangles do move apart; labels from the
        // queue must not.
        EXPECT_NEAR(middle(bo[line]), middle(ada[line]), 0.01) << line;
        EXPECT_LT(std::max(ada[line].left, bo[line].left), std::min(ada[line].right, bo[line].right)) << line;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(TextLabels, TheIndexedImageKeyCoversPixelsPaletteAndSize) {
    std::array<ui::Color32, 256> palette{};
    const std::vector<std::uint8_t> pixels{0, 1, 1, 0};
    // The key is a plain number taken now, so changing the palette further down cannot alter it,
    // and the last comparison really sets old against new.
    const std::uint64_t key = indexed_image_key(pixels, palette, 2, 2);
    // FNV-1a of no bytes is the offset basis; every input changes the key.
    EXPECT_NE(key, 14695981039346656037ull);
    EXPECT_EQ(key, indexed_image_key(pixels, palette, 2, 2));
    // The same four bytes read as 4 by 1 are another image. Without the size in the key, both
    // shapes would share one.
    EXPECT_NE(key, indexed_image_key(pixels, palette, 4, 1));
    EXPECT_NE(key, indexed_image_key(std::vector<std::uint8_t>{0, 1, 1, 1}, palette, 2, 2));
    palette[200] = ui::Color32::from_rgb(1, 2, 3);  // an entry no pixel uses still counts
    EXPECT_NE(key, indexed_image_key(pixels, palette, 2, 2));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

// The drawn output of one label on either path: glyph rows leave `texts` empty and host text
// leaves `glyphs` empty. `rects` holds the plate or the ink strip, and `bounds` comes from the
// accessible node, staying at its default if there is none.
struct FontLabel {
    std::vector<std::string> texts;
    std::vector<ui::Shape::Rect> rects;
    std::vector<ui::Rect> glyphs;
    std::string description;
    ui::Rect bounds;
};

// Team 2's kelbo "AB" with health 85 ('8' and '5' mapped too), painted with
// role 10's font `font`, or without fonts.
FontLabel font_label(std::shared_ptr<formats::BitmapFont> font, std::uint8_t detail = 0, bool computer = false,
                     std::string name = "AB") {
    // A fixture of its own for each call, so no stored detail level or glyph texture carries over
    // between the cases of a test.
    testing::WorldFixture f;
    f.team(1);
    f.team(2);
    f.core.teams[1].name = "Blue";
    f.core.teams[1].kelbo_names[1] = std::move(name);
    f.core.configuration.teams.emplace();
    (*f.core.configuration.teams)[1].computer_controlled = computer;
    f.kelbo(9, 300, 300).binding.health = 85;
    TeamFonts fonts;
    if (font) {
        // Map values count glyphs from one, zero meaning unmapped: '8' takes the second glyph (B)
        // and '5' the first (A). "85" is then 3 + 4 = 7 units wide, the same as "AB". The caller's
        // font is changed, not a copy.
        font->char_map['8'] = 2;
        font->char_map['5'] = 1;
        fonts.entries[1] = TeamFontEntry{font};
    }
    // Set even when a font is present, which lets the tests see that the note is reported only
    // when the font is missing.
    fonts.notes[1] = "Team font note.";
    f.ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kLabelDetailKey), detail); });
    f.ctx.set_accessibility_active(true);
    f.pass([&](ui::Ui& ui) {
        paint_prepared_kelbo_label(ui, ui.painter(), f.core, 9, ui::Rect{{100, 200}, {120, 230}}, &fonts);
    });
    FontLabel out;
    for (const auto& s : f.output.shapes) {
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.texts.push_back(std::string(t->galley->text()));
        if (const auto* r = s.shape.get_if<ui::Shape::Rect>()) out.rects.push_back(*r);
    }
    out.glyphs = f.glyph_rects();
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value && node.value->starts_with("Team 2")) {
            out.description = node.description.value_or("");
            if (node.bounds)
                out.bounds = ui::Rect{{static_cast<float>(node.bounds->left), static_cast<float>(node.bounds->top)},
                                      {static_cast<float>(node.bounds->right),
                                       static_cast<float>(node.bounds->bottom)}};
        }
    return out;
}

// A font with a single ink colour, the case that gets a contrasting plate. The palette and the ink
// list are set together, because the glyph colours come from the one and the plate and description
// from the other.
std::shared_ptr<formats::BitmapFont> one_ink(std::uint8_t grey) {
    auto font = testing::glyph_font();
    font->palette = {grey, grey, grey, grey, grey, grey};
    font->ink = {{1, grey, grey, grey, 9}};
    return font;
}

constexpr std::string_view kGlyphs =
    "Prepared original byte glyphs; host label anchor/badge remains a presentation fallback.";

TEST(KelboLabel, TeamFontGlyphRowsWithTheirPlate) {
    // Dark ink: white plate; light ink: black plate.
    for (const auto& [grey, plate] : {std::pair{std::uint8_t{0}, ui::Color32::kWhite},
                                      std::pair{std::uint8_t{255}, ui::Color32::kBlack}}) {
        const FontLabel l = font_label(one_ink(grey));
        EXPECT_TRUE(l.texts.empty());
        ASSERT_EQ(l.glyphs.size(), 4u);  // A B, then 8 5
        // One rectangle means the plate alone, without an ink strip.
        ASSERT_EQ(l.rects.size(), 1u);
        EXPECT_EQ(l.rects[0].fill, plate);
        EXPECT_EQ(l.description, fmt::format("Original font data\\fnt\\stdblu1.fnt palette: #{0:02X}{0:02X}{0:02X}: "
                                             "9 ink pixels; {1}",
                                             grey, kGlyphs));
        // Row 1 centred 1.5 font heights over the anchor (110, 196), row 2 at 0.5.
        EXPECT_EQ(l.glyphs[0].min, (ui::Pos2{110 - 3.5f, 181 - 5 + 1}));
        // The anchor is at y = 200 - 4 = 196 and the font is 10 high. Row 2 is centred at 196 - 5
        // = 191 and starts at 186; row 1 is centred at 196 - 15 = 181 and starts at 176. Half the
        // 7-unit width gives the 3.5 to the left.
        EXPECT_EQ(l.glyphs[2].min, (ui::Pos2{110 - 3.5f, 191 - 5}));  // '8' is glyph B, at row 0
        EXPECT_FLOAT_EQ(l.rects[0].rect.min.y, 176 - 2);
    }
}

// Each case breaks one condition of the glyph path and expects the whole label as host text, with
// the reason after the font part. In the "QQ" case the digits do have glyphs, yet the health row
// is not drawn in them: the two styles are not mixed in one label.
TEST(KelboLabel, FallbacksInTheirOrder) {
    struct Case {
        std::shared_ptr<formats::BitmapFont> font;
        std::uint8_t detail;
        std::string name;
        std::string text;
        std::string description;
    };
    auto stray = testing::glyph_font();
    stray->glyphs[0].pixels[0] = 3;
    auto flat = testing::glyph_font();
    flat->height = 0;
    auto empty_ink = testing::glyph_font();
    empty_ink->ink.clear();
    const std::string font_part =
        "Original font data\\fnt\\stdblu1.fnt palette: #FF0000: 7 ink pixels, #0000FF: 2 ink pixels; ";
    const Case cases[] = {
        {nullptr, 0, "AB", "Blue · AB (T2 K2) · Health: 85", "Team font note.; Original raw label/font source is unavailable."},
        {testing::glyph_font(), 1, "AB", "Health: 85", font_part + "No drawable glyph is mapped for this label."},
        {testing::glyph_font(), 0, "QQ", "Blue · QQ (T2 K2) · Health: 85",
         font_part + "No drawable glyph is mapped for this label."},
        {testing::glyph_font(), 0, "AZ", "Blue · AZ (T2 K2) · Health: 85",
         font_part + "Font character map refers beyond its glyph table."},
        {stray, 0, "AB", "Blue · AB (T2 K2) · Health: 85", font_part + "Font glyph index has no registered source colour."},
        {flat, 0, "AB", "Blue · AB (T2 K2) · Health: 85",
         font_part + "Original font height is outside the supported label presentation."},
        {empty_ink, 0, "QQ", "Blue · QQ (T2 K2) · Health: 85",
         "Original font data\\fnt\\stdblu1.fnt palette: no observed nonzero ink; No drawable glyph is mapped for this "
         "label."},
    };
    for (const Case& c : cases) {
        const FontLabel l = font_label(c.font, c.detail, false, c.name);
        ASSERT_EQ(l.texts.size(), 1u) << c.description;
        EXPECT_EQ(l.texts[0], c.text);
        EXPECT_EQ(l.description, c.description);
        EXPECT_TRUE(l.glyphs.empty());
    }
}

// The strip starts at the label's left edge, from 1 to 4 points below it, and is split evenly
// among the inks. Its width follows the label within 32 to 96: a label 20 wide gets three parts of
// about 10.7, one 60 wide gets 20 each.
TEST(KelboLabel, InkStripUnderANarrowHostLabel) {
    auto three = testing::glyph_font();
    three->ink.push_back({3, 0, 255, 0, 1});
    const FontLabel l = font_label(three, 1);
    ASSERT_EQ(l.rects.size(), 3u);  // no plate with several ink colours
    const float w = std::clamp(l.bounds.width(), 32.0f, 96.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(l.rects[i].rect.min.x, l.bounds.min.x + w / 3 * static_cast<float>(i), 1e-3);
        EXPECT_NEAR(l.rects[i].rect.width(), w / 3, 1e-3);
        EXPECT_FLOAT_EQ(l.rects[i].rect.min.y, l.bounds.max.y + 1);
        EXPECT_FLOAT_EQ(l.rects[i].rect.max.y, l.bounds.max.y + 4);
    }
    // The third colour is in the ink list only, as the palette has just two, so the strip must
    // take its colours from the ink list.
    EXPECT_EQ(l.rects[2].fill, ui::Color32::from_rgb(0, 255, 0));
}

TEST(KelboLabel, ComputerTeamNameOnlyOnTheGlyphPath) {
    // " (CPU)" has no glyphs here, so it only widens the name row.
    const FontLabel human = font_label(one_ink(0), 0, false);
    // Each of the six unmapped bytes advances the pen by 10 / 5 + 1 = 3, so the name row grows
    // from 7 to 25 units with the same four glyphs drawn.
    const FontLabel cpu = font_label(one_ink(0), 0, true);
    EXPECT_EQ(cpu.glyphs.size(), human.glyphs.size());
    EXPECT_GT(cpu.bounds.width(), human.bounds.width());
    const FontLabel host = font_label(nullptr, 0, true);
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], "Blue · AB (T2 K2) · Health: 85");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

// Every packet chooses its path by itself: the name is drawn in the font while the health line of
// the same kelbo falls back to host text, as '4' and '0' are not mapped in this font. Role 9 reads
// `entries[0]`.
TEST(KelboLabel, NameLabelPacketsUseTheTeamFontAndFallBackToHostText) {
    testing::WorldFixture f;
    f.team(1);
    f.core.teams[0].name = "Red";
    f.core.teams[0].kelbo_names[2] = "AB";
    f.kelbo(2, 300, 300).binding.health = 40;
    f.p.team_fonts.entries[0] = TeamFontEntry{testing::glyph_font()};
    f.ctx.set_accessibility_active(true);
    std::expected<void, std::string> out;
    f.pass([&](ui::Ui& ui) {
        out = paint_world_queue(f.p, ui,
                                {{DrawIdentity::actor(2), packet::NameLabel{9, 0, 2, testing::px(300), testing::px(258)}, 0},
                                 {DrawIdentity::actor(2), packet::NameLabel{9, 1, 2, testing::px(300), testing::px(275)}, 0}},
                                f.view(ui), QueueMode::Retained);
    });
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(f.glyph_rects().size(), 2u);  // "AB" in the font; "40" has no glyphs
    std::vector<std::string> texts;
    for (const auto& s : f.output.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) texts.push_back(std::string(t->galley->text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"40"}));
    std::vector<std::string> notes;
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value == "Team 1: Red; kelbo 3: AB; health 40") notes.push_back(node.description.value_or(""));
    // Sorted so that the check does not depend on the order in which the update lists its nodes.
    std::ranges::sort(notes);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "No drawable glyph is mapped for this label.",
                         "Original raw byte glyphs; world queue key and label position use retained actor state."}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
