// Removal of named user files through descriptors: the storage folder is
// opened once without following a link, every name is looked at and removed
// relative to it, and a folder is emptied through its own descriptor.
#include "kx/client/settings/user_files.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {
namespace {

// Deeper than any folder the program writes; a deeper tree is refused.
constexpr int kMaxDepth = 32;

std::string system_error(int code) { return std::error_code(code, std::system_category()).message(); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// 0 on success, else the errno of the first failure.
int remove_entry(int parent, const char* name, int depth);

int remove_tree(int parent, const char* name, int depth) {
    if (depth > kMaxDepth) return ELOOP;
    Descriptor dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    DIR* stream = ::fdopendir(dir.get());
    if (stream == nullptr) return errno;
    const int fd = dir.release();
    int failure = 0;
    while (failure == 0) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            failure = errno;
            break;
        }
        const std::string_view child = entry->d_name;
        if (child == "." || child == "..") continue;
        failure = remove_entry(fd, entry->d_name, depth + 1);
    }
    ::closedir(stream);
    if (failure != 0) return failure;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int remove_entry(int parent, const char* name, int depth) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return remove_tree(parent, name, depth);
    return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
}

bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::expected<std::size_t, std::string> remove_user_files(const std::filesystem::path& folder,
                                                          std::span<const std::string_view> names,
                                                          std::span<const std::filesystem::path> roots) {
    if (auto outside = check_outside_game_data(folder, roots); !outside) return std::unexpected(outside.error().text);
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) {
        // No folder: nothing of it to remove.
        if (errno == ENOENT) return std::size_t{0};
        const int code = errno;
        return std::unexpected(fmt::format("Could not remove {}: {}", folder.string(), system_error(code)));
    }
    // The failure names the joined path, as the user would look for it.
    const auto failed = [&](std::string_view name, int code) {
        return std::unexpected(fmt::format("Could not remove {}: {}", (folder / name).string(), system_error(code)));
    };
    // Every name is checked before the first removal, so a bad list removes nothing.
    for (std::string_view name : names)
        if (!plain_name(name)) return failed(name, EINVAL);
    std::size_t removed = 0;
    for (std::string_view name : names) {
        const std::string text(name);
        struct stat st {};
        if (::fstatat(dir.get(), text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return failed(name, errno);
        }
        if (const int failure = remove_entry(dir.get(), text.c_str(), 0); failure != 0) {
            if (failure == ENOENT) continue;
            return failed(name, failure);
        }
        ++removed;
    }
    return removed;
}

}  // namespace kx::client::desktop
