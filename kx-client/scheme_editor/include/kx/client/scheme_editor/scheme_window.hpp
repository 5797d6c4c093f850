// The original-look scheme editor window: the backdrop, the four page tabs
// and Back, the page body laid out from the page's dialog template (the
// option list, or the weapon list with the weapon's fields) and the status
// line. It answers with requests and never changes the shell page itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::scheme_editor {

struct SchemeEditorView;

inline constexpr ui::Vec2 kSchemeWindowSize{636, 431};
inline constexpr std::uint16_t kOptionsTemplate = 155;
inline constexpr std::uint16_t kWeaponsTemplate = 200;

// One frame's inputs and the window's three answers, cleared before each call.
struct SchemeWindowFrame {
    bool blocked = false;  // a scheme dialog is open: every widget draws disabled
    ui::Pos2 origin;       // the window's top-left corner
    shell::EditorKind kind = shell::EditorKind::Options;
    bool click_cue = false;
    std::optional<std::uint8_t> tab_request;  // 1 option editor, 2 weapon editor, 3 terrain editor
    bool back_request = false;
};

void original_scheme_page(const SchemeEditorView& view, ui::Ui& window, SchemeWindowFrame& frame);

// The help text of an original control: frontend string (control + 500), as
// its accessible description and its context help. Ids above 65035 have none.
void original_control_help(const ui::Ui& ui, const ui::Response& response, const frontend::MenuPanel& menu,
                           std::uint32_t control);

// The status line's text: the scheme notice, else the page's own line.
std::string scheme_status_text(const SchemeEditorView& view, shell::EditorKind kind);

}  // namespace kx::client::scheme_editor
