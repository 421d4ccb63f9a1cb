// sound_test.cpp - samples and music on the mixer with SDL's dummy audio
// driver, which plays in real time: loads, plays, starts, fades and pauses.

#include "capture.h"
#include "deadline.h"
#include "fault.h"
#include "media_fixtures.h"
#include "sdl_fixture.h"
#include "vantrel.h"
#include "wrap_media.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// The SDL_Delay calls that `fn` made. The calls checked here wait for the
// mixer's fades, so a broken fade rule must not make them wait for ever.
std::vector<Uint32> delays_of(const std::function<void()> &fn)
{
    // The record is cleared first so only fn's delays are returned. within bounds the whole run to
    // ten seconds.
    delay_watch::clear();
    within(std::chrono::seconds(10), fn);
    return delay_watch::calls();
}

// The mixer's own clock: the mixing steps that SDL's audio thread has run. A
// fade or a time limit advances with them, however loaded the machine is.
std::atomic<int> mixing_steps{0};

// Installed as the mixer's post-mix hook in SetUp; each call counts one mixing step, and the
// buffer arguments are ignored.
void count_step(void *, Uint8 *, int)
{
    ++mixing_steps;
}

// Waits, by wall time as long as a very loaded machine may need, until
// `done` holds; the mixing steps that ran meanwhile.
int steps_until(const std::function<bool()> &done)
{
    // The count is taken at the start so the result is the number of steps that ran during the
    // wait.
    int start = mixing_steps;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is polled every 10 ms until it holds or 30 s of wall time pass.
    while (!done() && std::chrono::steady_clock::now() < give_up)
        SDL_Delay(10);
    // A timeout is recorded as a test failure, but the step count is still returned.
    EXPECT_TRUE(done()) << "not within 30 s";
    return mixing_steps - start;
}

// audio_init(22050, 2, 1024): a mixing step is 1024 samples, 46 ms of sound.
constexpr int kStepMs = 46;

class SoundTest : public SdlTest {
protected:
    Mix_Chunk *beep = nullptr;
    Mix_Music *tune = nullptr; // WAVE music, six seconds
    Mix_Music *mp3 = nullptr;

    // The mixer is opened with eight channels and the step counter is installed before the files
    // load. The record and the faked music type are cleared last, so setup leaves nothing in them.
    void SetUp() override
    {
        SdlTest::SetUp();
        capture_stdout([] {
            audio_init(22050, 2, 1024);
            audio_allocate_channels(8);
        });
        // Mix_QuerySpec gives zero when the mixer is not open, so this confirms audio_init opened
        // it.
        ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
        Mix_SetPostMix(count_step, nullptr);
        beep = Mix_LoadWAV(fixture("beep.wav").c_str());
        tune = Mix_LoadMUS(fixture("tune.wav").c_str());
        mp3 = Mix_LoadMUS(fixture("tune.mp3").c_str());
        ASSERT_TRUE(beep && tune && mp3) << Mix_GetError();
        fault::clear();
        fake_music_type::clear();
    }

    // Music and every channel are halted before the chunk and music are freed, so nothing plays
    // freed data. The base TearDown then closes the mixer and SDL.
    void TearDown() override
    {
        fake_music_type::clear();
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        Mix_FreeMusic(mp3);
        Mix_FreeMusic(tune);
        Mix_FreeChunk(beep);
        SdlTest::TearDown();
    }

    void expect_mixer_running()
    {
        EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
        EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    }
};

// ---- Loading ----------------------------------------------------------------

TEST_F(SoundTest, LoadsReportOkAndReturnTheSampleOrMusic)
{
    std::string path = fixture("beep.wav");
    Mix_Chunk *chunk = nullptr;
    EXPECT_EQ(capture_stdout([&] { chunk = sound_load(path.c_str()); }),
              "Loading \"" + path + "\"...\t\t\t\tOK\n");
    ASSERT_NE(chunk, nullptr);
    // alen is the sample's length in bytes, so a loaded beep must have some.
    EXPECT_GT(chunk->alen, 0u);
    sound_free(chunk);

    path = fixture("tune.mp3");
    Mix_Music *music = nullptr;
    EXPECT_EQ(capture_stdout([&] { music = music_load(path.c_str()); }),
              "Loading \"" + path + "\"...\t\t\t\tOK\n");
    ASSERT_NE(music, nullptr);
    // The MP3 fixture is named "MP3 format", the text music_start also prints.
    EXPECT_STREQ(music_type_name(music), "MP3 format");
    music_free(music);
}

TEST_F(SoundTest, MissingFilesGiveErrorAndNullAndKeepTheMixerRunning)
{
    // The pointer starts at a valid sample so the check proves sound_load itself returned null.
    Mix_Chunk *chunk = beep;
    EXPECT_EQ(capture_stdout([&] { chunk = sound_load("/nonexistent/sound.wav"); }),
              "Loading \"/nonexistent/sound.wav\"...\t\t\t\tERROR\n");
    EXPECT_EQ(chunk, nullptr);
    expect_mixer_running();

    Mix_Music *music = tune;
    EXPECT_EQ(capture_stdout([&] { music = music_load("/nonexistent/music.mp3"); }),
              "Loading \"/nonexistent/music.mp3\"...\t\t\t\tERROR\n");
    EXPECT_EQ(music, nullptr);
    expect_mixer_running();
    // Unlike image_load, a failed sound or music load shuts nothing down.
    EXPECT_TRUE(fault::calls().empty()); // nothing was shut down
}

TEST_F(SoundTest, UnreadableSampleIsClosedAfterTheError)
{
    // The font is a file that opens but holds no sound.
    int before = open_descriptors();
    // The font file opens but holds no sound. The descriptor count afterwards shows that file was
    // closed on the error path.
    std::string out = capture_stdout([] { EXPECT_EQ(sound_load(VANTREL_TEST_FONT), nullptr); });
    EXPECT_EQ(out, std::string("Loading \"") + VANTREL_TEST_FONT + "\"...\t\t\t\tERROR\n");
    EXPECT_EQ(open_descriptors(), before);
}

// This is a plain TEST with no fixture, so the mixer was never opened and the load must fail.
TEST(SoundBeforeMixer, SampleLoadFailsWhileTheMixerIsClosed)
{
    std::string path = fixture("beep.wav");
    // Any non-null start value works; it only shows that sound_load wrote null.
    Mix_Chunk *chunk = reinterpret_cast<Mix_Chunk *>(1);
    EXPECT_EQ(capture_stdout([&] { chunk = sound_load(path.c_str()); }),
              "Loading \"" + path + "\"...\t\t\t\tERROR\n");
    EXPECT_EQ(chunk, nullptr);
}

TEST_F(SoundTest, FreeingNullDoesNothing)
{
    EXPECT_EQ(capture_stdout([] {
                  sound_free(nullptr);
                  music_free(nullptr);
              }),
              "");
}

// ---- Playing samples --------------------------------------------------------

struct PlayCase {
    const char *name;
    // Receives the sample and the channel; each case plays once (loops 0).
    std::function<void(Mix_Chunk *, int channel)> play;
};

void PrintTo(const PlayCase &c, std::ostream *os)
{
    *os << c.name;
}

// The timed cases use a 5000 ms limit and the fades 100 ms, long enough that the sample is still
// playing when checked.
const PlayCase kPlayCases[] = {
    {"Play", [](Mix_Chunk *c, int ch) { sound_play(c, ch, 0); }},
    {"PlayTimed", [](Mix_Chunk *c, int ch) { sound_play_timed(c, ch, 0, 5000); }},
    {"FadeIn", [](Mix_Chunk *c, int ch) { sound_fade_in(c, ch, 0, 100); }},
    {"FadeInTimed", [](Mix_Chunk *c, int ch) { sound_fade_in_timed(c, ch, 0, 100, 5000); }},
};

class SoundPlay : public SoundTest, public testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlay, FirstFreeChannelPlaysSilently)
{
    // Channel -1 takes the first free channel, which is channel 0 when all are idle.
    EXPECT_EQ(capture_stdout([&] { GetParam().play(beep, -1); }), "");
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_GetChunk(0), beep);
}

TEST_P(SoundPlay, GivenChannelPlaysTheGivenSample)
{
    EXPECT_EQ(capture_stdout([&] { GetParam().play(beep, 5); }), "");
    EXPECT_EQ(Mix_Playing(5), 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_GetChunk(5), beep);
}

TEST_P(SoundPlay, EveryChannelBusyPrintsOneError)
{
    // All eight channels are filled with looping samples directly through the mixer, so -1 finds
    // no free channel.
    for (int channel = 0; channel < 8; ++channel)
        ASSERT_EQ(Mix_PlayChannel(channel, beep, -1), channel);
    // The failure prints exactly one error line and starts nothing, so the count stays at 8.
    EXPECT_EQ(capture_stdout([&] { GetParam().play(beep, -1); }), "Error playing channel.\n");
    EXPECT_EQ(Mix_Playing(-1), 8);
}

TEST_P(SoundPlay, NullSamplePrintsOneError)
{
    EXPECT_EQ(capture_stdout([&] { GetParam().play(nullptr, -1); }), "Error playing channel.\n");
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_P(SoundPlay, ChannelBelowMinusOnePrintsOneError)
{
    // Values below -1 are refused with the same single error line, down to INT_MIN.
    for (int channel : {-2, INT_MIN})
        EXPECT_EQ(capture_stdout([&] { GetParam().play(beep, channel); }), "Error playing channel.\n") << channel;
    EXPECT_EQ(Mix_Playing(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, SoundPlay, testing::ValuesIn(kPlayCases),
                         [](const testing::TestParamInfo<PlayCase> &info) { return info.param.name; });

TEST_F(SoundTest, TimedSampleStopsAtItsLimit)
{
    // The sample loops for ever (-1), and only the 100 ms limit can stop it.
    sound_play_timed(beep, 2, -1, 100);
    EXPECT_EQ(Mix_Playing(2), 1);
    steps_until([] { return Mix_Playing(2) == 0; });  // it loops for ever without the limit
}

// SDL_mixer keeps a pause as the time it began, so a pause within SDL's
// first millisecond (time 0) does not take.
void wait_past_tick_zero()
{
    // The mixer records a pause by its start time, so the tests wait until SDL's tick count has
    // left zero.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
}

TEST_F(SoundTest, ChannelCallsPassTheirArgumentsOnSilently)
{
    wait_past_tick_zero();
    // Each call goes to its own channel so the effects can be checked separately.
    std::string out = capture_stdout([&] {
        sound_play(beep, 1, -1);
        sound_play(beep, 2, -1);
        sound_play(beep, 3, -1);
        sound_set_volume(1, 37);
        sound_pause(1);
        sound_halt(2);
        sound_fade_out(3, 2000);
        music_set_volume(21);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Mix_Volume(1, -1), 37);
    // Channel 0 was never touched and keeps the full volume.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_Paused(1), 1);
    EXPECT_EQ(Mix_Paused(3), 0);
    EXPECT_EQ(Mix_Playing(2), 0);
    // The 2000 ms fade has only just begun, so channel 3 still reports fading out.
    EXPECT_EQ(Mix_FadingChannel(3), MIX_FADING_OUT);
    EXPECT_EQ(Mix_VolumeMusic(-1), 21);
}

// The channel calls with channels 0 and 7 playing. The mixer takes -1 for
// all channels, handed on as it is; and any other negative number as an
// index before its table: such a channel is refused, reaches no mixer call
// and changes nothing.
struct ChannelCallCase {
    const char *name;
    // The channel function under test, given the channel number.
    void (*call)(int channel);
    // The exact text that channel_watch must record for channel -1.
    const char *mixer_call;  // the mixer call that -1 makes
    // Checks that the call reached both channels 0 and 7.
    bool (*took_all)();      // whether it acted on both playing channels
};

// The volume check also reads channel -1, which gives the average over all channels, so it equals
// 5 only when every channel was set.
const ChannelCallCase kChannelCallCases[] = {
    {"SetVolume", [](int channel) { sound_set_volume(channel, 5); }, "Mix_Volume(-1, 5)",
     [] { return Mix_Volume(0, -1) == 5 && Mix_Volume(7, -1) == 5 && Mix_Volume(-1, -1) == 5; }},
    {"Pause", sound_pause, "Mix_Pause(-1)", [] { return Mix_Paused(-1) == 2; }},
    {"Halt", sound_halt, "Mix_HaltChannel(-1)", [] { return Mix_Playing(-1) == 0; }},
    {"FadeOut", [](int channel) { sound_fade_out(channel, 10000); }, "Mix_FadeOutChannel(-1, 10000)",
     [] { return Mix_FadingChannel(0) == MIX_FADING_OUT && Mix_FadingChannel(7) == MIX_FADING_OUT; }},
};

void PrintTo(const ChannelCallCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChannelCall : public SoundTest, public testing::WithParamInterface<ChannelCallCase> {
protected:
    // After the base setup, channels 0 and 7 play the beep in a loop, so each call has two playing
    // channels to act on.
    void SetUp() override
    {
        SoundTest::SetUp();
        wait_past_tick_zero();
        sound_play(beep, 0, -1);
        sound_play(beep, 7, -1);
    }
};

TEST_P(ChannelCall, MinusOneTakesEveryChannel)
{
    // The record is cleared so only the mixer calls made by this one call are compared.
    channel_watch::clear();
    EXPECT_EQ(capture_stdout([&] { GetParam().call(-1); }), "");
    EXPECT_EQ(channel_watch::calls(), std::vector<std::string>{GetParam().mixer_call});
    EXPECT_TRUE(GetParam().took_all());
}

TEST_P(ChannelCall, BelowMinusOneIsRefusedAndChangesNothing)
{
    // Each value gets a fresh record. Every state check must still show two playing, unpaused,
    // unfaded channels at full volume.
    for (int channel : {-2, -100000, INT_MIN}) {
        channel_watch::clear();
        EXPECT_EQ(capture_stdout([&] { GetParam().call(channel); }), "") << channel;
        EXPECT_EQ(channel_watch::calls(), std::vector<std::string>{}) << channel;
        EXPECT_EQ(Mix_Playing(-1), 2) << channel;
        EXPECT_EQ(Mix_Paused(-1), 0) << channel;
        EXPECT_EQ(Mix_FadingChannel(0), MIX_NO_FADING) << channel;
        EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME) << channel;  // the average of all channels
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ChannelCall, testing::ValuesIn(kChannelCallCases),
                         [](const testing::TestParamInfo<ChannelCallCase> &info) { return info.param.name; });

TEST_F(SoundTest, FreeingAPlayingSampleTakesItOffItsChannels)
{
    // The sample is loaded separately so freeing it does not touch the fixture's beep, which
    // TearDown frees.
    Mix_Chunk *chunk = Mix_LoadWAV(fixture("beep.wav").c_str());
    sound_play(chunk, 4, -1);
    // Freeing a sample that is still playing takes it off its channel, so channel 4 no longer
    // plays.
    sound_free(chunk);
    EXPECT_EQ(Mix_Playing(4), 0);
}

// ---- Music types ------------------------------------------------------------

struct TypeCase {
    // A plain int, so values outside the mixer's named types can be tried as well.
    int type;
    const char *text;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.type;
}

// Some types share a text: both MP3 types give "MP3 format" and both MOD types "MOD format".
// MUS_FLAC and the value 15 both give "Unknown format".
const TypeCase kTypeCases[] = {
    {MUS_NONE, "Unknown format"},
    {MUS_CMD, "Command based format"},
    {MUS_WAV, "WAVE/RIFF format"},
    {MUS_MOD, "MOD format"},
    {MUS_MID, "MIDI format"},
    {MUS_OGG, "OGG format"},
    {MUS_MP3, "MP3 format"},
    {MUS_MP3_MAD, "MP3 format"},
    {MUS_FLAC, "Unknown format"},
    {MUS_MODPLUG, "MOD format"},
    {15, "Unknown format"},
};

class MusicTypeName : public testing::TestWithParam<TypeCase> {
protected:
    // The faked type is cleared so later tests see the mixer's real answer.
    void TearDown() override { fake_music_type::clear(); }
};

TEST_P(MusicTypeName, NamesTheReportedType)
{
    // With the type faked, a null argument must still be mapped to its text.
    fake_music_type::set(GetParam().type);
    EXPECT_STREQ(music_type_name(nullptr), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Types, MusicTypeName, testing::ValuesIn(kTypeCases),
                         [](const testing::TestParamInfo<TypeCase> &info) {
                             return "Type" + std::to_string(info.param.type);
                         });

TEST_F(SoundTest, NullMusicNamesThePlayingMusic)
{
    // With no music playing, a null argument gives "Unknown format". Once the WAVE music starts,
    // null names the playing music, while a non-null argument names that music instead.
    EXPECT_STREQ(music_type_name(nullptr), "Unknown format");
    Mix_PlayMusic(tune, -1);
    EXPECT_STREQ(music_type_name(nullptr), "WAVE/RIFF format");
    EXPECT_STREQ(music_type_name(mp3), "MP3 format");
}

// ---- Starting music ---------------------------------------------------------

struct StartCase {
    const char *name;
    std::function<void(Mix_Music *)> start;
};

void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every start loops for ever; the fades last 500 ms and FadeInAt starts one second in.
const StartCase kStartCases[] = {
    {"Play", [](Mix_Music *m) { music_play(m, -1); }},
    {"FadeIn", [](Mix_Music *m) { music_fade_in(m, -1, 500); }},
    {"FadeInAt", [](Mix_Music *m) { music_fade_in_at(m, -1, 500, 1.0); }},
};

class MusicStart : public SoundTest, public testing::WithParamInterface<StartCase> {};

TEST_P(MusicStart, StartsWhenNoMusicPlays)
{
    // The line uses three tabs, not the four of the load lines. The mixer reports MUS_MP3_MAD for
    // this fixture while the printed name is "MP3 format".
    EXPECT_EQ(capture_stdout([&] { GetParam().start(mp3); }), "Playing music (MP3 format)...\t\t\tOK\n");
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_GetMusicType(nullptr), MUS_MP3_MAD);
}

TEST_P(MusicStart, PlayingMusicIsLeftAlone)
{
    // Music already playing is neither replaced nor faded, and nothing is printed.
    Mix_PlayMusic(tune, -1);
    EXPECT_EQ(capture_stdout([&] { GetParam().start(mp3); }), "");
    EXPECT_EQ(Mix_GetMusicType(nullptr), MUS_WAV);
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
}

TEST_P(MusicStart, PausedMusicIsLeftAlone)
{
    // Paused music also counts as present, so it stays paused and nothing is printed.
    Mix_PlayMusic(tune, -1);
    Mix_PauseMusic();
    EXPECT_EQ(capture_stdout([&] { GetParam().start(mp3); }), "");
    EXPECT_EQ(Mix_GetMusicType(nullptr), MUS_WAV);
    EXPECT_EQ(Mix_PausedMusic(), 1);
}

TEST_P(MusicStart, NullMusicReportsUnknownFormatAndError)
{
    // With null music the format is "Unknown format" and the line ends in ERROR; no music starts.
    EXPECT_EQ(capture_stdout([&] { GetParam().start(nullptr); }),
              "Playing music (Unknown format)...\t\t\tERROR\n");
    EXPECT_FALSE(Mix_PlayingMusic());
}

INSTANTIATE_TEST_SUITE_P(Calls, MusicStart, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase> &info) { return info.param.name; });

TEST_F(SoundTest, MixerRefusalAfterTheStepTextIsAnError)
{
    // WAVE music cannot start at a position.
    EXPECT_EQ(capture_stdout([&] { music_fade_in_at(tune, 0, 100, 2.0); }),
              "Playing music (WAVE/RIFF format)...\t\t\tERROR\n");
}

TEST_F(SoundTest, FadeInStartsAFadeIn)
{
    capture_stdout([&] { music_fade_in(tune, -1, 2000); });
    // Checked at once, while the 2000 ms fade-in is still running.
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
}

// ---- Fading out, freeing, pausing, halting ------------------------------------

TEST_F(SoundTest, FadeOutOfPlayingMusicReturnsAtOnce)
{
    Mix_PlayMusic(tune, -1);
    int start = mixing_steps;
    std::vector<Uint32> waits;
    // Fading out playing music returns without a single SDL_Delay.
    EXPECT_EQ(capture_stdout([&] { waits = delays_of([] { music_fade_out(1000); }); }), "");
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    // The fade's end halted it, after a second of mixing.
    steps_until([] { return !Mix_PlayingMusic(); });
    // With 46 ms steps, a one-second fade takes at least 1000 / 46 = 21 steps before the music
    // halts.
    EXPECT_GE(mixing_steps - start, 1000 / kStepMs);
}

TEST_F(SoundTest, SecondFadeOutWaitsAndLeavesTheFadeAsItIs)
{
    Mix_PlayMusic(tune, -1);
    music_fade_out(300);
    // A second fade-out during a fade-out waits once, for 100 ms, and does not replace the fade.
    EXPECT_EQ(delays_of([] { music_fade_out(5000); }), std::vector<Uint32>{100});
    // Still the 300 ms fade: it ends long before a 5 s fade would.
    EXPECT_LT(steps_until([] { return !Mix_PlayingMusic(); }), 1000 / kStepMs);
}

TEST_F(SoundTest, FadeOutDuringAFadeInWaitsAndTheMusicPlaysOn)
{
    Mix_FadeInMusic(tune, -1, 2000);
    // A fade-out during a fade-in waits once for 100 ms and starts no fade-out, so the fade-in
    // continues.
    EXPECT_EQ(delays_of([] { music_fade_out(100); }), std::vector<Uint32>{100});
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    SDL_Delay(300);
    EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(SoundTest, FadeOutWithoutMusicReturnsAtOnce)
{
    std::vector<Uint32> waits;
    // With no music, the fade-out neither waits nor prints.
    EXPECT_EQ(capture_stdout([&] { waits = delays_of([] { music_fade_out(1000); }); }), "");
    EXPECT_TRUE(waits.empty());
}

TEST_F(SoundTest, FreeAfterFadeOutWaitsForTheFadeToEnd)
{
    // The music is loaded separately because this test frees it; the fixture's own tune is freed
    // in TearDown.
    Mix_Music *music = Mix_LoadMUS(fixture("tune.wav").c_str());
    Mix_PlayMusic(music, -1);
    int start = mixing_steps;
    music_fade_out(2000);
    // music_free blocks until the fade is over, bounded here by 30 s of wall time.
    within(std::chrono::seconds(30), [&] { music_free(music); });
    // It returned only once the mixer had run the whole fade.
    EXPECT_GE(mixing_steps - start, 2000 / kStepMs);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SoundTest, TogglePausePausesThenResumes)
{
    Mix_PlayMusic(tune, -1);
    // The first toggle pauses without stopping: the music still counts as playing.
    EXPECT_EQ(capture_stdout(music_toggle_pause), "");
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_TRUE(Mix_PlayingMusic());
    music_toggle_pause();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(SoundTest, TogglePauseWithoutMusicClearsThePauseState)
{
    // The mixer keeps a pause state even with no music, and the toggle clears it rather than
    // setting it.
    Mix_PauseMusic();
    ASSERT_EQ(Mix_PausedMusic(), 1);
    music_toggle_pause();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SoundTest, HaltStopsPlayingAndPausedMusic)
{
    Mix_PlayMusic(tune, -1);
    EXPECT_EQ(capture_stdout(music_halt), "");
    EXPECT_FALSE(Mix_PlayingMusic());

    Mix_PlayMusic(tune, -1);
    Mix_PauseMusic();
    // Paused music is halted just like playing music.
    music_halt();
    EXPECT_FALSE(Mix_PlayingMusic());

    // Halting with no music does nothing and prints nothing.
    EXPECT_EQ(capture_stdout(music_halt), ""); // no music: nothing
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SoundTest, SetPositionMovesThePlayingMusic)
{
    // Moved on to its fifth second, the six-second tune ends well before
    // it would from its start.
    Mix_PlayMusic(mp3, 0);
    music_set_position(5.0);
    // The MP3 plays once (loops 0) and is moved to 5.0 s. It must end in fewer than 3000 / 46 = 65
    // steps, far short of a full six-second play.
    EXPECT_LT(steps_until([] { return !Mix_PlayingMusic(); }), 3000 / kStepMs);
}

} // namespace
