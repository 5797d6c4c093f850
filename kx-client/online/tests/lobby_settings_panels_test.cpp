// The lobby's Landscape and Game settings panels, drawn straight into a
// menu frame: the caption and box, the one-picture cache with its single
// worker, and the settings rows with the drafts they append.
#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/online/lobby/landscape_panel.hpp"
#include "kx/client/online/lobby/settings_panel.hpp"

#include "online_rig.hpp"

namespace kx::client::online::lobby {
namespace {

using testing::OnlineRig;
using testing::painted;

// PanelRig::frame draws every panel here, so a widget stays in the same place from frame to frame
// and a centre read after one frame is still right for a click in the next.
const ui::Rect kPanel{{20, 20}, {320, 300}};

// Only the path and the seed vary. Tests that need two Setups with the same landscape file pass
// different seeds, because the seed is part of what the digest covers: seeds 1 and 2 on one path
// count as two pictures.
std::shared_ptr<network_lobby::NetworkSetup> setup_at(std::string path, std::uint32_t seed = 7) {
    auto s = std::make_shared<network_lobby::NetworkSetup>();
    s->landscape.path = std::move(path);
    s->sprite_archive.path = "Data/sprites.dat";
    s->seed = seed;
    return s;
}

// The numbers lie inside the steppers' ranges, so each can go one step up. The settings carry no
// game name, so the title is what the name row shows. A null setup stands for a joiner that has
// not received the host's Setup.
game_lobby::LobbyView view_of(std::shared_ptr<const network_lobby::NetworkSetup> setup, bool host) {
    game_lobby::LobbyView v;
    v.title = "Ada's game";
    v.snapshot.setup = std::move(setup);
    v.snapshot.is_host = host;
    v.snapshot.seats.resize(3);
    v.settings.teams_allowed = 4;
    v.settings.teams_per_player = 2;
    v.settings.victories_required = 3;
    return v;
}

// Draws one panel without the screen around it. The menu state in the OnlineRig lasts from frame
// to frame, while acts holds only what the latest frame appended.
struct PanelRig {
    OnlineRig r;
    std::vector<PanelAct> acts;
    ui::FrameOutput last;

    template <class Draw>
    ui::FrameOutput frame(double at, const game_lobby::LobbyView& view, Draw draw, std::vector<ui::Event> events = {}) {
        // Both clocks take the same value, so callers pass times that grow from call to call.
        r.rig.time = at;
        r.rig.animations.clock = at;
        // Without this a press from an earlier frame would still be in the list when a test checks
        // that nothing was asked.
        acts.clear();
        // The screen moves the focused field along once a frame.
        r.menu.online.previous_focused_field = std::exchange(r.menu.online.focused_field, std::nullopt);
        last = r.rig.run(
            [&](menu::MenuFrame& f) {
                // The view is built again for each frame, so a rig field changed between two
                // frames, such as data_folder, reaches the panel.
                OnlineShell v = r.view();
                draw(v, f, kPanel, view, acts);
            },
            std::move(events));
        return last;
    }
    ui::FrameOutput landscape(double at, const game_lobby::LobbyView& view, std::vector<ui::Event> events = {}) {
        return frame(at, view, landscape_panel, std::move(events));
    }
    ui::FrameOutput settings(double at, const game_lobby::LobbyView& view, std::vector<ui::Event> events = {}) {
        return frame(at, view, settings_panel, std::move(events));
    }
    // A reference to the state the panel itself reads and writes, so a test can also plant a
    // cached picture in it.
    menu::LandscapePreviewState& state() { return r.menu.online.landscape; }
    ui::Duration repaint() const { return last.viewport_outputs.at(0).repaint_delay; }
    // The shade goes into the red channel to tell one picture from another by eye; the tests
    // compare digests and texture handles, not pixels.
    std::shared_ptr<const ui::ColorImage> image(std::uint8_t shade) const {
        return std::make_shared<const ui::ColorImage>(ui::ImageSize{4, 2}, ui::Color32{shade, 0, 0, 255});
    }
    // The position comes from the frame before, so the panel has to have been drawn with this
    // widget once already. The click runs in one more frame, whose acts the caller then reads. A
    // missing widget ends only this helper, not the test that called it.
    void click(std::string_view key, double at, const game_lobby::LobbyView& view, bool landscape_panel_drawn) {
        const auto c = r.centre(key);
        ASSERT_TRUE(c.has_value()) << key;
        if (landscape_panel_drawn)
            landscape(at, view, menu::testing::click_at(*c));
        else
            settings(at, view, menu::testing::click_at(*c));
    }
};

TEST(LandscapePanel, CaptionFollowsWhereTheLandscapeComesFrom) {
    EXPECT_EQ(landscape_caption(nullptr), (LandscapeCaption{"Waiting for the host's Setup", std::nullopt}));
    // The standard file is recognised in upper or lower case, behind either kind of slash or none.
    // The caption then shows the path exactly as the Setup spells it.
    for (const std::string path : {"Data\\Maps\\LAND.DAT", "Data/Maps/Land.dat", "land.dat"})
        EXPECT_EQ(landscape_caption(setup_at(path).get()), (LandscapeCaption{"Current landscape", path})) << path;
    // The file name starts after the last slash of either kind, even when the path mixes them.
    EXPECT_EQ(landscape_caption(setup_at("Data/Maps\\Isle.lnd").get()), (LandscapeCaption{"Isle.lnd", std::nullopt}));
    // "island.dat" ends with "land.dat", so comparing endings instead of whole file names would
    // take it for the standard landscape.
    EXPECT_EQ(landscape_caption(setup_at("maps/island.dat").get()).title, "island.dat");
    // A terrain recipe outranks the path: without it this Setup would be captioned "Selected.lnd".
    // Theme and water are cut down to their last path part, so "Themes\Snow" reads "Snow theme".
    auto drawn = setup_at("UserTerrain/Selected.lnd");
    drawn->terrain_recipe.emplace();
    drawn->terrain_recipe->settings.theme = "Themes\\Snow";
    drawn->terrain_recipe->settings.water = "Water/Lava";
    EXPECT_EQ(landscape_caption(drawn.get()),
              (LandscapeCaption{"Terrain editor landscape", std::string("Snow theme · Lava water")}));
}

// The box takes the smaller of two heights: the picture's proportion at the given width, and the
// room left under the other rows. At u = 10 those rows take 34 for a joiner and 52 for the host,
// so 100 leaves 66 or 48.
TEST(LandscapePanel, BoxHeightLeavesTheHostRoomForItsLink) {
    const float u = 10.0f;
    // Short panel: the height left decides; the host's box is 1.8u shorter.
    EXPECT_FLOAT_EQ(landscape_box_height(300, 100, u, false), 66.0f);
    EXPECT_FLOAT_EQ(landscape_box_height(300, 100, u, true), 48.0f);
    // Tall panel: the picture's proportion decides for both.
    EXPECT_FLOAT_EQ(landscape_box_height(300, 400, u, false), 300.0f * 696.0f / 1920.0f);
    // At width 300 the picture needs 108.75. The host still has 400 - 52 = 348 left, so the link
    // costs the box nothing.
    EXPECT_FLOAT_EQ(landscape_box_height(300, 400, u, true), 300.0f * 696.0f / 1920.0f);
    // Never negative.
    EXPECT_FLOAT_EQ(landscape_box_height(300, 20, u, true), 0.0f);
}

// With no Setup there is no digest to build for, so neither a worker nor the building text may
// appear.
TEST(LandscapePanel, NoSetupShowsAnEmptyBoxWaiting) {
    PanelRig p;
    const auto out = p.landscape(1.0, view_of(nullptr, false));
    EXPECT_TRUE(painted(out, "Waiting for the host's Setup"));
    EXPECT_FALSE(painted(out, std::string(kBuildingLandscapeText)));
    EXPECT_TRUE(p.r.preview_jobs.empty());
}

// Follows one picture through its whole life: held back, started, awaited, cached, reused and
// replaced. The steps share one rig, so each count of jobs builds on the one before.
TEST(LandscapePanel, HostBuildsOncePerDigestAndCachesThePicture) {
    PanelRig p;
    const auto a = setup_at("Data/land.dat", 1);
    const auto view = view_of(a, true);
    // Without a data folder no worker starts, frame after frame.
    p.r.data_folder = false;
    p.landscape(1.0, view);
    p.landscape(1.1, view);
    EXPECT_TRUE(p.r.preview_jobs.empty());
    // A pending entry left behind here would hold back the worker that the frame at 1.2 has to
    // start.
    EXPECT_FALSE(p.state().pending);

    p.r.data_folder = true;
    auto out = p.landscape(1.2, view);
    ASSERT_EQ(p.r.preview_jobs.size(), 1u);
    // The job gets the Setup by value, so the comparison is of contents, not of pointers.
    EXPECT_EQ(p.r.preview_jobs[0].first, *a);
    EXPECT_TRUE(painted(out, std::string(kBuildingLandscapeText)));
    // Waiting: no second worker, a repaint 100 ms on.
    p.landscape(1.3, view);
    EXPECT_EQ(p.r.preview_jobs.size(), 1u);
    // The worker's answer arrives without any input event, so the panel has to ask for another
    // frame to look for it.
    EXPECT_EQ(p.repaint(), (ui::Duration{0, 100'000'000}));

    // Sending succeeds only while the panel still holds the receiving end, so this also proves
    // that the waiting frames kept it.
    ASSERT_TRUE(p.r.preview_jobs[0].second.send(p.image(10)));
    out = p.landscape(1.4, view);
    EXPECT_FALSE(painted(out, std::string(kBuildingLandscapeText)));
    ASSERT_TRUE(p.state().cache);
    EXPECT_EQ(p.state().cache->digest, *a->digest());
    EXPECT_FALSE(p.state().pending);
    // This second handle keeps the texture alive after the cache lets go of it, which makes the
    // count at the end of the test meaningful.
    const ui::TextureHandle first = p.state().cache->texture;
    // A hit: nothing new.
    p.landscape(1.5, view);
    EXPECT_EQ(p.r.preview_jobs.size(), 1u);
    // The same id shows that the cached texture was used again instead of being uploaded a second
    // time.
    EXPECT_EQ(p.state().cache->texture.id(), first.id());

    // A new Setup replaces the picture and releases the old texture.
    const auto b = setup_at("Data/land.dat", 2);
    p.landscape(1.6, view_of(b, true));
    ASSERT_EQ(p.r.preview_jobs.size(), 2u);
    ASSERT_TRUE(p.r.preview_jobs[1].second.send(p.image(20)));
    p.landscape(1.7, view_of(b, true));
    ASSERT_TRUE(p.state().cache);
    EXPECT_EQ(p.state().cache->digest, *b->digest());
    // Only the test's own handle is left. A count of 2 would mean that the panel still held the
    // replaced picture.
    EXPECT_EQ(first.use_count(), 1);
}

// The panel remembers the digest whose build failed. Without that memory a Setup that cannot be
// built would start a new worker in frame after frame.
TEST(LandscapePanel, AFailedBuildBlocksOnlyThatDigest) {
    PanelRig p;
    const auto a = setup_at("Data/land.dat", 1);
    // A picture of another Setup is planted first, so the later check for an empty cache shows
    // that the old picture was really removed.
    p.state().cache.emplace(menu::LandscapePreviewState::Cached{
        menu::SetupDigest{}, menu::upload_texture(p.r.rig.h.ctx, "x", *p.image(1), menu::kMenuImageOptions)});
    p.landscape(1.0, view_of(a, true));
    ASSERT_EQ(p.r.preview_jobs.size(), 1u);
    // A result carries either a picture or a text. The text marks the failure but is not painted;
    // the box keeps its building text.
    ASSERT_TRUE(p.r.preview_jobs[0].second.send(std::string("Missing Data/land.dat")));
    const auto out = p.landscape(1.1, view_of(a, true));
    EXPECT_TRUE(painted(out, std::string(kBuildingLandscapeText)));
    EXPECT_FALSE(painted(out, "Missing Data/land.dat"));
    EXPECT_FALSE(p.state().cache);
    EXPECT_EQ(p.state().failed, *a->digest());
    p.landscape(1.2, view_of(a, true));
    EXPECT_EQ(p.r.preview_jobs.size(), 1u);

    // A worker that ends without a word fails the same way.
    const auto b = setup_at("Data/land.dat", 2);
    p.landscape(1.3, view_of(b, true));
    ASSERT_EQ(p.r.preview_jobs.size(), 2u);
    // Removing the entry destroys its sender unanswered and also shortens the list to one. The
    // counts below start from that one.
    p.r.preview_jobs.pop_back();  // the sender goes
    p.landscape(1.4, view_of(b, true));
    EXPECT_EQ(p.state().failed, *b->digest());
    p.landscape(1.5, view_of(b, true));
    EXPECT_EQ(p.r.preview_jobs.size(), 1u);
    // Back to a: still blocked, while another Setup builds again.
    p.landscape(1.6, view_of(a, true));
    // Only one failed digest is kept, and b's failure took the place of a's. So a is built again
    // here, and the count goes from 1 to 2.
    EXPECT_EQ(p.r.preview_jobs.size(), 2u);
}

// One worker runs at a time, and a change of Setup does not interrupt it. The pending entry keeps
// the digest it was started for, which is how a late result is known to be stale.
TEST(LandscapePanel, ASetupChangeWaitsForTheRunningWorkerAndDropsItsResult) {
    PanelRig p;
    const auto a = setup_at("Data/land.dat", 1);
    const auto b = setup_at("Data/land.dat", 2);
    p.landscape(1.0, view_of(a, true));
    ASSERT_EQ(p.r.preview_jobs.size(), 1u);
    // b arrives while a's worker runs: no second worker yet.
    p.landscape(1.1, view_of(b, true));
    p.landscape(1.2, view_of(b, true));
    EXPECT_EQ(p.r.preview_jobs.size(), 1u);
    // Still a's digest although b is on screen. If it followed the view, a's picture would be
    // cached as b's.
    EXPECT_EQ(p.state().pending->digest, *a->digest());
    // a's late picture is dropped and b's one worker starts.
    ASSERT_TRUE(p.r.preview_jobs[0].second.send(p.image(5)));
    // One frame does both steps in this order: it takes a's result, which frees the slot, and then
    // starts b's worker. The cache stays empty because the picture belongs to another digest.
    const auto out = p.landscape(1.3, view_of(b, true));
    EXPECT_FALSE(p.state().cache);
    ASSERT_EQ(p.r.preview_jobs.size(), 2u);
    EXPECT_EQ(p.r.preview_jobs[1].first, *b);
    EXPECT_EQ(p.state().pending->digest, *b->digest());
    EXPECT_TRUE(painted(out, std::string(kBuildingLandscapeText)));
}

TEST(LandscapePanel, LeavingTheLobbyDropsTheWorkersResult) {
    PanelRig p;
    p.landscape(1.0, view_of(setup_at("Data/land.dat"), true));
    ASSERT_EQ(p.r.preview_jobs.size(), 1u);
    p.r.searched = true;
    // This draws the whole screen instead of the panel, as the clean-up has to happen in a frame
    // where the Landscape panel is not drawn at all.
    p.r.frame(1.1);  // the browser: no session any more
    EXPECT_FALSE(p.state().pending);
    // The receiver went with the pending entry, so the worker's send reports that nobody is
    // listening.
    EXPECT_FALSE(p.r.preview_jobs[0].second.send(p.image(1)));
}

TEST(LandscapePanel, AJoinerTakesTheReceivedPreviewOnlyForItsDigest) {
    PanelRig p;
    const auto a = setup_at("Data/land.dat", 1);
    // Seed 9 gives the received picture a digest that differs from the one on screen.
    p.r.received = std::pair{*setup_at("Data/land.dat", 9)->digest(), *p.image(3)};
    auto out = p.landscape(1.0, view_of(a, false));
    EXPECT_TRUE(painted(out, std::string(kBuildingLandscapeText)));
    EXPECT_FALSE(p.state().cache);
    // The rig has a data folder by default, so it is being a joiner that keeps the worker from
    // starting.
    EXPECT_TRUE(p.r.preview_jobs.empty());
    p.r.received = std::pair{*a->digest(), *p.image(3)};
    out = p.landscape(1.1, view_of(a, false));
    EXPECT_FALSE(painted(out, std::string(kBuildingLandscapeText)));
    ASSERT_TRUE(p.state().cache);
    EXPECT_EQ(p.state().cache->digest, *a->digest());
    EXPECT_TRUE(p.r.preview_jobs.empty());
}

TEST(LandscapePanel, OnlyTheHostGetsTheLinkToPlaySetup) {
    PanelRig p;
    auto view = view_of(setup_at("Data/land.dat"), false);
    p.landscape(1.0, view);
    // The link is not merely disabled for a joiner: no widget with this key is registered at all.
    EXPECT_FALSE(p.r.centre("online-lobby-edit-setup"));
    view.snapshot.is_host = true;
    const auto out = p.landscape(1.1, view);
    EXPECT_TRUE(painted(out, "Change in Play setup ›"));
    p.click("online-lobby-edit-setup", 1.2, view, true);
    ASSERT_EQ(p.acts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<OpenPlaySetup>(p.acts[0]));
}

// A settings panel's EditSettings of this frame, if any.
const EditSettings* edit_of(const std::vector<PanelAct>& acts) {
    // Gives the first edit of the frame. The pointer leads into acts, so it is good only until the
    // next frame clears that list.
    for (const PanelAct& a : acts)
        if (const auto* e = std::get_if<EditSettings>(&a)) return e;
    return nullptr;
}

// A click on the middle of a stepper goes one up. The upper limits are 6 teams, 5 per player and 9
// victories; a step past one appends no edit and plays the refusal cue.
TEST(SettingsPanel, SteppersClampAndRefuseAtTheirLimits) {
    struct Case {
        std::string_view key;
        std::uint8_t start;
        std::optional<std::uint8_t> stepped;  // after one step up; none: stays, cue 6
    };
    const std::vector<Case> cases = {
        {"online-setting-allowed", 5, 6},    {"online-setting-allowed", 6, std::nullopt},
        {"online-setting-per-player", 4, 5}, {"online-setting-per-player", 5, std::nullopt},
        {"online-setting-victories", 8, 9},  {"online-setting-victories", 9, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps the focus and cues of one from counting in the next.
        PanelRig p;
        auto view = view_of(setup_at("Data/land.dat"), true);
        view.settings.teams_allowed = c.key == "online-setting-allowed" ? c.start : 4;
        view.settings.teams_per_player = c.key == "online-setting-per-player" ? c.start : 2;
        view.settings.victories_required = c.key == "online-setting-victories" ? c.start : 3;
        p.settings(1.0, view);
        p.click(c.key, 1.1, view, false);
        const EditSettings* e = edit_of(p.acts);
        if (!c.stepped) {
            EXPECT_EQ(e, nullptr) << c.key << " " << int(c.start);
            EXPECT_TRUE(p.r.cue(kCueRefusal)) << c.key;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.key;
        const std::uint8_t got = c.key == "online-setting-allowed"      ? e->draft.teams_allowed
                                 : c.key == "online-setting-per-player" ? e->draft.teams_per_player
                                                                        : e->draft.victories_required;
        EXPECT_EQ(got, *c.stepped) << c.key;
        EXPECT_FALSE(p.r.cue(kCueRefusal));
    }
    // Stepping down at the floor: focused, then the left key.
    PanelRig p;
    auto view = view_of(setup_at("Data/land.dat"), true);
    view.settings.teams_allowed = 2;
    p.settings(1.0, view);
    // This click asks for 3, but nothing applies the edit, so the view still says 2 when the left
    // key arrives.
    p.click("online-setting-allowed", 1.1, view, false);
    p.r.rig.direction = -1;  // the left key of the menu's navigation
    p.settings(1.2, view);
    p.r.rig.direction = 0;
    EXPECT_EQ(edit_of(p.acts), nullptr);
    EXPECT_TRUE(p.r.cue(kCueRefusal));
}

TEST(SettingsPanel, AFixedSeriesLabelsAndLocksTheVictories) {
    PanelRig p;
    auto view = view_of(setup_at("Data/land.dat"), true);
    view.series_fixed = 1;
    const auto out = p.settings(1.0, view);
    EXPECT_TRUE(painted(out, std::string(kFixedVictoriesLabel)));
    p.click("online-setting-victories", 1.1, view, false);
    // The value is 3, well below the limit of 9, so it is the fixed series alone that stops the
    // step.
    EXPECT_EQ(edit_of(p.acts), nullptr);
}

TEST(SettingsPanel, FieldsFollowTheRoomUntilEditedAndKeepTheDraft) {
    PanelRig p;
    auto view = view_of(setup_at("Data/land.dat"), true);
    view.settings.game_name = "Dune";
    view.settings.password = "pw";
    p.settings(1.0, view);
    EXPECT_EQ(p.r.menu.online.setting_name, "Dune");
    EXPECT_EQ(p.r.menu.online.setting_password, "pw");
    // Filling the fields from the room is not an edit and must not start a draft.
    EXPECT_TRUE(p.acts.empty());
    // The room's name changes: the field follows.
    view.settings.game_name.reset();
    p.settings(1.1, view);
    // With no name of its own in the settings, the room goes by the view's title.
    EXPECT_EQ(p.r.menu.online.setting_name, "Ada's game");

    // Typing the same name appends nothing; one more letter makes a draft.
    p.click("online-setting-name", 1.2, view, false);
    // The field is set one letter short, so typing "e" restores the room's name and "s" after it
    // makes the first real difference.
    p.r.menu.online.setting_name = "Ada's gam";
    p.settings(1.3, view, {ui::Event{ui::Event::Text{"e"}}});
    EXPECT_EQ(edit_of(p.acts), nullptr);
    p.settings(1.4, view, {ui::Event{ui::Event::Text{"s"}}});
    const EditSettings* e = edit_of(p.acts);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->draft.game_name, "Ada's games");
    // A draft is a full set of settings, not just the changed field, so the untouched values have
    // to travel with it.
    EXPECT_EQ(e->draft.teams_allowed, 4);
    EXPECT_EQ(e->draft.password, "pw");

    // With a draft the typed text stays without focus.
    view.settings_draft = true;
    view.settings.game_name = "Ada's games";
    p.r.menu.online.setting_name = "Ada's gamesX";
    p.settings(1.5, view);
    p.settings(1.6, view);
    EXPECT_EQ(p.r.menu.online.setting_name, "Ada's gamesX");
    // Without it (Cancel changes) and without focus the room's values come back.
    p.click("online-setting-password", 1.65, view, false);
    view.settings_draft = false;
    view.settings.game_name = "Dune";
    // A field focused in one frame still counts as the previous one in the next, so a second frame
    // runs before the refill is checked.
    p.settings(1.7, view);
    p.settings(1.8, view);
    EXPECT_EQ(p.r.menu.online.setting_name, "Dune");
}

TEST(SettingsPanel, ReadOnlyRowsWaitForTheRoomsSettings) {
    PanelRig p;
    auto setup = setup_at("Data/land.dat");
    // The first two teams differ, 4 against 8, so the row reads "Mixed" instead of one number.
    setup->options.revivo_per_team = {4, 8, 0, 0, 0, 0};
    // The bytes set below are the ones the rows show: 5 as "5 min", 45 as "45 s" and 100 as a bare
    // number.
    std::vector<std::uint8_t> opt(131, 0);
    std::copy_n("OPTFILE", 7, opt.begin());
    opt[7] = 5;    // round minutes
    opt[11] = 45;  // turn seconds
    opt[119] = 100;
    setup->option_scheme = opt;
    auto view = view_of(setup, false);
    view.door = game_lobby::kDoorUnknown;
    auto out = p.settings(1.0, view);
    EXPECT_TRUE(painted(out, "Ada's game"));
    EXPECT_TRUE(painted(out, "Mixed"));
    EXPECT_TRUE(painted(out, "45 s"));
    EXPECT_TRUE(painted(out, "5 min"));
    EXPECT_TRUE(painted(out, "100"));
    // While the room's settings are unknown the password row says neither word, so that a joiner
    // is not told something the host never announced.
    EXPECT_FALSE(painted(out, "On"));
    EXPECT_FALSE(painted(out, "Off"));
    view.door = 0;
    view.announced_teams_per_player = 2;
    // Differs from the 3 in the view's own settings, so a painted "7" can only come from the
    // announced value.
    view.announced_victories_required = 7;
    view.announced_password = true;
    out = p.settings(1.1, view);
    EXPECT_TRUE(painted(out, "On"));
    EXPECT_TRUE(painted(out, "7"));
    EXPECT_TRUE(painted(out, "2"));
    // A joiner's name row is plain text, with no field to focus or type in.
    EXPECT_FALSE(p.r.centre("online-setting-name"));
    // Joined through a listing: its name.
    p.r.listings.push_back(testing::listed_game("g1", "Sunday duel"));
    p.r.menu.online.chosen_listing = "g1";
    // The listing's name now stands where the view's title "Ada's game" was painted before.
    EXPECT_TRUE(painted(p.settings(1.2, view), "Sunday duel"));
}

TEST(SettingsPanel, SchemeNamesAndTheirRowsLeadToPlaySetup) {
    PanelRig p;
    // The weapon scheme keeps the rig's default name, so "Quick" can only belong to the options
    // row.
    p.r.option_scheme_name = "Quick";
    const auto view = view_of(setup_at("Data/land.dat"), true);
    const auto out = p.settings(1.0, view);
    EXPECT_TRUE(painted(out, "Quick ›"));
    p.click("online-setting-options", 1.1, view, false);
    ASSERT_EQ(p.acts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<OpenPlaySetup>(p.acts[0]));
    EXPECT_TRUE(p.r.cue(kCueBack));
}

}  // namespace
}  // namespace kx::client::online::lobby
