/*
 * Checks the chooser's grid arithmetic, its progress text and the life of a mission reading,
 * without starting a real thread. The reading tests control the channel's sender themselves: one
 * holds the unrun thread bodies, the other sends messages by hand. Dropping the sender then stands
 * for the end of the reader, so running and complete states are reached in a fixed order. A plain
 * UI context takes the texture uploads, which lets a test look up a texture by name.
 */
#include "kx/client/terrain_menu/chooser/terrain_chooser.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::terrain_menu {
namespace {

// Input count and expected layout. Picture and card heights are not listed, since the test derives
// them from the width.
struct GridCase {
    std::size_t cards;
    std::size_t rows, columns;
    float card_width, left, top;
};

// Area 1000 × 500 at (0, 0), u = 10: three columns are at most (W − 2u) / 3
// wide, rows shrink a card to what their height allows, never below 4u.
TEST(ChooserGrid, CardsFromTheAreaAndTheirCount) {
    const ui::Rect area{{0, 0}, {1000, 500}};
    // The widest card the area allows: 1000 less two gaps of 10, split over three columns, about
    // 326.7.
    const float third = 980.0f / 3.0f;
    const GridCase cases[] = {
        {1, 1, 1, third, (1000.0f - third) / 2.0f, (500.0f - (0.3625f * third + 30.0f)) / 2.0f},
        {6, 2, 3, third, 0.0f, (500.0f - (2.0f * (0.3625f * third + 30.0f) + 10.0f)) / 2.0f},
        // Fifteen rows leave no height for a picture: the smallest card, from the top.
        {45, 15, 3, 40.0f, (1000.0f - 140.0f) / 2.0f, 0.0f},
        // Four rows: (500 − 30) / 4 − 30 = 87.5 points of picture.
        {12, 4, 3, 87.5f / 0.3625f, (1000.0f - (3.0f * 87.5f / 0.3625f + 20.0f)) / 2.0f, 0.0f},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.cards);
        const ChooserGrid g = chooser_grid(c.cards, area, 10.0f);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_NEAR(g.card_width, c.card_width, 1e-3);
        EXPECT_NEAR(g.picture_height, 0.3625f * c.card_width, 1e-3);
        EXPECT_NEAR(g.card_height, 0.3625f * c.card_width + 30.0f, 1e-3);
        EXPECT_NEAR(g.left, c.left, 1e-3);
        EXPECT_NEAR(g.top, c.top, 1e-2);
        // Card i in column i mod 3, row i / 3, gaps of u.
        const ui::Rect fifth = g.card(std::min<std::size_t>(4, c.cards - 1));
        // Index 4 is column 1, row 1. The one-card case falls back to index 0, the grid's own
        // corner.
        const std::size_t i = std::min<std::size_t>(4, c.cards - 1);
        EXPECT_NEAR(fifth.min.x, c.left + static_cast<float>(i % 3) * (c.card_width + 10.0f), 1e-3);
        EXPECT_NEAR(fifth.min.y, g.top + static_cast<float>(i / 3) * (g.card_height + 10.0f), 1e-2);
    }
}

TEST(ChooserTexts, ProgressLine) { EXPECT_EQ(mission_progress_text(7), "Reading mission landscapes\u2026 7 of 45"); }

// Writes a file under Data before opening the folder. A failed open is reported by the expectation
// and returned as null, so the test does not dereference a missing value.
std::shared_ptr<const assets::NativeDirectory> folder_of(testkit::TempDir& dir) {
    dir.write("Data/readme.txt", "x");
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    EXPECT_TRUE(index.has_value());
    return index ? *index : nullptr;
}

// A reader that never runs: its sender stays in the test's hands.
struct HeldThreads {
    int starts = 0;
    std::vector<std::function<void()>> bodies;
    // The returned starter points back to this object, so it must not outlive it. It reports
    // success without running the body, which keeps the sender alive and the reading unfinished.
    live::ThreadStarter starter() {
        return [this](std::string name, std::function<void()> body) {
            EXPECT_EQ(name, kMissionThreadName);
            ++starts;
            bodies.push_back(std::move(body));
            return std::expected<void, std::string>{};
        };
    }
};

// Follows one list through a repeated call, a change of folder, completion and the loss of the
// folder. The start count shows which calls began a new reading.
TEST(ChooserMissions, OneReadingPerFolder) {
    testkit::TempDir a, b;
    const auto first = folder_of(a);
    const auto second = folder_of(b);
    HeldThreads threads;
    menu::MissionTerrainList list;
    mission_terrains(list, first, threads.starter());
    mission_terrains(list, first, threads.starter());
    EXPECT_EQ(threads.starts, 1);
    ui::Context ctx;
    EXPECT_TRUE(drain_mission_terrains(list, ctx)) << "a running reading asks for a repaint";
    mission_terrains(list, second, threads.starter());
    EXPECT_EQ(threads.starts, 2);
    EXPECT_EQ(list.reading->folder, second);
    // The body dropped unrun: its sender is gone, the reading complete.
    threads.bodies.clear();
    // Clearing the bodies destroyed the last owner of the boxed sender, so the drain finds the
    // channel disconnected, not merely empty.
    EXPECT_FALSE(drain_mission_terrains(list, ctx));
    EXPECT_TRUE(list.reading->complete);
    EXPECT_FALSE(list.reading->receiver);
    mission_terrains(list, second, threads.starter());
    EXPECT_EQ(threads.starts, 2) << "a complete list is not read again";
    // No folder: nothing to read.
    mission_terrains(list, nullptr, threads.starter());
    EXPECT_EQ(threads.starts, 2);
    EXPECT_EQ(list.reading->folder, nullptr);
}

// Sends four messages from the test's own thread before draining, so the channel must have room
// for them. They give two cards and two errors.
TEST(ChooserMissions, DrainedWithoutWaiting) {
    menu::MissionTerrainList list;
    list.reading = std::make_shared<menu::MissionTerrainReading>();
    auto [sender, receiver] = base::bounded_channel<missions::MissionTerrainMessage>(64);
    list.reading->receiver.emplace(std::move(receiver));
    ui::Context ctx;

    sender.send({3, std::unexpected(std::string("Mission 3's landscape is damaged."))});
    missions::MissionTerrainEntry entry;
    entry.request.theme = "Data/Level/Snow";
    entry.request.shape_seed = 5;
    // One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows.
    entry.request.drawing = std::make_shared<const terrain::MonoImage>(
        *terrain::MonoImage::create(1920, 696, std::vector<std::uint8_t>(240 * 696)));
    // With a drawing present, this flag makes the card a cavern; the odd shape seed is not
    // consulted.
    entry.request.drawing_cavern = 1;
    preview::Picture picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixels.assign(4 * 2 * 4, 200);
    entry.preview.picture = picture;
    sender.send({7, entry});
    missions::MissionTerrainEntry unshowable = entry;
    unshowable.preview.picture->pixels.pop_back();  // not width × height × 4 bytes
    sender.send({8, unshowable});
    sender.send({9, std::unexpected(std::string("A later error."))});
    // True because the sender still exists: the queue is empty but not closed.
    EXPECT_TRUE(drain_mission_terrains(list, ctx));
    ASSERT_EQ(list.reading->entries.size(), 2u);
    const menu::MissionTerrainCard& card = list.reading->entries[0];
    EXPECT_EQ(card.mission, 7);
    EXPECT_TRUE(card.cavern);
    EXPECT_TRUE(card.terrain.settings.drawing_mode);
    EXPECT_EQ(card.terrain.settings.theme, "Data/Level/Snow");
    ASSERT_TRUE(card.texture);
    EXPECT_EQ(ctx.textures()->read()->meta(card.texture->id())->name, "menu-terrain-mission-7");
    EXPECT_FALSE(list.reading->entries[1].texture) << "a picture that fails its checks shows none";
    // Mission 9's error came later and must not replace the first.
    EXPECT_EQ(list.reading->error, "Mission 3's landscape is damaged.");
    EXPECT_FALSE(list.reading->complete);

    { auto gone = std::move(sender); }
    // With the sender gone and nothing queued, this call ends the reading.
    EXPECT_FALSE(drain_mission_terrains(list, ctx));
    EXPECT_TRUE(list.reading->complete);
}

}  // namespace
}  // namespace kx::client::terrain_menu
