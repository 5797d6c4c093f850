// Saved action replay files over plain POSIX calls, so that every step
// names what it touches: metadata is read without following links, the
// temporary is created new with O_EXCL|O_NOFOLLOW, and a load opens with
// O_NOFOLLOW|O_NONBLOCK and checks the open descriptor, so that a link or a
// FIFO swapped in after the first check is neither followed nor waited on.
#include "kx/client/action_replay/storage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/utf8.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::client::action_replay::storage {

namespace {

namespace fs = std::filesystem;

std::string os_text(int error) { return std::system_category().message(error); }

std::unexpected<std::string> refuse_replay(std::string_view text) { return std::unexpected(std::string(text)); }

// Compares ranges directly and not through isalnum, whose answer depends on the locale, so the
// same names are valid everywhere.
bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the whole stem without regard to case: "com1" and "LPT9" are reserved, while "COM0",
// "COM10" and "console" are not.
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
        // Closing also drops a flock taken through this descriptor, so in recover_temporary the
        // lock lasts until the function returns. The struct has no guard against copying: a copy
        // would close the same number twice.
        if (fd >= 0) ::close(fd);
    }
};

// A temporary's target name: "." + name + ".tmp." + slot, the name a valid
// replay file name and the slot one of the 32.
std::optional<std::string> temporary_target(std::string_view temporary) {
    // Undoes the naming step by step: ".a.kxreplay.tmp.7" has its marker at 11, which gives slot
    // "7" and target "a.kxreplay". Anything that does not fit exactly gives nothing, and the file
    // is then left alone by the recovery.
    if (!temporary.starts_with('.')) return std::nullopt;
    // The last marker is the one that counts, as the slot is what follows it.
    const std::size_t marker = temporary.rfind(".tmp.");
    if (marker == std::string_view::npos || marker < 1) return std::nullopt;
    const std::string_view slot = temporary.substr(marker + 5);
    // A slot has one spelling only: "7" passes, "07" and an empty slot do not. At most two digits
    // also keeps the number below from overflowing.
    if (slot.empty() || slot.size() > 2 || (slot.size() == 2 && slot[0] == '0')) return std::nullopt;
    unsigned number = 0;
    for (const char c : slot) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number >= kTemporarySlots) return std::nullopt;
    std::string target(temporary.substr(1, marker - 1));
    // The target becomes the name of a link later, so it has to pass the same check as a name
    // given by a user.
    if (!check_replay_file_name(target)) return std::nullopt;
    return target;
}

// The temporary's bytes when they are at most one replay file's bound, else nothing.
std::optional<std::vector<std::uint8_t>> read_temporary(int fd, std::size_t size) {
    if (size == 0 || size > kMaxReplayBytes) return std::nullopt;
    // One byte more than expected, so that a file that grew fills the extra byte and fails the
    // size comparison. For a size of 100 the buffer is 101: a total of 99 or 101 is refused, and
    // only 100 passes.
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            // A read broken off by a signal has moved nothing and is simply repeated.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled != size) return std::nullopt;  // changed while read
    bytes.resize(filled);
    return bytes;
}

// Whole: the bytes decode as one replay log under the identity they declare.
bool whole_replay_log(std::span<const std::uint8_t> bytes) {
    // The header is taken from the bytes themselves, because recovery has no match to compare
    // with. Bytes that declare none are not decoded at all.
    const auto header = kx::replay::declared_header(bytes);
    return header && kx::replay::ReplayLog::decode(bytes, *header, kx::replay::ReplayLimits::caps()).has_value();
}

void sync_folder(int dir_fd) {
    // Repeated only when interrupted. Any other failure ends the loop and is not reported, as the
    // change to the folder has already been made.
    while (::fsync(dir_fd) != 0 && errno == EINTR) {}
}

// Whether the folder's regular file `file_name` holds exactly `bytes`.
bool holds_bytes(int dir_fd, const std::string& file_name, std::span<const std::uint8_t> bytes) {
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open from waiting on a FIFO
    // until fstat can turn it away.
    Descriptor file{::openat(dir_fd, file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st {};
    // The size is compared first, so a file of another length is never read.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != bytes.size())
        return false;
    const auto held = read_temporary(file.fd, bytes.size());
    return held && std::ranges::equal(*held, bytes);
}

// "STEM-N.kxreplay" for the target "STEM.kxreplay", the stem cut so that the
// name stays within the bound.
std::string numbered_name(std::string_view target, unsigned n) {
    const std::string suffix = fmt::format("-{}", n);
    std::string_view stem = target.substr(0, target.size() - kReplayExtension.size());
    // The suffix is paid for out of the stem: "-2" leaves kMaxStemCharacters - 2 characters and
    // "-10" one fewer. Without the cut, a stem already at the bound would give a name that
    // check_replay_file_name refuses, and the file would never be listed.
    stem = stem.substr(0, std::min(stem.size(), kMaxStemCharacters - suffix.size()));
    return fmt::format("{}{}{}", stem, suffix, kReplayExtension);
}

// The save had written everything; only its rename was lost. A link never
// replaces a file that exists meanwhile: when the name has been taken since
// (a later save of the same name), a copy of that file's bytes is simply
// dropped, and other bytes are kept under the first free numbered name, so
// that no whole replay stays hidden.
void keep_whole_temporary(int dir_fd, const std::string& name, const std::string& target,
                          std::span<const std::uint8_t> bytes) {
    constexpr unsigned kNumberedNames = 100;
    // linkat fails with EEXIST where a rename would overwrite, so testing for the name and taking
    // it are one step.
    bool kept = ::linkat(dir_fd, name.c_str(), dir_fd, target.c_str(), 0) == 0;
    // Any other failure leaves the temporary where it is, for a later listing to try again.
    if (!kept && errno != EEXIST) return;
    // When the target already holds these bytes, the block is skipped and the temporary is removed
    // below as a duplicate.
    if (!kept && !holds_bytes(dir_fd, target, bytes)) {
        // Tries -2 up to -99. A taken name moves on to the next, and any other error gives up with
        // the temporary still in place.
        for (unsigned n = 2; n < kNumberedNames && !kept; ++n) {
            const std::string numbered = numbered_name(target, n);
            kept = ::linkat(dir_fd, name.c_str(), dir_fd, numbered.c_str(), 0) == 0;
            if (!kept && errno != EEXIST) return;
        }
        if (!kept) return;
    }
    ::unlinkat(dir_fd, name.c_str(), 0);
    // Reached only once the bytes stand under a visible name. The sync comes after both the link
    // and the unlink, so that one call covers the two changes.
    sync_folder(dir_fd);
}

// One temporary, decided while its lock is held, so that no live save is
// touched: a save locks its temporary from creation to rename.
void recover_temporary(int dir_fd, const std::string& name, const std::string& target) {
    Descriptor file{::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return;
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    // Does not wait: a lock held elsewhere means that a save is still at work, and its temporary
    // is left to it.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return;
    struct stat named {};
    // The lock belongs to the opened file, not to its name. Between the open and the lock a save
    // may have renamed its temporary and another may have created a new one under the same name.
    // Device and inode must match, or the unlink further down could remove a file that is not
    // locked here.
    if (::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
    const auto bytes = read_temporary(file.fd, static_cast<std::size_t>(opened.st_size));
    if (bytes && whole_replay_log(*bytes)) {
        keep_whole_temporary(dir_fd, name, target, *bytes);
        return;
    }
    // Bytes that are not a whole replay are removed only after kStaleSlotSeconds without a change,
    // since a young file may belong to a save that has created it but not yet locked it.
    if (std::time(nullptr) - named.st_mtime < base::kStaleSlotSeconds) return;
    ::unlinkat(dir_fd, name.c_str(), 0);
    sync_folder(dir_fd);
}

}  // namespace

// Called by list_replays before it reads the folder. It reports nothing: a folder that cannot be
// opened or a temporary that cannot be handled is passed over, and the listing goes on.
void recover_replay_temporaries(const fs::path& directory) {
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) return;
    // From here the stream owns dir_fd, and closedir closes it. The descriptor stays usable for
    // the *at calls, so the stream must stay open until the last temporary is done.
    DIR* dir = ::fdopendir(dir_fd);
    if (dir == nullptr) {
        ::close(dir_fd);
        return;
    }
    // The names first, then the work: the folder changes under readdir otherwise.
    std::vector<std::pair<std::string, std::string>> found;
    for (std::size_t examined = 0; examined < kListedEntryLimit; ++examined) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        // Some file systems do not give the type and answer DT_UNKNOWN. Such entries are kept, and
        // recover_temporary settles the matter with fstat.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (auto target = temporary_target(entry->d_name)) found.emplace_back(entry->d_name, std::move(*target));
    }
    for (const auto& [name, target] : found) recover_temporary(dir_fd, name, target);
    ::closedir(dir);
}

std::string size_limit_text() { return fmt::format("Replay file exceeds the {} byte size limit.", kMaxReplayBytes); }

// The one rule for names, used for a stem typed for a save and, through check_replay_file_name,
// for names found in the folder. Only ASCII passes, so the length in bytes is also the length in
// characters.
std::expected<void, std::string> validate_replay_stem(std::string_view stem) {
    if (stem.empty()) return refuse_replay("Replay file name cannot be empty.");
    if (stem.size() > kMaxStemCharacters)
        return std::unexpected(fmt::format("Replay file name exceeds {} characters.", kMaxStemCharacters));
    for (const char c : stem)
        if (!ascii_alnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return refuse_replay(kNameCharacters);
    // Tested last, on a stem already known to be short and plain.
    if (reserved_device_name(stem)) return refuse_replay("Replay file name uses a reserved system name.");
    return {};
}

std::expected<void, std::string> check_replay_file_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxFileNameBytes)
        return refuse_replay("Replay file name is empty or exceeds the maximum length.");
    // Separators are refused before anything else is said about the name, because callers append
    // it to the folder's path.
    if (name.find('/') != std::string_view::npos || name == "." || name == "..")
        return refuse_replay("Replay file name must not contain path separators or traversal.");
    if (!name.ends_with(kReplayExtension))
        return std::unexpected(fmt::format("Replay file name must end with {}.", kReplayExtension));
    // A name that is nothing but the extension leaves an empty stem and is refused there.
    return validate_replay_stem(name.substr(0, name.size() - kReplayExtension.size()));
}

// Three outcomes: true for a directory that is there, false for one that is missing and was not to
// be created, and an error for everything else. With create set, false is never returned.
std::expected<bool, std::string> prepare_replay_directory(const fs::path& directory, bool create) {
    if (directory.empty()) return refuse_replay("Replay directory path cannot be empty.");
    for (const fs::path& part : directory)
        if (part == "..") return refuse_replay("Replay directory path must not contain parent traversal.");
    struct stat st {};
    // lstat looks at the entry itself, so a link in the directory's place is refused even when it
    // points to a directory.
    if (::lstat(directory.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        return refuse_replay(kRefusesNonDirectories);
    }
    // Kept at once, as later calls may overwrite errno.
    const int error = errno;
    if (error != ENOENT) return std::unexpected(fmt::format("Could not inspect replay directory: {}", os_text(error)));
    if (!create) return false;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) return std::unexpected(fmt::format("Could not create replay directory: {}", ec.message()));
    // Looked at again after the creation, because create_directories also succeeds when something
    // has made the path meanwhile, and that may be a link to a directory.
    if (::lstat(directory.c_str(), &st) != 0)
        return std::unexpected(fmt::format("Could not inspect replay directory: {}", os_text(errno)));
    if (!S_ISDIR(st.st_mode)) return refuse_replay(kRefusesNonDirectories);
    return true;
}

std::expected<void, std::string> check_replay_target(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A missing target is fine, as the save will create it. An existing regular file passes
        // too and is replaced by the save.
        if (errno == ENOENT) return {};
        return std::unexpected(fmt::format("Could not inspect replay file: {}", os_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) return refuse_replay(kRefusesNonRegular);
    return {};
}

std::expected<TemporaryReplayFile, std::string> create_temporary_replay_file(const fs::path& target) {
    if (target.filename().empty()) return refuse_replay("Replay destination has no file name.");
    auto created = base::create_temporary_file(target, kTemporarySlots);
    if (created) return std::move(*created);
    // Running out of slots gets its own message, since no system error describes it.
    if (created.error().step == base::WriteStep::NoFreeSlot) return refuse_replay(kNoFreeSlot);
    return std::unexpected(fmt::format("Could not create temporary replay file: {}", os_text(created.error().error)));
}

std::expected<fs::path, std::string> save_replay(const fs::path& directory, std::string_view stem,
                                                 std::span<const std::uint8_t> bytes) {
    // Everything that can be refused without touching the disk comes first, so a bad name or size
    // does not leave a newly created folder behind.
    if (auto ok = validate_replay_stem(stem); !ok) return std::unexpected(std::move(ok.error()));
    if (bytes.empty()) return refuse_replay("Cannot save an empty replay file.");
    if (bytes.size() > kMaxReplayBytes) return std::unexpected(size_limit_text());
    if (auto ready = prepare_replay_directory(directory, true); !ready)
        return std::unexpected(std::move(ready.error()));
    const std::string file_name = std::string(stem) + std::string(kReplayExtension);
    if (auto ok = check_replay_file_name(file_name); !ok) return std::unexpected(std::move(ok.error()));
    const fs::path target = directory / file_name;
    if (auto ok = check_replay_target(target); !ok) return std::unexpected(std::move(ok.error()));

    // A link placed over the target meanwhile is refused, not replaced.
    std::expected<void, std::string> still_regular;
    const auto replaced =
        base::replace_file(target, bytes, {.slots = kTemporarySlots, .before_rename = [&] {
                                               // The target is checked a second time just before
                                               // the rename, since writing and syncing the
                                               // temporary leaves time for the entry to change.
                                               return (still_regular = check_replay_target(target)).has_value();
                                           }});
    if (!replaced) {
        const int error = replaced.error().error;
        switch (replaced.error().step) {
            case base::WriteStep::NoFreeSlot: return refuse_replay(kNoFreeSlot);
            case base::WriteStep::CreateTemporary:
                return std::unexpected(fmt::format("Could not create temporary replay file: {}", os_text(error)));
            case base::WriteStep::Write:
                return std::unexpected(fmt::format("Could not write replay file: {}", os_text(error)));
            case base::WriteStep::Sync:
                return std::unexpected(fmt::format("Could not sync replay file: {}", os_text(error)));
            case base::WriteStep::Aborted: return std::unexpected(std::move(still_regular.error()));
            case base::WriteStep::Replace:
                return std::unexpected(fmt::format("Could not commit replay file: {}", os_text(error)));
        }
    }
    return target;
}

void order_listed_replays(std::vector<ListedReplay>& entries) {
    // Newest first, entries without a time last, and equal times by name in descending order. The
    // name settles ties, so the order does not depend on how the folder was read.
    std::sort(entries.begin(), entries.end(), [](const ListedReplay& a, const ListedReplay& b) {
        if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
        if (a.modified && *a.modified != *b.modified) return *a.modified > *b.modified;
        return a.name > b.name;
    });
}

std::expected<std::vector<std::string>, std::string> list_replays(const fs::path& directory) {
    auto exists = prepare_replay_directory(directory, false);
    if (!exists) return std::unexpected(std::move(exists.error()));
    // A folder that does not exist yet is an empty list, not an error: nothing has been saved so
    // far.
    if (!*exists) return std::vector<std::string>{};
    // Before the folder is opened for listing, so that a replay recovered now already appears in
    // this list.
    recover_replay_temporaries(directory);
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) return std::unexpected(fmt::format("Could not read replay directory: {}", os_text(errno)));
    DIR* dir = ::fdopendir(dir_fd);
    if (dir == nullptr) {
        // Taken before the close, which may set errno itself and so replace the reason.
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
        // Counts what is looked at, not what is kept, so a folder full of other files cannot hold
        // up the listing beyond the limit.
        ++examined;
        // Temporaries fall out here too: the leading dot is not a permitted character and their
        // names do not end in the extension.
        if (!base::utf8_valid(name) || !check_replay_file_name(name)) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        // Decides for entries of unknown type and supplies the time. A file removed since readdir
        // fails here and is left out.
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        entries.push_back({std::string(name), std::pair<std::int64_t, std::int64_t>{st.st_mtim.tv_sec,
                                                                                       st.st_mtim.tv_nsec}});
    }
    ::closedir(dir);
    // Sorted before the cut to kListedNameLimit, so that the names dropped are the oldest and not
    // whichever came last from readdir.
    order_listed_replays(entries);
    std::vector<std::string> names;
    names.reserve(std::min(entries.size(), kListedNameLimit));
    for (std::size_t i = 0; i < entries.size() && i < kListedNameLimit; ++i) names.push_back(std::move(entries[i].name));
    return names;
}

std::expected<std::vector<std::uint8_t>, std::string> load_replay_bytes(const fs::path& directory,
                                                                        std::string_view file_name) {
    // The plain form passes no callback; the loading itself is in detail.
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
    // The check by path comes first because it can name the reason plainly, such as a file that
    // was not found. It does not bind what is opened next, so type and size are tested again on
    // the descriptor.
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::unexpected(fmt::format("Replay file {} was not found.", file_name));
        return std::unexpected(fmt::format("Could not inspect replay file {}: {}", file_name, os_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) return refuse_replay(kRefusesNonRegular);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return std::unexpected(size_limit_text());

    Descriptor file{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(fmt::format("Could not open replay file {}: {}", file_name, os_text(errno)));
    // From here on the answers concern the very file that will be read, whatever happens to its
    // name.
    if (::fstat(file.fd, &st) != 0)
        return std::unexpected(fmt::format("Could not inspect replay file {}: {}", file_name, os_text(errno)));
    if (!S_ISREG(st.st_mode)) return refuse_replay("Replay storage refuses non-regular files.");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReplayBytes) return std::unexpected(size_limit_text());
    // Runs between the last check and the first read, with the descriptor open. The descriptor
    // stays owned here, so the callback must not close it.
    if (checked) checked(file.fd);

    // Sized for what the file holds now plus one byte, which tells a file
    // that grew; it grows only up to the bound plus one.
    constexpr std::size_t kReadLimit = kMaxReplayBytes + 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    while (filled < kReadLimit) {
        // Grows only when the extra byte was used. A steady file of 100 bytes gets a buffer of
        // 101, and its second read returns 0 without a resize. If it grew, the buffer doubles to
        // 202, up to kReadLimit.
        if (filled == bytes.size()) bytes.resize(std::min(kReadLimit, bytes.size() * 2));
        const ssize_t n = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fmt::format("Could not read replay file {}: {}", file_name, os_text(errno)));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    // An empty file is found by reading, not by its recorded size, so one emptied after the check
    // is refused as well.
    if (filled == 0) return refuse_replay("Replay file is empty.");
    // The loop may take in one byte more than allowed, and that byte is what shows here that the
    // file is too large.
    if (filled > kMaxReplayBytes) return std::unexpected(size_limit_text());
    bytes.resize(filled);
    return bytes;
}

}  // namespace detail

}  // namespace kx::client::action_replay::storage
