// Finished cue jobs in the shell: a frontend cue plays only for its current
// request, a Settings sound on its channel, and a speech cue with its one
// fallback to the default bank; the status line and the focus hand-back.
#include <gtest/gtest.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/ui/context/memory.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

namespace ins = source::inspection;
using testing::some_source;
using testing::SoundRig;

// Copies the waiting focus request out of the context's memory so that the tests can compare it.
std::optional<ui::Id> focus_request(const ui::Context& ctx) {
    std::optional<ui::Id> id;
    ctx.with_memory([&](ui::Memory& m) { id = m.focus_request; });
    return id;
}

// A finished cue belongs to the request only if both its cue and its number match. Each of the
// first two calls gets one of them wrong.
TEST(FrontendCue, AnotherNumberOrCueLeavesTheRequestPending) {
    SoundRig r;
    PageRequest request = r.current_request(5);
    request.cue = 7;
    r.shell->requests.frontend_cue = request;
    r.shell->apply_frontend_cue(r.ctx, 7, 6, some_source());
    r.shell->apply_frontend_cue(r.ctx, 8, 5, some_source());
    // The request has to survive the mismatches, as its own answer may still be on the way.
    EXPECT_TRUE(r.shell->requests.frontend_cue);
    EXPECT_TRUE(r.backend->started.empty());

    // With both values right the request is used up and the sound starts on category 1, the
    // effects.
    r.shell->apply_frontend_cue(r.ctx, 7, 5, some_source());
    EXPECT_FALSE(r.shell->requests.frontend_cue);
    EXPECT_EQ(r.shell->settings_notice, "Playing frontend cue: Data/Wav/Effects/KelboImpact.wav");
    EXPECT_EQ(r.backend->categories, std::vector<std::uint8_t>{1});
}

TEST(FrontendCue, StaleRequestsCloseSilently) {
    // Each entry makes an otherwise current request stale in one respect, so a failure names the
    // check that let it through. The cue and number match in every case, which leaves the
    // staleness as the reason for the silence.
    const std::vector<std::pair<std::string, std::function<void(SoundRig&, PageRequest&)>>> cases{
        {"superseded", [](SoundRig&, PageRequest& q) { q.superseded = true; }},
        {"folder path", [](SoundRig&, PageRequest& q) { q.folder = "/elsewhere"; }},
        {"no folder path", [](SoundRig&, PageRequest& q) { q.folder.reset(); }},
        {"folder-choice count", [](SoundRig&, PageRequest& q) { ++q.folder_choice_count; }},
        {"page", [](SoundRig&, PageRequest& q) { q.page = {DesktopPage::Library}; }},
        {"editor sub-page",
         [](SoundRig& r, PageRequest& q) {
             // The shell moves to the editor page as well, so that the kind of editor is what sets
             // the request apart.
             r.shell->shell.page = shell::ShellPage::SetupEditor;
             q.page = {DesktopPage::Editor, shell::EditorKind::Weapons};
         }},
        {"index of the same folder", [](SoundRig& r, PageRequest&) { r.adopt("game"); }},
    };
    for (const auto& [name, make_stale] : cases) {
        // A new rig for each case keeps one change from leaking into the next.
        SoundRig r;
        PageRequest request = r.current_request();
        // The change is made after the request was built, so the request still describes the state
        // from before it.
        make_stale(r, request);
        r.shell->requests.frontend_cue = request;
        // A known text in the notice shows that a stale request writes nothing, not even a
        // failure.
        r.shell->settings_notice = "before";
        r.shell->apply_frontend_cue(r.ctx, 0, 1, some_source());
        EXPECT_FALSE(r.shell->requests.frontend_cue) << name;
        EXPECT_EQ(r.shell->settings_notice, "before") << name;
        EXPECT_TRUE(r.backend->started.empty()) << name;
    }
    // The any-page flag lets another page pass, and the cue plays.
    SoundRig r;
    PageRequest request = r.current_request();
    request.page = {DesktopPage::Library};
    // The page is wrong here just as in the "page" case above, so this flag alone explains why the
    // cue plays.
    request.any_page = true;
    r.shell->requests.frontend_cue = request;
    r.shell->apply_frontend_cue(r.ctx, 0, 1, some_source());
    EXPECT_EQ(r.shell->settings_notice, "Playing frontend cue: Data/Wav/Speech/YesSir.wav");
}

TEST(FrontendCue, FailureTextAndFocusReturn) {
    SoundRig r;
    const ui::Id widget = ui::Id::from_text("settings-play-cue");
    PageRequest request = r.current_request();
    // The widget that asked for the sound, which should get the focus back once the request is
    // finished.
    request.focus = widget;
    request.any_page = true;
    request.page = {DesktopPage::Library};  // current, but not on its page: no focus
    r.shell->requests.frontend_cue = request;
    r.shell->apply_frontend_cue(r.ctx, 0, 1, some_source());
    EXPECT_FALSE(focus_request(r.ctx));

    // The same request, now with the page the shell is really on, so the focus may return.
    request.page = r.shell->route();
    r.shell->requests.frontend_cue = request;
    // A host built without a backend has no output, so playing fails. The focus comes back all the
    // same: it depends on the page, not on success.
    r.shell->audio_host = platform::AudioHost();  // no output
    r.shell->apply_frontend_cue(r.ctx, 0, 1, some_source());
    EXPECT_EQ(r.shell->settings_notice,
              "Frontend cue could not play: Audio output is unavailable; retry the device explicitly.. Previous "
              "playback retained.");
    EXPECT_EQ(focus_request(r.ctx), widget);

    // A focus request already waiting is not replaced.
    r.ctx.with_memory([](ui::Memory& m) { m.focus_request = ui::Id::from_text("other"); });
    // Called directly, since the rule about a waiting request lies in this method and not in the
    // playing of a cue.
    r.shell->restore_request_focus(request, r.ctx);
    EXPECT_EQ(focus_request(r.ctx), ui::Id::from_text("other"));
}

TEST(FrontendCue, RequestsCarryAGrowingNumberAndTheirCue) {
    SoundRig r;
    r.shell->request_frontend_cue(19);  // flavour 2: cue 5
    ASSERT_TRUE(r.shell->requests.frontend_cue);
    EXPECT_EQ(r.shell->requests.frontend_cue->cue, 5);
    // The first request in a new shell has the number 1.
    EXPECT_EQ(r.shell->requests.frontend_cue->number, 1u);
    EXPECT_TRUE(r.shell->data_job_running);
    // Runs the queued job within the test, so its result can be applied without waiting for a
    // thread.
    auto polled = source::worker_testing::run_one(r.shell->source_worker, r.jobs);
    r.shell->apply_inspection(r.ctx, std::move(polled));  // the sample is missing: the cue's failure text
    // Finding the text at position 0 makes this a test of the beginning; the reason after it is
    // left open and printed if the test fails.
    EXPECT_EQ(r.shell->settings_notice.rfind("Frontend cue could not load: ", 0), 0u) << r.shell->settings_notice;

    // At the highest value the number cannot grow any more. The request is refused, because
    // wrapping round would bring back numbers that earlier answers may carry.
    r.shell->frontend_cue_number = std::numeric_limits<std::uint64_t>::max();
    r.shell->request_frontend_cue(19);
    EXPECT_EQ(r.shell->settings_notice, "Frontend audio request limit reached.");
    EXPECT_FALSE(r.shell->requests.frontend_cue);
}

// The order of the voices started matters below: 0 and 1 are music, 2 and 3 are effects.
TEST(SettingsSound, PlaysOnItsChannelReplacingOnlyMusic) {
    SoundRig r;
    r.to_settings();
    auto open = [&](std::uint8_t channel) {
        // The flag is set before each sound because applying one clears it, as checked further
        // down.
        r.shell->audio_origin = true;
        ins::Audio audio{"Data/a.ogg", 100, some_source(), channel};
        r.shell->apply_settings_sound(audio);
    };
    open(0);
    open(0);
    EXPECT_EQ(r.shell->settings_notice, "Playing Data/a.ogg on Music.");
    // The second music sound has stopped the first.
    EXPECT_TRUE(r.backend->started[0]->stopped.load());
    open(1);
    open(1);
    // The first effect goes on beside the second, since effects may overlap.
    EXPECT_FALSE(r.backend->started[2]->stopped.load());
    EXPECT_EQ(r.shell->settings_notice, "Playing Data/a.ogg on Effects.");
    EXPECT_FALSE(r.shell->audio_origin);

    r.shell->settings_notice = "before";
    ins::Audio silent{"Data/a.ogg", 100, some_source(), 1};
    // A sound that arrives with the flag clear is dropped: the notice keeps its text and the count
    // of started voices stays at 4.
    r.shell->apply_settings_sound(silent);  // the audio-origin flag is clear
    EXPECT_EQ(r.shell->settings_notice, "before");
    EXPECT_EQ(r.backend->started.size(), 4u);

    r.shell->audio_host = platform::AudioHost();
    open(2);
    EXPECT_EQ(r.shell->settings_notice, "Audio output is unavailable; retry the device explicitly.");
    // The output is still missing here, yet the notice is about the page, which shows that the
    // page is checked before the output.
    r.shell->shell.page = shell::ShellPage::Home;
    open(2);
    EXPECT_EQ(r.shell->settings_notice, "Audio finished opening outside Settings. Previous playback retained.");
}

// A rig whose shell has one catalogue cue and a selected bank, both agreeing with what request()
// builds. A test can then break a single link between them.
struct SpeechRig : SoundRig {
    static constexpr std::string_view kSelected = "Data/Wav/Speech/Bank A/Hello.wav";
    static constexpr std::string_view kDefault = "Data/Wav/Speech/Hello.wav";
    SpeechRig() {
        preview::BankCatalogue catalogue;
        // The name, file and description must equal those of the entry in request(), as a changed
        // description alone makes the selection count as changed.
        catalogue.cues.push_back({"Hello", *assets::AssetPath::parse("Hello.wav"), "greets"});
        shell->catalogue = RetainedCatalogue{std::make_shared<const preview::BankCatalogue>(catalogue), "", 0};
        shell->bank_selection = "Bank A";
    }
    // With `selected` false the request has no path in a chosen bank and asks for the default bank
    // alone.
    SpeechRequest request(bool selected = true) const {
        SpeechRequest q;
        q.page = shell->route();
        q.bank = "Bank A";
        q.entry = {"Hello", "Hello.wav", "greets"};
        if (selected) q.selected_path = std::string(kSelected);
        q.default_path = std::string(kDefault);
        return q;
    }
    // Plays the part of a read that succeeded, on channel 2, the speech. The length can be raised
    // to test the byte limit.
    void answer(std::string_view path, std::uint64_t length = 100) {
        shell->apply_speech_cue(ins::Audio{std::string(path), length, some_source(length), 2});
    }
};

TEST(SpeechCue, ThePathMatchesIgnoringTheCaseOfAToZOnly) {
    SpeechRig r;
    r.shell->requests.speech = r.request();
    r.shell->audio_origin = true;
    // The letters differ from kSelected in case alone, and the notice shows the path as it was
    // answered.
    r.answer("data/WAV/speech/bank a/HELLO.wav");
    EXPECT_EQ(r.shell->settings_notice, "Playing data/WAV/speech/bank a/HELLO.wav on Speech (selected bank).");
    EXPECT_TRUE(r.shell->speech_playing);
    EXPECT_FALSE(r.shell->audio_origin || r.shell->requests.speech);
    EXPECT_EQ(r.backend->categories, std::vector<std::uint8_t>{2});

    // Three near misses: an underscore for the space, a missing last letter, and the default
    // bank's path while the selected one is still awaited.
    for (std::string_view other : std::array<std::string_view, 3>{
             "Data/Wav/Speech/Bank_A/Hello.wav", "Data/Wav/Speech/Bank A/Hello.wa", SpeechRig::kDefault}) {
        // The request is made anew each time, because the mismatch before it ended the last one.
        r.shell->requests.speech = r.request();
        r.answer(other);
        EXPECT_EQ(r.shell->settings_notice,
                  "Speech source no longer matches the requested cue. Previous playback retained.")
            << other;
    }
    // Without a request a source is dropped silently.
    r.shell->settings_notice = "before";
    r.answer(SpeechRig::kSelected);
    EXPECT_EQ(r.shell->settings_notice, "before");
    // Only the first answer in this test has started a voice.
    EXPECT_EQ(r.backend->started.size(), 1u);
}

TEST(SpeechCue, AChangedSelectionKeepsThePlayback) {
    // Each change is made between the request and its answer, the time in which a user can still
    // alter the selection.
    const std::vector<std::pair<std::string, std::function<void(SpeechRig&)>>> cases{
        {"bank", [](SpeechRig& r) { r.shell->bank_selection = "Bank B"; }},
        {"page", [](SpeechRig& r) { r.shell->shell.page = shell::ShellPage::Resources; }},
        {"no catalogue", [](SpeechRig& r) { r.shell->catalogue.reset(); }},
        {"index outside", [](SpeechRig& r) { r.shell->catalogue->selection = 1; }},
        {"entry text",
         [](SpeechRig& r) {
             // The shared catalogue is const, so a changed copy takes its place. The index and the
             // name stay the same, which shows that the description is compared too.
             auto changed = *r.shell->catalogue->catalogue;
             changed.cues[0].cue_description = "greets!";
             r.shell->catalogue->catalogue = std::make_shared<const preview::BankCatalogue>(changed);
         }},
    };
    for (const auto& [name, change] : cases) {
        SpeechRig r;
        r.shell->requests.speech = r.request();
        change(r);
        // The path is the one asked for, so the refusal comes from the changed selection and not
        // from the source.
        r.answer(SpeechRig::kSelected);
        EXPECT_EQ(r.shell->settings_notice, "Speech selection changed. Previous playback retained.") << name;
        EXPECT_TRUE(r.backend->started.empty()) << name;
    }
}

TEST(SpeechCue, FileFailuresFallBackOnceToTheDefaultBank) {
    SpeechRig r;
    r.shell->requests.speech = r.request();
    // A string in place of a source is the failure text of the read.
    r.shell->apply_speech_cue(std::string("The selected file is missing."));
    EXPECT_EQ(r.shell->settings_notice, "Selected bank cue unavailable. Opening default bank cue…");
    ASSERT_TRUE(r.shell->requests.speech);
    // The request stays open and is marked as a fallback, which is what keeps a second failure
    // from starting a third attempt.
    EXPECT_TRUE(r.shell->requests.speech->fallback);
    EXPECT_TRUE(r.shell->audio_origin);
    // The read of the default bank's file is already queued.
    EXPECT_FALSE(r.shell->source_worker.idle());

    // The default bank's source over the byte limit fails too: both are named, selected first.
    r.answer(SpeechRig::kDefault, 16'777'217);
    EXPECT_EQ(r.shell->settings_notice,
              "Selected bank: The selected file is missing. Default bank: Audio source exceeds the supported byte "
              "limit or is empty. Previous playback retained.");
    EXPECT_FALSE(r.shell->requests.speech);

    // A failure of the selected bank's source that concerns the file falls back as well, and the
    // default bank's cue then plays as the fallback.
    SpeechRig s;
    s.shell->requests.speech = s.request();
    // This time the read succeeded and the source itself is refused for its size, unlike the
    // failure text used above.
    s.answer(SpeechRig::kSelected, 16'777'217);
    ASSERT_TRUE(s.shell->requests.speech && s.shell->requests.speech->fallback);
    s.answer(SpeechRig::kDefault);
    EXPECT_EQ(s.shell->settings_notice, "Playing Data/Wav/Speech/Hello.wav on Speech (default bank fallback).");
}

TEST(SpeechCue, FailuresThatDoNotFallBack) {
    {  // the output's own failure
        SpeechRig r;
        r.shell->requests.speech = r.request();
        // With no output another file would not help, so the worker stays idle and no fallback is
        // opened.
        r.shell->audio_host = platform::AudioHost();
        r.answer(SpeechRig::kSelected);
        EXPECT_EQ(r.shell->settings_notice,
                  "Audio output is unavailable; retry the device explicitly. Previous playback retained.");
        EXPECT_TRUE(r.shell->source_worker.idle());
    }
    {  // a request for the default bank only
        SpeechRig r;
        // There is no selected bank to fall back from, so the failure is reported at once.
        r.shell->requests.speech = r.request(false);
        r.shell->apply_speech_cue(std::string("Missing."));
        EXPECT_EQ(r.shell->settings_notice, "Missing. Previous playback retained.");
        r.shell->requests.speech = r.request(false);
        r.answer(SpeechRig::kDefault);
        // The ending "(default bank)" sets a direct request apart from "(default bank fallback)"
        // in the test before.
        EXPECT_EQ(r.shell->settings_notice, "Playing Data/Wav/Speech/Hello.wav on Speech (default bank).");
    }
    {  // a fallback whose start fails shows the worker's text
        SpeechRig r;
        // Another read occupies the worker, so the fallback cannot be started. Its busy text is
        // shown and the request ends, as no answer will come for it.
        ASSERT_TRUE(r.shell->source_worker.read(r.shell->data_directory, "Data/x"));
        r.shell->requests.speech = r.request();
        r.shell->apply_speech_cue(std::string("Missing."));
        EXPECT_EQ(r.shell->settings_notice, std::string(source::kBusyText));
        EXPECT_FALSE(r.shell->requests.speech);
    }
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

TEST(AudioOutput, OpensWhenAskedAndFollowsTheAppliedSettings) {
    SoundRig r;
    auto fresh = std::make_unique<testing::RecordingBackend>();
    // The pointer is taken before the backend moves into the host, which then owns it. It may be
    // used until the host is replaced further down.
    testing::RecordingBackend* backend = fresh.get();
    r.shell->audio_host = platform::AudioHost(std::move(fresh));
    r.shell->audio_output_requested = true;
    frontend::answer_audio_retry(*r.shell);
    EXPECT_EQ(r.shell->audio_output, AudioOutputState::Ready);
    EXPECT_EQ(r.shell->audio_output_notice, "Audio output ready.");
    ASSERT_EQ(platform::play_menu_sound(r.shell->audio_host, 1, some_source(), false, false), platform::kNoAudioError);
    // The voice starts at full gain, before any applied settings have reached it.
    EXPECT_EQ(backend->started[0]->gain.load(), 1.0f);
    // These settings bring channel 1 to silence. The voice is already playing, so the gain of 0
    // below shows that pump_audio_output reaches running voices as well as new ones.
    r.shell->applied_audio.channels[1] = {1, 100};
    r.shell->pump_audio_output();
    EXPECT_EQ(backend->started[0]->gain.load(), 0.0f);

    r.shell->audio_host = platform::AudioHost();  // no device
    // The request is made again for the second try, this time against a host without a device, to
    // get the failure flag and its notice.
    r.shell->audio_output_requested = true;
    frontend::answer_audio_retry(*r.shell);
    EXPECT_TRUE(r.shell->audio_output_failed);
    EXPECT_EQ(r.shell->audio_output_notice, "Audio output is unavailable. Check your device and retry.");
}

}  // namespace
}  // namespace kx::client::desktop
