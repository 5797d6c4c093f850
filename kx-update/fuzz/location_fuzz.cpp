// The release site's redirect: any "location" value and any version text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/update/releases.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The location is read only after the header check accepts it; the result is dropped, as only
    // crashes matter here.
    if (kx::update::plain_header_value(text)) (void)kx::update::tagged_version(text);
    if (const auto v = kx::update::Version::parse(text)) {
        // Compares versions, not texts; a failed second parse also fails the check.
        KX_CHECK(kx::update::Version::parse(v->to_string()) == v, "a version reads back from its text");
    }
    return 0;
}
