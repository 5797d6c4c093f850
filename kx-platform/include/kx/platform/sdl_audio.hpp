// The audio output on SDL2: each opening runs on its own "kx-audio-output"
// thread, which opens SDL's default device (the driver as the environment
// chooses it, "dummy" and "disk" included) and mixes every voice into one
// 32-bit float stereo stream on SDL's callback thread. Nothing on the main
// thread waits for either thread.
#pragma once

#include <memory>

#include "kx/platform/audio_host.hpp"

namespace kx::platform {

std::unique_ptr<AudioBackend> sdl_audio_backend();

}  // namespace kx::platform
