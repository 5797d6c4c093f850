// NativeDirectory: the bounded, read-only index of the chosen game-data
// folder. It is built once by walking the folder and never changes; every
// later access is checked again against what was recorded (the root, each
// directory on the way and the file itself), so a file that changed, vanished,
// appeared or turned into a link is reported as SourceChanged and never read.
// Share it as std::shared_ptr<const NativeDirectory>; it needs no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/asset_source.hpp"

namespace kx::assets {

class AssetPath;
class AssetStream;
class NativeDirectory;

namespace detail {
struct OpenSteps;
}

struct IndexLimits {
    std::size_t entries = 0;     // files and directories together
    std::size_t path_bytes = 0;  // all entry texts added together
    std::size_t depth = 0;       // components in one entry's path
    std::size_t file_bytes = 0;  // largest file read whole

    friend bool operator==(const IndexLimits&, const IndexLimits&) = default;
};

inline constexpr IndexLimits kIndexHardBounds{65'536, 16'777'216, 32, 67'108'864};
// What every job of the source worker opens its index with.
inline constexpr IndexLimits kSourceWorkerLimits{16'384, 4'194'304, 32, 16'777'216};
// Largest maximum a stream may be opened with.
inline constexpr std::uint64_t kStreamMaxBytes = 268'435'456;

struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // below 1,000,000,000
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct StatusChangeTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend bool operator==(const StatusChangeTime&, const StatusChangeTime&) = default;
};

// Identity and change state of one file or directory.
struct Fingerprint {
    std::optional<FileTime> modified;
    std::optional<FileTime> created;
    std::uint64_t size = 0;
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    StatusChangeTime status_changed;
    bool is_directory = false;

    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

enum class EntryType : std::uint8_t { File, Directory, Symlink, Other };

struct Metadata {
    EntryType type = EntryType::Other;
    Fingerprint fingerprint;
};

// An entry borrowed from its index: its text lies in the index's own store,
// so it is valid only as long as the index.
struct IndexEntry {
    // Relative to the root, in the disk's case. An index's texts are
    // followed by a NUL, so text.data() may be handed to the system.
    std::string_view text;
    std::uint64_t length = 0;  // size of a regular file; 0 for a directory
    Fingerprint fingerprint;   // taken when indexed

    bool is_directory() const { return fingerprint.is_directory; }
};

// An open read-only file descriptor, closed when dropped.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct OpenedFile {
    FileHandle file;
    Metadata metadata;  // of the open handle
};

class NativeDirectory final : public AssetSource {
public:
    // The keys live beside the tree's nodes, in the index's own store.
    using Entries = std::pmr::map<std::pmr::string, IndexEntry, std::less<>>;

    // Walks the folder once. Fails on limits above their hard bounds, a root
    // that is not a directory, links, special files, case collisions, invalid
    // names and exceeded limits.
    [[nodiscard]] static std::expected<std::shared_ptr<const NativeDirectory>, AssetError> open(
        const std::filesystem::path& root, IndexLimits limits);

    // The root folder is still the one that was indexed.
    [[nodiscard]] std::expected<void, AssetError> check_root() const;
    // The folders (the root among them) already found unchanged by a run of
    // checks that belong together, such as the files of one batch of sounds:
    // each such folder is looked at once for the whole run. A run is short;
    // its caller drops it when the batch ends.
    struct CheckedFolders {
        bool root = false;
        std::vector<std::string> keys;
        bool changes_read = false;  // the held folders' news of changes, read once a run
    };
    // Folders held open for a caller that checks the same files again and
    // again, such as a cache of their bytes: a check given them looks each
    // name up in the held folder above it, one step, instead of walking the
    // whole path from the root. A held folder is the one its path names for
    // as long as the root's path and every name on the way show what the
    // index holds, which the check looks at as before. One handle a folder,
    // at most kMaxFolders besides the root, opened without following links
    // and kept from programs this one starts; all closed when cleared,
    // dropped or given to another index.
    //
    // They also watch, where the system can, every folder and file a check
    // went through, the folders above the root and the table of mounts: a
    // file found unchanged is then taken as unchanged, with no look at the
    // disk, until anything is reported on its way (or the news of changes
    // was lost), when every such file is checked again in full. Where
    // nothing can be watched, every check looks at the disk.
    //
    // Closing a queue of news that has had watches waits until the system
    // has let go of them, some milliseconds; so a queue is not closed when
    // its folders are cleared or dropped but has its watches taken off and
    // its news read out, and waits, a few at most, for the next held
    // folders that start watching.
    class HeldFolders {
    public:
        static constexpr std::size_t kMaxFolders = 32;
        // Folders and files watched at most; past it a file is checked in
        // full every time.
        static constexpr std::size_t kMaxWatches = 512;

        HeldFolders() = default;
        ~HeldFolders() { clear(); }
        HeldFolders(HeldFolders&&) noexcept = default;
        HeldFolders& operator=(HeldFolders&& other) noexcept;
        HeldFolders(const HeldFolders&) = delete;
        HeldFolders& operator=(const HeldFolders&) = delete;

        void clear();
        // Open handles, the root's among them.
        std::size_t size() const { return folders_.size() + (root_.valid() ? 1 : 0); }
        // Whether changes are being watched.
        bool watching() const { return changes_.valid(); }

    private:
        friend class NativeDirectory;
        struct Held {
            std::string key;
            std::string name;  // the last component, in the disk's case
            FileHandle handle;
            const IndexEntry* entry = nullptr;  // what the folder was found to be when opened
        };
        struct Watched {
            int watch = -1;
            // A folder's or file's key (the root's is empty); above the root,
            // the one name below it that leads to the root.
            std::string key;
            bool above_root = false;
        };
        std::uint64_t index_ = 0;  // the serial of the index they belong to
        FileHandle root_;
        std::vector<Held> folders_;
        FileHandle changes_;  // the watches' queue of news
        FileHandle mounts_;   // the table of mounts, which tells when it changed
        FileHandle news_;     // both of them, looked at together
        bool unwatchable_ = false;
        std::vector<Watched> watched_;
        // The index's entries of files found unchanged since the last news
        // of a change.
        std::vector<const IndexEntry*> unchanged_;
    };

    // The fully resolved native path of an indexed entry, after checking the
    // root and every directory on the way against the index (those in
    // `checked` are taken as checked, and those found unchanged join it).
    [[nodiscard]] std::expected<std::filesystem::path, AssetError> checked_path(
        std::string_view text, CheckedFolders* checked = nullptr) const;
    // The entry of a file (borrowed from the index).
    [[nodiscard]] std::expected<const IndexEntry*, AssetError> info(std::string_view text) const;
    // The same for a path parsed already, found by its key.
    [[nodiscard]] std::expected<const IndexEntry*, AssetError> info(const AssetPath& path) const;
    // Whether what an earlier read of the path found still holds: a file is
    // unchanged, or a missing file is still missing.
    [[nodiscard]] std::expected<void, AssetError> validate(std::string_view text,
                                                           CheckedFolders* checked = nullptr) const;
    // The same for a path parsed already: an indexed file is looked up by its
    // key and walked without parsing or lower-casing its text again, through
    // `held` where given (which then holds the folders on its way).
    [[nodiscard]] std::expected<void, AssetError> validate(const AssetPath& path, CheckedFolders* checked = nullptr,
                                                           HeldFolders* held = nullptr) const;
    // The same for the file `info(path)` gave, checked through `held`, for a
    // caller that keeps the entry between checks instead of looking it up.
    [[nodiscard]] std::expected<void, AssetError> validate(const IndexEntry& file, const AssetPath& path,
                                                           CheckedFolders* checked, HeldFolders& held) const;

    [[nodiscard]] std::expected<AssetBytes, AssetError> read(std::string_view path) const override;
    [[nodiscard]] std::expected<AssetStream, AssetError> open_stream(std::string_view path,
                                                                     std::uint64_t maximum) const;

    const Entries& entries() const { return tree_.entries; }  // in byte order of keys
    const IndexLimits& limits() const { return limits_; }
    const std::filesystem::path& root() const { return root_; }
    const Fingerprint& root_fingerprint() const { return root_fingerprint_; }

private:
    friend struct detail::OpenSteps;

    NativeDirectory();
    const IndexEntry* find_key(std::string_view key) const;
    // checked_path's walk, given the text's lower-case key; the native path
    // as a plain string.
    [[nodiscard]] std::expected<std::string, AssetError> walk_checked(std::string_view text, std::string_view full_key,
                                                                      CheckedFolders* checked) const;
    // The same checks of an indexed file's path, each name looked up in the
    // held folder above it.
    [[nodiscard]] std::expected<void, AssetError> walk_held(const IndexEntry& file, std::string_view full_key,
                                                            CheckedFolders* checked, HeldFolders& held) const;
    // Whether `held` has found `file` unchanged since the last change it
    // heard of, reading its news first.
    bool still_unchanged(HeldFolders& held, const IndexEntry& file, CheckedFolders* checked) const;
    // Starts watching what lies on the way to `file`, from the top down, so
    // that a change after a watch starts is either seen by the check that
    // follows or reported later; whether the whole way is watched.
    bool watch_way(HeldFolders& held, const IndexEntry& file, std::string_view full_key) const;
    static std::uint64_t next_serial();

    // Tells this index from every other one opened by the program, the
    // dropped ones among them, for the folders held for it.
    const std::uint64_t serial_ = next_serial();

    std::filesystem::path root_;
    Fingerprint root_fingerprint_;
    // The index's tree nodes, their keys and the entries' texts, taken in
    // one run as the walk adds them and given back together when the index
    // is dropped.
    std::pmr::monotonic_buffer_resource nodes_;
    // The tree, all of it in nodes_: it is never taken apart node by node,
    // since dropping the store frees it whole and its nodes hold nothing
    // else.
    union Tree {
        explicit Tree(std::pmr::memory_resource* store) : entries(store) {}
        ~Tree() {}
        Tree(const Tree&) = delete;
        Tree& operator=(const Tree&) = delete;
        Entries entries;
    };
    Tree tree_;
    IndexLimits limits_;
};

// Opens an entry that info() returned, after checking its path, and compares
// the open handle itself with the index, so the file read is the one checked.
[[nodiscard]] std::expected<OpenedFile, AssetError> open_indexed_file(const NativeDirectory& directory,
                                                                      const IndexEntry& entry);

// The file's bytes as a shared immutable buffer, or null when the read fails.
std::shared_ptr<const std::vector<std::uint8_t>> read_shared_asset(
    const std::shared_ptr<const NativeDirectory>& directory, std::string_view path);

namespace native {

// Metadata of the path itself, never of a link's target: a link gives
// Symlink, a pipe, socket or device UnsupportedEntry, other failures Io, all
// with the display text.
[[nodiscard]] std::expected<Metadata, AssetError> metadata(const std::filesystem::path& path, std::string_view display);
// Io with the first 160 characters of the display text and of the system
// message "{description} (os error {number})".
AssetError io_error(std::string_view display, int error_number);
// A native path as UTF-8 (invalid sequences as U+FFFD), cut to 160 characters.
std::string path_hint(const std::filesystem::path& path);

}  // namespace native

}  // namespace kx::assets
