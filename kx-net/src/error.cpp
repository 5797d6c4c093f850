// The texts of the core error and of the lobby refusals, each written once.
#include "kx/net/error.hpp"

#include <array>

#include "kx/base/check.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/net/config.hpp"

namespace kx::net {

namespace error_detail {

// Kinds that need no explanation of their own share this text; the name that Error::to_string
// appends tells them apart.
constexpr std::string_view kInvalidOperation = "invalid or unavailable session operation";
constexpr std::string_view kVersionMismatch = "protocol, rules, AI policy or snapshot version mismatch";

struct ErrorText {
    std::string_view name;
    std::string_view category;
};

// error_text indexes this table by the numeric value of Error::Kind, so the rows must follow the
// order of that enum. An extra row fails to compile, but a missing one leaves an empty entry at
// the end, and swapped rows give the wrong text.
constexpr std::array<ErrorText, Error::kKinds> kErrorTexts{{
    {"Version", kVersionMismatch},
    {"Truncated", kInvalidOperation},
    {"TrailingData", kInvalidOperation},
    {"Bounds", kInvalidOperation},
    {"InvalidConfig", kInvalidOperation},
    {"RulesMismatch", kVersionMismatch},
    {"AssetsMismatch", "required local asset identity mismatch; original assets are never transferred"},
    {"InitialStateMismatch", "prepared match configuration, seed or initial state mismatch"},
    {"SessionMismatch", kInvalidOperation},
    {"RevisionMismatch", kInvalidOperation},
    {"UnauthenticatedPeer", kInvalidOperation},
    {"HostOnly", "only the authenticated hosting player controls this session"},
    {"NotReady", "every peer must reconfirm the current frozen configuration"},
    {"AlreadyStarted", kInvalidOperation},
    {"NotRunning", kInvalidOperation},
    {"Paused", kInvalidOperation},
    {"Ended", "the session has ended; no host replacement or further advancement is allowed"},
    {"Duplicate", kInvalidOperation},
    {"OutOfWindow", kInvalidOperation},
    {"OutOfTurn", kInvalidOperation},
    {"Sequence", kInvalidOperation},
    {"WaitingFor", kInvalidOperation},
    {"Disconnected", "a player is disconnected; explicit reconnection is required before resuming"},
    {"Exhausted", kInvalidOperation},
    {"Desynchronized", "this participant's state diverged from the host; recovery is required"},
}};

// Indexed by the numeric value of Refusal, so the order matters here just as it does for
// kErrorTexts.
constexpr std::array<std::string_view, kRefusals> kRefusalTexts{{
    "the host runs a different game version",
    "the game is full",
    "the match has already started",
    "the game's door is closed",
    "choose a different player name",
    "the host removed you from the game",
    "this game needs a password",
    "the password is not correct",
}};

const ErrorText& error_text(Error::Kind kind) {
    const auto index = static_cast<std::uint32_t>(kind);
    // A value cast from an unknown number could lie past the table, so the range is checked before
    // the index is used.
    KX_CHECK(index < Error::kKinds, "an error is one of its variants");
    return kErrorTexts[index];
}

}  // namespace error_detail

using namespace error_detail;

std::string_view Error::name() const { return error_text(kind).name; }

std::string_view Error::category() const { return error_text(kind).category; }

std::string Error::debug_form() const {
    std::string out(name());
    // WaitingFor is the one kind whose text includes the peer, in parentheses after the name; for
    // the others the peer field is left out.
    if (kind == Kind::WaitingFor) out += "(" + peer_debug_form(peer) + ")";
    return out;
}

// Joins the general text and the specific name. A Bounds error reads "invalid or unavailable
// session operation: Bounds".
std::string Error::to_string() const {
    std::string out(category());
    out += ": ";
    out += debug_form();
    return out;
}

std::string_view to_string(Refusal refusal) {
    const auto index = static_cast<std::uint8_t>(refusal);
    // As in error_text, the check has to stand before the lookup. The returned view points at
    // static text and stays valid.
    KX_CHECK(index < kRefusals, "a refusal is one of its variants");
    return kRefusalTexts[index];
}

// Turns whichever alternative the failure holds into a message. An Error uses its full form, a
// forbidden command gets one fixed sentence, and a ready-made string is passed on unchanged.
std::string prepare_failure_text(const PrepareFailure& failure) {
    return std::visit(base::Overloaded{
                          [](const Error& error) { return error.to_string(); },
                          [](const ForbiddenPeerCommand&) {
                              return std::string(
                                  "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay "
                                  "commands.");
                          },
                          [](const std::string& text) { return text; },
                      },
                      failure);
}

}  // namespace kx::net
