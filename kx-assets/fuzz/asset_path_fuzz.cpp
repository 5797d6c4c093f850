// Fuzz target: asset paths as the folder listing and the original files name
// them. A parsed path parses again from its own text to the same path, stays
// inside the folder and within its bounds; a refused text is InvalidPath.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/assets/path.hpp"
#include "kx/base/check.hpp"

using namespace kx::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto path = AssetPath::parse(input);
    if (!path) {
        KX_CHECK(path.error().kind == AssetError::Kind::InvalidPath, "a refused path is an invalid path");
        KX_CHECK(!to_string(path.error()).empty(), "a refused path says why");
        return 0;
    }
    KX_CHECK(path->text().size() <= kAssetPathMaxBytes, "a path stays within its bound");
    KX_CHECK(path->text().find('\\') == std::string::npos, "a path is written with slashes");
    KX_CHECK(!path->text().starts_with('/') && path->text() != ".." && !path->text().starts_with("../") &&
                 path->text().find("/../") == std::string::npos && !path->text().ends_with("/.."),
             "a path stays inside the folder");
    auto again = AssetPath::parse(path->text());
    KX_CHECK(again && *again == *path, "a path parses again to itself");
    KX_CHECK(unicode_lower(path->key()) == path->key(), "a key is its own lower case");
    return 0;
}
