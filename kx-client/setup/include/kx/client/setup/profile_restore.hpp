// The results the profile restore and the missions page hand the shell: the
// decoded play-setup profile and the loaded mission menu (whose records the
// missions keep, in mission_page.hpp). The jobs hand them over as these records.
#pragma once

#include "kx/client/missions/mission_page.hpp"
#include "kx/client/profile_store/user_profile.hpp"

namespace kx::client::desktop {

// The restored play-setup profile is the stored record itself.
using UserProfile = profile_store::UserProfile;

}  // namespace kx::client::desktop
