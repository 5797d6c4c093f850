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
