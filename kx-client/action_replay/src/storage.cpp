// Saved action replay files over plain POSIX calls, so that every step
// names what it touches: metadata is read without following links, the
// temporary is created new with O_EXCL|O_NOFOLLOW, and a load opens with
// O_NOFOLLOW|O_NONBLOCK and checks the open descriptor, so that a link or a
// FIFO swapped in after the first check is neither followed nor waited on.
#include "kx/client/action_replay/storage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"

namespace kx::client::action_replay::storage {

namespace {

namespace fs = std::filesystem;

std::string os_text(int error) { return std::system_category().message(error); }

std::unexpected<std::string> refuse_replay(std::string_view text) { return std::unexpected(std::string(text)); }

bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool reserved_device_name(std::string_view stem) {
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

// The file descriptor of a load, closed on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fmt::format("Could not write replay file: {}", os_text(errno)));
        }
        if (n == 0) return std::unexpected(fmt::format("Could not write replay file: {}", os_text(EIO)));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The folder's entries reach the disk; the rename has already committed
// the file, so a folder that cannot be synced is not a failed save.
void sync_directory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string size_limit_text() { return fmt::format("Replay file exceeds the {} byte size limit.", kMaxReplayBytes); }

std::expected<void, std::string> validate_replay_stem(std::string_view stem) {
    if (stem.empty()) return refuse_replay("Replay file name cannot be empty.");
    if (stem.size() > kMaxStemCharacters)
        return std::unexpected(fmt::format("Replay file name exceeds {} characters.", kMaxStemCharacters));
    for (const char c : stem)
        if (!ascii_alnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return refuse_replay(kNameCharacters);
    if (reserved_device_name(stem)) return refuse_replay("Replay file name uses a reserved system name.");
    return {};
}

std::expected<void, std::string> check_replay_file_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxFileNameBytes)
        return refuse_replay("Replay file name is empty or exceeds the maximum length.");
    if (name.find('/') != std::string_view::npos || name == "." || name == "..")
        return refuse_replay("Replay file name must not contain path separators or traversal.");
    if (!name.ends_with(kReplayExtension))
        return std::unexpected(fmt::format("Replay file name must end with {}.", kReplayExtension));
    return validate_replay_stem(name.substr(0, name.size() - kReplayExtension.size()));
}

std::expected<bool, std::string> prepare_replay_directory(const fs::path& directory, bool create) {
    if (directory.empty()) return refuse_replay("Replay directory path cannot be empty.");
    for (const fs::path& part : directory)
        if (part == "..") return refuse_replay("Replay directory path must not contain parent traversal.");
    struct stat st {};
    if (::lstat(directory.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        return refuse_replay(kRefusesNonDirectories);
    }
    const int error = errno;
    if (error != ENOENT) return std::unexpected(fmt::format("Could not inspect replay directory: {}", os_text(error)));
    if (!create) return false;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) return std::unexpected(fmt::format("Could not create replay directory: {}", ec.message()));
    if (::lstat(directory.c_str(), &st) != 0)
        return std::unexpected(fmt::format("Could not inspect replay directory: {}", os_text(errno)));
    if (!S_ISDIR(st.st_mode)) return refuse_replay(kRefusesNonDirectories);
    return true;
}

std::expected<void, std::string> check_replay_target(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(fmt::format("Could not inspect replay file: {}", os_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) return refuse_replay(kRefusesNonRegular);
    return {};
}

TemporaryReplayFile::TemporaryReplayFile(TemporaryReplayFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

TemporaryReplayFile::~TemporaryReplayFile() { (void)close(); }

int TemporaryReplayFile::close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

std::expected<TemporaryReplayFile, std::string> create_temporary_replay_file(const fs::path& target) {
    const fs::path name = target.filename();
    if (name.empty()) return refuse_replay("Replay destination has no file name.");
    for (std::uint32_t slot = 0; slot < kTemporarySlots; ++slot) {
        fs::path temporary = target.parent_path() / fmt::format(".{}.tmp.{}", name.string(), slot);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return TemporaryReplayFile(std::move(temporary), fd);
        if (errno == EEXIST) continue;
        return std::unexpected(fmt::format("Could not create temporary replay file: {}", os_text(errno)));
    }
    return refuse_replay(kNoFreeSlot);
}

std::expected<fs::path, std::string> save_replay(const fs::path& directory, std::string_view stem,
                                                 std::span<const std::uint8_t> bytes) {
    if (auto ok = validate_replay_stem(stem); !ok) return std::unexpected(std::move(ok.error()));
    if (bytes.empty()) return refuse_replay("Cannot save an empty replay file.");
    if (bytes.size() > kMaxReplayBytes) return std::unexpected(size_limit_text());
    if (auto ready = prepare_replay_directory(directory, true); !ready) return std::unexpected(std::move(ready.error()));
    const std::string file_name = std::string(stem) + std::string(kReplayExtension);
    if (auto ok = check_replay_file_name(file_name); !ok) return std::unexpected(std::move(ok.error()));
    const fs::path target = directory / file_name;
    if (auto ok = check_replay_target(target); !ok) return std::unexpected(std::move(ok.error()));
    auto temporary = create_temporary_replay_file(target);
    if (!temporary) return std::unexpected(std::move(temporary.error()));

    const auto commit = [&]() -> std::expected<void, std::string> {
        if (auto written = write_all(temporary->fd(), bytes); !written) return written;
        if (::fsync(temporary->fd()) != 0)
            return std::unexpected(fmt::format("Could not sync replay file: {}", os_text(errno)));
        if (const int error = temporary->close(); error != 0)
            return std::unexpected(fmt::format("Could not write replay file: {}", os_text(error)));
        // A link placed over the target meanwhile is refused, not replaced.
        if (auto ok = check_replay_target(target); !ok) return ok;
        if (::rename(temporary->path().c_str(), target.c_str()) != 0)
            return std::unexpected(fmt::format("Could not commit replay file: {}", os_text(errno)));
        return {};
    };
    if (auto committed = commit(); !committed) {
        (void)temporary->close();
        ::unlink(temporary->path().c_str());
        return std::unexpected(std::move(committed.error()));
    }
    sync_directory(directory);
    return target;
}

void order_listed_replays(std::vector<ListedReplay>& entries) {
    std::sort(entries.begin(), entries.end(), [](const ListedReplay& a, const ListedReplay& b) {
        if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
        if (a.modified && *a.modified != *b.modified) return *a.modified > *b.modified;
        return a.name > b.name;
    });
}

std::expected<std::vector<std::string>, std::string> list_replays(const fs::path& directory) {
    auto exists = prepare_replay_directory(directory, false);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists) return std::vector<std::string>{};
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) return std::unexpected(fmt::format("Could not read replay directory: {}", os_text(errno)));
    DIR* dir = ::fdopendir(dir_fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(dir_fd);
        return std::unexpected(fmt::format("Could not read replay directory: {}", os_text(error)));
    }
    std::vector<ListedReplay> entries;
    std::size_t examined = 0;
    while (examined < kListedEntryLimit) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;  // the end, or an entry that cannot be read
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        ++examined;
        if (!base::utf8_valid(name) || !check_replay_file_name(name)) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        entries.push_back({std::string(name), std::pair<std::int64_t, std::int64_t>{st.st_mtim.tv_sec,
                                                                                       st.st_mtim.tv_nsec}});
    }
    ::closedir(dir);
    order_listed_replays(entries);
    std::vector<std::string> names;
    names.reserve(std::min(entries.size(), kListedNameLimit));
    for (std::size_t i = 0; i < entries.size() && i < kListedNameLimit; ++i) names.push_back(std::move(entries[i].name));
    return names;
}

std::expected<std::vector<std::uint8_t>, std::string> load_replay_bytes(const fs::path& directory,
                                                                        std::string_view file_name) {
    return detail::load_replay_bytes(directory, file_name, {});
}

namespace detail {

std::expected<std::vector<std::uint8_t>, std::string> load_replay_bytes(const fs::path& directory,
                                                                        std::string_view file_name,
                                                                        const std::function<void(int fd)>& checked) {
    if (auto ok = check_replay_file_name(file_name); !ok) return std::unexpected(std::move(ok.error()));
    auto exists = prepare_replay_directory(directory, false);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists) return refuse_replay("Replay directory does not exist.");
    const fs::path target = directory / file_name;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::unexpected(fmt::format("Replay file {} was not found.", file_name));
        return std::unexpected(fmt::format("Could not inspect replay file {}: {}", file_name, os_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) return refuse_replay(kRefusesNonRegular);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return std::unexpected(size_limit_text());

    Descriptor file{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(fmt::format("Could not open replay file {}: {}", file_name, os_text(errno)));
    if (::fstat(file.fd, &st) != 0)
        return std::unexpected(fmt::format("Could not inspect replay file {}: {}", file_name, os_text(errno)));
    if (!S_ISREG(st.st_mode)) return refuse_replay("Replay storage refuses non-regular files.");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return std::unexpected(size_limit_text());
    if (checked) checked(file.fd);

    // Sized for what the file holds now plus one byte, which tells a file
    // that grew; it grows only up to the bound plus one.
    constexpr std::size_t kReadLimit = kMaxReplayBytes + 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    while (filled < kReadLimit) {
        if (filled == bytes.size()) bytes.resize(std::min(kReadLimit, bytes.size() * 2));
        const ssize_t n = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fmt::format("Could not read replay file {}: {}", file_name, os_text(errno)));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled == 0) return refuse_replay("Replay file is empty.");
    if (filled > kMaxReplayBytes) return std::unexpected(size_limit_text());
    bytes.resize(filled);
    return bytes;
}

}  // namespace detail

}  // namespace kx::client::action_replay::storage
