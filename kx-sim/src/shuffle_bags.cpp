// The draws and fillings of the shuffle bags.
#include "kx/sim/shuffle_bags.hpp"

#include "kx/base/debug_form.hpp"

namespace kx::sim {
namespace {

// Two overlapping windows on one random value: 0x12345678 gives 0x5678 here and 0x3456 from
// middle_bits. Bits 8 to 15 are in both, so a low and a middle draw from the same argument are not
// independent.
constexpr std::uint32_t low_bits(std::uint32_t argument) { return argument & 0xFFFFu; }
constexpr std::uint32_t middle_bits(std::uint32_t argument) { return (argument >> 8) & 0xFFFFu; }

}  // namespace

std::string to_string(const EmptyShuffleBag&) { return "the shuffle bag holds no cards"; }
std::string debug_form(const EmptyShuffleBag&, bool) { return base::debug_unit("EmptyShuffleBag"); }

[[nodiscard]] std::expected<std::int32_t, EmptyShuffleBag> shuffle_bag_draw(ShuffleBag16& bag, std::uint32_t argument) {
    auto card = bag.deal_bits(low_bits(argument));
    if (!card) return std::unexpected(EmptyShuffleBag{});
    return *card;
}

ShuffleBag16 booby_trap_deck(std::uint8_t percentage) {
    ShuffleBag16 deck;
    if (percentage > 150) return deck;
    // Rounds up to whole tens: 25 gives 3 traps and 7 safe cards, 0 gives 10 safe cards. From 91
    // upwards no safe card is left, and 150 gives 15 traps.
    const std::size_t traps = (percentage + 9u) / 10u;
    const std::size_t safe = traps < 10 ? 10 - traps : 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < safe; ++i) deck.available[n++] = 0;
    for (std::size_t i = 0; i < traps; ++i) deck.available[n++] = 1;
    deck.available_len = static_cast<std::uint8_t>(n);
    return deck;
}

std::optional<SpecialCrateCard> SpecialCrateBag::draw(std::uint32_t argument) {
    // An empty bag stays an empty optional here, while the other draws turn it into
    // EmptyShuffleBag.
    return deal_bits(middle_bits(argument));
}

CrateHealthBag CrateHealthBag::fresh() {
    CrateHealthBag bag;
    bag.available = {0, 0, 0, 0, 0, 1};
    // The length must match the number of cards listed above; one of the six is a 1.
    bag.available_len = 6;
    return bag;
}

std::expected<std::int32_t, EmptyShuffleBag> CrateHealthBag::draw(std::uint32_t argument) {
    auto card = deal_bits(low_bits(argument));
    if (!card) return std::unexpected(EmptyShuffleBag{});
    return *card;
}

CrateDirectionBag CrateDirectionBag::fresh() {
    CrateDirectionBag bag;
    bag.available = {0, 1};
    bag.available_len = 2;
    return bag;
}

std::expected<std::int32_t, EmptyShuffleBag> CrateDirectionBag::deal(std::uint32_t argument) {
    auto card = deal_bits(middle_bits(argument));
    if (!card) return std::unexpected(EmptyShuffleBag{});
    return *card;
}

}  // namespace kx::sim
