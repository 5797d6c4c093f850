// The shell's own operations that pages and the frame call: full screen and
// the menu record, the window record, the audio
// apply path, the multiplayer settings record, the match-engine slot, the
// update status line, and the host's creator.
#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/device_loss.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

void DesktopShell::toggle_fullscreen(const ui::Context& ctx) {
    menu.preferences.fullscreen = !menu.preferences.fullscreen;
    menu.fullscreen_change_pending = false;
    ctx.send_viewport_cmd({ui::ViewportCommand::Fullscreen{menu.preferences.fullscreen}});
    save_menu_preferences();
}

void DesktopShell::save_menu_preferences() {
    if (!menu.location) return;
    // The settings page shows the status line; the same sentence goes over
    // every page, since a save can follow a click that leaves the page (the
    // Classic menus switch) or come from no page at all (full screen).
    const auto failed = [&](const std::string& why) {
        menu.status = fmt::format("Applies for this run; not saved: {}", why);
        report_save_failure(SavedRecord::Menu, menu.status);
    };
    if (auto outside = check_outside_game_data(menu.location->folder(), original_data_roots()); !outside) {
        failed(outside.error().text);
        return;
    }
    auto text = save_menu_record(menu.preferences);
    if (!text) {
        failed(text.error().text);
        return;
    }
    if (auto written = write_user_file(*menu.location, *text); !written) {
        failed(written.error().text);
        return;
    }
    resolve_save_failure(SavedRecord::Menu);
}

void DesktopShell::save_window_preferences() {
    window_save_due.reset();
    auto saved = desktop::save_window_preferences(window_save, {window_width, window_height, window_maximized},
                                                  original_data_roots());
    if (!saved) {
        report_save_failure(SavedRecord::Window,
                            fmt::format("The window size will not be remembered: {}", saved.error()));
    } else {
        resolve_save_failure(SavedRecord::Window);
    }
}

void DesktopShell::report_save_failure(SavedRecord record, std::string text) {
    const auto same = std::ranges::find(save_failures, record, &SaveFailure::record);
    if (same != save_failures.end()) {
        same->text = std::move(text);
    } else {
        save_failures.push_back({record, std::move(text)});
    }
}

void DesktopShell::resolve_save_failure(SavedRecord record) {
    std::erase_if(save_failures, [record](const SaveFailure& f) { return f.record == record; });
}

void DesktopShell::apply_audio_settings() {
    if (audio_store) {
        const auto refused = [&](const std::string& why) {
            audio_notice = fmt::format("Audio settings not saved or applied: {}. Current settings retained.", why);
        };
        const fs::path& path = audio_store->path();
        if (auto outside = check_outside_game_data(path, original_data_roots()); !outside) {
            refused(outside.error().text);
            return;
        }
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            refused(system_error_text(ec.value()));
            return;
        }
        if (auto saved = audio_store->save(pending_audio); !saved) {
            refused(saved.error());
            return;
        }
        audio_notice = "Audio settings saved.";
    } else {
        audio_notice = "Audio settings applied for this run; user storage unavailable.";
    }
    applied_audio = pending_audio;
    for (DesktopVoice& v : voices)
        if (v.voice) v.voice->set_gain(effective_gain(applied_audio, v.channel, v.base_gain));
}

void DesktopShell::save_multiplayer_settings() {
    if (!multiplayer.settings_location) return;
    const auto failed = [&](const std::string& why) {
        multiplayer.status = fmt::format("Multiplayer settings not saved: {}", why);
    };
    const MultiplayerSettings& s = multiplayer.settings;
    if (s.nation > 49) {
        failed("The multiplayer Nation is outside 1 to 49.");
        return;
    }
    auto text = encode_multiplayer_settings(s.name, s.connection, s.nation);
    if (!text) {
        failed(text.error());
        return;
    }
    if (auto written = write_user_file(*multiplayer.settings_location, *text); !written) failed(written.error().text);
}

std::expected<void, std::string> DesktopShell::replace_match_engine(
    std::string name, std::shared_ptr<const std::vector<std::uint8_t>> data) {
    if (active_match || match_preparation) {
        return std::unexpected(std::string("Return to setup before replacing the match engine."));
    }
    match_engine = MatchEngine{std::move(name), std::move(data)};
    return {};
}

std::unique_ptr<ui::native::App> create_desktop_shell(ui::native::CreationContext creation,
                                                      std::optional<std::string> asset_root,
                                                      ShellEnvironment environment) {
    auto shell = DesktopShell::new_with_normal_match(std::move(asset_root), std::move(environment));
    // The window's frames go through the modern menu while it is chosen.
    shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
    // The saved display choice sizes the interface from the first frame on.
    apply_ui_display_choice(shell->display, creation.context);
    // The controllers open with the window's first frame.
    shell->controls.reopen_requested = true;
    if (creation.render_state && creation.render_state->device) {
        // Shares the slot and the context, not the shell: the device may
        // report from its own thread after the shell is gone.
        creation.render_state->device->set_device_lost_callback(
            [slot = shell->device_loss, ctx = creation.context](const std::string& reason, const std::string& message) {
                graphics_device_lost(
                    *slot, reason, message, [&ctx] { ctx.request_repaint(); }, stderr);
            });
    }
    return shell;
}

ui::native::AppCreator shell_creator(std::optional<std::string> asset_root) {
    return [root = std::move(asset_root)](ui::native::CreationContext creation) mutable
           -> std::expected<std::unique_ptr<ui::native::App>, std::string> {
        return create_desktop_shell(std::move(creation), std::move(root), ShellEnvironment::from_process());
    };
}

}  // namespace kx::client::desktop
