// Fuzz target: SPR records under every profile (envelope, layout, group
// decoding and frame selection) and both theme sprite readers, plus the
// prefix decompressor on its own.
#include "kx/formats/sprite.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_frame.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/theme_sprite.hpp"

using namespace kx::formats;

namespace {

// Runs one input through the sprite readers, profile by profile: envelope, then layout, then frame
// selection, then either the packed decoder or the ordinary theme reader. A refusal ends that
// profile's turn, not the run, so the plain theme reader and the prefix decompressor get their
// turn whatever the profiles did. Decoded bytes are summed into a volatile sink, which keeps the
// reads from being optimised away. A trap marks a disagreement between a fresh decoder and a
// reused one.
constexpr SpriteProfile kProfiles[] = {SpriteProfile::Packed80, SpriteProfile::Packed16, SpriteProfile::ThemePacked32,
                                       SpriteProfile::ThemeUnpacked80, SpriteProfile::ThemeUnpacked32};
// Phases on both sides of the 16-bit limit (65,535 and 65,536), plus negative and far larger ones,
// so selection also meets values outside one 16-bit cycle.
constexpr std::int32_t kPhases[] = {0, 1, 4096, 16'384, 32'767, 40'000, 65'535, 65'536, -1, 1'000'000, INT32_MIN};

// Reads each byte, so a span reaching outside its buffer can show up under a memory sanitizer. The
// unsigned sum may wrap harmlessly.
unsigned touch(Bytes b) {
    unsigned sum = 0;
    for (std::uint8_t v : b) sum += v;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    std::vector<std::uint8_t> remap(80);
    // Entry i holds i + 1, so the values run from 1 to 80 and none is 0.
    for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<std::uint8_t>(i + 1);

    // One decoder reset to each packed layout in turn, which must decode
    // every group as a decoder of its own does, though it writes groups
    // where an earlier layout's lay.
    std::optional<SpriteDecoder> reused;

    for (SpriteProfile profile : kProfiles) {
        auto envelope = SpriteEnvelope::parse_with_profile(input, profile);
        if (!envelope) {
            (void)envelope.error().to_string();
            continue;
        }
        auto layout = SpriteLayout::parse_with_profile(*envelope, profile);
        if (!layout) continue;
        for (std::int32_t phase : kPhases) (void)sprite_select::select_frame(*layout, phase);
        if (profile_is_packed(profile)) {
            auto decoder = SpriteDecoder::create(*layout, remap);
            if (!decoder) continue;
            for (std::int32_t phase : kPhases) {
                auto frame = sprite_frame::decode_frame(*decoder, phase);
                if (frame)
                    sink = sink + touch(frame->pixels);
                else
                    (void)frame.error().to_string();
            }
            // At most eight groups are decoded, which bounds the time one input can take.
            for (std::size_t g = 0; g < decoder->groups().size() && g < 8; ++g)
                if (auto group = decoder->group(g)) sink = sink + touch(group->bytes);
            // The first packed layout to get this far creates the shared decoder; later ones reset
            // it. Both must succeed, since a fresh decoder was just made from the same layout and
            // remap.
            if (!reused) {
                reused = SpriteDecoder::create(*layout, remap).value();
            } else if (!reused->reset(*layout, remap)) {
                __builtin_trap();
            }
            for (std::size_t g = 0; g < decoder->groups().size() && g < 8; ++g) {
                const auto fresh = decoder->group(g);
                const auto again = reused->group(g);
                if (fresh.has_value() != again.has_value()) __builtin_trap();
                // Both succeeded or both failed by now, so either the bytes or the errors are
                // compared.
                if (fresh ? !std::ranges::equal(fresh->bytes, again->bytes) : fresh.error() != again.error())
                    __builtin_trap();
            }
        } else {
            auto sprite = OrdinaryThemeSprite::parse_with_profile(input, profile);
            if (!sprite) continue;
            auto pixels = sprite->mapped(remap);
            if (!pixels) continue;
            for (std::int32_t phase : kPhases)
                if (auto frame = pixels->frame(phase)) sink = sink + touch(frame->pixels);
        }
    }

    if (auto plain = PlainThemeSprite::parse(input)) sink = sink + touch(plain->pixels) + touch(plain->frame_table);

    // The decompressor alone, with the expected length taken from the input.
    if (size >= 2) {
        // The first two bytes, high byte first, count units of four: 0x01 0x02 gives 258 * 4 =
        // 1032. The largest request is 65,535 * 4 = 262,140 bytes.
        const std::size_t expected = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 4;
        if (auto decoded = decode_ostrel_prefix(input.subspan(2), expected))
            sink = sink + touch(decoded->bytes) + touch(decoded->rest);
    }
    return 0;
}
