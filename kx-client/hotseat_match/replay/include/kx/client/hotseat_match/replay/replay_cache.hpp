// The runtime's cache of its match's replay header: every periodic snapshot
// needs the header and the digest of the terrain's indexed plane, and
// computing the header hashes the whole configuration and every prepared
// resource. The cache returns them again while the configuration, seed,
// provenance, profile and world words are unchanged (the prepared resources
// never change once a match starts), and rehashes the plane only when its
// key changes. A rehash starts again only from the first stretch of the
// plane that differs from the bytes it last hashed: the hasher's state
// before each stretch is kept, as are those bytes. One runtime owns it on
// the main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/replay/replay_identity.hpp"

namespace kx::client::hotseat_match::replay {

struct CachedHeader {
    kx::replay::ReplayHeader header;
    std::optional<base::Sha256Digest> plane_digest;  // none without a cluster terrain
};

class ReplayCache {
public:
    // The cache of a new runtime's match, or the header's own error (the
    // runtime then has none).
    [[nodiscard]] static std::expected<ReplayCache, std::string> create(
        const ReplayMatch& match, kx::replay::DigestFunction digest = &kx::replay::sha256_digest);

    // The header and plane digest of the match's current state. A failed
    // header leaves everything the cache held.
    [[nodiscard]] std::expected<CachedHeader, std::string> cached_replay_header(const ReplayMatch& match);
    // The header alone, for a caller that writes records under it: the
    // plane is left to the next projection, so it is not hashed twice.
    [[nodiscard]] std::expected<kx::replay::ReplayHeader, std::string> current_header(const ReplayMatch& match);

    // A second cache of the same match: this one's header and inputs, as if
    // created from it, without computing the header again; its plane digest
    // slot starts empty.
    [[nodiscard]] ReplayCache fresh_copy() const;

    // Digests the match's plane ahead of its first projection, which then
    // finds it in the slot; the header and its counts are left alone.
    void digest_plane_ahead(const ReplayMatch& match);

    const kx::replay::ReplayHeader& header() const { return header_; }
    // What the last call found: the world words of the match, and the
    // unnamed "config." block of its configuration (made on first use after
    // a header is computed), which a snapshot appends as they stand.
    const kx::replay::WorldWords& world_words() const { return world_; }
    const std::vector<std::uint8_t>& configuration_block();
    // The byte length of the last state projection, for its next reservation.
    std::uint64_t size_hint = 0;
    // Storage the next state projection writes into, taken by it: the
    // buffer of a snapshot the replay log no longer keeps.
    std::vector<std::uint8_t> spare_bytes;
    // How often the header was computed (creation included) and reused.
    std::uint64_t computed() const { return computed_; }
    std::uint64_t reused() const { return reused_; }

private:
    ReplayCache(kx::replay::DigestFunction digest, kx::replay::ReplayHeader header, const ReplayMatch& match,
                const kx::replay::WorldWords& world);
    struct FreshCopy {};
    ReplayCache(const ReplayCache& from, FreshCopy);
    bool inputs_match(const ReplayMatch& match, const kx::replay::WorldWords& world) const;
    void store_inputs(const ReplayMatch& match, const kx::replay::WorldWords& world);
    // The header of the match's current inputs, computed again only when they changed.
    [[nodiscard]] std::expected<void, std::string> refresh_header(const ReplayMatch& match);
    base::Sha256Digest digest_plane(std::span<const std::uint8_t> plane);
    // The digest of the match's non-empty plane, hashed again only when its
    // landscape revision moved.
    const base::Sha256Digest& plane_digest(const ReplayMatch& match, std::span<const std::uint8_t> plane);

    kx::replay::DigestFunction digest_;
    kx::replay::ReplayHeader header_;
    MatchConfiguration configuration_;
    std::uint64_t profile_ = 0;
    std::uint32_t seed_ = 0;
    std::uint8_t provenance_ = 0;
    kx::replay::WorldWords world_{};
    struct PlaneDigest {
        std::uint64_t key = 0;
        base::Sha256Digest digest{};
    };
    std::optional<PlaneDigest> plane_;
    // The plane as last hashed, and the hasher's state before each of its
    // stretches; both empty while a digest other than SHA-256 is in use.
    std::vector<std::uint8_t> hashed_plane_;
    std::vector<base::Sha256> plane_resume_;
    std::optional<std::vector<std::uint8_t>> configuration_block_;
    bool taken_ = false;
    std::uint64_t computed_ = 1;
    std::uint64_t reused_ = 0;
};

// The free form the projections call.
[[nodiscard]] inline std::expected<CachedHeader, std::string> cached_replay_header(ReplayCache& cache,
                                                                                   const ReplayMatch& match) {
    return cache.cached_replay_header(match);
}

}  // namespace kx::client::hotseat_match::replay
