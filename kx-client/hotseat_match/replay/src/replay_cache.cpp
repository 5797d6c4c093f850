/*
 * Keeps a match's replay header and the digest of its terrain plane between requests, so that
 * neither is worked out again while its inputs stay the same. refresh_header compares the match
 * with the inputs stored at the last computation and builds a new header only on a difference.
 * plane_digest goes by the landscape revision, and digest_plane then rehashes from the first
 * changed stretch. cached_replay_header holds the shared guard taken_ for the length of its call,
 * and other methods check it first. The configuration bytes are built on first request and dropped
 * when the header is recomputed.
 */
#include "kx/client/hotseat_match/replay/replay_cache.hpp"

#include <cstring>
#include <utility>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

kx::replay::WorldWords current_world_words(const ReplayMatch& match) {
    return kx::replay::project_world_configuration(world_configuration(match));
}

// The stretch a plane's rehash resumes from: a crater changes a band of
// rows, so everything above its first changed stretch is hashed once.
constexpr std::size_t kPlaneStretch = 32 * 1024;

}  // namespace

std::expected<ReplayCache, std::string> ReplayCache::create(const ReplayMatch& match,
                                                            kx::replay::DigestFunction digest) {
    auto header = replay_header(match, digest);
    if (!header) return std::unexpected(std::move(header.error()));
    return ReplayCache(digest, *header, match, current_world_words(match));
}

ReplayCache::ReplayCache(kx::replay::DigestFunction digest, kx::replay::ReplayHeader header, const ReplayMatch& match,
                         const kx::replay::WorldWords& world)
    : digest_(digest), header_(header), configuration_(match.configuration.copy()) {
    store_inputs(match, world);
}

// Leaves the plane digest, its saved hash states and the two counts at their defaults, so the copy
// hashes its first plane in full.
ReplayCache::ReplayCache(const ReplayCache& from, FreshCopy)
    : digest_(from.digest_),
      header_(from.header_),
      configuration_(from.configuration_),
      profile_(from.profile_),
      seed_(from.seed_),
      provenance_(from.provenance_),
      world_(from.world_),
      configuration_block_(from.configuration_block_) {}

ReplayCache ReplayCache::fresh_copy() const {
    KX_CHECK(!taken_, "the replay cache has one user at a time");
    return ReplayCache(*this, FreshCopy{});
}

bool ReplayCache::inputs_match(const ReplayMatch& m, const kx::replay::WorldWords& world) const {
    return m.configuration == configuration_ && m.seed == seed_ && m.provenance == provenance_ &&
           m.profile == profile_ && world == world_;
}

void ReplayCache::store_inputs(const ReplayMatch& m, const kx::replay::WorldWords& world) {
    profile_ = m.profile;
    seed_ = m.seed;
    provenance_ = m.provenance;
    world_ = world;
}

std::expected<CachedHeader, std::string> ReplayCache::cached_replay_header(const ReplayMatch& m) {
    KX_CHECK(!taken_, "the replay cache has one user at a time");
    taken_ = true;
    // The destructor clears taken_ on the early return of a failed refresh as well as on success;
    // otherwise every later call would fail the check.
    struct Release {
        bool& taken;
        ~Release() { taken = false; }
    } release{taken_};

    KX_TRY(refresh_header(m));
    const engine::TerrainPlanesView terrain = m.planes();
    if (terrain.indexed.empty()) {
        // digest_plane resumes only while plane_ is set, so the next plane will be hashed from its
        // first byte.
        plane_.reset();
        return CachedHeader{header_, std::nullopt};
    }
    return CachedHeader{header_, plane_digest(m, terrain.indexed)};
}

void ReplayCache::digest_plane_ahead(const ReplayMatch& m) {
    KX_CHECK(!taken_, "the replay cache has one user at a time");
    const engine::TerrainPlanesView terrain = m.planes();
    if (!terrain.indexed.empty()) (void)plane_digest(m, terrain.indexed);
}

const base::Sha256Digest& ReplayCache::plane_digest(const ReplayMatch& m, std::span<const std::uint8_t> plane) {
    // A plane that changed without a new landscape_revision would keep its old digest.
    if (!plane_ || plane_->key != m.core.landscape_revision)
        plane_ = PlaneDigest{m.core.landscape_revision, digest_plane(plane)};
    return plane_->digest;
}

std::expected<kx::replay::ReplayHeader, std::string> ReplayCache::current_header(const ReplayMatch& m) {
    KX_CHECK(!taken_, "the replay cache has one user at a time");
    KX_TRY(refresh_header(m));
    return header_;
}

std::expected<void, std::string> ReplayCache::refresh_header(const ReplayMatch& m) {
    const kx::replay::WorldWords world = current_world_words(m);
    if (inputs_match(m, world)) {
        ++reused_;
    } else {
        auto header = replay_header(m, digest_);
        // A failure leaves the old header and the old inputs in place together, so they still
        // belong to each other.
        if (!header) return std::unexpected(std::move(header.error()));
        ++computed_;
        header_ = *header;
        configuration_ = m.configuration.copy();
        configuration_block_.reset();
        store_inputs(m, world);
    }
    return {};
}

base::Sha256Digest ReplayCache::digest_plane(std::span<const std::uint8_t> plane) {
    // Only the SHA-256 path can resume; any other function has to take the whole plane in one
    // call.
    if (digest_ != &kx::replay::sha256_digest) return digest_(plane);
    // Rounds up: 100000 bytes make 4 stretches, the last of 1696 bytes.
    const std::size_t stretches = (plane.size() + kPlaneStretch - 1) / kPlaneStretch;
    const auto stretch = [&](std::size_t i) {
        const std::size_t at = i * kPlaneStretch;
        return plane.subspan(at, std::min(kPlaneStretch, plane.size() - at));
    };
    // The first stretch that differs from the bytes last hashed.
    std::size_t from = 0;
    bool copied = false;
    if (plane_ && hashed_plane_.size() == plane.size() && plane_resume_.size() == stretches) {
        while (from < stretches && std::memcmp(stretch(from).data(), hashed_plane_.data() + from * kPlaneStretch,
                                               stretch(from).size()) == 0)
            ++from;
        if (from == stretches) return plane_->digest;
    } else {
        hashed_plane_.assign(plane.begin(), plane.end());
        plane_resume_.clear();
        // Entry i is the hasher's state before stretch i, so entry 0 is a hasher that has seen no
        // bytes.
        plane_resume_.emplace_back();
        copied = true;
    }
    // Works on a copy so that the saved state stays usable. With the first change in stretch 2 of
    // 4, hashing starts after 65536 bytes and covers stretches 2 and 3, with a new state saved for
    // 3.
    base::Sha256 hasher = plane_resume_[from].copy();
    for (std::size_t i = from; i < stretches; ++i) {
        if (i > from) {
            if (i < plane_resume_.size())
                plane_resume_[i] = hasher.copy();
            else
                plane_resume_.push_back(hasher.copy());
        }
        hasher.update(stretch(i));
    }
    const std::size_t at = from * kPlaneStretch;
    if (!copied) std::memcpy(hashed_plane_.data() + at, plane.data() + at, plane.size() - at);
    return hasher.finish();
}

// The reference holds until a refresh with changed inputs resets the block.
const std::vector<std::uint8_t>& ReplayCache::configuration_block() {
    if (!configuration_block_) {
        kx::replay::ProjectionWriter w(false);
        project_replay_configuration(w, ConfigurationView{configuration_.setup, configuration_.constructor});
        configuration_block_ = w.take_bytes();
    }
    return *configuration_block_;
}

}  // namespace kx::client::hotseat_match::replay
