// The saved terrain record of the terrain-record target, put together from a
// small input. A record is at least 167 KB, nearly all of it the landscape
// and the 1920 × 696 drawing, so that target takes only the fields around
// them from its input: one byte picks the landscape (none, or the first
// 4 KiB of the fixture's), one the drawing (its full size, or a byte short),
// two give the length of the head (magic, version, settings, theme and water
// names) and the rest is the tail (the code section and the generation
// preference). The record is sealed with its checksum. Every field is read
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
    return out;
}

// The input that gives `record`'s fields around the landscape picked, from a
// whole record whose head is `head` bytes long; none when it is not one.
inline std::optional<std::vector<std::uint8_t>> cut(std::span<const std::uint8_t> record, std::size_t head,
                                                    LandscapePick landscape) {
    const auto u32_at = [&](std::size_t at) -> std::optional<std::size_t> {
        if (at + 4 > record.size()) return std::nullopt;
        return std::size_t{record[at]} | std::size_t{record[at + 1]} << 8 | std::size_t{record[at + 2]} << 16 |
               std::size_t{record[at + 3]} << 24;
    };
    const auto landscape_bytes = u32_at(head);
    if (!landscape_bytes) return std::nullopt;
    const auto drawing_bytes = u32_at(head + 4 + *landscape_bytes);
    if (!drawing_bytes || head > 0xFFFF) return std::nullopt;
    const std::size_t tail = head + 8 + *landscape_bytes + *drawing_bytes;
    if (tail + 32 > record.size()) return std::nullopt;
    const std::uint8_t pick = landscape == LandscapePick::Cut ? 1 : 0;
    std::vector<std::uint8_t> out{pick, 0, static_cast<std::uint8_t>(head & 0xFF),
                                  static_cast<std::uint8_t>(head >> 8)};
    out.insert(out.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(head));
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(tail), record.end() - 32);
    return out;
}

}  // namespace kx::client::terrain_editor::fuzz_record
