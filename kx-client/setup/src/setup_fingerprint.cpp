// The setup fingerprint: SHA-256 over the twenty inputs a background job's
// result depends on, each written as its byte length (64-bit little-endian)
// and its bytes. It is compared only with itself within one run, so the text
// forms need only be deterministic and tell values apart.
#include "kx/client/setup/setup_fingerprint.hpp"

#include <bit>
#include <string>

#include "kx/base/debug_form.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::setup {

namespace {

std::string scene_anchor_form(std::uint16_t x, std::uint16_t y) {
    return base::DebugForm::record("SceneAnchor").field("x", x).field("y", y).finish();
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

std::array<std::uint8_t, 32> setup_fingerprint(const FingerprintInputs& in) {
    const kx::client::shell::Shell& shell = in.shell;
    base::Sha256 hash;
    feed(hash, kx::client::shell::debug_form(shell.page, shell.editor_kind));
    feed(hash, kx::client::shell::debug_form(shell.state.draft));
    feed(hash, shell.notes);
    feed(hash, shell.seed_text);
    feed(hash, in.data_folder_input);
    feed(hash, in.viewer_file_name);
    feed(hash, in.viewer_archive_entry);
    feed(hash, std::to_string(in.viewer_choice));
    feed(hash, in.scene_terrain);
    feed(hash, in.scene_archive);
    feed(hash, in.scene_entry);
    feed(hash, scene_anchor_form(in.scene_anchor_x, in.scene_anchor_y));
    feed(hash, in.cue_catalogue);
    feed(hash, in.setup_record);
    feed(hash, in.team_pool);
    feed(hash, in.option_scheme);
    feed(hash, in.weapon_scheme);
    feed(hash, in.bank_source_folder);
    feed(hash, std::to_string(std::bit_cast<std::uint32_t>(in.text_scale)));
    feed(hash, match_options_form(in.match_options));
    return hash.finish();
}

}  // namespace kx::client::setup
