// Fuzz target: the frontend's dialog templates. The bundle's template group
// holds every frontend dialog, a tenth of a megabyte that the menu-bundle
// target leaves out of its seeds; here the input is one template after the
// two bytes of its dialog number, parsed and checked as the group's reader
// does, and the whole input is also read as a template group. Any input ends
// parsed or with a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto group = fm::read_dialog_templates(bytes); !group) KX_CHECK(!group.error().empty(), "a refusal says why");
    if (size < 2) return 0;
    const std::uint32_t dialog = data[0] | std::uint32_t{data[1]} << 8;
    auto parsed = fm::parse_dialog_template(bytes.subspan(2));
    if (!parsed) {
        KX_CHECK(!parsed.error().empty(), "a refused template says why");
        return 0;
    }
    if (auto checked = fm::check_weapon_template(dialog, parsed->control_rects); !checked)
        KX_CHECK(!checked.error().empty(), "a refused weapon dialog says why");
    return 0;
}
