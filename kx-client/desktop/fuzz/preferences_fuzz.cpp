// Fuzz target: the stored preference records, the multiplayer records, the
// preview keys, the audio settings and the CD order. Each text record is
// accepted only when writing the parsed value again gives the very same
// bytes; the binary records read back to the value they held.
#include "kx/client/preferences/preferences.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/frontend_cd/cd_order_record.hpp"
#include "kx/client/preferences/data_folder_record.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/settings/preview_preferences.hpp"
#include "kx/client/setup/play_setup_record.hpp"

using namespace kx::client::desktop;

namespace {

// A view of the fuzzer's own bytes, not a copy. The explicit length keeps zero bytes inside the
// text and lets the input lack a terminator.
std::string_view text_of(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Takes the result of a writer that can fail, and checks for success before reading the text.
// Equal bytes mean that each value has one accepted spelling: a decoder that let a stray trailing
// space through would fail here, as the writer would not give it back.
template <class Written>
void same_bytes(const Written& written, std::span<const std::uint8_t> stored) {
    KX_CHECK(written.has_value(), "an accepted record can be written again");
    KX_CHECK(std::ranges::equal(std::string_view(*written), text_of(stored)),
             "an accepted record is written back byte for byte");
}

// The multiplayer records and the endpoint check under them.
void multiplayer(std::span<const std::uint8_t> input) {
    if (auto settings = decode_multiplayer_settings(input)) {
        same_bytes(encode_multiplayer_settings(settings->name, settings->connection, settings->nation), input);
    }
    if (auto servers = decode_servers_record(input)) {
        // This writer returns plain text with no failure case, so the comparison is made here and
        // not through `same_bytes`.
        const std::string written = encode_servers_record(*servers);
        KX_CHECK(written == text_of(input), "an accepted servers record is written back byte for byte");
    }
    const std::string_view text = text_of(input);
    if (auto endpoint = parse_server_endpoint(text, kLobbyDefaultPort)) {
        // The input may be spelled otherwise than its normal form, so it is not compared with the
        // result; instead a second parse must leave the first one's result unchanged.
        auto again = parse_server_endpoint(*endpoint, kLobbyDefaultPort);
        KX_CHECK(again && *again == *endpoint, "a normalised endpoint stays as it is");
    }
    // One input serves as both addresses: 9 bytes give a first part of 4 and a second of 5.
    const std::size_t half = text.size() / 2;
    if (auto servers = check_server_addresses(text.substr(0, half), text.substr(half))) {
        KX_CHECK(!servers->lobby.empty(), "an accepted lobby endpoint is never empty");
    }
}

// The preview keys, the audio settings and the CD order.
void settings_records(std::span<const std::uint8_t> input) {
    if (auto keys = kx::client::preview_preferences::PreviewPreferences::decode(input)) {
        KX_CHECK(std::ranges::equal(std::string_view(keys->encode()), text_of(input)),
                 "an accepted preview keys record is written back byte for byte");
    }
    if (auto audio = decode_audio_settings(input)) {
        // Values are compared here, not bytes, so the check does not require the input to be the
        // exact form the writer gives.
        auto again = decode_audio_settings(encode_audio_settings(*audio));
        KX_CHECK(again && *again == *audio, "written audio settings read back the same");
    }
    // Only the length is checked; the order is not written back.
    if (auto order = decode_cd_order(input)) KX_CHECK(input.size() == kCdOrderBytes, "a CD order has 44 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    // Volatile, so the sizes read from results and errors below count as used and the compiler
    // must keep those reads.
    volatile unsigned sink = 0;
    // `check_window_size` gives the record's text for a valid size, so it serves as the writer
    // here.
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
    // A pattern has no write-back check; either outcome only has its size read.
    if (auto pattern = load_music_pattern(input))
        sink = sink + static_cast<unsigned>(pattern->size());
    else
        sink = sink + static_cast<unsigned>(pattern.error().size());
    // Every decoder gets the whole input, with no leading byte to pick one, so stored records of
    // all kinds can share one corpus folder. Rejection is a normal outcome; only a failed check
    // reports a fault.
    multiplayer(input);
    settings_records(input);
    return 0;
}
