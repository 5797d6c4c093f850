// Atomic replacement of one file through numbered, locked temporary slots.
#include "kx/base/atomic_file.hpp"

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::base {

namespace fs = std::filesystem;

fs::path temporary_slot_path(const fs::path& target, int slot) {
    return target.parent_path() / ("." + target.filename().string() + ".tmp." + std::to_string(slot));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

TemporaryFile::~TemporaryFile() { close(); }

int TemporaryFile::close() {
    if (fd_ < 0) return 0;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Where the target lives: a whole path with AT_FDCWD, or a name inside a
// folder the caller holds open. Slot names are formed the same way for both.
struct Place {
    int dir;
    const fs::path& target;
};

// A leftover slot is removed only while we hold its lock, only if the name still
// names the inode we locked, and only if it has been untouched for a while: a
// live writer holds the lock from creation, and a slot created a moment ago but
// not yet locked is too fresh to count.
void reclaim_if_stale(const Place& place, const fs::path& slot) {
    Fd f{::openat(place.dir, slot.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return;
    struct stat opened {};
    if (::fstat(f.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return;
    struct stat named {};
    if (::fstatat(place.dir, slot.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
    std::time_t now = std::time(nullptr);
    if (now - named.st_mtime < kStaleSlotSeconds) return;
    ::unlinkat(place.dir, slot.c_str(), 0);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t chunk = bytes.size() - done;
        if (chunk > static_cast<std::size_t>(INT_MAX)) chunk = INT_MAX;
        ssize_t n = ::write(fd, bytes.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

std::expected<TemporaryFile, WriteFailure> create_slot(const Place& place, int slots) {
    for (int slot = 0; slot < slots; ++slot) {
        fs::path path = temporary_slot_path(place.target, slot);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int fd = ::openat(place.dir, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                // A fresh file: nobody else can hold its lock yet.
                ::flock(fd, LOCK_EX | LOCK_NB);
                return TemporaryFile(std::move(path), fd);
            }
            if (errno != EEXIST) return std::unexpected(WriteFailure{WriteStep::CreateTemporary, errno});
            if (attempt == 0) reclaim_if_stale(place, path);
        }
    }
    return std::unexpected(WriteFailure{WriteStep::NoFreeSlot, 0});
}

std::expected<void, WriteFailure> replace_in(const Place& place, std::span<const std::uint8_t> bytes,
                                             const ReplaceOptions& options) {
    auto slot = create_slot(place, options.slots);
    if (!slot) return std::unexpected(slot.error());

    auto fail = [&](WriteStep step, int error) -> std::expected<void, WriteFailure> {
        slot->close();
        ::unlinkat(place.dir, slot->path().c_str(), 0);
        return std::unexpected(WriteFailure{step, error});
    };

    if (options.after_create && !options.after_create()) return fail(WriteStep::Aborted, 0);
    int error = 0;
    if (!write_all(slot->fd(), bytes, error)) return fail(WriteStep::Write, error);
    if (int e = sync_fd(slot->fd()); e != 0) return fail(WriteStep::Sync, e);
    if (options.before_rename && !options.before_rename()) return fail(WriteStep::Aborted, 0);
    // Renaming while the lock is still held keeps a cleaner from taking the slot.
    if (::renameat(place.dir, slot->path().c_str(), place.dir, place.target.c_str()) != 0)
        return fail(WriteStep::Replace, errno);
    slot->close();

    // The rename itself must reach the device too.
    if (place.dir != AT_FDCWD) {
        sync_fd(place.dir);
        return {};
    }
    fs::path folder = place.target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) sync_fd(dir.fd);
    return {};
}

}  // namespace

std::expected<TemporaryFile, WriteFailure> create_temporary_file(const fs::path& target, int slots) {
    return create_slot(Place{AT_FDCWD, target}, slots);
}

std::expected<void, WriteFailure> replace_file(const fs::path& target, std::span<const std::uint8_t> bytes,
                                               const std::function<bool()>& before_rename,
                                               const std::function<bool()>& after_create) {
    return replace_in(Place{AT_FDCWD, target}, bytes, ReplaceOptions{kTemporarySlots, after_create, before_rename});
}

std::expected<void, WriteFailure> replace_file(const fs::path& target, std::span<const std::uint8_t> bytes,
                                               const ReplaceOptions& options) {
    return replace_in(Place{AT_FDCWD, target}, bytes, options);
}

std::expected<void, WriteFailure> replace_file_at(int folder_fd, const fs::path& name,
                                                  std::span<const std::uint8_t> bytes, const ReplaceOptions& options) {
    return replace_in(Place{folder_fd, name}, bytes, options);
}

}  // namespace kx::base
