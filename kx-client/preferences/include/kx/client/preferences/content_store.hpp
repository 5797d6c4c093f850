// The stores of user content: one user file each, opened in the user storage
// folder with a bound, kept outside the original data roots and, for the
// files of one kind, behind a record header.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::desktop {

// What a job's save that saw its cancellation ends with.
inline constexpr std::string_view kJobCancelledText = "Loading cancelled. Previous resources retained.";

// The record header that the files of one kind begin with: an 8-byte magic,
// then the format version as a little-endian 32-bit number. A stored file with
// the same magic and a higher version is never overwritten.
struct ContentHeader {
    std::array<std::uint8_t, 8> magic{};
    std::uint32_t version = 0;
    // The magic from its eight bytes of text (the last one usually zero).
    static ContentHeader of(std::string_view magic, std::uint32_t version);
};

// What a store is opened with beside its folder, name and bound: the original
// data roots it must stay outside of and its record header, if any.
struct ContentOptions {
    std::vector<std::filesystem::path> original_roots;
    std::optional<ContentHeader> header;
};

// One user file of the content store (music pattern, CD order).
class ContentStore {
public:
    virtual ~ContentStore() = default;
    [[nodiscard]] virtual std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) = 0;
    // A job's save: the job's cancellation, seen before the first byte is
    // written or right before the rename, ends it with the job's text and
    // leaves the file as it was.
    [[nodiscard]] virtual std::expected<void, std::string> save_for_job(std::span<const std::uint8_t> bytes,
                                                                        const std::atomic<bool>& cancelled);
};

// What opens the store of one named file in the user storage folder. A null
// store means this build has none of that kind.
class ContentStores {
public:
    virtual ~ContentStores() = default;
    [[nodiscard]] virtual std::expected<std::unique_ptr<ContentStore>, std::string> open_content(
        const std::filesystem::path& folder, std::string_view file_name, std::uint64_t bound,
        const ContentOptions& options = {}) = 0;
};

}  // namespace kx::client::desktop
