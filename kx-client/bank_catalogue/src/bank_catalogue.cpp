// The speech cue catalogue: the cue records read by the cue-metadata reader,
// each WAV filename checked as a data-folder path.
#include "kx/client/bank_catalogue/bank_catalogue.hpp"

#include <new>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"

namespace kx::client::preview {

// Turns raw catalogue bytes into checked cues, and a chosen cue into the paths to play. from_bytes
// takes the bytes through the size bound, the record parser, the cue bound and a path check per
// cue, and returns at the first failure, so a caller never gets a partly filled catalogue. The
// kind of the error decides which of its other fields to_string reads. preview_paths works later
// from the WAV path stored in the cue and only builds paths: it does not look whether the files
// exist.
std::string BankCatalogueError::to_string() const {
    switch (kind) {
        case Kind::FileTooLarge:
            return fmt::format("Speech cue catalogue has {} bytes; limit is {}", count, kCatalogueMaxBytes);
        case Kind::TooManyCues:
            return fmt::format("Speech cue catalogue has {} cues; limit is {}", count, kCatalogueMaxCues);
        case Kind::UnreadableRecords:
            // This kind must carry `records`, and the bad WAV kind `path`, because both are
            // dereferenced unchecked. counted() leaves both empty, so it fits only the other three
            // kinds.
            return fmt::format("Could not read speech cue catalogue: {}", formats::to_string(*records));
        case Kind::BadWavReference:
            // The position counts from zero: the third cue of the catalogue is reported as 2.
            return fmt::format("Speech cue {} has an invalid WAV reference: {}", count, assets::to_string(*path));
        case Kind::Allocation: return fmt::format("Could not allocate {} bytes for speech cue metadata", count);
    }
    return {};
}

std::expected<std::pair<std::optional<assets::AssetPath>, assets::AssetPath>, std::string> BankCue::preview_paths(
    std::string_view folder) const {
    const std::string& file = wav.text();
    // Loading accepts any valid data-folder path, so a cue such as "sub/a.wav" gets this far. It
    // is refused here because the file name is appended to a folder below.
    if (file.find('/') != std::string::npos || !base::ends_with_ignoring_ascii_case(file, ".wav")) {
        return std::unexpected(std::string("Choose a speech cue with a single WAV filename."));
    }
    std::optional<assets::AssetPath> bank;
    if (!folder.empty()) {
        auto parsed = assets::AssetPath::parse(folder);
        if (!parsed) return std::unexpected(assets::to_string(parsed.error()));
        if (parsed->text().find('/') != std::string::npos)
            return std::unexpected(std::string("Enter one speech bank folder name."));
        // Folder "English" and file "Hello.wav" give Data/Wav/Speech/English/Hello.wav here and
        // Data/Wav/Speech/Hello.wav as the fallback.
        auto path = assets::AssetPath::parse(fmt::format("Data/Wav/Speech/{}/{}", parsed->text(), file));
        if (!path) return std::unexpected(assets::to_string(path.error()));
        bank = std::move(*path);
    }
    auto fallback = assets::AssetPath::parse(fmt::format("Data/Wav/Speech/{}", file));
    if (!fallback) return std::unexpected(assets::to_string(fallback.error()));
    return std::pair{std::move(bank), std::move(*fallback)};
}

std::expected<BankCatalogue, BankCatalogueError> BankCatalogue::from_bytes(std::span<const std::uint8_t> bytes) {
    using Kind = BankCatalogueError::Kind;
    if (bytes.size() > kCatalogueMaxBytes)
        return std::unexpected(BankCatalogueError::counted(Kind::FileTooLarge, bytes.size()));
    auto names = formats::BankNames::parse(bytes);
    if (!names) return std::unexpected(BankCatalogueError{Kind::UnreadableRecords, 0, names.error(), std::nullopt});
    const auto& records = names->cues();
    // The number of cues is known only after parsing; exactly 256 still pass.
    if (records.size() > kCatalogueMaxCues)
        return std::unexpected(BankCatalogueError::counted(Kind::TooManyCues, records.size()));
    BankCatalogue catalogue;
    // Holds the size of the allocation about to be tried, so that the catch below can report it.
    // It is updated before the texts of each cue and before the final copy of the bytes.
    std::size_t asked = records.size() * sizeof(BankCue);
    try {
        catalogue.cues.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            auto wav = assets::AssetPath::parse(records[i].wav_filename);
            if (!wav) return std::unexpected(BankCatalogueError{Kind::BadWavReference, i, std::nullopt, wav.error()});
            asked = records[i].name.size() + records[i].description.size();
            catalogue.cues.push_back(
                BankCue{std::string(records[i].name), std::move(*wav), std::string(records[i].description)});
        }
        asked = bytes.size();
        catalogue.bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(BankCatalogueError::counted(Kind::Allocation, asked));
    }
    return catalogue;
}

}  // namespace kx::client::preview
