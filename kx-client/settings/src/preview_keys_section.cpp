// The preview step keys section: Change starts a one-key capture (served by
// the shell's raw-input step before any widget sees the key), Apply puts the
// pending keys in force and saves them, Cancel forgets the pending keys. The
// key notice and the save notice are separate lines, so both results show.
#include <algorithm>

#include <fmt/format.h>

#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/ui.hpp"

#include "kx/client/settings/settings_widgets.hpp"

namespace kx::client::desktop {

namespace {

constexpr std::string_view kReserved = "Navigation and editing keys are reserved. Choose another key.";
constexpr std::string_view kEqual = "Step left and Step right must use different keys.";

// The reserved test comes first, so two identical reserved keys report the reservation and not the
// clash: values 5 and 5 give kReserved, 20 and 20 give kEqual. No value means the pair is
// acceptable.
std::optional<std::string_view> pair_refusal(const std::array<ui::Key, 2>& keys) {
    if (reserved_preview_key(keys[0]) || reserved_preview_key(keys[1])) return kReserved;
    if (keys[0] == keys[1]) return kEqual;
    return std::nullopt;
}

// Records which key is being asked for and which button asked, and requests focus for that button.
// A click on the other button during a capture overwrites all of it, so at most one capture is
// pending. The view is const, but its fields are written through to the caller's state.
void begin_capture(const PreviewKeysView& view, const ui::Response& change, PreviewKeyCapture which) {
    change.request_focus();
    view.preview_key_capture_widget = change.id;
    view.preview_key_capture = which;
    view.preview_keys_status = "Press one unmodified key. Navigation and editing keys are reserved.";
}

}  // namespace

// Accepts 1 to 32 ASCII letters or digits per name. The comparison is case sensitive, so "a" and
// "A" count as different. PreviewPreferences::make applies its own form of these rules when
// saving, so a change to one needs a look at the other.
std::expected<void, std::string> check_preview_key_names(std::string_view left, std::string_view right) {
    const auto valid = [](std::string_view name) {
        return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
    };
    if (!valid(left) || !valid(right)) {
        return std::unexpected(std::string("Preview preferences contain an invalid logical key name"));
    }
    if (left == right) return std::unexpected(std::string("Preview step keys must use different logical names"));
    return {};
}

// The label shows the keys in force while the buttons show the pending ones; the two differ from a
// capture until Apply or Cancel.
void preview_keys_section(const PreviewKeysView& view, ui::Ui& ui) {
    settings::heading(ui, "Preview step keys");
    settings::label(
        ui, fmt::format("Active: left {}, right {}", view.preview_keys[0].name(), view.preview_keys[1].name()));
    settings::row(ui, [&](ui::Ui& row) {
        const ui::Response left =
            settings::button(row, fmt::format("Change left ({})", view.pending_preview_keys[0].name()));
        const ui::Response right =
            settings::button(row, fmt::format("Change right ({})", view.pending_preview_keys[1].name()));
        if (left.clicked) begin_capture(view, left, PreviewKeyCapture::StepLeft);
        if (right.clicked) begin_capture(view, right, PreviewKeyCapture::StepRight);
    });
    // Read after the clicks are handled, so the waiting line appears in the same pass as the click
    // that started the capture.
    if (view.preview_key_capture) {
        settings::label(ui, *view.preview_key_capture == PreviewKeyCapture::StepLeft
                                ? "Waiting for the Step left key…"
                                : "Waiting for the Step right key…");
    }
    if (!view.preview_keys_status.empty()) settings::label(ui, view.preview_keys_status);
    settings::row(ui, [&](ui::Ui& row) {
        // Apply is blocked during a capture because the pending pair may be about to change.
        // Cancel stays enabled, since it also ends the capture.
        const bool idle = !view.preview_key_capture;
        if (settings::button(row, "Apply preview keys", idle).clicked && idle) apply_preview_keys(view);
        if (settings::button(row, "Cancel key changes").clicked) cancel_preview_key_changes(view);
    });
    // Drawn after the Apply button, so a new save result shows in this pass, while the status line
    // above was drawn earlier and shows its new text on the next one.
    if (!view.settings.preview_keys_save_notice.empty()) settings::label(ui, view.settings.preview_keys_save_notice);
    settings::hint(ui, "Manual preview controls only. Apply saves these keys to your user settings.");
}

void apply_preview_keys(const PreviewKeysView& view) {
    if (auto refusal = pair_refusal(view.pending_preview_keys)) {
        view.preview_keys_status = std::string(*refusal);
        return;
    }
    // The keys take effect before any attempt to save, so each failure below still leaves them
    // active for this run. A refused pair has returned already and changes neither the active keys
    // nor the save notice.
    view.preview_keys = view.pending_preview_keys;
    view.preview_keys_status = "Preview keys applied.";

    std::string& saved = view.settings.preview_keys_save_notice;
    if (!view.preview_key_store || !view.storage) {
        saved = "Preview keys not saved: user storage is unavailable. Applied keys work for this run.";
        return;
    }
    const auto failed = [&](std::string_view why) {
        saved = fmt::format("Preview keys not saved: {}. Applied keys work for this run.", why);
    };
    // Runs ahead of the write, so a storage folder that fails the check against the original data
    // roots receives no record.
    if (auto outside = check_outside_game_data(*view.storage, view.original_data_roots()); !outside) {
        return failed(outside.error().text);
    }
    if (auto refusal = pair_refusal(view.preview_keys)) return failed(*refusal);
    // The record holds names rather than key values, so the names need a check of their own: two
    // different keys that shared one name would pass pair_refusal but be refused here.
    const std::string left(view.preview_keys[0].name());
    const std::string right(view.preview_keys[1].name());
    if (auto names = check_preview_key_names(left, right); !names) return failed(names.error());
    if (auto stored = view.preview_key_store->save(left, right); !stored) return failed(stored.error());
    saved = "Preview keys saved for future launches.";
}

// Restores the pending pair from the active one and ends a running capture. The saved record and
// the last save notice are left as they are.
void cancel_preview_key_changes(const PreviewKeysView& view) {
    view.preview_key_capture.reset();
    view.pending_preview_keys = view.preview_keys;
    view.preview_keys_status = "Key changes canceled. Active bindings were retained.";
}

}  // namespace kx::client::desktop
