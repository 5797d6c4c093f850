// Writing an edited double back into an integer: rounded half away from zero,
// saturated to the type, NaN as 0. Shared by the numeric controls.
#pragma once

#include <cmath>
#include <limits>

namespace kx::ui::widgets_detail {

template <class T>
T round_to_integer(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The largest value may round up as a double (2^64 for the 64-bit type),
    // so reaching it saturates.
    if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

}  // namespace kx::ui::widgets_detail
