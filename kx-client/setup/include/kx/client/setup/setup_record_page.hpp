// The setup record page: the body of the local hotseat Setup screen in its
// plain look, drawn by the hub while the application's screen is Setup.
// From here the user opens Missions, imports a GAME record's verified seed
// and terrain reference, types a seed and notes, reaches the resource
// editors and the terrain-and-kelbo preview, sees which strikes the
// previewed landscape allows, saves or restores the setup profile, clears
// the decoded preview cache and opens the team and scheme imports. Every
// file is read by a source-worker job; the page starts, cancels and shows.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/setup/setup_import_section.hpp"
#include "kx/client/setup/setup_page_view.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::match_scene {
struct WorldScene;
}

namespace kx::client::setup {

// The setup pages' view with the record page's own fields: the import
// section, the setup record's file name and label, the scene preview held
// (its scene and terrain key) and the scene-preview focus hint, and the
// shell's operations the page calls.
struct RecordPageView : SetupPageView {
    ImportSectionView import_section;
    std::string& setup_record_file;
    const std::optional<std::vector<std::uint8_t>>& saved_game_setup;
    const std::string& game_setup_label;
    std::optional<ui::Id>& focus_return;
    bool& scene_preview_focus;
    const std::shared_ptr<match_scene::WorldScene>& preview_scene;
    const std::optional<std::string>& preview_key;
    std::function<void()> request_scene_preview;
    std::function<void()> save_setup_profile;
    std::function<void()> restore_saved_setup;
    // Missions from the setup page's button, without a team.
    std::function<std::expected<void, std::string>()> open_missions_from_setup;
    // The hub's resource editor cards.
    std::function<void(ui::Ui&)> workshop_cards;
};

// The strike availability lines: one message while the selected terrain's
// preview or the weapon settings are missing, else the caption "Strike
// availability" and one "name: status" line per strike weapon.
std::vector<std::string> strike_availability_lines(const RecordPageView& shell);

// Draws the page; after "Missions" is pressed it stops drawing for the frame.
void setup_record_page(RecordPageView& shell, ui::Ui& region);

}  // namespace kx::client::setup
