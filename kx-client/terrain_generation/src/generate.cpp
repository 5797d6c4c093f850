// The generation pipeline around the terrain library's steps: request checks,
// theme loading, encoding, preview and identity, with the job's checkpoints
// between them.
#include "kx/client/terrain_generation/generate.hpp"

#include <kx/base/expected.hpp>
#include <kx/terrain/math.hpp>
#include <kx/terrain/pipeline.hpp>

#include "kx/client/terrain_generation/chooser.hpp"
#include "kx/client/terrain_generation/codec.hpp"
#include "kx/client/terrain_generation/theme.hpp"

namespace kx::client::terrain_generation {
namespace {

// Takes one request from checks to finished terrain: load the theme if the kind needs one, build
// the output, encode it, make a preview, compute the identity, then assemble the result. Each
// stage feeds the next, and the first failure returns its text without a partial result.
// Cancellation is checked between stages, and the flag also goes to the theme loader, the build
// and the chooser preview.
[[nodiscard]] std::expected<GeneratedTerrain, std::string> run(const assets::AssetSource& source,
                                                               terrain::GenerationRequest request,
                                                               const std::atomic<bool>* cancel) {
    terrain::JobContext job(cancel);
    const auto checkpoint = [&]() -> std::expected<void, std::string> {
        if (auto c = job.checkpoint(); !c) return fail(job.text_of(c.error()));
        return {};
    };
    if (request.short_roughness > 100 || request.long_roughness > 100 || request.object_amount > 100)
        return fail(terrain::terrain_error_text(terrain::TerrainError::PercentageRange));
    // Outside input (the lobby's recipe): only binary64 exists to run the
    // edge normalisation, so any other precision is refused before anything is read.
    if (request.mantissa_bits != static_cast<std::int32_t>(terrain::math::kMantissaBits))
        return fail(std::string(kPrecisionText));
    if (auto v = codec::validate_selection(request); !v) return fail(v.error());
    if (auto c = checkpoint(); !c) return fail(c.error());

    // Only complete kinds read the theme archive. For other kinds the build gets null theme and
    // colour pointers, and the theme digest keeps its initial value.
    const bool complete = terrain::is_complete_kind(request.kind);
    std::optional<LoadedTheme> theme;
    base::Sha256Digest theme_digest{};
    if (complete) {
        auto loaded = load_theme(source, request.theme, cancel);
        if (!loaded) return fail(loaded.error());
        // The digest is taken while the archive is still in hand; the identity needs it after the
        // theme has been released.
        theme_digest = base::Sha256::digest(loaded->archive);
        theme = std::move(*loaded);
    }

    auto built = terrain::build_output(request, theme ? &theme->theme : nullptr, theme ? &theme->colors : nullptr, job);
    if (!built) return fail(job.text_of(built.error()));
    // Frees the archive and the decoded images before encoding allocates its own buffers. Nothing
    // below may use the theme.
    theme.reset();
    if (auto c = checkpoint(); !c) return fail(c.error());
    const terrain::SharedOutput output = std::make_shared<const terrain::Output>(std::move(*built));

    // A landscape selects the LND encoding; without one, the collision mask alone becomes a mono
    // IMG.
    auto encoded =
        output->landscape ? codec::encode_landscape(*output, request) : codec::encode_mono_img(output->collision);
    if (!encoded) return fail(encoded.error());
    if (auto c = checkpoint(); !c) return fail(c.error());

    preview::ResourcePreview picture;
    if (request.kind == terrain::kKindThumbnail) {
        auto chooser = chooser_preview(output->collision, cancel);
        if (!chooser) return fail(chooser.error());
        picture = std::move(*chooser);
    } else {
        // Other kinds are previewed from the encoded bytes, so the picture shows what the record
        // holds.
        auto decoded = preview::decode_preview(*encoded, std::nullopt, 0);
        if (!decoded) return fail(decoded.error().to_string());
        picture = std::move(*decoded);
    }
    // Must run before the request and the encoded bytes are moved into the result below.
    const base::Sha256Digest identity = terrain_identity(request.kind, theme_digest, request, *encoded);
    if (auto c = checkpoint(); !c) return fail(c.error());

    GeneratedTerrain out;
    out.request_id = request.request_id;
    out.request = std::move(request);
    out.preview = std::move(picture);
    out.output = output;
    // Without a landscape this stays null: the mono IMG bytes served only the preview and the
    // identity.
    if (output->landscape) out.lnd = std::make_shared<const std::vector<std::uint8_t>>(std::move(*encoded));
    out.identity = identity;
    // The request has been moved by now, so its kind is read from the result. The colour image
    // needs exactly four bytes per pixel, for example 1920 × 696 × 4 = 5,345,280; otherwise it is
    // left unset, as it is for thumbnails.
    if (const auto& p = out.preview.picture;
        out.request.kind != terrain::kKindThumbnail && p && p->pixels.size() == std::size_t{p->width} * p->height * 4)
        out.preview_image = std::make_shared<const ui::ColorImage>(
            ui::ColorImage::from_rgba_unmultiplied({p->width, p->height}, p->pixels));
    return out;
}

}  // namespace

[[nodiscard]] std::expected<GeneratedTerrain, std::string> generate_landscape(const assets::AssetSource& source,
                                                                              terrain::GenerationRequest request) {
    return run(source, std::move(request), nullptr);
}

[[nodiscard]] std::expected<GeneratedTerrain, std::string> generate_landscape(const assets::AssetSource& source,
                                                                              terrain::GenerationRequest request,
                                                                              const std::atomic<bool>& cancel) {
    return run(source, std::move(request), &cancel);
}

}  // namespace kx::client::terrain_generation
