// Writes the seed corpora of kx-client's fuzz targets: one stored preference
// record of each kind (the multiplayer, preview-key, audio and CD records
// too), written by the records' own writers, and a music pattern; the sample
// folder's About document; a small WAV; two sound bank libraries; a walk
// sprite with its footprint image; the sample frontend program, its menu
// bundle, the program without its artwork and a language document imported
// from it. The other modules' seeds are written by their own writers
// (client_seeds.hpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kx/client/bank_library/codec.hpp"
#include "kx/client/frontend_cd/cd_order_record.hpp"
#include "kx/client/preferences/data_folder_record.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/preferences/preferences.hpp"
#include "kx/client/frontend_menu/menu_bitmaps.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/settings/preview_preferences.hpp"
#include "kx/client/setup/play_setup_record.hpp"
#include "kx/testkit/bank_editor_program.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/pe_resources.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/scene_sprites.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/wav.hpp"

#include "client_seeds.hpp"
#include "../../frontend_menu/fuzz/program_image.hpp"

namespace fs = std::filesystem;
using namespace kx::client::desktop;

namespace {

// Resource types of a program file.
constexpr std::uint16_t kBitmapResource = 2;
constexpr std::uint16_t kDialogResource = 5;

void put_record(const fs::path& dir, const std::string& name, const PreferenceResult<std::string>& record) {
    if (!record) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), record.error().text.c_str());
        std::exit(1);
    }
    kx::testkit::write_seed(dir, name, *record);
}

// An empty library and one bank whose two phrases hold an original sound
// and a user WAV.
void put_sound_banks(const fs::path& dir) {
    namespace banks = kx::client::bank_library;
    kx::testkit::write_seed(dir, "empty.kxlib", *banks::BankLibrary::encode(banks::BankLibrary{}));
    banks::UserBank bank;
    bank.identity = 1;
    bank.name = "Mine";
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(
        kx::testkit::write_bank_names({{"Hello", "Hello.wav", "Greets"}, {"Bye", "Bye.wav", ""}}));
    for (const char* file : {"Hello.wav", "Bye.wav"}) {
        const auto key = banks::PhraseKey::of(banks::SoundCategory::Speech, file);
        const auto path = *kx::assets::AssetPath::parse(std::string("Data/Wav/Speech/English/") + file);
        bank.phrases.push_back({file, file, "", banks::SoundCategory::Speech});
        bank.original_sounds.emplace(key, path);
        bank.sounds.emplace(key, banks::OriginalSound{path});
    }
    bank.sounds.begin()->second = banks::UserSound{std::make_shared<const std::vector<std::uint8_t>>(
        kx::testkit::write_wav(kx::testkit::synth_tone(8000, 20, 400), {1, 8000}))};
    auto bytes = banks::BankLibrary::encode(banks::BankLibrary{{bank}, 2});
    if (!bytes) {
        std::fprintf(stderr, "sound banks: %s\n", bytes.error().c_str());
        std::exit(1);
    }
    kx::testkit::write_seed(dir, "one-bank.kxlib", *bytes);
}

void put_text(const fs::path& dir, const std::string& name, const std::expected<std::string, std::string>& record) {
    if (!record) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), record.error().c_str());
        std::exit(1);
    }
    kx::testkit::write_seed(dir, name, *record);
}

}  // namespace

// Small bitmaps of each decoder behind the four bytes that pick it and its
// size: 8-bit bitmaps bottom-up and top-down, a results bitmap, a 4-bit
// multiplayer bitmap and a 4-bit icon with its mask; each is checked to
// decode before it is kept.
bool write_menu_bitmap_seeds(const std::filesystem::path& dir) {
    namespace fm = kx::client::frontend_menu;
    namespace tk = kx::testkit;
    tk::DibSpec few{.width = 5,
                    .height = 3,
                    .bits = 8,
                    .top_down = true,
                    .palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                    .colours_used = 3,
                    .indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 2, 0, 1, 2},
                    .image_size = std::nullopt};
    tk::DibSpec icon{.width = 16,
                     .height = 16,
                     .bits = 4,
                     .top_down = false,
                     .palette = std::vector<tk::Rgb>(16, tk::Rgb{0, 0, 0}),
                     .colours_used = 0,
                     .indices = std::vector<std::uint8_t>(256, 0),
                     .image_size = std::nullopt};
    std::vector<bool> mask(256, false);
    for (std::size_t i = 0; i < 256; ++i) {
        icon.indices[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 1 + i % 15);
        mask[i] = i % 3 == 0;
        if (i < 16) icon.palette[i] = {static_cast<std::uint8_t>(i * 16), 40, 200};
    }
    icon.palette[0] = {0, 0, 0};
    struct Seed {
        const char* name;
        std::vector<std::uint8_t> head;
        std::vector<std::uint8_t> body;
    };
    const std::vector<Seed> seeds{
        {"menu-bottom-up.bin", {0, 12, 6, 1}, tk::sample_bitmap(13, 7, 3)},
        {"menu-top-down.bin", {0, 4, 2, 1}, tk::write_dib(few)},
        {"results.bin", {1, 12, 6, 1}, tk::sample_bitmap(13, 7, 5)},
        {"multiplayer-4.bin", {2, 12, 6, 0}, tk::sample_bitmap(13, 7, 9, 4)},
        {"multiplayer-8.bin", {2, 12, 6, 1}, tk::sample_bitmap(13, 7, 2)},
        {"icon.bin", {3, 0, 0, 0}, tk::write_icon(icon, mask)}};
    for (const Seed& seed : seeds) {
        const std::uint16_t w = 1 + seed.head[1] % 64, h = 1 + seed.head[2] % 64;
        const std::uint16_t depth = (seed.head[3] & 1) != 0 ? 8 : 4;
        const bool ok = seed.head[0] == 0   ? fm::menu_bitmap(7, w, h, seed.body).has_value()
                        : seed.head[0] == 1 ? fm::results_bitmap(7, w, h, seed.body).has_value()
                        : seed.head[0] == 2 ? fm::multiplayer_bitmap(7, w, h, depth, seed.body).has_value()
                                            : fm::icon_face(7, 16, 16, seed.body).has_value();
        if (!ok) {
            std::fprintf(stderr, "menu bitmap seed %s does not decode\n", seed.name);
            return false;
        }
        std::vector<std::uint8_t> bytes = seed.head;
        bytes.insert(bytes.end(), seed.body.begin(), seed.body.end());
        kx::testkit::write_seed(dir, seed.name, bytes);
    }
    return true;
}

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path dir = *corpus / "preferences";
    put_record(dir, "window.conf", check_window_size({1280, 800, true}));
    put_record(dir, "menu.conf", save_menu_record({}));
    put_record(dir, "comfort.conf", save_comfort_record({}));
    put_record(dir, "display.conf", save_display_preferences({true, 2}, WorldZoom::Wide));
    put_record(dir, "data-folder.conf", encode_data_folder_record("/home/player/Davove 2"));
    BattleSetup setup;
    setup.teams = {1, 77};
    setup.kelbo_counts = {4, 4, 0, 0, 0, 0};
    setup.wins = 2;
    setup.options = SavedScheme{{'O', 'P', 'T', 'F', 'I', 'L', 'E'}, std::string("User/Schemes/Fast.opt")};
    put_record(dir, "play-setup.conf", save_play_setup(setup));
    kx::testkit::write_seed(dir, "music.txt", std::string_view("music/Track{NN}.ogg"));
    put_text(dir, "multiplayer.conf", encode_multiplayer_settings("Player.One", 2, 17));
    kx::testkit::write_seed(dir, "multiplayer-servers.conf", encode_servers_record(Servers::defaults()));
    kx::testkit::write_seed(dir, "endpoint.txt", std::string_view(" [::1]:9980 "));
    kx::testkit::write_seed(dir, "preview-keys.conf", kx::client::preview_preferences::PreviewPreferences{"J", "L"}.encode());
    AudioSettings audio;
    audio.channels[1] = {1, 40};
    kx::testkit::write_seed(dir, "audio-settings.bin", encode_audio_settings(audio));
    std::vector<std::uint8_t> cd{'K', 'X', 'C', 'D', 'O', 'R', 'D', 1};
    cd.resize(kCdOrderBytes, 0);
    cd[8] = 3;
    kx::testkit::write_seed(dir, "cd-order.bin", cd);

    for (const auto& file : kx::testkit::sample_data_files())
        if (file.path == "Data/About.rtf") kx::testkit::write_seed(*corpus / "about-document", "about.rtf", file.bytes);
    kx::testkit::write_seed(*corpus / "about-document", "unicode.rtf",
                            std::string_view("{\\rtf1\\ansi{\\colortbl;\\red9;}\\cf1\\u-10179?\\u-8704?x\\par }"));
    kx::testkit::write_seed(*corpus / "user-sound", "tone.wav",
                            kx::testkit::write_wav(kx::testkit::synth_tone(8000, 20, 400), {2, 8000}));
    put_sound_banks(*corpus / "sound-banks");
    const auto sprite = kx::testkit::walk_sprite();
    std::vector<std::uint8_t> walk{static_cast<std::uint8_t>(sprite.size()),
                                   static_cast<std::uint8_t>(sprite.size() >> 8)};
    walk.insert(walk.end(), sprite.begin(), sprite.end());
    const auto footprint = kx::testkit::footprint_image();
    walk.insert(walk.end(), footprint.begin(), footprint.end());
    kx::testkit::write_seed(*corpus / "walk-preview", "walk.bin", walk);

    const std::vector<std::uint8_t> program = kx::testkit::frontend_program();
    // The frontend-program target's input is laid over the start of its
    // prebuilt program: the seed is that start up to the bitmaps.
    const auto laid_over = kx::client::frontend_menu::fuzz_program::program_image();
    kx::testkit::write_seed(*corpus / "frontend-program", "program-start.bin",
                            std::span(laid_over.bytes).first(laid_over.small_end));
    kx::testkit::write_seed(*corpus / "bank-editor-program", "VariVedide.exe", kx::testkit::bank_editor_program());
    const auto bundle = kx::client::frontend_menu::MenuAssets::bundle_from_pe(program);
    const auto document =
        kx::client::language::LanguageDocument::import(program, "/home/player/Davove 2", std::nullopt);
    if (!bundle || !document) {
        std::fprintf(stderr, "frontend seeds: %s\n", !bundle ? bundle.error().c_str() : document.error().c_str());
        return 1;
    }
    // The bundle's records (a tag, a length and the body each): its 22
    // images, then the sections.
    const auto record_end = [&](std::size_t from) {
        const std::size_t length = (*bundle)[from + 2] | ((*bundle)[from + 3] << 8) | ((*bundle)[from + 4] << 16) |
                                   (std::size_t{(*bundle)[from + 5]} << 24);
        return from + 6 + length;
    };
    std::vector<std::size_t> image_at{kx::client::frontend_menu::kBundleSignature.size()};
    for (std::size_t k = 0; k < 22; ++k) image_at.push_back(record_end(image_at.back()));
    // The sections without the records past 4 KiB: the artwork groups'
    // bitmaps of fixed sizes, a quarter of a megabyte in all, would hold the
    // targets near the rate of the whole bundle; their decoders have the
    // menu-bitmaps target.
    std::vector<std::uint8_t> small;
    for (std::size_t from = image_at.back(); from < bundle->size();) {
        const std::size_t end = record_end(from);
        if (end - from <= 4096) small.insert(small.end(), bundle->begin() + static_cast<std::ptrdiff_t>(from),
                                             bundle->begin() + static_cast<std::ptrdiff_t>(end));
        from = end;
    }
    kx::testkit::write_seed(*corpus / "menu-bundle-sections", "small-sections.bin", small);
    // The menu-bundle target reads a bundle resumed after the number of
    // images its first byte gives: from the signature and a cut first image;
    // from the last two of the short bundle's 16 images to its end; from the
    // last five images and the sections; from the sections alone.
    const auto resumed = [&](std::size_t read_before, std::span<const std::uint8_t> tail) {
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(read_before)};
        const std::size_t from = read_before == 0 ? 0 : image_at[read_before];
        const std::size_t to = read_before == 0 ? image_at[0] + 6 : std::max(from, image_at[tail.empty() ? 16 : 22]);
        seed.insert(seed.end(), bundle->begin() + static_cast<std::ptrdiff_t>(from),
                    bundle->begin() + static_cast<std::ptrdiff_t>(to));
        seed.insert(seed.end(), tail.begin(), tail.end());
        return seed;
    };
    kx::testkit::write_seed(*corpus / "menu-bundle", "signature.bin", resumed(0, {}));
    kx::testkit::write_seed(*corpus / "menu-bundle", "short-end.bin", resumed(14, {}));
    kx::testkit::write_seed(*corpus / "menu-bundle", "last-images.bin", resumed(17, small));
    kx::testkit::write_seed(*corpus / "menu-bundle", "sections.bin", resumed(22, small));
    std::vector<std::uint8_t> art, dialogs;
    for (std::size_t from = image_at.back(); from < bundle->size();) {
        const std::size_t end = record_end(from);
        const std::uint16_t tag = (*bundle)[from] | ((*bundle)[from + 1] << 8);
        auto& into = tag == kx::client::frontend_menu::kDialogTemplatesTag ? dialogs : art;
        into.insert(into.end(), bundle->begin() + static_cast<std::ptrdiff_t>(from),
                    bundle->begin() + static_cast<std::ptrdiff_t>(end));
        from = end;
    }
    kx::testkit::write_seed(*corpus / "menu-bundle", "artwork-sections.bin", resumed(22, art));
    // The dialog-templates target's template group resumed after its 39
    // required templates or before the last of them, with the templates
    // from `first` on (a number, a length and the bytes each): the last
    // required one; the mission group; the terrain and setup groups.
    {
        const std::span<const std::uint8_t> group = std::span(dialogs).subspan(6);
        std::vector<std::size_t> template_at{0};
        while (template_at.back() < group.size()) {
            const std::size_t at = template_at.back();
            template_at.push_back(at + 6 + (std::size_t{group[at + 2]} | std::size_t{group[at + 3]} << 8 |
                                            std::size_t{group[at + 4]} << 16 | std::size_t{group[at + 5]} << 24));
        }
        const auto resumed_group = [&](std::size_t read_before, std::size_t first, std::size_t templates) {
            std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(read_before)};
            seed.insert(seed.end(), group.begin() + static_cast<std::ptrdiff_t>(template_at[first]),
                        group.begin() + static_cast<std::ptrdiff_t>(template_at[first + templates]));
            return seed;
        };
        kx::testkit::write_seed(*corpus / "dialog-templates", "last-required.bin", resumed_group(38, 38, 1));
        kx::testkit::write_seed(*corpus / "dialog-templates", "mission-group.bin", resumed_group(39, 39, 4));
        kx::testkit::write_seed(*corpus / "dialog-templates", "terrain-and-setup-groups.bin",
                                resumed_group(39, 39 + 4 + 23, 5 + 3));
    }
    // The same program without its bitmaps and samples, and with none, the
    // first eight or all of its dialogs: the string tables, icons, labels
    // and names, small enough to mutate quickly, and the whole dialog
    // groups of the language document.
    constexpr std::size_t kAllDialogs = 1'000;
    for (const std::size_t dialogs : {std::size_t{0}, std::size_t{8}, kAllDialogs}) {
        std::vector<kx::testkit::PeResource> texts = kx::testkit::frontend_program_resources();
        std::size_t kept = 0;
        std::erase_if(texts, [&](const kx::testkit::PeResource& r) {
            const auto* type = std::get_if<std::uint16_t>(&r.type);
            if (type != nullptr && *type == kBitmapResource) return true;
            if (type != nullptr && *type == kDialogResource) return kept++ >= dialogs;
            return r.data.size() > 4'096;
        });
        const std::vector<std::uint8_t> text_program = kx::testkit::frontend_program(texts);
        if (auto imported =
                kx::client::language::LanguageDocument::import(text_program, "/home/player/Davove 2", std::nullopt);
            !imported) {
            std::fprintf(stderr, "frontend text seed: %s\n", imported.error().c_str());
            return 1;
        }
        kx::testkit::write_seed(*corpus / "frontend-program-text",
                                dialogs == kAllDialogs ? std::string("frontend-all-dialogs.exe")
                                                       : fmt::format("frontend-{}-dialogs.exe", dialogs),
                                text_program);
    }
    // Each English dialog template after its dialog number (and a first
    // byte that asks for one template).
    for (const kx::testkit::PeResource& r : kx::testkit::frontend_program_resources()) {
        const auto* type = std::get_if<std::uint16_t>(&r.type);
        if (type == nullptr || *type != kDialogResource || r.language != 2057) continue;
        std::vector<std::uint8_t> seed{0xFF, static_cast<std::uint8_t>(r.name), static_cast<std::uint8_t>(r.name >> 8)};
        seed.insert(seed.end(), r.data.begin(), r.data.end());
        kx::testkit::write_seed(*corpus / "dialog-templates", fmt::format("dialog-{}.bin", r.name), seed);
    }
    if (!write_menu_bitmap_seeds(*corpus / "menu-bitmaps")) return 1;
    kx::testkit::write_seed(*corpus / "language-document", "language.kxlang", document->encode().value());

    kx::client::fuzz_seeds::write_user_library_seeds(*corpus);
    kx::client::fuzz_seeds::write_legacy_file_seeds(*corpus);
    kx::client::fuzz_seeds::write_weapon_document_seeds(*corpus);
    kx::client::fuzz_seeds::write_mission_bundle_seeds(*corpus);
    kx::client::fuzz_seeds::write_preview_seeds(*corpus);
    kx::client::fuzz_seeds::write_saved_terrain_seeds(*corpus);
    kx::client::fuzz_seeds::write_controls_file_seeds(*corpus);
    kx::client::fuzz_seeds::write_original_text_seeds(*corpus);
    kx::client::fuzz_seeds::write_terrain_library_seeds(*corpus);
    kx::client::fuzz_seeds::write_terrain_family_seeds(*corpus);
    kx::client::fuzz_seeds::write_match_seed_seeds(*corpus);
    kx::client::fuzz_seeds::write_menu_art_seeds(*corpus);
    return 0;
}
