// What a source job hands back: one Inspection (28 kinds, in this order) or a
// user-facing error text. The kinds whose payload belongs to a subsystem that
// is built elsewhere carry it type-erased until that subsystem lands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/match_scene/scene_key.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/source/preview_cache.hpp"
#include "kx/platform/audio.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::terrain_generation {
struct GeneratedTerrain;
struct ImportedTerrainResult;
struct StartLibraryResult;
}  // namespace kx::client::terrain_generation
namespace kx::client::weapon_editor {
class WeaponEditor;
}
namespace kx::client::preview {
struct BankCatalogue;
struct SetupImport;
struct LegacyInspection;
}  // namespace kx::client::preview
namespace kx::client::team_import {
class TeamImport;
}
namespace kx::client::match_scene {
struct WorldScene;
}
namespace kx::client::frontend_menu::document {
struct Document;
}
namespace kx::client::desktop {
struct MissionMenu;
}
namespace kx::client::missions {
struct MissionBundle;
}
namespace kx::client::profile_store {
struct UserProfile;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::frontend_menu {
struct MenuAssets;
}
namespace kx::client::language {
struct LanguageDocument;
}

namespace kx::client::source {

// A payload owned on the heap by a job of another subsystem.
using OwnedPayload = std::shared_ptr<const void>;

namespace inspection {
// The team library's records (or the starter teams) and the saved progress.
struct MissionMenu {
    std::shared_ptr<const desktop::MissionMenu> menu;
};
// The prepared mission with the request identity it answers.
struct MissionPrepared {
    std::shared_ptr<const missions::MissionBundle> bundle;
    std::uint64_t request = 0;
};
// A mission preparation refused over one of the mission's files, which the
// data folder's health then counts as damaged.
struct MissionRefused {
    std::string text;
    data_health::DamagedMember damaged;
    std::uint64_t request = 0;
};
// The progress now stored.
struct MissionProgressSaved {
    MissionProgress progress;
};
// A frontend cue's sample, checked as cue input, with the request and cue it answers.
struct FrontendWaveform {
    std::string source;
    std::uint64_t length = 0;
    platform::AudioSource reader;
    std::uint64_t request = 0;
    std::uint8_t cue = 0;
};
// The frontend's resources with the notice saying where they came from.
struct FrontendMenu {
    std::string status;
    std::shared_ptr<const frontend_menu::MenuAssets> assets;
};
// The cached or imported language document; none when no language is cached.
struct FrontendLanguage {
    std::shared_ptr<const language::LanguageDocument> document;
    std::uint64_t request = 0;
};
struct FrontendAbout {
    std::shared_ptr<const frontend_menu::document::Document> document;
    std::uint64_t request = 0;
};
struct TerrainGenerated {
    std::shared_ptr<const terrain_generation::GeneratedTerrain> terrain;
};
// One imported landscape or drawing, or the five-terrain start library; each
// carries the echoed request tag and the source's digest.
struct TerrainImported {
    std::variant<std::shared_ptr<const terrain_generation::ImportedTerrainResult>,
                 std::shared_ptr<const terrain_generation::StartLibraryResult>>
        result;
};
// An edited terrain prepared for the setup: the request's two paths and its
// very landscape buffer, with the match resources read for it.
struct TerrainAdoption {
    std::string landscape_path;
    std::string resource_path;
    std::shared_ptr<const std::vector<std::uint8_t>> landscape;
    std::uint64_t request = 0;
    OwnedPayload resources;
};
struct BankAudioSource {
    std::string folder;
    std::shared_ptr<const assets::NativeDirectory> directory;
};
struct BankSoundBytes {
    std::string source;
    std::vector<std::uint8_t> bytes;
};
// A user file's bytes as loaded, labelled with its file name; absent when no
// file is stored. The library decodes them again on the main thread.
struct StoredContent {
    std::string file;
    std::optional<std::vector<std::uint8_t>> bytes;
    OwnedPayload decoded;
};
using ContentLoaded = StoredContent;
struct ContentSaved {
    std::string file;
};
struct ProfileSaved {};
// The decoded profile, the shell prepared from it and the index of the folder it names.
struct ProfileRestored {
    std::shared_ptr<const profile_store::UserProfile> profile;
    std::shared_ptr<const shell::Shell> state;
    std::shared_ptr<const assets::NativeDirectory> directory;
    bool migrated = false;
};
struct Legacy {
    std::string path;
    std::uint64_t length = 0;
    std::shared_ptr<const preview::LegacyInspection> inspection;
};
struct Audio {
    std::string path;
    std::uint64_t length = 0;
    platform::AudioSource reader;
    std::uint8_t channel = 0;
};
// The health is absent when no starter-file check was made (a restored profile).
struct Index {
    std::string folder;
    std::optional<DataHealth> health;
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::uint64_t file_count = 0;
};
struct File {
    std::string path;
    std::uint64_t length = 0;
};
// The speech cue catalogue read, or refused over its bytes: then there is no
// catalogue and the data folder's health counts the file as damaged.
struct Banks {
    std::string path;
    std::uint64_t length = 0;
    std::shared_ptr<const preview::BankCatalogue> catalogue;
    std::optional<data_health::DamagedMember> damaged;
};
struct Setup {
    std::string path;
    std::uint64_t length = 0;
    std::shared_ptr<const preview::SetupImport> import;
};
// A weapon scheme read, or refused over its bytes: then there is no editor,
// the data folder's health counts the file as damaged, and the load fails
// with kWeaponSchemeRefused.
struct Weapons {
    std::string path;
    std::uint64_t length = 0;
    std::shared_ptr<const weapon_editor::WeaponEditor> editor;
    std::optional<data_health::DamagedMember> damaged = {};
};
inline constexpr std::string_view kWeaponSchemeRefused =
    "Could not load the weapon scheme. Choose a complete WEP file with a supported header.";
struct Options {
    std::vector<std::uint8_t> bytes;
    std::string path;
    std::uint64_t length = 0;
};
struct Teams {
    std::string path;
    std::uint64_t length = 0;
    std::shared_ptr<const team_import::TeamImport> import;
};
struct Preview {
    std::string text;
    ResourcePreview preview;
};
// The prepared scene, moved whole to the main thread, which alone steps it.
struct Scene {
    std::string terrain;  // the landscape's path
    std::string kelbo;    // the sprite entry
    std::string source;   // the sprite archive's path
    match_scene::SceneKey key;
    std::shared_ptr<match_scene::WorldScene> scene;
};
// What a scene would show, the scene itself dropped: its size, the frame
// count of the sprite it shows, the kelbo's resolved position and whether it
// can walk.
struct SceneData {
    std::string terrain;
    std::string kelbo;
    std::string source;
    match_scene::SceneKey key;
    std::uint16_t width = 0, height = 0;
    std::uint16_t frame_count = 0;
    std::uint16_t anchor_x = 0, anchor_y = 0;
    bool can_walk = false;
};
}  // namespace inspection

using Inspection =
    std::variant<inspection::MissionMenu, inspection::MissionPrepared, inspection::MissionRefused,
                 inspection::MissionProgressSaved, inspection::FrontendWaveform, inspection::FrontendMenu,
                 inspection::FrontendLanguage, inspection::FrontendAbout, inspection::TerrainGenerated,
                 inspection::TerrainImported, inspection::TerrainAdoption, inspection::BankAudioSource,
                 inspection::BankSoundBytes, inspection::StoredContent, inspection::ContentSaved,
                 inspection::ProfileSaved, inspection::ProfileRestored, inspection::Legacy, inspection::Audio,
                 inspection::Index, inspection::File, inspection::Banks, inspection::Setup, inspection::Weapons,
                 inspection::Options, inspection::Teams, inspection::Preview, inspection::Scene, inspection::SceneData>;

using JobResult = std::variant<Inspection, std::string>;  // the Inspection or the error text

// A frontend sound request (kind, flavour, value) as one of the 28 cues.
struct FrontendWaveformCue {
    std::uint8_t cue = 0;
    static std::optional<FrontendWaveformCue> from_variant(std::uint32_t kind, std::uint32_t flavour,
                                                           std::uint32_t value);
};

}  // namespace kx::client::source
