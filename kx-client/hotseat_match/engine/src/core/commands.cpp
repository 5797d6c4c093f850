// Admission, conversion and merge of the command queues.
#include "kx/client/hotseat_match/engine/core/commands.hpp"

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {

// Brings two sources of commands into one list. Human commands already have their final form, so
// admit_human_commands only tests them, while convert_cpu_packets rewrites numeric CPU packets
// into that same form. Both stop at the first bad element and return an error for the whole batch.
// merge_command_queues then joins the two lists with the CPU commands in front. The last function
// forwards an activation caption to the HUD of the tick's state.
[[nodiscard]] std::expected<void, std::string> admit_human_commands(const MatchCore& core,
                                                                    std::span<const MatchCommand> commands) {
    if (commands.size() > kMaxQueuedCommands) return std::unexpected("The match command queue is full.");
    for (const auto& command : commands) {
        if (command.kind == kCpuTargetCommandKind) return std::unexpected("CPU target input origin");
        // Slots come in blocks of eight per team, so slot 17 gives 17 / 8 + 1 = 3. Slot 48 gives
        // team 7, which the range test below keeps out of the team table; whether the slot itself
        // is usable is tested after that.
        const auto team = static_cast<std::uint8_t>(command.slot / 8 + 1);
        const auto& teams = core.configuration.teams;
        if (teams && team >= 1 && team <= 6 && (*teams)[team - 1].computer_controlled)
            return std::unexpected("A computer-controlled team does not accept human gameplay commands.");
        if (command.slot >= sim::kActorSlots || core.actors->slots[command.slot].empty())
            return std::unexpected("The match command targets an unavailable kelbo.");
    }
    return {};
}

// Builds one command per packet, in packet order, all for the acting slot. A failed check or an
// unknown code returns an error instead of the list, so the caller never receives a partly
// converted batch.
[[nodiscard]] std::expected<std::vector<MatchCommand>, std::string> convert_cpu_packets(
    std::span<const CpuPacket> packets, std::uint64_t acting_slot, std::span<const PreparedWeaponRecord> weapons) {
    if (packets.size() > kMaxCpuPackets) return std::unexpected(std::string(kCpuPacketLimitText));
    std::vector<MatchCommand> commands;
    commands.reserve(packets.size());
    for (const auto& packet : packets) {
        MatchCommand command;
        command.slot = acting_slot;
        switch (packet.code) {
            case 1023:
            case 1024:
            case 1027:
            case 1028:
            case 1029:
            case 1030:
                // These codes share kind 0 and stay distinguishable because the code itself
                // travels in the payload.
                command.kind = 0;
                command.payload[0] = packet.code;
                break;
            case 1042: {
                command.kind = 1;
                // The command carries the position in the prepared list, not the weapon number, so
                // it has meaning only against that same list and order.
                std::size_t i = 0;
                while (i < weapons.size() && weapons[i].weapon_number != packet.value) ++i;
                if (i == weapons.size()) return std::unexpected("The CPU selected an unprepared physical capability.");
                command.index = i;
                break;
            }
            case 1041:
                if (packet.trailing_byte != 5 || packet.trailing_count != 0)
                    return std::unexpected("The CPU target packet has unrecovered trailing words.");
                // Admission refuses this kind from humans. Slot 17 yields team 3, kelbo 2; the
                // point x = 300, y = 100 packs to 100 * 65536 + 300 = 6553900. Masking x keeps the
                // sign bits of a negative value out of the half that holds y.
                command.kind = kCpuTargetCommandKind;
                // Team and kelbo of the acting slot, the packed whole-pixel point, the
                // strike direction and the word that must be 0.
                command.payload = {
                    static_cast<std::uint32_t>(acting_slot / 8 + 1), static_cast<std::uint32_t>(acting_slot % 8 + 1),
                    (static_cast<std::uint32_t>(packet.x) & 0xFFFFu) | static_cast<std::uint32_t>(packet.y) << 16,
                    packet.words[0], packet.words[1]};
                break;
            case 1054: command.kind = 7; break;
            case 1025:
                // Codes 1025 and 1026 both become kind 8 and differ in which payload word is set
                // to 1.
                command.kind = 8;
                command.payload[0] = 1;
                break;
            case 1026:
                command.kind = 8;
                command.payload[1] = 1;
                break;
            case 1038:
                if (packet.value > 255) return std::unexpected("CPU fuse word is outside its original0..4 producer.");
                command.kind = 11;
                command.payload[0] = packet.value;
                break;
            case 1031: command.kind = 14; break;
            case 1032: command.kind = 15; break;
            case 1033: command.kind = 17; break;
            default: return std::unexpected("The CPU output has no recovered command receiver.");
        }
        commands.push_back(command);
    }
    return commands;
}

[[nodiscard]] std::expected<void, std::string> merge_command_queues(std::span<const MatchCommand> cpu,
                                                                    std::span<const MatchCommand> human,
                                                                    std::vector<MatchCommand>& merged) {
    // Neither span may view merged itself, since clearing it would destroy the elements before
    // they are copied.
    merged.clear();
    merged.reserve(cpu.size() + human.size());
    merged.insert(merged.end(), cpu.begin(), cpu.end());
    merged.insert(merged.end(), human.begin(), human.end());
    // Each queue can be within its own limit while the sum is not. On this error merged still
    // holds the joined list, so use it only after success.
    if (merged.size() > kMaxQueuedCommands) return std::unexpected("The combined human/CPU command queue is full.");
    return {};
}

[[nodiscard]] std::expected<void, std::string> push_dispatched_activation_caption(
    TickWork& work, const RootCaptionSource& captions, std::uint64_t slot, std::uint32_t style, std::uint8_t draw) {
    RootHud& hud = work.state.root_hud;
    return push_activation_caption(hud, captions, work.core.teams, slot, style, draw, hud.activations);
}

}  // namespace kx::client::hotseat_match::engine
