// Fuzz target: the frontend's dialog templates. The bundle's template group
// holds every frontend dialog, a tenth of a megabyte that the menu-bundle
// target leaves out of its seeds. The first byte picks what the rest is:
// 0 to 39, the group with its reading resumed after that many of its 39
// required templates; otherwise one template after the two bytes of its
// dialog number, parsed and checked as the group's reader does. Any input
// ends read or with a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] <= fm::kRequiredDialogTemplates) {
        if (auto group = fm::read_dialog_templates_after(rest, data[0]); !group)
            KX_CHECK(!group.error().empty(), "a refusal says why");
        return 0;
    }
    if (rest.size() < 2) return 0;
    const std::uint32_t dialog = rest[0] | std::uint32_t{rest[1]} << 8;
    auto parsed = fm::parse_dialog_template(rest.subspan(2));
    if (!parsed) {
        KX_CHECK(!parsed.error().empty(), "a refused template says why");
        return 0;
    }
    if (auto checked = fm::check_weapon_template(dialog, parsed->control_rects); !checked)
        KX_CHECK(!checked.error().empty(), "a refused weapon dialog says why");
    return 0;
}
