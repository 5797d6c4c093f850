// The terrain window's small modal dialogs in the look of the original
// game's: the landscape-code dialog, the "Save named terrain as" dialog with
// its attention dialog for a refused name, and the confirmation before a
// saved terrain is replaced or deleted. Each is open exactly while its panel
// member says so; closing it is clearing that member.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::ui {
class Context;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::desktop {
struct TerrainJobs;
struct TerrainPanel;
}  // namespace kx::client::desktop

namespace kx::client::terrain_pages {

inline constexpr std::string_view kNameRefusal = "Use 1–32 letters or digits; spaces may follow the first character.";

// The landscape-code dialog, drawn while its draft is open.
void landscape_code_dialog(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx);
// The save dialog, then the attention dialog, then the confirmation, each
// while its member says it is open.
void named_terrain_dialogs(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx);

// The confirmation's request taken: carried out (a deletion or the
// replacement written) or dropped with its cue. A refused write becomes the
// notice.
void finish_pending_terrain_request(const desktop::TerrainJobs& jobs, bool carry_out);

// The message string with "%%" read as "%" and its first "%s" as `name`, in
// one pass; none when the string is unusable (a second "%s", or a "%" before
// anything else or at the end). A string is only ever read this way, never
// used as a format.
std::optional<std::string> substitute_terrain_name(std::string_view message, std::string_view name);

// Whether one of the dialogs or the Files and tools window is open.
bool terrain_modal_open(const desktop::TerrainPanel& panel);
// Escape for the topmost open modal, as its own dismissal would answer it;
// false when none is open.
bool terrain_modal_escape(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu);
// The Files and tools window closed; its button takes the focus back.
void close_terrain_files_window(desktop::TerrainPanel& panel);

}  // namespace kx::client::terrain_pages
