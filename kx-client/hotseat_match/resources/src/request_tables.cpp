// Choosing the tool-kind pose tables.
#include "kx/client/hotseat_match/resources/request_tables.hpp"

#include <array>

namespace kx::client::hotseat_match::resources {

// Kinds index the table directly, so 0 to 6 are valid; 7 and above give a default-made table, not
// an error.
RequestTable tool_kind_requests(std::uint32_t tool_kind) {
    static constexpr std::array<RequestTable, 7> kTables{kToolKind0, kToolKind1, kToolKind2, kToolKind3,
                                                         kToolKind4, kToolKind5, kToolKind6};
    if (tool_kind >= kTables.size()) return {};
    return kTables[tool_kind];
}

// Words 9 to 12 become tool kinds 3 to 6, so 10 gives 4; other words give no kind.
std::optional<std::uint32_t> firearm_tool_kind(std::uint32_t firearm_word) {
    if (firearm_word >= 9 && firearm_word <= 12) return firearm_word - 6;
    return std::nullopt;
}

}  // namespace kx::client::hotseat_match::resources
