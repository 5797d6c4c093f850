// Fuzz target: the user's content files: the team library "teams-v1.kxlib",
// the mission progress "missions-v1.kxprogress", the setup profile
// "setup-profile.kx", the scheme library "schemes-v1.kxschemes" and the option
// documents its copies hold. A decoded file writes out to one that decodes to the
// same value. The two checksummed files are also decoded with their SHA-256
// recomputed over the mutated bytes, so that the fields behind the checksum
// are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/content/scheme_library.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_library.hpp"

namespace {

using kx::base::Sha256;

// The team library's SHA-256 closes the file, over everything before it.
void team_library(std::span<const std::uint8_t> bytes) {
    using kx::client::team_library::TeamLibrary;
    auto library = TeamLibrary::decode(bytes);
    if (!library) {
        KX_CHECK(!library.error().empty(), "a refused library says why");
        return;
    }
    auto again = TeamLibrary::decode(library->encode());
    KX_CHECK(again && *again == *library, "a written library reads back the same");
    (void)library->pool_bytes();
}

// The progress record's SHA-256 over its first 80 bytes follows them.
constexpr std::size_t kProgressChecked = 80;

void mission_progress(std::span<const std::uint8_t> bytes) {
    using kx::client::source::MissionProgress;
    auto progress = MissionProgress::decode(bytes);
    if (!progress) {
        KX_CHECK(!progress.error().empty(), "refused progress says why");
        return;
    }
    const auto written = progress->encode();
    auto again = MissionProgress::decode(written);
    KX_CHECK(again && *again == *progress, "written progress reads back the same");
}

void setup_profile(std::span<const std::uint8_t> bytes) {
    using kx::client::profile_store::UserProfile;
    auto profile = UserProfile::decode(bytes);
    if (!profile) {
        KX_CHECK(!profile.error().empty(), "a refused profile says why");
        return;
    }
    auto written = UserProfile::encode(*profile);
    if (!written) return;  // a profile that cannot be restored is not written
    auto again = UserProfile::decode(*written);
    KX_CHECK(again.has_value(), "a written profile reads back");
    UserProfile current = *profile;
    current.migrated = false;  // the writer writes the current version
    KX_CHECK(*again == current, "a written profile reads back the same");
}

void scheme_library(std::span<const std::uint8_t> bytes) {
    using kx::client::content::SchemeLibrary;
    auto library = SchemeLibrary::decode(bytes);
    if (!library) {
        KX_CHECK(!library.error().empty(), "a refused scheme library says why");
        return;
    }
    auto written = SchemeLibrary::encode(*library);
    KX_CHECK(written.has_value(), "a decoded scheme library encodes");
    KX_CHECK(std::ranges::equal(*written, bytes), "a scheme library is written back byte for byte");
}

// An option document held losslessly; edits and presets never make a
// supported draft unsupported.
void option_document(std::span<const std::uint8_t> bytes) {
    using namespace kx::client::content;
    auto editor = OptionEditor::from_bytes(bytes);
    if (!editor) return;
    KX_CHECK(std::ranges::equal(editor->draft(), bytes), "an option document is held byte for byte");
    const bool supported = !editor->diagnostic();
    const OptionWordEdit edit{bytes.size() % 33, static_cast<std::int32_t>(bytes.size() % 7) - 1};
    (void)editor->edit({&edit, 1});
    (void)editor->migrate_frontend();
    if (supported) KX_CHECK(!editor->diagnostic(), "a supported draft stays supported");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    team_library(input);
    mission_progress(input);
    setup_profile(input);
    scheme_library(input);
    option_document(input);

    std::vector<std::uint8_t> sealed(input.begin(), input.end());
    if (sealed.size() >= 32) {
        const auto digest = Sha256::digest(std::span(sealed).first(sealed.size() - 32));
        std::copy(digest.begin(), digest.end(), sealed.end() - 32);
        team_library(sealed);
        scheme_library(sealed);
    }
    if (sealed.size() == kx::client::source::kProgressRecordBytes) {
        const auto digest = Sha256::digest(std::span(sealed).first(kProgressChecked));
        std::copy(digest.begin(), digest.end(), sealed.begin() + kProgressChecked);
        mission_progress(sealed);
    }
    return 0;
}
