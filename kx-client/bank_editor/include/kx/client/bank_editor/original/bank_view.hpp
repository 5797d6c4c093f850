// What the original-look bank editor's pages and dialogs read and call of
// the shell: the plain page's view (the bank operations, the team round
// trip, the prompts' marks), the frontend's menu panel (image 227), the
// editor's way out, the speech cue catalogue's load with its file name and
// summary, the audio device's line and the frontend language. desktop
// builds it (original_bank_calls.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/client/bank_editor/bank_library_page.hpp"

namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::bank_editor {

struct OriginalBankResources;

struct OriginalBankView {
    BankPageView page;
    const frontend::MenuPanel& menu;
    // Back and Finish: leave the editor, asking first about unsaved banks.
    std::function<void()> close_editor_or_confirm;
    // The speech cue catalogue's load over `catalogue_file`; whether a
    // running catalogue load was started from this screen.
    std::function<void()> load_speech_catalogue;
    std::string& catalogue_file;
    std::function<std::string()> catalogue_summary;
    std::function<std::string()> audio_status;
    // The frontend's selected language, while a language document is in use.
    std::function<std::optional<std::uint16_t>()> frontend_language;

    const bank_library::BankStorageView& storage() const { return page.team.storage; }
    bank_library::BankPanel& panel() const { return page.team.storage.panel; }
    std::string& status() const { return page.team.storage.editor.notice; }
    bool busy() const { return !page.team.worker_idle(); }
    // The cache of the bank editor program's resources, made on first use.
    OriginalBankResources& resources() const;
};

}  // namespace kx::client::bank_editor
