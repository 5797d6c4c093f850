// The unapplied-changes rule and the joiner's cached host Setup.
#include "kx/client/game_lobby/terrain_offer.hpp"

#include <gtest/gtest.h>

#include "kx/client/game_lobby/host_setup_view.hpp"
#include "kx/client/network_lobby/setup.hpp"

namespace kx::client::game_lobby {
namespace {

// Checks when a host's lobby has changes it has not applied, and how a joiner's cache follows the
// host's announcements. The first half compares TerrainOffer values field by field, decides when a
// document identity may be kept, and feeds offers and room drafts to unapplied_changes. The second
// half drives refresh_host_setup_view through a series of announcements on one cache, so every
// step there depends on the state the previous one left.
TerrainOffer sample_offer() {
    TerrainOffer o;
    o.setup_values = {1, std::nullopt, 3};
    o.entries = {{std::nullopt, 4}, {5, 6}};
    o.seed = 77;
    o.texts = {"Options", "Weapons"};
    o.game_record = std::vector<std::uint8_t>(3284, 1);
    o.document = DocumentIdentity{};
    return o;
}

TEST(TerrainOffer, EveryFieldCounts) {
    const TerrainOffer base = sample_offer();
    // Nine copies, each altered in one place below, so a field left out of the comparison would
    // make its copy equal to the base.
    std::vector<TerrainOffer> changed(9, base);
    changed[0].setup_values[1] = 0;  // absent against present
    // The first half of this pair was absent, so the change is from no value to 4.
    changed[1].entries[0].first = 4;
    changed[2].entries.pop_back();
    changed[3].seed.reset();
    changed[4].texts[1] = "Weapons2";
    changed[5].game_record->back() = 2;
    changed[6].document->back() = 1;
    changed[7].document.reset();
    changed[8].terrain_choices[8] = 1;
    // Two offers built separately are equal, so the comparison goes by value, through the record
    // and the texts.
    EXPECT_EQ(sample_offer(), base);
    for (const auto& c : changed) EXPECT_NE(c, base);
}

TEST(TerrainOffer, DocumentIdentityNeedsTheSameFile) {
    const DocumentIdentity id{7};
    using P = std::filesystem::path;
    // Paths compare element by element, so the doubled separator still names the same file and the
    // identity is kept.
    EXPECT_EQ(offer_document_identity(id, P("UserTerrain/a.lnd"), P("UserTerrain//a.lnd")), id);
    EXPECT_EQ(offer_document_identity(id, std::nullopt, std::nullopt), id);
    EXPECT_EQ(offer_document_identity(id, P("UserTerrain/a.lnd"), P("UserTerrain/b.lnd")), std::nullopt);
    // A path on one side only counts as a different file, in either direction; two absent paths
    // count as the same.
    EXPECT_EQ(offer_document_identity(id, P("UserTerrain/a.lnd"), std::nullopt), std::nullopt);
    EXPECT_EQ(offer_document_identity(id, std::nullopt, P("UserTerrain/a.lnd")), std::nullopt);
    EXPECT_EQ(offer_document_identity(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

TEST(TerrainOffer, UnappliedChanges) {
    const RoomSettings current{.password = "pw", .game_name = "Cup", .teams_allowed = 4};
    const TerrainOffer offer = sample_offer();
    EXPECT_FALSE(unapplied_changes(SessionPhase::Lobby, true, std::nullopt, current, offer, offer));
    // Without an earlier offer to compare with, the present one counts as unapplied.
    EXPECT_TRUE(unapplied_changes(SessionPhase::Lobby, true, std::nullopt, current, std::nullopt, offer));
    auto edited = offer;
    edited.seed = 78;
    EXPECT_TRUE(unapplied_changes(SessionPhase::Lobby, true, std::nullopt, current, offer, edited));
    // Outside the Lobby phase, or with the second argument false, nothing is reported, even though
    // no earlier offer exists.
    EXPECT_FALSE(unapplied_changes(SessionPhase::Starting, true, std::nullopt, current, std::nullopt, edited));
    EXPECT_FALSE(unapplied_changes(SessionPhase::Lobby, false, std::nullopt, current, std::nullopt, edited));

    // Each draft departs from the current settings in one field, including a password or name that
    // is removed rather than changed.
    std::vector<RoomSettings> drafts(6, current);
    drafts[0].password.reset();
    drafts[1].password = "pw2";
    drafts[2].game_name.reset();
    drafts[3].teams_allowed = 5;
    drafts[4].teams_per_player = 2;
    drafts[5].victories_required = 3;
    // A draft that equals the current settings is no change: having a draft open is not enough.
    EXPECT_FALSE(unapplied_changes(SessionPhase::Lobby, true, current, current, offer, offer));
    for (const auto& d : drafts) {
        EXPECT_TRUE(unapplied_changes(SessionPhase::Lobby, true, d, current, offer, offer));
        EXPECT_FALSE(unapplied_changes(SessionPhase::Starting, true, d, current, offer, offer));
    }
}

// Each call makes a new object, so two setups with the same seed are equal in content but not in
// address.
std::shared_ptr<const network_lobby::NetworkSetup> setup_with_seed(std::uint32_t seed) {
    network_lobby::NetworkSetup s;
    s.seed = seed;
    return std::make_shared<const network_lobby::NetworkSetup>(s);
}

TEST(HostSetupView, KeepsThePreviewOfAnUnchangedSetup) {
    HostSetupViewCache cache;
    const auto preview = std::make_shared<const int>(1);
    HostAnnouncement first{.settings = {.door_open = true}, .setup = setup_with_seed(1)};
    refresh_host_setup_view(cache, SessionPhase::Lobby, false, first);
    EXPECT_EQ(cache.setup, first.setup);
    // A first announcement has nothing before it, so neither previous value is filled.
    EXPECT_FALSE(cache.previous_setup);
    EXPECT_FALSE(cache.previous_settings);
    cache.preview_image = preview;

    // The same Setup again, as a fresh copy: the preview stays.
    HostAnnouncement again = first;
    again.setup = setup_with_seed(1);
    // The setups are compared by content: a new pointer to an equal setup neither restarts the
    // preview nor counts as a previous setup.
    refresh_host_setup_view(cache, SessionPhase::Lobby, false, again);
    EXPECT_EQ(cache.preview_image, preview);
    EXPECT_FALSE(cache.previous_setup);

    // A room setting alone moves only the settings.
    again.settings.door_open = false;
    refresh_host_setup_view(cache, SessionPhase::Lobby, false, again);
    EXPECT_EQ(cache.preview_image, preview);
    // The replaced settings move to previous_settings, which now holds the open door while the
    // current settings hold the closed one.
    EXPECT_EQ(cache.previous_settings, (PreviousRoomSettings{.door_open = true}));
    EXPECT_FALSE(cache.settings->door_open);

    // A new Setup: the first becomes the previous one, the preview restarts.
    cache.preview_job = true;
    // The settings are carried over unchanged, so the setup with seed 2 is the only difference the
    // cache sees.
    HostAnnouncement second{.settings = again.settings, .setup = setup_with_seed(2)};
    refresh_host_setup_view(cache, SessionPhase::Lobby, false, second);
    EXPECT_EQ(cache.setup, second.setup);
    EXPECT_EQ(cache.previous_setup->seed, 1u);
    EXPECT_FALSE(cache.preview_image);
    EXPECT_FALSE(cache.preview_job);

    // The host and the match phase leave it alone; no announcement empties it.
    refresh_host_setup_view(cache, SessionPhase::Lobby, true, std::nullopt);
    refresh_host_setup_view(cache, SessionPhase::Match, false, std::nullopt);
    EXPECT_TRUE(cache.setup);
    // The Starting phase is still followed for a joiner, so a missing announcement clears both the
    // current and the previous values.
    refresh_host_setup_view(cache, SessionPhase::Starting, false, std::nullopt);
    EXPECT_FALSE(cache.setup || cache.previous_setup || cache.settings || cache.previous_settings);
}

}  // namespace
}  // namespace kx::client::game_lobby
