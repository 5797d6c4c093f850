// Original team records: a fixed 412-byte description of one team (name,
// speech bank, eight soldier names, computer-player word), and team pools,
// which are such records back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kTeamRecordSize = 412;
inline constexpr std::size_t kTeamPoolMaxRecords = 100;
inline constexpr std::size_t kTeamKelboCount = 8;

// Which name field of a record an error is about.
struct TeamField {
    enum class Kind : std::uint8_t { TeamName, SpeechBank, KelboName };

    Kind kind = Kind::TeamName;
    std::size_t kelbo = 0;  // KelboName only

    static TeamField team_name() { return {Kind::TeamName, 0}; }
    static TeamField speech_bank() { return {Kind::SpeechBank, 0}; }
    static TeamField kelbo_name(std::size_t k) { return {Kind::KelboName, k}; }

    friend bool operator==(const TeamField&, const TeamField&) = default;
};

// "TeamName", "SpeechBank", "KelboName(3)".
std::string debug_form(const TeamField& field);

struct TeamError {
    enum class Kind : std::uint8_t {
        RecordLength,    // required, received
        TrailingBytes,   // count
        PartialRecord,   // bytes
        TooManyRecords,  // count, maximum
        RecordIndex,     // index, count
        KelboNameIndex,  // index
        Unterminated,    // field
    };

    Kind kind = Kind::RecordLength;
    std::size_t required = 0;
    std::size_t received = 0;
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::size_t maximum = 0;
    std::size_t index = 0;
    TeamField field{};

    static TeamError record_length(std::size_t received) {
        TeamError e;
        e.kind = Kind::RecordLength;
        e.required = kTeamRecordSize;
        e.received = received;
        return e;
    }
    static TeamError trailing_bytes(std::size_t count) {
        TeamError e;
        e.kind = Kind::TrailingBytes;
        e.count = count;
        return e;
    }
    static TeamError partial_record(std::size_t bytes) {
        TeamError e;
        e.kind = Kind::PartialRecord;
        e.bytes = bytes;
        return e;
    }
    static TeamError too_many_records(std::size_t count) {
        TeamError e;
        e.kind = Kind::TooManyRecords;
        e.count = count;
        e.maximum = kTeamPoolMaxRecords;
        return e;
    }
    static TeamError record_index(std::size_t index, std::size_t count) {
        TeamError e;
        e.kind = Kind::RecordIndex;
        e.index = index;
        e.count = count;
        return e;
    }
    static TeamError kelbo_name_index(std::size_t index) {
        TeamError e;
        e.kind = Kind::KelboNameIndex;
        e.index = index;
        return e;
    }
    static TeamError unterminated(TeamField field) {
        TeamError e;
        e.kind = Kind::Unterminated;
        e.field = field;
        return e;
    }

    friend bool operator==(const TeamError&, const TeamError&) = default;
};

// The fixed text the team pages show.
std::string to_string(const TeamError& error);
// Structural form, e.g. RecordLength { required: 412, received: 3 }.
std::string debug_form(const TeamError& error);

// A borrowed view of exactly one 412-byte record. Names come back as raw
// Windows-1252 bytes; callers decode them.
class TeamRecord {
public:
    // Exactly one record: shorter input is RecordLength, longer TrailingBytes.
    [[nodiscard]] static std::expected<TeamRecord, TeamError> parse(Bytes bytes);
    // One record at the start of the input and the bytes after it.
    [[nodiscard]] static std::expected<std::pair<TeamRecord, Bytes>, TeamError> parse_prefix(Bytes bytes);

    Bytes bytes() const { return bytes_; }

    [[nodiscard]] std::expected<Bytes, TeamError> team_name() const;
    [[nodiscard]] std::expected<Bytes, TeamError> speech_bank() const;
    [[nodiscard]] std::expected<Bytes, TeamError> kelbo_name(std::size_t k) const;
    std::uint32_t cpu_word() const;
    // The computer player's setting: the low byte of the CPU word, negated.
    std::int32_t negated_cpu_low_byte() const;

private:
    friend class TeamPool;
    explicit TeamRecord(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

// A run of whole records, at most 100. An empty pool is valid.
class TeamPool {
public:
    [[nodiscard]] static std::expected<TeamPool, TeamError> parse(Bytes bytes);

    std::size_t size() const { return bytes_.size() / kTeamRecordSize; }
    [[nodiscard]] std::expected<TeamRecord, TeamError> record(std::size_t index) const;

private:
    explicit TeamPool(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::TeamError> = true;
