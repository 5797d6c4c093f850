// Recording a lost graphics device and telling the user once.
#include "kx/client/desktop/device_loss.hpp"

#include <mutex>

#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

// Keeps the first loss only: later reports leave the stored reason and message alone and return
// false.
bool graphics_device_lost(DeviceLossSlot& slot, std::string reason, std::string message,
                          const std::function<void()>& repaint, std::FILE* err) {
    bool first = false;
    {
        // The test and the store share one lock, so of several threads only one becomes first and
        // prints.
        std::lock_guard lock(slot.mutex);
        if (!slot.loss) {
            slot.loss = std::pair{std::move(reason), std::move(message)};
            first = true;
        }
    }
    // Runs for every report, after the lock is released, so the callback may lock the slot itself.
    if (repaint) repaint();
    if (first && err != nullptr) {
        std::fwrite(kGraphicsDeviceLost.data(), 1, kGraphicsDeviceLost.size(), err);
        std::fputc('\n', err);
        std::fflush(err);
    }
    return first;
}

}  // namespace kx::client::desktop
