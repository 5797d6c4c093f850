// SPR envelope reader and the prefix decompressor of packed pixel groups.
#include "kx/formats/sprite.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "kx/base/bytes.hpp"
#include "kx/base/debug_form.hpp"

#include "prefix_decode.hpp"

namespace kx::formats {
namespace {

constexpr std::uint8_t kSignature[4] = {'S', 'P', 'R', 0x1A};

using EKind = SpriteError::Kind;
using PKind = PrefixDecodeError::Kind;

SpriteError envelope_error(EKind kind, std::size_t value = 0) {
    SpriteError e;
    e.kind = kind;
    e.value = value;
    return e;
}
SpriteError envelope_truncated(Truncated t) {
    SpriteError e;
    e.kind = EKind::Truncated;
    e.truncated = t;
    return e;
}

PrefixDecodeError prefix_error(PKind kind, std::size_t value = 0) {
    PrefixDecodeError e;
    e.kind = kind;
    e.value = value;
    return e;
}

}  // namespace

std::uint16_t profile_marker(SpriteProfile p) {
    return profile_is_packed(p) ? kPackedSpriteMarker : kUnpackedSpriteMarker;
}

std::uint16_t profile_palette_entries(SpriteProfile p) {
    switch (p) {
        case SpriteProfile::Packed80:
        case SpriteProfile::ThemeUnpacked80: return 80;
        case SpriteProfile::Packed16: return 16;
        case SpriteProfile::ThemePacked32:
        case SpriteProfile::ThemeUnpacked32: return 32;
    }
    return 0;
}

bool profile_is_packed(SpriteProfile p) {
    return p == SpriteProfile::Packed80 || p == SpriteProfile::Packed16 || p == SpriteProfile::ThemePacked32;
}

std::string debug_form(SpriteProfile p) {
    static constexpr std::array<const char*, 5> names = {"Packed80", "Packed16", "ThemePacked32", "ThemeUnpacked80",
                                                         "ThemeUnpacked32"};
    static_assert(names.size() == static_cast<std::size_t>(SpriteProfile::ThemeUnpacked32) + 1, "one name per profile");
    return names[static_cast<std::size_t>(p)];
}

std::string debug_form(const SpriteError& error) {
    static constexpr std::array<const char*, 9> names = {
        "Truncated",
        "WrongSignature",
        "InvalidDeclaredLength",
        "RecordTooLarge",
        "UnterminatedOrExcessiveName",
        "UnsupportedMarker",
        "UnsupportedPaletteCount",
        "EmptyOpaqueTail",
        "TrailingBytes",
    };
    static_assert(names.size() == static_cast<std::size_t>(SpriteError::Kind::TrailingBytes) + 1, "one name per kind");
    const char* name = names[static_cast<std::size_t>(error.kind)];
    switch (error.kind) {
        case EKind::Truncated: return base::DebugForm::tuple(name).value(debug_form(error.truncated)).finish();
        case EKind::InvalidDeclaredLength:
        case EKind::RecordTooLarge:
        case EKind::UnsupportedMarker:
        case EKind::UnsupportedPaletteCount:
        case EKind::TrailingBytes: return base::DebugForm::tuple(name).value(error.value).finish();
        default: return name;
    }
}

std::string SpriteError::to_string() const { return "invalid or unsupported SPR envelope: " + debug_form(*this); }

std::expected<std::pair<SpriteEnvelope, Bytes>, SpriteError> SpriteEnvelope::parse_prefix_with_profile(
    Bytes bytes, SpriteProfile profile) {
    const std::size_t n = bytes.size();
    if (n < 4) return std::unexpected(envelope_truncated({0, 4, n}));
    if (std::memcmp(bytes.data(), kSignature, 4) != 0) return std::unexpected(envelope_error(EKind::WrongSignature));
    if (n < 8) return std::unexpected(envelope_truncated({4, 4, n - 4}));
    const std::uint32_t record_length = base::load_u32le(bytes.data() + 4);
    if (record_length > kSpriteRecordMaxBytes)
        return std::unexpected(envelope_error(EKind::RecordTooLarge, record_length));
    if (record_length < kSpriteRecordMinBytes)
        return std::unexpected(envelope_error(EKind::InvalidDeclaredLength, record_length));
    if (n < record_length) return std::unexpected(envelope_truncated({8, record_length - 8, n - 8}));

    const Bytes record = bytes.first(record_length);
    Reader r(record);
    (void)r.take(8);
    const auto name_length = name_terminator(record, kSpriteNameMaxBytes);
    if (!name_length) return std::unexpected(envelope_error(EKind::UnterminatedOrExcessiveName));
    SpriteEnvelope out;
    out.record_length = record_length;
    out.name = *r.take(*name_length);
    (void)r.take(1);

    auto marker = r.u16_le();
    if (!marker) return std::unexpected(envelope_truncated(marker.error()));
    if (*marker != profile_marker(profile)) return std::unexpected(envelope_error(EKind::UnsupportedMarker, *marker));
    auto count = r.u16_le();
    if (!count) return std::unexpected(envelope_truncated(count.error()));
    if (*count != profile_palette_entries(profile))
        return std::unexpected(envelope_error(EKind::UnsupportedPaletteCount, *count));
    auto palette = r.take(3u * *count);
    if (!palette) return std::unexpected(envelope_truncated(palette.error()));
    if (r.at_end()) return std::unexpected(envelope_error(EKind::EmptyOpaqueTail));

    out.marker = *marker;
    out.palette_count = *count;
    out.palette = *palette;
    out.body_offset = r.position();
    out.body = r.rest();
    return std::pair{out, bytes.subspan(record_length)};
}

std::expected<SpriteEnvelope, SpriteError> SpriteEnvelope::parse_with_profile(Bytes bytes, SpriteProfile profile) {
    if (bytes.size() > kSpriteRecordMaxBytes)
        return std::unexpected(envelope_error(EKind::RecordTooLarge, bytes.size()));
    auto parsed = parse_prefix_with_profile(bytes, profile);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->second.empty()) return std::unexpected(envelope_error(EKind::TrailingBytes, parsed->second.size()));
    return parsed->first;
}

std::expected<SpriteEnvelope, SpriteError> SpriteEnvelope::parse(Bytes bytes) {
    return parse_with_profile(bytes, SpriteProfile::Packed80);
}

std::string debug_form(const PrefixDecodeError& error) {
    switch (error.kind) {
        case PKind::CompressedLimitExceeded: return "CompressedLimitExceeded";
        case PKind::DecodedLimitExceeded:
            return base::DebugForm::tuple("DecodedLimitExceeded").value(error.value).finish();
        case PKind::MissingTerminator: return "MissingTerminator";
        case PKind::TruncatedCommand: return base::DebugForm::tuple("TruncatedCommand").value(error.value).finish();
        case PKind::InvalidBackReference:
            return base::DebugForm::record("InvalidBackReference")
                .field("offset", error.offset)
                .field("distance", error.distance)
                .field("produced", error.produced)
                .finish();
        case PKind::OutputOverrun:
            return base::DebugForm::record("OutputOverrun")
                .field("offset", error.offset)
                .field("expected", error.expected)
                .field("attempted", error.attempted)
                .finish();
        case PKind::OutputLengthMismatch:
            return base::DebugForm::record("OutputLengthMismatch")
                .field("expected", error.expected)
                .field("actual", error.actual)
                .finish();
        case PKind::TrailingBytes: return base::DebugForm::tuple("TrailingBytes").value(error.value).finish();
        case PKind::ArithmeticOverflow: return "ArithmeticOverflow";
        case PKind::AllocationFailed: return "AllocationFailed";
    }
    return {};
}

namespace {

// One decoded command of the stream.
struct Command {
    std::size_t length = 0;    // input bytes the command occupies
    std::size_t produces = 0;  // output bytes; 0 for the terminator
    std::size_t distance = 0;  // 0 for a literal
    bool terminator = false;
};

// Copies 2..16 bytes between ranges that do not overlap, as two fixed-size
// moves that may cover the middle twice: most copies of a stream are this
// short, and a library call per copy would cost more than the copy.
inline void copy_short(std::uint8_t* w, const std::uint8_t* src, std::size_t length) {
    if (length >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, src, 8);
        std::memcpy(&tail, src + length - 8, 8);
        std::memcpy(w, &head, 8);
        std::memcpy(w + length - 8, &tail, 8);
    } else if (length >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, src, 4);
        std::memcpy(&tail, src + length - 4, 4);
        std::memcpy(w, &head, 4);
        std::memcpy(w + length - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < length; ++i) w[i] = src[i];
    }
}

// Repeats the `length` bytes that start `distance` bytes back, where the two
// ranges may overlap. Apart ranges are copied in blocks. Overlapping ones
// repeat the `distance` bytes before `w`: each block is read at its place in
// that period, from bytes written before this copy began or in its first
// block, never from the blocks just stored, which would keep the processor
// waiting for those stores.
template <std::size_t Block>
inline void copy_blocks(std::uint8_t* w, const std::uint8_t* src, std::size_t distance, std::size_t length,
                        std::size_t& done) {
    std::uint8_t block[Block];
    if (distance >= length) {
        for (; done + Block <= length; done += Block) {
            std::memcpy(block, src + done, Block);
            std::memcpy(w + done, block, Block);
        }
        return;
    }
    std::size_t at = 0;  // the next byte's place in the period
    for (; done + Block <= length; done += Block) {
        std::memcpy(block, src + at, Block);
        std::memcpy(w + done, block, Block);
        at += Block;
        if (at >= distance) at -= distance;
    }
}

// Repeats the `length` bytes that start `distance` bytes back. `room` is the
// space from `w` to the end of the output; where 15 bytes more than the copy
// fit, the copy moves whole 8- or 16-byte pieces, and may store up to 15
// bytes past its end into bytes that later commands write.
//
// Most copies read bytes that the last few commands stored, still queued on
// their way to the cache, and a load that only partly covers a queued store
// waits until the store reaches the cache. So the pieces read little beyond
// what the copy needs, and never a block this copy has just stored:
// - apart ranges read one piece of 8 bytes, two that may overlap, or 8-byte
//   pieces of which the last ends where the copy's source ends (faster here
//   than 16-byte blocks, which cover two earlier stores more often);
// - an overlapping copy repeats its period of `distance` bytes before `w`:
//   each period is moved in blocks from its start, and the period's last
//   `distance` mod 16 bytes as the block that ends at `w`, stored so that it
//   ends where the period does. That block also covers the period's bytes
//   just before, which it rewrites with the same values;
// - a run of one byte stores whole blocks of it.
[[gnu::always_inline]] inline void copy_match(std::uint8_t* w, const std::uint8_t* src, std::size_t distance,
                                              std::size_t length, std::size_t room) {
    using Lanes = std::uint8_t __attribute__((vector_size(16)));
    if (length + 15 <= room) {
        Lanes block;
        if (distance >= 16 && distance >= length) {
            if (length <= 8) {
                std::uint64_t word;
                std::memcpy(&word, src, 8);
                std::memcpy(w, &word, 8);
                return;
            }
            if (length <= 16) {
                std::uint64_t head, tail;
                std::memcpy(&head, src, 8);
                std::memcpy(&tail, src + length - 8, 8);
                std::memcpy(w, &head, 8);
                std::memcpy(w + length - 8, &tail, 8);
                return;
            }
            std::uint64_t word;
            for (std::size_t done = 0; done + 8 < length; done += 8) {
                std::memcpy(&word, src + done, 8);
                std::memcpy(w + done, &word, 8);
            }
            std::memcpy(&word, src + length - 8, 8);
            std::memcpy(w + length - 8, &word, 8);
            return;
        }
        if (distance >= 16) {
            std::size_t done = 0;  // a multiple of `distance` at the top of the loop
            for (;;) {
                std::size_t at = 0;
                for (; at + 16 <= distance; at += 16, done += 16) {
                    if (done >= length) return;
                    std::memcpy(&block, src + at, 16);
                    std::memcpy(w + done, &block, 16);
                }
                if (done >= length) return;
                const std::size_t rest = distance - at;
                if (rest != 0) {
                    std::memcpy(&block, w - 16, 16);
                    std::memcpy(w + done + rest - 16, &block, 16);
                    done += rest;
                }
            }
        }
        if (distance == 1) {
            block = Lanes{} + *src;
            for (std::size_t done = 0; done < length; done += 16) std::memcpy(w + done, &block, 16);
            return;
        }
    }
    if (distance >= length && length <= 16) return copy_short(w, src, length);
    if (distance == 1) {
        std::memset(w, *src, length);
        return;
    }
    std::size_t done = 0;
    if (distance >= 16) {
        copy_blocks<16>(w, src, distance, length, done);
        if (done < length && distance >= length) {
            // Apart ranges: the last block may cover bytes copied already.
            std::uint8_t block[16];
            std::memcpy(block, src + length - 16, 16);
            std::memcpy(w + length - 16, block, 16);
            return;
        }
    } else if (distance >= 8) {
        copy_blocks<8>(w, src, distance, length, done);
    }
    for (; done < length; ++done) w[done] = src[done];
}

// How a walk over the stream treats the output.
enum class Output { None, Stored, Mapped };

// Walks and checks the stream and returns the position just after the
// terminator. Unless `Into` is None, each command is written to `out` once it
// has been checked (so nothing is written past `expected` bytes or read
// before the output), each literal through `lut` when mapped: a copy repeats
// bytes written already, so the whole output comes out mapped. Only a
// literal has distance 0 (a long copy's would be the terminator), so every
// byte read was written before and the output needs no clearing.
// `highest_literal` receives the largest literal byte (0 for none).
template <Output Into>
[[nodiscard]] std::expected<std::size_t, PrefixDecodeError> walk_stream(Bytes in, std::size_t expected,
                                                                        std::uint8_t* out, const std::uint8_t* lut,
                                                                        std::uint8_t& highest_literal) {
    highest_literal = 0;
    const std::size_t n = in.size();
    std::size_t pos = 0;
    std::size_t produced = 0;
    // Far enough from the end of the input, of the stream limit and of the
    // output, a command can fail no check but that of its distance: there
    // the commands are decoded by a loop that tests that alone and leaves
    // everything else, the terminator included, to the full steps below.
    constexpr std::size_t kLongestCopy = 273;
    constexpr std::size_t kFastRoom = kLongestCopy + 15;  // the longest copy and its last block
    const std::size_t fast_end = std::min(n, kOstrelCompressedMaxBytes - 4);
    for (;;) {
        if constexpr (Into != Output::None) {
            std::uint8_t highest = highest_literal;
            if (fast_end >= 4 && expected >= kFastRoom) {
                const std::uint8_t* ip = in.data() + pos;
                const std::uint8_t* const ip_end = in.data() + fast_end - 3;  // 4 bytes readable before it
                std::uint8_t* op = out + produced;
                std::uint8_t* const op_end = out + expected - kFastRoom;  // kFastRoom bytes of room up to it
                for (;;) {
                    // A command reads at most 3 bytes and writes at most 273,
                    // so the ends are tested once for as many commands as
                    // cannot reach them.
                    std::size_t safe = 0;
                    if (ip < ip_end && op <= op_end)
                        safe = std::min(static_cast<std::size_t>(ip_end - ip - 1) / 3,
                                        static_cast<std::size_t>(op_end - op) / kLongestCopy) +
                               1;
                    if (safe == 0) break;
                    bool stopped = false;
                    for (; safe != 0; --safe) {
                        const std::uint32_t word = base::load_u32le(ip);
                        const std::uint8_t b = static_cast<std::uint8_t>(word);
                        if (b < 0x80) {
                            highest = b > highest ? b : highest;
                            *op++ = Into == Output::Mapped ? lut[b] : b;
                            ++ip;
                            continue;
                        }
                        const std::size_t high = static_cast<std::size_t>(b & 7) * 256 + ((word >> 8) & 0xFF);
                        std::size_t distance = 0, length = 0;
                        if ((b & 0x78) == 0) {
                            if ((word & 0xFFFF) == 0x0080) {
                                stopped = true;
                                break;
                            }
                            distance = high;
                            length = ((word >> 16) & 0xFF) + 18;
                            if (distance > static_cast<std::size_t>(op - out)) {
                                stopped = true;
                                break;
                            }
                            ip += 3;
                        } else {
                            distance = high + 1;
                            length = static_cast<std::size_t>((b >> 3) & 0x0F) + 2;
                            if (distance > static_cast<std::size_t>(op - out)) {
                                stopped = true;
                                break;
                            }
                            ip += 2;
                        }
                        copy_match(op, op - distance, distance, length, kFastRoom);
                        op += length;
                    }
                    if (stopped) break;
                }
                pos = static_cast<std::size_t>(ip - in.data());
                produced = static_cast<std::size_t>(op - out);
            }
            highest_literal = highest;
        }
        const std::uint8_t b = in[pos];
        if (b < 0x80) {
            // A run of literals that can fail no check: each has room in the
            // output and is followed by more input, inside the stream limit.
            // The last literal of a run, or one that would fail, takes the
            // general path below so that its error is the same.
            const std::size_t safe = std::min({expected - produced, n - 1 - pos, kOstrelCompressedMaxBytes - 1 - pos});
            std::size_t run = 0;
            std::uint8_t highest = highest_literal;
            while (run < safe) {
                const std::uint8_t literal = in[pos + run];
                if (literal >= 0x80) break;
                highest = literal > highest ? literal : highest;
                if constexpr (Into == Output::Mapped) out[produced + run] = lut[literal];
                if constexpr (Into == Output::Stored) out[produced + run] = literal;
                ++run;
            }
            highest_literal = highest;
            pos += run;
            produced += run;
            if (run != 0) continue;
        }
        Command c;
        if (b < 0x80) {
            c = {1, 1, 0, false};
            highest_literal = b > highest_literal ? b : highest_literal;
        } else if ((b & 0x78) == 0) {
            // 0x80..0x87: the terminator (0x80 0x00) or a three-byte long copy.
            if (b == 0x80 && pos + 1 < n && in[pos + 1] == 0) {
                if (pos >= kOstrelCompressedMaxBytes - 1)
                    return std::unexpected(prefix_error(PKind::CompressedLimitExceeded));
                c.length = 2;
                c.terminator = true;
            } else {
                if (b == 0x80 && pos + 1 >= n) {
                    // 0x80 alone cannot tell a terminator from a long copy;
                    // either would be cut short unless it is out of bounds anyway.
                    if (pos >= kOstrelCompressedMaxBytes - 1)
                        return std::unexpected(prefix_error(PKind::CompressedLimitExceeded));
                    return std::unexpected(prefix_error(PKind::TruncatedCommand, pos + 1));
                }
                if (pos >= kOstrelCompressedMaxBytes - 2)
                    return std::unexpected(prefix_error(PKind::CompressedLimitExceeded));
                if (pos + 1 >= n) return std::unexpected(prefix_error(PKind::TruncatedCommand, pos + 1));
                if (pos + 2 >= n) return std::unexpected(prefix_error(PKind::TruncatedCommand, pos + 2));
                c.length = 3;
                c.distance = static_cast<std::size_t>(b & 7) * 256 + in[pos + 1];
                c.produces = static_cast<std::size_t>(in[pos + 2]) + 18;
            }
        } else {
            if (pos >= kOstrelCompressedMaxBytes - 1)
                return std::unexpected(prefix_error(PKind::CompressedLimitExceeded));
            if (pos + 1 >= n) return std::unexpected(prefix_error(PKind::TruncatedCommand, pos + 1));
            c.length = 2;
            c.produces = static_cast<std::size_t>((b >> 3) & 0x0F) + 2;
            c.distance = static_cast<std::size_t>(b & 7) * 256 + in[pos + 1] + 1;
        }

        if (c.terminator) {
            if (produced != expected) {
                PrefixDecodeError e = prefix_error(PKind::OutputLengthMismatch);
                e.expected = expected;
                e.actual = produced;
                return std::unexpected(e);
            }
            return pos + 2;
        }

        std::size_t attempted = 0;
        if (__builtin_add_overflow(produced, c.produces, &attempted))
            return std::unexpected(prefix_error(PKind::ArithmeticOverflow));
        if (attempted > expected) {
            PrefixDecodeError e = prefix_error(PKind::OutputOverrun);
            e.offset = pos;
            e.expected = expected;
            e.attempted = attempted;
            return std::unexpected(e);
        }
        if (c.distance > produced) {
            PrefixDecodeError e = prefix_error(PKind::InvalidBackReference);
            e.offset = pos;
            e.distance = c.distance;
            e.produced = produced;
            return std::unexpected(e);
        }
        if constexpr (Into != Output::None) {
            std::uint8_t* w = out + produced;
            if (c.distance == 0)
                *w = Into == Output::Mapped ? lut[b] : b;
            else
                copy_match(w, w - c.distance, c.distance, c.produces, expected - produced);
        }
        produced = attempted;
        pos += c.length;
        if (pos == n) return std::unexpected(prefix_error(PKind::MissingTerminator));
        if (pos >= kOstrelCompressedMaxBytes) return std::unexpected(prefix_error(PKind::CompressedLimitExceeded));
    }
}

}  // namespace

namespace detail {

std::expected<PrefixExpansion, PrefixDecodeError> expand_ostrel_prefix(Bytes compressed, std::size_t expected_length,
                                                                       std::uint8_t* out,
                                                                       const std::uint8_t (*lut)[256],
                                                                       std::uint8_t highest_mapped) {
    if (expected_length > kOstrelDecodedMaxBytes)
        return std::unexpected(prefix_error(PKind::DecodedLimitExceeded, expected_length));
    if (compressed.empty()) return std::unexpected(prefix_error(PKind::MissingTerminator));
    PrefixExpansion result;
    if (out == nullptr) {
        // A stream that is wrong says so before the allocation does.
        auto checked = walk_stream<Output::None>(compressed, expected_length, nullptr, nullptr, result.highest_stored);
        if (!checked) return std::unexpected(checked.error());
        return std::unexpected(prefix_error(PKind::AllocationFailed));
    }
    auto end = lut != nullptr
                   ? walk_stream<Output::Mapped>(compressed, expected_length, out, *lut, result.highest_stored)
                   : walk_stream<Output::Stored>(compressed, expected_length, out, nullptr, result.highest_stored);
    if (!end) return std::unexpected(end.error());
    result.mapped = lut != nullptr;
    if (result.mapped && result.highest_stored > highest_mapped) {
        // A literal without a slot: the stored bytes, for the caller to find it.
        end = walk_stream<Output::Stored>(compressed, expected_length, out, nullptr, result.highest_stored);
        result.mapped = false;
    }
    result.rest = compressed.subspan(*end);
    return result;
}

}  // namespace detail

[[nodiscard]] std::expected<PrefixDecoded, PrefixDecodeError> decode_ostrel_prefix(Bytes compressed,
                                                                                   std::size_t expected_length) {
    PrefixDecoded out;
    std::uint8_t* target = nullptr;
    std::uint8_t none = 0;  // where an empty output points
    if (expected_length <= kOstrelDecodedMaxBytes) {
        try {
            out.bytes.resize(expected_length);
            target = expected_length == 0 ? &none : out.bytes.data();
        } catch (const std::bad_alloc&) {}
    }
    auto expanded = detail::expand_ostrel_prefix(compressed, expected_length, target, nullptr, 0);
    if (!expanded) return std::unexpected(expanded.error());
    out.rest = expanded->rest;
    return out;
}

}  // namespace kx::formats
