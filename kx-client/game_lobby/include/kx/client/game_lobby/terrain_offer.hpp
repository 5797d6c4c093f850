// What a host's shared Setup was built from, as a comparable value, and
// the rule that keeps Go refused while the local setup or the room
// settings differ from what the room shares.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/game_lobby/lobby_operations.hpp"

namespace kx::client::game_lobby {

using DocumentIdentity = std::array<std::uint8_t, 32>;

// A value snapshot of the local setup's inputs to the shared Setup; equal
// exactly when every field is.
struct TerrainOffer {
    std::array<std::optional<std::uint64_t>, 3> setup_values{};
    std::vector<std::pair<std::optional<std::uint64_t>, std::uint64_t>> entries{};  // in the setup's order
    std::optional<std::uint32_t> seed{};                                            // as typed
    std::array<std::string, 2> texts{};
    std::optional<std::vector<std::uint8_t>> game_record{};  // an imported GAME configuration
    std::optional<DocumentIdentity> document{};
    std::array<std::uint8_t, 9> terrain_choices{};
    friend bool operator==(const TerrainOffer&, const TerrainOffer&) = default;
};

// The open terrain document's identity belongs in the offer when the
// document's path and the setup's user-terrain path name the same file
// (component by component) or both are absent.
std::optional<DocumentIdentity> offer_document_identity(const std::optional<DocumentIdentity>& open_document,
                                                        const std::optional<std::filesystem::path>& document_path,
                                                        const std::optional<std::filesystem::path>& setup_path);

// For a host in the lobby phase only: a settings draft that differs from
// the current settings, no applied offer, or a fresh offer that differs
// from the applied one.
bool unapplied_changes(SessionPhase phase, bool hosting, const std::optional<RoomSettings>& draft,
                       const RoomSettings& current, const std::optional<TerrainOffer>& applied,
                       const TerrainOffer& fresh);

}  // namespace kx::client::game_lobby
