// Fuzz target: the cues of the game-data folder, effects and speech of the
// default and of a named bank, resolved through the session's byte cache
// (see cue_audio_target.hpp).
#include <cstddef>
#include <cstdint>

#include "cue_audio_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace target = kx::client::cue_audio::fuzz_target;
    return target::run_cue_audio_target(data, size, target::TargetPart::Cues);
}
