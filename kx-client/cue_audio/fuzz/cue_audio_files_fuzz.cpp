// Fuzz target: the user's sound files opened from the data folder on their
// channel, as the Sound page and the music playlist open them, and the
// looping music (see cue_audio_target.hpp).
#include <cstddef>
#include <cstdint>

#include "cue_audio_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace target = kx::client::cue_audio::fuzz_target;
    return target::run_cue_audio_target(data, size, target::TargetPart::UserFiles);
}
