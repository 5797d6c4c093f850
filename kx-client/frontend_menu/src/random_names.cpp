// The random-name resource and its bundle section.
#include "kx/client/frontend_menu/random_names.hpp"

#include <algorithm>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/frontend_cd/playlist.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_editor.hpp"

namespace kx::client::frontend_menu {

// Turns a table of 17-byte name slots into a list, copies the validated table into a bundle, and
// draws names from such a list into a team. The writer runs the parser only as a gate and stores
// the resource bytes as they came, so a reader has to parse them again. Drawing works on copies of
// the random stream and of the team fields, and both change together at the end or, on failure,
// not at all.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> parse_random_names(Bytes body) {
    if (body.size() > kRandomNamesBound) return fail("Original random-name resource exceeds its bound.");
    if (body.size() <= 3) return fail(kTruncatedText);
    // Reading the count needs four bytes, which the size test above ensures.
    const std::uint32_t count = *read_u32(body, 0);
    if (count <= 1) return fail("Original random-name resource has no selectable entries.");
    // The stored count is one more than the number of slots: 3 means two slots, so 4 + 17 * 2 = 38
    // bytes. The 64-bit product keeps a huge count from wrapping past this test.
    if (4 + 17 * (std::uint64_t{count} - 1) > body.size()) return fail(kTruncatedText);
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Bytes slot = body.subspan(4 + 17 * i, 17);
        if (slot[0] == 0) return fail("Original random-name entry is empty.");
        const auto end = std::ranges::find(slot, std::uint8_t{0});
        if (end == slot.end()) return fail("Original random-name entry is not NUL terminated within its 17-byte slot.");
        // A name has 1 to 16 bytes; whatever follows its NUL in the slot is ignored.
        names.emplace_back(slot.begin(), end);
    }
    return names;
}

[[nodiscard]] std::expected<void, std::string> write_random_names(const pe::PeImage& image,
                                                                  std::vector<std::uint8_t>& bundle) {
    const std::vector<std::uint8_t> type = pe::type_name_bytes("NAMES");
    KX_FRONTEND_TAKE(body, pe::read_named_type_resource(image, type, 224));
    // A program without this resource is no error, and the bundle stays as it was.
    if (!*body) return {};
    KX_TRY(parse_random_names(**body));
    // The 6 is the record header: a 2-byte tag and a 4-byte length.
    if (bundle.size() + 6 + (*body)->size() > kBundleBound)
        return fail("Original random-name resources exceed the bounded frontend import.");
    append_record(bundle, kRandomNamesTag, **body);
    return {};
}

std::expected<void, std::string> draw_random_names(const std::vector<std::string>* names, std::uint32_t& stream,
                                                   team_library::TeamFields& fields, bool single, std::size_t slot) {
    if (!names || names->empty())
        return std::unexpected(std::string(
            "Original random names are missing. Reimport frontend resources in Settings; your names are retained."));
    KX_CHECK(!single || slot < fields.kelbo_names.size(), "a kelbo slot is 0 through 7");
    team_library::TeamFields copy = fields;
    std::uint32_t state = stream;
    const auto shown = [&](std::size_t index) {
        const std::string& name = (*names)[index];
        return team_library::display_narrow(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    };
    // One step picks among the names none of `others` already has, so that
    // no two kelbos of a team share a name while the list has enough of
    // them; with every name taken it picks among all.
    const auto pick = [&](std::span<const std::string> others) {
        const std::uint32_t d = frontend_cd::draw(state);
        std::vector<std::string> free;
        for (std::size_t i = 0; i < names->size(); ++i) {
            // Names are compared in displayed form, the form the team fields hold.
            std::string text = shown(i);
            if (std::ranges::find(others, text) == others.end() && std::ranges::find(free, text) == free.end())
                free.push_back(std::move(text));
        }
        // This draws from the raw list, where repeats keep their weight. For A, A, B and d = 4,
        // index 4 % 3 = 1 gives A; with A taken, only B is free.
        if (others.empty() || free.empty()) return shown(d % names->size());
        return free[d % free.size()];
    };
    auto& kelbos = copy.kelbo_names;
    if (single) {
        std::vector<std::string> others;
        // The slot's own old name is not excluded, so a redraw may return it.
        for (std::size_t k = 0; k < kelbos.size(); ++k)
            if (k != slot && !kelbos[k].empty()) others.push_back(kelbos[k]);
        kelbos[slot] = pick(others);
    } else {
        copy.name = pick({});
        // Slot k avoids only slots 0 to k - 1, which are already redrawn; the team name is not
        // avoided.
        for (std::size_t k = 0; k < kelbos.size(); ++k) kelbos[k] = pick(std::span(kelbos.data(), k));
    }
    stream = state;
    fields = std::move(copy);
    return {};
}

}  // namespace kx::client::frontend_menu
