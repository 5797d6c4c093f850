// The shared replay of the last network round saved to a ".kxsr" file, and
// a replay file checked against the game data in use. A save writes a new
// ".kxsr.part" beside the target (created exclusively, never through a
// link), flushes it, renames it over the target and flushes the folder, all
// through one descriptor of the folder; a link standing in the target's
// place is refused. Nothing but a complete file ever takes the target's name.
#include <algorithm>
#include <cerrno>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/assets/native.hpp"
#include "kx/base/check.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/multiplayer.hpp"
#include "kx/client/network_lobby/shared_replay_setup.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace shared_replay_files {

constexpr std::size_t kNameLetters = 48;
constexpr std::string_view kExtension = ".kxsr";
constexpr std::string_view kPartSuffix = ".part";

bool ascii_letter_or_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int sync_descriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// A new temporary `part` in the folder; a leftover of an interrupted save is
// removed (the link itself, never what it points to) and the name tried once more.
int create_part(int folder, const std::string& part) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder, part.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlinkat(folder, part.c_str(), 0) == 0)
        fd = ::openat(folder, part.c_str(), kFlags, 0644);
    return fd;
}

// Writes `bytes` to `name` in `folder` through `part`: 0, or the errno of the
// step that failed, with the temporary removed.
int replace_in_folder(int folder, const std::string& name, const std::string& part,
                      std::span<const std::uint8_t> bytes) {
    int error = 0;
    {
        Descriptor file(create_part(folder, part));
        if (file.fd < 0) return errno;
        struct stat st {};
        if (::fstat(file.fd, &st) != 0)
            error = errno;
        else if (!S_ISREG(st.st_mode))
            error = EINVAL;
        else if (!write_all(file.fd, bytes))
            error = errno;
        else
            error = sync_descriptor(file.fd);
        if (error == 0 && ::close(std::exchange(file.fd, -1)) != 0) error = errno;
    }
    if (error == 0) {
        struct stat target {};
        if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(target.st_mode))
            error = ELOOP;
    }
    if (error == 0 && ::renameat(folder, part.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder, part.c_str(), 0);
        return error;
    }
    sync_descriptor(folder);
    return 0;
}

// The verifier's lower-case sentence as a status line: its first letter
// raised and a full stop after it.
std::string as_sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    text += '.';
    return text;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whole file, or the errno of opening or reading it; a file that grows
// past the bound reads as one byte over it.
std::expected<std::vector<std::uint8_t>, int> read_bounded(const fs::path& path, std::size_t bound) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) return std::unexpected(errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    while (bytes.size() <= bound) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk,
                     chunk + std::min<std::size_t>(static_cast<std::size_t>(n), bound + 1 - bytes.size()));
    }
    return bytes;
}

}  // namespace shared_replay_files

std::string shared_replay_file_name(std::string_view game_name) {
    std::string name;
    for (const char c : game_name) {
        if (name.size() == shared_replay_files::kNameLetters) break;
        if (shared_replay_files::ascii_letter_or_digit(c)) name += c;
    }
    if (name.empty()) name = "match";
    name += shared_replay_files::kExtension;
    return name;
}

void DesktopShell::save_shared_replay() {
    using namespace shared_replay_files;
    if (!multiplayer.last_shared_replay) return;
    const auto& [game_name, replay] = *multiplayer.last_shared_replay;
    fs::path folder;
    // A chosen folder left blank counts as none chosen.
    if (multiplayer.replay_folder && !trimmed(*multiplayer.replay_folder).empty()) {
        folder = fs::path(std::string(trimmed(*multiplayer.replay_folder)));
    } else if (storage) {
        folder = *storage / "replays";
    } else {
        multiplayer.status =
            storage.error().empty() ? std::string("The user storage folder is unavailable.") : storage.error();
        return;
    }
    if (auto outside = check_outside_game_data(folder, original_data_roots()); !outside) {
        multiplayer.status = outside.error().text;
        return;
    }
    auto bytes = replay.encode();
    if (!bytes) {
        multiplayer.status = bytes.error().to_string();
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    Descriptor dir;
    if (!ec) {
        dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd < 0) ec = std::error_code(errno, std::system_category());
    }
    if (ec) {
        multiplayer.status = fmt::format("Could not create {}: {}", folder.string(), system_error_text(ec.value()));
        return;
    }
    const std::string name = shared_replay_file_name(game_name);
    const std::string part = name + std::string(kPartSuffix);
    if (const int error = replace_in_folder(dir.fd, name, part, *bytes); error != 0) {
        multiplayer.status = fmt::format("Could not save the shared replay: {}", system_error_text(error));
        return;
    }
    multiplayer.status = fmt::format("Saved the shared replay to {}.", (folder / name).string());
}

void DesktopShell::check_shared_replay() {
    using namespace shared_replay_files;
    const std::string path_text(trimmed(multiplayer.replay_path_text));
    if (!data_directory) {
        multiplayer.status = "Choose the game data folder first.";
        return;
    }
    if (path_text.empty()) {
        multiplayer.status = "Type the path of a shared replay file.";
        return;
    }
    const fs::path path(path_text);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        multiplayer.status = fmt::format("Could not open {}: {}", path_text, system_error_text(errno));
        return;
    }
    constexpr std::string_view kTooLarge = "This replay is too large to load.";
    if (st.st_size > static_cast<off_t>(network_replay::kSharedReplayLimit)) {
        multiplayer.status = std::string(kTooLarge);
        return;
    }
    auto bytes = read_bounded(path, network_replay::kSharedReplayLimit);
    if (!bytes) {
        multiplayer.status = fmt::format("Could not read {}: {}", path_text, system_error_text(bytes.error()));
        return;
    }
    if (bytes->size() > network_replay::kSharedReplayLimit) {
        multiplayer.status = std::string(kTooLarge);
        return;
    }
    const network_lobby::LocalSetupFormat local(data_directory);
    auto replay = network_replay::SharedReplay::decode(*bytes, local);
    if (!replay) {
        multiplayer.status = as_sentence(replay.error().to_string());
        return;
    }
    auto verified = replay->verify(local);
    if (!verified) {
        multiplayer.status = as_sentence(verified.error().to_string());
        return;
    }
    KX_CHECK(verified->has_value(), "a check that nobody stops runs to its end");
    multiplayer.status = fmt::format("The shared replay reproduces its recorded result: {} ticks, {} commands.",
                                     (*verified)->final_tick, (*verified)->command_count);
}

}  // namespace kx::client::desktop
