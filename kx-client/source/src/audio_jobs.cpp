// The audio and frontend-cue jobs of the source worker.
#include "kx/client/source/audio_jobs.hpp"

#include <array>

#include "kx/assets/native.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {
namespace {

// Indexed by cue number, so the order is the contract: cue 0 is YesSir.wav, cue 23 is
// ShotgunReload.wav and cue 27 is Explosion3.wav. Moving a row changes the sound of every cue it
// passes. OhDear.wav and Laugh.wav each appear twice, once under Effects and once under Speech,
// and these are separate cues.
constexpr std::array<std::string_view, kFrontendCues> kCuePaths = {
    "Data/Wav/Speech/YesSir.wav",       "Data/Wav/Effects/OhDear.wav",        "Data/Wav/Speech/ByeBye.wav",
    "Data/Wav/Effects/Laugh.wav",       "Data/Wav/Speech/Hello.wav",          "Data/Wav/Speech/Nooo.wav",
    "Data/Wav/Effects/TeamDrop.wav",    "Data/Wav/Effects/KelboImpact.wav",   "Data/Wav/Effects/CowMoo.wav",
    "Data/Wav/Effects/OldWoman.wav",    "Data/Wav/Effects/PigeonCoo.wav",     "Data/Wav/Effects/SnotPlop.wav",
    "Data/Wav/Effects/SuddenDeath.wav", "Data/Wav/Effects/KeyClick.wav",      "Data/Wav/Effects/Communicator.wav",
    "Data/Wav/Effects/Teleport.wav",    "Data/Wav/Effects/SheepBaa.wav",      "Data/Wav/Effects/CrossImpact.wav",
    "Data/Wav/Effects/CrateImpact.wav", "Data/Wav/Effects/KelboDiePart3.wav", "Data/Wav/Effects/BlowTorch.wav",
    "Data/Wav/Speech/OhDear.wav",       "Data/Wav/Speech/Laugh.wav",          "Data/Wav/Effects/ShotgunReload.wav",
    "Data/Wav/Effects/ShotgunFire.wav", "Data/Wav/Effects/Ricochet.wav",      "Data/Wav/Effects/FirePunchImpact.wav",
    "Data/Wav/Effects/Explosion3.wav",
};

}  // namespace

// A number past the table gives an empty path instead of reading out of bounds, so callers that
// need a real file must check the cue first.
std::string_view frontend_cue_path(std::uint8_t cue) { return cue < kCuePaths.size() ? kCuePaths[cue] : ""; }

// Opens the file as a stream and hands back a source that reads through it, so the samples are not
// loaded or decoded here. Both jobs below go through it and pass its error text on as their
// result.
[[nodiscard]] std::expected<UserAudioFile, std::string> read_user_audio_file(const assets::NativeDirectory& directory,
                                                                             std::string_view path,
                                                                             platform::AudioCategory category) {
    const auto format = platform::audio_format_from_path(path);
    if (!format) return std::unexpected(std::string("Choose a WAV, OGG or FLAC file under the selected data folder."));
    // Only Music gets the larger allowance; Effects and Speech share the cue bound.
    const std::uint64_t bound = category == platform::AudioCategory::Music ? kMusicStreamBytes : kCueStreamBytes;
    auto stream = directory.open_stream(path, bound);
    if (!stream) return std::unexpected(assets::to_string(stream.error()));
    const std::uint64_t length = stream->length();
    // An empty file is refused here with the same text as an oversized one.
    if (length == 0 || length > kMusicStreamBytes)
        return std::unexpected(std::string(platform::audio_error_text(platform::AudioError::SourceSize)));
    // The path is copied out before the next line moves the stream into the reader.
    std::string text = stream->path();
    auto reader = std::make_shared<platform::StreamReader>(std::move(*stream));
    return UserAudioFile{std::move(text), length, platform::AudioSource{std::move(reader), length, *format}, category};
}

std::expected<void, std::string> SourceWorker::audio(std::shared_ptr<const assets::NativeDirectory> directory,
                                                     std::string path, std::uint8_t channel) {
    // The job owns its captures, so the folder handle and path outlive the caller's arguments. A
    // plain string as the result means failure; an Inspection means success.
    return start([directory = std::move(directory), path = std::move(path), channel]() -> JobResult {
        // This test must come before the cast below, which would turn any number into a category.
        if (channel > 2) return std::string("Choose the Music, Effects or Speech channel.");
        auto opened = read_user_audio_file(*directory, path, static_cast<platform::AudioCategory>(channel));
        if (!opened) return std::move(opened.error());
        return Inspection{
            inspection::Audio{std::move(opened->path), opened->length, std::move(opened->source), channel}};
    });
}

std::expected<void, std::string> SourceWorker::frontend_waveform(
    std::shared_ptr<const assets::NativeDirectory> directory, FrontendWaveformCue cue, std::uint64_t request) {
    // The request number is not used by the work itself; it travels unchanged into the result
    // beside the cue. Checkpoints stand before the file is opened, before validation and before
    // the result is built, so a stopped job leaves between steps.
    return start_context([directory = std::move(directory), cue,
                          request](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        if (cue.cue >= kFrontendCues) return JobResult{std::string("Frontend cue is outside the cue table.")};
        // Every cue is opened as Effects, even those whose path lies under Speech, so the cue
        // bound applies to all of them.
        auto opened = read_user_audio_file(*directory, frontend_cue_path(cue.cue), platform::AudioCategory::Effects);
        if (!opened) return JobResult{std::move(opened.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // Validation takes the source over and returns the one to use. Afterwards only the path
        // and length of the opened file are still read.
        auto checked = platform::validate_cue_input(platform::AudioCategory::Effects, std::move(opened->source));
        if (!checked) return JobResult{std::string(platform::audio_error_text(checked.error()))};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        return JobResult{Inspection{inspection::FrontendWaveform{std::move(opened->path), opened->length,
                                                                 std::move(*checked), request, cue.cue}}};
    });
}

}  // namespace kx::client::source
