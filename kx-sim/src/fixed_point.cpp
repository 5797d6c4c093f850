// Texts of the fixed-point division error.
#include "kx/sim/fixed_point.hpp"

namespace kx::sim {

// The switch has no default, so control reaches the final return only for a kind that no case
// names; the caller then gets an empty string.
std::string to_string(const FixedDivisionError& error) {
    switch (error.kind) {
        case FixedDivisionError::Kind::DivideByZero: return "fixed division denominator is zero";
        case FixedDivisionError::Kind::QuotientOverflow: return "fixed division quotient exceeds a signed word";
    }
    return {};
}

// The unnamed flag is ignored, so either setting gives the same bare kind name.
std::string debug_form(const FixedDivisionError& error, bool) {
    switch (error.kind) {
        case FixedDivisionError::Kind::DivideByZero: return "DivideByZero";
        case FixedDivisionError::Kind::QuotientOverflow: return "QuotientOverflow";
    }
    return {};
}

}  // namespace kx::sim
