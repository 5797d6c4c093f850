// The named state projections a network test keeps of the last ticks a
// match accepted, so that when two machines disagree about a tick each can
// write what it held at that tick and the test can name the first field in
// which they differ ("tick 812: actor[3].x: 1024 vs 1025"). The projection
// is the match's canonical stream with its field map; a written projection
// is one "name<TAB>value" line per field, a field of up to eight bytes as
// its little-endian unsigned value, a longer one as its length and SHA-256.
// Tests only: the program keeps no projections.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/network_session/normal.hpp"

namespace kx::client::desktop::testing {

// One tick's projection as written: the fields in stream order.
struct NamedProjection {
    std::uint64_t tick = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // name → value text
};

inline std::string projection_value(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= 8) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
        return std::to_string(value);
    }
    std::string out = fmt::format("{} bytes, sha256 ", bytes.size());
    for (const std::uint8_t b : base::Sha256::digest(bytes)) out += fmt::format("{:02x}", b);
    return out;
}

// Names every byte range of `snapshot`; bytes no field covers are named by
// their range, so that nothing of the stream goes uncompared.
inline NamedProjection name_projection(std::uint64_t tick, const hotseat_match::runtime::RuntimeSnapshot& snapshot) {
    NamedProjection out{tick, {}};
    const std::span<const std::uint8_t> bytes(snapshot.bytes);
    std::uint64_t at = 0;
    const auto unnamed = [&](std::uint64_t end) {
        if (end > at)
            out.fields.emplace_back(fmt::format("bytes[{}..{})", at, end),
                                    projection_value(bytes.subspan(at, end - at)));
    };
    const std::vector<replay::ProjectionField>& fields = snapshot.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const replay::ProjectionField& f = fields[i];
        // A field that holds the next ones is named by them instead.
        const bool holds_next = i + 1 < fields.size() && fields[i + 1].offset < f.offset + f.length;
        if (f.length == 0 || holds_next || f.offset < at || f.offset + f.length > bytes.size()) continue;
        unnamed(f.offset);
        out.fields.emplace_back(f.name, projection_value(bytes.subspan(f.offset, f.length)));
        at = f.offset + f.length;
    }
    unnamed(bytes.size());
    return out;
}

inline std::filesystem::path projection_file(const std::filesystem::path& folder, std::string_view side,
                                             std::uint64_t tick) {
    return folder / fmt::format("{}-tick-{}.txt", side, tick);
}

// Written beside its place and renamed into it: the other process reads
// it while this one goes on.
inline void write_projection(const std::filesystem::path& path, const NamedProjection& projection) {
    std::filesystem::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out << "tick\t" << projection.tick << "\n";
        for (const auto& [name, value] : projection.fields) out << name << '\t' << value << '\n';
    }
    std::filesystem::rename(part, path);
}

// The ticks either side wrote a projection of into `folder`.
inline std::set<std::uint64_t> written_ticks(const std::filesystem::path& folder) {
    std::set<std::uint64_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view side : {"host-tick-", "joiner-tick-"})
            if (name.starts_with(side) && name.ends_with(".txt"))
                out.insert(std::stoull(name.substr(side.size(), name.size() - side.size() - 4)));
    }
    return out;
}

inline std::optional<NamedProjection> read_projection(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || !line.starts_with("tick\t")) return std::nullopt;
    NamedProjection out;
    out.tick = std::stoull(line.substr(5));
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return std::nullopt;
        out.fields.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return out;
}

// The first field in which two projections of one tick differ, or none
// when they are equal. Where the layouts part (a list of another length),
// both fields are named.
inline std::optional<std::string> first_differing_field(const NamedProjection& ours, const NamedProjection& theirs) {
    if (ours.tick != theirs.tick) return fmt::format("tick {} against tick {}", ours.tick, theirs.tick);
    const std::size_t n = std::min(ours.fields.size(), theirs.fields.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [name, value] = ours.fields[i];
        const auto& [other_name, other_value] = theirs.fields[i];
        if (name != other_name)
            return fmt::format("tick {}: {} = {} against {} = {}", ours.tick, name, value, other_name, other_value);
        if (value != other_value) return fmt::format("tick {}: {}: {} vs {}", ours.tick, name, value, other_value);
    }
    if (ours.fields.size() == theirs.fields.size()) return std::nullopt;
    if (ours.fields.size() > n)
        return fmt::format("tick {}: {}: {} vs none", ours.tick, ours.fields[n].first, ours.fields[n].second);
    return fmt::format("tick {}: {}: none vs {}", ours.tick, theirs.fields[n].first, theirs.fields[n].second);
}

// The projections of the last 64 accepted ticks: each tick's canonical
// stream as the match digests it, with the field map of the last named
// projection. Naming every tick would cost more than the tick itself and
// slow the match the test plays, so a tick is projected with its names only
// when its stream's length differs from the map's, or the map is 16 ticks
// old: a stream of the same length between two named ticks has the same
// fields in all but a contrived state.
class TickProjections {
public:
    static constexpr std::size_t kKept = 64;
    static constexpr std::uint64_t kRenameEvery = 16;

    // The tick observer's part: the projection of the tick just accepted.
    void keep(const network_session::NetworkMatch& match, std::uint64_t tick) {
        Entry& e = ring_[tick % kKept];
        e = Entry{tick, {}, nullptr, {}};
        if (cached_for_ != &match) {
            cache_.reset();
            if (auto made = hotseat_match::replay::ReplayCache::create(
                    hotseat_match::replay::replay_match(match.runtime().match())))
                cache_ = std::make_unique<hotseat_match::replay::ReplayCache>(std::move(*made));
            cached_for_ = &match;
            map_.reset();
        }
        auto snapshot = match.runtime().encode_snapshot(cache_.get());
        if (!snapshot) {
            e.failure = snapshot.error();
            return;
        }
        if (!map_ || map_length_ != snapshot->bytes.size() || tick >= named_at_ + kRenameEvery || tick < named_at_) {
            auto named = match.runtime().encode_snapshot(nullptr);
            if (!named) {
                e.failure = named.error();
                return;
            }
            map_ = std::make_shared<const std::vector<replay::ProjectionField>>(std::move(named->fields));
            map_length_ = named->bytes.size();
            named_at_ = tick;
            snapshot->bytes = std::move(named->bytes);
        }
        e.bytes = std::move(snapshot->bytes);
        e.fields = map_;
    }

    // The tick's named projection, while it is still kept.
    std::optional<NamedProjection> named(std::uint64_t tick) const {
        const Entry& e = ring_[tick % kKept];
        if (!e.tick || *e.tick != tick || !e.failure.empty() || !e.fields) return std::nullopt;
        return name_projection(tick, hotseat_match::runtime::RuntimeSnapshot{e.bytes, *e.fields});
    }

    // Writes the projection of every tick a divergence names, once each,
    // into `folder` as "{side}-tick-{tick}.txt"; a tick no longer kept is
    // written as a file saying so.
    void write_divergences(const network_session::NetworkMatch& match, const std::filesystem::path& folder,
                           std::string_view side) {
        std::vector<std::uint64_t> ticks;
        if (match.divergence()) ticks.push_back(match.divergence()->tick);
        for (const auto& [peer, divergence] : match.ledger().divergences()) ticks.push_back(divergence.tick);
        for (const std::uint64_t tick : ticks) {
            if (!written_.insert(tick).second) continue;
            if (auto projection = named(tick))
                write_projection(projection_file(folder, side, tick), *projection);
            else
                write_projection(projection_file(folder, side, tick),
                                 NamedProjection{tick, {{"not kept: older than the last 64 ticks", ""}}});
        }
    }
    const std::set<std::uint64_t>& written() const { return written_; }

private:
    struct Entry {
        std::optional<std::uint64_t> tick;
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<const std::vector<replay::ProjectionField>> fields;
        std::string failure;
    };
    std::array<Entry, kKept> ring_{};
    std::set<std::uint64_t> written_;
    // The cache of the match the stream is projected from, and the last map.
    const network_session::NetworkMatch* cached_for_ = nullptr;
    std::unique_ptr<hotseat_match::replay::ReplayCache> cache_;
    std::shared_ptr<const std::vector<replay::ProjectionField>> map_;
    std::size_t map_length_ = 0;
    std::uint64_t named_at_ = 0;
};

// What the two sides wrote for `tick`: the first differing field, or why
// there is none to name.
inline std::string compare_written(const std::filesystem::path& folder, std::uint64_t tick) {
    const auto ours = read_projection(projection_file(folder, "host", tick));
    const auto theirs = read_projection(projection_file(folder, "joiner", tick));
    if (!ours || !theirs)
        return fmt::format("tick {}: no projection written ({}{})", tick, ours ? "" : "host ", theirs ? "" : "joiner");
    return first_differing_field(*ours, *theirs).value_or(fmt::format("tick {}: equal projections", tick));
}

}  // namespace kx::client::desktop::testing
