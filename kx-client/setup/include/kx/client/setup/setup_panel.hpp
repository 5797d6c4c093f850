// The supplied option and weapon scheme files of the open game-data folder,
// listed once from its index for every page that offers them: the original
// setup page, the scheme window's preset row, the open-scheme dialog.
#pragma once

#include <string>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::setup {

struct SetupPanel {
    std::vector<std::string> option_scheme_paths;
    std::vector<std::string> weapon_scheme_paths;
    bool indexed = false;  // the lists were built from the folder in use

    // Builds both lists the first time it is called with an index: the
    // files under "options/" ending in ".opt" and under "weapons/" ending in
    // ".wep" (ASCII case ignored), spelled as the index spells them, sorted
    // by their lower-cased text. Does nothing without an index or once built.
    void index_paths(const assets::NativeDirectory* index);
    // Another data folder is installed: the lists are built again from its index.
    void forget_index();
};

}  // namespace kx::client::setup
