// The menu panel: the three image-list cell lists with missing, repeated or
// wrong-size bitmaps, repeated image numbers and the texture names, the
// first-installation home focus, and the whole road from the sample data
// folder's menu job through the frame to the installed textures.
#include "kx/client/frontend_kit/menu_panel.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;

// Makes a bitmap of four bytes a pixel, every byte equal to `shade`. Its pixel count matches its
// size, so a test that wants a broken image has to damage it afterwards.
MenuImage image(std::uint16_t id, std::uint16_t w, std::uint16_t h, std::uint8_t shade = 0) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, shade), id, w, h};
}

// The 56 image-list bitmaps at their sizes, behind two other multiplayer members.
std::vector<MenuImage> list_bitmaps() {
    // Images 230 and 233 belong to no list and must be passed over. The rest are 340 and 341, the
    // 52 strips 342 to 393, then 394 and 395: 56 in all.
    std::vector<MenuImage> v{image(230, 2, 2), image(233, 2, 2), image(340, 572, 18), image(341, 968, 18)};
    for (std::uint16_t id = 342; id <= 393; ++id) v.push_back(image(id, 572, 18));
    v.push_back(image(394, 1320, 36));
    v.push_back(image(395, 970, 36));
    return v;
}

// Goes through `image_list_bitmaps` instead of handing the bitmaps straight to `cut`, so choosing
// the list members is tested together with the cutting.
image_lists::Lists cut_of(const std::vector<MenuImage>& bitmaps) {
    MenuAssets assets;
    assets.multiplayer_artwork = bitmaps;
    return image_lists::cut(frontend_menu::image_list_bitmaps(assets));
}

std::vector<MenuImage> without(std::vector<MenuImage> v, std::uint16_t id) {
    std::erase_if(v, [&](const MenuImage& i) { return i.id == id; });
    return v;
}

TEST(ImageLists, AllThreeListsFromCompleteBitmaps) {
    const image_lists::Lists lists = cut_of(list_bitmaps());
    ASSERT_EQ(lists.a.size(), 26u);
    EXPECT_EQ(lists.a[0], (image_lists::Cell{340, 0, 22, 18, 572}));
    EXPECT_EQ(lists.a[25], (image_lists::Cell{340, 550, 22, 18, 572}));
    // 22 cells of 44 from image 341 (968 wide) and 13 from each of the 52 strips (572 wide): 22 +
    // 676 = 698.
    ASSERT_EQ(lists.b.size(), 698u);
    EXPECT_EQ(lists.b[21], (image_lists::Cell{341, 924, 44, 18, 968}));
    EXPECT_EQ(lists.b[22], (image_lists::Cell{393, 0, 44, 18, 572}));  // the strips' own order
    // Image 342 is the second strip, not the first: 22 cells of image 341 and 13 of strip 393 come
    // before it, which gives index 35. The last cell, 697, lies in strip 388, so the strips do not
    // follow their numbers.
    EXPECT_EQ(lists.b[35], (image_lists::Cell{342, 0, 44, 18, 572}));
    EXPECT_EQ(lists.b[697], (image_lists::Cell{388, 528, 44, 18, 572}));
    ASSERT_EQ(lists.c.size(), 52u);
    EXPECT_EQ(lists.c[29], (image_lists::Cell{394, 1276, 44, 36, 1320}));
    // Image 394 gives 30 cells, so index 51 is cell 21 of image 395, at 21 × 44 = 924. That cell
    // ends at 968 and the last two columns of the 970 stay unused.
    EXPECT_EQ(lists.c[51], (image_lists::Cell{395, 924, 44, 36, 970}));
}

TEST(ImageLists, EachListNeedsEachOfItsBitmapsOnceAtItsSize) {
    struct Case {
        const char* name;
        std::vector<MenuImage> bitmaps;
        bool a, b, c;
    };
    std::vector<MenuImage> twice = list_bitmaps();
    // The second copy differs in its pixels. List a must come out empty, not be cut from either
    // copy.
    twice.push_back(image(340, 572, 18, 9));
    std::vector<MenuImage> narrow = without(list_bitmaps(), 395);
    // A width of 968 would still hold all 22 cells of 44, so this case shows that the exact size
    // is required and not just enough room.
    narrow.push_back(image(395, 968, 36));
    std::vector<MenuImage> short_pixels = list_bitmaps();
    for (auto& i : short_pixels)
        if (i.id == 394) i.pixels.pop_back();
    // Each case spoils one list and expects the other two to survive. List b depends on image 341
    // and on all the strips, so losing any one of them empties the whole list.
    const std::vector<Case> cases{
        {"none", {}, false, false, false},
        {"340 twice", twice, false, true, true},
        {"395 of 968 x 36", narrow, true, true, false},
        {"one strip missing", without(list_bitmaps(), 377), true, false, true},
        {"341 missing", without(list_bitmaps(), 341), true, false, true},
        {"394 short of a byte", short_pixels, true, true, false},
    };
    for (const Case& c : cases) {
        const image_lists::Lists lists = cut_of(c.bitmaps);
        EXPECT_EQ(!lists.a.empty(), c.a) << c.name;
        EXPECT_EQ(!lists.b.empty(), c.b) << c.name;
        EXPECT_EQ(!lists.c.empty(), c.c) << c.name;
    }
}

// Holds a shell without a storage folder and a separate context. `install` calls the installation
// directly, so most tests here need neither a data folder nor a drawn frame.
struct PanelRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    // With the program's own services, the frame polls the data jobs itself.
    explicit PanelRig(bool real_services = false) {
        desktop::ShellEnvironment env = rig.environment(std::unexpected(std::string("none")), {}, {});
        if (real_services) env.services = std::make_shared<desktop::ShellServices>();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    }
    MenuPanel& panel() { return shell->frontend.panel; }
    // Reads the name back from the context's texture store, so it is the name the texture was
    // registered under that gets checked.
    std::string name_of(const ui::TextureHandle& t) { return ctx.textures()->read()->meta(t.id())->name; }
    // Takes the assets by value and moves its own copy into the shared bundle, so a test can
    // install the same `MenuAssets` several times.
    void install(MenuAssets assets, std::string notice = "ready") {
        install_menu_panel(*shell, ctx, std::make_shared<const MenuAssets>(std::move(assets)), std::move(notice));
    }
};

TEST(MenuPanel, TexturesByPrefixWithTheLastOfARepeatedNumber) {
    PanelRig r;
    MenuAssets assets;
    // Number 227 comes twice with different widths, 4 and 5, so the size found later tells which
    // of the two was kept.
    assets.images = {image(227, 4, 3, 1), image(333, 2, 2), image(227, 5, 3, 2)};
    assets.credits_background = image(290, 3, 3);
    assets.missions_button_faces = std::array<MenuImage, 2>{image(451, 2, 2), image(452, 2, 2)};
    assets.results_artwork = std::vector<MenuImage>{image(300, 2, 2)};
    assets.editor_icons = std::vector<MenuImage>{image(143, 2, 2)};
    assets.video_previews = std::vector<MenuImage>{image(6, 2, 2)};
    assets.multiplayer_artwork = list_bitmaps();
    MenuImage broken = image(310, 4, 4);
    // A 4 × 4 image needs 64 bytes; with 5 it must be left out without stopping the images around
    // it.
    broken.pixels.resize(5);
    assets.results_artwork->push_back(broken);  // never delivered by the reader: skipped
    assets.base_table = frontend_menu::BaseTable{{17, "Exit"}};
    r.install(std::move(assets), "Original menu artwork imported.");

    // A reference to the shell's own panel, so the checks after the second installation see the
    // replaced contents.
    MenuPanel& p = r.panel();
    // In order: images 227 and 333, the credits background, the two button faces, results image
    // 300 and the 56 list bitmaps, 62 in all. The editor icons and video previews go into maps of
    // their own and do not count here.
    EXPECT_EQ(p.menu_images.size(), 2u + 1 + 2 + 1 + 56);  // not 230 and 233, nor the broken one
    EXPECT_EQ(p.menu_images.at(227).size(), (ui::ImageSize{5, 3}));
    EXPECT_EQ(r.name_of(p.menu_images.at(227)), "original-frontend-menu-227");
    EXPECT_EQ(r.name_of(p.menu_images.at(340)), "original-frontend-menu-340");
    EXPECT_FALSE(p.menu_images.contains(230));
    EXPECT_FALSE(p.menu_images.contains(310));
    EXPECT_EQ(r.name_of(p.icons.at(143)), "original-frontend-icon-143");
    EXPECT_EQ(r.name_of(p.video_previews.at(6)), "original-video-preview-6");
    EXPECT_EQ(p.lists.a.size(), 26u);
    EXPECT_EQ(p.notice, "Original menu artwork imported.");
    EXPECT_EQ(p.frontend_string(17), "Exit");
    EXPECT_EQ(r.rig.calls->cd_orders.size(), 1u);  // the CD order reloaded

    // A bundle without image lists: empty lists, none of their bitmaps.
    r.install({});
    EXPECT_TRUE(p.lists.a.empty() && p.lists.b.empty() && p.lists.c.empty());
    // An installation replaces the panel's images and does not add to them: nothing of the first
    // bundle may remain.
    EXPECT_TRUE(p.menu_images.empty());
    EXPECT_FALSE(p.frontend_string(17));  // the older table went too
}

TEST(MenuPanel, FirstInstallationChoosesTheHomeFocus) {
    MenuAssets one;
    one.images = {image(227, 2, 2)};
    {
        // The hub's Library card held the focus.
        PanelRig r;
        const ui::Id library = ui::Id::make("hub-card-library");
        // Each entry pairs a card's widget id with its number. The installation looks for the
        // focused id among them, so the cards must be set before the focus can be translated.
        r.panel().hub_cards = {{ui::Id::make("hub-card-play"), 0}, {library, 2}};
        r.ctx.set_focus(library);
        r.install(one);
        EXPECT_EQ(r.shell->frontend.home.focus, static_cast<std::uint8_t>(HomeAction::Library));
        // 255 stands for no request. A focus carried over from a hub card is written to `focus`
        // directly and asks for nothing more.
        EXPECT_EQ(r.shell->frontend.home.focus_request, 255);
    }
    {
        // Card 3 is Settings, and only the low two bits count.
        PanelRig r;
        const ui::Id card = ui::Id::make("hub-card");
        // 7 is binary 111, and its low two bits give 3, the Settings card.
        r.panel().hub_cards = {{card, 7}};
        r.ctx.set_focus(card);
        r.install(one);
        EXPECT_EQ(r.shell->frontend.home.focus, static_cast<std::uint8_t>(HomeAction::Settings));
    }
    for (const HomeAction last :
         {HomeAction::None, HomeAction::Quick2Player, HomeAction::Quick1Player, HomeAction::ComputerVsComputer}) {
        // Nothing focused: destination 0, which the home page turns into Play
        // or the quick-play item chosen last.
        PanelRig r;
        r.shell->frontend.home.last_action = last;
        r.install(one);
        // 0 is a real destination here, unlike 255. The installation only makes the request and
        // leaves `last_action` alone, since the home page still needs it to choose the item.
        EXPECT_EQ(r.shell->frontend.home.focus_request, 0);
        EXPECT_EQ(r.shell->frontend.home.focus, 255);
        EXPECT_EQ(r.shell->frontend.home.last_action, last);

        // A second installation leaves the focus alone.
        r.shell->frontend.home.focus_request = 255;
        // No home page is drawn in this test to take the first request, so it was put back to 255
        // by hand. A second request would show up as 0.
        r.install(one);
        EXPECT_EQ(r.shell->frontend.home.focus_request, 255);
    }
    {
        // Not on the home page, or with its information open: nothing.
        PanelRig r;
        r.shell->open_dialog = 9;
        r.install(one);
        // The request must keep its starting value of 255, although this is a first installation.
        EXPECT_EQ(r.shell->frontend.home.focus_request, 255);
    }
}

TEST(MenuPanel, TheFrameInstallsTheSampleFoldersMenuJob) {
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir.path()));
    // The shell's real services are needed here, since the artwork has to be read from the folder
    // by an actual job.
    PanelRig r(true);
    r.shell->frontend.pages = std::make_shared<FramePages>();
    r.shell->data_directory = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    r.shell->data_folder = dir.path();
    const auto frame = [&] { r.ctx.run_ui({}, [&](ui::Ui& u) { draw_frontend_frame(*r.shell, u); }); };
    frame();  // asks for the artwork
    ASSERT_TRUE(r.shell->requests.artwork);
    // The job finishes at a time the test cannot know, so frames are drawn until images appear,
    // with a millisecond's sleep between them. The limit of 5000 rounds makes a job that never
    // delivers end in a failed assertion instead of a hang.
    for (int i = 0; i < 5000 && r.panel().menu_images.empty(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const MenuPanel& p = r.panel();
    ASSERT_TRUE(p.installed()) << r.shell->artwork_notice;
    ASSERT_TRUE(p.menu_images.contains(kBackdropImage));
    EXPECT_EQ(r.name_of(p.menu_images.at(kBackdropImage)), "original-frontend-menu-227");
    // `rfind` with position 0 can only match at the start, so a result of 0 means that the name
    // begins with this prefix.
    EXPECT_EQ(r.name_of(p.icons.begin()->second).rfind("original-frontend-icon-", 0), 0u);
    EXPECT_EQ(p.notice, r.shell->artwork_notice);
    EXPECT_TRUE(r.shell->menu_texts.bundle.has_value());
    // The first installation on Home asks for the Play focus, and the home
    // page drawn in the same frame takes the request.
    EXPECT_EQ(r.shell->frontend.home.focus_request, 255);
    EXPECT_TRUE(r.ctx.focused().has_value());
}

// The sample folder's CD titles reach the music tab's actions: Default then
// Apply write cd-order-v1.bin to the storage folder, and a restarted shell
// loads it once the menu resources are installed again.
TEST(MenuPanel, TheSampleFoldersCdTitlesAreOrderedSavedAndLoadedAgain) {
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir.path() / "game"));
    const std::filesystem::path storage = dir.path() / "storage";
    std::filesystem::create_directories(storage);
    desktop::testing::Rig rig;
    // Builds a new shell over the same two folders at each call. The second call plays the part of
    // a restart, and what it knows of the first shell's order must come from the storage folder.
    const auto start = [&] {
        desktop::ShellEnvironment env = rig.environment(storage, {}, {});
        env.services = std::make_shared<desktop::ShellServices>();
        env.stores = std::make_shared<desktop::ShellStores>();
        auto shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = std::make_shared<FramePages>();
        shell->data_directory = assets::NativeDirectory::open(dir.path() / "game", assets::kSourceWorkerLimits).value();
        shell->data_folder = dir.path() / "game";
        return shell;
    };
    // A failed assertion in here returns from this lambda only, and the test body carries on after
    // the call. The lambda must return void for `ASSERT_TRUE` to compile.
    const auto install = [&](desktop::DesktopShell& shell, ui::Context& ctx) {
        const auto frame = [&] { ctx.run_ui({}, [&](ui::Ui& u) { draw_frontend_frame(shell, u); }); };
        frame();
        for (int i = 0; i < 5000 && shell.frontend.panel.menu_images.empty(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(shell.frontend.panel.installed()) << shell.artwork_notice;
    };

    ui::Context ctx;
    auto shell = start();
    install(*shell, ctx);
    EXPECT_EQ(shell->cd.titles, testkit::frontend_sample_cd_titles());
    EXPECT_EQ(shell->cd.notice, "Battles play every track until you choose your own.");
    shell->services->apply_cd_order_action(*shell, 5);  // Default
    EXPECT_EQ(shell->cd.notice, "Default CD order selected. Apply to retain it.");
    // After Default the move acts on the first title, so 0, 1, 2 becomes 1, 0, 2. An order that
    // differs from the default is needed, or the restart could not show that the saved one was
    // loaded.
    shell->services->apply_cd_order_action(*shell, 1);  // Move down: titles 1, 0, 2
    shell->services->apply_cd_order_action(*shell, 6);  // Apply
    ASSERT_EQ(shell->cd.notice, "CD order saved.");
    const std::filesystem::path file = storage / "cd-order-v1.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 44u);
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    // The length is given explicitly so that exactly eight bytes are compared: seven letters and a
    // byte of value 1.
    EXPECT_EQ(head, std::string("KXCDORD\x01", 8));
    // The first shell is gone before the second starts, so the order cannot reach it through
    // memory.
    shell.reset();

    ui::Context again;
    auto restarted = start();
    // The low bits of each word are the title's index and the top bit is set in all three, so the
    // words read 1, 0, 2.
    const frontend_cd::OrderWords expected{0x8000'0001u, 0x8000'0000u, 0x8000'0002u};
    // The saved words are there as soon as the shell starts. The editor and the notice are checked
    // only after the installation, which brings the titles the words refer to.
    EXPECT_EQ(restarted->cd.saved_words, expected);
    install(*restarted, again);
    EXPECT_EQ(restarted->cd.notice, "Saved CD order loaded.");
    ASSERT_TRUE(restarted->cd.editor);
    EXPECT_EQ(restarted->cd.editor->rows[0].title_index, 1u);
}

}  // namespace
}  // namespace kx::client::frontend
