// What the original-look team pages read and write of the shell: the one
// team panel with the team notice, the remembered computer difficulty and
// the wait for a team job (the team editor's slot), the source worker with
// its status text and the legacy team file text, the game-data folder's
// index, the original frontend's resources, where the shell is, and the
// shell's operations the pages call. The fields are references, so a page
// takes the view as const and writes through it; desktop builds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::client::team_library {
struct TeamPanel;
}
namespace kx::client::frontend {
struct MenuPanel;
struct SetupLayout;
}  // namespace kx::client::frontend

namespace kx::client::team_editor {

struct TeamDetailsContext;
struct SetupStill;

struct TeamPageView {
    team_library::TeamPanel& panel;
    std::string& notice;
    std::uint8_t& remembered_difficulty;
    bool& close_after_job;
    source::SourceWorker& worker;
    const std::string& worker_status;
    std::string& legacy_team_file;
    std::uint32_t& random_name_stream;  // the original frontend's random stream
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    const frontend::MenuPanel& menu;

    // The shell shows the team editor (opened from the setup or the
    // workshop), and opened from the setup in particular.
    std::function<bool()> on_team_page;
    std::function<bool()> from_setup;
    // No source-worker job runs.
    std::function<bool()> worker_idle;

    std::function<void()> close_editor_or_confirm;
    std::function<void()> load_team_library;
    std::function<void()> save_team_library;
    // The library teams of the match slots handed to the setup; the refusal.
    std::function<std::optional<std::string>()> select_library_teams;
    // A legacy import started on this page: the setup fingerprint stored with
    // the job, the page recorded as the source job's page. Whether the
    // running source job is this page's, and forgetting that it is.
    std::function<void()> note_legacy_import_started;
    std::function<bool()> source_job_is_this_page;
    std::function<void()> clear_source_job_page;

    // The pages of other parts of the team editor drawn inside these ones.
    std::function<void(TeamDetailsContext&, ui::Ui&)> team_details_dialog;
    std::function<void(ui::Ui&)> team_speech_bank_view;

    // What the details dialog's still copy of the setup shows: the setup's
    // teams, schemes and preview, and the setup page's roster frames.
    std::function<SetupStill()> setup_still;
    std::function<void(ui::Ui&, const frontend::SetupLayout&)> paint_setup_roster;
    // The speech banks a team can be given.
    std::function<std::vector<std::string>()> speech_bank_choices;
};

// A frontend string by number, else (missing table or text, or an empty
// text) the fallback text.
std::string frontend_string_or(const frontend::MenuPanel& menu, std::uint16_t id, std::string_view fallback);

}  // namespace kx::client::team_editor
