// Fuzz target: the URI the desktop portal's file chooser replies with. A
// path comes only from a local "file://" URI, is absolute and never holds a
// NUL, which would cut it short where the system reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/ui/native/file_picker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view uri(reinterpret_cast<const char*>(data), size);
    const auto path = kx::ui::native::path_of_file_uri(uri);
    if (!path) return 0;
    KX_CHECK(path->starts_with('/'), "a picked path is absolute");
    KX_CHECK(path->find('\0') == std::string::npos, "a picked path holds no NUL");
    KX_CHECK(path->size() <= uri.size(), "decoding never lengthens the path");
    return 0;
}
