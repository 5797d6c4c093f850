// Fuzz target: the cue names of a speech bank.
#include "kx/formats/bank_names.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Parses the input as one cue list. A refusal has its message built, and an accepted list has
// every cue's text lengths read and its file name tested.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile unsigned sink = 0;
    auto names = BankNames::parse(Bytes(data, size));
    if (!names) {
        sink = sink + static_cast<unsigned>(to_string(names.error()).size());
        return 0;
    }
    for (const BankCue& cue : names->cues()) {
        sink = sink + static_cast<unsigned>(cue.name.size() + cue.description.size());
        // The answer adds 0 or 1, so a name that isn't portable is no failure.
        sink = sink + static_cast<unsigned>(is_portable_wav_filename(cue.wav_filename));
    }
    return 0;
}
