// The structural forms of the identities.
#include "kx/app/identities.hpp"

#include "kx/base/debug_form.hpp"

namespace kx::app {

std::string debug_form(SessionId id) { return base::debug_tuple("SessionId", base::debug_value(id.value)); }
std::string debug_form(TeamId id) { return base::debug_tuple("TeamId", base::debug_value(id.value)); }

}  // namespace kx::app
