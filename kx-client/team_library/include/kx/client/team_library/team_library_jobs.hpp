// The team library's storage operations over what they touch of the shell:
// the load and the save of "teams-v1.kxlib" as library jobs
// (content/library_job.hpp), the apply step that adopts a finished job's
// result on the main thread, the first load when the setup or the team pages
// open, and the starter teams for a new user. The shell's members of the
// same names forward here.
#pragma once

#include <functional>
#include <string>

#include "kx/client/content/editor_slot.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/source/inspection.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_library {

// The team panel, the team editor's operation slot, the library job host,
// and Back once a save that the page waited for is in. The fields are
// references, so the operations take the view as const and write through it.
struct TeamStorageView {
    TeamPanel& panel;
    desktop::EditorSlot& editor;
    content::LibraryHost host;
    std::function<void()> go_back;
    // The computer difficulty a switch to computer starts from, when the
    // host keeps one.
    std::uint8_t* remembered_difficulty = nullptr;
};

inline content::LibraryHost library_host(const TeamStorageView& view) { return view.host; }

void load_team_library(const TeamStorageView& view);
// Applies the open form's pending edits first.
void save_team_library(const TeamStorageView& view);
// A finished load or save applied; false for a result of another job.
bool finish_team_library_job(const TeamStorageView& view, source::Inspection& inspection);
// A failed or cancelled team job (no failure text: cancelled); false when none was pending.
bool fail_team_library_job(const TeamStorageView& view, const std::string* failure);
// The two starter teams into a pristine empty library only, in match slots
// 1 and 2, with no team open and the remembered difficulty back at 50.
bool offer_starter_teams(const TeamStorageView& view);
// The first load, once, while the worker is free.
void request_saved_teams(const TeamStorageView& view);

}  // namespace kx::client::team_library
