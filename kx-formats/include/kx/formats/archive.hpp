// DIR archives: named members in a payload area followed by a 1024-bucket
// hashed index of their names. The whole archive is validated once, within
// fixed bounds, and then serves lookups by name. Two forms: `Directory`
// borrows the caller's bytes; `OwnedDirectory` keeps a shared immutable
// buffer and offsets, so parsed archives can be handed between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/identify.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kArchiveMaxBytes = 67'108'864;
inline constexpr std::size_t kArchiveMaxIndexBytes = 4'194'304;
inline constexpr std::size_t kArchiveMaxEntries = 65'536;
inline constexpr std::size_t kArchiveMaxNameBytes = 255;
inline constexpr std::size_t kArchiveBuckets = 1024;
inline constexpr std::uint32_t kArchiveIndexMarker = 10;
// Marker word plus the bucket table: where node records start.
inline constexpr std::size_t kArchiveNodesStart = 4 + 4 * kArchiveBuckets;

struct ArchiveError {
    enum class Kind : std::uint8_t {
        Truncated,
        WrongSignature,
        LimitExceeded,
        LengthMismatch,
        UnsupportedIndexMarker,
        InvalidIndexOffset,
        InvalidNodeOffset,
        RepeatedNode,
        InvalidName,
        WrongBucket,
        InvalidPayloadRange,
        NestedLengthMismatch,
        IndexOverlapOrUnexplainedBytes,
        PayloadOverlap,
        DuplicateName,
        ArithmeticOverflow,
        AllocationFailed,
    };

    Kind kind = Kind::WrongSignature;
    formats::Truncated truncated{};  // Truncated
    std::string_view limit;          // LimitExceeded: "archive bytes", "index bytes", "entry count"
    // The single payload of UnsupportedIndexMarker, InvalidIndexOffset,
    // InvalidNodeOffset, RepeatedNode, InvalidName,
    // IndexOverlapOrUnexplainedBytes and PayloadOverlap.
    std::uint64_t value = 0;
    std::uint64_t declared = 0;  // LengthMismatch, NestedLengthMismatch
    std::uint64_t actual = 0;    // LengthMismatch, NestedLengthMismatch
    std::uint64_t node = 0;      // WrongBucket
    std::uint64_t bucket = 0;    // WrongBucket
    std::uint64_t offset = 0;    // InvalidPayloadRange, NestedLengthMismatch
    std::uint64_t length = 0;    // InvalidPayloadRange

    static ArchiveError of(Kind kind, std::uint64_t value = 0) {
        ArchiveError e;
        e.kind = kind;
        e.value = value;
        return e;
    }
    static ArchiveError short_read(formats::Truncated t) {
        ArchiveError e;
        e.kind = Kind::Truncated;
        e.truncated = t;
        return e;
    }
    static ArchiveError limit_exceeded(std::string_view limit) {
        ArchiveError e;
        e.kind = Kind::LimitExceeded;
        e.limit = limit;
        return e;
    }
    static ArchiveError length_mismatch(std::uint64_t declared, std::uint64_t actual) {
        ArchiveError e;
        e.kind = Kind::LengthMismatch;
        e.declared = declared;
        e.actual = actual;
        return e;
    }
    static ArchiveError wrong_bucket(std::uint64_t node, std::uint64_t bucket) {
        ArchiveError e;
        e.kind = Kind::WrongBucket;
        e.node = node;
        e.bucket = bucket;
        return e;
    }
    static ArchiveError invalid_payload_range(std::uint64_t offset, std::uint64_t length) {
        ArchiveError e;
        e.kind = Kind::InvalidPayloadRange;
        e.offset = offset;
        e.length = length;
        return e;
    }
    static ArchiveError nested_length_mismatch(std::uint64_t offset, std::uint64_t declared, std::uint64_t actual) {
        ArchiveError e;
        e.kind = Kind::NestedLengthMismatch;
        e.offset = offset;
        e.declared = declared;
        e.actual = actual;
        return e;
    }

    friend bool operator==(const ArchiveError&, const ArchiveError&) = default;
};

// "invalid or unsupported DIR archive: " followed by the structural form.
std::string to_string(const ArchiveError& error);
// The structural form alone: WrongSignature, LimitExceeded("entry count"),
// WrongBucket { node: 4100, bucket: 3 }, Truncated(Truncated { ... }).
std::string debug_form(const ArchiveError& error);

// One member as the borrowed view gives it.
struct ArchiveEntry {
    // The nested file's own declared length when the payload is itself a
    // DIR, SPR, IMG or LND file; it equals the payload length.
    std::optional<std::uint32_t> nested_length;
    std::string_view name;  // borrowed from the index; lower case
    Bytes payload;          // borrowed from the payload area
    Bytes padding;          // 0 to 3 bytes after the name's terminator
    std::uint32_t bucket = 0;
    std::uint32_t payload_offset = 0;  // absolute in the archive
    std::uint32_t node_offset = 0;     // relative to the index start
    FileKind kind = FileKind::Unknown;
};

class Directory {
public:
    [[nodiscard]] static std::expected<Directory, ArchiveError> parse(Bytes archive);

    // ASCII-case-insensitive lookup filtered by the name hash. A name that
    // breaks the member-name rule finds nothing.
    std::optional<ArchiveEntry> get(std::string_view name) const;

    const std::vector<ArchiveEntry>& entries() const { return entries_; }  // sorted by name
    Bytes index() const { return index_; }
    std::uint32_t index_offset() const { return index_offset_; }
    std::uint64_t unexplained_bytes() const { return unexplained_bytes_; }
    std::uint32_t index_marker() const { return index_marker_; }

private:
    friend class OwnedDirectory;
    std::vector<ArchiveEntry> entries_;
    Bytes index_;
    std::uint32_t index_offset_ = 0;
    std::uint64_t unexplained_bytes_ = 0;
    std::uint32_t index_marker_ = kArchiveIndexMarker;
};

// The 10-bit bucket of a member name, folding 'A'..'Z' to lower case.
std::uint32_t archive_name_hash(std::string_view name);

// Whether a name satisfies the member-name rule: 1 to 255 printable ASCII
// bytes, no upper-case letter, '*', ':' or '?', and no empty, "." or ".."
// component between '/' or '\' separators.
bool is_valid_member_name(std::string_view name);

// For callers that only need to know whether bytes form a valid archive: none
// on success, else the error's display text.
std::optional<std::string> check_archive(Bytes archive);

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

namespace owned {

// One member of the owned form: the facts of `ArchiveEntry` as offsets.
struct Entry {
    std::optional<std::uint32_t> nested_length;
    std::uint32_t name_offset = 0;  // absolute
    std::uint32_t name_length = 0;
    std::uint32_t bucket = 0;
    std::uint32_t payload_offset = 0;
    std::uint32_t node_offset = 0;
    std::uint32_t payload_length = 0;
    std::uint32_t padding_offset = 0;  // absolute
    std::uint32_t padding_length = 0;
    FileKind kind = FileKind::Unknown;

    friend bool operator==(const Entry&, const Entry&) = default;
};

}  // namespace owned

class OwnedDirectory {
public:
    // Validates the shared bytes; on failure the reference is released.
    [[nodiscard]] static std::expected<OwnedDirectory, ArchiveError> parse(SharedBytes archive);

    // The borrowed view over the shared bytes, rebuilt without validating again.
    Directory view() const;
    std::optional<ArchiveEntry> get(std::string_view name) const;

    const std::vector<owned::Entry>& entries() const { return entries_; }
    const SharedBytes& bytes() const { return bytes_; }
    std::uint32_t index_offset() const { return index_offset_; }
    std::uint64_t unexplained_bytes() const { return unexplained_bytes_; }
    std::uint32_t index_marker() const { return index_marker_; }

private:
    ArchiveEntry entry_view(const owned::Entry& e) const;

    std::vector<owned::Entry> entries_;
    SharedBytes bytes_;
    std::uint32_t index_offset_ = 0;
    std::uint64_t unexplained_bytes_ = 0;
    std::uint32_t index_marker_ = kArchiveIndexMarker;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::ArchiveError> = true;
