// The chat box, its line formats and the chat helpers.
#include "kx/client/network_chat/chat_box.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/assets/asset_source.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::network_chat {

// Turns typed lines and host deliveries into shown lines. compose parses a line against the other
// machines and then returns a request, edits the excluded set or reports an error, while receive
// formats what the host sent; both end in append, which keeps the line limit and the serial. Names
// are looked up when a line is made, so a later change of the machine list leaves shown lines
// alone. The excluded set must stay sorted and unique because insert_sorted searches it by halves,
// so a replacement set is sorted first: unique drops only neighbouring duplicates.
void ChatBox::set_excluded(std::vector<net::PeerId> peers) {
    std::ranges::sort(peers);
    const auto dup = std::ranges::unique(peers);
    peers.erase(dup.begin(), dup.end());
    excluded_ = std::move(peers);
}

std::vector<net::ChatMachine> ChatBox::machines() const {
    std::vector<net::ChatMachine> out;
    for (const net::ChatMachine& m : machines_) {
        if (own_peer_ && m.peer == *own_peer_) continue;
        out.push_back(m);
    }
    return out;
}

std::string ChatBox::name_of(net::PeerId peer) const {
    for (const net::ChatMachine& m : machines_) {
        if (m.peer == peer) return m.name;
    }
    return fmt::format("Player{}", peer);
}

void ChatBox::append(ChatLine line) {
    if (lines_.size() >= kMaxChatLines) lines_.pop_front();
    lines_.push_back(std::move(line));
    // The count stops at its maximum instead of wrapping to 0. Once the box is full its size stays
    // at 64, so the serial is what still tells a reader that a line has come in.
    if (serial_ != UINT64_MAX) ++serial_;
}

void ChatBox::notice(std::string text) {
    ChatLine line;
    line.classic = text;
    line.text = std::move(text);
    line.local = true;
    append(std::move(line));
}

namespace {

// The panel's text of a line of `kind` from `name`.
std::string panel_text(net::ChatKind kind, std::string_view name, std::string_view text) {
    switch (kind) {
        case net::ChatKind::Say:
        case net::ChatKind::Whisper: return fmt::format("{}: {}", name, text);
        case net::ChatKind::Emote: return fmt::format("{} {}", name, text);
        case net::ChatKind::Anonymous: return fmt::format("[{}]", text);
        case net::ChatKind::Silent: return std::string(kSilentText);
    }
    return std::string(text);
}

// Needs an ascending set. Adding 3 to {2, 4} stops at 4 and gives {2, 3, 4}; adding 4 finds it
// there and changes nothing.
void insert_sorted(std::vector<net::PeerId>& set, net::PeerId peer) {
    const auto at = std::ranges::lower_bound(set, peer);
    if (at == set.end() || *at != peer) set.insert(at, peer);
}

}  // namespace

std::expected<std::optional<net::ChatRequest>, net::ParseError> ChatBox::compose(std::string_view line) {
    const std::vector<net::ChatMachine> others = machines();
    auto parsed = net::parse_input(line, others, excluded_);
    if (!parsed) {
        // The notice is made before the error is moved out to the caller on the next line.
        notice(parsed.error().to_string());
        return std::unexpected(std::move(parsed.error()));
    }
    if (auto* request = std::get_if<net::ChatRequest>(&*parsed)) {
        ChatLine own;
        own.kind = request->kind;
        own.local = true;
        if (request->kind == net::ChatKind::Anonymous) {
            own.text = panel_text(request->kind, {}, request->text);
            own.classic = request->text;
        } else {
            // While the own peer is unknown this looks up peer 0, which gives Player0 unless a
            // machine with that id is listed.
            const std::string name = name_of(own_peer_.value_or(0));
            own.text = panel_text(request->kind, name, request->text);
            own.classic = fmt::format("<{}> {}", name, request->text);
        }
        append(std::move(own));
        // Moved last, because the shown line above still reads the request's kind and text.
        return std::optional<net::ChatRequest>(std::move(*request));
    }
    const net::ChatEdit& edit = std::get<net::ChatEdit>(*parsed);
    if (edit.kind == net::ChatEdit::Kind::Exclude) {
        if (edit.machine) {
            insert_sorted(excluded_, *edit.machine);
        } else {
            // Emptying the set first also forgets peers that are no longer among the machines.
            excluded_.clear();
            for (const net::ChatMachine& m : others) insert_sorted(excluded_, m.peer);
        }
    } else if (edit.machine) {
        std::erase(excluded_, *edit.machine);
    } else {
        excluded_.clear();
    }
    notice(std::string(kEditDoneText));
    // Success with an empty optional inside: the edit is done and there is nothing to send.
    return std::optional<net::ChatRequest>();
}

void ChatBox::receive(const net::ChatDelivery& delivery) {
    ChatLine line;
    line.kind = delivery.kind;
    const bool named =
        delivery.sender && delivery.kind != net::ChatKind::Anonymous && delivery.kind != net::ChatKind::Silent;
    const std::string name = named ? name_of(*delivery.sender) : std::string();
    line.text = panel_text(delivery.kind, name, delivery.text);
    line.classic = named ? fmt::format("[{}] {}", name, delivery.text) : delivery.text;
    if (filter_enabled && filter_) {
        // The filter runs over the finished line, so the sender's name passes through it too.
        // Lines made by compose do not come this way and stay as typed.
        line.text = filter_->apply(line.text);
        line.classic = filter_->apply(line.classic);
    }
    append(std::move(line));
}

std::vector<std::string> ChatBox::shortcut_labels() const {
    std::vector<std::string> labels;
    const std::vector<net::ChatMachine> others = machines();
    for (std::size_t i = 0; i < others.size(); ++i) labels.push_back(fmt::format("F{}: {}", i + 1, others[i].name));
    return labels;
}

std::uint8_t ChatBox::toggle_shortcut(std::size_t number) {
    const std::vector<net::ChatMachine> others = machines();
    // Numbers start at 1, so 0 has to be turned away before the subtraction below, which would
    // wrap round.
    if (number < 1 || number > others.size()) return 2;
    const net::PeerId peer = others[number - 1].peer;
    if (std::erase(excluded_, peer) > 0) return 0;
    insert_sorted(excluded_, peer);
    return 1;
}

std::optional<std::string> ChatBox::shortcut(std::size_t number) const {
    const std::vector<net::ChatMachine> others = machines();
    if (number < 1 || number > others.size()) return std::nullopt;
    return fmt::format("/msg {} ", others[number - 1].name);
}

std::string machine_name(std::string_view player_name) {
    std::string out;
    for (std::size_t pos = 0; pos < player_name.size();) {
        const std::size_t start = pos;
        // utf8_next moves pos past the character, so start to pos covers its bytes and a kept
        // character is copied whole.
        const char32_t c = base::utf8_next(player_name, pos);
        if (!base::is_unicode_white_space(c)) out.append(player_name.substr(start, pos - start));
    }
    return out;
}

std::optional<net::LanguageFilter> load_filter(const assets::AssetSource& source) {
    auto file = source.read(kFilterPath);
    if (!file) return std::nullopt;
    auto filter = net::LanguageFilter::parse(file->bytes);
    if (!filter) return std::nullopt;
    return std::move(*filter);
}

bool chat_draft_char_admitted(char32_t c) {
    // Surrogates and values past U+10FFFF are not characters UTF-8 can hold, so they are refused
    // before one is encoded below.
    if (is_chat_control(c) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    std::string one;
    base::utf8_append(one, c);
    return formats::encode_windows1252(one).has_value();
}

std::string admit_chat_draft(std::string_view draft) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < draft.size() && count < kMaxDraftCharacters;) {
        const std::size_t start = pos;
        const char32_t c = base::utf8_next(draft, pos);
        const std::string_view one = draft.substr(start, pos - start);
        // Skipping before the count goes up means a dropped character uses none of the seventy.
        if (!chat_draft_char_admitted(c)) continue;
        out.append(one);
        ++count;
    }
    return out;
}

std::uint8_t chat_editor_cue(std::span<const std::uint8_t> events, bool first, bool second) {
    const auto any = [&](std::uint8_t code) { return std::ranges::find(events, code) != events.end(); };
    std::uint8_t cue = 2;
    if (second) {
        // Walks the events in their order, so a later one overrides an earlier: 2 then 1 gives 1,
        // while 1 then 2 gives 0.
        for (const std::uint8_t e : events) {
            if (e == 1) cue = 1;
            if (e == 2 || (first && e == 0)) cue = 0;
        }
    } else if (first) {
        if (any(0) || any(2)) cue = 0;
    } else if (any(2)) {
        cue = 0;
    }
    // Goes by code, not by order of arrival: with 6 and 7 both present, 7 is tested last and gives
    // 0, while 5 and 6 give 1. Code 8 is tested after these and overrides them.
    for (const std::uint8_t code : {3, 4, 5, 6, 7}) {
        if (any(code)) cue = code == 6 ? 1 : 0;
    }
    if (any(8)) cue = 0;
    return cue;
}

}  // namespace kx::client::network_chat
