// Packed sprite group decoder.
#include "kx/formats/sprite_decode.hpp"

#include <algorithm>
#include <new>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

#include "prefix_decode.hpp"

namespace kx::formats {
namespace {

using DecodeKind = SpriteDecodeError::Kind;

SpriteDecodeError decode_error(DecodeKind kind, std::size_t value = 0) {
    SpriteDecodeError e;
    e.kind = kind;
    e.value = value;
    return e;
}

}  // namespace

std::string debug_form(const SpriteDecodeError& error) {
    using Kind = SpriteDecodeError::Kind;
    switch (error.kind) {
        case Kind::Compression:
            return base::DebugForm::tuple("Compression").value(debug_form(error.compression)).finish();
        case Kind::RecordTooLarge: return base::DebugForm::tuple("RecordTooLarge").value(error.value).finish();
        case Kind::UnsupportedMarker: return base::DebugForm::tuple("UnsupportedMarker").value(error.value).finish();
        case Kind::SizeOverflow: return "SizeOverflow";
        case Kind::TotalDecodedLimitExceeded:
            return base::DebugForm::tuple("TotalDecodedLimitExceeded").value(error.value).finish();
        case Kind::UnsupportedCacheWord:
            return base::DebugForm::record("UnsupportedCacheWord")
                .field("group", error.group)
                .field("word", error.word)
                .finish();
        case Kind::InvalidSourceOffset:
            return base::DebugForm::record("InvalidSourceOffset")
                .field("group", error.group)
                .field("offset", error.offset)
                .field("blob_bytes", error.blob_bytes)
                .finish();
        case Kind::MissingProfileMapping:
            return base::DebugForm::record("MissingProfileMapping").field("index", error.index).finish();
        case Kind::GroupOutOfRange:
            return base::DebugForm::record("GroupOutOfRange")
                .field("index", error.index)
                .field("groups", error.groups)
                .finish();
        case Kind::StoredIndexOutsideProfile:
            return base::DebugForm::record("StoredIndexOutsideProfile")
                .field("offset", error.offset)
                .field("index", error.index)
                .field("maximum", error.maximum)
                .finish();
        case Kind::Palette: return base::DebugForm::tuple("Palette").value(debug_form(error.palette)).finish();
        case Kind::AllocationFailed: return "AllocationFailed";
    }
    return {};
}

std::string SpriteDecodeError::to_string() const {
    if (kind == DecodeKind::AllocationFailed ||
        (kind == DecodeKind::Compression && compression.kind == PrefixDecodeError::Kind::AllocationFailed))
        return "SPR decoder allocation failed; release other decoded resources and retry";
    return "invalid or unsupported packed SPR group: " + debug_form(*this);
}

std::expected<SpriteDecoder, SpriteDecodeError> SpriteDecoder::create(const SpriteLayout& layout,
                                                                      std::span<const std::uint8_t> remap) {
    if (!profile_is_packed(layout.profile))
        return std::unexpected(decode_error(DecodeKind::UnsupportedMarker, kUnpackedSpriteMarker));
    std::size_t blob_end = 0;
    if (__builtin_add_overflow(layout.blob_offset, layout.blob.size(), &blob_end))
        return std::unexpected(decode_error(DecodeKind::SizeOverflow));
    if (blob_end > kSpriteRecordMaxBytes) return std::unexpected(decode_error(DecodeKind::RecordTooLarge, blob_end));

    // The layout's group count and table agree when it was parsed; a layout
    // built by hand is held to the smaller of the two.
    const std::size_t count =
        std::min<std::size_t>(layout.group_count, layout.group_table.size() / kSpriteGroupDescriptorBytes);
    SpriteDecoder out;
    try {
        out.groups_.reserve(count);
    } catch (const std::bad_alloc&) {
        return std::unexpected(decode_error(DecodeKind::AllocationFailed));
    }
    std::size_t total = 0;
    for (std::size_t g = 0; g < count; ++g) {
        if (total > kSpriteTotalDecodedMaxBytes)
            return std::unexpected(decode_error(DecodeKind::TotalDecodedLimitExceeded, total));
        const std::uint8_t* p = layout.group_table.data() + g * kSpriteGroupDescriptorBytes;
        const std::uint32_t source = base::load_u32le(p);
        const std::uint32_t word = base::load_u32le(p + 4);
        const std::uint32_t size = base::load_u32le(p + 8);
        if (word != 0) {
            SpriteDecodeError e = decode_error(DecodeKind::UnsupportedCacheWord);
            e.group = g;
            e.word = word;
            return std::unexpected(e);
        }
        if (source >= layout.blob.size()) {
            SpriteDecodeError e = decode_error(DecodeKind::InvalidSourceOffset);
            e.group = g;
            e.offset = source;
            e.blob_bytes = layout.blob.size();
            return std::unexpected(e);
        }
        total += size;
        GroupState state;
        state.source_offset = source;
        state.decoded_size = size;
        out.groups_.push_back(std::move(state));
    }
    if (total > kSpriteTotalDecodedMaxBytes)
        return std::unexpected(decode_error(DecodeKind::TotalDecodedLimitExceeded, total));

    const std::size_t entries = profile_palette_entries(layout.profile);
    if (remap.size() < entries) {
        SpriteDecodeError e = decode_error(DecodeKind::MissingProfileMapping);
        e.index = entries;
        return std::unexpected(e);
    }
    out.layout_ = layout;
    out.remap_ = CompactIndexRemap::from_table(remap);
    return out;
}

std::expected<DecodedGroup, SpriteDecodeError> SpriteDecoder::group(std::size_t index) {
    if (index >= groups_.size()) {
        SpriteDecodeError e = decode_error(DecodeKind::GroupOutOfRange);
        e.index = index;
        e.groups = groups_.size();
        return std::unexpected(e);
    }
    GroupState& state = groups_[index];
    if (!state.decoded) {
        const Bytes stream = layout_.blob.subspan(state.source_offset);
        ++decompressions_;
        // Every index at most the profile's entry count has a slot: the
        // mapping covers them (checked when the decoder was made) and a
        // group is never longer than a remap may be, so the remap could not
        // fail and its table is applied while the group is expanded.
        static_assert(kOstrelDecodedMaxBytes <= kRemapMaxBytes);
        const std::uint8_t maximum = static_cast<std::uint8_t>(profile_palette_entries(layout_.profile));
        std::uint8_t lut[256] = {};
        if (remap_) {
            const std::vector<std::uint8_t>& table = remap_->table();
            for (std::size_t k = 0; k < table.size(); ++k) lut[k + 1] = table[k];
        }
        std::shared_ptr<std::uint8_t[]> bytes;
        if (state.decoded_size <= kOstrelDecodedMaxBytes) {
            try {
                bytes = std::make_shared_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(state.decoded_size, 1));
            } catch (const std::bad_alloc&) {}
        }
        auto expanded =
            detail::expand_ostrel_prefix(stream, state.decoded_size, bytes.get(), &lut, remap_ ? maximum : 0);
        if (!expanded) {
            SpriteDecodeError e = decode_error(DecodeKind::Compression);
            e.compression = expanded.error();
            return std::unexpected(e);
        }
        for (std::size_t i = 0; expanded->highest_stored > maximum && i < state.decoded_size; ++i) {
            if (bytes[i] > maximum) {
                SpriteDecodeError e = decode_error(DecodeKind::StoredIndexOutsideProfile);
                e.offset = i;
                e.index = bytes[i];
                e.maximum = maximum;
                return std::unexpected(e);
            }
        }
        if (!remap_) {
            SpriteDecodeError e = decode_error(DecodeKind::Palette);
            e.palette = remap_.error();
            return std::unexpected(e);
        }
        state.compressed_length = stream.size() - expanded->rest.size();
        state.decoded = std::move(bytes);
    }
    return DecodedGroup{Bytes(state.decoded.get(), state.decoded_size), state.source_offset, state.compressed_length};
}

}  // namespace kx::formats
