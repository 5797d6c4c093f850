// Effective gains of the shell's voices.
#include "kx/client/preferences/audio_settings.hpp"

namespace kx::client::desktop {

// Scales a base gain by the channel's volume percentage, so 0.8 at volume 50 gives 0.4; an
// out-of-range or muted channel gives silence.
float effective_gain(const AudioSettings& settings, std::uint8_t channel, float base_gain) {
    if (channel >= settings.channels.size()) return 0.0f;
    const AudioChannelSettings& c = settings.channels[channel];
    if (c.muted()) return 0.0f;
    return base_gain * (static_cast<float>(c.volume) / 100.0f);
}

}  // namespace kx::client::desktop
