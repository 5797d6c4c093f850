// A match's music playlist: an order of up to 32 track identities over a fixed
// set of checked track files of one game-data folder, handing out one open
// current-track request at a time. Each request carries the playlist's serial
// and a fresh callback number, so that a notice belonging to an older request
// is recognised.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::cue_audio {

inline constexpr std::size_t kPlaylistTracks = 32;

struct TrackEntry {
    std::uint32_t identity = 0;
    std::string path;   // in the game data; its extension names the format
    std::string label;  // carried with the track
};

struct MusicRequest {
    std::uint64_t serial = 0;
    std::uint64_t callback = 0;
    std::int32_t index = 0;
    std::uint32_t track = 0;
    friend bool operator==(const MusicRequest&, const MusicRequest&) = default;
};

class SourceMusicPlaylist {
public:
    [[nodiscard]] static std::expected<SourceMusicPlaylist, std::string> create(
        std::uint64_t owner, std::shared_ptr<const assets::NativeDirectory> folder, std::uint32_t play,
        std::vector<std::uint32_t> order, std::int32_t start, std::vector<TrackEntry> tracks);
    // A one-track playlist of the results music, repeating when asked.
    [[nodiscard]] static std::expected<SourceMusicPlaylist, std::string> results(
        std::uint64_t owner, std::shared_ptr<const assets::NativeDirectory> folder, std::uint8_t track, bool repeat,
        TrackEntry entry);
    // No request, a new open request, or the error's text.
    [[nodiscard]] std::expected<std::optional<MusicRequest>, std::string> begin_current();
    // Whether the playlist may move to another track now: it plays, has an
    // order and holds no open request.
    bool may_advance() const { return play_ != 0 && !order_.empty() && !open_; }
    // The next track of the order (wrapping at its end) as the open request.
    [[nodiscard]] std::expected<MusicRequest, std::string> advance();
    // Clears the open request when it is `request`; whether it was.
    bool take_open(const MusicRequest& request);
    // The results track ended: a repeating results playlist may start it again.
    void track_ended() { third_ = results_; }
    // Whether a results playlist waits to start its track again; clears it.
    bool take_restart() { return std::exchange(third_, false) && repeat_; }

    std::uint64_t owner() const { return owner_; }
    std::uint64_t serial() const { return serial_; }
    const std::vector<std::uint32_t>& order() const { return order_; }
    const std::vector<TrackEntry>& tracks() const { return tracks_; }
    const std::shared_ptr<const assets::NativeDirectory>& folder() const { return folder_; }
    const std::optional<MusicRequest>& open_request() const { return open_; }
    std::int32_t index() const { return index_; }
    bool is_results() const { return results_; }
    bool repeats() const { return repeat_; }

private:
    SourceMusicPlaylist() = default;
    // Opens the request of the current index (the begin's steps after its checks).
    [[nodiscard]] std::expected<MusicRequest, std::string> open_current();
    bool callbacks_usable_ = true;
    std::uint64_t last_callback_ = 0;
    std::optional<MusicRequest> open_;
    std::vector<std::uint32_t> order_;
    std::uint64_t serial_ = 0;
    std::uint32_t play_ = 0;
    std::int32_t index_ = 0;
    std::vector<TrackEntry> tracks_;
    std::shared_ptr<const assets::NativeDirectory> folder_;
    std::uint64_t owner_ = 0;
    bool results_ = false;
    bool repeat_ = true;
    bool third_ = false;
};

}  // namespace kx::client::cue_audio
