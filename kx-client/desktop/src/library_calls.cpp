// The shell as the host of the library jobs started on it.
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

content::LibraryStorage library_storage(const DesktopShell& shell) {
    return content::LibraryStorage{
        [&shell](std::string_view unavailable) { return shell.user_storage_dir(unavailable); },
        [&shell] { return shell.original_data_roots(); }, *shell.stores};
}

content::LibraryHost library_host(DesktopShell& shell) {
    return content::LibraryHost{library_storage(shell), shell.source_worker, [&shell] { shell.note_job_started(); }};
}

}  // namespace kx::client::desktop
