// The saved terrain and the named terrain library as the load jobs prepare
// them: everything costly (every record, the landscape, its preview, the
// identity) is decoded on the job thread and handed to the main thread
// through one lock-guarded slot, which the apply step takes exactly once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kx/base/poison_mutex.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/client/terrain_work/family/family_restore.hpp"

namespace kx::client::preview {
struct ResourcePreview;
}

namespace kx::client::desktop {

inline constexpr std::string_view kTerrainStorageUnavailableText =
    "User storage is unavailable. Terrain can still be used for this run.";
inline constexpr std::string_view kSelectSavedTerrainText = "Select a saved terrain first.";
inline constexpr std::string_view kTerrainNameRuleText =
    "Use 1–32 letters or digits; spaces may follow the first character.";
inline constexpr std::string_view kTerrainLibraryFullText = "The user terrain library contains 64 terrains.";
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

// The slot a load job prepares its value in. A holder that threw while it
// held the lock leaves it poisoned: the value may be half-written and is
// never handed out.
class TerrainPreparation {
public:
    using Value = std::variant<std::monostate, TerrainRestore, ReadResult, PreparedFamily>;
    // False when the slot is poisoned.
    bool put(Value value) {
        auto guard = value_.lock();
        if (!guard) return false;
        **guard = std::move(value);
        return true;
    }
    // The value taken out (the slot is empty afterwards); none when poisoned.
    std::optional<Value> take() {
        auto guard = value_.lock();
        if (!guard) return std::nullopt;
        return std::exchange(**guard, std::monostate{});
    }
    // A holder that fails half-way through, as a test makes one.
    template <class F>
    void with_value(F&& f) {
        if (auto guard = value_.lock()) f(**guard);
    }

private:
    base::PoisonMutex<Value> value_;
};

[[nodiscard]] bool named_terrain_missing(const std::vector<terrain_editor::LibraryEntry>& entries,
                                         std::string_view name);

}  // namespace kx::client::desktop
