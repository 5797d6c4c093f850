// The real settings behind the checks' view, and the strike word lookup.
#include "kx/client/hotseat_match/configuration/settings_view.hpp"

#include <fmt/format.h>

#include "kx/base/check.hpp"

namespace kx::client::hotseat_match::configuration {

// A slot outside the valid range is a caller's mistake, so it trips a check instead of returning
// an error; build_slot_tables stays within 0 to 48.
Descriptor GameSettingsView::discriminators(std::uint8_t slot) const {
    const auto id = formats::GameWeaponId::from_raw(slot);
    KX_CHECK(id.has_value(), "descriptor words exist for GAME slots 0 to 48 only");
    return settings_.discriminators(*id);
}

// Turns a missing word into an error that names the slot and the offset in hexadecimal. A stored
// zero counts as present and is returned.
[[nodiscard]] std::expected<std::int32_t, std::string> weapon_setting_by_key(const WeaponSettingsView& settings,
                                                                             std::uint8_t slot, std::uint16_t offset) {
    if (auto v = settings.game(slot, offset)) return *v;
    return std::unexpected(fmt::format("Strike {} is missing checked GAME word {:#x}.", slot, offset));
}

}  // namespace kx::client::hotseat_match::configuration
