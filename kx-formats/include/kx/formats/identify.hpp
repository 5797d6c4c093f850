// Tells the kind of an original file from its first bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "kx/formats/reader.hpp"

namespace kx::formats {

enum class FileKind : std::uint8_t {
    Dir,
    Sprite,
    Image,
    Landscape,
    Game,
    Stat,
    Options,
    Weapons,
    Gzip,
    Unknown,
};

// The variant's name ("Dir", "Weapons", ...).
std::string_view to_string(FileKind kind);

// The weapon-scheme signature at offset 16 is tested first, then the 4-byte
// magics, then "OPTFILE", then the gzip deflate header.
FileKind identify(Bytes bytes);

}  // namespace kx::formats
