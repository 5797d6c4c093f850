// The announcement ring shared by every caption the engine queues.
#include "kx/client/hotseat_match/engine/root_hud.hpp"

namespace kx::client::hotseat_match::engine {

// A leading '!' is removed from the text and discards the captions still waiting, by moving the
// write position back to the read position. This must precede the room test, which then sees the
// reset ring. Without it, text arriving at a full ring is dropped.
void queue_text_announcement(RootHud& hud, std::string_view text, std::uint32_t style) {
    if (!text.empty() && text.front() == '!') {
        text.remove_prefix(1);
        hud.write_index = hud.read_index;
        hud.display_state = 0;
    }
    if (hud.ring_full()) return;
    RootCaption caption;
    caption.tag = RootCaption::kAnnouncement;
    caption.words[0] = RootCaption::kTextKind;
    caption.style = style;
    // Text is cut after 80 bytes or at the first zero byte.
    for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
        if (text[i] == '\0') break;
        caption.text[i] = static_cast<std::uint8_t>(text[i]);
    }
    hud.captions[hud.write_index] = caption;
    hud.write_index = (hud.write_index + 1) % RootHud::kRing;
}

}  // namespace kx::client::hotseat_match::engine
