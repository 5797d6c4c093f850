// Replacing a file so that readers only ever see the old or the new contents:
// a numbered temporary slot beside the target, written, flushed to the device,
// renamed over the target, and the folder flushed after the rename. Every
// call that can fail is retried on EINTR, fsync of the slot and of the folder
// included. The one way the program replaces its own files, except the crash
// log's signal-time writer, which may call only async-signal-safe functions.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>

namespace kx::base {

inline constexpr int kTemporarySlots = 8;
// A slot nobody holds a lock on and that has not changed for this long was left
// by a writer that stopped between creating and renaming it.
inline constexpr std::int64_t kStaleSlotSeconds = 60;

// "." + target file name + ".tmp." + slot number, beside the target.
std::filesystem::path temporary_slot_path(const std::filesystem::path& target, int slot);

// An open, exclusively created slot. Holds an advisory lock while open, so that
// another writer never takes it for a stale leftover. Closing does not remove it.
class TemporaryFile {
public:
    TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }
    // Closes the descriptor; returns the errno of a failed close, or 0.
    int close();

private:
    std::filesystem::path path_;
    int fd_;
};

enum class WriteStep { CreateTemporary, NoFreeSlot, Write, Sync, Aborted, Replace };

struct WriteFailure {
    WriteStep step;
    int error;  // errno of the failed call; 0 for NoFreeSlot and Aborted
};

// Takes the first free slot 0..slots-1 (created with O_EXCL, mode 0600). A
// slot that exists is reclaimed only when it is a stale leftover (see
// kStaleSlotSeconds); otherwise it is skipped. NoFreeSlot when all stay taken.
[[nodiscard]] std::expected<TemporaryFile, WriteFailure> create_temporary_file(const std::filesystem::path& target,
                                                                               int slots = kTemporarySlots);

struct ReplaceOptions {
    int slots = kTemporarySlots;
    // Runs once the slot exists, before the first byte; false abandons the write.
    std::function<bool()> after_create = {};
    // Runs once the data is on the device, just before the rename; false abandons it.
    std::function<bool()> before_rename = {};
};

// Writes bytes through a slot and renames it over target. after_create runs
// once the slot exists, before the first byte; before_rename after the data
// is on the device; either returning false abandons the write (Aborted).
// On any failure the slot is removed and the target is left as it was.
[[nodiscard]] std::expected<void, WriteFailure> replace_file(const std::filesystem::path& target,
                                                             std::span<const std::uint8_t> bytes,
                                                             const std::function<bool()>& before_rename = {},
                                                             const std::function<bool()>& after_create = {});
[[nodiscard]] std::expected<void, WriteFailure> replace_file(const std::filesystem::path& target,
                                                             std::span<const std::uint8_t> bytes,
                                                             const ReplaceOptions& options);

// The same for the file `name` inside a folder the caller holds open: every
// step (slot, rename, removal, the folder's flush) goes through folder_fd, so
// nothing swapped in for the folder meanwhile is followed. The descriptor
// stays open; TemporaryFile::path() of such a slot is its bare name.
[[nodiscard]] std::expected<void, WriteFailure> replace_file_at(int folder_fd, const std::filesystem::path& name,
                                                                std::span<const std::uint8_t> bytes,
                                                                const ReplaceOptions& options = {});

}  // namespace kx::base
