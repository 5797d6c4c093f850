// What every editor keeps of its one save or load operation: whether it runs
// or finished, its notice, and whether the page waits for a save to leave.
// The editors' storage jobs write it; Back reads and resets it.
#pragma once

#include <cstdint>
#include <string>

namespace kx::client::desktop {

enum class EditorOperation : std::uint8_t { None, Finished, Running };

struct EditorSlot {
    EditorOperation operation = EditorOperation::None;
    std::string notice;
    bool waiting = false;  // the page shows that it waits for a save
};

}  // namespace kx::client::desktop
