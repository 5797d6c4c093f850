// The modern Teams screen over a view of owned fields: a team panel, the
// menu's record and fakes of the shell's operations that record their calls,
// with the library jobs started and finished by hand. Frames run through the
// menu rig's headless context.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/team_editor/modern/modern_team_page.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/frame_output.hpp"

#include "menu_rig.hpp"

namespace kx::client::team_editor::modern::testing {

// Builds a record with the given name and computer word. The whole name window is zeroed first, so
// no tail of the fresh record's own name stays behind a shorter one. The name must fit in
// kNameWindow, because the copy writes name.size() bytes.
inline team_library::TeamRecord record_named(std::string_view name, std::int32_t cpu = 0) {
    team_library::TeamRecord r = team_library::new_team_record();
    std::fill_n(r.begin() + team_library::kNameOffset, team_library::kNameWindow, 0);
    std::copy(name.begin(), name.end(), r.begin() + team_library::kNameOffset);
    team_library::set_record_word(r, team_library::kCpuWordOffset, cpu);
    return r;
}

// The lambdas in view() capture this, so the rig must stay where it is while a view made from it
// is in use. A load or save that starts leaves idle false until the test calls finish_load or
// finish_save, which lets a test draw as many frames as it likes with the job still running.
struct ModernTeamRig {
    team_library::TeamPanel panel;
    std::string notice;
    std::uint8_t remembered = team_library::kDefaultComputerSkill;
    bool close_after_job = false;
    menu::MenuUi menu{menu::FirstScreen{{menu::Screen::Hub, menu::Screen::Teams}, std::nullopt, true}};
    std::string worker_status = "The worker stopped.";
    std::uint32_t stream = 1;
    std::vector<std::string> names{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    // When false, random_names gives a null pointer instead of a list, which is a different case
    // from an empty list.
    bool have_names = true;
    std::shared_ptr<const assets::NativeDirectory> data;

    bool storage = true;
    bool setup = false;
    bool idle = true;
    bool load_starts = true;  // the load job starts when asked
    int loads = 0;
    int saves = 0;
    int links = 0;
    bool bank_loaded = true;
    std::vector<std::string> choices;
    std::vector<std::pair<std::string, std::string>> previews;
    std::vector<std::uint8_t> spoken;

    menu::testing::MenuRig page;
    ui::FrameOutput last;

    ModernTeamView view() {
        return ModernTeamView{
            .panel = panel,
            .notice = notice,
            .remembered_difficulty = remembered,
            .close_after_job = close_after_job,
            .menu = menu,
            .worker_status = worker_status,
            .random_name_stream = stream,
            .random_names = [this]() -> const std::vector<std::string>* { return have_names ? &names : nullptr; },
            .data_directory = data,
            .user_storage = [this] { return storage; },
            .setup_mode = [this] { return setup; },
            .worker_idle = [this] { return idle; },
            .load_team_library =
                [this] {
                    // Counted before the start is decided, so a test sees that a load was asked
                    // for even when load_starts is false. In that case the job stays as it was and
                    // idle is not cleared.
                    ++loads;
                    if (!load_starts) {
                        notice = "The storage folder is unreadable.";
                        return;
                    }
                    // The job and idle change together, and finish_load turns both back.
                    panel.library_job = team_library::TeamLibraryJob::Loading;
                    idle = false;
                },
            .save_team_library =
                [this] {
                    ++saves;
                    // The open form goes into the library before the save starts. A refusal puts
                    // its text in the notice and starts no job, so saves counts requests and not
                    // jobs that ran.
                    if (auto refused = panel.apply_form()) {
                        notice = *refused;
                        return;
                    }
                    panel.library_job = team_library::TeamLibraryJob::Saving;
                    // Must be filled before the job is finished, because finish_save dereferences
                    // it without testing it.
                    panel.pending_save = panel.editor.working();
                    idle = false;
                },
            .offer_starter_teams =
                [this] {
                    // Starter teams replace the editor just when it is empty and unchanged.
                    // Otherwise it is left alone and the false result says that nothing was
                    // offered.
                    if (!panel.editor.empty_and_unchanged()) return false;
                    panel.editor = team_library::TeamEditor(team_library::TeamLibrary::starter_teams());
                    return true;
                },
            .teams_play_link = [this](menu::MenuFrame&) { ++links; },
            .settle_bank_job = [] {},
            .load_bank_library = [] {},
            .bank_library_loaded = [this] { return bank_loaded; },
            .bank_library_requested = [] { return false; },
            .speech_bank_choices = [this] { return choices; },
            .preview_team_speech = [this](std::string_view bank,
                                          std::string_view file) { previews.emplace_back(bank, file); },
            .play_menu_cue = [this](std::uint8_t cue) { spoken.push_back(cue); },
        };
    }

    // The saved library given, loaded.
    void load(team_library::TeamLibrary library) {
        // Puts the rig in the state after a finished load without going through load_team_library,
        // so loads keeps its count and no job is set.
        panel.editor = team_library::TeamEditor(std::move(library));
        panel.library_load_requested = true;
        panel.library_loaded = true;
    }
    // Ends the load as a success but brings in no teams. The editor keeps what it had, so a test
    // that needs teams in it sets them itself.
    void finish_load() {
        panel.library_job = team_library::TeamLibraryJob::None;
        panel.library_loaded = true;
        idle = true;
    }
    // Call it after a save that apply_form accepted, since a refused save leaves no pending_save
    // to read.
    void finish_save() {
        // The snapshot is handed over before the reset on the next line destroys it.
        panel.editor.saved_snapshot(*panel.pending_save);
        panel.pending_save.reset();
        panel.library_job = team_library::TeamLibraryJob::None;
        idle = true;
    }

    // One frame of the page; `before` runs first on the frame (to press
    // Back, say).
    ui::FrameOutput frame(const std::function<void(menu::MenuFrame&)>& before = {},
                          ui::Rect rect = ui::Rect{{0, 0}, {640, 480}}, std::vector<ui::Event> events = {}) {
        last = page.run(
            [&](menu::MenuFrame& f) {
                if (before) before(f);
                modern_team_page(view(), f, rect);
            },
            std::move(events));
        // The clock moves after the run, so the first frame sees the starting time, and 60 calls
        // advance it by about one second. act() leaves the clock alone.
        page.time += 1.0 / 60.0;
        return last;
    }
    // An action as the page's end of frame carries it out.
    void act(TeamPageAction action, std::uint64_t team = 0) {
        // The page is not drawn in this run, yet its output replaces last. Call frame() before
        // asking shows() about the page after an action.
        last = page.run([&](menu::MenuFrame& f) { apply_team_page_action(view(), f, action, team); });
    }
    // Looks for the text anywhere inside a drawn string, so "Save" is also found in "Save
    // library". It reads the output of the latest run.
    bool shows(std::string_view text) const {
        const auto texts = menu::testing::texts_of(last);
        return std::ranges::any_of(texts, [&](const auto& t) { return t.text.find(text) != std::string::npos; });
    }
    // This is the menu's notice held by the headless page, not the rig's own notice string that
    // view() passes on.
    std::optional<menu::MenuNotice>& shown() { return page.notice; }
    // Looks at the cues the headless page collected. Cues played through the view's play_menu_cue
    // go to spoken and are not seen here.
    bool refused() const {
        return std::ranges::find(page.cues, static_cast<std::uint8_t>(menu::Cue::Refuse)) != page.cues.end();
    }
    // Where a widget joined the focus list this frame.
    std::optional<ui::Rect> rect_of(ui::Id id) const {
        // The first entry with this id wins. A widget that did not join the list gives no
        // rectangle.
        for (const auto& e : page.focus.list)
            if (e.id == id) return e.rect;
        return std::nullopt;
    }
    // Identities come in the working library's own order, so a test can compare the order of teams
    // as well as which are present.
    std::vector<std::uint64_t> ids() const {
        std::vector<std::uint64_t> v;
        for (const auto& t : panel.editor.working().teams) v.push_back(t.identity);
        return v;
    }
};

// A saved library of named teams (the second name's team a computer one).
inline team_library::TeamLibrary library_of(std::initializer_list<std::pair<std::string_view, std::int32_t>> teams) {
    team_library::TeamLibrary library;
    // The number beside a name becomes the record's computer word: 0 makes a human team, while
    // {"Bravo", 50} makes a computer team of difficulty 50.
    for (const auto& [name, cpu] : teams) (void)library.insert(record_named(name, cpu));
    return library;
}

}  // namespace kx::client::team_editor::modern::testing
