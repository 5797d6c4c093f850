// The settings window: selectors for the pages the original game did not
// have and their bodies (the channel levels, the display and comfort
// choices, the CD order buttons with the game music file pattern, and the
// "Modern menus" choice above the language and data page), and the Settings
// page that hosts either this window or the modern settings screen.
#include <array>

#include <fmt/format.h>

#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/preferences/menu_bundle_texts.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_widgets.hpp"
#include "kx/platform/audio.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {

namespace {

// Routes the Settings page to one of two hosts and, for the window, to one of four bodies chosen
// by window_page. The tab row writes that number and extension_settings_tabs looks it up on the
// next pass, so the selector, the heading and the body agree within a frame. Bodies report through
// notice strings in the shared view, mostly drawn after the controls that set them. Music files
// follow a stricter path: the edited text is only a candidate until apply_music_candidate accepts
// it.
constexpr std::string_view kDefaultMusicPattern = "music/Track{NN}.ogg";

struct ExtensionPage {
    std::uint8_t number;
    std::string_view name;
};
// The order here is the order of the selectors. The last entry is also the fallback for an unknown
// page number, so keep the data page at the end to match the default case in
// cd_music_settings_page.
constexpr std::array<ExtensionPage, 4> kExtensionPages = {{
    {kAudioLevelsTab, "Audio levels and device"},
    {kDisplayTab, "Display size and framing"},
    {kMusicOrderTab, "Music order tools"},
    {kDataTab, "Data and controls"},
}};

// True only when the panel is installed, a data directory is set and all four dialogs are present;
// one absent dialog is enough to answer no.
bool has_original_settings_dialogs(const SettingsScreenView& view) {
    if (!view.frontend.panel.installed() || !view.data_directory) return false;
    for (std::uint16_t dialog : {2132, 2134, 2135, 2136}) {
        if (!view.menu_texts.dialogs.contains(dialog)) return false;
    }
    return true;
}

void audio_levels_tab(const SettingsScreenView& view, ui::Ui& ui) {
    SettingsState& s = view.settings;
    // This page has no control to hand the focus to once the output opens.
    (void)take_audio_retry_focus(view, ui.ctx(), false);

    settings::label(ui, "Channel levels");
    settings::audio_channel_rows(view.audio, ui, false);
    // The retry button appears only while the output is unusable and the original dialogs are
    // available.
    if (has_original_settings_dialogs(view) && !output_usable(view)) {
        const ui::Response retry = settings::button(ui, "Retry audio device");
        if (retry.clicked && view.data_folder) {
            // The click only leaves a request in the settings state: the folder to use, the
            // button's id and the flag. The repaint makes sure another pass follows even if no
            // further input arrives.
            s.device_retry_folder = *view.data_folder;
            s.device_retry_widget = retry.id;
            s.device_retry = true;
            ui.ctx().request_repaint();
        }
    }
    if (!view.audio_notice.empty()) settings::label(ui, view.audio_notice);
    if (!view.settings_notice.empty()) {
        // This notice is not drawn on the page; it is attached as a description for assistive
        // technology.
        ui.ctx().edit_accessible_node(ui.id(), [&](ui::AccessNode& n) { n.description = view.settings_notice; });
    }
}

// The music file pattern: a candidate checked for track 2, saved, then put in force.
void apply_music_candidate(const SettingsScreenView& view, const std::string& candidate) {
    if (auto ok = check_music_pattern(candidate); !ok) {
        view.music_notice = fmt::format("{} The previous music files are retained.", ok.error());
        return;
    }
    // With no store or no user storage the pattern is still put in force, but nothing is written.
    if (!view.music_store || !view.storage) {
        view.music_notice = "Music files apply for this run; user storage is unavailable.";
    } else {
        if (auto outside = check_outside_game_data(*view.storage, view.original_data_roots()); !outside) {
            view.music_notice = fmt::format("{} The previous music files are retained.", outside.error().text);
            return;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(candidate.data());
        if (auto saved = view.music_store->save({bytes, candidate.size()}); !saved) {
            view.music_notice = fmt::format("{} The previous music files are retained.", saved.error());
            return;
        }
        view.music_notice = "Music files saved.";
    }
    // Reached only when the save succeeded or there was nowhere to save. Each refusal returns
    // earlier, so applied_music_pattern keeps its old value while the text field keeps what the
    // player typed.
    view.music_pattern = candidate;
    view.applied_music_pattern = candidate;
}

void music_order_tab(const SettingsScreenView& view, ui::Ui& ui) {
    settings::label(ui, "CD playback is unavailable. Checked tracks become the game music playlist.");
    const bool editor = view.cd.editor.has_value();
    // The click is remembered and carried out after the row is finished, so the order does not
    // change while its buttons are being drawn.
    std::optional<std::uint8_t> action;
    settings::row(ui, [&](ui::Ui& row) {
        struct CdButton {
            std::string_view caption;
            std::uint8_t code;
            bool enabled;
        };
        // Most of these buttons need an open editor. "Default CD" is the exception: it also works
        // without one when a default is available or titles are loaded.
        const std::array<CdButton, 6> buttons = {{
            {"Move up", 0, editor},
            {"Move down", 1, editor},
            {"Shuffle CD", 4, editor},
            {"Default CD", 5, view.settings.cd_default_available || !view.cd.titles.empty()},
            {"Apply CD order", 6, editor},
            {"Cancel CD changes", 7, editor},
        }};
        for (const CdButton& b : buttons) {
            if (settings::button(row, b.caption, b.enabled).clicked && b.enabled) action = b.code;
        }
    });
    // Runs before the notice below is drawn, so a message set by the action shows in the same
    // frame.
    apply_cd_order_action(view, action.has_value(), action.value_or(0));
    if (!view.cd.notice.empty()) settings::label(ui, view.cd.notice);

    ui.separator();
    settings::label(ui, "Game music files (additional setting, not part of the original game)");
    settings::label(ui,
                    "The original game plays CD audio track N. This port plays the file below from the selected data "
                    "folder instead; {NN} is the two-digit track number. A .flac file of the same name plays instead "
                    "when present. A missing file stays silent.");
    // Typing changes view.music_pattern directly, but applied_music_pattern stays as it was until
    // one of the two buttons below is used.
    settings::text_field(ui, view.music_pattern, "Game music file pattern", "", 256, true);
    // Holds a copy, so the candidate does not depend on the field that apply_music_candidate
    // overwrites. Choosing the default therefore also replaces the text in the field.
    std::optional<std::string> candidate;
    settings::row(ui, [&](ui::Ui& row) {
        if (settings::button(row, "Apply music files").clicked) candidate = view.music_pattern;
        if (settings::button(row, "Default music files").clicked) candidate = std::string(kDefaultMusicPattern);
    });
    if (candidate) apply_music_candidate(view, *candidate);
    if (!view.music_notice.empty()) settings::label(ui, view.music_notice);
}

void data_and_controls_tab(const SettingsScreenView& view, ui::Ui& ui) {
    bool modern = view.menu.modern_menus;
    const ui::Response box = settings::checkbox(ui, modern, "Modern menus");
    ui.ctx().edit_accessible_node(
        box.id, [&](ui::AccessNode& n) { n.description = "Use the full-window menus instead of the original pages."; });
    if (box.changed) {
        // The live flag and the stored preference have opposite meanings, so both are set together
        // before the save.
        view.menu.modern_menus = modern;
        view.menu.preferences.classic = !modern;
        view.save_menu_preferences();
    }
    if (!view.menu.status.empty()) settings::label(ui, view.menu.status);
    ui.separator();
    language_settings_page(view.data, ui);
}

}  // namespace

void cd_music_settings_page(std::uint8_t tab, const SettingsScreenView& view, ui::Ui& ui) {
    switch (tab) {
        case kAudioLevelsTab: audio_levels_tab(view, ui); break;
        case kDisplayTab:
            display_choices_section(view.data.display, ui);
            if (!view.display_notice.empty()) settings::label(ui, view.display_notice);
            break;
        case kMusicOrderTab: music_order_tab(view, ui); break;
        default: data_and_controls_tab(view, ui); break;
    }
}

// The action code counts only when clicked is true; the caller passes 0 as a filler when no button
// was pressed.
void apply_cd_order_action(const SettingsScreenView& view, bool clicked, std::uint8_t action) {
    if (clicked) view.apply_cd_order_action(action);
}

void extension_settings_tabs(const SettingsScreenView& view, ui::Ui& ui) {
    std::uint8_t& page = view.settings.window_page;
    // Starts at the fallback entry, so a page number that matches no entry still has a heading and
    // a body.
    const auto* shown = &kExtensionPages.back();
    for (const ExtensionPage& p : kExtensionPages) {
        if (p.number == page) shown = &p;
    }
    settings::row(ui, [&](ui::Ui& row) {
        for (const ExtensionPage& p : kExtensionPages) {
            const ui::Response r = settings::button(row, p.name, true, 154.0f);
            ui::set_accessible_selected(row, r, &p == shown, true);
            // shown was settled before the row was drawn, so the new page appears on the next
            // pass.
            if (r.clicked) page = p.number;
        }
    });
    settings::label(ui, fmt::format("{} — additional setting, not part of the original game", shown->name));
    ui::ScrollArea::vertical().show(ui, [&](ui::Ui& body) { cd_music_settings_page(shown->number, view, body); });
}

void settings_page(const SettingsScreenView& view, ui::Ui& ui) {
    if (settings::button(ui, "Back").clicked) {
        view.go_back();
        // Nothing more is drawn after going back, so the page does not go on using state that
        // go_back may have changed.
        return;
    }
    if (view.menu.modern_menus) {
        modern_settings_screen(view, ui);
    } else {
        extension_settings_tabs(view, ui);
    }
}

}  // namespace kx::client::desktop
