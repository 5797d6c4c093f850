// The release site of this build, from its configuration (KX_RELEASE_SITE and
// KX_RELEASE_REPOSITORY); only this file is compiled with them.
#include "kx/client/updates/updates.hpp"

#ifndef KX_RELEASE_SITE
#define KX_RELEASE_SITE "https://github.com"
#endif
#ifndef KX_RELEASE_REPOSITORY
#define KX_RELEASE_REPOSITORY "tarvold/tarvold"
#endif

namespace kx::client::updates {

std::string default_release_site() { return KX_RELEASE_SITE; }
std::string default_release_repository() { return KX_RELEASE_REPOSITORY; }

}  // namespace kx::client::updates
