// The one gate to a named file of the program in the user storage folder:
// bounded in size, kept outside the original game data, refusing links and
// non-regular files, leaving a file that a newer version wrote untouched, and
// replaced atomically through a temporary slot beside it. A store holds no open
// file and no cached content; every operation goes to the file system again.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/preferences/content_store.hpp"

namespace kx::client::profile_store {

inline constexpr std::size_t kContentMaxBytes = 33'554'432;
inline constexpr std::size_t kContentFileNameMaxBytes = 128;
inline constexpr std::size_t kContentMaxRoots = 64;
inline constexpr std::size_t kContentDirectoryMaxBytes = 4'096;

// The writer's failure: every slot taken, a file-system step, or the check
// right before the rename refusing.
struct ReplaceError {
    enum class Kind : std::uint8_t { NoFreeSlot, Io, Rejected };
    Kind kind = Kind::Io;
    std::string_view step;  // "create temporary file for", "write", "sync" or "replace"
    std::string message;    // the system's text, or the check's message

    // What a page shows: the caller's slot text, the system's text without the
    // step, or the check's message.
    std::string into_message(std::string_view slot_text) const;
};

namespace content {

// True for an existing regular file, false when nothing is there; a link, a
// folder or anything else is refused.
[[nodiscard]] std::expected<bool, std::string> regular(const std::filesystem::path& path);

// Writes the bytes to a fresh slot beside the destination, flushes them to the
// device, runs the check and renames the slot over the destination. On any
// failure the destination is unchanged and the slot removed. With a job's
// flag, a cancellation seen before the first byte is a failed write with the
// job's text. A second check, when given, runs once the slot exists and
// before the first byte is written.
[[nodiscard]] std::expected<void, ReplaceError> write_atomic(
    const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
    const std::function<std::expected<void, std::string>()>& check, const std::atomic<bool>* cancelled = nullptr,
    const std::function<std::expected<void, std::string>()>& created_check = {});

}  // namespace content

class ContentStore final : public desktop::ContentStore {
public:
    // Checks every argument, then that the folder is outside the roots.
    [[nodiscard]] static std::expected<ContentStore, std::string> make(
        std::filesystem::path directory, std::vector<std::filesystem::path> original_roots, std::string_view file_name,
        std::uint64_t bound);
    ContentStore& with_header(const desktop::ContentHeader& header) {
        header_ = header;
        return *this;
    }

    [[nodiscard]] std::expected<void, std::string> guard_originals() const;
    [[nodiscard]] std::expected<bool, std::string> directory_exists() const;
    // The bytes; absent when the folder or the file does not exist.
    [[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override;
    // Refuses when the stored file has this store's magic and a higher version.
    [[nodiscard]] std::expected<void, std::string> keep_newer_record();
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) override;
    // The job form: the flag is looked at before the first byte and, inside
    // the check before the rename, after the destination check.
    [[nodiscard]] std::expected<void, std::string> save_for_job(std::span<const std::uint8_t> bytes,
                                                                const std::atomic<bool>& cancelled) override;

    // Tests watch the moment between the written temporary file and its rename.
    void watch_before_rename(std::function<void()> watch) { before_rename_ = std::move(watch); }

    const std::filesystem::path& directory() const { return directory_; }
    const std::string& file_name() const { return file_name_; }
    std::filesystem::path destination() const { return directory_ / file_name_; }
    std::uint64_t bound() const { return bound_; }

private:
    [[nodiscard]] std::expected<void, std::string> save_steps(std::span<const std::uint8_t> bytes,
                                                              const std::atomic<bool>* cancelled);
    ContentStore(std::filesystem::path directory, std::vector<std::filesystem::path> roots, std::string file_name,
                 std::uint64_t bound)
        : directory_(std::move(directory)),
          file_name_(std::move(file_name)),
          original_roots_(std::move(roots)),
          bound_(bound) {}

    std::filesystem::path directory_;
    std::string file_name_;
    std::vector<std::filesystem::path> original_roots_;
    std::optional<desktop::ContentHeader> header_;
    std::uint64_t bound_;
    std::function<void()> before_rename_;
};

}  // namespace kx::client::profile_store
