// AssetPath: a validated path relative to the game-data folder, written with
// slashes or backslashes as the original game writes them. Parsing is the only
// way to obtain one; the rules keep it inside the folder and valid as a
// Windows file name, and its key finds the file whatever case the disk uses.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "kx/assets/asset_error.hpp"

namespace kx::assets {

inline constexpr std::size_t kAssetPathMaxBytes = 4096;
inline constexpr std::size_t kAssetPathMaxComponents = 32;
inline constexpr std::size_t kAssetPathMaxComponentBytes = 255;

class AssetPath {
public:
    // The only failure is InvalidPath with the raw input's first 160
    // characters and the first rule broken.
    [[nodiscard]] static std::expected<AssetPath, AssetError> parse(std::string_view input);
    // parse("{parent}/{name}"), checking only what `name` adds: the parent
    // passed every rule already. The index builds each entry's path this way.
    [[nodiscard]] static std::expected<AssetPath, AssetError> join(const AssetPath& parent, std::string_view name);

    // The input with every backslash replaced by a slash.
    const std::string& text() const { return text_; }
    // The full Unicode lower-case form of text(): the index's lookup key.
    const std::string& key() const { return key_; }
    // Both strings, moved out, for a caller that keeps them apart.
    std::pair<std::string, std::string> into_text_and_key() && { return {std::move(text_), std::move(key_)}; }

    friend bool operator==(const AssetPath&, const AssetPath&) = default;

private:
    AssetPath(std::string text, std::string key) : text_(std::move(text)), key_(std::move(key)) {}
    std::string text_;
    std::string key_;
};

// Joins names to one folder's path, as a listing of the folder does: each
// result, or error, is AssetPath::join's, with what join works out from the
// folder worked out once. The parent must outlive the joiner.
class AssetPathJoiner {
public:
    explicit AssetPathJoiner(const AssetPath& parent);
    // AssetPath::join(parent, name), its text and key written to `text` and
    // `key` (left as they were on a failure).
    [[nodiscard]] std::expected<void, AssetError> join(std::string_view name, std::string& text,
                                                       std::string& key) const {
        return join(name, plain_bytes(name), text, key);
    }
    // The same for a caller that has asked plain_bytes(name) already: its
    // answer is `plain_name`.
    [[nodiscard]] std::expected<void, AssetError> join(std::string_view name, bool plain_name, std::string& text,
                                                       std::string& key) const;
    // Whether every byte of `name` is printable ASCII that no rule refuses
    // inside a component (so no separator either): such a name is UTF-8.
    static bool plain_bytes(std::string_view name);

private:
    const AssetPath* parent_;
    std::size_t components_;  // of every joined path
};

// Full Unicode lower-case mapping, root locale (final sigma included).
std::string unicode_lower(std::string_view utf8);

}  // namespace kx::assets
