// Mission terrain files. The payload buffer is sized from the stated length
// (bounded first) plus one byte, and never grows: a stream that produces more
// than it states fills the spare byte and is refused.
#include "kx/formats/mission_lev.hpp"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {

namespace {

using LevKind = MissionLevError::Kind;

constexpr std::size_t kGzipHeaderBytes = 10;
constexpr std::size_t kGzipTrailerBytes = 8;
constexpr std::uint8_t kGzipMagic[3] = {0x1F, 0x8B, 0x08};
constexpr std::size_t kFlagsOffset = 3;

std::unexpected<MissionLevError> fail_lev(LevKind kind) { return std::unexpected(MissionLevError::make(kind)); }

// Continues from the given checksum, so feeding two pieces in turn gives the CRC of the pieces
// joined together. truncated_length_crc32 relies on this.
std::uint32_t crc32_update(std::uint32_t crc, Bytes bytes) {
    // zlib takes lengths as uInt; our inputs are bounded far below that.
    return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Keeps damaged data apart from data that ends in the wrong place; parse_with_policy turns the two
// into different errors.
enum class InflateOutcome { Ok, StreamError, NotEndedAtTrailer };

// Raw inflate of `stream` into `out` (already sized to the stated size + 1).
// On Ok, `produced` is the number of bytes written.
InflateOutcome inflate_exactly(Bytes stream, std::vector<std::uint8_t>& out, std::size_t& produced) {
    z_stream z{};
    // Negative window bits select raw deflate, in which zlib handles no gzip header or trailer.
    // The header, checksum and size are therefore checked in parse_with_policy.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return InflateOutcome::StreamError;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // One call is enough because the whole input and the whole output buffer are supplied at once.
    // If the stream cannot finish with them, the status is not Z_STREAM_END.
    const int status = inflate(&z, Z_FINISH);
    produced = out.size() - z.avail_out;
    const uInt left_in = z.avail_in;
    inflateEnd(&z);

    // Input left after the end of the stream means extra bytes before the trailer: 20 bytes whose
    // deflate data ends after 17 leave 3 and are refused.
    if (status == Z_STREAM_END) return left_in == 0 ? InflateOutcome::Ok : InflateOutcome::NotEndedAtTrailer;
    if (status == Z_DATA_ERROR || status == Z_STREAM_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) {
        return InflateOutcome::StreamError;
    }
    // Not ended within the buffer: the input ran out before the stream's end,
    // or the stream goes on past the spare byte. Either way it does not end
    // at the trailer; a stream that ends in the spare byte is caught by the
    // length check instead.
    return InflateOutcome::NotEndedAtTrailer;
}

}  // namespace

std::string debug_form(const MissionLevError& e) {
    switch (e.kind) {
        case LevKind::Size: return "Size";
        case LevKind::Header: return "Header";
        case LevKind::UnsupportedHeader: return "UnsupportedHeader";
        case LevKind::Deflate: return "Deflate";
        case LevKind::IncompleteOrTrailingDeflate: return "IncompleteOrTrailingDeflate";
        case LevKind::UncompressedSize: return "UncompressedSize";
        case LevKind::CrcMismatch:
            return base::DebugForm::record("CrcMismatch")
                .field("expected", e.expected)
                .field("computed", e.computed)
                .finish();
        case LevKind::Payload: return base::DebugForm::tuple("Payload").value(debug_form(e.payload)).finish();
    }
    return {};
}

std::string to_string(const MissionLevError& e) { return "invalid or unsupported mission LEV: " + debug_form(e); }

// The list is empty, so the parse_with_policy overload that uses it has no digest to match and
// refuses every checksum mismatch, even with allow_known_originals set.
std::span<const kx::base::Sha256Digest> known_original_mission_digests() { return {}; }

std::uint32_t gzip_crc32(Bytes bytes) {
    return crc32_update(static_cast<std::uint32_t>(::crc32(0, nullptr, 0)), bytes);
}

// Checksums only a leading and a trailing piece of the payload, with sizes taken from its length.
// Below 65536 bytes the pieces meet and the result equals gzip_crc32; from there on the middle is
// left out.
std::uint32_t truncated_length_crc32(Bytes payload) {
    const std::size_t length = payload.size();
    // For 70000 bytes, 70000 % 65536 is 4464, which rounds down to a head of 4096, and the tail is
    // 70000 % 4096 = 368. For 5000 bytes the pieces are 4096 and 904, the whole payload.
    const std::size_t head = (length % 65536) / 4096 * 4096;
    const std::size_t tail = length % 4096;
    std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
    crc = crc32_update(crc, payload.first(head));
    crc = crc32_update(crc, payload.last(tail));
    return crc;
}

std::expected<MissionLev, MissionLevError> MissionLev::parse_with_policy(Bytes file, bool allow_known_originals) {
    return parse_with_policy(file, allow_known_originals, known_original_mission_digests());
}

// Checks run from cheap to costly: sizes and header, then inflation, the checksum and at last the
// terrain record. A MissionLev is returned only when its payload also parses as one complete
// record.
std::expected<MissionLev, MissionLevError> MissionLev::parse_with_policy(
    Bytes file, bool allow_known_originals, std::span<const kx::base::Sha256Digest> known_originals) {
    if (file.size() > kMissionLevMaxBytes) return fail_lev(LevKind::Size);
    // The length test comes first so that the magic comparison, the flags byte and the trailer
    // reads all stay inside the file. Anything under 18 bytes is reported as Header.
    if (file.size() < kGzipHeaderBytes + kGzipTrailerBytes ||
        !std::equal(std::begin(kGzipMagic), std::end(kGzipMagic), file.begin())) {
        return fail_lev(LevKind::Header);
    }
    // Set flags can announce optional fields after the fixed header, which would move the start of
    // the deflate data. With zero flags it starts at byte 10.
    if (file[kFlagsOffset] != 0) return fail_lev(LevKind::UnsupportedHeader);
    // The last eight bytes hold the CRC of the uncompressed data and then its size, both
    // little-endian.
    const std::uint32_t stored_checksum = kx::base::load_u32le(file.data() + file.size() - 8);
    const std::uint32_t stated_size = kx::base::load_u32le(file.data() + file.size() - 4);
    // Has to come before the allocation below, whose size is taken from this field of the file.
    if (stated_size > kMissionLevMaxBytes) return fail_lev(LevKind::Size);

    MissionLev lev;
    lev.payload_.assign(static_cast<std::size_t>(stated_size) + 1, 0);
    std::size_t produced = 0;
    const Bytes stream = file.subspan(kGzipHeaderBytes, file.size() - kGzipHeaderBytes - kGzipTrailerBytes);
    switch (inflate_exactly(stream, lev.payload_, produced)) {
        case InflateOutcome::StreamError: return fail_lev(LevKind::Deflate);
        case InflateOutcome::NotEndedAtTrailer: return fail_lev(LevKind::IncompleteOrTrailingDeflate);
        case InflateOutcome::Ok: break;
    }
    // Covers both directions: a stream that ends early and one that ends in the spare byte.
    if (produced != stated_size) return fail_lev(LevKind::UncompressedSize);
    // Drops the spare byte before the payload is used. Left in place, it would enter the CRC and
    // count as a trailing byte of the terrain record.
    lev.payload_.resize(produced);

    lev.stored_checksum_ = stored_checksum;
    lev.computed_crc32_ = gzip_crc32(lev.payload_);
    if (lev.computed_crc32_ != stored_checksum) {
        bool accepted = false;
        // The digest is computed only after a mismatch, with the policy on and a list to search,
        // so files with a matching CRC do not pay for it.
        if (allow_known_originals && !known_originals.empty()) {
            const kx::base::Sha256Digest digest = kx::base::Sha256::digest(file);
            // Both conditions must hold: the digest of the complete file is in the list, and the
            // stored checksum equals the truncated-length one. A listed digest alone does not
            // excuse a mismatch.
            accepted = std::find(known_originals.begin(), known_originals.end(), digest) != known_originals.end() &&
                       truncated_length_crc32(lev.payload_) == stored_checksum;
        }
        if (!accepted) {
            MissionLevError e = MissionLevError::make(LevKind::CrcMismatch);
            e.expected = stored_checksum;
            e.computed = lev.computed_crc32_;
            return std::unexpected(e);
        }
        // Set only when the exception was used. A listed file whose ordinary CRC matches never
        // enters this branch.
        lev.known_original_ = true;
    }

    // Parsed only to validate the payload; the result is dropped and record() parses again when
    // asked.
    if (auto record = LegacyTerrainRecord::parse(lev.payload_); !record) {
        MissionLevError e = MissionLevError::make(LevKind::Payload);
        e.payload = record.error();
        return std::unexpected(e);
    }
    return lev;
}

// Builds the record anew on each call. Its names and graphic refer to payload_, so they must not
// be used after this object's payload is gone.
LegacyTerrainRecord MissionLev::record() const {
    auto record = LegacyTerrainRecord::parse(payload_);
    KX_CHECK(record.has_value(), "mission payload was validated when parsed");
    return std::move(*record);
}

}  // namespace kx::formats
