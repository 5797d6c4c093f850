// Fuzz target: the internet directory of the legacy-files page.
#include "kx/formats/internet_directory.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Parses the input as a directory and reads the label and host bytes of its records. Errors, of
// the whole or of a single field, are turned into text so that formatting is exercised too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile unsigned sink = 0;
    auto directory = InternetDirectory::parse(Bytes(data, size));
    if (!directory) {
        sink = sink + static_cast<unsigned>(to_string(directory.error()).size() + debug_form(directory.error()).size());
        return 0;
    }
    // The index goes up to size() itself, so a lookup just past the last record is tried as well.
    for (std::size_t i = 0; i <= directory->size(); ++i) {
        auto record = directory->record(i);
        if (!record) continue;
        for (const auto& field : {record->label_bytes(), record->host_bytes()}) {
            if (field) {
                for (std::uint8_t b : *field) sink = sink + b;
            } else {
                sink = sink + static_cast<unsigned>(debug_form(field.error()).size());
            }
        }
    }
    return 0;
}
