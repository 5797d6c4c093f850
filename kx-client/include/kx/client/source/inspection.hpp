// What a source job hands back: one Inspection (28 kinds, in this order) or a
// user-facing error text. The kinds whose payload belongs to a subsystem that
// is built elsewhere carry it type-erased until that subsystem lands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/source/data_health.hpp"
#include "kx/client/source/preview_cache.hpp"

namespace kx::assets {
// Declared only, which is enough because the kinds below hold it through shared_ptr. Code that
// looks inside a directory must include its full definition.
class NativeDirectory;
}

namespace kx::client::source {

// A payload owned on the heap by a job of another subsystem.
using OwnedPayload = std::shared_ptr<const void>;

namespace inspection {
// Being the first alternative, this is what a default-constructed Inspection holds, with a null
// payload. It is a different type from the desktop's MissionMenu, which holds the teams
// themselves.
struct MissionMenu { OwnedPayload menu; };
// The request number travels beside the payload, here and in the waveform, language and about
// kinds. It defaults to 0, so a job that leaves it unset looks the same as one answering request
// 0.
struct MissionPrepared { OwnedPayload bundle; std::uint64_t request = 0; };
struct MissionProgressSaved { OwnedPayload progress; };
struct FrontendWaveform { std::string source; std::uint64_t length = 0; OwnedPayload reader; std::uint64_t request = 0; };
struct FrontendMenu { std::string status; OwnedPayload assets; };
struct FrontendLanguage { OwnedPayload language; std::uint64_t request = 0; };
struct FrontendAbout { OwnedPayload document; std::uint64_t request = 0; };
// Same layout as TerrainImported but a type of its own: the alternative held by the variant is the
// only thing that tells the two apart.
struct TerrainGenerated { OwnedPayload terrain; };
struct TerrainImported { OwnedPayload terrain; };
struct TerrainAdoption { OwnedPayload adoption; };
struct BankAudioSource { std::string folder; std::shared_ptr<const assets::NativeDirectory> directory; };
// Holds its bytes by value, so copying the Inspection copies the whole sound; moving it does not.
struct BankSoundBytes { std::string source; std::vector<std::uint8_t> bytes; };
// Missing bytes and an empty vector are different states, so test the optional before its size.
// `decoded` is null unless the job sets it.
struct ContentLoaded { std::string file; std::optional<std::vector<std::uint8_t>> bytes; OwnedPayload decoded; };
struct ContentSaved { std::string file; };
// Has no fields: the kind itself is the whole message.
struct ProfileSaved {};
struct ProfileRestored { OwnedPayload profile; OwnedPayload state; std::shared_ptr<const assets::NativeDirectory> directory; bool migrated = false; };
struct Legacy { std::string path; std::uint64_t length = 0; OwnedPayload inspection; };
// The payload is a pointer to void, so nothing checks the cast back. A reader must cast to exactly
// the type the job stored.
struct Audio { std::string path; std::uint64_t length = 0; OwnedPayload reader; std::uint8_t channel = 0; };
struct Index { std::string folder; DataHealth health; std::shared_ptr<const assets::NativeDirectory> directory; std::uint64_t file_count = 0; };
struct File { std::string path; std::uint64_t length = 0; };
struct Banks { std::string path; std::uint64_t length = 0; OwnedPayload catalogue; };
struct Setup { std::string path; std::uint64_t length = 0; OwnedPayload import; };
// The bytes are shared and const, so copies of this result all point to one buffer, unlike
// Options, which copies its own.
struct Weapons { std::string path; std::uint64_t length = 0; std::shared_ptr<const std::vector<std::uint8_t>> editor; };
struct Options { std::vector<std::uint8_t> bytes; std::string path; std::uint64_t length = 0; };
struct Teams { std::string path; std::uint64_t length = 0; OwnedPayload import; };
struct Preview { std::string text; ResourcePreview preview; };
struct Scene { std::string terrain; std::string kelbo; OwnedPayload scene; };
struct SceneData { std::string terrain; std::string kelbo; std::string source; OwnedPayload placement; };
}  // namespace inspection

using Inspection = std::variant<
    inspection::MissionMenu, inspection::MissionPrepared, inspection::MissionProgressSaved, inspection::FrontendWaveform,
    inspection::FrontendMenu, inspection::FrontendLanguage, inspection::FrontendAbout, inspection::TerrainGenerated,
    inspection::TerrainImported, inspection::TerrainAdoption, inspection::BankAudioSource, inspection::BankSoundBytes,
    inspection::ContentLoaded, inspection::ContentSaved, inspection::ProfileSaved, inspection::ProfileRestored,
    inspection::Legacy, inspection::Audio, inspection::Index, inspection::File, inspection::Banks, inspection::Setup,
    inspection::Weapons, inspection::Options, inspection::Teams, inspection::Preview, inspection::Scene,
    inspection::SceneData>;

using JobResult = std::variant<Inspection, std::string>;  // the Inspection or the error text

// A frontend sound request (kind, flavour, value) as one of the 28 cues.
struct FrontendWaveformCue {
    std::uint8_t cue = 0;
    // The result can be empty, so check it before reading `cue`; a default-made cue is 0 and does
    // not signal a failed lookup.
    static std::optional<FrontendWaveformCue> from_variant(std::uint32_t kind, std::uint32_t flavour, std::uint32_t value);
};

}  // namespace kx::client::source
