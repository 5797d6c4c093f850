// One frame of the workshop's "Speech banks" page showing a bank of 256
// phrases, beside its anchor: a frame of 256 of the menu kit's marked rows.
// And the edited-sound preview of a 16 MiB WAV beside the WAV check alone:
// the preview plays the library's bytes without copying them.
#include <benchmark/benchmark.h>

#include "kx/client/bank_editor/modern_bank_page.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client;

// Times the modern speech bank page, the preview of an edited sound, and an anchor for each.
// BankFrames builds a shell around one bank made in memory, and its frame() runs a given body as a
// single UI frame, so the page and the plain rows carry the same frame overhead. The preview
// benchmark takes the same shell but swaps in an audio backend without a device, so what it times
// is the path up to starting a voice, not playback.
constexpr std::size_t kPhrases = 256;

// The rig is declared before the shell, which is built from its environment, so it is also
// destroyed after the shell. Keep that order.
struct BankFrames {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    kx::ui::Context ctx;
    kx::client::menu::MenuFocus focus;
    kx::client::menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<kx::client::menu::MenuNotice> notice;
    double time = 10.0;

    BankFrames() {
        shell = std::make_unique<desktop::DesktopShell>(
            std::nullopt, rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt));
        bank_library::BankPanel& panel = shell->bank_panel;
        // The load flags are set by hand because the bank below is put straight into the panel
        // instead of being read from a library on disk.
        panel.load_requested = true;
        panel.library_ready = true;
        panel.wave_folder_loaded = true;
        bank_library::UserBank bank;
        bank.identity = 1;
        bank.name = "Voices";
        bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
        for (std::size_t i = 0; i < kPhrases; ++i) {
            const std::string file = "Cue" + std::to_string(i) + ".wav";
            bank.phrases.push_back({"Cue " + std::to_string(i), file, "Says cue " + std::to_string(i),
                                    bank_library::SoundCategory::Speech});
            const auto original = *kx::assets::AssetPath::parse("Data/Wav/Speech/English/" + file);
            // The same key enters the sound in both maps, so the current and the original sound of
            // a phrase can be matched. The file names Cue0.wav to Cue255.wav are all different;
            // emplace would silently keep the first entry of a repeated key.
            const auto key = bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, file);
            bank.sounds.emplace(key, bank_library::OriginalSound{original});
            bank.original_sounds.emplace(key, original);
        }
        panel.editor = bank_library::VariVedide(bank_library::BankLibrary{{bank}, 2});
        panel.select(true, 1, 0);
    }
    // Runs the body in one 1280 by 800 frame. The clock starts at 10 seconds and moves on by a
    // sixtieth per call, so frames follow each other as at 60 Hz however long they really take.
    template <class Body>
    kx::ui::FrameOutput frame(Body&& body) {
        kx::ui::RawInput raw;
        raw.time = time;
        time += 1.0 / 60.0;
        raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 800}};
        focus.begin_frame(false, false, 0, false);
        // The vector lives as long as the fixture, so without this the cues of one frame would
        // pile up in the next.
        cues.clear();
        return ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) {
            kx::client::menu::MenuFrame f{
                u, focus, animations, cues, notice, 16.0f, kx::client::menu::kDeviceKeyboard, time, {}, {}, false, {}};
            body(f);
        });
    }
};

void BM_SpeechBanksFrameWith256Phrases(benchmark::State& state) {
    BankFrames f;
    const auto page = [&](kx::client::menu::MenuFrame& frame) {
        // The view is built anew inside the body, so its cost is part of the frame time. Its two
        // callbacks do nothing.
        bank_editor::modern_bank_status(
            bank_editor::ModernBankView{desktop::bank_storage_view(*f.shell), f.shell->menu, [] {}, [] {}}, frame,
            kx::ui::Rect{{0, 0}, {1280, 800}});
    };
    // Three frames run before timing starts, which keeps first-frame work such as filling caches
    // out of the result.
    for (int i = 0; i < 3; ++i) f.ctx.reuse_output(f.frame(page));
    for (auto _ : state) {
        auto out = f.frame(page);
        benchmark::DoNotOptimize(out);
        // Handing the output back lets the context use its buffers again for the next frame. This
        // happens inside the timed loop and counts towards the result.
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_SpeechBanksFrameWith256Phrases)->Unit(benchmark::kMicrosecond);

// The anchor: 256 marked rows, as many as the page lists.
void BM_256MenuMarkedRows(benchmark::State& state) {
    BankFrames f;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < kPhrases; ++i) labels.push_back("Cue " + std::to_string(i));
    const auto rows = [&](kx::client::menu::MenuFrame& frame) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Rows start 32 units apart and are 30 high. Row 24 starts at 768 and row 25 at 800,
            // the screen's lower edge, so only the first 25 fall on the screen, though all 256 are
            // submitted.
            const float y = 2.0f * 16.0f * static_cast<float>(i);
            benchmark::DoNotOptimize(kx::client::menu::menu_marked_row(frame, kx::ui::Id::with_number("bench-cue", i),
                                                                       kx::ui::Rect{{40, y}, {250, y + 30}}, labels[i],
                                                                       false, i == 0));
        }
    };
    for (auto _ : state) {
        auto out = f.frame(rows);
        benchmark::DoNotOptimize(out);
        f.ctx.reuse_output(std::move(out));
    }
}
BENCHMARK(BM_256MenuMarkedRows)->Unit(benchmark::kMicrosecond);

// A 16-bit stereo WAV just under 16 MiB.
bank_library::SharedBytes big_wav() {
    // Dividing by two channels and multiplying again keeps the sample count even, so every left
    // sample has its right one: 16,777,172 bytes give 8,388,586 samples, or 4,194,293 stereo
    // pairs.
    const std::vector<std::int16_t> samples((16'777'216 - 44) / 2 / 2 * 2, 1200);
    return std::make_shared<const std::vector<std::uint8_t>>(kx::testkit::write_wav(samples, {2, 44'100}));
}

// An output that opens at once and starts every voice.
struct OpenBackend final : kx::platform::AudioBackend {
    [[nodiscard]] std::expected<kx::platform::MixerVoice, kx::platform::AudioError> start_voice(
        std::uint8_t, kx::platform::AudioSource, bool) override {
        // Each voice gets fresh controls and the source is dropped on return, so this backend
        // itself keeps no hold on the sound played.
        return kx::platform::MixerVoice(std::make_shared<kx::platform::VoiceControls>(), 44'100);
    }
    // The opening completes in this call, which is why poll_open has no result to deliver.
    [[nodiscard]] std::expected<Opening, kx::platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, kx::platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

void BM_PlayEditedSound16MiB(benchmark::State& state) {
    BankFrames f;
    // The replacement host is opened before the loop, so that neither step is timed.
    f.shell->audio_host = kx::platform::AudioHost(std::make_unique<OpenBackend>());
    f.shell->audio_host.open();
    const bank_library::SharedBytes wav = big_wav();
    const auto view = desktop::bank_storage_view(*f.shell);
    for (auto _ : state) {
        if (!bank_library::play_edited_sound(view, 2, wav)) state.SkipWithError(f.shell->editors.bank.notice.c_str());
        // The predicate matches every voice, so each pass starts with none left over from the one
        // before. The stop is timed along with the play.
        f.shell->audio_host.stop_voices([](const auto&) { return true; });
    }
    // The local handle accounts for one owner. A count above one after the loop means that
    // something else still shares this very buffer; a copy of the bytes would not raise it.
    state.counters["bytes_shared"] = static_cast<double>(wav.use_count());
}
BENCHMARK(BM_PlayEditedSound16MiB)->Unit(benchmark::kMicrosecond);

// The anchor: the WAV check alone over the same bytes.
void BM_ValidatePcmWav16MiB(benchmark::State& state) {
    // The WAV is made outside the loop, so the difference from the preview benchmark is the cost
    // of everything but the check.
    const bank_library::SharedBytes wav = big_wav();
    for (auto _ : state) benchmark::DoNotOptimize(bank_library::wav::validate_pcm_wav(*wav));
}
BENCHMARK(BM_ValidatePcmWav16MiB)->Unit(benchmark::kMicrosecond);

}  // namespace
