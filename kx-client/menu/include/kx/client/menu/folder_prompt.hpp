// The welcome page's marks on the data-folder prompt, kept by the shell.
#pragma once

#include <cstdint>

namespace kx::client::desktop {

// The welcome page's marks on the data-folder prompt: each edit or cancel
// advances the generation, so a result of an older request can be told from
// a current one; a check started from the prompt is armed to be cancelled
// by an edit.
struct FolderPromptMarks {
    std::uint64_t generation = 0;
    bool edited = false;
    bool stale = false;
    bool armed = false;
    bool edit_while_running = false;
    bool cancel_requested = false;
};

}  // namespace kx::client::desktop
