// LND container reader.
#include "kx/formats/landscape.hpp"

#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

using LndKind = LandscapeError::Kind;

constexpr std::uint8_t kLndSignature[4] = {'L', 'N', 'D', 0x1A};

// Sets only the kind and the single value. Kinds with richer payloads, such as Image, have their
// other members filled in by the caller.
LandscapeError lnd_error(LndKind kind, std::size_t value = 0) {
    LandscapeError e;
    e.kind = kind;
    e.value = value;
    return e;
}
LandscapeError lnd_truncated(Truncated t) {
    LandscapeError e;
    e.kind = LndKind::Truncated;
    e.truncated = t;
    return e;
}

}  // namespace

// An image failure nests the image's own debug form, so the inner reason is kept next to the
// image's index and its offset in the container.
std::string debug_form(const LandscapeError& error) {
    using Kind = LandscapeError::Kind;
    switch (error.kind) {
        case Kind::Truncated: return base::DebugForm::tuple("Truncated").value(debug_form(error.truncated)).finish();
        case Kind::WrongSignature: return "WrongSignature";
        case Kind::InvalidDeclaredLength:
            return base::DebugForm::tuple("InvalidDeclaredLength").value(error.value).finish();
        case Kind::RecordTooLarge: return base::DebugForm::tuple("RecordTooLarge").value(error.value).finish();
        case Kind::UnsupportedDimensions:
            return base::DebugForm::record("UnsupportedDimensions")
                .field("width", error.width)
                .field("height", error.height)
                .finish();
        case Kind::ExcessiveRecordCount:
            return base::DebugForm::record("ExcessiveRecordCount")
                .field("array", error.array)
                .field("count", error.count)
                .finish();
        case Kind::ArithmeticOverflow: return "ArithmeticOverflow";
        case Kind::Image:
            return base::DebugForm::record("Image")
                .field("index", error.index)
                .field("offset", error.offset)
                .field("error", debug_form(error.image))
                .finish();
        case Kind::LengthMismatch:
            return base::DebugForm::record("LengthMismatch")
                .field("declared", error.declared)
                .field("parsed", error.parsed)
                .finish();
        case Kind::TrailingBytes: return base::DebugForm::tuple("TrailingBytes").value(error.value).finish();
    }
    return {};
}

std::string LandscapeError::to_string() const { return "invalid or unsupported LND container: " + debug_form(*this); }

// Does no bounds check: i must be below count. Entries are 8 bytes each, so entry 2 occupies bytes
// 16 to 23, as two little-endian words.
std::pair<std::uint32_t, std::uint32_t> PlacementList::at(std::size_t i) const {
    const std::uint8_t* p = entries.data() + 8 * i;
    return {base::load_u32le(p), base::load_u32le(p + 4)};
}

// After the fixed fields come two placement lists, four images and two names. All of these vary in
// length, so each one's position is known only once the one before it has been read, and the order
// of the loops is the order in the file.
std::expected<std::pair<LandscapeRecord, Bytes>, LandscapeError> LandscapeRecord::parse_prefix(Bytes bytes) {
    const std::size_t n = bytes.size();
    if (n < 4) return std::unexpected(lnd_truncated({0, 4, n}));
    if (std::memcmp(bytes.data(), kLndSignature, 4) != 0) return std::unexpected(lnd_error(LndKind::WrongSignature));
    if (n < 8) return std::unexpected(lnd_truncated({4, 4, n - 4}));
    const std::uint32_t record_length = base::load_u32le(bytes.data() + 4);
    if (record_length > kLandscapeRecordMaxBytes)
        return std::unexpected(lnd_error(LndKind::RecordTooLarge, record_length));
    // This minimum is what lets the fixed fields be read without checks, and it keeps the
    // subtraction in the next test from wrapping.
    if (record_length < kLandscapeRecordMinBytes)
        return std::unexpected(lnd_error(LndKind::InvalidDeclaredLength, record_length));
    if (n < record_length) return std::unexpected(lnd_truncated({8, record_length - 8, n - 8}));

    // Placements, images and names are read from this slice, so none of them can borrow bytes that
    // follow the container.
    const Bytes record = bytes.first(record_length);
    Reader r(record);
    (void)r.take(8);
    LandscapeRecord out;
    // The record and its parts are views into the caller's buffer, which has to stay alive as long
    // as they are used.
    out.bytes = record;
    out.length = record_length;

    // The header is 28 bytes and the record at least that long, so these
    // reads cannot fail.
    const std::uint32_t width = *r.u32_le();
    const std::uint32_t height = *r.u32_le();
    // Only one exact size is accepted; both values go into the error so that the message shows
    // what was found.
    if (width != kLandscapeWidth || height != kLandscapeHeight) {
        LandscapeError e = lnd_error(LndKind::UnsupportedDimensions);
        e.width = width;
        e.height = height;
        return std::unexpected(e);
    }
    out.border_word = *r.u32_le();

    // The lists share one layout, so a single loop fills both, and its index tells the error which
    // list was at fault.
    PlacementList* lists[2] = {&out.placements0, &out.placements1};
    for (std::size_t a = 0; a < 2; ++a) {
        auto count = r.u32_le();
        if (!count) return std::unexpected(lnd_truncated(count.error()));
        // Has to come before the size is computed. The product is 32 bits wide, so a count of
        // 0x20000000 would wrap to 0 bytes and appear to fit.
        if (*count > kLandscapePlacementMax) {
            LandscapeError e = lnd_error(LndKind::ExcessiveRecordCount);
            e.array = a;
            e.count = *count;
            return std::unexpected(e);
        }
        auto entries = r.take(8u * *count);
        if (!entries) return std::unexpected(lnd_truncated(entries.error()));
        lists[a]->count = *count;
        lists[a]->entries = *entries;
    }

    for (std::size_t i = 0; i < 4; ++i) {
        // Noted before parsing so that a failure can say where the image starts. Offsets inside
        // the nested error count from that image's own start.
        const std::size_t at = r.position();
        auto image = ImageRecord::parse_prefix(r.rest());
        if (!image) {
            LandscapeError e = lnd_error(LndKind::Image);
            e.index = i;
            e.offset = at;
            e.image = image.error();
            return std::unexpected(e);
        }
        // An image's length comes from its own header, so the cursor advances by what the parser
        // consumed: with 500 bytes remaining before and 380 left over, it moves 120.
        out.images[i] = image->first;
        (void)r.take(r.remaining() - image->second.size());
    }

    // These names have a length byte in front and no terminator, so they hold 0 to 255 bytes and
    // may contain zeros.
    Bytes* names[2] = {&out.name0, &out.name1};
    for (Bytes* name : names) {
        auto length = r.u8();
        if (!length) return std::unexpected(lnd_truncated(length.error()));
        auto text = r.take(*length);
        if (!text) return std::unexpected(lnd_truncated(text.error()));
        *name = *text;
    }

    // Running past the declared length has already failed as truncated, so a mismatch here means
    // unread bytes inside the container.
    if (!r.at_end()) {
        LandscapeError e = lnd_error(LndKind::LengthMismatch);
        e.declared = record_length;
        e.parsed = r.position();
        return std::unexpected(e);
    }
    return std::pair{out, bytes.subspan(record_length)};
}

// Accepts a buffer that is exactly one container. Extra bytes after the declared length are
// reported as TrailingBytes, unlike surplus inside it, which is a LengthMismatch.
std::expected<LandscapeRecord, LandscapeError> LandscapeRecord::parse(Bytes bytes) {
    if (bytes.size() > kLandscapeRecordMaxBytes)
        return std::unexpected(lnd_error(LndKind::RecordTooLarge, bytes.size()));
    auto parsed = parse_prefix(bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->second.empty()) return std::unexpected(lnd_error(LndKind::TrailingBytes, parsed->second.size()));
    return parsed->first;
}

}  // namespace kx::formats
