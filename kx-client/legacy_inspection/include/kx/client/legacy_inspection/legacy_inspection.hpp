// Two readers of original files that describe a past or planned game: the
// setup import of a GAME configuration (the landscape and session it names,
// its seed) and the inspection of a legacy session, statistics or server
// directory file, which reports what the file holds and keeps its bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/display.hpp"
#include "kx/formats/game_config.hpp"

namespace kx::client::preview {

inline constexpr std::size_t kLegacyInspectionMaxBytes = 4'194'304;
inline constexpr std::size_t kStatisticsRecordBytes = 4'572;
inline constexpr std::size_t kLegacyBlockMaxBytes = 1'048'576;
inline constexpr std::size_t kLegacyBlockBudget = 4'096;

struct SetupImportError {
    enum class Kind : std::uint8_t { GameRecord, NoTerminator, NotAscii, BadPath };
    Kind kind = Kind::GameRecord;
    formats::GameConfigError game{};
    bool session = false;  // which path: the landscape's or the session's
    std::optional<assets::AssetError> path;

    static SetupImportError game_record(formats::GameConfigError e) {
        return {Kind::GameRecord, std::move(e), false, {}};
    }
    static SetupImportError of_path(Kind kind, bool session, std::optional<assets::AssetError> e = std::nullopt) {
        return {kind, {}, session, std::move(e)};
    }
    std::string to_string() const;
};

struct SetupImport {
    assets::AssetPath landscape_path;
    assets::AssetPath session_path;
    std::vector<std::uint8_t> record;  // the 3,284 bytes of the GAME record
    std::uint32_t seed = 0;

    [[nodiscard]] static std::expected<SetupImport, SetupImportError> from_bytes(std::span<const std::uint8_t> bytes);
};

enum class LegacyKind : std::uint8_t { SessionStream, StatisticsRecord, ServerDirectory };

struct LegacySession {
    std::variant<std::size_t, std::string> teams;   // the selected teams' count, or why they could not be listed
    std::variant<std::size_t, std::string> blocks;  // framed blocks walked, or why the walk stopped
    std::size_t stream_bytes = 0;                   // bytes after the GAME record
    std::uint32_t seed = 0;
    std::uint8_t flag = 0;  // record byte 3230
};
struct LegacyStatistics {
    std::size_t retained = 0;
};
struct LegacyServers {
    std::size_t entries = 0;
};

struct LegacyInspection {
    std::variant<LegacySession, LegacyStatistics, LegacyServers> holds;
    std::vector<std::uint8_t> bytes;

    [[nodiscard]] static std::expected<LegacyInspection, std::string> from_bytes(LegacyKind kind,
                                                                                 std::span<const std::uint8_t> bytes);
};

}  // namespace kx::client::preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::preview::SetupImportError> = true;
