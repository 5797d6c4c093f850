// What the shell keeps about the work its pages started and the results they
// show: the page a result must land on (`DesktopPage`, derived from the
// setup state machine's page), the requests that wait for the source worker,
// and the previews, catalogues and summaries the finished jobs left behind.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/missions/mission_page.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/preview_cache.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::frontend_menu {
struct MenuAssets;
}
namespace kx::client::preview {
struct BankCatalogue;
struct LegacyInspection;
}  // namespace kx::client::preview
namespace kx::client::match_scene {
struct WorldScene;
}

namespace kx::client::desktop {

// The page as Back and the result routing see it. The state machine's finer
// pages map onto it: HomeChoice is the settings page, SetupRecord the scene
// preview screen of the setup, SetupEditor an Editor page reached from Setup
// and ResourceEditor a LibraryFeature page reached from the library.
enum class DesktopPage : std::uint8_t {
    Home,
    Play,
    Setup,
    ScenePreview,
    Match,
    Results,
    Multiplayer,
    Library,
    ResourceViewer,
    Settings,
    Editor,
    LibraryFeature,
};

struct PageRoute {
    DesktopPage page = DesktopPage::Home;
    shell::EditorKind editor = shell::EditorKind::Teams;  // Editor and LibraryFeature only
    bool editor_page() const { return page == DesktopPage::Editor || page == DesktopPage::LibraryFeature; }
    bool shows_editor(shell::EditorKind kind) const { return editor_page() && editor == kind; }
    friend bool operator==(const PageRoute&, const PageRoute&) = default;
};
PageRoute page_route(shell::ShellPage page, shell::EditorKind editor);

// One page's request to the source worker, kept until its first result,
// failure or cancellation: what it read and where focus goes back to.
struct PageRequest {
    std::optional<std::string> folder;
    std::uint64_t folder_choice_count = 0;
    std::shared_ptr<const assets::NativeDirectory> directory;
    PageRoute page;
    bool any_page = false;
    bool superseded = false;
    std::uint64_t number = 0;
    std::optional<ui::Id> focus;
    std::uint8_t cue = 0;  // a frontend cue's number
};

// Two folder paths name one folder, compared name by name (both absent
// counts as equal, one absent as different).
bool same_folder_path(const std::optional<std::string>& a, const std::optional<std::string>& b);

// A speech cue of the selected bank, with the default bank's cue to fall
// back to once when the selected bank's file fails.
struct SpeechRequest {
    PageRoute page;
    std::optional<std::string> bank;           // the shell's selected bank text
    std::array<std::string, 3> entry;          // the catalogue entry: name, WAV path, description
    std::optional<std::string> selected_path;  // none: the request names the default bank only
    std::string default_path;
    bool fallback = false;
    std::optional<std::string> selected_failure;  // once the fallback has begun
};

struct PendingRequests {
    MissionRequest mission = MissionRequest::Idle;
    bool mission_waiting = false;  // the missions page's waiting flag
    std::optional<PageRequest> frontend_cue;
    std::optional<PageRequest> language;
    std::optional<PageRequest> about;
    std::optional<PageRequest> artwork;
    std::optional<SpeechRequest> speech;
};

// An artwork result that arrived while the pointer was in use, with its request.
struct ParkedArtwork {
    PageRequest request;
    std::shared_ptr<const frontend_menu::MenuAssets> assets;
    std::string status;
};

// The picture the resource viewer shows, its pixels as uploaded, and the
// viewer camera over it; the mode the user last chose outlives the picture.
struct RetainedResourcePreview {
    std::optional<ui::TextureHandle> texture;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::optional<source::IndexedPreviewState> indexed;
    std::string text;
    std::optional<viewer::ViewerCamera> camera;
    viewer::ViewerMode saved_mode = viewer::ViewerMode::Classic;
};

// What identifies a scene's sprite atlas: a byte string, eight layout
// numbers and one value; two equal descriptions name the same atlas pixels.
struct SceneAtlasDescription {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint64_t, 8> layout{};
    std::uint32_t value = 0;
    friend bool operator==(const SceneAtlasDescription&, const SceneAtlasDescription&) = default;
};

struct RetainedScene {
    // The scene preview screen steps and places the kelbo in it.
    std::shared_ptr<match_scene::WorldScene> scene;
    std::string label;
    std::optional<std::string> key;  // the terrain's asset path
    std::optional<SceneAtlasDescription> atlas_description;  // the scene's atlas; none: not described
    // What the last upload sent, to decide whether the next must send again,
    // and the scene viewer's camera (none until the first upload).
    std::shared_ptr<const ui::ColorImage> uploaded_picture;
    std::shared_ptr<const ui::ColorImage> uploaded_atlas;
    std::optional<SceneAtlasDescription> uploaded_description;
    std::optional<viewer::ViewerCamera> camera;
    // The batch revision the picture texture shows.
    std::uint64_t uploaded_revision = 0;
    bool source_open = false;  // the "Scene sources" window
};

struct RetainedLegacy {
    std::string summary;
    std::shared_ptr<const preview::LegacyInspection> record;
};

struct RetainedCatalogue {
    std::shared_ptr<const preview::BankCatalogue> catalogue;
    std::string summary;
    std::size_t selection = 0;
};

// The file the preview slot keeps beside the scene, released when idle.
struct PreviewSlot {
    bool busy = false;
    std::optional<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> file;
};

// Two indexed previews show the same picture.
bool indexed_preview_unchanged(const std::optional<source::IndexedPreviewState>& a,
                               const std::optional<source::IndexedPreviewState>& b);

}  // namespace kx::client::desktop
