// The zip reader: end record, central directory, local headers, and the
// stored or DEFLATE data of each file, within the archive's limits.
#include "kx/update/archive.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <zlib.h>

#include "kx/base/utf8.hpp"

namespace kx::update::archive {

namespace {

// Turns the bytes of a zip held in memory into a list of files, each with a name, contents and
// mode, or into a short reason for refusing the archive. read finds the end record, walks the
// central directory from the offset stored there, and for each file checks the name, finds the
// data through the local header and unpacks it. Names and sizes are taken from the directory; the
// local header supplies just the distance to the data. Nothing touches the disk here, and the
// first refusal drops the entries gathered so far.
constexpr std::size_t kEndRecordBytes = 22;
// The end record stores its comment length in 16 bits, so this is the furthest a comment can push
// the record from the end.
constexpr std::size_t kLongestComment = 65'535;
constexpr std::size_t kDirectoryHeaderBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint8_t kHostUnix = 3;

using Refusal = std::unexpected<std::string>;

Refusal refuse(const char* reason) { return Refusal(std::string(reason)); }

// Little-endian fields read only where they lie inside the archive.
class ZipBytes {
public:
    explicit ZipBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t size() const { return bytes_.size(); }
    // Compares by subtraction because at + count could wrap. With 100 bytes, at 98 and count 4,
    // the first test passes and 4 <= 2 fails.
    bool holds(std::uint64_t at, std::uint64_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::optional<std::uint16_t> u16(std::uint64_t at) const {
        if (!holds(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::uint64_t at) const {
        if (!holds(at, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    bool signature(std::uint64_t at, std::uint8_t third, std::uint8_t fourth) const {
        return holds(at, 4) && bytes_[at] == 'P' && bytes_[at + 1] == 'K' && bytes_[at + 2] == third &&
               bytes_[at + 3] == fourth;
    }
    // Makes no range check of its own: the caller must have shown that the range lies inside the
    // archive.
    std::span<const std::uint8_t> slice(std::uint64_t at, std::uint64_t count) const {
        return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The position of the end record, searched from the end over the longest comment.
std::optional<std::size_t> find_end_record(const ZipBytes& zip) {
    const std::size_t n = zip.size();
    const std::size_t first = n >= kEndRecordBytes ? n - kEndRecordBytes : 0;
    const std::size_t reach = kEndRecordBytes + kLongestComment;
    const std::size_t last = n >= reach ? n - reach : 0;
    // Tests first down to last, both included, since the index is lowered after the comparison.
    // For 100 bytes it starts at 79 and looks at 78, 77 and so on to 0. An archive under 22 bytes
    // gets one look at position 0, where signature does its own bounds check.
    for (std::size_t at = first + 1; at-- > last;) {
        if (zip.signature(at, 0x05, 0x06)) return at;
    }
    return std::nullopt;
}

// The fields of one central-directory header.
struct DirectoryRecord {
    std::uint16_t made_by = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
    std::uint16_t name_length = 0;
    std::uint16_t extra_length = 0;
    std::uint16_t comment_length = 0;
    std::uint32_t attributes = 0;
    std::uint32_t local_offset = 0;
    std::string name;
};

std::expected<DirectoryRecord, std::string> read_directory_record(const ZipBytes& zip, std::uint64_t at) {
    if (!zip.holds(at, 4)) return refuse("a truncated zip");
    if (!zip.signature(at, 0x01, 0x02)) return refuse("a bad zip directory");
    // Past this check the optional reads below cannot be empty: the last field starts at 42 and is
    // 4 bytes long, which ends exactly at 46. The signature was tested first so that foreign bytes
    // near the end count as a bad directory, not a truncated one.
    if (!zip.holds(at, kDirectoryHeaderBytes)) return refuse("a truncated zip");
    DirectoryRecord r;
    r.made_by = *zip.u16(at + 4);
    r.flags = *zip.u16(at + 8);
    r.method = *zip.u16(at + 10);
    r.compressed = *zip.u32(at + 20);
    r.uncompressed = *zip.u32(at + 24);
    r.name_length = *zip.u16(at + 28);
    r.extra_length = *zip.u16(at + 30);
    r.comment_length = *zip.u16(at + 32);
    r.attributes = *zip.u32(at + 38);
    r.local_offset = *zip.u32(at + 42);
    if (!zip.holds(at + kDirectoryHeaderBytes, r.name_length)) return refuse("a truncated zip");
    const auto name = zip.slice(at + kDirectoryHeaderBytes, r.name_length);
    r.name.assign(name.begin(), name.end());
    return r;
}

// An update installs nothing that others may write: the group and world
// write bits are dropped whatever the archive says. A symbolic link's bits
// are always 0777 and say nothing about the file, so an entry whose file type
// is given and is not a regular file gets the plain file mode.
std::uint32_t entry_mode(const DirectoryRecord& r) {
    constexpr std::uint32_t kFileType = 0170000;
    constexpr std::uint32_t kRegularFile = 0100000;
    constexpr std::uint32_t kOthersWrite = 0022;
    const std::uint32_t unix_mode = r.attributes >> 16;
    if ((r.made_by >> 8) != kHostUnix || unix_mode == 0) return 0644;
    const std::uint32_t type = unix_mode & kFileType;
    if (type != 0 && type != kRegularFile) return 0644;
    // Masking with 0777 also drops the setuid, setgid and sticky bits. For attributes 0x81FF0000
    // the upper half is 0100777, a regular file, and the result is 0755.
    return unix_mode & 0777 & ~kOthersWrite;
}

// The data of a file entry whose name has passed its checks.
std::expected<std::span<const std::uint8_t>, std::string> entry_data(const ZipBytes& zip, const DirectoryRecord& r) {
    const std::uint64_t local = r.local_offset;
    if (!zip.holds(local, 4)) return refuse("a truncated zip");
    if (!zip.signature(local, 0x03, 0x04)) return refuse("a bad zip entry");
    // The lengths are read again from the local header because its extra field may differ in
    // length from the one in the directory, and the data begins after the local one.
    const auto local_name = zip.u16(local + 26);
    const auto local_extra = zip.u16(local + 28);
    if (!local_name || !local_extra) return refuse("a truncated zip");
    // Machine-word sums: a 32-bit build can overflow where this one cannot.
    std::size_t start = 0;
    std::size_t end = 0;
    // The data starts after the fixed header, the name and the extra field. With offset 0, a
    // 5-byte name, no extra field and 10 compressed bytes, start is 35 and end is 45.
    if (__builtin_add_overflow(static_cast<std::size_t>(r.local_offset), kLocalHeaderBytes, &start) ||
        __builtin_add_overflow(start, static_cast<std::size_t>(*local_name) + *local_extra, &start) ||
        __builtin_add_overflow(start, static_cast<std::size_t>(r.compressed), &end))
        return refuse("a bad size");
    if (end > zip.size()) return refuse("a truncated zip");
    return zip.slice(start, end - start);
}

}  // namespace

std::expected<void, std::string> check_path(std::string_view name) {
    // A NUL would end the name at the system call: "ok\0.txt" would write "ok".
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return refuse("an unsafe path");
    // Looks at one piece between slashes per round. "a/../b" passes "a" and is refused at "..",
    // while "a//b" and "a/" are refused for an empty piece.
    while (true) {
        const std::size_t slash = name.find('/');
        const std::string_view piece = name.substr(0, slash);
        if (piece.empty() || piece == "." || piece == "..") return refuse("an unsafe path");
        if (slash == std::string_view::npos) return {};
        name.remove_prefix(slash + 1);
    }
}

std::expected<std::vector<std::uint8_t>, std::string> inflate(std::span<const std::uint8_t> compressed,
                                                              std::size_t expected) {
    z_stream stream{};
    // Negative window bits tell zlib to expect raw DEFLATE, which is how a zip stores it, without
    // a zlib header or checksum.
    if (inflateInit2(&stream, -15) != Z_OK) return refuse("bad compression");
    // One byte beyond the declared size tells a longer stream apart. DEFLATE
    // expands at most 1032 times, so the buffer starts at the size a stream
    // of this length could reach and a false size claims no more memory.
    const std::size_t limit = expected + 1;
    // Saturates where the product would overflow. 100 compressed bytes give 168,736, so an entry
    // that claims 4 GB starts with a buffer of that size.
    const std::size_t reach =
        compressed.size() > (SIZE_MAX - 65'536) / 1032 ? SIZE_MAX : compressed.size() * 1032 + 65'536;
    std::vector<std::uint8_t> out(std::min(limit, reach));
    std::size_t produced = 0;
    std::size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Input is handed over in pieces because zlib counts it in a uInt. consumed counts the
        // bytes handed over, not those zlib has used. Running out before the end marker leaves the
        // loop with a status that is refused below.
        if (stream.avail_in == 0) {
            if (consumed == compressed.size()) break;
            const std::size_t piece = std::min(kInflateInputPiece, compressed.size() - consumed);
            stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
            stream.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        // A full buffer at the limit means one byte more than declared has come out, so there is
        // no need to unpack further.
        if (produced == out.size()) {
            if (out.size() == limit) break;
            out.resize(std::min(limit, out.size() * 2));
        }
        const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        status = ::inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Z_BUF_ERROR means just that zlib made no progress with the room or input it had; the
        // next round supplies more or stops.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    // This test comes before the status test, because a stream that is too long is stopped early
    // and never reports its end. With 10 declared, the limit is 11, and a stream of 12 bytes stops
    // at 11. A shorter stream passes here and is caught by the size comparison in read.
    if (produced > expected) return refuse("too large");
    if (status != Z_STREAM_END) return refuse("bad compression");
    out.resize(produced);
    return out;
}

std::expected<std::vector<Entry>, std::string> read(std::span<const std::uint8_t> bytes) {
    const ZipBytes zip(bytes);
    const auto end_record = find_end_record(zip);
    if (!end_record) return refuse("no zip directory");
    const auto count = zip.u16(*end_record + 10);
    const auto directory = zip.u32(*end_record + 16);
    if (!count || !directory) return refuse("a truncated zip");
    if (*count > kMaxEntries) return refuse("too many files");

    std::vector<Entry> entries;
    std::uint64_t at = *directory;
    std::uint64_t total = 0;
    // The count in the end record decides how many headers are read, and each header's own lengths
    // give the position of the next one.
    for (std::size_t i = 0; i < *count; ++i) {
        auto record = read_directory_record(zip, at);
        if (!record) return std::unexpected(std::move(record.error()));
        const DirectoryRecord& r = *record;
        if (!base::utf8_valid(r.name)) return refuse("a non-UTF-8 name");
        if (r.flags & 1) return refuse("an encrypted file");
        // Advance before the folder case below, whose continue would otherwise read the same
        // header again.
        at += kDirectoryHeaderBytes + r.name_length + r.extra_length + r.comment_length;
        // A folder entry yields no Entry, but its path must still pass. The final slash is cut off
        // first, since check_path would refuse the empty piece after it.
        if (r.name.ends_with('/')) {
            if (auto safe = check_path(std::string_view(r.name).substr(0, r.name.size() - 1)); !safe)
                return std::unexpected(std::move(safe.error()));
            continue;
        }
        if (auto safe = check_path(r.name); !safe) return std::unexpected(std::move(safe.error()));
        auto stored = entry_data(zip, r);
        if (!stored) return std::unexpected(std::move(stored.error()));
        // The declared size is added up before unpacking, so an archive over the limit is refused
        // before memory is spent on this file. The 64-bit sum cannot wrap with at most 65,535
        // entries of 32-bit sizes.
        total += r.uncompressed;
        if (total > kMaxTotalBytes) return refuse("too large");
        std::vector<std::uint8_t> data;
        if (r.method == kMethodStored) {
            data.assign(stored->begin(), stored->end());
        } else if (r.method == kMethodDeflate) {
            auto inflated = inflate(*stored, r.uncompressed);
            if (!inflated) return std::unexpected(std::move(inflated.error()));
            data = std::move(*inflated);
        } else {
            return refuse("an unsupported compression");
        }
        // Covers both methods: stored data whose two sizes disagree, and a DEFLATE stream that
        // ended short of its declared size.
        if (data.size() != r.uncompressed) return refuse("a file of the wrong size");
        entries.push_back(Entry{r.name, std::move(data), entry_mode(r)});
    }
    return entries;
}

}  // namespace kx::update::archive
