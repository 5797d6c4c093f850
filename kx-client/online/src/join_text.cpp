// The join field's grammar.
#include "kx/client/online/join_text.hpp"

#include "kx/base/white_space.hpp"

namespace kx::client::online {

namespace {

// Plain ASCII ranges, so inner spaces and the bytes of non-ASCII UTF-8 characters are rejected.
bool invite_code_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

JoinChoice refuse(std::string_view title, std::string_view detail = {}) {
    return {JoinChoice::Kind::Refused, {}, std::string(title), std::string(detail)};
}

}  // namespace

std::string_view trim_white(std::string_view text) { return base::trim_unicode_white_space(text); }

// Addresses are judged first, so they work offline and without the lobby service. A code's form is
// checked before reachability, so a mistyped code is reported as such even when offline.
JoinChoice judge_join_text(std::string_view text, const LobbyReachability& reach, bool service_usable) {
    const std::string_view t = trim_white(text);
    if (t.empty()) return refuse(kTypeInviteText);
    if (t.find("://") != std::string_view::npos) {
        for (const std::string_view scheme : {std::string_view("enet://"), std::string_view("noray://")}) {
            if (t.starts_with(scheme) && !trim_white(t.substr(scheme.size())).empty())
                return {JoinChoice::Kind::Address, std::string(t), {}, {}};
        }
        return refuse(kEnterAddressText);
    }
    // Counts bytes after trimming, so surrounding white space does not use up the limit.
    if (t.size() > kMaxInviteCodeBytes) return refuse(kNotInviteCodeText);
    for (const char c : t) {
        if (!invite_code_character(c)) return refuse(kNotInviteCodeText);
    }
    if (reach.kind == LobbyReachability::Kind::Offline)
        return refuse("Invite codes need an internet connection",
                      "Use the host's enet:// address on your local network");
    if (!service_usable)
        return refuse("Invite codes need the lobby service", "A direct enet:// or noray:// address does not");
    return {JoinChoice::Kind::Code, std::string(t), {}, {}};
}

}  // namespace kx::client::online
