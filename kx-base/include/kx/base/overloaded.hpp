// A visitor built from lambdas, for std::visit over the variant-based errors.
#pragma once

namespace kx::base {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace kx::base
