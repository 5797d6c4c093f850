// Fuzz target: the stored preference records. Each reader accepts a record
// only when writing the parsed value again gives the very same bytes.
#include "kx/client/desktop/preferences.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/desktop/data_folder_record.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/setup/play_setup_record.hpp"

using namespace kx::client::desktop;

namespace {

void same_bytes(const PreferenceResult<std::string>& written, std::span<const std::uint8_t> stored) {
    KX_CHECK(written.has_value(), "an accepted record can be written again");
    KX_CHECK(std::ranges::equal(std::string_view(*written),
                                std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size())),
             "an accepted record is written back byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    if (auto window = decode_window_preferences(input))
        same_bytes(check_window_size(*window), input);
    else
        sink = sink + static_cast<unsigned>(window.error().text.size());
    if (auto menu = decode_menu_preferences(input)) same_bytes(save_menu_record(*menu), input);
    if (auto comfort = decode_comfort_preferences(input)) same_bytes(save_comfort_record(*comfort), input);
    if (auto display = decode_display_preferences(input)) {
        same_bytes(save_display_preferences(display->ui, display->world), input);
    }
    if (auto folder = decode_data_folder_record(input)) same_bytes(encode_data_folder_record(*folder), input);
    if (auto setup = decode_play_setup(input)) same_bytes(save_play_setup(*setup), input);
    if (auto pattern = load_music_pattern(input))
        sink = sink + static_cast<unsigned>(pattern->size());
    else
        sink = sink + static_cast<unsigned>(pattern.error().size());
    return 0;
}
