// Team record layout: name fields end at their first zero byte within the
// field; the bytes around them are kept as stored and not interpreted here.
#include "kx/formats/team.hpp"

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {

namespace {

// Each field starts where the one before ends: 2 + 66 = 68 and 68 + 36 = 104. Changing a size
// without the next offset would make fields overlap or leave a gap.
constexpr std::size_t kTeamNameOffset = 2;
constexpr std::size_t kTeamNameSize = 66;
constexpr std::size_t kSpeechBankOffset = 68;
constexpr std::size_t kSpeechBankSize = 36;
constexpr std::size_t kKelboNameOffset = 104;
constexpr std::size_t kKelboNameSize = 20;
constexpr std::size_t kCpuWordOffset = 384;

}  // namespace

// The slot number is shown only for KelboName, the one field that repeats within a record.
std::string debug_form(const TeamField& field) {
    switch (field.kind) {
        case TeamField::Kind::TeamName: return "TeamName";
        case TeamField::Kind::SpeechBank: return "SpeechBank";
        case TeamField::Kind::KelboName: return base::DebugForm::tuple("KelboName").value(field.kelbo).finish();
    }
    return {};
}

// The wording meant for people; the debug_form overload below prints the same kinds by name with
// their values. Both switches need an entry for a new kind, or it comes out as an empty string.
std::string to_string(const TeamError& e) {
    using K = TeamError::Kind;
    switch (e.kind) {
        case K::RecordLength: return fmt::format("Team record requires {} bytes; received {}.", e.required, e.received);
        case K::TrailingBytes: return fmt::format("Team record has {} unexplained trailing bytes.", e.count);
        case K::PartialRecord: return fmt::format("Team pool has a partial {}-byte final record.", e.bytes);
        case K::TooManyRecords:
            return fmt::format("Team pool has {} records; supported maximum is {}.", e.count, e.maximum);
        case K::RecordIndex: return fmt::format("Team record index {} is outside {} stored records.", e.index, e.count);
        case K::KelboNameIndex: return fmt::format("Kelbo name index {} is outside the eight proved slots.", e.index);
        case K::Unterminated: return fmt::format("Team {} has no NUL in its bounded byte window.", debug_form(e.field));
    }
    return {};
}

std::string debug_form(const TeamError& e) {
    using K = TeamError::Kind;
    switch (e.kind) {
        case K::RecordLength:
            return base::DebugForm::record("RecordLength")
                .field("required", e.required)
                .field("received", e.received)
                .finish();
        case K::TrailingBytes: return base::DebugForm::record("TrailingBytes").field("count", e.count).finish();
        case K::PartialRecord: return base::DebugForm::record("PartialRecord").field("bytes", e.bytes).finish();
        case K::TooManyRecords:
            return base::DebugForm::record("TooManyRecords")
                .field("count", e.count)
                .field("maximum", e.maximum)
                .finish();
        case K::RecordIndex:
            return base::DebugForm::record("RecordIndex").field("index", e.index).field("count", e.count).finish();
        case K::KelboNameIndex: return base::DebugForm::record("KelboNameIndex").field("index", e.index).finish();
        case K::Unterminated:
            // The field is turned into text first, so a missing terminator in slot 3 shows the
            // slot number as well as the field name.
            return base::DebugForm::record("Unterminated").field("field", debug_form(e.field)).finish();
    }
    return {};
}

// Takes one record off the front and returns the remaining bytes with it, so that a caller can go
// on reading. The length test must come first, because first() and subspan() require that many
// bytes.
std::expected<std::pair<TeamRecord, Bytes>, TeamError> TeamRecord::parse_prefix(Bytes bytes) {
    if (bytes.size() < kTeamRecordSize) return std::unexpected(TeamError::record_length(bytes.size()));
    return std::pair{TeamRecord(bytes.first(kTeamRecordSize)), bytes.subspan(kTeamRecordSize)};
}

// Accepts exactly one record. Too few bytes are reported by parse_prefix, and anything left over
// is an error here with its byte count.
std::expected<TeamRecord, TeamError> TeamRecord::parse(Bytes bytes) {
    auto prefix = parse_prefix(bytes);
    if (!prefix) return std::unexpected(prefix.error());
    if (!prefix->second.empty()) return std::unexpected(TeamError::trailing_bytes(prefix->second.size()));
    return prefix->first;
}

// The zero must lie inside the field's 66 bytes, which leaves at most 65 for the name. The test is
// for the presence of a result, so a field that starts with zero gives an empty name, not an
// error.
std::expected<Bytes, TeamError> TeamRecord::team_name() const {
    if (auto name = before_first_zero(bytes_.subspan(kTeamNameOffset, kTeamNameSize))) return *name;
    return std::unexpected(TeamError::unterminated(TeamField::team_name()));
}

// Same rule as team_name over a 36-byte field, so at most 35 bytes before the zero.
std::expected<Bytes, TeamError> TeamRecord::speech_bank() const {
    if (auto name = before_first_zero(bytes_.subspan(kSpeechBankOffset, kSpeechBankSize))) return *name;
    return std::unexpected(TeamError::unterminated(TeamField::speech_bank()));
}

// The slot is checked before the offset is formed, since a large k would reach beyond the record.
// Slot 3 covers the 20 bytes from 104 + 60 = 164.
std::expected<Bytes, TeamError> TeamRecord::kelbo_name(std::size_t k) const {
    if (k >= kTeamKelboCount) return std::unexpected(TeamError::kelbo_name_index(k));
    const Bytes field = bytes_.subspan(kKelboNameOffset + kKelboNameSize * k, kKelboNameSize);
    if (auto name = before_first_zero(field)) return *name;
    return std::unexpected(TeamError::unterminated(TeamField::kelbo_name(k)));
}

// Reads without a length check, relying on the record holding exactly kTeamRecordSize bytes. Both
// parse_prefix and TeamPool::record construct it from a slice of that size, and any new way of
// creating one has to do the same.
std::uint32_t TeamRecord::cpu_word() const { return base::load_u32le(bytes_.data() + kCpuWordOffset); }

// Converts to signed before negating; an unsigned negation would wrap to a large number. A word of
// 0x00000114 has low byte 20 and gives -20, and the result lies between -255 and 0.
std::int32_t TeamRecord::negated_cpu_low_byte() const { return -static_cast<std::int32_t>(cpu_word() & 0xFFu); }

// Checks only the overall size, not the contents of the records. Empty input has no remainder and
// a count of zero, so it passes as a pool without records.
std::expected<TeamPool, TeamError> TeamPool::parse(Bytes bytes) {
    // The remainder is tested before the count, so an oversized pool with a ragged end is reported
    // as partial.
    if (const std::size_t rest = bytes.size() % kTeamRecordSize; rest != 0) {
        return std::unexpected(TeamError::partial_record(rest));
    }
    if (const std::size_t count = bytes.size() / kTeamRecordSize; count > kTeamPoolMaxRecords) {
        return std::unexpected(TeamError::too_many_records(count));
    }
    return TeamPool(bytes);
}

// Parse accepted whole records only, so an index below size() always has a complete slice behind
// it. Name errors appear later, when the record's accessors are called.
std::expected<TeamRecord, TeamError> TeamPool::record(std::size_t index) const {
    if (index >= size()) return std::unexpected(TeamError::record_index(index, size()));
    return TeamRecord(bytes_.subspan(index * kTeamRecordSize, kTeamRecordSize));
}

}  // namespace kx::formats
