// Shuffle bags: choices that must come out evenly over a run of draws (a
// mine's dud card, a booby trap, a special crate's weapon, a health crate's
// card, the direction a broken crate throws its sheep) are dealt from a fixed
// set of cards without replacement. When the last card is dealt the bag
// refills from the dealt cards in the order they were dealt. A bag holds no
// generator: its caller advances the match random source and passes the new
// state (or its low half) in, and each bag reads its own bits of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace kx::sim {

// Drawing a bag that holds no cards; only a bag built empty can be in that
// state, since a draw of the last card refills it.
struct EmptyShuffleBag {};
std::string to_string(const EmptyShuffleBag&);
std::string debug_form(const EmptyShuffleBag&, bool pretty = false);

template <class Card, std::size_t N>
struct ShuffleBag {
    static constexpr std::size_t kCapacity = N;
    std::array<Card, N> available{};
    std::array<Card, N> dealt{};
    std::uint8_t available_len = 0;
    std::uint8_t dealt_len = 0;

    // A bag of the given cards (at most N), all available.
    static ShuffleBag of(std::span<const Card> cards) {
        ShuffleBag bag;
        for (std::size_t i = 0; i < cards.size() && i < N; ++i) bag.available[i] = cards[i];
        bag.available_len = static_cast<std::uint8_t>(cards.size() < N ? cards.size() : N);
        return bag;
    }

    bool empty() const { return available_len == 0; }

    // One draw with r = the bag's draw bits (0..65535); none when empty.
    std::optional<Card> deal_bits(std::uint32_t r) {
        if (available_len == 0) return std::nullopt;
        const std::size_t index = r % available_len;
        const Card card = available[index];
        dealt[dealt_len] = card;
        ++dealt_len;
        --available_len;
        available[index] = available[available_len];
        if (available_len == 0) {
            for (std::size_t i = 0; i < dealt_len; ++i) available[i] = dealt[i];
            available_len = dealt_len;
            dealt_len = 0;
        }
        return card;
    }

    bool operator==(const ShuffleBag&) const = default;
};

// The 16-card decks (the mine deck, the booby-trap deck) read bits 0..15.
using ShuffleBag16 = ShuffleBag<std::int32_t, 16>;
[[nodiscard]] std::expected<std::int32_t, EmptyShuffleBag> shuffle_bag_draw(ShuffleBag16& bag, std::uint32_t argument);

// The booby-trap deck of a percentage 0..150: ⌊(p + 9) / 10⌋ cards 1 after
// enough cards 0 to make ten; above 150 the deck is empty.
ShuffleBag16 booby_trap_deck(std::uint8_t percentage);

// A special crate's card: no weapon (the plain special crate) or a weapon
// number. The flag and weapon bytes are kept as they are stored.
struct SpecialCrateCard {
    std::uint8_t present = 0;
    std::uint8_t weapon = 0;
    bool operator==(const SpecialCrateCard&) const = default;
};

struct SpecialCrateBag : ShuffleBag<SpecialCrateCard, 16> {
    // Reads bits 8..23. Nothing when the bag is empty; otherwise the card:
    // the plain card (no weapon present) or a weapon.
    std::optional<SpecialCrateCard> draw(std::uint32_t argument);
};

struct CrateHealthBag : ShuffleBag<std::int32_t, 6> {
    // The six cards 0, 0, 0, 0, 0, 1.
    static CrateHealthBag fresh();
    // Reads bits 0..15.
    [[nodiscard]] std::expected<std::int32_t, EmptyShuffleBag> draw(std::uint32_t argument);
};

struct CrateDirectionBag : ShuffleBag<std::int32_t, 2> {
    // The two cards 0, 1.
    static CrateDirectionBag fresh();
    // Reads bits 8..23.
    [[nodiscard]] std::expected<std::int32_t, EmptyShuffleBag> deal(std::uint32_t argument);
};

}  // namespace kx::sim
