// Fuzz target: the index of a game-data folder, the theme catalogue over it
// and the reads and streams of its files. The input describes a small folder
// tree (see data_folder_tree.hpp), which is written under a fresh folder and
// indexed with limits the input picks. An index stays within its limits,
// holds only plain files and folders with paths that parse, and reads back
// each file at the length it recorded; a refused folder says why. The
// catalogue names only files the index holds, at their recorded length.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/assets/stream.hpp"
#include "kx/assets/theme_catalog.hpp"
#include "kx/base/check.hpp"

#include "data_folder_tree.hpp"

namespace assets = kx::assets;
namespace tree = kx::assets::fuzz_tree;

namespace {

// Reads one indexed file through a stream and holds it to the length the index recorded. Files too
// large for a whole read come here too, since the bound passed is the stream's own and not the
// input's file limit. A refusal is accepted as long as it has a text.
void check_stream(const assets::NativeDirectory& index, const assets::IndexEntry& entry) {
    auto stream = index.open_stream(entry.text, assets::kStreamMaxBytes);
    if (!stream) {
        KX_CHECK(!to_string(stream.error()).empty(), "a refused stream says why");
        return;
    }
    KX_CHECK(stream->length() == entry.length, "a stream has its file's indexed length");
    // The trees' file sizes are multiples of 7, so a 97-byte buffer mostly ends on a partly filled
    // read. If reads fill the buffer, 630 bytes come as six of 97 and one of 48, while 679 ends
    // exactly on a full one.
    std::array<std::uint8_t, 97> buffer{};
    std::uint64_t total = 0;
    while (true) {
        auto got = stream->read(buffer);
        KX_CHECK(got.has_value(), "an unchanged file streams whole");
        // Zero bytes is the end of the stream. An empty file gives it on the first read and leaves
        // the total at 0.
        if (*got == 0) break;
        total += *got;
        // Checked inside the loop, so a stream that keeps giving bytes is caught here and not left
        // to run on.
        KX_CHECK(total <= entry.length, "a stream never reads past its indexed length");
    }
    KX_CHECK(total == entry.length, "a stream reads its indexed length");
    auto length = stream->stream_length();
    KX_CHECK(length && *length == entry.length, "a stream's length is its indexed length");
    // One byte past the end is the nearest refused position. The rewind after it also shows that a
    // refused seek leaves the stream usable.
    auto past = stream->seek(assets::SeekFrom::end(1));
    KX_CHECK(!past, "a seek past the end is refused");
    KX_CHECK(stream->rewind().has_value() && stream->position() == 0, "a stream rewinds");
}

void check_catalogue(const assets::NativeDirectory& index) {
    auto catalogue = assets::ThemeCatalog::from_directory(index);
    if (!catalogue) {
        KX_CHECK(!assets::catalogue_failure_text(catalogue.error()).empty(), "a refused catalogue says why");
        return;
    }
    KX_CHECK(catalogue->variants().size() == assets::ThemeCatalog::kVariantCount, "a catalogue has every variant");
    KX_CHECK(catalogue->extra_files().size() <= assets::ThemeCatalog::kMaxExtraFiles,
             "a catalogue keeps its extra files within its bound");
    // The path is parsed again because entries are found by key, not by their written text. The
    // parsed path is a temporary that lives to the end of the statement, long enough for the
    // lookup; the iterator kept from it points into the index.
    const auto indexed = [&](const assets::ThemeFoundFile& found) {
        const auto it = index.entries().find(std::string_view(assets::AssetPath::parse(found.text)->key()));
        return it != index.entries().end() && !it->second.is_directory() && it->second.length == found.length;
    };
    for (const assets::ThemeVariant& variant : catalogue->variants())
        for (const assets::ThemeFile* file : {&variant.archive, &variant.sidecar})
            if (file->found) KX_CHECK(indexed(*file->found), "a catalogued file is an indexed file");
    for (const assets::ThemeFoundFile& extra : catalogue->extra_files())
        KX_CHECK(indexed(extra), "an extra theme file is an indexed file");
}

}  // namespace

// Runs one input through writing, indexing, reading and cataloguing. Nothing rewrites the tree
// between opening the index and the last check, which is why every mismatch in length or content
// size counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one scratch folder serves every input of the process and is removed at exit; the
    // tree inside it is replaced by each write.
    static const tree::Scratch scratch;
    const tree::Tree described = tree::parse(std::span(data, size));
    const auto root = scratch.write(described);
    if (!root) return 0;
    const assets::IndexLimits limits = described.limits;
    auto index = assets::NativeDirectory::open(*root, limits);
    if (!index) {
        KX_CHECK(!to_string(index.error()).empty(), "a refused folder says why");
        return 0;
    }
    // The first dereference takes the pointer out of the result, the second the directory, so
    // index has to outlive this reference.
    const assets::NativeDirectory& folder = **index;
    KX_CHECK(folder.entries().size() <= limits.entries, "an index keeps within its entry limit");
    std::size_t path_bytes = 0;
    for (const auto& [key, entry] : folder.entries()) {
        // Folders count towards the path total as well as files, so this comes before they are
        // skipped.
        path_bytes += entry.text.size();
        auto parsed = assets::AssetPath::parse(entry.text);
        KX_CHECK(parsed && std::string_view(parsed->key()) == key, "an indexed path parses to its key");
        // A depth of 6 allows five slashes, which is six names in a row.
        KX_CHECK(static_cast<std::size_t>(std::ranges::count(entry.text, '/')) < limits.depth,
                 "an indexed path keeps within the depth limit");
        if (entry.is_directory()) {
            KX_CHECK(!folder.read(entry.text), "a folder is not read as a file");
            continue;
        }
        KX_CHECK(folder.validate(entry.text).has_value(), "an unchanged file validates");
        auto read = folder.read(entry.text);
        if (read) {
            KX_CHECK(read->bytes.size() == entry.length && read->length == entry.length,
                     "a file reads back at its indexed length");
            KX_CHECK(entry.length <= limits.file_bytes, "a file read whole keeps within its limit");
        } else {
            // The size limit is inclusive: with a limit of 14 bytes a 14-byte file must be read
            // and a 21-byte one refused. With a limit of 0 only empty files are read.
            KX_CHECK(read.error().kind == assets::AssetError::Kind::FileTooLarge && entry.length > limits.file_bytes,
                     "an unchanged file is refused only for its size");
        }
        check_stream(folder, entry);
    }
    KX_CHECK(path_bytes <= limits.path_bytes, "an index keeps within its path limit");
    KX_CHECK(!folder.read("no/such/file.dat"), "a file not indexed is not read");
    check_catalogue(folder);
    return 0;
}
