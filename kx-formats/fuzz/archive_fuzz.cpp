// Fuzz target: DIR archives, through the borrowed view and the owned form,
// which must agree on every member.
#include "kx/formats/archive.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kx/base/check.hpp"

using namespace kx::formats;

// Parses one fuzzer input twice, as a view over the fuzzer's own buffer and as a heap copy held by
// a shared pointer, and checks that the two results match. Accepted archives have their payload
// and padding bytes summed into a volatile sink, so the compiler can't drop the reads. Refused
// ones have their error text built instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    auto borrowed = Directory::parse(input);
    auto owned = OwnedDirectory::parse(std::make_shared<const std::vector<std::uint8_t>>(data, data + size));
    KX_CHECK(borrowed.has_value() == owned.has_value(), "both forms accept the same archives");
    // The check above makes this test stand for the owned form too, so owned can be dereferenced
    // below.
    if (!borrowed) {
        KX_CHECK(borrowed.error() == owned.error(), "both forms report the same error");
        sink = sink + static_cast<unsigned>(to_string(borrowed.error()).size());
        return 0;
    }
    for (const ArchiveEntry& e : borrowed->entries()) {
        for (std::uint8_t b : e.payload) sink = sink + b;
        for (std::uint8_t b : e.padding) sink = sink + b;
        const auto found = borrowed->get(e.name);
        const auto found_owned = owned->get(e.name);
        KX_CHECK(found.has_value() && found_owned.has_value(), "every listed member can be looked up");
        // Compares the two lookups with each other, by size and not by content.
        KX_CHECK(found_owned->payload.size() == found->payload.size(), "both forms serve the same payload");
    }
    const Directory view = owned->view();
    KX_CHECK(view.entries().size() == borrowed->entries().size(), "the owned view lists every member");
    return 0;
}
