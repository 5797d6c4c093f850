// The kept terrain family's save, restore and installation.
#include "kx/client/terrain_work/family/family_retention.hpp"

#include <utility>

#include <fmt/format.h>

#include "kx/client/content/library_job.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/family.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/family/family_restore.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_storage.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {
namespace {

namespace te = terrain_editor;

// Writes the panel's terrain family to a library file, reads it back through the source worker and
// puts the result into the panel. A save turns the cards into a record, encodes it and checks the
// bytes by decoding them. A restore prepares the family in a slot that the pending operation
// shares, and install_retained_family later takes it from there. Both jobs start only while the
// worker is idle and no terrain operation is pending, and both record themselves as the pending
// operation once started.
content::LibraryFile terrain_family_file() {
    return {te::kTerrainFamilyFile, te::kTerrainFamilyMaxBytes,
            content::LibraryHeader{te::kTerrainFamilyMagic, te::kTerrainFamilyVersion}, kTerrainStorageUnavailableText};
}

std::optional<te::FamilyImage> family_image_of(const terrain::SharedMonoImage& image) {
    if (!image) return std::nullopt;
    return te::FamilyImage{image->width(), image->height(), image->bits()};
}

// The way back from family_image_of. A null result means no picture, so a card without a drawing
// or mask comes back the same way.
terrain::SharedMonoImage mono_of(const std::optional<te::FamilyImage>& image) {
    if (!image) return nullptr;
    auto made = terrain::MonoImage::create(image->width, image->height, image->bits);
    if (!made) return nullptr;  // the decoder built it once already
    return std::make_shared<const terrain::MonoImage>(std::move(*made));
}

te::TerrainFamily family_record(const ChooserCards& family) {
    te::TerrainFamily record;
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        const ChooserCard& card = family.cards[i];
        te::FamilyCard& out = record.cards[i];
        out.settings = card.draft.settings;
        out.label = card.label;
        out.drawing = family_image_of(card.draft.drawing);
        // The draft holds a plain number, and only 0 to 2 are cast to the enum. A 7, for instance,
        // is stored as Random, so the record gets no value outside those three.
        out.preference = card.draft.preference <= 2 ? static_cast<te::GenerationPreference>(card.draft.preference)
                                                    : te::GenerationPreference::Random;
        record.pictures[i] = family_image_of(card.mask);
    }
    return record;
}

// The job that reads the family file. Its slot is created with it and is shared with the pending
// operation in started(), which is how the prepared family outlives this object.
struct FamilyRestoreLoad {
    std::optional<std::filesystem::path> folder;
    std::shared_ptr<TerrainPreparation> slot = std::make_shared<TerrainPreparation>();

    content::LibraryFile file() const { return terrain_family_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        // The worker's callback holds the slot weakly. Once this object and the pending operation
        // have let go of it, lock() gives null and the job ends with an error instead of preparing
        // a family nobody will collect.
        std::weak_ptr<TerrainPreparation> cell = slot;
        return worker.load_content(
            std::move(store), std::string(te::kTerrainFamilyFile),
            [cell](std::span<const std::uint8_t> bytes,
                   const source::JobContext& context) -> std::expected<source::OwnedPayload, std::string> {
                const auto target = cell.lock();
                if (!target) return std::unexpected(std::string(kFamilyPreparationUnavailableText));
                if (auto prepared = prepare_terrain_family(bytes, *context.cancelled, *target); !prepared)
                    return std::unexpected(std::move(prepared.error()));
                // The payload is empty because the prepared family travels through the slot.
                return source::OwnedPayload{};
            });
    }
    void started(const TerrainJobs& s) const {
        PendingTerrainOperation op;
        op.kind = TerrainOperationKind::FamilyRestore;
        op.slot = slot;
        op.family_folder = folder;
        s.terrain.pending = std::move(op);
        s.terrain.notice = std::string(kFamilyRestoringText);
    }
};

// The job that writes the family file. It works on a record built before the start, so encode()
// does not read the panel's cards.
struct FamilySave {
    te::TerrainFamily record;

    content::LibraryFile file() const { return terrain_family_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return te::terrain_family_encode(record); }
    // The bytes decoded once more before the write: no file is kept that the
    // next run would refuse.
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        auto decoded = te::decode_terrain_family(bytes);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return {};
    }
    void started(const TerrainJobs& s) const {
        PendingTerrainOperation op;
        op.kind = TerrainOperationKind::FamilySave;
        s.terrain.pending = std::move(op);
        s.terrain.family_changed = false;
    }
};

}  // namespace

// True means that the save has started, not that the file is written. A busy worker or a pending
// operation gives false without a notice; the other refusals go through `refuse`, which shows the
// reason and sets family_retention_refused.
bool save_terrain_family(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle() || !t.pending.empty()) return false;
    const auto refuse = [&](std::string reason) {
        t.notice = std::move(reason) + std::string(kFamilyKeptForRunSuffix);
        t.family_retention_refused = true;
        return false;
    };
    if (!t.family) return refuse(std::string(kNoFamilyToRetainText));
    // The two folder tests together demand that both folders are absent or both are present and
    // equal. This one handles two differing paths, the next one a path on one side only.
    if (t.family->folder_path && jobs.data_folder && *t.family->folder_path != *jobs.data_folder)
        return refuse(std::string(kFamilyOtherFolderText));
    if (t.family->folder_path.has_value() != jobs.data_folder.has_value())
        return refuse(std::string(kFamilyOtherFolderText));
    if (auto started = content::start_library_job(jobs, FamilySave{family_record(*t.family)}); !started)
        return refuse(std::move(started.error()));
    return true;
}

void load_initial_terrain_choices(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle() || !t.pending.empty()) return;
    if (!t.family_restore_tried) {
        // Set before the start, so a restore that cannot start is not tried again and later calls
        // go straight to the start library.
        t.family_restore_tried = true;
        // A restore that cannot start is not shown: the start terrains stand in.
        if (content::start_library_job(jobs, FamilyRestoreLoad{jobs.data_folder})) return;
    }
    import_start_terrain_library(jobs);
}

// False means there were no bytes and nothing was touched, true means the family was replaced, and
// an error leaves the current family in place.
std::expected<bool, std::string> install_retained_family(const RetainedFamilyInstall& install) {
    if (!install.bytes) return false;
    std::optional<TerrainPreparation::Value> value =
        install.slot ? install.slot->take() : std::optional<TerrainPreparation::Value>{};
    if (!value) return std::unexpected(std::string(kFamilyPreparationUnavailableText));
    auto* prepared = std::get_if<PreparedFamily>(&*value);
    if (!prepared) return std::unexpected(std::string(kFamilyNotPreparedText));
    // Ties the prepared cards to the bytes handed in: a slot filled from other contents is
    // refused.
    if (base::Sha256::digest(*install.bytes) != prepared->digest)
        return std::unexpected(std::string(kFamilyChangedText));
    // Filled aside and moved in at the end, so the old family stays until the cards are complete.
    ChooserCards family;
    family.folder_path = install.folder;
    const std::uint64_t limit = texture_size_limit(install.ctx);
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        const te::FamilyCard& card = prepared->family.cards[i];
        ChooserCard& out = family.cards[i];
        out.draft.settings = card.settings;
        out.label = card.label;
        out.draft.drawing = mono_of(card.drawing);
        out.draft.preference = static_cast<std::uint8_t>(card.preference);
        out.mask = mono_of(prepared->family.pictures[i]);
        const auto& chooser = prepared->chooser[i];
        if (!chooser || !chooser->picture) continue;
        const preview::Picture& picture = *chooser->picture;
        // A picture too large for the graphics limit costs the card only its texture; settings,
        // label, drawing and mask are already set.
        if (picture.width > limit || picture.height > limit) continue;
        out.texture = install.ctx.add_named_texture(
            fmt::format("retained-terrain-family-{}", i),
            ui::ColorImage::from_rgba_unmultiplied({picture.width, picture.height}, picture.pixels),
            ui::TextureOptions::linear());
    }
    install.family = std::move(family);
    // The cards now match the stored bytes, so there is nothing new to save.
    install.family_changed = false;
    return true;
}

}  // namespace kx::client::desktop
