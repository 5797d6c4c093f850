// The saved terrain and the named terrain library as the load jobs prepare
// them: everything costly (every record, the landscape, its preview, the
// identity) is decoded on the job thread and handed to the main thread
// through one lock-guarded slot, which the apply step takes exactly once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"

namespace kx::client::preview {
struct ResourcePreview;
}

namespace kx::client::desktop {

inline constexpr std::string_view kTerrainStorageUnavailableText =
    "User storage is unavailable. Terrain can still be used for this run.";
inline constexpr std::string_view kNamedTerrainGoneText = "The selected terrain no longer exists in the saved library.";

// A saved terrain record decoded for the editor, with what ties it to the bytes it came from.
struct TerrainRestore {
    terrain_editor::TerrainDocument document;
    std::shared_ptr<const preview::ResourcePreview> preview;
    base::Sha256Digest identity{};
    std::size_t record_length = 0;
    base::Sha256Digest record_checksum{};  // the record's last 32 bytes
};

// The named library as read, the digest of the whole file, and the requested terrain.
struct ReadResult {
    terrain_editor::Library library;
    base::Sha256Digest file_digest{};
    std::optional<TerrainRestore> terrain;
};

class TerrainPreparation {
public:
    using Value = std::variant<std::monostate, TerrainRestore, ReadResult>;
    void put(Value value) {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    Value take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(value_, std::monostate{});
    }

private:
    std::mutex mutex_;
    Value value_;
};

}  // namespace kx::client::desktop
