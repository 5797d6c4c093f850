// The record "preview-keys-v1.conf": the preview step keys' two names in four
// canonical lines, accepted only in the form its writer produces.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kx::client::desktop {

// The record of two names that pass the key-name rule, or the rule's text.
[[nodiscard]] std::expected<std::string, std::string> encode_preview_keys(std::string_view left,
                                                                          std::string_view right);
// The left and right names of a stored record, or why it is refused.
[[nodiscard]] std::expected<std::pair<std::string, std::string>, std::string> decode_preview_keys(
    std::string_view text);

}  // namespace kx::client::desktop
