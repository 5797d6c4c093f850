// The "setup-profile.kx" file: an 8-byte magic, a 32-bit version, the
// fourteen texts with 32-bit length prefixes, the setup page's fixed fields,
// the team selection and (from version 2) the four stored files. Version 1
// and 2 files are upgraded in memory; only version 3 is written.
#include <limits>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::profile_store {
namespace {

// Turns a UserProfile into file bytes and back; encode and decode walk kTextFields and
// kStoredFiles in the same order, so a change to either order changes the file format. encode
// checks the profile first, then appends to a Writer that enforces the size limit. decode moves a
// Reader once over the input, copies what it takes into a new profile and checks the fields at the
// end. The first failure ends either call with its text and no partial result.
constexpr std::string_view kTruncated = "Saved setup is truncated.";
constexpr std::string_view kOversizedField = "Saved setup has an oversized field.";
constexpr std::string_view kTooLarge = "Saved setup exceeds the one-MiB storage limit.";
// An item that brings the output to 1,048,572 bytes before its own prefix is counted still fits:
// the 4-byte prefix takes the total to exactly 1,048,576, the largest size decode accepts.
constexpr std::size_t kItemEndLimit = kProfileMaxBytes - 4;  // an item's prefix must still fit


// The fourteen texts in file order with their decoding limits.
struct TextField {
    std::string UserProfile::*text = nullptr;
    std::size_t index = 0;  // into asset_paths when `text` is null
    std::size_t limit = kProfilePathMaxBytes;
};

std::string& text_of(UserProfile& p, const TextField& f) { return f.text ? p.*f.text : p.asset_paths[f.index]; }
const std::string& text_of(const UserProfile& p, const TextField& f) {
    return f.text ? p.*f.text : p.asset_paths[f.index];
}

// The limits are applied by decode alone; encode passes the texts to Writer::item, which knows
// only the whole file's limit, and so relies on check_fields having run before.
constexpr std::array<TextField, 14> kTextFields{{
    {&UserProfile::data_folder, 0, kProfilePathMaxBytes},
    {nullptr, 0, kProfilePathMaxBytes},
    {nullptr, 1, kProfilePathMaxBytes},
    {nullptr, 2, kProfilePathMaxBytes},
    {nullptr, 3, kProfilePathMaxBytes},
    {nullptr, 4, kProfilePathMaxBytes},
    {nullptr, 5, kProfilePathMaxBytes},
    {&UserProfile::game_setup_source, 0, kProfilePathMaxBytes},
    {&UserProfile::team_pool_source, 0, kProfilePathMaxBytes},
    {&UserProfile::option_scheme_source, 0, kProfilePathMaxBytes},
    {&UserProfile::weapon_scheme_source, 0, kProfilePathMaxBytes},
    {&UserProfile::seed, 0, kProfileSeedMaxBytes},
    {&UserProfile::notes, 0, kProfileNotesMaxBytes},
    {&UserProfile::extra_text, 0, kProfileShortTextMaxBytes},
}};

constexpr std::array<StoredFile UserProfile::*, 4> kStoredFiles{&UserProfile::team_pool, &UserProfile::option_scheme,
                                                                &UserProfile::weapon_scheme, &UserProfile::game_setup};

class Writer {
public:
    [[nodiscard]] std::expected<void, std::string> item(std::span<const std::uint8_t> bytes) {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return kx::fail("Profile field is too large.");
        // Tested before anything is appended, so a refused item leaves the output as it was.
        if (out.size() + bytes.size() > kItemEndLimit) return kx::fail(kTooLarge);
        base::put_u32le(out, static_cast<std::uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> item(std::string_view text) {
        return item(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    std::vector<std::uint8_t> out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::span<const std::uint8_t>> take(std::size_t n) {
        // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. A failed take leaves the position unchanged, and the returned span points into
        // the caller's bytes.
        if (bytes_.size() - pos_ < n) return std::nullopt;
        auto piece = bytes_.subspan(pos_, n);
        pos_ += n;
        return piece;
    }
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32() {
        auto piece = take(4);
        if (!piece) return kx::fail(kTruncated);
        return base::load_u32le(piece->data());
    }
    // A length-prefixed item of at most `limit` bytes.
    [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> item(std::size_t limit) {
        auto length = u32();
        if (!length) return std::unexpected(length.error());
        // The limit is tested before the bytes are taken, so a seed with a length prefix of 11 is
        // reported as oversized even when the input ends right after the prefix.
        if (*length > limit) return kx::fail(kOversizedField);
        auto piece = take(*length);
        if (!piece) return kx::fail(kTruncated);
        return *piece;
    }
    bool at_end() const { return pos_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Versions 1 and 2 store five choices where version 3 stores nine. The first two keep their
// places, the last three move to the end and the four between become 0: 2, 3, 1, 0, 5 is read as
// 2, 3, 0, 0, 0, 0, 1, 0, 5.
[[nodiscard]] std::expected<void, std::string> read_five_choice_bytes(Reader& in, UserProfile& p) {
    auto block = in.take(5);
    if (!block) return kx::fail(kTruncated);
    const auto b = *block;
    const bool valid =
        b[0] >= 1 && b[0] <= 8 && b[1] >= 1 && b[1] <= 8 && b[2] >= 1 && b[2] <= 2 && b[4] >= 1 && b[4] <= 5;
    if (!valid) return kx::fail(kInvalidFieldsText);
    p.choices = {b[0], b[1], 0, 0, 0, 0, b[2], b[3], b[4]};
    return {};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> UserProfile::encode(const UserProfile& profile) {
    // The cheaper field check comes before the trial restore, whose shell is dropped once it has
    // been built.
    if (auto checked = check_fields(profile); !checked) return std::unexpected(checked.error());
    // A profile that could not be restored is never written.
    if (auto prepared = prepare_shell(profile); !prepared) return std::unexpected(prepared.error());

    Writer w;
    w.out.assign(kProfileMagic.begin(), kProfileMagic.end());
    base::put_u32le(w.out, kProfileVersion);
    for (const TextField& field : kTextFields) {
        if (auto ok = w.item(text_of(profile, field)); !ok) return std::unexpected(ok.error());
    }
    // The fixed block of 1 + 2 + 9 + 24 = 36 bytes is appended without a limit check of its own.
    // The stored files' item calls that follow count it, and they run even for absent files, so
    // the finished file still keeps to the limit.
    base::put_u8(w.out, profile.setup_mode);
    base::put_u16le(w.out, profile.scale);
    w.out.insert(w.out.end(), profile.choices.begin(), profile.choices.end());
    // A negative selection keeps its bit pattern: -1 is written as FF FF FF FF, and decode casts
    // it back to -1.
    for (const std::int32_t n : profile.team_selection) base::put_u32le(w.out, static_cast<std::uint32_t>(n));
    for (const auto member : kStoredFiles) {
        const StoredFile& file = profile.*member;
        // An absent file is written as a zero length, the same as a present file with no bytes;
        // decode reads both as absent.
        const auto bytes = file ? std::span<const std::uint8_t>(*file) : std::span<const std::uint8_t>();
        if (auto ok = w.item(bytes); !ok) return std::unexpected(ok.error());
    }
    return std::move(w.out);
}

std::expected<UserProfile, std::string> UserProfile::decode(std::span<const std::uint8_t> bytes) {
    // This bound on the whole input also bounds the four stored files together, since each item's
    // own limit below applies to one file at a time.
    if (bytes.size() > kProfileMaxBytes) return kx::fail(kTooLarge);
    if (bytes.size() < kProfileMagic.size()) return kx::fail(kTruncated);
    if (!std::equal(kProfileMagic.begin(), kProfileMagic.end(), bytes.begin())) {
        return kx::fail("Unrecognized saved setup header.");
    }
    Reader in(bytes.subspan(kProfileMagic.size()));
    auto version = in.u32();
    if (!version) return std::unexpected(version.error());
    if (*version < 1 || *version > kProfileVersion) return kx::fail("Saved setup uses an unsupported version.");

    UserProfile p;
    for (const TextField& field : kTextFields) {
        auto text = in.item(field.limit);
        if (!text) return std::unexpected(text.error());
        std::string value(text->begin(), text->end());
        if (!base::utf8_valid(value)) return kx::fail("Saved setup text is not UTF-8.");
        text_of(p, field) = std::move(value);
    }
    auto fixed = in.take(3);
    if (!fixed) return kx::fail(kTruncated);
    p.setup_mode = (*fixed)[0];
    p.scale = base::load_u16le(fixed->data() + 1);
    // The choices are the only block whose length differs between versions; the selection after
    // them is read the same way for all three.
    if (*version == kProfileVersion) {
        auto choices = in.take(p.choices.size());
        if (!choices) return kx::fail(kTruncated);
        std::copy(choices->begin(), choices->end(), p.choices.begin());
    } else if (auto ok = read_five_choice_bytes(in, p); !ok) {
        return std::unexpected(ok.error());
    }
    for (std::int32_t& n : p.team_selection) {
        auto word = in.u32();
        if (!word) return std::unexpected(word.error());
        n = static_cast<std::int32_t>(*word);
    }
    if (*version >= 2) {
        for (const auto member : kStoredFiles) {
            auto file = in.item(kProfileStoredFilesMaxBytes);
            if (!file) return std::unexpected(file.error());
            if (!file->empty()) (p.*member).emplace(file->begin(), file->end());
        }
    }
    // A version 1 file must end right after the team selection, and later versions after the
    // fourth stored file.
    if (!in.at_end()) return kx::fail("Saved setup has trailing data.");

    // Version 1 gets the field check without the trial restore that validate adds for versions 2
    // and 3. The migrated mark is set for version 1 only, so an upgraded version 2 file does not
    // carry it.
    if (*version == 1) {
        if (auto ok = check_fields(p); !ok) return std::unexpected(ok.error());
        p.migrated = true;
        return p;
    }
    if (auto ok = validate(p); !ok) return std::unexpected(ok.error());
    return p;
}

}  // namespace kx::client::profile_store
