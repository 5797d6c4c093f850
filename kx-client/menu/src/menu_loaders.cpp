// The diorama's theme choice, the menu sounds' and the title music's start,
// and the backdrop's vignette.
#include "kx/client/menu/menu_loaders.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kx/assets/native.hpp"
#include "kx/client/cue_audio/match_audio_pump.hpp"
#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/menu/diorama_scene.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/ui/paint/shape.hpp"

namespace kx::client::menu {

namespace {

// The one channel start_menu_music plays the title track on.
constexpr std::uint8_t kMusicChannel = 0;

}  // namespace

// The random state is seeded from the clock here once. After that, set_diorama_source steps it and
// writes it back, so successive folders get successive draws.
MenuDiorama::MenuDiorama()
    : random_state(MenuRandom::from_clock().state), view(std::make_unique<scene::DioramaState>()) {}
// Defaulted here and not in the header, because a unique_ptr needs the complete type to delete
// what it owns, and this file has those types.
MenuDiorama::~MenuDiorama() = default;

// Picks in falling order: the previous theme if the new list still has it, then a draw among the
// preferred names that are present, then the first theme listed. An empty list gives nullopt, and
// so no diorama.
std::optional<std::string> choose_menu_theme(const std::vector<menu_art::ThemeChoice>& themes,
                                             const std::optional<std::string>& previous, std::uint32_t draw) {
    if (previous && std::any_of(themes.begin(), themes.end(), [&](const auto& t) { return t.key == *previous; }))
        return previous;
    // Only names found in themes are collected, so the draw below can't land on a theme the folder
    // lacks.
    std::vector<std::string_view> preferred;
    for (const std::string_view name : kPreferredThemes)
        if (std::any_of(themes.begin(), themes.end(), [&](const auto& t) { return t.key == name; }))
            preferred.push_back(name);
    if (!preferred.empty()) {
        // Scales the 32-bit draw to an index below the count without a modulo. With three names, a
        // draw of 2147483648 gives 6442450944 >> 32 = 1, and the largest draw, 4294967295, gives
        // 2. The cast keeps the product in 64 bits whatever the width of size_t.
        const auto at = static_cast<std::size_t>((static_cast<std::uint64_t>(draw) * preferred.size()) >> 32);
        return std::string(preferred[at]);
    }
    if (themes.empty()) return std::nullopt;
    return themes.front().key;
}

bool set_diorama_source(MenuDiorama& d, std::shared_ptr<const assets::NativeDirectory> folder) {
    // The pointers are compared, not the folders' contents. That makes the call cheap on every
    // frame, and a new directory object counts as a change even if it names the same place.
    if (d.source == folder) return false;
    // The old key is taken out before the reset, so it can be offered to choose_menu_theme below.
    // When the new folder is null the key is dropped, and the next folder starts with a fresh
    // draw.
    const std::optional<std::string> previous = std::exchange(d.theme, std::nullopt);
    d.source = std::move(folder);
    ++d.generation;
    // The loader goes along with the scene, so a load begun for the old folder can't be polled
    // into the new one.
    d.loader.reset();
    d.scene.reset();
    d.error.reset();
    d.themes.clear();
    if (!d.source) return true;
    d.themes = menu_art::list_themes(*d.source);
    MenuRandom random{d.random_state};
    const std::uint32_t draw = random.next();
    // The stepped state is stored even when the previous theme is kept and the draw goes unused.
    d.random_state = random.state;
    d.theme = choose_menu_theme(d.themes, previous, draw);
    // No theme is still a change of folder: the error is set, no loader exists, and poll_diorama
    // stays false.
    if (!d.theme) {
        d.error = std::string(kNoThemes);
        return true;
    }
    // The search can't miss, since each branch of choose_menu_theme returns a key taken from or
    // checked against this same list.
    const auto chosen =
        std::find_if(d.themes.begin(), d.themes.end(), [&](const auto& t) { return t.key == *d.theme; });
    d.loader = std::make_unique<menu_art::Diorama>();
    // A load that can't start leaves only its error; without a loader, poll_diorama has nothing to
    // ask.
    if (auto started = d.loader->start_load(d.source, *chosen); !started) {
        d.error = started.error();
        d.loader.reset();
    }
    return true;
}

// True just in the frame a load arrives, which is what lets frame_menu_loaders note that load's
// damage once.
bool poll_diorama(MenuDiorama& d) {
    if (!d.loader) return false;
    auto arrived = d.loader->poll();
    if (!arrived) return false;
    // The error text is copied out before the next line moves the load away. A load whose theme
    // failed still becomes the scene, because its other parts, such as gfx, may have arrived.
    if (const auto* failed = std::get_if<std::string>(&arrived->theme)) d.error = *failed;
    d.scene = std::make_shared<const menu_art::DioramaLoad>(std::move(*arrived));
    return true;
}

namespace {
// Counts the member in the folder's health; false when it was counted before.
bool count_damaged_data(MenuShell& shell, source::data_health::DamagedMember member) {
    namespace health = source::data_health;
    // Without a health record there is nothing to count in or compare with, so the answer is true
    // and the caller still reports the damage.
    if (!shell.data_health) return true;
    // Taken before the member is counted: this old sentence is what the search below looks for in
    // the notice. If the notice doesn't hold it, the notice stays as it is.
    const std::string before = health::report(*shell.data_health);
    if (!health::note_damaged_member(*shell.data_health, std::move(member))) return false;
    // The notice ends in the health sentence the check left; it now counts
    // the damaged member too.
    if (const auto at = shell.data_notice.rfind(before); at != std::string::npos)
        shell.data_notice.replace(at, before.size(), health::report(*shell.data_health));
    return true;
}
}  // namespace

void note_damaged_data(MenuShell& shell, source::data_health::DamagedMember member) {
    // Built first, because the member is moved into the count on the next line.
    std::string sentence = source::data_health::damaged_member_sentence(member);
    // A member already counted stops here, so the player isn't told of it twice.
    if (!count_damaged_data(shell, std::move(member))) return;
    if (shell.report_damaged_data) shell.report_damaged_data(std::move(sentence));
}

namespace {
// A member the diorama's load refused. A whole archive it lost (the theme's
// or its water's), which the folder check may have counted already, is
// named by the page that comes up without it all the same.
void note_art_damage(MenuShell& shell, const menu_art::DamagedArtMember& m) {
    source::data_health::DamagedMember member{m.file, m.member, m.text};
    // A named member inside an archive goes the usual way, where a repeat is silent. An empty name
    // stands for the whole archive.
    if (!m.member.empty()) {
        note_damaged_data(shell, std::move(member));
        return;
    }
    std::string sentence = source::data_health::damaged_member_sentence(member);
    // The answer is ignored on purpose of the rule above: the archive is reported whether or not
    // it was counted before.
    count_damaged_data(shell, std::move(member));
    if (shell.report_damaged_data) shell.report_damaged_data(std::move(sentence));
}
}  // namespace

void note_diorama_damage(MenuShell& shell, const menu_art::DioramaLoad& load) {
    const auto note = [&](const std::vector<menu_art::DamagedArtMember>& damaged) {
        for (const menu_art::DamagedArtMember& m : damaged) note_art_damage(shell, m);
    };
    // gfx and the theme arrive separately, so each list is read only if its part is there; a theme
    // that failed holds a text instead of ThemeArt.
    if (load.gfx) note(load.gfx->damaged);
    if (const auto* theme = std::get_if<menu_art::ThemeArt>(&load.theme)) note(theme->damaged);
    // A theme whose whole archive is refused leaves the title and hub bare.
    if (load.theme_damage) note_art_damage(shell, *load.theme_damage);
}

// Switches the diorama to the theme of a given level folder. A level_dir that no theme has leaves
// the current theme key and scene in place.
void start_menu_diorama(MenuDiorama& d, std::string_view level_dir) {
    // Comes before the early returns, so a running loader is retired even when no new load
    // follows.
    if (d.loader) d.loader->retire();
    if (!d.source) return;
    const auto chosen =
        std::find_if(d.themes.begin(), d.themes.end(), [&](const auto& t) { return t.level_dir == level_dir; });
    if (chosen == d.themes.end()) return;
    d.theme = chosen->key;
    // An existing loader is used again; one is made only if none is left, as after a load that
    // couldn't start.
    if (!d.loader) d.loader = std::make_unique<menu_art::Diorama>();
    if (auto started = d.loader->start_load(d.source, *chosen); !started) d.error = started.error();
}

void set_menu_audio_source(MenuShell& shell, MenuLoaders& loaders) {
    // audio_started tells the very first call from an unchanged folder. Without it, a first call
    // with no folder would compare null with null and skip the reset below.
    if (loaders.audio_started && loaders.audio_source == shell.data_directory) return;
    loaders.audio_started = true;
    loaders.audio_source = shell.data_directory;
    // Lets start_menu_music look for the title track again, now in the new folder.
    loaders.music_started = false;
    shell.menu_audio.adopt({});  // both sample tables emptied, the old load stopped
    if (loaders.audio_source) shell.menu_audio.set_source(loaders.audio_source);
}

// The menu's per-frame step. The folder is set before the poll, so what arrives belongs to the
// current folder, and the loaders are made on the first call.
void frame_menu_loaders(MenuShell& shell) {
    if (!shell.menu.loaders) shell.menu.loaders = std::make_shared<MenuLoaders>();
    MenuLoaders& loaders = *shell.menu.loaders;
    set_diorama_source(loaders.diorama, shell.data_directory);
    if (poll_diorama(loaders.diorama) && loaders.diorama.scene) note_diorama_damage(shell, *loaders.diorama.scene);
    set_menu_audio_source(shell, loaders);
    // The list is taken, not just read. The middle field stays empty because a sound is a whole
    // file, not a member of an archive.
    for (desktop::DamagedSound& sound : shell.menu_audio.take_damaged())
        note_damaged_data(shell, {std::move(sound.path), {}, std::move(sound.text)});
}

void start_menu_music(MenuShell& shell) {
    if (!shell.menu.loaders) return;
    MenuLoaders& loaders = *shell.menu.loaders;
    if (loaders.music_started || shell.page() == shell::ShellPage::Results) return;
    // Asked every frame until it starts: with no sound out, the folder is
    // not looked at.
    if (shell.audio_output != desktop::AudioOutputState::Ready) return;
    const auto path = loaders.audio_source
                          ? desktop::resolve_music_track(shell.music_pattern, kTitleTrack, *loaders.audio_source)
                          : desktop::resolve_music_pattern(shell.music_pattern, kTitleTrack);
    // Nothing is marked as started here, so the track is looked for again on the next call.
    if (!path) return;
    // Set before the file is opened: a track that fails to open or play is tried once per folder,
    // not once per frame. set_menu_audio_source clears it.
    loaders.music_started = true;
    if (!loaders.audio_source) return;
    auto stream = loaders.audio_source->open_stream(path->text(), kMenuMusicLimit);
    if (!stream) return;
    // Read before the stream is moved into the reader below.
    const std::uint64_t length = stream->length();
    if (length == 0) {
        note_damaged_data(shell, {path->text(), {}, "the file is empty"});
        return;
    }
    if (length > kMenuMusicLimit) return;
    // An ending that names no known format is tried as Ogg.
    const platform::AudioFormat format =
        platform::audio_format_from_path(path->text()).value_or(platform::AudioFormat::Ogg);
    auto reader = std::make_shared<platform::StreamReader>(std::move(*stream));
    const std::uint8_t started = platform::play_menu_sound(
        shell.audio_host, kMusicChannel, platform::AudioSource{std::move(reader), length, format}, true, true);
    if (started == platform::kNoAudioError) return;
    const auto refusal = static_cast<platform::AudioError>(started);
    // Only a refusal that music_file_refused puts down to the file is counted as damage; other
    // audio errors end without a notice.
    if (cue_audio::music_file_refused(refusal))
        note_damaged_data(shell, {path->text(), {}, cue_audio::refusal_phrase(platform::audio_error_text(refusal))});
}

// Darkness of one grid point as black's alpha, with i running to 16 across and j to 10 down. The
// middle (8, 5) gives 0, the top left corner (0, 0) gives 171 and the bottom left corner (0, 10)
// gives 192.
std::uint8_t vignette_alpha(std::size_t i, std::size_t j) {
    const double u = static_cast<double>(i) / 16.0;
    const double v = static_cast<double>(j) / 10.0;
    const double du = (u - 0.5) * 2.0;
    // The centre sits at 0.45 of the height, a little above the middle, so the lower edge lies
    // further out and darkens more.
    const double dv = (v - 0.45) * 2.0;
    const double d = std::sqrt(du * du + dv * dv) / std::sqrt(2.0);
    // Nothing darkens until d passes 0.55. At the bottom corners d is about 1.05 and r about 1.11,
    // which is why r is capped at 1 below.
    const double r = std::max(0.0, (d - 0.55) / 0.45);
    const double bottom = std::max(0.0, (v - 0.8) / 0.2);
    const double top = std::max(0.0, (0.18 - v) / 0.18);
    // Here b is the share of light kept by the bottom and top bands: down to 0.55 at the bottom
    // edge and 0.65 at the top edge.
    const double b = (1.0 - 0.45 * std::min(1.0, bottom)) * (1.0 - 0.35 * std::min(1.0, top));
    const double dark = std::max(0.0, 1.0 - b * (1.0 - 0.55 * std::min(1.0, r)));
    return static_cast<std::uint8_t>(std::min(255.0, std::round(std::min(1.0, dark) * 255.0)));
}

ui::Mesh vignette_mesh(ui::Rect rect) {
    // The grid's alphas and triangles are the same every frame: worked out
    // once, with the same arithmetic.
    static const auto kAlphas = [] {
        // Stored row by row. The indices and the vertices below count in the same order, so the
        // three must change together.
        std::array<std::uint8_t, kVignetteColumns * kVignetteRows> alphas{};
        for (std::size_t j = 0; j < kVignetteRows; ++j)
            for (std::size_t i = 0; i < kVignetteColumns; ++i) alphas[j * kVignetteColumns + i] = vignette_alpha(i, j);
        return alphas;
    }();
    // A triangle clear at all three corners blends to nothing: it is left
    // out, and the clear middle of the screen costs no fill.
    static const auto kIndices = [] {
        std::vector<std::uint32_t> indices;
        // Two triangles of three corners for each cell: the most the loop can add, before clear
        // ones are dropped.
        indices.reserve((kVignetteColumns - 1) * (kVignetteRows - 1) * 6);
        const auto add = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
            if (kAlphas[p] != 0 || kAlphas[q] != 0 || kAlphas[r] != 0) indices.insert(indices.end(), {p, q, r});
        };
        for (std::uint32_t j = 0; j + 1 < kVignetteRows; ++j) {
            for (std::uint32_t i = 0; i + 1 < kVignetteColumns; ++i) {
                // The cell's corners are a top left, b top right, c bottom left and e bottom
                // right; both triangles share the diagonal from a to e.
                const std::uint32_t a = j * kVignetteColumns + i;
                const std::uint32_t b = a + 1;
                const std::uint32_t c = a + kVignetteColumns;
                const std::uint32_t e = c + 1;
                add(a, b, e);
                add(a, e, c);
            }
        }
        return indices;
    }();
    ui::Mesh mesh;
    mesh.vertices.reserve(kVignetteColumns * kVignetteRows);
    // All grid points become vertices, also those no triangle uses, because the indices are
    // positions in the full grid.
    for (std::size_t j = 0; j < kVignetteRows; ++j) {
        for (std::size_t i = 0; i < kVignetteColumns; ++i) {
            const float x = rect.min.x + rect.width() * static_cast<float>(i) / 16.0f;
            const float y = rect.min.y + rect.height() * static_cast<float>(j) / 10.0f;
            mesh.vertices.push_back({{x, y}, {0.0f, 0.0f}, ui::Color32{0, 0, 0, kAlphas[j * kVignetteColumns + i]}});
        }
    }
    mesh.indices = kIndices;
    return mesh;
}

// The pointer's offset from the centre, from -1 to 1 on each axis. In a rect 800 wide starting at
// 0, x = 600 gives (600 - 400) / 400 = 0.5. No pointer, other input, a pointer outside or an empty
// rect gives no offset, and the size test also keeps the divisions from zero.
ui::Vec2 pointer_parallax(ui::Rect rect, std::optional<ui::Pos2> pointer, bool pointer_input) {
    if (!pointer || !pointer_input || !rect.contains(*pointer) || rect.width() <= 0.0f || rect.height() <= 0.0f)
        return {0.0f, 0.0f};
    const ui::Pos2 c = rect.center();
    return {std::clamp((pointer->x - c.x) / (rect.width() / 2.0f), -1.0f, 1.0f),
            std::clamp((pointer->y - c.y) / (rect.height() / 2.0f), -1.0f, 1.0f)};
}

}  // namespace kx::client::menu
