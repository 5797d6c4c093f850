// Packed sprite group decoder.
#include "kx/formats/sprite_decode.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

#include "prefix_decode.hpp"

namespace kx::formats {
namespace {

using DecodeKind = SpriteDecodeError::Kind;

// Kinds that carry other details, such as group, word or offset, have those fields filled in by
// the caller after this returns.
SpriteDecodeError decode_error(DecodeKind kind, std::size_t value = 0) {
    SpriteDecodeError e;
    e.kind = kind;
    e.value = value;
    return e;
}

}  // namespace

std::string debug_form(const SpriteDecodeError& error) {
    using Kind = SpriteDecodeError::Kind;
    // Each case prints just the fields that its kind fills in. With no default case, compilers
    // that check enum switches can point out a kind that was added but not handled here.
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
    // Allocation can fail in this decoder or inside the prefix decoder. Both give the same advice
    // to retry, while every other kind is reported as a problem with the group data.
    if (kind == DecodeKind::AllocationFailed ||
        (kind == DecodeKind::Compression && compression.kind == PrefixDecodeError::Kind::AllocationFailed))
        return "SPR decoder allocation failed; release other decoded resources and retry";
    return "invalid or unsupported packed SPR group: " + debug_form(*this);
}

std::expected<SpriteDecoder, SpriteDecodeError> SpriteDecoder::create(const SpriteLayout& layout,
                                                                      std::span<const std::uint8_t> remap) {
    SpriteDecoder out;
    if (auto ok = out.fill(layout, remap); !ok) return std::unexpected(ok.error());
    return out;
}

// Keeps the buffers of the old groups for reuse. A DecodedGroup handed out earlier points into
// such a buffer, so it must not be used after this call: a later group() may overwrite the bytes
// or the buffer may be freed.
std::expected<void, SpriteDecodeError> SpriteDecoder::reset(const SpriteLayout& layout,
                                                            std::span<const std::uint8_t> remap) {
    // Only a group no copy of the decoder holds may be written again.
    for (GroupState& g : groups_)
        if (g.decoded && g.decoded.use_count() == 1) {
            // Keeping a spare is optional. If the list cannot grow, the buffer is released and the
            // reset carries on.
            try {
                spare_.push_back({std::move(g.decoded), g.room});
            } catch (const std::bad_alloc&) {}
        }
    groups_.clear();
    auto ok = fill(layout, remap);
    // A failure part way through the table leaves the earlier groups in the list. Clearing them
    // makes group() answer GroupOutOfRange for every index until a reset succeeds.
    if (!ok) groups_.clear();
    return ok;
}

// Checks the layout and records where each group lies, but decompresses nothing. It appends to
// groups_, so the list must be empty on entry. The remap is copied into lut_ and need not outlive
// the call, whereas the blob is read later by group() and must stay valid.
std::expected<void, SpriteDecodeError> SpriteDecoder::fill(const SpriteLayout& layout,
                                                           std::span<const std::uint8_t> remap) {
    if (!profile_is_packed(layout.profile))
        return std::unexpected(decode_error(DecodeKind::UnsupportedMarker, kUnpackedSpriteMarker));
    std::size_t blob_end = 0;
    if (__builtin_add_overflow(layout.blob_offset, layout.blob.size(), &blob_end))
        return std::unexpected(decode_error(DecodeKind::SizeOverflow));
    if (blob_end > kSpriteRecordMaxBytes) return std::unexpected(decode_error(DecodeKind::RecordTooLarge, blob_end));

    // The smaller of the declared count and the whole descriptors present is used, so a short
    // table gives fewer groups rather than a read past its end. With a declared count of 10 and
    // room for 7 descriptors, 7 groups are recorded.
    const std::size_t count =
        std::min<std::size_t>(layout.group_count, layout.group_table.size() / kSpriteGroupDescriptorBytes);
    try {
        // Reserving here means push_back in the loop below never has to allocate, so no exception
        // escapes from there.
        groups_.reserve(count);
    } catch (const std::bad_alloc&) {
        return std::unexpected(decode_error(DecodeKind::AllocationFailed));
    }
    std::size_t total = 0;
    for (std::size_t g = 0; g < count; ++g) {
        // Testing before each addition keeps the sum at no more than the limit plus one 32-bit
        // size. It also means that exceeding the limit is reported ahead of any fault in the next
        // descriptor. The last group's size is covered by the test after the loop.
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
        groups_.push_back(std::move(state));
    }
    if (total > kSpriteTotalDecodedMaxBytes)
        return std::unexpected(decode_error(DecodeKind::TotalDecodedLimitExceeded, total));

    const std::size_t entries = profile_palette_entries(layout.profile);
    // A longer remap is accepted. The index reported is the number of entries needed, not the
    // first one missing: with 16 needed and 10 given, it is 16.
    if (remap.size() < entries) {
        SpriteDecodeError e = decode_error(DecodeKind::MissingProfileMapping);
        e.index = entries;
        return std::unexpected(e);
    }
    layout_ = layout;
    // An oversized remap does not fail here. The error is stored and group() returns it, after any
    // decompression or stored index error.
    if (remap.size() > kCompactPaletteMaxMappings) {
        std::memset(lut_, 0, sizeof lut_);
        PaletteRemapError e;
        e.kind = PaletteRemapError::Kind::TooManyMappings;
        e.entries = remap.size();
        remap_error_ = e;
    } else {
        remap_error_.reset();
        // Slot 0 and those past the mapping stay 0. A call each: the table
        // is rewritten for every sprite, and a loop of bytes costs more.
        static_assert(kCompactPaletteMaxMappings < sizeof lut_);
        lut_[0] = 0;
        // Stored index n takes remap[n - 1]: a remap of {7, 9} gives lut_[1] = 7 and lut_[2] = 9.
        // An empty span may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!remap.empty()) std::memcpy(lut_ + 1, remap.data(), remap.size());
        std::memset(lut_ + 1 + remap.size(), 0, sizeof lut_ - 1 - remap.size());
    }
    return {};
}

// Decompresses a group on first request and returns the kept bytes afterwards. A failed attempt
// stores nothing, so asking again repeats the work and counts as another decompression. The bytes
// returned belong to the decoder.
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
        static_assert(kOstrelDecodedMaxBytes <= kRemapMaxBytes);
        const std::uint8_t maximum = static_cast<std::uint8_t>(profile_palette_entries(layout_.profile));
        std::shared_ptr<std::uint8_t[]> bytes;
        // At least one byte is requested, so an empty group also gets a non-null buffer and counts
        // as decoded.
        std::size_t room = std::max<std::size_t>(state.decoded_size, 1);
        if (state.decoded_size <= kOstrelDecodedMaxBytes) {
            // A spare group of an earlier layout with room enough, or new bytes.
            const auto spare = std::ranges::find_if(
                spare_, [&](const Spare& s) { return s.room >= room && s.bytes.use_count() == 1; });
            if (spare != spare_.end()) {
                bytes = std::move(spare->bytes);
                // The full capacity travels with the buffer. A 4096-byte spare used for a 100-byte
                // group is still offered as 4096 bytes after the next reset.
                room = spare->room;
                *spare = std::move(spare_.back());
                // The last spare fills the gap, since their order does not matter.
                spare_.pop_back();
            } else {
                try {
                    bytes = std::make_shared_for_overwrite<std::uint8_t[]>(room);
                } catch (const std::bad_alloc&) {}
            }
        }
        // The pointer is null when the size is over the limit or allocation failed. The call must
        // then return an error, because the code below reads through it.
        auto expanded =
            detail::expand_ostrel_prefix(stream, state.decoded_size, bytes.get(), &lut_, remap_error_ ? 0 : maximum);
        if (!expanded) {
            SpriteDecodeError e = decode_error(DecodeKind::Compression);
            e.compression = expanded.error();
            return std::unexpected(e);
        }
        // The scan runs only when the highest stored index is too large, and serves to find the
        // first offending offset for the error.
        for (std::size_t i = 0; expanded->highest_stored > maximum && i < state.decoded_size; ++i) {
            if (bytes[i] > maximum) {
                SpriteDecodeError e = decode_error(DecodeKind::StoredIndexOutsideProfile);
                e.offset = i;
                e.index = bytes[i];
                e.maximum = maximum;
                return std::unexpected(e);
            }
        }
        if (remap_error_) {
            SpriteDecodeError e = decode_error(DecodeKind::Palette);
            e.palette = *remap_error_;
            return std::unexpected(e);
        }
        // The descriptor holds no compressed length, so the stream runs to the end of the blob and
        // the unread rest is subtracted. With 800 bytes available and 650 left over, the length is
        // 150.
        state.compressed_length = stream.size() - expanded->rest.size();
        state.decoded = std::move(bytes);
        state.room = room;
    }
    return DecodedGroup{Bytes(state.decoded.get(), state.decoded_size), state.source_offset, state.compressed_length};
}

}  // namespace kx::formats
