// The last battle setup the user played: remembered in the play-setup
// profile when a match starts from the setup, and brought back when the
// setup pages open in a later run.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace kx::client::profile_store {
struct UserProfile;
}

namespace kx::client::desktop {

class DesktopShell;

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

// Called on every frame of the setup pages: once the team library has
// settled, reads the play-setup profile and brings back its teams (found in
// the library by name), schemes and landscape. Gives the page's ready flag
// (1 once a game-data folder is in use, else 0), none off Setup.
std::optional<std::uint8_t> restore_last_setup(DesktopShell& shell, LastSetupTasks& tasks);

// The restore's last step once the profile reached the setup: the teams
// found in the library, the landscape checked, failures reported.
void finish_last_setup_restore(DesktopShell& shell, LastSetupTasks& tasks);

// Stores the current setup as the last battle setup when it differs from
// the one stored. Acts only on Setup, once the profile was read and user
// storage is known; a refused write leaves the setup in force and says so.
void remember_battle_setup(DesktopShell& shell, LastSetupTasks& tasks);
// The same, with the tasks of the shell's frame pages (none: nothing).
void remember_battle_setup(DesktopShell& shell);
// Called on every frame: starts the pending store once the worker is free.
void save_pending_battle_setup(DesktopShell& shell, LastSetupTasks& tasks);

// Starts storing the given setup as the play-setup profile.
[[nodiscard]] std::expected<void, std::string> save_setup_profile_record(
    DesktopShell& shell, std::shared_ptr<const profile_store::UserProfile> record);

}  // namespace kx::client::desktop
