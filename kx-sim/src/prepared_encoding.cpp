// Writing a controller's canonical words.
#include "kx/sim/prepared_encoding.hpp"

#include <array>

#include "kx/base/bytes.hpp"
#include "kx/sim/session_encoding.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Turns a PreparedControl into little-endian words through three nested encoders. encode_canonical
// writes its header, hands the rest of the buffer to encode_prepared_movement, and that one does
// the same with encode_movement_words; after each call the outer writer skips the bytes the inner
// one reports. Writer itself checks no bounds, so each encoder compares the buffer with its
// required size before the first write. The result is the number of bytes written, which can be
// less than the size demanded.
class Writer {
public:
    explicit Writer(std::span<std::uint8_t> out) : out_(out) {}
    void word(std::uint32_t value) {
        base::store_u32le(&out_[at_], value);
        at_ += 4;
    }
    void magic(const char (&text)[5]) {
        for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<std::uint8_t>(text[i]);
    }
    // A flag word's bit 0, then the words it guards (zeros when clear).
    void masked(std::uint32_t flag, std::span<const std::uint32_t> words) {
        // Only bit 0 counts here: a flag of 3 is written as 1, and a flag of 2 as 0 followed by
        // zeros. The guarded words keep their place either way, so the layout does not shift.
        const bool set = (flag & 1u) != 0;
        word(flag & 1u);
        for (auto w : words) word(set ? w : 0);
    }
    // An optional word: the flag word as it stands, then its value (zero when
    // bit 0 of the flag is clear).
    void optional(std::uint32_t flag, std::uint32_t value) {
        // Unlike masked, the other flag bits survive: a flag of 2 is written as 2 and its value as
        // 0.
        word(flag);
        word((flag & 1u) != 0 ? value : 0);
    }
    std::span<std::uint8_t> rest() { return out_.subspan(at_); }
    void skip(std::size_t bytes) { at_ += bytes; }
    std::size_t position() const { return at_; }

private:
    std::span<std::uint8_t> out_;
    std::size_t at_ = 0;
};

}  // namespace

[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_movement_words(const KelboMovementWords& words,
                                                                                  std::span<std::uint8_t> out) {
    if (out.size() < kMovementWordsBytes) return std::unexpected(EncodeLengthError{kMovementWordsBytes, out.size()});
    session_encoding::Encoder dry(out);
    std::span<const std::uint32_t, session_encoding::kDryWordCount> dry_words(words.words.data() + W::kFirstDryWord,
                                                                              session_encoding::kDryWordCount);
    (void)dry.encode_dry_words(dry_words);  // the length was checked above
    Writer w(out);
    // The dry words went to the front of the same buffer through their own encoder, so this writer
    // starts behind them.
    w.skip(dry.position());
    for (std::size_t i = 0; i < W::kFirstDryWord; ++i) w.word(words.words[i]);
    // The five words of the current pose go out before the ring, although they are stored behind
    // it. The ring follows in storage order, not from the read index, so the same waiting poses at
    // other cursor positions give other bytes.
    for (std::size_t i = 0; i < 5; ++i) w.word(words.words[W::kCurrentPose + i]);
    for (std::size_t i = W::kPoseRing; i < W::kCurrentPose; ++i) w.word(words.words[i]);
    w.word(words.words[W::kWriteIndex]);
    w.word(words.words[W::kReadIndex]);
    return w.position();
}

[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_prepared_movement(const PreparedControl& control,
                                                                                     std::span<std::uint8_t> out) {
    if (out.size() < kPreparedMovementBytes)
        return std::unexpected(EncodeLengthError{kPreparedMovementBytes, out.size()});
    Writer w(out);
    w.magic("KXPM");
    w.word(3);
    const auto moved = encode_movement_words(control.movement, w.rest());
    // The dereference relies on kPreparedMovementBytes leaving kMovementWordsBytes after the eight
    // header bytes; the inner encoder fails on less.
    w.skip(*moved);
    // Only the low byte takes part: 0x101 is written as 1.
    w.word(control.walk_lock & 0xFFu);
    w.word(control.jump_flag);
    w.word(control.fall_damage_factor & 0xFFu);
    w.word(control.entry_word);
    w.word(control.provider_word);
    w.word(control.resource_count_low);
    for (const auto& entry : control.resources) {
        const std::array<std::uint32_t, 4> values{entry.provider, entry.rate, entry.loop, entry.period};
        w.masked(entry.present, values);
    }
    w.word(control.message_count_low);
    for (const auto& message : control.messages) {
        // The first empty slot ends the list and nothing is padded, so the length depends on the
        // messages. The resources above are all written, absent ones as zeros.
        if (message.present == kEmptySlotWord) break;
        const std::array<std::uint32_t, 4> values{message.kind, message.values[0], message.values[1],
                                                  message.values[2]};
        w.masked(message.present, values);
    }
    return w.position();
}

[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_canonical(const PreparedControl& control,
                                                                             std::span<std::uint8_t> out) {
    // Bit 0 alone selects the bound form and with it the larger buffer.
    const bool bound = (control.binding_present & 1u) != 0;
    const std::size_t needed = bound ? kControlBytesBound : kControlBytesUnbound;
    if (out.size() < needed) return std::unexpected(EncodeLengthError{needed, out.size()});
    Writer w(out);
    w.magic("KXPC");
    w.word(5);
    const auto moved = encode_prepared_movement(control, w.rest());
    w.skip(*moved);

    w.word(control.hold_counter_1025);
    w.word(control.hold_counter_1026);
    w.word(control.input_1025);
    w.word(control.input_1026);
    w.word(control.input_1024);
    w.word(control.ground_slope);
    w.word(control.lean);
    for (auto word : control.further) w.word(word);
    for (auto word : control.rope_words) w.word(word);
    for (auto word : control.rope_segments) w.word(word);
    w.word(control.aux[0]);
    w.word(control.aux[1]);
    for (const auto& optional : control.optional_words) w.optional(optional.flag, optional.value);
    w.word(control.aux[2]);
    w.word(control.aux[3]);
    w.word(control.aux[4]);
    // Written whole, so 3 stays 3 even though only bit 0 decides whether the binding follows.
    w.word(control.binding_present);
    if (!bound) return w.position();

    const auto& b = control.binding;
    for (auto word : {b.health, b.damage_total, b.reset_a, b.reset_b, b.trail_countdown, b.trail_accumulator,
                      b.trail_speed, b.no_fall_damage, b.puff_variant})
        w.word(word);
    const auto& ra = control.receipt_a;
    // Tag 2 ends the encoding without writing the tag, and receipt_b is left out with it.
    if (ra[receipt_word::kTag] == 2) return w.position();
    // The health after the hit is left out of the canonical words.
    w.word(ra[receipt_word::kTag]);
    // A clear bit 0 gives zeros in place of the receipt's words, which keeps what follows at the
    // same position.
    const bool a_set = (ra[receipt_word::kTag] & 1u) != 0;
    for (std::size_t i = receipt_word::kMessageIndex; i <= receipt_word::kLivingMode; ++i) w.word(a_set ? ra[i] : 0);
    const auto& rb = control.receipt_b;
    if (rb[receipt_word::kTag] == 2) return w.position();
    w.word(rb[receipt_word::kTag]);
    // The message index is masked by bit 0, but the words after it need a tag of exactly 1. Tag 0
    // therefore gives two words, 0 and 0, and tag 3 gives the tag and the index with nothing
    // behind them.
    w.word((rb[receipt_word::kTag] & 1u) != 0 ? rb[receipt_word::kMessageIndex] : 0);
    if (rb[receipt_word::kTag] == 1)
        for (std::size_t i = receipt_word::kIdentity1; i <= receipt_word::kLivingMode; ++i) w.word(rb[i]);
    return w.position();
}

}  // namespace kx::sim
