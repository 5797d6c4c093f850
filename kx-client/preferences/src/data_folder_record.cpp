// The game-data folder record: one fixed prefix and the path, so the writer's
// own output is the only layout the reader accepts.
#include "kx/client/preferences/data_folder_record.hpp"

#include "kx/base/utf8.hpp"

#include "kx/client/preferences/record_text.hpp"

namespace kx::client::desktop {

using Fault = PreferenceError::Kind;

namespace {
// Converts the remembered game-data folder between a path and its text record. The encoder holds
// the rules for a storable path, and the decoder cuts the path out, encodes it again and compares
// the result with the input. Any new path rule in the encoder therefore applies to reading too.
// The file reader adds storage errors and the case of no saved folder.
constexpr std::string_view kPrefix = "tarvold-data-folder\nversion=1\npath=";
}

[[nodiscard]] PreferenceResult<std::string> encode_data_folder_record(std::string_view path) {
    if (!base::utf8_valid(path)) {
        return std::unexpected(detail::fault(Fault::Refused, "The game-data folder's path is not Unicode."));
    }
    // Line breaks are refused because a newline ends the path in the record. The explicit length 3
    // is needed: the set starts with a NUL, at which a plain literal would end as an empty set.
    if (path.empty() || path.front() != '/' || base::utf8_length(path) > kDataFolderPathLimit ||
        path.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
        return std::unexpected(detail::fault(Fault::Refused, "The game-data folder's path cannot be remembered."));
    }
    std::string out(kPrefix);
    out += path;
    out += '\n';
    return out;
}

[[nodiscard]] PreferenceResult<std::string> decode_data_folder_record(std::span<const std::uint8_t> bytes) {
    std::string_view text = detail::as_text(bytes);
    if (!base::utf8_valid(text)) {
        return std::unexpected(detail::fault(Fault::NotUtf8, "The saved game-data folder is not UTF-8."));
    }
    // The extra byte is the final newline, so the subtraction below cannot wrap.
    if (text.size() < kPrefix.size() + 1 || !text.starts_with(kPrefix)) {
        return std::unexpected(
            detail::fault(Fault::Layout, "The saved game-data folder has an invalid version or record layout."));
    }
    // Drops the last byte without looking at it. If the record ends in "path=/x" with no newline,
    // this gives "/", which encodes to a different text and is refused by the comparison.
    std::string_view path = text.substr(kPrefix.size(), text.size() - kPrefix.size() - 1);
    auto encoded = encode_data_folder_record(path);
    if (!encoded) return std::unexpected(encoded.error());
    if (*encoded != text) {
        return std::unexpected(
            detail::fault(Fault::Noncanonical, "The saved game-data folder has a noncanonical record layout."));
    }
    return std::string(path);
}

[[nodiscard]] PreferenceResult<std::optional<std::string>> read_data_folder_record(const UserFileLocation& at) {
    auto bytes = read_user_file(at);
    if (!bytes) return std::unexpected(detail::fault(Fault::Storage, bytes.error().text));
    // No file means no folder was remembered, which is a success with an empty value and not an
    // error.
    if (!*bytes) return std::nullopt;
    auto path = decode_data_folder_record(**bytes);
    if (!path) return std::unexpected(path.error());
    return std::optional(std::move(*path));
}

}  // namespace kx::client::desktop
