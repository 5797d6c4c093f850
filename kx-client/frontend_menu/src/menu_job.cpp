// The frontend menu job's body and its steps.
#include "kx/client/frontend_menu/menu_job.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/job_context.hpp"
#include "kx/formats/theme_sidecar.hpp"
#include "kx/platform/audio.hpp"

namespace kx::client::frontend_menu {
namespace {

// Picks the artwork for the frontend menu and reports it with a one-line notice. load_menu_artwork
// runs choose_source, which tries a data-only bundle in the folder, then the bundle saved in the
// local store, then a fresh import from the frontend program, and saves what it imported. A bundle
// from any of the three must parse and its samples must decode before it is used. Terrain colours
// are read from the folder last, so they are never part of the saved bundle. Checkpoints between
// the steps let a cancelled job stop early, and refused_folder_file later turns a finished message
// back into the damaged file's name.
constexpr std::string_view kDataOnlyNotice = "Original menu artwork loaded from data-only resources.";
constexpr std::string_view kLocalNotice = "Original frontend resources loaded from your local data-only import.";
// This text is the first half of a prefix: the reason and a space follow, then the notice of the
// import that replaced the unreadable bundle, all on one line.
constexpr std::string_view kPreviousUnreadable = "Previous artwork import could not be read: ";
// refused_folder_file strips exactly this text from the front of a message, so a notice built from
// it must begin with it and continue directly with the import error.
constexpr std::string_view kFallbackNotice =
    "Existing data-only frontend import retained. Newer setup/default/sample resources could not be imported: ";
constexpr std::string_view kNoStorageNotice =
    "Original menu artwork loaded for this run. User storage is unavailable; a data-only artwork bundle can be "
    "supplied separately.";
constexpr std::string_view kImportedNotice =
    "Original menu artwork imported. Future starts can use the data-only import without frontend.exe.";
constexpr std::string_view kSaveFailedNotice = "Artwork is available for this run; local import could not be saved: ";

std::unexpected<std::string> fail_menu_job(std::string_view text) { return std::unexpected(std::string(text)); }

// A reader's refusal of a file of the folder, with the file's name.
std::string in_file(std::string_view path, std::string_view text) { return fmt::format("{}: {}", path, text); }

// The bundle's assets once they read back and their samples decode; a
// refused bundle read from the folder's file `path` names it.
[[nodiscard]] std::expected<MenuAssets, std::string> read_checked(Bytes bundle, const source::JobContext& context,
                                                                  std::string_view path = {}) {
    auto assets = MenuAssets::from_bundle(bundle);
    // The file name goes in front of the parser's refusal alone. A sample failure or a
    // cancellation from the next step passes through without it, so refused_folder_file finds no
    // file in those texts.
    if (!assets) return std::unexpected(path.empty() ? std::move(assets.error()) : in_file(path, assets.error()));
    if (auto ok = validate_frontend_samples(*assets, context); !ok) return std::unexpected(std::move(ok.error()));
    return assets;
}

std::string unavailable_text(const assets::AssetError& error) {
    return "Original menu artwork is unavailable: " + assets::to_string(error) +
           ". Import artwork from your original installation or supply " + std::string(kDataOnlyBundlePath) +
           ". Play and Settings remain available.";
}

// The encoded bundle travels beside the assets read from it because choose_source hands the bundle
// to the store and the assets to the caller.
struct Imported {
    std::vector<std::uint8_t> bundle;
    MenuAssets assets;
};

// Converts the program to a bundle and then reads that bundle back through read_checked, so the
// bytes that later reach the store have already been parsed and their samples decoded. An
// unreadable program gives the advice from unavailable_text, which carries no leading file name; a
// program that reads but does not convert is reported under its name.
[[nodiscard]] std::expected<Imported, std::string> import_executable(const assets::NativeDirectory& directory,
                                                                     const source::JobContext& context) {
    auto program = directory.read(kFrontendProgram);
    if (!program) return std::unexpected(unavailable_text(program.error()));
    auto bundle = MenuAssets::bundle_from_pe(program->bytes);
    if (!bundle) return std::unexpected(in_file(kFrontendProgram, bundle.error()));
    auto assets = read_checked(*bundle, context, kFrontendProgram);
    if (!assets) return std::unexpected(std::move(assets.error()));
    return Imported{std::move(*bundle), std::move(*assets)};
}

// Steps 1 to 5: the assets and their notice, before the theme colours.
[[nodiscard]] std::expected<std::pair<std::string, MenuAssets>, std::string> choose_source(
    const assets::NativeDirectory& directory, const JobStore& local, const source::JobContext& context) {
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    auto data_only = directory.read(kDataOnlyBundlePath);
    if (data_only) {
        // A data-only bundle that exists in the folder is final. If it is refused the job fails
        // with its name, and neither the local store nor the program is tried.
        auto assets = read_checked(data_only->bytes, context, kDataOnlyBundlePath);
        if (!assets) return std::unexpected(std::move(assets.error()));
        return std::pair{std::string(kDataOnlyNotice), std::move(*assets)};
    }
    // Only a missing bundle leads on to the other sources. Any other read error ends the job, so a
    // present but unreadable bundle is not silently replaced.
    if (data_only.error().kind != assets::AssetError::Kind::Missing)
        return std::unexpected(assets::to_string(data_only.error()));

    // At most one of these two is set: pending explains a saved bundle that could not be used,
    // while fallback holds one that reads well but lacks newer parts.
    std::string pending;
    std::optional<MenuAssets> fallback;
    if (local.store) {
        auto stored = local.store->load();
        if (!stored) {
            // A store that cannot be read does not stop the job. The reason waits in pending and
            // is put in front of the notice if the import succeeds.
            pending = std::string(kPreviousUnreadable) + stored.error() + " ";
        } else if (*stored) {
            auto assets = read_checked(**stored, context);
            if (!assets) {
                pending = std::string(kPreviousUnreadable) + assets.error() + " ";
            } else if (local_import_complete(*assets)) {
                return std::pair{std::string(kLocalNotice), std::move(*assets)};
            } else {
                // An incomplete saved bundle is still usable, so it is kept in case the import
                // below fails.
                fallback = std::move(*assets);
            }
        }
    }

    // read_checked may have stopped on a cancellation that was recorded above as an unreadable
    // bundle. Checking again here ends the job before the costly import starts.
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    auto imported = import_executable(directory, context);
    if (!imported) {
        // The import can fail because the job was cancelled, so this is asked first; otherwise a
        // cancelled job could return the fallback as a success.
        if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
        if (!fallback) return std::unexpected(std::move(imported.error()));
        return std::pair{std::string(kFallbackNotice) + imported.error(), std::move(*fallback)};
    }
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    // Without a store the import still serves this run. Returning here also keeps save_for_job
    // from dereferencing an empty store.
    if (!local.store) return std::pair{pending + std::string(kNoStorageNotice), std::move(imported->assets)};
    auto saved = save_for_job(local, imported->bundle, context);
    // A failed save is a notice and not an error, since the assets are already in memory.
    if (!saved) return std::pair{pending + std::string(kSaveFailedNotice) + saved.error(), std::move(imported->assets)};
    return std::pair{pending + std::string(kImportedNotice), std::move(imported->assets)};
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> validate_frontend_samples(const MenuAssets& assets,
                                                                         const source::JobContext& context) {
    // The checkpoint runs before each sample, so a cancel waits for one decode at most. The
    // envelope check comes before the decoder is given the bytes, and the first sample that fails
    // ends the whole check.
    for (const auto& [id, bytes] : assets.samples) {
        if (auto ok = context.checkpoint(); !ok) return ok;
        if (!sample_envelope_ok(*bytes)) return fail_menu_job(kSampleEnvelopeText);
        platform::AudioSource source{std::make_shared<platform::MemoryReader>(*bytes), bytes->size(),
                                     platform::AudioFormat::Wav};
        if (auto checked = platform::validate_cue_input(platform::AudioCategory::Effects, std::move(source)); !checked)
            return std::unexpected("Original frontend sample could not be decoded: " +
                                   std::string(platform::audio_error_text(checked.error())));
    }
    return context.checkpoint();
}

// The caller must have made sure that store.store is set. The size is compared with the bound
// before the store is called, and a size equal to the bound is accepted. The last checkpoint can
// report a cancellation even though the save itself succeeded.
[[nodiscard]] std::expected<void, std::string> save_for_job(const JobStore& store, Bytes bytes,
                                                            const source::JobContext& context) {
    if (auto ok = context.checkpoint(); !ok) return ok;
    if (bytes.size() > store.bound) return fail_menu_job("User content exceeds its storage limit.");
    if (auto saved = store.store->save_for_job(bytes, *context.cancelled); !saved) return saved;
    return context.checkpoint();
}

[[nodiscard]] std::expected<void, std::string> load_terrain_colours(MenuAssets& assets,
                                                                    const assets::NativeDirectory& directory,
                                                                    const source::JobContext& context) {
    // Old colours are dropped first, so a second call leaves no entry for a folder that has since
    // gone.
    assets.terrain_colours.clear();
    std::map<std::string, std::string> folders;  // lookup key to the folder's text
    for (const auto& [key, entry] : directory.entries()) {
        if (entry.is_directory()) continue;
        const std::size_t slash = entry.text.rfind('/');
        if (slash == std::string::npos) continue;
        // The comparison is on the lower-cased last part. For "Themes/Snow/Level.dir" the last
        // slash is at 11, the name becomes "level.dir" and the folder is "Themes/Snow". Entries at
        // the root have no slash and were skipped above.
        const std::string last = assets::unicode_lower(std::string_view(entry.text).substr(slash + 1));
        if (last != "level.dir" && last != "water.dir") continue;
        auto folder = assets::AssetPath::parse(std::string_view(entry.text).substr(0, slash));
        // A folder holding both files, or spelled in two ways with the same key, is kept once with
        // the first spelling met.
        if (folder) folders.emplace(folder->key(), folder->text());
    }
    for (const auto& [key, folder] : folders) {
        if (auto ok = context.checkpoint(); !ok) return ok;
        const std::string path = folder + "/colour.txt";
        auto info = directory.info(path);
        // The listed length is checked before the read, so an oversized colour file is never
        // loaded. A folder whose file is absent, too long, unreadable or unparsable simply gets no
        // colour; only a checkpoint can fail this function.
        if (!info || (*info)->length > kColourFileBound) continue;
        auto bytes = directory.read(path);
        if (!bytes) continue;
        auto colour = formats::theme_sidecar::parse_water_colour(bytes->bytes);
        if (!colour) continue;
        assets.terrain_colours[key] = *colour;
    }
    return {};
}

std::optional<source::data_health::DamagedMember> refused_folder_file(std::string_view text) {
    // A fallback notice carries the import error after its fixed text, so removing that text lets
    // one prefix test serve both failures and fallback notices.
    if (text.starts_with(kFallbackNotice)) text.remove_prefix(kFallbackNotice.size());
    for (std::string_view path : {kFrontendProgram, kDataOnlyBundlePath}) {
        // An empty text makes in_file yield just the path, a colon and a space, so this prefix
        // follows the format used when the message was built. What remains after it is the reason.
        const std::string prefix = in_file(path, "");
        if (text.starts_with(prefix))
            return source::data_health::DamagedMember{std::string(path), {}, std::string(text.substr(prefix.size()))};
    }
    return std::nullopt;
}

// Decides whether a saved bundle can be used without a new import. It asks for presence and not
// for content: if string 3512 alone is absent, the result is false and choose_source tries the
// program again, keeping the bundle as its fallback. Adding an ID to these lists therefore makes
// older saved bundles without it count as incomplete.
bool local_import_complete(const MenuAssets& a) {
    constexpr std::array<std::uint16_t, 11> kStrings{17, 119, 140, 141, 600, 743, 744, 2028, 2133, 3500, 3512};
    constexpr std::array<std::uint32_t, 35> kDialogs{2141, 2142, 2144, 2145, 102, 154, 155, 194, 195, 198, 203, 205,
                                                     206,  207,  208,  209,  221, 222, 243, 245, 246, 295, 297, 302,
                                                     327,  402,  4938, 139,  140, 143, 145, 288, 149, 131, 152};
    const bool sections = a.readout_units && a.startup_labels && a.random_names && a.cd_titles;
    const bool images = a.images.size() == kMenuImages.size() && a.default_weapon_scheme && a.credits_background &&
                        a.editor_icons && a.results_artwork && a.multiplayer_artwork && a.video_previews &&
                        a.statistics_background && a.mission_failure_background && a.missions_button_faces;
    const bool samples = std::ranges::all_of(kSampleIds, [&](std::uint16_t id) { return a.samples.contains(id); }) &&
                         a.samples.contains(kClickId);
    const bool texts =
        a.base_table && std::ranges::all_of(kStrings, [&](std::uint16_t id) { return a.base_table->contains(id); });
    const bool dialogs =
        a.dialogs && std::ranges::all_of(kDialogs, [&](std::uint32_t id) { return a.dialogs->contains(id); });
    return sections && images && samples && texts && dialogs;
}

[[nodiscard]] std::expected<MenuArtwork, std::string> load_menu_artwork(const assets::NativeDirectory& directory,
                                                                        const JobStore& local,
                                                                        const source::JobContext& context) {
    auto chosen = choose_source(directory, local, context);
    if (!chosen) {
        // Whatever step noticed the cancellation, and however its text was wrapped on the way, the
        // caller gets the one cancelled text.
        if (context.is_cancelled()) return fail_menu_job(source::kCancelledText);
        return std::unexpected(std::move(chosen.error()));
    }
    if (auto ok = load_terrain_colours(chosen->second, directory, context); !ok) return std::unexpected(ok.error());
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    // The assets become shared and const here, so whatever changes them, such as the terrain
    // colours, has to come before this line.
    return MenuArtwork{std::move(chosen->first), std::make_shared<const MenuAssets>(std::move(chosen->second))};
}

}  // namespace kx::client::frontend_menu
