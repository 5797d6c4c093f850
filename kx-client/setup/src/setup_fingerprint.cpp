// The setup fingerprint: SHA-256 over the twenty inputs a background job's
// result depends on, each written as its byte length (64-bit little-endian)
// and its bytes. It is compared only with itself within one run, so the text
// forms need only be deterministic and tell values apart.
#include <bit>
#include <string>

#include "kx/base/debug_form.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

namespace {

std::string scene_anchor_form(const SceneAnchor& anchor) {
    return base::DebugForm::record("SceneAnchor").field("x", anchor.x).field("y", anchor.y).finish();
}

std::string match_options_form(const hotseat_match::configuration::SupportedMatchOptions& options) {
    std::string revivo = "[";
    for (std::size_t i = 0; i < options.revivo_per_team.size(); ++i) {
        if (i) revivo += ", ";
        revivo += base::debug_value(options.revivo_per_team[i]);
    }
    revivo += "]";
    return base::DebugForm::record("SupportedMatchOptions")
        .field("revivo_per_team", revivo)
        .field("first_team", options.first_team)
        .field("gravity_percent", options.gravity_percent)
        .field("fuse_seconds", options.fuse_seconds)
        .finish();
}

void feed(base::Sha256& hash, std::string_view field) {
    std::array<std::uint8_t, 8> length{};
    std::uint64_t n = field.size();
    for (auto& b : length) {
        b = static_cast<std::uint8_t>(n);
        n >>= 8;
    }
    hash.update(length);
    hash.update(field);
}

}  // namespace

std::array<std::uint8_t, 32> DesktopShell::setup_fingerprint() const {
    base::Sha256 hash;
    feed(hash, kx::client::shell::debug_form(shell.page, shell.editor_kind));
    feed(hash, kx::client::shell::debug_form(shell.state.draft));
    feed(hash, shell.notes);
    feed(hash, shell.seed_text);
    feed(hash, data_folder_input);
    feed(hash, resource_viewer.file_name);
    feed(hash, resource_viewer.archive_entry);
    feed(hash, std::to_string(resource_viewer.choice));
    feed(hash, file_names.scene_terrain);
    feed(hash, file_names.scene_archive);
    feed(hash, file_names.scene_entry);
    feed(hash, scene_anchor_form(scene_anchor));
    feed(hash, file_names.cue_catalogue);
    feed(hash, file_names.setup_record);
    feed(hash, file_names.team_pool);
    feed(hash, file_names.option_scheme);
    feed(hash, file_names.weapon_scheme);
    feed(hash, file_names.bank_source_folder);
    feed(hash, std::to_string(std::bit_cast<std::uint32_t>(text_scale)));
    feed(hash, match_options_form(match_options));
    return hash.finish();
}

}  // namespace kx::client::desktop
