// DIR archive validation. Every structural fact is checked before a view is
// returned: the chains of the bucket table must visit each node once, node
// records must tile the index exactly, payloads may not overlap, and names
// must be unique and stored in the bucket their hash selects. Nothing is
// trusted from the file without a bound.
#include "kx/formats/archive.hpp"

#include <algorithm>
#include <new>

#include "kx/base/ascii.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"

namespace kx::formats {

namespace {

using Kind = ArchiveError::Kind;

// debug_form indexes this table with the numeric value of a kind, so the names must stand in the
// order in which Kind declares its enumerators. The assertion below compares only the number of
// names with the value of AllocationFailed, so a new kind needs its name inserted at the matching
// place.
constexpr std::string_view kKindNames[] = {
    "Truncated",
    "WrongSignature",
    "LimitExceeded",
    "LengthMismatch",
    "UnsupportedIndexMarker",
    "InvalidIndexOffset",
    "InvalidNodeOffset",
    "RepeatedNode",
    "InvalidName",
    "WrongBucket",
    "InvalidPayloadRange",
    "NestedLengthMismatch",
    "IndexOverlapOrUnexplainedBytes",
    "PayloadOverlap",
    "DuplicateName",
    "ArithmeticOverflow",
    "AllocationFailed",
};
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::AllocationFailed) + 1, "one name per kind");

// These kinds store their own total length in the file, which check_payload compares with the
// length the node gives. Payloads of other kinds are accepted at whatever length their node
// states.
bool has_nested_length(FileKind kind) {
    return kind == FileKind::Dir || kind == FileKind::Sprite || kind == FileKind::Image || kind == FileKind::Landscape;
}

std::unexpected<ArchiveError> fail(ArchiveError e) { return std::unexpected(std::move(e)); }

}  // namespace

// The switch groups kinds by the fields they carry, and prints only those. A kind that falls in
// the wrong group would show a field its error never set, so a new kind belongs beside those that
// fill the same members.
std::string debug_form(const ArchiveError& e) {
    const std::string_view name = kKindNames[static_cast<std::size_t>(e.kind)];
    switch (e.kind) {
        case Kind::Truncated: return base::DebugForm::tuple(name).value(formats::debug_form(e.truncated)).finish();
        case Kind::LimitExceeded: return base::DebugForm::tuple(name).value(base::debug_quoted(e.limit)).finish();
        case Kind::LengthMismatch:
            return base::DebugForm::record(name).field("declared", e.declared).field("actual", e.actual).finish();
        case Kind::WrongBucket:
            return base::DebugForm::record(name).field("node", e.node).field("bucket", e.bucket).finish();
        case Kind::InvalidPayloadRange:
            return base::DebugForm::record(name).field("offset", e.offset).field("length", e.length).finish();
        case Kind::NestedLengthMismatch:
            return base::DebugForm::record(name)
                .field("offset", e.offset)
                .field("declared", e.declared)
                .field("actual", e.actual)
                .finish();
        case Kind::UnsupportedIndexMarker:
        case Kind::InvalidIndexOffset:
        case Kind::InvalidNodeOffset:
        case Kind::RepeatedNode:
        case Kind::InvalidName:
        case Kind::IndexOverlapOrUnexplainedBytes:
        case Kind::PayloadOverlap: return base::DebugForm::tuple(name).value(e.value).finish();
        case Kind::WrongSignature:
        case Kind::DuplicateName:
        case Kind::ArithmeticOverflow:
        case Kind::AllocationFailed: return std::string(name);
    }
    return std::string(name);
}

std::string to_string(const ArchiveError& e) { return "invalid or unsupported DIR archive: " + debug_form(e); }

// A 10-bit rolling hash: each step rotates the previous value left by one bit, then adds the
// lower-cased byte modulo 1024. For "ab", 'a' gives 97, then 97 rotated is 194 and adding 98 gives
// 292. A value of 512 rotates to 1, because its top bit returns at the bottom. Lower-casing here
// lets both get methods find a member whatever the case of the requested name.
std::uint32_t archive_name_hash(std::string_view name) {
    std::uint32_t h = 0;
    for (char c : name) {
        const auto b = static_cast<std::uint8_t>(base::ascii_lower(c));
        h = ((h << 1) | (h >> 9)) & 0x3FF;
        h = (h + b) & 0x3FF;
    }
    return h;
}

bool is_valid_member_name(std::string_view name) {
    if (name.empty() || name.size() > kArchiveMaxNameBytes) return false;
    for (char ch : name) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20 || b > 0x7E) return false;
        // Upper-case letters are refused in stored names, so two accepted names cannot differ only
        // in ASCII case. That is what lets sort_unique_names find duplicates with a plain byte
        // comparison.
        if ((b >= 'A' && b <= 'Z') || b == '*' || b == ':' || b == '?') return false;
    }
    // Both slashes separate components, and each component is checked on its own. "a/b" passes as
    // "a" and "b"; "/a", "a//b" and "a/" fail because one component is empty. For "a/" the last
    // search starts at the end of the name, where substr is still valid and yields an empty view.
    std::size_t start = 0;
    while (true) {
        const std::size_t sep = name.find_first_of("/\\", start);
        const std::string_view component = name.substr(start, sep == std::string_view::npos ? name.npos : sep - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (sep == std::string_view::npos) return true;
        start = sep + 1;
    }
}

namespace {

// The 12-byte header: signature, file length and index offset; the index
// offset when they agree with the archive.
[[nodiscard]] std::expected<std::uint32_t, ArchiveError> read_header(Bytes archive) {
    // Reads all three fields before comparing the lengths, so an input cut off inside the header
    // is reported as a short read and not as a length mismatch.
    Reader header(archive);
    auto signature = header.take(4);
    if (!signature) return fail(ArchiveError::short_read(signature.error()));
    static constexpr std::uint8_t kSignature[] = {'D', 'I', 'R', 0x1A};
    if (!std::equal(signature->begin(), signature->end(), std::begin(kSignature))) {
        return fail(ArchiveError::of(Kind::WrongSignature));
    }
    auto file_length = header.u32_le();
    if (!file_length) return fail(ArchiveError::short_read(file_length.error()));
    auto index_offset = header.u32_le();
    if (!index_offset) return fail(ArchiveError::short_read(index_offset.error()));
    // The length must match exactly: bytes appended to the archive are refused just as missing
    // ones are.
    if (*file_length != archive.size()) return fail(ArchiveError::length_mismatch(*file_length, archive.size()));
    // The index cannot begin inside the 12-byte header, and the upper bound keeps the subspan in
    // Directory::parse within the archive. An offset equal to the archive size passes here, but
    // leaves an empty index that read_index_table reports as a short read.
    if (*index_offset < 12 || *index_offset > archive.size()) {
        return fail(ArchiveError::of(Kind::InvalidIndexOffset, *index_offset));
    }
    return *index_offset;
}

// The bucket view borrows from the archive passed to read_index_table and owns nothing.
struct IndexTable {
    std::uint32_t marker = 0;
    Bytes buckets;  // the heads of the bucket chains
};

// The start of the index: its marker and the bucket table. The index is
// whole words.
[[nodiscard]] std::expected<IndexTable, ArchiveError> read_index_table(Bytes index) {
    if (index.size() > kArchiveMaxIndexBytes) return fail(ArchiveError::limit_exceeded("index bytes"));
    Reader index_reader(index);
    auto marker = index_reader.u32_le();
    if (!marker) return fail(ArchiveError::short_read(marker.error()));
    if (*marker != kArchiveIndexMarker) return fail(ArchiveError::of(Kind::UnsupportedIndexMarker, *marker));
    // Taking the whole table at once lets read_chains load each bucket head without a further
    // bounds check.
    auto table = index_reader.take(4 * kArchiveBuckets);
    if (!table) return fail(ArchiveError::short_read(table.error()));
    // read_chains keeps one visited slot per four index bytes, so the size must be a multiple of
    // four. With a size of 10, node offset 8 would need slot 2 while only slots 0 and 1 exist.
    if (index.size() % 4 != 0) return fail(ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, index.size()));
    return IndexTable{*marker, *table};
}

// The payload a node names: inside the area before the index, and when it is
// itself a DIR, SPR, IMG or LND file, as long as its own length field says.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, ArchiveError> check_payload(Bytes payload, FileKind kind,
                                                                                      std::uint32_t payload_offset) {
    // An empty optional is a success here: the payload has no length field to compare. It ends up
    // as the entry's nested_length.
    if (!has_nested_length(kind)) return std::nullopt;
    // The nested file's length field sits at its offset 4; the short read is
    // reported relative to that field.
    if (payload.size() < 8) return fail(ArchiveError::short_read(Truncated{0, 4, payload.size() - 4}));
    const std::uint32_t declared = base::load_u32le(payload.data() + 4);
    if (declared != payload.size()) {
        return fail(ArchiveError::nested_length_mismatch(payload_offset, declared, payload.size()));
    }
    return declared;
}

// One node record of bucket `bucket`'s chain and its member; `next` receives
// the following node of the chain (0 at its end).
[[nodiscard]] std::expected<ArchiveEntry, ArchiveError> read_node(Bytes archive, Bytes index,
                                                                  std::uint32_t index_offset, std::uint32_t bucket,
                                                                  std::uint32_t node, std::uint32_t& next) {
    // The caller has already checked that the node lies inside the index and is aligned to four
    // bytes, which this subspan relies on.
    Reader node_reader(index.subspan(node));
    auto next_node = node_reader.u32_le();
    if (!next_node) return fail(ArchiveError::short_read(next_node.error()));
    auto payload_offset = node_reader.u32_le();
    if (!payload_offset) return fail(ArchiveError::short_read(payload_offset.error()));
    auto payload_length = node_reader.u32_le();
    if (!payload_length) return fail(ArchiveError::short_read(payload_length.error()));

    // The three words just read take 12 bytes, so the name begins right after them. Since those
    // reads succeeded, name_start is at most index.size() and the subtraction below cannot wrap.
    const std::size_t name_start = std::size_t{node} + 12;
    // The extra byte leaves room for the terminator after a name of maximum length, and the
    // minimum stops the search at the end of the index. If no zero byte lies in this window, the
    // name is refused with the node's offset as the error value.
    const std::size_t window = std::min<std::size_t>(kArchiveMaxNameBytes + 1, index.size() - name_start);
    const auto name_begin = index.begin() + static_cast<std::ptrdiff_t>(name_start);
    const auto name_end = std::find(name_begin, name_begin + static_cast<std::ptrdiff_t>(window), 0);
    if (name_end == name_begin + static_cast<std::ptrdiff_t>(window)) {
        return fail(ArchiveError::of(Kind::InvalidName, node));
    }
    const std::string_view name(reinterpret_cast<const char*>(index.data() + name_start),
                                static_cast<std::size_t>(name_end - name_begin));
    if (!is_valid_member_name(name)) return fail(ArchiveError::of(Kind::InvalidName, node));
    // Lookups skip entries whose bucket differs from the hash of the requested name, so a member
    // filed under another bucket could never be found.
    if (archive_name_hash(name) != bucket) return fail(ArchiveError::wrong_bucket(node, bucket));

    // The 13 is the 12 bytes of fixed fields plus the terminator. Adding 3 and clearing the low
    // two bits rounds the record up to a whole word: a five-letter name stops at node + 18 and the
    // record ends at node + 20, which leaves two bytes of padding.
    std::uint64_t name_stop = 0;  // first byte after the terminator
    std::uint64_t record_end = 0;
    if (__builtin_add_overflow(std::uint64_t{node}, 13 + name.size(), &name_stop) ||
        __builtin_add_overflow(name_stop, 3, &record_end)) {
        return fail(ArchiveError::of(Kind::ArithmeticOverflow));
    }
    record_end &= ~std::uint64_t{3};
    if (record_end > index.size()) return fail(ArchiveError::of(Kind::InvalidName, node));

    // A payload must lie between the header and the index. The sum is formed in 64 bits, since an
    // offset and a length of 32 bits each could wrap and appear to fit.
    if (*payload_offset < 12 || std::uint64_t{*payload_offset} + std::uint64_t{*payload_length} > index_offset) {
        return fail(ArchiveError::invalid_payload_range(*payload_offset, *payload_length));
    }
    const Bytes payload = archive.subspan(*payload_offset, *payload_length);
    // The kind is worked out from the payload's bytes; the member's name and its extension play no
    // part.
    const FileKind kind = identify(payload);
    auto nested_length = check_payload(payload, kind, *payload_offset);
    if (!nested_length) return std::unexpected(nested_length.error());

    // Written only once the whole node has passed, and not yet checked itself: read_chains tests
    // the offset at the start of its next round.
    next = *next_node;
    return ArchiveEntry{
        .nested_length = *nested_length,
        .name = name,
        .payload = payload,
        .padding = index.subspan(name_stop, record_end - name_stop),
        .bucket = bucket,
        .payload_offset = *payload_offset,
        .node_offset = node,
        .kind = kind,
    };
}

// Every member, walking the bucket chains in bucket order. A node is visited
// once, and no more nodes than the index can hold.
[[nodiscard]] std::expected<std::vector<ArchiveEntry>, ArchiveError> read_chains(Bytes archive, Bytes index,
                                                                                 std::uint32_t index_offset,
                                                                                 Bytes buckets) {
    // No valid record is shorter than 16 bytes: 12 of fixed fields, at least one name character
    // and the terminator make 14, rounded up to 16. The limit is therefore the number of records
    // that could fit, capped by kArchiveMaxEntries.
    const std::size_t entry_limit = std::min((index.size() - kArchiveNodesStart) / 16, kArchiveMaxEntries);
    // One set of marks serves all buckets. A chain that loops back and a chain that runs into
    // another bucket's chain both meet a marked node, which also guarantees that the walk ends.
    std::vector<bool> visited(index.size() / 4, false);
    std::vector<ArchiveEntry> entries;
    for (std::uint32_t bucket = 0; bucket < kArchiveBuckets; ++bucket) {
        // A head of zero means an empty bucket, the same value that ends a chain.
        std::uint32_t node = base::load_u32le(buckets.data() + 4 * bucket);
        while (node != 0) {
            if (node < kArchiveNodesStart || node % 4 != 0 || node >= index.size()) {
                return fail(ArchiveError::of(Kind::InvalidNodeOffset, node));
            }
            if (visited[node / 4]) return fail(ArchiveError::of(Kind::RepeatedNode, node));
            visited[node / 4] = true;
            if (entries.size() >= entry_limit) return fail(ArchiveError::limit_exceeded("entry count"));
            std::uint32_t next = 0;
            auto entry = read_node(archive, index, index_offset, bucket, node, next);
            if (!entry) return std::unexpected(entry.error());
            entries.push_back(*entry);
            node = next;
        }
    }
    return entries;
}

// Node records must tile the index from the end of the bucket table to its
// end, leaving no byte unexplained.
[[nodiscard]] std::expected<void, ArchiveError> check_index_tiling(std::vector<ArchiveEntry>& entries,
                                                                   std::size_t index_size) {
    // Reorders the caller's entries. Directory::parse can pass the same vector through several
    // sorts because no step depends on the order left by the one before; the last sort decides the
    // final order.
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.node_offset < b.node_offset; });
    // Each record must begin exactly where the previous one ended. A record with a five-letter
    // name and two bytes of padding takes 13 + 5 + 2 = 20 bytes, so the next must start 20 bytes
    // later. A node that no chain reaches shows up as a gap and is refused.
    std::uint64_t expected = kArchiveNodesStart;
    for (const ArchiveEntry& e : entries) {
        if (e.node_offset != expected)
            return fail(ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, e.node_offset));
        expected += 13 + e.name.size() + e.padding.size();
    }
    // Catches bytes left after the last record. With no entries at all, the index must end right
    // where the nodes would begin.
    if (expected != index_size) return fail(ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, expected));
    return {};
}

// Payloads never overlap; the bytes between and after them, up to the index,
// are counted.
[[nodiscard]] std::expected<std::uint64_t, ArchiveError> count_unexplained_bytes(std::vector<ArchiveEntry>& entries,
                                                                                 std::uint32_t index_offset) {
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.payload_offset < b.payload_offset; });
    // Counting starts after the 12-byte header. With one payload of 10 bytes at offset 20 and the
    // index at 40, the gap before it is 8 and the gap after it 10, so the result is 18. Gaps are
    // only counted; overlaps are errors.
    std::uint64_t running_end = 12;
    std::uint64_t unexplained = 0;
    for (const ArchiveEntry& e : entries) {
        // An empty payload covers no bytes, so it may share an offset with another or lie within
        // its range without counting as an overlap.
        if (e.payload.empty()) continue;
        if (e.payload_offset < running_end) return fail(ArchiveError::of(Kind::PayloadOverlap, e.payload_offset));
        unexplained += e.payload_offset - running_end;
        running_end = std::uint64_t{e.payload_offset} + e.payload.size();
    }
    // Cannot wrap: read_node made every payload end at or before the index, and read_header made
    // the index start at 12 or later.
    return unexplained + (index_offset - running_end);
}

// Sorted by name, each name once.
[[nodiscard]] std::expected<void, ArchiveError> sort_unique_names(std::vector<ArchiveEntry>& entries) {
    // Sorting brings equal names together, so comparing neighbours is enough. This is also the
    // order in which the finished Directory keeps its entries.
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].name == entries[i].name) return fail(ArchiveError::of(Kind::DuplicateName));
    }
    return {};
}

}  // namespace

// The steps run in this order because each relies on bounds proved by those before it. The
// function-level try turns a failed allocation in any step into an ordinary error value. The
// returned Directory borrows its names, payloads and index from the archive, so the archive's
// bytes must outlive it.
std::expected<Directory, ArchiveError> Directory::parse(Bytes archive) try {
    if (archive.size() > kArchiveMaxBytes) return fail(ArchiveError::limit_exceeded("archive bytes"));
    const auto index_offset = read_header(archive);
    if (!index_offset) return std::unexpected(index_offset.error());
    const Bytes index = archive.subspan(*index_offset);
    const auto table = read_index_table(index);
    if (!table) return std::unexpected(table.error());
    auto entries = read_chains(archive, index, *index_offset, table->buckets);
    if (!entries) return std::unexpected(entries.error());
    KX_TRY(check_index_tiling(*entries, index.size()));
    const auto unexplained = count_unexplained_bytes(*entries, *index_offset);
    if (!unexplained) return std::unexpected(unexplained.error());
    KX_TRY(sort_unique_names(*entries));

    // The object is filled only after every check has passed, so a caller never receives a partly
    // validated directory.
    Directory dir;
    dir.entries_ = std::move(*entries);
    dir.index_ = index;
    dir.index_offset_ = *index_offset;
    dir.unexplained_bytes_ = *unexplained;
    dir.index_marker_ = table->marker;
    return dir;
} catch (const std::bad_alloc&) {
    return fail(ArchiveError::of(Kind::AllocationFailed));
}

// A linear scan in which the stored bucket serves as a cheap filter. Equal hashes do not prove
// equal names, so the text is still compared, ignoring ASCII case.
std::optional<ArchiveEntry> Directory::get(std::string_view name) const {
    const std::uint32_t hash = archive_name_hash(name);
    for (const ArchiveEntry& e : entries_) {
        if (e.bucket == hash && base::equal_ignoring_ascii_case(e.name, name)) return e;
    }
    return std::nullopt;
}

// The result is the error text, so an empty optional means that the archive passed every check.
std::optional<std::string> check_archive(Bytes archive) {
    auto dir = Directory::parse(archive);
    if (dir) return std::nullopt;
    return to_string(dir.error());
}

// A null handle is treated as an empty archive, which fails in the header as a short read. A
// successful result therefore always holds a buffer, and entry_view relies on that when it
// dereferences bytes_.
std::expected<OwnedDirectory, ArchiveError> OwnedDirectory::parse(SharedBytes archive) try {
    static const std::vector<std::uint8_t> kEmpty;
    const std::vector<std::uint8_t>& bytes = archive ? *archive : kEmpty;
    auto dir = Directory::parse(bytes);
    if (!dir) return fail(dir.error());

    // Entries are stored as offsets from the start of the buffer instead of as views. The casts to
    // 32 bits lose nothing, because read_header required the archive's size to equal a 32-bit
    // field. Note that node_offset stays relative to the index, while padding_offset has the index
    // offset added to become relative to the archive.
    const std::uint8_t* base = bytes.data();
    OwnedDirectory out;
    out.entries_.reserve(dir->entries_.size());
    for (const ArchiveEntry& e : dir->entries_) {
        out.entries_.push_back(owned::Entry{
            .nested_length = e.nested_length,
            .name_offset = static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(e.name.data()) - base),
            .name_length = static_cast<std::uint32_t>(e.name.size()),
            .bucket = e.bucket,
            .payload_offset = e.payload_offset,
            .node_offset = e.node_offset,
            .payload_length = static_cast<std::uint32_t>(e.payload.size()),
            .padding_offset = static_cast<std::uint32_t>(dir->index_offset_ + e.node_offset + 13 + e.name.size()),
            .padding_length = static_cast<std::uint32_t>(e.padding.size()),
            .kind = e.kind,
        });
    }
    out.bytes_ = std::move(archive);
    out.index_offset_ = dir->index_offset_;
    out.unexplained_bytes_ = dir->unexplained_bytes_;
    out.index_marker_ = dir->index_marker_;
    return out;
} catch (const std::bad_alloc&) {
    return fail(ArchiveError::of(Kind::AllocationFailed));
}

// Turns stored offsets back into views without repeating the archive checks. The result borrows
// from the shared buffer and is valid only while that buffer lives.
ArchiveEntry OwnedDirectory::entry_view(const owned::Entry& e) const {
    const Bytes all(*bytes_);
    const std::string_view name(reinterpret_cast<const char*>(all.data() + e.name_offset), e.name_length);
    // The buffer is immutable after parsing, so a name that no longer reads as
    // text means memory was corrupted or the invariant was broken in code.
    KX_CHECK(base::utf8_valid(name), "checked immutable archive name");
    return ArchiveEntry{
        .nested_length = e.nested_length,
        .name = name,
        .payload = all.subspan(e.payload_offset, e.payload_length),
        .padding = all.subspan(e.padding_offset, e.padding_length),
        .bucket = e.bucket,
        .payload_offset = e.payload_offset,
        .node_offset = e.node_offset,
        .kind = e.kind,
    };
}

// Builds a new Directory with its own entry list on each call, in the same name order, while names
// and payloads still point into the shared buffer.
Directory OwnedDirectory::view() const {
    Directory dir;
    dir.entries_.reserve(entries_.size());
    for (const owned::Entry& e : entries_) dir.entries_.push_back(entry_view(e));
    // An object without a buffer gets an empty index; it has no entries either, so the loop above
    // never touches bytes_.
    dir.index_ = bytes_ ? Bytes(*bytes_).subspan(index_offset_) : Bytes{};
    dir.index_offset_ = index_offset_;
    dir.unexplained_bytes_ = unexplained_bytes_;
    dir.index_marker_ = index_marker_;
    return dir;
}

// Gives the same matches as Directory::get, but compares bucket and length first and builds the
// full view only for the entry that matches.
std::optional<ArchiveEntry> OwnedDirectory::get(std::string_view name) const {
    const std::uint32_t hash = archive_name_hash(name);
    for (const owned::Entry& e : entries_) {
        if (e.bucket != hash || e.name_length != name.size()) continue;
        const std::string_view stored(reinterpret_cast<const char*>(bytes_->data() + e.name_offset), e.name_length);
        if (base::equal_ignoring_ascii_case(stored, name)) return entry_view(e);
    }
    return std::nullopt;
}

}  // namespace kx::formats
