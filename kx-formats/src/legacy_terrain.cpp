// Legacy terrain records. Only the first 256 KiB of the input are visible to
// a record, so a stored length can never make the reader look further.
#include "kx/formats/legacy_terrain.hpp"

#include <algorithm>
#include <optional>

#include "kx/base/check.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {

namespace {

using TerrainKind = LegacyTerrainError::Kind;

// Modes 0, 1 and 2 pass; a 3 in either mode byte ends the parse with UnsupportedMode carrying the
// value 3.
constexpr std::uint8_t kMaxMode = 2;
// A length byte can state 0 to 255, but 255 is refused, so the longest name that can be read has
// 254 bytes.
constexpr std::uint8_t kRefusedTerrainStringLength = 255;
constexpr std::uint8_t kFlagSeededThumbnail = 0;
constexpr std::uint8_t kFlagEmbeddedMask = 1;
// Two little-endian 32-bit fields, the stream length and the decoded length, stand before the
// runs. The stored stream length counts the runs only, without these 8 bytes.
constexpr std::size_t kThumbnailHeaderBytes = 8;

LegacyTerrainError with_byte_value(TerrainKind kind, std::uint8_t value) {
    LegacyTerrainError e = LegacyTerrainError::make(kind);
    e.value = value;
    return e;
}

LegacyTerrainError trailing_bytes(std::size_t count) {
    LegacyTerrainError e = LegacyTerrainError::make(TerrainKind::TrailingBytes);
    e.count = count;
    return e;
}

std::unexpected<LegacyTerrainError> fail(const Truncated& t) {
    return std::unexpected(LegacyTerrainError::short_read(t));
}
std::unexpected<LegacyTerrainError> fail(TerrainKind kind) { return std::unexpected(LegacyTerrainError::make(kind)); }

// Turns an offset counted inside a sub-block into one counted from the start of the record. With a
// block that begins at 40, a short read at offset 9 of the block is reported at 49.
Truncated shifted(Truncated t, std::size_t base) {
    t.offset += base;
    return t;
}

}  // namespace

std::string debug_form(const LegacyTerrainError& e) {
    switch (e.kind) {
        case TerrainKind::Truncated: return base::DebugForm::tuple("Truncated").value(debug_form(e.truncated)).finish();
        case TerrainKind::Size: return "Size";
        case TerrainKind::UnsupportedStringLength: return "UnsupportedStringLength";
        case TerrainKind::UnsupportedMode: return base::DebugForm::tuple("UnsupportedMode").value(e.value).finish();
        case TerrainKind::UnsupportedMaskFlag:
            return base::DebugForm::tuple("UnsupportedMaskFlag").value(e.value).finish();
        case TerrainKind::UnsupportedDimensions:
            return base::DebugForm::record("UnsupportedDimensions")
                .field("width", e.width)
                .field("height", e.height)
                .finish();
        case TerrainKind::ThumbnailLength: return "ThumbnailLength";
        case TerrainKind::InvalidRun: return "InvalidRun";
        case TerrainKind::TrailingBytes: return base::DebugForm::tuple("TrailingBytes").value(e.count).finish();
        case TerrainKind::StartHeader: return "StartHeader";
    }
    // Reached only if kind holds a value outside the cases above.
    return {};
}

std::string to_string(const LegacyTerrainError& e) {
    return "invalid or unsupported legacy terrain import: " + debug_form(e);
}

// Walks every run once without producing output, so that decode can later treat a malformed run as
// a broken invariant instead of an error to return. base_offset affects only the offsets in
// Truncated errors.
std::expected<RleThumbnail, LegacyTerrainError> RleThumbnail::parse(Bytes block, std::size_t base_offset) {
    Reader reader(block);
    const auto stream_length = reader.u32_le();
    if (!stream_length) return fail(shifted(stream_length.error(), base_offset));
    const auto decoded_length = reader.u32_le();
    if (!decoded_length) return fail(shifted(decoded_length.error(), base_offset));
    // The stated length has to account for the block exactly: a stream length of 100 needs a block
    // of 108 bytes. Spare bytes after the runs are refused here, as is a decoded length other than
    // the one fixed size.
    if (*decoded_length != kThumbnailDecodedSize ||
        block.size() != static_cast<std::size_t>(*stream_length) + kThumbnailHeaderBytes) {
        return fail(TerrainKind::ThumbnailLength);
    }

    std::size_t total = 0;
    while (!reader.at_end()) {
        // The loop condition leaves at least one byte to read, so the result is used without a
        // test.
        const std::uint8_t control = *reader.u8();
        // The low seven bits are the number of output bytes, 1 to 127, and the top bit picks the
        // kind of run. 0x85 0x10 stands for five bytes of 0x10, while 0x03 is followed by three
        // bytes to copy as they are.
        const std::size_t count = control & 0x7Fu;
        // A run of zero bytes would add nothing to the output, so it counts as malformed. Testing
        // the total before the data is taken means that a run which is both too long and cut short
        // reports InvalidRun.
        if (count == 0 || total + count > kThumbnailDecodedSize) return fail(TerrainKind::InvalidRun);
        total += count;
        const bool fill = (control & 0x80u) != 0;
        // A fill run carries one data byte whatever its count; a literal run carries count bytes.
        // The data is not looked at here, only stepped over, which proves that it is present.
        if (auto data = reader.take(fill ? 1 : count); !data) return fail(shifted(data.error(), base_offset));
    }
    // Too much output was refused inside the loop, so this catches runs that stop before the
    // thumbnail is full.
    if (total != kThumbnailDecodedSize) return fail(TerrainKind::ThumbnailLength);
    return RleThumbnail(block, block.subspan(kThumbnailHeaderBytes));
}

// Reads the same run format as parse, with `at` as the position in the runs and `written` as the
// position in the output.
std::array<std::uint8_t, kThumbnailDecodedSize> RleThumbnail::decode() const {
    std::array<std::uint8_t, kThumbnailDecodedSize> out{};
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < runs_.size()) {
        const std::uint8_t control = runs_[at++];
        const std::size_t count = control & 0x7Fu;
        const bool fill = (control & 0x80u) != 0;
        const std::size_t data = fill ? 1 : count;
        // Each run that parse accepted meets these bounds. The test keeps the fill and the copy
        // below inside both buffers even if that should ever stop being true.
        if (count == 0 || written + count > out.size() || at + data > runs_.size()) break;
        if (fill) {
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), count, runs_[at]);
        } else {
            std::copy_n(runs_.begin() + static_cast<std::ptrdiff_t>(at), count,
                        out.begin() + static_cast<std::ptrdiff_t>(written));
        }
        written += count;
        at += data;
    }
    KX_CHECK(written == out.size() && at == runs_.size(), "validated immutable RLE");
    return out;
}

// Reads one record from the front and returns it with the bytes that follow, which lets
// StartTerrainLibrary::parse step through records stored back to back. The names are views into
// the input, so the input has to outlive the record.
std::expected<std::pair<LegacyTerrainRecord, Bytes>, LegacyTerrainError> LegacyTerrainRecord::parse_prefix(
    Bytes bytes) {
    const Bytes visible = bytes.first(std::min(bytes.size(), kLegacyTerrainMaxBytes));
    Reader reader(visible);
    // The graphic is filled in last; the record is only built once it is whole.
    struct {
        std::array<std::uint8_t, 2> modes{};
        std::array<std::uint32_t, 5> generator_words{};
        std::array<Bytes, 5> names{};
    } record;
    std::optional<LegacyTerrainGraphic> graphic;

    for (std::uint8_t& mode : record.modes) {
        const auto byte = reader.u8();
        if (!byte) return fail(byte.error());
        if (*byte > kMaxMode) return std::unexpected(with_byte_value(TerrainKind::UnsupportedMode, *byte));
        mode = *byte;
    }
    for (std::uint32_t& word : record.generator_words) {
        const auto value = reader.u32_le();
        if (!value) return fail(value.error());
        word = *value;
    }

    // Reads one length byte and then that many bytes; a length of 0 gives an empty name. The
    // refused length is tested before the text is taken, so it is reported as such even when the
    // input ends early.
    auto read_name = [&reader](Bytes& out) -> std::expected<void, LegacyTerrainError> {
        const auto length = reader.u8();
        if (!length) return fail(length.error());
        if (*length == kRefusedTerrainStringLength) return fail(TerrainKind::UnsupportedStringLength);
        const auto text = reader.take(*length);
        if (!text) return fail(text.error());
        out = *text;
        return {};
    };
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto ok = read_name(record.names[i]); !ok) return std::unexpected(ok.error());
    }
    // The flag is stored between the third and fourth names but describes the graphic after the
    // fifth. It is kept here and judged later, so a truncated fourth or fifth name is reported
    // ahead of an unknown flag.
    const auto flag = reader.u8();
    if (!flag) return fail(flag.error());
    for (std::size_t i = 3; i < 5; ++i) {
        if (auto ok = read_name(record.names[i]); !ok) return std::unexpected(ok.error());
    }

    if (*flag == kFlagEmbeddedMask) {
        const auto width = reader.u16_le();
        if (!width) return fail(width.error());
        const auto height = reader.u16_le();
        if (!height) return fail(height.error());
        // The mask is taken as a fixed number of bytes, not one computed from width and height, so
        // other dimensions cannot be accepted without changing that read too.
        if (*width != kEmbeddedMaskWidth || *height != kEmbeddedMaskHeight) {
            LegacyTerrainError e = LegacyTerrainError::make(TerrainKind::UnsupportedDimensions);
            e.width = *width;
            e.height = *height;
            return std::unexpected(e);
        }
        const auto packed = reader.take(kEmbeddedMaskBytes);
        if (!packed) return fail(packed.error());
        graphic = EmbeddedMask{*width, *height, *packed};
    } else if (*flag == kFlagSeededThumbnail) {
        const auto block_length = reader.u32_le();
        if (!block_length) return fail(block_length.error());
        // Tested before the bytes are taken, so an oversized length reports Size and not
        // Truncated.
        if (*block_length > kLegacyTerrainMaxBytes) return fail(TerrainKind::Size);
        // Has to be read after the length field and before the block is taken: at this point it is
        // the offset of the block's first byte, which RleThumbnail::parse adds to its own error
        // offsets.
        const std::size_t block_offset = reader.position();
        const auto block = reader.take(*block_length);
        if (!block) return fail(block.error());
        auto thumbnail = RleThumbnail::parse(*block, block_offset);
        if (!thumbnail) return std::unexpected(thumbnail.error());
        graphic = SeededThumbnail{*thumbnail};
    } else {
        return std::unexpected(with_byte_value(TerrainKind::UnsupportedMaskFlag, *flag));
    }

    // The remainder is cut from the full input, not from the visible part, so bytes past the
    // visible limit still reach the caller. Positions agree in both because they start at the same
    // byte.
    return std::pair{LegacyTerrainRecord{record.modes, record.generator_words, record.names, std::move(*graphic)},
                     bytes.subspan(reader.position())};
}

// Requires the record to fill the input: even one byte left over fails, with the number of
// leftover bytes in the error.
std::expected<LegacyTerrainRecord, LegacyTerrainError> LegacyTerrainRecord::parse(Bytes bytes) {
    auto prefix = parse_prefix(bytes);
    if (!prefix) return std::unexpected(prefix.error());
    if (!prefix->second.empty()) return std::unexpected(trailing_bytes(prefix->second.size()));
    return std::move(prefix->first);
}

// Expects a header word, the file length and then exactly kStartTerrainCount records. One bad
// record fails the whole library.
std::expected<StartTerrainLibrary, LegacyTerrainError> StartTerrainLibrary::parse(Bytes bytes) {
    if (bytes.size() > kStartTerrainMaxBytes) return fail(TerrainKind::Size);
    Reader reader(bytes);
    const auto header = reader.u16_le();
    if (!header) return fail(header.error());
    if (*header != kStartTerrainHeaderWord) return fail(TerrainKind::StartHeader);
    const auto file_length = reader.u32_le();
    if (!file_length) return fail(file_length.error());
    // The stored length covers the entire file, including the six header bytes just read. A wrong
    // length and a wrong header word give the same error.
    if (*file_length != bytes.size()) return fail(TerrainKind::StartHeader);

    StartTerrainLibrary library;
    library.records.reserve(kStartTerrainCount);
    Bytes rest = reader.rest();
    for (std::size_t i = 0; i < kStartTerrainCount; ++i) {
        // Records have no stored size of their own, so the next start is known only once the
        // current record has parsed. Offsets in an error count from the start of the failing
        // record, not of the file.
        auto parsed = LegacyTerrainRecord::parse_prefix(rest);
        if (!parsed) return std::unexpected(parsed.error());
        library.records.push_back(std::move(parsed->first));
        rest = parsed->second;
    }
    if (!rest.empty()) return std::unexpected(trailing_bytes(rest.size()));
    return library;
}

}  // namespace kx::formats
