// The preview step keys record "preview-keys-v1.conf": two logical key names
// in four canonical lines, read and written by a store of its own that opens
// nothing through a link, writes through a temporary slot beside the record
// and leaves a record of a newer version unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx::client::preview_preferences {

inline constexpr std::string_view kRecordFile = "preview-keys-v1.conf";
inline constexpr std::string_view kSignature = "kx-preview-keys";
inline constexpr std::size_t kRecordBytes = 256;
inline constexpr std::size_t kKeyNameBytes = 32;

// Why a record's content is refused.
enum class RecordKind : std::uint8_t { TooLarge, Layout, Version, KeyName, SameKeys };
std::string to_string(RecordKind kind);

struct PreferenceStoreError {
    enum class Kind : std::uint8_t { InvalidDirectory, NotRegular, NoFreeSlot, Record, Io };
    Kind kind = Kind::Io;
    std::filesystem::path folder;            // InvalidDirectory
    RecordKind record = RecordKind::Layout;  // Record
    std::string_view step;                   // Io: "inspect directory for", "open", "write", ...
    int error = 0;                           // Io: the system's error number

    std::string to_string() const;
};

struct PreviewPreferences {
    std::string left;   // the Step left key's logical name
    std::string right;  // the Step right key's, different from left

    [[nodiscard]] static std::expected<PreviewPreferences, RecordKind> make(std::string left, std::string right);
    [[nodiscard]] static std::expected<PreviewPreferences, RecordKind> decode(std::span<const std::uint8_t> bytes);
    // The four lines, each ended by a line feed.
    std::string encode() const;
    bool operator==(const PreviewPreferences&) const = default;
};

class PreviewPreferencesStore {
public:
    // The folder must be a bounded absolute path, as for every user store.
    [[nodiscard]] static std::expected<PreviewPreferencesStore, PreferenceStoreError> make(
        std::filesystem::path folder);
    // Absent when the folder or the record does not exist.
    [[nodiscard]] std::expected<std::optional<PreviewPreferences>, PreferenceStoreError> load() const;
    [[nodiscard]] std::expected<void, PreferenceStoreError> save(const PreviewPreferences& preferences) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    explicit PreviewPreferencesStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

}  // namespace kx::client::preview_preferences
