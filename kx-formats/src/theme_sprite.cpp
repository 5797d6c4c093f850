// Plain theme sprite reader. Frame sizes are bounded one by one and in total
// before their sum is compared with the record, so a table of huge frames is
// refused without any arithmetic that could wrap.
#include "kx/formats/theme_sprite.hpp"

#include <array>
#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/formats/sprite_layout.hpp"

namespace kx::formats {
namespace {

using PlainKind = PlainThemeSpriteError::Kind;

constexpr std::uint8_t kPlainSignature[4] = {'S', 'P', 'R', 0x1A};

// Builds errors that belong to the record as a whole; frame_error is the counterpart that notes
// which frame failed.
PlainThemeSpriteError plain_error(PlainKind kind, std::size_t value = 0) {
    PlainThemeSpriteError e;
    e.kind = kind;
    e.value = value;
    return e;
}
PlainThemeSpriteError plain_truncated(Truncated t) {
    PlainThemeSpriteError e;
    e.kind = PlainKind::Truncated;
    e.truncated = t;
    return e;
}
PlainThemeSpriteError frame_error(PlainKind kind, std::size_t frame) {
    PlainThemeSpriteError e;
    e.kind = kind;
    e.frame = frame;
    return e;
}

}  // namespace

std::string debug_form(const PlainThemeSpriteError& error) {
    using Kind = PlainThemeSpriteError::Kind;
    // Indexed by the enumerator's value, so the names must stand in the order in which the kinds
    // are declared. The assertion ties the length to the last kind; it does not notice two names
    // that are swapped.
    static constexpr std::array<const char*, 17> names = {
        "Truncated",           "WrongSignature",        "InvalidDeclaredLength",
        "RecordTooLarge",      "TrailingBytes",         "UnterminatedOrExcessiveName",
        "UnsupportedMarker",   "ExcessivePaletteCount", "NegativeFrameCount",
        "ExcessiveFrameCount", "NegativeExtent",        "UnsafeNarrowFrame",
        "AxisLimit",           "FramePixelLimit",       "TotalPixelLimit",
        "ArithmeticOverflow",  "PixelLengthMismatch",
    };
    static_assert(names.size() == static_cast<std::size_t>(Kind::PixelLengthMismatch) + 1, "one name per kind");
    const char* name = names[static_cast<std::size_t>(error.kind)];
    switch (error.kind) {
        case Kind::Truncated: return base::DebugForm::tuple(name).value(debug_form(error.truncated)).finish();
        case Kind::InvalidDeclaredLength:
        case Kind::RecordTooLarge:
        case Kind::TrailingBytes:
        case Kind::UnsupportedMarker:
        case Kind::ExcessivePaletteCount:
        case Kind::NegativeFrameCount:
        case Kind::ExcessiveFrameCount: return base::DebugForm::tuple(name).value(error.value).finish();
        case Kind::NegativeExtent:
        case Kind::FramePixelLimit: return base::DebugForm::record(name).field("frame", error.frame).finish();
        case Kind::UnsafeNarrowFrame:
            return base::DebugForm::record(name).field("frame", error.frame).field("width", error.width).finish();
        case Kind::AxisLimit:
            // The frame is absent when the sprite's box is too large and present when a single
            // frame is. The string made by the inner finish() lives until the whole return
            // expression ends, so the view to it holds through the outer finish().
            return base::DebugForm::record(name)
                .field("frame", error.axis_frame
                                    ? std::string_view(base::DebugForm::tuple("Some").value(*error.axis_frame).finish())
                                    : std::string_view("None"))
                .finish();
        case Kind::PixelLengthMismatch:
            return base::DebugForm::record(name)
                .field("declared", error.declared)
                .field("expected", error.expected)
                .finish();
        // Covers the kinds that have no further detail, such as WrongSignature and
        // TotalPixelLimit.
        default: return name;
    }
}

std::string PlainThemeSpriteError::to_string() const {
    return "invalid or unsupported plain theme SPR: " + debug_form(*this);
}

// Reads one record from the front and returns the bytes after it. The declared length is settled
// first and all later reads stay inside that slice; the frame table is then checked, and the
// output is filled only once the sizes add up. The sprite holds slices of the input.
std::expected<std::pair<PlainThemeSprite, Bytes>, PlainThemeSpriteError> PlainThemeSprite::parse_prefix(Bytes bytes) {
    const std::size_t n = bytes.size();
    // A truncation records where the read started, how many bytes it needed and how many there
    // were. Six bytes of input pass this test and fail the next length test with 4, 4 and 2.
    if (n < 4) return std::unexpected(plain_truncated({0, 4, n}));
    if (std::memcmp(bytes.data(), kPlainSignature, 4) != 0)
        return std::unexpected(plain_error(PlainKind::WrongSignature));
    if (n < 8) return std::unexpected(plain_truncated({4, 4, n - 4}));
    const std::uint32_t record_length = base::load_u32le(bytes.data() + 4);
    // The length covers the entire record, signature and length field included. Both limits are
    // applied before the input size is compared, so an absurd length is reported as such and not
    // as truncation.
    if (record_length < kPlainThemeRecordMinBytes)
        return std::unexpected(plain_error(PlainKind::InvalidDeclaredLength, record_length));
    if (record_length > kPlainThemeRecordMaxBytes)
        return std::unexpected(plain_error(PlainKind::RecordTooLarge, record_length));
    if (n < record_length) return std::unexpected(plain_truncated({0, record_length, n}));

    // Cutting the slice here keeps a damaged name or count from reading into whatever follows the
    // record.
    const Bytes record = bytes.first(record_length);
    Reader r(record);
    (void)r.take(8);
    const auto name_length = name_terminator(record, kPlainThemeNameMaxBytes);
    if (!name_length) return std::unexpected(plain_error(PlainKind::UnterminatedOrExcessiveName));
    PlainThemeSprite out;
    // The terminator was found inside the record, so this many bytes are there and the result is
    // used without a check. The one-byte read after it steps over the zero.
    out.name = *r.take(*name_length);
    (void)r.take(1);

    auto marker = r.u16_le();
    if (!marker) return std::unexpected(plain_truncated(marker.error()));
    if (*marker != 0x8008) return std::unexpected(plain_error(PlainKind::UnsupportedMarker, *marker));
    auto count = r.u16_le();
    if (!count) return std::unexpected(plain_truncated(count.error()));
    // At most 255 entries are allowed, which limits the palette to 765 bytes.
    if (*count >= 256) return std::unexpected(plain_error(PlainKind::ExcessivePaletteCount, *count));
    auto palette = r.take(3u * *count);
    if (!palette) return std::unexpected(plain_truncated(palette.error()));

    auto word = r.u32_le();
    if (!word) return std::unexpected(plain_truncated(word.error()));
    auto flags = r.u16_le();
    if (!flags) return std::unexpected(plain_truncated(flags.error()));
    auto box_width = r.u16_le();
    if (!box_width) return std::unexpected(plain_truncated(box_width.error()));
    auto box_height = r.u16_le();
    if (!box_height) return std::unexpected(plain_truncated(box_height.error()));
    auto frame_count = r.u16_le();
    if (!frame_count) return std::unexpected(plain_truncated(frame_count.error()));
    // The top bit marks a negative count when the field is read as signed 16-bit. Testing it
    // before the upper limit gives such counts their own error.
    if (*frame_count & 0x8000) return std::unexpected(plain_error(PlainKind::NegativeFrameCount, *frame_count));
    if (*frame_count > kPlainThemeMaxFrames)
        return std::unexpected(plain_error(PlainKind::ExcessiveFrameCount, *frame_count));
    // This applies to the box, so no frame number is attached; the same kind raised in the loop
    // below carries one.
    if (*box_width > kPlainThemeAxisMax || *box_height > kPlainThemeAxisMax)
        return std::unexpected(plain_error(PlainKind::AxisLimit));
    auto table = r.take(kSpriteFrameDescriptorBytes * *frame_count);
    if (!table) return std::unexpected(plain_truncated(table.error()));

    std::size_t total = 0;
    // Validates each frame's extents and adds up the pixel bytes they need. The descriptors'
    // location field is not consulted here, only the four edges.
    for (std::size_t k = 0; k < *frame_count; ++k) {
        const SpriteFrameDescriptor d = read_frame_descriptor(*table, k);
        const std::int32_t width = static_cast<std::int32_t>(d.right) - d.left;
        const std::int32_t height = static_cast<std::int32_t>(d.bottom) - d.top;
        // Must come before the casts to size_t below, where a negative extent would become
        // enormous. Extents of zero are allowed and add no pixels.
        if (width < 0 || height < 0) return std::unexpected(frame_error(PlainKind::NegativeExtent, k));
        // Widths 1 to 3 are refused unless the height is 0. A 3 by 5 frame fails, while 0 by 5, 3
        // by 0 and 4 by 5 pass this test.
        if (height != 0 && width >= 1 && width <= 3) {
            PlainThemeSpriteError e = frame_error(PlainKind::UnsafeNarrowFrame, k);
            e.width = width;
            return std::unexpected(e);
        }
        if (width > kPlainThemeAxisMax || height > kPlainThemeAxisMax) {
            PlainThemeSpriteError e = plain_error(PlainKind::AxisLimit);
            e.axis_frame = k;
            return std::unexpected(e);
        }
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (pixels > kPlainThemeFramePixelMax) return std::unexpected(frame_error(PlainKind::FramePixelLimit, k));
        total += pixels;
        // Testing after every addition means the sum exceeds the total limit by at most one
        // frame's maximum before the loop stops.
        if (total > kPlainThemeTotalPixelMax) return std::unexpected(plain_error(PlainKind::TotalPixelLimit));
    }

    std::size_t end = 0;
    if (__builtin_add_overflow(r.position(), total, &end))
        return std::unexpected(plain_error(PlainKind::ArithmeticOverflow));
    // The pixels must fill the rest of the record exactly, at one byte each. If the table ends at
    // byte 100 and the frames are 10 by 8 and 4 by 5, the end is 200 and the declared length must
    // be 200 too. A shorter or longer record is refused.
    if (end != record_length) {
        PlainThemeSpriteError e = plain_error(PlainKind::PixelLengthMismatch);
        e.declared = record_length;
        e.expected = end;
        return std::unexpected(e);
    }

    out.palette = *palette;
    out.palette_count = *count;
    out.frame_table = *table;
    // The check above showed that exactly this many bytes remain in the record, so the read cannot
    // fail.
    out.pixels = *r.take(total);
    out.header_word = *word;
    out.flags = *flags;
    out.box_width = *box_width;
    out.box_height = *box_height;
    out.frame_count = *frame_count;
    out.marker = *marker;
    return std::pair{out, bytes.subspan(record_length)};
}

// For input that should hold a single sprite: bytes after the record are an error here, with their
// number, whereas parse_prefix passes them back.
std::expected<PlainThemeSprite, PlainThemeSpriteError> PlainThemeSprite::parse(Bytes bytes) {
    auto parsed = parse_prefix(bytes);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->second.empty()) return std::unexpected(plain_error(PlainKind::TrailingBytes, parsed->second.size()));
    return parsed->first;
}

}  // namespace kx::formats
