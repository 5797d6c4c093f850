// The language document, its cache file and the numbered-text lookup.
#include "kx/client/language/language_document.hpp"

#include <algorithm>

#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/profile_store/content.hpp"

namespace kx::client::language {
namespace {

using frontend_menu::Bytes;
using frontend_menu::read_u16;
using frontend_menu::read_u32;

// Turns a frontend executable into a language document, and that document into a cache file and
// back. import picks a language, gathers its catalogue and mission dialogs and proves the result
// by encoding it; encode and decode share one fixed layout and must change together. The file has
// a 56-byte head (magic, version, flags, three lengths, executable digest), then root, catalogue
// and dialog group, and ends in a 32-byte SHA-256 of all before it. frontend_string reads the
// finished document and changes nothing.
constexpr char kMagic[] = "KXLSEL";
constexpr std::string_view kRootInvalid = "Language source root is invalid or oversized.";
constexpr std::string_view kRootNotUtf8 = "Language source root is not UTF8.";

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

bool is_mission_dialog(std::uint32_t id) { return std::ranges::find(kMissionDialogs, id) != kMissionDialogs.end(); }

}  // namespace

// Accepts an absolute path of bounded length without NUL bytes or ".." parts. It does not look at
// the encoding; decode and cache_store test UTF-8 themselves.
[[nodiscard]] std::expected<void, std::string> check_source_root(std::string_view root) {
    if (root.empty() || root.size() > kMaxSourceRootBytes || root.find('\0') != std::string_view::npos ||
        root.front() != '/')
        return fail(kRootInvalid);
    // Walks the parts between slashes. For "/a/../b" they are "", "a" and "..", where it fails.
    // Only a whole part counts, so "/a/..b" passes. The start may equal the size after a trailing
    // slash, which gives an empty last part; substr allows that position.
    for (std::size_t start = 0; start <= root.size();) {
        const std::size_t end = std::min(root.find('/', start), root.size());
        if (root.substr(start, end - start) == "..") return fail(kRootInvalid);
        start = end + 1;
    }
    return {};
}

// Reads the dialog part of a cache file in one of its two forms. An empty group is valid and gives
// no dialogs.
[[nodiscard]] std::expected<DialogGroup, std::string> parse_dialog_group(Bytes group, bool record_form) {
    DialogGroup out;
    if (group.empty()) return out;
    // In the plain form the whole group is a single template without id or length, and it is filed
    // under 2141.
    if (!record_form) {
        auto parsed = frontend_menu::parse_dialog_template(group);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        out.emplace(2141, std::pair{std::vector<std::uint8_t>(group.begin(), group.end()), std::move(*parsed)});
        return out;
    }
    std::size_t position = 0;
    std::optional<std::uint16_t> previous;
    while (position < group.size()) {
        // A record is a 2-byte id, a 4-byte length and the template. This test covers those six
        // bytes, so the two reads below can be dereferenced.
        if (group.size() - position < 6) return fail("Language dialog record is truncated.");
        const std::uint16_t id = *read_u16(group, position);
        const std::uint32_t length = *read_u32(group, position + 2);
        // Compared by subtraction, which cannot wrap because six bytes are known to be there, and
        // which keeps the subspan below inside the group.
        if (length > group.size() - position - 6) return fail("Language dialog record is truncated.");
        // Ids must rise strictly, which also rules out duplicates. encode meets this without
        // sorting because it walks a std::map.
        if (!is_mission_dialog(id) || (previous && id <= *previous) || length == 0 ||
            length > frontend_menu::kMaxTemplateBytes)
            return fail("Language dialog records are unsupported, duplicate, unordered or oversized.");
        const Bytes bytes = group.subspan(position + 6, length);
        auto parsed = frontend_menu::parse_dialog_template(bytes);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        out.emplace(id, std::pair{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(*parsed)});
        previous = id;
        // A record at 0 with a 100-byte template puts the next one at 106. The loop ends only when
        // the records fill the group exactly.
        position += 6 + length;
    }
    return out;
}

std::expected<LanguageDocument, std::string> LanguageDocument::import(Bytes bytes, std::string_view source_root,
                                                                      std::optional<std::uint16_t> language) {
    namespace pe = frontend_menu::pe;
    // Runs before the executable is parsed, so a bad root costs no work.
    if (auto ok = check_source_root(source_root); !ok) return std::unexpected(std::move(ok.error()));
    auto image = pe::PeImage::parse(bytes);
    if (!image) return std::unexpected(std::move(image.error()));
    // The string tables are read even when the caller names a language, so a program whose tables
    // cannot be read is refused in both cases.
    auto blocks = pe::read_string_table_blocks(*image);
    if (!blocks) return std::unexpected(std::move(blocks.error()));
    std::uint16_t chosen = 0;
    if (language) {
        chosen = *language;
    } else {
        const std::vector<std::uint16_t> ids = frontend_menu::languages::frontend_language_ids(std::move(*blocks));
        if (ids.empty()) return fail("Supplied frontend has no string languages.");
        // Without a request UK English is preferred, otherwise the first id is taken. The binary
        // search relies on the ids being in ascending order.
        chosen = std::ranges::binary_search(ids, pe::kEnglishUk) ? pe::kEnglishUk : ids.front();
    }
    LanguageDocument document;
    auto catalog = frontend_menu::languages::LanguageCatalog::from_pe(bytes, chosen);
    if (!catalog) return std::unexpected(std::move(catalog.error()));
    document.catalog = std::move(*catalog);

    const frontend_menu::LanguageResources resources{*image};
    auto dialogs = pe::collect_language_resources(*image, pe::ResourceKey::id(pe::kTypeDialog));
    if (!dialogs) return std::unexpected(std::move(dialogs.error()));
    for (std::uint16_t id : kMissionDialogs) {
        const bool offered = std::ranges::any_of(
            *dialogs, [&](const pe::LanguageResource& r) { return r.name == id && r.language == chosen; });
        // A dialog that is missing in the chosen language is left out rather than reported, so the
        // map may hold fewer than the four mission dialogs, or none.
        if (!offered) continue;
        auto found = resources.dialog(id, chosen);
        if (!found) return std::unexpected(std::move(found.error()));
        if (!*found) continue;
        // The document keeps its own bytes, since it outlives the executable's image and encode
        // writes them out again.
        std::vector<std::uint8_t> copy((*found)->begin(), (*found)->end());
        auto parsed = frontend_menu::parse_dialog_template(copy);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        document.dialogs.emplace(id, std::pair{std::move(copy), std::move(*parsed)});
    }
    document.frontend_digest = base::Sha256::digest(bytes);
    document.source_root = std::string(source_root);
    document.in_use = true;
    // The encoded bytes are thrown away. The call only proves that the document fits the bounds of
    // the cache file, so a successful import can also be encoded.
    if (auto encoded = document.encode(); !encoded) return std::unexpected(std::move(encoded.error()));
    return document;
}

std::expected<std::vector<std::uint8_t>, std::string> LanguageDocument::encode() const {
    if (auto ok = check_source_root(source_root); !ok) return std::unexpected(std::move(ok.error()));
    auto catalog_record = catalog.encode();
    if (!catalog_record) return std::unexpected(std::move(catalog_record.error()));
    std::vector<std::uint8_t> group;
    // Ids and templates are checked again because the members are public and may have changed
    // since import or decode.
    for (const auto& [id, entry] : dialogs) {
        if (!is_mission_dialog(id)) return fail("Language document has an unsupported mission dialog.");
        if (auto parsed = frontend_menu::parse_dialog_template(entry.first); !parsed)
            return std::unexpected(std::move(parsed.error()));
        frontend_menu::append_record(group, id, entry.first);
    }
    if (group.size() > kDialogGroupBound) return fail("Language dialog group exceeds its bound.");
    // 88 is the 56-byte head plus the 32-byte closing digest; the other three parts vary in
    // length.
    const std::size_t size = 88 + source_root.size() + catalog_record->size() + group.size();
    if (size > kCacheBound) return fail("Language document exceeds its bounded cache size.");
    // Copies six characters and leaves out the literal's terminating zero.
    std::vector<std::uint8_t> out(kMagic, kMagic + 6);
    out.reserve(size);
    frontend_menu::append_u16(out, 1);
    // Bit 1 marks the document as in use, 2 says that dialogs are present and 4 that they are in
    // record form. Only 0, 1, 6 and 7 are written: 7 with dialogs while in use, 6 after the
    // selection was cleared.
    out.push_back(static_cast<std::uint8_t>((in_use ? 1 : 0) | (group.empty() ? 0 : 6)));
    out.insert(out.end(), 3, 0);
    frontend_menu::append_u32(out, static_cast<std::uint32_t>(source_root.size()));
    frontend_menu::append_u32(out, static_cast<std::uint32_t>(catalog_record->size()));
    frontend_menu::append_u32(out, static_cast<std::uint32_t>(group.size()));
    out.insert(out.end(), frontend_digest.begin(), frontend_digest.end());
    out.insert(out.end(), source_root.begin(), source_root.end());
    out.insert(out.end(), catalog_record->begin(), catalog_record->end());
    out.insert(out.end(), group.begin(), group.end());
    // Must come after every other append, because decode hashes everything except the last 32
    // bytes.
    const base::Sha256Digest digest = base::Sha256::digest(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

std::expected<LanguageDocument, std::string> LanguageDocument::decode(Bytes file) {
    // The size test comes first, as the fixed offsets read below rely on at least 88 bytes being
    // there.
    if (file.size() < 88 || file.size() > kCacheBound || !std::equal(kMagic, kMagic + 6, file.begin()) ||
        file[6] != 1 || file[7] != 0)
        return fail("Unsupported, truncated or oversized language document.");
    const std::uint8_t flags = file[8];
    // The reserved bytes must be zero, and the record form needs the dialog bit. So 4 and 5 are
    // refused, while 2 and 3, which encode does not write, are read as the plain form.
    if (flags > 7 || file[9] != 0 || file[10] != 0 || file[11] != 0 || ((flags & 4) && !(flags & 2)))
        return fail("Language document has unsupported flags.");
    const std::uint64_t root_length = *read_u32(file, 12);
    const std::uint64_t catalog_length = *read_u32(file, 16);
    const std::uint64_t group_length = *read_u32(file, 20);
    const bool record_form = flags & 4;
    const std::uint64_t group_bound = record_form ? kDialogGroupBound : frontend_menu::kMaxTemplateBytes;
    // The dialog bit and the group length must agree: neither a flagged empty group nor an
    // unflagged filled one passes.
    if (root_length > kMaxSourceRootBytes || catalog_length > frontend_menu::languages::kRecordBound ||
        group_length > group_bound || ((flags & 2) != 0) != (group_length != 0))
        return fail("Language document has invalid field lengths.");
    // The lengths are held in 64 bits, so the sum cannot wrap. Lengths of 5, 100 and 0 need a file
    // of exactly 193 bytes. The digest is computed only once the sizes agree, and nothing variable
    // is parsed before it matches.
    if (88 + root_length + catalog_length + group_length != file.size() ||
        !std::ranges::equal(base::Sha256::digest(file.first(file.size() - 32)), file.last(32)))
        return fail("Language document is truncated, trailing or corrupt.");
    LanguageDocument document;
    const Bytes root = file.subspan(56, root_length);
    document.source_root.assign(root.begin(), root.end());
    if (!base::utf8_valid(document.source_root)) return fail(kRootNotUtf8);
    if (auto ok = check_source_root(document.source_root); !ok) return std::unexpected(std::move(ok.error()));
    auto catalog = frontend_menu::languages::LanguageCatalog::decode(file.subspan(56 + root_length, catalog_length));
    if (!catalog) return std::unexpected(std::move(catalog.error()));
    document.catalog = std::move(*catalog);
    auto group = parse_dialog_group(file.subspan(56 + root_length + catalog_length, group_length), record_form);
    if (!group) return std::unexpected(std::move(group.error()));
    document.dialogs = std::move(*group);
    std::copy_n(file.begin() + 24, 32, document.frontend_digest.begin());
    document.in_use = flags & 1;
    return document;
}

std::optional<std::string> frontend_string(const frontend_menu::MenuAssets* assets, const LanguageDocument* document,
                                           std::uint16_t id) {
    // The base table returns an entry even if its text is empty, while an empty text in the
    // catalogue counts as missing.
    if (id == 3500 || !document) {
        if (!assets || !assets->base_table) return std::nullopt;
        auto it = assets->base_table->find(id);
        if (it == assets->base_table->end()) return std::nullopt;
        return it->second;
    }
    // A document that is switched off gives none here; the base table is not tried in its place.
    if (!document->in_use) return std::nullopt;
    auto it = document->catalog.strings.find(id);
    if (it == document->catalog.strings.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::expected<std::shared_ptr<desktop::ContentStore>, std::string> LanguageDocument::cache_store(
    const std::filesystem::path& storage, std::string_view source_root) {
    if (!base::utf8_valid(source_root)) return std::unexpected(std::string("Language source root is not UTF8."));
    if (auto ok = check_source_root(source_root); !ok) return std::unexpected(ok.error());
    // The source root is passed along as a folder that the store must stay out of, which is why it
    // has to be a valid absolute path first.
    auto store = profile_store::ContentStore::make(storage, {std::filesystem::path(source_root)}, kCacheFileName,
                                                   kCacheBound);
    if (!store) return std::unexpected(store.error());
    return std::make_shared<profile_store::ContentStore>(std::move(*store));
}

}  // namespace kx::client::language
