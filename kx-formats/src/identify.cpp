// File-kind identification by signature. The order of the tests matters: a
// weapon scheme carries its signature at offset 16 and may start with bytes
// that look like another kind's magic.
#include "kx/formats/identify.hpp"

#include <algorithm>
#include <array>

namespace kx::formats {

std::string_view to_string(FileKind kind) {
    static constexpr std::array<std::string_view, 10> kNames = {"Dir",  "Sprite",  "Image",   "Landscape", "Game",
                                                                "Stat", "Options", "Weapons", "Gzip",      "Unknown"};
    static_assert(kNames.size() == static_cast<std::size_t>(FileKind::Unknown) + 1, "one name per file kind");
    return kNames[static_cast<std::size_t>(kind)];
}

namespace {
bool has_at(Bytes bytes, std::size_t offset, std::string_view sig) {
    if (bytes.size() < offset + sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}
}  // namespace

FileKind identify(Bytes bytes) {
    if (has_at(bytes, 16, "WEPFILE")) return FileKind::Weapons;
    if (has_at(bytes, 0, "DIR\x1A")) return FileKind::Dir;
    if (has_at(bytes, 0, "SPR\x1A")) return FileKind::Sprite;
    if (has_at(bytes, 0, "IMG\x1A")) return FileKind::Image;
    if (has_at(bytes, 0, "LND\x1A")) return FileKind::Landscape;
    if (has_at(bytes, 0, "GAME")) return FileKind::Game;
    if (has_at(bytes, 0, "STAT")) return FileKind::Stat;
    if (has_at(bytes, 0, "OPTFILE")) return FileKind::Options;
    if (has_at(bytes, 0, "\x1F\x8B\x08")) return FileKind::Gzip;
    return FileKind::Unknown;
}

}  // namespace kx::formats
