/*
 * Drives generate_landscape from a request to its result and checks the bytes, previews, identity
 * digest and refusal texts it returns. Requests come from request_of, themes from an in-memory
 * source that counts reads, and each test changes only the field it is about. Kinds 0 and 1 need
 * the theme archive, while 2, 3 and 4 finish without a single read. Refusals follow a fixed order:
 * request values first, then the theme, then the drawing rule. The last test compares whole
 * results with stored digests, so a change in generated output shows up there.
 */
#include "kx/client/terrain_generation/generate.hpp"

#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_generation/codec.hpp"
#include "kx/formats/landscape.hpp"

#include "map_source.hpp"

namespace kx::client::terrain_generation {
namespace {

using test::kThemeDir;
using test::theme_source;

// Every value here lies in the accepted range, with object_amount at 100, the highest accepted
// amount. The frozen digests below are computed from these values, so changing a seed, an amount
// or a default invalidates them.
terrain::GenerationRequest request_of(std::int32_t kind, std::uint32_t shape_seed = 6) {
    terrain::GenerationRequest r;
    r.theme = kThemeDir;
    r.water = "Data/Water/Blue";
    r.kind = kind;
    r.shape_seed = shape_seed;
    r.object_seed = 4242;
    r.short_roughness = 35;
    r.long_roughness = 65;
    r.object_amount = 100;
    r.request_id = 17;
    return r;
}

// With ground set, rows from 400 down are filled in blocks of 200 × 100 pixels and rows 601 and
// below are solid. At (0, 400) the sum is 0 + 4, which leaves 1 modulo 3, so the pixel is set; at
// (400, 400) it is 2 + 4, which leaves 0, so it stays clear. Rows above 400 are untouched.
terrain::SharedMonoImage drawing_of(std::uint16_t w, std::uint16_t h, bool ground) {
    terrain::MonoImage image =
        *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
    if (ground)
        for (std::int32_t y = 400; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) image.set_pixel(x, y, ((x / 200) + (y / 100)) % 3 != 0 || y > 600);
    return std::make_shared<const terrain::MonoImage>(std::move(image));
}

TEST(GenerateLandscape, CompleteLandscapeFromASyntheticTheme) {
    const auto source = theme_source();
    auto made = generate_landscape(source, request_of(0));
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(made->lnd);
    EXPECT_EQ(made->request_id, 17u);
    EXPECT_EQ(made->request.shape_seed, 6u);
    auto lnd = formats::LandscapeRecord::parse(*made->lnd);
    ASSERT_TRUE(lnd);
    EXPECT_EQ(std::string(lnd->name0.begin(), lnd->name0.end()), kThemeDir);
    // The number of placements varies with the generated shape, so only the range 18 to 32 is
    // required here; the line after next ties the stored count to the positions the generator
    // reported.
    EXPECT_GE(lnd->placements0.count, 18u);
    EXPECT_LE(lnd->placements0.count, 32u);
    EXPECT_EQ(lnd->placements0.count, made->output->starting_positions.size());
    EXPECT_EQ(made->preview.description.rfind("LND stream ordinal 0: 1920 × 696, 8-bit stored data", 0), 0u);
    ASSERT_TRUE(made->preview.picture);
    // The texture's image is made on the worker, pixel for pixel the picture.
    ASSERT_TRUE(made->preview_image);
    EXPECT_EQ(made->preview_image->size, (ui::ImageSize{1920, 696}));
    // The texture holds one four-byte element per pixel and the picture holds four separate bytes,
    // so the sizes must agree before memcmp may read both buffers over the picture's length.
    ASSERT_EQ(made->preview_image->pixels.size() * 4, made->preview.picture->pixels.size());
    EXPECT_EQ(std::memcmp(made->preview_image->pixels.data(), made->preview.picture->pixels.data(),
                          made->preview.picture->pixels.size()),
              0);
    // theme_source stores exactly one file, so the first map entry is the theme archive. Its raw
    // bytes are hashed, not its decoded members.
    const auto theme_digest = base::Sha256::digest(source.files.begin()->second);
    EXPECT_EQ(made->identity, terrain_identity(0, theme_digest, request_of(0), *made->lnd));

    // The request id takes no part; the theme archive does.
    auto other = request_of(0);
    other.request_id = 99;
    auto same = generate_landscape(source, other);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same->lnd, *made->lnd);
    EXPECT_EQ(same->identity, made->identity);
    EXPECT_EQ(same->request_id, 99u);
    // An extra member changes the archive's bytes but nothing the generator draws from. The LND
    // therefore stays equal while the identity moves, because the identity includes the digest of
    // the whole archive.
    auto spec = testkit::synthetic_theme();
    spec.extra_members = {{"notes.txt", {'n'}}};
    auto changed = generate_landscape(theme_source(spec), request_of(0));
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed->lnd, *made->lnd);
    EXPECT_NE(changed->identity, made->identity);
}

TEST(GenerateLandscape, PreviewsNeedNoTheme) {
    test::MapSource empty;
    for (std::int32_t kind : {2, 3, 4}) {
        auto made = generate_landscape(empty, request_of(kind));
        ASSERT_TRUE(made) << kind << ": " << made.error();
        EXPECT_FALSE(made->lnd);
        // Silhouette kinds produce no LND, so their identity is taken over the collision image
        // encoded as a mono IMG, with a default-constructed digest in the theme's place.
        const auto img = codec::encode_mono_img(made->output->collision);
        EXPECT_EQ(made->identity, terrain_identity(kind, base::Sha256Digest{}, request_of(kind), *img));
    }
    EXPECT_EQ(empty.reads, 0);
    auto thumb = generate_landscape(empty, request_of(4));
    EXPECT_EQ(thumb->output->collision.width(), 160);
    EXPECT_EQ(thumb->preview.picture->caption.rfind("Terrain chooser: 160 × 58;", 0), 0u);
    EXPECT_FALSE(thumb->preview_image);  // a silhouette's texture is made where it is shown
    auto full = generate_landscape(empty, request_of(2));
    // The thumbnail takes one pixel from each 12 × 12 block of the full silhouette, without
    // averaging: 160 × 12 is 1920 and 58 × 12 is 696, so (159, 57) must equal (1908, 684). Both
    // requests use the same seed, or the comparison would mean nothing.
    for (std::int32_t y = 0; y < 58; ++y)
        for (std::int32_t x = 0; x < 160; ++x)
            ASSERT_EQ(thumb->output->collision.pixel(x, y), full->output->collision.pixel(12 * x, 12 * y));
}

// Each refusal starts from a fresh request with one bad field, so the error text can only come
// from that field.
TEST(GenerateLandscape, ChecksComeBeforeAnyRead) {
    test::MapSource empty;
    auto r = request_of(0);
    r.object_amount = 101;
    EXPECT_EQ(generate_landscape(empty, r).error(), "Terrain amount and roughness must be between 0 and 100.");
    r = request_of(0);
    r.mantissa_bits = 24;
    EXPECT_EQ(generate_landscape(empty, r).error(), kPrecisionText);
    r = request_of(2);
    // The prefix has 5 bytes and the filler 251, giving a name of 256 bytes. Kind 2 never opens
    // the water directory, yet its name is still checked.
    r.water = "Data/" + std::string(251, 'w');
    EXPECT_EQ(generate_landscape(empty, r).error(), "Terrain resource names exceed the LND metadata limit.");
    r = request_of(3);
    r.theme = "../outside";
    EXPECT_FALSE(generate_landscape(empty, r));
    // The counter rises even for a failed lookup, so zero shows that none of the refusals above
    // reached the source.
    EXPECT_EQ(empty.reads, 0);
    // Then the theme, unchanged.
    EXPECT_EQ(generate_landscape(empty, request_of(0)).error(),
              assets::to_string(
                  assets::AssetError::with_path(assets::AssetError::Kind::Missing, "Data/Level/Forest/Level.dir")));
    auto spec = testkit::synthetic_theme();
    spec.omitted_members = {"bridge.img"};
    EXPECT_EQ(generate_landscape(theme_source(spec), request_of(0)).error(), "Terrain theme is missing bridge.img.");
    // Then the drawing rule.
    r = request_of(1);
    // Kind 1 without a drawing, with a drawing one row short, and kind 0 with a drawing of the
    // right size all give the same text.
    EXPECT_EQ(generate_landscape(theme_source(), r).error(), "Grafitti requires a 1920 × 696 monochrome drawing.");
    r.drawing = drawing_of(1920, 695, false);
    EXPECT_EQ(generate_landscape(theme_source(), r).error(), "Grafitti requires a 1920 × 696 monochrome drawing.");
    r = request_of(0);
    r.drawing = drawing_of(1920, 696, false);
    EXPECT_EQ(generate_landscape(theme_source(), r).error(), "Grafitti requires a 1920 × 696 monochrome drawing.");
}

TEST(GenerateLandscape, DrawingsBecomeLandscapes) {
    auto r = request_of(1);
    r.drawing = drawing_of(1920, 696, false);
    auto blank = generate_landscape(theme_source(), r);
    ASSERT_TRUE(blank) << blank.error();
    // A drawing with no pixel set still makes a landscape, and it gets 18 starting positions, the
    // lower bound seen for generated ones.
    EXPECT_EQ(blank->output->starting_positions.size(), 18u);  // all caves
    EXPECT_EQ(blank->output->shape_state, 0x2283EC54u);
}

TEST(GenerateLandscape, CancellationReturnsTheJobText) {
    // The flag is already set before the call, so both a kind that uses the theme and one that
    // does not must notice it and return the job text instead of a result.
    std::atomic<bool> flag{true};
    for (std::int32_t kind : {0, 4}) {
        auto made = generate_landscape(theme_source(), request_of(kind), flag);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), "Loading cancelled. Previous resources retained.");
    }
    // Passing a flag that stays false must not disturb a normal run.
    std::atomic<bool> clear{false};
    EXPECT_TRUE(generate_landscape(theme_source(), request_of(4), clear));
}

// Frozen identities over the synthetic theme of kx-testkit (variant 0). They
// change when any generation step, flag word or the theme writer changes, and
// when floating-point contraction or excess precision creeps into the edge
// normalisation: every machine must produce these exact digests.
TEST(GenerateLandscape, GoldenIdentities) {
    const auto source = theme_source();
    struct Case {
        const char* what;
        terrain::GenerationRequest request;
        const char* identity;
    };
    // The drawing and drawing_cavern are set explicitly because request_of leaves both at their
    // defaults, and kind 1 is refused without a drawing.
    auto grafitti = request_of(1);
    grafitti.drawing = drawing_of(1920, 696, true);
    grafitti.drawing_cavern = 0;
    const Case cases[] = {
        {"landscape", request_of(0, 6), "78be0b2dd144fc09f7263603a64bd3a7f9d4e25831d238dea97ccff879ae350d"},
        {"cavern", request_of(0, 7), "f267ca638c6a7859ab6d0d191eec25a8964bc55cf7159a88e7dfe26e072e727d"},
        {"grafitti", grafitti, "879b5f37f3a3858e947db2ac0dc0c9ad64ee91e6d9f053ec63312ff091109ba6"},
        {"mono preview 2", request_of(2, 12345), "60ba7b62d27352806425a89e2ebb74fd6468ee8fc6c3e8a463a0c4fbd4475c24"},
        {"mono preview 3", request_of(3, 12346), "52fc9489dd05859ccb87fec16e0c7f2721b99929e6fae2c446295f08945270de"},
        {"thumbnail", request_of(4, 99), "f166396bd019802680c4f2a3b819c1075894c7cf184e2ecc6acbd5d9a1dd58cc"},
    };
    for (const Case& c : cases) {
        auto made = generate_landscape(source, c.request);
        ASSERT_TRUE(made) << c.what << ": " << made.error();
        // The label is printed on a mismatch and the loop goes on, so one run shows which of the
        // kinds moved.
        EXPECT_EQ(base::to_hex(made->identity), c.identity) << c.what;
    }
}

}  // namespace
}  // namespace kx::client::terrain_generation
