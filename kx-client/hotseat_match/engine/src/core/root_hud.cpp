// The announcement ring shared by every caption the engine queues.
#include "kx/client/hotseat_match/engine/core/root_hud.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// A full ring drops the newest announcement: the HUD is behind, and the
// waiting ones keep their order.
void store(RootHud& hud, const RootCaption& caption) {
    if (hud.ring_full()) return;
    hud.captions[hud.write_index] = caption;
    hud.write_index = (hud.write_index + 1) % RootHud::kRing;
}

}  // namespace

void queue_text_announcement(RootHud& hud, std::string_view text, std::uint32_t style) {
    if (!text.empty() && text.front() == '!') {
        text.remove_prefix(1);
        hud.flush();
    }
    RootCaption caption;
    caption.tag = RootCaption::kAnnouncement;
    caption.words[0] = RootCaption::kTextKind;
    caption.style = style;
    for (std::size_t i = 0; i < text.size() && i < RootHud::kTextBytes; ++i) {
        if (text[i] == '\0') break;
        caption.text[i] = static_cast<std::uint8_t>(text[i]);
    }
    store(hud, caption);
}

void queue_activation_announcement(RootHud& hud, std::uint32_t team, const KelboActivationRecord& record) {
    RootCaption caption;
    caption.tag = RootCaption::kAnnouncement;
    caption.team = team;
    caption.words = record;
    caption.style = RootHud::kActivationStyle;
    store(hud, caption);
}

}  // namespace kx::client::hotseat_match::engine
