// The match's audio roster: every actor named for the audio side by its team
// and kelbo number, and each one's speech bank, taken from its team's record
// when the runtime is built. The cue audio resolves speech through it, and
// compares the folder index it names by identity.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/sim/prepared_control.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::hotseat_match::preparation {

inline constexpr std::size_t kSpeechBankNameMaxBytes = 32;
inline constexpr std::size_t kAudioRosterMaxBindings = 128;

struct ActorAudioIdentity {
    std::uint32_t team = 0;   // 1 to 6
    std::uint32_t kelbo = 0;  // from 1 within the team
    friend bool operator==(const ActorAudioIdentity&, const ActorAudioIdentity&) = default;
};

struct ActorBankBinding {
    std::string bank;  // empty: the default bank; else one folder name
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;

    // The speech bank named in a 412-byte team record.
    [[nodiscard]] static std::expected<ActorBankBinding, std::string> from_team(std::uint32_t team, std::uint32_t kelbo,
                                                                                std::span<const std::uint8_t> record);
    friend bool operator==(const ActorBankBinding&, const ActorBankBinding&) = default;
};

// A bank name's Windows-1252 bytes (at most 32) as a binding.
[[nodiscard]] std::expected<ActorBankBinding, std::string> bank_binding_from_name(std::uint32_t team,
                                                                                  std::uint32_t kelbo,
                                                                                  std::span<const std::uint8_t> name);

struct Binding {
    std::vector<ActorBankBinding> roster;  // at most 128, (team, kelbo) distinct
    std::shared_ptr<const assets::NativeDirectory> source;
    std::uint64_t session = 0;

    // The bank a common cue from `tag` (with `team` and `kelbo`) speaks
    // from; empty for the default bank and for every effect.
    [[nodiscard]] std::expected<std::string_view, std::string> common_bank(std::uint32_t tag, std::uint32_t team,
                                                                           std::uint64_t kelbo, bool speech) const;
};

struct AudioRoster {
    std::vector<std::pair<std::uint64_t, ActorAudioIdentity>> identities;  // occupied slots in slot order
    std::shared_ptr<const Binding> binding;
};

// The actor's identity as the engine keeps it in its movement words.
ActorAudioIdentity actor_audio_identity(const sim::PreparedControl& actor);

[[nodiscard]] std::expected<AudioRoster, std::string> project_audio_roster(
    const sim::ActorTable& actors, std::shared_ptr<const assets::NativeDirectory> source,
    std::vector<ActorBankBinding> bindings);

}  // namespace kx::client::hotseat_match::preparation
