// The play-setup profile's save and restore jobs. Encoding, decoding, the
// folder index and the shell's preparation all run on the job thread; the
// main thread only adopts the finished result.
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {
namespace {

using profile_store::StoredFile;
using profile_store::UserProfile;

// A version 1 profile names its files but stores none: they are read again
// from the folder it names, each after a checkpoint.
std::optional<std::string> read_migrated_files(UserProfile& profile, const assets::NativeDirectory& directory,
                                               const JobContext& context) {
    // Pairs each source name with the slot its bytes go to. The pointers refer into the caller's
    // profile, so the loop fills that profile in place.
    const std::pair<const std::string*, StoredFile*> files[] = {
        {&profile.team_pool_source, &profile.team_pool},
        {&profile.option_scheme_source, &profile.option_scheme},
        {&profile.weapon_scheme_source, &profile.weapon_scheme},
        {&profile.game_setup_source, &profile.game_setup},
    };
    for (const auto& [source, file] : files) {
        // An empty name means no file was chosen; its slot stays as decoded.
        if (source->empty()) continue;
        if (auto ok = context.checkpoint(); !ok) return ok.error();
        auto bytes = directory.read(*source);
        if (!bytes) return assets::to_string(bytes.error());
        *file = std::move(bytes->bytes);
    }
    // An empty optional means success. On a failure the files read so far stay in the profile,
    // which the caller then drops with the job.
    return std::nullopt;
}

}  // namespace

std::expected<void, std::string> SourceWorker::save_profile(std::shared_ptr<desktop::ContentStore> store,
                                                            UserProfile profile) {
    // The job owns the profile and a share of the store, so neither depends on the caller once the
    // job is queued.
    return start_context([store = std::move(store),
                          profile = std::move(profile)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto encoded = UserProfile::encode(profile);
        if (!encoded) return JobResult{std::move(encoded.error())};
        // A returned text is the failure; no value means the write went through.
        if (auto failed = write_in_job(*store, *encoded, context)) return JobResult{std::move(*failed)};
        return JobResult{Inspection{inspection::ProfileSaved{}}};
    });
}

std::expected<void, std::string> SourceWorker::restore_profile(std::shared_ptr<desktop::ContentStore> store) {
    return start_context([store = std::move(store)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto loaded = store->load();
        if (!loaded) return JobResult{std::move(loaded.error())};
        // Two levels are tested: the load itself can fail, or it can succeed and find no stored
        // profile, which gets its own text.
        if (!*loaded) return JobResult{std::string(profile_store::kNoProfileText)};
        auto profile = UserProfile::decode(**loaded);
        if (!profile) return JobResult{std::move(profile.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};

        // The folder is opened for every profile, migrated or not, because the result carries the
        // open directory along. A folder that can't be opened therefore fails the restore.
        auto directory = assets::NativeDirectory::open(profile->data_folder, assets::kSourceWorkerLimits);
        if (!directory) return JobResult{assets::to_string(directory.error())};
        // This has to come before the field check and the shell preparation, so that both see the
        // file contents of a migrated profile and not its empty slots.
        if (profile->migrated) {
            if (auto failed = read_migrated_files(*profile, **directory, context)) return JobResult{std::move(*failed)};
        }
        // The field check and the preparation, which is all `validate` does.
        if (auto ok = UserProfile::check_fields(*profile); !ok) return JobResult{std::move(ok.error())};
        auto prepared = UserProfile::prepare_shell(*profile);
        if (!prepared) return JobResult{std::move(prepared.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // Copied out first because the braces below are evaluated left to right, and their first
        // element moves the profile away.
        const bool migrated = profile->migrated;
        return JobResult{Inspection{inspection::ProfileRestored{
            std::make_shared<const UserProfile>(std::move(*profile)),
            std::make_shared<const shell::Shell>(std::move(*prepared)), *directory, migrated}}};
    });
}

}  // namespace kx::client::source
