// The one error of the lockstep networking core, the reason a lobby host
// turns a joiner away, and the conversion of a failed network preparation
// into the text the pages show. An `Error` is a small copyable value, so the
// codecs and the session checks return it cheaply on every message.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kx/base/display.hpp"

namespace kx::net {

struct Error {
    // The numbers are fixed: a variant's number is its position here.
    enum class Kind : std::uint32_t {
        Version,
        Truncated,
        TrailingData,
        Bounds,
        InvalidConfig,
        RulesMismatch,
        AssetsMismatch,
        InitialStateMismatch,
        SessionMismatch,
        RevisionMismatch,
        UnauthenticatedPeer,
        HostOnly,
        NotReady,
        AlreadyStarted,
        NotRunning,
        Paused,
        Ended,
        Duplicate,
        OutOfWindow,
        OutOfTurn,
        Sequence,
        WaitingFor,
        Disconnected,
        Exhausted,
        Desynchronized,
    };
    static constexpr std::uint32_t kKinds = 25;

    Kind kind = Kind::Version;
    // The peer waited for; only `WaitingFor` carries one.
    std::uint32_t peer = 0;

    static constexpr Error of(Kind kind) { return {kind, 0}; }
    static constexpr Error waiting_for(std::uint32_t peer) { return {Kind::WaitingFor, peer}; }

    // The variant's name as written in the display text: "Truncated".
    std::string_view name() const;
    // The user-facing sentence shared by several variants.
    std::string_view category() const;
    // "Truncated", "WaitingFor(PeerId(7))".
    std::string debug_form() const;
    // "invalid or unavailable session operation: Truncated".
    std::string to_string() const;

    friend constexpr bool operator==(const Error&, const Error&) = default;
};

// Why a lobby host refuses a joiner; one byte on the lobby wire.
enum class Refusal : std::uint8_t {
    VersionMismatch,
    Full,
    Started,
    Closed,
    NameTaken,
    Removed,
    PasswordRequired,
    WrongPassword,
};
inline constexpr std::uint8_t kRefusals = 8;

// "the game is full".
std::string_view to_string(Refusal refusal);

// A player command that may not travel between peers (a presentation or
// base visit, a local pause, a forced draw or Sudden Death).
struct ForbiddenPeerCommand {
    friend bool operator==(const ForbiddenPeerCommand&, const ForbiddenPeerCommand&) = default;
};

// Why preparing a network match failed: a core error, a peer command that
// may not travel, or a failure that already carries its text.
using PrepareFailure = std::variant<Error, ForbiddenPeerCommand, std::string>;

// The text a page shows for a failed preparation.
std::string prepare_failure_text(const PrepareFailure& failure);

// A prepared match passes through; a failure becomes its text.
template <class T>
std::expected<T, std::string> map_prepare_error(std::expected<T, PrepareFailure> outcome) {
    if (outcome) return std::move(*outcome);
    return std::unexpected(prepare_failure_text(outcome.error()));
}

}  // namespace kx::net

template <>
inline constexpr bool kx::base::enable_display<kx::net::Error> = true;
template <>
inline constexpr bool kx::base::enable_display<kx::net::Refusal> = true;
