// The saved terrain records of the terrain-record and saved-terrain targets,
// put together from small inputs (the saved-terrain target's is described at
// compose_whole). A record is at least 167 KB, nearly all of it the landscape
// and the 1920 × 696 drawing, so the terrain-record target takes only the fields around
// them from its input: one byte picks the landscape (none, or the first
// 4 KiB of the fixture's), one the drawing (its full size, or a byte short),
// two give the length of the head (magic, version, settings, theme and water
// names) and the rest is the tail (the code section and the generation
// preference). The record is sealed with its checksum, or with a damaged
// one when the drawing byte's second bit is set. Every field is read
// before the landscape is parsed, so they are all reached; a complete
// landscape, whose parse costs a hundred times the rest, is left to the
// saved-terrain target. The seed program cuts its seeds out of whole records
// here too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"

#include "../tests/terrain_fixtures.hpp"

namespace kx::client::terrain_editor::fuzz_record {

enum class LandscapePick : std::uint8_t { None, Cut };

inline constexpr std::size_t kCutLandscapeBytes = 4096;
enum class DrawingPick : std::uint8_t { Full, Short };

// The fixture's landscape, made once.
inline const std::vector<std::uint8_t>& fixture_landscape() {
    static const SharedBytes bytes = testing::landscape_bytes();
    return *bytes;
}

inline LandscapePick landscape_pick(std::uint8_t b) { return (b & 1) != 0 ? LandscapePick::Cut : LandscapePick::None; }

inline bool damaged_checksum(std::span<const std::uint8_t> in) { return in.size() >= 2 && (in[1] & 2) != 0; }

inline std::optional<std::vector<std::uint8_t>> compose(std::span<const std::uint8_t> in) {
    if (in.size() < 4) return std::nullopt;
    const LandscapePick landscape = landscape_pick(in[0]);
    const DrawingPick drawing = (in[1] & 1) != 0 ? DrawingPick::Short : DrawingPick::Full;
    const std::size_t head = std::min<std::size_t>(in[2] | (std::size_t{in[3]} << 8), in.size() - 4);
    const auto rest = in.subspan(4);
    std::vector<std::uint8_t> out(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(head));
    const auto& fixture = fixture_landscape();
    const std::size_t landscape_bytes =
        landscape == LandscapePick::Cut ? std::min(kCutLandscapeBytes, fixture.size()) : 0;
    const std::size_t drawing_bytes = drawing == DrawingPick::Full ? kDrawingBytes : kDrawingBytes - 1;
    out.reserve(out.size() + 8 + landscape_bytes + drawing_bytes + (rest.size() - head) + 32);
    base::put_u32le(out, static_cast<std::uint32_t>(landscape_bytes));
    out.insert(out.end(), fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(landscape_bytes));
    base::put_u32le(out, static_cast<std::uint32_t>(drawing_bytes));
    out.resize(out.size() + drawing_bytes, 0x5A);
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(head), rest.end());
    base::put_bytes(out, base::Sha256::digest(out));
    if (damaged_checksum(in)) out[out.size() - 32] ^= 1;
    return out;
}

// The saved-terrain target's record, put together from a small input around
// the fixture's whole landscape: two bytes give the length of the head, four
// a place in the landscape and one the length of a patch laid over it there,
// one fills the drawing; then come the head, the patch and the tail. The
// record's body, without its checksum, is written into `out`, which a caller
// keeps from one input to the next so that the 1.8 MB are not mapped afresh
// each time.
inline constexpr std::size_t kWholeHeader = 8;

inline bool compose_whole(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    out.clear();
    if (in.size() < kWholeHeader) return false;
    const auto& fixture = fixture_landscape();
    const auto rest = in.subspan(kWholeHeader);
    const std::size_t head = std::min<std::size_t>(base::load_u16le(in.data()), rest.size());
    const std::size_t patch = std::min<std::size_t>(in[6], rest.size() - head);
    const std::size_t at = base::load_u32le(in.data() + 2) % fixture.size();
    out.reserve(rest.size() + 8 + fixture.size() + kDrawingBytes);
    out.insert(out.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(head));
    base::put_u32le(out, static_cast<std::uint32_t>(fixture.size()));
    const std::size_t landscape = out.size();
    out.insert(out.end(), fixture.begin(), fixture.end());
    const auto patch_bytes = rest.subspan(head, std::min(patch, fixture.size() - at));
    std::copy(patch_bytes.begin(), patch_bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(landscape + at));
    base::put_u32le(out, static_cast<std::uint32_t>(kDrawingBytes));
    out.resize(out.size() + kDrawingBytes, in[7]);
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(head + patch), rest.end());
    return true;
}

// The input that gives `record`'s fields around the landscape picked, from a
// whole record whose head is `head` bytes long; none when it is not one.
// Where the tail after the drawing starts in `record`, whose head is `head`
// bytes long and which ends `trailer` bytes after its tail; none when it is
// not such a record.
inline std::optional<std::size_t> tail_of(std::span<const std::uint8_t> record, std::size_t head,
                                          std::size_t trailer) {
    const auto u32_at = [&](std::size_t at) -> std::optional<std::size_t> {
        if (at + 4 > record.size()) return std::nullopt;
        return std::size_t{base::load_u32le(record.data() + at)};
    };
    const auto landscape_bytes = u32_at(head);
    if (!landscape_bytes) return std::nullopt;
    const auto drawing_bytes = u32_at(head + 4 + *landscape_bytes);
    if (!drawing_bytes || head > 0xFFFF) return std::nullopt;
    const std::size_t tail = head + 8 + *landscape_bytes + *drawing_bytes;
    if (tail + trailer > record.size()) return std::nullopt;
    return tail;
}

// The compose_whole input that gives the fields of `record` with no patch.
inline std::optional<std::vector<std::uint8_t>> cut_whole(std::span<const std::uint8_t> record, std::size_t head) {
    const auto tail = tail_of(record, head, 32);
    if (!tail) return std::nullopt;
    const auto body = record.first(record.size() - 32);
    std::vector<std::uint8_t> out;
    base::put_u16le(out, static_cast<std::uint16_t>(head));
    base::put_u32le(out, 0);
    base::put_u8(out, 0);
    base::put_u8(out, 0x5A);
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(head));
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(*tail), body.end());
    return out;
}

inline std::optional<std::vector<std::uint8_t>> cut(std::span<const std::uint8_t> record, std::size_t head,
                                                    LandscapePick landscape) {
    const auto found = tail_of(record, head, 32);
    if (!found) return std::nullopt;
    const std::size_t tail = *found;
    const std::uint8_t pick = landscape == LandscapePick::Cut ? 1 : 0;
    std::vector<std::uint8_t> out{pick, 0, static_cast<std::uint8_t>(head & 0xFF),
                                  static_cast<std::uint8_t>(head >> 8)};
    out.insert(out.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(head));
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(tail), record.end() - 32);
    return out;
}

}  // namespace kx::client::terrain_editor::fuzz_record
