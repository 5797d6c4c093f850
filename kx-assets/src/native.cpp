// Building and checking the folder index. Every check reads the file system
// afresh: the index cannot stop other programs from changing the folder, so
// it detects a change the next time the affected path is used.
#include "kx/assets/native.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "kx/assets/path.hpp"
#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"

#include "native_fs.hpp"

namespace kx::assets {

namespace fs = std::filesystem;
using Kind = AssetError::Kind;

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

namespace {

// The first block of an index's tree nodes: room for a small folder's
// entries; a larger one takes blocks of growing size.
constexpr std::size_t kNodeBufferBytes = 64 * 1024;

// Where the stores of indexes take their blocks: those of a dropped index
// are kept, up to kKeptBytes (about what a folder at the source worker's
// entry limit takes), for the next index to take. Every store grows
// through the same block sizes, so the next walk finds them again, and
// memory the program holds already needs no fresh pages from the system,
// which given back and asked for again cost about as much as the walk's own
// work. Shared by the threads that open indexes; never destroyed, since an
// index may be dropped as late as the program's static objects.
class StoreBlocks final : public std::pmr::memory_resource {
public:
    static StoreBlocks& shared() {
        static StoreBlocks* const blocks = new StoreBlocks();
        return *blocks;
    }

private:
    static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kKeptBlocks = 32;

    struct Block {
        void* at = nullptr;
        std::size_t bytes = 0;
        std::size_t alignment = 0;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t i = count_; i-- > 0;) {
                if (kept_[i].bytes != bytes || kept_[i].alignment != alignment) continue;
                void* const at = kept_[i].at;
                kept_[i] = kept_[--count_];
                kept_bytes_ -= bytes;
                return at;
            }
        }
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }

    void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override {
        {
            const std::lock_guard lock(mutex_);
            if (count_ < kKeptBlocks && kept_bytes_ + bytes <= kKeptBytes) {
                kept_[count_++] = {at, bytes, alignment};
                kept_bytes_ += bytes;
                return;
            }
        }
        std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::mutex mutex_;
    std::array<Block, kKeptBlocks> kept_{};
    std::size_t count_ = 0;
    std::size_t kept_bytes_ = 0;
};

// A directory stream opened without following a link at its last component.
class DirStream {
public:
    explicit DirStream(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        dir_ = ::fdopendir(fd);
        if (dir_ == nullptr) {
            error_ = errno;
            ::close(fd);
        }
    }
    ~DirStream() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;

    int open_error() const { return error_; }
    int fd() const { return ::dirfd(dir_); }

    // The next item other than "." and ".."; null at the end, with the
    // error number of a failure in `error`.
    const dirent* next_item(int& error) {
        while (true) {
            errno = 0;
            const dirent* ent = ::readdir(dir_);
            if (ent == nullptr) {
                error = errno;
                return nullptr;
            }
            if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
            error = 0;
            return ent;
        }
    }
    // The next name other than "." and ".."; null at the end.
    const char* next(int& error) {
        const dirent* ent = next_item(error);
        return ent == nullptr ? nullptr : ent->d_name;
    }

private:
    DIR* dir_ = nullptr;
    int error_ = 0;
};

// A folder the walk lists, opened as DirStream opens one, its names read
// straight from the system into a buffer that the walk lends to each folder
// in turn (it lists one folder to its end before the next): a directory
// stream would take a buffer of its own and two more system calls for each
// folder.
class FolderListing {
public:
    static constexpr std::size_t kBufferBytes = 32 * 1024;  // as a directory stream reads

    FolderListing(int dir_fd, const char* name, std::span<std::byte> buffer)
        : fd_(::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)), buffer_(buffer) {
        if (fd_ < 0) error_ = errno;
    }
    ~FolderListing() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    int open_error() const { return error_; }
    int fd() const { return fd_; }

    // As DirStream::next_item.
    const dirent64* next_item(int& error) {
        while (true) {
            if (at_ == filled_) {
                const ssize_t got = ::getdents64(fd_, buffer_.data(), buffer_.size());
                // A folder removed while it is listed may report ENOENT,
                // which ends a directory stream's listing as its end would.
                if (got <= 0) {
                    error = got < 0 && errno != ENOENT ? errno : 0;
                    return nullptr;
                }
                at_ = 0;
                filled_ = static_cast<std::size_t>(got);
            }
            const auto* ent = reinterpret_cast<const dirent64*>(buffer_.data() + at_);
            at_ += ent->d_reclen;
            // A directory stream skips the records of deleted names, whose
            // inode number is 0.
            if (ent->d_ino == 0) continue;
            if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
            error = 0;
            return ent;
        }
    }

private:
    int fd_;
    int error_ = 0;
    std::span<std::byte> buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace

namespace detail {

namespace {

std::optional<FileTime> file_time(const struct statx_timestamp& t, bool present) {
    if (!present || t.tv_nsec >= 1'000'000'000u) return std::nullopt;
    return FileTime{t.tv_sec, t.tv_nsec};
}

Metadata from_statx(const struct statx& st) {
    const mode_t mode = st.stx_mode;
    const EntryType type = S_ISREG(mode)   ? EntryType::File
                           : S_ISDIR(mode) ? EntryType::Directory
                           : S_ISLNK(mode) ? EntryType::Symlink
                                           : EntryType::Other;
    // Built with every member given: a default-made one is zeroed whole
    // first, a string store that the copy out of here then waits for.
    return Metadata{type,
                    Fingerprint{file_time(st.stx_mtime, (st.stx_mask & STATX_MTIME) != 0),
                                file_time(st.stx_btime, (st.stx_mask & STATX_BTIME) != 0), st.stx_size,
                                static_cast<std::int64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino,
                                StatusChangeTime{st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec}, S_ISDIR(mode)}};
}

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

[[nodiscard]] std::expected<Metadata, int> handle_metadata(int fd) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxMask, &st) != 0) return std::unexpected(errno);
    return from_statx(st);
}

namespace {

// The statx of `name` inside an open directory, not following links; false
// with errno set on a failure. A successful call writes the whole structure.
bool statx_at(int dir_fd, const char* name, struct statx& st) {
    return ::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kStatxMask, &st) == 0;
}

}  // namespace

[[nodiscard]] std::expected<Metadata, int> metadata_at(int dir_fd, const char* name) {
    struct statx st;
    if (!statx_at(dir_fd, name, st)) return std::unexpected(errno);
    return from_statx(st);
}

[[nodiscard]] std::expected<Metadata, AssetError> classify(std::expected<Metadata, int> md, std::string_view display) {
    if (!md) return std::unexpected(native::io_error(display, md.error()));
    switch (md->type) {
        case EntryType::File:
        case EntryType::Directory: return *md;
        case EntryType::Symlink: return std::unexpected(AssetError::with_path(Kind::Symlink, std::string(display)));
        case EntryType::Other: break;
    }
    return std::unexpected(AssetError::with_path(Kind::UnsupportedEntry, std::string(display)));
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

[[nodiscard]] std::expected<fs::path, int> resolve(const fs::path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::unexpected(errno);
    fs::path out(resolved);
    std::free(resolved);
    return out;
}

[[nodiscard]] std::expected<void, AssetError> confirm_missing(const fs::path& folder, std::string_view missing_name,
                                                              std::size_t max_items, std::string_view text,
                                                              const AssetError& missing) {
    const std::string missing_key = unicode_lower(missing_name);
    DirStream listing(folder);
    if (listing.open_error() != 0) return std::unexpected(native::io_error(text, listing.open_error()));
    std::size_t count = 0;
    while (true) {
        int error = 0;
        const char* raw = listing.next(error);
        if (raw == nullptr) {
            if (error != 0) return std::unexpected(native::io_error(text, error));
            break;
        }
        if (count == max_items) {
            return std::unexpected(AssetError::index_limit("cached missing asset parent", asset_path_text(text)));
        }
        ++count;
        const std::string_view name(raw);
        if (base::utf8_valid(name) && unicode_lower(name) == missing_key) {
            return std::unexpected(AssetError::with_path(AssetError::Kind::SourceChanged, asset_path_text(text)));
        }
    }
    return std::unexpected(missing);
}

}  // namespace detail

namespace native {

[[nodiscard]] std::expected<Metadata, AssetError> metadata(const fs::path& path, std::string_view display) {
    return detail::classify(detail::metadata_at(AT_FDCWD, path.c_str()), display);
}

AssetError io_error(std::string_view display, int error_number) {
    char buffer[256];
    const char* description = ::strerror_r(error_number, buffer, sizeof buffer);
    return AssetError::io(asset_path_text(display), io_kind_from_errno(error_number),
                          asset_path_text(fmt::format("{} (os error {})", description, error_number)));
}

std::string path_hint(const fs::path& path) { return asset_path_text(detail::utf8_lossy(path.native())); }

}  // namespace native

namespace {

std::unexpected<AssetError> fail(AssetError e) { return std::unexpected(std::move(e)); }

}  // namespace

namespace detail {

// The entries as the walk stores them, so that the final pass can take them
// in key order from a list rather than by stepping through the tree, whose
// nodes are cold by then and can only be reached one after the other: each
// listed folder's entries in key order, and in key order as a whole when
// each folder's listing is put right after the folder's own entry. That
// holds unless a name sorts between a folder and the folder's entries (as
// "a-b" between "a" and "a/b"), or an entry's key does not begin with its
// folder's key and a slash; the walk notes when either is seen.
struct CheckPlan {
    struct Listing {
        const IndexEntry* folder;  // null for the root
        std::size_t begin;
        std::size_t end;
    };

    // Every entry in key order, or nothing when the plan does not give it.
    [[nodiscard]] std::vector<IndexEntry*> key_order() const {
        std::vector<IndexEntry*> out;
        if (!in_key_order) return out;
        std::vector<Listing> by_folder = listings;
        std::ranges::sort(by_folder, std::less<>(), &Listing::folder);
        const auto listing_of = [&](const IndexEntry* folder) -> const Listing& {
            const auto at = std::ranges::lower_bound(by_folder, folder, std::less<>(), &Listing::folder);
            KX_CHECK(at != by_folder.end() && at->folder == folder, "every indexed folder was listed");
            return *at;
        };
        out.reserve(entries.size());
        // The listings still being taken, each from its next entry on.
        std::vector<std::pair<std::size_t, std::size_t>> open;
        const Listing& root = listing_of(nullptr);
        open.emplace_back(root.begin, root.end);
        while (!open.empty()) {
            auto& [next, end] = open.back();
            if (next == end) {
                open.pop_back();
                continue;
            }
            const std::size_t at = next++;
            out.push_back(entries[at]);
            if (folders[at]) {
                const Listing& listing = listing_of(entries[at]);
                open.emplace_back(listing.begin, listing.end);
            }
        }
        return out;
    }

    std::vector<IndexEntry*> entries;  // listing after listing
    std::vector<bool> folders;         // which of them are folders
    std::vector<Listing> listings;     // in the order they were listed
    bool in_key_order = true;
};

}  // namespace detail

namespace {

// The entries of the folder being listed, in listing order, before they go
// into the index together. Two keys can be equal only within one folder (a
// key is its folder's key and the entry's lower-case name), so a case
// collision is found among them.
struct PendingEntry {
    // Given, so that emplace_back() does not zero the entry before its
    // members' own defaults; the walk fills it in.
    PendingEntry() {}

    IndexEntry entry;
};

class FolderEntries {
public:
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }

    // Where the next entry's key and text are written. The strings are kept
    // from folder to folder, so neither takes an allocation of its own
    // before it is copied into the index's store.
    std::string& next_key() {
        if (keys_.size() == items_.size()) keys_.emplace_back();
        return keys_[items_.size()];
    }
    std::string& next_text() {
        if (texts_.size() == items_.size()) texts_.emplace_back();
        return texts_[items_.size()];
    }
    // The entry whose key and text next_key() and next_text() hold.
    PendingEntry& add() { return items_.emplace_back(); }

    // The collision an index filled in listing order meets first: the
    // earliest entry whose key an earlier one has.
    std::optional<AssetError> first_collision() {
        sort_keys();
        const auto same_key = [&](const Ranked& a, const Ranked& b) {
            return a.head == b.head && keys_[a.index] == keys_[b.index];
        };
        std::optional<std::pair<std::size_t, std::size_t>> first;  // (earlier, later)
        for (std::size_t k = 1; k < order_.size(); ++k) {
            if (!same_key(order_[k], order_[k - 1])) continue;
            // Within a run of equal keys, the first listed is the run's head.
            std::size_t head = k - 1;
            while (head > 0 && same_key(order_[head - 1], order_[k])) --head;
            if (!first || order_[k].index < first->second) first = {{order_[head].index, order_[k].index}};
        }
        if (!first) return std::nullopt;
        const std::string& existing = texts_[first->first];
        const std::string& text = texts_[first->second];
        const bool existing_first = existing < text;
        return AssetError::case_collision(existing_first ? existing : text, existing_first ? text : existing);
    }

    // Into the index, in key order, each beside the one before: no key of
    // the index lies between two keys of one folder before the folder's
    // own entries are listed. The hint is the entry added last, whose
    // successor the tree then steps to once; naming the successor itself
    // took one step there and one back. Needs the order first_collision
    // left.
    // They join `plan` as the listing of `folder`, whose key is
    // `folder_key`.
    void move_into(NativeDirectory::Entries& entries, const IndexEntry* folder, std::string_view folder_key,
                   detail::CheckPlan& plan) {
        note_order(folder == nullptr, folder_key, plan);
        plan.listings.push_back({folder, plan.entries.size(), plan.entries.size() + order_.size()});
        std::pmr::memory_resource* store = entries.get_allocator().resource();
        auto at = entries.end();
        for (std::size_t k = 0; k < order_.size(); ++k) {
            const std::size_t i = order_[k].index;
            // The key is made in the index's store, beside its node, and so
            // is the text, with its NUL.
            const std::string_view key = keys_[i];
            IndexEntry& entry = items_[i].entry;
            const std::string& text = texts_[i];
            char* stored = static_cast<char*>(store->allocate(text.size() + 1, 1));
            std::memcpy(stored, text.c_str(), text.size() + 1);
            entry.text = std::string_view(stored, text.size());
            at = k == 0
                     ? entries
                           .emplace(std::piecewise_construct, std::tuple(key), std::forward_as_tuple(std::move(entry)))
                           .first
                     : entries.emplace_hint(at, std::piecewise_construct, std::tuple(key),
                                            std::forward_as_tuple(std::move(entry)));
            plan.entries.push_back(&at->second);
            plan.folders.push_back(at->second.is_directory());
        }
        items_.clear();
    }

private:
    // Whether the plan still gives key order with this folder's listing
    // after its entry: every key begins with the folder's key and a slash,
    // and no key sorts between a folder among them and that folder's
    // entries. Such a key would begin with the folder's key and a byte below
    // the slash, and come right after it. Needs the order sort_keys left.
    void note_order(bool at_root, std::string_view folder_key, detail::CheckPlan& plan) const {
        if (order_.empty() || !plan.in_key_order) return;
        const std::string& first = keys_[order_.front().index];
        // The prefix shared by every key is at least as long as that.
        if (!at_root &&
            (shared_ <= folder_key.size() || !first.starts_with(folder_key) || first[folder_key.size()] != '/')) {
            plan.in_key_order = false;
            return;
        }
        for (std::size_t k = 0; k + 1 < order_.size(); ++k) {
            if (!items_[order_[k].index].entry.is_directory()) continue;
            const std::string& key = keys_[order_[k].index];
            const std::string& next = keys_[order_[k + 1].index];
            if (next.size() > key.size() && next.starts_with(key) && static_cast<unsigned char>(next[key.size()]) < '/')
                plan.in_key_order = false;
        }
    }

    // An entry's place in the sort: the eight bytes of its key after the
    // prefix that every key of the folder shares, as one big-endian number
    // (zeros past the end, which no name holds), so that most comparisons
    // take no string; equal heads fall back to the whole keys.
    struct Ranked {
        std::uint64_t head;
        std::size_t index;
    };

    // Sorts the folder's keys by byte order, equal keys in listing order.
    void sort_keys() {
        const std::size_t n = items_.size();
        std::size_t shared = n == 0 ? 0 : keys_[0].size();
        for (std::size_t i = 1; i < n && shared > 0; ++i) shared = common_prefix(keys_[0], keys_[i], shared);
        shared_ = shared;
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = {head_after(keys_[i], shared), i};
        std::sort(order_.begin(), order_.end(), [&](const Ranked& a, const Ranked& b) {
            if (a.head != b.head) return a.head < b.head;
            const int c = keys_[a.index].compare(keys_[b.index]);
            return c != 0 ? c < 0 : a.index < b.index;
        });
    }

    static std::uint64_t head_after(std::string_view key, std::size_t shared) {
        std::uint64_t head = 0;
        std::memcpy(&head, key.data() + shared, std::min<std::size_t>(8, key.size() - shared));
        return std::endian::native == std::endian::little ? std::byteswap(head) : head;
    }

    // The bytes `a` and `b` begin with alike, at most `most`, compared eight
    // at a time.
    static std::size_t common_prefix(std::string_view a, std::string_view b, std::size_t most) {
        most = std::min({most, a.size(), b.size()});
        std::size_t at = 0;
        for (; at + 8 <= most; at += 8) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a.data() + at, 8);
            std::memcpy(&y, b.data() + at, 8);
            if (x != y) break;
        }
        while (at < most && a[at] == b[at]) ++at;
        return at;
    }

    std::vector<PendingEntry> items_;
    // keys_[i] and texts_[i] are the key and text of items_[i]; there may
    // be more, kept for reuse.
    std::vector<std::string> keys_;
    std::vector<std::string> texts_;
    std::vector<Ranked> order_;
    std::size_t shared_ = 0;  // bytes every key of the folder begins with
};

// An entry that the walk knows only from its listing, as a regular file; the
// final pass of the open reads its metadata. No metadata read gives a
// negative nanosecond count, so the mark cannot be mistaken for a fingerprint.
constexpr std::int64_t kUnreadMark = -1;

// Marks a fingerprint that is still the default one.
void mark_unread(Fingerprint& f) { f.status_changed.nanoseconds = kUnreadMark; }

bool is_unread(const Fingerprint& f) { return f.status_changed.nanoseconds == kUnreadMark; }

// Whether the folder of text `folder` is `parent` or one of its ancestors
// (the root, of empty text, holds every folder).
bool holds(std::string_view folder, std::string_view parent) {
    return parent.starts_with(folder) &&
           (folder.empty() || folder.size() == parent.size() || parent[folder.size()] == '/');
}

// The chain of folders from the root down to the folder whose entries are
// being checked, each held open without following a link, so that no entry
// is reached through a link and no path is resolved again per entry. A
// folder is checked against its fingerprint when it is entered and again
// when it is left, so nothing was added to it, taken from it or renamed in
// it while its entries were looked at.
class FolderChain {
public:
    explicit FolderChain(const NativeDirectory& dir) : dir_(dir) {}
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;
    ~FolderChain() {
        while (!folders_.empty()) close_top();
    }

    [[nodiscard]] std::expected<void, AssetError> open_root() {
        const int fd = ::open(dir_.root().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return fail(native::io_error(kRootText, errno));
        folders_.push_back({fd, std::string(), &dir_.root_fingerprint()});
        return check_top();
    }

    // Makes the top of the chain the folder `parent` (a prefix of indexed
    // texts; empty for the root), leaving the folders that do not hold it
    // and entering the ones on the way.
    [[nodiscard]] std::expected<void, AssetError> descend_to(std::string_view parent) {
        while (folders_.size() > 1 && !contains(folders_.back().text, parent)) {
            if (auto ok = leave(); !ok) return ok;
        }
        while (folders_.back().text.size() < parent.size()) {
            const std::size_t start = folders_.back().text.empty() ? 0 : folders_.back().text.size() + 1;
            const std::size_t slash = parent.find('/', start);
            const std::size_t end = slash == std::string_view::npos ? parent.size() : slash;
            if (auto ok = enter(parent.substr(0, end), parent.substr(start, end - start)); !ok) return ok;
        }
        return {};
    }

    // Leaves every folder, the root last.
    [[nodiscard]] std::expected<void, AssetError> leave_all() {
        while (!folders_.empty()) {
            if (auto ok = leave(); !ok) return ok;
        }
        return {};
    }

    int top() const { return folders_.back().fd; }

private:
    static constexpr std::string_view kRootText = "asset root";

    struct Folder {
        int fd;
        std::string text;  // empty for the root
        const Fingerprint* recorded;
    };

    // Whether the folder of text `folder` is `parent` or one of its ancestors.
    static bool contains(std::string_view folder, std::string_view parent) {
        return parent.starts_with(folder) && (folder.size() == parent.size() || parent[folder.size()] == '/');
    }

    [[nodiscard]] std::expected<void, AssetError> check_top() const {
        const Folder& f = folders_.back();
        const std::string_view label = f.text.empty() ? kRootText : std::string_view(f.text);
        auto md = detail::handle_metadata(f.fd);
        if (!md) return fail(native::io_error(label, md.error()));
        if (md->fingerprint != *f.recorded) return fail(AssetError::with_path(Kind::SourceChanged, std::string(label)));
        return {};
    }

    [[nodiscard]] std::expected<void, AssetError> enter(std::string_view text, std::string_view name) {
        const std::string name_z(name);
        const std::string key = unicode_lower(text);
        const auto it = dir_.entries().find(std::string_view(key));
        const bool indexed = it != dir_.entries().end();
        const int fd = ::openat(top(), name_z.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // A link or something else now in its place is reported as such,
            // a file or another folder as a change.
            auto md = detail::classify(detail::metadata_at(top(), name_z.c_str()), text);
            if (!md) return fail(md.error());
            if (!indexed || md->fingerprint != it->second.fingerprint) {
                return fail(AssetError::with_path(Kind::SourceChanged, std::string(text)));
            }
            return fail(native::io_error(text, error));
        }
        if (!indexed) {
            ::close(fd);
            return fail(AssetError::with_path(Kind::SourceChanged, std::string(text)));
        }
        folders_.push_back({fd, std::string(text), &it->second.fingerprint});
        return check_top();
    }

    [[nodiscard]] std::expected<void, AssetError> leave() {
        auto ok = check_top();
        close_top();
        return ok;
    }

    void close_top() {
        ::close(folders_.back().fd);
        folders_.pop_back();
    }

    const NativeDirectory& dir_;
    std::vector<Folder> folders_;
};

}  // namespace

namespace detail {

// Checks every entry of a freshly walked index against the file system, in
// key order, so that anything changed while the walk ran fails the open. The
// root and each folder are checked on entering and on leaving them; each
// entry is looked at inside its open folder. An entry the walk knew only from
// its listing takes its metadata here; that it is still the file the folder
// listed follows from the folder being unchanged from before its listing to
// after this look.
[[nodiscard]] std::expected<void, AssetError> OpenSteps::recheck_entries(NativeDirectory& dir, const CheckPlan& plan) {
    if (auto ok = dir.check_root(); !ok) return fail(ok.error());
    FolderChain chain(dir);
    if (auto ok = chain.open_root(); !ok) return ok;
    // The entries in key order, as a list: stepping the tree between two
    // looks at the file system meets cold nodes, while a list lets the loop
    // ask for an entry's text and fingerprint (whose change time lies on a
    // line of its own) before it comes to them. The plan gives it without
    // visiting the nodes; where it cannot, one run over the tree does.
    std::vector<IndexEntry*> order = plan.key_order();
    if (!plan.in_key_order) {
        order.reserve(dir.tree_.entries.size());
        for (auto& [key, entry] : dir.tree_.entries) order.push_back(&entry);
    }
    KX_DCHECK(std::ranges::equal(order, dir.tree_.entries, {}, {}, [](auto& item) { return &item.second; }),
              "the final pass takes the entries in key order");
    // In two stages: an entry's own lines four entries ahead, and its
    // text two ahead, once the line that points to the text is there; asked
    // for together, the text's address would wait for that line.
    constexpr std::size_t kEntryAhead = 4;
    constexpr std::size_t kTextAhead = 2;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + kEntryAhead < order.size()) {
            const IndexEntry& ahead = *order[i + kEntryAhead];
            __builtin_prefetch(&ahead.text);
            __builtin_prefetch(&ahead.fingerprint);
            __builtin_prefetch(&ahead.fingerprint.status_changed);
        }
        if (i + kTextAhead < order.size()) __builtin_prefetch(order[i + kTextAhead]->text.data());
        IndexEntry& entry = *order[i];
        const std::string_view text = entry.text;
        const std::size_t slash = text.rfind('/');
        const std::string_view parent = slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
        if (auto ok = chain.descend_to(parent); !ok) return ok;
        // A folder whose first entry comes next is entered right then, and
        // its open handle compared with its fingerprint, which looks at it
        // as a look by its name would: whatever that look reports, entering
        // it reports the same.
        if (entry.is_directory() && !is_unread(entry.fingerprint) && i + 1 < order.size()) {
            const std::string_view next = order[i + 1]->text;
            if (next.size() > text.size() + 1 && next.starts_with(text) && next[text.size()] == '/' &&
                next.find('/', text.size() + 1) == std::string_view::npos) {
                continue;
            }
        }
        // The name is the end of the text, so it ends where the text does.
        const char* name = entry.text.data() + (slash == std::string_view::npos ? 0 : slash + 1);
        // As metadata_at, with the metadata made here rather than copied
        // out of a result.
        struct statx st;
        if (!statx_at(chain.top(), name, st)) return fail(classify(std::unexpected(errno), text).error());
        const Metadata md = from_statx(st);
        if (md.type != EntryType::File && md.type != EntryType::Directory) return fail(classify(md, text).error());
        if (is_unread(entry.fingerprint)) {
            if (md.type != EntryType::File)
                return fail(AssetError::with_path(Kind::SourceChanged, std::string(entry.text)));
            entry.fingerprint = md.fingerprint;
            entry.length = md.fingerprint.size;
        } else if (md.fingerprint != entry.fingerprint) {
            return fail(AssetError::with_path(Kind::SourceChanged, std::string(entry.text)));
        }
    }
    if (auto ok = chain.leave_all(); !ok) return ok;
    if (auto ok = dir.check_root(); !ok) return fail(ok.error());
    return {};
}

}  // namespace detail

// The tree is dropped with its store, which holds every byte of it.
static_assert(std::is_trivially_destructible_v<IndexEntry>);

NativeDirectory::NativeDirectory() : nodes_(kNodeBufferBytes, &StoreBlocks::shared()), tree_(&nodes_) {}

const IndexEntry* NativeDirectory::find_key(std::string_view key) const {
    auto it = tree_.entries.find(key);
    return it == tree_.entries.end() ? nullptr : &it->second;
}

std::expected<std::shared_ptr<const NativeDirectory>, AssetError> NativeDirectory::open(const fs::path& root,
                                                                                        IndexLimits limits) {
    return detail::OpenSteps::open(root, limits, {});
}

namespace detail {

std::expected<std::shared_ptr<const NativeDirectory>, AssetError> OpenSteps::open(
    const fs::path& root, IndexLimits limits, const std::function<void()>& after_walk) try {
    if (limits.entries > kIndexHardBounds.entries) return fail(AssetError::invalid_limits("entries"));
    if (limits.path_bytes > kIndexHardBounds.path_bytes) return fail(AssetError::invalid_limits("path bytes"));
    if (limits.depth > kIndexHardBounds.depth) return fail(AssetError::invalid_limits("depth"));
    if (limits.file_bytes > kIndexHardBounds.file_bytes) return fail(AssetError::invalid_limits("file bytes"));

    const std::string root_display = native::path_hint(root);
    auto given = native::metadata(root, root_display);
    if (!given) return fail(given.error());
    if (given->type != EntryType::Directory) return fail(AssetError::with_path(Kind::NotADirectory, root_display));
    auto resolved = detail::resolve(root);
    if (!resolved) return fail(native::io_error(root_display, resolved.error()));
    auto resolved_md = native::metadata(*resolved, native::path_hint(*resolved));
    if (!resolved_md) return fail(resolved_md.error());
    if (resolved_md->fingerprint != given->fingerprint) {
        return fail(AssetError::with_path(Kind::SourceChanged, root_display));
    }

    std::shared_ptr<NativeDirectory> dir(new NativeDirectory());
    dir->root_ = std::move(*resolved);
    dir->root_fingerprint_ = resolved_md->fingerprint;
    dir->limits_ = limits;

    struct WorkItem {
        std::optional<AssetPath> path;  // none for the root
        std::size_t depth;
    };
    std::vector<WorkItem> work;
    work.push_back({std::nullopt, 0});
    FolderEntries folder;
    std::size_t path_bytes = 0;
    // The folders from the root down to the one listed last, each held open.
    // A folder is opened from its parent's handle by its name, not following
    // a link, and compared with its indexed fingerprint before it is listed;
    // the parent, held open since it was checked, is the folder indexed even
    // if its path no longer leads there (which the final pass reports).
    // Anything else there takes the walk from the root that checks each
    // folder on the way, so the failure is the one it reports.
    struct OpenFolder {
        std::string text;  // empty for the root
        std::unique_ptr<FolderListing> stream;
    };
    std::vector<OpenFolder> open_folders;
    const auto listing_buffer = std::make_unique_for_overwrite<std::byte[]>(FolderListing::kBufferBytes);
    const std::span<std::byte> buffer(listing_buffer.get(), FolderListing::kBufferBytes);
    CheckPlan plan;

    while (!work.empty()) {
        const WorkItem item = std::move(work.back());
        work.pop_back();
        const bool at_root = !item.path;
        const std::string_view item_text = at_root ? std::string_view() : std::string_view(item.path->text());
        const std::string_view dir_label = at_root ? std::string_view(root_display) : item_text;
        const IndexEntry* recorded = at_root ? nullptr : dir->find_key(item.path->key());
        std::unique_ptr<FolderListing> stream;
        if (at_root) {
            stream = std::make_unique<FolderListing>(AT_FDCWD, dir->root_.c_str(), buffer);
        } else {
            const std::size_t slash = item_text.rfind('/');
            const std::string_view parent =
                slash == std::string_view::npos ? std::string_view() : item_text.substr(0, slash);
            while (open_folders.size() > 1 && !holds(open_folders.back().text, parent)) open_folders.pop_back();
            if (open_folders.back().text == parent) {
                const std::string name(item_text.substr(slash == std::string_view::npos ? 0 : slash + 1));
                stream = std::make_unique<FolderListing>(open_folders.back().stream->fd(), name.c_str(), buffer);
                std::expected<Metadata, int> md = std::unexpected(0);
                if (stream->open_error() == 0) md = handle_metadata(stream->fd());
                if (!md || md->type != EntryType::Directory || recorded == nullptr ||
                    md->fingerprint != recorded->fingerprint) {
                    stream.reset();
                }
            }
            if (!stream) {
                auto checked = dir->checked_path(item_text);
                if (!checked) return fail(checked.error());
                stream = std::make_unique<FolderListing>(AT_FDCWD, checked->c_str(), buffer);
            }
        }
        if (stream->open_error() != 0) return fail(native::io_error(dir_label, stream->open_error()));
        FolderListing& listing =
            *open_folders.emplace_back(OpenFolder{std::string(item_text), std::move(stream)}).stream;
        // The folder's entries wait in `folder` until its listing ends; any
        // failure on the way is preceded by a collision among those listed
        // before it, as if each had gone into the index when it was listed.
        folder.clear();
        std::optional<AssetPathJoiner> joiner;
        if (!at_root) joiner.emplace(*item.path);
        auto fail_here = [&](AssetError e) { return fail(folder.first_collision().value_or(std::move(e))); };
        // A regular file needs no metadata for the walk, so the final pass
        // reads it, once. The first one of each folder is read here all the
        // same, so that a folder whose entries cannot be looked at fails
        // where the walk meets it.
        bool file_read = false;
        while (true) {
            int error = 0;
            const dirent64* listed = listing.next_item(error);
            if (listed == nullptr) {
                if (error != 0) return fail_here(native::io_error(dir_label, error));
                break;
            }
            const char* raw = listed->d_name;
            const std::string_view name(raw);
            // Plain bytes are UTF-8 and hold no backslash.
            const bool plain = AssetPathJoiner::plain_bytes(name);
            if (!plain) {
                if (!base::utf8_valid(name)) {
                    const std::string lossy = detail::utf8_lossy(name);
                    return fail_here(AssetError::with_path(
                        Kind::UnsupportedEntry,
                        asset_path_text(at_root ? lossy : fmt::format("{}/{}", item_text, lossy))));
                }
                if (name.find('\\') != std::string_view::npos) {
                    return fail_here(AssetError::with_path(Kind::UnsupportedEntry, asset_path_text(name)));
                }
            }
            std::string& joined_text = folder.next_text();
            std::string& joined_key = folder.next_key();
            if (at_root) {
                auto parsed = AssetPath::parse(name);
                if (!parsed) return fail_here(parsed.error());
                std::tie(joined_text, joined_key) = std::move(*parsed).into_text_and_key();
            } else if (auto joined = joiner->join(name, plain, joined_text, joined_key); !joined) {
                return fail_here(joined.error());
            }
            const std::string_view checked_text = joined_text;
            const std::size_t depth = item.depth + 1;
            if (depth > limits.depth)
                return fail_here(AssetError::index_limit("directory depth", asset_path_text(checked_text)));
            if (dir->tree_.entries.size() + folder.size() >= limits.entries) {
                return fail_here(AssetError::index_limit("entry count", asset_path_text(checked_text)));
            }
            path_bytes += checked_text.size();
            if (path_bytes > limits.path_bytes)
                return fail_here(AssetError::index_limit("path bytes", asset_path_text(checked_text)));
            PendingEntry& pending = folder.add();
            const std::string& text = joined_text;
            if (listed->d_type == DT_REG && file_read) {
                mark_unread(pending.entry.fingerprint);
                continue;
            }
            auto md = classify(metadata_at(listing.fd(), raw), text);
            if (!md) return fail_here(md.error());
            const bool is_dir = md->type == EntryType::Directory;
            file_read = file_read || !is_dir;
            if (is_dir) {
                // A folder's entries are joined to its path, which the
                // whole text parses to again.
                auto path = AssetPath::parse(text);
                if (!path) return fail_here(path.error());
                work.push_back({std::move(*path), depth});
            }
            pending.entry.length = is_dir ? 0 : md->fingerprint.size;
            pending.entry.fingerprint = md->fingerprint;
        }
        if (auto collision = folder.first_collision()) return fail(std::move(*collision));
        folder.move_into(dir->tree_.entries, recorded, at_root ? std::string_view() : item.path->key(), plan);
    }

    if (after_walk) after_walk();
    if (auto ok = recheck_entries(*dir, plan); !ok) return fail(ok.error());
    return std::shared_ptr<const NativeDirectory>(std::move(dir));
} catch (const std::bad_alloc&) {
    return fail(AssetError::allocation_failed());
}

}  // namespace detail

std::expected<void, AssetError> NativeDirectory::check_root() const {
    constexpr std::string_view kRootText = "asset root";
    auto md = native::metadata(root_, kRootText);
    if (!md) return fail(md.error());
    if (md->fingerprint != root_fingerprint_)
        return fail(AssetError::with_path(Kind::SourceChanged, std::string(kRootText)));
    return {};
}

std::expected<fs::path, AssetError> NativeDirectory::checked_path(std::string_view text,
                                                                  CheckedFolders* checked) const {
    auto native = walk_checked(text, unicode_lower(text), checked);
    if (!native) return fail(native.error());
    return fs::path(std::move(*native));
}

std::expected<std::string, AssetError> NativeDirectory::walk_checked(std::string_view text, std::string_view full_key,
                                                                     CheckedFolders* checked) const {
    if (checked == nullptr || !checked->root) {
        if (auto ok = check_root(); !ok) return fail(ok.error());
        if (checked != nullptr) checked->root = true;
    }
    // Index texts are Windows-1252 characters, whose lower-case forms keep
    // their byte lengths; then the key of every prefix is a prefix of the key.
    const bool prefix_keys = full_key.size() == text.size();

    // The native path grows by one name a step, so that each step's prefix
    // is the whole string, ready for the system call.
    std::string native = root_.native();
    native.reserve(native.size() + 1 + text.size());
    bool separated = !native.empty() && native.back() == '/';
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (!separated) native.push_back('/');
        separated = false;
        native.append(text.substr(start, end - start));
        const std::string_view prefix = text.substr(0, end);
        const bool folder = slash != std::string_view::npos;
        std::string lowered;
        const std::string_view prefix_key =
            prefix_keys ? full_key.substr(0, end) : std::string_view(lowered = unicode_lower(prefix));
        if (folder && checked != nullptr && std::ranges::find(checked->keys, prefix_key) != checked->keys.end()) {
            start = slash + 1;
            continue;
        }
        auto md = detail::classify(detail::metadata_at(AT_FDCWD, native.c_str()), prefix);
        if (!md) return fail(md.error());
        const IndexEntry* entry = find_key(prefix_key);
        if (entry == nullptr || entry->fingerprint != md->fingerprint) {
            return fail(AssetError::with_path(Kind::SourceChanged, std::string(prefix)));
        }
        if (!folder) break;
        if (checked != nullptr) checked->keys.emplace_back(prefix_key);
        start = slash + 1;
    }
    // Already resolved: the root is the real path taken when it was indexed
    // and still names that folder, and every name below it was just found to
    // be the indexed file or folder, none a link (a link fails `metadata`).
    return native;
}

std::uint64_t NativeDirectory::next_serial() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::expected<void, AssetError> NativeDirectory::walk_held(const IndexEntry& file, std::string_view full_key,
                                                           CheckedFolders* checked, HeldFolders& held) const {
    constexpr std::string_view kRootText = "asset root";
    constexpr int kHeldFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A folder's handle, kept only when it is what the index holds: it then
    // stands for the folder found under its name a moment before, which it
    // keeps from being replaced by another with the same identity.
    const auto open_held = [](int at, const char* name, const Fingerprint& recorded,
                              std::string_view label) -> std::expected<FileHandle, AssetError> {
        FileHandle fd(::openat(at, name, kHeldFlags));
        if (!fd.valid()) {
            const int error = errno;
            // A link or something else now in its place is reported as such.
            auto md = detail::classify(detail::metadata_at(at, name), label);
            if (!md) return fail(md.error());
            return fail(native::io_error(label, error));
        }
        auto md = detail::handle_metadata(fd.fd());
        if (!md) return fail(native::io_error(label, md.error()));
        if (md->type != EntryType::Directory || md->fingerprint != recorded)
            return fail(AssetError::with_path(Kind::SourceChanged, std::string(label)));
        return fd;
    };

    if (held.index_ != serial_) {
        held.clear();
        held.index_ = serial_;
    }
    // The root by its path: the held root, found to be the indexed folder,
    // is then the one the path names.
    if (checked == nullptr || !checked->root) {
        if (auto ok = check_root(); !ok) return fail(ok.error());
        if (checked != nullptr) checked->root = true;
    }
    if (!held.root_.valid()) {
        auto root = open_held(AT_FDCWD, root_.c_str(), root_fingerprint_, kRootText);
        if (!root) return fail(root.error());
        held.root_ = std::move(*root);
    }

    const std::string_view text = file.text;
    const bool prefix_keys = full_key.size() == text.size();
    int parent = held.root_.fd();
    // A folder opened while every place is taken, held for this walk only.
    std::vector<FileHandle> unheld;
    std::string name;
    std::size_t start = 0;
    for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', start)) {
        const std::string_view prefix = std::string_view(text).substr(0, slash);
        std::string lowered;
        const std::string_view prefix_key =
            prefix_keys ? full_key.substr(0, slash) : std::string_view(lowered = unicode_lower(prefix));
        const auto found = std::ranges::find(held.folders_, prefix_key, &HeldFolders::Held::key);
        const bool is_held = found != held.folders_.end();
        const IndexEntry* entry = is_held ? found->entry : find_key(prefix_key);
        const char* name_z = is_held ? found->name.c_str() : name.assign(text, start, slash - start).c_str();
        if (checked == nullptr || std::ranges::find(checked->keys, prefix_key) == checked->keys.end()) {
            auto md = detail::classify(detail::metadata_at(parent, name_z), prefix);
            if (!md) return fail(md.error());
            if (entry == nullptr || entry->fingerprint != md->fingerprint)
                return fail(AssetError::with_path(Kind::SourceChanged, std::string(prefix)));
            if (checked != nullptr) checked->keys.emplace_back(prefix_key);
        } else if (entry == nullptr) {
            return fail(AssetError::with_path(Kind::SourceChanged, std::string(prefix)));
        }
        if (is_held) {
            parent = found->handle.fd();
        } else {
            auto fd = open_held(parent, name_z, entry->fingerprint, prefix);
            if (!fd) return fail(fd.error());
            parent = fd->fd();
            if (held.folders_.size() < HeldFolders::kMaxFolders)
                held.folders_.push_back({std::string(prefix_key), std::move(name), std::move(*fd), entry});
            else
                unheld.push_back(std::move(*fd));
        }
        start = slash + 1;
    }
    // The file's name ends where its text does.
    auto md = detail::classify(detail::metadata_at(parent, text.data() + start), text);
    if (!md) return fail(md.error());
    if (file.fingerprint != md->fingerprint) return fail(AssetError::with_path(Kind::SourceChanged, std::string(text)));
    return {};
}

std::expected<const IndexEntry*, AssetError> NativeDirectory::info(std::string_view text) const {
    auto parsed = AssetPath::parse(text);
    if (!parsed) return fail(parsed.error());
    const IndexEntry* entry = find_key(parsed->key());
    if (entry == nullptr) return fail(AssetError::with_path(Kind::Missing, parsed->text()));
    if (entry->is_directory()) return fail(AssetError::with_path(Kind::NotAFile, std::string(entry->text)));
    return entry;
}

std::expected<const IndexEntry*, AssetError> NativeDirectory::info(const AssetPath& path) const {
    const IndexEntry* entry = find_key(path.key());
    if (entry == nullptr) return fail(AssetError::with_path(Kind::Missing, path.text()));
    if (entry->is_directory()) return fail(AssetError::with_path(Kind::NotAFile, std::string(entry->text)));
    return entry;
}

namespace {

constexpr std::uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;

// Queues of news given back by held folders, with no watch and no news in
// them, for the next held folders that start watching: closing one would
// wait for the system to let go of its watches.
class SpareQueues {
public:
    static constexpr std::size_t kMaxSpare = 4;

    FileHandle take() {
        {
            const std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                FileHandle queue = std::move(spare_.back());
                spare_.pop_back();
                return queue;
            }
        }
        return FileHandle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    }

    // Takes `watches` off the queue and reads out its news (the notes of
    // the watches taken off among them) before keeping it; a queue that
    // cannot be read out, or one past the few kept, is closed.
    void give(FileHandle queue, std::span<const int> watches) {
        if (!queue.valid()) return;
        for (const int watch : watches) ::inotify_rm_watch(queue.fd(), watch);
        alignas(inotify_event) std::array<char, 4096> buffer;
        while (true) {
            const ssize_t n = ::read(queue.fd(), buffer.data(), buffer.size());
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return;
        }
        const std::lock_guard lock(mutex_);
        if (spare_.size() < kMaxSpare) spare_.push_back(std::move(queue));
    }

private:
    std::mutex mutex_;
    std::vector<FileHandle> spare_;
};

// Never destroyed, so that held folders dropped during the program's exit
// still find it.
SpareQueues& spare_queues() {
    static SpareQueues* const queues = new SpareQueues;
    return *queues;
}

// File systems whose changes made by other machines are never reported to
// a watch: files there are always checked on the disk.
bool reports_every_change(const std::string& root) {
    struct statfs fs {};
    if (::statfs(root.c_str(), &fs) != 0) return false;
    constexpr std::array<std::uint32_t, 12> kUnreported{
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x7461636F,  // OCFS2
        0x01161970,  // GFS2
    };
    return std::ranges::find(kUnreported, static_cast<std::uint32_t>(fs.f_type)) == kUnreported.end();
}

// The two sources of news a set of held folders reads, told apart by
// what each event carries.
constexpr std::uint32_t kChangesNews = 0;
constexpr std::uint32_t kMountsNews = 1;

// Puts the watches' queue and the table of mounts in one set that is
// looked at at once.
bool gather_news(const FileHandle& news, const FileHandle& changes, const FileHandle& mounts) {
    epoll_event changed{};
    changed.events = EPOLLIN;
    changed.data.u32 = kChangesNews;
    epoll_event mounted{};
    mounted.events = EPOLLPRI;
    mounted.data.u32 = kMountsNews;
    return ::epoll_ctl(news.fd(), EPOLL_CTL_ADD, changes.fd(), &changed) == 0 &&
           ::epoll_ctl(news.fd(), EPOLL_CTL_ADD, mounts.fd(), &mounted) == 0;
}

}  // namespace

void NativeDirectory::HeldFolders::clear() {
    std::vector<int> watches;
    watches.reserve(watched_.size());
    for (const Watched& w : watched_) watches.push_back(w.watch);
    news_ = FileHandle();
    spare_queues().give(std::move(changes_), watches);
    index_ = 0;
    root_ = FileHandle();
    folders_.clear();
    mounts_ = FileHandle();
    unwatchable_ = false;
    watched_.clear();
    unchanged_.clear();
}

NativeDirectory::HeldFolders& NativeDirectory::HeldFolders::operator=(HeldFolders&& other) noexcept {
    if (this == &other) return *this;
    clear();
    index_ = std::exchange(other.index_, 0);
    root_ = std::move(other.root_);
    folders_ = std::move(other.folders_);
    changes_ = std::move(other.changes_);
    mounts_ = std::move(other.mounts_);
    news_ = std::move(other.news_);
    unwatchable_ = std::exchange(other.unwatchable_, false);
    watched_ = std::move(other.watched_);
    unchanged_ = std::move(other.unchanged_);
    return *this;
}

bool NativeDirectory::still_unchanged(HeldFolders& held, const IndexEntry& file, CheckedFolders* checked) const {
    if (!held.changes_.valid()) return false;
    if (checked != nullptr && checked->changes_read)
        return std::ranges::find(held.unchanged_, &file) != held.unchanged_.end();
    if (checked != nullptr) checked->changes_read = true;

    const auto stop_watching = [&held] {
        held.news_ = FileHandle();
        held.changes_ = FileHandle();
        held.mounts_ = FileHandle();
        held.watched_.clear();
        held.unchanged_.clear();
        held.unwatchable_ = true;
    };
    // One look at both sources of news: while nothing happened, the set
    // answers without asking either of them.
    std::array<epoll_event, 2> news{};
    const int ready = ::epoll_wait(held.news_.fd(), news.data(), static_cast<int>(news.size()), 0);
    if (ready < 0) {
        // Interrupted, nothing was learnt: check everything again.
        if (errno == EINTR) held.unchanged_.clear();
        else stop_watching();
        return false;
    }
    std::uint32_t changed = 0;
    std::uint32_t mounted = 0;
    for (int i = 0; i < ready; ++i) (news[i].data.u32 == kChangesNews ? changed : mounted) |= news[i].events;
    if ((changed & (EPOLLERR | EPOLLHUP)) != 0) {
        stop_watching();
        return false;
    }
    // A mount or unmount anywhere may have put other folders on the way.
    if ((mounted & (EPOLLPRI | EPOLLERR)) != 0) held.unchanged_.clear();
    if ((changed & EPOLLIN) == 0) return std::ranges::find(held.unchanged_, &file) != held.unchanged_.end();

    alignas(inotify_event) std::array<char, 4096> buffer;
    while (true) {
        const ssize_t n = ::read(held.changes_.fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            stop_watching();
            return false;
        }
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(n);) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name =
                event.len == 0 ? std::string_view() : std::string_view(buffer.data() + at + sizeof event);
            at += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                held.unchanged_.clear();
                continue;
            }
            bool matters = false;
            for (const HeldFolders::Watched& w : held.watched_)
                if (w.watch == event.wd) matters |= !w.above_root || name.empty() || name == w.key;
            if (matters) held.unchanged_.clear();
            // A watch the system ended (its file or folder went) is started
            // again by the next full check of that way; one above the root
            // starts the whole way down to the root again.
            if ((event.mask & IN_IGNORED) != 0) {
                const int ended = event.wd;
                const bool above = std::ranges::any_of(
                    held.watched_, [&](const HeldFolders::Watched& w) { return w.watch == ended && w.above_root; });
                std::erase_if(held.watched_, [&](const HeldFolders::Watched& w) {
                    return w.watch == ended || (above && !w.above_root && w.key.empty());
                });
            }
        }
    }
    return std::ranges::find(held.unchanged_, &file) != held.unchanged_.end();
}

bool NativeDirectory::watch_way(HeldFolders& held, const IndexEntry& file, std::string_view full_key) const {
    const std::string& root = root_.native();
    if (held.unwatchable_ || root.empty() || root.front() != '/') return false;
    if (!held.changes_.valid()) {
        FileHandle changes = spare_queues().take();
        FileHandle mounts(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        FileHandle news(::epoll_create1(EPOLL_CLOEXEC));
        if (!changes.valid() || !mounts.valid() || !news.valid() || !gather_news(news, changes, mounts) ||
            !reports_every_change(root)) {
            news = FileHandle();
            spare_queues().give(std::move(changes), {});
            held.unwatchable_ = true;
            return false;
        }
        held.changes_ = std::move(changes);
        held.mounts_ = std::move(mounts);
        held.news_ = std::move(news);
        held.watched_.clear();
        held.unchanged_.clear();
    }
    const auto is_watched = [&held](std::string_view key) {
        return std::ranges::any_of(held.watched_,
                                   [&](const HeldFolders::Watched& w) { return !w.above_root && w.key == key; });
    };
    const auto watch = [&held](const std::string& native, std::string_view key, bool above_root) {
        if (held.watched_.size() >= HeldFolders::kMaxWatches) return false;
        const int wd = ::inotify_add_watch(held.changes_.fd(), native.c_str(), kWatchMask);
        if (wd < 0) return false;
        held.watched_.push_back({wd, std::string(key), above_root});
        return true;
    };
    // The folders above the root, each for the one name that leads down to
    // it, then the root itself (its key is empty).
    if (!is_watched("")) {
        for (std::size_t at = 0; at < root.size();) {
            const std::size_t next = std::min(root.find('/', at + 1), root.size());
            const std::string child = root.substr(at + 1, next - at - 1);
            if (!child.empty() && !watch(at == 0 ? std::string("/") : root.substr(0, at), child, true)) return false;
            at = next;
        }
        if (!watch(root, "", false)) return false;
    }
    std::string native = root;
    if (native.back() != '/') native.push_back('/');
    const std::size_t base = native.size();
    const std::string_view text = file.text;
    const bool prefix_keys = full_key.size() == text.size();
    for (std::size_t slash = text.find('/');; slash = text.find('/', slash + 1)) {
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        std::string lowered;
        const std::string_view key = end == text.size() ? full_key
                                     : prefix_keys     ? full_key.substr(0, end)
                                                       : std::string_view(lowered = unicode_lower(text.substr(0, end)));
        if (!is_watched(key)) {
            native.resize(base);
            native.append(text, 0, end);
            if (!watch(native, key, false)) return false;
        }
        if (slash == std::string::npos) return true;
    }
}

std::expected<void, AssetError> NativeDirectory::validate(const AssetPath& path, CheckedFolders* checked,
                                                          HeldFolders* held) const {
    const IndexEntry* entry = find_key(path.key());
    if (entry == nullptr || entry->is_directory()) return validate(path.text(), checked);
    if (held != nullptr) return validate(*entry, path, checked, *held);
    if (auto walked = walk_checked(entry->text, path.key(), checked); !walked) return fail(walked.error());
    return {};
}

std::expected<void, AssetError> NativeDirectory::validate(const IndexEntry& file, const AssetPath& path,
                                                          CheckedFolders* checked, HeldFolders& held) const {
    // The entry's text is the disk's spelling of the same key.
    if (held.index_ != serial_) {
        held.clear();
        held.index_ = serial_;
    }
    if (still_unchanged(held, file, checked)) return {};
    const bool watched = watch_way(held, file, path.key());
    if (auto walked = walk_held(file, path.key(), checked, held); !walked) return fail(walked.error());
    if (watched && held.watching()) held.unchanged_.push_back(&file);
    return {};
}

std::expected<void, AssetError> NativeDirectory::validate(std::string_view text, CheckedFolders* checked) const {
    auto parsed = AssetPath::parse(text);
    if (!parsed) return fail(parsed.error());
    auto entry = info(parsed->text());
    if (entry) {
        // The walk compares the file itself with its indexed fingerprint, as
        // opening it would: a hit of a cache costs no open and close.
        if (auto walked = checked_path((*entry)->text, checked); !walked) return fail(walked.error());
        return {};
    }
    if (entry.error().kind != Kind::Missing) return fail(entry.error());

    // Still missing? Look in the deepest indexed ancestor for a name that
    // would now match in any case.
    if (auto ok = check_root(); !ok) return fail(ok.error());
    const std::string& normalised = parsed->text();
    fs::path look_in = root_;
    std::string_view missing_name = std::string_view(normalised).substr(0, normalised.find('/'));
    for (std::size_t slash = normalised.rfind('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : normalised.rfind('/', slash - 1)) {
        const std::string_view candidate = std::string_view(normalised).substr(0, slash);
        if (const IndexEntry* ancestor = find_key(unicode_lower(candidate))) {
            auto checked = checked_path(ancestor->text);
            if (!checked) return fail(checked.error());
            look_in = std::move(*checked);
            const std::string_view after = std::string_view(normalised).substr(slash + 1);
            missing_name = after.substr(0, after.find('/'));
            break;
        }
    }

    return detail::confirm_missing(look_in, missing_name, limits_.entries, normalised, entry.error());
}

[[nodiscard]] std::expected<OpenedFile, AssetError> open_indexed_file(const NativeDirectory& directory,
                                                                      const IndexEntry& entry) {
    auto path = directory.checked_path(entry.text);
    if (!path) return fail(path.error());
    // O_NONBLOCK: should a pipe be swapped in after the check, opening it must
    // not hang; for regular files it changes nothing.
    FileHandle file(::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return fail(native::io_error(entry.text, errno));
    auto md = detail::handle_metadata(file.fd());
    if (!md) return fail(native::io_error(entry.text, md.error()));
    if (md->type != EntryType::File || md->fingerprint != entry.fingerprint) {
        return fail(AssetError::with_path(Kind::SourceChanged, std::string(entry.text)));
    }
    return OpenedFile{std::move(file), *md};
}

}  // namespace kx::assets

// Whole-file reads through the index. The file is checked before, during and
// after the transfer (length, one extra byte, fingerprint of the open handle,
// the path once more), so a file that changes while it is read is reported as
// SourceChanged instead of yielding mixed bytes.
namespace kx::assets {

using Kind = AssetError::Kind;

std::expected<AssetBytes, AssetError> NativeDirectory::read(std::string_view path) const try {
    auto info_result = info(path);
    if (!info_result) return std::unexpected(info_result.error());
    const IndexEntry& entry = **info_result;
    auto opened = open_indexed_file(*this, entry);
    if (!opened) return std::unexpected(opened.error());
    const int fd = opened->file.fd();
    auto changed = [&] { return std::unexpected(AssetError::with_path(Kind::SourceChanged, std::string(entry.text))); };

    const std::uint64_t size = opened->metadata.fingerprint.size;
    if (size > limits_.file_bytes)
        return std::unexpected(AssetError::file_too_large(std::string(entry.text), size, limits_.file_bytes));

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t want = std::min<std::size_t>(bytes.size() - done, INT_MAX);
        const ssize_t got = ::read(fd, bytes.data() + done, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(native::io_error(entry.text, errno));
        }
        if (got == 0) return changed();  // shorter than when it was opened
        done += static_cast<std::size_t>(got);
    }
    while (true) {
        std::uint8_t extra = 0;
        const ssize_t got = ::read(fd, &extra, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(native::io_error(entry.text, errno));
        if (got > 0) return changed();  // grew while being read
        break;
    }
    auto after = detail::handle_metadata(fd);
    if (!after) return std::unexpected(native::io_error(entry.text, after.error()));
    if (after->fingerprint != entry.fingerprint) return changed();
    if (auto checked = checked_path(entry.text); !checked) return std::unexpected(checked.error());
    return AssetBytes{std::string(entry.text), entry.length, std::move(bytes)};
} catch (const std::bad_alloc&) {
    return std::unexpected(AssetError::allocation_failed());
}

std::shared_ptr<const std::vector<std::uint8_t>> read_shared_asset(
    const std::shared_ptr<const NativeDirectory>& directory, std::string_view path) {
    if (!directory) return nullptr;
    auto result = directory->read(path);
    if (!result) return nullptr;
    try {
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(result->bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace kx::assets
