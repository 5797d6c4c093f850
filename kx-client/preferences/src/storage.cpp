// The user storage folder and its bounded, checked reads and atomic writes.
// Record files are inspected with lstat and opened with O_NOFOLLOW, so a link
// in place of a record is refused rather than followed.
#include "kx/client/preferences/storage.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/ascii.hpp"
#include "kx/base/atomic_file.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoHome = "No absolute user home directory is available";
// Counts bytes of the native path text, and a folder of exactly 4096 still passes.
constexpr std::size_t kFolderPathLimit = 4096;

StorageError make(StorageError::Kind kind, std::string text) { return StorageError{kind, std::move(text)}; }

// The errno comes in by value as an int, so formatting the message cannot disturb it. The label is
// lower-cased because it stands in mid-sentence here, unlike in the refusal messages, which begin
// with it.
StorageError system_error(std::string_view verb, const UserFileSpec& spec, int error) {
    return make(StorageError::Kind::System, fmt::format("Could not {} {} {}: {}", verb, base::ascii_lower(spec.label),
                                                        spec.noun, system_error_text(error)));
}

StorageError folder_refused(const UserFileSpec& spec) {
    return make(StorageError::Kind::FolderRefused,
                fmt::format("{} storage refuses directory symlinks and non-directories.", spec.label));
}

StorageError destination_refused(const UserFileSpec& spec) {
    return make(StorageError::Kind::DestinationRefused,
                fmt::format("{} storage refuses destination symlinks and non-regular files.", spec.label));
}

// Owns one descriptor and closes it at the end of the scope, so the early returns below need no
// cleanup. A failed open leaves -1, which is not closed. A copy would close the same descriptor
// twice, so keep it as a local.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// lstat; returns 0, or the errno.
int query(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0 ? 0 : errno; }

// Unset, empty and relative values all count as unusable, so the caller can move on to its next
// choice without telling them apart.
bool is_absolute_text(std::optional<std::string_view> v) { return v && !v->empty() && v->front() == '/'; }

// Steps shared by the first check and the check right before the rename.
std::optional<StorageError> check_destination(const fs::path& target, const UserFileSpec& spec) {
    struct stat st {};
    int e = query(target, st);
    if (e == ENOENT) return std::nullopt;
    if (e != 0) return system_error("inspect", spec, e);
    if (!S_ISREG(st.st_mode)) return destination_refused(spec);
    return std::nullopt;
}

// Accepts one leading plus and leading zeros, but no sign alone, no minus and no spaces. An empty
// optional means the text is not a number that fits 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so v is at most 4294967295 before the next multiplication and
        // the 64-bit sum cannot wrap. For "4294967296" the last digit brings v to 4294967296 and
        // the text is refused.
        if (v > 0xFFFF'FFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Reads until `size` bytes have arrived or the file ends; the errno of a failed read.
[[nodiscard]] std::expected<std::size_t, int> read_up_to(int fd, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out + got, size - got);
        // A signal arrived before any data did; try again and keep the bytes already gathered.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno);
        // End of file is not a failure: the caller gets a count below size.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// A file counts as newer only when it plainly says so; anything unreadable does not.
bool is_newer_record(const fs::path& target, const UserFileLocation& at) {
    // Without O_NONBLOCK, opening a FIFO that had been put in place of the record would wait for a
    // writer.
    Fd f{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return false;
    char buf[256];
    auto got = read_up_to(f.fd, buf, sizeof buf);
    if (!got) return false;
    std::string_view text(buf, *got);
    std::size_t first = text.find('\n');
    if (first == std::string_view::npos || text.substr(0, first) != at.spec().signature) return false;
    std::string_view rest = text.substr(first + 1);
    // When no second newline is found, substr takes all the remaining text, so a version line
    // without its line end is still read.
    std::string_view second = rest.substr(0, rest.find('\n'));
    constexpr std::string_view kVersion = "version=";
    if (!second.starts_with(kVersion)) return false;
    auto v = parse_u32(second.substr(kVersion.size()));
    return v && *v > at.version();
}

StorageError newer_error(const UserFileSpec& spec) {
    return make(
        StorageError::Kind::Newer,
        fmt::format("{} {} were saved by a newer version and have been kept unchanged.", spec.label, spec.noun));
}

}  // namespace

// Looks up name relative to the folder descriptor. Absence is an ordinary result, and only other
// failures come back as an errno. The lookup does not follow a final link, so a link is WrongKind
// whichever kind was asked for.
std::expected<UserPathKind, int> check_user_path_kind_at(int folder, const char* name, bool directory) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return UserPathKind::Absent;
        return std::unexpected(errno);
    }
    const bool expected = directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    return expected ? UserPathKind::Present : UserPathKind::WrongKind;
}

std::expected<UserPathKind, int> check_user_path_kind(const fs::path& path, bool directory) {
    // AT_FDCWD makes a relative path start at the working directory; an absolute path ignores it.
    return check_user_path_kind_at(AT_FDCWD, path.c_str(), directory);
}

// The number follows the platform's message, so the cause stays identifiable whatever the wording;
// on Linux, error 13 reads "Permission denied (os error 13)".
std::string system_error_text(int error) {
    return fmt::format("{} (os error {})", std::system_category().message(error), error);
}

// Picks the folder without creating anything. An absolute data_home wins over home; with home
// "/home/u" and data_home "share", the relative value is passed over and the base becomes
// /home/u/.local/share.
[[nodiscard]] std::expected<fs::path, StorageError> user_storage_dir_from(std::optional<std::string_view> home,
                                                                          std::optional<std::string_view> data_home) {
    fs::path base;
    if (is_absolute_text(data_home)) {
        base = fs::path(std::string(*data_home));
    } else if (is_absolute_text(home)) {
        base = fs::path(std::string(*home)) / ".local" / "share";
    } else {
        return std::unexpected(make(StorageError::Kind::NoHome, std::string(kNoHome)));
    }
    fs::path current = base / "tarvold";
    fs::path legacy = base / "davove2";
    struct stat st {};
    // Anything at all at the current path wins, links followed.
    if (::stat(current.c_str(), &st) == 0) return current;
    // The second name is used only if it is a directory and nothing was found at the first. With
    // neither present the first is returned, and write_user_file creates it on the first save.
    if (::stat(legacy.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return legacy;
    return current;
}

[[nodiscard]] std::expected<fs::path, StorageError> user_storage_dir() {
    // The view points into the environment's own storage, which is enough because
    // user_storage_dir_from copies the text into a path at once.
    auto env = [](const char* name) -> std::optional<std::string_view> {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string_view(v);
    };
    return user_storage_dir_from(env("HOME"), env("XDG_DATA_HOME"));
}

// Checks the text of the path only and does not touch the disk, so the folder need not exist yet.
// read_user_file and write_user_file take their folder from the location built here.
[[nodiscard]] std::expected<UserFileLocation, StorageError> user_storage_file(fs::path folder,
                                                                              const UserFileSpec& spec) {
    const std::string& text = folder.native();
    bool ok = !text.empty() && text.size() <= kFolderPathLimit && text.front() == '/';
    bool has_name = false;
    if (ok) {
        std::string_view rest(text);
        while (!rest.empty()) {
            std::size_t slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            // Repeated and trailing slashes give empty parts, which are harmless: "/a//b/" passes.
            // The path "/" yields nothing but empty parts, so has_name stays false and it is
            // refused.
            if (part.empty()) continue;
            // Whole parts are compared, so a name such as "a..b" is allowed while "/a/../b" is
            // not.
            if (part == "." || part == "..") {
                ok = false;
                break;
            }
            has_name = true;
        }
    }
    if (!ok || !has_name) {
        return std::unexpected(make(StorageError::Kind::UnboundedFolder,
                                    fmt::format("{} storage requires a bounded absolute user directory.", spec.label)));
    }
    // The loop's views point into folder, so it may be moved only now that they are no longer
    // used.
    return UserFileLocation(std::move(folder), spec);
}

// Distinguishes three outcomes: an empty optional when the folder or the file does not exist, the
// bytes when it was read, and an error for anything else. An empty file therefore gives an empty
// vector, not an empty optional.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, StorageError> read_user_file(
    const UserFileLocation& at) {
    const UserFileSpec& spec = at.spec();
    struct stat st {};
    int e = query(at.folder(), st);
    if (e == ENOENT) return std::nullopt;
    if (e != 0) return std::unexpected(system_error("inspect directory for", spec, e));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(folder_refused(spec));

    fs::path target = at.path();
    e = query(target, st);
    if (e == ENOENT) return std::nullopt;
    if (e != 0) return std::unexpected(system_error("inspect", spec, e));
    if (!S_ISREG(st.st_mode)) return std::unexpected(destination_refused(spec));

    // The path may have changed since the lstat above. O_NOFOLLOW makes the open fail on a link,
    // and O_NONBLOCK keeps a FIFO from stalling it.
    Fd f{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return std::unexpected(system_error("open", spec, errno));
    // Asks the descriptor instead of the path, so kind and size belong to the very file about to
    // be read.
    if (::fstat(f.fd, &st) != 0) return std::unexpected(system_error("inspect", spec, errno));
    if (!S_ISREG(st.st_mode)) {
        return std::unexpected(
            make(StorageError::Kind::NonRegular, fmt::format("{} storage refuses non-regular files.", spec.label)));
    }
    if (static_cast<std::uint64_t>(st.st_size) > spec.bound) {
        return std::unexpected(make(StorageError::Kind::TooLarge,
                                    fmt::format("{} {} exceed {} bytes.", spec.label, spec.noun, spec.bound)));
    }
    // Has room for one byte beyond the bound. A file that grew after fstat then comes back longer
    // than the bound instead of being cut to a length that looks valid.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(spec.bound + 1));
    auto got = read_up_to(f.fd, bytes.data(), bytes.size());
    if (!got) return std::unexpected(system_error("read", spec, got.error()));
    bytes.resize(*got);
    return bytes;
}

// Creates the folder if needed, refuses a bad target or a record from a newer version, then hands
// the bytes to replace_file. The target is checked twice: here, before any temporary file is made,
// and again in the callback.
[[nodiscard]] std::expected<void, StorageError> write_user_file(const UserFileLocation& at,
                                                                std::span<const std::uint8_t> bytes) {
    const UserFileSpec& spec = at.spec();
    struct stat st {};
    int e = query(at.folder(), st);
    if (e == ENOENT) {
        std::error_code ec;
        fs::create_directories(at.folder(), ec);
        if (ec) return std::unexpected(system_error("create directory for", spec, ec.value()));
        // The first lstat filled in nothing, so the new folder is inspected again and passes
        // through the same checks as one that was there before.
        e = query(at.folder(), st);
    }
    if (e != 0) return std::unexpected(system_error("inspect directory for", spec, e));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(folder_refused(spec));

    fs::path target = at.path();
    if (auto refused = check_destination(target, spec)) return std::unexpected(*refused);
    if (is_newer_record(target, at)) return std::unexpected(newer_error(spec));

    // The callback can only answer yes or no, so the reason for a refusal is kept here for the
    // return at the end.
    std::optional<StorageError> late;
    auto written = base::replace_file(target, bytes, [&] {
        // Another writer may have replaced the target meanwhile.
        late = check_destination(target, spec);
        if (!late && is_newer_record(target, at)) late = newer_error(spec);
        return !late;
    });
    if (written) return {};
    switch (written.error().step) {
        case base::WriteStep::NoFreeSlot:
            return std::unexpected(
                make(StorageError::Kind::NoFreeSlot,
                     fmt::format("{} storage has no free temporary slot; saved value was retained.", spec.label)));
        case base::WriteStep::CreateTemporary:
            return std::unexpected(system_error("create temporary file for", spec, written.error().error));
        case base::WriteStep::Write: return std::unexpected(system_error("write", spec, written.error().error));
        case base::WriteStep::Sync: return std::unexpected(system_error("sync", spec, written.error().error));
        case base::WriteStep::Replace: return std::unexpected(system_error("replace", spec, written.error().error));
        case base::WriteStep::Aborted: break;
    }
    // Reached through Aborted. The callback sets late whenever it returns false, so this relies on
    // replace_file reporting Aborted only after such a refusal.
    return std::unexpected(*late);
}

// Writes the characters as they are; no line end or terminating zero is added.
[[nodiscard]] std::expected<void, StorageError> write_user_file(const UserFileLocation& at, std::string_view text) {
    return write_user_file(at, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Resolves links in the part of the path that exists and appends the rest by name. If only /data
// exists, "/data/new/x.conf" collects x.conf and then new, resolves /data, and puts the names back
// in reverse order.
[[nodiscard]] std::expected<fs::path, StorageError> resolve_user_config_path(const fs::path& path) {
    std::vector<fs::path> tail;  // the names that do not exist yet, last first
    fs::path at = path;
    while (true) {
        std::error_code ec;
        fs::path resolved = fs::canonical(at, ec);
        if (!ec) {
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) resolved /= *it;
            return resolved;
        }
        // Only a missing entry is a reason to climb. A denied folder or a link loop must be
        // reported, since its real location is unknown.
        if (ec != std::errc::no_such_file_or_directory) {
            return std::unexpected(make(StorageError::Kind::System,
                                        "Could not resolve user configuration path: " + system_error_text(ec.value())));
        }
        const fs::path name = at.filename();
        const fs::path parent = at.parent_path();
        // Dot names cannot be joined back on as plain names once their folder is missing, so they
        // end the search. The parent tests stop the loop at the root, and for a relative path when
        // its names run out.
        if (name.empty() || name == "." || name == ".." || parent.empty() || parent == at) {
            return std::unexpected(
                make(StorageError::Kind::System, "User configuration path has no existing ancestor"));
        }
        tail.push_back(name);
        at = parent;
    }
}

// The cursor moves past an entry before that entry is tried, so calling again with the same cursor
// continues with the next one. Unset, empty and unresolvable entries are skipped without a report;
// an empty result means the list is used up.
std::optional<fs::path> first_resolvable_root(std::span<const std::optional<fs::path>> roots, std::size_t& cursor) {
    while (cursor < roots.size()) {
        const std::optional<fs::path>& entry = roots[cursor++];
        if (!entry || entry->empty()) continue;
        std::error_code ec;
        fs::path real = fs::canonical(*entry, ec);
        if (!ec) return real;
    }
    return std::nullopt;
}

// Resolves path before comparing, so a link leading into a root is noticed even if the file does
// not exist yet. The roots are compared as given and should already be canonical, as
// first_resolvable_root returns them.
[[nodiscard]] std::expected<void, StorageError> check_outside_game_data(const fs::path& path,
                                                                        std::span<const fs::path> roots) {
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path);
    auto resolved = resolve_user_config_path(absolute);
    if (!resolved) return std::unexpected(resolved.error());
    for (const fs::path& root : roots) {
        // Compares whole path parts, not characters: root /data/game covers /data/game/x and
        // itself, but not /data/game2. Reaching the end of root means that every part of it
        // matched.
        auto [root_end, _] = std::mismatch(root.begin(), root.end(), resolved->begin(), resolved->end());
        if (root_end == root.end()) {
            return std::unexpected(make(StorageError::Kind::InsideGameData,
                                        "User settings must be outside the original game-data folder"));
        }
    }
    return {};
}

// Only names the file; nothing is created or opened. It sits in whichever folder user_storage_dir
// picks, and is empty when there is no usable home.
std::optional<std::filesystem::path> crash_log_path() {
    auto dir = user_storage_dir();
    if (!dir) return std::nullopt;
    return *dir / "crash-last.log";
}

}  // namespace kx::client::desktop
