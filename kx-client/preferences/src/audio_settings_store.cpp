// The audio settings file "audio-settings.bin": the 11-byte record (magic
// "KXAS", version 1, then volume and mute byte per channel) and its store,
// which reads only a regular file, never writes over a record of a newer
// version, and replaces the file whole through a temporary beside it.
#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

// Loads and saves volume and mute choices as a small binary record. Loading passes the bytes from
// read_head to decode_audio_settings, which checks them before it returns settings. Saving checks
// the target, encodes the settings and gives the bytes to base::replace_file, asking newer_version
// both beforehand and from the callback. The store keeps only its path, which
// open_audio_settings_store checks once, so each load or save looks at the disk afresh.
constexpr std::array<std::uint8_t, 4> kMagic = {'K', 'X', 'A', 'S'};
// Four magic bytes, one version byte and two bytes for each of three channels: 4 + 1 + 6 = 11. A
// change in the number of channels must change this too, or the decoder's offsets no longer match
// the length it requires.
constexpr std::size_t kRecordBytes = 11;

// Owns the descriptor, so the early returns in read_head close it as well. A failed open leaves a
// negative value, which is not closed.
struct SettingsFd {
    int fd = -1;
    ~SettingsFd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string io_failure(std::string_view step, int error) {
    return fmt::format("audio settings {} failed: {}", step, system_error_text(error));
}

// At most 12 bytes of a regular file; nothing when it does not exist.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_head(const fs::path& path) {
    // lstat looks at the name itself, so a symbolic link is refused here instead of being
    // followed. It also keeps a FIFO found at this point from being opened, which could block.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(io_failure("Inspect", errno));
    }
    if (!S_ISREG(named.st_mode)) return std::unexpected(std::string("audio settings path is not a regular file"));
    SettingsFd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (f.fd < 0) return std::unexpected(io_failure("Read", errno));
    // The name may have come to mean another file between lstat and open, so the type is checked
    // again on the descriptor that is actually read.
    struct stat opened {};
    if (::fstat(f.fd, &opened) != 0) return std::unexpected(io_failure("Inspect", errno));
    if (!S_ISREG(opened.st_mode)) return std::unexpected(std::string("audio settings path is not a regular file"));
    // The spare byte exposes a file that is too long: it yields 12 bytes, and the decoder refuses
    // any length but 11. The rest of a large file is never read.
    std::vector<std::uint8_t> bytes(kRecordBytes + 1);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the buffer is full
    // or the file ends. An interrupted call is repeated.
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(io_failure("Read", errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// A record a newer version wrote: the magic and a version above 1.
std::optional<std::string> newer_version(const fs::path& path) {
    auto head = read_head(path);
    // Byte 4 is the version, so at least five bytes are needed. A missing, unreadable or shorter
    // file counts as not newer; length beyond that does not matter, since a newer record may have
    // another size.
    if (!head || !*head || (*head)->size() < 5) return std::nullopt;
    const auto& b = **head;
    if (!std::equal(kMagic.begin(), kMagic.end(), b.begin()) || b[4] <= 1) return std::nullopt;
    return fmt::format("invalid saved audio settings: unsupported audio settings version {}", b[4]);
}

// Accepts a path that starts at the root, names a file and has no ".." part. "/a/b.bin" passes;
// "/", "/a/" and "/a/../b.bin" do not, the first two because their filename is empty.
bool plain_absolute(const fs::path& path) {
    const std::string text = path.native();
    if (text.empty() || text.front() != '/') return false;
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

class FileAudioSettingsStore final : public AudioSettingsStore {
public:
    explicit FileAudioSettingsStore(fs::path path) : path_(std::move(path)) {}
    const fs::path& path() const override { return path_; }

    [[nodiscard]] std::expected<AudioSettings, std::string> load(const AudioSettings& fallback) override {
        auto bytes = read_head(path_);
        if (!bytes) return std::unexpected(bytes.error());
        // A missing file is the normal first-run case and gives the caller's fallback. A damaged
        // record is an error instead, so the caller can tell the two apart.
        if (!*bytes) return fallback;
        auto decoded = decode_audio_settings(**bytes);
        if (!decoded) return std::unexpected(fmt::format("invalid saved audio settings: {}", decoded.error()));
        return *decoded;
    }

    [[nodiscard]] std::expected<void, std::string> save(const AudioSettings& settings) override {
        // newer_version drops the errors of read_head, so an unsuitable path must be refused here.
        // A missing file is fine, because the save creates it.
        struct stat named {};
        if (::lstat(path_.c_str(), &named) != 0) {
            if (errno != ENOENT) return std::unexpected(io_failure("Inspect", errno));
        } else if (!S_ISREG(named.st_mode)) {
            return std::unexpected(std::string("audio settings path is not a regular file"));
        }
        if (auto newer = newer_version(path_)) return std::unexpected(*newer);
        const std::vector<std::uint8_t> record = encode_audio_settings(settings);
        // Carries the refusal text out of the callback, which itself can only answer yes or no.
        std::optional<std::string> guard;
        // The version is checked again from inside the replacement, because another program may
        // have written a newer record since the first check. Returning false stops the
        // replacement.
        auto written = base::replace_file(path_, record, [&] {
            guard = newer_version(path_);
            return !guard;
        });
        if (written) return {};
        switch (written.error().step) {
            case base::WriteStep::NoFreeSlot:
                return std::unexpected(std::string("audio settings temporary name attempts exhausted"));
            case base::WriteStep::Aborted:
                return std::unexpected(guard.value_or(std::string("audio settings Replace failed")));
            case base::WriteStep::CreateTemporary:
                return std::unexpected(io_failure("CreateTemporary", written.error().error));
            case base::WriteStep::Write: return std::unexpected(io_failure("WriteTemporary", written.error().error));
            case base::WriteStep::Sync: return std::unexpected(io_failure("SyncTemporary", written.error().error));
            case base::WriteStep::Replace: break;
        }
        return std::unexpected(io_failure("Replace", written.error().error));
    }

private:
    fs::path path_;
};

}  // namespace

// Accepts exactly one complete version 1 record. Length comes first, which makes the fixed offsets
// below valid.
std::expected<AudioSettings, std::string> decode_audio_settings(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kRecordBytes) {
        return std::unexpected(fmt::format("audio settings require {} bytes, received {}", kRecordBytes, bytes.size()));
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return std::unexpected(std::string("invalid audio settings record signature"));
    }
    if (bytes[4] != 1) return std::unexpected(fmt::format("unsupported audio settings version {}", bytes[4]));
    AudioSettings settings;
    for (std::size_t c = 0; c < settings.channels.size(); ++c) {
        // Channel c has its volume at 5 + 2c and its mute byte right after, so channel 2 uses
        // bytes 9 and 10, the last two of the record.
        const std::uint8_t volume = bytes[5 + 2 * c];
        const std::uint8_t mute = bytes[6 + 2 * c];
        if (mute > 1) return std::unexpected(fmt::format("invalid audio mute flags {}", mute));
        if (volume > 100) return std::unexpected(fmt::format("audio volume {} is outside 0..=100", volume));
        // The initialiser takes mute before volume, the reverse of their order in the file.
        settings.channels[c] = {mute, volume};
    }
    return settings;
}

std::vector<std::uint8_t> encode_audio_settings(const AudioSettings& settings) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(1);
    for (const AudioChannelSettings& c : settings.channels) {
        out.push_back(c.volume);
        // Any muted state is written as 1, since the decoder refuses mute bytes above 1.
        out.push_back(c.muted() ? 1 : 0);
    }
    return out;
}

// Checks only the form of the path and does not touch the disk, so a missing or unsuitable file
// first shows up in load or save.
std::expected<std::unique_ptr<AudioSettingsStore>, std::string> open_audio_settings_store(fs::path path) {
    if (!plain_absolute(path)) {
        return std::unexpected(std::string("audio settings require an absolute file path without parent traversal"));
    }
    return std::make_unique<FileAudioSettingsStore>(std::move(path));
}

}  // namespace kx::client::desktop
