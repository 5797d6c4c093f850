// The plain team library page, top to bottom as drawn.
#include "kx/client/team_editor/team_library_page.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "kx/client/team_editor/library_team_slots.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_editor/team_rankings.hpp"
#include "kx/client/team_editor/team_statistics.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::team_editor {

namespace {

using team_library::TeamPanel;

// Draws the team library page anew on each frame and acts on clicks in the same pass. The state
// lives outside these functions: the panel holds the working teams, the selected id and the open
// form, while the view gives access to the notice, the worker and the load and save calls. Edits
// move in two steps, from the text fields into the form, then by a commit into the editor's
// working teams; saving the library is a separate action. Worker jobs are settled first, and the
// page stops early while the worker is busy, so the editing controls are drawn only when it is
// idle.
constexpr std::array<std::size_t, 9> kHistoryOffsets{0x168, 0x16C, 0x170, 0x174, 0x178, 0x17C, 0x190, 0x194, 0x198};
// This offset and the next are 0x188 and 0x18C, which fall in the gap that kHistoryOffsets leaves
// between 0x17C and 0x190. The history rows therefore do not repeat these two words, which get
// labelled lines of their own.
constexpr std::size_t kLegacyActivityOffset = 392;
constexpr std::size_t kLegacyIndexOffset = 396;
constexpr std::string_view kEncodingNote =
    "Names and speech banks use Windows-1252; limits count encoded bytes. Write \\xHH for an original byte and \\\\ "
    "for a backslash. Other imported bytes remain unchanged.";

// A size of zero or less leaves the text at the label's own default size.
ui::Response page_label(ui::Ui& ui, std::string text, float size = 0.0f) {
    ui::WidgetText shown(std::move(text));
    if (size > 0.0f) shown.size = size;
    return ui::Label(std::move(shown)).ui(ui);
}

// A text field named by its caption (also for screen readers that do not
// follow the labelled-by relation), kept in view while focused.
void name_field(const ui::Ui& ui, const ui::Response& field, const ui::Response& caption, std::string name) {
    (void)field.labelled_by(caption.id);
    // Sets the name on the accessibility node itself. The name is moved out here, so the caller's
    // string must not be needed afterwards.
    ui.ctx().edit_accessible_node(field.id, [&](ui::AccessNode& n) { n.label = std::move(name); });
    keep_focused_in_view(ui, field);
}

// Commit-then-act: false, with the refusal in the notice, when the open
// form's edits cannot be committed.
bool form_committed(const TeamPageView& view) {
    // The view is const, but the panel and notice reached through it are still changed here.
    // Callers test the click before calling this, since the commit is a side effect that must not
    // run on frames without one.
    if (auto refused = team_library::commit_open_form(view.panel)) {
        view.notice = std::move(*refused);
        return false;
    }
    return true;
}

// Fills the form from the team with this id. It commits nothing, so a caller that wants to keep
// what was typed must get true from form_committed first; the revert button skips that step on
// purpose.
void open_in_form(const TeamPageView& view, std::uint64_t team) {
    team_library::team_fields_by_id(view.panel, true, team, view.remembered_difficulty);
}

// A team job that ended without its outcome being applied.
void drop_unapplied_job(const TeamPageView& view) {
    TeamPanel& panel = view.panel;
    // A job still marked while the worker is idle has finished without anyone taking its outcome.
    // While the worker is running the mark is left alone, because the outcome may still come.
    if (panel.library_job == team_library::TeamLibraryJob::None || !worker_idle(view)) return;
    // Clearing the mark makes this a one-time step. If it stayed set, each idle frame would come
    // through here again and overwrite any newer notice.
    panel.library_job = team_library::TeamLibraryJob::None;
    panel.pending_save.reset();
    view.close_after_job = false;
    view.notice = view.worker_status + " Existing teams retained.";
}

void first_load(const TeamPageView& view) {
    TeamPanel& panel = view.panel;
    // With a busy worker the flag stays false, so a later frame tries again. Once set, it keeps
    // the page from reloading on each frame, which would start a load again and again.
    if (panel.library_load_requested || !worker_idle(view)) return;
    panel.library_load_requested = true;
    view.load_team_library();
}

void starter_offer(const TeamPageView& view, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    // The offer depends on the working teams, not on the saved ones, so it also returns after the
    // last team is deleted in the editor.
    if (!panel.editor.working().teams.empty()) return;
    page_label(ui, std::string(kStarterOffer));
    if (focus_scrolled_button(ui, "Create starter teams", true).clicked)
        if (auto refused = team_library::add_starter_teams(panel, view.notice, view.remembered_difficulty))
            view.notice = std::move(*refused);
}

void plain_team_actions(const TeamPageView& view, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    wrapping_row(ui, [&](ui::Ui& row) {
        // Taken before the buttons run, so it describes the selection at the start of the row.
        // "New team" can change the selection in this same pass, which is why the handlers below
        // read panel.selected again before using it.
        const bool open = panel.selected.has_value();
        // The order of the test matters: the click comes first, then the commit. If the commit is
        // refused, no team is created and the form stays open with its edits and the reason in the
        // notice.
        if (focus_scrolled_button(row, "New team", true).clicked && form_committed(view)) {
            if (auto created = panel.editor.create())
                open_in_form(view, *created);
            else
                view.notice = std::move(created.error());
        }
        // The commit runs before the copy, so the duplicate is made from the team with the form's
        // edits in it.
        if (focus_scrolled_button(row, "Duplicate team", open).clicked && panel.selected && form_committed(view)) {
            if (auto copy = panel.editor.duplicate(*panel.selected))
                open_in_form(view, *copy);
            else
                view.notice = std::move(copy.error());
        }
        // No confirmation and no commit: the form's edits go with the team.
        if (focus_scrolled_button(row, "Delete team", open).clicked && panel.selected) {
            // The form is cleared only after the deletion has succeeded; on an error the team, the
            // form and its edits stay, and the notice gives the reason.
            if (auto deleted = panel.editor.delete_team(*panel.selected); !deleted) {
                view.notice = std::move(deleted.error());
            } else {
                panel.reset_form();
                // The remembered difficulty goes back to the default, so the deleted team's value
                // is not carried over to the next team opened.
                view.remembered_difficulty = team_library::kDefaultComputerSkill;
                view.notice = std::string(kTeamDeleted);
            }
        }
        // The history is read here, after the other buttons have run, so a deletion made earlier
        // in this pass can already enable the button.
        if (focus_scrolled_button(row, "Undo team change", !panel.editor.history().empty()).clicked) {
            (void)panel.editor.undo();
            // Undo changes the working teams behind the form, so the form is filled again from
            // them. With nothing selected the call gets false and an id of 0, and the flag tells
            // it that the 0 is not a team.
            team_library::team_fields_by_id(panel, panel.selected.has_value(), panel.selected.value_or(0),
                                            view.remembered_difficulty);
        }
    });
}

void plain_library_actions(const TeamPageView& view, ui::Ui& ui) {
    wrapping_row(ui, [&](ui::Ui& row) {
        if (focus_scrolled_button(row, "Save team library", true).clicked) view.save_team_library();
        // The same load call that first_load makes, but started by hand and without looking at the
        // request flag.
        if (focus_scrolled_button(row, "Discard edits and reload saved teams", true).clicked) view.load_team_library();
    });
}

void team_chooser(const TeamPageView& view, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    const std::vector<team_library::LibraryTeam>& teams = panel.editor.working().teams;
    const ui::Response caption = page_label(ui, "Team to edit");
    const std::string face =
        panel.selected ? team_library::team_label(teams, *panel.selected) : std::string(kChooseATeam);
    // The choice is kept until the dropdown has been drawn. Acting inside the loop would run a
    // commit on the editor while the loop is still walking its list of teams.
    std::optional<std::uint64_t> picked;
    const ui::DropdownResponse chooser =
        ui::choice_dropdown(ui, ui::Id::from_text("library-team"), ui::WidgetText(face), [&](ui::Ui& rows) {
            for (const team_library::LibraryTeam& team : teams)
                if (ui::choice_dropdown_row(rows, panel.selected == team.identity,
                                            ui::WidgetText(team_library::team_label(teams, team.identity)))
                        .clicked)
                    picked = team.identity;
        });
    (void)chooser.field.labelled_by(caption.id);
    keep_focused_in_view(ui, chooser.field);
    // Picking the team that is already open does nothing, so its uncommitted field edits survive.
    // For another team the open form is committed first, and a refusal keeps the current team
    // selected.
    if (picked && picked != panel.selected && form_committed(view)) open_in_form(view, *picked);
}

void kelbo_fields(team_library::TeamFields& form, ui::Ui& ui) {
    for (std::size_t k = 0; k < form.kelbo_names.size(); ++k) {
        // Caption and field share a row, so that the form's buttons stay in
        // an ordinary window's view.
        wrapping_row(ui, [&](ui::Ui& row) {
            // The caption counts from 1 and the widget id from 0: k = 0 gives "Kelbo 1 name" with
            // id number 0. The string is copied for the caption because name_field takes it over
            // below.
            std::string name = fmt::format("Kelbo {} name", k + 1);
            const ui::Response caption = page_label(row, name);
            ui::StringBuffer buffer(form.kelbo_names[k]);
            ui::TextEdit edit(buffer);
            edit.id = ui::Id::with_number("kelbo-name", k);
            edit.char_limit = kKelboNameCharacters;
            const ui::Response field = std::move(edit).ui(row);
            name_field(row, field, caption, std::move(name));
        });
    }
}

// Shows the stored word without changing it merely by drawing. The word itself decides the mode: 0
// is a human team and anything else counts as a computer team here, including a negative imported
// value.
void difficulty_controls(const TeamPageView& view, team_library::TeamFields& form, ui::Ui& ui) {
    const TeamPanel& panel = view.panel;
    // A team counts as new while its id is in the editor's list of new teams. Only then can its
    // kind be switched between human and computer with the buttons below.
    const bool new_team = panel.selected && std::ranges::find(panel.editor.new_teams(), *panel.selected) !=
                                                panel.editor.new_teams().end();
    const ui::Response caption = page_label(ui, "CPU difficulty (stored value; 0 = human)");
    // The number field works on a clamped copy, so an imported word outside its range is kept
    // until the user edits it. A word of -3 is shown as 1 but stays -3 in the form; a word of 0 is
    // also shown as 1, in a disabled field.
    std::int32_t shown = std::clamp(form.cpu_word, 1, team_library::kMaxComputerDifficulty);
    ui::NumericField<std::int32_t> field(shown);
    field.range = std::pair{1, team_library::kMaxComputerDifficulty};
    field.label = "CPU difficulty (stored value; 0 = human)";
    const bool was_enabled = ui.enabled();
    // Combined with the state the caller had set, so a ui that was already disabled is not enabled
    // here. The old state is put back straight after the field.
    ui.set_enabled(was_enabled && form.cpu_word != 0);
    const ui::Response number = ui::numeric_field(ui, field);
    ui.set_enabled(was_enabled);
    (void)number.labelled_by(caption.id);
    keep_focused_in_view(ui, number);
    if (number.changed && form.cpu_word != 0) form.cpu_word = shown;
    // For a team that is not new, the button matching its present kind stays enabled and the other
    // is disabled. Pressing the matching one leaves the word as it is.
    if (focus_scrolled_button(ui, "Human team", new_team || form.cpu_word == 0).clicked) form.cpu_word = 0;
    // The test for 0 protects a difficulty already chosen: pressing this on a computer team must
    // not reset it to the default.
    if (focus_scrolled_button(ui, "Computer team", new_team || form.cpu_word != 0).clicked && form.cpu_word == 0)
        form.cpu_word = team_library::kDefaultComputerSkill;
}

void team_form(const TeamPageView& view, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    // The form exists only while a team is open in it; otherwise nothing is drawn.
    if (!panel.form) return;
    team_library::TeamFields& form = *panel.form;
    (void)labelled_text_field(ui, "Team name (up to 16 bytes)", ui::Id::from_text("team-name"), form.name,
                              kTeamNameCharacters);
    kelbo_fields(form, ui);
    (void)labelled_text_field(ui, "Speech bank (up to 32 bytes)", ui::Id::from_text("team-bank"), form.speech_bank,
                              kSpeechBankCharacters);
    difficulty_controls(view, form, ui);
    page_label(ui, std::string(kEncodingNote), 11.0f);
    wrapping_row(ui, [&](ui::Ui& row) {
        // The buttons come after the last use of the form reference, since reopening a team may
        // replace the object it refers to.
        if (focus_scrolled_button(row, "Keep team edits", true).clicked) {
            if (auto refused = panel.apply_form())
                view.notice = std::move(*refused);
            else
                view.notice = team_library::team_edits_retained_message();
        }
        // Filling the form again from the working team drops the edits not yet committed. Edits
        // already kept are part of that team and remain.
        if (focus_scrolled_button(row, "Revert field edits", true).clicked && panel.selected)
            open_in_form(view, *panel.selected);
    });
}

void speech_bank_area(const TeamPageView& view, ui::Ui& ui) {
    // Without a chooser, a disabled button and a hint take its place, and the bank name can still
    // be typed in the form.
    if (view.panel.speech_bank_chooser) {
        view.panel.speech_bank_chooser(ui);
        return;
    }
    (void)focus_scrolled_button(ui, "Open sound banks", false);
    page_label(ui, "You can enter the name of an original speech bank above.", 11.0f);
}

void imported_history(const team_library::TeamRecord& record, ui::Ui& ui) {
    const ui::Id header = ui::Id::from_text("legacy-team-history");
    // The open flag is kept in the context under a key derived from the header's id, because
    // nothing in this function outlives the frame. A missing value means closed.
    const ui::Id open_key = ui::Id::child_str(header, "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    ui::Button title{ui::WidgetText("Imported team history")};
    title.id = header;
    title.indicator = ui::Indicator::Arrow;
    title.indicator_state = open;
    const ui::Response r = std::move(title).ui(ui);
    // The flag is flipped before the test below, so the body appears or goes in the same frame as
    // the click.
    if (r.clicked) {
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    ui.ctx().edit_accessible_node(r.id, [open](ui::AccessNode& n) { n.expanded = open; });
    keep_focused_in_view(ui, r);
    if (!open) return;
    ui::UiOptions options;
    options.id = ui::Id::child_str(header, "body");
    ui::Ui body = ui.new_child(options);
    page_label(body, "Read-only original history words. Editing names, CPU or speech keeps these values unchanged.");
    page_label(body,
               "Named competition values are shown above; this complete raw view also preserves the independent "
               "original words. None is a team colour or match slot.",
               11.0f);
    // For offset 0x168 and a word of -1 the line reads "History +0x168: -1 (0xFFFFFFFF)".
    for (const std::size_t offset : kHistoryOffsets)
        page_label(body, history_line(offset, team_library::record_word(record, offset)));
    page_label(body, fmt::format("Legacy activity: 0x{:08X}",
                                 static_cast<std::uint32_t>(team_library::record_word(record, kLegacyActivityOffset))));
    page_label(body, fmt::format("Serialized legacy index: 0x{:08X}",
                                 static_cast<std::uint32_t>(team_library::record_word(record, kLegacyIndexOffset))));
    page_label(body,
               "The legacy index is not used to select this team. Match selections resolve the library ID against the "
               "current pool.",
               11.0f);
    (void)ui.reserve(body.min_rect().size());
}

void open_team_details(const TeamPageView& view, ui::Ui& ui) {
    const TeamPanel& panel = view.panel;
    if (!panel.selected) return;
    // The selected id is looked up again and may not be found among the working teams, in which
    // case there are no details to draw.
    const auto team = panel.editor.working().team(*panel.selected);
    if (!team) return;
    team_statistics_view(ui, **team, view.menu);
    imported_history((*team)->record, ui);
}

}  // namespace

// The enabled state belongs to the ui and would otherwise spread to the widgets after this one, so
// it is restored at once. The button is enabled only if both the caller's flag and the ui allow
// it.
ui::Response focus_scrolled_button(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool was_enabled = ui.enabled();
    ui.set_enabled(was_enabled && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(was_enabled);
    keep_focused_in_view(ui, r);
    return r;
}

// The caption is drawn before the field because its id is needed to name the field. The limit is
// passed on as the widget's character limit.
ui::Response labelled_text_field(ui::Ui& ui, std::string_view label, ui::Id key, std::string& text, std::size_t limit) {
    const ui::Response caption = page_label(ui, std::string(label));
    ui::StringBuffer buffer(text);
    ui::TextEdit edit(buffer);
    edit.id = key;
    edit.char_limit = limit;
    const ui::Response field = std::move(edit).ui(ui);
    name_field(ui, field, caption, std::string(label));
    return field;
}

std::string library_status_line(std::size_t teams, bool unsaved) {
    return fmt::format("{} of {} teams · {}", teams, team_library::kLibraryTeams,
                       unsaved ? "unsaved library changes" : "no unsaved library changes");
}

// The cast to unsigned makes a negative word print as its 32-bit pattern and not as a minus sign
// with hex digits.
std::string history_line(std::size_t offset, std::int32_t word) {
    return fmt::format("History +0x{:03X}: {} (0x{:08X})", offset, word, static_cast<std::uint32_t>(word));
}

void team_library_page(const TeamPageView& view, const SetupTeamsSummary& setup, ui::Ui& ui) {
    TeamPanel& panel = view.panel;
    // Reached from the Library as well as from the setup: the form's speech
    // bank picker is the shell's either way.
    if (!panel.speech_bank_chooser) panel.speech_bank_chooser = view.team_speech_bank_view;
    page_label(ui, "Team library", 22.0f);
    // An ended job is cleared before the first load may start a new one, so the cleanup cannot
    // mistake a load begun in this frame for an old job. Both come before the notice is drawn,
    // which lets a message set by the cleanup show at once.
    drop_unapplied_job(view);
    first_load(view);
    page_label(ui, view.notice);
    if (!worker_idle(view)) {
        page_label(ui, std::string(kTeamOperationInProgress));
        // The worker can finish without any user input, so another frame is requested to notice
        // that and bring the controls back.
        ui.ctx().request_repaint_after(ui::Duration{0, 100'000'000});
        return;
    }
    // From here on the order decides what is seen in the same frame: the actions run before the
    // status line, so its count includes their changes, and the chooser runs before the form, so a
    // newly picked team's fields appear at once. A notice set below this point is drawn on the
    // next frame.
    starter_offer(view, ui);
    plain_team_actions(view, ui);
    plain_library_actions(view, ui);
    page_label(
        ui, library_status_line(panel.editor.working().teams.size(), team_library::library_has_unsaved_changes(panel)));
    // Edits still in the form are reported apart from unsaved library changes, as they have not
    // reached the working teams.
    if (panel.form_has_pending_edits()) page_label(ui, std::string(kFieldEditsPending));
    team_rankings_section(ui, panel.editor.working(), view.menu);
    team_chooser(view, ui);
    team_form(view, ui);
    speech_bank_area(view, ui);
    open_team_details(view, ui);
    legacy_teams_and_match_slots(view, setup, ui);
}

}  // namespace kx::client::team_editor
