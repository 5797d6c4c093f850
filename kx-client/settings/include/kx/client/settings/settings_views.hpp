// What the settings pages reach of the shell, section by section: each view
// is a set of references to the fields its pages read and write, with the
// shell's operations they call as callbacks. The shell builds them
// (desktop/settings_calls.hpp); the pages keep nothing of their own.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/preferences/preferences.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/settings/preview_key_store.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::desktop {

using StorageFolder = std::expected<std::filesystem::path, std::string>;
using DataRoots = std::function<std::vector<std::filesystem::path>()>;

// The display and comfort choices with the records that keep them.
struct DisplayView {
    const StorageFolder& storage;
    DisplayPreferences& display;
    std::optional<UserFileLocation>& display_location;
    std::string& display_notice;
    ComfortPreferences& comfort;
    float& text_scale;
    DataRoots original_data_roots;
};

// The preview step keys: the active and the edited pair, the capture, the
// store and its notices.
struct PreviewKeysView {
    const StorageFolder& storage;
    std::array<ui::Key, 2>& preview_keys;
    std::array<ui::Key, 2>& pending_preview_keys;
    std::unique_ptr<PreviewKeyStore>& preview_key_store;
    std::optional<PreviewKeyCapture>& preview_key_capture;
    ui::Id& preview_key_capture_widget;
    std::string& preview_keys_status;
    SettingsState& settings;
    DataRoots original_data_roots;
};

// The game controls group: the controls state, the controller notice, the
// storage the applied set is saved to, and the shell's controls steps.
struct ControlsPanelView {
    const StorageFolder& storage;
    ControlsState& controls;
    std::string& controller_notice;
    DataRoots original_data_roots;
    std::function<void()> load_saved_controls_once;
    std::function<void()> release_held_inputs;
};

}  // namespace kx::client::desktop
