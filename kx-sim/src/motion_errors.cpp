// Texts of the one host-independent contact error.
#include "kx/sim/motion_errors.hpp"

namespace kx::sim {

std::string to_string(const BaseResponseError& error) {
    return fmt::format("body contact response word {:#010x} is unsupported", error.word);
}

std::string debug_form(const BaseResponseError& error, bool pretty) {
    return base::debug_record("UnsupportedResponseWord", {base::DebugField{"word", base::debug_value(error.word)}},
                              pretty);
}

}  // namespace kx::sim
