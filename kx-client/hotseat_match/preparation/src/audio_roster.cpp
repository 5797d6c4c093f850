// Speech-bank bindings from team records and the audio roster of a match.
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"

#include <algorithm>

#include "kx/assets/path.hpp"
#include "kx/base/expected.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::hotseat_match::preparation {

// Turns speech bank names into bindings of one team and kelbo, and checks that a match's actors
// can all be voiced before a roster is built. A raw name, taken directly or out of a team record,
// goes through the same decoding and folder checks. The finished bindings are then matched against
// the occupied actor slots, and the roster keeps both the slot identities and a shared, constant
// copy of the bindings. A step that fails returns its text and no partial result.
std::expected<ActorBankBinding, std::string> bank_binding_from_name(std::uint32_t team, std::uint32_t kelbo,
                                                                    std::span<const std::uint8_t> name) {
    if (name.size() > kSpeechBankNameMaxBytes) return fail("The speech bank name exceeds 32 bytes.");
    auto decoded = formats::decode_windows1252(name);
    if (!decoded) return fail(formats::to_string(decoded.error()));
    // An empty name is accepted as a binding with an empty bank, so the path checks below see only
    // names with text.
    if (decoded->empty()) return ActorBankBinding{{}, team, kelbo};
    auto path = assets::AssetPath::parse(*decoded);
    if (!path) return fail(assets::to_string(path.error()));
    // The bank is a single folder: "a/b" parses as a path but is refused here.
    if (path->text().find('/') != std::string::npos) return fail("Choose one speech bank folder.");
    return ActorBankBinding{std::move(*decoded), team, kelbo};
}

std::expected<ActorBankBinding, std::string> ActorBankBinding::from_team(std::uint32_t team, std::uint32_t kelbo,
                                                                         std::span<const std::uint8_t> record) {
    auto parsed = formats::TeamRecord::parse(record);
    if (!parsed) return fail(formats::to_string(parsed.error()));
    auto bank = parsed->speech_bank();
    if (!bank) return fail(formats::to_string(bank.error()));
    return bank_binding_from_name(team, kelbo, *bank);
}

ActorAudioIdentity actor_audio_identity(const sim::PreparedControl& actor) {
    using W = sim::KelboMovementWords;
    return {actor.movement.words[W::kIdentity1], actor.movement.words[W::kIdentity2]};
}

std::expected<AudioRoster, std::string> project_audio_roster(const sim::ActorTable& actors,
                                                             std::shared_ptr<const assets::NativeDirectory> source,
                                                             std::vector<ActorBankBinding> bindings) {
    // The bank is left out of the comparison, so two bindings for one kelbo are refused even when
    // they name the same bank.
    const auto same = [](const ActorBankBinding& a, const ActorBankBinding& b) {
        return a.team == b.team && a.kelbo == b.kelbo;
    };
    // Starting from the capacity test keeps an oversized list out of the pairwise loop.
    bool repeated = bindings.size() > kAudioRosterMaxBindings;
    for (std::size_t i = 0; i < bindings.size() && !repeated; ++i)
        for (std::size_t j = i + 1; j < bindings.size() && !repeated; ++j) repeated = same(bindings[i], bindings[j]);
    if (repeated) return fail("Audio roster identities are ambiguous or exceed capacity.");

    AudioRoster roster;
    for (std::size_t slot = 0; slot < actors.slots.size(); ++slot) {
        const sim::PreparedControl& actor = actors.slots[slot];
        if (actor.empty()) continue;
        const ActorAudioIdentity identity = actor_audio_identity(actor);
        if (std::ranges::any_of(roster.identities, [&](const auto& e) { return e.second == identity; }))
            return fail("Movement actors share an ambiguous raw audio identity.");
        // The slot number is stored because empty slots are skipped, so a position in this list
        // need not equal the slot.
        roster.identities.emplace_back(slot, identity);
        if (std::ranges::none_of(bindings, [&](const ActorBankBinding& b) {
                return b.team == identity.team && b.kelbo == identity.kelbo;
            }))
            return fail("A movement actor has no explicit speech bank binding.");
    }
    // The bindings are moved only now, since the loop above still reads them.
    roster.binding = std::make_shared<const Binding>(Binding{std::move(bindings), std::move(source), 0});
    return roster;
}

}  // namespace kx::client::hotseat_match::preparation
