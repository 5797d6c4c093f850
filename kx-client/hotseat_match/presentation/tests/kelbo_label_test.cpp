// The kelbo label's host-text path, its detail levels and its
// accessibility text.
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

struct Labelled {
    std::vector<std::string> texts;
    std::optional<ui::AccessNode> node;
};

Labelled label_at(testing::WorldFixture& f, std::optional<std::uint8_t> detail) {
    if (detail)
        f.ctx.with_typed_values(
            [&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kLabelDetailKey), *detail); });
    f.ctx.set_accessibility_active(true);
    f.pass([&](ui::Ui& ui) {
        paint_prepared_kelbo_label(ui, ui.painter(), f.core, 9, ui::Rect{{100, 200}, {120, 230}});
    });
    Labelled out;
    for (const auto& s : f.output.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.texts.push_back(std::string(t->galley->text()));
    if (f.output.accessibility_update)
        for (const auto& [id, node] : f.output.accessibility_update->nodes)
            if (node.value && node.value->starts_with("Team ")) out.node = node;
    return out;
}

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
    EXPECT_EQ(full.node->description,
              "Original team font palette is unavailable.; Original raw label/font source is unavailable.");
    // Centred on the rectangle's top edge, 4 points above it.
    ASSERT_TRUE(full.node->bounds);
    EXPECT_DOUBLE_EQ(full.node->bounds->bottom, 196.0);
    EXPECT_NEAR((full.node->bounds->left + full.node->bounds->right) / 2, 110.0, 1e-4);

    const Labelled health = label_at(f, 1);
    ASSERT_EQ(health.texts.size(), 1u);
    EXPECT_EQ(health.texts[0], "Health: 85");
    EXPECT_EQ(health.node->description,
              "Original team font palette is unavailable.; No drawable glyph is mapped for this label.");

    const Labelled hidden = label_at(f, 2);
    EXPECT_TRUE(hidden.texts.empty());
    EXPECT_FALSE(hidden.node);
    EXPECT_TRUE(label_at(f, 7).texts.empty());
}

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

TEST(KelboLabel, NameLabelPacketsOfARetainedQueueAreHostTextWithTheirNodes) {
    testing::WorldFixture f;
    f.team(1);
    f.core.teams[0].name = "Red";
    f.core.teams[0].kelbo_names[2] = "Cy";
    f.kelbo(2, 300, 300).binding.health = 40;
    f.ctx.set_accessibility_active(true);
    std::expected<void, std::string> out;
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
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value == "Team 1: Red; kelbo 3: Cy; health 40") {
            ++nodes;
            EXPECT_EQ(node.description, "The admitted original font selector is unavailable.");
        }
    EXPECT_EQ(nodes, 2u);
    paint({{DrawIdentity::actor(5), packet::NameLabel{9, 0, 5, 0, 0}, 0}});
    EXPECT_EQ(out.error(), "The admitted label has no live actor.");
    f.core.actors->slots[2].binding_present = 0;
    paint({{DrawIdentity::actor(2), packet::NameLabel{9, 0, 2, 0, 0}, 0}});
    EXPECT_EQ(out.error(), "The admitted label has no health owner.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(TextLabels, TheIndexedImageKeyCoversPixelsPaletteAndSize) {
    std::array<ui::Color32, 256> palette{};
    const std::vector<std::uint8_t> pixels{0, 1, 1, 0};
    const std::uint64_t key = indexed_image_key(pixels, palette, 2, 2);
    // FNV-1a of no bytes is the offset basis; every input changes the key.
    EXPECT_NE(key, 14695981039346656037ull);
    EXPECT_EQ(key, indexed_image_key(pixels, palette, 2, 2));
    EXPECT_NE(key, indexed_image_key(pixels, palette, 4, 1));
    EXPECT_NE(key, indexed_image_key(std::vector<std::uint8_t>{0, 1, 1, 1}, palette, 2, 2));
    palette[200] = ui::Color32::from_rgb(1, 2, 3);  // an entry no pixel uses still counts
    EXPECT_NE(key, indexed_image_key(pixels, palette, 2, 2));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
