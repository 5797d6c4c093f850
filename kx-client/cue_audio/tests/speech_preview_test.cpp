// The speech preview's stop: nothing to stop, a request with and without
// its job running, preview voices among voices of other classes, and the
// shell's Back from an editor, which ends the preview's sound on the output
// while other voices play on.
#include "kx/client/cue_audio/speech_preview.hpp"

#include <gtest/gtest.h>

#include "sound_rig.hpp"

namespace kx::client::cue_audio {
namespace {

using desktop::DesktopVoice;

DesktopVoice preview_voice_of(std::uint8_t voice_class) {
    DesktopVoice v;
    v.voice_class = voice_class;
    return v;
}

TEST(SpeechPreviewStop, RequestsJobsAndVoices) {
    struct Case {
        bool voices_active, request, in_flight;
        bool stopped, cancelled;
    };
    for (const Case& c : std::vector<Case>{{false, false, false, false, false},
                                           {false, false, true, false, false},  // no request: the job is not its
                                           {false, true, true, true, true},
                                           {false, true, false, true, false},
                                           {true, false, false, true, false}}) {
        SpeechPreview preview;
        preview.voices_active = c.voices_active;
        if (c.request) preview.request = SpeechPreviewRequest{"Bank", "Hello.wav"};
        preview.job_in_flight = c.in_flight;
        // Effects, a preview, music, a preview: the others keep their order.
        std::vector<DesktopVoice> voices{preview_voice_of(0), preview_voice_of(kSpeechPreviewVoice),
                                         preview_voice_of(1), preview_voice_of(kSpeechPreviewVoice)};
        const std::vector<DesktopVoice> before = voices;
        std::string status = "Audio settings apply for this run.";
        int cancels = 0;
        EXPECT_EQ(stop_speech_preview(
                      preview, voices, [&] { ++cancels; }, status),
                  c.stopped);
        EXPECT_EQ(cancels, c.cancelled ? 1 : 0);
        EXPECT_EQ(status, c.stopped ? "Speech preview stopped." : "Audio settings apply for this run.");
        EXPECT_FALSE(preview.voices_active);
        EXPECT_FALSE(preview.request);
        if (!c.voices_active) {
            ASSERT_EQ(voices.size(), 4u) << "voices are walked only while preview voices are active";
            for (const DesktopVoice& v : voices) EXPECT_EQ(v.stop->load(), 0);
            continue;
        }
        ASSERT_EQ(voices.size(), 2u);
        EXPECT_EQ(voices[0].stop, before[0].stop);
        EXPECT_EQ(voices[1].stop, before[2].stop);
        EXPECT_EQ(before[0].stop->load() + before[2].stop->load(), 0);
        EXPECT_EQ(before[1].stop->load(), 1);
        EXPECT_EQ(before[3].stop->load(), 1);
    }
}

// Back from the team editor, where a voice is previewed: the preview's
// sound stops and its request goes; the music keeps playing, on the output
// and in the shell's voices.
TEST(SpeechPreviewStop, BackFromAnEditorEndsThePreviewOnly) {
    desktop::testing::SoundRig r;
    const auto wav = testkit::write_wav(testkit::synth_tone(11025, 100, 440));
    r.dir.write("game/Data/Wav/Speech/Hello.wav", wav);
    r.adopt("game");
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Teams));
    DesktopVoice music = preview_voice_of(1);
    r.shell->voices.push_back(music);
    ASSERT_EQ(platform::play_menu_sound(r.shell->audio_host, desktop::kMusicChannel, desktop::testing::some_source(),
                                        false, false),
              platform::kNoAudioError);
    // A preview whose sound ended leaves the voices when the next starts.
    r.shell->preview_speech("", "Hello.wav");
    ASSERT_EQ(r.shell->voices.size(), 2u);
    r.backend->started[1]->drained = true;
    r.shell->preview_speech("", "Hello.wav");
    ASSERT_EQ(r.backend->started.size(), 3u);
    ASSERT_EQ(r.shell->voices.size(), 2u);
    EXPECT_TRUE(r.shell->speech_preview.voices_active);
    r.shell->speech_preview.request = SpeechPreviewRequest{"", "Hello.wav"};  // a later preview asked for

    r.shell->go_back();
    EXPECT_FALSE(r.shell->speech_preview.request);
    EXPECT_TRUE(r.backend->started[2]->stopped.load()) << "the preview's sound";
    EXPECT_FALSE(r.backend->started[0]->stopped.load()) << "the music";
    ASSERT_EQ(r.shell->voices.size(), 1u);
    EXPECT_EQ(r.shell->voices[0].stop, music.stop);
    EXPECT_EQ(r.shell->audio_notice, "Speech preview stopped.");
}

}  // namespace
}  // namespace kx::client::cue_audio
