// The bank sound job on the source worker: a candidate user WAV of the user
// sound folder, read whole within 16 MiB and checked as a user PCM WAV and as
// speech cue input (BankSoundBytes).
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::source {

class SourceWorker;

[[nodiscard]] std::expected<void, std::string> bank_sound_bytes(
    SourceWorker& worker, std::shared_ptr<const assets::NativeDirectory> directory, std::string file);

}  // namespace kx::client::source
