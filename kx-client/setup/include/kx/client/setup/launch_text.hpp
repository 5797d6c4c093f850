// Small text routines the launch road and the menu pages share: the display
// name of a stored path, the casing of a menu label made from a file or
// folder name, and the copy of a record of status texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::client::setup {

// The last component of a stored path ("/" or "\" separated), as display
// text: bytes that are not UTF-8 show as U+FFFD. "Options/Revivo.opt" gives
// "Revivo.opt"; a path ending in a separator gives the empty text.
std::string path_file_name(std::string_view path);

// What the setup recorded of a scheme file it imported: the content the
// setup held then and the file's stored path (empty when none was given).
struct RecordedSchemeFile {
    std::uint64_t source = 0;
    std::string_view path;
};
// How a scheme's shown name ends: with the file's extension, as the original
// setup's file fields show it, or without it, as the lobby's rows do.
enum class SchemeNameForm : std::uint8_t { WithExtension, WithoutExtension };
// The shown name of the setup's option or weapon scheme: the recorded file's
// name when the setup's scheme (`chosen`) is still the content recorded for
// that file, "Custom" when a scheme is chosen without a matching file (edited
// since, or restored without a name), "Choose a scheme" when none is chosen.
// Only a dot after the name's first character starts an extension.
std::string scheme_display_name(std::optional<std::uint64_t> chosen, std::optional<RecordedSchemeFile> file,
                                SchemeNameForm form);

// A name made readable as a menu label: leading "-" dropped, each run of
// "-", "_" and " " turned into one space, and each word's first letter
// upper-cased and the rest lower-cased by the Unicode case tables of the
// root locale ("snow_TOP" gives "Snow Top", "ΟΔΟΣ" gives "Οδος" with its
// final sigma).
std::string menu_label_case(std::string_view name);

// A record of three status texts, copied whole when a job takes them along.
struct StatusTexts {
    std::array<std::string, 3> texts;
    bool operator==(const StatusTexts&) const = default;
};
StatusTexts clone_status_texts(const StatusTexts& status);

}  // namespace kx::client::setup
