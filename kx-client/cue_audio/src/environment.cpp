// Environment sounds: the request table, one-shot and looping starts, and
// the level-driven pairs.
#include "kx/client/cue_audio/environment.hpp"

#include <array>

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/platform/original_audio.hpp"

namespace kx::client::cue_audio {

namespace {

// One accepted request and the file it plays. A request must agree with the whole row, not just
// the word, and any_volume lifts the volume condition for sounds whose level changes.
struct EnvironmentRow {
    std::uint32_t word = 0;
    std::uint32_t other_word = 0;  // 0: none
    std::int32_t priority = 0;
    bool any_volume = false;
    std::string_view file;
};

// The low 16 bits of each word are the effect's number in cue_samples.cpp: 0x53 is 83,
// CursorSelect.wav. The file is taken from the row but the identity from the word, so the two must
// be kept in step.
constexpr std::array<EnvironmentRow, 9> kRows{{
    {0x3E, 0, 8, false, "SuddenDeath.wav"},
    {0x53, 0x20053, 8, false, "CursorSelect.wav"},
    {0x54, 0x20054, 8, false, "WarningBeep.wav"},
    {0x20050, 0, 8, false, "KeyClick.wav"},
    {0x20051, 0, 8, false, "KeyErase.wav"},
    {0x10001, 0, 9, true, "CrowdPart1.wav"},
    {0x10002, 0, 9, true, "CrowdPart2.wav"},
    {0x10003, 0, 10, true, "NukePart1.wav"},
    {0x10004, 0, 10, true, "NukePart2.wav"},
}};

// Slot 0 and 1 the nuke anthem, 2 and 3 the crowd.
constexpr std::array<std::uint32_t, 4> kSlotWords{0x10003, 0x10004, 0x10001, 0x10002};

// The one frequency the table accepts, and the volume required of rows without any_volume.
constexpr std::int32_t kEnvironmentUnit = 0x10000;

void set_slot(EnvironmentContext& context, std::size_t slot, std::uint32_t priority, std::uint32_t level) {
    EnvironmentSlot& s = context.audio.environment[slot];
    // Level 0 means silence. The slot is emptied even if the release fails; the failure goes into
    // the outcomes and the next nonzero level starts afresh.
    if (level == 0) {
        if (s.active != 0) {
            if (auto released = context.audio.voices.release_presentation(context.host, s.handle); !released)
                context.outcomes.emplace_back(released.error().to_string());
        }
        s = EnvironmentSlot{};
        return;
    }
    if (s.active == 0) {
        // The level becomes the volume, which these rows leave free, but the priority must match:
        // 10 for slots 0 and 1, 9 for slots 2 and 3. Otherwise the request is refused.
        const platform::OriginalRequest request{kSlotWords[slot], static_cast<std::int32_t>(priority), kEnvironmentUnit,
                                                static_cast<std::int32_t>(level), 0};
        auto started = start_environment_request(context, request);
        // The slot becomes active just when there is a handle to control, so a failed start is
        // tried again at the next call. The handle is copied before the outcome is moved away.
        if (started && started->has_handle != 0) s = EnvironmentSlot{1, started->handle};
        if (started)
            context.outcomes.emplace_back(std::move(*started));
        else
            context.outcomes.emplace_back(std::move(started.error()));
        return;
    }
    // A running sound has its volume changed and isn't restarted; priority plays no part any more.
    if (auto set = context.audio.voices.set_presentation_volume(context.host, s.handle, static_cast<std::int32_t>(level));
        !set)
        context.outcomes.emplace_back(set.error().to_string());
}

}  // namespace

std::optional<std::string_view> environment_effect_file(const platform::OriginalRequest& request) {
    for (const EnvironmentRow& row : kRows) {
        // The zero test keeps a request with word 0 from matching rows that have no second word.
        // Word 0x20053 with priority 8 and full volume finds CursorSelect.wav through the second
        // one.
        const bool word = request.word == row.word || (row.other_word != 0 && request.word == row.other_word);
        if (word && request.priority == row.priority && request.frequency == kEnvironmentUnit && request.fifth == 0 &&
            (row.any_volume || request.volume == kEnvironmentUnit))
            return row.file;
    }
    return std::nullopt;
}

std::expected<EnvironmentPlayback, std::string> start_environment_request(EnvironmentContext& context,
                                                                          const platform::OriginalRequest& request) {
    const auto file = environment_effect_file(request);
    if (!file) return std::unexpected(std::string("The committed environmental audio request is unsupported."));
    auto path = assets::AssetPath::parse(fmt::format("Data/Wav/Effects/{}", *file));
    if (!path) return std::unexpected(to_string(path.error()));
    // Tested before anything below dereferences the source.
    if (!context.source) return std::unexpected(std::string("Choose an original data folder."));
    EnvironmentPlayback playback;
    playback.cue_tick = context.cue_tick;
    playback.request = request;
    platform::AudioSource input;
    std::optional<platform::AudioSource> replaced;
    if (context.audio.resolver) {
        // Environment sounds belong to no bank, so the resolver is asked with an empty bank name.
        // Its failure ends the request, while no answer falls through to the original file.
        auto answer = context.audio.resolver->resolve(*context.source, kEffectsCategory, "", *file);
        if (auto* failed = std::get_if<bank_library::ResolveFailed>(&answer))
            return std::unexpected(std::move(failed->message));
        if (auto* sound = std::get_if<bank_library::ResolvedSound>(&answer)) {
            auto checked = platform::validate_cue_input(platform::AudioCategory::Effects, std::move(sound->source));
            if (!checked) return std::unexpected(std::string(platform::audio_error_text(checked.error())));
            replaced = std::move(*checked);
            playback.path = sound->path.text();
            playback.key = sound->path.key();
        }
    }
    if (replaced) {
        input = std::move(*replaced);
    } else {
        // Passes no effect number, so the cache doesn't use it to pick a lasting record.
        auto read = context.audio.cache.validated_input(context.source, *path, kEffectsCategory);
        if (!read) return std::unexpected(std::move(read.error()));
        input = std::move(*read);
        playback.path = path->text();
        playback.key = path->key();
    }
    const platform::OriginalSample sample{std::move(input), static_cast<std::uint16_t>(request.word & 0xFFFFu),
                                          kEffectsCategory};
    // Looping sounds return a handle, which set_slot needs to change the volume or stop them.
    // One-shots below run to their end and give none.
    if ((request.word & platform::kLoopBit) != 0) {
        auto handle = context.audio.voices.present(context.host, request, sample);
        if (!handle) return std::unexpected(handle.error().to_string());
        playback.kind = EnvironmentPlayback::Kind::Presented;
        playback.has_handle = 1;
        playback.handle = *handle;
        return playback;
    }
    auto played = context.audio.voices.play(context.host, request, sample, false);
    if (!played) return std::unexpected(played.error().to_string());
    playback.kind = EnvironmentPlayback::Kind::Played;
    return playback;
}

void set_environment_pair(EnvironmentContext& context, std::uint16_t pair, std::uint32_t priority,
                          std::uint32_t level) {
    // The low byte is the first slot and the next byte the second: 0x0302 gives slots 2 and 3, the
    // crowd. Both are checked before either is touched, so a bad pair changes nothing.
    const std::size_t first = pair & 0xFFu;
    const std::size_t second = (pair >> 8) & 0xFFu;
    if (first >= 4 || second >= 4) return;
    set_slot(context, first, priority, level);
    set_slot(context, second, priority, level);
}

}  // namespace kx::client::cue_audio
