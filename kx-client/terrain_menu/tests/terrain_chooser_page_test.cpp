// The "Choose terrain" overlay through the running menu, over the terrain
// page opened from the workshop: the Random tab's cards and the family it
// asks for once, the Classic tab's pictures made once per start library,
// a classic pick and its outcome, the mission landscapes read on their
// thread, and the cards while a terrain job runs.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_menu/chooser/terrain_chooser.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::terrain_menu {
namespace {

using desktop::ShellPage;
using menu::Request;
using menu::Screen;

struct ChooserRig : menu::testing::Hub {
    ChooserRig() {
        shell->menu.queue(Request::open(Screen::Workshop));
        frame();
        click(ui::Id::from_text_and_byte("menu-workshop-tool", 0));
        settle();
        EXPECT_EQ(shell->page(), ShellPage::ResourceEditor);
        desktop::TerrainPanel& t = shell->terrain;
        t.named_library_requested = true;
        t.library_loaded = true;
        t.named_library = std::make_shared<terrain_editor::Library>();
        auto image =
            terrain::MonoImage::create(1920, 696, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(1920) * 696));
        auto document = terrain_editor::TerrainDocument::from_drawing(*image, t.draft);
        EXPECT_TRUE(document) << document.error();
        t.editor.select(std::move(*document));
        settle();
    }
    void settle() {
        for (int i = 0; i < 40 && (!shell->source_worker.idle() || !shell->terrain.pending.empty()); ++i) {
            desktop::testing::wait_for_job(*shell, ctx);
            frame();
        }
        frame();
    }
    menu::TerrainMenuState& page() { return shell->menu.terrain_page; }
    desktop::TerrainPanel& terrain() { return shell->terrain; }
    void open_overlay(std::uint8_t tab) {
        page().browser = menu::TerrainChooserState{.opened_at = time};
        page().browser->tab = tab;
        frame();
        frame();
    }
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    void press(std::string_view label) {
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n != nullptr && n->bounds) << "nothing labelled " << label;
        const ui::Pos2 c{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
               ui::Event::button(c, ui::PointerButton::Primary, false)});
    }
    // The named textures set whole in the last frame.
    std::vector<std::string> uploaded() {
        std::vector<std::string> names;
        for (const auto& [id, deltas] : last.textures_delta.set)
            if (const ui::TextureMeta* meta = ctx.textures()->read()->meta(id))
                for (const ui::ImageDelta& d : deltas)
                    if (!d.pos) names.push_back(meta->name);
        return names;
    }
    // The family of the five original terrains, each with a small picture.
    void give_start_library(std::uint8_t tint) {
        auto choices = std::make_shared<std::array<terrain_generation::StartTerrainChoice, 5>>();
        desktop::ChooserCards family;
        for (std::size_t n = 0; n < 5; ++n) {
            preview::Picture picture;
            picture.width = 8;
            picture.height = 3;
            picture.pixels.assign(8 * 3 * 4, tint);
            (*choices)[n].preview.picture = picture;
            family.cards[n].draft.settings = terrain().draft;
            family.cards[n].draft.settings.shape = static_cast<std::uint32_t>(2 * n);
        }
        family.source[0] = tint;
        family.start_choices = choices;
        family.folder_path = shell->data_folder;
        terrain().family = family;
    }
};

constexpr std::string_view kDrawCard = "Draw your own. Opens the terrain editor";

TEST(ChooserPage, RandomTabWithoutFamilyAsksForItOnce) {
    ChooserRig r;
    r.terrain().family.reset();
    r.open_overlay(0);
    EXPECT_NE(r.node(kDrawCard), nullptr);
    ASSERT_TRUE(r.page().browser);
    EXPECT_TRUE(r.page().browser->restore_tried);
    EXPECT_TRUE(!r.terrain().pending.empty() || !r.shell->source_worker.idle()) << "the saved family not asked for";
    r.settle();
    r.terrain().family.reset();
    r.frame();
    EXPECT_TRUE(r.page().browser->restore_tried);
    EXPECT_EQ(!r.terrain().pending.empty() || !r.shell->source_worker.idle(), false) << "asked again";
    // "Draw your own" closes the overlay and stays on the page.
    ASSERT_NO_FATAL_FAILURE(r.press(kDrawCard));
    EXPECT_FALSE(r.page().browser);
    EXPECT_EQ(r.shell->page(), ShellPage::ResourceEditor);
}

TEST(ChooserPage, ClassicPicturesMadeOncePerStartLibrary) {
    ChooserRig r;
    r.open_overlay(1);
    ASSERT_NE(r.node("Load the classic terrains. Also resets the random choices"), nullptr);
    r.give_start_library(40);
    r.frame();
    std::vector<std::string> names = r.uploaded();
    std::ranges::sort(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{"menu-terrain-classic-1", "menu-terrain-classic-2", "menu-terrain-classic-3",
                                        "menu-terrain-classic-4", "menu-terrain-classic-5"}));
    EXPECT_NE(r.node("Classic terrain 3. Open \u00b7 00000004" + r.terrain().draft.canonical_code().substr(8)),
              nullptr);
    r.frame();
    EXPECT_TRUE(r.uploaded().empty());
    // Away to the Random tab and back with the same library: nothing uploaded.
    r.page().browser->tab = 0;
    r.frame();
    r.page().browser->tab = 1;
    r.frame();
    r.frame();
    EXPECT_TRUE(r.uploaded().empty());
    // Another start library replaces the five on the next frame.
    r.give_start_library(90);
    r.frame();
    EXPECT_EQ(r.uploaded().size(), 5u);
}

// Each card's title, code and "drawn" come from the terrain's preview
// record: a label is the title only when every byte is printable, and a
// drawing shows no code.
TEST(ChooserPage, CardsShowTheTerrainsPreviewRecord) {
    ChooserRig r;
    r.give_start_library(40);
    desktop::ChooserCards& family = *r.terrain().family;
    family.cards[0].label = "HILLS 7";
    family.cards[1].label = "caf\xe9";
    family.cards[2].label = "tab\tstop";
    family.cards[3].draft.settings.cavern = true;
    family.cards[3].draft.settings.drawing_mode = true;
    family.cards[3].label = "Drawn ~";
    const std::string rough = r.terrain().draft.canonical_code().substr(8);
    r.open_overlay(0);
    for (const std::string& label :
         {"HILLS 7. Open \u00b7 00000000" + rough, "Variation 1. Open \u00b7 00000002" + rough,
          "Variation 2. Open \u00b7 00000004" + rough, std::string("Drawn ~. Cavern \u00b7 drawn"),
          "Variation 4. Open \u00b7 00000008" + rough})
        EXPECT_NE(r.node(label), nullptr) << "no card " << label;
    // The classic cards read the same entries' records.
    r.page().browser->tab = 1;
    r.frame();
    r.frame();
    for (const std::string& label :
         {"HILLS 7. Open \u00b7 00000000" + rough, "Classic terrain 2. Open \u00b7 00000002" + rough,
          std::string("Drawn ~. Cavern \u00b7 drawn"), "Classic terrain 5. Open \u00b7 00000008" + rough})
        EXPECT_NE(r.node(label), nullptr) << "no card " << label;
}

// Every text the chooser shows on each tab is read out too.
TEST(ChooserPage, EveryTextTheChooserDrawsHasANode) {
    ChooserRig r;
    r.give_start_library(40);
    for (const std::uint8_t tab : {0, 1, 2}) {
        r.open_overlay(tab);
        for (const std::string& missing : r.unheard()) ADD_FAILURE() << "tab " << int(tab) << ": " << missing;
    }
}

// A classic pick prepares that terrain; a preparation that ends without a
// new terrain says why under "Can't use this terrain".
TEST(ChooserPage, ClassicPickAndItsOutcome) {
    ChooserRig r;
    r.give_start_library(40);
    r.open_overlay(1);
    const std::string label = "Classic terrain 3. Open \u00b7 00000004" + r.terrain().draft.canonical_code().substr(8);
    ASSERT_NO_FATAL_FAILURE(r.press(label));
    ASSERT_TRUE(r.page().browser);
    ASSERT_FALSE(r.terrain().pending.empty()) << r.terrain().notice;
    ASSERT_TRUE(r.page().browser->picked);
    EXPECT_EQ(*r.page().browser->picked, (menu::ChooserPick{1, 2}));
    r.frame();
    const ui::AccessNode* draw = r.node(kDrawCard);
    EXPECT_EQ(draw, nullptr) << "the Classic tab has no draw card";
    r.settle();
    // The sample folder's theme holds no landscape: nothing arrives.
    EXPECT_FALSE(r.page().browser && r.page().browser->picked);
    ASSERT_TRUE(r.shell->menu.notice);
    EXPECT_EQ(r.shell->menu.notice->title, kCantUseTerrain);
    EXPECT_EQ(r.shell->menu.notice->detail, r.terrain().notice);
}

TEST(ChooserPage, OnlyDrawYourOwnWhileBusy) {
    ChooserRig r;
    r.give_start_library(40);
    r.terrain().family->start_choices.reset();
    // A job that holds the worker until the test lets it go.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    ASSERT_TRUE(r.shell->source_worker.start([opened] {
        opened.wait();
        return source::JobResult{std::string("held")};
    }));
    r.open_overlay(0);
    const ui::AccessNode* draw = r.node(kDrawCard);
    ASSERT_NE(draw, nullptr);
    EXPECT_FALSE(draw->disabled);
    std::size_t family_cards = 0;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.label && (n.label->starts_with("Current terrain. ") || n.label->starts_with("Variation "))) {
            ++family_cards;
            EXPECT_TRUE(n.disabled) << *n.label;
        }
    EXPECT_EQ(family_cards, 5u);
    ASSERT_NO_FATAL_FAILURE(r.press(kDrawCard));
    EXPECT_FALSE(r.page().browser);
    gate->set_value();
    r.settle();
}

// The mission reader runs on its own thread over the data folder (which
// holds no missions): the channel is drained each frame until it ends,
// and with nothing read the first error is the status line.
TEST(ChooserPage, MissionLandscapesReadOnTheirThread) {
    ChooserRig r;
    r.open_overlay(2);
    ASSERT_TRUE(r.page().missions.reading);
    const auto* reading = r.page().missions.reading.get();
    EXPECT_EQ(reading->folder, r.shell->data_directory);
    for (int i = 0; i < 400 && !r.page().missions.reading->complete; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r.frame();
    }
    ASSERT_TRUE(r.page().missions.reading->complete);
    EXPECT_EQ(r.page().missions.reading.get(), reading) << "read again for the same folder";
    EXPECT_TRUE(r.page().missions.reading->entries.empty());
    ASSERT_TRUE(r.page().missions.reading->error);
    // Closing the overlay keeps the list.
    r.frame({ui::Event::key(ui::Key::Escape, true), ui::Event::key(ui::Key::Escape, false)});
    r.frame();
    EXPECT_FALSE(r.page().browser);
    EXPECT_EQ(r.page().missions.reading.get(), reading);
}

}  // namespace
}  // namespace kx::client::terrain_menu

namespace kx::client::terrain_menu {
namespace {

// The canvas paints in the theme's soil: a drag across it marks the
// drawing along its whole way (the family its strokes change is kept once
// the drag has ended, not in its middle), and the live texture, built once,
// takes the stroke's rectangles as patches in the soil's colours.
TEST(ChooserPage, CanvasPaintsInTheSoil) {
    ChooserRig r;
    desktop::TerrainPanel& t = r.terrain();
    // A family to keep: the strokes change its centre card.
    r.give_start_library(40);
    t.family_changed = false;
    const ui::Color32 soil_colour{120, 30, 200, 255};
    const auto soil = std::make_shared<std::vector<ui::Color32>>(live::kSoilSide * live::kSoilSide, soil_colour);
    t.live.soil.emplace(live::SoilPreview{
        t.editor.current->settings.theme,
        live::Pending::spawn([soil] { return live::TaskResult(soil); },
                             [](std::string, std::function<void()> body) -> std::expected<void, std::string> {
                                 body();
                                 return {};
                             })});
    r.frame();
    ASSERT_TRUE(t.live.picture && t.live.picture->texture) << "the canvas shows no live picture";
    const ui::TextureId id = t.live.picture->texture->id();
    const auto canvas = r.centre(ui::Id::child_str(ui::Id::from_text("menu-terrain"), "canvas"));
    ASSERT_TRUE(canvas);
    const ui::Pos2 from{canvas->x - 200.0f, canvas->y - 50.0f};
    const ui::Pos2 to{canvas->x + 200.0f, canvas->y - 50.0f};
    r.frame({ui::Event::pointer_moved(from), ui::Event::button(from, ui::PointerButton::Primary, true)});
    for (int k = 1; k <= 8; ++k) {
        const ui::Pos2 p{from.x + (to.x - from.x) * static_cast<float>(k) / 8.0f, from.y};
        r.frame({ui::Event::pointer_moved(p)});
    }
    r.frame({ui::Event::button(to, ui::PointerButton::Primary, false)});
    r.frame();
    const terrain::MonoImage drawing = t.editor.current->drawing_image();
    const auto* retained = r.ctx.textures()->read()->retained(id);
    ASSERT_TRUE(retained && retained->image.color);
    const ui::ColorImage& shown = *retained->image.color;
    std::size_t marked = 0, soiled = 0, row = 0;
    for (std::size_t x = 0; x < 1920; ++x)
        for (std::size_t y = 0; y < 696 && row == 0; ++y)
            if (drawing.pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) row = y;
    ASSERT_GT(row, 0u) << "the drag drew nothing";
    for (std::size_t x = 0; x < 1920; ++x) {
        marked += drawing.pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(row));
        soiled += shown.pixels[row * 1920 + x] == soil_colour;
    }
    EXPECT_GT(marked, 300u) << "the drag marked only its start";
    EXPECT_EQ(soiled, marked) << "the live picture does not show the stroke in the soil";
    EXPECT_EQ(t.live.picture->texture->id(), id);
}

}  // namespace
}  // namespace kx::client::terrain_menu
