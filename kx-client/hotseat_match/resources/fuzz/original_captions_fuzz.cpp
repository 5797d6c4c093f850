// Fuzz target: the program file read as the original captions, and the
// caption and status walkers over whatever it yields.
#include <cstddef>
#include <cstdint>

#include "kx/client/hotseat_match/resources/root_captions.hpp"

using namespace kx::client::hotseat_match::resources;

namespace {

// Answers every path with the same bytes, so the input is the program file whatever name the
// reader asks for.
class OneFile final : public kx::assets::AssetSource {
public:
    explicit OneFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::expected<kx::assets::AssetBytes, kx::assets::AssetError> read(
        std::string_view path) const override {
        return kx::assets::AssetBytes{std::string(path), bytes_.size(), {bytes_.begin(), bytes_.end()}};
    }

private:
    // Borrowed from the fuzzer's input, which must outlive this source; each read hands out its
    // own copy.
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto captions = read_original_captions(OneFile(bytes));
    // Two ways to end early: the read failed, or it succeeded but holds no captions.
    if (!captions || !*captions) return 0;
    // The name is itself a conversion, "%s" with its terminating zero, so substituted text looks
    // like format text.
    const std::uint8_t name[] = {'%', 's', 0};
    for (std::uint8_t kind = 0; kind < 7; ++kind) (void)root_caption_text(*captions, kind, 3, 7, name);
    for (const std::string& format : (*captions)->status) {
        std::string out;
        // The formats come from the input, so their conversions need not match this number and
        // text in count or kind.
        const StatusArgument arguments[] = {std::uint32_t{12}, std::string_view("%d")};
        (void)format_actor_status(out, format, arguments);
    }
    return 0;
}
