// The bank sound job: a candidate user WAV read from the user sound folder in
// bounded chunks and proved playable before the sound-bank editor takes it.
#include "kx/client/bank_library/bank_jobs.hpp"

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {
namespace {

// Equal to wav::kUserWavMaxBytes, the limit the WAV check declares for a user's file, so a change
// to one calls for the same change to the other.
constexpr std::uint64_t kBankSoundBytes = 16'777'216;
constexpr std::size_t kBankSoundChunk = 65'536;

}  // namespace

// Only starts the read. The job owns the directory handle and the file name, so the caller's
// copies may go away while it runs. An error returned here means the worker did not take the job;
// whatever goes wrong later arrives as the job's result.
std::expected<void, std::string> bank_sound_bytes(SourceWorker& worker,
                                                  std::shared_ptr<const assets::NativeDirectory> directory,
                                                  std::string file) {
    return worker.start_context([directory = std::move(directory),
                                 file = std::move(file)](const JobContext& context) -> std::optional<JobResult> {
        // A refused checkpoint ends the job with the checkpoint's own text. It is asked again
        // after each chunk and around the checks, so a stop request never waits for the whole
        // file.
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto path = assets::AssetPath::parse(file);
        if (!path) return JobResult{assets::to_string(path.error())};
        const std::string_view text = path->text();
        // The length test keeps the subtraction from wrapping on a text shorter than the suffix:
        // "a.WAV" passes, "wav" is refused before substr runs.
        if (text.size() < 4 || !base::equal_ignoring_ascii_case(text.substr(text.size() - 4), ".wav"))
            return JobResult{std::string("Choose a user PCM WAV file.")};
        auto stream = directory->open_stream(text, kBankSoundBytes);
        if (!stream) return JobResult{assets::to_string(stream.error())};

        std::vector<std::uint8_t> bytes;
        // The reported length only sizes the buffer; the loop ends when a read gives zero bytes.
        bytes.reserve(static_cast<std::size_t>(stream->length()));
        std::vector<std::uint8_t> chunk(kBankSoundChunk);
        while (true) {
            auto got = stream->read(chunk);
            if (!got) return JobResult{assets::to_string(got.error())};
            if (*got == 0) break;
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        }
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        if (auto checked = bank_library::wav::validate_pcm_wav(bytes); !checked)
            return JobResult{std::move(checked.error())};
        const std::uint64_t length = bytes.size();
        // The reader gets `bytes` as an lvalue because the same buffer is moved into the result at
        // the end.
        auto playable = platform::validate_cue_input(
            platform::AudioCategory::Speech,
            platform::AudioSource{std::make_shared<platform::MemoryReader>(bytes), length, platform::AudioFormat::Wav});
        if (!playable) return JobResult{std::string(platform::audio_error_text(playable.error()))};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // The result is named by the parsed path, not the text as typed;
        // finish_sound_replacement() matches it against the normalised path of the waiting
        // request.
        return JobResult{Inspection{inspection::BankSoundBytes{std::string(text), std::move(bytes)}}};
    });
}

}  // namespace kx::client::source
