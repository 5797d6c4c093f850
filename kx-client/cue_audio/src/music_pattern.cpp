// Resolving and checking the music file pattern against the asset path rules.
#include "kx/client/cue_audio/music_pattern.hpp"

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"

namespace kx::client::desktop {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement is not itself searched again.
    // `from` must not be empty, as an empty text is found at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

[[nodiscard]] std::expected<assets::AssetPath, std::string> resolve_music_pattern(std::string_view pattern,
                                                                                  std::uint8_t track) {
    if (pattern.find("{NN}") == std::string_view::npos && pattern.find("{N}") == std::string_view::npos) {
        return std::unexpected("The music file pattern needs {NN} or {N} for the track number.");
    }
    std::string name(pattern);
    // For track 7 "{NN}" gives 07 and "{N}" gives 7; for track 12 both give 12. "{NN}" does not
    // contain "{N}", so neither replacement disturbs the other.
    replace_all(name, "{NN}", fmt::format("{:02}", track));
    replace_all(name, "{N}", fmt::format("{}", track));
    // The ending is tested after the numbers are filled in, on the name that will be opened.
    if (!base::ends_with_ignoring_ascii_case(name, ".flac") && !base::ends_with_ignoring_ascii_case(name, ".ogg") &&
        !base::ends_with_ignoring_ascii_case(name, ".wav")) {
        return std::unexpected("Music files must be .flac, .ogg or .wav.");
    }
    auto path = assets::AssetPath::parse(name);
    if (!path) return std::unexpected(fmt::format("Invalid music file path: {}.", assets::to_string(path.error())));
    return std::move(*path);
}

[[nodiscard]] std::expected<assets::AssetPath, std::string> resolve_music_track(std::string_view pattern,
                                                                                std::uint8_t track,
                                                                                const assets::NativeDirectory& folder) {
    auto path = resolve_music_pattern(pattern, track);
    if (!path) return path;
    const std::string& text = path->text();
    // Only the ending changes: "Music/Track02.ogg" leads to a look for "Music/Track02.flac".
    const std::string flac = text.substr(0, text.rfind('.')) + ".flac";
    if (flac == text) return path;
    auto entry = folder.info(flac);
    // FLAC is a preference, not a requirement: if the lookup fails or finds a directory, the path
    // from the pattern stands.
    if (!entry || (*entry)->is_directory()) return path;
    auto preferred = assets::AssetPath::parse(flac);
    if (!preferred) return path;
    return std::move(*preferred);
}

[[nodiscard]] std::expected<void, std::string> check_music_pattern(std::string_view pattern) {
    // Track 2 is a sample number. The check covers the placeholder, the ending and the path rules,
    // not whether a file is there.
    auto path = resolve_music_pattern(pattern, 2);
    if (!path) return std::unexpected(path.error());
    return {};
}

[[nodiscard]] std::expected<std::string, std::string> load_music_pattern(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The bytes come from storage, so they are checked as UTF-8 before the pattern rules read them
    // as text.
    if (!kx::base::utf8_valid(text)) {
        return std::unexpected("Saved music file pattern is not UTF-8. The default music files are used.");
    }
    if (auto ok = check_music_pattern(text); !ok) {
        return std::unexpected(fmt::format("{} The default music files are used.", ok.error()));
    }
    return std::string(text);
}

}  // namespace kx::client::desktop
