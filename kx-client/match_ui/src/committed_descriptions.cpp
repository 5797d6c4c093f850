// The committed descriptions panel of the match pages.
#include "kx/client/match_ui/committed_descriptions.hpp"

#include <fmt/format.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::match_ui {

namespace {

// A toggle whose open flag lives in the UI memory under the header's "open"
// key, reported to the screen reader as expanded or collapsed; the body's
// region when open.
bool section_toggle(ui::Ui& section, std::string_view text, ui::Id& body) {
    // The ids come from the section's id and the toggle's text, so they are the same in the next
    // frame and find the same open flag. Changing the text also changes the key of the flag.
    const ui::Id header = ui::Id::with(section.id(), ui::Id::from_text(text).value());
    const ui::Id open_key = ui::Id::child_str(header, "open");
    bool open = false;
    // A section without a stored flag counts as closed, so the lists start collapsed.
    section.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    ui::Button toggle{ui::WidgetText(text)};
    toggle.id = header;
    toggle.indicator = ui::Indicator::Arrow;
    // The arrow shows the state from before a click in this frame, because the click is known only
    // once the button has been drawn. The screen reader's state and the return value already use
    // the new one.
    toggle.indicator_state = open;
    const ui::Response r = std::move(toggle).ui(section);
    if (r.clicked) {
        open = !open;
        section.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    section.ctx().edit_accessible_node(r.id, [open](ui::AccessNode& n) { n.expanded = open; });
    // Set whether or not the section is open; callers use it only after a true return.
    body = ui::Id::child_str(header, "body");
    return open;
}

// A label announced whole and politely, with its role's name, value and help.
void latest_label(ui::Ui& ui, const std::string& text, std::string_view name, std::string description) {
    // The visible label is the plain text alone. The name and the help go to the accessible node,
    // which gives the text as its value.
    const ui::Response r = ui::Label(ui::WidgetText(text)).ui(ui);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.label = std::string(name);
        n.value = text;
        n.description = std::move(description);
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
}

// A child region placed at the cursor that then advances the parent past it.
template <class F>
void region(ui::Ui& parent, ui::Id id, F&& draw) {
    // The child has to be drawn before the parent reserves room, since its height is known only
    // then. With the parent's cursor at 100 and the child ending at 160, 60 is reserved.
    ui::Ui child = ui::child_region(parent, id);
    draw(child);
    parent.reserve({child.min_rect().width(), child.min_rect().max.y - parent.cursor().y});
}

// Rows is an indexable list of pairs: the first member goes into the row's id, the second is the
// text shown.
template <class Rows>
void recent_rows(ui::Ui& section, ui::Id body_id, const Rows& rows) {
    region(section, body_id, [&](ui::Ui& body) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ui::UiOptions options;
            // Several rows can carry the same tick, so the index is mixed in to keep their ids
            // apart.
            options.id = ui::Id::with(body.id(), rows[i].first, std::uint64_t{i});
            ui::Ui row = body.new_child(options);
            ui::Label(ui::WidgetText(rows[i].second)).ui(row);
            body.reserve({row.min_rect().width(), row.min_rect().max.y - body.cursor().y});
        }
    });
}

}  // namespace

// Each section is left out entirely while its list is empty, which is also what makes the back()
// calls valid.
void draw_committed_descriptions(const CommittedDescriptionLog& log, ui::Ui& ui) {
    if (!log.notices.empty()) {
        // The session number is part of the region's id, so the regions of two sessions have
        // different ids.
        region(ui, ui::Id::with_number_text_number(ui.id(), "committed-match-descriptions", log.session),
               [&](ui::Ui& section) {
                   latest_label(section, match_event_lines(log.notices.back().second), "Latest match event",
                                "A text fallback from committed match state; it does not select speech or advance "
                                "gameplay.");
                   // A placeholder only; section_toggle() overwrites it before it is used.
                   ui::Id body = ui::Id::from_value(1);
                   if (!section_toggle(section, "Recent match events", body)) return;
                   // The texts of the whole list are built only past the closed check, so a
                   // collapsed section costs just its latest line.
                   std::vector<std::pair<std::uint64_t, std::string>> rows;
                   rows.reserve(log.notices.size());
                   for (const auto& [tick, n] : log.notices) rows.emplace_back(tick, match_event_lines(n));
                   recent_rows(section, body, rows);
               });
    }
    if (!log.captions.empty()) {
        region(ui, ui::Id::with_number_text_number(ui.id(), "committed-sound-descriptions", log.session),
               [&](ui::Ui& section) {
                   const CaptionLine& latest = log.captions.back();
                   // A described cue gets the general help text; another one is named by its
                   // number in hexadecimal, so cue 26 reads 0x1a.
                   std::string description =
                       latest.described
                           ? std::string("A description of the committed sound cue, not a transcription of spoken words.")
                           : fmt::format("Committed cue {:#x} has no recovered asset mapping; a non-audio fallback is "
                                         "shown.",
                                         latest.cue);
                   // Added as it stands, with no separator, so any space before it has to be part
                   // of the note.
                   if (log.movement_note) description += *log.movement_note;
                   if (latest.speaker == CaptionLine::Speaker::World)
                       description += fmt::format(" World appearance {}.", latest.appearance);
                   latest_label(section, latest.text, "Latest sound description", std::move(description));
                   ui::Id body = ui::Id::from_value(1);
                   if (!section_toggle(section, "Recent sound descriptions", body)) return;
                   std::vector<std::pair<std::uint64_t, std::string>> rows;
                   rows.reserve(log.captions.size());
                   for (const CaptionLine& line : log.captions) rows.emplace_back(line.tick, line.text);
                   recent_rows(section, body, rows);
               });
    }
}

}  // namespace kx::client::match_ui
