// The early return of std::expected chains: a step that fails ends the
// calling function with the same error, as LLVM's
// `if (auto E = step()) return E;` does.
//
//   KX_TRY(write_header(out));    // returns std::unexpected(error) on failure
//
// The calling function returns std::expected<_, E> where E can be built from
// the step's error.
#pragma once

#include <expected>
#include <utility>

#define KX_TRY(expr)                                                                                               \
    do {                                                                                                           \
        if (auto kx_try_result = (expr); !kx_try_result) return std::unexpected(std::move(kx_try_result).error()); \
    } while (0)

#include <string>

namespace kx {

// The failure of a step whose error is a message:
//   if (bytes.size() < 4) return kx::fail("the header is cut short");
template <class Text>
std::unexpected<std::string> fail(Text&& text) {
    return std::unexpected(std::string(std::forward<Text>(text)));
}

}  // namespace kx
