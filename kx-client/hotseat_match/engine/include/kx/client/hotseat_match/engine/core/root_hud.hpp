// The root HUD part of the match state: the match's team numbers and the ring
// of queued announcements. Announcements are match state so that every peer
// shows the same ones in the same order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::client::hotseat_match::engine {

struct RootCaption {
    static constexpr std::uint32_t kEmpty = 2;
    static constexpr std::uint32_t kAnnouncement = 0;
    static constexpr std::uint32_t kTextKind = 2;  // first of the seven words of a text announcement

    std::uint32_t tag = kEmpty;
    std::uint32_t team = 0;
    std::array<std::uint32_t, 7> words{};
    std::uint32_t style = 0;
    std::array<std::uint8_t, 81> text{};  // at most 80 bytes, zero-filled
};

// The seven words the HUD shows beside a kelbo's activation caption.
using KelboActivationRecord = std::array<std::uint32_t, 7>;

// A kelbo that became active, for the HUD: its team index (0..5) and record.
struct ActivationEntry {
    std::uint32_t team_index = 0;
    KelboActivationRecord record{};
    bool operator==(const ActivationEntry&) const = default;
};

struct RootHud {
    static constexpr std::size_t kRing = 8;
    static constexpr std::size_t kTextBytes = 80;
    static constexpr std::uint32_t kActivationStyle = 23;

    std::vector<std::uint32_t> teams;
    std::array<RootCaption, kRing> captions{};
    std::uint32_t write_index = 0;
    std::uint32_t read_index = 0;
    std::uint32_t display_state = 0;
    // Activations since the HUD last took them; part of the match state so a
    // failed tick takes its activations back with its captions.
    std::vector<ActivationEntry> activations;

    bool ring_full() const { return (write_index + 1) % kRing == read_index; }
    // Drops every waiting announcement and restarts the display.
    void flush() {
        write_index = read_index;
        display_state = 0;
    }
};

// Queues a text announcement (text kind 2). A leading "!" flushes the ring
// first and is not shown; the text stops at its first zero byte and at 80
// bytes; a full ring drops the announcement. Never fails.
void queue_text_announcement(RootHud& hud, std::string_view text, std::uint32_t style);

// Queues the announcement of a kelbo's activation (style 23, no text) for
// team number `team`; a full ring drops it. Never fails.
void queue_activation_announcement(RootHud& hud, std::uint32_t team, const KelboActivationRecord& record);

}  // namespace kx::client::hotseat_match::engine
