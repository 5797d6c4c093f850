// A team file's records added to the library through the editor, on a copy
// of it so that a refusal leaves the panel as it was.
#include "kx/client/team_library/team_pool_import.hpp"

#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_library {

std::expected<std::vector<std::uint64_t>, std::string> add_teams_to_library(TeamPanel& panel,
                                                                            std::span<const std::uint8_t> pool,
                                                                            std::uint8_t& remembered_difficulty) {
    TeamEditor copy = panel.editor;
    if (panel.selected && panel.form) {
        if (auto applied = copy.edit(*panel.selected, *panel.form); !applied)
            return std::unexpected(std::move(applied.error()));
    }
    auto identities = copy.import(pool);
    if (!identities) return identities;
    panel.editor = std::move(copy);
    if (!identities->empty()) team_fields_by_id(panel, true, identities->front(), remembered_difficulty);
    return identities;
}

std::string teams_added_notice(std::size_t count) {
    return "Added " + std::to_string(count) + " teams. Save the library to keep them.";
}

}  // namespace kx::client::team_library
