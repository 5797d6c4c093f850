/*
 * Checks how sprites get into a PreparedMatchResources and what is answered from it afterwards.
 * The builders at the top make archive bytes in memory, so a test decides which members exist,
 * which are corrupt and which sprite profile they fit. The readers then fill `sprites` with what
 * was requested and `companions` with the pose variants that came along. Later lookups such as
 * `pose` and `pose_sprite_kind` depend on that state, so several tests call a reader repeatedly on
 * one object to see what is kept, skipped or read again. Failures are compared by their text,
 * often only its start, because a decoder's own reason follows.
 */
#include "kx/client/hotseat_match/resources/match_sprites.hpp"

#include <gtest/gtest.h>

#include "kx/assets/asset_error.hpp"
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using formats::SpriteProfile;

// Frames of 4 × 2 pixels (theme sprites refuse frames narrower than 4).
std::vector<testkit::SpriteFramePixels> frames(std::size_t count) {
    // Eight palette indexes fill the 4 × 2 pixels exactly. A count of zero gives an empty list,
    // which is how a later test gets a readable sprite without frames.
    return std::vector<testkit::SpriteFramePixels>(count, {0, 0, 4, 2, {1, 2, 3, 1, 0, 4, 5, 6}});
}

// A packed match sprite (profile 0, or 1 with a 16-colour palette).
std::vector<std::uint8_t> match_sprite(std::size_t count = 1, std::uint16_t flags = 0, std::uint32_t word = 0,
                                       std::uint16_t palette = 80) {
    // The header fields are set after the builder has run, so flags and header word can vary while
    // the pixels stay the same. `pose` hands the word back unchanged and derives loop and steps
    // from the flags.
    auto spec = testkit::packed_sprite(frames(count), 1, palette);
    spec.flags = flags;
    spec.header_word = word;
    return testkit::write_sprite(spec);
}

// An unpacked theme sprite: profile 4 with 32 colours, profile 3 with 80.
std::vector<std::uint8_t> theme_sprite(std::uint16_t palette = 32) {
    return testkit::write_sprite(testkit::ordinary_theme_sprite(frames(2), palette));
}

// Its envelope reads under profile 4, but its frame lies outside the blob.
std::vector<std::uint8_t> broken_theme_sprite() {
    auto spec = testkit::ordinary_theme_sprite(frames(1), 32);
    spec.frames[0].location = 4000;
    return testkit::write_sprite(spec);
}

// The directory parsed from these bytes borrows them, so callers keep the vector in a named local
// that lives as long as the directory.
std::vector<std::uint8_t> sprite_archive(std::vector<testkit::DirMember> members) {
    return testkit::write_dir(members);
}

// Keeps the order of the list, so comparing the result checks the order of reading as well as
// which sprites are there.
std::vector<std::uint32_t> ids(const std::vector<PreparedSprite>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

// Spot checks instead of a full walk. Several ids may share one file: 28, 46 and 47 all answer
// wflydn.spr, so a name does not identify a pose.
TEST(SpriteCatalogue, NamesVariantsAndClasses) {
    EXPECT_EQ(sprite_catalogue_size(), 589u);
    const std::pair<std::uint32_t, std::string_view> named[] = {
        {3, "clouds.spr"},    {16, "wdied.spr"},    {18, "wfly1.spr"},    {28, "wflydn.spr"},   {46, "wflydn.spr"},
        {47, "wflydn.spr"},   {37, "wwalk.spr"},    {277, "wsurlk2.spr"}, {279, "wsurlk2.spr"}, {440, "wtwangd.spr"},
        {446, "wcrate1.spr"}, {512, "carpet2.spr"}, {603, "blob.spr"},    {658, "uzicase.spr"}, {665, "skdsmoke.spr"},
    };
    for (const auto& [id, name] : named) EXPECT_EQ(sprite_catalogue_name(id), name) << id;
    // An id without a catalogue name can still be a usable pose: 17 and 513 have class 2 further
    // down, and their sprites are found through the file name carried by the request.
    for (std::uint32_t id : {0u, 2u, 6u, 8u, 17u, 441u, 445u, 468u, 513u, 574u, 659u, 660u, 666u, 100000u})
        EXPECT_FALSE(sprite_catalogue_name(id).has_value()) << id;

    const std::pair<std::uint32_t, std::size_t> variants[] = {{14, 2},  {15, 0},  {24, 2},  {31, 2},
                                                              {34, 2},  {43, 2},  {46, 0},  {113, 0},
                                                              {115, 2}, {120, 2}, {438, 2}, {441, 0}};
    for (const auto& [id, count] : variants) EXPECT_EQ(pose_variants(id).count, count) << id;
    // In these two the variants are the next two ids, 37 giving 38 and 39. These are the ids
    // read_match_sprites looks up as companions.
    EXPECT_EQ(pose_variants(37).ids, (std::array<std::uint32_t, 2>{38, 39}));
    EXPECT_EQ(pose_variants(115).ids, (std::array<std::uint32_t, 2>{116, 117}));

    // The class serves as the profile number when nothing better is known: 0 is Packed80 and 2 is
    // ThemePacked32. The two classes interleave, for instance 571 and 573 are class 2 while 572
    // between them is class 0, so a range test on the id would not do.
    for (std::uint32_t id : {17u, 513u, 532u, 547u, 549u, 552u, 554u, 555u, 557u, 561u, 563u, 565u, 571u, 573u, 574u})
        EXPECT_EQ(pose_sprite_class(id), 2u) << id;
    for (std::uint32_t id : {16u, 18u, 531u, 548u, 553u, 556u, 562u, 564u, 572u, 575u, 666u})
        EXPECT_EQ(pose_sprite_class(id), 0u) << id;
}

// Packing and palette size together select the profile: the same packed frame answers Packed80
// with 80 colours and ThemePacked32 with 32. The order matters for failures, since it settles
// whose error text is returned.
TEST(SpriteProfiles, ThemeSpritesTryProfilesInOrder) {
    EXPECT_EQ(decode_theme_sprite(theme_sprite(32)), SpriteProfile::ThemeUnpacked32);
    EXPECT_EQ(decode_theme_sprite(match_sprite()), SpriteProfile::Packed80);
    EXPECT_EQ(decode_theme_sprite(match_sprite(1, 0, 0, 32)), SpriteProfile::ThemePacked32);
    EXPECT_EQ(decode_theme_sprite(theme_sprite(80)), SpriteProfile::ThemeUnpacked80);
    // A profile-4 envelope decides: its failed check is the answer, profile 0 is not tried.
    const auto broken = decode_theme_sprite(broken_theme_sprite());
    // Has to stop the test when a value came back, because error() may only be called on a failed
    // result.
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("invalid or unsupported ordinary theme SPR: ")) << broken.error();
    // Nothing fits: the profile-3 check's text.
    EXPECT_TRUE(decode_theme_sprite(std::vector<std::uint8_t>(20, 0))
                    .error()
                    .starts_with("invalid or unsupported ordinary theme SPR: "));
}

// For the blob pose the companions are consulted, and Packed16 is answered only while the stored
// bytes read under profile 1. Otherwise the answer falls back to the class of the pose.
TEST(SpriteProfiles, BlobAndBubbleProfiles) {
    PreparedMatchResources r;
    EXPECT_EQ(pose_sprite_kind(r, kBlobPose), SpriteProfile::Packed80);  // not prepared: its class
    r.companions.push_back({kBlobPose, match_sprite(1, 0, 0, 16)});
    EXPECT_EQ(pose_sprite_kind(r, kBlobPose), SpriteProfile::Packed16);
    r.companions[0].bytes.push_back(0);  // trailing byte: no longer profile 1
    EXPECT_EQ(pose_sprite_kind(r, kBlobPose), SpriteProfile::Packed80);

    EXPECT_EQ(pose_sprite_kind(r, 667), SpriteProfile::Packed80);
    // Pose 667 takes its answer from a slot of bubble_profiles, which holds a profile number:
    // untouched it gives Packed80, and 4 gives ThemeUnpacked32.
    r.bubble_profiles[1] = 4;
    EXPECT_EQ(pose_sprite_kind(r, 667), SpriteProfile::ThemeUnpacked32);
    // A prepared theme sprite answers its detected profile, an unreadable one 2.
    r.sprites.push_back({17, theme_sprite(32)});
    // Twenty zero bytes fit no profile, so the class of pose 513 has to supply the answer below.
    r.sprites.push_back({513, std::vector<std::uint8_t>(20, 0)});
    EXPECT_EQ(pose_sprite_kind(r, 17), SpriteProfile::ThemeUnpacked32);
    EXPECT_EQ(pose_sprite_kind(r, 513), SpriteProfile::ThemePacked32);
}

// One request brings in files it does not name: for pose 37 the reader also looks for the files of
// variants 38 and 39. A requested sprite must exist, while a companion may be absent without
// failing the read.
TEST(MatchSprites, RequestsBringTheirCompanions) {
    // Five frames with flags 2 lead to the 9 steps expected below. wjump.spr is present but not
    // requested, and must not turn up in either list.
    const auto dir_bytes = sprite_archive({{"data\\spr\\wwalk.spr", match_sprite(5, 2, 0x1234)},
                                           {"data\\spr\\wwalku.spr", match_sprite()},
                                           {"data\\spr\\wjump.spr", match_sprite()}});
    const auto dir = formats::Directory::parse(dir_bytes);
    ASSERT_TRUE(dir.has_value());
    PreparedMatchResources r;
    // The same id twice is read once; the missing "wwalkd.spr" is skipped.
    const SpriteRequest walk[] = {{37, "DATA\\SPR\\WWALK.SPR"}, {37, "data\\spr\\wwalk.spr"}};
    // The first request is in upper case and the member in lower case, so this also shows that
    // member names are matched without regard to case.
    ASSERT_TRUE(read_match_sprites(r, *dir, walk).has_value());
    EXPECT_EQ(ids(r.sprites), std::vector<std::uint32_t>{37});
    EXPECT_EQ(ids(r.companions), std::vector<std::uint32_t>{38});

    // The second argument comes back untouched as the first field, followed by the id, the header
    // word, the loop value and the steps. Flag 2 with five frames gives 2 × 5 - 1 = 9 steps.
    EXPECT_EQ(r.pose(37, 7), (PreparedPose{7, 37, 0x1234, 0, 9}));
    // The id is printed in hexadecimal, 38 being 0x26.
    EXPECT_EQ(r.pose(38, 0).error(), "Match sprite 0x26 is unavailable.");  // companions are not searched

    // A companion requested later is read again, into the sprites.
    const SpriteRequest walk_up[] = {{38, "data\\spr\\wwalku.spr"}};
    ASSERT_TRUE(read_match_sprites(r, *dir, walk_up).has_value());
    EXPECT_EQ(ids(r.sprites), (std::vector<std::uint32_t>{37, 38}));
    // The companion copy stays where it was, so 38 is now in both lists, and the one in `sprites`
    // is what lets `pose` answer.
    EXPECT_EQ(ids(r.companions), std::vector<std::uint32_t>{38});
    EXPECT_TRUE(r.pose(38, 0).has_value());
}

// Two kinds of failure leave different states behind. When a requested sprite fails, nothing from
// the call is stored, not even the requests before it. Companions are handled after the requested
// sprites have been stored, so a failing companion leaves those in place.
TEST(MatchSprites, FailuresKeepWhatTheyMust) {
    const auto good = match_sprite();
    const auto corrupt = match_sprite(1, 0, 0, 16);  // a 16-colour palette does not read under profile 0
    // The members cover one failure each: wroll.spr does not decode, wfly1.spr has no frames,
    // wdrown.spr fails the theme check, and wfly2.spr is left out altogether.
    const auto dir_bytes = sprite_archive({{"data\\spr\\wjump.spr", good},
                                           {"data\\spr\\wroll.spr", corrupt},
                                           {"data\\spr\\wfly1.spr", match_sprite(0)},
                                           {"data\\spr\\wwalk.spr", good},
                                           {"data\\spr\\wwalku.spr", good},
                                           {"data\\spr\\wwalkd.spr", corrupt},
                                           {"wdrown.spr", broken_theme_sprite()}});
    const auto dir = formats::Directory::parse(dir_bytes);
    ASSERT_TRUE(dir.has_value());
    const struct {
        SpriteRequest second;
        std::string_view text;
    } cases[] = {
        {{19, "data\\spr\\wfly2.spr"}, "The sprite archive is missing data\\spr\\wfly2.spr."},
        {{23, "data\\spr\\wroll.spr"},
         "Selected weapon resource 0x17 (data\\spr\\wroll.spr): invalid or unsupported SPR envelope: "},
        {{18, "data\\spr\\wfly1.spr"}, "The selected weapon sprite data\\spr\\wfly1.spr has no frames."},
        {{17, "wdrown.spr"}, "Selected weapon resource 0x11 (wdrown.spr): invalid or unsupported ordinary theme SPR: "},
    };
    for (const auto& c : cases) {
        PreparedMatchResources r;
        // Pose 24 comes first and reads well, so empty lists afterwards show that nothing is
        // stored until every request has passed. The messages give the ids in hexadecimal: 23 is
        // 0x17 and 17 is 0x11. Pose 17 is checked as a theme sprite, hence its different wording.
        const SpriteRequest requests[] = {{24, "data\\spr\\wjump.spr"}, c.second};
        const auto result = read_match_sprites(r, *dir, requests);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_TRUE(result.error().starts_with(c.text)) << result.error();
        EXPECT_TRUE(r.sprites.empty());
        EXPECT_TRUE(r.companions.empty());
    }
    // A corrupt companion fails and keeps the requested sprite; its good
    // sibling read in the same call is dropped with it.
    PreparedMatchResources r;
    const SpriteRequest walk[] = {{37, "data\\spr\\wwalk.spr"}};
    const auto result = read_match_sprites(r, *dir, walk);
    ASSERT_FALSE(result.has_value());
    // 0x27 is 39, the second variant of pose 37. A companion is reported as "Match sprite" where a
    // requested one is a "Selected weapon resource", which tells the two apart in a message.
    EXPECT_TRUE(
        result.error().starts_with("Match sprite 0x27 (data\\spr\\wwalkd.spr): invalid or unsupported SPR "
                                   "envelope: "))
        << result.error();
    EXPECT_EQ(ids(r.sprites), std::vector<std::uint32_t>{37});
    EXPECT_TRUE(r.companions.empty());
}

TEST(MatchSprites, TheSpriteTotalIsBoundedInclusively) {
    const auto sprite = match_sprite();
    // wroll.spr is a single byte and no sprite at all, chosen so that the order of the size check
    // and the decoding becomes visible.
    const auto dir_bytes = sprite_archive({{"data\\spr\\wjump.spr", sprite}, {"data\\spr\\wroll.spr", {1}}});
    const auto dir = formats::Directory::parse(dir_bytes);
    ASSERT_TRUE(dir.has_value());
    PreparedMatchResources r;
    // Filler under an unrelated id brings the total to the limit less one sprite, so wjump.spr
    // lands exactly on kMatchSpritesMaxBytes and is accepted. The filler is all zeros, which does
    // no harm because the reader does not decode what is already stored.
    r.sprites.push_back({3, std::vector<std::uint8_t>(kMatchSpritesMaxBytes - sprite.size())});
    const SpriteRequest jump[] = {{24, "data\\spr\\wjump.spr"}};
    ASSERT_TRUE(read_match_sprites(r, *dir, jump).has_value());
    const SpriteRequest roll[] = {{23, "data\\spr\\wroll.spr"}};
    // The extra byte could not be decoded either, yet the limit is what is reported: the total is
    // checked before the member is read as a sprite.
    EXPECT_EQ(read_match_sprites(r, *dir, roll).error(), "Match sprites exceed the supported byte limit.");
    EXPECT_EQ(r.sprites.size(), 2u);
}

TEST(PreparedPose, StepsAndLoopFromTheFlags) {
    // Bit 0 of the flags sets the loop value. Bit 1 turns n frames into 2n - 1 steps, so 5 frames
    // give 9 and a single frame still gives 1. Other bits have no influence: 0xFFFC sets all of
    // them and behaves like 0.
    const struct {
        std::size_t frames;
        std::uint16_t flags;
        std::uint32_t loop, steps;
    } cases[] = {{5, 0, 0, 5}, {5, 2, 0, 9}, {3, 1, 1, 3}, {1, 3, 1, 1}, {4, 0xFFFC, 0, 4}};
    for (const auto& c : cases) {
        PreparedMatchResources r;
        r.sprites.push_back({100, match_sprite(c.frames, c.flags, 0xABCD0001)});
        EXPECT_EQ(r.pose(100, 0xFFFFFFFF), (PreparedPose{0xFFFFFFFF, 100, 0xABCD0001, c.loop, c.steps})) << c.flags;
    }
    PreparedMatchResources r;
    // `pose` decodes the stored bytes when it is asked, so bytes put in without the reader fail
    // here and not when they are added.
    r.sprites.push_back({100, std::vector<std::uint8_t>(8, 0)});
    EXPECT_TRUE(r.pose(100, 0).error().starts_with("invalid or unsupported SPR envelope: ")) << r.pose(100, 0).error();
    // One byte over the record limit of 4194304. The size is reported as such, although the zeros
    // would not decode either.
    r.sprites[0].bytes = std::vector<std::uint8_t>(formats::kSpriteRecordMaxBytes + 1);
    EXPECT_EQ(r.pose(100, 0).error(), "invalid or unsupported SPR envelope: RecordTooLarge(4194305)");
    EXPECT_EQ(r.pose(0x1F3, 0).error(), "Match sprite 0x1f3 is unavailable.");
}

// Presence of the id is all that counts, so sprites without any bytes are enough here.
TEST(PreparedPose, FidgetsNeedEveryIdlePose) {
    PreparedMatchResources r;
    for (std::uint32_t id : kFidgetPoses) r.sprites.push_back({id, {}});
    EXPECT_TRUE(r.fidgets_prepared());
    // Leaves out one pose per round, which shows that each of them is needed and not merely a
    // certain number.
    for (std::size_t skip = 0; skip < kFidgetPoses.size(); ++skip) {
        PreparedMatchResources partial;
        for (std::size_t i = 0; i < kFidgetPoses.size(); ++i)
            if (i != skip) partial.sprites.push_back({kFidgetPoses[i], {}});
        // The pose left out is offered as a companion instead, which does not satisfy the check.
        partial.companions.push_back({kFidgetPoses[skip], {}});
        EXPECT_FALSE(partial.fidgets_prepared()) << kFidgetPoses[skip];
    }
}

// Numbers outside the tables are answered and not treated as errors: kind 7 and kNoToolKind give
// an empty request list. Firearm words have valid ends at 9 and 12, giving kinds 3 and 6, and the
// words just outside, 8 and 13, give no kind.
TEST(RequestTables, ToolKindsAndFirearmWords) {
    EXPECT_EQ(tool_kind_requests(0).size(), 3u);
    EXPECT_EQ(tool_kind_requests(0)[2].id, 115u);
    EXPECT_EQ(tool_kind_requests(6)[0].file, "data\\spr\\wmgnlnk.spr");
    EXPECT_TRUE(tool_kind_requests(7).empty());
    EXPECT_TRUE(tool_kind_requests(kNoToolKind).empty());
    EXPECT_EQ(firearm_tool_kind(9), 3u);
    EXPECT_EQ(firearm_tool_kind(12), 6u);
    EXPECT_FALSE(firearm_tool_kind(8).has_value());
    EXPECT_FALSE(firearm_tool_kind(13).has_value());
    // Every sprite-archive request names its catalogue file.
    for (RequestTable table : {RequestTable(kCommonScene1), RequestTable(kCommonScene2), RequestTable(kMelee),
                               RequestTable(kSurrenderAndSkipGo), RequestTable(kFlames), RequestTable(kBatPoses)})
        for (const SpriteRequest& request : table)
            EXPECT_EQ("data\\spr\\" + std::string(sprite_catalogue_name(request.id).value_or("?")), request.file);
}

// The file counters tell whether the archive was touched: it is opened only when at least one id
// of the table is not yet in `sprites`.
TEST(MatchResourceReads, SpriteArchiveIsReadOnlyWhenSomethingIsMissing) {
    Files files;
    std::vector<testkit::DirMember> members;
    for (const SpriteRequest& request : kCommonScene1) members.push_back({std::string(request.file), match_sprite()});
    files.files["Gfx.dir"] = sprite_archive(members);
    PreparedMatchResources r;
    ASSERT_TRUE(read_match_resource(r, files, "Gfx.dir", kCommonScene1).has_value());
    EXPECT_EQ(ids(r.sprites), (std::vector<std::uint32_t>{471, 482}));
    EXPECT_EQ(files.reads, 1);
    // All present: nothing is read, not even a path that does not exist.
    ASSERT_TRUE(read_match_resource(r, files, "Missing.dir", kCommonScene1).has_value());
    EXPECT_EQ(files.reads, 1);
    // Another table reads the archive again, parsed once.
    EXPECT_EQ(read_match_resource(r, files, "Gfx.dir", kNuclearBomb).error(),
              "The sprite archive is missing data\\spr\\wnukelk.spr.");
    EXPECT_EQ(files.reads, 2);
    // The cache belongs to `r`, so the parsed directory is shared between calls on the same object
    // even though the file itself was read twice.
    EXPECT_EQ(r.archive_cache.parses(), 1u);
    // Once something is missing the path does matter, and the file source's own error is passed on
    // unchanged.
    EXPECT_EQ(read_match_resource(r, files, "Missing.dir", kNuclearBomb).error(),
              to_string(assets::AssetError::with_path(assets::AssetError::Kind::Missing, "Missing.dir")));
}

// Gives each test a landscape and the water archive that the landscape leads to, both held in
// `files`. The test framework builds a new fixture for each test, so files erased or replaced in
// one do not affect the next.
class TerrainResources : public ::testing::Test {
protected:
    TerrainResources() {
        landscape = testkit::write_landscape(testkit::generated_landscape());
        files.files["Level/Land.lnd"] = landscape;
        // Each member fits a different profile, so the detected profile also tells which file an
        // id was read from.
        files.files["Water/Water.dir"] = sprite_archive({{"wdrown.spr", theme_sprite()},
                                                         {"missile.spr", theme_sprite(80)},
                                                         {"grenade.spr", match_sprite(1, 0, 0, 32)}});
    }
    // Fixes the path, the theme table and the label; the label reappears at the start of the size
    // and archive errors. With `preloaded` given, those bytes take the place of the landscape
    // file.
    [[nodiscard]] std::expected<void, std::string> read(
        PreparedMatchResources& r, std::optional<std::span<const std::uint8_t>> preloaded = std::nullopt) {
        return read_terrain_resources(r, files, "Level/Land.lnd", preloaded, kCommonSceneTheme, "Common scene");
    }
    // Kept apart from the copy in `files`, so a test can pass it as preloaded bytes or put it back
    // after damaging the file.
    std::vector<std::uint8_t> landscape;
    Files files;
};

TEST_F(TerrainResources, ThemeSpritesComeFromTheWaterArchive) {
    PreparedMatchResources r;
    // The streamed second read runs only if the assertion fails, so it does not add to the list of
    // paths checked below.
    ASSERT_TRUE(read(r).has_value()) << read(r).error();
    EXPECT_EQ(ids(r.sprites), (std::vector<std::uint32_t>{17, 545, 554}));
    // The landscape has to come first, as it tells which water archive to open.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"Level/Land.lnd", "Water/Water.dir"}));
    EXPECT_EQ(pose_sprite_kind(r, 545), SpriteProfile::ThemeUnpacked80);
    EXPECT_EQ(pose_sprite_kind(r, 554), SpriteProfile::ThemePacked32);
    EXPECT_EQ(r.pose(17, 0)->steps, 2u);
    // Prepared: nothing more is read.
    ASSERT_TRUE(read(r).has_value());
    EXPECT_EQ(files.reads, 2);

    // Preloaded bytes and resolved paths spare the landscape read.
    PreparedMatchResources preloaded;
    files.asked.clear();
    ASSERT_TRUE(read(preloaded, landscape).has_value());
    EXPECT_EQ(files.asked, std::vector<std::string>{"Water/Water.dir"});
    PreparedMatchResources resolved;
    // Only the second path is needed here: nothing is stored under the first one, and the list of
    // asked paths shows that it is not opened.
    resolved.terrain_archive_paths =
        TerrainArchivePaths{*assets::AssetPath::parse("Other/Level.dir"), *assets::AssetPath::parse("Water/Water.dir")};
    // With the landscape gone, falling back to it would fail, so success shows that the stored
    // paths were used.
    files.files.erase("Level/Land.lnd");
    files.asked.clear();
    ASSERT_TRUE(read(resolved).has_value());
    EXPECT_EQ(files.asked, std::vector<std::string>{"Water/Water.dir"});
    // A stored failure is the answer as it stands.
    PreparedMatchResources failed;
    failed.terrain_archive_paths = std::unexpected(std::string("Earlier failure."));
    EXPECT_EQ(read(failed).error(), "Earlier failure.");
}

// Walks through the failures in the order the reader meets them: the landscape file, its size and
// its contents, then the same for the water archive, and finally the members inside it.
TEST_F(TerrainResources, FailuresNameTheLabelAndTheArchive) {
    const auto water = [&](std::vector<std::uint8_t> bytes) { files.files["Water/Water.dir"] = std::move(bytes); };
    const auto missing = [](std::string path) {
        return to_string(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::move(path)));
    };
    {
        PreparedMatchResources r;
        files.files.erase("Level/Land.lnd");
        EXPECT_EQ(read(r).error(), missing("Level/Land.lnd"));
        // The same `r` goes on to a different error, so a missing landscape is not remembered as
        // the answer for later calls.
        files.files["Level/Land.lnd"] = std::vector<std::uint8_t>(kTerrainReadMaxBytes + 1);
        EXPECT_EQ(read(r).error(), "Common scene landscape exceeds the supported byte limit.");
        // Exactly at the limit the size passes and the zeros then fail as terrain, so the limit is
        // inclusive.
        files.files["Level/Land.lnd"] = std::vector<std::uint8_t>(kTerrainReadMaxBytes);
        EXPECT_TRUE(read(r).error().starts_with("Could not read terrain: ")) << read(r).error();
        files.files["Level/Land.lnd"] = landscape;
    }
    // A new object from here on, so that no result of the failed landscape reads can carry over
    // into the archive cases.
    PreparedMatchResources r;
    files.files.erase("Water/Water.dir");
    EXPECT_EQ(read(r).error(), missing("Water/Water.dir"));
    water(std::vector<std::uint8_t>(kWaterArchiveReadMaxBytes + 1));
    EXPECT_EQ(read(r).error(), "Common scene water archive exceeds the supported byte limit.");
    water({'D', 'I', 'R', 0x1a});
    EXPECT_TRUE(
        read(r).error().starts_with("Common scene water archive Water/Water.dir: invalid or unsupported DIR "
                                    "archive: "))
        << read(r).error();
    // wdrown.spr is found and good, and the error names missile.spr, the next one wanted. The
    // empty list at the end shows that the good one was not kept.
    water(sprite_archive({{"wdrown.spr", theme_sprite()}}));
    EXPECT_EQ(read(r).error(),
              "Common scene water archive Water/Water.dir: The sprite archive is missing missile.spr.");
    EXPECT_TRUE(r.sprites.empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
