// The setup import of a GAME configuration and the inspection of legacy
// session, statistics and server-directory files.
#include "kx/client/legacy_inspection/legacy_inspection.hpp"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/formats/internet_directory.hpp"

namespace kx::client::preview {

namespace {

// Reads GAME records and the legacy files around them from bytes in memory. The setup import wants
// exactly one record and turns its two path fields into asset paths; any bad field refuses the
// whole import. The inspection is more lenient: once a session's record has been read, trouble in
// its teams or blocks is kept as text inside the result. Both take the seed at the same offset,
// and both copy what they keep, so the caller's bytes may go afterwards.
constexpr std::size_t kSeedAt = 3160;
constexpr std::size_t kLandscapeAt = 3182;
// The field runs from 3182 to 3229 and ends right before the flag byte at 3230. With its
// terminator it holds a path of at most 47 characters.
constexpr std::size_t kLandscapeBytes = 48;
constexpr std::size_t kFlagAt = 3230;
constexpr std::size_t kSessionAt = 3231;

// Reads little-endian, whatever the machine's own order: the bytes 10 27 00 00 (hex) give 10,000.
// Each byte is widened before its shift, so a high top byte cannot overflow a signed int. There is
// no range check; callers make sure that four bytes follow the offset.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string_view which(bool session) { return session ? "session" : "landscape"; }

// Takes the text up to the first zero byte. What follows in the field is ignored, even bytes that
// are not ASCII. An empty field is passed on as empty text, and AssetPath::parse decides about it.
[[nodiscard]] std::expected<assets::AssetPath, SetupImportError> read_setup_path(std::span<const std::uint8_t> field,
                                                                                 bool session) {
    const auto nul = std::ranges::find(field, std::uint8_t{0});
    if (nul == field.end())
        return std::unexpected(SetupImportError::of_path(SetupImportError::Kind::NoTerminator, session));
    if (std::any_of(field.begin(), nul, [](std::uint8_t b) { return b >= 0x80; })) {
        return std::unexpected(SetupImportError::of_path(SetupImportError::Kind::NotAscii, session));
    }
    const std::string_view text(reinterpret_cast<const char*>(field.data()),
                                static_cast<std::size_t>(nul - field.begin()));
    auto path = assets::AssetPath::parse(text);
    if (!path)
        return std::unexpected(SetupImportError::of_path(SetupImportError::Kind::BadPath, session, path.error()));
    return std::move(*path);
}

// Counts the framed blocks after the record, or says why the walk stopped.
std::variant<std::size_t, std::string> walk_blocks(std::span<const std::uint8_t> stream, std::size_t base) {
    const auto stopped = [](std::string form) {
        return std::variant<std::size_t, std::string>(fmt::format("invalid or unsupported legacy session: {}", form));
    };
    std::size_t at = 0;
    std::size_t blocks = 0;
    while (at < stream.size()) {
        // Tested only while bytes remain, so a stream of exactly 4,096 blocks is still counted in
        // full and one more byte brings this text instead.
        if (blocks == kLegacyBlockBudget) return std::string("Legacy stream inspection reached its block budget");
        const std::size_t left = stream.size() - at;
        if (left < 4) {
            return stopped(base::DebugForm::record("Truncated")
                               .field("offset", base + at)
                               .field("requested", std::size_t{4})
                               .field("remaining", left)
                               .finish());
        }
        // Each block is a 4-byte length and that many bytes. The tail 04 00 00 00 01 02 03 04 is
        // one block and leaves the position at 8.
        const std::size_t length = u32_at(stream, at);
        // Comes before the test against the remaining bytes, so an absurd length is reported as
        // too large and not as a truncated file.
        if (length > kLegacyBlockMaxBytes) {
            return stopped(base::DebugForm::record("BlockTooLarge")
                               .field("length", length)
                               .field("limit", kLegacyBlockMaxBytes)
                               .finish());
        }
        // At least four bytes are left here, so the subtraction cannot wrap.
        if (length > left - 4) {
            return stopped(base::DebugForm::record("Truncated")
                               .field("offset", base + at + 4)
                               .field("requested", length)
                               .field("remaining", left - 4)
                               .finish());
        }
        // A block of length 0 is counted and still moves on by four bytes, so the walk always
        // ends.
        at += 4 + length;
        ++blocks;
    }
    return blocks;
}

}  // namespace

std::string SetupImportError::to_string() const {
    switch (kind) {
        case Kind::GameRecord: return fmt::format("Could not import setup: {}", formats::to_string(game));
        case Kind::NoTerminator:
            return fmt::format("The setup {} path has no terminator within its supported bounds", which(session));
        case Kind::NotAscii:
            return fmt::format("The setup {} path uses unsupported non-ASCII characters", which(session));
        case Kind::BadPath:
            // Dereferences the optional, so an error of kind BadPath must be made with its asset
            // error, as read_setup_path does.
            return fmt::format("Could not import setup {} path: {}", which(session), assets::to_string(*path));
    }
    return {};
}

std::expected<SetupImport, SetupImportError> SetupImport::from_bytes(std::span<const std::uint8_t> bytes) {
    auto split = formats::GameConfigRecord::parse_prefix(bytes);
    if (!split) return std::unexpected(SetupImportError::game_record(split.error()));
    // A setup is the record alone. A session file, which carries blocks after the same record, is
    // refused here although the inspection accepts it.
    if (!split->tail.empty()) {
        return std::unexpected(
            SetupImportError::game_record({formats::GameConfigError::TrailingBytes{split->tail.size()}}));
    }
    const std::span<const std::uint8_t> record = split->record.record;
    auto landscape = read_setup_path(record.subspan(kLandscapeAt, kLandscapeBytes), false);
    if (!landscape) return std::unexpected(std::move(landscape.error()));
    // This field has no length of its own and runs to the end of the record, so its terminator is
    // searched for up to there.
    auto session = read_setup_path(record.subspan(kSessionAt), true);
    if (!session) return std::unexpected(std::move(session.error()));
    return SetupImport{std::move(*landscape), std::move(*session),
                       std::vector<std::uint8_t>(record.begin(), record.end()), u32_at(record, kSeedAt)};
}

std::expected<LegacyInspection, std::string> LegacyInspection::from_bytes(LegacyKind kind,
                                                                          std::span<const std::uint8_t> bytes) {
    // The limit applies to every kind and comes before any parsing or copying.
    if (bytes.size() > kLegacyInspectionMaxBytes) {
        return std::unexpected(
            fmt::format("Legacy file exceeds the {}-byte inspection limit", kLegacyInspectionMaxBytes));
    }
    LegacyInspection inspection;
    switch (kind) {
        case LegacyKind::StatisticsRecord: {
            // The exact size is the only test for this kind; the content is not looked at, so a
            // file of zeros is accepted. A file one byte too long is reported with a count of 1.
            if (bytes.size() != kStatisticsRecordBytes) {
                const std::string problem = bytes.size() < kStatisticsRecordBytes
                                                ? base::DebugForm::record("Truncated")
                                                      .field("offset", std::size_t{0})
                                                      .field("requested", kStatisticsRecordBytes)
                                                      .field("remaining", bytes.size())
                                                      .finish()
                                                : base::DebugForm::record("TrailingBytes")
                                                      .field("count", bytes.size() - kStatisticsRecordBytes)
                                                      .finish();
                return std::unexpected(fmt::format("invalid legacy statistics boundary: {}", problem));
            }
            inspection.holds = LegacyStatistics{kStatisticsRecordBytes};
            break;
        }
        case LegacyKind::ServerDirectory: {
            auto servers = formats::InternetDirectory::parse(bytes);
            if (!servers) return std::unexpected(formats::to_string(servers.error()));
            inspection.holds = LegacyServers{servers->size()};
            break;
        }
        case LegacyKind::SessionStream: {
            auto split = formats::GameConfigRecord::parse_prefix(bytes);
            if (!split) {
                return std::unexpected(
                    fmt::format("invalid or unsupported legacy session: {}", formats::to_string(split.error())));
            }
            LegacySession session;
            // Blocks and teams are examined independently. Either may end up holding a reason
            // instead of a count, and the inspection still succeeds, so a damaged stream does not
            // hide the seed or the teams.
            session.blocks = walk_blocks(split->tail, formats::GameConfigRecord::kSize);
            session.stream_bytes = split->tail.size();
            if (auto teams = team_import::selected_game_teams(split->record)) {
                session.teams = teams->size();
            } else {
                session.teams = std::move(teams.error());
            }
            const std::span<const std::uint8_t> record = split->record.record;
            session.seed = u32_at(record, kSeedAt);
            session.flag = record[kFlagAt];
            inspection.holds = std::move(session);
            break;
        }
    }
    // The bytes are kept only after the file has been accepted. Running out of memory for this
    // copy becomes an ordinary error instead of an exception that leaves the function.
    try {
        inspection.bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain legacy compatibility bytes"));
    }
    return inspection;
}

}  // namespace kx::client::preview
