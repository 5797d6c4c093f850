// The host's Setup inputs and the unapplied-changes rule.
#include "kx/client/game_lobby/terrain_offer.hpp"

namespace kx::client::game_lobby {

// Yields the open document's identity or nothing, so a document unrelated to the setup does not
// make two offers differ.
std::optional<DocumentIdentity> offer_document_identity(const std::optional<DocumentIdentity>& open_document,
                                                        const std::optional<std::filesystem::path>& document_path,
                                                        const std::optional<std::filesystem::path>& setup_path) {
    if (!open_document) return std::nullopt;
    if (document_path.has_value() != setup_path.has_value()) return std::nullopt;
    // The paths are compared as written, without asking the file system, so "a/../b" and "b" count
    // as different.
    if (document_path && *document_path != *setup_path) return std::nullopt;
    return open_document;
}

bool unapplied_changes(SessionPhase phase, bool hosting, const std::optional<RoomSettings>& draft,
                       const RoomSettings& current, const std::optional<TerrainOffer>& applied,
                       const TerrainOffer& fresh) {
    if (!hosting || phase != SessionPhase::Lobby) return false;
    // A draft equal to the current settings is no change by itself; the offers below still decide.
    if (draft && *draft != current) return true;
    // The test for an absent offer comes first, so the comparison never dereferences an empty
    // optional.
    return !applied || *applied != fresh;
}

}  // namespace kx::client::game_lobby
