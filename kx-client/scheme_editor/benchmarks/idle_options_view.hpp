// The scheme editor view the scheme benchmarks draw over: the option editor
// shown from the setup with the worker idle, and no other callbacks.
#pragma once

#include <optional>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::scheme_editor::bench {

// The view over these parts, which outlive it.
inline SchemeEditorView idle_options_view(content::SchemeStorage& schemes, bool& options_question,
                                          bool& weapons_question, SchemePageState& page, frontend::MenuPanel& menu) {
    return SchemeEditorView{
        .schemes = schemes,
        .options_question = options_question,
        .weapons_question = weapons_question,
        .page = page,
        .menu = menu,
        .worker_idle = [] { return true; },
        .shown_editor = [] { return std::optional(shell::EditorKind::Options); },
        .from_setup = [] { return true; },
        .apply_option_edits = {},
        .apply_weapon_edits = {},
        .go_back = {},
        .focus_card = {},
        .supplied_schemes = {},
        .read_supplied = {},
        .frontend_cue = {},
        .request_save = {},
        .confirm_save = {},
        .delete_copy = {},
        .cancel_job = {},
        .game_data_open = {},
        .load_library = {},
        .load_legacy = {},
        .request_legacy_save = {},
        .storage_folder = {},
    };
}

}  // namespace kx::client::scheme_editor::bench
