// The last battle setup the user played: remembered in the play-setup
// profile when a match starts from the setup, and brought back when the
// setup pages open in a later run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/setup/demo_setup.hpp"

namespace kx::client::desktop {

// What the setup pages' restore has done this run.
struct LastSetupTasks {
    enum class Stage : std::uint8_t { NotBegun, ReadingProfile, Done };
    Stage stage = Stage::NotBegun;
    // The profile read for the restore reached the setup.
    bool profile_applied = false;
    // The setup's landscape before the profile replaced it.
    std::string previous_landscape;
    // What the restore reported (also put into the setup notice); empty
    // when everything came back.
    std::string status;
    // The setup as last written (or restored); an unchanged setup is not
    // written again.
    std::shared_ptr<const profile_store::UserProfile> remembered;
    // A setup to store once the source worker is free: Start often finds
    // it busy with the job its own cue began.
    std::shared_ptr<const profile_store::UserProfile> pending;
};

// What the restore and the store of the last battle setup work on beyond
// the demonstration's view: the data folder in use and the pending quick
// game, with the shell's operations they call.
struct LastSetupView : DemoSetupView {
    const std::optional<std::filesystem::path>& data_folder;
    std::optional<std::uint8_t>& quick_game_request;
    // The frontend clock's word (the demonstration's wall clock when set).
    std::function<std::expected<std::uint32_t, std::string>()> clock_word;
    // The setup's teams without the team editor; the team library's first load.
    std::function<void()> import_game_teams;
    std::function<void()> request_saved_teams;
    // User storage is known.
    std::function<bool(std::string_view unavailable)> user_storage_available;
    // The profile's restore job; the profile of the applied setup, why it
    // cannot be saved, and the start of a store of the given one.
    std::function<void()> restore_saved_setup;
    std::function<profile_store::UserProfile()> assemble_setup_profile;
    std::function<std::expected<void, std::string>()> check_profile_savable;
    std::function<std::expected<void, std::string>(std::shared_ptr<const profile_store::UserProfile>)>
        save_setup_profile_record;
};

// Called on every frame of the setup pages: once the team library has
// settled, reads the play-setup profile and brings back its teams (found in
// the library by name), schemes and landscape. Gives the page's ready flag
// (1 once a game-data folder is in use, else 0), none off Setup.
std::optional<std::uint8_t> restore_last_setup(LastSetupView& shell, LastSetupTasks& tasks);

// The restore's last step once the profile reached the setup: the teams
// found in the library, the landscape checked, failures reported.
void finish_last_setup_restore(LastSetupView& shell, LastSetupTasks& tasks);

// Stores the current setup as the last battle setup when it differs from
// the one stored. Acts only on Setup, once the profile was read and user
// storage is known; a refused write leaves the setup in force and says so.
void remember_battle_setup(LastSetupView& shell, LastSetupTasks& tasks);
// Called on every frame: starts the pending store once the worker is free.
void save_pending_battle_setup(LastSetupView& shell, LastSetupTasks& tasks);

}  // namespace kx::client::desktop
