// The release archive reader over any bytes: a refusal or a list whose names
// are safe and whose sizes stay within the limits.
#include "kx/update/archive.hpp"

#include <cstddef>
#include <cstdint>

#include "kx/base/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries = kx::update::archive::read({data, size});
    if (!entries) return 0;
    KX_CHECK(entries->size() <= kx::update::archive::kMaxEntries, "the entry limit holds");
    std::uint64_t total = 0;
    for (const auto& e : *entries) {
        KX_CHECK(kx::update::archive::check_path(e.name).has_value(), "only safe names are listed");
        KX_CHECK((e.mode & ~0777u) == 0, "modes are permission bits");
        total += e.data.size();
    }
    KX_CHECK(total <= kx::update::archive::kMaxTotalBytes, "the size limit holds");
    return 0;
}
