/*
 * Turns pixel frames into sprite specs and sprite specs into little-endian file bytes.
 * packed_sprite collects frames into groups and runs each through ostrel_compress, while
 * unpacked_sprite joins the raw pixels in the blob tail. write_sprite_layout then writes the
 * header, palette, tables and blob in file order and notes where the sections begin; write_sprite
 * returns just the bytes. The writer does not compare the spec's fields with each other, so a
 * hand-made spec can describe a sprite whose parts disagree.
 */
#include "kx/testkit/sprite.hpp"

#include <algorithm>
#include <stdexcept>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

SpriteBytes write_sprite_layout(const SpriteSpec& spec) {
    SpriteBytes s;
    std::vector<std::uint8_t>& out = s.bytes;
    out.clear();
    out.reserve(256 + spec.name.size() + spec.palette.size() + 3u * spec.palette_count +
                12 * (spec.groups.size() + spec.frames.size()) + spec.blob_tail.size());
    for (char ch : {'S', 'P', 'R'}) out.push_back(static_cast<std::uint8_t>(ch));
    out.push_back(0x1A);
    base::put_u32le(out, 0);  // record length, patched below
    out.insert(out.end(), spec.name.begin(), spec.name.end());
    out.push_back(0);
    base::put_u16le(out, spec.marker);
    base::put_u16le(out, spec.palette_count);
    // Without a palette, 3 bytes per colour are made up as multiples of 7 cut to a byte, so index
    // 37 gives 259 - 256 = 3. A given palette is written whole, even if its size does not match
    // the count.
    if (spec.palette.empty()) {
        for (std::size_t i = 0; i < 3u * spec.palette_count; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
    } else {
        base::put_bytes(out, spec.palette);
    }
    s.body_offset = out.size();
    if (spec.packed) {
        base::put_u16le(out, static_cast<std::uint16_t>(spec.groups.size()));
        s.group_table_offset = out.size();
        // Stream positions count from the start of the blob: streams of 10 and 20 bytes get 0 and
        // 10. This holds because the streams are later written first in the blob and in the same
        // order.
        std::uint32_t source = 0;
        for (const auto& g : spec.groups) {
            base::put_u32le(out, source);
            base::put_u32le(out, g.cache_word);
            base::put_u32le(out, g.decoded_size);
            source += static_cast<std::uint32_t>(g.stream.size());
        }
    }
    s.sprite_header_offset = out.size();
    base::put_u32le(out, spec.header_word);
    base::put_u16le(out, spec.flags);
    base::put_u16le(out, spec.box_width);
    base::put_u16le(out, spec.box_height);
    base::put_u16le(out, static_cast<std::uint16_t>(spec.frames.size()));
    s.frame_table_offset = out.size();
    for (const auto& f : spec.frames) {
        base::put_u32le(out, f.location);
        base::put_u16le(out, static_cast<std::uint16_t>(f.left));
        base::put_u16le(out, static_cast<std::uint16_t>(f.top));
        base::put_u16le(out, static_cast<std::uint16_t>(f.right));
        base::put_u16le(out, static_cast<std::uint16_t>(f.bottom));
    }
    s.blob_offset = out.size();
    if (spec.packed)
        for (const auto& g : spec.groups) base::put_bytes(out, g.stream);
    base::put_bytes(out, spec.blob_tail);
    // The length covers the whole record, including the four tag bytes and this field, so it is
    // known only once the blob is written.
    base::store_u32le(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    return s;
}

std::vector<std::uint8_t> write_sprite(const SpriteSpec& spec) { return write_sprite_layout(spec).bytes; }

namespace {

// The short form takes two bytes, with length - 2 in four bits and distance - 1 in eleven: length
// 5 at distance 300 gives 99 2B. The long form leaves those four bits zero and adds a length byte:
// length 20 at distance 300 gives 81 2C 02. Lengths must be 3 to 273 and distances 1 to 2048, and
// a length of 18 or more needs a distance of at most 2047.
void emit_copy(std::vector<std::uint8_t>& out, std::size_t distance, std::size_t length) {
    if (length >= 18 && distance <= 2047) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (distance >> 8)));
        out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
        out.push_back(static_cast<std::uint8_t>(length - 18));
    } else {
        const std::size_t d = distance - 1;
        out.push_back(static_cast<std::uint8_t>(0x80 | ((length - 2) << 3) | (d >> 8)));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
    }
}

}  // namespace

// Greedy compressor: at each position it takes the longest earlier match it finds, or else writes
// a literal. A set top bit marks a copy, so literals must be below 0x80.
std::vector<std::uint8_t> ostrel_compress(std::span<const std::uint8_t> data) {
    constexpr std::size_t kWindow = 2048;
    constexpr std::size_t kMaxLong = 273;
    constexpr std::size_t kHashSize = 1 << 14;
    constexpr int kChain = 32;
    std::vector<std::uint8_t> out;
    // head holds the newest position for each hash and prev links each position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<std::int64_t> head(kHashSize, -1);
    std::vector<std::int64_t> prev(data.size(), -1);
    // Reads three bytes, so callers first check that i + 2 is inside the data.
    auto hash = [&](std::size_t i) {
        return ((data[i] * 2654435761u) ^ (data[i + 1] * 40503u) ^ (data[i + 2] * 97u)) & (kHashSize - 1);
    };
    auto insert = [&](std::size_t i) {
        if (i + 2 >= data.size()) return;
        const std::size_t h = hash(i);
        prev[i] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t best_len = 0, best_dist = 0;
        if (i + 2 < data.size()) {
            std::int64_t c = head[hash(i)];
            // Chains run from newest to oldest, so distances only grow and the first one beyond
            // the window ends the search. The count of 32 bounds the time spent on repetitive
            // data.
            for (int n = 0; n < kChain && c >= 0; ++n, c = prev[static_cast<std::size_t>(c)]) {
                const std::size_t cand = static_cast<std::size_t>(c);
                const std::size_t dist = i - cand;
                if (dist > kWindow) break;
                // A match may run past position i into the bytes it is producing, so a decoder has
                // to copy byte by byte from front to back.
                const std::size_t limit = std::min(kMaxLong, data.size() - i);
                std::size_t len = 0;
                while (len < limit && data[cand + len] == data[i + len]) ++len;
                // A long copy cannot reach the full window.
                if (len >= 18 && dist == kWindow) len = 17;
                // The strict comparison keeps the nearest candidate when lengths are equal.
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                }
            }
        }
        // Also try a run of the previous byte (distance 1), which the hash
        // chain finds only after the run has started.
        if (i > 0) {
            const std::size_t limit = std::min(kMaxLong, data.size() - i);
            std::size_t len = 0;
            while (len < limit && data[i + len] == data[i - 1]) ++len;
            if (len > best_len) {
                best_len = len;
                best_dist = 1;
            }
        }
        // Three is the shortest copy: a length of 2 would put zero in the length bits, which marks
        // the long form.
        if (best_len >= 3) {
            emit_copy(out, best_dist, best_len);
            // Positions inside the copy are indexed too, so later matches can begin there.
            for (std::size_t k = 0; k < best_len; ++k) insert(i + k);
            i += best_len;
        } else {
            // A high byte is rejected at its first occurrence, since there is no earlier one to
            // copy from.
            if (data[i] >= 0x80) throw std::invalid_argument("byte 0x80 or above cannot be a literal");
            out.push_back(data[i]);
            insert(i);
            ++i;
        }
    }
    // The end marker reads as a long copy at distance 0, which emit_copy cannot produce because
    // distances start at 1.
    out.push_back(0x80);
    out.push_back(0x00);
    return out;
}

// Gives a valid stream without copies, ended by the same marker, for data whose bytes are all
// below 0x80.
std::vector<std::uint8_t> ostrel_literals(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(data.begin(), data.end());
    for (auto b : out)
        if (b >= 0x80) throw std::invalid_argument("byte 0x80 or above cannot be a literal");
    out.push_back(0x80);
    out.push_back(0x00);
    return out;
}

SpriteSpec packed_sprite(std::span<const SpriteFramePixels> frames, std::size_t frames_per_group,
                         std::uint16_t palette_count) {
    SpriteSpec spec;
    spec.marker = kPackedMarker;
    spec.palette_count = palette_count;
    spec.packed = true;
    std::vector<std::uint8_t> group;
    // An empty group is not stored, so frames without pixels never produce a group of their own.
    auto flush = [&] {
        if (group.empty()) return;
        spec.groups.push_back({ostrel_compress(group), static_cast<std::uint32_t>(group.size()), 0});
        group.clear();
    };
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // A group size of 0 puts the frames into a single group. With 2 per group, five frames are
        // split before frames 2 and 4.
        if (k > 0 && frames_per_group > 0 && k % frames_per_group == 0) flush();
        const auto& f = frames[k];
        // The open group is not in the list yet, so the list's size is the index it will get when
        // flushed.
        const std::uint32_t g = static_cast<std::uint32_t>(spec.groups.size());
        // The top 8 bits hold the group and the low 24 the offset in its decoded bytes: offset
        // 0x300 in group 2 is 0x02000300. This limits a sprite to 256 groups and offsets to below
        // 16 MiB.
        spec.frames.push_back({(g << 24) | static_cast<std::uint32_t>(group.size()), f.left, f.top, f.right, f.bottom});
        group.insert(group.end(), f.pixels.begin(), f.pixels.end());
    }
    flush();
    return spec;
}

SpriteSpec unpacked_sprite(std::span<const SpriteFramePixels> frames, std::uint16_t palette_count) {
    SpriteSpec spec;
    spec.marker = kUnpackedMarker;
    spec.palette_count = palette_count;
    spec.packed = false;
    for (const auto& f : frames) {
        // Here the location is a plain offset into the blob, taken before the frame's pixels are
        // appended.
        spec.frames.push_back({static_cast<std::uint32_t>(spec.blob_tail.size()), f.left, f.top, f.right, f.bottom});
        spec.blob_tail.insert(spec.blob_tail.end(), f.pixels.begin(), f.pixels.end());
    }
    return spec;
}

}  // namespace kx::testkit
