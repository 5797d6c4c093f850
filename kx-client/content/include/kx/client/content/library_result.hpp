// The apply step of the library jobs: a finished result is taken by the
// library whose file it names and whose operation is pending; a failure or a
// cancellation reaches the pending operation as its message.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/source/inspection.hpp"

namespace kx::client::content {

struct SchemeStorage;

// A library job's result, seen without its variant: a load's bytes (absent
// when no file was stored) or a save.
struct LibraryResult {
    bool saved = false;
    const std::optional<std::vector<std::uint8_t>>* bytes = nullptr;  // loads only
};

// The result when it is a load or a save of the file with this label.
std::optional<LibraryResult> library_result(const source::Inspection& inspection, std::string_view label);

// The pending library operations given the message of a failed, cancelled or
// vanished job; true when one of them took it.
bool fail_library_job(SchemeStorage& schemes, const std::string& message);

}  // namespace kx::client::content
