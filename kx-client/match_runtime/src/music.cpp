// Checking a playlist's tracks and order, its serial from the process-wide
// counter, and the open current-track request.
#include "kx/client/match_runtime/music.hpp"

#include <algorithm>
#include <atomic>
#include <limits>

#include <fmt/format.h>

#include "kx/platform/audio.hpp"

namespace kx::client::cue_audio {
namespace {

// Builds a validated playlist and hands out numbered requests for its current track, at most one
// open at a time. create checks the tracks and order before taking a serial, and results wraps it
// for a single track. begin_current opens a request only when none is open, while advance moves
// the index and replaces the open one. A caller closes a request through take_open, which accepts
// only the one now open.
constexpr std::string_view kUncheckedTracks =
    "Music needs distinct full track identities mapped to checked WAV/OGG files.";
constexpr std::string_view kSerialExhausted = "Music callback serial is exhausted.";

std::atomic<std::uint64_t> g_serials{0};

// Returns the value before the increment, so the first playlist gets 0. A failed exchange reloads
// current and the limit is tested again, so the counter stops at the maximum instead of wrapping
// to used serials. Relaxed order suffices because only uniqueness matters.
std::optional<std::uint64_t> take_serial() {
    std::uint64_t current = g_serials.load(std::memory_order_relaxed);
    do {
        if (current == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    } while (!g_serials.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
    return current;
}

}  // namespace

std::expected<SourceMusicPlaylist, std::string> SourceMusicPlaylist::create(
    std::uint64_t owner, std::shared_ptr<const assets::NativeDirectory> folder, std::uint32_t play,
    std::vector<std::uint32_t> order, std::int32_t start, std::vector<TrackEntry> tracks) {
    auto known = [&](std::uint32_t identity) {
        return std::ranges::any_of(tracks, [&](const TrackEntry& t) { return t.identity == identity; });
    };
    bool checked = tracks.size() <= kPlaylistTracks;
    // Each identity is compared with the earlier ones, and the flag ends both loops at the first
    // bad path or duplicate.
    for (std::size_t i = 0; checked && i < tracks.size(); ++i) {
        checked = platform::audio_format_from_path(tracks[i].path).has_value();
        for (std::size_t j = 0; checked && j < i; ++j) checked = tracks[j].identity != tracks[i].identity;
    }
    // The order may repeat a track or be empty, but may not name an unlisted one.
    if (!checked || !std::ranges::all_of(order, known)) return std::unexpected(std::string(kUncheckedTracks));
    if (order.size() > kPlaylistTracks)
        return std::unexpected(fmt::format("Playlist has {} tracks; at most 32 are supported.", order.size()));
    // Taken after the checks, so rejected input uses up no serial.
    const auto serial = take_serial();
    if (!serial) return std::unexpected(std::string(kSerialExhausted));
    SourceMusicPlaylist p;
    p.order_ = std::move(order);
    p.serial_ = *serial;
    p.play_ = play;
    // Not range-checked here; open_current rejects a bad start when a track is requested.
    p.index_ = start;
    p.tracks_ = std::move(tracks);
    p.folder_ = std::move(folder);
    p.owner_ = owner;
    return p;
}

std::expected<SourceMusicPlaylist, std::string> SourceMusicPlaylist::results(
    std::uint64_t owner, std::shared_ptr<const assets::NativeDirectory> folder, std::uint8_t track, bool repeat,
    TrackEntry entry) {
    std::vector<TrackEntry> tracks;
    tracks.push_back(std::move(entry));
    // The entry's identity must equal track, or create refuses it. With one track, advance returns
    // to index 0.
    auto playlist = create(owner, std::move(folder), 1, {track}, 0, std::move(tracks));
    if (!playlist) return playlist;
    playlist->results_ = true;
    playlist->repeat_ = repeat;
    return playlist;
}

std::expected<std::optional<MusicRequest>, std::string> SourceMusicPlaylist::begin_current() {
    // Having nothing to start is an empty success, not an error.
    if (play_ == 0 || order_.empty() || open_) return std::optional<MusicRequest>{};
    auto opened = open_current();
    if (!opened) return std::unexpected(std::move(opened.error()));
    return std::optional<MusicRequest>(*opened);
}

std::expected<MusicRequest, std::string> SourceMusicPlaylist::advance() {
    if (!order_.empty()) {
        // 32-bit signed arithmetic; the increment wraps.
        const auto length = static_cast<std::int32_t>(order_.size());
        // With three tracks, index 2 wraps to 0. The largest index wraps to -2147483648, whose
        // remainder is -2, which open_current rejects.
        index_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(index_) + 1u) % length;
    }
    return open_current();
}

bool SourceMusicPlaylist::take_open(const MusicRequest& request) {
    // A stale request leaves the current one open.
    if (open_ != request) return false;
    open_.reset();
    return true;
}

std::expected<MusicRequest, std::string> SourceMusicPlaylist::open_current() {
    if (index_ < 0 || static_cast<std::size_t>(index_) >= order_.size())
        return std::unexpected(fmt::format("Original playlist index {} is outside its track array.", index_));
    // Follows the index check, so a bad index keeps the old request, while running out of callback
    // numbers leaves none open.
    open_.reset();
    if (!callbacks_usable_) return std::unexpected(std::string(kSerialExhausted));
    if (last_callback_ == std::numeric_limits<std::uint64_t>::max()) {
        callbacks_usable_ = false;
        return std::unexpected(std::string(kSerialExhausted));
    }
    ++last_callback_;
    // The new callback number sets this request apart from earlier ones for the same track.
    open_ = MusicRequest{serial_, last_callback_, index_, order_[static_cast<std::size_t>(index_)]};
    return *open_;
}

}  // namespace kx::client::cue_audio
