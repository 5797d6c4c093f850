// The user content store. Every inspection uses lstat and every open
// O_NOFOLLOW, so a link in place of the folder or the file is refused rather
// than followed.
#include "kx/client/profile_store/content.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/assets/path.hpp"
#include "kx/base/atomic_file.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::profile_store {

namespace fs = std::filesystem;

namespace {

// Loads and saves one named file, going back to the file system on every call. Both paths first
// run guard_originals, then check the folder and the file. Saving also refuses to replace a newer
// record, then hands the bytes to content::write_atomic with a check that repeats the file tests
// just before the rename, because the disk may have changed during the write. Errors travel back
// as text, and write_atomic's ReplaceError becomes text only in save_steps.
constexpr std::string_view kContentTooLarge = "User content exceeds its storage limit.";
constexpr std::string_view kJobCancelled = "Loading cancelled. Previous resources retained.";
constexpr std::string_view kSlotText = "Profile temporary slots are occupied; previous save retained.";

std::string os_text(int error) { return desktop::system_error_text(error); }

// Closes its descriptor on every return path. It must not be copied, since both copies would close
// the same number.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The canonical absolute form, every link resolved.
[[nodiscard]] std::expected<fs::path, std::string> resolve_links(const fs::path& p) {
    // With a null buffer realpath allocates the result with malloc, hence the free deleter. It
    // fails for a path that does not exist, so callers must pass an existing one.
    std::unique_ptr<char, decltype(&std::free)> out(::realpath(p.c_str(), nullptr), &std::free);
    if (!out) return std::unexpected(os_text(errno));
    return fs::path(out.get());
}

bool inside(const fs::path& path, const fs::path& root) {
    // Compares whole components, not characters: /data/game2 is not inside /data/game, while
    // /data/game/x is. A path equal to the root counts as inside.
    auto [root_end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

bool bounded_absolute(const fs::path& dir) {
    const std::string& text = dir.native();
    if (text.empty() || text.size() > kContentDirectoryMaxBytes || text.front() != '/') return false;
    const std::string last = dir.filename().native();
    // A trailing slash gives an empty last component and is refused here; with one, lstat would
    // follow a link in the folder's place instead of reporting it.
    if (last.empty() || last == "." || last == "..") return false;
    return std::none_of(dir.begin(), dir.end(), [](const fs::path& c) { return c == "." || c == ".."; });
}

}  // namespace

std::string ReplaceError::into_message(std::string_view slot_text) const {
    if (kind == Kind::NoFreeSlot) return std::string(slot_text);
    return message;
}

namespace content {

[[nodiscard]] std::expected<bool, std::string> regular(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        return std::unexpected(os_text(errno));
    }
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("Saved setup destination must be a regular file."));
    return true;
}

[[nodiscard]] std::expected<void, ReplaceError> write_atomic(
    const fs::path& destination, std::span<const std::uint8_t> bytes,
    const std::function<std::expected<void, std::string>()>& check, const std::atomic<bool>* cancelled,
    const std::function<std::expected<void, std::string>()>& created_check) {
    // Nothing is created for a job that is already cancelled: the same as
    // stopping before the first byte, with no slot left to remove.
    if (cancelled != nullptr && cancelled->load(std::memory_order_acquire))
        return std::unexpected(ReplaceError{ReplaceError::Kind::Io, "write", std::string(kJobCancelled)});
    // The callbacks given to replace_file return only a bool, so the refusing check's message is
    // kept here until the Aborted case below picks it up.
    std::string rejected;
    const auto run = [&](const std::function<std::expected<void, std::string>()>& c) {
        // An empty function counts as a passed check, which is how the optional created_check is
        // skipped.
        if (!c) return true;
        auto ok = c();
        if (!ok) rejected = ok.error();
        return ok.has_value();
    };
    auto replaced = base::replace_file(
        destination, bytes, [&] { return run(check); }, [&] { return run(created_check); });
    if (replaced) return {};
    const base::WriteFailure& f = replaced.error();
    switch (f.step) {
        case base::WriteStep::NoFreeSlot: return std::unexpected(ReplaceError{ReplaceError::Kind::NoFreeSlot, {}, {}});
        case base::WriteStep::Aborted:
            return std::unexpected(ReplaceError{ReplaceError::Kind::Rejected, {}, std::move(rejected)});
        case base::WriteStep::CreateTemporary:
            return std::unexpected(ReplaceError{ReplaceError::Kind::Io, "create temporary file for", os_text(f.error)});
        case base::WriteStep::Write:
            return std::unexpected(ReplaceError{ReplaceError::Kind::Io, "write", os_text(f.error)});
        case base::WriteStep::Sync:
            return std::unexpected(ReplaceError{ReplaceError::Kind::Io, "sync", os_text(f.error)});
        case base::WriteStep::Replace: break;
    }
    return std::unexpected(ReplaceError{ReplaceError::Kind::Io, "replace", os_text(f.error)});
}

}  // namespace content

std::expected<ContentStore, std::string> ContentStore::make(fs::path directory, std::vector<fs::path> original_roots,
                                                            std::string_view file_name, std::uint64_t bound) {
    if (!bounded_absolute(directory))
        return std::unexpected(std::string("Preview storage requires a bounded absolute user directory"));
    if (auto parsed = assets::AssetPath::parse(file_name); !parsed) return std::unexpected(to_string(parsed.error()));
    const bool name_ok = file_name.find_first_of("/\\") == std::string_view::npos && !file_name.starts_with('.') &&
                         file_name.size() <= kContentFileNameMaxBytes;
    // The upper bound also keeps the buffer in load, one byte larger than the bound, to at most
    // 33,554,433 bytes.
    if (!name_ok || bound < 1 || bound > kContentMaxBytes || original_roots.size() > kContentMaxRoots)
        return std::unexpected(std::string("Invalid named content filename, bound or original-root count."));
    ContentStore store(std::move(directory), std::move(original_roots), std::string(file_name), bound);
    if (auto guarded = store.guard_originals(); !guarded) return std::unexpected(guarded.error());
    return store;
}

std::expected<void, std::string> ContentStore::guard_originals() const {
    // The folder may not exist yet, so the walk goes up to the nearest ancestor that does and
    // resolves that one. For /home/u/kx/store with only /home/u present, two lookups fail and
    // /home/u is compared with the roots. stat follows links here on purpose: what counts is where
    // the folder really lies.
    fs::path ancestor = directory_;
    for (;;) {
        struct stat st {};
        if (::stat(ancestor.c_str(), &st) == 0) break;
        if (errno != ENOENT && errno != ENOTDIR) return std::unexpected(os_text(errno));
        // The parent of "/" is "/" itself, so without this stop the loop would not end.
        if (!ancestor.has_relative_path()) return std::unexpected(std::string("Invalid content directory."));
        ancestor = ancestor.parent_path();
    }
    auto resolved = resolve_links(ancestor);
    if (!resolved) return std::unexpected(resolved.error());
    for (const fs::path& root : original_roots_) {
        auto canonical_root = resolve_links(root);
        // A root that cannot be resolved fails the whole guard rather than being skipped, so a
        // missing original folder blocks loading and saving too.
        if (!canonical_root) return std::unexpected(canonical_root.error());
        if (inside(*resolved, *canonical_root))
            return std::unexpected(std::string("User content storage must be outside original game data."));
    }
    return {};
}

std::expected<bool, std::string> ContentStore::directory_exists() const {
    struct stat st {};
    // Unlike the guard, this does not follow links: a link to a folder is refused even when its
    // target lies outside the roots.
    if (::lstat(directory_.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        return std::unexpected(os_text(errno));
    }
    if (!S_ISDIR(st.st_mode)) return std::unexpected(std::string("Profile storage must be a real directory."));
    return true;
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> ContentStore::load() {
    if (auto guarded = guard_originals(); !guarded) return std::unexpected(guarded.error());
    auto folder = directory_exists();
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) return std::nullopt;
    const fs::path target = destination();
    auto file = content::regular(target);
    if (!file) return std::unexpected(file.error());
    if (!*file) return std::nullopt;
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the check;
    // the fstat below then refuses it.
    Fd f{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return std::unexpected(os_text(errno));
    // The file opened is checked itself: whatever replaced the checked path
    // meanwhile is refused unless it is a regular file.
    struct stat opened {};
    if (::fstat(f.fd, &opened) != 0) return std::unexpected(os_text(errno));
    if (!S_ISREG(opened.st_mode))
        return std::unexpected(std::string("Saved setup destination must be a regular file."));
    // One byte beyond the bound tells an oversized file without reading it all.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bound_) + 1);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop runs until the end of the file or
    // a full buffer. With a bound of 100 the buffer holds 101 bytes: a 100-byte file passes, and a
    // longer one fills the buffer and is refused.
    while (got < bytes.size()) {
        ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(os_text(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > bound_) return std::unexpected(std::string(kContentTooLarge));
    bytes.resize(got);
    // An existing empty file gives an empty vector, not the absent value returned when there is no
    // file.
    return bytes;
}

std::expected<void, std::string> ContentStore::keep_newer_record() {
    if (!header_) return {};
    auto stored = load();
    // A stored file that cannot be read, or is over the bound, stops the save as well, since its
    // version cannot be known.
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return {};
    const std::vector<std::uint8_t>& b = **stored;
    // The version is the little-endian word at bytes 8 to 11, so 12 bytes are needed. A shorter
    // file or one with another magic is not protected and may be replaced. For a header version of
    // 3, a stored 3 or lower is replaced and a stored 4 is kept.
    if (b.size() < 12 || !std::equal(header_->magic.begin(), header_->magic.end(), b.begin())) return {};
    if (base::load_u32le(b.data() + 8) <= header_->version) return {};
    return std::unexpected(file_name_ +
                           " was saved by a newer version and has been kept unchanged. Move it aside to save from "
                           "this version.");
}

std::expected<void, std::string> ContentStore::save(std::span<const std::uint8_t> bytes) {
    return save_steps(bytes, nullptr);
}

std::expected<void, std::string> ContentStore::save_for_job(std::span<const std::uint8_t> bytes,
                                                            const std::atomic<bool>& cancelled) {
    return save_steps(bytes, &cancelled);
}

std::expected<void, std::string> ContentStore::save_steps(std::span<const std::uint8_t> bytes,
                                                          const std::atomic<bool>* cancelled) {
    if (bytes.size() > bound_) return std::unexpected(std::string(kContentTooLarge));
    // Must come before the folder is created, so that no new folder appears inside the original
    // game data.
    if (auto guarded = guard_originals(); !guarded) return std::unexpected(guarded.error());
    auto folder = directory_exists();
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) {
        std::error_code ec;
        fs::create_directories(directory_, ec);
        if (ec) return std::unexpected(os_text(ec.value()));
        // Looks again after creating, so that a link or another kind of entry now in that place is
        // still refused.
        folder = directory_exists();
        if (!folder) return std::unexpected(folder.error());
    }
    const fs::path target = destination();
    // Only an error stops the save here; a missing file is the normal case of a first save.
    if (auto file = content::regular(target); !file) return std::unexpected(file.error());
    // Refuses before any temporary file is made. The check below asks again, since another process
    // may have saved a newer record during the write.
    if (auto kept = keep_newer_record(); !kept) return std::unexpected(kept.error());
    auto written = content::write_atomic(
        target, bytes,
        [&]() -> std::expected<void, std::string> {
            // The watch runs before the tests, so whatever it changes on disk or in the flag is
            // seen by them.
            if (before_rename_) before_rename_();
            if (auto file = content::regular(target); !file) return std::unexpected(file.error());
            // replace_file is not given the flag, so a cancellation raised during the write is
            // noticed only here. One raised after this point no longer stops the save.
            if (cancelled != nullptr && cancelled->load(std::memory_order_acquire))
                return std::unexpected(std::string(kJobCancelled));
            return keep_newer_record();
        },
        cancelled);
    // The slot text stands in only when no temporary slot was free; other failures keep their own
    // message.
    if (!written) return std::unexpected(written.error().into_message(kSlotText));
    return {};
}

}  // namespace kx::client::profile_store
