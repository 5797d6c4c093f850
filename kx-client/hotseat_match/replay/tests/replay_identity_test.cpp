/*
 * Checks that a replay header depends only on the match it is made from, and that the cache hands
 * out the same header without hashing its inputs again. A match is projected into a configuration
 * stream and a resources stream; the tests read those back by field name and offset and compare
 * their SHA-256 digests with the header. Most inputs come from one shared sample match, which is
 * copied before anything in it is changed. The cache tests share a global digest counter, which
 * they set to zero just before the calls they measure.
 */
#include "kx/client/hotseat_match/replay/replay_identity.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/replay/replay_cache.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

using kx::replay::ProjectionWriter;
using kx::replay::ReplayHeader;
using testing::field_after;
using testing::find_field;
using testing::SampleMatch;
using testing::value_of;

// A SHA-256 that counts its calls, injected where a test must see whether
// anything was hashed.
std::uint64_t g_digests = 0;
// Returns the real SHA-256, so headers made with it equal those made with the default digest; only
// the count differs. Nothing resets the counter here, so a test that forgets to zero it sees the
// calls of earlier tests.
base::Sha256Digest counting_digest(std::span<const std::uint8_t> bytes) {
    ++g_digests;
    return base::Sha256::digest(bytes);
}

// Prepared once, on the first call, and then shared by the tests as const. A test that has to
// change the engine state or the landscape builds its own SampleMatch instead. A failed
// preparation is reported on every call, but does not stop the caller.
const SampleMatch& sample() {
    static const SampleMatch m;
    EXPECT_TRUE(m.ready()) << m.error;
    return m;
}

// The sample's match with its resources replaced by `r`.
ReplayMatch with_resources(const resources::PreparedMatchResources& r) {
    // The match is built anew field by field, with `r` in second place, so whatever differs from
    // the sample's header comes from the resources alone.
    ReplayMatch m = sample().match();
    return ReplayMatch{m.configuration, r, m.core, m.profile, m.seed, m.provenance, m.world_options};
}

// The error check does not end the test, and the writer is unwrapped right after it, so callers
// must pass resources that project. The test with a broken sprite calls replay_header directly for
// that reason.
ProjectionWriter resources_of(const resources::PreparedMatchResources& r) {
    auto w = resources_stream(with_resources(r));
    EXPECT_TRUE(w.has_value()) << w.error();
    return std::move(*w);
}

// The second match is prepared from nothing, so equality here shows that the header holds no
// address, time or other state of one preparation. The literal schema version, seed and profile
// make a change to any of them fail visibly.
TEST(ReplayHeader, TwoPreparationsOfTheSampleGiveEqualHeadersOfSchema37) {
    const SampleMatch again;
    ASSERT_TRUE(again.ready()) << again.error;
    const auto a = replay_header(sample().match());
    const auto b = replay_header(again.match());
    ASSERT_TRUE(a.has_value()) << a.error();
    EXPECT_EQ(*a, b.value());
    EXPECT_EQ(a->schema_version, 37u);
    EXPECT_EQ(a->seed, 7u);
    EXPECT_EQ(a->profile, 0x0000'0002'4B58'4853ull);
    EXPECT_EQ(*a, replay_header(sample().match()).value());
    // The header digests exactly the two streams it names.
    EXPECT_EQ(a->configuration_digest, base::Sha256::digest(configuration_stream(sample().match()).bytes()));
    EXPECT_EQ(a->resources_digest, base::Sha256::digest(resources_stream(sample().match())->bytes()));
    // Named or not, the resources stream is the same.
    const auto named = resources_stream(sample().match());
    // Makes sure that the default stream really recorded its fields. Without this, the comparison
    // below could pass by comparing two streams that both lack names.
    EXPECT_FALSE(named->fields().empty());
    EXPECT_EQ(resources_stream(sample().match(), &kx::replay::sha256_digest, false)->bytes(), named->bytes());
}

TEST(ReplayHeader, ADifferentLandscapeChangesOnlyTheResourcesDigest) {
    std::vector<std::uint8_t> land = sample().folder.bytes(resources::kSampleLand);
    // One flipped bit keeps the length and still decodes, so the match prepares normally and
    // differs in its picture only.
    land[land.size() / 3] ^= 0x01;  // one pixel of the landscape's picture
    const SampleMatch other(preparation::Hotseat(), land);
    ASSERT_TRUE(other.ready()) << other.error;
    const ReplayHeader a = *replay_header(sample().match());
    const ReplayHeader b = *replay_header(other.match());
    EXPECT_EQ(a.configuration_digest, b.configuration_digest);
    EXPECT_NE(a.resources_digest, b.resources_digest);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.profile, b.profile);
}

// Provenance is copied into the configuration stream and nowhere else, so the resources digest and
// the seed have to stay put while the configuration digest moves.
TEST(ReplayHeader, TheProvenanceEntersOnlyTheConfigurationDigest) {
    ReplayMatch seedless = sample().match();
    seedless.provenance = 2;
    const ReplayHeader a = *replay_header(sample().match());
    const ReplayHeader b = *replay_header(seedless);
    EXPECT_NE(a.configuration_digest, b.configuration_digest);
    EXPECT_EQ(a.resources_digest, b.resources_digest);
    EXPECT_EQ(a.seed, b.seed);
    // The stream does not hold the raw number: provenance 2 is read back as 3.
    EXPECT_EQ(value_of(configuration_stream(seedless), "seed.provenance"), 3u);
    const ProjectionWriter w = configuration_stream(sample().match());
    // Pins the tail of the stream: the world options start directly after the provenance, and
    // their entry 448 is the last field written.
    EXPECT_EQ(field_after(w, "seed.provenance"), "world.configuration[0]");
    EXPECT_EQ(w.fields().back().name, "world.configuration[448]");
    // Recording or not, the same bytes.
    EXPECT_EQ(configuration_stream(sample().match(), false).bytes(), w.bytes());
}

// An optional group writes a presence field, and when it is absent nothing else, so the next field
// belongs to the following group. The test works on a copy of the sample's resources, first with a
// girder bank and then without one.
TEST(ReplayHeader, ResourcesStreamPresenceGroupsAndRawRows) {
    resources::PreparedMatchResources r = sample().start->resources;
    r.cluster_terrain.reset();
    r.sprites.clear();
    // Creates a bank whose entries are all empty; only entry 3 gets pixels, so lengths 0 and 3 can
    // be told apart in one stream.
    r.girders.emplace();
    (*r.girders)[3].pixels = {1, 2, 3};
    ProjectionWriter w = resources_of(r);
    EXPECT_EQ(w.fields()[0].name, "landscape.source");
    EXPECT_EQ(value_of(w, "cluster_terrain.present"), 0u);
    EXPECT_EQ(field_after(w, "cluster_terrain.present"), "melee_masks.present");
    // A girder entry of length 0 still has its field.
    EXPECT_EQ(find_field(w, "girder_bank[0].source")->length, 0u);
    EXPECT_EQ(find_field(w, "girder_bank[3].source")->length, 3u);
    // Entry 17 closes the bank. All entries are written once the bank is present, even though only
    // one has pixels.
    EXPECT_EQ(field_after(w, "girder_bank[17].source"), "melee_ring.present");
    // No prepared sprites: the stream ends with the projectile's offset.
    EXPECT_EQ(w.fields().back().name, "projectile.offset_y");
    EXPECT_EQ(field_after(w, "projectile.rows"), "kelbo.offset_x");
    // Rows are raw, their length in the field before them.
    const auto& kelbo = r.body_footprint.footprint;
    EXPECT_EQ(value_of(w, "kelbo.row_bytes"), kelbo.bits.size());
    const auto* rows = find_field(w, "kelbo.rows");
    // Cuts the field out of the stream by its offset and length and compares it with the source
    // bytes, which shows that the rows are stored as they are and not as a digest.
    EXPECT_EQ(
        std::vector<std::uint8_t>(w.bytes().begin() + rows->offset, w.bytes().begin() + rows->offset + rows->length),
        kelbo.bits);

    // Second pass, with the melee masks and the bank absent: each presence field is now followed
    // at once by the next group's presence field.
    r.girders.reset();
    r.footprints.melee.reset();
    w = resources_of(r);
    EXPECT_EQ(field_after(w, "melee_masks.present"), "fire_masks.present");
    EXPECT_EQ(field_after(w, "girder_bank.present"), "melee_ring.present");
}

TEST(ReplayHeader, AClusterTerrainWritesItsThemeSoilGrassAndColours) {
    resources::PreparedMatchResources r = sample().start->resources;
    resources::ClusterTerrain cluster;
    cluster.soil = std::make_shared<const std::vector<std::uint8_t>>(resources::kClusterSoilBytes, 9);
    cluster.grass_slot = 200;
    // Colour 255 starts at byte 255 * 3 = 765 of the palette. Its field is three bytes long and
    // read as little-endian, so with the other two bytes zero the value is 0xAB.
    cluster.palette[765] = 0xAB;
    r.cluster_terrain = cluster;
    const ProjectionWriter w = resources_of(r);
    EXPECT_EQ(value_of(w, "cluster_terrain.present"), 1u);
    EXPECT_EQ(field_after(w, "cluster_terrain.present"), "cluster_terrain.theme");
    EXPECT_EQ(find_field(w, "cluster_terrain.soil")->length, 65'536u);
    EXPECT_EQ(value_of(w, "cluster_terrain.grass"), 200u);
    EXPECT_EQ(value_of(w, "cluster_terrain.colors[255]"), 0xABu);
    EXPECT_EQ(find_field(w, "cluster_terrain.colors[255]")->length, 3u);
    // The fields above only show that the terrain is written; this shows that it also reaches the
    // digest in the header.
    EXPECT_NE(replay_header(with_resources(r))->resources_digest, replay_header(sample().match())->resources_digest);
}

TEST(ReplayHeader, EachPreparedSpriteWritesItsIdDigestAndPose) {
    const ProjectionWriter w = resources_of(sample().start->resources);
    const auto& sprites = sample().start->resources.sprites;
    ASSERT_FALSE(sprites.empty());
    // Every sprite writes fields of the same names, so the count of one name gives the number of
    // sprites. The lookups below find the first match, which is why they are compared with
    // sprites[0].
    EXPECT_EQ(std::ranges::count(w.fields(), std::string("sprite.resource"), &kx::replay::ProjectionField::name),
              static_cast<std::ptrdiff_t>(sprites.size()));
    EXPECT_EQ(value_of(w, "sprite.resource"), sprites[0].id);
    // This field holds the 32-byte SHA-256 of the sprite, not the sprite's own bytes.
    const auto* digest = find_field(w, "sprite.bytes");
    const base::Sha256Digest expected = base::Sha256::digest(sprites[0].bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(w.bytes().begin() + digest->offset, w.bytes().begin() + digest->offset + 32),
              std::vector<std::uint8_t>(expected.begin(), expected.end()));
    const auto pose = sample().start->resources.pose(sprites[0].id, 0);
    EXPECT_EQ(value_of(w, "sprite.divisor"), pose->steps);
}

TEST(ReplayHeader, ASpriteWhosePoseCannotBeReadFailsWithThePoseText) {
    resources::PreparedMatchResources r = sample().start->resources;
    // Three bytes are too few to read a pose from. The expected text is taken from pose() itself,
    // so the header has to pass the error on unchanged.
    r.sprites.back().bytes.resize(3);
    const auto expected = r.pose(r.sprites.back().id, 0);
    ASSERT_FALSE(expected.has_value());
    const auto header = replay_header(with_resources(r));
    ASSERT_FALSE(header.has_value());
    EXPECT_EQ(header.error(), expected.error());
}

TEST(ReplayCache, AHitHashesNothingAndAProvenanceChangeIsAMiss) {
    g_digests = 0;
    auto cache = ReplayCache::create(sample().match(), &counting_digest);
    ASSERT_TRUE(cache.has_value()) << cache.error();
    // The two streams account for two digests, and the prepared sprites are hashed on top of them.
    EXPECT_GT(g_digests, 2u);
    const ReplayHeader first = cache->header();
    EXPECT_EQ(first, *replay_header(sample().match()));

    g_digests = 0;
    for (int i = 0; i < 3; ++i) {
        const auto hit = cache->cached_replay_header(sample().match());
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->header, first);
    }
    // An empty plane is not hashed at all, so the expected count depends on what the sample's
    // terrain holds.
    const std::uint64_t plane_digests = sample().core->terrain.indexed.empty() ? 0 : 1;
    EXPECT_EQ(g_digests, plane_digests);  // the plane once, for its first key
    // Creation counts as the one computed header, and the three hits count as reused.
    EXPECT_EQ(cache->computed(), 1u);
    EXPECT_EQ(cache->reused(), 3u);

    ReplayMatch seedless = sample().match();
    seedless.provenance = 2;
    const auto miss = cached_replay_header(*cache, seedless);
    ASSERT_TRUE(miss.has_value());
    EXPECT_EQ(cache->computed(), 2u);
    EXPECT_NE(miss->header.configuration_digest, first.configuration_digest);
    EXPECT_EQ(miss->header.resources_digest, first.resources_digest);
    EXPECT_EQ(miss->header.seed, first.seed);
    // The miss has replaced the held header, so the same match is now a hit. The plane's key did
    // not change with the provenance, so not even the plane is hashed again.
    g_digests = 0;
    EXPECT_EQ(cached_replay_header(*cache, seedless)->header, miss->header);
    EXPECT_EQ(g_digests, 0u);
}

TEST(ReplayCache, ThePlaneDigestFollowsTheClusterTerrainAndItsKey) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    auto cache = ReplayCache::create(m.match(), &counting_digest);
    ASSERT_TRUE(cache.has_value());
    // An empty plane yields no digest rather than the digest of zero bytes.
    m.core->terrain.indexed.clear();
    EXPECT_EQ(cache->cached_replay_header(m.match())->plane_digest, std::nullopt);

    // The revision stays the same here, yet one digest is taken: the empty plane left nothing
    // behind to reuse.
    m.core->terrain.indexed.assign(64, 3);
    g_digests = 0;
    const auto first = cache->cached_replay_header(m.match());
    EXPECT_EQ(first->plane_digest, base::Sha256::digest(m.core->terrain.indexed));
    EXPECT_EQ(g_digests, 1u);
    EXPECT_EQ(cache->cached_replay_header(m.match())->plane_digest, first->plane_digest);
    EXPECT_EQ(g_digests, 1u);
    m.core->terrain.indexed[0] = 4;
    // New pixels go together with a new revision, and the plane is hashed again, taking the count
    // from 1 to 2. The expected digests are computed with the plain SHA-256, so they do not add to
    // the count.
    ++m.core->landscape_revision;
    EXPECT_EQ(cache->cached_replay_header(m.match())->plane_digest, base::Sha256::digest(m.core->terrain.indexed));
    EXPECT_EQ(g_digests, 2u);

    // A digest taken ahead serves the next projection of its key and leaves
    // the header's counts alone.
    m.core->terrain.indexed[1] = 5;
    ++m.core->landscape_revision;
    const std::uint64_t reused = cache->reused();
    // The first call hashes the plane and fills the slot, the second finds it filled, so the count
    // rises by one only, from 2 to 3.
    cache->digest_plane_ahead(m.match());
    cache->digest_plane_ahead(m.match());
    EXPECT_EQ(g_digests, 3u);
    EXPECT_EQ(cache->reused(), reused);
    EXPECT_EQ(cache->computed(), 1u);
    EXPECT_EQ(cache->cached_replay_header(m.match())->plane_digest, base::Sha256::digest(m.core->terrain.indexed));
    EXPECT_EQ(g_digests, 3u);
}

// A copy serves as a cache created from the match: the same header and
// counts, a plane slot of its own, and a miss when the inputs move.
TEST(ReplayCache, AFreshCopyActsAsACacheCreatedFromTheMatch) {
    SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    auto cache = ReplayCache::create(m.match(), &counting_digest);
    ASSERT_TRUE(cache.has_value());
    // Fills the original's plane slot and raises its reuse count before the copy is made, so the
    // checks below can tell a fresh slot and fresh counts from copied ones.
    m.core->terrain.indexed.assign(64, 3);
    (void)cache->cached_replay_header(m.match());
    g_digests = 0;
    ReplayCache copy = cache->fresh_copy();
    EXPECT_EQ(g_digests, 0u);
    EXPECT_EQ(copy.header(), cache->header());
    EXPECT_EQ(copy.computed(), 1u);
    EXPECT_EQ(copy.reused(), 0u);
    const auto first = copy.cached_replay_header(m.match());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->header, cache->header());
    EXPECT_EQ(first->plane_digest, base::Sha256::digest(m.core->terrain.indexed));
    EXPECT_EQ(g_digests, 1u);  // the plane: its slot starts empty
    EXPECT_EQ(copy.reused(), 1u);
    EXPECT_EQ(copy.configuration_block(), cache->configuration_block());

    // The copy takes the miss on its own: it goes to two computed headers while the original stays
    // at one.
    ReplayMatch moved = m.match();
    moved.provenance = 2;
    const auto miss = copy.cached_replay_header(moved);
    ASSERT_TRUE(miss.has_value());
    EXPECT_EQ(miss->header, *replay_header(moved));
    EXPECT_EQ(copy.computed(), 2u);
    EXPECT_EQ(cache->computed(), 1u);
}

// A header that cannot be made must leave the held header, its key and the counts as they were.
// Creation has nothing to fall back on, so there the same broken sprite means no cache at all.
TEST(ReplayCache, AFailedHeaderKeepsWhatTheCacheHeld) {
    resources::PreparedMatchResources broken = sample().start->resources;
    broken.sprites.back().bytes.resize(3);
    EXPECT_FALSE(ReplayCache::create(with_resources(broken)).has_value());

    auto cache = ReplayCache::create(sample().match());
    ASSERT_TRUE(cache.has_value());
    const ReplayHeader held = cache->header();
    ReplayMatch failing = with_resources(broken);
    failing.provenance = 2;  // a miss, which reaches the broken sprite
    EXPECT_FALSE(cache->cached_replay_header(failing).has_value());
    EXPECT_EQ(cache->header(), held);
    EXPECT_EQ(cache->computed(), 1u);
    // Still a hit for the unchanged match, and a later good miss fills it.
    EXPECT_EQ(cache->cached_replay_header(sample().match())->header, held);
    ReplayMatch seedless = sample().match();
    seedless.provenance = 2;
    EXPECT_NE(cache->cached_replay_header(seedless)->header, held);
    EXPECT_EQ(cache->computed(), 2u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::replay
