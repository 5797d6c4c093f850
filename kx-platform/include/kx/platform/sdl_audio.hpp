// The audio output on an SDL2 audio device: one 32-bit float stereo stream,
// into which the output thread mixes every voice's source (checked, or
// looping: decoded again from its start at each end), converted
// to the device's channel count and sample rate. Voices are controlled
// through their shared atomics only; nothing on the main thread waits for
// the output thread beyond the short lock that hands it a new source.
#pragma once

#include <memory>

#include "kx/platform/audio_host.hpp"

namespace kx::platform {

// Opens the system's default device when asked to (SDL's audio driver as the
// environment chooses it, "dummy" included).
std::unique_ptr<MixerBackend> sdl_audio_backend();

}  // namespace kx::platform
